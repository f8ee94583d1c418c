// Arrows on the edge of the HUD view for the level's secondary collectibles while they are outside the
// main camera's view: each points at its item from the HUD anchor and draws a ring whose arc grows with
// the item's distance beyond the view edge. An indicator retires for good once its item is collected,
// gone or fallen out of the level.
#pragma once

#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct LineRenderer;
}
struct SecondaryCollectible;
struct OffscreenIndicator;

struct OffscreenIndicatorManager : GameBehaviour
{
    TorvoEngine::GameObject* m_indicatorPrefab;
    rt::Array<SecondaryCollectible*>* m_targets;
    rt::Array<OffscreenIndicator*>* m_indicators;

    void Ctor()
    {
        GameBehaviour::Ctor();
        m_indicatorPrefab = nullptr;
        m_targets = nullptr;
        m_indicators = nullptr;
    }
    // Clears its children, then one indicator per target, made one depth step apart.
    void Start();
    void Update();

    static void RegisterClass(rt::Image* image);
};

struct OffscreenIndicator : TorvoEngine::MonoBehaviour
{
    SecondaryCollectible* m_target;
    TorvoEngine::GameObject* m_anchor;
    float m_edgeOffset;
    float m_halfWidth;
    float m_halfHeight;
    bool m_retired;
    TorvoEngine::LineRenderer* m_ring;
    float m_ringFraction;
    float m_maxDistance;

    static constexpr const char* kAnchorTag = "HudCenter";
    static constexpr const char* kRingChild = "Ring";
    static constexpr float kFallenY = -20.0f;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_target = nullptr;
        m_anchor = nullptr;
        m_edgeOffset = 0.0f;
        m_halfWidth = m_halfHeight = 0.0f;
        m_retired = false;
        m_ring = nullptr;
        m_ringFraction = 0.0f;
        m_maxDistance = 50.0f;
    }
    // The HUD view's half extents (half height 10) and the ring.
    void Awake();
    void Update();
    bool IsTargetVisible();
    void Hide();
    void Show();
    void Retire();
    bool TargetGone();
    void UpdatePlacement();
    void DrawRing(float fraction);

    static void RegisterClass(rt::Image* image);
};
