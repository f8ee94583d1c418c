/*
 * Turns box and circle collider components into Box2D fixtures and keeps these in step with the
 * component's fields, its transform and its rigid body. Create in each subclass asks
 * CalculateShapeTransform for the target body and the matrix into that body's space, builds a
 * shape and hands it to CreateFixtures. Setters, loading and transform messages go through
 * Recreate, which destroys the old fixtures before creating new ones. The fixtures, their matrix
 * and the body's scale are remembered, so that TransformChanged can tell whether a rebuild is
 * needed.
 */
#include "engine/physics2d/Collider2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/math/AABB.h"
#include "engine/meshes/RendererBounds.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(Collider2D, "Collider2D")
TORVO_IMPLEMENT_CLASS(BoxCollider2D, "BoxCollider2D")
TORVO_IMPLEMENT_CLASS(CircleCollider2D, "CircleCollider2D")

namespace
{
// A NaN fails both comparisons and comes back unchanged, which is why CheckConsistency and the
// setters test for it before they call this.
float ClampCollider2D(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// Elements are stored by column: 0 and 1 hold the image of the x axis, 4 and 5 that of the y axis,
// and 12 to 14 the translation. An angle of 90 degrees takes (1, 0) to (0, 1).
Matrix4x4f ZRotationMatrix2D(float angle)
{
    Matrix4x4f m(Matrix4x4f::kIdentity);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    return m;
}

// Transforms a point at z = 0 and drops the resulting z, which flattens a tilted object onto the
// plane.
Vector2f ApplyShapeTransform(const Matrix4x4f& m, float x, float y)
{
    return Vector2f(m[12] + m[0] * x + m[4] * y, m[13] + m[1] * x + m[5] * y);
}

// A body can carry colliders if its Box2D body exists and its object is active. Passing it as
// ignoreBody makes the search go on past it.
bool QualifiesAsTarget(const Rigidbody2D* body, const Rigidbody2D* ignoreBody)
{
    if (body == nullptr || body == ignoreBody || body->GetBody() == nullptr)
        return false;
    GameObject* go = body->GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy();
}

// The user data must have been stored as a Rigidbody2D pointer, since it is cast back unchecked. A
// body with no user data gives null, which callers take as having no rigid body.
Rigidbody2D* OwnerOfBody(const b2Body* constBody)
{
    b2Body* body = const_cast<b2Body*>(constBody);
    return body != nullptr ? reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer) : nullptr;
}

// "OnSetPolygon2D" carries the list of paths a box is fitted around.
void SetBoxPolygonPathsHandler(Object* receiver, int32_t, MessageData& data)
{
    if (const auto* paths = static_cast<const std::vector<std::vector<Vector2f>>*>(data.GetRecord()))
        static_cast<BoxCollider2D*>(receiver)->SetPolygonPaths(*paths);
}

void Collider2DPostInitialize()
{
    RegisterMessageCallback(Collider2D::kClassID, kOnTransformChanged,
                            &MemberMessageHandler<Collider2D, &Collider2D::TransformChanged>,
                            kMessageParamInt);
    RegisterMessageCallback(Collider2D::kClassID, kOnLayersChanged,
                            &MemberMessageHandler<Collider2D, &Collider2D::LayersChanged>, kMessageParamNone);
    RegisterMessageCallback(BoxCollider2D::kClassID, kOnSetPolygon2D, &SetBoxPolygonPathsHandler,
                            kOnSetPolygon2D.parameterCode);
}

// Positive when b points counter-clockwise from a, negative when clockwise, 0 when they are
// parallel.
float Cross2D(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Polygon check

bool ValidatePolygonShape(const Vector2f* points, int32_t count)
{
    // The count is checked first because the local arrays hold b2_maxPolygonVertices entries. The
    // steps after it weld close points, wrap a hull and measure its area, so that a degenerate
    // polygon is turned down before it reaches b2PolygonShape::Set.
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    Vector2f kept[b2_maxPolygonVertices];
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // The limit is a squared distance: points closer than 0.0025 count as one. A box of the
        // minimum size 0.0001 at scale 1 therefore shrinks to a single point and gets no fixture.
        // If the first point is NaN, the later ones all weld into it and the polygon fails.
        bool unique = true;
        for (int32_t j = 0; j < n && unique; ++j)
        {
            const float dx = points[i].x - kept[j].x;
            const float dy = points[i].y - kept[j].y;
            // NaN compares false here and is welded away.
            unique = dx * dx + dy * dy >= 0.00000625f;
        }
        if (unique)
            kept[n++] = points[i];
    }
    if (n < 3)
        return false;
    // Gift wrapping from the point of largest x (smaller y on a tie).
    int32_t start = 0;
    // An extreme point is sure to lie on the hull, so the wrap can both start and end there.
    for (int32_t i = 1; i < n; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int32_t hull[b2_maxPolygonVertices];
    int32_t m = 0;
    int32_t h = start;
    for (;;)
    {
        // Ends the wrap if rounding keeps it from returning to the start, before hull overflows.
        if (m >= b2_maxPolygonVertices)
            return false;
        hull[m++] = h;
        int32_t e = 0;
        for (int32_t j = 1; j < n; ++j)
        {
            // A candidate equal to the current point gives no direction to compare with, so the
            // next point replaces it untested.
            if (e == h)
            {
                e = j;
                continue;
            }
            const Vector2f r(kept[e].x - kept[h].x, kept[e].y - kept[h].y);
            const Vector2f v(kept[j].x - kept[h].x, kept[j].y - kept[h].y);
            const float c = Cross2D(r, v);
            // A point clockwise of the candidate edge replaces it, which leaves the others on the
            // left and makes the hull counter-clockwise. On a tie the farther point wins, dropping
            // points in the middle of an edge: (1, 0) vanishes between (0, 0) and (2, 0).
            if (c < 0.0f)
                e = j;
            else if (c == 0.0f && v.x * v.x + v.y * v.y > r.x * r.x + r.y * r.y)
                e = j;
        }
        h = e;
        if (e == start)
            break;
    }
    // Points on one line wrap to a hull of two.
    if (m < 3)
        return false;
    for (int32_t i = 0; i < m; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % m]];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        // Written as a negated comparison so that a NaN length is rejected as well.
        if (!(dx * dx + dy * dy > 1.4210855e-14f))
            return false;
    }
    // Box2D sums its areas relative to the first vertex; so does this check.
    const Vector2f& o = kept[hull[0]];
    // Sums the triangles between the first vertex and each edge. A unit square gives 0, 0.5, 0.5
    // and 0, an area of 1.
    float area = 0.0f;
    for (int32_t i = 0; i < m; ++i)
    {
        const Vector2f a(kept[hull[i]].x - o.x, kept[hull[i]].y - o.y);
        const Vector2f& nb = kept[hull[(i + 1) % m]];
        const Vector2f b(nb.x - o.x, nb.y - o.y);
        area += 0.5f * (a.x * b.y - a.y * b.x);
    }
    // Huge coordinates can overflow to infinity, which would pass the comparison below.
    if (!std::isfinite(area))
        return false;
    return area > 1.1920929e-7f;
}

