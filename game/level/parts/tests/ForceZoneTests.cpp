// Force zones on the test engine: who gets in, the directional force with its distance falloff, the
// pull that ignores mass, the pulse curves and the bumper's bounce off contacts away from its top.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/parts/ForceZone.h"

namespace
{
using namespace TorvoEngine;
using icall::Id;
using icall::Register;

// One recorded call of the body's AddForce, holding the force and mode exactly as the zone passed
// them.
struct Push
{
    Vector3 force;
    ForceMode mode;
};
// Keyed by native object, so a push recorded through a body is found again from the collider that
// Thing made for it. Looking up a body that was not pushed yields an empty list, which lets a test
// check that no force came.
std::map<gametest::NativeObject*, std::vector<Push>> g_pushes;
std::map<int32_t, Collider*> g_colliders;

void RegisterZoneBodies()
{
    // Pushes are recorded and not integrated. A body's velocity therefore stays put under force,
    // and a test sees the raw force of each fixed step.
    Register<Id::Rigidbody_INTERNAL_CALL_AddForce>(
        [](Rigidbody* body, Vector3* force, ForceMode mode) {
            g_pushes[gametest::NativeOf(body)].push_back({*force, mode});
        });
    Register<Id::Rigidbody_INTERNAL_set_velocity>([](Rigidbody* body, Vector3* v)
                                                  { gametest::NativeOf(body)->velocity = *v; });
    // Every transform reports the identity rotation, so a force direction in these tests comes
    // from the zone's own fields and the positions.
    Register<Id::Transform_INTERNAL_get_rotation>(
        [](Transform*, Quaternion* out) {
            *out = Quaternion{0, 0, 0, 1};
        });
    // The count check comes first because operator[] on an unknown id would insert an entry. That
    // would change the map's size, from which Thing derives the next id.
    Register<Id::ContactPoint_ColliderFromInstanceId>(
        [](int32_t id) -> Collider* { return g_colliders.count(id) ? g_colliders[id] : nullptr; });
}

class ForceZoneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both maps are globals that outlive the fixture, so they are emptied for each test.
        // Otherwise pushes left by an earlier test could be counted here.
        gametest::ResetEngine();
        RegisterZoneBodies();
        g_pushes.clear();
        g_colliders.clear();
        m_zone = gametest::Create<ForceZone>();
    }
    void TearDown() override
    {
        g_colliders.clear();
        gametest::ResetEngine();
    }
    // An object at `position` with a collider and, when asked, a rigid body; answers its collider.
    Collider* Thing(Vector3 position, bool body = true)
    {
        auto* collider = static_cast<Collider*>(gametest::Create<BoxCollider>());
        gametest::NativeOf(collider->get_gameObject())->position = position;
        if (body)
            m_bodies[collider] =
                static_cast<Rigidbody*>(gametest::AddSibling(collider, rt::ClassOf<Rigidbody>()));
        // Ids run upward from 100: the first collider of a test gets 100, the second 101. The size
        // is read before the new entry goes in. Starting above zero keeps 0 free as the "not
        // found" answer of IdOf.
        g_colliders[static_cast<int32_t>(g_colliders.size()) + 100] = collider;
        return collider;
    }
    // Only for colliders made with a body: at() throws for one that Thing made without.
    std::vector<Push>& Pushes(Collider* c) { return g_pushes[gametest::NativeOf(m_bodies.at(c))]; }
    int32_t IdOf(Collider* c)
    {
        for (auto& [id, collider] : g_colliders)
            if (collider == c)
                return id;
        return 0;
    }

    ForceZone* m_zone = nullptr;
    std::map<Collider*, Rigidbody*> m_bodies;
};

