// The upload handler's read-out of its copy of the body and the download buffer's growth, reserve and
// progress; a request's start over a recording transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/player/web/WWWRequest.h"
#include "engine/player/web/WebRequestHandlers.h"

namespace
{
TEST(UploadHandlerRaw, ReadsItsCopyOnceThenAnswersTheEnd)
{
    char source[] = "abcd";
    auto* handler = new UploadHandlerRaw(source, 4);
    source[0] = 'x'; // the handler holds its own copy
    EXPECT_EQ(handler->GetRemaining(), 4u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.0f);
    char out[16] = {};
    EXPECT_EQ(handler->Read(out, 1, 10), 4u);
    EXPECT_EQ(std::string(out, 4), "abcd");
    EXPECT_EQ(handler->Read(out, 1, 10), 0u);
    EXPECT_EQ(handler->GetRemaining(), 0u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 1.0f);
    handler->Rewind();
    EXPECT_EQ(handler->Read(out, 2, 1), 2u);
    EXPECT_EQ(handler->GetPosition(), 2u);
    handler->Release();

    UploadHandlerRaw empty(nullptr, 0);
    EXPECT_EQ(empty.Read(out, 1, 10), UploadHandler::kReadFailed);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_FLOAT_EQ(empty.GetProgress(), 1.0f);
}

TEST(DownloadHandlerBuffer, ProgressFollowsTheAnnouncedLengthAndCompletion)
{
    auto* buffer = new DownloadHandlerBuffer();
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.0f);
    buffer->ReceiveContentLength(400);
    const std::string bytes(100, 'a');
    EXPECT_EQ(buffer->ReceiveData(bytes.data(), bytes.size()), 100u);
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.25f);
    EXPECT_EQ(buffer->GetContentLength(), 400u);
    buffer->ReceiveContentLength(200); // never shrinks
    EXPECT_EQ(buffer->GetContentLength(), 400u);
    EXPECT_FALSE(buffer->IsDone());
    buffer->CompleteContent();
    EXPECT_TRUE(buffer->IsDone());
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 1.0f);
    EXPECT_EQ(buffer->CopyData(), bytes);
    buffer->Release();
}

TEST(DownloadHandlerBuffer, AClaimedLengthReservesAtMostSixteenMebibytes)
{
    DownloadHandlerBuffer buffer;
    buffer.ReceiveContentLength(uint64_t(1) << 40); // a server's lie
    EXPECT_LE(buffer.GetBytes().capacity(), DownloadHandlerBuffer::kMaxReserve + 64);
    EXPECT_EQ(buffer.GetContentLength(), uint64_t(1) << 40);
    // A body longer than announced is kept whole.
    DownloadHandlerBuffer longer;
    longer.ReceiveContentLength(3);
    longer.ReceiveData("abcdef", 6);
    EXPECT_EQ(longer.CopyData(), "abcdef");
    EXPECT_EQ(longer.GetContentLength(), 6u);
}
} // namespace

namespace
{
// A transport that records what a request's start hands it and sends nothing anywhere.
struct RecordedStart
{
    std::vector<std::string> methods;
    std::vector<std::string> urls;
    std::vector<std::string> bodies;
    int sends = 0;
};
RecordedStart g_Started;
int g_Connection;

const WebTransportFunctions kRecordingTransport = {
    [](WWWRequest*, const char* method, const WWWHeaderMap&, const char* url) -> void*
    {
        g_Started.methods.push_back(method);
        g_Started.urls.push_back(url);
        return &g_Connection;
    },
    [](void*, const void* body, size_t length, bool)
    {
        ++g_Started.sends;
        g_Started.bodies.push_back(body != nullptr ? std::string(static_cast<const char*>(body), length) : "(none)");
    },
    [](void*) { return true; },
    [](void*) {},
    [](void*) {},
    [](void*) {},
};

// Hands out its first bytes, then fails.
class FailingUpload : public UploadHandlerRaw
{
public:
    FailingUpload() : UploadHandlerRaw("abcdef", 6) {}
    size_t Read(void* destination, size_t size, size_t count) override
    {
        if (m_Reads++ == 0)
            return UploadHandlerRaw::Read(destination, size, std::min<size_t>(count, 2));
        return kReadFailed;
    }

private:
    int m_Reads = 0;
};

class WWWRequestStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const WebTransportFunctions* installed = GetWebTransport();
        m_HadTransport = installed != nullptr;
        if (m_HadTransport)
            m_Saved = *installed;
        SetWebTransport(&kRecordingTransport);
        g_Started = RecordedStart();
    }
    void TearDown() override { SetWebTransport(m_HadTransport ? &m_Saved : nullptr); }
    bool m_HadTransport = false;
    WebTransportFunctions m_Saved{};
};

