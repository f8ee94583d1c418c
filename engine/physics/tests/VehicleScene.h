#pragma once
// A four-wheel vehicle built from components: a 2 x 0.5 x 1 chassis of mass 10 and four spheres of
// radius 0.4, each on a hinge about z connected to the chassis with its motor on (-360 degrees per
// second, force 100), on the ground with a 0.3 m box at x = 5.
#include <vector>

#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/tests/PhysicsWorldFixture.h"

namespace physics_test
{
struct Vehicle
{
    GameObject* chassis = nullptr;
    std::vector<GameObject*> wheels;
};

// Without withGround the caller provides the ground (its top at y = 0.5).
inline Vehicle BuildVehicle(MessageWorld& w, bool withGround = true)
{
    if (withGround)
        w.Ground();
    GameObject* bump = w.Make("Bump", {"Transform", "BoxCollider"}, Vector3f(5, 0.65f, 0));
    Get<BoxCollider>(bump)->SetSize(Vector3f(0.3f, 0.3f, 3));
    Vehicle v;
    v.chassis = w.Make("Chassis", {"Transform", "Rigidbody", "BoxCollider", "PhysicsRecorder"}, Vector3f(0, 1.2f, 0));
    Get<BoxCollider>(v.chassis)->SetSize(Vector3f(2, 0.5f, 1));
    Get<Rigidbody>(v.chassis)->SetMass(10);
    const float xs[2] = {-0.8f, 0.8f}, zs[2] = {-0.7f, 0.7f};
    for (float x : xs)
        for (float z : zs)
        {
            GameObject* wheel = w.Make("Wheel", {"Transform", "Rigidbody", "SphereCollider", "HingeJoint", "PhysicsRecorder"},
                                       Vector3f(x, 0.9f, z));
            Get<SphereCollider>(wheel)->SetRadius(0.4f);
            Torvo::HingeJoint* hinge = Get<Torvo::HingeJoint>(wheel);
            hinge->SetAxis(Vector3f(0, 0, 1));
            hinge->SetConnectedBody(Get<Rigidbody>(v.chassis)->GetInstanceID());
            Torvo::JointMotor motor;
            motor.targetVelocity = -360;
            motor.force = 100;
            hinge->SetMotor(motor);
            hinge->SetUseMotor(true);
            v.wheels.push_back(wheel);
        }
    return v;
}
} // namespace physics_test
