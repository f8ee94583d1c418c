// The thrust and wing parts on the game's test engine. Thrust: the push strength over its phases as a
// table (a fade time of 0 ends the push at once; past the end the strength stays 0), the push at the
// fixed steps of a fired part with the defaults, the top-speed limit, the one-shot trigger and the
// delayed loop sound of a part that is gone. Wing: the lift curve and the angle of attack as tables,
// no force at zero airspeed, the force's 100 cap, the mirrored flipped wing, and the power check over
// the grid neighbours. Toggle: a press flips the enabled flag and re-evaluates the component.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/LevelManager.h"
#include "game/level/PropController.h"
#include "game/ui/LocalizedFormatText.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/LiftPart.h"
#include "game/vehicle/parts/ThrustPart.h"
#include "game/vehicle/parts/TogglePart.h"
#include "game/vehicle/parts/WingPart.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace thrust_wing_tests
{
using namespace part_test;

class Thrust : public PartSuite
{
protected:
    void SetUp() override
    {
        PartSuite::SetUp();
        gametest::Engine().time = 0.0f;
        part = gametest::Create<ThrustPart>();
        part->m_partType = 45;
        part->m_maxSpeed = 15.0f;
        part->m_contraption = vehicle;
        EXPECT_EQ(vehicle->PlacePart(0, 0, part, false), nullptr);
        body = static_cast<Rigidbody*>(gametest::AddSibling(part, rt::ClassOf<Rigidbody>()));
        part->InitializeComponent();
        part->OnAssembled();
    }
    int32_t Usable()
    {
        rt::Array<int32_t>* counts = nullptr;
        return vehicle->m_activeCounts->TryGetValue(45, &counts) ? (*counts)[0] : 0;
    }
    // The push of one fixed step at game time t: the length of the force it adds (0 when none).
    float StepAt(float t)
    {
        gametest::Engine().time = t;
        auto& forces = g_partForces[NativeOf(body)];
        const size_t before = forces.size();
        part->FixedUpdate();
        return forces.size() > before ? forces.back().get_magnitude() : -1.0f;
    }

    ThrustPart* part = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(Thrust, TheStrengthRunsFullThroughFuseAndBurnThenFadesToZeroAndStaysThere)
{
    struct Case
    {
        float fade, t, strength;
    } cases[] = {
        {0.5f, 0.0f, 1.0f}, {0.5f, 1.0f, 1.0f},   {0.5f, 3.0f, 1.0f}, {0.5f, 3.25f, 0.5f},
        {0.5f, 3.5f, 0.0f}, {0.5f, 3.75f, 0.0f},  {0.5f, 9.0f, 0.0f}, // past the end: never negative
        {0.0f, 3.0f, 1.0f}, {0.0f, 3.001f, 0.0f}, // a fade time of 0 ends the push at once
        {2.0f, 4.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        part->m_fadeTime = c.fade;
        const float s = part->StrengthAt(c.t);
        EXPECT_NEAR(s, c.strength, 1e-5f) << "fade " << c.fade << " t " << c.t;
        EXPECT_TRUE(std::isfinite(s));
    }
}

TEST_F(Thrust, AFiredPartPushesFromTheFusesEndAtFullStrengthThenHalfThenStops)
{
    EXPECT_EQ(Usable(), 1);
    EXPECT_FALSE(part->IsBurning());
    EXPECT_LT(StepAt(0.5f), 0.0f) << "nothing before the trigger";
    gametest::Engine().time = 0.0f;
    part->Fire();
    EXPECT_EQ(Usable(), 0);
    EXPECT_TRUE(part->m_ignited);
    EXPECT_TRUE(part->IsBurning());
    EXPECT_LT(StepAt(0.5f), 0.0f) << "the fuse shakes, no push";
    EXPECT_NEAR(StepAt(1.0f), 10.0f, 1e-4f) << "the push starts at the fuse's end";
    EXPECT_NEAR(StepAt(1.02f), 10.0f, 1e-4f);
    EXPECT_NEAR(StepAt(3.0f), 10.0f, 1e-4f);
    EXPECT_NEAR(StepAt(3.25f), 5.0f, 1e-4f);
    EXPECT_TRUE(part->m_ignited);
    gametest::Engine().time = 3.52f;
    EXPECT_FALSE(part->IsBurning());
    EXPECT_NEAR(StepAt(3.52f), 0.0f, 1e-6f) << "the last step pushes with strength 0, not less";
    EXPECT_FALSE(part->m_ignited);
    EXPECT_LT(StepAt(3.54f), 0.0f) << "ended";
    // The push goes along the part's own up direction.
    const Vector3 f = g_partForces[NativeOf(body)][1];
    EXPECT_NEAR(f.y, 10.0f, 1e-4f);
    EXPECT_NEAR(f.x, 0.0f, 1e-6f);
}

TEST_F(Thrust, AboveTheTopSpeedAlongThePushThePushIsReduced)
{
    struct Case
    {
        Vector3 velocity;
        float divisor;
    } cases[] = {
        {{0, 20, 0}, 6.0f},  // 20 along the push, top 15: 10 / (20 + 1 - 15)
        {{0, 15, 0}, 1.0f},  // at the top speed: full
        {{0, -20, 0}, 1.0f}, // moving against the push: full
        {{20, 0, 0}, 1.0f},  // across the push: full
        {{0, 0, 0}, 1.0f},   // at rest
    };
    for (const Case& c : cases)
    {
        NativeOf(body)->velocity = c.velocity;
        EXPECT_NEAR(part->LimitThrust(10.0f, Vector3{0, 1, 0}), 10.0f / c.divisor, 1e-4f)
            << c.velocity.x << " " << c.velocity.y;
    }
}

TEST_F(Thrust, ASecondTriggerChangesNothingNotEvenTheIgnitedFlag)
{
    gametest::Engine().time = 0.25f;
    part->Fire();
    gametest::Engine().time = 2.0f;
    part->Fire();
    EXPECT_TRUE(part->m_ignited);
    EXPECT_FLOAT_EQ(part->m_ignitionTime, 0.25f);
    EXPECT_EQ(Usable(), 0) << "counted out once";
    EXPECT_FALSE(part->CanBeActivated());
}

TEST_F(Thrust, TheDelayedLoopSoundOfAPartThatIsGoneStartsNothing)
{
    part->m_loopSoundPrefab = rt::NewObject<GameObject>(RT_STR("Loop"));
    gametest::Destroy(part->get_gameObject());
    part->StartLoopSound();
    EXPECT_EQ(part->m_loopSound, nullptr);
}

TEST_F(Thrust, AtTheEndItExplodesPushingEachBodyByTheBlastLawAndGoes)
{
    static std::vector<Collider*> inBlast;
    inBlast.clear();
    ReplaceBody<Id::Physics_INTERNAL_CALL_OverlapSphere>(
        [](Vector3*, float, int32_t, QueryTriggerInteraction) -> rt::Array<Collider*>*
        {
            auto* found = rt::NewArray<Collider*>(static_cast<int32_t>(inBlast.size()));
            for (size_t i = 0; i < inBlast.size(); ++i)
                (*found)[static_cast<int32_t>(i)] = inBlast[i];
            return found;
        });
    ReplaceBody<Id::Rigidbody_get_mass>(
        [](Rigidbody* r) -> float
        {
            auto found = g_partMasses.find(NativeOf(r));
            return found != g_partMasses.end() ? found->second : 1.0f;
        });
    // A light body at 0.5 with one collider and one of mass 0.2 at 4 with two.
    struct Target
    {
        Vector3 at;
        float mass;
        int32_t colliders;
        float impulse;
    } targets[] = {{{0.5f, 0, 0}, 0.05f, 1, 100.0f * 0.05f},
                   {{0, 4, 0}, 0.2f, 2, 100.0f * 0.5f / 8.0f * 0.5f}};
    std::vector<Rigidbody*> bodies;
    for (const Target& t : targets)
    {
        auto* owner = rt::NewObject<GameObject>(RT_STR("Owner"));
        NativeOf(owner)->position =
            NativeOf(part->get_gameObject())->position + t.at; // offsets from the part
        auto* b = owner->AddComponent<Rigidbody>();
        g_partMasses[NativeOf(b)] = t.mass;
        inBlast.push_back(owner->AddComponent<BoxCollider>());
        for (int32_t i = 1; i < t.colliders; ++i)
        {
            auto* child = rt::NewObject<GameObject>(RT_STR("Piece"));
            child->get_transform()->set_parent(owner->get_transform());
            child->AddComponent<BoxCollider>();
        }
        bodies.push_back(b);
    }
    part->m_explodeAtEnd = true;
    part->m_explosionForce = 100.0f;
    part->m_explosionRadius = 5.0f;
    part->Fire();
    StepAt(3.6f); // past the end
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const auto& pushes = g_partForces[NativeOf(bodies[i])];
        ASSERT_EQ(pushes.size(), 1u) << i;
        EXPECT_NEAR(pushes[0].get_magnitude(), targets[i].impulse, 1e-4f) << i;
    }
    EXPECT_FALSE(vehicle->get_Parts()->Contains(part));
    EXPECT_FALSE(BasePart::IsLive(part->get_gameObject()));
}

// With a prop among its children the exploded part stays (its renderer off) while the prop, at radius 4,
// plays on and off, and goes when the prop has switched off.
TEST_F(Thrust, WithAPropTheExplodedPartGoesWhenThePropHasSwitchedOff)
{
    ReplaceBody<Id::Physics_INTERNAL_CALL_OverlapSphere>(
        [](Vector3*, float, int32_t, QueryTriggerInteraction) -> rt::Array<Collider*>*
        { return rt::NewArray<Collider*>(0); });
    // The prop's default grow curve needs no engine curve here: its last key is at 0.3 s.
    ReplaceBody<Id::AnimationCurve_Init>([](AnimationCurve*, rt::Array<Keyframe>*) {});
    ReplaceBody<Id::AnimationCurve_Cleanup>([](AnimationCurve*) {});
    ReplaceBody<Id::AnimationCurve_GetKeys>(
        [](AnimationCurve*) -> rt::Array<Keyframe>*
        {
            auto* keys = rt::NewArray<Keyframe>(1);
            (*keys)[0].time = 0.3f;
            return keys;
        });
    auto* prop = gametest::Create<PropController>();
    gametest::Place(prop, "BurnProp", part);
    part->Explode();
    EXPECT_TRUE(BasePart::IsLive(part->get_gameObject())) << "the prop plays first";
    EXPECT_TRUE(prop->get_IsActive());
    EXPECT_FLOAT_EQ(prop->m_activeRadius, 4.0f);
    EXPECT_FALSE(vehicle->get_Parts()->Contains(part));
    ASSERT_NE(prop->m_onDeactivated, nullptr);
    prop->m_onDeactivated->Invoke(); // the prop's switching off has ended
    EXPECT_FALSE(BasePart::IsLive(part->get_gameObject()));
    gametest::PutBackBodies();
}

// The loop sound's fade: from its volume at the start to 0 over the loop fade time, a step each frame.
TEST_F(Thrust, TheLoopSoundFadesOutOverItsFadeTime)
{
    static std::vector<float> volumes;
    volumes.clear();
    using Id = TorvoEngine::icall::Id;
    gametest::ReplaceBody<Id::AudioSource_get_volume>([](AudioSource*) -> float { return 0.8f; });
    gametest::ReplaceBody<Id::AudioSource_set_volume>([](AudioSource*, float v) { volumes.push_back(v); });
    auto* source = gametest::Create<AudioSource>();
    part->m_loopFadeTime = 1.0f;
    gametest::Engine().deltaTime = 0.25f;
    part->StartCoroutine(part->FadeLoopSound(source, 0.8f));
    for (int i = 0; i < 6; ++i)
        gametest::StepCoroutines();
    ASSERT_EQ(volumes.size(), 4u);
    const float expected[] = {0.6f, 0.4f, 0.2f, 0.0f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(volumes[i], expected[i], 1e-5f) << i;
    gametest::Engine().deltaTime = 0.02f;
    gametest::PutBackBodies();
}

// The burn prop among the children: on from the fuse's end (1 s) until the push has faded (3.5 s), then off.
TEST_F(Thrust, TheBurnPropIsOnFromTheFusesEndUntilThePushHasFaded)
{
    auto* prop = gametest::Create<PropController>();
    gametest::Place(prop, "BurnProp", part);
    prop->m_active = false;
    gametest::Engine().timedWaits = true;
    gametest::Engine().deltaTime = 0.25f;
    part->Fire();
    EXPECT_EQ(part->m_explosionProp, prop);
    std::vector<std::pair<float, bool>> seen;
    for (int i = 0; i < 16; ++i)
    {
        gametest::AdvanceFrame();
        seen.emplace_back(gametest::Engine().time, prop->get_IsActive());
    }
    for (const auto& [t, on] : seen)
        EXPECT_EQ(on, t >= 1.0f && t < 3.5f) << t;
    gametest::Engine().timedWaits = false;
    gametest::Engine().deltaTime = 0.02f;
}

// The attach visuals: each found child starts hidden; a neighbour above the part (its own +1 when it
// faces 0) shows the side visual and the combined one stays hidden.
TEST_F(Thrust, TheAttachVisualsStartHiddenAndFollowTheNeighbours)
{
    static std::map<const void*, bool> triggers;
    triggers.clear();
    gametest::ReplaceBody<TorvoEngine::icall::Id::Collider_set_isTrigger>([](Collider* c, auto on)
                                                                           { triggers[c] = on != 0; });
    auto* thrust = gametest::Create<ThrustPart>();
    thrust->m_contraption = vehicle;
    thrust->m_connectionRule = 1;
    ASSERT_EQ(vehicle->PlacePart(5, 5, thrust, false), nullptr);
    std::vector<GameObject*> visuals;
    for (const char* name : ThrustPart::kAttachNames)
    {
        auto* box = gametest::Create<BoxCollider>();
        gametest::Place(box, name, thrust);
        visuals.push_back(box->get_gameObject());
    }
    thrust->InitializeComponent();
    for (GameObject* v : visuals)
        EXPECT_FALSE(v->get_activeSelf());
    auto* above = gametest::Create<BasePart>();
    above->m_contraption = vehicle;
    above->m_connectionRule = 1;
    ASSERT_EQ(vehicle->PlacePart(5, 6, above, false), nullptr);
    thrust->OnConnectionChanged();
    EXPECT_EQ(ThrustPart::AttachVisualMask(true, false, false, false), 4u);
    EXPECT_FALSE(visuals[0]->get_activeSelf());
    EXPECT_FALSE(visuals[1]->get_activeSelf());
    EXPECT_TRUE(visuals[2]->get_activeSelf());
    EXPECT_FALSE(visuals[3]->get_activeSelf());
    EXPECT_FALSE(triggers[visuals[2]->GetComponent<BoxCollider>()]);
    EXPECT_TRUE(triggers[visuals[3]->GetComponent<BoxCollider>()]) << "a hidden visual's collider";
    gametest::PutBackBodies();
}

TEST(ThrustLaws, TheAttachVisualsFollowTheConnectionsAsATable)
{
    struct Case
    {
        bool c1, c3, c2, c0;
        uint32_t mask; // bit 0: +2 visual, 1: +0, 2: +1, 3: combined
    };
    const Case cases[] = {
        {false, false, false, false, 8u},     // alone: the combined visual
        {false, false, false, true, 2u},      // only +0: its visual, no combined
        {false, false, true, false, 1u},      // only +2 of the three: combined hidden
        {false, false, true, true, 1u | 2u},  // +2 and +0
        {true, false, false, false, 4u},      // +1: combined follows +3 (off)
        {false, true, false, false, 8u},      // +3: combined on
        {true, true, true, true, 15u},        // everything
        {true, false, true, false, 1u | 4u},  // +1 and +2: combined follows +3 (off)
        {false, true, true, false, 1u | 8u},  // +3 and +2
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrustPart::AttachVisualMask(c.c1, c.c3, c.c2, c.c0), c.mask)
            << c.c1 << c.c3 << c.c2 << c.c0;
}

TEST(ThrustLaws, ThePartTakesNeighboursOnlyAboveAndBelow)
{
    for (int32_t d = -1; d <= 5; ++d)
    {
        EXPECT_EQ(ThrustPart::AcceptsDirection(d), d == 1 || d == 3) << d;
    }
}

class Wing : public PartSuite
{
protected:
    void SetUp() override
    {
        PartSuite::SetUp();
        wing = gametest::Create<WingPart>();
        wing->m_liftFactor = 1.0f;
        wing->Awake();
    }
    WingPart* wing = nullptr;
};

TEST_F(Wing, TheLiftCurveGivesItsCoefficients)
{
    struct Case
    {
        float angle, lift;
    } cases[] = {
        {0.0f, 0.5f},    {45.0f, 1.5f},  {-45.0f, -1.5f}, {10.0f, 1.0f},  {-10.0f, 0.0f}, {90.0f, 0.0f},
        {135.0f, -1.5f}, {180.0f, 0.0f}, {-180.0f, 0.0f}, {27.5f, 1.25f}, {200.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(wing->m_liftCurve->Evaluate(c.angle), c.lift, 1e-5f) << c.angle;
    }
}

TEST_F(Wing, TheAngleOfAttackIsTakenAgainstTheChordAndMirroredWhenFlipped)
{
    const Vector3 right{1, 0, 0}, forward{0, 0, 1};
    // A level wing's chord is its right axis turned by -12 degrees (-30 x 0.4).
    struct Case
    {
        Vector3 airflow;
        float angle;
    } cases[] = {
        // A flow turned up from the chord gives a negative angle, one turned down a positive angle.
        {{1, 0, 0}, -12.0f},
        {{std::cos(-12.0f * Mathf::Deg2Rad), std::sin(-12.0f * Mathf::Deg2Rad), 0}, 0.0f},
        {{std::cos(-57.0f * Mathf::Deg2Rad), std::sin(-57.0f * Mathf::Deg2Rad), 0}, 45.0f},
        {{std::cos(33.0f * Mathf::Deg2Rad), std::sin(33.0f * Mathf::Deg2Rad), 0}, -45.0f},
    };
    for (const Case& c : cases)
    {
        const float a = WingPart::AngleOfAttack(c.airflow, right, forward, false);
        EXPECT_NEAR(std::fabs(a), std::fabs(c.angle), 1e-3f) << c.angle;
        if (c.angle != 0.0f)
        {
            EXPECT_EQ(a > 0.0f, c.angle > 0.0f) << c.angle;
        }
    }
    // A flipped wing (turned half round about up: right and forward reversed) meets the mirrored flow
    // at the same angle as the plain wing meets the flow.
    for (float degrees : {33.0f, -57.0f, 5.0f, 120.0f})
    {
        const Vector3 flow{std::cos(degrees * Mathf::Deg2Rad), std::sin(degrees * Mathf::Deg2Rad), 0};
        const Vector3 mirrored{-flow.x, flow.y, 0};
        EXPECT_NEAR(WingPart::AngleOfAttack(mirrored, Vector3{-1, 0, 0}, Vector3{0, 0, -1}, true),
                    WingPart::AngleOfAttack(flow, right, forward, false), 1e-3f)
            << degrees;
    }
}

TEST_F(Wing, TheForceIsZeroAtRestAcrossTheFlowAndNeverLongerThanAHundred)
{
    const Vector3 right{1, 0, 0}, forward{0, 0, 1};
    EXPECT_NEAR(wing->LiftForce(Vector3{0, 0, 0}, right, forward, false).get_magnitude(), 0.0f, 1e-6f);
    // Along the chord (angle 0, coefficient 0.5) at speed 2: 0.5 x 4 = 2, across the flow.
    const Vector3 chord{std::cos(-12.0f * Mathf::Deg2Rad), std::sin(-12.0f * Mathf::Deg2Rad), 0};
    const Vector3 f = wing->LiftForce(chord * 2.0f, right, forward, false);
    EXPECT_NEAR(f.get_magnitude(), 2.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Dot(f, chord), 0.0f, 1e-3f);
    for (float speed : {10.0f, 50.0f, 400.0f})
    {
        EXPECT_LE(wing->LiftForce(chord * speed, right, forward, false).get_magnitude(), 100.0f + 1e-3f)
            << speed;
    }
    EXPECT_NEAR(wing->LiftForce(chord * 50.0f, right, forward, false).get_magnitude(), 100.0f, 1e-3f);
}

TEST_F(Wing, WithThePowerCheckTheNeighboursPowerUnitsDecide)
{
    EXPECT_TRUE(wing->IsPowered()) << "no level: works";
    auto* level = gametest::Create<LevelManager>();
    GameBehaviour::s_levelController = level;
    level->m_powerCheck = false;
    EXPECT_TRUE(wing->IsPowered());
    level->m_powerCheck = true;
    EXPECT_FALSE(wing->IsPowered()) << "no vehicle";
    wing->m_contraption = vehicle;
    EXPECT_EQ(vehicle->PlacePart(0, 0, wing, false), nullptr);
    EXPECT_FALSE(wing->IsPowered()) << "no neighbours";
    auto* plain = gametest::Create<BasePart>();
    EXPECT_EQ(vehicle->PlacePart(1, 0, plain, false), nullptr);
    EXPECT_FALSE(wing->IsPowered());
    auto* needy = gametest::Create<BasePart>();
    needy->m_powerNeed = 1.0f;
    EXPECT_EQ(vehicle->PlacePart(0, 1, needy, false), nullptr);
    EXPECT_TRUE(wing->IsPowered());
}

// The wing's lift runs only while its vehicle runs, from the airflow past it: the body's velocity less
// the extra velocity, which one step uses up.
TEST_F(Wing, TheLiftRunsOnlyWhileItsVehicleRunsAndUsesUpTheExtraVelocity)
{
    auto* body = static_cast<Rigidbody*>(gametest::AddSibling(wing, rt::ClassOf<Rigidbody>()));
    const Vector3 chord{std::cos(-12.0f * Mathf::Deg2Rad), std::sin(-12.0f * Mathf::Deg2Rad), 0};
    NativeOf(body)->velocity = chord * 3.0f;
    wing->m_environmentVelocity = chord;
    auto& forces = g_partForces[NativeOf(body)];
    wing->FixedUpdate();
    EXPECT_TRUE(forces.empty()) << "no vehicle";
    wing->m_contraption = vehicle;
    vehicle->m_isRunning = false;
    wing->FixedUpdate();
    EXPECT_TRUE(forces.empty()) << "the vehicle is not running";
    vehicle->m_isRunning = true;
    wing->FixedUpdate();
    ASSERT_EQ(forces.size(), 1u);
    // Along the chord at 3 - 1 = 2: coefficient 0.5 x 4 = 2.
    EXPECT_NEAR(forces.back().get_magnitude(), 2.0f, 1e-3f);
    EXPECT_NEAR(wing->m_environmentVelocity.get_magnitude(), 0.0f, 1e-6f) << "used up";
    wing->FixedUpdate();
    EXPECT_NEAR(forces.back().get_magnitude(), 0.5f * 9.0f, 1e-3f) << "the whole velocity next step";
}

TEST_F(Wing, AToggledPartFlipsItsFlagAndReevaluatesItsComponent)
{
    auto* toggle = gametest::Create<TogglePart>();
    toggle->m_contraption = vehicle;
    toggle->m_assignedIndex = 3;
    EXPECT_FALSE(toggle->IsActive());
    toggle->OnPress();
    EXPECT_TRUE(toggle->m_enabled);
    EXPECT_TRUE(toggle->IsActive());
    toggle->Toggle();
    EXPECT_FALSE(toggle->m_enabled);
    toggle->SetPowered(true);
    EXPECT_TRUE(toggle->get_Enabled());
}

// The lift part: its 13-point curve (0.75 straight along its right axis, between -10 and 10), the force
// across the flow of c x 0.8 x |v|^2, mirrored when flipped, never longer than 100.
class LiftPartLaws : public PartSuite
{
protected:
    void SetUp() override
    {
        PartSuite::SetUp();
        lift = gametest::Create<LiftPart>();
        lift->Awake();
    }
    LiftPart* lift = nullptr;
};

TEST_F(LiftPartLaws, TheCurveAndTheForceAcrossTheFlowFollowTheAngleOfAttack)
{
    struct Point
    {
        float angle, c;
    } points[] = {{0.0f, 0.75f}, {15.0f, 1.75f},  {-15.0f, -0.2f + 0.2f * 30.0f / 35.0f},
                  {19.0f, 0.8f}, {-180.0f, 0.0f}, {135.0f, -0.2f},
                  {200.0f, 0.0f}};
    for (const Point& p : points)
        EXPECT_NEAR(lift->m_liftCurve->Evaluate(p.angle), p.c, 1e-5f) << p.angle;

    const Vector3 right{1, 0, 0}, forward{0, 0, 1};
    struct Case
    {
        const char* name;
        Vector3 v;
        bool flipped;
        float c;
    };
    const float a = 15.0f * 3.14159265f / 180.0f;
    const Case cases[] = {
        {"along the right axis", Vector3{2, 0, 0}, false, 0.75f},
        {"15 degrees (the flow below the axis)", Vector3{3 * std::cos(a), -3 * std::sin(a), 0}, false, 1.75f},
        {"the same flipped", Vector3{3 * std::cos(a), -3 * std::sin(a), 0}, true,
         -0.2f + 0.2f * 30.0f / 35.0f},
    };
    for (const Case& c : cases)
    {
        const Vector3 f = lift->LiftForce(c.v, right, forward, c.flipped);
        const Vector3 n = Vector3::Cross(forward, c.v.get_normalized());
        const Vector3 want = n * (c.c * 0.8f * c.v.get_sqrMagnitude());
        EXPECT_NEAR(f.x, want.x, 1e-4f) << c.name;
        EXPECT_NEAR(f.y, want.y, 1e-4f) << c.name;
    }
    EXPECT_NEAR(lift->LiftForce(Vector3{20, 0, 0}, right, forward, false).get_magnitude(), 100.0f, 1e-3f)
        << "0.75 x 0.8 x 400 = 240, capped";
}
} // namespace thrust_wing_tests
