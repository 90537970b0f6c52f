// The filter: a field in the toolbar that shows only the entries whose title or path
// holds its text, and the count of those shown beside it.

#include "mainwindow/frm_Main.h"

#include "mainwindow/ListReading.h"

#include "entries/EntryFilter.h"
#include "platform/runtime/Keyboard.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Toolbar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace platform;

void frm_Main::createFilterField() {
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
    txt_Filter->setToolTip(
        QStringLiteral("タイトルかパスにこの文字を含む登録データだけを表示します"));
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
    // Going to the field (Ctrl+F, a click, Tab) folds the entries' texts ahead of the
    // first key, between input events.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == txt_Filter && txt_Filter->text().isEmpty())
            lvView->PrepareTextFilter();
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
    // A filter of a long list is worked out between keys: the count follows what shows.
    connect(lvView, &ListView::RowsShownChanged, this, &frm_Main::updateFilterCount);
}

void frm_Main::Menu_Edit_Filter() {
    if (Toolbar1->isHidden())
        Menu_View_ToolBar();
    txt_Filter->setFocus(Qt::ShortcutFocusReason);
    txt_Filter->selectAll();
}

void frm_Main::FilterList(const QString& text) {
    // The whole list, not the part filled yet. While the start's read runs the field takes
    // its keys at once (Esc too: it is the field's, not the read's): the list is empty
    // until the read answers, and its rows are shown or hidden by the filter as they come.
    if (ListReading& reading = ListReading::Of(*this); !reading.Reading())
        reading.Complete();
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
