// Reads arbitrary bytes as a score cache document: the queue and the cached results, or a JSON error or
// hxn::Exception (which the service treats as an empty cache). A document read is written again and the
// writing is stable: reading the written text back and writing it once more gives the same text.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/leaderboard/LeaderboardJson.h"
#include "Vortel/modules/util/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    hxn::leaderboard::CacheDocument document;
    try
    {
        document = hxn::leaderboard::scoreCacheFromJson(text);
    }
    catch (const util::JSON::JSONException&)
    {
        return 0;
    }
    catch (const hxn::Exception&)
    {
        return 0;
    }
    const std::string written =
        hxn::leaderboard::scoreCacheToJson(document.scoresToSend, document.cachedScores);
    const hxn::leaderboard::CacheDocument again = hxn::leaderboard::scoreCacheFromJson(written);
    if (again.scoresToSend.size() != document.scoresToSend.size() ||
        again.cachedScores.size() != document.cachedScores.size() ||
        hxn::leaderboard::scoreCacheToJson(again.scoresToSend, again.cachedScores) != written)
        std::abort();
    return 0;
}
