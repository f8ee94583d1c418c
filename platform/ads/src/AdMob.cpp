#include "platform/ads/AdMob.h"

namespace ads::admob
{

namespace
{
BannerView* g_LastBanner = nullptr;
Interstitial* g_LastInterstitial = nullptr;
} // namespace

BannerView::BannerView(ak::Size size) : ak::View(ak::Rect{{0, 0}, size})
{
    g_LastBanner = this;
}

BannerView::~BannerView()
{
    if (g_LastBanner == this)
        g_LastBanner = nullptr;
}

LoadScript& BannerView::Script()
{
    static LoadScript script;
    return script;
}

BannerView* BannerView::Last()
{
    return g_LastBanner;
}

void BannerView::LoadRequest(const Request& request)
{
    m_Request = request;
    const LoadOutcome outcome = Script().Next();
    if (outcome.kind == LoadOutcome::Never)
        return;
    DeliverLater(outcome.delaySeconds, m_Alive,
                 [this, outcome]
                 {
                     if (!delegate)
                         return;
                     if (outcome.kind == LoadOutcome::Fill)
                         delegate->AdViewDidReceiveAd(*this);
                     else
                         delegate->AdViewDidFailToReceiveAd(*this, outcome.code);
                 });
}

void BannerView::LeaveApplicationForTests()
{
    if (delegate)
        delegate->AdViewWillLeaveApplication(*this);
}

Interstitial::Interstitial(std::string adUnitId) : m_AdUnitId(std::move(adUnitId))
{
    g_LastInterstitial = this;
}

Interstitial::~Interstitial()
{
    if (g_LastInterstitial == this)
        g_LastInterstitial = nullptr;
}

LoadScript& Interstitial::Script()
{
    static LoadScript script;
    return script;
}

Interstitial* Interstitial::Last()
{
    return g_LastInterstitial;
}

void Interstitial::LoadRequest(const Request& request)
{
    m_Request = request;
    const LoadOutcome outcome = Script().Next();
    if (outcome.kind == LoadOutcome::Never)
        return;
    DeliverLater(outcome.delaySeconds, m_Alive,
                 [this, outcome]
                 {
                     m_Ready = outcome.kind == LoadOutcome::Fill;
                     if (!delegate)
                         return;
                     if (m_Ready)
                         delegate->InterstitialDidReceiveAd(*this);
                     else
                         delegate->InterstitialDidFailToReceiveAd(*this, outcome.code);
                 });
}

void Interstitial::PresentFromRootViewController(ak::ViewController*)
{
    if (!m_Ready || m_Presented)
        return;
    m_Presented = true;
    m_Ready = false; // an interstitial shows once
    if (delegate)
        delegate->InterstitialWillPresentScreen(*this);
}

void Interstitial::CloseForTests(bool leaveApplication)
{
    if (!m_Presented)
        return;
    if (leaveApplication && delegate)
        delegate->InterstitialWillLeaveApplication(*this);
    m_Presented = false;
    if (delegate)
        delegate->InterstitialWillDismissScreen(*this);
    if (delegate)
        delegate->InterstitialDidDismissScreen(*this);
}

RewardedVideoAd& RewardedVideoAd::Shared()
{
    static RewardedVideoAd shared;
    return shared;
}

void RewardedVideoAd::LoadRequest(const Request& request, const std::string& adUnitId)
{
    m_Request = request;
    m_AdUnitId = adUnitId;
    ++m_Loads;
    const LoadOutcome outcome = m_Script.Next();
    if (outcome.kind == LoadOutcome::Never)
        return;
    DeliverLater(outcome.delaySeconds, m_Alive,
                 [this, outcome]
                 {
                     m_Ready = outcome.kind == LoadOutcome::Fill;
                     if (!delegate)
                         return;
                     if (m_Ready)
                         delegate->RewardBasedVideoAdDidReceiveAd();
                     else
                         delegate->RewardBasedVideoAdDidFailToLoad(outcome.code);
                 });
}

void RewardedVideoAd::PresentFromRootViewController(ak::ViewController*)
{
    if (!m_Ready || m_Presented)
        return;
    m_Ready = false;
    m_Presented = true;
    if (delegate)
        delegate->RewardBasedVideoAdDidOpen();
    if (delegate)
        delegate->RewardBasedVideoAdDidStartPlaying();
}

void RewardedVideoAd::WatchForTests(bool toTheEnd, bool leaveApplication)
{
    if (!m_Presented)
        return;
    if (toTheEnd && delegate)
        delegate->RewardBasedVideoAdDidRewardUser();
    if (leaveApplication && delegate)
        delegate->RewardBasedVideoAdWillLeaveApplication();
    m_Presented = false;
    if (delegate)
        delegate->RewardBasedVideoAdDidClose();
}

void RewardedVideoAd::ResetForTests()
{
    m_Script.Reset();
    m_Request = Request{};
    m_AdUnitId.clear();
    m_Loads = 0;
    m_Ready = m_Presented = false;
    // Answers still queued for the old state reach nobody.
    m_Alive = std::make_shared<int>(0);
}

} // namespace ads::admob
