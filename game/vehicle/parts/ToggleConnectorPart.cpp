/*
 * Runs a part that the player switches on and off, and shows which grid neighbours it connects to.
 * A press goes through Toggle, which plays a sound and calls the virtual SetPowered; that stores
 * the state, passes it to the prop controller and the vehicle, and picks a new target length for
 * the extension. Update then moves the extension toward that target over the following frames. The
 * arms are handled apart from the switch, from the vehicle's answers about connections.
 * InitializeComponentBody must run first, because the other methods use the children it finds.
 */
#include "game/vehicle/parts/ToggleConnectorPart.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/level/PropController.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void ToggleConnectorPart::InitializeComponentBody()
{
    // The base set-up comes first; the child lookups below build on it.
    BasePart::InitializeComponentBody();
    // This order has to match kArmNames, because the loop pairs field and child name by index.
    GameObject** arms[8] = {&m_armLeft,         &m_armRight,        &m_armUp,         &m_armDown,
                            &m_diagonalArmLeft, &m_diagonalArmDown, &m_diagonalArmUp, &m_diagonalArmRight};
    for (int32_t i = 0; i < 8; ++i)
    {
        *arms[i] = FindChildObject(kArmNames[i]);
        // An arm child that is missing stops here and not later in UpdateArms, which needs all
        // eight.
        Deref(*arms[i])->SetActive(false);
    }
    m_propController = GetComponentInChildren<PropController>();
    if (m_extension != nullptr)
        m_extension->get_transform()->set_localScale(Vector3{1, 1, 1} * m_extensionTarget);
}

// Asks the vehicle about eight directions counted from the part's own rotation, then shows
// straight arms for 0 to 3 or diagonal arms for 4 to 7. Rotations 4 to 7 select the diagonal set,
// so the two sets are not mixed apart from the down arm's fallback.
void ToggleConnectorPart::UpdateArms()
{
    Contraption* vehicle = Deref(m_contraption);
    auto connects = [&](int32_t k)
    { return vehicle->CanConnectToNeighbour(this, AddRotationSteps(m_rotation, k)); };
    const bool c1 = connects(1), c3 = connects(3), c2 = connects(2), c0 = connects(0);
    const bool c5 = connects(5), c6 = connects(6), c4 = connects(4), c7 = connects(7);
    const bool diagonal = m_rotation >= 4 && m_rotation <= 7;
    Deref(m_armLeft)->SetActive(!diagonal && c2);
    Deref(m_armRight)->SetActive(!diagonal && c0);
    Deref(m_armUp)->SetActive(!diagonal && c1);
    // The down arm doubles as the default: a straight part with no connection on its other three
    // sides shows it even when c3 is false.
    Deref(m_armDown)->SetActive(!diagonal && (c3 || !(c0 || c1 || c2)));
    Deref(m_diagonalArmLeft)->SetActive(diagonal && c6);
    Deref(m_diagonalArmDown)->SetActive(diagonal && c7);
    Deref(m_diagonalArmUp)->SetActive(diagonal && c5);
    Deref(m_diagonalArmRight)->SetActive(diagonal && c4);
    // This matters for a diagonal part, whose down arm was hidden above: without any of these
    // seven connections it would show no arm at all. c3 does not count here.
    if (!(c0 || c1 || c2 || c4 || c5 || c6 || c7))
        m_armDown->SetActive(true);
}

void ToggleConnectorPart::UpdateExtension()
{
    if (!IsLive(m_contraption) || m_extension == nullptr)
        return;
    Transform* t = m_extension->get_transform();
    const Vector3 target{1.0f, 1.0f, m_extensionTarget};
    // The step depends on frame time: at 60 frames a second it is 30 / 60 = 0.5, so half the
    // remaining gap closes in a frame, and from 1/30 s upward the target is reached at once.
    t->set_localScale(Vector3::Lerp(t->get_localScale(), target, Time::get_deltaTime() * kExtensionRate));
}

void ToggleConnectorPart::Toggle()
{
    auto* data = Deref(rt::As<GameData>(get_GameData()));
    Deref(GameAudioManager::get_Instance())
        ->SpawnAudioSourceAt(data->m_toggleSound, get_transform()->get_position());
    // Goes through the virtual operation, so the prop, the group and the extension follow the
    // flag.
    SetPowered(!m_on);
}

void ToggleConnectorPart::SetPoweredBody(bool on)
{
    // Stored before the group refresh, so an IsActive query made during it returns the new state.
    m_on = on;
    Deref(m_propController)->SetActiveState(on);
    Deref(m_contraption)->RefreshGroupState(m_assignedIndex);
    // Sets the goal alone; UpdateExtension does the visible growing or shrinking.
    m_extensionTarget = on ? kExtendedScale : kRetractedScale;
}

int32_t ToggleConnectorPart::MapDirection(int32_t code)
{
    switch (code)
    {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 3;
    case 4:
        return 0;
    default:
        return 0;
    }
}

void ToggleConnectorPart::RegisterClass(rt::Image* image)
{
    using T = ToggleConnectorPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<T, BasePart>(image, game::kGameNamespace, "ToggleConnectorPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_on, F)
        .TORVO_RT_FIELD(T, m_armLeft, F)
        .TORVO_RT_FIELD(T, m_armRight, F)
        .TORVO_RT_FIELD(T, m_armUp, F)
        .TORVO_RT_FIELD(T, m_armDown, F)
        .TORVO_RT_FIELD(T, m_diagonalArmLeft, F)
        .TORVO_RT_FIELD(T, m_diagonalArmDown, F)
        .TORVO_RT_FIELD(T, m_diagonalArmUp, F)
        .TORVO_RT_FIELD(T, m_diagonalArmRight, F)
        .TORVO_RT_FIELD(T, m_propController, F)
        .TORVO_RT_FIELD(T, m_extension, F)
        .TORVO_RT_FIELD(T, m_extensionTarget, F)
        .constructor<&T::Ctor>()
        .method<&T::InitializeComponentBody>("InitializeComponent", V)
        .method<&T::OnConnectionChangedBody>("OnConnectionChanged", V)
        .method<&T::OnPressBody>("OnPress", V)
        .method<&T::SetPoweredBody>("SetPowered", V)
        .method<&T::CanBeActivatedBody>("CanBeActivated", V)
        .method<&T::IsToggleBody>("IsToggle", V)
        .method<&T::IsActiveBody>("IsActive", V)
        .method<&T::OnFlipChangedBody>("OnFlipChanged", V)
        .TORVO_RT_METHOD(T, UpdateArms)
        .TORVO_RT_METHOD(T, UpdateExtension)
        .TORVO_RT_METHOD(T, Update)
        .TORVO_RT_METHOD(T, Toggle)
        .TORVO_RT_METHOD(T, MapDirection, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void RegisterToggleConnectorClasses(rt::Image* image)
{
    ToggleConnectorPart::RegisterClass(image);
}
