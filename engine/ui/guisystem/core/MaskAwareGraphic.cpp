/*
 * Keeps a graphic in step with two kinds of mask above it. For stencil masks, hierarchy changes
 * set m_StencilDirty and mark the material; the depth is counted later, when AdjustMaterial runs,
 * and selects a stencil-testing copy from StencilMaterialCache. For rect masks, RebindClipParent
 * finds the clipping mask and registers the graphic with it, and CullByClipRect and ApplyClipRect
 * then take that mask's rectangle. The walks in MaskHierarchy serve both sides and borrow pooled
 * lists that they hand back before returning. Registration has to run first, since it fills the
 * method slots the interface calls dispatch through.
 */
#include "engine/ui/guisystem/core/MaskAwareGraphic.h"

#include "engine/scripting/api/core/Attributes.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/Mask.h"
#include "engine/ui/guisystem/core/RectMask2D.h"
#include "engine/ui/guisystem/core/StencilMaterialCache.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Calls `visit` with each component below the mask's object (active objects only) that implements I and
// does not live on the mask's own object.
template <class I, class Visit> void ForEachTargetBelow(TE::Component* mask, Visit visit)
{
    rt::List<TE::Component*>* components = PooledLists<TE::Component*>::Take();
    TE::GameObject* own = mask->get_gameObject();
    own->GetComponentsInChildren<TE::Component>(false, components);
    // The list is a snapshot, so a component destroyed by an earlier visit can still be in it; the
    // IsLive test below skips it.
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        TE::Component* c = components->get_Item(i);
        if (!IsLive(c) || c->get_gameObject() == own)
            continue;
        if (I* target = rt::As<I>(c); target != nullptr)
            visit(target);
    }
    PooledLists<TE::Component*>::Recycle(components);
}
} // namespace

// --- interfaces ---------------------------------------------------------------------------------------

TE::GameObject* IClipTarget::get_gameObject()
{
    return rt::Dispatch<TE::GameObject*()>(this, s_GameObject);
}
void IClipTarget::RefreshClipParent()
{
    rt::Dispatch<void()>(this, s_RefreshClipParent);
}
TE::RectTransform* IClipTarget::get_rectTransform()
{
    return rt::Dispatch<TE::RectTransform*()>(this, s_RectTransform);
}
void IClipTarget::CullByClipRect(TE::Rect clipRect, bool valid)
{
    rt::Dispatch<void(TE::Rect, bool)>(this, s_CullByClipRect, clipRect, valid);
}
void IClipTarget::ApplyClipRect(TE::Rect clipRect, bool valid)
{
    rt::Dispatch<void(TE::Rect, bool)>(this, s_ApplyClipRect, clipRect, valid);
}
void IMaskTarget::RefreshStencil()
{
    rt::Dispatch<void()>(this, s_RefreshStencil);
}

// --- MaskAwareGraphic -----------------------------------------------------------------------------------

void MaskAwareGraphic::Ctor()
{
    m_StencilDirty = true;
    m_Maskable = true;
    // SetCulled invokes this event without a null check, so it has to exist from construction on.
    m_OnCullChanged = rt::NewObject<CullChangedEvent>();
    m_CornerScratch = rt::NewArray<TE::Vector3>(4);
    // The base constructor runs last, so anything it calls already sees the fields above set.
    Graphic::Ctor();
}

void MaskAwareGraphic::set_Maskable(bool value)
{
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    m_StencilDirty = true;
    MarkMaterialChanged();
}

TE::Material* MaskAwareGraphic::AdjustMaterial(TE::Material* baseMaterial)
{
    // The depth is cached because counting it walks the hierarchy. Whatever can change it sets the
    // flag, and several changes before the next call cost one walk.
    if (m_StencilDirty)
    {
        TE::Transform* root = MaskHierarchy::FindRootSortOverrideCanvas(get_transform());
        // A null root (no canvas above) lets the count run to the top of the hierarchy. A graphic
        // that is not maskable gets depth 0 and so keeps its base material.
        m_StencilDepth = m_Maskable ? MaskHierarchy::StencilDepth(get_transform(), root) : 0;
        m_StencilDirty = false;
    }
    // A mask's own graphic takes its material from the mask.
    if (m_StencilDepth <= 0 || IsLive(GetComponent<Mask>()))
        return baseMaterial;
    // One bit per mask level: depth 2 gives (1 << 2) - 1 = 3, so the copy compares for Equal
    // against 3, and Keep leaves the stencil value as it was.
    const int32_t bits = MaskHierarchy::DepthBits(m_StencilDepth);
    TE::Material* copy = StencilMaterialCache::Acquire(baseMaterial, bits, StencilOp::Keep, CompareFunction::Equal,
                                                       ColorWriteMask::All, bits, 0);
    // The new copy is acquired before the old one is returned, so a copy that serves both is held
    // throughout the exchange.
    StencilMaterialCache::Return(m_StencilMaterial);
    m_StencilMaterial = copy;
    return copy;
}