// Filter mode 0 admits an object that has at least one listed component; mode 1 admits one that
// lacks at least one. With Plain on the object and both Plain and Nothing listed, mode 1 lets it
// in because Nothing is absent; with Plain alone listed it is refused. An object without a rigid
// body stays out even when no filter is set.
TEST_F(ForceZoneTest, OnlyBodiesThatPassTheFilterGetInAndTheFirstExitTakesOneOut)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> types;
        int32_t mode;
        bool withBody, withMarker;
        int32_t inside;
    };
    const Case cases[] = {
        {"NoBody", {}, 0, false, false, 0},
        {"NoFilter", {}, 0, true, false, 1},
        {"HasOneListed", {"Nothing", "Plain"}, 0, true, true, 1},
        {"HasNoneListed", {"Plain"}, 0, true, false, 0},
        {"LacksOne", {"Plain", "Nothing"}, 1, true, true, 1},
        {"LacksNone", {"Plain"}, 1, true, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One zone serves all the cases, so the objects and filter names of the previous case have
        // to go first.
        m_zone->m_inside->Clear();
        m_zone->m_componentTypes->Clear();
        for (const std::string& t : c.types)
            m_zone->m_componentTypes->Add(rt::StringNew(t.c_str()));
        m_zone->m_filterMode = c.mode;
        Collider* thing = Thing(Vector3{}, c.withBody);
        if (c.withMarker)
            gametest::AddSibling(thing, rt::ClassOf<gametest::Plain>());
        m_zone->OnTriggerEnter(thing);
        // The second entry is tried only with a filter set. Without one it would list the object
        // again and NoFilter would count 2 where it expects 1.
        if (!c.types.empty())
            m_zone->OnTriggerEnter(thing); // a filtered object is listed once
        EXPECT_EQ(m_zone->m_inside->get_Count(), c.inside);
    }
    // Without a filter an object entering twice is listed twice; one exit removes one entry.
    m_zone->m_inside->Clear();
    m_zone->m_componentTypes->Clear();
    Collider* twice = Thing(Vector3{});
    m_zone->OnTriggerEnter(twice);
    m_zone->OnTriggerEnter(twice);
    m_zone->OnTriggerExit(twice);
    EXPECT_EQ(m_zone->m_inside->get_Count(), 1);
}

// The expected force is the strength divided by the distance, with the distance held between 1 and
// 100: 10 / 1 = 10 at 0.5, 10 / 4 = 2.5 at 4, and 10 / 100 = 0.1 at 200. An angle of 90 points the
// force along +y, although the objects are spread along x.
TEST_F(ForceZoneTest, TheDirectionalForceFallsOffWithTheDistanceClampedToOneAndAHundred)
{
    m_zone->m_angle = 90.0f;
    m_zone->m_strength = 10.0f;
    m_zone->m_distanceFalloff = true;
    struct Case
    {
        float distance, force;
    };
    const Case cases[] = {{0.5f, 10.0f}, {4.0f, 2.5f}, {200.0f, 0.1f}};
    std::vector<Collider*> things;
    for (const Case& c : cases)
    {
        things.push_back(Thing(Vector3{c.distance, 0, 0}));
        m_zone->OnTriggerEnter(things.back());
    }
    // A single step handles all three objects, so each body must have received exactly one push.
    m_zone->FixedUpdate();
    for (size_t i = 0; i < things.size(); ++i)
    {
        ASSERT_EQ(Pushes(things[i]).size(), 1u);
        const Push& p = Pushes(things[i])[0];
        EXPECT_NEAR(p.force.x, 0.0f, 1e-5f);
        EXPECT_NEAR(p.force.y, cases[i].force, 1e-5f);
        EXPECT_EQ(p.mode, ForceMode::Force);
    }
}

// The centre lies 4 above the body at the origin, yet the expected pull is 3: the offset gives the
// direction and the strength alone gives the size. Acceleration mode makes the physics leave mass
// out of the result.
TEST_F(ForceZoneTest, APullAcceleratesTowardTheCentreWhateverTheMassAndSkipsDestroyedObjects)
{
    m_zone->m_kind = ForceZone::kPull;
    m_zone->m_strength = 3.0f;
    m_zone->m_centreOffset = Vector3{0, 4, 0};
    Collider* below = Thing(Vector3{0, 0, 0});
    Collider* gone = Thing(Vector3{5, 5, 0});
    m_zone->OnTriggerEnter(below);
    m_zone->OnTriggerEnter(gone);
    // Destroyed after it entered and without an exit report, so the zone still lists it when the
    // step runs and has to pass over it.
    gametest::Destroy(gone->get_gameObject());
    m_zone->FixedUpdate();
    ASSERT_EQ(Pushes(below).size(), 1u);
    EXPECT_NEAR(Pushes(below)[0].force.y, 3.0f, 1e-5f);
    EXPECT_EQ(Pushes(below)[0].mode, ForceMode::Acceleration);
    EXPECT_TRUE(Pushes(gone).empty());
    EXPECT_EQ(m_zone->m_inside->get_Count(), 2); // a destroyed object stays listed
}

