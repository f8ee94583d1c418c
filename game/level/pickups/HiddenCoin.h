// The hidden coin of a level: found the first time, it pays the configured coins (doubled while the
// coin boost runs), pops them out of its place one second apart and counts as found for the level;
// found again it only raises its events. The found counter of the HUD shows the level's found count
// against its total and pops each time one is found.
#pragma once

#include "game/scenery/CollectibleItem.h"

namespace TorvoEngine
{
struct TextMesh;
}

struct HiddenCoinCollectible : CollectibleItem
{
    struct CollectedHandler : rt::TypedDelegate<void()>
    {
    };

    // The configuration of the reward, the coin report, and the key markers: a parent whose name holds
    // kKeyMarker names the coin; a coin named kOwnNameKey under any parent is keyed by its own name.
    static constexpr const char* kRewardSection = "hidden_coin";
    static constexpr const char* kRewardKey = "reward";
    static constexpr const char* kCoinEvent = "hidden_coin";
    static constexpr const char* kKeyMarker = "HiddenCoin";
    static constexpr const char* kOwnNameKey = "Coin";
    static constexpr int32_t kRewardNotice = 6;
    static constexpr float kPopInterval = 1.0f;

    CollectedHandler* m_collected;
    int32_t m_paid; // coins paid by the last collection

    static inline rt::List<HiddenCoinCollectible*>* s_all = nullptr;
    static inline CollectedHandler* s_anyCollected = nullptr;

    void Ctor() { CollectibleItem::Ctor(); }
    void Awake();
    void OnDestroy();
    static rt::List<HiddenCoinCollectible*>* get_All();
    static void add_AnyCollected(CollectedHandler* handler) { rt::EventAdd(s_anyCollected, handler); }
    static void remove_AnyCollected(CollectedHandler* handler) { rt::EventRemove(s_anyCollected, handler); }
    void add_Collected(CollectedHandler* handler) { rt::EventAdd(m_collected, handler); }
    void remove_Collected(CollectedHandler* handler) { rt::EventRemove(m_collected, handler); }
    rt::String* BuildKeyBody();
    // The collection: pays on the first find with a configured reward (state 0 or 1 -> 2), or marks the
    // coin found without reward (0 -> 1); then AnyCollected and Collected.
    void OnCollectedBody();
    // The level key the coins' states are stored under (the one the level's collectibles use).
    static rt::String* LevelKey();
    static void RegisterClass(rt::Image* image);
};

struct FoundCounter : GameBehaviour
{
    TorvoEngine::TextMesh* m_shadow;
    TorvoEngine::TextMesh* m_main;
    rt::String* m_total;
    int32_t m_pops;

    static constexpr const char* kShadowName = "Shadow";
    static constexpr const char* kMainName = "Text";
    static constexpr const char* kPopName = "Pop";
    static constexpr const char* kParticlesName = "Particles";
    static constexpr const char* kPad = "0";
    static constexpr const char* kSeparator = "/";
    static constexpr const char* kUnknownTotal = "?";

    void Ctor() { GameBehaviour::Ctor(); }
    void Start();
    void OnDestroy();
    void OnCollected();
    void Refresh();
    void UpdateVisibility();
    // The level's total: its entry's count in the game data's level table (by the session's mode
    // identifier) when the level counts collectibles, else the unknown total.
    static rt::String* Total();
    // The counter's text: the pad below 10, the count, the separator and the total.
    static rt::String* Text(int32_t found, rt::String* total);
    static void RegisterClass(rt::Image* image);
};
