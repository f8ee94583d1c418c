#pragma once
// Small text tools of the SDK: RFC 3986 percent-encoding, form and query pairs, numbers and booleans.
#include "Nimbrel/source/core/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hxn::Utils
{

// Keeps A-Z, a-z, 0-9, "-", "_", ".", "~"; every other byte becomes "%" and two upper-case hex digits.
std::string urlEncode(const std::string& text);
// The same, appended to out.
void appendUrlEncoded(std::string& out, const std::string& text);
// Writes the text's encoding at out (at most three bytes for each of the text's); returns the end of what
// was written.
char* writeUrlEncoded(char* out, std::string_view text);

// Appends "&" unless the text is empty, then name "=" value, both URL-encoded; returns the text. The
// query of a URL and the text of a form body are both folds of their pairs through it.
std::string appendQueryParameter(std::string text, const StringPair& pair);
// The same function under the name the form-body code uses.
inline std::string appendFormPair(std::string text, const StringPair& pair)
{
    return appendQueryParameter(std::move(text), pair);
}

// Decimal digits without sign, grouping or leading zeros.
std::string numberToString(uint64_t value);
inline std::string toString(uint64_t value)
{
    return numberToString(value);
}
// "true" or "false".
std::string toString(bool value);

// The platform's device identifier (pf::DeviceID's unique id).
std::string getDeviceId();
// Seconds east of UTC of the local zone's standard time: the current offset, less 3,600 while daylight-
// saving time is in effect.
int64_t getUtcOffsetSeconds();
// getUtcOffsetSeconds as signed decimal text.
std::string getUtcOffsetString();

// An answer's body as error texts quote it: at most maxBytes of it, then "..." when it was longer.
std::string quoteBody(const std::string& body, size_t maxBytes = 1024);

} // namespace hxn::Utils