TEST_F(ForceZoneTest, PulseCurvesPushBackOnlyWithTheSignedCurves)
{
    struct Case
    {
        int32_t mode;
        float time, factor; // expected force factor; NAN: no force
    };
    const float t = 2.0f;  // cos 2 < 0, sin 2 > 0
    const float t2 = 4.0f; // sin 4 < 0
    const Case cases[] = {{0, t2, std::sin(t2)},
                          {1, t, std::cos(t)},
                          {2, t, std::fabs(std::cos(t))},
                          {3, t, std::fabs(std::cos(t))},
                          {4, t, NAN}};
    m_zone->m_kind = ForceZone::kPulsing;
    m_zone->m_strength = 2.0f;
    Collider* thing = Thing(Vector3{});
    m_zone->OnTriggerEnter(thing);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Drops the push of the previous case, so the size check below counts this step alone.
        Pushes(thing).clear();
        m_zone->m_pulseMode = c.mode;
        gametest::Engine().time = c.time;
        m_zone->FixedUpdate();
        // NAN does not compare equal to itself, so the "no force" mark needs isnan.
        if (std::isnan(c.factor))
        {
            EXPECT_TRUE(Pushes(thing).empty());
            continue;
        }
        ASSERT_EQ(Pushes(thing).size(), 1u);
        EXPECT_NEAR(Pushes(thing)[0].force.x, 2.0f * c.factor, 1e-5f);
    }
    // Checks the premise of the mode 0 case: with a positive sine it would not show that the push
    // reverses.
    EXPECT_LT(std::sin(t2), 0.0f);
}

// The bounce direction comes from the two positions and not from the contact normal: normals with
// x of -1 and of 0.7 both send the object to +x. The speed along that direction becomes at least
// the strength, so -2 turns into 6 while 9 stays 9, and the sideways y of 3 is kept. A normal with
// y of 0.8 (about 37 degrees from up) counts as the top; 0.7 (about 45.6 degrees) no longer does.
TEST_F(ForceZoneTest, ABumperBouncesContactsAwayFromItsTopOutwardWithAtLeastItsStrength)
{
    m_zone->m_kind = ForceZone::kBumper;
    m_zone->m_strength = 6.0f;
    struct Case
    {
        const char* name;
        Vector3 normal, velocity, expected;
    };
    // The object sits at +x of the zone; d = (1, 0, 0).
    const Case cases[] = {
        {"InwardTurnsOutward", {-1, 0, 0}, {-2, 3, 0}, {6, 3, 0}},
        {"FastOutwardKeepsItsSpeed", {-1, 0, 0}, {9, 0, 0}, {9, 0, 0}},
        {"FromAboveIsIgnored", {0, 0.8f, 0.6f}, {-2, 3, 0}, {-2, 3, 0}},
        {"JustBelowFortyFiveDegreesBounces", {0.7f, 0.7f, 0.1414f}, {0, 0, 0}, {6, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Collider* thing = Thing(Vector3{2, 0, 0});
        gametest::NativeOf(m_bodies.at(thing))->velocity = c.velocity;
        // A collision report built by hand with one contact. The contact names the other collider
        // by instance id, which the registered lookup turns back into the collider.
        auto* collision = rt::NewObject<Collision>();
        collision->m_Rigidbody = m_bodies.at(thing);
        collision->m_Contacts = rt::NewArray<ContactPoint>(1);
        (*collision->m_Contacts)[0].m_Normal = c.normal;
        (*collision->m_Contacts)[0].m_OtherColliderInstanceID = IdOf(thing);
        m_zone->OnCollisionEnter(collision);
        const Vector3 v = gametest::NativeOf(m_bodies.at(thing))->velocity;
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
    }
}

// Each call lacks exactly one condition: the first has a bumper but no body on the collision, the
// second a body but a directional zone. A bounce in either would have turned the inward -2
// outward.
TEST_F(ForceZoneTest, OnlyBumpersBounceAndOnlyWhenTheOtherPartyHasABody)
{
    Collider* thing = Thing(Vector3{2, 0, 0});
    gametest::NativeOf(m_bodies.at(thing))->velocity = Vector3{-2, 0, 0};
    auto* collision = rt::NewObject<Collision>();
    collision->m_Contacts = rt::NewArray<ContactPoint>(1);
    (*collision->m_Contacts)[0].m_Normal = Vector3{-1, 0, 0};
    (*collision->m_Contacts)[0].m_OtherColliderInstanceID = IdOf(thing);
    m_zone->m_kind = ForceZone::kBumper;
    m_zone->OnCollisionEnter(collision); // no rigid body on the collision
    collision->m_Rigidbody = m_bodies.at(thing);
    m_zone->m_kind = ForceZone::kDirectional;
    m_zone->OnCollisionEnter(collision);
    // Exact comparison is fine here because the velocity must not have been written at all.
    EXPECT_EQ(gametest::NativeOf(m_bodies.at(thing))->velocity.x, -2.0f);
}
} // namespace
