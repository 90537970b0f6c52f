#pragma once

namespace platform {
class ListImages;
}

// Fills an empty image list with the five preset pictures (index 5 under the key "TBX").
void LoadPresetImages(platform::ListImages& images);
