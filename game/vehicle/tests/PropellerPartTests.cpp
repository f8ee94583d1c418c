// The propeller part on the game's test engine: the power law, the switch and its group refresh, the
// blade's spin-down, the thrust's speed limit, the ground effect's ray, the type-22 brake, the rotor's
// lift direction and angular drag, the facing and joint strength, the neighbour-support rule, and a
// touch of the running vehicle switching it on. Bodies record the forces they are given; the ray
// answers a configured hit.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelManager.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/PropellerPart.h"
#include "platform/runtime/ClassBuilder.h"

namespace propeller_tests
{
using namespace TorvoEngine;
using TorvoEngine::icall::Id;
using TorvoEngine::icall::Register;

struct AppliedForce
{
    Vector3 force, position;
    ForceMode mode;
};
struct RayCast
{
    Vector3 origin, direction;
    float maxDistance;
    int32_t layerMask;
};

// What the bodies and transforms of the test engine hold beyond the shared native record.
std::map<gametest::NativeObject*, Quaternion> g_rotations;             // game objects: world = local rotation
std::map<gametest::NativeObject*, float> g_angularDrags;               // rigid bodies
std::map<gametest::NativeObject*, std::vector<AppliedForce>> g_forces; // rigid bodies
std::vector<RayCast> g_rays;
bool g_rayHits = false;
float g_rayDistance = 0.0f;

Quaternion RotationOf(Component* c)
{
    auto found = g_rotations.find(gametest::NativeOf(c->get_gameObject()));
    return found != g_rotations.end() ? found->second : Quaternion::get_identity();
}

void ClearCallSlots()
{
    for (auto& slot : TorvoEngine::icall::g_slots)
        slot.store(nullptr);
}

void RegisterPropellerBodies()
{
    // The test engine's own bodies first: suites before this one may have replaced some of them.
    gametest::RegisterTestBodies();
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_position>(
        [](Transform* t, Vector3* v) { *v = gametest::NativeOf(t->get_gameObject())->position; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_position>(
        [](Transform* t, Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localRotation>([](Transform* t, Quaternion* q)
                                                                    { *q = RotationOf(t); });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>(
        [](Transform* t, Quaternion* q) { g_rotations[gametest::NativeOf(t->get_gameObject())] = *q; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_rotation>(
        [](Transform* t, Quaternion* q) { g_rotations[gametest::NativeOf(t->get_gameObject())] = *q; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_CALL_TransformDirection>(
        [](Transform* t, Vector3* d, Vector3* out) { *out = RotationOf(t) * *d; });
    gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_AngleAxis>(
        [](float angle, Vector3* axis, Quaternion* out)
        {
            const float half = angle * 3.14159265f / 360.0f;
            *out = Quaternion{axis->x * std::sin(half), axis->y * std::sin(half), axis->z * std::sin(half),
                              std::cos(half)};
        });
    gametest::ReplaceBody<Id::Rigidbody_INTERNAL_get_velocity>([](Rigidbody* r, Vector3* v)
                                                               { *v = gametest::NativeOf(r)->velocity; });
    gametest::ReplaceBody<Id::Rigidbody_set_angularDrag>([](Rigidbody* r, float v)
                                                         { g_angularDrags[gametest::NativeOf(r)] = v; });
    gametest::ReplaceBody<Id::Rigidbody_INTERNAL_CALL_AddForceAtPosition>(
        [](Rigidbody* r, Vector3* force, Vector3* position, ForceMode mode) {
            g_forces[gametest::NativeOf(r)].push_back(AppliedForce{*force, *position, mode});
        });
    gametest::ReplaceBody<Id::Physics_INTERNAL_CALL_Internal_Raycast>(
        [](Vector3* origin, Vector3* direction, RaycastHit* hit, float maxDistance, int32_t mask,
           QueryTriggerInteraction) -> int32_t
        {
            g_rays.push_back(RayCast{*origin, *direction, maxDistance, mask});
            if (g_rayHits)
                hit->m_Distance = g_rayDistance;
            return g_rayHits;
        });
    gametest::ReplaceBody<Id::GameObject_get_layer>([](GameObject*) -> int32_t { return 0; });
    gametest::ReplaceBody<Id::LayerMask_NameToLayer>([](rt::String*) -> int32_t { return -1; });
    gametest::ReplaceBody<Id::Behaviour_set_enabled>([](Behaviour* b, bool on)
                                                     { gametest::NativeOf(b)->enabled = on; });
    gametest::ReplaceBody<Id::Behaviour_get_enabled>([](Behaviour* b) -> bool
                                                     { return gametest::NativeOf(b)->enabled; });
    ClearCallSlots();
}

// A neighbour standing for the vehicle's other parts: the support it offers and, as a power source
// (m_enginePower > 0), the switch its component's group refresh gives it.
struct NeighbourPart : BasePart
{
    bool m_on;
    int32_t m_support;
    void SetPoweredOverride(bool on) { m_on = on; }
    int32_t GetNeighbourSupportOverride() { return m_support; }
};

void RegisterPropellerTestClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<NeighbourPart, BasePart>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                              "PropellerNeighbourPart")
        .TORVO_RT_FIELD(NeighbourPart, m_on)
        .TORVO_RT_FIELD(NeighbourPart, m_support)
        .method<&NeighbourPart::SetPoweredOverride>("SetPowered", V)
        .method<&NeighbourPart::GetNeighbourSupportOverride>("GetNeighbourSupport", V);
}

// A propeller of a given part type on a body, with its blade on a game object of its own, owned by a
// running vehicle whose one component holds it (power factor by the component's engine power and
// demand); no level controller, so presses are allowed.
class Propeller : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterPropellerBodies();
        RegisterPropellerTestClasses();
    }
    static void TearDownTestSuite() { gametest::PutBackBodies(); }
    void SetUp() override
    {
        gametest::ResetEngine();
        g_rotations.clear();
        g_angularDrags.clear();
        g_forces.clear();
        g_rays.clear();
        g_rayHits = false;
        GameBehaviour::s_levelController = nullptr;
        vehicle = gametest::Create<Contraption>();
        vehicle->Awake();
        vehicle->m_isRunning = true;
    }
    void TearDown() override
    {
        GameBehaviour::s_levelController = nullptr;
        GameBehaviour::s_currentCamera = nullptr;
    }
    PropellerPart* Make(int32_t type, int32_t direction = vehicle::kDirRight, bool rotor = false)
    {
        auto* part = gametest::Create<PropellerPart>();
        part->m_partType = type;
        part->m_directionIndex = direction;
        part->m_isRotor = rotor;
        part->m_baseForce = 10.0f;
        part->m_baseMaxSpeed = 2.0f;
        part->m_powerNeed = 1.0f;
        part->m_jointStrength = 1;
        body = static_cast<Rigidbody*>(gametest::AddSibling(part, rt::ClassOf<Rigidbody>()));
        auto* blade = gametest::Create<PropellerIdleMarker>(); // any component stands for the blade
        part->m_blade = blade->get_transform();
        part->m_contraption = vehicle;
        part->m_assignedIndex = 0;
        vehicle->AddPart(part);
        return part;
    }
    // The vehicle's one component: engine power over demand gives the power factor.
    void Component(float enginePower, float demand)
    {
        auto* c = rt::New<ConnectedComponent>();
        c->enginePower = enginePower;
        c->powerDemand = demand;
        c->partsOfType23 = rt::NewObject<rt::List<BasePart*>>();
        vehicle->m_connectedComponents->Clear();
        vehicle->m_connectedComponents->Add(c);
    }
    void SetVelocity(Vector3 v) { gametest::NativeOf(body)->velocity = v; }
    std::vector<AppliedForce>& Forces() { return g_forces[gametest::NativeOf(body)]; }
    float AngularDrag()
    {
        auto found = g_angularDrags.find(gametest::NativeOf(body));
        return found != g_angularDrags.end() ? found->second : -1.0f;
    }

    Contraption* vehicle = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(Propeller, ThePowerFactorScalesForceTopSpeedAndSpinAndAboveOneCountsToTheThreeQuarters)
{
    struct Case
    {
        float factor, wantFactor, wantSpin;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},
        {0.5f, 0.5f, 1200.0f},
        {1.0f, 1.0f, 1700.0f},
        {4.0f, std::pow(4.0f, 0.75f), 1000.0f * std::pow(4.0f, 0.75f) + 700.0f},
    };
    PropellerPart* p = Make(22);
    for (const Case& c : cases)
    {
        p->m_bladeAngle = 33.0f;
        p->ApplyPowerFactor(c.factor);
        EXPECT_FLOAT_EQ(p->m_powerFactor, c.wantFactor) << c.factor;
        EXPECT_FLOAT_EQ(p->m_force, 10.0f * c.wantFactor) << c.factor;
        EXPECT_FLOAT_EQ(p->m_maxSpeed, 2.0f * c.wantFactor) << c.factor;
        EXPECT_FLOAT_EQ(p->m_targetSpin, c.wantSpin) << c.factor;
        EXPECT_EQ(p->CanBeActivated(), c.wantSpin > 0.0f) << c.factor;
        EXPECT_FLOAT_EQ(p->m_bladeAngle, c.wantSpin > 0.0f ? 33.0f : 0.0f) << "no power stops the blade";
    }
    EXPECT_NEAR(cases[3].wantSpin, 3528.0f, 0.5f);
}

TEST_F(Propeller, TheVehiclesComponentSuppliesThePowerFactorWhenItsPartsAreBuilt)
{
    PropellerPart* p = Make(22);
    // A driver-only engine power of 1 against the propeller's one unit of demand: factor 1.
    Component(1.0f, 1.0f);
    p->OnVehicleBuilt();
    EXPECT_FLOAT_EQ(p->m_force, 10.0f);
    // No engine power in the component: nothing to switch on with.
    Component(0.0f, 1.0f);
    p->OnVehicleBuilt();
    EXPECT_FALSE(p->CanBeActivated());
    // A part without a component has no power either.
    Component(1.0f, 1.0f);
    p->m_assignedIndex = -1;
    p->OnVehicleBuilt();
    EXPECT_EQ(p->m_targetSpin, 0.0f);
}

TEST_F(Propeller, WithoutPowerSwitchingOnChangesNothingAndTheGroupIsNotRefreshed)
{
    PropellerPart* p = Make(22);
    // A power source of the same component (the driver's engine power): the group refresh switches it.
    auto* source = gametest::Create<NeighbourPart>();
    source->m_enginePower = 1.0f;
    source->m_assignedIndex = 0;
    vehicle->AddPart(source);
    auto* marker = rt::As<PropellerIdleMarker>(gametest::AddSibling(p, rt::ClassOf<PropellerIdleMarker>()));
    gametest::NativeOf(marker)->enabled = true;

    p->ApplyPowerFactor(0.0f);
    source->m_on = true;
    p->SetPowered(true);
    p->OnPress();
    EXPECT_FALSE(p->IsActive());
    EXPECT_TRUE(source->m_on) << "no group refresh";
    EXPECT_TRUE(marker->get_enabled());

    // Powered: a press switches it on, the group's power follows and the idle marker goes off.
    p->ApplyPowerFactor(1.0f);
    source->m_on = false;
    p->OnPress();
    EXPECT_TRUE(p->IsActive());
    EXPECT_TRUE(source->m_on);
    EXPECT_FALSE(marker->get_enabled());
    // Losing the power switches it off, and the group with it.
    p->ApplyPowerFactor(0.0f);
    EXPECT_FALSE(p->IsActive());
    EXPECT_FALSE(source->m_on);
    EXPECT_TRUE(marker->get_enabled());
    EXPECT_FLOAT_EQ(p->m_bladeAngle, PropellerPart::kSwitchOffAngle);
    // A negative engine power gives no power factor (not a number): it never switches on.
    p->ApplyPowerFactor(std::nanf(""));
    p->OnPress();
    EXPECT_FALSE(p->IsActive());
    // A propeller that supplies power itself is switched by its own group refresh: the switch in
    // progress keeps its state instead of switching again without end.
    p->m_enginePower = 1.0f;
    p->ApplyPowerFactor(1.0f);
    p->OnPress();
    EXPECT_TRUE(p->IsActive());
    p->OnPress();
    EXPECT_FALSE(p->IsActive());
}

TEST_F(Propeller, SwitchingOffRestartsTheSpinDownAndTheNextStepWrapsTheAngle)
{
    PropellerPart* p = Make(22);
    p->ApplyPowerFactor(1.0f);
    p->SetPowered(true);
    p->FixedUpdate();
    EXPECT_FLOAT_EQ(p->m_spin, 1700.0f);
    Forces().clear();
    p->SetPowered(false);
    EXPECT_FLOAT_EQ(p->m_spin, 800.0f);
    EXPECT_FLOAT_EQ(p->m_bladeAngle, 292.3f);
    const float dt = gametest::Engine().deltaTime;
    p->FixedUpdate();
    EXPECT_FLOAT_EQ(p->m_spin, 784.0f);
    EXPECT_FLOAT_EQ(p->m_bladeAngle, 292.3f + 800.0f * 0.98f * dt - 360.0f);
    EXPECT_TRUE(Forces().empty()) << "an idle propeller pushes nothing";
    // Below 450 degrees per second the spin decays faster; the angle stays in (-180, 180].
    p->m_spin = 449.0f;
    p->FixedUpdate();
    EXPECT_FLOAT_EQ(p->m_spin, 449.0f * 0.9f);
    for (int32_t i = 0; i < 200; ++i)
    {
        p->m_spin = 3000.0f;
        p->FixedUpdate();
        ASSERT_GT(p->m_bladeAngle, -180.0f);
        ASSERT_LE(p->m_bladeAngle, 180.0f);
    }
    // Before assembly the blade keeps its pose; afterwards it shows the angle about the right axis.
    const Quaternion pose = Quaternion::AngleAxis(30.0f, Vector3{0, 0, 1});
    g_rotations[gametest::NativeOf(p->m_blade->get_gameObject())] = pose;
    p->Update();
    EXPECT_EQ(RotationOf(p->m_blade).z, pose.z) << "the vehicle being built leaves the blade alone";
    p->m_bladeRestRotation = Quaternion::get_identity();
    p->m_bladeAngle = 90.0f;
    p->Update();
    const Vector3 up = RotationOf(p->m_blade) * Vector3{0, 1, 0};
    EXPECT_NEAR(up.z, 1.0f, 1e-5f);
}

TEST_F(Propeller, NothingAdvancesWhileTheVehicleDoesNotRun)
{
    PropellerPart* p = Make(22);
    p->ApplyPowerFactor(1.0f);
    p->SetPowered(true);
    vehicle->m_isRunning = false;
    p->FixedUpdate();
    EXPECT_EQ(p->m_spin, 0.0f);
    EXPECT_TRUE(Forces().empty());
    p->m_contraption = nullptr;
    p->FixedUpdate();
    EXPECT_TRUE(Forces().empty());
}

// The thrust of one step for the part's velocity: the speed limit (top speed 2 at factor 1), the
// ground effect of direction 2 and the brake of type 22, applied half a unit ahead of the part.
TEST_F(Propeller, ThrustFadesAboveTheTopSpeedAndBlowingBackAtAWallAndTypeTwentyTwoBrake)
{
    struct Case
    {
        const char* name;
        int32_t type, direction;
        Vector3 velocity;
        bool wall;
        float wallDistance;
        float wantThrust; // along the thrust direction
        float wantBrake;  // magnitude of the brake against the velocity, 0 for none
        int32_t wantRays;
    } cases[] = {
        {"standing", 22, 0, {0, 0, 0}, false, 0, 10.0f, 0, 0},
        {"at the top speed", 22, 0, {2, 0, 0}, false, 0, 10.0f, 0, 0},
        {"3 along the thrust, top speed 2", 4, 0, {3, 0, 0}, false, 0, 5.0f, 0, 0},
        {"3 along with the brake", 22, 0, {3, 0, 0}, false, 0, 5.0f, 4.0f, 0},
        {"3 against the thrust", 22, 0, {-3, 0, 0}, false, 0, 10.0f, 0, 0},
        {"3 across the thrust", 22, 0, {0, 3, 0}, false, 0, 10.0f, 0, 0},
        // Diagonal at 3 * sqrt(2): 3 along the thrust, the brake on the full speed's excess.
        {"diagonal",
         22,
         0,
         {3, 3, 0},
         false,
         0,
         5.0f,
         4.0f * std::pow(3.0f * std::sqrt(2.0f) - 2.0f, 2.0f),
         0},
        {"backwards, no wall", 4, 2, {0, 0, 0}, false, 0, 10.0f, 0, 1},
        {"backwards, wall at 0.5",
         4,
         2,
         {0, 0, 0},
         true,
         0.5f,
         10.0f * (2.0f * std::pow(0.5f, 1.5f) + 1.0f),
         0,
         1},
        // Moving at 1 towards the wall (against the thrust): c = 1.
        {"backwards towards the wall",
         4,
         2,
         {1, 0, 0},
         true,
         0.5f,
         10.0f * (3.0f * std::pow(0.5f, 1.5f) + 1.0f),
         0,
         1},
        // Fast towards the wall: c clamps at 2, g reaches 5 at the wall itself.
        {"backwards into the wall", 4, 2, {9, 0, 0}, true, 0.0f, 50.0f, 0, 1},
    };
    for (const Case& c : cases)
    {
        SetUp();
        PropellerPart* p = Make(c.type, c.direction);
        gametest::NativeOf(p->get_gameObject())->position = {1, 2, 0.3f};
        p->ApplyPowerFactor(1.0f);
        p->SetPowered(true);
        SetVelocity(c.velocity);
        g_rayHits = c.wall;
        g_rayDistance = c.wallDistance;
        p->FixedUpdate();

        const Vector3 dir = BasePart::DirectionVector(c.direction);
        std::vector<AppliedForce>& forces = Forces();
        ASSERT_EQ(forces.size(), c.wantBrake > 0 ? 2u : 1u) << c.name;
        const AppliedForce& thrust = forces.back();
        EXPECT_NEAR(Vector3::Dot(thrust.force, dir), c.wantThrust, 1e-4f) << c.name;
        EXPECT_NEAR((thrust.force - dir * Vector3::Dot(thrust.force, dir)).get_magnitude(), 0.0f, 1e-6f)
            << c.name;
        EXPECT_EQ(thrust.mode, ForceMode::Force) << c.name;
        const Vector3 point = Vector3{1, 2, 0.3f} + dir * 0.5f;
        EXPECT_NEAR((thrust.position - point).get_magnitude(), 0.0f, 1e-6f) << c.name;
        if (c.wantBrake > 0)
        {
            const AppliedForce& brake = forces.front();
            EXPECT_NEAR(brake.force.get_magnitude(), c.wantBrake, 1e-3f) << c.name;
            EXPECT_NEAR(Vector3::Dot(brake.force.get_normalized(), c.velocity.get_normalized()), -1.0f, 1e-5f)
                << c.name;
            EXPECT_NEAR((brake.position - point).get_magnitude(), 0.0f, 1e-6f) << c.name;
        }
        ASSERT_EQ(static_cast<int32_t>(g_rays.size()), c.wantRays) << c.name;
        if (c.wantRays > 0)
        {
            // From the part in the plane z = 0, behind the blades, one unit long, past ignore-raycast.
            EXPECT_EQ(g_rays[0].origin, (Vector3{1, 2, 0})) << c.name;
            EXPECT_EQ(g_rays[0].direction, -dir) << c.name;
            EXPECT_EQ(g_rays[0].maxDistance, 1.0f) << c.name;
            EXPECT_EQ(g_rays[0].layerMask, Physics::kDefaultRaycastLayers) << c.name;
        }
    }
}

TEST_F(Propeller, TheSpeedLimitKeepsFullForceUpToTheTopSpeedAndThenDividesByOnePlusTheExcess)
{
    PropellerPart* p = Make(4);
    p->ApplyPowerFactor(1.0f);
    const Vector3 right{1, 0, 0};
    const float cases[][2] = {{0, 10}, {1.5f, 10}, {2, 10}, {3, 5}, {4, 10.0f / 3.0f}, {-5, 10}};
    for (const auto& c : cases)
    {
        SetVelocity(Vector3{c[0], 0, 0});
        EXPECT_FLOAT_EQ(p->LimitForceBySpeed(10.0f, right), c[1]) << c[0];
    }
}

TEST_F(Propeller, ARotorMountedUpsideDownLiftsUpwardsAndHoldsItsDragOnlyWhileOn)
{
    PropellerPart* p = Make(31, vehicle::kDirUp, true);
    // Upside down: the part turned half a turn about the depth axis, so its thrust points down.
    g_rotations[gametest::NativeOf(p->get_gameObject())] = Quaternion::AngleAxis(180.0f, Vector3{0, 0, 1});
    p->OnAssembled();
    EXPECT_NEAR(p->m_liftDirection.x, 0.0f, 1e-5f);
    EXPECT_EQ(p->m_liftDirection.y, 1.0f) << "a downward lift counts as up";
    EXPECT_FALSE(p->m_isOn);

    p->ApplyPowerFactor(1.0f);
    p->SetPowered(true);
    p->FixedUpdate();
    EXPECT_EQ(AngularDrag(), 1000.0f);
    // Thrust down and the lift up point apart: no lean, the full thrust downwards.
    ASSERT_EQ(Forces().size(), 1u);
    EXPECT_NEAR(Forces()[0].force.y, -10.0f, 1e-4f);
    p->SetPowered(false);
    p->FixedUpdate();
    EXPECT_EQ(AngularDrag(), 1.0f);
    EXPECT_EQ(Forces().size(), 1u);

    // Tilted a quarter turn to the left: thrust along -x leans halfway towards the lift (x, 1, z)
    // taken at assembly.
    g_rotations[gametest::NativeOf(p->get_gameObject())] = Quaternion::AngleAxis(60.0f, Vector3{0, 0, 1});
    p->OnAssembled();
    const Vector3 lift = p->m_liftDirection;
    p->SetPowered(true);
    g_rotations[gametest::NativeOf(p->get_gameObject())] = Quaternion::AngleAxis(90.0f, Vector3{0, 0, 1});
    p->FixedUpdate();
    const Vector3 want = 0.5f * (Vector3{-1, 0, 0} + lift) * 10.0f;
    EXPECT_NEAR((Forces().back().force - want).get_magnitude(), 0.0f, 1e-4f);
    // A rotor's blade turns about its up axis.
    p->m_bladeRestRotation = Quaternion::get_identity();
    p->m_bladeAngle = 90.0f;
    p->Update();
    const Vector3 right = RotationOf(p->m_blade) * Vector3{1, 0, 0};
    EXPECT_NEAR(right.z, -1.0f, 1e-5f);
}

TEST_F(Propeller, FacingFollowsTheThrustAndTypeFourUpsideDownHangsOnAWeakerJoint)
{
    PropellerPart* p = Make(4, vehicle::kDirUp);
    p->m_jointStrength = 3;
    const int32_t cases[][4] = {// type, rotation, direction index, facing
                                {4, 0, 1, 1},
                                {4, 3, 1, 0},
                                {4, 2, 3, 1},
                                {22, 3, 2, 1},
                                {22, 5, 0, 1}};
    for (const auto& c : cases)
    {
        p->m_partType = c[0];
        p->m_rotation = c[1];
        p->m_directionIndex = c[2];
        EXPECT_EQ(p->GetFacingDirection(), c[3]) << c[0] << "/" << c[1] << "/" << c[2];
        EXPECT_EQ(p->GetJointStrength(), c[0] == 4 && c[1] == 3 ? 2 : 3) << c[0] << "/" << c[1];
    }
    EXPECT_EQ(p->IsToggle(), 1);
}

TEST_F(Propeller, TheVariantShownIsTwoForTypeFourUpsideDownAndTheToggleNeedsPower)
{
    PropellerPart* p = Make(4, vehicle::kDirUp);
    p->m_customPartIndex = 5;
    const int32_t cases[][3] = {{4, 3, 2}, {4, 0, 5}, {22, 3, 5}}; // type, rotation, variant shown
    for (const auto& c : cases)
    {
        p->m_partType = c[0];
        p->m_rotation = c[1];
        EXPECT_EQ(p->GetVariantIndex(), c[2]) << c[0] << "/" << c[1];
        EXPECT_EQ(p->get_WorldDirection(), p->GetFacingDirection());
    }
    EXPECT_TRUE(p->IsSwitchable());
    Component(0.0f, 1.0f);
    p->UpdatePower();
    EXPECT_FALSE(p->get_IsPowered());
    p->Toggle();
    EXPECT_FALSE(p->get_IsOn()) << "no power: the toggle does nothing";
    Component(1.0f, 1.0f);
    p->UpdatePower();
    EXPECT_TRUE(p->get_IsPowered());
    EXPECT_FLOAT_EQ(p->m_targetSpin, 1700.0f);
    p->ApplyPowerFactor(4.0f);
    EXPECT_NEAR(p->m_powerFactor, 2.828f, 1e-3f);
    EXPECT_NEAR(p->m_targetSpin, 3528.4f, 0.1f);
    p->Toggle();
    EXPECT_TRUE(p->get_IsOn());
    p->SetEnabled(false);
    EXPECT_FALSE(p->get_IsOn());
    EXPECT_FLOAT_EQ(p->m_bladeAngle, 292.3f);
}

TEST_F(Propeller, WithTheSupportRuleAPropellerNeedsANeighbourOfferingSupport)
{
    auto* level = gametest::Create<LevelManager>();
    GameBehaviour::s_levelController = level;
    PropellerPart* p = Make(22);
    p->m_coordX = 4;
    p->m_coordY = -2;
    struct Case
    {
        bool rule;
        int32_t supports[4]; // left, right, below, above; -1: an empty cell
        bool valid;
    } cases[] = {
        {true, {-1, -1, -1, -1}, false}, {true, {0, 0, -1, 0}, false},  {true, {-1, -1, 1, -1}, true},
        {true, {0, -1, -1, 1}, true},    {true, {1, -1, -1, -1}, true}, {true, {-1, 1, -1, -1}, true},
        {false, {-1, -1, -1, -1}, true}, {false, {0, 0, 0, 0}, true},
    };
    const int32_t cells[4][2] = {{3, -2}, {5, -2}, {4, -3}, {4, -1}};
    for (const Case& c : cases)
    {
        level->set_RequiresNeighbourSupport(c.rule);
        vehicle->m_partGrid->Clear();
        vehicle->m_partGrid->set_Item(Contraption::CellKey(4, -2), p);
        for (int32_t i = 0; i < 4; ++i)
        {
            if (c.supports[i] < 0)
                continue;
            auto* n = gametest::Create<NeighbourPart>();
            n->m_support = c.supports[i];
            vehicle->m_partGrid->set_Item(Contraption::CellKey(cells[i][0], cells[i][1]), n);
        }
        EXPECT_EQ(p->IsPlacementValid(), c.valid)
            << c.rule << " " << c.supports[0] << c.supports[1] << c.supports[2] << c.supports[3];
    }
    // A neighbour that has been destroyed offers nothing.
    level->set_RequiresNeighbourSupport(true);
    vehicle->m_partGrid->Clear();
    auto* gone = gametest::Create<NeighbourPart>();
    gone->m_support = 1;
    vehicle->m_partGrid->set_Item(Contraption::CellKey(3, -2), gone);
    gametest::Destroy(gone);
    EXPECT_FALSE(p->IsPlacementValid());
}

TEST_F(Propeller, ATouchOnTheRunningVehiclesPropellerSwitchesItOnAndASecondOff)
{
    auto* cameraHolder = gametest::Create<PropellerIdleMarker>();
    auto* camera = static_cast<Camera*>(gametest::AddSibling(cameraHolder, rt::ClassOf<Camera>()));
    GameBehaviour::s_currentCamera = camera;
    gametest::NativeOf(camera)->orthographicSize = 5.0f;
    PropellerPart* p = Make(22);
    gametest::NativeOf(p->get_gameObject())->position = {2, 1, 0};
    Component(1.0f, 1.0f);
    p->OnVehicleBuilt();
    // The screen is 960 x 640 around the camera at the origin, 64 pixels a unit.
    auto touchAt = [](float x, float y, TouchPhase phase)
    {
        Touch t{};
        t.m_Position = Vector2{x, y};
        t.m_Phase = phase;
        return t;
    };
    gametest::Engine().touches = {touchAt(480 + 2 * 64, 320 + 64, TouchPhase::Began)};
    vehicle->Update();
    EXPECT_TRUE(p->IsActive());
    gametest::Engine().touches = {touchAt(480 + 2 * 64, 320 + 64, TouchPhase::Stationary)};
    vehicle->Update();
    EXPECT_TRUE(p->IsActive()) << "only a touch that begins presses";
    gametest::Engine().touches = {touchAt(480 + 2 * 64 + 20, 320 + 64, TouchPhase::Began)};
    vehicle->Update();
    EXPECT_FALSE(p->IsActive());
    gametest::Engine().touches = {touchAt(480, 320, TouchPhase::Began)};
    vehicle->Update();
    EXPECT_FALSE(p->IsActive()) << "out of the part's reach";
    gametest::Engine().touches.clear();
}
} // namespace propeller_tests
