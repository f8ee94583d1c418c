#pragma once
// The AdMob adapters: banners (320 x 50, or 728 x 90 when the zone list holds "HD") that slide in above
// the top edge, interstitials, and rewarded videos over the library's one shared ad, whose loads the
// coordinator GlobalAdMobRewardVideoDelegate lets through one at a time.
#include "Nimbrel/source/ads/platform/AdsSdkInterface.h"
#include "Nimbrel/source/ads/platform/AdsSdkValues.h"
#include "platform/ads/AdMob.h"

#include <memory>
#include <string>
#include <vector>

namespace hxn::ads
{

class AdMobSdk
{
public:
    AdMobSdk() = delete;
    static std::shared_ptr<AdsSdkInterface> createSdk(int adType);
    // A request tagged for child-directed treatment by the flag; the zone texts "demo-banners" and
    // "demo-interstitials" (exactly) add this device as the one test device.
    static ::ads::admob::Request createRequest(const std::string* zone, bool childDirected);
    // MD5 of the advertising identifier's UTF-8 bytes, 32 lower-case hexadecimal digits.
    static std::string md5HashedAdId();
};

class AdMobSdkBanner : public AdsSdkInterface, public ::ads::admob::BannerViewDelegate
{
public:
    static constexpr double kSlideSeconds = 0.7;
    ~AdMobSdkBanner() override;
    void setDelegate(AdsSdkInterfaceDelegate* delegate) override;
    void load(const AdsSdkDictionary& config) override;
    void poke() override;
    void present() override;
    void dismiss() override;

    void AdViewDidReceiveAd(::ads::admob::BannerView&) override;
    void AdViewDidFailToReceiveAd(::ads::admob::BannerView&, int code) override;
    void AdViewWillLeaveApplication(::ads::admob::BannerView&) override;

    ::ads::admob::BannerView* getBannerView() const { return bannerView.get(); }

private:
    AdsSdkInterfaceDelegate* delegate = nullptr;
    std::shared_ptr<::ads::admob::BannerView> bannerView;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

class AdMobSdkInterstitial : public AdsSdkInterface, public ::ads::admob::InterstitialDelegate
{
public:
    ~AdMobSdkInterstitial() override;
    void setDelegate(AdsSdkInterfaceDelegate* delegate) override;
    void load(const AdsSdkDictionary& config) override;
    void poke() override;
    void present() override;
    void dismiss() override {}

    void InterstitialDidReceiveAd(::ads::admob::Interstitial&) override;
    void InterstitialDidFailToReceiveAd(::ads::admob::Interstitial&, int code) override;
    void InterstitialWillPresentScreen(::ads::admob::Interstitial&) override;
    void InterstitialDidDismissScreen(::ads::admob::Interstitial&) override;
    void InterstitialWillLeaveApplication(::ads::admob::Interstitial&) override;

private:
    AdsSdkInterfaceDelegate* delegate = nullptr;
    std::unique_ptr<::ads::admob::Interstitial> interstitial;
};

class AdMobSdkRewardVideo : public AdsSdkInterface, public std::enable_shared_from_this<AdMobSdkRewardVideo>
{
public:
    ~AdMobSdkRewardVideo() override;
    void setDelegate(AdsSdkInterfaceDelegate* delegate) override;
    void load(const AdsSdkDictionary& config) override;
    void poke() override;
    void present() override;
    void dismiss() override {}

    // The shared ad's notices, forwarded by the coordinator.
    void didReceiveAd();
    void didOpen();
    void didStartPlaying() {}
    void didClose();
    void didRewardUser();
    void willLeaveApplication();
    void didFailToLoad(int code);

    // This adapter's last load: a fresh object each time, so the coordinator tells loads apart by identity.
    const std::shared_ptr<const std::string>& getAppIdValue() const { return appIdValue; }

private:
    AdsSdkInterfaceDelegate* delegate = nullptr;
    std::shared_ptr<const std::string> appIdValue;
    bool rewardReceived = false;
};

// The listener of the shared rewarded ad: one load in flight (the current token), its notices passed to
// every registered adapter. Adapters are held weakly; the coordinator lives for the process.
class GlobalAdMobRewardVideoDelegate : public ::ads::admob::RewardedVideoAdDelegate
{
public:
    static GlobalAdMobRewardVideoDelegate& shared();
    static bool exists();

    bool startLoading(const AdsSdkDictionary& config, const std::shared_ptr<AdMobSdkRewardVideo>& adapter);
    void removeDelegate(const AdMobSdkRewardVideo* adapter);
    bool ready(const std::shared_ptr<const std::string>& value) const;
    bool presentFromRootViewController(ak::ViewController* controller,
                                       const std::shared_ptr<const std::string>& value);

    void RewardBasedVideoAdDidReceiveAd() override;
    void RewardBasedVideoAdDidOpen() override;
    void RewardBasedVideoAdDidStartPlaying() override;
    void RewardBasedVideoAdDidClose() override;
    void RewardBasedVideoAdDidRewardUser() override;
    void RewardBasedVideoAdWillLeaveApplication() override;
    void RewardBasedVideoAdDidFailToLoad(int code) override;

    // Inspection, for tests.
    bool hasCurrentToken() const { return currentToken != nullptr; }
    size_t delegateCount() const;
    void resetForTests();

private:
    GlobalAdMobRewardVideoDelegate();
    template <class F> void forward(F&& call);

    AdsSdkDelegateSet<AdMobSdkRewardVideo> delegates;
    std::shared_ptr<const std::string> currentToken;
};

} // namespace hxn::ads
