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

bool PropStateSwitch::IsOfferAvailable(rt::String* placement)
{
    return placement != nullptr && (IsListed(placement) || RewardedVideoRequest::HasVideo(placement));
}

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
    if (IsListed(m_placement))
    {
        OnVideoRewarded();
        return;
    }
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

void PropStateSwitch::Refresh()
{
    m_state = kStateWaiting;
    if (m_onHideAndWait != nullptr)
        m_onHideAndWait->Invoke();
}

void PropStateSwitch::Dispose()
{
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
        .staticField("s_availablePlacements", &P::s_availablePlacements, H)
        .staticField("s_shown", &P::s_shown, H)
        .field("m_placement", &P::m_placement, H)
        .field("m_state", &P::m_state, H)
        .field("m_onShow", &P::m_onShow, H)
        .field("m_onHide", &P::m_onHide, H)
        .field("m_onHideAndWait", &P::m_onHideAndWait, H)
        .field("m_onRecheck", &P::m_onRecheck, H)
        .field("m_onRecheckAfterOffer", &P::m_onRecheckAfterOffer, H)
        .field("m_onGrantReward", &P::m_onGrantReward, H)
        .field("m_onShowPrompt", &P::m_onShowPrompt, H)
        .field("m_request", &P::m_request, H)
        .constructor<&P::Ctor>()
        .method<&P::SetCallbacks>("SetCallbacks")
        .method<&P::UpdateState>("UpdateState")
        .method<&P::Show>("Show")
        .method<&P::Refresh>("Refresh")
        .method<&P::CheckConnection>("CheckConnection", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&P::IsOfferAvailable>("IsOfferAvailable", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&P::IsListed>("IsListed", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&P::OnVideoRewarded>("OnVideoRewarded")
        .method<&P::OnVideoClosed>("OnVideoClosed")
        .method<&P::OnVideoFailed>("OnVideoFailed")
        .method<&P::Dispose>("Dispose");
}
