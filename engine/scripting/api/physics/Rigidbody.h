// The script faces of simulated bodies: every member is one internal call (vectors and rotations by
// the address of a local, vector results through a zero-filled local), nothing checked, clamped or
// cached on the script side. The native bodies belong to the 3D and 2D physics bridges.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector2.h"

namespace TorvoEngine
{
// Passed unchanged; 3 and 4 have no mode of their own and act as Force.
enum class ForceMode : int32_t
{
    Force = 0,
    Impulse = 1,
    VelocityChange = 2,
    Acceleration = 5,
};

// Frozen axes, as the physics bridge reads them.
enum class RigidbodyConstraints : int32_t
{
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

enum class RigidbodyInterpolation : int32_t
{
    None = 0,
    Interpolate = 1,
    Extrapolate = 2,
};

// Passed through as a 32-bit integer; only the physics bridge gives the values meaning.
enum class CollisionDetectionMode : int32_t
{
    Discrete = 0,
};

struct Rigidbody : Component
{
    Vector3 get_velocity();
    void set_velocity(Vector3 value);
    void set_angularVelocity(Vector3 value);
    float get_drag();
    void set_drag(float value);
    void set_angularDrag(float value);
    float get_mass();
    void set_mass(float value);
    void set_useGravity(bool value);
    bool get_isKinematic();
    void set_isKinematic(bool value);
    RigidbodyConstraints get_constraints();
    void set_constraints(RigidbodyConstraints value);
    void set_collisionDetectionMode(CollisionDetectionMode value);
    void set_detectCollisions(bool value);
    Vector3 get_position();
    void set_position(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    void set_interpolation(RigidbodyInterpolation value);
    int32_t get_solverIterations();
    void set_solverIterations(int32_t value);

    // Forces are the members scripts call most, several per body each fixed step: the slot is called
    // from the caller's code, without a call of the member first.
    void AddForce(Vector3 force, ForceMode mode)
    {
        icall::Call<icall::Id::Rigidbody_INTERNAL_CALL_AddForce>(this, &force, mode);
    }
    void AddForce(Vector3 force) { AddForce(force, ForceMode::Force); }
    void AddTorque(Vector3 torque, ForceMode mode);
    void AddTorque(Vector3 torque) { AddTorque(torque, ForceMode::Force); }
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode);
    Vector3 GetPointVelocity(Vector3 worldPoint);
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
    void Sleep();
    void WakeUp();
};

struct Rigidbody2D : Component
{
    Vector2 get_position();
    float get_mass();
    void set_mass(float value);
    void set_gravityScale(float value);
    void set_isKinematic(bool value);
};

void RegisterRigidbodyClasses(rt::Image* image);
} // namespace TorvoEngine
