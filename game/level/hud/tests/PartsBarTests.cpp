// The construction screen's parts bar and its unlock purchases over a small game data and a fresh
// local progress store: the order text, the bar's order, the unlock states, the price and the purchase.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/ItemCatalog.h"
#include "game/flow/PressButton.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/ScreenHost.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/hud/ConstructionScreen.h"
#include "game/level/hud/PartUnlockPurchase.h"
#include "game/level/hud/PartsBar.h"
#include "game/ui/GameData.h"
#include "game/ui/picker/FeaturedPartMode.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/parts/BasePart.h"

namespace parts_bar_tests
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

class PartsBarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        m_data = gametest::Create<GameData>();
        GameBehaviour::s_gameData = m_data;
        m_bar = gametest::Create<PartsBar>();
        m_bar->m_gameData = m_data;
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        GameBehaviour::s_levelController = nullptr;
        Singleton<ScreenHost>::s_instance = nullptr;
        Singleton<ItemCatalog>::s_instance = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    BasePart* Prefab(int32_t type)
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        m_data->m_partPrefabs->Add(part);
        return part;
    }
    // The game data's order text (the test engine's text assets hold this text).
    void Order(const char* text)
    {
        s_orderText = text;
        gametest::ReplaceBody<TorvoEngine::icall::Id::TextAsset_get_text>(
            [](TorvoEngine::TextAsset*) { return rt::StringNew(s_orderText); });
        m_data->m_partOrderText = gametest::CreateAsset(rt::ClassOf<TorvoEngine::TextAsset>(), "Order");
    }
    static inline const char* s_orderText = "";
    // The current mode's table (the mode of a game without a session: the empty text).
    void Thresholds(std::vector<std::pair<int32_t, int32_t>> rows)
    {
        auto* table = rt::NewObject<PartUnlockTable>();
        table->m_mode = S("");
        for (auto [type, threshold] : rows)
        {
            auto* row = rt::NewObject<PartUnlockRow>();
            row->m_partType = type;
            row->m_threshold = threshold;
            table->m_rows->Add(row);
        }
        m_data->m_partUnlockTables->Add(table);
    }
    std::vector<int32_t> BarTypes()
    {
        std::vector<int32_t> types;
        for (int32_t i = 0; i < m_bar->m_entries->get_Count(); ++i)
            types.push_back(m_bar->m_entries->get_Item(i)->m_part->m_partType);
        return types;
    }
    std::string m_dir;
    GameData* m_data = nullptr;
    PartsBar* m_bar = nullptr;
};

// Each non-blank line takes the next index; a name no part prefab has gives its index to part type 0.
TEST_F(PartsBarTest, TheOrderTextIndexesNonBlankLinesAndUnknownNamesGoToPartTypeZero)
{
    Prefab(5);
    Prefab(15);
    Prefab(39);
    Order("Jet\n\n  Frame \nNoSuchPart\n\nWing\n");
    m_bar->ReadPartOrder();
    const std::pair<int32_t, int32_t> expected[] = {{39, 0}, {5, 1}, {0, 2}, {15, 3}};
    EXPECT_EQ(m_bar->m_orderTable->get_Count(), 4);
    for (auto [type, index] : expected)
    {
        int32_t found = -1;
        EXPECT_TRUE(m_bar->m_orderTable->TryGetValue(type, &found)) << "type " << type;
        EXPECT_EQ(found, index) << "type " << type;
    }
}

// Parts without a threshold come first; then by threshold; equal thresholds keep the text's order.
TEST_F(PartsBarTest, TheBarSortsByThresholdThenByTheOrderText)
{
    for (int32_t type : {5, 6, 10, 15, 39})
        Prefab(type);
    Order("Driver\nJet\nWing\nFrame\nWheel\n");
    m_bar->ReadPartOrder();
    Thresholds({{5, 4}, {39, 4}, {15, 2}});
    auto* entries = rt::NewObject<rt::List<PartEntry*>>();
    for (int32_t i = 0; i < m_data->m_partPrefabs->get_Count(); ++i)
        entries->Add(rt::NewObject<PartEntry>(m_data->m_partPrefabs->get_Item(i), 3));
    m_bar->SetParts(entries);
    EXPECT_EQ(BarTypes(), (std::vector<int32_t>{10, 6, 15, 39, 5}));
}

