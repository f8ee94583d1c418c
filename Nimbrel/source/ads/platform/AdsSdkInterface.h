#pragma once
// The contract between the bridge and the ad-network adapters (Nimbrel/external/<network>): a factory per
// network that builds an adapter for an ad type, the adapter's operations, and the listener object the
// adapter reports to. Main thread only.
#include <map>
#include <memory>
#include <string>

namespace hxn::ads
{

// What the adapter reports, on the main thread.
class AdsSdkInterfaceDelegate
{
public:
    virtual ~AdsSdkInterfaceDelegate() = default;
    virtual void onAdReady(bool ready) = 0;
    virtual void onAdShown() = 0;
    virtual void onAdHidden(bool completed) = 0;
    virtual void onClick() = 0;
    virtual void onAdSizeChanged(int width, int height) = 0;
    virtual void onCachingRequest(const std::string& url, const std::string& extension) = 0;
    virtual void onUrlOpenRequest(const std::string& url) = 0;
};

// The adapter's configuration: text keys to text values (JSON members other than strings as their text).
using AdsSdkDictionary = std::map<std::string, std::string>;

// Adapters are held by std::shared_ptr (the bridge owns them; coordinators hold them weakly).
class AdsSdkInterface
{
public:
    virtual ~AdsSdkInterface() = default;
    // The listener object, or nullptr to detach.
    virtual void setDelegate(AdsSdkInterfaceDelegate* delegate) = 0;
    virtual void load(const AdsSdkDictionary& config) = 0;
    // Answers at once with onAdReady telling the current readiness.
    virtual void poke() = 0;
    virtual void present() = 0;
    virtual void dismiss() = 0;
    // The optional caching answer: adapters that ask for files override both.
    virtual bool implementsSetCachingResult() const { return false; }
    virtual void setCachingResult(const std::string& path, bool success)
    {
        (void)path;
        (void)success;
    }
};

// A network's factory: a new adapter for the ad type (0 interstitial, 1 banner, 2 rewarded video), or
// none for a type the network does not serve.
using AdsSdkFactory = std::shared_ptr<AdsSdkInterface> (*)(int adType);

} // namespace hxn::ads
