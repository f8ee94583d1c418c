// The level-selection screen on the game's test engine: the item size, page count and page clamp as
// tables (no full page means page 0, not -1); the layout of 45 buttons on three pages; a drag of exactly
// a sixteenth of the width keeps the page and one pixel more turns it; the settled page is saved; the
// arrow keys page only while their arrow shows; a resize lays out again on the same page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameTime.h"
#include "game/flow/LevelGrid.h"
#include "game/render/level/LevelReference.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/screens/LevelSelectScreen.h"

namespace level_select_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// These three functions are static and need no engine, so plain TEST is enough and no fixture is
// set up.
TEST(LevelSelectArithmetic, ItemSizePagesAndTheClamp)
{
    // The size is the smaller of W / 7 and H * 160 / 768. At 1024 x 768 that is 146.29 against
    // 160, so the width decides.
    EXPECT_NEAR(LevelSelectScreen::ItemSizeFor(1024, 768), 146.2857f, 1e-3f) << "W / 7";
    // Here W / 7 would be 162.29, and the height bound of 640 * 160 / 768 = 133.33 takes over.
    EXPECT_NEAR(LevelSelectScreen::ItemSizeFor(1136, 640), 133.3333f, 1e-3f)
        << "the upper bound H * 160 / 768";
    EXPECT_NEAR(LevelSelectScreen::ItemSizeFor(400, 2000), 400.0f / 7.0f, 1e-3f) << "a tall screen: W / 7";

    // Only full pages of 15 count, as in integer division: 44 levels give 2 pages, not 3, and 14
    // give none.
    const struct
    {
        int32_t levels, pages;
    } counts[] = {{45, 3}, {44, 2}, {15, 1}, {14, 0}, {0, 0}};
    for (const auto& c : counts)
        EXPECT_EQ(LevelSelectScreen::PageCountFor(c.levels, 15), c.pages) << c.levels;

    // With no pages the highest index, pageCount - 1, would be -1. The last three rows require
    // page 0 instead, whichever page is asked for.
    const struct
    {
        int32_t page, pageCount, clamped;
    } clamps[] = {{5, 3, 2}, {-1, 3, 0}, {1, 3, 1}, {0, 0, 0}, {2, 0, 0}, {-1, 0, 0}};
    for (const auto& c : clamps)
        EXPECT_EQ(LevelSelectScreen::ClampPage(c.page, c.pageCount), c.clamped)
            << c.page << " of " << c.pageCount;
}

