// The pack screen and its tiles: a locked tile opens with enough collectibles of its kind (1 in a debug
// build, 10 otherwise) or once bought, and until then shows the requirement and the price of the missing
// ones (50 each without a price); a confirmed unlock spends the price once; an ordinary tile shows its
// stars against its total and binds its button to the open-pack action, or, in a build that sells
// without the full game, to the shop's page; the pack screen registers its scene with the game flow.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/GameSession.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/level/shop/ShopGoods.h"
#include "game/level/shop/ShopManager.h"
#include "game/ui/menus/LevelPackData.h"
#include "game/ui/menus/LevelPackScreen.h"
#include "game/ui/shop/ItemListScreen.h"

namespace level_pack_screen_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

bool g_debugBuild = false;
std::map<const void*, std::string> g_texts;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

std::string U(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : "(null)";
}

class LevelPackScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        EventManager::ListenerHolder<CurrentModeEvent>::m_handler = nullptr;
        g_debugBuild = false;
        gametest::ReplaceBody<Id::Debug_get_isDebugBuild>([]() -> bool { return g_debugBuild; });
        g_texts.clear();
        gametest::RecordTexts(g_texts, gametest::TextKey::Mesh, "-");
        gametest::ReplaceBody<Id::GameObject_SendMessage>(
            [](TE::GameObject*, rt::String*, rt::Object*, TE::SendMessageOptions) {});
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        m_screen = gametest::Create<LevelPackScreen>();
        gametest::Place(m_screen, "Pack Screen", nullptr);
        auto* packs =
            rt::As<LevelReferenceCopy>(gametest::AddSibling(m_screen, rt::ClassOf<LevelReferenceCopy>()));
        packs->m_entries->Add(LevelPackEntry::Make("dash", 12, "Packs/Dash_Pack.asset"));
        packs->m_entries->Add(LevelPackEntry::Make("gates", 8, "Packs/Gates_Pack.asset"));
        m_screen->m_levelPacks = packs;
        m_row = gametest::Create<PressButton>();
        gametest::Place(m_row, "Tiles", m_screen);
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<CurrentModeEvent>::m_handler = nullptr;
        gametest::PutBackBodies();
    }
    TE::TextMesh* Text(TE::Component* parent, const char* name)
    {
        auto* text = gametest::Create<TE::TextMesh>();
        gametest::Place(text, name, parent);
        return text;
    }
    TE::Transform* Child(TE::Component* parent, const char* name)
    {
        auto* child = gametest::Create<PressButton>();
        gametest::Place(child, name, parent);
        return child->get_transform();
    }
    // A locked tile on the screen, with its markers and texts, started.
    LockedPackTile* Locked(int32_t kind, const char* pack)
    {
        auto* tile = gametest::Create<LockedPackTile>();
        gametest::Place(tile, "Locked Tile", m_screen);
        gametest::AddSibling(tile, rt::ClassOf<PressButton>());
        tile->m_collectibleKind = kind;
        tile->m_packId = S(pack);
        Child(tile, PackTileNames::kOpenChild);
        m_price = Text(Child(tile, PackTileNames::kLockedChild), "Price");
        tile->m_countText = Text(tile, "Count");
        tile->m_requirementText = Text(tile, "Requirement");
        tile->Start();
        return tile;
    }
    LevelPackTile* Ordinary(const char* pack)
    {
        auto* tile = gametest::Create<LevelPackTile>();
        gametest::Place(tile, "Tile", m_row);
        gametest::AddSibling(tile, rt::ClassOf<PressButton>());
        tile->m_packId = S(pack);
        Child(tile, PackTileNames::kOpenChild);
        Child(tile, PackTileNames::kLockedChild);
        tile->m_countText = Text(tile, "Count");
        tile->Start();
        return tile;
    }
    static std::string Method(TE::Component* tile)
    {
        MethodReference* target = tile->get_gameObject()->GetComponent<PressButton>()->get_Target();
        return target != nullptr ? U(target->m_methodName) : "(none)";
    }
    LevelPackScreen* m_screen = nullptr;
    PressButton* m_row = nullptr;
    TE::TextMesh* m_price = nullptr;
};

