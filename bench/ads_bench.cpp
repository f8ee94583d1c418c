// Ads request benchmarks; see ads.cmake for the pairs and their goals.
#include "Nimbrel/source/ads/AdAnswers.h"
#include "Nimbrel/source/ads/AdRequester.h"
#include "Nimbrel/source/ads/Config.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/session/Session.h"
#include "Vortel/modules/util/Json.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// A configuration on a session without credentials: its install tracker's request is refused before
// anything is sent.
std::shared_ptr<hxn::ads::Config> benchConfig()
{
    // Both statics are built on the first call and kept for the rest of the run, so every row
    // works on the same configuration.
    static std::shared_ptr<hxn::Session> session = []
    {
        hxn::IdentitySessionParameters p;
        p.serverUrl = "http://127.0.0.1:9";
        p.appId = "bench";
        p.clientSecret = "secret";
        return std::make_shared<hxn::Session>(p);
    }();
    // Must stay below the session: this lambda reads it without a capture, which works because a
    // static local needs none.
    static std::shared_ptr<hxn::ads::Config> config = []
    {
        auto c = std::make_shared<hxn::ads::Config>(session);
        hxn::ads::StringMap custom, targeting;
        // The values hold characters that need escaping: the last custom one is "custom value 703"
        // (19 * 37) with its spaces, the last targeting one "zone/99" with its slash.
        for (int i = 0; i < 20; ++i)
            custom["custom_key_" + std::to_string(i)] = "custom value " + std::to_string(i * 37);
        for (int i = 0; i < 10; ++i)
            targeting["target_" + std::to_string(i)] = "zone/" + std::to_string(i * 11);
        c->setCustomParameters(custom);
        c->mergeDeviceParameters();
        // The slot name has to match the one passed to getRequestParameters below.
        c->setTargetingParameters("slot", targeting);
        return c;
    }();
    return config;
}

// Built before main runs, so making these strings is not part of a measured iteration.
const std::vector<std::string> kCached{"ad-1", "ad-2"};

// Gathers the pairs anew on each call, so a timed iteration covers collecting, appending and
// encoding them. The pairs are moved into the body, so they can't be used after the return line.
std::string adForm(hxn::ads::Config& config)
{
    hxn::StringPairs fields = config.getRequestParameters("slot");
    hxn::ads::AdRequester::appendFetchFields(fields, "slot", "pass-1", true, true, 640, 100, kCached);
    return hxn::FormDataBody(std::move(fields)).getContent();
}

void AdForm_20Custom10Targeting(benchmark::State& state)
{
    // Fetched ahead of the loop, which keeps the one-time set-up out of the timing.
    hxn::ads::Config& config = *benchConfig();
    for (auto _ : state)
    {
        std::string form = adForm(config);
        benchmark::DoNotOptimize(form);
    }
}
BENCHMARK(AdForm_20Custom10Targeting);

// The reference: the same pairs, already known, percent-encoded and joined by hand.
void HandConcatenation_SamePairs(benchmark::State& state)
{
    hxn::ads::Config& config = *benchConfig();
    hxn::StringPairs fields = config.getRequestParameters("slot");
    // These arguments repeat those in adForm; if one side changes alone, the two rows encode
    // different forms and no longer compare.
    hxn::ads::AdRequester::appendFetchFields(fields, "slot", "pass-1", true, true, 640, 100, kCached);
    static const char* const hex = "0123456789ABCDEF";
    for (auto _ : state)
    {
        std::string out;
        out.reserve(2048);
        for (const auto& [key, value] : fields)
        {
            // Only the first pair finds the string empty, since each pair adds at least its '='.
            if (!out.empty())
                out += '&';
            // Walks pointers rather than copies, so the address test below tells key from value
            // even when their texts are equal.
            for (const std::string* part : {&key, &value})
            {
                for (const char ch : *part)
                {
                    // Where char is signed, a byte above 127 would be negative and index outside
                    // the hex table.
                    const unsigned char c = static_cast<unsigned char>(ch);
                    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.' || c == '~')
                        out += char(c);
                    else
                    {
                        out += '%';
                        // High four bits first, then the low four: '/' is 47, or 2 * 16 + 15, and
                        // becomes %2F; a space, 32, becomes %20.
                        out += hex[c >> 4];
                        out += hex[c & 15];
                    }
                }
                if (part == &key)
                    out += '=';
            }
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(HandConcatenation_SamePairs);

// A 4 KiB answer: the envelope's strings and numbers, tracking links and an sdkConfig array.
const std::string& answer4k()
{
    // Static, so the returned reference stays valid and the text is built once.
    static const std::string text = []
    {
        util::JSON a;
        a["type"] = "ad";
        a["adType"] = "banner";
        a["contentType"] = "image";
        a["adId"] = "ad-0123456789";
        a["linkId"] = "link-0123456789";
        a["content"] = "https://cdn.example.org/ads/creative/0123456789/banner_320x50.png";
        a["link"] = "https://example.org/landing?campaign=1234&source=ads";
        a["nextAvailableSeconds"] = 60;
        a["priority"] = 3;
        a["width"] = 320;
        a["height"] = 50;
        a["rewardable"] = false;
        // Assembled as JSON text and assigned as a string value, not as a nested object.
        std::string links = R"({"impression":[)";
        for (int i = 0; i < 12; ++i)
            links += std::string(i ? "," : "") + "\"https://track.example.org/imp/" + std::to_string(i) +
                     "?c=[CACHEBUSTER]&ts=[TIMESTAMP]\"";
        links += R"(],"click":["https://track.example.org/click?id=1"]})";
        a["trackingLinks"] = links;
        util::JSON config;
        config["sdk"] = "Network";
        config["config"]["placementId"] = "abc-123";
        a["sdkConfig"] = util::JSON(util::JSON::array_type{config});
        // Serialises the whole object before each addition and stops at the first length of 4096
        // or more, so the answer may run slightly over 4 KiB. Each pass adds a new key, so the
        // loop ends.
        for (int i = 0; a.toString().size() < 4096; ++i)
            a["uiProperty_" + std::to_string(i)] = "value of the property number " + std::to_string(i);
        return a.toString();
    }();
    return text;
}

void AdDescription_4KiB(benchmark::State& state)
{
    const std::string& text = answer4k();
    for (auto _ : state)
    {
        hxn::ads::AdDescription ad = hxn::ads::makeAdDescription(text);
        benchmark::DoNotOptimize(ad);
    }
    // Lets the library report bytes per second: 1000 iterations over 4096 bytes count as
    // 4,096,000. Widening both factors first keeps the product in 64 bits.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(AdDescription_4KiB);

// Parses the same text as the row above and counts bytes the same way, so the two rates compare
// directly.
void JsonParseAlone_4KiB(benchmark::State& state)
{
    const std::string& text = answer4k();
    for (auto _ : state)
    {
        util::JSON value = util::JSON::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(JsonParseAlone_4KiB);

} // namespace

BENCHMARK_MAIN();
