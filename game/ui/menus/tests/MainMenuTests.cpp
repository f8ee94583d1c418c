// The title menu: the back key closes the front-most of the news panel, the second page, the quit
// prompt and the level selection the Levels button uncovered, and on the main page alone shows the quit
// prompt; the badge's background is 2 wide up to two
// digits, then length / 2 + 2, and a count of 0 hides it; the cross-app reward answer is stored only as
// two integers with the type 0 to 4, a pending reward spawns the effect, and the effect's claim adds the
// amount to the type's stock once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "game/audio/AudioManager.h"
#include "game/audio/InternetReachability.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/PressButton.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/liveops/DeviceInfo.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/FacebookIntegration.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/WebViewOverlay.h"
#include "game/ui/GameData.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TutorialPointer.h"
#include "game/ui/menus/CrossAppReward.h"
#include "game/ui/menus/MainMenu.h"
#include "game/ui/menus/PackSelectScreen.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/screens/LevelSelectScreen.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/social/SocialClient.h"

namespace main_menu_tests
{
namespace TE = TorvoEngine;

// An addressable true: the reveal test's loop runs over pointers to bool, where null stands for no
// stored flag, and a literal has no address to point at.
constexpr bool kTrue = true;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// A bare named object for fields of which a test needs little more than the active state. Where a
// component is needed, the tests use gametest::Create and take the object the component sits on.
TE::GameObject* NewObject(const char* name)
{
    auto* go = rt::NewObject<TE::GameObject>(S(name));
    return go;
}

// Gives each test its own menu over an empty progress store. gametest::Create does not run the
// engine's callbacks, so Awake, OnEnable, Start, OnDisable and OnDestroy are called by hand here
// and in the tests. Singletons and other static fields that a test sets outlive its menu, which is
// why the tests clear them again before they end.
class MainMenuTest : public ::testing::Test
{
protected:
    // The order matters: the folder is emptied before GameProgress wakes, so the store starts
    // without keys, and the store is up before the menu is enabled, because OnEnable already looks
    // at a stored flag (the reveal's).
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        // The services' notifications start without handlers of earlier suites.
        OnlineServicesManager::s_servicesReady = nullptr;
        // The loading overlay test invokes these events directly and expects them to be null once
        // its menu is destroyed, so a handler left by another suite would both run there and fail
        // that check.
        OnlineServicesManager::s_servicesFailed = nullptr;
        OnlineServicesManager::s_sessionStarting = nullptr;
        // The bus keeps its handler in a static field as well. A handler left here would still
        // receive a skeleton's event keys in this suite.
        EventManager::ListenerHolder<SkeletonAnimationEvent>::m_handler = nullptr;
        m_menu = gametest::Create<MainMenu>();
        // The fields are filled before Awake because Awake works on them: it replaces m_newsPanel,
        // for one, with a hidden copy, so after it the field no longer holds the object made here.
        m_menu->m_mainPage = NewObject("MainPage");
        m_menu->m_secondPagePrefab = NewObject("SecondPage");
        m_menu->m_quitPrompt = NewObject("QuitPrompt");
        // A new object starts active. Left so, the prompt would count as shown and the first back
        // key would close it instead of asking whether to quit.
        m_menu->m_quitPrompt->SetActive(false);
        m_menu->m_newsPanel = NewObject("News");
        m_menu->Awake();
        // The second page's object is set directly and hidden, after Awake, so opening and closing
        // the page shows up as this object's active state.
        m_menu->m_secondPage = NewObject("SecondPageCopy");
        m_menu->m_secondPage->SetActive(false);
        m_menu->OnEnable();
    }
    // Takes the menu off the static events in the engine's order, disable before destroy. Some
    // tests have already called OnDestroy themselves, so it has to bear a second call on the same
    // menu.
    void TearDown() override
    {
        m_menu->OnDisable();
        m_menu->OnDestroy();
    }
    MainMenu* m_menu = nullptr;
};

// Each press of key 27 may close one thing at most. With the news panel over the second page the
// presses give: news closed, second page closed and main page back, quit prompt shown, quit prompt
// hidden again.
TEST_F(MainMenuTest, TheBackKeyClosesTheFrontMostPanelThenAsksWhetherToQuit)
{
    // Checked before anything is opened, so that the panel seen later was shown by OnNews and not
    // left visible by Awake.
    EXPECT_FALSE(m_menu->m_newsPanel->get_activeSelf()); // a hidden copy from the start
    m_menu->OpenSecondPage();
    // News is opened while the second page is still up, so two panels are candidates for the first
    // back key and the order between them is really tested.
    m_menu->OnNews();
    InputListenerHub::RaiseEvent2(27);
    EXPECT_FALSE(m_menu->m_newsPanel->get_activeSelf());
    EXPECT_TRUE(m_menu->m_secondPage->get_activeSelf());
    // The main page must stay hidden after the first press; it returns with the second page's
    // closing, not with the news panel's.
    EXPECT_FALSE(m_menu->m_mainPage->get_activeSelf());
    InputListenerHub::RaiseEvent2(27);
    EXPECT_FALSE(m_menu->m_secondPage->get_activeSelf());
    EXPECT_TRUE(m_menu->m_mainPage->get_activeSelf());
    EXPECT_FALSE(m_menu->m_quitPrompt->get_activeSelf());
    InputListenerHub::RaiseEvent2(27);
    EXPECT_TRUE(m_menu->m_quitPrompt->get_activeSelf());
    // With the prompt up the same key takes it away again, so the back key alone cannot leave the
    // game.
    InputListenerHub::RaiseEvent2(27);
    EXPECT_FALSE(m_menu->m_quitPrompt->get_activeSelf());
    // Other keys change nothing.
    InputListenerHub::RaiseEvent2(100);
    EXPECT_FALSE(m_menu->m_quitPrompt->get_activeSelf());
    // The social services' overlay shown over the main page: the back key hides it, and only it.
    auto* social = gametest::Create<SocialServices>();
    // The menu reaches the overlay through the singleton. The shown flag is set by hand, without
    // opening a page, because the back key's handling depends on no more than that flag.
    Singleton<SocialServices>::s_instance = social;
    social->m_overlayShown = true;
    InputListenerHub::RaiseEvent2(27);
    EXPECT_FALSE(social->IsOverlayShown());
    EXPECT_FALSE(m_menu->m_quitPrompt->get_activeSelf()) << "the overlay closes first";
    // The second press shows that the hidden overlay no longer takes the key: it now reaches the
    // quit prompt.
    InputListenerHub::RaiseEvent2(27);
    EXPECT_TRUE(m_menu->m_quitPrompt->get_activeSelf());
    // Cleared because the pointer is static: the menus of later tests would otherwise find these
    // services.
    Singleton<SocialServices>::s_instance = nullptr;
}

// The episode's level selection lies under the title's pages: covered until the Levels button opens it;
// the back key then shows the title again (before it asks whether to quit), and a level left from the
// selection comes back to it.
TEST_F(MainMenuTest, TheLevelsButtonUncoversTheSelectionAndTheBackKeyCoversItBeforeTheQuitPrompt)
{
    // The selection is a separate screen with a covered flag, not a page whose object is switched
    // off, so the checks below read m_covered beside the main page's active state.
    auto* levels = gametest::Create<LevelSelectScreen>();
    m_menu->m_levelSelection = levels;
    levels->SetCovered(true);
    // s_returnPage is static and survives the menu, so it gets a known value before the test and
    // is put back at the end. Otherwise a later menu could come up on the levels instead of the
    // main page.
    MainMenu::s_returnPage = MainMenu::kReturnMain;
    m_menu->OpenLevelSelection();
    EXPECT_FALSE(m_menu->m_mainPage->get_activeSelf());
    EXPECT_FALSE(levels->m_covered);
    EXPECT_EQ(MainMenu::s_returnPage, MainMenu::kReturnLevels) << "a level started here comes back here";
    InputListenerHub::RaiseEvent2(27);
    EXPECT_TRUE(m_menu->m_mainPage->get_activeSelf());
    EXPECT_TRUE(levels->m_covered);
    EXPECT_FALSE(m_menu->m_quitPrompt->get_activeSelf()) << "the first back key only closes the selection";
    // Covering the selection also takes back the return page. If it stayed at kReturnLevels, a
    // scene started later from the title would come back to the levels.
    EXPECT_EQ(MainMenu::s_returnPage, MainMenu::kReturnMain);
    InputListenerHub::RaiseEvent2(27);
    EXPECT_TRUE(m_menu->m_quitPrompt->get_activeSelf());
    // Back to the plain main page, so the next part starts without a prompt in front.
    m_menu->HideQuitPrompt();
    // The pack selection covers it as well.
    m_menu->OpenLevelSelection();
    m_menu->OpenSecondPage();
    EXPECT_TRUE(levels->m_covered);
    EXPECT_TRUE(m_menu->m_secondPage->get_activeSelf());
    MainMenu::s_returnPage = MainMenu::kReturnMain;
}

