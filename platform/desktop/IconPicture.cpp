/*
 * Decodes, shrinks, packs and draws PNG pictures with libpng. An IconPicture holds PNG bytes and a
 * size, and its icon decodes them when it is drawn, with a cache that keeps recently decoded
 * pictures. Files take another path: they are read row by row into a smaller picture, after
 * PictureMemory has reserved the estimated memory from one budget for the whole process. The
 * decoders return no value when there is no readable PNG, and a null image when there is one but
 * it yields no picture.
 */
#include "platform/desktop/IconPicture.h"

#include <QCache>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSemaphore>

#include <algorithm>
#include <climits>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <png.h>
#include <vector>

namespace platform {
namespace {

// QImage's 32-bit formats, byte by byte.
constexpr png_uint_32 ByteOrderFormat =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

// Finishes a read that png_image_begin_read_* has begun.
QImage finishRead(png_image& png, qint64 maxPixels) {
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the
    // limit. The early returns must free the reader that the begin call allocated.
    if (png.width == 0 || png.height == 0 || qint64(png.width) * png.height > maxPixels) {
        png_image_free(&png);
        return {};
    }
    // Read before the next line overwrites the format. Both cases are decoded to four bytes a
    // pixel; libpng fills in an opaque alpha where the picture has none, which is what RGB32
    // expects.
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = ByteOrderFormat;
    QImage image(int(png.width), int(png.height),
                 alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        png_image_free(&png);
        return {};
    }
    // finish_read frees the reader, whatever its outcome.
    if (!png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()),
                               nullptr))
        return {};
    return image;
}

// The decoded pictures drawn last, by picture number.
constexpr int DecodedKept = 512;

// Keeps the packed bytes instead of pixels, so an icon that is not drawn costs little memory. A
// clone carries the same number and so finds the same cache entry.
class PackedIconEngine final : public QIconEngine {
public:
    PackedIconEngine(IconPicture picture, quint64 number)
        : picture_(std::move(picture)), number_(number) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The ratio of 1.0 makes QIcon take `size` as it stands, without scaling it for the
        // screen.
        return decoded().pixmap(size, 1.0, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        decoded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // Answered from the stored size without decoding. A picture of 64 x 32 asked for at 32 x
        // 32 gives 32 x 16, and at 128 x 128 it stays 64 x 32, since it is not enlarged.
        QSize actual = picture_.size();
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {picture_.size()}; }
    QIconEngine* clone() const override { return new PackedIconEngine(picture_, number_); }
    QString key() const override { return QStringLiteral("TanabxPackedPicture"); }

private:
    QIcon decoded() const {
        // Entries have QCache's default cost of 1, so the limit counts pictures, not bytes. The
        // cache has no lock and QPixmap belongs to the GUI thread, so this must be called there.
        static QCache<quint64, QIcon> cache(DecodedKept);
        if (const QIcon* hit = cache.object(number_))
            return *hit;
        QIcon icon(QPixmap::fromImage(picture_.ToImage()));
        // The cache owns its own copy and may delete it at a later insert, which is why callers
        // get an icon by value. A picture that fails to decode is kept as a null icon and not
        // tried again while it stays cached.
        cache.insert(number_, new QIcon(icon));
        return icon;
    }

    IconPicture picture_;
    quint64 number_;
};

} // namespace

std::optional<QSize> PngSize(const QByteArray& bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size())))
        return std::nullopt;
    // Clamped because png_uint_32 can hold values that would turn negative as an int.
    const QSize size(int(std::min<png_uint_32>(png.width, INT_MAX)),
                     int(std::min<png_uint_32>(png.height, INT_MAX)));
    // No finish_read follows here, so the reader must be freed by hand.
    png_image_free(&png);
    return size;
}

