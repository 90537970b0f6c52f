#pragma once
// The list view's item collection: one model that all four views sit on. Items are
// found by key through a hash; positions (1-based, as the list view counts) are kept in
// the items themselves, so no lookup scans the list.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QCollator>
#include <QHash>
#include <QIcon>
#include <QSharedData>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class ListImages;
class ListItems;
class ShownRows;
struct SortJob;

class ListItem {
public:
    // The item's key. A key of a text and a number (as "KEY@12") is kept as its number and
    // made again here, as a new text each time: to compare one, HasKey makes none.
    QString Key() const;
    // Whether the item's key is `key`, or `prefix` followed by `number` in digits (no
    // leading zeros: ("KEY@", 12) is "KEY@12"), without making the item's key.
    bool HasKey(QStringView key) const;
    bool HasKey(QStringView prefix, qint64 number) const;
    const QString& Text() const { return text_; }
    // SubItems(1) and SubItems(2); other indexes give the empty text.
    QString SubItems(int index) const;
    qint16 Tag() const { return tag_; }
    int Icon() const { return icon_; }
    int SmallIcon() const { return smallIcon_; }
    // 1-based position in the list.
    int Index() const { return row_ + 1; }
    // Whether the item's path is still being looked up: it is drawn greyed meanwhile.
    bool Pending() const { return pending_; }

    void SetText(const QString& text);
    // Throws RuntimeError for an index other than 1 or 2.
    void SetSubItems(int index, const QString& text);
    void SetTag(qint16 tag);
    // An index beyond what an image list holds at most (ListImages::MaxImages), or below 0,
    // names no picture, as 0 does: it is kept as 0.
    void SetIcon(int index);
    void SetSmallIcon(int index);
    void SetPending(bool pending);
    // What the entry file's reader keeps for the item until it is written again; the
    // list neither shows nor reads it.
    const QByteArray& StoredBytes() const;
    void SetStoredBytes(QByteArray bytes);

private:
    friend class ListItems;
    friend class ListView;
    friend class ShownRows;
    friend struct SortJob;
    ListItem(ListItems* owner, QString key, QString text);
    void changed(int firstColumn, int lastColumn);
    bool hasKey() const { return keyPrefix_ != 0 || (extra_ && !extra_->key.isEmpty()); }
    // Whether `other` has the same key, made of no text.
    bool sameKey(const ListItem& other) const;
    // The number the key ends in (see ListItems::KeyTable), or -1 where it ends in none.
    qsizetype keyNumber() const;
    // The key's hash, as qHash of its text.
    size_t keyHash(size_t seed) const;
    // SubItems(1), kept where it is shared by the items that show it.
    const QString& kindText() const;
    void dropEmptyExtra();

    // What is made of the title and the path for sorting and filtering: their collation
    // keys, each made when the list is first sorted by it, and their folded forms, made
    // when a text filter first looks at the item. Dropped when either text changes;
    // copies share them until then. Laid out to keep the block small (72 bytes on 64-bit),
    // each flag a byte of its own: a sort's worker drops the keys of one column while the
    // filter's threads make the folded forms of the same items.
    struct SortKeys : QSharedData {
        SortKeys() {}
        SortKeys(const SortKeys&) = delete;
        SortKeys& operator=(const SortKeys&) = delete;
        ~SortKeys() {
            dropKey(0);
            dropKey(1);
        }
        bool hasKey(int which) const { return hasKey_[which]; }
        const QCollatorSortKey& key(int which) const { return keys_[which]; }
        void setKey(int which, QCollatorSortKey&& key) {
            dropKey(which);
            new (&keys_[which]) QCollatorSortKey(std::move(key));
            hasKey_[which] = true;
        }
        void dropKey(int which) {
            if (hasKey_[which]) {
                keys_[which].~QCollatorSortKey();
                hasKey_[which] = false;
            }
        }

    private:
        // keys_[i] is there while hasKey_[i] is set.
        bool hasKey_[2] = {};

    public:
        bool hasFolded[2] = {};
        QString folded[2];

    private:
        union {
            QCollatorSortKey keys_[2];
        };
    };
    static_assert(sizeof(void*) != 8 || sizeof(SortKeys) <= 72);
    // What few items have, held apart: the stored bytes, a key not of the numbered form
    // and a kind text not among the shared ones (in a list filled by the entry file's
    // reader, neither of the two).
    struct Extra : QSharedData {
        QByteArray bytes;
        QString key;
        QString kind;
    };

    // Laid out to keep the item small (96 bytes on 64-bit, a 112-byte malloc chunk): a
    // list holds one per entry, each an allocation of its own.
    ListItems* owner_;
    mutable QExplicitlySharedDataPointer<SortKeys> sortKeys_;
    QSharedDataPointer<Extra> extra_;
    QString text_;
    QString path_; // SubItems(2)
    // A numbered key: the number it ends in, and what comes before it, as the number of
    // that text among the texts numbered keys begin with (0: the key is extra_'s, or empty).
    quint32 keyNumber_ = 0;
    int row_ = 0;
    quint16 keyPrefix_ = 0;
    // SubItems(1) as the number of a text shared by items (0: extra_'s, or empty).
    quint16 kind_ = 0;
    qint16 icon_ = 0;
    qint16 smallIcon_ = 0;
    qint16 tag_ = 0;
    // Touched on the interface thread only (a sort's worker reads none of them).
    bool pending_ : 1 = false;
    bool hidden_ : 1 = false; // by the list view's filter: the views leave the item out
    bool wanted_ : 1 = false; // hidden by the filter still being worked out
};