// Worked widths, with whole-number division: 123 has three digits, 3 / 2 + 2 = 3; 123456 has six,
// 6 / 2 + 2 = 5. One and two digits share the width 2.
TEST_F(MainMenuTest, TheBadgeWidthFollowsTheCountsDigitsAndZeroHidesIt)
{
    using TE::icall::Id;
    // Scale reads answer 1 on each axis and scale writes are dropped: the test looks at get_Width
    // and the active state, not at the transform.
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](TE::Transform*, TE::Vector3* out) {
            *out = TE::Vector3{1.0f, 1.0f, 1.0f};
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
    // The outer badge is needed as a named object that can be shown and hidden. The width is read
    // from the second BadgeBackground, the child placed under it.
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
    // Zero comes last, after cases that showed the badge, so the hidden state is the work of
    // SetBadgeCount(0). Its width is still that of a single digit.
    const Case cases[] = {{123, 3, true}, {7, 2, true}, {42, 2, true}, {123456, 5, true}, {0, 2, false}};
    for (const Case& c : cases)
    {
        m_menu->SetBadgeCount(c.count);
        EXPECT_EQ(background->get_Width(), c.width) << c.count;
        EXPECT_EQ(badge->get_gameObject()->get_activeSelf(), c.shown) << c.count;
    }
    // A replaced engine call stays replaced until it is put back, so the tests that replace bodies
    // end with this call. Returning before it would leave the replacement in place for the tests
    // that follow.
    gametest::PutBackBodies();
}

// The answer must split into exactly two integers, and the first must lie from 0 to 4. A rejected
// answer stores neither value, so both getters report -1 and nothing is pending.
TEST_F(MainMenuTest, ARewardAnswerIsStoredOnlyAsTwoIntegersWithATypeOfZeroToFour)
{
    struct Case
    {
        const char* answer;
        bool stored;
        int32_t type;
        int32_t amount;
    };
    // The rejected answers each break one rule: "5,15" and "-1,4" have a type outside 0 to 4, "2,"
    // and ",3" lack a part, "1,2,3" has one too many, "x,3" and "3,y" are not numbers. "0,0" is
    // accepted, since the amount is not required to be above zero.
    const Case cases[] = {
        {"2,15", true, 2, 15}, {"0,0", true, 0, 0},      {"5,15", false, -1, -1}, {"2,", false, -1, -1},
        {",3", false, -1, -1}, {"1,2,3", false, -1, -1}, {"x,3", false, -1, -1},  {"3,y", false, -1, -1},
        {"", false, -1, -1},   {"-1,4", false, -1, -1},
    };
    for (const Case& c : cases)
    {
        // Without the deletes the values of the previous accepted case would still be there, and a
        // rejected answer would look stored.
        GameProgress::DeleteKey(S(CrossAppReward::kTypeKey), 1);
        GameProgress::DeleteKey(S(CrossAppReward::kAmountKey), 1);
        EXPECT_EQ(CrossAppReward::StoreRewardMessage(S(c.answer)), c.stored) << c.answer;
        EXPECT_EQ(CrossAppReward::GetRewardType(), c.type) << c.answer;
        EXPECT_EQ(CrossAppReward::GetRewardAmount(), c.amount) << c.answer;
        // Pending follows from a reward being stored, not from its amount: "0,0" is pending as
        // well.
        EXPECT_EQ(CrossAppReward::HasPendingReward(), c.stored) << c.answer;
    }
}

// The reward lives in the progress store, not in the effect. That is what makes the claim work
// once: the first Claim takes the stored values away and the second finds none.
TEST_F(MainMenuTest, APendingRewardSpawnsTheEffectWhoseClaimAddsToTheTypesStockOnce)
{
    // This component serves as the prefab, and Claim is called on it below instead of on the
    // spawned copy. That works because Claim reads the stored reward and keeps no amount of its
    // own.
    auto* effect = gametest::Create<CrossAppReward>();
    m_menu->m_rewardEffectPrefab = effect->get_gameObject();
    // A rejected answer comes first: type 5 is out of range, so no effect may be spawned. The
    // valid "3,25" after it then has to do the spawning itself.
    m_menu->OnRewardMessage(S("5,15"));
    EXPECT_EQ(m_menu->m_rewardEffect, nullptr);
    m_menu->OnRewardMessage(S("3,25"));
    ASSERT_NE(m_menu->m_rewardEffect, nullptr);
    // Type 3 adds to counter E. The starting value is read first so that the check holds whatever
    // the new store begins with: before + 25 after one claim, and still before + 25 after two.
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
// The replaced engine calls are lambdas without captures, so what they read or record is kept at
// namespace scope or in statics. Such a variable keeps its value from one test to the next, which
// is why tests set or clear it before use.
bool g_animationPlaying = false;

// The shop button: only in builds with option 7, not while the blocking animation plays and not without a
// shop does the main page give way (the shop here has no screen, so it closes at once and the page comes
// back); every press holds the advertising overlay back (state 0 last).
TEST_F(MainMenuTest, TheShopButtonOpensTheShopOnlyWithOptionSevenAShopAndNoBlockingAnimation)
{
    gametest::ReplaceBody<TE::icall::Id::Animation_get_isPlaying>([](TE::Animation*)
                                                                  { return g_animationPlaying; });
    auto* config = gametest::Create<BuildConfig>();
    // Filled directly instead of from JSON, so a case can flip the single option between two
    // presses.
    config->m_data = rt::NewObject<BuildConfigData>();
    Singleton<BuildConfig>::s_instance = config;
    auto* holder = gametest::Create<GameStateAccess>();
    // The holder counts how often its state is set and keeps the last value. That is how an
    // opening that closes again at once can be seen at all, as the main page is visible both
    // before and after it.
    GameStateAccess::s_instance = holder;
    m_menu->m_blockingAnimation = gametest::Create<TE::Animation>();
    auto* shop = gametest::Create<ShopManager>();
    struct Case
    {
        bool option7, playing, shop;
        int32_t changes; // the holder's state changes: 2 when the shop opened and closed, else 1
    };
    // Each case after the first takes away one condition: the option, the idle animation, the
    // shop. The first alone reaches 2 changes, one for the opening and one for the closing; a
    // refused press still makes 1.
    const Case cases[] = {
        {true, false, true, 2}, {false, false, true, 1}, {true, true, true, 1}, {true, false, false, 1}};
    for (const Case& c : cases)
    {
        // Names the case in a failure by its three flags: "101" is option on, not playing, shop
        // present.
        SCOPED_TRACE(std::to_string(c.option7) + std::to_string(c.playing) + std::to_string(c.shop));
        config->m_data->m_option07 = c.option7;
        g_animationPlaying = c.playing;
        // This case has to stay last, as the shop is not made again. Both the object and the
        // singleton go, so neither a search of the scene nor a remembered pointer can still give a
        // shop.
        if (!c.shop && shop != nullptr)
        {
            gametest::Destroy(shop); // the last case: no shop in the scene
            shop = nullptr;
            Singleton<ShopManager>::s_instance = nullptr;
        }
        // The count belongs to one press; without the reset the changes would add up over the
        // cases.
        holder->m_changes = 0;
        m_menu->OpenShop();
        EXPECT_EQ(holder->m_changes, c.changes);
        // The state ends at 0 on each path, refused or opened, and the main page is back in front.
        EXPECT_EQ(holder->m_state, 0);
        EXPECT_TRUE(m_menu->m_mainPage->get_activeSelf());
    }
    Singleton<ShopManager>::s_instance = nullptr;
    Singleton<BuildConfig>::s_instance = nullptr;
    GameStateAccess::s_instance = nullptr;
    gametest::PutBackBodies();
}

// The shop panel button opens the shop's screen (hidden until then); without a shop it does nothing.
TEST_F(MainMenuTest, TheShopPanelButtonOpensTheShopsScreen)
{
    // The screen is registered from the start, so the first press, made with a screen but without
    // a shop, shows that the shop's presence decides and not the screen's.
    auto* screen = gametest::Create<ItemListScreen>();
    screen->get_gameObject()->SetActive(false);
    ShopManager::s_screen = screen;
    m_menu->OnShopPanelButton();
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf()) << "no shop";
    auto* shop = gametest::Create<ShopManager>();
    Singleton<ShopManager>::s_instance = shop;
    m_menu->OnShopPanelButton();
    EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
    // Both statics are cleared: a shop left here would let the shop button of a later test open
    // something.
    Singleton<ShopManager>::s_instance = nullptr;
    ShopManager::s_screen = nullptr;
}
} // namespace main_menu_tests

#include "game/flow/GameSession.h"
#include "game/services/ReplayRecording.h"

