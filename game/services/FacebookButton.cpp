/*
 * Keeps a menu button's look in step with the Facebook login state and opens the dialog that fits
 * it. Awake either starts at once or waits for the client, after which login and logout events
 * switch the look. A press leads to the login or the profile dialog; closing the first reads the
 * login state again, and the second passes its action to FacebookIntegration::Logout, whose event
 * comes back here. The handlers are kept in fields so that OnDestroy can take them off again.
 */
#include "game/services/FacebookButton.h"

#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace facebook_button
{
namespace TE = TorvoEngine;

// Lets a button go without some of its parts: an unset or destroyed object is skipped.
void SetActive(TE::GameObject* object, bool active)
{
    if (!TE::Object::RtIsNull(object))
        object->SetActive(active);
}

GameData* Data()
{
    return rt::As<GameData>(GameBehaviour::get_GameData());
}
} // namespace facebook_button

// With the client already initialised there is no event to wait for, so the handler is called
// directly and m_onInitialized stays null. Otherwise the button looks logged out until the event
// arrives.
void FacebookButton::Awake()
{
    if (FacebookIntegration::get_IsInitialized())
    {
        OnFacebookInitialized();
        return;
    }
    m_onInitialized = rt::NewDelegate<SocialEventHandler, &FacebookButton::OnFacebookInitialized>(this);
    FacebookIntegration::add_Initialized(m_onInitialized);
    SetLoggedOutLook(true);
}

void FacebookButton::OnFacebookInitialized()
{
    const bool loggedIn = FacebookIntegration::get_IsLoggedIn();
    // One test covers both handlers, as they are made together. It keeps a second initialisation
    // event from subscribing them twice, which would run each handler twice per event.
    if (m_onLoginFinished == nullptr)
    {
        m_onLoginFinished = rt::NewDelegate<SocialLoginHandler, &FacebookButton::OnLoginFinished>(this);
        m_onLoggedOut = rt::NewDelegate<SocialEventHandler, &FacebookButton::OnLoggedOut>(this);
        FacebookIntegration::add_LoginFinished(m_onLoginFinished);
        FacebookIntegration::add_LoggedOut(m_onLoggedOut);
    }
    SetLoggedOutLook(!loggedIn);
}

// The events are static and outlive the button, so a handler left on them would be called for a
// destroyed button.
void FacebookButton::OnDestroy()
{
    FacebookIntegration::remove_Initialized(m_onInitialized);
    FacebookIntegration::remove_LoginFinished(m_onLoginFinished);
    FacebookIntegration::remove_LoggedOut(m_onLoggedOut);
}

// The looks exclude each other: visual and label go on together exactly when the logged-in visual
// goes off.
void FacebookButton::SetLoggedOutLook(bool loggedOut)
{
    facebook_button::SetActive(m_loggedOutVisual, loggedOut);
    facebook_button::SetActive(m_loggedOutLabel, loggedOut);
    facebook_button::SetActive(m_loggedInVisual, !loggedOut);
}

// Reads the object itself, not a stored flag, so the answer is false for a button without a
// logged-in visual.
bool FacebookButton::ShowsLoggedInLook()
{
    return !TorvoEngine::Object::RtIsNull(m_loggedInVisual) && m_loggedInVisual->get_activeSelf();
}

// A failed login takes back the logged-in look that OnPressed showed in advance.
void FacebookButton::OnLoginFinished(bool success)
{
    SetLoggedOutLook(!success);
}

void FacebookButton::OnLoggedOut()
{
    SetLoggedOutLook(true);
    // The profile dialog belongs to a logged-in player, so it closes with the session; the
    // instance is kept for the next time.
    if (!TorvoEngine::Object::RtIsNull(m_profileDialog))
        m_profileDialog->Close();
}

void FacebookButton::OnPressed()
{
    // Before initialisation the login state is not known, so a press does nothing.
    if (!FacebookIntegration::get_IsInitialized())
        return;
    if (FacebookIntegration::get_IsLoggedIn())
    {
        ShowProfileDialog();
        return;
    }
    // Shown ahead of the result; OnLoginFinished and OnLoginDialogClosed set the look again from
    // the real outcome.
    SetLoggedOutLook(false);
    ShowLoginDialog();
}

// The prefab needs its DialogWindow on the root object, as that is where the component is looked
// up.
DialogWindow* FacebookButton::MakeDialog(TorvoEngine::GameObject* prefab)
{
    auto* copy = rt::As<TorvoEngine::GameObject>(TorvoEngine::Object::Instantiate(prefab));
    return TorvoEngine::Object::RtIsNull(copy) ? nullptr : copy->GetComponent<DialogWindow>();
}

