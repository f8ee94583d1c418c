// The goods the shop delivers that the progress store keeps under the shop's own keys (local storage):
// reward counts by reward kind with the new-rewards flag, collectible counts by name with their total and
// the has-collectibles flag, the session-slot value of the current slot (6 until set), the one-time flags
// (unlock A is the prefixed flag of a fixed name; unlock B; the starter offer, whose setting also sets
// unlock B and unlock A where they were unset) and the remote catalogue's bundle contents.
#pragma once

#include "game/level/shop/ShopManager.h"

struct ShopGoods
{
    static constexpr const char* kRewardCountPrefix = "ShopRewardCount_";
    static constexpr const char* kNewRewardsKey = "ShopNewRewards";
    static constexpr const char* kCollectiblePrefix = "ShopCollectible_";
    static constexpr const char* kCollectibleTotalKey = "ShopCollectibleTotal";
    static constexpr const char* kHasCollectiblesKey = "ShopHasCollectibles";
    static constexpr const char* kSessionSlotPrefix = "ShopSessionSlot_";
    static constexpr int32_t kDefaultSessionSlotValue = 6;
    static constexpr const char* kUnlockBKey = "ShopUnlockB";
    static constexpr const char* kStarterOfferKey = "ShopStarterOffer";

    static int32_t GetRewardCount(int32_t rewardKind);
    static void AddRewardCount(int32_t rewardKind, int32_t count);
    static bool GetNewRewardsFlag();
    static void SetNewRewardsFlag(bool value);
    static int32_t GetCollectibleCount(rt::String* name);
    static int32_t GetCollectibleTotal();
    static void AddCollectible(rt::String* name, int32_t count);
    static int32_t GetSessionSlotValue();
    static void AddSessionSlotValue(int32_t amount);
    static bool GetUnlockB();
    static void SetUnlockB(bool value);
    static bool GetStarterOffer();
    static void SetStarterOffer(bool value);
    // Sets unlock A and marks its name new (its state becomes 2 unless the name was seen).
    static void SetUnlockA();
    // The (item kind, count) pairs of a bundle's remote catalogue entry, in its order.
    static rt::Array<ItemPair>* GetBundleItems(ShopManager* shop, int32_t kind);
    // The pairs of entry contents: names of item kinds above 0 with whole counts, in order.
    static rt::Array<ItemPair>* ItemsOfContents(rt::Dictionary<rt::String*, rt::Object*>* contents);
};
