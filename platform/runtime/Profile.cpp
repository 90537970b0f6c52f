#include "platform/runtime/Profile.h"

#include "platform/desktop/Cp932.h"
#include "platform/desktop/SafeFile.h"
#include "platform/runtime/Convert.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
};

const QByteArray utf8Bom("\xEF\xBB\xBF");

std::vector<Line> parse(const QByteArray& content) {
    std::vector<Line> lines;
    const char* d = content.constData();
    const qsizetype n = content.size();
    // A BOM an editor put in front is not part of the first line; rewriting keeps it,
    // since every byte outside the changed value is copied.
    qsizetype pos = content.startsWith(utf8Bom) ? utf8Bom.size() : 0;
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

        // Only names are decoded here; a value is decoded when it is asked for, so that
        // a long line costs one scan.
        qsizetype first = line.begin;
        while (first < line.end && (d[first] == ' ' || d[first] == '\t'))
            ++first;
        if (first == line.end) {
            line.kind = Line::Blank;
        } else if (d[first] == ';') {
            line.kind = Line::Comment;
        } else if (d[first] == '[') {
            // "]" may be the second byte of a double-byte character: look in the text.
            const QString text = FromAnsi(content.mid(first, line.end - first));
            const qsizetype close = text.indexOf(QLatin1Char(']'));
            if (close > 0) {
                line.kind = Line::Section;
                line.name = trimBlanks(QStringView(text).mid(1, close - 1));
            }
        } else {
            // "=" (0x3D) is never the second byte of a double-byte character, so the
            // first one in the bytes is the first one in the text. A line "=value" is a
            // key with an empty name.
            const char* eq =
                static_cast<const char*>(std::memchr(d + first, '=', size_t(line.end - first)));
            if (eq) {
                line.kind = Line::Key;
                line.name = trimBlanks(FromAnsi(content.mid(first, eq - (d + first))));
                line.valueBegin = eq - d + 1;
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// A key line's value, trimmed and unquoted.
QString valueOf(const QByteArray& content, const Line& line) {
    return unquote(FromAnsi(content.mid(line.valueBegin, line.end - line.valueBegin)));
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

const QString NotASettingsFile =
    QStringLiteral("通常のファイルでないか、設定ファイルとしては大きすぎます。");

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
    return valueOf(content, lines[size_t(at)]);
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
        if (valueOf(content, line) == value)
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

QByteArray ProfileWithoutSection(const QByteArray& content, const QString& section) {
    const QString sec = trimBlanks(section);
    const std::vector<Line> lines = parse(content);
    QByteArray out;
    qsizetype kept = 0; // bytes before it have been copied or dropped
    for (qsizetype i = 0; i < qsizetype(lines.size());) {
        const Line& line = lines[size_t(i)];
        if (line.kind != Line::Section || !sameName(line.name, sec)) {
            ++i;
            continue;
        }
        const qsizetype end = sectionEnd(lines, i);
        out += content.mid(kept, line.begin - kept);
        kept = end < qsizetype(lines.size()) ? lines[size_t(end)].begin : content.size();
        i = end;
    }
    if (kept == 0)
        return content;
    return out + content.mid(kept);
}

ProfileRead ReadProfileFile(const QString& file, QByteArray& content, QString* why) {
    content.clear();
    const QByteArray native = QFile::encodeName(file);
    if (native.isEmpty() || native.contains('\0')) {
        if (why)
            *why = SystemErrorText(ENOENT);
        return ProfileRead::Refused;
    }
    // Non-blocking, so that a FIFO in the file's place cannot hold the program up; it
    // is refused below like every other file that is not a plain one.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (why)
            *why = SystemErrorText(e);
        return e == ENOENT ? ProfileRead::Missing : ProfileRead::Refused;
    }
    struct stat st {};
    ProfileRead result = ProfileRead::Refused;
    int readError = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxProfileSize) {
        // The size is checked again while reading: the file may grow meanwhile.
        content.resize(qsizetype(st.st_size) + 1);
        qsizetype got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, content.data() + got, size_t(content.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                readError = errno;
                break;
            }
            got += n;
            if (n == 0) {
                result = ProfileRead::Read;
                break;
            }
            if (got > MaxProfileSize)
                break;
            if (got == content.size())
                content.resize(qMin<qsizetype>(content.size() * 2, MaxProfileSize + 1));
        }
        content.truncate(got);
    }
    ::close(fd);
    if (result != ProfileRead::Read) {
        content.clear();
        if (why)
            *why = readError ? SystemErrorText(readError) : NotASettingsFile;
    }
    return result;
}

QString GetPrivateProfileStringA(const QString& section, const QString& key,
                                 const QString& defaultValue, const QString& file) {
    // The default comes back without its trailing blanks, as the platform returns it.
    qsizetype keep = defaultValue.size();
    while (keep > 0 && (defaultValue[keep - 1] == QLatin1Char(' ') ||
                        defaultValue[keep - 1] == QLatin1Char('\t')))
        --keep;
    const QString fallback = defaultValue.left(keep);
    QByteArray content;
    if (ReadProfileFile(file, content) != ProfileRead::Read)
        return fallback;
    const std::optional<QString> value = ProfileValue(content, section, key);
    return value ? *value : fallback;
}

bool WritePrivateProfileStringA(const QString& section, const QString& key, const QString& value,
                                const QString& file, QString* error) {
    return WriteProfileValues(section, {{key, value}}, file, error);
}

QStringList GetProfileValues(const QString& section, const QStringList& keys, const QString& file) {
    QByteArray content;
    const bool read = ReadProfileFile(file, content) == ProfileRead::Read;
    QStringList values;
    values.reserve(keys.size());
    for (const QString& key : keys)
        values << (read ? ProfileValue(content, section, key).value_or(QString()) : QString());
    return values;
}

bool WriteProfileValues(const QString& section, const QList<std::pair<QString, QString>>& values,
                        const QString& file, QString* error) {
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (file.isEmpty())
        return refuse(SystemErrorText(ENOENT));
    // Held from reading the old content to the end of the write, so that two processes
    // writing different keys at once never lose each other's values.
    const FileLock lock(file);
    QByteArray content;
    QString why;
    const ProfileRead read = ReadProfileFile(file, content, &why);
    // A file that cannot be read is never replaced.
    if (read == ProfileRead::Refused)
        return refuse(why);
    QByteArray updated = content;
    for (const auto& [key, value] : values) {
        std::optional<QByteArray> next = ProfileWithValue(updated, section, key, value);
        if (!next)
            return refuse(QStringLiteral("この値は設定ファイルに保存できません。"));
        updated = std::move(*next);
    }
    if (read == ProfileRead::Read && updated == content)
        return true;
    return WriteFileAtomically(file, updated, error);
}

bool DeletePrivateProfileSection(const QString& section, const QString& file, QString* error) {
    if (file.isEmpty()) {
        if (error)
            *error = SystemErrorText(ENOENT);
        return false;
    }
    const FileLock lock(file);
    QByteArray content;
    QString why;
    const ProfileRead read = ReadProfileFile(file, content, &why);
    if (read == ProfileRead::Missing)
        return true;
    if (read == ProfileRead::Refused) {
        if (error)
            *error = why;
        return false;
    }
    const QByteArray updated = ProfileWithoutSection(content, section);
    if (updated == content)
        return true;
    return WriteFileAtomically(file, updated, error);
}

} // namespace platform
