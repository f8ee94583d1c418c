/*
 * Stores layout sizes and an ignore flag for one rect and asks for a new layout when they change.
 * Setters write through PropertyAssign and go on to MarkDirty only when it reports a change.
 * MarkDirty is also bound directly to the enable, disable, parent-change and animation events, so
 * these take the same path to LayoutRebuildTask.
 */
#include "engine/ui/guisystem/layout/LayoutElement.h"

#include "engine/scripting/api/core/Attributes.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/layout/LayoutRebuildTask.h"

namespace guisystem
{
namespace TE = TorvoEngine;

void LayoutElement::Ctor()
{
    // The default has to be negative, not 0: a 0 would count as a real size and, at priority 1,
    // hide what the rect's other components report.
    m_MinWidth = m_MinHeight = m_PreferredWidth = m_PreferredHeight = m_FlexibleWidth = m_FlexibleHeight =
        -1.0f;
    UIComponent::Ctor();
}

void LayoutElement::set_ignoreLayout(bool value)
{
    if (PropertyAssign::SetValue(m_IgnoreLayout, value))
        MarkDirty();
}

// Shared by the six size setters, which pass their own field by reference. The value is stored as
// given, so a negative one is accepted and switches that override off.
void LayoutElement::Assign(float& field, float value)
{
    if (PropertyAssign::SetValue(field, value))
        MarkDirty();
}

void LayoutElement::MarkDirty()
{
    // The new value is already stored when this returns early; only the rebuild request is
    // dropped.
    if (!IsOperational())
        return;
    // A plain transform queues nothing.
    auto* rect = rt::As<TE::RectTransform>(get_transform());
    if (rect != nullptr)
        LayoutRebuildTask::MarkLayoutDirty(rect);
}

// The size getters are registered twice, in lower case as this component's own properties and
// capitalised under the names LayoutGroupBase also uses for its sizes. Both compute names lead to
// the same empty ComputeSizes. MarkDirty is bound to the events before and after a parent change,
// so a request can be made while the rect is still under its old parent and again under the new
// one.
void RegisterLayoutElementClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t FamilyVirtual = MethodAttr::Family | MethodAttr::Virtual;
    using E = LayoutElement;
    ClassBuilder<E, UIComponent>(image, kNamespace, "LayoutElement", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(E::kComponentMenu), E::kComponentMenuOrder);
            }))
        .implements<ILayoutSizeProvider>()
        .implements<ILayoutExcludable>()
        .field("ignoreLayout", &E::m_IgnoreLayout, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .field("minWidth", &E::m_MinWidth, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .field("minHeight", &E::m_MinHeight, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .field("preferredWidth", &E::m_PreferredWidth, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .field("preferredHeight", &E::m_PreferredHeight, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .field("flexibleWidth", &E::m_FlexibleWidth, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .field("flexibleHeight", &E::m_FlexibleHeight, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .constructor<&E::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(E, get_ignoreLayout, V)
        .TORVO_RT_METHOD(E, set_ignoreLayout, V)
        .TORVO_RT_METHOD(E, get_minWidth, V)
        .TORVO_RT_METHOD(E, set_minWidth, V)
        .TORVO_RT_METHOD(E, get_minHeight, V)
        .TORVO_RT_METHOD(E, set_minHeight, V)
        .TORVO_RT_METHOD(E, get_preferredWidth, V)
        .TORVO_RT_METHOD(E, set_preferredWidth, V)
        .TORVO_RT_METHOD(E, get_preferredHeight, V)
        .TORVO_RT_METHOD(E, set_preferredHeight, V)
        .TORVO_RT_METHOD(E, get_flexibleWidth, V)
        .TORVO_RT_METHOD(E, set_flexibleWidth, V)
        .TORVO_RT_METHOD(E, get_flexibleHeight, V)
        .TORVO_RT_METHOD(E, set_flexibleHeight, V)
        .method<&E::ComputeSizes>("ComputeHorizontalSizes", V)
        .method<&E::ComputeSizes>("ComputeVerticalSizes", V)
        .method<&E::get_minWidth>("get_MinWidth", V)
        .method<&E::get_preferredWidth>("get_PreferredWidth", V)
        .method<&E::get_flexibleWidth>("get_FlexibleWidth", V)
        .method<&E::get_minHeight>("get_MinHeight", V)
        .method<&E::get_preferredHeight>("get_PreferredHeight", V)
        .method<&E::get_flexibleHeight>("get_FlexibleHeight", V)
        .TORVO_RT_METHOD(E, get_LayoutPriority, V)
        .method<&E::get_ignoreLayout>("get_IgnoreLayout", V)
        .method<&E::MarkDirty>("OnEnable", FamilyVirtual)
        .method<&E::MarkDirty>("OnTransformParentChanged", FamilyVirtual)
        .method<&E::MarkDirty>("OnDisable", FamilyVirtual)
        .method<&E::MarkDirty>("OnDidApplyAnimationProperties", FamilyVirtual)
        .method<&E::MarkDirty>("OnBeforeTransformParentChanged", FamilyVirtual)
        .TORVO_RT_METHOD(E, MarkDirty, MethodAttr::Family);
}
} // namespace guisystem
