/*
 * Adds each header line to a request in list order; a timeout of zero or less leaves the request's
 * own in place.
 */
#include "Nimbrel/source/core/RequestParameters.h"
#include "Vortel/modules/net/HttpRequest.h"

namespace hxn
{

void applyHeaderLines(int32_t timeoutMs, const HeaderLines& lines, net::HttpRequest& request)
{
    if (timeoutMs > 0)
        request.setTimeout(timeoutMs);
    for (const std::string& line : lines)
        request.addHeader(line);
}

} // namespace hxn
