/*
 * Reads and writes the shop's delivered goods through GameProgress, holding no state of its own.
 * Counts change by reading the stored number, adding to it and writing the sum back under the same
 * key, so each adder relies on its getter. The starter offer builds on the two unlocks. The bundle
 * functions store nothing: they turn a catalogue entry's name and text pairs into item pairs.
 */
#include "game/level/shop/ShopGoods.h"

#include <string>
#include <vector>

#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/flow/ItemCatalog.h"
#include "game/level/shop/ShopKinds.h"
#include "platform/runtime/lib/Format.h"

namespace shopgoods
{
constexpr int32_t kGoodsStorage = 1;

rt::String* GoodsKey(const char* prefix, const std::string& suffix)
{
    // Reward kind 2 gives the key "ShopRewardCount_2". The joined text is a temporary that lasts
    // until the call returns.
    return rt::StringNew((prefix + suffix).c_str());
}
} // namespace shopgoods

using namespace shopgoods;

int32_t ShopGoods::GetRewardCount(int32_t rewardKind)
{
    return GameProgress::GetInt(GoodsKey(kRewardCountPrefix, std::to_string(rewardKind)), 0, kGoodsStorage,
                                nullptr);
}

void ShopGoods::AddRewardCount(int32_t rewardKind, int32_t count)
{
    GameProgress::SetInt(GoodsKey(kRewardCountPrefix, std::to_string(rewardKind)),
                         GetRewardCount(rewardKind) + count, kGoodsStorage);
}

bool ShopGoods::GetNewRewardsFlag()
{
    return GameProgress::GetBool(rt::StringNew(kNewRewardsKey), false, kGoodsStorage, nullptr);
}

void ShopGoods::SetNewRewardsFlag(bool value)
{
    GameProgress::SetBool(rt::StringNew(kNewRewardsKey), value, kGoodsStorage);
}

int32_t ShopGoods::GetCollectibleCount(rt::String* name)
{
    return GameProgress::GetInt(GoodsKey(kCollectiblePrefix, rt::StringToUtf8(name)), 0, kGoodsStorage,
                                nullptr);
}

int32_t ShopGoods::GetCollectibleTotal()
{
    return GameProgress::GetInt(rt::StringNew(kCollectibleTotalKey), 0, kGoodsStorage, nullptr);
}

void ShopGoods::AddCollectible(rt::String* name, int32_t count)
{
    // The named count and the total grow by the same amount, so the total stays the sum of the
    // names only while both are changed together. The has-collectibles flag is set even for a
    // count of 0.
    GameProgress::SetInt(GoodsKey(kCollectiblePrefix, rt::StringToUtf8(name)),
                         GetCollectibleCount(name) + count, kGoodsStorage);
    GameProgress::SetInt(rt::StringNew(kCollectibleTotalKey), GetCollectibleTotal() + count, kGoodsStorage);
    GameProgress::SetBool(rt::StringNew(kHasCollectiblesKey), true, kGoodsStorage);
}

int32_t ShopGoods::GetSessionSlotValue()
{
    // Without a session the slot is 0, so the value is shared with a session whose sub-index is 0.
    const int32_t slot = GameSession::IsInstantiated() ? GameSession::get_Instance()->get_SubIndex() : 0;
    return GameProgress::GetInt(GoodsKey(kSessionSlotPrefix, std::to_string(slot)), kDefaultSessionSlotValue,
                                kGoodsStorage, nullptr);
}

void ShopGoods::AddSessionSlotValue(int32_t amount)
{
    const int32_t slot = GameSession::IsInstantiated() ? GameSession::get_Instance()->get_SubIndex() : 0;
    // The slot must be chosen exactly as in the getter, or the sum would land under another slot's
    // key. An unset slot starts from the default: adding 3 stores 9.
    GameProgress::SetInt(GoodsKey(kSessionSlotPrefix, std::to_string(slot)), GetSessionSlotValue() + amount,
                         kGoodsStorage);
}

bool ShopGoods::GetUnlockB()
{
    return GameProgress::GetBool(rt::StringNew(kUnlockBKey), false, kGoodsStorage, nullptr);
}

void ShopGoods::SetUnlockB(bool value)
{
    GameProgress::SetBool(rt::StringNew(kUnlockBKey), value, kGoodsStorage);
}

bool ShopGoods::GetStarterOffer()
{
    return GameProgress::GetBool(rt::StringNew(kStarterOfferKey), false, kGoodsStorage, nullptr);
}

void ShopGoods::SetUnlockA()
{
    rt::String* name = rt::StringNew(ShopManager::kUnlockAName);
    GameProgress::SetPrefixedFlag(name, true);
    if (!GameProgress::IsSeen(name))
        GameProgress::SetState(name, 2);
}

void ShopGoods::SetStarterOffer(bool value)
{
    GameProgress::SetBool(rt::StringNew(kStarterOfferKey), value, kGoodsStorage);
    // Clearing the offer leaves both unlocks as they are.
    if (!value)
        return;
    if (!GetUnlockB())
        SetUnlockB(true);
    // Testing first keeps a repeated offer from putting the state of an unseen unlock A back to 2.
    if (!GameProgress::GetPrefixedFlag(rt::StringNew(ShopManager::kUnlockAName)))
        SetUnlockA();
}

rt::Array<ItemPair>* ShopGoods::GetBundleItems(ShopManager* shop, int32_t kind)
{
    ItemCatalog* catalogue = ItemCatalog::get_Instance();
    // Without a catalogue the null contents lead to an empty array, not to null.
    return ItemsOfContents(TorvoEngine::Object::RtIsNull(catalogue)
                               ? nullptr
                               : catalogue->GetContents(shop->CatalogueEntryName(kind)));
}

rt::Array<ItemPair>* ShopGoods::ItemsOfContents(rt::Dictionary<rt::String*, rt::Object*>* contents)
{
    std::vector<ItemPair> pairs;
    if (contents != nullptr)
        for (auto entry : *contents)
        {
            const int32_t itemKind =
                entry.Key != nullptr ? shop::ParseItemKind(rt::StringToUtf8(entry.Key).c_str()) : -1;
            int32_t count = 0;
            auto* text = rt::As<rt::String>(entry.Value);
            // Above 0 drops both unknown names (-1) and "None" (0). "PowerUp2" with the text "3"
            // becomes (2, 3); a value that is not a string object is skipped. Names differing only
            // in case are not merged: each gives its own pair.
            if (itemKind > 0 && text != nullptr && rt::Int32TryParse(text, &count, true))
                pairs.push_back(ItemPair{itemKind, count});
        }
    // The array's length is known only once the entries have been filtered, hence the vector
    // before it.
    auto* out = rt::NewArray<ItemPair>(static_cast<int32_t>(pairs.size()));
    for (size_t i = 0; i < pairs.size(); ++i)
        (*out)[static_cast<int32_t>(i)] = pairs[i];
    return out;
}
