#include "platform/ListView.h"

#include "platform/FileSystem.h"
#include "platform/Keyboard.h"
#include "platform/ListImages.h"
#include "platform/Screen.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QHelpEvent>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace platform {

namespace {
constexpr double DefaultColumnWidth = 1500;
}

QString DataObject::Files(int j) const {
    if (j < 1 || j > FilesCount())
        throw RuntimeError("Invalid file index");
    return files_[j - 1];
}

// Draws the large-icon view's pictures from the Icons list and marks the drop target.
class ListViewDelegate : public QStyledItemDelegate {
public:
    ListViewDelegate(const ListView* owner)
        : QStyledItemDelegate(const_cast<ListView*>(owner)), owner_(owner) {}
    bool large = false;
    // With uniform item sizes every item takes this size (the views then lay out
    // without asking each item); invalid: each item's own.
    QSize cell;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return cell.isValid() ? cell : QStyledItemDelegate::sizeHint(option, index);
    }
    // The size an item with this index's text wants.
    QSize ownSizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
        return QStyledItemDelegate::sizeHint(option, index);
    }

    // Whether the text of `index` is cut short where the view shows it.
    bool elided(const QAbstractItemView* view, const QModelIndex& index) const {
        QStyleOptionViewItem opt;
        opt.initFrom(view->viewport());
        opt.rect = cellRect(view->visualRect(index));
        opt.decorationSize = view->iconSize();
        opt.textElideMode = view->textElideMode();
        opt.features = QStyleOptionViewItem::HasDisplay;
        initStyleOption(&opt, index);
        if (large)
            opt.features |= QStyleOptionViewItem::WrapText;
        const QStyle* style = view->style();
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
        const int flags = opt.features & QStyleOptionViewItem::WrapText ? Qt::TextWordWrap : 0;
        const QRect needed = opt.fontMetrics.boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                          flags, opt.text);
        // The style keeps a few pixels of margin inside the text rectangle.
        return needed.width() > room.width() || needed.height() > room.height() + 1;
    }

