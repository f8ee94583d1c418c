// The offer state switch of a level prop: for one offer placement it holds the prop's callbacks and
// calls the one of the state it finds: state 3 while an offer is available for the placement, state 0
// otherwise, and then, without a network, state 2 with the wait callback. An offer is available while
// the ads service reports the placement's video ready, or while the placement is listed in
// `s_availablePlacements` (an offer another service grants). Show plays an available offer: the ads
// service's video through a rewarded video request (a completed view is state 6 with the reward
// callback, counted in `s_shown`; a view closed early goes back to waiting, state 5; a failed one, or one
// without a connection, is state 4 with the failed callback, the fourth); a listed offer counts as
// watched at once. Refresh goes back to waiting (state 5, the wait callback). Disposal drops the callbacks
// and the request. The fifth callback (state 8, a further outcome of a view) and the seventh (the prompt)
// are held for their owners: no outcome of the ads service's views enters state 8, and no state calls the
// prompt. The video's own pause and input lock are the request's (RewardedVideoRequest).
#pragma once

#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/List.h"

struct RewardedVideoRequest;

struct PropStateSwitch : rt::Object
{
    static constexpr int32_t kStateNone = 0, kStateOffline = 2, kStateAvailable = 3, kStateFailed = 4,
                             kStateWaiting = 5, kStateWatched = 6;

    static inline rt::List<rt::String*>* s_availablePlacements = nullptr;
    static inline int32_t s_shown = 0;

    rt::String* m_placement;
    int32_t m_state;
    GameAction* m_onShow;
    GameAction* m_onHide;
    GameAction* m_onHideAndWait;
    GameAction* m_onRecheck;
    GameAction* m_onRecheckAfterOffer;
    GameAction* m_onGrantReward;
    GameAction* m_onShowPrompt;
    RewardedVideoRequest* m_request; // the video being shown through the ads service, once one was

    void Ctor(rt::String* placement);
    void SetCallbacks(GameAction* show, GameAction* hide, GameAction* hideAndWait, GameAction* recheck,
                      GameAction* recheckAfterOffer, GameAction* grantReward, GameAction* showPrompt);
    // Chooses the state from the placement's offer and calls its callback; returns the state.
    int32_t UpdateState();
    // Plays the offer while one is available (state 3); otherwise nothing.
    void Show();
    void Refresh();
    // Whether the device can reach the network (an offer needs it).
    static bool CheckConnection();
    static bool IsOfferAvailable(rt::String* placement);
    static bool IsListed(rt::String* placement);
    void OnVideoRewarded();
    void OnVideoClosed();
    void OnVideoFailed();
    void Dispose();

    static void RegisterClass(rt::Image* image);
};
