// The shell's web connections and the device download object against the local test server on 127.0.0.1,
// with the transport and the player-loop step the player's start-up installs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <strings.h>
#include <thread>

#include "Classes/Torvo/WWWConnection.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/player/web/iPhoneWWW.h"
#include "platform/appkit/testing/TemporaryHome.h"
#include "platform/net/UrlConnection.h"
#include "tools/testserver/TestServer.h"

namespace
{
struct WWWDeleter
{
    void operator()(iPhoneWWW* www) const { www->Release(); }
};
using WWWPtr = std::unique_ptr<iPhoneWWW, WWWDeleter>;

class WebConnectionTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Server = new testserver::TestServer();
        s_Server->route("GET", "/basic",
                        [](const testserver::Request& req, testserver::Response& res)
                        {
                            // "user:secret"
                            if (req.header("Authorization") == "Basic dXNlcjpzZWNyZXQ=")
                            {
                                res.body = "welcome";
                                return;
                            }
                            res.status = 401;
                            res.addHeader("WWW-Authenticate", "Basic realm=\"test\"");
                            res.body = "who are you";
                        });
        s_Server->route("GET", "/basic-always",
                        [](const testserver::Request&, testserver::Response& res)
                        {
                            res.status = 401;
                            res.addHeader("WWW-Authenticate", "Basic realm=\"test\"");
                        });
        s_Server->route("GET", "/repeated-headers",
                        [](const testserver::Request&, testserver::Response& res)
                        {
                            res.addHeader("X-Repeat", "a");
                            res.addHeader("x-repeat", "b, c");
                            res.addHeader("X-REPEAT", "d");
                            res.body = "ok";
                        });
        s_Server->route("GET", "/huge-headers",
                        [](const testserver::Request&, testserver::Response& res)
                        {
                            for (int i = 0; i < 80; ++i)
                                res.addHeader("X-Filler-" + std::to_string(i), std::string(1000, 'f'));
                            res.body = "never read";
                        });
        s_Server->start();
        s_SavedTrust = net::GetTrustedCertificateFile();
        net::SetTrustedCertificateFile(s_Server->caFile());
        // As the player's start-up does.
        InstallShellWebServices();
    }
    static void TearDownTestSuite()
    {
        delete s_Server;
        s_Server = nullptr;
        net::SetTrustedCertificateFile(s_SavedTrust);
    }
    void SetUp() override { s_Server->clearRequests(); }

    static WWWPtr Start(const std::string& url, bool blocking = false, const WWWHeaderMap& headers = {},
                        const std::string* post = nullptr)
    {
        return WWWPtr(new iPhoneWWW(url, post != nullptr ? post->data() : nullptr,
                                    post != nullptr ? int32_t(post->size()) : -1, headers, false, Hash128(),
                                    0, blocking));
    }
    // Runs the player loop's web-request step, as each frame does, until the download is done.
    static bool RunFramesUntilDone(iPhoneWWW& www, int timeoutMs = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!www.IsDone() && std::chrono::steady_clock::now() < end)
        {
            GetPlayerLoopServices().completeWebRequests();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return www.IsDone();
    }
    static std::string Body(const iPhoneWWW& www)
    {
        return std::string(reinterpret_cast<const char*>(www.GetData()), www.GetDataSize());
    }

    static testserver::TestServer* s_Server;
    static std::string s_SavedTrust;
};
testserver::TestServer* WebConnectionTest::s_Server = nullptr;
std::string WebConnectionTest::s_SavedTrust;

TEST_F(WebConnectionTest, BlockingRedirectIsReportedWithItsLocationAndTheCallerReturns)
{
    WWWPtr www = Start(s_Server->httpUrl("/redirect?status=302&to=/status/200"), true);
    ASSERT_TRUE(www->IsDone());
    WWWRequest& request = www->GetRequest();
    EXPECT_EQ(request.GetStatus(), 302);
    EXPECT_EQ(request.GetResponseHeaders()["Location"], s_Server->httpUrl("/status/200"));
    EXPECT_EQ(request.GetResponseHeaderText().rfind("Status: HTTP/1.1 302 found\n", 0), 0u);
    EXPECT_EQ(www->GetDataSize(), 0u); // a redirect's body is dropped
    EXPECT_EQ(www->GetErrorText(), "");
    EXPECT_EQ(s_Server->requests("/status/200").size(), 0u);
}

