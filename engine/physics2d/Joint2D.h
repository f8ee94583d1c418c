#pragma once
// The 2D joint components. Joint2D (class 230) owns the Box2D joint, the connected body, the
// collide-connected flag and the break limits, and is listed in the manager's joint list while it can
// break. AnchoredJoint2D (229) adds the two anchors; HingeJoint2D (233) is a Box2D revolute joint with
// an optional motor and optional angle limits. The Box2D joint is re-created, never edited in place,
// except for the hinge's motor and limits.
#include <cstdint>
#include <limits>

#include "engine/core/math/Vector2.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/PPtr.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/serialize/SerializeTraits.h"

class b2Joint;
class b2Body;
struct b2JointDef;
class Rigidbody2D;

class Joint2D : public Behaviour
{
    TORVO_DECLARE_CLASS(Joint2D, Behaviour, 230)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Joint2D(MemoryLabel label, CreationRegistration mode);
    ~Joint2D() override;

    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int32_t deactivationMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the Box2D joint (when the game object and a set connected body are active).
    virtual void Create() = 0;
    // Destroys the Box2D joint; final means the joint will not come back as it was.
    virtual void ReleaseJoint(bool final);
    // The own body is Box2D body A for every joint of this system.
    virtual bool ConnectedBodyFirst() const { return false; }
    virtual bool CanSetConnectedBody() const { return true; }

    // Releases the joint and builds it again when the joint is enabled and its game object active.
    void Recreate(bool final);

    void SetConnectedBody(Rigidbody2D* body);
    Rigidbody2D* GetConnectedBody() const;
    // Negative limits become 0; +infinity never breaks.
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetEnableCollision(bool enable);

    // The reaction of the last step (zero without a joint or when dt is below 0.0001).
    Vector2f GetReactionForce(float dt) const;
    float GetReactionTorque(float dt) const;
    // In the manager's joint list exactly while one of the break limits is finite.
    void UpdateBreakRegistration();

    b2Joint* GetJoint() const { return m_Joint; }
    // Takes a Box2D joint whose user data is this component (an existing one is destroyed first).
    void SetJoint(b2Joint* joint);

    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    bool m_EnableCollision = false;
    float m_BreakForce = std::numeric_limits<float>::infinity();
    float m_BreakTorque = std::numeric_limits<float>::infinity();
    ListNode2D<Joint2D> m_JointLink;

protected:
    b2Body* GetOwnBody() const;
    b2Body* GetOtherBody() const;
    // True when the own game object and a set connected body are both active in the hierarchy.
    bool CanCreate() const;
    // Completes a joint definition (bodies, collide-connected, user data), creates it in the world,
    // wakes both bodies and refreshes the break registration. The definition must be a b2JointDef.
    void FinishCreate(b2JointDef& definition, b2Body* own, b2Body* other);

    int32_t m_LastConnectedBody = 0;
    b2Joint* m_Joint = nullptr;
};

class AnchoredJoint2D : public Joint2D
{
    TORVO_DECLARE_CLASS(AnchoredJoint2D, Joint2D, 229)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AnchoredJoint2D(MemoryLabel label, CreationRegistration mode) : Joint2D(label, mode) {}

    void CheckConsistency() override;
    void Reset() override;

    void SetAnchor(const Vector2f& anchor);
    void SetConnectedAnchor(const Vector2f& anchor);

    Vector2f m_Anchor = Vector2f(0, 0);
    Vector2f m_ConnectedAnchor = Vector2f(0, 0);
    bool m_AutoConfigureConnectedAnchor = true;

protected:
    // The local anchors on the own body (A) and the other body (B); with auto-configuration the
    // connected anchor is rewritten from the anchor's world position.
    void ComputeLocalAnchors(b2Body* own, b2Body* other, Vector2f& localA, Vector2f& localB);
};

struct JointMotor2D
{
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = 10000.0f;
    DECLARE_SERIALIZE_NO_PPTR(JointMotor2D)
};

struct JointAngleLimits2D
{
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;
    DECLARE_SERIALIZE_NO_PPTR(JointAngleLimits2D)
};

class HingeJoint2D : public AnchoredJoint2D
{
    TORVO_DECLARE_CLASS(HingeJoint2D, AnchoredJoint2D, 233)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    HingeJoint2D(MemoryLabel label, CreationRegistration mode) : AnchoredJoint2D(label, mode) {}

    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Create() override;
    void ReleaseJoint(bool final) override;

    void SetMotor(const JointMotor2D& motor);
    void SetLimits(const JointAngleLimits2D& limits);
    void SetUseMotor(bool use);
    void SetUseLimits(bool use);

    JointMotor2D m_Motor;
    JointAngleLimits2D m_AngleLimits;
    bool m_UseMotor = false;
    bool m_UseLimits = false;

private:
    float m_SavedReferenceAngle = 0.0f;
    bool m_HasSavedReferenceAngle = false;
};

// Degrees to radians as the 2D joints convert them.
constexpr float kJoint2DDegToRad = 0.017453292f;

void RegisterJoint2DClassCallbacks();
