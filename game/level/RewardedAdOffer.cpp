/*
 * Runs one ad placement as a state machine whose changes are told to a screen through callbacks.
 * UpdateState starts it: with an ad ready it goes straight to state 3, otherwise to state 0, which
 * checks the connection and then waits for an ad. Watch checks the connection again, shows the ad
 * and pauses the game, and the result event picks the final state and settles the pause. State 5
 * is the resting state, in which availability reports and late connection answers are ignored.
 * Dispose ends the listening, so it has to be called when the offer is no longer used.
 */
#include "game/level/RewardedAdOffer.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/ApiEnums.h"
#include "engine/scripting/api/input/Time.h"
#include "game/audio/InternetReachability.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameTime.h"
#include "game/level/AdPlacements.h"
#include "game/services/ScreenResolutionSettings.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace rewarded_ad_offer
{
void SetScreenSettingsProcessing(bool on)
{
    ScreenResolutionSettings* settings = Singleton<ScreenResolutionSettings>::get_Instance();
    if (!TE::Object::RtIsNull(settings))
        settings->set_enabled(on);
}

void Invoke(GameAction* action)
{
    if (action != nullptr)
        action->Invoke();
}

// With no runner the routine is dropped, so the time limits that move the offer on from states 0
// and 1 do not run either.
void StartOnRunner(rt::Iterator routine)
{
    CoroutineRunner* runner = CoroutineRunner::get_Instance();
    if (!TE::Object::RtIsNull(runner))
        runner->StartCoroutine(routine);
}
} // namespace rewarded_ad_offer

void RewardedAdOffer::Ctor(rt::String* placementId)
{
    m_placementId = placementId;
    // Resting before the listeners are added: OnAdEvent does nothing in state 5, so reports change
    // nothing until UpdateState or SetState moves the offer on.
    SetState(5, true);
    EventManager::AddListener<AdStateEvent>(EventManager::Handler<AdStateEvent, &RewardedAdOffer::OnAdEvent>(this));
    EventManager::AddListener<AdStateDetailEvent>(
        EventManager::Handler<AdStateDetailEvent, &RewardedAdOffer::OnAdResult>(this));
}

void RewardedAdOffer::SetState(int32_t state, bool force)
{
    namespace ro = rewarded_ad_offer;
    // A repeated report of the current state must not fire its callback or start its routine
    // again; force skips this test.
    if (state == m_state && !force)
        return;
    // Stored before the callbacks run, so a callback that reads the state sees the new one, and
    // the nested change to state 2 below is not overwritten afterwards.
    m_state = state;
    switch (state)
    {
    case 0:
        ro::Invoke(m_onChecking);
        if (TE::Application::get_internetReachability() == TE::NetworkReachability::NotReachable)
        {
            SetState(2, false);
            return;
        }
        // Kept in a field so that Cancel and Dispose can hand the same delegate to RemoveCallback.
        if (m_checkedCallback == nullptr)
            m_checkedCallback =
                rt::NewDelegate<ConnectivityCallback, &RewardedAdOffer::OnConnectionChecked>(this);
        InternetReachability::CheckConnection(m_checkedCallback);
        break;
    // State 1 means no ad came in time. It has no callback of its own; the screen hears m_onIdle
    // once GiveUpLater moves on to state 2.
    case 1: ro::StartOnRunner(GiveUpLater(this)); break;
    case 2:
    case 5: ro::Invoke(m_onIdle); break;
    case 3: ro::Invoke(m_onReady); break;
    case 4: ro::Invoke(m_onResult2); break;
    case 6: ro::Invoke(m_onResult0); break;
    case 8: ro::Invoke(m_onResult3); break;
    default: break; // 7 and 9 and above: no callback
    }
}

void RewardedAdOffer::UpdateState()
{
    // Not forced, so calling this repeatedly while a check is under way does not start a second
    // one.
    SetState(AdPlacements::IsAdReady(m_placementId) ? 3 : 0, false);
}

void RewardedAdOffer::Watch()
{
    rewarded_ad_offer::SetScreenSettingsProcessing(false);
    if (m_showCallback == nullptr)
        m_showCallback = rt::NewDelegate<ConnectivityCallback, &RewardedAdOffer::OnConnectionForShow>(this);
    InternetReachability::CheckConnection(m_showCallback);
}

