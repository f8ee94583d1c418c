#pragma once
// Process-wide settings and services of the HTTP layer.
#include <string>
#include <vector>

namespace net
{

// A PEM file of the certificate authorities that HTTPS servers are checked against, in place of the
// system's; empty (the default) uses the system's. Certificate and host checks are always on; tests
// trust their own authority this way. Read when a task starts.
void setCaFile(const std::string& path);
std::string getCaFile();

// The process-wide cookie storage: the lines of every cookie it holds for a URL (the Netscape form of
// net::HttpResponse::cookies), and removal of all cookies.
std::vector<std::string> getCookies(const std::string& url);
void clearCookies();

// Delivers the application's will-resign-active notification to every task queue of the process.
void postApplicationWillResignActive();

} // namespace net
