// The shop's catalogue (identifiers, kinds, amounts, the identifier list, item lists), the delivery of
// bought goods and the purchase and resource reports, over a fresh progress store, a remote catalogue
// read from JSON and the build configuration's options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/GameSession.h"
#include "game/flow/ItemCatalog.h"
#include "game/level/shop/ShopGoods.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/RewardPopup.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/PurchaseManager.h"
#include "game/services/tests/ScriptedPayment.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameData.h"

using TorvoEngine::icall::Id;

namespace
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

std::vector<int32_t> g_randoms;

// The remote catalogue's entries of the tests: bundle 24 holds item kinds 1, 3 and 9; power-up 1's
// small pack holds 5 of power-up 1; coin-priced offers carry their values.
constexpr const char* kCatalogueJson = R"({"items": [
    {"id": "bundlesmall", "name": "Bundle", "value": 300, "category": "",
     "contents": {"powerup1": "2", "PowerUp3": "4", "Trophy": "1"}},
    {"id": "powerup1small", "name": "Pack", "value": 100, "category": "", "contents": {"Sparkles": "x", "powerup1": "5"}},
    {"id": "powerup2small", "name": "Pack", "value": 120, "category": "", "contents": {"powerup2": "many"}},
    {"id": "offercoinsb", "name": "Offer", "value": 250, "category": "", "contents": {}},
    {"id": "offerstoree", "name": "Offer", "value": 199, "category": "", "contents": {}}]})";

class Shop : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        gametest::ReplaceBody<Id::Random_RandomRangeInt>(
            [](int32_t min, int32_t max) -> int32_t
            {
                g_randoms.push_back(max);
                return min;
            });
        g_randoms.clear();
        RewardPopup::s_shown = nullptr;
        AnalyticsEvents::s_events = nullptr;
        Singleton<ItemCatalog>::s_instance = nullptr;
        Singleton<ShopManager>::s_instance = nullptr;
        m_catalogue = gametest::Create<ItemCatalog>();
        m_catalogue->OnDataLoaded(S(kCatalogueJson));
        Singleton<ItemCatalog>::s_instance = m_catalogue;
        m_data = gametest::Create<GameData>();
        GameBehaviour::s_gameData = m_data;
        // The shop is open in a mode of play: its reward popups show.
        m_session = gametest::Create<GameSession>();
        m_session->m_mode = 1;
        Singleton<GameSession>::s_instance = m_session;
    }
    void TearDown() override
    {
        Singleton<GameSession>::s_instance = nullptr;
        GameBehaviour::s_gameData = nullptr;
        Singleton<ItemCatalog>::s_instance = nullptr;
        Singleton<ShopManager>::s_instance = nullptr;
        Singleton<BuildConfig>::s_instance = nullptr;
        RewardPopup::s_shown = nullptr;
        AnalyticsEvents::s_events = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    GameSession* m_session = nullptr;
    ShopManager* NewShop(const char* buildJson = R"({"appVersion": "1.0"})")
    {
        gametest::InstallBuildConfig(buildJson);
        auto* shopManager = gametest::Create<ShopManager>();
        shopManager->BuildCatalogue();
        Singleton<ShopManager>::s_instance = shopManager;
        return shopManager;
    }
    static ProductRecord* Record(rt::String* id, int32_t productType, const char* amountKey = nullptr,
                                 const char* amount = nullptr)
    {
        auto* record = rt::NewObject<ProductRecord>();
        record->m_id = id;
        record->m_productType = productType;
        if (amountKey != nullptr)
        {
            record->m_providerData = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
            record->m_providerData->set_Item(S(amountKey), S(amount));
        }
        return record;
    }
    static std::vector<std::string> EventNames()
    {
        std::vector<std::string> names;
        for (int32_t i = 0;
             AnalyticsEvents::s_events != nullptr && i < AnalyticsEvents::s_events->get_Count(); ++i)
            names.push_back(rt::StringToUtf8(AnalyticsEvents::s_events->get_Item(i)->m_name));
        return names;
    }
    static std::string Parameter(int32_t event, const char* key)
    {
        rt::String* value = nullptr;
        AnalyticsEvents::s_events->get_Item(event)->m_parameters->TryGetValue(S(key), &value);
        return rt::StringToUtf8(value);
    }

    std::filesystem::path m_dir;
    ItemCatalog* m_catalogue = nullptr;
    GameData* m_data = nullptr;
};

// A reward popup shows only while the session is in a mode other than 0, and not without a session.
TEST_F(Shop, NoRewardPopupShowsInModeZeroOrWithoutASession)
{
    const TorvoEngine::Vector3 at{0, 0, 0};
    m_session->m_mode = 0;
    RewardPopup::Show(7, 1, at, S("caption"), S("1"));
    Singleton<GameSession>::s_instance = nullptr;
    RewardPopup::Show(7, 1, at, S("caption"), S("1"));
    EXPECT_EQ(RewardPopup::Shown()->get_Count(), 0);
    Singleton<GameSession>::s_instance = m_session;
    m_session->m_mode = 2;
    RewardPopup::Show(7, 1, at, S("caption"), S("1"));
    EXPECT_EQ(RewardPopup::Shown()->get_Count(), 1);
}

