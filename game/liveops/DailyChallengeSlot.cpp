/*
 * Drives one challenge card through its states: completed, revealed and playable, or hidden behind
 * a rewarded video. Enabling the card first checks the connection; a positive answer subscribes
 * Refresh to the daily challenge's events, and Refresh picks the state from the slot's record. For
 * a hidden slot the card owns a video request whose callbacks switch the views and finally reveal
 * the slot. The cards share the two popups and the note of which card asked for the video, so a
 * callback has to tell its own video from another card's.
 */
#include "game/liveops/DailyChallengeSlot.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/InternetReachability.h"
#include "game/core/GameConstants.h"
#include "game/level/RewardedVideoRequest.h"
#include "game/liveops/DailyChallenge.h"
#include "game/ui/DailyChallengeScreen.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// A view that is absent is skipped, so callers can switch all of a card's views without testing
// each.
void Show(TE::GameObject* object, bool shown)
{
    if (!TE::Object::RtIsNull(object))
        object->SetActive(shown);
}
} // namespace

// Clones the prefab and returns its popup closed, ready for a later Open; null when the prefab or
// its popup component is absent.
ChallengeSlotPopup* DailyChallengeSlot::MakePopup(TE::GameObject* prefab)
{
    if (TE::Object::RtIsNull(prefab))
        return nullptr;
    auto* clone = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
    auto* popup = TE::Object::RtIsNull(clone) ? nullptr : clone->GetComponent<ChallengeSlotPopup>();
    if (TE::Object::RtIsNull(popup))
        return nullptr;
    TE::Camera* camera = TE::Camera::get_main();
    TE::Vector3 at = TE::Object::RtIsNull(camera) ? TE::Vector3{} : camera->get_transform()->get_position();
    // One unit along world z from the main camera: a camera at z -10 puts the popup at z -9.
    // Without a camera it lands at (0, 0, 1).
    at.z += 1.0f;
    clone->get_transform()->set_position(at);
    popup->Close();
    return popup;
}

void DailyChallengeSlot::Awake()
{
    Show(m_loadingView, false);
    Show(m_placeholder, false);
    Show(m_watchButton, false);
    Show(m_playButton, false);
    // Shared by the cards, so any card waking up clears the requester for all of them.
    s_requester = nullptr;
    // The first card to wake makes the popup and later ones reuse it; the second popup is made
    // only when a video fails.
    if (TE::Object::RtIsNull(s_firstPopup))
    {
        GameData* data = Singleton<GameData>::get_Instance();
        s_firstPopup = data != nullptr ? MakePopup(data->m_challengePopupFirst) : nullptr;
    }
}

void DailyChallengeSlot::OnEnable()
{
    // Once subscribed, the card needs no new connection check, only a redraw for what changed
    // while it was disabled.
    if (m_subscribed)
    {
        Refresh();
        return;
    }
    if (m_checkPending)
        return;
    // Set before the check starts, so an answer that arrives during the call can clear it; it also
    // keeps AnimateDots looping while the answer is awaited.
    m_checkPending = true;
    // Kept in a field so that OnDestroy can withdraw this same callback.
    m_connectionAnswer = rt::NewDelegate<ConnectivityCallback, &DailyChallengeSlot::OnConnectionChecked>(this);
    InternetReachability::CheckConnection(m_connectionAnswer);
    if (!m_dotsRunning)
        StartCoroutine(AnimateDots());
}

void DailyChallengeSlot::OnDisable()
{
    StopAllCoroutines();
    // A stopped AnimateDots never reaches the lines that clear this flag; left set, it would keep
    // the dots from starting again.
    m_dotsRunning = false;
}

void DailyChallengeSlot::OnDestroy()
{
    if (m_videoRequest != nullptr)
        m_videoRequest->Dispose();
    if (DailyChallenge* daily = DailyChallenge::get_Instance())
    {
        GameAction* refresh = rt::NewDelegate<GameAction, &DailyChallengeSlot::Refresh>(this);
        rt::EventRemove(daily->m_onInitialized, refresh);
        rt::EventRemove(daily->m_onSetChanged, refresh);
    }
    // The answer is null when the card never got as far as a connection check, and then there is
    // nothing to withdraw.
    if (InternetReachability::Exists() && m_connectionAnswer != nullptr)
        InternetReachability::RemoveCallback(m_connectionAnswer);
}

