#pragma once
// The audience network library, headless: its ad settings (this device's test hash, test devices, log
// level), and interstitial and rewarded-video ads for a placement id that load as scripted
// (LoadScript), show from a controller, and are clicked, watched and closed when the test says.
#include "platform/ads/NetworkScript.h"
#include "platform/appkit/UIKit.h"

#include <memory>
#include <string>
#include <vector>

namespace ads::audience
{

class AdSettings
{
public:
    static std::string TestDeviceHash() { return "b3a1c0ffee5eed0ddba11d0c5a1ad0e5"; }
    static void AddTestDevice(const std::string& hash) { state().devices.push_back(hash); }
    static const std::vector<std::string>& TestDevices() { return state().devices; }
    static void SetLogLevel(int level) { state().logLevel = level; }
    static int LogLevel() { return state().logLevel; }
    static void ResetForTests() { state() = State{}; }

private:
    struct State
    {
        std::vector<std::string> devices;
        int logLevel = 0;
    };
    static State& state()
    {
        static State s;
        return s;
    }
};

class AdDelegate
{
public:
    virtual ~AdDelegate() = default;
    virtual void AdDidLoad() = 0;
    virtual void AdDidFail(int code) = 0;
    virtual void AdDidClick() = 0;
    virtual void AdWillClose() = 0;
    virtual void AdDidClose() = 0;
    // Rewarded video only.
    virtual void AdVideoDidComplete() {}
    virtual void AdWillLogImpression() {}
};

// One full-screen ad of a placement; Rewarded tells a rewarded video from an interstitial.
template <bool Rewarded> class FullScreenAd : public ScriptedClass<FullScreenAd<Rewarded>>
{
public:
    using ScriptedClass<FullScreenAd<Rewarded>>::Script;
    explicit FullScreenAd(std::string placementId) : m_PlacementId(std::move(placementId)) {}
    AdDelegate* delegate = nullptr;
    const std::string& PlacementId() const { return m_PlacementId; }
    void LoadAd()
    {
        AnswerAsScripted(Script().Next(), m_Alive,
                         [this](bool filled, int code)
                         {
                             m_Valid = filled;
                             if (!delegate)
                                 return;
                             if (filled)
                                 delegate->AdDidLoad();
                             else
                                 delegate->AdDidFail(code);
                         });
    }
    bool IsAdValid() const { return m_Valid; }
    bool ShowFromRootViewController(ak::ViewController*)
    {
        if (!m_Valid)
            return false;
        m_Valid = false;
        m_Showing = true;
        if (delegate)
            delegate->AdWillLogImpression();
        return true;
    }

    // Test hooks.
    bool Showing() const { return m_Showing; }
    void ClickForTests()
    {
        if (delegate)
            delegate->AdDidClick();
    }
    // Closes the ad on screen; a rewarded video watched to the end reports its completion first.
    void CloseForTests(bool watchedToTheEnd = true)
    {
        if (!m_Showing)
            return;
        m_Showing = false;
        if (Rewarded && watchedToTheEnd && delegate)
            delegate->AdVideoDidComplete();
        if (delegate)
            delegate->AdWillClose();
        if (delegate)
            delegate->AdDidClose();
    }

private:
    std::string m_PlacementId;
    bool m_Valid = false, m_Showing = false;
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

using InterstitialAd = FullScreenAd<false>;
using RewardedVideoAd = FullScreenAd<true>;

} // namespace ads::audience