// ---------------------------------------------------------------------------------------------
// Collider2D

Collider2D::Collider2D(MemoryLabel label, CreationRegistration mode)
    : Behaviour(label, mode), m_ShapeTransform(Matrix4x4f::kIdentity)
{
}

// Fixtures, recorded contacts and ignored pairs all refer to this collider by address, so they
// have to go with it. If the Box2D world no longer exists, the fixture pointers are just dropped,
// never followed.
Collider2D::~Collider2D()
{
    if (!m_Fixtures.empty())
    {
        Physics2DWorld* holder = GetPhysics2DWorld();
        if (holder != nullptr && holder->GetB2World() != nullptr)
            DestroyFixtures(false);
        m_Fixtures.clear();
    }
    if (Physics2DWorld* holder = GetPhysics2DWorld())
        holder->RemoveColliderContacts(this);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoredPairs(this);
}

// The order of these calls is the layout of the stored data. Align pads after the two bools so
// that the offset starts on a boundary.
template <class TransferFunction> void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Density, "m_Density");
    transfer.TransferWithTypeString(m_Material, "m_Material", "PPtr<PhysicsMaterial2D>");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Collider2D)

void Collider2D::Reset()
{
    Super::Reset();
    m_Density = 1.0f;
    m_Material = PPtr<Object>();
    m_Offset = Vector2f(0, 0);
    m_IsTrigger = false;
    m_UsedByEffector = false;
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // A NaN density would reach the mass of the body: the default takes its place.
    m_Density = std::isnan(m_Density) ? 1.0f : ClampCollider2D(m_Density, 0.0f, 1000000.0f);
    // One bad component resets both.
    if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
        m_Offset = Vector2f(0, 0);
}

