// The vehicle suites' fixtures: Vehicle, a contraption over the game test classes with the script call
// bodies of its physics (poses, bodies, joints, colliders and ignored pairs recorded per object), and
// VehicleRun, which adds activation parts and the running vehicle's velocities.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdlib.h>
#include <vector>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameProgress.h"
#include "game/core/Singleton.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/EffectManager.h"
#include "game/flow/GameDataFiles.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/parts/EnginePart.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/ui/GameData.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/ElasticLinkPart.h"
#include "game/vehicle/parts/PartStubs.h"
#include "game/vehicle/parts/Rope.h"
#include "game/vehicle/tests/StackingTestParts.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Encoding.h"

namespace vehicle_tests
{
using namespace TorvoEngine;

// "0|0|Driver|False-1|2|Frame|True" as UTF-16LE, through openssl sha1 and base64.
inline constexpr const char* LAYOUT_HASH_GOLDEN = "ZsbVIeyso8Q403vqtC5iF1IKZ7I=";
// The XML names the same two parts as the hashed text above: Driver at (0, 0) and Frame at (-1,
// 2), flipped. It also carries customPartIndex and rot, which that text leaves out, so a change to
// either would show up only here. Indentation, the space before "/>" and the absent final newline
// all count in an exact comparison.
inline constexpr const char* LAYOUT_XML_GOLDEN = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                          "<ContraptionDataset>\n"
                                          "  <ContraptionDatasetList>\n"
                                          "    <ContraptionDatasetUnit x=\"0\" y=\"0\" partType=\"Driver\" "
                                          "customPartIndex=\"0\" rot=\"0\" flipped=\"false\" />\n"
                                          "    <ContraptionDatasetUnit x=\"-1\" y=\"2\" partType=\"Frame\" "
                                          "customPartIndex=\"2\" rot=\"3\" flipped=\"true\" />\n"
                                          "  </ContraptionDatasetList>\n"
                                          "</ContraptionDataset>";
using TorvoEngine::icall::Id;
using TorvoEngine::icall::Register;

// What the transform and layer calls read and write for one game object. An object nobody has
// touched gets these defaults on first lookup: the origin, the identity rotation and layer 0.
struct Pose
{
    Vector3 local{};
    Quaternion rotation{0, 0, 0, 1};
    int32_t layer = 0;
};
inline std::map<gametest::NativeObject*, Pose> g_poses;
struct BodySettings
{
    // For gravity and kinematic, -1 means the setter was never called, which a test can tell apart
    // from a recorded 0 or 1. The other fields start at 0, so for them an untouched body and one
    // set to 0 look alike.
    int32_t constraints = 0, interpolation = 0, gravity = -1, kinematic = -1;
    float mass = 0, drag = 0, angularDrag = 0;
};
inline std::map<gametest::NativeObject*, BodySettings> g_bodies;
// The key is the body component's own native object, not its game object as in PoseOf. The lookup
// inserts a default entry, so asking about a body that was never configured is fine and yields the
// defaults.
inline BodySettings& BodyOf(Component* c)
{
    return g_bodies[gametest::NativeOf(c)];
}

// What the seam wrote into each joint and collider, and the collider pairs told to ignore each other.
struct JointSettings
{
    Component* connectedBody = nullptr;
    // As with the body settings, -1 marks a value that was never written. Joint_get_breakForce
    // hands the same -1 back to game code until a force has been set.
    float breakForce = -1;
    int32_t preprocessing = -1, autoConfigure = -1, useLimits = -1;
    Vector3 anchor{}, connectedAnchor{}, axis{};
    JointLimits limits{};
};
inline std::map<gametest::NativeObject*, JointSettings> g_joints;
inline JointSettings& JointOf(Component* c)
{
    return g_joints[gametest::NativeOf(c)];
}
// Keyed by collider rather than by game object, so two colliders on one object keep separate
// sizes. A box stores its full size, a sphere its radius in all three components: radius 0.5 reads
// as (0.5, 0.5, 0.5).
inline std::map<gametest::NativeObject*, Vector3> g_colliderSizes;
// A log in call order, with each pair in the argument order of the call. A test that looks for a
// pair has to allow for (a, b) and (b, a) being different entries.
inline std::vector<std::pair<Component*, Component*>> g_ignoredPairs;

// Going through the game object makes the Transform and every other component on it share one
// pose, so a test can pass whichever component it holds.
inline Pose& PoseOf(Component* c)
{
    return g_poses[gametest::NativeOf(c->get_gameObject())];
}

// Climbs the parent handles until one has no target, adding local positions on the way. A child at
// (1, 0, 0) under a parent at (0, 2, 0) is at (1, 2, 0). Parent rotation and scale play no part,
// so expected positions must be worked out without them. The parent chain must not contain a loop,
// or the recursion would not end.
inline Vector3 WorldOf(GameObject* g)
{
    Vector3 p = g_poses[gametest::NativeOf(g)].local;
    auto* parent = static_cast<GameObject*>(rt::GCHandleGetTarget(gametest::NativeOf(g)->parent));
    return parent != nullptr ? p + WorldOf(parent) : p;
}

// Transforms of the test engine: a local position and rotation per game object, world position
// the sum of the parents' local positions.
inline void RegisterVehicleBodies()
{
    Register<Id::Transform_INTERNAL_set_localPosition>([](Transform* t, Vector3* v)
                                                       { PoseOf(t).local = *v; });
    Register<Id::Transform_INTERNAL_get_localPosition>([](Transform* t, Vector3* v)
                                                       { *v = PoseOf(t).local; });
    Register<Id::Transform_INTERNAL_get_position>([](Transform* t, Vector3* v)
                                                  { *v = WorldOf(t->get_gameObject()); });
    Register<Id::Transform_INTERNAL_set_localRotation>([](Transform* t, Quaternion* q)
                                                       { PoseOf(t).rotation = *q; });
    // Game code that asks for a parent is told there is none, even after one has been set. The
    // link made by the setter below is seen only through WorldOf.
    Register<Id::Transform_get_parentInternal>([](Transform*) -> Transform* { return nullptr; });
    Register<Id::Transform_set_parentInternal>(
        [](Transform* t, Transform* parent)
        {
            // The handle refers to the parent's game object, not its Transform, because WorldOf
            // casts the target to GameObject. The local position is left as it was, so attaching
            // an object at (1, 0, 0) to a parent at (5, 0, 0) moves its world position to (6, 0,
            // 0).
            gametest::NativeOf(t->get_gameObject())->parent =
                parent != nullptr ? rt::GCHandleNew(parent->get_gameObject()) : 0;
        });
    Register<Id::Quaternion_INTERNAL_CALL_AngleAxis>(
        [](float angle, Vector3* axis, Quaternion* out)
        {
            // Degrees to radians and halving in one step: angle * pi / 360. For 90 degrees about
            // (0, 0, 1), half is about 0.785 and the result is about (0, 0, 0.707, 0.707). The
            // axis is not normalised here, so it must have unit length for the result to be a unit
            // quaternion.
            const float half = angle * 3.14159265f / 360.0f;
            *out = Quaternion{axis->x * std::sin(half), axis->y * std::sin(half), axis->z * std::sin(half),
                              std::cos(half)};
        });
    // The delay is dropped: a timed destroy takes effect during the call, so tests need not
    // advance any clock to see it.
    Register<Id::Object_Destroy>([](Object* o, float) { gametest::Destroy(o); });
    Register<Id::GameObject_get_layer>([](GameObject* g) -> int32_t
                                       { return g_poses[gametest::NativeOf(g)].layer; });
    Register<Id::GameObject_set_layer>([](GameObject* g, int32_t l)
                                       { g_poses[gametest::NativeOf(g)].layer = l; });
    Register<Id::LayerMask_NameToLayer>(
        [](rt::String* name) -> int32_t
        {
            const std::string n = rt::StringToUtf8(name);
            // Only the two layers the vehicle physics names are known, as 8 and 9. Any other name
            // gives -1, which is also what the engine returns for an undefined layer.
            return n == vehicle::physics::kBuildingLayer ? 8 : n == vehicle::physics::kVehicleLayer ? 9 : -1;
        });
    // Tags and enabled flags are accepted and forgotten, so a test cannot check them through these
    // calls.
    Register<Id::GameObject_set_tag>([](GameObject*, rt::String*) {});
    Register<Id::Behaviour_set_enabled>([](Behaviour*, bool) {});
    Register<Id::Rigidbody_set_drag>([](Rigidbody* r, float v) { BodyOf(r).drag = v; });
    Register<Id::Rigidbody_set_angularDrag>([](Rigidbody* r, float v) { BodyOf(r).angularDrag = v; });
    Register<Id::Rigidbody_set_mass>([](Rigidbody* r, float v) { BodyOf(r).mass = v; });
    Register<Id::Rigidbody_set_useGravity>([](Rigidbody* r, int32_t v) { BodyOf(r).gravity = v; });
    Register<Id::Rigidbody_set_isKinematic>([](Rigidbody* r, int32_t v) { BodyOf(r).kinematic = v; });
    Register<Id::Rigidbody_set_constraints>([](Rigidbody* r, RigidbodyConstraints v)
                                            { BodyOf(r).constraints = static_cast<int32_t>(v); });
    Register<Id::Rigidbody_set_interpolation>([](Rigidbody* r, RigidbodyInterpolation v)
                                              { BodyOf(r).interpolation = static_cast<int32_t>(v); });
    // The inverse of WorldOf's translation-only model: the point (3, 1, 0) seen from an object at
    // (1, 1, 0) becomes (2, 0, 0). Using the object's rotation here alone would make anchors
    // disagree with the positions.
    Register<Id::Transform_INTERNAL_CALL_InverseTransformPoint>(
        [](Transform* t, Vector3* p, Vector3* out) { *out = *p - WorldOf(t->get_gameObject()); });
    Register<Id::Joint_set_connectedBody>([](Joint* j, Rigidbody* r) { JointOf(j).connectedBody = r; });
    Register<Id::Joint_set_breakForce>([](Joint* j, float v) { JointOf(j).breakForce = v; });
    Register<Id::Joint_get_breakForce>([](Joint* j) -> float { return JointOf(j).breakForce; });
    Register<Id::Joint_set_enablePreprocessing>([](Joint* j, int32_t v) { JointOf(j).preprocessing = v; });
    Register<Id::Joint_set_autoConfigureConnectedAnchor>([](Joint* j, int32_t v)
                                                         { JointOf(j).autoConfigure = v; });
    Register<Id::Joint_INTERNAL_set_anchor>([](Joint* j, Vector3* v) { JointOf(j).anchor = *v; });
    Register<Id::Joint_INTERNAL_set_connectedAnchor>([](Joint* j, Vector3* v)
                                                     { JointOf(j).connectedAnchor = *v; });
    Register<Id::Joint_INTERNAL_set_axis>([](Joint* j, Vector3* v) { JointOf(j).axis = *v; });
    // Returns the last limits written, or default ones, so code that reads the limits, changes a
    // field and writes them back keeps the other fields.
    Register<Id::HingeJoint_INTERNAL_get_limits>([](HingeJoint* j, JointLimits* v)
                                                 { *v = JointOf(j).limits; });
    Register<Id::HingeJoint_INTERNAL_set_limits>([](HingeJoint* j, JointLimits* v)
                                                 { JointOf(j).limits = *v; });
    Register<Id::HingeJoint_set_useLimits>([](HingeJoint* j, int32_t v) { JointOf(j).useLimits = v; });
    Register<Id::BoxCollider_INTERNAL_set_size>([](BoxCollider* c, Vector3* v)
                                                { g_colliderSizes[gametest::NativeOf(c)] = *v; });
    Register<Id::SphereCollider_set_radius>(
        [](SphereCollider* c, float r) {
            g_colliderSizes[gametest::NativeOf(c)] = Vector3{r, r, r};
        });
    Register<Id::Physics_IgnoreCollision>(
        [](Collider* a, Collider* b, int32_t ignore)
        {
            // A call with ignore equal to 0 neither adds nor removes a pair, so the list tells
            // which pairs were ever ignored, not which still are.
            if (ignore != 0)
                g_ignoredPairs.emplace_back(a, b);
        });
    // A rope's end hinges and line, which these tests do not look at.
    Register<Id::Joint_set_breakTorque>([](Joint*, float) {});
    // Gives the object's local rotation as its world rotation; parents' rotations are not
    // combined, in keeping with WorldOf.
    Register<Id::Transform_INTERNAL_get_rotation>([](Transform* t, Quaternion* q) { *q = PoseOf(t).rotation; });
    Register<Id::LineRenderer_set_useWorldSpace>([](LineRenderer*, bool) {});
    Register<Id::LineRenderer_INTERNAL_CALL_SetWidth>([](LineRenderer*, float, float) {});
    Register<Id::LineRenderer_INTERNAL_CALL_SetColors>([](LineRenderer*, Color*, Color*) {});
    Register<Id::Renderer_set_sharedMaterial>([](Renderer*, Material*) {});
}

using gametest::HolderPart;
using gametest::StackedPart;
// A part that adds a part to the vehicle when assembled, as loose ends and rope nodes do.
struct SpawnerPart : BasePart
{
    // These counters are static and the fixture's SetUp does not reset them, so a test must zero
    // them or compare with the value it started from.
    static inline int32_t s_assembled = 0;
    static inline int32_t s_started = 0;
    void OnAssembledOverride();
    void OnLevelStartedOverride() { ++s_started; }
};
struct CompanionPart : BasePart
{
    bool m_on;
    bool IsActiveOverride() { return m_on; }
};

inline void SpawnerPart::OnAssembledOverride()
{
    ++s_assembled;
    // Only type 43 spawns, and what it spawns is type 44, so the chain stops after one extra part
    // even if the new part is assembled too. The type is set before AddPart so the contraption
    // never receives the part without it.
    if (m_partType == 43)
    {
        auto* spawned = gametest::Create<SpawnerPart>();
        spawned->m_partType = 44;
        m_contraption->AddPart(spawned);
    }
}

inline void RegisterVehicleTestClasses()
{
    // Each suite built on Vehicle runs this again, while the classes live for the whole process;
    // the flag keeps them from being registered twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    rt::Image* image = rt::ImageGetOrCreate("GameTests.dll");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    gametest::RegisterStackingTestParts();
    rt::ClassBuilder<SpawnerPart, BasePart>(image, "GameTests", "SpawnerPart")
        .method<&SpawnerPart::OnAssembledOverride>("OnAssembled", V)
        .method<&SpawnerPart::OnLevelStartedOverride>("OnLevelStarted", V);
    rt::ClassBuilder<CompanionPart, BasePart>(image, "GameTests", "CompanionPart")
        .TORVO_RT_FIELD(CompanionPart, m_on)
        .method<&CompanionPart::IsActiveOverride>("IsActive", V);
}

// Gives each test an empty engine state and one awakened contraption. The call bodies keep their
// records in namespace-level maps, so isolation between tests rests on SetUp clearing every one of
// them.
class Vehicle : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterVehicleBodies();
        RegisterVehicleTestClasses();
    }
    void SetUp() override
    {
        // The maps are keyed by native object addresses, so entries left from an earlier test
        // could be picked up by a new object at the same address. Clearing comes before the
        // contraption is created, so whatever Awake records is kept.
        gametest::ResetEngine();
        g_poses.clear();
        g_bodies.clear();
        g_joints.clear();
        g_colliderSizes.clear();
        g_ignoredPairs.clear();
        gametest::LogLines().clear();
        vehicle = gametest::Create<Contraption>();
        vehicle->Awake();
    }
    // The part is only created and configured here; it joins the vehicle when the caller places or
    // adds it.
    template <class T = BasePart>
    T* MakePart(int32_t type, int32_t connections = vehicle::kConnectAll, int32_t rule = 1)
    {
        T* part = gametest::Create<T>();
        part->m_partType = type;
        part->m_connections = connections;
        part->m_connectionRule = rule;
        return part;
    }
    BasePart* Put(int32_t x, int32_t y, int32_t type)
    {
        BasePart* part = MakePart(type);
        // EXPECT does not stop the test, so the part is returned even when PlacePart gives
        // something other than null.
        EXPECT_EQ(vehicle->PlacePart(x, y, part, false), nullptr);
        return part;
    }
    // Adds the connection record directly, without going through the joint calls, so nothing
    // appears in g_joints for it. The contraption must already have its connection list.
    void Join(BasePart* a, BasePart* b)
    {
        // Any live component stands for the engine joint; destroying it is the break.
        vehicle->m_jointConnections->Add(JointConnectionStruct::Make(a, b, gametest::Create<GlueVisual>()));
    }
    Contraption* vehicle = nullptr;
};

