#include "entries/EntryFile.h"
#include "platform/runtime/Door.h"

#include "platform/runtime/Convert.h"

#include "platform/desktop/BlockingCall.h"
#include "platform/desktop/Cp932.h"
#include "platform/desktop/SafeFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// What of a field's bytes decides how it is written: in one pass over them.
struct FieldShape {
    bool nul = false;
    bool quote = false;
    bool comma = false;
    bool lineEnd = false;
    bool edgeSpace = false; // a space at its start or end
    bool leadingQuote = false;

    FieldShape(const char* p, qsizetype n) {
        if (n == 0)
            return;
        edgeSpace = p[0] == ' ' || p[n - 1] == ' ';
        leadingQuote = p[0] == '"';
        // Every byte these look for is below 0x40, which no trail byte of code page 932 is.
        for (qsizetype i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            if (c > ',')
                continue;
            nul |= c == 0;
            quote |= c == '"';
            comma |= c == ',';
            lineEnd |= c == '\r' || c == '\n';
        }
    }

    // What the reader would not give back as it stands: a comma or a line end would end the
    // field, spaces at its ends would be skipped. Between double quotes all of these stay.
    bool NeedsQuotes() const { return comma || lineEnd || edgeSpace; }

    // Why a field of these bytes cannot be written so that it reads back, or the empty text.
    QString Problem() const {
        // The reader drops a record holding one.
        if (nul)
            return QStringLiteral("NUL 文字を含んでいます。");
        if (leadingQuote)
            return QStringLiteral("先頭が二重引用符 (\") です。");
        if (quote && NeedsQuotes()) {
            if (comma)
                return QStringLiteral("カンマ (,) と二重引用符 (\") を両方含んでいます。");
            if (lineEnd)
                return QStringLiteral("改行と二重引用符 (\") を両方含んでいます。");
            return QStringLiteral("前後の空白と二重引用符 (\") を両方含んでいます。");
        }
        return {};
    }
};

const QString NotInCodePage = QStringLiteral("Shift_JIS で表せない文字を含んでいます。");

// Appends a field to `out` as the file holds it: the bytes it was read with while its text
// is unchanged, else its code page 932 form, between double quotes where the reader needs
// them. Returns the reason it cannot be written so that it reads back (`out` is then
// unspecified), or the empty text. `bytesAt` is where its bytes begin in `out`.
QString appendField(const QString& text, const QByteArray& stored, QByteArray& out,
                    qsizetype& bytesAt) {
    bytesAt = out.size();
    if (!stored.isEmpty() && platform::FromAnsi(stored) == text)
        out.append(stored);
    else if (!platform::AppendAnsi(text, out))
        return NotInCodePage;
    const qsizetype n = out.size() - bytesAt;
    const FieldShape shape(out.constData() + bytesAt, n);
    QString problem = shape.Problem();
    if (problem.isEmpty() && shape.NeedsQuotes()) {
        out.insert(bytesAt, '"');
        out.append('"');
        ++bytesAt;
    }
    return problem;
}

