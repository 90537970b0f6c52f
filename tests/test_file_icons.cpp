// File icons: the extractors, pictures owning their handles, GetFileIcon.

#include "entries/modPicture.h"
#include "platform/runtime/FileIcons.h"
#include "platform/runtime/Picture.h"
#include "support/TempDir.h"

#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

namespace {

// Checks how icons are obtained from files and who has to free them. The tests write small
// pictures, launchers and other files to a temporary folder, pass them to the extractors and look
// at the handle, the icon behind it and, for some, its centre colour. Handles from 2 up name real
// icons and must be destroyed, while 0 and 1 mean there is none. LiveIconCount and
// ExtractCallCount show whether handles are released and whether an extractor was called at all.
QString writePicture(const TempDir& dir, const QString& name, QColor colour, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = dir.file(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// The pixmap can be smaller than the 32 by 32 asked for, as an icon is not enlarged, so the centre
// comes from the real size: a 16 by 16 picture is sampled at (8, 8).
QColor centreColour(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

class FileIcons : public ::testing::Test {
protected:
    TempDir dir;
};

} // namespace

TEST_F(FileIcons, PictureFilesAndLaunchersGiveTheirOwnIcon) {
    const QString red = writePicture(dir, "red.png", Qt::red, {16, 16});
    const QString photo = writePicture(dir, "photo.jpg", Qt::blue, {1600, 800});
    // The first Icon line belongs to another group and must be ignored. The right one has blanks
    // around its equals sign, and its red picture shows later which line was taken.
    const QString launcher =
        dir.write("app.desktop", "[Desktop Action x]\nIcon=folder\n[Desktop Entry]\nName=App\n"
                                 "Icon = " +
                                     red.toUtf8() + "\nExec=app\n");
    // Names a theme icon, not a path, and carries a file extension that must not keep it from
    // being found.
    const QString themed = dir.write("themed.desktop", "[Desktop Entry]\nIcon=folder.png\n");
    const QString broken = dir.write("broken.png", "not a picture");
    const QString pipe = dir.file("pipe.png");
    // Opening a pipe for reading blocks until someone writes to it. The extractor has to notice
    // that this is no regular file despite its .png name, or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    struct Case {
        QString path;
        quint32 index;
        bool icon; // otherwise the handle is expected to be 0 or 1
        HICON expected;
    } cases[] = {
        {red, 0, true, 0},
        {photo, 0, true, 0},
        {launcher, 0, true, 0},
        {themed, 0, true, 0},
        {red, 1, false, 0},
        {broken, 0, false, 0},
        {pipe, 0, false, 0},
        {dir.write("notes.txt", "hello"), 0, false, 1},
        {dir.mkdir("folder"), 0, false, 1},
    };
    for (const Case& c : cases) {
        // A picture holds one icon, so index 1 of red.png gives 0, as do unreadable pictures. The
        // text file and the folder give 1 instead.
        const HICON h = ExtractIconA(0, c.path, c.index);
        if (c.icon) {
            EXPECT_GE(h, 2u) << c.path.toStdString();
            EXPECT_FALSE(IconOfHandle(h).isNull());
            EXPECT_TRUE(DestroyIcon(h));
        } else {
            EXPECT_EQ(h, c.expected) << c.path.toStdString();
        }
    }

    // The pictures are the files' own, read no bigger than an icon needs.
    const HICON fromLauncher = ExtractIconA(0, launcher, 0);
    EXPECT_EQ(centreColour(IconOfHandle(fromLauncher)), QColor(Qt::red));
    const HICON fromPhoto = ExtractIconA(0, photo, 0);
    const QColor photoColour = centreColour(IconOfHandle(fromPhoto)); // JPEG is lossy
    EXPECT_TRUE(photoColour.blue() > 240 && photoColour.red() < 16 && photoColour.green() < 16);
    // Bounds the longer side: the 1600 by 800 photo may be kept at 64 by 32 at most.
    for (const QSize& size : IconOfHandle(fromPhoto).availableSizes())
        EXPECT_LE(std::max(size.width(), size.height()), 64);
    DestroyIcon(fromLauncher);
    DestroyIcon(fromPhoto);
}

TEST_F(FileIcons, AssociationGivesTheIconOfTheType) {
    // The name has no extension, so the execute permission set next is what makes it an
    // executable.
    const QString tool = dir.write("tool", "#!/bin/sh\n");
    ASSERT_TRUE(
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Content is never read: a text file holding a picture's bytes is still text.
    const QString text = dir.write("notes.txt", QByteArray::fromHex("89504E470D0A1A0A"));
    const QString folder = dir.mkdir("folder");
    // Never created: the type must come from the name alone.
    const QString missing = dir.file("gone.pdf");

    QMimeDatabase db;
    // Matching by extension does not open the file, so it also works for the missing one. Both the
    // specific and the generic icon name are accepted, since a theme may have only one of them.
    auto namesOf = [&db](const QString& path) {
        const QMimeType m = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        return QStringList{m.iconName(), m.genericIconName()};
    };
    struct Case {
        QString path;
        QStringList names;
    } cases[] = {
        {tool, {QStringLiteral("application-x-executable")}},
        {text, namesOf(text)},
        {missing, namesOf(missing)},
        {folder, {QStringLiteral("folder"), QStringLiteral("inode-directory")}},
    };
    for (const Case& c : cases) {
        // A copy, because the call overwrites it with the icon's name while the path is still
        // needed for messages.
        QString buffer = c.path;
        // Starts at a value other than 0, so the check below proves that the call sets it.
        quint16 number = 7;
        const HICON h = ExtractAssociatedIconA(AppInstance(), buffer, &number);
        ASSERT_GE(h, 2u) << c.path.toStdString();
        EXPECT_FALSE(IconOfHandle(h).isNull());
        EXPECT_FALSE(IconOfHandle(h).pixmap(32).isNull());
        // The buffer receives the icon's name.
        EXPECT_TRUE(c.names.contains(buffer))
            << c.path.toStdString() << " gave " << buffer.toStdString();
        EXPECT_EQ(number, 0);
        DestroyIcon(h);
    }
}

TEST_F(FileIcons, GetFileIconPicturesOwnTheirHandles) {
    const QString path = dir.write("notes.txt", "hello");
    const QString before = path;
    // Counts are compared with this starting value, not with zero, so icons already alive do not
    // matter.
    const int live = LiveIconCount();

    std::unique_ptr<Picture> first = GetFileIcon(path, 0);
    std::unique_ptr<Picture> second = GetFileIcon(path, 0);
    EXPECT_EQ(path, before);
    ASSERT_TRUE(first && second);
    // Two calls for one path must not share a handle, or destroying the first picture would take
    // the icon from the second.
    EXPECT_NE(first->Handle(), second->Handle());
    EXPECT_TRUE(first->OwnsHandle());
    EXPECT_EQ(LiveIconCount(), live + 2);

    const HICON secondHandle = second->Handle();
    first.reset();
    EXPECT_EQ(LiveIconCount(), live + 1);
    EXPECT_FALSE(IconOfHandle(secondHandle).isNull());
    EXPECT_FALSE(second->Icon().pixmap(16).isNull());
    second.reset();
    EXPECT_EQ(LiveIconCount(), live);

    // An executable's, a launcher's and a folder's icons come through as well.
    const QString tool = dir.write("tool", "#!/bin/sh\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner);
    // Each picture is a temporary that dies at the end of its check, so the live count must be
    // back at its start after the loop.
    for (const QString& p :
         {tool, dir.write("a.desktop", "[Desktop Entry]\nIcon=folder\n"), dir.mkdir("sub")})
        EXPECT_TRUE(GetFileIcon(p, 0)) << p.toStdString();
    EXPECT_EQ(LiveIconCount(), live);
}

TEST_F(FileIcons, NothingForEmptyPathOrNegativeIndex) {
    // An unchanged count proves that GetFileIcon turns these arguments down before it reaches an
    // extractor.
    const int calls = ExtractCallCount();
    EXPECT_FALSE(GetFileIcon(QString(), 0));
    EXPECT_FALSE(GetFileIcon(dir.write("notes.txt", "x"), -1));
    EXPECT_EQ(ExtractCallCount(), calls);

    const int live = LiveIconCount();
    EXPECT_FALSE(IconToPicture(0));
    EXPECT_FALSE(IconToPicture(0x7FFFFFF0)); // a handle that names no icon
    EXPECT_EQ(LiveIconCount(), live);
}

TEST_F(FileIcons, PictureRecordIsChecked) {
    const HICON h = ExtractIconA(0, writePicture(dir, "p.png", Qt::green, {8, 8}), 0);
    ASSERT_GE(h, 2u);
    PICTDESC desc;
    desc.cbSizeofstruct = sizeof(PICTDESC);
    desc.picType = 1; // not an icon
    desc.hicon = h;
    std::unique_ptr<Picture> picture;
    // The refused call must leave both the output pointer empty and the handle alive, as the next
    // call uses the same handle.
    EXPECT_NE(OleCreatePictureIndirect(&desc, IID_IDispatch, true, &picture), S_OK);
    EXPECT_FALSE(picture);

    desc.picType = PICTYPE_ICON;
    // The third argument decides ownership; with false, the caller still has to destroy the
    // handle.
    EXPECT_EQ(OleCreatePictureIndirect(&desc, IID_IDispatch, false, &picture), S_OK);
    ASSERT_TRUE(picture);
    picture.reset(); // not the owner: the handle lives on
    EXPECT_FALSE(IconOfHandle(h).isNull());
    EXPECT_TRUE(DestroyIcon(h));
    // A handle can be destroyed only once; the second call reports failure.
    EXPECT_FALSE(DestroyIcon(h));
}