void MaskAwareGraphic::CullByClipRect(TE::Rect clipRect, bool valid)
{
    // A renderer that has not moved keeps its current cull state, even if the rectangle passed in
    // differs.
    if (!HasRenderer() || !get_CachedCanvasRenderer()->get_hasMoved())
        return;
    // Both rectangles must be in the root canvas's local space. With a clip rectangle covering x 0
    // to 200, a graphic covering x 250 to 300 does not overlap it and is culled.
    const bool culled = !valid || !clipRect.Overlaps(get_RootCanvasRect(), true);
    SetCulled(culled);
}

void MaskAwareGraphic::SetCulled(bool culled)
{
    if (!HasRenderer())
        return;
    TE::CanvasRenderer* renderer = get_CachedCanvasRenderer();
    // The old state is read before it is overwritten, so the event and the geometry rebuild follow
    // real transitions only; a clipper may repeat the same answer cheaply.
    const bool was = renderer->get_cull();
    renderer->set_cull(culled);
    if (was == culled)
        return;
    m_OnCullChanged->Invoke(culled);
    MarkGeometryChanged();
}

void MaskAwareGraphic::ApplyClipRect(TE::Rect clipRect, bool valid)
{
    if (!HasRenderer())
        return;
    // An invalid rectangle switches clipping off instead of clipping to nothing; hiding the
    // graphic in that case is the job of CullByClipRect.
    if (valid)
        get_CachedCanvasRenderer()->EnableRectClipping(clipRect);
    else
        get_CachedCanvasRenderer()->DisableRectClipping();
}

void MaskAwareGraphic::RefreshStencil()
{
    m_StencilDirty = true;
    MarkMaterialChanged();
}

TE::Rect MaskAwareGraphic::get_RootCanvasRect()
{
    // The scratch array is overwritten on each call, so the corners must not be kept past it.
    // Without a live canvas they stay in world coordinates.
    get_CachedRectTransform()->FillWorldCorners(m_CornerScratch);
    TE::Canvas* owner = get_OwnerCanvas();
    if (IsLive(owner))
    {
        TE::Transform* root = owner->get_rootCanvas()->get_transform();
        for (int32_t i = 0; i < 4; ++i)
            (*m_CornerScratch)[i] = root->InverseTransformPoint((*m_CornerScratch)[i]);
    }
    // Corners 0 and 2 are opposite each other: (10, 20) and (110, 70) give x 10, y 20, width 100,
    // height 50. A mirrored graphic can give a negative width or height.
    const TE::Vector3 a = (*m_CornerScratch)[0], c = (*m_CornerScratch)[2];
    return TE::Rect{a.x, a.y, c.x - a.x, c.y - a.y};
}

void MaskAwareGraphic::RebindClipParent()
{
    // A graphic that is not maskable or not operational gets no candidate, which is how disabling
    // it takes it off its mask.
    RectMask2D* candidate = m_Maskable && IsOperational() ? MaskHierarchy::FindClipParent(AsClipTarget()) : nullptr;
    if (IsLive(m_ClipParent) && (candidate != m_ClipParent || !m_ClipParent->IsOperational()))
    {
        m_ClipParent->RemoveClipTarget(AsClipTarget());
        // The old mask no longer drives this graphic, so a cull it left behind would otherwise
        // keep the graphic hidden.
        SetCulled(false);
    }
    // This also runs when the parent is unchanged, so AddClipTarget can be handed a target it
    // already holds.
    if (IsLive(candidate) && candidate->IsOperational())
        candidate->AddClipTarget(AsClipTarget());
    // Remembered even when null: the next rebind uses it to find the mask to unregister from.
    m_ClipParent = candidate;
}

