#include "entries/EntryFile.h"
#include "platform/runtime/Door.h"

#include "platform/runtime/Convert.h"

#include "platform/desktop/Cp932.h"
#include "platform/desktop/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace {

const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// The bytes a field is written with: the bytes it was read with while its text is
// unchanged, else its code page 932 form. Returns the reason it cannot be had, or the
// empty text.
QString fieldBytes(const QString& text, const QByteArray& stored, QByteArray& bytes) {
    if (!stored.isEmpty() && platform::FromAnsi(stored) == text) {
        bytes = stored;
        return {};
    }
    if (!platform::ToAnsi(text, bytes))
        return QStringLiteral("Shift_JIS で表せない文字を含んでいます。");
    return {};
}

// What the reader would not give back as it stands: a comma or a line end would end the
// field, spaces at its ends would be skipped. Between double quotes all of these stay.
bool needsQuotes(const QByteArray& bytes) {
    return bytes.contains(',') || bytes.contains('\r') || bytes.contains('\n') ||
           bytes.startsWith(' ') || bytes.endsWith(' ');
}

// Why a field of these bytes cannot be written so that it reads back, or the empty text.
QString quotingProblem(const QByteArray& bytes) {
    // The reader drops a record holding one.
    if (bytes.contains('\0'))
        return QStringLiteral("NUL 文字を含んでいます。");
    if (bytes.startsWith('"'))
        return QStringLiteral("先頭が二重引用符 (\") です。");
    if (bytes.contains('"') && needsQuotes(bytes)) {
        if (bytes.contains(','))
            return QStringLiteral("カンマ (,) と二重引用符 (\") を両方含んでいます。");
        if (bytes.contains('\r') || bytes.contains('\n'))
            return QStringLiteral("改行と二重引用符 (\") を両方含んでいます。");
        return QStringLiteral("前後の空白と二重引用符 (\") を両方含んでいます。");
    }
    return {};
}

QString encodeField(const QString& text, const QByteArray& stored, QByteArray& bytes) {
    QString reason = fieldBytes(text, stored, bytes);
    return reason.isEmpty() ? quotingProblem(bytes) : reason;
}

void appendField(QByteArray& out, const QByteArray& bytes) {
    if (needsQuotes(bytes)) {
        out.append('"');
        out.append(bytes);
        out.append('"');
    } else {
        out.append(bytes);
    }
}

// The text of a field, with the bytes it was read with where writing the text would not
// give them back.
void decodeField(const QByteArray& raw, QString& text, QByteArray& kept) {
    bool exact = true;
    text = platform::FromAnsi(raw, exact);
    if (!exact)
        kept = raw;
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
            const auto* close = static_cast<const char*>(std::memchr(p_, '"', size_t(end_ - p_)));
            if (close) {
                p_ = close;
            } else {
                // Nothing left to close it: the field ends with its line, rather than
                // swallowing every record behind it.
                while (p_ < end_ && !isLineEnd(*p_))
                    ++p_;
            }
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
    return encodeField(field, {}, bytes);
}

namespace {

// The lines of entries [from, to) appended to `out`; `atStart` when they begin the file.
bool formatLines(const std::vector<Entry>& entries, size_t from, size_t to, bool atStart,
                 QByteArray& out, EntryStoreProblem* problem) {
    QByteArray title;
    QByteArray path;
    for (size_t i = from; i < to; ++i) {
        const Entry& e = entries[i];
        QString reason = encodeField(e.title, e.titleBytes, title);
        bool inPath = false;
        if (reason.isEmpty()) {
            reason = encodeField(e.path, e.pathBytes, path);
            inPath = true;
        }
        if (!reason.isEmpty()) {
            if (problem)
                *problem = {qsizetype(i), inPath, reason};
            return false;
        }
        // A title whose bytes begin like a byte-order mark must not be taken for one at
        // the start of the file; the reader skips the blank in front of it.
        if (atStart && i == from && title.startsWith(Utf8Bom))
            out.append(' ');
        appendField(out, title);
        out.append(',');
        out.append(QByteArray::number(e.kind));
        out.append(',');
        appendField(out, path);
        out.append("\r\n");
    }
    return true;
}

} // namespace

bool FormatEntryFile(const std::vector<Entry>& entries, QByteArray& out,
                     EntryStoreProblem* problem) {
    out.clear();
    for (const Entry& e : entries)
        if (!e.lead.isEmpty()) {
            out = e.lead;
            break;
        }
    const bool atStart = out.isEmpty();
    // A long list is encoded in pieces on several threads (each has its own converter),
    // put together in order; the first entry that cannot be stored is the one named.
    constexpr size_t PerThread = 10000;
    const size_t threads = std::clamp<size_t>(entries.size() / PerThread, 1,
                                              std::max(1u, std::thread::hardware_concurrency()));
    if (threads == 1)
        return formatLines(entries, 0, entries.size(), atStart, out, problem);
    const size_t step = (entries.size() + threads - 1) / threads;
    std::vector<QByteArray> pieces(threads);
    std::vector<EntryStoreProblem> problems(threads);
    std::vector<char> good(threads, 0);
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back([&, t] {
            const size_t from = std::min(entries.size(), t * step);
            good[t] = formatLines(entries, from, std::min(entries.size(), from + step), false,
                                  pieces[t], &problems[t]);
        });
    good[0] =
        formatLines(entries, 0, std::min(entries.size(), step), atStart, pieces[0], &problems[0]);
    for (std::thread& worker : workers)
        worker.join();
    qsizetype size = out.size();
    for (size_t t = 0; t < threads; ++t) {
        if (!good[t]) {
            if (problem)
                *problem = problems[t];
            return false;
        }
        size += pieces[t].size();
    }
    out.reserve(size);
    for (const QByteArray& piece : pieces)
        out.append(piece);
    return true;
}

