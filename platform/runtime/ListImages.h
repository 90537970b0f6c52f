#pragma once
// An image list: pictures under optional keys, indexed from 1, as the list view's
// Icons and SmallIcons. Keys are found through a hash, never by scanning.

#include <QIcon>
#include <QObject>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

namespace platform {

class ListImages : public QObject {
    Q_OBJECT
public:
    // Image counts and indexes are 16-bit: at most this many images.
    static constexpr int MaxImages = 32767;

    explicit ListImages(QSize imageSize, QObject* parent = nullptr);

    QSize ImageSize() const { return size_; }
    int Count() const { return int(images_.size()); }
    // Appends a picture (copied) under `key` (may be empty). Throws RuntimeError when
    // the list is full, the key is already taken or the picture is null.
    int Add(const QString& key, const QIcon& picture);
    // Makes room for `count` images in all (no more than MaxImages): a list about to take
    // a picture per entry.
    void Reserve(int count);
    // Removes image `index` (1-based); later images move down by one. Throws
    // RuntimeError for an index out of range.
    void Remove(int index);
    // Removes images from the end until `count` remain.
    void TruncateTo(int count);
    // 1-based index of the image under `key`, or 0 when no image has that key.
    int IndexOfKey(const QString& key) const;
    QString Key(int index) const;
    // The picture at `index` (1-based), or a null icon for an index out of range.
    QIcon Picture(int index) const;
    // The picture drawn at this list's size.
    QPixmap Pixmap(int index) const;

signals:
    // Pictures were removed or moved: what an index shows may have changed.
    void Changed();
    // A picture was appended at `index`: no other index shows anything else.
    void Added(int index);

private:
    struct Image {
        QString key;
        QIcon picture;
    };
    // The keys' index. An image keyed "KEY" and its own index (as every entry's picture
    // is, when added) is found by that number and needs none; the others are found by
    // open addressing over their keys' hashes, each slot the hash and the 1-based index
    // of its image (0: free), so that a probe reads no key unless the hashes agree. At
    // most half full.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index = 0;
    };
    static std::uint32_t hashOf(const QString& key);
    // The number of a key "KEY" and a number (no leading zeros, 1 to MaxImages); 0 for
    // any other key.
    static int ownNumber(const QString& key);
    // Whether the key of `image` is in the hashed index (it has a key, and not its own).
    bool hashed(int image) const;
    // The slot of `key`: the one holding it, or the free one where it would go.
    size_t slotOf(const QString& key, std::uint32_t hash) const;
    void index(int image);
    // Takes the key of the last image out of the index.
    void unindexLast();
    void reindex();
    void growFor(int keys);

    QSize size_;
    std::vector<Image> images_;
    std::vector<Slot> slots_;
    int keys_ = 0; // images in the hashed index
    int numbered_ = 0; // of those, keyed "KEY" and a number (another image's)
};

} // namespace platform
