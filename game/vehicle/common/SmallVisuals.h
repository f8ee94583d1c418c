// Two small behaviours that animate scene objects without physics: a spinner that turns its object
// steadily in real time, whatever the game's time scale, and a piece of debris thrown along a straight
// path with a spin, which sounds when launched and is gone after its lifetime.
#pragma once

#include "game/core/GameBehaviour.h"

struct RealtimeSpinner : TorvoEngine::MonoBehaviour
{
    float m_degreesPerSecond;
    float m_lastRealtime;

    void Ctor();
    // Turns about the back axis by the real time since the last update (since start-up the first time).
    void Update();

    static void RegisterClass(rt::Image* image);
};

struct FlyingDebris : GameBehaviour
{
    bool m_launched;
    TorvoEngine::Vector3 m_velocity;
    float m_lifetime;
    float m_spin;

    void Launch(float x, float y, float z, float spin, float lifetime);
    // Moves by the velocity and a gravity step that never adds to the velocity, spins, and is destroyed
    // once the lifetime has run out.
    void Update();

    static void RegisterClass(rt::Image* image);
};

void RegisterSmallVisualClasses(rt::Image* image);
