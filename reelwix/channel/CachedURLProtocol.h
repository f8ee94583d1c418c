#pragma once
// The disk cache of secure GET loads for old systems: the entry of a URL is one file in the user's caches
// folder named by the MD5 of the URL's text, written whole (temporary file, then rename) when the answer
// allows caching for seven days or more, and served on every later load of that URL.
//
// These are the rules and the registration; the channel core registers the protocol only when the system
// version is below 6, which this device never reports.
#include <cstdint>
#include <map>
#include <string>

namespace reelwix
{

// The request property that marks the protocol's own loads; such a request is never taken.
inline constexpr const char* kCachedURLMarker = "com.tazel.vortelcache";
// Seven days: a shorter max-age is not stored.
inline constexpr uint64_t kCachedURLThresholdSeconds = 604800;

// Whether the system version (read as a floating-point number) is below 6.0; the no-argument form asks
// the device.
bool isSystemVersionBelow6(const std::string& version);
bool isSystemVersionBelow6();

// Registers (true) or unregisters (false) the protocol process-wide.
void registerCachedURLProtocol(bool registered);
bool isCachedURLProtocolRegistered();

// The protocol takes only "https" (exactly) GET requests that do not carry the marker. A request that
// carries the player's access token (the "Tazel-Access-Token" header or an "accessToken" query value) is
// not taken either: entries are keyed by URL alone and never expire, so they would outlive the session.
bool canInitWithRequest(const std::string& url, const std::string& method,
                        const std::map<std::string, std::string>& properties,
                        const std::map<std::string, std::string>& headers = {});
// The number after the first "max-age=" up to the next "," (0 when it does not start with a digit, or
// when there is no "max-age=").
uint64_t maxAge(const std::string& cacheControl);
// 32 lower-case hexadecimal digits of the MD5 of the URL's whole text.
std::string cacheKeyForUrl(const std::string& url);
// The entry's path: the caches folder joined with the URL's key.
std::string cachePathForUrl(const std::string& url);

// Whether a response is stored: a "Cache-Control" field (exact key) whose max-age is seven days or
// more, on a load that was never redirected.
bool shouldCacheResponse(const std::map<std::string, std::string>& headers, bool redirected);

// One stored response.
struct CachedURLEntry
{
    std::string url;
    int32_t status = 0;
    std::map<std::string, std::string> headers;
    std::string contentType;
    std::string body;
};
// Entries larger than this are neither written nor read.
inline constexpr size_t kCachedURLEntryLimit = 1024 * 1024;

// The entry's file text: a "CURL1" line, then each field as its decimal length, ":", its bytes and a
// line break (URL, status, content type, the number of header fields, each name and value, the body).
std::string serializeCachedURLEntry(const CachedURLEntry& entry);
// False for text that is not a whole entry (damaged, truncated, oversized or with bytes after it).
bool parseCachedURLEntry(const std::string& text, CachedURLEntry& out);
// The same over a text given up: the body takes over its buffer.
bool parseCachedURLEntry(std::string&& text, CachedURLEntry& out);
// Writes a temporary file beside the entry and renames it over the entry, so that a reader sees the old
// entry or the whole new one. False (the entry as it was) when it cannot be written.
bool writeCachedURLEntry(const std::string& path, const CachedURLEntry& entry);
// False for a missing entry (a miss) and, with one "Reelwix" WARNING line, for one that cannot be read.
bool readCachedURLEntry(const std::string& path, CachedURLEntry& out);

} // namespace reelwix
