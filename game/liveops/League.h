// The weekly leagues' rules and backend operations. `LeagueRules` reads the player's tier and the
// league counter from the progress store and the rewards of a place from the game configuration.
// `LeagueBackend` names each tier's leaderboard statistic and asks the game-backend client (the
// platform's) for a tier's standings, the entries around the player and a player's league items; its
// component loads the client's data from a JSON text asset and pumps its answers each frame.
//
// Backend answers are outside data: entries without an identifier or with a negative position are
// skipped, values and positions held to 32 bits, names cut to kMaxNameLength characters and more than
// the asked count dropped, each with one log line. Answers reach a caller only while its request is
// live: a request dropped (the dialog closed) gets nothing.
#pragma once

#include <cstdint>

#include "game/core/Singleton.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
}

// One entry of a leaderboard answer.
struct LeagueEntry : rt::Object
{
    rt::String* m_playerId;
    rt::String* m_displayName;
    int32_t m_value;
    int32_t m_position;

    void Ctor(rt::String* playerId, rt::String* displayName, int32_t value, int32_t position);
    rt::String* get_PlayerId() { return m_playerId; }
    rt::String* get_DisplayName() { return m_displayName; }
    int32_t get_Value() { return m_value; }
    int32_t get_Position() { return m_position; }
};

// A league item as the backend stores it for a slot: its descriptor, optionally followed by ':' and a
// level (0 to 999). Stored text is outside data: an empty descriptor, characters other than letters,
// digits, '-' and '_', a descriptor past kMaxDescriptor characters or a damaged level make no item.
struct LeagueItem : rt::Object
{
    rt::String* m_descriptor;
    int32_t m_level;
    bool m_valid;

    static constexpr int32_t kMaxDescriptor = 48;

    void Ctor(rt::String* text);
    rt::String* get_Descriptor() { return m_descriptor; }
    int32_t get_Level() { return m_level; }
    bool get_IsValid() { return m_valid; }
};

struct LeagueEntriesAnswer : rt::TypedDelegate<void(rt::List<LeagueEntry*>*)>
{
};
struct LeagueRecordsAnswer : rt::TypedDelegate<void(rt::Dictionary<rt::String*, rt::String*>*)>
{
};
struct LeagueFailure : rt::TypedDelegate<void()>
{
};

struct LeagueRules : rt::Object
{
    static constexpr int32_t kTierCount = 6;
    static constexpr const char* kTierKey = "LeagueTier";
    static constexpr const char* kCounterKey = "LeagueCounter";
    // Configuration sections: place thresholds to amounts, each tier's bonus percentage and reward kind.
    static constexpr const char* kRewardSection = "league_rewards";
    static constexpr const char* kBonusSection = "league_tier_bonus";
    static constexpr const char* kKindSection = "league_reward_kind";
    static constexpr const char* kTierNames[kTierCount + 1] = {"None",   "Bronze",   "Silver", "Gold",
                                                               "Platinum", "Diamond", "Champion"};
    // The names of the reward kinds 0 to 6 (the icons of a place's reward are named so).
    static constexpr int32_t kRewardKindCount = 7;
    static constexpr const char* kRewardKindNames[kRewardKindCount] = {"Coins", "Gems",  "Crate", "Spins",
                                                                       "Chest", "Boost", "Part"};

    static int32_t GetCurrentTier();
    // The tier the rules give the player: the highest tier, 6 down to 1, whose threshold in the
    // configuration section kTierThresholdSection (key: the tier's decimal text) the player's star total
    // reaches; 1 when none does.
    static constexpr const char* kTierThresholdSection = "league_tier_thresholds";
    static int32_t ComputeTier();
    static int32_t GetLeagueCounter();
    static int32_t GetRewardAmount(int32_t tier, int32_t place);
    static int32_t GetRewardKind(int32_t tier, int32_t place);
    // An item belongs to slot i when its descriptor begins with the slot's letter ('A' + i).
    static bool IsItemForSlot(int32_t slot, rt::String* descriptor, bool strict);
    static rt::String* GetTierName(int32_t tier);
    // The name of a reward kind; null outside 0 to 6.
    static rt::String* GetRewardKindName(int32_t kind);

    static void RegisterClass(rt::Image* image);
};

struct LeagueBackend : Singleton<LeagueBackend>
{
    TorvoEngine::TextAsset* m_dataFile; // the client's data (JSON); none: an empty backend
    rt::String* m_dataResource;         // or the text asset's resource path

    static constexpr int32_t kMaxNameLength = 64;
    static constexpr int32_t kMaxEntries = 50;
    static constexpr int32_t kItemSlots = 7;
    static constexpr const char* kWeeklyFormat = "{0}_week";
    static constexpr const char* kRecordKeyFormat = "league_item_{0}";
    static inline int32_t s_nextRequest = 0;
    static inline rt::List<rt::Object*>* s_live = nullptr; // live requests (their callbacks)

    void Ctor() { Singleton<LeagueBackend>::Ctor(); }
    void Awake();
    void Update();
    void OnDestroy();
    // Reads the client's data from JSON: {"player": {"id", "name"}, "leaderboards": {statistic: [entries]},
    // "players": {id: {key: text}}}; false (one log line) when the text is no such object.
    static bool LoadData(rt::String* json);

    static rt::String* GetStatisticName(int32_t tier, bool flag);
    static rt::String* GetRecordKey(int32_t slot);
    // The three queries; each answer goes to its handler once (or the failure handler), unless
    // `DropRequests` came first.
    static void RequestLeaderboard(int32_t tier, LeagueEntriesAnswer* answer, LeagueFailure* failure, bool flag,
                                   int32_t first, int32_t maxCount);
    static void RequestLeaderboardAroundPlayer(int32_t tier, LeagueEntriesAnswer* answer, LeagueFailure* failure,
                                               bool flag, int32_t maxCount);
    static void RequestPlayerData(rt::String* playerId, LeagueRecordsAnswer* answer, LeagueFailure* failure);
    // Forgets every outstanding request: late answers go nowhere.
    static void DropRequests();
    static rt::String* get_PlayerId();
    static rt::String* get_PlayerName();
    // Puts '<' and '>' of a backend name out of reach of text markup (stored data is untouched).
    static rt::String* NeutraliseMarkup(rt::String* name);

    static void RegisterClass(rt::Image* image);
};
