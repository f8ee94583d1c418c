// The session against the fake cloud of the local test server, over HTTPS: register, login, restore and
// the token's renewal, with the server checking env, signature and credentials on its own.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/ServerLogger.h"
#include "Nimbrel/source/core/TestDevice.h"
#include "Nimbrel/source/session/GameCenterNetworkCredentialsBuilder.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"
#include "platform/gamekit/GameKit.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <thread>

namespace
{

using Route = testserver::TestServer::CloudRoute;
using roadtest::pumpUntil;

// Collects the result of one initialisation. Both callbacks point back to this object, so it must
// stay in place until one of them has run.
struct Outcome
{
    bool succeeded = false;
    // Optional because 0 is a real code, ErrorInvalidRequest; a plain number could not tell it
    // from no error.
    std::optional<int> error;
    bool done() const { return succeeded || error.has_value(); }
    hxn::Session::SuccessCallback success()
    {
        return [this] { succeeded = true; };
    }
    hxn::Session::ErrorCallback failure()
    {
        return [this](hxn::Session::ErrorCode code) { error = int(code); };
    }
};

// Every test talks to the one server shared through nettest::server(), so its scripted answers and
// recorded requests are cleared before each test. The helpers return plain outcomes, which lets a
// test assert on refusals as easily as on success.
class SessionE2eTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().clearRequests();
    }
    void TearDown() override
    {
        // Log uploads are finished first, while the server still answers, so that none of them
        // turns up among the requests of the next test. Held answers are let go before the routes
        // are reset.
        hxn::ServerLogger::getInstance().flush(false);
        hxn::ServerLogger::getInstance().waitForUploads();
        server().releaseStalls();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    // The default secret is the one the server's verifier accepts; a test passes another to be
    // refused. Every session gets the same server, so a later one can meet the player of an
    // earlier one.
    static std::shared_ptr<hxn::Session> newSession(const std::string& secret = "secret")
    {
        return std::make_shared<hxn::Session>(roadtest::parametersFor(server().httpsUrl(""), secret));
    }
    // Runs one initialisation to its callback.
    static Outcome run(const std::function<void(Outcome&)>& start)
    {
        Outcome outcome;
        start(outcome);
        EXPECT_FALSE(outcome.done()) << "never inside the call";
        EXPECT_TRUE(pumpUntil([&] { return outcome.done(); }));
        return outcome;
    }
    static Outcome registerPlayer(hxn::Session& session)
    {
        return run([&](Outcome& o) { session.registerPlayer(o.success(), o.failure()); });
    }
    static Outcome login(hxn::Session& session, const hxn::NetworkCredentials& credentials)
    {
        return run([&](Outcome& o) { session.login(credentials, o.success(), o.failure()); });
    }
};

TEST_F(SessionE2eTest, RegisterIsVerifiedAndOpensTheSessionWithTheServersPlayerAndLevel)
{
    // The second value is the token's lifetime in seconds; the checks on getExpiresAt() below
    // expect it as 60000 milliseconds.
    server().setSessionAnswer("DEBUG", 60);
    auto session = newSession();
    // The header line is there before any token is, with an empty value.
    EXPECT_EQ(session->getHttpHeaders()[0], "Tazel-Access-Token: ");
    EXPECT_EQ(session->getCurrentPlayer()->getPlayerId(), "") << "the placeholder before";
    const Outcome outcome = registerPlayer(*session);
    ASSERT_TRUE(outcome.succeeded) << outcome.error.value_or(-1);
    EXPECT_TRUE(server().verifierFaults().empty());

    const auto sent = server().cloudRequests(Route::SessionRegister);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].hasHeader("Tazel-Access-Token")) << "session requests carry no session lines";
    const util::JSON body = util::JSON::parse(sent[0].body);
    // Exactly two members, the signature being one of them: anything extra in the request body
    // would fail here.
    EXPECT_EQ(body.getObject().size(), 2u);
    EXPECT_EQ(body["signature"].getString().size(), 43u);
    // Signing the same parameters again gives the same text, so the signature depends only on the
    // secret and the environment.
    EXPECT_EQ(hxn::Session::signEnvironment("secret", hxn::Session::buildEnvironment(session->getParameters())),
              body["signature"].getString());

    const std::string playerId = session->getCurrentPlayer()->getPlayerId();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(playerId.rfind("player-", 0), 0u);
    EXPECT_FALSE(server().playerJson(playerId).empty());
    EXPECT_GT(session->getSessionId(), 0);
    const hxn::AccessToken token = session->getAccessToken();
    EXPECT_FALSE(token.isExpired());
    // Part of the 60000 milliseconds has passed by now, so a range is tested: at most the full
    // lifetime, and more than 50000 to leave ten seconds for a slow machine.
    EXPECT_LE(token.getExpiresAt() - lang::uptimeMillis(), 60000);
    EXPECT_GT(token.getExpiresAt() - lang::uptimeMillis(), 50000);
    EXPECT_TRUE(hxn::Session::hasStoredSession());
    {
        // The session's state lock is taken before the registry's (the order of its answer thread).
        const std::string refreshToken = session->getRefreshToken();
        util::RegistryAccessor access;
        EXPECT_EQ(access.registry()["IdentitySession"]["CurrentPlayerRefreshToken"].getString(), refreshToken);
    }
    // The header lines are accepted by the guarded routes, whose app env check passes.
    std::string appEnv;
    ASSERT_TRUE(testserver::TestServer::decodeBase64Url(session->getAppEnvironmentEncoded(), appEnv));
    EXPECT_EQ(testserver::TestServer::checkAppEnvironment(appEnv), "");
    EXPECT_EQ(appEnv.find("definition"), std::string::npos) << "left out when empty";

    // "deviceLogLevel" DEBUG: debug records of a worker reach the logs route.
    hxn::ServerLogger& logger = hxn::ServerLogger::getInstance();
    ASSERT_TRUE(logger.isEnabled());
    // Logged from another thread, so the level is shown to hold beyond the game thread. Joining it
    // makes sure that all ten records were written before the wait starts.
    std::thread worker(
        []
        {
            for (int i = 0; i < 10; ++i)
                LANG_LOG("Game", lang::log::DEBUG, "debug record %d", i);
        });
    worker.join();
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            // The records may be spread over several uploads, so all of them are searched for the
            // last record.
            for (const auto& r : server().cloudRequests(Route::DeviceLogs))
                if (r.body.find("debug record 9") != std::string::npos)
                    return true;
            return false;
        }));
    // The message is put together only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(server().verifierFaults().empty()) << server().verifierFaults().front();

    // A second initialisation of any kind is refused.
    const Outcome again = registerPlayer(*session);
    EXPECT_EQ(again.error, std::optional<int>(hxn::Session::ErrorAlreadyInitialized));
    // Still one request: the refusal is decided in the client and the server never hears of it.
    EXPECT_EQ(server().cloudRequests(Route::SessionRegister).size(), 1u);

    // Destroying the session switches server logging off.
    logger.waitForUploads();
    session.reset();
    EXPECT_FALSE(logger.isEnabled());
}