class LevelSelect : public ::testing::Test
{
protected:
    // The stores, screen size, camera and input registry all have to be in place before a test
    // calls Start on a screen, since the layout, the saved page and the pointer depend on them.
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        UserSettings::s_store = rt::NewObject<SecureKeyValueStore>(
            rt::StringNew((m_dir / "settings.xml").string().c_str()), false, rt::StringNew("k"));
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(
            rt::StringNew((m_dir / "progress.dat").string().c_str()), false, rt::StringNew("k"));
        gametest::Engine().screenWidth = 1024;
        gametest::Engine().screenHeight = 768;
        // Each Update stands for a quarter of a second, so tests count time in frames: 40 frames
        // are 10 s.
        gametest::Engine().deltaTime = 0.25f;
        auto* camera = gametest::Create<TE::Camera>();
        // Half the view height is 5 units, so 768 pixels cover 10 units, or 76.8 pixels to a unit.
        // The layout test relies on this ratio.
        camera->set_orthographicSize(5.0f);
        GameBehaviour::s_mainCamera = camera;
        GameBehaviour::s_gameData = nullptr;
        // The screen sits at the origin: local positions are world positions.
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>([](TE::Transform* t, TE::Vector3* v)
                                                                        { *v = t->get_position(); });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform* t, TE::Vector3* v)
                                                                        { t->set_position(*v); });
        // Whatever prefab is cloned, the copy is the game object of a new PageDot, so every dot
        // the screen makes has the component whose m_selected the tests read.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](TE::Object*) -> TE::Object* { return gametest::Create<PageDot>()->get_gameObject(); });
        // The lock count is static and would carry over from an earlier test, so it starts from
        // zero here.
        InputLockRegistry::s_lockCount = 0;
        m_input = gametest::Create<InputLockRegistry>();
        Singleton<InputLockRegistry>::s_instance = m_input;
    }
    // Everything SetUp put in statics is cleared, so no later test meets objects of this one. The
    // replaced bodies and the engine's settings are global too and are put back here.
    void TearDown() override
    {
        GameBehaviour::s_mainCamera = nullptr;
        Singleton<InputLockRegistry>::s_instance = nullptr;
        UserSettings::s_store = nullptr;
        GameProgress::s_store = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        // The error_code overload reports a failed delete through its argument instead of
        // throwing, so a leftover folder can't fail the test.
        std::filesystem::remove_all(m_dir, ignored);
    }
    // Builds the screen but leaves Start to the caller, because some tests must first store a page
    // or set the episode. The grid hangs below the screen under kGridName; m_grid is not assigned
    // here, yet tests read it after Start.
    LevelSelectScreen* Make(int32_t levels)
    {
        auto* screen = gametest::Create<LevelSelectScreen>();
        gametest::Place(screen, "LevelSelectScreen", nullptr);
        auto* grid = gametest::Create<LevelGrid>();
        gametest::Place(grid, LevelSelectScreen::kGridName, screen);
        // Buttons and level references are added in step, so button i belongs to level i and
        // GetChild(i) on the grid finds it.
        for (int32_t i = 0; i < levels; ++i)
        {
            // PageDot serves here only as a component that brings a game object and a transform;
            // nothing in these tests uses a button's dot state.
            auto* button = gametest::Create<PageDot>();
            gametest::Place(button, "Level", grid);
            screen->m_levels->Add(rt::NewObject<LevelReference>(
                rt::StringNew(("Levels/L" + std::to_string(i) + "_level").c_str())));
        }
        auto* dot = gametest::Create<PageDot>();
        screen->m_pageDotPrefab = dot->get_gameObject();
        auto arrow = [&](const char* name)
        {
            auto* a = gametest::Create<PageDot>();
            gametest::Place(a, name, screen);
            return a->get_gameObject();
        };
        // Both arrows must be set before Start, which already switches them off when there is no
        // full page.
        screen->m_previousPageButton = arrow("Previous");
        screen->m_nextPageButton = arrow("Next");
        return screen;
    }
    // The tests write straight into the registry's first pointer record, and the screen sees the
    // change at its next Update.
    PointerRecord* Pointer() { return m_input->m_targets->get_Item(0); }
    void Press(float x)
    {
        *Pointer() = PointerRecord{};
        // Press, Hold and Release each describe one frame, so an Update must follow each of them.
        // The record is reset first so that no flag from an earlier gesture remains.
        Pointer()->wentDown = true;
        Pointer()->position = TE::Vector2{x, 300.0f};
    }
    void Hold(float x)
    {
        // wentDown marks only the frame of the press and has to be cleared by hand, or the next
        // Update would see a second press.
        Pointer()->wentDown = false;
        Pointer()->held = true;
        Pointer()->position = TE::Vector2{x, 300.0f};
    }
    void Release()
    {
        // The position stays where Hold left it, so the drag is measured from the press to the
        // last held point.
        Pointer()->held = false;
        Pointer()->released = true;
    }

    std::filesystem::path m_dir;
    InputLockRegistry* m_input = nullptr;
};

TEST_F(LevelSelect, FortyFiveLevelsMakeThreePagesOfThreeRowsOfFive)
{
    LevelSelectScreen* screen = Make(45);
    screen->Start();
    EXPECT_EQ(screen->m_pageCount, 3);
    EXPECT_EQ(screen->m_pageDots->get_Count(), 3);
    EXPECT_TRUE(screen->m_pageDots->get_Item(0)->m_selected);
    TE::Transform* strip = screen->m_grid->get_transform();
    // Screen to world: 768 px are 10 units; the camera sits at the screen's centre.
    const float unit = 76.8f, e = LevelSelectScreen::ItemSizeFor(1024, 768);
    auto worldX = [&](float x) { return (x - 512.0f) / unit; };
    // Five columns have four gaps between their centres, and the row is centred: (1024 - 4 *
    // 146.29) / 2 = 219.43 pixels, which worldX turns into -3.81.
    const float x0 = (1024.0f - e * 4.0f) * 0.5f;
    EXPECT_NEAR(strip->GetChild(0)->get_position().x, worldX(x0), 1e-3f);
    // Index 6 is 5 * 1 + 1, the second button of the second row, one item size to the right of the
    // first column.
    EXPECT_NEAR(strip->GetChild(6)->get_position().x, worldX(x0 + e), 1e-3f) << "row 2, column 2";
    // Rows start at 0.75 of the height and are 0.22 of it apart: 576 - 168.96 - 384 = 23.04 pixels
    // above the centre, or 0.3 units.
    EXPECT_NEAR(strip->GetChild(6)->get_position().y, (768.0f * 0.75f - 768.0f * 0.22f - 384.0f) / unit,
                1e-3f);
    // Pages lie side by side on one strip. Button 15 opens the second page at 1024 + 219.43
    // pixels, beyond the right edge of the screen.
    EXPECT_NEAR(strip->GetChild(15)->get_position().x, worldX(1024.0f + x0), 1e-3f) << "page 2 one width on";
}

