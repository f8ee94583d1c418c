// VAST parsing benchmarks; see vast.cmake for the pair and its goal.
#include "Nimbrel/source/ads/platform/VastParser.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>

namespace
{

// 20 inline ads of 3 media files and 10 tracking elements each, padded with ignored extension text to
// 200 KiB.
const std::string& document200k()
{
    static const std::string text = []
    {
        std::string d = "<?xml version=\"1.0\"?><VAST version=\"2.0\">";
        static const char* const kEvents[] = {"start",    "firstQuartile", "midpoint", "thirdQuartile", "complete",
                                              "skip",     "pause",         "resume",   "mute",          "unmute"};
        static const char* const kTypes[] = {"video/mp4", "video/quicktime", "video/3gpp"};
        for (int ad = 0; ad < 20; ++ad)
        {
            const std::string n = std::to_string(ad);
            d += "<Ad id=\"" + n + "\"><InLine><AdSystem>bench</AdSystem>";
            d += "<Impression><![CDATA[https://track.example.org/imp?ad=" + n + "]]></Impression>";
            d += "<Error>https://track.example.org/err?ad=" + n + "</Error><Creatives><Creative><Linear>";
            d += "<Duration>00:00:30</Duration><TrackingEvents>";
            for (const char* event : kEvents)
                d += std::string("<Tracking event=\"") + event + "\">https://track.example.org/" + event +
                     "?ad=" + n + "</Tracking>";
            d += "</TrackingEvents><VideoClicks><ClickThrough>https://land.example.org/" + n +
                 "</ClickThrough><ClickTracking>https://track.example.org/click?ad=" + n +
                 "</ClickTracking></VideoClicks><MediaFiles>";
            for (const char* type : kTypes)
                d += std::string("<MediaFile type=\"") + type +
                     "\" delivery=\"progressive\" width=\"640\" height=\"360\">https://cdn.example.org/" + n +
                     ".video</MediaFile>";
            d += "</MediaFiles></Linear></Creative></Creatives><Extensions><Extension>";
            // Each ad's share of 200 KiB is 10,240 bytes. Taking off 1,630 for its markup leaves
            // 8,610 filler characters. The markup varies a little with the digits of the ad
            // number, so the total is close to 200 KiB but not exact, and the benchmarks report
            // text.size() instead of a fixed figure.
            d += std::string(size_t(200 * 1024 / 20) - 1630, 'e');
            d += "</Extension></Extensions></InLine></Ad>";
        }
        d += "</VAST>";
        return d;
    }();
    return text;
}

void VastParser_200KiB(benchmark::State& state)
{
    const std::string& text = document200k();
    for (auto _ : state)
    {
        // Parser and table are new on every pass, so setting them up and freeing them is part of
        // the time, as creating and freeing the parser is in the bare walk.
        hxn::ads::VastTable table = hxn::ads::CRVVastParser(text).parse();
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(VastParser_200KiB);

// What the bare walk collects. The handlers only count, which leaves the tokenizing as nearly all
// of the work. One run of text can arrive in several calls, so texts counts calls rather than
// pieces of text.
struct Counts
{
    long starts = 0, ends = 0, texts = 0;
};

void BareExpatWalk_200KiB(benchmark::State& state)
{
    const std::string& text = document200k();
    for (auto _ : state)
    {
        Counts counts;
        XML_Parser parser = XML_ParserCreate(nullptr);
        // The handlers are lambdas without captures, as they must convert to plain C function
        // pointers; this pointer is their only way to reach the counts of the current pass.
        XML_SetUserData(parser, &counts);
        XML_SetElementHandler(
            parser, [](void* u, const XML_Char*, const XML_Char**) { ++static_cast<Counts*>(u)->starts; },
            [](void* u, const XML_Char*) { ++static_cast<Counts*>(u)->ends; });
        XML_SetCharacterDataHandler(parser, [](void* u, const XML_Char*, int) { ++static_cast<Counts*>(u)->texts; });
        // The whole document goes in with one call, and XML_TRUE marks it as the last piece, so
        // the parser also checks that the document is complete.
        XML_Parse(parser, text.data(), int(text.size()), XML_TRUE);
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BareExpatWalk_200KiB);

} // namespace

BENCHMARK_MAIN();
