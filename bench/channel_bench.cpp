// The channel's content model and request addresses against hand-written references.
#include "Nimbrel/source/core/IdentitySessionParameters.h"
#include "Nimbrel/source/core/Request.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "reelwix/channel/ChannelConfig.h"
#include "reelwix/channel/ChannelModel.h"
#include "reelwix/channel/ChannelRequests.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace
{

// A group answer of 200 videos, each with two cue points and a promotion record.
std::string groupAnswer()
{
    // The numbers vary with the index so the records differ, while the shape stays the same for
    // all 200. The hand-written parser below leans on that shape: it reads several keys without
    // testing for them, so a key dropped here breaks NlohmannFromGroupAnswer.
    nlohmann::json content = nlohmann::json::array();
    for (int i = 0; i < 200; ++i)
    {
        const std::string id = "video" + std::to_string(i);
        // Video 3, for example, gets length 60003 and noAds true, because 3 % 3 is 0. Only the
        // second cue point carries metadata, so both the plain and the promotion path of the
        // parsers run for every video.
        content.push_back({{"id", id},
                           {"title", "Title " + std::to_string(i)},
                           {"marketingName", "Marketing " + std::to_string(i)},
                           {"contentUrl", "https://cdn.tazel.net/channel/" + id + ".mp4"},
                           {"playbackStartUrl", "https://api.tazel.net/channel/1.2/playback/" + id + "?tk=ab+/c"},
                           {"playbackProgressUrl", "https://api.tazel.net/channel/1.2/playback/" + id + "/p?tk=a"},
                           {"thumbnailUrl", "https://cdn.tazel.net/channel/" + id + ".png"},
                           {"categories", {"kids", "comedy"}},
                           {"length", 60000 + i},
                           {"noAds", i % 3 == 0},
                           {"cuePoints",
                            {{{"name", "break"}, {"type", "midroll"}, {"milliseconds", 20000}},
                             {{"name", "promo"},
                              {"type", "promotion"},
                              {"milliseconds", 5000},
                              {"metadata",
                               {{"name", "banner" + std::to_string(i)},
                                {"scaleFactor", {{"normal", {{"width", 0.3}, {"height", 0}}}}},
                                {"images", {{{"id", "low-res"}, {"url", "https://cdn/low.png"}}}},
                                {"durationMillis", 8000}}}}}}});
    }
    // dump() without an indent gives compact text, so the byte rates of both parsers count no
    // layout whitespace.
    return nlohmann::json{{"content", content}, {"categories", {{{"id", "kids"}}}}}.dump();
}

// Times the whole route from answer text to a list of VideoInfo: the model takes the text under
// "g1", hands back the entries of that group, and parseVideoInfo turns each one into a record.
// NlohmannFromGroupAnswer does the same job by hand on the same text.
void ChannelModelFromGroupAnswer(benchmark::State& state)
{
    const std::string text = groupAnswer();
    const bool promotions = true;
    for (auto _ : state)
    {
        // A new model for each iteration makes every round pay for taking in the full answer, with
        // nothing carried over from the round before.
        lang::Ptr<reelwix::ChannelModel> model(new reelwix::ChannelModel(""));
        model->setGroupContent("g1", text, "1700000000");
        std::vector<reelwix::VideoInfo> videos;
        // The group id has to be the one given to setGroupContent above, since the entries are
        // looked up by it.
        for (const util::JSON& entry : model->getVideos("g1"))
            videos.push_back(reelwix::parseVideoInfo("g1", entry, promotions, 2048, 1536));
        benchmark::DoNotOptimize(videos.data());
    }
    // The rate is in bytes of JSON text, so it can be compared directly with the other benchmark,
    // which counts the same text.
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(ChannelModelFromGroupAnswer)->Unit(benchmark::kMillisecond);

void NlohmannFromGroupAnswer(benchmark::State& state)
{
    const std::string text = groupAnswer();
    for (auto _ : state)
    {
        const nlohmann::json document = nlohmann::json::parse(text);
        // The deep copy is deliberate work, not waste: dropping it would make the reference
        // cheaper than the job it stands for. It also gives a document that can be changed, as the
        // parsed one is const.
        nlohmann::json stored = document; // the model keeps the whole answer
        stored["lastGroupContentUpdatedTimestamp"] = "1700000000";
        std::vector<reelwix::VideoInfo> videos;
        for (const nlohmann::json& entry : stored["content"])
        {
            // Plain fields go through value(), which falls back to the given default when the key
            // is absent. The nested ones use operator[] on a const document, which must not be
            // given a missing key.
            reelwix::VideoInfo v;
            v.id = entry.value("id", "");
            v.title = entry.value("title", "");
            v.marketingName = entry.value("marketingName", "");
            v.contentUrl = entry.value("contentUrl", "");
            v.playbackStartUrl = entry.value("playbackStartUrl", "");
            v.playbackProgressUrl = entry.value("playbackProgressUrl", "");
            v.thumbnailUrl = entry.value("thumbnailUrl", "");
            // The last category wins: from "kids" and "comedy" the video gets "comedy".
            v.category = entry["categories"].back().get<std::string>();
            v.length = entry["length"].get<int32_t>();
            v.noAds = entry.value("noAds", false);
            v.sharingUrl = "https://cloud.tazel.net/channel/1.2.1/social/metadata/reelwix/video/" + v.id + "/group/g1";
            for (const nlohmann::json& cue : entry["cuePoints"])
            {
                // Milliseconds become seconds here, so the break at 20000 is stored as 20 and the
                // promotion at 5000 as 5.
                v.cuePoints.push_back({cue["type"].get<std::string>(), cue["name"].get<std::string>(),
                                       float(cue["milliseconds"].get<double>() * 0.001)});
                // Declared inside the loop so that nothing from one cue point's promotion leaks
                // into the next.
                PromoViewParams p;
                if (cue.contains("metadata"))
                {
                    const nlohmann::json& m = cue["metadata"];
                    p.name = m.value("name", "");
                    p.widthFactor = float(m["scaleFactor"]["normal"]["width"].get<double>());
                    // The height factor is taken from the width and not from the "height" in the
                    // answer: a width of 0.3 gives 0.15, although the answer says 0.
                    p.heightFactor = p.widthFactor * 0.5f;
                    p.lowResUrl = m["images"][0]["url"].get<std::string>();
                    p.durationSeconds = float(m["durationMillis"].get<double>() * 0.001);
                }
                // A cue point without metadata is stored too, under the name a default record has.
                // Records are keyed by name, so a later one with the same name replaces the
                // earlier.
                v.cuePointMetadata[p.name] = p;
            }
            videos.push_back(std::move(v));
        }
        benchmark::DoNotOptimize(videos.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(NlohmannFromGroupAnswer)->Unit(benchmark::kMillisecond);

// Shared by both URL benchmarks, so that their addresses start from the same server.
hxn::IdentitySessionParameters benchParameters()
{
    hxn::IdentitySessionParameters p;
    p.serverUrl = "https://api.tazel.net";
    p.appId = "app1";
    return p;
}

// The comma in the device model matters: it is the one character in these values that has to be
// percent-encoded, so the escaping branch of appendEncoded runs.
reelwix::ChannelRequests::ContentValues benchValues()
{
    reelwix::ChannelRequests::ContentValues values;
    values.serviceName = "channel";
    values.serviceVersion = "1.2.1";
    values.osVersion = "12.4";
    values.deviceModel = "iPhone10,3";
    values.width = 1334;
    values.height = 750;
    return values;
}

void ChannelRequestUrls(benchmark::State& state)
{
    const hxn::IdentitySessionParameters parameters = benchParameters();
    const reelwix::ChannelRequests::ContentValues values = benchValues();
    // One iteration covers 10,000 address and query pairs, so the reported time is for the batch.
    // The same 10000 goes into SetItemsProcessed, and the two have to change together for the item
    // rate to stay right.
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
        {
            std::string url =
                reelwix::ChannelRequests::contentRequest("g7", "clip9", values).buildUrl(parameters).getUrl();
            std::string query =
                reelwix::ChannelConfig::deviceQuery(values.osVersion, values.deviceModel, values.width, values.height);
            benchmark::DoNotOptimize(url.data());
            benchmark::DoNotOptimize(query.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations() * 10000));
}
BENCHMARK(ChannelRequestUrls)->Unit(benchmark::kMillisecond);

// Letters, digits and the four marks - _ . ~ pass through, and every other byte becomes a percent
// sign and two uppercase hex digits. A comma is 0x2C, so its high half picks '2' and its low half
// 'C', giving %2C.
void appendEncoded(std::string& out, const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    // The bytes are read as unsigned so that values from 0x80 up shift to an index between 8 and
    // 15; a negative char would index before the start of the table.
    for (const unsigned char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~')
            out += char(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
}

void HandWrittenRequestUrls(benchmark::State& state)
{
    const hxn::IdentitySessionParameters parameters = benchParameters();
    const reelwix::ChannelRequests::ContentValues values = benchValues();
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
        {
            const std::string device = "on=iOS&ov=";
            std::string query = device;
            appendEncoded(query, values.osVersion);
            query += "&dm=";
            appendEncoded(query, values.deviceModel);
            query += "&sw=" + std::to_string(values.width) + "&sh=" + std::to_string(values.height);
            std::string url = parameters.serverUrl + "/" + values.serviceName + "/" + values.serviceVersion +
                              "/g7/videos/clip9?" + query;
            benchmark::DoNotOptimize(url.data());
            benchmark::DoNotOptimize(query.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations() * 10000));
}
BENCHMARK(HandWrittenRequestUrls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