TEST_F(WebConnectionTest, NonBlockingRedirectIsFollowedAndOnlyTheFinalResponseIsSeen)
{
    WWWPtr www = Start(s_Server->httpUrl("/redirect?status=302&to=/status/201"));
    ASSERT_TRUE(RunFramesUntilDone(*www));
    EXPECT_EQ(www->GetRequest().GetStatus(), 201);
    EXPECT_EQ(Body(*www), "status 201");
    EXPECT_EQ(www->GetResponseHeaderText().rfind("Status: HTTP/1.1 201 created\n", 0), 0u);
    EXPECT_EQ(www->GetErrorText(), "");
    EXPECT_EQ(www->GetRequest().GetExpectedLength(), 10u);
}

// Each field line reaches the engine as it arrived, so the engine's map joins the repeats with "," and a
// value's own ", " stays as it is.
TEST_F(WebConnectionTest, RepeatedHeaderLinesReachTheEngineApartAndJoinWithAComma)
{
    WWWPtr www = Start(s_Server->httpUrl("/repeated-headers"));
    ASSERT_TRUE(RunFramesUntilDone(*www));
    const WWWHeaderMap headers = www->GetRequest().GetResponseHeaders();
    size_t entries = 0;
    for (const auto& [name, value] : headers)
        entries += strcasecmp(name.c_str(), "x-repeat") == 0 ? 1 : 0;
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(headers.at("X-Repeat"), "a,b, c,d");
}

TEST_F(WebConnectionTest, ErrorStatusGivesTheErrorThenTheResponseAndItsBody)
{
    WWWPtr www = Start(s_Server->httpsUrl("/status/404"));
    ASSERT_TRUE(RunFramesUntilDone(*www));
    EXPECT_EQ(www->GetErrorText(), "404 not found");
    EXPECT_EQ(www->GetRequest().GetResult(), kWebResultOther);
    EXPECT_EQ(www->GetRequest().GetStatus(), 404);
    const std::string headers = www->GetResponseHeaderText();
    EXPECT_EQ(headers.rfind("Status: HTTP/1.1 404 not found\n", 0), 0u) << headers;
    EXPECT_NE(headers.find("Content-Length: 10\n"), std::string::npos) << headers;
    EXPECT_EQ(Body(*www), "status 404");
}

TEST_F(WebConnectionTest, PostBodyAndHeadersReachTheServer)
{
    const std::string post = "field=value";
    WWWPtr www = Start(s_Server->httpsUrl("/echo"), false, {{"Content-Type", "text/x-test"}}, &post);
    ASSERT_TRUE(RunFramesUntilDone(*www));
    EXPECT_EQ(Body(*www), post);
    EXPECT_EQ(www->GetRequest().GetResponseHeaders()["X-Echo-Method"], "POST");
    EXPECT_EQ(www->GetRequest().GetResponseHeaders()["content-type"], "text/x-test");
}

TEST_F(WebConnectionTest, UrlCredentialsAnswerOneChallengeOverHttpsOnly)
{
    const std::string host = "127.0.0.1:" + std::to_string(s_Server->httpsPort());
    {
        // The query reaches the server; only the user info is taken out of the URL.
        WWWPtr www = Start("https://user:secret@" + host + "/basic?x=1&y=2#part");
        ASSERT_TRUE(RunFramesUntilDone(*www));
        EXPECT_EQ(www->GetErrorText(), "");
        EXPECT_EQ(Body(*www), "welcome");
        const auto seen = s_Server->requests("/basic");
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_FALSE(seen[0].hasHeader("Authorization"));
        EXPECT_EQ(seen[1].query, "x=1&y=2");
    }
    s_Server->clearRequests();
    {
        // Answered once; the second challenge is cancelled and the connection fails.
        WWWPtr www = Start("https://user:secret@" + host + "/basic-always");
        ASSERT_TRUE(RunFramesUntilDone(*www));
        EXPECT_EQ(www->GetRequest().GetStatus(), net::kUrlErrorUserCancelledAuthentication);
        EXPECT_EQ(www->GetRequest().GetResult(), kWebResultOther);
        EXPECT_EQ(s_Server->requests("/basic-always").size(), 2u);
    }
    s_Server->clearRequests();
    {
        // Over plain http the credentials are never sent.
        WWWPtr www = Start("http://user:secret@127.0.0.1:" + std::to_string(s_Server->httpPort()) + "/basic");
        ASSERT_TRUE(RunFramesUntilDone(*www));
        EXPECT_EQ(www->GetRequest().GetResult(), kWebResultOther);
        const auto seen = s_Server->requests("/basic");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_FALSE(seen[0].hasHeader("Authorization"));
    }
}

