// Commands beyond the menus' arrays: undo and redo of the list's changes, the folder
// that holds an entry, and the filter that shows only the entries matching a text.
// Their items come after the arrays' items of each menu.

#include "mainwindow/frm_Main.h"

#include "common/VBM_Message.h"
#include "entries/Entry.h"
#include "entries/EntryChecks.h"
#include "entries/EntryFilter.h"
#include "entries/EntryRow.h"
#include "mainwindow/ListReading.h"
#include "mainwindow/RecentShelves.h"
#include "mainwindow/frm_Editor.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Keyboard.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/Services.h"
#include "platform/runtime/StatusBar.h"
#include "platform/runtime/StringTable.h"
#include "platform/runtime/Toolbar.h"
#include "startup/Globals.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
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

    // The field and, beside it while filtering, the count of entries shown: the status bar
    // keeps its four panels.
    auto* filterBox = new QWidget(Toolbar1);
    filterBox->setObjectName(QStringLiteral("FilterBox"));
    auto* filterRow = new QHBoxLayout(filterBox);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(4);
    txt_Filter = new QLineEdit(filterBox);
    txt_Filter->setObjectName(QStringLiteral("txt_Filter"));
    txt_Filter->setPlaceholderText(QStringLiteral("絞り込み (Ctrl+F)"));
    txt_Filter->setToolTip(QStringLiteral("タイトルかパスにこの文字を含む登録データだけを表示します"));
    txt_Filter->setClearButtonEnabled(true);
    txt_Filter->setAccessibleName(QStringLiteral("絞り込み"));
    for (QToolButton* clearButton : txt_Filter->findChildren<QToolButton*>())
        clearButton->setAccessibleName(QStringLiteral("消去"));
    // Field and count share one width, so that the count fits even at the window's
    // narrowest: while it shows, the field gives up its room.
    filterBox->setMaximumWidth(txt_Filter->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16);
    filterRow->addWidget(txt_Filter);
    connect(txt_Filter, &QLineEdit::textChanged, this, &frm_Main::FilterList);
    // Each entry's texts are folded once, when the filter first looks at them.
    lvView->ListItems().SetFold(FoldForFilter);
    auto* clear = new QAction(txt_Filter);
    clear->setShortcut(QKeySequence(Qt::Key_Escape));
    clear->setShortcutContext(Qt::WidgetShortcut);
    txt_Filter->addAction(clear);
    connect(clear, &QAction::triggered, this, [this] {
        txt_Filter->clear();
        lvView->setFocus();
    });
    // Esc in the list ends the filter too.
    connect(lvView, &ListView::KeyDown, this, [this](int keyCode, int shift) {
        if (keyCode == vbKeyEscape && shift == 0 && !txt_Filter->text().isEmpty())
            txt_Filter->clear();
    });

    lbl_FilterCount = new QLabel(filterBox);
    lbl_FilterCount->setObjectName(QStringLiteral("lbl_FilterCount"));
    lbl_FilterCount->setAccessibleName(QStringLiteral("絞り込みで表示している件数"));
    lbl_FilterCount->setContentsMargins(0, 0, 4, 0);
    lbl_FilterCount->hide();
    filterRow->addWidget(lbl_FilterCount);
    Toolbar1->addWidget(filterBox);
    const ListItems* items = &lvView->ListItems();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(items, signal, this, &frm_Main::updateFilterCount);
    connect(items, &QAbstractItemModel::modelReset, this, &frm_Main::updateFilterCount);
    connect(items, &QAbstractItemModel::dataChanged, this, &frm_Main::updateFilterCount);

    createSortKeys();

    connect(&EntryChecks::Of(lvView->ListItems()), &EntryChecks::AllAnswered, this, [this] {
        if (relinkDue_)
            LookForMovedFiles();
    });

    // Broken links have no file to hand over; whether the file is there is asked on a
    // worker (it may sit on a mount that does not answer), and Esc gives the drag up.
    lvView->SetDragFile([this](const ListItem& item) {
        const QString path = RowPath(item);
        if (RowKind(item) == KindBroken)
            return QString();
        bool present = false;
        if (!ListReading::Of(*this).Await<bool>(
                path, [path] { return HasAttributes(path); }, present,
                ListReading::CheckingText(path))) {
            lvView->AbandonDrag();
            return QString();
        }
        return present ? path : QString();
    });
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

