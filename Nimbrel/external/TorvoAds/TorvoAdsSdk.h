#pragma once
// The TorvoAds adapter, factory and adapter in one class: the library is initialised once with the
// game id, and the adapter polls its placement's state every 2 seconds until the state is decided;
// TorvoAdsStaticDelegate passes the library's notices to every registered adapter.
#include "Nimbrel/source/ads/platform/AdsSdkInterface.h"
#include "Nimbrel/source/ads/platform/AdsSdkValues.h"
#include "Nimbrel/source/core/Timer.h"
#include "platform/ads/TorvoAds.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hxn::ads
{

class TorvoAdsSdk : public AdsSdkInterface, public std::enable_shared_from_this<TorvoAdsSdk>
{
public:
    static constexpr int32_t kCheckSeconds = 2;
    static std::shared_ptr<AdsSdkInterface> createSdk(int adType);

    TorvoAdsSdk();
    ~TorvoAdsSdk() override;
    void setDelegate(AdsSdkInterfaceDelegate* delegate) override;
    void load(const AdsSdkDictionary& config) override;
    void poke() override;
    void present() override;
    void dismiss() override {}

    // Sends the readiness unless it equals the one sent last.
    void reportStateChanged(bool ready);
    // Decides from the placement's state: true when decided (0 ready; 2 or 4 not ready).
    bool checkPlacementState();
    void onCheckStatusTimeout();

    // The library's notices, forwarded by the coordinator.
    void torvoAdsReady(const std::string& placementId);
    void torvoAdsDidError();
    void torvoAdsDidStart(const std::string& placementId);
    void torvoAdsDidFinish(const std::string& placementId, int finishState);

    bool isPolling() const { return checkTimer.isRunning(); }

private:
    AdsSdkInterfaceDelegate* delegate = nullptr;
    std::string placementId;
    bool presented = false;
    bool completed = false;
    std::optional<bool> stateSent;
    Timer checkTimer;
};

class TorvoAdsStaticDelegate : public ::ads::torvoads::Listener
{
public:
    static TorvoAdsStaticDelegate& shared();
    static bool exists();
    void addDelegate(const std::shared_ptr<TorvoAdsSdk>& adapter);
    void removeDelegate(const TorvoAdsSdk* adapter);
    size_t delegateCount() const;

    void TorvoAdsReady(const std::string& placementId) override;
    void TorvoAdsDidError(int error, const std::string& message) override;
    void TorvoAdsDidStart(const std::string& placementId) override;
    void TorvoAdsDidFinish(const std::string& placementId, int finishState) override;

private:
    TorvoAdsStaticDelegate() = default;
    template <class F> void forward(F&& call);
    AdsSdkDelegateSet<TorvoAdsSdk> delegates;
};

} // namespace hxn::ads
