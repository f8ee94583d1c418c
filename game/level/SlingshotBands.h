// The two elastic bands of a slingshot prop and its pouch: the launcher on the same prop sets a pull offset
// while the player aims, fires and re-arms; between its updates the bands spring back toward rest. The
// bands are two line renderers (the prop's local space) from fixed anchors to the pouch.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct LineRenderer;
struct Material;
} // namespace TorvoEngine

struct SlingshotBands : GameBehaviour
{
    TorvoEngine::Material* m_bandMaterial;
    TorvoEngine::LineRenderer* m_bandFront;
    TorvoEngine::LineRenderer* m_bandBack;
    TorvoEngine::GameObject* m_pouch;
    TorvoEngine::Vector3 m_pouchRest;
    TorvoEngine::Vector3 m_pull;
    bool m_fired;

    static constexpr const char* kPouchName = "Pouch";
    static constexpr const char* kFrontBandName = "BandFront";
    static constexpr const char* kBackBandName = "BandBack";
    static constexpr TorvoEngine::Vector3 kFrontAnchor{0.47f, 2.23f, -0.012f};
    static constexpr TorvoEngine::Vector3 kBackAnchor{-0.57f, 2.2f, -0.38f};
    static constexpr float kBandWidth = 0.25f;
    // A pull springs back by this factor a frame until its squared length is at most kRestSquared.
    static constexpr float kSpringBack = 0.95f;
    static constexpr float kRestSquared = 0.0001f;

    void Ctor();
    void Start();
    void Update();
    // Moves the bands' far ends and the pouch to rest + offset, and turns the pouch along the pull (near
    // rest, while ready, turned back toward no rotation).
    void SetPull(TorvoEngine::Vector3 offset);
    bool IsReady() { return !m_fired; }
    void Fire();
    void Rearm() { m_fired = false; }

    static void RegisterClass(rt::Image* image);
};
