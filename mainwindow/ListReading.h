#pragma once
// Reading for the main window what may stall (its entry file on a mount that does not
// answer): the read runs on a worker while the window goes on drawing and answering; it
// takes no commands meanwhile, and Esc or closing the window stops the wait. After a
// moment the window shows that it waits and for what.

#include "platform/BlockingCall.h"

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
    // with its result in `result`; returns false, `result` untouched, when the user stopped
    // the wait (or another wait runs).
    template <class T> bool Await(const QString& path, std::function<T()> work, T& result) {
        bool answered = false;
        const bool waited = run(path, [&](platform::BlockingCall& call) {
            call.Run<T>(path, std::move(work), [&](T r) {
                result = std::move(r);
                answered = true;
            });
        });
        return waited && answered;
    }

    // Whether the directory lookup of files (mask 38) finds `path`, asked on a worker;
    // nullopt when the user stopped waiting.
    std::optional<bool> FileFound(const QString& path);

    // Whether a wait runs.
    bool Busy() const { return call_ != nullptr; }
    // Stops the wait that runs: Await returns false.
    void Cancel();

    // The entry file of the list shown: DataPath when the list was last loaded or written.
    QString ShownPath;

    // Set while the program starts: the window, not shown yet, is shown as soon as a read
    // waits rather than after BusyDelayMs, and an entry file that is not there (gone, or
    // a folder) opens nothing, without a word.
    bool Starting = false;

    // How long a read may take before the window shows that it waits.
    static constexpr int BusyDelayMs = 300;
    // The status bar's text while the window waits for `path`.
    static QString BusyText(const QString& path);

signals:
    // The window shows that it waits.
    void BusyShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ListReading(frm_Main& window);
    bool run(const QString& path, const std::function<void(platform::BlockingCall&)>& start);
    void showBusy();
    bool inWindow(QObject* watched) const;

    frm_Main& window_;
    platform::BlockingCall* call_ = nullptr;
    QString path_;
    bool cancelled_ = false;
    bool busyShown_ = false;
};
