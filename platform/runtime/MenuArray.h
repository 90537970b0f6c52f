#pragma once
// A menu with a control array of items: one top-level menu whose items are told apart by
// their 1-based index, and one Click signal for all of them. Check marks belong to the
// program: choosing a checkable item does not toggle it, the command sets it.

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace platform {

class MenuArray : public QObject {
    Q_OBJECT
public:
    // A menu titled `caption` with `count` items captioned `itemCaptions` (design texts).
    MenuArray(const QString& caption, const QStringList& itemCaptions, QWidget* parent);
    ~MenuArray() override;

    QMenu* Menu() const { return menu_; }
    int Count() const { return int(items_.size()); }
    // Item `index`, 1-based; nullptr when out of range.
    QAction* Item(int index) const;
    QAction* operator()(int index) const { return Item(index); }

    // Items that can carry a check mark (those the program ever checks).
    void SetCheckable(int index, bool checkable);
    // Shows `keys` beside item `index` as the platform shows a shortcut, without making
    // them one: the keys stay with whoever handles them already.
    void SetShortcutText(int index, const QKeySequence& keys);

signals:
    void Click(qint16 index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* menu_;
    std::vector<QAction*> items_;
};

} // namespace platform
