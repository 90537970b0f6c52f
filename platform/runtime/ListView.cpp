#include "platform/runtime/ListView.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Keyboard.h"
#include "platform/runtime/ListAccessible.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/Screen.h"
#include "platform/runtime/ShownRows.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSemaphore>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

namespace {
constexpr double DefaultColumnWidth = 1500;

// The height of a large-icon cell `width` pixels wide whose title room, under the 32-pixel
// picture, holds exactly two lines. The style draws a further line that shows by half or
// more, so a room of two lines and a few pixels more would show the top of a third one.
// The lines are measured as the text is laid out (a Japanese face stands in for the
// application font's missing characters, with a height of its own).
int largeCellHeight(const QListView& view, int width) {
    QTextLayout layout(QStringLiteral("あAg"), view.font());
    layout.beginLayout();
    const QTextLine first = layout.createLine();
    layout.endLayout();
    const int line = int(std::ceil(first.height()));
    QStyleOptionViewItem opt;
    opt.initFrom(view.viewport());
    opt.font = view.font();
    opt.fontMetrics = QFontMetrics(view.font());
    opt.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration |
                   QStyleOptionViewItem::WrapText;
    opt.decorationPosition = QStyleOptionViewItem::Top;
    opt.decorationSize = QSize(32, 32);
    opt.displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    // A title of many lines takes all the room there is.
    opt.text = QString(64, QChar(0x3042));
    const int probe = 32 + 4 * line;
    opt.rect = QRect(0, 0, width, probe);
    const QRect room = view.style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, &view);
    return probe - room.height() + 2 * line;
}
} // namespace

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
    // The style draws every line whose top lies within the title's room, the last one cut
    // at the room's foot: a room a little taller than two lines shows a sliver of a third.
    // The room is cut to the height of the title's first two lines, as the style lays them
    // out, so that only whole lines show and the second ends in an ellipsis when more follow.
    QRect wholeLines(const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.features |= QStyleOptionViewItem::WrapText;
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        QTextLayout layout(opt.text, opt.font);
        layout.setTextOption(wrap);
        layout.beginLayout();
        qreal twoLines = 0;
        for (int i = 0; i < 2; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(room.width() - 2 * margin);
            twoLines += line.height();
        }
        layout.endLayout();
        QRect r = option.rect;
        const int extra = room.height() - int(std::ceil(twoLines));
        if (extra > 0)
            r.setHeight(r.height() - extra);
        return r;
    }

    // An item is drawn within its cell; a large icon's also where the view gives it a
    // taller grid place.
    QRect cellRect(QRect r) const {
        if (cell.isValid() && r.width() > cell.width())
            r.setWidth(cell.width());
        if (large && cell.isValid() && r.height() > cell.height())
            r.setHeight(cell.height());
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
        if (large)
            opt.rect = wholeLines(opt, index);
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

    // The list takes files from other programs, and its own items to another place.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (owner_->dragging_)
            arrange(event);
        else
            accept(event);
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!owner_->dragging_) {
            accept(event);
            return;
        }
        arrange(event);
        // Near an edge the list scrolls, so that an item can travel far.
        const QPoint pos = event->position().toPoint();
        const int margin = this->autoScrollMargin();
        const QRect inner = this->viewport()->rect().adjusted(margin, margin, -margin, -margin);
        if (!inner.contains(pos))
            this->startAutoScroll();
    }
    void dragLeaveEvent(QDragLeaveEvent* event) override {
        owner_->setDropMark(-1, -1, false);
        Base::dragLeaveEvent(event);
    }
    void dropEvent(QDropEvent* event) override {
        if (owner_->dragging_) {
            if (arrange(event))
                owner_->movedTo_ = owner_->dropRow_;
            owner_->setDropMark(-1, -1, false);
            return;
        }
        if (!accept(event))
            return;
        owner_->dropped(event);
    }
    void paintEvent(QPaintEvent* event) override {
        Base::paintEvent(event);
        owner_->paintDropMark(this);
    }

