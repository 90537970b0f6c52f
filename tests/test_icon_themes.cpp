// Icon themes: one is chosen only when its icons can be drawn, and under an SVG-only
// theme every file still gets the theme's icon.

#include "platform/desktop/IconTheme.h"
#include "platform/runtime/FileIcons.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Sets the theme and its search paths for one test and puts them back after.
class ThemeScope {
public:
    // The old name and paths are saved in the initializer list, before the body changes either.
    // Extra paths go in front of the old ones, so a theme there is found first; with none given
    // the search paths stay untouched.
    ThemeScope(const QString& theme, const QStringList& extraPaths = {})
        : name_(QIcon::themeName()), paths_(QIcon::themeSearchPaths()) {
        if (!extraPaths.isEmpty())
            QIcon::setThemeSearchPaths(extraPaths + paths_);
        QIcon::setThemeName(theme);
    }
    // Runs on each way out of a test, including the early return of a failed ASSERT, so later
    // tests do not inherit the theme. The paths go back first, so the old name is set with its own
    // search paths in place.
    ~ThemeScope() {
        QIcon::setThemeSearchPaths(paths_);
        QIcon::setThemeName(name_);
    }

private:
    QString name_;
    QStringList paths_;
};

QByteArray png(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named: a buffer has no file suffix to take it from.
    image.save(&buffer, "PNG");
    return bytes;
}

// A theme in `root` with one folder icon at `file` (relative to the theme), of `bytes`.
void writeTheme(const TempDir& root, const QString& name, const QString& dirs,
                const QString& file, const QByteArray& bytes) {
    // Makes the icon's folder by cutting `file` at its last slash: "32x32/places/folder.png" gives
    // "32x32/places". `file` must therefore contain a slash.
    root.mkdir(name + QLatin1Char('/') + file.left(file.lastIndexOf(QLatin1Char('/'))));
    QByteArray index = "[Icon Theme]\nName=" + name.toUtf8() + "\nDirectories=" + dirs.toUtf8() + "\n";
    // Each folder listed under Directories needs a section of the same name. The prefix picks its
    // kind: "scalable/places" gets Size=48 and serves 8 to 512, "32x32/places" gets a fixed 32.
    for (const QString& dir : dirs.split(QLatin1Char(','))) {
        const bool scalable = dir.startsWith(QLatin1String("scalable"));
        index += "[" + dir.toUtf8() + "]\nSize=" + (scalable ? "48" : "32") + "\nContext=Places\n" +
                 (scalable ? "Type=Scalable\nMinSize=8\nMaxSize=512\n" : "Type=Fixed\n");
    }
    root.write(name + QStringLiteral("/index.theme"), index);
    root.write(name + QLatin1Char('/') + file, bytes);
}

TEST(IconThemes, OnlyAThemeWhoseIconsCanBeDrawnCounts) {
    EnsureIconTheme();
    TempDir root;
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                           "<rect width='16' height='16' fill='blue'/></svg>";
    writeTheme(root, QStringLiteral("Pictures"), QStringLiteral("32x32/places"),
               QStringLiteral("32x32/places/folder.png"), png(32));
    writeTheme(root, QStringLiteral("Vector"), QStringLiteral("scalable/places"),
               QStringLiteral("scalable/places/folder.svg"), svg);
    writeTheme(root, QStringLiteral("Broken"), QStringLiteral("scalable/places"),
               QStringLiteral("scalable/places/folder.svg"), "this is no picture");
    writeTheme(root, QStringLiteral("Empty"), QStringLiteral("32x32/places"),
               QStringLiteral("32x32/places/readme.txt"), "nothing to draw");
    // Passes the current theme name back in, so only the search paths change. Declared after
    // `root`, it is destroyed first, and the paths stop naming that folder before `root` goes.
    const ThemeScope scope(QIcon::themeName(), {root.path()});
    const QStringList paths = QIcon::themeSearchPaths();

    struct Case {
        const char* theme;
        bool drawable;
    } cases[] = {{"Pictures", true}, {"Vector", true}, {"Broken", false}, {"Empty", false}};
    const QString before = QIcon::themeName();
    // All four count as installed; drawing tells them apart. Broken has a folder.svg that holds
    // plain text, and Empty has only a readme.txt. The name is compared in every round, so a theme
    // left switched shows up at the case that caused it.
    for (const Case& c : cases) {
        const QString theme = QString::fromLatin1(c.theme);
        EXPECT_TRUE(IconThemeInstalled(theme, paths)) << c.theme;
        EXPECT_EQ(IconThemeDrawable(theme), c.drawable) << c.theme;
        EXPECT_EQ(QIcon::themeName(), before) << "the check leaves the theme as it was";
    }
    EXPECT_FALSE(IconThemeInstalled(QStringLiteral("NoSuchTheme"), paths));
}

TEST(IconThemes, UnderBreezeEveryFileGetsTheThemesIcon) {
    EnsureIconTheme();
    if (!IconThemeInstalled(QStringLiteral("breeze"), QIcon::themeSearchPaths()))
        GTEST_SKIP() << "breeze-icon-theme is not installed (scripts/setup.sh --test installs it)";
    ASSERT_TRUE(IconThemeDrawable(QStringLiteral("breeze")));
    const ThemeScope scope(QStringLiteral("breeze"));
    TempDir dir;
    // The written files all hold the same "x", so only their names tell them apart. One has no
    // suffix and the last entry is a folder.
    const QString files[] = {
        dir.write(QStringLiteral("notes.txt"), "x"),     dir.write(QStringLiteral("paper.pdf"), "x"),
        dir.write(QStringLiteral("clip.mp4"), "x"),      dir.write(QStringLiteral("page.html"), "x"),
        dir.write(QStringLiteral("sheet.ods"), "x"),     dir.write(QStringLiteral("archive.tar.gz"), "x"),
        dir.write(QStringLiteral("no suffix at all"), "x"), dir.mkdir(QStringLiteral("folder")),
    };
    for (const QString& file : files) {
        // A copy, because the array is const and the call is expected to replace the path with the
        // name of a theme icon, which is looked up below.
        QString name = file;
        quint16 index = 7;
        const HICON icon = ExtractAssociatedIconA(AppInstance(), name, &index);
        // In Win32, 0 from the icon extracting calls means no icon and 1 a file of the wrong kind,
        // so a real handle is above both.
        ASSERT_GT(icon, 1u) << file.toStdString();
        EXPECT_FALSE(IconOfHandle(icon).pixmap(32).isNull()) << file.toStdString();
        EXPECT_FALSE(IconOfHandle(icon).pixmap(16).isNull()) << file.toStdString();
        EXPECT_TRUE(QIcon::hasThemeIcon(name)) << name.toStdString();
        // Released last, since the lookups above go through the handle.
        DestroyIcon(icon);
    }
    // An SVG file on the shelf is its own picture.
    const QString svg = dir.write(QStringLiteral("drawing.svg"),
                                  "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                                  "<rect width='8' height='8' fill='red'/></svg>");
    const HICON own = ExtractIconA(AppInstance(), svg, 0);
    ASSERT_GT(own, 1u);
    EXPECT_FALSE(IconOfHandle(own).pixmap(16).isNull());
    DestroyIcon(own);
}

} // namespace
