// The game's progress facade: typed reads and writes under string keys with storage flags (bit 0
// the local store, bit 1 the cloud), the open store of the current player profile, the automatic
// save once per frame when something changed, and the backup copy on entering a level.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

struct SecureKeyValueStore;
struct GameData;
struct LevelSetRecord;
struct ModeChangedEvent;
struct BackendSyncComponent;

// The callbacks of the typed reads.
struct ProgressIntCallback : rt::TypedDelegate<void(int32_t)>
{
};
struct ProgressBoolCallback : rt::TypedDelegate<void(bool)>
{
};
struct ProgressFloatCallback : rt::TypedDelegate<void(float)>
{
};
struct ProgressStringCallback : rt::TypedDelegate<void(rt::String*)>
{
};
struct ProgressNotification : rt::TypedDelegate<void()>
{
};
// The level name of a record of the game data's level sets, as the data upgrade reads it.
struct ProgressLevelNameSelector : rt::TypedDelegate<rt::String*(LevelSetRecord*)>
{
};

// The completions of cloud reads, one per value type: the caller's default and callback. A value
// text is parsed with the type's try-parse (a failed parse gives the type's zero); an error gives the
// default. The key test answers whether the text differs from the cloud-deleted marker.
struct ProgressCloudIntRead : rt::Object
{
    int32_t m_default;
    ProgressIntCallback* m_callback;
    void OnValue(rt::String* key, rt::String* text);
    void OnError();
};
struct ProgressCloudBoolRead : rt::Object
{
    bool m_default;
    ProgressBoolCallback* m_callback;
    void OnValue(rt::String* key, rt::String* text);
    void OnError();
};
struct ProgressCloudFloatRead : rt::Object
{
    float m_default;
    ProgressFloatCallback* m_callback;
    void OnValue(rt::String* key, rt::String* text);
    void OnError();
};
struct ProgressCloudStringRead : rt::Object
{
    rt::String* m_default;
    ProgressStringCallback* m_callback;
    void OnValue(rt::String* key, rt::String* text);
    void OnError();
};
struct ProgressCloudHasRead : rt::Object
{
    ProgressBoolCallback* m_callback;
    void OnValue(rt::String* key, rt::String* text);
    void OnError();
};

// The level names the progress totals and the data upgrade walk: per episode, the sandbox list and
// the third level list of the game data.
struct ProgressLevelLists : rt::Object
{
    rt::List<rt::List<rt::String*>*>* m_episodes;
    rt::List<rt::String*>* m_sandbox;
    rt::List<rt::String*>* m_third;
    // The sandbox list's identifiers and item counts, beside its names (null when the source gives none).
    rt::List<rt::String*>* m_sandboxIds;
    rt::List<int32_t>* m_sandboxItemCounts;
};

struct GameProgress : TorvoEngine::MonoBehaviour
{
    // The game data of the game session, copied when the component wakes; the level totals and the
    // data upgrade walk its level lists.
    GameData* m_gameData;

    static constexpr int32_t kLocal = 1;
    static constexpr int32_t kCloud = 2;

    static inline ProgressNotification* s_secondBalanceChanged = nullptr;
    // Raised when the machine stock changes (an addition, a granted spend).
    static inline ProgressNotification* s_progressChanged = nullptr;
    static inline ProgressNotification* s_autoSaved = nullptr;
    static inline GameProgress* s_instance = nullptr;
    static inline SecureKeyValueStore* s_store = nullptr;
    static inline rt::String* s_profileName = nullptr;
    static inline bool s_autoSaveEnabled = false;
    static inline bool s_isReady = false;
    // The backend synchronisation component added to the progress object when it wakes.
    static inline BackendSyncComponent* s_backendSync = nullptr;
    // The level-name selector of the data upgrade, made on first use and kept.
    static inline ProgressLevelNameSelector* s_levelNameSelector = nullptr;
    // The retry of a failed automatic save: failures in a row and the real time of the next try.
    static inline int32_t s_failedAutoSaves = 0;
    static inline float s_nextAutoSaveTime = 0.0f;
    // Settings: the pass phrase of the default profile and the fixed text in profiles' pass
    // phrases (null: the built-in defaults).
    static inline rt::String* s_defaultPassPhrase = nullptr;
    static inline rt::String* s_profilePassText = nullptr;

