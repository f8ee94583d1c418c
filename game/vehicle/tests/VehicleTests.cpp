// The vehicle's data side: rotation steps and connection codes, the grid and its placement cases,
// the power factor, part groups, the layout fingerprint and XML, and the stepped components.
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

namespace
{
using namespace TorvoEngine;

// "0|0|Driver|False-1|2|Frame|True" as UTF-16LE, through openssl sha1 and base64.
constexpr const char* LAYOUT_HASH_GOLDEN = "ZsbVIeyso8Q403vqtC5iF1IKZ7I=";
constexpr const char* LAYOUT_XML_GOLDEN = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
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

struct Pose
{
    Vector3 local{};
    Quaternion rotation{0, 0, 0, 1};
    int32_t layer = 0;
};
std::map<gametest::NativeObject*, Pose> g_poses;
struct BodySettings
{
    int32_t constraints = 0, interpolation = 0, gravity = -1, kinematic = -1;
    float mass = 0, drag = 0, angularDrag = 0;
};
std::map<gametest::NativeObject*, BodySettings> g_bodies;
BodySettings& BodyOf(Component* c)
{
    return g_bodies[gametest::NativeOf(c)];
}

// What the seam wrote into each joint and collider, and the collider pairs told to ignore each other.
struct JointSettings
{
    Component* connectedBody = nullptr;
    float breakForce = -1;
    int32_t preprocessing = -1, autoConfigure = -1, useLimits = -1;
    Vector3 anchor{}, connectedAnchor{}, axis{};
    JointLimits limits{};
};
std::map<gametest::NativeObject*, JointSettings> g_joints;
JointSettings& JointOf(Component* c)
{
    return g_joints[gametest::NativeOf(c)];
}
std::map<gametest::NativeObject*, Vector3> g_colliderSizes;
std::vector<std::pair<Component*, Component*>> g_ignoredPairs;

Pose& PoseOf(Component* c)
{
    return g_poses[gametest::NativeOf(c->get_gameObject())];
}

Vector3 WorldOf(GameObject* g)
{
    Vector3 p = g_poses[gametest::NativeOf(g)].local;
    auto* parent = static_cast<GameObject*>(rt::GCHandleGetTarget(gametest::NativeOf(g)->parent));
    return parent != nullptr ? p + WorldOf(parent) : p;
}

// Transforms of the test engine: a local position and rotation per game object, world position
// the sum of the parents' local positions.
void RegisterVehicleBodies()
{
    Register<Id::Transform_INTERNAL_set_localPosition>([](Transform* t, Vector3* v)
                                                       { PoseOf(t).local = *v; });
    Register<Id::Transform_INTERNAL_get_localPosition>([](Transform* t, Vector3* v)
                                                       { *v = PoseOf(t).local; });
    Register<Id::Transform_INTERNAL_get_position>([](Transform* t, Vector3* v)
                                                  { *v = WorldOf(t->get_gameObject()); });
    Register<Id::Transform_INTERNAL_set_localRotation>([](Transform* t, Quaternion* q)
                                                       { PoseOf(t).rotation = *q; });
    Register<Id::Transform_get_parentInternal>([](Transform*) -> Transform* { return nullptr; });
    Register<Id::Transform_set_parentInternal>(
        [](Transform* t, Transform* parent)
        {
            gametest::NativeOf(t->get_gameObject())->parent =
                parent != nullptr ? rt::GCHandleNew(parent->get_gameObject()) : 0;
        });
    Register<Id::Quaternion_INTERNAL_CALL_AngleAxis>(
        [](float angle, Vector3* axis, Quaternion* out)
        {
            const float half = angle * 3.14159265f / 360.0f;
            *out = Quaternion{axis->x * std::sin(half), axis->y * std::sin(half), axis->z * std::sin(half),
                              std::cos(half)};
        });
    Register<Id::Object_Destroy>([](Object* o, float) { gametest::Destroy(o); });
    Register<Id::GameObject_get_layer>([](GameObject* g) -> int32_t
                                       { return g_poses[gametest::NativeOf(g)].layer; });
    Register<Id::GameObject_set_layer>([](GameObject* g, int32_t l)
                                       { g_poses[gametest::NativeOf(g)].layer = l; });
    Register<Id::LayerMask_NameToLayer>(
        [](rt::String* name) -> int32_t
        {
            const std::string n = rt::StringToUtf8(name);
            return n == vehicle::physics::kBuildingLayer ? 8 : n == vehicle::physics::kVehicleLayer ? 9 : -1;
        });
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
            if (ignore != 0)
                g_ignoredPairs.emplace_back(a, b);
        });
    // A rope's end hinges and line, which these tests do not look at.
    Register<Id::Joint_set_breakTorque>([](Joint*, float) {});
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

void SpawnerPart::OnAssembledOverride()
{
    ++s_assembled;
    if (m_partType == 43)
    {
        auto* spawned = gametest::Create<SpawnerPart>();
        spawned->m_partType = 44;
        m_contraption->AddPart(spawned);
    }
}

void RegisterVehicleTestClasses()
{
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
        .field("m_on", &CompanionPart::m_on)
        .method<&CompanionPart::IsActiveOverride>("IsActive", V);
}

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
        EXPECT_EQ(vehicle->PlacePart(x, y, part, false), nullptr);
        return part;
    }
    void Join(BasePart* a, BasePart* b)
    {
        // Any live component stands for the engine joint; destroying it is the break.
        vehicle->m_jointConnections->Add(JointConnectionStruct::Make(a, b, gametest::Create<GlueVisual>()));
    }
    Contraption* vehicle = nullptr;
};
} // namespace

TEST(PartRotation, StepsAnglesAndBaseTypes)
{
    struct Step
    {
        int32_t rotation, steps, by4, by8;
    } steps[] = {{3, 1, 0, 4}, {0, -1, -1, -1}, {-3, -2, -1, -5}, {7, 1, 0, 0}, {-5, 0, -1, -5}};
    for (const Step& s : steps)
    {
        EXPECT_EQ(BasePart::AddRotationSteps(s.rotation, s.steps), s.by4) << s.rotation << "," << s.steps;
        EXPECT_EQ(BasePart::AddRotationSteps8(s.rotation, s.steps), s.by8) << s.rotation << "," << s.steps;
    }
    const float angles[] = {0, 90, 180, 270, 45, 135, 225, 315};
    for (int32_t r = 0; r < 8; ++r)
        EXPECT_EQ(BasePart::RotationAngle(r), angles[r]);
    EXPECT_EQ(BasePart::RotationAngle(-1), 0.0f);
    EXPECT_EQ(BasePart::RotationAngle(8), 0.0f);
    const int32_t base[][2] = {{2, 1}, {3, 1}, {11, 9}, {12, 9}, {4, 4}, {1, 1}, {10, 10}};
    for (const auto& b : base)
        EXPECT_EQ(BasePart::GetBasePartType(b[0]), b[1]);
    const int32_t turns[][3] = {{1, 3, 2}, {6, 5, 1}, {0, 2, 0}, {7, 1, 0},
                                {5, 2, 1}, {5, 1, 0}, {6, 3, 1}, {4, 1, 1}};
    for (const auto& t : turns)
        EXPECT_EQ(BasePart::ConnectionTurns(t[0], t[1]), t[2]) << t[0] << "->" << t[1];
}

