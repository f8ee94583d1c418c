// The credits on the game's test engine: label names (10 characters kept, 11 cut to 9); the glide after
// a release (2 units/s: 2/60 in the next 60-Hz frame and 1.85 left, the same decay at 30 Hz over two
// frames); the velocity of one drag sample and of samples within the last 0.1 s; an empty column wraps
// to y 11 and stays there.
#include <gtest/gtest.h>

#include <utility>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/PressButton.h"
#include "game/liveops/LiveEventPopup.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/ui/ExternalLinks.h"
#include "game/ui/MainMenuScreen.h"
#include "game/vehicle/screens/CreditsScreen.h"
#include "game/vehicle/screens/PromoBanner.h"
#include "platform/runtime/ClassBuilder.h"

namespace credits_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// The limit and the cut length differ on purpose of the rule: 10 characters pass unchanged, while
// 11 lose two, so "Programmers" becomes "Programme" and not "Programmer". An empty text gives an
// empty name.
TEST(CreditsLabels, NamesKeepTenCharactersAndCutElevenToNine)
{
    const struct
    {
        const char* text;
        const char* name;
    } cases[] = {{"Programmer", "Programmer"},
                 {"Programmers", "Programme"},
                 {"", ""},
                 {"Art", "Art"},
                 {"A much longer line", "A much lo"}};
    for (const auto& c : cases)
        EXPECT_EQ(CreditsSection::LabelName(c.text), c.name) << c.text;
}

TEST(CreditsGlide, AReleaseAtTwoUnitsASecondMovesTwoSixtiethsAndKeepsOnePointEightFive)
{
    // Glide takes the velocity by reference: it returns the distance for this frame, taken from
    // the speed before the decay, and leaves the decayed speed behind. Here that is 2 x 0.925 =
    // 1.85.
    TE::Vector3 velocity{0.0f, 2.0f, 0.0f};
    EXPECT_NEAR(CreditsScroller::Glide(velocity, 1.0f / 60.0f), 2.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(velocity.y, 1.85f, 1e-5f);

    // Frame-rate independent: one 30-Hz frame decays as two 60-Hz frames.
    TE::Vector3 slow{0.0f, 2.0f, 0.0f};
    CreditsScroller::Glide(slow, 1.0f / 30.0f);
    // The decay of 0.925 belongs to a sixtieth of a second, so a frame twice as long applies it
    // twice: 2 x 0.925 x 0.925 = 1.71125.
    EXPECT_NEAR(slow.y, 2.0f * 0.925f * 0.925f, 1e-5f);
}

// The clock that the drag samples are stamped with; the tests move it by hand between samples.
float g_time = 0.0f;

class Credits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_time = 10.0f;
        // The replaced body looks g_time up on each call, so assigning the variable is enough to
        // advance the engine's time.
        gametest::ReplaceBody<Id::Time_get_time>([] { return g_time; });
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
};

TEST_F(Credits, TheVelocityAveragesTheDragOfTheLastTenthOfASecond)
{
    auto* scroller = gametest::Create<CreditsScroller>();
    scroller->AddVelocitySample(TE::Vector3{0.0f, 0.3f, 0.0f});
    // A single sample spans no time to divide by, so its delta is taken as the velocity unchanged.
    EXPECT_EQ(scroller->m_velocity, (TE::Vector3{0.0f, 0.3f, 0.0f})) << "one sample: its delta";
    g_time = 10.05f;
    scroller->AddVelocitySample(TE::Vector3{0.0f, 0.2f, 0.0f});
    // Both samples lie within the last 0.1 s. Their deltas are summed and divided by the time
    // between them: (0.3 + 0.2) / 0.05 = 10 units per second.
    EXPECT_NEAR(scroller->m_velocity.y, 0.5f / 0.05f, 1e-3f);
    // At 10.2 the earlier samples are 0.2 s and 0.15 s old, both past the 0.1 s window. The new
    // one is left alone, and the rule for a single sample applies again.
    g_time = 10.2f;
    scroller->AddVelocitySample(TE::Vector3{0.0f, 0.1f, 0.0f});
    EXPECT_EQ(scroller->m_samples->get_Count(), 1) << "older samples leave";
    EXPECT_NEAR(scroller->m_velocity.y, 0.1f, 1e-6f);
}

