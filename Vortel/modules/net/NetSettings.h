#pragma once
// Process-wide settings and services of the HTTP layer. The limits (deadline, body size, redirects, the
// reading of Content-Length, reserved host names) are the platform's, which the engine's URL loading keeps
// too: one setting for both.
#include "platform/net/HttpLimits.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net
{

// A PEM file of the certificate authorities that HTTPS servers are checked against, in place of the
// system's; empty (the default) uses the system's. Certificate and host checks are always on; tests
// trust their own authority this way. Read when a task starts.
void setCaFile(const std::string& path);
std::string getCaFile();

// The most transfers of one session (the tasks of one queue with one time-out) that run at once to one
// host (scheme, host and port); later ones wait in order and start, with their time-out, as earlier ones
// end. Values below 1 count as 1; the default is 16. Read when a task is submitted.
void setMaxTransfersPerHost(size_t count);
size_t getMaxTransfersPerHost();

// A request's whole run, from the start of its transfer to its last byte, may last this many times its
// time-out (which counts only time without traffic), so a server that trickles its answer cannot hold a
// connection for ever; the request then fails with the time-out error. Values below 1 count as 1; the
// default is 4. Read when a transfer starts.
void setRequestDeadlineFactor(double factor);
double getRequestDeadlineFactor();

// The most bytes a response body gathered in memory may have once decoded (after gzip or deflate); a
// longer one fails with the "resource exceeds maximum size" error. A body handed to a receive callback
// is not bounded here: its receiver decides where it goes. 0 counts as 1; the default is 64 MiB. Read
// when a transfer starts.
void setMaxResponseBodyBytes(uint64_t bytes);
uint64_t getMaxResponseBodyBytes();

// The process-wide cookie storage: the lines of every cookie it holds for a URL (the Netscape form of
// net::HttpResponse::cookies), and removal of all cookies.
std::vector<std::string> getCookies(const std::string& url);
void clearCookies();

// Delivers the application's will-resign-active notification to every task queue of the process.
void postApplicationWillResignActive();

// Host names under the top-level names reserved for documentation and testing ("example", "invalid",
// "test", in any case, with or without a final dot) belong to no server: no look-up of them can succeed.
// A request to such a host fails at once, before its execute returns and on the calling thread, with the
// "cannot find host" error (-1003): no name is looked up, no connection is opened, so the failure comes
// the same way on every machine, with or without a network. Other hosts go to the transfer machinery.
bool isReservedHostName(const std::string& host);
// The host of a URL ("scheme://[user@]host[:port][/...]"; an IPv6 literal without its brackets), lower-
// cased; empty when the URL has none.
std::string urlHost(const std::string& url);

// Counts since the process started: requests handed to the transfer machinery (each may look a name up
// and connect), and requests refused at once for a reserved host.
uint64_t getSubmittedRequestCount();
uint64_t getRefusedRequestCount();

} // namespace net
