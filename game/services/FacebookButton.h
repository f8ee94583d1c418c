// The social login button of the menus: a logged-out look (visual and label) or a logged-in look; a press
// opens the login dialog while logged out and the profile dialog (its action logs out) while logged in.
// The dialog prefabs are the game data's social login and profile dialogs, made on first use and kept.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameBehaviour.h"
#include "game/services/FacebookIntegration.h"
#include "game/ui/DialogWindow.h"

struct FacebookButton : GameBehaviour
{
    TorvoEngine::GameObject* m_loggedOutVisual;
    TorvoEngine::GameObject* m_loggedOutLabel;
    TorvoEngine::GameObject* m_loggedInVisual;
    TorvoEngine::GameObject* m_dialogHiddenObject;
    DialogWindow* m_loginDialog;
    DialogWindow* m_profileDialog;
    SocialEventHandler* m_onInitialized;
    SocialLoginHandler* m_onLoginFinished;
    SocialEventHandler* m_onLoggedOut;
    DialogNotification* m_onLoginDialogClosed;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    void OnDestroy();
    void OnFacebookInitialized();
    void SetLoggedOutLook(bool loggedOut);
    void OnLoginFinished(bool success);
    void OnLoggedOut();
    void OnPressed();
    void ShowLoginDialog();
    void ShowProfileDialog();
    void OnLoginDialogClosed();
    // Whether the logged-in look shows (tests and the sample's pilot).
    bool ShowsLoggedInLook();

    static void RegisterClass(rt::Image* image);

private:
    void Place(DialogWindow* dialog);
    DialogWindow* MakeDialog(TorvoEngine::GameObject* prefab);
};
