/*
 * Runs one full-screen library ad per adapter, with one template serving both ad kinds. A load
 * replaces the ad and makes the adapter its delegate, and the library's callbacks then become
 * reports to the listener. The flag videoFinished links three steps: load clears it, the end of
 * the video sets it, and closing reads it for the rewarded result.
 */
#include "Nimbrel/external/FBAudienceNetwork/FBAudienceNetworkSdk.h"

#include "Nimbrel/source/ads/platform/AdsSdkRegistry.h"
#include "Nimbrel/source/ads/platform/AdsSdkValues.h"
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Vortel/modules/lang/Log.h"

namespace hxn::ads
{

namespace
{
const AdsSdkRegistration kFBAudienceNetworkRegistration("FBAudienceNetworkSdk",
                                                        &FBAudienceNetworkSdk::createSdk);
} // namespace

std::shared_ptr<AdsSdkInterface> FBAudienceNetworkSdk::createSdk(int adType)
{
    if (adType == 0)
        return std::make_shared<FBAudienceNetworkSdkInterstitial>();
    if (adType == 2)
        return std::make_shared<FBAudienceNetworkSdkRewardVideo>();
    return nullptr;
}

// The template has no general body for tag, so both values of Rewarded need a specialisation,
// placed ahead of the instantiations at the end of the file.
template <> const char* FBAudienceNetworkSdkAd<false>::tag()
{
    return "Ads/FBAudienceNetworkSdkInterstitial";
}

template <> const char* FBAudienceNetworkSdkAd<true>::tag()
{
    return "Ads/FBAudienceNetworkSdkRewardVideo";
}

template <bool Rewarded> FBAudienceNetworkSdkAd<Rewarded>::~FBAudienceNetworkSdkAd()
{
    if (ad)
        ad->delegate = nullptr;
}

template <bool Rewarded> void FBAudienceNetworkSdkAd<Rewarded>::setDelegate(AdsSdkInterfaceDelegate* d)
{
    delegate = d;
    if (!d && ad)
        ad->delegate = nullptr;
}

template <bool Rewarded> void FBAudienceNetworkSdkAd<Rewarded>::load(const AdsSdkDictionary& config)
{
    const std::string appId = configText(config, "appId");
    // Ends the load before the ad is touched: an ad from an earlier load stays in place, and poke
    // can still find it valid.
    if (appId.empty())
    {
        LANG_LOG(tag(), lang::log::ERROR, "invalid appid");
        if (delegate)
            delegate->onAdReady(false);
        return;
    }
    if (configText(config, "zoneId") == "testing")
    {
        ::ads::audience::AdSettings::AddTestDevice(::ads::audience::AdSettings::TestDeviceHash());
        ::ads::audience::AdSettings::SetLogLevel(FBAudienceNetworkSdk::kTestLogLevel);
    }
    videoFinished = false;
    // The new ad is built before the assignment destroys the old one, so the old one is detached
    // first and cannot report as if it were the new ad.
    if (ad)
        ad->delegate = nullptr;
    ad = std::make_unique<LibraryAd>(appId);
    ad->delegate = this;
    ad->LoadAd();
}

template <bool Rewarded> void FBAudienceNetworkSdkAd<Rewarded>::poke()
{
    if (delegate)
        delegate->onAdReady(ad && ad->IsAdValid());
}

template <bool Rewarded> void FBAudienceNetworkSdkAd<Rewarded>::present()
{
    // A missing or invalid ad is answered with not ready, where the Applovin adapters report
    // hidden without completion; a listener has to cope with both answers to present.
    if (!ad || !ad->IsAdValid())
    {
        if (delegate)
            delegate->onAdReady(false);
        return;
    }
    if (delegate)
        delegate->onAdShown();
    ad->ShowFromRootViewController(AdsUtils::getRootViewController());
}

template <bool Rewarded> void FBAudienceNetworkSdkAd<Rewarded>::AdDidLoad()
{
    if (delegate)
        delegate->onAdReady(true);
}

template <bool Rewarded> void FBAudienceNetworkSdkAd<Rewarded>::AdDidFail(int)
{
    if (delegate)
        delegate->onAdReady(false);
}

template <bool Rewarded> void FBAudienceNetworkSdkAd<Rewarded>::AdDidClick()
{
    if (!Rewarded && delegate)
        delegate->onClick();
}

template <bool Rewarded> void FBAudienceNetworkSdkAd<Rewarded>::AdDidClose()
{
    // A rewarded video closed before its end reports false; an interstitial counts as completed
    // however it was closed.
    if (delegate)
        delegate->onAdHidden(Rewarded ? videoFinished : true);
}

template <bool Rewarded> void FBAudienceNetworkSdkAd<Rewarded>::AdVideoDidComplete()
{
    videoFinished = true;
}

// The member bodies are in this file, so these instantiations supply the code that files including
// just the header link against.
template class FBAudienceNetworkSdkAd<false>;
template class FBAudienceNetworkSdkAd<true>;

} // namespace hxn::ads