TEST_F(SessionE2eTest, AWrongSecretIsRefusedByTheServersVerifier)
{
    auto session = newSession("not-the-secret");
    const Outcome outcome = registerPlayer(*session);
    EXPECT_EQ(outcome.error, std::optional<int>(hxn::Session::ErrorUnauthorized));
    // Exactly one fault: the environment itself passes, and only the signature made with the other
    // secret is found wrong.
    ASSERT_EQ(server().verifierFaults().size(), 1u);
    EXPECT_EQ(server().verifierFaults()[0], "signature");
    // A failed registration returns to the state before it, which leaves the session free for
    // another try. Nothing is stored for a later restore either.
    EXPECT_EQ(session->getInitializationStatus(), hxn::Session::NotInitialized);
    EXPECT_FALSE(hxn::Session::hasStoredSession());
}

TEST_F(SessionE2eTest, ANewSessionRestoresFromTheRegistryAsTheSamePlayer)
{
    EXPECT_FALSE(hxn::Session::hasStoredSession());
    std::string playerId;
    {
        // The first session is gone at the end of this block, so only the registry can carry the
        // player over to the second.
        auto first = newSession();
        ASSERT_TRUE(registerPlayer(*first).succeeded);
        playerId = first->getCurrentPlayer()->getPlayerId();
    }
    auto second = newSession();
    const Outcome restored = run([&](Outcome& o) { second->restore(o.success(), o.failure()); });
    ASSERT_TRUE(restored.succeeded) << restored.error.value_or(-1);
    EXPECT_EQ(second->getCurrentPlayer()->getPlayerId(), playerId);
    // The restore goes over the refresh route with the stored token, as a single request.
    EXPECT_EQ(server().cloudRequests(Route::SessionRefresh).size(), 1u);

    hxn::Session::clearStoredSession();
    EXPECT_FALSE(hxn::Session::hasStoredSession());
    // Nothing stored: 7 without a request, and the next initialisation is accepted.
    auto third = newSession();
    const Outcome empty = run([&](Outcome& o) { third->restore(o.success(), o.failure()); });
    EXPECT_EQ(empty.error, std::optional<int>(hxn::Session::ErrorUnknown));
    // The count has not moved since the restore above, so the empty registry was noticed before
    // anything was sent.
    EXPECT_EQ(server().cloudRequests(Route::SessionRefresh).size(), 1u);
    // A token the server never issued.
    const Outcome unknown = run([&](Outcome& o) { third->restore("rt-forged", o.success(), o.failure()); });
    EXPECT_EQ(unknown.error, std::optional<int>(hxn::Session::ErrorUnauthorized));
    // The same session has now failed twice, and a failed restore does not use up its one
    // initialisation.
    EXPECT_TRUE(registerPlayer(*third).succeeded);
}

TEST_F(SessionE2eTest, LoginWithEachCredentialFormFindsTheLinkedPlayer)
{
    struct Case
    {
        const char* name;
        hxn::NetworkCredentials credentials;
        hxn::NetworkProvider provider;
    };
    // The names are those expected as "type" in the request. The Game Center timestamp is
    // 8589934592 + 5, beyond 32 bits, so a server that checks for an integer sees a wide one.
    const Case cases[] = {
        {"dummy", hxn::NetworkCredentials::createDummy("dummy-7"), hxn::NetworkProvider::DUMMY},
        {"tazelaccount", hxn::NetworkCredentials::createTazelAccount("a@b.c", "pw 1"),
         hxn::NetworkProvider::TAZEL_ACCOUNT},
        {"gamecenter",
         hxn::NetworkCredentials::createGameCenter("G:1", "com.x", "c2FsdA==", "https://k/p.cer", "c2ln==",
                                                   (uint64_t(1) << 33) + 5),
         hxn::NetworkProvider::GAMECENTER},
    };
    for (const Case& c : cases)
    {
        auto session = newSession();
        const Outcome first = login(*session, c.credentials);
        ASSERT_TRUE(first.succeeded) << c.name << " " << first.error.value_or(-1);
        const std::string playerId = session->getCurrentPlayer()->getPlayerId();
        EXPECT_FALSE(session->getCurrentPlayer()->getNetworkId(c.provider).empty()) << c.name;
        // The list grows with each login of the loop, so the newest request is taken from its end.
        const util::JSON body = util::JSON::parse(server().cloudRequests(Route::SessionLogin).back().body);
        EXPECT_EQ(body["network"]["type"].getString(), c.name);
        // The whole token travels as one string, also where it is JSON itself; it is not unfolded
        // into the body.
        EXPECT_EQ(body["network"]["credentials"].getString(), c.credentials.getToken());

        // A separate session with the same credentials must come to the same player, which shows
        // that the server found the link and did not create a second one.
        auto again = newSession();
        ASSERT_TRUE(login(*again, c.credentials).succeeded) << c.name;
        EXPECT_EQ(again->getCurrentPlayer()->getPlayerId(), playerId) << c.name;
    }
    EXPECT_TRUE(server().verifierFaults().empty());

    // Members the server checks: a wrong password, a Game Center timestamp that is not an integer.
    auto session = newSession();
    // One session serves all the refusals from here on. Each must leave it uninitialised, or the
    // next login would be answered with ErrorAlreadyInitialized.
    EXPECT_EQ(login(*session, hxn::NetworkCredentials::createTazelAccount("a@b.c", "other")).error,
              std::optional<int>(hxn::Session::ErrorUnauthorized));
    // Written by hand and passed to the plain constructor, because createGameCenter() takes the
    // timestamp as a number and could not put it in quotes.
    const std::string badTime = R"({"bundleId":"b","playerId":"G:2","publicKeyUrl":"u","salt":"s",)"
                                R"("signature":"g","timestamp":"1"})";
    EXPECT_EQ(login(*session, hxn::NetworkCredentials(hxn::NetworkProvider::GAMECENTER, badTime)).error,
              std::optional<int>(hxn::Session::ErrorInvalidRequest));
    // The provider has no name to send, so the call itself throws; the empty callbacks are never
    // needed.
    EXPECT_THROW(session->login(hxn::NetworkCredentials(hxn::NetworkProvider(9), "x"), {}, {}), hxn::Exception);

    // A rejection gives 6 and leaves the session open for a registration.
    server().scriptCloudAnswers(Route::SessionLogin, {{460, R"({"error":"rejected"})", 0, false}});
    EXPECT_EQ(login(*session, hxn::NetworkCredentials::createDummy("d")).error,
              std::optional<int>(hxn::Session::ErrorRejected));
    EXPECT_TRUE(registerPlayer(*session).succeeded);
    // The same credentials as three lines above, but the registration in between has settled the
    // session, so the code changes from rejected to already initialised.
    EXPECT_EQ(login(*session, hxn::NetworkCredentials::createDummy("d")).error,
              std::optional<int>(hxn::Session::ErrorAlreadyInitialized));
}

