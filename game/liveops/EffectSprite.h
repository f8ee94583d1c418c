// The component of a single-instance effect (the three the effect manager keeps): playing shows the
// effect's renderer and runs the effect's own timing, which hides the renderer again once the effect's
// time has passed. What the effect draws is its object's own renderer; the component only shows and times it.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Coroutine.h"

struct EffectSprite : TorvoEngine::MonoBehaviour
{
    // Seconds the effect shows once played.
    float m_duration;
    // Seconds shown so far in the current play.
    float m_elapsed;

    void Ctor();
    // Enables the renderer of the effect's object and starts the effect's timing.
    void Play();
    rt::Iterator RunTiming();

    static void RegisterClass(rt::Image* image);
};
