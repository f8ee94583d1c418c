// Both matchmakers against the fake matchmaking routes on 127.0.0.1: the requests they send, and their
// outcome tables over the answers, statuses and transport failures of the service.
#include "Nimbrel/source/core/AsyncHttpClient.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Nimbrel/source/flow/tests/FlowSupport.h"
#include "Nimbrel/source/matchmaking/OfflineMatchmaker.h"
#include "Nimbrel/source/matchmaking/OnlineMatchmaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace
{

using hxn::OfflineMatchmaker;
using hxn::OnlineMatchmaker;
using roadtest::pumpUntil;
using Ids = std::vector<std::string>;

using MatchmakingE2eTest = flowtest::FlowTest;

testserver::Response answerOf(int status, std::string body, size_t closeAfter = testserver::Response::npos)
{
    testserver::Response r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = "application/json";
    r.closeAfterBytes = closeAfter;
    return r;
}

struct JoinOutcome
{
    std::optional<OnlineMatchmaker::Response> response;
    Ids ids;
    std::string flowId;
    int calls = 0;
    OnlineMatchmaker::JoinLobbyCallback callback()
    {
        return [this](const OnlineMatchmaker::Response& r, const Ids& i, const std::string& f)
        {
            response = r;
            ids = i;
            flowId = f;
            ++calls;
        };
    }
};

TEST_F(MatchmakingE2eTest, OfflineAttributesAreStoredReadBackAndMatched)
{
    OfflineMatchmaker matchmaker(a.session);
    roadtest::LogRecorder log;
    std::optional<OfflineMatchmaker::ResultCode> set;
    matchmaker.setAttributes({}, [&](OfflineMatchmaker::ResultCode c) { set = c; });
    EXPECT_FALSE(set) << "never inside the call";
    ASSERT_TRUE(pumpUntil([&] { return set.has_value(); }));
    EXPECT_EQ(*set, OfflineMatchmaker::Success);
    EXPECT_TRUE(log.has("OFFLINEMATCHMAKING",
                        "setAttributes() called with zero items in attributes map. Nothing to do."));
    EXPECT_TRUE(server().requests("/matchmaking/1.0/attributes").empty());

    set.reset();
    const OfflineMatchmaker::AttributeMap stored{{"level", hxn::Variant(3)},
                                                 {"name", hxn::Variant("x")},
                                                 {"pro", hxn::Variant(true)},
                                                 {"ratio", hxn::Variant(1.25)},
                                                 {"unset", hxn::Variant()}};
    matchmaker.setAttributes(stored, [&](OfflineMatchmaker::ResultCode c) { set = c; });
    ASSERT_TRUE(pumpUntil([&] { return set.has_value(); }));
    EXPECT_EQ(*set, OfflineMatchmaker::Success);
    EXPECT_EQ(server().requests("/matchmaking/1.0/attributes").back().body,
              R"({"attributes":{"level":3,"name":"x","pro":true,"ratio":1.25}})");

    std::optional<std::pair<OfflineMatchmaker::ResultCode, OfflineMatchmaker::AttributeMap>> got;
    matchmaker.getAttributes(
        [&](OfflineMatchmaker::ResultCode c, const OfflineMatchmaker::AttributeMap& m) {
            got = {c, m};
        });
    ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->first, OfflineMatchmaker::Success);
    OfflineMatchmaker::AttributeMap expected = stored;
    expected.erase("unset");
    EXPECT_EQ(got->second, expected);

    // b stores attributes too; a's match finds b.
    OfflineMatchmaker other(b.session);
    set.reset();
    other.setAttributes({{"level", hxn::Variant(4)}}, [&](OfflineMatchmaker::ResultCode c) { set = c; });
    ASSERT_TRUE(pumpUntil([&] { return set.has_value(); }));
    std::optional<std::pair<OfflineMatchmaker::ResultCode, Ids>> matched;
    matchmaker.matchUsers(
        "ranked", {},
        [&](OfflineMatchmaker::ResultCode c, const Ids& ids) {
            matched = {c, ids};
        },
        -5);
    ASSERT_TRUE(pumpUntil([&] { return matched.has_value(); }));
    EXPECT_EQ(matched->first, OfflineMatchmaker::Success);
    EXPECT_EQ(matched->second, Ids{b.account()});
    const auto posts = server().requests("/matchmaking/1.0/match/ranked");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, R"({"amount":0,"arguments":{}})");

    // A definition name is one path segment.
    matched.reset();
    matchmaker.matchUsers(
        "a/b", {},
        [&](OfflineMatchmaker::ResultCode c, const Ids& ids) {
            matched = {c, ids};
        },
        1);
    ASSERT_TRUE(pumpUntil([&] { return matched.has_value(); }));
    bool encoded = false;
    for (const auto& r : server().requests())
        encoded = encoded || r.target == "/matchmaking/1.0/match/a%2Fb";
    EXPECT_TRUE(encoded);
    roadtest::writeAnswerCorpus(server().answers("/matchmaking"), "matchmaking_answers", "attributes");
}

