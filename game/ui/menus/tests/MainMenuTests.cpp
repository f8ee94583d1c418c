// The title menu: the back key closes the front-most of the news panel, the second page and the quit
// prompt, and on the main page alone shows the quit prompt; the badge's background is 2 wide up to two
// digits, then length / 2 + 2, and a count of 0 hides it; the cross-app reward answer is stored only as
// two integers with the type 0 to 4, a pending reward spawns the effect, and the effect's claim adds the
// amount to the type's stock once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/ui/menus/CrossAppReward.h"
#include "game/ui/menus/MainMenu.h"
#include "game/vehicle/InputListenerHub.h"

namespace main_menu_tests
{
namespace TE = TorvoEngine;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

TE::GameObject* NewObject(const char* name)
{
    auto* go = rt::NewObject<TE::GameObject>(S(name));
    return go;
}

class MainMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        m_menu = gametest::Create<MainMenu>();
        m_menu->m_mainPage = NewObject("MainPage");
        m_menu->m_secondPagePrefab = NewObject("SecondPage");
        m_menu->m_quitPrompt = NewObject("QuitPrompt");
        m_menu->m_quitPrompt->SetActive(false);
        m_menu->m_newsPanel = NewObject("News");
        m_menu->Awake();
        m_menu->m_secondPage = NewObject("SecondPageCopy");
        m_menu->m_secondPage->SetActive(false);
        m_menu->OnEnable();
    }
    void TearDown() override { m_menu->OnDisable(); }
    MainMenu* m_menu = nullptr;
};

TEST_F(MainMenuTest, TheBackKeyClosesTheFrontMostPanelThenAsksWhetherToQuit)
{
    EXPECT_FALSE(m_menu->m_newsPanel->get_activeSelf()); // a hidden copy from the start
    m_menu->OpenSecondPage();
    m_menu->OnNews();
    InputListenerHub::RaiseEvent2(27);
    EXPECT_FALSE(m_menu->m_newsPanel->get_activeSelf());
    EXPECT_TRUE(m_menu->m_secondPage->get_activeSelf());
    EXPECT_FALSE(m_menu->m_mainPage->get_activeSelf());
    InputListenerHub::RaiseEvent2(27);
    EXPECT_FALSE(m_menu->m_secondPage->get_activeSelf());
    EXPECT_TRUE(m_menu->m_mainPage->get_activeSelf());
    EXPECT_FALSE(m_menu->m_quitPrompt->get_activeSelf());
    InputListenerHub::RaiseEvent2(27);
    EXPECT_TRUE(m_menu->m_quitPrompt->get_activeSelf());
    InputListenerHub::RaiseEvent2(27);
    EXPECT_FALSE(m_menu->m_quitPrompt->get_activeSelf());
    // Other keys change nothing.
    InputListenerHub::RaiseEvent2(100);
    EXPECT_FALSE(m_menu->m_quitPrompt->get_activeSelf());
}

TEST_F(MainMenuTest, TheBadgeWidthFollowsTheCountsDigitsAndZeroHidesIt)
{
    using TE::icall::Id;
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](TE::Transform*, TE::Vector3* out) {
            *out = TE::Vector3{1.0f, 1.0f, 1.0f};
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
    auto* badge = gametest::Create<BadgeBackground>();
    gametest::Place(badge, MainMenu::kBadgeName, nullptr);
    auto* background = gametest::Create<BadgeBackground>();
    gametest::Place(background, MainMenu::kBadgeBackgroundName, badge);
    badge->get_transform()->SetParent(m_menu->m_mainPage->get_transform());
    struct Case
    {
        int32_t count;
        int32_t width;
        bool shown;
    };
    const Case cases[] = {{123, 3, true}, {7, 2, true}, {42, 2, true}, {123456, 5, true}, {0, 2, false}};
    for (const Case& c : cases)
    {
        m_menu->SetBadgeCount(c.count);
        EXPECT_EQ(background->get_Width(), c.width) << c.count;
        EXPECT_EQ(badge->get_gameObject()->get_activeSelf(), c.shown) << c.count;
    }
    gametest::PutBackBodies();
}

