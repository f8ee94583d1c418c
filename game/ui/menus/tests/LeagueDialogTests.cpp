// The league standings: which row shows whom for a player at place 7, at place 120 with the further
// places 100 and 1000, at place 51, without a score, and with fewer than 50 entries; the row's name
// (cut at '|', markup neutralised), score, rank scale and medal; the scroll length following the shown
// rows; the tier indicator's promotion to tier 3 on the virtual clock, and closing during it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/League.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/ui/menus/League.h"
#include "platform/backend/GameBackend.h"

namespace TE = TorvoEngine;

namespace league_dialog_tests
{
using Id = TE::icall::Id;
std::map<gametest::NativeObject*, TE::Vector3> g_scales;
// Local positions and scales kept per object (the test engine keeps the position only).
void InstallTransformBodies()
{
    g_scales.clear();
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
        [](TE::Transform* t, TE::Vector3* v) { *v = gametest::NativeOf(t->get_gameObject())->position; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
        [](TE::Transform* t, TE::Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](TE::Transform* t, TE::Vector3* v)
        {
            auto found = g_scales.find(gametest::NativeOf(t->get_gameObject()));
            *v = found != g_scales.end() ? found->second : TE::Vector3{1, 1, 1};
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
        [](TE::Transform* t, TE::Vector3* v) { g_scales[gametest::NativeOf(t->get_gameObject())] = *v; });
}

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
    void SetUp() override
    {
        m_store.Open();
        backend::InstallBackend(&m_client);
        m_client.SetPlayer("me", "Me");
        InstallTransformBodies();
        m_dialog = gametest::Create<RankedListScreen>();
        m_dialog->m_extraPositions = rt::NewArray<int32_t>(2);
        (*m_dialog->m_extraPositions)[0] = 100;
        (*m_dialog->m_extraPositions)[1] = 1000;
        m_dialog->m_rows = rt::NewObject<rt::Dictionary<int32_t, LeaderboardRow*>>();
        for (int32_t r = 0; r < m_dialog->get_RowCount(); ++r)
        {
            auto* row = gametest::Create<LeaderboardRow>();
            row->Init(m_dialog);
            m_dialog->m_rows->set_Item(r, row);
        }
    }
    void TearDown() override
    {
        // The dialog took the shared modal state when it was enabled: it gives it back.
        m_dialog->CloseModal();
        DialogWindow::s_modalOpen = false;
        LeagueBackend::DropRequests();
        backend::InstallBackend(nullptr);
        m_store.Close();
    }
    LeaderboardRow* Row(int32_t r) { return m_dialog->GetRow(r); }
    bool Shown(int32_t r) { return Row(r)->get_gameObject()->get_activeSelf(); }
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
    top->set_Item(6, rt::NewObject<LeagueEntry>(rt::StringNew("me"), rt::StringNew("Me"), 4994, 6));
    m_dialog->Populate(top, Own(6, 4994));
    EXPECT_EQ(m_dialog->m_playerRow, Row(6));
    EXPECT_TRUE(Row(6)->get_IsOwn());
    EXPECT_FALSE(Shown(52)) << "the player is in the top rows";
    EXPECT_FALSE(Shown(50)) << "place 100 is past the 50 entries";
    EXPECT_FALSE(Shown(51));
    EXPECT_EQ(m_dialog->m_status, 2);
    EXPECT_NEAR(m_dialog->m_scrollLength, 50 * m_dialog->m_rowSpacing, 1e-3);
}

TEST_F(LeagueDialogTest, APlayerAtPlace120ShowsInTheRowOf1000)
{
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
    m_dialog->Populate(Entries(50), Own(50, 10));
    EXPECT_EQ(m_dialog->m_playerRow, Row(50));
    EXPECT_EQ(Row(50)->m_position, 50);
    EXPECT_FALSE(Shown(51));
    EXPECT_FALSE(Shown(52));
}

TEST_F(LeagueDialogTest, APlayerWithoutAScoreGetsTheLastRowAndFewEntriesHideTheRest)
{
    m_dialog->Populate(Entries(10), Own(3, 0));
    for (int32_t r = 0; r < 10; ++r)
        EXPECT_TRUE(Shown(r)) << r;
    for (int32_t r = 10; r < 50; ++r)
        EXPECT_FALSE(Shown(r)) << r;
    ASSERT_TRUE(Shown(52));
    EXPECT_EQ(m_dialog->m_playerRow, Row(52));
    EXPECT_EQ(Row(52)->m_position, -1) << "no rank";
    EXPECT_EQ(rt::StringToUtf8(Row(52)->m_playerId), "me");
    EXPECT_NEAR(m_dialog->m_scrollLength, 11 * m_dialog->m_rowSpacing, 1e-3);
}

TEST_F(LeagueDialogTest, RowsAndPlacesMapBothWays)
{
    struct Case
    {
        int32_t row, position;
    } rows[] = {{-1, 52}, {0, 0}, {49, 49}, {50, 100}, {51, 1000}, {52, -1}};
    for (const Case& c : rows)
        EXPECT_EQ(m_dialog->GetRowPosition(c.row), c.position) << c.row;
    EXPECT_EQ(m_dialog->GetPositionRow(7), 6);
    EXPECT_EQ(m_dialog->GetPositionRow(1000), 51);
    EXPECT_EQ(m_dialog->GetPositionRow(500), -1);
    EXPECT_EQ(m_dialog->get_LastListedPosition(), 1000);
}

TEST_F(LeagueDialogTest, PanelsOverTheDialogHideAndShowItsContents)
{
    m_dialog->OnUiEvent(45);
    EXPECT_TRUE(m_dialog->m_contentsHidden);
    m_dialog->OnUiEvent(46);
    EXPECT_FALSE(m_dialog->m_contentsHidden);
    m_dialog->OnUiEvent(47);
    EXPECT_TRUE(m_dialog->m_contentsHidden);
    m_dialog->OnUiEvent(44);
    EXPECT_TRUE(m_dialog->m_contentsHidden) << "other codes change nothing";
    m_dialog->OnUiEvent(48);
    EXPECT_FALSE(m_dialog->m_contentsHidden);
}

TEST(LeaderboardRowText, NamesScoresRanksAndMedals)
{
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ShownName(rt::StringNew("<quad=1>|x"))), "\u2039quad=1\u203A");
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ShownName(rt::StringNew("Ann|7"))), "Ann");
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ScoreText(1234567)), "1,234,567");
    EXPECT_EQ(rt::StringToUtf8(LeaderboardRow::ScoreText(999)), "999");
    EXPECT_FLOAT_EQ(LeaderboardRow::RankScale(99), 0.12f);
    EXPECT_FLOAT_EQ(LeaderboardRow::RankScale(100), 0.09f);
    struct Case
    {
        int32_t rank, medal;
    } medals[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {120, 4}, {-1, 4}};
    for (const Case& c : medals)
        EXPECT_EQ(LeaderboardRow::MedalOf(c.rank), c.medal) << c.rank;
    EXPECT_EQ(RankedListScreen::DaysLeft(1700000000), 5) << "a Tuesday: five days to Sunday";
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
        gametest::Engine().timedWaits = true;
        gametest::Engine().deltaTime = 0.05f;
        m_indicator = gametest::Create<LeagueTierIndicator>();
        for (int k = 1; k <= 6; ++k)
        {
            auto* slot = gametest::Create<LeaderboardRow>();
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
    void Advance(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += gametest::Engine().deltaTime)
            gametest::AdvanceFrame();
    }
    gametest::LiveOpsProgress m_store;
    LeagueTierIndicator* m_indicator = nullptr;
};

