// A level object that, while the level runs (state 6), gathers the collectible objects and bonus
// pickups within its radius (every half second) and pulls them toward itself by moving them: 8 units
// per second at its centre down to 3 at its radius and beyond. Gathered objects stay gathered, also out
// of range, while they exist. Carriable objects and bombs are never gathered. It shows the game data's
// attractor effect as a child while enabled.
#pragma once

#include "game/core/GameBehaviour.h"

struct ObjectAttractor : GameBehaviour
{
    float m_radius;
    float m_farSpeed;
    float m_nearSpeed;
    rt::List<TorvoEngine::GameObject*>* m_attracted;
    float m_lastScanTime;

    static constexpr int32_t kRunningState = 6;
    static constexpr float kScanInterval = 0.5f;

    void Ctor();
    void OnEnable();
    void OnDisable();
    void Update();
    void FixedUpdate();
    void OnDrawGizmos();
    // The pull speed of an object at distance d.
    float SpeedAt(float d);
    // Whether an object carries an attractable kind and no excluded kind.
    static bool IsAttractable(TorvoEngine::GameObject* object);

    static void RegisterClass(rt::Image* image);

private:
    bool LevelRunning();
    TorvoEngine::Transform* EffectChild();
};
