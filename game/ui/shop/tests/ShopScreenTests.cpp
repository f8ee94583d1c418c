// The shop screen's rules that need no scene: the timed sales' windows by server time and their dates,
// the running-sale search of the configuration, the sale notifications' numbers and times, the promotion
// dialogs on entering mode 1, the store's purchase and restore events, the time a sale has left, the
// store's price text shown as text only, and the redeem keypad's typing, checking and redemption rules
// over a shop without a ready store; where the shop stands while its screen is open, the currency page
// going with the screen that made it, and the shop's panel closing when goods arrive.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/ConfigData.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/DeviceInfo.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/services/PurchaseManager.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/screens/ModalPanel.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/ui/shop/RedeemCodePad.h"
#include "game/ui/shop/ShopItemView.h"
#include "game/ui/shop/ShopWidgets.h"
#include "platform/runtime/ClassBuilder.h"

namespace shop_screen_tests
{
namespace TE = TorvoEngine;
rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

// 2026-03-01 00:00 as seconds since 1970 (the sales' dates are wall-clock times of the server's calendar).
constexpr int64_t kMarch1 = 1772323200;

class ShopScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        Singleton<SessionTimerManager>::s_instance = nullptr;
        Singleton<ShopManager>::s_instance = nullptr;
        Singleton<NotificationScheduler>::s_instance = nullptr;
        GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    }
    void TearDown() override
    {
        GameConfiguration::s_sections = nullptr;
        Singleton<SessionTimerManager>::s_instance = nullptr;
        Singleton<ShopManager>::s_instance = nullptr;
        Singleton<NotificationScheduler>::s_instance = nullptr;
        NotificationScheduler::s_scheduled = nullptr;
        NotificationScheduler::s_post = nullptr;
        ShopManager::s_codeChecked = nullptr;
        ShopManager::s_redeemFailed = nullptr;
        ShopManager::s_productRefused = nullptr;
        ShopManager::s_purchaseSucceeded = nullptr;
        gametest::ResetEngine();
    }
    // The server's time synchronised at `seconds` (0: never synchronised).
    void ServerAt(int64_t seconds)
    {
        Singleton<SessionTimerManager>::s_instance = nullptr;
        auto* timers = gametest::Create<SessionTimerManager>();
        timers->Awake();
        // The server's calendar is the local one here.
        GameProgress::SetInt(S(SessionTimerManager::kClockOffsetKey), 0, GameProgress::kLocal);
        if (seconds > 0)
        {
            timers->m_sessionStart = SessionTimerManager::s_clock - 1.0;
            timers->OnServerTime(seconds);
        }
        Singleton<SessionTimerManager>::s_instance = timers;
    }
    void Sales(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        auto* section = rt::NewObject<ConfigData>(S(ItemListScreen::kSalesSection), nullptr);
        for (const auto& [key, value] : entries)
            section->Add(S(key), S(value));
        GameConfiguration::s_sections->set_Item(S(ItemListScreen::kSalesSection), section);
    }
    std::string m_dir;
};

TEST_F(ShopScreen, TheShopStandsBeforeTheHudCameraAndItsCurrencyPageGoesWithTheScreen)
{
    namespace TE = TorvoEngine;
    // The cameras are turned: the shop goes along the world's forward axis, not theirs.
    gametest::ReplaceBody<TE::icall::Id::Transform_INTERNAL_get_rotation>(
        [](TE::Transform*, TE::Quaternion* rotation) { *rotation = TE::Quaternion{0.0f, 0.70710678f, 0.0f, 0.70710678f}; });
    auto* main = gametest::Create<TE::Camera>();
    main->get_transform()->set_position(TE::Vector3{3.0f, 2.0f, -50.0f});
    GameBehaviour::s_mainCamera = main;
    auto* shop = gametest::Create<ShopManager>();
    shop->PlaceInFrontOfHudCamera();
    TE::Vector3 at = shop->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 3.0f) << "no HUD camera: the main camera's position";
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, -50.0f + ShopManager::kInFrontDistance);
    auto* hud = gametest::Create<TE::Camera>();
    hud->get_transform()->set_position(TE::Vector3{-4.0f, 7.0f, -20.0f});
    static TE::GameObject* s_hudObject;
    s_hudObject = hud->get_gameObject();
    gametest::ReplaceBody<TE::icall::Id::GameObject_FindGameObjectWithTag>(
        [](rt::String* tag) -> TE::GameObject*
        { return rt::StringToUtf8(tag) == TaggedObjectLookup::kHudCameraTag ? s_hudObject : nullptr; });
    shop->PlaceInFrontOfHudCamera();
    at = shop->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, -4.0f) << "the HUD camera's view, not the main camera's";
    EXPECT_FLOAT_EQ(at.y, 7.0f);
    EXPECT_FLOAT_EQ(at.z, -20.0f + ShopManager::kInFrontDistance);
    s_hudObject = nullptr;
    GameBehaviour::s_mainCamera = nullptr;
    shop->get_transform()->set_position(TE::Vector3{1.0f, 1.0f, 1.0f});
    shop->PlaceInFrontOfHudCamera();
    EXPECT_FLOAT_EQ(shop->get_transform()->get_position().z, 1.0f) << "no camera: the shop stays";

    auto* screen = gametest::Create<ItemListScreen>();
    auto* page = gametest::Create<ShopSubPanel>();
    screen->m_subPanel = page;
    screen->OnDestroy();
    EXPECT_FALSE(TE::Object::op_Implicit(page->get_gameObject())) << "the currency page goes with its screen";
}