TEST_F(SessionE2eTest, GameCenterLoginWithTheBuildersCredentialsAfterASignInView)
{
    // This fixture does not manage the game centre state, so the test sets it up and puts it back
    // itself.
    gk::ResetForTests();
    gk::SetInstalled(true);
    gk::SetLocalPlayerForTests({false, "Ann", "G:77", false});
    auto signInView = std::make_shared<ak::ViewController>();
    gk::SetSignInViewForTests(signInView);
    ak::Window window(ak::Rect{{0, 0}, {375, 667}});
    auto root = std::make_shared<ak::ViewController>();
    window.SetRootViewController(root);
    // The window is a local of this test, and the application keeps only its address until it is
    // set to null below.
    ak::Application::Shared().SetKeyWindow(&window);

    // Filled by a copy in the callback, so the credentials can still be used after the builder is
    // gone at the end of the block.
    std::optional<hxn::NetworkCredentials> credentials;
    std::vector<std::string> errors;
    {
        hxn::GameCenterNetworkCredentialsBuilder builder;
        builder.authenticate([&](const hxn::NetworkCredentials& c) { credentials = c; },
                             [&](std::string message) { errors.push_back(message); });
        // The handler runs with the sign-in view, the player signs in there, and it runs again with none.
        // The handler runs on the main run loop.
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                // The handler is delivered to the main run loop, which turns only when told to, so
                // each round of waiting runs it once.
                ak::RunLoop::Main().RunOnce();
                return root->PresentedViewController() == signInView.get();
            }));
        // The player's state must change before the handler runs again, since that run is what
        // finds the player signed in.
        gk::SetLocalPlayerForTests({true, "Ann", "G:77", false});
        gk::RunAuthenticateHandlerForTests(nullptr, "");
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                ak::RunLoop::Main().RunOnce();
                // Stops on either result, so that an error ends the wait at once and is reported
                // below with its text.
                return credentials.has_value() || !errors.empty();
            }));
    }
    // Put back before the next assertion, which may leave the test early and would otherwise skip
    // it.
    ak::Application::Shared().SetKeyWindow(nullptr);
    gk::ResetForTests();
    ASSERT_TRUE(errors.empty()) << errors.front();

    auto session = newSession();
    const Outcome outcome = login(*session, *credentials);
    ASSERT_TRUE(outcome.succeeded) << outcome.error.value_or(-1);
    EXPECT_TRUE(server().verifierFaults().empty());
    EXPECT_EQ(session->getCurrentPlayer()->getNetworkId(hxn::NetworkProvider::GAMECENTER), "G:77");
    const util::JSON body = util::JSON::parse(server().cloudRequests(Route::SessionLogin).back().body);
    EXPECT_EQ(body["network"]["type"].getString(), "gamecenter");
    // The credentials are JSON inside a JSON string, so a second parse is needed to reach the
    // members.
    const util::JSON token = util::JSON::parse(body["network"]["credentials"].getString());
    EXPECT_EQ(token["playerId"].getString(), "G:77");
    // At least 13 digits are needed to pass, which a time in seconds would not have.
    EXPECT_GT(token["timestamp"].toString(false).size(), 12u) << "milliseconds, as a bare integer";
}

TEST_F(SessionE2eTest, AnswerStatusesAndUnreadableBodiesGiveTheirCodes)
{
    struct Case
    {
        testserver::TestServer::CloudAnswer answer;
        int code;
    };
    // 401 and 403 share a code, and a status without one of its own, such as 500, gives
    // ErrorUnknown. The 200 answers fail on their bodies: no lifetime in the first, a player
    // without an id in the second, then no JSON at all.
    const Case cases[] = {
        {{400, R"({"error":"x"})", 0, false}, hxn::Session::ErrorInvalidRequest},
        {{401, "{}", 0, false}, hxn::Session::ErrorUnauthorized},
        {{403, "{}", 0, false}, hxn::Session::ErrorUnauthorized},
        {{404, "{}", 0, false}, hxn::Session::ErrorNotFound},
        {{410, "{}", 0, false}, hxn::Session::ErrorGone},
        {{460, "{}", 0, false}, hxn::Session::ErrorRejected},
        {{500, "{}", 0, false}, hxn::Session::ErrorUnknown},
        {{200, R"({"accessToken":"a","refreshToken":"r","player":{"id":"p"}})", 0, false},
         hxn::Session::ErrorUnknown},
        {{200, R"({"accessToken":"a","refreshToken":"r","accessTokenExpiresIn":5,"player":{}})", 0, false},
         hxn::Session::ErrorUnknown},
        {{200, "not json", 0, false}, hxn::Session::ErrorUnknown},
        {{200, "", 0, true}, hxn::Session::ErrorUnknown},
    };
    // One session runs through all cases. This works only because each failure returns it to
    // NotInitialized; otherwise the second registration would be refused before it was sent.
    auto session = newSession();
    for (const Case& c : cases)
    {
        // One scripted answer serves one request, so it is set again for each case.
        server().scriptCloudAnswers(Route::SessionRegister, {c.answer});
        const Outcome outcome = registerPlayer(*session);
        EXPECT_EQ(outcome.error, std::optional<int>(c.code)) << c.answer.status << " " << c.answer.body;
        EXPECT_EQ(session->getInitializationStatus(), hxn::Session::NotInitialized);
    }
    // Any status applies when its body reads; a negative session id is 0.
    server().scriptCloudAnswers(
        Route::SessionRegister,
        {{201, R"({"accessToken":"a","accessTokenExpiresIn":5,"player":{"id":"p9"},"refreshToken":"r","sessionId":-5})",
          0, false}});
    // A 201 is accepted like a 200 as long as the body can be read, which the table above could
    // not show because it holds only failures.
    ASSERT_TRUE(registerPlayer(*session).succeeded);
    EXPECT_EQ(session->getCurrentPlayer()->getPlayerId(), "p9");
    EXPECT_EQ(session->getSessionId(), 0);
}

