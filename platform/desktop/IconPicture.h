#pragma once
// A picture read for an icon, kept as the bytes of a small PNG until it is drawn. A list
// of thousands of pictures then holds a few hundred bytes for each instead of its
// pixels; only pictures being drawn are decoded, and only the most recent few hundred
// stay decoded.

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <optional>

class QSemaphore;

namespace platform {

class IconPicture {
public:
    IconPicture() = default;
    // `png` as it is: the bytes of a PNG whose picture is `size`.
    static IconPicture FromPng(QByteArray png, QSize size);
    // `image` packed as a PNG; null for a null image.
    static IconPicture FromImage(const QImage& image);

    bool isNull() const { return png_.isEmpty(); }
    QSize size() const { return size_; }
    const QByteArray& Bytes() const { return png_; }
    // The pixels, decoded afresh.
    QImage ToImage() const;
    // An icon that decodes the picture when it is drawn (on the interface thread).
    QIcon ToIcon() const;

private:
    QByteArray png_;
    QSize size_;
};

// Decoding pictures for icons holds memory within a fixed bound, whatever the files are:
// every decode first takes what it will hold from one budget shared by all threads
// (PictureMemory), and waits while others hold it. A PNG is shrunk row by row as it is
// read; a picture that cannot be shrunk while read (an interlaced PNG, a format whose
// reader cannot) is decoded whole only up to WholeDecodePixels, and larger ones get no
// picture of their own (their type's icon is shown).
inline constexpr qint64 PictureMemoryBudget = 64LL * 1024 * 1024;
inline constexpr qint64 WholeDecodePixels = 4LL * 1024 * 1024;

// A share of PictureMemoryBudget, held while the object lives: `bytes`, or the whole
// budget when more is asked. Blocks until that much is free.
class PictureMemory {
public:
    explicit PictureMemory(qint64 bytes);
    ~PictureMemory();
    PictureMemory(const PictureMemory&) = delete;
    PictureMemory& operator=(const PictureMemory&) = delete;

private:
    QSemaphore* budget_;
    int held_;
};

// The size of the picture of PNG bytes, from its header; empty when they are no PNG.
std::optional<QSize> PngSize(const QByteArray& bytes);

// PNG bytes decoded by libpng, pictures of more than `maxPixels` giving a null image.
// Empty when the bytes are no PNG at all. Safe on any thread: Qt's readers look their
// handler up under one lock that every reader of the process takes, so workers reading
// small pictures through them would take turns.
std::optional<QImage> DecodePng(const QByteArray& bytes, qint64 maxPixels);
// A PNG file read row by row and shrunk as it is read to fit in `maxSide` pixels (never
// grown), so that a photo costs a few of its rows in memory rather than all its pixels.
// Empty when the file is no PNG.
std::optional<QImage> DecodePngFileShrunk(const QByteArray& nativePath, qint64 maxPixels,
                                          int maxSide);

} // namespace platform