protected:
    QRect cellRect(QRect r) const {
        if (cell.isValid() && r.width() > cell.width())
            r.setWidth(cell.width());
        return r;
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (large && index.column() == 0) {
            option->icon = qvariant_cast<QIcon>(index.data(ListItems::LargeIconRole));
            option->decorationSize = QSize(32, 32);
            // The title starts under the picture, however tall the cell is.
            option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
            if (!option->icon.isNull())
                option->features |= QStyleOptionViewItem::HasDecoration;
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool target =
            owner_->dropHighlight_.isValid() && owner_->dropHighlight_.row() == index.row();
        // A text is cut to its own cell (with an ellipsis), never drawn over its neighbours.
        QStyleOptionViewItem opt(option);
        opt.rect = cellRect(option.rect);
        if (!target) {
            QStyledItemDelegate::paint(painter, opt, index);
            return;
        }
        // The drop target looks selected and carries a frame; what looks selected is
        // always the selection (see selectionChanged).
        opt.state |= QStyle::State_Selected | QStyle::State_Active;
        QStyledItemDelegate::paint(painter, opt, index);
        painter->save();
        QPen pen(option.palette.color(QPalette::Active, QPalette::Highlight).darker(150));
        pen.setWidth(1);
        pen.setStyle(Qt::DashLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(opt.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

private:
    const ListView* owner_;
};

// A view that reports presses and double-clicks to the list after handling them itself.
template <class Base> class InputView : public Base {
public:
    explicit InputView(ListView* owner) : Base(owner), owner_(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        dragFrom_ = QPersistentModelIndex();
        if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton) {
            dragFrom_ = this->indexAt(event->position().toPoint());
            dragStart_ = event->position().toPoint();
        }
        Base::mousePressEvent(event);
        if (!owner_->inDoubleClick_)
            owner_->pointerPressed(this, event);
    }

    // A press on an item that moves far enough with the left button held drags the
    // entry out; anywhere else the view handles the move as before.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (dragFrom_.isValid() && event->buttons() == Qt::LeftButton &&
            (event->position().toPoint() - dragStart_).manhattanLength() >=
                QApplication::startDragDistance()) {
            const QModelIndex from = dragFrom_;
            dragFrom_ = QPersistentModelIndex();
            if (owner_->startDragOut(this, from)) {
                // The drag took the button's release: the view is not selecting any more.
                this->setState(QAbstractItemView::NoState);
                this->stopAutoScroll();
                return;
            }
        }
        Base::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        dragFrom_ = QPersistentModelIndex();
        Base::mouseReleaseEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        owner_->inDoubleClick_ = true;
        if (owner_->view_ == lvwReport && event->button() == Qt::LeftButton) {
            // The press found the row anywhere on its height; so does the double-click,
            // which the view would otherwise take, beside the last column, as a press on
            // empty space that clears the selection.
            const QPointF inFirst(owner_->firstColumnX(), event->position().y());
            QMouseEvent moved(event->type(), inFirst, event->scenePosition(),
                              event->globalPosition(), event->button(), event->buttons(),
                              event->modifiers(), event->pointingDevice());
            Base::mouseDoubleClickEvent(&moved);
        } else {
            Base::mouseDoubleClickEvent(event);
        }
        owner_->inDoubleClick_ = false;
        if (event->button() == Qt::LeftButton)
            emit owner_->DblClick();
    }

    // The list takes data from other programs only; it never moves its own items.
    void dragEnterEvent(QDragEnterEvent* event) override { accept(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { accept(event); }
    void dropEvent(QDropEvent* event) override {
        if (!accept(event))
            return;
        owner_->dropped(event);
    }

private:
    // File names are only ever copied or linked: a move would let the source delete them.
    bool accept(QDropEvent* event) {
        // Our own entry dragged back onto the list is not a new one.
        if (owner_->dragging_ || !event->mimeData()->hasUrls()) {
            event->ignore();
            return false;
        }
        if (event->possibleActions() & Qt::CopyAction)
            event->setDropAction(Qt::CopyAction);
        else if (event->possibleActions() & Qt::LinkAction)
            event->setDropAction(Qt::LinkAction);
        else {
            event->ignore();
            return false;
        }
        event->accept();
        return true;
    }

    ListView* owner_;
    QPersistentModelIndex dragFrom_;
    QPoint dragStart_;
};

ListView::ListView(QWidget* parent) : QWidget(parent), items_(new platform::ListItems(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    delegate_ = new ListViewDelegate(this);

    iconView_ = new InputView<QListView>(this);
    iconView_->setModel(items_);
    iconView_->setItemDelegate(delegate_);
    iconView_->setMovement(QListView::Static);
    iconView_->setResizeMode(QListView::Adjust);
    iconView_->setWrapping(true);
    iconView_->setUniformItemSizes(false);

    reportView_ = new InputView<QTreeView>(this);
    reportView_->setModel(items_);
    reportView_->setSelectionModel(iconView_->selectionModel());
    reportView_->setItemDelegate(delegate_);
    reportView_->setRootIsDecorated(false);
    reportView_->setItemsExpandable(false);
    reportView_->setUniformRowHeights(true);
    reportView_->setAllColumnsShowFocus(true);
    reportView_->setIconSize(QSize(16, 16));
    QHeaderView* header = reportView_->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(iconView_),
                                    static_cast<QAbstractItemView*>(reportView_)}) {
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setDragEnabled(false);
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        view->setDropIndicatorShown(false);
        view->setDragDropMode(QAbstractItemView::DropOnly);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        stack_->addWidget(view);
        connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
            if (ListItem* item = items_->ItemAt(index))
                emit ItemClick(item);
        });
    }
    setFocusProxy(reportView_);
    // What looks selected is what the commands act on: a drop highlight left on another
    // row (a press that was dragged on to another row moves the selection) goes.
    connect(iconView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!dropHighlight_.isValid())
            return;
        const QModelIndexList selected = iconView_->selectionModel()->selectedIndexes();
        if (selected.isEmpty() || selected.constFirst().row() != dropHighlight_.row())
            SetDropHighlight(nullptr);
    });

    connect(header, &QHeaderView::sectionClicked, this,
            [this](int logical) { emit ColumnClick(logical + 1); });
    connect(header, &QHeaderView::sectionResized, this, &ListView::columnResized);

    // Changed image lists redraw what shows; rows scrolled to later draw the new ones.
    connect(items_, &ListItems::PicturesChanged, this, [this] {
        iconView_->viewport()->update();
        reportView_->viewport()->update();
    });

    // The filter follows the items: new ones, changed texts, a reload and a sort.
    connect(items_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                if (filter_)
                    filterRows(first, last);
            });
    connect(items_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                if (filter_ && (roles.isEmpty() || roles.contains(Qt::DisplayRole)))
                    filterRows(from.row(), to.row());
            });
    connect(items_, &QAbstractItemModel::modelReset, this, [this] {
        // The views forget hidden rows on a reset.
        for (int row = 1; row <= items_->Count(); ++row)
            items_->Item(row)->hidden_ = false;
        reportBehind_ = iconBehind_ = false;
        if (filter_)
            filterRows(0, items_->Count() - 1);
    });
    connect(items_, &QAbstractItemModel::layoutChanged, this, [this] {
        if (filter_)
            filterRows(0, items_->Count() - 1);
    });

    // Until the columns are added the details view shows none. (Hidden sections would
    // lose the widths given before the list is first shown.)
    header->setMinimumSectionSize(0);
    for (int c = 0; c < platform::ListItems::ColumnCount; ++c)
        header->resizeSection(c, 0);
    header->hide();

    // The list view's column width follows the widest title; checked once per turn of the
    // event loop, however many items change.
    auto titlesChanged = [this] {
        if (view_ != lvwList || cellCheckPending_)
            return;
        cellCheckPending_ = true;
        QMetaObject::invokeMethod(this, &ListView::refreshListCell, Qt::QueuedConnection);
    };
    connect(items_, &QAbstractItemModel::rowsInserted, this, titlesChanged);
    connect(items_, &QAbstractItemModel::modelReset, this, titlesChanged);
    connect(items_, &QAbstractItemModel::dataChanged, this,
            [titlesChanged](const QModelIndex& first, const QModelIndex&, const QList<int>& roles) {
                if (first.column() == 0 && (roles.isEmpty() || roles.contains(Qt::DisplayRole)))
                    titlesChanged();
            });
    applyView();
}

