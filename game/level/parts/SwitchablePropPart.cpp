#include "game/level/parts/SwitchablePropPart.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelPropDirector.h"
#include "game/level/PropController.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void SwitchablePropPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    Deref(m_onVisual)->SetActive(m_on);
    Deref(m_offVisual)->SetActive(!m_on);
    m_prop = GetComponent<PropController>();
}

void SwitchablePropPart::ToggleBody()
{
    m_on = !m_on;
    Deref(m_onVisual)->SetActive(m_on);
    Deref(m_offVisual)->SetActive(!m_on);
    if (IsLive(m_prop))
        m_prop->SetActiveState(m_on);
    if (auto* body = rt::As<Rigidbody>(GetCachedComponent()); IsLive(body))
        body->WakeUp();
}

void LatchingPropPart::InitializeComponentBody()
{
    Deref(m_onVisual)->SetActive(m_on);
    Deref(m_offVisual)->SetActive(!m_on);
    m_prop = GetComponent<PropController>();
    Deref(m_prop)->SetActiveState(m_on);
}

void LatchingPropPart::OnLevelStartedBody()
{
    m_on = true;
    Deref(m_onVisual)->SetActive(true);
    Deref(m_offVisual)->SetActive(false);
    Deref(m_prop)->SetActiveState(true);
    BasePart::OnLevelStartedBody();
}

void LatchingPropPart::RegisterClass(rt::Image* image)
{
    using L = LatchingPropPart;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<L, SwitchablePropPart>(image, game::kGameNamespace, "LatchingPropPart",
                                            rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&L::Ctor>()
        .method<&L::InitializeComponentBody>("InitializeComponent", V)
        .method<&L::CanBeActivatedBody>("CanBeActivated", V)
        .method<&L::IsListedInRunBody>("IsListedInRun", V)
        .method<&L::CanBeStackedBody>("CanBeStacked", V)
        .method<&L::OnPressBody>("OnPress", V)
        .method<&L::OnLevelStartedBody>("OnLevelStarted", V);
}

void ReinforcingPart::OnLevelStartedBody()
{
    Contraption* vehicle = Deref(get_Contraption());
    if (vehicle->IsControllerInState2())
        return;
    vehicle->SetControllerMode(kReinforcedMode);
    vehicle->MakeJointsUnbreakable();
}

void ReinforcingPart::RegisterClass(rt::Image* image)
{
    using R = ReinforcingPart;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<R, BasePart>(image, game::kGameNamespace, "ReinforcingPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&R::Ctor>()
        .method<&R::OnLevelStartedBody>("OnLevelStarted", V);
}

void DirectorModePart::ToggleBody()
{
    SwitchablePropPart::ToggleBody();
    Contraption* vehicle = get_Contraption();
    if (IsLive(vehicle) && vehicle->get_SecondFlag())
        return;
    LevelPropDirector* director = LevelPropDirector::get_Instance();
    if (director == nullptr)
        return;
    if (m_on != director->get_Mode())
        director->ToggleMode();
}

void DirectorModePart::OnDestroy()
{
    if (LevelPropDirector* director = LevelPropDirector::get_Instance();
        director != nullptr && director->get_Mode())
        director->ToggleMode();
}

void DirectorModePart::RegisterClass(rt::Image* image)
{
    using D = DirectorModePart;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<D, SwitchablePropPart>(image, game::kGameNamespace, "DirectorModePart",
                                            rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&D::Ctor>()
        .method<&D::ToggleBody>("Toggle", V)
        .method<&D::OnDestroy>("OnDestroy");
}

void MarkerBehaviour::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<MarkerBehaviour, MonoBehaviour>(image, game::kGameNamespace, "MarkerBehaviour",
                                                     rt::TypeAttr::Public)
        .constructor<&MarkerBehaviour::Ctor>();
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
        .method<&S::ToggleBody>("Toggle", V)
        .method<&S::get_IsOn>("get_IsOn");
}
