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
    return Call<Id::Joint_get_connectedBody>(this);
}
void Joint::set_connectedBody(Rigidbody* value)
{
    Call<Id::Joint_set_connectedBody>(this, value);
}
Vector3 Joint::get_axis()
{
    return Read<Id::Joint_INTERNAL_get_axis, Vector3>(this);
}
void Joint::set_axis(Vector3 value)
{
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
    return Read<Id::Joint_INTERNAL_get_connectedAnchor, Vector3>(this);
}
void Joint::set_connectedAnchor(Vector3 value)
{
    Write<Id::Joint_INTERNAL_set_connectedAnchor>(this, value);
}
bool Joint::get_autoConfigureConnectedAnchor()
{
    return Call<Id::Joint_get_autoConfigureConnectedAnchor>(this) != 0;
}
void Joint::set_autoConfigureConnectedAnchor(bool value)
{
    Call<Id::Joint_set_autoConfigureConnectedAnchor>(this, BoolWord(value));
}
float Joint::get_breakForce()
{
    return Call<Id::Joint_get_breakForce>(this);
}
void Joint::set_breakForce(float value)
{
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
    return Read<Id::HingeJoint_INTERNAL_get_motor, JointMotor>(this);
}
void HingeJoint::set_motor(JointMotor value)
{
    Write<Id::HingeJoint_INTERNAL_set_motor>(this, value);
}
JointLimits HingeJoint::get_limits()
{
    return Read<Id::HingeJoint_INTERNAL_get_limits, JointLimits>(this);
}
void HingeJoint::set_limits(JointLimits value)
{
    Write<Id::HingeJoint_INTERNAL_set_limits>(this, value);
}
JointSpring HingeJoint::get_spring()
{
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
    return Call<Id::HingeJoint_get_angle>(this);
}

// --- SpringJoint -------------------------------------------------------------------------------------

void SpringJoint::set_spring(float value)
{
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
    Write<Id::ConfigurableJoint_INTERNAL_set_lowAngularXLimit>(this, value);
}
void ConfigurableJoint::set_targetPosition(Vector3 value)
{
    Write<Id::ConfigurableJoint_INTERNAL_set_targetPosition>(this, value);
}
JointDrive ConfigurableJoint::get_xDrive()
{
    return Read<Id::ConfigurableJoint_INTERNAL_get_xDrive, JointDrive>(this);
}
void ConfigurableJoint::set_xDrive(JointDrive value)
{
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
    Call<Id::ConfigurableJoint_set_configuredInWorldSpace>(this, BoolWord(value));
}

// --- registration ------------------------------------------------------------------------------------

void RegisterJointClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    ClassBuilder<ConfigurableJointMotion>(image, ns, "ConfigurableJointMotion")
        .value("Locked", ConfigurableJointMotion::Locked)
        .value("Limited", ConfigurableJointMotion::Limited)
        .value("Free", ConfigurableJointMotion::Free);
    ClassBuilder<JointProjectionMode>(image, ns, "JointProjectionMode")
        .value("None", JointProjectionMode::None)
        .value("PositionAndRotation", JointProjectionMode::PositionAndRotation)
        .value("PositionOnly", JointProjectionMode::PositionOnly);

    ClassBuilder<JointMotor>(image, ns, "JointMotor")
        .field("targetVelocity", &JointMotor::targetVelocity)
        .field("force", &JointMotor::force)
        .field("freeSpin", &JointMotor::freeSpin);
    ClassBuilder<JointSpring>(image, ns, "JointSpring")
        .field("spring", &JointSpring::spring)
        .field("damper", &JointSpring::damper)
        .field("targetPosition", &JointSpring::targetPosition);
    using JL = JointLimits;
    ClassBuilder<JL>(image, ns, "JointLimits")
        .field("min", &JL::min)
        .field("max", &JL::max)
        .field("bounciness", &JL::bounciness)
        .field("bounceMinVelocity", &JL::bounceMinVelocity)
        .field("contactDistance", &JL::contactDistance)
        .field("minBounce", &JL::minBounce)
        .field("maxBounce", &JL::maxBounce)
        .method<&JL::set_min>("set_min")
        .method<&JL::set_max>("set_max");
    using JD = JointDrive;
    ClassBuilder<JD>(image, ns, "JointDrive")
        .field("positionSpring", &JD::positionSpring)
        .field("positionDamper", &JD::positionDamper)
        .field("maximumForce", &JD::maximumForce)
        .method<&JD::set_positionSpring>("set_positionSpring")
        .method<&JD::set_positionDamper>("set_positionDamper")
        .method<&JD::set_maximumForce>("set_maximumForce");
    using SL = SoftJointLimit;
    ClassBuilder<SL>(image, ns, "SoftJointLimit")
        .field("limit", &SL::limit)
        .field("bounciness", &SL::bounciness)
        .field("contactDistance", &SL::contactDistance)
        .method<&SL::get_limit>("get_limit")
        .method<&SL::set_limit>("set_limit")
        .method<&SL::set_bounciness>("set_bounciness");
    using SS = SoftJointLimitSpring;
    ClassBuilder<SS>(image, ns, "SoftJointLimitSpring")
        .field("spring", &SS::spring)
        .field("damper", &SS::damper)
        .method<&SS::set_spring>("set_spring")
        .method<&SS::set_damper>("set_damper");

    using J = Joint;
    ClassBuilder<J, Component>(image, ns, "Joint")
        .method<&J::get_connectedBody>("get_connectedBody")
        .method<&J::set_connectedBody>("set_connectedBody")
        .method<&J::get_axis>("get_axis")
        .method<&J::set_axis>("set_axis")
        .method<&J::get_anchor>("get_anchor")
        .method<&J::set_anchor>("set_anchor")
        .method<&J::get_connectedAnchor>("get_connectedAnchor")
        .method<&J::set_connectedAnchor>("set_connectedAnchor")
        .method<&J::get_autoConfigureConnectedAnchor>("get_autoConfigureConnectedAnchor")
        .method<&J::set_autoConfigureConnectedAnchor>("set_autoConfigureConnectedAnchor")
        .method<&J::get_breakForce>("get_breakForce")
        .method<&J::set_breakForce>("set_breakForce")
        .method<&J::get_breakTorque>("get_breakTorque")
        .method<&J::set_breakTorque>("set_breakTorque")
        .method<&J::get_enableCollision>("get_enableCollision")
        .method<&J::set_enableCollision>("set_enableCollision")
        .method<&J::get_enablePreprocessing>("get_enablePreprocessing")
        .method<&J::set_enablePreprocessing>("set_enablePreprocessing");
    ClassBuilder<FixedJoint, Joint>(image, ns, "FixedJoint", TypeAttr::Public | TypeAttr::Sealed);
    using H = HingeJoint;
    ClassBuilder<H, Joint>(image, ns, "HingeJoint", TypeAttr::Public | TypeAttr::Sealed)
        .method<&H::get_motor>("get_motor")
        .method<&H::set_motor>("set_motor")
        .method<&H::get_limits>("get_limits")
        .method<&H::set_limits>("set_limits")
        .method<&H::get_spring>("get_spring")
        .method<&H::set_spring>("set_spring")
        .method<&H::get_useMotor>("get_useMotor")
        .method<&H::set_useMotor>("set_useMotor")
        .method<&H::get_useLimits>("get_useLimits")
        .method<&H::set_useLimits>("set_useLimits")
        .method<&H::get_useSpring>("get_useSpring")
        .method<&H::set_useSpring>("set_useSpring")
        .method<&H::get_angle>("get_angle");
    using SJ = SpringJoint;
    ClassBuilder<SJ, Joint>(image, ns, "SpringJoint", TypeAttr::Public | TypeAttr::Sealed)
        .method<&SJ::set_spring>("set_spring")
        .method<&SJ::get_damper>("get_damper")
        .method<&SJ::set_damper>("set_damper")
        .method<&SJ::get_minDistance>("get_minDistance")
        .method<&SJ::set_minDistance>("set_minDistance")
        .method<&SJ::get_maxDistance>("get_maxDistance")
        .method<&SJ::set_maxDistance>("set_maxDistance");
    using C = ConfigurableJoint;
    ClassBuilder<C, Joint>(image, ns, "ConfigurableJoint", TypeAttr::Public | TypeAttr::Sealed)
        .method<&C::set_xMotion>("set_xMotion")
        .method<&C::set_yMotion>("set_yMotion")
        .method<&C::set_zMotion>("set_zMotion")
        .method<&C::set_angularXMotion>("set_angularXMotion")
        .method<&C::set_angularYMotion>("set_angularYMotion")
        .method<&C::set_angularZMotion>("set_angularZMotion")
        .method<&C::get_linearLimitSpring>("get_linearLimitSpring")
        .method<&C::set_linearLimitSpring>("set_linearLimitSpring")
        .method<&C::get_angularXLimitSpring>("get_angularXLimitSpring")
        .method<&C::set_angularXLimitSpring>("set_angularXLimitSpring")
        .method<&C::get_linearLimit>("get_linearLimit")
        .method<&C::set_linearLimit>("set_linearLimit")
        .method<&C::get_lowAngularXLimit>("get_lowAngularXLimit")
        .method<&C::set_lowAngularXLimit>("set_lowAngularXLimit")
        .method<&C::set_targetPosition>("set_targetPosition")
        .method<&C::get_xDrive>("get_xDrive")
        .method<&C::set_xDrive>("set_xDrive")
        .method<&C::get_yDrive>("get_yDrive")
        .method<&C::set_yDrive>("set_yDrive")
        .method<&C::set_projectionMode>("set_projectionMode")
        .method<&C::set_projectionDistance>("set_projectionDistance")
        .method<&C::set_projectionAngle>("set_projectionAngle")
        .method<&C::set_configuredInWorldSpace>("set_configuredInWorldSpace");
}
} // namespace TorvoEngine
