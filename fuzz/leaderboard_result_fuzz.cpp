// Reads arbitrary bytes as a leaderboard answer: a list of results, or hxn::Exception with code -2; the
// reader of one result agrees with the list's first element and refuses an empty list.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/leaderboard/LeaderboardJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<hxn::Leaderboard::Result> results;
    bool listed = true;
    try
    {
        results = hxn::leaderboard::parseResults(text, "fuzz");
    }
    catch (const hxn::Exception& e)
    {
        if (e.getErrorCode() != -2)
            std::abort();
        listed = false;
    }
    try
    {
        const hxn::Leaderboard::Result first = hxn::leaderboard::parseResult(text, "fuzz");
        // Only the first element is read: a later malformed one fails the list alone.
        if (listed && (results.empty() || first.getRank() != results[0].getRank() ||
                       first.getScore().getPoints() != results[0].getScore().getPoints() ||
                       first.getScore().getProperties() != results[0].getScore().getProperties()))
            std::abort();
    }
    catch (const hxn::Exception& e)
    {
        if (e.getErrorCode() != -2 || (listed && !results.empty()))
            std::abort();
    }
    for (const hxn::Leaderboard::Result& r : results)
        if (r.getScore().getLevel() != "fuzz")
            std::abort();
    return 0;
}
