#pragma once
// An image list: pictures under optional keys, indexed from 1, as the list view's
// Icons and SmallIcons. Keys are found through a hash, never by scanning.

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSize>
#include <QString>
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
    void Changed();

private:
    struct Image {
        QString key;
        QIcon picture;
    };
    QSize size_;
    std::vector<Image> images_;
    QHash<QString, int> byKey_;
};

} // namespace platform
