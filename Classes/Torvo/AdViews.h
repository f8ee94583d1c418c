#pragma once
// The shell's ad views for the script-side banner and interstitial: TorvoADBanner places a banner view in
// its parent by a layout code and keeps it below the visible area while no ad is shown; TorvoInterstitialAd
// keeps one interstitial loaded, pauses the player while it covers the game and reloads it after use when
// asked. Ad events only raise the deferred script-event flags, which become script calls next frame.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ads/Ads.h"
#include "platform/appkit/Foundation.h"

// The banner's centre in its parent (algorithm of the layout codes): -1 manual, else for a banner bit 0
// (0 top, 1 bottom), for a medium rectangle bits 0-1 vertical (top, bottom, centre, manual) and bits 2-3
// horizontal (left, right, centre, manual). Not shown: y is H + h.
ak::Point BannerCenterInParent(int32_t layout, int32_t adType, bool showing, ak::Size parent, ak::Size banner,
                               ak::Point userCenter);

class TorvoADBanner : public ads::BannerViewDelegate
{
public:
    TorvoADBanner(ak::View* parent, int32_t layout, int32_t adType = ads::kAdTypeBanner);
    ~TorvoADBanner() override;

    ads::BannerView* view() const { return m_View.get(); }
    bool adVisible() const { return m_ShowingBanner; }
    void layoutBanner(int32_t layout);
    void positionForUserLayout(ak::Point center);
    void showBanner(bool show);
    // Centre of the view in its parent.
    ak::Point center() const;

    bool BannerViewActionShouldBegin(ads::BannerView&, bool willLeaveApplication) override;
    void BannerViewActionDidFinish(ads::BannerView&) override;
    void BannerViewDidLoadAd(ads::BannerView&) override;
    void BannerViewDidFailToReceiveAd(ads::BannerView&, const std::string& error) override;

private:
    void layoutBannerImpl();

    std::shared_ptr<ads::BannerView> m_View;
    ak::Point m_UserLayoutCenter;
    int32_t m_BannerLayout = 0;
    bool m_ShowingBanner = false;
    ak::NotificationCenter::Token m_WillRotate = 0, m_DidRotate = 0;
};

class TorvoInterstitialAd : public ads::InterstitialAdDelegate,
                            public std::enable_shared_from_this<TorvoInterstitialAd>
{
public:
    static std::shared_ptr<TorvoInterstitialAd> Create(std::shared_ptr<ak::ViewController> controller,
                                                       bool autoReload);
    ~TorvoInterstitialAd() override;

    ads::InterstitialAd* interstitial() const { return m_Interstitial.get(); }
    void show();
    void reloadAD();

    bool InterstitialAdActionShouldBegin(ads::InterstitialAd&, bool willLeaveApplication) override;
    void InterstitialAdDidFail(ads::InterstitialAd&, const std::string& error) override;
    void InterstitialAdDidLoad(ads::InterstitialAd&) override;
    void InterstitialAdDidUnload(ads::InterstitialAd&) override;
    void InterstitialAdActionDidFinish(ads::InterstitialAd&) override;

private:
    TorvoInterstitialAd(std::shared_ptr<ak::ViewController> controller, bool autoReload);
    void unloadAD();
    void loadAD();
    void handleReloadAD();
    void stopListening();

    std::unique_ptr<ads::InterstitialAd> m_Interstitial;
    std::shared_ptr<ak::ViewController> m_PresentController;
    bool m_AutoReload = false;
    bool m_DidShowAd = false;
    ak::NotificationCenter::Token m_DidDisappear = 0, m_WillAppear = 0;
};
