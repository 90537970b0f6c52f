/*
 * Keeps pictures in one vector addressed by 1-based index, and answers key lookups either by the
 * number inside the key or through a table of hashed slots. Adding and removing must keep the
 * vector, the table and the two counters in step, since lookups trust the counters to skip work.
 * Taking images off the end can free single slots, while a removal further up shifts indexes and
 * so rebuilds the table. Signals go out last, once lookups give the new answers.
 */
#include "platform/runtime/ListImages.h"

#include "platform/runtime/Convert.h"
#include "platform/runtime/FileSystem.h"

#include <QHashFunctions>

namespace platform {

ListImages::ListImages(QSize imageSize, QObject* parent) : QObject(parent), size_(imageSize) {}

std::uint32_t ListImages::hashOf(const QString& key) {
    return std::uint32_t(qHash(key, QHashSeed::globalSeed()));
}

// Needs a non-empty table whose size is a power of two, so that the mask wraps the probe: hash 35
// in 16 slots starts at slot 3. The loop ends only at a match or a free slot, which the half-full
// limit guarantees.
size_t ListImages::slotOf(const QString& key, std::uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& s = slots_[at];
        if (s.index == 0 || (s.hash == hash && images_[s.index - 1].key == key))
            return at;
    }
}

int ListImages::ownNumber(const QString& key) {
    return int(NumberAfter(key, u"KEY", MaxImages));
}

// Image 5 keyed "KEY5" is not hashed; keyed "KEY9" it is.
bool ListImages::hashed(int image) const {
    const QString& key = images_[size_t(image - 1)].key;
    return !key.isEmpty() && ownNumber(key) != image;
}

// Eight keys fit in 16 slots; a ninth needs 18, so the table doubles to 32 and is refilled from
// the images already stored.
void ListImages::growFor(int keys) {
    if (size_t(keys) * 2 <= slots_.size())
        return;
    size_t size = 16;
    while (size < size_t(keys) * 2)
        size *= 2;
    slots_.assign(size, Slot{});
    for (int i = 1; i <= Count(); ++i)
        if (hashed(i))
            index(i);
}

// Leaves the counters alone; they are the caller's to keep.
void ListImages::index(int image) {
    const QString& key = images_[size_t(image - 1)].key;
    const std::uint32_t hash = hashOf(key);
    slots_[slotOf(key, hash)] = {hash, std::uint32_t(image)};
}

// Must run before the image is popped, as it reads that image's key and the current count.
void ListImages::unindexLast() {
    if (!hashed(Count()))
        return;
    // Keys go into the index in the order of their images, so the last image's key went
    // in last: no other key's probe passed over its slot, and emptying it loses none.
    const QString& key = images_.back().key;
    slots_[slotOf(key, hashOf(key))] = Slot{};
    --keys_;
    if (ownNumber(key) > 0)
        --numbered_;
}

void ListImages::reindex() {
    keys_ = numbered_ = 0;
    for (int i = 1; i <= Count(); ++i)
        if (hashed(i)) {
            ++keys_;
            numbered_ += ownNumber(images_[size_t(i - 1)].key) > 0 ? 1 : 0;
        }
    // An emptied table makes growFor rebuild; otherwise a table still large enough would keep its
    // old indexes.
    slots_.clear();
    growFor(keys_);
}

void ListImages::Reserve(int count) {
    images_.reserve(size_t(qBound(0, count, MaxImages)));
}

int ListImages::Add(const QString& key, const QIcon& picture) {
    if (Count() >= MaxImages)
        throw RuntimeError("Image list is full");
    if (picture.isNull())
        throw RuntimeError("Invalid picture");
    const int index = Count() + 1;
    const int own = key.isEmpty() ? 0 : ownNumber(key);
    // A key of its own number (as every answered file's picture has) is another image's
    // only if a hashed key names a number too: most often none does.
    if ((own != index || numbered_ > 0) && IndexOfKey(key) != 0)
        throw RuntimeError("Key is not unique in collection");
    if (!key.isEmpty() && own != index) {
        // Growing comes before the slot is looked up, because a rebuild moves the slots.
        growFor(keys_ + 1);
        const std::uint32_t hash = hashOf(key);
        const size_t at = slotOf(key, hash);
        images_.push_back({key, picture});
        slots_[at] = {hash, std::uint32_t(index)};
        ++keys_;
        numbered_ += own > 0 ? 1 : 0;
    } else {
        images_.push_back({key, picture});
    }
    emit Added(index);
    return index;
}

void ListImages::Remove(int index) {
    if (index < 1 || index > Count())
        throw RuntimeError("Index out of bounds");
    if (index == Count()) {
        unindexLast();
        images_.pop_back();
    } else {
        images_.erase(images_.begin() + (index - 1));
        // The images after it have moved down: their keys are indexed afresh.
        reindex();
    }
    emit Changed();
}

void ListImages::TruncateTo(int count) {
    if (count < 0)
        count = 0;
    if (count >= Count())
        return;
    // From 100 images, cutting to 49 rebuilds, while cutting to 50 pops one by one.
    if (count < Count() / 2) {
        // Most go: the few that stay are indexed afresh.
        images_.resize(size_t(count));
        reindex();
    } else {
        while (Count() > count) {
            unindexLast();
            images_.pop_back();
        }
    }
    emit Changed();
}

int ListImages::IndexOfKey(const QString& key) const {
    if (key.isEmpty())
        return 0;
    // After image 2 is removed, "KEY5" sits at 4: position 5 holds another key, so the table finds
    // it.
    if (const int own = ownNumber(key);
        own >= 1 && own <= Count() && images_[size_t(own - 1)].key == key)
        return own;
    if (keys_ == 0)
        return 0;
    // A key not found ends on a free slot, whose index 0 is the answer.
    return int(slots_[slotOf(key, hashOf(key))].index);
}

QString ListImages::Key(int index) const {
    return index >= 1 && index <= Count() ? images_[size_t(index - 1)].key : QString();
}

QIcon ListImages::Picture(int index) const {
    return index >= 1 && index <= Count() ? images_[size_t(index - 1)].picture : QIcon();
}

QPixmap ListImages::Pixmap(int index) const {
    return Picture(index).pixmap(size_);
}

} // namespace platform