TEST_F(Shop, TheKindsComeInTheirFamilies)
{
    struct Case
    {
        int32_t kind;
        bool store, powerUp, coinPack, storeOffer, bundle;
    };
    const Case cases[] = {
        {0, false, false, false, false, false},  {2, true, false, false, false, false},
        {3, false, true, false, false, false},   {7, false, false, false, false, false},
        {23, true, false, false, false, false},  {24, false, false, false, false, true},
        {29, false, false, false, false, false}, {34, false, true, false, false, false},
        {36, true, false, true, false, false},   {41, false, false, false, false, true},
        {42, true, false, true, false, false},   {47, false, true, false, false, false},
        {48, false, false, false, false, false}, {49, true, false, false, true, false},
        {51, false, false, false, false, false}, {54, true, false, false, true, false},
        {55, true, false, true, false, false},   {59, true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ShopManager::IsStoreKind(c.kind), c.store) << c.kind;
        EXPECT_EQ(ShopManager::IsCoinOnlyKind(c.kind), !c.store) << c.kind;
        EXPECT_EQ(ShopManager::IsPowerUpKind(c.kind), c.powerUp) << c.kind;
        EXPECT_EQ(ShopManager::IsCoinPackKind(c.kind), c.coinPack) << c.kind;
        EXPECT_EQ(ShopManager::IsStoreRewardOffer(c.kind), c.storeOffer) << c.kind;
        EXPECT_EQ(shop::IsBundleKind(c.kind), c.bundle) << c.kind;
    }
    EXPECT_EQ(shop::ParseKind("coinpack3"), 38) << "names parse ignoring case";
    EXPECT_EQ(shop::ParseItemKind("POWERUP2"), 2);
    EXPECT_EQ(shop::ParseRewardKind("gift"), 2);
    EXPECT_EQ(shop::ParseKind("NoSuchKind"), -1);
}

// Every kind has its own identifier; the list sent to the store follows the registration order; kinds 27
// to 30 exist only with build option 8, and build option 10 changes the platform part.
TEST_F(Shop, TheCatalogueRegistersEveryKindOnceInItsOrder)
{
    ShopManager* plain = NewShop();
    rt::Array<rt::String*>* ids = plain->GetIdentifiersToLoad();
    ASSERT_EQ(ids->Length(), 49);
    EXPECT_EQ(rt::StringToUtf8((*ids)[0]), "com.torvo.vehicles.ios.powerup1single") << "kind 43 first";
    EXPECT_EQ(rt::StringToUtf8((*ids)[1]), "com.torvo.vehicles.ios.powerup1small");
    EXPECT_EQ(rt::StringToUtf8((*ids)[48]), "com.torvo.vehicles.ios.starteroffer") << "kind 42 last";
    for (int32_t kind = 0; kind < shop::kKindCount; ++kind)
    {
        rt::String* id = plain->GetProductId(kind);
        const bool none = kind == 0 || kind == 1 || kind == 7 || kind == 12 || kind == 17 || kind == 22 ||
                          kind == 35 || (kind >= 27 && kind <= 30);
        EXPECT_EQ(id->m_length == 0, none) << kind;
        EXPECT_EQ(plain->GetKind(id), none ? 0 : kind) << kind;
    }
    EXPECT_EQ(plain->GetKind(S("com.torvo.vehicles.ios.sessionslotsa")), 0) << "kind 27 without option 8";
    EXPECT_EQ(plain->GetKind(nullptr), 0);
    EXPECT_EQ(plain->GetKind(S("")), 0);

    ShopManager* extended = NewShop(R"({"option08": true, "option10": true, "text3": "Store_B"})");
    EXPECT_EQ(rt::StringToUtf8(extended->GetProductId(27)), "com.torvo.vehicles.ios_hd.sessionslotsa");
    rt::Array<rt::String*>* more = extended->GetIdentifiersToLoad();
    ASSERT_EQ(more->Length(), 53);
    EXPECT_EQ(rt::StringToUtf8((*more)[46]), "com.torvo.vehicles.ios_hd.sessionslotsa") << "27, then 30";
    EXPECT_EQ(rt::StringToUtf8((*more)[47]), "com.torvo.vehicles.ios_hd.sessionslotsc");
    EXPECT_EQ(rt::StringToUtf8((*more)[33]), "com.torvo.vehicles.ios_hd.coinpackb4true")
        << "kind 58 carries the suffix in the second store";
    EXPECT_EQ(extended->GetKind(extended->GetProductId(58)), 58);
}

// The loaded products are kept by kind for each product list: the answers follow the list's additions,
// insertions, removals and a new list, identifiers made elsewhere with the same text, and a catalogue
// built anew.
TEST_F(Shop, TheLoadedProductsFollowTheirListAsItChanges)
{
    ShopManager* shop = NewShop();
    const std::string three = rt::StringToUtf8(shop->GetProductId(3));
    EXPECT_FALSE(ShopManager::IsProductAvailable(3)) << "no product list yet";
    shop->m_products = rt::NewObject<rt::List<ProductRecord*>>();
    ProductRecord* first = Record(S(three.c_str()), 0); // the store's own text, not the catalogue's
    first->m_price = S("1");
    shop->m_products->Add(first);
    for (int round = 0; round < 2; ++round) // the second round is answered from what the first kept
    {
        EXPECT_TRUE(ShopManager::IsProductAvailable(3)) << round;
        EXPECT_FALSE(ShopManager::IsProductAvailable(4)) << round;
        EXPECT_EQ(shop->GetKind(S(three.c_str())), 3) << round;
        EXPECT_EQ(shop->GetKind(shop->GetProductId(3)), 3) << round;
    }
    shop->m_products->Add(Record(shop->GetProductId(4), 0));
    EXPECT_TRUE(ShopManager::IsProductAvailable(4)) << "an added record";
    ProductRecord* earlier = Record(shop->GetProductId(3), 0);
    earlier->m_price = S("2");
    shop->m_products->Insert(0, earlier);
    ASSERT_NE(shop->FindProduct(3), nullptr);
    EXPECT_EQ(rt::StringToUtf8(shop->FindProduct(3)->m_price), "2") << "the first record of the kind";
    shop->m_products->RemoveAt(0);
    EXPECT_EQ(rt::StringToUtf8(shop->FindProduct(3)->m_price), "1");
    shop->m_products->RemoveAt(1);
    EXPECT_FALSE(ShopManager::IsProductAvailable(4)) << "a removed record";

    auto* other = rt::NewObject<rt::List<ProductRecord*>>();
    other->Add(Record(shop->GetProductId(5), 0));
    shop->m_products = other;
    EXPECT_FALSE(ShopManager::IsProductAvailable(3)) << "a new list";
    EXPECT_TRUE(ShopManager::IsProductAvailable(5));

    // A catalogue built anew (other identifiers): the list's records are matched against them.
    gametest::InstallBuildConfig(R"({"option10": true})");
    shop->BuildCatalogue();
    EXPECT_FALSE(ShopManager::IsProductAvailable(5)) << "the record names the other platform's product";
    other->Add(Record(shop->GetProductId(5), 0));
    EXPECT_TRUE(ShopManager::IsProductAvailable(5));
    EXPECT_EQ(shop->GetKind(S(three.c_str())), 0) << "the first catalogue's identifier is unknown now";
}

