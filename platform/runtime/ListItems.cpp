#include "platform/runtime/ListItems.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ShownRows.h"

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>

namespace platform {

// A list holds one item per entry: what makes it larger shows on every long list.
static_assert(sizeof(void*) != 8 || sizeof(ListItem) <= 104);
static_assert(ListImages::MaxImages <= std::numeric_limits<qint16>::max());

namespace {

// Texts that many items hold the same, each kept once for the process, so that an item
// holds a number for it (1 to Max). A text once here stays, under the same number: the
// form an item keeps a text in depends on the text alone. Short texts only, and a bounded
// number of them; an item keeps any other text as its own. Read without a lock: a text
// once given a number never changes.
template <int Max, qsizetype MaxLength> class SharedTexts {
public:
    // The number of `text`, given it here (as `whole`, when given, shared instead of
    // copied) if it has none; 0 when it is empty or too long, or every number is given.
    quint16 numberOf(QStringView text, const QString* whole = nullptr) {
        if (text.isEmpty() || text.size() > MaxLength)
            return 0;
        // Most items are given the text the one before was.
        const int last = last_.load(std::memory_order_acquire);
        if (last > 0 && QStringView(texts_[last - 1]) == text)
            return quint16(last);
        const int known = count_.load(std::memory_order_acquire);
        if (const int at = find(text, 0, known))
            return remember(at);
        const std::lock_guard lock(mutex_);
        const int count = count_.load(std::memory_order_relaxed);
        if (const int at = find(text, known, count))
            return remember(at);
        if (count == Max)
            return 0;
        texts_[count] = whole ? *whole : text.toString();
        count_.store(count + 1, std::memory_order_release);
        return remember(count + 1);
    }

    const QString& text(quint16 number) const { return texts_[number - 1]; }

private:
    int find(QStringView text, int from, int to) const {
        for (int i = from; i < to; ++i)
            if (QStringView(texts_[i]) == text)
                return i + 1;
        return 0;
    }
    quint16 remember(int number) {
        last_.store(number, std::memory_order_release);
        return quint16(number);
    }

    std::mutex mutex_;
    std::atomic<int> count_{0};
    std::atomic<int> last_{0};
    QString texts_[Max];
};

// What numbered keys begin with ("KEY@" of "KEY@12").
constexpr qsizetype MaxKeyPrefix = 32;
using KeyPrefixes = SharedTexts<512, MaxKeyPrefix>;
// The texts of the kind column: a handful in a list.
using KindTexts = SharedTexts<1024, 64>;

// Never destroyed: an item may outlive any static object.
KeyPrefixes& keyPrefixes() {
    static KeyPrefixes* const prefixes = new KeyPrefixes;
    return *prefixes;
}

KindTexts& kindTexts() {
    static KindTexts* const texts = new KindTexts;
    return *texts;
}

const QString& noText() {
    static const QString none;
    return none;
}

// Whether `digits` are `number` (at least 1) written without leading zeros.
bool isNumber(QStringView digits, qint64 number) {
    if (digits.isEmpty() || number <= 0)
        return false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i, number /= 10)
        if (number == 0 || digits[i] != QLatin1Char(char('0' + number % 10)))
            return false;
    return number == 0;
}

qint16 imageIndex(int index) {
    return index >= 0 && index <= ListImages::MaxImages ? qint16(index) : 0;
}

} // namespace

ListItem::ListItem(ListItems* owner, QString key, QString text)
    : owner_(owner), text_(std::move(text)) {
    qsizetype digits = 0;
    const qsizetype number = ListItems::KeyTable::numberOf(key, &digits);
    if (number >= 0) {
        keyPrefix_ = keyPrefixes().numberOf(QStringView(key).first(digits));
        keyNumber_ = quint32(number);
        if (keyPrefix_ != 0)
            return;
        keyNumber_ = 0;
    }
    if (key.isEmpty())
        return;
    // A key is kept as long as its item: one made by appending to a text holds room to
    // grow, given back here.
    if (key.capacity() > key.size())
        key.squeeze();
    extra_ = new Extra;
    extra_->key = std::move(key);
}

const QString& ListItem::kindText() const {
    return kind_ != 0 ? kindTexts().text(kind_) : extra_ ? extra_->kind : noText();
}

void ListItem::dropEmptyExtra() {
    if (extra_ && extra_->bytes.isEmpty() && extra_->key.isEmpty() && extra_->kind.isEmpty())
        extra_.reset();
}

QString ListItem::Key() const {
    if (keyPrefix_ == 0)
        return extra_ ? extra_->key : QString();
    const QString& prefix = keyPrefixes().text(keyPrefix_);
    QChar digits[10];
    qsizetype at = std::size(digits);
    for (quint32 n = keyNumber_; n > 0; n /= 10)
        digits[--at] = QLatin1Char(char('0' + n % 10));
    const qsizetype count = qsizetype(std::size(digits)) - at;
    QString key(prefix.size() + count, Qt::Uninitialized);
    std::copy_n(prefix.constData(), prefix.size(), key.data());
    std::copy_n(digits + at, count, key.data() + prefix.size());
    return key;
}

bool ListItem::HasKey(QStringView key) const {
    if (keyPrefix_ == 0)
        return extra_ ? QStringView(extra_->key) == key : key.isEmpty();
    const QString& prefix = keyPrefixes().text(keyPrefix_);
    return key.startsWith(prefix) && isNumber(key.sliced(prefix.size()), keyNumber_);
}

