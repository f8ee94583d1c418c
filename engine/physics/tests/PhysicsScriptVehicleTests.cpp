// The four-wheel vehicle built and driven by a script component through the 3D physics internal calls,
// on a mesh terrain made in code, stepped through the simulate slot on the real job queue: it passes
// the bump, a wheel with break force 50 breaks off with one "OnJointBreak" in the script, the wheels'
// collisions reach the script as Collision records, and the run hashes the same for 0, 1 and 7 job
// workers. Beside it, the force modes and mass bounds of script-made bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/threads/tests/WorkerCountScope.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/tests/TestMeshes.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Physics.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/appkit/testing/TestGroups.h"

namespace vehicletest
{
namespace TE = TorvoEngine;

// The first collision record of a pair as one side received it, keyed by (this collider, other
// collider) instance IDs of its first contact.
struct CollisionSnapshot
{
    TE::Vector3 relativeVelocity;
    TE::Vector3 point;
    TE::Vector3 normal;
    int32_t contacts = 0;
};
std::map<std::pair<int32_t, int32_t>, CollisionSnapshot> s_FirstCollisions;

void RecordFirstCollision(TE::Collision* collision)
{
    rt::Array<TE::ContactPoint>* contacts = collision->get_contacts();
    if (contacts == nullptr || contacts->Length() == 0)
        return;
    const TE::ContactPoint& first = (*contacts)[0];
    const auto key = std::make_pair(first.m_ThisColliderInstanceID, first.m_OtherColliderInstanceID);
    if (s_FirstCollisions.count(key) == 0)
        s_FirstCollisions[key] = {collision->get_relativeVelocity(), first.get_point(), first.get_normal(),
                                  contacts->Length()};
}

// On the ground: records the collisions the bridge delivers to the ground's side.
struct GroundWatch : TE::MonoBehaviour
{
    void OnCollisionEnter(TE::Collision* collision) { RecordFirstCollision(collision); }
};

// On every wheel: counts the joint breaks and the collisions the bridge delivers to it.
struct WheelWatch : TE::MonoBehaviour
{
    static inline int32_t s_Breaks = 0;
    static inline float s_BreakForce = 0;
    static inline int32_t s_Collisions = 0;
    static inline int32_t s_CollisionsWithoutCollider = 0;

    void OnJointBreak(float force)
    {
        ++s_Breaks;
        s_BreakForce = force;
    }
    void OnCollisionEnter(TE::Collision* collision)
    {
        ++s_Collisions;
        if (TE::Object::op_Equality(collision->get_collider(), nullptr) ||
            collision->get_contacts() == nullptr)
            ++s_CollisionsWithoutCollider;
        RecordFirstCollision(collision);
    }
};

// Builds the vehicle from script calls alone and reads its bodies back the same way.
struct VehicleDriver : TE::MonoBehaviour
{
    TE::Rigidbody* m_Chassis;
    TE::Rigidbody* m_Wheel0;
    TE::Rigidbody* m_Wheel1;
    TE::Rigidbody* m_Wheel2;
    TE::Rigidbody* m_Wheel3;
    TE::HingeJoint* m_WeakHinge;
    TE::GameObject* m_Bump;

    static TE::GameObject* NewObject(const char* name, TE::Vector3 at)
    {
        TE::GameObject* go = rt::NewObject<TE::GameObject>(rt::StringNew(name));
        go->get_transform()->set_position(at);
        return go;
    }

