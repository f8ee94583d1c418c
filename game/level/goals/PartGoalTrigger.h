// The goal of levels that ask for a particular kind of part: a trigger that reacts when a collider of
// the running vehicle enters, checks that a part of the required type belongs to the same vehicle, then
// reports the part type to the level, plays its animations, stops its particles and switches itself off
// (its collider off, its prop inactive). It reacts once.
#pragma once

#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct Collider;
struct ParticleSystem;
} // namespace TorvoEngine
struct BasePart;
struct LevelManager;
struct PropController;

struct PartGoalTrigger : GameBehaviour
{
    bool m_deactivated;
    PropController* m_prop;
    int32_t m_requiredPartType; // 0: the trigger never completes
    TorvoEngine::GameObject* m_animatedObject;
    TorvoEngine::GameObject* m_secondAnimatedObject;
    TorvoEngine::ParticleSystem* m_particles;
    bool m_reached;
    LevelManager* m_levelManager; // the scene's level manager when unset

    // A trigger tagged like the level's goal does not react to the level's props.
    static constexpr const char* kIgnoringTag = "GoalIgnoresProps";
    static constexpr const char* kIgnoredTag = "LevelProp";

    void Ctor() { GameBehaviour::Ctor(); }
    void OnTriggerEnter(TorvoEngine::Collider* other);
    // Whether the vehicle of the entering part holds a part of the type and reached the goal with it.
    // An entering part not connected to that part still counts when a part of the vehicle has the
    // entering part's assigned index, which the entering part itself always has.
    bool TryReachGoal(BasePart* entering, TorvoEngine::Collider* collider, int32_t type);
    void OnGoalPart(BasePart* part) { rt::Virtual<&PartGoalTrigger::OnGoalPartBody>(this, part); }
    void OnGoalPartBody(BasePart* part);
    // Off for good: its collider disabled, its prop inactive.
    void Deactivate();

    static void RegisterClass(rt::Image* image);

private:
    LevelManager* Level();
};
