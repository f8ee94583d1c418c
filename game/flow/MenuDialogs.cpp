/*
 * Runs three dialogs that take hold of something while they are shown and give it back afterwards.
 * The quit popup and the account dialog set the game state to 0 and later to 1, while the login
 * dialog holds an input lock and switches the input manager off during a login. Login outcomes and
 * profile changes arrive through events, subscribed in Awake and dropped in OnDestroy. A missing
 * state holder, input manager, panel or badge is passed over.
 */
#include "game/flow/MenuDialogs.h"

#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/PlayCounter.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/ScreenConstants.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/SocialNetworkManager.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace menu_dialogs
{
// Accepts an unset or destroyed object, so the dialogs can pass panels and the badge without
// testing them first.
void SetActive(TE::GameObject* object, bool on)
{
    if (TE::Object::op_Implicit(object))
        object->SetActive(on);
}
// The input manager, switched off while a login runs.
void EnableInput(bool on)
{
    InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance();
    if (!TE::Object::RtIsNull(input))
        input->set_enabled(on);
}
} // namespace menu_dialogs

// Tied to activation, so whoever shows the popup just activates its object and needs no separate
// open call.
void QuitPopup::OnEnable()
{
    if (GameStateAccess* access = GameStateAccess::get_Instance())
        access->SetState(0);
}

void QuitPopup::OnDisable()
{
    GameStateAccess* access = GameStateAccess::get_Instance();
    if (access == nullptr)
        return;
    // A null scene name counts as not being the hold scene, so the state still goes back to 1.
    rt::String* scene = TE::SceneManagement::SceneManager::GetActiveScene().get_name();
    if (scene == nullptr || rt::StringToUtf8(scene) != game::kQuitPopupHoldScene)
        access->SetState(1);
}

void QuitPopup::Close()
{
    // Deactivation comes before the notification, so handlers of m_closed find the popup already
    // hidden. m_closed is null while nobody has subscribed.
    get_gameObject()->SetActive(false);
    if (m_closed != nullptr)
        m_closed->Invoke();
}

void QuitPopup::Quit()
{
    TE::Application::Quit();
}

void SocialLoginDialog::Awake()
{
    DialogWindow::Awake();
    // The manager's events are static and outlive the dialog; without the matching removal in
    // OnDestroy they would go on calling a destroyed one.
    SocialNetworkManager::add_LoginResult(
        rt::NewDelegate<LoginResultHandler, &SocialLoginDialog::OnLoginResult>(this));
    SocialNetworkManager::add_LoginClosed(
        rt::NewDelegate<LoginClosedHandler, &SocialLoginDialog::OnLoginClosed>(this));
}

void SocialLoginDialog::OnDestroy()
{
    // A new delegate is built for the removal, which relies on delegates with the same target and
    // method comparing equal. Both must therefore name the same handler as in Awake.
    SocialNetworkManager::remove_LoginResult(
        rt::NewDelegate<LoginResultHandler, &SocialLoginDialog::OnLoginResult>(this));
    SocialNetworkManager::remove_LoginClosed(
        rt::NewDelegate<LoginClosedHandler, &SocialLoginDialog::OnLoginClosed>(this));
}

void SocialLoginDialog::OpenBody()
{
    HoldInputLock();
    DialogWindow::OpenBody();
    // The offset runs along the world z axis, whichever way the camera faces: a camera at (3, 1,
    // -10) puts the dialog at (3, 1, -8).
    const TE::Vector3 camera = TE::Deref(GameBehaviour::get_MainCamera())->get_transform()->get_position();
    get_transform()->set_position(camera + TE::Vector3{0.0f, 0.0f, 2.0f});
    // Cleared on opening, which allows one login for each time the dialog is opened.
    m_busy = false;
    menu_dialogs::SetActive(m_promptPanel, true);
    menu_dialogs::SetActive(m_resultPanel, false);
    WriteTexts(m_promptTitle, m_promptBody, m_promptButton);
}

