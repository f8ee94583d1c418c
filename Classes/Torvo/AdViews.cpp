/*
 * Places a banner view inside its parent by a layout code and runs one interstitial through load,
 * show and reload. Changes to the banner's layout code, user centre or shown state are stored
 * first and then go through layoutBannerImpl, which computes the frame from those fields. The
 * interstitial follows the game view's disappearing and reappearing to pause and resume the
 * player, and queues the replacement of a used or failed ad for a later main-loop turn through a
 * weak pointer. Both classes register observers that hold a plain this, so their destructors have
 * to remove them.
 */
#include "Classes/Torvo/AdViews.h"

#include <cstdio>

#include "Classes/DeferredEvents.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/TorvoView.h"
#include "Classes/TouchInput.h"

// Works in the parent's coordinates and returns a centre, not an origin. For a 300x250 medium
// rectangle in a 1024x768 parent, layout 6 (binary 0110) has horizontal bits 1 and vertical bits
// 2, so x = 1024 - 150 = 874 and y = 768 / 2 = 384.
ak::Point BannerCenterInParent(int32_t layout, int32_t adType, bool showing, ak::Size parent, ak::Size banner,
                               ak::Point user)
{
    const double W = parent.width, H = parent.height, w = banner.width, h = banner.height;
    const bool rectangle = adType == ads::kAdTypeMediumRectangle;
    double x;
    // The manual code has to be tested before the bits are taken apart: -1 has every bit set. A
    // plain banner stays centred horizontally even then and takes just its y from the user's
    // point.
    if (layout == -1)
        x = rectangle ? user.x : W / 2;
    else if (!rectangle)
        x = W / 2;
    else
    {
        switch ((layout >> 2) & 3)
        {
        case 0:
            x = w / 2;
            break;
        case 1:
            x = W - w / 2;
            break;
        case 2:
            x = W / 2;
            break;
        default:
            x = user.x;
            break;
        }
    }
    double y;
    // Tested before the layout code, so a banner that is not shown leaves the screen under manual
    // layout too. With H = 480 and h = 50 the centre is at 530 and the top edge at 505, below the
    // parent's 480.
    if (!showing)
        y = H + h; // the whole view lies below the parent's bottom edge
    else if (layout == -1)
        y = user.y;
    else if (!rectangle)
        y = (layout & 1) != 0 ? H - h / 2 : h / 2;
    else
    {
        switch (layout & 3)
        {
        case 0:
            y = h / 2;
            break;
        case 1:
            y = H - h / 2;
            break;
        case 2:
            y = H / 2;
            break;
        default:
            y = user.y;
            break;
        }
    }
    // The trip through float rounds both coordinates to single precision.
    return ak::Point{(double)(float)x, (double)(float)y};
}

TorvoADBanner::TorvoADBanner(ak::View* parent, int32_t layout, int32_t adType)
{
    ak::NotificationCenter& center = ak::NotificationCenter::Default();
    m_WillRotate = center.AddObserver(kTorvoInterfaceWillChangeOrientation, nullptr,
                                      [this](const ak::Notification&) { m_View->hidden = true; });
    // The banner is hidden for the length of the rotation. Afterwards a shown banner reappears,
    // while one not shown stays hidden until showBanner clears the flag; both are laid out again
    // because the parent's size may have changed.
    m_DidRotate = center.AddObserver(kTorvoInterfaceDidChangeOrientation, nullptr,
                                     [this](const ak::Notification&)
                                     {
                                         if (m_ShowingBanner)
                                             m_View->hidden = false;
                                         layoutBannerImpl();
                                     });
    m_View = std::make_shared<ads::BannerView>(static_cast<ads::AdType>(adType));
    if (std::shared_ptr<ak::Screen> screen = ak::Screen::Main())
        m_View->SetContentScaleFactor(screen->scale);
    m_View->SetBoundsSize(parent->Bounds().size);
    m_View->autoresizingMask = 18;
    m_View->SetDelegate(this);
    m_BannerLayout = layout;
    m_ShowingBanner = false;
    // The view must be in its parent before the first layout, since layoutBannerImpl returns early
    // without a superview. With m_ShowingBanner false, that first layout puts the banner below the
    // bottom edge.
    parent->AddSubview(m_View);
    layoutBannerImpl();
    SetViewTouchMode(m_View.get(), 1);
}