void DailyChallengeSlot::OnConnectionChecked(bool connected)
{
    m_checkPending = false;
    // m_subscribed stays false here and when there is no daily challenge, so the next OnEnable
    // makes a new check.
    if (!connected)
        return;
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (daily == nullptr)
        return;
    if (daily->IsInitialized())
    {
        Refresh();
        daily->add_OnSetChanged(rt::NewDelegate<GameAction, &DailyChallengeSlot::Refresh>(this));
    }
    else
    {
        daily->add_OnInitialized(rt::NewDelegate<GameAction, &DailyChallengeSlot::Refresh>(this));
        // Set changes are listened to only from the initialised event on; until then Refresh alone
        // waits for the first set.
        daily->add_OnInitialized(rt::NewDelegate<GameAction, &DailyChallengeSlot::SubscribeSetChanged>(this));
    }
    m_subscribed = true;
}

void DailyChallengeSlot::SubscribeSetChanged()
{
    if (DailyChallenge* daily = DailyChallenge::get_Instance())
        daily->add_OnSetChanged(rt::NewDelegate<GameAction, &DailyChallengeSlot::Refresh>(this));
}

void DailyChallengeSlot::Refresh()
{
    DailyChallenge* daily = DailyChallenge::get_Instance();
    // Slot raises an index error outside the set, so a wrong slot number or a set not yet present
    // (count 0) leaves the card as it is.
    if (daily == nullptr || m_slot < 0 || m_slot >= daily->SetCount())
        return;
    const ChallengeInfo& r = daily->Slot(m_slot);
    // Completion is tested before the revealed flag, so a slot with both shows no button.
    if (r.completed)
    {
        Show(m_placeholder, false);
        Show(m_watchButton, false);
        Show(m_loadingView, false);
        Show(m_playButton, false);
    }
    else if (r.revealed)
        ShowRevealed();
    else
    {
        Show(m_playButton, false);
        CreateVideoRequest();
        UpdateVideoState();
    }
    if (!TE::Object::RtIsNull(m_levelLabel))
        m_levelLabel->set_text(daily->Slot(m_slot).GetDisplayName());
}

// Turns the card to its revealed look. It also reveals the slot itself, which matters when
// OnVideoRewarded calls it for a slot that is still hidden.
void DailyChallengeSlot::ShowRevealed()
{
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (daily == nullptr)
        return;
    Show(m_placeholder, false);
    Show(m_watchButton, false);
    Show(m_loadingView, false);
    daily->RevealChallenge(m_slot);
    // Refresh has already sorted out completed slots, but the video callbacks come here on the
    // revealed flag alone, so completion is tested again.
    const bool completed = daily->IsCompleted(m_slot);
    if (completed)
        Show(m_playButton, false);
    else if (!TE::Object::RtIsNull(m_screen) && m_screen->get_IsReady())
        Show(m_playButton, true);
    else
    {
        Show(m_playButton, false);
        // The play button waits for the screen: OnScreenReady shows it later, and a card without a
        // screen keeps it hidden.
        if (!TE::Object::RtIsNull(m_screen))
            m_screen->AddReadyCallback(rt::NewDelegate<GameAction, &DailyChallengeSlot::OnScreenReady>(this));
    }
    if (!TE::Object::RtIsNull(m_levelLabel))
    {
        TE::Transform* parent = m_levelLabel->get_transform()->get_parent();
        // Switches the label's parent, so whatever else sits under that parent goes with the text.
        if (!TE::Object::RtIsNull(parent))
            parent->get_gameObject()->SetActive(!completed);
        m_levelLabel->set_text(daily->Slot(m_slot).GetDisplayName());
    }
}

