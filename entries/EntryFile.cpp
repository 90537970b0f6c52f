#include "entries/EntryFile.h"

#include "platform/Convert.h"

#include "platform/Cp932.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace {

// Checks a trimmed field and encodes it; returns the reason it cannot be stored, or
// the empty text with `bytes` holding its code page 932 form.
QString encodeField(const QString& field, QByteArray& bytes) {
    if (field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n')))
        return QStringLiteral("改行を含んでいます。");
    if (field.startsWith(QLatin1Char('"')))
        return QStringLiteral("先頭が二重引用符 (\") です。");
    if (field.contains(QLatin1Char(',')) && field.contains(QLatin1Char('"')))
        return QStringLiteral("カンマ (,) と二重引用符 (\") を両方含んでいます。");
    if (!platform::ToAnsi(field, bytes))
        return QStringLiteral("Shift_JIS で表せない文字を含んでいます。");
    return {};
}

void appendField(QByteArray& out, const QByteArray& bytes) {
    // A comma would end the field; between quotes the reader keeps it.
    if (bytes.contains(',')) {
        out.append('"');
        out.append(bytes);
        out.append('"');
    } else {
        out.append(bytes);
    }
}

class FieldReader {
public:
    enum class Ended { Comma, LineEnd, End };

    FieldReader(const char* data, qsizetype size) : p_(data), end_(data + size) {}

    bool AtEnd() const { return p_ >= end_; }

    // Skips blank lines and spaces in front of a record; false at the end of the data.
    bool StartRecord() {
        while (p_ < end_ && (*p_ == ' ' || isLineEnd(*p_)))
            ++p_;
        return p_ < end_;
    }

    Ended Field(QByteArray& value) {
        while (p_ < end_ && *p_ == ' ')
            ++p_;
        if (p_ < end_ && *p_ == '"') {
            const char* start = ++p_;
            while (p_ < end_ && *p_ != '"' && !isLineEnd(*p_))
                ++p_;
            value = QByteArray(start, p_ - start);
            if (p_ < end_ && *p_ == '"')
                ++p_;
            while (p_ < end_ && *p_ != ',' && !isLineEnd(*p_))
                ++p_;
        } else {
            const char* start = p_;
            while (p_ < end_ && *p_ != ',' && !isLineEnd(*p_))
                ++p_;
            const char* last = p_;
            while (last > start && last[-1] == ' ')
                --last;
            value = QByteArray(start, last - start);
        }
        if (p_ >= end_)
            return Ended::End;
        if (*p_ == ',') {
            ++p_;
            return Ended::Comma;
        }
        if (*p_++ == '\r' && p_ < end_ && *p_ == '\n')
            ++p_;
        return Ended::LineEnd;
    }

private:
    static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

    const char* p_;
    const char* end_;
};

qint16 parseKind(const QByteArray& field) {
    // A decimal number, rounded to a whole one as the runtime's conversion does; a field
    // that is not a number, or is outside the 16-bit range, gives 0.
    return platform::CInt(QString::fromLatin1(field)).value_or(0);
}

} // namespace

QString TrimSpaces(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return first == 0 && last == text.size() ? text : text.mid(first, last - first);
}

QString FieldStoreProblem(const QString& field) {
    QByteArray bytes;
    return encodeField(TrimSpaces(field), bytes);
}

bool FormatEntryFile(const std::vector<Entry>& entries, QByteArray& out,
                     EntryStoreProblem* problem) {
    out.clear();
    QByteArray title;
    QByteArray path;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        QString reason = encodeField(TrimSpaces(e.title), title);
        bool inPath = false;
        if (reason.isEmpty()) {
            reason = encodeField(TrimSpaces(e.path), path);
            inPath = true;
        }
        if (!reason.isEmpty()) {
            if (problem)
                *problem = {qsizetype(i), inPath, reason};
            return false;
        }
        appendField(out, title);
        out.append(',');
        out.append(QByteArray::number(e.kind));
        out.append(',');
        appendField(out, path);
        out.append("\r\n");
    }
    return true;
}

std::vector<Entry> ParseEntryFile(const QByteArray& bytes) {
    using Ended = FieldReader::Ended;
    std::vector<Entry> entries;
    FieldReader reader(bytes.constData(), bytes.size());
    QByteArray title;
    QByteArray kind;
    QByteArray path;
    while (reader.StartRecord()) {
        if (reader.Field(title) == Ended::End)
            break;
        const Ended afterKind = reader.Field(kind);
        // The path must at least have begun: after a comma it may be empty, but a line
        // end with nothing behind it leaves the record cut short.
        if (afterKind == Ended::End || (afterKind == Ended::LineEnd && reader.AtEnd()))
            break;
        reader.Field(path);
        entries.push_back({platform::FromAnsi(title), parseKind(kind), platform::FromAnsi(path)});
    }
    return entries;
}

namespace {

// What this program last read from or wrote to each entry file, by absolute path.
std::map<QString, EntryFileRecord>& records() {
    static std::map<QString, EntryFileRecord> r;
    return r;
}

QString recordKey(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

void remember(const QString& path, const EntryFileRecord& record) {
    records()[recordKey(path)] = record;
}

} // namespace

EntryFileRecord LastSeenEntryFile(const QString& path) {
    const auto it = records().find(recordKey(path));
    return it == records().end() ? EntryFileRecord{} : it->second;
}

bool ReadEntryFile(const QString& path, std::vector<Entry>& entries, QString* error) {
    entries.clear();
    // Until the whole file has been read, a save must not take it for what the list holds.
    remember(path, {{}, false});
    // A pipe or a device would block the reader or never end.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        if (error)
            *error = info.isDir() ? QStringLiteral("フォルダです。")
                                  : QStringLiteral("通常のファイルではありません。");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        // What was read may stop inside a field: keep the whole lines only.
        const qsizetype cut = std::max(data.lastIndexOf('\n'), data.lastIndexOf('\r'));
        data.truncate(cut + 1);
        entries = ParseEntryFile(data);
        if (error)
            *error = file.errorString();
        return false;
    }
    entries = ParseEntryFile(data);
    remember(path, {platform::StampOf(data), true});
    return true;
}

bool SaveEntryFile(const QString& path, const QByteArray& bytes, QString* error) {
    if (!platform::WriteFileAtomically(path, bytes, error))
        return false;
    remember(path, {platform::StampOf(bytes), true});
    return true;
}