TEST_F(SessionE2eTest, RestoreAnswersTheDeviceLogLevelAndATokenOfNoLifetime)
{
    auto session = newSession();
    // Takes the session by reference and a token given by the test, so the registry plays no part
    // in these restores.
    const auto restore = [&](const std::string& token)
    { return run([&](Outcome& o) { session->restore(token, o.success(), o.failure()); }); };

    // An empty token: 7 and nothing sent.
    EXPECT_EQ(restore("").error, std::optional<int>(hxn::Session::ErrorUnknown));
    EXPECT_TRUE(server().cloudRequests(Route::SessionRefresh).empty());

    struct Case
    {
        testserver::TestServer::CloudAnswer answer;
        int code;
    };
    // An answer of 200 that cannot be read gives ErrorInvalidRequest here, where a registration
    // gives ErrorUnknown. The third case lacks only the player, which a restore needs.
    const Case cases[] = {
        {{410, R"({"error":"gone"})", 0, false}, hxn::Session::ErrorGone},
        {{401, "{}", 0, false}, hxn::Session::ErrorUnauthorized},
        {{200, R"({"accessToken":"a","accessTokenExpiresIn":5,"refreshToken":"r"})", 0, false},
         hxn::Session::ErrorInvalidRequest},
        {{200, "not json", 0, false}, hxn::Session::ErrorInvalidRequest},
    };
    for (const Case& c : cases)
    {
        server().scriptCloudAnswers(Route::SessionRefresh, {c.answer});
        EXPECT_EQ(restore("rt-kept").error, std::optional<int>(c.code))
            << c.answer.status << " " << c.answer.body;
        EXPECT_EQ(session->getInitializationStatus(), hxn::Session::NotInitialized);
    }

    // A lifetime of 0 makes the token expired at once; "DEBUG" switches the device's server logging on.
    hxn::ServerLogger& logger = hxn::ServerLogger::getInstance();
    server().scriptCloudAnswers(
        Route::SessionRefresh,
        {{200,
          R"({"accessToken":"a0","accessTokenExpiresIn":0,"deviceLogLevel":"DEBUG","player":{"id":"p7"},)"
          R"("refreshToken":"rt-next","sessionId":12})",
          0, false}});
    ASSERT_TRUE(restore("rt-kept").succeeded);
    EXPECT_EQ(session->getAccessTokenString(), "a0");
    EXPECT_TRUE(session->getAccessToken().isExpired());
    // The token from the answer takes the place of "rt-kept", with which the restore was asked
    // for.
    EXPECT_EQ(session->getRefreshToken(), "rt-next");
    EXPECT_EQ(session->getSessionId(), 12);
    EXPECT_TRUE(logger.isEnabled());
    // "DEBUG" in the answer becomes the logger's level. The session sets it; the test never
    // touches the logger's settings.
    EXPECT_EQ(logger.getLevel(), int(lang::log::DEBUG));

    // The next answer without "deviceLogLevel" switches it off again: no level takes a record.
    server().scriptCloudAnswers(Route::SessionRefresh,
                                {{200, R"({"accessToken":"a1","accessTokenExpiresIn":60})", 0, false}});
    session->updateAccessToken();
    EXPECT_EQ(session->getAccessTokenString(), "a1");
    EXPECT_EQ(logger.getLevel(), 0);
    const size_t buffered = logger.getBufferedCount();
    LANG_LOG("Game", lang::log::ERROR, "a record after the switch-off");
    // At most as many as before, not exactly as many, since an upload still running may empty the
    // buffer meanwhile.
    EXPECT_LE(logger.getBufferedCount(), buffered);
}

TEST_F(SessionE2eTest, ARevokedTokenIsRenewedOnceAndTheServiceRequestResent)
{
    auto session = newSession();
    ASSERT_TRUE(registerPlayer(*session).succeeded);
    const std::string before = session->getAccessTokenString();
    // Only the server knows of this. The session still holds its token for valid and learns
    // otherwise when the next request is refused.
    server().revokeAccessTokens();
    hxn::TestDevice device(session);
    std::optional<bool> result;
    device.registerDevice("qa", [&](bool ok) { result = ok; });
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    const auto sent = server().cloudRequests(Route::RegisterDevice);
    ASSERT_EQ(sent.size(), 1u) << "the refused one is stopped by the token check";
    EXPECT_EQ(server().cloudRequests(Route::SessionRefresh).size(), 1u);
    // Counted by path, both attempts show up: the refused one and the resent one. The route's own
    // list above holds just the one that passed the token check.
    EXPECT_EQ(server().requests("/session/1/apps/app1/test_devices").size(), 2u);
    EXPECT_NE(session->getAccessTokenString(), before);
    // The resent request must carry the new token; with the old one it would be refused again.
    EXPECT_EQ(sent[0].header("Tazel-Access-Token"), session->getAccessTokenString());

    // The asynchronous renewal reports the new token on the game thread.
    std::optional<hxn::AccessToken> renewed;
    session->updateAccessToken([&](const hxn::AccessToken& t) { renewed = t; },
                               [](hxn::Session::ErrorCode) { ADD_FAILURE(); });
    ASSERT_TRUE(pumpUntil([&] { return renewed.has_value(); }));
    EXPECT_EQ(renewed->getToken(), session->getAccessTokenString());
    EXPECT_FALSE(renewed->isExpired());

    // A refused refresh leaves the token expired and empty.
    server().setRefreshSucceeds(false);
    std::optional<int> refused;
    session->updateAccessToken([](const hxn::AccessToken&) { ADD_FAILURE(); },
                               [&](hxn::Session::ErrorCode code) { refused = int(code); });
    ASSERT_TRUE(pumpUntil([&] { return refused.has_value(); }));
    EXPECT_EQ(*refused, hxn::Session::ErrorInvalidRequest);
    EXPECT_TRUE(session->getAccessToken().isExpired());
    // The old token is not kept as a fallback: after a refusal the session holds an empty one, so
    // nothing can be sent with a token the server no longer renews.
    EXPECT_EQ(session->getAccessTokenString(), "");
}

TEST(AccessTokenTest, TimeLeftIsNeverNegative)
{
    const int64_t now = lang::uptimeMillis();
    // The expiry is a point in uptime and not a duration, so 0 lies in the past. It does not stand
    // for a token without an end.
    const hxn::AccessToken never("t", 0);
    EXPECT_TRUE(never.isExpired());
    EXPECT_EQ(never.getExpiresIn(), 0);
    // The plain difference would be -5000; it is raised to 0.
    EXPECT_EQ(hxn::AccessToken("t", now - 5000).getExpiresIn(), 0);
    const hxn::AccessToken later("t", now + 5000);
    EXPECT_FALSE(later.isExpired());
    // A range, because the clock moves on between reading "now" and asking; only the upper bound
    // of 5000 is certain.
    EXPECT_GT(later.getExpiresIn(), 0);
    EXPECT_LE(later.getExpiresIn(), 5000);
}

