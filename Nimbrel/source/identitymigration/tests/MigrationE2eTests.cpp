// The migration against the fake cloud over HTTPS: the older identity service's sessions and logins, the
// graph query and the session service's migrate route, each checked by the server on its own; every
// test's log is searched for the tokens, secrets and passwords that went over the wire.
#include "Nimbrel/source/core/CloudRegistryValues.h"
#include "Nimbrel/source/identitymigration/IdentityToSessionMigration.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Route = testserver::TestServer::CloudRoute;
using Migration = hxn::IdentityToSessionMigration;
using roadtest::pumpUntil;

struct Outcome
{
    std::shared_ptr<hxn::Session> session;
    Migration::AccountMap accounts;
    std::optional<int> error;
    std::optional<bool> result;
    bool done() const { return session || error || result; }
    Migration::SuccessCallback success()
    {
        return [this](std::shared_ptr<hxn::Session> s) { session = std::move(s); };
    }
    Migration::SuccessWithAccountsCallback successWithAccounts()
    {
        return [this](std::shared_ptr<hxn::Session> s, const Migration::AccountMap& a)
        {
            session = std::move(s);
            accounts = a;
        };
    }
    Migration::ErrorCallback failure()
    {
        return [this](hxn::Session::ErrorCode code) { error = int(code); };
    }
};

const std::string kFacebookToken = "fb-access-token-0123";
const std::string kPassword = "pass word 9";

class MigrationE2eTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().clearRequests();
        Migration::setGraphEndpoint(server().httpsUrl(""));
        migration = std::make_unique<Migration>(roadtest::parametersFor(server().httpsUrl("")));
    }
    void TearDown() override
    {
        migration.reset();
        server().releaseStalls();
        checkLogHoldsNoSecret();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    static Outcome run(const std::function<void(Outcome&)>& start) { return roadtest::runToOutcome<Outcome>(start); }
    static void storeIdentityToken(const std::string& token)
    {
        hxn::CloudRegistryValues::setValue("TazelIdentityRefreshToken", token);
    }
    // Every token, secret and password sent in this test, and none of them in any log line.
    void checkLogHoldsNoSecret()
    {
        std::vector<std::string> secrets = {"secret", kPassword, kFacebookToken, "irt-stored"};
        for (const Route route : {Route::SessionMigrate, Route::IdentityAccountLogin, Route::IdentityExternalAuth})
            for (const testserver::Request& request : server().cloudRequests(route))
            {
                if (!request.header("X-Access-Token").empty())
                    secrets.push_back(request.header("X-Access-Token"));
                util::JSON body;
                try
                {
                    body = util::JSON::parse(request.body);
                }
                catch (const util::JSON::JSONException&)
                {
                    continue;
                }
                if (body.type() != util::JSON::Type::Object)
                    continue;
                for (const char* name : {"accessToken", "refreshToken"})
                    if (const util::JSON* member = body.tryGetString(name))
                        secrets.push_back(member->getString());
            }
        for (const auto& entry : log.entries())
            for (const std::string& secret : secrets)
                EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
    }

    roadtest::LogRecorder log;
    std::unique_ptr<Migration> migration;
};

TEST_F(MigrationE2eTest, RestoreMigratesTheStoredIdentityIntoAWorkingSession)
{
    EXPECT_FALSE(Migration::hasMigratableIdentity());
    const Outcome none = run([&](Outcome& o) { migration->restoreMigratableIdentity(o.success(), o.failure()); });
    EXPECT_EQ(none.error, std::optional<int>(hxn::Session::ErrorUnknown));
    EXPECT_TRUE(server().cloudRequests(Route::IdentitySession).empty()) << "nothing sent without a token";

    server().addIdentityAccount("acct-1", "irt-stored");
    server().addPublicAccount("pub-a", "player-77");
    storeIdentityToken("irt-stored");
    EXPECT_TRUE(Migration::hasMigratableIdentity());
    const Outcome restored = run(
        [&](Outcome& o) { migration->restoreMigratableIdentity({"pub-a", "pub-z"}, o.successWithAccounts(), o.failure()); });
    ASSERT_TRUE(restored.session) << restored.error.value_or(-1);
    EXPECT_TRUE(server().verifierFaults().empty());
    EXPECT_EQ(restored.accounts, (Migration::AccountMap{{"pub-a", "player-77"}}));
    EXPECT_EQ(restored.session->getInitializationStatus(), hxn::Session::Initialized);
    EXPECT_EQ(restored.session->getPlayerId(), server().migratedPlayer("acct-1"));
    EXPECT_TRUE(hxn::Session::hasStoredSession()) << "the migrated session keeps its own refresh token";
    EXPECT_EQ(hxn::CloudRegistryValues::getValue("TazelIdentityRefreshToken"), "irt-stored") << "never written";

    const auto migrate = server().cloudRequests(Route::SessionMigrate);
    ASSERT_EQ(migrate.size(), 1u);
    const util::JSON body = util::JSON::parse(migrate[0].body);
    EXPECT_EQ(body["publicAccountIds"].toString(false), R"(["pub-a","pub-z"])");
    EXPECT_FALSE(migrate[0].hasHeader("Tazel-Access-Token"));

    // The session works: a guarded service call with its header lines is answered.
    std::optional<size_t> found;
    restored.session->findPlayers(hxn::Session::ID, {restored.session->getPlayerId()},
                                  [&](const std::map<std::string, hxn::OtherPlayer>& players) { found = players.size(); },
                                  [&](hxn::Session::ErrorCode) { found = 0; });
    ASSERT_TRUE(pumpUntil([&] { return found.has_value(); }));
    EXPECT_EQ(found, std::optional<size_t>(1));
}

