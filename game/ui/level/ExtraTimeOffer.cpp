/*
 * Offers extra seconds in a timed level in return for a rewarded video. WatchVideo pauses the game
 * and any recording; the outcome arrives in OnRewardedVideoFinished, which undoes the pause and
 * either adds the time at once or, in state 8, keeps it for the restart. Static flags carry this
 * from one component to the next: s_grantOnRestart holds a kept bonus until state 1, and s_used,
 * which Awake clears unless a bonus is kept, stops a second offer. CanOffer is the gate for
 * showing the button, and CountdownBlinker displays the seconds granted.
 */
#include "game/ui/level/ExtraTimeOffer.h"

#include <limits>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameTime.h"
#include "game/level/AdState.h"
#include "game/level/LevelManager.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/level/CountdownBlinker.h"
#include "game/ui/level/HudNeighbours.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace extra_time
{
LevelManager* OfferLevel()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    return TE::Object::op_Implicit(level) ? level : nullptr;
}

// 0 stands for no level and so never equals the state 8 that callers test for.
int32_t OfferLevelState()
{
    LevelManager* level = OfferLevel();
    return level != nullptr ? level->get_GameState() : 0;
}

bool IsRewardedPlacement(rt::String* placement)
{
    // A null placement matches nothing, so events without one are ignored.
    return placement != nullptr && rt::StringEquals(placement, AdState::GetRewardedPlacement());
}
} // namespace extra_time

using extra_time::IsRewardedPlacement;
using extra_time::OfferLevel;
using extra_time::OfferLevelState;

void ExtraTimeOffer::Ctor()
{
    GameBehaviour::Ctor();
    m_watchTime = true;
    m_textFormat = rt::StringNew("+{0}");
}

void ExtraTimeOffer::Awake()
{
    rt::Frame frame;
    // A kept bonus still counts as used when the new component wakes, so no second one is offered;
    // otherwise the offer opens afresh.
    if (!s_grantOnRestart)
        s_used = false;
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &ExtraTimeOffer::OnGameStateChanged>(this));
    EventManager::AddListener<AdPlacementReadyEvent>(
        EventManager::Handler<AdPlacementReadyEvent, &ExtraTimeOffer::OnAdPlacementReady>(this));
    EventManager::AddListener<RewardedVideoFinishedEvent>(
        EventManager::Handler<RewardedVideoFinishedEvent, &ExtraTimeOffer::OnRewardedVideoFinished>(this));
}

void ExtraTimeOffer::OnDestroy()
{
    rt::Frame frame;
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &ExtraTimeOffer::OnGameStateChanged>(this));
    EventManager::RemoveListener<AdPlacementReadyEvent>(
        EventManager::Handler<AdPlacementReadyEvent, &ExtraTimeOffer::OnAdPlacementReady>(this));
    EventManager::RemoveListener<RewardedVideoFinishedEvent>(
        EventManager::Handler<RewardedVideoFinishedEvent, &ExtraTimeOffer::OnRewardedVideoFinished>(this));
    // A request that no countdown has taken up must not open one in a later level.
    s_showCountdown = false;
}

bool ExtraTimeOffer::CanOffer()
{
    LevelManager* level = OfferLevel();
    // A level whose counted timed objective is already done offers no bonus.
    return AdState::IsPlacementReady(AdState::GetRewardedPlacement()) && level != nullptr &&
           level->get_TimeLimit() > 0.0f && !level->m_modeFlag2 && !s_used && !level->HasDoneTimedObjective();
}

void ExtraTimeOffer::OnEnable()
{
    rt::Frame frame;
    // After a time-out the button keeps its zero scale when enabled again, until state 1 clears
    // m_timedOut.
    if (!m_timedOut)
        get_transform()->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    m_watchTime = true;
    // No return follows: once the bonus is used the button goes off, yet the countdown, an object
    // of its own, still has to be shown.
    if (!CanOffer())
        get_gameObject()->SetActive(false);
    if (s_used)
        ShowCountdown();
    SetTexts();
}

void ExtraTimeOffer::Start()
{
    rt::Frame frame;
    if (s_used)
        ShowCountdown();
    LevelManager* level = OfferLevel();
    // The same conditions as CanOffer, except that the time limit is compared with the smallest
    // positive float instead of zero.
    if (AdState::IsPlacementReady(AdState::GetRewardedPlacement()) && level != nullptr &&
        level->get_TimeLimit() > std::numeric_limits<float>::denorm_min() && !level->m_modeFlag2 && !s_used &&
        !level->HasDoneTimedObjective())
        SetTexts();
    else
        get_gameObject()->SetActive(false);
}

