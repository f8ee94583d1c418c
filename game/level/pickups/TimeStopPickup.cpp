/*
 * Turns a contact with a vehicle part into a timed sequence of two coroutines that are started
 * together. Collect guards against repeats, plays the effects and starts both: one eases the time
 * scale, the other waits the same real time and then shows the popup. The two share no state and
 * stay in step only because both are derived from m_timeStopSpeed. The reward routine ends by
 * destroying the item, and OnDestroy then undoes the stop: it hides the top bar entry, eases time
 * back and leaves the popup's event.
 */
#include "game/level/pickups/TimeStopPickup.h"

#include <algorithm>
#include <cstdio>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/AudioManager.h"
#include "game/audio/SoundEffectPlayer.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelManager.h"
#include "game/liveops/RewardPopup.h"
#include "game/scenery/CollectibleItem.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/ui/screens/TopBar.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace time_stop
{
// Tests engine objects through their own conversion, because a destroyed object can still have a
// non-null pointer.
bool Live(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

// Without a live runner the routine is dropped, so neither the time scale nor the pause changes.
void StartOnRunner(rt::IEnumerator* routine)
{
    CoroutineRunner* runner = CoroutineRunner::get_Instance();
    if (Live(runner))
        runner->StartCoroutine(routine);
}

// Keeps gravity and forces from moving the item off its place; an item without a rigidbody is left
// as it is.
void HoldStill(TE::Component* item)
{
    auto* body = item->GetComponent<TE::Rigidbody>();
    if (!Live(body))
        return;
    body->set_useGravity(false);
    body->set_isKinematic(true);
}
} // namespace time_stop

void TimeStopPickup::Ctor()
{
    CollectibleObject::Ctor();
    // A rate per real second, not a duration: at 3 the ease takes 1/3 s.
    m_timeStopSpeed = 3.0f;
}

void TimeStopPickup::Start()
{
    CacheParts();
    m_homePosition = get_transform()->get_position();
    // A popup already assigned is kept; the shared one is only the fallback. Either way it starts
    // inactive, until the reward routine activates it.
    if (!time_stop::Live(m_rewardPopup))
        m_rewardPopup = FindRewardPopup();
    if (time_stop::Live(m_rewardPopup))
        m_rewardPopup->get_gameObject()->SetActive(false);
    time_stop::HoldStill(this);
}

// Hands back what get_Instance gave even when it is not live, so the caller has to test the
// result.
RewardPopup* TimeStopPickup::FindRewardPopup()
{
    RewardPopup* popup = RewardPopup::get_Instance();
    if (time_stop::Live(popup))
        popup->get_gameObject()->SetActive(false);
    return popup;
}

// Colliders that belong to no live part are ignored. A vehicle can touch with several parts, and
// Collect itself turns the repeats away.
void TimeStopPickup::OnTriggerEnter(TE::Collider* other)
{
    if (time_stop::Live(CollectibleItem::FindPart(other)))
        Collect();
}

void TimeStopPickup::Collect()
{
    if (m_collected)
        return;
    // A completed level can no longer be stopped by a late contact. Without a live level manager
    // this check does not block the collect.
    if (auto* level = rt::As<LevelManager>(get_LevelController());
        time_stop::Live(level) && level->get_GameState() == kCompletedState)
        return;
    const TE::Vector3 at = get_transform()->get_position();
    if (time_stop::Live(m_effectPrefab))
        TE::Object::Instantiate(m_effectPrefab, at, m_effectPrefab->get_transform()->get_rotation());
    rt::String* first = rt::StringNew(kFirstPickupKey);
    // The flag defaults to false and is set here, so later pickups skip this branch.
    if (!GameProgress::GetBool(first, false, GameProgress::kLocal, nullptr))
    {
        GameProgress::SetBool(first, true, GameProgress::kLocal);
        if (AchievementManager::IsInstantiated())
            AchievementManager::get_Instance()->ReportProgress(rt::StringNew(kFirstPickupAchievement), 100.0);
    }
    auto* data = rt::As<GameData>(get_GameData());
    if (GameAudioManager* audio = GameAudioManager::get_Instance();
        data != nullptr && time_stop::Live(data->m_collectSound) && time_stop::Live(audio))
        audio->SpawnAudioSourceAt(data->m_collectSound, at);
    // Set before the routines start and m_onCollected runs, so a further contact or a call back
    // into Collect returns at the top.
    m_collected = true;
    time_stop::StartOnRunner(TimeScaleRoutine(true));
    if (SoundEffectPlayer::IsInstantiated())
        SoundEffectPlayer::get_Instance()->Enable();
    // Started on the item itself, unlike the time routine, since it needs the item until the popup
    // is up. The count is taken here, before m_onCollected runs, so a listener cannot change it
    // for this reward.
    StartCoroutine(RewardRoutine(m_rewardCount != nullptr ? m_rewardCount->Invoke() : 0));
    SetHidden(true);
    if (m_onCollected != nullptr)
        m_onCollected->Invoke();
}

rt::IEnumerator* TimeStopPickup::TimeScaleRoutine(bool stop)
{
    // The leading :: picks the struct, as inside this class the bare name means the method. m_t
    // and m_state are not set here, so the routine relies on a new object starting zeroed.
    auto* routine = rt::New<::TimeScaleRoutine>();
    routine->m_from = stop ? 1.0f : 0.0f;
    routine->m_to = stop ? 0.0f : 1.0f;
    routine->m_speed = m_timeStopSpeed;
    routine->m_stop = stop;
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

// Writes one scale per call, then spends a last call on the pause. Stopping at speed 3 with 0.1 s
// frames, m_t goes 0, 0.3, 0.6, 0.9, 1.2: four calls write scales 1, 0.7, 0.4 and 0.1, and the
// fifth sets the pause and ends. The speed must be positive for m_t to reach 1.
bool TimeScaleRoutine::MoveNext()
{
    if (m_state < 0)
        return false;
    if (m_t >= 1.0f)
    {
        GameTime::SetPaused(m_stop);
        m_state = -1;
        return false;
    }
    TE::Time::set_timeScale(m_from + (m_to - m_from) * std::clamp(m_t, 0.0f, 1.0f));
    // The step counts frames of the real clock, not seconds of game time, which is slowing down.
    m_t += GameTime::get_RealDeltaTime() * m_speed;
    m_current = nullptr;
    m_state = 1;
    return true;
}

void TimeScaleRoutine::Reset()
{
    part_routine::RefuseReset();
}

rt::IEnumerator* TimeStopPickup::RewardRoutine(int32_t count)
{
    auto* routine = rt::New<TimeStopRewardRoutine>();
    routine->m_item = this;
    routine->m_count = count;
    // Matches the length of the ease: speed 3 waits about 0.333 s. A speed of 0 or less avoids the
    // division and gives no wait, so the popup shows in the first step.
    routine->m_left = m_timeStopSpeed > 0.0f ? 1.0f / m_timeStopSpeed : 0.0f;
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

bool TimeStopRewardRoutine::MoveNext()
{
    if (m_state < 0)
        return false;
    // State 0 exists only on the first call, so the popup is prepared once, ahead of the wait.
    if (m_state == 0 && time_stop::Live(m_item->m_rewardPopup))
        m_item->m_rewardPopup->Prepare();
    // With 0.1 s frames a wait of 0.333 s yields four times (0.233, 0.133, 0.033, -0.067), and the
    // fifth call goes on to the popup.
    if (m_left > 0.0f)
    {
        m_left -= GameTime::get_RealDeltaTime();
        m_current = nullptr;
        m_state = 1;
        return true;
    }
    TimeStopPickup* item = m_item;
    if (time_stop::Live(item->m_rewardPopup))
    {
        TE::Camera* camera = rt::As<TE::Camera>(GameBehaviour::get_MainCamera());
        TE::GameObject* popup = item->m_rewardPopup->get_gameObject();
        // The offset follows the world's forward axis, not the camera's rotation: a camera at z =
        // -10 puts the popup at z = -5. Without a live camera the popup stays where it was.
        if (time_stop::Live(camera))
            popup->get_transform()->set_position(camera->get_transform()->get_position() +
                                                 TE::Vector3::get_forward() * TimeStopPickup::kPopupDistance);
        popup->SetActive(true);
        item->m_rewardPopup->add_Closed(
            rt::NewDelegate<RewardPopupClosedHandler, &TimeStopPickup::OnPopupClosed>(item));
        // An amount of 5 gives "+5"; the longest 32-bit value needs 13 characters with its
        // terminator, well within the buffer.
        char text[32];
        std::snprintf(text, sizeof text, TimeStopPickup::kRewardTextFormat, item->m_rewardAmount);
        item->m_rewardPopup->ShowReward(item->m_itemId, 1, rt::StringNew(text),
                                        rt::StringNew(TimeStopPickup::kRewardSecondText), !item->m_rewardFlag,
                                        m_count);
    }
    // The top bar's entry 2 shows while the popup does, but takes no taps.
    if (game::ObjectRegistry::HasInstance())
        game::ObjectRegistry::get_Instance()->ActivateEntry(TimeStopPickup::kTopBarEntry, true, false);
    m_state = -1;
    // Has to come last, as it leads to OnDestroy, which hides the entry just shown and starts time
    // again.
    TE::Object::Destroy(item->get_gameObject());
    return false;
}

void TimeStopRewardRoutine::Reset()
{
    part_routine::RefuseReset();
}

// Makes the item collectable again at the place Start recorded, so Start must have run before.
void TimeStopPickup::ResetPickup()
{
    m_collected = false;
    get_transform()->set_position(m_homePosition);
    SetHidden(false);
    time_stop::HoldStill(this);
}

void TimeStopPickup::OnDestroy()
{
    if (game::ObjectRegistry::HasInstance())
        game::ObjectRegistry::get_Instance()->ActivateEntry(kTopBarEntry, false, true);
    time_stop::StartOnRunner(TimeScaleRoutine(false));
    // The delegate is a new one, but names the same target and method as the one the reward
    // routine added, which is how the event finds the entry to remove.
    if (time_stop::Live(m_rewardPopup))
        m_rewardPopup->remove_Closed(
            rt::NewDelegate<RewardPopupClosedHandler, &TimeStopPickup::OnPopupClosed>(this));
}

void TimeStopPickup::RegisterClass(rt::Image* image)
{
    rt::RegisterDelegate<RewardCountProvider>(image, game::kGameNamespace, "RewardCountProvider");
    using P = TimeStopPickup;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<P, CollectibleObject>(image, game::kGameNamespace, "TimeStopPickup",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_onCollected, F)
        .TORVO_RT_FIELD(P, m_rewardCount, F)
        .TORVO_RT_FIELD(P, m_itemId, F)
        .TORVO_RT_FIELD(P, m_rewardPopup, F)
        .TORVO_RT_FIELD(P, m_rewardAmount, F)
        .TORVO_RT_FIELD(P, m_rewardFlag, F)
        .TORVO_RT_FIELD(P, m_homePosition, F)
        .TORVO_RT_FIELD(P, m_timeStopSpeed, F)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, OnTriggerEnter)
        .TORVO_RT_METHOD(P, Collect)
        .TORVO_RT_METHOD(P, SetReward)
        .TORVO_RT_METHOD(P, get_ItemId)
        .TORVO_RT_METHOD(P, get_RewardPopup)
        .TORVO_RT_METHOD(P, OnPopupClosed)
        .TORVO_RT_METHOD(P, TimeScaleRoutine)
        .TORVO_RT_METHOD(P, RewardRoutine)
        .TORVO_RT_METHOD(P, ResetPickup)
        .TORVO_RT_METHOD(P, OnDestroy);
    part_routine::RegisterClass<::TimeScaleRoutine>(
        image, "TimeScaleRoutine",
        [](auto& b)
        {
            b.TORVO_RT_FIELD(::TimeScaleRoutine, m_from, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(::TimeScaleRoutine, m_to, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(::TimeScaleRoutine, m_t, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(::TimeScaleRoutine, m_speed, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(::TimeScaleRoutine, m_stop, rt::FieldAttr::Private);
        });
    part_routine::RegisterClass<TimeStopRewardRoutine>(
        image, "TimeStopRewardRoutine",
        [](auto& b)
        {
            b.TORVO_RT_FIELD(TimeStopRewardRoutine, m_item, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(TimeStopRewardRoutine, m_left, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(TimeStopRewardRoutine, m_count, rt::FieldAttr::Private);
        });
}

void RegisterTimeStopClasses(rt::Image* image)
{
    TimeStopPickup::RegisterClass(image);
}
