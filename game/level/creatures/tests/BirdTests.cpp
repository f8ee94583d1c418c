// The bird on the game's test engine: the launch aim's search and simulation as tables (the straight
// angle, the bound of the returned miss, the boost, a flight that moves away at once, a massless bird
// that ends); the wake meter over the level timer and the noise; the wake-up event once per stirring
// episode; a blocked line of sight that holds the waiting timer; the first launch not before the pull
// reaches 3.499; the boost at the halfway point; a split that gives exactly two clones; settling.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scripting/api/physics/Physics.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/NoiseEmitter.h"
#include "game/level/Slingshot.h"
#include "game/level/creatures/Bird.h"
#include "game/level/creatures/BirdIndicator.h"
#include "game/services/BirdEyes.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/ui/GameData.h"
#include "game/vehicle/tests/PartTestBodies.h"
#include "platform/runtime/ClassBuilder.h"

namespace bird_tests
{
using namespace part_test;

// Band constant 75, mass 1, no drag. The boost factor of 1 passes the check for a positive factor
// but leaves the velocity as it is.
const bird_aim::LaunchModel kModel{300.0f * 0.25f, 1.0f, 0.0f, 1.0f};

// Compares cosine and sine instead of the angle itself, because the same direction can come out as
// plus or minus pi.
TEST(BirdAim, TheStraightAngleLooksFromTheTargetBackThroughTheRestPoint)
{
    struct Case
    {
        const char* name;
        Vector3 target;
        float cosine, sine;
    } cases[] = {{"straight right: 180 degrees, the first pull to the left", {8, 0, 0}, -1, 0},
                 {"straight left", {-8, 0, 0}, 1, 0},
                 {"straight above", {0, 5, 0}, 0, -1},
                 {"up to the right", {3, 3, 0}, -0.70710677f, -0.70710677f}};
    for (const Case& c : cases)
    {
        const float a0 = bird_aim::StraightAngle(c.target);
        EXPECT_NEAR(std::cos(a0), c.cosine, 1e-6f) << c.name;
        EXPECT_NEAR(std::sin(a0), c.sine, 1e-6f) << c.name;
    }
    // The sign of the result hangs on the sign of a zero y component, so the size alone is
    // checked.
    EXPECT_NEAR(std::fabs(bird_aim::StraightAngle({8, 0, 0})), 3.14159265f, 1e-6f);
}

// ChooseLaunchVector records the larger probe miss as the one to beat but starts from the better
// probe's vector. A candidate is accepted once it beats the recorded miss, so the larger probe is
// the bound that holds for the result, not the smaller one.
TEST(BirdAim, TheChosenVectorNeverMissesByMoreThanTheLargerFirstProbe)
{
    const Vector3 zero{};
    const Vector3 targets[] = {{8, 0, 0}, {12, -3, 0}, {-10, 2, 0}, {6, 6, 0}, {20, -8, 0}, {3, -1, 0}};
    for (const Vector3& t : targets)
    {
        // These are the same two probes the search runs first, 2.5 degrees either side of the
        // straight line.
        const float a0 = bird_aim::StraightAngle(t);
        const float o = bird_aim::SimulateMiss(kModel, bird_aim::Candidate(a0 + bird_aim::kFirstProbe), t, zero, zero);
        const float w = bird_aim::SimulateMiss(kModel, bird_aim::Candidate(a0 - bird_aim::kFirstProbe), t, zero, zero);
        const Vector3 chosen = bird_aim::ChooseLaunchVector(kModel, t, zero, zero);
        // Whatever the search returns was built by Candidate, hence the length of 3.2 and a z of
        // exactly 0.
        EXPECT_NEAR(chosen.get_magnitude(), bird_aim::kCandidateLength, 1e-5f) << t.x << "," << t.y;
        EXPECT_EQ(chosen.z, 0.0f);
        // The simulation has no state between calls, so running it again on the chosen vector
        // gives the miss the search saw.
        EXPECT_LE(bird_aim::SimulateMiss(kModel, chosen, t, zero, zero), std::max(o, w)) << t.x << "," << t.y;
    }
}

TEST(BirdAim, OnlyAPositiveBoostChangesTheFlight)
{
    const Vector3 zero{};
    const Vector3 t{14, 1, 0};
    // About 17 degrees off the straight line, so the bird passes the target at a distance that a
    // boost can change.
    const Vector3 v = bird_aim::Candidate(bird_aim::StraightAngle(t) - 0.3f);
    auto miss = [&](float boost)
    {
        bird_aim::LaunchModel m = kModel;
        m.boostFactor = boost;
        return bird_aim::SimulateMiss(m, v, t, zero, zero);
    };
    // A factor of 1 boosts by nothing: 0 and below must equal it exactly.
    EXPECT_EQ(miss(0.0f), miss(1.0f));
    // Without the check for a positive factor, -2 would reverse the flight and 0 would stop the
    // bird in the air.
    EXPECT_EQ(miss(-2.0f), miss(1.0f));
    // Shows that the boost point is reached on this path; otherwise the equalities above would
    // hold for any factor.
    EXPECT_NE(miss(2.0f), miss(1.0f));
}

// SimulateMiss takes its first best distance at the end of the band phase. If the first flight
// step is already farther away, the loop breaks before that step is recorded, and the earlier
// distance is returned.
TEST(BirdAim, AFlightThatMovesAwayAtOnceMissesByTheBandPhasesEnd)
{
    const Vector3 zero{};
    // Pulled back to the left, launched to the right, the target far behind on the left.
    const Vector3 t{-100, 0, 0};
    // The pull-back is scaled to 3.2 whatever its length. The band phase makes one more step after
    // the bird has passed the rest point and leaves it about 0.8 to the right, so the miss is near
    // 100.8.
    const float miss = bird_aim::SimulateMiss(kModel, Vector3{-1, 0, 0}, t, zero, zero);
    EXPECT_GT(miss, 99.0f);
    EXPECT_LT(miss, 101.0f);
    // Drag changes only the flight phase, which ends after its first step here.
    bird_aim::LaunchModel dragged = kModel;
    dragged.drag = 5.0f;
    // Exact equality is right here: the band phase does not read the drag, and the one flight step
    // that does is not recorded.
    EXPECT_EQ(bird_aim::SimulateMiss(dragged, Vector3{-1, 0, 0}, t, zero, zero), miss);
}

// Dividing by a zero mass turns the z component into 0 / 0. Both the new and the best distance are
// then not numbers, the comparison d2 <= best is false, and its negation breaks the loop at the
// first flight step. Written as d2 > best, the test would let the flight run to its limit.
TEST(BirdAim, AMasslessBirdEndsItsSimulation)
{
    const Vector3 zero{};
    bird_aim::LaunchModel massless = kModel;
    massless.mass = 0.0f;
    // The steps are not numbers; the flight ends instead of running on.
    (void)bird_aim::SimulateMiss(massless, Vector3{-1, 0, 0}, Vector3{10, 0, 0}, zero, zero);
    (void)bird_aim::ChooseLaunchVector(massless, Vector3{10, 0, 0}, zero, zero);
    // Returning at all is the result under test; the values are of no interest.
    SUCCEED();
}

// A sprite animator that knows the bird's animations by name, needs no sprite and never changes
// frames: the animation asked for last is its next one.
SpriteAnimation* AddAnimator(Component* owner, std::vector<std::string> names)
{
    // The animator is set up by hand: constructed, marked as initialised and given a current
    // animation before the named ones are added. Tests then read m_next through Next to see what
    // was asked for last.
    auto* animator = static_cast<SpriteAnimation*>(gametest::AddSibling(owner, rt::ClassOf<SpriteAnimation>()));
    animator->Ctor();
    animator->m_initialised = true;
    // One playing already: each Play only names the next.
    animator->m_current = rt::NewObject<SpriteAnimation::Animation>();
    for (const std::string& name : names)
    {
        auto* animation = rt::NewObject<SpriteAnimation::Animation>();
        animation->m_name = rt::StringNew(name.c_str());
        // An empty list, not null: the animation has a name to be found by and no frames to show.
        animation->m_frames = rt::NewObject<rt::List<SpriteAnimation::Frame*>>();
        animator->m_animations->Add(animation);
    }
    return animator;
}

// The six names a bird can ask for in these tests. MakeBird and the clone replacement both use
// this overload, so a new bird animation belongs in this list.
void AddAnimator(Component* bird)
{
    AddAnimator(bird, {Bird::kSleepAnimation, Bird::kStirAnimation, Bird::kWakeAnimation, Bird::kTakeOffAnimation,
                       Bird::kFlyAnimation, Bird::kImpactAnimation});
}

// Gives an empty string when nothing has been asked for, so a comparison fails with a readable
// message instead of a null access.
std::string Next(SpriteAnimation* animator)
{
    SpriteAnimation::Animation* next = animator->m_next;
    return next != nullptr ? rt::StringToUtf8(next->m_name) : std::string();
}

std::string Playing(Bird* bird)
{
    return Next(bird->m_animator);
}

// Counts the wake-up events it hears.
struct WakeProbe : rt::Object
{
    // Static, so the count covers whichever probe instance is listening; SetUp must reset it for
    // each test.
    static inline int s_heard = 0;
    void OnWake(BirdWakeUpEvent) { ++s_heard; }
};

// The scene for the bird tests: a running vehicle with a driver part, a level with its timer, an
// audio manager and a listener for the wake-up event. Engine calls are replaced once per suite,
// while the scene objects are made anew for each test. The replaced calls answer from static
// fields and the part tables, which a test changes to steer them.
class BirdSuite : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        // This function runs again for the derived indicator suite, while the probe class must be
        // registered once per process; the static initialiser sees to that.
        static const bool once = []
        {
            rt::ClassBuilder<WakeProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "BirdWakeProbe")
                .TORVO_RT_METHOD(WakeProbe, OnWake);
            return true;
        }();
        (void)once;
        // A body without a recorded mass weighs 1, so the bird's calculations never divide by a
        // missing entry's zero.
        ReplaceBody<Id::Rigidbody_get_mass>([](Rigidbody* r) -> float
                                            {
                                                auto found = g_partMasses.find(NativeOf(r));
                                                return found != g_partMasses.end() ? found->second : 1.0f;
                                            });
        // A collider without a recorded radius counts as 0.5.
        ReplaceBody<Id::SphereCollider_get_radius>([](SphereCollider* c) -> float
                                                   {
                                                       auto found = g_partRadii.find(NativeOf(c));
                                                       return found != g_partRadii.end() ? found->second : 0.5f;
                                                   });
        // Indexing adds a missing entry as 0, so drag is off unless a test sets it.
        ReplaceBody<Id::Rigidbody_get_drag>([](Rigidbody* r) -> float { return g_partDrags[NativeOf(r)]; });
        // Line of sight is a switch here: the ray's origin, direction and length are ignored and
        // s_blocked alone decides whether it hits.
        ReplaceBody<Id::Physics_INTERNAL_CALL_Internal_Raycast>(
            [](Vector3*, Vector3*, RaycastHit*, float, int32_t, QueryTriggerInteraction) -> int32_t
            { return s_blocked ? 1 : 0; });
        // A bird copied from a bird: a new bird with its body and collider and the fields that matter.
        ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](Object* original) -> Object*
            {
                auto* source = rt::As<Bird>(original);
                // Anything that is not a bird comes back as itself and is not counted, so s_clones
                // counts birds alone.
                if (source == nullptr)
                    return original;
                ++s_clones;
                // The copy runs neither Ctor nor Start here. It receives its components and the
                // three fields below; a test that relies on another copied field has to add it to
                // this list.
                auto* copy = gametest::Create<Bird>();
                gametest::AddSibling(copy, rt::ClassOf<Rigidbody>());
                gametest::AddSibling(copy, rt::ClassOf<SphereCollider>());
                AddAnimator(copy);
                copy->m_state = source->m_state;
                copy->m_target = source->m_target;
                copy->m_slingshotPoint = source->m_slingshotPoint;
                return copy;
            });
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        // The static switches outlive a test, so one that leaves them set would change the next.
        s_blocked = false;
        s_clones = 0;
        WakeProbe::s_heard = 0;
        audio = gametest::Create<GameAudioManager>();
        audio->Ctor();
        GameAudioManager::s_instance = audio;
        GameBehaviour::s_gameData = gametest::Create<GameData>();
        level = gametest::Create<LevelManager>();
        auto* mode = rt::NewObject<LevelGameMode>();
        // The running vehicle is what lets a bird act at all; one test takes it away to show that.
        mode->m_contraptionRunning = vehicle;
        level->m_gameMode = mode;
        // Above the 1 second that the wake meter waits for, so the meter is live unless a test
        // turns the timer back.
        level->set_TimerValue(5.0f);
        GameBehaviour::s_levelController = level;
        driver = gametest::Create<BasePart>();
        driver->m_partType = 10;
        gametest::AddSibling(driver, rt::ClassOf<Rigidbody>());
        ASSERT_EQ(vehicle->PlacePart(0, 0, driver, false), nullptr);
        probe = rt::NewObject<WakeProbe>();
        EventManager::AddListener<BirdWakeUpEvent>(EventManager::Handler<BirdWakeUpEvent, &WakeProbe::OnWake>(probe));
    }
    void TearDown() override
    {
        // Removal works with a newly made handler for the same probe and method, so the probe must
        // still be the one from SetUp. A listener left behind would count the next test's events a
        // second time.
        EventManager::RemoveListener<BirdWakeUpEvent>(
            EventManager::Handler<BirdWakeUpEvent, &WakeProbe::OnWake>(probe));
        // The statics are cleared before the base class tears its scene down, so they do not go on
        // pointing at this test's objects.
        GameAudioManager::s_instance = nullptr;
        GameBehaviour::s_gameData = nullptr;
        PartSuite::TearDown();
    }
    // One fixed step; a managed error fails the test with its message.
    static void Step(Bird* bird)
    {
        try
        {
            bird->FixedUpdate();
        }
        catch (const rt::ManagedException& e)
        {
            ADD_FAILURE() << rt::ClassGetName(e.GetClass()) << ": " << e.Message();
        }
    }
    // The order matters: body, collider, animator and position have to be there before Start. A
    // slingshot the bird is meant to find must exist before this call as well, because the bird's
    // slingshot fields are filled by the time it returns.
    Bird* MakeBird(Vector3 at)
    {
        auto* bird = gametest::Create<Bird>();
        bird->Ctor();
        gametest::AddSibling(bird, rt::ClassOf<Rigidbody>());
        gametest::AddSibling(bird, rt::ClassOf<SphereCollider>());
        AddAnimator(bird);
        bird->get_transform()->set_position(at);
        try
        {
            bird->Start();
        }
        catch (const rt::ManagedException& e)
        {
            ADD_FAILURE() << rt::ClassGetName(e.GetClass()) << ": " << e.Message();
        }
        return bird;
    }
    // A sound object placed in the world whose noise at `at` is `noise` (loudness over distance 0.9 +
    // 0.1).
    void Noise(Vector3 at, float noise)
    {
        auto* emitter = gametest::Create<NoiseEmitter>();
        emitter->Ctor();
        emitter->m_volumeFactor = noise;
        // At a distance of 0.9 the divisor is exactly 1 and the volume factor passes through
        // unchanged. Placed on the spot itself, the emitter would be ten times as loud.
        emitter->get_transform()->set_position(at + Vector3{0.9f, 0.0f, 0.0f});
        audio->m_positionedSources->Add(emitter->get_gameObject());
    }
    Slingshot* MakeSlingshot(Vector3 at)
    {
        auto* slingshot = gametest::Create<Slingshot>();
        slingshot->get_transform()->set_position(at);
        // The tag is set on the native object, and the slingshot has to carry it before a bird is
        // made.
        gametest::NativeOf(slingshot->get_gameObject())->tag = Bird::kSlingshotTag;
        return slingshot;
    }

    // Static because the replaced engine calls are lambdas without captures and can reach nothing
    // that belongs to a test instance.
    static inline bool s_blocked = false;
    static inline int s_clones = 0;
    GameAudioManager* audio = nullptr;
    LevelManager* level = nullptr;
    BasePart* driver = nullptr;
    WakeProbe* probe = nullptr;
};

