// guisystem.RectMask2D: clips the graphics below it to its rectangle, intersected with those of the rect
// masks around it, in the root canvas's space: once a frame the clip registry has it push that rectangle
// to its targets' canvas renderers and cull the targets that lie wholly outside it. No stencil is used.
// guisystem.CanvasRectMapper: a rect transform's rectangle in a canvas's local space.
#pragma once

#include "engine/ui/guisystem/core/ClipRegistry.h"
#include "engine/ui/guisystem/core/MaskAwareGraphic.h"
#include "engine/ui/guisystem/events/UIComponent.h"
#include "platform/runtime/lib/Collections.h"

namespace guisystem
{
struct CanvasRectMapper : rt::Object
{
    rt::Array<TorvoEngine::Vector3>* m_WorldCorners;
    rt::Array<TorvoEngine::Vector3>* m_CanvasCorners;

    void Ctor();
    // All zero without a canvas.
    TorvoEngine::Rect CanvasRectOf(TorvoEngine::RectTransform* rect, TorvoEngine::Canvas* canvas);
};

struct RectMask2D : UIComponent
{
    CanvasRectMapper* m_CanvasRectMapper;
    TorvoEngine::RectTransform* m_RectTransform;
    rt::HashSet<IClipTarget*>* m_ClipTargets;
    bool m_ClipMasksDirty;
    rt::List<RectMask2D*>* m_ClipMasks;
    TorvoEngine::Rect m_LastClipRect;
    bool m_LastClipValid;
    bool m_ForceClip;

    static constexpr const char* kComponentMenu = "UI/Rect Mask 2D";
    static constexpr int32_t kComponentMenuOrder = 13;

    void Ctor();

    // The mask's rectangle in the space of the outermost canvas above it.
    TorvoEngine::Rect get_CanvasRect();
    TorvoEngine::RectTransform* get_rectTransform();
    bool AcceptsHit(TorvoEngine::Vector2 screenPoint, TorvoEngine::Camera* eventCamera);
    void ApplyClip();
    void AddClipTarget(IClipTarget* target);
    void RemoveClipTarget(IClipTarget* target);
    IRectClipper* AsClipper() { return reinterpret_cast<IRectClipper*>(this); }

    void OnEnableOverride();
    void OnDisableOverride();
    void OnHierarchyChangedOverride() { m_ClipMasksDirty = true; }
};

void RegisterRectMask2DClasses(rt::Image* image);
} // namespace guisystem