TEST_F(SessionE2eTest, ARefreshRenewsOnlyTheAccessTokenAndARefusedOneLeavesItExpiredAndEmpty)
{
    server().setSessionAnswer("", 60);
    auto session = newSession();
    ASSERT_TRUE(registerPlayer(*session).succeeded);
    // Everything a renewal must leave alone is noted here and compared afterwards; "before" is the
    // one value that has to change.
    const std::string playerId = session->getCurrentPlayer()->getPlayerId();
    const int64_t sessionId = session->getSessionId();
    const std::string refreshToken = session->getRefreshToken();
    const std::string before = session->getAccessTokenString();

    // The synchronous renewal, from a thread that is not the session's: only the access token changes.
    session->updateAccessToken();
    const hxn::AccessToken renewed = session->getAccessToken();
    EXPECT_NE(renewed.getToken(), before);
    EXPECT_FALSE(renewed.isExpired());
    // The lifetime of 60 seconds starts anew with the renewal, with ten seconds left for a slow
    // run.
    EXPECT_GT(renewed.getExpiresIn(), 50000);
    EXPECT_LE(renewed.getExpiresIn(), 60000);
    EXPECT_EQ(session->getCurrentPlayer()->getPlayerId(), playerId);
    EXPECT_EQ(session->getSessionId(), sessionId);
    // The renewal leaves the refresh token as it was, in the session and, as the block below
    // checks, in the registry.
    EXPECT_EQ(session->getRefreshToken(), refreshToken);
    {
        util::RegistryAccessor access;
        EXPECT_EQ(access.registry()["IdentitySession"]["CurrentPlayerRefreshToken"].getString(),
                  refreshToken);
    }

    // A refresh answered 401: ErrorUnauthorized on the game thread, the token expired and empty.
    server().scriptCloudAnswers(Route::SessionRefresh, {{401, R"({"error":"invalid_grant"})", 0, false}});
    std::optional<int> refused;
    session->updateAccessToken([](const hxn::AccessToken&) { ADD_FAILURE(); },
                               [&](hxn::Session::ErrorCode code) { refused = int(code); });
    ASSERT_TRUE(pumpUntil([&] { return refused.has_value(); }));
    EXPECT_EQ(*refused, hxn::Session::ErrorUnauthorized);
    EXPECT_TRUE(session->getAccessToken().isExpired());
    EXPECT_EQ(session->getAccessToken().getExpiresIn(), 0);
    EXPECT_EQ(session->getAccessTokenString(), "");
    // Only the access token is dropped. The refresh token survives the refusal, so a later renewal
    // still has something to ask with.
    EXPECT_EQ(session->getRefreshToken(), refreshToken);

    // The synchronous form returns after a refused refresh too, the token still expired.
    server().setRefreshSucceeds(false);
    // No code comes back from this form; a caller can tell the refusal only from the expired,
    // empty token.
    session->updateAccessToken();
    EXPECT_TRUE(session->getAccessToken().isExpired());
    EXPECT_EQ(session->getAccessTokenString(), "");
}

TEST_F(SessionE2eTest, ASessionDroppedRightAfterItsRenewalGoesCleanly)
{
    // The renewal's answer thread may still hold the session for a moment after the synchronous form
    // returned: the last reference can go there, and the session must not wait for that thread itself.
    server().addRefreshToken("rt-drop", "p-drop");
    // Whether the answer thread still holds the session depends on timing, so the step is repeated
    // to meet both orders.
    for (int i = 0; i < 100; ++i)
    {
        // Built directly from an access token, a refresh token and a lifetime, so the session is
        // ready without any initialisation.
        auto session = std::make_shared<hxn::Session>(roadtest::parametersFor(server().httpsUrl("")), "tok",
                                                      "rt-drop", 60);
        session->updateAccessToken();
        ASSERT_NE(session->getAccessTokenString(), "") << i;
        // Gives up the test's reference, which may or may not be the last one. If it is not, the
        // destructor runs on the answer thread, where waiting for that same thread would never
        // end.
        session.reset();
    }
}

TEST_F(SessionE2eTest, WithoutARefreshTokenOrAnAttachCallbackTheRenewalFailsWithSevenOnTheGameThread)
{
    roadtest::LogRecorder log;
    hxn::Session session(roadtest::parametersFor(server().httpsUrl("")), "tok", "", 60);
    // The token starts out valid for 60 seconds, so its expiry further down can come only from the
    // failed renewal.
    ASSERT_FALSE(session.getAccessToken().isExpired());
    std::optional<int> failed;
    session.updateAccessToken([](const hxn::AccessToken&) { ADD_FAILURE(); },
                              [&](hxn::Session::ErrorCode code) { failed = int(code); });
    EXPECT_FALSE(failed.has_value()) << "reported on a later pump, not inside the call";
    ASSERT_TRUE(pumpUntil([&] { return failed.has_value(); }));
    EXPECT_EQ(*failed, hxn::Session::ErrorUnknown);
    EXPECT_TRUE(session.getAccessToken().isExpired());
    // The code in the text is the number of ErrorUnknown, and the reason is given with it, since
    // the callback delivers only the code.
    EXPECT_TRUE(log.has("Session", "updateAccessToken() error: 7 (refreshToken is empty)"));
    // With no token to ask with, the failure is decided before anything is sent.
    EXPECT_EQ(server().cloudRequests(Route::SessionRefresh).size(), 0u);
}

TEST_F(SessionE2eTest, AnAttachedRenewalAsksTheCallbackEachTimeAndIgnoresARefreshToken)
{
    auto session = newSession();
    int calls = 0;
    session->attach(
        [&]
        {
            ++calls;
            // The number of the call goes into the token, so each token tells which call made it:
            // att-1, att-2 and so on.
            return std::string(R"({"accessToken":"att-)") + std::to_string(calls) +
                   R"(","accessTokenExpiresIn":30,"player":{"id":"pa"},"refreshToken":"not-kept"})";
        },
        [](hxn::Session::ErrorCode) { ADD_FAILURE(); });
    // attach() takes no callback for success, so the status is watched instead.
    ASSERT_TRUE(pumpUntil([&] { return session->getInitializationStatus() == hxn::Session::Initialized; }));
    std::optional<hxn::AccessToken> renewed;
    session->updateAccessToken([&](const hxn::AccessToken& t) { renewed = t; },
                               [](hxn::Session::ErrorCode) { ADD_FAILURE(); });
    ASSERT_TRUE(pumpUntil([&] { return renewed.has_value(); }));
    // The first call was spent on the initialisation, so the renewal gets the second token.
    EXPECT_EQ(renewed->getToken(), "att-2");
    EXPECT_GT(renewed->getExpiresIn(), 20000);
    EXPECT_LE(renewed->getExpiresIn(), 30000);
    session->updateAccessToken();
    EXPECT_EQ(session->getAccessTokenString(), "att-3");
    // One call each for the initialisation, the asynchronous renewal and the synchronous one:
    // tokens are neither fetched ahead nor used twice.
    EXPECT_EQ(calls, 3);
    // The answers do carry a "refreshToken", but an attached session renews through its callback
    // and keeps none.
    EXPECT_EQ(session->getRefreshToken(), "");
    EXPECT_EQ(server().cloudRequests(Route::SessionRefresh).size(), 0u);
}