bool ListItem::HasKey(QStringView prefix, qint64 number) const {
    if (keyPrefix_ != 0)
        return number == keyNumber_ && QStringView(keyPrefixes().text(keyPrefix_)) == prefix;
    if (!extra_)
        return false;
    const QStringView key(extra_->key);
    return key.startsWith(prefix) && isNumber(key.sliced(prefix.size()), number);
}

bool ListItem::sameKey(const ListItem& other) const {
    if (keyPrefix_ != 0 && other.keyPrefix_ != 0)
        return keyPrefix_ == other.keyPrefix_ && keyNumber_ == other.keyNumber_;
    if (keyPrefix_ == 0 && other.keyPrefix_ == 0)
        return QStringView(extra_ ? extra_->key : QString()) ==
               QStringView(other.extra_ ? other.extra_->key : QString());
    // A key is kept in one form only: a key kept as text is never a numbered one's.
    return false;
}

qsizetype ListItem::keyNumber() const {
    if (keyPrefix_ != 0)
        return qsizetype(keyNumber_);
    return extra_ ? ListItems::KeyTable::numberOf(extra_->key) : -1;
}

size_t ListItem::keyHash(size_t seed) const {
    if (keyPrefix_ == 0)
        return qHash(QStringView(extra_ ? extra_->key : QString()), seed);
    // The text made on the stack: no allocation.
    const QString& prefix = keyPrefixes().text(keyPrefix_);
    QChar key[MaxKeyPrefix + 10];
    std::copy_n(prefix.constData(), prefix.size(), key);
    qsizetype end = prefix.size();
    for (quint32 n = keyNumber_; n > 0; n /= 10)
        ++end;
    const qsizetype size = end;
    for (quint32 n = keyNumber_; n > 0; n /= 10)
        key[--end] = QLatin1Char(char('0' + n % 10));
    return qHash(QStringView(key, size), seed);
}

QString ListItem::SubItems(int index) const {
    return index == 1 ? kindText() : index == 2 ? path_ : QString();
}

void ListItem::SetText(const QString& text) {
    if (text != text_) {
        sortKeys_.reset();
        if (owner_)
            ++owner_->version_;
    }
    text_ = text;
    changed(0, 0);
}

void ListItem::SetSubItems(int index, const QString& text) {
    if (index != 1 && index != 2)
        throw RuntimeError("Invalid sub-item index");
    if (text != (index == 1 ? kindText() : path_)) {
        if (index == 2)
            sortKeys_.reset();
        if (owner_)
            ++owner_->version_;
    }
    if (index == 2) {
        path_ = text;
    } else {
        kind_ = kindTexts().numberOf(text, &text);
        if (kind_ != 0 || text.isEmpty()) {
            if (extra_ && !extra_->kind.isEmpty()) {
                extra_->kind.clear();
                dropEmptyExtra();
            }
        } else {
            if (!extra_)
                extra_ = new Extra;
            extra_->kind = text;
        }
    }
    changed(index, index);
}

const QByteArray& ListItem::StoredBytes() const {
    static const QByteArray none;
    return extra_ ? extra_->bytes : none;
}

void ListItem::SetStoredBytes(QByteArray bytes) {
    if (bytes.isEmpty()) {
        if (extra_ && !extra_->bytes.isEmpty()) {
            extra_->bytes.clear();
            dropEmptyExtra();
        }
        return;
    }
    if (!extra_)
        extra_ = new Extra;
    extra_->bytes = std::move(bytes);
}

void ListItem::SetTag(qint16 tag) {
    tag_ = tag;
}

void ListItem::SetIcon(int index) {
    icon_ = imageIndex(index);
    changed(0, 0);
}

void ListItem::SetSmallIcon(int index) {
    smallIcon_ = imageIndex(index);
    changed(0, 0);
}

void ListItem::SetPending(bool pending) {
    if (pending_ == pending)
        return;
    pending_ = pending;
    changed(0, 0);
}

void ListItem::changed(int firstColumn, int lastColumn) {
    if (!owner_ || owner_->bulk_)
        return;
    if (owner_->quiet_) {
        if (owner_->dirtyFirst_ < 0 || row_ < owner_->dirtyFirst_)
            owner_->dirtyFirst_ = row_;
        owner_->dirtyLast_ = qMax(owner_->dirtyLast_, row_);
        return;
    }
    emit owner_->dataChanged(owner_->index(row_, firstColumn), owner_->index(row_, lastColumn));
}

