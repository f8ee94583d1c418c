// Frames of a flow connection: the client's splitter and decoders over 100,000 data frames of 1 KiB and
// 100,000 control frames arriving in 1,500-byte chunks, against protobuf-lite parsing the same payloads
// already split; and 100,000 SetRecipients frames of 8 positions, against SerializeToArray into a
// buffer with the 8-byte header written by hand.
#include "Nimbrel/source/flow/FlowControlMessage.pb.h"
#include "Nimbrel/source/flow/FlowProtocol.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

namespace control = com::tazel::ds::flowrouter::message::control;
using Bytes = std::vector<uint8_t>;

// Frames of each kind: the stream holds 200,000 in all, alternating data and response.
constexpr int kFrames = 100000;
// Not a multiple of the frame size, so frames straddle chunks. With the 8-byte header a data frame
// takes 1,032 bytes, and the first chunk therefore ends inside the second data frame. The splitter
// has to keep such a partial frame until the next feed.
constexpr size_t kChunk = 1500;

struct Stream
{
    Bytes bytes;
    std::vector<std::pair<uint8_t, Bytes>> payloads; // the same frames, split
};

// Built on the first call and shared by both decoding benchmarks. They call it before their timing
// loops, so building the stream is not measured.
const Stream& stream()
{
    static const Stream s = []
    {
        Stream out;
        const Bytes data(1024, 0x5A);
        control::ResponseMessage pong;
        pong.set_code(control::OK);
        pong.set_requesttype(5);
        // SerializeToArray writes into memory the caller provides, so the buffer is sized from
        // ByteSizeLong first.
        Bytes pongBytes(pong.ByteSizeLong());
        pong.SerializeToArray(pongBytes.data(), int(pongBytes.size()));
        for (int i = 0; i < kFrames; ++i)
        {
            for (const auto& [type, payload] :
                 {std::pair<uint8_t, const Bytes*>{hxn::flow::Data, &data},
                  std::pair<uint8_t, const Bytes*>{hxn::flow::Response, &pongBytes}})
            {
                // The framed bytes and the bare payload are appended in the same order, which
                // gives both benchmarks the same sequence of messages.
                const Bytes frame = hxn::flow::buildFrame(type, *payload);
                out.bytes.insert(out.bytes.end(), frame.begin(), frame.end());
                out.payloads.emplace_back(type, *payload);
            }
        }
        return out;
    }();
    return s;
}

void SplitAndDecode(benchmark::State& state)
{
    const Stream& s = stream();
    for (auto _ : state)
    {
        // A new splitter for each pass, so no buffered bytes carry over from the one before.
        hxn::flow::FrameSplitter splitter;
        size_t data = 0, pongs = 0;
        auto dispatch = [&](uint8_t type, const uint8_t* payload, size_t size)
        {
            // A response counts only if its decoded request type is the 5 written by stream(), so
            // a wrongly decoded one shows up as a missing pong.
            if (type == hxn::flow::Data)
            {
                Bytes copy(payload, payload + size);
                // Keeps the compiler from dropping the otherwise unused copy. The bare parse makes
                // the same copy, so its cost is on both sides.
                benchmark::DoNotOptimize(copy.data());
                ++data;
            }
            else
                pongs += hxn::flow::decodeResponse(payload, size).requestType == 5;
            return true;
        };
        // The last chunk is cut to the bytes that remain, so the feed never reads past the stream.
        for (size_t at = 0; at < s.bytes.size(); at += kChunk)
            splitter.feed(s.bytes.data() + at, std::min(kChunk, s.bytes.size() - at), dispatch);
        if (data != kFrames || pongs != kFrames)
            state.SkipWithError("frames lost");
    }
    // One pass handles 200,000 frames, so the reported rate is frames per second, not passes.
    state.SetItemsProcessed(state.iterations() * 2 * kFrames);
}
BENCHMARK(SplitAndDecode)->Unit(benchmark::kMillisecond);

void BareParseOfSplitPayloads(benchmark::State& state)
{
    const Stream& s = stream();
    for (auto _ : state)
    {
        size_t data = 0, pongs = 0;
        for (const auto& [type, payload] : s.payloads)
        {
            if (type == hxn::flow::Data)
            {
                Bytes copy(payload.begin(), payload.end());
                benchmark::DoNotOptimize(copy.data());
                ++data;
            }
            else
            {
                // A new message for each frame, so no storage is reused between parses.
                control::ResponseMessage message;
                message.ParseFromArray(payload.data(), int(payload.size()));
                pongs += message.requesttype() == 5;
            }
        }
        if (data != kFrames || pongs != kFrames)
            state.SkipWithError("frames lost");
    }
    state.SetItemsProcessed(state.iterations() * 2 * kFrames);
}
BENCHMARK(BareParseOfSplitPayloads)->Unit(benchmark::kMillisecond);

// Shared by both encoders, so they serialize the same recipients.
const std::vector<int32_t> kPositions{0, 1, 2, 3, 4, 5, 6, 7};

void EncodeSetRecipients(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < kFrames; ++i)
        {
            Bytes frame = hxn::flow::setRecipientsFrame(kPositions);
            benchmark::DoNotOptimize(frame.data());
        }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(EncodeSetRecipients)->Unit(benchmark::kMillisecond);

void BareSerializeWithHeader(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < kFrames; ++i)
        {
            control::SetRecipientsRequestMessage message;
            for (int32_t p : kPositions)
                message.add_recipients(p);
            // Used three times: to size the frame, to fill the header's length field and to bound
            // SerializeToArray.
            const size_t size = message.ByteSizeLong();
            Bytes frame(8 + size);
            // The last four bytes hold the payload length, highest byte first, without the
            // header's own 8 bytes. A payload of 300 bytes gives 0, 0, 1, 44.
            const uint8_t header[8] = {
                1, 2, 0, 0, uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
            std::memcpy(frame.data(), header, 8);
            message.SerializeToArray(frame.data() + 8, int(size));
            benchmark::DoNotOptimize(frame.data());
        }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BareSerializeWithHeader)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