namespace main_menu_tests
{
// The recording button shows only where gameplay recording is supported; pressed, it plays back the
// recording the session started, or shows the client's own video screen when none was started.
TEST_F(MainMenuTest, TheRecordingButtonShowsWithRecordingSupportAndPlaysTheSessionsRecording)
{
    m_menu->m_recordingButton = NewObject("Recording");
    // True comes before false, so the second round has to hide a button that the first left
    // visible.
    for (bool supported : {true, false})
    {
        ReplayRecording::s_supported = supported;
        m_menu->RefreshButtons();
        EXPECT_EQ(m_menu->m_recordingButton->get_activeSelf(), supported);
    }
    // With recording supported, none running or paused and a last recording at hand, the session's
    // own flag is the one thing left to decide between playback and the video screen.
    ReplayRecording::s_supported = true;
    ReplayRecording::s_recording = ReplayRecording::s_paused = false;
    ReplayRecording::s_hasLastRecording = true;
    ReplayRecording::s_playbacks = 0;
    ReplayRecording::s_videoScreens = 0;
    // Cleared before the new session wakes, so that the menu asks this session and not one left by
    // another test.
    Singleton<GameSession>::s_instance = nullptr;
    auto* session = gametest::Create<GameSession>();
    session->Awake();
    m_menu->OnRecording();
    EXPECT_EQ(ReplayRecording::s_playbacks, 0) << "no recording started in this session";
    EXPECT_EQ(ReplayRecording::s_videoScreens, 1) << "the client's own video screen instead";
    // The same button now takes the other path: one playback more, while the count of video
    // screens stays at 1.
    session->set_RecordingStarted(true);
    m_menu->OnRecording();
    EXPECT_EQ(ReplayRecording::s_playbacks, 1);
    EXPECT_EQ(ReplayRecording::s_videoScreens, 1);
    Singleton<GameSession>::s_instance = nullptr;
    // The support flag in particular has to go back: RefreshButtons shows the button and changes
    // recording settings by it.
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
// The last text set on each text mesh, keyed by its native object. RecordTexts fills it, so the
// popup's texts can be read without drawing anything.
std::map<gametest::NativeObject*, std::string> g_popupTexts;

// The second mode: while locked its popup opens with the unlock count in its texts; once unlocked the
// first press loads its intro scene (kind 5) and stores the intro as seen, later presses its scene.
TEST_F(MainMenuTest, TheSecondModeShowsTheLockedPopupThenItsIntroOnceThenItsScene)
{
    gametest::RecordTexts(g_popupTexts);
    // The map outlives a test, and an entry left under the same native object would pass for a
    // text set here.
    g_popupTexts.clear();
    auto* lock = gametest::Create<UnlockThreshold>();
    lock->m_locked = true;
    // The count appears twice in the popup: put into the requirement's {0}, and alone in the count
    // child.
    lock->m_requiredCount = 12;
    m_menu->m_featureLock = lock;
    auto* popup = gametest::Create<LockedPopup>();
    popup->m_requirementFormat = S("{0} crates open it");
    auto* requirement = gametest::Create<TE::TextMesh>();
    // The popup is given no pointers to its text meshes; it finds them by these child names, so
    // they must be placed before the first press fills them.
    gametest::Place(requirement, LockedPopup::kRequirementChild, popup);
    auto* count = gametest::Create<TE::TextMesh>();
    gametest::Place(count, LockedPopup::kCountChild, popup);
    // Hidden first, so that its being active after the press is the press's doing.
    popup->get_gameObject()->SetActive(false);
    m_menu->m_lockedPopup = popup;

    // Both singletons are cleared before the new session and loader wake, so leftovers cannot
    // stand in for them.
    Singleton<GameSession>::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
    GameAssetBundleManager::s_isReady = true;
    auto* session = gametest::Create<GameSession>();
    session->Awake();
    auto* loader = gametest::Create<SceneLoader>();
    loader->Awake();
    // The list of requested scenes is compared as a whole at the end, so requests made earlier
    // must not be in it.
    gametest::Engine().requestedScenes.clear();

    m_menu->OnSecondMode();
    EXPECT_TRUE(popup->get_gameObject()->get_activeSelf());
    // No localisation manager exists yet, so the format is used as it stands: 17 characters on one
    // line, without a break.
    EXPECT_EQ(g_popupTexts[gametest::NativeOf(requirement)], "12 crates open it");
    EXPECT_EQ(g_popupTexts[gametest::NativeOf(count)], "12");
    // Scene requests leave from a coroutine, so without this step the list would be empty even if
    // the press had started a load.
    gametest::StepCoroutines();
    EXPECT_TRUE(gametest::Engine().requestedScenes.empty()) << "a locked mode loads nothing";
    // The requirement is the localised text of its key, in lines of 16 letters.
    auto* texts = gametest::Create<LocalizationManager>();
    Singleton<LocalizationManager>::s_instance = texts;
    // From here the popup's format field holds a key, and the text comes from this entry.
    texts->SetEntry(S("LOCKED_MODE"),
                    LocalizationEntry::Make(S("{0} crates open the second mode"), 1.0f, 1.0f));
    popup->m_requirementFormat = S("LOCKED_MODE");
    popup->SetRequirement(12);
    // The break falls between words: the first line, "12 crates open the", is 18 characters with
    // its spaces, so 16 is not a hard limit on a line's length. The number is filled in as before.
    EXPECT_EQ(g_popupTexts[gametest::NativeOf(requirement)], "12 crates open the\nsecond mode");
    Singleton<LocalizationManager>::s_instance = nullptr;

    lock->m_locked = false;
    EXPECT_FALSE(MainMenu::GetIntroSeen());
    m_menu->OnSecondMode();
    // The intro counts as seen from the press itself: the flag is set before the coroutine has run
    // and asked for the scene.
    EXPECT_TRUE(MainMenu::GetIntroSeen());
    // A step follows each press, so the intro's request is out before the second press is made.
    // The order in the list below therefore is the order of the presses.
    gametest::StepCoroutines();
    m_menu->OnSecondMode();
    gametest::StepCoroutines();
    EXPECT_EQ(gametest::Engine().requestedScenes,
              (std::vector<std::string>{MainMenu::kSecondModeIntroScene, game::kSceneMode12}));
    loader->OnDestroy(); // off the engine's scene-loaded event
    Singleton<GameSession>::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
    // The loader's flag is static and was left by loads that do not complete here; a later loader
    // would take them for still running.
    SceneLoader::s_isLoading = false;
    GameAssetBundleManager::s_isReady = false;
    gametest::Engine().requestedScenes.clear();
    gametest::PutBackBodies();
}

// The names of the messages sent to the prompt object, in order and separated by spaces, as in
// "SetText PrepareExtra ShowExtra".
std::string g_promptMessages;

// The stored state picks the text and the messages: 1 sends the text alone, 2 also shows the extra
// part, 3 prepares that part first. An unknown state such as 7 is shown like 1 but does not set
// the version flag. No stored state, -1 and 0 show nothing.
TEST_F(MainMenuTest, TheStoredStatePromptShowsFromStateOneOnlyWhileTheInternetIsReachable)
{
    // The message's value is dropped here; the text is checked through StatePrompt::s_text
    // instead.
    gametest::ReplaceBody<TE::icall::Id::GameObject_SendMessage>(
        [](TE::GameObject*, rt::String* name, rt::Object*, TE::SendMessageOptions)
        { g_promptMessages += (g_promptMessages.empty() ? "" : " ") + rt::StringToUtf8(name); });
    // State 2 appears twice, with reachability 1 and 0, and is shown in the first case alone:
    // either kind of connection will do, but none at all keeps the prompt away.
    const struct
    {
        int32_t state; // -2: no stored state
        int32_t reachability;
        bool shown;
        const char* text;
        const char* messages;
    } cases[] = {
        {-2, 2, false, "", ""},
        {-1, 2, false, "", ""},
        {0, 2, false, "", ""},
        {1, 2, true, MainMenu::kPromptText, "SetText"},
        {2, 1, true, MainMenu::kPromptText2, "SetText ShowExtra"},
        {3, 2, true, MainMenu::kPromptText3, "SetText PrepareExtra ShowExtra"},
        {7, 2, true, MainMenu::kPromptText, "SetText"},
        {2, 0, false, "", ""},
    };
    rt::String* stateKey = S(MainMenu::kPromptStateKey);
    rt::String* versionKey = S(MainMenu::kPromptVersionPrefix);
    for (const auto& c : cases)
    {
        // The prompt is found by its name. Each case therefore makes its own object and destroys
        // it at the end, so the comparison with s_prompt cannot meet the object of an earlier
        // case.
        auto* prompt = NewObject(MainMenu::kPromptObjectName);
        prompt->SetActive(true);
        // s_prompt and s_text are the evidence that a prompt was shown, and a case that shows
        // nothing leaves them as they are. Without the reset it would seem to show the previous
        // case's prompt.
        StatePrompt::s_prompt = nullptr;
        StatePrompt::s_text = nullptr;
        // Deleted for each case, as the check below is whether this very call has set it.
        GameProgress::DeleteKey(versionKey, GameProgress::kLocal);
        // -2 removes the key, while -1 is really stored: a missing state and a stored -1 have to
        // end the same way.
        if (c.state == -2)
            GameProgress::DeleteKey(stateKey, GameProgress::kLocal);
        else
            GameProgress::SetInt(stateKey, c.state, GameProgress::kLocal);
        gametest::Engine().reachability = c.reachability;
        g_promptMessages.clear();
        m_menu->ShowStoredStatePrompt();
        EXPECT_EQ(g_promptMessages, c.messages) << c.state;
        EXPECT_EQ(StatePrompt::s_prompt == prompt, c.shown) << c.state << " " << c.reachability;
        EXPECT_EQ(StatePrompt::s_text != nullptr ? rt::StringToUtf8(StatePrompt::s_text) : "", c.text) << c.state;
        EXPECT_EQ(GameProgress::HasKey(versionKey, GameProgress::kLocal, nullptr), c.state == 1)
            << "state 1 marks this version's flag, reachable or not: " << c.state;
        TE::Object::Destroy(prompt);
    }
    // The last case left the device without a connection, which would keep the next two prompts
    // from showing.
    gametest::Engine().reachability = 2;

    // Accepting ends the prompt for good; declining keeps the state for the next start.
    auto* prompt = NewObject(MainMenu::kPromptObjectName);
    GameProgress::SetInt(stateKey, 2, GameProgress::kLocal);
    m_menu->ShowStoredStatePrompt();
    // Declining hides the object but leaves the stored 2, so the next start asks again.
    StatePrompt::Decline();
    EXPECT_FALSE(prompt->get_activeSelf());
    EXPECT_EQ(GameProgress::GetInt(stateKey, -1, GameProgress::kLocal, nullptr), 2);
    // Declining switched the object off; it is put back as a new start would have it before the
    // same state is shown a second time.
    prompt->SetActive(true);
    m_menu->ShowStoredStatePrompt();
    StatePrompt::Accept();
    // Accepting removes the key altogether, which is the same as the case without a stored state:
    // nothing is shown from then on.
    EXPECT_FALSE(GameProgress::HasKey(stateKey, GameProgress::kLocal, nullptr));
    StatePrompt::s_prompt = nullptr;
    // The callbacks are static like the prompt itself and must not outlast the objects of this
    // test.
    StatePrompt::s_accept = StatePrompt::s_decline = nullptr;
    gametest::PutBackBodies();
}

// The panel that the replaced SendMessage hands the messages to. It must be set before the first
// Show, as the handler uses it without a check.
StatePromptPanel* g_panel = nullptr;
std::string g_panelText;
int g_answers = 0;
// A free function with its count in a global, because rt::NewDelegate takes the function as a
// template argument and so cannot take a lambda with captures.
void CountAnswer()
{
    ++g_answers;
}

// The prompt prefab's panel through the prompt's messages: each text hides the extra part, kinds 2 and 3
// show it, with its detail only for kind 3; a button hides the prompt and runs the answer's callback.
TEST_F(MainMenuTest, ThePromptPanelShowsItsTextAndExtraByKindAndItsButtonsAnswer)
{
    // Takes the place of the engine's dispatch by method name: the three messages of the prompt
    // become direct calls on the panel, in the order they are sent. Other names are ignored.
    gametest::ReplaceBody<TE::icall::Id::GameObject_SendMessage>(
        [](TE::GameObject*, rt::String* name, rt::Object* value, TE::SendMessageOptions)
        {
            const std::string message = rt::StringToUtf8(name);
            if (message == "SetText")
                g_panel->SetText(rt::As<rt::String>(value));
            else if (message == "PrepareExtra")
                g_panel->PrepareExtra();
            else if (message == "ShowExtra")
                g_panel->ShowExtra();
        });
    gametest::ReplaceBody<TE::icall::Id::TextMesh_set_text>([](TE::TextMesh*, rt::String* t)
                                                            { g_panelText = rt::StringToUtf8(t); });
    g_panel = gametest::Create<StatePromptPanel>();
    g_panel->get_gameObject()->set_name(S(MainMenu::kPromptObjectName));
    g_panel->m_text = gametest::Create<TE::TextMesh>();
    g_panel->m_extra = NewObject("Extra");
    g_panel->m_extraDetail = NewObject("Detail");
    // The kinds go up to 3 and down again, so each part also has to disappear: at the second 2 the
    // detail left by 3, at the last 1 the extra part left by 2. A panel that only switched parts
    // on would pass the first three cases and fail the rest.
    const struct
    {
        int32_t kind;
        bool extra, detail;
    } cases[] = {{1, false, false}, {2, true, false}, {3, true, true}, {2, true, false}, {1, false, false}};
    g_answers = 0;
    for (const auto& c : cases)
    {
        // CountAnswer is given as the accept callback and null as the decline callback, so a count
        // of 1 can come from accepting alone.
        StatePrompt::Show(c.kind, S(MainMenu::kPromptObjectName), S("Keep your progress?"),
                          rt::NewDelegate<GameAction, &CountAnswer>(), nullptr);
        EXPECT_EQ(g_panelText, "Keep your progress?");
        EXPECT_EQ(g_panel->m_extra->get_activeSelf(), c.extra) << c.kind;
        // The detail is part of the extra, so its own state is left open while the extra is
        // hidden.
        if (c.extra)
        {
            EXPECT_EQ(g_panel->m_extraDetail->get_activeSelf(), c.detail) << c.kind;
        }
    }
    // A missing callback must not stop the button: the prompt is hidden all the same and the count
    // stays at 0.
    g_panel->OnDecline();
    EXPECT_FALSE(g_panel->get_gameObject()->get_activeSelf());
    EXPECT_EQ(g_answers, 0) << "no decline callback given";
    // Declining has switched the panel off; showing the prompt again has to switch it on, with the
    // accept callback set anew.
    StatePrompt::Show(1, S(MainMenu::kPromptObjectName), S("Again"),
                      rt::NewDelegate<GameAction, &CountAnswer>(), nullptr);
    EXPECT_TRUE(g_panel->get_gameObject()->get_activeSelf());
    g_panel->OnAccept();
    EXPECT_FALSE(g_panel->get_gameObject()->get_activeSelf());
    EXPECT_EQ(g_answers, 1);
    StatePrompt::s_prompt = nullptr;
    StatePrompt::s_accept = StatePrompt::s_decline = nullptr;
    // The handler above would otherwise keep pointing at this test's panel.
    g_panel = nullptr;
    gametest::PutBackBodies();
}

// The menu takes part in three events of the services: a starting session shows the overlay, and
// both ready and failed hide it. The sequence runs start and ready, then start and failed, so each
// ending hides an overlay that was really shown.
TEST_F(MainMenuTest, TheLoadingOverlayCoversASessionChangeUntilTheServicesAreReadyOrHaveFailed)
{
    m_menu->m_loadingOverlay = NewObject("Loading");
    m_menu->m_loadingOverlay->SetActive(false);
    OnlineServicesManager::RaiseSessionStarting();
    EXPECT_TRUE(m_menu->m_loadingOverlay->get_activeSelf());
    // Invoked without a null check: the menu of the fixture is subscribed at this point, which is
    // what makes the event non-null after SetUp cleared it.
    OnlineServicesManager::s_servicesReady->Invoke();
    EXPECT_FALSE(m_menu->m_loadingOverlay->get_activeSelf());
    OnlineServicesManager::RaiseSessionStarting();
    OnlineServicesManager::s_servicesFailed->Invoke();
    EXPECT_FALSE(m_menu->m_loadingOverlay->get_activeSelf());

    // A destroyed menu is off the three events.
    m_menu->OnDestroy();
    // Null means that the menu was the last subscriber. SetUp cleared the events, so nobody else's
    // handler can be in them.
    EXPECT_EQ(OnlineServicesManager::s_servicesReady, nullptr);
    EXPECT_EQ(OnlineServicesManager::s_servicesFailed, nullptr);
    OnlineServicesManager::RaiseSessionStarting();
    EXPECT_FALSE(m_menu->m_loadingOverlay->get_activeSelf());
    // The overlay is shown by hand so that a menu still listening would give itself away by hiding
    // it.
    m_menu->m_loadingOverlay->SetActive(true);
    // A check that failed above does not end the test, so the event may or may not be null here;
    // it is invoked only when there is a handler to catch.
    if (GameAction* ready = OnlineServicesManager::s_servicesReady)
        ready->Invoke();
    EXPECT_TRUE(m_menu->m_loadingOverlay->get_activeSelf());
}

// The enabled state of the colliders, by native object. A collider that was never entered reads as
// off.
std::map<gametest::NativeObject*, bool> g_colliderOn;
int g_animationPlays = 0;

// Two things decide the button: whether the social services are active sets its collider, and a
// change of that state plays the animation if m_animateAccountButton is set. The test goes from
// inactive to active and back, with a refresh without a change in between, which gives 2 plays in
// total.
TEST_F(MainMenuTest, TheAccountButtonFollowsTheSocialServicesAndPlaysItsAnimationOnAChange)
{
    gametest::ReplaceBody<TE::icall::Id::Collider_get_enabled>(
        [](TE::Collider* c) -> int32_t { return g_colliderOn[gametest::NativeOf(c)] ? 1 : 0; });
    gametest::ReplaceBody<TE::icall::Id::Collider_set_enabled>(
        [](TE::Collider* c, int32_t on) { g_colliderOn[gametest::NativeOf(c)] = on != 0; });
    // Counts the play and reports success in one expression; the result is true for each call.
    gametest::ReplaceBody<TE::icall::Id::Animation_PlayDefaultAnimation>(
        [](TE::Animation*, TE::PlayMode) -> bool { return ++g_animationPlays > 0; });
    g_colliderOn.clear();
    g_animationPlays = 0;
    auto* animation = gametest::Create<TE::Animation>();
    // The menu has no pointers to the button or its animation yet: Start looks them up by these
    // names, so the names must be set before it.
    animation->get_gameObject()->set_name(S(MainMenu::kAccountAnimationName));
    auto* collider = gametest::Create<TE::BoxCollider>();
    TE::GameObject* button = collider->get_gameObject();
    button->set_name(S(MainMenu::kAccountButtonName));
    // On at first, so that the off state after Start is the menu's doing and not just the map's
    // default.
    g_colliderOn[gametest::NativeOf(collider)] = true;
    // The social services over the network client: initialised, the player not logged in.
    social::SocialClient& client = social::SocialClient::Shared();
    client.ResetForTests();
    // The account with which the client answers a login. It is set before the services wake, so
    // the first press of the button can sign in.
    client.SetAccount({"tok-5", "fb-5"}, {});
    auto* social = gametest::Create<SocialServices>();
    social->Awake();
    ASSERT_TRUE(TE::Object::op_Implicit(social->m_implementation)) << "the network layer is added beside it";
    // Added by the services' Awake, so the test has to run its callbacks too. Its first Update
    // completes the initialisation; the ones after that deliver the client's answers.
    social->m_implementation->Awake();
    social->m_implementation->Update();
    m_menu->Start();
    ASSERT_EQ(m_menu->m_accountButton, button);
    EXPECT_FALSE(g_colliderOn[gametest::NativeOf(collider)]) << "inactive social services: off";
    EXPECT_EQ(g_animationPlays, 0) << "the animation plays only when asked to";

    m_menu->m_animateAccountButton = true;
    // The press starts a login and returns; the state is still inactive until the network layer's
    // next Update.
    m_menu->OnAccount();
    EXPECT_FALSE(social->IsActive()) << "the login answers on the client's next pump";
    social->m_implementation->Update();
    EXPECT_TRUE(social->IsActive());
    // The menu does not notice the login by itself in this test; this call tells it to look again.
    // One change gives one play.
    m_menu->OnAccountStateChanged(false);
    EXPECT_TRUE(g_colliderOn[gametest::NativeOf(collider)]);
    EXPECT_EQ(g_animationPlays, 1);
    m_menu->RefreshAccountButton(true);
    EXPECT_EQ(g_animationPlays, 1) << "no change, no animation";

    // Signed in to the game centre: the button's enabled argument is false, the social state decides.
    m_menu->OnAccount();
    // A logout takes effect after its connection check, which is answered in this Update. Before
    // it the services would still count as active.
    InternetReachability::get_Instance()->Update(); // the logout's connection check answers
    EXPECT_FALSE(social->IsActive());
    // The argument is true while the collider goes off, so the collider follows the social
    // services and not the argument. The change back is the second play.
    m_menu->OnAccountStateChanged(true);
    EXPECT_FALSE(g_colliderOn[gametest::NativeOf(collider)]);
    EXPECT_EQ(g_animationPlays, 2);

    // Enabled on platform variant 0 brings an inactive button back; on another variant it stays off.
    DeviceInfo::s_activePlatform = 3;
    // Switched off by hand, as the refresh is to bring it back on platform variant 0 and leave it
    // on variant 3.
    button->SetActive(false);
    m_menu->RefreshAccountButton(true);
    EXPECT_FALSE(button->get_activeSelf());
    DeviceInfo::s_activePlatform = 0;
    m_menu->RefreshAccountButton(true);
    EXPECT_TRUE(button->get_activeSelf());
    SocialServices::s_instance = nullptr;
    Singleton<FacebookIntegration>::s_instance = nullptr;
    Singleton<InternetReachability>::s_instance = nullptr;
    // The shared client outlives the test and would keep the account.
    client.ResetForTests();
    gametest::PutBackBodies();
}

// What the two replaced engine calls answer with: the object that carries the controller's tag, or
// null for none, and the first collider a ray meets, or null for a miss. The last ray's direction
// is kept for the check.
TE::GameObject* g_controllerObject = nullptr;
TE::Collider* g_firstHit = nullptr;
TE::Vector3 g_rayDirection{};

// The target counts as visible if the main page is in front, a controller exists and the first
// collider on the ray is the target's own. The four refusals each take away one of these
// conditions.
TEST_F(MainMenuTest, TheAdTargetIsVisibleOnlyWhenTheRayFromTheControllerFirstHitsIt)
{
    using TE::icall::Id;
    gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>([](rt::String* tag) -> TE::GameObject*
    {
        return rt::StringToUtf8(tag) == TaggedObjectLookup::kControllerTag ? g_controllerObject : nullptr;
    });
    // The ray is not traced: it meets whatever g_firstHit says, whatever its origin, length or
    // layers. The test therefore proves how the menu reads the answer and that it aims correctly.
    gametest::ReplaceBody<Id::Physics_INTERNAL_CALL_Internal_Raycast>(
        [](TE::Vector3*, TE::Vector3* direction, TE::RaycastHit* hit, float, int32_t,
           TE::QueryTriggerInteraction) -> int32_t
        {
            g_rayDirection = *direction;
            hit->m_Collider = g_firstHit;
            return g_firstHit != nullptr ? 1 : 0;
        });
    g_controllerObject = m_menu->get_gameObject(); // the controller's first script component, at the origin
    auto* targetCollider = gametest::Create<TE::BoxCollider>();
    TE::GameObject* target = targetCollider->get_gameObject();
    target->set_name(S(MainMenu::kAdTargetName));
    // Seen from the origin the target is 5 away (3, 4 and 5 make a right triangle), so the unit
    // direction is 0, 3 / 5, 4 / 5, the 0.6 and 0.8 expected below.
    target->get_transform()->set_position(TE::Vector3{0.0f, 3.0f, 4.0f});
    auto* wall = gametest::Create<TE::BoxCollider>();

    g_firstHit = targetCollider;
    EXPECT_TRUE(m_menu->IsTargetVisible());
    EXPECT_NEAR(g_rayDirection.y, 0.6f, 1e-5f) << "the ray points from the controller to the target";
    EXPECT_NEAR(g_rayDirection.z, 0.8f, 1e-5f);
    g_firstHit = wall;
    EXPECT_FALSE(m_menu->IsTargetVisible()) << "something stands in front of the target";
    g_firstHit = nullptr;
    EXPECT_FALSE(m_menu->IsTargetVisible()) << "the ray hits nothing";
    // The hit is put back on the target before the page is hidden, so the page alone can be the
    // reason for the refusal.
    g_firstHit = targetCollider;
    m_menu->m_mainPage->SetActive(false);
    EXPECT_FALSE(m_menu->IsTargetVisible()) << "the main page is not in front";
    // The same again for the last case: page and hit are right, and just the controller is
    // missing.
    m_menu->m_mainPage->SetActive(true);
    g_controllerObject = nullptr;
    EXPECT_FALSE(m_menu->IsTargetVisible()) << "no controller";
    gametest::PutBackBodies();
}

// Local positions by native game object, so that the moves of the row can be read back. An object
// without an entry reads as the origin.
std::map<gametest::NativeObject*, TE::Vector3> g_local;

// A small component whose method the linked button has to reach. The count is static, so the call
// is seen without asking the instance.
struct LinkedTarget : TE::MonoBehaviour
{
    static inline int s_calls = 0;
    void Ctor() { MonoBehaviour::Ctor(); }
    void OnLinkedButton() { ++s_calls; }
};

// The row is rearranged when the online services are not started or the platform variant calls for
// it: variant 5 arranges it even with the services up. The two online buttons go, and the two that
// stay are centred on the row.
TEST_F(MainMenuTest, WithoutOnlineServicesTheSocialRowHidesItsOnlineButtonsAndCloseUpTheOthers)
{
    using TE::icall::Id;
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
        [](TE::Transform* t, TE::Vector3* out) { *out = g_local[gametest::NativeOf(t->get_gameObject())]; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
        [](TE::Transform* t, TE::Vector3* v) { g_local[gametest::NativeOf(t->get_gameObject())] = *v; });
    const struct
    {
        bool servicesUp;
        int32_t platform;
        bool arranged;
    } cases[] = {{false, 0, true}, {true, 0, false}, {true, 5, true}};
    for (const auto& c : cases)
    {
        g_local.clear();
        // Each case builds its own row under the name Start looks for and destroys it at the end,
        // so a later Start cannot find an earlier row.
        auto* row = gametest::Create<SocialRow>();
        row->Ctor();
        gametest::Place(row, MainMenu::kSocialRowName, m_menu->m_mainPage->get_transform());
        std::vector<TE::GameObject*> buttons;
        // Online and other buttons alternate: indices 0 and 2 are to be hidden, 1 and 3 to stay.
        // The row must therefore pick by name and not by position.
        for (const char* name : {"AccountButton", "Rate", "FriendsButton", "Share"})
        {
            TE::GameObject* button = NewObject(name);
            button->get_transform()->SetParent(row->get_transform(), false);
            // 9 is a place the arrangement does not produce, so an unchanged x proves that a
            // button was not touched. The y of 1 shows whether more than x is written.
            g_local[gametest::NativeOf(button)] = TE::Vector3{9.0f, 1.0f, 0.0f};
            buttons.push_back(button);
        }
        OnlineServicesManager::s_isStarted = c.servicesUp;
        DeviceInfo::s_activePlatform = c.platform;
        // Start is run once per case on the same menu and undone by the OnDestroy at the end of
        // the loop.
        m_menu->Start();
        EXPECT_EQ(!buttons[0]->get_activeSelf(), c.arranged) << c.servicesUp << c.platform;
        EXPECT_EQ(!buttons[2]->get_activeSelf(), c.arranged);
        EXPECT_TRUE(buttons[1]->get_activeSelf() && buttons[3]->get_activeSelf());
        const float rate = g_local[gametest::NativeOf(buttons[1])].x;
        const float share = g_local[gametest::NativeOf(buttons[3])].x;
        if (c.arranged)
        {
            // Two buttons are left, placed symmetrically about 0 and 1.5 apart: -0.75 and 0.75, in
            // their old order.
            EXPECT_FLOAT_EQ(rate, -0.75f);
            EXPECT_FLOAT_EQ(share, 0.75f);
            EXPECT_FLOAT_EQ(g_local[gametest::NativeOf(buttons[1])].y, 1.0f) << "only x moves";
        }
        else
        {
            EXPECT_FLOAT_EQ(rate, 9.0f);
            EXPECT_FLOAT_EQ(share, 9.0f);
        }
        TE::Object::Destroy(row->get_gameObject());
        m_menu->OnDestroy();
    }
    OnlineServicesManager::s_isStarted = false;
    DeviceInfo::s_activePlatform = 0;

    // The linked button: other screens hand over their component; without the button nothing happens.
    static const bool registered = []
    {
        // The class has to be known to the runtime, with its method under its name, before an
        // instance is created. The static initialiser does this once per process, so a repeated
        // run of the test does not register the class again.
        rt::ClassBuilder<LinkedTarget, TE::MonoBehaviour>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                                          "MainMenuLinkedTarget")
            .constructor<&LinkedTarget::Ctor>()
            .TORVO_RT_METHOD(LinkedTarget, OnLinkedButton);
        return true;
    }();
    (void)registered;
    auto* target = gametest::Create<LinkedTarget>();
    // The menu has no linked button yet; the call has to pass without effect. The second call,
    // after the button is set, makes the binding.
    m_menu->SetLinkedButtonTarget(target);
    auto* button = gametest::Create<PressButton>();
    m_menu->m_linkedButton = button;
    m_menu->SetLinkedButtonTarget(target);
    LinkedTarget::s_calls = 0;
    // Runs what the button would do when pressed. One call shows that the binding made by the menu
    // leads to this component's OnLinkedButton.
    PressButton::InvokeBinding(button->m_action);
    EXPECT_EQ(LinkedTarget::s_calls, 1);
    gametest::PutBackBodies();
}

// One log for all replaced calls of the toggle test, so that not just the values but also their
// order can be compared.
std::vector<std::string> g_toggleCalls;
bool g_firstPlaying = false;
// Gives the animation states made below a native address that is not null. Its content is not
// used: the replaced state calls ignore which state they get.
gametest::NativeObject g_toggleState;

// A press plays both animations, the first and then the second, in the current direction and turns
// the direction for the next press. A press while the first one plays is ignored and does not turn
// it.
TEST_F(MainMenuTest, TheToggleAlternatesForwardAndBackwardPlaysAndItsResetRewindsIt)
{
    using TE::icall::Id;
    g_toggleCalls.clear();
    g_firstPlaying = false;
    auto name = [](TE::Component* c) { return rt::StringToUtf8(c->get_gameObject()->get_name()); };
    // The replaced bodies cannot capture the local lambda, so they reach it through a static
    // pointer; the plus sign turns the lambda into a plain function pointer.
    static std::string (*s_name)(TE::Component*) = +name;
    gametest::ReplaceBody<Id::Animation_GetState>(
        [](TE::Animation* a, rt::String* clip) -> TE::AnimationState*
        {
            g_toggleCalls.push_back(s_name(a) + " state " + rt::StringToUtf8(clip));
            auto* state = static_cast<TE::AnimationState*>(rt::ObjectNew(rt::ClassOf<TE::AnimationState>()));
            state->m_NativeAddress = &g_toggleState;
            return state;
        });
    // Half a second for both clips. It returns below as the start time of a backward play.
    gametest::ReplaceBody<Id::AnimationState_get_length>([](TE::AnimationState*) -> float { return 0.5f; });
    gametest::ReplaceBody<Id::AnimationState_set_speed>(
        [](TE::AnimationState*, float v) { g_toggleCalls.push_back("speed " + std::to_string(v)); });
    gametest::ReplaceBody<Id::AnimationState_set_time>(
        [](TE::AnimationState*, float v) { g_toggleCalls.push_back("time " + std::to_string(v)); });
    gametest::ReplaceBody<Id::Animation_Play>(
        [](TE::Animation* a, rt::String* clip, TE::PlayMode) -> bool
        {
            g_toggleCalls.push_back(s_name(a) + " play " + rt::StringToUtf8(clip));
            return true;
        });
    // The second animation never reports that it plays, so whether a press is accepted depends on
    // the first one here.
    gametest::ReplaceBody<Id::Animation_get_isPlaying>(
        [](TE::Animation* a) -> bool { return s_name(a) == MainMenu::kToggleFirstName && g_firstPlaying; });
    gametest::ReplaceBody<Id::Animation_INTERNAL_CALL_Stop>(
        [](TE::Animation* a) { g_toggleCalls.push_back(s_name(a) + " stop"); });
    gametest::ReplaceBody<Id::Animation_INTERNAL_CALL_Rewind>(
        [](TE::Animation* a) { g_toggleCalls.push_back(s_name(a) + " rewind"); });
    // Logs w alone: 1 is the value of the unrotated quaternion.
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>(
        [](TE::Transform* t, TE::Quaternion* q)
        { g_toggleCalls.push_back(s_name(t) + " rotation " + std::to_string(q->w)); });

    auto* first = gametest::Create<TE::Animation>();
    first->get_gameObject()->set_name(S(MainMenu::kToggleFirstName));
    auto* second = gametest::Create<TE::Animation>();
    second->get_gameObject()->set_name(S(MainMenu::kToggleSecondName));
    // For each animation the state's speed and time are set before the clip is played, so it
    // starts in the right place and direction. Forwards means speed 1 from time 0.
    const std::string forward[] = {"ToggleFirst state toggle_open", "speed 1.000000", "time 0.000000",
                                   "ToggleFirst play toggle_open", "ToggleSecond state toggle_slide",
                                   "speed 1.000000", "time 0.000000", "ToggleSecond play toggle_slide"};
    // Backwards means speed -1 from the clip's end, here 0.5. Started at 0 with a negative speed,
    // a clip would have nothing left to play.
    const std::string backward[] = {"ToggleFirst state toggle_open", "speed -1.000000", "time 0.500000",
                                    "ToggleFirst play toggle_open", "ToggleSecond state toggle_slide",
                                    "speed -1.000000", "time 0.500000", "ToggleSecond play toggle_slide"};
    m_menu->OnToggleAnimation();
    EXPECT_EQ(g_toggleCalls, std::vector<std::string>(std::begin(forward), std::end(forward)));
    g_toggleCalls.clear();
    // The next press falls into a running animation: no call may be logged. That the press after
    // it is a backward one shows that the ignored press did not turn the direction.
    g_firstPlaying = true;
    m_menu->OnToggleAnimation();
    EXPECT_TRUE(g_toggleCalls.empty()) << "nothing while the first one plays";
    g_firstPlaying = false;
    m_menu->OnToggleAnimation();
    EXPECT_EQ(g_toggleCalls, std::vector<std::string>(std::begin(backward), std::end(backward)));
    g_toggleCalls.clear();
    m_menu->OnToggleAnimation();
    // Entry 1 of the log is the first animation's speed, after the lookup of its state.
    EXPECT_EQ(g_toggleCalls.at(1), "speed 1.000000") << "forwards again after a backward play";

    // The reset: the hand unrotated, forwards next, the root's and the arm's animations stopped and rewound.
    auto* root = gametest::Create<TE::Animation>();
    root->get_gameObject()->set_name(S("ToggleRoot"));
    auto* arm = gametest::Create<TE::Animation>();
    // The reset starts from m_toggleRoot and finds the rest by name, so the arm is placed below
    // the root and the hand below the arm.
    gametest::Place(arm, MainMenu::kToggleChildName, root);
    auto* hand = gametest::Create<TE::Transform>();
    gametest::Place(hand, MainMenu::kToggleInnerName, arm);
    m_menu->m_toggleRoot = root->get_gameObject();
    g_toggleCalls.clear();
    m_menu->ResetToggleAnimation();
    // The hand is turned back first, then each animation is stopped before it is rewound, the
    // root's before the arm's.
    EXPECT_EQ(g_toggleCalls, (std::vector<std::string>{"ToggleHand rotation 1.000000", "ToggleRoot stop",
                                                       "ToggleRoot rewind", "ToggleArm stop", "ToggleArm rewind"}));
    g_toggleCalls.clear();
    // The last press before the reset played forwards, so without the reset this one would be
    // backwards with speed -1. Speed 1 proves that the reset also restores the direction.
    m_menu->OnToggleAnimation();
    EXPECT_EQ(g_toggleCalls.at(1), "speed 1.000000");
    gametest::PutBackBodies();
}

// Plays of the item's animation, whether it still plays, and the copies made, in order. The
// playing flag stays true until the test clears it, which is how the test decides when the
// animation ends.
int g_revealPlays = 0;
bool g_revealPlaying = false;
std::vector<TE::GameObject*> g_clones;

// The stored flag has three states: missing and true play nothing, false plays the reveal. The
// item's finished event then sets it to true, so the reveal is not repeated the next time the
// title comes up.
TEST_F(MainMenuTest, TheRevealPlaysWhenItsFlagIsFalseWithThePointersDemonstrationUpToTheItem)
{
    using TE::icall::Id;
    g_revealPlays = 0;
    g_revealPlaying = false;
    g_clones.clear();
    gametest::ReplaceBody<Id::Animation_PlayDefaultAnimation>(
        [](TE::Animation*, TE::PlayMode) -> bool
        {
            ++g_revealPlays;
            g_revealPlaying = true;
            return true;
        });
    gametest::ReplaceBody<Id::Animation_get_isPlaying>([](TE::Animation*) -> bool { return g_revealPlaying; });
    gametest::ReplaceBody<Id::Animation_INTERNAL_CALL_Rewind>([](TE::Animation*) {});
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](TE::Transform*, TE::Vector3* out) { *out = TE::Vector3{1.0f, 1.0f, 1.0f}; });
    // Each copy is a new plain object, whatever it is copied from, so the copies are told apart by
    // their order: the pointer first, its puff second.
    gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
        [](TE::Object*) -> TE::Object*
        {
            g_clones.push_back(NewObject("Clone"));
            return g_clones.back();
        });
    auto* data = gametest::Create<GameData>();
    data->m_revealPointerPrefab = NewObject("PointerPrefab");
    data->m_revealPuffPrefab = NewObject("PuffPrefab");
    GameBehaviour::s_gameData = data;
    auto* backdrop = NewObject("Backdrop");
    backdrop->SetActive(false);
    // The backdrop's depth of 5 fixes where the item goes: it keeps its x and y and moves to z 4,
    // one in front of the backdrop.
    backdrop->get_transform()->set_position(TE::Vector3{0.0f, 0.0f, 5.0f});
    auto* item = gametest::Create<OneShotReveal>();
    item->m_key = S("title_item");
    // The animation has to sit on the item's own object: its end is what the item watches for in
    // Update.
    item->m_animation = gametest::AddSibling(item, rt::ClassOf<TE::Animation>())->GetComponent<TE::Animation>();
    gametest::Place(item, "Item", m_menu->m_mainPage->get_transform());
    item->get_transform()->set_position(TE::Vector3{2.0f, -1.0f, 0.0f});
    m_menu->m_revealBackdrop = backdrop;
    m_menu->m_revealItem = item;
    // The fixture's Awake ran before the item was set, so it has to run again here.
    m_menu->Awake(); // subscribes to the item's finished event
    g_clones.clear(); // the news panel's copy

    // No flag, or a flag that is true: nothing plays when the title comes up.
    rt::String* flag = S(MainMenu::kRevealFlagKey);
    // Null stands for a missing flag: the key is deleted in both rounds and written in the second
    // alone.
    for (const bool* stored : {static_cast<const bool*>(nullptr), &kTrue})
    {
        GameProgress::DeleteKey(flag, GameProgress::kLocal);
        if (stored != nullptr)
            GameProgress::SetBool(flag, *stored, GameProgress::kLocal);
        // Disabling and enabling stands for leaving the title and coming back, the moment at which
        // the flag is looked at.
        m_menu->OnDisable();
        m_menu->OnEnable();
        EXPECT_EQ(g_revealPlays, 0);
        EXPECT_FALSE(backdrop->get_activeSelf());
    }
    GameProgress::SetBool(flag, false, GameProgress::kLocal);
    m_menu->OnDisable();
    // Runs the call and returns a description of what it raised, so an exception appears as a
    // readable mismatch and ends the test before the checks that depend on the reveal.
    ASSERT_EQ(apitest::Raised([&] { m_menu->OnEnable(); }), "no exception");
    EXPECT_EQ(g_revealPlays, 1) << "the item's animation, forced";
    EXPECT_TRUE(backdrop->get_activeSelf());
    EXPECT_EQ(item->get_transform()->get_parent(), nullptr) << "the item leaves its parent";
    const TE::Vector3 at = item->get_transform()->get_position();
    // Compared as lists so that a failure prints all three coordinates. Only z has changed, from 0
    // to 4.
    EXPECT_EQ((std::vector<float>{at.x, at.y, at.z}), (std::vector<float>{2.0f, -1.0f, 4.0f}));
    ASSERT_EQ(g_clones.size(), 2u) << "the pointer and its puff";
    EXPECT_FALSE(g_clones[1]->get_activeSelf()) << "the puff starts hidden";
    ASSERT_NE(m_menu->m_revealSequence, nullptr);
    EXPECT_EQ(m_menu->m_revealSequence->m_actions->get_Count(), 7);
    // Index 1 of the seven actions is the pointer's approach. The cast gives null if another kind
    // of action stands there, which the next check catches before the fields are read.
    auto* move = rt::As<MoveAction>(m_menu->m_revealSequence->m_actions->get_Item(1));
    ASSERT_NE(move, nullptr);
    EXPECT_FLOAT_EQ(move->m_duration, 2.5f);
    EXPECT_FLOAT_EQ(move->m_path->get_Item(0).y, -22.0f);
    EXPECT_FLOAT_EQ(move->m_path->get_Item(1).y, 4.0f);
    // The approach ends at z 3, one less than the item's new 4, just as the item lies one before
    // the backdrop.
    EXPECT_FLOAT_EQ(move->m_path->get_Item(1).z, 3.0f);
    // One step starts the sequence; with a move of 2.5 seconds in it, it cannot be finished yet.
    ASSERT_EQ(apitest::Raised([] { gametest::StepCoroutines(); }), "no exception");
    EXPECT_FALSE(m_menu->m_revealSequence->get_IsFinished()) << "the demonstration is under way";

    // The item's animation ends: the flag is set, so the next time the title comes up nothing plays.
    g_revealPlaying = false;
    // Update notices that the animation no longer plays and raises the finished event, on which
    // the menu stores the flag.
    item->Update();
    EXPECT_TRUE(GameProgress::GetBool(flag, false, GameProgress::kLocal, nullptr));
    // The item keeps its own record under m_key, apart from the menu's flag. Play(false) respects
    // it, Play(true) passes over it, which is why the menu can show the reveal whatever was played
    // before.
    EXPECT_FALSE(item->Play(false)) << "played once per installation unless forced";
    EXPECT_TRUE(item->Play(true));
    // Destroyed before the shared game data is cleared, so the menu lets go of its events while
    // everything still exists.
    m_menu->OnDestroy();
    GameBehaviour::s_gameData = nullptr;
    gametest::PutBackBodies();
}

