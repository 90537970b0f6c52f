#pragma once
// The entry editor "登録エディタ": a title and a path, typed or browsed for. It talks to
// its caller only through EditBuffer, filled before it is shown and read after it closed.

#include "common/cls_Dialog.h"
#include "platform/runtime/Door.h"
#include "platform/runtime/PathProbe.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The exchange between the main window and the editor. The editor is modal, so only one
// exchange is ever in flight.
struct EditBufferData {
    QString Title;
    qint16 Kind = 0;
    QString Path;
    qint32 OldIcon = 0; // the edited item's image index
    qint16 Result = 7;  // 6 accepted, 7 cancelled
    // What the editor found out about Path when it was accepted, so that the caller need
    // not look at the disk again.
    platform::PathFacts Facts;
};
extern EditBufferData EditBuffer;

// The part of `text` before its last path separator, or the empty text when it has none.
QString ParentPath(const QString& text);

class frm_Editor : public QDialog {
    Q_OBJECT
public:
    // Client size in twips.
    static constexpr int WidthTwips = 5850;
    static constexpr int HeightTwips = 1845;

    explicit frm_Editor(QWidget* parent = nullptr);
    ~frm_Editor() override;

    // Loads a fresh editor over `owner`, shows it modally and returns once it has closed;
    // the outcome is in EditBuffer.
    static void ShowModal(QWidget* owner);

    // Controls. lbl_Title and Line1 are control arrays: lbl_Title(0) and lbl_Title(2),
    // Line1(0) and Line1(1).
    QLabel* lbl_Title(int index) const;
    QFrame* Line1(int index) const;
    QLineEdit* txt_Name = nullptr;
    QLineEdit* txt_Path = nullptr;
    QPushButton* cmd_ShowFolder = nullptr;
    QPushButton* cmd_ShowFile = nullptr;
    QPushButton* cmd_OK = nullptr;
    QPushButton* cmd_Cancel = nullptr;

    // Runs each time the editor is shown: centres it on MainRect and fills it from
    // EditBuffer.
    void Form_Load();
    void Cmd_OK_Click();
    void cmd_Cancel_Click();
    void cmd_ShowFile_Click();
    void cmd_ShowFolder_Click();

    // Esc and the close box leave the editor as cancelled; while a path is being looked
    // at, they (and "ｷｬﾝｾﾙ") only stop waiting for it and go back to editing.
    void reject() override;

    // Whether the editor waits for a look at a path (OK or a browsed name).
    bool Checking() const;
    // Runs the event loop until the look at a path has answered and its step has run, or
    // `timeoutMs` has passed; returns whether the editor waits no more.
    bool WaitForCheck(int timeoutMs = 30000);
    // How long a look at a path may take before the editor shows that it waits.
    static constexpr int BusyDelayMs = platform::Door::DelayMs;
    // Shows that the editor waits, and how to stop; empty while it does not.
    QLabel* lbl_Busy = nullptr;

    // The editor's one file dialog object; it lives as long as the editor.
    cls_Dialog& Dialog() { return dialog_; }

private:
    void takeBrowsed(const QString& chosen);
    // Looks at `path` off the interface thread, then runs `then` with what was found,
    // unless the wait was stopped meanwhile.
    void lookAt(const QString& path, std::function<void(const platform::PathFacts&)> then);
    void okLookedAt(const QString& path, const platform::PathFacts& facts);
    void showBusy(const QString& text);
    void endBusy();

    platform::Door* check_ = nullptr;

    std::array<QLabel*, 3> labels_{};
    std::array<QFrame*, 2> lines_{};
    cls_Dialog dialog_;
};
