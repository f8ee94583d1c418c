#pragma once
// The Applovin network library, headless: a shared instance made with the SDK key, its ad service that
// loads the next interstitial-sized ad, a presenter that shows an ad over a window, and the incentivized
// interstitial with its preload. Loads answer as scripted (LoadScript) on the main run loop; the user's
// clicking and closing are test hooks.
#include "platform/ads/NetworkScript.h"
#include "platform/appkit/UIKit.h"

#include <memory>
#include <string>

namespace ads::applovin
{

struct Ad
{
    int serial = 0;
};

class AdLoadDelegate
{
public:
    virtual ~AdLoadDelegate() = default;
    virtual void AdServiceDidLoadAd(const std::shared_ptr<Ad>& ad) = 0;
    virtual void AdServiceDidFailToLoadAd(int code) = 0;
};

class AdDisplayDelegate
{
public:
    virtual ~AdDisplayDelegate() = default;
    virtual void AdWasDisplayed() = 0;
    virtual void AdWasHidden() = 0;
    virtual void AdWasClicked() = 0;
};

// What shows an ad: its display listener, and the user's click and close (test hooks).
class AdDisplay
{
public:
    AdDisplayDelegate* adDisplayDelegate = nullptr;
    void ClickForTests()
    {
        if (adDisplayDelegate)
            adDisplayDelegate->AdWasClicked();
    }
    void CloseForTests()
    {
        if (adDisplayDelegate)
            adDisplayDelegate->AdWasHidden();
    }

protected:
    void Displayed()
    {
        if (adDisplayDelegate)
            adDisplayDelegate->AdWasDisplayed();
    }
};

enum class AdSize
{
    Interstitial
};

// Answers a load to the delegate unless it is gone by then; done hears whether it filled first.
inline void AnswerLoad(LoadScript& script, std::weak_ptr<AdLoadDelegate> delegate, std::shared_ptr<int> alive,
                       std::function<void(bool)> done = nullptr)
{
    static int serial = 0;
    AnswerAsScripted(script.Next(), alive,
                     [delegate, done](bool filled, int code)
                     {
                         if (done)
                             done(filled);
                         auto d = delegate.lock();
                         if (!d)
                             return;
                         if (filled)
                             d->AdServiceDidLoadAd(std::make_shared<Ad>(Ad{++serial}));
                         else
                             d->AdServiceDidFailToLoadAd(code);
                     });
}

class AdService
{
public:
    void LoadNextAd(AdSize, std::weak_ptr<AdLoadDelegate> delegate)
    {
        ++m_Loads;
        AnswerLoad(m_Script, std::move(delegate), m_Alive);
    }
    LoadScript& Script() { return m_Script; }
    int Loads() const { return m_Loads; }

private:
    LoadScript m_Script;
    int m_Loads = 0;
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

class Sdk
{
public:
    static std::shared_ptr<Sdk> SharedWithKey(const std::string& key)
    {
        static std::shared_ptr<Sdk> shared;
        if (!shared)
            shared.reset(new Sdk(key));
        return shared;
    }
    const std::string& Key() const { return m_Key; }
    AdService& GetAdService() { return m_Service; }

private:
    explicit Sdk(std::string key) : m_Key(std::move(key)) {}
    std::string m_Key;
    AdService m_Service;
};

class InterstitialAdPresenter : public ScriptedClass<InterstitialAdPresenter>, public AdDisplay
{
public:
    InterstitialAdPresenter(std::shared_ptr<Sdk> sdk, ak::Window* window)
        : m_Sdk(std::move(sdk)), m_Window(window)
    {
    }
    void ShowAd(const std::shared_ptr<Ad>& ad)
    {
        m_Ad = ad;
        Displayed();
    }

    // Test hooks.
    ak::Window* GetWindow() const { return m_Window; }
    const std::shared_ptr<Ad>& Shown() const { return m_Ad; }

private:
    std::shared_ptr<Sdk> m_Sdk;
    ak::Window* m_Window;
    std::shared_ptr<Ad> m_Ad;
};

class IncentivizedInterstitial : public ScriptedClass<IncentivizedInterstitial>, public AdDisplay
{
public:
    explicit IncentivizedInterstitial(std::shared_ptr<Sdk> sdk) : m_Sdk(std::move(sdk)) {}
    void Preload(std::weak_ptr<AdLoadDelegate> delegate)
    {
        AnswerLoad(Script(), std::move(delegate), m_Alive, [this](bool filled) { m_Ready = filled; });
    }
    bool IsReadyForDisplay() const { return m_Ready; }
    void Show()
    {
        if (!m_Ready)
            return;
        m_Ready = false;
        Displayed();
    }

private:
    std::shared_ptr<Sdk> m_Sdk;
    bool m_Ready = false;
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

} // namespace ads::applovin
