#pragma once
// The AdColony network library, headless: one configuration with an application id and zone ids that
// completes with the configured zones, interstitial requests per zone (scripted: a fill, or a failure
// with a description and a recovery suggestion), and ad objects that the user opens and closes and that
// expire when the test says. Answers arrive on the main run loop.
#include "platform/ads/NetworkScript.h"
#include "platform/appkit/UIKit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ads::adcolony
{

struct Zone
{
    std::string identifier;
};

struct Error
{
    std::string description;
    std::string recoverySuggestion;
};

class InterstitialAd
{
public:
    explicit InterstitialAd(std::string zone) : zoneID(std::move(zone)) {}
    const std::string zoneID;
    bool expired = false;
    std::function<void()> open, close, expire;
    bool ShowWithPresentingViewController(ak::ViewController*)
    {
        if (expired || m_Showing)
            return false;
        m_Showing = true;
        if (open)
            open();
        return true;
    }
    void Cancel() { CloseForTests(); }

    // Test hooks.
    bool Showing() const { return m_Showing; }
    void CloseForTests()
    {
        if (!m_Showing)
            return;
        m_Showing = false;
        if (close)
            close();
    }
    void ExpireForTests()
    {
        expired = true;
        if (expire)
            expire();
    }

private:
    bool m_Showing = false;
};

class AdColony
{
public:
    using ConfigureCompletion = std::function<void(const std::vector<Zone>&)>;
    using Success = std::function<void(std::shared_ptr<InterstitialAd>)>;
    using Failure = std::function<void(const Error&)>;

    static void Configure(const std::string& appId, const std::vector<std::string>& zoneIds,
                          ConfigureCompletion done)
    {
        State& s = state();
        s.appId = appId;
        ++s.configurations;
        std::vector<Zone> zones;
        for (const std::string& id : zoneIds)
            zones.push_back(Zone{id});
        DeliverLater(0, s.alive, [zones, done = std::move(done)] { done(zones); });
    }
    static void RequestInterstitial(const std::string& zoneId, Success success, Failure failure)
    {
        State& s = state();
        ++s.requests;
        s.lastAd.reset();
        AnswerAsScripted(
            s.script.Next(), s.alive,
            [zoneId, success = std::move(success), failure = std::move(failure)](bool filled, int code)
            {
                if (!filled)
                {
                    failure(Error{"No fill (" + std::to_string(code) + ")", "Try again later"});
                    return;
                }
                auto ad = std::make_shared<InterstitialAd>(zoneId);
                state().lastAd = ad;
                success(ad);
            });
    }

    // Test hooks.
    static LoadScript& Script() { return state().script; }
    static int Configurations() { return state().configurations; }
    static int Requests() { return state().requests; }
    static const std::string& AppId() { return state().appId; }
    static std::shared_ptr<InterstitialAd> LastAd() { return state().lastAd.lock(); }
    static void ResetForTests()
    {
        state().script.Reset();
        state().requests = 0;
    }

private:
    struct State
    {
        LoadScript script;
        std::string appId;
        int configurations = 0, requests = 0;
        std::weak_ptr<InterstitialAd> lastAd;
        std::shared_ptr<int> alive = std::make_shared<int>(0);
    };
    static State& state()
    {
        static State s;
        return s;
    }
};

} // namespace ads::adcolony
