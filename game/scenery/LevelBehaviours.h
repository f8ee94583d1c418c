// Small components that level scenes place on objects: a black overlay that fades away and removes
// itself, a sprite animation replayed at random intervals, an announcement of the game mode, and a
// one-shot trigger with a static event.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"

struct GameAction;

struct LevelFadeOut : TorvoEngine::MonoBehaviour
{
    static constexpr float kSpeed = 10.0f; // progress per second

    float progress;
    TorvoEngine::Color targetColor;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Update();
};

struct RandomIntervalAnimation : TorvoEngine::MonoBehaviour
{
    float minimumInterval; // seconds
    float maximumInterval;
    float timeLeft;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void Update();
};

struct GameModeEventSender : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
};

struct OneShotEventTrigger : TorvoEngine::MonoBehaviour
{
    static inline GameAction* s_triggered = nullptr;
    static inline GameAction* s_noOp = nullptr;

    void Ctor() { MonoBehaviour::Ctor(); }
    static void ResetEvent();
    static void add_Triggered(GameAction* handler);
    static void remove_Triggered(GameAction* handler);
    void Trigger();
};

void RegisterLevelBehaviourClasses(rt::Image* image);