void Collider2D::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    // Other awake modes leave the present fixtures as they are.
    if (awakeMode == 0 || (awakeMode & 4) != 0 || (awakeMode & 16) != 0)
    {
        Recreate(true, nullptr);
        if (!m_Fixtures.empty())
        {
            // The body is read after the rebuild because the collider may have moved to another
            // one. A static body has nothing to wake.
            b2Body* body = m_Fixtures[0]->GetBody();
            if (body->GetType() != b2_staticBody)
                if (Rigidbody2D* rb = OwnerOfBody(body))
                    rb->SetSleeping(false);
        }
    }
}

void Collider2D::AddToManager()
{
    // AfterLoad may already have built the fixtures, and CreateFixtures appends, so a second call
    // would double them.
    if (m_Fixtures.empty())
        Create(nullptr);
}

void Collider2D::RemoveFromManager()
{
    DestroyFixtures(false);
}

// Goes further than RemoveFromManager: recorded contacts and ignored pairs are dropped too, so an
// ignored pair does not outlast deactivation.
void Collider2D::Deactivate(int32_t deactivationMode)
{
    Super::Deactivate(deactivationMode);
    DestroyFixtures(false);
    if (Physics2DWorld* holder = GetPhysics2DWorld())
        holder->RemoveColliderContacts(this);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoredPairs(this);
}

// Finds the body that carries this collider and the matrix from collider space to that body's
// space. The object's own rigid body comes first, then the nearest qualifying ancestor, then the
// ground body. The result is null if there is no world to supply a ground body.
b2Body* Collider2D::CalculateShapeTransform(const Rigidbody2D* ignoreBody, Matrix4x4f& shapeTransform) const
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->GetTransform() : nullptr;
    Physics2DWorld* holder = GetPhysics2DWorld();
    b2Body* ground = holder != nullptr ? holder->GetGroundBody() : nullptr;
    if (transform == nullptr)
    {
        shapeTransform = Matrix4x4f(Matrix4x4f::kIdentity);
        return ground;
    }
    const Matrix4x4f world = transform->GetLocalToWorldMatrix();
    const Rigidbody2D* own =
        static_cast<const Rigidbody2D*>(go->QueryComponentExactClass(Rigidbody2D::kClassID));
    if (QualifiesAsTarget(own, ignoreBody))
    {
        // The body sits at the object's own position and angle, so both are taken out and the
        // scale stays. An object at (3, 4), turned 90 degrees about z with scale 2, yields a plain
        // scale by 2.
        const float phi = ZAngleOfRotation(transform->GetRotation());
        Matrix4x4f w = world;
        w[12] = w[13] = w[14] = 0.0f;
        shapeTransform = ZRotationMatrix2D(-phi) * w;
        return own->GetBody();
    }
    for (Transform* t = transform->GetParent(); t != nullptr; t = t->GetParent())
    {
        GameObject* ancestor = t->GetGameObjectPtr();
        if (ancestor == nullptr)
            continue;
        const Rigidbody2D* body =
            static_cast<const Rigidbody2D*>(ancestor->QueryComponentExactClass(Rigidbody2D::kClassID));
        if (!QualifiesAsTarget(body, ignoreBody))
            continue;
        // Read from right to left: to world space, then relative to the body's position, then
        // turned back by its angle. With the body at (5, 0) turned 90 degrees, a collider at (5,
        // 2) moves to (0, 2) and then (2, 0). The ancestor's scale is not removed, so it still
        // sizes the shape.
        const Vector3f p = t->GetPosition();
        const float phi = ZAngleOfRotation(t->GetRotation());
        Matrix4x4f back(Matrix4x4f::kIdentity);
        back[12] = -p.x;
        back[13] = -p.y;
        back[14] = -p.z;
        shapeTransform = ZRotationMatrix2D(-phi) * back * world;
        return body->GetBody();
    }
    // On the ground body the shape is placed by its world matrix, so moving the object changes the
    // matrix and leads to a rebuild.
    shapeTransform = world;
    return ground;
}

