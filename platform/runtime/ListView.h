#pragma once
// The list view control: one item collection shown in four views (0 large icons,
// 1 small icons, 2 list, 3 details), with the properties and events the main window
// works with. Coordinates of HitTest and MouseDown are twips relative to the control.

#include "platform/runtime/ListItems.h"

#include <QPersistentModelIndex>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QAbstractItemView;
class QDropEvent;
class QMouseEvent;
class QListView;
class QTreeView;
class QStackedWidget;
class QThreadPool;

namespace platform {

// The list's four views, as its View property numbers them.
inline constexpr int lvwIcon = 0;
inline constexpr int lvwSmallIcon = 1;
inline constexpr int lvwList = 2;
inline constexpr int lvwReport = 3;

class ListImages;

// Data dropped on the list: its list of file names (the platform's file-drop format).
class DataObject {
public:
    DataObject() = default;
    explicit DataObject(QStringList files, bool hasFiles = true)
        : files_(std::move(files)), hasFiles_(hasFiles) {}
    // Whether the data carries the file-drop format at all.
    bool HasFiles() const { return hasFiles_; }
    int FilesCount() const { return int(files_.size()); }
    // File name `j`, 1-based. Throws RuntimeError when out of range.
    QString Files(int j) const;

private:
    QStringList files_;
    bool hasFiles_ = false;
};

class ListView : public QWidget {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    platform::ListItems& ListItems() { return *items_; }
    const platform::ListItems& ListItems() const { return *items_; }

    // The image lists bound as Icons (large) and SmallIcons; nullptr detaches.
    void SetIcons(ListImages* images);
    void SetSmallIcons(ListImages* images);
    ListImages* Icons() const;
    ListImages* SmallIcons() const;

    int View() const { return view_; }
    // 0 to 3; throws RuntimeError for any other value.
    void SetView(int view);

    // Several items can be selected (Shift and Ctrl with clicks and arrows, Ctrl+A, a
    // rubber band in the icon views). SelectedItem is the current item when it is
    // selected, else the first selected one; setting it selects that item alone.
    ListItem* SelectedItem() const;
    void SetSelectedItem(ListItem* item);
    // The selected items the filter shows, in list order.
    QList<ListItem*> SelectedItems() const;
    bool IsSelected(const ListItem& item) const;
    // Makes `item` the current one without changing the selection.
    void SetCurrentItem(ListItem* item);
    // The item under the point (twips, relative to the list), or nullptr.
    ListItem* HitTest(float x, float y) const;
    ListItem* DropHighlight() const;
    void SetDropHighlight(ListItem* item);

    int SortKey() const { return sortKey_; }
    void SetSortKey(int key);
    int SortOrder() const { return sortOrder_; }
    void SetSortOrder(int order);
    bool Sorted() const { return sorted_; }
    // Setting true sorts the items by SortKey's texts in SortOrder, compared as a
    // Japanese reader expects (locale-aware, without regard to case). A long list is
    // ordered on a worker thread while the window goes on, and put in its new order in
    // one step; a list that changes meanwhile is ordered again as it is then, and a newer
    // sort takes the place of one under way. The order is stable.
    void SetSorted(bool sorted);
    // Whether a sort is still under way on its worker.
    bool SortPending() const { return bool(sortJob_); }
    // Lists of at least `count` items are sorted on a worker (for tests; 50,000 unless set).
    void SetSortOnWorker(int count);

    // Column headers of the details view, 1-based; widths in twips.
    int ColumnHeadersCount() const;
    void AddColumnHeader(const QString& text);
    double ColumnWidth(int index) const;
    void SetColumnWidth(int index, double twips);

