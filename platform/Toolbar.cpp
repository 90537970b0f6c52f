/*
 * Builds a tool bar whose buttons, found by key or position, each pair a stored record with a
 * QAction. A click on anything but a separator goes from the action's triggered signal to
 * ButtonClick with the button's key. Pictures come from an attached image list and are fetched
 * again when that list is replaced or reports a change.
 */
#include "platform/Toolbar.h"

#include "platform/FileSystem.h"
#include "platform/ListImages.h"

#include <QAction>
#include <QActionGroup>

namespace platform {

int ToolButton::Value() const {
    return action_ && action_->isChecked() ? 1 : 0;
}

void ToolButton::SetValue(int value) {
    // Only tbrButtonGroup buttons are checkable; others ignore the call. setChecked does not emit
    // triggered, so no ButtonClick follows.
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
}

Toolbar::~Toolbar() = default;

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
    buttons_.push_back(
        std::unique_ptr<ToolButton>(new ToolButton(key, style, toolTip, image, action)));
    refreshPicture(*buttons_.back());
    return *buttons_.back();
}

ToolButton& Toolbar::Buttons(int position) {
    // Positions start at 1 and count separators: with three entries, 3 gives buttons_[2], while 0
    // and 4 throw.
    if (position < 1 || position > ButtonCount())
        throw RuntimeError("Index out of bounds");
    return *buttons_[size_t(position - 1)];
}

ToolButton* Toolbar::Find(const QString& key) {
    // An empty key matches nothing, and among duplicate keys the first added wins.
    for (auto& b : buttons_)
        if (!key.isEmpty() && b->key_ == key)
            return b.get();
    return nullptr;
}

void Toolbar::SetImageList(ListImages* images) {
    // Without this the previous list would go on triggering refreshes; a null list clears the
    // icons.
    disconnect(imagesConn_);
    images_ = images;
    if (images)
        imagesConn_ = connect(images, &ListImages::Changed, this, &Toolbar::refreshPictures);
    refreshPictures();
}

void Toolbar::refreshPictures() {
    for (auto& b : buttons_)
        refreshPicture(*b);
}

void Toolbar::refreshPicture(ToolButton& b) {
    if (b.style_ != tbrSeparator && b.action_)
        b.action_->setIcon(images_ && b.image_ > 0 ? images_->Picture(b.image_) : QIcon());
}

} // namespace platform