// One step of 0.02 s per case. From 0.5 the meter goes to 0.504 at noise 0.4, to 0.518 at noise
// 0.6 and to 0.46 at noise 0.2. A timer of exactly 1.0 does not count as passed.
TEST_F(BirdSuite, TheWakeMeterFollowsTheNoiseOnceTheLevelTimerHasPassedOneSecond)
{
    struct Case
    {
        const char* name;
        float timer, noise, meter, expected;
    } cases[] = {
        {"timer at 1.0: unchanged", 1.0f, 0.8f, 0.5f, 0.5f},
        {"timer below 1.0: unchanged", 0.5f, 0.0f, 0.5f, 0.5f},
        {"noise 0.4 raises by 0.2 dt", 1.01f, 0.4f, 0.5f, 0.5f + 0.2f * 0.02f},
        {"noise 0.6 raises by 0.9 dt", 3.0f, 0.6f, 0.5f, 0.5f + 0.6f * 1.5f * 0.02f},
        {"noise 0.2 lowers by 2 dt", 3.0f, 0.2f, 0.5f, 0.5f - 2.0f * 0.02f},
        {"down to 0, no lower", 3.0f, 0.2f, 0.01f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Sound objects from the case before would otherwise still be heard.
        audio->m_positionedSources->Clear();
        Bird* bird = MakeBird(Vector3{20, 0, 0});
        Noise(bird->get_transform()->get_position(), c.noise);
        level->set_TimerValue(c.timer);
        bird->m_wakeMeter = c.meter;
        // Checks the set-up first: if the noise at the bird is not the intended one, the meter
        // value below means nothing.
        EXPECT_NEAR(Bird::NoiseAt(bird->get_transform()->get_position()), c.noise, 1e-6f) << c.name;
        Step(bird);
        EXPECT_NEAR(bird->m_wakeMeter, c.expected, 1e-6f) << c.name;
        // No case brings the meter to 1, so the bird has to stay asleep.
        EXPECT_EQ(bird->m_state, Bird::Sleeping) << c.name;
    }
}

// Walks one bird through the thresholds: above 1 it stirs, back below 1 it calms, at 2.5 it wakes.
// The steps build on each other, so the meter values depend on their order.
TEST_F(BirdSuite, StirringSendsTheWakeUpEventOncePerEpisodeAndCalmingHalvesTheMeter)
{
    Bird* bird = MakeBird(Vector3{20, 0, 0});
    Noise(bird->get_transform()->get_position(), 0.6f);
    // Noise 0.6 adds 0.018 per step: 0.99 becomes 1.008 and crosses 1 in the first step.
    bird->m_wakeMeter = 0.99f;
    Step(bird);
    EXPECT_TRUE(bird->m_isStirring);
    EXPECT_TRUE(bird->get_IsDisturbed());
    EXPECT_EQ(Playing(bird), Bird::kStirAnimation);
    Step(bird);
    // Two steps above 1 and one event: it belongs to the start of the episode, not to the level.
    EXPECT_EQ(WakeProbe::s_heard, 1);
    // Quiet: the meter falls below 1 and is halved once.
    audio->m_positionedSources->Clear();
    // The fall is applied before the halving: 1.026 - 0.04 = 0.986, then 0.493.
    const float before = bird->m_wakeMeter - 2.0f * 0.02f;
    Step(bird);
    EXPECT_FALSE(bird->m_isStirring);
    EXPECT_EQ(Playing(bird), Bird::kSleepAnimation);
    EXPECT_NEAR(bird->m_wakeMeter, before * 0.5f, 1e-6f);
    const float halved = bird->m_wakeMeter;
    Step(bird);
    // The halving belongs to the end of an episode. A further quiet step takes off the plain 0.04,
    // from 0.493 to 0.453.
    EXPECT_NEAR(bird->m_wakeMeter, halved - 0.04f, 1e-6f);
    // A second episode sends the event again.
    bird->m_wakeMeter = 1.5f;
    // The list was cleared above, so this is again the one sound in the scene.
    Noise(bird->get_transform()->get_position(), 0.6f);
    Step(bird);
    EXPECT_EQ(WakeProbe::s_heard, 2);
    // At 2.5 it wakes: waiting, the alert shown for half a second.
    bird->m_wakeMeter = 2.49f;
    // 2.49 + 0.018 = 2.508, just past the waking threshold.
    Step(bird);
    EXPECT_EQ(bird->m_state, Bird::Waiting);
    EXPECT_EQ(Playing(bird), Bird::kWakeAnimation);
    // Waiting starts its timer at zero; the step that wakes the bird does not count towards it.
    EXPECT_EQ(bird->m_stateTimer, 0.0f);
    EXPECT_FLOAT_EQ(bird->m_alertTimer, Bird::kAlertTime);
    EXPECT_TRUE(bird->get_IsAwake());
    EXPECT_FALSE(bird->get_IsMoving());
}

// The waiting timer advances while the slingshot is in sight and stands still otherwise. Blocked
// steps neither add to it nor set it back.
TEST_F(BirdSuite, ABlockedLineOfSightHoldsTheWaitingTimerWithoutResettingIt)
{
    Slingshot* slingshot = MakeSlingshot(Vector3{10, 0, 0});
    Bird* bird = MakeBird(Vector3{13, 0, 0});
    ASSERT_EQ(bird->m_slingshot, slingshot);
    EXPECT_FLOAT_EQ(bird->m_slingshotDistance, 3.0f);
    // The rest point lies 2.25 above the slingshot's own position, while the distance of 3 is
    // measured between the positions of bird and slingshot.
    EXPECT_EQ(bird->m_slingshotPoint, (Vector3{10, 2.25f, 0}));
    bird->SetState(Bird::Waiting);
    Step(bird);
    EXPECT_FLOAT_EQ(bird->m_stateTimer, 0.02f);
    s_blocked = true;
    for (int i = 0; i < 10; ++i)
        Step(bird);
    // Still the 0.02 of the one free step, after ten blocked ones.
    EXPECT_FLOAT_EQ(bird->m_stateTimer, 0.02f);
    s_blocked = false;
    // More than 3 * 0.03 + 0.4 = 0.49 s of free sight in all: then it occupies the slingshot and hops.
    int steps = 1;
    // The cap of 100 turns a bird that never hops into a failed check instead of an endless loop.
    while (bird->m_state == Bird::Waiting && steps < 100)
    {
        Step(bird);
        ++steps;
    }
    // The count includes the free step before the block. After 24 steps the timer stands at 0.48,
    // below 0.49; the 25th brings it to 0.50.
    EXPECT_EQ(steps, 25);
    EXPECT_EQ(bird->m_state, Bird::Hopping);
    // Occupying the slingshot goes with the hop, so it is no longer free for another bird.
    EXPECT_FALSE(slingshot->get_IsFree());
}

// Starts straight in Aiming with a target given by hand, so neither noise nor waiting plays a part
// in the step count.
TEST_F(BirdSuite, TheFirstLaunchComesWhenThePullReaches3499)
{
    MakeSlingshot(Vector3{0, 0, 0});
    Bird* bird = MakeBird(Vector3{-2, 0, 0});
    driver->get_transform()->set_position(Vector3{15, 2, 0});
    bird->m_target = driver;
    bird->SetState(Bird::Aiming);
    int steps = 0;
    while (bird->m_state == Bird::Aiming && steps < 100)
    {
        Step(bird);
        ++steps;
    }
    // sqrt(17 t) >= 3.499 first at t = 0.74 s (37 steps of 0.02 s; 0.72 s gives 3.4986).
    EXPECT_EQ(steps, 37);
    EXPECT_EQ(bird->m_state, Bird::Pulled);
    // The body must not be kinematic once the bird is let go, or forces would not move it.
    EXPECT_FALSE(g_partKinematic[NativeOf(bird->GetComponent<Rigidbody>())]);
    // The target lies to the right: the bird was mirrored once.
    EXPECT_TRUE(bird->m_isFlipped);
    // The stored launch direction is a unit vector; the pull length is not part of it.
    EXPECT_NEAR(bird->m_launchDirection.get_magnitude(), 1.0f, 1e-5f);
    // The bird pulls back to the left of the rest point.
    EXPECT_LT(bird->get_transform()->get_position().x, 0.0f);
}

// The bird stands at 9 on a way of 10 from rest point to target, well past the middle, so the
// first step already has to act. Boost and split are independent: a boost factor of 0 leaves the
// boost unmarked, while a split count of 0 leaves the split undone.
TEST_F(BirdSuite, HalfwayTheBoostIsMarkedAndASplitGivesExactlyTwoClones)
{
    struct Case
    {
        const char* name;
        float boost;
        int32_t splits;
        bool boostDone;
        float speedFactor;
        int clones;
    } cases[] = {{"boost 1: marked, speed unchanged", 1.0f, 0, true, 1.0f, 0},
                 {"boost 0: never", 0.0f, 0, false, 1.0f, 0},
                 {"boost 2 doubles once", 2.0f, 0, true, 2.0f, 0},
                 {"one split", 0.0f, 1, false, 1.0f, 2},
                 {"five splits still two clones", 0.0f, 5, false, 1.0f, 2}};
    for (const Case& c : cases)
    {
        // The table shares one static counter, so each case starts it from zero.
        s_clones = 0;
        Bird* bird = MakeBird(Vector3{9, 0, 0});
        // Set by hand because there is no slingshot in the scene to take it from.
        bird->m_slingshotPoint = Vector3{0, 0, 0};
        bird->m_target = driver;
        driver->get_transform()->set_position(Vector3{10, 0, 0});
        bird->m_boostFactor = c.boost;
        bird->m_splitCount = c.splits;
        Rigidbody* body = bird->GetComponent<Rigidbody>();
        // Fast enough for the bird to stay in flight; at 0.5 the settling test ends it in one
        // step.
        NativeOf(body)->velocity = Vector3{8, 0, 0};
        bird->SetState(Bird::Flying);
        Step(bird);
        EXPECT_EQ(bird->m_boostDone, c.boostDone) << c.name;
        // For a factor of 2 the velocity goes from 8 to 16, written to the body itself.
        EXPECT_FLOAT_EQ(NativeOf(body)->velocity.x, 8.0f * c.speedFactor) << c.name;
        EXPECT_EQ(s_clones, c.clones) << c.name;
        EXPECT_EQ(bird->m_splitDone, c.splits > 0) << c.name;
        // A second step past the middle must not split again; the mark set in the first step
        // prevents it.
        Step(bird);
        EXPECT_EQ(s_clones, c.clones) << c.name;
    }
}

// Two birds, two ends of a flight: the first is too slow and settles, the second loses speed
// abruptly and counts as having hit something.
TEST_F(BirdSuite, SettlingEndsTheFlightAndReportsAMissOnlyWithoutATaggedContact)
{
    Bird* bird = MakeBird(Vector3{9, 0, 0});
    bird->m_target = driver;
    // Far enough away that the bird at 9 has not reached the middle, which keeps boost and split
    // out of the test.
    driver->get_transform()->set_position(Vector3{50, 0, 0});
    bird->m_slingshotPoint = Vector3{0, 0, 0};
    NativeOf(bird->GetComponent<Rigidbody>())->velocity = Vector3{0.5f, 0, 0};
    bird->SetState(Bird::Flying);
    EXPECT_TRUE(bird->get_IsLaunched());
    Step(bird);
    EXPECT_EQ(bird->m_state, Bird::Settled);
    EXPECT_TRUE(bird->m_hasSettled);
    // A settled bird is neither awake nor active, although it does not return to Sleeping.
    EXPECT_FALSE(bird->get_IsAwake());
    EXPECT_FALSE(bird->get_IsActive());
    // Settled: nothing more happens.
    NativeOf(bird->GetComponent<Rigidbody>())->velocity = Vector3{20, 0, 0};
    // Settled is final: a speed of 20 does not bring the bird back to flight.
    Step(bird);
    EXPECT_EQ(bird->m_state, Bird::Settled);
    // A speed drop of more than 5 in one step is an impact.
    Bird* other = MakeBird(Vector3{9, 0, 0});
    other->m_target = driver;
    other->m_slingshotPoint = Vector3{0, 0, 0};
    Rigidbody* body = other->GetComponent<Rigidbody>();
    NativeOf(body)->velocity = Vector3{12, 0, 0};
    other->SetState(Bird::Flying);
    // This step gives the bird a speed of 12 to compare the next one with; on its own it is no
    // impact.
    Step(other);
    EXPECT_FALSE(other->get_HasImpacted());
    // 12 - 6.9 = 5.1, just over the drop of 5 that makes an impact.
    NativeOf(body)->velocity = Vector3{6.9f, 0, 0};
    Step(other);
    EXPECT_TRUE(other->get_HasImpacted());
    EXPECT_EQ(Playing(other), Bird::kImpactAnimation);
}

// The meter starts close to the waking threshold under a loud noise, so a step that did count
// would show at once. Both the missing vehicle and the missing level controller have to be borne;
// an error thrown by either step fails the test.
TEST_F(BirdSuite, WithoutARunningVehicleTheBirdDoesNothing)
{
    Bird* bird = MakeBird(Vector3{20, 0, 0});
    Noise(bird->get_transform()->get_position(), 5.0f);
    bird->m_wakeMeter = 2.4f;
    rt::As<LevelGameMode>(level->m_gameMode)->m_contraptionRunning = nullptr;
    Step(bird);
    // Compared exactly: the meter must not be touched at all, neither raised nor lowered.
    EXPECT_EQ(bird->m_wakeMeter, 2.4f);
    GameBehaviour::s_levelController = nullptr;
    Step(bird);
    EXPECT_EQ(bird->m_state, Bird::Sleeping);
}

// Half extents 15 and 10 with margin 1. Straight right gives 15 + 1 = 16. At 45 degrees the scale
// is 10 / 0.7071 + 1 = 15.142, which gives 10.707 on both axes: the margin lies along the ray.
TEST(BirdIndicatorEdge, TheOffsetMeetsTheRectangleMovedOutByTheMargin)
{
    struct Case
    {
        const char* name;
        Vector3 d, offset;
    } cases[] = {
        {"straight above: the vertical extent decides (x / 0 is infinite)", {0, 1, 0}, {0, 11, 0}},
        {"straight above, x negative zero", {-0.0f, 1, 0}, {0, 11, 0}},
        {"straight below", {0, -1, 0}, {0, -11, 0}},
        {"straight right", {1, 0, 0}, {16, 0, 0}},
        {"up to the left at 45 degrees: the top edge first", {-0.70710677f, 0.70710677f, 0}, {-10.707107f, 10.707107f, 0}},
        {"no direction: at the anchor", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const Vector3 o = BirdIndicator::EdgeOffset(c.d, 15.0f, 10.0f, 1.0f);
        // The case without a direction would come out as 0 times infinity if EdgeOffset did not
        // return early.
        EXPECT_FALSE(std::isnan(o.x) || std::isnan(o.y)) << c.name;
        EXPECT_NEAR(o.x, c.offset.x, 1e-5f) << c.name;
        EXPECT_NEAR(o.y, c.offset.y, 1e-5f) << c.name;
    }
}

// Adds a camera and an indicator template to the bird scene. Copies of the template are complete
// indicators with their children, made by MakeIndicator, so the manager can be run as in a level.
class BirdIndicators : public BirdSuite
{
protected:
    static void SetUpTestSuite()
    {
        // The base version must run first: this static function hides it, and the bird's engine
        // calls would otherwise stay unreplaced.
        BirdSuite::SetUpTestSuite();
        ReplaceBody<Id::Camera_get_main>([]() -> Camera* { return s_camera; });
        // The indicator template instantiates as a new indicator with its children at the position.
        ReplaceBody<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
            [](Object* original, Vector3* position, Quaternion*) -> Object*
            {
                // Other originals come back as themselves; the template alone produces a new
                // object.
                if (original != s_prefab)
                    return original;
                BirdIndicator* made = MakeIndicator();
                made->get_transform()->set_position(*position);
                // Returns the game object, not the component, so the manager has to take its
                // second way and fetch the indicator from the object.
                return made->get_gameObject();
            });
    }
    void SetUp() override
    {
        BirdSuite::SetUp();
        s_camera = gametest::Create<Camera>();
        // Half the height of the view: together with the screen's aspect it sets the borders the
        // tests work with.
        NativeOf(s_camera)->orthographicSize = 5.0f;
        s_prefab = rt::NewObject<GameObject>(RT_STR("IndicatorPrefab"));
    }
    void TearDown() override
    {
        s_camera = nullptr;
        s_prefab = nullptr;
        BirdSuite::TearDown();
    }
    static BirdIndicator* MakeIndicator()
    {
        auto* indicator = gametest::Create<BirdIndicator>();
        indicator->m_margin = 1.0f;
        // Names exist for kinds 1 and 3; a test with a bird of another kind has to add its two
        // names.
        AddAnimator(indicator, {"1_asleep", "1_awake", "3_asleep", "3_awake"});
        // Serves as a component to hang the child on; the indicator looks for the child's name and
        // its animator.
        auto* state = gametest::Create<BirdEyes>();
        gametest::Place(state, BirdIndicator::kStateChild, indicator);
        AddAnimator(state, {BirdIndicator::kSleepSymbol, BirdIndicator::kAwakeSymbol});
        auto* meter = static_cast<Component*>(gametest::CreateComponent(rt::ClassOf<LineRenderer>()));
        gametest::Place(meter, BirdIndicator::kMeterChild, indicator);
        // Comes last, because Awake looks the children up once by name and keeps what it finds.
        indicator->Awake();
        return indicator;
    }
    static inline Camera* s_camera = nullptr;
    static inline Object* s_prefab = nullptr;
};

// The border values themselves must fail and those just inside must pass, on both axes, which pins
// the strict comparison.
TEST_F(BirdIndicators, ABirdOnTheViewsBorderCountsAsOffScreen)
{
    // A size-5 view of 960 x 640 pixels: 5 up and down, 7.5 left and right.
    struct Case
    {
        Vector3 at;
        bool onScreen;
    } cases[] = {{{0, 5, 0}, false}, {{0, 4.99f, 0}, true}, {{0, -5, 0}, false},
                 {{7.5f, 0, 0}, false}, {{7.49f, 0, 0}, true}, {{3, 3, 0}, true}};
    BirdIndicator* indicator = MakeIndicator();
    // 960 x 10 / 640 = 15, and back through the aspect to 10. This is the marker's rectangle,
    // separate from the camera's view of 7.5 by 5.
    EXPECT_FLOAT_EQ(indicator->m_halfWidth, 15.0f);
    EXPECT_FLOAT_EQ(indicator->m_halfHeight, 10.0f);
    Bird* bird = MakeBird(Vector3{});
    indicator->set_Bird(bird);
    for (const Case& c : cases)
    {
        bird->get_transform()->set_position(c.at);
        EXPECT_EQ(indicator->IsBirdOnScreen(), c.onScreen) << c.at.x << "," << c.at.y;
    }
}

TEST_F(BirdIndicators, TheMeterDrawsOneSegmentPerFiveDegreesFromTheTopClockwise)
{
    BirdIndicator* indicator = MakeIndicator();
    // A reference, so each draw below shows in the same record.
    const LineRecord& line = g_partLines[NativeOf(indicator->m_meterLine)];
    struct Case
    {
        float fraction;
        int32_t points;
    } cases[] = {{0.0f, 1}, {0.5f, 37}, {1.0f, 73},
                 // Above a full turn, unclamped; 3 pi / 0.08726647 truncates to 107 in floats.
                 {1.5f, 108}};
    for (const Case& c : cases)
    {
        indicator->DrawWakeMeter(c.fraction);
        EXPECT_EQ(line.vertexCount, c.points) << c.fraction;
    }
    indicator->DrawWakeMeter(0.5f);
    // Point 0 is the top, point 18 lies 18 x 5 = 90 degrees on at the right and point 36 at the
    // bottom, which proves the clockwise sense.
    EXPECT_NEAR(line.positions.at(0).x, 0.0f, 1e-6f);
    EXPECT_NEAR(line.positions.at(0).y, 0.9f, 1e-6f);
    EXPECT_NEAR(line.positions.at(18).x, 0.9f, 1e-6f);
    EXPECT_NEAR(line.positions.at(36).y, -0.9f, 1e-6f);
}

// Follows one indicator through its life: made by the manager, shown, hidden, shown again and
// retired. The manager's Update stands for the switching, the indicator's own for the refresh and
// the retirement.
TEST_F(BirdIndicators, AnIndicatorFollowsItsBirdOffScreenAndRetiresForGoodAfterTheImpact)
{
    auto* manager = gametest::Create<BirdIndicatorManager>();
    manager->m_indicatorPrefab = s_prefab;
    // A leftover child of the manager, which Start has to clear away before it makes new
    // indicators.
    auto* stale = gametest::Create<BirdEyes>();
    gametest::Place(stale, "Stale", manager);
    Bird* bird = MakeBird(Vector3{0, 30, 0});
    bird->m_kind = 3;
    manager->Start();
    EXPECT_TRUE(Object::RtIsNull(stale->get_gameObject())) << "the indicators of an earlier run are gone";
    ASSERT_EQ(manager->m_indicators->Length(), 1);
    BirdIndicator* indicator = (*manager->m_indicators)[0];
    EXPECT_EQ(indicator->m_bird, bird);
    // The place from the manager's Start for index 0, before any placement at the edge.
    EXPECT_EQ(indicator->get_transform()->get_position(), (Vector3{0, 15, -98}));
    // Hidden by hand, so that the manager's update has to go through the whole of Show; an active
    // indicator would return early.
    indicator->get_gameObject()->SetActive(false);
    manager->Update();
    ASSERT_TRUE(indicator->get_gameObject()->get_activeSelf());
    // Straight above the camera: 10 + 1 above the anchor at (0, 0), at its own depth.
    EXPECT_EQ(indicator->get_transform()->get_position(), (Vector3{0, 11, -98}));
    EXPECT_EQ(Next(indicator->m_kindSprite), "3_asleep");
    EXPECT_EQ(Next(indicator->m_stateSprite), BirdIndicator::kSleepSymbol);
    // Flying stands for any state but Sleeping; both sprites have to change with it.
    bird->m_state = Bird::Flying;
    indicator->Update();
    EXPECT_EQ(Next(indicator->m_kindSprite), "3_awake");
    EXPECT_EQ(Next(indicator->m_stateSprite), BirdIndicator::kAwakeSymbol);
    // Back on screen: hidden; off again: shown.
    bird->get_transform()->set_position(Vector3{1, 1, 0});
    manager->Update();
    EXPECT_FALSE(indicator->get_gameObject()->get_activeSelf());
    bird->get_transform()->set_position(Vector3{40, 0, 0});
    manager->Update();
    EXPECT_TRUE(indicator->get_gameObject()->get_activeSelf());
    // The impact retires it; no later trip off screen shows it again.
    bird->m_hasImpacted = true;
    indicator->Update();
    EXPECT_TRUE(indicator->get_IsRetired());
    // One more trip on screen and off again: for an indicator that was merely hidden, this would
    // bring it back.
    bird->get_transform()->set_position(Vector3{1, 1, 0});
    manager->Update();
    bird->get_transform()->set_position(Vector3{40, 0, 0});
    manager->Update();
    EXPECT_FALSE(indicator->get_gameObject()->get_activeSelf());
}

// The first pass retires through the height, -20.5 being below -20. In the second the bird is
// destroyed, and Update has to notice that before it reads the position.
TEST_F(BirdIndicators, ABirdFallenAwayOrGoneRetiresItsIndicator)
{
    for (bool destroyed : {false, true})
    {
        // A new indicator for each pass, since a retired one cannot be used again.
        BirdIndicator* indicator = MakeIndicator();
        Bird* bird = MakeBird(Vector3{0, -20.5f, 0});
        indicator->set_Bird(bird);
        if (destroyed)
            gametest::Destroy(bird);
        indicator->Update();
        EXPECT_TRUE(indicator->get_IsRetired()) << destroyed;
        EXPECT_FALSE(indicator->get_gameObject()->get_activeSelf()) << destroyed;
    }
}
} // namespace bird_tests