void Collider2D::GetFrictionAndBounciness(float& friction, float& bounciness) const
{
    // No 2D physics material class exists: references never resolve.
    friction = 0.4f;
    bounciness = 0.0f;
}

// Appends fixtures to m_Fixtures, one for each entry of shapes, or a single one from
// definition.shape when shapes is null. An inactive or disabled collider, or a null body, gets
// none.
void Collider2D::CreateFixtures(const Matrix4x4f& shapeTransform, b2FixtureDef& definition, b2Body* body,
                                const std::vector<const b2Shape*>* shapes)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy() || !GetEnabled() || body == nullptr)
        return;
    // Box2D takes no new fixtures while it is stepping, so a call made during a step leaves the
    // collider without any.
    Physics2DWorld* holder = GetPhysics2DWorld();
    if (holder == nullptr || holder->GetB2World() == nullptr || holder->GetB2World()->IsLocked())
        return;
    GetFrictionAndBounciness(definition.friction, definition.restitution);
    const Rigidbody2D* owner = OwnerOfBody(body);
    // The collider's own density counts when the owner computes its mass automatically; in other
    // cases 1 is kept.
    m_FixtureDensity = owner != nullptr && owner->m_UseAutoMass ? m_Density : 1.0f;
    // Box2D gets density 0: the rigid body's mass rule works from the kept density.
    definition.density = 0.0f;
    // Leads from a fixture back to its collider in callbacks and queries.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    definition.isSensor = m_IsTrigger;
    definition.restitutionThreshold = GetBox2DTunables().velocityThreshold;
    if (shapes != nullptr)
    {
        m_Fixtures.reserve(m_Fixtures.size() + shapes->size());
        for (const b2Shape* shape : *shapes)
        {
            // CreateFixture clones the shape, so callers may pass shapes that live on their stack.
            b2FixtureDef copy = definition;
            copy.shape = shape;
            m_Fixtures.push_back(body->CreateFixture(&copy));
        }
    }
    else
        m_Fixtures.push_back(body->CreateFixture(&definition));
    // Has to follow the creation, so that the mass takes the new fixtures into account.
    ResetBody2DMassData(body);
    // TransformChanged compares against this matrix and scale to decide whether the fixtures are
    // out of date.
    m_ShapeTransform = shapeTransform;
    m_BodyScale = Vector3f(1, 1, 1);
    if (owner != nullptr && owner->GetGameObjectPtr() != nullptr &&
        owner->GetGameObject().GetTransform() != nullptr)
        m_BodyScale = owner->GetGameObject().GetTransform()->GetLocalScale();
}

void Collider2D::DestroyFixtures(bool suspendContacts)
{
    if (m_Fixtures.empty())
        return;
    Physics2DWorld* holder = GetPhysics2DWorld();
    if (holder == nullptr || holder->GetB2World() == nullptr)
    {
        m_Fixtures.clear();
        return;
    }
    // The contact state is set first because destroying a fixture ends its contacts, and Box2D
    // reports a touching one to the contact listener at once.
    holder->SetColliderContactsState(this, suspendContacts ? 5 : 0);
    // All fixtures of a collider share one body. It is fetched now because the fixtures are gone
    // when the mass is recomputed.
    b2Body* body = m_Fixtures[0]->GetBody();
    for (b2Fixture* f : m_Fixtures)
    {
        // The world has to let go of the pointer before Box2D frees the fixture.
        holder->ForgetFixture(f);
        body->DestroyFixture(f);
    }
    m_Fixtures.clear();
    m_Fixtures.shrink_to_fit();
    ResetBody2DMassData(body);
    m_ShapeTransform = Matrix4x4f(Matrix4x4f::kIdentity);
}

// Rebuilds the fixtures from the current fields. ignoreBody is passed on to the body search, so
// colliders can be moved off a rigid body that still exists.
void Collider2D::Recreate(bool suspendContacts, const Rigidbody2D* ignoreBody)
{
    if (!m_Fixtures.empty())
    {
        // A sleeping neighbour would not notice that its support changed. Both sides are woken
        // because this body can be either A or B of a contact; the list covers contacts of the
        // body's other colliders as well.
        b2Body* body = m_Fixtures[0]->GetBody();
        for (b2ContactEdge* e = body->GetContactList(); e != nullptr; e = e->next)
        {
            e->contact->GetFixtureA()->GetBody()->SetAwake(true);
            e->contact->GetFixtureB()->GetBody()->SetAwake(true);
        }
    }
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
    {
        DestroyFixtures(false);
        return;
    }
    // Contacts are suspended when new fixtures are about to follow. For a disabled collider they
    // end here.
    DestroyFixtures(suspendContacts && GetEnabled());
    if (GetEnabled())
        Create(ignoreBody);
}