void SocialLoginDialog::OnConfirm()
{
    // A second confirmation while the login runs changes nothing; the dialog stays open.
    if (m_busy)
        return;
    // When no login is possible the dialog just closes. m_busy, the input manager and the overlay
    // are still untouched, so nothing has to be undone.
    if (!SocialNetworkManager::CanLogIn())
    {
        Close();
        return;
    }
    // Set before Login is called, so a second confirmation arriving from then on is dropped by the
    // test above.
    m_busy = true;
    auto* permissions = rt::NewObject<rt::List<rt::String*>>();
    for (const char* permission : game::kLoginPermissions)
        permissions->Add(rt::StringNew(permission));
    SocialNetworkManager::Login(permissions);
    // Input and overlay change together here; OnLoginResult undoes both.
    menu_dialogs::EnableInput(false);
    LoadingOverlay::Show();
}

void SocialLoginDialog::OnLoginResult(bool success)
{
    LoadingOverlay::Hide();
    menu_dialogs::SetActive(m_promptPanel, success);
    // The prompt panel also carries the success texts; the result panel appears for a failure
    // alone. The texts go to the same meshes in both cases.
    menu_dialogs::SetActive(m_resultPanel, !success);
    if (success)
        WriteTexts(m_successTitle, m_successBody, m_successButton);
    else
        WriteTexts(m_failureTitle, m_failureBody, m_failureButton);
    menu_dialogs::EnableInput(true);
}

void SocialLoginDialog::OnLoginClosed()
{
    // A login closed without a result would otherwise leave the input manager switched off after
    // the dialog has gone.
    menu_dialogs::EnableInput(true);
    Close();
}

// Each string goes to a whole array of text meshes, so a title drawn by several meshes reads the
// same on all of them.
void SocialLoginDialog::WriteTexts(rt::String* title, rt::String* body, rt::String* button)
{
    TextMeshHelper::SetTextOnAll(m_titleTexts, title, false);
    TextMeshHelper::SetTextOnAll(m_bodyTexts, body, false);
    TextMeshHelper::SetTextOnAll(m_buttonTexts, button, false);
}

void AccountDialog::Awake()
{
    DialogWindow::Awake();
    if (TE::Object::op_Implicit(m_badge))
    {
        // s_badgeSeen is static, so it holds across instances and scene loads. A first Awake while
        // logged out shows the badge; once OpenBody has run, a later Awake hides it even if the
        // player is still logged out.
        const bool show = !s_badgeSeen && !SocialNetworkManager::IsLoggedIn();
        m_badge->SetActive(show);
        BuildConfig* config = Singleton<BuildConfig>::get_Instance();
        // The event is logged only when the badge really appears and analytics is switched on, so
        // its count is one of badge displays, not of dialogs created.
        if (show && !TE::Object::RtIsNull(config) && config->get_IsAnalyticsEnabled())
        {
            PlayCounter* plays = Singleton<PlayCounter>::get_Instance();
            // Without a play counter the event reports 0. The number travels as text, so 12 plays
            // are sent as "12".
            const int32_t count = TE::Object::RtIsNull(plays) ? 0 : plays->get_Count();
            auto* parameters = rt::NewObject<AnalyticsParameters>();
            parameters->set_Item(rt::StringNew(game::kAccountBadgeParameter),
                                 rt::StringNew(std::to_string(count).c_str()));
            AnalyticsEvents::LogEvent(rt::StringNew(game::kAccountBadgeEvent), parameters);
        }
    }
    // Outside the badge test, since the account text has to follow profile changes with or without
    // a badge.
    EventManager::AddListener<PlayerProfileChangedEvent>(
        EventManager::Handler<PlayerProfileChangedEvent, &AccountDialog::RefreshAccountText>(this));
}

void AccountDialog::OnDestroy()
{
    EventManager::RemoveListener<PlayerProfileChangedEvent>(
        EventManager::Handler<PlayerProfileChangedEvent, &AccountDialog::RefreshAccountText>(this));
}

void AccountDialog::OpenModal()
{
    DialogWindow::OpenModal();
    // The handler never reads its argument, so null serves for a direct call. It picks up a
    // session that changed before this opening.
    RefreshAccountText(nullptr);
}

void AccountDialog::OpenBody()
{
    DialogWindow::OpenBody();
    if (GameStateAccess* access = GameStateAccess::get_Instance())
        access->SetState(0);
    // Hiding the badge affects this instance at once, while the static flag keeps it hidden for
    // instances created later.
    menu_dialogs::SetActive(m_badge, false);
    s_badgeSeen = true;
}

