#include "platform/runtime/FileIcons.h"

#include "platform/desktop/DesktopLaunch.h"
#include "platform/desktop/IconTheme.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPixmap>
#include <QSet>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

struct HandleTable {
    QHash<HICON, QIcon> icons;
    HICON next = 0x100;

    HICON Add(const QIcon& icon) {
        // 0 and 1 carry meaning of their own; skip them (and live handles) on wrap-around.
        while (next < 2 || icons.contains(next))
            ++next;
        const HICON h = next++;
        icons.insert(h, icon);
        return h;
    }
};

int extractCalls = 0;

HandleTable& table() {
    static HandleTable t;
    return t;
}

struct FileState {
    bool exists = false;
    bool regular = false;
    bool directory = false;
    bool executable = false;
};

// The path a KnownPath scope speaks for, its facts and the icon made from its picture.
struct Known {
    QString path;
    const PathFacts* facts = nullptr;
    QIcon picture;
    bool pictureMade = false;
    Known* outer = nullptr;
};
Known* known = nullptr;

const PathFacts* knownFacts(const QString& path) {
    return known && known->path == path ? known->facts : nullptr;
}

FileState lookUp(const QString& path);

FileState statOf(const QString& path) {
    if (const PathFacts* f = knownFacts(path)) {
        FileState s;
        s.exists = f->attributes >= 0;
        s.regular = f->regular;
        s.directory = f->directory;
        s.executable = f->executable;
        return s;
    }
    return lookUp(path);
}

FileState lookUp(const QString& path) {
    FileState s;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (native.isEmpty() || native.contains('\0') || ::stat(native.constData(), &st) != 0)
        return s;
    s.exists = true;
    s.regular = S_ISREG(st.st_mode);
    s.directory = S_ISDIR(st.st_mode);
    s.executable = s.regular && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    return s;
}

// The picture of the known path, made into one icon that every extraction shares.
QIcon knownPicture() {
    if (!known->pictureMade) {
        known->pictureMade = true;
        if (!known->facts->picture.isNull())
            known->picture = known->facts->picture.ToIcon();
    }
    return known->picture;
}

// A theme icon by name, remembered per theme: most files of a list share a handful of
// types, so each name is looked up in the theme once.
QIcon themeIcon(const QString& name) {
    static QHash<QString, QIcon> cache;
    static QString cachedTheme;
    if (name.isEmpty())
        return {};
    if (cachedTheme != QIcon::themeName()) {
        cache.clear();
        cachedTheme = QIcon::themeName();
    }
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    QIcon icon;
    if (QIcon::hasThemeIcon(name))
        icon = QIcon::fromTheme(name);
    cache.insert(name, icon);
    return icon;
}

struct NamedIcon {
    QString name;
    QIcon icon;
};

NamedIcon firstThemeIcon(std::initializer_list<QString> names) {
    for (const QString& name : names) {
        QIcon icon = themeIcon(name);
        if (!icon.isNull())
            return {name, std::move(icon)};
    }
    return {};
}

// The icon of a file's type, told by its name alone (MimeTypeNameOf), remembered per
// type: a list holds a handful of types, so the theme is asked once for each.
struct TypeIcon {
    NamedIcon icon;
    bool unknownType = false; // no pattern matched
};

const TypeIcon& typeIcon(const QString& path) {
    static QMimeDatabase db;
    static QHash<QString, TypeIcon> cache;
    static QString cachedTheme;
    if (cachedTheme != QIcon::themeName()) {
        cache.clear();
        cachedTheme = QIcon::themeName();
    }
    const PathFacts* f = knownFacts(path);
    const QString name = f && !f->typeName.isEmpty() ? f->typeName : MimeTypeNameOf(path);
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    const QMimeType type = db.mimeTypeForName(name);
    return *cache.insert(
        name, {firstThemeIcon({type.iconName(), type.genericIconName()}), type.isDefault()});
}

// The application icon a .desktop launcher names in its Icon= line (known path only).
QIcon launcherIcon() {
    const PathFacts& f = *known->facts;
    if (!f.picture.isNull())
        return knownPicture();
    QString value = f.launcherIcon;
    if (value.isEmpty() || QDir::isAbsolutePath(value) || value.contains(QLatin1Char('/')))
        return {};
    for (const char* ext : {".png", ".svg", ".xpm"})
        if (value.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            value.chop(4);
    EnsureIconTheme();
    return themeIcon(value);
}

} // namespace

void PrepareFileIcons() {
    EnsureIconTheme();
    // A name the theme has and one it may only have through the themes it inherits: the
    // first miss is what reads their folders.
    firstThemeIcon({QStringLiteral("folder"), QStringLiteral("inode-directory")});
    firstThemeIcon({QStringLiteral("text-plain"), QStringLiteral("text-x-generic")});
}

KnownPath::KnownPath(const QString& path, const PathFacts& facts) {
    known = new Known{path, &facts, {}, false, known};
}

KnownPath::~KnownPath() {
    Known* outer = known->outer;
    delete known;
    known = outer;
}

HINSTANCE AppInstance() {
    static const char anchor = 0;
    return reinterpret_cast<HINSTANCE>(&anchor);
}

HICON ExtractIconA(HINSTANCE, const QString& exeFileName, quint32 iconIndex) {
    ++extractCalls;
    const bool launcher = IsLauncherName(exeFileName);
    if (!launcher && !IsPictureName(exeFileName))
        return 1;
    if (iconIndex != 0)
        return 0;
    std::unique_ptr<PathFacts> probed;
    std::unique_ptr<KnownPath> scope;
    if (!knownFacts(exeFileName)) {
        probed = std::make_unique<PathFacts>(ProbePath(exeFileName));
        scope = std::make_unique<KnownPath>(exeFileName, *probed);
    }
    const QIcon icon = launcher ? launcherIcon() : knownPicture();
    return icon.isNull() ? 0 : table().Add(icon);
}

HICON ExtractAssociatedIconA(HINSTANCE, QString& iconPath, quint16* iconIndex) {
    ++extractCalls;
    EnsureIconTheme();
    const FileState state = statOf(iconPath);
    NamedIcon found;
    if (state.directory) {
        found = firstThemeIcon({QStringLiteral("folder"), QStringLiteral("inode-directory")});
    } else {
        const TypeIcon& type = typeIcon(iconPath);
        found = type.icon;
        // A program without a telling name.
        if (type.unknownType && state.executable) {
            NamedIcon program = firstThemeIcon({QStringLiteral("application-x-executable")});
            if (!program.icon.isNull())
                found = std::move(program);
        }
    }
    if (found.icon.isNull())
        return 0;
    iconPath = found.name;
    if (iconIndex)
        *iconIndex = 0;
    return table().Add(found.icon);
}

bool DestroyIcon(HICON icon) {
    return icon >= 2 && table().icons.remove(icon);
}

QIcon IconOfHandle(HICON icon) {
    return table().icons.value(icon);
}

int LiveIconCount() {
    return int(table().icons.size());
}

int ExtractCallCount() {
    return extractCalls;
}

} // namespace platform
