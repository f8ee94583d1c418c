// Splits arbitrary bytes into flow frames twice, in one chunk and in chunks whose sizes the input's
// first bytes choose; both runs must give the same frames and the same outcome, and every control
// payload decodes without escaping.
#include "Nimbrel/source/flow/FlowProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

struct Frame
{
    uint8_t type;
    std::vector<uint8_t> payload;
    bool operator==(const Frame& other) const { return type == other.type && payload == other.payload; }
};

const hxn::flow::FrameLimits kLimits{4096, 512};

std::vector<Frame> run(const uint8_t* data, size_t size, const std::vector<size_t>& chunks,
                       hxn::flow::FrameSplitter::Outcome& outcome)
{
    hxn::flow::FrameSplitter splitter(kLimits);
    std::vector<Frame> frames;
    auto dispatch = [&](uint8_t type, const uint8_t* payload, size_t length)
    {
        if (length > kLimits.limitFor(type))
            std::abort();
        frames.push_back({type, std::vector<uint8_t>(payload, payload + length)});
        switch (type)
        {
        case hxn::flow::Response:
            (void)hxn::flow::decodeResponse(payload, length);
            break;
        case hxn::flow::Switchover:
            (void)hxn::flow::parseRouterAddress(hxn::flow::decodeSwitchoverAddress(payload, length));
            break;
        case hxn::flow::LeftFlowNotification:
        case hxn::flow::JoinFlowNotification:
            (void)hxn::flow::decodeNotification(type, payload, length);
            break;
        default:
            break;
        }
        return true;
    };
    size_t at = 0;
    outcome = hxn::flow::FrameSplitter::Outcome::Ok;
    for (size_t i = 0; at < size; ++i)
    {
        const size_t n = std::min(size - at, chunks.empty() ? size : chunks[i % chunks.size()]);
        outcome = splitter.feed(data + at, n, dispatch);
        at += n;
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20) || size < 2)
        return 0;
    // The first two bytes pick the chunk sizes, the rest is the stream.
    const std::vector<size_t> chunks{size_t(data[0] % 17) + 1, size_t(data[1]) + 1, 1500};
    hxn::flow::FrameSplitter::Outcome whole, chunked;
    const std::vector<Frame> a = run(data + 2, size - 2, {}, whole);
    const std::vector<Frame> b = run(data + 2, size - 2, chunks, chunked);
    if (!(a == b) || whole != chunked)
        std::abort();
    return 0;
}
