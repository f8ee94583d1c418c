// The level packs: an entry's level name is its file name before the last '_' (the whole file name when
// it has none), cached; lookups find the first of equal identifiers; the pack tiles decide from the
// progress whether a pack is open, offered or opened for the next start, show normal or special stars,
// and a confirmed unlock spends its price once.
#include <gtest/gtest.h>

#include "game/audio/InternetReachability.h"
#include "game/flow/GameSession.h"
#include "game/services/FacebookIntegration.h"
#include "game/services/WebViewOverlay.h"
#include "platform/social/SocialClient.h"

#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/ui/GameData.h"
#include "game/ui/menus/LevelPackData.h"
#include "game/ui/menus/PackSelectScreen.h"

namespace level_pack_tests
{
namespace TE = TorvoEngine;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

std::string U(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : "(null)";
}

class LevelPackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
    }
};

TEST_F(LevelPackTest, TheLevelNameIsTheFileNameBeforeItsLastUnderscoreAndIsCached)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"A/B/Name_x.y", "Name"},
        {"Name_x", "Name"},
        {"Packs/Desert_Pack.asset", "Desert"},
        {"Packs/Desert_Night_Pack.asset", "Desert_Night"},
        // No '_': the text after the last '/', on the first call as on later ones.
        {"Packs/Plain.asset", "Plain.asset"},
        {"Plain", "Plain"},
    };
    for (const Case& c : cases)
    {
        LevelPackEntry* entry = LevelPackEntry::Make("id", 3, c.path);
        EXPECT_EQ(U(entry->get_LevelName()), c.name) << c.path;
        entry->m_assetPath = S("Other/Changed_x");
        EXPECT_EQ(U(entry->get_LevelName()), c.name) << c.path;
    }
}

TEST_F(LevelPackTest, LookupsFindTheFirstOfEqualIdentifiersAndNothingForOthers)
{
    auto* copy = gametest::Create<LevelReferenceCopy>();
    ASSERT_NE(copy->get_Data(), nullptr);
    EXPECT_EQ(copy->get_Data()->get_Count(), 0);
    LevelPackEntry* first = LevelPackEntry::Make("a", 1, "P/First_p");
    copy->m_entries->Add(first);
    copy->m_entries->Add(LevelPackEntry::Make("a", 2, "P/Second_p"));
    EXPECT_EQ(copy->FindById(S("a")), first);
    EXPECT_EQ(copy->FindById(S("b")), nullptr);
    EXPECT_EQ(copy->FindById(nullptr), nullptr);

    auto* table = gametest::Create<LevelTable>();
    table->m_levels->Add(LevelPackEntry::Make("x", 1, "P/X_p"));
    table->m_levels->Add(LevelPackEntry::Make("y", 1, "P/Y_p"));
    table->m_levels->Add(LevelPackEntry::Make("y", 1, "P/Z_p"));
    EXPECT_EQ(table->IndexOf(S("y")), 1);
    EXPECT_EQ(table->IndexOf(S("none")), -1);
    auto* screen = gametest::Create<PackSelectScreen>();
    screen->m_levelTable = table;
    EXPECT_EQ(U(screen->GetLevelName(S("y"))), "Y");
    EXPECT_EQ(U(screen->GetLevelName(S("none"))), PackSelectScreen::kDefaultLevelName);
}

TEST_F(LevelPackTest, TheBestTimeShowsMinutesSecondsAndHundredthsClampedBelowAnHour)
{
    EXPECT_EQ(U(PackButton::FormatBestTime(4000.0f)), "59:59.99");
    EXPECT_EQ(U(PackButton::FormatBestTime(-3.0f)), "0:00.00");
    EXPECT_EQ(U(PackButton::FormatBestTime(75.5f)), "1:15.50");
}

