#include "entries/Presets.h"

#include "entries/Entry.h"
#include "platform/ListImages.h"
#include "platform/ResourcePicture.h"

#include <QIcon>

void LoadPresetImages(platform::ListImages& images) {
    // In index order: folder, page of text, torn page (broken link), padlock, entry file.
    static const char* const files[] = {":/presets/folder.xpm", ":/presets/text.xpm",
                                        ":/presets/torn.xpm", ":/presets/lock.xpm",
                                        ":/presets/tbx.xpm"};
    for (int i = 0; i < 5; ++i)
        images.Add(i == PresetDataFile - 1 ? PresetDataFileKey : QString(),
                   platform::LoadResourceIcon({QString::fromLatin1(files[i])}));
}