    static int32_t GetInt(rt::String* key, int32_t defaultValue, int32_t storage,
                          ProgressIntCallback* callback);
    static bool GetBool(rt::String* key, bool defaultValue, int32_t storage, ProgressBoolCallback* callback);
    static float GetFloat(rt::String* key, float defaultValue, int32_t storage,
                          ProgressFloatCallback* callback);
    static rt::String* GetString(rt::String* key, rt::String* defaultValue, int32_t storage,
                                 ProgressStringCallback* callback);
    static bool HasKey(rt::String* key, int32_t storage, ProgressBoolCallback* callback);
    static void SetInt(rt::String* key, int32_t value, int32_t storage);
    static void SetBool(rt::String* key, bool value, int32_t storage);
    static void SetFloat(rt::String* key, float value, int32_t storage);
    static void SetString(rt::String* key, rt::String* value, int32_t storage);
    static void DeleteKey(rt::String* key, int32_t storage);
    // The collected counts of the two collectible kinds (local store) and their totals in the game.
    static constexpr const char* kCollectedCountAKey = "collectibles_a_collected";
    static constexpr const char* kCollectedCountBKey = "collectibles_b_collected";
    static int32_t GetCollectedCountA()
    {
        return GetInt(rt::StringNew(kCollectedCountAKey), 0, kLocal, nullptr);
    }
    static int32_t GetCollectedCountB()
    {
        return GetInt(rt::StringNew(kCollectedCountBKey), 0, kLocal, nullptr);
    }
    static void IncrementCollectedCountA()
    {
        SetInt(rt::StringNew(kCollectedCountAKey), GetCollectedCountA() + 1, kLocal);
    }
    static void IncrementCollectedCountB()
    {
        SetInt(rt::StringNew(kCollectedCountBKey), GetCollectedCountB() + 1, kLocal);
    }
    static int32_t get_CollectibleTotalA() { return 45; }
    // The player's choice to record gameplay (local store; false when never stored).
    static constexpr const char* kRecordingEnabledKey = "gameplay_recording_enabled";
    static bool GetRecordingEnabled()
    {
        return GetBool(rt::StringNew(kRecordingEnabledKey), false, kLocal, nullptr);
    }
    static void SetRecordingEnabled(bool on) { SetBool(rt::StringNew(kRecordingEnabledKey), on, kLocal); }
    static int32_t get_CollectibleTotalB() { return 15; }
    // The cloud side of the typed access: reads start only with a callback; writes send text.
    static void CloudRead(rt::String* key, rt::Object* completion, int32_t kind);
    static void CloudWrite(rt::String* key, rt::String* text);

    static bool Save();
    static void Load();
    static void DeleteAll();
    static void EnableAutoSave() { s_autoSaveEnabled = true; }
    static void MarkNotReady() { s_isReady = false; }
    static bool get_IsReady() { return s_isReady; }
    static void set_IsReady(bool ready) { s_isReady = ready; }
    static BackendSyncComponent* get_BackendSync() { return s_backendSync; }
    static void set_BackendSync(BackendSyncComponent* component) { s_backendSync = component; }
    // The selector of level names (made on first use) and its function.
    static ProgressLevelNameSelector* GetLevelNameSelector();
    static rt::String* SelectLevelName(LevelSetRecord* record);
    // The completion adapters: a stored boolean callback of a bool read or of a key test called with
    // true or with false, so that an asynchronous result can be handed on as a plain boolean (a null
    // completion or callback does nothing).
    static void CompleteBoolReadTrue(ProgressCloudBoolRead* completion);
    static void CompleteBoolReadFalse(ProgressCloudBoolRead* completion);
    static void CompleteKeyTestTrue(ProgressCloudHasRead* completion);
    static void CompleteKeyTestFalse(ProgressCloudHasRead* completion);
    // The component is live and holds live game data.
    static bool get_IsAvailable();
    static void SetProfile(rt::String* profileName);
    // The store file name of a profile: the name when it is one plain file-name component, else an
    // encoding of it (safe names map unchanged).
    static rt::String* ProfileFileName(rt::String* profileName);
    static void InitializeNewProgress();
    // The unopened reward boxes of a box type (local store): the count, and one fewer (not below 0).
    static constexpr const char* kBoxCountFormat = "RewardBoxCount_%d";
    static int32_t GetBoxCount(int32_t boxType);
    static void DecrementBoxCount(int32_t boxType);
    // Rewards (GameProgressRewards.cpp, local store): the reward currency (the spend currency's key),
    // collectible items by name (a count above 0 sets the collectibles-unlocked flag and adds to the
    // items' total), and desserts, the held items (AddItems, UseItems): added to a kind's count and the
    // held total (setting the first-item flag), consumed up to the count (the removed number moves from
    // the held to the used, fed, total).
    static void AddRewardCurrency(int32_t amount);
    static void AddItemCount(rt::String* item, int32_t count);
    static int32_t GetItemCountOf(rt::String* item);
    static void AddDesserts(rt::String* key, int32_t count);
    static int32_t ConsumeDesserts(rt::String* key, int32_t count);
    static int32_t GetDessertCount(rt::String* key);
    static int32_t GetDessertsFed();
    static int32_t GetDessertsHeld();
    static bool HasDesserts();
    // Per-level collectible items (local store), keyed by the mode text and the item's key: the state
    // (0 never, 1 collected without reward, 2 with reward); a collection writes 1 or 2, and the first
    // one also counts the item for the mode; collected means a state above 0.
    static int32_t GetLevelItemState(rt::String* mode, rt::String* key);
    static void CollectLevelItem(rt::String* mode, rt::String* key, bool withReward);
    // Marks the item collected (state 1) and counts it, once: a collected item keeps its state.
    static void RecordLevelItem(rt::String* mode, rt::String* key);
    static bool IsLevelItemCollected(rt::String* mode, rt::String* key);
    static int32_t GetLevelItemCount(rt::String* mode);
    static void UpgradeProgress();