TEST_F(SessionE2eTest, FindPlayersIsRenewedAfterRevocationWithoutAHang)
{
    // Creates the player to be found, linked to the dummy id "dummy-f" that the query below asks
    // for.
    auto other = newSession();
    ASSERT_TRUE(login(*other, hxn::NetworkCredentials::createDummy("dummy-f")).succeeded);
    const std::string otherId = other->getCurrentPlayer()->getPlayerId();

    // Uninitialised: 7 on the game thread; an unknown type: 0 at once.
    auto session = newSession();
    std::optional<int> early;
    session->findPlayers(hxn::Session::ID, {otherId}, {}, [&](hxn::Session::ErrorCode c) { early = int(c); });
    // The session has no token yet, so the query fails; even so, the callback waits for the next
    // pump.
    EXPECT_FALSE(early.has_value());
    ASSERT_TRUE(pumpUntil([&] { return early.has_value(); }));
    EXPECT_EQ(*early, hxn::Session::ErrorUnknown);
    ASSERT_TRUE(registerPlayer(*session).succeeded);
    std::optional<int> unknownType;
    session->findPlayers(hxn::Session::IdType(4), {}, {}, [&](hxn::Session::ErrorCode c) { unknownType = int(c); });
    // Read without pumping: an unknown type is refused inside the call, unlike the uninitialised
    // session above.
    EXPECT_EQ(unknownType, std::optional<int>(hxn::Session::ErrorInvalidRequest));
    EXPECT_TRUE(server().cloudRequests(Route::PlayersQuery).empty());

    server().revokeAccessTokens();
    // Noted first, so that the check below counts only the refresh this query causes.
    const size_t refreshesBefore = server().cloudRequests(Route::SessionRefresh).size();
    std::optional<std::map<std::string, hxn::OtherPlayer>> found;
    session->findPlayers(
        hxn::Session::DUMMY_ID, {"dummy-f", "nobody"},
        [&](const std::map<std::string, hxn::OtherPlayer>& players) { found = players; },
        [](hxn::Session::ErrorCode c) { ADD_FAILURE() << c; });
    ASSERT_TRUE(pumpUntil([&] { return found.has_value(); }));
    // "nobody" is simply left out of the result; an identifier without a player is not an error.
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->at("dummy-f").getPlayerId(), otherId);
    EXPECT_EQ(server().cloudRequests(Route::SessionRefresh).size(), refreshesBefore + 1);
    // The refused query and the resent one, with a single refresh between them.
    EXPECT_EQ(server().requests("/session/1/apps/app1/players/query").size(), 2u);
    const util::JSON body = util::JSON::parse(server().cloudRequests(Route::PlayersQuery).back().body);
    // The type goes out by its name and the identifiers in the order they were given.
    EXPECT_EQ(body.toString(false), R"({"type":"DUMMY_ID","values":["dummy-f","nobody"]})");

    // Unreadable answers and other statuses.
    for (const auto& [answer, code] :
         {std::pair<testserver::TestServer::CloudAnswer, int>{{200, R"({"players":[]})", 0, false}, 7},
          {{200, R"({"players":{"a":5}})", 0, false}, 7},
          {{404, "{}", 0, false}, hxn::Session::ErrorNotFound}})
    {
        server().scriptCloudAnswers(Route::PlayersQuery, {answer});
        std::optional<int> failed;
        session->findPlayers(hxn::Session::ID, {}, [](const auto&) { ADD_FAILURE(); },
                             [&](hxn::Session::ErrorCode c) { failed = int(c); });
        ASSERT_TRUE(pumpUntil([&] { return failed.has_value(); }));
        EXPECT_EQ(*failed, code) << answer.body;
    }

    // A 401 that the renewal and resend do not cure is ErrorUnauthorized.
    server().scriptCloudAnswers(Route::PlayersQuery, {{401, "{}", 0, false}, {401, "{}", 0, false}});
    std::optional<int> refused;
    session->findPlayers(hxn::Session::ID, {otherId}, [](const auto&) { ADD_FAILURE(); },
                         [&](hxn::Session::ErrorCode c) { refused = int(c); });
    ASSERT_TRUE(pumpUntil([&] { return refused.has_value(); }));
    EXPECT_EQ(*refused, hxn::Session::ErrorUnauthorized);

    // No identifiers: an empty "values" array is sent, and an empty "players" object is an empty result;
    // the result's keys are the answer's member names, whatever was asked for.
    for (const auto& [answer, keys] :
         {std::pair<std::string, std::vector<std::string>>{R"({"players":{}})", {}},
          {R"({"players":{"someone-else":{"id":"p9"}},"more":1})", {"someone-else"}}})
    {
        server().scriptCloudAnswers(Route::PlayersQuery, {{200, answer, 0, false}});
        std::optional<std::map<std::string, hxn::OtherPlayer>> none;
        session->findPlayers(
            hxn::Session::GAMECENTER_ID, {},
            [&](const std::map<std::string, hxn::OtherPlayer>& players) { none = players; },
            [](hxn::Session::ErrorCode c) { ADD_FAILURE() << c; });
        ASSERT_TRUE(pumpUntil([&] { return none.has_value(); }));
        std::vector<std::string> got;
        // The map gives its keys in sorted order, so the list can be compared directly.
        for (const auto& [key, player] : *none)
            got.push_back(key);
        EXPECT_EQ(got, keys) << answer;
        EXPECT_EQ(util::JSON::parse(server().cloudRequests(Route::PlayersQuery).back().body).toString(false),
                  R"({"type":"GAMECENTER_ID","values":[]})");
    }
}