// Without a fixture on a non-static body, the search takes the nearest Rigidbody2D on the object
// or its ancestors, whether or not it is active or has a Box2D body. The answer can thus be a
// rigid body that does not carry the fixtures.
Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    if (!m_Fixtures.empty())
    {
        b2Body* body = m_Fixtures[0]->GetBody();
        if (body->GetType() != b2_staticBody)
            return OwnerOfBody(body);
    }
    if (!search)
        return nullptr;
    GameObject* go = GetGameObjectPtr();
    for (Transform* t = go != nullptr ? go->GetTransform() : nullptr; t != nullptr; t = t->GetParent())
        if (GameObject* g = t->GetGameObjectPtr())
            if (Torvo::Component* c = g->QueryComponentExactClass(Rigidbody2D::kClassID))
                return static_cast<Rigidbody2D*>(c);
    return nullptr;
}

b2Body* Collider2D::GetAttachedBody() const
{
    return m_Fixtures.empty() ? nullptr : m_Fixtures[0]->GetBody();
}

// Has contacts filtered again under the current layers without rebuilding fixtures. A sleeping
// body is woken so that it can respond, for example by falling when its support no longer collides
// with it.
void Collider2D::RefilterContacts()
{
    for (b2Fixture* f : m_Fixtures)
        f->Refilter();
    if (!m_Fixtures.empty())
        if (Physics2DWorld* holder = GetPhysics2DWorld())
            holder->RequestNewContacts();
    if (!m_Fixtures.empty() && !m_Fixtures[0]->GetBody()->IsAwake())
        m_Fixtures[0]->GetBody()->SetAwake(true);
}

// The point is in world space, and one fixture containing it is enough. A collider without
// fixtures contains nothing.
bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    for (const b2Fixture* f : m_Fixtures)
        if (f->GetShape()->TestPoint(f->GetBody()->GetTransform(), b2Vec2(point.x, point.y)))
            return true;
    return false;
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    // The sensor flag is set when a fixture is created, hence the rebuild.
    Recreate(true, nullptr);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    const float dx = offset.x - m_Offset.x;
    const float dy = offset.y - m_Offset.y;
    // Moves of up to 1e-5 are ignored, and the negated form turns away NaN offsets too.
    if (!(dx * dx + dy * dy > 1e-10f))
        return;
    m_Offset = offset;
    Recreate(true, nullptr);
}

void Collider2D::SetDensity(float density)
{
    if (std::isnan(density))
    {
        TORVO_WARNING_OBJ("Collider2D density must be a number; it is left as it was.", GetInstanceID());
        return;
    }
    m_Density = ClampCollider2D(density, 0.0f, 1000000.0f);
    // Box2D itself holds density 0, but m_FixtureDensity is refreshed in CreateFixtures, so the
    // new value needs a rebuild to reach the mass.
    Recreate(true, nullptr);
}

void Collider2D::LayersChanged(MessageData&)
{
    RefilterContacts();
}

