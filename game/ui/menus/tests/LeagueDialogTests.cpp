// The league standings: which row shows whom for a player at place 7, at place 120 with the further
// places 100 and 1000, at place 51, without a score, and with fewer than 50 entries; the row's name
// (cut at '|', markup neutralised), score, rank scale and medal; the scroll length following the shown
// rows; the tier indicator's promotion to tier 3 on the virtual clock, and closing during it; the player
// panel (rank, medal, score, reward icon, the own statistics only for the signed-in player) and its
// item slots filled from the player's records, damaged or foreign items shown empty.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/flow/ConfigData.h"
#include "game/ui/GameConfiguration.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/League.h"
#include "game/liveops/RewardBoxOpener.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/menus/DragScrollArea.h"
#include "game/ui/menus/League.h"
#include "game/ui/shop/ItemListScreen.h"
#include "platform/backend/GameBackend.h"

namespace TE = TorvoEngine;

namespace league_dialog_tests
{
using Id = TE::icall::Id;
// Scales by native object, shared by the set and get bodies below. An object without an entry
// counts as unscaled.
std::map<gametest::NativeObject*, TE::Vector3> g_scales;
// Local positions and scales kept per object (the test engine keeps the position only).
void InstallTransformBodies()
{
    // The map is a global and outlives each test, so entries keyed by an earlier test's objects
    // are dropped before new objects can be looked up under the same addresses.
    g_scales.clear();
    // The position getter and setter both work on the native object's own field, so a value the
    // game code sets is what the test and later game code read back.
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
        [](TE::Transform* t, TE::Vector3* v) { *v = gametest::NativeOf(t->get_gameObject())->position; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
        [](TE::Transform* t, TE::Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](TE::Transform* t, TE::Vector3* v)
        {
            // A lookup with find rather than operator[] keeps an object that was never scaled at
            // 1, not 0. The tier tests need this: a fresh pop marker must read 1.0 before its
            // shrink begins.
            auto found = g_scales.find(gametest::NativeOf(t->get_gameObject()));
            *v = found != g_scales.end() ? found->second : TE::Vector3{1, 1, 1};
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
        [](TE::Transform* t, TE::Vector3* v) { g_scales[gametest::NativeOf(t->get_gameObject())] = *v; });
}

// Builds count entries with zero-based positions beginning at from. Entry i has the id "p" + i, a
// name with a "|tag" tail and the score 5000 - i, so the list is already in falling score order:
// Entries(50) ends with p49, 4951 points, position 49.
rt::List<LeagueEntry*>* Entries(int32_t count, int32_t from = 0)
{
    auto* list = rt::NewObject<rt::List<LeagueEntry*>>();
    for (int32_t i = from; i < from + count; ++i)
        list->Add(rt::NewObject<LeagueEntry>(rt::StringNew(("p" + std::to_string(i)).c_str()),
                                             rt::StringNew(("Player " + std::to_string(i) + "|tag").c_str()),
                                             5000 - i, i));
    return list;
}

class LeagueDialogTest : public testing::Test
{
protected:
    // Builds the dialog with its rows made by hand. With two further places the rows are 0 to 49
    // for the top places, 50 and 51 for the further places, and 52 for a player who fits none of
    // them.
    void SetUp() override
    {
        m_store.Open();
        // The backend is handed the address of a fixture member, so TearDown has to install null
        // before the fixture and its client are destroyed.
        backend::InstallBackend(&m_client);
        // The id "me" is what marks an entry as the signed-in player's; Own() and the replaced top
        // entry below use the same id.
        m_client.SetPlayer("me", "Me");
        InstallTransformBodies();
        m_dialog = gametest::Create<RankedListScreen>();
        m_dialog->m_extraPositions = rt::NewArray<int32_t>(2);
        (*m_dialog->m_extraPositions)[0] = 100;
        (*m_dialog->m_extraPositions)[1] = 1000;
        m_dialog->m_rows = rt::NewObject<rt::Dictionary<int32_t, LeaderboardRow*>>();
        for (int32_t r = 0; r < m_dialog->get_RowCount(); ++r)
        {
            // Each row gets its dialog through Init and is stored under its row number, the key by
            // which the tests ask for it again.
            auto* row = gametest::Create<LeaderboardRow>();
            row->Init(m_dialog);
            m_dialog->m_rows->set_Item(r, row);
        }
    }
    void TearDown() override
    {
        // The dialog took the shared modal state when it was enabled: it gives it back.
        m_dialog->CloseModal();
        // The flag is static and would otherwise carry an open modal into the next test.
        DialogWindow::s_modalOpen = false;
        // Requests still waiting are dropped while the client they were made with is still
        // installed.
        LeagueBackend::DropRequests();
        backend::InstallBackend(nullptr);
        m_store.Close();
    }
    LeaderboardRow* Row(int32_t r) { return m_dialog->GetRow(r); }
    // Reads the row's own active flag, so a hidden parent does not make a row count as hidden.
    bool Shown(int32_t r) { return Row(r)->get_gameObject()->get_activeSelf(); }
    // The second argument of Populate: a list with the signed-in player's single entry. The
    // position counts from 0, so Own(119, 300) is the player at place 120; a value of 0 stands for
    // having no score.
    static rt::List<LeagueEntry*>* Own(int32_t position, int32_t value)
    {
        auto* list = rt::NewObject<rt::List<LeagueEntry*>>();
        list->Add(rt::NewObject<LeagueEntry>(rt::StringNew("me"), rt::StringNew("Me"), value, position));
        return list;
    }
    gametest::LiveOpsProgress m_store;
    backend::GameBackend m_client;
    RankedListScreen* m_dialog = nullptr;
};

TEST_F(LeagueDialogTest, APlayerAtPlaceSevenIsRowSixAndTheLastRowStaysHidden)
{
    auto* top = Entries(50);
    // The player's entry replaces p6 in the top list itself and has that entry's score, 5000 - 6 =
    // 4994, so the order of the list stays right.
    top->set_Item(6, rt::NewObject<LeagueEntry>(rt::StringNew("me"), rt::StringNew("Me"), 4994, 6));
    m_dialog->Populate(top, Own(6, 4994));
    EXPECT_EQ(m_dialog->m_playerRow, Row(6));
    EXPECT_TRUE(Row(6)->get_IsOwn());
    EXPECT_FALSE(Shown(52)) << "the player is in the top rows";
    EXPECT_FALSE(Shown(50)) << "place 100 is past the 50 entries";
    EXPECT_FALSE(Shown(51));
    EXPECT_EQ(m_dialog->m_status, 2);
    // Only the 50 top rows are shown, and rows 50, 51 and 52 add nothing to the length.
    EXPECT_NEAR(m_dialog->m_scrollLength, 50 * m_dialog->m_rowSpacing, 1e-3);
}

TEST_F(LeagueDialogTest, APlayerAtPlace120ShowsInTheRowOf1000)
{
    // Place 120 lies past the 100 of row 50 and within the 1000 of row 51, so the player takes row
    // 51. That row then holds the player's real position, 119, instead of the place it was set up
    // for.
    m_dialog->Populate(Entries(50), Own(119, 300));
    EXPECT_FALSE(Shown(50)) << "the row of 100 needs 100 entries";
    ASSERT_TRUE(Shown(51));
    EXPECT_EQ(m_dialog->m_playerRow, Row(51));
    EXPECT_EQ(Row(51)->m_position, 119) << "shown with rank 120";
    EXPECT_FALSE(Shown(52)) << "the last row stays hidden";
}

TEST_F(LeagueDialogTest, APlayerAtPlace51ShowsInTheFirstFurtherRow)
{
    (*m_dialog->m_extraPositions)[0] = 75;
    (*m_dialog->m_extraPositions)[1] = 100;
    // The further places were changed after the rows were built, which works because there are
    // still two of them. Place 51 (position 50) comes after the top 50 and before 75, so it falls
    // to row 50; row 51 has no entry for place 100, and the last row isn't needed.
    m_dialog->Populate(Entries(50), Own(50, 10));
    EXPECT_EQ(m_dialog->m_playerRow, Row(50));
    EXPECT_EQ(Row(50)->m_position, 50);
    EXPECT_FALSE(Shown(51));
    EXPECT_FALSE(Shown(52));
}

TEST_F(LeagueDialogTest, APlayerWithoutAScoreGetsTheLastRowAndFewEntriesHideTheRest)
{
    // The position 3 is deliberately a plausible one: with a score of 0 it must be ignored, and
    // the player must not appear in row 3.
    m_dialog->Populate(Entries(10), Own(3, 0));
    for (int32_t r = 0; r < 10; ++r)
        EXPECT_TRUE(Shown(r)) << r;
    for (int32_t r = 10; r < 50; ++r)
        EXPECT_FALSE(Shown(r)) << r;
    ASSERT_TRUE(Shown(52));
    EXPECT_EQ(m_dialog->m_playerRow, Row(52));
    // The last row carries -1 for the rank but still the player's id, so it can be told apart as
    // the player's own.
    EXPECT_EQ(Row(52)->m_position, -1) << "no rank";
    EXPECT_EQ(rt::StringToUtf8(Row(52)->m_playerId), "me");
    // Ten entry rows plus the player's last row make 11 spacings; the 40 hidden top rows between
    // them take no length.
    EXPECT_NEAR(m_dialog->m_scrollLength, 11 * m_dialog->m_rowSpacing, 1e-3);
}

TEST_F(LeagueDialogTest, RowsAndPlacesMapBothWays)
{
    struct Case
    {
        int32_t row, position;
    } rows[] = {{-1, 52}, {0, 0}, {49, 49}, {50, 100}, {51, 1000}, {52, -1}};
    // A top row answers with its zero-based position, a further row with the place it was set up
    // for, and the last row with -1. Row -1 answers with 52, the number of the last row.
    for (const Case& c : rows)
        EXPECT_EQ(m_dialog->GetRowPosition(c.row), c.position) << c.row;
    // This direction takes places counted from 1, so place 7 is row 6, and it is not the plain
    // inverse of GetRowPosition for the top rows. A place that no row lists, such as 500, gives
    // -1.
    EXPECT_EQ(m_dialog->GetPositionRow(7), 6);
    EXPECT_EQ(m_dialog->GetPositionRow(1000), 51);
    EXPECT_EQ(m_dialog->GetPositionRow(500), -1);
    EXPECT_EQ(m_dialog->get_LastListedPosition(), 1000);
}

TEST_F(LeagueDialogTest, PanelsOverTheDialogHideAndShowItsContents)
{
    // 45 and 47 hide the contents, 46 and 48 show them. No other panel is open here, so each
    // showing code takes effect at once.
    m_dialog->OnUiEvent(45);
    EXPECT_TRUE(m_dialog->m_contentsHidden);
    m_dialog->OnUiEvent(46);
    EXPECT_FALSE(m_dialog->m_contentsHidden);
    m_dialog->OnUiEvent(47);
    EXPECT_TRUE(m_dialog->m_contentsHidden);
    // Sent while the contents are hidden, so a code taken for a showing one would be noticed.
    m_dialog->OnUiEvent(44);
    EXPECT_TRUE(m_dialog->m_contentsHidden) << "other codes change nothing";
    m_dialog->OnUiEvent(48);
    EXPECT_FALSE(m_dialog->m_contentsHidden);
}

// The shop's closing (46) shows the contents again only when neither the shop's panel nor its second
// panel still covers the dialog; the second panel's closing (48) only when no reward box is being opened.
TEST_F(LeagueDialogTest, TheContentsStayHiddenWhileAnotherPanelStillCoversTheDialog)
{
    // The crossed cases show that each code asks only about its own covers: 46 shows the contents
    // although a reward box is open, and 48 shows them although both the shop's panel and the
    // second panel are open.
    const struct
    {
        bool shopPanel, subPanel, boxOpen;
        int32_t code;
        bool hidden;
    } cases[] = {
        {false, false, false, 46, false}, {true, false, false, 46, true},  {false, true, false, 46, true},
        {false, false, true, 46, false},  {false, false, false, 48, false}, {false, false, true, 48, true},
        {true, true, false, 48, false},
    };
    auto* shop = gametest::Create<ShopManager>();
    // Any game object will do as the shop's panel, since only its active flag is of interest; the
    // row component merely brings one along.
    auto* panel = gametest::Create<LeaderboardRow>()->get_gameObject();
    shop->m_shopPanel = panel;
    for (const auto& c : cases)
    {
        ShopManager::s_instance = shop;
        panel->SetActive(c.shopPanel);
        ShopSubPanel::s_isOpen = c.subPanel;
        RewardBoxOpener::s_isOpen = c.boxOpen;
        // Hiding first gives every case the same start, so contents that end up shown were shown
        // by the code under test and not left over from the case before.
        m_dialog->OnUiEvent(47);
        m_dialog->OnUiEvent(c.code);
        EXPECT_EQ(m_dialog->m_contentsHidden, c.hidden)
            << "code " << c.code << ", shop panel " << c.shopPanel << ", second panel " << c.subPanel
            << ", box " << c.boxOpen;
    }
    // These three are statics that later tests would see. Clearing the instance also sets up the
    // last check, where the closing code must cope with a null shop.
    ShopManager::s_instance = nullptr;
    ShopSubPanel::s_isOpen = false;
    RewardBoxOpener::s_isOpen = false;
    // Without a shop instance nothing is active.
    m_dialog->OnUiEvent(47);
    m_dialog->OnUiEvent(46);
    EXPECT_FALSE(m_dialog->m_contentsHidden);
}

// The drag-scroll area of the standings: the content stays between the upper limit and the lower limit
// plus the content length; a drag follows the finger, the release coasts to a stop at an end, and a tap
// (a release that hardly moved) leaves the list where it was.
class DragScrollAreaTest : public testing::Test
{
protected:
    // With the limits 6 and -6 and a length of 50 the offset may run from 6 to -6 + 50 = 44. It
    // starts at 6, the top of the list.
    void SetUp() override
    {
        InstallTransformBodies();
        m_area = gametest::Create<DragScrollArea>();
        m_area->Ctor();
        m_area->SetLimits(6.0f, -6.0f);
        m_area->set_ContentLength(50.0f);
        m_area->SetContentOffset(6.0f);
    }
    // The transform bodies were replaced for the whole test engine, so this fixture puts the
    // former ones back.
    void TearDown() override { gametest::PutBackBodies(); }
    DragScrollArea* m_area = nullptr;
};

TEST_F(DragScrollAreaTest, TheContentStaysBetweenTheUpperLimitAndTheLowerLimitPlusItsLength)
{
    // With length 50 the highest offset is 44, which cuts 100 down. With length 5 or 0 the lower
    // limit plus the length gives -1 or -6, below the upper limit, and the upper limit wins: a
    // short list cannot scroll. A NaN request must not get into the offset and ends at 6 as well.
    const struct
    {
        float length, asked, offset;
    } cases[] = {
        {50.0f, 20.0f, 20.0f},  {50.0f, 100.0f, 44.0f}, {50.0f, -3.0f, 6.0f},
        {50.0f, std::nanf(""), 6.0f}, {5.0f, 30.0f, 6.0f}, {0.0f, 30.0f, 6.0f},
    };
    for (const auto& c : cases)
    {
        m_area->set_ContentLength(c.length);
        m_area->SetContentOffset(c.asked);
        EXPECT_EQ(m_area->get_ContentOffset(), c.offset) << "length " << c.length << ", asked " << c.asked;
    }
    // Rows add to and take from the length.
    m_area->set_ContentLength(0.0f);
    m_area->AddContentLength(20.0f);
    m_area->RemoveContentLength(2.0f);
    // 0 + 20 - 2 gives a length of 18, and -6 + 18 = 12.
    EXPECT_EQ(m_area->get_MaximumOffset(), 12.0f);
}

TEST_F(DragScrollAreaTest, ADragFollowsTheFingerAndTheReleaseCoastsToAStopAtTheEnd)
{
    auto* touch = gametest::Create<DragScrollTouch>();
    touch->set_ScrollArea(m_area);
    // The press only records where the finger is; the offset changes with the held events that
    // follow. The last argument is the time since the event before, from which the release gets
    // its speed.
    touch->OnTouchAt(InputLockRegistry::kEventPress, 0.0f, 0.1f);
    EXPECT_TRUE(m_area->get_IsDragging());
    touch->OnTouchAt(InputLockRegistry::kEventHeld, 2.0f, 0.1f);
    touch->OnTouchAt(InputLockRegistry::kEventHeld, 5.0f, 0.1f);
    // The start offset 6 plus the finger's way from 0 to 5.
    EXPECT_EQ(m_area->get_ContentOffset(), 11.0f) << "the list moved with the finger";
    touch->OnTouchAt(InputLockRegistry::kEventClick, 5.0f, 0.1f);
    EXPECT_FALSE(m_area->get_IsDragging());
    // 3 units in 0.1 s: 30 a second, losing a tenth each frame, until the maximum (44) stops it.
    m_area->Step(0.1f);
    // 11 + 30 * 0.1: the first step still moves at the full release speed.
    EXPECT_NEAR(m_area->get_ContentOffset(), 14.0f, 1e-4f);
    // The bound on the loop turns a coast that never ends into a failed check instead of a hanging
    // test.
    for (int i = 0; i < 200 && m_area->m_velocity != 0.0f; ++i)
        m_area->Step(0.1f);
    EXPECT_EQ(m_area->m_velocity, 0.0f);
    EXPECT_GT(m_area->get_ContentOffset(), 14.0f);
    EXPECT_LE(m_area->get_ContentOffset(), 44.0f);
    // A drag upward past the top holds at the upper limit, and its coast stops there.
    touch->OnTouchAt(InputLockRegistry::kEventPress, 0.0f, 0.1f);
    touch->OnTouchAt(InputLockRegistry::kEventHeld, -100.0f, 0.1f);
    touch->OnTouchAt(InputLockRegistry::kEventClick, -100.0f, 0.1f);
    // The clamp holds during the drag itself, so even 100 units past the top leave the offset at 6
    // before any step has run.
    EXPECT_EQ(m_area->get_ContentOffset(), 6.0f);
    m_area->Step(0.1f);
    EXPECT_EQ(m_area->get_ContentOffset(), 6.0f);
    EXPECT_EQ(m_area->m_velocity, 0.0f);
}

TEST_F(DragScrollAreaTest, ATapMovesNothingAndADragNoTouchContinuesEndsItself)
{
    auto* touch = gametest::Create<DragScrollTouch>();
    touch->set_ScrollArea(m_area);
    m_area->SetContentOffset(20.0f);
    touch->OnTouchAt(InputLockRegistry::kEventPress, 1.0f, 0.1f);
    touch->OnTouchAt(InputLockRegistry::kEventHeld, 1.1f, 0.1f);
    // The finger's total way, 0.1, is below the limit that separates a tap from a drag.
    EXPECT_LT(touch->m_travel, DragScrollTouch::kTapTravel);
    // A move without a press (the finger came from elsewhere) drags nothing.
    auto* other = gametest::Create<DragScrollTouch>();
    other->set_ScrollArea(m_area);
    // This touch object never had a press of its own, so its held event is ignored even though the
    // area it shares is being dragged by the first one.
    other->OnTouchAt(InputLockRegistry::kEventHeld, 9.0f, 0.1f);
    // The 0.1 comes from the first touch, which the list did follow; the other finger's 9.0 added
    // nothing.
    EXPECT_NEAR(m_area->get_ContentOffset(), 20.1f, 1e-4f);
    // The finger lifted off another widget: no release reaches the row, the area ends the drag itself.
    for (int32_t i = 0; i < DragScrollArea::kDragUpdates; ++i)
        m_area->Step(0.1f);
    EXPECT_TRUE(m_area->get_IsDragging());
    m_area->Step(0.1f);
    EXPECT_FALSE(m_area->get_IsDragging());
}

TEST_F(LeagueDialogTest, WithADragScrollAreaThePlayersRowComesToTheMiddleBetweenItsLimits)
{
    auto* area = gametest::Create<DragScrollArea>();
    area->Ctor();
    area->SetLimits(6.0f, -6.0f);
    m_dialog->m_topList = area->get_transform();
    // Linking the area is what makes ScrollToRow and the dialog's length changes act on it.
    m_dialog->m_scrollArea = area;
    m_dialog->m_rowSpacing = 1.0f;
    // The length 40 sets the highest offset to -6 + 40 = 34, against which the second row is
    // checked.
    area->set_ContentLength(40.0f);
    auto* row = Row(20);
    row->get_transform()->set_localPosition(TE::Vector3{0.0f, -20.0f, 0.0f});
    row->set_Container(m_dialog->m_topList);
    m_dialog->ScrollToRow(row);
    // 6 + 20 - (6 + 6) / 2: the row at 0, the middle of the view.
    EXPECT_EQ(area->get_ContentOffset(), 20.0f);
    // A row further down than the length allows stops the list at the lower limit plus the length.
    row->get_transform()->set_localPosition(TE::Vector3{0.0f, -60.0f, 0.0f});
    m_dialog->ScrollToRow(row);
    // The row at -60 asks for 6 + 60 - 6 = 60, which is cut to 34.
    EXPECT_EQ(area->get_ContentOffset(), 34.0f);
    // The rows' appearing and going change the area's length with the dialog's.
    m_dialog->AddScrollLength(2.0f);
    m_dialog->RemoveScrollLength(1.0f);
    // 40 + 2 - 1; the area is kept in step without a call to it from here.
    EXPECT_EQ(area->get_ContentLength(), 41.0f);
}

TEST(LeaderboardRowText, NamesScoresRanksAndMedals)
{
    // The angle brackets are replaced by look-alike characters instead of being removed, so a
    // player's name stays readable but cannot act as rich text markup in the mesh.
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ShownName(rt::StringNew("<quad=1>|x"))), "\u2039quad=1\u203A");
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ShownName(rt::StringNew("Ann|7"))), "Ann");
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ScoreText(1234567)), "1,234,567");
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ScoreText(999)), "999");
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ScoreText(0)), "0");
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ScoreText(-1000)), "-1,000");
    // The smallest int32 has no positive counterpart in 32 bits, so formatting by negating the
    // value first would overflow; this case pins the right digits.
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ScoreText(INT32_MIN)), "-2,147,483,648");
    // A '|' in first place leaves nothing before the cut, and the result is an empty name, the
    // same as for null.
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ShownName(rt::StringNew("|lead"))), "");
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ShownName(rt::StringNew("Bo"))), "Bo");
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ShownName(rt::StringNew("a>b|<c"))), "a\u203Ab") << "markup before the cut only";
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ShownName(nullptr)), "");
    // A rank of three digits gets the smaller scale; the two checks stand on either side of the
    // change at 100.
    EXPECT_FLOAT_EQ(LeaderboardRow::RankScale(99), 0.12f);
    EXPECT_FLOAT_EQ(LeaderboardRow::RankScale(100), 0.09f);
    struct Case
    {
        // Ranks 1 to 3 have medals of their own and everything else falls to 4, including the -1
        // of a player without a rank.
        int32_t rank, medal;
    } medals[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {120, 4}, {-1, 4}};
    for (const Case& c : medals)
        EXPECT_EQ(LeaderboardRow::MedalOf(c.rank), c.medal) << c.rank;
    EXPECT_EQ(RankedListScreen::DaysLeft(1700000000), 5) << "a Tuesday: five days to Sunday";
    // This is the first second of a Sunday in UTC, so the count must be 0 there and not a full
    // week of 7.
    EXPECT_EQ(RankedListScreen::DaysLeft(1699747200), 0) << "a Sunday";
}

