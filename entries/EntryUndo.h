#pragma once
// The list's changes as undo steps. Each step is made after its change was done, so its
// first redo does nothing; undo and redo then move whole items in and out of the list, so
// an entry comes back with every field it had, the bytes it was read with included.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QUndoCommand>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
class ListItem;
class ListItems;
} // namespace platform

// Names of the steps, as the Edit menu shows them ("登録を元に戻す").
inline const QString UndoAddText = QStringLiteral("登録");
inline const QString UndoEditText = QStringLiteral("変更");
inline const QString UndoDeleteText = QStringLiteral("削除");
inline const QString UndoMoveText = QStringLiteral("並べ替え");
inline const QString UndoRelinkText = QStringLiteral("リンクのつなぎ直し");

// Entries appended at the end of the list (the editor's one, or every name of a drop).
class AddEntriesCommand : public QUndoCommand {
public:
    AddEntriesCommand(platform::ListItems& items, QStringList keys);
    ~AddEntriesCommand() override;
    void undo() override;
    void redo() override;

private:
    platform::ListItems& items_;
    QStringList keys_;
    // Taken out by undo, last added first, with the positions they had.
    std::vector<std::pair<int, std::unique_ptr<platform::ListItem>>> taken_;
    bool done_ = true;
};

// Entries moved together to another place in the list. `before` are their keys with the
// indexes they had, `to` the key of the entry they now stand before (empty: the end).
class MoveEntriesCommand : public QUndoCommand {
public:
    MoveEntriesCommand(platform::ListItems& items, QList<QPair<QString, int>> before, QString to);
    void undo() override;
    void redo() override;

private:
    platform::ListItems& items_;
    QList<QPair<QString, int>> before_;
    QString to_;
    bool done_ = true;
};

// Moves the entries at 1-based `indexes` before the entry now at `before` (Count() + 1:
// the end) and returns the undo step for it, or nullptr when the order stays as it was.
QUndoCommand* MoveEntries(platform::ListItems& items, const QList<int>& indexes, int before);

// Entries taken out of the list, each with the 1-based index it had, in list order.
class DeleteEntriesCommand : public QUndoCommand {
public:
    DeleteEntriesCommand(platform::ListItems& items,
                         std::vector<std::pair<int, std::unique_ptr<platform::ListItem>>> taken);
    ~DeleteEntriesCommand() override;
    void undo() override;
    void redo() override;

private:
    platform::ListItems& items_;
    std::vector<std::pair<int, std::unique_ptr<platform::ListItem>>> taken_;
    QStringList keys_;
    bool done_ = true;
};

// One entry changed in place; `before` is a copy of it as it was.
class EditEntryCommand : public QUndoCommand {
public:
    EditEntryCommand(platform::ListItems& items, std::unique_ptr<platform::ListItem> before,
                     QUndoCommand* parent = nullptr);
    ~EditEntryCommand() override;
    void undo() override;
    void redo() override;

private:
    void swap();

    platform::ListItems& items_;
    // The other state of the entry: as it was before the change until undone, then as
    // it was after.
    std::unique_ptr<platform::ListItem> other_;
    bool done_ = true;
};
