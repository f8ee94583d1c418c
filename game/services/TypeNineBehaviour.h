// The component that parts of type 9 carry: ready while it is not busy.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct TypeNineBehaviour : TorvoEngine::MonoBehaviour
{
    bool m_busy;

    void Ctor() { MonoBehaviour::Ctor(); }
    bool IsReady() { return !m_busy; }
    static void RegisterClass(rt::Image* image);
};
