#pragma once
// The Vungle network library, headless: one shared object with one listener, a start with the
// application id, an ad-playable flag, and play from a controller with an options dictionary. The
// playable flag, a failing play and the user's closing (fully watched or not, with or without the
// product sheet) are test hooks. Main thread only.
#include "platform/appkit/UIKit.h"

#include <map>
#include <string>

namespace ads::vungle
{

inline constexpr const char* kPlayOptionIncentivized = "incentivized";

class Listener
{
public:
    virtual ~Listener() = default;
    virtual void VungleAdPlayableChanged(bool playable) = 0;
    virtual void VungleWillShowAd() = 0;
    // viewInfo holds "completedView" (1 or 0) and "playTime" (seconds).
    virtual void VungleWillCloseAd(const std::map<std::string, double>& viewInfo,
                                   bool willPresentProductSheet) = 0;
    virtual void VungleProductSheetDidClose() = 0;
};

class Sdk
{
public:
    static Sdk& Shared()
    {
        static Sdk shared;
        return shared;
    }
    void SetDelegate(Listener* listener) { m_Listener = listener; }
    Listener* Delegate() const { return m_Listener; }
    void Start(const std::string& appId)
    {
        m_AppId = appId;
        ++m_Starts;
    }
    bool IsAdPlayable() const { return m_Playable; }
    // Plays the ad over the controller; answers the error's description, empty when it plays.
    std::string PlayAd(ak::ViewController*, const std::map<std::string, bool>& options)
    {
        m_LastOptions = options;
        if (!m_NextPlayError.empty())
        {
            std::string error;
            error.swap(m_NextPlayError);
            return error;
        }
        if (!m_Playable)
            return "no ad is playable";
        m_Playable = false;
        m_Playing = true;
        if (m_Listener)
            m_Listener->VungleWillShowAd();
        return std::string();
    }

    // Test hooks.
    const std::string& AppId() const { return m_AppId; }
    int Starts() const { return m_Starts; }
    bool Playing() const { return m_Playing; }
    const std::map<std::string, bool>& LastOptions() const { return m_LastOptions; }
    void SetPlayableForTests(bool playable)
    {
        m_Playable = playable;
        if (m_Listener)
            m_Listener->VungleAdPlayableChanged(playable);
    }
    void FailNextPlayForTests(const std::string& error) { m_NextPlayError = error; }
    void CloseForTests(bool completedView, bool productSheet)
    {
        m_Playing = false;
        if (m_Listener)
            m_Listener->VungleWillCloseAd({{"completedView", completedView ? 1.0 : 0.0}, {"playTime", 15.0}},
                                          productSheet);
    }
    void CloseProductSheetForTests()
    {
        if (m_Listener)
            m_Listener->VungleProductSheetDidClose();
    }
    void ResetForTests()
    {
        m_Playable = m_Playing = false;
        m_NextPlayError.clear();
        m_LastOptions.clear();
    }

private:
    Listener* m_Listener = nullptr;
    std::string m_AppId, m_NextPlayError;
    std::map<std::string, bool> m_LastOptions;
    int m_Starts = 0;
    bool m_Playable = false, m_Playing = false;
};

} // namespace ads::vungle