// The screen and its currency page each cover the whole view: from the first of them shown to the last
// hidden, the main camera under them draws no layer; then its own layers come back. A page shown or hidden
// twice counts once, and a camera gone meanwhile (a scene change under the shop) leaves the next one as
// it is.
TEST_F(ShopScreen, WhileTheScreenOrItsCurrencyPageShowsTheMainCameraDrawsNoLayer)
{
    namespace TE = TorvoEngine;
    constexpr int32_t kOwn = 0x7bff;
    ItemListScreen::s_covers = 0;
    auto* main = gametest::Create<TE::Camera>();
    main->set_cullingMask(kOwn);
    GameBehaviour::s_mainCamera = main;
    auto* screen = gametest::Create<ItemListScreen>();
    auto* page = gametest::Create<ShopSubPanel>();
    page->m_owner = screen;
    // The shop's own layer, which the main camera leaves out.
    gametest::NativeOf(screen->get_gameObject())->layer = 15;
    gametest::NativeOf(page->get_gameObject())->layer = 15;
    const auto showScreen = [&](bool on)
    { ItemListScreen::CoverView(screen->get_gameObject(), screen->m_coversView, on); };
    const auto showPage = [&](bool on) { on ? page->OnEnable() : page->OnDisable(); };
    const struct
    {
        const char* what;
        std::function<void()> step;
        int32_t layers;
    } steps[] = {
        {"the screen shows", [&] { showScreen(true); }, 0},
        {"the screen shown again", [&] { showScreen(true); }, 0},
        {"the currency page opens over it", [&] { showPage(true); }, 0},
        {"the screen hides under the page", [&] { showScreen(false); }, 0},
        {"the page closes", [&] { showPage(false); }, kOwn},
        {"the page closed again", [&] { showPage(false); }, kOwn},
        {"the currency page alone, as the pack selection opens it", [&] { showPage(true); }, 0},
        {"and closed", [&] { showPage(false); }, kOwn},
    };
    for (const auto& s : steps)
    {
        s.step();
        EXPECT_EQ(main->get_cullingMask(), s.layers) << s.what;
    }
    showScreen(true);
    gametest::Destroy(main);
    auto* next = gametest::Create<TE::Camera>();
    next->set_cullingMask(0x55);
    GameBehaviour::s_mainCamera = next;
    showScreen(false);
    EXPECT_EQ(next->get_cullingMask(), 0x55) << "a camera that came while the shop showed";
    EXPECT_EQ(ItemListScreen::s_covers, 0);
    GameBehaviour::s_mainCamera = nullptr;
}

namespace
{
int s_panelClosings = 0;
void CountPanelClosing()
{
    ++s_panelClosings;
}
} // namespace

// Opening and closing the screen: two openings before a close combine their callbacks, which the close
// runs once and forgets; each opening counts a chance for the notification prompt; the back key closes
// unless a store purchase's overlay shows; a sub-panel's hiding (47) and showing (48) hide and restore the
// screen, and a 48 without a hiding 47 leaves it as it is.
TEST_F(ShopScreen, OpeningsCombineTheirCallbacksAndTheBackKeyAndSubPanelEventsHideOrRestore)
{
    namespace TE = TorvoEngine;
    auto* scheduler = gametest::Create<NotificationScheduler>();
    Singleton<NotificationScheduler>::s_instance = scheduler;
    auto* screen = gametest::Create<ItemListScreen>();
    screen->get_gameObject()->SetActive(false);
    const int32_t prompts = NotificationScheduler::get_PromptCount();
    s_panelClosings = 0;
    screen->Open(rt::NewDelegate<GameAction, &CountPanelClosing>(), nullptr);
    screen->Open(rt::NewDelegate<GameAction, &CountPanelClosing>(), S(""));
    EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
    EXPECT_EQ(NotificationScheduler::get_PromptCount(), prompts + 2) << "each opening is a prompt chance";
    screen->Close();
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf());
    EXPECT_EQ(s_panelClosings, 2);
    screen->Close();
    EXPECT_EQ(s_panelClosings, 2) << "the callbacks ran once and are forgotten";

    screen->Open(nullptr, nullptr);
    screen->m_purchaseOverlay = rt::NewObject<TE::GameObject>(S("Overlay"));
    screen->OnBackKey(27);
    EXPECT_TRUE(screen->get_gameObject()->get_activeSelf()) << "a purchase runs";
    screen->m_purchaseOverlay->SetActive(false);
    screen->OnBackKey(13);
    EXPECT_TRUE(screen->get_gameObject()->get_activeSelf()) << "another key";
    screen->OnBackKey(27);
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf());

    screen->OnUiEvent(48);
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf()) << "no 47 hid it";
    screen->Open(nullptr, nullptr);
    screen->OnUiEvent(47);
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(screen->m_hiddenBySubPanel);
    screen->OnUiEvent(48);
    EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(screen->m_hiddenBySubPanel);
    screen->OnUiEvent(48);
    EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
    Singleton<NotificationScheduler>::s_instance = nullptr;
}

// The page extra shows on pages 6 and 7 only (on platform 0); the consumable alias goes to the first
// consumable page unless a consumable page is current, which it keeps; a name no page has changes nothing.
TEST_F(ShopScreen, TheExtraShowsOnPagesSixAndSevenAndTheConsumableAliasKeepsAConsumablePage)
{
    namespace TE = TorvoEngine;
    auto* screen = gametest::Create<ItemListScreen>();
    const char* names[] = {"Coins", ItemListScreen::kConsumableNames[0], ItemListScreen::kConsumableNames[1], "A",
                           "B", "C", "D", "E"};
    screen->m_pages = rt::NewArray<TE::GameObject*>(8);
    for (int32_t i = 0; i < 8; ++i)
    {
        TE::GameObject* page = gametest::Create<TE::BoxCollider>()->get_gameObject();
        page->set_name(S(names[i]));
        (*screen->m_pages)[i] = page;
    }

    screen->m_pageExtra = rt::NewObject<TE::GameObject>(S("Extra"));
    const int32_t platform = DeviceInfo::s_activePlatform;
    DeviceInfo::s_activePlatform = 0;
    for (int32_t page = 0; page < 8; ++page)
    {
        screen->SetPageState(page);
        EXPECT_EQ(screen->m_pageExtra->get_activeSelf(), page == 6 || page == 7) << page;
    }
    DeviceInfo::s_activePlatform = 1;
    screen->SetPageState(6);
    EXPECT_FALSE(screen->m_pageExtra->get_activeSelf()) << "another platform";
    DeviceInfo::s_activePlatform = 0;

    struct Case
    {
        int32_t current;
        const char* name;
        int32_t page;
    };
    const Case cases[] = {
        {0, ItemListScreen::kConsumableAlias, 1}, // not on a consumable page: the first consumable kind
        {2, ItemListScreen::kConsumableAlias, 2}, // on consumable kind B: kept
        {3, "D", 6},
        {5, "nothing", 5},
    };
    for (const Case& c : cases)
    {
        screen->SetPageState(c.current);
        screen->GoToPage(S(c.name), false);
        EXPECT_EQ(screen->m_currentPage, c.page) << c.current << " " << c.name;
    }
    DeviceInfo::s_activePlatform = platform;
}