TEST_F(MainMenuTest, ThePlayNewsRecordingAndShopButtonsReportTheirEventsOnlyWithAnalyticsOn)
{
    // Reads the names in the order they were reported. The list may not exist until something is
    // reported, so a null list counts as empty.
    auto names = []
    {
        std::vector<std::string> out;
        for (int32_t i = 0; AnalyticsEvents::s_events != nullptr && i < AnalyticsEvents::s_events->get_Count(); ++i)
            out.push_back(rt::StringToUtf8(AnalyticsEvents::s_events->get_Item(i)->m_name));
        return out;
    };
    AnalyticsEvents::s_events = nullptr;
    // Option 7 is on here, so the shop button does its work and its silence can be put down to the
    // analytics switch alone.
    gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":false,"option07":true})");
    m_menu->OnPlay();
    m_menu->OnNews();
    m_menu->OnRecording();
    m_menu->OpenShop();
    EXPECT_TRUE(names().empty()) << "analytics off";

    // The reverse: analytics are on and option 7 is missing. The press stops before the event, so
    // the list stays empty.
    gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":true,"text3":"b42"})");
    m_menu->OpenShop();
    EXPECT_TRUE(names().empty()) << "without option 7 the shop button does nothing, its event too";
    // With both on, each of the four buttons reports one event, in the order of the presses.
    gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":true,"text3":"b42","option07":true})");
    m_menu->OnPlay();
    m_menu->OnNews();
    m_menu->OnRecording();
    m_menu->OpenShop();
    EXPECT_EQ(names(), (std::vector<std::string>{MainMenu::kPlayEvent, MainMenu::kNewsEvent,
                                                 MainMenu::kRecordingEvent, MainMenu::kShopEvent}));
    // Index 1 is the news event, the second of the four. It carries the configuration's text3,
    // "b42" here, as its channel.
    AnalyticsParameters* news = AnalyticsEvents::s_events->get_Item(1)->m_parameters;
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(rt::StringToUtf8(news->get_Item(S(MainMenu::kNewsChannelKey))), "b42");
    EXPECT_TRUE(m_menu->m_newsPanel->get_activeSelf()) << "the news panel shows after its event";
    AnalyticsEvents::s_events = nullptr;
    // The installed configuration is a singleton and would keep analytics and option 7 on for
    // later tests.
    Singleton<BuildConfig>::s_instance = nullptr;
}