namespace {

// A picture in pale grey, half transparent: what an entry shows while it is checked.
QIcon greyedIcon(const QPixmap& pixmap) {
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            const int pale = grey + (255 - grey) / 2;
            line[x] = qRgba(pale, pale, pale, qAlpha(line[x]) / 2);
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

ListItems::ListItems(QObject* parent) : QAbstractTableModel(parent) {}
ListItems::~ListItems() = default;

ListItem* ListItems::Add(const QString& key, const QString& text, int index) {
    return Insert(std::unique_ptr<ListItem>(new ListItem(this, key, text)), index);
}

qsizetype ListItems::KeyTable::numberOf(QStringView key, qsizetype* digitsAt) {
    // At most nine digits, the first not a zero, after at least one other character.
    qsizetype first = key.size();
    while (first > 0 && key.size() - first < 10 && key[first - 1].isDigit() &&
           key[first - 1].unicode() < 0x80)
        --first;
    const qsizetype digits = key.size() - first;
    if (digits == 0 || digits > 9 || first == 0 || key[first] == QLatin1Char('0') ||
        (key[first - 1].isDigit() && key[first - 1].unicode() < 0x80))
        return -1;
    qsizetype n = 0;
    for (qsizetype i = first; i < key.size(); ++i)
        n = n * 10 + (key[i].unicode() - '0');
    if (digitsAt)
        *digitsAt = first;
    return n;
}

size_t ListItems::KeyTable::slotOf(QStringView key) const {
    const size_t mask = slots_.size() - 1;
    size_t at = qHash(key, QHashSeed::globalSeed()) & mask;
    while (slots_[at] && !slots_[at]->HasKey(key))
        at = (at + 1) & mask;
    return at;
}

size_t ListItems::KeyTable::slotOf(const ListItem& item) const {
    const size_t mask = slots_.size() - 1;
    size_t at = item.keyHash(QHashSeed::globalSeed()) & mask;
    while (slots_[at] && !slots_[at]->sameKey(item))
        at = (at + 1) & mask;
    return at;
}

ListItem* ListItems::KeyTable::value(QStringView key) const {
    if (numbered_ > 0) {
        const qsizetype n = numberOf(key);
        if (n >= 0 && size_t(n) < byNumber_.size() && byNumber_[size_t(n)] &&
            byNumber_[size_t(n)]->HasKey(key))
            return byNumber_[size_t(n)];
    }
    return count_ == 0 ? nullptr : slots_[slotOf(key)];
}

ListItem* ListItems::KeyTable::sameKey(const ListItem& item) const {
    if (!item.hasKey())
        return nullptr;
    if (numbered_ > 0) {
        const qsizetype n = item.keyNumber();
        if (n >= 0 && size_t(n) < byNumber_.size() && byNumber_[size_t(n)] &&
            byNumber_[size_t(n)]->sameKey(item))
            return byNumber_[size_t(n)];
    }
    return count_ == 0 ? nullptr : slots_[slotOf(item)];
}

void ListItems::KeyTable::grow() {
    std::vector<ListItem*> old = std::move(slots_);
    slots_.assign(std::max<size_t>(16, old.size() * 2), nullptr);
    for (ListItem* item : old)
        if (item)
            slots_[slotOf(*item)] = item;
}

void ListItems::KeyTable::insert(ListItem* item) {
    Q_ASSERT(item && item->hasKey());
    const qsizetype n = item->keyNumber();
    // Numbers up to a few times the items': a list numbered from 1 and edited a while.
    const size_t reach = 4 * (numbered_ + count_) + 1024;
    if (n >= 0 && size_t(n) < reach) {
        if (size_t(n) >= byNumber_.size())
            byNumber_.resize(std::max(size_t(n) + 1, byNumber_.size() * 2), nullptr);
        ListItem*& slot = byNumber_[size_t(n)];
        if (!slot || slot->sameKey(*item)) {
            if (!slot) {
                // The key may have been hashed while its number was another key's.
                if (count_ > 0)
                    if (const size_t at = slotOf(*item); slots_[at])
                        erase(at);
                ++numbered_;
            }
            slot = item;
            return;
        }
    }
    if ((count_ + 1) * 2 > slots_.size())
        grow();
    ListItem*& slot = slots_[slotOf(*item)];
    if (!slot)
        ++count_;
    slot = item;
}

void ListItems::KeyTable::remove(const ListItem* item) {
    if (numbered_ > 0) {
        const qsizetype n = item->keyNumber();
        if (n >= 0 && size_t(n) < byNumber_.size() && byNumber_[size_t(n)] == item) {
            byNumber_[size_t(n)] = nullptr;
            --numbered_;
            return;
        }
    }
    if (count_ == 0 || !item->hasKey())
        return;
    if (const size_t at = slotOf(*item); slots_[at] == item)
        erase(at);
}

void ListItems::KeyTable::erase(size_t hole) {
    const size_t mask = slots_.size() - 1;
    slots_[hole] = nullptr;
    --count_;
    // The items after the hole, up to the next empty slot, move back into it where their
    // own place allows: every item stays reachable from its place without an empty slot
    // between.
    for (size_t at = (hole + 1) & mask; slots_[at]; at = (at + 1) & mask) {
        const size_t home = slots_[at]->keyHash(QHashSeed::globalSeed()) & mask;
        // Whether `home` lies cyclically in (hole, at]: then the item stays.
        const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (!stays) {
            slots_[hole] = slots_[at];
            slots_[at] = nullptr;
            hole = at;
        }
    }
}

void ListItems::KeyTable::clear() {
    byNumber_ = {};
    numbered_ = 0;
    slots_ = {};
    count_ = 0;
}

ListItem* ListItems::Item(int index) const {
    return index >= 1 && index <= Count() ? items_[size_t(index - 1)].get() : nullptr;
}

ListItem* ListItems::Find(const QString& key) const {
    return byKey_.value(key);
}

void ListItems::Remove(const QString& key) {
    ListItem* item = Find(key);
    if (!item)
        throw RuntimeError("Element not found");
    Remove(item->Index());
}

void ListItems::Remove(int index) {
    ++version_;
    if (index < 1 || index > Count())
        throw RuntimeError("Index out of bounds");
    const int row = index - 1;
    if (!bulk_)
        beginRemoveRows({}, row, row);
    byKey_.remove(items_[size_t(row)].get());
    items_.erase(items_.begin() + row);
    renumberFrom(row);
    if (!bulk_)
        endRemoveRows();
}

std::unique_ptr<ListItem> ListItems::Take(int index) {
    ++version_;
    if (index < 1 || index > Count())
        throw RuntimeError("Index out of bounds");
    const int row = index - 1;
    if (!bulk_)
        beginRemoveRows({}, row, row);
    std::unique_ptr<ListItem> item = std::move(items_[size_t(row)]);
    byKey_.remove(item.get());
    items_.erase(items_.begin() + row);
    renumberFrom(row);
    item->owner_ = nullptr;
    if (!bulk_)
        endRemoveRows();
    return item;
}

namespace {
// Changes of more separate runs of rows than this are told as a reset: each run told on
// its own costs a pass over the list.
constexpr size_t MaxRuns = 64;
} // namespace

std::vector<std::pair<int, std::unique_ptr<ListItem>>>
ListItems::TakeItems(const QList<int>& indexes) {
    ++version_;
    std::vector<char> taking(items_.size(), 0);
    for (int index : indexes) {
        if (index < 1 || index > Count())
            throw RuntimeError("Index out of bounds");
        taking[size_t(index - 1)] = 1;
    }
    // Runs of rows, last first, so that each run's rows are still where they were.
    std::vector<std::pair<int, int>> runs;
    for (int row = 0; row < Count(); ++row)
        if (taking[size_t(row)]) {
            if (!runs.empty() && runs.back().second == row - 1)
                runs.back().second = row;
            else
                runs.emplace_back(row, row);
        }
    std::vector<std::pair<int, std::unique_ptr<ListItem>>> taken;
    if (runs.empty())
        return taken;
    const bool reset = !bulk_ && runs.size() > MaxRuns;
    if (reset)
        beginResetModel();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const auto [first, last] = *run;
        if (!bulk_ && !reset)
            beginRemoveRows({}, first, last);
        for (int row = last; row >= first; --row) {
            std::unique_ptr<ListItem> item = std::move(items_[size_t(row)]);
            byKey_.remove(item.get());
            item->owner_ = nullptr;
            taken.emplace_back(row + 1, std::move(item));
        }
        items_.erase(items_.begin() + first, items_.begin() + last + 1);
        if (!bulk_ && !reset) {
            renumberFrom(first);
            endRemoveRows();
        }
    }
    renumberFrom(runs.front().first);
    if (reset)
        endResetModel();
    std::reverse(taken.begin(), taken.end());
    return taken;
}

void ListItems::InsertItems(std::vector<std::pair<int, std::unique_ptr<ListItem>>> items) {
    ++version_;
    for (const auto& [index, item] : items)
        if (!item || byKey_.sameKey(*item))
            throw RuntimeError("Key is not unique in collection");
    size_t runs = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (i == 0 || items[i].first != items[i - 1].first + 1)
            ++runs;
    if (runs <= MaxRuns || bulk_) {
        for (auto& [index, item] : items)
            Insert(std::move(item), qBound(1, index, Count() + 1));
        return;
    }
    beginResetModel();
    std::vector<std::unique_ptr<ListItem>> order;
    order.reserve(items_.size() + items.size());
    size_t next = 0;
    for (auto& [index, item] : items) {
        while (int(order.size()) < index - 1 && next < items_.size())
            order.push_back(std::move(items_[next++]));
        item->owner_ = this;
        if (item->hasKey())
            byKey_.insert(item.get());
        order.push_back(std::move(item));
    }
    while (next < items_.size())
        order.push_back(std::move(items_[next++]));
    items_ = std::move(order);
    renumberFrom(0);
    endResetModel();
}

ListItem* ListItems::Insert(std::unique_ptr<ListItem> item, int index) {
    ++version_;
    if (!item)
        throw RuntimeError("Invalid item");
    if (byKey_.sameKey(*item))
        throw RuntimeError("Key is not unique in collection");
    if (index < 0 || index > Count() + 1)
        throw RuntimeError("Index out of bounds");
    const int row = index == 0 ? Count() : index - 1;
    if (!bulk_)
        beginInsertRows({}, row, row);
    ListItem* raw = item.get();
    raw->owner_ = this;
    raw->hidden_ = false; // a view shows a new row
    items_.insert(items_.begin() + row, std::move(item));
    if (raw->hasKey())
        byKey_.insert(raw);
    // Appending, the usual case, renumbers nothing.
    if (row + 1 == Count())
        raw->row_ = row;
    else
        renumberFrom(row);
    if (!bulk_)
        endInsertRows();
    return raw;
}

std::unique_ptr<ListItem> ListItems::Copy(const ListItem& item) const {
    auto copy = std::unique_ptr<ListItem>(new ListItem(item));
    copy->owner_ = nullptr;
    return copy;
}

std::unique_ptr<ListItem> ListItems::Replace(std::unique_ptr<ListItem> item) {
    ++version_;
    ListItem* old = item ? byKey_.sameKey(*item) : nullptr;
    if (!old)
        throw RuntimeError("Element not found");
    const int row = old->row_;
    item->owner_ = this;
    item->row_ = row;
    item->hidden_ = old->hidden_; // the row keeps its place in the views
    byKey_.insert(item.get());
    std::swap(items_[size_t(row)], item);
    item->owner_ = nullptr;
    if (!bulk_)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return item;
}

void ListItems::Clear() {
    ++version_;
    ++lists_;
    if (!bulk_)
        beginResetModel();
    items_.clear();
    byKey_.clear();
    if (!bulk_)
        endResetModel();
}

std::unique_ptr<ListItem> ListItems::Make(const QString& key, const QString& text) {
    return std::unique_ptr<ListItem>(new ListItem(nullptr, key, text));
}

void ListItems::Append(std::vector<std::unique_ptr<ListItem>> items) {
    if (items.empty())
        return;
    ++version_;
    for (const auto& item : items)
        if (!item)
            throw RuntimeError("Invalid item");
    // The keys go into the table first, each checked against the ones before it; a key
    // taken takes them all out again.
    for (size_t i = 0; i < items.size(); ++i) {
        ListItem* item = items[i].get();
        if (!item->hasKey())
            continue;
        if (byKey_.sameKey(*item)) {
            for (size_t j = 0; j < i; ++j)
                if (items[j]->hasKey())
                    byKey_.remove(items[j].get());
            throw RuntimeError("Key is not unique in collection");
        }
        byKey_.insert(item);
    }
    const int first = Count();
    if (!bulk_)
        beginInsertRows({}, first, first + int(items.size()) - 1);
    int row = first;
    for (auto& item : items) {
        ListItem* raw = item.get();
        raw->owner_ = this;
        raw->hidden_ = false;
        raw->row_ = row++;
        items_.push_back(std::move(item));
    }
    if (!bulk_)
        endInsertRows();
}

void ListItems::BeginBulk() {
    ++version_;
    ++lists_;
    if (bulk_++ == 0)
        beginResetModel();
}

void ListItems::EndBulk() {
    if (bulk_ > 0 && --bulk_ == 0)
        endResetModel();
}

void ListItems::BeginQuiet() {
    ++quiet_;
}

void ListItems::EndQuiet() {
    if (quiet_ == 0 || --quiet_ > 0)
        return;
    const int columns = ColumnCount - 1;
    const bool images = imagesDirty_ && Count() > 0;
    imagesDirty_ = false;
    if (images)
        greyed_.clear();
    if (dirtyFirst_ >= 0 && dirtyFirst_ < Count())
        emit dataChanged(index(dirtyFirst_, 0), index(qMin(dirtyLast_, Count() - 1), columns));
    dirtyFirst_ = dirtyLast_ = -1;
    if (images)
        emit PicturesChanged();
}

void ListItems::renumberFrom(int row) {
    for (size_t i = size_t(row); i < items_.size(); ++i) {
        // Many items lie apart in memory: each asked for ahead.
        if (i + 16 < items_.size())
            __builtin_prefetch(items_[i + 16].get(), 1);
        items_[i]->row_ = int(i);
    }
}

void ListItems::Sort(int column, bool descending,
                     const std::function<int(const QString&, const QString&)>& compare) {
    auto textOf = [column](const ListItem& item) {
        return column == 0 ? item.Text() : item.SubItems(column);
    };
    sortBy([&](const ListItem& a, const ListItem& b) {
        const int c = compare(textOf(a), textOf(b));
        return descending ? c > 0 : c < 0;
    });
}

// A sort by collation keys, made in three steps: what the items hold is taken on the
// interface thread (PrepareSort), the order is found on any thread (OrderSort), and put
// in place on the interface thread again (ApplySort). The worker reads only what the job
// holds: copies of the texts, and the items' key blocks, kept alive by the job, of which
// it reads only the keys that were there when the job was made (the interface thread
// only ever fills empty ones, once the job is done) and lets go of the other column's.
struct SortJob {
    int column = 0;
    bool descending = false;
    QLocale locale;
    Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive;
    bool numericMode = false;
    bool ignorePunctuation = false;
    quint64 version = 0;
    quint64 lists = 0;
    std::vector<ListItem*> items;
    // The title or the path: each item's block, whether its key was there, and the texts
    // of those without one, with the keys made of them.
    std::vector<QExplicitlySharedDataPointer<ListItem::SortKeys>> blocks;
    std::vector<char> present;
    std::vector<size_t> missing;
    std::vector<QString> texts;
    std::vector<std::optional<QCollatorSortKey>> made;
    // 0 for the title, 1 for the path.
    int which = 0;
    // The kind column: each item's rank among the kind texts.
    std::vector<int> ranks;
    int rankCount = 0;
    // Positions in `items`, in the new order.
    std::vector<int> order;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
};

namespace {
struct SortCancelled {};
} // namespace

void ListItems::keysFor(const QCollator& collator) {
    if (!keyCollator_ || keyCollator_->locale() != collator.locale() ||
        keyCollator_->caseSensitivity() != collator.caseSensitivity() ||
        keyCollator_->numericMode() != collator.numericMode() ||
        keyCollator_->ignorePunctuation() != collator.ignorePunctuation()) {
        for (const auto& item : items_)
            item->sortKeys_.reset();
        keyCollator_.emplace(collator);
    }
}

std::shared_ptr<SortJob> ListItems::PrepareSort(int column, bool descending,
                                                const QCollator& collator) {
    keysFor(collator);
    auto job = std::make_shared<SortJob>();
    job->column = column;
    job->descending = descending;
    job->locale = collator.locale();
    job->caseSensitivity = collator.caseSensitivity();
    job->numericMode = collator.numericMode();
    job->ignorePunctuation = collator.ignorePunctuation();
    job->version = version_;
    job->lists = lists_;
    job->items.reserve(items_.size());
    for (const auto& item : items_)
        job->items.push_back(item.get());
    if (column == 1) {
        // The kind column holds a handful of texts: each is ranked once, texts the collator
        // takes for equal sharing a rank.
        // The items share their kind texts: most are found by where their text is held,
        // without hashing it.
        QHash<QString, int> seen;
        QStringList texts;
        std::vector<std::pair<const QChar*, int>> held;
        auto textIndex = [&](const QString& text) {
            for (const auto& [data, at] : held)
                if (data == text.constData())
                    return at;
            auto found = seen.constFind(text);
            if (found == seen.constEnd()) {
                found = seen.insert(text, int(texts.size()));
                texts << text;
            }
            if (held.size() < 16 && !text.isEmpty())
                held.emplace_back(text.constData(), found.value());
            return found.value();
        };
        std::vector<int> textOf;
        textOf.reserve(items_.size());
        for (const auto& item : items_)
            textOf.push_back(textIndex(item->kindText()));
        const QStringList unsorted = texts;
        std::stable_sort(texts.begin(), texts.end(), [&](const QString& a, const QString& b) {
            return collator.compare(a, b) < 0;
        });
        int rank = 0;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (i > 0 && collator.compare(texts[i - 1], texts[i]) != 0)
                ++rank;
            seen.insert(texts[i], rank);
        }
        job->rankCount = rank + 1;
        std::vector<int> rankOf(size_t(unsorted.size()));
        for (qsizetype i = 0; i < unsorted.size(); ++i)
            rankOf[size_t(i)] = seen.value(unsorted[i]);
        job->ranks.reserve(items_.size());
        for (int text : textOf)
            job->ranks.push_back(rankOf[size_t(text)]);
        return job;
    }
    const int which = column == 0 ? 0 : 1;
    job->which = which;
    const size_t n = items_.size();
    job->blocks.reserve(n);
    job->present.reserve(n);
    // Each item, its key block and its text lie apart in memory: the loop asks for them
    // ahead, so that a million items are not read one cache miss after another.
    constexpr size_t Ahead = 16;
    for (size_t i = 0; i < std::min(n, Ahead); ++i)
        __builtin_prefetch(items_[i].get());
    for (size_t i = 0; i < n; ++i) {
        if (i + Ahead < n)
            __builtin_prefetch(items_[i + Ahead].get());
        if (i + Ahead / 2 < n) {
            const ListItem& ahead = *items_[i + Ahead / 2];
            if (ahead.sortKeys_)
                __builtin_prefetch(ahead.sortKeys_.data());
            const QString& text = which == 0 ? ahead.text_ : ahead.path_;
            if (!text.isEmpty())
                __builtin_prefetch(text.constData());
        }
        ListItem& item = *items_[i];
        if (!item.sortKeys_)
            item.sortKeys_ = QExplicitlySharedDataPointer(new ListItem::SortKeys);
        const bool has = item.sortKeys_->hasKey(which);
        job->blocks.push_back(item.sortKeys_);
        job->present.push_back(has);
        if (!has) {
            job->missing.push_back(i);
            job->texts.push_back(which == 0 ? item.text_ : item.path_);
        }
    }
    return job;
}