// The text of a field, with the bytes it was read with where writing the text would not
// give them back.
void decodeField(QByteArrayView raw, QString& text, QByteArray& kept) {
    bool exact = true;
    text = platform::FromAnsi(raw.data(), raw.size(), exact);
    if (!exact)
        kept = raw.toByteArray();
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

    // The field's bytes, as a view of the data.
    Ended Field(QByteArrayView& value) {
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
            value = QByteArrayView(start, p_ - start);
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
            value = QByteArrayView(start, last - start);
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

qint16 parseKind(QByteArrayView field) {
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
    qsizetype at = 0;
    return appendField(field, {}, bytes, at);
}

namespace {

// What formatting a run of entries gave.
struct Piece {
    QByteArray lines;
    bool good = true;
    EntryStoreProblem problem;
};

// The lines of entries [from, to) of `entryAt`, into `piece`; the first entry's line
// after `lead`, or after a blank when its title's bytes begin like a UTF-8 byte-order mark
// and there is no lead: the reader skips the blank, so the title is not taken for a mark.
void formatLines(const EntryAt& entryAt, size_t from, size_t to, const QByteArray* lead,
                 Piece& piece) {
    QByteArray& out = piece.lines;
    // About what a line of a shelf takes; the buffer grows when it is more.
    out.reserve(qsizetype(to - from) * 64 + (lead ? lead->size() + 1 : 0));
    if (lead)
        out.append(*lead);
    Entry scratch;
    for (size_t i = from; i < to; ++i) {
        const Entry& e = entryAt(i, scratch);
        const qsizetype lineAt = out.size();
        qsizetype titleAt = 0;
        qsizetype pathAt = 0;
        QString reason = appendField(e.title, e.titleBytes, out, titleAt);
        bool inPath = false;
        if (reason.isEmpty()) {
            if (lead && lead->isEmpty() && i == from &&
                QByteArrayView(out).sliced(titleAt).startsWith(Utf8Bom))
                out.insert(lineAt, ' ');
            out.append(',');
            char number[8];
            const auto end = std::to_chars(number, number + sizeof number, e.kind).ptr;
            out.append(number, end - number);
            out.append(',');
            reason = appendField(e.path, e.pathBytes, out, pathAt);
            inPath = true;
        }
        if (!reason.isEmpty()) {
            piece.good = false;
            piece.problem = {qsizetype(i), inPath, reason};
            return;
        }
        out.append("\r\n", 2);
    }
}

// Entries are formatted in chunks of this many, in order of their numbers, by several
// threads at once for a long list.
constexpr size_t ChunkEntries = 2000;

size_t chunksOf(size_t count) {
    return std::max<size_t>(1, (count + ChunkEntries - 1) / ChunkEntries);
}

// Formats the chunks of `count` entries on this thread and, for a long list, helpers;
// `done(chunk, piece)` gets each (from any of them, one at a time) as it is made. Returns
// when every chunk is done.
void formatChunks(size_t count, const EntryAt& entryAt, const QByteArray& lead,
                  const std::function<void(size_t, Piece&)>& done) {
    const size_t chunks = chunksOf(count);
    std::atomic<size_t> next{0};
    std::mutex doneMutex;
    auto work = [&] {
        for (size_t c; (c = next.fetch_add(1)) < chunks;) {
            Piece piece;
            const size_t from = c * ChunkEntries;
            formatLines(entryAt, from, std::min(count, from + ChunkEntries),
                        c == 0 ? &lead : nullptr, piece);
            std::lock_guard lock(doneMutex);
            done(c, piece);
        }
    };
    const size_t helpers =
        std::min<size_t>(chunks, std::max(1u, std::thread::hardware_concurrency())) - 1;
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

bool FormatEntryFile(size_t count, const EntryAt& entryAt, const QByteArray& lead, QByteArray& out,
                     EntryStoreProblem* problem) {
    std::vector<Piece> pieces(chunksOf(count));
    formatChunks(count, entryAt, lead,
                 [&pieces](size_t c, Piece& piece) { pieces[c] = std::move(piece); });
    qsizetype size = 0;
    for (const Piece& piece : pieces) {
        // The first entry that cannot be stored is the one named.
        if (!piece.good) {
            if (problem)
                *problem = piece.problem;
            return false;
        }
        size += piece.lines.size();
    }
    if (pieces.size() == 1) {
        out = std::move(pieces.front().lines);
        return true;
    }
    out.clear();
    out.reserve(size);
    for (const Piece& piece : pieces)
        out.append(piece.lines);
    return true;
}

bool FormatEntryFile(const std::vector<Entry>& entries, QByteArray& out,
                     EntryStoreProblem* problem) {
    QByteArray lead;
    for (const Entry& e : entries)
        if (!e.lead.isEmpty()) {
            lead = e.lead;
            break;
        }
    return FormatEntryFile(
        entries.size(), [&entries](size_t i, Entry&) -> const Entry& { return entries[i]; }, lead,
        out, problem);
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

namespace {

// The entries of `input`, handed to `take` one at a time in order (see ParseEntryFile).
template <class Expect, class Take>
void parseEntries(const QByteArray& input, QString* dropped, Expect&& expect, Take&& take) {
    using Ended = FieldReader::Ended;
    bool cut = false;
    // What no save of this program writes, and a write cut short over reserved room
    // leaves: such lines are left out before the fields are read.
    const bool nul = input.contains('\0');
    const QByteArray bytes = nul ? withoutNulLines(input) : input;
    const qsizetype skip = bytes.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    FieldReader reader(bytes.constData() + skip, bytes.size() - skip);
    expect(expectedRecords(bytes));
    QByteArrayView title;
    QByteArrayView kind;
    QByteArrayView path;
    bool first = true;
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
        Entry e;
        decodeField(title, e.title, e.titleBytes);
        e.kind = parseKind(kind);
        decodeField(path, e.path, e.pathBytes);
        if (first && skip)
            e.lead = Utf8Bom;
        first = false;
        take(std::move(e));
    }
    if (dropped) {
        dropped->clear();
        if (nul)
            *dropped = QStringLiteral("NUL 文字を含む行を読み飛ばしました。");
        if (cut)
            *dropped += QStringLiteral("最後のエントリが途中で切れています。");
    }
}

} // namespace

std::vector<Entry> ParseEntryFile(const QByteArray& input, QString* dropped) {
    std::vector<Entry> entries;
    parseEntries(
        input, dropped, [&entries](size_t count) { entries.reserve(count); },
        [&entries](Entry&& e) { entries.push_back(std::move(e)); });
    return entries;
}

namespace {

// What this program last read from or wrote to each entry file, by absolute path.
std::map<QString, EntryFileRecord>& records() {
    // Never destroyed: a save that comes back from a slow file system while the program
    // ends still finds it.
    static auto* r = new std::map<QString, EntryFileRecord>;
    return *r;
}

QString recordKey(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// Saves run on workers, and one given up still remembers what it wrote.
std::mutex& recordsMutex() {
    static auto* m = new std::mutex;
    return *m;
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

namespace {

// The entries of `data` into `read`, or to `taker` when it takes them.
void parseInto(EntryFileRead& read, const QByteArray& data, QString* dropped,
               const EntryTaker& taker) {
    if (!taker.take) {
        read.entries = ParseEntryFile(data, dropped);
        return;
    }
    parseEntries(
        data, dropped,
        [&taker](size_t count) {
            if (taker.expect)
                taker.expect(count);
        },
        [&taker](Entry&& e) { taker.take(std::move(e)); });
}

} // namespace

EntryFileRead TakeEntryFile(const QString& path) {
    return TakeEntryFile(path, EntryTaker{});
}

EntryFileRead TakeEntryFile(const QString& path, const EntryTaker& taker) {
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
        parseInto(read, data, nullptr, taker);
        read.error = file.errorString();
        return read;
    }
    // The bytes are hashed while their fields are read.
    std::future<platform::FileStamp> hashed =
        std::async(std::launch::async, [&data] { return platform::StampOf(data); });
    QString dropped;
    parseInto(read, data, &dropped, taker);
    platform::FileStamp stamp = hashed.get();
    if (!usable) {
        // What the file holds is partly the old list and partly the new one.
        read.error = QStringLiteral("前回の保存が途中で中断されたままです。");
        return read;
    }
    if (!dropped.isEmpty()) {
        read.error = dropped;
        return read;
    }
    read.stamp = std::move(stamp);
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

namespace {

// What a save that writes as it formats shares between the thread that formats, the one
// that writes, the one that hashes and the one that waits for the end.
struct StreamState {
    QString path;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QByteArray> chunks;
    std::vector<char> ready;
    bool abandoned = false;
    // The end, once the file is in place or the save failed.
    bool finished = false;
    bool written = false;
    QString error;
};

// Waits for chunk `c`: true with it in `piece`, false at the end or when abandoned
// (`abandoned` tells which).
bool takeChunk(StreamState& st, size_t c, QByteArray& piece, bool& abandoned) {
    std::unique_lock lock(st.mutex);
    st.changed.wait(lock,
                    [&] { return st.abandoned || c >= st.chunks.size() || st.ready[c] != 0; });
    abandoned = st.abandoned;
    if (abandoned || c >= st.chunks.size())
        return false;
    piece = st.chunks[c];
    return true;
}

void writeStreamed(const std::shared_ptr<StreamState>& st) {
    // Work of the program's, as the door's workers' is: none begins once the program
    // ends, and none that comes back from the file system after that goes on.
    const bool entered = platform::EnterWorker();
    if (!entered) {
        std::lock_guard lock(st->mutex);
        st->finished = true;
        st->error = platform::SystemErrorText(ECANCELED);
        st->changed.notify_all();
        return;
    }
    // Hashed beside the writing, a piece as soon as it is there.
    QByteArray hash;
    qint64 size = 0;
    std::thread hasher([&] {
        QCryptographicHash h(QCryptographicHash::Blake2b_256);
        QByteArray piece;
        bool abandoned = false;
        for (size_t c = 0; takeChunk(*st, c, piece, abandoned); ++c) {
            h.addData(piece);
            size += piece.size();
        }
        hash = h.result();
    });
    size_t next = 0;
    QString error;
    const bool written = platform::WriteFileAtomically(
        st->path,
        [&](QByteArray& piece) {
            bool abandoned = false;
            if (takeChunk(*st, next, piece, abandoned)) {
                ++next;
                return platform::SavePiece::Piece;
            }
            return abandoned ? platform::SavePiece::Abandon : platform::SavePiece::End;
        },
        &error);
    hasher.join();
    if (written && !platform::WorkersClosed()) {
        platform::FileStamp stamp;
        stamp.known = true;
        stamp.size = size;
        stamp.hash = hash;
        // Asked after the rename, which changes the file's status time.
        if (const platform::FileIdentity now = platform::IdentityOf(st->path); now.size == size)
            stamp.identity = now;
        remember(st->path, {std::move(stamp), true});
    }
    {
        std::lock_guard lock(st->mutex);
        st->finished = true;
        st->written = written;
        st->error = error;
        st->changed.notify_all();
    }
    platform::LeaveWorker();
}

} // namespace

struct EntryFileSave::Shared : StreamState {};

EntryFileSave::EntryFileSave(const QString& path) : shared_(std::make_shared<Shared>()) {
    shared_->path = path;
}

EntryFileSave::~EntryFileSave() = default;

bool EntryFileSave::Format(size_t count, const EntryAt& entryAt, const QByteArray& lead,
                           EntryStoreProblem* problem) {
    const std::shared_ptr<StreamState> st = shared_;
    {
        std::lock_guard lock(st->mutex);
        st->chunks.assign(chunksOf(count), QByteArray());
        st->ready.assign(st->chunks.size(), 0);
    }
    // The file is begun, and written, while the entries are still being formatted: on a
    // thread of its own, which goes on (to the end, or to a failure) however long the
    // file system takes. It holds what it needs.
    std::thread(writeStreamed, st).detach();
    std::optional<EntryStoreProblem> first;
    size_t firstChunk = 0;
    formatChunks(count, entryAt, lead, [&](size_t c, Piece& piece) {
        if (!piece.good) {
            // The first entry that cannot be stored is the one named.
            if (!first || c < firstChunk) {
                first = piece.problem;
                firstChunk = c;
            }
            return;
        }
        std::lock_guard lock(st->mutex);
        st->chunks[c] = std::move(piece.lines);
        st->ready[c] = 1;
        st->changed.notify_all();
    });
    if (first) {
        // Nothing is renamed into place: the file stays as it was.
        std::lock_guard lock(st->mutex);
        st->abandoned = true;
        st->changed.notify_all();
        if (problem)
            *problem = *first;
        return false;
    }
    return true;
}

bool EntryFileSave::Finish(QString* error) const {
    platform::OffInterfaceThread("EntryFileSave::Finish");
    StreamState& st = *shared_;
    std::unique_lock lock(st.mutex);
    st.changed.wait(lock, [&] { return st.finished; });
    if (!st.written && error)
        *error = st.error;
    return st.written;
}
