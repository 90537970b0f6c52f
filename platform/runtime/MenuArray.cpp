#include "platform/runtime/MenuArray.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace platform {
namespace {
// Marks the items whose keys are shown only.
const char* const ShownKeysProperty = "tanabxShownKeysOnly";

// Draws a check mark on a checked item and nothing on an unchecked one, where some
// styles would draw an empty box.
class MarkOnlyWhenChecked : public QProxyStyle {
public:
    explicit MarkOnlyWhenChecked(QObject* owner)
        : QProxyStyle(QApplication::style() ? QApplication::style()->name() : QString()) {
        setParent(owner);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuItem && item && item->checkType != QStyleOptionMenuItem::NotCheckable &&
            !item->checked) {
            QStyleOptionMenuItem plain(*item);
            plain.checkType = QStyleOptionMenuItem::NotCheckable;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

MenuArray::MenuArray(const QString& caption, const QStringList& itemCaptions, QWidget* parent)
    : QObject(parent), menu_(new QMenu(caption, parent)) {
    menu_->setStyle(new MarkOnlyWhenChecked(menu_));
    items_.reserve(size_t(itemCaptions.size()));
    for (qsizetype i = 0; i < itemCaptions.size(); ++i) {
        QAction* action = menu_->addAction(itemCaptions[i]);
        const auto index = qint16(i + 1);
        items_.push_back(action);
        connect(action, &QAction::triggered, this, [this, action, index](bool checked) {
            // Qt toggles a checkable item before it reports the choice; the check mark
            // is the command's to change, so the toggle is undone first.
            if (action->isCheckable()) {
                const bool blocked = action->blockSignals(true);
                action->setChecked(!checked);
                action->blockSignals(blocked);
            }
            emit Click(index);
        });
    }
}

MenuArray::~MenuArray() = default;

QAction* MenuArray::Item(int index) const {
    return index >= 1 && index <= Count() ? items_[size_t(index - 1)] : nullptr;
}

void MenuArray::SetCheckable(int index, bool checkable) {
    if (QAction* a = Item(index))
        a->setCheckable(checkable);
}

void MenuArray::SetShortcutText(int index, const QKeySequence& keys) {
    QAction* a = Item(index);
    if (!a)
        return;
    // A real shortcut, so that the menu draws it and makes room for it; bound to a widget
    // that never holds the focus while the keys matter, and never let through.
    a->setShortcut(keys);
    a->setShortcutContext(Qt::WidgetShortcut);
    a->setProperty(ShownKeysProperty, true);
    a->installEventFilter(this);
}

bool MenuArray::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut && watched->property(ShownKeysProperty).toBool())
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace platform
