#pragma once
// What the program needs to know about a path from the disk, found in one look-up, and
// the worker threads that find it. Any call that touches a path may block for as long as
// its file system does not answer (a stalled network mount, a dead FUSE server), so the
// interface thread asks a PathChecker and carries on; the answer arrives as a signal.

#include "platform/desktop/IconPicture.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

struct PathFacts {
    // Whether the lookup of the entry list (mask 54: files and folders, hidden ones too)
    // finds the path.
    bool present = false;
    // The attribute bits of the path itself (16 folder, 2 hidden), or -1 when it does not
    // exist.
    int attributes = -1;
    bool regular = false;
    bool directory = false;
    bool executable = false;
    // A picture file's own picture, or the picture a launcher's Icon= line names by its
    // full path, read at icon size; null when there is none or it was too large to read.
    IconPicture picture;
    // The icon name a launcher's Icon= line gives.
    QString launcherIcon;
    // The name of the file's type as its name tells it (MimeTypeNameOf); empty for a
    // folder or a path that does not exist.
    QString typeName;
    // Whether the path's icon is the one of its type (with the folder and executable bits
    // above), as for every path that exists and is neither a picture file nor a launcher:
    // one icon for all of them.
    bool typeIcon = false;
};

// The largest side a picture is read at: the large icons on a high-density screen.
inline constexpr int MaxPictureSide = 64;

// Finds the facts of `path` with one stat (plus, for a picture file or a launcher, one
// read of the file). Safe on any thread; blocks while the file system does.
PathFacts ProbePath(const QString& path);

// A picture file read at no more than MaxPictureSide, decoded once at that size. Files or
// pictures too large to be an icon give a null picture. Safe on any thread.
IconPicture ReadIconPicture(const QString& path);

// The type of a file told by its name alone, as a type name ("text/plain"; the default
// "application/octet-stream" when no pattern of the type database matches). Names with a
// suffix are answered from a table by suffix; names without one ("README", "Makefile", a
// program) are matched against the database's other patterns, compiled once. Safe on any
// thread.
QString MimeTypeNameOf(const QString& path);

// Whether the name's suffix is one of a picture format that can be read.
bool IsPictureName(const QString& path);

// Looks paths up on a bounded pool of worker threads and answers on the thread the
// checker lives in, in batches: Ready says that answers wait, TakeAnswers hands them
// over. The pool is never waited for: a look-up stuck in the kernel keeps its thread, not
// the program, and the program ends without it.
class PathChecker : public QObject {
    Q_OBJECT
    struct Channel;

public:
    using Check = std::function<PathFacts(const QString&)>;
    struct Answer {
        quint64 ticket;
        PathFacts facts;
    };

    explicit PathChecker(QObject* parent = nullptr);
    ~PathChecker() override;

    // Looks `path` up; its answer comes with a later Ready on this object's thread. Paths
    // are looked up in the order they were submitted, several at a time.
    void Submit(quint64 ticket, const QString& path);
    // Submit for each of `paths`, in that order, with the tickets `firstTicket` onwards.
    void SubmitAll(quint64 firstTicket, std::vector<QString> paths);
    // Hands in paths from any thread, as SubmitAll does, for as long as the checker
    // lives; their answers come as theirs do.
    class Feed {
    public:
        // False, and the paths dropped, once the checker is gone.
        bool SubmitAll(quint64 firstTicket, std::vector<QString> paths);

    private:
        friend class PathChecker;
        explicit Feed(std::shared_ptr<Channel> channel);
        std::shared_ptr<Channel> channel_;
    };
    std::shared_ptr<Feed> MakeFeed();
    // Drops the look-ups that have not started; those running finish unheard.
    void CancelQueued();
    // The answers that came since the last call, into `answers` (emptied first, its room
    // kept), in no particular order; they are forgotten here.
    void TakeAnswers(std::vector<Answer>& answers);
    // Answers not taken yet, or still to come.
    int Outstanding() const { return outstanding_; }
    // The path of the look-up that has been running longest, and for how many
    // milliseconds; an empty path when none runs.
    QString LongestRunning(qint64* elapsedMs) const;

    // Replaces the look-up (for tests: one that waits for a latch); nullptr restores
    // ProbePath.
    static void SetCheck(Check check);

signals:
    // Answers wait for TakeAnswers (told once however many came meanwhile).
    void Ready();

private:
    // Queues the batch and starts workers for it; with `count` (a feed), only while the
    // checker lives, counting the paths there.
    static bool submitTo(const std::shared_ptr<Channel>& channel, quint64 firstTicket,
                         std::vector<QString> paths, std::atomic<int>* count = nullptr);

    std::shared_ptr<Channel> channel_;
    int outstanding_ = 0;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::PathFacts)