TEST_F(Credits, AnEmptyColumnEndsAtElevenAndStaysThere)
{
    // No tag lookup finds an object, so the scroller has no column content to work with.
    gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>([](rt::String*) -> TE::GameObject*
                                                                { return nullptr; });
    // A still axis leaves automatic scrolling as the one thing that could move the column.
    gametest::ReplaceBody<Id::Input_GetAxis>([](rt::String*) { return 0.0f; });
    auto* scroller = gametest::Create<CreditsScroller>();
    scroller->Start();
    EXPECT_EQ(scroller->m_endY, 11.0f);
    // Start places the column at 25, away from its end at 11, so the jump below has a visible
    // effect.
    EXPECT_EQ(scroller->get_transform()->get_position().y, 25.0f);
    scroller->JumpToEnd();
    // Automatic scrolling is switched on to push against the end: without the wrap back to 11 the
    // three updates would carry the column further.
    scroller->m_autoScroll = true;
    for (int frame = 0; frame < 3; ++frame)
    {
        scroller->Update();
        EXPECT_EQ(scroller->get_transform()->get_position().y, 11.0f);
    }
}

TEST_F(Credits, AStaticScrollerNeitherStartsNorMoves)
{
    auto* scroller = gametest::Create<CreditsScroller>();
    // The flag is set before Start, because Start is among the calls that must respect it.
    scroller->m_isStatic = true;
    scroller->get_transform()->set_position(TE::Vector3{1.0f, 2.0f, 3.0f});
    scroller->Start();
    scroller->ResetToStart();
    scroller->JumpToEnd();
    EXPECT_EQ(scroller->get_transform()->get_position(), (TE::Vector3{1.0f, 2.0f, 3.0f}));
    // Start gives 11 for an empty column, as the test above shows; -1 means that the end was not
    // measured at all.
    EXPECT_EQ(scroller->m_endY, -1.0f);
}
} // namespace credits_tests

namespace credits_action_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// The addresses handed to the engine's open call, in call order; nothing is really opened during
// these tests.
std::vector<std::string> g_opened;
bool g_held = false;

class CreditsActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_opened.clear();
        gametest::ReplaceBody<Id::Application_OpenURL>([](rt::String* url)
                                                       { g_opened.push_back(rt::StringToUtf8(url)); });
        gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>([](rt::String*) -> TE::GameObject*
                                                                    { return nullptr; });
        gametest::ReplaceBody<Id::Input_GetAxis>([](rt::String*) { return 0.0f; });
        // A frame of half a second gives an automatic scroll step of 0.5 x 1.5 = 0.75, large
        // enough to tell apart from standing still.
        gametest::ReplaceBody<Id::Time_get_deltaTime>([] { return 0.5f; });
        // Whether the popup shows is static state. It is hidden before and after each test, as a
        // popup left open would make the scroller ignore the finger.
        LiveEventPopup::Hide();
    }
    void TearDown() override
    {
        LiveEventPopup::Hide();
        Singleton<InputLockRegistry>::s_instance = nullptr;
        gametest::RemoveAchievements();
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // A credits column at height 30 (its end at 100) and the input registry's first pointer, cleared.
    static std::pair<CreditsScroller*, PointerRecord*> ColumnUnderAFinger()
    {
        // The lock count is static, so a lock left over from elsewhere would still be counted in
        // this test.
        InputLockRegistry::s_lockCount = 0;
        auto* input = gametest::Create<InputLockRegistry>();
        Singleton<InputLockRegistry>::s_instance = input;
        auto* scroller = gametest::Create<CreditsScroller>();
        // The end lies far above the starting height of 30, so the small movements in these tests
        // do not reach it and no wrap disturbs the expected positions.
        scroller->m_endY = 100.0f;
        scroller->get_transform()->set_position(TE::Vector3{0.0f, 30.0f, 0.0f});
        // This is the registry's own record, not a copy: the tests change it between updates to
        // play the finger, and the scroller sees the change on its next Update.
        PointerRecord* pointer = input->m_targets->get_Item(0);
        *pointer = PointerRecord{};
        return {scroller, pointer};
    }
};