TEST_F(MatchmakingE2eTest, OfflineOutcomesFollowTheStatusAndTheAnswer)
{
    OfflineMatchmaker matchmaker(a.session);
    struct Case
    {
        const char* name;
        testserver::Response answer;
        OfflineMatchmaker::ResultCode get, set, match;
    } cases[] = {
        {"201", answerOf(201, R"({"attributes":{},"accounts":[]})"), OfflineMatchmaker::Failure,
         OfflineMatchmaker::Failure, OfflineMatchmaker::Failure},
        {"500", answerOf(500, "down"), OfflineMatchmaker::Failure, OfflineMatchmaker::Failure,
         OfflineMatchmaker::Failure},
        {"not JSON", answerOf(200, "<html>"), OfflineMatchmaker::Failure, OfflineMatchmaker::Success,
         OfflineMatchmaker::Failure},
        {"dropped", answerOf(200, std::string(4000, ' '), 10), OfflineMatchmaker::Failure,
         OfflineMatchmaker::Failure, OfflineMatchmaker::Failure},
    };
    for (const Case& c : cases)
    {
        server().script("GET", "/matchmaking/1.0/attributes", c.answer);
        server().script("POST", "/matchmaking/1.0/attributes", c.answer);
        server().script("POST", "/matchmaking/1.0/match/m", c.answer);
        std::optional<OfflineMatchmaker::ResultCode> get, set, match;
        std::optional<size_t> attributes, ids;
        matchmaker.getAttributes(
            [&](OfflineMatchmaker::ResultCode r, const OfflineMatchmaker::AttributeMap& m)
            {
                get = r;
                attributes = m.size();
            });
        matchmaker.setAttributes({{"k", hxn::Variant(1)}}, [&](OfflineMatchmaker::ResultCode r) { set = r; });
        matchmaker.matchUsers(
            "m", {},
            [&](OfflineMatchmaker::ResultCode r, const Ids& i)
            {
                match = r;
                ids = i.size();
            },
            3);
        ASSERT_TRUE(pumpUntil([&] { return get && set && match; })) << c.name;
        EXPECT_EQ(*get, c.get) << c.name;
        EXPECT_EQ(*set, c.set) << c.name;
        EXPECT_EQ(*match, c.match) << c.name;
        EXPECT_EQ(*attributes, 0u) << c.name;
        EXPECT_EQ(*ids, 0u) << c.name;
    }
}