TEST_F(WebConnectionTest, AbortStopsTheDataAndTheDownloadEnds)
{
    WWWPtr www = Start(s_Server->httpUrl("/stall-body?bytes=200000&after=50000&ms=3000"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (www->GetRequest().GetBytesReceived() < 50000 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(www->GetRequest().GetBytesReceived(), 50000u);
    www->Cancel();
    const uint64_t received = www->GetRequest().GetBytesReceived();
    s_Server->releaseStalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(www->GetRequest().GetBytesReceived(), received);
    ASSERT_TRUE(RunFramesUntilDone(*www));
    EXPECT_EQ(www->GetErrorText(), "aborted");
}

TEST_F(WebConnectionTest, DamagedRepliesEndInAnError)
{
    struct Case
    {
        const char* path;
        WebRequestResult result;
    };
    const Case cases[] = {
        {"/huge-headers", kWebResultOther},
        {"/close-body?bytes=100000&after=30000", kWebResultOther},
        {"/nothing-here-at-all", kWebResultOther},
    };
    for (const Case& c : cases)
    {
        WWWPtr www = Start(s_Server->httpUrl(c.path));
        ASSERT_TRUE(RunFramesUntilDone(*www)) << c.path;
        EXPECT_NE(www->GetErrorText(), "") << c.path;
        EXPECT_EQ(www->GetRequest().GetResult(), c.result) << c.path;
    }
    // Nothing else than http, https and file is loaded.
    WWWPtr www = Start("ftp://127.0.0.1:1/x");
    ASSERT_TRUE(RunFramesUntilDone(*www));
    EXPECT_EQ(www->GetRequest().GetResult(), kWebResultOther);
}

TEST_F(WebConnectionTest, FileUrlsLoadOnTheFilePool)
{
    ak::testing::ScopedTempFolder folder;
    const std::string path = folder.Path() + "/data.bin";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("local bytes", f);
    fclose(f);
    WWWPtr www = Start("file://" + path);
    ASSERT_TRUE(RunFramesUntilDone(*www));
    EXPECT_EQ(www->GetErrorText(), "");
    EXPECT_EQ(Body(*www), "local bytes");
    WWWPtr missing = Start("file://" + path + ".none");
    ASSERT_TRUE(RunFramesUntilDone(*missing));
    EXPECT_EQ(missing->GetRequest().GetResult(), kWebResultOther);
}

TEST(WebConnectionUrl, OnlyTheUserInfoIsTakenOut)
{
    struct Case
    {
        const char* url;
        const char* cleaned;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"https://me:pw@example.test:8443/a/b?q=1#frag", "https://example.test:8443/a/b?q=1#frag", "me",
         "pw"},
        {"https://me:p%40ss@example.test/x", "https://example.test/x", "me", "p@ss"},
        {"http://example.test/no/user?k=v", "http://example.test/no/user?k=v", "", ""},
        {"https://only@[::1]:99#f", "https://[::1]:99#f", "only", ""},
    };
    for (const Case& c : cases)
    {
        TorvoWWWConnectionDelegate d(c.url, nullptr);
        EXPECT_EQ(d.url(), c.cleaned) << c.url;
        EXPECT_EQ(d.user(), c.user) << c.url;
        EXPECT_EQ(d.password(), c.password) << c.url;
    }
}
} // namespace