void frm_Main::showAdded(const QString& key) {
    ListItem* item = lvView->ListItems().Find(key);
    if (!item || lvView->RowHidden(*item))
        return;
    lvView->SetSelectedItem(item);
    lvView->CurrentView()->scrollTo(lvView->ListItems().IndexOf(item));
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

void frm_Main::Menu_Edit_Undo() {
    if (!UndoStack->canUndo())
        return;
    UndoStack->undo();
    // Back where the list was loaded or saved, it equals its file again.
    DataChanged = !UndoStack->isClean();
    StatusMessage(QStringLiteral("元に戻しました。"));
}

void frm_Main::Menu_Edit_Redo() {
    if (!UndoStack->canRedo())
        return;
    UndoStack->redo();
    DataChanged = !UndoStack->isClean();
    StatusMessage(QStringLiteral("やり直しました。"));
}

QString frm_Main::LastItemKey() const {
    const ListItems& items = lvView->ListItems();
    const ListItem* last = items.Item(items.Count());
    return last ? last->Key() : QString();
}

void frm_Main::ListLoaded(bool present) {
    // The steps name items that are gone now.
    UndoStack->clear();
    // Once its paths have been looked up, the files of its broken links are looked for.
    relinkDue_ = !DataPath.isEmpty() && lvView->ListItems().Count() > 0;
    if (relinkDue_ && EntryChecks::Of(lvView->ListItems()).Outstanding() == 0)
        LookForMovedFiles();
    if (rememberLoads_ && present) {
        RememberShelf(DataPath);
        UpdateRecentMenu();
    }
}

void frm_Main::ListSaved() {
    UndoStack->setClean();
    RememberShelf(DataPath);
    UpdateRecentMenu();
}

void frm_Main::UpdateRecentMenu() {
    QMenu* file = mnu_100x->Menu();
    for (QAction* old : std::as_const(mnu_Recent))
        delete old;
    mnu_Recent.clear();
    delete recentLine_;
    recentLine_ = nullptr;
    const QStringList files = RecentShelves();
    if (files.isEmpty())
        return;
    recentLine_ = file->addSeparator();
    for (int n = 1; n <= files.size(); ++n) {
        QAction* item = file->addAction(RecentCaption(n, files[n - 1]));
        item->setStatusTip(files[n - 1]);
        item->setToolTip(files[n - 1]);
        connect(item, &QAction::triggered, this, [this, n] { Menu_File_Recent(n); });
        mnu_Recent << item;
    }
}

void frm_Main::Menu_File_Recent(int n) {
    const QStringList files = RecentShelves();
    if (n < 1 || n > files.size())
        return;
    const QString path = files[n - 1];
    // As before opening another file: the changes first.
    if (!maybeSave())
        return;
    // A name the lookup would take as a pattern names no file.
    const bool pattern = IsLookupPattern(path);
    // The shelf may sit on a mount that has stopped answering since.
    const std::optional<bool> found =
        pattern ? std::optional<bool>(false) : ListReading::Of(*this).FileFound(path);
    if (!found)
        return; // the user stopped waiting
    if (!*found) {
        MsgWarning(FileNotFoundText);
        ForgetShelf(path);
        UpdateRecentMenu();
        return;
    }
    DataPath = path;
    LoadData();
}

void frm_Main::Menu_Edit_Location() {
    const QList<ListItem*> selected = lvView->SelectedItems();
    if (selected.isEmpty())
        return;
    // Every selected entry, shown in its folder: one window for each folder.
    QStringList folders;
    QHash<QString, QStringList> pathsIn;
    for (const ListItem* item : selected) {
        const QString path = RowPath(*item);
        const QString folder = ParentPath(path);
        if (!pathsIn.contains(folder))
            folders << folder;
        if (!pathsIn[folder].contains(path))
            pathsIn[folder] << path;
    }
    // The paths may sit on a mount that stalls: they are looked at on a worker.
    struct Found {
        QStringList items;   // in this folder, still there
        bool folder = false; // the folder itself is there
    };
    QList<Found> found;
    const auto lookAt = [folders, pathsIn] {
        QList<Found> answer;
        for (const QString& folder : folders) {
            Found f;
            for (const QString& path : pathsIn.value(folder))
                if (HasAttributes(path))
                    f.items << path;
            // Broken links: their folder, when that is still there.
            if (f.items.isEmpty() && !folder.isEmpty()) {
                try {
                    f.folder = (GetAttr(folder) & vbDirectory) != 0;
                } catch (const RuntimeError&) {
                    f.folder = false;
                }
            }
            answer << f;
        }
        return answer;
    };
    if (!ListReading::Of(*this).Await<QList<Found>>(RowPath(*selected.constFirst()), lookAt, found))
        return; // the user stopped waiting
    QStringList missing;
    for (qsizetype i = 0; i < folders.size() && i < found.size(); ++i) {
        const QString& folder = folders[i];
        const Found& f = found[i];
        if (f.items.size() == 1)
            services().ShowItem(this, f.items.constFirst());
        else if (!f.items.isEmpty())
            services().ShowItems(this, f.items);
        else if (f.folder)
            services().ShellExecute(this, QStringLiteral("open"), ExplorerProgram,
                                    ExplorerSwitches + folder, QString(), SW_SHOWNORMAL);
        else
            missing << (folder.isEmpty() ? pathsIn.value(folder).constFirst() : folder);
    }
    if (!missing.isEmpty())
        MsgWarning(missing.join(QStringLiteral("\r\n")) +
                   QStringLiteral("\r\nこのフォルダは存在していません。"));
}

void frm_Main::Menu_Edit_Filter() {
    if (Toolbar1->isHidden())
        Menu_View_ToolBar();
    txt_Filter->setFocus(Qt::ShortcutFocusReason);
    txt_Filter->selectAll();
}

void frm_Main::FilterList(const QString& text) {
    if (txt_Filter->text() != text) {
        txt_Filter->setText(text); // comes back here through textChanged
        return;
    }
    lvView->SetTextFilter(FoldForFilter(text));
    updateFilterCount();
}

void frm_Main::updateFilterCount() {
    if (!lbl_FilterCount)
        return;
    const bool filtered = txt_Filter && !txt_Filter->text().isEmpty();
    if (filtered) {
        const int all = lvView->ListItems().Count();
        const int shown = lvView->ShownCount();
        lbl_FilterCount->setText(QStringLiteral("%1/%2 件").arg(shown).arg(all));
        lbl_FilterCount->setToolTip(QStringLiteral("全 %1 件中 %2 件を表示").arg(all).arg(shown));
        lbl_FilterCount->setAccessibleDescription(lbl_FilterCount->toolTip());
    }
    lbl_FilterCount->setVisible(filtered);
}
