// The three daily challenges: the day's set of levels, each drawn by weight from five pools of levels
// (unlocked, near and far locked, unlocked and locked fifth levels) for the slot's challenge type from
// the schedule, kept in the progress store slot by slot, renewed at the next midnight of the server's
// date by a persistent day timer and announced by two local notifications.
#pragma once

#include <array>
#include <initializer_list>
#include <vector>

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "game/core/Singleton.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/liveops/SessionTimerManager.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/lib/Collections.h"

struct ChallengeSchedule;
struct ConfigData;
struct PlayerProfileChangedEvent;

// One daily-challenge slot; two records are equal when their episode, level and variant are.
struct ChallengeInfo
{
    rt::String* levelName;
    int32_t episodeIndex;
    int32_t levelIndex;
    int32_t variantIndex;
    bool completed;
    bool revealed;
    bool revealedByAd;

    // The labels of the fifth levels (entry levelIndex / 5) and the episodes' display numbers.
    static constexpr const char* kFifthLevelLabels[9] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    static constexpr int32_t kEpisodeNumbers[6] = {1, 2, 3, 4, 5, 6};
    static constexpr const char* kKeyFormat = "%d-%d";

    // (name, episode, level): variant 0, revealed in builds whose third build text matches.
    static ChallengeInfo Make(rt::String* name, int32_t episode, int32_t level);
    static ChallengeInfo Empty() { return ChallengeInfo{nullptr, -1, -1, 0, false, false, false}; }
    bool Equals(const ChallengeInfo& other) const
    {
        return episodeIndex == other.episodeIndex && levelIndex == other.levelIndex &&
               variantIndex == other.variantIndex;
    }
    // The key of the level's list of piece positions.
    rt::String* GetKey() const;
    // levelIndex - levelIndex / 5 + 1 for an ordinary level, the fifth-level label for a fifth level.
    rt::String* GetLevelNumberText() const;
    // "<episode number>-<level number text>".
    rt::String* GetDisplayName() const;
    int32_t GetHash() const { return episodeIndex * 1000003 ^ levelIndex * 8191 ^ variantIndex; }

    // The level's label: a - a / 5 + 1 for an ordinary level, the fifth-level label for every fifth;
    // a fifth level past the ninth label (index 49 on) raises the index error.
    static rt::String* GetLevelLabel(int32_t levelIndex);
    // "<episode number>_<label>_<variant>": the name of the level's preview image on the asset server;
    // an episode outside 0 to 5 raises the index error.
    rt::String* GetAssetKey() const;
    // The key of the level in the challenge level table (the same form as GetKey).
    rt::String* GetLevelKey() const { return GetKey(); }
    rt::String* ToString() const;
    static constexpr const char* kAssetKeyFormat = "challenge_%d_%s_%d";
};

// The records of challenge variants by level (the daily pick chooses among them), keyed
// "<episode>-<level>".
struct ChallengeLevelRecord : rt::Object
{
    int32_t m_episodeIndex;
    int32_t m_levelIndex;
    int32_t m_variantCount;

    static ChallengeLevelRecord* New(int32_t episode, int32_t level, int32_t variants);
    rt::String* GetKey();
};

// The data asset holding one record per level that has challenge variants.
struct ChallengeLevelTable : TorvoEngine::ScriptableObject
{
    rt::List<ChallengeLevelRecord*>* m_records;

    void OnEnable();
    int32_t get_Count() { return m_records != nullptr ? m_records->get_Count() : 0; }
    // The first record of the key (ordinal comparison), or null.
    ChallengeLevelRecord* FindRecord(rt::String* key);
    void AddIfMissing(ChallengeLevelRecord* record);
};

// The prepared piece positions of one level that hosts daily challenges (the game data lists one per
// level); the index into the positions is a slot's variant.
struct ChallengeVariants : rt::Object
{
    int32_t episode;
    int32_t level;
    rt::List<TorvoEngine::Vector3>* positions; // may be absent

    static constexpr const char* kSeparator = "-"; // the same form as ChallengeInfo::GetKey

