/*
 * Implements the script-side members of the 3D and 2D rigid bodies, each as a single internal call
 * into the native physics side. Scalars and enums are passed by value, while vectors and rotations
 * go by address. Results of those larger types come back through a local that is zeroed before the
 * call. No body state is held here, so two reads in a row are two native calls and may differ. The
 * registration function at the end describes the bodies and their enums to the script runtime.
 */
#include "engine/scripting/api/physics/Rigidbody.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

namespace
{
// Bools cross as 32-bit integers: true is 1 and false is 0. get_isKinematic does the reverse with
// a test against zero.
int32_t AsInt(bool value)
{
    return value ? 1 : 0;
}
} // namespace

// --- Rigidbody ---------------------------------------------------------------------------------------

Vector3 Rigidbody::get_velocity()
{
    // Zeroed first, so a slot that writes nothing yields a zero vector and not leftover stack
    // contents. The other getters that pass an address follow the same pattern.
    Vector3 value{};
    Call<Id::Rigidbody_INTERNAL_get_velocity>(this, &value);
    return value;
}
void Rigidbody::set_velocity(Vector3 value)
{
    // The address is that of the by-value parameter, which lives until this function returns. The
    // native side has to take its copy during the call.
    Call<Id::Rigidbody_INTERNAL_set_velocity>(this, &value);
}
void Rigidbody::set_angularVelocity(Vector3 value)
{
    Call<Id::Rigidbody_INTERNAL_set_angularVelocity>(this, &value);
}
float Rigidbody::get_drag()
{
    return Call<Id::Rigidbody_get_drag>(this);
}
void Rigidbody::set_drag(float value)
{
    Call<Id::Rigidbody_set_drag>(this, value);
}
void Rigidbody::set_angularDrag(float value)
{
    Call<Id::Rigidbody_set_angularDrag>(this, value);
}
float Rigidbody::get_mass()
{
    return Call<Id::Rigidbody_get_mass>(this);
}
void Rigidbody::set_mass(float value)
{
    Call<Id::Rigidbody_set_mass>(this, value);
}
void Rigidbody::set_useGravity(bool value)
{
    Call<Id::Rigidbody_set_useGravity>(this, AsInt(value));
}
bool Rigidbody::get_isKinematic()
{
    // The slot returns an integer, and any non-zero value counts as true, not just 1.
    return Call<Id::Rigidbody_get_isKinematic>(this) != 0;
}
void Rigidbody::set_isKinematic(bool value)
{
    Call<Id::Rigidbody_set_isKinematic>(this, AsInt(value));
}
RigidbodyConstraints Rigidbody::get_constraints()
{
    // The value is a set of bits, so it may be a combination with no enumerator of its own.
    // Freezing X position and X rotation gives 2 + 16 = 18, which comes back as 18. Test single
    // bits and do not compare with the named values.
    return Call<Id::Rigidbody_get_constraints>(this);
}
void Rigidbody::set_constraints(RigidbodyConstraints value)
{
    // Replaces the whole set of bits. To add one axis a script reads get_constraints, combines the
    // bit and writes the result back.
    Call<Id::Rigidbody_set_constraints>(this, value);
}
void Rigidbody::set_collisionDetectionMode(CollisionDetectionMode value)
{
    // Discrete is the one named mode, but the enum is a plain 32-bit integer underneath, so other
    // numbers also reach the native side unchanged.
    Call<Id::Rigidbody_set_collisionDetectionMode>(this, value);
}
void Rigidbody::set_detectCollisions(bool value)
{
    Call<Id::Rigidbody_set_detectCollisions>(this, AsInt(value));
}
Vector3 Rigidbody::get_position()
{
    Vector3 value{};
    Call<Id::Rigidbody_INTERNAL_get_position>(this, &value);
    return value;
}
void Rigidbody::set_position(Vector3 value)
{
    // Uses a different native slot from MovePosition. The two are separate operations on the
    // native side, so one cannot stand in for the other.
    Call<Id::Rigidbody_INTERNAL_set_position>(this, &value);
}
Quaternion Rigidbody::get_rotation()
{
    Quaternion value{};
    Call<Id::Rigidbody_INTERNAL_get_rotation>(this, &value);
    return value;
}
void Rigidbody::set_rotation(Quaternion value)
{
    Call<Id::Rigidbody_INTERNAL_set_rotation>(this, &value);
}
void Rigidbody::set_interpolation(RigidbodyInterpolation value)
{
    Call<Id::Rigidbody_set_interpolation>(this, value);
}
int32_t Rigidbody::get_solverIterations()
{
    return Call<Id::Rigidbody_get_solverIterations>(this);
}
void Rigidbody::set_solverIterations(int32_t value)
{
    // The count goes through as given, with no lower or upper bound applied here.
    Call<Id::Rigidbody_set_solverIterations>(this, value);
}
void Rigidbody::AddTorque(Vector3 torque, ForceMode mode)
{
    // The vector goes by address and the mode by value. The overload without a mode ends up here
    // with ForceMode::Force, which is 0.
    Call<Id::Rigidbody_INTERNAL_CALL_AddTorque>(this, &torque, mode);
}
void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode)
{
    // Two vectors of the same type follow each other, force first and position second. Swapping
    // them would still compile.
    Call<Id::Rigidbody_INTERNAL_CALL_AddForceAtPosition>(this, &force, &position, mode);
}
Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint)
{
    Vector3 result{};
    // The input point comes first and the output last. Both are locals of the same type, so the
    // order of the two addresses alone tells the slot which one to write.
    Call<Id::Rigidbody_INTERNAL_CALL_GetPointVelocity>(this, &worldPoint, &result);
    return result;
}
void Rigidbody::MovePosition(Vector3 position)
{
    Call<Id::Rigidbody_INTERNAL_CALL_MovePosition>(this, &position);
}
void Rigidbody::MoveRotation(Quaternion rotation)
{
    // Separate from set_rotation in the same way that MovePosition is separate from set_position.
    Call<Id::Rigidbody_INTERNAL_CALL_MoveRotation>(this, &rotation);
}
void Rigidbody::Sleep()
{
    Call<Id::Rigidbody_INTERNAL_CALL_Sleep>(this);
}
void Rigidbody::WakeUp()
{
    Call<Id::Rigidbody_INTERNAL_CALL_WakeUp>(this);
}