// The indicator with its six slots, each with its lit and pop markers.
class TierIndicatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        InstallTransformBodies();
        // Waits in coroutines follow the engine's time, which only AdvanceFrame moves on. With
        // 0.05 s a frame, a wait of 0.75 s is 15 frames and the tests do not depend on real time.
        gametest::Engine().timedWaits = true;
        gametest::Engine().deltaTime = 0.05f;
        m_indicator = gametest::Create<LeagueTierIndicator>();
        for (int k = 1; k <= 6; ++k)
        {
            auto* slot = gametest::Create<LeaderboardRow>();
            // The slots are named Tier1 to Tier6 and hang under the indicator before Init runs;
            // tier numbers count from 1 throughout.
            gametest::Place(slot, ("Tier" + std::to_string(k)).c_str(), m_indicator);
            for (const char* child : {LeagueTierIndicator::kLitChild, LeagueTierIndicator::kPopChild})
                gametest::Place(gametest::Create<LeaderboardRow>(), child, slot);
        }
        m_indicator->Init(nullptr);
    }
    void TearDown() override { m_store.Close(); }
    float PopScale(int tier)
    {
        return m_indicator->Slot(tier)->Find(rt::StringNew(LeagueTierIndicator::kPopChild))->get_localScale().x;
    }
    // Runs whole frames until the given time has passed: 0.70 s is 14 frames. The small margin
    // keeps rounding in the float sum from adding one frame too many.
    void Advance(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += gametest::Engine().deltaTime)
            gametest::AdvanceFrame();
    }
    gametest::LiveOpsProgress m_store;
    LeagueTierIndicator* m_indicator = nullptr;
};

