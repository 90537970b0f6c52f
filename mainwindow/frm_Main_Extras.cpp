// Commands beyond the menus' arrays: their items come after the arrays' items of each
// menu, their captions from the string table, and the keys that sort by a column. What
// they do lives in a file per subject: undo, the recent shelves, the folder that holds an
// entry, the filter.

#include "mainwindow/frm_Main.h"

#include "platform/runtime/ListView.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/StringTable.h"

#include <QMenu>
#include <QUndoStack>

using namespace platform;

namespace {

// Captions of the extra items, by their string numbers: the menu's own number plus the
// item's place after the array.
constexpr int EditUndoLine = 2008;
constexpr int EditUndoCaption = 2009;
constexpr int EditRedoCaption = 2010;
constexpr int EditLocationLine = 2011;
constexpr int EditLocationCaption = 2012;
constexpr int EditFilterCaption = 2013;

QAction* addCaptioned(QMenu* menu, int number) {
    return menu->addAction(QString::number(number));
}

void addSeparator(QMenu* menu, int number) {
    QAction* line = menu->addAction(QString::number(number));
    line->setSeparator(true);
}

} // namespace

void frm_Main::createExtraCommands() {
    UndoStack = new QUndoStack(this);

    QMenu* edit = mnu_200x->Menu();
    addSeparator(edit, EditUndoLine);
    mnu_EditUndo = addCaptioned(edit, EditUndoCaption);
    mnu_EditUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnu_EditRedo = addCaptioned(edit, EditRedoCaption);
    mnu_EditRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    addSeparator(edit, EditLocationLine);
    mnu_EditLocation = addCaptioned(edit, EditLocationCaption);
    // Ctrl+Shift+E ("explore"): taken by nothing else in the window, the filter field
    // included.
    mnu_EditLocation->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    mnu_EditFilter = addCaptioned(edit, EditFilterCaption);
    mnu_EditFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(mnu_EditUndo, &QAction::triggered, this, &frm_Main::Menu_Edit_Undo);
    connect(mnu_EditRedo, &QAction::triggered, this, &frm_Main::Menu_Edit_Redo);
    connect(mnu_EditLocation, &QAction::triggered, this, &frm_Main::Menu_Edit_Location);
    connect(mnu_EditFilter, &QAction::triggered, this, &frm_Main::Menu_Edit_Filter);
    // The menu as the receiver: the stack, going last, must not reach the gone items.
    connect(UndoStack, &QUndoStack::indexChanged, edit, [this] { updateUndoCaptions(); });

    connect(mnu_100x->Menu(), &QMenu::aboutToShow, this, &frm_Main::UpdateRecentMenu);

    createFilterField();

    createSortKeys();
}

void frm_Main::createSortKeys() {
    // Ctrl+1 to Ctrl+3 sort by the details view's columns in their order, as a click on
    // the header does (a second press reverses), in every view.
    for (int column = 1; column <= 3; ++column) {
        auto* key = new QAction(this);
        key->setShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + column)));
        key->setShortcutContext(Qt::WindowShortcut);
        addAction(key);
        connect(key, &QAction::triggered, this, [this, column] { lvView_ColumnClick(column); });
        SortKeys << key;
    }
    // F1 opens the help, as in every desktop program.
    mnu_400x->Item(HelpMenu::Topic)->setShortcut(QKeySequence(Qt::Key_F1));
}

void frm_Main::loadExtraCaptions() {
    for (QAction* item : mnu_200x->Menu()->actions()) {
        const auto number = item->text().toInt();
        // The array's own items are LoadResData's.
        if (number <= EditMenu::Number + EditMenu::Count)
            continue;
        if (item->isSeparator())
            item->setText(QString());
        else
            item->setText(LoadResString(number));
    }
    updateUndoCaptions();
}

void frm_Main::updateUndoCaptions() {
    if (!mnu_EditUndo)
        return;
    // "削除を元に戻す(&Z)": the caption says what would be undone.
    const QString undo = LoadResString(EditUndoCaption);
    const QString redo = LoadResString(EditRedoCaption);
    mnu_EditUndo->setEnabled(UndoStack->canUndo());
    mnu_EditUndo->setText(UndoStack->canUndo() ? UndoStack->undoText() + QStringLiteral("を") + undo
                                               : undo);
    mnu_EditRedo->setEnabled(UndoStack->canRedo());
    mnu_EditRedo->setText(UndoStack->canRedo() ? UndoStack->redoText() + QStringLiteral("を") + redo
                                               : redo);
}
