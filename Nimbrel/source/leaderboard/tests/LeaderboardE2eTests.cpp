// The leaderboard against the fake cloud over HTTPS: scores queued offline and delivered enciphered in one
// POST that the server deciphers with OpenSSL, failed and refused batches, the score cache as the fallback
// of fetchScore, encoded levels, the fetches' requests and answers, and the cache file of each account.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/leaderboard/Leaderboard.h"
#include "Nimbrel/source/leaderboard/LeaderboardJson.h"
#include "Nimbrel/source/session/LocalStorage.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/CloudSessionTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{

using hxn::Leaderboard;
using Route = testserver::TestServer::CloudRoute;
using Score = Leaderboard::Score;
using Result = Leaderboard::Result;
using roadtest::pumpUntil;

// A registered session seen through a gate: while logged out it reports no access token, and the account
// it reports can be switched.
class GatedIdentity : public hxn::IdentitySessionBase
{
public:
    // m_session is declared before m_account and is therefore initialised first. The account must
    // be read through the member, because the parameter of the same purpose has already been moved
    // from. The session must not be null.
    explicit GatedIdentity(std::shared_ptr<hxn::Session> session)
        : m_session(std::move(session)), m_account(m_session->getAccountId())
    {
    }
    void setLoggedIn(bool loggedIn) { m_loggedIn = loggedIn; }
    // Changes only what the gate reports; the wrapped session, its token and its player id stay
    // those of the real account.
    void setAccount(const std::string& account)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_account = account;
    }
    std::vector<std::string> getHttpHeaders() override { return m_session->getHttpHeaders(); }
    std::string getPlayerId() override { return m_session->getPlayerId(); }
    // Returns a copy made under the lock, so a caller never holds a reference to a string that
    // setAccount() may be replacing.
    std::string getAccountId() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_account;
    }
    std::string getAccessTokenString() override
    {
        // An empty token is how the service sees a logged-out player. The real session stays
        // logged in, so setLoggedIn(true) restores access at once without a new login.
        return m_loggedIn ? m_session->getAccessTokenString() : "";
    }
    const hxn::IdentitySessionParameters& getParameters() const override
    {
        return m_session->getParameters();
    }
    // Hands out the wrapped session, not the gate.
    const hxn::IdentitySessionBase* sessionIdentity() const override { return m_session.get(); }

private:
    std::shared_ptr<hxn::Session> m_session;
    // Atomic because the test flips it while the service may be reading the token.
    std::atomic<bool> m_loggedIn{true};
    // Guards m_account alone; the other calls go straight to the session.
    std::mutex m_mutex;
    std::string m_account;
};

// Collects what one asynchronous call reports: a single result, a list or an error code. The
// callbacks capture `this`, so an Outcome must stay where it is, neither moved nor destroyed,
// until the call it was handed to has reported.
struct Outcome
{
    std::optional<Result> result;
    std::optional<std::vector<Result>> results;
    std::optional<int> error;
    // True as soon as any callback has fired; an empty result list counts too, since the optional
    // is then set.
    bool done() const { return result || results || error; }
    Leaderboard::ResultCallback one()
    {
        return [this](const Result& r) { result = r; };
    }
    Leaderboard::ResultsCallback many()
    {
        return [this](const std::vector<Result>& r) { results = r; };
    }
    Leaderboard::ErrorCallback failure()
    {
        return [this](Leaderboard::ErrorCode code) { error = int(code); };
    }
};

Score scoreOf(const std::string& level, int64_t points)
{
    // The account id stays empty. The points have to be set because the default of -1 is refused
    // on submission.
    Score s(level);
    s.setPoints(points);
    return s;
}

