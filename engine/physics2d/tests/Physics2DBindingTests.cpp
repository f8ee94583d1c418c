// The 2D physics bindings as scripts reach them: the runtime starts through the player's script
// start-up (which registers the 2D bodies and installs the 2D contact conversion), objects are built in
// code, each call goes through its slot by its full name, and a script component receives the 2D
// collision records.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Joint2D.h"
#include "engine/physics2d/Physics2DBindings.h"
#include "engine/physics2d/Physics2DClasses.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PolygonCollider2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/physics/Physics2D.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "engine/player/startup/tests/ScriptRuntimeTestStartup.h"

namespace TE = TorvoEngine;
using objects_test::LogCapture;
using TE::icall::Call;
using TE::icall::Id;

namespace
{
// A game script that keeps the 2D collision records it receives.
struct CollisionProbe2D : TE::MonoBehaviour
{
    // The list is static, so the probe on either object fills the same one and a test can wait for
    // two entries, one per side of a contact. It holds plain pointers to script records, so the
    // fixture clears it before and after a test to keep one test's records out of the next.
    static inline std::vector<TE::Collision2D*> s_Entered;
    void OnCollisionEnter2D(TE::Collision2D* collision) { s_Entered.push_back(collision); }
};

// Builds a small script image holding the probe class, with MonoBehaviour as its base. It is
// handed as a callback to the script start-up in AfterStart, so the class is there by the time a
// test adds the probe to an object.
void RegisterProbeScripts()
{
    rt::Image* image = rt::ImageGetOrCreate("Assembly-Physics2DTests.dll");
    rt::ClassBuilder<CollisionProbe2D, TE::MonoBehaviour>(image, "Physics2DTests", "CollisionProbe2D")
        .TORVO_RT_METHOD(CollisionProbe2D, OnCollisionEnter2D);
    // The set-up of the image comes last, once the probe class and its method have been declared
    // in it.
    rt::ImageSetupAll(image);
}

// Registers the native classes the tests build or rely on: transforms, behaviours, managers,
// script objects and the 2D components. It runs as the registerClasses step of the start-up below.
void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterTagManagerClassCallbacks();
    RegisterMonoBehaviourClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoManagerClassCallbacks();
    RegisterTimeManagerClassCallbacks();
    RegisterPhysics2DClassCallbacks();
}

// Starts the script runtime and passes its success or failure back to the test start-up.
// BeforeStop is its counterpart and takes the runtime down again.
bool AfterStart()
{
    return script_test::StartScriptRuntimeWithManagers(&RegisterProbeScripts);
}

void BeforeStop()
{
    script_test::StopScriptRuntimeWithManagers();
}
} // namespace

// The player's order: the 2D module's start-up callbacks create the manager before the classes
// initialise; the script runtime starts through the player's script start-up.
TORVO_ENGINE_TEST_STARTUP()
{
    // The record gathers callbacks for the test main to run at their stages. They come in pairs:
    // afterStart with beforeStop for the script runtime, and the initialize callbacks with the
    // cleanup callbacks in afterStop for the engine modules. A step added to one half needs its
    // opposite in the other.
    EngineTestStartup startup;
    startup.beforeStart = [] { RegisterLazyScriptCache(); };
    startup.registerClasses = &RegisterClasses;
    startup.batchDelete = true;
    startup.registerMessageHandlers = []
    {
        // The module has to be registered before the callbacks are invoked, since registering is
        // what adds its start-up work to the list. In the other order the invoke would pass it by
        // and GetPhysics2DManager would have nothing to return.
        RegisterPhysics2DModule();
        GetEngineInitCallbacks().initialize.Invoke();
    };
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    startup.afterStop = [] { GetEngineInitCallbacks().cleanup.Invoke(); };
    return startup;
}

namespace
{
// The component lists for CreateGameObject end with a null pointer, which marks the end because no
// count is passed. Lists with a Rigidbody2D give a moving body; those without one give a static
// collider.
const char* const kStaticBox[] = {"Transform", "BoxCollider2D", nullptr};
const char* const kBodyBox[] = {"Transform", "Rigidbody2D", "BoxCollider2D", nullptr};
const char* const kStaticCircle[] = {"Transform", "CircleCollider2D", nullptr};
const char* const kStaticPolygon[] = {"Transform", "PolygonCollider2D", nullptr};
// The rigid body stands before the hinge, so the body the joint works on is already there when the
// joint is added.
const char* const kHinged[] = {"Transform", "Rigidbody2D", "BoxCollider2D", "HingeJoint2D", nullptr};

using apitest::Raised;

// Returns the script wrapper of a native object, making it on the first request. Later requests
// give the same wrapper, which is why the tests can compare wrappers by pointer. The cast is
// unchecked: S has to be the script class of the native object or one of its bases.
template <class S> S* Script(Object* native)
{
    return reinterpret_cast<S*>(Scripting::GetOrCreateScriptingObject(native));
}

// A time manager and 2D settings in their slots; objects made here are destroyed at the end.
class Physics2DBindingTest : public testing::Test
{
protected:
    // Runs before each test of the fixture. The managers are created and reset first and then put
    // in their context slots, where engine code looks them up.
    void SetUp() override
    {
        m_Time = CreateObjectOfClass<TimeManager>();
        m_Time->Reset();
        // With a fixed step of 0.02 seconds, 50 steps make one second of simulated time, which the
        // collision tests use as their limit.
        m_Time->SetFixedDeltaTime(0.02f);
        SetManagerPtrInContext(kTimeManager, m_Time);
        m_Settings = CreateObjectOfClass<Physics2DSettings>();
        m_Settings->Reset();
        SetManagerPtrInContext(kPhysics2DSettings, m_Settings);
        // AfterLoad runs after the settings are in their slot, so whatever it applies can already
        // find them through the context.
        m_Settings->AfterLoad(0);
        CollisionProbe2D::s_Entered.clear();
    }
    void TearDown() override
    {
        // Objects go in the reverse of the order they were made. The list holds instance IDs
        // instead of pointers because some tests destroy objects themselves: the lookup then gives
        // null and the object is skipped, where a stored pointer would dangle.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObject(o);
        CollisionProbe2D::s_Entered.clear();
        // Each slot is emptied before its manager is deleted, so the context does not point at
        // freed memory in between. This comes after the objects are destroyed, so the managers are
        // still present while components shut down.
        SetManagerPtrInContext(kPhysics2DSettings, nullptr);
        Object::DeleteInstance(m_Settings);
        SetManagerPtrInContext(kTimeManager, nullptr);
        Object::DeleteInstance(m_Time);
    }
    // Creates an object, records its ID for TearDown and moves it into place. The z value plays no
    // part in the 2D simulation; it is the depth that the ray intersections and the depth ranges
    // of the casts work with.
    GameObject* Make(const char* name, const char* const* components, float x, float y, float z = 0)
    {
        GameObject* go = CreateGameObject(name, components);
        EXPECT_NE(go, nullptr);
        m_Objects.push_back(go->GetInstanceID());
        go->GetTransform()->SetPosition(Vector3f(x, y, z));
        return go;
    }
    // Advances the simulation by calling the player loop's 2D physics slot n times, without
    // running the rest of the loop. Collision messages reach the scripts from these calls.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            CallPlayerLoopHook(kPhysics2DStepSlot);
    }
    TimeManager* m_Time = nullptr;
    Physics2DSettings* m_Settings = nullptr;
    std::vector<int32_t> m_Objects;
};

