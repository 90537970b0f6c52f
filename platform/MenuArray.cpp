#include "platform/MenuArray.h"

#include <QAction>
#include <QMenu>
#include <QStyleOptionMenuItem>

namespace platform {
namespace {

const char* const ShortcutTextProperty = "tanabxShortcutText";

// Draws an item's shortcut text the way a real shortcut of the item would be drawn.
class ArrayMenu final : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        QMenu::initStyleOption(option, action);
        const QString keys = action->property(ShortcutTextProperty).toString();
        if (!keys.isEmpty() && action->shortcut().isEmpty() &&
            !option->text.contains(QLatin1Char('\t')))
            option->text += QLatin1Char('\t') + keys;
    }
};

} // namespace

MenuArray::MenuArray(const QString& caption, const QStringList& itemCaptions, QWidget* parent)
    : QObject(parent), menu_(new ArrayMenu(caption, parent)) {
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
    if (QAction* a = Item(index))
        a->setProperty(ShortcutTextProperty, keys.toString(QKeySequence::NativeText));
}

} // namespace platform
