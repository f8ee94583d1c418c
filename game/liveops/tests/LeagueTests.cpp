// The leagues' backend and rules: the client's pages, the entries around the player and the player's
// records, answered in a later pump (held back, failing, silent); the statistic names by the counter's
// parity; the reward of a place from the configured thresholds and the tier's bonus; the JSON data with
// bad entries skipped and long names cut; late answers after the requests were dropped go nowhere; names
// with markup neutralised.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/ConfigData.h"
#include "game/liveops/League.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/ui/GameConfiguration.h"
#include "platform/backend/GameBackend.h"

namespace league_tests
{
using backend::LeaderboardEntry;

// Makes a board already in order: entry i has the id "p" + i, the value 1000 - i and the position
// i, counted from 0. Ids and positions match, so a test can tell from an id which part of the
// board came back.
std::vector<LeaderboardEntry> Board(int count)
{
    std::vector<LeaderboardEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({"p" + std::to_string(i), "Player " + std::to_string(i), 1000 - i, i});
    return entries;
}

TEST(GameBackend, PagesAroundThePlayerAndRecordsAnswerInALaterPump)
{
    // Used directly, without being installed, so the callbacks here are the client's own and carry
    // an error code that the league's delegates do not pass on.
    backend::GameBackend client;
    client.SetLeaderboard("Gold", Board(200));
    client.SetPlayer("p120", "Me");
    client.SetPlayerData("p3", {{"a", "1"}, {"b", "2"}});
    std::vector<std::string> log;
    // Start 10 and count 5 give the positions 10 to 14.
    client.QueryLeaderboard("Gold", 10, 5, [&](const std::vector<LeaderboardEntry>& e)
                            { log.push_back("page " + std::to_string(e.size()) + " from " + std::to_string(e.front().position)); },
                            nullptr);
    // The count covers the whole window with the player in the middle: 3 around p120 gives p119,
    // p120 and p121.
    client.QueryAroundPlayer("Gold", 3, [&](const std::vector<LeaderboardEntry>& e)
                             { log.push_back("around " + e[0].playerId + " " + e[1].playerId + " " + e[2].playerId); },
                             nullptr);
    // A key that the player lacks is left out of the answer and is no error: of "b" and "z" only
    // "b" returns, so the size is 1.
    client.QueryPlayerData("p3", {"b", "z"}, [&](const std::map<std::string, std::string>& r)
                           { log.push_back("records " + std::to_string(r.size()) + " " + r.at("b")); },
                           nullptr);
    // A player without data fails with 404, whereas the unknown board further down succeeds with
    // an empty list. Callers have to handle both forms of "nothing there".
    client.QueryPlayerData("nobody", {"a"}, nullptr,
                           [&](int code, const std::string&) { log.push_back("failed " + std::to_string(code)); });
    // A negative start is refused with 400, and this answer too waits for the pump.
    client.QueryLeaderboard("Gold", -1, 5, nullptr,
                            [&](int code, const std::string&) { log.push_back("failed " + std::to_string(code)); });
    client.QueryLeaderboard("Unknown", 0, 5, [&](const std::vector<LeaderboardEntry>& e)
                            { log.push_back("unknown " + std::to_string(e.size())); },
                            nullptr);
    EXPECT_TRUE(log.empty()) << "nothing answers before the pump";
    // One pump answers all six requests in the order they were made, which the comparison below
    // relies on.
    client.Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"page 5 from 10", "around p119 p120 p121", "records 1 2", "failed 404",
                                             "failed 400", "unknown 0"}));
}

