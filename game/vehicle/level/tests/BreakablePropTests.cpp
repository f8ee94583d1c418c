// The breakable prop on the game's test engine: impacts against the threshold (exactly at it holds);
// the impact sounds' groups and volumes by strength and their 0.25 s spacing; a pinned prop that
// breaks only once its joint is gone and plays no impact sounds; trigger kinds; chain breaking once
// per prop; the state pairs that restore, the one that switches the physics on; and the snapshot a
// return to building brings back: pose, hinge settings, a new holding joint whose break force is the
// threshold (an infinite one stays infinite: never).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/level/BreakableProp.h"
#include "game/vehicle/level/JointChainLink.h"
#include "game/vehicle/level/JointChain.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/level/LevelManager.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace breakable_tests
{
using namespace part_test;

// A hinge's settings beyond the ones the part suites record.
struct HingeRecord
{
    // Value-initialised, so a hinge whose settings no test has touched reads as all zeros, with
    // the four switches off.
    JointMotor motor{};
    JointSpring spring{};
    JointLimits limits{};
    bool useMotor = false, useSpring = false, useLimits = false, enableCollision = false;
};
// Keyed by the native object behind the component, because two managed references to one joint
// must reach the same record. A first access through HingeOf inserts a zeroed record, so no hinge
// has to be registered beforehand.
std::map<NativeObject*, HingeRecord> g_hinges;
// Keyed by the game object's native side, not the transform's, so tests index it with
// NativeOf(get_gameObject()).
std::map<NativeObject*, Quaternion> g_localRotations;
std::map<NativeObject*, int> g_sleeps; // rigid bodies put to sleep, each time the physics switches on
std::map<NativeObject*, int> g_wakes;
// What a sphere overlap finds, whatever its centre, radius or mask; a test adds the colliders it
// wants found.
std::vector<Collider*> g_overlap;

// Takes a Component so that the Joint and HingeJoint bodies can share it. The reference stays
// valid while other hinges are added, since std::map does not move its nodes, but not past the
// clear in SetUp.
HingeRecord& HingeOf(Component* j)
{
    return g_hinges[NativeOf(j)];
}

// Fixture for the props. The suite set-up swaps engine calls for bodies that read and write the
// maps above; each test's SetUp empties those maps and installs a fresh audio manager and game
// data; Make or Start then brings a prop to life and records it for TearDown. Tests drive the prop
// by calling its collision and trigger handlers directly, and by sending state events.
class Breakable : public PartSuite
{
protected:
    // Static, so it hides the base version rather than overriding it, and the base has to be
    // called by name. It goes first so that the replacements below are the ones in force where
    // both set the same body.
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        ReplaceBody<Id::Rigidbody_get_isKinematic>([](Rigidbody* r) -> int32_t { return g_partKinematic[NativeOf(r)]; });
        ReplaceBody<Id::Rigidbody_INTERNAL_CALL_Sleep>([](Rigidbody* r) { ++g_sleeps[NativeOf(r)]; });
        ReplaceBody<Id::Rigidbody_INTERNAL_CALL_WakeUp>([](Rigidbody* r) { ++g_wakes[NativeOf(r)]; });
        // Looks up without inserting: an object that has never been rotated must read as the
        // identity, and a default-made map entry need not be one.
        ReplaceBody<Id::Transform_INTERNAL_get_localRotation>(
            [](Transform* t, Quaternion* q)
            {
                auto found = g_localRotations.find(NativeOf(t->get_gameObject()));
                *q = found != g_localRotations.end() ? found->second : Quaternion::get_identity();
            });
        ReplaceBody<Id::Transform_INTERNAL_set_localRotation>([](Transform* t, Quaternion* q)
                                                              { g_localRotations[NativeOf(t->get_gameObject())] = *q; });
        // Nothing can be loaded from resources here; the sound groups come from SetUp instead.
        ReplaceBody<Id::Resources_Load>([](rt::String*, rt::Object*) -> Object* { return nullptr; });
        // This getter and the joint getters below read the records that the tests fill in and
        // check, so a snapshot the prop takes of a joint holds exactly what a test put there.
        ReplaceBody<Id::Joint_get_connectedBody>([](Joint* j) -> Rigidbody* { return g_jointRecords[NativeOf(j)].connected; });
        ReplaceBody<Id::Joint_INTERNAL_get_axis>([](Joint* j, Vector3* v) { *v = g_jointRecords[NativeOf(j)].axis; });
        ReplaceBody<Id::Joint_INTERNAL_get_anchor>([](Joint* j, Vector3* v) { *v = g_jointRecords[NativeOf(j)].anchor; });
        ReplaceBody<Id::Joint_INTERNAL_get_connectedAnchor>([](Joint* j, Vector3* v)
                                                            { *v = g_jointRecords[NativeOf(j)].connectedAnchor; });
        ReplaceBody<Id::Joint_get_autoConfigureConnectedAnchor>(
            [](Joint* j) -> int32_t { return g_jointRecords[NativeOf(j)].autoConfigure; });
        ReplaceBody<Id::Joint_get_breakTorque>([](Joint* j) -> float { return g_jointRecords[NativeOf(j)].breakTorque; });
        ReplaceBody<Id::Joint_get_enablePreprocessing>(
            [](Joint* j) -> int32_t { return g_jointRecords[NativeOf(j)].preprocessing; });
        // A setting of any joint, but kept in the hinge record with the other settings that this
        // suite adds.
        ReplaceBody<Id::Joint_get_enableCollision>([](Joint* j) -> int32_t { return HingeOf(j).enableCollision; });
        ReplaceBody<Id::Joint_set_enableCollision>([](Joint* j, int32_t on) { HingeOf(j).enableCollision = on != 0; });
        // Motor, spring and limits pass through a pointer and are copied whole, so a member that
        // no test checks still survives the round trip.
        ReplaceBody<Id::HingeJoint_INTERNAL_get_motor>([](HingeJoint* j, JointMotor* v) { *v = HingeOf(j).motor; });
        ReplaceBody<Id::HingeJoint_INTERNAL_set_motor>([](HingeJoint* j, JointMotor* v) { HingeOf(j).motor = *v; });
        ReplaceBody<Id::HingeJoint_INTERNAL_get_spring>([](HingeJoint* j, JointSpring* v) { *v = HingeOf(j).spring; });
        ReplaceBody<Id::HingeJoint_INTERNAL_set_spring>([](HingeJoint* j, JointSpring* v) { HingeOf(j).spring = *v; });
        ReplaceBody<Id::HingeJoint_INTERNAL_get_limits>([](HingeJoint* j, JointLimits* v) { *v = HingeOf(j).limits; });
        ReplaceBody<Id::HingeJoint_INTERNAL_set_limits>([](HingeJoint* j, JointLimits* v) { HingeOf(j).limits = *v; });
        ReplaceBody<Id::HingeJoint_get_useMotor>([](HingeJoint* j) -> int32_t { return HingeOf(j).useMotor; });
        ReplaceBody<Id::HingeJoint_set_useMotor>([](HingeJoint* j, int32_t on) { HingeOf(j).useMotor = on != 0; });
        ReplaceBody<Id::HingeJoint_get_useSpring>([](HingeJoint* j) -> int32_t { return HingeOf(j).useSpring; });
        ReplaceBody<Id::HingeJoint_set_useSpring>([](HingeJoint* j, int32_t on) { HingeOf(j).useSpring = on != 0; });
        ReplaceBody<Id::HingeJoint_get_useLimits>([](HingeJoint* j) -> int32_t { return HingeOf(j).useLimits; });
        ReplaceBody<Id::HingeJoint_set_useLimits>([](HingeJoint* j, int32_t on) { HingeOf(j).useLimits = on != 0; });
        ReplaceBody<Id::Physics_INTERNAL_CALL_OverlapSphere>(
            [](Vector3*, float, int32_t, QueryTriggerInteraction) -> rt::Array<Collider*>*
            {
                // A new array on each call; with no colliders set it has length zero rather than
                // being null.
                auto* out = rt::NewArray<Collider*>(static_cast<int32_t>(g_overlap.size()));
                for (size_t i = 0; i < g_overlap.size(); ++i)
                    (*out)[static_cast<int32_t>(i)] = g_overlap[i];
                return out;
            });
    }
    // The maps are static and outlive a test, so they are emptied here. The audio manager and game
    // data must be in place before Make runs, because props and sounds reach them through statics.
    void SetUp() override
    {
        PartSuite::SetUp();
        g_hinges.clear();
        g_localRotations.clear();
        g_sleeps.clear();
        g_wakes.clear();
        g_overlap.clear();
        audio = gametest::Create<GameAudioManager>();
        audio->Ctor();
        GameAudioManager::s_instance = audio;
        data = gametest::Create<GameData>();
        // One object in each group: whichever entry is picked, the result is known, and its name
        // tells which group it came from.
        data->m_propImpactLightA = Group("Light");
        data->m_propImpactHeavyA = Group("Heavy");
        data->m_propBreakSounds = Group("Break");
        GameBehaviour::s_gameData = data;
    }
    void TearDown() override
    {
        // The props stop listening, as their destruction would have them.
        for (BreakableProp* prop : props)
            prop->OnDestroy();
        // The statics would otherwise carry this test's objects into the next one. They are
        // cleared only after the props' OnDestroy has run.
        GameAudioManager::s_instance = nullptr;
        GameBehaviour::s_gameData = nullptr;
        PartSuite::TearDown();
    }
    static rt::List<GameObject*>* Group(const char* name)
    {
        auto* list = rt::NewObject<rt::List<GameObject*>>();
        list->Add(rt::NewObject<GameObject>(rt::StringNew(name)));
        return list;
    }
    // A prop with a rigid body at local (3, 4, 0), the pose that the restoring tests expect to see
    // again. With `held` true, it comes back with its holding joint already made.
    BreakableProp* Make(float threshold, bool held = false)
    {
        auto* prop = gametest::Create<BreakableProp>();
        gametest::AddSibling(prop, rt::ClassOf<Rigidbody>());
        // The fields and the pose are set before Start(prop), since the start-up works from them:
        // the holding joint's break force, for one, is this threshold.
        prop->m_breakThreshold = threshold;
        prop->m_heldByJoint = held;
        prop->m_impactSoundKind = 1;
        prop->get_transform()->set_localPosition(Vector3{3, 4, 0});
        Start(prop);
        return prop;
    }
    // Awake, then Start, then one coroutine step, so that work deferred by a single step is done
    // when a test gets the prop. Tests that need more components on the object call this
    // themselves after adding them.
    void Start(BreakableProp* prop)
    {
        // Recorded before Awake, so TearDown still reaches the prop if its start-up throws.
        props.push_back(prop);
        prop->Awake();
        prop->Start();
        gametest::StepCoroutines();
    }
    // A collision whose relative velocity meets each normal with the given dot product.
    static Collision* Hit(std::vector<float> dots)
    {
        auto* c = rt::NewObject<Collision>();
        c->m_RelativeVelocity = Vector3{0, 1, 0};
        c->m_Contacts = rt::NewArray<ContactPoint>(static_cast<int32_t>(dots.size()));
        for (size_t i = 0; i < dots.size(); ++i)
        {
            ContactPoint& p = (*c->m_Contacts)[static_cast<int32_t>(i)];
            // The velocity is (0, 1, 0), so a normal of (0, d, 0) gives a dot product of exactly
            // d: Hit({-3, 5}) has contacts of strength -3 and 5. The normals are deliberately not
            // of unit length.
            p.m_Normal = Vector3{0, dots[i], 0};
            p.m_Point = Vector3{static_cast<float>(i), 0, 0};
        }
        return c;
    }
    // The sound last placed in the world and the volume it was given.
    std::string LastSound()
    {
        // An empty string means that no sound was placed. The list keeps growing, so a test that
        // expects silence after an earlier sound has to clear it first.
        rt::List<GameObject*>* placed = audio->m_positionedSources;
        if (placed->get_Count() == 0)
            return "";
        return rt::StringToUtf8(placed->get_Item(placed->get_Count() - 1)->get_name());
    }
    // The event's second field is 0 whichever state came before. {1, 14} and {6, 14} therefore
    // differ for the prop only in the order of the sends, and it has to remember the former state
    // itself.
    void Send(int32_t state)
    {
        // A managed exception from a listener becomes a test failure with its class and message,
        // and the test goes on; the coroutine step is then skipped.
        try
        {
            EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{state, 0});
            gametest::StepCoroutines();
        }
        catch (const rt::ManagedException& e)
        {
            ADD_FAILURE() << rt::ClassGetName(e.GetClass()) << ": " << e.Message();
        }
    }

    GameAudioManager* audio = nullptr;
    GameData* data = nullptr;
    // Each prop that went through Start. They keep listening until TearDown, so a state sent for a
    // later case reaches the props of earlier cases too.
    std::vector<BreakableProp*> props;
};

