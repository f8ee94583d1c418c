// The game's ad placements, as far as the level's screens use them: the rewarded-video placement, whether
// it has a video ready (the ad placements' answer from the ads service), showing it, and the two events
// the ad placements send from the service's reports (a placement became ready; a rewarded video ended,
// result 1 when the reward is granted, 0 skipped, 3 failed).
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
