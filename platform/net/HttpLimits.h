#pragma once
// The limits every HTTP client of the process keeps, the engine's URL loading (UrlConnection) and the
// SDK's requests alike, so that no server can hold a request open for as long as it likes, fill the
// memory with a body, break the length arithmetic with its Content-Length or send a client round a
// redirect loop, and so that hosts under the reserved names are never looked up. Process-wide settings,
// read when a transfer starts.
#include <cstdint>
#include <string>

namespace net
{

// A request's whole run, from the start of its transfer to its last byte (its redirects included), may
// last this many times its idle time-out (which counts only time without traffic); it then fails with the
// time-out error. Values below 1 count as 1; the default is 4.
void SetRequestDeadlineFactor(double factor);
double GetRequestDeadlineFactor();
// The deadline of a request with this idle time-out, in milliseconds.
int64_t RequestDeadlineMs(int64_t idleTimeoutMs);

// The most bytes a response body gathered in memory may have (once decoded); a longer one, or one whose
// Content-Length says it would be longer, fails with the "resource exceeds maximum size" error (-1103). 0
// counts as 1; the default is 64 MiB.
constexpr uint64_t kDefaultMaxResponseBodyBytes = uint64_t(64) << 20;
void SetMaxResponseBodyBytes(uint64_t bytes);
uint64_t GetMaxResponseBodyBytes();

// The most redirects one request follows; the next fails with the "too many redirects" error (-1007).
constexpr int kMaxRedirects = 16;

// A Content-Length value: decimal digits within the range of a signed 64-bit size, blanks around, or a
// list of equal such values (an intermediary may repeat the field). False for anything else, which the
// clients treat as a broken response (-1011).
bool ParseContentLength(const std::string& text, uint64_t& out);

// The host of a URL ("scheme://[user@]host[:port][/...]"; an IPv6 literal without its brackets), lower-
// cased; empty when the URL has none.
std::string UrlHost(const std::string& url);
// Host names under the top-level names reserved for documentation and testing ("example", "invalid",
// "test", in any case, with or without a final dot) belong to no server: a request to one fails at once
// with the "cannot find host" error (-1003), no name looked up and no connection opened, the same way on
// every machine, with or without a network.
bool IsReservedHostName(const std::string& host);

} // namespace net