// Blocks until the budget has room. The semaphore counts KiB because its counter is an int: 1025
// bytes round up to 2 units. A request above the budget is cut to all of it, so it waits for the
// others to finish instead of forever. A thread that already holds a reservation must not make
// another, as it could end up waiting for itself.
PictureMemory::PictureMemory(qint64 bytes) {
    static QSemaphore budget(int(PictureMemoryBudget / 1024));
    budget_ = &budget;
    held_ = int(std::clamp<qint64>((bytes + 1023) / 1024, 1, PictureMemoryBudget / 1024));
    budget.acquire(held_);
}

PictureMemory::~PictureMemory() {
    budget_->release(held_);
}

std::optional<QImage> DecodePng(const QByteArray& bytes, qint64 maxPixels) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size())))
        return std::nullopt;
    return finishRead(png, maxPixels);
}

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The rows of a picture summed into the pixels of a smaller one (a box filter), alpha
// weighted, then written out premultiplied.
class Shrinker {
public:
    // Assigns each source column to an output column by integer division: from 10 columns to 4 the
    // groups are 0-2, 3-4, 5-7 and 8-9. The output must be no wider or higher than the source, or
    // some pixels would receive nothing.
    Shrinker(int width, int height, QSize out)
        : width_(width), height_(height), out_(out, QImage::Format_ARGB32_Premultiplied),
          sums_(size_t(out.width()) * 4), counts_(size_t(out.width())), column_(size_t(width)) {
        for (int x = 0; x < width; ++x)
            column_[size_t(x)] = int(qint64(x) * out.width() / width);
    }
    bool ok() const { return !out_.isNull(); }

    // Source row `y`, 4 bytes a pixel in QImage's byte order of ARGB32.
    void addRow(int y, const uchar* row) {
        for (int x = 0; x < width_; ++x) {
            const QRgb p = reinterpret_cast<const QRgb*>(row)[x];
            const quint64 a = qAlpha(p);
            quint64* s = &sums_[size_t(column_[size_t(x)]) * 4];
            // Colours are weighted by alpha so that the hidden colour of a transparent pixel does
            // not tint its neighbours.
            s[0] += a;
            s[1] += qRed(p) * a;
            s[2] += qGreen(p) * a;
            s[3] += qBlue(p) * a;
            ++counts_[size_t(column_[size_t(x)])];
        }
        // Rows are grouped like the columns, and a band is written once the next row falls in
        // another one. With 10 rows to 4, row 2 is in band 0 and row 3 in band 1, so row 2
        // flushes. Rows must therefore come from top to bottom, without gaps.
        const int band = int(qint64(y) * out_.height() / height_);
        const bool lastOfBand =
            y + 1 == height_ || int(qint64(y + 1) * out_.height() / height_) != band;
        if (lastOfBand)
            flush(band);
    }
    QImage take() { return std::move(out_); }

private:
    void flush(int band) {
        auto* line = reinterpret_cast<QRgb*>(out_.scanLine(band));
        for (int x = 0; x < out_.width(); ++x) {
            quint64* s = &sums_[size_t(x) * 4];
            // The number of source pixels summed, 9 for a group of 3 x 3. One opaque red and one
            // clear pixel give a red of 65025 / 510 = 127 and an alpha of 255 / 2 = 127, so a
            // colour does not exceed its alpha, as the premultiplied format requires.
            const quint64 n = qMax<quint64>(counts_[size_t(x)], 1);
            // premultiplied: each colour is sum(c * a) / 255 / n
            line[x] = qRgba(int(s[1] / (255 * n)), int(s[2] / (255 * n)), int(s[3] / (255 * n)),
                            int(s[0] / n));
            // The sums serve all bands in turn and must be zero before the next row is added.
            s[0] = s[1] = s[2] = s[3] = 0;
            counts_[size_t(x)] = 0;
        }
    }

    int width_, height_;
    QImage out_;
    std::vector<quint64> sums_;
    std::vector<quint64> counts_;
    std::vector<int> column_;
};

