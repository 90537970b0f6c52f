#pragma once
// The preset pictures that come with the main window: their indexes, and their loader.

#include <QString>

namespace platform {
class ListImages;
}

// The preset images, 1-based, the same in both image lists.
inline constexpr int PresetFolder = 1;
inline constexpr int PresetText = 2;
inline constexpr int PresetBroken = 3;
inline constexpr int PresetLock = 4;
inline constexpr int PresetDataFile = 5; // key PresetDataFileKey
inline const QString PresetDataFileKey = QStringLiteral("TBX");
inline constexpr int PresetCount = 5;

// Fills an empty image list with the presets, each at its index (PresetDataFile under
// the key PresetDataFileKey).
void LoadPresetImages(platform::ListImages& images);
