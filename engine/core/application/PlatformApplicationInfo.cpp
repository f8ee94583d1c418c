/*
 * Answers advertising and bundle questions from the platform layer and keeps the texts in engine
 * strings. The advertising calls look up the shared manager each time, so installing or removing a
 * framework takes effect at the next call. The bundle calls go through one fill-if-empty helper,
 * which asks the platform again only while the cached string is empty.
 */
#include "engine/core/application/PlatformApplicationInfo.h"

#include "engine/core/application/ApplicationInfo.h"

#include "platform/appkit/AdSupport.h"
#include "platform/appkit/Facts.h"

#include <memory>
#include <string>

namespace
{
// The answer of GetAdvertisingIdentifier, kept between calls.
EngineString& GetCachedIdentifier()
{
    // Allocated once and never deleted, so the text handed out as a raw pointer is not destroyed
    // by static destructors at exit.
    static EngineString* cached = new EngineString();
    return *cached;
}

// Emptiness is the only mark of "not filled": if the platform answers an empty text, the next call
// asks again.
EngineString FillFromBundle(EngineString& cached, std::string (*bundleString)())
{
    if (cached.empty())
        cached = bundleString().c_str();
    return cached;
}

// The advertising framework that SetAdvertisingSupportForTesting installs in the platform.
struct TestAdvertisingFramework : ak::Framework, ak::ASIdentifierManagerClass, ak::ASIdentifierManager
{
    std::string identifier;
    bool trackingEnabled = false;

    ak::FrameworkClass* Class(const std::string& name) override
    {
        // One object plays framework, class and manager, so a lookup of any other class name must
        // answer null.
        return name == "ASIdentifierManager" ? static_cast<ak::ASIdentifierManagerClass*>(this) : nullptr;
    }
    ak::ASIdentifierManager* SharedManager() override { return this; }
    std::string AdvertisingIdentifier() override { return identifier; }
    bool IsAdvertisingTrackingEnabled() override { return trackingEnabled; }
};
} // namespace

// The pointer refers to the shared cached string, so a caller that needs the text beyond the next
// call should copy it.
const char* GetAdvertisingIdentifier()
{
    ak::ASIdentifierManager* manager = ak::SharedAdvertisingManager();
    if (manager == nullptr)
        return nullptr;

    EngineString& cached = GetCachedIdentifier();
    const std::string identifier = manager->AdvertisingIdentifier();
    // Assigning only on a difference leaves the cached text, and pointers to it, untouched while
    // the platform's value stays the same.
    if (!(cached == identifier.c_str()))
        cached = identifier.c_str();
    // An empty identifier stands for none.
    return cached.empty() ? nullptr : cached.c_str();
}

bool IsAdvertisingTrackingEnabled()
{
    ak::ASIdentifierManager* manager = ak::SharedAdvertisingManager();
    return manager != nullptr && manager->IsAdvertisingTrackingEnabled();
}

bool FetchAdvertisingIdentifier(AdvertisingIdentifierRequests& requests)
{
    const char* identifier = GetAdvertisingIdentifier();
    // Null becomes an empty string here, which also overwrites an identifier left by an earlier
    // fetch.
    requests.m_AdvertisingIdentifier = identifier != nullptr ? identifier : "";
    requests.m_TrackingEnabled = IsAdvertisingTrackingEnabled();
    return true;
}

EngineString GetBundleIdentifier(ApplicationInfoCache& cache)
{
    return FillFromBundle(cache.m_BundleIdentifier, &ak::MainBundleIdentifier);
}

EngineString GetBundleVersion(ApplicationInfoCache& cache)
{
    return FillFromBundle(cache.m_BundleVersion, &ak::MainBundleVersion);
}

EngineString GetBundleName(ApplicationInfoCache& cache)
{
    return FillFromBundle(cache.m_BundleName, &ak::MainBundleName);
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

void SetAdvertisingSupportForTesting(bool available, const char* identifier, bool trackingEnabled)
{
    if (!available)
    {
        // Installing null under the framework's path takes the test framework away again.
        ak::InstallFramework(ak::kAdSupportFrameworkPath, nullptr);
        return;
    }
    auto framework = std::make_shared<TestAdvertisingFramework>();
    framework->identifier = identifier != nullptr ? identifier : "";
    framework->trackingEnabled = trackingEnabled;
    ak::InstallFramework(ak::kAdSupportFrameworkPath, framework);
}