void DailyChallengeSlot::CreateVideoRequest()
{
    // At most one live request per card: repeated Refresh calls keep it and do not add the
    // handlers twice, while a disposed one is replaced.
    if (m_videoRequest != nullptr && !m_videoRequest->get_IsDisposed())
        return;
    m_videoRequest = rt::NewObject<RewardedVideoRequest>(rt::StringNew(RewardedVideoRequest::kRewardPlacement));
    rt::EventAdd(m_videoRequest->m_onReady, rt::NewDelegate<GameAction, &DailyChallengeSlot::OnVideoReady>(this));
    rt::EventAdd(m_videoRequest->m_onNoVideo,
                 rt::NewDelegate<GameAction, &DailyChallengeSlot::OnVideoNotReady>(this));
    rt::EventAdd(m_videoRequest->m_onShowing,
                 rt::NewDelegate<GameAction, &DailyChallengeSlot::OnVideoShowing>(this));
    rt::EventAdd(m_videoRequest->m_onClosed, rt::NewDelegate<GameAction, &DailyChallengeSlot::OnVideoClosed>(this));
    rt::EventAdd(m_videoRequest->m_onRewarded,
                 rt::NewDelegate<GameAction, &DailyChallengeSlot::OnVideoRewarded>(this));
    rt::EventAdd(m_videoRequest->m_onFailed, rt::NewDelegate<GameAction, &DailyChallengeSlot::OnVideoFailed>(this));
}

// Asks the request for its state unless the slot has been revealed meanwhile. The watch and
// loading views are switched by the request's callbacks, not here.
void DailyChallengeSlot::UpdateVideoState()
{
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (daily != nullptr && daily->IsRevealed(m_slot))
    {
        ShowRevealed();
        return;
    }
    if (m_videoRequest != nullptr)
        m_videoRequest->RefreshState();
}

void DailyChallengeSlot::OnWatchPressed()
{
    // Only OnVideoReady sets this flag, and it runs from a request's event, so m_videoRequest is
    // not null in this branch.
    if (m_videoReady)
    {
        // Both marks are set before Show, because OnVideoShowing reads m_videoRequested and may
        // run during the call.
        s_requester = this;
        m_videoRequested = true;
        m_videoRequest->Show();
    }
    else if (TE::Object::RtIsNull(m_loadingView) && m_videoRequest != nullptr)
        m_videoRequest->RefreshState();
}

void DailyChallengeSlot::OnScreenReady()
{
    Show(m_playButton, true);
}

void DailyChallengeSlot::OnVideoReady()
{
    DailyChallenge* daily = DailyChallenge::get_Instance();
    // The slot can be revealed while its request is still alive, so this callback and the next two
    // check that before touching the views.
    if (daily != nullptr && daily->IsRevealed(m_slot))
    {
        ShowRevealed();
        return;
    }
    Show(m_watchButton, true);
    Show(m_loadingView, false);
    Show(m_placeholder, false);
    m_videoLoading = false;
    m_videoReady = true;
}

void DailyChallengeSlot::OnVideoNotReady()
{
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (daily != nullptr && daily->IsRevealed(m_slot))
    {
        ShowRevealed();
        return;
    }
    Show(m_loadingView, true);
    Show(m_watchButton, false);
    Show(m_placeholder, false);
    Show(m_playButton, false);
    // Set before the dots start, since their loop runs only while a video is loading or a
    // connection check is pending.
    m_videoLoading = true;
    m_videoReady = false;
    m_videoRequested = false;
    // A coroutine needs an active object, and m_dotsRunning keeps a second one from writing to the
    // same label.
    if (get_gameObject()->get_activeInHierarchy() && !m_dotsRunning)
        StartCoroutine(AnimateDots());
}

void DailyChallengeSlot::OnVideoShowing()
{
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (daily != nullptr && daily->IsRevealed(m_slot))
    {
        ShowRevealed();
        return;
    }
    // The popup opens only for the card whose button was pressed. The mark is used up below, so
    // the reward and failure callbacks go by IsRequester instead.
    if (m_videoRequested && !TE::Object::RtIsNull(s_firstPopup))
        s_firstPopup->Open();
    Show(m_watchButton, false);
    m_videoRequested = false;
}

void DailyChallengeSlot::OnVideoClosed()
{
    m_videoRequested = false;
}

void DailyChallengeSlot::OnVideoRewarded()
{
    if (IsRequester())
    {
        // The used request is finished with; CreateVideoRequest makes a new one if the card needs
        // a video again.
        m_videoRequest->Dispose();
        ShowRevealed();
        if (DailyChallenge* daily = DailyChallenge::get_Instance())
            daily->RevealChallengeByAd(m_slot);
    }
    else
    {
        // A video shown for another card: this card asks again for its own.
        CreateVideoRequest();
        UpdateVideoState();
    }
    m_videoRequested = false;
}