    void Ctor(int32_t episodeIndex, int32_t levelIndex)
    {
        episode = episodeIndex;
        level = levelIndex;
    }
    rt::String* GetKey();
    int32_t Count() { return positions != nullptr ? positions->get_Count() : 0; }
    bool TryGetPosition(int32_t index, TorvoEngine::Vector3* position);
    bool IsValidIndex(int32_t index) { return index >= 0 && index < Count(); }
    void SetPosition(int32_t index, TorvoEngine::Vector3 position);
    void AddPosition(TorvoEngine::Vector3 position) { SetPosition(INT32_MAX, position); }
    void RemovePosition(int32_t index);
    // The first list of the game data's variant asset whose key equals the key (ordinal), or null.
    static ChallengeVariants* FindVariants(rt::String* key);
    // The number of positions of the level's list; -1 when the level has no list.
    static int32_t GetPositionCount(rt::String* key);
};

// The pick weights and pool limits by column (0, 1, 2); a challenge type selects its column. The lists
// are absent (null) until a configuration section has been read.
struct ChallengeConfigs
{
    rt::Array<float>* unlockedLevelChance;
    rt::Array<float>* nearLockedLevelChance;
    rt::Array<float>* farLockedLevelChance;
    rt::Array<float>* unlockedFifthLevelChance;
    rt::Array<float>* lockedFifthLevelChance;
    rt::Array<int32_t>* nearLockedCount;
    rt::Array<int32_t>* lockedScanLimit;

    // The 21 keys: the list's name and the column. Missing keys give 0; a value that is no number
    // (in the invariant number form) is a format error.
    static ChallengeConfigs FromSection(ConfigData* section);
    static int32_t Column(int32_t type);
    bool IsPresent() const { return unlockedLevelChance != nullptr; }
    float GetUnlockedLevelChance(int32_t type) const { return (*unlockedLevelChance)[Column(type)]; }
    float GetNearLockedLevelChance(int32_t type) const { return (*nearLockedLevelChance)[Column(type)]; }
    float GetFarLockedLevelChance(int32_t type) const { return (*farLockedLevelChance)[Column(type)]; }
    float GetUnlockedFifthLevelChance(int32_t type) const { return (*unlockedFifthLevelChance)[Column(type)]; }
    float GetLockedFifthLevelChance(int32_t type) const { return (*lockedFifthLevelChance)[Column(type)]; }
    int32_t GetNearLockedCount(int32_t type) const { return (*nearLockedCount)[Column(type)]; }
    int32_t GetLockedScanLimit(int32_t type) const { return (*lockedScanLimit)[Column(type)]; }
};

using ChallengePools = std::array<std::vector<ChallengeInfo>, 5>;

struct DailyChallenge : Singleton<DailyChallenge>
{
    GameAction* m_onInitialized;
    GameAction* m_onSetChanged;
    bool m_initialized;
    rt::Array<ChallengeInfo>* m_challenges;
    ChallengeSchedule* m_schedule;
    ChallengeConfigs m_configs;
    bool m_typeOverrideSet;
    int32_t m_typeOverride;

    static constexpr int32_t kSlotCount = 3;
    static constexpr int32_t kEpisodeCount = 6;
    static constexpr int32_t kMaxDepth = 100;
    static constexpr const char* kSection = "daily_challenge";
    static constexpr const char* kDayTimer = "DailyChallengeDay";
    static constexpr const char* kFirstCompletionKey = "DailyChallengeFirstCompleted";
    // The seven per-slot keys, formatted with the slot number.
    static constexpr const char* kSlotKeyFormats[7] = {
        "DailyChallenge%d_Level",     "DailyChallenge%d_Episode",  "DailyChallenge%d_LevelIndex",
        "DailyChallenge%d_Variant",   "DailyChallenge%d_Completed", "DailyChallenge%d_Revealed",
        "DailyChallenge%d_RevealedByAd"};
    // The localisation keys of the two notifications' titles and bodies.
    static constexpr const char* kNotificationKeys[4] = {"DAILY_NOTIFICATION_TITLE_1", "DAILY_NOTIFICATION_BODY_1",
                                                         "DAILY_NOTIFICATION_TITLE_2", "DAILY_NOTIFICATION_BODY_2"};

