#pragma once
// The entry list as list items and the two image lists: loading it from an entry file,
// writing it back, appending one entry. The main window's LoadData, WriteData and
// AppendEntry hand their own controls to these.

#include "entries/Entry.h"
#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "entries/EntryLook.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/PathProbe.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
class ListImages;
class ListItem;
class ListItems;
class ListView;
} // namespace platform

// What the entry list is made of. Both image lists start with the five presets and
// always hold the same number of images.
struct EntryListState {
    platform::ListItems& Items;
    platform::ListImages& Icon32; // the Icons (large) of the list
    platform::ListImages& Icon16; // its SmallIcons
    qint32& LastItemNo;
    // When set, the image lists are detached and attached through the view; otherwise
    // directly on Items.
    platform::ListView* View = nullptr;
};

// Replaces the whole list by the entries of `dataPath` (nothing for the empty text).
// A file that cannot be read keeps the entries read before the failure and tells the
// user. The items show at once with the kinds as read, pending; their paths are looked
// up on worker threads and each item takes its look when its answer comes
// (EntryChecks.h; WaitForEntryChecks waits for them).
void LoadEntryList(EntryListState& state, const QString& dataPath);
// The same with the file read beforehand (TakeEntryFile, on a worker).
void LoadEntryList(EntryListState& state, const QString& dataPath, EntryFileRead read);

// An entry file read into list items, on a worker (the items belong to no list yet), for
// EntryListFill: what the read said, its entries already made into the items they become,
// so that a long list is never held as entries and as items at once.
struct EntryListRead {
    EntryFileRead read; // its entries are in `items`
    std::vector<std::unique_ptr<platform::ListItem>> items;
};
// Reads the entry file `path` as TakeEntryFile does (safe on any thread), into items;
// the path of each entry read goes to `ahead` too, when given.
EntryListRead ReadEntryList(const QString& path, EntryLookAhead::Feed* ahead = nullptr);

// LoadEntryList in steps, for a long list filled a slice at a time between input events:
// made with the file read, it empties the list (the look of an empty list at once) and
// starts the look-ups of every path on workers; More appends up to `rows` further items,
// told to the views as one insertion, and says whether any are left (an answer that
// comes before its item waits for it); Finish, once none are, says what the read left to
// say (a notice, a file not read to its end). Until then the list holds the first items
// only.
class EntryListFill {
public:
    // The look-ups `ahead` began while the file was read are taken over.
    EntryListFill(EntryListState& state, const QString& dataPath, EntryListRead read,
                  std::shared_ptr<EntryLookAhead> ahead = nullptr);
    // The same with the entries read (TakeEntryFile), made into items here.
    EntryListFill(EntryListState& state, const QString& dataPath, EntryFileRead read);
    bool More(int rows);
    void Finish();
    // The items not in the list yet.
    qsizetype Left() const { return finished_ ? 0 : qsizetype(items_->size()) - next_; }

private:
    void startChecks();

    EntryListState state_;
    QString dataPath_;
    EntryFileRead read_;
    // The items of the read; those in the list already are null here. Shared with the
    // look-ups of the items yet to come, which find them gone if the fill is.
    std::shared_ptr<std::vector<std::unique_ptr<platform::ListItem>>> items_;
    std::shared_ptr<EntryLookAhead> ahead_;
    qsizetype next_ = 0; // the items in the list
    bool checking_ = false;
    bool finished_ = false;
};

// The key of the item of entry `number` ("KEY@" and the number), and what comes before
// the number (ListItem::HasKey(EntryItemKeyPrefix, number) tells an item's key).
QString EntryItemKey(qint32 number);
inline constexpr QStringView EntryItemKeyPrefix = u"KEY@";
// The number whose EntryItemKey `key` is; 0 for any other key.
qint32 EntryItemNumber(const QString& key);

// The entries of the list in list order: title, kind and path (EntryRow.h).
std::vector<Entry> EntriesOf(const platform::ListItems& items);

// Stores every item to `dataPath`. When an entry cannot be stored, or the file cannot
// be written, tells the user which and returns false; the old file is then untouched.
bool WriteEntryList(const platform::ListItems& items, const QString& dataPath);
// WriteEntryList's two halves: the bytes of every item (false, the user told, when an
// entry cannot be stored), and the message for a file that could not be written.
bool FormatEntryList(const platform::ListItems& items, const QString& dataPath, QByteArray& bytes);
// The same, formatted into `save`, which begins writing the file meanwhile.
bool FormatEntryList(const platform::ListItems& items, const QString& dataPath,
                     EntryFileSave& save);
void ReportEntryFileNotSaved(const QString& dataPath, const QString& error);

// Appends one entry of kind 1, 2 or 9 at the end of the list; its picture comes from
// `facts` when given (the path was looked up beforehand), else from a look-up now. Throws
// platform::RuntimeError and changes nothing when it cannot.
platform::ListItem& AppendEntryTo(EntryListState& state, const QString& title, qint16 kind,
                                  const QString& path, const platform::PathFacts* facts = nullptr);
