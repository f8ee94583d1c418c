/*
 * Decides whether a prop's offer can be shown and carries a viewing of it through to the owner's
 * callbacks. UpdateState looks for an offer and sets the state; Show acts only on state 3, and the
 * video's outcomes move the state on. No outcome returns to state 3, so UpdateState has to run
 * again before Show can play another offer. The callbacks are optional, and the placement list and
 * view counter are shared by all switches.
 */
#include "game/level/PropStateSwitch.h"

#include "engine/scripting/api/core/Application.h"
#include "game/core/GameConstants.h"
#include "game/level/RewardedVideoRequest.h"
#include "platform/runtime/ClassBuilder.h"

void PropStateSwitch::Ctor(rt::String* placement)
{
    m_placement = placement;
}

void PropStateSwitch::SetCallbacks(GameAction* show, GameAction* hide, GameAction* hideAndWait,
                                   GameAction* recheck, GameAction* recheckAfterOffer,
                                   GameAction* grantReward, GameAction* showPrompt)
{
    m_onShow = show;
    m_onHide = hide;
    m_onHideAndWait = hideAndWait;
    m_onRecheck = recheck;
    m_onRecheckAfterOffer = recheckAfterOffer;
    m_onGrantReward = grantReward;
    m_onShowPrompt = showPrompt;
}

// A listed placement is enough without a video, so the ads service is asked only when the list has
// no match.
bool PropStateSwitch::IsOfferAvailable(rt::String* placement)
{
    return placement != nullptr && (IsListed(placement) || RewardedVideoRequest::HasVideo(placement));
}

// Compares by string value. A null list or placement counts as not listed. Show asks this
// separately to tell a granted offer from one that needs a video.
bool PropStateSwitch::IsListed(rt::String* placement)
{
    if (s_availablePlacements == nullptr || placement == nullptr)
        return false;
    for (int32_t i = 0; i < s_availablePlacements->get_Count(); ++i)
        if (rt::StringEquals(s_availablePlacements->get_Item(i), placement))
            return true;
    return false;
}

bool PropStateSwitch::CheckConnection()
{
    return TorvoEngine::Application::get_internetReachability() !=
           TorvoEngine::NetworkReachability::NotReachable;
}

int32_t PropStateSwitch::UpdateState()
{
    m_state = IsOfferAvailable(m_placement) ? kStateAvailable : kStateNone;
    // The state is set before the callback and tested again after it: a callback that calls
    // Refresh leaves state 5, and the offline step is skipped. With neither offer nor network two
    // callbacks run, hide in state 0 and then hide-and-wait in state 2, and 2 is returned.
    if (GameAction* callback = m_state == kStateAvailable ? m_onShow : m_onHide)
        callback->Invoke();
    // No offer and no network: waiting for the network (state 2) rather than for an offer.
    if (m_state == kStateNone && !CheckConnection())
    {
        m_state = kStateOffline;
        if (m_onHideAndWait != nullptr)
            m_onHideAndWait->Invoke();
    }
    return m_state;
}

void PropStateSwitch::Show()
{
    if (m_state != kStateAvailable)
        return;
    // The list comes first, so a placement that is listed and also has a video is rewarded without
    // playing it.
    if (IsListed(m_placement))
    {
        OnVideoRewarded();
        return;
    }
    // The request is made once and reused by later calls; its three callbacks lead back into this
    // switch.
    if (m_request == nullptr)
    {
        m_request = rt::NewObject<RewardedVideoRequest>(m_placement);
        m_request->m_onRewarded = rt::NewDelegate<GameAction, &PropStateSwitch::OnVideoRewarded>(this);
        m_request->m_onClosed = rt::NewDelegate<GameAction, &PropStateSwitch::OnVideoClosed>(this);
        m_request->m_onFailed = rt::NewDelegate<GameAction, &PropStateSwitch::OnVideoFailed>(this);
    }
    m_request->Show();
}

void PropStateSwitch::OnVideoRewarded()
{
    // Listed offers pass through here too and are counted. The count and state 6 are in place
    // before the reward callback runs.
    ++s_shown;
    m_state = kStateWatched;
    if (m_onGrantReward != nullptr)
        m_onGrantReward->Invoke();
}

void PropStateSwitch::OnVideoClosed()
{
    Refresh();
}

void PropStateSwitch::OnVideoFailed()
{
    m_state = kStateFailed;
    if (m_onRecheck != nullptr)
        m_onRecheck->Invoke();
}

// Shares its callback with the offline case of UpdateState; the state, 5 here and 2 there, tells
// them apart.
void PropStateSwitch::Refresh()
{
    m_state = kStateWaiting;
    if (m_onHideAndWait != nullptr)
        m_onHideAndWait->Invoke();
}

void PropStateSwitch::Dispose()
{
    // The callbacks go first, so an outcome reported while the request is being disposed of
    // reaches no owner.
    SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (m_request != nullptr)
        m_request->Dispose();
    m_request = nullptr;
}

void PropStateSwitch::RegisterClass(rt::Image* image)
{
    using P = PropStateSwitch;
    constexpr uint32_t H = rt::FieldAttr::Private;
    rt::ClassBuilder<P>(image, game::kGameNamespace, "PropStateSwitch", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(P, s_availablePlacements, H)
        .TORVO_RT_STATIC_FIELD(P, s_shown, H)
        .TORVO_RT_FIELD(P, m_placement, H)
        .TORVO_RT_FIELD(P, m_state, H)
        .TORVO_RT_FIELD(P, m_onShow, H)
        .TORVO_RT_FIELD(P, m_onHide, H)
        .TORVO_RT_FIELD(P, m_onHideAndWait, H)
        .TORVO_RT_FIELD(P, m_onRecheck, H)
        .TORVO_RT_FIELD(P, m_onRecheckAfterOffer, H)
        .TORVO_RT_FIELD(P, m_onGrantReward, H)
        .TORVO_RT_FIELD(P, m_onShowPrompt, H)
        .TORVO_RT_FIELD(P, m_request, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, SetCallbacks)
        .TORVO_RT_METHOD(P, UpdateState)
        .TORVO_RT_METHOD(P, Show)
        .TORVO_RT_METHOD(P, Refresh)
        .TORVO_RT_METHOD(P, CheckConnection, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(P, IsOfferAvailable, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(P, IsListed, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(P, OnVideoRewarded)
        .TORVO_RT_METHOD(P, OnVideoClosed)
        .TORVO_RT_METHOD(P, OnVideoFailed)
        .TORVO_RT_METHOD(P, Dispose);
}
