#pragma once
// What the main window waits for that may stall (its entry file on a mount that does not
// answer, a save, a look at a dropped or dragged path): the work goes through the
// window's door (platform/runtime/Door.h), which runs it on a worker while the window goes on
// drawing and answering; it takes no commands meanwhile, and Esc or closing the window
// gives up. After a moment the status bar shows that it waits and for what.
//
// The list's load may also go on while the window is used: the entry file opened at start
// is read on a worker while the window takes input (its list empty until then), and a long
// list is put in a slice at a time between input events. A command that acts on the list
// makes it whole first (Complete): nothing it sees, saves or changes is half a list.

#include "entries/EntryList.h"
#include "platform/runtime/Door.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class frm_Main;

class ListReading : public QObject {
    Q_OBJECT
public:
    // The reading of `window`, made on first use.
    static ListReading& Of(frm_Main& window);

    // Runs `work`, which is about `path`, on a worker and returns once it has answered,
    // with its result in `result`; returns false, `result` untouched, when the user gave
    // up (or another wait runs). The status bar says `text` (BusyText when empty).
    // The list is made whole first (Complete).
    template <class T>
    bool Await(const QString& path, std::function<T()> work, T& result,
               const QString& text = QString()) {
        Complete();
        return door().Await<T>(path, text.isEmpty() ? BusyText(path) : text, std::move(work),
                               result);
    }

    // Reads the entry file at `path` with `work` on a worker while the window goes on
    // taking input (Starting: the window, not shown yet, comes at once); `answer` gets its
    // result, or `givenUp` runs when the user gave it up (Esc in the window, or in a wait
    // of Complete).
    template <class T>
    void StartRead(const QString& path, std::function<T()> work, std::function<void(T)> answer,
                   std::function<void()> givenUp) {
        reading_ = true;
        givenUp_ = std::move(givenUp);
        watchKeys();
        door().Start<T>(path, BusyText(path), std::move(work),
                        [this, answer = std::move(answer)](T r) {
                            reading_ = false;
                            watchKeys();
                            answer(std::move(r));
                        });
    }

    // Puts the items of `fill` in the list: the first SliceRows at once, the rest a slice
    // at a time between input events; `done` runs once every item is in (and Finish has
    // run). A fill under way is dropped (`fill` has emptied its list).
    void Fill(std::unique_ptr<EntryListFill> fill, std::function<void()> done);
    // Whether the list is still being read (StartRead) or filled.
    bool Loading() const { return reading_ || fill_ != nullptr; }
    // Whether the start's read (StartRead) still runs.
    bool Reading() const { return reading_; }
    // Makes the list whole before a command acts on it: waits for a read under way (the
    // window holds its input, as an Await does; Esc gives it up, and the list stays as it
    // was) and puts in at once the items still to come.
    void Complete();

    // Items put in a slice at most, and the time a slice may take: input waits no longer.
    static constexpr int SliceRows = 2000;
    static constexpr int SliceMs = 8;

    // Whether the directory lookup of files (mask 38) finds `path`, asked on a worker;
    // nullopt when the user stopped waiting.
    std::optional<bool> FileFound(const QString& path);

    // Whether a wait runs.
    bool Busy() const;
    // Gives up the wait that runs: Await returns false.
    void Cancel();

    // The entry file of the list shown: DataPath when the list was last loaded or written.
    QString ShownPath;

    // Set while the program starts: the window, not shown yet, is shown as soon as a read
    // waits rather than after BusyDelayMs, and an entry file that is not there (gone, or
    // a folder) opens nothing, without a word.
    bool Starting = false;

    // How long work may take before the window shows that it waits.
    static constexpr int BusyDelayMs = platform::Door::DelayMs;
    // The status bar's text while the window waits for `path` to be read.
    static QString BusyText(const QString& path);
    // ... to be written, to be created, to be looked at.
    static QString SavingText(const QString& path);
    static QString CreatingText(const QString& path);
    static QString CheckingText(const QString& path);

signals:
    // The window shows that it waits.
    void BusyShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ListReading(frm_Main& window);
    platform::Door& door() const;
    void giveUpRead();
    // Watches the keys of the window while the list is read (Esc) or filled (select all).
    void watchKeys();
    void fillSlice();
    void endFill();

    bool reading_ = false;
    std::function<void()> givenUp_;
    std::unique_ptr<EntryListFill> fill_;
    std::function<void()> filled_;
    QTimer* slices_ = nullptr;

    frm_Main& window_;
    QString shownText_;
};
