// The game's resource reports to analytics: a resource gained (then the balances), a resource spent (then
// the balances), the coin and item gains built from their parameters, and the balances event of nine
// counts of the player's progress. Every report returns at once while the build has analytics off.
#pragma once

#include "game/services/AnalyticsEvents.h"

namespace TorvoEngine
{
struct Object;
}

struct AnalyticsReporter : rt::Object
{
    static constexpr const char* kGainedEvent = "ResourceGained";
    static constexpr const char* kSpentEvent = "ResourceSpent";
    static constexpr const char* kBalancesEvent = "Balances";
    // Parameter keys, one text per role.
    static constexpr const char* kCurrencyKey = "currency";
    static constexpr const char* kFlowKey = "flow";
    static constexpr const char* kAmountKey = "amount";
    static constexpr const char* kItemKey = "item";
    static constexpr const char* kModeKey = "mode";
    static constexpr const char* kModeIdKey = "mode_id";
    static constexpr const char* kBoostKey = "boost";
    static constexpr const char* kSpendItemKey = "spend_item";
    static constexpr const char* kCategoryKey = "category";
    // Fixed values.
    static constexpr const char* kCoins = "coins";
    static constexpr const char* kGainFlow = "gain";
    static constexpr const char* kItemFlow = "item_gain";
    static constexpr const char* kPowerUpFlow = "powerup_gain";
    static constexpr const char* kBoostOn = "boosted";
    static constexpr const char* kBoostOff = "plain";
    static constexpr const char* kShopCategory = "shop";
    // The item flow report: its flow kind and second label, and the level identifier outside mode 4.
    static constexpr const char* kItemFlowKind = "item_flow";
    static constexpr const char* kItemFlowLabelKey = "label";
    static constexpr const char* kItemFlowLabel = "level";
    static constexpr const char* kNoLevel = "none";
    // The collection counts (one entry a category: the prefix and the category's size, the number
    // collected) and the object report of the debug screen.
    static constexpr const char* kCollectionEvent = "CollectionCounts";
    static constexpr const char* kCategoryPrefixes[3] = {"common_of_", "rare_of_", "epic_of_"};
    static constexpr const char* kObjectEvent = "ObjectEvent";
    static constexpr const char* kObjectKey = "object";
    static constexpr const char* kValueKey = "value";
    // The report of a custom part coming into the player's collection.
    static constexpr const char* kCollectionReportEvent = "CustomPartUnlocked";

    static bool IsEnabled();
    static void ReportEvent(AnalyticsParameters* parameters);
    static void ReportSimpleEvent(AnalyticsParameters* parameters);
    static void ReportCoinGain(rt::String* item, int32_t amount);
    // An event of its own name with one integer value (under the amount key), when analytics is on.
    static void ReportLevelEvent(rt::String* name, int32_t value);
    static void ReportItemGained(rt::String* name, rt::String* type, int32_t amount);
    // The balances event: the coin balance, the five power-up counts (D, B, C, E, A), the second
    // balance, the total stars and the number of custom parts collected.
    static void ReportBalances();
    // The mode (the session's mode kind by name) and, for mode kind 4 only, its identifier.
    static void AddMode(AnalyticsParameters* parameters);
    static rt::String* Amount(int32_t amount);
    // An item moving (the fixed flow kind and label, the amount, the item, the mode by name and the level
    // identifier: the mode identifier in mode 4, a fixed text otherwise), sent as a progress report (then
    // the balances).
    static void ReportItemFlow(rt::String* item, int32_t amount);
    // For the collectible categories 1 to 3: the category's size in its key, the number collected.
    static void ReportCollectionCounts();
    // An object's name and a value.
    static void ReportObjectEvent(TorvoEngine::Object* object, rt::String* value);
    // A collection's parameters under the collection report's name, then the balances.
    static void ReportCollection(AnalyticsParameters* parameters);

    static void RegisterClass(rt::Image* image);
};