    void Build(float weakBreakForce)
    {
        m_Bump = NewObject("Bump", TE::Vector3{5, 0.65f, 0});
        m_Bump->AddComponent<TE::BoxCollider>()->set_size(TE::Vector3{0.3f, 0.3f, 3});

        TE::GameObject* chassis = NewObject("Chassis", TE::Vector3{0, 1.2f, 0});
        m_Chassis = chassis->AddComponent<TE::Rigidbody>();
        chassis->AddComponent<TE::BoxCollider>()->set_size(TE::Vector3{2, 0.5f, 1});
        m_Chassis->set_mass(10);

        TE::Rigidbody** slots[4] = {&m_Wheel0, &m_Wheel1, &m_Wheel2, &m_Wheel3};
        const float xs[2] = {-0.8f, 0.8f}, zs[2] = {-0.7f, 0.7f};
        int i = 0;
        for (float x : xs)
            for (float z : zs)
            {
                TE::GameObject* wheel = NewObject("Wheel", TE::Vector3{x, 0.9f, z});
                *slots[i] = wheel->AddComponent<TE::Rigidbody>();
                wheel->AddComponent<TE::SphereCollider>()->set_radius(0.4f);
                TE::HingeJoint* hinge = wheel->AddComponent<TE::HingeJoint>();
                hinge->set_axis(TE::Vector3{0, 0, 1});
                hinge->set_connectedBody(m_Chassis);
                hinge->set_motor(TE::JointMotor{-360, 100, 0});
                hinge->set_useMotor(true);
                if (i == 0)
                {
                    hinge->set_breakForce(weakBreakForce);
                    m_WeakHinge = hinge;
                }
                wheel->AddComponent<WheelWatch>();
                ++i;
            }
    }
};

void RegisterVehicleTestClasses()
{
    using namespace rt;
    Image* game = ImageGetOrCreate("Assembly-CSharp.dll");
    ClassBuilder<GroundWatch, TE::MonoBehaviour>(game, "Game", "GroundWatch")
        .TORVO_RT_METHOD(GroundWatch, OnCollisionEnter);
    ClassBuilder<WheelWatch, TE::MonoBehaviour>(game, "Game", "WheelWatch")
        .TORVO_RT_METHOD(WheelWatch, OnJointBreak)
        .TORVO_RT_METHOD(WheelWatch, OnCollisionEnter);
    ClassBuilder<VehicleDriver, TE::MonoBehaviour>(game, "Game", "VehicleDriver")
        .TORVO_RT_FIELD(VehicleDriver, m_Chassis)
        .TORVO_RT_FIELD(VehicleDriver, m_Wheel0)
        .TORVO_RT_FIELD(VehicleDriver, m_Wheel1)
        .TORVO_RT_FIELD(VehicleDriver, m_Wheel2)
        .TORVO_RT_FIELD(VehicleDriver, m_Wheel3)
        .TORVO_RT_FIELD(VehicleDriver, m_WeakHinge)
        .TORVO_RT_FIELD(VehicleDriver, m_Bump);
}

// The test scripts join the runtime start as a program's own script module.
void InstallVehicleTestClasses()
{
    rt::RuntimeAddStartupRegistration(&RegisterVehicleTestClasses);
}
void RegisterVehicleTestModule()
{
    RegisterScriptRuntimeModule("vehicle test scripts", &InstallVehicleTestClasses);
}
TORVO_TEST_GROUP_PREPARATION(RegisterVehicleTestModule);
} // namespace vehicletest

namespace
{
namespace TE = TorvoEngine;
using vehicletest::GroundWatch;
using vehicletest::VehicleDriver;
using vehicletest::WheelWatch;

constexpr int32_t kSimulateSlot = 14;

using threads_test::WorkerCountScope;

struct RunResult
{
    int passedAt = -1;
    int breaks = 0;
    float breakForce = 0;
    int collisions = 0;
    int collisionsWithoutCollider = 0;
    bool weakJointGone = false;
    uint64_t hash = FNV1a64Begin();
    // Pairs of first collision records of the wheels and the ground, one from each side, and how many of
    // them mirror each other (same points and contact count, opposite normals and relative velocities).
    int mirroredPairs = 0;
    int recordPairs = 0;
    // With the chassis on layer 2 after the run: what a three-argument raycast down through it hits, and
    // whether the two-argument overlap around it finds it.
    bool raycastHitTheGround = false;
    bool overlapFoundTheChassis = false;
};

// A new scene with a time and a physics manager in their slots and the physics module as the player's
// start-up makes it (which also installs the scripting bridge's physics module).
struct ScriptPhysicsWorld
{
    TimeManager* time = nullptr;
    PhysicsManager* manager = nullptr;
    Object* oldTime = nullptr;
    Object* oldPhysics = nullptr;