// Covers a threshold of infinity, a strength exactly at the threshold, one just above it, and zero
// against zero.
TEST_F(Breakable, AnImpactBreaksOnlyAboveTheThreshold)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float threshold, strength;
        bool breaks;
    } cases[] = {{inf, 1e30f, false}, {5.0f, 5.0f, false}, {5.0f, 5.001f, true}, {0.0f, 0.0f, false}};
    for (const Case& c : cases)
    {
        BreakableProp* prop = Make(c.threshold);
        // The strongest contact decides. For {-3, 5.001} a sum would be 2.001 and would not break
        // the prop at 5, yet it breaks. For {-3, 0} against a threshold of 0 a magnitude of 3
        // would break it, yet it holds, so a negative contact does not count.
        prop->OnCollisionEnter(Hit({-3.0f, c.strength}));
        EXPECT_EQ(prop->get_IsBroken(), c.breaks) << c.threshold << " " << c.strength;
        if (c.breaks)
        {
            // A broken prop is moved far below the origin rather than destroyed; the object has to
            // live on so that it can be restored later.
            EXPECT_EQ(prop->get_transform()->get_position(), (Vector3{0, -1000, 0}));
        }
        EXPECT_TRUE(g_partKinematic[NativeOf(prop->GetComponent<Rigidbody>())]) << "kinematic at rest or broken";
    }
}

