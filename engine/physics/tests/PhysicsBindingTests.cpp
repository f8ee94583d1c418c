// The 3D physics bodies driven from the script side, on the engine start-up and runtime of the binding
// tests: the null rule of every component body, the cast direction and non-finite input rules, hits and
// overlaps as script values, the collision record of each receiving side, the class table, and the
// joint records' round trips through the joints' own clamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsBindings.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/rendering/Mesh.h"

namespace
{
namespace TE = TorvoEngine;
using bindtest::Raised;

// Positive infinity is also the ordinary "no limit" cast distance in the tests below. As a
// distance it must therefore be accepted, while minus infinity and NaN are refused.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Tests compare the whole string, trailing space included. An exception that carries message text
// after the colon fails the comparison, as does one of another type.
const std::string kEmptyNullReference = "NullReferenceException: ";

// The cast is unchecked, so W must be the script class of the native object or one of its bases,
// as when a box collider is taken as `TE::Collider`. The tests compare these pointers directly,
// which relies on one native object giving the same wrapper on each call.
template <class W> W* Wrapper(Object* native)
{
    return reinterpret_cast<W*>(Scripting::GetOrCreateScriptingObject(native));
}
// The lookup accepts derived classes, so `Get<Collider>` finds a box, sphere or terrain collider.
// The objects here carry a single collider each, which keeps that answer unambiguous. Callers use
// the result at once, so the component has to be on the object.
template <class T> T* Get(GameObject* go)
{
    return static_cast<T*>(go->QueryComponentDerivedFrom(T::kClassID));
}

// A physics manager of its own in the context slot; objects made here are destroyed with it.
class PhysicsBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        // The old manager is read before the slot is overwritten, because TearDown has to put the
        // same pointer back.
        m_Old = GetManagerFromContext(kPhysicsManager);
        m_Manager = CreateObjectOfClass<PhysicsManager>();
        SetManagerPtrInContext(kPhysicsManager, m_Manager);
    }
    void TearDown() override
    {
        // Objects go in reverse order of creation while the test's manager is still in the slot.
        // The slot gets its old value back before the manager is deleted, so it never holds a
        // deleted manager. The lookup by ID gives null for an object a test has already destroyed,
        // and that one is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObject(o);
        SetManagerPtrInContext(kPhysicsManager, m_Old);
        Object::DeleteInstance(m_Manager);
    }
    // The list is taken by value because it is edited here: Transform goes in front and a null
    // pointer ends the array for `CreateGameObject`. The position is set once the components
    // exist. Tests cast against the objects with no simulation step in between, so they count on
    // the new position reaching the queries straight away.
    GameObject* Make(const char* name, std::vector<const char*> components, Vector3f at)
    {
        components.insert(components.begin(), "Transform");
        components.push_back(nullptr);
        GameObject* go = CreateGameObject(name, components.data());
        m_Made.push_back(go->GetInstanceID());
        go->GetTransform()->SetPosition(at);
        return go;
    }

    PhysicsManager* m_Manager = nullptr;
    Object* m_Old = nullptr;
    // Instance IDs are kept instead of pointers, since a pointer to an object destroyed by a test
    // would dangle by TearDown.
    std::vector<int32_t> m_Made;
};

// --- the binding cases ---------------------------------------------------------------------------------

