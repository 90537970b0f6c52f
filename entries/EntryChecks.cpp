#include "entries/EntryChecks.h"

#include "entries/Entry.h"
#include "entries/EntryList.h"
#include "entries/Presets.h"
#include "platform/ListImages.h"
#include "platform/ListItems.h"

#include <QEventLoop>
#include <QTimer>

using namespace platform;

namespace {
// An answer waits this long for those before it before it is applied anyway.
constexpr int LateMs = 1000;
constexpr int WatchMs = 250;
} // namespace

EntryChecks& EntryChecks::Of(ListItems& items) {
    if (auto* found = items.findChild<EntryChecks*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new EntryChecks(items);
}

EntryChecks::EntryChecks(ListItems& items) : QObject(&items), items_(items) {
    watchdog_ = new QTimer(this);
    watchdog_->setInterval(WatchMs);
    connect(watchdog_, &QTimer::timeout, this, &EntryChecks::watch);
    connect(&checker_, &PathChecker::Answered, this, &EntryChecks::answered);
}

void EntryChecks::Start(ListImages& icon32, ListImages& icon16, std::vector<Job> jobs) {
    Forget();
    icon32_ = &icon32;
    icon16_ = &icon16;
    nextToApply_ = nextTicket_;
    sinceProgress_.start();
    for (Job& job : jobs) {
        const quint64 ticket = nextTicket_++;
        checker_.Submit(ticket, job.path);
        jobs_.insert(ticket, std::move(job));
    }
    if (jobs_.isEmpty())
        finishIfDone();
    else
        watchdog_->start();
}

void EntryChecks::Forget() {
    checker_.CancelQueued();
    jobs_.clear();
    held_.clear();
    nextToApply_ = nextTicket_;
    watchdog_->stop();
    if (!stalledFolder_.isEmpty()) {
        stalledFolder_.clear();
        emit Stalled(QString());
    }
}

void EntryChecks::answered(quint64 ticket, const PathFacts& facts) {
    const auto job = jobs_.constFind(ticket);
    if (job == jobs_.constEnd())
        return; // an answer to a list that has been loaded again since
    if (ticket < nextToApply_) {
        // late: the answers after it have gone ahead
        items_.BeginQuiet();
        apply(*job, facts);
        items_.EndQuiet();
        jobs_.erase(job);
        finishIfDone();
        return;
    }
    held_.emplace(ticket, facts);
    applyHeld();
}

void EntryChecks::applyHeld() {
    items_.BeginQuiet();
    while (!held_.empty() && held_.begin()->first == nextToApply_) {
        const auto first = held_.begin();
        const auto job = jobs_.constFind(first->first);
        if (job != jobs_.constEnd()) {
            apply(*job, first->second);
            jobs_.erase(job);
        }
        held_.erase(first);
        ++nextToApply_;
        sinceProgress_.start();
    }
    items_.EndQuiet();
    finishIfDone();
}

void EntryChecks::apply(const Job& job, const PathFacts& facts) {
    ListItem* item = items_.Find(job.key);
    if (!item || !item->Pending() || item->SubItems(2) != job.path)
        return; // deleted, edited or given its look otherwise meanwhile
    const qint16 kind = KindFromFacts(job.path, job.kind, facts);
    int image = 0;
    if (HasFileImage(kind)) {
        try {
            image = AppendFileImage(*icon32_, *icon16_, job.path, facts);
        } catch (const std::exception&) {
            image = PresetText;
        }
    }
    SetEntryLook(*item, kind, image, *icon32_, *icon16_);
}

void EntryChecks::watch() {
    // Answers held for one that is late go ahead; the late one lands when it comes.
    if (!held_.empty() && sinceProgress_.elapsed() >= LateMs) {
        while (!held_.empty()) {
            nextToApply_ = held_.begin()->first;
            applyHeld();
        }
        if (jobs_.isEmpty())
            return;
    }
    qint64 ms = 0;
    const QString path = checker_.LongestRunning(&ms);
    QString folder;
    if (!path.isEmpty() && ms >= StallMs) {
        const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
        folder = cut <= 0 ? QStringLiteral("/") : path.left(cut);
    }
    if (folder != stalledFolder_) {
        stalledFolder_ = folder;
        emit Stalled(folder);
    }
}

void EntryChecks::finishIfDone() {
    if (!jobs_.isEmpty())
        return;
    watchdog_->stop();
    if (!stalledFolder_.isEmpty()) {
        stalledFolder_.clear();
        emit Stalled(QString());
    }
    emit AllAnswered();
}

bool EntryChecks::Wait(int timeoutMs) {
    if (jobs_.isEmpty())
        return true;
    QEventLoop loop;
    connect(this, &EntryChecks::AllAnswered, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return jobs_.isEmpty();
}

bool WaitForEntryChecks(ListItems& items, int timeoutMs) {
    return EntryChecks::Of(items).Wait(timeoutMs);
}