class LeaderboardE2e : public roadtest::CloudSessionTest
{
protected:
    void SetUp() override
    {
        CloudSessionTest::SetUp();
        // The base set-up can end without a session; the gate would dereference it, so identity
        // and board then stay null.
        if (!session)
            return;
        identity = std::make_shared<GatedIdentity>(session);
        board = std::make_unique<Leaderboard>(identity);
    }
    void TearDown() override
    {
        // The service goes first, so it is gone before the answers are collected, the log is read
        // and the identity is released.
        board.reset();
        roadtest::writeAnswerCorpus(server().answers("/leaderboard/"), "leaderboard_result",
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Taken while the session still exists, for the log check below; the base class is torn
        // down last.
        const std::string token = session ? session->getAccessTokenString() : std::string();
        identity.reset();
        // No logged message may contain the access token. The test for an empty token is needed
        // because find("") matches at position 0 and would fail on every message.
        for (const auto& entry : log.entries())
            EXPECT_TRUE(token.empty() || entry.message.find(token) == std::string::npos) << entry.message;
        CloudSessionTest::TearDown();
    }
    static Outcome run(const std::function<void(Outcome&)>& start)
    {
        return roadtest::runToOutcome<Outcome>(start);
    }
    Outcome top(const std::string& level, uint32_t amount = 10)
    {
        // The lambda refers to this call's arguments, which stay valid because run() returns only
        // once it has an outcome to give.
        return run([&](Outcome& o) { board->fetchTopScores(level, amount, o.many(), o.failure()); });
    }
    Outcome own(const std::string& level)
    {
        return run([&](Outcome& o) { board->fetchScore(level, o.one(), o.failure()); });
    }
    // The queued scores of an account's cache file.
    static std::vector<Score> queuedInFile(const std::string& account)
    {
        // Reads the file through a separate storage object named after the account, so it checks
        // what was really saved and not what the service holds in memory.
        hxn::LocalStorage storage("corvane_game_scores_" + account);
        // scoreCacheFromJson() throws for an empty text, so an account with nothing saved is
        // answered here as an empty queue.
        if (storage.getData().empty())
            return {};
        return hxn::leaderboard::scoreCacheFromJson(storage.getData()).scoresToSend;
    }
    // A score delivered before the next step: a fetch waits only for scores still queued, not for a
    // delivery already in flight.
    void deliver(const Score& score)
    {
        bool delivered = false;
        board->submitScore(
            score, [&] { delivered = true; }, [](Leaderboard::ErrorCode c) { ADD_FAILURE() << c; });
        // ASSERT_TRUE leaves only this helper, not the test that called it.
        ASSERT_TRUE(pumpUntil([&] { return delivered; }));
    }
    std::string player() const { return session->getAccountId(); }
    // Counts requests that reached the server, whatever answer they got, so refused and failed
    // batches are included.
    size_t scorePosts() const { return server().cloudRequests(Route::LeaderboardScore).size(); }

    roadtest::LogRecorder log;
    std::shared_ptr<GatedIdentity> identity;
    std::unique_ptr<Leaderboard> board;
};

// Covers the offline path from end to end: scores are queued and saved without a token, and the
// first fetch after login sends them all before it reports its own result.
TEST_F(LeaderboardE2e, ScoresWithoutATokenWaitInTheFileAndLeaveInOnePostAfterLogin)
{
    identity->setLoggedIn(false);
    std::vector<std::string> order;
    Score first = scoreOf("1-1", 10);
    first.setProperty("car", "red");
    board->submitScore(first, [&] { order.push_back("first"); }, {});
    // Two scores share one callback, so "list" must show up once in `order`. The 0 points also
    // show that zero is a valid score, unlike -1.
    board->submitScores({scoreOf("1-2", 0), scoreOf("1-3", 4)}, [&] { order.push_back("list"); }, {});
    const Outcome offline = top("1-1");
    EXPECT_TRUE(offline.error) << "no token: the fetch cannot be sent";
    EXPECT_EQ(scorePosts(), 0u);
    // Three scores wait in the file: the single one and the two from the list, in submission order
    // and with their properties.
    const std::vector<Score> waiting = queuedInFile(player());
    ASSERT_EQ(waiting.size(), 3u);
    EXPECT_EQ(waiting[0].getProperty("car"), "red");

    identity->setLoggedIn(true);
    const Outcome online = top("1-1");
    // Added after the fetch has returned, so "first" and "list" standing before it prove that the
    // deliveries reported earlier.
    order.push_back("fetch");
    ASSERT_TRUE(online.results) << online.error.value_or(-1);
    EXPECT_EQ(scorePosts(), 1u) << "one POST for every queued score";
    const auto submitted = server().submittedScores();
    ASSERT_EQ(submitted.size(), 3u);
    EXPECT_EQ(submitted[0].level, "1-1");
    EXPECT_EQ(submitted[0].points, 10);
    // The keys are sorted, hence "car" before "points", and the property is a String while the
    // points remain a Number.
    EXPECT_EQ(submitted[0].score, R"({"car":"red","points":10})");
    EXPECT_EQ(submitted[1].level, "1-2");
    EXPECT_EQ(submitted[2].level, "1-3");
    EXPECT_EQ(submitted[2].playerId, player());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "list", "fetch"}))
        << "deliveries report before the fetch";
    // The answer already contains the score that was queued a moment before, which shows that the
    // POST was handled ahead of the fetch.
    ASSERT_EQ(online.results->size(), 1u);
    EXPECT_EQ((*online.results)[0].getRank(), 1);
    EXPECT_EQ((*online.results)[0].getScore().getPoints(), 10);
    EXPECT_TRUE(queuedInFile(player()).empty());
    const auto posted = server().cloudRequests(Route::LeaderboardScore);
    EXPECT_EQ(posted[0].header("EM"), "1");
    // The level name would be readable in a plain JSON body, so its absence shows that the body
    // was not sent as written.
    EXPECT_EQ(posted[0].body.find("1-1"), std::string::npos) << "the body is enciphered";
}