// Store amounts come from the products: an amount key that parses, else 1 for product type 1 — but an
// amount key that is not a number gives none and stops the product type from applying.
TEST_F(Shop, StoreAmountsAreLearntOnceFromTheProducts)
{
    ShopManager* shopManager = NewShop();
    EXPECT_FALSE(ShopManager::IsProductAvailable(36)) << "no product list yet";
    EXPECT_EQ(shopManager->GetAmount(49), 1) << "a store reward offer without an amount";
    EXPECT_EQ(shopManager->GetAmount(36), 0);
    shopManager->ProcessProduct(Record(shopManager->GetProductId(36), 0, "amount_v2", "250"));
    shopManager->ProcessProduct(Record(shopManager->GetProductId(36), 0, "amount_v2", "999"));
    shopManager->ProcessProduct(Record(shopManager->GetProductId(37), 1));
    shopManager->ProcessProduct(Record(shopManager->GetProductId(38), 1, "amount_v2", "lots"));
    shopManager->ProcessProduct(Record(shopManager->GetProductId(39), 1, "amount", "7")); // the other key
    shopManager->ProcessProduct(Record(shopManager->GetProductId(3), 1));                 // coin-priced
    shopManager->ProcessProduct(Record(S("com.unknown"), 1));
    EXPECT_EQ(shopManager->GetAmount(36), 250) << "learnt once";
    EXPECT_EQ(shopManager->GetAmount(37), 1);
    EXPECT_EQ(shopManager->GetAmount(38), 0);
    EXPECT_EQ(shopManager->GetAmount(39), 1)
        << "the first key is for build option 8: the product type counts";
    EXPECT_FALSE(shopManager->m_productAmounts->ContainsKey(3));
    EXPECT_TRUE(shopManager->HasProductAmounts());

    // Coin-priced kinds: the first item count of their catalogue entry.
    EXPECT_EQ(shopManager->GetAmount(3), 5) << "a name of no item kind is passed over";
    EXPECT_EQ(shopManager->GetAmount(8), 0) << "a count that is not a number gives none";
    EXPECT_EQ(shopManager->GetAmount(4), 0) << "no catalogue entry";
    EXPECT_EQ(shopManager->GetAmount(24), 2);

    shopManager->m_products = rt::NewObject<rt::List<ProductRecord*>>();
    shopManager->m_products->Add(Record(shopManager->GetProductId(36), 0));
    EXPECT_TRUE(ShopManager::IsProductAvailable(36));
    EXPECT_FALSE(ShopManager::IsProductAvailable(37));
    EXPECT_FALSE(ShopManager::IsProductAvailable(28)) << "no identifier";
    rt::Dictionary<rt::String*, bool>* delivery = shopManager->GetDeliveryMap();
    EXPECT_TRUE(delivery->get_Item(shopManager->GetProductId(36)));
    EXPECT_FALSE(delivery->get_Item(shopManager->GetProductId(38)));
}