std::vector<std::string> g_opened;
int g_infoAnimations = 0;

// Opening with the animation is the button's way; Open(false) shows the panel without it. The
// fixed address goes to the system and not through the panel.
TEST_F(MainMenuTest, TheInfoButtonOpensItsPanelAnimatedAndTheFixedAddressOpensOutside)
{
    using TE::icall::Id;
    g_opened.clear();
    g_infoAnimations = 0;
    gametest::ReplaceBody<Id::Application_OpenURL>([](rt::String* url) { g_opened.push_back(rt::StringToUtf8(url)); });
    gametest::ReplaceBody<Id::Animation_PlayDefaultAnimation>(
        [](TE::Animation*, TE::PlayMode) -> bool { return ++g_infoAnimations > 0; });
    m_menu->OnInfo(); // no panel: nothing
    auto* panel = gametest::Create<InfoPanel>();
    // The animation is put on the panel's own object, next to InfoPanel, where Open looks for it.
    gametest::AddSibling(panel, rt::ClassOf<TE::Animation>());
    panel->get_gameObject()->SetActive(false);
    m_menu->m_infoPanel = panel->get_gameObject();
    m_menu->OnInfo();
    EXPECT_TRUE(panel->get_gameObject()->get_activeSelf());
    EXPECT_EQ(g_infoAnimations, 1);
    panel->Close();
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());
    // The panel was closed before, so this is a real second opening, and the count staying at 1 is
    // due to the argument.
    panel->Open(false);
    EXPECT_EQ(g_infoAnimations, 1) << "opened without its animation";

    m_menu->OpenFixedUrl();
    EXPECT_EQ(g_opened, std::vector<std::string>{MainMenu::kFixedUrl});
    gametest::PutBackBodies();
}