TEST_F(Breakable, ImpactSoundsFollowTheStrengthAndComeAtMostEveryQuarterSecond)
{
    // Strengths either side of both limits: 2.5 is still silent and 2.6 is light, 8 is still light
    // and 8.01 is heavy. The two light volumes lie on (strength - 2) / 8: 0.6 / 8 = 0.075 and 6 /
    // 8 = 0.75. The volume of a silent case is not looked at.
    struct Case
    {
        float strength;
        const char* sound;
        float volume;
    } cases[] = {{-4.0f, "", 1.0f},
                 {2.5f, "", 1.0f},
                 {2.6f, "Light", 0.075f},
                 {8.0f, "Light", 0.75f},
                 {8.01f, "Heavy", 1.0f}};
    // An infinite threshold keeps the prop whole through the whole series, so one prop can be hit
    // again and again.
    BreakableProp* prop = Make(std::numeric_limits<float>::infinity());
    float time = 10.0f;
    for (const Case& c : cases)
    {
        audio->m_positionedSources->Clear();
        // A full second between cases, well over the 0.25 s spacing, so that a silent case is
        // silent because of its strength alone.
        time += 1.0f;
        gametest::Engine().time = time;
        gametest::Engine().realtime = time;
        prop->OnCollisionEnter(Hit({c.strength}));
        const std::string sound = LastSound();
        // Searching for an empty string succeeds in any text, so this check says nothing for the
        // silent cases; the next one makes sure that they really are silent.
        EXPECT_NE(sound.find(c.sound), std::string::npos) << c.strength << ": " << sound;
        EXPECT_EQ(sound.empty(), std::string(c.sound).empty()) << c.strength;
        if (!sound.empty())
        {
            EXPECT_NEAR(audio->GetSourceVolume(audio->m_positionedSources->get_Item(0)), c.volume, 1e-6f) << c.strength;
        }
    }
    // 0.2 s after the last one: none; 0.3 s after: one.
    for (const auto& [later, plays] : {std::pair{0.2f, false}, std::pair{0.3f, true}})
    {
        audio->m_positionedSources->Clear();
        // Both times count from the last case, at 15 s: 15.2 and then 15.3. The second hit sounds
        // only because the silent one at 15.2 did not restart the spacing; otherwise just 0.1 s
        // would have passed.
        gametest::Engine().time = time + later;
        // Real time moves on a whole second in both rounds, so only the game time can explain the
        // silence at 0.2 s.
        gametest::Engine().realtime += 1.0f;
        prop->OnCollisionEnter(Hit({9.0f}));
        EXPECT_EQ(!LastSound().empty(), plays) << later;
    }
}

