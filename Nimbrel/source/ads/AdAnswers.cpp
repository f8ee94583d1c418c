/*
 * Turns the text of the ads service's answers into plain values, in two ways with different
 * strictness. An ad answer is parsed whole into a sorted name-to-text description, and any fault
 * in it is raised to the caller. A tracking answer is read as far as it goes, and the defaults
 * stand for the rest. Numbers in a description stay text until readStrictInt reads them, which
 * gives 0 for whatever is not a whole int32. The functions share no state.
 */
#include "Nimbrel/source/ads/AdAnswers.h"

#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/JsonWriter.h"

#include <charconv>
#include <stdexcept>

namespace hxn::ads
{

int32_t readStrictInt(std::string_view text)
{
    // std::from_chars skips no blanks and takes no leading plus, so both are handled here; the
    // range from tab to carriage return covers the line and page breaks too.
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    const bool plus = at < text.size() && text[at] == '+';
    if (plus)
        ++at;
    // With the plus dropped, from_chars would still accept a minus, and "+-5" would read as -5.
    if (plus && at < text.size() && (text[at] == '-' || text[at] == '+'))
        return 0;
    const char* begin = text.data() + at;
    const char* end = text.data() + text.size();
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, 10);
    // The number must reach the end of the text: " +12" gives 12, but "12px" and "12 " give 0, as
    // do "" and 2147483648, one past the largest int32.
    if (error != std::errc() || stop != end)
        return 0;
    return value;
}

int32_t readStrictInt(const AdDescription& ad, const std::string& key)
{
    auto found = ad.find(key);
    // An absent key, an unreadable value and a real "0" look the same to the caller.
    return found == ad.end() ? 0 : readStrictInt(found->second);
}

std::string valueOf(const AdDescription& ad, const std::string& key)
{
    auto found = ad.find(key);
    return found == ad.end() ? std::string() : found->second;
}

namespace
{

// A String member's text (moved out), any other member's compact JSON text; scalars are written here
// without a writer of their own.
std::string memberText(util::JSON& value)
{
    switch (value.type())
    {
    case util::JSON::Type::String:
        return std::move(value.getString());
    case util::JSON::Type::Null:
        return "null";
    case util::JSON::Type::Bool:
        return value.getBool() ? "true" : "false";
    case util::JSON::Type::Number:
    {
        std::string text;
        if (util::JSONWriter::appendNumber(text, value.getNumber().first, value.getNumber().second))
            return text;
        return value.toString();
    }
    default:
        return value.toString();
    }
}

} // namespace

AdDescription makeAdDescription(const std::string& body)
{
    // Checked before parsing, so that an oversized answer costs no parse. An answer of exactly
    // 1048576 bytes still passes.
    if (body.size() > kMaxAdAnswerBytes)
        throw std::runtime_error("answer of " + std::to_string(body.size()) + " bytes is too large");
    util::JSON answer = util::JSON::parse(body);
    answer.checkType(util::JSON::Type::Object);
    util::JSON::object_type& members = answer.getObject();
    AdDescription description;
    // The members come in byte order of their names, the description's own, each name once: they are
    // appended in turn, name and text moved over (the answer is dropped afterwards).
    AdDescription::container_type& pairs = description.storage();
    pairs.reserve(members.size());
    // The type of a member is lost here: both 5 and "5" become the text 5, and a nested object
    // becomes its JSON text.
    for (auto& [key, value] : members)
        pairs.emplace_back(std::move(key), memberText(value));
    return description;
}

TrackingAnswer readTrackingAnswer(const std::string& body)
{
    TrackingAnswer answer;
    // The plain text OK is not JSON, so it is answered before parsing, with an empty voucher id
    // and a count of -1.
    if (body == "OK")
        return answer;
    // The voucher is read first, and the first fault ends the reading. A voucher that is a number
    // therefore leaves unseenAds at -1 even if it is present, while a bad unseenAds keeps the
    // voucher id already read.
    try
    {
        const util::JSON value = util::JSON::parse(body);
        if (value.hasKey("voucher"))
        {
            const util::JSON& voucher = value.at("voucher");
            voucher.checkType(util::JSON::Type::Object);
            if (voucher.hasKey("id"))
            {
                const util::JSON& id = voucher.at("id");
                id.checkType(util::JSON::Type::String);
                answer.voucherId = id.getString();
            }
        }
        if (value.hasKey("unseenAds"))
        {
            const util::JSON& count = value.at("unseenAds");
            count.checkType(util::JSON::Type::Number);
            answer.unseenAds = int32_t(count.getInt());
        }
    }
    catch (const util::JSON::JSONException&)
    {
        // What was read stands.
    }
    return answer;
}

} // namespace hxn::ads
