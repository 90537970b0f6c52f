#pragma once
// The look-ups of a loaded list's paths, off the interface thread: each item of the list
// shows the kind it was read with, greyed, until the answer for its path comes; then it
// gets the look and the picture that its path gives. Answers find their items by key, so
// a sort, a deletion or an edit in between does no harm: an item that is gone or has
// been given another path meanwhile takes no answer.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/runtime/PathProbe.h"

class QTimer;

namespace platform {
class ListImages;
class ListItem;
class ListItems;
} // namespace platform

// Look-ups begun while a list is still being read, before its items exist: the reader
// hands in the path of each entry as it reads it, the first EntryChecks::LeadJobs of them,
// and the checks of the list take them over with the answers that came meanwhile
// (EntryChecks::StartList). Made, handed on and let go of on the interface thread; the
// reader uses its Feed only, which outlives it harmlessly.
class EntryLookAhead {
public:
    // The reader's side, used on the reader's thread.
    class Feed {
    public:
        explicit Feed(std::shared_ptr<platform::PathChecker::Feed> feed);
        // The path of the next entry read.
        void Add(const QString& path);
        // Once the reading has ended: hands in the paths still held.
        void Finish();
        // How many paths were handed in, the first entries' (asked once the reader has
        // finished).
        size_t Handed() const { return handed_; }

    private:
        void hand();

        std::shared_ptr<platform::PathChecker::Feed> feed_;
        std::vector<QString> paths_;
        size_t handed_ = 0;
        bool closed_ = false;
    };

    EntryLookAhead();
    ~EntryLookAhead();
    EntryLookAhead(const EntryLookAhead&) = delete;
    EntryLookAhead& operator=(const EntryLookAhead&) = delete;
    const std::shared_ptr<Feed>& ReaderFeed() const { return feed_; }

private:
    friend class EntryChecks;
    std::unique_ptr<platform::PathChecker> checker_;
    std::shared_ptr<Feed> feed_;
};

class EntryChecks : public QObject {
    Q_OBJECT
public:
    struct Job {
        QString key; // empty: the item's key is EntryItemKey(number)
        QString path;
        qint16 kind; // as read
        // A look-up of an item that has its look already (see CheckAgain).
        bool again = false;
        // The item's 1-based place in the list when the job was made (0: not known); the
        // item is looked for there first, then by its key.
        qint32 number = 0;
    };

    // The checks of this list, made on first use; they live as long as the list.
    static EntryChecks& Of(platform::ListItems& items);

    // Looks up the paths of `jobs`, whose items are marked pending, in their order;
    // forgets the checks of any earlier start. The items of the first `inList` jobs are
    // in the list; the others come later (a list filled a slice at a time, see Arrived),
    // and their answers wait for them.
    void Start(platform::ListImages& icon32, platform::ListImages& icon16, std::vector<Job> jobs,
               size_t inList = size_t(-1));
    // The same for the `count` entries of a list being filled, the item of entry i + 1
    // keyed EntryItemKey(i + 1), of which the first `inList` are in the list: a job is
    // made only when its look-up is handed to the workers, from the item in the list
    // (none when it is gone or no longer pending), or from `notInList(i)` while the item
    // is yet to come (asked until every item has arrived, and not after; none when it
    // gives none). The look-ups `ahead` began while the list was read are taken over
    // (their answers given as the others are), and not made again.
    void StartList(platform::ListImages& icon32, platform::ListImages& icon16, size_t count,
                   std::function<std::optional<Job>(size_t)> notInList, size_t inList,
                   EntryLookAhead* ahead = nullptr);
    // The items of the first `count` jobs of the last Start are in the list now.
    void Arrived(size_t count);
    // Looks up the path of one item put back into the list while it is still pending (an
    // undo, a redo): the answer its first look-up got found it gone and was dropped. Does
    // nothing for an item that is not pending, or before the list was first loaded.
    void Recheck(const platform::ListItem& item);
    // Looks up the paths of every item of the list again, without greying them: an item
    // whose path has gone or come back since gets the look and the picture that its path
    // gives now; the others stay as they are. Does nothing (and returns false) while
    // earlier checks are outstanding, or before the list was first loaded.
    bool CheckAgain();
    // Forgets every check still outstanding: their answers are dropped.
    void Forget();
    int Outstanding() const { return outstanding_; }
    // Runs the event loop until every check has answered or `timeoutMs` has passed;
    // returns whether every check has answered.
    bool Wait(int timeoutMs = 30000);