TEST_F(SessionE2eTest, PlayerChangesApplyLocallyOnlyAfterA200)
{
    auto session = newSession();
    ASSERT_TRUE(registerPlayer(*session).succeeded);
    // Held apart from the session, which allows the player to be used after the session is gone at
    // the end of this test.
    std::shared_ptr<hxn::Player> player = session->getCurrentPlayerShared();
    ASSERT_TRUE(player);
    using E = hxn::Player::ErrorCode;
    // The same shape as Outcome, but with the player's own error codes.
    struct Result
    {
        bool succeeded = false;
        std::optional<int> error;
        bool done() const { return succeeded || error.has_value(); }
    };
    // Passes one pair of callbacks to the operation, checks that neither runs inside the call, and
    // pumps until one has. Each call gets a fresh Result, so results of different operations do
    // not mix.
    const auto runPlayer = [&](const std::function<void(hxn::Player::SuccessCallback, hxn::Player::ErrorCallback)>& op)
    {
        Result r;
        op([&r] { r.succeeded = true; }, [&r](E code) { r.error = int(code); });
        EXPECT_FALSE(r.done());
        EXPECT_TRUE(pumpUntil([&] { return r.done(); }));
        return r;
    };

    // The fake cloud's own answers: data stored, a network linked and unlinked.
    hxn::PlayerData data;
    data.setGender(hxn::PlayerData::FEMALE);
    ASSERT_TRUE(data.setPublicData({{"k", "v"}}));
    // 150 bytes would be too long for a public value, but the private map accepts it, and the
    // checks below follow it through the request and into the local copy.
    ASSERT_TRUE(data.setPrivateData({{"p", std::string(150, 'x')}}));
    EXPECT_TRUE(runPlayer([&](auto ok, auto fail) { player->setData(data, ok, fail); }).succeeded);
    EXPECT_EQ(player->getData().getPrivateData().at("p").size(), 150u);
    // Only what was set is sent: there is no birthday member, since none was given.
    EXPECT_EQ(util::JSON::parse(server().cloudRequests(Route::PlayerUpdate).back().body).toString(false),
              R"({"data":{"private":{"p":")" + std::string(150, 'x') + R"("},"public":{"k":"v"}},"gender":"female"})");
    const auto dummy = hxn::NetworkCredentials::createDummy("linked-1");
    EXPECT_TRUE(runPlayer([&](auto ok, auto fail) { player->addNetwork(dummy, ok, fail); }).succeeded);
    EXPECT_EQ(player->getNetworkId(hxn::NetworkProvider::DUMMY), "linked-1");
    EXPECT_NE(server().playerJson(player->getPlayerId()).find("\"dummyNetworkId\":\"linked-1\""), std::string::npos);
    EXPECT_TRUE(
        runPlayer([&](auto ok, auto fail) { player->removeNetwork(hxn::NetworkProvider::DUMMY, ok, fail); }).succeeded);
    EXPECT_EQ(player->getNetworkId(hxn::NetworkProvider::DUMMY), "");
    // The provider stands in the path by its name.
    EXPECT_EQ(server().cloudRequests(Route::PlayerRemoveNetwork).back().target,
              "/session/1/apps/app1/players/" + player->getPlayerId() + "/networks/dummy");

    // Scripted statuses: only 200 changes the local copy.
    struct Case
    {
        testserver::TestServer::CloudAnswer answer;
        int code;
    };
    // 204 is a success to HTTP, but here it fails like a 500, because only a 200 with a readable
    // body counts.
    const Case cases[] = {{{204, "", 0, false}, E::ErrorUnknown},   {{400, "{}", 0, false}, E::ErrorInvalidRequest},
                          {{409, "{}", 0, false}, E::ErrorConflict}, {{460, "{}", 0, false}, E::ErrorRejected},
                          {{500, "{}", 0, false}, E::ErrorUnknown},  {{200, "", 0, true}, E::ErrorUnknown}};
    // Differs from the stored data by its birthday, so a change taken over by mistake would be
    // seen in the check inside the loop.
    hxn::PlayerData other;
    other.setBirthday("2000-01-01");
    for (const Case& c : cases)
    {
        // One answer for each of the three operations below; each uses up the one on its own
        // route.
        for (Route route : {Route::PlayerUpdate, Route::PlayerAddNetwork, Route::PlayerRemoveNetwork})
            server().scriptCloudAnswers(route, {c.answer});
        EXPECT_EQ(runPlayer([&](auto ok, auto fail) { player->setData(other, ok, fail); }).error, c.code)
            << c.answer.status;
        EXPECT_EQ(runPlayer([&](auto ok, auto fail) { player->addNetwork(dummy, ok, fail); }).error, c.code);
        EXPECT_EQ(
            runPlayer([&](auto ok, auto fail) { player->removeNetwork(hxn::NetworkProvider::GOOGLE, ok, fail); }).error,
            c.code);
        // After every case the local copy must be as before: no birthday taken over and no network
        // added.
        EXPECT_EQ(player->getData().getBirthday(), "");
        EXPECT_TRUE(player->getNetworks().empty());
    }
    // A 401 is renewed and resent once; a second 401 reaches the caller.
    server().scriptCloudAnswers(Route::PlayerUpdate, {{401, "{}", 0, false}, {401, "{}", 0, false}});
    EXPECT_EQ(runPlayer([&](auto ok, auto fail) { player->setData(other, ok, fail); }).error,
              std::optional<int>(E::ErrorUnauthorized));
    // 200 bodies: {"networkId":"abc"} adds, {} removes, an empty body fails and keeps the entry.
    server().scriptCloudAnswers(Route::PlayerAddNetwork, {{200, R"({"networkId":"abc"})", 0, false}});
    EXPECT_TRUE(runPlayer([&](auto ok, auto fail) { player->addNetwork(dummy, ok, fail); }).succeeded);
    // The id comes from the answer and not from the credentials, whose token was "linked-1".
    EXPECT_EQ(player->getNetworkId(hxn::NetworkProvider::DUMMY), "abc");
    // The status is 200 but the body is empty and cannot be read, so the entry must stay. The same
    // call with "{}" removes it below.
    server().scriptCloudAnswers(Route::PlayerRemoveNetwork, {{200, "", 0, false}});
    EXPECT_EQ(
        runPlayer([&](auto ok, auto fail) { player->removeNetwork(hxn::NetworkProvider::DUMMY, ok, fail); }).error,
        std::optional<int>(E::ErrorUnknown));
    EXPECT_EQ(player->getNetworkId(hxn::NetworkProvider::DUMMY), "abc");
    server().scriptCloudAnswers(Route::PlayerRemoveNetwork, {{200, "{}", 0, false}});
    EXPECT_TRUE(
        runPlayer([&](auto ok, auto fail) { player->removeNetwork(hxn::NetworkProvider::DUMMY, ok, fail); }).succeeded);
    EXPECT_TRUE(player->getNetworks().empty());

    // A provider without a name cannot be sent, so the call throws and the empty callbacks are not
    // used.
    EXPECT_THROW(player->addNetwork(hxn::NetworkCredentials(hxn::NetworkProvider(7), "x"), {}, {}), hxn::Exception);
    // The session gone: ErrorUnknown at once.
    session.reset();
    std::optional<int> gone;
    player->setData(other, {}, [&](E code) { gone = int(code); });
    // Read without pumping: with no session left to deliver on the game thread, the error comes
    // inside the call.
    EXPECT_EQ(gone, std::optional<int>(E::ErrorUnknown));
}

