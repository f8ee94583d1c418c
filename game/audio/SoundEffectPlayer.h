// The level end's indicator singleton: its highlight flag switches the display between state 3
// (resting) and state 2 (highlighted, its object shown).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct SoundEffectPlayer : TorvoEngine::MonoBehaviour
{
    bool m_highlight;
    int32_t m_displayState;
    // The counter sounds asked for: how many, and the last count and delay.
    int32_t m_counterSounds;
    int32_t m_lastCount;
    float m_lastDelay;

    static inline SoundEffectPlayer* s_instance = nullptr;

    void Ctor();
    void Awake() { s_instance = this; }
    void OnDestroy();
    static SoundEffectPlayer* get_Instance();
    void SetHighlight(bool value);
    // The counter's tick for the object, with the count reached and a delay (recorded; no clip yet).
    void PlayCounterSound(TorvoEngine::GameObject* object, int32_t count, float delay);
    bool get_Highlight() { return m_highlight; }
    int32_t get_DisplayState() { return m_displayState; }

    static void RegisterClass(rt::Image* image);
};