void ListView::refreshListCell() {
    cellCheckPending_ = false;
    if (view_ != lvwList)
        return;
    const QSize cell = listCell();
    if (cell == delegate_->cell)
        return;
    delegate_->cell = cell;
    iconView_->setGridSize(cell + QSize(0, 2));
}

ListView::~ListView() = default;

void ListView::SetIcons(ListImages* i) {
    items_->SetIcons(i);
}
void ListView::SetSmallIcons(ListImages* i) {
    items_->SetSmallIcons(i);
}
ListImages* ListView::Icons() const {
    return items_->Icons();
}
ListImages* ListView::SmallIcons() const {
    return items_->SmallIcons();
}

void ListView::SetView(int view) {
    if (view < lvwIcon || view > lvwReport)
        throw RuntimeError("Invalid property value");
    view_ = view;
    applyView();
}

void ListView::applyView() {
    const bool hadFocus = stack_->currentWidget() && stack_->currentWidget()->hasFocus();
    // The view to be shown takes the rows the filter hid while the other one showed.
    if (bool& behind = view_ == lvwReport ? reportBehind_ : iconBehind_; behind) {
        behind = false;
        QAbstractItemView* next = view_ == lvwReport ? static_cast<QAbstractItemView*>(reportView_)
                                                     : static_cast<QAbstractItemView*>(iconView_);
        for (int row = 0; row < items_->Count(); ++row) {
            const bool hide = items_->Item(row + 1)->hidden_;
            const bool hidden = next == reportView_ ? reportView_->isRowHidden(row, QModelIndex())
                                                    : iconView_->isRowHidden(row);
            if (hidden != hide)
                setHidden(next, row, hide);
        }
    }
    delegate_->large = view_ == lvwIcon;
    delegate_->cell = QSize();
    if (view_ == lvwReport) {
        stack_->setCurrentWidget(reportView_);
        setFocusProxy(reportView_);
    } else {
        const int line = iconView_->fontMetrics().height();
        switch (view_) {
        case lvwIcon: // text under a 32 x 32 picture, in rows
            iconView_->setViewMode(QListView::IconMode);
            iconView_->setFlow(QListView::LeftToRight);
            iconView_->setIconSize(QSize(32, 32));
            iconView_->setGridSize(QSize(88, 32 + 2 * line + 12));
            // Room for the picture and two lines of the title: a longer one is cut short.
            delegate_->cell = QSize(86, 32 + 2 * line + 4);
            iconView_->setWordWrap(true);
            iconView_->setTextElideMode(Qt::ElideRight);
            iconView_->setSpacing(0);
            break;
        case lvwSmallIcon: // text beside a 16 x 16 picture, in rows
            iconView_->setViewMode(QListView::ListMode);
            iconView_->setFlow(QListView::LeftToRight);
            iconView_->setIconSize(QSize(16, 16));
            iconView_->setGridSize(QSize(168, qMax(18, line + 4)));
            delegate_->cell = iconView_->gridSize();
            iconView_->setWordWrap(false);
            iconView_->setTextElideMode(Qt::ElideRight);
            iconView_->setSpacing(0);
            break;
        default: // lvwList: the same items in columns, top to bottom
            iconView_->setViewMode(QListView::ListMode);
            iconView_->setFlow(QListView::TopToBottom);
            iconView_->setIconSize(QSize(16, 16));
            iconView_->setWordWrap(false);
            iconView_->setTextElideMode(Qt::ElideRight);
            iconView_->setSpacing(1);
            // Every column as wide as the widest item, as the list view's columns are.
            delegate_->cell = listCell();
            iconView_->setGridSize(delegate_->cell + QSize(0, 2));
            break;
        }
        // Setting the view mode resets these.
        iconView_->setUniformItemSizes(true);
        iconView_->setMovement(QListView::Static);
        iconView_->setWrapping(true);
        iconView_->setResizeMode(QListView::Adjust);
        iconView_->setDragEnabled(false);
        iconView_->setDragDropMode(QAbstractItemView::DropOnly);
        // A static list view refuses drops on its viewport; the list takes them in every
        // view.
        iconView_->setAcceptDrops(true);
        iconView_->viewport()->setAcceptDrops(true);
        stack_->setCurrentWidget(iconView_);
        setFocusProxy(iconView_);
        iconView_->doItemsLayout();
    }
    if (hadFocus)
        stack_->currentWidget()->setFocus();
}