int g_done = 0;
void Done()
{
    ++g_done;
}

TEST_F(TierIndicatorTest, ThePromotionToTierThreeRunsItsStepsOnTheClock)
{
    GameProgress::SetInt(rt::StringNew(LeagueRules::kTierKey), 4, GameProgress::kLocal);
    m_indicator->Start();
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(m_indicator->IsTierLit(k), k == 4) << "current tier 4 at start, slot " << k;
    g_done = 0;
    m_indicator->StartTierChange(3, rt::NewDelegate<TierChangeDone, &Done>());
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(m_indicator->IsTierLit(k), k == 2) << "all dark but the previous tier, slot " << k;
    Advance(0.70f);
    EXPECT_TRUE(m_indicator->IsTierLit(2)) << "lit for 0.75 s";
    EXPECT_FLOAT_EQ(PopScale(2), 1.0f);
    Advance(0.35f);
    EXPECT_GT(PopScale(2), 0.0f);
    EXPECT_LT(PopScale(2), 1.0f) << "shrinking";
    Advance(0.45f);
    EXPECT_FALSE(m_indicator->IsTierLit(2)) << "gone after 0.5 s";
    EXPECT_LT(PopScale(3), 1.0f) << "the new tier grows";
    EXPECT_EQ(g_done, 0);
    Advance(0.6f);
    EXPECT_TRUE(m_indicator->IsTierLit(3));
    EXPECT_FLOAT_EQ(PopScale(3), 1.0f);
    EXPECT_EQ(g_done, 1) << "then the callback";
}

TEST_F(TierIndicatorTest, ClosingTheDialogDuringThePromotionDoesNothing)
{
    auto* dialog = gametest::Create<RankedListScreen>();
    dialog->m_tierIndicator = m_indicator;
    dialog->AnimateTierChange(3);
    EXPECT_TRUE(dialog->get_IsTierAnimationPending());
    dialog->CloseBody();
    EXPECT_EQ(dialog->m_tierAnimationState, 0) << "still running";
    EXPECT_EQ(dialog->m_status, 4);
    Advance(2.0f);
    EXPECT_EQ(dialog->m_tierAnimationState, 1);
    dialog->CloseModal();
    DialogWindow::s_modalOpen = false;
    m_indicator->SetTierLit(5, true);
    EXPECT_FALSE(m_indicator->IsTierLit(6));
}
} // namespace league_dialog_tests
