// The base of level objects taken (or broken) once per run: collected, it plays its effect and the collect
// sound where it is, sends ObjectCollectedEvent and hides (renderers and colliders off, its body
// kinematic) instead of going, so that a restart brings it back where it started. Derived classes decide
// when to collect.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Collider;
struct Renderer;
} // namespace TorvoEngine

struct CollectibleObject : GameBehaviour
{
    TorvoEngine::GameObject* m_effectPrefab;
    bool m_collected;
    bool m_hidden;
    TorvoEngine::Vector3 m_startPosition;
    TorvoEngine::Renderer* m_ownRenderer;
    rt::List<TorvoEngine::Renderer*>* m_childRenderers;
    TorvoEngine::Collider* m_ownCollider;
    rt::List<TorvoEngine::Collider*>* m_childColliders;

    // The level's state in which nothing is collected any more (the run is over).
    static constexpr int32_t kCompletedState = 8;

    void Ctor() { GameBehaviour::Ctor(); }
    // The start position, the own renderer and collider and those of each direct child (one entry per
    // child, empty when the child has none).
    void CacheParts();
    bool get_IsCollected() { return m_collected; }
    bool get_IsHidden() { return m_hidden; }
    void SetHidden(bool hidden);
    void SetChildrenHidden(bool hidden);
    void Collect();
    // Back where it started (its rotation as it is), not collected, shown.
    void ResetObject();

    static void RegisterClass(rt::Image* image);
};
