// An offer of something for watching an ad of one placement, which screens create and hang callbacks on:
// it checks the network, waits up to ten seconds of real time for an ad to become ready, shows it with the
// game paused, and turns the ads service's result into an outcome state. States: 0 checking the network,
// 1 no ad (waiting before giving up), 2 unavailable, 3 ready, 4 result code 2, 5 inactive, 6 result code 0,
// 7 result code 1 (a completed view; the game stays paused until the screen handles it), 8 result code 3.
#pragma once

#include <cstdint>

#include "game/core/Events.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Runtime.h"

struct ConnectivityCallback;

struct RewardedAdOffer : rt::Object
{
    static constexpr float kWaitSeconds = 10.0f;

    GameAction* m_onIdle;       // entering 2 or 5
    GameAction* m_onReady;      // 3
    GameAction* m_onResult2;    // 4
    GameAction* m_onChecking;   // 0
    GameAction* m_onResult0;    // 6
    GameAction* m_onResult3;    // 8
    GameAction* m_onShowFailed; // the ad was not shown
    bool m_disposed;
    bool m_pausedBefore;
    rt::String* m_placementId;
    int32_t m_state;
    // The connectivity answers this offer asked for (kept so Cancel and Dispose can take them back).
    ConnectivityCallback* m_checkedCallback;
    ConnectivityCallback* m_showCallback;

    void Ctor(rt::String* placementId);
    // Under the collector the finaliser may run off the main thread: it only marks the offer disposed.
    // The bus keeps a subscribed offer alive, so the screens call Dispose, which unsubscribes.
    void Finalize() { m_disposed = true; }

    void SetState(int32_t state, bool force);
    void UpdateState();
    void Watch();
    void Cancel();
    void Dispose();
    bool get_IsDisposed() { return m_disposed; }
    int32_t get_State() { return m_state; }

    void OnConnectionChecked(bool connected);
    void OnConnectionForShow(bool connected);
    void OnAdEvent(AdStateEvent* event);
    void OnAdResult(AdStateDetailEvent* event);

    static rt::Iterator WaitForAd(RewardedAdOffer* self);
    static rt::Iterator GiveUpLater(RewardedAdOffer* self);
    // Waits `seconds` of real time, then invokes the action unless the handler is disposed.
    static rt::Iterator InvokeAfterRealtime(RewardedAdOffer* handler, GameAction* action, float seconds);

    static void RegisterClass(rt::Image* image);
};
