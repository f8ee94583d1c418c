#pragma once
// The portable handle of one ad-network adapter: it finds the adapter for a network key in the fixed
// registry, converts the configuration text into the adapter's dictionary, forwards every call and
// carries the adapter's reports back to its listener (the ad-network view). Main thread only.
#include "Nimbrel/source/ads/platform/AdsSdkInterface.h"
#include "Vortel/modules/lang/Object.h"

#include <string>

namespace hxn::ads
{

class AdsSdk : public lang::Object
{
public:
    enum AdType : int32_t
    {
        Interstitial = 0,
        Banner = 1,
        RewardVideo = 2
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onAdReady(AdsSdk* sdk, bool ready) = 0;
        virtual void onAdShown(AdsSdk* sdk) = 0;
        virtual void onAdHidden(AdsSdk* sdk, bool completed) = 0;
        virtual void onClick(AdsSdk* sdk) = 0;
        virtual void onAdSizeChanged(AdsSdk* sdk, int width, int height) = 0;
        virtual void onCachingRequest(AdsSdk* sdk, const std::string& url, const std::string& extension) = 0;
        virtual void onUrlOpenRequest(AdsSdk* sdk, const std::string& url) = 0;
    };

    explicit AdsSdk(AdType type);
    ~AdsSdk() override;

    void setListener(Listener* listener);
    // Replaces the adapter by a new one for the key; without one, onAdReady false reaches the listener at
    // once.
    void load(const std::string& sdkName, const std::string& configText);
    void poke();
    void present();
    void dismiss();
    void setCachingResult(const std::string& path, bool success);

    // The configuration dictionary of a configuration text: the members of its object, strings as their
    // text, other members as their compact JSON text. Unparsable text (or text above kConfigLimit) logs
    // "Failed to parse SDK config: %s" and gives what was built so far.
    static AdsSdkDictionary jsonToDictionary(const std::string& configText);
    static constexpr size_t kConfigLimit = 65536;

    // Inspection, for tests.
    bool hasAdapter() const;

    class Impl;

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace hxn::ads
