/*
 * Connects one process-wide ad library to several adapters, each following the placement it was
 * loaded with. The first load with both ids creates the coordinator and initialises the library;
 * later loads just register, so their appId has no effect. Readiness comes from notices, poke,
 * present and a polling timer, and all of it passes through reportStateChanged, which drops
 * repeats. The flags presented and completed tell an adapter whether a start, finish or ready
 * notice concerns the ad it showed itself.
 */
#include "Nimbrel/external/TorvoAds/TorvoAdsSdk.h"

#include "Nimbrel/source/ads/platform/AdsSdkRegistry.h"
#include "Nimbrel/source/ads/platform/AdsSdkValues.h"
#include "Nimbrel/source/ads/platform/AdsUtils.h"

#include <algorithm>

namespace hxn::ads
{

namespace
{
const AdsSdkRegistration kTorvoAdsRegistration("TorvoAdsSdk", &TorvoAdsSdk::createSdk);
TorvoAdsStaticDelegate* g_torvoCoordinator = nullptr;
using Library = ::ads::torvoads::TorvoAds;
} // namespace

// The kind is ignored, because showing an ad takes just a placement id.
std::shared_ptr<AdsSdkInterface> TorvoAdsSdk::createSdk(int)
{
    return std::make_shared<TorvoAdsSdk>();
}

TorvoAdsSdk::TorvoAdsSdk()
{
    checkTimer.setCallback([this] { onCheckStatusTimeout(); });
}

TorvoAdsSdk::~TorvoAdsSdk()
{
    checkTimer.stop();
    // Tested first because shared would create the coordinator, and the next load would then take
    // the library for initialised and skip Initialize.
    if (TorvoAdsStaticDelegate::exists())
        TorvoAdsStaticDelegate::shared().removeDelegate(this);
}

void TorvoAdsSdk::setDelegate(AdsSdkInterfaceDelegate* d)
{
    delegate = d;
    if (!d && TorvoAdsStaticDelegate::exists())
        TorvoAdsStaticDelegate::shared().removeDelegate(this);
}

void TorvoAdsSdk::reportStateChanged(bool ready)
{
    // Empty until the first report, so that one is sent whatever its value: ready, ready, not
    // ready sends two reports. A repeat returns before the stop below, so a waiting poll goes on.
    if (stateSent && *stateSent == ready)
        return;
    // Recorded before the listener is called, so a poke made from inside onAdReady with the same
    // state is dropped instead of recursing.
    stateSent = ready;
    checkTimer.stop();
    if (delegate)
        delegate->onAdReady(ready);
}

void TorvoAdsSdk::load(const AdsSdkDictionary& config)
{
    const std::string* appId = configValue(config, "appId");
    const std::string* zoneId = configValue(config, "zoneId");
    if (!appId || !zoneId)
    {
        reportStateChanged(false);
        return;
    }
    placementId = *zoneId;
    // Lets ready notices through again after a finished ad.
    completed = false;
    if (TorvoAdsStaticDelegate::exists())
    {
        // The library is already running and may have sent its ready notice before this adapter
        // registered, so the state is asked for directly.
        TorvoAdsStaticDelegate::shared().addDelegate(shared_from_this());
        if (Library::IsReady(placementId))
            reportStateChanged(true);
    }
    else
    {
        // This call creates the coordinator. Registering ahead of Initialize lets a notice raised
        // during the initialisation reach this adapter.
        TorvoAdsStaticDelegate::shared().addDelegate(shared_from_this());
        Library::Initialize(*appId, &TorvoAdsStaticDelegate::shared());
    }
    if (!checkPlacementState())
        checkTimer.start(kCheckSeconds);
}

bool TorvoAdsSdk::checkPlacementState()
{
    switch (Library::GetPlacementState(placementId))
    {
    case ::ads::torvoads::kReady:
        reportStateChanged(true);
        return true;
    case ::ads::torvoads::kDisabled:
    case ::ads::torvoads::kNoFill:
        reportStateChanged(false);
        return true;
    default:
        return false;
    }
}

void TorvoAdsSdk::onCheckStatusTimeout()
{
    // Repeats until the state is decided.
    if (!checkPlacementState())
        checkTimer.start(kCheckSeconds);
}

void TorvoAdsSdk::poke()
{
    reportStateChanged(Library::IsReady(placementId));
}

void TorvoAdsSdk::present()
{
    if (!Library::IsReady(placementId))
    {
        presented = false;
        reportStateChanged(false);
        return;
    }
    // Set before Show, since torvoAdsDidStart ignores a start notice while this is false.
    presented = true;
    Library::Show(AdsUtils::getRootViewController(), placementId);
}

void TorvoAdsSdk::torvoAdsReady(const std::string& placement)
{
    // Ready notices are ignored while this adapter's ad is on screen, and after it has finished
    // until the next load.
    if (!presented && placement == placementId && !completed)
        reportStateChanged(true);
}

void TorvoAdsSdk::torvoAdsDidError()
{
    // The coordinator drops the error's details, so each adapter looks up its own placement; an
    // undecided state changes nothing.
    checkPlacementState();
}

void TorvoAdsSdk::torvoAdsDidStart(const std::string& placement)
{
    if (presented && placement == placementId && delegate)
        delegate->onAdShown();
}

void TorvoAdsSdk::torvoAdsDidFinish(const std::string& placement, int finishState)
{
    if (placement != placementId)
        return;
    if (presented)
    {
        // Both flags change before the listener is called: if it loads again from onAdHidden, the
        // cleared completed flag must not be set afterwards.
        presented = false;
        completed = true;
        if (delegate)
            delegate->onAdHidden(finishState == ::ads::torvoads::kFinishCompleted);
    }
    else if (!Library::IsReady(placementId))
        reportStateChanged(false);
}

// ---- TorvoAdsStaticDelegate

TorvoAdsStaticDelegate& TorvoAdsStaticDelegate::shared()
{
    // Created by the first load and never destroyed: the library keeps it as its listener.
    if (!g_torvoCoordinator)
        g_torvoCoordinator = new TorvoAdsStaticDelegate();
    return *g_torvoCoordinator;
}

bool TorvoAdsStaticDelegate::exists()
{
    return g_torvoCoordinator != nullptr;
}

void TorvoAdsStaticDelegate::addDelegate(const std::shared_ptr<TorvoAdsSdk>& adapter)
{
    delegates.add(adapter);
}

void TorvoAdsStaticDelegate::removeDelegate(const TorvoAdsSdk* adapter)
{
    delegates.remove(adapter);
}

size_t TorvoAdsStaticDelegate::delegateCount() const
{
    return delegates.size();
}

template <class F> void TorvoAdsStaticDelegate::forward(F&& call)
{
    // Walks a snapshot because a listener may load or release adapters during the call, which
    // changes the set.
    for (const auto& adapter : delegates.snapshot())
        call(*adapter);
}

void TorvoAdsStaticDelegate::TorvoAdsReady(const std::string& placementId)
{
    forward([&](TorvoAdsSdk& a) { a.torvoAdsReady(placementId); });
}

void TorvoAdsStaticDelegate::TorvoAdsDidError(int, const std::string&)
{
    forward([](TorvoAdsSdk& a) { a.torvoAdsDidError(); });
}

void TorvoAdsStaticDelegate::TorvoAdsDidStart(const std::string& placementId)
{
    forward([&](TorvoAdsSdk& a) { a.torvoAdsDidStart(placementId); });
}

void TorvoAdsStaticDelegate::TorvoAdsDidFinish(const std::string& placementId, int finishState)
{
    forward([&](TorvoAdsSdk& a) { a.torvoAdsDidFinish(placementId, finishState); });
}

} // namespace hxn::ads