void DailyChallengeSlot::OnVideoFailed()
{
    m_videoRequested = false;
    // Only the card that asked reports the failure, so the shared popup is not opened once per
    // card.
    if (!IsRequester())
        return;
    if (TE::Object::RtIsNull(s_secondPopup))
    {
        GameData* data = Singleton<GameData>::get_Instance();
        s_secondPopup = data != nullptr ? MakePopup(data->m_challengePopupSecond) : nullptr;
    }
    if (!TE::Object::RtIsNull(s_secondPopup))
        s_secondPopup->Open();
    // Asks for the video state again, so the card can offer another try.
    UpdateVideoState();
}

rt::Iterator DailyChallengeSlot::AnimateDots()
{
    // Set before the first wait, so callers testing it in the meantime do not start a second run.
    m_dotsRunning = true;
    if (TE::Object::RtIsNull(m_dotsLabel))
    {
        m_dotsRunning = false;
        co_return;
    }
    m_dotsLabel->get_gameObject()->SetActive(true);
    // The waits are in real time: the dots run while the game is paused too.
    float until = TE::Time::get_realtimeSinceStartup() + kDotSeconds;
    while (TE::Time::get_realtimeSinceStartup() < until)
        co_yield nullptr;
    m_dotsLabel->set_text(rt::StringEmpty());
    int32_t dot = 0;
    // Checked once per step, so the dots can outlast the loading by up to kDotSeconds.
    while (m_dotsLabel->get_gameObject()->get_activeInHierarchy() && (m_videoLoading || m_checkPending))
    {
        m_dotsLabel->set_text(rt::StringNew(kDots[dot]));
        // Cycles through the three texts: 0, 1, 2, then 0 again.
        dot = (dot + 1) % 3;
        until = TE::Time::get_realtimeSinceStartup() + kDotSeconds;
        while (TE::Time::get_realtimeSinceStartup() < until)
            co_yield nullptr;
    }
    m_dotsLabel->get_gameObject()->SetActive(false);
    m_dotsRunning = false;
}

void DailyChallengeSlot::RegisterClass(rt::Image* image)
{
    using S = DailyChallengeSlot;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // Fields under Priv hold running state and are marked as not serialised; the P fields are the
    // card's wiring: its views, slot number and screen.
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "DailyChallengeSlot", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_watchButton, P)
        .TORVO_RT_FIELD(S, m_placeholder, P)
        .TORVO_RT_FIELD(S, m_playButton, P)
        .TORVO_RT_FIELD(S, m_loadingView, P)
        .TORVO_RT_FIELD(S, m_dotsLabel, P)
        .TORVO_RT_FIELD(S, m_slot, P)
        .TORVO_RT_FIELD(S, m_screen, P)
        .TORVO_RT_FIELD(S, m_levelLabel, P)
        .TORVO_RT_FIELD(S, m_videoRequest, Priv)
        .TORVO_RT_FIELD(S, m_videoLoading, Priv)
        .TORVO_RT_FIELD(S, m_videoReady, Priv)
        .TORVO_RT_FIELD(S, m_videoRequested, Priv)
        .TORVO_RT_FIELD(S, m_subscribed, Priv)
        .TORVO_RT_FIELD(S, m_checkPending, Priv)
        .TORVO_RT_FIELD(S, m_dotsRunning, Priv)
        .TORVO_RT_FIELD(S, m_connectionAnswer, Priv)
        .TORVO_RT_STATIC_FIELD(S, s_requester, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(S, s_firstPopup, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(S, s_secondPopup, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, OnEnable)
        .TORVO_RT_METHOD(S, OnDisable)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, OnConnectionChecked)
        .TORVO_RT_METHOD(S, SubscribeSetChanged)
        .TORVO_RT_METHOD(S, Refresh)
        .TORVO_RT_METHOD(S, ShowRevealed)
        .TORVO_RT_METHOD(S, OnWatchPressed)
        .TORVO_RT_METHOD(S, OnScreenReady)
        .TORVO_RT_METHOD(S, OnVideoReady)
        .TORVO_RT_METHOD(S, OnVideoNotReady)
        .TORVO_RT_METHOD(S, OnVideoShowing)
        .TORVO_RT_METHOD(S, OnVideoClosed)
        .TORVO_RT_METHOD(S, OnVideoRewarded)
        .TORVO_RT_METHOD(S, OnVideoFailed);
}