TEST_F(Breakable, APinnedPropBreaksOnlyOnceItsJointIsGoneAndPlaysNoImpactSounds)
{
    // Held at a threshold of 3: the start-up has made the joint, and its break force is that same
    // 3.
    BreakableProp* prop = Make(3.0f, true);
    ASSERT_TRUE(Object::op_Implicit(prop->m_holdJoint));
    EXPECT_EQ(g_jointRecords[NativeOf(prop->m_holdJoint)].breakForce, 3.0f);
    EXPECT_FALSE(g_jointRecords[NativeOf(prop->m_holdJoint)].preprocessing);
    gametest::Engine().time = 50.0f;
    // A strength of 100 is far above the threshold of 3, yet the prop holds: while the joint
    // exists, breaking is left to the physics.
    prop->OnCollisionEnter(Hit({100.0f}));
    EXPECT_FALSE(prop->get_IsBroken());
    EXPECT_TRUE(LastSound().empty());
    // Plays the part of the physics breaking the joint. The next contact, of strength 0.1, then
    // breaks the prop although it is far below 3: only the missing joint counts, not the impact.
    gametest::Destroy(prop->m_holdJoint);
    prop->OnCollisionEnter(Hit({0.1f}));
    EXPECT_TRUE(prop->get_IsBroken());
}

TEST_F(Breakable, TriggerKindsBreakAFreePropOnlyBelowAThresholdOfOne)
{
    // A threshold of exactly 1 holds and 0.5 breaks, so the comparison with 1 is strict.
    for (const auto& [threshold, breaks] : {std::pair{1.0f, false}, std::pair{0.5f, true}})
    {
        BreakableProp* prop = Make(threshold);
        prop->m_breakOnFirstKind = true;
        auto* part = gametest::Create<BasePart>();
        // The collider sits on the part's own object, so the prop can get from the collider to the
        // part and recognise its kind.
        auto* collider = static_cast<Collider*>(gametest::AddSibling(part, rt::ClassOf<SphereCollider>()));
        // A strength of 50 would break either prop if impacts still counted.
        prop->OnCollisionEnter(Hit({50.0f}));
        EXPECT_FALSE(prop->get_IsBroken()) << "a trigger kind turns impact breaking off";
        prop->OnTriggerEnter(collider);
        EXPECT_EQ(prop->get_IsBroken(), breaks) << threshold;
    }
}

TEST_F(Breakable, AChainBreakBreaksEachNeighbourOnce)
{
    BreakableProp* first = Make(1.0f);
    BreakableProp* second = Make(1.0f);
    first->m_chainBreak = second->m_chainBreak = true;
    first->m_playBreakSound = second->m_playBreakSound = true;
    // The overlap returns both colliders to either prop, so the first finds itself and the second
    // finds the first again. The chain ends only because a prop that is already broken is not
    // broken anew.
    for (BreakableProp* p : {first, second})
        g_overlap.push_back(static_cast<Collider*>(gametest::AddSibling(p, rt::ClassOf<SphereCollider>())));
    // Real time stands still at 100 through both breaks, which puts the second break sound 0 s
    // after the first.
    gametest::Engine().realtime = 100.0f;
    first->Break(2.0f);
    EXPECT_TRUE(first->get_IsBroken());
    EXPECT_TRUE(second->get_IsBroken());
    // One break sound: the second prop's pick of the same group within 0.15 s plays nothing.
    EXPECT_EQ(audio->m_positionedSources->get_Count(), 1);
}

TEST_F(Breakable, StatePairsRestoreThePoseAndOnlyBuildingToRunningSwitchesThePhysicsOn)
{
    // State 1 is building and 6 is running. The physics count covers the states before the last
    // one: in {1, 6, 9, 1} it is read after the 9 and shows the one switch made on going from 1 to
    // 6. {6, 14} restores with a count of 0, since 6 was not reached from building.
    struct Case
    {
        std::vector<int32_t> states;
        bool restores;
        int physicsOn;
    } cases[] = {{{1, 6, 1}, true, 1}, {{1, 6, 9, 1}, true, 1}, {{6, 14}, true, 0},
                 {{1, 14}, false, 0},  {{9, 6}, false, 0},      {{6, 6}, false, 0}};
    for (const Case& c : cases)
    {
        BreakableProp* prop = Make(5.0f);
        // Moved away from (3, 4, 0), so that a restored pose can be told from one that never
        // changed.
        prop->get_transform()->set_localPosition(Vector3{9, 9, 0});
        // A reference into the map, so it follows later sleeps without another lookup. It is set
        // to zero because the start-up may already have put the body to sleep. Earlier props hear
        // the same events but count under their own bodies.
        int& sleeps = g_sleeps[NativeOf(prop->GetComponent<Rigidbody>())];
        sleeps = 0;
        for (size_t i = 0; i + 1 < c.states.size(); ++i)
            Send(c.states[i]);
        // A copy: `sleeps` itself goes on counting when the last state is sent.
        const int physicsOn = sleeps;
        Send(c.states.back());
        const bool restored = prop->get_transform()->get_localPosition() == Vector3{3, 4, 0};
        EXPECT_EQ(restored, c.restores) << c.states.size() << " " << c.states.back();
        // A restore runs the reset, whose first step switches the physics on once more.
        EXPECT_EQ(physicsOn, c.physicsOn) << c.states.front() << " " << c.states[1];
    }
}