TEST_F(LevelPackScreenTest, ALockedTileOpensWithEnoughCollectiblesOfItsKindOrOnceBought)
{
    struct Case
    {
        bool debug;
        int32_t kind, ownedA, ownedB;
        bool bought, open;
        const char* requirement;
        int32_t cost; // -1: no offer
    };
    const Case cases[] = {
        {false, 0, 7, 0, false, false, "Crates 7/10", 150},  // 3 missing at the fallback 50
        {false, 0, 10, 0, false, true, "-", -1},             // exactly the required count opens
        {false, 0, 0, 10, false, false, "Crates 0/10", 500}, // the other kind does not count
        {false, 1, 0, 12, false, true, "-", -1},
        {true, 0, 1, 0, false, true, "-", -1}, // a debug build needs one
        {true, 1, 0, 0, false, false, "Golden crates 0/1", 50},
        {false, 0, 2, 0, true, true, "-", -1},          // bought earlier: open with fewer
        {false, 2, 50, 50, false, false, " 0/10", 500}, // no such kind: never open, no word
    };
    for (const Case& c : cases)
    {
        g_debugBuild = c.debug;
        GameProgress::SetInt(S(GameProgress::kCollectedCountAKey), c.ownedA, GameProgress::kLocal);
        GameProgress::SetInt(S(GameProgress::kCollectedCountBKey), c.ownedB, GameProgress::kLocal);
        GameProgress::SetPrefixedFlag(S("gates"), c.bought);
        LockedPackTile* tile = Locked(c.kind, "gates");
        const std::string what = "kind " + std::to_string(c.kind) + ", owned " + std::to_string(c.ownedA) +
                                 "/" + std::to_string(c.ownedB) + (c.debug ? ", debug" : "");
        EXPECT_EQ(tile->get_IsOpen(), c.open) << what;
        EXPECT_EQ(U(tile->m_requirementText->get_text()), c.requirement) << what;
        if (c.open)
        {
            EXPECT_EQ(U(tile->m_countText->get_text()), "0/8") << what;
            EXPECT_EQ(Method(tile), PackTileNames::kOpenMethod) << what;
            EXPECT_EQ(tile->get_Context(), nullptr) << what;
        }
        else
        {
            ASSERT_NE(tile->get_Context(), nullptr) << what;
            EXPECT_EQ(tile->get_Context()->m_offer->m_cost, c.cost) << what;
            EXPECT_EQ(U(m_price->get_text()), std::to_string(c.cost)) << what;
        }
    }
}

TEST_F(LevelPackScreenTest, AConfirmedUnlockSpendsTheCostOnceAndNothingWithoutTheBalance)
{
    for (int32_t i = 0; i < 7; ++i)
        GameProgress::IncrementCollectedCountA();
    EXPECT_EQ(GameProgress::GetCollectedCountA(), 7);
    LockedPackTile* tile = Locked(0, "gates");
    UnlockDialogContext* context = tile->get_Context();
    ASSERT_NE(context, nullptr);
    GameProgress::SetBalance(149);
    EXPECT_FALSE(context->Confirm());
    EXPECT_EQ(GameProgress::GetBalance(), 149);
    EXPECT_FALSE(GameProgress::GetPrefixedFlag(S("gates")));
    GameProgress::SetBalance(200);
    EXPECT_TRUE(context->Confirm());
    EXPECT_EQ(GameProgress::GetBalance(), 50);
    EXPECT_TRUE(GameProgress::GetPrefixedFlag(S("gates")));
    // A second confirm after the pack was bought closes without spending.
    GameProgress::SetBalance(200);
    EXPECT_FALSE(context->Confirm());
    EXPECT_EQ(GameProgress::GetBalance(), 200);
    // The started game mode's listener removes itself on its first call.
    EventManager::Send<CurrentModeEvent>(CurrentModeEvent{});
    EventManager::Send<CurrentModeEvent>(CurrentModeEvent{});
}