QSize ListView::listCell() const {
    // The widest title is among the longest ones: count wide characters twice and measure
    // only the few longest, instead of laying out every title.
    constexpr int Candidates = 24;
    std::vector<std::pair<int, int>> longest; // weighted length, row
    const int count = items_->Count();
    for (int row = 0; row < count; ++row) {
        const QString& text = items_->Item(row + 1)->Text();
        int weight = 0;
        for (QChar c : QStringView(text).left(ListItems::DisplayLimit))
            weight += c.unicode() >= 0x1100 ? 2 : 1;
        if (int(longest.size()) < Candidates) {
            longest.emplace_back(weight, row);
            std::push_heap(longest.begin(), longest.end(), std::greater<>());
        } else if (weight > longest.front().first) {
            std::pop_heap(longest.begin(), longest.end(), std::greater<>());
            longest.back() = {weight, row};
            std::push_heap(longest.begin(), longest.end(), std::greater<>());
        }
    }
    QStyleOptionViewItem option;
    option.initFrom(iconView_);
    option.decorationSize = iconView_->iconSize();
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.textElideMode = Qt::ElideNone;
    QSize size(0, qMax(18, iconView_->fontMetrics().height() + 2));
    for (const auto& [weight, row] : longest)
        size = size.expandedTo(delegate_->ownSizeHint(option, items_->index(row, 0)));
    if (count == 0)
        size.setWidth(120);
    return size;
}

ListItem* ListView::SelectedItem() const {
    const QModelIndexList selected = iconView_->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : items_->ItemAt(selected.constFirst());
}