TEST_F(CreditsActionsTest, TheLinksOpenTheirFixedAddressesAndAnUnknownNumberTheLinksPathAlone)
{
    CreditsScroller::OpenLink6();
    CreditsScroller::OpenLink7();
    // The number 99 has no link of its own, so the address must come out equal to that of number
    // 14.
    MenuOptionPanel::OpenLink(99);
    ASSERT_EQ(g_opened.size(), 3u);
    EXPECT_EQ(g_opened[0], ExternalLinks::AddressOf(6));
    EXPECT_EQ(g_opened[1], ExternalLinks::AddressOf(7));
    // Without this check, two links that both fell back to the same address could go unnoticed.
    EXPECT_NE(g_opened[0], g_opened[1]);
    EXPECT_EQ(g_opened[2], ExternalLinks::AddressOf(14)) << "no suffix of its own";
}

TEST_F(CreditsActionsTest, WhileALiveEventPopupShowsTheColumnScrollsOnAndIgnoresTheFinger)
{
    auto [scroller, pointer] = ColumnUnderAFinger();
    // The finger is held but did not go down in this frame, so the scroller treats it as a drag
    // that has not moved. Holding alone already stops the automatic scrolling.
    pointer->held = true;
    pointer->position = TE::Vector2{0.0f, 0.0f};
    scroller->Update();
    EXPECT_EQ(scroller->get_transform()->get_position().y, 30.0f) << "held still: no scrolling";
    LiveEventPopup::Show();
    // A jump of 500 would move the column visibly if the drag were still read. The expected height
    // of 30.75 contains the automatic step alone.
    pointer->position = TE::Vector2{0.0f, 500.0f};
    scroller->Update();
    EXPECT_EQ(scroller->get_transform()->get_position().y, 30.0f + 0.5f * 1.5f)
        << "the popup: auto-scroll, the drag is ignored";
}

TEST_F(CreditsActionsTest, ThePressFrameOnlyTakesTheTouchPointAndTheFirstDragFrameIsTheVelocity)
{
    auto [scroller, pointer] = ColumnUnderAFinger();
    // The press frame: the finger goes down (and counts as held) at the column's touch point.
    pointer->wentDown = true;
    pointer->held = true;
    pointer->position = TE::Vector2{0.0f, 0.0f};
    scroller->Update();
    // If the press frame were sampled, the distance from the previous touch point to the new one
    // would count as a drag, and the column would jump when touched.
    EXPECT_EQ(scroller->m_samples->get_Count(), 0) << "the press frame takes no drag sample";
    EXPECT_FALSE(scroller->m_autoScroll);
    EXPECT_EQ(scroller->get_transform()->get_position().y, 30.0f);
    // The next frame drags: its one sample is the velocity, the column follows the finger.
    pointer->wentDown = false;
    // The finger moves in screen units and the column in world units, so the test reads the
    // converted delta from the sample instead of expecting a fixed number.
    pointer->position = TE::Vector2{0.0f, 2.0f};
    scroller->Update();
    ASSERT_EQ(scroller->m_samples->get_Count(), 1);
    const TE::Vector3 delta = scroller->m_samples->get_Item(0)->m_delta;
    EXPECT_EQ(scroller->m_velocity, delta) << "one sample: the velocity is its delta";
    // The column moves by exactly the delta that was sampled, so the glide after a release
    // continues from the same motion.
    EXPECT_EQ(scroller->get_transform()->get_position().y, 30.0f + delta.y);
}

