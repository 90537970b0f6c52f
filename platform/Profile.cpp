#include "platform/Profile.h"

#include "platform/Convert.h"
#include "platform/Cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace platform {
namespace {

QString trimBlanks(QStringView s) {
    return TrimBlanks(s).toString();
}

bool isQuote(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

QString unquote(const QString& raw) {
    const QString v = trimBlanks(raw);
    if (v.size() >= 2 && isQuote(v.front()) && v.front() == v.back())
        return v.mid(1, v.size() - 2);
    return v;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line of a profile: its text [begin, end) and its line end [end, next).
struct Line {
    enum Kind { Blank, Comment, Section, Key, Other };
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    Kind kind = Other;
    QString name;              // section or key name, trimmed
    qsizetype valueBegin = -1; // keys: the first byte after "="
    QString value;             // keys: trimmed and unquoted
};

std::vector<Line> parse(const QByteArray& content) {
    std::vector<Line> lines;
    const char* d = content.constData();
    const qsizetype n = content.size();
    qsizetype pos = 0;
    while (pos < n) {
        Line line;
        line.begin = pos;
        qsizetype e = pos;
        while (e < n && d[e] != '\r' && d[e] != '\n')
            ++e;
        line.end = e;
        if (e < n && d[e] == '\r' && e + 1 < n && d[e + 1] == '\n')
            line.next = e + 2;
        else
            line.next = e < n ? e + 1 : e;
        pos = line.next;

        const QByteArray raw = content.mid(line.begin, line.end - line.begin);
        const QString text = trimBlanks(FromAnsi(raw));
        if (text.isEmpty()) {
            line.kind = Line::Blank;
        } else if (text.startsWith(QLatin1Char(';'))) {
            line.kind = Line::Comment;
        } else if (text.startsWith(QLatin1Char('['))) {
            const qsizetype close = text.indexOf(QLatin1Char(']'));
            if (close > 0) {
                line.kind = Line::Section;
                line.name = trimBlanks(text.mid(1, close - 1));
            }
        } else {
            // "=" (0x3D) is never the second byte of a double-byte character, so the
            // first one in the bytes is the first one in the text.
            const qsizetype eq = raw.indexOf('=');
            if (eq >= 0) {
                const QString name = trimBlanks(FromAnsi(raw.left(eq)));
                if (!name.isEmpty()) {
                    line.kind = Line::Key;
                    line.name = name;
                    line.valueBegin = line.begin + eq + 1;
                    line.value = unquote(FromAnsi(raw.mid(eq + 1)));
                }
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Index of the first section named `section`, or -1.
qsizetype findSection(const std::vector<Line>& lines, const QString& section) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section))
            return qsizetype(i);
    return -1;
}

// One past the last line of the section whose header is at `header`.
qsizetype sectionEnd(const std::vector<Line>& lines, qsizetype header) {
    qsizetype i = header + 1;
    while (i < qsizetype(lines.size()) && lines[size_t(i)].kind != Line::Section)
        ++i;
    return i;
}

qsizetype findKey(const std::vector<Line>& lines, qsizetype header, const QString& key) {
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (lines[size_t(i)].kind == Line::Key && sameName(lines[size_t(i)].name, key))
            return i;
    return -1;
}

bool hasLineBreakOrNul(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

// The text written after "=": quoted when trimming or unquoting would change it on
// reading, so that every value reads back exactly as it was written.
QString storedForm(const QString& value) {
    if (unquote(value) != value)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

const QByteArray crlf("\r\n");

} // namespace

std::optional<QString> ProfileValue(const QByteArray& content, const QString& section,
                                    const QString& key) {
    const std::vector<Line> lines = parse(content);
    const qsizetype header = findSection(lines, trimBlanks(section));
    if (header < 0)
        return std::nullopt;
    const qsizetype at = findKey(lines, header, trimBlanks(key));
    if (at < 0)
        return std::nullopt;
    return lines[size_t(at)].value;
}

std::optional<QByteArray> ProfileWithValue(const QByteArray& content, const QString& section,
                                           const QString& key, const QString& value) {
    const QString sec = trimBlanks(section);
    const QString k = trimBlanks(key);
    if (sec.isEmpty() || k.isEmpty() || hasLineBreakOrNul(sec) || hasLineBreakOrNul(k) ||
        hasLineBreakOrNul(value))
        return std::nullopt;
    // Names that would read back as another name, a comment or a section header.
    if (sec.contains(QLatin1Char(']')) || k.contains(QLatin1Char('=')) ||
        k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')))
        return std::nullopt;
    QByteArray secBytes;
    QByteArray keyBytes;
    QByteArray valueBytes;
    if (!ToAnsi(sec, secBytes) || !ToAnsi(k, keyBytes) || !ToAnsi(storedForm(value), valueBytes))
        return std::nullopt;

    const std::vector<Line> lines = parse(content);
    const QByteArray keyLine = keyBytes + '=' + valueBytes + crlf;
    const qsizetype header = findSection(lines, sec);
    if (header < 0) {
        QByteArray out = content;
        if (!lines.empty() && lines.back().next == lines.back().end)
            out += crlf;
        return out + '[' + secBytes + ']' + crlf + keyLine;
    }

    const qsizetype at = findKey(lines, header, k);
    if (at >= 0) {
        const Line& line = lines[size_t(at)];
        if (line.value == value)
            return content;
        QByteArray out = content;
        out.replace(line.valueBegin, line.end - line.valueBegin, valueBytes);
        return out;
    }

    // A new key goes after the section's last line of content, before any blank lines
    // or comments that lead into the next section.
    qsizetype after = header;
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (lines[size_t(i)].kind == Line::Key || lines[size_t(i)].kind == Line::Other)
            after = i;
    const Line& last = lines[size_t(after)];
    QByteArray out = content.left(last.next);
    if (last.next == last.end)
        out += crlf;
    out += keyLine;
    out += content.mid(last.next);
    return out;
}

QString GetPrivateProfileStringA(const QString& section, const QString& key,
                                 const QString& defaultValue, const QString& file) {
    if (file.isEmpty())
        return defaultValue;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return defaultValue;
    const std::optional<QString> value = ProfileValue(f.readAll(), section, key);
    return value ? *value : defaultValue;
}

bool WritePrivateProfileStringA(const QString& section, const QString& key, const QString& value,
                                const QString& file) {
    if (file.isEmpty())
        return false;
    const QFileInfo info(file);
    QByteArray content;
    if (info.exists()) {
        // A file that cannot be read, or may not be written, is never replaced.
        QFile f(file);
        if (!info.isFile() || !info.isWritable() || !f.open(QIODevice::ReadOnly))
            return false;
        content = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return false;
    }
    const std::optional<QByteArray> updated = ProfileWithValue(content, section, key, value);
    if (!updated)
        return false;
    if (info.exists() && *updated == content)
        return true;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(*updated) != updated->size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace platform