// A delivery that fails without being refused reports Unavailable, but the score stays queued and
// goes out with the next operation.
TEST_F(LeaderboardE2e, FailedDeliveriesRequeueTheScores)
{
    struct Case
    {
        const char* name;
        testserver::TestServer::CloudAnswer answer;
    };
    // An answer of 204 counts as a failed delivery here, like the two server errors and the
    // connection dropped during the body.
    const Case cases[] = {
        {"503", {503, "{}", 0, false}},
        {"500", {500, "{}", 0, false}},
        {"204", {204, "", 0, false}},
        {"drop mid-body", {200, std::string(512, ' '), 0, true}},
    };
    int level = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Scripts a single answer, so the retry made by the later fetch meets the server's normal
        // handling.
        server().scriptCloudAnswers(Route::LeaderboardScore, {c.answer});
        // A new level for each case, "r-1" to "r-4", so the fetch below finds exactly one score
        // and not those left by earlier cases.
        const std::string name = "r-" + std::to_string(++level);
        std::optional<int> error;
        int delivered = 0;
        board->submitScore(
            scoreOf(name, 3), [&] { ++delivered; }, [&](Leaderboard::ErrorCode e) { error = int(e); });
        ASSERT_TRUE(pumpUntil([&] { return error.has_value(); }));
        EXPECT_EQ(error, std::optional<int>(Leaderboard::Unavailable));
        // Polled and not read once, so the test does not rely on the file being written before the
        // error callback runs.
        ASSERT_TRUE(pumpUntil([&] { return queuedInFile(player()).size() == 1; }))
            << "the score stays queued and saved";
        const Outcome after = top(name);
        ASSERT_TRUE(after.results) << after.error.value_or(-1);
        ASSERT_EQ(after.results->size(), 1u) << "delivered by the next operation";
        // The score has already reported its error, so the later successful delivery must not call
        // the success callback as well.
        EXPECT_EQ(delivered, 0) << "a score reports once";
        EXPECT_TRUE(queuedInFile(player()).empty());
    }
}

