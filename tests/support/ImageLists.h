#pragma once
// The entry list's two image lists must always hold the same images under the same keys.

#include "platform/ListImages.h"

#include <gtest/gtest.h>

inline void ExpectImagesInStep(const platform::ListImages& icon32,
                               const platform::ListImages& icon16) {
    ASSERT_EQ(icon32.Count(), icon16.Count());
    for (int i = 1; i <= icon16.Count(); ++i)
        EXPECT_EQ(icon32.Key(i), icon16.Key(i)) << i;
}
