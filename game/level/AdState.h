// The game's ad placements, as far as the level's screens use them: the rewarded-video placement, whether
// it has a video ready (the ad placements' answer from the ads service), showing it, and the two events
// the ad placements send from the service's reports (a placement became ready; a rewarded video ended,
// result 1 when the reward is granted, 0 skipped, 3 failed); and the native promo placement with its
// picture, its click and its hiding.
#pragma once

#include <cstdint>

#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct Texture2D;
}

struct AdState
{
    // The native promo placement and the picture the ads service loaded for it (none until one is set).
    static inline rt::String* s_promoPlacement = nullptr;
    static inline TorvoEngine::Texture2D* s_promoTexture = nullptr;
    static TorvoEngine::Texture2D* GetPromoTexture() { return s_promoTexture; }
    static rt::String* GetPromoPlacement() { return s_promoPlacement; }
    static void SetPromo(rt::String* placement, TorvoEngine::Texture2D* texture);
    // A click on the promo placement, reported to the ads service when there is one.
    static void ClickPromo();
    // Hides the placement in the ads service when there is one.
    static void HidePlacement(rt::String* placement);
    static rt::String* GetRewardedPlacement();
    static bool IsPlacementReady(rt::String* placement);
    // Shows the placement when it has a video and answers whether it did.
    static bool ShowPlacement(rt::String* placement);
    static void SendPlacementReady(rt::String* placement);
    static void SendVideoFinished(rt::String* placement, int32_t result, rt::String* detail);
};