TEST_F(Breakable, BackInBuildingTheBrokenPropHasItsSnapshotAgain)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Once with a finite threshold and once with an infinite one, since the new holding joint must
    // carry either unchanged.
    for (float threshold : {4.0f, inf})
    {
        // Built by hand instead of with Make: the hinge, its settings and the pose have to be in
        // place before Awake and Start run.
        auto* prop = gametest::Create<BreakableProp>();
        gametest::AddSibling(prop, rt::ClassOf<Rigidbody>());
        auto* hinge = static_cast<HingeJoint*>(gametest::AddSibling(prop, rt::ClassOf<HingeJoint>()));
        auto* other = static_cast<Rigidbody*>(gametest::CreateComponent(rt::ClassOf<Rigidbody>()));
        JointRecord& h = g_jointRecords[NativeOf(hinge)];
        // The values differ from one another and mostly from the defaults, so a setting that is
        // lost or swapped shows up. The hinge's break force of 40 also differs from both
        // thresholds, so it cannot be confused with the holding joint's.
        h.connected = other;
        h.axis = Vector3{0, 0, 1};
        h.anchor = Vector3{0.5f, 0, 0};
        h.connectedAnchor = Vector3{1, 2, 0};
        h.autoConfigure = false;
        h.breakForce = 40.0f;
        h.breakTorque = 30.0f;
        h.preprocessing = false;
        HingeRecord& r = HingeOf(hinge);
        r.motor = JointMotor{1, 2, 0};
        r.spring = JointSpring{3, 4, 5};
        r.limits = JointLimits{-30, 45, 0.5f, 0, 0, 0, 0};
        // useMotor is left off, so the switches are checked in both positions: three must come
        // back on and one off.
        r.useLimits = r.useSpring = r.enableCollision = true;
        prop->m_breakThreshold = threshold;
        prop->m_heldByJoint = true;
        prop->get_transform()->set_localPosition(Vector3{3, 4, 0});
        // A unit quaternion, 0.36 + 0.64 = 1. Its z is later compared exactly, which works because
        // the rotation is stored and put back, not recomputed.
        g_localRotations[NativeOf(prop->get_gameObject())] = Quaternion{0, 0, 0.6f, 0.8f};
        Start(prop);
        // Building and then running: the pair that switches the physics on, so that the return to
        // 1 below is one that restores.
        Send(1);
        Send(6);
        // The physics breaks both joints; the next contact breaks the prop.
        gametest::Destroy(prop->m_holdJoint);
        gametest::Destroy(hinge);
        // A strength of 1 is below both thresholds; the prop breaks because its holding joint is
        // gone.
        prop->OnCollisionEnter(Hit({1.0f}));
        ASSERT_TRUE(prop->get_IsBroken());
        Send(1);
        EXPECT_FALSE(prop->get_IsBroken());
        EXPECT_EQ(prop->get_transform()->get_localPosition(), (Vector3{3, 4, 0}));
        EXPECT_EQ(g_localRotations[NativeOf(prop->get_gameObject())].z, 0.6f);
        ASSERT_TRUE(Object::op_Implicit(prop->m_holdJoint));
        const float force = g_jointRecords[NativeOf(prop->m_holdJoint)].breakForce;
        EXPECT_EQ(force, threshold) << "the threshold itself: an infinite one is never, not a large number";
        ASSERT_TRUE(Object::op_Implicit(prop->m_hinge));
        // The old hinge was destroyed, so the restored one has to be a new component that takes
        // its settings from the snapshot.
        ASSERT_NE(prop->m_hinge, hinge);
        const JointRecord& n = g_jointRecords[NativeOf(prop->m_hinge)];
        EXPECT_EQ(n.connected, other);
        EXPECT_EQ(n.axis, (Vector3{0, 0, 1}));
        EXPECT_EQ(n.anchor, (Vector3{0.5f, 0, 0}));
        EXPECT_EQ(n.connectedAnchor, (Vector3{1, 2, 0}));
        EXPECT_FALSE(n.autoConfigure);
        EXPECT_EQ(n.breakForce, 40.0f);
        EXPECT_EQ(n.breakTorque, 30.0f);
        EXPECT_FALSE(n.preprocessing);
        const HingeRecord& m = HingeOf(prop->m_hinge);
        EXPECT_EQ(m.motor.force, 2.0f);
        EXPECT_EQ(m.spring.targetPosition, 5.0f);
        EXPECT_EQ(m.limits.max, 45.0f);
        EXPECT_TRUE(m.useLimits && m.useSpring && m.enableCollision && !m.useMotor);
    }
}