TEST(GameBackend, HeldFailingAndSilentAnswers)
{
    backend::GameBackend client;
    client.SetLeaderboard("Gold", Board(3));
    int answers = 0, failures = 0;
    auto answer = [&](const std::vector<LeaderboardEntry>&) { ++answers; };
    auto failure = [&](int, const std::string&) { ++failures; };
    // A delay of 2 lets two pumps pass without an answer, and the third one delivers it.
    client.SetAnswerDelay(2);
    client.QueryLeaderboard("Gold", 0, 50, answer, failure);
    client.Pump();
    client.Pump();
    EXPECT_EQ(answers, 0);
    client.Pump();
    EXPECT_EQ(answers, 1) << "held back two pumps";
    client.SetAnswerDelay(0);
    // From here a query that would succeed reports the failure instead, through the second
    // callback.
    client.SetFailure(503, "down");
    client.QueryLeaderboard("Gold", 0, 50, answer, failure);
    client.Pump();
    EXPECT_EQ(failures, 1);
    client.SetFailure(0, "");
    client.SetSilent(true);
    client.QueryLeaderboard("Gold", 0, 50, answer, failure);
    client.Pump();
    // The total of 2 is the one answer and the one failure from before, so the silent query added
    // nothing.
    EXPECT_EQ(answers + failures, 2) << "a silent service answers nothing";
    // The unanswered request is kept in the queue, not discarded.
    EXPECT_EQ(client.Pending(), 1u);
}

// The delegates below are made from plain functions that can capture nothing, so they write to
// this shared log. The fixture clears it before each test.
std::vector<std::string> g_log;
// Writes down the count and at most the first two names, enough to check order and cutting without
// listing a whole page.
void OnEntries(rt::List<LeagueEntry*>* entries)
{
    std::string text = "entries " + std::to_string(entries->get_Count());
    for (int32_t i = 0; i < entries->get_Count() && i < 2; ++i)
        text += " " + rt::StringToUtf8(entries->get_Item(i)->m_displayName);
    g_log.push_back(text);
}
void OnRecords(rt::Dictionary<rt::String*, rt::String*>* records)
{
    g_log.push_back("records " + std::to_string(records->get_Count()));
}
// Takes no arguments, so a test at this level sees that a request failed but not why.
void OnFailure()
{
    g_log.push_back("failure");
}

class LeagueTest : public testing::Test
{
protected:
    // The client is a member and thus new for each test, while the installed pointer and the
    // pending requests are shared by the whole program. Requests left by an earlier test are
    // dropped before this one starts.
    void SetUp() override
    {
        m_store.Open();
        backend::InstallBackend(&m_client);
        LeagueBackend::DropRequests();
        g_log.clear();
    }
    // The backend holds a pointer to a member of this fixture, so it must be uninstalled before
    // the fixture goes. The requests are dropped first, so no answer can reach the log afterwards.
    void TearDown() override
    {
        LeagueBackend::DropRequests();
        backend::InstallBackend(nullptr);
        m_store.Close();
    }
    // Installs one configuration section. Keys and values go into two parallel lists, so entry i
    // of one belongs to entry i of the other and both must grow together.
    static void Configure(const char* section, std::vector<std::pair<const char*, const char*>> values)
    {
        auto* data = rt::NewObject<ConfigData>(rt::StringNew(section), static_cast<rt::Hashtable*>(nullptr));
        for (const auto& [key, value] : values)
        {
            data->m_keys->Add(rt::StringNew(key));
            data->m_values->Add(rt::StringNew(value));
        }
        // The dictionary is made once and then kept, so a test can install several sections in
        // turn. Opening the store sets it back to null, which keeps sections from leaking between
        // tests.
        if (GameConfiguration::s_sections == nullptr)
            GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        GameConfiguration::s_sections->set_Item(rt::StringNew(section), data);
        GameConfiguration::s_isReady = true;
    }
    gametest::LiveOpsProgress m_store;
    backend::GameBackend m_client;
};