void ExtraTimeOffer::Update()
{
    LevelManager* level = OfferLevel();
    if (level == nullptr || level->get_GameState() != 6 || !m_watchTime)
        return;
    rt::Frame frame;
    const float left = level->get_TimeLimit() - level->get_TimerValue();
    if (left >= kShrinkTime)
        return;
    if (left > std::numeric_limits<float>::denorm_min())
    {
        // Shrinks in proportion over the last kShrinkTime seconds: with half of it left the scale
        // is 0.5, with a tenth 0.1. Depth stays at 1.
        get_transform()->set_localScale(Vector3{left / kShrinkTime, left / kShrinkTime, 1.0f});
        return;
    }
    m_timedOut = true;
    get_transform()->set_localScale(Vector3{});
    // Later frames now leave Update early; OnEnable turns the watch on again.
    m_watchTime = false;
}

void ExtraTimeOffer::WatchVideo()
{
    rt::Frame frame;
    if (AdState::ShowPlacement(AdState::GetRewardedPlacement()))
    {
        if (ReplayRecording::get_IsRecording())
        {
            // Noted only when a recording was running, so the end of the video does not resume one
            // that was not.
            s_recordingPaused = true;
            ReplayRecording::Pause();
        }
        GameTime::SetPaused(true);
        m_pausedForVideo = true;
        return;
    }
    // In state 8 the bonus is given even though no video could be shown. The event made here
    // carries the success result 1 through the usual handler, called directly rather than sent, so
    // other listeners do not receive it.
    if (OfferLevelState() == 8)
    {
        auto* event = rt::NewObject<RewardedVideoFinishedEvent>();
        event->m_placement = AdState::GetRewardedPlacement();
        event->m_result = 1;
        event->m_detail = rt::StringNew(kDirectGrantDetail);
        OnRewardedVideoFinished(event);
        return;
    }
    get_gameObject()->SetActive(false);
}

void ExtraTimeOffer::OnRewardedVideoFinished(RewardedVideoFinishedEvent* event)
{
    rt::Frame frame;
    if (event == nullptr || !IsRewardedPlacement(event->m_placement))
        return;
    // Read before the button can be switched off below. A hidden offer still has its pause undone
    // but earns no bonus.
    const bool shown = get_gameObject()->get_activeInHierarchy();
    // Whatever became of the button, a pause this offer made is undone.
    if (m_pausedForVideo || shown)
    {
        GameTime::SetPaused(false);
        if (s_recordingPaused)
        {
            s_recordingPaused = false;
            ReplayRecording::Resume();
        }
    }
    m_pausedForVideo = false;
    if (!shown)
        return;
    const int32_t state = OfferLevelState();
    // In state 8 the button object stays active; in other states the offer closes whatever the
    // result was.
    if (state != 8)
        get_gameObject()->SetActive(false);
    if (event->m_result == 1)
    {
        // Has to come before KeepForRestart, which does nothing while s_used is false.
        s_used = true;
        if (state == 8)
        {
            KeepForRestart();
            EventManager::Send<UICommandEvent>(UICommandEvent{kBonusKeptCommand});
            return;
        }
        GrantBonusTime();
    }
    // The slot-2 screen brings its display up to date with the video's outcome.
    if (TE::Object::op_Implicit(m_section2Object))
    {
        if (auto* screen = m_section2Object->GetComponent<Section2Screen>(); TE::Object::op_Implicit(screen))
            screen->Refresh();
    }
}

void ExtraTimeOffer::OnAdPlacementReady(AdPlacementReadyEvent* event)
{
    rt::Frame frame;
    if (event == nullptr || !IsRewardedPlacement(event->m_placement))
        return;
    // In state 8 an offer that is already off stays off, even when a video becomes ready.
    if (!get_gameObject()->get_activeSelf() && OfferLevelState() == 8)
        return;
    if (CanOffer())
        Show();
}

void ExtraTimeOffer::OnGameStateChanged(GameStateChangedEvent event)
{
    rt::Frame frame;
    if (event.state != 1)
        return;
    m_timedOut = false;
    // Set before GrantBonusTime and SetTexts read it, so the time added and the label agree on 2
    // seconds.
    s_bonusSeconds = 2;
    if (s_grantOnRestart)
    {
        s_used = true;
        // CountdownBlinker takes this request at its next state 6 and clears it.
        s_showCountdown = true;
        if (GameTime::get_IsPaused())
            GameTime::SetPaused(false);
        // Also clears s_grantOnRestart, so a kept bonus is added once and the next state 1 takes
        // the ordinary path.
        GrantBonusTime();
        return;
    }
    if (!get_gameObject()->get_activeInHierarchy() && CanOffer())
        Show();
}