    // Rows whose item `shown` rejects are hidden in every view, and follow the rule as
    // items come, go and change; an empty function shows every row. Hidden rows stay in
    // ListItems. A selected or highlighted item that gets hidden loses that state.
    void SetRowFilter(std::function<bool(const ListItem&)> shown);
    // The filter of the filter box: rows whose title or path, in the items' fold
    // (ListItems::SetFold), holds `foldedNeedle` are shown; the empty text shows every row.
    // A needle that holds the one shown before looks only at the rows still shown, one
    // held by it only at the rows hidden. A long list is looked at in slices between
    // input events: the views change once, when the whole list has been looked at, and a
    // new needle given meanwhile takes the place of the one under way.
    void SetTextFilter(const QString& foldedNeedle);
    // Folds the items' texts for the text filter ahead of its first key (the user has gone
    // to the filter's field), a block at a time between input events.
    void PrepareTextFilter();
    // Whether a text filter is still being worked out (RowHidden and ShownCount tell
    // what the views show until it is done, then RowsShownChanged is sent).
    bool FilterPending() const { return pass_.has_value(); }
    // Slices of `rows` rows each instead of a few milliseconds' worth (0): for tests.
    void SetFilterSlice(int rows);
    bool RowHidden(const ListItem& item) const;
    // The number of rows the filter lets through (all of them without a filter).
    int ShownCount() const;

    // Items can be dragged out to other programs, as their file: `fileOf` gives the path
    // to hand over, or the empty text for an item that cannot be dragged. Only copy and
    // link are offered, and a drag that ends on this list adds nothing.
    void SetDragFile(std::function<QString(const ListItem&)> fileOf);
    // Called from the drag's file look-up when the user gave the drag up while it waited.
    void AbandonDrag() { dragAbandoned_ = true; }
    // The data a drag of `item` carries (a file URI and the path as plain text), or
    // nullptr when it cannot be dragged.
    class QMimeData* DragData(const ListItem& item) const;
    // The same for several items: the URIs of those that can be dragged, and their paths
    // one a line; nullptr when none can.
    class QMimeData* DragData(const QList<ListItem*>& items) const;
    // While items of the list are dragged over it, the place they would go to: before
    // the 0-based row, or -1 when the pointer is elsewhere.
    int DropRow() const { return dropRow_; }
    bool Dragging() const { return dragging_; }

    // The views themselves, for tests that drive them with real input events.
    QAbstractItemView* CurrentView() const;
    // The object name of both views, by which their accessible interfaces find them.
    static constexpr const char* ViewObjectName = "lvViewItems";

    // The name a screen reader gives the list, in every view.
    void SetAccessibleName(const QString& name);
    // The tip of column header `index` (1-based), shown on the header and read with it.
    void SetColumnToolTip(int index, const QString& text);
    QString ColumnToolTip(int index) const;
    // As a click on column header `index` (1-based): the keyboard's and a screen
    // reader's way to it.
    void ClickColumn(int index);

signals:
    void DblClick();
    void KeyDown(int keyCode, int shift);
    void MouseDown(int button, int shift, float x, float y);
    void ColumnClick(int columnIndex);
    void ItemClick(platform::ListItem* item);
    void OLEDragDrop(const platform::DataObject& data);
    // The filter has shown or hidden rows.
    void RowsShownChanged();
    // Items of the list were dragged and dropped on it: the 1-based `indexes` are to
    // stand before the item at 1-based `before` (Count() + 1: at the end). Also sent by
    // Ctrl+Up and Ctrl+Down, which move the selected items one place.
    void MoveDrop(const QList<int>& indexes, int before);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class> friend class InputView;
    friend class ListViewDelegate;
    void applyView();
    QSize listCell() const;
    void refreshListCell();
    void sortNow();
    void startSort(std::shared_ptr<SortJob> job);
    void sortFound(const std::shared_ptr<SortJob>& job);
    // Cancels the sort under way and waits for its worker to stop.
    void stopSort();
    void columnResized(int logical, int newSize);
    void pointerPressed(QAbstractItemView* view, QMouseEvent* event);
    void dropped(QDropEvent* event);
    // Looks at the next rows for the filter under way, for about `budgetMs`; shows its
    // result once every row has been looked at.
    void runPass(int budgetMs);
    // Shows the rows whose wanted_ flag is clear.
    void finishPass();
    // Runs `work(piece, from, to)` over the list's 0-based rows [from, to), cut into
    // pieces of consecutive rows numbered from 0 in order, on the filter's threads and this
    // one; returns when every piece is done. The pieces touch only their own items.
    void forRows(int from, int to, const std::function<void(int, int, int)>& work);
    int piecesFor(int rows) const;
    void sideScrollBar();
    // While the list has the focus the current item is the selected one; taking the
    // focus with none current makes the first shown item current.
    void keepCurrentSelected(bool takingFocus);
    bool startDragOut(QAbstractItemView* view, const QModelIndex& index);
    // The row an item dragged to `pos` (viewport pixels of `view`) would go before, as
    // the item next to it and whether after it; -1 when no place is under the point.
    int dropRowAt(QAbstractItemView* view, const QPoint& pos, int& markRow, bool& markAfter) const;
    void setDropMark(int row, int markRow, bool markAfter);
    void paintDropMark(QAbstractItemView* view);
    void moveByKey(int step);
    int lastShownRow() const;
    // The viewport x of the details view's hit point inside the first column.
    int firstColumnX() const;