void MaskAwareGraphic::RestencilIfOperational()
{
    // An inactive graphic can skip this, because OnEnableOverride performs the same three steps
    // when it comes back.
    if (!get_isActiveAndEnabled())
        return;
    m_StencilDirty = true;
    RebindClipParent();
    MarkMaterialChanged();
}

void MaskAwareGraphic::OnEnableOverride()
{
    Graphic::OnEnableOverride();
    m_StencilDirty = true;
    RebindClipParent();
    MarkMaterialChanged();
    // StencilDepth counts a mask only while its graphic is operational, so enabling the graphic of
    // a mask changes the depth of the targets below it.
    if (IsLive(GetComponent<Mask>()))
        MaskHierarchy::NotifyStencilChanged(this);
}

void MaskAwareGraphic::OnDisableOverride()
{
    Graphic::OnDisableOverride();
    m_StencilDirty = true;
    MarkMaterialChanged();
    // Runs after the base has handled the disable; once IsOperational is false, the graphic leaves
    // its mask's list and is unculled.
    RebindClipParent();
    StencilMaterialCache::Return(m_StencilMaterial);
    // Cleared so that a later AdjustMaterial does not return the same copy a second time.
    m_StencilMaterial = nullptr;
    if (IsLive(GetComponent<Mask>()))
        MaskHierarchy::NotifyStencilChanged(this);
}

void MaskAwareGraphic::OnTransformParentChangedOverride()
{
    Graphic::OnTransformParentChangedOverride();
    RestencilIfOperational();
}

void MaskAwareGraphic::OnCanvasHierarchyChangedOverride()
{
    Graphic::OnCanvasHierarchyChangedOverride();
    // A canvas change can move both the point where the stencil count stops and the sorting canvas
    // that cuts off a rect mask.
    RestencilIfOperational();
}

// --- MaskHierarchy --------------------------------------------------------------------------------------

void MaskHierarchy::NotifyStencilChanged(TE::Component* mask)
{
    ForEachTargetBelow<IMaskTarget>(mask, [](IMaskTarget* t) { t->RefreshStencil(); });
}

void MaskHierarchy::NotifyRectMaskChanged(TE::Component* mask)
{
    // In MaskAwareGraphic, RefreshClipParent leads to RebindClipParent, so targets move to or from
    // the changed mask at once.
    ForEachTargetBelow<IClipTarget>(mask, [](IClipTarget* t) { t->RefreshClipParent(); });
}

TE::Transform* MaskHierarchy::FindRootSortOverrideCanvas(TE::Transform* start)
{
    rt::List<TE::Component*>* canvases = PooledLists<TE::Component*>::Take();
    start->get_gameObject()->GetComponentsInParent<TE::Canvas>(false, canvases);
    TE::Canvas* found = nullptr;
    for (int32_t i = 0; i < canvases->get_Count(); ++i)
    {
        // The list runs from nearest to outermost, and found keeps the last canvas looked at. With
        // A, B, C and only B overriding sorting the result is B; with none overriding it is C.
        found = static_cast<TE::Canvas*>(canvases->get_Item(i));
        if (found->get_overrideSorting())
            break;
    }
    PooledLists<TE::Component*>::Recycle(canvases);
    return found != nullptr ? found->get_transform() : nullptr;
}

int32_t MaskHierarchy::StencilDepth(TE::Transform* transform, TE::Transform* stop)
{
    // A sorting canvas on the object itself shields it from masks further up.
    if (TE::Object::op_Equality(transform, stop))
        return 0;
    int32_t depth = 0;
    rt::List<TE::Component*>* masks = PooledLists<TE::Component*>::Take();
    // Starting at the parent leaves out a mask on the object itself. One mask on the parent and
    // two on the grandparent give depth 2.
    for (TE::Transform* node = transform->get_parent(); IsLive(node); node = node->get_parent())
    {
        node->GetComponentsForListInternal(TE::TypeOf<Mask>(), masks);
        for (int32_t i = 0; i < masks->get_Count(); ++i)
        {
            auto* mask = static_cast<Mask*>(masks->get_Item(i));
            if (IsLive(mask) && mask->MaskEnabled() && IsLive(mask->get_graphic()) &&
                mask->get_graphic()->IsOperational())
            {
                ++depth; // once per object, however many masks it has
                break;
            }
        }
        // Tested after counting, so masks on the stop object still count. With a null stop, no
        // live node matches and the walk ends at the top.
        if (TE::Object::op_Equality(node, stop))
            break;
    }
    PooledLists<TE::Component*>::Recycle(masks);
    return depth;
}