void RewardedAdOffer::Cancel()
{
    // Pending answers are withdrawn first; state 5 then also ends WaitForAd and GiveUpLater at
    // their next step. The event listeners stay, so UpdateState can start the offer again.
    if (InternetReachability::Exists())
    {
        InternetReachability::RemoveCallback(m_checkedCallback);
        InternetReachability::RemoveCallback(m_showCallback);
    }
    SetState(5, false);
}

void RewardedAdOffer::Dispose()
{
    // Once (the finaliser runs only when nothing refers to the offer any more, so never before this).
    if (m_disposed)
        return;
    // With the callbacks cleared, a state change that still arrives no longer reaches the screen.
    m_onIdle = m_onReady = m_onResult2 = m_onChecking = m_onResult0 = m_onResult3 = m_onShowFailed = nullptr;
    EventManager::RemoveListener<AdStateEvent>(
        EventManager::Handler<AdStateEvent, &RewardedAdOffer::OnAdEvent>(this));
    EventManager::RemoveListener<AdStateDetailEvent>(
        EventManager::Handler<AdStateDetailEvent, &RewardedAdOffer::OnAdResult>(this));
    if (InternetReachability::Exists())
    {
        InternetReachability::RemoveCallback(m_checkedCallback);
        InternetReachability::RemoveCallback(m_showCallback);
    }
    m_disposed = true;
}

void RewardedAdOffer::OnConnectionChecked(bool connected)
{
    if (m_state == 5)
        return;
    if (!connected)
    {
        SetState(2, false);
        return;
    }
    // An ad may have been reported while the check ran, for example moving the state to 3; waiting
    // is then pointless.
    if (m_state == 0)
        rewarded_ad_offer::StartOnRunner(WaitForAd(this));
}

// Polls once per step in unscaled time, so a paused game does not stretch the limit. Without an ad
// the offer spends up to kWaitSeconds here, then as long again in GiveUpLater, before it reaches
// state 2.
rt::Iterator RewardedAdOffer::WaitForAd(RewardedAdOffer* self)
{
    float t = 0.0f;
    for (;;)
    {
        t += TE::Time::get_unscaledDeltaTime();
        if (t > kWaitSeconds || AdPlacements::IsAdReady(self->m_placementId))
            break;
        if (self->m_state == 5 || self->m_disposed)
            co_return;
        co_yield nullptr;
    }
    if (AdPlacements::IsAdReady(self->m_placementId))
        co_return; // the ready state comes from the service's own report (or UpdateState)
    // The timeout is passed to this offer's own handler as if the service had reported it, without
    // going through EventManager, so other listeners do not see it. Event state 4 becomes offer
    // state 1, and state 5 still blocks it there.
    auto* event = rt::NewObject<AdStateEvent>();
    event->placementId = self->m_placementId;
    event->state = 4;
    self->OnAdEvent(event);
}

rt::Iterator RewardedAdOffer::GiveUpLater(RewardedAdOffer* self)
{
    float t = 0.0f;
    for (;;)
    {
        t += TE::Time::get_unscaledDeltaTime();
        if (self->m_state == 5 || self->m_disposed)
            co_return;
        if (t > kWaitSeconds)
            break;
        co_yield nullptr;
    }
    // An ad that turned up during the wait has already moved the state to 3, which must not be
    // replaced by idle.
    if (self->m_state == 1)
        self->SetState(2, false);
}

// Counts against real time, so it runs on while the game is paused. A null handler means the
// action is not tied to an offer and is invoked regardless; otherwise disposing the offer during
// the wait suppresses it. With zero or negative seconds the action runs without a yield.
rt::Iterator RewardedAdOffer::InvokeAfterRealtime(RewardedAdOffer* handler, GameAction* action, float seconds)
{
    if (action == nullptr)
        co_return;
    const float end = TE::Time::get_realtimeSinceStartup() + seconds;
    while (TE::Time::get_realtimeSinceStartup() < end)
        co_yield nullptr;
    if (handler == nullptr || !handler->m_disposed)
        action->Invoke();
}

