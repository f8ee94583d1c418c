#pragma once
// What the application shell provides for the application information cache and the
// advertising-identifier requests. On Linux there is no advertising support framework: the
// identifier is null and tracking is disabled. The bundle strings come from the environment
// variables TORVO_BUNDLE_IDENTIFIER, TORVO_BUNDLE_VERSION and TORVO_BUNDLE_NAME when they are set
// and not empty, else from the defaults "com.torvo.player", "1.0" and "Torvo".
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

// Test hook: makes the advertising support framework available with the given identifier
// (null or empty for none) and tracking flag, or unavailable again.
void SetAdvertisingSupportForTesting(bool available, const char* identifier, bool trackingEnabled);
