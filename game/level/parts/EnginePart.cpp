/*
 * Switching a part changes its flag and particle effects at once; the looping sound and the shake
 * follow in Update, which compares the flag with the sound instance it holds. Start picks the
 * sound by part type, and OnAssembledBody adds the part to the contraption's engine count and
 * finds the visual that Update moves. BreakBody takes the part out of the count again, stops the
 * sound itself and leaves a broken flag that later switch-ons cannot pass.
 */
#include "game/level/parts/EnginePart.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void EnginePart::Ctor()
{
    BasePart::Ctor();
}

// One engine gives 0.9 and two give 1.0, where the upper clamp holds all larger counts. A count of
// 0 gives 0.8.
float EnginePart::PitchFor(int32_t engineCount)
{
    return std::clamp(0.8f + 0.1f * static_cast<float>(engineCount), 0.0f, 1.0f);
}

void EnginePart::Start()
{
    m_audio = GameAudioManager::get_Instance();
    m_soundPrefab = nullptr;
    GameData* data = GameData::get_Instance();
    if (!IsLive(data))
        return;
    switch (m_partType)
    {
    case 16:
        m_soundPrefab = data->m_engineSoundB;
        break;
    case 26:
        m_soundPrefab = data->m_engineSoundC;
        break;
    case 25:
        m_soundPrefab = HasFeature(RT_STR(kSoundDFeature)) ? data->m_engineSoundD : data->m_engineSoundA;
        break;
    default:
        break;
    }
}

void EnginePart::OnAssembledBody()
{
    if (IsLive(m_contraption))
        m_contraption->AddEnginePartCount(1);
    Transform* own = get_transform();
    if (own->get_childCount() > 0)
    {
        // The first child serves as the visual, and its local position is kept as the centre of
        // the shake.
        m_visual = own->GetChild(0);
        m_visualRestPosition = m_visual->get_localPosition();
    }
}

void EnginePart::SetRunning(bool on)
{
    // A request to switch on a broken part ends as off, so its effects are stopped, not played.
    m_running = on && !m_broken;
    for (ParticleSystem* effect : {m_effect1, m_effect2})
    {
        if (!IsLive(effect))
            continue;
        if (m_running)
            effect->Play(true);
        else
            effect->Stop(true);
    }
}

void EnginePart::OnPressBody()
{
    // A positive result ends the press here, since flipping m_running as well could undo the
    // group's switch for this part.
    if (IsLive(m_contraption) && m_contraption->ToggleComponentPowerParts(m_assignedIndex) > 0)
        return;
    SetRunning(!m_running);
}

void EnginePart::BreakBody()
{
    // Set before anything else, so that no later SetRunning(true) can start the part again.
    m_broken = true;
    if (m_running)
        SetRunning(false);
    if (IsLive(m_contraption))
        m_contraption->AddEnginePartCount(-1);
    if (IsLive(m_audio))
        m_audio->StopTracked(m_soundPrefab, m_soundInstance);
    m_soundInstance = nullptr;
    BasePart::BreakBody();
}

void EnginePart::Update()
{
    // The base part's per-frame work (its rolling sound) first.
    BasePart::Update();
    if (!m_running)
    {
        if (m_soundInstance != nullptr)
        {
            if (IsLive(m_audio))
                m_audio->StopTracked(m_soundPrefab, m_soundInstance);
            m_soundInstance = nullptr;
        }
        return;
    }
    // The held instance keeps the loop from being started again each frame; if PlayTracked returns
    // null, the next frame tries again.
    if (m_soundInstance == nullptr && IsLive(m_audio))
    {
        m_soundInstance = m_audio->PlayTracked(m_soundPrefab, get_transform());
        if (m_soundInstance != nullptr)
        {
            // The pitch is set once per start of the loop, so a count that changes later is heard
            // only after the next start.
            const int32_t count = IsLive(m_contraption) ? m_contraption->get_EnginePartCount() : 0;
            m_audio->SetTrackedPitch(m_soundInstance, PitchFor(count));
        }
    }
    // A paused game (no frame time) freezes the shake.
    if (Time::get_deltaTime() > 0.0f && IsLive(m_visual))
    {
        // The offset is added to the rest position, not the current one, so the shake cannot
        // drift. An offset of (0.5, -1) moves the visual by 0.05 and -0.1.
        const Vector2 offset = Random::get_pointInUnitCircle();
        Vector3 position = m_visualRestPosition;
        position.x += kShakeRadius * offset.x;
        position.y += kShakeRadius * offset.y;
        m_visual->set_localPosition(position);
    }
}

void EnginePart::RegisterClass(rt::Image* image)
{
    using E = EnginePart;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<E, BasePart>(image, game::kGameNamespace, "EnginePart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_running, P)
        .TORVO_RT_FIELD(E, m_visual, P)
        .TORVO_RT_FIELD(E, m_visualRestPosition, P)
        .TORVO_RT_FIELD(E, m_broken, P)
        .TORVO_RT_FIELD(E, m_soundInstance, P)
        .TORVO_RT_FIELD(E, m_soundPrefab, P)
        .TORVO_RT_FIELD(E, m_audio, P)
        .TORVO_RT_FIELD(E, m_effect1, P)
        .TORVO_RT_FIELD(E, m_effect2, P)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, Start)
        .TORVO_RT_METHOD(E, Update)
        .TORVO_RT_METHOD(E, SetRunning)
        .TORVO_RT_METHOD(E, get_Running)
        .TORVO_RT_METHOD(E, get_Broken)
        .TORVO_RT_METHOD(E, PitchFor, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&E::CanBeActivatedBody>("CanBeActivated", V)
        .method<&E::IsToggleBody>("IsToggle", V)
        .method<&E::GetPowerUnitsBody>("GetPowerUnits", V)
        .method<&E::IsListedInRunBody>("IsListedInRun", V)
        .method<&E::IsActiveBody>("IsActive", V)
        .method<&E::SetPoweredBody>("SetPowered", V)
        .method<&E::OnAssembledBody>("OnAssembled", V)
        .method<&E::OnPressBody>("OnPress", V)
        .method<&E::BreakBody>("Break", V);
}