// Item lists from the remote configuration: only objects with both keys, a known non-zero item kind (by name,
// ignoring case) and a whole count; anything else is skipped, and no text throws.
TEST_F(Shop, ItemListsKeepOnlyWellFormedPairs)
{
    struct Case
    {
        const char* json;
        std::vector<std::pair<int32_t, int32_t>> pairs;
    };
    const Case cases[] = {
        {"[]", {}},
        {R"([{"item": "PowerUp1", "count": "3"}, {"item": "powerup5", "count": 2}])", {{1, 3}, {5, 2}}},
        {R"([{"item": "PowerUp1"}, {"count": "3"}, {"item": "None", "count": "1"}, {"item": "Dragon", "count": "1"}])",
         {}},
        {R"([{"item": "PowerUp2", "count": "x"}, {"item": 3, "count": "1"}, 7, null, {"item": "Coins", "count": "-4"}])",
         {{6, -4}}},
        {R"({"item": "PowerUp1", "count": "3"})", {}},
        {"not json", {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        rt::Array<ItemPair>* pairs = ShopManager::ParseItemList(S(c.json));
        std::vector<std::pair<int32_t, int32_t>> got;
        for (int32_t i = 0; i < pairs->Length(); ++i)
            got.push_back({(*pairs)[i].Key, (*pairs)[i].Value});
        EXPECT_EQ(got, c.pairs) << c.json;
    }
    EXPECT_EQ(ShopManager::ParseItemList(nullptr)->Length(), 0);
}

TEST_F(Shop, HundredthsSplitIntoWholeAndRest)
{
    EXPECT_EQ(rt::StringToUtf8(ShopManager::FormatHundredths(199)), "1.99");
    EXPECT_EQ(rt::StringToUtf8(ShopManager::FormatHundredths(5)), "0.05");
    EXPECT_EQ(rt::StringToUtf8(ShopManager::FormatHundredths(1200)), "12.00");
}

// One-time products deliver once: kind 23 a second time answers false; kind 2 shows its bonus popup only
// the first time; the starter offer also sets unlock B and unlock A.
TEST_F(Shop, OneTimeProductsDeliverOnce)
{
    ShopManager* shopManager = NewShop();
    EXPECT_TRUE(shopManager->Deliver(23));
    EXPECT_FALSE(shopManager->Deliver(23));
    EXPECT_TRUE(ShopManager::IsOneTimeOwned(23));

    EXPECT_TRUE(shopManager->Deliver(2));
    ASSERT_EQ(RewardPopup::Shown()->get_Count(), 1);
    EXPECT_EQ(RewardPopup::Shown()->get_Item(0)->m_rewardKind, 2);
    EXPECT_EQ(GameProgress::GetState(S(ShopManager::kUnlockAName)), 2) << "marked new";
    EXPECT_FALSE(shopManager->Deliver(2));
    EXPECT_EQ(RewardPopup::Shown()->get_Count(), 1) << "no second popup";

    Singleton<ShopManager>::s_instance = nullptr;
    ShopManager* fresh = NewShop();
    GameProgress::SetPrefixedFlag(S(ShopManager::kUnlockAName), false);
    ShopGoods::SetUnlockB(false);
    EXPECT_TRUE(fresh->Deliver(42));
    EXPECT_TRUE(ShopManager::IsOneTimeOwned(42));
    EXPECT_TRUE(ShopManager::IsOneTimeOwned(23));
    EXPECT_TRUE(ShopManager::IsOneTimeOwned(2));
    EXPECT_FALSE(fresh->Deliver(42));
    EXPECT_FALSE(ShopManager::IsOneTimeOwned(3));
}

// The goods of each kind.
TEST_F(Shop, EachKindDeliversItsGoods)
{
    ShopManager* shopManager = NewShop();
    shopManager->ProcessProduct(Record(shopManager->GetProductId(36), 0, "amount_v2", "100"));
    GameProgress::SetBalance(150);

    EXPECT_TRUE(shopManager->Deliver(3));
    EXPECT_EQ(GameProgress::GetCounterA(), 5);
    EXPECT_TRUE(shopManager->Deliver(24)) << "items 1, 3 and 9";
    EXPECT_EQ(GameProgress::GetCounterA(), 7);
    EXPECT_EQ(GameProgress::GetCounterC(), 4);
    EXPECT_TRUE(shopManager->Deliver(36));
    EXPECT_EQ(GameProgress::GetBalance(), 250);

    EXPECT_TRUE(shopManager->Deliver(54));
    EXPECT_EQ(ShopGoods::GetRewardCount(2), 3);
    EXPECT_EQ(rt::StringToUtf8(RewardPopup::Shown()->get_Item(0)->m_valueText), "1.99");
    EXPECT_TRUE(shopManager->Deliver(51));
    EXPECT_EQ(ShopGoods::GetRewardCount(0), 1);
    EXPECT_EQ(rt::StringToUtf8(RewardPopup::Shown()->get_Item(1)->m_valueText), "250") << "plain decimal";
    EXPECT_TRUE(ShopGoods::GetNewRewardsFlag());

    EXPECT_EQ(ShopGoods::GetSessionSlotValue(), 6);
    EXPECT_TRUE(shopManager->Deliver(28));
    EXPECT_TRUE(shopManager->Deliver(27));
    EXPECT_EQ(ShopGoods::GetSessionSlotValue(), 116);

    EXPECT_FALSE(shopManager->Deliver(0));
    EXPECT_TRUE(shopManager->Deliver(7)) << "a placeholder answers true";
    EXPECT_TRUE(shopManager->Deliver(77));
}

// The collectible box draws eight times among all collectibles but the last; with fewer than two listed
// there is nothing to draw and only the fixed collectible comes.
TEST_F(Shop, TheCollectibleBoxDrawsOnlyWhenThereIsSomethingToDraw)
{
    ShopManager* shopManager = NewShop();
    EXPECT_TRUE(shopManager->Deliver(29)) << "an empty list";
    m_data->m_shopCollectibles->Add(S("only"));
    EXPECT_TRUE(shopManager->Deliver(29)) << "one entry";
    EXPECT_TRUE(g_randoms.empty());
    EXPECT_EQ(ShopGoods::GetCollectibleCount(S(ShopManager::kFixedCollectible)), 4);
    m_data->m_shopCollectibles->Add(S("last"));
    m_data->m_shopCollectibles->Insert(0, S("first"));
    EXPECT_TRUE(shopManager->Deliver(29));
    EXPECT_EQ(g_randoms, std::vector<int32_t>(8, 2)) << "Range(0, count - 1), eight times";
    EXPECT_EQ(ShopGoods::GetCollectibleCount(S("first")), 8);
    EXPECT_EQ(ShopGoods::GetCollectibleTotal(), 4 + 2 + 8);
}

// With analytics off nothing is reported, the balances included; with it on a bundle's power-up 3 is
// reported as kind 45 with the default source, each gain followed by the balances, and the delivery ends
// with the purchase-completed report.
TEST_F(Shop, ReportsFollowTheAnalyticsSwitch)
{
    ShopManager* quiet = NewShop();
    EXPECT_TRUE(quiet->Deliver(24));
    EXPECT_TRUE(EventNames().empty());

    Singleton<ShopManager>::s_instance = nullptr;
    ShopManager* shopManager = NewShop(R"({"analyticsEnabled": true, "text3": "store_a"})");
    AnalyticsEvents::s_events = nullptr;
    EXPECT_TRUE(shopManager->Deliver(24));
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"ResourceGained", "Balances", "ResourceGained",
                                                      "Balances", "PurchaseCompleted"}));
    EXPECT_EQ(Parameter(2, "currency"), "powerup3");
    EXPECT_EQ(Parameter(2, "item"), "shop");
    EXPECT_EQ(Parameter(2, "amount"), "4");
    EXPECT_EQ(Parameter(4, "count"), "2");
    EXPECT_EQ(Parameter(4, "product"), "bundle");
    EXPECT_EQ(Parameter(4, "store"), "store_a");

    AnalyticsEvents::s_events = nullptr;
    shopManager->ReportCoinSpend(3, 100);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"ResourceSpent", "Balances"}));
    EXPECT_EQ(Parameter(0, "spend_item"), "shop_PowerUp1Small");
    EXPECT_EQ(Parameter(0, "amount"), "100");
    AnalyticsEvents::s_events = nullptr;
    shopManager->ReportPurchaseStarted(23); // no count: the one-time events
    shopManager->ReportPurchaseStarted(7);  // no count and no one-time event: nothing
    EXPECT_EQ(EventNames(), std::vector<std::string>{"UnlockBStarted"});
}
struct KindProbe : rt::Object
{
    static inline std::vector<std::string>* s_log = nullptr;
    static void Succeeded(int32_t kind) { s_log->push_back("succeeded " + std::to_string(kind)); }
    static void Failed(int32_t kind) { s_log->push_back("failed " + std::to_string(kind)); }
};

