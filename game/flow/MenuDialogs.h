// The menus' small dialogs: the quit confirmation, the social-network login offer and the account
// dialog with its invitation badge.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct TextMesh;
}

struct QuitNotification : rt::TypedDelegate<void()>
{
};

// Shown before the application quits: the game state is held at 0 while it is visible.
struct QuitPopup : TorvoEngine::MonoBehaviour
{
    QuitNotification* m_closed;

    void Ctor() { MonoBehaviour::Ctor(); }
    void add_Closed(QuitNotification* handler) { m_closed = rt::Combine(m_closed, handler); }
    void remove_Closed(QuitNotification* handler) { m_closed = rt::Remove(m_closed, handler); }
    void OnEnable();
    // Back to state 1, except in the scene where the popup leaves the game held.
    void OnDisable();
    void Close();
    void Quit();

    static void RegisterClass(rt::Image* image);
};

// Offers the social-network login: a loading overlay while it runs, then the success or failure
// texts.
struct SocialLoginDialog : DialogWindow
{
    rt::Array<TorvoEngine::TextMesh*>* m_titleTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_bodyTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_buttonTexts;
    rt::String* m_promptTitle;
    rt::String* m_promptBody;
    rt::String* m_promptButton;
    rt::String* m_successTitle;
    rt::String* m_successBody;
    rt::String* m_successButton;
    rt::String* m_failureTitle;
    rt::String* m_failureBody;
    rt::String* m_failureButton;
    TorvoEngine::GameObject* m_promptPanel;
    TorvoEngine::GameObject* m_resultPanel;
    bool m_busy;

    void Ctor() { DialogWindow::Ctor(); }
    void Awake();
    void OnDestroy();
    // The modal open: in front of the main camera, the prompt panel and texts.
    void OpenBody();
    void OnConfirm();
    void OnLoginResult(bool success);
    void OnLoginClosed();
    void WriteTexts(rt::String* title, rt::String* body, rt::String* button);

    static void RegisterClass(rt::Image* image);
};

// Shows the online player's identifier and holds the game state at 0 while open; its badge invites
// players who are not logged in to the social network, until the dialog was opened once in the run.
struct AccountDialog : DialogWindow
{
    TorvoEngine::TextMesh* m_accountText;
    TorvoEngine::GameObject* m_badge;

    static inline bool s_badgeSeen = false;

    void Ctor() { DialogWindow::Ctor(); }
    void Awake();
    void OnDestroy();
    void OpenModal();
    void OpenBody();
    void CloseBody();
    void RefreshAccountText(PlayerProfileChangedEvent* event);

    static void RegisterClass(rt::Image* image);
};