// The libpng part of DecodePngFileShrunk; kept free of objects with destructors between
// its setjmp and libpng's calls, which return through longjmp on an error.
enum class ShrinkResult { NoPng, Failed, Done, Interlaced };

ShrinkResult shrinkRows(FILE* file, qint64 maxPixels, int maxSide, QImage* result) {
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return ShrinkResult::NoPng;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return ShrinkResult::Failed;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return ShrinkResult::Failed;
    }
    // Changed after setjmp and read after longjmp, so the pointers must be volatile to have
    // defined values there. They point to heap objects because longjmp runs no destructors.
    Shrinker* volatile shrinker = nullptr;
    std::vector<uchar>* volatile row = nullptr;
    // An error in a libpng call below returns here with a nonzero value. Pointers not yet set are
    // still null, and deleting null does nothing.
    if (setjmp(png_jmpbuf(png))) {
        delete shrinker;
        delete row;
        png_destroy_read_struct(&png, &info, nullptr);
        return ShrinkResult::Failed;
    }
    png_init_io(png, file);
    // The signature was consumed above; without this libpng would look for it in the bytes that
    // follow.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // A picture over the limit counts as done, with a null image as its result.
    if (width == 0 || height == 0 || qint64(width) * height > maxPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        *result = QImage();
        return ShrinkResult::Done;
    }
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return ShrinkResult::Interlaced;
    }
    // What the rows cost while read: one row as decoded, and a column index per pixel.
    if (qint64(width) * 8 > PictureMemoryBudget) {
        png_destroy_read_struct(&png, &info, nullptr);
        *result = QImage();
        return ShrinkResult::Done;
    }
    // Whatever the file holds, rows of 8-bit BGRA (ARGB on big-endian).
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // An ARGB32 pixel is a 32-bit word, so its bytes run B, G, R, A on little-endian and A, R, G,
    // B on big-endian. The 0xFF is added just to pictures without alpha; existing alpha, or
    // transparency expanded into it, stays.
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
    }
    // Must follow the transformations, as it makes the row size below that of the converted rows.
    png_read_update_info(png, info);
    // The row buffer has exactly four bytes a pixel, so a longer row would be written past its
    // end.
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return ShrinkResult::Failed;
    }
    // A picture within `maxSide` keeps its size. One of 4000 x 10 with a limit of 256 scales to
    // 256 x 0, and the lower bound makes that 256 x 1.
    QSize out{int(width), int(height)};
    if (out.width() > maxSide || out.height() > maxSide)
        out = out.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    shrinker = new Shrinker(int(width), int(height), out);
    row = new std::vector<uchar>(size_t(width) * 4);
    if (shrinker->ok()) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row->data(), nullptr);
            shrinker->addRow(int(y), row->data());
        }
        *result = shrinker->take();
    }
    // Still null when the shrunk picture could not be allocated, as the loop is then skipped.
    const bool ok = !result->isNull();
    delete shrinker;
    delete row;
    png_destroy_read_struct(&png, &info, nullptr);
    return ok ? ShrinkResult::Done : ShrinkResult::Failed;
}

} // namespace

