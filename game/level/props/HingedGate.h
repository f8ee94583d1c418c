// A level gate: a leaf on a hinge joint that swings open or shut when the switch of the same id is
// pressed or released. The leaf is driven by a torque about the forward axis while it moves, snaps to
// its exact open or closed rotation within one degree of the goal, and is frozen (kinematic) while it
// rests so that the vehicle's impacts do not make it wobble.
#pragma once

#include "engine/scripting/api/math/Quaternion.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct HingeJoint;
struct Rigidbody;
struct Transform;
} // namespace TorvoEngine

struct HingedGate : GameBehaviour
{
    int32_t m_switchId;
    float m_openAngle;
    bool m_startsOpen;
    float m_torqueFactor;
    TorvoEngine::Transform* m_leaf;
    TorvoEngine::Rigidbody* m_leafBody;
    TorvoEngine::Quaternion m_closedRotation;
    TorvoEngine::Quaternion m_openRotation;
    TorvoEngine::HingeJoint* m_hinge;
    int32_t m_motion;

    // Motions.
    static constexpr int32_t kResting = 0;
    static constexpr int32_t kOpening = 1;
    static constexpr int32_t kClosing = 2;
    // The child that swings.
    static constexpr const char* kLeafName = "Leaf";
    // The leaf snaps to its goal within this many degrees.
    static constexpr float kSnapAngle = 1.0f;

    void Ctor();
    void Start();
    void OnDestroy();
    void FixedUpdate();
    void OnSwitchPressed(SwitchPressedEvent event);
    void OnSwitchReleased(SwitchReleasedEvent event);
    int32_t get_Motion() { return m_motion; }

    static void RegisterClass(rt::Image* image);
};
