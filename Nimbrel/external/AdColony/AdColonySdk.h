#pragma once
// The AdColony adapter, factory and adapter in one class: the library is configured once per process
// with the first load's application id and zones, and every load then requests an interstitial for its
// own first zone when that zone was configured.
#include "Nimbrel/source/ads/platform/AdsSdkInterface.h"
#include "platform/ads/AdColony.h"

#include <memory>
#include <string>
#include <vector>

namespace hxn::ads
{

class AdColonySdk : public AdsSdkInterface, public std::enable_shared_from_this<AdColonySdk>
{
public:
    static std::shared_ptr<AdsSdkInterface> createSdk(int adType);
    void setDelegate(AdsSdkInterfaceDelegate* d) override { delegate = d; }
    void load(const AdsSdkDictionary& config) override;
    void poke() override;
    void present() override;
    void dismiss() override;

    void requestInterstitialForZoneId();
    void requestInterstitial();

    // The zones the library reported as configured; none before the first configuration completes.
    static const std::vector<::ads::adcolony::Zone>* configuredZones();

private:
    AdsSdkInterfaceDelegate* delegate = nullptr;
    std::string zone;
    std::shared_ptr<::ads::adcolony::InterstitialAd> ad;
    bool presented = false;
};

} // namespace hxn::ads
