/*
 * Carries joint settings between scripts and the engine's physics side, then describes the joint
 * types to the script runtime. A getter or setter picks its internal call by a compile-time id and
 * passes this as the first argument. Plain numbers, enums and pointers go through Call, bools are
 * widened with BoolWord on the way in and compared with zero on the way out, and vectors and
 * records go through Read and Write. The methods keep no copy, so two successive reads make two
 * calls. RegisterJointClasses binds the same methods for scripts, with the enums and records ahead
 * of the classes that use them.
 */
#include "engine/scripting/api/physics/Joints.h"

#include "engine/scripting/api/physics/PhysicsCalls.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;
using physicscall::BoolWord;
using physicscall::Read;
using physicscall::Write;

// --- Joint -------------------------------------------------------------------------------------------

Rigidbody* Joint::get_connectedBody()
{
    // The pointer is handed on exactly as the call returns it, with no null test, so a caller that
    // needs a body checks the result itself.
    return Call<Id::Joint_get_connectedBody>(this);
}
void Joint::set_connectedBody(Rigidbody* value)
{
    // A null value is forwarded like any other pointer; nothing is decided about it at this level.
    Call<Id::Joint_set_connectedBody>(this, value);
}
Vector3 Joint::get_axis()
{
    // Read needs the result type spelled out as its second template argument. In this file the
    // INTERNAL_ ids go with Read and Write and the plain ids with Call, so an id and its helper
    // have to be changed together.
    return Read<Id::Joint_INTERNAL_get_axis, Vector3>(this);
}
void Joint::set_axis(Vector3 value)
{
    // value is this function's own copy, so its storage lasts until Write returns and no longer.
    // The caller's vector is not touched.
    Write<Id::Joint_INTERNAL_set_axis>(this, value);
}
Vector3 Joint::get_anchor()
{
    return Read<Id::Joint_INTERNAL_get_anchor, Vector3>(this);
}
void Joint::set_anchor(Vector3 value)
{
    Write<Id::Joint_INTERNAL_set_anchor>(this, value);
}
Vector3 Joint::get_connectedAnchor()
{
    // The result is a copy. Changing its x, y or z has no effect on the joint until the vector
    // goes back through set_connectedAnchor.
    return Read<Id::Joint_INTERNAL_get_connectedAnchor, Vector3>(this);
}
void Joint::set_connectedAnchor(Vector3 value)
{
    Write<Id::Joint_INTERNAL_set_connectedAnchor>(this, value);
}
bool Joint::get_autoConfigureConnectedAnchor()
{
    // The call yields a number, not a bool. Comparing with zero maps 0 to false and any other
    // value to true.
    return Call<Id::Joint_get_autoConfigureConnectedAnchor>(this) != 0;
}
void Joint::set_autoConfigureConnectedAnchor(bool value)
{
    // This flag and the connectedAnchor vector travel in separate calls; setting one here does not
    // send the other.
    Call<Id::Joint_set_autoConfigureConnectedAnchor>(this, BoolWord(value));
}
float Joint::get_breakForce()
{
    return Call<Id::Joint_get_breakForce>(this);
}
void Joint::set_breakForce(float value)
{
    // The float goes through by value and unchanged, so an infinite force is forwarded as
    // infinity. Force and torque have an id each, and a caller that changes both makes two calls.
    Call<Id::Joint_set_breakForce>(this, value);
}
float Joint::get_breakTorque()
{
    return Call<Id::Joint_get_breakTorque>(this);
}
void Joint::set_breakTorque(float value)
{
    Call<Id::Joint_set_breakTorque>(this, value);
}
bool Joint::get_enableCollision()
{
    return Call<Id::Joint_get_enableCollision>(this) != 0;
}
void Joint::set_enableCollision(bool value)
{
    Call<Id::Joint_set_enableCollision>(this, BoolWord(value));
}
bool Joint::get_enablePreprocessing()
{
    return Call<Id::Joint_get_enablePreprocessing>(this) != 0;
}
void Joint::set_enablePreprocessing(bool value)
{
    Call<Id::Joint_set_enablePreprocessing>(this, BoolWord(value));
}

// --- HingeJoint --------------------------------------------------------------------------------------