// --- Rigidbody2D -------------------------------------------------------------------------------------

Vector2 Rigidbody2D::get_position()
{
    // The 2D body has its own slots and a two-component position. The 3D position slot cannot be
    // used with this local, because it writes three components.
    Vector2 value{};
    Call<Id::Rigidbody2D_INTERNAL_get_position>(this, &value);
    return value;
}
float Rigidbody2D::get_mass()
{
    return Call<Id::Rigidbody2D_get_mass>(this);
}
void Rigidbody2D::set_mass(float value)
{
    Call<Id::Rigidbody2D_set_mass>(this, value);
}
void Rigidbody2D::set_gravityScale(float value)
{
    Call<Id::Rigidbody2D_set_gravityScale>(this, value);
}
void Rigidbody2D::set_isKinematic(bool value)
{
    Call<Id::Rigidbody2D_set_isKinematic>(this, AsInt(value));
}

// --- registration ------------------------------------------------------------------------------------

void RegisterRigidbodyClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    // The enums are registered ahead of the bodies whose methods take them. The values skip from 2
    // to 5, so Acceleration must keep its explicit number.
    ClassBuilder<ForceMode>(image, ns, "ForceMode")
        .value("Force", ForceMode::Force)
        .value("Impulse", ForceMode::Impulse)
        .value("VelocityChange", ForceMode::VelocityChange)
        .value("Acceleration", ForceMode::Acceleration);
    using RC = RigidbodyConstraints;
    // The last three names are sums of the single axes: 2 + 4 + 8 = 14 for FreezePosition, 16 + 32
    // + 64 = 112 for FreezeRotation, and 14 + 112 = 126 for FreezeAll. A new axis bit would have
    // to be added to them too.
    ClassBuilder<RC>(image, ns, "RigidbodyConstraints")
        .value("None", RC::None)
        .value("FreezePositionX", RC::FreezePositionX)
        .value("FreezePositionY", RC::FreezePositionY)
        .value("FreezePositionZ", RC::FreezePositionZ)
        .value("FreezeRotationX", RC::FreezeRotationX)
        .value("FreezeRotationY", RC::FreezeRotationY)
        .value("FreezeRotationZ", RC::FreezeRotationZ)
        .value("FreezePosition", RC::FreezePosition)
        .value("FreezeRotation", RC::FreezeRotation)
        .value("FreezeAll", RC::FreezeAll);
    ClassBuilder<RigidbodyInterpolation>(image, ns, "RigidbodyInterpolation")
        .value("None", RigidbodyInterpolation::None)
        .value("Interpolate", RigidbodyInterpolation::Interpolate)
        .value("Extrapolate", RigidbodyInterpolation::Extrapolate);
    ClassBuilder<CollisionDetectionMode>(image, ns, "CollisionDetectionMode")
        .value("Discrete", CollisionDetectionMode::Discrete);
    using R = Rigidbody;
    // AddForce and AddTorque exist with and without a mode, so each needs a cast to its exact
    // signature. Both forms are listed so scripts can bind to either one.
    ClassBuilder<R, Component>(image, ns, "Rigidbody", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(R, get_velocity)
        .TORVO_RT_METHOD(R, set_velocity)
        .TORVO_RT_METHOD(R, set_angularVelocity)
        .TORVO_RT_METHOD(R, get_drag)
        .TORVO_RT_METHOD(R, set_drag)
        .TORVO_RT_METHOD(R, set_angularDrag)
        .TORVO_RT_METHOD(R, get_mass)
        .TORVO_RT_METHOD(R, set_mass)
        .TORVO_RT_METHOD(R, set_useGravity)
        .TORVO_RT_METHOD(R, get_isKinematic)
        .TORVO_RT_METHOD(R, set_isKinematic)
        .TORVO_RT_METHOD(R, get_constraints)
        .TORVO_RT_METHOD(R, set_constraints)
        .TORVO_RT_METHOD(R, set_collisionDetectionMode)
        .TORVO_RT_METHOD(R, set_detectCollisions)
        .TORVO_RT_METHOD(R, get_position)
        .TORVO_RT_METHOD(R, set_position)
        .TORVO_RT_METHOD(R, get_rotation)
        .TORVO_RT_METHOD(R, set_rotation)
        .TORVO_RT_METHOD(R, set_interpolation)
        .TORVO_RT_METHOD(R, get_solverIterations)
        .TORVO_RT_METHOD(R, set_solverIterations)
        .TORVO_RT_OVERLOAD(R, AddForce, (void (R::*)(Vector3, ForceMode)))
        .TORVO_RT_OVERLOAD(R, AddForce, (void (R::*)(Vector3)))
        .TORVO_RT_OVERLOAD(R, AddTorque, (void (R::*)(Vector3, ForceMode)))
        .TORVO_RT_OVERLOAD(R, AddTorque, (void (R::*)(Vector3)))
        .TORVO_RT_METHOD(R, AddForceAtPosition)
        .TORVO_RT_METHOD(R, GetPointVelocity)
        .TORVO_RT_METHOD(R, MovePosition)
        .TORVO_RT_METHOD(R, MoveRotation)
        .TORVO_RT_METHOD(R, Sleep)
        .TORVO_RT_METHOD(R, WakeUp);
    using R2 = Rigidbody2D;
    ClassBuilder<R2, Component>(image, ns, "Rigidbody2D", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(R2, get_position)
        .TORVO_RT_METHOD(R2, get_mass)
        .TORVO_RT_METHOD(R2, set_mass)
        .TORVO_RT_METHOD(R2, set_gravityScale)
        .TORVO_RT_METHOD(R2, set_isKinematic);
}
} // namespace TorvoEngine
