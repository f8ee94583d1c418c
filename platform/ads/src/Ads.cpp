/*
 * Models banner and full-screen ads whose loads, failures and clicks are driven by test hooks,
 * with the delegate told of each change after the state is updated. A click may start an action if
 * the delegate agrees, and a separate call ends it. Presenting a full-screen ad sends the
 * controller its disappear calls, and finishing the action sends the matching appear calls.
 */
#include "platform/ads/Ads.h"

#include <atomic>

namespace ads
{
namespace
{
std::atomic<int> g_LiveInterstitials{0};
} // namespace

BannerView::BannerView(AdType type) : m_Type(type) {}

ak::Size BannerView::SizeThatFits(ak::Size size) const
{
    if (m_Type == kAdTypeMediumRectangle)
        return ak::Size{300, 250};
    // The offered height is ignored: a width of 767 gives a height of 50, and 768 gives 66.
    return ak::Size{size.width, size.width >= 768 ? 66.0 : 50.0};
}

void BannerView::LoadAdForTests()
{
    m_Loaded = true;
    if (m_Delegate != nullptr)
        m_Delegate->BannerViewDidLoadAd(*this);
}

void BannerView::FailForTests(const std::string& error)
{
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->BannerViewDidFailToReceiveAd(*this, error);
}

bool BannerView::ClickForTests(bool leavesApplication)
{
    if (!m_Loaded || m_InAction)
        return false;
    // The delegate can veto the action; without a delegate it begins.
    if (m_Delegate != nullptr && !m_Delegate->BannerViewActionShouldBegin(*this, leavesApplication))
        return false;
    m_InAction = true;
    return true;
}

void BannerView::FinishActionForTests()
{
    if (!m_InAction)
        return;
    m_InAction = false;
    if (m_Delegate != nullptr)
        m_Delegate->BannerViewActionDidFinish(*this);
}

InterstitialAd::InterstitialAd()
{
    ++g_LiveInterstitials;
}

InterstitialAd::~InterstitialAd()
{
    --g_LiveInterstitials;
}

int InterstitialAd::LiveCount()
{
    return g_LiveInterstitials.load();
}

bool InterstitialAd::PresentFromViewController(ak::ViewController* controller)
{
    if (!m_Loaded || controller == nullptr || m_Presenter != nullptr)
        return false;
    // The controller must already be owned by a shared_ptr, or shared_from_this throws. The
    // reference held here keeps it alive until the action finishes and also marks the ad as
    // presented.
    m_Presenter = controller->shared_from_this();
    controller->ViewWillDisappear(true);
    controller->ViewDidDisappear(true);
    return true;
}

void InterstitialAd::LoadForTests()
{
    m_Loaded = true;
    if (m_Delegate != nullptr)
        m_Delegate->InterstitialAdDidLoad(*this);
}

void InterstitialAd::FailForTests(const std::string& error)
{
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->InterstitialAdDidFail(*this, error);
}

void InterstitialAd::UnloadForTests()
{
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->InterstitialAdDidUnload(*this);
}

bool InterstitialAd::ClickForTests(bool leavesApplication)
{
    if (m_Presenter == nullptr)
        return false;
    return m_Delegate == nullptr || m_Delegate->InterstitialAdActionShouldBegin(*this, leavesApplication);
}

void InterstitialAd::FinishActionForTests()
{
    if (m_Presenter == nullptr)
        return;
    // Moving the pointer out ends the presented state before any callback runs, while the local
    // reference keeps the controller alive through its appear calls.
    std::shared_ptr<ak::ViewController> presenter = std::move(m_Presenter);
    presenter->ViewWillAppear(true);
    presenter->ViewDidAppear(true);
    // The delegate may release this ad; nothing of it is touched after the call.
    if (m_Delegate != nullptr)
        m_Delegate->InterstitialAdActionDidFinish(*this);
}
} // namespace ads
