#include "entries/EntryLook.h"

#include "entries/Entry.h"
#include "entries/EntryFile.h"
#include "entries/Presets.h"
#include "entries/modPicture.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/Picture.h"

#include <QHash>
#include <charconv>
#include <memory>

using namespace platform;

namespace {

// The icon of a path whose icon is its type's (PathFacts::typeIcon), the one GetFileIcon
// gave the first such path: a list of thousands of files holds a handful of types, and
// each is asked for once (for the icon theme in use).
QIcon typeIconOf(const QString& path, const PathFacts& facts) {
    static QHash<QString, QIcon> byType[4]; // by the folder and executable bits
    static QString theme;
    if (theme != QIcon::themeName()) {
        theme = QIcon::themeName();
        for (QHash<QString, QIcon>& icons : byType)
            icons.clear();
    }
    QHash<QString, QIcon>& icons = byType[(facts.directory ? 2 : 0) + (facts.executable ? 1 : 0)];
    if (const auto found = icons.constFind(facts.typeName); found != icons.constEnd())
        return *found;
    QIcon icon;
    {
        KnownPath known(path, facts);
        if (const std::unique_ptr<Picture> picture = GetFileIcon(path, 0))
            icon = picture->Icon();
    }
    // The theme was only chosen by that first look-up.
    theme = QIcon::themeName();
    icons.insert(facts.typeName, icon);
    return icon;
}

// "KEY" and the image's index, made in one piece: every answered file asks for one.
QString imageKey(int index) {
    char text[16] = {'K', 'E', 'Y'};
    const auto made = std::to_chars(text + 3, text + sizeof text, index);
    return QString::fromLatin1(text, made.ptr - text);
}

} // namespace

int AppendFileImage(ListImages& icon32, ListImages& icon16, const QString& path) {
    if (icon16.Count() >= ListImages::MaxImages || icon32.Count() >= ListImages::MaxImages)
        return PresetText;
    return AppendFileImage(icon32, icon16, path, ProbePath(path));
}

int AppendFileImage(ListImages& icon32, ListImages& icon16, const QString& path,
                    const PathFacts& facts) {
    if (icon16.Count() >= ListImages::MaxImages || icon32.Count() >= ListImages::MaxImages)
        return PresetText;
    // The picture is in hand before either list changes, so the lists never end apart;
    // it comes from the one look-up of the path, and both lists share it (each draws it
    // at its own size).
    QIcon icon;
    if (facts.typeIcon) {
        icon = typeIconOf(path, facts);
    } else {
        KnownPath known(path, facts);
        if (const std::unique_ptr<Picture> picture = GetFileIcon(path, 0))
            icon = picture->Icon();
    }
    if (icon.isNull())
        return PresetText;
    const int index = icon16.Count() + 1;
    const QString key = imageKey(index);
    icon16.Add(key, icon);
    try {
        icon32.Add(key, icon);
    } catch (...) {
        icon16.Remove(index);
        throw;
    }
    return index;
}

qint16 KindFromPath(const QString& path) {
    if (GetAttr(path) == vbDirectory)
        return KindFolder;
    if (path.endsWith(QLatin1String(".TBX"), Qt::CaseInsensitive))
        return KindDataFile;
    return KindFile;
}

bool PathPresent(const QString& path) {
    return !TrimSpaces(path).isEmpty() && !DirLookup(path, AnyEntryMask).isEmpty();
}

qint16 KindFromFacts(const QString& path, qint16 kindAsRead, const PathFacts& facts) {
    if (!facts.present || TrimSpaces(path).isEmpty())
        return KindBroken;
    if (kindAsRead != KindBroken)
        return kindAsRead;
    // A link that was broken when last saved and whose path is back.
    if (facts.attributes < 0)
        return KindBroken; // found by a wildcard only: nothing to take a kind from
    if (facts.attributes == vbDirectory)
        return KindFolder;
    if (path.endsWith(QLatin1String(".TBX"), Qt::CaseInsensitive))
        return KindDataFile;
    return KindFile;
}

void SetEntryLook(ListItem& item, qint16 kind, int fileImage, const ListImages& icon32,
                  const ListImages& icon16) {
    const bool dataFile = kind == KindDataFile;
    SetEntryLook(item, kind, fileImage, dataFile ? icon32.IndexOfKey(PresetDataFileKey) : 0,
                 dataFile ? icon16.IndexOfKey(PresetDataFileKey) : 0);
}

void SetEntryLook(ListItem& item, qint16 kind, int fileImage, int dataFileImage32,
                  int dataFileImage16) {
    item.SetPending(false);
    item.SetTag(kind);
    switch (kind) {
    case KindBroken:
        item.SetIcon(PresetBroken);
        item.SetSmallIcon(PresetBroken);
        break;
    case KindFolder:
        item.SetIcon(PresetFolder);
        item.SetSmallIcon(PresetFolder);
        break;
    case KindDataFile:
        item.SetIcon(dataFileImage32);
        item.SetSmallIcon(dataFileImage16);
        break;
    default:
        item.SetIcon(fileImage);
        item.SetSmallIcon(fileImage);
        break;
    }
    item.SetSubItems(1, KindText(kind));
}
