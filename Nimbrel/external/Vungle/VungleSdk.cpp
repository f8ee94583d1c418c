/*
 * Lets several adapters share the library's single ad object. The first load with both ids creates
 * the coordinator, makes it the library's listener and starts the library; later loads just join.
 * A present claims the active slot, which is how the show and close notices find the adapter that
 * asked for the ad. One timer serves all adapters: it starts when a load finds nothing playable or
 * an ad has ended, and when it runs out they are told ready or not ready.
 */
#include "Nimbrel/external/Vungle/VungleSdk.h"

#include "Nimbrel/source/ads/platform/AdsSdkRegistry.h"
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Vortel/modules/lang/Log.h"

namespace hxn::ads
{

namespace
{
const AdsSdkRegistration kVungleRegistration("VungleSdk", &VungleSdk::createSdk);
GlobalVungleDelegate* g_vungleCoordinator = nullptr;
} // namespace

std::shared_ptr<AdsSdkInterface> VungleSdk::createSdk(int)
{
    return std::make_shared<VungleSdk>();
}

VungleSdk::~VungleSdk()
{
    // Checked first because shared would create the coordinator, and a later load would then skip
    // SetDelegate and Start.
    if (GlobalVungleDelegate::exists())
        GlobalVungleDelegate::shared().removeDelegate(this);
}

void VungleSdk::setDelegate(AdsSdkInterfaceDelegate* d)
{
    delegate = d;
    if (!d && GlobalVungleDelegate::exists())
        GlobalVungleDelegate::shared().removeDelegate(this);
}

void VungleSdk::load(const AdsSdkDictionary& config)
{
    sdk = &::ads::vungle::Sdk::Shared();
    const std::string* appId = configValue(config, "appId");
    const std::string* zoneId = configValue(config, "zoneId");
    if (!appId || !zoneId)
    {
        if (delegate)
            delegate->onAdReady(false);
        return;
    }
    placement = *zoneId;
    if (GlobalVungleDelegate::exists())
        GlobalVungleDelegate::shared().addDelegate(shared_from_this());
    else
    {
        // Registration and SetDelegate come before Start, so that notices raised while the library
        // starts are not lost.
        GlobalVungleDelegate::shared().addDelegate(shared_from_this());
        sdk->SetDelegate(&GlobalVungleDelegate::shared());
        sdk->Start(*appId);
    }
    adVisible = false;
    // The library is asked as a whole, without the placement, so zoneId has no influence on this
    // answer.
    if (sdk->IsAdPlayable())
    {
        if (delegate)
            delegate->onAdReady(true);
    }
    else
        GlobalVungleDelegate::shared().startTimer();
}

void VungleSdk::poke()
{
    if (delegate)
        delegate->onAdReady(sdk && sdk->IsAdPlayable());
}

void VungleSdk::present()
{
    if (!sdk || !sdk->IsAdPlayable())
    {
        if (delegate)
            delegate->onAdHidden(false);
        return;
    }
    // Claimed before PlayAd, because the will-show notice goes to the active adapter alone.
    GlobalVungleDelegate::shared().setActiveDelegate(shared_from_this());
    // Every placement but the exact text interstitial plays as incentivized: interstitial gives
    // false, while interstitial2 gives true.
    const std::string error =
        sdk->PlayAd(AdsUtils::getRootViewController(),
                    {{::ads::vungle::kPlayOptionIncentivized, placement != "interstitial"}});
    // The view stays presented until the adapter reports again.
    if (!error.empty())
        LANG_LOG("Ads/Vungle", lang::log::ERROR, "Error when presenting ad: %s", error.c_str());
}

void VungleSdk::vungleAdPlayableChanged(bool playable)
{
    // Loss of playability is not passed on; the listener hears not ready when the timer runs out
    // or when it pokes.
    if (!playable)
        return;
    GlobalVungleDelegate::shared().stopTimer();
    if (!adVisible && delegate)
        delegate->onAdReady(true);
}

void VungleSdk::vungleWillShowAd()
{
    GlobalVungleDelegate::shared().stopTimer();
    adVisible = true;
    if (delegate)
        delegate->onAdShown();
}

void VungleSdk::vungleWillCloseAd(const std::map<std::string, double>& viewInfo, bool willPresentProductSheet)
{
    // A missing entry counts as not watched: 1.0 gives true, 0.0 or no entry gives false. With a
    // product sheet to follow, the report waits until the sheet closes.
    auto completed = viewInfo.find("completedView");
    fullyWatched = completed != viewInfo.end() && completed->second != 0.0;
    if (!willPresentProductSheet)
        adDidFinish();
}

void VungleSdk::vungleProductSheetDidClose()
{
    // Reaching the product sheet counts as a full view, so a completedView of 0.0 taken at the
    // close still ends in hidden with true.
    fullyWatched = true;
    adDidFinish();
}

void VungleSdk::adDidFinish()
{
    adVisible = false;
    if (delegate)
        delegate->onAdHidden(fullyWatched);
    // The stop is needed because startTimer leaves a running timer alone; together they give the
    // next ad a full 60 seconds, even if the listener has just loaded again.
    GlobalVungleDelegate::shared().stopTimer();
    GlobalVungleDelegate::shared().startTimer();
}

void VungleSdk::adUnavailable()
{
    if (delegate)
        delegate->onAdReady(false);
}

// ---- GlobalVungleDelegate

GlobalVungleDelegate::GlobalVungleDelegate()
{
    timer.setCallback([this] { timerCallback(); });
}

GlobalVungleDelegate& GlobalVungleDelegate::shared()
{
    // Created by the first load and never destroyed: the library keeps it as its listener.
    if (!g_vungleCoordinator)
        g_vungleCoordinator = new GlobalVungleDelegate();
    return *g_vungleCoordinator;
}

bool GlobalVungleDelegate::exists()
{
    return g_vungleCoordinator != nullptr;
}

void GlobalVungleDelegate::addDelegate(const std::shared_ptr<VungleSdk>& adapter)
{
    delegates.add(adapter);
}

void GlobalVungleDelegate::removeDelegate(const VungleSdk* adapter)
{
    delegates.remove(adapter);
    // When called from the adapter's destructor its weak pointer has already expired, so isActive
    // gives false; the second test clears the slot in that case.
    if (isActive(adapter) || active.expired())
        clearActiveDelegate();
    if (delegates.size() == 0)
        stopTimer();
}

void GlobalVungleDelegate::setActiveDelegate(const std::shared_ptr<VungleSdk>& adapter)
{
    // A living holder is not displaced; the slot becomes free when its ad closes, when it is
    // removed or when it is destroyed.
    if (active.expired())
        active = adapter;
}

void GlobalVungleDelegate::clearActiveDelegate()
{
    active.reset();
}

bool GlobalVungleDelegate::isActive(const VungleSdk* adapter) const
{
    const auto held = active.lock();
    return held && held.get() == adapter;
}

void GlobalVungleDelegate::startTimer()
{
    // A running wait keeps its deadline: with loads at 0 and 40 seconds, both adapters get their
    // answer at 60, the second after 20.
    if (timerRunning)
        return;
    timer.start(kPlayableWaitSeconds);
    timerRunning = true;
}

void GlobalVungleDelegate::stopTimer()
{
    if (!timerRunning)
        return;
    timer.stop();
    timerRunning = false;
}

void GlobalVungleDelegate::timerCallback()
{
    // Cleared before the adapters are told, since a listener may load again from its report and
    // startTimer would otherwise return without starting.
    timerRunning = false;
    if (::ads::vungle::Sdk::Shared().IsAdPlayable())
    {
        for (const auto& adapter : delegates.snapshot())
            adapter->vungleAdPlayableChanged(true);
    }
    else
        reportAdUnavailable();
}

void GlobalVungleDelegate::reportAdUnavailable()
{
    for (const auto& adapter : delegates.snapshot())
        adapter->adUnavailable();
}

void GlobalVungleDelegate::VungleAdPlayableChanged(bool playable)
{
    for (const auto& adapter : delegates.snapshot())
        adapter->vungleAdPlayableChanged(playable);
}

void GlobalVungleDelegate::VungleWillShowAd()
{
    if (auto adapter = active.lock())
        adapter->vungleWillShowAd();
}

void GlobalVungleDelegate::VungleWillCloseAd(const std::map<std::string, double>& viewInfo,
                                             bool willPresentProductSheet)
{
    if (auto adapter = active.lock())
        adapter->vungleWillCloseAd(viewInfo, willPresentProductSheet);
    // With a product sheet to come the slot is kept, so that the sheet's closing reaches the same
    // adapter.
    if (!willPresentProductSheet)
        clearActiveDelegate();
}

void GlobalVungleDelegate::VungleProductSheetDidClose()
{
    if (auto adapter = active.lock())
        adapter->vungleProductSheetDidClose();
    clearActiveDelegate();
}

} // namespace hxn::ads
