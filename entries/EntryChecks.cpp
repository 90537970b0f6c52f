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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

using namespace platform;

namespace {
// An answer waits this long for those before it before it is applied anyway.
constexpr int LateMs = 1000;
constexpr int WatchMs = 250;
// Answers whose room is kept between takes.
constexpr size_t KeptAnswers = 2048;
// Paths handed to the workers at a time while a list is read: the first few at once.
constexpr size_t AheadFirstRun = 256;
constexpr size_t AheadRun = 1024;
// As the look-ups of a list being filled (EntryChecks::LeadJobs): their answers wait
// until the items come.
constexpr size_t AheadLead = EntryChecks::LeadJobs;
} // namespace

EntryLookAhead::EntryLookAhead()
    : checker_(std::make_unique<PathChecker>()),
      feed_(std::make_shared<Feed>(checker_->MakeFeed())) {}

EntryLookAhead::~EntryLookAhead() = default;

EntryLookAhead::Feed::Feed(std::shared_ptr<PathChecker::Feed> feed) : feed_(std::move(feed)) {}

void EntryLookAhead::Feed::Add(const QString& path) {
    if (closed_)
        return;
    paths_.push_back(path);
    if (paths_.size() >= (handed_ == 0 ? AheadFirstRun : AheadRun) ||
        handed_ + paths_.size() >= AheadLead)
        hand();
}

void EntryLookAhead::Feed::Finish() {
    if (!closed_)
        hand();
    closed_ = true;
}

void EntryLookAhead::Feed::hand() {
    const size_t count = paths_.size();
    if (count == 0)
        return;
    if (!feed_->SubmitAll(handed_, std::exchange(paths_, {}))) {
        closed_ = true; // nobody takes them over any more
        return;
    }
    handed_ += count;
    if (handed_ >= AheadLead)
        closed_ = true;
}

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
    Forget();
    const size_t count = jobs.size();
    jobs_ = std::move(jobs);
    begin(icon32, icon16, count, inList);
}

void EntryChecks::StartList(ListImages& icon32, ListImages& icon16, size_t count,
                            std::function<std::optional<Job>(size_t)> notInList, size_t inList,
                            EntryLookAhead* ahead) {
    Forget();
    notInList_ = std::move(notInList);
    fromList_ = true;
    if (ahead && ahead->checker_) {
        // The answers that came while the file was read wait in it, taken on the next
        // turn of the event loop; the later ones are told by its Ready.
        ahead_ = std::move(ahead->checker_);
        submitted_ = qMin(ahead->feed_->Handed(), count);
        connect(ahead_.get(), &PathChecker::Ready, this, &EntryChecks::takeAnswers);
        QMetaObject::invokeMethod(this, &EntryChecks::takeAnswers, Qt::QueuedConnection);
    }
    begin(icon32, icon16, count, inList);
}

void EntryChecks::dropAhead() {
    if (!ahead_)
        return;
    disconnect(ahead_.get(), nullptr, this, nullptr);
    ahead_->CancelQueued();
    ahead_.release()->deleteLater();
}

void EntryChecks::begin(ListImages& icon32, ListImages& icon16, size_t count, size_t inList) {
    icon32_ = &icon32;
    icon16_ = &icon16;
    started_ = count;
    arrived_ = qMin(inList, started_);
    if (arrived_ == started_)
        notInList_ = nullptr;
    nextTicket_ = firstTicket_ + count; // the start's tickets, their slots made later
    sinceProgress_.start();
    // Most answers of a list of files add a picture to each image list.
    icon32.Reserve(icon32.Count() + int(qMin<size_t>(count, ListImages::MaxImages)));
    icon16.Reserve(icon16.Count() + int(qMin<size_t>(count, ListImages::MaxImages)));
    outstanding_ = int(count);
    told_ = false;
    makeSlots(submitted_); // those looked up ahead, whose answers may be in already
    submit();
    if (outstanding_ == 0)
        finishIfDone();
    else
        watchdog_->start();
}

