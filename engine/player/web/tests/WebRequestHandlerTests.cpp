// The upload handler's read-out of its copy of the body and the download buffer's growth, reserve and
// progress.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
