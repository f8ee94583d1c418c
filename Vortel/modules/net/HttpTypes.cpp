/*
 * Keeps the byte counts of a download consistent and turns status codes into log text. Both
 * updates of Progress compare received with total, so the expected total never falls below what
 * has arrived, whether it is announced before or after the data. The status texts come from a
 * fixed switch that touches no state.
 */
#include "Vortel/modules/net/HttpTypes.h"

#include <algorithm>

namespace net
{

// start is declared before lastUpdate and so is initialised first; both hold the same instant
// until data arrives.
Progress::Progress() : start(Clock::now()), lastUpdate(start) {}

void Progress::addReceived(uint64_t n)
{
    if (n != 0)
        lastUpdate = Clock::now();
    received += n;
    // Without an announced total, total simply follows received: 500 bytes on a new record give
    // 500 and 500. With 1000 announced it stays at 1000 until more than that has arrived.
    total = std::max(total, received);
}

void Progress::setExpectedTotal(uint64_t t)
{
    // A total announced too low is raised: after 700 bytes, t = 500 gives 700, and so does t = 0.
    total = std::max(received, t);
}

std::string toString(int statusCode)
{
    switch (statusCode)
    {
    case 100:
        return "100 Continue";
    case 101:
        return "101 Switching Protocols";
    case 200:
        return "200 OK";
    case 201:
        return "201 Created";
    case 202:
        return "202 Accepted";
    case 203:
        return "203 Non-Authoritative Information";
    case 204:
        return "204 No Content";
    case 205:
        return "205 Reset Content";
    case 206:
        return "206 Partial Content";
    case 300:
        return "300 Multiple Choices";
    case 301:
        return "301 Moved Permanently";
    case 302:
        return "302 Found";
    case 303:
        return "303 See Other";
    case 304:
        return "304 Not Modified";
    case 305:
        return "305 Use Proxy";
    case 307:
        return "307 Temporary Redirect";
    case 400:
        return "400 Bad Request";
    case 401:
        return "401 Unauthorized";
    case 402:
        return "402 Payment Required";
    case 403:
        return "403 Forbidden";
    case 404:
        return "404 Not Found";
    case 405:
        return "405 Method Not Allowed";
    case 406:
        return "406 Not Acceptable";
    case 407:
        return "407 Proxy Authentication Required";
    case 408:
        return "408 Request Timeout";
    case 409:
        return "409 Conflict";
    case 410:
        return "410 Gone";
    case 411:
        return "411 Length Required";
    case 412:
        return "412 Precondition Failed";
    case 413:
        return "413 Request Entity Too Large";
    case 414:
        return "414 Request-URI Too Long";
    case 415:
        return "415 Unsupported Media Type";
    case 416:
        return "416 Requested Range Not Satisfiable";
    case 417:
        return "417 Expectation Failed";
    case 500:
        return "500 Internal Server Error";
    case 501:
        return "501 Not Implemented";
    case 502:
        return "502 Bad Gateway";
    case 503:
        return "503 Service Unavailable";
    case 504:
        return "504 Gateway Timeout";
    case 505:
        return "505 HTTP Version Not Supported";
    // Codes without a case, such as 306, 418 or 429, end here; the number itself is not in the
    // text.
    default:
        return "Unidentified HttpStatusCode";
    }
}

} // namespace net