    // How long a look-up may run before its folder is named as not answering.
    static constexpr int StallMs = 3000;
    // How long answers are given to their items at a time before input and drawing
    // have their turn.
    static constexpr int SliceMs = 8;
    // How many look-ups may run ahead of the items in the list, and of the answers given
    // to their items.
    static constexpr size_t LeadJobs = 8192;

signals:
    // A look-up in `folder` has not answered for StallMs; the empty text once none is
    // stalled any more.
    void Stalled(const QString& folder);
    void AllAnswered();

private:
    // A job with its answer, which waits here for the answers before it (see applyHeld).
    // A slot is made for every entry of a list at once, an answer only for the few that
    // wait: the facts are kept apart, and only while held. A job's key is kept as the
    // number of EntryItemKey, as every entry's is; any other key is kept in keys_.
    struct Slot {
        QString path;
        std::unique_ptr<platform::PathFacts> facts; // while held
        qint32 number = 0; // Job::number, or the key's number for a job with a key
        qint16 kind = 0;
        bool again : 1 = false;
        bool keyed : 1 = false; // its key is in keys_, its number is Job::number
        bool held : 1 = false;
        bool done : 1 = false;
    };

    explicit EntryChecks(platform::ListItems& items);
    void begin(platform::ListImages& icon32, platform::ListImages& icon16, size_t count,
               size_t inList);
    // Makes the slot of `job`, whose ticket is the next one.
    void addSlot(Job&& job);
    // Makes the slots of the last Start's jobs up to `count`.
    void makeSlots(size_t count);
    // The slot of `ticket`: nullptr when it is not made yet, or let go of.
    Slot* slotOf(quint64 ticket);
    // Lets go of the slots whose answers have been given, with those before them.
    void letGo();
    // Hands the checker the jobs of the last Start that may run now.
    void submit();
    void takeAnswers();
    void answered(quint64 ticket, platform::PathFacts&& facts);
    void applyHeld();
    void apply(quint64 ticket, const Slot& slot, const platform::PathFacts& facts);
    void settle(quint64 ticket, Slot& slot);
    // Gives `slot` its answer and settles it, the `given`th of a slice begun at `took`;
    // false once the slice's time is up.
    bool give(quint64 ticket, Slot& slot, const platform::PathFacts& facts, int& given,
              const QElapsedTimer& took);
    platform::ListItem* itemOf(quint64 ticket, const Slot& slot) const;
    // The ticket of the first job whose item is not in the list yet (past the last one
    // when all are).
    quint64 arrivedEnd() const;
    void watch();
    void finishIfDone();

    platform::ListItems& items_;
    platform::ListImages* icon32_ = nullptr;
    platform::ListImages* icon16_ = nullptr;
    platform::PathChecker checker_;
    // The look-ups taken over from an EntryLookAhead, their tickets counted from
    // firstTicket_.
    std::unique_ptr<platform::PathChecker> ahead_;
    // Lets go of ahead_, whose signal may be being told.
    void dropAhead();
    // The answers of the last take and their order by ticket, their room kept while
    // answers come.
    std::vector<platform::PathChecker::Answer> taken_;
    std::vector<platform::PathChecker::Answer*> order_;
    QTimer* watchdog_ = nullptr;
    QTimer* resume_ = nullptr; // applyHeld again, after a slice ran out of time
    // The jobs of the last start, then those of Recheck, by ticket: slots_[ticket -
    // base_]. A slot is made when its look-up is handed to the workers, and let go of
    // once its answer has been given and those before it too. Images are appended in
    // list order, so an answer waits for those before it, unless they are late (see
    // watch()).
    std::deque<Slot> slots_;
    quint64 base_ = 1;
    // The keys of the jobs, by ticket, whose key is not EntryItemKey of a number.
    QHash<quint64, QString> keys_;
    // The jobs of the last Start not made into slots yet (Start), or where those of
    // items yet to come are made (StartList).
    std::vector<Job> jobs_;
    std::function<std::optional<Job>(size_t)> notInList_;
    bool fromList_ = false;   // StartList: the jobs of items in the list are made from them
    quint64 firstTicket_ = 1; // of the last Start's first job
    // Of the last Start's jobs (tickets from firstTicket_), `started_` in all, of which
    // the first `arrived_` have their items in the list, `made_` have their slots and
    // `submitted_` are handed to the checker; the jobs of Recheck come after them.
    size_t started_ = 0;
    size_t arrived_ = 0;
    size_t made_ = 0;
    size_t submitted_ = 0;
    int outstanding_ = 0;
    bool told_ = true; // AllAnswered since the last start
    int held_ = 0;
    quint64 lastHeld_ = 0;
    quint64 nextTicket_ = 1;
    quint64 nextToApply_ = 1;
    QElapsedTimer sinceProgress_;
    QString stalledFolder_;
};

// The checks of `items` (see EntryChecks::Wait).
bool WaitForEntryChecks(platform::ListItems& items, int timeoutMs = 30000);