// Counts the calls of Done, a free function the delegate can be made from without a target object.
// The test sets it to 0 before use because it is global.
int g_done = 0;
void Done()
{
    ++g_done;
}

TEST_F(TierIndicatorTest, ThePromotionToTierThreeRunsItsStepsOnTheClock)
{
    // The stored tier differs on purpose from both tiers of the promotion, so the test can tell
    // Start, which reads the store, from StartTierChange, which does not.
    GameProgress::SetInt(rt::StringNew(LeagueRules::kTierKey), 4, GameProgress::kLocal);
    m_indicator->Start();
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(m_indicator->IsTierLit(k), k == 4) << "current tier 4 at start, slot " << k;
    g_done = 0;
    // The change starts from the tier below the new one, 3 - 1 = 2, whatever is lit at the moment;
    // slot 4 goes dark.
    m_indicator->StartTierChange(3, rt::NewDelegate<TierChangeDone, &Done>());
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(m_indicator->IsTierLit(k), k == 2) << "all dark but the previous tier, slot " << k;
    // The checks fall at 0.70, 1.05, 1.50 and 2.10 s after the start. Tier 2 stays lit until 0.75
    // and shrinks until about 1.25, then tier 3 grows, so each check sits well inside its step and
    // a frame more or less does not matter.
    Advance(0.70f);
    EXPECT_TRUE(m_indicator->IsTierLit(2)) << "lit for 0.75 s";
    EXPECT_FLOAT_EQ(PopScale(2), 1.0f);
    Advance(0.35f);
    EXPECT_GT(PopScale(2), 0.0f);
    EXPECT_LT(PopScale(2), 1.0f) << "shrinking";
    Advance(0.45f);
    EXPECT_FALSE(m_indicator->IsTierLit(2)) << "gone after 0.5 s";
    EXPECT_LT(PopScale(3), 1.0f) << "the new tier grows";
    // The callback must wait for the new tier to finish growing; at 1.50 s it has not come yet.
    EXPECT_EQ(g_done, 0);
    Advance(0.6f);
    EXPECT_TRUE(m_indicator->IsTierLit(3));
    EXPECT_FLOAT_EQ(PopScale(3), 1.0f);
    EXPECT_EQ(g_done, 1) << "then the callback";
}