// The shop's panel: its screen found on the panel and kept, open while the panel is active, closed by
// CloseShopPanel and by a delivery (its closing callback runs once); a delivery with the panel closed
// leaves it closed and calls nothing; a shop without a panel has no screen and closes nothing.
TEST_F(ShopScreen, ADeliveryClosesTheOpenShopPanel)
{
    namespace TE = TorvoEngine;
    auto* shop = gametest::Create<ShopManager>();
    EXPECT_EQ(shop->GetShopPanelScreen(), nullptr);
    EXPECT_FALSE(shop->IsShopPanelOpen());
    shop->CloseShopPanel();
    shop->OnProductDelivered(S("nothing"));

    auto* screen = gametest::Create<ItemListScreen>();
    shop->m_shopPanel = screen->get_gameObject();
    EXPECT_EQ(shop->GetShopPanelScreen(), screen);
    EXPECT_EQ(shop->m_shopPanelScreen, screen) << "the screen is kept";
    EXPECT_TRUE(shop->IsShopPanelOpen());

    s_panelClosings = 0;
    screen->m_onClosed = rt::NewDelegate<GameAction, &CountPanelClosing>();
    shop->CloseShopPanel();
    EXPECT_FALSE(shop->IsShopPanelOpen());
    EXPECT_EQ(s_panelClosings, 1);

    screen->get_gameObject()->SetActive(true);
    screen->m_onClosed = rt::NewDelegate<GameAction, &CountPanelClosing>();
    shop->m_state = 3;
    shop->OnProductDelivered(S("unknown product"));
    EXPECT_EQ(shop->m_state, 1);
    EXPECT_FALSE(shop->IsShopPanelOpen()) << "the goods are in: the panel closes";
    EXPECT_EQ(s_panelClosings, 2);

    screen->m_onClosed = rt::NewDelegate<GameAction, &CountPanelClosing>();
    shop->OnProductDelivered(S("unknown product"));
    EXPECT_FALSE(shop->IsShopPanelOpen());
    EXPECT_EQ(s_panelClosings, 2) << "a closed panel is left as it is";
}

TEST_F(ShopScreen, SaleDatesMatchOnlyTheEightFormatsExactly)
{
    struct Case
    {
        const char* text;
        int64_t seconds; // since 1970; 0: no date (the minimum date)
    };
    const Case cases[] = {
        {"01.03.2026", kMarch1},
        {"01.03.2026 12:30", kMarch1 + 12 * 3600 + 30 * 60},
        {"01.03.2026 12:30:15", kMarch1 + 12 * 3600 + 30 * 60 + 15},
        {"1.3.2026", kMarch1},
        {"1.3.2026 06:05", kMarch1 + 6 * 3600 + 5 * 60},
        {"1.3.2026 6:05", 0}, // hours of two digits
        {"2026/03/01", kMarch1},
        {"2026/03/01 23:59", kMarch1 + 23 * 3600 + 59 * 60},
        {"2026/03/01 00:00:01", kMarch1 + 1},
        {"", 0},
        {"01.03.26", 0},   // a two-digit year
        {"31.02.2026", 0}, // no such day
        {"01.13.2026", 0}, // no such month
        {"01.03.2026 24:00", 0},
        {" 01.03.2026", 0}, // nothing around the date
        {"01.03.2026x", 0},
        {"2026-03-01", 0}, // not one of the formats
        {"March 1, 2026", 0},
    };
    for (const Case& c : cases)
    {
        const rt::DateTime date = ItemListScreen::ParseSaleDate(S(c.text));
        if (c.seconds == 0)
        {
            EXPECT_EQ(date.get_Ticks(), rt::DateTime::get_MinValue().get_Ticks()) << c.text;
        }
        else
        {
            EXPECT_EQ(SessionTimerManager::ToUnixTime(date), c.seconds) << c.text;
        }
    }
}

TEST_F(ShopScreen, SaleWindowsFollowTheServersTime)
{
    struct Case
    {
        const char* start;
        const char* end;
        int64_t now; // 0: the server's time is not known yet
        int32_t left;
    };
    const Case cases[] = {
        // A start alone: one day from the start, both ends excluded.
        {"01.03.2026", "", kMarch1, -1},
        {"01.03.2026", "", kMarch1 + 1, 86399},
        {"01.03.2026", "", kMarch1 + 86399, 1},
        {"01.03.2026", "", kMarch1 + 86400, -1},
        {"01.03.2026", "", kMarch1 - 10, -1},
        // An end runs to the end of its day.
        {"01.03.2026", "03.03.2026", kMarch1 + 3600, 3 * 86400 - 3600},
        // An end before the start: one day from the start.
        {"05.03.2026", "01.03.2026", kMarch1 + 4 * 86400 + 100, 86300},
        // An unparsable start with a valid end: the sale runs until that end.
        {"soon", "03.03.2026", kMarch1 - 86400, 4 * 86400},
        // An unparsable end with a valid start: one day.
        {"01.03.2026", "later", kMarch1 + 10, 86390},
        // Neither parses: no window.
        {"soon", "later", kMarch1, -1},
        // No server time yet: nothing runs.
        {"01.03.2026", "", 0, -1},
    };
    for (const Case& c : cases)
    {
        ServerAt(c.now);
        EXPECT_EQ(ItemListScreen::GetSaleSecondsLeft(S(c.start), S(c.end)), c.left)
            << c.start << " - " << c.end << " at " << c.now;
    }
}

