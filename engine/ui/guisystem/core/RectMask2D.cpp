/*
 * Computes a mask rectangle in canvas space and hands it to the registered clip targets. Enabling
 * the component puts it in the clip registry; each ApplyClip call then refreshes the list of
 * enclosing masks if it is dirty, combines their rectangles, pushes the result to the targets when
 * needed and culls them. Changes to targets or hierarchy only set flags, and the work waits for
 * the next ApplyClip. The corner mapper supplies the rectangle through buffers it reuses.
 */
#include "engine/ui/guisystem/core/RectMask2D.h"

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/VertexHelper.h"

namespace guisystem
{
namespace TE = TorvoEngine;

void CanvasRectMapper::Ctor()
{
    // Both buffers are allocated once and overwritten by each CanvasRectOf call, so the mapping
    // allocates no arrays per call.
    m_WorldCorners = rt::NewArray<TE::Vector3>(4);
    m_CanvasCorners = rt::NewArray<TE::Vector3>(4);
}

TE::Rect CanvasRectMapper::CanvasRectOf(TE::RectTransform* rect, TE::Canvas* canvas)
{
    if (!IsLive(canvas))
        return TE::Rect{0.0f, 0.0f, 0.0f, 0.0f};
    rect->FillWorldCorners(m_WorldCorners);
    TE::Transform* space = canvas->get_transform();
    for (int32_t i = 0; i < 4; ++i)
        (*m_CanvasCorners)[i] = space->InverseTransformPoint((*m_WorldCorners)[i]);
    // Corners 0 and 2 are opposite, so their difference is the size: (-50, -20) and (50, 20) give
    // {-50, -20, 100, 40}. This matches the element only while it is not rotated relative to the
    // canvas.
    const TE::Vector3 a = (*m_CanvasCorners)[0], c = (*m_CanvasCorners)[2];
    return TE::Rect{a.x, a.y, c.x - a.x, c.y - a.y};
}

void RectMask2D::Ctor()
{
    m_CanvasRectMapper = rt::NewObject<CanvasRectMapper>();
    m_ClipTargets = rt::NewObject<rt::HashSet<IClipTarget*>>();
    m_ClipMasks = rt::NewObject<rt::List<RectMask2D*>>();
    UIComponent::Ctor();
}

TE::Rect RectMask2D::get_CanvasRect()
{
    rt::List<TE::Component*>* canvases = PooledLists<TE::Component*>::Take();
    get_gameObject()->GetComponentsInParent<TE::Canvas>(false, canvases);
    TE::Canvas* outermost = nullptr;
    // The search goes upwards from this object, so the last canvas found is the outermost. With
    // none found, outermost stays null and the result is the zero rect.
    if (canvases->get_Count() > 0)
        outermost = static_cast<TE::Canvas*>(canvases->get_Item(canvases->get_Count() - 1));
    // The list belongs to the pool again from here on, so the canvas has to be read out before
    // this call.
    PooledLists<TE::Component*>::Recycle(canvases);
    return m_CanvasRectMapper->CanvasRectOf(get_rectTransform(), outermost);
}

TE::RectTransform* RectMask2D::get_rectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = GetComponent<TE::RectTransform>();
    return m_RectTransform;
}

bool RectMask2D::AcceptsHit(TE::Vector2 screenPoint, TE::Camera* eventCamera)
{
    // A disabled mask clips nothing, so it must not block hits outside its rectangle either.
    if (!get_isActiveAndEnabled())
        return true;
    return TE::RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), screenPoint, eventCamera);
}

void RectMask2D::ApplyClip()
{
    // The enclosing masks are collected again only after a change, since that means walking the
    // hierarchy.
    if (m_ClipMasksDirty)
    {
        MaskHierarchy::CollectRectMasks(this, m_ClipMasks);
        m_ClipMasksDirty = false;
    }
    bool valid = true;
    const TE::Rect clip = ClipRectUtility::CombinedClipRect(m_ClipMasks, &valid);
    const TE::Rect& last = m_LastClipRect;
    // Targets keep the rectangle they were last given, so an equal one need not be pushed again
    // unless m_ForceClip asks for it.
    if (clip.x != last.x || clip.y != last.y || clip.width != last.width || clip.height != last.height ||
        m_ForceClip)
    {
        for (IClipTarget* target : *m_ClipTargets)
            target->ApplyClipRect(clip, valid);
        m_LastClipRect = clip;
        m_LastClipValid = valid;
    }
    // Culling runs on every call, even with an unchanged rectangle, because a target may have
    // moved in or out of it.
    for (IClipTarget* target : *m_ClipTargets)
        target->CullByClipRect(m_LastClipRect, m_LastClipValid);
}

