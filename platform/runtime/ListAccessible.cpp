/*
 * Presents a ListView's entries to assistive tools through Qt's accessibility interfaces. The
 * factory answers Qt's requests: a marked top-level widget becomes a window, and the list's own
 * item view becomes an EntriesAccessible, a table or a list. That object makes an EntryAccessible
 * for an entry, cell or column header when asked for one, and keeps its id to hand out the same
 * object again. Model signals drop the objects of entries about to go and mark the cached shown
 * rows stale. Positions given to callers count shown rows only and are translated to model rows on
 * the way in.
 */
#include "platform/runtime/ListAccessible.h"

#include "platform/runtime/ListItems.h"
#include "platform/runtime/ListView.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include <vector>

namespace platform {

namespace {

// Dynamic property that MarkAccessibleWindow sets and factory reads.
const char* const WindowRoleProperty = "tanabxAccessibleWindow";

// Starts at the parent, so the view itself is not considered; null when no ancestor is a ListView.
ListView* ownerOf(const QObject* view) {
    for (QObject* o = view ? view->parent() : nullptr; o; o = o->parent())
        if (auto* list = qobject_cast<ListView*>(o))
            return list;
    return nullptr;
}

class EntriesAccessible;

// One entry of the icon views, a cell of the details view, or one of its column headers
// (row -1). It follows its item through sorting; the list removes it with its item.
class EntryAccessible : public QAccessibleInterface,
                        public QAccessibleActionInterface,
                        public QAccessibleTableCellInterface {
public:
    // A null item makes a column header. The key is copied now because item() must later check the
    // entry without reading through item_, which may point at a removed item by then.
    EntryAccessible(EntriesAccessible* table, const ListItem* item, int column)
        : table_(table), item_(item), key_(item ? item->Key() : QString()), column_(column) {}

    bool isValid() const override;
    // An entry has no QObject of its own, so its validity comes from isValid and its lifetime from
    // the table's id cache.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    // The result is a bare void*, so each cast must first pick the exact base; with several bases
    // their addresses differ. Headers of the details view also pass isCell and so offer the cell
    // interface.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (t == QAccessible::TableCellInterface && isCell())
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

    // The entry, while it is still the one in the list under its key (an entry replaced
    // by an undo step is another object).
    const ListItem* item() const;
    bool isHeader() const { return item_ == nullptr; }

private:
    bool isCell() const;
    QModelIndex index() const;

    // Not owned: the table holds the ids of its entries and deletes them in its own destructor.
    EntriesAccessible* table_;
    const ListItem* item_;
    QString key_;
    int column_;
};

// The icon views' list and the details view's table.
class EntriesAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // The role is fixed here by the type of view, and the rest of the class branches on it through
    // isTable.
    EntriesAccessible(QAbstractItemView* view, ListView* owner)
        : QAccessibleWidget(view, qobject_cast<QTreeView*>(view) ? QAccessible::Table
                                                                 : QAccessible::List),
          owner_(owner), view_(view) {
        ListItems* items = &owner->ListItems();
        // Must run before the removal, while the items can still be fetched by row. Model rows
        // count from 0 and Item from 1, so removing rows 2 to 3 forgets items 3 and 4.
        QObject::connect(items, &QAbstractItemModel::rowsAboutToBeRemoved, view,
                         [this](const QModelIndex&, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 forget(owner_->ListItems().Item(row + 1));
                             shownDirty_ = true;
                         });
        // A reset replaces the items but not the columns, so the header objects are kept.
        QObject::connect(items, &QAbstractItemModel::modelAboutToBeReset, view, [this] {
            forgetAll(false);
            shownDirty_ = true;
        });
        // Marked again once the change is done: a query between the "about to" signal and this one
        // could have rebuilt the shown rows from the old content.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            QObject::connect(items, signal, view, [this] { shownDirty_ = true; });
        QObject::connect(items, &QAbstractItemModel::modelReset, view,
                         [this] { shownDirty_ = true; });
        // Reordering changes only row numbers. Entry objects are cached by item, not by row, and
        // stay as they are.
        QObject::connect(items, &QAbstractItemModel::layoutChanged, view,
                         [this] { shownDirty_ = true; });
        // A changed filter alters which rows are shown without any model signal being needed.
        QObject::connect(owner, &ListView::RowsShownChanged, view, [this] { shownDirty_ = true; });
    }
    ~EntriesAccessible() override { forgetAll(true); }

