// The download object's queries over the shell's web connections against the local test server: the
// engine-version request header, progress and time left of a transfer stalled in the middle of its body,
// a cancel in the middle of a body, and the time-left estimate itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/VersionString.h"
#include "engine/player/PlayerLoop.h"
#include "engine/player/assetbundles/WWW.h"
#include "engine/player/web/WWWBindings.h"
#include "engine/player/web/WWWRequest.h"
#include "engine/player/web/iPhoneWWW.h"
#include "platform/net/UrlConnection.h"
#include "tools/testserver/TestServer.h"

namespace webtest
{
testserver::TestServer& Server();
}

namespace
{
using Clock = std::chrono::steady_clock;

// Polls the player loop's web-request step until done holds or 20 s have gone by.
template <typename Done> bool RunFramesUntil(Done done)
{
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!done() && Clock::now() < end)
    {
        GetPlayerLoopServices().completeWebRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// The installed transport with its create step recording the headers each connection is made with.
struct RecordingTransport
{
    static WebTransportFunctions s_Real;
    static WWWHeaderMap s_LastHeaders;

    RecordingTransport()
    {
        s_Real = *GetWebTransport();
        WebTransportFunctions recording = s_Real;
        recording.create =
            [](WWWRequest* request, const char* method, const WWWHeaderMap& headers, const char* url)
        {
            s_LastHeaders = headers;
            return s_Real.create(request, method, headers, url);
        };
        SetWebTransport(&recording);
    }
    ~RecordingTransport() { SetWebTransport(&s_Real); }
};
WebTransportFunctions RecordingTransport::s_Real;
WWWHeaderMap RecordingTransport::s_LastHeaders;

TEST(WebDownload, OnlyHttpAndHttpsUrlsCarryTheEngineVersionReplacingTheCallersValue)
{
    testserver::TestServer& server = webtest::Server();
    const std::string http = server.httpUrl("/web/plain");
    struct Case
    {
        std::string url;
        std::string callerValue; // empty: the caller sets no version header
        bool carried;
    };
    const Case cases[] = {
        {http, "", true},
        {server.httpsUrl("/web/plain"), "", true},
        {http, "9.9.9", true},
        {"HTTP" + http.substr(4), "", false},
        {"ftp://127.0.0.1:1/file", "", false},
        {"file:///nonexistent/file", "", false},
        {"htt", "", false},
    };
    server.route("GET", "/web/plain",
                 [](const testserver::Request&, testserver::Response& response) { response.body = "ok"; });
    net::SetTrustedCertificateFile(server.caFile());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        RecordingTransport recording;
        WWWHeaderMap headers;
        headers["Accept"] = "text/plain";
        if (!c.callerValue.empty())
            headers[kEngineVersionHeader] = c.callerValue;
        server.clearRequests();
        WWW* www = CreateWWW(c.url, nullptr, -1, headers);
        ASSERT_TRUE(RunFramesUntil([www] { return www->IsDone(); }));
        const WWWHeaderMap& sent = RecordingTransport::s_LastHeaders;
        EXPECT_EQ(sent.count("Accept"), 1u);
        const auto version = sent.find(kEngineVersionHeader);
        if (c.carried)
        {
            ASSERT_NE(version, sent.end());
            EXPECT_EQ(version->second, kEngineVersionString);
            // It reaches the server as the only value of its name.
            if (c.url.compare(0, 4, "http") == 0)
            {
                ASSERT_EQ(server.requests("/web/plain").size(), 1u);
                EXPECT_EQ(server.requests("/web/plain")[0].header(kEngineVersionHeader),
                          kEngineVersionString);
            }
        }
        else
        {
            EXPECT_EQ(version, sent.end());
        }
        www->Release();
    }
}

TEST(WebDownload, ProgressAndTimeLeftFollowTheBytesOfTheAnnouncedLength)
{
    testserver::TestServer& server = webtest::Server();
    server.route("GET", "/web/slow",
                 [](const testserver::Request&, testserver::Response& response)
                 {
                     response.body = std::string(400, 'x');
                     response.stallAfterBytes = 100;
                     response.stallMs = 20000;
                 });
    server.route("GET", "/web/nolength",
                 [](const testserver::Request&, testserver::Response& response)
                 {
                     response.body = std::string(400, 'y');
                     response.chunked = true;
                     response.chunkSize = 100;
                 });
    WWW* www = CreateWWW(server.httpUrl("/web/slow"), nullptr, -1, WWWHeaderMap());
    ASSERT_TRUE(RunFramesUntil([www] { return www->GetPartialDataSize() == 100; }));
    EXPECT_FALSE(www->IsDone());
    EXPECT_FALSE(www->IsTransferDone());
    EXPECT_FALSE(www->HasCompleteContent());
    EXPECT_EQ(www->GetExpectedLength(), 400u);
    EXPECT_FLOAT_EQ(www->GetDownloadProgress(), 0.25f);
    // The body of a GET is sent once the response's first bytes arrive.
    EXPECT_FLOAT_EQ(www->GetUploadProgress(), 1.0f);
    const double left = www->GetEstimatedTimeLeft();
    EXPECT_GT(left, 0.0);
    EXPECT_TRUE(std::isfinite(left));
    server.releaseStalls();
    ASSERT_TRUE(RunFramesUntil([www] { return www->IsDone(); }));
    EXPECT_TRUE(www->HasCompleteContent());
    EXPECT_EQ(www->GetDataSize(), 400u);
    EXPECT_FLOAT_EQ(www->GetDownloadProgress(), 1.0f);
    EXPECT_EQ(www->GetEstimatedTimeLeft(), 0.0);
    www->Release();

    // Without an announced length there is nothing to measure against.
    www = CreateWWW(server.httpUrl("/web/nolength"), nullptr, -1, WWWHeaderMap());
    ASSERT_TRUE(RunFramesUntil([www] { return www->IsDone(); }));
    EXPECT_EQ(www->GetExpectedLength(), 0u);
    EXPECT_EQ(www->GetDataSize(), 400u);
    www->Release();
}

TEST(WebDownload, ACancelInTheMiddleOfTheBodyIsDoneAtOnceWithoutCompleteContent)
{
    testserver::TestServer& server = webtest::Server();
    server.route("GET", "/web/stalled",
                 [](const testserver::Request&, testserver::Response& response)
                 {
                     response.body = std::string(4000, 'z');
                     response.stallAfterBytes = 1000;
                     response.stallMs = 20000;
                 });
    WWW* www = CreateWWW(server.httpUrl("/web/stalled"), nullptr, -1, WWWHeaderMap());
    ASSERT_TRUE(RunFramesUntil([www] { return www->GetPartialDataSize() == 1000; }));
    www->Cancel();
    EXPECT_TRUE(www->IsDone());
    EXPECT_TRUE(www->IsTransferDone());
    EXPECT_FALSE(www->HasCompleteContent());
    EXPECT_FALSE(www->GetErrorText().empty());
    EXPECT_EQ(static_cast<iPhoneWWW*>(www)->GetRequest().GetResult(), kWebResultAborted);
    // The bytes that arrived stay readable.
    EXPECT_EQ(www->GetDataSize(), 1000u);
    server.releaseStalls();
    www->Release();
}

// The bytes so far, read in place between the partial-read brackets while the transfer is stalled in the
// middle of its body; the rest arrives once the bracket is left.
TEST(WebDownload, PartialReadsSeeTheBytesSoFarInPlace)
{
    testserver::TestServer& server = webtest::Server();
    server.route("GET", "/web/stalled-partial",
                 [](const testserver::Request&, testserver::Response& response)
                 {
                     response.body = std::string(1000, 'p') + std::string(3000, 'q');
                     response.stallAfterBytes = 1000;
                     response.stallMs = 20000;
                 });
    WWW* www = CreateWWW(server.httpUrl("/web/stalled-partial"), nullptr, -1, WWWHeaderMap());
    ASSERT_TRUE(RunFramesUntil([www] { return www->GetPartialDataSize() == 1000; }));
    www->BeginPartialRead();
    server.releaseStalls(); // the transfer waits for the bracket's end before it appends
    ASSERT_EQ(www->GetPartialDataSize(), 1000u);
    ASSERT_NE(www->GetPartialData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(www->GetPartialData()), 1000),
              std::string(1000, 'p'));
    www->EndPartialRead();
    ASSERT_TRUE(RunFramesUntil([www] { return www->IsDone(); }));
    EXPECT_EQ(www->GetPartialDataSize(), 4000u);
    EXPECT_EQ(www->GetPartialData(), www->GetData());
    www->Release();
}

