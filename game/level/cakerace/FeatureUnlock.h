// The player levels at which the game's features open: the configuration's unlock section holds one
// level per feature key.
#pragma once

#include <cstdint>

#include "platform/runtime/Runtime.h"

struct FeatureUnlock : rt::Object
{
    static constexpr const char* kUnlockSection = "feature_unlock_levels";
    // The cake race's key in the unlock section.
    static constexpr const char* kCakeRaceKey = "cake_race";

    // The player level that opens the feature; -1 when the key (or the section) is not configured.
    static int32_t GetRequiredLevel(rt::String* featureKey);

    static void RegisterClass(rt::Image* image);
};
