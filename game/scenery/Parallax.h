// The parallax background: layer sets found by tag, each placed every frame at its base x plus the
// driving object's horizontal travel times the layer's factor; custom layers registered by other code;
// and a decoration that drifts along its parent's x axis and wraps around.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"

struct ParallaxCustomLayer
{
    TorvoEngine::GameObject* layer;
    float factor;
};

// The world x of a layer object when it joined the parallax; every position is computed from it.
struct ParallaxLayerAnchor : TorvoEngine::MonoBehaviour
{
    float m_baseX;

    void Ctor() { MonoBehaviour::Ctor(); }
};

struct ParallaxBackground : TorvoEngine::MonoBehaviour
{
    static constexpr float kFactorA = 0.7f;
    static constexpr float kFactorB = 0.6f;
    static constexpr float kFactorC = 0.4f;
    static constexpr float kFactorD = 0.8f;
    static constexpr float kFactorForeground = -0.4f;
    static constexpr float kFactorFar = 1.0f;
    // Foreground objects at or below the reference height sink by this share of a rise.
    static constexpr float kForegroundSink = 0.2f;

    rt::Array<TorvoEngine::GameObject*>* m_setA;
    rt::Array<TorvoEngine::GameObject*>* m_setB;
    rt::Array<TorvoEngine::GameObject*>* m_setC;
    rt::Array<TorvoEngine::GameObject*>* m_setD;
    rt::Array<TorvoEngine::GameObject*>* m_foregroundSet;
    rt::Array<TorvoEngine::GameObject*>* m_farSet;
    float m_referenceHeight;
    rt::List<ParallaxCustomLayer>* m_customLayers;
    float m_offset;
    TorvoEngine::Vector3 m_lastPosition;

    void Ctor();
    void Start();
    void LateUpdate();
    void AddCustomLayer(ParallaxCustomLayer layer);
};

struct DriftingLayer : TorvoEngine::MonoBehaviour
{
    float m_speed; // along the local x axis, units per second; the sign is the direction
    float m_range; // half-width of the wrap range around the parent's x

    void Ctor();
    void Update();
};

void RegisterParallaxClasses(rt::Image* image);