void ListItems::OrderSort(SortJob& job) {
    if (job.column != 1) {
        // Only the keys of the column last sorted by are kept: the other column's, as
        // large as these, go before these are made. Let go of here, off the interface
        // thread (freeing a million keys there held the window for a second), which
        // touches no item's keys while a job is under way.
        for (size_t i = 0; i < job.blocks.size(); ++i) {
            if ((i & 4095) == 0 && job.cancelled)
                return;
            job.blocks[i]->dropKey(1 - job.which);
        }
    }
    const size_t n = job.items.size();
    job.order.resize(n);
    if (job.column == 1) {
        // Stable by rank: each rank's items in their order.
        std::vector<int> start(size_t(job.rankCount) + 1, 0);
        for (int rank : job.ranks)
            ++start[size_t(job.descending ? job.rankCount - 1 - rank : rank) + 1];
        for (size_t r = 1; r < start.size(); ++r)
            start[r] += start[r - 1];
        for (size_t i = 0; i < n; ++i) {
            const int rank = job.ranks[i];
            job.order[size_t(start[size_t(job.descending ? job.rankCount - 1 - rank : rank)]++)] =
                int(i);
        }
        job.done = true;
        return;
    }
    const int which = job.column == 0 ? 0 : 1;
    // Each thread works with a collator of its own.
    job.made.resize(job.missing.size());
    auto make = [&job](size_t from, size_t to) {
        QCollator own(job.locale);
        own.setCaseSensitivity(job.caseSensitivity);
        own.setNumericMode(job.numericMode);
        own.setIgnorePunctuation(job.ignorePunctuation);
        for (size_t i = from; i < to; ++i) {
            if ((i & 1023) == 0 && job.cancelled)
                return;
            job.made[i].emplace(own.sortKey(job.texts[i]));
        }
    };
    constexpr size_t PerThread = 20000;
    const size_t count = job.missing.size();
    const size_t threads =
        std::clamp<size_t>(count / PerThread, 1, std::max(1u, std::thread::hardware_concurrency()));
    if (threads == 1) {
        make(0, count);
    } else {
        std::vector<std::thread> workers;
        const size_t step = (count + threads - 1) / threads;
        for (size_t from = step; from < count; from += step)
            workers.emplace_back(make, from, std::min(count, from + step));
        make(0, std::min(count, step));
        for (std::thread& worker : workers)
            worker.join();
    }
    if (job.cancelled)
        return;
    // The keys side by side: the sort reads them without going through the items.
    struct Keyed {
        const QCollatorSortKey* key;
        int at;
    };
    std::vector<Keyed> keyed(n);
    for (size_t i = 0; i < n; ++i)
        keyed[i] = {job.present[i] ? &job.blocks[i]->key(which) : nullptr, int(i)};
    for (size_t j = 0; j < count; ++j)
        keyed[job.missing[j]].key = &*job.made[j];
    size_t compared = 0;
    try {
        std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            if ((++compared & 4095) == 0 && job.cancelled)
                throw SortCancelled{};
            const int c = a.key->compare(*b.key);
            return job.descending ? c > 0 : c < 0;
        });
    } catch (const SortCancelled&) {
        return;
    }
    for (size_t i = 0; i < n; ++i)
        job.order[i] = keyed[i].at;
    job.done = true;
}

