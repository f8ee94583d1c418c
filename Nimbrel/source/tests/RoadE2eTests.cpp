// The service road against the local test server over HTTPS: configuration, 401 refresh and resend,
// network time, content cache and the blocking cloud client.
#include "Nimbrel/source/core/CloudRegistryValues.h"
#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/core/ContentCache.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/HttpClient.h"
#include "Nimbrel/source/core/NetworkTime.h"
#include "Nimbrel/source/core/Request.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Sha1.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <thread>
#include <utime.h>

namespace
{

using roadtest::PlainService;
using roadtest::pumpUntil;

// Base of the fixtures in these tests. The test server is shared, so routes, access token and
// request log are put into a known state before each test; counts of logged requests rely on that.
// Derived fixtures call this SetUp first and add their own routes and tokens afterwards, because
// the reset would undo them.
class RoadE2eTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().setAccessToken("token-1");
        server().clearRequests();
    }
    void TearDown() override
    {
        // Requests still held by a stall are let go before the routes are reset, so one test's
        // delays do not reach into the next.
        server().releaseStalls();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    static std::string base() { return server().httpsUrl(""); }
    // The default token is the one SetUp gives the server. Tests of the refresh pass another token
    // to provoke a 401.
    std::shared_ptr<hxn::Session> session(const std::string& token = "token-1")
    {
        return roadtest::makeSession(base(), token);
    }
};

// Records whether a callback ran and whether that was inside a pump.
struct PumpWitness
{
    bool ran = false;
    bool insidePump = false;
};

// Being thread_local is what makes the witness work: a callback run on another thread reads that
// thread's own copy, which stays false, even if the test thread is pumping at that moment.
thread_local bool t_pumping = false;
void pumpFlagged()
{
    t_pumping = true;
    hxn::Services::update();
    t_pumping = false;
}
// Pumps once before each look at the condition, so callbacks posted in the meantime have run when
// it is evaluated. Gives up after kLimitMs and then returns false.
template <class Condition> bool pumpFlaggedUntil(Condition condition)
{
    return nettest::waitUntil(
        [&]
        {
            pumpFlagged();
            return bool(condition());
        },
        roadtest::kLimitMs);
}

// Follows one configuration from the server into the cache and the registry, then into a second
// instance that has no server to ask.
TEST_F(RoadE2eTest, ConfigurationArrivesDuringThePumpAndLoadsFromTheRegistryOffline)
{
    server().setConfigurationBody(R"({"config":{"a":true,"b":7,"c":"x"}})");
    // Held by pointer so that it can be destroyed before the offline instance is made; what that
    // one knows cannot come from a live object.
    auto config = std::make_unique<hxn::Configuration>(session());
    PumpWitness witness;
    std::string error;
    config->fetchConfiguration(
        [&]
        {
            witness.ran = true;
            witness.insidePump = t_pumping;
        },
        [&](const std::string& message) { error = message; });
    // Waits for either outcome, so a refusal shows up as an error text below instead of as a
    // timeout.
    ASSERT_TRUE(pumpFlaggedUntil([&] { return witness.ran || !error.empty(); })) << "no answer";
    EXPECT_EQ(error, "");
    EXPECT_TRUE(witness.insidePump);
    // Values are kept as text whatever their JSON type: true becomes "true" and 7 becomes "7".
    EXPECT_EQ(config->getCachedValue("a"), "true");
    EXPECT_EQ(config->getCachedValue("b"), "7");
    EXPECT_EQ(config->getCachedValue("c"), "x");

    std::string got;
    // Even a value that is already cached is handed to the callback by way of the pump, so the
    // test pumps until it arrives.
    config->fetch(
        "b", [&](const std::string&, const std::string& value) { got = value; }, [](const std::string&) {});
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, "7");
    config.reset();

    // No server behind this session: the values come from the registry.
    hxn::Configuration offline(
        roadtest::makeSession("https://127.0.0.1:" + std::to_string(nettest::closedPort()), "token-1"));
    // Loading is synchronous: the values are read straight afterwards, with no pump in between.
    offline.loadStoredConfiguration();
    EXPECT_EQ(offline.getCachedValue("a"), "true");
    EXPECT_EQ(offline.getCachedValue("b"), "7");
    EXPECT_EQ(offline.getCachedValue("c"), "x");
}

// A failed fetch must not count as fetched. If it did, the later calls of fetch would answer from
// an empty cache and the configuration would stay missing.
TEST_F(RoadE2eTest, ConfigurationFetchSendsOnEveryCallUntilASuccess)
{
    server().setConfigurationBody("not json", 500);
    hxn::Configuration config(session());
    std::string error;
    config.fetchConfiguration([] {}, [&](const std::string& m) { error = m; });
    ASSERT_TRUE(pumpUntil([&] { return !error.empty(); }));
    EXPECT_NE(error, "");
    // Counted after the failed fetch has been answered, so its request is part of the baseline and
    // only the two calls below can add to it.
    const size_t before = server().requests("/configuration/1.0/sessions/my").size();
    // Without callbacks fetch returns what is cached at once, here "", and sends its request in
    // the background. Two calls give two requests, not one shared one.
    EXPECT_EQ(config.fetch("a"), "");
    EXPECT_EQ(config.fetch("a"), "");
    ASSERT_TRUE(nettest::waitUntil(
        [&] { return server().requests("/configuration/1.0/sessions/my").size() == before + 2; }));
}