// Decides whether a transform change makes the fixtures stale. A collider moving along with its
// body keeps the same matrix relative to it and costs no rebuild. Messages are ignored before the
// collider is added and while the manager has them turned off.
void Collider2D::TransformChanged(MessageData& data)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (!IsAddedToManager() || (manager != nullptr && !manager->GetColliderMessagesEnabled()))
        return;
    const uint32_t mask = static_cast<uint32_t>(data.GetInt());
    if ((mask & 64) != 0)
    {
        Rigidbody2D* now = FindAttachedRigidbody2D(GetGameObjectPtr(), nullptr);
        Rigidbody2D* current = nullptr;
        // A static body counts as no rigid body, so a collider that stays on the ground compares
        // null with null and goes on to the matrix test.
        if (!m_Fixtures.empty() && m_Fixtures[0]->GetBody()->GetType() != b2_staticBody)
            current = OwnerOfBody(m_Fixtures[0]->GetBody());
        if (now != current)
        {
            Recreate(true, nullptr);
            return;
        }
    }
    Matrix4x4f shape;
    const b2Body* target = CalculateShapeTransform(nullptr, shape);
    Vector3f scale(1, 1, 1);
    if (const Rigidbody2D* owner = OwnerOfBody(target))
        if (owner->GetGameObjectPtr() != nullptr && owner->GetGameObject().GetTransform() != nullptr)
            scale = owner->GetGameObject().GetTransform()->GetLocalScale();
    const Vector3f ds = scale - m_BodyScale;
    // An empty fixture list counts as a change, which gives a collider whose shape was rejected,
    // say at scale 0, another try when its scale changes.
    bool same = ds.x * ds.x + ds.y * ds.y + ds.z * ds.z <= 1e-10f && !m_Fixtures.empty() &&
                target == m_Fixtures[0]->GetBody();
    for (int i = 0; i < 16 && same; ++i)
        same = std::fabs(shape[i] - m_ShapeTransform[i]) <= 1e-5f;
    if (same)
        return;
    // A message with none of these three bits stops here, even if the matrix differs.
    if ((mask & (8 | 1 | 2)) != 0)
        Recreate(true, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Box

template <class TransferFunction> void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    // Compiled just for transfers that can ask about versions. Version 1 data names the offset
    // m_Center, so it is read into the base class field after the base has been transferred.
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        if (transfer.IsVersionAtMost(1))
        {
            transfer.Transfer(m_Offset, "m_Center");
            if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
                m_Offset = Vector2f(0, 0);
        }
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1, 1);
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Zero and negative sides become 0.0001, so (-3, 2) turns into (0.0001, 2). If either side is
    // not finite, both return to 1.
    if (std::isfinite(m_Size.x) && std::isfinite(m_Size.y))
        m_Size = Vector2f(m_Size.x > 0.0001f ? m_Size.x : 0.0001f, m_Size.y > 0.0001f ? m_Size.y : 0.0001f);
    else
        m_Size = Vector2f(1, 1);
}

void BoxCollider2D::Create(const Rigidbody2D* ignoreBody)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    Matrix4x4f m;
    b2Body* body = CalculateShapeTransform(ignoreBody, m);
    const Vector2f c = m_Offset;
    const Vector2f h(m_Size.x * 0.5f, m_Size.y * 0.5f);
    // Transforming the corners puts rotation, skew and uneven scale straight into the polygon.
    // With an identity matrix, size (2, 1) and offset (1, 0), they span 0 to 2 in x and -0.5 to
    // 0.5 in y.
    const Vector2f corners[4] = {
        ApplyShapeTransform(m, c.x - h.x, c.y - h.y),
        ApplyShapeTransform(m, c.x + h.x, c.y - h.y),
        ApplyShapeTransform(m, c.x + h.x, c.y + h.y),
        ApplyShapeTransform(m, c.x - h.x, c.y + h.y),
    };
    // A scale of 0 on one axis flattens the corners onto a line, and the collider then has no
    // fixture.
    if (!ValidatePolygonShape(corners, 4))
        return;
    b2Vec2 points[4];
    for (int i = 0; i < 4; ++i)
        points[i].Set(corners[i].x, corners[i].y);
    b2PolygonShape shape;
    shape.Set(points, 4);
    shape.m_radius = GetBox2DTunables().polygonRadius;
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(m, def, body, nullptr);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    const float dx = size.x - m_Size.x;
    const float dy = size.y - m_Size.y;
    // A NaN size fails this comparison and so reaches the warning below.
    if (dx * dx + dy * dy <= 1e-10f)
        return;
    if (std::isnan(size.x) || std::isnan(size.y))
    {
        TORVO_WARNING_OBJ("BoxCollider2D size must be a number; it is left as it was.", GetInstanceID());
        return;
    }
    m_Size = Vector2f(size.x > 0.0001f ? size.x : 0.0001f, size.y > 0.0001f ? size.y : 0.0001f);
    Recreate(true, nullptr);
}

void BoxCollider2D::FitToRendererBounds()
{
    // The fields only: the fixtures are built when the collider is next created.
    AABB bounds;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !GetRendererLocalBounds(*go, bounds))
        return;
    // Extents are half sizes, hence the doubling.
    m_Size = Vector2f(2.0f * bounds.GetExtent().x, 2.0f * bounds.GetExtent().y);
    m_Offset = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
}

