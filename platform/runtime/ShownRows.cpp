/*
 * Sits between the list and its views and keeps rows_, the ascending list rows that pass the rule,
 * so that shown positions and list rows can be turned into each other. The list's change signals
 * come in here, bring hidden_ and rows_ up to date, and go out again as insert, remove, data or
 * layout signals in shown positions. Without a rule all_ is set, rows_ stays empty and row numbers
 * pass through unchanged. A layout change runs in two halves, layoutAboutToChange() and
 * endLayoutChange(), and rows_ may be replaced only between them, because the first half still
 * needs the old mapping.
 */
#include "platform/runtime/ShownRows.h"

#include "platform/runtime/ListItems.h"

#include <algorithm>

namespace platform {

namespace {
// More rows than this that change between shown and hidden at once are told as one change
// of layout rather than row by row.
constexpr int MaxSingleChanges = 16;
} // namespace

ShownRows::ShownRows(ListItems* items, QObject* parent)
    : QAbstractProxyModel(parent), items_(items) {
    QAbstractProxyModel::setSourceModel(items);
    // Without a filter the position is known beforehand, so the insertion is opened here and
    // closed in inserted(). With one, the rule needs the new items to exist first, so inserted()
    // does both.
    connect(items, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) {
                if (all_)
                    beginInsertRows({}, first, last);
            });
    connect(items, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { inserted(first, last); });
    connect(items, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { aboutToRemove(first, last); });
    connect(items, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { removed(first, last); });
    connect(items, &QAbstractItemModel::dataChanged, this, &ShownRows::changed);
    connect(items, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &ShownRows::layoutAboutToChange);
    connect(items, &QAbstractItemModel::layoutChanged, this, &ShownRows::layoutChangedDone);
    connect(items, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(items, &QAbstractItemModel::modelReset, this, [this] {
        // A new list: its items are looked at afresh.
        for (int row = 1; row <= items_->Count(); ++row) {
            ListItem& item = *items_->Item(row);
            // The flags must be set before rebuild(), which reads them and does not call the rule.
            item.hidden_ = rule_ && !rule_(item);
        }
        rebuild();
        endResetModel();
    });
    connect(items, &QAbstractItemModel::headerDataChanged, this,
            &QAbstractItemModel::headerDataChanged);
}

// Only stores the rule. all_, rows_ and the hidden_ flags keep describing the old one until
// Apply() runs, so the two calls belong together: inserted() and changed() call rule_ whenever
// all_ is false.
void ShownRows::SetRule(std::function<bool(const ListItem&)> shown) {
    rule_ = std::move(shown);
}

// Takes the hidden_ flags as they stand; the rule is not run here, so the caller sets the flags
// first.
void ShownRows::Apply() {
    layoutAboutToChange();
    layoutChangedDone();
}

// Spares the walk over the whole list that rebuild() makes. The flags must still agree with
// `rows`, since endLayoutChange() checks hidden_ for the held indexes.
void ShownRows::Apply(std::vector<int> rows) {
    layoutAboutToChange();
    all_ = !rule_;
    rows_ = all_ ? std::vector<int>() : std::move(rows);
    endLayoutChange();
}

// Item() counts from 1 and rows_ from 0: of four items with the second hidden, rows_ becomes {0,
// 2, 3}.
void ShownRows::rebuild() {
    rows_.clear();
    all_ = !rule_;
    if (all_)
        return;
    const int count = items_->Count();
    rows_.reserve(size_t(count));
    for (int row = 0; row < count; ++row)
        if (!items_->Item(row + 1)->hidden_)
            rows_.push_back(row);
}

// The signal goes out before the persistent indexes are collected, because views and selection
// models may create more of them while answering it. mapToSource() must still see the old rows_
// here.
void ShownRows::layoutAboutToChange() {
    // Rows come, go and move, the columns stay: the selection follows rows, not cells.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Held through the list's own persistent indexes, which follow their items however
    // the list reorders them.
    heldIndexes_ = persistentIndexList();
    heldSource_.clear();
    heldSource_.reserve(heldIndexes_.size());
    for (const QModelIndex& index : std::as_const(heldIndexes_))
        heldSource_.append(QPersistentModelIndex(mapToSource(index)));
}

void ShownRows::layoutChangedDone() {
    rebuild();
    endLayoutChange();
}

void ShownRows::endLayoutChange() {
    QModelIndexList after;
    after.reserve(heldIndexes_.size());
    for (qsizetype i = 0; i < heldIndexes_.size(); ++i) {
        const QModelIndex source = heldSource_[i];
        const ListItem* item = items_->ItemAt(source);
        // A hidden or vanished item gets an invalid index, which is how it drops out of the
        // selection. The entry is still appended, as both lists passed on below must match
        // position by position.
        after.append(item && !item->hidden_ ? mapFromSource(source) : QModelIndex());
    }
    changePersistentIndexList(heldIndexes_, after);
    heldIndexes_.clear();
    heldSource_.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// With rows_ {0, 2, 5}, row 2 gives 1 (shown there), row 3 gives 2 (where it would go) and row 6
// gives 3, one past the end. Callers that need to know whether the row is shown must compare the
// entry found.
int ShownRows::lowerBound(int row) const {
    if (all_)
        return row;
    return int(std::lower_bound(rows_.begin(), rows_.end(), row) - rows_.begin());
}

int ShownRows::SourceRow(int shownRow) const {
    if (shownRow < 0 || shownRow >= rowCount())
        return -1;
    return all_ ? shownRow : rows_[size_t(shownRow)];
}

void ShownRows::inserted(int first, int last) {
    if (all_) {
        endInsertRows();
        return;
    }
    const int n = last - first + 1;
    const int at = lowerBound(first);
    // The list already holds the new rows, so later entries move up first, even if none of the new
    // rows shows. With rows_ {0, 2, 5} and rows 2 to 3 inserted, rows_ becomes {0, 4, 7}; if only
    // row 3 passes, it goes in at position 1, giving {0, 3, 4, 7}.
    for (size_t i = size_t(at); i < rows_.size(); ++i)
        rows_[i] += n;
    std::vector<int> shown;
    for (int row = first; row <= last; ++row) {
        ListItem& item = *items_->Item(row + 1);
        item.hidden_ = !rule_(item);
        if (!item.hidden_)
            shown.push_back(row);
    }
    if (shown.empty())
        return;
    beginInsertRows({}, at, at + int(shown.size()) - 1);
    rows_.insert(rows_.begin() + at, shown.begin(), shown.end());
    endInsertRows();
}

void ShownRows::aboutToRemove(int first, int last) {
    if (all_) {
        beginRemoveRows({}, first, last);
        // Tells removed() that a removal is open and has to be closed once the list has dropped
        // its rows.
        forwardingRemoval_ = true;
        return;
    }
    // With rows_ {0, 2, 5} and rows 2 to 4 going, from is 1 and to is 2, so one shown row leaves
    // and {0, 5} remains. removed() then lowers the 5 to 2.
    const int from = lowerBound(first), to = lowerBound(last + 1);
    if (from == to)
        return;
    // The rows go from the views now, while the list still holds them.
    beginRemoveRows({}, from, to - 1);
    rows_.erase(rows_.begin() + from, rows_.begin() + to);
    endRemoveRows();
}

void ShownRows::removed(int first, int last) {
    // Reading the flag also clears it, so one beginRemoveRows() is answered by exactly one
    // endRemoveRows().
    if (std::exchange(forwardingRemoval_, false)) {
        endRemoveRows();
        return;
    }
    if (all_)
        return;
    const int n = last - first + 1;
    // The removed rows' own entries are already gone, so the first entry found here lies behind
    // the gap.
    for (size_t i = size_t(lowerBound(first)); i < rows_.size(); ++i)
        rows_[i] -= n;
}

void ShownRows::changed(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
    if (!from.isValid() || !to.isValid())
        return;
    // An empty role list means that anything may have changed, so it counts as a change of text.
    if (!all_ && (roles.isEmpty() || roles.contains(Qt::DisplayRole))) {
        // A changed text may show or hide its row.
        std::vector<int> flipped;
        for (int row = from.row(); row <= to.row(); ++row) {
            ListItem& item = *items_->Item(row + 1);
            const bool hide = !rule_(item);
            if (hide != item.hidden_) {
                item.hidden_ = hide;
                flipped.push_back(row);
            }
        }
        // Sixteen flips are still told singly, seventeen as one layout change. Apply() can work
        // from the flags because the loop above has already stored them.
        if (int(flipped.size()) > MaxSingleChanges) {
            Apply();
        } else {
            for (int row : flipped) {
                // Flips do not renumber the list, so the collected rows stay valid while rows_
                // grows and shrinks; only the position is looked up anew.
                const int at = lowerBound(row);
                if (items_->Item(row + 1)->hidden_) {
                    beginRemoveRows({}, at, at);
                    rows_.erase(rows_.begin() + at);
                    endRemoveRows();
                } else {
                    beginInsertRows({}, at, at);
                    rows_.insert(rows_.begin() + at, row);
                    endInsertRows();
                }
            }
        }
        if (!flipped.empty())
            emit RowsFlipped();
    }
    // Narrows the range to shown rows, after the flips. With rows_ {0, 2, 5}, list rows 1 to 4
    // give first 1 and last 1; rows 3 to 4 give first 2 and last 1, and nothing is sent.
    const int first = lowerBound(from.row()), last = lowerBound(to.row() + 1) - 1;
    if (first <= last && last < rowCount())
        emit dataChanged(index(first, from.column()), index(last, to.column()), roles);
}

QModelIndex ShownRows::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 ||
        column >= ListItems::ColumnCount)
        return {};
    return createIndex(row, column);
}