// A coin purchase pays its catalogue price and delivers at once: kind 3 at 100 takes 150 to 50. Without
// enough coins nothing is spent; a price of 0 or no entry does nothing at all. A store kind fails with the
// not-available message while the store is not ready.
TEST_F(Shop, CoinPurchasesPayTheirPriceAndDeliver)
{
    std::vector<std::string> log;
    KindProbe::s_log = &log;
    ShopManager::s_purchaseSucceeded = nullptr;
    ShopManager::s_purchaseFailed = nullptr;
    ShopManager::add_PurchaseSucceeded(rt::NewDelegate<ShopKindEvent, &KindProbe::Succeeded>());
    ShopManager::add_PurchaseFailed(rt::NewDelegate<ShopKindEvent, &KindProbe::Failed>());
    ShopManager* shopManager = NewShop();
    shopManager->m_state = 1;
    GameProgress::SetBalance(150);
    shopManager->Buy(3);
    EXPECT_EQ(GameProgress::GetBalance(), 50);
    EXPECT_EQ(GameProgress::GetCounterA(), 5);
    shopManager->Buy(3);
    EXPECT_EQ(GameProgress::GetBalance(), 50) << "not enough coins";
    EXPECT_EQ(GameProgress::GetCounterA(), 5);
    shopManager->Buy(4); // no catalogue entry
    shopManager->Buy(36);
    EXPECT_EQ(rt::StringToUtf8(shopManager->m_lastMessage), ShopManager::kNotAvailableText);
    EXPECT_EQ(log, (std::vector<std::string>{"succeeded 3", "failed 3", "failed 36"}));
    EXPECT_EQ(shopManager->GetState(), 1) << "a coin purchase never leaves the idle state";
    ShopManager::s_purchaseSucceeded = nullptr;
    ShopManager::s_purchaseFailed = nullptr;
    KindProbe::s_log = nullptr;
}

// A store purchase that is never answered is given up after 20 waits of 0.5 s: the state is idle again,
// the failure is told with the timed-out message, and the next purchase goes through.
TEST_F(Shop, TheWatchdogGivesAnUnansweredStorePurchaseUp)
{
    std::vector<std::string> log;
    KindProbe::s_log = &log;
    ShopManager::s_purchaseFailed = nullptr;
    ShopManager::add_PurchaseFailed(rt::NewDelegate<ShopKindEvent, &KindProbe::Failed>());
    ShopManager* shopManager = NewShop();
    shopManager->m_purchaseManager = gametest::Create<PurchaseManager>();
    shopManager->m_purchaseManager->m_ready = true;
    shopManager->m_state = 1;
    ASSERT_TRUE(shopManager->IsReady());
    shopManager->Buy(36);
    EXPECT_EQ(shopManager->GetState(), 3);
    EXPECT_FALSE(shopManager->IsReady()) << "one store purchase at a time";
    for (int wait = 1; wait < 20; ++wait)
        gametest::StepCoroutines();
    EXPECT_EQ(shopManager->GetState(), 3) << "19 waits";
    EXPECT_TRUE(log.empty());
    gametest::StepCoroutines();
    EXPECT_EQ(shopManager->GetState(), 1) << "the 20th wait gives up";
    EXPECT_EQ(log, std::vector<std::string>{"failed 36"});
    EXPECT_EQ(rt::StringToUtf8(shopManager->m_lastMessage), ShopManager::kTimedOutText);
    ASSERT_TRUE(shopManager->IsReady());
    shopManager->Buy(37);
    EXPECT_EQ(shopManager->GetState(), 3) << "the next purchase starts";
    shopManager->OnProductDelivered(shopManager->GetProductId(37));
    EXPECT_EQ(shopManager->GetState(), 1);
    for (int wait = 0; wait < 25; ++wait)
        gametest::StepCoroutines();
    EXPECT_EQ(log, std::vector<std::string>{"failed 36"}) << "an answered purchase's watchdog ends quietly";
    ShopManager::s_purchaseFailed = nullptr;
    KindProbe::s_log = nullptr;
}