TEST_F(MigrationE2eTest, MigrateAnswersAreReadIntoTheSessionAndTheAccountMap)
{
    server().addIdentityAccount("acct-2", "irt-stored");
    storeIdentityToken("irt-stored");
    const std::string player = R"({"customerId":0,"data":{"private":{},"public":{}},"id":"player-m"})";
    const std::string session = R"({"accessToken":"at-m","accessTokenExpiresIn":60,"player":)" + player +
                                R"(,"refreshToken":"rt-m","sessionId":5)";
    server().scriptCloudAnswers(Route::SessionMigrate,
                                {{200, session + R"(,"playerIds":{"a":"1","b":2}})", 0, false},
                                 {200, session + "}", 0, false},
                                 {200, R"({"accessToken":"at-m"})", 0, false},
                                 {500, R"({"error":"down"})", 0, false}});
    const Outcome numbers = run(
        [&](Outcome& o) { migration->restoreMigratableIdentity({"a", "b"}, o.successWithAccounts(), o.failure()); });
    ASSERT_TRUE(numbers.session);
    EXPECT_EQ(numbers.accounts, (Migration::AccountMap{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(numbers.session->getPlayerId(), "player-m");
    EXPECT_EQ(numbers.session->getSessionId(), 5);

    const Outcome empty = run(
        [&](Outcome& o) { migration->restoreMigratableIdentity({"a"}, o.successWithAccounts(), o.failure()); });
    ASSERT_TRUE(empty.session);
    EXPECT_TRUE(empty.accounts.empty()) << "no playerIds";

    const Outcome partial = run([&](Outcome& o) { migration->restoreMigratableIdentity(o.success(), o.failure()); });
    EXPECT_EQ(partial.error, std::optional<int>(hxn::Session::ErrorUnknown));
    EXPECT_TRUE(log.has("IdentityToSessionMigration", "Failed to parse migration response"));
    const Outcome refused = run([&](Outcome& o) { migration->restoreMigratableIdentity(o.success(), o.failure()); });
    EXPECT_EQ(refused.error, std::optional<int>(hxn::Session::ErrorUnknown));
    EXPECT_TRUE(log.has("IdentityToSessionMigration", R"(migrate() error: {"error":"down"})"));
    EXPECT_TRUE(util::JSON::parse(server().cloudRequests(Route::SessionMigrate).back().body).tryGet("publicAccountIds") ==
                nullptr)
        << "no member for an empty list";
}

TEST_F(MigrationE2eTest, RenewalRefusalsGiveTheirCodes)
{
    server().addIdentityAccount("acct-3", "irt-stored");
    storeIdentityToken("irt-stored");
    server().deleteIdentityAccount("acct-3");
    const Outcome gone = run([&](Outcome& o) { migration->restoreMigratableIdentity(o.success(), o.failure()); });
    EXPECT_EQ(gone.error, std::optional<int>(hxn::Session::ErrorGone));
    EXPECT_TRUE(log.has("IdentityToSessionMigration",
                        "Unable to restore Identity! Error message: Received HTTP_FORBIDDEN (403) - probably player "
                        "has been deleted."));

    struct Case
    {
        testserver::TestServer::CloudAnswer answer;
        int code;
    };
    const Case cases[] = {
        {{400, "{}", 0, false}, hxn::Session::ErrorInvalidRequest},
        {{401, "{}", 0, false}, hxn::Session::ErrorInvalidRequest},
        {{201, "{}", 0, false}, hxn::Session::ErrorUnknown},
        {{200, R"({"userAuth":{"accessToken":"a","refreshToken":"r","expiresIn":1}})", 0, false},
         hxn::Session::ErrorUnknown},
        {{200, "", 0, true}, hxn::Session::ErrorUnknown},
    };
    for (const Case& c : cases)
    {
        server().scriptCloudAnswers(Route::IdentitySession, {c.answer});
        const Outcome outcome = run([&](Outcome& o) { migration->restoreMigratableIdentity(o.success(), o.failure()); });
        EXPECT_EQ(outcome.error, std::optional<int>(c.code)) << c.answer.status;
    }
    EXPECT_TRUE(server().cloudRequests(Route::SessionMigrate).empty());
    EXPECT_TRUE(server().verifierFaults().empty());

    // Masked: the identity tokens the scripted renewal handed out never reach the log.
    server().scriptCloudAnswers(
        Route::IdentitySession,
        {{200, R"({"segments":[1],"userAuth":{"accessToken":"iat-known","expiresIn":60,"refreshToken":"irt-known"}})",
          0, false}});
    server().scriptCloudAnswers(Route::SessionMigrate,
                                {{500, R"({"echo":"iat-known irt-known secret )" + std::string(400, 'x') + "\"}", 0,
                                  false}});
    const Outcome echoed = run([&](Outcome& o) { migration->restoreMigratableIdentity(o.success(), o.failure()); });
    EXPECT_EQ(echoed.error, std::optional<int>(hxn::Session::ErrorUnknown));
    bool logged = false;
    for (const auto& entry : log.entries())
        if (entry.message.rfind("migrate() error: ", 0) == 0)
        {
            logged = true;
            EXPECT_EQ(entry.message.substr(0, 39), R"(migrate() error: {"echo":"*** *** *** x)");
            EXPECT_EQ(entry.message.size(), std::string("migrate() error: ").size() + 256);
        }
    EXPECT_TRUE(logged);
    // The fake cloud's answers here are the fuzz target's starting inputs.
    roadtest::writeAnswerCorpus(server().answers("/identity/"), "identity_answers", "identity_refusals");
}

TEST_F(MigrationE2eTest, LoginThroughEachIdentityAccountKindThenMigrates)
{
    server().addIdentityEmailAccount("acct-mail", "a@b.c", kPassword);
    server().addFacebookUser(kFacebookToken, "fb-user-1");
    server().addIdentityExternalAccount("acct-fb", "facebook", "fb-user-1");
    server().addIdentityExternalAccount("acct-gc", "gamecenter", "G:1");
    struct Case
    {
        const char* account;
        hxn::NetworkCredentials credentials;
    };
    const Case cases[] = {
        {"acct-mail", hxn::NetworkCredentials::createTazelAccount("a@b.c", kPassword)},
        {"acct-fb", hxn::NetworkCredentials::createFacebook(kFacebookToken)},
        {"acct-gc", hxn::NetworkCredentials::createGameCenter("G:1", "com.x", "c2FsdA==", "https://k/p.cer",
                                                               "c2ln==", 5)},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome =
            run([&](Outcome& o) { migration->loginMigratableIdentity(c.credentials, o.success(), o.failure()); });
        ASSERT_TRUE(outcome.session) << c.account << " " << outcome.error.value_or(-1);
        EXPECT_EQ(outcome.session->getPlayerId(), server().migratedPlayer(c.account)) << c.account;
    }
    EXPECT_TRUE(server().cloudRequests(Route::SessionLogin).empty()) << "no fallback after an identity login";
    EXPECT_TRUE(server().verifierFaults().empty());
    const auto exists = server().cloudRequests(Route::IdentityExternalExists);
    ASSERT_EQ(exists.size(), 2u);
    EXPECT_EQ(util::JSON::parse(exists[0].body)["externalAttributes"].toString(false),
              R"({"accessToken":")" + kFacebookToken + R"(","userId":"fb-user-1"})");
    ASSERT_EQ(server().cloudRequests(Route::GraphMe).size(), 1u);
    EXPECT_EQ(server().cloudRequests(Route::GraphMe)[0].param("access_token"), kFacebookToken);

    const Outcome known = run([&](Outcome& o)
                              { migration->isExistingIdentityUser(cases[1].credentials, [&o](bool r) { o.result = r; },
                                                                  o.failure()); });
    EXPECT_EQ(known.result, std::optional<bool>(true));
    const auto unknownGc = hxn::NetworkCredentials::createGameCenter("G:9", "b", "s", "u", "g", 1);
    const Outcome unknown = run([&](Outcome& o)
                                { migration->isExistingIdentityUser(unknownGc, [&o](bool r) { o.result = r; },
                                                                    o.failure()); });
    EXPECT_EQ(unknown.result, std::optional<bool>(false));
    const Outcome unsupported =
        run([&](Outcome& o)
            { migration->isExistingIdentityUser(hxn::NetworkCredentials::createDummy("d"), [&o](bool r) { o.result = r; },
                                                o.failure()); });
    EXPECT_EQ(unsupported.error, std::optional<int>(hxn::Session::ErrorUnknown));
    EXPECT_TRUE(log.has("IdentityToSessionMigration", "Unsupported network type!"));
    // The fake cloud's answers here are the fuzz target's starting inputs.
    roadtest::writeAnswerCorpus(server().answers("/identity/"), "identity_answers", "identity_logins");
    roadtest::writeAnswerCorpus(server().answers("/session/"), "identity_answers", "migrations");
}

TEST_F(MigrationE2eTest, AFailedIdentityLoginFallsBackToASessionLoginWithTheIdentityCode)
{
    server().addFacebookUser(kFacebookToken, "fb-user-2");
    const auto facebook = hxn::NetworkCredentials::createFacebook(kFacebookToken);
    // No identity account: the fallback session login opens a session.
    const Outcome fallback =
        run([&](Outcome& o) { migration->loginMigratableIdentity(facebook, o.success(), o.failure()); });
    ASSERT_TRUE(fallback.session) << fallback.error.value_or(-1);
    EXPECT_EQ(fallback.session->getInitializationStatus(), hxn::Session::Initialized);
    EXPECT_EQ(server().cloudRequests(Route::SessionLogin).size(), 1u);
    EXPECT_TRUE(server().cloudRequests(Route::SessionMigrate).empty());

    // The session login fails too: the game learns the identity login's code.
    server().scriptCloudAnswers(Route::SessionLogin, {{500, "{}", 0, false}});
    const Outcome both = run([&](Outcome& o) { migration->loginMigratableIdentity(facebook, o.success(), o.failure()); });
    EXPECT_EQ(both.error, std::optional<int>(hxn::Session::ErrorNotFound));
    EXPECT_TRUE(log.has("IdentityToSessionMigration",
                        "Unable to login Identity! Error message: No such identity account for given credentials.. "
                        "Trying to login to session."));
    EXPECT_TRUE(log.has("IdentityToSessionMigration", "Unable to login Session! Error code: 7."));

    // The account exists but its external login is answered 404: the same code after a failed fallback.
    const auto known = hxn::NetworkCredentials::createFacebook(kFacebookToken + "-404");
    server().addFacebookUser(kFacebookToken + "-404", "fb-user-404");
    server().addIdentityExternalAccount("acct-404", "facebook", "fb-user-404");
    server().scriptCloudAnswers(Route::IdentityExternalAuth, {{404, R"({"error":"not_found"})", 0, false}});
    server().scriptCloudAnswers(Route::SessionLogin, {{500, "{}", 0, false}});
    const Outcome external =
        run([&](Outcome& o) { migration->loginMigratableIdentity(known, o.success(), o.failure()); });
    EXPECT_EQ(external.error, std::optional<int>(hxn::Session::ErrorNotFound));
    EXPECT_TRUE(log.has("IdentityToSessionMigration",
                        "Unable to login Identity! Error message: Player with not found.. Trying to login to session."));

    // A graph answer that is not JSON fails the attribute step, then the fallback.
    server().scriptCloudAnswers(Route::GraphMe, {{200, "<html>", 0, false}});
    const Outcome graph = run(
        [&](Outcome& o) { migration->loginMigratableIdentity(facebook, {}, o.successWithAccounts(), o.failure()); });
    ASSERT_TRUE(graph.session);
    EXPECT_TRUE(graph.accounts.empty());
    EXPECT_TRUE(log.has("IdentityToSessionMigration",
                        "Unable to login Identity! Error meassage: Failed to query Facebook player ID.. Trying to "
                        "login to session."));

    // A graph answer whose "id" is not a text, and a maker-account login answered 204 without a body, fail
    // the identity login with their own texts, then fall back to a session login.
    const auto logged = [&](const std::string& text)
    {
        for (const auto& e : log.entries())
            if (e.tag == "IdentityToSessionMigration" && e.message.find(text) != std::string::npos)
                return true;
        return false;
    };
    server().scriptCloudAnswers(Route::GraphMe, {{200, R"({"id":5})", 0, false}});
    const Outcome numericId =
        run([&](Outcome& o) { migration->loginMigratableIdentity(facebook, o.success(), o.failure()); });
    ASSERT_TRUE(numericId.session) << numericId.error.value_or(-1);
    EXPECT_TRUE(logged("Missing ID in Facebook response."));
    server().addIdentityEmailAccount("acct-mail-204", "m@b.c", kPassword);
    server().scriptCloudAnswers(Route::IdentityAccountLogin, {{204, "", 0, false}});
    const Outcome noContent = run(
        [&](Outcome& o)
        {
            migration->loginMigratableIdentity(hxn::NetworkCredentials::createTazelAccount("m@b.c", kPassword),
                                               o.success(), o.failure());
        });
    EXPECT_TRUE(logged("Failed to parse tazel ID login response JSON payload.")) << noContent.error.value_or(-1);

    // With account ids there is no fallback.
    const size_t logins = server().cloudRequests(Route::SessionLogin).size();
    const Outcome noFallback = run(
        [&](Outcome& o) { migration->loginMigratableIdentity(facebook, {"p"}, o.successWithAccounts(), o.failure()); });
    EXPECT_EQ(noFallback.error, std::optional<int>(hxn::Session::ErrorUnknown));
    EXPECT_EQ(server().cloudRequests(Route::SessionLogin).size(), logins);

    // DUMMY credentials go straight to the session login, without an identity request.
    const size_t identity = server().cloudRequests(Route::IdentitySession).size();
    const Outcome dummy = run([&](Outcome& o)
                              { migration->loginMigratableIdentity(hxn::NetworkCredentials::createDummy("d-1"),
                                                                   o.success(), o.failure()); });
    ASSERT_TRUE(dummy.session);
    EXPECT_EQ(server().cloudRequests(Route::IdentitySession).size(), identity);
    EXPECT_EQ(server().cloudRequests(Route::IdentityExternalExists).size(), 4u);
}

TEST_F(MigrationE2eTest, MalformedCredentialsAreReportedNotThrown)
{
    struct Case
    {
        hxn::NetworkProvider provider;
        const char* token;
    };
    const Case cases[] = {
        {hxn::NetworkProvider::TAZEL_ACCOUNT, "not json"},
        {hxn::NetworkProvider::TAZEL_ACCOUNT, R"({"email":1,"password":"p"})"},
        {hxn::NetworkProvider::GAMECENTER, R"({"bundleId":"b"})"},
        {hxn::NetworkProvider(9), "x"},
    };
    for (const Case& c : cases)
    {
        const hxn::NetworkCredentials credentials(c.provider, c.token);
        Outcome outcome;
        EXPECT_NO_THROW(migration->loginMigratableIdentity(credentials, outcome.success(), outcome.failure()))
            << c.token;
        ASSERT_TRUE(pumpUntil([&] { return outcome.done(); })) << c.token;
        EXPECT_EQ(outcome.error, std::optional<int>(hxn::Session::ErrorUnknown)) << c.token;
    }
    Outcome exists;
    EXPECT_NO_THROW(migration->isExistingIdentityUser(
        hxn::NetworkCredentials(hxn::NetworkProvider::GAMECENTER, "{"), [&](bool r) { exists.result = r; },
        exists.failure()));
    ASSERT_TRUE(pumpUntil([&] { return exists.done(); }));
    EXPECT_EQ(exists.error, std::optional<int>(hxn::Session::ErrorUnknown));

    // A stored identity token that is not a string is no token at all.
    {
        util::RegistryAccessor access;
        access.registry()["cloud"] = util::JSON(util::JSON::Type::Object);
        access.registry()["cloud"]["TazelIdentityRefreshToken"] = util::JSON(12);
    }
    Outcome restore;
    EXPECT_NO_THROW(migration->restoreMigratableIdentity(restore.success(), restore.failure()));
    ASSERT_TRUE(pumpUntil([&] { return restore.done(); }));
    EXPECT_EQ(restore.error, std::optional<int>(hxn::Session::ErrorUnknown));
}

TEST_F(MigrationE2eTest, DestructionDuringAFallbackIsSilent)
{
    server().scriptCloudAnswers(Route::SessionLogin, {{200, "{}", 60000, false}});
    Outcome outcome;
    migration->loginMigratableIdentity(hxn::NetworkCredentials::createDummy("d-2"), outcome.success(),
                                       outcome.failure());
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::SessionLogin).size() == 1; }));
    migration.reset();
    server().releaseStalls();
    // The session login ends (its answer is unreadable) while nothing is left to report to.
    pumpUntil([&] { return outcome.done(); }, 1000);
    EXPECT_FALSE(outcome.done());
}

} // namespace