// A slot already in the asked state is left alone: no pop, no shrink; tiers outside 1 to 6 touch nothing.
TEST_F(TierIndicatorTest, AnimatingASlotIntoTheStateItHoldsDoesNothing)
{
    for (int k = 1; k <= 6; ++k)
        m_indicator->SetTierLit(k, k == 3);
    TE::Transform* pop = m_indicator->Slot(3)->Find(rt::StringNew(LeagueTierIndicator::kPopChild));
    // 0.4 is neither the start nor the end of a tween, so any animation of slot 3 would overwrite
    // it and be seen.
    pop->set_localScale(TE::Vector3{0.4f, 0.4f, 0.4f});
    m_indicator->StartCoroutine(m_indicator->AnimateTier(3, true));
    m_indicator->StartCoroutine(m_indicator->AnimateTier(0, true));
    m_indicator->StartCoroutine(m_indicator->AnimateTier(7, true));
    // Longer than the 0.5 s a tier takes to shrink, so a tween started by mistake would have had
    // time to show.
    Advance(0.6f);
    EXPECT_TRUE(m_indicator->IsTierLit(3));
    EXPECT_FLOAT_EQ(PopScale(3), 0.4f) << "the pop marker is not tweened";
    for (int k : {1, 2, 4, 5, 6})
        EXPECT_FALSE(m_indicator->IsTierLit(k)) << k;
}

