// The backend synchronisation component: the progress object carries one (added when the progress
// wakes); the backend integration writes its synchronisation state into it (1 while a
// synchronisation runs, 0 otherwise). It forwards to the cloud progress sync: the state reads 1 while
// the sync waits for the backend's records, and setting 0 stops that wait (the start-up gives up on it).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct BackendSyncComponent : TorvoEngine::MonoBehaviour
{
    int32_t m_state;

    void Ctor() { MonoBehaviour::Ctor(); }
    int32_t get_State();
    void set_State(int32_t state);
    bool get_IsBusy() { return get_State() == 1; }
    static void RegisterClass(rt::Image* image);
};
