#pragma once
// What the main window waits for that may stall (its entry file on a mount that does not
// answer, a save, a look at a dropped or dragged path): the work goes through the
// window's door (platform/runtime/Door.h), which runs it on a worker while the window goes on
// drawing and answering; it takes no commands meanwhile, and Esc or closing the window
// gives up. After a moment the status bar shows that it waits and for what.

#include "platform/runtime/Door.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class frm_Main;

class ListReading : public QObject {
    Q_OBJECT
public:
    // The reading of `window`, made on first use.
    static ListReading& Of(frm_Main& window);

    // Runs `work`, which is about `path`, on a worker and returns once it has answered,
    // with its result in `result`; returns false, `result` untouched, when the user gave
    // up (or another wait runs). The status bar says `text` (BusyText when empty).
    template <class T>
    bool Await(const QString& path, std::function<T()> work, T& result,
               const QString& text = QString()) {
        return door().Await<T>(path, text.isEmpty() ? BusyText(path) : text, std::move(work),
                               result);
    }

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

private:
    explicit ListReading(frm_Main& window);
    platform::Door& door() const;

    frm_Main& window_;
    QString shownText_;
};
