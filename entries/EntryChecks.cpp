#include "entries/EntryChecks.h"

#include "entries/Entry.h"
#include "entries/EntryList.h"
#include "entries/EntryLook.h"
#include "entries/EntryRow.h"
#include "entries/Presets.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListItems.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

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
    resume_ = new QTimer(this);
    resume_->setSingleShot(true);
    resume_->setInterval(0);
    connect(resume_, &QTimer::timeout, this, &EntryChecks::applyHeld);
    connect(&checker_, &PathChecker::Ready, this, &EntryChecks::takeAnswers);
}

void EntryChecks::Start(ListImages& icon32, ListImages& icon16, std::vector<Job> jobs,
                        size_t inList) {
    Start(
        icon32, icon16, jobs.size(), [&jobs](size_t i) { return std::move(jobs[i]); }, inList);
}

void EntryChecks::Start(ListImages& icon32, ListImages& icon16, size_t count,
                        const std::function<Job(size_t)>& jobAt, size_t inList) {
    Forget();
    icon32_ = &icon32;
    icon16_ = &icon16;
    started_ = count;
    arrived_ = qMin(inList, started_);
    sinceProgress_.start();
    // Most answers of a list of files add a picture to each image list.
    icon32.Reserve(icon32.Count() + int(qMin<size_t>(count, ListImages::MaxImages)));
    icon16.Reserve(icon16.Count() + int(qMin<size_t>(count, ListImages::MaxImages)));
    slots_.reserve(count);
    for (size_t i = 0; i < count; ++i)
        addSlot(jobAt(i));
    outstanding_ = int(slots_.size());
    submitted_ = 0;
    submit();
    if (outstanding_ == 0)
        finishIfDone();
    else
        watchdog_->start();
}

void EntryChecks::addSlot(Job&& job) {
    const quint64 ticket = nextTicket_++;
    Slot& slot = slots_.emplace_back();
    slot.path = std::move(job.path);
    slot.kind = job.kind;
    slot.again = job.again;
    slot.number = job.number;
    if (!job.key.isEmpty()) {
        if (const qint32 number = EntryItemNumber(job.key); number > 0) {
            slot.number = number;
        } else {
            slot.keyed = true;
            keys_.insert(ticket, std::move(job.key));
        }
    }
}

void EntryChecks::Arrived(size_t count) {
    count = qMin(count, started_);
    if (count <= arrived_)
        return;
    arrived_ = count;
    sinceProgress_.start();
    submit();
    applyHeld();
}

void EntryChecks::submit() {
    // The look-ups run no further than LeadJobs ahead of the items in the list and of the
    // answers given to their items: answers that come before their items wait for them,
    // and a long list's answers would pile up, each with its facts, while the list is
    // still being filled or the interface thread is busy.
    const size_t applied = size_t(nextToApply_ - firstTicket_);
    const size_t end = qMin(started_, qMin(arrived_, applied) + LeadJobs);
    // Handed over a good part at a time, not an answer at a time.
    if (submitted_ >= end || (end < started_ && end - submitted_ < LeadJobs / 4))
        return;
    std::vector<QString> paths;
    paths.reserve(end - submitted_);
    for (size_t i = submitted_; i < end; ++i)
        paths.push_back(slots_[i].path);
    checker_.SubmitAll(firstTicket_ + submitted_, std::move(paths));
    submitted_ = end;
}

quint64 EntryChecks::arrivedEnd() const {
    return firstTicket_ + (arrived_ < started_ ? arrived_ : slots_.size());
}

bool EntryChecks::CheckAgain() {
    if (outstanding_ > 0 || !icon32_ || !icon16_)
        return false;
    std::vector<Job> jobs;
    jobs.reserve(size_t(items_.Count()));
    for (int i = 1; i <= items_.Count(); ++i) {
        const ListItem* item = items_.Item(i);
        if (!item->Pending())
            jobs.push_back({item->Key(), RowPath(*item), RowKind(*item), true, i});
    }
    Start(*icon32_, *icon16_, std::move(jobs));
    return true;
}

void EntryChecks::Recheck(const ListItem& item) {
    if (!item.Pending() || !icon32_ || !icon16_)
        return;
    if (slots_.empty())
        firstTicket_ = nextToApply_ = lastHeld_ = nextTicket_;
    const quint64 ticket = nextTicket_;
    addSlot(Job{item.Key(), RowPath(item), RowKind(item)});
    ++outstanding_;
    checker_.Submit(ticket, RowPath(item));
    if (!watchdog_->isActive()) {
        sinceProgress_.start();
        watchdog_->start();
    }
}

void EntryChecks::Forget() {
    checker_.CancelQueued();
    slots_.clear();
    slots_.shrink_to_fit();
    keys_.clear();
    outstanding_ = held_ = 0;
    started_ = arrived_ = submitted_ = 0;
    firstTicket_ = nextToApply_ = lastHeld_ = nextTicket_;
    watchdog_->stop();
    resume_->stop();
    if (!stalledFolder_.isEmpty()) {
        stalledFolder_.clear();
        emit Stalled(QString());
    }
}

void EntryChecks::takeAnswers() {
    std::vector<PathChecker::Answer> answers = checker_.TakeAnswers();
    // One change of the views for the whole batch.
    items_.BeginQuiet();
    for (PathChecker::Answer& a : answers)
        answered(a.ticket, std::move(a.facts));
    applyHeld();
    items_.EndQuiet();
}