TEST_F(PhysicsBindings, ADestroyedOrNullComponentRaisesAnEmptyNullReferenceBeforeAnythingRuns)
{
    GameObject* go = Make("Body", {"Rigidbody", "BoxCollider", "HingeJoint"}, Vector3f(0, 0, 0));
    auto* body = Wrapper<TE::Rigidbody>(Get<Rigidbody>(go));
    auto* box = Wrapper<TE::BoxCollider>(Get<BoxCollider>(go));
    auto* hinge = Wrapper<TE::HingeJoint>(Get<Torvo::HingeJoint>(go));
    // A value that goes in and comes back shows the wrapper works while its body lives, so the
    // exceptions below come from the destruction.
    body->set_mass(3);
    EXPECT_FLOAT_EQ(body->get_mass(), 3);
    // The joint goes before the body because it requires one. The wrappers were taken earlier and
    // stay usable as script objects whose native side is gone, which is the state the calls below
    // need.
    DestroyObject(Get<Torvo::HingeJoint>(go));
    DestroyObject(Get<BoxCollider>(go));
    DestroyObject(Get<Rigidbody>(go));

    // The rows mix members of the concrete classes with members reached through the `Collider` and
    // `Joint` bases, and getters with setters. The last row goes through the internal call table,
    // where the receiver is a plain argument. Calling a C++ member function on a null pointer
    // would be undefined behaviour.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Rigidbody.set_mass", [&] { body->set_mass(2); }},
        {"Rigidbody.velocity", [&] { body->get_velocity(); }},
        {"Rigidbody.AddForce",
         [&] {
             body->AddForce(TE::Vector3{1, 0, 0});
         }},
        {"BoxCollider.size",
         [&] {
             box->set_size(TE::Vector3{1, 1, 1});
         }},
        {"Collider.enabled", [&] { box->get_enabled(); }},
        {"HingeJoint.motor", [&] { hinge->get_motor(); }},
        {"Joint.breakForce", [&] { hinge->set_breakForce(1); }},
        {"null receiver", [&]
         { TE::icall::Call<TE::icall::Id::Rigidbody_set_mass>(static_cast<TE::Rigidbody*>(nullptr), 1.0f); }},
    };
    for (const auto& [what, call] : calls)
        EXPECT_EQ(Raised(call), kEmptyNullReference) << what;
}

TEST_F(PhysicsBindings, IgnoreCollisionChecksItsFirstColliderThenItsSecond)
{
    GameObject* a = Make("A", {"BoxCollider"}, Vector3f(0, 0, 0));
    GameObject* b = Make("B", {"SphereCollider"}, Vector3f(0, 3, 0));
    auto* first = Wrapper<TE::Collider>(Get<Collider>(a));
    auto* second = Wrapper<TE::Collider>(Get<Collider>(b));
    EXPECT_EQ(Raised([&] { TE::Physics::IgnoreCollision(nullptr, second); }), kEmptyNullReference);
    EXPECT_EQ(Raised([&] { TE::Physics::IgnoreCollision(first, nullptr); }), kEmptyNullReference);
    // Neither refused call may have marked the pair. This is checked before the valid call, which
    // would hide such a mark.
    EXPECT_FALSE(Get<Collider>(a)->IsIgnoring(Get<Collider>(b)));
    // With two arguments the call means "ignore". Passing false as the third takes the pair out
    // again.
    TE::Physics::IgnoreCollision(first, second);
    EXPECT_TRUE(Get<Collider>(a)->IsIgnoring(Get<Collider>(b)));
    TE::Physics::IgnoreCollision(first, second, false);
    EXPECT_FALSE(Get<Collider>(a)->IsIgnoring(Get<Collider>(b)));
}