// Both halves go through RefreshButtons: first the button of option 10, shown with the option on
// unless the platform variant is 2, then the recorder's settings, which are lowered on a single
// device generation.
TEST_F(MainMenuTest, TheOptionTenButtonShowsOffVariantTwoAndGenerationThreeRecordsSlowly)
{
    // The menu is given no pointer to this button, so the refresh has to find it by its name.
    TE::GameObject* button = NewObject(MainMenu::kOption10ButtonName);
    const struct
    {
        bool option10;
        int32_t platform;
        bool shown;
    } cases[] = {{false, 0, false}, {true, 0, true}, {true, 2, false}, {true, 5, true}};
    for (const auto& c : cases)
    {
        gametest::InstallBuildConfig(c.option10 ? R"({"appVersion":"1","option10":true})" : R"({"appVersion":"1"})");
        DeviceInfo::s_activePlatform = c.platform;
        // Shown again before each refresh, so a hidden button was hidden by this case and not by
        // the one before.
        button->SetActive(true);
        m_menu->RefreshButtons();
        EXPECT_EQ(button->get_activeSelf(), c.shown) << c.option10 << " " << c.platform;
    }
    DeviceInfo::s_activePlatform = 0;

    ReplayRecording::s_supported = true;
    // 0 and false serve as markers for settings left alone: the refresh on generation 4 must not
    // write to them.
    ReplayRecording::s_targetFrameRate = 0;
    ReplayRecording::s_lowMemoryMode = false;
    gametest::Engine().deviceGeneration = 4;
    m_menu->RefreshButtons();
    EXPECT_EQ(ReplayRecording::s_targetFrameRate, 0) << "other generations keep the client's own rate";
    // The slow generation gets 20 frames per second and the low memory mode together. Recording
    // must be supported for this, as set above.
    gametest::Engine().deviceGeneration = MainMenu::kSlowRecordingGeneration;
    m_menu->RefreshButtons();
    EXPECT_EQ(ReplayRecording::s_targetFrameRate, 20);
    EXPECT_TRUE(ReplayRecording::s_lowMemoryMode);
    // These settings are static and belong to the recorder, not to the menu, so they do not go
    // away with it.
    ReplayRecording::s_supported = false;
    ReplayRecording::s_targetFrameRate = 0;
    ReplayRecording::s_lowMemoryMode = false;
    gametest::Engine().deviceGeneration = 0;
    Singleton<BuildConfig>::s_instance = nullptr;
}