QModelIndex ShownRows::parent(const QModelIndex&) const {
    return {};
}

// The model is a flat table, so the index started from does not matter.
QModelIndex ShownRows::sibling(int row, int column, const QModelIndex&) const {
    return index(row, column);
}

int ShownRows::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return all_ ? items_->Count() : int(rows_.size());
}

int ShownRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ListItems::ColumnCount;
}

bool ShownRows::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && rowCount() > 0;
}

QModelIndex ShownRows::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    const int row = SourceRow(proxyIndex.row());
    return row < 0 ? QModelIndex() : items_->index(row, proxyIndex.column());
}

QModelIndex ShownRows::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid() || sourceIndex.model() != items_)
        return {};
    const int row = sourceIndex.row();
    if (all_)
        return index(row, sourceIndex.column());
    // lowerBound() also answers for a hidden row, with the place it would take; the comparison
    // tells the two apart.
    const int at = lowerBound(row);
    if (at >= int(rows_.size()) || rows_[size_t(at)] != row)
        return {};
    return index(at, sourceIndex.column());
}

QVariant ShownRows::headerData(int section, Qt::Orientation orientation, int role) const {
    return items_->headerData(section, orientation, role);
}

Qt::ItemFlags ShownRows::flags(const QModelIndex& index) const {
    // Row 0 stands in for the whole column, which holds as long as the list's flags do not differ
    // from row to row.
    return items_->flags(index.isValid() ? items_->index(0, index.column()) : QModelIndex());
}

} // namespace platform
