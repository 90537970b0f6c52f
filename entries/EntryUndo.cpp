/*
 * Undoes and redoes list changes by passing whole items between the list and the commands, which
 * own an item while it is out. Commands find their entries again by key, since indexes shift as
 * other entries come and go. MoveEntries makes the move itself, then builds its command from the
 * order before and after it.
 */
#include "entries/EntryUndo.h"

#include "entries/EntryChecks.h"
#include "platform/runtime/ListItems.h"

#include <QSet>
#include <algorithm>

using namespace platform;

namespace {

// An entry put back while its path was still being looked up missed the answer: it is
// looked up again, or it would stay pale for good.
void checkAgain(ListItems& items, const ListItem* item) {
    if (item && item->Pending())
        EntryChecks::Of(items).Recheck(*item);
}

} // namespace

AddEntriesCommand::AddEntriesCommand(ListItems& items, QStringList keys)
    : QUndoCommand(UndoAddText), items_(items), keys_(std::move(keys)) {}

// Defined here, where ListItem is complete: the header only declares it, and taken_ needs the full
// type to delete its items.
AddEntriesCommand::~AddEntriesCommand() = default;

void AddEntriesCommand::undo() {
    // Taking the last added first leaves the earlier indexes valid: with entries at 4 and 5, undo
    // records 5 then 4, and redo, reading from the back, inserts at 4 then 5.
    for (qsizetype i = keys_.size() - 1; i >= 0; --i) {
        const ListItem* item = items_.Find(keys_[i]);
        if (!item)
            continue;
        const int index = item->Index();
        taken_.emplace_back(index, items_.Take(index));
    }
}

void AddEntriesCommand::redo() {
    if (done_) {
        done_ = false;
        return;
    }
    // The first added goes back first, each to the place it had.
    while (!taken_.empty()) {
        auto [index, item] = std::move(taken_.back());
        taken_.pop_back();
        // The list may be shorter than when the index was recorded; Count() + 1 is the place after
        // the last item.
        checkAgain(items_, items_.Insert(std::move(item), qMin(index, items_.Count() + 1)));
    }
}

MoveEntriesCommand::MoveEntriesCommand(ListItems& items, QList<QPair<QString, int>> before,
                                       QString to)
    : QUndoCommand(UndoMoveText), items_(items), before_(std::move(before)), to_(std::move(to)) {}

void MoveEntriesCommand::undo() {
    items_.PlaceItems(before_);
}

void MoveEntriesCommand::redo() {
    if (done_) {
        done_ = false;
        return;
    }
    QList<int> indexes;
    for (const auto& [key, index] : std::as_const(before_))
        if (const ListItem* item = items_.Find(key))
            indexes << item->Index();
    // An empty key, or one no longer in the list, sends the entries to the end.
    const ListItem* to = to_.isEmpty() ? nullptr : items_.Find(to_);
    items_.MoveItems(indexes, to ? to->Index() : items_.Count() + 1);
}

QUndoCommand* MoveEntries(ListItems& items, const QList<int>& indexes, int before) {
    QList<QPair<QString, int>> was;
    QSet<int> moving;
    for (int index : indexes)
        if (const ListItem* item = items.Item(index); item && !moving.contains(index)) {
            moving.insert(index);
            was.append({item->Key(), index});
        }
    // Sorted by old index so that constLast() below is the entry that ends the moved block.
    std::sort(was.begin(), was.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    if (!items.MoveItems(indexes, before))
        return nullptr;
    // The entry they now stand before: the first one after them that did not move.
    const ListItem* last = was.isEmpty() ? nullptr : items.Find(was.constLast().first);
    // With A B C D and A, B moved before D, the order becomes C A B D: the last moved is B, so D's
    // key is kept.
    const ListItem* next = last ? items.Item(last->Index() + 1) : nullptr;
    return new MoveEntriesCommand(items, std::move(was), next ? next->Key() : QString());
}

DeleteEntriesCommand::DeleteEntriesCommand(
    ListItems& items, std::vector<std::pair<int, std::unique_ptr<ListItem>>> taken)
    : QUndoCommand(UndoDeleteText), items_(items), taken_(std::move(taken)) {
    for (const auto& [index, item] : taken_)
        keys_ << item->Key();
}

DeleteEntriesCommand::~DeleteEntriesCommand() = default;

void DeleteEntriesCommand::undo() {
    if (taken_.empty())
        return;
    QStringList keys;
    for (const auto& [index, item] : taken_)
        keys << item->Key();
    items_.InsertItems(std::move(taken_));
    // A moved-from vector has no promised content; once cleared, it makes a repeated undo return
    // early.
    taken_.clear();
    for (const QString& key : std::as_const(keys))
        checkAgain(items_, items_.Find(key));
}

void DeleteEntriesCommand::redo() {
    if (done_) {
        done_ = false;
        return;
    }
    QList<int> indexes;
    for (const QString& key : std::as_const(keys_))
        if (const ListItem* item = items_.Find(key))
            indexes << item->Index();
    taken_ = items_.TakeItems(indexes);
}

EditEntryCommand::EditEntryCommand(ListItems& items, std::unique_ptr<ListItem> before,
                                   QUndoCommand* parent)
    : QUndoCommand(UndoEditText, parent), items_(items), other_(std::move(before)) {}

EditEntryCommand::~EditEntryCommand() = default;

void EditEntryCommand::swap() {
    if (other_ && items_.Find(other_->Key())) {
        const QString key = other_->Key();
        // Replace hands back the state that was in the list, so the same call serves undo and redo
        // in turn.
        other_ = items_.Replace(std::move(other_));
        checkAgain(items_, items_.Find(key));
    }
}

void EditEntryCommand::undo() {
    swap();
}

void EditEntryCommand::redo() {
    if (done_) {
        done_ = false;
        return;
    }
    swap();
}