TEST_F(ShopScreen, TheFirstEntryOfAProductDecidesAndBoughtSalesNoLongerRun)
{
    ServerAt(kMarch1 + 3600);
    const std::string key1 = ItemListScreen::kSaleKeys[0];
    const std::string key3 = ItemListScreen::kSaleKeys[2];
    Sales({{key1 + "_a", ""},
           {key1 + "_b", "01.03.2026"},
           {key3 + "_a", "01.03.2026"},
           {key3 + "_b", "01.03.2026"}});
    EXPECT_FALSE(ItemListScreen::IsSaleActive(S(key1))) << "the first entry, empty, ends the search";
    EXPECT_TRUE(ItemListScreen::IsSaleActive(S(key3)));
    EXPECT_FALSE(ItemListScreen::IsSaleActive(S(""))) << "an empty key";
    GameProgress::SetBool(S(key3 + "_a" + ItemListScreen::kBoughtSuffix), true, GameProgress::kLocal);
    EXPECT_TRUE(ItemListScreen::IsSaleActive(S(key3))) << "the second entry still runs";
    GameProgress::SetBool(S(key3 + "_b" + ItemListScreen::kBoughtSuffix), true, GameProgress::kLocal);
    EXPECT_FALSE(ItemListScreen::IsSaleActive(S(key3)));
    GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    EXPECT_FALSE(ItemListScreen::IsSaleActive(S(key3))) << "no sales section";
}

std::vector<std::pair<int32_t, int64_t>> g_posted;
void Posted(ScheduledNotification* n)
{
    g_posted.emplace_back(n->m_number, SessionTimerManager::ToUnixTime(n->m_fireDate));
}

TEST_F(ShopScreen, SalesYetToBeginAreAnnouncedTwelveHoursAfterTheyStart)
{
    auto* scheduler = gametest::Create<NotificationScheduler>();
    Singleton<NotificationScheduler>::s_instance = scheduler;
    GameProgress::SetBool(S(NotificationScheduler::kPermissionKey), true, GameProgress::kLocal);
    NotificationScheduler::s_post = &Posted;
    g_posted.clear();
    ServerAt(kMarch1 + 3600);
    const std::string k1 = ItemListScreen::kSaleKeys[0], k2 = ItemListScreen::kSaleKeys[1];
    const std::string k3 = ItemListScreen::kSaleKeys[2], k5 = ItemListScreen::kSaleKeys[4];
    Sales({{k5 + "_x", "10.03.2026"},       // 0: key 5, base 200
           {k1 + "_x", "01.03.2026"},       // 1: already begun
           {k3 + "_x", "10.03.2026"},       // 2: key 3 has no notification
           {k1 + "_y", "05.03.2026 06:00"}, // 3: key 1, base 100
           {k2 + "_y", "bad"}});            // 4: no date
    ItemListScreen::ScheduleSaleNotifications();
    const std::vector<std::pair<int32_t, int64_t>> expected = {
        {200, kMarch1 + 9 * 86400 + 12 * 3600},
        {103, kMarch1 + 4 * 86400 + 18 * 3600},
    };
    EXPECT_EQ(g_posted, expected);
}

// Entering mode 1 shows each promotion dialog at most once in 12 hours while its sales run: dialog A (sale
// keys 3 and 4) by calendar dates, dialog B (sale keys 1 and 2) by exact times, which also switches the
// sale indicator on whether or not it shows; the advertising overlay stays allowed only when no dialog
// showed; another mode shows nothing.
TEST_F(ShopScreen, PromotionsShowOnceInTwelveHoursOnEnteringModeOne)
{
    ServerAt(kMarch1 + 3600);
    const std::string key1 = ItemListScreen::kSaleKeys[0], key3 = ItemListScreen::kSaleKeys[2];
    const rt::DateTime now = rt::DateTime::get_Now();
    auto text = [](rt::DateTime date) { return rt::StringToUtf8(date.ToString(S("yyyy-MM-dd HH:mm:ss"))); };
    const std::string today = text(rt::DateTime::get_Today());
    const std::string yesterday = text(rt::DateTime::get_Today().AddDays(-1.0));
    struct Case
    {
        const char* what;
        int32_t mode;
        const char* sale; // the running sale's key, or none
        std::string lastA, lastB;
        int shown;
        bool indicator;
        int32_t state; // the overlay's state afterwards (-1: not set)
    };
    const Case cases[] = {
        {"mode 2 never shows a promotion", 2, "3", "", "", 0, false, -1},
        {"no sale runs", 1, nullptr, "", "", 0, false, 1},
        {"dialog A never shown", 1, "3", "", "", 1, false, 0},
        {"dialog A shown today", 1, "3", today, "", 0, false, 1},
        {"dialog A shown yesterday", 1, "3", yesterday, "", 1, false, 0},
        {"dialog B shown 11 hours ago", 1, "1", "", text(now.AddHours(-11.0)), 0, true, 1},
        {"dialog B shown 13 hours ago", 1, "1", "", text(now.AddHours(-13.0)), 1, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.sale == nullptr)
            Sales({});
        else
            Sales({{(c.sale[0] == '3' ? key3 : key1) + "_x", "01.03.2026"}});
        GameProgress::SetString(S(ItemListScreen::kPromoAShownKey), S(c.lastA), GameProgress::kLocal);
        GameProgress::SetString(S(ItemListScreen::kPromoBShownKey), S(c.lastB), GameProgress::kLocal);
        auto* access = gametest::Create<GameStateAccess>();
        access->m_state = -1;
        GameStateAccess::s_instance = access;
        auto* screen = gametest::Create<ItemListScreen>();
        screen->m_promoDialogAPrefab = rt::NewObject<TE::GameObject>(S("PromoA"));
        screen->m_promoDialogBPrefab = rt::NewObject<TE::GameObject>(S("PromoB"));
        screen->m_saleIndicator = rt::NewObject<TE::GameObject>(S("SaleIndicator"));
        screen->m_saleIndicator->SetActive(false);
        const int before = gametest::Engine().clones;
        screen->OnGameModeChanged(c.mode);
        EXPECT_EQ(gametest::Engine().clones - before, c.shown);
        EXPECT_EQ(screen->m_saleIndicator->get_activeSelf(), c.indicator);
        EXPECT_EQ(access->m_state, c.state);
        if (c.shown == 1)
        {
            // Shown now: not again on the next entry.
            screen->OnGameModeChanged(1);
            EXPECT_EQ(gametest::Engine().clones - before, 1) << "shown again at once";
        }
        GameStateAccess::s_instance = nullptr;
    }
}

