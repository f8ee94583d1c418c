// guisystem.MaskAwareGraphic: the base of the graphics that take part in masking (images, raw images,
// text). It draws with a stencil-testing copy of its material when enabled masks lie above it, follows
// the rect mask that clips it, and culls itself against that mask's rectangle.
// guisystem.MaskHierarchy: the hierarchy walks masks and graphics share.
#pragma once

#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/ui/guisystem/core/Graphic.h"

namespace guisystem
{
struct Mask;
struct RectMask2D;

// Not null under the engine-object equality (a destroyed object counts as null).
inline bool IsLive(TorvoEngine::Object* o)
{
    return !TorvoEngine::Object::op_Equality(o, nullptr);
}

// What a rect clipper drives.
struct IClipTarget : rt::Object
{
    static inline rt::Method* s_GameObject = nullptr;
    static inline rt::Method* s_RefreshClipParent = nullptr;
    static inline rt::Method* s_RectTransform = nullptr;
    static inline rt::Method* s_CullByClipRect = nullptr;
    static inline rt::Method* s_ApplyClipRect = nullptr;
    TorvoEngine::GameObject* get_gameObject();
    void RefreshClipParent();
    TorvoEngine::RectTransform* get_rectTransform();
    void CullByClipRect(TorvoEngine::Rect clipRect, bool valid);
    void ApplyClipRect(TorvoEngine::Rect clipRect, bool valid);
};

// What a stencil mask notifies.
struct IMaskTarget : rt::Object
{
    static inline rt::Method* s_RefreshStencil = nullptr;
    void RefreshStencil();
};

// Raised with the new culled state.
struct CullChangedEvent : TorvoEngine::EngineEventOf<bool>
{
};

struct MaskAwareGraphic : Graphic
{
    bool m_StencilDirty;
    TorvoEngine::Material* m_StencilMaterial;
    RectMask2D* m_ClipParent;
    bool m_Maskable;
    CullChangedEvent* m_OnCullChanged;
    int32_t m_StencilDepth;
    rt::Array<TorvoEngine::Vector3>* m_CornerScratch;

    void Ctor();

    CullChangedEvent* get_CullChanged() { return m_OnCullChanged; }
    void set_CullChanged(CullChangedEvent* value) { m_OnCullChanged = value; }
    bool get_Maskable() { return m_Maskable; }
    void set_Maskable(bool value);

    // IMaterialAdjuster.
    TorvoEngine::Material* AdjustMaterial(TorvoEngine::Material* baseMaterial);
    // IClipTarget.
    TorvoEngine::GameObject* ClipTargetGameObject() { return get_gameObject(); }
    TorvoEngine::RectTransform* ClipTargetRectTransform() { return get_CachedRectTransform(); }
    void RefreshClipParent() { RebindClipParent(); }
    void CullByClipRect(TorvoEngine::Rect clipRect, bool valid);
    void ApplyClipRect(TorvoEngine::Rect clipRect, bool valid);
    // IMaskTarget.
    void RefreshStencil();

    void SetCulled(bool culled);
    IClipTarget* AsClipTarget() { return reinterpret_cast<IClipTarget*>(this); }
    TorvoEngine::Rect get_RootCanvasRect();

    // The overrides of the graphic base; each runs the graphic's body first.
    void OnEnableOverride();
    void OnDisableOverride();
    void OnTransformParentChangedOverride();
    void OnCanvasHierarchyChangedOverride();

private:
    void RebindClipParent();
    void RestencilIfOperational();
};

struct MaskHierarchy : rt::Object
{
    // Every IMaskTarget (IClipTarget) below the mask's object, skipping those on the object itself.
    static void NotifyStencilChanged(TorvoEngine::Component* mask);
    static void NotifyRectMaskChanged(TorvoEngine::Component* mask);
    // The transform of the nearest canvas at or above `start` that overrides sorting, else of the
    // outermost one; null without a canvas.
    static TorvoEngine::Transform* FindRootSortOverrideCanvas(TorvoEngine::Transform* start);
    // The enabled masks strictly above `transform`, up to and including `stop`, one per object.
    static int32_t StencilDepth(TorvoEngine::Transform* transform, TorvoEngine::Transform* stop);
    static bool IsDescendantOrSelf(TorvoEngine::Transform* ancestor, TorvoEngine::Transform* node);
    // The nearest active and enabled rect mask above the target (not on its own object), unless a
    // canvas that overrides sorting lies between them; null otherwise.
    static RectMask2D* FindClipParent(IClipTarget* target);
    // Clears `masks` and fills it with the operational rect masks at and above the clipper whose
    // rectangles take part in its clip rectangle, outermost first.
    static void CollectRectMasks(RectMask2D* clipper, rt::List<RectMask2D*>* masks);
    // The lowest `depth` bits set; the shift count is taken modulo 32 (a depth of 32 gives 0).
    static int32_t DepthBits(int32_t depth) { return static_cast<int32_t>((1u << (depth & 31)) - 1u); }
};

void RegisterMaskAwareGraphicClasses(rt::Image* image);
} // namespace guisystem