JointMotor HingeJoint::get_motor()
{
    // The motor comes back as a detached 12-byte copy. To change just the force, read the record,
    // edit force, and pass the whole record to set_motor.
    return Read<Id::HingeJoint_INTERNAL_get_motor, JointMotor>(this);
}
void HingeJoint::set_motor(JointMotor value)
{
    // Three fields are replaced in one call. A record built from scratch therefore also overwrites
    // targetVelocity and freeSpin, not just the field the caller had in mind.
    Write<Id::HingeJoint_INTERNAL_set_motor>(this, value);
}
JointLimits HingeJoint::get_limits()
{
    // The five shared floats take 5 * 4 = 20 bytes of the 28-byte record. minBounce and maxBounce
    // lie in the last 8 bytes, so do not count on them surviving a set followed by a get.
    return Read<Id::HingeJoint_INTERNAL_get_limits, JointLimits>(this);
}
void HingeJoint::set_limits(JointLimits value)
{
    // min and max are not compared here: a record with min 30 and max 10 is forwarded in that
    // order.
    Write<Id::HingeJoint_INTERNAL_set_limits>(this, value);
}
JointSpring HingeJoint::get_spring()
{
    // A hinge's spring is a record of three floats, while SpringJoint::set_spring takes a single
    // float. The two share a name but use different ids and argument forms.
    return Read<Id::HingeJoint_INTERNAL_get_spring, JointSpring>(this);
}
void HingeJoint::set_spring(JointSpring value)
{
    Write<Id::HingeJoint_INTERNAL_set_spring>(this, value);
}
bool HingeJoint::get_useMotor()
{
    return Call<Id::HingeJoint_get_useMotor>(this) != 0;
}
void HingeJoint::set_useMotor(bool value)
{
    // The switch is separate from the motor record. set_motor does not make this call, so a caller
    // that supplies a motor and wants it on calls both. Limits and spring are split from their
    // switches in the same way.
    Call<Id::HingeJoint_set_useMotor>(this, BoolWord(value));
}
bool HingeJoint::get_useLimits()
{
    return Call<Id::HingeJoint_get_useLimits>(this) != 0;
}
void HingeJoint::set_useLimits(bool value)
{
    Call<Id::HingeJoint_set_useLimits>(this, BoolWord(value));
}
bool HingeJoint::get_useSpring()
{
    return Call<Id::HingeJoint_get_useSpring>(this) != 0;
}
void HingeJoint::set_useSpring(bool value)
{
    Call<Id::HingeJoint_set_useSpring>(this, BoolWord(value));
}
float HingeJoint::get_angle()
{
    // The angle is a reading, not a setting: the class has no setter for it, and a fresh value is
    // requested at each call.
    return Call<Id::HingeJoint_get_angle>(this);
}

// --- SpringJoint -------------------------------------------------------------------------------------

void SpringJoint::set_spring(float value)
{
    // The strength is write-only in this class, so a script that needs the value later has to
    // remember what it set.
    Call<Id::SpringJoint_set_spring>(this, value);
}
float SpringJoint::get_damper()
{
    return Call<Id::SpringJoint_get_damper>(this);
}
void SpringJoint::set_damper(float value)
{
    Call<Id::SpringJoint_set_damper>(this, value);
}
float SpringJoint::get_minDistance()
{
    return Call<Id::SpringJoint_get_minDistance>(this);
}
void SpringJoint::set_minDistance(float value)
{
    // The two distances are sent one at a time and not compared. Moving a range from 1..2 to 3..4
    // by setting the minimum first sends 3 while the maximum is still 2; setting the maximum first
    // goes through 1..4 and keeps the pair in order.
    Call<Id::SpringJoint_set_minDistance>(this, value);
}
float SpringJoint::get_maxDistance()
{
    return Call<Id::SpringJoint_get_maxDistance>(this);
}
void SpringJoint::set_maxDistance(float value)
{
    Call<Id::SpringJoint_set_maxDistance>(this, value);
}

// --- ConfigurableJoint -------------------------------------------------------------------------------