// A purchase answered before its watchdog's end, then another at once: the first watchdog ends quietly
// and the second gives its own purchase up after its own 20 waits, not after what the first had left.
TEST_F(Shop, EachWatchdogWatchesItsOwnPurchase)
{
    std::vector<std::string> log;
    KindProbe::s_log = &log;
    ShopManager::s_purchaseFailed = nullptr;
    ShopManager::add_PurchaseFailed(rt::NewDelegate<ShopKindEvent, &KindProbe::Failed>());
    ShopManager* shopManager = NewShop();
    shopManager->m_purchaseManager = gametest::Create<PurchaseManager>();
    shopManager->m_purchaseManager->m_ready = true;
    shopManager->m_state = 1;
    shopManager->Buy(36);
    for (int wait = 0; wait < 5; ++wait)
        gametest::StepCoroutines();
    shopManager->OnProductDelivered(shopManager->GetProductId(36));
    shopManager->Buy(37);
    for (int wait = 1; wait < 20; ++wait)
        gametest::StepCoroutines();
    EXPECT_EQ(shopManager->GetState(), 3) << "19 waits of the second purchase";
    EXPECT_TRUE(log.empty());
    gametest::StepCoroutines();
    EXPECT_EQ(shopManager->GetState(), 1);
    EXPECT_EQ(log, std::vector<std::string>{"failed 37"});
    ShopManager::s_purchaseFailed = nullptr;
    KindProbe::s_log = nullptr;
}

struct ListProbe : rt::Object
{
    static inline std::vector<std::string>* s_log = nullptr;
    static void Received(rt::List<ProductRecord*>* list, rt::String* text)
    {
        s_log->push_back("received " +
                         (list != nullptr ? std::to_string(list->get_Count()) : std::string("none")) + " " +
                         (text != nullptr ? rt::StringToUtf8(text) : std::string("-")));
    }
    static void Updated() { s_log->push_back("updated"); }
    static void Restored(bool ok) { s_log->push_back(ok ? "restored" : "not restored"); }
};

// Product loads: refused while the store is not ready; one at a time; an empty list keeps the products as
// they were and tells the receivers without the update; a list refills them and teaches the amounts.
TEST_F(Shop, ProductLoadsTellTheirReceivers)
{
    std::vector<std::string> log;
    ListProbe::s_log = &log;
    ShopManager::s_productsReceived = nullptr;
    ShopManager::s_productsUpdated = nullptr;
    ShopManager::s_restoreCompleted = nullptr;
    ShopManager::add_ProductsReceived(rt::NewDelegate<ShopProductsEvent, &ListProbe::Received>());
    ShopManager::add_ProductsUpdated(rt::NewDelegate<ShopNotification, &ListProbe::Updated>());
    ShopManager::add_RestoreCompleted(rt::NewDelegate<ShopBoolEvent, &ListProbe::Restored>());
    ShopManager* shopManager = NewShop();
    shopManager->RequestProducts();
    shopManager->m_purchaseManager = gametest::Create<PurchaseManager>();
    shopManager->m_purchaseManager->m_ready = true;
    shopManager->m_state = 1;
    shopManager->RequestProducts();
    EXPECT_EQ(shopManager->GetState(), 2);
    shopManager->RequestProducts(); // a load runs: nothing
    shopManager->OnProductsLoaded(rt::NewObject<rt::List<ProductRecord*>>());
    EXPECT_EQ(shopManager->GetProducts(), nullptr);
    auto* list = rt::NewObject<rt::List<ProductRecord*>>();
    list->Add(Record(shopManager->GetProductId(37), 1));
    shopManager->OnProductsLoaded(list);
    EXPECT_EQ(shopManager->GetAmount(37), 1);
    EXPECT_TRUE(ShopManager::IsProductAvailable(37));
    shopManager->OnProductsFailed(S("offline"));
    shopManager->Restore();
    shopManager->OnRestoreFinished();
    EXPECT_TRUE(GameProgress::GetBool(S(ShopManager::kRestoredKey), false, 1, nullptr));
    EXPECT_EQ(
        log, (std::vector<std::string>{"received none SHOP_NOT_AVAILABLE", "received none -", "updated",
                                       "received 1 -", "received none offline", "not restored", "restored"}));
    ShopManager::s_productsReceived = nullptr;
    ShopManager::s_productsUpdated = nullptr;
    ShopManager::s_restoreCompleted = nullptr;
    ListProbe::s_log = nullptr;
}

// A build that sells nothing (build option 7 off) keeps the shop inert: no instance, no catalogue. With it
// on the shop is the persistent instance with its catalogue, starting in state 0.
TEST_F(Shop, TheShopWakesOnlyInABuildThatSells)
{
    gametest::InstallBuildConfig(R"({"option07": false})");
    auto* inert = gametest::Create<ShopManager>();
    inert->Awake();
    EXPECT_FALSE(ShopManager::IsInstantiated());
    EXPECT_EQ(inert->GetProductId(3)->m_length, 0);

    gametest::InstallBuildConfig(R"({"option07": true})");
    auto* selling = gametest::Create<ShopManager>();
    selling->Awake();
    selling->Start();
    EXPECT_EQ(ShopManager::get_Instance(), selling);
    EXPECT_TRUE(gametest::NativeOf(selling)->persistent);
    EXPECT_EQ(selling->GetKind(selling->GetProductId(3)), 3);
    EXPECT_EQ(selling->GetState(), 0);
    EXPECT_FALSE(selling->IsReady()) << "no store until the purchase manager is there";
    selling->OnDestroy();
}