std::map<gametest::NativeObject*, std::string> g_meshTexts;

TEST_F(CreditsActionsTest, TheVersionTextGoesToTheTextAndItsShadow)
{
    // Texts are recorded under the native object of the game object, not of the text component,
    // which is why the lookups below go through get_gameObject.
    gametest::RecordTexts(g_meshTexts, gametest::TextKey::GameObject);
    g_meshTexts.clear();
    auto* text = gametest::Create<TE::TextMesh>();
    // ShowVersion is static and takes no arguments, so it has to reach the two texts through the
    // names given to them here.
    gametest::Place(text, CreditsScroller::kVersionText, nullptr);
    auto* shadow = gametest::Create<TE::TextMesh>();
    gametest::Place(shadow, CreditsScroller::kVersionShadow, nullptr);
    // The displayed text combines both fields: "v", then the version, then the label in brackets.
    gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","buildLabel":"b17"})");
    CreditsScroller::ShowVersion();
    EXPECT_EQ(g_meshTexts[gametest::NativeOf(text->get_gameObject())], "v1.4.0 (b17)");
    EXPECT_EQ(g_meshTexts[gametest::NativeOf(shadow->get_gameObject())], "v1.4.0 (b17)");
    // The fixture's TearDown does not drop the build configuration, so the test that installed it
    // does.
    Singleton<BuildConfig>::s_instance = nullptr;
}

TEST_F(CreditsActionsTest, TheMenuComesBackAndTheCreditsAchievementIsReported)
{
    auto* menu = gametest::Create<MainMenuScreen>();
    gametest::Place(menu, MainMenuScreen::kObjectName, nullptr);
    // The second screen is created for its game object, which stands in as the menu's panel. It
    // starts inactive so that activating it can be observed.
    auto* panel = gametest::Create<MainMenuScreen>();
    menu->m_menuPanel = panel->get_gameObject();
    panel->get_gameObject()->SetActive(false);
    auto* credits = gametest::Create<CreditsActions>();
    credits->ActivateMenu();
    EXPECT_TRUE(gametest::NativeOf(menu->m_menuPanel)->active);

    // Calling this without a manager must return quietly, since the credits can end before
    // achievements are available.
    CreditsActions::ReportCompletion(); // no achievement manager: nothing
    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    CreditsActions::ReportCompletion();
    EXPECT_EQ(achievements.Reports(CreditsActions::kAchievementId), 1);
    EXPECT_EQ(achievements.Progress(CreditsActions::kAchievementId), 100.0);

    // With the achievement manager the menu has the achievements loaded again; a busy menu does nothing;
    // a manager without a backend is not asked.
    credits->ActivateMenu();
    // The first ActivateMenu ran before the achievements were installed, so this one accounts for
    // the single load.
    EXPECT_EQ(achievements.backend->m_achievementLoads, 1);
    // The busy flag is static and TearDown does not reset it, so it is set back directly after the
    // call.
    MainMenuScreen::s_isBusy = true;
    credits->ActivateMenu();
    MainMenuScreen::s_isBusy = false;
    EXPECT_EQ(achievements.backend->m_achievementLoads, 1);
    // The manager loses its backend, but the test keeps its own pointer to it and can still see
    // that the load count stays at 1.
    achievements.manager->m_backend = nullptr;
    credits->ActivateMenu();
    EXPECT_EQ(achievements.backend->m_achievementLoads, 1);
}

