#pragma once
// Parameter lists and header lines of the SDK's request code.
#include "Nimbrel/source/core/Types.h"

#include <cstdint>
#include <string>

namespace net
{
class HttpRequest;
}

namespace hxn
{

// Every pair of that name gets the value; without one, (name, value) is appended.
void setPairValue(StringPairs& list, const std::string& name, const std::string& value);

// The form-encoded text of the list, in list order; empty for an empty list.
std::string encodeFormPairs(const StringPairs& list);

// Sets a positive time-out on the blocking request, then adds every line in the set's order through the
// request's header parsing, which raises net::HttpRequestException "Malformed header {0}" for a line
// without a colon.
void applyHeaderLines(int32_t timeoutMs, const HeaderLines& lines, net::HttpRequest& request);

} // namespace hxn