TEST_F(LeagueTest, TheStatisticNameFollowsTheCounterParity)
{
    // The name gets "_week" when the flag is true on an even counter or false on an odd one: (0,
    // true) and (1, false) have it, (0, false) and (1, true) do not. Raising the counter by one
    // therefore swaps the two names. Tiers 0 and 9 are out of range and give a bare "None",
    // whatever the flag.
    struct Case
    {
        int32_t counter, tier;
        bool flag;
        const char* name;
    } cases[] = {{0, 3, true, "Gold_week"}, {0, 3, false, "Gold"}, {1, 3, false, "Gold_week"},
                 {1, 3, true, "Gold"},      {2, 6, true, "Champion_week"}, {0, 0, true, "None"}, {0, 9, true, "None"}};
    for (const Case& c : cases)
    {
        GameProgress::SetInt(rt::StringNew(LeagueRules::kCounterKey), c.counter, GameProgress::kLocal);
        EXPECT_EQ(rt::StringToUtf8(LeagueBackend::GetStatisticName(c.tier, c.flag)), c.name)
            << c.counter << " " << c.tier << " " << c.flag;
    }
    // The loop stored the counter but never a tier, so this reads the default.
    EXPECT_EQ(LeagueRules::GetCurrentTier(), 1) << "tier 1 with nothing stored";
}