// A part with an on/off state and an action: toggling parts flip on every press, one-shot parts only
// count their presses. Engine parts (m_enginePower > 0) follow SetPowered.
struct ActivationPart : BasePart
{
    bool m_on;
    bool m_switchable;
    int32_t m_toggle;
    int32_t m_facing;
    int32_t m_presses;
    int32_t m_support;
    bool CanBeActivatedOverride() { return m_switchable; }
    int32_t IsToggleOverride() { return m_toggle; }
    bool IsActiveOverride() { return m_on; }
    // Sets the state outright and leaves m_presses alone, so a test can tell being powered from
    // being pressed.
    void SetPoweredOverride(bool on) { m_on = on; }
    int32_t GetFacingDirectionOverride() { return m_facing; }
    int32_t GetNeighbourSupportOverride() { return m_support; }
    void OnPressOverride()
    {
        // Counted before the toggle check, so both kinds record the press. Starting off, two
        // presses of a toggling part leave m_presses up by 2 and m_on false again; with m_toggle
        // 0, m_on does not move.
        ++m_presses;
        if (m_toggle != 0)
            m_on = !m_on;
    }
};

class VehicleRun : public Vehicle
{
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the base one and GoogleTest calls only the one found on the
        // fixture, so the base setup has to be called by hand.
        Vehicle::SetUpTestSuite();
        static bool done = false;
        if (!done)
        {
            done = true;
            constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
            // The registered name, ActivationTestPart, differs from the C++ name; a lookup by
            // class name must use the registered one.
            rt::ClassBuilder<ActivationPart, BasePart>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                                   "ActivationTestPart")
                .TORVO_RT_FIELD(ActivationPart, m_on)
                .TORVO_RT_FIELD(ActivationPart, m_switchable)
                .TORVO_RT_FIELD(ActivationPart, m_toggle)
                .TORVO_RT_FIELD(ActivationPart, m_facing)
                .TORVO_RT_FIELD(ActivationPart, m_presses)
                .TORVO_RT_FIELD(ActivationPart, m_support)
                .method<&ActivationPart::CanBeActivatedOverride>("CanBeActivated", V)
                .method<&ActivationPart::IsToggleOverride>("IsToggle", V)
                .method<&ActivationPart::IsActiveOverride>("IsActive", V)
                .method<&ActivationPart::SetPoweredOverride>("SetPowered", V)
                .method<&ActivationPart::GetFacingDirectionOverride>("GetFacingDirection", V)
                .method<&ActivationPart::GetNeighbourSupportOverride>("GetNeighbourSupport", V)
                .method<&ActivationPart::OnPressOverride>("OnPress", V);
        }
        Register<Id::Application_get_isPlaying>([]() -> bool { return false; });
        // A body without an entry reads as zero velocity. Tests set motion by writing g_velocities
        // under the Rigidbody's native object.
        Register<Id::Rigidbody_INTERNAL_get_velocity>([](Rigidbody* r, Vector3* v)
                                                      { *v = g_velocities[gametest::NativeOf(r)]; });
    }
    void SetUp() override
    {
        Vehicle::SetUp();
        // The level controller is a static that outlives the fixture. Clearing it here and in
        // TearDown keeps one test's controller from reaching the next test, including one in
        // another suite.
        GameBehaviour::s_levelController = nullptr;
        g_velocities.clear();
    }
    void TearDown() override { GameBehaviour::s_levelController = nullptr; }
    // The state is filled in before AddPart, so the contraption first sees the part as configured.
    // It is added without grid coordinates, unlike in Put. Neighbour support and engine power are
    // not parameters; a test that needs them sets them on the returned part.
    ActivationPart* Switch(int32_t type, int32_t facing, int32_t toggle, bool on, bool switchable = true)
    {
        auto* part = MakePart<ActivationPart>(type);
        part->m_facing = facing;
        part->m_toggle = toggle;
        part->m_on = on;
        part->m_switchable = switchable;
        vehicle->AddPart(part);
        return part;
    }
    static inline std::map<gametest::NativeObject*, Vector3> g_velocities;
};
} // namespace vehicle_tests
