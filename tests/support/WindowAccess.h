#pragma once
// The tests' one way into the main window beyond its named controls, fields and commands.
// The window keeps the rest private and makes this class its friend, so everything a test
// reaches past the window's own surface is listed here, and nothing else is reachable.
//
// A test changes the list as a user would: through the commands, a drop, the list view's
// items. What is here either sets a list up as its entry file would have held it, or hands
// out a command or control the window adds to the menus' arrays (undo and redo, the folder
// of an entry, the filter, the recent shelves), which a test then uses as the user does:
// triggers the command, types into the field, reads the caption.

#include "mainwindow/frm_Main.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QUndoStack>

class WindowAccess {
public:
    explicit WindowAccess(frm_Main& window) : w_(window) {}

    // An entry as a loaded entry file would have it: added by the list's rules with its
    // file's icon, no undo step and no change mark. Throws as those rules do.
    void AddEntry(const QString& title, qint16 kind, const QString& path) const {
        w_.AppendEntry(title, kind, path);
    }

    // The writer the save commands end in, with no question or dialog before it (whose
    // waits would let the window go on meanwhile): writes the list to DataPath.
    bool Write() const { return w_.WriteData(); }

    // The Edit menu's items after its array's.
    QAction& UndoCommand() const { return *w_.mnu_EditUndo; }
    QAction& RedoCommand() const { return *w_.mnu_EditRedo; }
    QAction& LocationCommand() const { return *w_.mnu_EditLocation; }
    // Recent shelf `n` (1-based) at the end of the File menu, as the menu shows it when
    // it opens.
    QAction& RecentCommand(int n) const {
        w_.UpdateRecentMenu();
        return *w_.mnu_Recent.at(n - 1);
    }
    // The undo steps, to count them.
    const QUndoStack& UndoSteps() const { return *w_.UndoStack; }

    // The filter field in the toolbar and the count beside it.
    QLineEdit& FilterField() const { return *w_.txt_Filter; }
    QLabel& FilterCount() const { return *w_.lbl_FilterCount; }

    // How long the window must have been left before coming back looks again (60 s).
    void SetRecheckAfterMs(int ms) const { w_.RecheckAfterMs = ms; }

    // The status bar's remarks: which one a draw picks, and its text.
    static qint16 ChatterIndex(qint16 a, qint16 b) { return frm_Main::ChatterIndex(a, b); }
    static QString ChatterText(qint16 k) { return frm_Main::ChatterText(k); }

private:
    frm_Main& w_;
};