TEST_F(TierIndicatorTest, ClosingTheDialogDuringThePromotionDoesNothing)
{
    // This dialog is the test's own, as the fixture only has the indicator; that is also why the
    // test has to close it and reset the modal flag itself.
    auto* dialog = gametest::Create<RankedListScreen>();
    dialog->m_tierIndicator = m_indicator;
    dialog->AnimateTierChange(3);
    EXPECT_TRUE(dialog->get_IsTierAnimationPending());
    // Closing moves the status to 4 but neither stops the running promotion nor marks it done. The
    // state goes to 1 only when the animation has run out, which 2 s cover.
    dialog->CloseBody();
    EXPECT_EQ(dialog->m_tierAnimationState, 0) << "still running";
    EXPECT_EQ(dialog->m_status, 4);
    Advance(2.0f);
    EXPECT_EQ(dialog->m_tierAnimationState, 1);
    dialog->CloseModal();
    DialogWindow::s_modalOpen = false;
    // The indicator outlives the closed dialog and still takes a direct change, which touches the
    // asked slot alone.
    m_indicator->SetTierLit(5, true);
    EXPECT_FALSE(m_indicator->IsTierLit(6));
}

// What the text meshes and renderers were last given, kept by native object because the test
// engine's bodies are replaced in SetUp. Both are emptied there for each test.
std::map<gametest::NativeObject*, std::string> g_texts;
std::map<gametest::NativeObject*, bool> g_enabled;

