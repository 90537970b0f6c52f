#include "platform/runtime/ListImages.h"

#include "platform/runtime/FileSystem.h"

namespace platform {

ListImages::ListImages(QSize imageSize, QObject* parent) : QObject(parent), size_(imageSize) {}

int ListImages::Add(const QString& key, const QIcon& picture) {
    if (Count() >= MaxImages)
        throw RuntimeError("Image list is full");
    if (picture.isNull())
        throw RuntimeError("Invalid picture");
    const int index = Count() + 1;
    if (!key.isEmpty()) {
        // One look-up: a new key comes in as 0, a taken one keeps its index.
        int& slot = byKey_[key];
        if (slot != 0)
            throw RuntimeError("Key is not unique in collection");
        slot = index;
    }
    try {
        images_.push_back({key, picture});
    } catch (...) {
        if (!key.isEmpty())
            byKey_.remove(key);
        throw;
    }
    emit Changed();
    return index;
}

void ListImages::Remove(int index) {
    if (index < 1 || index > Count())
        throw RuntimeError("Index out of bounds");
    const bool last = index == Count();
    if (!images_[size_t(index - 1)].key.isEmpty())
        byKey_.remove(images_[size_t(index - 1)].key);
    images_.erase(images_.begin() + (index - 1));
    if (!last) {
        for (int i = index; i <= Count(); ++i)
            if (!images_[size_t(i - 1)].key.isEmpty())
                byKey_[images_[size_t(i - 1)].key] = i;
    }
    emit Changed();
}

void ListImages::TruncateTo(int count) {
    if (count < 0)
        count = 0;
    if (count >= Count())
        return;
    if (count < Count() / 2) {
        // Most keys go: index the few that stay afresh.
        byKey_.clear();
        for (int i = 1; i <= count; ++i)
            if (!images_[size_t(i - 1)].key.isEmpty())
                byKey_.insert(images_[size_t(i - 1)].key, i);
    } else {
        for (int i = Count(); i > count; --i)
            if (!images_[size_t(i - 1)].key.isEmpty())
                byKey_.remove(images_[size_t(i - 1)].key);
    }
    images_.resize(size_t(count));
    emit Changed();
}

int ListImages::IndexOfKey(const QString& key) const { return byKey_.value(key, 0); }

QString ListImages::Key(int index) const {
    return index >= 1 && index <= Count() ? images_[size_t(index - 1)].key : QString();
}

QIcon ListImages::Picture(int index) const {
    return index >= 1 && index <= Count() ? images_[size_t(index - 1)].picture : QIcon();
}

QPixmap ListImages::Pixmap(int index) const { return Picture(index).pixmap(size_); }

} // namespace platform
