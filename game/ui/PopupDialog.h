// The popup component of the game's popups: two callbacks its buttons call (the first and the second
// choice).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/ui/DialogWindow.h"

struct PopupDialog : TorvoEngine::MonoBehaviour
{
    DialogNotification* m_firstCallback;
    DialogNotification* m_secondCallback;

    void Ctor() { MonoBehaviour::Ctor(); }
    void add_FirstCallback(DialogNotification* handler) { rt::EventAdd(m_firstCallback, handler); }
    void remove_FirstCallback(DialogNotification* handler) { rt::EventRemove(m_firstCallback, handler); }
    void add_SecondCallback(DialogNotification* handler) { rt::EventAdd(m_secondCallback, handler); }
    void remove_SecondCallback(DialogNotification* handler) { rt::EventRemove(m_secondCallback, handler); }
    // The buttons' choices: the callbacks of that choice, when any.
    void ChooseFirst()
    {
        if (m_firstCallback != nullptr)
            m_firstCallback->Invoke();
    }
    void ChooseSecond()
    {
        if (m_secondCallback != nullptr)
            m_secondCallback->Invoke();
    }

    static void RegisterClass(rt::Image* image);
};
