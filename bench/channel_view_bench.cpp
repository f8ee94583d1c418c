// The channel view's page-message matching and the video player's cue-point polls against hand-written
// references.
#include "Vortel/modules/pf/VideoPlayer.h"
#include "reelwix/channel/ChannelBridge.h"
#include "reelwix/channel/ChannelUtils.h"
#include "reelwix/channel/ChannelVideoPlayer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// 10,000 messages cycling through every name, with arguments, and one in eight matching nothing.
std::vector<std::string> messages()
{
    std::vector<std::string> out;
    for (int i = 0; i < 10000; ++i)
    {
        // This takes 1,250 of the 10,000 messages. They cost a matcher the most if it tries names
        // in turn, since it has to rule out every name.
        if (i % 8 == 7)
        {
            out.push_back("Tazel.Platform.Other.call(\"" + std::to_string(i) + "\")");
            continue;
        }
        const auto& entry = reelwix::kBridgeMessageNames[size_t(i) % reelwix::kBridgeMessageNames.size()];
        out.push_back(std::string(entry.name) + "(\"argument " + std::to_string(i) + "\")");
    }
    return out;
}

void ChannelBridgeDispatch(benchmark::State& state)
{
    const std::vector<std::string> list = messages();
    for (auto _ : state)
        for (const std::string& m : list)
        {
            const reelwix::BridgeMessage kind = reelwix::matchBridgeMessage(m);
            // The argument is extracted only for a recognised message; the others yield an empty
            // string, as in the hand-written loop.
            std::string argument = kind == reelwix::BridgeMessage::None ? std::string()
                                                                        : reelwix::bridgeTextArgument(m, kind);
            benchmark::DoNotOptimize(argument.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations() * list.size()));
}
BENCHMARK(ChannelBridgeDispatch)->Unit(benchmark::kMillisecond);

void HandWrittenBridgeDispatch(benchmark::State& state)
{
    // No name here is contained in another: "Channel.openVideo" does not occur in
    // "Channel.v2.openVideo", because "v2." stands between. The first hit is therefore the right
    // one, and the order affects only how many searches a message needs.
    static const char* const names[] = {
        "Tazel.Platform.Channel.ready",         "Tazel.Platform.Channel.playSound",
        "Tazel.Platform.Channel.setViewData",   "Tazel.Platform.Channel.openVideo",
        "Tazel.Platform.Channel.logEvent",      "Tazel.Platform.Channel.v2.logDebug",
        "Tazel.Platform.Channel.close",         "Tazel.Platform.Channel.allVideosWatched",
        "Tazel.Platform.Channel.allEpisodesWatched", "Tazel.Platform.Channel.v2.setCurrentChannel",
        "Tazel.Platform.Channel.v2.openVideo",  "Tazel.Platform.Channel.v2.share",
        "Tazel.Platform.Channel.v2.launchURL",  "Tazel.Platform.Channel.showCredits"};
    const std::vector<std::string> list = messages();
    for (auto _ : state)
        for (const std::string& m : list)
        {
            std::string argument;
            for (const char* name : names)
            {
                const char* at = std::strstr(m.c_str(), name);
                if (!at)
                    continue;
                // The argument lies between the first (" after the name and the last quote of the
                // message, so quotes inside it are kept.
                const char* open = std::strstr(at, "(\"");
                const char* close = std::strrchr(m.c_str(), '"');
                // The length test rejects a message whose last quote is the opening one. For ("")
                // the closing quote sits at open + 2, which passes and gives an empty argument.
                if (open && close && close > open + 1)
                    argument.assign(open + 2, close);
                // Reached only after a hit, even when no argument could be cut out, so one message
                // is never matched against a second name.
                break;
            }
            benchmark::DoNotOptimize(argument.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations() * list.size()));
}
BENCHMARK(HandWrittenBridgeDispatch)->Unit(benchmark::kMillisecond);

// Fifty points at 0, 2, 4 and so on up to 98 seconds. They must stay in ascending order, because
// the hand-written scan stops at the first one that is still ahead.
std::vector<pf::VideoPlayerListener::CuePoint> cuePoints()
{
    std::vector<pf::VideoPlayerListener::CuePoint> points;
    for (int i = 0; i < 50; ++i)
        points.push_back({"quartile", "C" + std::to_string(i), float(i) * 2.0f});
    return points;
}

// The platform player's polls every 0.1 s of a 100 s video, reported through the channel's adapter.
void ChannelCuePointPolls(benchmark::State& state)
{
    const std::vector<pf::VideoPlayerListener::CuePoint> points = cuePoints();
    lang::Ptr<reelwix::ChannelVideoPlayer> player(new reelwix::ChannelVideoPlayer("images", nullptr, false));
    // The polls are fed straight into the platform player's implementation, so no video has to
    // play. The reference is used only while the player above is alive.
    pf::VideoPlayerImpl& impl = player->platformPlayer().impl();
    for (auto _ : state)
    {
        // Each iteration replays the whole video, so the cue points are set again first. The timer
        // is paused for that, as it is for the list copy in the reference.
        state.PauseTiming();
        player->setCuePoints(points);
        state.ResumeTiming();
        for (int poll = 1; poll <= 1000; ++poll)
            impl.checkCuePoints(float(poll) * 0.1f);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * 1000));
}
BENCHMARK(ChannelCuePointPolls)->Unit(benchmark::kMicrosecond);

// Keeps one cursor into the sorted list. It never moves back during a run, so 1,000 polls advance
// it 50 times in total and the other polls cost one comparison.
void HandWrittenSortedCueScan(benchmark::State& state)
{
    const std::vector<pf::VideoPlayerListener::CuePoint> points = cuePoints();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<pf::VideoPlayerListener::CuePoint> list = points;
        state.ResumeTiming();
        size_t next = 0;
        for (int poll = 1; poll <= 1000; ++poll)
        {
            // Multiplying the poll number, rather than adding 0.1 each time, keeps rounding errors
            // from piling up.
            const float t = float(poll) * 0.1f;
            const size_t first = next;
            while (next < list.size() && list[next].time <= t)
                ++next;
            // If several points fell due in one poll, only the last would be copied out. With
            // points 2 seconds apart and polls 0.1 seconds apart, at most one does.
            if (next != first)
            {
                pf::VideoPlayerListener::CuePoint last = list[next - 1];
                benchmark::DoNotOptimize(last.name.data());
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * 1000));
}
BENCHMARK(HandWrittenSortedCueScan)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