private:
    // Our own items over the list: the place they would go to is marked.
    bool arrange(QDropEvent* event) {
        int markRow = -1;
        bool markAfter = false;
        const int row = owner_->dropRowAt(this, event->position().toPoint(), markRow, markAfter);
        owner_->setDropMark(row, markRow, markAfter);
        if (row < 0) {
            event->ignore();
            return false;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }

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

ListView::ListView(QWidget* parent)
    : QWidget(parent), items_(new platform::ListItems(this)), shown_(new ShownRows(items_, this)) {
    items_->SetShownRows(shown_);
    passTimer_ = new QTimer(this);
    passTimer_->setSingleShot(true);
    passTimer_->setInterval(0);
    connect(passTimer_, &QTimer::timeout, this, [this] { runPass(SliceMs); });
    // The filter looks at a long list on several threads while the window waits for it:
    // each thread takes rows of its own.
    filterPool_ = new QThreadPool(this);
    filterPool_->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 7));
    foldTimer_ = new QTimer(this);
    foldTimer_->setSingleShot(true);
    foldTimer_->setInterval(0);
    connect(foldTimer_, &QTimer::timeout, this, [this] {
        // A block of rows a turn of the event loop: input waits no longer. Rows that move
        // meanwhile are at worst folded by the filter's first key itself.
        const int count = items_->Count();
        const int to =
            int(std::min<qint64>(count, qint64(foldNext_) + BlockRows * piecesFor(count)));
        forRows(foldNext_, to, [this](int, int first, int end) {
            for (int row = first; row < end; ++row) {
                const ListItem& item = *items_->Item(row + 1);
                items_->Folded(item, 0);
                items_->Folded(item, 1);
            }
        });
        foldNext_ = to;
        if (foldNext_ < count)
            foldTimer_->start();
    });
    InstallAccessibleInterfaces();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    delegate_ = new ListViewDelegate(this);

    iconView_ = new InputView<QListView>(this);
    iconView_->setObjectName(QLatin1String(ViewObjectName));
    iconView_->setModel(shown_);
    iconView_->setItemDelegate(delegate_);
    iconView_->setMovement(QListView::Static);
    iconView_->setResizeMode(QListView::Adjust);
    iconView_->setWrapping(true);
    iconView_->setUniformItemSizes(false);

    reportView_ = new InputView<QTreeView>(this);
    reportView_->setObjectName(QLatin1String(ViewObjectName));
    reportView_->setModel(shown_);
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
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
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
    // A rubber band selects in the icon views.
    iconView_->setSelectionRectVisible(true);
    setFocusProxy(reportView_);
    // What looks selected is what the commands act on: a drop highlight left on a row
    // that is not selected (a press that was dragged on to another row moves the
    // selection) goes.
    connect(iconView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!dropHighlight_.isValid())
            return;
        if (!iconView_->selectionModel()->isSelected(
                dropHighlight_.sibling(dropHighlight_.row(), 0)))
            SetDropHighlight(nullptr);
    });

    // The commands act on the selected item, and a screen reader announces the current
    // one: while the list has the focus they are the same.
    connect(iconView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { keepCurrentSelected(false); });
    header->viewport()->installEventFilter(this);

    connect(header, &QHeaderView::sectionClicked, this,
            [this](int logical) { emit ColumnClick(logical + 1); });
    connect(header, &QHeaderView::sectionResized, this, &ListView::columnResized);

    // Changed image lists redraw what shows; rows scrolled to later draw the new ones.
    connect(items_, &ListItems::PicturesChanged, this, [this] {
        iconView_->viewport()->update();
        reportView_->viewport()->update();
    });

    // The rows shown follow the items through the filter's rule (ShownRows); a filter still
    // being worked out follows them too: rows it has passed are looked at again when they
    // are new or change, and a new order or a new list starts it again.
    connect(items_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                if (!pass_)
                    return;
                const int n = last - first + 1;
                if (first >= pass_->next)
                    return;
                pass_->next += n;
                for (int row = first; row <= last; ++row) {
                    ListItem& item = *items_->Item(row + 1);
                    item.wanted_ = !pass_->rule(item);
                }
            });
    connect(items_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                if (!pass_)
                    return;
                if (last < pass_->next)
                    pass_->next -= last - first + 1;
                else if (first < pass_->next)
                    pass_->next = first;
            });
    connect(items_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                if (!pass_ || !(roles.isEmpty() || roles.contains(Qt::DisplayRole)))
                    return;
                for (int row = from.row(); row <= to.row() && row < pass_->next; ++row) {
                    ListItem& item = *items_->Item(row + 1);
                    item.wanted_ = !pass_->rule(item);
                }
            });
    auto restartPass = [this] {
        if (pass_)
            pass_->next = 0;
    };
    connect(items_, &QAbstractItemModel::layoutChanged, this, restartPass);
    connect(items_, &QAbstractItemModel::modelReset, this, restartPass);

    connect(shown_, &ShownRows::RowsFlipped, this, &ListView::RowsShownChanged);
    sideScrollBar();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(shown_, signal, this, &ListView::sideScrollBar);
    connect(shown_, &QAbstractItemModel::layoutChanged, this, &ListView::sideScrollBar);
    connect(shown_, &QAbstractItemModel::modelReset, this, &ListView::sideScrollBar);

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

