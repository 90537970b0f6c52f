#pragma once
// The list's changes as undo steps. Each step is made after its change was done, so its
// first redo does nothing; undo and redo then move whole items in and out of the list, so
// an entry comes back with every field it had, the bytes it was read with included.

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

// One entry taken out of the list at `index`.
class DeleteEntryCommand : public QUndoCommand {
public:
    DeleteEntryCommand(platform::ListItems& items, std::unique_ptr<platform::ListItem> taken,
                       int index);
    ~DeleteEntryCommand() override;
    void undo() override;
    void redo() override;

private:
    platform::ListItems& items_;
    std::unique_ptr<platform::ListItem> taken_;
    QString key_;
    int index_;
    bool done_ = true;
};

// One entry changed in place; `before` is a copy of it as it was.
class EditEntryCommand : public QUndoCommand {
public:
    EditEntryCommand(platform::ListItems& items, std::unique_ptr<platform::ListItem> before);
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
