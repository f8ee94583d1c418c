#pragma once
// platform/ads: the ad network's banner view and interstitial ad, headless. Nothing arrives by itself:
// tests load an ad, make a load fail, click it (staying in the application or leaving it) and finish the
// ad's action; each step calls the delegate as the network's views would, on the main thread.
#include <memory>
#include <string>

#include "platform/appkit/UIKit.h"

namespace ads
{
enum AdType : int
{
    kAdTypeBanner = 0,
    kAdTypeMediumRectangle = 1
};

class BannerView;

class BannerViewDelegate
{
public:
    virtual ~BannerViewDelegate() = default;
    virtual void BannerViewDidLoadAd(BannerView&) {}
    virtual void BannerViewDidFailToReceiveAd(BannerView&, const std::string& error) { (void)error; }
    // Answers whether the action may start.
    virtual bool BannerViewActionShouldBegin(BannerView&, bool willLeaveApplication)
    {
        (void)willLeaveApplication;
        return true;
    }
    virtual void BannerViewActionDidFinish(BannerView&) {}
};

class BannerView : public ak::View
{
public:
    explicit BannerView(AdType type);
    AdType Type() const { return m_Type; }
    // A banner spans the width at 50 points (66 on wide screens); a medium rectangle is 300 x 250.
    ak::Size SizeThatFits(ak::Size size) const;
    void SetDelegate(BannerViewDelegate* delegate) { m_Delegate = delegate; }
    BannerViewDelegate* Delegate() const { return m_Delegate; }
    bool BannerLoaded() const { return m_Loaded; }
    bool ActionInProgress() const { return m_InAction; }

    // Test hooks.
    void LoadAdForTests();
    void FailForTests(const std::string& error);
    // Answers whether the action started (the delegate allowed it).
    bool ClickForTests(bool leavesApplication);
    void FinishActionForTests();

private:
    AdType m_Type;
    BannerViewDelegate* m_Delegate = nullptr;
    bool m_Loaded = false;
    bool m_InAction = false;
};

class InterstitialAd;

class InterstitialAdDelegate
{
public:
    virtual ~InterstitialAdDelegate() = default;
    virtual void InterstitialAdDidLoad(InterstitialAd&) {}
    virtual void InterstitialAdDidFail(InterstitialAd&, const std::string& error) { (void)error; }
    virtual void InterstitialAdDidUnload(InterstitialAd&) {}
    virtual bool InterstitialAdActionShouldBegin(InterstitialAd&, bool willLeaveApplication)
    {
        (void)willLeaveApplication;
        return true;
    }
    virtual void InterstitialAdActionDidFinish(InterstitialAd&) {}
};

class InterstitialAd
{
public:
    InterstitialAd();
    ~InterstitialAd();
    void SetDelegate(InterstitialAdDelegate* delegate) { m_Delegate = delegate; }
    InterstitialAdDelegate* Delegate() const { return m_Delegate; }
    bool Loaded() const { return m_Loaded; }
    // Presents the ad over the controller's view: the controller's view disappears (its will- and
    // did-disappear steps run) until the ad closes (will- and did-appear).
    bool PresentFromViewController(ak::ViewController* controller);
    bool Presented() const { return m_Presenter != nullptr; }

    // Test hooks.
    void LoadForTests();
    void FailForTests(const std::string& error);
    void UnloadForTests();
    bool ClickForTests(bool leavesApplication);
    // Ends the ad's action and closes it (the presenting controller's view appears again).
    void FinishActionForTests();
    // The interstitials alive now (tests see replacements).
    static int LiveCount();

private:
    InterstitialAdDelegate* m_Delegate = nullptr;
    bool m_Loaded = false;
    std::shared_ptr<ak::ViewController> m_Presenter;
};
} // namespace ads
