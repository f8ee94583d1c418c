#pragma once
// The view of ads that another firm's ad network fetches and shows: the ad description names the network
// and its settings ("sdkConfig"), the view drives that network's adapter through the bridge and turns
// the adapter's reports into the view listener's calls.
#include "Nimbrel/source/ads/View.h"
#include "Nimbrel/source/ads/platform/AdsSdk.h"
#include "Nimbrel/source/core/Timer.h"
#include "Vortel/modules/lang/Link.h"

#include <string>

namespace hxn
{
class ContentCache;
}

namespace hxn::ads
{

struct ViewArguments;

class AdsSdkView : public View, public AdsSdk::Listener
{
public:
    static constexpr int32_t kPokeSeconds = 60;
    static constexpr size_t kSdkConfigLimit = 65536;

    AdsSdkView(ViewListener* listener, ContentCache* cache);
    ~AdsSdkView() override;

    static bool isSupported(const AdDescription& ad);
    // The ad-network kind's builder, and its installation in the view factory (once; later calls do
    // nothing).
    static std::shared_ptr<View> build(const ViewArguments& arguments);
    static void registerWithViewFactory();

    void load(const AdDescription& description) override;
    bool show(const std::string& placementName) override;
    bool hide(const std::string& placementName) override;
    bool isVisible() override { return presented; }
    void unload() override;
    bool isLoading() override { return loading; }
    bool isReady() override { return ready; }

    void onAdReady(AdsSdk* sdk, bool ready) override;
    void onAdShown(AdsSdk* sdk) override;
    void onAdHidden(AdsSdk* sdk, bool completed) override;
    void onClick(AdsSdk* sdk) override;
    void onAdSizeChanged(AdsSdk* sdk, int width, int height) override;
    void onCachingRequest(AdsSdk* sdk, const std::string& url, const std::string& extension) override;
    void onUrlOpenRequest(AdsSdk* sdk, const std::string& url) override;

    // Inspection, for tests.
    AdsSdk* getSdk() const { return sdk.get(); }
    int32_t getAdType() const { return adType; }
    bool isRewardable() const { return rewardable; }
    bool isPokeTimerRunning() const { return pokeTimer.isRunning(); }
    const std::string& getSdkName() const { return sdkName; }
    const std::string& getSdkConfig() const { return sdkConfig; }
    const std::string& getAdId() const { return adId; }
    const std::string& getLinkId() const { return linkId; }

private:
    void reportState(Ads::State state);
    void onCachingFinished(const std::string& url, bool success);

    bool ready = false;
    bool showing = false;
    bool loading = false;
    bool presented = false;
    bool closed = false;
    std::string sdkName;
    std::string sdkConfig;
    std::string adId;
    std::string linkId;
    std::string cachingUrl;
    std::string cachingExtension;
    lang::Ptr<ContentCache> contentCache;
    lang::Ptr<lang::event::Link> cachingLink;
    lang::Ptr<AdsSdk> sdk;
    int32_t adType = 0;
    bool rewardable = false;
    Timer pokeTimer;
};

} // namespace hxn::ads