// A ray along the z axis through x 0, y 0, starting at depth oz. The sign of dz says which way it
// looks, so ScriptRay(-10, 1) and ScriptRay(10, -1) cross the same boxes from opposite ends.
TE::Ray ScriptRay(float oz, float dz)
{
    return TE::Ray{TE::Vector3{0, 0, oz}, TE::Vector3{0, 0, dz}};
}

TEST_F(Physics2DBindingTest, RayIntersectionArraysCarryTheScriptCollidersAndAreNeverNull)
{
    GameObject* near = Make("Near", kStaticBox, 0, 0, 0);
    GameObject* deep = Make("Deep", kStaticBox, 0, 0, 5);
    const float inf = std::numeric_limits<float>::infinity();

    // A 2D collider has no thickness in z, so a box is hit exactly at its transform's depth. From
    // z -10 the box at 0 is 10 away and the box at 5 is 15 away, which gives both the distances
    // and the order expected below.
    TE::Ray ray = ScriptRay(-10, 1);
    rt::Array<TE::RaycastHit2D>* hits =
        Call<Id::Physics2D_INTERNAL_CALL_GetRayIntersectionAll>(&ray, inf, -1);
    ASSERT_NE(hits, nullptr);
    ASSERT_EQ(hits->Length(), 2);
    // The array has to be a real RaycastHit2D array to scripts, with the right element class, and
    // not just memory of the right layout.
    EXPECT_EQ(Scripting::ClassGetName(Scripting::ObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(hits))),
              std::string("RaycastHit2D[]"));
    const TE::RaycastHit2D& first = hits->Data()[0];
    const TE::RaycastHit2D& second = hits->Data()[1];
    EXPECT_EQ(first.m_Collider, Script<TE::Collider2D>(near->QueryComponent<BoxCollider2D>()));
    EXPECT_EQ(second.m_Collider, Script<TE::Collider2D>(deep->QueryComponent<BoxCollider2D>()));
    EXPECT_NE(first.m_Collider, nullptr);
    EXPECT_FLOAT_EQ(first.m_Distance, 10.0f);
    EXPECT_FLOAT_EQ(second.m_Distance, 15.0f);

    // From the other side the order turns round.
    ray = ScriptRay(10, -1);
    // From z 10 looking back, the box at depth 5 is 5 away and the one at 0 is 10 away, so the
    // deep box now comes first.
    hits = Call<Id::Physics2D_INTERNAL_CALL_GetRayIntersectionAll>(&ray, inf, -1);
    ASSERT_EQ(hits->Length(), 2);
    EXPECT_EQ(hits->Data()[0].m_Collider, Script<TE::Collider2D>(deep->QueryComponent<BoxCollider2D>()));

    // Through nothing (beside the boxes), and with no layer selected: empty arrays.
    ray = TE::Ray{TE::Vector3{5, 5, -10}, TE::Vector3{0, 0, 1}};
    hits = Call<Id::Physics2D_INTERNAL_CALL_GetRayIntersectionAll>(&ray, inf, -1);
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(hits->Length(), 0);
    ray = ScriptRay(-10, 1);
    // The last argument is a mask of layers: -1 has all bits set and selects every layer, 0
    // selects none. The ray is the one that hit two boxes before, so the empty result comes from
    // the mask alone.
    hits = Call<Id::Physics2D_INTERNAL_CALL_GetRayIntersectionAll>(&ray, inf, 0);
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(hits->Length(), 0);
}

// Checks the single-hit slots, which return their result through the last pointer argument. The
// caller's record is written on a hit and left alone on a miss.
TEST_F(Physics2DBindingTest, SingleHitQueriesFillTheCallersRecordOnlyWhenTheyHit)
{
    GameObject* box = Make("Box", kStaticBox, 3, 0);
    TE::Collider2D* script = Script<TE::Collider2D>(box->QueryComponent<BoxCollider2D>());
    const float inf = std::numeric_limits<float>::infinity();
    TE::Vector2 origin{0, 0};
    TE::Vector2 right{1, 0};
    TE::RaycastHit2D hit{};
    // The box is one unit wide and centred at x 3, so its near face is at 2.5. The ray starts at
    // the origin, so the point and the distance are both 2.5, and the normal faces back along the
    // ray. The two infinities open the depth range fully.
    Call<Id::Physics2D_INTERNAL_CALL_Internal_Raycast>(&origin, &right, inf, -1, -inf, inf, &hit);
    EXPECT_EQ(hit.m_Collider, script);
    EXPECT_FLOAT_EQ(hit.m_Point.x, 2.5f);
    EXPECT_FLOAT_EQ(hit.m_Normal.x, -1.0f);
    EXPECT_FLOAT_EQ(hit.m_Distance, 2.5f);

    TE::RaycastHit2D circle{};
    Call<Id::Physics2D_INTERNAL_CALL_Internal_CircleCast>(&origin, 0.5f, &right, 10.0f, -1, -inf, inf,
                                                          &circle);
    // The centroid is the circle's centre at the moment of contact, not the point touched. With
    // radius 0.5 against the face at 2.5 the centre stops near 2.0.
    EXPECT_EQ(circle.m_Collider, script);
    EXPECT_NEAR(circle.m_Centroid.x, 2.0f, 0.01f); // Box2D's polygon skin

    // A miss leaves the record as the caller gave it.
    TE::Vector2 up{0, 1};
    TE::RaycastHit2D untouched{};
    // The distance 7 is a marker. If the query cleared or filled the record on a miss, the marker
    // would be lost; a record of zeros could not show that.
    untouched.m_Distance = 7.0f;
    Call<Id::Physics2D_INTERNAL_CALL_Internal_Raycast>(&origin, &up, inf, -1, -inf, inf, &untouched);
    EXPECT_EQ(untouched.m_Collider, nullptr);
    EXPECT_EQ(untouched.m_Distance, 7.0f);
}

