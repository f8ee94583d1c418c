/*
 * Runs a dialog that offers coins for watching a video ad, with one state number deciding which
 * panel shows and what later callbacks may still do. The usual path is 0 (checking the connection,
 * then waiting for a video), 2 (ready), kWatchingState once the network reports the ad showing,
 * and 3 once its result arrives; 1 means unavailable and 4 dismissed. Connection callbacks, ad
 * events and a polling coroutine all feed SetState, so each looks at the current state before
 * acting on an answer that may be late. The reward is paid in OnAdFinished alone.
 */
#include "game/ui/RewardVideoDialog.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "engine/scripting/api/core/ApiEnums.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/InternetReachability.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/PressButton.h"
#include "game/level/AdPlacements.h"
#include "game/level/MethodReference.h"
#include "game/sprites/SpriteText.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace reward_video_dialog
{
void Show(TE::GameObject* object, bool on)
{
    if (TE::Object::op_Implicit(object))
        object->SetActive(on);
}

// Sets all five panels on each call, so showing one hides the others; the two defaults keep the
// watching and result panels hidden unless a caller asks for them.
void Panels(RewardVideoDialog* dialog, bool checking, bool unavailable, bool ready, bool watching = false,
            bool result = false)
{
    Show(dialog->m_checkingPanel, checking);
    Show(dialog->m_unavailablePanel, unavailable);
    Show(dialog->m_readyPanel, ready);
    Show(dialog->m_watchingPanel, watching);
    Show(dialog->m_resultPanel, result);
}

void SetText(TE::TextMesh* mesh, const std::string& text)
{
    if (TE::Object::op_Implicit(mesh))
        mesh->set_text(rt::StringNew(text.c_str()));
}

// Returns the button's method reference, or null when the dialog has no button link, so callers
// test the result before binding or clearing.
MethodReference* Link(RewardVideoDialog* dialog)
{
    return TE::Object::op_Implicit(dialog->m_buttonLink) ? dialog->m_buttonLink->get_Target() : nullptr;
}

void ClearLink(RewardVideoDialog* dialog)
{
    if (MethodReference* link = Link(dialog))
        link->Clear();
}
} // namespace reward_video_dialog

// Returns the configured amount, or -1 when the section, key or text is missing or the text isn't
// wholly an int32. A negative number is returned as it stands, and callers treat it like a missing
// one.
int32_t RewardVideoDialog::ReadRewardAmount()
{
    rt::String* section = rt::StringNew(kSettingsSection);
    rt::String* key = rt::StringNew(kAmountKey);
    if (!GameConfiguration::HasSection(section) || !GameConfiguration::HasValue(section, key))
        return -1;
    rt::String* text = GameConfiguration::GetValue<rt::String*>(section, key);
    if (text == nullptr)
        return -1;
    const std::string value = rt::StringToUtf8(text);
    int32_t amount = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), amount);
    // The whole text has to be consumed: "250" gives 250, while "250x" stops early, " 250" fails
    // on the space and a number past int32 sets an error, so these three give -1.
    if (error != std::errc() || end != value.data() + value.size() || value.empty())
        return -1;
    return amount;
}

void RewardVideoDialog::ShowAmount()
{
    if (TE::Object::RtIsNull(m_amountText))
        return;
    char text[24];
    // An unread amount (-1) is displayed as 0.
    std::snprintf(text, sizeof text, kAmountFormat, m_rewardAmount < 0 ? 0 : m_rewardAmount);
    m_amountText->set_Text(rt::StringNew(text));
}

void RewardVideoDialog::Start()
{
    DialogWindow::Start();
    m_placementId = AdPlacements::get_RewardPlacementId();
    EventManager::AddListener<AdStateEvent>(
        EventManager::Handler<AdStateEvent, &RewardVideoDialog::OnAdStateChanged>(this));
    EventManager::AddListener<AdStateDetailEvent>(
        EventManager::Handler<AdStateDetailEvent, &RewardVideoDialog::OnAdFinished>(this));
    m_rewardAmount = ReadRewardAmount();
    ShowAmount();
    // With nothing to pay the dialog starts as unavailable and no connection check is made. The
    // force flag gets the panels set even if m_state already holds the chosen number.
    SetState(m_rewardAmount <= 0 ? 1 : 0, true);
    // The delegates are kept in fields so that OnDestroy can hand the same objects to the remove
    // calls.
    m_openedHandler = rt::NewDelegate<DialogNotification, &RewardVideoDialog::OnOpened>(this);
    m_closedHandler = rt::NewDelegate<DialogNotification, &RewardVideoDialog::OnDismissed>(this);
    add_Opened(m_openedHandler);
    add_Closed(m_closedHandler);
}