TEST_F(LevelPackTest, SpecialCountsTurnTheFirstStarsSpecialAndOnlyEarnedStarsShow)
{
    struct Case
    {
        int32_t stars, special;
        bool variant;
        uint8_t normal, specialMask;
    };
    const Case cases[] = {
        {3, 2, false, 0b100, 0b011}, // two counts above 1, three stars: special 0 and 1, normal 2
        {3, 0, false, 0b111, 0b000}, {1, 3, false, 0b000, 0b001},
        {0, 3, false, 0b000, 0b000}, {2, 0, true, 0b000, 0b011}, // the variant shows special stars only
    };
    for (const Case& c : cases)
    {
        const PackTileLook look = PackButton::ComputeLook(c.stars, c.special, c.variant, false, 0.0f);
        EXPECT_EQ(look.normalStars, c.normal) << c.stars << " stars, " << c.special << " special";
        EXPECT_EQ(look.specialStars, c.specialMask) << c.stars << " stars, " << c.special << " special";
        EXPECT_EQ(look.timeText, nullptr);
    }
    EXPECT_EQ(U(PackButton::ComputeLook(1, 0, false, true, 4000.0f).timeText), "59:59.99");
}

class PackTileTest : public LevelPackTest
{
protected:
    void SetUp() override
    {
        LevelPackTest::SetUp();
        PackGate::ClearGates();
        m_table = gametest::Create<LevelTable>();
        for (const char* id : {"p0", "p1", "p2"})
            m_table->m_levels->Add(
                LevelPackEntry::Make(id, 10, (std::string("Packs/") + id + "_pack").c_str()));
        m_screen = gametest::Create<PackSelectScreen>();
        m_screen->m_levelTable = m_table;
    }
    void TearDown() override { PackGate::ClearGates(); }
    PackButton* Tile(const char* id)
    {
        auto* tile = gametest::Create<PackButton>();
        tile->m_packId = S(id);
        tile->m_screen = m_screen;
        tile->Start();
        return tile;
    }
    LevelTable* m_table = nullptr;
    PackSelectScreen* m_screen = nullptr;
};

TEST_F(PackTileTest, ThePacksBeforeDecideWhetherATileIsOfferedOrOpensForTheNextStart)
{
    // The first pack is never offered, nor opened by a predecessor.
    PackButton* first = Tile("p0");
    EXPECT_FALSE(first->get_IsOpen());
    EXPECT_EQ(first->get_Offer(), nullptr);
    EXPECT_FALSE(PackProgress::IsPackUnlocked(S("p0")));
    // An open predecessor offers the pack; without stars it does not open it.
    PackProgress::SetPackUnlocked(S("p0"), true);
    PackButton* second = Tile("p1");
    EXPECT_FALSE(second->get_IsOpen());
    EXPECT_NE(second->get_Offer(), nullptr);
    EXPECT_FALSE(PackProgress::IsPackUnlocked(S("p1")));
    // A starred, unlocked predecessor opens it, shown open from the next start on.
    PackProgress::SetStars(S("p0"), 1);
    PackButton* again = Tile("p1");
    EXPECT_FALSE(again->get_IsOpen());
    EXPECT_TRUE(PackProgress::IsPackUnlocked(S("p1")));
    EXPECT_TRUE(Tile("p1")->get_IsOpen());
}

// A gated pack is not opened by a starred predecessor; an opened pack behind the gate shows locked until
// its predecessor is open or starred, or the pack itself is completed.
TEST_F(PackTileTest, AGatedPackIsNotOpenedByItsPredecessorAndShowsLockedWithoutOne)
{
    PackGate::SetGate(-1, 1);
    PackProgress::SetPackUnlocked(S("p0"), true);
    PackProgress::SetStars(S("p0"), 1);
    auto gatedTile = [this](const char* id, int32_t index)
    {
        auto* tile = gametest::Create<PackButton>();
        tile->m_packId = S(id);
        tile->m_packIndex = index;
        tile->m_screen = m_screen;
        tile->Start();
        return tile;
    };
    EXPECT_FALSE(gatedTile("p1", 1)->get_IsOpen());
    EXPECT_FALSE(PackProgress::IsPackUnlocked(S("p1"))) << "the gate holds the starred predecessor's opening";
    EXPECT_TRUE(gatedTile("p0", 0)->get_IsOpen()) << "before the gate";
    // p2 is open, but p1 before it is neither open nor starred: the gate keeps p2 locked.
    PackProgress::SetPackUnlocked(S("p2"), true);
    EXPECT_FALSE(gatedTile("p2", 2)->get_IsOpen());
    PackProgress::SetPackUnlocked(S("p1"), true);
    EXPECT_TRUE(gatedTile("p2", 2)->get_IsOpen()) << "an open predecessor lifts the gate";
    PackGate::ClearGates();
    PackProgress::SetPackUnlocked(S("p1"), false);
    EXPECT_TRUE(gatedTile("p2", 2)->get_IsOpen()) << "without a gate an opened pack is open";
}

