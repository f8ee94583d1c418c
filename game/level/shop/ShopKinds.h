// The shop's enumerations: the product kinds 0 to 59 (0: no product) in their families, the item kinds of
// bundles and item lists, and the live events' reward kinds. Names parse case-insensitively.
#pragma once

#include <cstdint>

namespace shop
{
constexpr int32_t kKindCount = 60;
// The member name of a product kind, null outside 0..59.
const char* KindName(int32_t kind);
// The item kinds: 1 to 5 are the five power-ups.
constexpr int32_t kItemKindCount = 10;
const char* ItemKindName(int32_t itemKind);
// The reward kinds of the live events (0, 1, 2, ...); the last one is never shown by the shop.
constexpr int32_t kRewardKindCount = 4;
const char* RewardKindName(int32_t rewardKind);
// The value whose name equals the text ignoring case; -1 when none does.
int32_t ParseKind(const char* name);
int32_t ParseItemKind(const char* name);
int32_t ParseRewardKind(const char* name);

// Store kinds are paid with real money: 2, 23, 36 to 40, 42, 49, 50 and 52 to 59.
bool IsStoreKind(int32_t kind);
bool IsPowerUpKind(int32_t kind);
// Power-up 1 to 5 of a power-up pack kind; 0 for any other kind.
int32_t PowerUpOf(int32_t kind);
bool IsCoinPackKind(int32_t kind);
bool IsStoreRewardOffer(int32_t kind);
bool IsBundleKind(int32_t kind);
} // namespace shop