void RewardVideoDialog::OnDestroy()
{
    remove_Opened(m_openedHandler);
    remove_Closed(m_closedHandler);
    if (InternetReachability::Exists())
    {
        InternetReachability::RemoveCallback(m_checkedCallback);
        InternetReachability::RemoveCallback(m_showCallback);
    }
    EventManager::RemoveListener<AdStateEvent>(
        EventManager::Handler<AdStateEvent, &RewardVideoDialog::OnAdStateChanged>(this));
    EventManager::RemoveListener<AdStateDetailEvent>(
        EventManager::Handler<AdStateDetailEvent, &RewardVideoDialog::OnAdFinished>(this));
}

// Enters a state and does its panel, button and check work. Without force, entering the current
// state does nothing, so a repeated ready report in state 2 neither rebinds the button nor touches
// the panels.
void RewardVideoDialog::SetState(int32_t state, bool force)
{
    namespace rv = reward_video_dialog;
    if (state == m_state && !force)
        return;
    // The state is taken first: the check below may answer at once and move on from it.
    m_state = state;
    switch (state)
    {
    case 0:
        rv::Panels(this, true, false, false);
        // With no network at all the nested call moves on to state 1 and sets its panels; the
        // return then keeps a connection check from starting for a state already left.
        if (TE::Application::get_internetReachability() == TE::NetworkReachability::NotReachable)
        {
            SetState(1, false);
            return;
        }
        // Created once and reused, so the callback removed on dismissal or destruction is the one
        // that was registered here.
        if (m_checkedCallback == nullptr)
            m_checkedCallback =
                rt::NewDelegate<ConnectivityCallback, &RewardVideoDialog::OnConnectionChecked>(this);
        InternetReachability::CheckConnection(m_checkedCallback);
        break;
    case 1:
        rv::Panels(this, false, true, false);
        rv::ClearLink(this);
        break;
    case 2:
        rv::Panels(this, false, false, true);
        // The button gets its handler in this state, by the name in kWatchHandler; states 1, 4 and
        // watching clear it again, so a second press can't ask for another ad while one plays.
        if (MethodReference* link = rv::Link(this))
            link->Bind(this, rt::StringNew(kWatchHandler));
        break;
    case 4: rv::ClearLink(this); break;
    case kWatchingState:
        rv::Panels(this, false, false, false, true);
        rv::ClearLink(this);
        break;
    default: break; // 3 changes no panel (the result panel is ShowResult's); above 5 nothing else
    }
}

// Fills and shows the result panel, returning false when there is none so that the caller can
// close the dialog instead. Code 1 with a positive amount gives the paid line, 3 the failed line,
// and the rest, including code 1 with an amount of 0, the skipped line.
bool RewardVideoDialog::ShowResult(int32_t code)
{
    namespace rv = reward_video_dialog;
    if (!TE::Object::op_Implicit(m_resultPanel))
        return false;
    char line[96];
    if (code == 1 && m_rewardAmount > 0)
        std::snprintf(line, sizeof line, kPaidFormat, m_rewardAmount);
    else
        std::snprintf(line, sizeof line, "%s", code == 3 ? kFailedText : kSkippedText);
    rv::SetText(m_resultText, line);
    char balance[64];
    std::snprintf(balance, sizeof balance, kBalanceFormat, GameProgress::GetBalance());
    rv::SetText(m_balanceText, balance);
    rv::Panels(this, false, false, false, false, true);
    TE::Debug::Log(rt::StringNew(("RewardVideoDialog: " + std::string(line) + "; " + balance).c_str()));
    return true;
}

// Starts a new round when the dialog opens again. An amount that couldn't be read before is tried
// once more, and while it stays negative the state is left alone.
void RewardVideoDialog::OnOpened()
{
    if (m_rewardAmount < 0)
    {
        m_rewardAmount = ReadRewardAmount();
        if (m_rewardAmount < 0)
            return;
    }
    // Only the resting states restart. In state 0 a check is already under way, and in 2 or while
    // watching a restart would drop the video on offer or playing.
    if (m_state == 1 || m_state == 3 || m_state == 4)
    {
        ShowAmount();
        SetState(0, false);
    }
}

