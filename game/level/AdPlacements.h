// The game's ad placements: thirteen fixed placement ids, registered with the ads service once the online
// services are ready (the rewarded one only tracked, the banner only laid out); the last state of each
// tracked placement; the state and result reports of the service turned into the bus's ad events (and into
// the ready and finished events of the rewarded-video requests and the level's offers); a view count per
// placement in the local progress with its analytics report; the banner's screen rectangle. Four
// placements draw their content themselves: their creative (PNG bytes) becomes a texture of a content slot
// that the screen showing the placement reads.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/Delegate.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct Texture2D;
}

struct AdContentCallback : rt::TypedDelegate<void(bool)>
{
};

// One self-drawn placement: its id, the texture of its last creative (null until one arrives) and the
// screen's callback told whether a creative was taken.
struct AdContentSlot : rt::Object
{
    rt::String* m_placementId;
    TorvoEngine::Texture2D* m_texture;
    AdContentCallback* m_onContent;

    void Ctor(rt::String* placementId) { m_placementId = placementId; }
    // The content callback the ads service calls: takes a creative of this placement that is an image.
    bool OnContent(rt::String* placement, rt::String* contentType, rt::Array<uint8_t>* data);
};

struct AdPlacements : rt::Object
{
    static constexpr int32_t kPlacementCount = 13;
    static constexpr int32_t kSlotCount = 4;
    // The tracked placements' state before the service reports one.
    static constexpr int32_t kUnknownState = 4;
    // The interstitial pause without a configured one, seconds of real time.
    static constexpr float kDefaultInterstitialInterval = 240.0f;
    static constexpr const char* kConfigSection = "ads";
    static constexpr const char* kIntervalKey = "interstitial_interval";
    static constexpr const char* kViewCountSuffix = "_ad_views";
    static constexpr const char* kContentTypePrefix = "image/";

    static inline rt::Array<AdContentSlot*>* s_contentSlots = nullptr;
    static inline rt::Array<rt::String*>* s_placementIds = nullptr;
    static inline bool s_initialised = false;
    static inline rt::Dictionary<rt::String*, int32_t>* s_placementStates = nullptr;
    // The real time since start-up before which no interstitial may show.
    static inline float s_nextInterstitialTime = 0.0f;
    static inline bool s_staticsReady = false;

    // Fills the ids (they must be distinct: the state map adds them) and joins the services' ready and
    // session notifications; registers at once when the services are already ready.
    static void StaticCtor();
    static void EnsureStatics();
    static void Initialise();
    static void Reset();
    static bool get_IsInitialised() { return s_initialised; }

    static rt::String* PlacementId(int32_t number); // 1 to 13
    static rt::String* get_PlacementId01() { return PlacementId(1); }
    static rt::String* get_PlacementId02() { return PlacementId(2); }
    static rt::String* get_RewardPlacementId() { return PlacementId(3); }
    static rt::String* get_PlacementId04() { return PlacementId(4); }
    static rt::String* get_PlacementId05() { return PlacementId(5); }
    static rt::String* get_PlacementId06() { return PlacementId(6); }
    static rt::String* get_PlacementId07() { return PlacementId(7); }
    static rt::String* get_PlacementId08() { return PlacementId(8); }
    static rt::String* get_PlacementId09() { return PlacementId(9); }
    static rt::String* get_BannerPlacementId() { return PlacementId(10); }
    static rt::String* get_PlacementId11() { return PlacementId(11); }
    static rt::String* get_PlacementId12() { return PlacementId(12); }
    static rt::String* get_PlacementId13() { return PlacementId(13); }

    static bool IsAdReady(rt::String* id);
    static bool ShowAd(rt::String* id);
    static void HideAd(rt::String* id);
    static bool IsAnyAdShowing();
    static void ClickPlacement05();
    static void ClickPlacement06();
    static void ClickPlacement12();
    static void ClickPlacement13();
    static AdContentSlot* GetSlot(int32_t index);
    static TorvoEngine::Texture2D* GetContentTexture(int32_t index);
    static TorvoEngine::Texture2D* GetContentTexture0() { return GetContentTexture(0); }
    static TorvoEngine::Texture2D* GetContentTexture1() { return GetContentTexture(1); }
    static TorvoEngine::Texture2D* GetContentTexture2() { return GetContentTexture(2); }
    static TorvoEngine::Texture2D* GetContentTexture3() { return GetContentTexture(3); }
    static AdContentSlot* get_ContentSlot1() { return GetSlot(1); }
    static AdContentSlot* get_ContentSlot2() { return GetSlot(2); }
    static AdContentSlot* get_ContentSlot3() { return GetSlot(3); }

    static void OnAdStateReported(rt::String* id, int32_t kind);
    static void OnAdResultReported(rt::String* id, int32_t code, rt::Object* payload);

    // The banner rectangle for a screen of w x h pixels (x, y, width, height as screen fractions).
    struct Rect
    {
        float x, y, width, height;
    };
    static Rect BannerRect(float w, float h);
    static void LayOutBanner();
    // The interstitial pause: whether one may show now, and its restart after a view.
    static bool IsInterstitialAllowed();
    static void RestartInterstitialCooldown();

    static void RegisterClass(rt::Image* image);
};
