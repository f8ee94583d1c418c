// The script faces of the 3D joints and their records. The records are plain values shared field by
// field with the native side (every field 32 bits wide, a bool as a 32-bit 0 or 1); every joint member
// is one internal call, records and vectors passing by the address of a local, results through a
// zero-filled local. Nothing is checked, clamped or cached here: the physics bridge clamps.
#pragma once

#include "engine/scripting/api/physics/Rigidbody.h"

namespace TorvoEngine
{
// Passed through as 32-bit integers; the physics bridge gives them meaning.
enum class ConfigurableJointMotion : int32_t
{
    Locked = 0,
    Limited = 1,
    Free = 2,
};
enum class JointProjectionMode : int32_t
{
    None = 0,
    PositionAndRotation = 1,
    PositionOnly = 2,
};

struct JointMotor
{
    float targetVelocity;
    float force;
    int32_t freeSpin;
};
static_assert(sizeof(JointMotor) == 12);

// targetPosition in degrees.
struct JointSpring
{
    float spring;
    float damper;
    float targetPosition;
};
static_assert(sizeof(JointSpring) == 12);

// Only the first five fields cross to the native side; minBounce and maxBounce ride along unread.
struct JointLimits
{
    float min;
    float max;
    float bounciness;
    float bounceMinVelocity;
    float contactDistance;
    float minBounce;
    float maxBounce;

    void set_min(float value) { min = value; }
    void set_max(float value) { max = value; }
};
static_assert(sizeof(JointLimits) == 28);

struct JointDrive
{
    float positionSpring;
    float positionDamper;
    float maximumForce;

    void set_positionSpring(float value) { positionSpring = value; }
    void set_positionDamper(float value) { positionDamper = value; }
    void set_maximumForce(float value) { maximumForce = value; }
};
static_assert(sizeof(JointDrive) == 12);

struct SoftJointLimit
{
    float limit;
    float bounciness;
    float contactDistance;

    float get_limit() const { return limit; }
    void set_limit(float value) { limit = value; }
    void set_bounciness(float value) { bounciness = value; }
};
static_assert(sizeof(SoftJointLimit) == 12);

struct SoftJointLimitSpring
{
    float spring;
    float damper;

    void set_spring(float value) { spring = value; }
    void set_damper(float value) { damper = value; }
};
static_assert(sizeof(SoftJointLimitSpring) == 8);

struct Joint : Component
{
    Rigidbody* get_connectedBody();
    void set_connectedBody(Rigidbody* value);
    Vector3 get_axis();
    void set_axis(Vector3 value);
    Vector3 get_anchor();
    void set_anchor(Vector3 value);
    Vector3 get_connectedAnchor();
    void set_connectedAnchor(Vector3 value);
    bool get_autoConfigureConnectedAnchor();
    void set_autoConfigureConnectedAnchor(bool value);
    float get_breakForce();
    void set_breakForce(float value);
    float get_breakTorque();
    void set_breakTorque(float value);
    bool get_enableCollision();
    void set_enableCollision(bool value);
    bool get_enablePreprocessing();
    void set_enablePreprocessing(bool value);
};

// Holds two bodies rigidly; no settings of its own beyond the joint base.
struct FixedJoint : Joint
{
};

struct HingeJoint : Joint
{
    JointMotor get_motor();
    void set_motor(JointMotor value);
    JointLimits get_limits();
    void set_limits(JointLimits value);
    JointSpring get_spring();
    void set_spring(JointSpring value);
    bool get_useMotor();
    void set_useMotor(bool value);
    bool get_useLimits();
    void set_useLimits(bool value);
    bool get_useSpring();
    void set_useSpring(bool value);
    float get_angle(); // degrees
};

struct SpringJoint : Joint
{
    void set_spring(float value);
    float get_damper();
    void set_damper(float value);
    float get_minDistance();
    void set_minDistance(float value);
    float get_maxDistance();
    void set_maxDistance(float value);
};

struct ConfigurableJoint : Joint
{
    void set_xMotion(ConfigurableJointMotion value);
    void set_yMotion(ConfigurableJointMotion value);
    void set_zMotion(ConfigurableJointMotion value);
    void set_angularXMotion(ConfigurableJointMotion value);
    void set_angularYMotion(ConfigurableJointMotion value);
    void set_angularZMotion(ConfigurableJointMotion value);
    SoftJointLimitSpring get_linearLimitSpring();
    void set_linearLimitSpring(SoftJointLimitSpring value);
    SoftJointLimitSpring get_angularXLimitSpring();
    void set_angularXLimitSpring(SoftJointLimitSpring value);
    SoftJointLimit get_linearLimit();
    void set_linearLimit(SoftJointLimit value);
    SoftJointLimit get_lowAngularXLimit();
    void set_lowAngularXLimit(SoftJointLimit value);
    void set_targetPosition(Vector3 value);
    JointDrive get_xDrive();
    void set_xDrive(JointDrive value);
    JointDrive get_yDrive();
    void set_yDrive(JointDrive value);
    void set_projectionMode(JointProjectionMode value);
    void set_projectionDistance(float value);
    void set_projectionAngle(float value);
    void set_configuredInWorldSpace(bool value);
};

void RegisterJointClasses(rt::Image* image);
} // namespace TorvoEngine
