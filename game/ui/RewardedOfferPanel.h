// A panel that offers items for watching a rewarded ad of the game's rewarded placement. It reads the
// item count from the configuration, shows it in its labels and switches between three looks as the
// offer controller reports (0 loading, 1 offer, 2 unavailable). A granted reward adds the items to the
// stored counter, reports the level event, hides the panel (its parent grid closes the gap) and starts
// the offer cooldown.
#pragma once

#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"

struct PropStateSwitch;

struct RewardedOfferPanel : GameBehaviour
{
    static constexpr const char* kSection = "rewarded_offer";
    static constexpr const char* kCountKey = "item_count";
    static constexpr const char* kDefaultFormat = "+{0}";
    static constexpr const char* kPlacement = "rewarded_items";
    static constexpr const char* kGrantedEvent = "rewarded_offer_granted";

    rt::Array<TorvoEngine::TextMesh*>* m_labels;
    rt::String* m_countFormat;
    TorvoEngine::GameObject* m_loadingLook;
    TorvoEngine::GameObject* m_unavailableLook;
    TorvoEngine::GameObject* m_offerLook;
    GameAction* m_onGranted;
    GameAction* m_onUnavailable;
    ProgressBoolCallback* m_onAvailable;
    GameAction* m_onRefreshed;
    PropStateSwitch* m_controller;
    bool m_available;
    bool m_loading;
    int32_t m_look;
    int32_t m_itemCount;
    bool m_initialised;
    // The reward effect last asked for: its count and per-item interval.
    int32_t m_effectCount;
    float m_effectInterval;

    void Ctor();
    void Start();
    void Initialise();
    void OnPressed();
    void OnDestroy();
    void SetLook(int32_t look);
    void OnOfferAvailable();
    void OnOfferUnavailable();
    void OnRewardGranted();
    void OnOfferLoading();
    void OnNothing() {}
    void OnOfferRefreshed();
    static void RegisterClass(rt::Image* image);
};