    // The pick's draws (the engine's generator unless replaced): a float in [min, max] and an int in
    // [min, max).
    static inline float (*s_floatRange)(float min, float max) = nullptr;
    static inline int32_t (*s_intRange)(int32_t min, int32_t max) = nullptr;

    void Ctor();
    void Awake();
    void OnDestroy();
    rt::Iterator WaitThenInitialize();
    bool IsReady();
    void Initialize();
    void Reinitialize(PlayerProfileChangedEvent* event);
    void OnDayElapsed(int32_t seconds);
    rt::TimeSpan GetTimeUntilNextSet();
    // The ready flag: the day's set was generated (false until then). Screens build at once when it is
    // set and listen to the set-changed event, else they wait for the initialised event.
    bool IsInitialized() { return m_initialized; }
    void add_OnInitialized(GameAction* handler) { rt::EventAdd(m_onInitialized, handler); }
    void remove_OnInitialized(GameAction* handler) { rt::EventRemove(m_onInitialized, handler); }
    void add_OnSetChanged(GameAction* handler) { rt::EventAdd(m_onSetChanged, handler); }
    void remove_OnSetChanged(GameAction* handler) { rt::EventRemove(m_onSetChanged, handler); }

    // The set; false when the draw could not be made (no configuration read yet).
    bool GenerateDailySet();
    void ScheduleNextReset();
    int32_t GetChallengeType(int32_t slot);
    int32_t GetTomorrowChallengeType(int32_t slot);
    rt::DateTime ChallengeDate();
    void SetTypeOverride(bool set, int32_t type)
    {
        m_typeOverrideSet = set;
        m_typeOverride = type;
    }

    rt::Array<ChallengeInfo>* get_Challenges() { return m_challenges; }
    int32_t SetCount() { return m_challenges != nullptr ? m_challenges->Length() : 0; }
    bool HasSet() { return m_challenges != nullptr; }
    int32_t RemainingCount();
    bool IsCompleted(int32_t slot) { return Slot(slot).completed; }
    bool IsRevealed(int32_t slot) { return Slot(slot).revealed; }
    bool AreAllRevealed();
    bool FindByLevel(int32_t episode, int32_t level, int32_t* slot);
    // A level started: the day's piece of its slot is placed at the slot's variant position.
    void OnLevelStarted(LevelIndexEvent* event);
    // The experience of collecting a piece (reason 22, 23 or 24 by the pieces collected today).
    int32_t GrantCollectReward();
    bool FindByLevelName(rt::String* name, int32_t* slot);
    bool ContainsLevel(int32_t episode, int32_t level, int32_t variant);
    bool IsInSet(const ChallengeInfo& record);
    void CompleteChallenge(int32_t slot);
    void RevealChallenge(int32_t slot);
    void RevealAllChallenges();
    void RevealChallengeByAd(int32_t slot);
    // The slot's record; a slot outside the set raises the index error.
    ChallengeInfo& Slot(int32_t slot);

    // The pools of the type's column, and the level of one slot.
    void BuildPools(int32_t type, ChallengePools& pools);
    ChallengeInfo SelectLevel(int32_t type, int32_t depth);

    static void SaveChallenge(const ChallengeInfo& info, int32_t slot);
    static void SaveSet(rt::Array<ChallengeInfo>* set);
    static ChallengeInfo LoadChallenge(int32_t slot);
    static rt::Array<ChallengeInfo>* LoadStoredSet();
    static void ClearStoredChallenge(int32_t slot);
    static void ClearStoredSet();
    static bool GetFirstCompletionFlag();
    static void SetFirstCompletionFlag(bool value);
    static rt::String* SlotKey(int32_t field, int32_t slot);

    // Notifications of the next set.
    rt::Iterator AwaitTimersForNotifications();
    void OnTimersLoaded();
    void ScheduleNotifications(bool granted);

    static float FloatRange(float min, float max);
    static int32_t IntRange(int32_t min, int32_t max);

    static void RegisterClass(rt::Image* image);
};
