#pragma once
// Saving a whole file so that a failure never costs the old one.
//
// WriteFileAtomically writes the new bytes to a temporary file beside the target, checks
// every write, the sync to disk and the close, gives the temporary file the old file's
// mode and group, and only then renames it over the target. Whatever fails, the target
// is either the old file byte for byte or the new one, and the caller gets the system's
// own error text ("No space left on device", "Permission denied", ...).
//
// The temporary file is made unnamed (O_TMPFILE) where the file system allows and is
// given its name only when complete, just before the rename, so that a crash leaves
// nothing beside the target. Where a named temporary file is needed, it is locked while
// in use, and the unlocked ones of the same target that an earlier crash left are
// removed at the next save.
//
// When the folder cannot take a temporary file (it is not writable) but the target
// itself is, the bytes are written into the target in place. Before any byte of it
// changes, a copy of the old content is put, complete and synced, in the per-user
// settings folder, named after the target and the hash of the new content; it is
// removed once the new content is synced. A copy found there later means that save was
// cut: RecoverCutSave then keeps the complete new content or puts the old one back.
//
// FileLock serialises read-modify-write cycles of processes sharing one file (the
// settings file): hold it from reading the old content to the end of the write.

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {

// Replaces (or creates) the file `path` with `bytes`. A symbolic link is followed: the
// file it names is replaced, the link stays. Returns false with the reason in `error`
// when the bytes are not all safely on disk; the old file is then as it was.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The bytes of a save as they come, in order: `pieces(piece)` sets `piece` to the next
// piece and returns Piece, returns End once all are given, or Abandon when the save is
// not to happen after all. It may wait for its piece: the file is written as they come.
enum class SavePiece { Piece, End, Abandon };
using SavePieces = std::function<SavePiece(QByteArray& piece)>;

// As above, with the bytes given piece by piece while they are still being made. Abandoned,
// it returns false and leaves everything as it was, as a failure does. Where the file is
// written in place, every piece is waited for first.
bool WriteFileAtomically(const QString& path, const SavePieces& pieces, QString* error = nullptr);

// The steps of a save, for the fault seam. A save in place makes its copy of the old
// content with the steps of an ordinary save (their path is the copy's), then
// Reserve, Write, Truncate, Sync, Close on the target, then Discard (the copy).
enum class SafeFileStep { Create, Write, Sync, Close, Rename, Reserve, Truncate, Discard };

// The step's name, for messages of tests.
const char* SafeFileStepName(SafeFileStep step);

// Test seam: when set, it is asked before each step of every save; a non-zero result is
// taken as the errno with which that step failed. An empty function removes it. It runs
// on the saving thread; a test may stop its own process there.
using SafeFileFault = std::function<int(SafeFileStep step, const QString& path)>;
void SetSafeFileFault(SafeFileFault fault);

// The folder the copies of the old content of saves in place go to: the per-user
// settings folder.
QString SaveCopyFolder();

// What RecoverCutSave found.
enum class CutSave {
    None,        // no save of this file was cut
    KeptNew,     // one was, after the new content was complete: it stays
    RestoredOld, // one was, part-way: the old content is back
    NotRestored, // one was, and the old content could not be put back (see `error`)
};

// Looks for the copy that a save in place of `path` keeps while it runs. When one is
// left, that save was cut; the file then keeps the new content if it holds all of it
// (its hash is the copy's), otherwise gets the old content back. The copy is removed
// unless the old content could not be put back; `copy` names it then.
CutSave RecoverCutSave(const QString& path, QString* error = nullptr, QString* copy = nullptr);

// The system's text for an errno value.
QString SystemErrorText(int errnoValue);

// Which file a name stood for and when it last changed, as the file system tells it
// without reading the file: two equal identities are the same bytes unless someone wrote
// them within one tick of the file system's clock and kept the size.
struct FileIdentity {
    bool known = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time, nanoseconds since the epoch
    qint64 changedNs = 0;  // status change time, likewise
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `path` (a symbolic link followed); unknown when it cannot be
// asked or is not a plain file.
FileIdentity IdentityOf(const QString& path);
// The identity of the open file `fd`; unknown likewise.
FileIdentity IdentityOfHandle(int fd);

// What a file held when this program last read or wrote it.
struct FileStamp {
    bool known = false; // false: nothing recorded
    qint64 size = 0;
    QByteArray hash;       // of the whole content
    FileIdentity identity; // of the file holding it, when it was asked then
};

// The stamp of a file that holds `bytes`, its identity unknown.
FileStamp StampOf(const QByteArray& bytes);

// Whether the file `path` no longer holds what `stamp` recorded. A file that is gone
// counts as unchanged (writing it loses nothing); one that cannot be read counts as
// changed. The size decides without reading; a known identity that is still the file's
// decides without reading too. Otherwise the content's hash decides, so that a file
// rewritten with other bytes of the same size is still seen, and one merely touched is
// not a change.
bool ChangedSince(const QString& path, const FileStamp& stamp);

// An advisory lock (flock) on the file `path` itself, held while the object lives, so
// that nothing but the file stays behind. Waits for other holders. A save replaces the
// file by another one: a holder that finds the path naming another file once it has
// the lock takes the lock again on that one. While the file is missing its folder is
// locked instead (nothing is made for the lock); when neither can be opened, no lock is
// held and locked() is false: the caller goes on unlocked.
class FileLock {
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace platform
