#pragma once
// Native bodies of the script-side WWW class (TorvoEngine.WWW), over the device's download object.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/interfaces/BuildSettings.h"
#include "engine/player/web/WWWRequest.h"

class WWW;

// The request header that carries the engine's version to http and https servers.
inline constexpr const char* kEngineVersionHeader = "X-Torvo-Version";

// The download object for a URL: post data of postLength bytes (-1: none, a GET), the request headers.
// The transfer has started when it returns. In the cached form a download that turns out to be an asset
// bundle is stored in the download cache under the entry of the URL and cacheHash (its type is then 2 and
// its bytes are reached only through its bundle); a non-zero expectedCRC must match the bundle's data.
// Scripts' downloads are made uncached.
WWW* CreateWWW(const std::string& url, const char* postData, int32_t postLength, const WWWHeaderMap& headers,
               bool useDownloadCache = false, const Hash128& cacheHash = Hash128(), uint32_t expectedCRC = 0);

// The request headers of name and value pairs as a script hands them over: a later pair of exactly the
// same name replaces an earlier one; of names that differ only in letter case, the one first in byte order
// (the capitalised one) is sent, with its own value.
WWWHeaderMap RequestHeadersFromPairs(const std::vector<std::pair<std::string, std::string>>& pairs);

void RegisterWWWBindings();
// Adds RegisterWWWBindings to the runtime start's internal-call registration lists (once).
void InstallWWWBindings();