// The credits' Back as the game binds it: its action hands control to the menu and its second action (a
// static of the same component) reports the credits' achievement complete, once per press.
TEST_F(CreditsActionsTest, TheBackButtonShowsTheMenuAndReportsTheCreditsAchievement)
{
    auto* menu = gametest::Create<MainMenuScreen>();
    gametest::Place(menu, MainMenuScreen::kObjectName, nullptr);
    auto* panel = gametest::Create<MainMenuScreen>();
    menu->m_menuPanel = panel->get_gameObject();
    panel->get_gameObject()->SetActive(false);
    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    auto* back = gametest::Create<PressButton>();
    // The binding names a component type on its target object, so the component has to be there
    // before the button is activated.
    back->get_gameObject()->AddComponent<CreditsActions>();
    for (auto [binding, method] : {std::pair{back->m_action, "ActivateMenu"},
                                   std::pair{back->m_secondaryAction, "ReportCompletion"}})
    {
        binding->m_target = back->get_gameObject();
        // Type and method are bound as text. Renaming the class or either method in C++ does not
        // update these strings, and the compiler cannot point out the mismatch.
        binding->m_componentTypeName = rt::StringNew("CreditsActions");
        binding->m_methodName = rt::StringNew(method);
    }
    back->m_buttonEnabled = true;
    // One activation runs both bindings, an instance method and a static one, so the menu's panel
    // and the achievement are checked after a single press.
    back->Activate();
    EXPECT_TRUE(gametest::NativeOf(menu->m_menuPanel)->active);
    EXPECT_EQ(achievements.Reports(CreditsActions::kAchievementId), 1);
    EXPECT_EQ(achievements.Progress(CreditsActions::kAchievementId), 100.0);
}
} // namespace credits_action_tests

#include "game/level/shop/ShopManager.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/vehicle/screens/LevelMenu.h"

namespace level_menu_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

TE::Object* g_resource = nullptr;

// The level menu: made from the resources' prefab (nothing when the resource is missing or no game
// object); its shop button hides it while the shop's screen is open and shows it again when the screen
// closes; without a shop it stays.
TEST(LevelMenuTest, TheShopHidesTheMenuUntilItClosesAndTheMenuComesFromItsPrefab)
{
    // The replaced load answers for the menu's own prefab path alone; a request for another path
    // gets null and would make the creation below fail.
    gametest::ReplaceBody<Id::Resources_Load>(
        [](rt::String* path, rt::Object*) -> TE::Object*
        { return rt::StringToUtf8(path) == LevelMenu::kPrefabPath ? g_resource : nullptr; });
    g_resource = nullptr;
    EXPECT_EQ(LevelMenu::CreateFromResources(), nullptr) << "no resource";
    // A component is an engine object too, so this resource is found and then turned down because
    // of its type.
    g_resource = gametest::Create<ItemListScreen>();
    EXPECT_EQ(LevelMenu::CreateFromResources(), nullptr) << "not a game object";
    auto* prefab = gametest::Create<LevelMenu>();
    g_resource = prefab->get_gameObject();
    TE::GameObject* made = LevelMenu::CreateFromResources();
    ASSERT_NE(made, nullptr);
    // Returning the prefab itself would let changes to the shown menu alter the source of later
    // menus.
    EXPECT_NE(made, prefab->get_gameObject()) << "a new instance";
    g_resource = nullptr;

    auto* menu = gametest::Create<LevelMenu>();
    menu->OpenShop();
    EXPECT_TRUE(menu->get_gameObject()->get_activeSelf()) << "no shop: the menu stays";
    auto* screen = gametest::Create<ItemListScreen>();
    // The screen starts inactive, so its active state after OpenShop shows that the menu really
    // opened it.
    screen->get_gameObject()->SetActive(false);
    ShopManager::s_screen = screen;
    Singleton<ShopManager>::s_instance = gametest::Create<ShopManager>();
    menu->OpenShop();
    EXPECT_FALSE(menu->get_gameObject()->get_activeSelf()) << "hidden while the shop is open";
    EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
    // Closing the screen is the whole trigger: the test does not touch the menu, so the menu must
    // have attached itself to the close when it opened the shop.
    screen->Close();
    EXPECT_TRUE(menu->get_gameObject()->get_activeSelf()) << "shown again once the shop closed";
    // This test has no fixture, so it clears the static references and puts the engine bodies back
    // itself.
    Singleton<ShopManager>::s_instance = nullptr;
    ShopManager::s_screen = nullptr;
    gametest::PutBackBodies();
}
} // namespace level_menu_tests
