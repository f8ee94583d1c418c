#include "engine/physics/PhysicsClasses.h"

TORVO_IMPLEMENT_CLASS(Rigidbody, "Rigidbody")
TORVO_IMPLEMENT_ABSTRACT_CLASS(Collider, "Collider")
TORVO_IMPLEMENT_CLASS(BoxCollider, "BoxCollider")
TORVO_IMPLEMENT_CLASS(SphereCollider, "SphereCollider")
TORVO_IMPLEMENT_CLASS(CapsuleCollider, "CapsuleCollider")
TORVO_IMPLEMENT_CLASS(MeshCollider, "MeshCollider")
TORVO_IMPLEMENT_ABSTRACT_CLASS(Joint, "Joint")
TORVO_IMPLEMENT_CLASS(HingeJoint, "HingeJoint")
TORVO_IMPLEMENT_CLASS(FixedJoint, "FixedJoint")
TORVO_IMPLEMENT_CLASS(SpringJoint, "SpringJoint")
TORVO_IMPLEMENT_CLASS(ConfigurableJoint, "ConfigurableJoint")
TORVO_IMPLEMENT_CLASS(ConstantForce, "ConstantForce")

void RegisterPhysicsClassCallbacks()
{
    RegisterClassCallbacks(Rigidbody::kClassID, &Rigidbody::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Collider::kClassID, &Collider::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(BoxCollider::kClassID, &BoxCollider::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(SphereCollider::kClassID, &SphereCollider::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CapsuleCollider::kClassID, &CapsuleCollider::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MeshCollider::kClassID, &MeshCollider::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Joint::kClassID, &Joint::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(HingeJoint::kClassID, &HingeJoint::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(FixedJoint::kClassID, &FixedJoint::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(SpringJoint::kClassID, &SpringJoint::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ConfigurableJoint::kClassID, &ConfigurableJoint::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ConstantForce::kClassID, &ConstantForce::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