TEST_F(Vehicle, ConnectionCodesTurnWithRotationAndFlip)
{
    struct Case
    {
        int32_t code, rotation;
        bool flipped;
        int32_t want;
    } cases[] = {
        {0, 3, true, 0},
        {7, 1, false, 7},
        {1, 1, false, 2},
        {1, 1, true, 2},
        {1, 2, true, 1},
        {5, 3, false, 6},
        {5, 1, false, 6},
        {5, 2, false, 5},
        {6, 2, false, 6},
        {6, 1, false, 5},
        {6, 5, false, 6},
        {2, 5, false, 3},
        {1, 4, false, 1},
        {4, 3, false, 3},
        {3, 0, true, 1},
        // A negative rotation keeps the truncating remainder: code 1 at -1 gives 0, at -2 gives -1.
        {1, -1, false, 0},
        {1, -2, false, -1},
    };
    BasePart* part = MakePart(4);
    for (const Case& c : cases)
    {
        part->m_rotation = c.rotation;
        part->m_flipped = c.flipped;
        EXPECT_EQ(part->RotateConnectionCode(c.code), c.want)
            << c.code << " r" << c.rotation << " f" << c.flipped;
    }
    // CanConnect per code: rows are codes 0..8, columns directions 0..3.
    const bool allows[9][4] = {{1, 1, 1, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1},
                               {1, 0, 1, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    for (int32_t code = 0; code < 9; ++code)
        for (int32_t dir = 0; dir < 4; ++dir)
            EXPECT_EQ(BasePart::CodeAllows(code, dir), allows[code][dir]) << code << "/" << dir;
    // CanConnect asks the turned code: an up connector turned a quarter allows only left.
    part->m_rotation = 1;
    part->m_flipped = false;
    part->m_connections = vehicle::kConnectUp;
    EXPECT_TRUE(part->CanConnect(vehicle::kDirLeft));
    EXPECT_FALSE(part->CanConnect(vehicle::kDirUp));
}

TEST_F(Vehicle, DiagonalPartRotatesClockwiseThroughEveryEighth)
{
    BasePart* part = MakePart(4);
    part->m_canRotateDiagonally = true;
    const int32_t path[] = {7, 3, 6, 2, 5, 1, 4, 0};
    for (int32_t want : path)
    {
        part->RotateClockwise();
        EXPECT_EQ(part->m_rotation, want);
    }
    part->m_rotation = 9;
    part->RotateClockwise();
    EXPECT_EQ(part->m_rotation, 9);
}

TEST_F(Vehicle, PlacePartCasesAToD)
{
    // a: the newcomer takes the stackable occupant.
    auto* stacked = MakePart<StackedPart>(7);
    vehicle->PlacePart(0, 0, stacked, false);
    auto* holder = MakePart<HolderPart>(5);
    vehicle->m_validityDirty = false;
    EXPECT_EQ(vehicle->PlacePart(0, 0, holder, false), nullptr);
    EXPECT_TRUE(vehicle->m_validityDirty);
    EXPECT_EQ(holder->m_linkedPart, stacked);
    EXPECT_EQ(stacked->m_linkedBy, holder);
    EXPECT_EQ(vehicle->FindPartAt(0, 0), holder);
    EXPECT_EQ(vehicle->get_Parts()->get_Count(), 2);

    // b: a stackable newcomer goes into the holder; the holder's previous stacked part comes back.
    auto* second = MakePart<StackedPart>(7);
    vehicle->m_validityDirty = false;
    EXPECT_EQ(vehicle->PlacePart(0, 0, second, false), stacked);
    EXPECT_TRUE(vehicle->m_validityDirty);
    EXPECT_EQ(holder->m_linkedPart, second);
    EXPECT_EQ(vehicle->FindPartAt(0, 0), holder);
    EXPECT_EQ(vehicle->get_Parts()->get_Count(), 2);

    // c: a holder replacing a holder takes over its stacked part.
    auto* holder2 = MakePart<HolderPart>(18);
    vehicle->m_validityDirty = false;
    EXPECT_EQ(vehicle->PlacePart(0, 0, holder2, false), holder);
    EXPECT_TRUE(vehicle->m_validityDirty);
    EXPECT_EQ(holder2->m_linkedPart, second);
    EXPECT_EQ(holder->m_linkedPart, nullptr);
    EXPECT_FALSE(vehicle->get_Parts()->Contains(holder));

    // d: plain replacement returns the occupant, which is in neither the list nor the map.
    BasePart* plain = Put(3, 1, 5);
    BasePart* other = MakePart(9);
    vehicle->m_validityDirty = false;
    EXPECT_EQ(vehicle->PlacePart(3, 1, other, false), plain);
    EXPECT_TRUE(vehicle->m_validityDirty);
    EXPECT_FALSE(vehicle->get_Parts()->Contains(plain));
    EXPECT_EQ(vehicle->FindPartAt(3, 1), other);
    EXPECT_EQ(other->m_coordX, 3);
    EXPECT_EQ(other->m_coordY, 1);
    // Depth: offset - 0.1 - (x + 2y) / 100000.
    EXPECT_FLOAT_EQ(PoseOf(other).local.z, -0.1f + (3 + 2) / -100000.0f);
}

TEST_F(Vehicle, TakingOrRemovingAPartWithACellPartner)
{
    const auto pair = [&](int32_t x)
    {
        auto* stacked = MakePart<StackedPart>(7);
        vehicle->PlacePart(x, 0, stacked, false);
        auto* holder = MakePart<HolderPart>(5);
        vehicle->PlacePart(x, 0, holder, false);
        return std::pair<BasePart*, BasePart*>{holder, stacked};
    };
    BasePart* other = Put(4, 0, 5);
    const auto [kept, partner] = pair(0);
    // Removing clears both sides of the pairing and takes out the part alone.
    vehicle->RemovePart(kept);
    EXPECT_EQ(kept->m_linkedPart, nullptr);
    EXPECT_EQ(partner->m_linkedBy, nullptr);
    EXPECT_FALSE(vehicle->get_Parts()->Contains(kept));
    EXPECT_TRUE(vehicle->get_Parts()->Contains(partner));
    // Taking the cell takes its occupant and the occupant's partner out of the list.
    const auto [holder, stacked] = pair(2);
    EXPECT_EQ(vehicle->TakePartAt(2, 0), holder);
    EXPECT_EQ(vehicle->FindPartAt(2, 0), nullptr);
    EXPECT_FALSE(vehicle->get_Parts()->Contains(holder));
    EXPECT_FALSE(vehicle->get_Parts()->Contains(stacked));
    EXPECT_EQ(vehicle->FindPartAt(4, 0), other);
    EXPECT_TRUE(vehicle->get_Parts()->Contains(other));
}

TEST_F(Vehicle, GridQueriesRemovalAndKeys)
{
    EXPECT_EQ(Contraption::CellKey(0, 1), 1000);
    EXPECT_EQ(Contraption::CellKey(-499, -2), -2499);
    BasePart* a = Put(0, 0, 10);
    BasePart* b = Put(1, 0, 5);
    BasePart* c = Put(0, 1, 5);
    rt::List<BasePart*>* n = vehicle->FindNeighbours(0, 0);
    ASSERT_EQ(n->get_Count(), 2);
    EXPECT_EQ(n->get_Item(0), b);
    EXPECT_EQ(n->get_Item(1), c);
    EXPECT_EQ(vehicle->CountPartsOfType(5), 2);
    EXPECT_EQ(vehicle->FindPartByType(10), a);
    EXPECT_TRUE(vehicle->CanConnectToward(1, 0, 2));
    b->m_connectionRule = 2;
    EXPECT_FALSE(vehicle->CanConnectToward(1, 0, 2));
    vehicle->m_validityDirty = false;
    vehicle->NotifyNeighboursConnectionChanged(5, 5);
    EXPECT_FALSE(vehicle->m_validityDirty);
    vehicle->RecheckNeighbours(5, 5);
    EXPECT_TRUE(vehicle->m_validityDirty);
    EXPECT_EQ(vehicle->TakePartAt(7, 7), nullptr);
    EXPECT_EQ(vehicle->RemovePartAt(1, 0), b);
    EXPECT_EQ(vehicle->FindPartAt(1, 0), nullptr);
    EXPECT_EQ(vehicle->get_Parts()->get_Count(), 2);
    const float forces[] = {Contraption::GetBreakForce(-1), Contraption::GetBreakForce(5)};
    EXPECT_EQ(forces[0], 0.0f);
    EXPECT_EQ(forces[1], 0.0f);
}

// The break forces of the five strength classes and the boost factor are the game data's. A fresh
// data object holds the values vehicles have always had, and without game data those apply.
TEST_F(Vehicle, BreakForcesAndTheBoostFactorAreTheGameDatas)
{
    struct DataScope
    {
        ~DataScope() { GameBehaviour::s_gameData = nullptr; }
    } scope;
    ASSERT_FALSE(GameSession::IsInstantiated()) << "the vehicle's fixture has no session";
    const float shipped[5] = {500.0f, 1000.0f, 2000.0f, 4000.0f, 1.0e30f};
    auto* data = gametest::Create<GameData>();
    float* fields[5] = {&data->m_breakForceClass0, &data->m_breakForceClass1, &data->m_breakForceClass2,
                        &data->m_breakForceClass3, &data->m_breakForceClass4};
    for (int32_t c = 0; c < 5; ++c)
    {
        EXPECT_EQ(*fields[c], shipped[c]) << "a fresh game data, class " << c;
        EXPECT_EQ(Contraption::GetBreakForce(c), shipped[c]) << "no game data, class " << c;
    }
    EXPECT_EQ(data->m_boostFactor, 1.5f);
    EXPECT_EQ(Contraption::GetBoostFactor(), 1.5f);

    const float tuned[5] = {7.0f, 11.0f, 13.0f, 17.0f, 19.0f};
    for (int32_t c = 0; c < 5; ++c)
        *fields[c] = tuned[c];
    data->m_boostFactor = 2.25f;
    GameBehaviour::s_gameData = data;
    const std::pair<int32_t, float> classes[] = {{-1, 0.0f}, {0, 7.0f},  {1, 11.0f}, {2, 13.0f},
                                                 {3, 17.0f}, {4, 19.0f}, {5, 0.0f}};
    for (const auto& [strength, force] : classes)
        EXPECT_EQ(Contraption::GetBreakForce(strength), force) << strength;
    EXPECT_EQ(Contraption::GetBoostFactor(), 2.25f);

    // A boosted vehicle of two frames of classes 1 and 3 runs with the data's factor and joint force.
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    BasePart* a = Put(0, 0, 5);
    BasePart* b = Put(1, 0, 5);
    a->m_jointStrength = 1;
    b->m_jointStrength = 3;
    vehicle->m_boostEnabled = true;
    vehicle->AssembleForRun();
    ASSERT_EQ(vehicle->m_jointConnections->get_Count(), 1);
    EXPECT_EQ(JointOf(vehicle->m_jointConnections->get_Item(0)->joint).breakForce, 28.0f);
    EXPECT_EQ(vehicle->m_powerFactor, 2.25f);
}

TEST_F(Vehicle, CountersStartOnlyOnPositiveDeltas)
{
    vehicle->AddActiveCount(4, 2, -1);
    EXPECT_FALSE(vehicle->m_activeCounts->ContainsKey(4));
    vehicle->AddActiveCount(4, 2, 1);
    EXPECT_TRUE(vehicle->HasActiveCount(4, 2));
    EXPECT_FALSE(vehicle->HasActiveCount(4, 1));
    vehicle->AddActiveCount(4, 2, -1);
    EXPECT_FALSE(vehicle->HasAnyCount(4, 2));
    EXPECT_THROW(vehicle->AddActiveCount(4, 8, 1), rt::ManagedException);
}

TEST_F(Vehicle, PowerFactorTable)
{
    struct Case
    {
        float power, demand, companionNeed;
        bool companionOn;
        float want;
    } cases[] = {
        {0.0f, 0.5f, 0.0f, true, 0.0f},
        {3.0f, 1.0f, 0.0f, true, 1.0f},
        {8.0f, 2.0f, 0.0f, true, std::pow(4.0f, 0.585f)},
        {1.0f, 4.0f, 0.0f, true, std::pow(0.25f, 0.75f)},
        {500.0f, 2.0f, 0.0f, true, std::pow(10.0f, 0.585f)},
        // An inactive companion takes 0.9 of its need off the demand: 3 - 0.9 * 2 = 1.2.
        {2.4f, 3.0f, 2.0f, false, std::pow(2.0f, 0.585f)},
        {2.4f, 3.0f, 2.0f, true, std::pow(0.8f, 0.75f)},
    };
    BasePart* part = MakePart(9);
    part->m_assignedIndex = 0;
    EXPECT_EQ(vehicle->GetPowerFactor(part), 0.0f); // no component yet
    for (const Case& c : cases)
    {
        auto* component = rt::New<ConnectedComponent>();
        component->enginePower = c.power;
        component->powerDemand = c.demand;
        component->partsOfType23 = rt::NewObject<rt::List<BasePart*>>();
        auto* companion = MakePart<CompanionPart>(23);
        companion->m_powerNeed = c.companionNeed;
        companion->m_on = c.companionOn;
        component->partsOfType23->Add(companion);
        vehicle->m_connectedComponents->Clear();
        vehicle->m_connectedComponents->Add(component);
        EXPECT_FLOAT_EQ(vehicle->GetPowerFactor(part), c.want) << c.power << "/" << c.demand;
    }
}

// A part's gearbox is its own component's: parts of another component, and parts outside the components
// (unassigned or past the last one), have none.
TEST_F(Vehicle, APartsGearboxIsThatOfItsComponent)
{
    BasePart* gearbox = MakePart(9);
    auto* geared = rt::New<ConnectedComponent>();
    geared->hasGearbox = true;
    geared->gearbox = gearbox;
    vehicle->m_connectedComponents->Add(rt::New<ConnectedComponent>());
    vehicle->m_connectedComponents->Add(geared);
    const std::pair<int32_t, bool> cases[] = {{1, true}, {0, false}, {-1, false}, {2, false}};
    BasePart* part = MakePart(9);
    for (auto [index, has] : cases)
    {
        part->m_assignedIndex = index;
        EXPECT_EQ(vehicle->ComponentHasGearbox(part), has) << index;
        EXPECT_EQ(vehicle->GetComponentGearbox(part), has ? gearbox : nullptr) << index;
    }
}

TEST_F(Vehicle, PartGroupsSortWithKeyOneGroupsStayingPut)
{
    // Groups: (x=5, type 4), (x=0, type 1 lift), (x=-3, type 9), (x=2, type 4 facing 0 again).
    const int32_t layout[][2] = {{5, 4}, {0, 1}, {-3, 9}, {1, 25}, {3, 25}};
    for (const auto& l : layout)
        Put(l[0], 0, l[1]);
    vehicle->ComputePartGroups();
    rt::List<PartGroup*>* groups = vehicle->get_PartGroups();
    ASSERT_EQ(groups->get_Count(), 4);
    // The lift group compares equal to all, so nothing moves across it; the rest go by x.
    EXPECT_EQ(groups->get_Item(0)->m_typeKey, 4);
    EXPECT_EQ(groups->get_Item(1)->m_typeKey, 1);
    EXPECT_EQ(groups->get_Item(2)->m_typeKey, 9);
    EXPECT_EQ(groups->get_Item(3)->m_typeKey, 16);
    EXPECT_EQ(groups->get_Item(3)->m_count, 2);
    EXPECT_FLOAT_EQ(groups->get_Item(3)->m_position.x, 2.0f);

    // Without a key-1 group the order is by ascending averaged x, many groups at once.
    vehicle->get_Parts()->Clear();
    for (int32_t i = 0; i < 30; ++i)
    {
        BasePart* p = MakePart(13 + i);
        vehicle->get_Parts()->Add(p);
        vehicle->SetPartPosition((i * 7) % 30 - 15, 2, p);
    }
    vehicle->ComputePartGroups();
    for (int32_t i = 1; i < groups->get_Count(); ++i)
        EXPECT_LE(groups->get_Item(i - 1)->m_position.x, groups->get_Item(i)->m_position.x);
}

TEST_F(Vehicle, NoDriverLeavesCoreComponentsEmptyWithRopes)
{
    BasePart* a = Put(0, 0, 5);
    BasePart* b = Put(1, 0, 5);
    auto* rope = MakePart<Rope>(vehicle::kTypeRope);
    vehicle->PlacePart(2, 0, rope, false);
    rope->SetEnds(a, b);
    vehicle->m_ropes->Add(rope);
    Join(a, b);
    vehicle->StartComponentRebuild();
    vehicle->FinishComponentRebuild();
    EXPECT_TRUE(vehicle->m_coreComponents->get_Count() == 0);
    EXPECT_FALSE(vehicle->IsAttachedToCore(a, nullptr));
}

TEST_F(Vehicle, ComponentsStepSixPartsAtATimeAndSplitAfterABreak)
{
    // 13 parts in a row, joined left to right.
    BasePart* parts[13];
    for (int32_t i = 0; i < 13; ++i)
        parts[i] = Put(i, 0, i == 0 ? vehicle::kTypeDriver : 5);
    for (int32_t i = 0; i + 1 < 13; ++i)
        Join(parts[i], parts[i + 1]);
    vehicle->m_driverPart = parts[0];
    vehicle->StartComponentRebuild();
    ComponentBuilder* b = vehicle->m_componentBuilder;
    vehicle->StepComponentRebuild(b);
    EXPECT_FALSE(b->m_isDone);
    EXPECT_EQ(parts[5]->m_componentIndex, 0);
    EXPECT_EQ(parts[6]->m_componentIndex, -1);
    vehicle->StepComponentRebuild(b);
    EXPECT_FALSE(b->m_isDone);
    vehicle->StepComponentRebuild(b);
    EXPECT_TRUE(b->m_isDone);
    EXPECT_EQ(b->m_stepCount, 3);
    vehicle->OnComponentsCommitted();
    EXPECT_EQ(vehicle->GetPartLinkCount(0), 13);
    EXPECT_EQ(vehicle->GetPartLinkCount(-1), 0);
    EXPECT_FALSE(vehicle->ComponentHasEngine(1));
    EXPECT_TRUE(vehicle->IsAttachedToCore(parts[12], nullptr));

    // The joint between parts 8 and 9 breaks: one frame later its entry is gone, and until the
    // next commit every query answers from the old components.
    gametest::Destroy(vehicle->m_jointConnections->get_Item(8)->joint);
    rt::IEnumerator* cleanUp = vehicle->RemoveBrokenConnections(true);
    EXPECT_TRUE(cleanUp->MoveNext());
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 12);
    EXPECT_FALSE(cleanUp->MoveNext());
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 11);
    EXPECT_TRUE(vehicle->get_PartsDetached());
    EXPECT_TRUE(vehicle->IsAttachedToCore(parts[12], nullptr));
    vehicle->FinishComponentRebuild();
    EXPECT_EQ(parts[8]->m_assignedIndex, 0);
    EXPECT_EQ(parts[9]->m_assignedIndex, 1);
    EXPECT_EQ(vehicle->GetPartLinkCount(1), 4);
    EXPECT_FALSE(vehicle->IsAttachedToCore(parts[12], nullptr));
}

TEST_F(Vehicle, ADestroyedDriverStillAnchorsItsRopesButNotWithoutThem)
{
    BasePart* driver = Put(0, 0, vehicle::kTypeDriver);
    BasePart* body = Put(1, 0, 5);
    BasePart* loose = Put(5, 0, 5);
    Join(driver, body);
    auto* rope = MakePart<Rope>(vehicle::kTypeRope);
    vehicle->PlacePart(2, 0, rope, false);
    rope->SetEnds(body, loose);
    vehicle->m_ropes->Add(rope);
    vehicle->m_driverPart = driver;
    vehicle->StartComponentRebuild();
    vehicle->FinishComponentRebuild();
    gametest::Destroy(driver);
    ASSERT_FALSE(BasePart::IsLive(driver));
    // The driver's last component and the component its rope holds stay attached.
    vehicle->UpdateCoreComponents();
    EXPECT_TRUE(vehicle->IsAttachedToCore(body, nullptr));
    EXPECT_TRUE(vehicle->IsAttachedToCore(loose, nullptr));
    vehicle->m_ropes->Clear();
    vehicle->UpdateCoreComponents();
    EXPECT_EQ(vehicle->m_coreComponents->get_Count(), 0);
    EXPECT_FALSE(vehicle->IsAttachedToCore(body, nullptr));
}