TEST_F(LeaderboardE2e, ARefusedBatchDropsOnlyItselfAndALaterScoreIsDeliveredNext)
{
    // The refusal is held back until releaseStalls(), which leaves time to submit a second score
    // while the first batch is still in flight.
    server().scriptCloudAnswers(Route::LeaderboardScore, {{400, R"({"error":"bad"})", 60000, false}});
    std::optional<int> refused;
    board->submitScore(scoreOf("a", 1), {}, [&](Leaderboard::ErrorCode e) { refused = int(e); });
    // Waits until the POST has reached the server; logging out earlier could leave "a" in the
    // queue together with "b".
    ASSERT_TRUE(pumpUntil([&] { return scorePosts() == 1; }));
    // While the first batch is in flight the player is logged out: the next score waits in the queue.
    identity->setLoggedIn(false);
    bool laterDelivered = false;
    std::optional<int> laterError;
    board->submitScore(
        scoreOf("b", 2), [&] { laterDelivered = true; },
        [&](Leaderboard::ErrorCode e) { laterError = int(e); });
    server().releaseStalls();
    ASSERT_TRUE(pumpUntil([&] { return refused.has_value(); }));
    // A 400 is final: the batch is dropped and not queued again, in contrast to the Unavailable
    // cases of the test before.
    EXPECT_EQ(refused, std::optional<int>(Leaderboard::InvalidRequest));
    // Only "b" is left, so dropping the refused batch removed its own score and not the whole
    // queue.
    const std::vector<Score> left = queuedInFile(player());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].getLevel(), "b");
    identity->setLoggedIn(true);
    // The fetch is what triggers the delivery of "b"; logging in alone is not relied on here.
    const Outcome after = top("b");
    ASSERT_TRUE(after.results);
    EXPECT_TRUE(laterDelivered);
    EXPECT_FALSE(laterError);
    const auto submitted = server().submittedScores();
    // The refused "a" was never recorded by the server, so the one submitted score must be "b".
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0].level, "b");
}

