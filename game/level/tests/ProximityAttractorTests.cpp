// The level's physics components on the game's test engine. ProximityActivator: command 2 freezes and
// sleeps every body under it and finds the running vehicle's driver; a squared distance below 500 (not
// equal) wakes them with their own constraints, once by default or in and out of range when set so;
// other commands do nothing. RotationAxisLock as a table of constraint bits. ObjectAttractor: scans every
// half second only while the level runs, gathers the attractable kinds only, pulls at 8 at the centre
// and 3 at the radius, keeps pulling what left the range. LiftForce: free and held strengths.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/ObjectAttractor.h"
#include "game/level/ProximityActivator.h"
#include "game/level/pickups/LevelPickups.h"
#include "game/level/props/Bomb.h"
#include "game/level/props/CollectibleObject.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/LiftForce.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace proximity_attractor_tests
{
using namespace part_test;

// The fixture keeps constraints and sleep state in maps keyed by native object, and g_overlap is
// the answer to every sphere query. Its level manager is the static level controller, through
// which a test hands the components a game mode or a game state. Each case writes positions
// straight into the native objects and then sends events or calls Update and FixedUpdate in the
// order it needs. The rotation lock case uses none of this and checks a static function on plain
// values.
std::map<NativeObject*, int32_t> g_constraints;
std::map<NativeObject*, bool> g_asleep;
std::vector<Collider*> g_overlap;

class LevelPhysics : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        // The base suite installs its own setup first, and the replacements below go on top of it.
        // They are made once for the suite, while SetUp empties the data they use before each
        // test.
        PartSuite::SetUpTestSuite();
        // A body that was never given constraints reads as 0, free to move.
        ReplaceBody<Id::Rigidbody_get_constraints>(
            [](Rigidbody* r) -> RigidbodyConstraints
            { return static_cast<RigidbodyConstraints>(g_constraints[NativeOf(r)]); });
        ReplaceBody<Id::Rigidbody_set_constraints>([](Rigidbody* r, RigidbodyConstraints c)
                                                   { g_constraints[NativeOf(r)] = static_cast<int32_t>(c); });
        ReplaceBody<Id::Rigidbody_INTERNAL_CALL_Sleep>([](Rigidbody* r) { g_asleep[NativeOf(r)] = true; });
        ReplaceBody<Id::Rigidbody_INTERNAL_CALL_WakeUp>([](Rigidbody* r) { g_asleep[NativeOf(r)] = false; });
        // Centre, radius and mask are ignored, so an object outside the radius is returned as
        // well. That is how the bonus at distance 10 gets gathered in the attractor test.
        ReplaceBody<Id::Physics_INTERNAL_CALL_OverlapSphere>(
            [](Vector3*, float, int32_t, QueryTriggerInteraction) -> rt::Array<Collider*>*
            {
                // Each query gets a new array, so a result already handed out does not change when
                // a test refills g_overlap.
                auto* found = rt::NewArray<Collider*>(static_cast<int32_t>(g_overlap.size()));
                for (size_t i = 0; i < g_overlap.size(); ++i)
                    (*found)[static_cast<int32_t>(i)] = g_overlap[i];
                return found;
            });
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        g_constraints.clear();
        g_asleep.clear();
        g_overlap.clear();
        // Scans are timed against this clock, so each test starts it from zero.
        gametest::Engine().time = 0.0f;
        level = gametest::Create<LevelManager>();
        // Must point at this test's level before a component runs, or the component would consult
        // the level of an earlier test.
        GameBehaviour::s_levelController = level;
    }
    // A body on a new object under the parent's object, with its own constraints.
    Rigidbody* BodyUnder(Component* parent, int32_t constraints)
    {
        auto* holder = rt::NewObject<GameObject>(RT_STR("Body"));
        // The activator acts on the bodies below it, so this link is what puts the body in its
        // group.
        holder->get_transform()->set_parent(parent->get_transform());
        auto* body = holder->AddComponent<Rigidbody>();
        g_constraints[NativeOf(body)] = constraints;
        return body;
    }
    LevelManager* level = nullptr;
};

