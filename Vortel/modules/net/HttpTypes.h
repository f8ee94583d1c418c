#pragma once
// The records of an HTTP exchange: the response, the transport error and the download progress, and the
// status texts used in logs.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace net
{

// A response that arrived, whatever its status.
struct HttpResponse
{
    int statusCode = 0;
    std::string body;                 // filled only when the request has no data callback
    std::string url;                  // absolute URL of the response (after redirects)
    std::vector<std::string> headers; // "Name: value", one per header name
    // Every cookie the process-wide cookie storage holds for url once the response arrived, as one line
    // of the Netscape cookie-file format: domain, "TRUE", path, "TRUE"/"FALSE" (secure), expiry in whole
    // seconds since 1970 (empty for a session cookie), name, value, separated by tabs.
    std::vector<std::string> cookies;
};

// A transport failure: no connection, time-out, cancellation, an invalid response. The codes are those
// of the URL-loading error domain (-1001 timed out, -1003 host not found, -1004 cannot connect, -1005
// connection lost, -999 cancelled, -1009 offline, -12xx secure connection failures).
struct HttpError
{
    int code = 0;
    std::string message;
};

struct Progress
{
    using Clock = std::chrono::steady_clock;

    Clock::time_point start;      // when the task was created
    Clock::time_point lastUpdate; // when data last arrived
    uint64_t received = 0;        // bytes received so far
    uint64_t total = 0;           // expected bytes, never below received

    Progress();
    // Counts n more received bytes; a non-zero n also moves lastUpdate to now.
    void addReceived(uint64_t n);
    // The expected total becomes the larger of received and t.
    void setExpectedTotal(uint64_t t);
};

// "404 Not Found" and the like; "Unidentified HttpStatusCode" for a code without a text.
std::string toString(int statusCode);

} // namespace net