std::vector<int32_t> g_commands;
void OnCommand(UICommandEvent event)
{
    g_commands.push_back(event.command);
}

// The store's events as the screen handles them: any purchase press subscribes the handlers once (a name
// that is no product does nothing else); a store purchase is bracketed by the overlay (UI commands 58 and
// 59) and a failed one only hides it; a failed restore shows the store's error, a good one nothing; the
// restore buttons open the restore panel's popup and, confirming, close it and the popup of the global
// name (an object without a popup is left alone).
TEST_F(ShopScreen, TheStoresEventsBracketThePurchaseAndAFailedRestoreShowsTheStoreError)
{
    auto* shop = gametest::Create<ShopManager>();
    Singleton<ShopManager>::s_instance = shop;
    g_commands.clear();
    EventManager::AddListener<UICommandEvent>(
        rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &OnCommand>());
    auto* parent = gametest::Create<gametest::Plain>();
    auto* screen = gametest::Create<ItemListScreen>();
    gametest::Place(screen, "Shop", parent);
    screen->m_purchaseOverlay = gametest::Create<gametest::Plain>()->get_gameObject();
    screen->m_purchaseOverlay->SetActive(false);

    screen->BuyProduct(S("NoSuchProduct"));
    EXPECT_TRUE(screen->m_storeEventsSubscribed);
    EXPECT_TRUE(g_commands.empty()) << "nothing else";
    screen->ShowPurchaseOverlay();
    EXPECT_TRUE(screen->m_purchaseOverlay->get_activeSelf());
    EXPECT_EQ(screen->m_purchaseOverlay->get_transform()->get_parent(), parent->get_transform());
    ASSERT_NE(ShopManager::s_purchaseFailed, nullptr);
    ShopManager::s_purchaseFailed->Invoke(5);
    EXPECT_FALSE(screen->m_purchaseOverlay->get_activeSelf()) << "a failed purchase hides the overlay";
    EXPECT_EQ(g_commands, (std::vector<int32_t>{58, 59}));

    ASSERT_NE(ShopManager::s_restoreCompleted, nullptr);
    shop->m_lastMessage = nullptr;
    ShopManager::s_restoreCompleted->Invoke(true);
    EXPECT_EQ(shop->m_lastMessage, nullptr) << "a good restore says nothing";
    ShopManager::s_restoreCompleted->Invoke(false);
    ASSERT_NE(shop->m_lastMessage, nullptr);
    EXPECT_EQ(rt::StringToUtf8(shop->m_lastMessage), ItemListScreen::kStoreErrorKey);

    screen->m_restorePanel = gametest::Create<ModalPanel>()->get_gameObject();
    screen->m_restorePanel->SetActive(false);
    auto* global = gametest::Create<ModalPanel>();
    gametest::Place(global, ItemListScreen::kRestorePanelName, nullptr);
    auto* plain = gametest::Create<gametest::Plain>();
    gametest::Place(plain, "Plain", nullptr);
    screen->ShowRestorePanel();
    EXPECT_TRUE(screen->m_restorePanel->get_activeSelf());
    shop->m_lastMessage = nullptr;
    screen->ConfirmRestore();
    EXPECT_FALSE(screen->m_restorePanel->get_activeSelf());
    EXPECT_FALSE(global->get_gameObject()->get_activeSelf()) << "the panel of the global name";
    // Only a popup opens and closes: a plain object as the restore panel is left alone.
    screen->m_restorePanel = plain->get_gameObject();
    screen->ShowRestorePanel();
    screen->ConfirmRestore();
    EXPECT_TRUE(plain->get_gameObject()->get_activeSelf());
    ASSERT_NE(shop->m_lastMessage, nullptr) << "a store that cannot restore fails the restore";
    EXPECT_EQ(rt::StringToUtf8(shop->m_lastMessage), ItemListScreen::kStoreErrorKey);

    screen->UnsubscribeStoreEvents();
    EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
}

TEST_F(ShopScreen, SaleTimeLeftShowsDaysAndHoursOrHoursAlone)
{
    struct Case
    {
        int32_t seconds;
        int32_t days, hours;
        const char* text;
    };
    const Case cases[] = {
        {90061, 1, 1, "1d 1h"},
        {3599, 0, 0, "0h"},
        {86399, 0, 23, "23h"},
        {3 * 86400 + 7200, 3, 2, "3d 2h"},
    };
    for (const Case& c : cases)
    {
        SaleTimeLeft* left = SaleTimeLeft::FromSeconds(c.seconds);
        EXPECT_EQ(left->m_days, c.days) << c.seconds;
        EXPECT_EQ(left->m_hours, c.hours) << c.seconds;
        EXPECT_EQ(rt::StringToUtf8(left->Format()), c.text) << c.seconds;
    }
}

