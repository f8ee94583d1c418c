/*
 * Sizes a component's own rect, either from an aspect ratio or from the minimum or preferred size
 * of its content. The aspect fitter acts at once: setters, enabling and dimension changes lead to
 * UpdateRect, and its layout callbacks are empty. The content fitter instead marks the layout
 * dirty and does its work when the rebuild calls it, horizontal axis first. Both record the
 * properties they control in the driven property tracker and clear them when disabled.
 */
#include "engine/ui/guisystem/layout/SizeFitters.h"

#include <cmath>

#include "engine/scripting/api/core/Attributes.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/layout/LayoutRebuildTask.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// The object's rect transform, fetched again whenever the cached one is gone.
TE::RectTransform* CachedRect(TE::Component* owner, TE::RectTransform*& cache)
{
    // The engine's equality also treats a destroyed object as null, which a plain pointer test
    // would miss. The cache is passed by reference, so the new rect is stored in the owner's
    // field.
    if (TE::Object::op_Equality(cache, nullptr))
        cache = owner->GetComponent<TE::RectTransform>();
    return cache;
}

float AxisOf(TE::Vector2 v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
} // namespace

// --- AspectRatioFitter -------------------------------------------------------------------------------------

void AspectRatioFitter::Ctor()
{
    // A ratio of 1 keeps the rect square until another is set; the zero of an unset field would be
    // refused by UpdateRect.
    m_AspectRatio = 1.0f;
    UIComponent::Ctor();
}

void AspectRatioFitter::set_aspectMode(AspectFitMode value)
{
    if (PropertyAssign::SetValue(m_AspectMode, value))
        MarkDirty();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    if (PropertyAssign::SetValue(m_AspectRatio, value))
        MarkDirty();
}

TE::RectTransform* AspectRatioFitter::get_rectTransform()
{
    return CachedRect(this, m_Rect);
}

void AspectRatioFitter::OnEnableOverride()
{
    UIComponent::OnEnableBody();
    MarkDirty();
}

// The driven properties are released first, then the layout is marked so that groups above can
// place the rect without the fitter. This is the one place where the aspect fitter asks for a
// rebuild; its other changes resize the rect directly.
void AspectRatioFitter::OnDisableOverride()
{
    DrivenPropertyTracker::Clear();
    LayoutRebuildTask::MarkLayoutDirty(get_rectTransform());
    UIComponent::OnDisableBody();
}

void AspectRatioFitter::MarkDirty()
{
    if (IsOperational())
        UpdateRect();
}

// The tracker is cleared before the ratio is tested, so a refused ratio or the Off mode leaves no
// property marked as driven. The ratio test is written as a negation because any comparison with
// NaN is false; the finite test also turns away infinity.
void AspectRatioFitter::UpdateRect()
{
    if (!IsOperational())
        return;
    DrivenPropertyTracker::Clear();
    TE::RectTransform* rect = get_rectTransform();
    // A stored ratio of 0, a negative one or NaN has no size to give: the rect is left as it is.
    if (!(m_AspectRatio > 0.0f) || !std::isfinite(m_AspectRatio))
        return;
    switch (m_AspectMode)
    {
    case AspectFitMode::HeightFromWidth:
        DrivenPropertyTracker::Add(this, rect, DrivenProperties::SizeDeltaY);
        // A width of 200 with a ratio of 2 gives a height of 100.
        rect->ResizeWithinAnchors(TE::LayoutAxis::Vertical, rect->get_rect().width / m_AspectRatio);
        break;
    case AspectFitMode::WidthFromHeight:
        DrivenPropertyTracker::Add(this, rect, DrivenProperties::SizeDeltaX);
        // A height of 100 with a ratio of 2 gives a width of 200.
        rect->ResizeWithinAnchors(TE::LayoutAxis::Horizontal, rect->get_rect().height * m_AspectRatio);
        break;
    case AspectFitMode::FitInParent:
    case AspectFitMode::CoverParent:
    {
        DrivenPropertyTracker::Add(this, rect, DrivenProperties::FitAndCover);
        // The anchors are stretched over the whole parent before SizeDeltaForSize runs, because it
        // reads them back. With this span of 1 a size delta is the wanted size less the parent's
        // size.
        rect->set_anchorMin(TE::Vector2{0.0f, 0.0f});
        rect->set_anchorMax(TE::Vector2{1.0f, 1.0f});
        rect->set_anchoredPosition(TE::Vector2{0.0f, 0.0f});
        const TE::Vector2 p = ParentSize();
        // True when the parent is wider than the ratio asks for. For a 400 by 200 parent and a
        // ratio of 1, 200 is less than 400. Fitting then keeps the height and takes a width delta
        // of 200 - 400 = -200, giving 200 by 200. Covering keeps the width and takes a height
        // delta of 400 - 200 = 200, giving 400 by 400.
        const bool wider = p.y * m_AspectRatio < p.x;
        const TE::Vector2 sizeDelta = wider != (m_AspectMode == AspectFitMode::FitInParent)
                                          ? TE::Vector2{0.0f, SizeDeltaForSize(p.x / m_AspectRatio, 1)}
                                          : TE::Vector2{SizeDeltaForSize(p.y * m_AspectRatio, 0), 0.0f};
        rect->set_sizeDelta(sizeDelta);
        break;
    }
    default:
        break;
    }
}