// The steps build on each other: each one checks the cached values and the stored text left by the
// one before, so their order matters.
TEST_F(RoadE2eTest, ConfigurationKeepsItsValuesThroughARefusedAnswerAndStoresWhatItIsGiven)
{
    const std::string kConfigPath = "/configuration/1.0/sessions/my";
    const std::string storedKey = hxn::Configuration::kStoredKey;
    // Starts without a stored configuration, whatever an earlier run left in the registry.
    hxn::CloudRegistryValues::removeValue(storedKey);
    hxn::Configuration config(session());
    struct Outcome
    {
        bool done = false;
        std::string error;
    };
    // Runs one fetch to its end. Both callbacks set done, so error stays empty exactly when the
    // success callback answered; they write to this frame's outcome, which is why the pump has to
    // finish before it returns.
    const auto fetchAll = [&]
    {
        Outcome outcome;
        config.fetchConfiguration([&] { outcome.done = true; },
                                  [&](const std::string& message)
                                  {
                                      outcome.error = message;
                                      outcome.done = true;
                                  });
        EXPECT_TRUE(pumpUntil([&] { return outcome.done; }));
        return outcome;
    };

    // Nothing stored: loading changes nothing and raises nothing, and fetch still asks the server.
    config.loadStoredConfiguration();
    EXPECT_EQ(config.getCachedValue("a"), "");
    // The background request must be fully handled before the next step. Otherwise its empty
    // configuration could arrive later and replace the values fetched there.
    const size_t before = server().requests(kConfigPath).size();
    EXPECT_EQ(config.fetch("a"), "");
    ASSERT_TRUE(nettest::waitUntil([&] { return server().requests(kConfigPath).size() == before + 1; }));
    // That answer (the server's empty configuration) has been taken in once it is stored.
    ASSERT_TRUE(nettest::waitUntil(
        [&] { return hxn::CloudRegistryValues::getValue(storedKey) == R"({"config":{}})"; }));

    // The extra member and the spaces are there on purpose: a body that had been parsed and
    // written out again would not compare equal.
    const std::string first = R"({"config":{"a":"1"}, "other": [1, 2]})";
    server().setConfigurationBody(first);
    EXPECT_EQ(fetchAll().error, "");
    EXPECT_EQ(config.getCachedValue("a"), "1");
    EXPECT_EQ(hxn::CloudRegistryValues::getValue(storedKey), first) << "the body is kept byte for byte";

    // A refused member type: the values and the stored text stay those of the first answer.
    server().setConfigurationBody(R"({"config":{"a":"2","n":null}})");
    // The valid member a comes before the refused null. That a is still "1" afterwards shows that
    // an answer is checked as a whole before anything is taken over.
    EXPECT_EQ(fetchAll().error,
              "JSON parse error when parsing session configuration: unsupported property value type");
    EXPECT_EQ(config.getCachedValue("a"), "1");
    EXPECT_EQ(hxn::CloudRegistryValues::getValue(storedKey), first);

    // Fetched: an absent name is answered "" without a request.
    const size_t fetched = server().requests(kConfigPath).size();
    bool answered = false;
    // The dashes tell an answer of "" from a callback that did not set the value.
    std::string name = "-", value = "-";
    config.fetch(
        "absent",
        [&](const std::string& n, const std::string& v)
        {
            name = n;
            value = v;
            answered = true;
        },
        [](const std::string&) {});
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    EXPECT_EQ(name, "absent");
    EXPECT_EQ(value, "");
    EXPECT_EQ(config.fetch("a"), "1");
    EXPECT_EQ(server().requests(kConfigPath).size(), fetched);

    // Given values replace the fetched ones and are what a later instance loads.
    config.setConfiguration(util::JSON::parse(R"({"z":"9","on":true})"));
    EXPECT_EQ(config.getCachedValue("a"), "");
    EXPECT_EQ(config.getCachedValue("z"), "9");
    EXPECT_EQ(hxn::CloudRegistryValues::getValue(storedKey), R"({"config":{"on":true,"z":"9"}})");
    hxn::Configuration later(session());
    later.loadStoredConfiguration();
    EXPECT_EQ(later.getCachedValue("z"), "9");
    EXPECT_EQ(later.getCachedValue("on"), "true");

    // Refused given values reach the caller and change nothing.
    EXPECT_THROW(config.setConfiguration(util::JSON::parse(R"({"z":"8","n":[]})")), hxn::Exception);
    EXPECT_THROW(config.setConfiguration(util::JSON::parse("[1]")), util::JSON::BadType);
    EXPECT_EQ(config.getCachedValue("z"), "9");
    EXPECT_EQ(hxn::CloudRegistryValues::getValue(storedKey), R"({"config":{"on":true,"z":"9"}})");
}

