#pragma once
// The rows of the list that its views show: a proxy between ListItems and the four views
// that leaves out the items a filter hides. The views lay out only what they show, and a
// change of the filter reaches them as one change of layout, however many rows it shows
// or hides, instead of one hidden row at a time.

#include <QAbstractProxyModel>
#include <functional>
#include <vector>

namespace platform {

class ListItem;
class ListItems;

class ShownRows : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit ShownRows(ListItems* items, QObject* parent = nullptr);

    // The rule new and changed items are shown by; an empty one shows every item.
    void SetRule(std::function<bool(const ListItem&)> shown);
    bool Filtering() const { return bool(rule_); }
    // Shows the items whose hidden flag (ListItem::hidden_) is clear, in one change of
    // layout: selected and current items that are left out lose that state.
    void Apply();
    // The same, given the rows to show (the list's 0-based rows whose hidden flag is clear,
    // ascending; ignored without a rule).
    void Apply(std::vector<int> rows);

    // The list's 0-based row shown at `shownRow`, or -1.
    int SourceRow(int shownRow) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The list's own, without finding the item: the views ask it of every row they lay out.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Changed items were shown or hidden by the rule.
    void RowsFlipped();

private:
    // The 0-based shown row of list row `row`: where it is or would be.
    int lowerBound(int row) const;
    void rebuild();
    void layoutAboutToChange();
    void layoutChangedDone();
    // The rest of a change of layout once rows_ holds what shows.
    void endLayoutChange();
    void inserted(int first, int last);
    void aboutToRemove(int first, int last);
    void removed(int first, int last);
    void changed(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles);

    ListItems* items_;
    std::function<bool(const ListItem&)> rule_;
    // While filtering, the list rows shown, ascending; otherwise every row is shown.
    std::vector<int> rows_;
    bool all_ = true;
    // The persistent indexes across a change of the list's layout, and where they are in
    // the list.
    QModelIndexList heldIndexes_;
    QList<QPersistentModelIndex> heldSource_;
    bool forwardingRemoval_ = false;
};

} // namespace platform