// Withdraws pending connection callbacks and enters state 4, which makes ad events, a late
// connection answer and the waiting coroutine end without effect.
void RewardVideoDialog::OnDismissed()
{
    if (InternetReachability::Exists())
    {
        InternetReachability::RemoveCallback(m_checkedCallback);
        InternetReachability::RemoveCallback(m_showCallback);
    }
    SetState(4, false);
}

// Checks the connection again before showing the ad, since it may have dropped while the ready
// panel was up; OnConnectionForShow continues from the answer.
void RewardVideoDialog::OnWatchPressed()
{
    if (m_showCallback == nullptr)
        m_showCallback = rt::NewDelegate<ConnectivityCallback, &RewardVideoDialog::OnConnectionForShow>(this);
    InternetReachability::CheckConnection(m_showCallback);
}

void RewardVideoDialog::OnConnectionChecked(bool connected)
{
    if (m_state == 4)
        return;
    // A positive answer starts the wait only from state 0, so one that arrives after the dialog
    // has moved on starts no coroutine.
    if (!connected)
        SetState(1, false);
    else if (m_state == 0)
        StartCoroutine(WaitForVideo());
}

// Polls once a frame until the placement has a video, the dialog is dismissed or kWaitSeconds have
// passed.
rt::Iterator RewardVideoDialog::WaitForVideo()
{
    float t = 0.0f;
    while (t <= kWaitSeconds && !AdPlacements::IsAdReady(m_placementId))
    {
        if (m_state == 4)
            co_return;
        co_yield nullptr;
        t += TE::Time::get_deltaTime();
    }
    // The loop ends both on a ready video and on timeout, so readiness is asked again to tell them
    // apart.
    if (AdPlacements::IsAdReady(m_placementId))
    {
        // A video that was ready before the check sends no ready event of its own (the network reports
        // a video as it loads): the ready panel shows now; a ready event that still follows changes
        // nothing more.
        if (m_state == 0)
            SetState(2, false);
        co_return;
    }
    // A timeout is passed on as an ad event with state 4. OnAdStateChanged maps anything but 3 to
    // unavailable, and its guards also cover a dialog that is watching or showing a result by
    // then.
    auto* event = rt::NewObject<AdStateEvent>();
    event->placementId = m_placementId;
    event->state = 4;
    OnAdStateChanged(event);
}

void RewardVideoDialog::OnAdStateChanged(AdStateEvent* event)
{
    if (m_state == 4 || event == nullptr || !rt::StringEquals(event->placementId, m_placementId))
        return;
    // The video this dialog offered starts (showing, or expanded): it plays until its result comes; no
    // state report changes that (the network reports the placement closed, or loading the next video).
    if (m_state == kWatchingState)
        return;
    if (m_state == 2 && (event->state == 1 || event->state == 2))
    {
        SetState(kWatchingState, false);
        return;
    }
    // After a result the panel stays as it is until the dialog opens again.
    if (m_state == 3)
        return;
    // Only a report of 3 means ready. From state 2 a report of 4, for example, takes the offer
    // back and shows the unavailable panel.
    SetState(event->state == 3 ? 2 : 1, false);
}