TEST_F(LevelSelect, ADragOfASixteenthKeepsThePageAndOnePixelMoreTurnsIt)
{
    LevelSelectScreen* screen = Make(45);
    screen->Start();
    const float sixteenth = 1024.0f / 16.0f;
    // The rows run in order on one screen, and each starts from the page the row before it left.
    // The limit is 64 pixels: -64 stays on 0, -65 goes to 1, 64 stays on 1, 65 returns to 0. The
    // last row drags back once more from the first page, which must hold.
    const struct
    {
        float drag;
        int32_t page;
    } cases[] = {{-sixteenth, 0},
                 {-sixteenth - 1.0f, 1},
                 {sixteenth, 1},
                 {sixteenth + 1.0f, 0},
                 {sixteenth + 1.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.drag);
        Press(500.0f);
        screen->Update();
        Hold(500.0f + c.drag);
        screen->Update();
        Release();
        screen->Update();
        // The page index changes in the frame of the release, without waiting for the strip to
        // glide to its place.
        EXPECT_EQ(screen->m_currentPage, c.page);
        EXPECT_FALSE(screen->m_dragging);
        *Pointer() = PointerRecord{};
    }
}

// Under the title's pages the selection is out of sight: a drag there must not turn its pages (nor
// leave a drag running for when it is uncovered).
TEST_F(LevelSelect, ACoveredSelectionIgnoresTheDragThatAnUncoveredOneTakes)
{
    LevelSelectScreen* screen = Make(45);
    screen->Start();
    // Covered comes first: its 200-pixel drag must leave page 0 alone, so that the same drag,
    // uncovered, can be seen to turn to page 1.
    for (const bool covered : {true, false})
    {
        SCOPED_TRACE(covered);
        screen->SetCovered(covered);
        Press(500.0f);
        screen->Update();
        EXPECT_EQ(screen->m_dragging, !covered);
        Hold(300.0f);
        screen->Update();
        Release();
        screen->Update();
        EXPECT_EQ(screen->m_currentPage, covered ? 0 : 1);
        *Pointer() = PointerRecord{};
    }
    Press(500.0f);
    screen->Update();
    // No Update comes between covering and the check, so SetCovered itself must drop the drag.
    screen->SetCovered(true);
    EXPECT_FALSE(screen->m_dragging) << "covering ends a drag under way";
}

TEST_F(LevelSelect, TheSettledPageIsSavedAndOpensTheNextTime)
{
    LevelSelectScreen* screen = Make(45);
    screen->Start();
    screen->NextPage();
    // Ten seconds of frames give the strip time to come to rest, after which the page must be in
    // the settings.
    for (int frame = 0; frame < 40; ++frame)
        screen->Update();
    // The fallback of -1 is no valid page, so a missing entry can't pass for a saved one.
    EXPECT_EQ(UserSettings::GetInt(rt::StringNew("_levelSelectPage"), -1), 1);
    // The second screen shares only the settings store with the first, so its page 1 can only come
    // from there.
    LevelSelectScreen* again = Make(45);
    again->Start();
    EXPECT_EQ(again->m_currentPage, 1);
    EXPECT_TRUE(again->m_pageDots->get_Item(1)->m_selected);
}

