// The game's readiness singleton: its ready flag, set once its scene object has started.
#pragma once

#include "game/core/Singleton.h"

struct GameReadyState : Singleton<GameReadyState>
{
    bool m_isReady;

    void Ctor() { Singleton<GameReadyState>::Ctor(); }
    void Awake() { SetAsPersistentInstance(); }
    void Start() { m_isReady = true; }
    bool get_IsReady() { return m_isReady; }
    // Whether the instance exists and is ready.
    static bool IsGameReady()
    {
        GameReadyState* state = get_Instance();
        return state != nullptr && state->m_isReady;
    }

    static void RegisterClass(rt::Image* image);
};
