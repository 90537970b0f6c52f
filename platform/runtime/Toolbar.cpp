/*
 * Wraps each QAction of the bar in a ToolButton that remembers its key, style and picture number,
 * and reports clicks by key. Pictures come from a ListImages set separately, so buttons and images
 * may arrive in either order: refreshPicture() runs for a new button, and for all of them when the
 * image list or the palette changes.
 */
#include "platform/runtime/Toolbar.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListImages.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

namespace platform {
namespace {

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Button).lightness() < 128;
}

// The pictures are drawn in near-black ink, which a dark palette swallows: there the ink
// takes the palette's button text colour, the other colours stay.
QIcon inkedFor(const QIcon& picture, const QColor& ink, const QSize& size, qreal ratio) {
    // In this format the colours are not multiplied by alpha, so the ink can be written in
    // directly.
    QImage image = picture.pixmap(size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return picture;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = QColor::fromRgba(line[x]);
            // Keeping the pixel's own alpha preserves soft edges.
            if (colour.alpha() > 0 && colour.lightness() < 64)
                line[x] = qRgba(ink.red(), ink.green(), ink.blue(), colour.alpha());
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

int ToolButton::Value() const {
    return action_ && action_->isChecked() ? 1 : 0;
}

// Checking a button this way does not emit triggered(), so no ButtonClick follows. In the
// exclusive group the button checked before is released.
void ToolButton::SetValue(int value) {
    if (!action_ || !action_->isCheckable())
        return;
    action_->setChecked(value != 0);
}

Toolbar::Toolbar(QWidget* parent) : QToolBar(parent), group_(new QActionGroup(this)) {
    group_->setExclusive(true);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Switching the bar on and off is the View menu's job, not a context menu's.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The button that shows the buttons a narrow window leaves out, named for a screen
    // reader.
    setAccessibleName(QStringLiteral("ツールバー"));
    // Found by the object name Qt gives it; without such a child the naming is skipped.
    if (auto* more = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("その他のボタン"));
}

Toolbar::~Toolbar() = default;

// A separator gets a ToolButton as well and so takes up a position in Buttons(), but it sends no
// clicks. Only the tbrButtonGroup style is checkable.
ToolButton& Toolbar::AddButton(const QString& key, int style, const QString& toolTip, int image) {
    QAction* action = nullptr;
    if (style == tbrSeparator) {
        action = addSeparator();
    } else {
        action = addAction(toolTip);
        action->setToolTip(toolTip);
        if (style == tbrButtonGroup) {
            action->setCheckable(true);
            group_->addAction(action);
        }
        connect(action, &QAction::triggered, this, [this, key] { emit ButtonClick(key); });
    }
    // Owned by pointer, so references handed out earlier survive the vector's growth.
    buttons_.push_back(
        std::unique_ptr<ToolButton>(new ToolButton(key, style, toolTip, image, action)));
    refreshPicture(*buttons_.back());
    return *buttons_.back();
}

ToolButton& Toolbar::Buttons(int position) {
    if (position < 1 || position > ButtonCount())
        throw RuntimeError("Index out of bounds");
    return *buttons_[size_t(position - 1)];
}

ToolButton* Toolbar::Find(const QString& key) {
    // Buttons without a key cannot be found, not even by an empty one.
    for (auto& b : buttons_)
        if (!key.isEmpty() && b->key_ == key)
            return b.get();
    return nullptr;
}

void Toolbar::SetImageList(ListImages* images) {
    // The old list's connections go first, or its changes would go on refreshing this bar. A null
    // list clears the pictures.
    disconnect(imagesConn_);
    disconnect(imagesAddedConn_);
    images_ = images;
    if (images) {
        imagesConn_ = connect(images, &ListImages::Changed, this, &Toolbar::refreshPictures);
        imagesAddedConn_ = connect(images, &ListImages::Added, this, &Toolbar::refreshPictures);
    }
    refreshPictures();
}

void Toolbar::refreshPictures() {
    for (auto& b : buttons_)
        refreshPicture(*b);
}

void Toolbar::refreshPicture(ToolButton& b) {
    if (b.style_ == tbrSeparator || !b.action_)
        return;
    // Starts from the list's picture, never from the icon in use, so a return to a light palette
    // brings back the original colours. A number of 0 or less means no picture.
    QIcon picture = images_ && b.image_ > 0 ? images_->Picture(b.image_) : QIcon();
    if (!picture.isNull() && isDark(palette()))
        picture = inkedFor(picture, palette().color(QPalette::ButtonText), iconSize(),
                           devicePixelRatioF());
    b.action_->setIcon(picture);
}

void Toolbar::changeEvent(QEvent* event) {
    QToolBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshPictures();
}

} // namespace platform