TEST_F(LeaderboardE2e, FetchScoreFallsBackToTheCacheWhileTheServerIsDown)
{
    // Another player with 50 points puts the 40 of this player at rank 2, a value that cannot be
    // mistaken for the default -1 or for a first place.
    server().plantLeaderboardScore("someone-else", "2-1", 50);
    deliver(scoreOf("2-1", 40));
    // This successful fetch fills the cache that the cases below fall back on.
    const Outcome fetched = own("2-1");
    ASSERT_TRUE(fetched.result) << fetched.error.value_or(-1);
    EXPECT_EQ(fetched.result->getRank(), 2);
    EXPECT_EQ(fetched.result->getScore().getPoints(), 40);
    EXPECT_EQ(fetched.result->getScore().getAccountId(), player());

    struct Case
    {
        const char* name;
        testserver::TestServer::CloudAnswer answer;
        std::optional<int> error; // empty: the cached result
    };
    // The cached result stands in when the answer is lost, is a server error, cannot be parsed or
    // holds no score. A 404 or 400 is a definite answer about the request, so it is reported even
    // though a cached result exists.
    const Case cases[] = {
        {"dropped", {200, "", 0, true}, std::nullopt},
        {"500", {500, "{}", 0, false}, std::nullopt},
        {"scores not an array", {200, R"({"scores":{}})", 0, false}, std::nullopt},
        {"empty scores", {200, R"({"scores":[]})", 0, false}, std::nullopt},
        {"404", {404, "{}", 0, false}, int(Leaderboard::NotFound)},
        {"400", {400, "{}", 0, false}, int(Leaderboard::InvalidRequest)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server().scriptCloudAnswers(Route::LeaderboardFetch, {c.answer});
        const Outcome o = own("2-1");
        // Compares optionals, so an empty expectation also requires that no error was reported.
        EXPECT_EQ(o.error, c.error);
        if (!c.error)
        {
            ASSERT_TRUE(o.result);
            EXPECT_EQ(o.result->getRank(), 2);
            EXPECT_EQ(o.result->getScore().getPoints(), 40);
        }
    }
    server().scriptCloudAnswers(Route::LeaderboardFetch, {{500, "{}", 0, false}});
    // With nothing cached for the level, the same 500 surfaces as RequestFailed.
    const Outcome uncached = own("never-fetched");
    EXPECT_EQ(uncached.error, std::optional<int>(Leaderboard::RequestFailed));

    // A new service on the same account answers from the file.
    board = std::make_unique<Leaderboard>(identity);
    // The answer is cut off, so the new service can only have the 40 points from the file saved by
    // the previous one.
    server().scriptCloudAnswers(Route::LeaderboardFetch, {{200, "", 0, true}});
    const Outcome restarted = own("2-1");
    ASSERT_TRUE(restarted.result);
    EXPECT_EQ(restarted.result->getScore().getPoints(), 40);
}

TEST_F(LeaderboardE2e, ALevelWithASpaceAndASlashReachesTheServerEncoded)
{
    deliver(scoreOf("a b/c", 9));
    const Outcome fetched = own("a b/c");
    ASSERT_TRUE(fetched.result) << fetched.error.value_or(-1);
    // The level in the result is the caller's own text, not the encoded form from the address.
    EXPECT_EQ(fetched.result->getScore().getLevel(), "a b/c");
    const auto requests = server().cloudRequests(Route::LeaderboardFetch);
    ASSERT_EQ(requests.size(), 1u);
    // The space becomes %20 and the slash %2F; a bare slash would split the level into two path
    // segments.
    EXPECT_EQ(requests[0].target, "/leaderboard/1.0/level-a%20b%2Fc");
}

TEST_F(LeaderboardE2e, FetchesSendTheirQueriesAndRefuseBadArguments)
{
    server().plantLeaderboardScore("p-a", "m", 30);
    server().plantLeaderboardScore("p-b", "m", 20);
    server().plantLeaderboardScore("p-c", "m", 10);
    // Gives the ranking used throughout this test: p-a 30, this player 25, p-b 20, p-c 10.
    deliver(scoreOf("m", 25));

    const Outcome friends = run(
        [&](Outcome& o) {
            board->fetchScores({"p-c", "p-a"}, "m", o.many(), o.failure());
        });
    ASSERT_TRUE(friends.results);
    ASSERT_EQ(friends.results->size(), 2u);
    // p-c comes first although it ranks fourth: the results follow the order of the requested ids,
    // not the ranking.
    EXPECT_EQ((*friends.results)[0].getScore().getAccountId(), "p-c");
    EXPECT_EQ((*friends.results)[0].getRank(), 4);
    // An empty list of players is a valid request that still goes to the server, as the second
    // recorded query shows.
    const Outcome nobody = run([&](Outcome& o) { board->fetchScores({}, "m", o.many(), o.failure()); });
    ASSERT_TRUE(nobody.results);
    EXPECT_TRUE(nobody.results->empty());
    const auto queries = server().cloudRequests(Route::LeaderboardQuery);
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].body, R"({"query":{"ids":["p-c","p-a"]},"type":"friends"})");
    EXPECT_EQ(queries[1].body, R"({"query":{"ids":[]},"type":"friends"})");

    // Offset -1 starts one place above this player, so two results are p-a and the player.
    const Outcome around = run([&](Outcome& o) { board->matchmake("m", -1, 2, o.many(), o.failure()); });
    ASSERT_TRUE(around.results);
    ASSERT_EQ(around.results->size(), 2u);
    EXPECT_EQ((*around.results)[0].getScore().getAccountId(), "p-a");
    EXPECT_EQ((*around.results)[1].getScore().getAccountId(), player());
    // Only the request matters for this call and the next, so their outcomes are ignored. An
    // offset of 0 is left out of the query, while a negative one is sent.
    run([&](Outcome& o) { board->matchmake("m", 0, 1, o.many(), o.failure()); });
    run([&](Outcome& o) { board->matchmake("m", -5, 3, o.many(), o.failure()); });
    const auto matches = server().cloudRequests(Route::LeaderboardMatch);
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].query, "amount=2&offset=-1");
    EXPECT_EQ(matches[1].query, "amount=1");
    EXPECT_EQ(matches[2].query, "amount=3&offset=-5");

    const Outcome best = top("m", 2);
    ASSERT_TRUE(best.results);
    ASSERT_EQ(best.results->size(), 2u);
    EXPECT_EQ((*best.results)[1].getRank(), 2);

    struct Refused
    {
        const char* name;
        std::function<void(Outcome&)> start;
    };
    // Each case breaks one argument rule. Score("m") keeps its default of -1 points, which is what
    // makes it invalid.
    const Refused refused[] = {
        {"fetchScore empty level", [&](Outcome& o) { board->fetchScore("", o.one(), o.failure()); }},
        {"fetchScores empty level",
         [&](Outcome& o) { board->fetchScores({"x"}, "", o.many(), o.failure()); }},
        {"matchmake amount 0", [&](Outcome& o) { board->matchmake("m", 0, 0, o.many(), o.failure()); }},
        {"top amount 0", [&](Outcome& o) { board->fetchTopScores("m", 0, o.many(), o.failure()); }},
        {"score points -1", [&](Outcome& o) { board->submitScore(Score("m"), {}, o.failure()); }},
        {"score empty level", [&](Outcome& o) { board->submitScore(scoreOf("", 3), {}, o.failure()); }},
        {"empty list", [&](Outcome& o) { board->submitScores({}, {}, o.failure()); }},
    };
    // Counts requests on all routes, so the comparison after the loop shows that bad arguments are
    // refused locally.
    const size_t before = server().requestCount();
    for (const Refused& r : refused)
        EXPECT_EQ(run(r.start).error, std::optional<int>(Leaderboard::InvalidRequest)) << r.name;
    EXPECT_EQ(server().requestCount(), before) << "nothing refused is sent";

    struct Failed
    {
        const char* name;
        testserver::TestServer::CloudAnswer answer;
        int error;
    };
    // A list fetch has no cache to fall back on: "m" was fetched successfully above, yet a 500 or
    // a malformed answer still ends in RequestFailed.
    for (const Failed& f :
         {Failed{"500", {500, "{}", 0, false}, Leaderboard::RequestFailed},
          Failed{"no scores", {200, "{}", 0, false}, Leaderboard::RequestFailed},
          Failed{"not an array", {200, R"({"scores":3})", 0, false}, Leaderboard::RequestFailed},
          Failed{"404", {404, "{}", 0, false}, Leaderboard::NotFound},
          Failed{"400", {400, "{}", 0, false}, Leaderboard::InvalidRequest},
          Failed{"dropped", {200, "", 0, true}, Leaderboard::RequestFailed}})
    {
        server().scriptCloudAnswers(Route::LeaderboardTop, {f.answer});
        EXPECT_EQ(top("m").error, std::optional<int>(f.error)) << f.name;
    }
}