// A box straight ahead on z; each row is a cast that must not query (false, empty array, hit slot cleared).
TEST_F(PhysicsBindings, ShortOrNonFiniteCastsAnswerNothingAndClearTheHitsCollider)
{
    GameObject* target = Make("Target", {"BoxCollider"}, Vector3f(0, 0, 5));
    // A real collider is placed in the hit before each cast, so that a slot the cast cleared can
    // be told from one it never wrote.
    auto* stale = Wrapper<TE::Collider>(Get<Collider>(target));
    struct Case
    {
        const char* what;
        TE::Vector3 origin, direction;
        float distance;
    };
    // Each row spoils one input and leaves the others usable. With origin zero, direction +z and
    // no distance limit, the ray would meet the box's front face at z = 4.5. The 1e-6 row is not
    // zero, yet it is still too short to count as a direction.
    const Case cases[] = {
        {"zero direction", {0, 0, 0}, {0, 0, 0}, kInf},
        {"direction of length 1e-6", {0, 0, 0}, {0, 0, 1e-6f}, kInf},
        {"NaN direction", {0, 0, 0}, {0, kNaN, 1}, kInf},
        {"NaN origin", {kNaN, 0, 0}, {0, 0, 1}, kInf},
        {"infinite origin", {0, -kInf, 0}, {0, 0, 1}, kInf},
        {"NaN distance", {0, 0, 0}, {0, 0, 1}, kNaN},
        {"distance of minus infinity", {0, 0, 0}, {0, 0, 1}, -kInf},
    };
    for (const Case& c : cases)
    {
        TE::RaycastHit hit{};
        hit.m_Collider = stale;
        EXPECT_FALSE(TE::Physics::Raycast(c.origin, c.direction, hit, c.distance, -1)) << c.what;
        EXPECT_EQ(hit.m_Collider, nullptr) << c.what;
        // The raycast has just cleared the slot, so it is filled again; otherwise the sphere
        // cast's own clearing would go untested.
        hit.m_Collider = stale;
        EXPECT_FALSE(TE::Physics::SphereCast(c.origin, 0.1f, c.direction, hit, c.distance, -1)) << c.what;
        EXPECT_EQ(hit.m_Collider, nullptr) << c.what;
        rt::Array<TE::RaycastHit>* all = TE::Physics::RaycastAll(c.origin, c.direction, c.distance, -1,
                                                                 TE::QueryTriggerInteraction::UseGlobal);
        // A refused query returns an array of length 0, not null, so scripts can loop over the
        // result without a null test.
        ASSERT_NE(all, nullptr) << c.what;
        EXPECT_EQ(all->Length(), 0) << c.what;
    }
    // The same box is found with a usable ray, so the rows above failed for their input alone.
    TE::RaycastHit hit{};
    EXPECT_TRUE(TE::Physics::Raycast(TE::Vector3{0, 0, 0}, TE::Vector3{0, 0, 1}, hit));
    EXPECT_EQ(hit.get_collider(), stale);

    // The sphere is centred inside the box, so a usable radius finds it, as the 0.1 check after
    // the loop shows. An infinite radius is refused just like NaN and does not mean "overlaps
    // everything".
    for (float radius : {kNaN, kInf})
    {
        EXPECT_FALSE(TE::Physics::CheckSphere(TE::Vector3{0, 0, 5}, radius, -1)) << radius;
        rt::Array<TE::Collider*>* found = TE::Physics::OverlapSphere(TE::Vector3{0, 0, 5}, radius);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Length(), 0) << radius;
        TE::RaycastHit sphereHit{};
        EXPECT_FALSE(
            TE::Physics::SphereCast(TE::Vector3{0, 0, 0}, radius, TE::Vector3{0, 0, 1}, sphereHit, kInf, -1));
    }
    EXPECT_TRUE(TE::Physics::CheckSphere(TE::Vector3{0, 0, 5}, 0.1f, -1));
}