// At or past the threshold a part is unlocked, just unlocked only the first time the mode's bar sees it
// (a level opened again shows no highlight); short of it, locked with what is missing.
TEST_F(PartsBarTest, APartUnlocksAtItsThresholdAndIsHighlightedOnce)
{
    Thresholds({{15, 10}, {5, 7}});
    struct Case
    {
        const char* name;
        int32_t type, total;
        bool unlocked, just;
        int32_t missing, required;
    } const table[] = {
        {"short of it", 15, 7, false, false, 3, 10},
        {"no row: unlocked", 39, 0, true, false, 0, 0},
        {"exactly at it, the first time", 5, 7, true, true, 0, 0},
        {"again", 5, 7, true, false, 0, 0},
        {"past it, the first time", 15, 11, true, true, 0, 0},
    };
    for (const Case& c : table)
    {
        const PartUnlockState state = m_bar->UnlockStateOf(c.type, c.total, S(""));
        EXPECT_EQ(state.unlocked, c.unlocked) << c.name;
        EXPECT_EQ(state.justUnlocked, c.just) << c.name;
        EXPECT_EQ(state.missing, c.missing) << c.name;
        EXPECT_EQ(state.required, c.required) << c.name;
    }
}

struct HostProbe : rt::Object
{
    int32_t m_done;
    void OnDone() { ++m_done; }
};

// The offer of a locked slot of part type 15 (threshold 10) at a progress of 7, three coins a unit: the
// dialog shows 9. A balance of 9 buys the gap (3 bought, the balance 0, the part unlocked and highlighted);
// a balance of 8 spends nothing, closes the dialog and asks the screen host for the coin panel.
TEST_F(PartsBarTest, ALockedSlotIsBoughtForTheGapAtTheUnitPriceOrOpensTheShop)
{
    Thresholds({{15, 10}});
    PartsBar::AddBoughtCount(7);
    auto* dialog = gametest::Create<PurchaseDialog>();
    auto* host = gametest::Create<ScreenHost>();
    Singleton<ScreenHost>::s_instance = host;
    struct Case
    {
        int32_t balance;
        bool bought;
        int32_t balanceAfter, boughtAfter;
    } const table[] = {{8, false, 8, 7}, {9, true, 0, 10}};
    for (const Case& c : table)
    {
        GameProgress::SetBalance(c.balance);
        host->m_panelKey = nullptr;
        const PartUnlockState before = m_bar->UnlockStateOf(15, 7, S(""));
        ASSERT_FALSE(before.unlocked);
        auto* offer =
            rt::NewObject<PartUnlockPurchase>(m_bar, dialog, before.required, 7, 3 * before.missing);
        EXPECT_EQ(offer->m_price, 9) << c.balance;
        offer->OnLockedSlotPressed(PressButton::kPressed, nullptr);
        EXPECT_TRUE(dialog->get_IsOpen()) << c.balance;
        offer->OnPurchaseConfirmed();
        EXPECT_EQ(GameProgress::GetBalance(), c.balanceAfter) << c.balance;
        EXPECT_EQ(PartsBar::GetBoughtCount(), c.boughtAfter) << c.balance;
        EXPECT_FALSE(dialog->get_IsOpen()) << c.balance;
        EXPECT_EQ(host->m_panelKey != nullptr ? rt::StringToUtf8(host->m_panelKey) : std::string(),
                  c.bought ? "" : PartUnlockPurchase::kShopPanel)
            << c.balance;
        const PartUnlockState after = m_bar->UnlockStateOf(15, PartsBar::GetBoughtCount(), S(""));
        EXPECT_EQ(after.unlocked, c.bought) << c.balance;
        EXPECT_EQ(after.justUnlocked, c.bought) << c.balance;
    }
}

// A locked slot's unit price is the price table's entry (the item catalogue's); parts unlock by progress
// only on a level object with the part-unlock mark whose mode object is a standard one (not a cake race).
TEST_F(PartsBarTest, TheUnitPriceIsThePriceTablesAndOnlyMarkedStandardLevelsUnlockByProgress)
{
    EXPECT_EQ(PartsBar::UnitPrice(), -1) << "no catalogue";
    auto* catalog = gametest::Create<ItemCatalog>();
    Singleton<ItemCatalog>::s_instance = catalog;
    EXPECT_EQ(PartsBar::UnitPrice(), -1) << "no entry";
    catalog->m_catalog->set_Item(
        S(PartsBar::kPriceName),
        rt::NewObject<ItemCatalogEntry>(S(PartsBar::kPriceName), S("Part unlock"), 0, 4, nullptr));
    EXPECT_EQ(PartsBar::UnitPrice(), 4);
    Singleton<ItemCatalog>::s_instance = nullptr;

    struct Case
    {
        const char* name;
        bool controller, mark;
        int32_t mode; // 0: none, 1: standard, 2: featured part, 3: cake race
        bool unlocks;
    } const table[] = {
        {"no level controller", false, false, 0, false}, {"unmarked", true, false, 1, false},
        {"marked, standard", true, true, 1, true},       {"marked, featured part", true, true, 2, true},
        {"marked, cake race", true, true, 3, false},     {"marked, no mode object", true, true, 0, false},
    };
    for (const Case& c : table)
    {
        auto* level = gametest::Create<LevelManager>();
        if (c.mark)
            gametest::AddSibling(level, rt::ClassOf<PartUnlockLevel>());
        LevelGameMode* mode = nullptr;
        if (c.mode == 1)
            mode = rt::NewObject<DefaultLevelMode>();
        else if (c.mode == 2)
            mode = rt::NewObject<FeaturedPartMode>();
        else if (c.mode == 3)
            mode = rt::NewObject<CakeRaceMode>();
        level->m_gameMode = mode;
        GameBehaviour::s_levelController = c.controller ? level : nullptr;
        EXPECT_EQ(PartsBar::IsPartUnlockLevel(), c.unlocks) << c.name;
    }
}

