/*
 * Carries one rewarded video from the connection check to its end, with SetState as the single
 * point through which each state change passes. Show starts the check, OnConnection asks for the
 * ad and pauses the game, and later reports arrive through RaiseState, which finds the requests by
 * placement in the shared s_live list. A request joins that list in Ctor and leaves it in Dispose,
 * so its owner has to call Dispose to stop the reports. The pause is borrowed: m_pausedForVideo
 * marks that this request holds it, and GiveBackPause returns it once.
 */
#include "game/level/RewardedVideoRequest.h"

#include "game/audio/InternetReachability.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameTime.h"
#include "game/level/AdPlacements.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"

void RewardedVideoRequest::Ctor(rt::String* placement)
{
    m_placement = placement;
    // No case in SetState matches -1, so it stands for a request whose state has not been worked
    // out yet.
    m_state = -1;
    if (s_live == nullptr)
        s_live = rt::NewObject<rt::List<RewardedVideoRequest*>>();
    s_live->Add(this);
}

bool RewardedVideoRequest::HasVideo(rt::String* placement)
{
    return AdPlacements::IsAdReady(placement);
}

void RewardedVideoRequest::RefreshState()
{
    SetState(HasVideo(m_placement) ? 3 : 0);
}

namespace
{
void SetInputLockEnabled(bool enabled)
{
    InputLockRegistry* locks = Singleton<InputLockRegistry>::get_Instance();
    if (!TorvoEngine::Object::RtIsNull(locks))
        locks->set_enabled(enabled);
}
} // namespace

void RewardedVideoRequest::Show()
{
    SetInputLockEnabled(false);
    InternetReachability::CheckConnection(
        rt::NewDelegate<ConnectivityCallback, &RewardedVideoRequest::OnConnection>(this));
}

void RewardedVideoRequest::OnConnection(bool connected)
{
    SetInputLockEnabled(true);
    // The answer can come after Dispose. The input-lock component is switched back on before this
    // test, so a dropped request does not leave it off.
    if (m_disposed)
        return;
    if (!connected || !HasVideo(m_placement))
    {
        SetState(8);
        return;
    }
    // The ads service plays the video; its reports move the request on (5 showing, then 6, 4 or 8).
    SetState(2);
    // On a refusal the request goes from 2 to 8. The pause has not been taken by this call yet, so
    // there is normally nothing for SetState to give back.
    if (!AdPlacements::ShowAd(m_placement))
    {
        SetState(8);
        return;
    }
    // The earlier pause is saved just once. A second Show during a held pause would otherwise
    // record this request's own pause as the game's, and the game would stay paused afterwards.
    if (!m_pausedForVideo)
    {
        m_wasPaused = GameTime::get_IsPaused();
        m_pausedForVideo = true;
    }
    GameTime::SetPaused(true);
}

void RewardedVideoRequest::GiveBackPause()
{
    if (!m_pausedForVideo)
        return;
    // Cleared on the first return, so an end state followed by Dispose does not overwrite a pause
    // that the game has set since.
    m_pausedForVideo = false;
    GameTime::SetPaused(m_wasPaused);
}

void RewardedVideoRequest::SetState(int32_t state)
{
    m_state = state;
    // The view is over: the game gets its own pause back before the handlers run.
    if (state == 4 || state == 6 || state == 8)
        GiveBackPause();
    GameAction* handlers = nullptr;
    switch (state)
    {
    case 0: handlers = m_onNoVideo; break;
    case 3: handlers = m_onReady; break;
    case 2:
    case 5: handlers = m_onShowing; break;
    case 4: handlers = m_onClosed; break;
    case 6: handlers = m_onRewarded; break;
    case 8: handlers = m_onFailed; break;
    default: break;
    }
    // The handlers run last, when the state and the pause are settled, so they may pause the game
    // again or dispose this request.
    if (handlers != nullptr)
        handlers->Invoke();
}

void RewardedVideoRequest::Dispose()
{
    // A request dropped during its video does not leave the game paused.
    GiveBackPause();
    // The callbacks are dropped, so even a direct SetState on a disposed request runs nothing.
    m_onNoVideo = m_onReady = m_onShowing = m_onClosed = m_onRewarded = m_onFailed = nullptr;
    if (s_live != nullptr)
        s_live->Remove(this);
    m_disposed = true;
}

void RewardedVideoRequest::RaiseState(rt::String* placement, int32_t state)
{
    if (s_live == nullptr)
        return;
    // A copy: a handler may dispose its request or make a new one.
    auto* live = rt::NewObject<rt::List<RewardedVideoRequest*>>();
    for (int32_t i = 0; i < s_live->get_Count(); ++i)
        live->Add(s_live->get_Item(i));
    // The disposed flag is read at each turn, because a handler run for an earlier request may
    // have disposed a later one that is still in the copy.
    for (int32_t i = 0; i < live->get_Count(); ++i)
        if (!live->get_Item(i)->m_disposed && rt::StringEquals(live->get_Item(i)->m_placement, placement))
            live->get_Item(i)->SetState(state);
}

void RewardedVideoRequest::RegisterClass(rt::Image* image)
{
    using R = RewardedVideoRequest;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "RewardedVideoRequest", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_placement, P)
        .TORVO_RT_FIELD(R, m_state, P)
        .TORVO_RT_FIELD(R, m_disposed, P)
        .TORVO_RT_FIELD(R, m_pausedForVideo, P)
        .TORVO_RT_FIELD(R, m_wasPaused, P)
        .TORVO_RT_FIELD(R, m_onNoVideo, P)
        .TORVO_RT_FIELD(R, m_onReady, P)
        .TORVO_RT_FIELD(R, m_onShowing, P)
        .TORVO_RT_FIELD(R, m_onClosed, P)
        .TORVO_RT_FIELD(R, m_onRewarded, P)
        .TORVO_RT_FIELD(R, m_onFailed, P)
        .TORVO_RT_STATIC_FIELD(R, s_live, P)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, RefreshState)
        .TORVO_RT_METHOD(R, Show)
        .TORVO_RT_METHOD(R, OnConnection)
        .TORVO_RT_METHOD(R, Dispose)
        .TORVO_RT_METHOD(R, get_IsDisposed)
        .TORVO_RT_METHOD(R, RaiseState, St);
}