TEST_F(SessionE2eTest, AnInitialisationWhileOneRunsOrAfterItIsRefusedAndLeavesItsOutcomeAlone)
{
    // A fresh install has no stored session; asking leaves an empty token member in the registry.
    EXPECT_FALSE(hxn::Session::hasStoredSession());
    {
        util::RegistryAccessor access;
        const util::JSON& token = access.registry()["IdentitySession"]["CurrentPlayerRefreshToken"];
        ASSERT_EQ(token.type(), util::JSON::Type::String);
        EXPECT_EQ(token.getString(), "");
    }
    // The first registration's answer is held back while the others are tried.
    server().scriptCloudAnswers(
        Route::SessionRegister,
        {{200, R"({"accessToken":"a","accessTokenExpiresIn":30,"player":{"id":"p1"},"refreshToken":"r1","sessionId":4})",
          20000, false}});
    auto session = newSession();
    Outcome first;
    // Called directly and not through run(), which would wait for an answer that is being held
    // back.
    session->registerPlayer(first.success(), first.failure());
    EXPECT_EQ(session->getInitializationStatus(), hxn::Session::InProgress);
    // run() does fit here: the refusal needs no server and arrives while the first registration is
    // still open.
    const Outcome whileRunning = registerPlayer(*session);
    EXPECT_EQ(whileRunning.error, std::optional<int>(hxn::Session::ErrorAlreadyInitialized));
    const Outcome loginWhileRunning = login(*session, hxn::NetworkCredentials::createDummy("dummy-8"));
    EXPECT_EQ(loginWhileRunning.error, std::optional<int>(hxn::Session::ErrorAlreadyInitialized));
    // The refusals must reach only their own callbacks; the registration in progress neither ends
    // nor changes its state.
    EXPECT_FALSE(first.done());
    EXPECT_EQ(session->getInitializationStatus(), hxn::Session::InProgress);

    // Waits until the request has reached the server, so that the release finds an answer to let
    // go.
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::SessionRegister).size() == 1; }));
    server().releaseStalls();
    ASSERT_TRUE(pumpUntil([&] { return first.done(); }));
    EXPECT_TRUE(first.succeeded);
    EXPECT_EQ(session->getCurrentPlayer()->getPlayerId(), "p1");
    EXPECT_EQ(session->getSessionId(), 4);

    // Attaching after the registration succeeded is refused the same way, and nothing more was sent.
    const Outcome attached = run(
        [&](Outcome& o) { session->attach([] { return std::string("{}"); }, o.failure()); });
    EXPECT_EQ(attached.error, std::optional<int>(hxn::Session::ErrorAlreadyInitialized));
    // The refused attempts have not touched what the registration brought, and neither a login nor
    // a second registration reached the server.
    EXPECT_EQ(session->getRefreshToken(), "r1");
    EXPECT_EQ(server().cloudRequests(Route::SessionRegister).size(), 1u);
    EXPECT_TRUE(server().cloudRequests(Route::SessionLogin).empty());
}

TEST_F(SessionE2eTest, AnAttachedSessionTakesItsTokensFromTheCallback)
{
    auto session = newSession();
    // Without a token callback there is nothing to attach to, so the call throws and does not
    // report a code.
    EXPECT_THROW(session->attach({}, {}), hxn::Exception);
    int calls = 0;
    std::optional<int> error;
    session->attach(
        [&]
        {
            ++calls;
            return std::string(R"({"accessToken":"att-)") + std::to_string(calls) +
                   R"(","accessTokenExpiresIn":30,"player":{"id":"pa"}})";
        },
        [&](hxn::Session::ErrorCode code) { error = int(code); });
    // Success is seen by the status alone; the one callback besides the token source is for
    // errors.
    ASSERT_TRUE(pumpUntil([&] { return session->getInitializationStatus() == hxn::Session::Initialized; }));
    EXPECT_EQ(session->getAccessTokenString(), "att-1");
    // The answers of the callback hold no refresh token here, and the renewal below works without
    // one because it asks the callback again.
    EXPECT_EQ(session->getRefreshToken(), "");
    session->updateAccessToken();
    EXPECT_EQ(session->getAccessTokenString(), "att-2");
    EXPECT_FALSE(error.has_value());

    auto unreadable = newSession();
    std::optional<int> failed;
    unreadable->attach([] { return std::string("no json"); },
                       [&](hxn::Session::ErrorCode code) { failed = int(code); });
    ASSERT_TRUE(pumpUntil([&] { return failed.has_value(); }));
    // The same code as for an unreadable answer to a restore, not the ErrorUnknown of a
    // registration.
    EXPECT_EQ(*failed, hxn::Session::ErrorInvalidRequest);
}

TEST_F(SessionE2eTest, SignatureAndEnvironmentMatchTheServersVerifiers)
{
    hxn::IdentitySessionParameters p = roadtest::parametersFor("https://x");
    const std::string env = hxn::Session::buildEnvironment(p);
    EXPECT_EQ(testserver::TestServer::checkEnvironment(env, "app1"), "");
    EXPECT_NE(env.find(R"("definition":"")"), std::string::npos) << "present also when empty";
    // The verifier is given the encoded environment, while signEnvironment() takes the plain text,
    // so a match shows that both sides sign the same form.
    std::string encoded = util::BaseN<3, 4>::encode(env);
    // Lengths just below, at and above 32, since a secret shorter than that is filled up before it
    // is used.
    for (const std::string& secret :
         {std::string("secret"), std::string(31, 'k'), std::string(32, 'k'), std::string(40, 'k')})
    {
        const std::string signature = hxn::Session::signEnvironment(secret, env);
        EXPECT_EQ(signature.size(), 43u);
        // The signature is sent without the '=' filler that Base64 may end with.
        EXPECT_EQ(signature.find('='), std::string::npos);
        EXPECT_EQ(testserver::TestServer::checkSignature(encoded, signature, secret), "") << secret.size();
    }
    // Makes sure that the filler is not 'k' and that the secret's last byte counts.
    EXPECT_NE(hxn::Session::signEnvironment(std::string(31, 'k'), env),
              hxn::Session::signEnvironment(std::string(32, 'k'), env));
    // 31 bytes get one '=' and become 32, so giving that same '=' by hand must lead to the same
    // key and the same signature.
    EXPECT_EQ(hxn::Session::signEnvironment(std::string(31, 'k'), env),
              hxn::Session::signEnvironment(std::string(31, 'k') + "=", env))
        << "the filler completes a short key";
}

} // namespace