TEST_F(LevelSelect, WithoutAFullPageThereIsNoPagingAndNoArrows)
{
    LevelSelectScreen* screen = Make(14);
    // A stored page 2 is out of range for 14 levels and must be brought down to 0 when Start reads
    // it.
    UserSettings::SetInt(rt::StringNew("_levelSelectPage"), 2);
    screen->Start();
    EXPECT_EQ(screen->m_pageCount, 0);
    EXPECT_EQ(screen->m_currentPage, 0);
    EXPECT_EQ(screen->m_pageDots->get_Count(), 0);
    EXPECT_FALSE(gametest::NativeOf(screen->m_previousPageButton)->active);
    EXPECT_FALSE(gametest::NativeOf(screen->m_nextPageButton)->active);
    // Paging forward and back must both leave page 0 in place when there are no pages, neither
    // reaching 1 nor -1.
    screen->NextPage();
    EXPECT_EQ(screen->m_currentPage, 0);
    screen->PreviousPage();
    EXPECT_EQ(screen->m_currentPage, 0);
}

TEST_F(LevelSelect, ArrowKeysPageOnlyWhileTheirArrowShowsAndAResizeKeepsThePage)
{
    LevelSelectScreen* screen = Make(45);
    screen->Start();
    // The arrows are switched by hand, so the key's result depends on the arrow alone: page 1
    // exists, yet the right key must not reach it.
    screen->m_nextPageButton->SetActive(false);
    screen->OnKey(LevelSelectScreen::kRightKey);
    EXPECT_EQ(screen->m_currentPage, 0);
    screen->m_nextPageButton->SetActive(true);
    screen->OnKey(LevelSelectScreen::kRightKey);
    EXPECT_EQ(screen->m_currentPage, 1);
    screen->m_previousPageButton->SetActive(false);
    screen->OnKey(LevelSelectScreen::kLeftKey);
    EXPECT_EQ(screen->m_currentPage, 1);
    screen->m_previousPageButton->SetActive(true);
    screen->OnKey(LevelSelectScreen::kLeftKey);
    EXPECT_EQ(screen->m_currentPage, 0);

    // Goes to page 1 first, because a resize that wrongly returned to the first page would go
    // unnoticed on page 0.
    screen->NextPage();
    gametest::Engine().screenWidth = 1136;
    gametest::Engine().screenHeight = 640;
    // Nothing announces the new size; Update has to notice it by itself and record the width it
    // laid out for.
    screen->Update();
    EXPECT_EQ(screen->m_lastScreenWidth, 1136);
    EXPECT_EQ(screen->m_currentPage, 1);
}
TEST_F(LevelSelect, TheFirstRowOfALaterEpisodeSitsNearerWhileTheStoredFlagIsOff)
{
    // The first row moves by 10 only if three things hold together: an episode after the first,
    // option 11 on and the flag unset. Each other row breaks exactly one of them.
    const struct
    {
        const char* name;
        int32_t episode;
        bool option11, storedFlag;
        float lowered;
    } cases[] = {
        {"a later episode, option 11 on, the flag unset", 1, true, false, 10.0f},
        {"the flag set", 1, true, true, 0.0f},
        {"option 11 off: the flag counts as set", 1, false, false, 0.0f},
        {"the first episode", 0, true, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gametest::InstallBuildConfig(c.option11 ? R"({"option11":true})" : R"({"option11":false})");
        // The flag, like the configuration above and the episode index below, must be set before
        // Start, which does the layout.
        GameProgress::SetBool(rt::StringNew(GameProgress::kStoredFlagKey), c.storedFlag, GameProgress::kLocal);
        LevelSelectScreen* screen = Make(45);
        screen->m_episodeIndex = c.episode;
        screen->Start();
        TE::Transform* strip = screen->m_grid->get_transform();
        // Buttons 0 and 4 are the ends of the first row and button 5 starts the second, so the
        // difference in depth shows that the whole row moved and by how much.
        for (int32_t n : {0, 4})
            EXPECT_NEAR(strip->GetChild(5)->get_position().z - strip->GetChild(n)->get_position().z, c.lowered,
                        1e-4f)
                << "button " << n << " against the second row";
        EXPECT_NEAR(strip->GetChild(15)->get_position().z, strip->GetChild(5)->get_position().z, 1e-4f)
            << "the second page's first row stays";
        // TearDown doesn't clear this singleton, so each round removes the configuration it
        // installed.
        Singleton<BuildConfig>::s_instance = nullptr;
    }
}
} // namespace level_select_tests
