/*
 * Gives a graphic two stencil materials, one that marks its shape and one that removes the mark
 * after the children are drawn. The graphic's material update reaches AdjustMaterial, which works
 * out the nesting depth, fetches both copies from the shared cache, hands the second to the canvas
 * renderer and returns the first. Enabling, disabling or changing the visibility flag marks the
 * material as changed, so that this runs again. The copies are held in two fields and go back to
 * the cache when replaced or when the mask is disabled.
 */
#include "engine/ui/guisystem/core/Mask.h"

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/MaskAwareGraphic.h"
#include "engine/ui/guisystem/core/StencilMaterialCache.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Takes the new copy before the old one in the same field goes back, so a shared entry is not destroyed
// and made again.
void Replace(TE::Material*& field, TE::Material* copy)
{
    // The caller's Acquire has already run by now, because the argument is evaluated before the
    // body.
    StencilMaterialCache::Return(field);
    field = copy;
}
} // namespace

void Mask::Ctor()
{
    m_ShowMaskGraphic = true;
    UIComponent::Ctor();
}

TE::RectTransform* Mask::get_rectTransform()
{
    // A plain null test, so the transform is looked up once and then kept, unlike the graphic
    // below.
    if (m_RectTransform == nullptr)
        m_RectTransform = GetComponent<TE::RectTransform>();
    return m_RectTransform;
}

Graphic* Mask::get_graphic()
{
    // A cached graphic that is no longer live is looked up again. The lookup can also find
    // nothing, which is why callers test the result with IsLive.
    if (!IsLive(m_Graphic))
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void Mask::set_showMaskGraphic(bool value)
{
    if (value == m_ShowMaskGraphic)
        return;
    // The flag affects only the colour mask chosen in AdjustMaterial. A hidden graphic still
    // writes the stencil, so its children stay masked.
    m_ShowMaskGraphic = value;
    if (IsLive(get_graphic()))
        get_graphic()->MarkMaterialChanged();
}

bool Mask::MaskEnabled()
{
    return rt::Virtual<&Mask::MaskEnabledBody>(this);
}

bool Mask::MaskEnabledBody()
{
    return IsOperational() && IsLive(get_graphic());
}

bool Mask::AcceptsHit(TE::Vector2 screenPoint, TE::Camera* eventCamera)
{
    // A disabled mask filters nothing and lets the hit through. An enabled one tests the rectangle
    // only, not the drawn shape of the graphic.
    if (!get_isActiveAndEnabled())
        return true;
    return TE::RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), screenPoint, eventCamera);
}

TE::Material* Mask::AdjustMaterial(TE::Material* baseMaterial)
{
    // An override of MaskEnabled may answer true without a graphic to draw the mask with.
    if (!MaskEnabled() || !IsLive(get_graphic()))
        return baseMaterial;
    TE::Transform* root = MaskHierarchy::FindRootSortOverrideCanvas(get_transform());
    const int32_t depth = MaskHierarchy::StencilDepth(get_transform(), root);
    // Depth 7 uses bit 128 and the combined value 255, the most an eight-bit stencil holds; depth
    // 8 would need 256.
    if (depth >= kMaxDepth)
    {
        TE::Debug::LogError(rt::StringNew(kTooDeepMessage), get_gameObject());
        return baseMaterial;
    }
    // At depth 2, bit is 4, below is 3 (the bits of the two outer masks) and both is 7.
    const int32_t bit = 1 << depth;
    const int32_t below = bit - 1;
    const int32_t both = bit + below;
    const ColorWriteMask colours = m_ShowMaskGraphic ? ColorWriteMask::All : static_cast<ColorWriteMask>(0);
    TE::CanvasRenderer* renderer = get_graphic()->get_CachedCanvasRenderer();
    if (TE::Object::op_Equality(renderer, nullptr))
        return baseMaterial; // a mask graphic without a canvas renderer draws and masks nothing
    if (depth == 0)
    {
        // The outermost mask has no outer shape to respect, so it writes 1 wherever it draws, and
        // its pop material sets those pixels to zero without touching colour.
        Replace(m_MaskMaterial, StencilMaterialCache::Acquire(baseMaterial, 1, StencilOp::Replace,
                                                              CompareFunction::Always, colours));
        Replace(m_UnmaskMaterial, StencilMaterialCache::Acquire(baseMaterial, 1, StencilOp::Zero,
                                                                CompareFunction::Always, static_cast<ColorWriteMask>(0)));
    }
    else
    {
        // Compares only the bits in below, so the mask draws just where all outer masks have
        // drawn. At depth 2 it passes where the low two bits are 3, and writes 7 there.
        Replace(m_MaskMaterial, StencilMaterialCache::Acquire(baseMaterial, both, StencilOp::Replace,
                                                              CompareFunction::Equal, colours, below, both));
        renderer->set_hasPopInstruction(true);
        // Undoes this level only: where the outer bits match, it writes below under the mask both,
        // turning 7 back into 3, so the outer masks still hold for later siblings.
        Replace(m_UnmaskMaterial,
                StencilMaterialCache::Acquire(baseMaterial, below, StencilOp::Replace, CompareFunction::Equal,
                                              static_cast<ColorWriteMask>(0), below, both));
    }
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(m_UnmaskMaterial, 0);
    // The mask keeps ownership of the returned copy through its field, until the next Replace or
    // OnDisableOverride gives it back.
    return m_MaskMaterial;
}

