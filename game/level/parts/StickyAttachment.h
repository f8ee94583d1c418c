// A flying rigid body that sticks to what it hits: to a moving body by a breakable joint, to anything
// static by freezing in place. Each fixed step it also casts a ray ahead along its direction of travel,
// so a fast body does not pass through a thin surface between two steps. The vehicle's joint motion
// controller reads its state and releases it.
#pragma once

#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct Collision;
struct Joint;
struct Rigidbody;
} // namespace TorvoEngine

struct StickyAttachment : GameBehaviour
{
    bool m_sticky; // its collider is a trigger exactly while this is false
    TorvoEngine::Rigidbody* m_body;
    TorvoEngine::Joint* m_joint;
    int32_t m_state;
    int32_t m_kind; // the break-force class of its joint

    static constexpr int32_t kFree = 0, kFrozen = 1, kJoined = 2;
    // Slower than this per fixed step, the collision message alone catches its hits.
    static constexpr float kMinRayLength = 0.1f;
    // The ray ignores the vehicle's own parts.
    static constexpr const char* kIgnoredLayer = "Parts";
    // The ray sticks to the ground and the level's props; collisions with run objects and the goal's
    // ignoring zone are not hits; the followed object (the vehicle) is not collided with after a hit.
    static constexpr const char* kRayTagA = "Dust";
    static constexpr const char* kRayTagB = "LevelProp";
    static constexpr const char* kIgnoredTagA = "RunObject";
    static constexpr const char* kIgnoredTagB = "GoalIgnoresProps";
    static constexpr const char* kFollowedTag = "Contraption";

    void Ctor();
    void Start();
    void FixedUpdate();
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    int32_t get_State() { return m_state; }
    void SetSticky(bool sticky);
    // Back to moving in the game's plane, without its joint, not sticky, free.
    void Release();
    // Free and sticky again at its parent's position (when it has a parent).
    void ResetToParent();
    void SetVisible(bool visible);
    // Joined to the body by a new joint of the vehicle's kind on the body's object (the old one goes).
    void AttachTo(TorvoEngine::Rigidbody* body);
    // The game data's break force of classes 0 to 4; 0 for any other class.
    static float BreakForceFor(int32_t kind);

    static void RegisterClass(rt::Image* image);

private:
    void Stop();
};