    // The level lists of the game data (null: none) and the level names of one episode; the
    // component installs the readers of its game data when it wakes (tests install their own).
    static inline ProgressLevelLists* (*s_levelSource)() = nullptr;
    static inline rt::List<rt::String*>* (*s_episodeObjectNames)(int32_t episode) = nullptr;
    static ProgressLevelLists* LevelLists() { return s_levelSource ? s_levelSource() : nullptr; }
    static rt::List<rt::String*>* EpisodeObjectNames(int32_t e)
    {
        return s_episodeObjectNames ? s_episodeObjectNames(e) : nullptr;
    }
    // The application version of the build configuration; a missing one counts as empty (logged).
    static rt::String* AppVersionText();
    static void RequestBundleReset();

    // The story book's range of spreads ever opened (local store).
    static constexpr const char* kStoryHighestKey = "StoryHighestSpread";
    static constexpr const char* kStoryLowestKey = "StoryLowestSpread";
    static int32_t GetStoryHighest() { return GetInt(rt::StringNew(kStoryHighestKey), 0, kLocal, nullptr); }
    static void SetStoryHighest(int32_t v) { SetInt(rt::StringNew(kStoryHighestKey), v, kLocal); }
    static int32_t GetStoryLowest() { return GetInt(rt::StringNew(kStoryLowestKey), 1000000, kLocal, nullptr); }
    static void SetStoryLowest(int32_t v) { SetInt(rt::StringNew(kStoryLowestKey), v, kLocal); }

    // --- the cloud sync's sandbox items and prefixed numbers ---
    // A sandbox level's found item d: the int under the level name, this infix and the item's suffix
    // (1 found, 2 found and flagged). A newly found item adds 1 to the level's star count.
    static constexpr const char* kSandboxItemInfix = "_found_";
    static constexpr const char* kPrefixedIntPrefix = "Number_";
    static int32_t GetSandboxItem(rt::String* name, rt::String* suffix);
    // 0 becomes 2 (flag) or 1 and counts the item; 1 becomes 2 when flag is true; 2 stays.
    static void MarkSandboxItem(rt::String* name, rt::String* suffix, bool flag);
    static int32_t GetPrefixedInt(rt::String* name);
    static void SetPrefixedInt(rt::String* name, int32_t value);
    // --- end of the cloud sync's keys ---