// A dialog whose player panel child holds the panel's parts and a slot list; the slot prefab is a slot
// with its item and empty looks and a name mesh.
class LeaguePanelTest : public testing::Test
{
protected:
    // Order matters here: the replaced bodies come first because building the parts already uses
    // them, then the tree of named children, and only at the end the dialog's own building and
    // arranging of the slots.
    void SetUp() override
    {
        m_store.Open();
        backend::InstallBackend(&m_client);
        m_client.SetPlayer("me", "Me");
        InstallTransformBodies();
        g_texts.clear();
        g_enabled.clear();
        gametest::RecordTexts(g_texts, gametest::TextKey::Mesh, "");
        gametest::ReplaceBody<Id::Renderer_set_enabled>([](TE::Renderer* r, bool on)
                                                        { g_enabled[gametest::NativeOf(r)] = on; });
        gametest::ReplaceBody<Id::Renderer_get_enabled>([](TE::Renderer* r) -> bool
                                                        { return g_enabled[gametest::NativeOf(r)]; });
        gametest::ReplaceBody<Id::Transform_SetAsLastSibling>([](TE::Transform*) {});
        // A prefab's copy is a fresh slot of the same make.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>([](TE::Object*) -> TE::Object*
                                                               { return MakeSlot()->get_gameObject(); });

        m_dialog = gametest::Create<RankedListScreen>();
        auto* holder = gametest::Create<LeaderboardRow>();
        // The panel and its parts are found by name, so each child is placed under the constant
        // the game code uses.
        gametest::Place(holder, RankedListScreen::kPanelChild, m_dialog);
        m_holder = holder;
        auto* slots = gametest::Create<LeaderboardRow>();
        gametest::Place(slots, RankedListScreen::kSlotListChild, holder);
        m_rank = Text(LeaguePlayerPanel::kRankChild, holder);
        m_score = Text(LeaguePlayerPanel::kScoreChild, holder);
        m_reward = Text(LeaguePlayerPanel::kRewardChild, holder);
        for (int i = 0; i < 4; ++i)
        {
            // Medals 0, 1 and 2 belong to the ranks 1 to 3 and medal 3 to all further ranks, in
            // the order of kMedalSuffixes.
            m_medals[i] = gametest::Create<TE::Renderer>();
            gametest::Place(m_medals[i], (std::string(LeaguePlayerPanel::kMedalPrefix) + LeaguePlayerPanel::kMedalSuffixes[i]).c_str(), holder);
        }
        auto* icons = gametest::Create<LeaderboardRow>();
        gametest::Place(icons, LeaguePlayerPanel::kRewardIconsChild, holder);
        // The icons have the names of reward kinds; the panel shows the one whose name matches, as
        // with kind 4 and "Chest".
        for (const char* name : {"Coins", "Chest", "Part"})
        {
            auto* icon = gametest::Create<LeaderboardRow>();
            gametest::Place(icon, name, icons);
            m_icons[name] = icon;
        }
        auto* own = gametest::Create<LeaderboardRow>();
        gametest::Place(own, LeaguePlayerPanel::kOwnStatsChild, holder);
        m_own = own;
        m_summary = Text(LeaguePlayerPanel::kOwnSummaryChild, own);
        m_count = Text(LeaguePlayerPanel::kOwnCountChild, own);
        // The children count from 1 in their names, while the fixture's arrays count from 0:
        // StatIcon1 is m_statIcons[0].
        for (int j = 1; j <= 3; ++j)
        {
            auto* icon = gametest::Create<LeaderboardRow>();
            gametest::Place(icon, ("StatIcon" + std::to_string(j)).c_str(), own);
            m_statIcons[j - 1] = icon;
            m_statTexts[j - 1] = Text(("StatText" + std::to_string(j)).c_str(), own);
        }
        m_dialog->m_tierItemPrefab = MakeSlot()->get_gameObject();
        // Everything under the panel child has to be in place by now: the panel is added to that
        // existing child and works with the parts below it.
        m_dialog->BuildPlayerPanel();
        m_dialog->ArrangeSlots();
    }
    void TearDown() override
    {
        m_dialog->CloseModal();
        DialogWindow::s_modalOpen = false;
        LeagueBackend::DropRequests();
        backend::InstallBackend(nullptr);
        // The configuration is static, so the reward values one test sets would reach the next one
        // without this.
        GameConfiguration::s_sections = nullptr;
        GameConfiguration::s_isReady = false;
        m_store.Close();
    }
    static TE::TextMesh* Text(const char* name, TE::Component* parent)
    {
        auto* mesh = gametest::Create<TE::TextMesh>();
        gametest::Place(mesh, name, parent);
        return mesh;
    }
    // Builds a slot with a name mesh and its two looks. It is static so that the capture-free
    // clone body can call it without a fixture.
    static LeagueItemSlot* MakeSlot()
    {
        auto* slot = gametest::Create<LeagueItemSlot>();
        slot->Ctor();
        gametest::Place(Text(LeagueItemSlot::kNameChild, slot), LeagueItemSlot::kNameChild, slot);
        for (const char* look : {LeagueItemSlot::kItemChild, LeagueItemSlot::kEmptyChild})
            gametest::Place(gametest::Create<LeaderboardRow>(), look, slot);
        return slot;
    }
    // A mesh that was never given a text reads as "", so an expected "" does not prove that the
    // panel wrote it.
    static std::string Shown(TE::TextMesh* mesh) { return g_texts[gametest::NativeOf(mesh)]; }
    // A renderer nobody has switched yet reads as off.
    static bool On(TE::Renderer* renderer) { return g_enabled[gametest::NativeOf(renderer)]; }
    static bool Active(TE::Component* c) { return c->get_gameObject()->get_activeSelf(); }
    LeaguePlayerPanel* Panel() { return m_dialog->m_playerPanel; }
    static std::string SlotName(LeagueItemSlot* slot)
    {
        return Shown(slot->get_transform()->Find(rt::StringNew(LeagueItemSlot::kNameChild))->get_gameObject()->GetComponent<TE::TextMesh>());
    }
    static bool ItemShown(LeagueItemSlot* slot)
    {
        return slot->get_transform()->Find(rt::StringNew(LeagueItemSlot::kItemChild))->get_gameObject()->get_activeSelf();
    }
    // Adds one configuration section. Keys and values go into two parallel lists, so every key
    // must be added together with its value; numbers are passed as text. A second call with the
    // same section name replaces the first section.
    static void Configure(const char* section, std::vector<std::pair<const char*, const char*>> values)
    {
        auto* data = rt::NewObject<ConfigData>(rt::StringNew(section), static_cast<rt::Hashtable*>(nullptr));
        for (const auto& [key, value] : values)
        {
            data->m_keys->Add(rt::StringNew(key));
            data->m_values->Add(rt::StringNew(value));
        }
        // Created on first use, since TearDown leaves it null; further sections of the same test
        // join the existing dictionary.
        if (GameConfiguration::s_sections == nullptr)
            GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        GameConfiguration::s_sections->set_Item(rt::StringNew(section), data);
        GameConfiguration::s_isReady = true;
    }

    gametest::LiveOpsProgress m_store;
    backend::GameBackend m_client;
    RankedListScreen* m_dialog = nullptr;
    TE::Component* m_holder = nullptr;
    TE::Component* m_own = nullptr;
    TE::TextMesh *m_rank = nullptr, *m_score = nullptr, *m_reward = nullptr, *m_summary = nullptr, *m_count = nullptr;
    TE::Renderer* m_medals[4] = {};
    std::map<std::string, TE::Component*> m_icons;
    TE::Component* m_statIcons[3] = {};
    TE::TextMesh* m_statTexts[3] = {};
};