// The observers and the delegate go first because they point at this object, and the view outlives
// it until the queued removal has run.
TorvoADBanner::~TorvoADBanner()
{
    ak::NotificationCenter::Default().RemoveObserver(m_WillRotate);
    ak::NotificationCenter::Default().RemoveObserver(m_DidRotate);
    ClearViewTouchMode(m_View.get());
    m_View->SetDelegate(nullptr);
    // Removed from its parent on a later turn of the main run loop; the block keeps the view alive.
    std::shared_ptr<ads::BannerView> view = std::move(m_View);
    ak::DispatchMainAsync([view] { view->RemoveFromSuperview(); });
}

void TorvoADBanner::layoutBanner(int32_t layout)
{
    m_BannerLayout = layout;
    layoutBannerImpl();
}

// The point is kept whatever the layout code is, and takes effect when the code has a manual axis.
void TorvoADBanner::positionForUserLayout(ak::Point center)
{
    m_UserLayoutCenter = center;
    layoutBannerImpl();
}

void TorvoADBanner::showBanner(bool show)
{
    // A banner that is not shown sits below the visible area rather than hidden.
    m_View->hidden = false;
    m_ShowingBanner = show;
    layoutBannerImpl();
}

ak::Point TorvoADBanner::center() const
{
    const ak::Rect frame = m_View->Frame();
    return ak::Point{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

void TorvoADBanner::layoutBannerImpl()
{
    ak::View* parent = m_View->Superview();
    if (parent == nullptr)
        return;
    // The parent lays out first: the platform's layout pass stretches flexible subviews to the parent's
    // size, which would undo the banner's fitted size.
    parent->SetNeedsLayout();
    parent->LayoutIfNeeded();
    const ak::Size parentSize = parent->Bounds().size;
    const ak::Size fitted = m_View->SizeThatFits(parentSize);
    const ak::Point c = BannerCenterInParent(m_BannerLayout, m_View->Type(), m_ShowingBanner, parentSize,
                                             fitted, m_UserLayoutCenter);
    // Turns the centre back into an origin. A shown 320x50 banner in a 320x480 parent with layout
    // 1 has its centre at (160, 455), so its frame starts at (0, 430).
    m_View->SetFrame(ak::Rect{ak::Point{c.x - fitted.width / 2, c.y - fitted.height / 2}, fitted});
}

bool TorvoADBanner::BannerViewActionShouldBegin(ads::BannerView&, bool willLeaveApplication)
{
    // The player is paused for an action that stays inside the application; one that leaves it
    // causes no pause here.
    if (!willLeaveApplication)
        PlayerSetPausedIOS(true);
    return true;
}

void TorvoADBanner::BannerViewActionDidFinish(ads::BannerView&)
{
    PlayerSetPausedIOS(false);
    MarkBannerClicked();
}

void TorvoADBanner::BannerViewDidLoadAd(ads::BannerView&)
{
    MarkBannerLoaded();
}

void TorvoADBanner::BannerViewDidFailToReceiveAd(ads::BannerView&, const std::string& error)
{
    std::printf("ADBannerView error: %s\n", error.c_str());
    // Cleared before the layout call, which then moves the failed banner out of view.
    m_ShowingBanner = false;
    MarkBannerFailed();
    layoutBannerImpl();
}

std::shared_ptr<TorvoInterstitialAd>
TorvoInterstitialAd::Create(std::shared_ptr<ak::ViewController> controller, bool autoReload)
{
    // The constructor is private, so std::make_shared cannot reach it. The object has to be owned
    // by a shared_ptr, because the callbacks rely on weak_from_this.
    std::shared_ptr<TorvoInterstitialAd> ad(new TorvoInterstitialAd(std::move(controller), autoReload));
    return ad;
}

TorvoInterstitialAd::TorvoInterstitialAd(std::shared_ptr<ak::ViewController> controller, bool autoReload)
    : m_PresentController(std::move(controller)), m_AutoReload(autoReload)
{
    loadAD();
}

TorvoInterstitialAd::~TorvoInterstitialAd()
{
    stopListening();
    unloadAD();
}

void TorvoInterstitialAd::unloadAD()
{
    // The delegate is detached before the ad is destroyed, so the ad cannot call back into this
    // object while it goes away.
    if (m_Interstitial)
        m_Interstitial->SetDelegate(nullptr);
    m_Interstitial.reset();
}

void TorvoInterstitialAd::loadAD()
{
    unloadAD();
    m_Interstitial = std::make_unique<ads::InterstitialAd>();
    m_Interstitial->SetDelegate(this);
}

void TorvoInterstitialAd::handleReloadAD()
{
    unloadAD();
    // Without automatic reload m_Interstitial stays null, and show does nothing until reloadAD is
    // called.
    if (m_AutoReload)
        loadAD();
}

void TorvoInterstitialAd::stopListening()
{
    ak::NotificationCenter& center = ak::NotificationCenter::Default();
    // Zero marks a token that is not registered, which makes repeated calls harmless.
    if (m_DidDisappear != 0)
        center.RemoveObserver(m_DidDisappear);
    if (m_WillAppear != 0)
        center.RemoveObserver(m_WillAppear);
    m_DidDisappear = m_WillAppear = 0;
}

void TorvoInterstitialAd::show()
{
    if (!m_Interstitial)
        return;
    // Drops the pair of observers left by an earlier show, so that a second call does not register
    // them twice.
    stopListening();
    ak::NotificationCenter& center = ak::NotificationCenter::Default();
    // The game's view goes away behind the ad: the player pauses until it is about to appear again.
    m_DidDisappear = center.AddObserver(kTorvoViewDidDisappear, nullptr,
                                        [](const ak::Notification&) { PlayerSetPausedIOS(true); });
    m_WillAppear = center.AddObserver(kTorvoViewWillAppear, nullptr,
                                      [this](const ak::Notification&)
                                      {
                                          PlayerSetPausedIOS(false);
                                          // Not removed inside the centre's own delivery: on the next turn.
                                          std::weak_ptr<TorvoInterstitialAd> weak = weak_from_this();
                                          ak::DispatchMainAsync(
                                              [weak]
                                              {
                                                  if (auto self = weak.lock())
                                                      self->stopListening();
                                              });
                                      });
    // Lets InterstitialAdActionDidFinish act once for each show; a finish without a preceding show
    // is ignored.
    m_DidShowAd = true;
    m_Interstitial->PresentFromViewController(m_PresentController.get());
}

void TorvoInterstitialAd::reloadAD()
{
    unloadAD();
    loadAD();
}

bool TorvoInterstitialAd::InterstitialAdActionShouldBegin(ads::InterstitialAd&, bool)
{
    MarkInterstitialViewed();
    return true;
}

void TorvoInterstitialAd::InterstitialAdDidFail(ads::InterstitialAd&, const std::string& error)
{
    std::printf("ADInterstitialAd error: %s\n", error.c_str());
    // Inside the ad's own call: replaced on the next turn so that the failing ad is not freed under it.
    std::weak_ptr<TorvoInterstitialAd> weak = weak_from_this();
    ak::DispatchMainAsync(
        [weak]
        {
            if (auto self = weak.lock())
                self->reloadAD();
        });
}

void TorvoInterstitialAd::InterstitialAdDidLoad(ads::InterstitialAd&)
{
    MarkInterstitialLoaded();
}

void TorvoInterstitialAd::InterstitialAdDidUnload(ads::InterstitialAd&)
{
    std::weak_ptr<TorvoInterstitialAd> weak = weak_from_this();
    ak::DispatchMainAsync(
        [weak]
        {
            if (auto self = weak.lock())
                self->handleReloadAD();
        });
}

void TorvoInterstitialAd::InterstitialAdActionDidFinish(ads::InterstitialAd&)
{
    if (!m_DidShowAd)
        return;
    // Cleared at once, before the queued reload runs, so a second finish in the meantime queues
    // nothing more.
    m_DidShowAd = false;
    std::weak_ptr<TorvoInterstitialAd> weak = weak_from_this();
    ak::DispatchMainAsync(
        [weak]
        {
            if (auto self = weak.lock())
                self->handleReloadAD();
        });
}
