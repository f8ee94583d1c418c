/*
 * Turns load, poke and present calls into requests to the ad library, and the library's notices
 * into reports to the listener. The adapters hand themselves over in two ways: as load listener
 * through a weak pointer, which needs the adapter to be owned by a shared_ptr, and as display
 * listener through a raw pointer, which the destructors clear. Both work on one shared instance
 * made with the stored key, so the key has to be set before the first load.
 */
#include "Nimbrel/external/Applovin/ApplovinSdk.h"

#include "Nimbrel/source/ads/platform/AdsSdkRegistry.h"
#include "Vortel/modules/lang/Log.h"
#include "platform/appkit/UIKit.h"

namespace hxn::ads
{

namespace
{

const AdsSdkRegistration kApplovinRegistration("ApplovinSdk", &ApplovinSdk::createSdk);

std::string& applovinSdkKey()
{
    // Built on first use, so a setSdkKey call made during another file's static initialisation
    // still finds a constructed string.
    static std::string key;
    return key;
}

} // namespace

std::shared_ptr<AdsSdkInterface> ApplovinSdk::createSdk(int adType)
{
    // Kind 0 gives the interstitial and 2 the rewarded video; another value, such as 1, gives
    // null, which the caller has to expect.
    if (adType == 0)
        return std::make_shared<ApplovinSdkInterstitial>();
    if (adType == 2)
        return std::make_shared<ApplovinSdkRewardVideo>();
    return nullptr;
}

std::shared_ptr<::ads::applovin::Sdk> ApplovinSdk::alSdkInstance()
{
    return ::ads::applovin::Sdk::SharedWithKey(applovinSdkKey());
}

void ApplovinSdk::setSdkKey(const std::string& key)
{
    applovinSdkKey() = key;
}

const std::string& ApplovinSdk::getSdkKey()
{
    return applovinSdkKey();
}

// ---- ApplovinSdkAdapter

void ApplovinSdkAdapter::AdServiceDidFailToLoadAd(int code)
{
    LANG_LOG(m_tag, lang::log::ERROR, "failed to receive an interstitial. code: %d", code);
    if (delegate)
        delegate->onAdReady(false);
}

void ApplovinSdkAdapter::AdWasDisplayed()
{
    if (delegate)
        delegate->onAdShown();
}

void ApplovinSdkAdapter::AdWasClicked()
{
    if (delegate)
        delegate->onClick();
}

// ---- ApplovinSdkInterstitial

ApplovinSdkInterstitial::~ApplovinSdkInterstitial()
{
    if (presenter)
        presenter->adDisplayDelegate = nullptr;
}

void ApplovinSdkInterstitial::load(const AdsSdkDictionary&)
{
    // Dropping the old ad first makes poke answer not ready, and present refuse, until the new ad
    // arrives.
    loadedAd.reset();
    presenter.reset();
    ApplovinSdk::alSdkInstance()->GetAdService().LoadNextAd(::ads::applovin::AdSize::Interstitial,
                                                            weak_from_this());
}

void ApplovinSdkInterstitial::poke()
{
    if (delegate)
        delegate->onAdReady(loadedAd != nullptr);
}

void ApplovinSdkInterstitial::present()
{
    if (!loadedAd)
    {
        if (delegate)
            delegate->onAdHidden(false);
        return;
    }
    presenter = std::make_unique<::ads::applovin::InterstitialAdPresenter>(
        ApplovinSdk::alSdkInstance(), ak::Application::Shared().KeyWindow());
    // Set before ShowAd, so that a displayed notice raised inside that call is still reported.
    presenter->adDisplayDelegate = this;
    presenter->ShowAd(loadedAd);
}

void ApplovinSdkInterstitial::AdServiceDidLoadAd(const std::shared_ptr<::ads::applovin::Ad>& ad)
{
    // Stored before the report, so a listener that calls present from onAdReady finds the ad.
    loadedAd = ad;
    if (delegate)
        delegate->onAdReady(true);
}

void ApplovinSdkInterstitial::AdWasHidden()
{
    // The listener first: the report may end this adapter (its view goes with a closed ad).
    if (presenter)
        presenter->adDisplayDelegate = nullptr;
    if (delegate)
        delegate->onAdHidden(true);
}

// ---- ApplovinSdkRewardVideo

ApplovinSdkRewardVideo::~ApplovinSdkRewardVideo()
{
    if (incentivized)
        incentivized->adDisplayDelegate = nullptr;
}

void ApplovinSdkRewardVideo::setDelegate(AdsSdkInterfaceDelegate* d)
{
    // Clearing the listener also detaches the display notices. Load is what attaches them again,
    // so setting a listener later brings back shown, click and hidden reports only after another
    // load.
    delegate = d;
    if (!d && incentivized)
        incentivized->adDisplayDelegate = nullptr;
}

void ApplovinSdkRewardVideo::load(const AdsSdkDictionary&)
{
    incentivized = std::make_unique<::ads::applovin::IncentivizedInterstitial>(ApplovinSdk::alSdkInstance());
    incentivized->adDisplayDelegate = this;
    incentivized->Preload(weak_from_this());
}

void ApplovinSdkRewardVideo::poke()
{
    if (delegate)
        delegate->onAdReady(incentivized && incentivized->IsReadyForDisplay());
}

void ApplovinSdkRewardVideo::present()
{
    if (!incentivized || !incentivized->IsReadyForDisplay())
    {
        if (delegate)
            delegate->onAdHidden(false);
        return;
    }
    incentivized->Show();
}

void ApplovinSdkRewardVideo::AdServiceDidLoadAd(const std::shared_ptr<::ads::applovin::Ad>&)
{
    if (delegate)
        delegate->onAdReady(true);
}

void ApplovinSdkRewardVideo::AdWasHidden()
{
    if (delegate)
        delegate->onAdHidden(true);
}

} // namespace hxn::ads