class ListItems : public QAbstractTableModel {
    Q_OBJECT
public:
    // The picture of an item in the large-icon view (Qt::DecorationRole gives the small one).
    static constexpr int LargeIconRole = Qt::UserRole + 1;
    static constexpr int ColumnCount = 3;
    // Texts are shown no longer than this: no cell shows more, and laying out a text of
    // megabytes would stall every repaint. The items keep their texts whole.
    static constexpr qsizetype DisplayLimit = 2048;

    explicit ListItems(QObject* parent = nullptr);
    ~ListItems() override;

    int Count() const { return int(items_.size()); }
    // Appends an item at the end, or inserts it at 1-based `index`. Throws RuntimeError
    // when the key is not unique or the index is out of range.
    ListItem* Add(const QString& key, const QString& text, int index = 0);
    // 1-based; nullptr when out of range.
    ListItem* Item(int index) const;
    // nullptr when no item has that key.
    ListItem* Find(const QString& key) const;
    // Throws RuntimeError when no item has that key.
    void Remove(const QString& key);
    void Remove(int index);
    // Takes the item at 1-based `index` out of the list, whole, for putting it back later
    // with Insert. Throws RuntimeError when out of range.
    std::unique_ptr<ListItem> Take(int index);
    // Puts an item made by Take or Copy back at 1-based `index` (0 for the end). Throws
    // RuntimeError when its key is taken or the index is out of range.
    ListItem* Insert(std::unique_ptr<ListItem> item, int index = 0);
    // Takes the items at the 1-based `indexes` out at once, with the indexes they had,
    // in list order. Throws RuntimeError when one is out of range.
    std::vector<std::pair<int, std::unique_ptr<ListItem>>> TakeItems(const QList<int>& indexes);
    // Puts items made by TakeItems back at the indexes they name, in that order (each
    // index counted in the list as it is with the ones before it back in).
    void InsertItems(std::vector<std::pair<int, std::unique_ptr<ListItem>>> items);
    // A detached copy of `item`, every field included.
    std::unique_ptr<ListItem> Copy(const ListItem& item) const;
    // Puts `item` in the place of the item with the same key and returns that one.
    // Throws RuntimeError when no item has that key.
    std::unique_ptr<ListItem> Replace(std::unique_ptr<ListItem> item);
    void Clear();
    // An item not in the list yet, for Append: its changes are told to no view.
    // Safe on any thread: the item belongs to no list until it is appended.
    static std::unique_ptr<ListItem> Make(const QString& key, const QString& text);
    // Appends `items` (made by Make) at the end, told to the views as one insertion: a
    // long list filled a slice at a time. Throws RuntimeError, adding none, when a key is
    // taken.
    void Append(std::vector<std::unique_ptr<ListItem>> items);
    // Between BeginBulk and EndBulk the views are told of the changes once, at the end,
    // instead of item by item: for filling the whole list at once.
    void BeginBulk();
    void EndBulk();
    // Between BeginQuiet and EndQuiet changes of items and image lists are told to the
    // views once, as one range of rows, at the end; unlike a bulk change this keeps the
    // selection and the scroll position. Image lists changed meanwhile are told by
    // PicturesChanged, not as a change of every row.
    void BeginQuiet();
    void EndQuiet();

    // Reorders the items by one column's texts (0 title, 1 kind text, 2 path); `compare`
    // returns <0, 0 or >0. The sort is stable.
    void Sort(int column, bool descending,
              const std::function<int(const QString&, const QString&)>& compare);
    // The same order as Sort with `collator.compare`, reached through collation keys:
    // each item's key of the title or the path is made once (on several threads for a
    // long list) and kept until its text changes or the list is sorted by the other of
    // the two (the keys of one column only are kept); the kind texts, few, are ranked
    // once. Keys made with one collator are dropped when another one is given.
    void Sort(int column, bool descending, const QCollator& collator);
    // That sort in three steps, for a long list whose order is found on a worker thread:
    // PrepareSort takes what the items hold, here (no other job may be under way then);
    // OrderSort finds the order, on any thread, touching neither the list nor its items,
    // and lets go of the keys of the column not sorted by (no other job may be prepared
    // or applied while it runs); ApplySort puts it in place, here,
    // and returns false (keeping the keys made) when the list changed since PrepareSort,
    // or the job was cancelled: then a new job is to be made.
    std::shared_ptr<SortJob> PrepareSort(int column, bool descending, const QCollator& collator);
    static void OrderSort(SortJob& job);
    // OrderSort stops soon after this, from any thread.
    static void CancelSort(SortJob& job);
    bool ApplySort(SortJob& job);
    // Whether the list is still the one the job was made for: not cleared or filled anew
    // (BeginBulk) since.
    bool SameList(const SortJob& job) const;

