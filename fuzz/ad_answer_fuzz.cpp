// Reads arbitrary bytes as each of the ads service's answers: an ad description has one entry per member
// of the answer object, a tracking answer never fails, and a game list yields at most a hundred names.
#include "Nimbrel/source/ads/AdAnswers.h"
#include "Nimbrel/source/ads/InstallTracker.h"
#include "Vortel/modules/util/Json.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool isObject = false;
    size_t members = 0;
    util::JSON parsed;
    try
    {
        parsed = util::JSON::parse(text);
        isObject = parsed.type() == util::JSON::Type::Object;
        members = isObject ? parsed.getObject().size() : 0;
    }
    catch (const std::exception&)
    {
    }
    try
    {
        const hxn::ads::AdDescription ad = hxn::ads::makeAdDescription(text);
        if (!isObject || ad.size() != members)
            std::abort();
        for (const auto& [key, value] : ad)
            (void)hxn::ads::readStrictInt(value);
    }
    catch (const std::exception&)
    {
        if (isObject)
            std::abort();
    }
    const hxn::ads::TrackingAnswer answer = hxn::ads::readTrackingAnswer(text);
    if (text == "OK" && (!answer.voucherId.empty() || answer.unseenAds != -1))
        std::abort();
    if (isObject)
    {
        try
        {
            const std::string names = hxn::ads::InstallTracker::installedNames(parsed);
            if (std::count(names.begin(), names.end(), ',') >= hxn::ads::InstallTracker::kMaxGames)
                std::abort();
        }
        catch (const util::JSON::JSONException&)
        {
        }
    }
    return 0;
}
