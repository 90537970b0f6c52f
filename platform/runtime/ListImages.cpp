#include "platform/runtime/ListImages.h"

#include "platform/runtime/FileSystem.h"

#include <QHashFunctions>

namespace platform {

ListImages::ListImages(QSize imageSize, QObject* parent) : QObject(parent), size_(imageSize) {}

std::uint32_t ListImages::hashOf(const QString& key) {
    return std::uint32_t(qHash(key, QHashSeed::globalSeed()));
}

size_t ListImages::slotOf(const QString& key, std::uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& s = slots_[at];
        if (s.index == 0 || (s.hash == hash && images_[s.index - 1].key == key))
            return at;
    }
}

void ListImages::growFor(int keys) {
    if (size_t(keys) * 2 <= slots_.size())
        return;
    size_t size = 16;
    while (size < size_t(keys) * 2)
        size *= 2;
    slots_.assign(size, Slot{});
    for (int i = 1; i <= Count(); ++i)
        if (!images_[size_t(i - 1)].key.isEmpty())
            index(i);
}

void ListImages::index(int image) {
    const QString& key = images_[size_t(image - 1)].key;
    const std::uint32_t hash = hashOf(key);
    slots_[slotOf(key, hash)] = {hash, std::uint32_t(image)};
}

void ListImages::unindexLast() {
    const QString& key = images_.back().key;
    if (key.isEmpty())
        return;
    const size_t mask = slots_.size() - 1;
    size_t hole = slotOf(key, hashOf(key));
    // Later slots of the same run move up into the hole unless their own slot lies
    // after it (linear probing keeps no gaps inside a run).
    for (size_t at = (hole + 1) & mask; slots_[at].index != 0; at = (at + 1) & mask) {
        const size_t home = slots_[at].hash & mask;
        const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (!stays) {
            slots_[hole] = slots_[at];
            hole = at;
        }
    }
    slots_[hole] = Slot{};
    --keys_;
}

void ListImages::reindex() {
    keys_ = 0;
    for (const Image& image : images_)
        keys_ += image.key.isEmpty() ? 0 : 1;
    slots_.clear();
    growFor(keys_);
}

void ListImages::Reserve(int count) {
    count = qBound(0, count, MaxImages);
    images_.reserve(size_t(count));
    growFor(count);
}

int ListImages::Add(const QString& key, const QIcon& picture) {
    if (Count() >= MaxImages)
        throw RuntimeError("Image list is full");
    if (picture.isNull())
        throw RuntimeError("Invalid picture");
    const int index = Count() + 1;
    if (!key.isEmpty()) {
        growFor(keys_ + 1);
        const std::uint32_t hash = hashOf(key);
        const size_t at = slotOf(key, hash);
        if (slots_[at].index != 0)
            throw RuntimeError("Key is not unique in collection");
        images_.push_back({key, picture});
        slots_[at] = {hash, std::uint32_t(index)};
        ++keys_;
    } else {
        images_.push_back({key, picture});
    }
    emit Changed();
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
        // The images after it have moved down: their slots are made afresh.
        reindex();
    }
    emit Changed();
}

void ListImages::TruncateTo(int count) {
    if (count < 0)
        count = 0;
    if (count >= Count())
        return;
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
    if (key.isEmpty() || keys_ == 0)
        return 0;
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
