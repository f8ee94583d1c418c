// The test server seen from a plain client: certificates, routes, delivery behaviours, tokens, log.
#include "tools/testserver/TestServer.h"

#include "platform/store/Receipt.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace
{

class TestServerTest : public ::testing::Test
{
protected:
    void SetUp() override { server.start(); }

    std::unique_ptr<httplib::SSLClient> client()
    {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", server.httpsPort());
        c->set_ca_cert_path(server.caFile().c_str());
        c->enable_server_certificate_verification(true);
        c->set_read_timeout(5, 0);
        return c;
    }

    testserver::TestServer server;
};

TEST_F(TestServerTest, HttpsVerifiesAgainstTheGeneratedAuthority)
{
    auto holder = client();
    auto& c = *holder;
    auto res = c.Get("/status/204");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(204, res->status);

    // Without the authority the certificate is not trusted.
    httplib::SSLClient untrusted("127.0.0.1", server.httpsPort());
    untrusted.set_ca_cert_path("/nonexistent-ca.pem");
    untrusted.enable_server_certificate_verification(true);
    EXPECT_FALSE(untrusted.Get("/status/200"));
}

TEST_F(TestServerTest, ScriptedRoutesAndTheRequestLog)
{
    testserver::Response scripted;
    scripted.status = 404;
    scripted.body = "not here";
    scripted.setCookie("a=1; Path=/").setCookie("b=2; Path=/x; Secure");
    server.script("GET", "/missing", scripted);
    server.route("POST", "/api/*",
                 [](const testserver::Request& req, testserver::Response& res)
                 { res.body = req.path + "|" + req.param("q") + "|" + req.body; });

    auto holder = client();
    auto& c = *holder;
    auto res = c.Get("/missing");
    ASSERT_TRUE(res);
    EXPECT_EQ(404, res->status);
    EXPECT_EQ("not here", res->body);
    EXPECT_EQ(2u, res->get_header_value_count("Set-Cookie"));

    res = c.Post("/api/v1/thing?q=a%20b", "payload", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ("/api/v1/thing|a b|payload", res->body);

    res = c.Get("/nothing-routed");
    ASSERT_TRUE(res);
    EXPECT_EQ(404, res->status);

    const auto log = server.requests();
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ("/missing", log[0].path);
    EXPECT_TRUE(log[0].secure);
    EXPECT_EQ("POST", log[1].method);
    EXPECT_EQ("q=a%20b", log[1].query);
    EXPECT_EQ("payload", log[1].body);
    EXPECT_EQ(1u, server.requests("/nothing-routed").size());
}

TEST_F(TestServerTest, ChunkedLargeAndBrokenBodies)
{
    auto holder = client();
    auto& c = *holder;
    auto res = c.Get("/chunked?bytes=5000&chunk=700");
    ASSERT_TRUE(res);
    EXPECT_EQ("chunked", res->get_header_value("Transfer-Encoding"));
    EXPECT_EQ(testserver::TestServer::patternBody(5000), res->body);

    res = c.Get("/large?bytes=3000000");
    ASSERT_TRUE(res);
    EXPECT_EQ(testserver::TestServer::patternBody(3000000), res->body);

    // Dropped after half of the announced length: the client sees a broken transfer.
    EXPECT_FALSE(c.Get("/close-body?bytes=100000&after=50000"));
    EXPECT_FALSE(client()->Get("/close-body?bytes=100000&after=50000&chunked=1"));
}

// The web bundle folder: its files by name, chunked; nothing outside it, nothing without it.
TEST_F(TestServerTest, WebBundleFolderServesItsOwnFilesOnly)
{
    server.addWebRoutes();
    auto holder = client();
    auto& c = *holder;
    auto res = c.Get("/web/bundles/web.bundle");
    ASSERT_TRUE(res);
    EXPECT_EQ(404, res->status); // no folder yet

    char scratch[] = "/tmp/torvo-webbundles-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string folder = std::string(scratch) + "/bundles";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string bytes = testserver::TestServer::patternBody(10000);
    std::ofstream(folder + "/web.bundle", std::ios::binary) << bytes;
    std::ofstream(std::string(scratch) + "/secret", std::ios::binary) << "outside";
    std::ofstream(folder + "/.hidden", std::ios::binary) << "hidden";
    server.setWebBundleFolder(folder);

    res = c.Get("/web/bundles/web.bundle");
    ASSERT_TRUE(res);
    EXPECT_EQ(200, res->status);
    EXPECT_EQ("chunked", res->get_header_value("Transfer-Encoding"));
    EXPECT_EQ(bytes, res->body);
    for (const char* path : {"/web/bundles/missing", "/web/bundles/..%2Fsecret", "/web/bundles/../secret",
                             "/web/bundles/.hidden", "/web/bundles/"})
    {
        SCOPED_TRACE(path);
        res = c.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(404, res->status);
        EXPECT_NE("outside", res->body);
    }
    std::filesystem::remove_all(scratch);
}

// The channel's front page: the files of the folder's "front" folder by plain name, an HTML page as one;
// nothing outside it, nothing without a folder.
TEST_F(TestServerTest, ChannelFrontServesItsPagesOnly)
{
    server.resetServiceRoutes();
    auto holder = client();
    auto& c = *holder;
    auto res = c.Get("/channelfront/index.html");
    ASSERT_TRUE(res);
    EXPECT_EQ(404, res->status); // no folder yet

    char scratch[] = "/tmp/torvo-channelfront-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string folder = scratch;
    ASSERT_EQ(mkdir((folder + "/front").c_str(), 0755), 0);
    std::ofstream(folder + "/front/index.html", std::ios::binary) << "<title>Front</title>";
    std::ofstream(folder + "/front/.hidden", std::ios::binary) << "hidden";
    std::ofstream(folder + "/content.json", std::ios::binary) << "outside";
    server.setChannelFolder(folder);

    for (const char* path : {"/channelfront/index.html?on=iOS", "/channelfront/send=ready,v2.share/index.html"})
    {
        SCOPED_TRACE(path);
        res = c.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(200, res->status);
        EXPECT_EQ("<title>Front</title>", res->body);
        EXPECT_EQ("text/html; charset=utf-8", res->get_header_value("Content-Type"));
    }
    for (const char* path : {"/channelfront/missing.html", "/channelfront/..%2Fcontent.json",
                             "/channelfront/../content.json", "/channelfront/.hidden", "/channelfront/",
                             "/channelfront/send=../content.json", "/channelfront/other/index.html",
                             "/channelfront/send=a/b/index.html"})
    {
        SCOPED_TRACE(path);
        res = c.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(404, res->status);
        EXPECT_NE("outside", res->body);
    }
    server.setChannelFolder("");
    std::filesystem::remove_all(scratch);
}

TEST_F(TestServerTest, StallsEndWhenReleased)
{
    std::thread release(
        [&]
        {
            while (server.requests("/stall").empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            server.releaseStalls();
        });
    auto holder = client();
    auto& c = *holder;
    auto res = c.Get("/stall?ms=60000");
    release.join();
    ASSERT_TRUE(res);
    EXPECT_EQ("stalled", res->body);
}

TEST_F(TestServerTest, AccessTokenGuard)
{
    server.setAccessToken("token-2");
    auto holder = client();
    auto& c = *holder;
    auto res = c.Get("/auth/check", {{"Tazel-Access-Token", "token-1"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(401, res->status);
    res = c.Get("/auth/check", {{"Tazel-Access-Token", "token-2"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(200, res->status);
    EXPECT_EQ("authorized", res->body);
}

// A fixed time moves on by its step after each answer that carries it (a 503 carries none), and the
// service defaults bring back a standing clock.
TEST_F(TestServerTest, AFixedTimeMovesOnByItsStep)
{
    server.setAccessToken("token-1");
    server.setTimeKey("secret");
    server.setFixedTime(1710046790);
    server.setTimeStep(5);
    auto holder = client();
    auto& c = *holder;
    const httplib::Headers token = {{"Tazel-Access-Token", "token-1"}};
    const auto timeOf = [&]() -> std::string
    {
        auto res = c.Get("/session/1/apps/app1/time", token);
        if (!res)
            return "no answer";
        if (res->status != 200)
            return "status " + std::to_string(res->status);
        const size_t at = res->body.find("\"time\":");
        return at == std::string::npos ? res->body : res->body.substr(at + 7, 10);
    };
    EXPECT_EQ(timeOf(), "1710046790");
    EXPECT_EQ(timeOf(), "1710046795");
    server.setTimeAnswer(testserver::TestServer::TimeAnswer::Unavailable);
    EXPECT_EQ(timeOf(), "status 503");
    server.setTimeAnswer(testserver::TestServer::TimeAnswer::Signed);
    EXPECT_EQ(timeOf(), "1710046800");
    server.resetServiceRoutes();
    server.setAccessToken("token-1");
    server.setFixedTime(1710046790);
    EXPECT_EQ(timeOf(), "1710046790");
    EXPECT_EQ(timeOf(), "1710046790");
}

TEST(TestServerLifecycle, StopsPromptlyWithAStalledClient)
{
    testserver::TestServer server;
    server.start();
    const std::string ca = server.caFile();
    std::thread stalled(
        [&]
        {
            httplib::SSLClient c("127.0.0.1", server.httpsPort());
            c.set_ca_cert_path(ca.c_str());
            c.Get("/stall?ms=60000");
        });
    while (server.requests("/stall").empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.stop();
    stalled.join();
    EXPECT_FALSE(server.isRunning());
}

} // namespace

namespace
{

TEST_F(TestServerTest, FakeCloudRefusesMalformedBodiesUnknownAppsAndBadEnvironments)
{
    auto holder = client();
    auto& c = *holder;
    struct Case
    {
        const char* path;
        const char* body;
        int status;
    };
    for (const Case& k : {Case{"/session/1/apps/app1/sessions/register", "{\"env\":\"e\"", 400},
                          Case{"/session/1/apps/app1/sessions/register", "{\"env\":1,\"signature\":\"s\"}", 400},
                          Case{"/session/1/apps/app1/sessions/login", "{\"env\":\"e\",\"signature\":\"s\"}", 400},
                          Case{"/session/1/apps/nope/sessions/register", "{\"env\":\"e\",\"signature\":\"s\"}", 404},
                          Case{"/session/1/apps/app1/sessions/register", "{\"env\":\"e\",\"signature\":\"s\"}", 401}})
    {
        auto res = c.Post(k.path, k.body, "application/json");
        ASSERT_TRUE(res) << k.body;
        EXPECT_EQ(res->status, k.status) << k.path << " " << k.body;
    }
    ASSERT_EQ(server.verifierFaults().size(), 1u);
    EXPECT_EQ(server.verifierFaults()[0], "signature");

    // A guarded route with an app environment of the wrong shape; the log keeps it decoded.
    server.setAccessToken("t");
    const std::string env = "{\"locale\":\"en\",\"os\":\"iOS\"}";
    const std::string encoded = "eyJsb2NhbGUiOiJlbiIsIm9zIjoiaU9TIn0=";
    auto res = c.Get("/session/1/apps/app1/time", {{"Tazel-Access-Token", "t"}, {"Tazel-App-Env", encoded}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(server.requests("/session/1/apps/app1/time").back().appEnv, env);
    EXPECT_EQ(server.verifierFaults().back(), "app env: members");

    // The verifiers themselves.
    EXPECT_EQ(testserver::TestServer::checkEnvironment("{\"app\":{}, \"device\":{}}", "app1"),
              "env: not compact JSON in key order");
    EXPECT_EQ(testserver::TestServer::checkAppEnvironment("[1]"), "app env: not an object");
    std::string decoded;
    EXPECT_FALSE(testserver::TestServer::decodeBase64Url("a+b/", decoded));
    ASSERT_TRUE(testserver::TestServer::decodeBase64Url("YWI", decoded));
    EXPECT_EQ(decoded, "ab");
}

} // namespace

// What the clients gave a server with a data folder is there again after a restart on the same port: a
// cloud save, a score, a message and the serials that name new versions (a version hash is never given
// twice); a second server on the folder at once does not start. A state file that cannot be read is kept
// aside, and the server starts empty.
TEST(TestServerKeptState, ASecondServerOnTheFolderSeesWhatTheFirstWasGiven)
{
    char pattern[] = "/tmp/torvo-kept-state-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    const std::string folder = std::string(pattern) + "/services";
    const httplib::Headers token{{"Tazel-Access-Token", "tok"}};
    std::string firstHash;
    int port = 0;
    {
        testserver::TestServer first;
        first.setDataFolder(folder);
        first.setAccessToken("tok");
        first.start();
        port = first.httpPort();
        httplib::Client c("127.0.0.1", port);
        auto res = c.Post("/storage/1.0/state", token, "key=progress&value=level+3&encoding=SDKv1&hash=&force=false",
                          "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        ASSERT_EQ(200, res->status) << res->body;
        firstHash = first.storedHash("player-0", "progress");
        res = c.Post("/messaging/1.0/actor/u/message", token, "hello", "text/plain");
        ASSERT_TRUE(res);
        ASSERT_EQ(202, res->status) << res->body;
        first.plantLeaderboardScore("player-0", "dash", 420);
        // The planted score is written with the next answer.
        ASSERT_TRUE(c.Get("/status/204"));
        first.stop();
    }
    ASSERT_TRUE(std::filesystem::exists(folder + "/state.json"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/state.json.tmp"));

    testserver::TestServer second;
    second.setDataFolder(folder);
    second.setHttpPort(port);
    second.setAccessToken("tok");
    second.start();
    // A second server on the same folder would overwrite what the first is given: it does not start.
    {
        testserver::TestServer rival;
        rival.setDataFolder(folder);
        EXPECT_THROW(rival.start(), std::runtime_error);
        EXPECT_FALSE(rival.isRunning());
    }
    EXPECT_EQ(port, second.httpPort());
    EXPECT_EQ("", second.stateProblem());
    EXPECT_EQ("level 3", second.storedValue("player-0", "progress"));
    httplib::Client c("127.0.0.1", port);
    auto res = c.Get("/storage/1.0/state?key=progress", token);
    ASSERT_TRUE(res);
    EXPECT_EQ(200, res->status);
    EXPECT_NE(std::string::npos, res->body.find("level 3")) << res->body;
    EXPECT_NE(std::string::npos, res->body.find(firstHash)) << res->body;
    res = c.Get("/leaderboard/1.0/level-dash", token);
    ASSERT_TRUE(res);
    EXPECT_EQ(200, res->status);
    EXPECT_NE(std::string::npos, res->body.find("420")) << res->body;
    ASSERT_EQ(1u, second.messagingMessages("u-player-0").size());
    EXPECT_NE(std::string::npos, second.messagingMessages("u-player-0")[0].find("hello"));
    // A save over the kept one names a version never given before.
    res = c.Post("/storage/1.0/state", token,
                 "key=progress&value=level+4&encoding=SDKv1&hash=" + firstHash + "&force=false",
                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    ASSERT_EQ(200, res->status) << res->body;
    EXPECT_NE(firstHash, second.storedHash("player-0", "progress"));
    second.stop();

    {
        std::ofstream damaged(folder + "/state.json", std::ios::trunc);
        damaged << "{\"version\": 1, \"players\": [";
    }
    testserver::TestServer third;
    third.setDataFolder(folder);
    third.start();
    EXPECT_NE(std::string::npos, third.stateProblem().find("state.json.damaged")) << third.stateProblem();
    EXPECT_EQ("", third.storedValue("player-0", "progress"));
    std::ifstream kept(folder + "/state.json.damaged");
    std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ("{\"version\": 1, \"players\": [", keptText);
    third.stop();
    std::filesystem::remove_all(pattern);
}

namespace
{

std::string base64(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(size_t(n));
    return out;
}

std::string receiptBody(const std::string& receipt, const std::string& product, const std::string& transaction)
{
    return "{\"receipt\":\"" + receipt + "\",\"productId\":\"" + product + "\",\"transactionId\":\"" + transaction +
           "\"}";
}

} // namespace

// The store receipt check: only a receipt the store signed, holding that transaction of that product, is
// "OK"; each check is kept, with the transaction's claim, for the next server on the data folder.
TEST(TestServerReceipts, OnlyASignedReceiptHoldingThePurchaseIsAccepted)
{
    char pattern[] = "/tmp/torvo-receipts-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    const std::string folder = std::string(pattern) + "/services";
    const httplib::Headers token{{"Tazel-Access-Token", "tok"}};
    const std::string good = base64(store::receipt::Write(
        store::receipt::Receipt{"com.torvo.player", {{"1000000001", "store.gems"}, {"1000000002", "store.coins"}}}));
    std::string forged = store::receipt::Write(store::receipt::Receipt{"com.torvo.player", {{"1000000001", "store.gems"}}});
    forged.replace(forged.find("store.gems"), 10, "store.gold");
    int port = 0;
    {
        testserver::TestServer server;
        server.setDataFolder(folder);
        server.setAccessToken("tok");
        server.start();
        port = server.httpPort();
        httplib::Client c("127.0.0.1", port);
        const struct
        {
            std::string body;
            int status;
            const char* result;
        } cases[] = {
            {receiptBody(good, "store.gems", "1000000001"), 200, "OK"},
            {receiptBody(good, "store.gems", "1000000001"), 200, "OK"}, // asked again by the same player
            {receiptBody(good, "store.coins", "1000000002"), 200, "OK"},
            {receiptBody(good, "store.coins", "1000000001"), 200, "PRODUCT_MISMATCH"},
            {receiptBody(good, "store.gems", "1000000003"), 200, "UNKNOWN_TRANSACTION"},
            {receiptBody(base64(forged), "store.gold", "1000000001"), 200, "INVALID_RECEIPT"},
            {receiptBody(base64("receipt"), "store.gems", "1000000001"), 200, "INVALID_RECEIPT"},
            {receiptBody("not base64!", "store.gems", "1000000001"), 200, "INVALID_RECEIPT"},
            {receiptBody("", "store.gems", "1000000001"), 200, "INVALID_RECEIPT"},
            {"{\"receipt\":\"" + good + "\",\"productId\":\"store.gems\"}", 400, nullptr},
            {"{\"receipt\":1,\"productId\":\"store.gems\",\"transactionId\":\"1\"}", 400, nullptr},
            {"not json", 400, nullptr},
        };
        size_t kept = 0;
        for (const auto& k : cases)
        {
            auto res = c.Post("/receipts/1.0/verify", token, k.body, "application/json");
            ASSERT_TRUE(res);
            EXPECT_EQ(k.status, res->status) << k.body;
            if (k.result == nullptr)
                continue;
            EXPECT_EQ(std::string("{\"result\":\"") + k.result + "\"}", res->body) << k.body;
            ++kept;
        }
        auto res = c.Post("/receipts/1.0/verify", httplib::Headers{{"Tazel-Access-Token", "other"}},
                          receiptBody(good, "store.gems", "1000000001"), "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(401, res->status);
        // A scripted answer goes first and checks nothing.
        server.scriptCloudAnswers(testserver::TestServer::CloudRoute::ReceiptVerify, {{503, "{}"}});
        res = c.Post("/receipts/1.0/verify", token, receiptBody(good, "store.gems", "1000000001"), "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(503, res->status);
        const auto checked = server.checkedReceipts();
        ASSERT_EQ(kept, checked.size());
        EXPECT_EQ("player-0", checked[0].player);
        EXPECT_EQ("1000000001", checked[0].transactionId);
        EXPECT_EQ("store.gems", checked[0].productId);
        EXPECT_EQ("com.torvo.player", checked[0].bundleId);
        EXPECT_EQ("OK", checked[0].result);
        EXPECT_EQ("", checked[5].bundleId) << "a receipt that did not read";
        EXPECT_EQ("INVALID_RECEIPT", checked[5].result);
        server.stop();
    }
    testserver::TestServer second;
    second.setDataFolder(folder);
    second.setHttpPort(port);
    second.setAccessToken("tok");
    second.start();
    EXPECT_EQ("", second.stateProblem());
    const auto checked = second.checkedReceipts();
    ASSERT_EQ(9u, checked.size());
    EXPECT_EQ("store.coins", checked[2].productId);
    EXPECT_EQ("OK", checked[2].result);
    // The claim is kept: the same player is answered OK again.
    httplib::Client c("127.0.0.1", port);
    auto res = c.Post("/receipts/1.0/verify", token, receiptBody(good, "store.gems", "1000000001"), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ("{\"result\":\"OK\"}", res->body);
    second.stop();

    // A state file written before the receipt check (no receipts in it) still reads.
    std::string text;
    {
        std::ifstream in(folder + "/state.json");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    nlohmann::json older = nlohmann::json::parse(text);
    older.erase("checkedReceipts");
    older.erase("claimedTransactions");
    std::ofstream(folder + "/state.json", std::ios::trunc) << older.dump();
    testserver::TestServer third;
    third.setDataFolder(folder);
    third.start();
    EXPECT_EQ("", third.stateProblem());
    EXPECT_TRUE(third.checkedReceipts().empty());
    third.stop();
    std::filesystem::remove_all(pattern);
}
