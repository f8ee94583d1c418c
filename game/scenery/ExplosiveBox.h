// A level prop that explodes once when hit hard enough: every body within its radius is pushed away
// with an impulse shared out over the parts of the object it belongs to, nearby explosion reactors are
// told, a pooled effect and a sound play, a stored explosion counter feeds three achievements, and the
// box hands over to its child prop's animation and removes itself.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct Collision;
struct GameObject;
} // namespace TorvoEngine
struct PropController;

struct ExplosiveBox : GameBehaviour
{
    float m_power;
    float m_radius;
    float m_triggerSpeed;
    TorvoEngine::GameObject* m_effectPrefab;
    bool m_exploded;

    // Nearer than this a body is pushed as if at this distance.
    static constexpr float kMinDistance = 1.0f;
    // Light bodies get a share: below the first mass their mass, below the second their mass over it.
    static constexpr float kLightMass = 0.1f;
    static constexpr float kMediumMass = 0.4f;
    // The effect plays this far toward the viewer.
    static constexpr float kEffectDepth = 12.0f;
    static constexpr const char* kExplosionCounterKey = "ExplosiveBoxesExploded";
    static constexpr const char* kAchievementKeys[3] = {"box_blaster_1", "box_blaster_2", "box_blaster_3"};

    void Ctor() { GameBehaviour::Ctor(); }
    // The collision message: an impact strictly faster than the trigger speed explodes the box.
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    void Explode();
    // The first object up from `object` (itself included) that has a rigid body, or null.
    static TorvoEngine::GameObject* FindBodyRoot(TorvoEngine::GameObject* object);
    // `count` plus the vehicle parts in the object and its children, depth first.
    static int32_t CountParts(TorvoEngine::GameObject* object, int32_t count);
    void ApplyImpulse(TorvoEngine::GameObject* target, float share);
    // The explosion's centre: the box's body pose (its position without a body).
    TorvoEngine::Vector3 Centre();
    // The impulse on a body of the mass at the distance for a share of the power.
    static float ImpulseStrength(float power, float share, float distance, float mass);
    static void CountExplosion();
    rt::IEnumerator* ExplodeRoutine();
    // The child prop's completion: the box's game object goes (with the prop under it).
    void OnPropActivated();

    static void RegisterClass(rt::Image* image);
};

// The removal: with a child prop the box's renderer stays off, the prop plays and the box goes when it
// reports completion (or when the wait ends); without one the box goes at once.
struct ExplosiveBoxRoutine : rt::Object
{
    ExplosiveBox* m_box;
    PropController* m_prop;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};
