// The offer state switch of a level prop: for one offer placement it holds the prop's callbacks and
// calls the one of the state it finds: state 3 while an offer is available for the placement, state 0
// otherwise. Offers are available for the placements listed in `s_availablePlacements` (filled by the
// offer service; empty without one). Disposal drops the callbacks.
#pragma once

#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/List.h"

struct PropStateSwitch : rt::Object
{
    static constexpr int32_t kStateNone = 0, kStateAvailable = 3;

    static inline rt::List<rt::String*>* s_availablePlacements = nullptr;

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
    // Whether the device can reach the network (an offer needs it).
    static bool CheckConnection();
    static bool IsOfferAvailable(rt::String* placement);
    void Dispose();

    static void RegisterClass(rt::Image* image);
};