void ListItems::CancelSort(SortJob& job) {
    job.cancelled = true;
}

bool ListItems::ApplySort(SortJob& job) {
    if (!job.done || job.cancelled)
        return false;
    // The keys made are kept, even when the list changed meanwhile: a block whose text
    // changed is no item's any more.
    const int which = job.column == 0 ? 0 : 1;
    if (job.column != 1)
        for (size_t j = 0; j < job.missing.size(); ++j) {
            if (j + 16 < job.missing.size())
                __builtin_prefetch(job.blocks[job.missing[j + 16]].data());
            ListItem::SortKeys& block = *job.blocks[job.missing[j]];
            if (!block.hasKey(which) && job.made[j])
                block.setKey(which, std::move(*job.made[j]));
        }
    if (job.version != version_)
        return false;
    std::vector<ListItem*> order;
    order.reserve(job.order.size());
    for (int at : job.order)
        order.push_back(job.items[size_t(at)]);
    reorderTo(order);
    return true;
}

bool ListItems::SameList(const SortJob& job) const {
    return job.lists == lists_;
}

void ListItems::Sort(int column, bool descending, const QCollator& collator) {
    const std::shared_ptr<SortJob> job = PrepareSort(column, descending, collator);
    OrderSort(*job);
    ApplySort(*job);
}

