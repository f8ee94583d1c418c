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

// The protocol takes only "https" (exactly) GET requests that do not carry the marker.
bool canInitWithRequest(const std::string& url, const std::string& method,
                        const std::map<std::string, std::string>& properties);
// The number after the first "max-age=" up to the next "," (0 when it does not start with a digit, or
// when there is no "max-age=").
uint64_t maxAge(const std::string& cacheControl);
// 32 lower-case hexadecimal digits of the MD5 of the URL's whole text.
std::string cacheKeyForUrl(const std::string& url);

} // namespace reelwix