// The script letting go of a download that a coroutine still holds: without cancel the transfer goes on;
// with cancel a worker job cancels it, and the holder sees it done with the abort's result.
TEST(WebDownload, ReleaseFromScriptCancelsOnAWorkerOnlyWhenAsked)
{
    testserver::TestServer& server = webtest::Server();
    server.route("GET", "/web/stalled-release",
                 [](const testserver::Request&, testserver::Response& response)
                 {
                     response.body = std::string(2000, 'r');
                     response.stallAfterBytes = 500;
                     response.stallMs = 20000;
                 });
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueueWithWorkerCount(2);
    for (const bool cancel : {false, true})
    {
        WWW* www = CreateWWW(server.httpUrl("/web/stalled-release"), nullptr, -1, WWWHeaderMap());
        www->AddRef(); // the waiting coroutine's reference
        ASSERT_TRUE(RunFramesUntil([www] { return www->GetPartialDataSize() == 500; }));
        WWW::ReleaseFromScript(www, cancel);
        if (cancel)
        {
            ASSERT_TRUE(RunFramesUntil([www] { return www->IsDone(); }));
            EXPECT_EQ(static_cast<iPhoneWWW*>(www)->GetRequest().GetResult(), kWebResultAborted);
            EXPECT_EQ(www->GetDataSize(), 500u);
        }
        else
        {
            GetPlayerLoopServices().completeWebRequests();
            EXPECT_FALSE(www->IsDone());
            EXPECT_EQ(www->GetPartialDataSize(), 500u);
        }
        server.releaseStalls();
        www->Release();
    }
    if (ownQueue)
        DestroyJobQueue();
}

TEST(WebDownload, TimeLeftDividesWhatRemainsByTheRateOverAtLeastATenthOfASecond)
{
    struct Case
    {
        int32_t received, expected;
        double elapsed;
        double left;
    };
    const Case cases[] = {
        {1000, 3000, 0.05, 0.2}, // 0.1 s counts: 2,000 bytes at 10,000 per second
        {1000, 3000, 1.0, 2.0},  {3000, 3000, 1.0, 0.0},
        {4000, 3000, 1.0, 0.0},  // more than announced: nothing left
        {500, 0, 1.0, 0.0},      // no announced length
        {1000, 3000, -5.0, 0.2}, // a clock that went back counts as 0.1 s
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.received << " of " << c.expected << " after " << c.elapsed);
        EXPECT_NEAR(WWW::EstimateTimeLeft(c.received, c.expected, 10.0, 10.0 + c.elapsed), c.left, 1e-9);
    }
    EXPECT_TRUE(std::isinf(WWW::EstimateTimeLeft(0, 3000, 10.0, 11.0)));
}
} // namespace