// Callbacks capture the caller's variables by reference, so an answer delivered after its
// Configuration is gone could write to dead objects.
TEST_F(RoadE2eTest, ADestroyedConfigurationDeliversNothing)
{
    server().setConfigurationBody(R"({"config":{"a":"1"}})");
    // Declared outside the inner scope so that a late callback would still have a valid target and
    // be noticed.
    bool called = false;
    {
        hxn::Configuration config(session());
        const size_t before = server().requests("/configuration/1.0/sessions/my").size();
        // Nothing has been fetched yet, so this call and the fetch below send one request each;
        // the wait counts both.
        config.fetchConfiguration([&] { called = true; }, [&](const std::string&) { called = true; });
        config.fetch("a", [&](const std::string&, const std::string&) { called = true; },
                     [&](const std::string&) { called = true; });
        // Both answers handled and posted, none pumped, when the service goes.
        ASSERT_TRUE(nettest::waitUntil(
            [&] { return server().requests("/configuration/1.0/sessions/my").size() >= before + 2; }));
        // A logged request shows only that the server has it. The pause gives the client time to
        // receive the answers and queue the callbacks.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Pumps after the destruction, when queued callbacks would run if they were still attached.
    for (int i = 0; i < 5; ++i)
        hxn::Services::update();
    EXPECT_FALSE(called);
}

// Puts a route behind the access token check so that a session with an old token gets a 401. The
// tests wait without pumping, since the callbacks of PlainService arrive without a pump.
class RefreshTest : public RoadE2eTest
{
protected:
    struct Outcome
    {
        // Set last in both callbacks. Since it is atomic, a test that sees it true may also read
        // the plain fields written before it.
        std::atomic<bool> done{false};
        int status = 0;
        bool failed = false;
        bool onServiceThread = false;
    };
    // Starts the request and returns at once. The callbacks share ownership of the outcome, so it
    // stays valid even if an assertion ends the test before the answer comes.
    std::shared_ptr<Outcome> get(PlainService& service, const std::shared_ptr<hxn::Session>& s)
    {
        auto outcome = std::make_shared<Outcome>();
        service.sessionHttpGet(
            s, hxn::ServiceRequest("road", "1", "guarded", false),
            [outcome](const net::HttpResponse&& r)
            {
                outcome->status = r.statusCode;
                outcome->done = true;
            },
            [outcome](const net::HttpError&&)
            {
                outcome->failed = true;
                outcome->done = true;
            });
        return outcome;
    }
    void SetUp() override
    {
        // Has to run first: the base resets the routes and sets token-1, which would remove the
        // guarded route and overwrite the token set here.
        RoadE2eTest::SetUp();
        server().route("GET", "/road/1/guarded",
                       server().requireAccessToken([](const testserver::Request&, testserver::Response& r)
                                                   { r.body = "ok"; }));
        server().setAccessToken("server-token");
    }
    void TearDown() override
    {
        server().removeRoute("GET", "/road/1/guarded");
        RoadE2eTest::TearDown();
    }
};

// The whole refresh path in one call: the old token gets a 401, the session obtains a new one, and
// the same request goes out again. The caller sees only the final 200.
TEST_F(RefreshTest, A401IsRefreshedOnceAndResentWithTheNewToken)
{
    auto s = session("stale-token");
    PlainService service;
    auto outcome = get(service, s);
    ASSERT_TRUE(nettest::waitUntil([&] { return outcome->done.load(); }));
    EXPECT_EQ(outcome->status, 200);
    const auto sent = server().requests("/road/1/guarded");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].header("Tazel-Access-Token"), "stale-token");
    // Compared with the server's current token and not with a literal, because the server decides
    // what a refresh hands out.
    EXPECT_EQ(sent[1].header("Tazel-Access-Token"), server().accessToken());
    EXPECT_EQ(s->getAccessTokenString(), server().accessToken());
    EXPECT_EQ(server().refreshCount(), 1u);
}

// Here the resent request is refused as well. One refresh per call is the limit, which keeps a
// server that refuses every token from causing an endless loop.
TEST_F(RefreshTest, ASecond401ReachesTheCallerWithoutAThirdRequest)
{
    // The lambda is called on the spot and only serves to build the response inside the argument
    // list.
    server().script("GET", "/road/1/guarded",
                    []
                    {
                        testserver::Response r;
                        r.status = 401;
                        r.body = "{\"error\":\"invalid_token\"}";
                        return r;
                    }());
    auto s = session("stale-token");
    PlainService service;
    auto outcome = get(service, s);
    ASSERT_TRUE(nettest::waitUntil([&] { return outcome->done.load(); }));
    EXPECT_EQ(outcome->status, 401);
    EXPECT_EQ(server().requests("/road/1/guarded").size(), 2u);
}