namespace {

// `bytes` without the lines (each with its line end) that hold a NUL byte.
QByteArray withoutNulLines(const QByteArray& bytes) {
    QByteArray kept;
    kept.reserve(bytes.size());
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* line = p;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
        if (p < end && *p++ == '\r' && p < end && *p == '\n')
            ++p;
        if (!std::memchr(line, '\0', size_t(p - line)))
            kept.append(line, p - line);
    }
    return kept;
}

// About how many records `bytes` hold, to make room for them at once: a list grown one
// doubling at a time holds its old and its new array together at its largest, and up to
// twice the room it needs after. Counted as the lines that begin with something else than
// a blank (the reader skips blank lines and blanks in front of a record), but no more than
// one for every 8 bytes (the shortest line of a real entry, "a,2,/x" CR LF, has 8): a file
// of blank lines makes no room, and one of odd lines no more than its records would fill.
// Where the count falls short the list grows as it goes.
size_t expectedRecords(const QByteArray& bytes) {
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    const char eol = std::memchr(p, '\n', size_t(end - p)) ? '\n' : '\r';
    auto begins = [end](const char* at) {
        return at < end && *at != ' ' && *at != '\r' && *at != '\n';
    };
    size_t lines = begins(p) ? 1 : 0;
    while ((p = static_cast<const char*>(std::memchr(p, eol, size_t(end - p)))))
        lines += begins(++p) ? 1 : 0;
    return std::min(lines, size_t(bytes.size()) / 8 + 1);
}

} // namespace

std::vector<Entry> ParseEntryFile(const QByteArray& input, QString* dropped) {
    using Ended = FieldReader::Ended;
    bool cut = false;
    // What no save of this program writes, and a write cut short over reserved room
    // leaves: such lines are left out before the fields are read.
    const bool nul = input.contains('\0');
    const QByteArray bytes = nul ? withoutNulLines(input) : input;
    std::vector<Entry> entries;
    const qsizetype skip = bytes.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    FieldReader reader(bytes.constData() + skip, bytes.size() - skip);
    entries.reserve(expectedRecords(bytes));
    QByteArray title;
    QByteArray kind;
    QByteArray path;
    while (reader.StartRecord()) {
        // The path must at least have begun: after a comma it may be empty, but a line
        // end with nothing behind it leaves the record cut short.
        if (reader.Field(title) == Ended::End) {
            cut = true;
            break;
        }
        const Ended afterKind = reader.Field(kind);
        if (afterKind == Ended::End || (afterKind == Ended::LineEnd && reader.AtEnd())) {
            cut = true;
            break;
        }
        reader.Field(path);
        Entry& e = entries.emplace_back();
        decodeField(title, e.title, e.titleBytes);
        e.kind = parseKind(kind);
        decodeField(path, e.path, e.pathBytes);
    }
    if (skip && !entries.empty())
        entries.front().lead = Utf8Bom;
    if (dropped) {
        dropped->clear();
        if (nul)
            *dropped = QStringLiteral("NUL 文字を含む行を読み飛ばしました。");
        if (cut)
            *dropped += QStringLiteral("最後のエントリが途中で切れています。");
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

// Saves run on workers, and one given up still remembers what it wrote.
std::mutex& recordsMutex() {
    static std::mutex m;
    return m;
}

void remember(const QString& path, const EntryFileRecord& record) {
    const QString key = recordKey(path);
    std::lock_guard lock(recordsMutex());
    records()[key] = record;
}

void appendPart(QByteArray& out, const QByteArray& part) {
    const quint32 n = quint32(part.size());
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((n >> shift) & 0xFF));
    out.append(part);
}

QByteArray takePart(const QByteArray& in, qsizetype& at) {
    if (in.size() - at < 4)
        return {};
    quint32 n = 0;
    for (int i = 0; i < 4; ++i)
        n |= quint32(static_cast<unsigned char>(in[at + i])) << (8 * i);
    at += 4;
    const qsizetype len = std::min<qsizetype>(qsizetype(n), in.size() - at);
    const QByteArray part = in.mid(at, len);
    at += len;
    return part;
}

} // namespace