TEST_F(Vehicle, StackedPairIsOneComponentWithoutJoint)
{
    auto* stacked = MakePart<StackedPart>(7);
    vehicle->PlacePart(0, 0, stacked, false);
    auto* holder = MakePart<HolderPart>(5);
    vehicle->PlacePart(0, 0, holder, false);
    vehicle->StartComponentRebuild();
    vehicle->FinishComponentRebuild();
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 1);
    EXPECT_EQ(holder->m_assignedIndex, stacked->m_assignedIndex);
}

// The fingerprint is SHA-1 over the UTF-16LE text; the expected values were computed outside this
// code (printf ... | iconv -t UTF-16LE | openssl sha1 -binary | base64).
TEST_F(Vehicle, LayoutHashAndXml)
{
    EXPECT_EQ(rt::StringToUtf8(vehicle->ComputeLayoutHash()), "2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
    Put(0, 0, 10);
    BasePart* p = Put(-1, 2, 5);
    p->m_flipped = true;
    p->m_rotation = 3;
    p->m_customPartIndex = 2;
    EXPECT_EQ(rt::StringToUtf8(vehicle->ComputeLayoutHash()), LAYOUT_HASH_GOLDEN);
    EXPECT_EQ(rt::StringToUtf8(vehicle->m_layoutHash), LAYOUT_HASH_GOLDEN);

    auto* dataset = rt::NewObject<ContraptionDataset>();
    for (int32_t i = 0; i < vehicle->get_Parts()->get_Count(); ++i)
    {
        BasePart* q = vehicle->get_Parts()->get_Item(i);
        dataset->AddUnit(q->m_coordX, q->m_coordY, q->m_partType, q->m_customPartIndex, q->m_rotation,
                         q->m_flipped);
    }
    const std::string xml = rt::StringToUtf8(dataset->ToXml());
    EXPECT_EQ(xml, LAYOUT_XML_GOLDEN);
    ContraptionDataset* back = ContraptionDataset::FromXml(dataset->ToXml());
    ASSERT_EQ(back->get_Units()->get_Count(), 2);
    ContraptionDatasetUnit* u = back->get_Units()->get_Item(1);
    EXPECT_EQ(u->x, -1);
    EXPECT_EQ(u->y, 2);
    EXPECT_EQ(u->partType, 5);
    EXPECT_EQ(u->customPartIndex, 2);
    EXPECT_EQ(u->rot, 3);
    EXPECT_TRUE(u->flipped);
}

// Stacking puts the stacked part at the end of the part list again, so the list no longer follows
// the hierarchy. A vehicle being built records its layout in the hierarchy's pre-order, the order
// in which assembling that vehicle records it.
TEST_F(Vehicle, ARecordedLayoutFollowsTheHierarchyOnceStackingReordersThePartList)
{
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    auto* stacked = MakePart<StackedPart>(7);
    vehicle->PlacePart(0, 0, stacked, false);
    Put(1, 0, 5);
    auto* holder = MakePart<HolderPart>(18);
    ASSERT_EQ(vehicle->PlacePart(0, 0, holder, false), nullptr) << "the holder takes the stacked part";
    Put(-1, 0, vehicle::kTypeDriver);
    ASSERT_EQ(vehicle->get_Parts()->get_Item(2), stacked) << "the part list: 5, 18, 7, 10";

    vehicle->RecordLayout();
    struct Unit
    {
        int32_t x, y, type;
        bool operator==(const Unit&) const = default;
    };
    auto unitsOf = [](ContraptionDataset* dataset)
    {
        std::vector<Unit> units;
        for (int32_t i = 0; i < dataset->get_Units()->get_Count(); ++i)
        {
            ContraptionDatasetUnit* u = dataset->get_Units()->get_Item(i);
            units.push_back({u->x, u->y, u->partType});
        }
        return units;
    };
    const std::vector<Unit> recorded = unitsOf(vehicle->get_Dataset());
    std::vector<Unit> preOrder;
    rt::Array<BasePart*>* tree = vehicle->GetComponentsInChildren<BasePart>();
    for (int32_t i = 0; i < tree->Length(); ++i)
        preOrder.push_back({(*tree)[i]->m_coordX, (*tree)[i]->m_coordY, (*tree)[i]->m_partType});
    const std::vector<Unit> placed = {{0, 0, 7}, {1, 0, 5}, {0, 0, 18}, {-1, 0, vehicle::kTypeDriver}};
    EXPECT_EQ(preOrder, placed) << "the hierarchy keeps the order the parts first came in";
    EXPECT_EQ(recorded, preOrder);

    vehicle->AssembleForRun();
    EXPECT_EQ(unitsOf(vehicle->get_Dataset()), recorded) << "assembly records the same layout";
}

TEST_F(Vehicle, LayoutReaderSkipsAndDefaultsBadUnits)
{
    const char* text =
        "<ContraptionDataset><ContraptionDatasetList>"
        "<ContraptionDatasetUnit x=\"1\" y=\"0\" partType=\"Frame\" rot=\"-3\" flipped=\"true\"/>"
        "<ContraptionDatasetUnit x=\"2\" y=\"0\" partType=\"NoSuchPart\" rot=\"1\"/>"
        "<ContraptionDatasetUnit x=\"3\" partType=\"Driver\" rot=\"9\" extra=\"x\"/>"
        "<Other/>"
        "<ContraptionDatasetUnit x=\"4\" y=\"1\" partType=\"Rope\" rot=\"7\"/>"
        "<ContraptionDatasetUnit x=\"500\" y=\"0\" partType=\"Frame\"/>"
        "<ContraptionDatasetUnit x=\"0\" y=\"2147483\" partType=\"Frame\"/>"
        "</ContraptionDatasetList></ContraptionDataset>";
    ContraptionDataset* d = ContraptionDataset::FromXml(rt::StringNew(text));
    ASSERT_EQ(d->get_Units()->get_Count(), 3);
    EXPECT_EQ(d->get_Units()->get_Item(0)->rot, 0);
    EXPECT_TRUE(d->get_Units()->get_Item(0)->flipped);
    EXPECT_EQ(d->get_Units()->get_Item(1)->partType, 10);
    EXPECT_EQ(d->get_Units()->get_Item(1)->y, 0);
    EXPECT_EQ(d->get_Units()->get_Item(1)->rot, 0);
    EXPECT_EQ(d->get_Units()->get_Item(2)->rot, 7);
    EXPECT_EQ(gametest::LogLines().size(), 5u);
    EXPECT_EQ(ContraptionDataset::FromXml(rt::StringNew("<broken"))->get_Units()->get_Count(), 0);
}

TEST_F(Vehicle, GlueSidesFollowNeighbours)
{
    BasePart* frame = Put(0, 0, 5);
    Put(-1, 0, 10);
    Put(0, 1, 18);
    auto* glue = gametest::Create<GlueEffect>();
    glue->Apply(vehicle, 1);
    EXPECT_EQ(frame->GetComponent<GlueVisual>(), nullptr);
    glue->Apply(vehicle, 2);
    ASSERT_NE(frame->GetComponent<GlueVisual>(), nullptr);
    EXPECT_EQ(frame->GetComponent<GlueVisual>()->m_sides, 1 | 4);
    EXPECT_EQ(glue->get_Kind(), 2);
}

TEST_F(Vehicle, GlueReportsItsAchievementWhenItAddsTheEffectAndFindsTheEffectTheRootCarries)
{
    Put(0, 0, 5);
    Put(1, 0, 5);
    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    auto reported = [&] { return achievements.Reports(Contraption::kGlueAchievement) == 1; };

    vehicle->ApplyGlue(2);
    EXPECT_TRUE(reported()) << "the effect was added";
    GlueEffect* effect = vehicle->GetComponent<GlueEffect>();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(vehicle->get_GlueEffect(), effect);
    EXPECT_TRUE(vehicle->HasGlueKind2());

    // A root that carries the effect without the vehicle's reference to it (as a copy of the vehicle
    // does): the effect is found there, nothing new is added and nothing is reported again.
    vehicle->set_GlueEffect(nullptr);
    EXPECT_EQ(vehicle->get_GlueEffect(), effect);
    vehicle->set_GlueEffect(nullptr);
    vehicle->ApplyGlue(3);
    EXPECT_TRUE(reported()) << "still the one report";
    EXPECT_EQ(vehicle->get_GlueEffect(), effect);
    EXPECT_TRUE(vehicle->HasGlueKind3()) << "the effect is applied again with the new kind";
    gametest::RemoveAchievements();
}

TEST_F(Vehicle, ConnectionRuleMatrix)
{
    // Rows: a's rule, b's rule; the pair sits side by side (b right of a) with open sides.
    struct Case
    {
        int32_t ruleA, ruleB, typeA, typeB, dir;
        bool want;
    } cases[] = {
        {1, 1, 5, 5, 0, true},   {1, 2, 5, 5, 0, true},    {2, 1, 5, 5, 0, true},   {2, 2, 5, 5, 0, false},
        {1, 0, 5, 5, 0, false},  {0, 1, 5, 5, 0, true},    {0, 2, 5, 5, 0, false},  {2, 2, 14, 20, 3, true},
        {2, 2, 20, 20, 1, true}, {2, 2, 14, 20, 0, false}, {0, 0, 14, 14, 3, true}, {2, 2, 14, 5, 3, false},
    };
    for (const Case& c : cases)
    {
        BasePart* a = MakePart(c.typeA, vehicle::kConnectAll, c.ruleA);
        BasePart* b = MakePart(c.typeB, vehicle::kConnectAll, c.ruleB);
        EXPECT_EQ(Contraption::CanConnect(a, b, c.dir), c.want)
            << c.ruleA << c.ruleB << " " << c.typeA << "/" << c.typeB;
    }
    // Both must allow the shared side: a right-only part does not join a left-only one above it.
    BasePart* a = MakePart(5, vehicle::kConnectRight);
    BasePart* b = MakePart(5, vehicle::kConnectLeft);
    EXPECT_TRUE(Contraption::CanConnect(a, b, 0));
    EXPECT_FALSE(Contraption::CanConnect(a, b, 1));
    EXPECT_FALSE(Contraption::CanConnect(b, a, 0));
    EXPECT_FALSE(Contraption::CanConnect(a, nullptr, 0));
}

// A vehicle of six parts with one weak class: its joints are made left to right and top to
// bottom, each once, and the break force of each pair is the sum of the two classes.
TEST_F(Vehicle, AssemblyJoinsNeighboursOnceAndRecordsTheLayout)
{
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    // Row 1: driver, frame, frame; row 0: frame, frame (rule 0), frame.
    const int32_t cells[][3] = {{0, 1, 10}, {1, 1, 5}, {2, 1, 5}, {0, 0, 5}, {1, 0, 5}, {2, 0, 5}};
    BasePart* parts[6];
    for (int32_t i = 0; i < 6; ++i)
    {
        parts[i] = MakePart(cells[i][2]);
        vehicle->PlacePart(cells[i][0], cells[i][1], parts[i], false);
    }
    parts[4]->m_connectionRule = 0;
    parts[2]->m_jointStrength = 0;
    vehicle->AssembleForRun();
    EXPECT_TRUE(vehicle->get_StateFlag());
    EXPECT_EQ(vehicle->m_driverPart, parts[0]);
    // Joints: 0-1, 0-3, 1-2, 2-5. Part 4 has rule 0: it joins nothing to its right or below, and
    // as the second part of a pair its rule 0 refuses the joins from its left and upper neighbours.
    const int32_t want[][2] = {{0, 1}, {0, 3}, {1, 2}, {2, 5}};
    ASSERT_EQ(vehicle->m_jointConnections->get_Count(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(vehicle->m_jointConnections->get_Item(i)->partA, parts[want[i][0]]) << i;
        EXPECT_EQ(vehicle->m_jointConnections->get_Item(i)->partB, parts[want[i][1]]) << i;
    }
    ASSERT_EQ(vehicle->get_Dataset()->get_Units()->get_Count(), 6);
    EXPECT_EQ(vehicle->get_Dataset()->get_Units()->get_Item(0)->partType, 10);
    EXPECT_EQ(vehicle->get_Dataset()->get_Units()->get_Item(5)->x, 2);
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 2);
    EXPECT_TRUE(vehicle->IsAttachedToCore(parts[5], nullptr));
    EXPECT_FALSE(vehicle->IsAttachedToCore(parts[4], nullptr));
    // Bodies: parts move in the plane with drag 0.2; the root neither falls nor is kinematic.
    const BodySettings& body = BodyOf(parts[3]->GetCachedComponent());
    EXPECT_EQ(body.constraints, 56);
    EXPECT_EQ(body.mass, 1.0f);
    EXPECT_FLOAT_EQ(body.drag, 0.2f);
    EXPECT_FLOAT_EQ(body.angularDrag, 0.05f);
    EXPECT_EQ(body.gravity, 1);
    EXPECT_EQ(body.interpolation, 1);
    EXPECT_EQ(BodyOf(vehicle->GetCachedComponent()).gravity, 0);
    EXPECT_EQ(BodyOf(vehicle->GetCachedComponent()).kinematic, 0);
    EXPECT_EQ(Contraption::GetBreakForce(parts[2]->GetJointStrength()) +
                  Contraption::GetBreakForce(parts[5]->GetJointStrength()),
              2.0f * GameData::kDefaultBreakForces[0]);
    // Every joint is a fixed joint on partA's object, holding partB's body with the summed break force.
    for (int32_t i = 0; i < 4; ++i)
    {
        JointConnectionStruct* j = vehicle->m_jointConnections->get_Item(i);
        ASSERT_NE(j->joint, nullptr) << i;
        EXPECT_EQ(rt::ObjectGetClass(j->joint), rt::ClassOf<FixedJoint>()) << i;
        EXPECT_TRUE(vehicle::physics::IsStandardJoint(j->joint)) << i;
        EXPECT_EQ(j->joint->get_gameObject(), j->partA->get_gameObject()) << i;
        const JointSettings& set = JointOf(j->joint);
        EXPECT_EQ(set.connectedBody, j->partB->GetCachedComponent()) << i;
        EXPECT_EQ(set.breakForce, Contraption::GetBreakForce(j->partA->GetJointStrength()) +
                                      Contraption::GetBreakForce(j->partB->GetJointStrength()))
            << i;
        EXPECT_EQ(set.preprocessing,
                  j->partA->m_allowJointPreprocessing && j->partB->m_allowJointPreprocessing)
            << i;
    }
    EXPECT_EQ(vehicle->GetAttachedJoints(parts[5])->get_Count(), 1);
    EXPECT_EQ(vehicle->GetAttachedJoints(parts[4])->get_Count(), 0);
}

// A hinge pair: midpoint anchors in each part's space, +-0.1 degree limits about the forward axis,
// preprocessing only when both parts allow it; glue then makes every joint unbreakable.
TEST_F(Vehicle, HingeJointsGetMidpointAnchorsLimitsAndGlueMakesThemUnbreakable)
{
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    BasePart* a = MakePart(5);
    BasePart* b = MakePart(5);
    BasePart* c = MakePart(5);
    a->m_jointKind = 1;
    a->m_allowJointPreprocessing = true;
    b->m_allowJointPreprocessing = true;
    c->m_allowJointPreprocessing = false;
    vehicle->PlacePart(0, 0, a, false);
    vehicle->PlacePart(1, 0, b, false);
    vehicle->PlacePart(1, -1, c, false);
    vehicle->m_glueEnabled = true;
    vehicle->AssembleForRun();
    ASSERT_EQ(vehicle->m_jointConnections->get_Count(), 2);
    Component* hinge = vehicle->m_jointConnections->get_Item(0)->joint;
    Component* fixed = vehicle->m_jointConnections->get_Item(1)->joint;
    EXPECT_EQ(rt::ObjectGetClass(hinge), rt::ClassOf<HingeJoint>());
    EXPECT_EQ(rt::ObjectGetClass(fixed), rt::ClassOf<FixedJoint>());
    const JointSettings& h = JointOf(hinge);
    EXPECT_EQ(h.autoConfigure, 0);
    EXPECT_FLOAT_EQ(h.anchor.x, 0.5f);
    EXPECT_FLOAT_EQ(h.connectedAnchor.x, -0.5f);
    EXPECT_FLOAT_EQ(h.limits.min, -0.1f);
    EXPECT_FLOAT_EQ(h.limits.max, 0.1f);
    EXPECT_EQ(h.axis.z, 1.0f);
    EXPECT_EQ(h.useLimits, 1);
    EXPECT_EQ(h.preprocessing, 1);
    EXPECT_EQ(h.connectedBody, b->GetCachedComponent());
    EXPECT_EQ(JointOf(fixed).preprocessing, 0);
    EXPECT_TRUE(std::isinf(h.breakForce));
    EXPECT_TRUE(std::isinf(JointOf(fixed).breakForce));
    // A joint of another class is not a standard joint, nor is a destroyed one found attached.
    EXPECT_FALSE(vehicle::physics::IsStandardJoint(gametest::Create<GlueVisual>()));
    EXPECT_FALSE(vehicle::physics::IsStandardJoint(nullptr));
    gametest::Destroy(fixed);
    EXPECT_EQ(vehicle->GetAttachedJoints(c)->get_Count(), 0);
    EXPECT_EQ(vehicle->GetAttachedJoints(b)->get_Count(), 1);
}

// Part colliders: a box of the given size or a sphere of the given radius; collision filtering skips
// a missing collider instead of handing null to the engine.
TEST_F(Vehicle, PartCollidersTakeTheirSizeAndFilteringSkipsMissingOnes)
{
    Component* boxCollider =
        vehicle::physics::AddBoxCollider(MakePart(5)->get_gameObject(), Vector3{1.0f, 1.0f, 1.0f});
    Component* ballCollider = vehicle::physics::AddSphereCollider(MakePart(6)->get_gameObject(), 0.5f);
    EXPECT_EQ(rt::ObjectGetClass(boxCollider), rt::ClassOf<BoxCollider>());
    EXPECT_EQ(rt::ObjectGetClass(ballCollider), rt::ClassOf<SphereCollider>());
    EXPECT_EQ(g_colliderSizes[gametest::NativeOf(boxCollider)].y, 1.0f);
    EXPECT_EQ(g_colliderSizes[gametest::NativeOf(ballCollider)].x, 0.5f);
    vehicle::physics::IgnoreCollision(boxCollider, nullptr);
    EXPECT_TRUE(g_ignoredPairs.empty());
    vehicle::physics::IgnoreCollision(boxCollider, ballCollider);
    ASSERT_EQ(g_ignoredPairs.size(), 1u);
    EXPECT_EQ(g_ignoredPairs[0].first, boxCollider);
}

TEST_F(Vehicle, ComponentsBuiltInOneGoVisitThePartsInTheOrderOfSteppedBuilding)
{
    // Joint records out of grid and part order, one joining a part to itself and one with a missing
    // end: building in one go (which looks the joints up by part) and building step by step (which
    // scans the list) give every part the same component and list the type-23 parts alike.
    BasePart* parts[9];
    for (int32_t i = 0; i < 9; ++i)
        parts[i] = Put(i % 3, i / 3, 23);
    Join(parts[4], parts[1]);
    Join(parts[0], parts[3]);
    Join(parts[4], parts[4]);
    Join(parts[3], parts[4]);
    Join(parts[7], parts[4]);
    Join(parts[1], parts[0]);
    Join(parts[5], nullptr);
    Join(parts[8], parts[5]);
    Join(parts[6], parts[7]);
    Join(parts[2], parts[1]);
    auto describe = [this, &parts]()
    {
        std::vector<int32_t> out;
        for (BasePart* p : parts)
            out.push_back(p->m_componentIndex);
        rt::List<ConnectedComponent*>* components = vehicle->m_connectedComponents;
        for (int32_t c = 0; c < components->get_Count(); ++c)
        {
            out.push_back(-100 - c);
            rt::List<BasePart*>* listed = components->get_Item(c)->partsOfType23;
            for (int32_t i = 0; i < listed->get_Count(); ++i)
                out.push_back(static_cast<int32_t>(
                    std::find(std::begin(parts), std::end(parts), listed->get_Item(i)) - std::begin(parts)));
        }
        return out;
    };
    vehicle->StartComponentRebuild();
    while (!vehicle->m_componentBuilder->m_isDone)
        vehicle->StepComponentRebuild(vehicle->m_componentBuilder);
    const std::vector<int32_t> stepped = describe();
    vehicle->StartComponentRebuild();
    vehicle->FinishComponentRebuild();
    EXPECT_EQ(describe(), stepped);
    // Two components (the part with the missing end and its neighbour stand apart from the rest).
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 2);
    EXPECT_EQ(parts[5]->m_componentIndex, parts[8]->m_componentIndex);
    EXPECT_NE(parts[5]->m_componentIndex, parts[4]->m_componentIndex);
}