TEST_F(ShopScreen, TheStoresPriceTextIsShownAsTextOnly)
{
    EXPECT_EQ(rt::StringToUtf8(ItemListScreen::PlainPriceText(S("<color=red>1,99 €</color>"))),
              "\xEF\xBC\x9C"
              "color=red\xEF\xBC\x9E"
              "1,99 €\xEF\xBC\x9C/color\xEF\xBC\x9E");
    EXPECT_EQ(rt::StringToUtf8(ItemListScreen::PlainPriceText(S("$0.99"))), "$0.99");
    EXPECT_EQ(ItemListScreen::PlainPriceText(nullptr), nullptr);

    // A view's store price: the plain text kept while the store's text stays, made anew when it changes.
    auto* shop = gametest::Create<ShopManager>();
    shop->BuildCatalogue();
    Singleton<ShopManager>::s_instance = shop;
    int32_t kind = 0;
    for (int32_t k = 1; k < shop::kKindCount && kind == 0; ++k)
        if (ShopManager::IsStoreKind(k) && rt::StringLength(shop->GetProductId(k)) > 0)
            kind = k;
    ASSERT_NE(kind, 0);
    shop->m_products = rt::NewObject<rt::List<ProductRecord*>>();
    auto* record = rt::NewObject<ProductRecord>();
    record->m_id = shop->GetProductId(kind);
    record->m_price = S("<b>2,99 €</b>");
    shop->m_products->Add(record);
    auto* view = gametest::Create<ShopItemView>();
    rt::String* first = ItemListScreen::ViewPriceText(view, kind);
    EXPECT_EQ(rt::StringToUtf8(first), "\xEF\xBC\x9C" "b\xEF\xBC\x9E" "2,99 €\xEF\xBC\x9C/b\xEF\xBC\x9E");
    EXPECT_EQ(ItemListScreen::ViewPriceText(view, kind), first) << "the same store text: the kept plain text";
    record->m_price = S("3,99 €");
    EXPECT_EQ(rt::StringToUtf8(ItemListScreen::ViewPriceText(view, kind)), "3,99 €");
    record->m_price = nullptr;
    EXPECT_EQ(ItemListScreen::ViewPriceText(view, kind), nullptr) << "no price";
    Singleton<ShopManager>::s_instance = nullptr;
}

TEST_F(ShopScreen, ProductNamesParseAndDescriptionKeysFollowTheTable)
{
    EXPECT_EQ(ItemListScreen::ParseProduct(S("NotAProduct")), -1);
    EXPECT_EQ(ItemListScreen::ParseProduct(nullptr), -1);
    EXPECT_EQ(ItemListScreen::ParseProduct(S(shop::KindName(42))), 42);
    const std::pair<int32_t, int32_t> table[] = {{3, 0},  {43, 0}, {12, 1}, {44, 1}, {13, 2}, {22, 3},
                                                 {41, 4}, {26, 4}, {35, 5}, {47, 5}, {51, 6}, {48, 6}};
    for (const auto& [product, key] : table)
    {
        EXPECT_EQ(rt::StringToUtf8(ItemListScreen::GetProductDescriptionKey(product)),
                  ItemListScreen::kDescriptionKeys[key])
            << product;
    }
    for (int32_t other : {0, 2, 23, 27, 42, 49})
    {
        EXPECT_EQ(rt::StringLength(ItemListScreen::GetProductDescriptionKey(other)), 0) << other;
    }
}

// --- the redeem keypad ---

std::vector<std::string> g_events;
struct PadProbe : rt::Object
{
    void Checked(rt::String* code, int32_t valid)
    {
        g_events.push_back("check " + rt::StringToUtf8(code) + " " + std::to_string(valid));
    }
    void Failed(rt::String* code, int32_t reason)
    {
        g_events.push_back("redeem failed " + rt::StringToUtf8(code) + " " + std::to_string(reason));
    }
};

class RedeemPad : public ShopScreen
{
protected:
    void SetUp() override
    {
        ShopScreen::SetUp();
        static const bool registered = []
        {
            rt::ClassBuilder<PadProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "ShopPadProbe")
                .TORVO_RT_METHOD(PadProbe, Checked)
                .TORVO_RT_METHOD(PadProbe, Failed);
            return true;
        }();
        (void)registered;
        g_events.clear();
        m_shop = gametest::Create<ShopManager>();
        Singleton<ShopManager>::s_instance = m_shop;
        auto* probe = rt::NewObject<PadProbe>();
        ShopManager::add_CodeChecked(rt::NewDelegate<ShopCodeEvent, &PadProbe::Checked>(probe));
        ShopManager::add_RedeemFailed(rt::NewDelegate<ShopCodeEvent, &PadProbe::Failed>(probe));
        m_pad = gametest::Create<RedeemCodePad>();
        m_pad->OnEnable();
    }
    void Type(const std::string& keys)
    {
        for (char c : keys)
            m_pad->TypeCharacter(S(std::string(1, c)));
    }
    std::string Code() { return rt::StringToUtf8(m_pad->get_Code()); }
    ShopManager* m_shop = nullptr;
    RedeemCodePad* m_pad = nullptr;
};

TEST_F(RedeemPad, ElevenCharactersAreCheckedOnceAndATwelfthDoesNothing)
{
    Type("abcde12345");
    EXPECT_TRUE(g_events.empty()) << "ten characters are not checked";
    Type("f");
    EXPECT_EQ(Code(), "abcde12345f");
    Type("g");
    EXPECT_EQ(Code(), "abcde12345f") << "a twelfth character changes nothing";
    const std::vector<std::string> once = {"check ABCDE12345F 0"};
    EXPECT_EQ(g_events, once) << "checked once, in upper case; no ready store: not valid";
    EXPECT_EQ(m_pad->m_padState, 2);
    m_pad->DeleteCharacter();
    EXPECT_EQ(Code(), "abcde12345");
    Type("h");
    const std::vector<std::string> twice = {"check ABCDE12345F 0", "check ABCDE12345H 0"};
    EXPECT_EQ(g_events, twice) << "reaching eleven again checks again";
}

TEST_F(RedeemPad, NoCheckIsSentWhileOneIsPendingAndDeletingFromEmptyKeepsItEmpty)
{
    m_pad->DeleteCharacter();
    EXPECT_EQ(Code(), "");
    Type("abcde12345");
    m_pad->m_padState = 1;
    Type("f");
    EXPECT_EQ(Code(), "abcde12345f");
    EXPECT_TRUE(g_events.empty());
}

