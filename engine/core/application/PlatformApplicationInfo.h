#pragma once
// What the platform provides for the application information cache and the advertising-identifier
// requests, asked of platform/appkit's facts. The advertising identifier comes from the advertising
// support framework when one is installed (none is on Linux unless a test installs one: the identifier
// is then null and tracking disabled). The bundle strings are the platform's (ak::MainBundleIdentifier
// and the others: the TORVO_BUNDLE_* variables, else the main bundle's information, else
// "com.torvo.player", "1.0" and "Torvo").
#include "engine/core/utilities/EngineString.h"

struct ApplicationInfoCache;
class AdvertisingIdentifierRequests;

// The device's advertising identifier, cached between calls and refreshed when the platform's
// value changes; null when the advertising support framework is not available.
const char* GetAdvertisingIdentifier();
// True when the platform reports that advertising tracking is enabled.
bool IsAdvertisingTrackingEnabled();
// Copies the identifier (empty for null) and the tracking flag into the request list; always true.
bool FetchAdvertisingIdentifier(AdvertisingIdentifierRequests& requests);

// Each fills the cache's string from the bundle when it is empty and answers a copy of it.
EngineString GetBundleIdentifier();
EngineString GetBundleVersion();
EngineString GetBundleName();
EngineString GetBundleIdentifier(ApplicationInfoCache& cache);
EngineString GetBundleVersion(ApplicationInfoCache& cache);
EngineString GetBundleName(ApplicationInfoCache& cache);

// Test hook: installs an advertising support framework in the platform with the given identifier
// (null or empty for none) and tracking flag, or removes it again.
void SetAdvertisingSupportForTesting(bool available, const char* identifier, bool trackingEnabled);