TEST_F(LevelPhysics, TheGroupFreezesAtTheRunsStartAndWakesWithItsOwnConstraintsOnceInRange)
{
    auto* activator = gametest::Create<ProximityActivator>();
    NativeOf(activator->get_gameObject())->position = Vector3{0, 0, 0};
    Rigidbody* free = BodyUnder(activator, 0);
    Rigidbody* railed = BodyUnder(activator, 4); // its y position frozen before the run
    activator->OnEnable();
    EventManager::Send<UICommandEvent>(UICommandEvent{5});
    EXPECT_FALSE(activator->m_frozen) << "only command 2";
    EXPECT_EQ(g_constraints[NativeOf(free)], 0);

    // The running vehicle's driver is the target.
    auto* running = gametest::Create<Contraption>();
    running->Awake();
    auto* mode = rt::NewObject<LevelGameMode>();
    mode->set_ContraptionRunning(running);
    level->m_gameMode = mode;
    auto* driver = gametest::Create<BasePart>();
    // Part type 10 marks the driver. The activator gets to it from the level through the game mode
    // and the running vehicle, and then watches its transform.
    driver->m_partType = 10;
    running->AddPart(driver);
    // 30 units away is 900 squared, well over 500, so the group has no reason to wake yet.
    NativeOf(driver->get_gameObject())->position = Vector3{30, 0, 0};
    EventManager::Send<UICommandEvent>(UICommandEvent{2});
    EXPECT_TRUE(activator->m_frozen);
    EXPECT_EQ(activator->m_watchedTarget, driver->get_transform());
    // 126 is all six constraint bits: 2 + 4 + 8 for position and 16 + 32 + 64 for rotation.
    EXPECT_EQ(g_constraints[NativeOf(free)], 126);
    // This body's 4 is overwritten too, so the activator has to keep each body's own value aside
    // to give it back later.
    EXPECT_EQ(g_constraints[NativeOf(railed)], 126);
    EXPECT_TRUE(g_asleep[NativeOf(free)]);

    // The steps run in order on one activator, so the last depends on the third: at 40, or 1600
    // squared, the group would still be frozen had it not woken before.
    struct Case
    {
        float x;
        bool frozen;
    } steps[] = {
        {22.37f, true},            // 500.4: out of range
        {std::sqrt(500.0f), true}, // the distance itself counts as out of range
        {22.3f, false},            // 497.3: wakes
        {40.0f, false},            // once woken it stays free
    };
    for (const Case& c : steps)
    {
        // The activator stays at the origin, so x alone is the distance.
        NativeOf(driver->get_gameObject())->position = Vector3{c.x, 0, 0};
        activator->Update();
        EXPECT_EQ(activator->m_frozen, c.frozen) << c.x;
    }
    // The two bodies differ on purpose: clearing the constraints would pass for this one but fail
    // for the railed one.
    EXPECT_EQ(g_constraints[NativeOf(free)], 0);
    EXPECT_EQ(g_constraints[NativeOf(railed)], 4) << "its own constraints back, not free movement";
    EXPECT_FALSE(g_asleep[NativeOf(railed)]);

    // A second start freezes again, keeps the target and wakes as soon as it is in range.
    EventManager::Send<UICommandEvent>(UICommandEvent{2});
    EXPECT_TRUE(activator->m_frozen);
    EXPECT_EQ(activator->m_watchedTarget, driver->get_transform());
    NativeOf(driver->get_gameObject())->position = Vector3{1, 0, 0};
    // The squared distance is now 1, so a single Update is enough to wake the group, even though
    // it had already woken once.
    activator->Update();
    EXPECT_FALSE(activator->m_frozen);
    activator->OnDisable();
}