TEST_F(MatchmakingE2eTest, LobbyListsAreReadWhateverTheStatus)
{
    EXPECT_THROW(OnlineMatchmaker(nullptr), hxn::Exception);
    try
    {
        OnlineMatchmaker none(nullptr);
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_STREQ(e.what(), "OnlineMatchmaker: Identity is null.");
        EXPECT_EQ(e.getErrorCode(), -1);
    }
    OnlineMatchmaker matchmaker(a.session);
    struct Case
    {
        const char* name;
        std::optional<testserver::Response> answer;
        int code;
        std::string message;
        Ids names;
    } cases[] = {
        {"the router's lobbies", std::nullopt, 0, "ok", {"L"}},
        {"500 but readable", answerOf(500, R"({"lobbyRooms":[{"name":"X"}]})"), 0, "ok", {"X"}},
        {"empty", answerOf(200, R"({"lobbyRooms":[]})"), 0, "ok", {}},
        {"not JSON",
         answerOf(200, "<html>"),
         7,
         "An error occurred while interpreting the message from the server",
         {}},
        {"dropped",
         answerOf(200, std::string(4000, ' '), 10),
         7,
         "An unexpected error occurred while retrieving the lobbies.",
         {}},
    };
    for (const Case& c : cases)
    {
        if (c.answer)
            server().script("GET", "/matchmaking/1.0/lobby", *c.answer);
        std::optional<OnlineMatchmaker::Response> r;
        Ids names;
        int calls = 0;
        matchmaker.fetchLobbies(
            [&](const OnlineMatchmaker::Response& x, const Ids& n)
            {
                r = x;
                names = n;
                ++calls;
            });
        ASSERT_TRUE(pumpUntil([&] { return r.has_value(); })) << c.name;
        hxn::Services::pumpUntil([] { return false; }, 50);
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(r->code, c.code) << c.name;
        EXPECT_EQ(r->message, c.message) << c.name;
        EXPECT_EQ(names, c.names) << c.name;
    }
}

TEST_F(MatchmakingE2eTest, JoinOutcomesFollowTheStatus)
{
    OnlineMatchmaker matchmaker(a.session);
    struct Case
    {
        const char* name;
        testserver::Response answer;
        int code;
        std::string message;
        Ids ids;
        std::string flowId;
    } cases[] = {
        {"400", answerOf(400, "{}"), 2, "The lobby name was invalid", {}, ""},
        {"404", answerOf(404, "{}"), 3, "There were no other players to match with in the lobby", {}, ""},
        {"500",
         answerOf(500, "{}"),
         7,
         "An unexpected error occurred while attempting to join the lobby.",
         {},
         ""},
        {"200 without flow", answerOf(200, R"({"accounts":[{"id":"p"}]})"), 0, "ok", {"p"}, ""},
        {"200 with a flow",
         answerOf(200, R"({"flow":{"flowId":"F9"},"accounts":[{"id":"p"},{"id":"q"}]})"),
         0,
         "ok",
         {"p", "q"},
         "F9"},
        {"200 without accounts",
         answerOf(200, R"({"flow":{"flowId":"F9"}})"),
         7,
         "An error occurred while interpreting the message from the server",
         {},
         "F9"},
        {"200 not JSON",
         answerOf(200, "nope"),
         7,
         "An error occurred while interpreting the message from the server",
         {},
         ""},
    };
    for (const Case& c : cases)
    {
        server().script("POST", "/matchmaking/1.0/lobby/S/match", c.answer);
        JoinOutcome o;
        matchmaker.joinLobby("S", 30, o.callback());
        ASSERT_TRUE(pumpUntil([&] { return o.response.has_value(); })) << c.name;
        EXPECT_EQ(o.response->code, c.code) << c.name;
        EXPECT_EQ(o.response->message, c.message) << c.name;
        EXPECT_EQ(o.ids, c.ids) << c.name;
        EXPECT_EQ(o.flowId, c.flowId) << c.name;
    }
    const auto posts = server().requests("/matchmaking/1.0/lobby/S/match");
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().body, R"({"timeout":30000})");

    // Too long a wait is refused first, even while a join is pending.
    JoinOutcome pending, tooLong, second;
    matchmaker.joinLobby("L", 2, pending.callback());
    matchmaker.joinLobby("L", 40, tooLong.callback());
    matchmaker.joinLobby("L", 2, second.callback());
    ASSERT_TRUE(pumpUntil([&] { return tooLong.response && second.response; }));
    EXPECT_EQ(tooLong.response->code, 5);
    EXPECT_EQ(tooLong.response->message,
              "Timeout value 40 is not valid. The maximum allowed timeout is 30 seconds.");
    EXPECT_EQ(second.response->code, 6);
    EXPECT_EQ(second.response->message, "This instance has already joined or is currently joining a lobby");
    EXPECT_FALSE(pending.response);
    ASSERT_TRUE(pumpUntil([&] { return router.lobbyWaiting("L") == 1; }));

    // Leaving the lobby cancels the pending join; a second leave meanwhile is refused.
    std::optional<OnlineMatchmaker::Response> left, leftAgain;
    matchmaker.leaveLobby("L", [&](const OnlineMatchmaker::Response& r) { left = r; });
    matchmaker.leaveLobby("L", [&](const OnlineMatchmaker::Response& r) { leftAgain = r; });
    ASSERT_TRUE(pumpUntil([&] { return left && leftAgain && pending.response; }));
    EXPECT_EQ(leftAgain->code, 6);
    EXPECT_EQ(leftAgain->message, "This instance is already leaving a lobby");
    EXPECT_EQ(left->code, 0);
    EXPECT_EQ(left->message, "ok");
    EXPECT_EQ(pending.response->code, 1);
    EXPECT_EQ(pending.response->message, "The request was canceled");
    EXPECT_EQ(server().requests("/matchmaking/1.0/lobby/L/cancel").size(), 1u);
    roadtest::writeAnswerCorpus(server().answers("/matchmaking"), "matchmaking_answers", "lobby");
}

