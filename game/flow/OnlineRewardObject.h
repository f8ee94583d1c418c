// A reward the player collects once while the device is online: the object shows only between an
// online answer of the connectivity checker and its collection, and the number of collections is
// kept in the local progress store under the key prefix followed by the reward type's name.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/flow/AssetBundleRecords.h"

struct ConnectivityCallback;

namespace game
{
// The reward types by number, as their names appear in keys and in the configuration.
inline constexpr const char* kRewardTypeNames[] = {"None", "Coins", "Gadget", "Booster", "Part", "Crate"};
inline constexpr int32_t kRewardTypeCount = 6;
// The element name of a reward type; the decimal number for a value that names no element.
rt::String* RewardTypeName(int32_t rewardType);
// The reward type an element name gives; false for a text that names no element.
bool ParseRewardType(rt::String* text, int32_t* rewardType);
} // namespace game

struct OnlineRewardObject : TorvoEngine::MonoBehaviour
{
    // The key prefix of the rewards that count towards the achievement, the achievement, the key whose
    // count tells whether any such reward was collected, and the reveal's text.
    static constexpr const char* kAchievementPrefix = "online_";
    static constexpr const char* kAchievementKey = "achievement.online_reward";
    static constexpr const char* kAnyCollectedKey = "online_Coins";
    static constexpr const char* kRevealText = "online_reward";
    static constexpr int32_t kRevealValue = 2;
    static constexpr int32_t kProgressStore = 1; // the local progress store

    // Called after every first collection, when set.
    static inline GameAction* s_collected = nullptr;

    int32_t m_rewardType;
    rt::String* m_keyPrefix;
    bool m_visible;
    // The handlers given to the connectivity checker, kept to take them back.
    ConnectivityCallback* m_answerHandler;
    ConnectivityCallback* m_changeHandler;

    void Ctor();
    void Awake();
    void Start();
    void OnDestroy();
    void OnConnectivityAnswer(bool online);
    void OnConnectivityChanged(bool online);
    void Refresh(bool online);
    void Collect();
    void ReportAchievement();
    rt::String* GetKey();
    static bool IsAnyCollected();

    static void RegisterClass(rt::Image* image);
};