TEST_F(PhysicsBindings, HitsCrossAsScriptValuesWithTheirCollidersAndTheDefaultMaskSkipsLayerTwo)
{
    GameObject* nearBox = Make("Near", {"BoxCollider"}, Vector3f(0, 0, 5));
    GameObject* farBox = Make("Far", {"Rigidbody", "BoxCollider"}, Vector3f(0, 0, 10));
    Get<Rigidbody>(farBox)->SetIsKinematic(true);
    auto* nearCollider = Wrapper<TE::Collider>(Get<Collider>(nearBox));
    auto* farCollider = Wrapper<TE::Collider>(Get<Collider>(farBox));

    // A direction of length 2 hits as its unit vector does, distances along the unit direction.
    TE::RaycastHit unit{}, longer{};
    ASSERT_TRUE(TE::Physics::Raycast(TE::Vector3{0, 0, 0}, TE::Vector3{0, 0, 1}, unit));
    ASSERT_TRUE(TE::Physics::Raycast(TE::Vector3{0, 0, 0}, TE::Vector3{0, 0, 2}, longer));
    EXPECT_EQ(unit.m_Collider, nearCollider);
    EXPECT_EQ(longer.m_Collider, nearCollider);
    // The box is one unit deep and centred at z = 5, so its front face is at 5 - 0.5 = 4.5. The
    // direction of length 2 must give 4.5 as well; a distance counted in multiples of the given
    // vector would be 2.25.
    EXPECT_FLOAT_EQ(unit.get_distance(), 4.5f);
    EXPECT_FLOAT_EQ(longer.get_distance(), 4.5f);
    // A box has no triangle to report, so the face index is -1. The normal points back towards the
    // ray's origin, along -z.
    EXPECT_EQ(unit.m_FaceID, -1);
    EXPECT_FLOAT_EQ(unit.get_normal().z, -1.0f);

    rt::Array<TE::RaycastHit>* all = TE::Physics::RaycastAll(TE::Ray{{0, 0, 0}, {0, 0, 1}}, kInf, -1);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->Length(), 2);
    // The two hits are searched for instead of indexed, so the test does not depend on the order
    // in which `RaycastAll` lists them.
    std::vector<TE::Collider*> hitColliders = {(*all)[0].m_Collider, (*all)[1].m_Collider};
    EXPECT_NE(std::find(hitColliders.begin(), hitColliders.end(), nearCollider), hitColliders.end());
    EXPECT_NE(std::find(hitColliders.begin(), hitColliders.end(), farCollider), hitColliders.end());
    // The hit's transform is the rigid body's.
    TE::RaycastHit bodyHit{};
    // The ray starts at z = 7.6, between the near box's back face at 5.5 and the far box's front
    // face at 9.5, so the far box is the first thing it can meet.
    ASSERT_TRUE(TE::Physics::Raycast(TE::Vector3{0, 0, 7.6f}, TE::Vector3{0, 0, 1}, bodyHit));
    EXPECT_EQ(bodyHit.m_Collider, farCollider);
    EXPECT_NE(bodyHit.get_rigidbody(), nullptr);
    // The script transform is resolved to its native pointer, so the comparison is with the
    // engine's own Transform.
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(
                  reinterpret_cast<ScriptingObjectPtr>(bodyHit.get_transform())),
              farBox->GetTransform());

    // Layer 2: the three-argument raycast passes it by, the two-argument overlap does not.
    nearBox->SetLayer(2);
    TE::RaycastHit skipped{};
    ASSERT_TRUE(TE::Physics::Raycast(TE::Vector3{0, 0, 0}, TE::Vector3{0, 0, 1}, skipped));
    EXPECT_EQ(skipped.m_Collider, farCollider);
    // The sphere covers z from 4 to 6 and the far box starts at 9.5, so the single result can only
    // be the near box, found in spite of its layer.
    rt::Array<TE::Collider*>* around = TE::Physics::OverlapSphere(TE::Vector3{0, 0, 5}, 1);
    ASSERT_NE(around, nullptr);
    ASSERT_EQ(around->Length(), 1);
    EXPECT_EQ((*around)[0], nearCollider);
    rt::Array<TE::Collider*>* none = TE::Physics::OverlapSphere(TE::Vector3{50, 50, 50}, 1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Length(), 0);

    // ID 0 and an ID that belongs to no object both give null without raising. A live collider's
    // ID gives the same wrapper as any other route.
    EXPECT_EQ(TE::ContactPoint::ColliderFromInstanceId(0), nullptr);
    EXPECT_EQ(TE::ContactPoint::ColliderFromInstanceId(Get<Collider>(farBox)->GetInstanceID()), farCollider);
    EXPECT_EQ(TE::ContactPoint::ColliderFromInstanceId(987654321), nullptr);
}

