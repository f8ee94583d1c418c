/*
 * Loads, shows and closes AdColony interstitials for one zone and turns the library's callbacks
 * into delegate notices. A load reaches requestInterstitialForZoneId at once or from the
 * configuration callback; the zone is checked there, and requestInterstitial stores the ad it
 * receives with its handlers attached. present and dismiss act on that stored ad, while the
 * handlers report it shown, hidden or expired. The configured zones are shared by the whole
 * process; the zone, the ad and the presented flag belong to one adapter.
 */
#include "Nimbrel/external/AdColony/AdColonySdk.h"

#include "Nimbrel/source/ads/platform/AdsSdkRegistry.h"
#include "Nimbrel/source/ads/platform/AdsSdkValues.h"
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Vortel/modules/lang/Log.h"

#include <optional>

namespace hxn::ads
{

namespace
{

constexpr const char* kAdColonyTag = "ads/AdColony";
const AdsSdkRegistration kAdColonyRegistration("AdColonySdk", &AdColonySdk::createSdk);
using Library = ::ads::adcolony::AdColony;

// The optional tells "not configured yet" from "configured with no zones"; in the second case a
// load goes straight to the zone check and ends in not ready.
std::optional<std::vector<::ads::adcolony::Zone>>& zonesOfTheProcess()
{
    static std::optional<std::vector<::ads::adcolony::Zone>> zones;
    return zones;
}

} // namespace

std::shared_ptr<AdsSdkInterface> AdColonySdk::createSdk(int)
{
    return std::make_shared<AdColonySdk>();
}

const std::vector<::ads::adcolony::Zone>* AdColonySdk::configuredZones()
{
    return zonesOfTheProcess() ? &*zonesOfTheProcess() : nullptr;
}

void AdColonySdk::load(const AdsSdkDictionary& config)
{
    // Cleared before the checks, so a rejected load leaves no old zone behind and an earlier ad's
    // open and close handlers no longer match.
    zone.clear();
    const std::string appId = configText(config, "appId");
    const std::string zoneId = configText(config, "zoneId");
    if (appId.empty() || zoneId.empty())
    {
        LANG_LOG(kAdColonyTag, lang::log::ERROR, "appId/zoneId absent or empty");
        if (delegate)
            delegate->onAdReady(false);
        return;
    }
    const std::vector<std::string> zones = splitZones(zoneId);
    if (zones.empty())
    {
        LANG_LOG(kAdColonyTag, lang::log::ERROR, "Failed to parse zones");
        if (delegate)
            delegate->onAdReady(false);
        return;
    }
    zone = zones.front();
    if (zonesOfTheProcess())
    {
        requestInterstitialForZoneId();
        return;
    }
    std::weak_ptr<AdColonySdk> weak = weak_from_this();
    Library::Configure(appId, zones,
                       [weak](const std::vector<::ads::adcolony::Zone>& configured)
                       {
                           // Stored before the adapter is looked up, so the zones stay known to
                           // later loads even when the adapter that asked is gone.
                           zonesOfTheProcess() = configured;
                           if (auto self = weak.lock())
                               self->requestInterstitialForZoneId();
                       });
}

// Dereferences the shared zones, so it may run only once they are set; both callers in this file
// make sure of that.
void AdColonySdk::requestInterstitialForZoneId()
{
    for (const ::ads::adcolony::Zone& configured : *zonesOfTheProcess())
        if (configured.identifier == zone)
        {
            requestInterstitial();
            return;
        }
    if (delegate)
        delegate->onAdReady(false);
}

void AdColonySdk::requestInterstitial()
{
    std::weak_ptr<AdColonySdk> weak = weak_from_this();
    Library::RequestInterstitial(
        zone,
        [weak](std::shared_ptr<::ads::adcolony::InterstitialAd> received)
        {
            auto self = weak.lock();
            if (!self)
                return;
            ::ads::adcolony::InterstitialAd* raw = received.get();
            // The handlers live in the ad itself, so they capture it as a raw pointer: a shared
            // one would make the ad own itself and never be freed.
            received->open = [weak, raw]
            {
                auto s = weak.lock();
                if (s && s->presented && raw->zoneID == s->zone && s->delegate)
                    s->delegate->onAdShown();
            };
            received->close = [weak, raw]
            {
                auto s = weak.lock();
                if (!s || !s->presented || raw->zoneID != s->zone)
                    return;
                // State is cleared before the delegate is told, so a poke made from inside
                // onAdHidden already finds no ad.
                s->presented = false;
                s->ad.reset(); // whoever closes the ad holds it while this handler runs
                if (s->delegate)
                    s->delegate->onAdHidden(true);
            };
            received->expire = [weak]
            {
                auto s = weak.lock();
                if (!s)
                    return;
                s->ad.reset();
                if (s->delegate)
                    s->delegate->onAdReady(false);
            };
            // Stored before the notice, so a delegate that presents at once from onAdReady finds
            // the ad.
            self->ad = std::move(received);
            if (self->delegate)
                self->delegate->onAdReady(true);
        },
        [weak](const ::ads::adcolony::Error& error)
        {
            auto self = weak.lock();
            if (!self)
                return;
            LANG_LOG(kAdColonyTag, lang::log::ERROR, "Request failed with error: %s and suggestion: %s",
                     error.description.c_str(), error.recoverySuggestion.c_str());
            if (self->delegate)
                self->delegate->onAdReady(false);
        });
}

void AdColonySdk::poke()
{
    if (delegate)
        delegate->onAdReady(ad != nullptr);
}

void AdColonySdk::present()
{
    if (ad && ad->expired)
    {
        presented = false;
        if (delegate)
            delegate->onAdReady(false);
        return;
    }
    // Must be set before showing, because the open and close handlers ignore an ad that is not
    // marked as presented.
    presented = true;
    if (ad)
    {
        // Showing may close the ad at once, which drops the held reference.
        const std::shared_ptr<::ads::adcolony::InterstitialAd> showing = ad;
        showing->ShowWithPresentingViewController(AdsUtils::getRootViewController());
    }
}

void AdColonySdk::dismiss()
{
    // The local reference keeps the ad alive through Cancel, since the close handler resets the
    // member.
    if (const std::shared_ptr<::ads::adcolony::InterstitialAd> held = ad)
        held->Cancel();
}

} // namespace hxn::ads
