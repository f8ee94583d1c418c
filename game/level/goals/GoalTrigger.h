// The level's goal: a trigger that recognises the driver part (or a part travelling with it) of the
// running vehicle and completes the level once; its variant waits for a part of type 45; and an
// object that a type-45 part knocks out of the level.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct Collider;
struct Collision;
struct Material;
struct ParticleSystem;
struct Transform;
} // namespace TorvoEngine
struct BasePart;
struct Contraption;
struct LevelManager;
struct PropController;

struct GoalTrigger : GameBehaviour
{
    int32_t m_secondPartType; // 0: none
    bool m_flagA;
    bool m_reached;
    TorvoEngine::GameObject* m_animatedObject;
    TorvoEngine::Material* m_material;
    TorvoEngine::GameObject* m_marker;
    TorvoEngine::Vector3 m_markerStart;
    PropController* m_propController;
    TorvoEngine::ParticleSystem* m_particles;
    bool m_done;
    LevelManager* m_levelManager;
    bool m_listening;

    // A trigger tagged kIgnoringTag does not react to colliders tagged kIgnoredTag.
    static constexpr const char* kIgnoringTag = "GoalIgnoresProps";
    static constexpr const char* kIgnoredTag = "LevelProp";
    // A same-group part closer than this to the required part counts as carrying it.
    static constexpr float kGroupReach = 2.5f;
    static constexpr int32_t kDriverType = 10;

    void Ctor();
    void OnEnable();
    void OnDisable();
    // Listens to the game states once, however often it is enabled and started.
    void Listen();
    void Start();
    void Update();
    void OnTriggerEnter(TorvoEngine::Collider* other);
    // The entry with the required type and, when set, the second required type instead.
    void HandleEntry(TorvoEngine::Collider* other, int32_t requiredType, int32_t secondType);
    bool CheckPart(BasePart* entering, TorvoEngine::Collider* collider, int32_t requiredType);
    void OnStateEvent(GameStateChangedEvent event);
    // Virtual: the reach hook and the reset hook of each kind of goal.
    void OnPartReached(BasePart* part) { rt::Virtual<&GoalTrigger::OnPartReachedBody>(this, part); }
    void OnPartReachedBody(BasePart* part);
    void ResetGoal() { rt::Virtual<&GoalTrigger::ResetGoalBody>(this); }
    // Back to building: the goal opens again for the next run (not reached, not done, its collider and
    // prop on).
    void ResetGoalBody();
    void MarkReached();

    static BasePart* FindPartOfCollider(TorvoEngine::Collider* collider);
    static void DisableRecursively(TorvoEngine::Transform* transform);

    bool get_FlagA() { return m_flagA; }
    bool get_Reached() { return m_reached; }
    TorvoEngine::GameObject* get_Extra() { return m_marker; }
    void set_Extra(TorvoEngine::GameObject* marker) { m_marker = marker; }

    static void RegisterClass(rt::Image* image);

private:
    LevelManager* Level();
    Contraption* Running();
};

// The goal that waits for a part of type 45.
struct AltGoalTrigger : GoalTrigger
{
    static constexpr int32_t kRequiredType = 45;
    void Ctor() { GoalTrigger::Ctor(); }
    void OnTriggerEnter(TorvoEngine::Collider* other) { HandleEntry(other, kRequiredType, 0); }
    static void RegisterClass(rt::Image* image);
};

// An object that a type-45 part knocks away: its companion's particles play where it was and the
// object drops 1000 units below the level.
struct VanishOnPartHit : GameBehaviour
{
    TorvoEngine::Component* m_body;      // the rigid body, cached when it wakes
    TorvoEngine::Component* m_companion; // holds the particle system
    static constexpr int32_t kHitterType = 45;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    static void RegisterClass(rt::Image* image);
};

// The goal's burst: the particle system on this object plays once each time a goal completes the level
// (the goal then sends ObjectTriggeredEvent), so the arrival is seen. It listens only while enabled.
struct GoalBurst : GameBehaviour
{
    void Ctor() { GameBehaviour::Ctor(); }
    void OnEnable();
    void OnDisable();
    void OnGoalReached(ObjectTriggeredEvent event);
    static void RegisterClass(rt::Image* image);
};

// A game behaviour that holds two component references for the goal's objects.
struct GoalComponentHolder : GameBehaviour
{
    TorvoEngine::Component* m_first;
    TorvoEngine::Component* m_second;
    void Ctor() { GameBehaviour::Ctor(); }
    TorvoEngine::Component* get_First() { return m_first; }
    TorvoEngine::Component* get_Second() { return m_second; }
    static void RegisterClass(rt::Image* image);
};
