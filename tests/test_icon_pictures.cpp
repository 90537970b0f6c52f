// Pictures for icons: read from PNG files of every size, kept packed, drawn when asked.

#include "platform/desktop/IconPicture.h"
#include "platform/runtime/PathProbe.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Left half opaque red, right half half-transparent blue.
QImage halves(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, x < size.width() / 2 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 128));
    return image;
}

void expectHalves(const QImage& image, const char* what) {
    ASSERT_FALSE(image.isNull()) << what;
    const int y = image.height() / 2;
    const QColor left = image.pixelColor(image.width() / 4, y);
    const QColor right = image.pixelColor(image.width() * 3 / 4, y);
    EXPECT_EQ(left, QColor(255, 0, 0)) << what;
    EXPECT_EQ(right.blue(), 255) << what;
    EXPECT_LE(right.red() + right.green(), 2) << what;
    EXPECT_NEAR(right.alpha(), 128, 2) << what;
}

} // namespace

TEST(IconPictures, PngFilesOfEverySizeGiveTheirPictureAtIconSize) {
    TempDir dir;
    struct Case {
        const char* name;
        QSize size;
        int quality; // 100 stores the pixels uncompressed: files of hundreds of kilobytes
        QSize expected;
    } cases[] = {
        {"icon.png", {16, 16}, -1, {16, 16}},
        {"wide.png", {200, 100}, -1, {64, 32}},
        // Past the size read whole: shrunk row by row as it is read.
        {"photo.png", {1200, 800}, 100, {64, 42}},
        {"tall.png", {30, 3000}, 100, {1, 64}},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(halves(c.size).save(path, "PNG", c.quality)) << c.name;
        if (c.quality == 100) {
            ASSERT_GT(QFileInfo(path).size(), 256 * 1024) << c.name;
        }
        const IconPicture picture = ProbePath(path).picture;
        EXPECT_EQ(picture.size(), c.expected) << c.name;
        if (c.expected.width() > 1)
            expectHalves(picture.ToImage(), c.name);
        // Drawn at the size asked for, never larger.
        const QPixmap small = picture.ToIcon().pixmap(QSize(16, 16));
        EXPECT_LE(qMax(small.width(), small.height()), 16) << c.name;
        if (c.expected.width() > 1)
            expectHalves(small.toImage(), c.name);
    }
    // A small PNG is kept as the file's own bytes.
    QFile icon(dir.file("icon.png"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_EQ(ProbePath(dir.file("icon.png")).picture.Bytes(), icon.readAll());
}

TEST(IconPictures, EachIconDrawsItsOwnPictureAfterManyOthers) {
    // More pictures than stay decoded: the first ones are decoded again when drawn.
    std::vector<QIcon> icons;
    for (int i = 0; i < 1000; ++i) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(qRgb(i % 256, i / 256, 7));
        icons.push_back(IconPicture::FromImage(image).ToIcon());
    }
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 1000; i += 37)
            EXPECT_EQ(icons[size_t(i)].pixmap(QSize(8, 8)).toImage().pixel(3, 3),
                      qRgb(i % 256, i / 256, 7))
                << i;
    const QIcon copy = icons[5];
    EXPECT_EQ(copy.cacheKey(), icons[5].cacheKey());
    EXPECT_TRUE(IconPicture::FromImage(QImage()).isNull());
    EXPECT_TRUE(IconPicture().ToIcon().isNull());
}
