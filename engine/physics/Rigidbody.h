#pragma once
// Rigidbody (class 54): a moving body of the 3D scene. It owns one dynamic kit actor and keeps the
// engine-side copy of its settings. The actor is replaced, never edited, whenever the body goes into
// or out of the scene; its colliders then move to the next body up the hierarchy or to static actors.
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/objects/Component.h"
#include "engine/physics/PhysicsManager.h"

struct MessageData;

class Rigidbody : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Rigidbody, Torvo::Component, 54)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    enum Constraints : int32_t
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
        kFreezePosition = 14,
        kFreezeRotation = 112
    };
    // The scripting API's force modes; 3 and 4 act as force.
    enum ForceMode : int32_t
    {
        kForce = 0,
        kImpulse = 1,
        kVelocityChange = 2,
        kAcceleration = 5
    };

    Rigidbody(MemoryLabel label, CreationRegistration mode);
    ~Rigidbody() override;

    void Reset() override;
    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void CleanupBeforeDestroy() override;
    void Deactivate(int32_t deactivationMode) override;
    // The game object's supported-message mask changed.
    void WantedMessageFlagsChanged(uint32_t mask) override { SupportedMessagesDidChange(mask); }
    void SupportedMessagesDidChange(uint32_t mask);

    // Makes sure the body has an actor in (true) or out of (false) the scene.
    void Create(bool inScene);
    void ReleaseActor(bool reattachColliders);
    void UpdateMassDistribution();
    void ApplyConstraints();
    void UpdateInterpolationNode();

    void SetMass(float mass);
    float GetMass() const;
    void SetDrag(float drag);
    float GetDrag() const;
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetUseGravity(bool use);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int32_t constraints);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetInterpolation(int32_t interpolation);
    int32_t GetInterpolation() const { return m_Interpolate; }
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetSolverIterations(int32_t count);
    int32_t GetSolverIterations() const;
    void SetSolverVelocityIterations(int32_t count);
    int32_t GetSolverVelocityIterations() const;
    void SetCenterOfMass(const Vector3f& centre);
    Vector3f GetCenterOfMass() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetPosition(const Vector3f& position);
    Vector3f GetPosition() const;
    void SetRotation(const Quaternionf& rotation);
    Quaternionf GetRotation() const;
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void SetKinematicTargetPosition(const Vector3f& position);
    void SetKinematicTargetRotation(const Quaternionf& rotation);
    void FetchPoseFromTransform();
    // The same, for a body whose actor may be at the transform's pose already (a joint being set up
    // on it): a pose that is there to the bit is not set again, which would only refresh the same
    // broadphase bounds; the body is woken either way.
    void FetchPoseFromTransformIfMoved();
    // Body transforms were written without their messages (the physics manager's pose write-back).
    static void TransformsMovedSilently() { ++s_SilentTransformWrites; }
    // A collider made, removed or changed a kit shape: a mass distribution remembered from before may
    // no longer follow from the shapes.
    static void ShapesEdited() { ++s_ShapeEdits; }

    // A zero force, or a body without an actor in the scene, is ignored; so is any force on a kinematic
    // body. The plain force of finite, non-zero components on a body in the scene (what scripts and
    // constant forces add every step) goes straight to the kit, which itself leaves a kinematic body
    // alone; every other case takes the checked path.
    void AddForce(const Vector3f& force, int32_t mode)
    {
        physx::PxRigidDynamic* actor = m_Node.actor;
        if (mode == kForce && actor != nullptr && m_InScene && IsPlainForce(force)) [[likely]]
            actor->addFiniteForce(physx::PxVec3(force.x, force.y, force.z));
        else
            AddForceChecked(force, mode);
    }
    void AddRelativeForce(const Vector3f& force, int32_t mode);
    void AddTorque(const Vector3f& torque, int32_t mode);
    void AddRelativeTorque(const Vector3f& torque, int32_t mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode);
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // Message handlers.
    void TransformChanged(MessageData& data);
    void AnimatorMove(MessageData& data);

    physx::PxRigidDynamic* GetActor() const { return m_Node.actor; }
    bool IsInScene() const { return m_InScene; }
    RigidbodyNode& GetNode() { return m_Node; }

    // Serialized.
    float m_Mass = 1;
    float m_Drag = 0;
    float m_AngularDrag = 0.05f;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    uint8_t m_Interpolate = 0;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;