void ConfigurableJoint::set_xMotion(ConfigurableJointMotion value)
{
    // The enum has int32_t as its underlying type, so Locked, Limited and Free travel as 0, 1 and
    // 2. A value cast from some other integer is not stopped here.
    Call<Id::ConfigurableJoint_set_xMotion>(this, value);
}
void ConfigurableJoint::set_yMotion(ConfigurableJointMotion value)
{
    Call<Id::ConfigurableJoint_set_yMotion>(this, value);
}
void ConfigurableJoint::set_zMotion(ConfigurableJointMotion value)
{
    Call<Id::ConfigurableJoint_set_zMotion>(this, value);
}
void ConfigurableJoint::set_angularXMotion(ConfigurableJointMotion value)
{
    // Linear and angular motions have an id per axis. Locking a joint fully takes six calls, one
    // for each of the x, y and z motions and their angular counterparts.
    Call<Id::ConfigurableJoint_set_angularXMotion>(this, value);
}
void ConfigurableJoint::set_angularYMotion(ConfigurableJointMotion value)
{
    Call<Id::ConfigurableJoint_set_angularYMotion>(this, value);
}
void ConfigurableJoint::set_angularZMotion(ConfigurableJointMotion value)
{
    Call<Id::ConfigurableJoint_set_angularZMotion>(this, value);
}
SoftJointLimitSpring ConfigurableJoint::get_linearLimitSpring()
{
    // This record is two floats, 8 bytes, and differs from the 12-byte JointSpring of the hinge,
    // which also has a target position. The type given to Read has to match the record that the id
    // fills.
    return Read<Id::ConfigurableJoint_INTERNAL_get_linearLimitSpring, SoftJointLimitSpring>(this);
}
void ConfigurableJoint::set_linearLimitSpring(SoftJointLimitSpring value)
{
    Write<Id::ConfigurableJoint_INTERNAL_set_linearLimitSpring>(this, value);
}
SoftJointLimitSpring ConfigurableJoint::get_angularXLimitSpring()
{
    return Read<Id::ConfigurableJoint_INTERNAL_get_angularXLimitSpring, SoftJointLimitSpring>(this);
}
void ConfigurableJoint::set_angularXLimitSpring(SoftJointLimitSpring value)
{
    Write<Id::ConfigurableJoint_INTERNAL_set_angularXLimitSpring>(this, value);
}
SoftJointLimit ConfigurableJoint::get_linearLimit()
{
    // The limit and its spring are separate records behind separate ids; replacing one leaves the
    // other's call unmade.
    return Read<Id::ConfigurableJoint_INTERNAL_get_linearLimit, SoftJointLimit>(this);
}
void ConfigurableJoint::set_linearLimit(SoftJointLimit value)
{
    Write<Id::ConfigurableJoint_INTERNAL_set_linearLimit>(this, value);
}
SoftJointLimit ConfigurableJoint::get_lowAngularXLimit()
{
    return Read<Id::ConfigurableJoint_INTERNAL_get_lowAngularXLimit, SoftJointLimit>(this);
}
void ConfigurableJoint::set_lowAngularXLimit(SoftJointLimit value)
{
    // Only the record for the low side is sent. A caller that wants a symmetric range cannot get
    // it from this call alone.
    Write<Id::ConfigurableJoint_INTERNAL_set_lowAngularXLimit>(this, value);
}
void ConfigurableJoint::set_targetPosition(Vector3 value)
{
    // The target is write-only in this class. It goes by address like the other vectors.
    Write<Id::ConfigurableJoint_INTERNAL_set_targetPosition>(this, value);
}
JointDrive ConfigurableJoint::get_xDrive()
{
    return Read<Id::ConfigurableJoint_INTERNAL_get_xDrive, JointDrive>(this);
}
void ConfigurableJoint::set_xDrive(JointDrive value)
{
    // x and y have a drive each, so giving both axes the same drive takes this call and set_yDrive
    // with the same record.
    Write<Id::ConfigurableJoint_INTERNAL_set_xDrive>(this, value);
}
JointDrive ConfigurableJoint::get_yDrive()
{
    return Read<Id::ConfigurableJoint_INTERNAL_get_yDrive, JointDrive>(this);
}
void ConfigurableJoint::set_yDrive(JointDrive value)
{
    Write<Id::ConfigurableJoint_INTERNAL_set_yDrive>(this, value);
}
void ConfigurableJoint::set_projectionMode(JointProjectionMode value)
{
    // The mode, the distance and the angle are three independent calls. Choosing None here does
    // not reset the other two values.
    Call<Id::ConfigurableJoint_set_projectionMode>(this, value);
}
void ConfigurableJoint::set_projectionDistance(float value)
{
    Call<Id::ConfigurableJoint_set_projectionDistance>(this, value);
}
void ConfigurableJoint::set_projectionAngle(float value)
{
    Call<Id::ConfigurableJoint_set_projectionAngle>(this, value);
}
void ConfigurableJoint::set_configuredInWorldSpace(bool value)
{
    // The flag is sent alone; no axis or anchor already set is converted or sent again by this
    // method.
    Call<Id::ConfigurableJoint_set_configuredInWorldSpace>(this, BoolWord(value));
}

// --- registration ------------------------------------------------------------------------------------

