#include <algorithm>
#include <string>

#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"

namespace
{
// The progress keys of rewards (local store).
constexpr const char* kCollectiblesUnlockedKey = "CollectiblesUnlocked"; // the loot tables read it too
constexpr const char* kItemPrefix = "RewardItem_";
constexpr const char* kItemTotalKey = "RewardItemTotal";
constexpr const char* kDessertPrefix = "Dessert_";
constexpr const char* kDessertsHeldKey = "DessertsHeld";
constexpr const char* kDessertsFedKey = "DessertsFed";
constexpr const char* kHasDessertsKey = "HasDesserts";

rt::String* Key(const char* prefix, rt::String* name)
{
    return rt::StringNew((std::string(prefix) + rt::StringToUtf8(name)).c_str());
}
int32_t Get(rt::String* key) { return GameProgress::GetInt(key, 0, GameProgress::kLocal, nullptr); }
void Set(rt::String* key, int32_t value) { GameProgress::SetInt(key, value, GameProgress::kLocal); }
int32_t AddClamped(int32_t a, int32_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}
} // namespace

void GameProgress::AddRewardCurrency(int32_t amount)
{
    rt::String* key = RT_STR(game::kBalanceKey);
    Set(key, AddClamped(Get(key), amount));
}

void GameProgress::AddItemCount(rt::String* item, int32_t count)
{
    if (count <= 0 || item == nullptr)
        return;
    if (!GetBool(RT_STR(kCollectiblesUnlockedKey), false, kLocal, nullptr))
        SetBool(RT_STR(kCollectiblesUnlockedKey), true, kLocal);
    rt::String* key = Key(kItemPrefix, item);
    Set(key, AddClamped(Get(key), count));
    Set(RT_STR(kItemTotalKey), AddClamped(Get(RT_STR(kItemTotalKey)), count));
}

int32_t GameProgress::GetItemCountOf(rt::String* item) { return item != nullptr ? Get(Key(kItemPrefix, item)) : 0; }

void GameProgress::AddDesserts(rt::String* key, int32_t count)
{
    if (count <= 0 || key == nullptr)
        return;
    if (!HasDesserts())
        SetBool(RT_STR(kHasDessertsKey), true, kLocal);
    rt::String* k = Key(kDessertPrefix, key);
    Set(k, AddClamped(Get(k), count));
    Set(RT_STR(kDessertsHeldKey), AddClamped(Get(RT_STR(kDessertsHeldKey)), count));
}

int32_t GameProgress::ConsumeDesserts(rt::String* key, int32_t count)
{
    if (count <= 0 || key == nullptr)
        return 0;
    rt::String* k = Key(kDessertPrefix, key);
    const int32_t have = Get(k);
    const int32_t removed = std::min(count, std::max(have, 0));
    Set(k, have - removed);
    Set(RT_STR(kDessertsFedKey), AddClamped(Get(RT_STR(kDessertsFedKey)), removed));
    Set(RT_STR(kDessertsHeldKey), std::max(Get(RT_STR(kDessertsHeldKey)) - removed, 0));
    return removed;
}

int32_t GameProgress::GetDessertCount(rt::String* key) { return key != nullptr ? Get(Key(kDessertPrefix, key)) : 0; }
int32_t GameProgress::GetDessertsFed() { return Get(RT_STR(kDessertsFedKey)); }
int32_t GameProgress::GetDessertsHeld() { return Get(RT_STR(kDessertsHeldKey)); }
bool GameProgress::HasDesserts() { return GetBool(RT_STR(kHasDessertsKey), false, kLocal, nullptr); }
