// The bytes of a flow connection: the golden encodings of the client's frames, the decoding of the
// router's messages (absent codes, packed repeats), router addresses, and the splitter over every
// chunking of a stream, with its payload limits.
#include "Nimbrel/source/flow/FlowProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace hxn::flow;
using Bytes = std::vector<uint8_t>;

// Owns a copy of one dispatched frame, and its equality lets split's whole result be compared in a
// single EXPECT_EQ.
struct Frame
{
    uint8_t type;
    Bytes payload;
    bool operator==(const Frame& other) const { return type == other.type && payload == other.payload; }
};

// Writes the eight header bytes by hand instead of through buildFrame, so the expectations do not
// lean on the code under test. The type is byte 1 and the length is big-endian in bytes 4 to 7: a
// length of 300 gives 0, 0, 1, 44.
Bytes header(uint8_t type, uint32_t length, uint8_t b0 = 1, uint8_t b2 = 0, uint8_t b3 = 0)
{
    return {b0,
            type,
            b2,
            b3,
            uint8_t(length >> 24),
            uint8_t(length >> 16),
            uint8_t(length >> 8),
            uint8_t(length)};
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds the stream in chunks of the given sizes (the rest in one last chunk) and collects the frames.
std::vector<Frame> split(const Bytes& stream, const std::vector<size_t>& chunks,
                         FrameSplitter::Outcome* last = nullptr, FrameLimits limits = FrameLimits())
{
    FrameSplitter splitter(limits);
    std::vector<Frame> frames;
    // The bytes are copied during the call, so the collected frames do not depend on how long the
    // splitter keeps its buffer.
    auto dispatch = [&](uint8_t type, const uint8_t* data, size_t size)
    {
        frames.push_back({type, Bytes(data, data + size)});
        return true;
    };
    size_t at = 0;
    FrameSplitter::Outcome outcome = FrameSplitter::Outcome::Ok;
    for (size_t chunk : chunks)
    {
        // The clamp lets a chunk list run past the end of the stream: with 5 bytes left a chunk of
        // 7 feeds 5, and later chunks feed none.
        const size_t n = std::min(chunk, stream.size() - at);
        // Each feed overwrites the outcome, so the caller sees the last one; a refusal does not
        // end the loop.
        outcome = splitter.feed(stream.data() + at, n, dispatch);
        at += n;
    }
    // For a list with a single cut this feeds the second piece; a cut at the very end leaves
    // nothing to feed.
    if (at < stream.size())
        outcome = splitter.feed(stream.data() + at, stream.size() - at, dispatch);
    if (last)
        *last = outcome;
    return frames;
}

TEST(FlowProtocolTest, ClientFramesHaveTheirGoldenBytes)
{
    struct Case
    {
        const char* name;
        Bytes actual;
        Bytes expected;
    } cases[] = {
        {"ping", pingFrame(), {0x01, 0x05, 0, 0, 0, 0, 0, 0}},
        {"switchover ack", switchoverAckFrame(), {0x01, 0x04, 0, 0, 0, 0, 0, 0x04, 0x08, 0x00, 0x10, 0x03}},
        {"recipients 0 and 2", setRecipientsFrame({0, 2}), header(2, 4) + Bytes{0x08, 0x00, 0x08, 0x02}},
        {"recipients none", setRecipientsFrame({}), {}},
        {"handshake abc", handshakeFrame("abc"), header(0, 5) + Bytes{0x0A, 0x03, 0x61, 0x62, 0x63}},
        {"handshake empty", handshakeFrame(""), header(0, 2) + Bytes{0x0A, 0x00}},
        {"data", buildFrame(Data, Bytes{9, 8, 7}), header(1, 3) + Bytes{9, 8, 7}},
        {"empty data", buildFrame(Data, Bytes{}), header(1, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    // A negative position is sign-extended: the tag and ten bytes.
    const Bytes minusOne = setRecipientsFrame({-1});
    // Sixty-four bits in groups of seven need ten bytes. The size is asserted, not just expected,
    // because the next line reads 11 bytes behind the header.
    ASSERT_EQ(minusOne.size(), kFrameHeaderSize + 11);
    EXPECT_EQ(decodeRecipients(minusOne.data() + kFrameHeaderSize, 11), std::vector<int32_t>{-1});
    // 300 is the smallest kind of case that shows the byte order of the length, since it needs two
    // bytes: 0x01 and 0x2C.
    const Bytes big(300, 0x41);
    const Bytes bigData = buildFrame(Data, big);
    EXPECT_EQ(Bytes(bigData.begin(), bigData.begin() + 8), header(1, 300));
}

TEST(FlowProtocolTest, RouterMessagesDecodeAsTheClientReadsThem)
{
    struct Case
    {
        const char* name;
        Bytes payload;
        // Tells a received 0 from no code at all: "ok" and "garbage" both leave code at 0 and
        // differ only here.
        bool hasCode;
        int32_t code;
        uint32_t requestType;
        std::string message;
    } cases[] = {
        {"ok", {0x08, 0x00, 0x10, 0x00}, true, 0, 0, ""},
        {"pong", {0x08, 0x00, 0x10, 0x05}, true, 0, 5, ""},
        {"refused with text", {0x08, 0x03, 0x10, 0x00, 0x1A, 0x02, 'n', 'o'}, true, 3, 0, "no"},
        {"code outside the enumeration", {0x08, 0x09, 0x10, 0x00}, false, 0, 0, ""},
        {"empty payload", {}, false, 0, 0, ""},
        {"garbage", {0xFF, 0xFF, 0xFF}, false, 0, 0, ""},
        {"cut inside a field", {0x08, 0x01, 0x10}, true, 1, 0, ""},
    };
    for (const Case& c : cases)
    {
        // Fields read before a cut are kept: the bytes 08 01 10 end after the second tag, so the
        // code is 1 and the request type stays 0.
        const ResponseFields fields = decodeResponse(c.payload.data(), c.payload.size());
        EXPECT_EQ(fields.hasCode, c.hasCode) << c.name;
        EXPECT_EQ(fields.code, c.code) << c.name;
        EXPECT_EQ(fields.requestType, c.requestType) << c.name;
        EXPECT_EQ(fields.message, c.message) << c.name;
    }

    // Both payloads mean index 2 with the values 7 and 8. The unpacked one repeats the tag 0x10
    // before each value; the packed one has the tag 0x12 once, a byte count of 2 and then both
    // values. The decoder has to take either form, for joins and departures alike.
    const Bytes unpacked{0x08, 0x02, 0x10, 0x07, 0x10, 0x08};
    const Bytes packed{0x08, 0x02, 0x12, 0x02, 0x07, 0x08};
    for (uint8_t type : {uint8_t(LeftFlowNotification), uint8_t(JoinFlowNotification)})
        for (const Bytes* payload : {&unpacked, &packed})
        {
            const NotificationFields n = decodeNotification(type, payload->data(), payload->size());
            EXPECT_EQ(n.index, 2);
            EXPECT_EQ(n.values, (std::vector<int32_t>{7, 8}));
        }
    const Bytes address{0x0A, 0x06, 'h', 'o', 's', 't', ':', '9'};
    EXPECT_EQ(decodeSwitchoverAddress(address.data(), address.size()), "host:9");
    // An empty payload may come with a null pointer, so the decoder must not need a buffer when
    // the size is 0.
    EXPECT_EQ(decodeSwitchoverAddress(nullptr, 0), "");
}

// The port is read up to the first character that is not a digit, so "1x" gives 1, while "x1" and
// "b:2" give 0. A port too big for 16 bits is not refused: 70000 becomes 70000 - 65536 = 4464. A
// missing colon leaves the whole text as the host with port 0.
TEST(FlowProtocolTest, RouterAddressesSplitAtTheFirstColon)
{
    struct Case
    {
        const char* address;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"127.0.0.1:7000", "127.0.0.1", 7000},
        {"h:70000", "h", 4464},
        {"h", "h", 0},
        {":1", "", 1},
        {"h:1x", "h", 1},
        {"h:x1", "h", 0},
        {"", "", 0},
        {"a:b:2", "a", 0},
        {"h:65535", "h", 65535},
        {"h:99999999999999999999", "h", 65535},
    };
    for (const Case& c : cases)
    {
        const RouterAddress a = parseRouterAddress(c.address);
        EXPECT_EQ(a.host, c.host) << c.address;
        EXPECT_EQ(a.port, c.port) << c.address;
    }
}

TEST(FlowProtocolTest, EveryChunkingOfAStreamYieldsTheSameFrames)
{
    // A stream of a split-prone mix: an empty frame, a header with odd bytes 0, 2, 3, a type only the
    // client sends, an unknown type, and data.
    const std::vector<Frame> expected = {
        {Ping, {}},
        {Response, {0x08, 0x00, 0x10, 0x05}},
        {SetRecipients, {0x08, 0x01}},
        {9, {1, 2, 3}},
        {Data, Bytes(40, 0x5A)},
        {Data, {}},
    };
    Bytes stream;
    // Frame has no place for the odd header bytes, so equality here means that they neither stop
    // the splitter nor leak into a length or a payload.
    for (const Frame& f : expected)
        stream = stream +
                 header(f.type, uint32_t(f.payload.size()), f.type == Response ? 7 : 1,
                        f.type == 9 ? 0xEE : 0, f.type == 9 ? 0x11 : 0) +
                 f.payload;

    // The sizes lie around the eight-byte header: 7 stops before the last length byte, 8 ends
    // exactly on the header and 9 takes one byte more. The zeros add empty feeds between real
    // ones.
    const std::vector<std::vector<size_t>> chunkings = {
        {stream.size()}, {1}, {3, 5}, {7}, {8}, {9}, {13}, {2, 100}, {0, 0, 4},
    };
    for (const auto& pattern : chunkings)
    {
        // The pattern repeats over the whole stream.
        std::vector<size_t> chunks;
        // A pattern is finished even when it overruns the stream, which is 97 bytes long: {2, 100}
        // is fed as 2 and 95 after the clamp in split.
        for (size_t total = 0; total < stream.size();)
            for (size_t c : pattern)
            {
                chunks.push_back(c);
                // A zero counts as one, so even a pattern of zeros alone would end. The price is
                // that {0, 0, 4} feeds 4 bytes for every 6 counted: 17 rounds feed 68 bytes, and
                // split sends the other 29 as its last chunk.
                total += c == 0 ? 1 : c;
            }
        FrameSplitter::Outcome outcome;
        EXPECT_EQ(split(stream, chunks, &outcome), expected) << "chunks of " << pattern.front();
        EXPECT_EQ(outcome, FrameSplitter::Outcome::Ok);
    }
    // Every cut into two pieces.
    for (size_t cut = 0; cut <= stream.size(); ++cut)
        EXPECT_EQ(split(stream, {cut}), expected) << "cut at " << cut;
}

TEST(FlowProtocolTest, APartialFrameWaitsAndADispatcherCanStop)
{
    FrameSplitter splitter;
    int dispatched = 0;
    // The comma expression counts the frame and then returns true, which tells the splitter to go
    // on.
    auto count = [&](uint8_t, const uint8_t*, size_t) { return ++dispatched, true; };
    const Bytes frame = header(Data, 4) + Bytes{1, 2, 3, 4};
    EXPECT_EQ(splitter.feed(frame.data(), 3, count), FrameSplitter::Outcome::Ok);
    // Ten bytes are in now: the whole header and two of the four payload bytes.
    EXPECT_EQ(splitter.feed(frame.data() + 3, 7, count), FrameSplitter::Outcome::Ok);
    EXPECT_EQ(dispatched, 0);
    EXPECT_TRUE(splitter.headerComplete());
    // This is the payload length the header announces, not the two bytes still missing.
    EXPECT_EQ(splitter.pendingLength(), 4u);
    EXPECT_EQ(splitter.feed(frame.data() + 10, 2, count), FrameSplitter::Outcome::Ok);
    EXPECT_EQ(dispatched, 1);
    EXPECT_FALSE(splitter.headerComplete());
    // After a dispatch the stored header is zeroed, so nothing of the old frame can be taken for
    // the start of the next.
    EXPECT_EQ(splitter.header(), (std::array<uint8_t, 8>{}));
    EXPECT_EQ(splitter.bufferedBytes(), 0u);

    // Two frames in one chunk: a dispatcher that stops after the first leaves the second buffered.
    const Bytes two = frame + frame;
    auto stopAtOnce = [&](uint8_t, const uint8_t*, size_t) { return ++dispatched, false; };
    EXPECT_EQ(splitter.feed(two.data(), two.size(), stopAtOnce), FrameSplitter::Outcome::Stopped);
    EXPECT_EQ(dispatched, 2);
    // The frame whose dispatcher said stop counts as consumed: of the 24 bytes fed, only the
    // second frame's 12 remain.
    EXPECT_EQ(splitter.bufferedBytes(), frame.size());
    // A feed without new bytes is enough to deliver what an earlier stop left in the buffer.
    EXPECT_EQ(splitter.feed(nullptr, 0, count), FrameSplitter::Outcome::Ok);
    EXPECT_EQ(dispatched, 3);
}

TEST(FlowProtocolTest, AHeaderOverItsLimitEndsTheStream)
{
    // Sixteen bytes for data frames and four for the other types, so a limit can be crossed with
    // tiny streams.
    const FrameLimits small{16, 4};
    struct Case
    {
        const char* name;
        Bytes stream;
        // Frames in front of the refused header are still delivered. The oversized cases carry no
        // payload, which shows that the header alone brings the refusal.
        size_t framesBefore;
        FrameSplitter::Outcome outcome;
    } cases[] = {
        {"data at its limit", header(Data, 16) + Bytes(16, 1), 1, FrameSplitter::Outcome::Ok},
        {"data over", header(Ping, 0) + header(Data, 17), 1, FrameSplitter::Outcome::Oversize},
        {"control at its limit", header(Response, 4) + Bytes(4, 0), 1, FrameSplitter::Outcome::Ok},
        {"control over", header(Response, 5), 0, FrameSplitter::Outcome::Oversize},
        {"unknown type over the control limit", header(200, 5), 0, FrameSplitter::Outcome::Oversize},
        {"4 GiB", header(Data, 0xFFFFFFFFu), 0, FrameSplitter::Outcome::Oversize},
    };
    for (const Case& c : cases)
    {
        FrameSplitter::Outcome outcome;
        EXPECT_EQ(split(c.stream, {c.stream.size()}, &outcome, small).size(), c.framesBefore) << c.name;
        EXPECT_EQ(outcome, c.outcome) << c.name;
    }
    // The default limits: 16 MiB for data, 64 KiB for the rest; a stream over a limit stays refused.
    FrameSplitter splitter;
    EXPECT_EQ(splitter.limits().dataBytes, 16u * 1024 * 1024);
    EXPECT_EQ(splitter.limits().controlBytes, 64u * 1024);
    // One byte over the control limit, and only the header is fed.
    const Bytes over = header(Switchover, 64 * 1024 + 1);
    auto none = [](uint8_t, const uint8_t*, size_t) { return true; };
    EXPECT_EQ(splitter.feed(over.data(), over.size(), none), FrameSplitter::Outcome::Oversize);
    EXPECT_EQ(splitter.pendingType(), Switchover);
    EXPECT_EQ(splitter.bufferedBytes(), 0u);
    const Bytes ping = header(Ping, 0);
    // The ping would be fine by itself; it is refused because the splitter remembers the earlier
    // refusal.
    EXPECT_EQ(splitter.feed(ping.data(), ping.size(), none), FrameSplitter::Outcome::Oversize);
}

} // namespace