// Covers the order of the checks in SetPath: a negative index raises an exception, an index past
// the last path is logged, and a null array counts as an empty path.
TEST_F(Physics2DBindingTest, SetPathRefusesNegativeIndicesFirstAndReportsIndicesPastTheLastPath)
{
    GameObject* go = Make("Polygon", kStaticPolygon, 0, 0);
    PolygonCollider2D* polygon = go->QueryComponent<PolygonCollider2D>();
    auto* script = Script<TE::PolygonCollider2D>(polygon);
    rt::Array<TE::Vector2>* square = rt::NewArray<TE::Vector2>(4);
    square->Data()[0] = TE::Vector2{0, 0};
    square->Data()[1] = TE::Vector2{2, 0};
    square->Data()[2] = TE::Vector2{2, 2};
    square->Data()[3] = TE::Vector2{0, 2};
    Call<Id::PolygonCollider2D_SetPath>(script, 0, square);
    ASSERT_EQ(polygon->m_Points.GetPathCount(), 1u);
    EXPECT_EQ(polygon->m_Points.GetPath(0).size(), 4u);
    EXPECT_FALSE(polygon->GetFixtures().empty());

    // Past the last path: reported once, the path kept.
    {
        // The log capture lives in its own block so that it covers this one call. With one path
        // present, index 3 is out of range: the call logs and returns without raising.
        LogCapture log;
        Call<Id::PolygonCollider2D_SetPath>(script, 3, square);
        EXPECT_EQ(log.Count("Failed setting path. Index is out of bounds."), 1u);
    }
    ASSERT_EQ(polygon->m_Points.GetPathCount(), 1u);
    // Point 1 of the square is still (2, 0), so the refused call neither replaced nor emptied the
    // existing path.
    EXPECT_EQ(polygon->m_Points.GetPath(0)[1].x, 2.0f);
    EXPECT_FALSE(polygon->GetFixtures().empty());

    // A null array makes the path empty, so no fixture.
    Call<Id::PolygonCollider2D_SetPath>(script, 0, nullptr);
    // The path count stays 1: an empty array empties the path in place and does not remove it, so
    // index 0 remains valid afterwards.
    ASSERT_EQ(polygon->m_Points.GetPathCount(), 1u);
    EXPECT_TRUE(polygon->m_Points.GetPath(0).empty());
    EXPECT_TRUE(polygon->GetFixtures().empty());

    // On a destroyed collider the negative index is refused before the null rule.
    DestroyObject(go);
    // The wrapper outlives its native object here. With -1 the argument error wins, which shows
    // the index is checked before the native object is looked up; with 0 the index passes and the
    // null reference is raised. Raised returns the exception's class and message, so the text
    // after the colon is empty for the null reference.
    EXPECT_EQ(Raised([&] { Call<Id::PolygonCollider2D_SetPath>(script, -1, square); }),
              "ArgumentException: Path -1 does not exist; negative path index is invalid.");
    EXPECT_EQ(Raised([&] { Call<Id::PolygonCollider2D_SetPath>(script, 0, square); }),
              "NullReferenceException: ");
}