TEST_F(RedeemPad, ConfirmingTenCharactersClosesWithoutSending)
{
    Type("abcde12345");
    m_pad->Confirm();
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(m_pad->m_padState, 0);
    EXPECT_EQ(m_pad->m_lastMessage, nullptr);
}

TEST_F(RedeemPad, ConfirmingACodeWithoutAReadyStoreShowsTheOfflineMessage)
{
    Type("abcde12345f");
    g_events.clear();
    m_pad->Confirm();
    const std::vector<std::string> failed = {"redeem failed ABCDE12345F 0"};
    EXPECT_EQ(g_events, failed);
    EXPECT_EQ(rt::StringToUtf8(m_pad->m_lastMessage), RedeemCodePad::kErrorKeys[0]);
    EXPECT_EQ(m_pad->m_padState, 2);
}

TEST_F(RedeemPad, ConfirmingWhileACheckIsPendingShowsTheBusyMessage)
{
    m_pad->m_padState = 1;
    m_pad->Confirm();
    EXPECT_EQ(rt::StringToUtf8(m_pad->m_lastMessage), RedeemCodePad::kBusyKey);
}

TEST_F(RedeemPad, ASuccessShowsTheCountOrTheSingleItemAndProductZeroOnlyCloses)
{
    m_pad->OnRedeemSucceeded(0);
    EXPECT_EQ(m_pad->m_lastMessage, nullptr);
    m_shop->m_productAmounts->set_Item(36, 3);
    m_pad->OnRedeemSucceeded(36);
    EXPECT_EQ(rt::StringToUtf8(m_pad->m_lastMessage), std::string(RedeemCodePad::kCountKey) + " 3");
    m_shop->m_productAmounts->set_Item(37, 1);
    m_pad->OnRedeemSucceeded(37);
    EXPECT_EQ(rt::StringToUtf8(m_pad->m_lastMessage), RedeemCodePad::kSingleKey);
}
} // namespace shop_screen_tests

// --- the small shop components ---
namespace shop_widget_tests
{
using shop_screen_tests::S;

class ShopWidgets : public shop_screen_tests::ShopScreen
{
};

TEST_F(ShopWidgets, AShowLimitOfOneShowsOnceAndOfZeroNever)
{
    auto* once = gametest::Create<ShowLimit>();
    once->m_counterId = S("banner");
    once->m_maxShows = 1;
    once->Start();
    EXPECT_FALSE(TorvoEngine::Object::RtIsNull(once->get_gameObject()));
    EXPECT_EQ(GameProgress::GetInt(S("ShowLimit_banner"), 0, GameProgress::kLocal, nullptr), 1);
    auto* again = gametest::Create<ShowLimit>();
    again->m_counterId = S("banner");
    again->m_maxShows = 1;
    again->Start();
    EXPECT_TRUE(TorvoEngine::Object::RtIsNull(again->get_gameObject())) << "destroyed at its next start";
    EXPECT_EQ(GameProgress::GetInt(S("ShowLimit_banner"), 0, GameProgress::kLocal, nullptr), 1);
    auto* never = gametest::Create<ShowLimit>();
    never->m_counterId = S("never");
    never->m_maxShows = 0;
    never->Start();
    EXPECT_TRUE(TorvoEngine::Object::RtIsNull(never->get_gameObject()));
    EXPECT_FALSE(GameProgress::HasKey(S("ShowLimit_never"), GameProgress::kLocal, nullptr));
}

TEST_F(ShopWidgets, AFloatingObjectStartsAwayFromItsBaseAndSwingsAroundIt)
{
    auto* motion = gametest::Create<FloatingMotion>();
    motion->get_transform()->set_position(TorvoEngine::Vector3{1.0f, 2.0f, 3.0f});
    motion->m_amplitude = TorvoEngine::Vector3{0.0f, 0.5f, 0.0f};
    motion->m_speed = 2.0f;
    motion->Start();
    motion->Update();
    const TorvoEngine::Vector3 p = motion->get_transform()->get_position();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f + 0.5f * std::sin(-10.0f)) << "at time 0: base + amplitude x sin(-5 x speed)";
    EXPECT_FLOAT_EQ(motion->m_time, gametest::Engine().deltaTime);
    motion->Update();
    EXPECT_FLOAT_EQ(motion->get_transform()->get_position().y,
                    2.0f + 0.5f * std::sin((gametest::Engine().deltaTime - 5.0f) * 2.0f))
        << "the base stays where the object started";
}
} // namespace shop_widget_tests

// --- configured badges ---
namespace shop_badge_tests
{
using shop_screen_tests::S;

class ShopBadges : public shop_screen_tests::ShopScreen
{
};

TEST_F(ShopBadges, BadgeKeysNameTheirTargetAndBadEntriesAreSkipped)
{
    auto* section = rt::NewObject<ConfigData>(S(ItemListScreen::kBadgeSection), nullptr);
    const std::pair<const char*, const char*> entries[] = {
        {"badge/Bundles", "0"}, {"badge/Offers/UnlockA", "1"}, {"badge/a/b/c", "2"},
        {"badge", "0"},         {"other/Bundles", "0"},        {"badge/Coins", "7"},
        {"badge/Shop", "x"},   {"badge/Gold", ""},           {"Badge/Coins", "1"},
    };
    for (const auto& [key, value] : entries)
        section->Add(S(key), S(value));
    GameConfiguration::s_sections->set_Item(S(ItemListScreen::kBadgeSection), section);
    auto* screen = gametest::Create<ItemListScreen>();
    screen->ReadConfigBadges();
    ASSERT_NE(screen->m_configBadges, nullptr);
    std::vector<std::pair<int32_t, std::string>> read;
    for (int32_t i = 0; i < screen->m_configBadges->get_Count(); ++i)
    {
        ConfigBadgeEntry* entry = (*screen->m_configBadges)[i];
        read.emplace_back(entry->m_kind, rt::StringToUtf8(entry->m_targetName));
        EXPECT_EQ(entry->m_instance, nullptr) << "no anchor: no badge";
    }
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {0, "Bundles"}, {1, "Offers/UnlockA"}, {2, "a/b/c"}};
    EXPECT_EQ(read, expected);
}