TEST_F(MatchmakingE2eTest, LeaveOutcomesQuoteTheAnswer)
{
    OnlineMatchmaker matchmaker(a.session);
    struct Case
    {
        const char* name;
        std::optional<testserver::Response> answer;
        int code;
        std::string message;
    } cases[] = {
        {"not waiting", std::nullopt, 2, "The player was not in the lobby or the lobby doesn't exist"},
        {"500", answerOf(500, "busy"), 7,
         "An unexpected error occurred while leaving a lobby. Error message was: 'busy'. HTTP Response code "
         "was: 500"},
        {"long body", answerOf(502, std::string(3000, 'b')), 7,
         "An unexpected error occurred while leaving a lobby. Error message was: '" + std::string(1024, 'b') +
             "...'. HTTP Response code was: 502"},
    };
    for (const Case& c : cases)
    {
        if (c.answer)
            server().script("GET", "/matchmaking/1.0/lobby/L/cancel", *c.answer);
        std::optional<OnlineMatchmaker::Response> r;
        matchmaker.leaveLobby("L", [&](const OnlineMatchmaker::Response& x) { r = x; });
        ASSERT_TRUE(pumpUntil([&] { return r.has_value(); })) << c.name;
        EXPECT_EQ(r->code, c.code) << c.name;
        EXPECT_EQ(r->message, c.message) << c.name;
    }
    server().removeRoute("GET", "/matchmaking/1.0/lobby/L/cancel");

    // An empty lobby name goes straight into the path: "lobby//match", which the service refuses.
    JoinOutcome empty;
    matchmaker.joinLobby("", 1, empty.callback());
    ASSERT_TRUE(pumpUntil([&] { return empty.response.has_value(); }));
    EXPECT_EQ(empty.response->code, 2);
    bool seen = false;
    for (const auto& r : server().requests())
        seen = seen || r.target == "/matchmaking/1.0/lobby//match";
    EXPECT_TRUE(seen);
}