    platform::ListItems* items_;
    QStackedWidget* stack_ = nullptr;
    QListView* iconView_ = nullptr;
    QTreeView* reportView_ = nullptr;
    class ListViewDelegate* delegate_ = nullptr;
    int view_ = 3;
    int sortKey_ = 0;
    int sortOrder_ = 0;
    bool sorted_ = false;
    std::shared_ptr<SortJob> sortJob_;
    std::thread sortThread_;
    int sortWorkerFrom_ = 50000;
    int sortColumn_ = 0;
    bool sortDescending_ = false;
    // Follows its row through inserts, removals and sorting; invalid once the row is gone.
    QPersistentModelIndex dropHighlight_;
    QStringList headers_;
    QStringList headerTips_;
    double widthsTwips_[platform::ListItems::ColumnCount] = {};
    bool settingWidth_ = false;
    bool inDoubleClick_ = false;
    bool cellCheckPending_ = false;
    class ShownRows* shown_;
    // The filter the views show, and the needle of SetTextFilter while it is that.
    std::function<bool(const ListItem&)> filter_;
    std::optional<QString> textFilter_;
    // A text filter under way: the rows before `next` have been looked at.
    struct Pass {
        QString needle;
        std::function<bool(const ListItem&)> rule;
        int next = 0;
        bool narrower = false, wider = false;
    };
    std::optional<Pass> pass_;
    class QTimer* passTimer_ = nullptr;
    QThreadPool* filterPool_ = nullptr;
    // PrepareTextFilter under way: the rows before `foldNext_` are folded.
    class QTimer* foldTimer_ = nullptr;
    int foldNext_ = 0;
    int sliceRows_ = 0;
    // A long list is looked at in blocks of this many rows a piece, the time checked
    // between blocks; no piece is shorter than MinPieceRows.
    static constexpr int BlockRows = 16384;
    static constexpr int MinPieceRows = 4096;
    // The first slice runs at once, at the key; the later ones between input events.
    static constexpr int FirstSliceMs = 24;
    static constexpr int SliceMs = 16;
    // Whether the filter hides the row (0-based).
    bool hiddenRow(int row) const;
    std::function<QString(const ListItem&)> dragFile_;
    bool dragging_ = false;
    mutable bool dragAbandoned_ = false;
    // The items of the drag in progress, and where a drop on the list put them.
    QList<int> dragRows_;
    int dropRow_ = -1;
    int markRow_ = -1;
    bool markAfter_ = false;
    int movedTo_ = -1;
};

} // namespace platform
