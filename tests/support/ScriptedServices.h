#pragma once
// A stand-in for the outside world: records every call with its arguments and answers
// from queues. Installed for the lifetime of the object.

#include "platform/runtime/Services.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

struct ServiceCall {
    QString what;      // "MessageBox", "GetOpenFileName", "GetSaveFileName", "BrowseForFolder",
                       // "ShellExecute", "WinHelp", "ClipboardClear", "ClipboardSetText", ...
    QString text;      // prompt, dialog title, help file, clipboard text
    int style = 0;     // message-box style, file dialog flags, browse flags, show command
    QString title;     // message-box title
    QStringList args;  // dialogs: filter, initial folder, initial file; shell: verb, file,
                       // parameters, directory
    int pointerBefore = 0; // the mouse pointer when the call was made
    QWidget* owner = nullptr;
    QPoint at;             // popup menus: where on the screen it was shown
};

class ScriptedServices : public platform::Services {
public:
    ScriptedServices();
    ~ScriptedServices() override;

    // Answers, taken in order. A message box without a queued answer gives IDOK for an
    // OK box and IDNO for a yes/no box; a dialog without one is cancelled ("").
    std::deque<int> messageAnswers;
    std::deque<QString> fileAnswers;   // open and save dialogs
    std::deque<QString> folderAnswers; // folder dialog
    std::deque<double> randoms;        // Rnd() values; 0.0 when empty
    // Popup menus: the 1-based position of the item to click among the menu's actions;
    // 0 (or an empty queue) dismisses the menu. A disabled or hidden item is not clicked.
    std::deque<int> popupAnswers;
    int shellResult = 42;
    bool showItemResult = true;

    std::vector<ServiceCall> calls;
    QString clipboard;

    // Calls of one kind, in order.
    std::vector<ServiceCall> callsOf(const QString& what) const;
    std::vector<ServiceCall> messages() const { return callsOf(QStringLiteral("MessageBox")); }
    void clear() { calls.clear(); }

    int MessageBox(const QString& prompt, int style, const QString& title) override;
    bool GetOpenFileName(platform::OpenFileName& ofn) override;
    bool GetSaveFileName(platform::OpenFileName& ofn) override;
    QString BrowseForFolder(const platform::BrowseInfo& bi) override;
    int ShellExecute(QWidget* owner, const QString& verb, const QString& file,
                     const QString& parameters, const QString& directory, int showCmd) override;
    // Recorded with text = the path.
    bool ShowItem(QWidget* owner, const QString& path) override;
    // Recorded with text = the paths, one a line.
    bool ShowItems(QWidget* owner, const QStringList& paths) override;
    bool WinHelp(QWidget* owner, const QString& helpFile, std::uint32_t command,
                 std::uintptr_t data) override;
    // Recorded with args = one entry per action: "<text>|<visible 0/1>|<enabled 0/1>".
    void PopupMenu(QMenu* menu, const QPoint& globalPos) override;
    void ClipboardClear() override;
    void ClipboardSetText(const QString& text) override;
    void Randomize() override;
    double Rnd() override;

private:
    bool fileDialog(const char* what, platform::OpenFileName& ofn);
};