    // The form in which the text filter compares texts (the same fold for the whole list;
    // setting another one forgets what the former made), and an item's title (0) or path
    // (1) in that form, made once and kept until the text changes.
    void SetFold(std::function<QString(const QString&)> fold);
    const QString& Folded(const ListItem& item, int which) const;

    // Moves the items at the 1-based `indexes` (any order, repeats ignored), keeping their
    // order among themselves, so that they stand together just before the item now at
    // 1-based `before` (Count() + 1: at the end); a `before` among the moved items means
    // before the first item after it that does not move. Returns whether the order
    // changed. Throws RuntimeError for an index out of range.
    bool MoveItems(const QList<int>& indexes, int before);
    // Puts the items named by `places` (key, 1-based index) at those indexes, the other
    // items keeping their order around them: the way back from MoveItems, given the
    // moved items' keys and former indexes. Unknown keys are left out.
    void PlaceItems(const QList<QPair<QString, int>>& places);

    // The image lists that give the items' pictures (the list view's Icons and SmallIcons).
    void SetIcons(ListImages* images);
    void SetSmallIcons(ListImages* images);
    ListImages* Icons() const { return icons_; }
    ListImages* SmallIcons() const { return smallIcons_; }

    void SetHeaderTexts(const QStringList& texts);

    // The item of an index of the list or of the rows its views show (SetShownRows).
    ListItem* ItemAt(const QModelIndex& index) const;
    // Where the views show the item: an index of the shown rows once they are set, invalid
    // while the item is hidden.
    QModelIndex IndexOf(const ListItem* item, int column = 0) const;
    void SetShownRows(const ShownRows* shown) { shown_ = shown; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The image lists changed while the items were quiet: what shows of them needs
    // drawing again. (A data change of every row would cost the views a walk over
    // every row, at each batch of a long list's look-ups.)
    void PicturesChanged();

private:
    friend class ListItem;
    void renumberFrom(int row);
    void imagesChanged();
    // Reorders the items by `less`, stable, keeping persistent indexes on their items.
    void sortBy(const std::function<bool(const ListItem&, const ListItem&)>& less);
    // Puts the items in `order` (every item once).
    void reorderTo(const std::vector<ListItem*>& order);
    // Forgets the sort keys when they were made with another collator.
    void keysFor(const QCollator& collator);
    // Replaces the items' order by `order` (the same items), telling the views as a
    // layout change, so that the selection and the current item follow their items.
    void reorder(std::vector<std::unique_ptr<ListItem>> order);

    std::vector<std::unique_ptr<ListItem>> items_;
    const ShownRows* shown_ = nullptr;
    // The items by key: a table of pointers alone, the key read from the item (what a
    // hash of keys and pointers would keep twice). Insert replaces the item of the same
    // key, like a QHash's. A key ending in a number (a text and a number without leading
    // zeros, as "KEY@12"), when the number is not far beyond the items', is found by that
    // number without a hash, one such key for each number; every other key by open
    // addressing over the keys' hashes. A key is in one of the two only.
    class KeyTable {
    public:
        ListItem* value(QStringView key) const;
        // The item held with the same key as `item` (which need not be held).
        ListItem* sameKey(const ListItem& item) const;
        // Holds `item` (with a key), in the place of one with the same key.
        void insert(ListItem* item);
        void remove(const ListItem* item);
        void clear();
        // The number `key` ends in, or -1 where it ends in none; `digits` gets where it
        // begins.
        static qsizetype numberOf(QStringView key, qsizetype* digits = nullptr);

    private:
        // The slot of the item with the same key as `item`, or the empty slot where it
        // would go.
        size_t slotOf(const ListItem& item) const;
        size_t slotOf(QStringView key) const;
        // Empties a slot, moving back into it the items after it that may go there.
        void erase(size_t hole);
        void grow();
        std::vector<ListItem*> byNumber_; // by the number its key ends in
        size_t numbered_ = 0;             // items in byNumber_
        std::vector<ListItem*> slots_;    // a power of two in size, at most half of it used
        size_t count_ = 0;                // items in slots_
    };
    KeyTable byKey_;
    ListImages* icons_ = nullptr;
    ListImages* smallIcons_ = nullptr;
    QMetaObject::Connection iconsConn_, smallIconsConn_, iconsAddedConn_, smallIconsAddedConn_;
    QStringList headers_;
    int bulk_ = 0;
    int quiet_ = 0;
    int dirtyFirst_ = -1, dirtyLast_ = -1;
    bool imagesDirty_ = false;
    std::function<QString(const QString&)> fold_;
    // The collator the items' sort keys were made with.
    std::optional<QCollator> keyCollator_;
    // Counts the changes of the items' order, number and texts.
    quint64 version_ = 0;
    // Counts the times the list was cleared or filled anew.
    quint64 lists_ = 0;
    // Greyed pictures of pending items, by image index (negative for the large list).
    mutable QHash<int, QIcon> greyed_;
};

} // namespace platform
