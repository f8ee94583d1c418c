#pragma once
// Native bodies of the script-side WWW class (TorvoEngine.WWW), over the device's download object.
#include <cstdint>
#include <string>

#include "engine/player/web/WWWRequest.h"

class WWW;

// The download object for a URL: post data of postLength bytes (-1: none, a GET), the request headers.
WWW* CreateWWW(const std::string& url, const char* postData, int32_t postLength, const WWWHeaderMap& headers);

void RegisterWWWBindings();
// Adds RegisterWWWBindings to the runtime start's internal-call registration lists (once).
void InstallWWWBindings();