void RegisterJointClasses(rt::Image* image)
{
    using namespace rt;
    // The script namespace is a literal, as are the type names below, so renaming a C++ type does
    // not rename what the runtime sees.
    const char* ns = "TorvoEngine";
    // An enumerator is registered by its own line. One added to the enum in the header stays
    // unknown to the runtime by name until it is added here too.
    ClassBuilder<ConfigurableJointMotion>(image, ns, "ConfigurableJointMotion")
        .value("Locked", ConfigurableJointMotion::Locked)
        .value("Limited", ConfigurableJointMotion::Limited)
        .value("Free", ConfigurableJointMotion::Free);
    ClassBuilder<JointProjectionMode>(image, ns, "JointProjectionMode")
        .value("None", JointProjectionMode::None)
        .value("PositionAndRotation", JointProjectionMode::PositionAndRotation)
        .value("PositionOnly", JointProjectionMode::PositionOnly);

    // The record is registered with fields and no methods, matching the struct. freeSpin is bound
    // as the 32-bit integer it is declared as, not as a bool.
    ClassBuilder<JointMotor>(image, ns, "JointMotor")
        .TORVO_RT_FIELD(JointMotor, targetVelocity)
        .TORVO_RT_FIELD(JointMotor, force)
        .TORVO_RT_FIELD(JointMotor, freeSpin);
    ClassBuilder<JointSpring>(image, ns, "JointSpring")
        .TORVO_RT_FIELD(JointSpring, spring)
        .TORVO_RT_FIELD(JointSpring, damper)
        .TORVO_RT_FIELD(JointSpring, targetPosition);
    using JL = JointLimits;
    // All seven fields are registered, including the two that do not cross to the native side,
    // which accounts for 7 * 4 = 28 bytes. The two setters edit the record in memory; the joint
    // sees the change after HingeJoint::set_limits.
    ClassBuilder<JL>(image, ns, "JointLimits")
        .TORVO_RT_FIELD(JL, min)
        .TORVO_RT_FIELD(JL, max)
        .TORVO_RT_FIELD(JL, bounciness)
        .TORVO_RT_FIELD(JL, bounceMinVelocity)
        .TORVO_RT_FIELD(JL, contactDistance)
        .TORVO_RT_FIELD(JL, minBounce)
        .TORVO_RT_FIELD(JL, maxBounce)
        .TORVO_RT_METHOD(JL, set_min)
        .TORVO_RT_METHOD(JL, set_max);
    using JD = JointDrive;
    // The setters change the script's copy of the drive. Nothing reaches a joint until the record
    // is passed to set_xDrive or set_yDrive.
    ClassBuilder<JD>(image, ns, "JointDrive")
        .TORVO_RT_FIELD(JD, positionSpring)
        .TORVO_RT_FIELD(JD, positionDamper)
        .TORVO_RT_FIELD(JD, maximumForce)
        .TORVO_RT_METHOD(JD, set_positionSpring)
        .TORVO_RT_METHOD(JD, set_positionDamper)
        .TORVO_RT_METHOD(JD, set_maximumForce);
    using SL = SoftJointLimit;
    ClassBuilder<SL>(image, ns, "SoftJointLimit")
        .TORVO_RT_FIELD(SL, limit)
        .TORVO_RT_FIELD(SL, bounciness)
        .TORVO_RT_FIELD(SL, contactDistance)
        .TORVO_RT_METHOD(SL, get_limit)
        .TORVO_RT_METHOD(SL, set_limit)
        .TORVO_RT_METHOD(SL, set_bounciness);
    using SS = SoftJointLimitSpring;
    ClassBuilder<SS>(image, ns, "SoftJointLimitSpring")
        .TORVO_RT_FIELD(SS, spring)
        .TORVO_RT_FIELD(SS, damper)
        .TORVO_RT_METHOD(SS, set_spring)
        .TORVO_RT_METHOD(SS, set_damper);

    using J = Joint;
    // No type attributes are passed here, unlike for the four joints below, which are sealed.
    // Joint is the base they name, so it cannot be sealed itself.
    ClassBuilder<J, Component>(image, ns, "Joint")
        .TORVO_RT_METHOD(J, get_connectedBody)
        .TORVO_RT_METHOD(J, set_connectedBody)
        .TORVO_RT_METHOD(J, get_axis)
        .TORVO_RT_METHOD(J, set_axis)
        .TORVO_RT_METHOD(J, get_anchor)
        .TORVO_RT_METHOD(J, set_anchor)
        .TORVO_RT_METHOD(J, get_connectedAnchor)
        .TORVO_RT_METHOD(J, set_connectedAnchor)
        .TORVO_RT_METHOD(J, get_autoConfigureConnectedAnchor)
        .TORVO_RT_METHOD(J, set_autoConfigureConnectedAnchor)
        .TORVO_RT_METHOD(J, get_breakForce)
        .TORVO_RT_METHOD(J, set_breakForce)
        .TORVO_RT_METHOD(J, get_breakTorque)
        .TORVO_RT_METHOD(J, set_breakTorque)
        .TORVO_RT_METHOD(J, get_enableCollision)
        .TORVO_RT_METHOD(J, set_enableCollision)
        .TORVO_RT_METHOD(J, get_enablePreprocessing)
        .TORVO_RT_METHOD(J, set_enablePreprocessing);
    // The statement binds no members but is still needed: constructing the builder is what names
    // the type to the runtime and gives it Joint as its base.
    ClassBuilder<FixedJoint, Joint>(image, ns, "FixedJoint", TypeAttr::Public | TypeAttr::Sealed);
    using H = HingeJoint;
    // Members of Joint are not listed again; the second template argument ties the class to its
    // base. Keep this list in step with the header, since a method declared there is not bound by
    // its declaration.
    ClassBuilder<H, Joint>(image, ns, "HingeJoint", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(H, get_motor)
        .TORVO_RT_METHOD(H, set_motor)
        .TORVO_RT_METHOD(H, get_limits)
        .TORVO_RT_METHOD(H, set_limits)
        .TORVO_RT_METHOD(H, get_spring)
        .TORVO_RT_METHOD(H, set_spring)
        .TORVO_RT_METHOD(H, get_useMotor)
        .TORVO_RT_METHOD(H, set_useMotor)
        .TORVO_RT_METHOD(H, get_useLimits)
        .TORVO_RT_METHOD(H, set_useLimits)
        .TORVO_RT_METHOD(H, get_useSpring)
        .TORVO_RT_METHOD(H, set_useSpring)
        .TORVO_RT_METHOD(H, get_angle);
    using SJ = SpringJoint;
    ClassBuilder<SJ, Joint>(image, ns, "SpringJoint", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(SJ, set_spring)
        .TORVO_RT_METHOD(SJ, get_damper)
        .TORVO_RT_METHOD(SJ, set_damper)
        .TORVO_RT_METHOD(SJ, get_minDistance)
        .TORVO_RT_METHOD(SJ, set_minDistance)
        .TORVO_RT_METHOD(SJ, get_maxDistance)
        .TORVO_RT_METHOD(SJ, set_maxDistance);
    using C = ConfigurableJoint;
    // The properties bound with a setter alone, such as the six motions and the projection
    // settings, can be written but not read back through this class.
    ClassBuilder<C, Joint>(image, ns, "ConfigurableJoint", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(C, set_xMotion)
        .TORVO_RT_METHOD(C, set_yMotion)
        .TORVO_RT_METHOD(C, set_zMotion)
        .TORVO_RT_METHOD(C, set_angularXMotion)
        .TORVO_RT_METHOD(C, set_angularYMotion)
        .TORVO_RT_METHOD(C, set_angularZMotion)
        .TORVO_RT_METHOD(C, get_linearLimitSpring)
        .TORVO_RT_METHOD(C, set_linearLimitSpring)
        .TORVO_RT_METHOD(C, get_angularXLimitSpring)
        .TORVO_RT_METHOD(C, set_angularXLimitSpring)
        .TORVO_RT_METHOD(C, get_linearLimit)
        .TORVO_RT_METHOD(C, set_linearLimit)
        .TORVO_RT_METHOD(C, get_lowAngularXLimit)
        .TORVO_RT_METHOD(C, set_lowAngularXLimit)
        .TORVO_RT_METHOD(C, set_targetPosition)
        .TORVO_RT_METHOD(C, get_xDrive)
        .TORVO_RT_METHOD(C, set_xDrive)
        .TORVO_RT_METHOD(C, get_yDrive)
        .TORVO_RT_METHOD(C, set_yDrive)
        .TORVO_RT_METHOD(C, set_projectionMode)
        .TORVO_RT_METHOD(C, set_projectionDistance)
        .TORVO_RT_METHOD(C, set_projectionAngle)
        .TORVO_RT_METHOD(C, set_configuredInWorldSpace);
}
} // namespace TorvoEngine