void ExtraTimeOffer::Show()
{
    // The texts are set before the object appears. Activating it runs OnEnable, which checks
    // CanOffer again and may switch it straight off.
    SetTexts();
    get_gameObject()->SetActive(true);
}

void ExtraTimeOffer::SetTexts()
{
    rt::Frame frame;
    TE::Transform* label = get_transform()->Find(rt::StringNew(kLabelChild));
    TE::Transform* shadow = TE::Object::op_Implicit(label) ? label->Find(rt::StringNew(kShadowChild)) : nullptr;
    // Both texts change or neither does, so label and shadow cannot show different numbers.
    if (!TE::Object::op_Implicit(label) || !TE::Object::op_Implicit(shadow))
        return;
    auto* labelText = label->get_gameObject()->GetComponent<TE::TextMesh>();
    auto* shadowText = shadow->get_gameObject()->GetComponent<TE::TextMesh>();
    if (!TE::Object::op_Implicit(labelText) || !TE::Object::op_Implicit(shadowText))
        return;
    std::string text = m_textFormat != nullptr ? rt::StringToUtf8(m_textFormat) : std::string("{0}");
    const std::string seconds = std::to_string(s_bonusSeconds);
    // Replaces every placeholder, searching on after the digits just inserted. With 2 seconds
    // "+{0}" becomes "+2", and a null format gives plain "2".
    for (size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + seconds.size()))
        text.replace(at, 3, seconds);
    rt::String* value = rt::StringNew(text.c_str());
    labelText->set_text(value);
    shadowText->set_text(value);
}

void ExtraTimeOffer::ShowCountdown()
{
    if (!TE::Object::op_Implicit(m_countdownObject))
        return;
    if (auto* countdown = m_countdownObject->GetComponent<CountdownBlinker>(); TE::Object::op_Implicit(countdown))
        countdown->Show(true);
}

void ExtraTimeOffer::GrantBonusTime()
{
    // Without a level no time is added, but the bonus still counts as used and a kept one is
    // dropped.
    if (LevelManager* level = OfferLevel())
        level->AddTime(static_cast<float>(s_bonusSeconds));
    s_grantOnRestart = false;
    s_used = true;
    ShowCountdown();
}

void ExtraTimeOffer::KeepForRestart()
{
    // Only a bonus already earned can be kept; OnGameStateChanged pays it out at the next state 1.
    if (s_used)
        s_grantOnRestart = true;
}

void ExtraTimeOffer::RegisterClass(rt::Image* image)
{
    using O = ExtraTimeOffer;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // For CanOffer and KeepForRestart, which work on static state alone and need no component.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<O, GameBehaviour>(image, game::kGameNamespace, "ExtraTimeOffer",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(O, m_countdownObject, Stored)
        .TORVO_RT_FIELD(O, m_section2Object, Stored)
        .TORVO_RT_FIELD(O, m_textFormat, Stored)
        .TORVO_RT_FIELD(O, m_timedOut, P)
        .TORVO_RT_FIELD(O, m_watchTime, P)
        .TORVO_RT_FIELD(O, m_pausedForVideo, P)
        .TORVO_RT_STATIC_FIELD(O, s_grantOnRestart, P)
        .TORVO_RT_STATIC_FIELD(O, s_used, P)
        .TORVO_RT_STATIC_FIELD(O, s_showCountdown, P)
        .TORVO_RT_STATIC_FIELD(O, s_bonusSeconds, P)
        .TORVO_RT_STATIC_FIELD(O, s_recordingPaused, P)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, Awake)
        .TORVO_RT_METHOD(O, OnDestroy)
        .TORVO_RT_METHOD(O, OnEnable)
        .TORVO_RT_METHOD(O, Start)
        .TORVO_RT_METHOD(O, Update)
        .TORVO_RT_METHOD(O, WatchVideo)
        .TORVO_RT_METHOD(O, CanOffer, S)
        .TORVO_RT_METHOD(O, Show)
        .TORVO_RT_METHOD(O, SetTexts)
        .TORVO_RT_METHOD(O, ShowCountdown)
        .TORVO_RT_METHOD(O, GrantBonusTime)
        .TORVO_RT_METHOD(O, KeepForRestart, S)
        .TORVO_RT_METHOD(O, OnRewardedVideoFinished)
        .TORVO_RT_METHOD(O, OnAdPlacementReady)
        .TORVO_RT_METHOD(O, OnGameStateChanged);
}
