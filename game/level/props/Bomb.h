// The bomb a bomb launcher fires from the vehicle: at start one impulse along its launcher's right axis,
// then a fuse; it explodes once, pushing every body in its sphere away with an impulse that falls off
// with distance (shared among the body's colliders in the sphere, smaller for light bodies), telling
// the objects that react to explosions, playing an effect and a sound, and hiding behind its prop's
// animation before it goes. A kind-1 game signal removes it at once.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct Renderer;
}

struct Bomb : GameBehaviour
{
    float m_explosionForce;
    float m_explosionRadius;
    float m_launchImpulse;
    float m_fuseTime;
    TorvoEngine::GameObject* m_explosionEffect;
    GameAction* m_exploded;
    bool m_hasExploded;
    TorvoEngine::Renderer* m_renderer;
    TorvoEngine::Vector3 m_launchDirection;

    // The game signal that removes every bomb.
    static constexpr int32_t kRemoveSignal = 1;
    // The effect plays this far toward the viewer.
    static constexpr float kEffectDepth = 12.0f;

    void Ctor() { GameBehaviour::Ctor(); }
    void Start();
    void OnDestroy();
    void OnSignal(GameSignal signal);
    void add_Exploded(GameAction* handler);
    void remove_Exploded(GameAction* handler);
    // Explodes at once; later calls do nothing.
    void Explode();
    // The push on a body root for a share of the force.
    void PushBody(TorvoEngine::GameObject* root, float share);
    rt::Iterator Fuse();
    rt::Iterator EndAnimation();
    void HideSelf();

    static void RegisterClass(rt::Image* image);
};
