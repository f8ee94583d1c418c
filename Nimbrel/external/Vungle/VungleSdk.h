#pragma once
// The Vungle adapter, factory and adapter in one class, over the library's one shared object: the
// coordinator GlobalVungleDelegate is the library's listener, passes the playability to every
// registered adapter and the showing and closing to the active one, and waits for playability with a
// 60-second timer.
#include "Nimbrel/source/ads/platform/AdsSdkInterface.h"
#include "Nimbrel/source/ads/platform/AdsSdkValues.h"
#include "Nimbrel/source/core/Timer.h"
#include "platform/ads/Vungle.h"

#include <memory>
#include <string>

namespace hxn::ads
{

// What VungleSdk takes from its coordinator: the library's notices and adUnavailable.
class ExtendedVungleSDKDelegate
{
public:
    virtual ~ExtendedVungleSDKDelegate() = default;
    virtual void vungleAdPlayableChanged(bool playable) = 0;
    virtual void vungleWillShowAd() = 0;
    virtual void vungleWillCloseAd(const std::map<std::string, double>& viewInfo,
                                   bool willPresentProductSheet) = 0;
    virtual void vungleProductSheetDidClose() = 0;
    virtual void adUnavailable() = 0;
};

class VungleSdk : public AdsSdkInterface,
                  public ExtendedVungleSDKDelegate,
                  public std::enable_shared_from_this<VungleSdk>
{
public:
    static std::shared_ptr<AdsSdkInterface> createSdk(int adType);
    ~VungleSdk() override;
    void setDelegate(AdsSdkInterfaceDelegate* delegate) override;
    void load(const AdsSdkDictionary& config) override;
    void poke() override;
    void present() override;
    void dismiss() override {}

    void vungleAdPlayableChanged(bool playable) override;
    void vungleWillShowAd() override;
    void vungleWillCloseAd(const std::map<std::string, double>& viewInfo,
                           bool willPresentProductSheet) override;
    void vungleProductSheetDidClose() override;
    void adUnavailable() override;
    void adDidFinish();

private:
    AdsSdkInterfaceDelegate* delegate = nullptr;
    ::ads::vungle::Sdk* sdk = nullptr;
    std::string placement;
    bool fullyWatched = false;
    bool adVisible = false;
};

class GlobalVungleDelegate : public ::ads::vungle::Listener
{
public:
    static constexpr int32_t kPlayableWaitSeconds = 60;
    static GlobalVungleDelegate& shared();
    static bool exists();

    void addDelegate(const std::shared_ptr<VungleSdk>& adapter);
    void removeDelegate(const VungleSdk* adapter);
    void setActiveDelegate(const std::shared_ptr<VungleSdk>& adapter);
    void clearActiveDelegate();
    bool isActive(const VungleSdk* adapter) const;
    void startTimer();
    void stopTimer();
    void timerCallback();
    void reportAdUnavailable();
    bool isTimerRunning() const { return timerRunning; }
    size_t delegateCount() const { return delegates.size(); }

    void VungleAdPlayableChanged(bool playable) override;
    void VungleWillShowAd() override;
    void VungleWillCloseAd(const std::map<std::string, double>& viewInfo,
                           bool willPresentProductSheet) override;
    void VungleProductSheetDidClose() override;

private:
    GlobalVungleDelegate();
    AdsSdkDelegateSet<VungleSdk> delegates;
    std::weak_ptr<VungleSdk> active;
    bool timerRunning = false;
    Timer timer;
};

} // namespace hxn::ads