TEST_F(LevelPhysics, WithoutWakeOnceTheGroupFollowsTheTargetInAndOutOfRange)
{
    auto* activator = gametest::Create<ProximityActivator>();
    activator->m_wakeOnce = false;
    Rigidbody* body = BodyUnder(activator, 0);
    auto* target = rt::NewObject<GameObject>(RT_STR("Target"));
    // A target set by hand stands in for the driver, so this test needs no vehicle; the command
    // keeps it.
    activator->m_watchedTarget = target->get_transform();
    activator->OnEnable();
    EventManager::Send<UICommandEvent>(UICommandEvent{2});
    // Squared these are 25, 900 and 25. The command has frozen the group already, so the first
    // step wakes it, the second freezes it again from Update without a new command, and the third
    // wakes it once more.
    const float xs[] = {5.0f, 30.0f, 5.0f};
    const bool frozen[] = {false, true, false};
    for (int i = 0; i < 3; ++i)
    {
        NativeOf(target)->position = Vector3{xs[i], 0, 0};
        activator->Update();
        EXPECT_EQ(activator->m_frozen, frozen[i]) << i;
        // The last 0 shows that the second freeze can be undone as well, not just the one made by
        // the command.
        EXPECT_EQ(g_constraints[NativeOf(body)], frozen[i] ? 126 : 0) << i;
    }
    activator->OnDisable();
}

TEST(RotationLock, TheFrozenAxesKeepTheStartComponentsAndWFollows)
{
    // The two rotations differ in every component, so a value taken from the wrong one shows up at
    // once.
    const Quaternion start{0.1f, 0.2f, 0.3f, 0.9f}, now{0.5f, 0.6f, 0.7f, 0.4f};
    // Bit 0x10 holds x, 0x20 holds y and 0x40 holds z at the start value, each independently of
    // the others; w has no bit and comes from the current rotation.
    struct Case
    {
        int32_t bits;
        Quaternion expected;
    } cases[] = {
        {0, now},
        {0x10, {0.1f, 0.6f, 0.7f, 0.4f}},
        {0x20, {0.5f, 0.2f, 0.7f, 0.4f}},
        {0x40, {0.5f, 0.6f, 0.3f, 0.4f}},
        {0x70, {0.1f, 0.2f, 0.3f, 0.4f}},
        {0x0E, now}, // position bits only
    };
    for (const Case& c : cases)
    {
        const Quaternion q = RotationAxisLock::Locked(start, now, c.bits);
        // Exact comparison works because components are copied and not rescaled: 0x70 gives 0.1,
        // 0.2, 0.3, 0.4, whose squares add up to 0.30 and not 1.
        EXPECT_EQ(q.x, c.expected.x) << c.bits;
        EXPECT_EQ(q.y, c.expected.y) << c.bits;
        EXPECT_EQ(q.z, c.expected.z) << c.bits;
        EXPECT_EQ(q.w, c.expected.w) << c.bits;
    }
}