// A link of a chain, with a hinge (preprocessing and collision on) or without one, at local (2, 1).
JointChainLink* MakeLink(bool hinged, HingeJoint** hinge)
{
    // Only Awake is called here; Start and InitializeLink are left to the test, which checks what
    // each of them does. `hinge` is always written, with null for a link that has none.
    auto* link = gametest::Create<JointChainLink>();
    gametest::AddSibling(link, rt::ClassOf<Rigidbody>());
    *hinge = nullptr;
    if (hinged)
    {
        *hinge = static_cast<HingeJoint*>(gametest::AddSibling(link, rt::ClassOf<HingeJoint>()));
        JointRecord& r = g_jointRecords[NativeOf(*hinge)];
        // Preprocessing and collision start on so that the test can see a restore turn them off.
        r.preprocessing = true;
        r.breakForce = 12.0f;
        r.axis = Vector3{0, 0, 1};
        HingeOf(*hinge).enableCollision = true;
        HingeOf(*hinge).limits.max = 20.0f;
    }
    link->get_transform()->set_localPosition(Vector3{2, 1, 0});
    link->Awake();
    return link;
}

TEST_F(Breakable, AChainLinkResetsFrozenThenPosedAndHingedThenFree)
{
    // The first two cases differ only in whether the hinge is destroyed before the second reset;
    // the last is an ordinary hinged link that is told it is the end anchor.
    struct Case
    {
        const char* name;
        bool hinged, hingeBreaks, anchor;
    } cases[] = {{"link with a hinge", true, false, false},
                 {"link whose hinge broke", true, true, false},
                 {"link without a hinge: only posed", false, false, false},
                 {"end anchor: stays kinematic", true, false, true}};
    for (const Case& c : cases)
    {
        HingeJoint* hinge = nullptr;
        JointChainLink* link = MakeLink(c.hinged, &hinge);
        NativeObject* body = NativeOf(link->GetComponent<Rigidbody>());
        // The engine's start message finds the link's own, empty start-up, not the prop's.
        rt::RuntimeInvoke(rt::ClassGetMethodFromName(rt::ClassOf<JointChainLink>(), "Start", 0), link, nullptr,
                          nullptr);
        // Neither Awake nor Start initialises the link, and the body has no kinematic entry yet:
        // that is left to InitializeLink.
        EXPECT_FALSE(link->m_initialised) << c.name;
        EXPECT_EQ(g_partKinematic.count(body), 0u) << c.name;
        link->InitializeLink(c.anchor);
        EXPECT_FALSE(link->m_kinematicAtRest) << c.name;
        // Checked before any coroutine step, so the freeze has to happen inside the call itself;
        // the pose and the release come in the steps after it.
        EXPECT_TRUE(g_partKinematic[body]) << c.name << ": frozen at once";
        gametest::StepCoroutines();
        gametest::StepCoroutines();
        EXPECT_EQ(g_partKinematic[body], c.anchor) << c.name;
        // Waking belongs to the release, so a freed link is woken once and the anchor, which is
        // never released, not at all.
        EXPECT_EQ(g_wakes[body], c.anchor ? 0 : 1) << c.name;
        // Moved and, for one case, its hinge broken: the next reset brings both back.
        link->get_transform()->set_localPosition(Vector3{7, 7, 0});
        if (c.hingeBreaks)
            gametest::Destroy(hinge);
        link->StartReset();
        gametest::StepCoroutines();
        EXPECT_EQ(link->get_transform()->get_localPosition(), (Vector3{2, 1, 0})) << c.name;
        // The step between pose and release matters: the body is already back at (2, 1, 0) but
        // still held, and only the next step frees it.
        EXPECT_TRUE(g_partKinematic[body]) << c.name << ": still frozen one step after the pose";
        gametest::StepCoroutines();
        EXPECT_EQ(g_partKinematic[body], c.anchor) << c.name;
        if (!c.hinged)
        {
            // A link that began without a hinge is not given one by the reset.
            EXPECT_FALSE(Object::op_Implicit(link->m_hinge)) << c.name;
            continue;
        }
        ASSERT_TRUE(Object::op_Implicit(link->m_hinge)) << c.name;
        // A hinge that survived is kept and set up again; only a broken one is replaced by a new
        // component.
        EXPECT_EQ(link->m_hinge != hinge, c.hingeBreaks) << c.name;
        const JointRecord& r = g_jointRecords[NativeOf(link->m_hinge)];
        EXPECT_FALSE(r.preprocessing) << c.name << ": every restore turns preprocessing off";
        // Unlike the prop's snapshot, which brings collision back on, a link's restore turns it
        // off although MakeLink set it.
        EXPECT_FALSE(HingeOf(link->m_hinge).enableCollision) << c.name;
        EXPECT_EQ(r.breakForce, 12.0f) << c.name;
        EXPECT_EQ(r.axis, (Vector3{0, 0, 1})) << c.name;
        EXPECT_EQ(HingeOf(link->m_hinge).limits.max, 20.0f) << c.name;
        EXPECT_EQ(link->m_holdJoint, nullptr) << c.name << ": no holding joint";
    }
}