std::optional<QImage> DecodePngFileShrunk(const QByteArray& nativePath, qint64 maxPixels,
                                          int maxSide) {
    // The "e" marks the file close-on-exec, so a program started meanwhile does not inherit it.
    const std::unique_ptr<FILE, FileCloser> file(std::fopen(nativePath.constData(), "rbe"));
    if (!file)
        return std::nullopt;
    // The header (signature, then IHDR: width, height, depth, colour type, compression,
    // filter, interlace) tells what the decode will hold before it is begun.
    unsigned char head[29];
    // 8 bytes of signature, 4 of chunk length, 4 of chunk type and 13 of IHDR data make 29. Width
    // is thus at 16, height at 20 and the interlace byte last, at 28.
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head || png_sig_cmp(head, 0, 8) != 0)
        return std::nullopt;
    // shrinkRows reads the signature itself and needs the file at its start.
    std::rewind(file.get());
    // PNG stores numbers with the high byte first: 00 00 01 00 is 256. Widening before the shift
    // keeps a high first byte from giving a negative number.
    auto word = [&head](int at) {
        return qint64(head[at]) << 24 | qint64(head[at + 1]) << 16 | qint64(head[at + 2]) << 8 |
               qint64(head[at + 3]);
    };
    const qint64 width = word(16);
    const qint64 pixels = width * word(20);
    const bool interlaced = head[28] != 0;
    // Turned away before the reservation, so it does not wait for memory it will not use.
    if (interlaced && pixels > std::min(maxPixels, WholeDecodePixels))
        return QImage();
    // Interlaced: the whole picture and its shrunk copy; else a row and its column index,
    // and the shrunk picture.
    const PictureMemory held(interlaced ? pixels * 4 * 2
                                        : width * 8 + qint64(maxSide) * maxSide * 4 + 65536);
    // The reservation is held until the function returns and so covers both ways of decoding. For
    // a plain picture 4000 wide and a `maxSide` of 256 it is 32000 + 262144 + 65536 = 359680
    // bytes, whatever the height.
    QImage image;
    switch (shrinkRows(file.get(), maxPixels, maxSide, &image)) {
    case ShrinkResult::NoPng:
        return std::nullopt;
    case ShrinkResult::Failed:
        return QImage();
    case ShrinkResult::Done:
        return image;
    case ShrinkResult::Interlaced:
        break;
    }
    // Interlaced rows come in passes over the whole picture: decoded whole, then shrunk;
    // a picture too large for that gets no picture of its own.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // Opens the file anew by its path, as the handle above has already been read from.
    if (!png_image_begin_read_from_file(&png, nativePath.constData()))
        return QImage();
    image = finishRead(png, std::min(maxPixels, WholeDecodePixels));
    // A null image has width and height 0, so a failed decode skips the scaling and is returned as
    // it is.
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(
            image.size().scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The size is taken on trust from the caller and must be that of the PNG: ToImage uses it as its
// pixel limit, so one too small gives a null image.
IconPicture IconPicture::FromPng(QByteArray png, QSize size) {
    IconPicture p;
    p.png_ = std::move(png);
    p.size_ = size;
    return p;
}

IconPicture IconPicture::FromImage(const QImage& image) {
    if (image.isNull())
        return {};
    // PNG holds colours not multiplied by alpha, so premultiplied images are converted first.
    // RGB32 has 0xFF in its fourth byte and can be written through the same four-byte format.
    const QImage pixels = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                        : QImage::Format_RGB32);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(pixels.width());
    png.height = png_uint_32(pixels.height());
    png.format = ByteOrderFormat;
    png_alloc_size_t size = 0;
    const auto stride = png_int_32(pixels.bytesPerLine());
    // With a null buffer libpng only works out the size needed; the second call writes the bytes
    // and sets `size` to what it used.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels.constBits(), stride, nullptr))
        return {};
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels.constBits(), stride,
                                   nullptr))
        return {};
    bytes.resize(qsizetype(size));
    return FromPng(std::move(bytes), pixels.size());
}

QImage IconPicture::ToImage() const {
    if (isNull())
        return {};
    QImage image = DecodePng(png_, qint64(size_.width()) * size_.height()).value_or(QImage());
    // Premultiplied is the form Qt paints from most directly. A failed decode has the invalid
    // format and passes through as a null image.
    if (image.format() == QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

QIcon IconPicture::ToIcon() const {
    if (isNull())
        return {};
    // Each call takes a new number, so two icons made from one picture are decoded and cached
    // apart, while copies of an icon share an entry. The counter is atomic, so numbers stay
    // distinct across threads.
    static std::atomic<quint64> numbers{0};
    return QIcon(new PackedIconEngine(*this, ++numbers));
}

} // namespace platform
