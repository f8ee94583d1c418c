// The box-opening screen: any part of the game asks it to open a number of boxes of one type with the
// record of where they come from. The boxes queue; the box at the head is rolled, every reward granted to
// the progress at once, laid into the reveal animation, counted and reported; when the animation has
// finished the end controls show, and Next opens the next waiting box or closes the screen. While
// enabled the screen holds the input lock and answers Escape (once its end controls show).
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/liveops/RewardBox.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

struct GameAction;
struct RewardBoxReveal;
struct SkeletonAnimation;
struct BasePart;

struct RewardBoxOpener : GameBehaviour
{
    TorvoEngine::GameObject* m_revealPrefab;
    SkeletonAnimation* m_endSkeleton;
    TorvoEngine::GameObject* m_endObjectFirst;
    TorvoEngine::GameObject* m_endObjectSecond;
    rt::Array<TorvoEngine::GameObject*>* m_consumableIcons;
    rt::Array<TorvoEngine::GameObject*>* m_currencyIcons;
    rt::Array<TorvoEngine::GameObject*>* m_collectibleIcons;
    rt::Array<TorvoEngine::GameObject*>* m_secondCurrencyIcons;

    rt::List<RewardBox*>* m_queue;
    TorvoEngine::GameObject* m_revealInstance;
    bool m_closable;
    bool m_levelStateSet;
    GameAction* m_onClosed;
    bool m_inputHeld;
    // The boxes opened by this screen (rolled and granted), for the pilots.
    int32_t m_openedCount;

    static inline RewardBoxOpener* s_instance = nullptr;
    static inline bool s_isOpen = false;

    static constexpr int32_t kEnabledCode = 49;
    static constexpr int32_t kDisabledCode = 50;
    static constexpr float kRevealHeight = 1000.0f;
    static constexpr const char* kEndAnimation = "end";
    static constexpr const char* kOpenedSuffix = "_Opened";
    static constexpr const char* kUnlockSuffix = "_Box";
    static constexpr const char* kDuplicatesTotalKey = "BoxDuplicatesTotal";
    static constexpr const char* kPartsTotalKey = "BoxPartsTotal";
    static constexpr const char* kDuplicateSection = "box_duplicates";
    static constexpr const char* kCurrencySource = "RewardBox";
    static constexpr const char* kOpenedEvent = "reward_box_opened";
    static constexpr const char* kTotalsEvent = "reward_box_totals";
    static constexpr const char* kEconomyEvent = "economy";
    static constexpr const char* kTypeNames[7] = {"Wooden", "Silver", "Gold", "Daily", "Race", "Wheel", "Special"};
    static constexpr const char* kRarityNames[4] = {"None", "Common", "Rare", "Epic"};
    static constexpr const char* kOriginNames[3] = {"RewardedVideo", "Challenge", "Purchase"};

    void Ctor() { GameBehaviour::Ctor(); }
    static RewardBoxOpener* get_Instance();
    static bool get_IsOpen() { return s_isOpen; }
    void add_OnClosed(GameAction* handler);
    void remove_OnClosed(GameAction* handler);
    void Awake();
    void OnEnable();
    void OnDisable();
    void Open(int32_t type, int32_t count, RewardBoxSource source, bool fromQueue, int32_t burstCount);
    void Next();
    void EnterLevelState();
    void OnKey(int32_t key);
    void OnRevealFinished();
    rt::Iterator Intro(RewardBoxReveal* reveal);
    rt::Iterator EndControls();
    RewardBoxReveal* get_Reveal();
    int32_t get_QueueCount() { return m_queue != nullptr ? m_queue->get_Count() : 0; }
    bool get_IsClosable() { return m_closable; }

    static rt::String* TypeName(int32_t type);
    static void ReportEconomyEvent(rt::String* itemKey, rt::String* source, int32_t count);
    static void RegisterClass(rt::Image* image);
};