// Without a rect transform as parent the size counts as zero, so a size delta then equals the
// wanted size itself.
TE::Vector2 AspectRatioFitter::ParentSize()
{
    auto* parent = rt::As<TE::RectTransform>(get_rectTransform()->get_parent());
    if (TE::Object::op_Equality(parent, nullptr))
        return TE::Vector2{0.0f, 0.0f};
    const TE::Rect r = parent->get_rect();
    return TE::Vector2{r.width, r.height};
}

float AspectRatioFitter::SizeDeltaForSize(float size, int32_t axis)
{
    TE::RectTransform* rect = get_rectTransform();
    return size - AxisOf(ParentSize(), axis) *
                      (AxisOf(rect->get_anchorMax(), axis) - AxisOf(rect->get_anchorMin(), axis));
}

// --- ContentSizeFitter -------------------------------------------------------------------------------------

void ContentSizeFitter::set_horizontalFit(SizeFitMode value)
{
    if (PropertyAssign::SetValue(m_HorizontalFit, value))
        MarkDirty();
}

void ContentSizeFitter::set_verticalFit(SizeFitMode value)
{
    if (PropertyAssign::SetValue(m_VerticalFit, value))
        MarkDirty();
}

TE::RectTransform* ContentSizeFitter::get_rectTransform()
{
    return CachedRect(this, m_Rect);
}

// Marks the layout directly instead of through MarkDirty, whose IsOperational test could swallow
// the request while the component is being disabled.
void ContentSizeFitter::OnDisableOverride()
{
    DrivenPropertyTracker::Clear();
    LayoutRebuildTask::MarkLayoutDirty(get_rectTransform());
    UIComponent::OnDisableBody();
}

void ContentSizeFitter::MarkDirty()
{
    if (IsOperational())
        LayoutRebuildTask::MarkLayoutDirty(get_rectTransform());
}

// Clears the tracker for both axes. The vertical pass runs later in the same rebuild and must not
// clear, or the entry made here for the width would be lost.
void ContentSizeFitter::ApplyHorizontalLayout()
{
    DrivenPropertyTracker::Clear();
    FitAxis(0);
}

void ContentSizeFitter::FitAxis(int32_t axis)
{
    const SizeFitMode fit = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    TE::RectTransform* rect = get_rectTransform();
    if (fit == SizeFitMode::Free)
    {
        // A free axis still registers the rect, but with no property, so its size stays open to
        // others.
        DrivenPropertyTracker::Add(this, rect, DrivenProperties::None);
        return;
    }
    DrivenPropertyTracker::Add(this, rect,
                               axis == 0 ? DrivenProperties::SizeDeltaX : DrivenProperties::SizeDeltaY);
    // The query asks the size providers on this same object, such as a layout group; the fitter is
    // not a provider itself and does not feed its own answer back.
    const float size = fit == SizeFitMode::Minimum ? LayoutSizeQuery::MinSizeOf(rect, axis)
                                                   : LayoutSizeQuery::PreferredSizeOf(rect, axis);
    rect->ResizeWithinAnchors(static_cast<TE::LayoutAxis>(axis == 0 ? 0 : 1), size);
}

// --- registration ------------------------------------------------------------------------------------------

void RegisterSizeFitterClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t FamilyVirtual = MethodAttr::Family | MethodAttr::Virtual;
    ClassBuilder<AspectFitMode>(image, kNamespace, "AspectFitMode")
        .value("Off", AspectFitMode::Off)
        .value("HeightFromWidth", AspectFitMode::HeightFromWidth)
        .value("WidthFromHeight", AspectFitMode::WidthFromHeight)
        .value("FitInParent", AspectFitMode::FitInParent)
        .value("CoverParent", AspectFitMode::CoverParent);
    ClassBuilder<SizeFitMode>(image, kNamespace, "SizeFitMode")
        .value("Free", SizeFitMode::Free)
        .value("Minimum", SizeFitMode::Minimum)
        .value("Preferred", SizeFitMode::Preferred);

    using A = AspectRatioFitter;
    // The cached rect is left out of serialization because it can be fetched again. ApplyLayout
    // fills both driver slots with an empty body, yet being a driver still matters:
    // MarkLayoutDirty finds the fitter through that interface, and the placement walk goes on
    // below its rect.
    ClassBuilder<A, UIComponent>(image, kNamespace, "AspectRatioFitter", TypeAttr::Public)
        .implements<ILayoutDriver>()
        .implements<ILayoutSelfDriver>()
        .field("aspectMode", &A::m_AspectMode, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .field("aspectRatio", &A::m_AspectRatio, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .field("rect", &A::m_Rect, FieldAttr::Private | FieldAttr::NotSerialized)
        .constructor<&A::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(A, get_aspectMode)
        .TORVO_RT_METHOD(A, set_aspectMode)
        .TORVO_RT_METHOD(A, get_aspectRatio)
        .TORVO_RT_METHOD(A, set_aspectRatio)
        .TORVO_RT_METHOD(A, get_rectTransform, MethodAttr::Private)
        .method<&A::OnEnableOverride>("OnEnable", FamilyVirtual)
        .method<&A::OnDisableOverride>("OnDisable", FamilyVirtual)
        .method<&A::OnRectTransformDimensionsChangeOverride>("OnRectTransformDimensionsChange", FamilyVirtual)
        .TORVO_RT_METHOD(A, UpdateRect, MethodAttr::Private)
        .TORVO_RT_METHOD(A, ParentSize, MethodAttr::Private)
        .TORVO_RT_METHOD(A, SizeDeltaForSize, MethodAttr::Private)
        .method<&A::ApplyLayout>("ApplyHorizontalLayout", V)
        .method<&A::ApplyLayout>("ApplyVerticalLayout", V)
        .TORVO_RT_METHOD(A, MarkDirty, MethodAttr::Family);

    using C = ContentSizeFitter;
    // The lifecycle overrides are bound under the engine's message names rather than their C++
    // names. Both axis methods keep their own names, as they fill the driver interface's slots.
    ClassBuilder<C, UIComponent>(image, kNamespace, "ContentSizeFitter", TypeAttr::Public)
        .implements<ILayoutDriver>()
        .implements<ILayoutSelfDriver>()
        .field("horizontalFit", &C::m_HorizontalFit, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("verticalFit", &C::m_VerticalFit, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .field("rect", &C::m_Rect, FieldAttr::Private | FieldAttr::NotSerialized)
        .constructor<&C::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(C, get_horizontalFit)
        .TORVO_RT_METHOD(C, set_horizontalFit)
        .TORVO_RT_METHOD(C, get_verticalFit)
        .TORVO_RT_METHOD(C, set_verticalFit)
        .TORVO_RT_METHOD(C, get_rectTransform, MethodAttr::Private)
        .method<&C::OnEnableOverride>("OnEnable", FamilyVirtual)
        .method<&C::OnDisableOverride>("OnDisable", FamilyVirtual)
        .method<&C::OnRectTransformDimensionsChangeOverride>("OnRectTransformDimensionsChange", FamilyVirtual)
        .TORVO_RT_METHOD(C, ApplyHorizontalLayout, V)
        .TORVO_RT_METHOD(C, ApplyVerticalLayout, V)
        .TORVO_RT_METHOD(C, FitAxis, MethodAttr::Private)
        .TORVO_RT_METHOD(C, MarkDirty, MethodAttr::Family);
}
} // namespace guisystem