    bool isTable() const { return role() == QAccessible::Table; }
    QAbstractItemView* view() const { return view_; }
    ListView* owner() const { return owner_; }
    // One column for the icon views lets the same index arithmetic in child and indexOfChild serve
    // both kinds of view.
    int columns() const { return isTable() ? ListItems::ColumnCount : 1; }

    // Rows the filter lets through, in their order.
    int shownCount() const {
        refreshShown();
        return int(shown_.size());
    }
    // Translates a position among the shown rows to a model row, or -1 when out of range.
    int shownRow(int visual) const {
        refreshShown();
        return visual >= 0 && visual < int(shown_.size()) ? shown_[std::size_t(visual)] : -1;
    }
    // The reverse of shownRow; -1 for a null item or one the filter hides.
    int visualOf(const ListItem* item) const {
        if (!item || owner_->RowHidden(*item))
            return -1;
        refreshShown();
        // With nothing filtered out, position and model row are equal, so no search is needed.
        if (shownAll_)
            return item->Index() - 1;
        // The binary search relies on shown_ being in ascending order, as refreshShown builds it.
        // With shown_ = {0, 3, 5}, an item whose Index is 4 is looked up as row 3 and found at
        // position 1.
        const auto at = std::lower_bound(shown_.begin(), shown_.end(), item->Index() - 1);
        return at != shown_.end() && *at == item->Index() - 1 ? int(at - shown_.begin()) : -1;
    }

    // Returns the cached object for the item and column, or makes and registers a new one. A null
    // item asks for the column's header. Callers must not delete the result; it goes through
    // forget, forgetAll or the check below.
    QAccessibleInterface* cell(const ListItem* item, int column) const {
        const Key key{item, column};
        if (const auto found = ids_.constFind(key); found != ids_.cend()) {
            auto* known = static_cast<EntryAccessible*>(QAccessible::accessibleInterface(*found));
            // The cache is keyed by address, so a new item may match an old entry. The old entry
            // then finds its stored key leading elsewhere, its item() returns null, and it is
            // replaced.
            if (known && (!item || known->item() == item))
                return known;
            // The item of an entry that has been replaced since, at the same address.
            QAccessible::deleteAccessibleInterface(*found);
            ids_.remove(key);
        }
        auto* made = new EntryAccessible(const_cast<EntriesAccessible*>(this), item, column);
        // Registering hands the object to Qt's accessibility cache; from here it is removed by its
        // id, through deleteAccessibleInterface.
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(made);
        ids_.insert(key, id);
        return made;
    }

