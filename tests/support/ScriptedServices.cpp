/*
 * Stands in for the platform's services during a test: each service call is appended to calls with
 * its arguments, then answered without showing anything. Answers come from queues the test fills,
 * taken from the front one per call, or from fixed results that stay the same until changed. The
 * record is made before the answer is chosen, so calls also holds requests that fell back to a
 * default.
 */
#include "support/ScriptedServices.h"

#include "platform/runtime/Screen.h"

#include <QAction>
#include <QMenu>

using namespace platform;

ScriptedServices::ScriptedServices() { setServices(this); }
// Clears the installed services and does not restore earlier ones, so the lifetimes of two such
// objects must not overlap.
ScriptedServices::~ScriptedServices() { setServices(nullptr); }

// Returns copies in call order, so the result stays usable while calls goes on growing.
std::vector<ServiceCall> ScriptedServices::callsOf(const QString& what) const {
    std::vector<ServiceCall> out;
    for (const auto& c : calls)
        if (c.what == what)
            out.push_back(c);
    return out;
}

int ScriptedServices::MessageBox(const QString& prompt, int style, const QString& title) {
    ServiceCall c;
    c.what = QStringLiteral("MessageBox");
    c.text = prompt;
    c.style = style;
    c.title = title;
    // Taken at the moment of the call, because the caller may change the pointer again once the
    // box has returned.
    c.pointerBefore = MousePointer();
    calls.push_back(c);
    if (!messageAnswers.empty()) {
        const int a = messageAnswers.front();
        messageAnswers.pop_front();
        return a;
    }
    // The low four bits of style hold the button set and the higher ones icons and options: 0x24 &
    // 0xF is 4, MB_YESNO, which answers IDNO. Other button sets get IDOK, even those that offer a
    // Cancel button.
    return (style & 0xF) == MB_YESNO ? IDNO : IDOK;
}

bool ScriptedServices::fileDialog(const char* what, OpenFileName& ofn) {
    ServiceCall c;
    c.what = QString::fromLatin1(what);
    c.text = ofn.lpstrTitle;
    c.style = int(ofn.Flags);
    c.args = {ofn.lpstrFilter, ofn.lpstrInitialDir, ofn.lpstrFile};
    c.owner = ofn.hwndOwner;
    c.pointerBefore = MousePointer();
    calls.push_back(c);
    // An empty answer in the queue means a cancelled dialog and is used up like any other: with ""
    // and then "/a" queued, the first dialog returns false and the second gives "/a". On a cancel
    // lpstrFile keeps what the caller put there.
    if (fileAnswers.empty() || fileAnswers.front().isEmpty()) {
        if (!fileAnswers.empty())
            fileAnswers.pop_front();
        return false;
    }
    ofn.lpstrFile = fileAnswers.front();
    fileAnswers.pop_front();
    return true;
}

bool ScriptedServices::GetOpenFileName(OpenFileName& ofn) { return fileDialog("GetOpenFileName", ofn); }
bool ScriptedServices::GetSaveFileName(OpenFileName& ofn) { return fileDialog("GetSaveFileName", ofn); }

QString ScriptedServices::BrowseForFolder(const BrowseInfo& bi) {
    ServiceCall c;
    c.what = QStringLiteral("BrowseForFolder");
    c.text = bi.lpszTitle;
    c.style = int(bi.ulFlags);
    c.owner = bi.hwndOwner;
    calls.push_back(c);
    if (folderAnswers.empty())
        return {};
    QString a = folderAnswers.front();
    folderAnswers.pop_front();
    return a;
}

int ScriptedServices::ShellExecute(QWidget* owner, const QString& verb, const QString& file,
                                   const QString& parameters, const QString& directory,
                                   int showCmd) {
    ServiceCall c;
    c.what = QStringLiteral("ShellExecute");
    c.owner = owner;
    c.style = showCmd;
    c.args = {verb, file, parameters, directory};
    calls.push_back(c);
    // Not taken from a queue, so repeated calls get the same result until the test sets another.
    return shellResult;
}

bool ScriptedServices::ShowItem(QWidget* owner, const QString& path) {
    ServiceCall c;
    c.what = QStringLiteral("ShowItem");
    c.owner = owner;
    c.text = path;
    calls.push_back(c);
    return showItemResult;
}

bool ScriptedServices::ShowItems(QWidget* owner, const QStringList& paths) {
    ServiceCall c;
    c.what = QStringLiteral("ShowItems");
    c.owner = owner;
    // One text holds the whole selection, one path a line, in the order given.
    c.text = paths.join(QLatin1Char('\n'));
    calls.push_back(c);
    return showItemResult;
}

bool ScriptedServices::WinHelp(QWidget* owner, const QString& helpFile, std::uint32_t command,
                               std::uintptr_t data) {
    ServiceCall c;
    c.what = QStringLiteral("WinHelp");
    c.owner = owner;
    c.text = helpFile;
    c.style = int(command);
    c.args = {QString::number(quint64(data))};
    calls.push_back(c);
    return true;
}

void ScriptedServices::PopupMenu(QMenu* menu, const QPoint& globalPos) {
    ServiceCall c;
    c.what = QStringLiteral("PopupMenu");
    c.at = globalPos;
    c.text = menu->title();
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions)
        c.args << QStringLiteral("%1|%2|%3").arg(a->isSeparator() ? QStringLiteral("-") : a->text())
                      .arg(a->isVisible() ? 1 : 0)
                      .arg(a->isEnabled() ? 1 : 0);
    // Recorded before an action is triggered, so calls made by that action's handler come after
    // this one.
    calls.push_back(c);
    int choice = 0;
    if (!popupAnswers.empty()) {
        choice = popupAnswers.front();
        popupAnswers.pop_front();
    }
    // Choices count from 1 and include separators and hidden items: in a menu of Open, separator,
    // Delete, the answer 3 triggers Delete. With nothing queued the choice is 0, which closes the
    // menu without a pick.
    if (choice >= 1 && choice <= actions.size()) {
        QAction* a = actions[choice - 1];
        // An item the user could not click is not triggered either, so a wrong choice shows up as
        // an action that did not run.
        if (a->isVisible() && a->isEnabled() && !a->isSeparator())
            a->trigger();
    }
}

void ScriptedServices::ClipboardClear() {
    ServiceCall c;
    c.what = QStringLiteral("ClipboardClear");
    calls.push_back(c);
    clipboard.clear();
}

void ScriptedServices::ClipboardSetText(const QString& text) {
    ServiceCall c;
    c.what = QStringLiteral("ClipboardSetText");
    c.text = text;
    calls.push_back(c);
    // The text is kept in this object, where a test can read it back; the desktop's clipboard is
    // left alone.
    clipboard = text;
}

void ScriptedServices::Randomize() {
    ServiceCall c;
    c.what = QStringLiteral("Randomize");
    calls.push_back(c);
}

double ScriptedServices::Rnd() {
    ServiceCall c;
    c.what = QStringLiteral("Rnd");
    calls.push_back(c);
    // Without queued numbers the draw is 0.0 each time, which keeps a test repeatable.
    if (randoms.empty())
        return 0.0;
    const double r = randoms.front();
    randoms.pop_front();
    return r;
}
