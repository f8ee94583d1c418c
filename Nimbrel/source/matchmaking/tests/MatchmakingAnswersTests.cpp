// The matchmaking service's answers as the two matchmakers read them: attributes, matched accounts,
// the lobby list and a lobby match, each with what is kept before a failure.
#include "Nimbrel/source/matchmaking/MatchmakingAnswers.h"

#include <gtest/gtest.h>

namespace
{

using namespace hxn::matchmaking;
using Ids = std::vector<std::string>;

TEST(MatchmakingAnswersTest, AttributesKeepTheirKindsAndSkipTheRest)
{
    hxn::VariantMap map;
    ASSERT_TRUE(readAttributes(
        R"({"attributes": {"a": 1, "b": 1.5, "c": "x", "d": false, "e": null, "f": [1]}})", map));
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map.at("a"), hxn::Variant(int64_t(1)));
    EXPECT_EQ(map.at("b"), hxn::Variant(1.5));
    EXPECT_EQ(map.at("c"), hxn::Variant("x"));
    EXPECT_EQ(map.at("d"), hxn::Variant(false));

    struct Case
    {
        const char* body;
        bool ok;
    } cases[] = {
        {"{}", true}, {R"({"attributes": 5})", true}, {"not json", false}, {"[1]", false}, {"", false}};
    for (const Case& c : cases)
    {
        map["stale"] = hxn::Variant(1);
        EXPECT_EQ(readAttributes(c.body, map), c.ok) << c.body;
        EXPECT_TRUE(map.empty()) << c.body;
    }
}

TEST(MatchmakingAnswersTest, MatchedAccountsAreAllOrNothing)
{
    struct Case
    {
        const char* body;
        bool ok;
        Ids ids;
    } cases[] = {
        {R"({"accounts": [{"id": "a1"}, {"id": "b2"}]})", true, {"a1", "b2"}},
        {R"({"accounts": []})", true, {}},
        {R"({"accounts": [{"id": "a1"}, {}]})", false, {}},
        {R"({"accounts": [{"id": 5}]})", false, {}},
        {R"({"accounts": {}})", false, {}},
        {R"({})", false, {}},
        {"<html>", false, {}},
    };
    for (const Case& c : cases)
    {
        Ids ids{"stale"};
        EXPECT_EQ(readMatchedAccounts(c.body, ids), c.ok) << c.body;
        EXPECT_EQ(ids, c.ids) << c.body;
    }
}

TEST(MatchmakingAnswersTest, LobbyAnswersKeepWhatWasReadBeforeAProblem)
{
    struct LobbyCase
    {
        const char* body;
        bool ok;
        Ids names;
    } lobbies[] = {
        {R"({"lobbyRooms": [{"name": "L", "players": 2}, {"name": "M"}]})", true, {"L", "M"}},
        {R"({"lobbyRooms": []})", true, {}},
        {R"({"lobbyRooms": [{"name": "L"}, {"players": 1}, {"name": "N"}]})", false, {"L"}},
        {R"({"rooms": []})", false, {}},
        {"{", false, {}},
    };
    for (const LobbyCase& c : lobbies)
    {
        Ids names;
        EXPECT_EQ(readLobbies(c.body, names), c.ok) << c.body;
        EXPECT_EQ(names, c.names) << c.body;
    }

    struct MatchCase
    {
        const char* body;
        bool ok;
        Ids ids;
        std::string flowId;
    } matches[] = {
        {R"({"flow": {"flowId": "F"}, "accounts": [{"id": "a"}, {"id": "b"}]})", true, {"a", "b"}, "F"},
        {R"({"accounts": [{"id": "a"}]})", true, {"a"}, ""},
        {R"({"flow": "F", "accounts": [{"id": "a"}]})", true, {"a"}, ""},
        {R"({"flow": {}, "accounts": [{"id": "a"}]})", false, {}, ""},
        {R"({"flow": {"flowId": "F"}})", false, {}, "F"},
        {R"({"flow": {"flowId": "F"}, "accounts": [{"id": "a"}, {"id": 1}]})", false, {"a"}, "F"},
        {"garbage", false, {}, ""},
    };
    for (const MatchCase& c : matches)
    {
        Ids ids;
        std::string flowId = "stale";
        EXPECT_EQ(readLobbyMatch(c.body, ids, flowId), c.ok) << c.body;
        EXPECT_EQ(ids, c.ids) << c.body;
        EXPECT_EQ(flowId, c.flowId) << c.body;
    }
}

} // namespace
