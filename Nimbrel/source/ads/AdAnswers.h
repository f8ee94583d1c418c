#pragma once
// The readings of the ads service's answers: the strict integer reading of description values, the ad
// description made from an "ad" answer and the voucher and unseen-ads count of a tracking answer.
#include "Vortel/modules/util/FlatMap.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace hxn::ads
{

// The members of an ad description by name, in byte order of the names, held as one sorted array (an
// answer's ~90 members are one allocation, and copies of a description are one more).
class AdDescription : public lang::flat_map<std::string, std::string>
{
public:
    AdDescription() = default;
    // The pairs in name order; of pairs with the same name the first is kept.
    AdDescription(std::initializer_list<value_type> pairs)
    {
        reserve(pairs.size());
        for (const value_type& pair : pairs)
            insert(pair);
    }
};

// A whole base-10 int32 (leading blanks and a sign allowed); 0 when text remains after the number, when
// there is none, or when the value lies outside the int32 range.
int32_t readStrictInt(std::string_view text);
// The value of a key read with readStrictInt; 0 when absent.
int32_t readStrictInt(const AdDescription& ad, const std::string& key);

// The value of a key; empty when absent.
std::string valueOf(const AdDescription& ad, const std::string& key);

// "ad" answers longer than this are refused.
inline constexpr size_t kMaxAdAnswerBytes = 1 << 20;

// The description of an "ad" answer: one entry per member of the JSON object, a String member's text,
// any other member's compact JSON text. Raises std::exception for an answer that is not a JSON object
// or is longer than kMaxAdAnswerBytes.
AdDescription makeAdDescription(const std::string& body);

struct TrackingAnswer
{
    std::string voucherId;
    int32_t unseenAds = -1;
};
// "OK", or a JSON object with "voucher" {"id"} and "unseenAds"; whatever cannot be read is left as it
// stands (a malformed answer still counts as a success).
TrackingAnswer readTrackingAnswer(const std::string& body);

// Whether an HTTP status is one of success (2xx).
inline bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace hxn::ads
