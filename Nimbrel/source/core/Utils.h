#pragma once
// Small text tools of the SDK: RFC 3986 percent-encoding, form and query pairs, numbers and booleans.
#include "Nimbrel/source/core/Types.h"

#include <cstdint>
#include <string>

namespace hxn::Utils
{

// Keeps A-Z, a-z, 0-9, "-", "_", ".", "~"; every other byte becomes "%" and two upper-case hex digits.
std::string urlEncode(const std::string& text);

// Appends "&" unless the text is empty, then name "=" value, both URL-encoded; returns the text.
std::string appendFormPair(std::string text, const StringPair& pair);
// The same operation under the name the query-string code uses.
inline std::string appendQueryParameter(std::string text, const StringPair& pair)
{
    return appendFormPair(std::move(text), pair);
}

// Decimal digits without sign, grouping or leading zeros.
std::string numberToString(uint64_t value);
inline std::string toString(uint64_t value)
{
    return numberToString(value);
}
// "true" or "false".
std::string toString(bool value);

} // namespace hxn::Utils
