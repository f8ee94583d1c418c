// The promo banner placements 0 and 1: per placement the banner source (the object that brings the
// promotional image; none until one wakes), its placement name, and the press that hands the placement
// to the ads service. A source starts with the image shipped with the game (the PNG bytes of its
// resource; bytes that are no image leave it without a texture and tell its listeners "not loaded", so
// its banners stay hidden) and registers its placement with the ads service as one the game draws: each
// image the ads network then delivers for it (its download) replaces the image and tells the listeners;
// a delivery that is no image is refused and changes nothing.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct Texture2D;
}

struct PromoImageReady : rt::TypedDelegate<void(bool)>
{
};

struct PromoBannerSource : TorvoEngine::MonoBehaviour
{
    int32_t m_placementKind;
    rt::String* m_imageResource; // a text asset holding the PNG bytes
    TorvoEngine::Texture2D* m_texture;
    PromoImageReady* m_imageReady;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void Start();
    void OnDestroy();
    TorvoEngine::Texture2D* get_Texture() { return m_texture; }
    void add_ImageReady(PromoImageReady* handler) { m_imageReady = rt::Combine(m_imageReady, handler); }
    void remove_ImageReady(PromoImageReady* handler) { m_imageReady = rt::Remove(m_imageReady, handler); }
    // Decodes the image and tells the listeners whether it loaded; false for bytes that are no image.
    bool LoadImage(rt::Array<uint8_t>* bytes);
    // The ads network's creative for the placement: an image replaces the current one (listeners told);
    // anything else is refused.
    bool TakeCreative(rt::String* contentType, rt::Array<uint8_t>* bytes);

    static void RegisterClass(rt::Image* image);
};

struct PromoBannerRegistry
{
    static constexpr int32_t kPlacements = 2;
    static inline PromoBannerSource* s_sources[kPlacements] = {nullptr, nullptr};

    static bool IsKind(int32_t kind) { return kind >= 0 && kind < kPlacements; }
    static PromoBannerSource* GetSource(int32_t kind);
    static void SetSource(int32_t kind, PromoBannerSource* source);
    static const char* PlacementName(int32_t kind);
    // Hands a press on the placement to the ads service; false without one.
    static bool Press(int32_t kind);
};
