// Two physics components of level objects. ProximityActivator keeps the bodies under its object frozen
// and asleep from the start of the vehicle's run (interface command 2) until a part of the running
// vehicle (its driver, part type 10, unless a target is set) comes nearer than a squared distance;
// then the bodies get their own constraints back and wake, once by default or every time the target
// comes back in range. RotationAxisLock keeps its object's local rotation from drifting about the axes
// whose rotation its rigid body has frozen.
#pragma once

#include "engine/scripting/api/math/Quaternion.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct Rigidbody;
}

struct ProximityActivator : GameBehaviour
{
    float m_sqrActivationDistance;
    bool m_wakeOnce;
    TorvoEngine::Transform* m_watchedTarget;
    rt::Array<TorvoEngine::Rigidbody*>* m_bodies;
    rt::Array<int32_t>* m_savedConstraints;
    bool m_frozen;

    // The interface command of the run's start, and the constraints that hold a body still.
    static constexpr int32_t kRunStartCommand = 2;
    static constexpr int32_t kFreezeAll = 126;
    static constexpr int32_t kTargetPartType = 10;

    void Ctor();
    void OnEnable();
    void OnDisable();
    void Update() { CheckProximity(); }
    void OnUiEvent(UICommandEvent event);
    void FreezeAll();
    void Unfreeze();
    void FindTarget();
    void CheckProximity();

    static void RegisterClass(rt::Image* image);
};

struct RotationAxisLock : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Rigidbody* m_body;
    TorvoEngine::Quaternion m_startRotation;

    // Rotation constraint bits of the rigid body about x, y and z.
    static constexpr int32_t kFreezeRotationX = 0x10;
    static constexpr int32_t kFreezeRotationY = 0x20;
    static constexpr int32_t kFreezeRotationZ = 0x40;

    void Start();
    void Update();
    // The rotation kept: each component whose axis is frozen from the start rotation, the others and w
    // from the current one (written as they stand, not renormalised).
    static TorvoEngine::Quaternion Locked(TorvoEngine::Quaternion start, TorvoEngine::Quaternion current,
                                          int32_t constraints);

    static void RegisterClass(rt::Image* image);
};

void RegisterProximityClasses(rt::Image* image);