// A selling shop binds a purchase manager of its own and starts it: once the service is up the shop is
// idle with the store's products (their amounts learnt), a store kind is bought through the service, and
// the bought voucher is delivered and consumed when the wallet comes, ending the purchase; a restore goes
// to the service and its end is stored.
TEST_F(Shop, TheShopBuysThroughItsPurchaseManagerAndDeliversTheVoucher)
{
    static gametest::ScriptedPayment* payment = nullptr;
    payment = nullptr;
    OnlineServicesManager::s_isStarted = true;
    game::SetPaymentFactory([](const std::string&, const std::string&) -> game::Payment*
                            { return payment = new gametest::ScriptedPayment(); });
    std::vector<std::string> log;
    KindProbe::s_log = &log;
    ShopManager::s_purchaseSucceeded = nullptr;
    ShopManager::add_PurchaseSucceeded(rt::NewDelegate<ShopKindEvent, &KindProbe::Succeeded>());
    gametest::InstallBuildConfig(R"({"option07": true})");
    auto* shopManager = gametest::Create<ShopManager>();
    shopManager->Awake();
    ASSERT_NE(payment, nullptr);
    ASSERT_NE(shopManager->m_purchaseManager, nullptr);
    EXPECT_EQ(payment->Count("initialize"), 1);
    EXPECT_FALSE(shopManager->IsReady());
    const std::string coins = rt::StringToUtf8(shopManager->GetProductId(36));
    payment->products = {{coins, "Coins", "0,99 EUR", 0.99, {{"amount_v2", "250"}}, 0}};
    payment->initSuccess("");
    EXPECT_TRUE(shopManager->IsReady());
    ASSERT_NE(shopManager->m_products, nullptr);
    EXPECT_EQ(shopManager->m_products->get_Count(), 1);
    EXPECT_EQ(payment->Count("fetchWallet"), 1);
    EXPECT_EQ(payment->Count("restore"), 0) << "a wallet fetch runs: no restore";
    payment->walletSuccess();

    GameProgress::SetBalance(10);
    shopManager->Buy(36);
    EXPECT_EQ(shopManager->GetState(), 3);
    ASSERT_EQ(payment->Count("buy"), 1);
    EXPECT_EQ(payment->calls.back().arg, coins);
    payment->vouchers = {{"v9", coins, true}};
    payment->buySuccess(coins); // the voucher is there already
    payment->buyFinished(true);
    payment->calls.clear();
    shopManager->m_purchaseManager->RefreshWallet();
    payment->walletSuccess();
    EXPECT_EQ(GameProgress::GetBalance(), 260);
    ASSERT_EQ(payment->Count("consume"), 1);
    EXPECT_EQ(payment->calls.back().arg, "v9");
    EXPECT_EQ(shopManager->GetState(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"succeeded 36"}));

    shopManager->Restore();
    ASSERT_EQ(payment->Count("restore"), 1);
    payment->done();
    EXPECT_TRUE(GameProgress::GetBool(S(ShopManager::kRestoredKey), false, 1, nullptr));

    shopManager->OnDestroy();
    OnlineServicesManager::DropPayment();
    game::SetPaymentFactory(nullptr);
    OnlineServicesManager::s_isStarted = false;
    ShopManager::s_purchaseSucceeded = nullptr;
}

struct MessageProbe : rt::Object
{
    static inline std::vector<std::string>* s_log = nullptr;
    static void Heard(ShopManager*, rt::String* text) { s_log->push_back("message " + rt::StringToUtf8(text)); }
};