void ListView::SetSelectedItem(ListItem* item) {
    QItemSelectionModel* sel = iconView_->selectionModel();
    const QModelIndex index = items_->IndexOf(item);
    if (!index.isValid()) {
        sel->clearSelection();
        sel->clearCurrentIndex();
        return;
    }
    sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

ListItem* ListView::HitTest(float x, float y) const {
    QAbstractItemView* view = CurrentView();
    const QPoint here(TwipsToPixelsRounded(x), TwipsToPixelsRounded(y));
    const QPoint inViewport = view->viewport()->mapFrom(this, here);
    if (!view->viewport()->rect().contains(inViewport))
        return nullptr;
    return items_->ItemAt(view->indexAt(inViewport));
}

ListItem* ListView::DropHighlight() const {
    return items_->ItemAt(dropHighlight_);
}

void ListView::SetDropHighlight(ListItem* item) {
    const QModelIndex old = dropHighlight_;
    dropHighlight_ = items_->IndexOf(item);
    if (old.isValid() || dropHighlight_.isValid()) {
        iconView_->viewport()->update();
        reportView_->viewport()->update();
    }
}

void ListView::SetSortKey(int key) {
    if (key < 0 || key >= platform::ListItems::ColumnCount)
        throw RuntimeError("Invalid property value");
    sortKey_ = key;
    if (sorted_)
        sortNow();
}

void ListView::SetSortOrder(int order) {
    if (order != 0 && order != 1)
        throw RuntimeError("Invalid property value");
    sortOrder_ = order;
    if (sorted_)
        sortNow();
}

void ListView::SetSorted(bool sorted) {
    sorted_ = sorted;
    if (sorted_)
        sortNow();
}

void ListView::sortNow() {
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    items_->Sort(sortKey_, sortOrder_ == 1, collator);
}

int ListView::ColumnHeadersCount() const {
    return int(headers_.size());
}

void ListView::AddColumnHeader(const QString& text) {
    if (headers_.size() >= platform::ListItems::ColumnCount)
        throw RuntimeError("Invalid column count");
    const int column = int(headers_.size());
    headers_ << text;
    items_->SetHeaderTexts(headers_);
    reportView_->header()->show();
    SetColumnWidth(column + 1, DefaultColumnWidth);
}

double ListView::ColumnWidth(int index) const {
    if (index < 1 || index > ColumnHeadersCount())
        throw RuntimeError("Index out of bounds");
    return widthsTwips_[index - 1];
}

void ListView::SetColumnWidth(int index, double twips) {
    if (index < 1 || index > ColumnHeadersCount())
        throw RuntimeError("Index out of bounds");
    if (twips < 0)
        throw RuntimeError("Invalid property value");
    // The width is kept in twips as given, so that it reads back unchanged; the header
    // shows the nearest whole pixel.
    widthsTwips_[index - 1] = twips;
    settingWidth_ = true;
    reportView_->header()->resizeSection(index - 1, TwipsToPixelsRounded(twips));
    settingWidth_ = false;
}

void ListView::columnResized(int logical, int newSize) {
    if (settingWidth_ || logical < 0 || logical >= ColumnHeadersCount())
        return;
    widthsTwips_[logical] = PixelsToTwips(newSize);
}

QAbstractItemView* ListView::CurrentView() const {
    return view_ == lvwReport ? static_cast<QAbstractItemView*>(reportView_)
                      : static_cast<QAbstractItemView*>(iconView_);
}

void ListView::pointerPressed(QAbstractItemView* view, QMouseEvent* event) {
    const Qt::MouseButtons b = event->buttons() | event->button();
    const int mask = (b & Qt::LeftButton ? vbLeftButton : 0) |
                     (b & Qt::RightButton ? vbRightButton : 0) |
                     (b & Qt::MiddleButton ? vbMiddleButton : 0);
    if (!mask)
        return;
    const QPointF here = view->viewport()->mapTo(this, event->position().toPoint());
    emit MouseDown(mask, ShiftMask(event->modifiers()), float(PixelsToTwips(here.x())),
                   float(PixelsToTwips(here.y())));
}

void ListView::dropped(QDropEvent* event) {
    QStringList files;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << QDir::toNativeSeparators(QDir::cleanPath(url.toLocalFile()));
    const bool hasFiles = !files.isEmpty();
    emit OLEDragDrop(DataObject(files, hasFiles));
}

void ListView::SetRowFilter(std::function<bool(const ListItem&)> shown) {
    const bool had = bool(filter_);
    textFilter_.reset();
    filter_ = std::move(shown);
    if (filter_ || had)
        filterRows(0, items_->Count() - 1);
}

void ListView::SetTextFilter(const QString& foldedNeedle) {
    if (foldedNeedle.isEmpty()) {
        SetRowFilter({});
        return;
    }
    const std::optional<QString> before = textFilter_;
    textFilter_ = foldedNeedle;
    filter_ = [items = items_, foldedNeedle](const ListItem& item) {
        return items->Folded(item, 0).contains(foldedNeedle) ||
               items->Folded(item, 1).contains(foldedNeedle);
    };
    // What a longer needle finds, the shorter one found too.
    const bool narrower = before && foldedNeedle.contains(*before);
    const bool wider = before && before->contains(foldedNeedle);
    filterRows(0, items_->Count() - 1, narrower, wider && !narrower);
}

void ListView::setHidden(QAbstractItemView* view, int row, bool hide) {
    if (view == reportView_)
        reportView_->setRowHidden(row, QModelIndex(), hide);
    else
        iconView_->setRowHidden(row, hide);
}

void ListView::filterRows(int first, int last, bool onlyShown, bool onlyHidden) {
    last = qMin(last, items_->Count() - 1);
    QAbstractItemView* shown = CurrentView();
    bool changed = false;
    for (int row = qMax(first, 0); row <= last; ++row) {
        ListItem* item = items_->Item(row + 1);
        const bool hidden = item->hidden_;
        if ((onlyShown && hidden) || (onlyHidden && !hidden))
            continue;
        const bool hide = filter_ && !filter_(*item);
        if (hidden != hide) {
            item->hidden_ = hide;
            setHidden(shown, row, hide);
            changed = true;
        }
    }
    if (changed)
        (shown == reportView_ ? iconBehind_ : reportBehind_) = true;
    // Commands act on the selected item: never on one the user cannot see.
    if (ListItem* item = SelectedItem(); item && RowHidden(*item))
        SetSelectedItem(nullptr);
    if (ListItem* item = DropHighlight(); item && RowHidden(*item))
        SetDropHighlight(nullptr);
}

bool ListView::RowHidden(const ListItem& item) const {
    return item.hidden_;
}

int ListView::ShownCount() const {
    if (!filter_)
        return items_->Count();
    int shown = 0;
    for (int row = 1; row <= items_->Count(); ++row)
        if (!items_->Item(row)->hidden_)
            ++shown;
    return shown;
}

void ListView::SetDragFile(std::function<QString(const ListItem&)> fileOf) {
    dragFile_ = std::move(fileOf);
}

QMimeData* ListView::DragData(const ListItem& item) const {
    const QString file = dragFile_ ? dragFile_(item) : QString();
    if (file.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file)});
    data->setText(file);
    return data;
}