TEST_F(LevelPhysics, TheAttractorGathersOnlyWhileTheLevelRunsAndPullsFasterNearer)
{
    auto* attractor = gametest::Create<ObjectAttractor>();
    attractor->OnEnable();
    EXPECT_NEAR(attractor->SpeedAt(0.0f), 8.0f, 1e-5f);
    // The speed falls in a straight line over the radius of 5: 8 - 5 * 2.5 / 5 = 5.5. Beyond the
    // radius it stays at 3, as the check at 9 shows.
    EXPECT_NEAR(attractor->SpeedAt(2.5f), 5.5f, 1e-5f);
    EXPECT_NEAR(attractor->SpeedAt(5.0f), 3.0f, 1e-5f);
    EXPECT_NEAR(attractor->SpeedAt(9.0f), 3.0f, 1e-5f);

    auto* coin = gametest::Create<CollectibleObject>();
    auto* bonus = gametest::Create<BonusPickup>();
    auto* bomb = gametest::Create<Bomb>();
    auto* plain = rt::NewObject<GameObject>(RT_STR("Rock"));
    for (Component* c :
         {static_cast<Component*>(coin), static_cast<Component*>(bonus), static_cast<Component*>(bomb)})
        g_overlap.push_back(c->get_gameObject()->AddComponent<BoxCollider>());
    g_overlap.push_back(plain->AddComponent<BoxCollider>());
    // The coin lies inside the radius of 5 and the bonus outside it, so the two take different
    // speeds below.
    NativeOf(coin->get_gameObject())->position = Vector3{4, 0, 0};
    NativeOf(bonus->get_gameObject())->position = Vector3{0, 10, 0};

    level->m_gameState = 5;
    // A full second has passed, so the interval allows a scan and only the state, 5 instead of 6,
    // holds it back.
    gametest::Engine().time = 1.0f;
    attractor->Update();
    attractor->FixedUpdate();
    EXPECT_EQ(attractor->m_attracted->get_Count(), 0) << "not running: no scan";
    EXPECT_EQ(NativeOf(coin->get_gameObject())->position.x, 4.0f);

    level->m_gameState = 6;
    // The clock has not moved, so the Update made in state 5 must not have used up the scan that
    // was due.
    attractor->Update();
    ASSERT_EQ(attractor->m_attracted->get_Count(), 2) << "the coin and the bonus, not the bomb or the rock";
    attractor->Update();
    EXPECT_EQ(attractor->m_attracted->get_Count(), 2) << "each once";
    attractor->FixedUpdate();                                                              // 0.02 s steps
    // At distance 4 of 5 the speed is 8 - 5 * 0.8 = 4, so one step brings the coin from 4 to 3.92.
    EXPECT_NEAR(NativeOf(coin->get_gameObject())->position.x, 4.0f - 0.02f * 4.0f, 1e-4f); // 8 -> 3 at 0.8
    // At distance 10 the speed is 3, so one step brings the bonus from 10 to 9.94.
    EXPECT_NEAR(NativeOf(bonus->get_gameObject())->position.y, 10.0f - 0.02f * 3.0f, 1e-4f)
        << "out of range: 3";

    // The next scan waits more than half a second.
    auto* late = gametest::Create<CollectibleObject>();
    // This replaces the earlier colliders, so the next scan finds the new coin alone; a count of 3
    // then means that objects no longer found are kept.
    g_overlap = {late->get_gameObject()->AddComponent<BoxCollider>()};
    // Exactly 0.5 after the scan at 1.0, which is not yet enough; 1.51 is.
    gametest::Engine().time = 1.5f;
    attractor->Update();
    EXPECT_EQ(attractor->m_attracted->get_Count(), 2);
    gametest::Engine().time = 1.51f;
    attractor->Update();
    EXPECT_EQ(attractor->m_attracted->get_Count(), 3);
    // A destroyed object is skipped.
    gametest::Destroy(coin->get_gameObject());
    // The coin was gathered earlier and is not taken out by the test, so this step meets a
    // destroyed entry and has to get past it.
    attractor->FixedUpdate();
}

TEST_F(LevelPhysics, TheLiftTakesTheHeldStrengthWhileAHolderExists)
{
    auto* part = gametest::Create<BasePart>();
    auto* lift = static_cast<LiftForce*>(gametest::AddSibling(part, rt::ClassOf<LiftForce>()));
    auto* body = static_cast<Rigidbody*>(gametest::AddSibling(part, rt::ClassOf<Rigidbody>()));
    lift->m_freeLift = 3.0f;
    lift->m_heldLift = -2.0f;
    // The part, the lift and the body are already on one object when Awake runs.
    lift->Awake();
    lift->FixedUpdate();
    auto* holder = gametest::Create<BasePart>();
    part->set_LinkedBy(holder);
    lift->FixedUpdate();
    // Taking the holder away brings back the free strength, so the choice is made at each step and
    // not once.
    part->set_LinkedBy(nullptr);
    lift->FixedUpdate();
    // The key is taken while the body exists, so the forces can still be looked up after it is
    // destroyed.
    NativeObject* native = NativeOf(body);
    const auto& forces = g_partForces[native];
    ASSERT_EQ(forces.size(), 3u);
    EXPECT_EQ(forces[0].y, 3.0f);
    EXPECT_EQ(forces[1].y, -2.0f) << "a negative value pulls down";
    EXPECT_EQ(forces[2].y, 3.0f);
    gametest::Destroy(body);
    lift->FixedUpdate();
    EXPECT_EQ(g_partForces[native].size(), 3u) << "no body: nothing";
}
} // namespace proximity_attractor_tests
