// The delivery of shop goods by product kind and the shop's purchase reports.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/flow/ItemCatalog.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/level/shop/ShopGoods.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/RewardPopup.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/GameData.h"
#include "game/ui/SceneLoader.h"

namespace TE = TorvoEngine;

namespace shopdelivery
{
rt::String* DeliveryText(const char* text)
{
    return rt::StringNew(text);
}

rt::String* Decimal(int32_t value)
{
    return rt::StringNew(std::to_string(value).c_str());
}

// The reward kind and count of a reward offer (kinds 48 to 54).
void OfferReward(int32_t kind, int32_t* rewardKind, int32_t* count)
{
    *rewardKind = kind == 48 || kind == 51 ? 0 : kind == 49 || kind == 52 ? 1 : 2;
    *count = kind == 54 ? 3 : 1;
}

// The catalogue value of a reward offer's entry (0 without a catalogue or an entry).
int32_t OfferValue(ShopManager* shopManager, int32_t kind)
{
    ItemCatalog* catalogue = ItemCatalog::get_Instance();
    if (TE::Object::RtIsNull(catalogue))
        return 0;
    const int32_t value = catalogue->GetEntryValue(shopManager->CatalogueEntryName(kind));
    return value < 0 ? 0 : value;
}
} // namespace shopdelivery

using namespace shopdelivery;

rt::String* ShopManager::FormatHundredths(int32_t value)
{
    const int32_t whole = static_cast<int32_t>(std::floor(static_cast<double>(value) / 100.0));
    const int32_t rest = value % 100;
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", whole, rest < 0 ? -rest : rest);
    return rt::StringNew(text);
}

bool ShopManager::IsOneTimeOwned(int32_t kind)
{
    switch (kind)
    {
    case 2:
        return GameProgress::GetPrefixedFlag(DeliveryText(kUnlockAName));
    case 23:
        return ShopGoods::GetUnlockB();
    case 42:
        return ShopGoods::GetStarterOffer();
    default:
        return false;
    }
}

void ShopManager::GrantBundleItem(ItemPair pair)
{
    if (pair.Key >= 1 && pair.Key <= 5)
        GameProgress::AddToCounter(pair.Key - 1, pair.Value);
}

void ShopManager::GrantReward(int32_t rewardKind, int32_t count, rt::String* valueText, rt::String* caption)
{
    ShopGoods::AddRewardCount(rewardKind, count);
    ShopGoods::SetNewRewardsFlag(true);
    TE::Camera* hud = TaggedObjectLookup::FindHudCamera();
    const TE::Vector3 at =
        TE::Object::op_Implicit(hud) ? hud->get_transform()->get_position() : TE::Vector3{};
    RewardPopup::Show(rewardKind, count, at, caption, valueText);
}

void ShopManager::GrantOnceBonus(rt::String* bonusKey, rt::String* caption)
{
    if (GameProgress::GetBool(bonusKey, false, 1, nullptr))
        return;
    GrantReward(2, 1, DeliveryText(kBonusValueText), caption);
    GameProgress::SetBool(bonusKey, true, 1);
}