    ScriptPhysicsWorld()
    {
        RegisterPhysicsModule();
        if (GetPhysicsModule() == nullptr)
            GetEngineInitCallbacks().initialize.Invoke();
        time = CreateObjectOfClass<TimeManager>();
        manager = CreateObjectOfClass<PhysicsManager>();
        oldTime = GetManagerFromContext(kTimeManager);
        oldPhysics = GetManagerFromContext(kPhysicsManager);
        SetManagerPtrInContext(kTimeManager, time);
        SetManagerPtrInContext(kPhysicsManager, manager);
        GetGlobalCallbacks().sceneUnloaded.Invoke(nullptr);
        GetPxScene()->setSimulationEventCallback(manager);
    }
    ~ScriptPhysicsWorld()
    {
        GetPxScene()->setSimulationEventCallback(nullptr);
        SetManagerPtrInContext(kTimeManager, oldTime);
        SetManagerPtrInContext(kPhysicsManager, oldPhysics);
        Object::DeleteInstance(manager);
        Object::DeleteInstance(time);
    }
    ScriptPhysicsWorld(const ScriptPhysicsWorld&) = delete;
    ScriptPhysicsWorld& operator=(const ScriptPhysicsWorld&) = delete;
};

// One run on a new scene: a time and a physics manager in their slots, the physics module as the
// player's start-up makes it, a flat mesh terrain whose top is at y = 0.5, and the driver's vehicle.
RunResult RunVehicle(float weakBreakForce, int steps)
{
    WheelWatch::s_Breaks = 0;
    WheelWatch::s_BreakForce = 0;
    WheelWatch::s_Collisions = 0;
    WheelWatch::s_CollisionsWithoutCollider = 0;
    vehicletest::s_FirstCollisions.clear();
    ScriptPhysicsWorld world;

    Mesh* terrainMesh = physics_test::MakeTerrainMesh(8, 20, 0.5f);
    const char* terrainComponents[] = {"Transform", "MeshCollider", nullptr};
    GameObject* terrain = CreateGameObject("Terrain", terrainComponents);
    static_cast<MeshCollider*>(terrain->QueryComponentDerivedFrom(MeshCollider::kClassID))
        ->SetSharedMesh(terrainMesh);
    reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(terrain))
        ->AddComponent<GroundWatch>();
    const char* driverComponents[] = {"Transform", nullptr};
    GameObject* driverObject = CreateGameObject("Driver", driverComponents);
    auto* driverGo = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(driverObject));
    VehicleDriver* driver = driverGo->AddComponent<VehicleDriver>();
    driver->Build(weakBreakForce);

    RunResult result;
    TE::Rigidbody* bodies[5] = {driver->m_Chassis, driver->m_Wheel0, driver->m_Wheel1, driver->m_Wheel2,
                                driver->m_Wheel3};
    for (int step = 0; step < steps; ++step)
    {
        CallPlayerLoopHook(kSimulateSlot);
        for (TE::Rigidbody* body : bodies)
        {
            if (TE::Object::op_Equality(body, nullptr))
                continue;
            const TE::Vector3 p = body->get_position();
            const TE::Quaternion q = body->get_rotation();
            result.hash = FNV1a64Update(result.hash, &p, sizeof p);
            result.hash = FNV1a64Update(result.hash, &q, sizeof q);
        }
        if (result.passedAt < 0 && driver->m_Chassis->get_position().x > 6)
            result.passedAt = step;
        // After the first step, the chassis on layer 2 for a moment: the three-argument raycast down
        // through it passes it by to the ground; the two-argument overlap around it still finds it.
        if (step == 1)
        {
            TE::GameObject* chassisObject = driver->m_Chassis->get_gameObject();
            TE::GameObject* ground =
                reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(terrain));
            chassisObject->set_layer(2);
            const TE::Vector3 above = driver->m_Chassis->get_position();
            TE::RaycastHit hit{};
            if (TE::Physics::Raycast(TE::Vector3{above.x, above.y + 5, above.z}, TE::Vector3{0, -1, 0}, hit))
                result.raycastHitTheGround =
                    hit.m_Collider != nullptr && hit.m_Collider->get_gameObject() == ground;
            if (rt::Array<TE::Collider*>* around = TE::Physics::OverlapSphere(above, 0.2f))
                for (int32_t i = 0; i < around->Length(); ++i)
                    result.overlapFoundTheChassis =
                        result.overlapFoundTheChassis || (*around)[i]->get_gameObject() == chassisObject;
            chassisObject->set_layer(0);
        }
    }
    result.breaks = WheelWatch::s_Breaks;
    result.breakForce = WheelWatch::s_BreakForce;
    result.collisions = WheelWatch::s_Collisions;
    result.collisionsWithoutCollider = WheelWatch::s_CollisionsWithoutCollider;
    result.weakJointGone = TE::Object::op_Equality(driver->m_WeakHinge, nullptr);
    result.hash = FNV1a64Update(result.hash, &result.breaks, sizeof result.breaks);
    result.hash = FNV1a64Update(result.hash, &result.breakForce, sizeof result.breakForce);

    for (const auto& [key, fromThisSide] : vehicletest::s_FirstCollisions)
    {
        const auto other = vehicletest::s_FirstCollisions.find(std::make_pair(key.second, key.first));
        if (other == vehicletest::s_FirstCollisions.end() || key.first > key.second)
            continue;
        const vehicletest::CollisionSnapshot& a = fromThisSide;
        const vehicletest::CollisionSnapshot& b = other->second;
        ++result.recordPairs;
        if (a.contacts == b.contacts && a.point.x == b.point.x && a.point.y == b.point.y &&
            a.point.z == b.point.z && a.normal.x == -b.normal.x && a.normal.y == -b.normal.y &&
            a.normal.z == -b.normal.z && a.relativeVelocity.x == -b.relativeVelocity.x &&
            a.relativeVelocity.y == -b.relativeVelocity.y && a.relativeVelocity.z == -b.relativeVelocity.z)
            ++result.mirroredPairs;
    }

    // Everything the run made goes with it.
    TE::Object* made[6] = {driver->m_Chassis, driver->m_Wheel0, driver->m_Wheel1,
                           driver->m_Wheel2,  driver->m_Wheel3, driver->m_Bump};
    for (TE::Object* wrapper : made)
    {
        Object* native =
            Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
        if (auto* component = dynamic_instanceID_cast<Torvo::Component>(native))
            native = component->GetGameObjectPtr();
        if (native != nullptr)
            DestroyObject(native);
    }
    DestroyObject(driverObject);
    DestroyObject(terrain);
    DestroyObject(terrainMesh);

    return result;
}