TEST_F(Vehicle, FinishComponentRebuildStopsAfter101Steps)
{
    // 700 parts in a chain need 117 steps: the builder is dropped and nothing is committed.
    BasePart* previous = nullptr;
    for (int32_t i = 0; i < 700; ++i)
    {
        BasePart* p = MakePart(5);
        p->m_assignedIndex = 7;
        vehicle->get_Parts()->Add(p);
        if (previous != nullptr)
            Join(previous, p);
        previous = p;
    }
    vehicle->StartComponentRebuild();
    vehicle->FinishComponentRebuild();
    EXPECT_EQ(vehicle->m_componentBuilder, nullptr);
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 0);
    EXPECT_EQ(previous->m_assignedIndex, 7);
}

TEST_F(Vehicle, PartsAddedDuringAssemblyAreVisitedToo)
{
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    SpawnerPart::s_assembled = SpawnerPart::s_started = 0;
    auto* spawner = MakePart<SpawnerPart>(43);
    vehicle->PlacePart(0, 0, spawner, false);
    Put(1, 0, 10);
    vehicle->AssembleForRun();
    EXPECT_EQ(vehicle->get_Parts()->get_Count(), 3);
    EXPECT_EQ(SpawnerPart::s_assembled, 2);
    EXPECT_EQ(SpawnerPart::s_started, 2);
    EXPECT_TRUE(vehicle->get_StateFlag());
}

// A scene whose tags lack the vehicle tag (the engine refuses an undefined tag) still runs its vehicle:
// the parts stay untagged and one line names the tag.
TEST_F(Vehicle, AVehicleAssemblesInASceneWithoutTheVehicleTag)
{
    gametest::ReplaceBody<Id::GameObject_set_tag>(
        [](GameObject*, rt::String* tag)
        {
            rt::RaiseManagedException("TorvoEngine", "TorvoException", "Tag: %s is not defined.",
                                      rt::StringToUtf8(tag).c_str());
        });
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    Put(0, 0, 10);
    Put(1, 0, 5);
    try
    {
        vehicle->AssembleForRun();
    }
    catch (const rt::ManagedException& e)
    {
        ADD_FAILURE() << "raised: " << e.Message();
    }
    gametest::PutBackBodies();
    EXPECT_EQ(vehicle->get_Parts()->get_Count(), 2);
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 1) << "assembled: the two parts are joined";
    const auto named = std::count_if(gametest::LogLines().begin(), gametest::LogLines().end(),
                                     [](const std::string& line)
                                     { return line.find("\"Contraption\"") != std::string::npos; });
    EXPECT_EQ(named, 1);
}

TEST_F(Vehicle, ColumnsOutsideTheGridAreRefused)
{
    BasePart* kept = Put(0, 1, 5);
    BasePart* far = MakePart(5);
    EXPECT_FALSE(vehicle->CanPlacePartAt(1000, 0, far));
    EXPECT_FALSE(vehicle->CanPlacePartAt(-500, 0, far));
    EXPECT_TRUE(vehicle->CanPlacePartAt(499, 0, far));
    gametest::LogLines().clear();
    vehicle->SetPartPosition(1000, 0, far);
    EXPECT_EQ(vehicle->FindPartAt(0, 1), kept); // (1000, 0) would have shared the key of (0, 1)
    EXPECT_EQ(gametest::LogLines().size(), 1u);
}

TEST_F(Vehicle, APlacementOnACellOutsideTheGridIsRefusedWhole)
{
    Put(0, 0, 10);
    const std::string driverOnly = rt::StringToUtf8(vehicle->ComputeLayoutHash());
    const struct
    {
        int32_t x, y;
    } cases[] = {{500, 0}, {-500, 0}, {1000, 0}, {0, Contraption::kRowLimit}, {0, -Contraption::kRowLimit}};
    for (auto c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cell (" << c.x << ", " << c.y << ")");
        BasePart* far = MakePart(5);
        gametest::LogLines().clear();
        EXPECT_EQ(vehicle->PlacePart(c.x, c.y, far, false), far) << "the caller gets the part back";
        EXPECT_EQ(gametest::LogLines().size(), 1u);
        EXPECT_EQ(vehicle->get_Parts()->get_Count(), 1);
        EXPECT_EQ(far->m_contraption, nullptr);
        EXPECT_EQ(rt::StringToUtf8(vehicle->ComputeLayoutHash()), driverOnly);
    }
}

TEST_F(Vehicle, BuildingScreenOperations)
{
    BasePart* driver = Put(0, 0, 10);
    // A right-only connector to the right of the driver turns until it faces the driver.
    BasePart* arm = MakePart(4, vehicle::kConnectRight, 2);
    arm->m_tapAction = 1;
    vehicle->PlacePart(1, 0, arm, false);
    EXPECT_TRUE(vehicle->TapPartAt(1, 0));
    EXPECT_EQ(arm->GetConnections(), vehicle::kConnectLeft);
    EXPECT_FALSE(vehicle->TapPartAt(5, 5));
    EXPECT_TRUE(vehicle->CanShiftParts(3, -2));
    EXPECT_FALSE(vehicle->CanShiftParts(499, 0));
    vehicle->ShiftParts(3, -2);
    EXPECT_EQ(vehicle->FindPartAt(3, -2), driver);
    EXPECT_EQ(vehicle->FindPartAt(4, -2), arm);
    EXPECT_EQ(vehicle->FindPartAt(0, 0), nullptr);
    EXPECT_EQ(rt::StringToUtf8(vehicle->GetSummaryText()), "2 parts, Driver 1, Propeller 1");
    Contraption* empty = gametest::Create<Contraption>();
    EXPECT_FALSE(empty->CanShiftParts(1, 0));
}