// A skeleton's event key reaches the title through the bus: the sound event's key plays the game data's
// title skeleton sound once, any other key nothing; once the title is gone the key plays nothing.
TEST_F(MainMenuTest, TheSkeletonsSoundEventPlaysTheTitlesSkeletonSoundOnce)
{
    auto* audio = gametest::Create<GameAudioManager>();
    GameAudioManager::s_instance = audio;
    auto* data = gametest::Create<GameData>();
    // Set before Start, as the title takes the sound to play from the shared game data.
    data->m_menuSkeletonSound = NewObject("SkeletonSound");
    GameBehaviour::s_gameData = data;
    // From Start on the title listens to the skeleton events on the bus; the skeleton below has no
    // link to the menu of its own.
    m_menu->Start();
    auto* skeleton = gametest::Create<SkeletonAnimation>();
    skeleton->Ctor();
    // A skeleton in text form: one animation "wave", 1 second long, with the event key menu_sound
    // at 0.5 seconds.
    skeleton->InitializeWithText(S("skeleton title\nanimation wave 1\nevent menu_sound 0.5\n"));
    ASSERT_TRUE(skeleton->get_valid());
    ASSERT_TRUE(skeleton->SetAnimation(0, S("wave"), false));
    // The list of spawned sounds may still be null before the first sound, which counts as none.
    auto spawned = [&] { return audio->m_spawnedOneShots != nullptr ? audio->m_spawnedOneShots->get_Count() : 0; };
    skeleton->FireEvent(0, S("whoosh"));
    EXPECT_EQ(spawned(), 0) << "another event key";
    // 0.6 seconds in one step passes the key at 0.5 once, so it fires once although no update
    // falls exactly on it.
    skeleton->UpdateState(0.6f); // the animation's own key at 0.5 s
    EXPECT_EQ(spawned(), 1);
    m_menu->OnDestroy();
    // The key is fired directly this time, with the name that did play a sound before, so the
    // title's absence is the one difference.
    skeleton->FireEvent(0, S(MainMenu::kSkeletonSoundEvent));
    EXPECT_EQ(spawned(), 1) << "the title's handler went with it";
    skeleton->OnDestroy();
    GameBehaviour::s_gameData = nullptr;
    GameAudioManager::s_instance = nullptr;
}
} // namespace main_menu_tests

