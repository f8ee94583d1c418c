// The dialog base as far as the level's dialogs use it: open and closed state with its closed
// notification, the start-up set-up, and one registered handler that the dialog's button calls. Open
// and close are virtual (dialogs add their own steps); a modal open holds an input lock until the
// dialog closes.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"

struct DialogNotification : rt::TypedDelegate<void()>
{
};

struct DialogWindow : TorvoEngine::MonoBehaviour
{
    bool m_isOpen;
    bool m_awake;
    DialogNotification* m_closed;
    DialogNotification* m_handler;
    DialogNotification* m_opened;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake() { m_awake = true; }
    bool m_isModal;

    void Open() { rt::Virtual<&DialogWindow::OpenBody>(this); }
    void OpenBody()
    {
        m_isOpen = true;
        if (m_opened != nullptr)
            m_opened->Invoke();
    }
    void Close() { rt::Virtual<&DialogWindow::CloseBody>(this); }
    void CloseBody();
    // Registers the dialog with the input locks (once until it closes), then opens it.
    void OpenModal();
    void HoldInputLock();
    void add_Closed(DialogNotification* handler) { m_closed = rt::Combine(m_closed, handler); }
    void remove_Closed(DialogNotification* handler) { m_closed = rt::Remove(m_closed, handler); }
    void add_Opened(DialogNotification* handler) { m_opened = rt::Combine(m_opened, handler); }
    void remove_Opened(DialogNotification* handler) { m_opened = rt::Remove(m_opened, handler); }
    void RegisterHandler(DialogNotification* handler) { m_handler = rt::Combine(m_handler, handler); }
    void RemoveHandler(DialogNotification* handler) { m_handler = rt::Remove(m_handler, handler); }
    // The dialog's button: calls the registered handler, when there is one.
    void Press();

    static void RegisterClass(rt::Image* image);
};

// A dialog that registers one handler of its own when it wakes.
struct ListenerDialog : DialogWindow
{
    int32_t m_pressCount;

    void Ctor() { DialogWindow::Ctor(); }
    void Awake();
    void OnPressed() { ++m_pressCount; }
    void RemoveHandler();

    static void RegisterClass(rt::Image* image);
};
