#pragma once
// The 3D joints: components that tie the Rigidbody of their game object to a connected body or to
// the world through a kit joint. Joint owns the kit joint, keeps the anchor, axis and break
// description, computes the two local frames and attaches the actors; the four concrete joints add
// their kit joint kind and settings. A setter stores its value first and passes it to the kit only
// while a live (existing, unbroken) kit joint exists.
#include <cstdint>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/objects/Component.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/transform/TransformTree.h"
#include "engine/serialize/TransferFlags.h"

namespace physx
{
class PxJoint;
struct PxTransform;
} // namespace physx
class Rigidbody;

namespace Torvo
{
class Joint : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Joint, Torvo::Component, 57)

public:
    // Frame flags of RefreshFrames and UpdateJointFrames.
    enum
    {
        kFrameRotation = 1,
        kFramePosition = 2,
        kFrameBoth = 3
    };

    Joint(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    ~Joint() override {}

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int32_t deactivationMode) override;

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool on);
    virtual void SetEnableCollision(bool on);
    // The anchor, axis and normal in world space.
    void GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    virtual void Create() = 0;
    virtual void RefreshFrames(int32_t flags);

    Vector3f GetAxis() const { return m_Axis; }
    Vector3f GetAnchor() const { return m_Anchor; }
    Vector3f GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    void SetConnectedBody(int32_t instanceID);
    Rigidbody* GetConnectedBody() const;
    void SetBreakForce(float force);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakTorque(float torque);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetEnablePreprocessing(bool on);
    bool GetEnablePreprocessing() const { return m_EnablePreprocessing; }
    // The force the kit measured through the joint in the last step; zero without a kit joint.
    void GetConstraintForce(Vector3f& linear, Vector3f& angular) const;

    physx::PxJoint* GetKitJoint() const { return m_KitJoint; }
    // A kit joint exists and is not broken.
    bool IsLive() const;
    Rigidbody* GetOwnBody() const;
    // Computes the local frames from the description and hands them to the kit joint.
    void UpdateJointFrames(int32_t flags);
    // The same for a connected body already looked up (GetConnectedBody()).
    void UpdateJointFrames(int32_t flags, Rigidbody* connected);

    // Written by the joint-break report, sent with "OnJointBreak".
    float m_BreakForceMagnitude = 0;

    PPtr<Rigidbody> m_ConnectedBody;
    Vector3f m_Anchor{0, 0, 0};
    Vector3f m_ConnectedAnchor{0, 0, 0};
    Vector3f m_Axis{1, 0, 0};
    float m_BreakForce = __builtin_huge_valf();
    float m_BreakTorque = __builtin_huge_valf();
    bool m_EnableCollision = false;
    bool m_EnablePreprocessing = true;
    bool m_AutoConfigureConnectedAnchor = true;

protected:
    template <class TransferFunction> void TransferAnchorBlock(TransferFunction& transfer, bool withAxis);
    template <class TransferFunction> void TransferTail(TransferFunction& transfer);
    // Breaks limits, user data, flags, actors and frames of a freshly made or re-used kit joint.
    void ApplyCommonSettings(int32_t ownIndex);
    void ReleaseKitJoint();
    // The preprocessing flag and response threshold to the live kit joint.
    void ApplyPreprocessing();
    // Release and forget, nothing else (a broken kit joint being replaced).
    void ReleaseBrokenJoint();
    void WakeJointActors();
    // The world frame from the own transform's chain of poses; `anchor` is the chain's
    // TransformPoint of m_Anchor in every joint.
    virtual void WorldFrameIn(const TransformChain& own, Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    // The connected anchor in world space (written first when configured automatically);
    // `anchorWorld` is the own anchor in world space (as WorldFrameIn gives it), `other` the
    // connected body's chain, null without a connected transform.
    Vector3f ResolveConnectedAnchor(bool autoConfigure, const Vector3f& anchorWorld,
                                    const TransformChain* other);
    // The actor slot of the own body (1 only for a configurable joint with swapped bodies).
    virtual int32_t OwnSlot() const { return 0; }
    // The world frame is Joint::WorldFrameIn's: a function of the own chain, m_Anchor and m_Axis.
    virtual bool HasPlainWorldFrame() const { return true; }
    bool IsActiveInHierarchy() const;

    physx::PxJoint* m_KitJoint = nullptr;
    bool m_FramesDirty = true;

    // The world frame and the own local frame of the last computation of both frames, with the
    // inputs they are a function of: the own chain's poses, m_Anchor and m_Axis. A computation from
    // the same inputs to the bit (setting the connected body right after the joint was made
    // against the world) takes them instead of computing them again.
    struct OwnFrameMemo
    {
        static constexpr uint32_t kDepth = 3;
        struct Pose
        {
            Vector3f position;
            Quaternionf rotation;
            Vector3f scale;
        };
        // 0: nothing kept.
        uint32_t depth = 0;
        // The local poses of the own slot and its fathers, the slot first.
        Pose poses[kDepth];
        Vector3f anchor, axis;
        Vector3f anchorWorld, axisWorld, normalWorld;
        Vector3f ownPosition;
        Quaternionf ownRotation;
        bool Matches(const TransformTree& tree, int32_t slot, const Vector3f& anchorIn,
                     const Vector3f& axisIn) const;
        void Keep(const TransformTree& tree, int32_t slot, const Vector3f& anchorIn, const Vector3f& axisIn);
    };
    OwnFrameMemo m_OwnFrame;
    // The kit joint ApplyCommonSettings last gave the settings below (null when unknown: none given
    // yet, the kit joint gone, or a setter passed a value since).
    physx::PxJoint* m_SettingsJoint = nullptr;
    float m_SettingsBreakForce = 0;
    float m_SettingsBreakTorque = 0;
    bool m_SettingsPreprocessing = false;
    bool m_SettingsCollision = false;
};