TEST_F(LeagueTest, TheRewardOfAPlaceIsTheSmallestThresholdAtOrAboveItWithTheTierBonus)
{
    // Each key is the last place that its reward covers, so place 2 falls under "3" and earns 50.
    // The key "x" is no number and is ignored.
    Configure(LeagueRules::kRewardSection, {{"1", "100"}, {"3", "50"}, {"10", "20"}, {"50", "5"}, {"x", "999"}});
    // The bonus is a percentage, not an added amount: tier 2 turns 100 into 125, and tier 3 turns
    // 20 into 21. Tier 1 has no entry and pays the plain amount.
    Configure(LeagueRules::kBonusSection, {{"2", "25"}, {"3", "5"}});
    Configure(LeagueRules::kKindSection, {{"2", "4"}});
    // Place 51 lies past the last threshold and place 0 is no place, so both earn 0. The kind
    // comes from the tier's entry and stops after place 5: in tier 2, places 5 and 6 both earn 25,
    // but place 6 has kind -1, the value for no kind.
    struct Case
    {
        int32_t tier, place, amount, kind;
    } cases[] = {{1, 1, 100, -1}, {1, 2, 50, -1}, {1, 3, 50, -1}, {1, 4, 20, -1}, {1, 50, 5, -1}, {1, 51, 0, -1},
                 {1, 0, 0, -1},   {2, 1, 125, 4}, {2, 5, 25, 4},  {2, 6, 25, -1}, {3, 10, 21, -1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(LeagueRules::GetRewardAmount(c.tier, c.place), c.amount) << c.tier << " " << c.place;
        EXPECT_EQ(LeagueRules::GetRewardKind(c.tier, c.place), c.kind) << c.tier << " " << c.place;
    }
}

TEST_F(LeagueTest, TheDataFileFeedsTheQueriesAndBadEntriesAreSkipped)
{
    const std::string longName(1000, 'n');
    // Three entries are bad: an empty id, a negative position and a value that is text. The entry
    // "me" stays although 1e12 does not fit in 32 bits.
    const std::string json = R"({"player": {"id": "me", "name": "Me"}, "leaderboards": {"Gold": [)"
                             R"({"id": "a", "name": "<quad=1>", "value": 900, "position": 0},)"
                             R"({"id": "b", "name": ")" + longName + R"(", "value": 800, "position": 1},)"
                             R"({"id": "", "name": "nobody", "value": 1, "position": 2},)"
                             R"({"id": "c", "name": "neg", "value": 1, "position": -4},)"
                             R"({"id": "d", "value": "high", "position": 3},)"
                             R"({"id": "me", "name": "Me", "value": 1e12, "position": 2}]},)"
                             R"("players": {"a": {"league_item_0": "A1"}}})";
    ASSERT_TRUE(LeagueBackend::LoadData(rt::StringNew(json.c_str())));
    // A top-level array is refused, and the data loaded before stays in force, as the player's id
    // and the queries below show.
    EXPECT_FALSE(LeagueBackend::LoadData(rt::StringNew("[1, 2]")));
    EXPECT_EQ(rt::StringToUtf8(LeagueBackend::get_PlayerId()), "me");
    // Tier 3 without the flag asks for "Gold" in a fresh store, which is the board named in the
    // JSON.
    LeagueBackend::RequestLeaderboard(3, rt::NewDelegate<LeagueEntriesAnswer, &OnEntries>(),
                                      rt::NewDelegate<LeagueFailure, &OnFailure>(), false, 0, 50);
    // A count of 1 around the player leaves just the player's own entry.
    LeagueBackend::RequestLeaderboardAroundPlayer(3, rt::NewDelegate<LeagueEntriesAnswer, &OnEntries>(),
                                                  rt::NewDelegate<LeagueFailure, &OnFailure>(), false, 1);
    LeagueBackend::RequestPlayerData(rt::StringNew("a"), rt::NewDelegate<LeagueRecordsAnswer, &OnRecords>(),
                                     rt::NewDelegate<LeagueFailure, &OnFailure>());
    // No records exist for "zz", so the client's failure arrives through the failure delegate.
    LeagueBackend::RequestPlayerData(rt::StringNew("zz"), rt::NewDelegate<LeagueRecordsAnswer, &OnRecords>(),
                                     rt::NewDelegate<LeagueFailure, &OnFailure>());
    m_client.Pump();
    // Stops the test here if an answer is missing, since the lines below index the log.
    ASSERT_EQ(g_log.size(), 4u);
    // The name of 1000 letters is cut to 64. The markup in the first name comes through unchanged,
    // so neutralising it is a separate step that the entries have not been through.
    EXPECT_EQ(g_log[0], "entries 3 <quad=1> " + std::string(64, 'n')) << "three good entries, the long name cut";
    EXPECT_EQ(g_log[1], "entries 1 Me");
    EXPECT_EQ(g_log[2], "records 1");
    EXPECT_EQ(g_log[3], "failure");
}

TEST_F(LeagueTest, AnswersAfterTheRequestsWereDroppedGoNowhere)
{
    m_client.SetLeaderboard("Gold", Board(60));
    // Asks for 80 of the 60 entries and gets 50, so the limit comes from the request's cap and not
    // from the size of the board.
    LeagueBackend::RequestLeaderboard(3, rt::NewDelegate<LeagueEntriesAnswer, &OnEntries>(),
                                      rt::NewDelegate<LeagueFailure, &OnFailure>(), false, 0, 80);
    m_client.Pump();
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].substr(0, 11), "entries 50 ") << "no more than 50 entries";
    LeagueBackend::RequestLeaderboard(3, rt::NewDelegate<LeagueEntriesAnswer, &OnEntries>(),
                                      rt::NewDelegate<LeagueFailure, &OnFailure>(), false, 0, 50);
    // The client still holds the request and answers it in the next pump. The drop works on the
    // league's side, where the late answer no longer finds its delegate.
    LeagueBackend::DropRequests();
    m_client.Pump();
    EXPECT_EQ(g_log.size(), 1u) << "the late answer is dropped";
    backend::InstallBackend(nullptr);
    // With no backend there is nothing to pump, so the failure delegate runs inside this call.
    // Callers must be ready for it before the request returns.
    LeagueBackend::RequestLeaderboard(3, rt::NewDelegate<LeagueEntriesAnswer, &OnEntries>(),
                                      rt::NewDelegate<LeagueFailure, &OnFailure>(), false, 0, 50);
    EXPECT_EQ(g_log.back(), "failure") << "no backend fails at once";
}

// The angle brackets become the similar-looking characters U+2039 and U+203A, so a player's name
// still reads the same but is not taken for a tag. Text without brackets is unchanged, and null
// gives an empty string, so the result can be used without a null check.
TEST(LeagueNames, MarkupIsNeutralised)
{
    EXPECT_EQ(rt::StringToUtf8(LeagueBackend::NeutraliseMarkup(rt::StringNew("<quad=1>"))), "\u2039quad=1\u203A");
    EXPECT_EQ(rt::StringToUtf8(LeagueBackend::NeutraliseMarkup(rt::StringNew("plain"))), "plain");
    EXPECT_EQ(rt::StringToUtf8(LeagueBackend::NeutraliseMarkup(nullptr)), "");
}
} // namespace league_tests
