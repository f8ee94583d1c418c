/*
 * Answers the bundle strings and the advertising identifier from state that lives between calls.
 * The bundle getters all go through FillFromBundle, which reads the environment only while the
 * cache's string is empty; the overloads without an argument use the cache from
 * GetApplicationInfoCache. The advertising functions read a platform state that starts as
 * unavailable and is changed by SetAdvertisingSupportForTesting, so that call must precede a query
 * that is to see an identifier.
 */
#include "engine/core/math/PlatformApplicationInfo.h"

#include "engine/core/math/ApplicationInfo.h"

#include <cstdlib>

namespace
{
// The platform's side of the advertising support; unavailable on Linux unless a test says so.
struct AdvertisingPlatformState
{
    bool available = false;
    bool trackingEnabled = false;
    EngineString identifier;
};

AdvertisingPlatformState& GetPlatformState()
{
    // Allocated on first use and not deleted, so the reference stays valid even while other static
    // objects are destroyed at exit.
    static AdvertisingPlatformState* state = new AdvertisingPlatformState();
    return *state;
}

// The answer of GetAdvertisingIdentifier, kept between calls.
EngineString& GetCachedIdentifier()
{
    static EngineString* cached = new EngineString();
    return *cached;
}

EngineString FillFromBundle(EngineString& cached, const char* variable, const char* fallback)
{
    // Once filled, the string no longer follows the environment. A variable set to an empty value
    // counts as unset, so the version then becomes "1.0".
    if (cached.empty())
    {
        const char* value = std::getenv(variable);
        cached = (value != nullptr && value[0] != '\0') ? value : fallback;
    }
    return cached;
}
} // namespace

// The result points into the cached string, so a later call that finds a changed platform value
// can invalidate it.
const char* GetAdvertisingIdentifier()
{
    AdvertisingPlatformState& platform = GetPlatformState();
    if (!platform.available)
        return nullptr;

    EngineString& cached = GetCachedIdentifier();
    if (!(cached == platform.identifier))
        cached = platform.identifier;
    // An empty identifier stands for none.
    return cached.empty() ? nullptr : cached.c_str();
}

bool IsAdvertisingTrackingEnabled()
{
    AdvertisingPlatformState& platform = GetPlatformState();
    return platform.available && platform.trackingEnabled;
}

bool FetchAdvertisingIdentifier(AdvertisingIdentifierRequests& requests)
{
    const char* identifier = GetAdvertisingIdentifier();
    requests.m_AdvertisingIdentifier = identifier != nullptr ? identifier : "";
    requests.m_TrackingEnabled = IsAdvertisingTrackingEnabled();
    return true;
}

EngineString GetBundleIdentifier(ApplicationInfoCache& cache)
{
    return FillFromBundle(cache.m_BundleIdentifier, "TORVO_BUNDLE_IDENTIFIER", "com.torvo.player");
}

EngineString GetBundleVersion(ApplicationInfoCache& cache)
{
    return FillFromBundle(cache.m_BundleVersion, "TORVO_BUNDLE_VERSION", "1.0");
}

EngineString GetBundleName(ApplicationInfoCache& cache)
{
    return FillFromBundle(cache.m_BundleName, "TORVO_BUNDLE_NAME", "Torvo");
}

EngineString GetBundleIdentifier()
{
    return GetBundleIdentifier(GetApplicationInfoCache());
}
EngineString GetBundleVersion()
{
    return GetBundleVersion(GetApplicationInfoCache());
}
EngineString GetBundleName()
{
    return GetBundleName(GetApplicationInfoCache());
}

// Leaves the cached identifier alone; the next GetAdvertisingIdentifier call notices the
// difference and refreshes it.
void SetAdvertisingSupportForTesting(bool available, const char* identifier, bool trackingEnabled)
{
    AdvertisingPlatformState& platform = GetPlatformState();
    platform.available = available;
    platform.trackingEnabled = trackingEnabled;
    platform.identifier = identifier != nullptr ? identifier : "";
}