// Handles the ad's outcome: 1 pays the reward, 2 closes the dialog unless a result is already
// showing, and 0 or 3 show a result without paying. The payment comes before ShowResult, which
// reads the balance for its text.
void RewardVideoDialog::OnAdFinished(AdStateDetailEvent* event)
{
    // A dismissed dialog (closing dismisses it) hears no ad events: a late second report pays nothing.
    if (m_state == 4 || event == nullptr || !rt::StringEquals(rt::As<rt::String>(event->first), m_placementId))
        return;
    if (event->state == 1 && m_rewardAmount > 0)
    {
        GameProgress::AddToStoredCount(m_rewardAmount);
        // The coins fly from the dialog into the currency display of its own screen when the screen has
        // one (the shop's currency page), else into the HUD's (none outside a screen with one).
        CurrencyCounter* counter = nullptr;
        // Walks up from the dialog's parent and stops at the first ancestor with a counter below
        // it, so the nearest display wins.
        for (TE::Transform* at = get_transform()->get_parent(); TE::Object::op_Implicit(at) && counter == nullptr;
             at = at->get_parent())
            counter = rt::As<CurrencyCounter>(
                at->get_gameObject()->GetComponentInChildren(TE::TypeOf<CurrencyCounter>()));
        if (counter == nullptr)
            counter = CurrencyCounter::get_Instance();
        if (counter != nullptr)
            counter->SpawnBurst(get_gameObject(), m_rewardAmount, 0.0f, 0.0f);
    }
    // A later confirmation of a paid view changes nothing.
    if (event->state == 2)
    {
        if (m_state != 3)
            Close();
        return;
    }
    // State 3 is taken before the panel shows, so ad state reports that follow can't replace the
    // result. A code outside 0 to 3 keeps the current state.
    if (event->state >= 0 && event->state <= 3)
        SetState(3, false);
    // The result panel says what happened (the dialog's close button ends it); without one it closes.
    if (!ShowResult(event->state))
        Close();
}

void RewardVideoDialog::OnConnectionForShow(bool connected)
{
    if (!connected)
    {
        SetState(1, false);
        return;
    }
    // The state stays as it is here; the watching panel waits for the network's report that the ad
    // is showing, handled in OnAdStateChanged.
    AdPlacements::ShowAd(m_placementId);
}

// Calls back once the summed frame times reach the delay: for 0.5 seconds at 0.2 a frame that is
// after the third frame, at 0.6. A delay of 0 or less calls at the first step without waiting. The
// dialog's state isn't looked at, so dismissing it doesn't cancel the call.
rt::Iterator RewardVideoDialog::InvokeAfter(GameAction* callback, float seconds)
{
    if (callback == nullptr)
        co_return;
    float t = 0.0f;
    while (t < seconds)
    {
        co_yield nullptr;
        t += TE::Time::get_deltaTime();
    }
    callback->Invoke();
}

// Describes the dialog's fields and methods to the runtime. ReadRewardAmount and InvokeAfter carry
// the static flag because they take no instance, and the flag has to keep matching their
// declarations.
void RewardVideoDialog::RegisterClass(rt::Image* image)
{
    using D = RewardVideoDialog;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<D, DialogWindow>(image, game::kGameNamespace, "RewardVideoDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_checkingPanel, Pub)
        .TORVO_RT_FIELD(D, m_unavailablePanel, Pub)
        .TORVO_RT_FIELD(D, m_readyPanel, Pub)
        .TORVO_RT_FIELD(D, m_amountText, Pub)
        .TORVO_RT_FIELD(D, m_buttonObject, Pub)
        .TORVO_RT_FIELD(D, m_rewardAmount, P)
        .TORVO_RT_FIELD(D, m_buttonLink, Pub)
        .TORVO_RT_FIELD(D, m_state, P)
        .TORVO_RT_FIELD(D, m_placementId, P)
        .TORVO_RT_FIELD(D, m_checkedCallback, P)
        .TORVO_RT_FIELD(D, m_showCallback, P)
        .TORVO_RT_FIELD(D, m_openedHandler, P)
        .TORVO_RT_FIELD(D, m_closedHandler, P)
        .TORVO_RT_FIELD(D, m_watchingPanel, Pub)
        .TORVO_RT_FIELD(D, m_resultPanel, Pub)
        .TORVO_RT_FIELD(D, m_resultText, Pub)
        .TORVO_RT_FIELD(D, m_balanceText, Pub)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Start)
        .TORVO_RT_METHOD(D, OnDestroy)
        .TORVO_RT_METHOD(D, SetState)
        .TORVO_RT_METHOD(D, OnOpened)
        .TORVO_RT_METHOD(D, OnDismissed)
        .TORVO_RT_METHOD(D, OnWatchPressed)
        .TORVO_RT_METHOD(D, OnConnectionChecked)
        .TORVO_RT_METHOD(D, OnConnectionForShow)
        .TORVO_RT_METHOD(D, OnAdStateChanged)
        .TORVO_RT_METHOD(D, OnAdFinished)
        .TORVO_RT_METHOD(D, WaitForVideo)
        .TORVO_RT_METHOD(D, ReadRewardAmount, St)
        .TORVO_RT_METHOD(D, InvokeAfter, St);
}
