#pragma once
// The AdMob network library, headless: ad requests, banner views, interstitials and the one shared
// rewarded-video ad. Loads answer as the test scripted them (LoadScript); the user's steps (closing,
// watching, clicking, leaving the application) are test hooks. Everything runs on the main thread.
#include "platform/ads/NetworkScript.h"
#include "platform/appkit/UIKit.h"

#include <memory>
#include <string>
#include <vector>

namespace ads::admob
{

inline constexpr const char* kSimulatorTestId = "Simulator";

struct Request
{
    bool tagForChildDirectedTreatment = false;
    std::vector<std::string> testDevices;
};

class BannerView;

class BannerViewDelegate
{
public:
    virtual ~BannerViewDelegate() = default;
    virtual void AdViewDidReceiveAd(BannerView&) {}
    virtual void AdViewDidFailToReceiveAd(BannerView&, int code) { (void)code; }
    virtual void AdViewWillPresentScreen(BannerView&) {}
    virtual void AdViewWillDismissScreen(BannerView&) {}
    virtual void AdViewDidDismissScreen(BannerView&) {}
    virtual void AdViewWillLeaveApplication(BannerView&) {}
};

class BannerView : public ak::View, public ScriptedClass<BannerView>
{
public:
    explicit BannerView(ak::Size size);
    std::string adUnitId;
    BannerViewDelegate* delegate = nullptr;
    ak::ViewController* rootViewController = nullptr;
    void LoadRequest(const Request& request);

    // Test hooks.
    const Request& LastRequest() const { return m_Request; }
    void LeaveApplicationForTests();

private:
    Request m_Request;
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

class Interstitial;

class InterstitialDelegate
{
public:
    virtual ~InterstitialDelegate() = default;
    virtual void InterstitialDidReceiveAd(Interstitial&) {}
    virtual void InterstitialDidFailToReceiveAd(Interstitial&, int code) { (void)code; }
    virtual void InterstitialWillPresentScreen(Interstitial&) {}
    virtual void InterstitialWillDismissScreen(Interstitial&) {}
    virtual void InterstitialDidDismissScreen(Interstitial&) {}
    virtual void InterstitialWillLeaveApplication(Interstitial&) {}
};

class Interstitial : public ScriptedClass<Interstitial>
{
public:
    explicit Interstitial(std::string adUnitId) : m_AdUnitId(std::move(adUnitId)) {}
    const std::string& AdUnitId() const { return m_AdUnitId; }
    InterstitialDelegate* delegate = nullptr;
    void LoadRequest(const Request& request);
    bool IsReady() const { return m_Ready; }
    void PresentFromRootViewController(ak::ViewController* controller);

    // Test hooks.
    const Request& LastRequest() const { return m_Request; }
    bool Presented() const { return m_Presented; }
    // The user closes the ad on screen (leaving the application first when asked).
    void CloseForTests(bool leaveApplication = false);

private:
    std::string m_AdUnitId;
    Request m_Request;
    bool m_Ready = false, m_Presented = false;
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

class RewardedVideoAdDelegate
{
public:
    virtual ~RewardedVideoAdDelegate() = default;
    virtual void RewardBasedVideoAdDidReceiveAd() {}
    virtual void RewardBasedVideoAdDidOpen() {}
    virtual void RewardBasedVideoAdDidStartPlaying() {}
    virtual void RewardBasedVideoAdDidClose() {}
    virtual void RewardBasedVideoAdDidRewardUser() {}
    virtual void RewardBasedVideoAdWillLeaveApplication() {}
    virtual void RewardBasedVideoAdDidFailToLoad(int code) { (void)code; }
};

// The single rewarded-video ad of the process.
class RewardedVideoAd
{
public:
    static RewardedVideoAd& Shared();
    RewardedVideoAdDelegate* delegate = nullptr;
    void LoadRequest(const Request& request, const std::string& adUnitId);
    bool IsReady() const { return m_Ready; }
    void PresentFromRootViewController(ak::ViewController* controller);

    // Test hooks.
    LoadScript& Script() { return m_Script; }
    int Loads() const { return m_Loads; }
    const Request& LastRequest() const { return m_Request; }
    const std::string& LastAdUnitId() const { return m_AdUnitId; }
    bool Presented() const { return m_Presented; }
    // The user watches the presented video to the end (rewarded) or closes it part way.
    void WatchForTests(bool toTheEnd, bool leaveApplication = false);
    void ResetForTests();

private:
    LoadScript m_Script;
    Request m_Request;
    std::string m_AdUnitId;
    int m_Loads = 0;
    bool m_Ready = false, m_Presented = false;
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

} // namespace ads::admob
