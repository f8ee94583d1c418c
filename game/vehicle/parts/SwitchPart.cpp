/*
 * Implements three independent parts that share only the sound helper and the registration. The
 * switch and the decoupler act on presses: one flips its state each time, the other works once, on
 * the joints it recorded when the vehicle was built. The rolling-sound part is driven by updates
 * instead, after StartRollingSound has made its audio source.
 */
#include "game/vehicle/parts/SwitchPart.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/core/Singleton.h"
#include "game/level/KeyedDataTable.h"
#include "game/level/LevelManager.h"
#include "game/liveops/DeviceInfo.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
// Plays a sound where the part stands. Without a live audio manager it does nothing, so a press
// still takes effect, only silently.
void PlayAtPart(BasePart* part, GameObject* sound)
{
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (BasePart::IsLive(audio))
        audio->SpawnAudioSourceAt(sound, part->get_transform()->get_position());
}
} // namespace

// --- the switch ---

void SwitchPart::ShowState()
{
    Deref(m_onVisual)->SetActive(m_isOn);
    Deref(m_offVisual)->SetActive(!m_isOn);
}

void SwitchPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    ShowState();
    // The flag really means that nothing is left to report: it starts true on any platform other
    // than 0, and a stored record already marked completed sets it as well. Without a live table
    // the platform alone decides.
    m_achievementDone = DeviceInfo::get_ActivePlatform() != 0;
    KeyedDataTable* table = Singleton<KeyedDataTable>::get_Instance();
    if (IsLive(table) && table->GetOrDefault(rt::StringNew(kAchievementKey))->m_completed)
        m_achievementDone = true;
}

void SwitchPart::OnPressBody()
{
    auto* data = rt::As<GameData>(get_GameData());
    if (data != nullptr)
        PlayAtPart(this, data->m_switchSound);
    m_isOn = !m_isOn;
    ShowState();
    if (m_achievementDone)
        return;
    if (DeviceInfo::get_ActivePlatform() == 0 && Singleton<AchievementManager>::IsInstantiated())
        Singleton<AchievementManager>::get_Instance()->ReportProgress(rt::StringNew(kAchievementKey), 100.0f);
    // Set even when no manager was there to take the report, so this part makes one attempt at
    // most, whichever way the switch was flipped.
    m_achievementDone = true;
}

// --- the rolling-sound part ---

void RollingSoundPart::StartRollingSound()
{
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    if (IsLive(body))
    {
        body->set_drag(0.5f);
        body->set_angularDrag(1.0f);
    }
    // A second call reuses the source made by the first instead of adding another loop.
    if (m_rollSource == nullptr)
    {
        auto* data = Deref(rt::As<GameData>(get_GameData()));
        GameObject* loop = Deref(GameAudioManager::get_Instance())
                               ->GetOrCreateSourceObject(data->m_rollingPartSound, get_transform());
        m_rollSource = Deref(loop)->GetComponent<AudioSource>();
    }
    // Silenced before it plays, so that the loop fades in from 0 through UpdateRollingSoundBody
    // and does not start at the source's own volume.
    Deref(m_rollSource)->set_volume(0.0f);
    m_rollSource->Play();
}

// The speed itself serves as the target volume: 0.4 gives 0.4, and 1 or more gives 1. At a frame
// time of 0.02 s the share is 0.1, so a rise from 0 toward 1 goes 0.1, 0.19, 0.271. Until the
// source exists the update does nothing.
void RollingSoundPart::UpdateRollingSoundBody()
{
    if (!IsLive(m_rollSource))
        return;
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    m_targetVolume =
        m_touchingGround && IsLive(body) ? Mathf::Clamp01(body->get_velocity().get_magnitude()) : 0.0f;
    m_rollSource->set_volume(
        Mathf::Lerp(m_rollSource->get_volume(), m_targetVolume, Time::get_deltaTime() * kVolumeRate));
}

// --- the decoupler ---

void DecouplerPart::Ctor()
{
    // Eight slots, of which InitializeComponentBody fills the first four; the others stay null,
    // which is why ShowRotationVisual tests each one. The array has to exist before that method
    // runs, as it is dereferenced without a check.
    m_rotationVisuals = rt::NewArray<GameObject*>(8);
    BasePart::Ctor();
}

void DecouplerPart::SetRotationBody(int32_t rotation)
{
    m_rotation = rotation;
    ShowRotationVisual();
}

// Hides every visual first and then shows the one at the current rotation, so no earlier one stays
// visible. Only renderers are switched; the objects stay active. A rotation outside the array, or
// one whose slot is empty, leaves all of them hidden.
void DecouplerPart::ShowRotationVisual()
{
    rt::Array<GameObject*>& visuals = *m_rotationVisuals;
    for (int32_t i = visuals.Length() - 1; i >= 0; --i)
        if (IsLive(visuals[i]))
            Deref(visuals[i]->GetComponent<Renderer>())->set_enabled(false);
    if (m_rotation >= 0 && m_rotation < visuals.Length() && IsLive(visuals[m_rotation]))
        Deref(visuals[m_rotation]->GetComponent<Renderer>())->set_enabled(true);
}

void DecouplerPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    // The children are looked up by name before the visual is shown, because ShowRotationVisual
    // can only act on slots already filled.
    for (int32_t i = 0; i < 4; ++i)
        (*m_rotationVisuals)[i] = FindChildObject(kVisualNames[i]);
    ShowRotationVisual();
}

void DecouplerPart::OnVehicleBuiltBody()
{
    // Nothing is recorded or counted unless a contraption is running, so m_joints stays as it was
    // in that case.
    auto* level = rt::As<LevelManager>(get_LevelController());
    Contraption* running = IsLive(level) ? level->get_ContraptionRunning() : nullptr;
    if (!IsLive(running))
        return;
    m_joints = running->GetAttachedJoints(this);
    Deref(m_contraption)->AddActiveCount(m_partType, GetFacingDirection(), 1);
}

void DecouplerPart::OnPressBody()
{
    if (m_released)
        return;
    m_released = true;
    auto* data = rt::As<GameData>(get_GameData());
    if (data != nullptr)
        PlayAtPart(this, data->m_decouplerSound);
    // Takes back the count added in OnVehicleBuiltBody, under the same type and direction.
    Deref(m_contraption)->AddActiveCount(m_partType, GetFacingDirection(), -1);
    for (int32_t i = 0; m_joints != nullptr && i < m_joints->get_Count(); ++i)
    {
        Component* joint = m_joints->get_Item(i);
        // A joint that broke earlier in the run is no longer live and is skipped, but its slot is
        // emptied like the others.
        if (IsLive(joint))
        {
            // The holder is taken first: the joint's object may be gone once destroyed.
            auto* holder = joint->get_gameObject()->GetComponent<BasePart>();
            Object::Destroy(joint);
            if (IsLive(holder))
                holder->Detach(false);
        }
        m_joints->set_Item(i, nullptr);
    }
    if (m_joints != nullptr)
        m_joints->Clear();
}

// Registers all three part kinds, which is why RegisterSwitchClasses makes just this one call. The
// string names are the ones the runtime knows; the C++ methods behind them end in Body.
void SwitchPart::RegisterClass(rt::Image* image)
{
    using S = SwitchPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t T = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    const char* ns = game::kGameNamespace;
    rt::ClassBuilder<S, BasePart>(image, ns, "SwitchPart", T)
        .TORVO_RT_FIELD(S, m_onVisual, F)
        .TORVO_RT_FIELD(S, m_offVisual, F)
        .TORVO_RT_FIELD(S, m_isOn, F)
        .TORVO_RT_FIELD(S, m_achievementDone, F)
        .constructor<&S::Ctor>()
        .method<&S::InitializeComponentBody>("InitializeComponent", V)
        .method<&S::CanBeActivatedBody>("CanBeActivated", V)
        .method<&S::IsToggleBody>("IsToggle", V)
        .method<&S::IsActiveBody>("IsActive", V)
        .method<&S::OnFlipChangedBody>("OnFlipChanged", V)
        .method<&S::OnPressBody>("OnPress", V);
    using R = RollingSoundPart;
    rt::ClassBuilder<R, BasePart>(image, ns, "RollingSoundPart", T)
        .TORVO_RT_FIELD(R, m_rollSource, F)
        .TORVO_RT_FIELD(R, m_targetVolume, F)
        .constructor<&R::Ctor>()
        .method<&R::OnAssembledBody>("OnAssembled", V)
        .TORVO_RT_METHOD(R, StartRollingSound)
        .TORVO_RT_METHOD(R, Update)
        .method<&R::UpdateRollingSoundBody>("UpdateRollingSound", V);
    using D = DecouplerPart;
    rt::ClassBuilder<D, BasePart>(image, ns, "DecouplerPart", T)
        .TORVO_RT_FIELD(D, m_released, F)
        .TORVO_RT_FIELD(D, m_joints, F)
        .TORVO_RT_FIELD(D, m_rotationVisuals, F)
        .constructor<&D::Ctor>()
        .method<&D::GetFacingDirectionBody>("GetFacingDirection", V)
        .method<&D::SetRotationBody>("SetRotation", V)
        .method<&D::InitializeComponentBody>("InitializeComponent", V)
        .method<&D::OnVehicleBuiltBody>("OnVehicleBuilt", V)
        .method<&D::OnPressBody>("OnPress", V)
        .TORVO_RT_METHOD(D, ShowRotationVisual);
}

void RegisterSwitchClasses(rt::Image* image)
{
    SwitchPart::RegisterClass(image);
}
