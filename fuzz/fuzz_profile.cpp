// The profile reader and writer over arbitrary bytes. An input is
// section LF key LF value LF file-content, the names and value in code page 932.
// Checks beyond "no crash": a written value reads back as written, writing it again
// changes nothing, no line of the old content is lost, and other keys keep their values.

#include "platform/desktop/Cp932.h"
#include "platform/runtime/Profile.h"

#include <cstdint>
#include <cstdlib>

using namespace platform;

namespace {

QString trimBlanks(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

bool sameName(const QString& a, const QString& b) {
    return trimBlanks(a).compare(trimBlanks(b), Qt::CaseInsensitive) == 0;
}

QByteArray takeLine(QByteArray& rest) {
    const qsizetype lf = rest.indexOf('\n');
    if (lf < 0) {
        QByteArray all = rest;
        rest.clear();
        return all;
    }
    QByteArray line = rest.left(lf);
    rest.remove(0, lf + 1);
    return line;
}

void require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray rest(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString section = FromAnsi(takeLine(rest));
    const QString key = FromAnsi(takeLine(rest));
    const QString value = FromAnsi(takeLine(rest));
    const QByteArray content = rest;

    const struct {
        QString section;
        QString key;
    } probes[] = {{QStringLiteral("Option"), QStringLiteral("Top")},
                  {QStringLiteral("option"), key},
                  {section, QStringLiteral("FilePath")},
                  {section, key + QStringLiteral("x")}};
    std::optional<QString> before[std::size(probes)];
    for (size_t i = 0; i < std::size(probes); ++i)
        before[i] = ProfileValue(content, probes[i].section, probes[i].key);

    const std::optional<QString> old = ProfileValue(content, section, key);
    const std::optional<QByteArray> out = ProfileWithValue(content, section, key, value);
    if (!out)
        return 0;

    require(ProfileValue(*out, section, key) == value);
    require(ProfileWithValue(*out, section, key, value) == out);
    if (old == value)
        require(*out == content);

    // One stretch changed, and what it removed held no line end.
    qsizetype prefix = 0;
    while (prefix < content.size() && prefix < out->size() && content[prefix] == (*out)[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < content.size() - prefix && suffix < out->size() - prefix &&
           content[content.size() - 1 - suffix] == (*out)[out->size() - 1 - suffix])
        ++suffix;
    const QByteArray removed = content.mid(prefix, content.size() - prefix - suffix);
    require(!removed.contains('\n') && !removed.contains('\r'));

    for (size_t i = 0; i < std::size(probes); ++i) {
        if (sameName(probes[i].section, section) && sameName(probes[i].key, key))
            continue;
        require(ProfileValue(*out, probes[i].section, probes[i].key) == before[i]);
    }
    return 0;
}
