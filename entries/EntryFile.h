#pragma once
// The entry file: one line per entry, "title,kind,path" CR LF, in code page 932.
//
// Writing: a field is written as it stands, so the lines of ordinary entries are exactly
// "title,kind,path". A field holding a comma or a line break, or beginning or ending with
// a space, is written between double quotes, which keep it whole. A field that begins
// with a double quote, or would need the quotes and holds one, or holds text that code
// page 932 cannot represent, cannot be stored so that it reads back: such an entry is
// refused and nothing is written. An entry's titleBytes and pathBytes are written in
// place of its title and path while those are the text the bytes were read as, so an
// entry nobody changed goes back byte for byte, whatever the bytes were.
//
// Reading takes the file as a stream of fields, three to a record:
// - a UTF-8 byte-order mark at the start is skipped (and kept as the first entry's lead);
// - a field ends at a comma, a line end (CR LF, LF or CR alone) or the end of the file;
//   spaces in front of a field are skipped, and so are spaces behind an unquoted one;
// - a field that begins with a double quote runs to the next double quote, across line
//   ends; the quotes are not part of the value, and anything between the closing quote
//   and the end of the field is ignored. With no double quote left in the file, such a
//   field runs to its line end. A double quote further inside an unquoted field is part
//   of the value;
// - the kind is a decimal number (sign and fraction allowed) rounded to a whole one,
//   halves to even; anything else, a number outside -32768..32767 included, reads as 0;
// - blank lines between records are skipped; a record cut short by the end of the file
//   (no path field begun) is dropped and the records before it are kept. The last line
//   needs no line end;
// - a line holding a NUL byte is no line of this program's (what a write cut short over
//   reserved room leaves): it is left out, line end and all, before the fields are read.
// A record dropped for either reason makes the read incomplete: ParseEntryFile says so.

#include "entries/Entry.h"
#include "platform/desktop/SafeFile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// What the file dialogs offer for entry files: the filter and the initial name.
inline const QString EntryFileFilter = QStringLiteral("登録データ(*.tbx)");
inline const QString EntryFilePattern = QStringLiteral("*.tbx");

// Why the entry file could not store `field` (a title or a path) so that it reads back
// exactly, or the empty text when it can.
QString FieldStoreProblem(const QString& field);

// `text` without leading and trailing spaces (only spaces, the blanks the reader skips).
QString TrimSpaces(const QString& text);

// Which entry (0-based) and field could not be stored, and why.
struct EntryStoreProblem {
    qsizetype index = -1;
    bool inPath = false;
    QString reason;
};

// Where FormatEntryFile takes its entries from, without copying them out first: the
// entry at `index`, either one kept elsewhere or `scratch` set to it. A long list is
// formatted on several threads, so it is called from them at once, each with a scratch
// entry of its own, while what it reads stays as it is.
using EntryAt = std::function<const Entry&(size_t index, Entry& scratch)>;

// The bytes of an entry file holding the `count` entries of `entryAt` in order, after
// `lead` (the lead of the first entry that has one). Returns false, filling `problem`
// when given, if an entry cannot be stored; `out` is then unspecified.
bool FormatEntryFile(size_t count, const EntryAt& entryAt, const QByteArray& lead, QByteArray& out,
                     EntryStoreProblem* problem = nullptr);
// The bytes of an entry file holding `entries` in order. Returns false, filling
// `problem` when given, if an entry cannot be stored; `out` is then unspecified.
bool FormatEntryFile(const std::vector<Entry>& entries, QByteArray& out,
                     EntryStoreProblem* problem = nullptr);

// The entries of an entry file's bytes. Never fails: damaged input gives the records
// that can be made of it, and FormatEntryFile writes them back. `dropped`, when given,
// tells why a record was dropped (a record cut short at the end, or one holding NUL
// bytes), or is empty when every record was taken.
std::vector<Entry> ParseEntryFile(const QByteArray& bytes, QString* dropped = nullptr);

