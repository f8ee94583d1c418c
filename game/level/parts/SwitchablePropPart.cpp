#include "game/level/parts/SwitchablePropPart.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "game/level/PropController.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void SwitchablePropPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    Deref(m_onVisual)->SetActive(m_on);
    Deref(m_offVisual)->SetActive(!m_on);
    m_prop = GetComponent<PropController>();
}

void SwitchablePropPart::Toggle()
{
    m_on = !m_on;
    Deref(m_onVisual)->SetActive(m_on);
    Deref(m_offVisual)->SetActive(!m_on);
    if (IsLive(m_prop))
        m_prop->SetActiveState(m_on);
    if (auto* body = rt::As<Rigidbody>(GetCachedComponent()); IsLive(body))
        body->WakeUp();
}

void SwitchablePropPart::RegisterClass(rt::Image* image)
{
    using S = SwitchablePropPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<S, BasePart>(image, game::kGameNamespace, "SwitchablePropPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_onVisual", &S::m_onVisual, F)
        .field("m_offVisual", &S::m_offVisual, F)
        .field("m_on", &S::m_on, F)
        .field("m_prop", &S::m_prop, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .method<&S::InitializeComponentBody>("InitializeComponent", V)
        .method<&S::CanBeActivatedBody>("CanBeActivated", V)
        .method<&S::IsToggleBody>("IsToggle", V)
        .method<&S::IsActiveBody>("IsActive", V)
        .method<&S::OnPressBody>("OnPress", V)
        .method<&S::Toggle>("Toggle")
        .method<&S::get_IsOn>("get_IsOn");
}
