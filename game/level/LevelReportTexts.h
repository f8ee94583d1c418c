// The fixed texts of the level's analytics reports and vehicle achievements: event names, parameter
// keys, the fixed values of the offer report, the progress keys of the first play and the achievement
// keys with the part tags that choose their categories.
#pragma once

#include <cstdint>

namespace game
{
// Parameter keys, one per role.
inline constexpr const char* kReportModeKey = "mode";
inline constexpr const char* kReportProgressKey = "progress";
inline constexpr const char* kReportEditionKey = "edition";
inline constexpr const char* kReportTotalStarsKey = "total_stars";
inline constexpr const char* kReportPartCountKey = "parts";
inline constexpr const char* kReportEditCountKey = "edits";
inline constexpr const char* kReportVehicleKey = "vehicle";
inline constexpr const char* kReportTimeKey = "time";
inline constexpr const char* kReportCounterKey = "count";
// The two values copied from the analytics component's shared parameters, when present.
inline constexpr const char* kReportSharedKeys[2] = {"test_group", "install_source"};

// The edition the summary names.
inline constexpr const char* kReportEditionText = "standard";

// Events of the level.
inline constexpr const char* kLevelSummaryEvent = "level_summary";
inline constexpr const char* kLevelFirstPlayEvent = "level_first_play";
inline constexpr const char* kLevelRunEvent = "level_run";
inline constexpr const char* kLevelPartCountEvent = "level_part_count";
inline constexpr const char* kLevelTimeEvent = "level_time";
inline constexpr const char* kLevelTimeEventA = "level_time_a";
inline constexpr const char* kLevelTimeEventB = "level_time_b";
inline constexpr const char* kLevelTimeEventC = "level_time_c";
inline constexpr const char* kLevelHintEvent = "level_hint";
// The power-ups' use at the start of a run (counters B to E) and the use of counter A.
inline constexpr const char* kGlueUseEvent = "power_up_glue";
inline constexpr const char* kCoreComponentUseEvent = "power_up_core_component";
inline constexpr const char* kBoostUseEvent = "power_up_boost";
inline constexpr const char* kCoreAttachmentUseEvent = "power_up_core_attachment";
inline constexpr const char* kCounterAUseEvent = "counter_a_use";

// The offer report: six parameters, the item's name, four fixed values and the mode.
inline constexpr const char* kOfferEvent = "item_offer";
inline constexpr const char* kOfferItemKey = "item";
inline constexpr const char* kOfferPlacementKey = "placement";
inline constexpr const char* kOfferPlacementValue = "level";
inline constexpr const char* kOfferKindKey = "kind";
inline constexpr const char* kOfferKindValue = "single_item";
inline constexpr const char* kOfferSpecialKindValue = "special_bundle";
inline constexpr const char* kOfferActionKey = "action";
inline constexpr const char* kOfferActionValue = "shown";
inline constexpr const char* kOfferStoreKey = "store";
inline constexpr const char* kOfferStoreValue = "in_game";
inline constexpr const char* kSpecialOfferItem = "special_offer";
// Item code of the offer that follows the use of counter A.
inline constexpr int32_t kCounterAOfferCode = 43;

// A collected dessert: the item event with the item's name, where it came from and the count.
inline constexpr const char* kItemGainedEvent = "item_gained";
inline constexpr const char* kItemNameKey = "item";
inline constexpr const char* kItemSourceKey = "source";
inline constexpr const char* kItemSourceDessert = "dessert";
inline constexpr const char* kItemCountKey = "count";

// The stored flag of a level's first play: prefix + level name.
inline constexpr const char* kFirstPlayPrefix = "first_play_";

// Vehicle achievements: the part count, and per category (a part tag) the number of distinct part
// types that carry the tag.
inline constexpr const char* kPartCountAchievement = "achievement_vehicle_parts";
inline constexpr const char* kVehicleCategoryTags[4] = {"Wheel", "Engine", "Wing", "Light"};
inline constexpr const char* kVehicleCategoryAchievements[4] = {
    "achievement_wheel_kinds", "achievement_engine_kinds", "achievement_wing_kinds",
    "achievement_light_kinds"};
// More desserts in stock than the achievement's threshold.
inline constexpr const char* kDessertAchievement = "achievement_desserts";
} // namespace game