TEST_F(PackTileTest, AConfirmedUnlockSpendsThePriceOnceAndNotWithoutTheBalance)
{
    PackProgress::SetPackUnlocked(S("p0"), true);
    GameProgress::SetBalance(PackSelectScreen::kDefaultUnlockPrice - 1);
    PackButton* tile = Tile("p1");
    ASSERT_NE(tile->get_Offer(), nullptr);
    EXPECT_FALSE(tile->get_Offer()->OnConfirmed());
    EXPECT_EQ(GameProgress::GetBalance(), PackSelectScreen::kDefaultUnlockPrice - 1);
    EXPECT_FALSE(PackProgress::IsPackUnlocked(S("p1")));
    GameProgress::SetBalance(PackSelectScreen::kDefaultUnlockPrice + 50);
    EXPECT_TRUE(tile->get_Offer()->OnConfirmed());
    EXPECT_EQ(GameProgress::GetBalance(), 50);
    EXPECT_TRUE(PackProgress::IsPackUnlocked(S("p1")));
    // A second confirm after the pack was bought closes without spending.
    GameProgress::SetBalance(PackSelectScreen::kDefaultUnlockPrice + 50);
    EXPECT_FALSE(tile->get_Offer()->OnConfirmed());
    EXPECT_EQ(GameProgress::GetBalance(), PackSelectScreen::kDefaultUnlockPrice + 50);
}
// A locked tile (offered for coins or not) shows its lock and none of the stars it holds as its own
// children (the game's tiles have no stars group): its pack has earned none. An open tile shows what
// was earned.
TEST_F(PackTileTest, ALockedTileShowsItsLockAndNoStars)
{
    auto tileWithStars = [this](const char* id)
    {
        auto* tile = gametest::Create<PackButton>();
        tile->m_packId = S(id);
        tile->m_screen = m_screen;
        auto* lock = gametest::Create<UnlockEffect>();
        gametest::Place(lock, PackButton::kLockChild, tile);
        for (const char* star : PackButton::kStarNames)
            gametest::Place(gametest::Create<UnlockEffect>(), star, tile);
        tile->Start();
        return tile;
    };
    auto shownStars = [](PackButton* tile)
    {
        int32_t shown = 0;
        for (const char* star : PackButton::kStarNames)
            shown += tile->get_transform()->Find(S(star))->get_gameObject()->get_activeSelf() ? 1 : 0;
        return shown;
    };
    PackButton* locked = tileWithStars("p0");
    EXPECT_FALSE(locked->get_IsOpen());
    EXPECT_EQ(shownStars(locked), 0);
    EXPECT_TRUE(locked->get_transform()->Find(S(PackButton::kLockChild))->get_gameObject()->get_activeSelf());
    PackProgress::SetPackUnlocked(S("p0"), true);
    PackButton* offered = tileWithStars("p1");
    ASSERT_NE(offered->get_Offer(), nullptr);
    EXPECT_EQ(shownStars(offered), 0) << "a tile offered for coins has earned no stars either";
}
// A locked tile that cannot be bought carries the locked-tile marker (an offered one does not); an
// opened tile announces itself once, playing its lock child's unlock effect.
TEST_F(PackTileTest, ALockedTileIsMarkedAndAnOpenedTileAnnouncesOnceWithItsUnlockEffect)
{
    PackButton* first = Tile("p0");
    EXPECT_TRUE(TorvoEngine::Object::op_Implicit(first->get_gameObject()->GetComponent<LockedTileMarker>()));
    PackProgress::SetPackUnlocked(S("p0"), true);
    PackButton* offered = Tile("p1");
    EXPECT_FALSE(
        TorvoEngine::Object::op_Implicit(offered->get_gameObject()->GetComponent<LockedTileMarker>()))
        << "a tile offered for coins has no locked look";

    auto* tile = gametest::Create<PackButton>();
    tile->m_packId = S("p0");
    tile->m_screen = m_screen;
    auto* effect = gametest::Create<UnlockEffect>();
    gametest::Place(effect, PackButton::kLockChild, tile);
    tile->Start();
    gametest::StepCoroutines();
    EXPECT_EQ(effect->m_plays, 1);
    EXPECT_NE(PackProgress::GetAnnouncedValue(S("p0")), 0);
    auto* again = gametest::Create<PackButton>();
    again->m_packId = S("p0");
    again->m_screen = m_screen;
    auto* secondEffect = gametest::Create<UnlockEffect>();
    gametest::Place(secondEffect, PackButton::kLockChild, again);
    again->Start();
    gametest::StepCoroutines();
    EXPECT_EQ(secondEffect->m_plays, 0) << "announced once";
}
// A new player's store opens the game's first pack (nothing else ever does) and counts it as
// announced, so its tile opens at once without an unlock effect; the packs after it stay locked, the
// second one offered for coins.
TEST_F(PackTileTest, ANewStoreOpensTheFirstPackOfTheGameWithoutAnUnlockEffect)
{
    m_table->m_levels->Insert(0, LevelPackEntry::Make(game::kFirstPackId, 12, "Packs/Dash_Pack.asset"));
    // The fixture's fresh folder is a new player's store.
    auto* tile = gametest::Create<PackButton>();
    tile->m_packId = S(game::kFirstPackId);
    tile->m_screen = m_screen;
    auto* effect = gametest::Create<UnlockEffect>();
    gametest::Place(effect, PackButton::kLockChild, tile);
    tile->Start();
    gametest::StepCoroutines();
    EXPECT_TRUE(tile->get_IsOpen());
    EXPECT_EQ(effect->m_plays, 0);
    PackButton* next = Tile("p0");
    EXPECT_FALSE(next->get_IsOpen());
    EXPECT_NE(next->get_Offer(), nullptr);
    EXPECT_FALSE(Tile("p1")->get_IsOpen());
}
// After a purchase the next mode announcement plays the game data's unlock sound once.
TEST_F(PackTileTest, TheModeAnnouncementAfterAPurchasePlaysTheUnlockSoundOnce)
{
    EventManager::ListenerHolder<CurrentModeEvent>::m_handler = nullptr;
    auto* audio = gametest::Create<GameAudioManager>();
    Singleton<GameAudioManager>::s_instance = audio;
    auto* data = gametest::Create<GameData>();
    Singleton<GameData>::s_instance = data;
    data->m_unlockSound = rt::NewObject<TorvoEngine::GameObject>(S("UnlockSound"));
    PackProgress::SetPackUnlocked(S("p0"), true);
    GameProgress::SetBalance(PackSelectScreen::kDefaultUnlockPrice);
    PackButton* tile = Tile("p1");
    ASSERT_NE(tile->get_Offer(), nullptr);
    ASSERT_TRUE(tile->get_Offer()->OnConfirmed());
    EXPECT_EQ(audio->get_SpawnedOneShotCount(), 0) << "the sound waits for the reloaded scene's announcement";
    EventManager::Send<CurrentModeEvent>(CurrentModeEvent{2});
    EXPECT_EQ(audio->get_SpawnedOneShotCount(), 1);
    EventManager::Send<CurrentModeEvent>(CurrentModeEvent{2});
    EXPECT_EQ(audio->get_SpawnedOneShotCount(), 1) << "once";
    EventManager::ListenerHolder<CurrentModeEvent>::m_handler = nullptr;
    Singleton<GameAudioManager>::s_instance = nullptr;
    Singleton<GameData>::s_instance = nullptr;
}
} // namespace level_pack_tests