TEST_F(ShopBadges, WithoutABadgeSectionTheEarlierBadgesStay)
{
    auto* screen = gametest::Create<ItemListScreen>();
    auto* kept = rt::NewObject<rt::List<ConfigBadgeEntry*>>();
    screen->m_configBadges = kept;
    screen->ReadConfigBadges();
    EXPECT_EQ(screen->m_configBadges, kept);
}
// Placing: a target on the screen (its anchor active) gets the screen's badge, reused at every enable and
// put 1 in front of its anchor; a target whose screen anchor is inactive or missing gets a new badge under
// the sub-panel's mount point; a target with neither gets none.
TEST_F(ShopBadges, TheScreensActiveAnchorWinsElseTheSubPanelsMountPoint)
{
    using Id = TorvoEngine::icall::Id;
    using TorvoEngine::Transform, TorvoEngine::Vector3;
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](Transform*, Vector3*) {});
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](Transform*, Vector3*) {});
    // Each object's layer: a badge is made on its anchor's (the shop's own camera draws the shop's layer).
    static std::map<TorvoEngine::GameObject*, int32_t> layers;
    layers.clear();
    gametest::ReplaceBody<Id::GameObject_get_layer>([](TorvoEngine::GameObject* g) { return layers[g]; });
    gametest::ReplaceBody<Id::GameObject_set_layer>([](TorvoEngine::GameObject* g, int32_t layer)
                                                    { layers[g] = layer; });
    constexpr int32_t kScreenLayer = 15, kPanelLayer = 14;
    auto* section = rt::NewObject<ConfigData>(S(ItemListScreen::kBadgeSection), nullptr);
    section->Add(S("badge/Both"), S("1"));
    section->Add(S("badge/Sleeping"), S("0"));
    section->Add(S("badge/Nowhere"), S("0"));
    GameConfiguration::s_sections->set_Item(S(ItemListScreen::kBadgeSection), section);
    auto* screen = gametest::Create<ItemListScreen>();
    screen->m_badgeAnchorRoot = gametest::Create<gametest::Plain>()->get_gameObject();
    screen->m_badgePrefabA = rt::NewObject<TorvoEngine::GameObject>(S("PrefabA"));
    screen->m_badgePrefabB = rt::NewObject<TorvoEngine::GameObject>(S("PrefabB"));
    auto anchor = [](TorvoEngine::Component* parent, const std::string& name)
    {
        auto* made = gametest::Create<gametest::Plain>();
        gametest::Place(made, name.c_str(), parent);
        return made;
    };
    auto* root = screen->m_badgeAnchorRoot->GetComponent<gametest::Plain>();
    auto* both = anchor(root, std::string(ItemListScreen::kScreenAnchorPrefix) + "Both");
    gametest::NativeOf(both->get_gameObject())->position = TorvoEngine::Vector3{3.0f, 2.0f, 0.0f};
    layers[both->get_gameObject()] = kScreenLayer;
    auto* sleeping = anchor(root, std::string(ItemListScreen::kScreenAnchorPrefix) + "Sleeping");
    sleeping->get_gameObject()->SetActive(false);
    auto* panel = gametest::Create<ShopSubPanel>();
    panel->m_badgePrefabA = rt::NewObject<TorvoEngine::GameObject>(S("PanelPrefabA"));
    panel->m_badgePrefabB = rt::NewObject<TorvoEngine::GameObject>(S("PanelPrefabB"));
    screen->m_subPanel = panel;
    for (const char* target : {"Both", "Sleeping"})
    {
        auto* sub = anchor(panel, std::string(ItemListScreen::kSubPanelAnchorPrefix) + target);
        const bool forBoth = std::string(target) == "Both";
        auto* mount = anchor(sub, forBoth ? ItemListScreen::kBadgeNameB : ItemListScreen::kBadgeNameA);
        layers[mount->get_gameObject()] = kPanelLayer;
    }
    TorvoEngine::GameObject* first = nullptr;
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        screen->ReadConfigBadges();
        ASSERT_EQ(screen->m_configBadges->get_Count(), 3);
        TorvoEngine::GameObject* onScreen = (*screen->m_configBadges)[0]->m_instance;
        ASSERT_NE(onScreen, nullptr);
        EXPECT_EQ(onScreen->get_transform()->get_parent(), both->get_transform()) << "the screen's anchor";
        EXPECT_EQ(rt::StringToUtf8(onScreen->get_name()), ItemListScreen::kBadgeNameB);
        const TorvoEngine::Vector3 at = onScreen->get_transform()->get_position();
        EXPECT_FLOAT_EQ(at.x, 3.0f);
        EXPECT_FLOAT_EQ(at.y, 2.0f);
        EXPECT_FLOAT_EQ(at.z, -1.0f);
        EXPECT_EQ(layers[onScreen], kScreenLayer) << "the screen's badge on its anchor's layer";
        if (pass == 0)
            first = onScreen;
        else
            EXPECT_EQ(onScreen, first) << "the screen's badge is reused";
        TorvoEngine::GameObject* inPanel = (*screen->m_configBadges)[1]->m_instance;
        ASSERT_NE(inPanel, nullptr);
        EXPECT_EQ(rt::StringToUtf8(inPanel->get_transform()->get_parent()->get_gameObject()->get_name()),
                  ItemListScreen::kBadgeNameA)
            << "under the sub-panel's mount point";
        EXPECT_EQ(layers[inPanel], kPanelLayer) << "the sub-panel's badge on its mount point's layer";
        EXPECT_EQ((*screen->m_configBadges)[2]->m_instance, nullptr);
    }
    gametest::PutBackBodies();
}
} // namespace shop_badge_tests