void BoxCollider2D::SetPolygonPaths(const std::vector<std::vector<Vector2f>>& paths)
{
    Vector2f lo(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    Vector2f hi(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    bool any = false;
    for (const std::vector<Vector2f>& path : paths)
        for (const Vector2f& p : path)
        {
            any = true;
            // With the new value as the second argument, std::min and std::max keep the old bound
            // when a coordinate is NaN.
            lo = Vector2f(std::min(lo.x, p.x), std::min(lo.y, p.y));
            hi = Vector2f(std::max(hi.x, p.x), std::max(hi.y, p.y));
        }
    // Without a point the bounds are inverted and their centre is not a number: nothing changes.
    if (!any)
        return;
    // Points (0, 0) and (4, 2) give offset (2, 1) and size (4, 2). Each setter rebuilds on its
    // own, so a change of both builds the fixtures twice.
    SetOffset(Vector2f((hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f));
    SetSize(Vector2f(hi.x - lo.x, hi.y - lo.y));
}

// ---------------------------------------------------------------------------------------------
// Circle

template <class TransferFunction> void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    // Version 1 data keeps the offset under m_Center, as for the box.
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        if (transfer.IsVersionAtMost(1))
        {
            transfer.Transfer(m_Offset, "m_Center");
            if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
                m_Offset = Vector2f(0, 0);
        }
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(CircleCollider2D)

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // A NaN radius would reach the shape: the default takes its place.
    m_Radius = std::isnan(m_Radius) ? 0.5f : ClampCollider2D(m_Radius, 0.0001f, 1000000.0f);
}

void CircleCollider2D::Create(const Rigidbody2D* ignoreBody)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy() || go->GetTransform() == nullptr)
        return;
    Matrix4x4f m;
    b2Body* body = CalculateShapeTransform(ignoreBody, m);
    const Vector2f centre = ApplyShapeTransform(m, m_Offset.x, m_Offset.y);
    const Vector3f s = go->GetTransform()->GetWorldScale();
    // A circle cannot become an ellipse, so the larger absolute scale of x and y applies: radius
    // 0.5 at scale (2, -3) gives 1.5. The centre goes through the full matrix instead.
    float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.y));
    // A NaN radius fails the comparison and becomes the minimum; the clamp then caps the upper
    // end.
    r = r > 0.0001f ? r : 0.0001f;
    r = ClampCollider2D(r, 0.0001f, 1000000.0f);
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y))
        return;
    b2CircleShape shape;
    shape.m_p.Set(centre.x, centre.y);
    shape.m_radius = r;
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(m, def, body, nullptr);
}

void CircleCollider2D::FitToRendererBounds()
{
    AABB bounds;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !GetRendererLocalBounds(*go, bounds))
        return;
    // The larger extent covers the sides of the bounds but not their corners: extents (2, 1) give
    // radius 2. As with the box, the fixtures are not rebuilt here.
    m_Radius = ClampCollider2D(std::max(bounds.GetExtent().x, bounds.GetExtent().y), 0.0001f, 1000000.0f);
    m_Offset = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
}

void CircleCollider2D::SetRadius(float radius)
{
    if (std::isnan(radius))
    {
        TORVO_WARNING_OBJ("CircleCollider2D radius must be a number; it is left as it was.", GetInstanceID());
        return;
    }
    if (std::fabs(m_Radius - radius) <= 0.000001f)
        return;
    m_Radius = ClampCollider2D(radius, 0.0001f, 1000000.0f);
    // Without fixtures the new radius is just stored, and the next Create picks it up.
    if (!m_Fixtures.empty())
        Recreate(true, nullptr);
}

void RegisterCollider2DClassCallbacks()
{
    // The base class's post-initialise step also registers the box's polygon message, so the two
    // concrete classes pass none of their own.
    RegisterClassCallbacks(Collider2D::kClassID, &Collider2D::RegisterClassInfoStatic, nullptr,
                           &Collider2DPostInitialize, nullptr);
    RegisterClassCallbacks(BoxCollider2D::kClassID, &BoxCollider2D::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(CircleCollider2D::kClassID, &CircleCollider2D::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}
