// Placeholder: filled in as the feature lands.
#include "entries/Presets.h"
#include "platform/ListImages.h"
void LoadPresetImages(platform::ListImages&) {}