TEST_F(PhysicsBindings, EachSideGetsACollisionSeenFromItsCollider)
{
    GameObject* a = Make("A", {"Rigidbody", "BoxCollider"}, Vector3f(0, 0, 0));
    GameObject* b = Make("B", {"SphereCollider"}, Vector3f(0, 1, 0));
    Collider* colliderA = Get<Collider>(a);
    Collider* colliderB = Get<Collider>(b);
    // The report is filled by hand, so no simulation is needed. A has a body and B is a bare
    // collider, which lets the two sides differ in what they see as the other.
    CollisionReport report;
    report.bodyA = Get<Rigidbody>(a);
    report.bodyB = nullptr;
    report.colliderA = colliderA;
    report.colliderB = colliderB;
    report.impulse = Vector3f(0, 4, 0);
    report.relativeVelocity = Vector3f(1, -2, 3);
    // The second normal has length 1 (0.36 + 0.64) and a z part, so a flip that missed z would
    // show. One separation is negative (overlap) and one positive (gap), to check that the sign
    // survives on both sides.
    report.points.push_back({colliderA, colliderB, Vector3f(0, 0.5f, 0), Vector3f(0, 1, 0), -0.01f});
    report.points.push_back({colliderA, colliderB, Vector3f(0.2f, 0.5f, 0), Vector3f(0, 0.6f, 0.8f), 0.02f});

    // `side` names the receiver: 0 builds the record for A and 1 the one for B. The same report is
    // changed and converted again, and the first record is read only afterwards, so it must not
    // depend on the report's later state.
    report.side = 0;
    auto* toA = reinterpret_cast<TE::Collision*>(ConvertCollisionToScript(report));
    report.side = 1;
    // The bridge's physics module answers the same record for a message argument.
    IScriptPhysicsModule* bridge = GetScriptPhysicsModule();
    // The bridge is used when one is registered. Otherwise the direct conversion is called, and
    // the checks below hold for either path.
    auto* toB = reinterpret_cast<TE::Collision*>(
        bridge != nullptr ? bridge->ConvertContactToCollision(&report) : ConvertCollisionToScript(report));
    ASSERT_NE(toA, nullptr);
    ASSERT_NE(toB, nullptr);

    // A sees B (no body); B sees A and its body.
    EXPECT_EQ(toA->m_Rigidbody, nullptr);
    EXPECT_EQ(toA->m_Collider, Wrapper<TE::Collider>(colliderB));
    EXPECT_EQ(toB->m_Rigidbody, Wrapper<TE::Rigidbody>(Get<Rigidbody>(a)));
    EXPECT_EQ(toB->m_Collider, Wrapper<TE::Collider>(colliderA));
    // `get_other` prefers the body and falls back to the collider. A therefore gets B's collider,
    // and B gets A's body.
    EXPECT_EQ(toA->get_other(), static_cast<TE::Component*>(toA->m_Collider));
    EXPECT_EQ(toB->get_other(), static_cast<TE::Component*>(toB->m_Rigidbody));
    // Same impulse, opposite relative velocities (side 0 negated).
    for (TE::Collision* c : {toA, toB})
    {
        EXPECT_FLOAT_EQ(c->m_Impulse.y, 4);
        EXPECT_EQ(c->get_frictionForceTotal().x, 0);
    }
    // The report holds (1, -2, 3). A reads it negated, with x = -1 and z = -3, and B reads it as
    // it stands.
    EXPECT_FLOAT_EQ(toA->m_RelativeVelocity.x, -1);
    EXPECT_FLOAT_EQ(toA->m_RelativeVelocity.z, -3);
    EXPECT_FLOAT_EQ(toB->m_RelativeVelocity.x, 1);
    EXPECT_FLOAT_EQ(toB->m_RelativeVelocity.y, -2);
    ASSERT_EQ(toA->m_Contacts->Length(), 2);
    ASSERT_EQ(toB->m_Contacts->Length(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        // Normals flip on the opposite side from the velocity: A keeps the report's normals and B
        // gets them negated, so (0, 0.6, 0.8) becomes (0, -0.6, -0.8). Points and separations are
        // equal for both, and the two collider IDs trade places.
        const TE::ContactPoint& pa = (*toA->m_Contacts)[i];
        const TE::ContactPoint& pb = (*toB->m_Contacts)[i];
        EXPECT_FLOAT_EQ(pa.m_Point.x, report.points[i].point.x);
        EXPECT_FLOAT_EQ(pb.m_Point.y, report.points[i].point.y);
        EXPECT_FLOAT_EQ(pa.m_Normal.y, report.points[i].normal.y);
        EXPECT_FLOAT_EQ(pb.m_Normal.y, -report.points[i].normal.y);
        EXPECT_FLOAT_EQ(pb.m_Normal.z, -report.points[i].normal.z);
        EXPECT_EQ(pa.m_ThisColliderInstanceID, colliderA->GetInstanceID());
        EXPECT_EQ(pa.m_OtherColliderInstanceID, colliderB->GetInstanceID());
        EXPECT_EQ(pb.m_ThisColliderInstanceID, colliderB->GetInstanceID());
        EXPECT_EQ(pb.m_OtherColliderInstanceID, colliderA->GetInstanceID());
        EXPECT_FLOAT_EQ(pa.m_Separation, report.points[i].separation);
        EXPECT_FLOAT_EQ(pb.m_Separation, report.points[i].separation);
    }
    EXPECT_EQ((*toB->m_Contacts)[0].GetSecondCollider(), Wrapper<TE::Collider>(colliderA));
    // The enumerator walks the record's own contacts in order.
    rt::IEnumerator* walk = toB->GetEnumerator();
    int32_t walked = 0;
    while (walk->MoveNext())
    {
        const TE::ContactPoint contact = rt::UnboxValue<TE::ContactPoint>(walk->get_Current());
        EXPECT_FLOAT_EQ(contact.m_Normal.y, (*toB->m_Contacts)[walked].m_Normal.y);
        ++walked;
    }
    EXPECT_EQ(walked, 2);

    // A body destroyed since: the record's other side is its collider.
    DestroyObject(Get<Rigidbody>(a));
    EXPECT_EQ(toB->get_other(), static_cast<TE::Component*>(toB->m_Collider));
}

// A script mesh given to a mesh collider: the engine collider holds that mesh and reads it back as the
// same script object, null clears it, and the null rule once the collider is gone.
TEST_F(PhysicsBindings, AMeshColliderTakesItsSharedMeshFromScripts)
{
    rt::Frame frame;
    GameObject* go = Make("Ground", {"MeshCollider"}, Vector3f(0, 0, 0));
    auto* collider = Wrapper<TE::MeshCollider>(Get<MeshCollider>(go));
    TE::Mesh* mesh = rt::NewObject<TE::Mesh>();
    rt::List<TE::Vector3>* vertices = rt::NewList<TE::Vector3>();
    // Four corners make a flat quad of 4 by 2 units at y = 0. The indices below split it along the
    // diagonal from corner 0 to corner 2, with both triangles wound the same way. The vertices go
    // in first because the indices refer to them.
    for (TE::Vector3 v : {TE::Vector3{-2, 0, -1}, TE::Vector3{2, 0, -1}, TE::Vector3{2, 0, 1}, TE::Vector3{-2, 0, 1}})
        vertices->Add(v);
    mesh->SetVertices(vertices);
    rt::Array<int32_t>* triangles = rt::NewArray<int32_t>(6);
    const int32_t indices[] = {0, 2, 1, 0, 3, 2};
    std::copy(std::begin(indices), std::end(indices), triangles->Data());
    mesh->set_triangles(triangles);

    EXPECT_EQ(collider->get_sharedMesh(), nullptr);
    collider->set_sharedMesh(mesh);
    EXPECT_EQ(collider->get_sharedMesh(), mesh);
    // The engine side is compared by instance ID: the collider must hold the ID of the script
    // mesh's native object, and 0 once the mesh is cleared.
    EXPECT_EQ(Get<MeshCollider>(go)->GetSharedMesh().GetInstanceID(),
              Scripting::GetInstanceIdFromScriptingObject(reinterpret_cast<ScriptingObjectPtr>(mesh)));
    collider->set_sharedMesh(nullptr);
    EXPECT_EQ(collider->get_sharedMesh(), nullptr);
    EXPECT_EQ(Get<MeshCollider>(go)->GetSharedMesh().GetInstanceID(), 0);

    DestroyObject(Get<MeshCollider>(go));
    EXPECT_EQ(Raised([&] { collider->set_sharedMesh(mesh); }), kEmptyNullReference);
    EXPECT_EQ(Raised([&] { collider->get_sharedMesh(); }), kEmptyNullReference);
    // The fixture tracks the game objects from `Make` and not this mesh, so the test destroys it
    // itself.
    TE::Object::DestroyImmediate(mesh);
}

// Scripts have no terrain class of their own: a terrain collider reaches them as a `Collider`, through a
// hit, an overlap or a contact's instance ID, and the collider members work on it. A terrain never becomes
// a trigger.
TEST_F(PhysicsBindings, ATerrainColliderReachesScriptsAsACollider)
{
    GameObject* go = Make("Terrain", {"TerrainCollider"}, Vector3f(-4, 0, -4));
    TerrainCollider* terrain = Get<TerrainCollider>(go);
    // The 9 by 9 samples (81) one unit apart span 8 units, and the object's position at -4 centres
    // them on the origin. Each height is 100 * 0.01 = 1, so the surface is a flat plane at y = 1
    // from -4 to 4 on x and z.
    ASSERT_TRUE(terrain->SetHeights(9, 9, std::vector<int16_t>(81, 100), Vector3f(1, 0.01f, 1)));
    auto* collider = Wrapper<TE::Collider>(terrain);
    ASSERT_NE(collider, nullptr);
    EXPECT_STREQ(
        Scripting::ClassGetName(Scripting::ObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(collider))),
        "Collider");

    TE::RaycastHit hit{};
    ASSERT_TRUE(TE::Physics::Raycast(TE::Vector3{0, 5, 0}, TE::Vector3{0, -1, 0}, hit));
    EXPECT_EQ(hit.m_Collider, collider);
    // The ray falls from y = 5 to the surface at y = 1, a distance of 4.
    EXPECT_NEAR(hit.get_distance(), 4.0f, 1e-3f);
    // The centre is 0.2 above the surface and the radius is 0.5, so the sphere reaches down to y =
    // 0.7 and crosses it.
    rt::Array<TE::Collider*>* around = TE::Physics::OverlapSphere(TE::Vector3{1, 1.2f, 1}, 0.5f);
    ASSERT_NE(around, nullptr);
    ASSERT_EQ(around->Length(), 1);
    EXPECT_EQ((*around)[0], collider);
    EXPECT_EQ(TE::ContactPoint::ColliderFromInstanceId(terrain->GetInstanceID()), collider);

    EXPECT_TRUE(collider->get_enabled());
    EXPECT_EQ(collider->get_attachedRigidbody(), nullptr);
    const TE::Bounds bounds = collider->get_bounds();
    EXPECT_NEAR(bounds.get_min().x, -4.0f, 1e-3f);
    EXPECT_NEAR(bounds.get_max().x, 4.0f, 1e-3f);
    EXPECT_NEAR(bounds.get_max().y, 1.0f, 1e-3f);

    // The setter accepts the value without raising, but the flag stays false. The query below that
    // ignores triggers confirms that the shape itself stayed solid too.
    collider->set_isTrigger(true);
    EXPECT_FALSE(collider->get_isTrigger());
    TE::RaycastHit solid{};
    EXPECT_TRUE(TE::Physics::Raycast(TE::Vector3{0, 5, 0}, TE::Vector3{0, -1, 0}, solid, kInf, -1,
                                     TE::QueryTriggerInteraction::Ignore))
        << "a query that ignores triggers still meets the terrain";

    // Switching the collider off removes it from queries at once, and switching it on brings it
    // back with its heights intact, with no step in between.
    collider->set_enabled(false);
    EXPECT_FALSE(collider->get_enabled());
    TE::RaycastHit none{};
    EXPECT_FALSE(TE::Physics::Raycast(TE::Vector3{0, 5, 0}, TE::Vector3{0, -1, 0}, none));
    collider->set_enabled(true);
    EXPECT_TRUE(TE::Physics::Raycast(TE::Vector3{0, 5, 0}, TE::Vector3{0, -1, 0}, none));

    DestroyObject(terrain);
    EXPECT_EQ(Raised([&] { collider->get_enabled(); }), kEmptyNullReference);
}