TEST_F(MainMenuTest, ARewardAnswerIsStoredOnlyAsTwoIntegersWithATypeOfZeroToFour)
{
    struct Case
    {
        const char* answer;
        bool stored;
        int32_t type;
        int32_t amount;
    };
    const Case cases[] = {
        {"2,15", true, 2, 15}, {"0,0", true, 0, 0},      {"5,15", false, -1, -1}, {"2,", false, -1, -1},
        {",3", false, -1, -1}, {"1,2,3", false, -1, -1}, {"x,3", false, -1, -1},  {"3,y", false, -1, -1},
        {"", false, -1, -1},   {"-1,4", false, -1, -1},
    };
    for (const Case& c : cases)
    {
        GameProgress::DeleteKey(S(CrossAppReward::kTypeKey), 1);
        GameProgress::DeleteKey(S(CrossAppReward::kAmountKey), 1);
        EXPECT_EQ(CrossAppReward::StoreRewardMessage(S(c.answer)), c.stored) << c.answer;
        EXPECT_EQ(CrossAppReward::GetRewardType(), c.type) << c.answer;
        EXPECT_EQ(CrossAppReward::GetRewardAmount(), c.amount) << c.answer;
        EXPECT_EQ(CrossAppReward::HasPendingReward(), c.stored) << c.answer;
    }
}

TEST_F(MainMenuTest, APendingRewardSpawnsTheEffectWhoseClaimAddsToTheTypesStockOnce)
{
    auto* effect = gametest::Create<CrossAppReward>();
    m_menu->m_rewardEffectPrefab = effect->get_gameObject();
    m_menu->OnRewardMessage(S("5,15"));
    EXPECT_EQ(m_menu->m_rewardEffect, nullptr);
    m_menu->OnRewardMessage(S("3,25"));
    ASSERT_NE(m_menu->m_rewardEffect, nullptr);
    const int32_t before = GameProgress::GetCounterE();
    effect->Claim();
    EXPECT_EQ(GameProgress::GetCounterE(), before + 25);
    EXPECT_FALSE(CrossAppReward::HasPendingReward());
    effect->Claim();
    EXPECT_EQ(GameProgress::GetCounterE(), before + 25);
}
} // namespace main_menu_tests

#include "engine/scripting/api/animation/Animation.h"
#include "game/flow/BuildConfig.h"
#include "game/level/shop/ShopManager.h"
#include "game/ui/ScreenServices.h"

namespace main_menu_tests
{
bool g_animationPlaying = false;

// The shop button: only in builds with option 7, not while the blocking animation plays and not without a
// shop does the main page give way (the shop here has no screen, so it closes at once and the page comes
// back); every press holds the advertising overlay back (state 0 last).
TEST_F(MainMenuTest, TheShopButtonOpensTheShopOnlyWithOptionSevenAShopAndNoBlockingAnimation)
{
    gametest::ReplaceBody<TE::icall::Id::Animation_get_isPlaying>([](TE::Animation*)
                                                                  { return g_animationPlaying; });
    auto* config = gametest::Create<BuildConfig>();
    config->m_data = rt::NewObject<BuildConfigData>();
    Singleton<BuildConfig>::s_instance = config;
    auto* holder = gametest::Create<GameStateAccess>();
    GameStateAccess::s_instance = holder;
    m_menu->m_blockingAnimation = gametest::Create<TE::Animation>();
    auto* shop = gametest::Create<ShopManager>();
    struct Case
    {
        bool option7, playing, shop;
        int32_t changes; // the holder's state changes: 2 when the shop opened and closed, else 1
    };
    const Case cases[] = {
        {true, false, true, 2}, {false, false, true, 1}, {true, true, true, 1}, {true, false, false, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.option7) + std::to_string(c.playing) + std::to_string(c.shop));
        config->m_data->m_option07 = c.option7;
        g_animationPlaying = c.playing;
        if (!c.shop && shop != nullptr)
        {
            gametest::Destroy(shop); // the last case: no shop in the scene
            shop = nullptr;
            Singleton<ShopManager>::s_instance = nullptr;
        }
        holder->m_changes = 0;
        m_menu->OpenShop();
        EXPECT_EQ(holder->m_changes, c.changes);
        EXPECT_EQ(holder->m_state, 0);
        EXPECT_TRUE(m_menu->m_mainPage->get_activeSelf());
    }
    Singleton<ShopManager>::s_instance = nullptr;
    Singleton<BuildConfig>::s_instance = nullptr;
    GameStateAccess::s_instance = nullptr;
    gametest::PutBackBodies();
}
} // namespace main_menu_tests

#include "game/flow/GameSession.h"
#include "game/services/ReplayRecording.h"