void Mask::OnEnableOverride()
{
    if (IsLive(get_graphic()))
    {
        if (get_graphic()->HasRenderer())
            get_graphic()->get_CachedCanvasRenderer()->set_hasPopInstruction(true);
        get_graphic()->MarkMaterialChanged();
    }
    MaskHierarchy::NotifyStencilChanged(this);
}

void Mask::OnDisableOverride()
{
    if (IsLive(get_graphic()))
    {
        get_graphic()->MarkMaterialChanged();
        if (get_graphic()->HasRenderer())
        {
            TE::CanvasRenderer* renderer = get_graphic()->get_CachedCanvasRenderer();
            // The renderer drops its pop material before the copy goes back to the cache further
            // down.
            renderer->set_hasPopInstruction(false);
            renderer->set_popMaterialCount(0);
        }
    }
    StencilMaterialCache::Return(m_MaskMaterial);
    // Cleared so that a later Replace, after the mask is enabled again, does not return the same
    // copy twice.
    m_MaskMaterial = nullptr;
    StencilMaterialCache::Return(m_UnmaskMaterial);
    m_UnmaskMaterial = nullptr;
    MaskHierarchy::NotifyStencilChanged(this);
}

void RegisterMaskClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    // The transform, graphic and both materials are looked up or acquired again at run time, so
    // only the visibility flag is serialized.
    constexpr uint32_t Hidden = FieldAttr::Private | FieldAttr::NotSerialized;
    using M = Mask;
    ClassBuilder<M, UIComponent>(image, kNamespace, "Mask", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(M::kComponentMenu), M::kComponentMenuOrder);
            }))
        .implements<IMaterialAdjuster>()
        .implements<TE::IHitFilter>()
        .TORVO_RT_FIELD(M, m_RectTransform, Hidden)
        .TORVO_RT_FIELD(M, m_ShowMaskGraphic, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(M, m_Graphic, Hidden)
        .TORVO_RT_FIELD(M, m_MaskMaterial, Hidden)
        .TORVO_RT_FIELD(M, m_UnmaskMaterial, Hidden)
        .constructor<&M::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(M, get_rectTransform)
        .TORVO_RT_METHOD(M, get_graphic)
        .TORVO_RT_METHOD(M, get_showMaskGraphic)
        .TORVO_RT_METHOD(M, set_showMaskGraphic)
        .method<&M::MaskEnabledBody>("MaskEnabled", V)
        .TORVO_RT_METHOD(M, AcceptsHit, V)
        .TORVO_RT_METHOD(M, AdjustMaterial, V)
        .method<&M::OnEnableOverride>("OnEnable", V)
        .method<&M::OnDisableOverride>("OnDisable", V);
}
} // namespace guisystem
