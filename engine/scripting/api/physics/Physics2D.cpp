#include "engine/scripting/api/physics/Physics2D.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
void RegisterPhysics2DClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    ClassBuilder<Collider2D, Component>(image, ns, "Collider2D");
    ClassBuilder<BoxCollider2D, Collider2D>(image, ns, "BoxCollider2D", TypeAttr::Public | TypeAttr::Sealed);
    ClassBuilder<CircleCollider2D, Collider2D>(image, ns, "CircleCollider2D",
                                               TypeAttr::Public | TypeAttr::Sealed);
    ClassBuilder<PolygonCollider2D, Collider2D>(image, ns, "PolygonCollider2D",
                                                TypeAttr::Public | TypeAttr::Sealed);
    ClassBuilder<Joint2D, Behaviour>(image, ns, "Joint2D");
    ClassBuilder<AnchoredJoint2D, Joint2D>(image, ns, "AnchoredJoint2D");
    ClassBuilder<HingeJoint2D, AnchoredJoint2D>(image, ns, "HingeJoint2D",
                                                TypeAttr::Public | TypeAttr::Sealed);
    using L = JointAngleLimits2D;
    ClassBuilder<L>(image, ns, "JointAngleLimits2D")
        .field("m_LowerAngle", &L::m_LowerAngle, FieldAttr::Private)
        .field("m_UpperAngle", &L::m_UpperAngle, FieldAttr::Private);
    using H = RaycastHit2D;
    ClassBuilder<H>(image, ns, "RaycastHit2D")
        .field("m_Centroid", &H::m_Centroid, FieldAttr::Private)
        .field("m_Point", &H::m_Point, FieldAttr::Private)
        .field("m_Normal", &H::m_Normal, FieldAttr::Private)
        .field("m_Distance", &H::m_Distance, FieldAttr::Private)
        .field("m_Fraction", &H::m_Fraction, FieldAttr::Private)
        .field("m_Collider", &H::m_Collider, FieldAttr::Private);
    using P = ContactPoint2D;
    ClassBuilder<P>(image, ns, "ContactPoint2D")
        .field("m_Point", &P::m_Point, FieldAttr::Private)
        .field("m_Normal", &P::m_Normal, FieldAttr::Private)
        .field("m_Collider", &P::m_Collider, FieldAttr::Private)
        .field("m_OtherCollider", &P::m_OtherCollider, FieldAttr::Private);
    using C = Collision2D;
    ClassBuilder<C>(image, ns, "Collision2D", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Rigidbody", &C::m_Rigidbody, FieldAttr::Private)
        .field("m_Collider", &C::m_Collider, FieldAttr::Private)
        .field("m_Contacts", &C::m_Contacts, FieldAttr::Private)
        .field("m_RelativeVelocity", &C::m_RelativeVelocity, FieldAttr::Private)
        .field("m_Enabled", &C::m_Enabled, FieldAttr::Private);
}
} // namespace TorvoEngine
