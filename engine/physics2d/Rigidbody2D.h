#pragma once
// Rigidbody2D (class 50): the component that owns one Box2D body. Box2D's own mass computation is
// replaced: fixtures reach Box2D with density 0, the colliders keep their densities, and after every
// call that makes Box2D reset the mass the body's mass data is set from the component's rule (the
// mass a script sets, the colliders shaping only the centre of mass and the inertia).
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector2.h"
#include "engine/objects/Component.h"
#include "engine/physics2d/Physics2DManager.h"

class b2Body;
class b2Joint;
class Collider2D;
struct MessageData;

class Rigidbody2D : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Rigidbody2D, Torvo::Component, 50)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    enum : int32_t
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4,
    };

    Rigidbody2D(MemoryLabel label, CreationRegistration mode);
    ~Rigidbody2D() override;

    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int32_t deactivationMode) override;

    void CreateBody();
    b2Body* GetBody() const { return m_Body; }
    // Box2D's mass reset followed by this component's mass rule (and the constraint rebuild).
    void ResetMassData();

    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetGravityScale(float scale);
    void SetIsKinematic(bool kinematic);
    void SetSleepingMode(int32_t mode);
    void SetUseAutoMass(bool autoMass);
    void SetConstraints(int32_t constraints);
    void SetLinearDrag(float drag);
    void SetAngularDrag(float drag);
    void UpdateConstraints(bool final);

    Vector2f GetPosition() const;
    Vector2f GetVelocity() const;
    float GetAngularVelocity() const;
    bool IsSleeping() const;
    bool IsBodyActive() const;
    void SetSleeping(bool sleep);
    void AddForce(const Vector2f& force);
    void MovePosition(const Vector2f& target);
    void MoveRotation(float angle);
    void EndMovePosition();
    void EndMoveRotation();

    void RememberPreviousPose();
    void ForgetPreviousPose() { m_HasPreviousPose = false; }
    void ResetPoseMemory();
    void ResetInvalidPose();

    int32_t GetAttachedColliders(std::vector<Collider2D*>& out) const;
    void RefilterColliders();
    void ReattachChildColliders();
    void RecreateAttachedJoints();

    void TransformChanged(MessageData& data);
    void LayersChanged(MessageData& data);
    void ApplyRootMotion(MessageData& data);

    // Serialized.
    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_IsKinematic = false;
    bool m_UseAutoMass = false;
    int32_t m_Constraints = 0;
    uint8_t m_Interpolate = 0;
    uint8_t m_SleepingMode = 1;
    uint8_t m_CollisionDetection = 0;

    // Run-time, shared with the manager's step and interpolation.
    ListNode2D<Rigidbody2D> m_DepthLink;
    ListNode2D<Rigidbody2D> m_InterpolationLink;
    Pose2D m_PreviousPose;
    Pose2D m_WrittenPose;
    Pose2D m_SimulatedPose;
    Vector2f m_SavedVelocity = Vector2f(0, 0);
    float m_SavedAngularVelocity = 0;
    bool m_WritingTransform = false;
    bool m_HasPreviousPose = false;
    bool m_MovePositionPending = false;
    bool m_MoveRotationPending = false;

private:
    void ApplyMassRule();

    b2Body* m_Body = nullptr;
    b2Joint* m_ConstraintJointX = nullptr;
    b2Joint* m_ConstraintJointY = nullptr;
};

// The Rigidbody2D (exactly class 50) of the game object or its nearest ancestor with one, active in the
// hierarchy and not the excluded one; null when none.
Rigidbody2D* FindAttachedRigidbody2D(GameObject* gameObject, const Rigidbody2D* excluded);
// The mass reset of any body of the world: the rigid body's rule, or Box2D's own for the ground body.
void ResetBody2DMassData(b2Body* body);
// The z angle of a rotation in radians, taken with w >= 0.
float ZAngleOfRotation(const Quaternionf& rotation);

void RegisterRigidbody2DClassCallbacks();
