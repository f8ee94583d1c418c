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
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/WWW.h"
#include "engine/player/assetbundles/tests/AssetBundleTestSupport.h"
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

// A transport whose connections do nothing: the test plays the connection's thread itself.
struct HandFedTransport
{
    static WWWRequest* s_Request;
    static bool s_Ended;

    HandFedTransport()
    {
        const WebTransportFunctions* installed = GetWebTransport();
        m_HadPrevious = installed != nullptr;
        if (m_HadPrevious)
            m_Previous = *installed;
        WebTransportFunctions functions{};
        functions.create = [](WWWRequest* request, const char*, const WWWHeaderMap&, const char*) -> void*
        {
            s_Request = request;
            s_Ended = false;
            return request;
        };
        functions.send = [](void*, const void*, size_t, bool) {};
        functions.isDone = [](void*) { return s_Ended; };
        functions.wait = [](void*) {};
        functions.abort = [](void*) { s_Ended = true; };
        functions.destroy = [](void*) {};
        SetWebTransport(&functions);
    }
    ~HandFedTransport() { SetWebTransport(m_HadPrevious ? &m_Previous : nullptr); }

    WebTransportFunctions m_Previous{};
    bool m_HadPrevious = false;
};
WWWRequest* HandFedTransport::s_Request = nullptr;
bool HandFedTransport::s_Ended = false;

// The download's handlers, fed as the connection's thread feeds them: the upload handler turns the bytes
// sent into upload progress, the download buffer marks the upload done at the first response byte, keeps
// the time left of the latest chunk, skips a redirect's body, feeds a streamed bundle and gives it its
// final chunk when the content completes.
TEST(WebDownload, TheRequestHandlersFeedProgressTimeLeftAndTheStreamedBundleBack)
{
    HandFedTransport transport;
    const std::string status = "Status: HTTP/1.1 200 OK\nContent-Type: text/plain\n";

    WWW* post = CreateWWW("http://127.0.0.1:1/post", "abcd", 4, WWWHeaderMap());
    WWWRequest* request = HandFedTransport::s_Request;
    EXPECT_FLOAT_EQ(post->GetUploadProgress(), 0.0f);
    WWWRequest::OnSentBodyData(request, 1, 4);
    EXPECT_FLOAT_EQ(post->GetUploadProgress(), 0.25f);
    WWWRequest::OnResponse(request, 200, 400, status.c_str());
    EXPECT_FLOAT_EQ(post->GetUploadProgress(), 0.25f);
    EXPECT_EQ(post->GetExpectedLength(), 400u);
    EXPECT_EQ(post->GetEstimatedTimeLeft(), 0.0); // no chunk yet
    const std::string chunk(100, 'x');
    WWWRequest::OnReceivedData(request, chunk.data(), chunk.size(), 400);
    EXPECT_FLOAT_EQ(post->GetUploadProgress(), 1.0f);
    EXPECT_FLOAT_EQ(post->GetDownloadProgress(), 0.25f);
    EXPECT_GT(post->GetEstimatedTimeLeft(), 0.0);
    EXPECT_TRUE(std::isfinite(post->GetEstimatedTimeLeft()));
    EXPECT_EQ(request->GetBytesReceived(), 100u);
    EXPECT_FALSE(post->IsTransferDone());
    WWWRequest::OnFinished(request);
    EXPECT_TRUE(post->HasCompleteContent());
    EXPECT_TRUE(post->IsTransferDone());
    EXPECT_EQ(post->GetEstimatedTimeLeft(), 0.0);
    // Data after the end reaches no handler.
    WWWRequest::OnReceivedData(request, chunk.data(), chunk.size(), 400);
    EXPECT_EQ(post->GetPartialDataSize(), 100u);
    HandFedTransport::s_Ended = true;
    GetPlayerLoopServices().completeWebRequests();
    EXPECT_TRUE(post->IsDone());
    EXPECT_EQ(post->GetDataSize(), 100u);
    post->Release();

    // A GET whose redirect carries a body: that body is not content and sends nothing; the followed
    // response's first byte marks the upload done although no body progress was ever reported.
    WWW* get = CreateWWW("http://127.0.0.1:1/get", nullptr, -1, WWWHeaderMap());
    request = HandFedTransport::s_Request;
    WWWRequest::OnResponse(request, 302, 0, "Status: HTTP/1.1 302 Found\nLocation: /there\n");
    WWWRequest::OnReceivedData(request, "moved", 5, 0);
    EXPECT_EQ(get->GetPartialDataSize(), 0u);
    EXPECT_FLOAT_EQ(get->GetUploadProgress(), 0.0f);
    WWWRequest::OnResponse(request, 200, 0, status.c_str());
    WWWRequest::OnReceivedData(request, "ok", 2, 0);
    EXPECT_FLOAT_EQ(get->GetUploadProgress(), 1.0f);
    EXPECT_EQ(get->GetExpectedLength(), 0u);
    EXPECT_EQ(get->GetEstimatedTimeLeft(), 0.0); // nothing to measure against
    EXPECT_EQ(get->CopyData(), "ok");
    get->Release();

    // A GET answered without a body has sent everything once it ended.
    WWW* empty = CreateWWW("http://127.0.0.1:1/empty", nullptr, -1, WWWHeaderMap());
    request = HandFedTransport::s_Request;
    WWWRequest::OnResponse(request, 204, 0, "Status: HTTP/1.1 204 No Content\n");
    EXPECT_FLOAT_EQ(empty->GetUploadProgress(), 0.0f);
    WWWRequest::OnFinished(request);
    EXPECT_FLOAT_EQ(empty->GetUploadProgress(), 1.0f);
    empty->Release();

    // A body that begins with an archive signature streams into one bundle load; the content's
    // completion hands it the final chunk (this one is no archive, so the load fails and is done).
    WWW* bundle = CreateWWW("http://127.0.0.1:1/bundle", nullptr, -1, WWWHeaderMap());
    request = HandFedTransport::s_Request;
    WWWRequest::OnResponse(request, 200, 0, status.c_str());
    const std::string head("TorvoWeb\0", 9);
    WWWRequest::OnReceivedData(request, head.data(), head.size(), 0);
    StreamedBundleLoad* load = bundle->GetStreamedBundle();
    ASSERT_NE(load, nullptr);
    WWWRequest::OnReceivedData(request, "not an archive", 14, 0);
    EXPECT_EQ(bundle->GetStreamedBundle(), load);
    EXPECT_FALSE(load->IsFinished());
    WWWRequest::OnFinished(request);
    EXPECT_TRUE(load->IsFinished());
    EXPECT_TRUE(bundle->IsDone());
    EXPECT_FALSE(bundle->GetErrorText().empty());
    bundle->Release();
}