private:
    // Every component finite and one at least not zero, on the bits without the sign: adding the
    // lowest exponent step carries a finite magnitude no further than the sign bit's neighbour and
    // pushes an infinite or NaN one into the sign bit; only the zeros have no bits at all. The force
    // arrives in memory from the binding, so integer loads and tests cost less than float compares.
    static bool IsPlainForce(const Vector3f& f)
    {
        constexpr uint32_t kMagnitude = 0x7fffffffu;
        constexpr uint32_t kExponentStep = 0x00800000u;
        const uint32_t x = std::bit_cast<uint32_t>(f.x) & kMagnitude;
        const uint32_t y = std::bit_cast<uint32_t>(f.y) & kMagnitude;
        const uint32_t z = std::bit_cast<uint32_t>(f.z) & kMagnitude;
        const bool finite =
            (((x + kExponentStep) | (y + kExponentStep) | (z + kExponentStep)) & ~kMagnitude) == 0;
        return finite & ((x | y | z) != 0);
    }
    void AddForceChecked(const Vector3f& force, int32_t mode);
    void SetActor(physx::PxRigidDynamic* actor);
    bool KitKinematic() const;
    // Moves the actor to the pose at once (the Transform-driven and scripted teleports).
    void TeleportActor(physx::PxRigidDynamic* actor, const physx::PxTransform& pose);
    void RecreateColliders();
    // Whether one of the actor's shapes belongs to a mesh collider that is not convex.
    bool HoldsConcaveMesh(const physx::PxRigidDynamic& actor) const;
    // Every collider of the game object's hierarchy made again ("ForceRecreateCollider").
    void RecreateHierarchyColliders();
    // Whether a mass update now would set the actor to what the last one left on it, so that it can
    // be left out (see m_MassMatchActor).
    bool MassDistributionIsCurrent(const physx::PxRigidDynamic& actor, float mass) const;
    void RememberMassDistribution(const physx::PxRigidDynamic& actor, float mass);
    void ForgetMassDistribution() { m_MassMatchActor = nullptr; }
    bool SameInertia(const physx::PxVec3& inertia) const
    {
        return std::memcmp(&inertia, &m_MassMatchInertia, sizeof inertia) == 0;
    }
    // Moves a non-kinematic actor to the transform's pose, already read.
    void MoveActorToTransformPose(physx::PxRigidDynamic* actor, const physx::PxTransform& pose);

    RigidbodyNode m_Node;
    bool m_InScene = false;
    bool m_ImplicitInertiaTensor = true;
    bool m_ImplicitCenterOfMass = true;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    // Counts the transform changes that reached this body.
    uint64_t m_TransformVersion = 0;
    // When FetchPoseFromTransformIfMoved last found the actor at its transform's pose to the bit: the
    // actor's pose version, the transform's and the silent writes' counts then. While none has moved
    // on, the next check only has the wake-up left (a body joined by several joints is checked once
    // per joint).
    const physx::PxRigidDynamic* m_PoseMatchActor = nullptr;
    uint64_t m_PoseMatchActorVersion = 0;
    uint64_t m_PoseMatchTransformVersion = 0;
    uint64_t m_PoseMatchSilentWrites = 0;
    // Counts the physics manager's writes of body transforms without their messages.
    static inline uint64_t s_SilentTransformWrites = 0;
    // The last mass update of a body without constraints, with implicit inertia and centre of mass:
    // its actor, the actor's pose version, the shape edits' count, the shape count, the mass and the
    // kit's tensor then.
    // While none has moved on, the kit's mass, inertia and centre of mass are still what that update
    // set, and another would compute and set the same again (a new body is set up by its loading, its
    // reset and its loading again, each asking for the mass distribution over unchanged shapes).
    const physx::PxRigidDynamic* m_MassMatchActor = nullptr;
    uint64_t m_MassMatchPoseVersion = 0;
    uint64_t m_MassMatchShapeEdits = 0;
    physx::PxU32 m_MassMatchShapeCount = 0;
    float m_MassMatchMass = 0;
    physx::PxVec3 m_MassMatchInertia{0, 0, 0};
    // Counts the colliders' edits of kit shapes.
    static inline uint64_t s_ShapeEdits = 0;
};

// Registers the class with its message handlers.
void RegisterRigidbodyClassCallbacks();
