#include "game/ui/UIElement.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

UIElement* UIElement::EnclosingElement()
{
    for (TE::Transform* parent = get_transform()->get_parent(); TE::Object::op_Implicit(parent);
         parent = parent->get_parent())
        if (auto* element = parent->GetComponent<UIElement>(); TE::Object::op_Implicit(element))
            return element;
    return nullptr;
}

void UIElement::RefreshHierarchy(UIElement* element)
{
    if (!TE::Object::op_Implicit(element))
        return;
    RefreshHierarchy(element->EnclosingElement());
    element->OnPressLook();
}

void UIElement::ReleaseHierarchy(UIElement* element)
{
    if (!TE::Object::op_Implicit(element))
        return;
    ReleaseHierarchy(element->EnclosingElement());
    element->OnReleaseLook();
}

void RegisterUIElementClasses(rt::Image* image)
{
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using U = UIElement;
    rt::ClassBuilder<U, TE::MonoBehaviour>(image, game::kGameNamespace, "UIElement",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&U::Ctor>()
        .method<&U::OnPressLookBody>("OnPressLook", V)
        .method<&U::OnReleaseLookBody>("OnReleaseLook", V)
        .method<&U::ElementStartBody>("ElementStart", V)
        .method<&U::ElementUpdateBody>("ElementUpdate", V)
        .method<&U::RefreshHierarchy>("RefreshHierarchy", S)
        .method<&U::ReleaseHierarchy>("ReleaseHierarchy", S);
    rt::ClassBuilder<HudElement, UIElement>(image, game::kGameNamespace, "HudElement",
                                            rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&HudElement::Ctor>();
}
