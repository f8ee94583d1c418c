// The level's prop director, as far as the parts that switch it reach: the one director of the scene and
// its mode, which a director-mode part switches on and off.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct LevelPropDirector : TorvoEngine::MonoBehaviour
{
    static inline LevelPropDirector* s_instance = nullptr;
    bool m_mode;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_mode = false;
    }
    void Awake() { s_instance = this; }
    void OnDestroy();
    // The scene's director, or null.
    static LevelPropDirector* get_Instance();
    bool get_Mode() { return m_mode; }
    void ToggleMode() { m_mode = !m_mode; }

    static void RegisterClass(rt::Image* image);
};
