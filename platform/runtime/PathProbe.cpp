#include "platform/runtime/PathProbe.h"
#include "platform/runtime/Door.h"

#include "platform/desktop/BlockingCall.h"
#include "platform/desktop/DesktopLaunch.h"
#include "platform/runtime/FileSystem.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A picture file past these is no icon: it gets the generic picture of its type instead
// of holding a worker for seconds and the memory of a whole photo.
constexpr qint64 MaxPictureBytes = 64LL * 1024 * 1024;
constexpr qint64 MaxPicturePixels = 40LL * 1000 * 1000;
// Look-ups that run at once; a stalled mount holds at most this many threads.
constexpr int MaxWorkers = 8;

bool statPath(const QString& path, struct stat& st) {
    const QByteArray native = QFile::encodeName(path);
    return !native.isEmpty() && !native.contains('\0') && ::stat(native.constData(), &st) == 0;
}

// Never destroyed, like the pool: a worker may still reach them as the program ends.
PathChecker::Check& checkOverride() {
    static auto* check = new PathChecker::Check;
    return *check;
}

// Counts the changes of the override, so that workers read it again only after one.
QAtomicInt& checkGeneration() {
    static QAtomicInt generation;
    return generation;
}

QMutex& checkMutex() {
    static auto* m = new QMutex;
    return *m;
}

QThreadPool& pool() {
    // Never destroyed: destroying a pool waits for its threads, and one of them may be
    // stuck in a file system that never answers.
    static QThreadPool* p = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(MaxWorkers);
        return made;
    }();
    return *p;
}

} // namespace

namespace {

// The patterns of the type database that are not a plain "*.suffix": literal names and
// the few with wildcards elsewhere, read from the database's glob list and compiled once.
// (Asking the database for each type's patterns instead costs a tenth of a second.)
struct NamePatterns {
    bool loaded = false;
    QHash<QString, QString> literal;       // case-sensitive name -> type
    QHash<QString, QString> literalFolded; // lower-case name -> type
    struct Wild {
        QString pattern; // case-folded unless caseSensitive
        bool caseSensitive;
        int weight;
        qsizetype length;
        QString type;
    };
    std::vector<Wild> wild; // heaviest first, then longest: the order matches are taken in

    NamePatterns() {
        QStringList dirs = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS"))
                               .split(QLatin1Char(':'), Qt::SkipEmptyParts);
        const QByteArray home = qgetenv("XDG_DATA_HOME");
        dirs.prepend(home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share")
                                    : QString::fromLocal8Bit(home));
        dirs << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
        QSet<QString> seen;
        for (const QString& dir : std::as_const(dirs)) {
            if (seen.contains(dir))
                continue;
            seen.insert(dir);
            QFile file(dir + QStringLiteral("/mime/globs2"));
            if (file.open(QIODevice::ReadOnly))
                read(file.readAll());
        }
        std::stable_sort(wild.begin(), wild.end(), [](const Wild& a, const Wild& b) {
            return a.weight != b.weight ? a.weight > b.weight : a.length > b.length;
        });
    }