bool MaskHierarchy::IsDescendantOrSelf(TE::Transform* ancestor, TE::Transform* node)
{
    if (!IsLive(ancestor) || !IsLive(node))
        return false;
    // The walk starts at the node itself, so a node counts as its own descendant.
    for (TE::Transform* t = node; IsLive(t); t = t->get_parent())
        if (t == ancestor)
            return true;
    return false;
}

namespace
{
// Whether a canvas that overrides sorting lies between `mask` and the object the canvases were
// collected from (a canvas of the list that is not at or above the mask).
bool SortingCanvasBelow(rt::List<TE::Component*>* canvases, TE::Transform* mask)
{
    for (int32_t i = canvases->get_Count() - 1; i >= 0; --i)
    {
        auto* canvas = static_cast<TE::Canvas*>(canvases->get_Item(i));
        // The canvas is passed as the ancestor: canvases at or above the mask, including one on
        // its own object, are passed over. In canvas, mask, sorting canvas, text, the inner canvas
        // makes this true for the text.
        if (!MaskHierarchy::IsDescendantOrSelf(canvas->get_transform(), mask) && canvas->get_overrideSorting())
            return true;
    }
    return false;
}
} // namespace

RectMask2D* MaskHierarchy::FindClipParent(IClipTarget* target)
{
    rt::List<TE::Component*>* masks = PooledLists<TE::Component*>::Take();
    rt::List<TE::Component*>* canvases = PooledLists<TE::Component*>::Take();
    TE::GameObject* own = target->get_gameObject();
    target->get_rectTransform()->get_gameObject()->GetComponentsInParent<RectMask2D>(false, masks);
    RectMask2D* result = nullptr;
    for (int32_t i = 0; i < masks->get_Count(); ++i)
    {
        auto* mask = static_cast<RectMask2D*>(masks->get_Item(i));
        if (mask->get_gameObject() == own || !mask->get_isActiveAndEnabled())
            continue;
        // The search ends at the first usable mask whatever the answer, because a sorting canvas
        // below this mask also lies below the masks further up and would cut them off too.
        own->GetComponentsInParent<TE::Canvas>(false, canvases);
        result = SortingCanvasBelow(canvases, mask->get_transform()) ? nullptr : mask;
        break;
    }
    PooledLists<TE::Component*>::Recycle(canvases);
    PooledLists<TE::Component*>::Recycle(masks);
    return result;
}

void MaskHierarchy::CollectRectMasks(RectMask2D* clipper, rt::List<RectMask2D*>* result)
{
    result->Clear();
    rt::List<TE::Component*>* canvases = PooledLists<TE::Component*>::Take();
    rt::List<TE::Component*>* masks = PooledLists<TE::Component*>::Take();
    clipper->get_gameObject()->GetComponentsInParent<RectMask2D>(false, masks);
    if (masks->get_Count() > 0)
    {
        clipper->get_gameObject()->GetComponentsInParent<TE::Canvas>(false, canvases);
        // Walking the nearest-first list backwards puts the outermost mask first.
        for (int32_t i = masks->get_Count() - 1; i >= 0; --i)
        {
            auto* mask = static_cast<RectMask2D*>(masks->get_Item(i));
            if (!mask->IsOperational())
                continue;
            // Each mask is judged by itself: in outer mask, sorting canvas, inner clipper, the
            // outer mask is dropped and the inner one stays.
            if (!SortingCanvasBelow(canvases, mask->get_transform()))
                result->Add(mask);
        }
    }
    PooledLists<TE::Component*>::Recycle(masks);
    PooledLists<TE::Component*>::Recycle(canvases);
}

// --- registration ---------------------------------------------------------------------------------------

void RegisterMaskAwareGraphicClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t I = TypeAttr::Public | TypeAttr::Interface;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    ClassBuilder<IClipTarget>(image, kNamespace, "IClipTarget", I)
        .abstractMethod<TE::GameObject*()>("get_gameObject", &IClipTarget::s_GameObject)
        .abstractMethod<void()>("RefreshClipParent", &IClipTarget::s_RefreshClipParent)
        .abstractMethod<TE::RectTransform*()>("get_rectTransform", &IClipTarget::s_RectTransform)
        .abstractMethod<void(TE::Rect, bool)>("CullByClipRect", &IClipTarget::s_CullByClipRect)
        .abstractMethod<void(TE::Rect, bool)>("ApplyClipRect", &IClipTarget::s_ApplyClipRect);
    ClassBuilder<IMaskTarget>(image, kNamespace, "IMaskTarget", I)
        .abstractMethod<void()>("RefreshStencil", &IMaskTarget::s_RefreshStencil);
    ClassBuilder<CullChangedEvent, TE::EngineEventOf<bool>>(image, kNamespace, "CullChangedEvent",
                                                            TypeAttr::Public | TypeAttr::Serializable);

    using M = MaskAwareGraphic;
    constexpr uint32_t Hidden = FieldAttr::Private | FieldAttr::NotSerialized;
    // The two ClipTarget methods are registered under the interface's names, get_gameObject and
    // get_rectTransform. The fields marked Hidden are runtime state and are not serialized;
    // m_Maskable and m_OnCullChanged are.
    ClassBuilder<M, Graphic>(image, kNamespace, "MaskAwareGraphic", TypeAttr::Public | TypeAttr::Abstract)
        .implements<IMaterialAdjuster>()
        .implements<IClipTarget>()
        .implements<IMaskTarget>()
        .TORVO_RT_FIELD(M, m_StencilDirty, Hidden)
        .TORVO_RT_FIELD(M, m_StencilMaterial, Hidden)
        .TORVO_RT_FIELD(M, m_ClipParent, Hidden)
        .TORVO_RT_FIELD(M, m_Maskable, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(M, m_OnCullChanged, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(M, m_StencilDepth, Hidden)
        .TORVO_RT_FIELD(M, m_CornerScratch, Hidden)
        .constructor<&M::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(M, get_CullChanged)
        .TORVO_RT_METHOD(M, set_CullChanged)
        .TORVO_RT_METHOD(M, get_Maskable)
        .TORVO_RT_METHOD(M, set_Maskable)
        .TORVO_RT_METHOD(M, AdjustMaterial, V)
        .method<&M::ClipTargetGameObject>("get_gameObject", V)
        .TORVO_RT_METHOD(M, RefreshClipParent, V)
        .method<&M::ClipTargetRectTransform>("get_rectTransform", V)
        .TORVO_RT_METHOD(M, CullByClipRect, V)
        .TORVO_RT_METHOD(M, ApplyClipRect, V)
        .TORVO_RT_METHOD(M, RefreshStencil, V)
        .TORVO_RT_METHOD(M, SetCulled)
        .TORVO_RT_METHOD(M, get_RootCanvasRect, MethodAttr::Private)
        .method<&M::OnEnableOverride>("OnEnable", V)
        .method<&M::OnDisableOverride>("OnDisable", V)
        .method<&M::OnTransformParentChangedOverride>("OnTransformParentChanged", V)
        .method<&M::OnCanvasHierarchyChangedOverride>("OnCanvasHierarchyChanged", V);

    using H = MaskHierarchy;
    // Sealed together with abstract makes this a static class to the runtime: it can be neither
    // instantiated nor derived from.
    ClassBuilder<H>(image, kNamespace, "MaskHierarchy", TypeAttr::Public | TypeAttr::Sealed | TypeAttr::Abstract)
        .TORVO_RT_METHOD(H, NotifyStencilChanged, S)
        .TORVO_RT_METHOD(H, NotifyRectMaskChanged, S)
        .TORVO_RT_METHOD(H, FindRootSortOverrideCanvas, S)
        .TORVO_RT_METHOD(H, StencilDepth, S)
        .TORVO_RT_METHOD(H, IsDescendantOrSelf, S)
        .TORVO_RT_METHOD(H, FindClipParent, S)
        .TORVO_RT_METHOD(H, CollectRectMasks, S);
}
} // namespace guisystem
