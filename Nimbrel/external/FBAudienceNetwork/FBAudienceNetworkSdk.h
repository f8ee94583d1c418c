#pragma once
// The audience network adapters: interstitials and rewarded videos for the placement id "appId", with
// the library's test mode when "zoneId" is "testing". No banners. Both report the ad on screen before
// asking the library to show it.
#include "Nimbrel/source/ads/platform/AdsSdkInterface.h"
#include "platform/ads/AudienceNetwork.h"

#include <memory>
#include <string>

namespace hxn::ads
{

class FBAudienceNetworkSdk
{
public:
    FBAudienceNetworkSdk() = delete;
    static constexpr int kTestLogLevel = 6;
    static std::shared_ptr<AdsSdkInterface> createSdk(int adType);
};

// One adapter class per ad kind: Rewarded tells the rewarded video (which reports whether the video
// completed, and ignores clicks) from the interstitial.
template <bool Rewarded>
class FBAudienceNetworkSdkAd : public AdsSdkInterface, public ::ads::audience::AdDelegate
{
public:
    using LibraryAd = ::ads::audience::FullScreenAd<Rewarded>;
    static const char* tag();

    ~FBAudienceNetworkSdkAd() override;
    void setDelegate(AdsSdkInterfaceDelegate* d) override;
    void load(const AdsSdkDictionary& config) override;
    void poke() override;
    void present() override;
    void dismiss() override {}

    void AdDidLoad() override;
    void AdDidFail(int code) override;
    void AdDidClick() override;
    void AdWillClose() override {}
    void AdDidClose() override;
    void AdVideoDidComplete() override;
    void AdWillLogImpression() override {}

private:
    AdsSdkInterfaceDelegate* delegate = nullptr;
    std::unique_ptr<LibraryAd> ad;
    bool videoFinished = false;
};

using FBAudienceNetworkSdkInterstitial = FBAudienceNetworkSdkAd<false>;
using FBAudienceNetworkSdkRewardVideo = FBAudienceNetworkSdkAd<true>;

} // namespace hxn::ads
