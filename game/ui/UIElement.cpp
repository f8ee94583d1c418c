/*
 * Delivers input, press and release notifications through nested screen elements, and measures
 * spans of real time. The three hierarchy functions share one pattern: they climb by recursion
 * through EnclosingElement and call the virtual hook on the way back. The countdown stores only
 * its end time, so it needs no update calls.
 */
#include "game/ui/UIElement.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

UIElement* UIElement::EnclosingElement()
{
    // Only the immediate parent is examined. A root object has no parent, which ends the chain.
    TE::Transform* parent = get_transform()->get_parent();
    if (!TE::Object::op_Implicit(parent))
        return nullptr;
    auto* element = parent->GetComponent<UIElement>();
    return TE::Object::op_Implicit(element) ? element : nullptr;
}

// The recursion comes before the element's own hook: for a button in a tab in a panel, the panel
// hears first, then the tab, then the button. All receive the same data object, and a null element
// ends the climb.
void UIElement::InputHierarchy(UIElement* element, int32_t type, rt::Object* data)
{
    if (!TE::Object::op_Implicit(element))
        return;
    InputHierarchy(element->EnclosingElement(), type, data);
    element->OnInput(type, data);
}

void UIElement::RefreshHierarchy(UIElement* element)
{
    if (!TE::Object::op_Implicit(element))
        return;
    RefreshHierarchy(element->EnclosingElement());
    element->OnRefresh();
}

void UIElement::ReleaseHierarchy(UIElement* element)
{
    if (!TE::Object::op_Implicit(element))
        return;
    ReleaseHierarchy(element->EnclosingElement());
    element->OnRelease();
}

void RealtimeCountdown::Ctor(float seconds)
{
    m_endTime = TE::Time::get_realtimeSinceStartup() + seconds;
}

// Made at 10 s with a span of 3, the countdown runs at 12.9 s and is over at exactly 13 s.
bool RealtimeCountdown::IsRunning()
{
    return TE::Time::get_realtimeSinceStartup() < m_endTime;
}

void RegisterUIElementClasses(rt::Image* image)
{
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using U = UIElement;
    // Overridable hooks are registered through their Body functions, because the plain-named
    // methods are the wrappers that dispatch to them.
    rt::ClassBuilder<U, TE::MonoBehaviour>(image, game::kGameNamespace, "UIElement",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&U::Ctor>()
        .method<&U::AcceptsSecondaryPointersBody>("get_AcceptsSecondaryPointers", V)
        .method<&U::OnInputBody>("OnInput", V)
        .method<&U::OnRefreshBody>("OnRefresh", V)
        .method<&U::OnReleaseBody>("OnRelease", V)
        .method<&U::ElementStartBody>("ElementStart", V)
        .method<&U::ElementUpdateBody>("ElementUpdate", V)
        .TORVO_RT_METHOD(U, InputHierarchy, S)
        .TORVO_RT_METHOD(U, RefreshHierarchy, S)
        .TORVO_RT_METHOD(U, ReleaseHierarchy, S);
    rt::ClassBuilder<HudElement, UIElement>(image, game::kGameNamespace, "HudElement",
                                            rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&HudElement::Ctor>();
    rt::ClassBuilder<RealtimeCountdown>(image, game::kGameNamespace, "RealtimeCountdown",
                                        rt::TypeAttr::Public)
        .TORVO_RT_FIELD(RealtimeCountdown, m_endTime, rt::FieldAttr::Private)
        .constructor<&RealtimeCountdown::Ctor>()
        .TORVO_RT_METHOD(RealtimeCountdown, IsRunning);
}