TEST_F(Vehicle, SavedLayoutRoundTripsThroughTheLayoutFile)
{
    char pattern[] = "/tmp/vehicle-layout-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    gametest::Engine().persistentDataPath = folder;
    GameProgress::s_instance = nullptr;
    GameProgress::s_store = nullptr;
    GameProgress::s_profileName = nullptr;
    GameProgress::s_autoSaveEnabled = GameProgress::s_isReady = false;
    auto* progress = gametest::Create<GameProgress>();
    progress->Awake();
    EXPECT_EQ(Contraption::LoadLayoutFile(RT_STR("level-1"))->get_Units()->get_Count(), 0);
    vehicle->get_Dataset()->AddUnit(-2, 3, 30, 1, 3, true);
    vehicle->SaveLayout(RT_STR("level-1-saved"), RT_STR("level-1"));
    EXPECT_EQ(GameProgress::GetInt(RT_STR("level-1-saved"), 0, GameProgress::kLocal, nullptr), 1);
    ContraptionDataset* back = Contraption::LoadLayoutFile(RT_STR("level-1"));
    ASSERT_EQ(back->get_Units()->get_Count(), 1);
    EXPECT_EQ(back->get_Units()->get_Item(0)->x, -2);
    EXPECT_EQ(back->get_Units()->get_Item(0)->partType, 30);
    EXPECT_TRUE(back->get_Units()->get_Item(0)->flipped);
    progress->OnDestroy();
    gametest::ResetEngine();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A layout that cannot be written is one warning: the flag and the progress are still kept, and
// nothing is raised to the run that saves it.
TEST_F(Vehicle, ALayoutThatCannotBeWrittenIsLoggedAndTheRestIsKept)
{
    namespace fs = std::filesystem;
    const struct
    {
        const char* name;
        void (*block)(const fs::path& folder, const fs::path& file);
    } cases[] = {
        {"a file where the folder goes",
         [](const fs::path& folder, const fs::path&)
         {
             fs::create_directories(folder.parent_path());
             std::ofstream(folder) << "x";
         }},
        {"a folder where the file goes",
         [](const fs::path&, const fs::path& file) { fs::create_directories(file); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        char pattern[] = "/tmp/vehicle-layout-XXXXXX";
        const fs::path folder = mkdtemp(pattern);
        gametest::Engine().persistentDataPath = folder.string();
        GameProgress::s_instance = nullptr;
        GameProgress::s_store = nullptr;
        GameProgress::s_profileName = nullptr;
        GameProgress::s_autoSaveEnabled = GameProgress::s_isReady = false;
        auto* progress = gametest::Create<GameProgress>();
        progress->Awake();
        c.block(rt::StringToUtf8(GameDataFiles::LayoutFolder()),
                rt::StringToUtf8(GameDataFiles::LayoutPath(RT_STR("level-1"))));
        vehicle->get_Dataset()->AddUnit(0, 0, 10, 0, 0, false);
        gametest::LogLines().clear();
        try
        {
            vehicle->SaveLayout(RT_STR("level-1-saved"), RT_STR("level-1"));
        }
        catch (const rt::ManagedException& e)
        {
            ADD_FAILURE() << "raised " << rt::ClassGetName(e.GetClass()) << ": " << e.Message();
        }
        EXPECT_EQ(gametest::LogLines().size(), 1u);
        EXPECT_EQ(GameProgress::GetInt(RT_STR("level-1-saved"), 0, GameProgress::kLocal, nullptr), 1);
        progress->OnDestroy();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

// The fuzz corpus of saved layouts: vehicles assembled here, their datasets written by the writer.
TEST_F(Vehicle, LayoutCorpus)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/vehicle-corpus-XXXXXX";
    const char* named = std::getenv("TORVO_WRITE_GAME_LAYOUT_CORPUS");
    const fs::path out = named && *named ? fs::path(named) : fs::path(mkdtemp(pattern));
    fs::create_directories(out);
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    const int32_t layouts[][4][3] = {
        {{0, 0, 10}, {1, 0, 5}, {0, -1, 6}, {1, -1, 6}},
        {{-3, 2, 18}, {-2, 2, 30}, {-1, 2, 18}, {-2, 1, 10}},
        {{0, 0, 10}, {0, 1, 14}, {0, 2, 20}, {1, 0, 43}},
        // The powered and special part kinds: spring, piston, toggle connector and grapple; decoupler,
        // rolling drum and explosive beside a driver with a tethered lift above it.
        {{0, 0, 8}, {1, 0, 38}, {2, 0, 46}, {3, 0, 40}},
        {{0, 0, 10}, {0, 1, 43}, {1, 0, 44}, {2, 0, 47}},
        {{-1, 0, 49}, {0, 0, 10}, {0, 1, 43}, {0, 2, 43}},
    };
    int index = 0;
    for (const auto& layout : layouts)
    {
        Contraption* v = gametest::Create<Contraption>();
        v->Awake();
        gametest::AddSibling(v, rt::ClassOf<Rigidbody>());
        for (const auto& cell : layout)
        {
            BasePart* p = cell[2] == 30 ? MakePart<Rope>(30) : MakePart(cell[2]);
            if (auto* rope = rt::As<Rope>(p))
                rope->m_nodePrefab = rt::NewObject<GameObject>(RT_STR("RopeNode"));
            p->m_rotation = (cell[0] + 8) % 8;
            p->m_flipped = cell[1] % 2 != 0;
            v->PlacePart(cell[0], cell[1], p, false);
        }
        v->AssembleForRun();
        ASSERT_EQ(v->get_Dataset()->get_Units()->get_Count(), 4);
        const std::string xml = rt::StringToUtf8(v->get_Dataset()->ToXml());
        ContraptionDataset* back = ContraptionDataset::FromXml(rt::StringNew(xml.c_str()));
        EXPECT_EQ(back->get_Units()->get_Count(), 4);
        std::ofstream(out / ("layout-" + std::to_string(index++) + ".xml"), std::ios::binary) << xml;
    }
    if (!(named && *named))
        fs::remove_all(out);
}

TEST_F(Vehicle, PartFactoryDefaultsAssembleIntoOneVehicle)
{
    EXPECT_EQ(PartFactory::PartClassOf(30), rt::ClassOf<Rope>());
    EXPECT_EQ(PartFactory::PartClassOf(28), rt::ClassOf<ElasticLinkPart>());
    EXPECT_EQ(PartFactory::PartClassOf(5), rt::ClassOf<BasePart>());
    EXPECT_TRUE(PartFactory::IsRound(6));
    EXPECT_FALSE(PartFactory::IsRound(5));
    EXPECT_EQ(PartFactory::CreatePartTemplate(50), nullptr);
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    // Driver, frame and a heavy frame in a row: every pair joins.
    const int32_t types[] = {10, 5, 18};
    for (int32_t i = 0; i < 3; ++i)
    {
        BasePart* p = MakePart(0);
        PartFactory::Configure(p, types[i]);
        vehicle->PlacePart(i, 0, p, false);
    }
    vehicle->AssembleForRun();
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 2);
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 1);
}

// The data side of a weak joint on a ledge: six parts assembled, the weak pair's joint breaks, the
// part detaches; one frame later the entry is gone and the next commit gives two components, the
// fallen piece no longer attached to the driver.
TEST_F(Vehicle, WeakJointBreakSplitsTheVehicleAfterOneFrame)
{
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    const int32_t cells[][3] = {{0, 1, 10}, {1, 1, 5}, {2, 1, 5}, {0, 0, 5}, {1, 0, 5}, {2, 0, 5}};
    BasePart* parts[6];
    for (int32_t i = 0; i < 6; ++i)
    {
        parts[i] = MakePart(0);
        PartFactory::Configure(parts[i], cells[i][2]);
        vehicle->PlacePart(cells[i][0], cells[i][1], parts[i], false);
    }
    // The right column hangs on weak class-0 joints: 1-2 and 4-5 (2-5 joins the column itself).
    parts[2]->m_jointStrength = 0;
    parts[5]->m_jointStrength = 0;
    vehicle->AssembleForRun();
    ASSERT_EQ(vehicle->m_jointConnections->get_Count(), 7);
    for (int32_t i = 0; i < 7; ++i)
        vehicle->m_jointConnections->get_Item(i)->joint = gametest::Create<GlueVisual>();
    // Both joints into the right column break; the column detaches.
    for (int32_t i = 0; i < 7; ++i)
    {
        JointConnectionStruct* j = vehicle->m_jointConnections->get_Item(i);
        if ((j->partB == parts[2] && j->partA == parts[1]) || (j->partB == parts[5] && j->partA == parts[4]))
            gametest::Destroy(j->joint);
    }
    parts[2]->Break();
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 7); // waits one frame
    EXPECT_TRUE(vehicle->IsAttachedToCore(parts[5], nullptr));
    gametest::StepCoroutines();
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 5);
    EXPECT_TRUE(vehicle->IsAttachedToCore(parts[5], nullptr)); // old components until the commit
    vehicle->FinishComponentRebuild();
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 2);
    EXPECT_NE(parts[2]->m_assignedIndex, parts[0]->m_assignedIndex);
    EXPECT_EQ(parts[2]->m_assignedIndex, parts[5]->m_assignedIndex);
    EXPECT_FALSE(vehicle->IsAttachedToCore(parts[5], nullptr));
    EXPECT_TRUE(vehicle->IsAttachedToCore(parts[4], nullptr));
}

namespace
{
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
    void SetPoweredOverride(bool on) { m_on = on; }
    int32_t GetFacingDirectionOverride() { return m_facing; }
    int32_t GetNeighbourSupportOverride() { return m_support; }
    void OnPressOverride()
    {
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
        Vehicle::SetUpTestSuite();
        static bool done = false;
        if (!done)
        {
            done = true;
            constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
            rt::ClassBuilder<ActivationPart, BasePart>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                                   "ActivationTestPart")
                .field("m_on", &ActivationPart::m_on)
                .field("m_switchable", &ActivationPart::m_switchable)
                .field("m_toggle", &ActivationPart::m_toggle)
                .field("m_facing", &ActivationPart::m_facing)
                .field("m_presses", &ActivationPart::m_presses)
                .field("m_support", &ActivationPart::m_support)
                .method<&ActivationPart::CanBeActivatedOverride>("CanBeActivated", V)
                .method<&ActivationPart::IsToggleOverride>("IsToggle", V)
                .method<&ActivationPart::IsActiveOverride>("IsActive", V)
                .method<&ActivationPart::SetPoweredOverride>("SetPowered", V)
                .method<&ActivationPart::GetFacingDirectionOverride>("GetFacingDirection", V)
                .method<&ActivationPart::GetNeighbourSupportOverride>("GetNeighbourSupport", V)
                .method<&ActivationPart::OnPressOverride>("OnPress", V);
        }
        Register<Id::Application_get_isPlaying>([]() -> bool { return false; });
        Register<Id::Rigidbody_INTERNAL_get_velocity>([](Rigidbody* r, Vector3* v)
                                                      { *v = g_velocities[gametest::NativeOf(r)]; });
    }
    void SetUp() override
    {
        Vehicle::SetUp();
        GameBehaviour::s_levelController = nullptr;
        g_velocities.clear();
    }
    void TearDown() override { GameBehaviour::s_levelController = nullptr; }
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
} // namespace

TEST_F(VehicleRun, AGroupsTogglingPartsMoveTogetherAndItsOneShotPartsActOnEveryPress)
{
    // Type 20 facing 1: one toggle on, two off, one one-shot; the same type facing 2 and another type
    // facing 1 are other groups.
    ActivationPart* parts[] = {Switch(20, 1, 1, true),  Switch(20, 1, 1, false), Switch(20, 1, 1, false),
                           Switch(20, 1, 0, false), Switch(20, 2, 1, false), Switch(21, 1, 1, false)};
    struct Want
    {
        bool on[6];
        int32_t presses[6];
    } want[] = {
        {{true, true, true, false, false, false}, {0, 1, 1, 1, 0, 0}},
        {{false, false, false, false, false, false}, {1, 2, 2, 2, 0, 0}},
        {{true, true, true, false, false, false}, {2, 3, 3, 3, 0, 0}},
    };
    for (size_t press = 0; press < std::size(want); ++press)
    {
        vehicle->ActivateGroup(20, 1);
        for (int32_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(parts[i]->m_on, want[press].on[i]) << "press " << press << " part " << i;
            EXPECT_EQ(parts[i]->m_presses, want[press].presses[i]) << "press " << press << " part " << i;
        }
    }
    EXPECT_TRUE(vehicle->IsGroupActive(20, 1));
    EXPECT_FALSE(vehicle->IsGroupActive(20, 2));
    parts[0]->m_groupKey = 7;
    EXPECT_TRUE(vehicle->IsKeyedGroupActive(20, 7, 1));
    EXPECT_FALSE(vehicle->IsKeyedGroupActive(20, 8, 1));
}

TEST_F(VehicleRun, TypeSixteenTogglesEveryPowerPartAndTypeOnePressesTheFarthestEarliestPart)
{
    ActivationPart* a = Switch(5, 0, 1, true);
    ActivationPart* b = Switch(5, 3, 1, false);
    ActivationPart* idle = Switch(5, 0, 1, false, false);
    for (ActivationPart* p : {a, b, idle})
        p->m_powerNeed = 1.0f;
    EXPECT_FALSE(vehicle->ArePoweredPartsActive()) << "b is off";
    vehicle->ActivateGroup(16, 2);
    EXPECT_TRUE(a->m_on && b->m_on);
    EXPECT_FALSE(idle->m_on) << "a part that cannot be activated is not switched";
    EXPECT_TRUE(vehicle->ArePoweredPartsActive());
    vehicle->ActivateGroup(16, 0);
    EXPECT_FALSE(a->m_on || b->m_on);
    EXPECT_EQ(a->m_presses + b->m_presses, 0) << "switched, not pressed";

    // The driver's component is centred at the origin; two lifts at equal distance, one at the centre.
    BasePart* driver = MakePart(10);
    vehicle->AddPart(driver);
    vehicle->m_driverPart = driver;
    driver->m_assignedIndex = 3;
    ActivationPart* centre = Switch(1, 0, 0, false);
    ActivationPart* first = Switch(1, 0, 0, false);
    ActivationPart* second = Switch(1, 0, 0, false);
    PoseOf(first).local = {2, 0, 0};
    PoseOf(second).local = {-2, 0, 0};
    vehicle->ActivateGroup(1, 3);
    EXPECT_EQ(first->m_presses, 1);
    EXPECT_EQ(second->m_presses + centre->m_presses, 0);
    // Type 9 presses only ready parts.
    ActivationPart* nine = Switch(9, 0, 0, false);
    PoseOf(nine).local = {5, 0, 0};
    auto* ready = rt::As<TypeNineBehaviour>(gametest::AddSibling(nine, rt::ClassOf<TypeNineBehaviour>()));
    ready->m_busy = true;
    vehicle->ActivateGroup(9, 0);
    EXPECT_EQ(nine->m_presses, 0);
    ready->m_busy = false;
    vehicle->ActivateGroup(9, 0);
    EXPECT_EQ(nine->m_presses, 1);
}