    // QAccessibleInterface
    QString text(QAccessible::Text t) const override {
        // Without a name of its own the view takes the one set on the ListView around it.
        if (t == QAccessible::Name && view_->accessibleName().isEmpty())
            return owner_->accessibleName();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override {
        // The header row counts as children too: 3 shown rows of 4 columns give (3 + 1) * 4 = 16.
        return isTable() ? (shownCount() + 1) * columns() : shownCount();
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0)
            return nullptr;
        // Children run row by row with the headers first. With 4 columns, child 9 is row 9 / 4 - 1
        // = 1, column 1, while children 0 to 3 give row -1, the headers. In a list the index is
        // the row itself.
        const int row = index / columns() - (isTable() ? 1 : 0);
        const int column = index % columns();
        if (row < 0)
            return cell(nullptr, column);
        const int itemRow = shownRow(row);
        const ListItem* item = itemRow >= 0 ? owner_->ListItems().Item(itemRow + 1) : nullptr;
        return item ? cell(item, column) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* entry = dynamic_cast<const EntryAccessible*>(child);
        // Objects of another kind or of another table are not children here.
        if (!entry || entry->table() != this)
            return -1;
        if (entry->isHeader())
            return entry->columnIndex();
        const int visual = visualOf(entry->item());
        if (visual < 0)
            return -1;
        // Must stay the inverse of child: row 1, column 1 of 4 columns gives (1 + 1) * 4 + 1 = 9.
        return (visual + (isTable() ? 1 : 0)) * columns() + entry->columnIndex();
    }
    // Takes screen coordinates. The header is tried first because it lies outside the viewport
    // that indexAt works in.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint inViewport = view_->viewport()->mapFromGlobal(QPoint(x, y));
        if (isTable()) {
            auto* tree = static_cast<QTreeView*>(view_.data());
            const QPoint inHeader = tree->header()->mapFromGlobal(QPoint(x, y));
            if (tree->header()->isVisible() && tree->header()->rect().contains(inHeader)) {
                const int section = tree->header()->logicalIndexAt(inHeader.x());
                return section >= 0 ? cell(nullptr, section) : nullptr;
            }
        }
        const QModelIndex at = view_->indexAt(inViewport);
        const ListItem* item = owner_->ListItems().ItemAt(at);
        return item ? cell(item, isTable() ? at.column() : 0) : nullptr;
    }
    // Reports the first column's cell of the current row, and nothing while the view lacks the
    // focus or the filter hides that row.
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = view_->currentIndex();
        const ListItem* item = owner_->ListItems().ItemAt(current);
        if (!item || !view_->hasFocus() || visualOf(item) < 0)
            return nullptr;
        return cell(item, 0);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The icon views share this class but must not offer the table interface along with their
        // list role.
        if (t == QAccessible::TableInterface && isTable())
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        // Checked here because child cannot tell: with 4 columns, row 1 and column 4 would give
        // child 12, the first cell of row 2.
        if (column < 0 || column >= columns())
            return nullptr;
        // The + 1 steps over the header row.
        return child((row + 1) * columns() + column);
    }
    int columnCount() const override { return columns(); }
    int rowCount() const override { return shownCount(); }
    QString columnDescription(int column) const override {
        return owner_->ListItems().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override { return selectedCells().size(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (int row : selectedRows())
            for (int c = 0; c < columns(); ++c)
                if (QAccessibleInterface* made = cellAt(row, c))
                    cells << made;
        return cells;
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return selectedRows().size(); }
    QList<int> selectedColumns() const override { return {}; }
    // Collects shown positions, not model rows, leaving out selected rows that the filter hides.
    // They are sorted because the selection model promises no order.
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (const QModelIndex& index : view_->selectionModel()->selectedRows())
            if (const int visual = visualOf(owner_->ListItems().ItemAt(index)); visual >= 0)
                rows << visual;
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    // The change goes through the ListView, not the selection model; false when the row is out of
    // range.
    bool selectRow(int row) override {
        const int itemRow = shownRow(row);
        if (itemRow < 0)
            return false;
        owner_->SetSelectedItem(owner_->ListItems().Item(itemRow + 1));
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override {
        if (!isRowSelected(row))
            return false;
        owner_->SetSelectedItem(nullptr);
        return true;
    }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { shownDirty_ = true; }

private:
    // Identifies an entry object by the item's address and its column; a null item stands for the
    // column's header.
    struct Key {
        const ListItem* item;
        int column;
        bool operator==(const Key& o) const { return item == o.item && column == o.column; }
    };
    // Has to hash the same fields that operator== compares, or equal keys would miss each other in
    // ids_.
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.item, key.column);
    }

    // Rebuilds shown_ on the first query after a change, so a burst of signals costs one pass. Of
    // 6 items with rows 1, 2 and 4 hidden, shown_ becomes {0, 3, 5} and shownAll_ false.
    void refreshShown() const {
        if (!shownDirty_)
            return;
        shownDirty_ = false;
        shown_.clear();
        const ListItems& items = owner_->ListItems();
        shownAll_ = owner_->ShownCount() == items.Count();
        shown_.reserve(std::size_t(owner_->ShownCount()));
        for (int row = 0; row < items.Count(); ++row)
            if (shownAll_ || !owner_->RowHidden(*items.Item(row + 1)))
                shown_.push_back(row);
    }

    void forget(const ListItem* item) {
        if (!item)
            return;
        // Tries each column, since any of them may have been asked for; take returns 0 where none
        // was cached, and that is skipped.
        for (int c = 0; c < ListItems::ColumnCount; ++c)
            if (const auto id = ids_.take(Key{item, c}))
                QAccessible::deleteAccessibleInterface(id);
    }
    // Headers stay until the view goes.
    void forgetAll(bool headersToo) {
        for (auto it = ids_.begin(); it != ids_.end();) {
            if (it.key().item || headersToo) {
                QAccessible::deleteAccessibleInterface(it.value());
                // erase already returns the next position, so the iterator advances by hand only
                // when an entry is kept.
                it = ids_.erase(it);
            } else {
                ++it;
            }
        }
    }

    ListView* owner_;
    // Turns null when the view is destroyed, which isValid, rect and state of the entries test
    // for.
    QPointer<QAbstractItemView> view_;
    // The caches are mutable because Qt's query methods are const yet fill them.
    mutable QHash<Key, QAccessible::Id> ids_;
    mutable std::vector<int> shown_;
    mutable bool shownDirty_ = true;
    mutable bool shownAll_ = true;
};