TEST_F(LevelPackScreenTest, AnOrdinaryTileShowsItsStarsOfTheTotalAndOpensItsPackWhereTheBuildOffersIt)
{
    GameProgress::SetInt(S("Dash_stars"), 3, GameProgress::kLocal);
    // No build configuration (or one that does not sell): every pack is available.
    LevelPackTile* tile = Ordinary("dash");
    EXPECT_EQ(tile->m_screen, m_screen);
    EXPECT_EQ(U(tile->m_countText->get_text()), "3/12");
    EXPECT_EQ(Method(tile), PackTileNames::kOpenMethod);
    // The badge went up to the row; the locked child is hidden.
    EXPECT_EQ(tile->m_floatingChild->get_parent(), m_row->get_transform());
    TE::Transform* locked = tile->get_transform()->Find(S(PackTileNames::kLockedChild));
    ASSERT_TRUE(TE::Object::op_Implicit(locked));
    EXPECT_FALSE(locked->get_gameObject()->get_activeSelf());

    // A build that sells offers the packs only with the full game.
    gametest::InstallBuildConfig(R"({"option07": true})");
    EXPECT_FALSE(LevelPackTile::IsPackAvailable());
    LevelPackTile* waiting = Ordinary("dash");
    EXPECT_EQ(Method(waiting), PackTileNames::kUnavailableMethod);
    // It shows its lock and no count (the placeholder "-" read as an open, empty pack).
    TE::Transform* lock = waiting->get_transform()->Find(S(PackTileNames::kLockedChild));
    ASSERT_TRUE(TE::Object::op_Implicit(lock));
    EXPECT_TRUE(lock->get_gameObject()->get_activeSelf());
    EXPECT_EQ(U(waiting->m_countText->get_text()), "");
    GameProgress::SetPrefixedFlag(S(PackTileNames::kFullGameKey), true);
    EXPECT_TRUE(LevelPackTile::IsPackAvailable());
    EXPECT_EQ(Method(Ordinary("dash")), PackTileNames::kOpenMethod);
}

// In a build that sells, a tile without the full game opens the shop's currency page (the anchored
// panel's way back is its closing); the shop's full game (its one-off unlock A) opens every pack.
TEST_F(LevelPackScreenTest, WithoutTheFullGameATileOpensTheShopsCurrencyPageWhichSellsIt)
{
    gametest::InstallBuildConfig(R"({"option07": true})");
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform*, TE::Vector3*) {});
    auto* shop = gametest::Create<ShopManager>();
    Singleton<ShopManager>::s_instance = shop;
    auto* shopScreen = gametest::Create<ItemListScreen>();
    shopScreen->get_gameObject()->SetActive(false);
    shop->m_shopPanelScreen = shopScreen;
    auto* prefab = gametest::Create<PressButton>();
    gametest::Place(prefab, ItemListScreen::kCurrencyPage, nullptr);
    shopScreen->m_subPanelPrefab = prefab->get_gameObject();
    auto* page = gametest::Create<ShopSubPanel>();
    page->get_gameObject()->SetActive(false);
    shopScreen->m_subPanel = page;

    LevelPackTile* tile = Ordinary("dash");
    ASSERT_EQ(Method(tile), PackTileNames::kUnavailableMethod);
    m_screen->ShowHostPage();
    EXPECT_TRUE(page->get_gameObject()->get_activeSelf()) << "the currency page, not the shop's pages";
    EXPECT_FALSE(shopScreen->get_gameObject()->get_activeSelf());

    ShopGoods::SetUnlockA();
    tile->OnRefresh(2);
    EXPECT_TRUE(LevelPackTile::IsPackAvailable());
    EXPECT_EQ(Method(tile), PackTileNames::kOpenMethod);
    page->Close();
    Singleton<ShopManager>::s_instance = nullptr;
}

