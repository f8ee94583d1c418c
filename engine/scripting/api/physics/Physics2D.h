// The script faces of the 2D physics bridge: the 2D colliders and joints, the hinge limits record, and
// the records the bridge fills for scripts (the query hit, the collision and its contact points). The
// layouts match the native records field for field, so the bridge fills them in place.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/physics/Rigidbody.h"

namespace TorvoEngine
{
struct Collider2D : Component
{
};
struct BoxCollider2D : Collider2D
{
};
struct CircleCollider2D : Collider2D
{
};
struct PolygonCollider2D : Collider2D
{
};

struct Joint2D : Behaviour
{
};
struct AnchoredJoint2D : Joint2D
{
};
struct HingeJoint2D : AnchoredJoint2D
{
};

// The hinge's angle range in degrees, passed by address.
struct JointAngleLimits2D
{
    float m_LowerAngle;
    float m_UpperAngle;
};

// One hit of a 2D query; m_Collider is null when nothing was hit.
struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    Collider2D* m_Collider;
};

// A contact point as the receiving side sees it: m_Collider is the other side's collider,
// m_OtherCollider the receiver's own.
struct ContactPoint2D
{
    Vector2 m_Point;
    Vector2 m_Normal;
    Collider2D* m_Collider;
    Collider2D* m_OtherCollider;
};

// The argument of the 2D collision messages, from the receiving side's point of view.
struct Collision2D : rt::Object
{
    Rigidbody2D* m_Rigidbody;
    Collider2D* m_Collider;
    rt::Array<ContactPoint2D>* m_Contacts;
    Vector2 m_RelativeVelocity;
    bool m_Enabled;
};

void RegisterPhysics2DClasses(rt::Image* image);
} // namespace TorvoEngine