// Only a 401 says that the token is the problem. For any other status in the list a refresh would
// cost a round trip and change nothing.
TEST_F(RefreshTest, OtherStatusesReachTheCallerAtOnceWithoutARefresh)
{
    auto s = session("stale-token");
    PlainService service;
    for (const int status : {403, 404, 500, 503})
    {
        testserver::Response scripted;
        scripted.status = status;
        scripted.body = "refused";
        server().script("GET", "/road/1/guarded", scripted);
        // Emptied for each status so that the count of one below belongs to this round. The
        // refresh count is compared with a value taken just before the call.
        server().clearRequests();
        const size_t refreshes = server().refreshCount();
        auto outcome = get(service, s);
        ASSERT_TRUE(nettest::waitUntil([&] { return outcome->done.load(); })) << status;
        // An HTTP error status is still an answer, so it comes through the response callback; the
        // error callback is left for calls that got none.
        EXPECT_FALSE(outcome->failed) << status;
        EXPECT_EQ(outcome->status, status);
        EXPECT_EQ(server().requests("/road/1/guarded").size(), 1u) << status;
        EXPECT_EQ(server().refreshCount(), refreshes) << status;
    }
}

TEST_F(RefreshTest, AGoneSessionSendsNothingAndAPlainCallCarriesItsQueryWithoutTheSession)
{
    PlainService service;
    // The session is handed over as a weak pointer, so a service call does not keep it alive. The
    // inner block drops the last owner before the call is made.
    std::weak_ptr<hxn::IdentitySessionBase> gone;
    {
        std::shared_ptr<hxn::IdentitySessionBase> brief = session("token-1");
        gone = brief;
    }
    ASSERT_TRUE(gone.expired());
    std::atomic<bool> called{false};
    // Neither callback may run: a call for a vanished session ends silently.
    service.sessionHttpGet(
        gone, hxn::ServiceRequest("road", "1", "guarded", false),
        [&](const net::HttpResponse&&) { called = true; }, [&](const net::HttpError&&) { called = true; });

    hxn::Request plain(server().httpsUrl("/road/1/plain"));
    plain.addParameter({"a", "1"});
    plain.addParameter({"b", "x y"});
    // 0 means no answer yet and -1 a transport error, so the wait ends in either case and a
    // failure is seen in the request count.
    std::atomic<int> status{0};
    service.httpGet(
        plain, [&](const net::HttpResponse&& r) { status = r.statusCode; },
        [&](const net::HttpError&&) { status = -1; });
    ASSERT_TRUE(nettest::waitUntil([&] { return status.load() != 0; }));
    const auto sent = server().requests("/road/1/plain");
    ASSERT_EQ(sent.size(), 1u);
    // A space in a parameter is written as %20, not as a plus sign, and the parameters keep the
    // order in which they were added.
    EXPECT_EQ(sent[0].query, "a=1&b=x%20y");
    EXPECT_FALSE(sent[0].hasHeader("Tazel-Access-Token"));

    // Sent, the first call would have left before the plain one: a little more time for it to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(server().requests("/road/1/guarded").empty());
    // Pumps as well, in case a callback had been queued instead of called directly.
    for (int i = 0; i < 5; ++i)
        hxn::Services::update();
    EXPECT_FALSE(called.load());
}

// The times are graded: the session gives up after 1 second, the test waits up to 30 and the
// server stalls for 60. The answer can therefore only come from the session's own limit, not from
// the stall running out.
TEST_F(RefreshTest, AStalledRefreshEndsAtItsLimitAndTheCallerGetsThe401)
{
    server().setRefreshStallMs(60000);
    auto s = session("stale-token");
    s->setRefreshTimeout(1000);
    PlainService service;
    auto outcome = get(service, s);
    ASSERT_TRUE(nettest::waitUntil([&] { return outcome->done.load(); }, 30000));
    EXPECT_EQ(outcome->status, 401);
    // One request only: without a new token there is nothing to resend, and the first 401 goes to
    // the caller.
    EXPECT_EQ(server().requests("/road/1/guarded").size(), 1u);
    server().releaseStalls();
}

// The blocking client goes through the same refresh as the callback road but returns the response
// directly, and raises for a status that is not a success.
TEST_F(RefreshTest, TheBlockingClientRefreshesAndRaisesForOtherStatuses)
{
    auto s = session("stale-token");
    HttpCloudClient client;
    net::HttpResponse ok;
    // Caught here so that a failure reports the tokens and the refresh count. ok then keeps its
    // initial state and the check below fails too.
    try
    {
        ok =
            client.request(s.get(), hxn::ServiceRequest("road", "1", "guarded", false), hxn::HttpClient::GET);
    }
    catch (const hxn::Exception& e)
    {
        ADD_FAILURE() << "code " << e.getErrorCode() << ": " << e.what() << ", refreshes "
                      << server().refreshCount() << ", server token " << server().accessToken()
                      << ", session token " << s->getAccessTokenString();
    }
    EXPECT_EQ(ok.statusCode, 200);
    EXPECT_EQ(server().requests("/road/1/guarded").size(), 2u);

    // A 404 on a worker thread: the exception carries the status and the body.
    int code = 0;
    std::string message;
    // The worker borrows the session and writes to locals of this frame. Joining before they are
    // read both keeps them alive long enough and makes the writes visible.
    std::thread worker(
        [&]
        {
            try
            {
                client.request(s.get(), hxn::ServiceRequest("status", "404", "x", false),
                               hxn::HttpClient::GET);
            }
            catch (const hxn::Exception& e)
            {
                code = e.getErrorCode();
                message = e.what();
            }
        });
    worker.join();
    EXPECT_EQ(code, 404);
    EXPECT_EQ(message, "status 404");
}

