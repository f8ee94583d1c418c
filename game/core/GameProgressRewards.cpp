/*
 * Keeps reward currency, counted reward items and desserts in the progress store. Currency and
 * reward items use the local Get and Set helpers: a value is read, raised with a clamped sum and
 * written back. The dessert methods hold no data of their own and forward to the class's general
 * item methods.
 */
#include <algorithm>
#include <string>

#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"

namespace
{
// The progress keys of rewards (local store).
constexpr const char* kCollectiblesUnlockedKey = "CollectiblesUnlocked"; // the loot tables read it too
// Ends in an underscore, so no item name can build a key equal to the total's key below.
constexpr const char* kItemPrefix = "RewardItem_";
constexpr const char* kItemTotalKey = "RewardItemTotal";

rt::String* Key(const char* prefix, rt::String* name)
{
    return rt::StringNew((std::string(prefix) + rt::StringToUtf8(name)).c_str());
}
int32_t Get(rt::String* key) { return GameProgress::GetInt(key, 0, GameProgress::kLocal, nullptr); }
void Set(rt::String* key, int32_t value) { GameProgress::SetInt(key, value, GameProgress::kLocal); }
// Adds in 64 bits, then clamps: 2147483647 + 1 stays 2147483647 instead of wrapping negative.
int32_t AddClamped(int32_t a, int32_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}
} // namespace

// A negative amount is accepted and lowers the balance.
void GameProgress::AddRewardCurrency(int32_t amount)
{
    rt::String* key = RT_STR(game::kBalanceKey);
    Set(key, AddClamped(Get(key), amount));
}

void GameProgress::AddItemCount(rt::String* item, int32_t count)
{
    // Returns before the unlock flag is touched, so an empty grant does not unlock collectibles.
    if (count <= 0 || item == nullptr)
        return;
    if (!GetBool(RT_STR(kCollectiblesUnlockedKey), false, kLocal, nullptr))
        SetBool(RT_STR(kCollectiblesUnlockedKey), true, kLocal);
    rt::String* key = Key(kItemPrefix, item);
    Set(key, AddClamped(Get(key), count));
    Set(RT_STR(kItemTotalKey), AddClamped(Get(RT_STR(kItemTotalKey)), count));
}

int32_t GameProgress::GetItemCountOf(rt::String* item) { return item != nullptr ? Get(Key(kItemPrefix, item)) : 0; }

// Desserts are the progress store's held items: the count of the kind's key, the stock (held total),
// the used total (fed) and the first-item flag (has desserts).
void GameProgress::AddDesserts(rt::String* key, int32_t count)
{
    if (key != nullptr)
        AddItems(key, count);
}

int32_t GameProgress::ConsumeDesserts(rt::String* key, int32_t count)
{
    if (count <= 0 || key == nullptr)
        return 0;
    const int32_t before = GetItemCount(key);
    UseItems(key, count);
    // Reports what really left the store: if 5 are asked for and the count falls from 3 to 0, the
    // result is 3.
    return before - GetItemCount(key);
}

int32_t GameProgress::GetDessertCount(rt::String* key) { return key != nullptr ? GetItemCount(key) : 0; }
int32_t GameProgress::GetDessertsFed() { return GetItemsUsed(); }
int32_t GameProgress::GetDessertsHeld() { return GetItemsInStock(); }
// Reads a stored flag, not the current stock.
bool GameProgress::HasDesserts() { return GetBool(RT_STR(game::kFirstItemKey), false, kLocal, nullptr); }