bool ListView::startDragOut(QAbstractItemView* view, const QModelIndex& index) {
    const ListItem* item = items_->ItemAt(index);
    QMimeData* data = item ? DragData(*item) : nullptr;
    if (!data)
        return false;
    auto* drag = new QDrag(view);
    drag->setMimeData(data);
    const QIcon icon = qvariant_cast<QIcon>(items_->data(items_->IndexOf(item), ListItems::LargeIconRole));
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(32, 32));
    dragging_ = true;
    // Never a move: the entry and its file stay where they are.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    dragging_ = false;
    return true;
}

int ListView::firstColumnX() const {
    // 30 twips into the list, as the press's hit point.
    return reportView_->viewport()->mapFrom(this, QPoint(TwipsToPixelsRounded(30), 0)).x();
}

bool ListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        QAbstractItemView* view = CurrentView();
        if (watched == view->viewport()) {
            // The whole text of a title (or of any cell) that is shown cut short.
            const auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = view->indexAt(help->pos());
            if (index.isValid() && delegate_->elided(view, index))
                QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(),
                                   view->viewport(), view->visualRect(index));
            else
                QToolTip::hideText();
            return true;
        }
    }
    // Keys are taken before the view handles them, Tab included (which would otherwise
    // only move the focus).
    if (event->type() == QEvent::KeyPress && (watched == iconView_ || watched == reportView_)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        emit KeyDown(KeyCode(*key), ShiftMask(key->modifiers()));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace platform