TEST_F(LeaguePanelTest, TheDialogBuildsSevenSlotsUnderThePanelOnce)
{
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->get_gameObject(), m_holder->get_gameObject()) << "added to the panel child";
    EXPECT_EQ(Panel()->get_SlotCount(), 7);
    for (int i = 0; i < 7; ++i)
    {
        LeagueItemSlot* slot = Panel()->GetSlot(i);
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(slot->m_owner, m_dialog);
        EXPECT_EQ(rt::StringToUtf8(slot->get_gameObject()->get_name()), "Row" + std::to_string(i));
        EXPECT_FLOAT_EQ(slot->get_transform()->get_localPosition().x, m_dialog->m_slotSpacing * i);
    }
    // The length is measured from the first slot to the last, so seven slots give 6 spacings and
    // not 7.
    EXPECT_FLOAT_EQ(Panel()->m_contentLength, 6 * m_dialog->m_slotSpacing) << "a spacing for every slot after the first";
    LeagueItemSlot* first = Panel()->GetSlot(0);
    // Registering under a used index must not replace the slot, as the first one would stay in the
    // scene without the panel knowing it.
    Panel()->RegisterSlot(0, MakeSlot());
    EXPECT_EQ(Panel()->GetSlot(0), first) << "a registered index keeps its slot";
}

TEST_F(LeaguePanelTest, AnotherPlayerShowsRankMedalScoreAndRewardWithoutTheOwnStatistics)
{
    Configure(LeagueRules::kRewardSection, {{"3", "50"}, {"10", "20"}});
    Configure(LeagueRules::kKindSection, {{"1", "4"}});
    // Checks the configuration by itself first, so that a wrong icon further down points to the
    // panel and not to the setup.
    ASSERT_EQ(LeagueRules::GetRewardKind(1, 3), 4);
    // The position 2 counts from 0 and becomes rank 3: the text "3", the medal with index 2 and
    // the reward stored under key "3", 50 and not the 20 of key "10". The name's tail after '|' is
    // a tag that is not shown.
    m_dialog->ShowPlayerInfo(rt::StringNew("Ann|x"), 12345, 2, rt::StringNew("r2"));
    EXPECT_EQ(m_dialog->m_status, 1);
    EXPECT_EQ(m_dialog->m_pending, 3);
    EXPECT_EQ(Shown(m_rank), "3");
    EXPECT_EQ(Shown(m_score), "12,345");
    EXPECT_EQ(Shown(m_reward), "50");
    EXPECT_TRUE(On(m_medals[2]));
    EXPECT_FALSE(On(m_medals[0]));
    EXPECT_FALSE(On(m_medals[3]));
    EXPECT_TRUE(Active(m_icons["Chest"])) << "kind 4 is named Chest";
    EXPECT_FALSE(Active(m_icons["Coins"]));
    EXPECT_FALSE(Active(m_own)) << "the own statistics are the signed-in player's only";
    // Another player's panel rests at a different scroll offset than the own one, which is at 2.0
    // with the statistics shown.
    EXPECT_FLOAT_EQ(Panel()->m_scrollOffset, -5.5f);
}

TEST_F(LeaguePanelTest, RanksMapToMedalsAndEmptyValuesToThePlaceholder)
{
    // Rank 0 and rank -1 both show "-", but they differ in the medal: 0 still lights the last one,
    // -1 lights none.
    struct Case
    {
        int32_t rank;
        int medal; // the enabled one
        const char* rankText;
    } cases[] = {{1, 0, "1"}, {2, 1, "2"}, {3, 2, "3"}, {4, 3, "4"}, {120, 3, "120"}, {0, 3, "-"}, {-1, -1, "-"}};
    for (const Case& c : cases)
    {
        Panel()->SetPlayer(c.rank, 0, false);
        EXPECT_EQ(Shown(m_rank), c.rankText) << c.rank;
        EXPECT_EQ(Shown(m_score), "-") << "no score";
        // All four medals are compared each time, because the cases run on one panel and the medal
        // of the case before must have been switched off.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(On(m_medals[i]), i == c.medal) << c.rank << " medal " << i;
    }
    // A reward without a known kind leaves no icon on, and no leftover of an earlier one.
    Panel()->SetRewards(-1, 0);
    for (auto& [name, icon] : m_icons)
        EXPECT_FALSE(Active(icon)) << name;
}

TEST_F(LeaguePanelTest, TheSignedInPlayerSeesTheirStatisticsFromTheProgressStore)
{
    // The values are written before the panel opens, since that is when it reads them. The middle
    // key is left out on purpose.
    GameProgress::SetInt(rt::StringNew(LeaguePlayerPanel::kStatKeys[0]), 4, 1);
    GameProgress::SetInt(rt::StringNew(LeaguePlayerPanel::kStatKeys[2]), 2, 1);
    GameProgress::SetInt(rt::StringNew(LeaguePlayerPanel::kBestPlaceKey), 7, 1);
    // The id equals that of the signed-in player, which alone decides that the statistics are
    // shown; the name plays no part in it.
    m_dialog->ShowPlayerInfo(rt::StringNew("Me"), 300, 119, rt::StringNew("me"));
    EXPECT_TRUE(Active(m_own));
    EXPECT_FLOAT_EQ(Panel()->m_scrollOffset, 2.0f);
    EXPECT_TRUE(Active(m_statIcons[0]));
    EXPECT_FALSE(Active(m_statIcons[1])) << "never written counts as 0";
    EXPECT_TRUE(Active(m_statIcons[2]));
    EXPECT_EQ(Shown(m_statTexts[0]), "4");
    EXPECT_EQ(Shown(m_statTexts[1]), "");
    EXPECT_EQ(Shown(m_statTexts[2]), "2");
    EXPECT_EQ(Shown(m_summary), "#7");
    // The count was never written, so it shows the placeholder instead of 0.
    EXPECT_EQ(Shown(m_count), "-");
    EXPECT_EQ(Shown(m_rank), "120");
}