// Contrasts two ways of treating missing objects: IgnoreCollision accepts null or destroyed
// colliders and does nothing, while calls on a destroyed component raise.
TEST_F(Physics2DBindingTest, IgnoreCollisionPassesNullOnAndComponentCallsRaiseForDestroyedWrappers)
{
    GameObject* a = Make("A", kBodyBox, 0, 0);
    GameObject* b = Make("B", kStaticBox, 0, -2);
    auto* scriptA = Script<TE::Collider2D>(a->QueryComponent<BoxCollider2D>());
    auto* scriptB = Script<TE::Collider2D>(b->QueryComponent<BoxCollider2D>());
    Physics2DManager* manager = GetPhysics2DManager();
    ASSERT_NE(manager, nullptr);
    Call<Id::Physics2D_IgnoreCollision>(scriptA, scriptB, 1);
    EXPECT_TRUE(
        manager->IsCollisionIgnored(a->QueryComponent<BoxCollider2D>(), b->QueryComponent<BoxCollider2D>()));
    // Taken while the pair A and B is being ignored, so the count includes it. The call with a
    // null collider must leave the count as it is.
    const size_t pairs = manager->GetIgnoredPairCount();
    Call<Id::Physics2D_IgnoreCollision>(scriptA, nullptr, 1);
    EXPECT_EQ(manager->GetIgnoredPairCount(), pairs);
    Call<Id::Physics2D_IgnoreCollision>(scriptA, scriptB, 0);
    EXPECT_FALSE(
        manager->IsCollisionIgnored(a->QueryComponent<BoxCollider2D>(), b->QueryComponent<BoxCollider2D>()));

    // Destroyed: IgnoreCollision does nothing; every component call raises an empty null reference.
    auto* body = Script<TE::Rigidbody2D>(a->QueryComponent<Rigidbody2D>());
    DestroyObject(b);
    EXPECT_EQ(Raised([&] { Call<Id::Physics2D_IgnoreCollision>(scriptA, scriptB, 1); }), "no exception");
    // The pair counted in pairs was removed by the call with 0 above. One less than that count
    // therefore means the call on the destroyed collider added nothing.
    EXPECT_EQ(manager->GetIgnoredPairCount(), pairs - 1);
    EXPECT_EQ(Raised([&] { Call<Id::Collider2D_set_isTrigger>(scriptB, 1); }), "NullReferenceException: ");
    DestroyObject(a);
    EXPECT_EQ(Raised([&] { Call<Id::Rigidbody2D_get_mass>(body); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { Call<Id::Collider2D_get_attachedRigidbody>(scriptA); }),
              "NullReferenceException: ");
}

// Goes through the property slots one by one, setting from the script side and reading the native
// component, or the slot's getter, to see that the value arrived.
TEST_F(Physics2DBindingTest, ComponentPropertiesReachTheBridge)
{
    GameObject* go = Make("Body", kHinged, 1, 2);
    GameObject* other = Make("Other", kBodyBox, 4, 2);
    auto* body = Script<TE::Rigidbody2D>(go->QueryComponent<Rigidbody2D>());
    auto* box = Script<TE::BoxCollider2D>(go->QueryComponent<BoxCollider2D>());
    auto* hinge = Script<TE::HingeJoint2D>(go->QueryComponent<HingeJoint2D>());
    Rigidbody2D* native = go->QueryComponent<Rigidbody2D>();

    TE::Vector2 position{};
    Call<Id::Rigidbody2D_INTERNAL_get_position>(body, &position);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    Call<Id::Rigidbody2D_set_mass>(body, 3.5f);
    EXPECT_FLOAT_EQ(Call<Id::Rigidbody2D_get_mass>(body), 3.5f);
    Call<Id::Rigidbody2D_set_gravityScale>(body, 0.0f);
    Call<Id::Rigidbody2D_set_isKinematic>(body, 2); // any non-zero value is true
    EXPECT_TRUE(native->m_IsKinematic);
    Call<Id::Rigidbody2D_set_isKinematic>(body, 0);
    EXPECT_FALSE(native->m_IsKinematic);

    // The slots of the base class take a Collider2D wrapper. Calls by slot bypass the script
    // classes, so the test casts the same wrapper to the type the slot declares.
    auto* collider = reinterpret_cast<TE::Collider2D*>(box);
    Call<Id::Collider2D_set_isTrigger>(collider, 1);
    EXPECT_TRUE(go->QueryComponent<BoxCollider2D>()->m_IsTrigger);
    TE::Vector2 offset{0.5f, -0.5f};
    Call<Id::Collider2D_INTERNAL_set_offset>(collider, &offset);
    EXPECT_EQ(go->QueryComponent<BoxCollider2D>()->m_Offset, Vector2f(0.5f, -0.5f));
    TE::Vector2 size{2, 3};
    Call<Id::BoxCollider2D_INTERNAL_set_size>(box, &size);
    EXPECT_EQ(go->QueryComponent<BoxCollider2D>()->m_Size, Vector2f(2, 3));
    // The getter hands back the same wrapper that was fetched for the body earlier, so the
    // comparison is by identity.
    EXPECT_EQ(Call<Id::Collider2D_get_attachedRigidbody>(collider), body);

    auto* joint = reinterpret_cast<TE::Joint2D*>(hinge);
    // A hinge starts with no connected body, and the getter reports that as null.
    EXPECT_EQ(Call<Id::Joint2D_get_connectedBody>(joint), nullptr);
    auto* otherBody = Script<TE::Rigidbody2D>(other->QueryComponent<Rigidbody2D>());
    Call<Id::Joint2D_set_connectedBody>(joint, otherBody);
    EXPECT_EQ(Call<Id::Joint2D_get_connectedBody>(joint), otherBody);
    go->QueryComponent<HingeJoint2D>()->m_AutoConfigureConnectedAnchor = false; // keeps the anchor given
    TE::Vector2 anchor{-1, 0};
    Call<Id::AnchoredJoint2D_INTERNAL_set_connectedAnchor>(reinterpret_cast<TE::AnchoredJoint2D*>(hinge),
                                                           &anchor);
    EXPECT_EQ(go->QueryComponent<HingeJoint2D>()->m_ConnectedAnchor, Vector2f(-1, 0));
    // The limits are in degrees and are stored as given, -30 as lower and 45 as upper. The switch
    // for using them has a slot of its own and is set separately here.
    TE::JointAngleLimits2D limits{-30, 45};
    Call<Id::HingeJoint2D_INTERNAL_set_limits>(hinge, &limits);
    Call<Id::HingeJoint2D_set_useLimits>(hinge, 1);
    HingeJoint2D* nativeHinge = go->QueryComponent<HingeJoint2D>();
    EXPECT_FLOAT_EQ(nativeHinge->m_AngleLimits.m_LowerAngle, -30.0f);
    EXPECT_FLOAT_EQ(nativeHinge->m_AngleLimits.m_UpperAngle, 45.0f);
    EXPECT_TRUE(nativeHinge->m_UseLimits);
    // Null is a legal connected body and removes the link to the other body.
    Call<Id::Joint2D_set_connectedBody>(joint, nullptr);
    EXPECT_EQ(Call<Id::Joint2D_get_connectedBody>(joint), nullptr);

    GameObject* round = Make("Round", kStaticCircle, 9, 9);
    Call<Id::CircleCollider2D_set_radius>(
        Script<TE::CircleCollider2D>(round->QueryComponent<CircleCollider2D>()), 0.75f);
    EXPECT_FLOAT_EQ(round->QueryComponent<CircleCollider2D>()->m_Radius, 0.75f);
}

// Drops a box on a static ground with a probe on both objects, then compares the two records of
// the one contact. Each record describes the other side, so the colliders swap and the normals and
// relative velocities change sign.
TEST_F(Physics2DBindingTest, ScriptComponentsReceiveCollisionRecordsFromTheirOwnSide)
{
    GameObject* ground = Make("Ground", kStaticBox, 0, 0);
    ground->GetTransform()->SetLocalScale(Vector3f(10, 1, 1));
    // The ground's top is at y 0.5 and the box's underside at 0.7, so they start 0.2 apart. The
    // contact therefore begins during the steps below, after both probes have been added.
    GameObject* box = Make("Box", kBodyBox, 0, 1.2f);
    auto* scriptGround = Script<TE::GameObject>(ground);
    auto* scriptBox = Script<TE::GameObject>(box);
    ASSERT_NE(scriptGround->AddComponent<CollisionProbe2D>(), nullptr);
    ASSERT_NE(scriptBox->AddComponent<CollisionProbe2D>(), nullptr);
    // The loop stops as soon as both sides have reported, and gives up after 50 steps. If no
    // contact happens the size check below fails instead of the test hanging.
    for (int i = 0; i < 50 && CollisionProbe2D::s_Entered.size() < 2; ++i)
        Steps(1);
    ASSERT_EQ(CollisionProbe2D::s_Entered.size(), 2u);

    auto* groundCollider = Script<TE::Collider2D>(ground->QueryComponent<BoxCollider2D>());
    auto* boxCollider = Script<TE::Collider2D>(box->QueryComponent<BoxCollider2D>());
    auto* boxBody = Script<TE::Rigidbody2D>(box->QueryComponent<Rigidbody2D>());
    const TE::Collision2D* toBox = nullptr;
    const TE::Collision2D* toGround = nullptr;
    // The order of delivery is not assumed. A record naming the ground's collider was sent to the
    // box, and the other was sent to the ground. Were both records for the same side, one pointer
    // would stay null and the checks after the loop would catch it.
    for (const TE::Collision2D* c : CollisionProbe2D::s_Entered)
    {
        ASSERT_NE(c, nullptr);
        (c->m_Collider == groundCollider ? toBox : toGround) = c;
    }
    ASSERT_NE(toBox, nullptr);
    ASSERT_NE(toGround, nullptr);
    EXPECT_EQ(toBox->m_Rigidbody, nullptr); // the ground has no body
    EXPECT_EQ(toGround->m_Rigidbody, boxBody);
    EXPECT_EQ(toGround->m_Collider, boxCollider);
    EXPECT_TRUE(toBox->m_Enabled);
    ASSERT_NE(toBox->m_Contacts, nullptr);
    ASSERT_GT(toBox->m_Contacts->Length(), 0);
    // Equal lengths have to hold before the loop, because it uses one index for both arrays and
    // compares point i of one side with point i of the other.
    ASSERT_EQ(toBox->m_Contacts->Length(), toGround->m_Contacts->Length());
    for (int32_t i = 0; i < toBox->m_Contacts->Length(); ++i)
    {
        const TE::ContactPoint2D& seenByBox = toBox->m_Contacts->Data()[i];
        const TE::ContactPoint2D& seenByGround = toGround->m_Contacts->Data()[i];
        EXPECT_EQ(seenByBox.m_Collider, groundCollider);
        EXPECT_EQ(seenByBox.m_OtherCollider, boxCollider);
        EXPECT_EQ(seenByGround.m_Collider, boxCollider);
        // Each side's normal points toward its own collider: up for the box, down for the ground.
        EXPECT_GT(seenByBox.m_Normal.y, 0.9f);
        // The contact point is shared by both sides, while the normal is mirrored. The bound of
        // 0.9 above allows for a slight tilt of a unit normal that should point straight up.
        EXPECT_FLOAT_EQ(seenByGround.m_Normal.y, -seenByBox.m_Normal.y);
        EXPECT_FLOAT_EQ(seenByGround.m_Point.x, seenByBox.m_Point.x);
    }
    // The velocity is relative to the receiver, so the two sides see the same speed with opposite
    // signs.
    EXPECT_FLOAT_EQ(toGround->m_RelativeVelocity.y, -toBox->m_RelativeVelocity.y);
}

// --- through the script classes ------------------------------------------------------------------------

// Three boxes on the x axis at different depths; the short Raycast searches every depth, the long one
// only its range, whichever way round the range is given.
TEST_F(Physics2DBindingTest, ScriptRaycastsSearchEveryDepthByDefaultAndTheRangeEitherWayRound)
{
    // The near faces are at x 2.5, 5.5 and 8.5, and the depths are -4, 3 and 8. A ray along x
    // meets the shallow box first unless the depth range shuts it out, so the collider returned
    // tells which depths were searched.
    GameObject* shallow = Make("Shallow", kStaticBox, 3, 0, -4);
    GameObject* middle = Make("Middle", kStaticBox, 6, 0, 3);
    GameObject* deep = Make("Deep", kStaticBox, 9, 0, 8);
    auto scriptOf = [](GameObject* go)
    { return Script<TE::Collider2D>(go->QueryComponent<BoxCollider2D>()); };
    const float inf = TE::Physics2D::kInfinity;
    const TE::Vector2 origin{0, 0};
    const TE::Vector2 right{1, 0};

    TE::RaycastHit2D hit = TE::Physics2D::Raycast(origin, right, inf, -1);
    EXPECT_EQ(hit.get_collider(), scriptOf(shallow));
    EXPECT_FLOAT_EQ(hit.get_point().x, 2.5f);
    EXPECT_FLOAT_EQ(hit.get_normal().x, -1.0f);
    EXPECT_EQ(hit.get_rigidbody(), nullptr); // a static box
    // With no rigid body to ask, the hit's transform comes from the collider.
    EXPECT_EQ(hit.get_transform(), Script<TE::Transform>(shallow->GetTransform()));

    // One row of the table: the two ends of the range as passed, in either order, and the box
    // expected, or null for a miss.
    struct DepthCase
    {
        float minDepth, maxDepth;
        GameObject* expected;
    };
    // The range 1 to 5 holds only depth 3, and 5 to 1 must mean the same. The range 3 to 3 shows
    // that the ends are included. From 6 to infinity only depth 8 is left, even though that box is
    // the furthest along the ray, and 10 to 20 holds no box.
    for (const DepthCase& c : {DepthCase{1, 5, middle}, DepthCase{5, 1, middle}, DepthCase{3, 3, middle},
                               DepthCase{-inf, inf, shallow}, DepthCase{6, inf, deep},
                               DepthCase{inf, 6, deep}, DepthCase{10, 20, nullptr}})
    {
        // Names the failing row in the output, since the check in the loop is the same line for
        // all of them.
        SCOPED_TRACE(testing::Message() << "depths " << c.minDepth << " to " << c.maxDepth);
        hit = TE::Physics2D::Raycast(origin, right, inf, -1, c.minDepth, c.maxDepth);
        EXPECT_EQ(hit.get_collider(), c.expected ? scriptOf(c.expected) : nullptr);
    }

    // A finite distance: the fraction is of that distance; a miss is a zero record with no collider.
    hit = TE::Physics2D::Raycast(origin, right, 10.0f, -1, 1, 5);
    // The middle box's near face is at 5.5, and 5.5 of a cast of length 10 is 0.55.
    EXPECT_FLOAT_EQ(hit.get_fraction(), 0.55f);
    // A length of 2 ends short of the nearest face at 2.5, so this misses. The hit was filled by
    // the call before, so the checks also show that a miss does not carry over old values.
    hit = TE::Physics2D::Raycast(origin, right, 2.0f, -1);
    EXPECT_EQ(hit.get_collider(), nullptr);
    EXPECT_EQ(hit.get_fraction(), 0.0f);
    EXPECT_EQ(hit.get_transform(), nullptr);
    // The layer mask: no layer selected finds nothing.
    EXPECT_EQ(TE::Physics2D::Raycast(origin, right, inf, 0).get_collider(), nullptr);

    // The circle casts take the same defaults.
    TE::RaycastHit2D circle = TE::Physics2D::CircleCast(origin, 0.25f, right, inf, -1);
    EXPECT_EQ(circle.get_collider(), scriptOf(shallow));
    // The depths 5 and 1 are given the wrong way round here too, and the circle passes the shallow
    // box at depth -4 to stop at the middle one.
    circle = TE::Physics2D::CircleCast(origin, 0.25f, right, inf, -1, 5, 1);
    EXPECT_EQ(circle.get_collider(), scriptOf(middle));
}

// Uses the script classes instead of the raw slots, and adds a box with a body so that the hit's
// body and transform can be checked.
TEST_F(Physics2DBindingTest, ScriptRayIntersectionsComeNearestFirstWithTheirBodies)
{
    GameObject* mid = Make("Mid", kStaticBox, 0, 0, 0);
    GameObject* far = Make("Far", kStaticBox, 0, 0, 5);
    // The nearest box is made last, so the expected order of near, mid, far cannot come from the
    // order of creation. From z -10 the distances are 7, 10 and 15.
    GameObject* near = Make("Near", kBodyBox, 0, 0, -3);
    rt::Array<TE::RaycastHit2D>* hits =
        TE::Physics2D::GetRayIntersectionAll(ScriptRay(-10, 1), TE::Physics2D::kInfinity, -1);
    ASSERT_NE(hits, nullptr);
    ASSERT_EQ(hits->Length(), 3);
    GameObject* const order[] = {near, mid, far};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(hits->Data()[i].get_collider(),
                  Script<TE::Collider2D>(order[i]->QueryComponent<BoxCollider2D>()))
            << i;
    // The body's transform is the body's, the collider has it attached.
    auto* body = Script<TE::Rigidbody2D>(near->QueryComponent<Rigidbody2D>());
    EXPECT_EQ(hits->Data()[0].get_rigidbody(), body);
    EXPECT_EQ(hits->Data()[0].get_transform(), Script<TE::Transform>(near->GetTransform()));
    EXPECT_EQ(hits->Data()[0].get_collider()->get_attachedRigidbody(), body);

    // A short ray reaches only the nearest two; from behind, the order turns round.
    hits = TE::Physics2D::GetRayIntersectionAll(ScriptRay(-10, 1), 12.0f, -1);
    // A ray of length 12 covers the distances 7 and 10 but not 15, so the far box drops out.
    ASSERT_EQ(hits->Length(), 2);
    EXPECT_EQ(hits->Data()[1].get_collider(), Script<TE::Collider2D>(mid->QueryComponent<BoxCollider2D>()));
    // From z 10 the distances are 5 for far, 10 for mid and 13 for near.
    hits = TE::Physics2D::GetRayIntersectionAll(ScriptRay(10, -1), TE::Physics2D::kInfinity, -1);
    ASSERT_EQ(hits->Length(), 3);
    EXPECT_EQ(hits->Data()[0].get_collider(), Script<TE::Collider2D>(far->QueryComponent<BoxCollider2D>()));
}

// The same rules as the slot test above, reached through the script class's own SetPath, with a
// query added to show that the new path becomes a working shape.
TEST_F(Physics2DBindingTest, ScriptSetPathRaisesForNegativeIndicesAndLogsPastTheLastPath)
{
    GameObject* go = Make("Polygon", kStaticPolygon, 0, 0);
    PolygonCollider2D* polygon = go->QueryComponent<PolygonCollider2D>();
    auto* script = Script<TE::PolygonCollider2D>(polygon);
    rt::Array<TE::Vector2>* triangle = rt::NewArray<TE::Vector2>(3);
    // The slanted side runs from (4, 0) to (0, 4), where x + y = 4. That gives x 3 at y 1 for the
    // ray cast below.
    triangle->Data()[0] = TE::Vector2{0, 0};
    triangle->Data()[1] = TE::Vector2{4, 0};
    triangle->Data()[2] = TE::Vector2{0, 4};
    script->SetPath(0, triangle);
    ASSERT_EQ(polygon->m_Points.GetPathCount(), 1u);
    ASSERT_EQ(polygon->m_Points.GetPath(0).size(), 3u);
    EXPECT_EQ(polygon->m_Points.GetPath(0)[1].x, 4.0f);
    // The new shape answers queries: a ray at y 1 meets the slanted side at x 3.
    TE::RaycastHit2D hit = TE::Physics2D::Raycast(TE::Vector2{10, 1}, TE::Vector2{-1, 0}, 20.0f, -1);
    EXPECT_EQ(hit.get_collider(), script);
    EXPECT_NEAR(hit.get_point().x, 3.0f, 1e-4f);

    EXPECT_EQ(Raised([&] { script->SetPath(-2, triangle); }),
              "ArgumentException: Path -2 does not exist; negative path index is invalid.");
    {
        LogCapture log;
        // Index 1 is the first one past the end when there is a single path, so this tests the
        // boundary itself. It does not append a new path.
        script->SetPath(1, triangle);
        EXPECT_EQ(log.Count("Failed setting path. Index is out of bounds."), 1u);
    }
    EXPECT_EQ(polygon->m_Points.GetPathCount(), 1u);
    DestroyObject(go);
    EXPECT_EQ(Raised([&] { script->SetPath(0, triangle); }), "NullReferenceException: ");
}

// Follows hinge limits from the script to the native component and on to the Box2D joint, where
// the order and the unit differ from what the component stores.
TEST_F(Physics2DBindingTest, ScriptHingeLimitsAreClampedSwitchedOnAndReachTheJointSmallerFirst)
{
    GameObject* go = Make("Wheel", kHinged, 0, 0);
    GameObject* chassis = Make("Chassis", kBodyBox, 2, 0);
    auto* hinge = Script<TE::HingeJoint2D>(go->QueryComponent<HingeJoint2D>());
    auto* chassisBody = Script<TE::Rigidbody2D>(chassis->QueryComponent<Rigidbody2D>());
    hinge->set_connectedBody(chassisBody);
    EXPECT_EQ(hinge->get_connectedBody(), chassisBody);
    HingeJoint2D* native = go->QueryComponent<HingeJoint2D>();
    // The Box2D joint has to exist before the limits are set, because the test reads them back
    // from it further down.
    ASSERT_NE(native->GetJoint(), nullptr);
    // Switched off first, so that the check after set_limits proves that setting the limits turned
    // them on.
    hinge->set_useLimits(false);
    EXPECT_FALSE(native->m_UseLimits);

    TE::JointAngleLimits2D limits{};
    limits.set_min(90);
    limits.set_max(-2000000); // below min, and past the clamp
    hinge->set_limits(limits);
    EXPECT_TRUE(native->m_UseLimits);
    // The component keeps min and max as the script gave them, 90 above -1000000, with only the
    // clamp applied. The swap happens on the way to the joint.
    EXPECT_FLOAT_EQ(native->m_AngleLimits.m_LowerAngle, 90.0f);
    EXPECT_FLOAT_EQ(native->m_AngleLimits.m_UpperAngle, -1000000.0f);
    // The hinge is a revolute joint in Box2D, which makes the static cast valid. The same pointer
    // is read again after set_useLimits below, which relies on the switch acting on the existing
    // joint instead of building a new one.
    auto* revolute = static_cast<b2RevoluteJoint*>(native->GetJoint());
    EXPECT_TRUE(revolute->IsLimitEnabled());
    // Box2D takes radians with the lower value first, so the clamped maximum becomes the lower
    // limit, about -17453.3. The tolerance of 1 is wide to suit a number of that size; the upper
    // limit, 90 degrees or pi / 2, is checked closely.
    EXPECT_NEAR(revolute->GetLowerLimit(), -1000000.0f * b2_pi / 180.0f, 1.0f);
    EXPECT_NEAR(revolute->GetUpperLimit(), b2_pi / 2, 1e-5f);

    hinge->set_useLimits(false);
    EXPECT_FALSE(revolute->IsLimitEnabled());

    // The anchor and the other collider members go through as well.
    native->m_AutoConfigureConnectedAnchor = false;
    hinge->set_connectedAnchor(TE::Vector2{-0.5f, 0.25f});
    EXPECT_EQ(native->m_ConnectedAnchor, Vector2f(-0.5f, 0.25f));
    auto* box = Script<TE::BoxCollider2D>(go->QueryComponent<BoxCollider2D>());
    box->set_size(TE::Vector2{2, 0.5f});
    box->set_offset(TE::Vector2{0.25f, 0});
    box->set_isTrigger(true);
    EXPECT_EQ(go->QueryComponent<BoxCollider2D>()->m_Size, Vector2f(2, 0.5f));
    EXPECT_EQ(go->QueryComponent<BoxCollider2D>()->m_Offset, Vector2f(0.25f, 0));
    EXPECT_TRUE(go->QueryComponent<BoxCollider2D>()->m_IsTrigger);
    hinge->set_connectedBody(nullptr);
    EXPECT_EQ(hinge->get_connectedBody(), nullptr);
}

// Checks that the form with two arguments means ignore, the same as passing true, and that passing
// false undoes it.
TEST_F(Physics2DBindingTest, ScriptIgnoreCollisionShortFormIgnores)
{
    GameObject* a = Make("A", kBodyBox, 0, 0);
    GameObject* b = Make("B", kStaticCircle, 0, -2);
    BoxCollider2D* nativeA = a->QueryComponent<BoxCollider2D>();
    CircleCollider2D* nativeB = b->QueryComponent<CircleCollider2D>();
    auto* scriptA = Script<TE::Collider2D>(nativeA);
    auto* scriptB = Script<TE::CircleCollider2D>(nativeB);
    scriptB->set_radius(1.5f);
    EXPECT_FLOAT_EQ(nativeB->m_Radius, 1.5f);
    Physics2DManager* manager = GetPhysics2DManager();
    // The circle's wrapper is passed where a Collider2D is expected, so a mixed pair of shapes is
    // covered as well.
    TE::Physics2D::IgnoreCollision(scriptA, scriptB);
    EXPECT_TRUE(manager->IsCollisionIgnored(nativeA, nativeB));
    TE::Physics2D::IgnoreCollision(scriptA, scriptB, false);
    EXPECT_FALSE(manager->IsCollisionIgnored(nativeA, nativeB));
    TE::Physics2D::IgnoreCollision(scriptA, scriptB, true);
    EXPECT_TRUE(manager->IsCollisionIgnored(nativeA, nativeB));
    EXPECT_NE(TE::Physics2D::s_BodyList, nullptr); // the static constructor ran on first use
}

// The record a script component receives: transform and gameObject are the other side's body's while it
// lives, else its collider's.
TEST_F(Physics2DBindingTest, ScriptCollisionRecordsNameTheOtherSide)
{
    GameObject* ground = Make("Ground", kStaticBox, 0, 0);
    ground->GetTransform()->SetLocalScale(Vector3f(10, 1, 1));
    GameObject* box = Make("Box", kBodyBox, 0, 1.2f);
    ASSERT_NE(Script<TE::GameObject>(ground)->AddComponent<CollisionProbe2D>(), nullptr);
    ASSERT_NE(Script<TE::GameObject>(box)->AddComponent<CollisionProbe2D>(), nullptr);
    // Same drop as in the slot test: both probes must report within 50 steps, or the size check
    // fails.
    for (int i = 0; i < 50 && CollisionProbe2D::s_Entered.size() < 2; ++i)
        Steps(1);
    ASSERT_EQ(CollisionProbe2D::s_Entered.size(), 2u);
    auto* groundCollider = Script<TE::Collider2D>(ground->QueryComponent<BoxCollider2D>());
    for (TE::Collision2D* c : CollisionProbe2D::s_Entered)
    {
        // A record naming the ground's collider went to the box, so the other side is the ground.
        // The remaining checks follow from this one flag.
        const bool toBox = c->get_collider() == groundCollider;
        GameObject* other = toBox ? ground : box;
        EXPECT_EQ(c->get_gameObject(), Script<TE::GameObject>(other));
        EXPECT_EQ(c->get_transform(), Script<TE::Transform>(other->GetTransform()));
        EXPECT_TRUE(c->get_enabled());
        EXPECT_EQ(c->get_contacts(), c->m_Contacts);
        // The other side's body is null exactly when that side is the static ground. For that
        // record the transform and game object checked above come from the collider, and for the
        // other one from the box's body.
        EXPECT_EQ(c->get_rigidbody() == nullptr, toBox);
    }
}

// Scripts find every 2D member by name and parameter count.
TEST(Physics2DBindingTable, ScriptClassesCarryTheir2DMembers)
{
    // One expected script member: its class, its name and its parameter count. The count is needed
    // to tell overloads apart, such as the forms of Raycast with 4 and 6 parameters.
    struct Member
    {
        const char* klass;
        const char* method;
        int params;
    };
    const Member members[] = {
        {"Physics2D", "IgnoreCollision", 2},
        {"Physics2D", "IgnoreCollision", 3},
        {"Physics2D", "Raycast", 4},
        {"Physics2D", "Raycast", 6},
        {"Physics2D", "Internal_Raycast", 7},
        {"Physics2D", "CircleCast", 5},
        {"Physics2D", "CircleCast", 7},
        {"Physics2D", "Internal_CircleCast", 8},
        {"Physics2D", "GetRayIntersectionAll", 3},
        {"Collider2D", "set_isTrigger", 1},
        {"Collider2D", "set_offset", 1},
        {"Collider2D", "get_attachedRigidbody", 0},
        {"BoxCollider2D", "set_size", 1},
        {"CircleCollider2D", "set_radius", 1},
        {"PolygonCollider2D", "SetPath", 2},
        {"Joint2D", "get_connectedBody", 0},
        {"Joint2D", "set_connectedBody", 1},
        {"AnchoredJoint2D", "set_connectedAnchor", 1},
        {"HingeJoint2D", "set_useLimits", 1},
        {"HingeJoint2D", "set_limits", 1},
        {"JointAngleLimits2D", "set_min", 1},
        {"JointAngleLimits2D", "set_max", 1},
        {"RaycastHit2D", "get_fraction", 0},
        {"RaycastHit2D", "get_transform", 0},
        {"Collision2D", "get_gameObject", 0},
        {"Collision2D", "get_enabled", 0},
    };
    // A missing class ends the test, because the method lookup needs it. A missing method is noted
    // and the loop goes on, so one run lists the missing methods of the classes it finds.
    for (const Member& m : members)
    {
        rt::Class* klass = rt::ClassFromName("TorvoEngine", m.klass);
        ASSERT_NE(klass, nullptr) << m.klass;
        EXPECT_NE(rt::ClassGetMethodFromName(klass, m.method, m.params), nullptr)
            << m.klass << "." << m.method;
    }
}

TEST(Physics2DBindingTable, ClassTableHoldsTheThreeRecordClasses)
{
    // A reference, not a copy: the checks after the clear and the fill read the live table through
    // it.
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    ASSERT_NE(classes.collision2D, nullptr);
    EXPECT_STREQ(Scripting::ClassGetName(classes.collision2D), "Collision2D");
    ASSERT_NE(classes.contactPoint2D, nullptr);
    EXPECT_STREQ(Scripting::ClassGetName(classes.contactPoint2D), "ContactPoint2D");
    ASSERT_NE(classes.raycastHit2D, nullptr);
    EXPECT_STREQ(Scripting::ClassGetName(classes.raycastHit2D), "RaycastHit2D");
    EXPECT_EQ(&GetPhysics2DScriptingClasses(), &classes);

    // Emptied with the runtime's class caches and filled again with them.
    const ScriptingClassPtr collision = classes.collision2D;
    RunScriptingClassCacheClearCallbacks();
    EXPECT_EQ(classes.collision2D, nullptr);
    EXPECT_EQ(classes.raycastHit2D, nullptr);
    // The fill also restores the table for whatever runs later in this process, since the runtime
    // is shared by the tests and not restarted between them.
    RunScriptingClassCacheFillCallbacks();
    EXPECT_EQ(classes.collision2D, collision);
    EXPECT_NE(classes.contactPoint2D, nullptr);
    EXPECT_NE(classes.raycastHit2D, nullptr);
}
} // namespace