TEST_F(PhysicsBindings, TheClassTableHoldsTheRecordClassesScriptsAreGiven)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    EXPECT_NE(classes.collision, nullptr);
    EXPECT_NE(classes.controllerColliderHit, nullptr);
    EXPECT_NE(classes.contactPoint, nullptr);
    EXPECT_NE(classes.raycastHit, nullptr);
    EXPECT_STREQ(Scripting::ClassGetName(classes.collision), "Collision");
    EXPECT_STREQ(Scripting::ClassGetName(classes.controllerColliderHit), "ControllerColliderHit");
    // Comparing addresses shows that repeated calls return the same table, so a reference to it
    // can be kept.
    EXPECT_EQ(&GetPhysicsScriptingClasses(), &classes);
}

// --- joints from the script side -----------------------------------------------------------------------

TEST_F(PhysicsBindings, JointRecordsRoundTripThroughTheJointsClamps)
{
    GameObject* wheel =
        Make("Wheel", {"Rigidbody", "SphereCollider", "HingeJoint", "ConfigurableJoint"}, Vector3f(0, 0, 0));
    GameObject* chassis = Make("Chassis", {"Rigidbody", "BoxCollider"}, Vector3f(0, 1, 0));
    auto* hinge = Wrapper<TE::HingeJoint>(Get<Torvo::HingeJoint>(wheel));
    auto* configurable = Wrapper<TE::ConfigurableJoint>(Get<Torvo::ConfigurableJoint>(wheel));

    // Limits with max below min read back exchanged; minBounce and maxBounce do not cross.
    TE::JointLimits limits{};
    limits.set_min(30);
    limits.set_max(-20);
    // The bounce values start away from zero so that their loss shows: both read back as 0 while
    // the angles -20 and 30 survive.
    limits.minBounce = 7;
    limits.maxBounce = 8;
    hinge->set_limits(limits);
    const TE::JointLimits read = hinge->get_limits();
    EXPECT_FLOAT_EQ(read.min, -20);
    EXPECT_FLOAT_EQ(read.max, 30);
    EXPECT_EQ(read.minBounce, 0);
    EXPECT_EQ(read.maxBounce, 0);

    // A motor read from one hinge and given back keeps all three fields.
    hinge->set_motor(TE::JointMotor{-360, 100, 1});
    const TE::JointMotor motor = hinge->get_motor();
    EXPECT_FLOAT_EQ(motor.targetVelocity, -360);
    EXPECT_FLOAT_EQ(motor.force, 100);
    EXPECT_EQ(motor.freeSpin, 1);
    hinge->set_useMotor(true);
    EXPECT_TRUE(hinge->get_useMotor());

    struct SoftCase
    {
        float limit, expected;
    };
    // A small limit above zero is raised to 0.001, so 0.0005 reads back as 0.001. Exactly 0 stays
    // 0 and is not lifted to that floor, and 2 passes unchanged.
    for (const SoftCase& c : {SoftCase{0.0005f, 0.001f}, SoftCase{0, 0}, SoftCase{2, 2}})
    {
        // The getter returns a value, so changing it has no effect on the joint until the whole
        // struct is set back. Starting from the current one keeps its other fields.
        TE::SoftJointLimit soft = configurable->get_linearLimit();
        soft.set_limit(c.limit);
        configurable->set_linearLimit(soft);
        EXPECT_FLOAT_EQ(configurable->get_linearLimit().get_limit(), c.expected) << c.limit;
    }

    // The connected body travels as an instance ID: null connects to the world.
    auto* chassisBody = Wrapper<TE::Rigidbody>(Get<Rigidbody>(chassis));
    hinge->set_connectedBody(chassisBody);
    // The ID must resolve to the same wrapper that was passed in, so scripts can compare bodies by
    // reference.
    EXPECT_EQ(hinge->get_connectedBody(), chassisBody);
    hinge->set_connectedBody(nullptr);
    EXPECT_EQ(hinge->get_connectedBody(), nullptr);
    hinge->set_breakForce(50);
    EXPECT_FLOAT_EQ(hinge->get_breakForce(), 50);
    hinge->set_axis(TE::Vector3{0, 0, 1});
    EXPECT_FLOAT_EQ(hinge->get_axis().z, 1);
}
} // namespace