TEST(PhysicsScriptVehicle, TheScriptBuiltVehicleDrivesOverTheBumpAndItsWheelsReportCollisions)
{
    WorkerCountScope jobs(1);
    const RunResult run = RunVehicle(INFINITY, 500);
    EXPECT_GE(run.passedAt, 0);
    EXPECT_EQ(run.breaks, 0);
    EXPECT_GT(run.collisions, 0);
    EXPECT_EQ(run.collisionsWithoutCollider, 0);
    // Every wheel meets the ground: its first record and the ground's of the same pair mirror each other.
    EXPECT_GE(run.recordPairs, 4);
    EXPECT_EQ(run.mirroredPairs, run.recordPairs);
    EXPECT_TRUE(run.raycastHitTheGround);
    EXPECT_TRUE(run.overlapFoundTheChassis);
}

TEST(PhysicsScriptVehicle, AWheelWithBreakForceFiftyBreaksOffWithOneMessageInTheScript)
{
    WorkerCountScope jobs(1);
    const RunResult run = RunVehicle(50, 300);
    EXPECT_EQ(run.breaks, 1);
    EXPECT_GT(run.breakForce, 50);
    EXPECT_TRUE(run.weakJointGone);
}

TEST(PhysicsScriptVehicle, TheScriptDrivenRunHashesTheSameForZeroOneAndSevenWorkers)
{
    uint64_t none = 0, again = 0, one = 0, seven = 0;
    {
        WorkerCountScope jobs(0);
        none = RunVehicle(50, 300).hash;
        again = RunVehicle(50, 300).hash;
    }
    {
        WorkerCountScope jobs(1);
        one = RunVehicle(50, 300).hash;
    }
    {
        WorkerCountScope jobs(7);
        seven = RunVehicle(50, 300).hash;
    }
    EXPECT_EQ(none, again);
    EXPECT_EQ(none, one);
    EXPECT_EQ(none, seven);
}
} // namespace