// A chain at the origin whose end anchor lies `span` to the right; links instantiate as objects with a
// rigid body and a hinge.
class Chain : public Breakable
{
protected:
    static void SetUpTestSuite()
    {
        Breakable::SetUpTestSuite();
        // Lets a test choose between building the chain while playing and while not. The lambda
        // captures nothing, so the flag has to be static.
        ReplaceBody<Id::Application_get_isPlaying>([]() -> bool { return s_playing; });
        ReplaceBody<Id::Object_DestroyImmediate>([](Object* o, bool) { gametest::Destroy(o); });
        // A component added in play wakes at once, as the engine has it.
        ReplaceBody<Id::GameObject_Internal_AddComponentWithType>(
            [](GameObject* g, rt::Object* type) -> Component*
            {
                auto* added = gametest::AddSibling(g->get_transform(), rt::ClassFromTypeObject(type));
                // Only links are woken here; other components added this way get no Awake call.
                if (auto* link = rt::As<JointChainLink>(added); link != nullptr)
                    link->Awake();
                return added;
            });
        ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](Object* original) -> Object*
            {
                auto* copy = rt::NewObject<GameObject>(RT_STR("Copy"));
                // Compared by pointer: clones of the link prefab get a body and a hinge, while any
                // other clone, such as a connector, is a bare object.
                if (original == s_linkPrefab)
                {
                    copy->AddComponent<Rigidbody>();
                    copy->AddComponent<HingeJoint>();
                }
                return copy;
            });
    }
    // Not playing is the default; a test that needs play mode sets the flag before MakeChain. The
    // achievement flag is static and would otherwise carry over from one test to the next.
    void SetUp() override
    {
        Breakable::SetUp();
        s_playing = false;
        JointChain::s_achievementReported = false;
        s_linkPrefab = rt::NewObject<GameObject>(RT_STR("LinkPrefab"));
    }
    void TearDown() override
    {
        // The chains let go before the base clears the props and the shared managers.
        for (JointChain* chain : chains)
            chain->OnDestroy();
        Breakable::TearDown();
    }
    // `span` is the end anchor's x. The links root and the anchor are placed under their expected
    // names before Awake, because Awake already builds the links: callers read m_links as soon as
    // this returns.
    JointChain* MakeChain(float span)
    {
        auto* chain = gametest::Create<JointChain>();
        chain->Ctor();
        chain->m_linkPrefab = static_cast<GameObject*>(s_linkPrefab);
        chain->m_connectorPrefab = rt::NewObject<GameObject>(RT_STR("ConnectorPrefab"));
        auto* root = gametest::Create<EventRelay>();
        gametest::Place(root, JointChain::kLinksRoot, chain);
        auto* anchor = gametest::Create<Rigidbody>();
        gametest::Place(anchor, JointChain::kEndAnchor, chain);
        anchor->get_gameObject()->AddComponent<HingeJoint>();
        anchor->get_transform()->set_position(Vector3{span, 0, 0});
        chains.push_back(chain);
        chain->Awake();
        return chain;
    }
    static std::vector<float> LinkXs(JointChain* chain)
    {
        std::vector<float> xs;
        for (int32_t i = 0; i < chain->m_links->get_Count(); ++i)
            xs.push_back(chain->m_links->get_Item(i)->get_localPosition().x);
        return xs;
    }

    static inline bool s_playing = false;
    static inline Object* s_linkPrefab = nullptr;
    std::vector<JointChain*> chains;
};

