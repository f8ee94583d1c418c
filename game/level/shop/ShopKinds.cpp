/*
 * Maps the shop's kind numbers to names and back, and sorts product kinds into families. Names are
 * looked up by table position and parsed by a search of the same table, so the two directions
 * agree. The family tests use bare numbers that depend on the order of the product table.
 */
#include "game/level/shop/ShopKinds.h"

#include <strings.h>

namespace
{
// A name's position is its kind number: "UnlockB" is 23 and "BundleHuge" 41. Inserting or moving a
// name shifts the kinds after it and breaks the number ranges below.
const char* const kKindNames[shop::kKindCount] = {
    "None",          "LegacyUnlock",   "UnlockA",        "PowerUp1Small",  "PowerUp1Medium", "PowerUp1Large",
    "PowerUp1Huge",  "PowerUp1Spare",  "PowerUp2Small",  "PowerUp2Medium", "PowerUp2Large",  "PowerUp2Huge",
    "PowerUp2Spare", "PowerUp3Small",  "PowerUp3Medium", "PowerUp3Large",  "PowerUp3Huge",   "PowerUp3Spare",
    "PowerUp4Small", "PowerUp4Medium", "PowerUp4Large",  "PowerUp4Huge",   "PowerUp4Spare",  "UnlockB",
    "BundleSmall",   "BundleMedium",   "BundleLarge",    "SessionSlotsA",  "SessionSlotsB",  "CollectibleBox",
    "SessionSlotsC", "PowerUp5Small",  "PowerUp5Medium", "PowerUp5Large",  "PowerUp5Huge",   "PowerUp5Spare",
    "CoinPack1",     "CoinPack2",      "CoinPack3",      "CoinPack4",      "CoinPack5",      "BundleHuge",
    "StarterOffer",  "PowerUp1Single", "PowerUp2Single", "PowerUp3Single", "PowerUp4Single", "PowerUp5Single",
    "OfferCoinsA",   "OfferStoreA",    "OfferStoreB",    "OfferCoinsB",    "OfferStoreC",    "OfferStoreD",
    "OfferStoreE",   "CoinPackB1",     "CoinPackB2",     "CoinPackB3",     "CoinPackB4",     "CoinPackB5",
};
const char* const kItemKindNames[shop::kItemKindCount] = {
    "None",     "PowerUp1", "PowerUp2", "PowerUp3", "PowerUp4",
    "PowerUp5", "Coins",    "Tickets",  "Stickers", "Trophy",
};
// There is no "None" here, so 0 is a real reward kind.
const char* const kRewardKindNames[shop::kRewardKindCount] = {"Chest", "Spin", "Gift", "Season"};

int32_t Parse(const char* name, const char* const* names, int32_t count)
{
    if (name == nullptr)
        return -1;
    // Whole names are compared: "coins" finds item kind 6, "coin" finds nothing and gives -1.
    for (int32_t i = 0; i < count; ++i)
        if (strcasecmp(name, names[i]) == 0)
            return i;
    return -1;
}
} // namespace

const char* shop::KindName(int32_t kind)
{
    // The lower bound matters because a failed parse gives -1, which comes back here as null.
    return kind >= 0 && kind < kKindCount ? kKindNames[kind] : nullptr;
}

const char* shop::ItemKindName(int32_t itemKind)
{
    return itemKind >= 0 && itemKind < kItemKindCount ? kItemKindNames[itemKind] : nullptr;
}

const char* shop::RewardKindName(int32_t rewardKind)
{
    return rewardKind >= 0 && rewardKind < kRewardKindCount ? kRewardKindNames[rewardKind] : nullptr;
}

int32_t shop::ParseKind(const char* name)
{
    return Parse(name, kKindNames, kKindCount);
}

int32_t shop::ParseItemKind(const char* name)
{
    return Parse(name, kItemKindNames, kItemKindCount);
}

int32_t shop::ParseRewardKind(const char* name)
{
    return Parse(name, kRewardKindNames, kRewardKindCount);
}

bool shop::IsStoreKind(int32_t kind)
{
    // These are exactly the unlocks 2 and 23, the coin pack kinds and the store reward offers, so
    // a change to either of those families belongs here too. Kinds 48 and 51 lie between store
    // offers but are left out.
    return kind == 2 || kind == 23 || (kind >= 36 && kind <= 40) || kind == 42 || kind == 49 || kind == 50 ||
           (kind >= 52 && kind <= 59);
}

int32_t shop::PowerUpOf(int32_t kind)
{
    // Each range stops before the family's "Spare" kind (7, 12, 17, 22, 35), which therefore gives
    // 0.
    if (kind >= 3 && kind <= 6)
        return 1;
    if (kind >= 8 && kind <= 11)
        return 2;
    if (kind >= 13 && kind <= 16)
        return 3;
    if (kind >= 18 && kind <= 21)
        return 4;
    if (kind >= 31 && kind <= 34)
        return 5;
    // The single packs run in power-up order: 43 gives 1 and 47 gives 5.
    if (kind >= 43 && kind <= 47)
        return kind - 42;
    return 0;
}

bool shop::IsPowerUpKind(int32_t kind)
{
    return PowerUpOf(kind) != 0;
}

bool shop::IsCoinPackKind(int32_t kind)
{
    // The starter offer, 42, counts as a coin pack.
    return (kind >= 36 && kind <= 40) || kind == 42 || (kind >= 55 && kind <= 59);
}

bool shop::IsStoreRewardOffer(int32_t kind)
{
    return kind == 49 || kind == 50 || (kind >= 52 && kind <= 54);
}

bool shop::IsBundleKind(int32_t kind)
{
    // Kind 41 sits apart from the other three bundles, so one range would not do.
    return kind == 24 || kind == 25 || kind == 26 || kind == 41;
}
