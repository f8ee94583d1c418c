// The backend synchronisation component: the progress object carries one (added when the progress
// wakes); the backend integration writes its synchronisation state into it (1 while a
// synchronisation runs, 0 otherwise).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct BackendSyncComponent : TorvoEngine::MonoBehaviour
{
    int32_t m_state;

    void Ctor() { MonoBehaviour::Ctor(); }
    int32_t get_State() { return m_state; }
    void set_State(int32_t state) { m_state = state; }
    bool get_IsBusy() { return m_state == 1; }
    static void RegisterClass(rt::Image* image);
};