namespace
{
// A script-made body of mass 2 without gravity, far from every other.
TE::Rigidbody* FloatingBody(float x)
{
    TE::GameObject* go = rt::NewObject<TE::GameObject>(rt::StringNew("Floating"));
    go->get_transform()->set_position(TE::Vector3{x, 100, 0});
    TE::Rigidbody* body = go->AddComponent<TE::Rigidbody>();
    body->set_useGravity(false);
    body->set_mass(2);
    return body;
}

TEST(PhysicsScriptBodies, ForceModesFromTheScriptSideActAsTheTableSays)
{
    WorkerCountScope jobs(1);
    ScriptPhysicsWorld world;
    using FM = TE::ForceMode;
    const TE::Vector3 v{1, 2, -3};
    const TE::Vector3 twice{2, 4, -6};
    struct Case
    {
        const char* what;
        FM modeA;
        TE::Vector3 forceA;
        FM modeB;
        TE::Vector3 forceB;
    };
    const Case cases[] = {
        {"acceleration on mass 2 is a force of twice the vector", FM::Acceleration, v, FM::Force, twice},
        {"velocity change on mass 2 is an impulse of twice the vector", FM::VelocityChange, v, FM::Impulse,
         twice},
        {"mode 3 acts as force", static_cast<FM>(3), v, FM::Force, v},
        {"mode 4 acts as force", static_cast<FM>(4), v, FM::Force, v},
    };
    std::vector<TE::Rigidbody*> made;
    float x = 0;
    struct Pair
    {
        TE::Rigidbody* a;
        TE::Rigidbody* b;
    };
    std::vector<Pair> pairs;
    for (const Case& c : cases)
    {
        Pair p{FloatingBody(x += 10), FloatingBody(x += 10)};
        p.a->AddForce(c.forceA, c.modeA);
        p.b->AddForce(c.forceB, c.modeB);
        pairs.push_back(p);
    }
    TE::Rigidbody* shortForm = FloatingBody(x += 10);
    TE::Rigidbody* longForm = FloatingBody(x += 10);
    shortForm->AddForce(v);
    longForm->AddForce(v, FM::Force);
    CallPlayerLoopHook(kSimulateSlot);

    for (size_t i = 0; i < pairs.size(); ++i)
    {
        const TE::Vector3 a = pairs[i].a->get_velocity();
        const TE::Vector3 b = pairs[i].b->get_velocity();
        EXPECT_NE(a.x, 0) << cases[i].what;
        EXPECT_EQ(a.x, b.x) << cases[i].what;
        EXPECT_EQ(a.y, b.y) << cases[i].what;
        EXPECT_EQ(a.z, b.z) << cases[i].what;
    }
    EXPECT_NE(shortForm->get_velocity().y, 0);
    EXPECT_EQ(shortForm->get_velocity().y, longForm->get_velocity().y);

    // Mass is kept within 1e-7 to 1e9.
    shortForm->set_mass(0);
    EXPECT_FLOAT_EQ(shortForm->get_mass(), 1e-7f);
    shortForm->set_mass(1e12f);
    EXPECT_FLOAT_EQ(shortForm->get_mass(), 1e9f);

    for (const Pair& p : pairs)
        for (TE::Rigidbody* body : {p.a, p.b})
            made.push_back(body);
    made.push_back(shortForm);
    made.push_back(longForm);
    for (TE::Rigidbody* body : made)
        DestroyObject(static_cast<Torvo::Component*>(Scripting::GetCachedPtrFromScriptingWrapper(
                                                         reinterpret_cast<ScriptingObjectPtr>(body)))
                          ->GetGameObjectPtr());
}
} // namespace