    void read(const QByteArray& text) {
        loaded = true;
        for (const QByteArray& line : text.split('\n')) {
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QList<QByteArray> f = line.split(':');
            if (f.size() < 3)
                continue;
            const int weight = f[0].toInt();
            const QString type = QString::fromUtf8(f[1]);
            const QString pattern = QString::fromUtf8(f[2]);
            const bool caseSensitive = f.size() > 3 && f[3].split(',').contains("cs");
            const bool wildcard = pattern.contains(QLatin1Char('*')) ||
                                  pattern.contains(QLatin1Char('?')) ||
                                  pattern.contains(QLatin1Char('['));
            if (!wildcard) {
                QHash<QString, QString>& map = caseSensitive ? literal : literalFolded;
                const QString key = caseSensitive ? pattern : pattern.toLower();
                if (!map.contains(key)) // the list is heaviest first
                    map.insert(key, type);
                continue;
            }
            if (pattern.startsWith(QLatin1String("*.")) &&
                !QStringView(pattern).mid(2).contains(QLatin1Char('*')) &&
                !pattern.contains(QLatin1Char('?')) && !pattern.contains(QLatin1Char('[')))
                continue; // a plain suffix: the suffix table answers it
            wild.push_back({caseSensitive ? pattern : pattern.toCaseFolded(), caseSensitive, weight,
                            pattern.size(), type});
        }
    }
};

// Whether `name` matches the shell pattern `pattern` (*, ? and [...] with ranges and !).
// A dozen such patterns are tried on each name without a suffix; a regular expression
// match costs far more than the walk.
bool globMatch(QStringView pattern, QStringView name) {
    qsizetype p = 0, n = 0;
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const QChar c = pattern[p];
            if (c == QLatin1Char('*')) {
                starP = p++;
                starN = n;
                continue;
            }
            if (c == QLatin1Char('?')) {
                ++p;
                ++n;
                continue;
            }
            if (c == QLatin1Char('[')) {
                qsizetype q = p + 1;
                const bool negate = q < pattern.size() && (pattern[q] == QLatin1Char('!') ||
                                                           pattern[q] == QLatin1Char('^'));
                if (negate)
                    ++q;
                bool matched = false;
                bool first = true;
                while (q < pattern.size() && (first || pattern[q] != QLatin1Char(']'))) {
                    first = false;
                    QChar lo = pattern[q], hi = lo;
                    if (q + 2 < pattern.size() && pattern[q + 1] == QLatin1Char('-') &&
                        pattern[q + 2] != QLatin1Char(']')) {
                        hi = pattern[q + 2];
                        q += 2;
                    }
                    ++q;
                    if (name[n] >= lo && name[n] <= hi)
                        matched = true;
                }
                if (q < pattern.size() && matched != negate) {
                    p = q + 1;
                    ++n;
                    continue;
                }
                // an unclosed bracket matches nothing
            } else if (c == name[n]) {
                ++p;
                ++n;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP + 1;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

const NamePatterns& namePatterns() {
    static const NamePatterns patterns;
    return patterns;
}

} // namespace

namespace {

// The type by the last two suffixes of `name` (its last dot at `last`), as the type
// database tells it; the outcome is remembered per ending (a dozen or so per list), never
// per name, by each thread for itself: the workers look paths up side by side, and a
// cache they shared would make them take turns at its lock for every path.
QString typeBySuffix(const QString& name, qsizetype last) {
    struct Cache {
        QHash<QString, QString> bySuffix;
        QString key; // the ending looked up, its room kept from one look-up to the next
    };
    thread_local Cache cache;
    const qsizetype before = name.lastIndexOf(QLatin1Char('.'), last - 1);
    const QStringView ending = QStringView(name).mid(before > 0 ? before : last);
    QString& key = cache.key;
    const bool ascii =
        std::all_of(ending.begin(), ending.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        key.resize(ending.size() + 1);
        key[0] = QLatin1Char('x');
        QChar* out = key.data() + 1;
        for (const QChar c : ending)
            *out++ = c.toLower();
    } else {
        // Case mapping beyond ASCII may change the length or span two code units.
        key = QLatin1Char('x') + ending.toString().toLower();
    }
    if (const auto found = cache.bySuffix.constFind(key); found != cache.bySuffix.constEnd())
        return *found;
    static const QMimeDatabase db;
    const QString type = db.mimeTypeForFile(key, QMimeDatabase::MatchExtension).name();
    if (cache.bySuffix.size() < 4096)
        cache.bySuffix.insert(QString(key.constData(), key.size()), type);
    return type;
}

} // namespace

QString MimeTypeNameOf(const QString& path) {
    static const QString fallback = QStringLiteral("application/octet-stream");
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const NamePatterns& p = namePatterns();
    if (!p.loaded) {
        static const QMimeDatabase db;
        return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    }
    if (const auto it = p.literal.constFind(name); it != p.literal.constEnd())
        return *it;
    if (const auto it = p.literalFolded.constFind(name.toLower()); it != p.literalFolded.constEnd())
        return *it;
    if (const qsizetype last = name.lastIndexOf(QLatin1Char('.')); last > 0)
        return typeBySuffix(name, last);
    const QString folded = name.toCaseFolded();
    for (const NamePatterns::Wild& w : p.wild)
        if (globMatch(w.pattern, w.caseSensitive ? name : folded))
            return w.type;
    return fallback;
}

namespace {

// The suffix of the last component of `path`, after its last dot (none for a name that
// starts with its only dot).
QStringView suffixView(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1)
        return {};
    return QStringView(path).mid(dot + 1);
}

// Whether `suffix` names a picture format that can be read; compared without regard to
// case and without a copy, since every path looked up asks.
bool isPictureSuffix(QStringView suffix) {
    static const std::vector<QString> suffixes = [] {
        std::vector<QString> s;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            s.push_back(QString::fromLatin1(format).toLower());
        return s;
    }();
    if (suffix.isEmpty())
        return false;
    const bool ascii =
        std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) // as QString::toLower folds it
        return std::find(suffixes.begin(), suffixes.end(), suffix.toString().toLower()) !=
               suffixes.end();
    for (const QString& known : suffixes)
        if (suffix.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool IsPictureName(const QString& path) {
    return isPictureSuffix(suffixView(path));
}

namespace {

// The largest PNG file read whole into memory (and kept as the picture when it is of
// icon size); larger ones are read as they are decoded.
constexpr qint64 SmallPictureBytes = 256 * 1024;

QImage toIconSize(QImage image) {
    if (image.width() > MaxPictureSide || image.height() > MaxPictureSide) {
        const QSize scaled =
            image.size().scaled(MaxPictureSide, MaxPictureSide, Qt::KeepAspectRatio);
        image = image.scaled(scaled.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    return image;
}

// The bytes of a regular file of `size` bytes, or nothing. Opened without waiting, so
// that a pipe put in the file's place since the stat cannot block the worker.
std::optional<QByteArray> readSmallFile(const QByteArray& native, qint64 size) {
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size) {
        bytes.resize(qsizetype(size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        bytes.resize(done);
    }
    ::close(fd);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// ReadIconPicture for a path whose stat is in hand.
IconPicture readIconPicture(const QString& path, const struct stat& st) {
    // Never open a pipe or a device: reading it could block for good.
    if (!S_ISREG(st.st_mode) || st.st_size > MaxPictureBytes)
        return {};
    const QByteArray native = QFile::encodeName(path);
    if (st.st_size <= SmallPictureBytes) {
        const std::optional<QByteArray> bytes = readSmallFile(native, st.st_size);
        if (!bytes)
            return {};
        if (const std::optional<QSize> size = PngSize(*bytes)) {
            // A PNG of icon size is decoded from the bytes in hand, and kept as the file
            // has it unless it carries more than its pixels; a larger one is shrunk as
            // it is read, below, whatever its file size.
            if (size->width() <= MaxPictureSide && size->height() <= MaxPictureSide) {
                const qint64 pixelBytes = qint64(size->width()) * size->height() * 4;
                const PictureMemory held(pixelBytes);
                const std::optional<QImage> png = DecodePng(*bytes, MaxPicturePixels);
                if (!png || png->isNull())
                    return {};
                if (bytes->size() <= pixelBytes)
                    return IconPicture::FromPng(*bytes, png->size());
                return IconPicture::FromImage(*png);
            }
        }
    }
    if (std::optional<QImage> png = DecodePngFileShrunk(native, MaxPicturePixels, MaxPictureSide)) {
        if (png->isNull())
            return {};
        return IconPicture::FromImage(*png);
    }
    QImageReader reader(path);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    // A picture whose size is not told beforehand cannot be given its share of memory.
    if (!size.isValid())
        return {};
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > MaxPicturePixels)
        return {};
    const bool big = size.width() > MaxPictureSide || size.height() > MaxPictureSide;
    // A reader that scales while it reads (JPEG decodes at down to an eighth of the
    // size) holds little of the whole; any other decodes it whole first.
    const bool scalesWhileRead = reader.supportsOption(QImageIOHandler::ScaledSize);
    if (big && !scalesWhileRead && pixels > WholeDecodePixels)
        return {};
    const PictureMemory held(big && scalesWhileRead ? pixels * 4 / 64 + 1024 * 1024
                                                    : pixels * 4 * 2);
    if (big) {
        const QSize scaled = size.scaled(MaxPictureSide, MaxPictureSide, Qt::KeepAspectRatio);
        reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return IconPicture::FromImage(toIconSize(std::move(image)));
}

} // namespace

IconPicture ReadIconPicture(const QString& path) {
    OffInterfaceThread("ReadIconPicture");
    struct stat st {};
    if (!statPath(path, st))
        return {};
    return readIconPicture(path, st);
}

PathFacts ProbePath(const QString& path) {
    OffInterfaceThread("ProbePath");
    PathFacts f;
    // Nothing but blanks names no path (the test looks no further than the first
    // character of a path that starts as paths do).
    if (std::all_of(path.begin(), path.end(), [](QChar c) { return c.isSpace(); }) ||
        path.contains(QChar(0)))
        return f;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView name = QStringView(path).mid(slash + 1);
    struct stat st {};
    if (statPath(path, st)) {
        f.regular = S_ISREG(st.st_mode);
        f.directory = S_ISDIR(st.st_mode);
        f.executable = f.regular && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
        f.attributes = (f.directory ? vbDirectory : 0) |
                       (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") &&
                                name != QLatin1String("..")
                            ? vbHidden
                            : 0);
    }
    // A last component with wildcards (or none at all) is a search of its folder, as the
    // lookup makes it; a plain name is the stat just made.
    if (IsLookupPattern(path))
        f.present = !DirLookup(path, AnyEntryMask).isEmpty();
    else
        f.present = f.attributes >= 0;

    if (f.attributes >= 0 && !f.directory)
        f.typeName = MimeTypeNameOf(path);
    const bool launcher = IsLauncherName(path);
    const bool picture = !launcher && isPictureSuffix(suffixView(path));
    f.typeIcon = f.attributes >= 0 && !launcher && !picture;
    if (!f.regular)
        return f;
    if (launcher) {
        const QString value = LauncherIcon(path);
        if (QDir::isAbsolutePath(value))
            f.picture = ReadIconPicture(value);
        else
            f.launcherIcon = value;
    } else if (picture) {
        f.picture = readIconPicture(path, st);
    }
    return f;
}

// Workers take jobs and hand in answers without a lock that they all share: with paths
// answered in microseconds, eight workers taking turns at one lock spent more time
// waiting for it than looking paths up.
struct PathChecker::Channel {
    // Paths submitted together, with consecutive tickets; taken by index. A path is
    // touched by the one worker that took its index, which lets go of it when done.
    struct Batch {
        quint64 firstTicket = 0;
        std::vector<QString> paths;
        std::atomic<size_t> next{0};
        // Takes the jobs not yet taken away from the workers; returns how many there were.
        size_t cancel() {
            const size_t taken = next.exchange(std::numeric_limits<size_t>::max() / 2);
            return paths.size() - std::min(taken, paths.size());
        }
    };
    // What one worker is looking up, and the answers it has handed in; its own lock is
    // shared only with LongestRunning and with the receiver taking the answers.
    struct Running {
        QMutex mutex;
        bool claimed = false; // by a worker (under Channel::mutex)
        bool active = false;
        QString path;
        QElapsedTimer since;
        std::vector<PathChecker::Answer> answers;
    };
    // Room for this many answers is kept for each worker between takes; more is let go
    // of once taken.
    static constexpr size_t KeptAnswers = 1024;

    QMutex mutex; // batches, workers, claims and the receiver
    PathChecker* receiver = nullptr;
    // Paths handed in through a Feed and not counted by the receiver yet.
    std::atomic<int> fed{0};
    std::deque<std::shared_ptr<Batch>> batches;
    int workers = 0;
    Running running[MaxWorkers];
    std::atomic<bool> drainPosted{false};

    size_t cancelAll() {
        size_t dropped = 0;
        for (const auto& batch : batches)
            dropped += batch->cancel();
        batches.clear();
        return dropped;
    }

    void hand(Running& mine, quint64 ticket, PathFacts facts) {
        {
            QMutexLocker lock(&mine.mutex);
            mine.answers.push_back({ticket, std::move(facts)});
        }
        if (!drainPosted.exchange(true)) {
            // Under the lock, so that the receiver cannot be destroyed meanwhile.
            QMutexLocker lock(&mutex);
            if (receiver)
                QMetaObject::invokeMethod(receiver, &PathChecker::Ready, Qt::QueuedConnection);
        }
    }

    // The answers handed in so far, into `taken` (emptied first), by worker.
    void takeAnswers(std::vector<PathChecker::Answer>& taken) {
        drainPosted.store(false);
        taken.clear();
        // Room for them all at once: a long list's answers come by the thousand.
        size_t count = 0;
        for (Running& r : running) {
            QMutexLocker lock(&r.mutex);
            count += r.answers.size();
        }
        taken.reserve(count + MaxWorkers);
        for (Running& r : running) {
            QMutexLocker lock(&r.mutex);
            taken.insert(taken.end(), std::make_move_iterator(r.answers.begin()),
                         std::make_move_iterator(r.answers.end()));
            r.answers.clear();
            if (r.answers.capacity() > KeptAnswers)
                std::vector<PathChecker::Answer>().swap(r.answers);
        }
    }

    // Lets go of the room kept for answers by the workers that have none waiting.
    void releaseRoom() {
        for (Running& r : running) {
            QMutexLocker lock(&r.mutex);
            if (r.answers.empty())
                std::vector<PathChecker::Answer>().swap(r.answers);
        }
    }

    // Runs on a worker: takes jobs until none are left.
    void work() {
        Running* mine = nullptr;
        std::shared_ptr<Batch> batch;
        {
            QMutexLocker lock(&mutex);
            mine = std::find_if(std::begin(running), std::end(running),
                                [](const Running& r) { return !r.claimed; });
            mine->claimed = true; // there are never more workers than slots
        }
        Check check;
        int checkSeen = -1;
        for (;;) {
            if (!batch) {
                QMutexLocker lock(&mutex);
                while (!batches.empty() &&
                       batches.front()->next.load() >= batches.front()->paths.size())
                    batches.pop_front();
                if (batches.empty()) {
                    mine->claimed = false;
                    --workers;
                    return;
                }
                batch = batches.front();
            }
            const size_t index = batch->next.fetch_add(1);
            if (index >= batch->paths.size()) {
                batch.reset();
                continue;
            }
            const quint64 ticket = batch->firstTicket + index;
            const QString path = std::move(batch->paths[index]);
            {
                QMutexLocker lock(&mine->mutex);
                mine->active = true;
                mine->path = path;
                mine->since.start();
            }
            // The program is ending: no look-up starts, and one that comes back late
            // answers nobody.
            const bool entered = EnterWorker();
            PathFacts facts;
            if (entered) {
                if (const int generation = checkGeneration().loadAcquire();
                    generation != checkSeen) {
                    QMutexLocker checkLock(&checkMutex());
                    check = checkOverride();
                    checkSeen = generation;
                }
                facts = check ? check(path) : ProbePath(path);
            }
            {
                QMutexLocker lock(&mine->mutex);
                mine->active = false;
                mine->path = QString();
            }
            if (!entered || WorkersClosed()) {
                if (entered)
                    LeaveWorker();
                QMutexLocker lock(&mutex);
                cancelAll();
                mine->claimed = false;
                --workers;
                return;
            }
            // Without a receiver nobody waits for answers any more: the queue is finished
            // quietly.
            hand(*mine, ticket, std::move(facts));
            LeaveWorker();
        }
    }
};

PathChecker::PathChecker(QObject* parent) : QObject(parent), channel_(std::make_shared<Channel>()) {
    static const int registered = qRegisterMetaType<PathFacts>();
    Q_UNUSED(registered);
    channel_->receiver = this;
    CloseWorkersWithTheApplication();
}

PathChecker::~PathChecker() {
    QMutexLocker lock(&channel_->mutex);
    channel_->receiver = nullptr;
    channel_->cancelAll();
}

void PathChecker::Submit(quint64 ticket, const QString& path) {
    SubmitAll(ticket, {path});
}

void PathChecker::SubmitAll(quint64 firstTicket, std::vector<QString> paths) {
    if (paths.empty())
        return;
    outstanding_ += int(paths.size());
    submitTo(channel_, firstTicket, std::move(paths));
}

bool PathChecker::submitTo(const std::shared_ptr<Channel>& channel, quint64 firstTicket,
                           std::vector<QString> paths, std::atomic<int>* count) {
    auto batch = std::make_shared<Channel::Batch>();
    batch->firstTicket = firstTicket;
    batch->paths = std::move(paths);
    int start = 0;
    {
        QMutexLocker lock(&channel->mutex);
        // A feed outliving its checker hands in nothing.
        if (count && !channel->receiver)
            return false;
        if (count)
            *count += int(batch->paths.size());
        start = qMin(MaxWorkers - channel->workers, int(batch->paths.size()));
        channel->workers += start;
        channel->batches.push_back(std::move(batch));
    }
    for (int i = 0; i < start; ++i)
        pool().start([channel] { channel->work(); });
    return true;
}

PathChecker::Feed::Feed(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

bool PathChecker::Feed::SubmitAll(quint64 firstTicket, std::vector<QString> paths) {
    return paths.empty() ||
           PathChecker::submitTo(channel_, firstTicket, std::move(paths), &channel_->fed);
}

std::shared_ptr<PathChecker::Feed> PathChecker::MakeFeed() {
    return std::shared_ptr<Feed>(new Feed(channel_));
}

void PathChecker::CancelQueued() {
    QMutexLocker lock(&channel_->mutex);
    outstanding_ -= int(channel_->cancelAll());
}

void PathChecker::TakeAnswers(std::vector<Answer>& answers) {
    outstanding_ += channel_->fed.exchange(0);
    channel_->takeAnswers(answers);
    outstanding_ -= int(answers.size());
    // Once the last answers are in, the workers keep no room for more.
    if (outstanding_ <= 0 && !answers.empty())
        channel_->releaseRoom();
}

QString PathChecker::LongestRunning(qint64* elapsedMs) const {
    QString path;
    qint64 longest = -1;
    for (Channel::Running& r : channel_->running) {
        QMutexLocker lock(&r.mutex);
        if (!r.active)
            continue;
        const qint64 ms = r.since.elapsed();
        if (ms > longest) {
            longest = ms;
            path = r.path;
        }
    }
    if (elapsedMs)
        *elapsedMs = qMax<qint64>(longest, 0);
    return path;
}

void PathChecker::SetCheck(Check check) {
    QMutexLocker lock(&checkMutex());
    checkOverride() = std::move(check);
    checkGeneration().fetchAndAddRelease(1);
}

} // namespace platform
