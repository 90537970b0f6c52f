#include "entries/EntryUndo.h"

#include "entries/EntryChecks.h"
#include "platform/ListItems.h"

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

AddEntriesCommand::~AddEntriesCommand() = default;

void AddEntriesCommand::undo() {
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
        checkAgain(items_, items_.Insert(std::move(item), qMin(index, items_.Count() + 1)));
    }
}

DeleteEntryCommand::DeleteEntryCommand(ListItems& items, std::unique_ptr<ListItem> taken,
                                       int index)
    : QUndoCommand(UndoDeleteText), items_(items), taken_(std::move(taken)),
      key_(taken_->Key()), index_(index) {}

DeleteEntryCommand::~DeleteEntryCommand() = default;

void DeleteEntryCommand::undo() {
    if (taken_)
        checkAgain(items_, items_.Insert(std::move(taken_), qMin(index_, items_.Count() + 1)));
}

void DeleteEntryCommand::redo() {
    if (done_) {
        done_ = false;
        return;
    }
    if (const ListItem* item = items_.Find(key_)) {
        index_ = item->Index();
        taken_ = items_.Take(index_);
    }
}

EditEntryCommand::EditEntryCommand(ListItems& items, std::unique_ptr<ListItem> before)
    : QUndoCommand(UndoEditText), items_(items), other_(std::move(before)) {}

EditEntryCommand::~EditEntryCommand() = default;

void EditEntryCommand::swap() {
    if (other_ && items_.Find(other_->Key())) {
        const QString key = other_->Key();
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