void RewardedAdOffer::OnAdEvent(AdStateEvent* event)
{
    if (m_state == 5 || event == nullptr || !rt::StringEquals(event->placementId, m_placementId))
        return;
    // Event states are numbered differently from offer states: 4 leads to 1, while 3 happens to
    // stay 3. Other values are ignored.
    if (event->state == 4)
        SetState(1, false);
    else if (event->state == 3)
        SetState(3, false);
}

void RewardedAdOffer::OnConnectionForShow(bool connected)
{
    if (connected)
    {
        if (AdPlacements::ShowAd(m_placementId))
        {
            // Must be read before SetPaused, or it would always be true and OnAdResult could never
            // resume the game.
            m_pausedBefore = GameTime::get_IsPaused();
            GameTime::SetPaused(true);
        }
        else if (m_onShowFailed != nullptr)
            m_onShowFailed->Invoke();
    }
    else
    {
        if (m_onShowFailed != nullptr)
            m_onShowFailed->Invoke();
        // Being offline also leaves the offer idle, whereas a refused ShowAd above reports the
        // failure and keeps the state.
        SetState(2, false);
    }
    rewarded_ad_offer::SetScreenSettingsProcessing(true);
}

void RewardedAdOffer::OnAdResult(AdStateDetailEvent* event)
{
    if (event == nullptr || !rt::StringEquals(rt::As<rt::String>(event->first), m_placementId))
        return;
    const int32_t code = event->state;
    // Result codes map to offer states as 0 to 6, 1 to 7, 2 to 4 and 3 to 8. An unknown code
    // changes no state but still settles the pause below. Unlike OnAdEvent, this also acts in
    // state 5, so a result arriving after Cancel still ends the pause.
    switch (code)
    {
    case 0: SetState(6, false); break;
    case 1: SetState(7, false); break;
    case 2: SetState(4, false); break;
    case 3: SetState(8, false); break;
    default: break;
    }
    // A completed view keeps the game paused (and the screen settings off) until the screen has handled
    // state 7.
    GameTime::SetPaused(m_pausedBefore || code == 1);
    if (code != 1)
        rewarded_ad_offer::SetScreenSettingsProcessing(true);
}

void RewardedAdOffer::RegisterClass(rt::Image* image)
{
    using O = RewardedAdOffer;
    constexpr uint32_t Pu = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // The three coroutines are static and take their offer as a parameter, hence the St flag on
    // them alone.
    rt::ClassBuilder<O>(image, game::kGameNamespace, "RewardedAdOffer", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(O, m_onIdle, Pu)
        .TORVO_RT_FIELD(O, m_onReady, Pu)
        .TORVO_RT_FIELD(O, m_onResult2, Pu)
        .TORVO_RT_FIELD(O, m_onChecking, Pu)
        .TORVO_RT_FIELD(O, m_onResult0, Pu)
        .TORVO_RT_FIELD(O, m_onResult3, Pu)
        .TORVO_RT_FIELD(O, m_onShowFailed, Pu)
        .TORVO_RT_FIELD(O, m_disposed, P)
        .TORVO_RT_FIELD(O, m_pausedBefore, P)
        .TORVO_RT_FIELD(O, m_placementId, P)
        .TORVO_RT_FIELD(O, m_state, P)
        .TORVO_RT_FIELD(O, m_checkedCallback, P)
        .TORVO_RT_FIELD(O, m_showCallback, P)
        .constructor<&O::Ctor>()
        .finalizer<&O::Finalize>()
        .TORVO_RT_METHOD(O, SetState)
        .TORVO_RT_METHOD(O, UpdateState)
        .TORVO_RT_METHOD(O, Watch)
        .TORVO_RT_METHOD(O, Cancel)
        .TORVO_RT_METHOD(O, Dispose)
        .TORVO_RT_METHOD(O, get_IsDisposed)
        .TORVO_RT_METHOD(O, OnConnectionChecked)
        .TORVO_RT_METHOD(O, OnConnectionForShow)
        .TORVO_RT_METHOD(O, OnAdEvent)
        .TORVO_RT_METHOD(O, OnAdResult)
        .TORVO_RT_METHOD(O, WaitForAd, St)
        .TORVO_RT_METHOD(O, GiveUpLater, St)
        .TORVO_RT_METHOD(O, InvokeAfterRealtime, St);
}
