#pragma once
// The Applovin adapters over the library's shared instance (made with the application's SDK key):
// interstitials loaded through its ad service and shown by a presenter over the key window, and the
// incentivized interstitial for rewarded videos. No banners.
#include "Nimbrel/source/ads/platform/AdsSdkInterface.h"
#include "platform/ads/Applovin.h"

#include <memory>
#include <string>

namespace hxn::ads
{

class ApplovinSdk
{
public:
    ApplovinSdk() = delete;
    static std::shared_ptr<AdsSdkInterface> createSdk(int adType);
    // The library's shared instance, made on first use with the SDK key and kept for the process.
    static std::shared_ptr<::ads::applovin::Sdk> alSdkInstance();
    // The network SDK key, a setting of the application; read when the shared instance is made.
    static void setSdkKey(const std::string& key);
    static const std::string& getSdkKey();
};

// What the two adapters share: the listener object, the failed load with its tag, and the library's
// displayed and clicked notices.
class ApplovinSdkAdapter : public AdsSdkInterface,
                           public ::ads::applovin::AdLoadDelegate,
                           public ::ads::applovin::AdDisplayDelegate,
                           public std::enable_shared_from_this<ApplovinSdkAdapter>
{
public:
    void dismiss() override {}
    void AdServiceDidFailToLoadAd(int code) override;
    void AdWasDisplayed() override;
    void AdWasClicked() override;

protected:
    explicit ApplovinSdkAdapter(const char* tag) : m_tag(tag) {}
    AdsSdkInterfaceDelegate* delegate = nullptr;

private:
    const char* m_tag;
};

class ApplovinSdkInterstitial : public ApplovinSdkAdapter
{
public:
    ApplovinSdkInterstitial() : ApplovinSdkAdapter("Ads/ApplovinSdkInterstitial") {}
    ~ApplovinSdkInterstitial() override;
    void setDelegate(AdsSdkInterfaceDelegate* d) override { delegate = d; }
    void load(const AdsSdkDictionary& config) override;
    void poke() override;
    void present() override;

    void AdServiceDidLoadAd(const std::shared_ptr<::ads::applovin::Ad>& ad) override;
    void AdWasHidden() override;

private:
    std::unique_ptr<::ads::applovin::InterstitialAdPresenter> presenter;
    std::shared_ptr<::ads::applovin::Ad> loadedAd;
};

class ApplovinSdkRewardVideo : public ApplovinSdkAdapter
{
public:
    ApplovinSdkRewardVideo() : ApplovinSdkAdapter("Ads/ApplovinSdkVideoReward") {}
    ~ApplovinSdkRewardVideo() override;
    void setDelegate(AdsSdkInterfaceDelegate* d) override;
    void load(const AdsSdkDictionary& config) override;
    void poke() override;
    void present() override;

    void AdServiceDidLoadAd(const std::shared_ptr<::ads::applovin::Ad>& ad) override;
    void AdWasHidden() override;

private:
    std::unique_ptr<::ads::applovin::IncentivizedInterstitial> incentivized;
};

} // namespace hxn::ads