// The method text comes from the method index (4: the custom text), and the body is read out of the upload
// handler once and sent; a body whose read fails sends nothing and fails the request as aborted, with its
// content complete and the download handler told.
TEST_F(WWWRequestStart, TheMethodIndexNamesTheMethodAndAnUnreadableBodyIsNeverSent)
{
    struct Case
    {
        int32_t index;
        const char* method;
    } cases[] = {{0, "GET"}, {1, "POST"}, {2, "PUT"}, {3, "HEAD"}, {4, "PROPFIND"}, {5, "unknown"}, {-1, "unknown"}};
    for (const Case& c : cases)
    {
        WWWRequest request;
        UploadHandlerRaw* upload = new UploadHandlerRaw("xyz", 3);
        void* connection = nullptr;
        EXPECT_EQ(request.Start("http://127.0.0.1/a", c.index, "PROPFIND", WWWHeaderMap(), upload, nullptr, false,
                                connection),
                  kWebResultOK);
        upload->Release();
        EXPECT_EQ(connection, &g_Connection);
        EXPECT_TRUE(request.IsRunning());
    }
    EXPECT_EQ(g_Started.methods, (std::vector<std::string>{"GET", "POST", "PUT", "HEAD", "PROPFIND", "unknown", "unknown"}));
    EXPECT_EQ(g_Started.bodies, std::vector<std::string>(7, "xyz"));

    g_Started = RecordedStart();
    {
        WWWRequest request;
        void* connection = nullptr;
        EXPECT_EQ(request.Start("http://127.0.0.1/b", 0, "", WWWHeaderMap(), nullptr, nullptr, false, connection),
                  kWebResultOK);
    }
    EXPECT_EQ(g_Started.bodies, std::vector<std::string>{"(none)"});

    g_Started = RecordedStart();
    WWWRequest request;
    FailingUpload* upload = new FailingUpload;
    DownloadHandlerBuffer* download = new DownloadHandlerBuffer;
    void* connection = nullptr;
    EXPECT_EQ(request.Start("http://127.0.0.1/c", 1, "", WWWHeaderMap(), upload, download, false, connection),
              kWebResultAborted);
    EXPECT_EQ(g_Started.sends, 0);
    EXPECT_EQ(g_Started.methods, std::vector<std::string>{"POST"}) << "the connection was made";
    EXPECT_FALSE(request.IsRunning());
    EXPECT_TRUE(request.HasError());
    EXPECT_EQ(request.GetResult(), kWebResultAborted);
    EXPECT_TRUE(download->IsDone());
    upload->Release();
    download->Release();

    // An aborted request starts nothing.
    g_Started = RecordedStart();
    WWWRequest aborted;
    aborted.MarkAborted();
    EXPECT_EQ(aborted.Start("http://127.0.0.1/d", 0, "", WWWHeaderMap(), nullptr, nullptr, false, connection),
              kWebResultAborted);
    EXPECT_EQ(connection, nullptr);
    EXPECT_TRUE(g_Started.methods.empty());
}
} // namespace