bool ShopManager::Deliver(int32_t kind)
{
    const int32_t amount = GetAmount(kind);
    if (kind == 0)
        return false;
    if (kind == 2)
    {
        GrantOnceBonus(DeliveryText(kBonusKeyKind2), DeliveryText(kBonusCaptionKind2));
        if (GameProgress::GetPrefixedFlag(DeliveryText(kUnlockAName)))
            return false;
        ShopGoods::SetUnlockA();
    }
    else if (const int32_t powerUp = shop::PowerUpOf(kind); powerUp != 0)
    {
        GameProgress::AddToCounter(powerUp - 1, amount);
        ReportPowerUpGained(kind, amount, nullptr);
    }
    else if (kind == 23)
    {
        if (ShopGoods::GetUnlockB())
            return false;
        ShopGoods::SetUnlockB(true);
    }
    else if (shop::IsBundleKind(kind))
    {
        rt::Array<ItemPair>* items = ShopGoods::GetBundleItems(this, kind);
        for (int32_t i = 0; i < items->Length(); ++i)
        {
            const ItemPair pair = (*items)[i];
            GrantBundleItem(pair);
            if (pair.Key >= 1 && pair.Key <= 5)
                ReportPowerUpGained(42 + pair.Key, pair.Value, nullptr);
        }
    }
    else if (kind == 27 || kind == 30 || kind == 28)
        ShopGoods::AddSessionSlotValue(kind == 28 ? 100 : 10);
    else if (kind == 29)
    {
        ShopGoods::AddCollectible(DeliveryText(kFixedCollectible), 2);
        GameData* data = rt::As<GameData>(GameBehaviour::get_GameData());
        rt::List<rt::String*>* collectibles = data != nullptr ? data->m_shopCollectibles : nullptr;
        const int32_t count = collectibles != nullptr ? collectibles->get_Count() : 0;
        // The draws leave out the list's last element; with fewer than two there is nothing to draw.
        if (count >= 2)
            for (int32_t i = 0; i < 8; ++i)
                ShopGoods::AddCollectible(collectibles->get_Item(TE::Random::Range(0, count - 1)), 1);
        if (SceneLoader* loader = SceneLoader::get_Instance(); !TE::Object::RtIsNull(loader))
            loader->LoadScene(DeliveryText(kCollectibleScene), 10, false, true);
    }
    else if ((kind >= 36 && kind <= 40) || (kind >= 55 && kind <= 59))
    {
        GameProgress::AddToStoredCount(amount);
        AnalyticsReporter::ReportCoinGain(DeliveryText(kCoinPackSource), amount);
    }
    else if (kind == 42)
    {
        GrantOnceBonus(DeliveryText(kBonusKeyKind42), DeliveryText(kBonusCaptionKind42));
        if (ShopGoods::GetStarterOffer())
            return false;
        ShopGoods::SetStarterOffer(true);
        GameProgress::AddToStoredCount(amount);
        AnalyticsReporter::ReportCoinGain(DeliveryText(kStarterSource), amount);
    }
    else if (kind >= 48 && kind <= 54)
    {
        int32_t rewardKind = 0, count = 0;
        OfferReward(kind, &rewardKind, &count);
        const int32_t value = OfferValue(this, kind);
        rt::String* valueText = kind == 48 || kind == 51 ? Decimal(value) : FormatHundredths(value);
        GrantReward(rewardKind, count, valueText, DeliveryText(kOfferCaption));
    }
    // Kinds 7, 12, 17, 22, 35 and any kind outside 0..59 deliver nothing but are reported.
    ReportPurchaseCompleted(kind);
    return true;
}

namespace shopdelivery
{
constexpr const char* kContextKey = "context";
constexpr const char* kStoreKey = "store";
constexpr const char* kCountKey = "count";
constexpr const char* kProductKey = "product";
constexpr const char* kLevelKey = "level";
constexpr const char* kDefaultSource = "shop";
constexpr const char* kConsumableStarted = "PurchaseStarted";
constexpr const char* kConsumableCompleted = "PurchaseCompleted";
constexpr const char* kSpendItemPrefix = "shop_";

// The item name a kind's reports use.
rt::String* ReportItemName(int32_t kind)
{
    static const char* const kPowerUps[] = {"powerup1", "powerup2", "powerup3", "powerup4", "powerup5"};
    if (const int32_t powerUp = shop::PowerUpOf(kind); powerUp != 0)
        return DeliveryText(kPowerUps[powerUp - 1]);
    if (shop::IsBundleKind(kind))
        return DeliveryText("bundle");
    if (kind >= 36 && kind <= 40)
        return DeliveryText(AnalyticsReporter::kCoins);
    if (kind >= 55 && kind <= 59)
        return DeliveryText("coins_b");
    const char* name = shop::KindName(kind);
    return DeliveryText(name != nullptr ? name : "");
}
} // namespace shopdelivery