class FixedJoint : public Joint
{
    TORVO_DECLARE_CLASS(FixedJoint, Joint, 138)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    FixedJoint(MemoryLabel label, CreationRegistration mode) : Joint(label, mode) {}
    ~FixedJoint() override {}
    void Reset() override;
    void Create() override;
};

struct JointLimits
{
    float min = 0, max = 0, bounciness = 0, bounceMinVelocity = 0.2f, contactDistance = 0;
    static const char* GetTypeString() { return "JointLimits"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min", kMetaFlagSetting);
        transfer.Transfer(max, "max", kMetaFlagSetting);
        transfer.Transfer(bounciness, "bounciness", kMetaFlagSetting);
        // Older records keep a bounce per end instead: the larger one serves.
        if constexpr (requires { transfer.DidReadLastProperty(); })
            if (!transfer.DidReadLastProperty())
            {
                float minBounce = 0, maxBounce = 0;
                transfer.Transfer(minBounce, "minBounce");
                transfer.Transfer(maxBounce, "maxBounce");
                bounciness = minBounce > maxBounce ? minBounce : maxBounce;
            }
        transfer.Transfer(bounceMinVelocity, "bounceMinVelocity", kMetaFlagSetting);
        transfer.Transfer(contactDistance, "contactDistance", kMetaFlagSetting);
    }
};
struct JointSpring
{
    float spring = 0, damper = 0, targetPosition = 0;
    static const char* GetTypeString() { return "JointSpring"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", kMetaFlagSetting);
        transfer.Transfer(damper, "damper", kMetaFlagSetting);
        transfer.Transfer(targetPosition, "targetPosition", kMetaFlagSetting);
    }
};
struct JointMotor
{
    float targetVelocity = 0, force = 0;
    int32_t freeSpin = 0;
    static const char* GetTypeString() { return "JointMotor"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", kMetaFlagSetting);
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", kMetaFlagTreatAsBoolean);
    }
};

class HingeJoint : public Joint
{
    TORVO_DECLARE_CLASS(HingeJoint, Joint, 59)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    HingeJoint(MemoryLabel label, CreationRegistration mode) : Joint(label, mode) {}
    ~HingeJoint() override {}
    void CheckConsistency() override;
    void Create() override;

    void SetMotor(const JointMotor& motor);
    JointMotor GetMotor() const { return m_Motor; }
    void SetLimits(const JointLimits& limits);
    JointLimits GetLimits() const { return m_Limits; }
    void SetSpring(const JointSpring& spring);
    JointSpring GetSpring() const { return m_Spring; }
    void SetUseMotor(bool on);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseSpring(bool on);
    bool GetUseSpring() const { return m_UseSpring; }
    void SetUseLimits(bool on);
    bool GetUseLimits() const { return m_UseLimits; }
    float GetAngle() const;
    // The kit joint is the D6 kind (only the spring in use).
    bool IsD6() const;

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    Quaternionf m_ReferenceRotation{0, 0, 0, 1};
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
    bool m_SpringDriveActive = false;

private:
    void ApplyLimits();
    void ApplyUseLimits();
    void ApplyMotor();
    void ApplySpring();
    void CreateKitJoint();
    void ApplyAll(const physx::PxTransform& pose0, const physx::PxTransform& pose1);
    void SaveLocalPoses(physx::PxTransform& pose0, physx::PxTransform& pose1) const;
    void SwitchKind();
};

class SpringJoint : public Joint
{
    TORVO_DECLARE_CLASS(SpringJoint, Joint, 145)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    SpringJoint(MemoryLabel label, CreationRegistration mode) : Joint(label, mode) {}
    ~SpringJoint() override {}
    void CheckConsistency() override;
    void Reset() override;
    void Create() override;

    void SetSpring(float spring);
    float GetSpring() const { return m_Spring; }
    void SetDamper(float damper);
    float GetDamper() const { return m_Damper; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }

    float m_MinDistance = 0;
    float m_MaxDistance = 0;
    float m_Spring = 0;
    float m_Damper = 0;
    float m_Tolerance = 0.025f;

private:
    void ApplyDistances();
};

struct SoftJointLimitSpring
{
    float spring = 0, damper = 0;
    static const char* GetTypeString() { return "SoftJointLimitSpring"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", kMetaFlagSetting);
        transfer.Transfer(damper, "damper", kMetaFlagSetting);
    }
};
struct SoftJointLimit
{
    float limit = 0, bounciness = 0, contactDistance = 0;
    static const char* GetTypeString() { return "SoftJointLimit"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", kMetaFlagSetting);
        transfer.Transfer(bounciness, "bounciness", kMetaFlagSetting);
        transfer.Transfer(contactDistance, "contactDistance", kMetaFlagSetting);
    }
};
// The limit record of first-version configurable joints: a limit with its own spring.
struct SoftJointLimitTorvo4
{
    float limit = 0, bounciness = 0, spring = 0, damper = 0;
    static const char* GetTypeString() { return "SoftJointLimit"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", kMetaFlagSetting);
        transfer.Transfer(bounciness, "bounciness", kMetaFlagSetting);
        transfer.Transfer(spring, "spring", kMetaFlagSetting);
        transfer.Transfer(damper, "damper", kMetaFlagSetting);
    }
};
struct JointDrive
{
    float positionSpring = 0, positionDamper = 0, maximumForce = 3.4028235e38f;
    static const char* GetTypeString() { return "JointDrive"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(positionSpring, "positionSpring", kMetaFlagSetting);
        transfer.Transfer(positionDamper, "positionDamper", kMetaFlagSetting);
        transfer.Transfer(maximumForce, "maximumForce", kMetaFlagSetting);
        // First-version drives had no force limit.
        if constexpr (requires { transfer.IsVersionAtMost(1); })
            if (transfer.IsVersionAtMost(1))
                maximumForce = 3.4028235e38f;
    }
};

class ConfigurableJoint : public Joint
{
    TORVO_DECLARE_CLASS(ConfigurableJoint, Joint, 153)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    ConfigurableJoint(MemoryLabel label, CreationRegistration mode) : Joint(label, mode) {}
    ~ConfigurableJoint() override {}
    void CheckConsistency() override;
    void Reset() override;
    void WorldFrameIn(const TransformChain& own, Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    virtual void SetSecondaryAxis(const Vector3f& axis);

    // Motions: 0 locked, 1 limited, 2 free.
    void SetXMotion(int32_t m);
    void SetYMotion(int32_t m);
    void SetZMotion(int32_t m);
    void SetAngularXMotion(int32_t m);
    void SetAngularYMotion(int32_t m);
    void SetAngularZMotion(int32_t m);
    void SetLinearLimit(const SoftJointLimit& limit);
    void SetLowAngularXLimit(const SoftJointLimit& limit);
    void SetHighAngularXLimit(const SoftJointLimit& limit);
    void SetAngularYLimit(const SoftJointLimit& limit);
    void SetAngularZLimit(const SoftJointLimit& limit);
    void SetLinearLimitSpring(const SoftJointLimitSpring& spring);
    void SetAngularXLimitSpring(const SoftJointLimitSpring& spring);
    void SetXDrive(const JointDrive& drive);
    void SetYDrive(const JointDrive& drive);
    void SetProjectionMode(int32_t mode);
    void SetProjectionDistance(float distance);
    void SetProjectionAngle(float angle);
    void SetConfiguredInWorldSpace(bool on);
    void SetTargetPosition(const Vector3f& position);
    void SetTargetRotation(const Quaternionf& rotation);

    int32_t m_XMotion = 2, m_YMotion = 2, m_ZMotion = 2;
    int32_t m_AngularXMotion = 2, m_AngularYMotion = 2, m_AngularZMotion = 2;
    SoftJointLimitSpring m_LinearLimitSpring;
    SoftJointLimit m_LinearLimit;
    SoftJointLimitSpring m_AngularXLimitSpring;
    SoftJointLimit m_LowAngularXLimit, m_HighAngularXLimit;
    SoftJointLimitSpring m_AngularYZLimitSpring;
    SoftJointLimit m_AngularYLimit, m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    JointDrive m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 180;
    int32_t m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition{0, 0, 0};
    Quaternionf m_TargetRotation{0, 0, 0, 1};
    Vector3f m_TargetVelocity{0, 0, 0};
    Vector3f m_TargetAngularVelocity{0, 0, 0};
    Vector3f m_SecondaryAxis{0, 1, 0};

    void ApplySettings();

private:
    void UpdateSettings();
    int32_t OwnSlot() const override { return m_SwapBodies ? 1 : 0; }
    bool HasPlainWorldFrame() const override { return false; }
};
} // namespace Torvo

// Registers the joint classes (before Object::InitializeAllClasses).
void RegisterJointClassCallbacks();
