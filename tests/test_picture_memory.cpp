// Pictures for icons are read within a fixed memory bound whatever the files hold:
// small files whose pictures are huge (a PNG of 6300 x 6300 pixels in about a hundred
// kilobytes), plain and interlaced, read by eight threads at once in a process of their
// own, whose peak memory is set against that of the same number of ordinary icons.

#include "platform/desktop/Desktop.h"
#include "platform/desktop/IconPicture.h"
#include "platform/runtime/PathProbe.h"

#include "support/Child.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <png.h>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// A PNG of one colour, written row by row so that making it costs one row.
bool writeUniformPng(const QString& path, int width, int height, bool interlaced) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(size_t(width) * 3);
    for (size_t x = 0; x < row.size(); x += 3) {
        row[x] = 0x20;
        row[x + 1] = 0x80;
        row[x + 2] = 0xC0;
    }
    bool ok = false;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                     interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const int passes = png_set_interlace_handling(png);
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < height; ++y)
                png_write_row(png, row.data());
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::fclose(file) == 0 && ok;
}

// `count` copies of a picture in a folder of their own.
QString folderOf(const TempDir& dir, const QString& name, int count, int side, bool interlaced) {
    const QString folder = dir.mkdir(name);
    const QString first = folder + QStringLiteral("/0.png");
    if (!writeUniformPng(first, side, side, interlaced))
        return {};
    for (int i = 1; i < count; ++i)
        QFile::copy(first, folder + QStringLiteral("/%1.png").arg(i));
    return folder;
}

} // namespace

// args: a folder. Looks up every file in it on eight threads at once, as the look-up
// workers do; the exit code is the number of files that gave a picture.
TANABX_CHILD(ReadPictures) {
    int argc = 1;
    char name[] = "tanabx_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QDir folder(args.value(0));
    const QStringList names = folder.entryList(QDir::Files);
    std::atomic<int> next{0};
    std::atomic<int> pictures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&] {
            for (int i = next++; i < names.size(); i = next++)
                if (!ProbePath(folder.filePath(names[i])).picture.isNull())
                    ++pictures;
        });
    for (std::thread& t : workers)
        t.join();
    return pictures;
}

TEST(PictureMemory, HugePicturesInSmallFilesStayWithinTheBound) {
    TempDir dir;
    const int count = 16;
    const QString icons = folderOf(dir, QStringLiteral("icons"), count, 48, false);
    const QString plain = folderOf(dir, QStringLiteral("plain"), count, 6300, false);
    const QString interlaced = folderOf(dir, QStringLiteral("interlaced"), count, 6300, true);
    ASSERT_FALSE(icons.isEmpty() || plain.isEmpty() || interlaced.isEmpty());
    // Small files: the decoders, not the reads, are what is measured.
    EXPECT_LT(QFileInfo(plain + QStringLiteral("/0.png")).size(), 256 * 1024);
    EXPECT_LT(QFileInfo(interlaced + QStringLiteral("/0.png")).size(), 256 * 1024);

    const ChildEnd base = RunChild(QStringLiteral("ReadPictures"), {icons});
    ASSERT_TRUE(base.exited);
    EXPECT_EQ(base.code, count);
    const long boundKiB = 200 * 1024;
    struct Case {
        const char* what;
        QString folder;
        int pictures; // shrunk as read; too large to decode whole: the type's icon
    } cases[] = {{"plain", plain, count}, {"interlaced", interlaced, 0}};
    for (const Case& c : cases) {
        const ChildEnd end = RunChild(QStringLiteral("ReadPictures"), {c.folder});
        ASSERT_TRUE(end.exited) << c.what;
        EXPECT_EQ(end.code, c.pictures) << c.what;
        EXPECT_LT(end.peakKiB, base.peakKiB + boundKiB)
            << c.what << ": " << end.peakKiB / 1024 << " MB against " << base.peakKiB / 1024
            << " MB for as many icons";
    }
}

namespace {

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

} // namespace

// Lets go of a large block after a larger one was let go of, each written over, with a
// small block made in between that stays; exits with the megabytes still resident
// of what was let go of. "apart": with the program's setting.
TANABX_CHILD(LargeBlocks) {
    if (args.value(0) == QStringLiteral("apart"))
        KeepLargeBlocksApart();
    const auto touched = [](size_t bytes) {
        auto* block = static_cast<char*>(std::malloc(bytes));
        std::memset(block, 1, bytes);
        // Kept from the compiler, which may leave out a block made and let go of unread.
        asm volatile("" : : "r"(block) : "memory");
        return block;
    };
    std::free(touched(24 << 20));
    const long before = residentKiB();
    char* passing = touched(16 << 20);
    char* staying = touched(64);
    std::free(passing);
    const long after = residentKiB();
    std::free(staying);
    return int(qBound(0L, (after - before) / 1024, 100L));
}

TEST(LargeBlocks, ALargeBlockLetGoOfLeavesNothingResident) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers have an allocator of their own";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers have an allocator of their own";
#endif
#endif
    // The C library's own rule keeps a 16 MB block let go of resident once a larger one
    // was: the program's setting gives it back to the system.
    const ChildEnd asIs = RunChild(QStringLiteral("LargeBlocks"), {QStringLiteral("as-is")});
    const ChildEnd apart = RunChild(QStringLiteral("LargeBlocks"), {QStringLiteral("apart")});
    ASSERT_TRUE(asIs.exited && apart.exited);
    EXPECT_GE(asIs.code, 12) << "the C library's rule changed: this test shows nothing";
    EXPECT_LE(apart.code, 1);
}
