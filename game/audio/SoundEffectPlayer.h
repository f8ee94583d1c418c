// The level end's indicator singleton: its highlight flag switches the display between state 3
// (resting) and state 2 (highlighted, its object shown). It also spawns bursts of effects: `Enable` makes
// its object live for them, and `Burst` places that many copies of its burst effect at random points
// within its radius around an object (each goes after its lifetime), then runs the caller's callback.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct GameAction;

struct SoundEffectPlayer : TorvoEngine::MonoBehaviour
{
    bool m_highlight;
    int32_t m_displayState;
    // The counter sounds asked for: how many, and the last count and delay.
    int32_t m_counterSounds;
    int32_t m_lastCount;
    float m_lastDelay;
    // The burst's effect prefab, the radius around the object, and each copy's lifetime in seconds.
    TorvoEngine::GameObject* m_burstEffect;
    float m_burstRadius;
    float m_burstLifetime;
    // Whether Enable ran, and the effects spawned by bursts so far.
    bool m_enabled;
    int32_t m_burstSpawned;

    static inline SoundEffectPlayer* s_instance = nullptr;

    void Ctor();
    void Awake() { s_instance = this; }
    void OnDestroy();
    static SoundEffectPlayer* get_Instance();
    void SetHighlight(bool value);
    // The counter's tick for the object, with the count reached and a delay (recorded; no clip yet).
    void PlayCounterSound(TorvoEngine::GameObject* object, int32_t count, float delay);
    void Enable();
    // The number of effects spawned (0 without an effect prefab, a live object or a positive count); the
    // callback runs once in every case.
    int32_t Burst(TorvoEngine::GameObject* around, int32_t count, GameAction* done);
    bool get_Highlight() { return m_highlight; }
    int32_t get_DisplayState() { return m_displayState; }

    static void RegisterClass(rt::Image* image);
};
