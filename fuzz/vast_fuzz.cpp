// Reads arbitrary bytes as a VAST document: above 1 MiB nothing is read; every kept value is a web address
// but the media files' "type" and "delivery"; "type" is one of the three supported types, "type" and
// "delivery" come in pairs, and no value is empty or has spaces at its ends.
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Nimbrel/source/ads/platform/VastParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const hxn::ads::VastTable table = hxn::ads::CRVVastParser(text).parse();
    if (size > hxn::ads::kMaxVastDocumentBytes && !table.empty())
        std::abort();
    if (table.count("type") != table.count("delivery") || table.count("MediaFile") > table.count("type"))
        std::abort();
    for (const auto& [key, value] : table)
    {
        if (key == "delivery")
            continue;
        if (key == "type")
        {
            if (!hxn::ads::CRVVastParser::isVideoTypeSupported(value))
                std::abort();
            continue;
        }
        if (value.empty() || isSpace(value.front()) || isSpace(value.back()))
            std::abort();
        if (!hxn::ads::AdsUtils::isWebAddress(value))
            std::abort();
    }
    return 0;
}