namespace main_menu_tests
{
// The recording button shows only where gameplay recording is supported; pressed, it plays back the
// recording the session started (nothing when none was started).
TEST_F(MainMenuTest, TheRecordingButtonShowsWithRecordingSupportAndPlaysTheSessionsRecording)
{
    m_menu->m_recordingButton = NewObject("Recording");
    for (bool supported : {true, false})
    {
        ReplayRecording::s_supported = supported;
        m_menu->RefreshButtons();
        EXPECT_EQ(m_menu->m_recordingButton->get_activeSelf(), supported);
    }
    ReplayRecording::s_supported = true;
    ReplayRecording::s_recording = ReplayRecording::s_paused = false;
    ReplayRecording::s_hasLastRecording = true;
    ReplayRecording::s_playbacks = 0;
    Singleton<GameSession>::s_instance = nullptr;
    auto* session = gametest::Create<GameSession>();
    session->Awake();
    m_menu->OnRecording();
    EXPECT_EQ(ReplayRecording::s_playbacks, 0) << "no recording started in this session";
    session->set_RecordingStarted(true);
    m_menu->OnRecording();
    EXPECT_EQ(ReplayRecording::s_playbacks, 1);
    Singleton<GameSession>::s_instance = nullptr;
    ReplayRecording::s_supported = ReplayRecording::s_hasLastRecording = false;
    ReplayRecording::s_playbacks = 0;
}
} // namespace main_menu_tests

#include "engine/scripting/api/text/Text.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/FlowConstants.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/menus/AnimatedUi.h"

namespace main_menu_tests
{
std::map<gametest::NativeObject*, std::string> g_popupTexts;

// The second mode: while locked its popup opens with the unlock count in its texts; once unlocked the
// first press loads its intro scene (kind 5) and stores the intro as seen, later presses its scene.
TEST_F(MainMenuTest, TheSecondModeShowsTheLockedPopupThenItsIntroOnceThenItsScene)
{
    gametest::ReplaceBody<TE::icall::Id::TextMesh_set_text>(
        [](TE::TextMesh* m, rt::String* t) { g_popupTexts[gametest::NativeOf(m)] = rt::StringToUtf8(t); });
    g_popupTexts.clear();
    auto* lock = gametest::Create<UnlockThreshold>();
    lock->m_locked = true;
    lock->m_requiredCount = 12;
    m_menu->m_featureLock = lock;
    auto* popup = gametest::Create<LockedPopup>();
    popup->m_requirementFormat = S("{0} crates open it");
    auto* requirement = gametest::Create<TE::TextMesh>();
    gametest::Place(requirement, LockedPopup::kRequirementChild, popup);
    auto* count = gametest::Create<TE::TextMesh>();
    gametest::Place(count, LockedPopup::kCountChild, popup);
    popup->get_gameObject()->SetActive(false);
    m_menu->m_lockedPopup = popup;

    Singleton<GameSession>::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
    AssetBundleManager::s_isReady = true;
    auto* session = gametest::Create<GameSession>();
    session->Awake();
    auto* loader = gametest::Create<SceneLoader>();
    loader->Awake();
    gametest::Engine().requestedScenes.clear();

    m_menu->OnSecondMode();
    EXPECT_TRUE(popup->get_gameObject()->get_activeSelf());
    EXPECT_EQ(g_popupTexts[gametest::NativeOf(requirement)], "12 crates open it");
    EXPECT_EQ(g_popupTexts[gametest::NativeOf(count)], "12");
    gametest::StepCoroutines();
    EXPECT_TRUE(gametest::Engine().requestedScenes.empty()) << "a locked mode loads nothing";

    lock->m_locked = false;
    EXPECT_FALSE(MainMenu::GetIntroSeen());
    m_menu->OnSecondMode();
    EXPECT_TRUE(MainMenu::GetIntroSeen());
    gametest::StepCoroutines();
    m_menu->OnSecondMode();
    gametest::StepCoroutines();
    EXPECT_EQ(gametest::Engine().requestedScenes,
              (std::vector<std::string>{MainMenu::kSecondModeIntroScene, game::kSceneMode12}));
    loader->OnDestroy(); // off the engine's scene-loaded event
    Singleton<GameSession>::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
    SceneLoader::s_isLoading = false;
    AssetBundleManager::s_isReady = false;
    gametest::Engine().requestedScenes.clear();
    gametest::PutBackBodies();
}
} // namespace main_menu_tests