#include "engine/scripting/api/platform/GameCenter.h"
#include "game/ui/GameCenterBackend.h"
#include "game/vehicle/InputListenerHub.h"

namespace level_pack_tests
{
// The pack selection's social button: without the social services nothing changes; with them the social
// child shows when forced (the sign-in's end) or while the services are active, and the button opens
// their page. The screen follows the sign-in's end only while it is enabled.
TEST_F(PackTileTest, TheSocialButtonFollowsTheSocialServicesAndOpensTheirPage)
{
    SocialServices::s_instance = nullptr;
    GameCenterBackend::s_authenticationFinished = nullptr;
    InputListenerHub::s_event2 = nullptr;
    auto* social = gametest::Create<PackButton>(); // any component: the social child's object
    gametest::Place(social, PackSelectScreen::kSocialChild, m_screen);
    TE::GameObject* child = social->get_gameObject();
    m_screen->RefreshSocialButton(false);
    EXPECT_TRUE(gametest::NativeOf(child)->active) << "no social services: left as it is";
    m_screen->OnSocialButton();
    social::SocialClient& client = social::SocialClient::Shared();
    client.ResetForTests();
    client.SetAccount({"tok-5", "fb-5"}, {});
    auto* services = gametest::Create<SocialServices>();
    services->Awake();
    FacebookIntegration* network = services->m_implementation;
    network->Awake();
    network->Update();
    const struct
    {
        bool active, force, shown;
    } cases[] = {{false, false, false}, {false, true, true}, {true, false, true}};
    for (const auto& c : cases)
    {
        if (c.active != services->IsActive())
        {
            if (c.active)
            {
                services->Activate();
                network->Update(); // the login's answer
            }
            else
            {
                services->Deactivate();
                InternetReachability::get_Instance()->Update(); // the logout's connection check
            }
        }
        ASSERT_EQ(services->IsActive(), c.active);
        m_screen->RefreshSocialButton(c.force);
        EXPECT_EQ(gametest::NativeOf(child)->active, c.shown) << c.active << c.force;
    }
    services->Deactivate();
    InternetReachability::get_Instance()->Update();
    ASSERT_FALSE(services->IsActive());
    m_screen->OnEnable();
    ASSERT_NE(GameCenterBackend::s_authenticationFinished, nullptr);
    GameCenterBackend::s_authenticationFinished->Invoke(true);
    EXPECT_TRUE(gametest::NativeOf(child)->active);
    m_screen->OnDisable();
    EXPECT_EQ(GameCenterBackend::s_authenticationFinished, nullptr);
    EXPECT_EQ(services->m_pageOpens, 0);
    // Without a web view the page opens in the system browser: no overlay to hide.
    static std::string opened;
    gametest::ReplaceBody<TE::icall::Id::Application_OpenURL>([](rt::String* url)
                                                              { opened = rt::StringToUtf8(url); });
    m_screen->OnSocialButton();
    EXPECT_EQ(opened, SocialServices::kPageAddress);
    EXPECT_EQ(services->m_pageOpens, 1);
    EXPECT_FALSE(services->IsOverlayShown());
    // With the game's web view (its native side stays out here: the editor's) the page shows over the
    // game until the overlay is hidden.
    gametest::Engine().isEditor = true;
    auto* view = gametest::Create<WebViewOverlay>();
    view->Awake();
    opened.clear();
    m_screen->OnSocialButton();
    EXPECT_EQ(services->m_pageOpens, 2);
    EXPECT_TRUE(services->IsOverlayShown());
    EXPECT_EQ(opened, "") << "not in the browser";
    services->HideOverlay();
    EXPECT_FALSE(services->IsOverlayShown());
    SocialServices::s_instance = nullptr;
    Singleton<FacebookIntegration>::s_instance = nullptr;
    Singleton<InternetReachability>::s_instance = nullptr;
    Singleton<WebViewOverlay>::s_instance = nullptr;
    gametest::Engine().isEditor = false;
    client.ResetForTests();
    gametest::PutBackBodies();
    InputListenerHub::s_event2 = nullptr;
}

// The selection's start makes its scene the one a pack comes back to, as a level kind 3 selection.
TEST_F(PackTileTest, TheSelectionsStartMakesItsSceneTheReturnSceneOfKindThree)
{
    m_screen->Start(); // without a session: nothing to remember
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    session->m_levelKind = 2;
    gametest::Engine().activeScene = "Packs";
    m_screen->Start();
    EXPECT_EQ(rt::StringToUtf8(session->get_ReturnScene()), "Packs");
    EXPECT_EQ(session->get_LevelKind(), 3);
    gametest::Engine().activeScene = "Start";
    Singleton<GameSession>::s_instance = nullptr;
}
} // namespace level_pack_tests