TEST_F(LevelPackScreenTest, TheScreenResolvesLevelNamesAndRegistersItsSceneWithTheGameFlow)
{
    EXPECT_EQ(U(m_screen->GetLevelNameById(S("gates"))), "Gates");
    EXPECT_EQ(U(m_screen->GetLevelNameById(S("none"))), LevelPackScreen::kDefaultLevelName);
    EXPECT_EQ(m_screen->FindPack(S("none")), nullptr);
    EXPECT_EQ(m_screen->get_Entries()->get_Count(), 2);
    auto* session = gametest::Create<GameSession>();
    session->SetAsPersistentInstance();
    session->m_levelKind = 1;
    gametest::FinishSceneLoad("Pack");
    m_screen->Start();
    EXPECT_EQ(session->m_packScreen, m_screen);
    EXPECT_EQ(session->get_LevelKind(), 2);
    EXPECT_EQ(U(session->get_ReturnScene()), "Pack");
}
} // namespace level_pack_screen_tests

#include "game/ui/UserSettings.h"

namespace level_pack_screen_tests
{
// A purchase confirmed under an anchored panel stores the panel's page for the reloaded screen; with no
// panel anchored nothing is stored.
TEST_F(LevelPackScreenTest, ABoughtPackStoresTheAnchoredPanelsPageForTheReload)
{
    for (int32_t i = 0; i < 7; ++i)
        GameProgress::IncrementCollectedCountA();
    for (bool anchored : {false, true})
    {
        SCOPED_TRACE(anchored);
        UserSettings::DeleteKey(S(AnchoredPanel::kPageSetting));
        AnchoredPanel* panel = nullptr;
        if (anchored)
        {
            panel = gametest::Create<AnchoredPanel>();
            panel->m_page = 3;
            panel->OnEnable();
        }
        GameProgress::SetPrefixedFlag(S("gates"), false);
        LockedPackTile* tile = Locked(0, "gates");
        GameProgress::SetBalance(200);
        ASSERT_NE(tile->get_Context(), nullptr);
        EXPECT_TRUE(tile->get_Context()->Confirm());
        EXPECT_EQ(AnchoredPanel::GetStoredPage(-1), anchored ? 3 : -1);
        if (panel != nullptr)
        {
            panel->OnDisable();
        }
        EXPECT_EQ(AnchoredPanel::get_Current(), nullptr);
    }
    EventManager::ListenerHolder<CurrentModeEvent>::m_handler = nullptr;
}
} // namespace level_pack_screen_tests

#include "game/core/GameConstants.h"
#include "game/ui/menus/MainMenu.h"
#include "game/vehicle/InputListenerHub.h"

namespace level_pack_screen_tests
{
// The back key runs the screen's Back (the title's pack selection again) only while the screen is the
// top of the key-listener stack: a dialog over it takes the key itself; other keys do nothing.
TEST_F(LevelPackScreenTest, TheBackKeyLeavesForThePackSelectionUnlessSomethingIsOverTheScreen)
{
    m_screen->OnEnable();
    auto* dialog = gametest::Create<PressButton>();
    for (bool covered : {true, false})
    {
        SCOPED_TRACE(covered);
        MainMenu::ReturnTo(MainMenu::kReturnMain);
        if (covered)
            InputListenerHub::Push(dialog);
        InputListenerHub::RaiseEvent2(13);
        EXPECT_EQ(MainMenu::s_returnPage, MainMenu::kReturnMain);
        InputListenerHub::RaiseEvent2(game::kEscapeKey);
        EXPECT_EQ(MainMenu::s_returnPage, covered ? MainMenu::kReturnMain : MainMenu::kReturnSecondPage);
        if (covered)
            InputListenerHub::Remove(dialog);
    }
    m_screen->OnDisable();
    MainMenu::ReturnTo(MainMenu::kReturnMain);
    InputListenerHub::RaiseEvent2(game::kEscapeKey);
    EXPECT_EQ(MainMenu::s_returnPage, MainMenu::kReturnMain);
}
} // namespace level_pack_screen_tests