ListView::~ListView() {
    stopSort();
}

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
    delegate_->large = view_ == lvwIcon;
    delegate_->cell = QSize();
    if (view_ == lvwReport) {
        stack_->setCurrentWidget(reportView_);
        setFocusProxy(reportView_);
    } else {
        const int line = iconView_->fontMetrics().height();
        // The cells hold as many characters as at the default 9 points and 96 DPI: they
        // grow with a larger application font or logical DPI.
        const double grow = FontScale() * std::max(1.0, iconView_->logicalDpiY() / 96.0);
        const int iconWidth = int(std::lround(88 * grow));
        const int smallWidth = int(std::lround(168 * grow));
        switch (view_) {
        case lvwIcon: // text under a 32 x 32 picture, in rows
            iconView_->setViewMode(QListView::IconMode);
            iconView_->setFlow(QListView::LeftToRight);
            iconView_->setIconSize(QSize(32, 32));
            // Room for the picture and two whole lines of the title: a longer one is cut
            // short with an ellipsis, and no sliver of a third line shows below.
            delegate_->cell = QSize(iconWidth - 2, largeCellHeight(*iconView_, iconWidth - 2));
            iconView_->setGridSize(QSize(iconWidth, delegate_->cell.height() + 8));
            iconView_->setWordWrap(true);
            iconView_->setTextElideMode(Qt::ElideRight);
            iconView_->setSpacing(0);
            break;
        case lvwSmallIcon: // text beside a 16 x 16 picture, in rows
            iconView_->setViewMode(QListView::ListMode);
            iconView_->setFlow(QListView::LeftToRight);
            iconView_->setIconSize(QSize(16, 16));
            iconView_->setGridSize(QSize(smallWidth, qMax(18, line + 4)));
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
    const QItemSelectionModel* sel = iconView_->selectionModel();
    const QModelIndex current = sel->currentIndex();
    if (current.isValid() && sel->isSelected(current.siblingAtColumn(0)))
        return items_->ItemAt(current);
    const QList<ListItem*> selected = SelectedItems();
    return selected.isEmpty() ? nullptr : selected.constFirst();
}

QList<ListItem*> ListView::SelectedItems() const {
    const QItemSelection selection = iconView_->selectionModel()->selection();
    std::vector<char> rows(size_t(items_->Count()), 0);
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (const int listRow = shown_->SourceRow(row); listRow >= 0)
                rows[size_t(listRow)] = 1;
    QList<ListItem*> items;
    for (int row = 0; row < items_->Count(); ++row)
        if (rows[size_t(row)] && !hiddenRow(row))
            items << items_->Item(row + 1);
    return items;
}

bool ListView::IsSelected(const ListItem& item) const {
    return iconView_->selectionModel()->isSelected(items_->IndexOf(&item));
}

void ListView::SetCurrentItem(ListItem* item) {
    const QModelIndex index = items_->IndexOf(item);
    if (index.isValid())
        iconView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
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

namespace {
// Texts compared as a Japanese reader expects: locale-aware, without regard to case.
QCollator listCollator() {
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    return collator;
}
} // namespace

void ListView::sortNow() {
    const QCollator collator = listCollator();
    // The latest request is the one that counts: one under way gives way to it.
    stopSort();
    if (items_->Count() < sortWorkerFrom_) {
        items_->Sort(sortKey_, sortOrder_ == 1, collator);
        return;
    }
    sortColumn_ = sortKey_;
    sortDescending_ = sortOrder_ == 1;
    startSort(items_->PrepareSort(sortColumn_, sortDescending_, collator));
}

void ListView::startSort(std::shared_ptr<SortJob> job) {
    sortJob_ = job;
    sortThread_ = std::thread([this, job] {
        ListItems::OrderSort(*job);
        QMetaObject::invokeMethod(
            this, [this, job] { sortFound(job); }, Qt::QueuedConnection);
    });
}

void ListView::sortFound(const std::shared_ptr<SortJob>& job) {
    if (job != sortJob_)
        return;
    if (sortThread_.joinable())
        sortThread_.join();
    // A new list (cleared or filled anew meanwhile) is shown in its own order.
    if (items_->ApplySort(*job) || !items_->SameList(*job)) {
        sortJob_.reset();
        return;
    }
    // The list changed while the order was found: found again for the list as it is now,
    // with the keys already made.
    startSort(items_->PrepareSort(sortColumn_, sortDescending_, listCollator()));
}

void ListView::stopSort() {
    if (sortJob_)
        ListItems::CancelSort(*sortJob_);
    if (sortThread_.joinable())
        sortThread_.join();
    sortJob_.reset();
}

void ListView::SetSortOnWorker(int count) {
    sortWorkerFrom_ = qMax(0, count);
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
    const bool had = bool(filter_) || pass_;
    pass_.reset();
    passTimer_->stop();
    textFilter_.reset();
    filter_ = std::move(shown);
    if (!filter_ && !had)
        return;
    if (filter_) {
        // A rule of the caller's, asked on this thread alone.
        for (int row = 1; row <= items_->Count(); ++row) {
            ListItem& item = *items_->Item(row);
            item.wanted_ = !filter_(item);
        }
    } else {
        forRows(0, items_->Count(), [this](int, int from, int to) {
            for (int row = from; row < to; ++row)
                items_->Item(row + 1)->wanted_ = false;
        });
    }
    finishPass();
}

void ListView::SetTextFilter(const QString& foldedNeedle) {
    if (foldedNeedle.isEmpty()) {
        SetRowFilter({});
        return;
    }
    foldTimer_->stop(); // the pass folds what it looks at
    Pass pass;
    pass.needle = foldedNeedle;
    pass.rule = [items = items_, foldedNeedle](const ListItem& item) {
        return items->Folded(item, 0).contains(foldedNeedle) ||
               items->Folded(item, 1).contains(foldedNeedle);
    };
    // Measured against what the views show now (a pass still under way is given up):
    // what a longer needle finds, the shorter one found too.
    if (textFilter_) {
        pass.narrower = foldedNeedle.contains(*textFilter_);
        pass.wider = !pass.narrower && textFilter_->contains(foldedNeedle);
    }
    pass_ = std::move(pass);
    runPass(FirstSliceMs);
}

void ListView::PrepareTextFilter() {
    if (foldTimer_->isActive() || pass_)
        return;
    foldNext_ = 0;
    foldTimer_->start();
}

void ListView::SetFilterSlice(int rows) {
    sliceRows_ = qMax(0, rows);
}

int ListView::piecesFor(int rows) const {
    return std::clamp(rows / MinPieceRows, 1, filterPool_->maxThreadCount() + 1);
}

void ListView::forRows(int from, int to, const std::function<void(int, int, int)>& work) {
    const int rows = to - from;
    if (rows <= 0)
        return;
    const int pieces = piecesFor(rows);
    auto bound = [&](int piece) { return from + int(qint64(rows) * piece / pieces); };
    QSemaphore done;
    for (int piece = 1; piece < pieces; ++piece)
        filterPool_->start([&work, &done, piece, a = bound(piece), b = bound(piece + 1)] {
            work(piece, a, b);
            done.release();
        });
    work(0, from, bound(1));
    done.acquire(pieces - 1);
}

void ListView::runPass(int budgetMs) {
    if (!pass_)
        return;
    QElapsedTimer clock;
    clock.start();
    const Pass& pass = *pass_;
    const auto look = [this, &pass](int, int from, int to) {
        for (int row = from; row < to; ++row) {
            ListItem& item = *items_->Item(row + 1);
            if (pass.narrower && item.hidden_)
                item.wanted_ = true;
            else if (pass.wider && !item.hidden_)
                item.wanted_ = false;
            else
                item.wanted_ = !pass.rule(item);
        }
    };
    const int count = items_->Count();
    // Blocks of rows until the time is up (or, when set, one slice of so many rows).
    const int block = sliceRows_ > 0 ? sliceRows_ : BlockRows * piecesFor(count);
    while (pass_->next < count) {
        const int to = int(std::min<qint64>(count, qint64(pass_->next) + block));
        forRows(pass_->next, to, look);
        pass_->next = to;
        if (sliceRows_ > 0 || clock.elapsed() >= budgetMs)
            break;
    }
    if (pass_->next < count) {
        passTimer_->start();
        return;
    }
    filter_ = std::move(pass_->rule);
    textFilter_ = std::move(pass_->needle);
    pass_.reset();
    finishPass();
}

void ListView::finishPass() {
    passTimer_->stop();
    // The rows to show, found piece by piece in list order.
    const int count = items_->Count();
    std::vector<std::vector<int>> shownOf(size_t(piecesFor(count)));
    std::vector<char> changedIn(shownOf.size(), 0);
    const bool filtering = bool(filter_);
    forRows(0, count, [&](int piece, int from, int to) {
        std::vector<int>& shown = shownOf[size_t(piece)];
        if (filtering)
            shown.reserve(size_t(to - from));
        bool changed = false;
        for (int row = from; row < to; ++row) {
            ListItem& item = *items_->Item(row + 1);
            if (item.hidden_ != item.wanted_) {
                item.hidden_ = item.wanted_;
                changed = true;
            }
            if (filtering && !item.hidden_)
                shown.push_back(row);
        }
        changedIn[size_t(piece)] = changed;
    });
    const bool changed = std::find(changedIn.begin(), changedIn.end(), 1) != changedIn.end();
    // One change of layout for the views however many rows come and go; the selected and
    // current items the filter hides lose that state with it, so that no command acts on
    // an item the user cannot see.
    const bool wasAll = !shown_->Filtering();
    shown_->SetRule(filter_);
    if (changed || wasAll != !filter_) {
        std::vector<int> rows;
        if (filtering) {
            size_t total = 0;
            for (const std::vector<int>& shown : shownOf)
                total += shown.size();
            rows.reserve(total);
            for (const std::vector<int>& shown : shownOf)
                rows.insert(rows.end(), shown.begin(), shown.end());
        }
        // The selection is carried across here, as the list's rows it holds, and not by
        // the selection model, which would hold every selected row in a persistent index
        // through the change (and, with every row selected, selects whatever shows after
        // it, rows the filter brings back too).
        QItemSelectionModel* sel = iconView_->selectionModel();
        std::vector<int> selected;
        for (const QItemSelectionRange& range : sel->selection())
            for (int row = range.top(); row <= range.bottom(); ++row)
                selected.push_back(shown_->SourceRow(row));
        std::sort(selected.begin(), selected.end());
        selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
        {
            const QSignalBlocker quiet(sel);
            sel->clearSelection();
        }
        shown_->Apply(std::move(rows));
        // What stays shown stays selected, in runs of consecutive shown rows; the views
        // draw it with the new layout.
        QItemSelection kept;
        const int last = ListItems::ColumnCount - 1;
        int from = -1, to = -1;
        for (int row : selected) {
            if (row < 0 || items_->Item(row + 1)->hidden_)
                continue;
            const int at = shown_->mapFromSource(items_->index(row, 0)).row();
            if (from < 0 || at != to + 1) {
                if (from >= 0)
                    kept.append(
                        QItemSelectionRange(shown_->index(from, 0), shown_->index(to, last)));
                from = at;
            }
            to = at;
        }
        if (from >= 0)
            kept.append(QItemSelectionRange(shown_->index(from, 0), shown_->index(to, last)));
        if (!kept.isEmpty()) {
            const QSignalBlocker quiet(sel);
            sel->select(kept, QItemSelectionModel::Select);
        }
    }
    if (changed)
        emit RowsShownChanged();
    if (ListItem* item = DropHighlight(); item && RowHidden(*item))
        SetDropHighlight(nullptr);
    sideScrollBar();
}

void ListView::sideScrollBar() {
    // An empty details view (or one whose filter shows no row) has nothing to scroll
    // sideways but its header: no scroll bar then, however wide the columns are.
    const bool empty = ShownCount() == 0;
    reportView_->setHorizontalScrollBarPolicy(empty ? Qt::ScrollBarAlwaysOff
                                                    : Qt::ScrollBarAsNeeded);
    if (empty)
        reportView_->horizontalScrollBar()->setValue(0);
}

bool ListView::RowHidden(const ListItem& item) const {
    return item.hidden_;
}

bool ListView::hiddenRow(int row) const {
    const ListItem* item = items_->Item(row + 1);
    return item && item->hidden_;
}

int ListView::ShownCount() const {
    return shown_->rowCount();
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

QMimeData* ListView::DragData(const QList<ListItem*>& items) const {
    QList<QUrl> urls;
    QStringList files;
    for (const ListItem* item : items) {
        const QString file = item && dragFile_ ? dragFile_(*item) : QString();
        if (file.isEmpty())
            continue;
        urls << QUrl::fromLocalFile(file);
        files << file;
    }
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setText(files.join(QLatin1Char('\n')));
    return data;
}

bool ListView::startDragOut(QAbstractItemView* view, const QModelIndex& index) {
    ListItem* item = items_->ItemAt(index);
    if (!item)
        return false;
    // A press on one of the selected items drags them all; on another item, that one.
    QList<ListItem*> carried;
    if (iconView_->selectionModel()->isSelected(items_->IndexOf(item)))
        carried = SelectedItems();
    if (!carried.contains(item))
        carried = {item};
    // Items without a file to hand over can still be moved within the list.
    dragAbandoned_ = false;
    QMimeData* data = carried.size() == 1 ? DragData(*item) : DragData(carried);
    // Given up while its files were looked up, or the button let go meanwhile: no drag, since
    // one started without a pressed button would wait for a release that never comes.
    if (std::exchange(dragAbandoned_, false) ||
        !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        delete data;
        return true;
    }
    if (!data)
        data = new QMimeData;
    QStringList keys;
    for (const ListItem* c : std::as_const(carried))
        keys << c->Key();
    auto* drag = new QDrag(view);
    drag->setMimeData(data);
    const QIcon icon = qvariant_cast<QIcon>(items_->data(items_->IndexOf(item), ListItems::LargeIconRole));
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(32, 32));
    dragging_ = true;
    movedTo_ = -1;
    // Never a move for other programs: the entry and its file stay where they are.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    dragging_ = false;
    setDropMark(-1, -1, false);
    const int to = std::exchange(movedTo_, -1);
    if (to < 0 || to > items_->Count())
        return true;
    // The list may have changed during the drag: the items are found again by key.
    QList<int> indexes;
    for (const QString& key : std::as_const(keys))
        if (const ListItem* moved = items_->Find(key))
            indexes << moved->Index();
    if (!indexes.isEmpty())
        emit MoveDrop(indexes, to + 1);
    return true;
}

int ListView::lastShownRow() const {
    return shown_->SourceRow(shown_->rowCount() - 1);
}

int ListView::dropRowAt(QAbstractItemView* view, const QPoint& at, int& markRow,
                        bool& markAfter) const {
    markRow = -1;
    markAfter = false;
    // The details view finds a row anywhere on its height, as a press does.
    const QPoint pos = view_ == lvwReport ? QPoint(firstColumnX(), at.y()) : at;
    // Rows stand one under the other in the details view and in the columns of the
    // list view; side by side in the two icon views.
    const bool vertical = view_ == lvwReport || view_ == lvwList;
    QModelIndex index = view->indexAt(pos);
    // The grid leaves a few pixels between the items.
    for (const QPoint step : {QPoint(4, 0), QPoint(-4, 0), QPoint(0, 4), QPoint(0, -4)})
        if (!index.isValid())
            index = view->indexAt(pos + step);
    if (index.isValid()) {
        const QRect r = view->visualRect(index);
        markRow = shown_->SourceRow(index.row());
        markAfter = vertical ? pos.y() >= r.center().y() : pos.x() >= r.center().x();
        return markRow + (markAfter ? 1 : 0);
    }
    // Past the last item: to the end.
    const int last = lastShownRow();
    if (last < 0)
        return -1;
    const QRect r = view->visualRect(items_->IndexOf(items_->Item(last + 1)));
    bool beyond = false;
    if (view_ == lvwReport)
        beyond = pos.y() > r.bottom();
    else if (view_ == lvwList)
        beyond = pos.x() > r.right() || (pos.x() >= r.left() && pos.y() > r.bottom());
    else
        beyond = pos.y() > r.bottom() || (pos.y() >= r.top() && pos.x() > r.right());
    if (!beyond)
        return -1;
    markRow = last;
    markAfter = true;
    return last + 1;
}

void ListView::setDropMark(int row, int markRow, bool markAfter) {
    if (row == dropRow_ && markRow == markRow_ && markAfter == markAfter_)
        return;
    dropRow_ = row;
    markRow_ = markRow;
    markAfter_ = markAfter;
    CurrentView()->viewport()->update();
}

void ListView::paintDropMark(QAbstractItemView* view) {
    if (!dragging_ || markRow_ < 0 || markRow_ >= items_->Count() || view != CurrentView())
        return;
    QRect r = view->visualRect(items_->IndexOf(items_->Item(markRow_ + 1)));
    if (r.isEmpty())
        return;
    QPainter painter(view->viewport());
    QPen pen(view->palette().color(QPalette::Active, QPalette::Highlight), 2);
    painter.setPen(pen);
    if (view_ == lvwReport || view_ == lvwList) {
        if (view_ == lvwReport)
            r = QRect(0, r.top(), view->viewport()->width(), r.height());
        const int y = markAfter_ ? r.bottom() : r.top() + 1;
        painter.drawLine(r.left(), y, r.right(), y);
        painter.drawLine(r.left(), y - 3, r.left(), y + 3);
        painter.drawLine(r.right(), y - 3, r.right(), y + 3);
    } else {
        const int x = markAfter_ ? r.right() : r.left() + 1;
        painter.drawLine(x, r.top(), x, r.bottom());
        painter.drawLine(x - 3, r.top(), x + 3, r.top());
        painter.drawLine(x - 3, r.bottom(), x + 3, r.bottom());
    }
}

void ListView::moveByKey(int step) {
    const QList<ListItem*> selected = SelectedItems();
    if (selected.isEmpty())
        return;
    QList<int> indexes;
    for (const ListItem* item : selected)
        indexes << item->Index();
    // One place: before the shown item ahead of the first, or after the one behind the
    // last.
    int row = step < 0 ? indexes.constFirst() - 2 : indexes.constLast();
    while (row >= 0 && row < items_->Count() && hiddenRow(row))
        row += step < 0 ? -1 : 1;
    if (row < 0 || row >= items_->Count())
        return;
    emit MoveDrop(indexes, step < 0 ? row + 1 : row + 2);
    if (const QModelIndex current = iconView_->selectionModel()->currentIndex(); current.isValid())
        CurrentView()->scrollTo(current);
}

int ListView::firstColumnX() const {
    // 30 twips into the list, as the press's hit point.
    return reportView_->viewport()->mapFrom(this, QPoint(TwipsToPixelsRounded(30), 0)).x();
}

void ListView::SetAccessibleName(const QString& name) {
    setAccessibleName(name);
    iconView_->setAccessibleName(name);
    reportView_->setAccessibleName(name);
}

void ListView::SetColumnToolTip(int index, const QString& text) {
    if (index < 1 || index > platform::ListItems::ColumnCount)
        throw RuntimeError("Index out of bounds");
    while (headerTips_.size() < index)
        headerTips_ << QString();
    headerTips_[index - 1] = text;
}

QString ListView::ColumnToolTip(int index) const {
    return index >= 1 && index <= headerTips_.size() ? headerTips_[index - 1] : QString();
}

void ListView::ClickColumn(int index) {
    if (index < 1 || index > ColumnHeadersCount())
        throw RuntimeError("Index out of bounds");
    emit ColumnClick(index);
}

void ListView::keepCurrentSelected(bool takingFocus) {
    QItemSelectionModel* sel = iconView_->selectionModel();
    const QModelIndex current = sel->currentIndex();
    if (!CurrentView()->hasFocus())
        return;
    if (!current.isValid()) {
        if (!takingFocus)
            return;
        // The list takes the focus with no current item: its first shown one becomes
        // current and selected, so that what a screen reader announces is what F2,
        // Delete and Enter act on.
        if (shown_->rowCount() > 0)
            sel->setCurrentIndex(shown_->index(0, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
    // Ctrl with the arrows moves the current item on its own, to pick more than one.
    if (!sel->isRowSelected(current.row(), QModelIndex()) &&
        !(QApplication::keyboardModifiers() & Qt::ControlModifier))
        sel->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool ListView::eventFilter(QObject* watched, QEvent* event) {
    // A press that gives the list the focus picks its own item (or none, on empty space).
    if (event->type() == QEvent::FocusIn && (watched == iconView_ || watched == reportView_) &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        QMetaObject::invokeMethod(
            this, [this] { keepCurrentSelected(true); }, Qt::QueuedConnection);
    if (event->type() == QEvent::ToolTip && watched == reportView_->header()->viewport()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int section = reportView_->header()->logicalIndexAt(help->pos());
        const QString tip = ColumnToolTip(section + 1);
        if (!tip.isEmpty())
            QToolTip::showText(help->globalPos(), tip, reportView_->header()->viewport());
        else
            QToolTip::hideText();
        return true;
    }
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
        // Ctrl+Up and Ctrl+Down move the selected items, in place of the view's own
        // moving of the current item alone.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ControlModifier &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            moveByKey(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace platform
