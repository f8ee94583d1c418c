// The game's ad placements, as far as the level's screens use them: the rewarded-video placement, whether
// it has a video ready (the ad placements' answer from the ads service), showing it, and the two events
// the ad placements send from the service's reports (a placement became ready; a rewarded video ended,
// result 1 when the reward is granted, 0 skipped, 3 failed); and the native promo placement with its
// picture, its click and its hiding; and the full-screen ad: the image creative of its placement, kept as
// the current ad and cached in the persistent data folder so the next start shows it before the network
// answers.
#pragma once

#include <cstdint>

#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct Texture2D;
}
namespace game
{
class Ads;
}
namespace rt
{
struct Image;
}

struct AdState : rt::Object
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

    // The full-screen ad: its placement, the cache file under the persistent data folder, and the
    // current ad (the placement it came from and its image; none until a creative or the cache gives one).
    static constexpr const char* kFullScreenPlacement = "fullscreen_a";
    static constexpr const char* kFullScreenCacheFile = "ad_cache/fullscreen_a.img";
    static inline rt::String* s_currentAd = nullptr;
    static inline TorvoEngine::Texture2D* s_adTexture = nullptr;
    static rt::String* GetCurrentAd() { return s_currentAd; }
    static TorvoEngine::Texture2D* GetAdTexture() { return s_adTexture; }
    static rt::String* GetPlacement() { return rt::StringNew(kFullScreenPlacement); }
    // The cached copy becomes the current ad first (a damaged one is deleted with one warning), then the
    // placement is registered with the ads service with OnFullScreenContent as its renderer.
    static void SetUpFullScreenAd(game::Ads* ads);
    // An image creative of the placement becomes the current ad (the image it replaces is freed) and is
    // written to the cache; any other creative is refused.
    static bool OnFullScreenContent(rt::String* placement, rt::String* contentType, rt::Array<uint8_t>* data);
    static rt::String* CachePath();
    // A click on the current ad, reported for its placement to the ads service when there is one.
    static void ReportClick();

    // Registers the class so that its statics are roots of the collector.
    static void RegisterClass(rt::Image* image);
};
