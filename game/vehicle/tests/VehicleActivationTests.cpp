// The running vehicle's presses: toggling and one-shot parts by group, the activation types, touches
// an object of the screen took, button counts and engines, the activation counters after a rebuild,
// the still timer, the vehicle's validity and the breakage counts of detached parts.
#include <gtest/gtest.h>

#include "game/vehicle/tests/VehicleTestFixture.h"

namespace vehicle_tests
{
// Sets up switchable parts on the fixture's vehicle, acts through the vehicle's own calls or its
// Update, and reads the result from each part's state and press count. The two can differ: a part
// may be switched without being pressed, so many tests check both. Later tests go from single
// presses to what the vehicle derives from its parts, such as activation counters, the still time,
// validity and breakage counts. Camera, input registry and session are static pointers, and the
// tests that publish them clear them again at the end.
TEST_F(VehicleRun, AGroupsTogglingPartsMoveTogetherAndItsOneShotPartsActOnEveryPress)
{
    // Type 20 facing 1: one toggle on, two off, one one-shot; the same type facing 2 and another type
    // facing 1 are other groups.
    ActivationPart* parts[] = {Switch(20, 1, 1, true),  Switch(20, 1, 1, false), Switch(20, 1, 1, false),
                           Switch(20, 1, 0, false), Switch(20, 2, 1, false), Switch(21, 1, 1, false)};
    // Expected state and running press count after each press. In the mixed group the first press
    // reaches just the two toggles that are off, so the counts are 0, 1, 1; from then on the three
    // agree and flip together. The one-shot part gains a press each time but never turns on.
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
    // Only this part gets the key, and one matching part that is on is enough for the keyed query;
    // key 8 belongs to no part.
    parts[0]->m_groupKey = 7;
    EXPECT_TRUE(vehicle->IsKeyedGroupActive(20, 7, 1));
    EXPECT_FALSE(vehicle->IsKeyedGroupActive(20, 8, 1));
}

TEST_F(VehicleRun, TypeSixteenTogglesEveryPowerPartAndTypeOnePressesTheFarthestEarliestPart)
{
    ActivationPart* a = Switch(5, 0, 1, true);
    ActivationPart* b = Switch(5, 3, 1, false);
    ActivationPart* idle = Switch(5, 0, 1, false, false);
    // A power need above 0 makes these three power parts, including the one that cannot be
    // activated.
    for (ActivationPart* p : {a, b, idle})
        p->m_powerNeed = 1.0f;
    EXPECT_FALSE(vehicle->ArePoweredPartsActive()) << "b is off";
    // Direction 2 matches neither a (0) nor b (3), yet both end up on: type 16 does not look at
    // the facing. With b off and a on, the call switches on what is missing instead of flipping
    // each part.
    vehicle->ActivateGroup(16, 2);
    EXPECT_TRUE(a->m_on && b->m_on);
    EXPECT_FALSE(idle->m_on) << "a part that cannot be activated is not switched";
    // True although idle is still off, so a part that cannot be activated does not count against
    // the others.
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
    // Both lie 2 units from the driver's centre, so distance alone cannot decide and the one added
    // first wins; the part left at the centre has distance 0 and loses to both.
    PoseOf(first).local = {2, 0, 0};
    PoseOf(second).local = {-2, 0, 0};
    vehicle->ActivateGroup(1, 3);
    EXPECT_EQ(first->m_presses, 1);
    EXPECT_EQ(second->m_presses + centre->m_presses, 0);
    // Type 9 presses only ready parts.
    ActivationPart* nine = Switch(9, 0, 0, false);
    PoseOf(nine).local = {5, 0, 0};
    auto* ready = rt::As<TypeNineBehaviour>(gametest::AddSibling(nine, rt::ClassOf<TypeNineBehaviour>()));
    // Readiness comes from a component beside the part, not from the part itself. The same call is
    // made twice, and only the cleared flag makes the second one press.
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
    // A destructor does the cleaning so that it also runs when the test returns early; the
    // replaced engine body, the static pointers and the touch list would otherwise reach later
    // tests.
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
    // The object is not a real camera. The cast works here because the replaced conversion ignores
    // its camera argument.
    GameBehaviour::s_currentCamera = reinterpret_cast<Camera*>(gametest::Create<GameBehaviour>());
    auto* input = gametest::Create<InputLockRegistry>();
    input->Awake();
    Singleton<InputLockRegistry>::s_instance = input;
    // The lock count is static, so a value left by another test would carry over into this one.
    InputLockRegistry::s_lockCount = 0;
    ActivationPart* part = Switch(5, 0, 0, false);
    part->m_interactionRadius = 0.5f;
    vehicle->m_isRunning = true;
    // Two fingers begin on the part in one frame; the records name each finger's slot and whether a
    // widget took it.
    struct Case
    {
        const char* name;
        // Slot and finger are separate: in the last case slot 0 holds finger 7, so its taken mark
        // concerns the second touch and finger 3 still presses once.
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
        // Pixel (5, 0) becomes world point (0.1, 0), well within the part's radius of 0.5, so only
        // the records decide whether a touch presses.
        first.m_Position = Vector2{5, 0};
        first.m_Phase = TouchPhase::Began;
        Touch second = first;
        second.m_FingerId = 7;
        gametest::Engine().touches = {first, second};
        // One part serves all cases, so its count starts again at 0 before each frame.
        part->m_presses = 0;
        vehicle->Update();
        EXPECT_EQ(part->m_presses, c.presses);
    }
}

TEST_F(VehicleRun, ButtonsCountStraightDirectionsOutsideTypeSixAndEnginesFollowTheirComponent)
{
    vehicle->AddActivatableCountWithUnits(6, 0, 1);
    // Direction 5 is not a straight one and type 6 is left out whatever its direction, so the
    // count is still 0 after both.
    vehicle->AddActivatableCountWithUnits(20, 5, 1);
    EXPECT_EQ(vehicle->CountActivationGroups(), 0);
    vehicle->AddActivatableCountWithUnits(20, 0, 1);
    // Two parts of one type and direction share a button: (20, 0), (20, 3) and (21, 3) make 3
    // groups although 4 parts were added.
    vehicle->AddActivatableCountWithUnits(20, 3, 2);
    vehicle->AddActivatableCountWithUnits(21, 3, 1);
    EXPECT_EQ(vehicle->CountActivationGroups(), 3);

    ActivationPart* pump = Switch(20, 0, 1, false);
    pump->m_powerNeed = 1.0f;
    // The engines are made unswitchable, so their state can only follow the power parts of their
    // own component.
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
    // The refresh that turned the engine off now turns it on, because the pump in component 1 is
    // running.
    vehicle->RefreshGroupState(1);
    EXPECT_TRUE(engine->m_on);
    EXPECT_TRUE(vehicle->ComponentHasActivePowerPart(1));
    // Reaches both components, and the engines too, although they cannot be switched by a press.
    vehicle->SwitchOffAll();
    EXPECT_FALSE(pump->m_on || engine->m_on || otherEngine->m_on);
}

// A rebuild finished at once (goals finish it before they read the components) recounts the
// activation buttons as the per-frame commit does, without waiting for an Update.
TEST_F(VehicleRun, ARebuildFinishedAtOnceRecountsTheActivationCounters)
{
    ActivationPart* oneShot = Switch(20, 1, 0, false);
    ActivationPart* motor = Switch(21, 0, 1, false);
    // The power need decides which counter a part goes to: the motor is counted with units, the
    // one-shot part without.
    motor->m_powerNeed = 1.0f;
    vehicle->CountActivatableParts();
    // These stop the test on failure, because the checks for missing entries further down would
    // pass without proof if nothing had been counted at first.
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
    // The motor's entry has moved from direction 0 to 3, so the recount drops old entries as well
    // as adding new ones.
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
    // Four parts share the touched spot. The holder is passed over because it has a linked part,
    // the next because of its layer; the third is pressed, and the search ends before the fourth.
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
    // 0.19 is just under the speed limit of 0.2, so each of the three frames adds its 0.02 s and
    // the timer reaches 0.06. That is still too short for the vehicle to count as still.
    g_velocities[gametest::NativeOf(body)] = {0.19f, 0, 0};
    for (int32_t i = 0; i < 3; ++i)
        vehicle->Update();
    EXPECT_NEAR(vehicle->m_stillTime, 0.06f, 1e-6f);
    EXPECT_FALSE(vehicle->IsStill());
    // Exactly 0.2 already counts as moving and sets the timer back to 0; the motion is along y to
    // show that the direction does not matter.
    g_velocities[gametest::NativeOf(body)] = {0, 0.2f, 0};
    vehicle->Update();
    EXPECT_EQ(vehicle->m_stillTime, 0.0f);
}

TEST_F(VehicleRun, ValidityNeedsADriverAndOneClusterOfSupportersWhereTheLevelAsksAndIsCached)
{
    auto* level = gametest::Create<LevelManager>();
    GameBehaviour::s_levelController = level;
    // Places a part of the given type in a cell; support 1 makes it a supporter, 0 does not.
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
    // The order of the cases matters: the bridge at (2, 0) stays once placed, so the case that
    // needs it comes last.
    for (const Case& c : cases)
    {
        if (c.bridged)
            put(2, 0, 5, 1);
        level->set_RequiresNeighbourSupport(c.requiresSupport);
        // A change of the level's requirement does not drop the cached answer, so the flag is set
        // by hand to force a new check.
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

TEST_F(VehicleRun, DetachedPartsCountBreakagesInTheLevelModeAndReportEachAchievementAtItsThreshold)
{
    // The breakage counter is kept in the progress data, so an empty folder is needed before Awake
    // for the count to start at 0.
    gametest::FreshProgressFolder();
    auto* progress = gametest::Create<GameProgress>();
    progress->Awake();
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    const int32_t thresholds[] = {1, 2, 5};
    for (int i = 0; i < 3; ++i)
        achievements.Define(BasePart::kBreakageAchievements[i], thresholds[i]);
    // An achievement counts as reported only at a full 100 percent.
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
    // The counter rises by one whether the part detaches with effects or without, so this second
    // breakage meets the threshold of 2.
    part->Detach(true);
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(reported(1));
    EXPECT_FALSE(reported(2)) << "five breakages for the third";
    gametest::RemoveAchievements();
    Singleton<GameSession>::s_instance = nullptr;
    progress->OnDestroy();
}

} // namespace vehicle_tests