void EntryChecks::answered(quint64 ticket, PathFacts&& facts) {
    if (ticket < firstTicket_ || ticket - firstTicket_ >= slots_.size())
        return; // an answer to a list that has been loaded again since
    Slot& slot = slots_[size_t(ticket - firstTicket_)];
    if (slot.done || slot.held)
        return;
    if (ticket < nextToApply_) {
        // late: the answers after it have gone ahead
        apply(ticket, slot, facts);
        settle(ticket, slot);
        return;
    }
    slot.facts = std::make_unique<PathFacts>(std::move(facts));
    slot.held = true;
    ++held_;
    lastHeld_ = qMax(lastHeld_, ticket);
}

void EntryChecks::settle(quint64 ticket, Slot& slot) {
    slot.done = true;
    if (slot.held) {
        slot.held = false;
        --held_;
    }
    slot.facts.reset();
    slot.path = {};
    if (slot.keyed)
        keys_.remove(ticket);
    --outstanding_;
}

void EntryChecks::applyHeld() {
    // A slice at a time: input and drawing wait no longer than that, however many
    // answers have come; the rest follows on the next turn of the event loop.
    QElapsedTimer took;
    took.start();
    items_.BeginQuiet();
    const quint64 end = arrivedEnd();
    int applied = 0;
    while (nextToApply_ < end) {
        Slot& slot = slots_[size_t(nextToApply_ - firstTicket_)];
        if (!slot.held && !slot.done)
            break;
        if (slot.held) {
            apply(nextToApply_, slot, *slot.facts);
            settle(nextToApply_, slot);
            sinceProgress_.start();
            if (++applied % 128 == 0 && took.elapsed() >= SliceMs) {
                ++nextToApply_;
                break;
            }
        }
        ++nextToApply_;
    }
    items_.EndQuiet();
    if (nextToApply_ < end && slots_[size_t(nextToApply_ - firstTicket_)].held)
        resume_->start();
    submit();
    finishIfDone();
}

ListItem* EntryChecks::itemOf(quint64 ticket, const Slot& slot) const {
    if (!slot.keyed) {
        // Most often still where it was put.
        if (ListItem* item = items_.Item(slot.number);
            item && IsEntryItemKey(item->Key(), slot.number))
            return item;
        return items_.Find(EntryItemKey(slot.number));
    }
    const QString key = keys_.value(ticket);
    if (ListItem* item = items_.Item(slot.number); item && item->Key() == key)
        return item;
    return items_.Find(key);
}

void EntryChecks::apply(quint64 ticket, const Slot& slot, const PathFacts& facts) {
    ListItem* item = itemOf(ticket, slot);
    if (!item || item->Pending() != !slot.again || RowPath(*item) != slot.path)
        return; // deleted, edited or given its look otherwise meanwhile
    const qint16 kind = KindFromFacts(slot.path, slot.kind, facts);
    // Looked at again: an entry whose kind stays keeps its picture (and the image lists
    // do not grow at each look).
    if (slot.again && kind == RowKind(*item))
        return;
    int image = 0;
    if (HasFileImage(kind)) {
        try {
            image = AppendFileImage(*icon32_, *icon16_, slot.path, facts);
        } catch (const std::exception&) {
            image = PresetText;
        }
    }
    SetEntryLook(*item, kind, image, *icon32_, *icon16_);
}

void EntryChecks::watch() {
    // Answers held for one that is late go ahead; the late one lands when it comes.
    if (held_ > 0 && sinceProgress_.elapsed() >= LateMs) {
        items_.BeginQuiet();
        // Only those whose items are in the list.
        const quint64 end = qMin(lastHeld_ + 1, arrivedEnd());
        for (quint64 t = nextToApply_; t < end; ++t) {
            Slot& slot = slots_[size_t(t - firstTicket_)];
            if (slot.held) {
                apply(t, slot, *slot.facts);
                settle(t, slot);
            }
        }
        nextToApply_ = qMax(nextToApply_, end);
        sinceProgress_.start();
        items_.EndQuiet();
        submit();
        finishIfDone();
        if (outstanding_ == 0)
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

namespace {
// With TANABX_BENCH_MARKS=1 the program says on its standard error when every look-up of
// a list has answered, with the monotonic clock's time, for the benchmarks timed from
// outside (bench/x/run.sh): nothing on the screen tells it when the last rows answered
// are scrolled out of sight.
void benchMark(const char* name) {
    static const bool wanted = [] {
        const char* value = std::getenv("TANABX_BENCH_MARKS");
        return value && value[0] == '1';
    }();
    if (!wanted)
        return;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    std::fprintf(stderr, "tanabx-mark %s %.3f\n", name,
                 double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6);
    std::fflush(stderr);
}
} // namespace

void EntryChecks::finishIfDone() {
    if (outstanding_ > 0)
        return;
    slots_.clear();
    slots_.shrink_to_fit();
    keys_.clear();
    started_ = arrived_ = submitted_ = 0;
    watchdog_->stop();
    if (!stalledFolder_.isEmpty()) {
        stalledFolder_.clear();
        emit Stalled(QString());
    }
    emit AllAnswered();
    benchMark("answered");
}

bool EntryChecks::Wait(int timeoutMs) {
    if (outstanding_ == 0)
        return true;
    QEventLoop loop;
    connect(this, &EntryChecks::AllAnswered, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return outstanding_ == 0;
}

bool WaitForEntryChecks(ListItems& items, int timeoutMs) {
    return EntryChecks::Of(items).Wait(timeoutMs);
}