TEST_F(MatchmakingE2eTest, DestroyingTheMatchmakerCancelsItsPendingJoinSilently)
{
    JoinOutcome o;
    {
        OnlineMatchmaker matchmaker(a.session);
        matchmaker.joinLobby("L", 20, o.callback());
        ASSERT_TRUE(pumpUntil([&] { return router.lobbyWaiting("L") == 1; }));
    }
    ASSERT_TRUE(pumpUntil([&] { return server().requests("/matchmaking/1.0/lobby/L/cancel").size() == 1; }));
    hxn::Services::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(o.calls, 0);

    // Without a lobby name nothing is cancelled.
    server().clearRequests();
    server().script("POST", "/matchmaking/1.0/lobby//match",
                    []
                    {
                        testserver::Response r = answerOf(404, "{}");
                        r.stallBeforeHeadersMs = 500;
                        return r;
                    }());
    {
        OnlineMatchmaker matchmaker(a.session);
        matchmaker.joinLobby("", 1, o.callback());
        ASSERT_TRUE(pumpUntil([&] { return !server().requests("/matchmaking/1.0/lobby//match").empty(); }));
    }
    hxn::Services::pumpUntil([] { return false; }, 200);
    for (const auto& r : server().requests())
        EXPECT_EQ(r.path.find("/cancel"), std::string::npos) << r.path;
    EXPECT_EQ(o.calls, 0);
}

// The cancel of a destroyed matchmaker is awaited at the process's exit: a server that never answers it
// must not hold the exit past the cancel's own deadline.
TEST_F(MatchmakingE2eTest, TheDetachedCancelEndsAtItsDeadlineWhenTheServerStalls)
{
    server().script("GET", "/matchmaking/1.0/lobby/L/cancel",
                    []
                    {
                        testserver::Response r = answerOf(200, "{}");
                        r.stallBeforeHeadersMs = 120000;
                        return r;
                    }());
    JoinOutcome o;
    {
        OnlineMatchmaker matchmaker(a.session);
        matchmaker.joinLobby("L", 20, o.callback());
        ASSERT_TRUE(pumpUntil([&] { return router.lobbyWaiting("L") == 1; }));
    }
    ASSERT_TRUE(pumpUntil([&] { return server().requests("/matchmaking/1.0/lobby/L/cancel").size() == 1; }));
    // Well before the services' 30 s default time-out, well after the cancel's 5 s.
    const auto start = std::chrono::steady_clock::now();
    while (hxn::TaskDispatcher::getDeferredDeletionCount() != 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(15))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(hxn::TaskDispatcher::getDeferredDeletionCount(), 0u);
    server().releaseStalls();
    EXPECT_EQ(o.calls, 0);
}

TEST_F(MatchmakingE2eTest, TimedOutRequestsGiveCodeFour)
{
    // A long poll stalled past its request timeout (0 s of waiting plus the 5 s margin).
    router.setLobbyStallMs(7000);
    OnlineMatchmaker matchmaker(a.session);
    JoinOutcome o;
    matchmaker.joinLobby("L", 0, o.callback());
    ASSERT_TRUE(pumpUntil([&] { return o.response.has_value(); }));
    EXPECT_EQ(o.response->code, 4);
    EXPECT_EQ(o.response->message, "HTTP Request timed out. Matchmaking service unreachable");
    router.setLobbyStallMs(0);
    server().releaseStalls();

    // The lobby list and the leave use the service core's default time-out.
    const int savedTimeout = hxn::core::AsyncHttpClient::getDefaultTimeout();
    hxn::Services::setNetworkTimeout(300);
    testserver::Response slow = answerOf(200, R"({"lobbyRooms":[]})");
    slow.stallBeforeHeadersMs = 2000;
    server().script("GET", "/matchmaking/1.0/lobby", slow);
    server().script("GET", "/matchmaking/1.0/lobby/L/cancel", slow);
    std::optional<OnlineMatchmaker::Response> lobbies, left;
    matchmaker.fetchLobbies([&](const OnlineMatchmaker::Response& r, const Ids&) { lobbies = r; });
    matchmaker.leaveLobby("L", [&](const OnlineMatchmaker::Response& r) { left = r; });
    const bool done = pumpUntil([&] { return lobbies && left; });
    hxn::Services::setNetworkTimeout(savedTimeout);
    server().releaseStalls();
    ASSERT_TRUE(done);
    EXPECT_EQ(lobbies->code, 4);
    EXPECT_EQ(left->code, 4);
    EXPECT_EQ(left->message, "HTTP Request timed out. Matchmaking service unreachable");
}

} // namespace