QByteArray PackEntryBytes(const Entry& entry) {
    if (entry.titleBytes.isEmpty() && entry.pathBytes.isEmpty() && entry.lead.isEmpty())
        return {};
    QByteArray packed;
    appendPart(packed, entry.titleBytes);
    appendPart(packed, entry.pathBytes);
    appendPart(packed, entry.lead);
    return packed;
}

void UnpackEntryBytes(const QByteArray& packed, Entry& entry) {
    qsizetype at = 0;
    entry.titleBytes = takePart(packed, at);
    entry.pathBytes = takePart(packed, at);
    entry.lead = takePart(packed, at);
}

EntryFileRecord LastSeenEntryFile(const QString& path) {
    const QString key = recordKey(path);
    std::lock_guard lock(recordsMutex());
    const auto it = records().find(key);
    return it == records().end() ? EntryFileRecord{} : it->second;
}

namespace {

// What the load says about a save of `path` that was cut; empty when none was.
QString settleCutSave(const QString& path, bool& usable) {
    QString error;
    QString copy;
    usable = true;
    const QString lead =
        QStringLiteral("エントリファイル %1 への前回の保存は、途中で中断されていました。\n")
            .arg(path);
    switch (platform::RecoverCutSave(path, &error, &copy)) {
    case platform::CutSave::None:
        return {};
    case platform::CutSave::KeptNew:
        return lead +
               QStringLiteral(
                   "保存しようとした内容は最後まで書き込まれていたので、その内容を読み込みます。");
    case platform::CutSave::RestoredOld:
        return lead + QStringLiteral("書きかけの内容を捨て、保存する前の内容に戻しました。");
    case platform::CutSave::NotRestored:
        break;
    }
    usable = false;
    return lead +
           QStringLiteral(
               "保存する前の内容に戻せませんでした。\n%1\n保存する前の内容は %2 にあります。")
               .arg(error, copy);
}

} // namespace

EntryFileRead TakeEntryFile(const QString& path) {
    platform::OffInterfaceThread("TakeEntryFile");
    EntryFileRead read;
    bool usable = true;
    read.notice = settleCutSave(path, usable);
    // A pipe or a device would block the reader or never end.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        read.error = info.isDir() ? QStringLiteral("フォルダです。")
                                  : QStringLiteral("通常のファイルではありません。");
        return read;
    }
    // No shelf comes near this; reading one would take seconds and gigabytes first.
    if (info.size() > MaxEntryFileBytes) {
        read.error =
            QStringLiteral("ファイルが大きすぎます（%1 MB）。エントリファイルは %2 MB までです。")
                .arg(info.size() / (1024 * 1024))
                .arg(MaxEntryFileBytes / (1024 * 1024));
        return read;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    // The identity before and after the read: equal, it is the identity of the bytes read.
    const platform::FileIdentity before = platform::IdentityOfHandle(file.handle());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        // What was read may stop inside a field: keep the whole lines only.
        const qsizetype cut = std::max(data.lastIndexOf('\n'), data.lastIndexOf('\r'));
        data.truncate(cut + 1);
        read.entries = ParseEntryFile(data);
        read.error = file.errorString();
        return read;
    }
    QString dropped;
    read.entries = ParseEntryFile(data, &dropped);
    if (!usable) {
        // What the file holds is partly the old list and partly the new one.
        read.error = QStringLiteral("前回の保存が途中で中断されたままです。");
        return read;
    }
    if (!dropped.isEmpty()) {
        read.error = dropped;
        return read;
    }
    read.stamp = platform::StampOf(data);
    if (const platform::FileIdentity after = platform::IdentityOfHandle(file.handle());
        after == before && after.size == data.size())
        read.stamp.identity = after;
    read.complete = true;
    return read;
}

void RememberEntryFileRead(const QString& path, const EntryFileRead& read) {
    // After a read that did not take in the whole file, a save must not take the file for
    // what the list holds.
    remember(path, read.complete ? EntryFileRecord{read.stamp, true} : EntryFileRecord{{}, false});
}

bool ReadEntryFile(const QString& path, std::vector<Entry>& entries, QString* error) {
    EntryFileRead read = TakeEntryFile(path);
    RememberEntryFileRead(path, read);
    entries = std::move(read.entries);
    if (error)
        *error = read.error;
    return read.complete;
}

bool SaveEntryFile(const QString& path, const QByteArray& bytes, QString* error) {
    platform::OffInterfaceThread("SaveEntryFile");
    // The bytes are hashed while they are written and synced.
    std::future<platform::FileStamp> hashed =
        std::async(std::launch::async, [bytes] { return platform::StampOf(bytes); });
    const bool written = platform::WriteFileAtomically(path, bytes, error);
    platform::FileStamp stamp = hashed.get();
    if (!written)
        return false;
    // Asked after the rename, which changes the file's status time. (A program that
    // replaced the file in the instant between with as many bytes would go unseen.)
    if (const platform::FileIdentity now = platform::IdentityOf(path); now.size == bytes.size())
        stamp.identity = now;
    remember(path, {std::move(stamp), true});
    return true;
}
