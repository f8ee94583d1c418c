/*
 * Turns the answer to the prompt into a scene action and ties the dialog's object to its closing.
 * OnYes sets m_confirmed and calls Finish, which picks YesAction or NoAction by that flag and then
 * closes. Closing reaches DestroySelf through the Closed handler added in Awake. The menu
 * controller is used just when the session is in kMenuMode and a controller is found.
 */
#include "game/ui/ScenePromptDialog.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameSession.h"
#include "game/ui/menus/MenuSceneController.h"
#include "game/ui/screens/TopBar.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace scene_prompt
{
// Builds a new delegate on each call, so the removal in OnDestroy relies on delegates matching by
// target and method, not by identity.
DialogNotification* DestroyHandlerOf(ScenePromptDialog* dialog)
{
    return rt::NewDelegate<DialogNotification, &ScenePromptDialog::DestroySelf>(dialog);
}

bool InMenuMode()
{
    // Without a session this is false, so YesAction then loads nothing and NoAction does nothing.
    GameSession* session = GameSession::get_Instance();
    return session != nullptr && session->get_Mode() == ScenePromptDialog::kMenuMode;
}
} // namespace scene_prompt

void ScenePromptDialog::Ctor()
{
    DialogWindow::Ctor();
    m_confirmed = false;
}

void ScenePromptDialog::Awake()
{
    DialogWindow::Awake();
    add_Closed(scene_prompt::DestroyHandlerOf(this));
    m_confirmed = false;
    if (game::ObjectRegistry* registry = game::ObjectRegistry::get_Instance(); TE::Object::op_Implicit(registry))
        registry->ActivateEntry(kObjectRegistryEntry, true, true);
}

void ScenePromptDialog::OnDestroy()
{
    remove_Closed(scene_prompt::DestroyHandlerOf(this));
}

void ScenePromptDialog::OpenModalBody()
{
    DialogWindow::OpenModalBody();
    // Sent after the base has opened the dialog, so listeners do not hear of it too early.
    EventManager::Send<UICommandEvent>(UICommandEvent{kOpenedCommand});
}

void ScenePromptDialog::CloseModalBody()
{
    DialogWindow::CloseModalBody();
    EventManager::Send<UICommandEvent>(UICommandEvent{kClosedCommand});
}

void ScenePromptDialog::OnYes()
{
    m_confirmed = true;
    Finish();
}

void ScenePromptDialog::Finish()
{
    // The flag starts false, so calling Finish without OnYes counts as a no. The action runs
    // before Close, while the dialog has not yet been told to go.
    if (m_confirmed)
        YesAction();
    else
        NoAction();
    Close();
}

void ScenePromptDialog::YesAction()
{
    MenuSceneController* controller = MenuSceneController::Find();
    if (scene_prompt::InMenuMode() && controller != nullptr)
    {
        // Returning here keeps the hand-over from being followed by a second scene change below.
        controller->HandOver();
        return;
    }
    // The main menu through the loading screen (the loader saves the progress first).
    if (GameSession* session = GameSession::get_Instance(); session != nullptr)
        session->LoadFixedScene(true);
}

void ScenePromptDialog::NoAction()
{
    MenuSceneController* controller = MenuSceneController::Find();
    if (scene_prompt::InMenuMode() && controller != nullptr)
        controller->ReplayIntro();
}

void ScenePromptDialog::DestroySelf()
{
    TE::Object::Destroy(get_gameObject());
}

void ScenePromptDialog::RegisterClass(rt::Image* image)
{
    using S = ScenePromptDialog;
    // The two modal bodies are registered as virtual methods under the names OpenModal and
    // CloseModal, which differ from their C++ names.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<S, DialogWindow>(image, game::kGameNamespace, "ScenePromptDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_confirmed, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, OnDestroy)
        .method<&S::OpenModalBody>("OpenModal", V)
        .method<&S::CloseModalBody>("CloseModal", V)
        .TORVO_RT_METHOD(S, OnYes)
        .TORVO_RT_METHOD(S, Finish)
        .TORVO_RT_METHOD(S, YesAction)
        .TORVO_RT_METHOD(S, NoAction)
        .TORVO_RT_METHOD(S, DestroySelf);
}