bool EntryAccessible::isValid() const {
    return table_->isValid() && table_->view() && (isHeader() || item());
}

const ListItem* EntryAccessible::item() const {
    if (!item_)
        return nullptr;
    if (key_.isEmpty())
        return item_;
    // item_ is only compared, not read, since it may be gone. An entry without a key cannot be
    // looked up and is returned as it is, so it depends on forget having removed its object in
    // time.
    return table_->owner()->ListItems().Find(key_) == item_ ? item_ : nullptr;
}

// Tells the kind of view, not the kind of entry: it holds for the details view's headers too, so
// callers test isHeader first where that matters.
bool EntryAccessible::isCell() const {
    return table_->isTable();
}

QWindow* EntryAccessible::window() const {
    return table_->window();
}

QAccessibleInterface* EntryAccessible::parent() const {
    return table_;
}

QAccessibleInterface* EntryAccessible::table() const {
    return table_;
}

QModelIndex EntryAccessible::index() const {
    const ListItem* entry = item();
    return entry ? table_->owner()->ListItems().IndexOf(entry, column_) : QModelIndex();
}

// The position among the shown rows, matching cellAt; -1 for headers and for entries that are gone
// or hidden.
int EntryAccessible::rowIndex() const {
    const ListItem* entry = item();
    return entry ? table_->visualOf(entry) : -1;
}

QString EntryAccessible::text(QAccessible::Text t) const {
    const ListItems& items = table_->owner()->ListItems();
    if (isHeader()) {
        if (t == QAccessible::Name)
            return items.headerData(column_, Qt::Horizontal, Qt::DisplayRole).toString();
        // column_ counts from 0, the ListView's columns from 1.
        if (t == QAccessible::Description)
            return table_->owner()->ColumnToolTip(column_ + 1);
        return {};
    }
    const ListItem* entry = item();
    if (!entry)
        return {};
    // Column 0 reads the entry's text and column 2 reads SubItems(2). Icon views have no further
    // cells, so they put the first two sub-items in the description instead.
    if (t == QAccessible::Name)
        return (isCell() && column_ > 0 ? entry->SubItems(column_) : entry->Text())
            .left(ListItems::DisplayLimit);
    if (t == QAccessible::Description && !isCell())
        return entry->SubItems(1) + QStringLiteral(", ") +
               entry->SubItems(2).left(ListItems::DisplayLimit);
    return {};
}