void ListItems::SetFold(std::function<QString(const QString&)> fold) {
    fold_ = std::move(fold);
    for (const auto& item : items_)
        if (item->sortKeys_)
            for (int which : {0, 1}) {
                item->sortKeys_->folded[which] = QString();
                item->sortKeys_->hasFolded[which] = false;
            }
}

const QString& ListItems::Folded(const ListItem& item, int which) const {
    if (!item.sortKeys_)
        item.sortKeys_ = QExplicitlySharedDataPointer(new ListItem::SortKeys);
    ListItem::SortKeys& block = *item.sortKeys_;
    if (!block.hasFolded[which]) {
        const QString& text = which == 0 ? item.text_ : item.path_;
        block.folded[which] = fold_ ? fold_(text) : text;
        block.hasFolded[which] = true;
    }
    return block.folded[which];
}

void ListItems::sortBy(const std::function<bool(const ListItem&, const ListItem&)>& less) {
    std::vector<ListItem*> order;
    order.reserve(items_.size());
    for (const auto& item : items_)
        order.push_back(item.get());
    std::stable_sort(order.begin(), order.end(),
                     [&](const ListItem* a, const ListItem* b) { return less(*a, *b); });
    reorderTo(order);
}

void ListItems::reorderTo(const std::vector<ListItem*>& order) {
    ++version_;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<const ListItem*> heldItems;
    heldItems.reserve(size_t(before.size()));
    for (const QModelIndex& idx : before)
        heldItems.push_back(ItemAt(idx));

    std::vector<std::unique_ptr<ListItem>> sorted;
    sorted.reserve(items_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + 16 < order.size())
            __builtin_prefetch(order[i + 16]);
        sorted.push_back(std::move(items_[size_t(order[i]->row_)]));
    }
    items_ = std::move(sorted);
    renumberFrom(0);

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(heldItems[size_t(i)] ? index(heldItems[size_t(i)]->row_, before[i].column())
                                          : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool ListItems::MoveItems(const QList<int>& indexes, int before) {
    if (before < 1 || before > Count() + 1)
        throw RuntimeError("Index out of bounds");
    std::vector<char> moving(items_.size(), 0);
    for (int index : indexes) {
        if (index < 1 || index > Count())
            throw RuntimeError("Index out of bounds");
        moving[size_t(index - 1)] = 1;
    }
    // The place is before the first item that stays, at or after `before`.
    size_t at = size_t(before - 1);
    while (at < items_.size() && moving[at])
        ++at;
    std::vector<std::unique_ptr<ListItem>> block, rest;
    bool changed = false;
    size_t restBefore = 0; // items that stay, ahead of the place
    for (size_t i = 0; i < items_.size(); ++i) {
        if (moving[i]) {
            block.push_back(std::move(items_[i]));
        } else {
            if (i < at)
                ++restBefore;
            rest.push_back(std::move(items_[i]));
        }
    }
    std::vector<std::unique_ptr<ListItem>> order;
    order.reserve(items_.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (i == restBefore)
            for (auto& item : block)
                order.push_back(std::move(item));
        order.push_back(std::move(rest[i]));
    }
    if (restBefore == rest.size())
        for (auto& item : block)
            order.push_back(std::move(item));
    for (size_t i = 0; i < order.size(); ++i)
        changed = changed || order[i]->row_ != int(i);
    if (!changed) {
        // The items go back to the rows they never left.
        for (auto& item : order)
            items_[size_t(item->row_)] = std::move(item);
        return false;
    }
    reorder(std::move(order));
    return true;
}

void ListItems::PlaceItems(const QList<QPair<QString, int>>& places) {
    std::vector<std::pair<int, ListItem*>> placed;
    std::vector<char> moving(items_.size(), 0);
    for (const auto& [key, index] : places)
        if (ListItem* item = Find(key); item && !moving[size_t(item->row_)]) {
            moving[size_t(item->row_)] = 1;
            placed.emplace_back(index, item);
        }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::unique_ptr<ListItem>> order, taken(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        if (moving[i])
            taken[i] = std::move(items_[i]);
        else
            order.push_back(std::move(items_[i]));
    }
    for (const auto& [index, item] : placed) {
        const size_t at = size_t(qBound(0, index - 1, int(order.size())));
        order.insert(order.begin() + qsizetype(at), std::move(taken[size_t(item->row_)]));
    }
    reorder(std::move(order));
}

void ListItems::reorder(std::vector<std::unique_ptr<ListItem>> order) {
    ++version_;
    // The items are out of items_ while the order is made; persistent indexes are read
    // through the items' old rows.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newRow(order.size(), -1);
    for (size_t i = 0; i < order.size(); ++i)
        newRow[size_t(order[i]->row_)] = int(i);
    items_ = std::move(order);
    renumberFrom(0);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& idx : before) {
        const int row =
            idx.row() >= 0 && size_t(idx.row()) < newRow.size() ? newRow[size_t(idx.row())] : -1;
        after.append(row >= 0 ? index(row, idx.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void ListItems::SetIcons(ListImages* images) {
    disconnect(iconsConn_);
    disconnect(iconsAddedConn_);
    icons_ = images;
    if (images) {
        iconsConn_ = connect(images, &ListImages::Changed, this, &ListItems::imagesChanged);
        // An appended picture changes what no item shows, but one given its index before
        // (drawn without a picture until then, and with it from its next drawing on).
        iconsAddedConn_ = connect(images, &ListImages::Added, this,
                                  [this](int index) { greyed_.remove(-index); });
    }
    imagesChanged();
}

void ListItems::SetSmallIcons(ListImages* images) {
    disconnect(smallIconsConn_);
    disconnect(smallIconsAddedConn_);
    smallIcons_ = images;
    if (images) {
        smallIconsConn_ = connect(images, &ListImages::Changed, this, &ListItems::imagesChanged);
        smallIconsAddedConn_ = connect(images, &ListImages::Added, this,
                                       [this](int index) { greyed_.remove(index); });
    }
    imagesChanged();
}

void ListItems::imagesChanged() {
    // Pictures are drawn on demand; a changed image list only needs a repaint of what
    // is visible, which views do on their own after any data change of the first column.
    greyed_.clear();
    if (quiet_) {
        imagesDirty_ = true;
        return;
    }
    if (Count() > 0 && !bulk_)
        emit dataChanged(index(0, 0), index(Count() - 1, 0), {Qt::DecorationRole, LargeIconRole});
}

void ListItems::SetHeaderTexts(const QStringList& texts) {
    headers_ = texts;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

ListItem* ListItems::ItemAt(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    if (shown_ && index.model() == shown_)
        return ItemAt(shown_->mapToSource(index));
    if (index.model() != this || index.row() >= Count())
        return nullptr;
    return items_[size_t(index.row())].get();
}

QModelIndex ListItems::IndexOf(const ListItem* item, int column) const {
    if (!item || item->owner_ != this)
        return {};
    const QModelIndex own = index(item->row_, column);
    return shown_ ? shown_->mapFromSource(own) : own;
}

int ListItems::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int ListItems::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ListItems::data(const QModelIndex& index, int role) const {
    const ListItem* item = ItemAt(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QString& text = index.column() == 0   ? item->Text()
                              : index.column() == 1 ? item->kindText()
                                                    : item->path_;
        return text.size() > DisplayLimit ? text.left(DisplayLimit) : text;
    }
    case Qt::DecorationRole:
    case LargeIconRole: {
        const bool large = role == LargeIconRole;
        ListImages* images = large ? icons_ : smallIcons_;
        if (index.column() != 0 || !images)
            return {};
        const int image = large ? item->Icon() : item->SmallIcon();
        if (!item->Pending())
            return images->Picture(image);
        const int cacheKey = large ? -image : image;
        auto found = greyed_.constFind(cacheKey);
        if (found == greyed_.constEnd())
            found = greyed_.insert(cacheKey, greyedIcon(images->Pixmap(image)));
        return *found;
    }
    case Qt::ToolTipRole:
        if (item->Pending())
            return QStringLiteral("確認しています…");
        return {};
    default:
        return {};
    }
}

QVariant ListItems::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers_.size())
        return headers_[section];
    return {};
}

Qt::ItemFlags ListItems::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

} // namespace platform