namespace main_menu_tests
{
// How many more times the closing clip reports that it plays. Each question takes one off: with 2
// the answers are yes, yes and from then on no.
int g_closingFrames = 0;
std::string g_rewardLabel;

// The cross-app reward effect: "0,0" counts as pending and shows, but its claim only deletes the stored
// reward (nothing added, the effect stays); a claim of an amount turns the label to its thanks, plays the
// closing clip and goes once the clip has played; an effect without pictures goes at its start.
TEST_F(MainMenuTest, TheRewardEffectClosesWithItsClipOnlyAfterAClaimOfAnAmount)
{
    using Id = TE::icall::Id;
    // Play succeeds for the closing clip alone, so an effect that tried another clip would be told
    // that nothing plays.
    gametest::ReplaceBody<Id::Animation_Play>([](TE::Animation*, rt::String* name, TE::PlayMode) -> bool
                                              { return rt::StringToUtf8(name) == CrossAppReward::kClosingClip; });
    gametest::ReplaceBody<Id::Animation_IsPlaying>([](TE::Animation*, rt::String* name) -> bool
                                                   {
                                                       // The name is compared first, and the count goes
                                                       // down only if it matches, so questions about other
                                                       // clips do not use up frames.
                                                       return rt::StringToUtf8(name) == CrossAppReward::kClosingClip &&
                                                              g_closingFrames-- > 0;
                                                   });
    gametest::ReplaceBody<Id::TextMesh_set_text>([](TE::TextMesh*, rt::String* t)
                                                 { g_rewardLabel = rt::StringToUtf8(t); });
    // Gives back the last text set, so the label can be rewritten from what it shows.
    gametest::ReplaceBody<Id::TextMesh_get_text>([](TE::TextMesh*) { return S(g_rewardLabel.c_str()); });

    auto* effect = gametest::Create<CrossAppReward>();
    auto* panel = gametest::Create<TE::Animation>();
    gametest::Place(panel, CrossAppReward::kPanelChild, effect);
    auto* label = gametest::Create<TE::TextMesh>();
    gametest::Place(label, CrossAppReward::kLabelChild, panel);
    // Five places, one for each type from 0 to 4, all null. The array itself is what lets this
    // effect stay at its start; the bare effect at the end has none and goes.
    effect->m_typeRenderers = rt::NewArray<TE::Renderer*>(5);

    ASSERT_TRUE(CrossAppReward::StoreRewardMessage(S("0,0")));
    // An amount of 0 is no reason to leave: what counts is that a reward is pending.
    effect->Start();
    ASSERT_TRUE(TE::Object::op_Implicit(effect->get_gameObject())) << "a pending reward of 0 shows";
    // Type 0 adds to counter D. It must be unchanged after the claim of 0 and 4 higher after the
    // next one.
    const int32_t before = GameProgress::GetCounterD();
    effect->Claim();
    EXPECT_FALSE(CrossAppReward::HasPendingReward());
    EXPECT_EQ(GameProgress::GetCounterD(), before);
    EXPECT_TRUE(TE::Object::op_Implicit(effect->get_gameObject())) << "nothing to take: the effect stays";
    // The effect did not begin to close, so it can take the claim that follows.
    EXPECT_FALSE(effect->m_claiming);

    // Stored directly, without an answer text, for the same effect, which shows that the claim of
    // 0 has not used it up.
    CrossAppReward::StoreReward(0, 4);
    // The word stands in the label twice, and both must change exactly once. A second pass over
    // the result would give "Collecteded".
    g_rewardLabel = "Collect your Collect";
    // Set right before the claim, so the count is not used up by questions asked earlier.
    g_closingFrames = 2;
    effect->Claim();
    EXPECT_EQ(GameProgress::GetCounterD(), before + 4);
    EXPECT_EQ(g_rewardLabel, "Collected your Collected");
    EXPECT_TRUE(effect->m_claiming) << "the closing clip plays";
    // The effect is still there after one step, while the clip reports that it plays, and gone
    // after three, when the two positive answers are used up.
    gametest::StepCoroutines();
    EXPECT_TRUE(TE::Object::op_Implicit(effect->get_gameObject()));
    gametest::StepCoroutines();
    gametest::StepCoroutines();
    EXPECT_FALSE(TE::Object::op_Implicit(effect->get_gameObject())) << "gone once the clip has played";

    // A new reward is needed, as the claim before has removed the stored one. Without it the check
    // at the end could not tell whether the bare effect had left it alone.
    CrossAppReward::StoreReward(1, 2);
    auto* bare = gametest::Create<CrossAppReward>();
    // Start removes the effect but not the reward, so nothing is lost when an effect cannot show
    // it.
    bare->Start();
    EXPECT_FALSE(TE::Object::op_Implicit(bare->get_gameObject())) << "no pictures: gone at once";
    EXPECT_TRUE(CrossAppReward::HasPendingReward()) << "the reward waits for an effect that shows it";
    gametest::PutBackBodies();
}
} // namespace main_menu_tests
