// The banner view of this machine's ads service (LocalAds): the service's own object, made when a banner
// is first shown and kept across scene loads, whose GUI pass draws every shown banner over the game's
// frame: the creative the network delivered for it (a PNG), scaled into the banner's normalised rectangle
// of the screen; until one came (or when it does not decode) the banner shows nothing, as a view that
// loaded no ad. A creative that replaces another frees the texture it made. The first frame of each
// showing logs what it drew ("Ads: banner view of ... drawn at ..."). Over the banners, a video the network
// plays shows its picture on the whole screen until it ends ("Ads: video view of ... drawn over ...").
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct Texture2D;
}

struct LocalAdsBannerView : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kObjectName = "Ads Banner View";

    // Per placement: the creative's texture, the delivery it was made from and the showing last logged.
    rt::Dictionary<rt::String*, TorvoEngine::Texture2D*>* m_textures;
    rt::Dictionary<rt::String*, int32_t>* m_versions;
    rt::Dictionary<rt::String*, int32_t>* m_logged;

    static inline LocalAdsBannerView* s_instance = nullptr;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void OnGUI();
    void OnDestroy();
    // Makes the view's object unless it is there.
    static void Ensure();
    // The creative's texture of a placement, made again when a newer creative came; null without one or
    // when it does not decode.
    TorvoEngine::Texture2D* TextureFor(rt::String* placement, const std::vector<uint8_t>* creative,
                                       int32_t version);

    static void RegisterClass(rt::Image* image);
};
