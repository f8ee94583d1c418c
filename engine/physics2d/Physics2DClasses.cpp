#include "engine/physics2d/Physics2DClasses.h"

TORVO_IMPLEMENT_CLASS(Rigidbody2D, "Rigidbody2D")
TORVO_IMPLEMENT_ABSTRACT_CLASS(Collider2D, "Collider2D")
TORVO_IMPLEMENT_CLASS(CircleCollider2D, "CircleCollider2D")
TORVO_IMPLEMENT_CLASS(PolygonCollider2D, "PolygonCollider2D")
TORVO_IMPLEMENT_CLASS(BoxCollider2D, "BoxCollider2D")
TORVO_IMPLEMENT_ABSTRACT_CLASS(Joint2D, "Joint2D")
TORVO_IMPLEMENT_ABSTRACT_CLASS(AnchoredJoint2D, "AnchoredJoint2D")
TORVO_IMPLEMENT_CLASS(HingeJoint2D, "HingeJoint2D")

void RegisterPhysics2DClassCallbacks()
{
    RegisterClassCallbacks(Rigidbody2D::kClassID, &Rigidbody2D::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Collider2D::kClassID, &Collider2D::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CircleCollider2D::kClassID, &CircleCollider2D::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(PolygonCollider2D::kClassID, &PolygonCollider2D::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(BoxCollider2D::kClassID, &BoxCollider2D::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Joint2D::kClassID, &Joint2D::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AnchoredJoint2D::kClassID, &AnchoredJoint2D::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(HingeJoint2D::kClassID, &HingeJoint2D::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
