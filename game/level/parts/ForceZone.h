// An area that pushes what enters it: wind in one direction, a pull toward a point, a push that
// swells and fades with time, or a bumper that bounces objects away. It keeps the objects inside its
// trigger and applies its force to their rigid bodies on every physics step.
#pragma once

#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct Collider;
struct Collision;
} // namespace TorvoEngine

struct ForceZone : GameBehaviour
{
    bool m_flagA;
    float m_valueA;
    float m_strength;
    float m_angle;
    int32_t m_pulseMode;
    bool m_flagB;
    bool m_distanceFalloff;
    int32_t m_filterMode;
    rt::List<rt::String*>* m_componentTypes;
    rt::List<TorvoEngine::GameObject*>* m_inside;
    TorvoEngine::Vector3 m_centreOffset;
    int32_t m_kind;

    // Kinds of zone.
    static constexpr int32_t kDirectional = 0;
    static constexpr int32_t kPull = 1;
    static constexpr int32_t kPulsing = 2;
    static constexpr int32_t kBumper = 3;
    // Filter modes: admit objects with one of the listed component types, or lacking one.
    static constexpr int32_t kFilterHasOne = 0;
    static constexpr int32_t kFilterLacksOne = 1;

    void Ctor();
    void OnTriggerEnter(TorvoEngine::Collider* other);
    void OnTriggerExit(TorvoEngine::Collider* other);
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    void FixedUpdate();

    // The unit direction at `angle` degrees from the world x axis toward the world y axis.
    static TorvoEngine::Vector3 Direction(float angle);

    static void RegisterClass(rt::Image* image);

private:
    bool Admits(TorvoEngine::GameObject* object);
};
