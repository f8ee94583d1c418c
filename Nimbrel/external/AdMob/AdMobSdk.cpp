/*
 * Connects the AdMob library to the common ad interface for banners, interstitials and rewarded
 * videos. A factory picks the adapter by type; each adapter builds its request through
 * AdMobSdk::createRequest and translates the library's notices into delegate calls. Banners and
 * interstitials own their library object and listen to it directly. Rewarded videos share one
 * library ad, so their loads, readiness checks and notices pass through a process-wide
 * coordinator, which matches adapters to the current load by the identity of a token that each
 * load creates anew.
 */
#include "Nimbrel/external/AdMob/AdMobSdk.h"

#include "Nimbrel/source/ads/AdsDevice.h"
#include "Nimbrel/source/ads/platform/AdsSdkRegistry.h"
#include "Nimbrel/source/ads/platform/AdsSdkValues.h"
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Nimbrel/source/core/Digests.h"
#include "Vortel/modules/lang/Log.h"

#include <algorithm>

namespace hxn::ads
{

namespace
{

constexpr const char* kBannerTag = "Ads/AdMobSdkBanner";
constexpr const char* kInterstitialTag = "Ads/AdMobSdkInterstitial";
constexpr const char* kRewardVideoTag = "Ads/AdMobSdkRewardVideo";

const AdsSdkRegistration kAdMobRegistration("AdMobSdk", &AdMobSdk::createSdk);

// Only the exact text "true" switches the flag on; "True" or "1" leave it off.
bool coppaEnabled(const AdsSdkDictionary& config)
{
    return configText(config, "coppaEnabled") == "true";
}

} // namespace

// ---- AdMobSdk

std::shared_ptr<AdsSdkInterface> AdMobSdk::createSdk(int adType)
{
    // The type numbers are a contract with the callers: 0 interstitial, 1 banner, 2 rewarded
    // video. Any other number gives a null adapter.
    switch (adType)
    {
    case 0:
        return std::make_shared<AdMobSdkInterstitial>();
    case 1:
        return std::make_shared<AdMobSdkBanner>();
    case 2:
        return std::make_shared<AdMobSdkRewardVideo>();
    default:
        return nullptr;
    }
}

::ads::admob::Request AdMobSdk::createRequest(const std::string* zone, bool childDirected)
{
    ::ads::admob::Request request;
    request.tagForChildDirectedTreatment = childDirected;
    // The comparison is exact, and a null zone simply adds no test device. A simulator is named by
    // the library's constant, a real device by its hashed identifier.
    if (zone && (*zone == "demo-banners" || *zone == "demo-interstitials"))
        request.testDevices = {AdsUtils::isSimulator() ? std::string(::ads::admob::kSimulatorTestId)
                                                       : md5HashedAdId()};
    return request;
}

std::string AdMobSdk::md5HashedAdId()
{
    const std::string id = getAdvertisingIdentifier();
    Md5Hasher hasher;
    hasher.update(id.data(), id.size());
    // The digest has to be finished before its hexadecimal text is read.
    hasher.finish();
    return hasher.hexDigest();
}

// ---- AdMobSdkBanner

AdMobSdkBanner::~AdMobSdkBanner()
{
    // The library's view points back at this adapter and may also be held by its superview, so
    // both links are cut before the adapter goes.
    if (bannerView)
    {
        bannerView->delegate = nullptr;
        bannerView->RemoveFromSuperview();
    }
}

void AdMobSdkBanner::setDelegate(AdsSdkInterfaceDelegate* d)
{
    delegate = d;
    // Clearing the delegate also disconnects the current banner; the next load connects a new one.
    if (!d && bannerView)
        bannerView->delegate = nullptr;
}

void AdMobSdkBanner::load(const AdsSdkDictionary& config)
{
    const std::string appId = configText(config, "appId");
    if (appId.empty())
    {
        LANG_LOG(kBannerTag, lang::log::ERROR, "invalid appId");
        if (delegate)
            delegate->onAdReady(false);
        return;
    }
    // The list serves two purposes: "HD" at any position selects the large size, while the first
    // entry alone is passed to createRequest as the zone.
    const std::vector<std::string> zones = splitZones(configText(config, "zoneId"));
    ak::Size size{320, 50};
    if (std::find(zones.begin(), zones.end(), "HD") != zones.end())
        size = ak::Size{728, 90};
    // The old banner is disconnected and taken off the screen first, so its late answers are not
    // mistaken for those of the new load.
    if (bannerView)
    {
        bannerView->delegate = nullptr;
        bannerView->RemoveFromSuperview();
    }
    bannerView = std::make_shared<::ads::admob::BannerView>(size);
    bannerView->adUnitId = appId;
    // Delegate and controller are set before LoadRequest, so they are in place whenever the answer
    // arrives.
    bannerView->delegate = this;
    bannerView->rootViewController = AdsUtils::getRootViewController();
    bannerView->LoadRequest(
        AdMobSdk::createRequest(zones.empty() ? nullptr : &zones.front(), coppaEnabled(config)));
}

void AdMobSdkBanner::poke()
{
    // A banner never tells its readiness: one that did not load by the poke turns not ready.
    if (delegate)
        delegate->onAdReady(false);
}

void AdMobSdkBanner::present()
{
    // Having a superview is what marks a banner as shown, so a second present without a dismiss
    // does nothing and repeats no notices.
    if (!bannerView || bannerView->Superview())
        return;
    ak::ViewController* root = AdsUtils::getRootViewController();
    const ak::Rect frame = bannerView->Frame();
    const std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    const double scale = screen ? screen->scale : 1.0;
    // The size is reported in pixels, not points: a 320 x 50 banner on a screen of scale 2 gives
    // 640 x 100. Without a main screen the scale counts as 1. The delegate hears the size before
    // it hears that the ad is shown.
    if (delegate)
        delegate->onAdSizeChanged(int(frame.size.width * scale), int(frame.size.height * scale));
    if (delegate)
        delegate->onAdShown();
    bannerView->rootViewController = root;
    if (!root || !root->GetView())
        return;
    const std::shared_ptr<ak::View>& container = root->GetView();
    container->AddSubview(bannerView);
    // Aligned to the right edge and placed just above the top: in a container 1024 wide, a 728 x
    // 90 banner starts at x = 296, y = -90. The delayed step then moves it to y = 0.
    const double x = container->Frame().size.width - frame.size.width;
    bannerView->SetFrame(ak::Rect{{x, -frame.size.height}, frame.size});
    // Slides down into view.
    std::weak_ptr<::ads::admob::BannerView> weak = bannerView;
    ::ads::DeliverLater(kSlideSeconds, alive,
                        [weak]
                        {
                            if (auto banner = weak.lock())
                            {
                                ak::Rect r = banner->Frame();
                                r.origin.y = 0;
                                banner->SetFrame(r);
                            }
                        });
}

// The banner leaves its superview only after kSlideSeconds, and onAdHidden follows then, not at
// the call. Until that moment present still sees a superview and returns early.
void AdMobSdkBanner::dismiss()
{
    if (!bannerView || !bannerView->Superview())
        return;
    std::weak_ptr<::ads::admob::BannerView> weak = bannerView;
    ::ads::DeliverLater(kSlideSeconds, alive,
                        [this, weak]
                        {
                            // A load in the meantime may have replaced and released this banner;
                            // then there is nothing left to remove and no hidden notice is sent.
                            auto banner = weak.lock();
                            if (!banner)
                                return;
                            banner->RemoveFromSuperview();
                            ak::Rect r = banner->Frame();
                            r.origin.y = 0;
                            banner->SetFrame(r);
                            if (delegate)
                                delegate->onAdHidden(true);
                        });
}

void AdMobSdkBanner::AdViewDidReceiveAd(::ads::admob::BannerView&)
{
    if (delegate)
        delegate->onAdReady(true);
}

void AdMobSdkBanner::AdViewDidFailToReceiveAd(::ads::admob::BannerView&, int code)
{
    LANG_LOG(kBannerTag, lang::log::ERROR, "failed to receive a banner. code: %d", code);
    if (delegate)
        delegate->onAdReady(false);
}

void AdMobSdkBanner::AdViewWillLeaveApplication(::ads::admob::BannerView&)
{
    if (delegate)
        delegate->onClick();
}

// ---- AdMobSdkInterstitial

AdMobSdkInterstitial::~AdMobSdkInterstitial()
{
    if (interstitial)
        interstitial->delegate = nullptr;
}

void AdMobSdkInterstitial::setDelegate(AdsSdkInterfaceDelegate* d)
{
    delegate = d;
    if (!d && interstitial)
        interstitial->delegate = nullptr;
}

void AdMobSdkInterstitial::load(const AdsSdkDictionary& config)
{
    const std::string appId = configText(config, "appId");
    if (appId.empty())
    {
        LANG_LOG(kInterstitialTag, lang::log::ERROR, "invalid appid");
        if (delegate)
            delegate->onAdReady(false);
        return;
    }
    // The replaced interstitial is destroyed by the assignment below; its delegate is cleared
    // first so that it cannot report to this adapter any more.
    if (interstitial)
        interstitial->delegate = nullptr;
    interstitial = std::make_unique<::ads::admob::Interstitial>(appId);
    interstitial->delegate = this;
    // Unlike the banner, this passes the zoneId value unsplit, so a demo zone is recognised only
    // when it is the whole text.
    interstitial->LoadRequest(AdMobSdk::createRequest(configValue(config, "zoneId"), coppaEnabled(config)));
}

void AdMobSdkInterstitial::poke()
{
    if (delegate)
        delegate->onAdReady(interstitial && interstitial->IsReady());
}

void AdMobSdkInterstitial::present()
{
    // An ad that cannot be shown is answered with onAdHidden(false) and no onAdShown before it.
    // For one that is ready, the shown and hidden notices come from the library's callbacks below.
    if (!interstitial || !interstitial->IsReady())
    {
        if (delegate)
            delegate->onAdHidden(false);
        return;
    }
    interstitial->PresentFromRootViewController(AdsUtils::getRootViewController());
}

void AdMobSdkInterstitial::InterstitialDidReceiveAd(::ads::admob::Interstitial&)
{
    if (delegate)
        delegate->onAdReady(true);
}

void AdMobSdkInterstitial::InterstitialDidFailToReceiveAd(::ads::admob::Interstitial&, int code)
{
    LANG_LOG(kInterstitialTag, lang::log::ERROR, "failed to receive an interstitial. code: %d", code);
    if (delegate)
        delegate->onAdReady(false);
}

void AdMobSdkInterstitial::InterstitialWillPresentScreen(::ads::admob::Interstitial&)
{
    if (delegate)
        delegate->onAdShown();
}

void AdMobSdkInterstitial::InterstitialDidDismissScreen(::ads::admob::Interstitial&)
{
    if (delegate)
        delegate->onAdHidden(true);
}

void AdMobSdkInterstitial::InterstitialWillLeaveApplication(::ads::admob::Interstitial&)
{
    if (delegate)
        delegate->onClick();
}

// ---- AdMobSdkRewardVideo

AdMobSdkRewardVideo::~AdMobSdkRewardVideo()
{
    // Asking exists() first avoids creating the coordinator just to remove an adapter from it.
    if (GlobalAdMobRewardVideoDelegate::exists())
        GlobalAdMobRewardVideoDelegate::shared().removeDelegate(this);
}

void AdMobSdkRewardVideo::setDelegate(AdsSdkInterfaceDelegate* d)
{
    delegate = d;
    if (!d && GlobalAdMobRewardVideoDelegate::exists())
        GlobalAdMobRewardVideoDelegate::shared().removeDelegate(this);
}

void AdMobSdkRewardVideo::load(const AdsSdkDictionary& config)
{
    // A reward belongs to one load, so an earlier one must not carry over into the next didClose.
    rewardReceived = false;
    // A new string object is made even for the same id, because the coordinator compares pointers.
    // It has to be in place before startLoading, which reads it through getAppIdValue. From here
    // on, notices for this adapter's previous load no longer reach it.
    appIdValue = std::make_shared<const std::string>(configText(config, "appId"));
    if (appIdValue->empty())
    {
        LANG_LOG(kRewardVideoTag, lang::log::ERROR, "invalid appId");
        if (delegate)
            delegate->onAdReady(false);
        return;
    }
    if (!GlobalAdMobRewardVideoDelegate::shared().startLoading(config, shared_from_this()))
    {
        LANG_LOG(kRewardVideoTag, lang::log::ERROR, "Failed to start loading rewarded video.");
        if (delegate)
            delegate->onAdReady(false);
    }
}

void AdMobSdkRewardVideo::poke()
{
    if (delegate)
        delegate->onAdReady(GlobalAdMobRewardVideoDelegate::exists() &&
                            GlobalAdMobRewardVideoDelegate::shared().ready(appIdValue));
}

void AdMobSdkRewardVideo::present()
{
    if (!GlobalAdMobRewardVideoDelegate::exists() ||
        !GlobalAdMobRewardVideoDelegate::shared().presentFromRootViewController(
            AdsUtils::getRootViewController(), appIdValue))
    {
        if (delegate)
            delegate->onAdHidden(false);
    }
}

void AdMobSdkRewardVideo::didReceiveAd()
{
    if (delegate)
        delegate->onAdReady(true);
}

void AdMobSdkRewardVideo::didOpen()
{
    if (delegate)
        delegate->onAdShown();
}

// The hidden notice carries whether the user earned the reward, so didRewardUser counts only when
// it comes before the close.
void AdMobSdkRewardVideo::didClose()
{
    if (delegate)
        delegate->onAdHidden(rewardReceived);
}

// Just remembers the reward; the delegate learns of it when the video closes.
void AdMobSdkRewardVideo::didRewardUser()
{
    rewardReceived = true;
}

void AdMobSdkRewardVideo::willLeaveApplication()
{
    if (delegate)
        delegate->onClick();
}

void AdMobSdkRewardVideo::didFailToLoad(int code)
{
    LANG_LOG(kRewardVideoTag, lang::log::ERROR, "Failed to receive an rewarded video. Error code: %d", code);
    if (delegate)
        delegate->onAdReady(false);
}

// ---- GlobalAdMobRewardVideoDelegate

namespace
{
// Stays null until a rewarded load with a non-empty appId calls shared().
GlobalAdMobRewardVideoDelegate* g_rewardCoordinator = nullptr;
}

GlobalAdMobRewardVideoDelegate::GlobalAdMobRewardVideoDelegate()
{
    ::ads::admob::RewardedVideoAd::Shared().delegate = this;
}

GlobalAdMobRewardVideoDelegate& GlobalAdMobRewardVideoDelegate::shared()
{
    // Created by the first load that needs it and never destroyed.
    if (!g_rewardCoordinator)
        g_rewardCoordinator = new GlobalAdMobRewardVideoDelegate();
    return *g_rewardCoordinator;
}

bool GlobalAdMobRewardVideoDelegate::exists()
{
    return g_rewardCoordinator != nullptr;
}

// Starts a load only when none is current. Say adapter A loads with token T1, then B loads with
// the same appId text: B's token T2 is a different object, so B gets false and its delegate hears
// not ready. The token is released when the ad closes or fails, not when it is received, so a
// video that is loaded but not yet shown also blocks other loads.
bool GlobalAdMobRewardVideoDelegate::startLoading(const AdsSdkDictionary& config,
                                                  const std::shared_ptr<AdMobSdkRewardVideo>& adapter)
{
    const std::string appId = configText(config, "appId");
    if (appId.empty())
    {
        LANG_LOG(kRewardVideoTag, lang::log::ERROR, "Invalid appId");
        return false;
    }
    if (!currentToken)
    {
        currentToken = adapter->getAppIdValue();
        ::ads::admob::RewardedVideoAd::Shared().LoadRequest(
            AdMobSdk::createRequest(configValue(config, "zoneId"), coppaEnabled(config)), appId);
    }
    else if (currentToken != adapter->getAppIdValue())
        return false;
    delegates.add(adapter);
    return true;
}

void GlobalAdMobRewardVideoDelegate::removeDelegate(const AdMobSdkRewardVideo* adapter)
{
    delegates.remove(adapter);
}

// The null check matters: an adapter that never loaded has a null value, which would otherwise
// equal a missing token. After a close or a failure the answer is false until a new load starts.
bool GlobalAdMobRewardVideoDelegate::ready(const std::shared_ptr<const std::string>& value) const
{
    return currentToken && currentToken == value && ::ads::admob::RewardedVideoAd::Shared().IsReady();
}

bool GlobalAdMobRewardVideoDelegate::presentFromRootViewController(
    ak::ViewController* controller, const std::shared_ptr<const std::string>& value)
{
    // Only the adapter whose load is current can show the shared ad; for others present turns the
    // false into onAdHidden(false).
    if (!ready(value))
        return false;
    ::ads::admob::RewardedVideoAd::Shared().PresentFromRootViewController(controller);
    return true;
}

template <class F> void GlobalAdMobRewardVideoDelegate::forward(F&& call)
{
    // A notice belongs to the current load: an adapter that loaded again since (a fresh token) no longer
    // waits for it.
    const std::shared_ptr<const std::string> token = currentToken;
    // The token is copied and the set is walked as a snapshot because a notice reaches delegate
    // code, which may load again or remove adapters during the loop.
    for (const auto& adapter : delegates.snapshot())
        if (adapter->getAppIdValue() == token)
            call(*adapter);
}

void GlobalAdMobRewardVideoDelegate::RewardBasedVideoAdDidReceiveAd()
{
    forward([](AdMobSdkRewardVideo& a) { a.didReceiveAd(); });
}

void GlobalAdMobRewardVideoDelegate::RewardBasedVideoAdDidOpen()
{
    forward([](AdMobSdkRewardVideo& a) { a.didOpen(); });
}

void GlobalAdMobRewardVideoDelegate::RewardBasedVideoAdDidStartPlaying()
{
    forward([](AdMobSdkRewardVideo& a) { a.didStartPlaying(); });
}

void GlobalAdMobRewardVideoDelegate::RewardBasedVideoAdDidClose()
{
    forward([](AdMobSdkRewardVideo& a) { a.didClose(); });
    // Released only after forwarding, which needs the token to find its adapters. A load started
    // from inside the notice therefore still meets the old token and is refused; one started
    // afterwards goes through.
    currentToken.reset();
}

void GlobalAdMobRewardVideoDelegate::RewardBasedVideoAdDidRewardUser()
{
    forward([](AdMobSdkRewardVideo& a) { a.didRewardUser(); });
}

void GlobalAdMobRewardVideoDelegate::RewardBasedVideoAdWillLeaveApplication()
{
    forward([](AdMobSdkRewardVideo& a) { a.willLeaveApplication(); });
}

void GlobalAdMobRewardVideoDelegate::RewardBasedVideoAdDidFailToLoad(int code)
{
    forward([code](AdMobSdkRewardVideo& a) { a.didFailToLoad(code); });
    // As after a close, dropping the token lets the next load through; without this a single
    // failure would block rewarded videos for good.
    currentToken.reset();
}

size_t GlobalAdMobRewardVideoDelegate::delegateCount() const
{
    return delegates.size();
}

// Forgets the adapters and the current load but keeps the coordinator, so exists() stays true and
// the library's listener remains set.
void GlobalAdMobRewardVideoDelegate::resetForTests()
{
    delegates.clear();
    currentToken.reset();
}

} // namespace hxn::ads
