// The test server seen from a plain client: certificates, routes, delivery behaviours, tokens, log.
#include "tools/testserver/TestServer.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <memory>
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