TEST_F(LeaguePanelTest, RecordsFillTheSlotsAndDamagedOrForeignItemsShowEmpty)
{
    // The answer is taken only while the dialog waits for it, so the panel has to be opened before
    // the records are handed over.
    m_dialog->ShowPlayerInfo(rt::StringNew("Ann"), 10, 0, rt::StringNew("r0"));
    auto* records = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
    // Slot i takes items whose text begins with the i-th letter, A for slot 0. Slots 0 and 1 get
    // fitting ones; 2 gets a well-formed item of another slot, 3 one with forbidden characters, 4
    // one whose level is no number, 5 an empty text and 6 no record at all.
    records->set_Item(rt::StringNew("league_item_0"), rt::StringNew("A-wheel"));
    records->set_Item(rt::StringNew("league_item_1"), rt::StringNew("B-motor:12"));
    records->set_Item(rt::StringNew("league_item_2"), rt::StringNew("A-wheel")) /* slot 2 wants C */;
    records->set_Item(rt::StringNew("league_item_3"), rt::StringNew("D<b>x"));
    records->set_Item(rt::StringNew("league_item_4"), rt::StringNew("E:x"));
    records->set_Item(rt::StringNew("league_item_5"), rt::StringNew(""));
    m_dialog->OnPlayerDataLoaded(records);
    EXPECT_EQ(m_dialog->m_status, 3);
    struct Case
    {
        int slot;
        bool item;
        const char* name;
    } cases[] = {{0, true, "A-wheel"}, {1, true, "B-motor"}, {2, false, "-"}, {3, false, "-"},
                 {4, false, "-"},      {5, false, "-"},      {6, false, "-"}};
    for (const Case& c : cases)
    {
        LeagueItemSlot* slot = Panel()->GetSlot(c.slot);
        EXPECT_EQ(ItemShown(slot), c.item) << c.slot;
        EXPECT_EQ(slot->get_HasItem(), c.item) << c.slot;
        EXPECT_EQ(SlotName(slot), c.name) << c.slot;
    }
    // The part after ':' is the level and is kept out of the shown name: "B-motor:12" shows as
    // "B-motor" with level 12.
    EXPECT_EQ(Panel()->GetSlot(1)->m_item->get_Level(), 12);
    bool logged = false;
    for (const std::string& line : gametest::LogLines())
        logged = logged || line.find("record league_item_3 = D\u2039b\u203Ax") != std::string::npos ||
                 line.find("record league_item_3 = D‹b›x.") != std::string::npos;
    EXPECT_TRUE(logged) << "the record is logged with its markup neutralised";
}

TEST_F(LeaguePanelTest, AFailedPlayerQueryGoesBackToTheListAndALateAnswerIsIgnored)
{
    m_dialog->ShowPlayerInfo(rt::StringNew("Ann"), 10, 0, rt::StringNew("r0"));
    // The status goes from 1, waiting for the player's data, back to 2, the list. From then on an
    // answer no longer belongs to what is on the screen.
    m_dialog->OnPlayerDataFailed();
    EXPECT_EQ(m_dialog->m_status, 2);
    auto* records = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
    // The same text fills slot 0 in the test above, so an empty slot here means that the answer
    // was dropped and not that the item was refused.
    records->set_Item(rt::StringNew("league_item_0"), rt::StringNew("A-wheel"));
    m_dialog->OnPlayerDataLoaded(records);
    EXPECT_EQ(m_dialog->m_status, 2) << "the status moved on: the answer is dropped";
    EXPECT_FALSE(Panel()->GetSlot(0)->get_HasItem());
}

TEST(LeagueItemText, StoredTextsParseIntoItemsOrNone)
{
    // An item is a descriptor of letters, digits, '-' and '_', optionally followed by ':' and a
    // level. "C:999" passes and "C:1000" does not; an empty level, an empty descriptor, a sign, a
    // space or markup makes the whole text invalid. An invalid item reads as "" and level 0, so no
    // half-parsed part gets out.
    struct Case
    {
        const char* text;
        bool valid;
        const char* descriptor;
        int32_t level;
    } cases[] = {{"A-wheel", true, "A-wheel", 0}, {"B_x:7", true, "B_x", 7},   {"C:999", true, "C", 999},
                 {"C:1000", false, "", 0},         {"C:", false, "", 0},        {":3", false, "", 0},
                 {"", false, "", 0},               {"A wheel", false, "", 0},   {"<quad=1>", false, "", 0},
                 {"C:-1", false, "", 0}};
    for (const Case& c : cases)
    {
        auto* item = rt::NewObject<LeagueItem>(rt::StringNew(c.text));
        EXPECT_EQ(item->get_IsValid(), c.valid) << c.text;
        EXPECT_EQ(rt::StringToUtf8(item->get_Descriptor()), c.descriptor) << c.text;
        EXPECT_EQ(item->get_Level(), c.level) << c.text;
    }
    // 49 allowed characters in a row: only the length can be the reason for refusing it.
    EXPECT_FALSE(rt::NewObject<LeagueItem>(rt::StringNew(std::string(49, 'A').c_str()))->get_IsValid()) << "too long";
    // A null text gives an invalid item instead of an exception; the cast gives the bare null the
    // string type the constructor takes.
    EXPECT_FALSE(rt::NewObject<LeagueItem>(static_cast<rt::String*>(nullptr))->get_IsValid());
    EXPECT_EQ(rt::StringToUtf8(LeagueRules::GetRewardKindName(4)), "Chest");
    // An unknown kind has no name at all, neither above the known kinds nor below 0, so callers
    // have to expect null.
    EXPECT_EQ(LeagueRules::GetRewardKindName(7), nullptr);
    EXPECT_EQ(LeagueRules::GetRewardKindName(-1), nullptr);
}
} // namespace league_dialog_tests
