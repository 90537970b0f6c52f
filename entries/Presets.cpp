#include "entries/Presets.h"

#include "platform/desktop/ResourcePicture.h"
#include "platform/runtime/ListImages.h"

#include <QIcon>
#include <array>

namespace {

struct Preset {
    int index;
    const char* file;
};

// Image lists number their pictures in the order they are added, so the table keeps
// index order.
constexpr std::array<Preset, PresetCount> presets{{
    {PresetFolder, ":/presets/folder.xpm"},
    {PresetText, ":/presets/text.xpm"},
    {PresetBroken, ":/presets/torn.xpm"}, // a torn page
    {PresetLock, ":/presets/lock.xpm"},
    {PresetDataFile, ":/presets/tbx.xpm"},
}};

constexpr bool inIndexOrder() {
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i].index != int(i) + 1)
            return false;
    return true;
}
static_assert(inIndexOrder());

} // namespace

void LoadPresetImages(platform::ListImages& images) {
    for (const Preset& p : presets)
        images.Add(p.index == PresetDataFile ? PresetDataFileKey : QString(),
                   platform::LoadResourceIcon({QString::fromLatin1(p.file)}));
}
