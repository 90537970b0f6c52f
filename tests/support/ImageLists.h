#pragma once
// The entry list's two image lists must always hold the same images under the same keys.

#include "entries/Presets.h"
#include "platform/runtime/ListImages.h"

#include <gtest/gtest.h>

inline void ExpectImagesInStep(const platform::ListImages& icon32,
                               const platform::ListImages& icon16) {
    ASSERT_EQ(icon32.Count(), icon16.Count());
    for (int i = 1; i <= icon16.Count(); ++i)
        EXPECT_EQ(icon32.Key(i), icon16.Key(i)) << i;
}

// The two image lists as the main window starts them: the presets, nothing else. A
// fixture takes them as a base so that its members can refer to them.
struct PresetImageLists {
    PresetImageLists() {
        LoadPresetImages(icon32);
        LoadPresetImages(icon16);
    }
    platform::ListImages icon32{QSize(32, 32)};
    platform::ListImages icon16{QSize(16, 16)};
};