// The shop's answers to the purchase manager's other notifications: a store purchase the store declines
// ends at once (idle, the failed message, PurchaseFailed) instead of waiting for the watchdog; an error
// text shows the error message and goes on with the shop; an accepted reward code fetches the wallet
// again and shows every reward kind held but the last one.
TEST_F(Shop, TheShopAnswersDeclinedPurchasesErrorsAndCodes)
{
    static gametest::ScriptedPayment* payment = nullptr;
    payment = nullptr;
    OnlineServicesManager::s_isStarted = true;
    game::SetPaymentFactory([](const std::string&, const std::string&) -> game::Payment*
                            { return payment = new gametest::ScriptedPayment(); });
    std::vector<std::string> log;
    KindProbe::s_log = &log;
    MessageProbe::s_log = &log;
    ShopManager::s_purchaseFailed = nullptr;
    ShopManager::s_shopMessageA = nullptr;
    ShopManager::add_PurchaseFailed(rt::NewDelegate<ShopKindEvent, &KindProbe::Failed>());
    ShopManager::add_ShopMessageA(rt::NewDelegate<ShopMessageEvent, &MessageProbe::Heard>());
    gametest::InstallBuildConfig(R"({"option07": true})");
    auto* shopManager = gametest::Create<ShopManager>();
    shopManager->Awake();
    ASSERT_NE(payment, nullptr);
    const std::string coins = rt::StringToUtf8(shopManager->GetProductId(36));
    payment->products = {{coins, "Coins", "0,99 EUR", 0.99, {{"amount_v2", "250"}}, 0}};
    payment->initSuccess("");
    payment->walletSuccess();

    shopManager->Buy(36);
    ASSERT_EQ(shopManager->GetState(), 3);
    payment->buyError(5, "PURCHASE_CANCELED");
    payment->buyFinished(false);
    EXPECT_EQ(shopManager->GetState(), 1);
    EXPECT_EQ(rt::StringToUtf8(shopManager->m_lastMessage), ShopManager::kPurchaseFailedText);
    EXPECT_EQ(log, (std::vector<std::string>{"failed 36"}));
    log.clear();
    payment->walletSuccess(); // the fetch the result asked for

    shopManager->Restore();
    payment->failed(2, "declined");
    EXPECT_EQ(rt::StringToUtf8(shopManager->m_lastMessage), ShopManager::kStoreErrorText);
    EXPECT_EQ(log, (std::vector<std::string>{"message Store error: declined"}));

    ShopGoods::AddRewardCount(1, 2);
    ShopGoods::AddRewardCount(shop::kRewardKindCount - 1, 5); // the last kind is never shown here
    ShopGoods::SetNewRewardsFlag(false);
    payment->calls.clear();
    shopManager->RedeemCode(S("GIFT"));
    ASSERT_EQ(payment->Count("redeem"), 1);
    EXPECT_EQ(payment->calls.back().arg, "GIFT");
    payment->done();
    EXPECT_EQ(payment->Count("fetchWallet"), 1) << "the goods come as vouchers";
    ASSERT_EQ(RewardPopup::Shown()->get_Count(), 1);
    EXPECT_EQ(RewardPopup::Shown()->get_Item(0)->m_rewardKind, 1);
    EXPECT_EQ(RewardPopup::Shown()->get_Item(0)->m_count, 2);
    EXPECT_EQ(rt::StringToUtf8(RewardPopup::Shown()->get_Item(0)->m_caption), ShopManager::kRewardArrivedCaption);
    EXPECT_TRUE(ShopGoods::GetNewRewardsFlag());

    // A refused code fetches the wallet too, and shows nothing.
    payment->walletSuccess();
    shopManager->ValidateCode(S("NOPE"));
    payment->failed(1, "bad");
    EXPECT_EQ(payment->Count("fetchWallet"), 2);
    EXPECT_EQ(RewardPopup::Shown()->get_Count(), 1);

    shopManager->OnDestroy();
    OnlineServicesManager::DropPayment();
    game::SetPaymentFactory(nullptr);
    OnlineServicesManager::s_isStarted = false;
    ShopManager::s_purchaseFailed = nullptr;
    ShopManager::s_shopMessageA = nullptr;
}

// The message dialog opens in front of the HUD camera (here none: the origin) with the text, and the shop
// hears each closing once however many messages it showed.
TEST_F(Shop, TheMessageDialogOpensInFrontWithTheText)
{
    auto* shopManager = gametest::Create<ShopManager>();
    auto* dialog = gametest::Create<DialogWindow>();
    shopManager->m_messageDialog = dialog->get_gameObject();
    dialog->get_gameObject()->SetActive(false);
    shopManager->ShowMessage(S(ShopManager::kPurchaseFailedText));
    EXPECT_TRUE(dialog->m_isOpen);
    EXPECT_TRUE(gametest::NativeOf(dialog->get_gameObject())->active);
    const TorvoEngine::Vector3 at = gametest::NativeOf(dialog->get_gameObject())->position;
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, ShopManager::kMessageDistance);
    EXPECT_EQ(rt::StringToUtf8(shopManager->m_lastMessage), ShopManager::kPurchaseFailedText);
    dialog->Close();
    EXPECT_EQ(shopManager->m_messagesClosed, 1);
    shopManager->ShowMessage(S(ShopManager::kTimedOutText));
    shopManager->ShowMessage(S(ShopManager::kTimedOutText));
    dialog->Close();
    EXPECT_EQ(shopManager->m_messagesClosed, 2) << "one handler, not one per message";
    EXPECT_FALSE(gametest::NativeOf(dialog->get_gameObject())->active);
}

// Seeds of the shop's fuzz target, written into TORVO_WRITE_GAME_SHOP_CORPUS when it names a folder: item
// lists (first byte 0) and remote catalogues (first byte 0x80), each read here as the target reads it.
TEST_F(Shop, Corpus)
{
    const char* lists[] = {
        R"([{"item": "PowerUp1", "count": "3"}, {"item": "powerup5", "count": 2}])",
        R"([{"item": "PowerUp2", "count": "x"}, {"count": "1"}, 7, {"item": "Coins", "count": "-4"}])",
        "[]",
    };
    const char* catalogues[] = {kCatalogueJson, R"({"items": [{"id": "coinpack1", "name": "C", "value": 0,
        "category": "", "contents": {"Coins": "500"}}]})"};
    const char* folder = std::getenv("TORVO_WRITE_GAME_SHOP_CORPUS");
    int index = 0;
    auto write = [&](char first, const char* text)
    {
        if (folder != nullptr && *folder != 0)
            std::ofstream(std::filesystem::path(folder) / ("shop-" + std::to_string(index++)),
                          std::ios::binary)
                << first << text;
    };
    for (const char* list : lists)
    {
        EXPECT_NE(ShopManager::ParseItemList(S(list)), nullptr);
        write('\0', list);
    }
    for (const char* text : catalogues)
    {
        m_catalogue->OnDataLoaded(S(text));
        ASSERT_TRUE(m_catalogue->IsLoaded()) << text;
        write('\x80', text);
    }
    EXPECT_EQ(ShopManager::AmountOfContents(m_catalogue->GetContents(S("coinpack1"))), 500);
}
} // namespace