TEST_F(VehicleRun, ATouchThatAnObjectOfTheScreenTookPressesNothingWhicheverFingerItIs)
{
    // Pixel (50 x, 50 y) is the world point (x, y).
    gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_ScreenToWorldPoint>(
        [](Camera*, Vector3* screen, Vector3* out) {
            *out = Vector3{screen->x / 50.0f, screen->y / 50.0f, 0};
        });
    struct Restore
    {
        ~Restore()
        {
            gametest::PutBackBodies();
            GameBehaviour::s_currentCamera = nullptr;
            Singleton<InputLockRegistry>::s_instance = nullptr;
            gametest::Engine().touches.clear();
        }
    } restore;
    GameBehaviour::s_currentCamera = reinterpret_cast<Camera*>(gametest::Create<GameBehaviour>());
    auto* input = gametest::Create<InputLockRegistry>();
    input->Awake();
    Singleton<InputLockRegistry>::s_instance = input;
    InputLockRegistry::s_lockCount = 0;
    ActivationPart* part = Switch(5, 0, 0, false);
    part->m_interactionRadius = 0.5f;
    vehicle->m_isRunning = true;
    // Two fingers begin on the part in one frame; the records name each finger's slot and whether a
    // widget took it.
    struct Case
    {
        const char* name;
        int32_t slotFinger[2];
        bool slotTaken[2];
        int32_t presses;
    } cases[] = {
        {"neither taken", {3, 7}, {false, false}, 2},
        {"the first finger taken", {3, 7}, {true, false}, 1},
        {"the second finger taken", {3, 7}, {false, true}, 1},
        {"both taken", {3, 7}, {true, true}, 0},
        {"the fingers in swapped slots, the second taken", {7, 3}, {true, false}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            PointerRecord* record = input->m_targets->get_Item(slot);
            record->valid = true;
            record->fingerId = c.slotFinger[slot];
            record->overObject = c.slotTaken[slot];
        }
        Touch first{};
        first.m_FingerId = 3;
        first.m_Position = Vector2{5, 0};
        first.m_Phase = TouchPhase::Began;
        Touch second = first;
        second.m_FingerId = 7;
        gametest::Engine().touches = {first, second};
        part->m_presses = 0;
        vehicle->Update();
        EXPECT_EQ(part->m_presses, c.presses);
    }
}

TEST_F(VehicleRun, ButtonsCountStraightDirectionsOutsideTypeSixAndEnginesFollowTheirComponent)
{
    vehicle->AddActivatableCountWithUnits(6, 0, 1);
    vehicle->AddActivatableCountWithUnits(20, 5, 1);
    EXPECT_EQ(vehicle->CountActivationGroups(), 0);
    vehicle->AddActivatableCountWithUnits(20, 0, 1);
    vehicle->AddActivatableCountWithUnits(20, 3, 2);
    vehicle->AddActivatableCountWithUnits(21, 3, 1);
    EXPECT_EQ(vehicle->CountActivationGroups(), 3);

    ActivationPart* pump = Switch(20, 0, 1, false);
    pump->m_powerNeed = 1.0f;
    ActivationPart* engine = Switch(22, 0, 1, true, false);
    engine->m_enginePower = 2.0f;
    ActivationPart* otherEngine = Switch(22, 0, 1, true, false);
    otherEngine->m_enginePower = 2.0f;
    pump->m_assignedIndex = engine->m_assignedIndex = 1;
    otherEngine->m_assignedIndex = 2;
    vehicle->RefreshGroupState(1);
    EXPECT_FALSE(engine->m_on) << "no switchable part of the component is on";
    EXPECT_TRUE(otherEngine->m_on) << "another component";
    EXPECT_FALSE(vehicle->ComponentHasActivePowerPart(1));
    EXPECT_EQ(vehicle->ToggleComponentPowerParts(1), 1);
    EXPECT_TRUE(pump->m_on);
    vehicle->RefreshGroupState(1);
    EXPECT_TRUE(engine->m_on);
    EXPECT_TRUE(vehicle->ComponentHasActivePowerPart(1));
    vehicle->SwitchOffAll();
    EXPECT_FALSE(pump->m_on || engine->m_on || otherEngine->m_on);
}

// A rebuild finished at once (goals finish it before they read the components) recounts the
// activation buttons as the per-frame commit does, without waiting for an Update.
TEST_F(VehicleRun, ARebuildFinishedAtOnceRecountsTheActivationCounters)
{
    ActivationPart* oneShot = Switch(20, 1, 0, false);
    ActivationPart* motor = Switch(21, 0, 1, false);
    motor->m_powerNeed = 1.0f;
    vehicle->CountActivatableParts();
    ASSERT_TRUE(vehicle->HasActivatableCountNoUnits(20, 1));
    ASSERT_TRUE(vehicle->HasActivatableCountWithUnits(21, 0));

    // The one-shot part can no longer be activated and the motor now faces down.
    oneShot->m_switchable = false;
    motor->m_facing = 3;
    vehicle->StartComponentRebuild();
    vehicle->FinishComponentRebuild();
    EXPECT_EQ(vehicle->m_componentBuilder, nullptr);
    EXPECT_FALSE(vehicle->HasActivatableCountNoUnits(20, 1));
    EXPECT_FALSE(vehicle->HasActivatableCountWithUnits(21, 0));
    EXPECT_TRUE(vehicle->HasActivatableCountWithUnits(21, 3));
}

TEST_F(VehicleRun, OneTouchPressesTheFirstSuitablePartAndTheStillTimerCountsSlowFrames)
{
    vehicle->m_ignoreTouchLayer = 12;
    ActivationPart* holder = Switch(5, 0, 0, false);
    ActivationPart* ignored = Switch(5, 0, 0, false);
    ActivationPart* pressed = Switch(5, 0, 0, false);
    ActivationPart* later = Switch(5, 0, 0, false);
    for (ActivationPart* p : {holder, ignored, pressed, later})
        p->m_interactionRadius = 0.5f;
    holder->m_linkedPart = pressed;
    PoseOf(ignored).layer = 12;
    EXPECT_TRUE(vehicle->PressPartAt(Vector3{0.1f, 0, 0}));
    EXPECT_EQ(holder->m_presses + ignored->m_presses + later->m_presses, 0);
    EXPECT_EQ(pressed->m_presses, 1);
    EXPECT_FALSE(vehicle->PressPartAt(Vector3{3, 0, 0}));

    BasePart* driver = MakePart(10);
    Component* body = gametest::AddSibling(driver, rt::ClassOf<Rigidbody>());
    vehicle->m_driverPart = driver;
    gametest::Engine().deltaTime = 0.02f;
    vehicle->Update();
    EXPECT_EQ(vehicle->m_stillTime, 0.0f) << "the vehicle being built does nothing";
    vehicle->m_isRunning = true;
    g_velocities[gametest::NativeOf(body)] = {0.19f, 0, 0};
    for (int32_t i = 0; i < 3; ++i)
        vehicle->Update();
    EXPECT_NEAR(vehicle->m_stillTime, 0.06f, 1e-6f);
    EXPECT_FALSE(vehicle->IsStill());
    g_velocities[gametest::NativeOf(body)] = {0, 0.2f, 0};
    vehicle->Update();
    EXPECT_EQ(vehicle->m_stillTime, 0.0f);
}

TEST_F(VehicleRun, ValidityNeedsADriverAndOneClusterOfSupportersWhereTheLevelAsksAndIsCached)
{
    auto* level = gametest::Create<LevelManager>();
    GameBehaviour::s_levelController = level;
    auto put = [&](int32_t x, int32_t y, int32_t type, int32_t support)
    {
        auto* part = MakePart<ActivationPart>(type);
        part->m_support = support;
        vehicle->PlacePart(x, y, part, false);
        return part;
    };
    // Supporters at (0,0)-(1,0) and (3,0), apart; the driver above them does not support, so it joins
    // nothing; a supporter at (2,0) bridges the two.
    ActivationPart* supporters[] = {put(0, 0, 5, 1), put(1, 0, 5, 1), put(3, 0, 5, 1)};
    put(1, 1, 10, 0);
    struct Case
    {
        bool requiresSupport;
        bool bridged;
        bool valid;
    } cases[] = {{true, false, false}, {false, false, true}, {true, true, true}};
    for (const Case& c : cases)
    {
        if (c.bridged)
            put(2, 0, 5, 1);
        level->set_RequiresNeighbourSupport(c.requiresSupport);
        vehicle->m_validityDirty = true;
        EXPECT_EQ(vehicle->CheckValidity(), c.valid) << c.requiresSupport << c.bridged;
        for (ActivationPart* s : supporters)
            EXPECT_EQ(s->get_Initialized(), c.valid) << "supporters show their placement";
    }
    // Served from the cache: no part flag is touched and the requirement is not asked again.
    supporters[0]->set_Initialized(false);
    level->set_RequiresNeighbourSupport(false);
    EXPECT_TRUE(vehicle->CheckValidity());
    EXPECT_FALSE(supporters[0]->get_Initialized());
    // A new cell marks it dirty; without a driver nothing is valid.
    vehicle->RemovePartAt(1, 1);
    EXPECT_TRUE(vehicle->m_validityDirty);
    EXPECT_FALSE(vehicle->CheckValidity());
}

namespace
{
std::map<gametest::NativeObject*, std::string> g_tags;
Vector3 g_pointVelocity{};

// Contacts of parts: the flags and times they set, and the impact that fires once.
class VehicleContact : public VehicleRun
{
protected:
    void SetUp() override
    {
        VehicleRun::SetUp();
        g_tags.clear();
        g_pointVelocity = Vector3{0, 0, 0};
        s_colliders.clear();
        BasePart::s_lastDustTime = 0.0f;
        gametest::ReplaceBody<Id::ContactPoint_ColliderFromInstanceId>(
            [](int32_t id) -> Collider*
            {
                auto it = s_colliders.find(id);
                return it != s_colliders.end() ? it->second : nullptr;
            });
        Register<Id::GameObject_get_tag>(
            [](GameObject* g) -> rt::String*
            {
                auto it = g_tags.find(gametest::NativeOf(g));
                return rt::StringNew(it != g_tags.end() ? it->second.c_str() : "Untagged");
            });
        Register<Id::Rigidbody_INTERNAL_CALL_GetPointVelocity>([](Rigidbody*, Vector3*, Vector3* out)
                                                               { *out = g_pointVelocity; });
        // Slots that resolved an earlier body resolve again.
        for (Id id :
             {Id::GameObject_get_tag, Id::Rigidbody_INTERNAL_CALL_GetPointVelocity, Id::Time_get_time})
            TorvoEngine::icall::g_slots[static_cast<int>(id)].store(nullptr);
        m_savedLayers[0] = BasePart::s_groundLayer;
        m_savedLayers[1] = BasePart::s_secondLayer;
        BasePart::s_groundLayer = kGround;
        BasePart::s_secondLayer = kPlatform;
        gametest::Engine().time = 7.0f;
        m_part = MakePart(5);
        vehicle->AddPart(m_part);
        m_part->m_assignedIndex = 0;
        m_part->m_contraption = vehicle; // as the running copy's assembly sets it
        Register<Id::Time_get_time>([]() -> float { return gametest::Engine().time; });
        TorvoEngine::icall::g_slots[static_cast<int>(Id::Time_get_time)].store(nullptr);
        gametest::AddSibling(m_part, rt::ClassOf<Rigidbody>());
        auto* component = rt::NewObject<ConnectedComponent>();
        vehicle->m_connectedComponents->Add(component);
    }
    void TearDown() override
    {
        BasePart::s_groundLayer = m_savedLayers[0];
        BasePart::s_secondLayer = m_savedLayers[1];
        BasePart::s_lastDustTime = 0.0f;
        gametest::Engine().time = 0.0f;
        gametest::PutBackBodies();
        VehicleRun::TearDown();
    }
    // A contact with a new object on the layer, with the tag, moving by the normal (0, 1, 0); the
    // contact names the object's collider by an id the engine resolves.
    Collision* Touch(int32_t layer, const char* tag, BasePart* otherPart = nullptr)
    {
        Component* other =
            otherPart != nullptr ? static_cast<Component*>(otherPart) : gametest::Create<GameBehaviour>();
        g_poses[gametest::NativeOf(other->get_gameObject())].layer = layer;
        if (tag != nullptr)
            g_tags[gametest::NativeOf(other->get_gameObject())] = tag;
        auto* collision = rt::NewObject<Collision>();
        collision->m_Collider =
            static_cast<Collider*>(gametest::AddSibling(other, rt::ClassOf<BoxCollider>()));
        collision->m_Contacts = rt::NewArray<ContactPoint>(1);
        (*collision->m_Contacts)[0].m_Normal = Vector3{0, 1, 0};
        const int32_t id = static_cast<int32_t>(s_colliders.size()) + 1;
        s_colliders[id] = collision->m_Collider;
        (*collision->m_Contacts)[0].m_OtherColliderInstanceID = id;
        return collision;
    }
    static inline std::map<int32_t, Collider*> s_colliders;
    static constexpr int32_t kGround = 12, kPlatform = 13;
    BasePart* m_part = nullptr;
    int32_t m_savedLayers[2] = {-1, -1};
};
} // namespace