void EntryChecks::addSlot(Job&& job) {
    const quint64 ticket = base_ + slots_.size();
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

void EntryChecks::makeSlots(size_t count) {
    count = qMin(count, started_);
    for (; made_ < count; ++made_) {
        const size_t i = made_;
        std::optional<Job> job;
        if (!fromList_) {
            job = std::move(jobs_[i]);
        } else if (i >= arrived_) {
            if (notInList_)
                job = notInList_(i);
        } else {
            // In the list already, and perhaps sorted, edited or deleted since.
            const qint32 number = qint32(i + 1);
            const ListItem* item = items_.Item(number);
            if (!item || !item->HasKey(EntryItemKeyPrefix, number))
                item = items_.Find(EntryItemKey(number));
            if (item && item->Pending())
                job = Job{QString(), RowPath(*item), RowKind(*item), false, number};
        }
        if (job) {
            addSlot(std::move(*job));
        } else {
            addSlot(Job{QString(), QString(), 0, false, qint32(i + 1)});
            settle(base_ + slots_.size() - 1, slots_.back()); // nothing to look up
        }
    }
    if (made_ == started_)
        std::vector<Job>().swap(jobs_);
}

EntryChecks::Slot* EntryChecks::slotOf(quint64 ticket) {
    if (ticket < base_ || ticket - base_ >= slots_.size())
        return nullptr;
    return &slots_[size_t(ticket - base_)];
}

void EntryChecks::Arrived(size_t count) {
    count = qMin(count, started_);
    if (count <= arrived_)
        return;
    arrived_ = count;
    if (arrived_ == started_)
        notInList_ = nullptr; // the filler may be gone from now on
    sinceProgress_.start();
    submit();
    applyHeld();
}

void EntryChecks::submit() {
    // The look-ups run no further than LeadJobs ahead of the items in the list and of the
    // answers given to their items: answers that come before their items wait for them,
    // and a long list's answers would pile up, each with its facts, while the list is
    // still being filled or the interface thread is busy.
    const size_t applied = nextToApply_ > firstTicket_ ? size_t(nextToApply_ - firstTicket_) : 0;
    const size_t end = qMin(started_, qMin(arrived_, applied) + LeadJobs);
    // Handed over a good part at a time, not an answer at a time.
    if (submitted_ >= end || (end < started_ && end - submitted_ < LeadJobs / 4))
        return;
    makeSlots(end);
    // In runs of consecutive tickets: a job with nothing to look up is settled already.
    std::vector<QString> paths;
    quint64 first = 0;
    for (size_t i = submitted_; i <= end; ++i) {
        const Slot* slot = i < end ? slotOf(firstTicket_ + i) : nullptr;
        if (slot && !slot->done) {
            if (paths.empty())
                first = firstTicket_ + i;
            paths.push_back(slot->path);
        } else if (!paths.empty()) {
            checker_.SubmitAll(first, std::move(paths));
            paths = {};
        }
    }
    submitted_ = end;
}

quint64 EntryChecks::arrivedEnd() const {
    return arrived_ < started_ ? firstTicket_ + arrived_ : base_ + slots_.size();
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
    if (slots_.empty() && made_ == started_)
        base_ = firstTicket_ = nextToApply_ = lastHeld_ = nextTicket_;
    // After every job of the start, whose slots come first.
    makeSlots(started_);
    const quint64 ticket = nextTicket_++;
    addSlot(Job{item.Key(), RowPath(item), RowKind(item)});
    ++outstanding_;
    told_ = false;
    checker_.Submit(ticket, RowPath(item));
    if (!watchdog_->isActive()) {
        sinceProgress_.start();
        watchdog_->start();
    }
}

void EntryChecks::Forget() {
    checker_.CancelQueued();
    dropAhead();
    std::deque<Slot>().swap(slots_);
    std::vector<PathChecker::Answer>().swap(taken_);
    std::vector<PathChecker::Answer*>().swap(order_);
    keys_.clear();
    std::vector<Job>().swap(jobs_);
    notInList_ = nullptr;
    fromList_ = false;
    outstanding_ = held_ = 0;
    started_ = arrived_ = made_ = submitted_ = 0;
    base_ = firstTicket_ = nextToApply_ = lastHeld_ = nextTicket_;
    watchdog_->stop();
    resume_->stop();
    if (!stalledFolder_.isEmpty()) {
        stalledFolder_.clear();
        emit Stalled(QString());
    }
}

void EntryChecks::takeAnswers() {
    // Taken out of the members while they are given: nothing here runs the event loop,
    // but the buffers are let go of once every answer is in (finishIfDone).
    std::vector<PathChecker::Answer> answers = std::move(taken_);
    std::vector<PathChecker::Answer*> order = std::move(order_);
    checker_.TakeAnswers(answers);
    if (ahead_) {
        std::vector<PathChecker::Answer> early;
        ahead_->TakeAnswers(early);
        for (PathChecker::Answer& a : early)
            answers.push_back({firstTicket_ + a.ticket, std::move(a.facts)});
    }
    // In list order, so that most are given to their items at once rather than held for
    // those before them, a slice at a time as in applyHeld.
    order.clear();
    for (PathChecker::Answer& a : answers)
        order.push_back(&a);
    std::sort(order.begin(), order.end(),
              [](const PathChecker::Answer* a, const PathChecker::Answer* b) {
                  return a->ticket < b->ticket;
              });
    QElapsedTimer took;
    took.start();
    // One change of the views for the whole batch.
    items_.BeginQuiet();
    const quint64 end = arrivedEnd();
    int applied = 0;
    bool inTime = true;
    for (PathChecker::Answer* a : order) {
        Slot* slot =
            a->ticket == nextToApply_ && a->ticket < end && inTime ? slotOf(a->ticket) : nullptr;
        if (!slot || slot->done || slot->held) {
            answered(a->ticket, std::move(a->facts));
            continue;
        }
        inTime = give(a->ticket, *slot, a->facts, applied, took);
        ++nextToApply_;
    }
    if (inTime) {
        applyHeld();
    } else {
        letGo();
        resume_->start();
    }
    items_.EndQuiet();
    // The room is kept for the next take, unless it was that of a take far larger than
    // most (the look-ups begun while the file was read, all at once).
    if (outstanding_ > 0 && answers.capacity() <= KeptAnswers) {
        answers.clear();
        taken_ = std::move(answers);
        order_ = std::move(order);
    }
}

void EntryChecks::answered(quint64 ticket, PathFacts&& facts) {
    Slot* found = slotOf(ticket);
    if (!found)
        return; // an answer to a list that has been loaded again since
    Slot& slot = *found;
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

bool EntryChecks::give(quint64 ticket, Slot& slot, const PathFacts& facts, int& given,
                       const QElapsedTimer& took) {
    apply(ticket, slot, facts);
    settle(ticket, slot);
    sinceProgress_.start();
    // The workers go on with the next look-ups while these answers are given.
    if (++given % 1024 == 0)
        submit();
    return given % 128 != 0 || took.elapsed() < SliceMs;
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
        Slot* found = slotOf(nextToApply_);
        if (!found || (!found->held && !found->done))
            break;
        Slot& slot = *found;
        if (slot.held && !give(nextToApply_, slot, *slot.facts, applied, took)) {
            ++nextToApply_;
            break;
        }
        ++nextToApply_;
    }
    items_.EndQuiet();
    if (const Slot* next = nextToApply_ < end ? slotOf(nextToApply_) : nullptr; next && next->held)
        resume_->start();
    letGo();
    submit();
    finishIfDone();
}

void EntryChecks::letGo() {
    // The slots before the next answer to give, whose own answers have been given.
    while (!slots_.empty() && base_ < nextToApply_ && slots_.front().done) {
        if (slots_.front().keyed)
            keys_.remove(base_);
        slots_.pop_front();
        ++base_;
    }
}

ListItem* EntryChecks::itemOf(quint64 ticket, const Slot& slot) const {
    if (!slot.keyed) {
        // Most often still where it was put.
        if (ListItem* item = items_.Item(slot.number);
            item && item->HasKey(EntryItemKeyPrefix, slot.number))
            return item;
        return items_.Find(EntryItemKey(slot.number));
    }
    const QString key = keys_.value(ticket);
    if (ListItem* item = items_.Item(slot.number); item && item->HasKey(key))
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
            Slot* slot = slotOf(t);
            if (slot && slot->held) {
                apply(t, *slot, *slot->facts);
                settle(t, *slot);
            }
        }
        nextToApply_ = qMax(nextToApply_, end);
        sinceProgress_.start();
        items_.EndQuiet();
        letGo();
        submit();
        finishIfDone();
        if (outstanding_ == 0)
            return;
    }
    qint64 ms = 0;
    QString path = checker_.LongestRunning(&ms);
    if (qint64 aheadMs = 0; ahead_) {
        QString aheadPath = ahead_->LongestRunning(&aheadMs);
        if (!aheadPath.isEmpty() && (path.isEmpty() || aheadMs > ms)) {
            path = std::move(aheadPath);
            ms = aheadMs;
        }
    }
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
    // Told once for each start, however many turns end with nothing outstanding.
    if (outstanding_ > 0 || told_)
        return;
    told_ = true;
    resume_->stop();
    std::deque<Slot>().swap(slots_);
    base_ = nextTicket_;
    keys_.clear();
    std::vector<Job>().swap(jobs_);
    dropAhead();
    std::vector<PathChecker::Answer>().swap(taken_);
    std::vector<PathChecker::Answer*>().swap(order_);
    notInList_ = nullptr;
    fromList_ = false;
    started_ = arrived_ = made_ = submitted_ = 0;
    firstTicket_ = nextTicket_;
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