// The links stand 1.2 apart from 0.6 on, and the number is the span divided by 1.2, rounded down:
// 5.9 / 1.2 = 4.9 gives 4. The same rule gives 2 for 3.0, 3 for 3.7 and 5 for 6.1 in the tests
// below. The anchor is pulled in from 5.9 to 4.2 + 0.7 = 4.9.
TEST_F(Chain, ASpanOf59MakesFourLinksAndTheAnchorSits07BeyondTheLast)
{
    JointChain* chain = MakeChain(5.9f);
    ASSERT_EQ(chain->m_links->get_Count(), 4);
    const std::vector<float> xs = LinkXs(chain);
    const float expected[] = {0.6f, 1.8f, 3.0f, 4.2f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(xs[i], expected[i], 1e-5f) << i;
    EXPECT_NEAR(chain->m_endAnchor->get_position().x, 4.9f, 1e-5f);
    // Each link hangs on the one before; the anchor on the last.
    for (int32_t i = 1; i < 4; ++i)
        EXPECT_EQ(g_jointRecords[NativeOf(chain->m_links->get_Item(i)->GetComponent<HingeJoint>())].connected,
                  chain->m_links->get_Item(i - 1)->GetComponent<Rigidbody>())
            << i;
    EXPECT_EQ(g_jointRecords[NativeOf(chain->m_endAnchor->GetComponent<HingeJoint>())].connected,
              chain->m_links->get_Item(3)->GetComponent<Rigidbody>());
    // Five connectors: 0.1 from the origin to the first link, 0.2 between links and to the anchor.
    ASSERT_EQ(chain->m_connectors->get_Count(), 5);
    chain->UpdateConnectors();
    // Each scale is 1 less the gap. The gaps fit links that reach 0.5 to either side of their
    // centre: the first starts at 0.6 - 0.5 = 0.1, neighbours leave 1.2 - 1 = 0.2, and the last
    // ends at 4.7, which is 0.2 short of the anchor.
    const float scales[] = {0.9f, 0.8f, 0.8f, 0.8f, 0.8f};
    for (int32_t g = 0; g < 5; ++g)
        EXPECT_NEAR(g_partScales[NativeOf(chain->m_connectors->get_Item(g))].x, scales[g], 1e-5f) << g;
    // A gap of 1 or more hides the piece.
    chain->m_endAnchor->set_position(Vector3{10, 0, 0});
    chain->UpdateConnectors();
    // The gap is now 10 - 4.7 = 5.3. The hidden piece is shrunk to 0.01 rather than to zero.
    EXPECT_EQ(g_partScales[NativeOf(chain->m_connectors->get_Item(4))], (Vector3{0.01f, 0.01f, 0.01f}));
}

// Shrinks from 4 links to 2 and then grows to 5. The first link must be the same object
// throughout, so a rebuild reuses what it can instead of starting over. Names count from zero, so
// the fifth link is Link4.
TEST_F(Chain, RebuildingRemovesLinksFromTheEndOrAppendsThemByIndex)
{
    JointChain* chain = MakeChain(5.9f);
    Transform* first = chain->m_links->get_Item(0);
    chain->m_endAnchor->set_position(Vector3{3.0f, 0, 0});
    chain->Rebuild();
    ASSERT_EQ(chain->m_links->get_Count(), 2);
    EXPECT_EQ(chain->m_links->get_Item(0), first);
    chain->m_endAnchor->set_position(Vector3{6.1f, 0, 0});
    chain->Rebuild();
    ASSERT_EQ(chain->m_links->get_Count(), 5);
    EXPECT_EQ(chain->m_links->get_Item(0), first);
    EXPECT_EQ(rt::StringToUtf8(chain->m_links->get_Item(4)->get_gameObject()->get_name()), "Link4");
}

TEST_F(Chain, SavedBreakForcesComeBackByIndexAndAWeakOneKeepsTheChainBroken)
{
    JointChain* chain = MakeChain(3.7f);
    ASSERT_EQ(chain->m_links->get_Count(), 3);
    // One force weak enough to mark the chain as broken and one ordinary force, on different
    // links, so that a mix-up of indices would show.
    g_jointRecords[NativeOf(chain->m_links->get_Item(1)->GetComponent<HingeJoint>())].breakForce = 0.05f;
    g_jointRecords[NativeOf(chain->m_links->get_Item(2)->GetComponent<HingeJoint>())].breakForce = 70.0f;
    chain->Reset();
    ASSERT_EQ(chain->m_savedBreakForces->get_Count(), 3);
    chain->Build();
    // Looked up again through m_links instead of a joint kept from before Reset, since the value
    // belongs to the index and not to a particular object.
    EXPECT_EQ(g_jointRecords[NativeOf(chain->m_links->get_Item(2)->GetComponent<HingeJoint>())].breakForce, 70.0f);
    EXPECT_TRUE(chain->m_hasWeakLink);
}

TEST_F(Chain, LeavingTheRunResetsTheLinksOnlyWhenAJointIsGone)
{
    // Must be set before MakeChain: the chain gives its links their JointChainLink components only
    // when it is built in play.
    s_playing = true;
    JointChain* chain = MakeChain(3.7f);
    // Two steps: the first poses the links, the second frees them, so the bodies are dynamic
    // before the event is sent.
    gametest::StepCoroutines();
    gametest::StepCoroutines();
    JointChainLink* anchor = chain->m_endAnchor->GetComponent<JointChainLink>();
    ASSERT_TRUE(Object::op_Implicit(anchor));
    EXPECT_TRUE(anchor->m_staysKinematic);
    Transform* link = chain->m_links->get_Item(1);
    ASSERT_TRUE(Object::op_Implicit(link->GetComponent<JointChainLink>()));
    EXPECT_FALSE(g_partKinematic[NativeOf(link->GetComponent<Rigidbody>())]);
    // All joints in place: leaving the run starts no reset (the link stays dynamic).
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{1, 6});
    EXPECT_FALSE(g_partKinematic[NativeOf(link->GetComponent<Rigidbody>())]);
    // One joint gone: every link resets (frozen at once).
    gametest::Destroy(link->GetComponent<HingeJoint>());
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{1, 6});
    // The hinge was taken from link 1 but the check is on link 0: one missing joint resets the
    // whole chain.
    EXPECT_TRUE(g_partKinematic[NativeOf(chain->m_links->get_Item(0)->GetComponent<Rigidbody>())]);
    gametest::StepCoroutines();
    EXPECT_TRUE(Object::op_Implicit(link->GetComponent<HingeJoint>())) << "the hinge comes back";
}

TEST_F(Chain, TheChainAchievementIsReportedAtMostOncePerApplicationRun)
{
    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    auto* level = gametest::Create<LevelManager>();
    // The level is put in the running state, so that the notifier is raised during a run.
    level->set_GameState(6);
    GameBehaviour::s_levelController = level;
    const char* key = JointChain::kAchievementKey;
    // The second round uses a new chain in the same application run. The count is cumulative, so
    // it has to stay at 1.
    for (int round = 0; round < 2; ++round)
    {
        JointChain* chain = MakeChain(2.5f);
        auto* relay = gametest::Create<EventRelay>();
        gametest::Place(relay, "Notifier", chain);
        // Called by hand because the relay was placed after MakeChain had already run Awake.
        chain->TrackNotifiers();
        relay->Raise();
        EXPECT_EQ(achievements.Reports(key), 1) << round;
        EXPECT_EQ(achievements.Progress(key), 100.0) << round;
        // The callback is dropped in the second round as well, although that round reports nothing
        // new.
        EXPECT_EQ(relay->m_callback, nullptr) << "one report per build at most";
    }
    gametest::RemoveAchievements();
}
} // namespace breakable_tests