// An entry's titleBytes, pathBytes and lead as one value, for a list item to keep
// between loading and saving; empty when the entry keeps no bytes.
QByteArray PackEntryBytes(const Entry& entry);
// Sets the entry's titleBytes, pathBytes and lead from PackEntryBytes's value.
void UnpackEntryBytes(const QByteArray& packed, Entry& entry);

// What this program last saw of an entry file: the stamp of the bytes it last read or
// wrote there, and whether that read took in the whole file.
struct EntryFileRecord {
    platform::FileStamp stamp; // unknown when nothing was read or written
    bool complete = true;      // false after a read that failed or stopped part-way
};

// The record of `path` (unknown and complete when this program never touched it).
EntryFileRecord LastSeenEntryFile(const QString& path);

// The largest entry file that is read at all.
inline constexpr qint64 MaxEntryFileBytes = 256LL * 1024 * 1024;

// What a read of an entry file gave.
struct EntryFileRead {
    std::vector<Entry> entries; // on failure, the whole records read before it
    bool complete = false;
    QString error;             // why it failed
    platform::FileStamp stamp; // of the bytes read, when complete
    QString notice;            // what was found of an earlier save cut short, and done about it
};

// Reads the entry file `path` without recording anything, so it is safe on any thread:
// a file on a mount that stalls is read on a worker. A save in place of it that was cut
// (platform::RecoverCutSave) is settled first, and `notice` says how.
EntryFileRead TakeEntryFile(const QString& path);
// Where a read hands its entries one at a time instead of keeping them in
// EntryFileRead::entries (which then stays empty): `expect` first, with the number of
// records the file seems to hold, then `take` for each entry in list order.
struct EntryTaker {
    std::function<void(size_t)> expect;
    std::function<void(Entry&&)> take;
};
// TakeEntryFile with its entries handed to `taker`: a long list is never held whole as
// entries.
EntryFileRead TakeEntryFile(const QString& path, const EntryTaker& taker);
// Makes `read`, a read of `path` that the list takes, what LastSeenEntryFile gives.
void RememberEntryFileRead(const QString& path, const EntryFileRead& read);

// Reads the entry file `path`. On failure returns false with the reason in `error`;
// `entries` then holds the whole records read before the failure. Either way the
// outcome is what LastSeenEntryFile gives for `path` from then on.
bool ReadEntryFile(const QString& path, std::vector<Entry>& entries, QString* error = nullptr);

// A save of an entry file that writes the file while it is still being formatted: the
// same bytes and guarantees as FormatEntryFile followed by SaveEntryFile, with the
// writing begun as soon as the first entries are encoded.
class EntryFileSave {
public:
    explicit EntryFileSave(const QString& path);
    ~EntryFileSave();
    EntryFileSave(const EntryFileSave&) = delete;
    EntryFileSave& operator=(const EntryFileSave&) = delete;

    // Formats the entries as FormatEntryFile does and begins replacing the file with them
    // on a thread of its own (once; it goes on to the end however long the file system
    // takes, even when nobody waits for it any more). Returns once every entry is encoded,
    // so that `entryAt` is not read afterwards. Returns false, filling `problem`, when an
    // entry cannot be stored: the file is then left as it was.
    bool Format(size_t count, const EntryAt& entryAt, const QByteArray& lead,
                EntryStoreProblem* problem = nullptr);
    // Waits for the writing to end, after Format (after one that returned false it
    // returns false once the writing has let go of the file). Then as
    // SaveEntryFile: false with the system's reason in `error` and the old file as it was,
    // or true with the bytes the record of the path. Not on the interface thread: the file
    // may sit on a mount that does not answer.
    bool Finish(QString* error = nullptr) const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Replaces the file `path` by `bytes` with WriteFileAtomically. On failure returns false
// with the system's reason in `error`, and the old file is as it was; on success the
// bytes become the record of `path`.
bool SaveEntryFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
