#pragma once
// Saving a whole file so that a failure never costs the old one.
//
// WriteFileAtomically writes the new bytes to a temporary file beside the target, checks
// every write, the sync to disk and the close, gives the temporary file the old file's
// mode and group, and only then renames it over the target. Whatever fails, the target
// is either the old file byte for byte or the new one, and the caller gets the system's
// own error text ("No space left on device", "Permission denied", ...).
//
// When the folder cannot take a temporary file (it is not writable) but the target
// itself is, the bytes are written into the target in place: a save that the user may
// make is never refused, at the cost of atomicity there (see the .cpp).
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

// The steps of a save, for the fault seam.
enum class SafeFileStep { Create, Write, Sync, Close, Rename };

// Test seam: when set, it is asked before each step of every save; a non-zero result is
// taken as the errno with which that step failed. An empty function removes it.
using SafeFileFault = std::function<int(SafeFileStep step, const QString& path)>;
void SetSafeFileFault(SafeFileFault fault);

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

// An advisory lock (flock) on "<path>.lock" beside `path`, held while the object lives.
// Waits for other holders. When the lock file can neither be opened nor made (a
// read-only folder), no lock is held and locked() is false: the caller goes on unlocked.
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