TEST_F(LeaderboardE2e, EachAccountsFileHoldsOnlyItsOwnScores)
{
    // Logged out, so the scores can only go to the files and none leaves before the check.
    identity->setLoggedIn(false);
    const std::string first = player();
    board->submitScore(scoreOf("x", 1), {}, {});
    // Waits until "x" is saved before the account changes, so the score is certain to have been
    // filed under the first account.
    ASSERT_TRUE(pumpUntil([&] { return queuedInFile(first).size() == 1; }));
    identity->setAccount("other-account");
    board->submitScore(scoreOf("y", 2), {}, {});
    ASSERT_TRUE(pumpUntil([&] { return queuedInFile("other-account").size() == 1; }));
    EXPECT_EQ(queuedInFile("other-account")[0].getLevel(), "y");
    // Read again after the switch: saving for the second account must leave the first account's
    // file untouched.
    ASSERT_EQ(queuedInFile(first).size(), 1u);
    EXPECT_EQ(queuedInFile(first)[0].getLevel(), "x");
    // The account is restored before the login, so the token never appears together with
    // "other-account".
    identity->setAccount(first);
    identity->setLoggedIn(true);
    ASSERT_TRUE(top("x").results);
    const auto submitted = server().submittedScores();
    ASSERT_EQ(submitted.size(), 1u) << "only the first account's score leaves under its token";
    EXPECT_EQ(submitted[0].level, "x");
    // The other account's score was not sent and not lost; it still waits in its own file.
    EXPECT_EQ(queuedInFile("other-account").size(), 1u);
}

// Needs no server or session, hence the plain TEST without the fixture.
TEST(LeaderboardService, RefusesAMissingIdentity)
{
    try
    {
        Leaderboard board(nullptr);
        // FAIL() records the failure and returns without throwing, so the catch below cannot hide
        // it.
        FAIL() << "constructed";
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_EQ(std::string(e.what()), "Leaderboard::Leaderboard: Invalid 'identity' argument.");
        EXPECT_EQ(e.getErrorCode(), -1);
    }
}

} // namespace