void RectMask2D::AddClipTarget(IClipTarget* target)
{
    if (target == nullptr)
        return;
    m_ClipMasksDirty = true;
    m_ClipTargets->Add(target);
    // A new target has not yet received the current rectangle, and an unchanged rectangle alone
    // would not cause a push.
    m_ForceClip = true;
}

void RectMask2D::RemoveClipTarget(IClipTarget* target)
{
    if (target == nullptr)
        return;
    m_ClipMasksDirty = true;
    // The false flag tells the target that no clip rectangle applies any more; without it the
    // target would keep the last one it was given.
    target->ApplyClipRect(TE::Rect{0.0f, 0.0f, 0.0f, 0.0f}, false);
    m_ClipTargets->Remove(target);
    m_ForceClip = true;
}

void RectMask2D::OnEnableOverride()
{
    // OnDisable empties the mask list, so it has to be collected again before the first ApplyClip
    // after enabling.
    m_ClipMasksDirty = true;
    ClipRegistry::Register(AsClipper());
    MaskHierarchy::NotifyRectMaskChanged(this);
}

void RectMask2D::OnDisableOverride()
{
    m_ClipTargets->Clear();
    m_ClipMasks->Clear();
    ClipRegistry::Unregister(AsClipper());
    MaskHierarchy::NotifyRectMaskChanged(this);
}

void RegisterRectMask2DClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    // These fields are working state that is created or computed at run time, so they are kept out
    // of serialization.
    constexpr uint32_t Hidden = FieldAttr::Private | FieldAttr::NotSerialized;
    using C = CanvasRectMapper;
    ClassBuilder<C>(image, kNamespace, "CanvasRectMapper", TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_WorldCorners, Hidden)
        .TORVO_RT_FIELD(C, m_CanvasCorners, Hidden)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, CanvasRectOf);
    using R = RectMask2D;
    // OnHierarchyChangedOverride is bound to two messages, because a new parent and a changed
    // canvas hierarchy can both alter which masks enclose this one.
    ClassBuilder<R, UIComponent>(image, kNamespace, "RectMask2D", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(R::kComponentMenu), R::kComponentMenuOrder);
            }))
        .implements<IRectClipper>()
        .implements<TE::IHitFilter>()
        .TORVO_RT_FIELD(R, m_CanvasRectMapper, Hidden)
        .TORVO_RT_FIELD(R, m_RectTransform, Hidden)
        .TORVO_RT_FIELD(R, m_ClipTargets, Hidden)
        .TORVO_RT_FIELD(R, m_ClipMasksDirty, Hidden)
        .TORVO_RT_FIELD(R, m_ClipMasks, Hidden)
        .TORVO_RT_FIELD(R, m_LastClipRect, Hidden)
        .TORVO_RT_FIELD(R, m_LastClipValid, Hidden)
        .TORVO_RT_FIELD(R, m_ForceClip, Hidden)
        .constructor<&R::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(R, get_CanvasRect)
        .TORVO_RT_METHOD(R, get_rectTransform)
        .TORVO_RT_METHOD(R, AcceptsHit, V)
        .TORVO_RT_METHOD(R, ApplyClip, V)
        .TORVO_RT_METHOD(R, AddClipTarget)
        .TORVO_RT_METHOD(R, RemoveClipTarget)
        .method<&R::OnEnableOverride>("OnEnable", V)
        .method<&R::OnDisableOverride>("OnDisable", V)
        .method<&R::OnHierarchyChangedOverride>("OnTransformParentChanged", V)
        .method<&R::OnHierarchyChangedOverride>("OnCanvasHierarchyChanged", V);
}
} // namespace guisystem
