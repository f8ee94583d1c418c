// The offer state switch of a level prop: for one offer placement it holds the prop's callbacks and
// calls the one of the state it finds: state 3 while an offer is available for the placement, state 0
// otherwise. Offers are available for the placements listed in `s_availablePlacements` (filled by the
// offer service; empty without one). Disposal drops the callbacks. Show plays an available offer: with
// no offer client linked, a shown offer counts as watched to its end at once (state 6, the reward
// callback; `s_shown` counts them). Refresh goes back to waiting (state 5, the wait callback).
#pragma once

#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/List.h"

struct PropStateSwitch : rt::Object
{
    static constexpr int32_t kStateNone = 0, kStateAvailable = 3, kStateWaiting = 5, kStateWatched = 6;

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
    void Dispose();

    static void RegisterClass(rt::Image* image);
};