// The frame's pass may complete a streamed bundle before the transport reports its connection ended: the
// download is done only once that end is seen too, so a script reading the bytes of a done download never
// gets nothing.
using StreamedWebDownload = bundletest::FreshCacheBundleTest;

TEST_F(StreamedWebDownload, AStreamedBundleIsDoneOnlyWithItsDownloadsBytes)
{
    HandFedTransport transport;
    bundletest::Bytes data;
    const bundletest::Bytes archive = bundletest::BuildWebLzmaArchive(
        {{"CAB-streamed", bundletest::WriteBundleSerializedFile(bundletest::DefaultBundle())}}, &data);
    WWW* www = CreateWWW("http://127.0.0.1:1/bundle", nullptr, -1, WWWHeaderMap());
    WWWRequest* request = HandFedTransport::s_Request;
    WWWRequest::OnResponse(request, 200, archive.size(), "Status: HTTP/1.1 200 OK\n");
    WWWRequest::OnReceivedData(request, archive.data(), archive.size(), archive.size());
    WWWRequest::OnFinished(request);
    StreamedBundleLoad* load = www->GetStreamedBundle();
    EXPECT_NE(load, nullptr);
    GetPlayerLoopServices().completeWebRequests(); // the connection has not ended yet
    if (load != nullptr)
    {
        EXPECT_FALSE(load->IsFailed()) << load->GetErrorMessage();
        EXPECT_TRUE(load->IsDone());
    }
    EXPECT_FALSE(www->IsDone());
    HandFedTransport::s_Ended = true;
    GetPlayerLoopServices().completeWebRequests();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(www->GetDataSize(), archive.size());
    www->Release();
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