// Calls two layers: HttpClient::send returns a response for a request it did not send, and
// HttpCloudClient::request turns that response into an exception.
TEST_F(RefreshTest, TheBlockingClientsOtherStatusesMethodsAndFailures)
{
    HttpCloudClient client;
    auto s = session();
    // Any status from 200 to 299 is a success.
    EXPECT_EQ(client.request(s.get(), hxn::ServiceRequest("status", "204", "x", false), hxn::HttpClient::GET)
                  .statusCode,
              204);

    // A method code outside the table sends nothing: status 0, raised by the cloud client with code 0.
    server().clearRequests();
    EXPECT_EQ(
        hxn::HttpClient::instance().send(hxn::Request(server().httpsUrl("/status/200/x")), 7).statusCode, 0);
    // Starts at -1 because 0 is the expected code; an initial 0 would pass even if nothing were
    // raised.
    int code = -1;
    try
    {
        client.request(s.get(), hxn::ServiceRequest("status", "200", "x", false), 7);
    }
    catch (const hxn::Exception& e)
    {
        code = e.getErrorCode();
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(server().requests("/status/200/x").empty());

    // A transport failure becomes the SDK's exception, named as such.
    std::string message;
    try
    {
        hxn::HttpClient::instance().send(hxn::Request("https://127.0.0.1:1/x"), hxn::HttpClient::GET);
    }
    catch (const hxn::Exception& e)
    {
        message = e.what();
    }
    // rfind with position 0 can match only at the start, so this tests for the prefix without
    // depending on the text after it.
    EXPECT_EQ(message.rfind("HTTP Exception: ", 0), 0u) << message;

    // No access token: one warning, an exception, and no request.
    roadtest::LogRecorder log;
    auto anonymous = session("");
    message.clear();
    try
    {
        client.post(anonymous.get(), hxn::ServiceRequest("status", "200", "x", false), false);
    }
    catch (const hxn::Exception& e)
    {
        message = e.what();
    }
    EXPECT_EQ(message, "HttpCloudClient: access token is empty");
    int warnings = 0;
    // Adds a comparison result per entry, which counts the matching warnings; exactly one is
    // wanted, not one per layer.
    for (const auto& e : log.entries())
        warnings +=
            e.tag == "HttpCloudClient" && e.message == "Failed to send http request: access token is empty.";
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(server().requests("/status/200/x").empty());
}

// Fixes the signing key and the server's time, so the tests can compare exact seconds. The base
// SetUp runs first, as it does for the other fixtures.
class TimeTest : public RoadE2eTest
{
protected:
    void SetUp() override
    {
        RoadE2eTest::SetUp();
        server().setTimeKey("secret");
        server().setFixedTime(1462365912);
    }
    struct Result
    {
        bool done = false;
        uint64_t time = 0;
        int code = 0;
        std::string message;
    };
    // Runs one sync to its end and returns what the callbacks said. Both write to this frame's
    // result, so the pump must have delivered one of them before it returns. A code of 0 means
    // that the error callback was not used.
    Result sync(hxn::NetworkTime& time)
    {
        Result result;
        time.sync(
            [&](uint64_t t)
            {
                result.time = t;
                result.done = true;
            },
            [&](int code, const std::string& message)
            {
                result.code = code;
                result.message = message;
                result.done = true;
            });
        EXPECT_TRUE(pumpUntil([&] { return result.done; }));
        return result;
    }
};

TEST_F(TimeTest, ASignedAnswerThenNinetySecondsOfUptime)
{
    hxn::NetworkTime time(session());
    // Before the first sync the clock answers 0, the same value it has after a refused answer.
    EXPECT_EQ(time.getTime(), 0u);
    EXPECT_FALSE(time.isSynced());
    const Result result = sync(time);
    EXPECT_EQ(result.code, 0) << result.message;
    EXPECT_EQ(result.time, 1462365912u);
    EXPECT_TRUE(time.isSynced());
    // Moves the uptime on by 90000 ms without waiting. The clock adds elapsed uptime to the synced
    // time: 1462365912 + 90 = 1462366002.
    lang::advanceUptime(90000);
    const uint64_t now = time.getTime();
    EXPECT_GE(now, 1462366002u);
    EXPECT_LE(now, 1462366002u + 5); // the real time the test itself took
}

// An answer that fails the signature check must leave no trace in the clock, otherwise a wrong
// time could be used later as a synced one.
TEST_F(TimeTest, ForgedPaddedAndUnavailableAnswersAreRefused)
{
    struct Case
    {
        testserver::TestServer::TimeAnswer answer;
        int code;
    };
    // The first two are answers whose signature does not match, and both give the same code and
    // message. The third is a failure of the service and keeps the status 500.
    const Case cases[] = {{testserver::TestServer::TimeAnswer::Forged, 400},
                          {testserver::TestServer::TimeAnswer::Padded, 400},
                          {testserver::TestServer::TimeAnswer::Unavailable, 500}};
    for (const Case& c : cases)
    {
        server().setTimeAnswer(c.answer);
        // A new clock for each row, so that being unsynced is the result of this answer alone.
        hxn::NetworkTime time(session());
        const Result result = sync(time);
        EXPECT_EQ(result.code, c.code);
        if (c.code == 400)
            EXPECT_EQ(result.message, "Signature didn't match");
        else
            EXPECT_FALSE(result.message.empty());
        EXPECT_FALSE(time.isSynced());
        EXPECT_EQ(time.getTime(), 0u);
    }
}

TEST_F(TimeTest, ASignedTimeOfZeroSucceedsAndLeavesTheClockUnsynced)
{
    hxn::NetworkTime time(session());
    // Synced first, so that the unsynced state below is a change caused by the second answer and
    // not just the initial state.
    ASSERT_EQ(sync(time).code, 0);
    ASSERT_TRUE(time.isSynced());

    // A later verified answer of 0 is reported as it came, and the clock reads as never synced.
    server().setTimeAnswer(testserver::TestServer::TimeAnswer::Epoch);
    const Result result = sync(time);
    EXPECT_EQ(result.code, 0) << result.message;
    EXPECT_EQ(result.time, 0u);
    // A time of 0 and "not synced" share one representation. Code that uses the clock must ask
    // isSynced or treat 0 as unknown, even after a successful sync.
    EXPECT_FALSE(time.isSynced());
    EXPECT_EQ(time.getTime(), 0u);
}

// The same rule as for Configuration: answers waiting in the queue die with the service that asked
// for them.
TEST_F(TimeTest, ADestroyedTimeServiceDeliversNothing)
{
    bool called = false;
    {
        hxn::NetworkTime time(session());
        time.sync([&](uint64_t) { called = true; }, [&](int, const std::string&) { called = true; });
        // Wait until the answer has been handled and posted, without pumping.
        ASSERT_TRUE(nettest::waitUntil([&] { return server().requests().size() >= 1; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (int i = 0; i < 5; ++i)
        hxn::Services::update();
    EXPECT_FALSE(called);
}

// Each cache works on the folder "ads" below the scratch cache root, so several caches made in one
// test see the same files.
class CacheTest : public RoadE2eTest
{
protected:
    // Keeps the announcements in order, including repeated ones for the same URL. result is false
    // for an unknown URL as well, so tests wait for has before they trust it.
    struct Finished
    {
        std::vector<std::pair<std::string, bool>> events;
        bool has(const std::string& url) const
        {
            for (const auto& e : events)
                if (e.first == url)
                    return true;
            return false;
        }
        bool result(const std::string& url) const
        {
            for (const auto& e : events)
                if (e.first == url)
                    return e.second;
            return false;
        }
    };
    // Makes a cache and records its downloadFinished events. The listener holds the caller's
    // Finished by reference, so callers declare it before the cache; the link is kept in m_links
    // because TearDown has to disconnect it.
    lang::Ptr<hxn::ContentCache> makeCache(uint64_t limit, Finished& finished)
    {
        lang::Ptr<hxn::ContentCache> cache(new hxn::ContentCache(m_owner.get(), "ads", limit));
        m_links.push_back(lang::event::EventProcessor::getDefault().listen(
            cache->downloadFinished,
            std::function<void(std::string, bool)>([&finished](std::string url, bool ok)
                                                   { finished.events.emplace_back(url, ok); })));
        return cache;
    }
    void SetUp() override
    {
        RoadE2eTest::SetUp();
        m_owner = std::make_unique<PlainService>();
        // The clip is exactly 100 bytes long; the tests of the folder limit count on that size.
        server().script("GET", "/files/clip.mp4",
                        []
                        {
                            testserver::Response r;
                            r.body = std::string(100, 'v');
                            return r;
                        }());
    }
    void TearDown() override
    {
        // Links are cut before the base TearDown, so no listener is still attached while the
        // server and the scratch folders are reset.
        for (auto& link : m_links)
            link->disconnect();
        m_links.clear();
        server().removeRoute("GET", "/files/clip.mp4");
        RoadE2eTest::TearDown();
    }
    // Lists the folder without names that begin with a dot, which also leaves out the entries for
    // the folder and its parent. A folder that does not exist gives an empty list. readdir
    // promises no order, so tests with several files sort the result.
    std::vector<std::string> folderFiles()
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(cachePath("ads").c_str()))
        {
            while (dirent* e = ::readdir(dir))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            ::closedir(dir);
        }
        return names;
    }
    std::unique_ptr<PlainService> m_owner;
    std::vector<lang::Ptr<lang::event::Link>> m_links;
};

// The inner block destroys the first cache. The second one has no entry for the URL in memory and
// can only find the clip by its file name in the folder.
TEST_F(CacheTest, AUrlIsStoredUnderItsDigestAndAnnouncedWithoutANetworkTheSecondTime)
{
    const std::string url = server().httpsUrl("/files/clip.mp4");
    Finished finished;
    {
        auto cache = makeCache(1 << 20, finished);
        cache->request(url, "");
        ASSERT_TRUE(pumpUntil([&] { return finished.has(url); }));
        EXPECT_TRUE(finished.result(url));
        // The name depends only on the URL, digest plus extension, which is why a later instance
        // can work it out again.
        const std::string name = util::sha1Hex(url) + ".mp4";
        EXPECT_EQ(folderFiles(), std::vector<std::string>{name});
        EXPECT_EQ(cache->getPath(url), cachePath("ads/" + name));
    }
    const size_t sent = server().requests("/files/clip.mp4").size();
    EXPECT_EQ(sent, 1u);
    Finished again;
    auto cache = makeCache(1 << 20, again);
    // requestData also keeps the bytes in memory for takeData, even when they come from the file
    // and not from the network.
    cache->requestData(url);
    ASSERT_TRUE(pumpUntil([&] { return again.has(url); }));
    EXPECT_TRUE(again.result(url));
    EXPECT_EQ(server().requests("/files/clip.mp4").size(), sent);
    EXPECT_EQ(cache->takeData(url), std::vector<uint8_t>(100, 'v'));
    // Taking hands the bytes over: the cache has let go of them, so a second call gets nothing.
    EXPECT_TRUE(cache->takeData(url).empty());
}

// Two different kinds of request meet on one transfer. Each requester still gets its own
// announcement, so both can count on hearing the end.
TEST_F(CacheTest, RequestsOfOneUrlInFlightShareOneTransferAndEachIsAnnounced)
{
    server().script("GET", "/files/slow.bin",
                    []
                    {
                        testserver::Response r;
                        r.body = std::string(5000, 's');
                        // Without this delay the first request could finish before the second is
                        // made, and the test would see a cache hit instead of a shared transfer.
                        r.stallBeforeHeadersMs = 2000; // both requests are queued long before the answer
                        return r;
                    }());
    const std::string url = server().httpsUrl("/files/slow.bin");
    Finished finished;
    auto cache = makeCache(1 << 20, finished);
    cache->request(url, "");
    cache->requestData(url);
    ASSERT_TRUE(pumpUntil([&] { return finished.events.size() == 2; }));
    EXPECT_TRUE(finished.events[0].second && finished.events[1].second);
    EXPECT_EQ(server().requests("/files/slow.bin").size(), 1u);
    EXPECT_EQ(cache->takeData(url), std::vector<uint8_t>(5000, 's')); // one requester asked for the bytes
    server().removeRoute("GET", "/files/slow.bin");
}

TEST_F(CacheTest, NotFoundAndCutBodiesFailWithoutLeavingTemporaryFiles)
{
    const std::string missing = server().httpsUrl("/status/404");
    // The server breaks off after 1000 of 65536 bytes. Such a part must not be stored as if it
    // were the file.
    const std::string cut = server().httpsUrl("/close-body?bytes=65536&after=1000");
    Finished finished;
    auto cache = makeCache(1 << 20, finished);
    cache->request(missing, "");
    cache->request(cut, "");
    ASSERT_TRUE(pumpUntil([&] { return finished.has(missing) && finished.has(cut); }));
    EXPECT_FALSE(finished.result(missing));
    EXPECT_FALSE(finished.result(cut));
    // Checked after both announcements, so whatever was written during the transfers must be gone
    // by then.
    EXPECT_TRUE(folderFiles().empty());
    // A failed download leaves no path to hand out, so the URL answers like one that was not
    // requested.
    EXPECT_EQ(cache->getPath(missing), "");
}

// An empty 200 answer is a failed download; a path asked for before the file is in place is empty and
// costs its reference; a release of a URL without an entry changes nothing.
TEST_F(CacheTest, AnEmptyAnswerFailsAndAPathAskedTooEarlyCostsItsReference)
{
    server().script("GET", "/files/empty.bin", testserver::Response{});
    const std::string empty = server().httpsUrl("/files/empty.bin");
    Finished finished;
    auto cache = makeCache(1 << 20, finished);
    // Attached before the request so that the failure message cannot be missed.
    roadtest::LogRecorder log;
    cache->request(empty, "");
    ASSERT_TRUE(pumpUntil([&] { return finished.has(empty); }));
    EXPECT_FALSE(finished.result(empty));
    EXPECT_TRUE(log.has("Ads/ContentCache", "Download failed: Empty response"));
    EXPECT_TRUE(folderFiles().empty());
    server().removeRoute("GET", "/files/empty.bin");

    server().script("GET", "/files/late.bin",
                    []
                    {
                        testserver::Response r;
                        r.body = std::string(10, 'l');
                        r.stallBeforeHeadersMs = 1000;
                        return r;
                    }());
    const std::string late = server().httpsUrl("/files/late.bin");
    // Each request adds a reference. Two are needed here: the early getPath returns "" and takes
    // one away, 2 to 1, and the remaining one keeps the entry until the file arrives.
    cache->request(late, "");
    cache->request(late, "");
    EXPECT_EQ(cache->getReferences(late), 2);
    EXPECT_EQ(cache->getPath(late), "");
    EXPECT_EQ(cache->getReferences(late), 1);
    ASSERT_TRUE(pumpUntil([&] { return finished.has(late); }));
    EXPECT_NE(cache->getPath(late), "");
    // A getPath that succeeds costs nothing, unlike the early one.
    EXPECT_EQ(cache->getReferences(late), 1);
    cache->release(server().httpsUrl("/files/never-asked.bin"));
    EXPECT_EQ(cache->getReferences(late), 1);
    // Drops the last reference. From then on getPath answers "" until the URL is requested again,
    // although the download had succeeded.
    cache->release(late);
    EXPECT_EQ(cache->getReferences(late), 0);
    EXPECT_EQ(cache->getPath(late), "");
    server().removeRoute("GET", "/files/late.bin");
}

// A folder holding exactly its limit loses nothing before a transfer.
TEST_F(CacheTest, AFolderAtExactlyItsLimitKeepsEveryFile)
{
    Finished finished;
    // The two files below are 60 + 40 = 100 bytes, exactly the limit, so trimming must compare
    // with greater than.
    auto cache = makeCache(100, finished);
    // Made by hand because an ofstream creates the file but not its folder.
    io::CacheFileSystem::makeDirectory("ads", true);
    std::ofstream(cachePath("ads/a.bin"), std::ios::binary) << std::string(60, 'a');
    std::ofstream(cachePath("ads/b.bin"), std::ios::binary) << std::string(40, 'b');
    const std::string url = server().httpsUrl("/files/clip.mp4");
    cache->request(url, "");
    ASSERT_TRUE(pumpUntil([&] { return finished.has(url); }));
    auto files = folderFiles();
    std::sort(files.begin(), files.end());
    // With the clip the folder now holds 200 bytes and all three files are still there: trimming
    // looks at what is present before the transfer and does not count the file to come.
    EXPECT_EQ(files, (std::vector<std::string>{util::sha1Hex(url) + ".mp4", "a.bin", "b.bin"}));
}

TEST_F(CacheTest, TrimmingDropsTheOlderUnusedFileAndNeverOneInUse)
{
    Finished finished;
    // The two aged files have 60 bytes each, 120 in total. Dropping one brings the folder to 60,
    // below the limit, so the second one must stay.
    auto cache = makeCache(100, finished);
    io::CacheFileSystem::makeDirectory("ads", true);
    // Writes a file of 60 bytes and sets its times back by age seconds, because the age of a file
    // decides which one is dropped first.
    auto writeAged = [&](const std::string& name, time_t age)
    {
        std::ofstream(cachePath("ads/" + name), std::ios::binary) << std::string(60, 'o');
        utimbuf times{std::time(nullptr) - age, std::time(nullptr) - age};
        ::utime(cachePath("ads/" + name).c_str(), &times);
    };
    writeAged("old.bin", 1000);
    writeAged("new.bin", 10);
    const std::string url = server().httpsUrl("/files/clip.mp4");
    cache->request(url, "");
    ASSERT_TRUE(pumpUntil([&] { return finished.has(url); }));
    auto files = folderFiles();
    std::sort(files.begin(), files.end());
    const std::string clip = util::sha1Hex(url) + ".mp4";
    // The clip's name begins with a hex digit, which sorts before the n of new.bin, so the order
    // of the two is fixed.
    EXPECT_EQ(files, (std::vector<std::string>{clip, "new.bin"}));

    // The clip is in use (its entry holds a reference); the older unused file goes, the clip stays.
    writeAged("newer.bin", 0);
    std::string clipPath = cachePath("ads/" + clip);
    // Makes the clip the oldest file by far. Going by age alone it would be dropped first, so its
    // survival shows that the reference protects it.
    utimbuf ancient{std::time(nullptr) - 5000, std::time(nullptr) - 5000};
    ::utime(clipPath.c_str(), &ancient);
    // The query makes this another URL with another digest, so it starts a new transfer and with
    // it a new trimming. The folder then holds 100 + 60 + 60 = 220 bytes.
    const std::string other = server().httpsUrl("/files/clip.mp4?v=2");
    cache->request(other, "");
    ASSERT_TRUE(pumpUntil([&] { return finished.has(other); }));
    files = folderFiles();
    // Only the clip and new.bin are checked. With the clip kept, its 100 bytes already fill the
    // limit, so the fate of newer.bin is not the point of this test.
    EXPECT_NE(std::find(files.begin(), files.end(), clip), files.end());
    EXPECT_EQ(std::find(files.begin(), files.end(), "new.bin"), files.end());
}

} // namespace