void ShopManager::ReportPowerUpGained(int32_t kind, int32_t amount, rt::String* source)
{
    if (!AnalyticsReporter::IsEnabled() || !shop::IsPowerUpKind(kind))
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(DeliveryText(AnalyticsReporter::kCurrencyKey), ReportItemName(kind));
    parameters->set_Item(DeliveryText(AnalyticsReporter::kFlowKey),
                         DeliveryText(AnalyticsReporter::kPowerUpFlow));
    parameters->set_Item(DeliveryText(AnalyticsReporter::kAmountKey), AnalyticsReporter::Amount(amount));
    parameters->set_Item(DeliveryText(AnalyticsReporter::kItemKey),
                         source != nullptr && source->m_length > 0 ? source : DeliveryText(kDefaultSource));
    AnalyticsReporter::AddMode(parameters);
    AnalyticsReporter::ReportEvent(parameters);
}

void ShopManager::ReportPurchase(int32_t kind, bool completed)
{
    if (!AnalyticsReporter::IsEnabled())
        return;
    const int32_t count = GetAmount(kind);
    GameSession* session = GameSession::IsInstantiated() ? GameSession::get_Instance() : nullptr;
    rt::String* store = BuildConfig::IsInstantiated() ? BuildConfig::get_Instance()->get_Text3() : nullptr;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    const char* event = nullptr;
    if (count >= 1)
    {
        parameters->set_Item(DeliveryText(kContextKey),
                             session != nullptr ? session->GetModeIdentifier() : DeliveryText(""));
        parameters->set_Item(DeliveryText(kStoreKey), store != nullptr ? store : DeliveryText(""));
        parameters->set_Item(DeliveryText(kCountKey), Decimal(count));
        parameters->set_Item(DeliveryText(kProductKey), ReportItemName(kind));
        if (TE::MonoBehaviour* level = GameBehaviour::get_LevelController(); TE::Object::op_Implicit(level))
            parameters->set_Item(DeliveryText(kLevelKey), level->get_name());
        event = completed ? kConsumableCompleted : kConsumableStarted;
    }
    else
    {
        // The location is the scene the player is in.
        rt::String* scene = TE::SceneManagement::SceneManager::GetActiveScene().get_name();
        parameters->set_Item(DeliveryText(kContextKey), scene != nullptr ? scene : DeliveryText(""));
        parameters->set_Item(DeliveryText(kStoreKey), store != nullptr ? store : DeliveryText(""));
        static const char* const kStarted[] = {"UnlockAStarted", "UnlockBStarted", "StarterStarted"};
        static const char* const kCompleted[] = {"UnlockACompleted", "UnlockBCompleted", "StarterCompleted"};
        const int32_t slot = kind == 2 ? 0 : kind == 23 ? 1 : kind == 42 ? 2 : -1;
        if (slot < 0)
            return;
        event = completed ? kCompleted[slot] : kStarted[slot];
    }
    AnalyticsEvents::LogEvent(DeliveryText(event), parameters);
}

void ShopManager::ReportPurchaseStarted(int32_t kind)
{
    ReportPurchase(kind, false);
}

void ShopManager::ReportPurchaseCompleted(int32_t kind)
{
    ReportPurchase(kind, true);
}

void ShopManager::ReportCoinSpend(int32_t kind, int32_t price)
{
    if (!AnalyticsReporter::IsEnabled())
        return;
    GameSession* session = GameSession::IsInstantiated() ? GameSession::get_Instance() : nullptr;
    const char* name = shop::KindName(kind);
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(DeliveryText(AnalyticsReporter::kCurrencyKey),
                         DeliveryText(AnalyticsReporter::kCoins));
    parameters->set_Item(DeliveryText(AnalyticsReporter::kFlowKey),
                         DeliveryText(AnalyticsReporter::kGainFlow));
    parameters->set_Item(DeliveryText(AnalyticsReporter::kAmountKey), AnalyticsReporter::Amount(price));
    parameters->set_Item(
        DeliveryText(AnalyticsReporter::kSpendItemKey),
        rt::StringNew((std::string(kSpendItemPrefix) + (name != nullptr ? name : "")).c_str()));
    parameters->set_Item(DeliveryText(AnalyticsReporter::kCategoryKey),
                         DeliveryText(AnalyticsReporter::kShopCategory));
    parameters->set_Item(DeliveryText(AnalyticsReporter::kModeIdKey),
                         session != nullptr ? session->GetModeIdentifier() : DeliveryText(""));
    AnalyticsReporter::ReportSimpleEvent(parameters);
}
