/*
 * Turns trigger contacts into press and release events for one switch id. Enter and stay contacts
 * press at once; an exit starts a coroutine that releases later and learns from m_pressed whether
 * a new press came in the meantime. Game state changes release directly, without the wait.
 * m_pressed also decides which calls make a sound, so the order in which it is written matters.
 */
#include "game/level/props/PressureSwitch.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameData.h"
#include "game/vehicle/VehiclePhysics.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void PressureSwitch::Awake()
{
    if (!Object::op_Implicit(m_pressedVisual))
        m_pressedVisual = Deref(get_transform()->Find(rt::StringNew(kVisualName)))->get_gameObject();
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &PressureSwitch::OnGameStateChanged>(this));
}

void PressureSwitch::OnDestroy()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &PressureSwitch::OnGameStateChanged>(this));
    StopAllCoroutines();
}

bool PressureSwitch::OnPartLayer(Collider* other)
{
    // A lookup below 0 means there is no such layer, and then no collider counts as a vehicle
    // part.
    const int32_t layer = vehicle::physics::NameToLayer(vehicle::physics::kVehicleLayer);
    return layer >= 0 && other->get_gameObject()->get_layer() == layer;
}

bool PressureSwitch::HasPresserTag(Collider* other)
{
    // Compared by name: a level that does not define the tag has no pressers, and asks without an error.
    return rt::StringToUtf8(other->get_gameObject()->get_tag()) == kPresserTag;
}

void PressureSwitch::OnTriggerEnter(Collider* other)
{
    // A latched switch that is down ignores further contacts, so its press is not sent again.
    if (m_latchForParts && m_pressed)
        return;
    if (!OnPartLayer(other) && !HasPresserTag(other))
        return;
    // A pending release is cancelled.
    StopAllCoroutines();
    Press();
}

void PressureSwitch::OnTriggerStay(Collider* other)
{
    if (m_latchForParts && m_pressed)
        return;
    // Catches a presser that stays while another leaves: the exit cleared m_pressed, so this
    // presses again and the waiting release is dropped.
    if ((OnPartLayer(other) || HasPresserTag(other)) && !m_pressed)
        Press();
}

void PressureSwitch::OnTriggerExit(Collider* other)
{
    // Latching holds only against vehicle parts; an object with the presser tag releases even a
    // latched switch when it leaves.
    if ((!m_latchForParts && OnPartLayer(other)) || HasPresserTag(other))
        StartCoroutine(ReleaseDelayed(kDefaultReleaseDelay));
}

void PressureSwitch::PlaySound(GameObject* sound)
{
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (Object::op_Implicit(sound) && Object::op_Implicit(audio))
        audio->SpawnOneShotAttached(sound, get_transform());
}

void PressureSwitch::Press()
{
    // Entering an unlatched switch that is already down comes here again: the event is sent once
    // more, but without the sound.
    if (!m_pressed)
        if (auto* data = rt::As<GameData>(get_GameData()); data != nullptr)
            PlaySound(data->m_switchSound);
    m_pressed = true;
    if (Object::op_Implicit(m_pressedVisual))
        m_pressedVisual->SetActive(false);
    EventManager::Send<SwitchPressedEvent>(SwitchPressedEvent{m_switchId});
}

void PressureSwitch::Release()
{
    // Silent while m_pressed is still set, as when a game state change releases a held switch;
    // ReleaseDelayed clears it first, so its release is heard.
    if (!m_pressed)
        if (auto* data = rt::As<GameData>(get_GameData()); data != nullptr)
            PlaySound(data->m_switchReleaseSound);
    if (Object::op_Implicit(m_pressedVisual))
        m_pressedVisual->SetActive(true);
    EventManager::Send<SwitchReleasedEvent>(SwitchReleasedEvent{m_switchId});
    m_pressed = false;
}

rt::Iterator PressureSwitch::ReleaseDelayed(float fallbackDelay)
{
    // Cleared before the wait, so that a contact during it can press again and be noticed
    // afterwards.
    m_pressed = false;
    const float delay = m_releaseDelay > 0.0f ? m_releaseDelay : fallbackDelay;
    co_yield rt::NewObject<WaitForSeconds>(delay);
    if (!m_pressed)
        Release();
}

void PressureSwitch::OnGameStateChanged(GameStateChangedEvent event)
{
    const int32_t s = event.state;
    // The pair of old and new state decides: 6 to 1 and 1 to 6 both release, while 9 to 6 does
    // not.
    const bool backToBuilding = (s == 1 || s == 14) && (m_lastGameState == 9 || m_lastGameState == 6);
    const bool runStarted = s == 6 && m_lastGameState == 1;
    if (backToBuilding || runStarted)
        Release();
    // Stored last, because both tests above need the previous state.
    m_lastGameState = s;
}

void PressureSwitch::RegisterClass(rt::Image* image)
{
    using S = PressureSwitch;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "PressureSwitch",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_switchId, F)
        .TORVO_RT_FIELD(S, m_releaseDelay, F)
        .TORVO_RT_FIELD(S, m_latchForParts, F)
        .TORVO_RT_FIELD(S, m_pressedVisual, F)
        .TORVO_RT_FIELD(S, m_pressed, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_lastGameState, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, OnTriggerEnter)
        .TORVO_RT_METHOD(S, OnTriggerStay)
        .TORVO_RT_METHOD(S, OnTriggerExit)
        .TORVO_RT_METHOD(S, OnGameStateChanged)
        .TORVO_RT_METHOD(S, Press)
        .TORVO_RT_METHOD(S, Release)
        .TORVO_RT_METHOD(S, ReleaseDelayed)
        .TORVO_RT_METHOD(S, get_IsPressed);
}
