// The game's ad placements, as far as the level's screens use them: whether the rewarded-video placement
// has a video (the video service's answer the rewarded-video requests read), showing it, and the two
// events the placements send (a placement became ready; a rewarded video ended, result 1 when the reward
// is granted).
#pragma once

#include <cstdint>

#include "platform/runtime/Runtime.h"

struct AdState
{
    static rt::String* GetRewardedPlacement();
    static bool IsPlacementReady(rt::String* placement);
    // Shows the placement when it has a video and answers whether it did.
    static bool ShowPlacement(rt::String* placement);
    static void SendPlacementReady(rt::String* placement);
    static void SendVideoFinished(rt::String* placement, int32_t result, rt::String* detail);
};