TEST_F(VehicleContact, TheGroundByLayerOrTagSetsTheFlagsAndOnlyAPartOnTheDriversComponentStampsTheVehicle)
{
    struct Case
    {
        const char* name;
        int32_t layer;
        const char* tag;
        bool onCore;
        bool touching, vehicleContact, rolling;
    };
    const Case cases[] = {
        {"ground layer, on the driver's component", kGround, nullptr, true, true, true, false},
        {"ground tag, off the driver's component", 0, BasePart::kGroundTag, false, true, false, false},
        {"a roll surface", 0, BasePart::kRollSurfaceTag, true, false, false, true},
        {"anything else", kPlatform, nullptr, true, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_part->m_touchingGround = false;
        m_part->m_touchingRollSurface = false;
        m_part->m_lastContactTime = 0.0f;
        vehicle->set_AttachedGroundContact(false);
        vehicle->m_coreComponents->Clear();
        if (c.onCore)
            vehicle->m_coreComponents->Add(0);
        m_part->OnCollisionEnter(Touch(c.layer, c.tag));
        EXPECT_EQ(m_part->m_touchingGround, c.touching);
        EXPECT_EQ(vehicle->get_AttachedGroundContact(), c.vehicleContact);
        EXPECT_EQ(m_part->m_lastContactTime, c.vehicleContact ? 7.0f : 0.0f);
        EXPECT_EQ(m_part->m_touchingRollSurface, c.rolling);
    }
    // Leaving: the ground clears the touching flag, a platform the rolling flag.
    m_part->m_touchingGround = true;
    m_part->m_touchingRollSurface = true;
    m_part->OnCollisionExit(Touch(kPlatform, nullptr));
    EXPECT_TRUE(m_part->m_touchingGround);
    EXPECT_FALSE(m_part->m_touchingRollSurface);
    m_part->OnCollisionExit(Touch(0, BasePart::kGroundTag));
    EXPECT_FALSE(m_part->m_touchingGround);
    // Staying on a platform stamps the part and its component; other objects do not.
    gametest::Engine().time = 9.0f;
    m_part->OnCollisionStay(Touch(0, nullptr));
    EXPECT_EQ(m_part->m_lastContactTime, 0.0f);
    m_part->OnCollisionStay(Touch(kPlatform, nullptr));
    EXPECT_EQ(m_part->m_lastContactTime, 9.0f);
    EXPECT_EQ(vehicle->GetComponentContactTime(0), 9.0f);
}

// The impact test follows the dust: it runs only for a contact that raised dust (the dust window
// has passed and a dust-tagged collider was touched), measures the speed at that contact, and fires
// once; parts of one component never report each other.
TEST_F(VehicleContact, AnImpactIsTestedAtTheContactThatRaisedDustAndFiresOnce)
{
    enum class Contact
    {
        Dusty,
        Plain,
        PlainThenDusty, // two contacts: a plain one first, along x, then the dusty one along y
        DustyNeighbour, // a dust-tagged part of the same component
    };
    const struct
    {
        const char* name;
        Contact contact;
        float sinceLastDust;
        Vector3 velocity;
        float threshold;
        bool reportedBefore;
        bool fired;
    } cases[] = {
        {"a dusty contact faster than the threshold", Contact::Dusty, 1.0f, {0, 9, 0}, 3.0f, false, true},
        {"within the dust window", Contact::Dusty, 0.1f, {0, 9, 0}, 3.0f, false, false},
        {"a contact without dust", Contact::Plain, 1.0f, {0, 9, 0}, 3.0f, false, false},
        {"slower along the normal", Contact::Dusty, 1.0f, {5, 2, 0}, 3.0f, false, false},
        {"measured at the dusty contact", Contact::PlainThenDusty, 1.0f, {0, 9, 0}, 3.0f, false, true},
        {"a part of the same component", Contact::DustyNeighbour, 1.0f, {0, 9, 0}, 3.0f, false, false},
        {"a threshold of 0 turns impacts off", Contact::Dusty, 1.0f, {0, 9, 0}, 0.0f, false, false},
        {"already reported", Contact::Dusty, 1.0f, {0, 9, 0}, 3.0f, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_part->m_impactThreshold = c.threshold;
        m_part->m_impactReported = c.reportedBefore;
        BasePart::s_lastDustTime = gametest::Engine().time - c.sinceLastDust;
        g_pointVelocity = c.velocity;
        Collision* collision = nullptr;
        switch (c.contact)
        {
        case Contact::Dusty:
            collision = Touch(0, BasePart::kDustTag);
            break;
        case Contact::Plain:
            collision = Touch(0, nullptr);
            break;
        case Contact::PlainThenDusty:
        {
            collision = Touch(0, nullptr);
            Collision* dusty = Touch(0, BasePart::kDustTag);
            ContactPoint plain = (*collision->m_Contacts)[0];
            plain.m_Normal = Vector3{1, 0, 0};
            collision->m_Contacts = rt::NewArray<ContactPoint>(2);
            (*collision->m_Contacts)[0] = plain;
            (*collision->m_Contacts)[1] = (*dusty->m_Contacts)[0];
            break;
        }
        case Contact::DustyNeighbour:
        {
            BasePart* neighbour = MakePart(5);
            neighbour->m_assignedIndex = 0;
            collision = Touch(0, BasePart::kDustTag, neighbour);
            break;
        }
        }
        const float before = BasePart::s_lastDustTime;
        m_part->OnCollisionEnter(collision);
        EXPECT_EQ(m_part->m_impactReported, c.fired);
        const bool dust =
            c.contact != Contact::Plain && c.contact != Contact::DustyNeighbour && c.sinceLastDust > 0.25f;
        EXPECT_EQ(BasePart::s_lastDustTime != before, dust) << "the dust window restarts with the dust";
    }
    // A part without a body raises no dust and has no impact speed.
    BasePart* bodiless = MakePart(5);
    bodiless->m_impactThreshold = 1.0f;
    BasePart::s_lastDustTime = 0.0f;
    bodiless->OnCollisionEnter(Touch(0, BasePart::kDustTag));
    EXPECT_FALSE(bodiless->m_impactReported);
}

TEST_F(VehicleRun, DetachedPartsCountBreakagesInTheLevelModeAndReportEachAchievementAtItsThreshold)
{
    gametest::FreshProgressFolder();
    auto* progress = gametest::Create<GameProgress>();
    progress->Awake();
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    const int32_t thresholds[] = {1, 2, 5};
    for (int i = 0; i < 3; ++i)
        achievements.Define(BasePart::kBreakageAchievements[i], thresholds[i]);
    auto reported = [&](int i) { return achievements.Progress(BasePart::kBreakageAchievements[i]) == 100.0; };
    auto count = []
    { return GameProgress::GetInt(rt::StringNew(BasePart::kBreakageCounterKey), 0, 1, nullptr); };
    BasePart* part = MakePart(5);
    // Outside the level mode nothing counts.
    session->m_mode = 2;
    part->Detach(false);
    EXPECT_EQ(count(), 0);
    session->m_mode = 4;
    part->Detach(false);
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(reported(0));
    EXPECT_FALSE(reported(1));
    part->Detach(true);
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(reported(1));
    EXPECT_FALSE(reported(2)) << "five breakages for the third";
    gametest::RemoveAchievements();
    Singleton<GameSession>::s_instance = nullptr;
    progress->OnDestroy();
}

TEST_F(Vehicle, ALevelThatHidesDriversMovesAHeldDriverToTheHiddenLayerAtAssembly)
{
    constexpr int32_t kHidden = 11;
    Register<Id::LayerMask_NameToLayer>(
        [](rt::String* name) -> int32_t
        {
            const std::string n = rt::StringToUtf8(name);
            return n == vehicle::physics::kBuildingLayer  ? 8
                   : n == vehicle::physics::kVehicleLayer ? 9
                   : n == Contraption::kHiddenDriverLayer ? kHidden
                                                          : -1;
        });
    // The call's slot may hold the earlier body: it resolves again.
    TorvoEngine::icall::g_slots[static_cast<int>(Id::LayerMask_NameToLayer)].store(nullptr);
    auto* level = gametest::Create<LevelManager>();
    GameBehaviour::s_levelController = level;
    struct Case
    {
        bool levelHides, held;
        bool hidden;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases)
    {
        gametest::ResetEngine();
        vehicle = gametest::Create<Contraption>();
        vehicle->Awake();
        gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
        level = gametest::Create<LevelManager>();
        GameBehaviour::s_levelController = level;
        level->m_flagC = c.levelHides;
        BasePart* driver = MakePart(10);
        vehicle->PlacePart(0, 0, driver, false);
        if (c.held)
            driver->m_linkedBy = MakePart(5);
        vehicle->AssembleForRun();
        EXPECT_EQ(driver->get_gameObject()->get_layer() == kHidden, c.hidden) << c.levelHides << c.held;
    }
    GameBehaviour::s_levelController = nullptr;
    RegisterVehicleBodies();
    TorvoEngine::icall::g_slots[static_cast<int>(Id::LayerMask_NameToLayer)].store(nullptr);
}

namespace
{
// The parts' sounds: the game data's lists of sound prefabs, the audio manager placing them, the
// random pick fixed to the first entry and released sounds kept alive for the checks.
class VehicleSound : public VehicleContact
{
protected:
    void SetUp() override
    {
        VehicleContact::SetUp();
        Keep<Id::Random_RandomRangeInt>([](int32_t, int32_t) -> int32_t { return 0; });
        Keep<Id::Object_Destroy>(
            [](Object* o, float delay)
            {
                if (delay <= 0.0f)
                    gametest::Destroy(o);
            });
        Keep<Id::Transform_INTERNAL_set_position>([](Transform* t, Vector3* v) { PoseOf(t).local = *v; });
        Keep<Id::Object_Internal_CloneSingleWithParent>(
            [](Object* original, Transform* parent, bool) -> Object*
            {
                auto* clone = rt::As<GameObject>(
                    Object::Internal_InstantiateSingle(original, Vector3{}, Quaternion{0, 0, 0, 1}));
                gametest::NativeOf(clone)->parent =
                    parent != nullptr ? rt::GCHandleNew(parent->get_gameObject()) : 0;
                return clone;
            });
        m_audio = gametest::Create<AudioManager>();
        AudioManager::s_instance = m_audio;
        m_data = gametest::Create<GameData>();
        GameBehaviour::s_gameData = m_data;
        m_data->m_impactLightA = List("LightA");
        m_data->m_impactHeavyA = List("HeavyA");
        m_data->m_impactLightB = List("LightB");
        m_data->m_impactHeavyB = List("HeavyB");
        m_data->m_detachSoundsA = List("DetachA");
        m_data->m_detachSoundsB = List("DetachB");
        m_data->m_rollingSounds = List("Rolling");
    }
    void TearDown() override
    {
        AudioManager::s_instance = nullptr;
        GameBehaviour::s_gameData = nullptr;
        for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it)
            if (it->second != nullptr)
                rt::RegisterInternalCall(it->first, it->second);
        for (auto& slot : TorvoEngine::icall::g_slots)
            slot.store(nullptr);
        VehicleContact::TearDown();
    }
    template <Id I> void Keep(TorvoEngine::icall::FnPtr<I> body)
    {
        const char* name = TorvoEngine::icall::Traits<I>::kName;
        m_kept.push_back({name, rt::LookupInternalCall(name)});
        Register<I>(body);
        TorvoEngine::icall::g_slots[static_cast<int>(I)].store(nullptr);
    }
    static rt::List<GameObject*>* List(const char* name)
    {
        GameObject* prefab = gametest::Create<GameBehaviour>()->get_gameObject();
        prefab->set_name(rt::StringNew(name));
        auto* list = rt::NewList<GameObject*>();
        list->Add(prefab);
        return list;
    }
    // The names of the sounds placed so far, in order.
    std::vector<std::string> Placed()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < m_audio->m_positionedSources->get_Count(); ++i)
            names.push_back(rt::StringToUtf8(m_audio->m_positionedSources->get_Item(i)->get_name()));
        return names;
    }
    AudioManager* m_audio = nullptr;
    GameData* m_data = nullptr;
    std::vector<std::pair<const char*, const void*>> m_kept;
};
} // namespace

TEST_F(VehicleSound, AnImpactPlaysItsMaterialsLightOrHeavyListByTheStrongestContactPush)
{
    struct Case
    {
        int32_t material;
        Vector3 relative;
        const char* sound; // null: nothing plays
        float volume;
    };
    const Case cases[] = {
        {1, Vector3{0, 2.4f, 0}, nullptr, 0.0f}, // slower than 2.5
        {1, Vector3{3, 3, 0}, "OneShot_LightA", 0.125f},
        {2, Vector3{0, 4, 0}, "OneShot_LightB", 0.25f},
        {1, Vector3{0, 9, 0}, "OneShot_HeavyA", 1.0f},
        {2, Vector3{0, 9, 0}, "OneShot_HeavyB", 1.0f},
        {1, Vector3{20, 2, 0}, nullptr, 0.0f}, // fast, but a push of 2 along the normal
        {0, Vector3{0, 9, 0}, nullptr, 0.0f},  // no sounds of its own
    };
    auto& engine = gametest::Engine();
    for (const Case& c : cases)
    {
        m_audio->m_positionedSources->Clear();
        // Each case a second later than the last: no repeat guard between cases.
        engine.realtime += 1.0f;
        m_part->m_materialClass = c.material;
        Collision* collision = Touch(0, nullptr);
        collision->m_RelativeVelocity = c.relative;
        (*collision->m_Contacts)[0].m_Point = Vector3{4, 5, 0};
        m_part->OnCollisionEnter(collision);
        const std::vector<std::string> placed = Placed();
        ASSERT_EQ(placed.size(), c.sound != nullptr ? 1u : 0u) << c.material << " " << c.relative.y;
        if (c.sound == nullptr)
            continue;
        GameObject* source = m_audio->m_positionedSources->get_Item(0);
        EXPECT_EQ(placed[0], c.sound);
        EXPECT_EQ(source->get_transform()->get_position().x, 4.0f) << "at the contact's point";
        EXPECT_FLOAT_EQ(m_audio->GetSourceVolume(source), c.volume);
    }
    // A part of the same component makes no sound.
    engine.realtime += 1.0f;
    m_audio->m_positionedSources->Clear();
    BasePart* neighbour = MakePart(5);
    neighbour->m_assignedIndex = 0;
    Collision* collision = Touch(0, nullptr, neighbour);
    collision->m_RelativeVelocity = Vector3{0, 9, 0};
    m_part->m_materialClass = 1;
    m_part->OnCollisionEnter(collision);
    EXPECT_TRUE(Placed().empty());
}