void AccountDialog::CloseBody()
{
    DialogWindow::CloseBody();
    // Sets the fixed state 1, not the state found on opening; a caller that had another state
    // before must set it again itself.
    if (GameStateAccess* access = GameStateAccess::get_Instance())
        access->SetState(1);
}

void AccountDialog::RefreshAccountText(PlayerProfileChangedEvent*)
{
    if (!TE::Object::op_Implicit(m_accountText))
        return;
    OnlineSessionInfo* session = OnlineServicesManager::get_Session();
    // With no session, or a session without a player identifier, the text is emptied, so an
    // earlier identifier does not linger.
    m_accountText->set_text(session != nullptr && session->m_playerId != nullptr ? session->m_playerId
                                                                                 : rt::StringNew(""));
}

// Registers the delegate type and all three dialog classes, not just the popup, so one call covers
// them.
void QuitPopup::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t Serial = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    rt::RegisterDelegate<QuitNotification>(image, ns, "QuitNotification");
    {
        using Q = QuitPopup;
        rt::ClassBuilder<Q, TE::MonoBehaviour>(image, ns, "QuitPopup", Serial)
            .TORVO_RT_FIELD(Q, m_closed, P)
            .constructor<&Q::Ctor>()
            .TORVO_RT_METHOD(Q, add_Closed)
            .TORVO_RT_METHOD(Q, remove_Closed)
            .TORVO_RT_METHOD(Q, OnEnable)
            .TORVO_RT_METHOD(Q, OnDisable)
            .TORVO_RT_METHOD(Q, Close)
            .TORVO_RT_METHOD(Q, Quit);
    }
    {
        using L = SocialLoginDialog;
        rt::ClassBuilder<L, DialogWindow>(image, ns, "SocialLoginDialog", Serial)
            .TORVO_RT_FIELD(L, m_titleTexts, P)
            .TORVO_RT_FIELD(L, m_bodyTexts, P)
            .TORVO_RT_FIELD(L, m_buttonTexts, P)
            .TORVO_RT_FIELD(L, m_promptTitle, P)
            .TORVO_RT_FIELD(L, m_promptBody, P)
            .TORVO_RT_FIELD(L, m_promptButton, P)
            .TORVO_RT_FIELD(L, m_successTitle, P)
            .TORVO_RT_FIELD(L, m_successBody, P)
            .TORVO_RT_FIELD(L, m_successButton, P)
            .TORVO_RT_FIELD(L, m_failureTitle, P)
            .TORVO_RT_FIELD(L, m_failureBody, P)
            .TORVO_RT_FIELD(L, m_failureButton, P)
            .TORVO_RT_FIELD(L, m_promptPanel, P)
            .TORVO_RT_FIELD(L, m_resultPanel, P)
            .TORVO_RT_FIELD(L, m_busy, P)
            .constructor<&L::Ctor>()
            .TORVO_RT_METHOD(L, Awake)
            .TORVO_RT_METHOD(L, OnDestroy)
            .method<&L::OpenBody>("Open", V)
            .TORVO_RT_METHOD(L, OnConfirm)
            .TORVO_RT_METHOD(L, OnLoginResult)
            .TORVO_RT_METHOD(L, OnLoginClosed);
    }
    {
        using A = AccountDialog;
        // OpenBody and CloseBody are registered as the virtual methods Open and Close; a lookup by
        // their C++ names would not find them.
        rt::ClassBuilder<A, DialogWindow>(image, ns, "AccountDialog", Serial)
            .TORVO_RT_FIELD(A, m_accountText, P)
            .TORVO_RT_FIELD(A, m_badge, P)
            .TORVO_RT_STATIC_FIELD(A, s_badgeSeen, P)
            .constructor<&A::Ctor>()
            .TORVO_RT_METHOD(A, Awake)
            .TORVO_RT_METHOD(A, OnDestroy)
            .TORVO_RT_METHOD(A, OpenModal)
            .method<&A::OpenBody>("Open", V)
            .method<&A::CloseBody>("Close", V)
            .TORVO_RT_METHOD(A, RefreshAccountText);
    }
}
