// The level end's indicator singleton: its highlight flag switches the display between state 3
// (resting) and state 2 (highlighted, its object shown).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct SoundEffectPlayer : TorvoEngine::MonoBehaviour
{
    bool m_highlight;
    int32_t m_displayState;

    static inline SoundEffectPlayer* s_instance = nullptr;

    void Ctor();
    void Awake() { s_instance = this; }
    void OnDestroy();
    static SoundEffectPlayer* get_Instance();
    void SetHighlight(bool value);
    bool get_Highlight() { return m_highlight; }
    int32_t get_DisplayState() { return m_displayState; }

    static void RegisterClass(rt::Image* image);
};
