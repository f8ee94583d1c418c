// A level object that reacts to being hit: a collision of the chosen phase (begin, continue or end) with
// an object of the chosen layers, faster than a threshold and outside the cooldown since the last
// reaction, runs a list of effects at the contact point (pooled particles, a preset effect, the effect
// object's own particles, a spawned copy, a sound).
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Collision;
struct ContactPoint;
} // namespace TorvoEngine

struct CollisionEffectTrigger : GameBehaviour
{
    bool m_enabled;
    float m_lastTriggerTime;
    rt::List<int32_t>* m_actions;
    TorvoEngine::GameObject* m_effectObject;
    TorvoEngine::GameObject* m_sound;
    int32_t m_layerMask;
    float m_cooldown;
    bool m_allContacts;
    int32_t m_phase;
    float m_minimumSpeed;
    float m_depthOffset;

    // The actions of the list; other values are skipped.
    static constexpr int32_t kPooledParticles = 0;
    static constexpr int32_t kPresetEffect = 1;
    static constexpr int32_t kPlayParticles = 2;
    static constexpr int32_t kSpawnObject = 3;
    static constexpr int32_t kPlaySound = 4;
    // The phases.
    static constexpr int32_t kBegins = 0;
    static constexpr int32_t kContinues = 1;
    static constexpr int32_t kEnds = 2;

    void Ctor();
    bool get_Enabled() { return m_enabled; }
    // Also clears the last reaction's time, so the trigger may react at once.
    void set_Enabled(bool on);
    void OnCollisionEnter(TorvoEngine::Collision* collision) { HandleCollision(kBegins, collision); }
    void OnCollisionStay(TorvoEngine::Collision* collision) { HandleCollision(kContinues, collision); }
    void OnCollisionExit(TorvoEngine::Collision* collision) { HandleCollision(kEnds, collision); }
    void HandleCollision(int32_t phase, TorvoEngine::Collision* collision);
    // Whether the walk over the collision's contacts stops after this one.
    bool HandleContact(TorvoEngine::ContactPoint contact, TorvoEngine::Collision* collision);

    static void RegisterClass(rt::Image* image);
};
