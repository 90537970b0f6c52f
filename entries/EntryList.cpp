#include "entries/EntryList.h"

#include "common/VBM_Message.h"
#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "entries/EntryRow.h"
#include "entries/Presets.h"
#include "entries/modPicture.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Screen.h"
#include "startup/Globals.h"

#include <limits>

using namespace platform;

namespace {

// The busy pointer for the guarded span; `restore` is shown again when it ends.
class BusyPointer {
public:
    explicit BusyPointer(int restore = vbDefault) : restore_(restore) {
        SetMousePointer(vbHourglass);
    }
    ~BusyPointer() { SetMousePointer(restore_); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    int restore_;
};

void bindImages(EntryListState& s, ListImages* large, ListImages* small) {
    if (s.View) {
        s.View->SetIcons(large);
        s.View->SetSmallIcons(small);
    } else {
        s.Items.SetIcons(large);
        s.Items.SetSmallIcons(small);
    }
}

} // namespace

QString EntryItemKey(qint32 number) {
    return EntryItemKeyPrefix.toString() + QString::number(number);
}

qint32 EntryItemNumber(const QString& key) {
    return qint32(NumberAfter(key, EntryItemKeyPrefix, std::numeric_limits<qint32>::max()));
}

namespace {

// What an item shows while its path is being looked up: the preset of the kind it was
// read with.
int pendingImage(qint16 kind) {
    switch (kind) {
    case KindBroken:
        return PresetBroken;
    case KindFolder:
        return PresetFolder;
    case KindDataFile:
        return PresetDataFile;
    default:
        return PresetText;
    }
}

} // namespace

void LoadEntryList(EntryListState& s, const QString& dataPath) {
    LoadEntryList(s, dataPath, dataPath.isEmpty() ? EntryFileRead{} : TakeEntryFile(dataPath));
}

void LoadEntryList(EntryListState& s, const QString& dataPath, EntryFileRead read) {
    BusyPointer busy;
    EntryListFill fill(s, dataPath, std::move(read));
    fill.More(std::numeric_limits<int>::max());
    SetMousePointer(vbDefault);
    fill.Finish();
}

namespace {

// The item of entry `number` (1-based) as it shows until its path has been looked up.
// Safe on any thread: it belongs to no list, and the image lists are not asked (the
// presets are the first images of both).
std::unique_ptr<ListItem> pendingItem(const Entry& entry, qint32 number) {
    std::unique_ptr<ListItem> item = ListItems::Make(EntryItemKey(number), entry.title);
    SetEntryLook(*item, entry.kind, pendingImage(entry.kind), PresetDataFile, PresetDataFile);
    SetRowPath(*item, entry.path);
    item->SetStoredBytes(PackEntryBytes(entry));
    item->SetPending(true);
    return item;
}

} // namespace

EntryListRead ReadEntryList(const QString& path, EntryLookAhead::Feed* ahead) {
    EntryListRead read;
    std::vector<std::unique_ptr<ListItem>>& items = read.items;
    read.read = TakeEntryFile(
        path, EntryTaker{[&items](size_t count) { items.reserve(count); },
                         [&items, ahead](Entry&& entry) {
                             if (ahead)
                                 ahead->Add(entry.path);
                             items.push_back(pendingItem(entry, qint32(items.size() + 1)));
                         }});
    if (ahead)
        ahead->Finish();
    return read;
}

EntryListFill::EntryListFill(EntryListState& s, const QString& dataPath, EntryFileRead read)
    : EntryListFill(s, dataPath, [&read] {
          EntryListRead made;
          made.items.reserve(read.entries.size());
          for (const Entry& entry : read.entries)
              made.items.push_back(pendingItem(entry, qint32(made.items.size() + 1)));
          read.entries = {};
          made.read = std::move(read);
          return made;
      }()) {}

EntryListFill::EntryListFill(EntryListState& s, const QString& dataPath, EntryListRead read,
                             std::shared_ptr<EntryLookAhead> ahead)
    : state_(s), dataPath_(dataPath), read_(std::move(read.read)),
      items_(std::make_shared<std::vector<std::unique_ptr<ListItem>>>(std::move(read.items))),
      ahead_(std::move(ahead)) {
    EntryChecks::Of(s.Items).Forget();
    s.Items.Clear();
    bindImages(s, nullptr, nullptr);
    s.Icon16.TruncateTo(PresetCount);
    s.Icon32.TruncateTo(PresetCount);
    bindImages(s, &s.Icon32, &s.Icon16);
    s.LastItemNo = 0;
    if (dataPath.isEmpty()) {
        items_->clear();
        return;
    }
    RememberEntryFileRead(dataPath, read_);
}

void EntryListFill::startChecks() {
    // Every path is looked up on workers while the rest of the items go in: an answer
    // waits for its item to be in the list.
    checking_ = true;
    EntryChecks::Of(state_.Items)
        .StartList(
            state_.Icon32, state_.Icon16, items_->size(),
            [items = std::weak_ptr(items_)](size_t i) -> std::optional<EntryChecks::Job> {
                const auto held = items.lock();
                if (!held || !(*held)[i])
                    return std::nullopt;
                const ListItem& item = *(*held)[i];
                return EntryChecks::Job{QString(), RowPath(item), RowKind(item), false,
                                        qint32(i + 1)};
            },
            size_t(next_), ahead_.get());
    ahead_.reset();
}

bool EntryListFill::More(int rows) {
    std::vector<std::unique_ptr<ListItem>>& items = *items_;
    const qsizetype count = qsizetype(items.size());
    const qsizetype end = qMin(count, next_ + qsizetype(qMax(rows, 1)));
    if (next_ < end) {
        // From the second slice on, so that the first rows are drawn before any answer
        // (or with the one slice that is the whole list).
        if (!checking_ && !dataPath_.isEmpty() && (next_ > 0 || end == count))
            startChecks();
        std::vector<std::unique_ptr<ListItem>> made(std::make_move_iterator(items.begin() + next_),
                                                    std::make_move_iterator(items.begin() + end));
        state_.Items.Append(std::move(made));
        next_ = end;
        state_.LastItemNo = qint32(end);
        if (checking_)
            EntryChecks::Of(state_.Items).Arrived(size_t(end));
    }
    return next_ < count;
}

void EntryListFill::Finish() {
    if (finished_)
        return;
    finished_ = true;
    More(std::numeric_limits<int>::max());
    if (dataPath_.isEmpty())
        return;
    if (!checking_)
        startChecks(); // an empty list: every look-up has answered
    items_.reset();
    if (!read_.notice.isEmpty())
        MsgWarning(read_.notice);
    if (!read_.complete) {
        MsgError(QStringLiteral("エントリファイル %1 を最後まで読み込めませんでした"
                                "（読み込めたエントリは %2 件です）。\n%3\n\n"
                                "このファイルに保存するときは、上書きする前に確認します。")
                     .arg(dataPath_, QString::number(state_.LastItemNo), read_.error));
        return;
    }
    StatusMessage(QStringLiteral("ロードされました。"));
}

std::vector<Entry> EntriesOf(const ListItems& items) {
    std::vector<Entry> entries;
    const int count = items.Count();
    entries.reserve(size_t(count));
    for (int i = 1; i <= count; ++i) {
        const ListItem* item = items.Item(i);
        Entry& e = entries.emplace_back(Entry{item->Text(), RowKind(*item), RowPath(*item)});
        UnpackEntryBytes(RowStoredBytes(*item), e);
    }
    return entries;
}

namespace {

// The items as entries, read where they are kept (see EntryAt).
EntryAt entriesOfItems(const ListItems& items) {
    return [&items](size_t i, Entry& e) -> const Entry& {
        const ListItem& item = *items.Item(int(i) + 1);
        e.title = item.Text();
        e.kind = RowKind(item);
        e.path = RowPath(item);
        if (const QByteArray& stored = RowStoredBytes(item); !stored.isEmpty()) {
            UnpackEntryBytes(stored, e);
        } else if (!e.titleBytes.isEmpty() || !e.pathBytes.isEmpty() || !e.lead.isEmpty()) {
            e.titleBytes.clear();
            e.pathBytes.clear();
            e.lead.clear();
        }
        return e;
    };
}

// The lead of the first item that has one: only items with stored bytes can.
QByteArray leadOfItems(const ListItems& items) {
    for (int i = 1; i <= items.Count(); ++i)
        if (const QByteArray& stored = RowStoredBytes(*items.Item(i)); !stored.isEmpty()) {
            Entry e;
            UnpackEntryBytes(stored, e);
            if (!e.lead.isEmpty())
                return e.lead;
        }
    return {};
}

// Tells which entry cannot be stored and why; the file is left as it was.
void reportStoreProblem(const ListItems& items, const QString& dataPath,
                        const EntryStoreProblem& problem) {
    Entry entry;
    entriesOfItems(items)(size_t(problem.index), entry);
    const QString field = problem.inPath ? QStringLiteral("パス") : QStringLiteral("タイトル");
    MsgError(QStringLiteral("%1 番目のエントリ「%2」の%3は保存できません。%4\n%3: %5\n\n"
                            "ファイル %6 は変更されていません。")
                 .arg(QString::number(problem.index + 1), entry.title, field, problem.reason,
                      problem.inPath ? entry.path : entry.title, dataPath));
}

} // namespace

bool FormatEntryList(const ListItems& items, const QString& dataPath, QByteArray& bytes) {
    // Read straight from the items, on several threads for a long list; the window waits
    // meanwhile, so nothing changes them.
    EntryStoreProblem problem;
    if (!FormatEntryFile(size_t(items.Count()), entriesOfItems(items), leadOfItems(items), bytes,
                         &problem)) {
        reportStoreProblem(items, dataPath, problem);
        return false;
    }
    return true;
}

bool FormatEntryList(const ListItems& items, const QString& dataPath, EntryFileSave& save) {
    EntryStoreProblem problem;
    if (!save.Format(size_t(items.Count()), entriesOfItems(items), leadOfItems(items), &problem)) {
        reportStoreProblem(items, dataPath, problem);
        return false;
    }
    return true;
}

void ReportEntryFileNotSaved(const QString& dataPath, const QString& error) {
    MsgError(
        QStringLiteral("エントリファイル %1 に保存できませんでした。\n%2").arg(dataPath, error));
}

bool WriteEntryList(const ListItems& items, const QString& dataPath) {
    BusyPointer busy(MousePointer());
    // As the window's save does it: the file written while the entries are encoded.
    EntryFileSave save(dataPath);
    const bool formatted = FormatEntryList(items, dataPath, save);
    QString error;
    if (!save.Finish(&error) && formatted) {
        ReportEntryFileNotSaved(dataPath, error);
        return false;
    }
    return formatted;
}

ListItem& AppendEntryTo(EntryListState& s, const QString& title, qint16 kind, const QString& path,
                        const PathFacts* facts) {
    if (kind != KindFolder && kind != KindFile && kind != KindDataFile)
        throw RuntimeError("Invalid entry kind");
    if (s.LastItemNo == std::numeric_limits<qint32>::max())
        throw RuntimeError("Overflow");
    const QString key = EntryItemKey(s.LastItemNo + 1);
    if (s.Items.Find(key))
        throw RuntimeError("Key is not unique in collection");
    const int image = kind != KindFile ? 0
                      : facts          ? AppendFileImage(s.Icon32, s.Icon16, path, *facts)
                                       : AppendFileImage(s.Icon32, s.Icon16, path);
    ListItem* item = nullptr;
    try {
        item = s.Items.Add(key, title);
    } catch (...) {
        if (image > PresetCount) {
            s.Icon32.Remove(image);
            s.Icon16.Remove(image);
        }
        throw;
    }
    SetEntryLook(*item, kind, image, s.Icon32, s.Icon16);
    SetRowPath(*item, path);
    ++s.LastItemNo;
    return *item;
}
