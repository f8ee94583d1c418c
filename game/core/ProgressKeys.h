// The texts of the progress keys. Stores on players' devices hold them: once shipped they never
// change, and no two families may build the same key (the found infix is shared on purpose by the
// found marks and the per-mode part totals).
#pragma once

#include <cstdint>

namespace game
{
// Prefixes, infixes and suffixes of the key families.
inline constexpr const char* kFlagPrefix = "flag_";
inline constexpr const char* kMarkPrefix = "mark_";
inline constexpr const char* kStatePrefix = "state_";
inline constexpr const char* kSeenPrefix = "seen_";
inline constexpr const char* kPairPrefix = "pair_";
inline constexpr const char* kPairInfix = "_with_";
inline constexpr const char* kCompletionSuffix = "_completed";
inline constexpr const char* kSecondCompletionSuffix = "_completed2";
inline constexpr const char* kNamedBoolSuffix = "_bool";
inline constexpr const char* kStarsSuffix = "_stars";
inline constexpr const char* kNamedFloatSuffix = "_time";
inline constexpr const char* kIndexInfix = "_goal_";
// A level's experience grants: the level key, this infix and the source number.
inline constexpr const char* kTierGrantInfix = "_xp_source_";
inline constexpr const char* kCellPrefix = "cell_";
inline constexpr const char* kCellInfix = "_y_";
inline constexpr const char* kCollectInfix = "_collect_";
inline constexpr const char* kFoundInfix = "_found_";
inline constexpr const char* kFoundCountSuffix = "_found_count";
inline constexpr const char* kIndexedSettingPrefix = "setting_";
inline constexpr const char* kExtraPartsPrefix = "extra_parts_";
inline constexpr const char* kPartTotalPrefix = "part_total_";
inline constexpr const char* kModeExtraInfix = "_mode_extra_";
// The two-place key of the pair values and the two enumeration-count families ({0}, {1}).
inline constexpr const char* kPairValueFormat = "pv_{0}_{1}";
inline constexpr const char* kEnumCountAFormat = "kind_{0}_{1}";
inline constexpr const char* kEnumCountBFormat = "item_count_{0}";

// Fixed keys.
inline constexpr const char* kDataVersionKey = "DataVersion";
inline constexpr const char* kInstallBuildKey = "InstallBuild";
inline constexpr const char* kLastBuildKey = "LastBuild";
inline constexpr const char* kDefaultBuildText = "0.0.0";
inline constexpr const char* kCounterKeys[7] = {"counter_a", "counter_b", "counter_c", "counter_d",
                                                "counter_e", "counter_f", "counter_g"};
inline constexpr const char* kBalanceKey = "balance";
inline constexpr const char* kSecondBalanceKey = "balance_2";
inline constexpr const char* kMachineStockKey = "machine_points";
inline constexpr const char* kHintCountKey = "hint_count";
inline constexpr const char* kCappedCountAKey = "capped_a";
inline constexpr const char* kCappedCountBKey = "capped_b";
inline constexpr int32_t kCappedCountAMax = 45;
inline constexpr int32_t kCappedCountBMax = 15;
inline constexpr const char* kValueIKey = "value_i";
inline constexpr const char* kValueJKey = "value_j";
inline constexpr const char* kValueKKey = "value_k";
inline constexpr int32_t kValueJDefault = 1000000;
inline constexpr int32_t kValueKDefault = -1;
inline constexpr const char* kItemsInStockKey = "items_in_stock";
inline constexpr const char* kItemsUsedKey = "items_used";
inline constexpr const char* kFirstItemKey = "first_item";
inline constexpr const char* kFlagLKey = "flag_l";
inline constexpr const char* kFlagMKey = "flag_m";
inline constexpr const char* kFlagNKey = "flag_n";
inline constexpr const char* kUnlockAllAKey = "unlock_all_a";
inline constexpr const char* kUnlockAllBKey = "unlock_all_b";
inline constexpr const char* kNameListKey = "name_list";
// The full game's purchase: the shop's one-off unlock A sets the prefixed flag of this name, and in a
// build that sells the packs the pack screen's tiles open once it is set.
inline constexpr const char* kFullGameName = "full_game";
// The date the age prompt stores (text "yyyy-MM-dd", optionally followed by a time).
inline constexpr const char* kAgeGateDateKey = "age_gate_date";
inline constexpr int32_t kAgeGateYears = 13;
inline constexpr float kNoStoredFloat = 10000.0f;
inline constexpr int32_t kIndexedSettingDefault = 6;

// A pack's unlocked flag is the mark of its identifier; its announcement is the state under this
// prefix and the identifier (0 = not announced yet).
inline constexpr const char* kPackAnnouncedPrefix = "pack_announced_";
// The fixed names used by the first run and by SetFlagM. A new store opens the game's first pack (the
// first entry of the pack table, which no predecessor or price ever opens) and counts it as announced:
// it was never shown locked, so its tile plays no unlock effect.
inline constexpr const char* kFirstPackId = "dash";
inline constexpr const char* kFirstRunMarkName = kFirstPackId;
inline constexpr const char* kFirstRunStateName = "pack_announced_dash";
inline constexpr const char* kFlagMFlagName = "flag_m_unlocked";
inline constexpr const char* kFlagMStateName = "flag_m_feature";

// The data upgrade: the current version, the prefixes of step 1 -> 2 and the settings key of step
// 2 -> 3.
inline constexpr int32_t kCurrentDataVersion = 6;
inline constexpr const char* kUpgradeBoolPrefix = "episode_unlocked_";
inline constexpr const char* kUpgradeOldStatePrefix = "episode_state_";
inline constexpr const char* kUpgradeNewStatePrefix = "episode_open_";
inline constexpr const char* kUpgradeDroppedPrefix = "episode_seen_";
inline constexpr const char* kUpgradeSettingsKey = "upgrade_notice";
inline constexpr int32_t kUpgradeEpisodeCount = 6;
} // namespace game