// An engine part plays the third impact set whatever its material class: the one list serves light
// and heavy impacts, and its pushes count 1.5 times.
TEST_F(VehicleSound, AnEnginePartPlaysTheThirdImpactSetWithItsPushesCountedOneAndAHalfTimes)
{
    m_data->m_impactSoundsC = List("Third");
    auto* engine = MakePart<EnginePart>(16);
    vehicle->AddPart(engine);
    engine->m_assignedIndex = 0;
    struct Case
    {
        int32_t material;
        float push; // along the contact normal; the relative speed is at least 2.5
        bool plays;
        float volume;
    };
    const Case cases[] = {
        {0, 2.0f, true, 0.125f}, // 3 counted: the light end, where a plain part plays nothing
        {1, 4.0f, true, 0.5f},   // 6 counted, not class 1's light list
        {2, 6.0f, true, 1.0f},   // 9 counted: the heavy end, from the same list
        {1, 1.5f, false, 0.0f},  // 2.25 counted: below the light end
    };
    for (const Case& c : cases)
    {
        gametest::Engine().realtime += 1.0f;
        m_audio->m_positionedSources->Clear();
        engine->m_materialClass = c.material;
        Collision* collision = Touch(0, nullptr);
        collision->m_RelativeVelocity = Vector3{3, c.push, 0};
        engine->PlayImpactSound(engine, collision);
        const std::vector<std::string> placed = Placed();
        ASSERT_EQ(placed.size(), c.plays ? 1u : 0u) << c.material << " " << c.push;
        if (!c.plays)
            continue;
        EXPECT_EQ(placed[0], "OneShot_Third");
        EXPECT_FLOAT_EQ(m_audio->GetSourceVolume(m_audio->m_positionedSources->get_Item(0)), c.volume);
    }
    // Without a third set the engine part is silent; it does not fall back to its class's lists.
    m_data->m_impactSoundsC = nullptr;
    gametest::Engine().realtime += 1.0f;
    m_audio->m_positionedSources->Clear();
    engine->m_materialClass = 1;
    Collision* collision = Touch(0, nullptr);
    collision->m_RelativeVelocity = Vector3{0, 9, 0};
    engine->PlayImpactSound(engine, collision);
    EXPECT_TRUE(Placed().empty());
}

TEST_F(VehicleSound, ADetachingPartPlaysItsMaterialsDetachSoundAtItsPlace)
{
    for (const auto& [material, sound] : std::vector<std::pair<int32_t, std::string>>{
             {1, "OneShot_DetachA"}, {2, "OneShot_DetachB"}, {3, ""}})
    {
        gametest::Engine().realtime += 1.0f;
        m_audio->m_positionedSources->Clear();
        m_part->m_materialClass = material;
        m_part->Detach(true);
        EXPECT_EQ(Placed(), sound.empty() ? std::vector<std::string>{} : std::vector<std::string>{sound})
            << material;
        m_part->Detach(false);
        EXPECT_EQ(Placed().size(), sound.empty() ? 0u : 1u) << "without effects nothing more plays";
    }
}

// Each power-up plays its sound when it is switched on; repeats, switching off and a boost whose
// factor already is the game data's play nothing.
TEST_F(VehicleSound, PowerUpsPlayTheirSoundOnlyWhenSwitchedOn)
{
    static gametest::NativeObject native;
    auto clip = []
    {
        auto* made = static_cast<AudioClip*>(rt::ObjectNew(rt::ClassOf<AudioClip>()));
        made->m_NativePtr = &native;
        return made;
    };
    m_data->m_glueSound = clip();
    m_data->m_boostSound = clip();
    m_data->m_coreComponentSound = clip();
    m_data->m_coreAttachmentSound = clip();
    Contraption* v = vehicle;
    const struct
    {
        const char* step;
        void (*run)(Contraption*);
        Object* played; // the one sound the step adds (null: none)
    } steps[] = {
        {"glue added", [](Contraption* c) { c->ApplyGlue(2); }, m_data->m_glueSound},
        {"glue again with another kind", [](Contraption* c) { c->ApplyGlue(3); }, nullptr},
        {"boost on", [](Contraption* c) { c->SetBoostEnabled(true); }, m_data->m_boostSound},
        {"boost on again", [](Contraption* c) { c->SetBoostEnabled(true); }, nullptr},
        {"boost applied at the data's factor", [](Contraption* c) { c->ApplyBoost(); }, nullptr},
        {"boost off", [](Contraption* c) { c->SetBoostEnabled(false); }, nullptr},
        {"core component on", [](Contraption* c) { c->SetCoreComponentEnabled(true); },
         m_data->m_coreComponentSound},
        {"core component off", [](Contraption* c) { c->SetCoreComponentEnabled(false); }, nullptr},
        {"core attachment on", [](Contraption* c) { c->SetCoreAttachmentEnabled(true); },
         m_data->m_coreAttachmentSound},
        {"core attachment on again", [](Contraption* c) { c->SetCoreAttachmentEnabled(true); }, nullptr},
        {"core attachment off", [](Contraption* c) { c->SetCoreAttachmentEnabled(false); }, nullptr},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        const int32_t before = m_audio->m_played == nullptr ? 0 : m_audio->m_played->get_Count();
        s.run(v);
        const int32_t after = m_audio->m_played == nullptr ? 0 : m_audio->m_played->get_Count();
        ASSERT_EQ(after - before, s.played != nullptr ? 1 : 0);
        if (s.played != nullptr)
        {
            EXPECT_EQ(static_cast<Object*>(m_audio->m_played->get_Item(after - 1)), s.played);
        }
    }
}

TEST_F(VehicleSound, TheRollingLoopRisesWithSpeedOnARollSurfaceAndFadesAfterTheLastContact)
{
    auto* body = m_part->GetComponent<Rigidbody>();
    auto& engine = gametest::Engine();
    struct Frame
    {
        bool rolling;
        float speed;
        float sinceContact;
        float volume;
    };
    const Frame frames[] = {
        {true, 5.0f, 0.0f, 0.125f},   {true, 40.0f, 0.0f, 0.25f}, {true, 0.5f, 0.0f, 0.25f},
        {false, 5.0f, 0.15f, 0.125f}, {false, 5.0f, 0.3f, 0.0f},  {false, 5.0f, 0.45f, 0.0f},
    };
    EXPECT_EQ(m_part->get_RollingVolume(), 0.0f);
    m_part->m_lastContactTime = 7.0f;
    for (const Frame& f : frames)
    {
        m_part->m_touchingRollSurface = f.rolling;
        g_velocities[gametest::NativeOf(body)] = Vector3{f.speed, 0, 0};
        engine.time = 7.0f + f.sinceContact;
        m_part->Update();
        EXPECT_NEAR(m_part->get_RollingVolume(), f.volume, 1e-6f)
            << "rolling " << f.rolling << " speed " << f.speed << " after " << f.sinceContact;
    }
    EXPECT_EQ(m_audio->m_positionedSources->get_Count(), 1) << "one loop, started once";
    EXPECT_EQ(rt::StringToUtf8(m_audio->m_positionedSources->get_Item(0)->get_name()),
              std::string(AudioManager::kOneShotPrefix) + "Rolling");
}

namespace
{
// The parts' effects: the level's effect pools with the game data's dust and detach prefabs (particle
// systems), clones that keep the place and rotation they were made with, and Random.Range drawn from
// the seeded state as the player draws it.
class VehicleEffects : public VehicleSound
{
protected:
    void SetUp() override
    {
        VehicleSound::SetUp();
        Keep<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
            [](Object*, Vector3* position, Quaternion* rotation) -> Object*
            {
                GameObject* clone = gametest::Create<ParticleSystem>()->get_gameObject();
                gametest::NativeOf(clone)->position = *position;
                gametest::NativeOf(clone)->rotation = *rotation;
                return clone;
            });
        Keep<Id::Random_Range>(
            [](float min, float max) -> float
            {
                const float f = Random::get_value();
                return f * min + (1.0f - f) * max;
            });
        TorvoEngine::icall::g_slots[static_cast<int>(Id::Quaternion_INTERNAL_CALL_AngleAxis)].store(nullptr);
        m_data->m_dustEffect = gametest::Create<ParticleSystem>()->get_gameObject();
        m_data->m_detachEffectCore = gametest::Create<ParticleSystem>()->get_gameObject();
        m_data->m_detachEffect = gametest::Create<ParticleSystem>()->get_gameObject();
        NewEffectManager();
    }
    void TearDown() override
    {
        GameBehaviour::s_effectManager = nullptr;
        VehicleSound::TearDown();
    }
    void NewEffectManager()
    {
        m_effects = gametest::Create<EffectManager>();
        GameBehaviour::s_effectManager = m_effects;
    }
    EffectPool* PoolOf(GameObject* prefab)
    {
        return m_effects->GetPool(prefab->GetComponent<ParticleSystem>());
    }
    EffectManager* m_effects = nullptr;
};
} // namespace

TEST_F(VehicleEffects, DustRisesFromDustTaggedContactsOfPartsWithBodiesAtMostOnceAQuarterSecond)
{
    struct Hit
    {
        float after; // seconds after the first strike
        const char* tag;
        bool body;
    };
    struct Case
    {
        const char* name;
        std::vector<Hit> strikes; // each by another part
        int dust;
    };
    const char* dust = BasePart::kDustTag;
    const Case cases[] = {
        {"two strikes 0.2 s apart", {{0.0f, dust, true}, {0.2f, dust, true}}, 1},
        {"two strikes 0.3 s apart", {{0.0f, dust, true}, {0.3f, dust, true}}, 2},
        {"an untagged object", {{0.0f, nullptr, true}}, 0},
        {"an untagged object holds no dust back",
         {{0.0f, BasePart::kGroundTag, true}, {0.1f, dust, true}},
         1},
        {"a part without a body", {{0.0f, dust, false}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BasePart::s_lastDustTime = 0.0f;
        NewEffectManager();
        for (const Hit& s : c.strikes)
        {
            BasePart* part = MakePart(5);
            if (s.body)
                gametest::AddSibling(part, rt::ClassOf<Rigidbody>());
            PoseOf(part).local = Vector3{2, 1, 0};
            gametest::Engine().time = 7.0f + s.after;
            part->OnCollisionEnter(Touch(0, s.tag));
        }
        EffectPool* pool = PoolOf(m_data->m_dustEffect);
        ASSERT_EQ(pool->m_active->get_Count(), c.dust);
        if (c.dust == 0)
            continue;
        const Vector3 at = gametest::NativeOf(pool->m_active->Peek()->get_gameObject())->position;
        EXPECT_EQ(at.x, 2.0f);
        EXPECT_EQ(at.y, 1.0f);
        EXPECT_EQ(at.z, -1.0f) << "one unit in front of the part";
    }
}

TEST_F(VehicleEffects, ADetachEffectTurnsAboutForwardByTheSeededDrawWithinThirtyDegrees)
{
    // The draws of the seed, in order: five new instances, then one reused after a frame.
    constexpr int kNew = 5;
    Random::InitState(55);
    float drawn[kNew + 1];
    for (float& angle : drawn)
        angle = Random::Range(-30.0f, 30.0f);
    Random::InitState(55);
    auto angleOf = [](ParticleSystem* system)
    {
        const Quaternion q = gametest::NativeOf(system->get_gameObject())->rotation;
        EXPECT_NEAR(q.x, 0.0f, 1e-6f) << "about forward only";
        EXPECT_NEAR(q.y, 0.0f, 1e-6f) << "about forward only";
        return 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f;
    };
    for (int i = 0; i < kNew; ++i)
        m_part->Detach(true);
    EffectPool* pool = PoolOf(m_data->m_detachEffectCore); // a frame part's
    ASSERT_EQ(pool->m_active->get_Count(), kNew);
    float low = 30.0f, high = -30.0f;
    for (int i = 0; i < kNew; ++i)
    {
        ParticleSystem* system = pool->m_active->Dequeue();
        pool->m_active->Enqueue(system);
        const float angle = angleOf(system);
        EXPECT_NEAR(angle, drawn[i], 1e-3f) << i;
        EXPECT_LE(std::fabs(angle), 30.0f + 1e-3f) << i;
        low = std::min(low, angle);
        high = std::max(high, angle);
    }
    EXPECT_GT(high - low, 1.0f) << "each detach draws its own angle";
    // The oldest instance has finished: the next detach reuses it, turned to its own angle.
    ParticleSystem* oldest = pool->m_active->Peek();
    m_effects->Update();
    m_part->Detach(true);
    EXPECT_EQ(pool->m_active->get_Count(), kNew);
    EXPECT_NEAR(angleOf(oldest), drawn[kNew], 1e-3f);
    // Parts other than drivers and frames play the general effect.
    BasePart* other = MakePart(22);
    other->m_contraption = vehicle;
    other->Detach(true);
    EXPECT_EQ(PoolOf(m_data->m_detachEffect)->m_active->get_Count(), 1);
}
