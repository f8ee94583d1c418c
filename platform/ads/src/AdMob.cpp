/*
 * Turns each ad load into a scripted answer that comes later on the main run loop and is reported
 * through the ad's delegate. A full-screen ad becomes ready when a load fills, spends that
 * readiness when it is presented, and stays presented until a test hook closes it. The
 * interstitial keeps this state per object, while the rewarded video is one shared object whose
 * state has to be reset between tests.
 */
#include "platform/ads/AdMob.h"

namespace ads::admob
{

BannerView::BannerView(ak::Size size) : ak::View(ak::Rect{{0, 0}, size}) {}

void BannerView::LoadRequest(const Request& request)
{
    m_Request = request;
    // The outcome is taken from the script now, so outcomes go to loads in request order even when
    // their delays differ. The lambda holds a bare this; passing m_Alive as owner is what stops a
    // late answer from reaching a destroyed view.
    AnswerAsScripted(Script().Next(), m_Alive,
                     [this](bool filled, int code)
                     {
                         if (!delegate)
                             return;
                         if (filled)
                             delegate->AdViewDidReceiveAd(*this);
                         else
                             delegate->AdViewDidFailToReceiveAd(*this, code);
                     });
}

void BannerView::LeaveApplicationForTests()
{
    if (delegate)
        delegate->AdViewWillLeaveApplication(*this);
}

void Interstitial::LoadRequest(const Request& request)
{
    m_Request = request;
    AnswerAsScripted(Script().Next(), m_Alive,
                     [this](bool filled, int code)
                     {
                         // Set before the delegate is looked at, so an ad without one still
                         // becomes ready, and a delegate told of the fill can present at once. A
                         // failed reload also clears readiness left by an earlier fill.
                         m_Ready = filled;
                         if (!delegate)
                             return;
                         if (filled)
                             delegate->InterstitialDidReceiveAd(*this);
                         else
                             delegate->InterstitialDidFailToReceiveAd(*this, code);
                     });
}

void Interstitial::PresentFromRootViewController(ak::ViewController*)
{
    // A load may fill while the ad is on screen, which makes it ready again, but it cannot be
    // presented until the current showing is closed.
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
    // Cleared ahead of the dismissal notices, so a delegate that presents again from one of them
    // is not refused as already presented. The delegate is tested again before each notice because
    // the previous one may have unset it.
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
    AnswerAsScripted(m_Script.Next(), m_Alive,
                     [this](bool filled, int code)
                     {
                         m_Ready = filled;
                         if (!delegate)
                             return;
                         if (filled)
                             delegate->RewardBasedVideoAdDidReceiveAd();
                         else
                             delegate->RewardBasedVideoAdDidFailToLoad(code);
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
    // The reward and leave notices go out while the video still counts as presented; only the
    // close notice sees it gone. The reward therefore always precedes the close.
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