QRect EntryAccessible::rect() const {
    QAbstractItemView* view = table_->view();
    if (!view)
        return {};
    if (isHeader()) {
        QHeaderView* header = static_cast<QTreeView*>(view)->header();
        // The section's position is relative to the header's viewport and follows horizontal
        // scrolling, so it is mapped to the screen from there.
        const QRect r(header->sectionViewportPosition(column_), 0, header->sectionSize(column_),
                      header->height());
        return QRect(header->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    // An entry no longer in the list has an invalid index and ends up with an empty rectangle.
    const QRect r = view->visualRect(index());
    return r.isValid() ? QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size()) : QRect();
}

QAccessible::Role EntryAccessible::role() const {
    if (isHeader())
        return QAccessible::ColumnHeader;
    return isCell() ? QAccessible::Cell : QAccessible::ListItem;
}

QAccessible::State EntryAccessible::state() const {
    QAccessible::State s;
    if (isHeader())
        return s;
    QAbstractItemView* view = table_->view();
    const QModelIndex at = index();
    if (!view || !at.isValid()) {
        s.invalid = true;
        return s;
    }
    s.selectable = true;
    s.focusable = true;
    // Selection and focus are judged by row, so the cells of one row report the same.
    s.selected = view->selectionModel()->isRowSelected(at.row(), QModelIndex());
    s.focused = view->hasFocus() && view->currentIndex().row() == at.row();
    const QRect r = view->visualRect(at);
    // A partly visible entry still counts as on screen: in a viewport 200 high, one spanning 190
    // to 220 intersects it.
    if (!r.isValid() || !view->viewport()->rect().intersects(r))
        s.offscreen = true;
    return s;
}

QStringList EntryAccessible::actionNames() const {
    if (isHeader())
        return {pressAction()};
    return {setFocusAction(), toggleAction()};
}

void EntryAccessible::doAction(const QString& name) {
    ListView* owner = table_->owner();
    if (isHeader()) {
        if (name == pressAction())
            owner->ClickColumn(column_ + 1);
        return;
    }
    // Both actions do the same: select the entry, if it is still in the list, and give the view
    // the keyboard focus.
    if (name == setFocusAction() || name == toggleAction()) {
        if (const ListItem* entry = item())
            owner->SetSelectedItem(const_cast<ListItem*>(entry));
        table_->view()->setFocus(Qt::OtherFocusReason);
    }
}

bool EntryAccessible::isSelected() const {
    return state().selected;
}

QList<QAccessibleInterface*> EntryAccessible::columnHeaderCells() const {
    return {table_->cell(nullptr, column_)};
}

// A top-level widget marked as a window.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
};

// Returning null leaves the object to Qt's other factories, so ordinary widgets keep their usual
// interfaces. The object name check keeps out other item views that may sit inside a ListView.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    Q_UNUSED(className);
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (widget->isWindow() && widget->property(WindowRoleProperty).toBool())
        return new WindowAccessible(widget);
    auto* view = qobject_cast<QAbstractItemView*>(widget);
    if (!view || view->objectName() != QLatin1String(ListView::ViewObjectName))
        return nullptr;
    ListView* owner = ownerOf(view);
    return owner ? new EntriesAccessible(view, owner) : nullptr;
}

} // namespace

// May be called repeatedly; the factory is installed on the first call.
void InstallAccessibleInterfaces() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

// Call it before the window's interface is first asked for: Qt keeps an interface once made, and
// factory reads the property only while making it.
void MarkAccessibleWindow(QWidget* window) {
    InstallAccessibleInterfaces();
    window->setProperty(WindowRoleProperty, true);
}

} // namespace platform