// A locked slot's press opens its offer only while its construction screen shows: hidden by the level
// leaving its building state, or by the customization panel, it offers nothing.
TEST_F(PartsBarTest, ALockedSlotOffersNothingWhileItsBuildingScreenIsHidden)
{
    auto* screen = gametest::Create<ConstructionScreen>();
    m_bar->SetConstructionScreen(screen);
    auto* dialog = gametest::Create<PurchaseDialog>();
    struct Case
    {
        int32_t building; // -1: no update yet
        bool shown;
        bool opens;
    } const table[] = {{-1, true, true}, {1, true, true}, {0, true, false}, {1, false, false}};
    for (const Case& c : table)
    {
        screen->m_building = c.building;
        screen->m_shown = c.shown;
        dialog->Close();
        rt::NewObject<PartUnlockPurchase>(m_bar, dialog, 10, 7, 9)->OnLockedSlotPressed(PressButton::kPressed, nullptr);
        EXPECT_EQ(dialog->get_IsOpen(), c.opens) << c.building << " " << c.shown;
    }
}

// The grid's relays reach the construction screen, unless the level waits in state 12 or 19.
TEST_F(PartsBarTest, TheGridsChoicesReachTheConstructionScreenOutsideTheBlockingStates)
{
    auto* screen = gametest::Create<ConstructionScreen>();
    m_bar->SetConstructionScreen(screen);
    auto* level = gametest::Create<LevelManager>();
    auto* other = rt::NewObject<PartEntry>(Prefab(10), 1);
    auto* entry = rt::NewObject<PartEntry>(Prefab(5), 2);
    screen->m_partEntries->Add(other);
    screen->m_partEntries->Add(entry);
    m_bar->OnItemSelectedBody(nullptr, entry);
    EXPECT_EQ(screen->m_selectedIndex, 1);
    m_bar->OnItemSelectedBody(nullptr, rt::NewObject<PartEntry>(Prefab(22), 1));
    EXPECT_EQ(screen->m_selectedIndex, -1) << "not an entry of the screen";
    // A part is taken only while the level builds, and only from an entry of the screen's lists.
    for (const auto& [state, used] : {std::pair{LevelState::Running, 0}, std::pair{LevelState::Building, 1}})
    {
        level->set_GameState(state);
        m_bar->OnItemTakenBody(nullptr, entry);
        EXPECT_EQ(entry->m_usedCount, used) << "state " << state;
    }
    auto* stranger = rt::NewObject<PartEntry>(Prefab(5), 2);
    m_bar->OnItemTakenBody(nullptr, stranger);
    EXPECT_EQ(stranger->m_usedCount, 0);
    m_bar->OnItemSelectedBody(nullptr, entry);
    m_bar->OnItemReleasedBody(nullptr, entry);
    EXPECT_EQ(screen->m_selectedIndex, -1);
}
// The screen's showing: its object stays active while either flag is set, its per-frame work only while
// active, and the bar under it is handed the screen either way.
TEST_F(PartsBarTest, TheConstructionScreenIsActiveWhileEitherFlagIsSetAndWorksOnlyWhileActive)
{
    auto* screen = gametest::Create<ConstructionScreen>();
    m_bar->get_transform()->set_parent(screen->get_transform());
    struct Case
    {
        bool active, shown, objectActive;
    };
    for (const Case c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, true},
                         Case{true, true, true}})
    {
        m_bar->SetConstructionScreen(nullptr);
        screen->SetShown(c.active, c.shown);
        EXPECT_EQ(screen->get_gameObject()->get_activeSelf(), c.objectActive) << c.active << c.shown;
        EXPECT_EQ(screen->get_enabled(), c.active) << c.active << c.shown;
        EXPECT_EQ(screen->m_shown, c.shown);
        EXPECT_EQ(m_bar->m_constructionScreen, screen);
    }
}
} // namespace parts_bar_tests