    // Key families.
    static bool GetPrefixedFlag(rt::String* name);
    static void SetPrefixedFlag(rt::String* name, bool value);
    // An entry's state number (kEntryStatePrefix + name): 0 (never set) becomes 2, any other stays.
    static constexpr const char* kEntryStatePrefix = "EntryState_";
    static int32_t GetEntryState(rt::String* name);
    static void EnsureEntryState(rt::String* name);
    // The per-kind counters (kKindCounterPrefix + the kind's number).
    static constexpr const char* kKindCounterPrefix = "KindCounter_";
    static int32_t GetKindCounter(int32_t kind);
    static void AddToKindCounter(int32_t kind, int32_t amount);
    static bool GetMark(rt::String* name);
    static void SetMark(rt::String* name, bool value);
    static int32_t GetState(rt::String* name);
    static void SetState(rt::String* name, int32_t value);
    static void EnsureState(rt::String* name);
    static bool IsSeen(rt::String* name);
    static void MarkSeen(rt::String* name);
    static bool GetPairFlag(rt::String* first, rt::String* second);
    static void SetPairFlag(rt::String* first, rt::String* second, bool value);
    static void SetSuffixedValueOne(rt::String* name);
    // A level's count per kind (0 to 5: the first three kinds of a normal level, the other three of a
    // fifth level) under the kind's name and the level name; read, and add 1.
    static constexpr const char* kKindNames[6] = {"Goal", "Time", "Parts", "BonusGoal", "BonusTime", "BonusParts"};
    static int32_t GetKindCount(int32_t kind, rt::String* name);
    static void IncrementKindCount(int32_t kind, rt::String* name);
    static bool IsSuffixedValueOne(rt::String* name);
    static void SetSecondSuffixedValueOne(rt::String* name);
    static bool IsSecondSuffixedValueOne(rt::String* name);
    static bool GetSuffixedBool(rt::String* name);
    static void SetSuffixedBool(rt::String* name, bool value);
    static int32_t GetSuffixedInt(rt::String* name);
    static bool HasSuffixedFloat(rt::String* name);
    static float GetSuffixedFloat(rt::String* name);
    static void SetSuffixedFloat(rt::String* name, float value);
    static bool IsIndexedCountAboveZero(rt::String* name, int32_t index);
    static bool IsIndexedCountAboveOne(rt::String* name, int32_t index);
    static void SetIndexedCountOne(rt::String* name, int32_t index);
    static void SetIndexedResult(rt::String* name, int32_t index, bool achieved, bool improved);
    static bool GetCellFlag(int32_t x, int32_t y);
    static void SetCellFlag(int32_t x, int32_t y, bool value);
    static void Collect(rt::String* owner, rt::String* id, bool improved);
    static int32_t GetCollected(rt::String* owner, rt::String* id);
    static bool IsCollected(rt::String* owner, rt::String* id);
    static int32_t MarkFound(rt::String* owner, rt::String* id);
    static bool IsFound(rt::String* owner, rt::String* id);
    static int32_t GetIndexedSetting(int32_t index);
    static void SetIndexedSetting(int32_t index, int32_t value);
    static int32_t GetExtraParts(int32_t type);
    static void SetExtraParts(int32_t type, int32_t value);
    static int32_t GetPartTotal(int32_t type);
    static int32_t GetModeExtraParts(rt::String* mode, int32_t type);
    static void SetModeExtraParts(rt::String* mode, int32_t type, int32_t value);
    static int32_t GetModePartTotal(rt::String* mode, int32_t type);
    static void AddParts(int32_t type, int32_t delta, bool asExtra);
    static void AddModeParts(rt::String* mode, int32_t type, int32_t delta, bool asExtra);
    static rt::String* PairKey(rt::String* a, rt::String* b);
    static void DeletePairKey(rt::String* a, rt::String* b);
    // The pair values: int, float, bool and string (defaults 0, 0, false and null).
    template <class T> static T GetPairValue(rt::String* a, rt::String* b);
    template <class T> static void SetPairValue(rt::String* a, rt::String* b, T value);
    static int32_t GetEnumCountA(rt::String* name, rt::String* kind);
    static void IncrementEnumCountA(rt::String* name, rt::String* kind);
    static int32_t GetEnumCountB(rt::String* value);
    static void AddEnumCountB(rt::String* value, int32_t delta);
    static void DecrementEnumCountB(rt::String* value);

