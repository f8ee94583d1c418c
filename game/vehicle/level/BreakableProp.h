// A level prop with a rigid body that the vehicle can break: it rests (kinematic) while the vehicle is
// built, gets its physics when the run starts, and breaks on a hard enough impact, on the touch of a
// configured kind of object, or once the joint that pins it is gone: its effect and sound play,
// neighbouring props may break with it, and it leaves the play area. Back in building it returns to
// the pose, hinge and pinning joint it had when it was set up. Impacts that do not break it play
// sounds whose loudness follows their strength.
#pragma once

#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Joints.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Collider;
struct Collision;
struct ParticleSystem;
struct PhysicMaterial;
} // namespace TorvoEngine

// Every setting of a hinge joint, captured and written back whole.
struct HingeJointSettings : rt::Object
{
    TorvoEngine::Rigidbody* m_connectedBody;
    TorvoEngine::Vector3 m_anchor;
    TorvoEngine::Vector3 m_axis;
    TorvoEngine::Vector3 m_connectedAnchor;
    bool m_autoConfigureConnectedAnchor;
    bool m_useMotor;
    TorvoEngine::JointMotor m_motor;
    bool m_useSpring;
    TorvoEngine::JointSpring m_spring;
    bool m_useLimits;
    TorvoEngine::JointLimits m_limits;
    float m_breakForce;
    float m_breakTorque;
    bool m_enableCollision;
    bool m_enablePreprocessing;

    // Reads the settings of the hinge, the collision and preprocessing flags only when asked; writes
    // them all back in the order that keeps a connected anchor written after the auto-configure flag.
    void CaptureFrom(TorvoEngine::HingeJoint* hinge, bool withFlags);
    void ApplyTo(TorvoEngine::HingeJoint* hinge);

    static void RegisterClass(rt::Image* image);
};

struct BreakableProp : GameBehaviour
{
    float m_breakThreshold;
    bool m_breakOnFirstKind;
    bool m_breakOnSecondKind;
    bool m_chainBreak;
    TorvoEngine::ParticleSystem* m_breakEffect;
    bool m_heldByJoint;
    bool m_kinematicAtRest;
    int32_t m_impactSoundKind;
    bool m_playBreakSound;
    bool m_savedKinematic;
    TorvoEngine::Vector3 m_savedLocalPosition;
    TorvoEngine::Quaternion m_savedLocalRotation;
    float m_lastImpactSoundTime;
    TorvoEngine::FixedJoint* m_holdJoint;
    HingeJointSettings* m_hingeSettings;
    TorvoEngine::HingeJoint* m_hinge;
    TorvoEngine::Transform* m_transform;
    rt::List<TorvoEngine::Collider*>* m_sourceColliders;
    rt::List<TorvoEngine::Transform*>* m_colliderCopies;
    int32_t m_copyLayer;
    TorvoEngine::PhysicMaterial* m_copyMaterial;
    bool m_broken;
    bool m_makeColliderCopies;
    int32_t m_lastGameState;
    bool m_initialised;

    // Impacts: sounds at most every 0.25 s, light above 2.5 at (s - 2) x 0.125, heavy above 8.
    static constexpr float kSoundInterval = 0.25f;
    static constexpr float kLightImpact = 2.5f;
    static constexpr float kHeavyImpact = 8.0f;
    // Neighbours within this radius break along; a broken prop waits this far below the level.
    static constexpr float kChainRadius = 2.0f;
    static constexpr float kOutOfPlay = 1000.0f;
    // The game's data for the prop: layers, the copy material and the copies' name prefix.
    static constexpr const char* kCopyLayer = "PropColliderCopy";
    static constexpr const char* kHeldLayer = "HeldProp";
    static constexpr const char* kSkippedLayerA = "IgnoreProps";
    static constexpr const char* kSkippedLayerB = "Ignore Raycast";
    static constexpr const char* kCopyMaterialPath = "Physics/PropCopyMaterial";
    static constexpr const char* kCopyPrefix = "ColliderCopy";

    void Ctor();
    void Awake();
    void Start();
    void OnDestroy();
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    void OnTriggerEnter(TorvoEngine::Collider* other);
    void OnGameStateChanged(GameStateChangedEvent event);

    void Initialize();
    void SaveState();
    void StartReset();
    void ReturnToRest();
    void ActivatePhysics();
    void RestorePose();
    void RestoreJoints();
    void RestoreBreakEffect();
    void RebuildColliderCopies();
    void Break(float strength);
    void PlayImpactSound(TorvoEngine::Collision* collision);
    void PlayBreakSound();
    rt::Iterator ResetRoutine();
    bool get_IsBroken() { return m_broken; }

    // The largest dot product of the relative velocity with a contact normal, from 0; the contact
    // point that gave it (zero when none did).
    static float ImpactStrength(TorvoEngine::Collision* collision, TorvoEngine::Vector3* point);

    static void RegisterClass(rt::Image* image);

private:
    TorvoEngine::Rigidbody* Body();
    void SetKinematic(bool on);
};

void RegisterBreakablePropClasses(rt::Image* image);