void FacebookButton::Place(DialogWindow* dialog)
{
    TorvoEngine::Camera* camera = get_MainCamera();
    if (!TorvoEngine::Object::RtIsNull(camera))
    {
        TorvoEngine::Vector3 position = camera->get_transform()->get_position();
        // Puts the dialog 5 units further along world z than the camera, with the same x and y: a
        // camera at (2, 3, -10) gives (2, 3, -5). Without a main camera the dialog stays where it
        // is.
        position.z += 5.0f;
        dialog->get_transform()->set_position(position);
    }
    facebook_button::SetActive(m_dialogHiddenObject, false);
}

// Gives up without opening when the game data, the prefab or the copy's dialog component is
// missing.
void FacebookButton::ShowLoginDialog()
{
    GameData* data = facebook_button::Data();
    if (TorvoEngine::Object::RtIsNull(data) || TorvoEngine::Object::RtIsNull(data->m_socialLoginDialog))
        return;
    if (TorvoEngine::Object::RtIsNull(m_loginDialog))
        m_loginDialog = MakeDialog(data->m_socialLoginDialog);
    if (TorvoEngine::Object::RtIsNull(m_loginDialog))
        return;
    if (m_onLoginDialogClosed == nullptr)
        m_onLoginDialogClosed = rt::NewDelegate<DialogNotification, &FacebookButton::OnLoginDialogClosed>(this);
    // Added at every opening and removed in OnLoginDialogClosed, so one closing runs the handler
    // once. It is in place before Open so that no closing is missed.
    m_loginDialog->add_Closed(m_onLoginDialogClosed);
    m_loginDialog->Open();
    Place(m_loginDialog);
}

void FacebookButton::ShowProfileDialog()
{
    GameData* data = facebook_button::Data();
    if (TorvoEngine::Object::RtIsNull(data) || TorvoEngine::Object::RtIsNull(data->m_socialProfileDialog))
        return;
    if (TorvoEngine::Object::RtIsNull(m_profileDialog))
    {
        m_profileDialog = MakeDialog(data->m_socialProfileDialog);
        if (TorvoEngine::Object::RtIsNull(m_profileDialog))
            return;
        FacebookIntegration* facebook = Singleton<FacebookIntegration>::get_Instance();
        // Registered only when the dialog is made. Doing so at each opening would pile up handlers
        // and call Logout several times for one press.
        if (!TorvoEngine::Object::RtIsNull(facebook))
            m_profileDialog->RegisterHandler(rt::NewDelegate<DialogNotification, &FacebookIntegration::Logout>(facebook));
    }
    m_profileDialog->Open();
    Place(m_profileDialog);
}

void FacebookButton::OnLoginDialogClosed()
{
    // Logged-out exactly when the client is initialised and nobody is logged in.
    SetLoggedOutLook(FacebookIntegration::get_IsInitialized() && !FacebookIntegration::get_IsLoggedIn());
    // Brings back what Place hid when the login dialog opened.
    facebook_button::SetActive(m_dialogHiddenObject, true);
    if (!TorvoEngine::Object::RtIsNull(m_loginDialog))
        m_loginDialog->remove_Closed(m_onLoginDialogClosed);
}

void FacebookButton::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Dialogs and delegates are made while the game runs, so they are kept out of the serialised
    // data; the four public objects are the ones set up from outside.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    using B = FacebookButton;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "FacebookButton",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_loggedOutVisual, Pub)
        .TORVO_RT_FIELD(B, m_loggedOutLabel, Pub)
        .TORVO_RT_FIELD(B, m_loggedInVisual, Pub)
        .TORVO_RT_FIELD(B, m_dialogHiddenObject, Pub)
        .TORVO_RT_FIELD(B, m_loginDialog, H)
        .TORVO_RT_FIELD(B, m_profileDialog, H)
        .TORVO_RT_FIELD(B, m_onInitialized, H)
        .TORVO_RT_FIELD(B, m_onLoginFinished, H)
        .TORVO_RT_FIELD(B, m_onLoggedOut, H)
        .TORVO_RT_FIELD(B, m_onLoginDialogClosed, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, OnFacebookInitialized)
        .TORVO_RT_METHOD(B, SetLoggedOutLook)
        .TORVO_RT_METHOD(B, OnLoginFinished)
        .TORVO_RT_METHOD(B, OnLoggedOut)
        .TORVO_RT_METHOD(B, OnPressed)
        .TORVO_RT_METHOD(B, ShowLoginDialog)
        .TORVO_RT_METHOD(B, ShowProfileDialog)
        .TORVO_RT_METHOD(B, OnLoginDialogClosed);
}