    // Fixed keys: versions, counters A to G (0 to 6), balances, capped counts, values, items, flags.
    static rt::String* GetInstallBuild();
    static rt::String* GetLastBuild();
    static int32_t GetCounter(int32_t which);
    static void SetCounter(int32_t which, int32_t value);
    static void AddToCounter(int32_t which, int32_t amount);
    static int32_t GetCounterA() { return GetCounter(0); }
    static int32_t GetCounterB() { return GetCounter(1); }
    static int32_t GetCounterC() { return GetCounter(2); }
    static int32_t GetCounterD() { return GetCounter(3); }
    static int32_t GetCounterE() { return GetCounter(4); }
    static int32_t GetCounterF() { return GetCounter(5); }
    static int32_t GetCounterG() { return GetCounter(6); }
    static void SetCounterA(int32_t v) { SetCounter(0, v); }
    static void SetCounterB(int32_t v) { SetCounter(1, v); }
    static void SetCounterC(int32_t v) { SetCounter(2, v); }
    static void SetCounterD(int32_t v) { SetCounter(3, v); }
    static void SetCounterE(int32_t v) { SetCounter(4, v); }
    static void SetCounterG(int32_t v) { SetCounter(6, v); }
    static void AddToCounterA(int32_t a) { AddToCounter(0, a); }
    static void AddToCounterB(int32_t a) { AddToCounter(1, a); }
    static void AddToCounterC(int32_t a) { AddToCounter(2, a); }
    static void AddToCounterD(int32_t a) { AddToCounter(3, a); }
    static void AddToCounterE(int32_t a) { AddToCounter(4, a); }
    static void AddToCounterF(int32_t a) { AddToCounter(5, a); }
    static void AddToCounterG(int32_t a) { AddToCounter(6, a); }
    static int32_t GetBalance();
    static void SetBalance(int32_t value);
    static bool TrySpendBalance(int32_t amount);
    // The reward machine's point stock: read, add (held at 0 to the largest int) and spend when it holds
    // enough (a spend below 1 is refused: it would credit the stock).
    static int32_t GetStock();
    static void AddStock(int32_t amount);
    static bool TrySpendStock(int32_t amount);
    static void add_ProgressChanged(ProgressNotification* handler);
    static void remove_ProgressChanged(ProgressNotification* handler);
    static void AddToStoredCount(int32_t amount);
    // How often the experience source was granted for the level (each source pays once per level).
    static int32_t GetTierGrantCount(int32_t source, rt::String* levelKey);
    static void IncrementTierGrantCount(int32_t source, rt::String* levelKey);
    static int32_t GetSecondBalance();
    static void SetSecondBalance(int32_t value);
    static void AddToSecondBalance(int32_t amount);
    static bool TrySpendSecondBalance(int32_t amount);
    static int32_t GetHintCount();
    static void IncrementHintCount();
    static int32_t GetCappedCountA();
    static void IncrementCappedCountA();
    static int32_t get_CappedCountAMax() { return 45; }
    static int32_t GetCappedCountB();
    static void IncrementCappedCountB();
    static void TouchCappedCountB();
    static int32_t get_CappedCountBMax() { return 15; }
    static int32_t GetValueI();
    static void SetValueI(int32_t value);
    static int32_t GetValueJ();
    static void SetValueJ(int32_t value);
    static int32_t GetValueK();
    static void SetValueK(int32_t value);
    static int32_t GetItemsInStock();
    static int32_t GetItemsUsed();
    static void SetItemsUsed(int32_t value);
    static bool GetFlagL();
    static void SetFlagL(bool value);
    static bool GetFlagM();
    static void SetFlagM(bool value);
    static bool GetFlagN();
    static void SetFlagN(bool value);
    static bool IsUnlockAllA();
    static bool IsUnlockAllB();
    static rt::Array<rt::String*>* GetNameList();
    static void SetNameList(rt::Array<rt::String*>* names);
    static int32_t GetItemCount(rt::String* key);
    static void SetItemCount(rt::String* key, int32_t value);
    static void AddItems(rt::String* key, int32_t amount);
    static void UseItems(rt::String* key, int32_t amount);
    static void MoveToUsed(int32_t amount);

    // Derived queries.
    static int32_t SumStars(rt::List<rt::String*>* levelNames);
    static int32_t GetTotalStars();
    static bool IsOldEnough();

    // The level completion's records: a counter per key number (added with clamping to the int32
    // range), a level flag per key, and a key marked once.
    static void AddToIndexedCounter(int32_t key, int32_t amount, int32_t storage);
    static int32_t GetIndexedCounter(int32_t key, int32_t storage);
    static void SetLevelFlag(rt::String* key, bool value);
    static bool IsLevelFlagSet(rt::String* key);
    static void MarkKeyIfUnset(rt::String* key);
    // A row of an episode's level list unlocked since the selection screen last showed it.
    static bool IsRowJustUnlocked(int32_t episode, int32_t row);
    static void SetRowJustUnlocked(int32_t episode, int32_t row, bool value);
    // True while build option 11 is off; with it on, the bool of the one stored-flag key.
    static constexpr const char* kStoredFlagKey = "stored_flag";
    static bool GetStoredFlag();
    // The cloud copy of the progress store is ready: the cloud sync's store of it is open with its data
    // (set as the sync opens it, cleared as it lets it go).
    static inline bool s_cloudStoreReady = false;
    static bool get_IsCloudStoreReady() { return s_cloudStoreReady; }

    void Awake();
    void Update();
    void OnApplicationPause(bool paused);
    void OnDestroy();
    void OnModeChanged(ModeChangedEvent event);

    static void RegisterClass(rt::Image* image);
};
