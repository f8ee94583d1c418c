// The level controller and its mode object: every request goes through the mode and is announced,
// the preview moves on by touch, press or wait, the run timer starts once the key part has left its
// start point, Escape and the debug keys by state, the command table, the goal and completion steps,
// the standard mode's resume rules, the grid mask (with grids wider than one mask word), the retry
// copies of resettable objects, the build screen's drops and the layout intro past unstocked parts.
#include <gtest/gtest.h>

#include "game/audio/DriverCharacter.h"
#include "game/level/camera/CameraLevelLink.h"
#include "game/level/pickups/NightVision.h"
#include "game/level/tests/LevelTestFixture.h"

namespace level_tests
{
// m_requests pairs the state at the time of a request with the requested one, and g_changes holds
// the announced events. The first request goes from 0 to 1 and the second from 1 to 1, so a
// shortcut that dropped a request for the current state would leave a list with one entry.
TEST_F(LevelTest, EveryRequestGoesThroughTheModeAndIsAnnouncedEvenWhenUnchanged)
{
    UseMode<RecordingMode>();
    m_level->SetGameState(LevelState::Building);
    m_level->SetGameState(LevelState::Building);
    // The sizes are asserted before the entries are read, because indexing past a vector's end is
    // undefined and could bring the run down instead of failing the test.
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(m_requests[1], (std::pair<int32_t, int32_t>{1, 1}));
    ASSERT_EQ(g_changes.size(), 2u);
    EXPECT_EQ(g_changes[0].state, 1);
    EXPECT_EQ(g_changes[0].previousState, 0);
    EXPECT_EQ(g_changes[1].state, 1);
    EXPECT_EQ(g_changes[1].previousState, 1);
}

// The current level's name comes from the tagged level root: the live object its source reference
// names, else the root's own name (also with a reference whose object is gone or unset).
GameObject* g_levelRoot = nullptr;
// The steps share one stored key, so their order matters. "none" can show only before the first
// store, and the last step has to change "dash" back to "dash(Clone)", which proves that a new
// name was written and the old one not merely left in place.
TEST_F(LevelTest, TheCurrentLevelIsNamedByTheRootsSourceReferenceWhileItsObjectLives)
{
    // The replacement captures nothing, so the root travels through g_levelRoot, which the steps
    // change between calls. Any other tag finds no object.
    gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>(
        [](rt::String* tag) -> GameObject*
        { return rt::StringToUtf8(tag) == LevelManager::kLevelTag ? g_levelRoot : nullptr; });
    // Reads the key back with "none" as the fallback, which tells a key that was never written
    // from a stored name.
    auto stored = []
    {
        return rt::StringToUtf8(GameProgress::GetString(rt::StringNew(LevelManager::kCurrentLevelKey),
                                                        rt::StringNew("none"), 1, nullptr));
    };
    g_levelRoot = nullptr;
    m_level->StoreCurrentLevelName();
    EXPECT_EQ(stored(), "none") << "no level root: nothing stored";

    g_levelRoot = rt::NewObject<GameObject>(rt::StringNew("dash(Clone)"));
    m_level->StoreCurrentLevelName();
    EXPECT_EQ(stored(), "dash(Clone)") << "a root without a reference names itself";

    // The new component's m_source is still null here, so having a reference component is not
    // enough: the name must fall back to the root's own.
    auto* reference = g_levelRoot->AddComponent<LevelSourceReference>();
    m_level->StoreCurrentLevelName();
    EXPECT_EQ(stored(), "dash(Clone)") << "an unset reference";

    auto* source = rt::NewObject<GameObject>(rt::StringNew("dash"));
    reference->m_source = source;
    m_level->StoreCurrentLevelName();
    EXPECT_EQ(stored(), "dash");

    // The reference still holds the pointer after the destruction. The choice of name must
    // therefore ask whether the object lives, not whether the field is set.
    gametest::Destroy(source);
    m_level->StoreCurrentLevelName();
    EXPECT_EQ(stored(), "dash(Clone)") << "a destroyed source";
    g_levelRoot = nullptr;
}

// The scene editor's drawing of the camera settings: a line from the construction spot to the preview
// target and, around each, a box as wide as the main camera sees at the setting's distance, at 4:3.
GameObject* g_gizmoEye = nullptr;
GameObject* g_gizmoPreview = nullptr;
// The replaced drawing calls write here. A line is kept as its start and end, a box as its centre
// and size, in the order of the engine call's arguments.
std::vector<std::pair<Vector3, Vector3>> g_gizmoLines, g_gizmoBoxes;
TEST_F(LevelTest, TheEditorDrawsTheViewSettingsAroundTheSpotAndThePreviewTarget)
{
    g_gizmoEye = gametest::Create<Camera>()->get_gameObject();
    gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>(
        [](rt::String* tag) -> GameObject*
        {
            const std::string t = rt::StringToUtf8(tag);
            return t == "MainCamera" ? g_gizmoEye : t == LevelManager::kPreviewTag ? g_gizmoPreview : nullptr;
        });
    // The field of view is fixed so that the box sizes can be worked out by hand, and the colour
    // call is made inert because the colour is not under test.
    gametest::ReplaceBody<Id::Camera_get_fieldOfView>([](Camera*) -> float { return 45.0f; });
    gametest::ReplaceBody<Id::Gizmos_INTERNAL_set_color>([](Color*) {});
    gametest::ReplaceBody<Id::Gizmos_INTERNAL_CALL_DrawLine>([](Vector3* a, Vector3* b)
                                                             { g_gizmoLines.emplace_back(*a, *b); });
    gametest::ReplaceBody<Id::Gizmos_INTERNAL_CALL_DrawWireCube>([](Vector3* at, Vector3* size)
                                                                 { g_gizmoBoxes.emplace_back(*at, *size); });
    m_level->m_buildViewSetting = Vector3{1.0f, 2.0f, -12.0f};
    m_level->m_previewViewSetting = Vector3{0.0f, -1.0f, 8.0f};

    // With no object under the preview tag and no construction spot created yet, the drawing must
    // return before it reads a position from either.
    g_gizmoPreview = nullptr;
    m_level->OnDrawGizmos();
    EXPECT_TRUE(g_gizmoLines.empty() && g_gizmoBoxes.empty()) << "neither the spot nor the target";

    auto* spot = gametest::Create<ConstructionSpot>();
    spot->get_transform()->set_position(Vector3{10.0f, 2.0f, 0.0f});
    g_gizmoPreview = gametest::Create<GameBehaviour>()->get_gameObject();
    g_gizmoPreview->get_transform()->set_position(Vector3{40.0f, 5.0f, 0.0f});
    m_level->OnDrawGizmos();
    ASSERT_EQ(g_gizmoLines.size(), 1u);
    EXPECT_EQ(g_gizmoLines[0].first.x, 10.0f);
    EXPECT_EQ(g_gizmoLines[0].second.x, 40.0f);
    ASSERT_EQ(g_gizmoBoxes.size(), 2u);
    // The centres add each setting's x and y to its anchor: (10, 2) plus (1, 2) gives (11, 4), and
    // (40, 5) plus (0, -1) gives (40, 4). At 45 degrees the expected width equals the distance
    // without its sign, so -12 gives 12 and 8 gives 8. The heights are three quarters of that, 9
    // and 6.
    const Vector3 centres[] = {{11.0f, 4.0f, 0.0f}, {40.0f, 4.0f, 0.0f}};
    const float widths[] = {12.0f, 8.0f};
    // The sizes come out of float arithmetic with the camera's angle, so they are compared within
    // a tolerance, while the line's ends above are plain positions and compare exactly.
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(g_gizmoBoxes[i].first.x, centres[i].x, 1e-4f) << i;
        EXPECT_NEAR(g_gizmoBoxes[i].first.y, centres[i].y, 1e-4f) << i;
        EXPECT_NEAR(g_gizmoBoxes[i].second.x, widths[i], 1e-3f) << i;
        EXPECT_NEAR(g_gizmoBoxes[i].second.y, widths[i] * 0.75f, 1e-3f) << i;
    }
    g_gizmoLines.clear();
    g_gizmoBoxes.clear();
    g_gizmoPreview = nullptr;
}

// UseMode is left out on purpose. A request and three frames all run without a mode, yet the log
// may hold one line: the message must not come again with each call or frame.
TEST_F(LevelTest, AMissingModeIsLoggedOnceAndNeverThrows)
{
    m_level->SetGameState(LevelState::Building);
    // The plain setter writes the state without asking the mode or announcing a change. That is
    // why g_changes stays empty here, and why other tests use it to put the level into a starting
    // state without adding requests.
    m_level->set_GameState(LevelState::PreviewStart);
    Frame(3);
    EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewStart);
    EXPECT_TRUE(g_changes.empty());
    ASSERT_EQ(gametest::LogLines().size(), 1u);
    EXPECT_NE(gametest::LogLines()[0].find("no game mode"), std::string::npos);
}

// The three ways on are tried one after the other, each from a new PreviewStart request. The input
// of one part is cleared before the next, since a touch or press left in place would end the next
// preview in its first frame.
TEST_F(LevelTest, ThePreviewMovesOnByTouchPressOrAWaitStrictlyAboveItsTime)
{
    UseMode<DefaultLevelMode>();
    // Half a second has an exact binary form, so ten frames add up to exactly 5.0 and the strict
    // comparison can be tested at its edge without rounding.
    gametest::Engine().deltaTime = 0.5f;

    m_level->SetGameState(LevelState::PreviewStart);
    gametest::Engine().touches.push_back(Touch{});
    Frame();
    EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewFlight) << "a touch moves on in the same frame";
    gametest::Engine().touches.clear();

    m_level->SetGameState(LevelState::PreviewStart);
    // Held without down stands for a button pressed in an earlier frame. A preview that moved on
    // by the held flag would be skipped by a press begun before it.
    gametest::Engine().mouseHeld = true;
    Frame();
    EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewStart) << "a held button is no press";
    gametest::Engine().mouseDown = true;
    Frame();
    EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewFlight);
    gametest::Engine().mouseDown = gametest::Engine().mouseHeld = false;

    // The wait must restart with the request. Frames of half a second have already run in the
    // earlier previews, and if they still counted, the level would move on before the tenth frame.
    // Ten frames give 5.0 and stay; the eleventh gives 5.5 and moves on.
    m_level->SetGameState(LevelState::PreviewStart);
    Frame(10);
    EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewStart) << "exactly 5.0 s is not above the wait";
    Frame();
    EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewFlight);
}

// The distance limit includes its own value: two frames at 0.99 leave the timer off, and one frame
// at 1.0 starts it. The frame that starts it does not add its own 0.1 seconds, so the value reads
// 0 after that frame and 0.1 after the following one.
TEST_F(LevelTest, TheRunTimerStartsOnceTheKeyPartIsOneUnitFromItsStart)
{
    LevelGameMode* mode = UseMode<RecordingMode>();
    auto* running = gametest::Create<Contraption>();
    // Type 10 is the key part. The timer looks for it in the running copy, so the part is added
    // there and the copy is handed to the mode before the frames run.
    BasePart* key = PartTemplate(10);
    running->AddPart(key);
    mode->set_ContraptionRunning(running);
    m_level->SetGameState(LevelState::Running);
    gametest::Engine().deltaTime = 0.1f;

    g_positions[gametest::NativeOf(key->get_gameObject())] = {0.99f, 0, 0};
    Frame(2);
    EXPECT_FALSE(m_level->get_RunTimerStarted());
    EXPECT_EQ(m_level->get_TimerValue(), 0.0f);
    g_positions[gametest::NativeOf(key->get_gameObject())] = {1.0f, 0, 0};
    Frame();
    EXPECT_TRUE(m_level->get_RunTimerStarted());
    EXPECT_EQ(m_level->get_TimerValue(), 0.0f) << "the starting frame adds no time";
    Frame();
    EXPECT_FLOAT_EQ(m_level->get_TimerValue(), 0.1f);
}

// Only the level's own reaction to the key is checked, as a pair: the command it sent, if any, and
// the state it is in afterwards.
TEST_F(LevelTest, EscapeActsByState)
{
    UseMode<RecordingMode>();
    struct Case
    {
        int32_t state;
        int32_t command; // 0: none sent
        int32_t stateAfter;
    };
    // States 1 and 6 send the pause command 8, states 9 and 10 send 14, and state 13 sends 27.
    // State 4 is the exception: it sends nothing and goes straight to 1. The other states listed
    // ignore the key, with no command and no change of state.
    const Case cases[] = {{1, 8, 1},    {2, 0, 2},   {3, 0, 3},   {4, 0, 1},    {5, 0, 5},   {6, 8, 6},
                          {7, 0, 7},    {8, 0, 8},   {9, 14, 9},  {10, 14, 10}, {11, 0, 11}, {12, 0, 12},
                          {13, 27, 13}, {14, 0, 14}, {19, 0, 19}, {21, 0, 21}};
    for (const Case& c : cases)
    {
        m_level->set_GameState(c.state);
        g_commands.clear();
        // Only the escape key is under test: stop the mode answering the commands it sends.
        m_level->m_gameMode->Shutdown();
        m_level->OnKeyPressed(LevelManager::kEscapeKey);
        EXPECT_EQ(g_commands.empty() ? 0 : g_commands.back(), c.command) << "state " << c.state;
        EXPECT_EQ(m_level->get_GameState(), c.stateAfter) << "state " << c.state;
        // Shutdown removed the mode's command listener, so it is registered again here. Each round
        // then starts with a listening mode for its own Shutdown to take off.
        EventManager::AddListener<UICommandEvent>(
            EventManager::Handler<UICommandEvent, &LevelGameMode::OnUICommand>(m_level->m_gameMode));
    }
}

// In a debug build the key switches between building and the run: state 1 sends 2, which the mode
// turns into a request for 6, and states 3 and 6 send 1, which asks for building. States 2 and 9
// ignore it. A release build sends nothing in any of the five states.
TEST_F(LevelTest, ReturnActsOnlyInDebugBuilds)
{
    UseMode<RecordingMode>();
    // With the mode shut down, the sent commands are recorded but not answered, so the state set
    // for each case is still the one in place when the result is checked.
    m_level->m_gameMode->Shutdown();
    const std::pair<int32_t, int32_t> cases[] = {{1, 2}, {3, 1}, {6, 1}, {2, 0}, {9, 0}};
    for (bool debug : {false, true})
        for (auto [state, command] : cases)
        {
            g_debugBuild = debug;
            m_level->set_GameState(state);
            g_commands.clear();
            m_level->OnKeyPressed(LevelManager::kReturnKey);
            EXPECT_EQ(g_commands.empty() ? 0 : g_commands.back(), debug ? command : 0)
                << "state " << state << (debug ? " debug" : " release");
        }
}

TEST_F(LevelTest, TheModeTurnsCommandsIntoRequests)
{
    UseMode<RecordingMode>();
    struct Case
    {
        int32_t state;
        int32_t command;
        int32_t requested; // -1: no request
    };
    // The answer depends on the state as well as the command: 8 asks for 9 from the run but for 10
    // from building, and 14 then asks for 7 from 9 but for 1 from 10. 7 is the resume request,
    // which a mode turns into a real state. The last rows hold commands that must ask for nothing,
    // among them 0.
    const Case cases[] = {{6, 6, 5},  {1, 6, 4},   {6, 8, 9},  {1, 8, 10}, {5, 13, 7}, {4, 13, 1},
                          {9, 14, 7}, {10, 14, 1}, {1, 2, 6},  {3, 2, 7},  {6, 15, 6}, {1, 28, 16},
                          {1, 1, 1},  {6, 46, -1}, {6, 0, -1}, {1, 5, -1}, {1, 43, -1}};
    for (const Case& c : cases)
    {
        m_level->set_GameState(c.state);
        m_requests.clear();
        // The command goes through the event manager and not straight to the mode, so the row also
        // fails when the mode's listener is not registered. The requests are cleared before it,
        // which leaves just the answer to this command.
        EventManager::Send<UICommandEvent>(UICommandEvent{c.command});
        EXPECT_EQ(m_requests.empty() ? -1 : m_requests.back().second, c.requested)
            << "command " << c.command << " in state " << c.state;
    }
}

// The tracked object leaving the level's bounds sends the mode back to building, while the mode listens.
TEST_F(LevelTest, ATrackedObjectOutOfBoundsReturnsToBuildingUntilTheModeShutsDown)
{
    LevelGameMode* mode = UseMode<RecordingMode>();
    m_level->set_GameState(6);
    m_requests.clear();
    EventManager::Send<TrackedObjectOutOfBoundsEvent>(rt::NewObject<TrackedObjectOutOfBoundsEvent>());
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests.back().second, 1);
    // Shutdown has to take off this listener as well as the one for commands. The event manager
    // outlives a mode, and a listener left behind would go on being called after the mode's level
    // is over.
    mode->Shutdown();
    m_level->m_gameMode = nullptr;
    m_requests.clear();
    EventManager::Send<TrackedObjectOutOfBoundsEvent>(rt::NewObject<TrackedObjectOutOfBoundsEvent>());
    EXPECT_TRUE(m_requests.empty()) << "a shut-down mode no longer listens";
}

// The driver is the tracked object: leaving the level's rectangle during a run sends the mode back to
// building, staying inside does not.
TEST_F(LevelTest, TheDriverLeavingTheLevelsRectangleReturnsTheModeToBuilding)
{
    UseMode<RecordingMode>();
    m_level->set_GameState(6);
    // The first point of the table lies inside this rectangle. The others leave it below, to the
    // right and to the left, so a side that is not checked fails a row of its own.
    m_level->m_cameraLimits = LevelCameraLimits::Make(-10.0f, 20.0f, 100.0f, 40.0f);
    // The driver is not handed the level, so the static controller is set for it. It outlives the
    // test and is cleared at the end, otherwise a later test would meet this level.
    GameBehaviour::s_levelController = m_level;
    Checked(
        [&]
        {
            auto* driver = gametest::Create<DriverCharacter>();
            driver->Ctor();
            const struct
            {
                TorvoEngine::Vector3 at;
                bool out;
            } cases[] = {
                {{0, 0, 0}, false}, {{0, -30.0f, 0}, true}, {{100.5f, 0, 0}, true}, {{-20.5f, 0, 0}, true}};
            for (const auto& c : cases)
            {
                // A case that leaves the rectangle asks for building, so the run state is put back
                // before each point. Clearing the requests afterwards keeps one case's answer out
                // of the next.
                m_level->set_GameState(6);
                m_requests.clear();
                driver->get_transform()->set_position(c.at);
                driver->CheckStuckAndBounds();
                EXPECT_EQ(m_requests.empty() ? -1 : m_requests.back().second, c.out ? 1 : -1)
                    << c.at.x << "," << c.at.y;
            }
        });
    GameBehaviour::s_levelController = nullptr;
}

// Opening the hint replaces the level's state, so the covered state is kept in StateBeforeOverlay
// and the close reads it back. The completed flag comes before it: the second hint also opens over
// Running, yet closes to Completed, because the flag was set in between.
TEST_F(LevelTest, TheHintRemembersTheStateItCoversAndReturnsToIt)
{
    Checked(
        [&]
        {
            UseMode<RecordingMode>();
            m_level->set_GameState(LevelState::Running);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::ShowHint});
            EXPECT_EQ(m_level->get_GameState(), LevelState::Hint);
            EXPECT_EQ(m_level->get_StateBeforeOverlay(), LevelState::Running);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::CloseHint});
            EXPECT_EQ(m_level->get_GameState(), LevelState::Running);

            m_level->set_Completed(true);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::ShowHint});
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::CloseHint});
            EXPECT_EQ(m_level->get_GameState(), LevelState::Completed);
        });
}

TEST_F(LevelTest, PlayWhileDraggingDoesNothingAndOldLevelsUnloadAssetsOnce)
{
    LevelGameMode* mode = UseMode<RecordingMode>();
    auto* build = gametest::Create<BuildModeController>();
    m_level->m_buildModeController = build;
    m_level->set_GameState(LevelState::Building);
    // Index 0 is the first part and already counts as a part being dragged, so a check for an
    // index above zero would let the run start in the middle of a drag.
    build->m_selectedIndex = 0;
    EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Play});
    EXPECT_TRUE(m_requests.empty());

    // The limit is 600 seconds. At 599 a return to building unloads nothing and keeps the elapsed
    // time; at 601 it unloads once and sets the time back to 0. Without that reset, every later
    // return would unload again.
    for (float age : {599.0f, 601.0f})
    {
        mode->m_elapsed = age;
        g_unloads = 0;
        EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::BackToBuilding});
        EXPECT_EQ(g_unloads, age > 600.0f ? 1 : 0) << age;
        EXPECT_EQ(mode->m_elapsed, age > 600.0f ? 0.0f : age);
    }
}

// Needing a part depends on the level offering it. Part 36 is in the part counts and must arrive
// beside the key part 10, while 42 is not offered and is not waited for.
TEST_F(LevelTest, TheGoalNeedsTheKeyPartAndTheOfferedExtraThenCompletesWithTheTimer)
{
    UseMode<DefaultLevelMode>();
    m_level->m_partCounts->Add(
        []
        {
            auto* c = rt::NewObject<PartCount>();
            c->m_partType = 36;
            c->m_count = 1;
            return c;
        }());
    m_level->set_GameState(LevelState::Running);
    // The answer is false although the arrival is recorded. Part 10 is not sent again before the
    // goal is complete, so the completion further down proves that this call counted. A caller
    // must not read false as "not the goal".
    EXPECT_FALSE(m_level->OnPartReachedGoal(10)) << "the level offers no part 42";
    EXPECT_FALSE(m_level->IsGoalComplete()) << "part 36 is offered and still missing";
    EXPECT_TRUE(m_level->OnPartReachedGoal(36));
    EXPECT_TRUE(m_level->OnPartReachedGoal(36)) << "a part already home answers true";
    ASSERT_TRUE(m_level->IsGoalComplete());

    // The timer is set by hand to a value that no frame produced, so the completion time can match
    // only if CompleteLevel copies it.
    m_level->set_TimerValue(12.5f);
    m_level->CompleteLevel();
    EXPECT_EQ(m_level->get_GameState(), LevelState::Completed);
    EXPECT_EQ(m_level->get_CompletionTime(), 12.5f);
    EXPECT_TRUE(m_level->get_Completed());
    m_level->SetGameState(LevelState::Resume);
    EXPECT_EQ(m_level->get_GameState(), LevelState::Completed) << "a completed level resumes to its result";

    // The part counts say what is needed and the achieved goals say what has arrived. Both are
    // cleared, so the completion below can rest only on the key part arriving anew.
    m_level->m_partCounts->Clear();
    m_level->get_AchievedGoals()->Clear();
    m_level->OnPartReachedGoal(10);
    EXPECT_TRUE(m_level->IsGoalComplete()) << "without 36 or 42 the key part alone completes";
}

TEST_F(LevelTest, TheStandardModeResolvesResumeByWhereItCameFrom)
{
    UseMode<DefaultLevelMode>();
    struct Case
    {
        int32_t from;
        bool completed;
        int32_t expected;
    };
    // Resume is a request and not a state the level stays in. From 1 or 10 it leads to 1, and from
    // 20 back to 20. From 21 and 9 it leads to the run (6), or to the result (8) once the level is
    // completed, and from 5 to the run.
    const Case cases[] = {{1, false, 1}, {10, false, 1}, {20, false, 20}, {21, false, 6},
                          {21, true, 8}, {9, false, 6},  {9, true, 8},    {5, false, 6}};
    for (const Case& c : cases)
    {
        m_level->set_GameState(c.from);
        m_level->set_Completed(c.completed);
        GameTime::s_isPaused = true;
        m_level->SetGameState(LevelState::Resume);
        EXPECT_EQ(m_level->get_GameState(), c.expected) << "from " << c.from << " completed " << c.completed;
        EXPECT_FALSE(GameTime::s_isPaused) << "resume lets the clock run";
    }
}

// Outside play mode the level's own lists give the count; the player's grants join only on a level
// with the stock intro, and never for the cake race.
TEST_F(LevelTest, ThePartCountOutsidePlayModeAddsTheListsAndTheGrantsByTheFlags)
{
    // The count takes another path in play mode, so the flag is switched off before the lists are
    // filled and read.
    g_isPlaying = false;
    const auto count = [](int32_t type, int32_t n)
    {
        auto* entry = rt::NewObject<PartCount>();
        entry->m_partType = type;
        entry->m_count = n;
        return entry;
    };
    m_level->m_partCounts->Add(count(5, 9));
    m_level->m_partCounts->Add(count(36, 2));
    m_level->m_partCounts->Add(count(36, 50)); // only the first entry of a type counts
    m_level->m_extraPartCounts->Add(count(36, 3));
    GameProgress::AddParts(36, 4, false);
    // With 2 in the level's list, 3 in the extra list and 4 granted, the rows give 2, then 2 + 3 =
    // 5, then 2 + 3 + 4 = 9. Setting the skip flag or running the cake race takes the grants off
    // again, which leaves 5.
    const struct
    {
        bool extra, stockIntro, skipGrants, cakeRace;
        int32_t expected;
        bool allows36;
    } cases[] = {
        {false, false, false, false, 2, true}, {true, false, false, false, 5, true},
        {true, true, false, false, 9, false},  {true, true, true, false, 5, false},
        {true, true, false, true, 5, false},
    };
    for (const auto& c : cases)
    {
        m_level->m_useExtraPartCounts = c.extra;
        m_level->m_stockIntroLevel = c.stockIntro;
        m_level->m_skipGlobalPartGrants = c.skipGrants;
        // The mode object is put in place without being started, since the count asks only what
        // kind of mode it is. Null stands for any level that is not a cake race.
        m_level->m_gameMode = c.cakeRace ? rt::NewObject<CakeRaceMode>() : nullptr;
        EXPECT_EQ(m_level->GetPartCount(36), c.expected)
            << c.extra << c.stockIntro << c.skipGrants << c.cakeRace;
        // The answer for part 36 does not follow the count. A level with the stock intro answers
        // false even in the row where 9 parts are counted.
        EXPECT_EQ(m_level->HasPartType36(), c.allows36) << c.extra << c.stockIntro;
    }
    m_level->m_gameMode = nullptr;
    // A type that is in neither list and was never granted counts 0 and does not fail.
    EXPECT_EQ(m_level->GetPartCount(42), 0);
}

TEST_F(LevelTest, GridMaskAllowsCellsAndWideGridsNeverWrapOntoUsableColumns)
{
    LevelGameMode* mode = UseMode<DefaultLevelMode>();
    // 5 x 3 from column -2, top row first; cell (1, 1) masked.
    mode->m_gridMask->Add(0b11111);
    // Bit 0 stands for the grid's first column, here -2, so the cleared bit 3 is column 1. This is
    // the middle one of three rows, which makes it row 1 and the masked cell (1, 1).
    mode->m_gridMask->Add(0b10111);
    mode->m_gridMask->Add(0b11111);
    m_level->SetUpGrid(5, 3, -2, 2, 0, 0, 0);
    EXPECT_TRUE(gametest::LogLines().empty());
    EXPECT_TRUE(m_level->IsCellAllowed(0, 0));
    EXPECT_TRUE(m_level->IsCellAllowed(-2, 2));
    EXPECT_FALSE(m_level->IsCellAllowed(1, 1)) << "masked";
    EXPECT_FALSE(m_level->IsCellAllowed(3, 0)) << "right of the grid";
    EXPECT_FALSE(m_level->IsCellAllowed(0, 3)) << "above the grid";
    EXPECT_FALSE(m_level->IsCellAllowed(0, -1)) << "below the grid";

    mode->m_gridMask->Clear();
    // -1 sets all 32 bits of the mask word, so columns 0 to 31 are usable and 32 to 39 have no
    // bit. Shifting a 32-bit value by 32 or more is undefined in C++, and common processors use
    // the count modulo 32, so column 32 would answer with column 0's bit. The lookup needs a range
    // check first.
    mode->m_gridMask->Add(-1);
    m_level->SetUpGrid(40, 1, 0, 39, 0, 0, 0);
    ASSERT_EQ(gametest::LogLines().size(), 1u);
    EXPECT_NE(gametest::LogLines()[0].find("40 columns"), std::string::npos);
    EXPECT_TRUE(m_level->IsCellAllowed(31, 0));
    for (int32_t x = 32; x < 40; ++x)
        EXPECT_FALSE(m_level->IsCellAllowed(x, 0)) << "column " << x;

    // Cell keys are x + 1000 * y: a grid reaching column 500 either way would share keys across rows.
    const std::pair<int32_t, int32_t> reaches[] = {{-499, -495}, {495, 499}, {-500, -496}, {496, 500}};
    // An example of the clash: column 500 in row 0 and column -500 in row 1 both give the key 500.
    // Grids that end at -499 or 499 are accepted without a message, and those that touch -500 or
    // 500 are reported.
    for (auto [first, last] : reaches)
    {
        // The messages are counted for one grid at a time, so those of the grid before it are
        // dropped first.
        gametest::LogLines().clear();
        m_level->SetUpGrid(5, 1, first, last, 0, 0, 0);
        const bool tooFar = first <= -500 || last >= 500;
        ASSERT_EQ(gametest::LogLines().size(), tooFar ? 1u : 0u) << first << " to " << last;
        if (tooFar)
        {
            EXPECT_NE(gametest::LogLines()[0].find("500"), std::string::npos);
        }
    }
}

// The grid set-up puts the game data's building screen at the construction spot, named as its prefab;
// without one it moves the building screen the level already has.
TEST_F(LevelTest, TheGridSetUpInstantiatesTheGameDataBuildScreenAtTheSpot)
{
    auto* data = gametest::Create<GameData>();
    GameBehaviour::s_gameData = data;
    auto* scene = gametest::Create<BuildModeController>();
    auto* prefab = gametest::Create<BuildModeController>();
    gametest::NativeOf(prefab->get_gameObject())->name = "BuildScreen";
    struct Case
    {
        const char* what;
        bool prefab;
    } cases[] = {{"the game data's screen", true}, {"the level's own screen", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        data->m_buildScreenPrefab = c.prefab ? prefab->get_gameObject() : nullptr;
        // The first round replaces the level's controller with the new copy, so the scene's own
        // screen is put back before the second round looks for it.
        m_level->m_buildModeController = scene;
        // The last three arguments are the construction spot's position. Both rounds expect the
        // screen at (4, 2, -1), whether it was instantiated there or moved there.
        m_level->SetUpGrid(5, 3, -2, 2, 4, 2, -1);
        BuildModeController* screen = m_level->get_BuildModeController();
        ASSERT_NE(screen, nullptr);
        EXPECT_NE(screen, prefab) << "the prefab itself is never used";
        // With a prefab the level must hold a new object, neither the scene's screen nor the
        // prefab. Without one it must hold the very screen it had before.
        EXPECT_EQ(screen == scene, !c.prefab);
        if (c.prefab)
        {
            // The copy has to carry the prefab's plain name, without a "(Clone)" ending such as
            // the level root's name has, so that a lookup by name finds it.
            EXPECT_EQ(rt::StringToUtf8(screen->get_gameObject()->get_name()), "BuildScreen");
        }
        const Vector3 at = screen->get_transform()->get_position();
        EXPECT_EQ(at.x, 4.0f);
        EXPECT_EQ(at.y, 2.0f);
        EXPECT_EQ(at.z, -1.0f);
    }
    GameBehaviour::s_gameData = nullptr;
}

TEST_F(LevelTest, SettingTheLevelUpLoadsTheSoundTableFirst)
{
    // The object is a static because the replaced load function captures nothing. It is assigned
    // on a line of its own so that it points to an object of this run even when the test is
    // repeated in one process.
    static GameObject* s_strike = nullptr;
    s_strike = gametest::Create<AudioSource>()->get_gameObject();
    s_strike->set_name(rt::StringNew("Strike"));
    // The table's asset is found only under its name plus the game object suffix. Any other load
    // gives null, so the set-up also has to get through with its other resources absent.
    gametest::ReplaceBody<Id::Resources_Load>(
        [](rt::String* path, rt::Object*) -> Object*
        {
            const bool strike =
                rt::StringToUtf8(path) == std::string("strike") + game::kGameObjectAssetSuffix;
            return strike ? s_strike : nullptr;
        });
    auto* data = gametest::Create<GameData>();
    auto* entry = rt::NewObject<SoundTableEntry>();
    entry->m_reference = rt::NewObject<BundleAssetReference>();
    entry->m_reference->m_assetName = rt::StringNew("strike");
    data->get_SoundTable()->m_carrierStrike = entry;
    GameBehaviour::s_gameData = data;
    Checked([&] { m_level->SetUpLevel(); });
    // The loaded asset is a game object, but the table hands out the AudioSource on it. The result
    // is therefore compared with the component, not with the object.
    EXPECT_EQ(data->get_SoundTable()->get_CarrierStrikeSound(), s_strike->GetComponent<AudioSource>());
    GameBehaviour::s_gameData = nullptr;
    // The set-up's key listener goes with the test: a later test's key must not reach this level.
    InputListenerHub::s_event2 = nullptr;
}

// A dark level holds a night vision: the set-up hands it the level.
TEST_F(LevelTest, SettingADarkLevelUpSetsUpItsNightVision)
{
    // Nothing on the level itself is marked as dark. The night vision's presence in the scene is
    // enough for the set-up to find it and hand over the level.
    auto* vision = gametest::Create<NightVision>();
    vision->Awake();
    Checked([&] { m_level->SetUpLevel(); });
    EXPECT_TRUE(vision->m_ready);
    EXPECT_EQ(vision->m_levelController, m_level);
    vision->OnDestroy();
    InputListenerHub::s_event2 = nullptr;
}

// A reset works from three lists: it destroys the objects registered during the run, destroys the
// copies of the last try, and makes one new copy from each template. Two resets in a row show that
// copies do not pile up: two templates give two live copies, not four.
TEST_F(LevelTest, EveryRetryStartsFromOneFreshCopyPerTemplate)
{
    Checked(
        [&]
        {
            UseMode<RecordingMode>();
            auto* crate = gametest::Create<ResettableObject>();
            auto* barrel = gametest::Create<ResettableObject>();
            m_level->m_templates->Add(crate->get_gameObject());
            m_level->m_templates->Add(barrel->get_gameObject());
            // Templates are inactive during play, and they are put into that state here by hand.
            // It also means that a copy of one starts out inactive.
            gametest::NativeOf(crate->get_gameObject())->active = false;
            gametest::NativeOf(barrel->get_gameObject())->active = false;
            // Stands for something made during the run. It has no template, so a reset must
            // destroy it and must not bring it back.
            GameObject* debris = gametest::Create<ResettableObject>()->get_gameObject();
            m_level->RegisterRuntimeObject(debris);

            m_level->ResetLevelObjects();
            // The second reset changes m_liveCopies, so the first round's copies are noted in a
            // list of their own. Their destruction could not be checked otherwise.
            rt::List<GameObject*>* first = rt::NewObject<rt::List<GameObject*>>();
            for (int32_t i = 0; i < m_level->m_liveCopies->get_Count(); ++i)
                first->Add(m_level->m_liveCopies->get_Item(i));
            m_level->ResetLevelObjects();

            ASSERT_EQ(m_level->m_liveCopies->get_Count(), 2);
            EXPECT_EQ(m_level->m_runtimeObjects->get_Count(), 0);
            EXPECT_TRUE(Object::RtIsNull(debris)) << "objects of the run are destroyed";
            for (int32_t i = 0; i < 2; ++i)
            {
                EXPECT_TRUE(Object::RtIsNull(first->get_Item(i))) << "the earlier copies are gone";
                // The copy takes over the template's inactive state, so the reset has to switch it
                // on. Without that step the objects would be gone from the level after a retry.
                EXPECT_TRUE(m_level->m_liveCopies->get_Item(i)->get_activeSelf());
            }
            EXPECT_FALSE(crate->get_gameObject()->get_activeSelf()) << "templates stay inactive";
        });
}

// Two paths lead out of the snapshot. With a camera the level waits until the snapshot camera is
// done; without one nobody would report back, so a single coroutine step has to resume the level.
// Both must unpause the clock and bring the menu back.
TEST_F(LevelTest, ASnapshotHidesTheMenuWhileTheCameraTakesItThenTheLevelResumes)
{
    UseMode<DefaultLevelMode>();
    auto* menu = gametest::Create<InGameMenu>();
    menu->m_toggleObject = gametest::Create<ResettableObject>()->get_gameObject();
    m_level->m_inGameMenu = menu;
    auto* camera = gametest::Create<TouchCameraInput>();
    // The snapshot camera sits on the same game object as the camera input, and the input also
    // holds it in its field.
    auto* snapshot =
        static_cast<SnapshotCamera*>(gametest::AddSibling(camera, rt::ClassOf<SnapshotCamera>()));
    camera->m_snapshotCamera = snapshot;
    // The capture copies one texture to another through the graphics device. The copy is made
    // inert, since only the order of the frames and states matters here.
    gametest::ReplaceBody<Id::Graphics_Blit>([](Texture*, RenderTexture*) {});
    Checked(
        [&]
        {
            for (bool withCamera : {true, false})
            {
                LevelCameraLink::s_controller = withCamera ? camera : nullptr;
                m_level->set_GameState(LevelState::Completed);
                m_level->set_Completed(true);
                EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Snapshot});
                EXPECT_EQ(m_level->get_GameState(), LevelState::Snapshot);
                EXPECT_TRUE(GameTime::s_isPaused);
                EXPECT_FALSE(menu->m_toggleObject->get_activeSelf()) << "the picture shows no menu";
                if (withCamera)
                {
                    gametest::StepCoroutines();
                    EXPECT_EQ(m_level->get_GameState(), LevelState::Snapshot) << "until the picture is taken";
                    // The capture frame, then the one frame of a flash of no length; off, it tells the level.
                    snapshot->OnRenderImage(nullptr, nullptr);
                    EXPECT_EQ(snapshot->get_TakenCount(), 1);
                    EXPECT_EQ(m_level->get_GameState(), LevelState::Snapshot) << "during the flash";
                    snapshot->OnRenderImage(nullptr, nullptr);
                    snapshot->OnDisable(); // its switching off (the enabled flag is inert in this fixture)
                }
                else
                    gametest::StepCoroutines();
                // The resume goes to Completed because the completed flag was set before the
                // snapshot. Returning to a run would lose the result.
                EXPECT_EQ(m_level->get_GameState(), LevelState::Completed) << "with camera " << withCamera;
                EXPECT_FALSE(GameTime::s_isPaused);
                EXPECT_TRUE(menu->m_toggleObject->get_activeSelf());
            }
        });
    LevelCameraLink::s_controller = nullptr;
    gametest::PutBackBodies();
}

// A snapshot goes back to the state it was taken in: one taken while building does not start a run
// (no running copy is made), one taken during a run keeps that run's copy.
// The mode's build view comes from the level's stored build view: its x, y offset from the construction
// spot, and its camera distance as the size the camera's build point shows.
TEST_F(LevelTest, TheModesBuildViewIsTheLevelsStoredOffsetWithItsDistanceAsTheSize)
{
    struct Case
    {
        Vector3 stored, expected;
    };
    // Only the distance changes: it loses its sign, so -7 becomes 7 while 10 stays 10. The x and y
    // offsets pass through as stored, and -2 in the second row must stay negative.
    const Case cases[] = {
        {{0.0f, 0.0f, -7.0f}, {0.0f, 0.0f, 7.0f}},   // the level's default
        {{1.5f, -2.0f, -9.0f}, {1.5f, -2.0f, 9.0f}}, // moved and wider
        {{0.0f, 3.0f, 10.0f}, {0.0f, 3.0f, 10.0f}},  // a distance written as a size
    };
    // The default is read from a new level, because m_level's own setting is overwritten in the
    // loop below.
    EXPECT_EQ(gametest::Create<LevelManager>()->m_buildViewSetting, (Vector3{0.0f, 0.0f, -7.0f}));
    for (const Case& c : cases)
    {
        m_level->m_buildViewSetting = c.stored;
        Checked(
            [&]
            {
                m_level->SetUpLevel();
                EXPECT_EQ(m_level->get_BuildViewOffset(), c.expected) << c.stored.z;
                // SetUpLevel runs once per case on the same level. Shutting the mode down and
                // disabling the level takes the listeners off again, so that they do not add up
                // from case to case.
                m_level->m_gameMode->Shutdown();
                m_level->OnDisable();
            });
    }
    InputListenerHub::s_event2 = nullptr;
}

// One set-up is followed through its effects in order: the mode, the preview request, the
// templates, the audio source and the key listener. A second set-up with a session then shows
// which of them must not be repeated.
TEST_F(LevelTest, SetUpRequestsThePreviewKeepsResettableObjectsAndListensToKeysUntilDisabled)
{
    auto* crate = gametest::Create<ResettableObject>();
    Checked(
        [&]
        {
            m_level->SetUpLevel();
            ASSERT_NE(rt::As<DefaultLevelMode>(m_level->get_GameModeData()), nullptr);
            EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewStart);
            ASSERT_FALSE(g_changes.empty());
            EXPECT_EQ(g_changes.back().state, LevelState::PreviewStart);
            EXPECT_EQ(g_changes.back().previousState, LevelState::None);
            // The set-up takes the object found in the scene as a template and switches it off.
            // Play uses copies of it, so the original stays unchanged for later retries.
            ASSERT_EQ(m_level->m_templates->get_Count(), 1);
            EXPECT_EQ(m_level->m_templates->get_Item(0), crate->get_gameObject());
            EXPECT_FALSE(crate->get_gameObject()->get_activeSelf());
            // The level got an audio source of its own, once.
            AudioSource* source = m_level->GetComponent<AudioSource>();
            EXPECT_NE(source, nullptr);

            // The Escape key below sends a pause command. A listening mode would answer it and
            // change the state, so the mode is shut down and just the command is left to see.
            m_level->m_gameMode->Shutdown();
            m_level->set_GameState(LevelState::Building);
            InputListenerHub::RaiseEvent2(LevelManager::kEscapeKey);
            EXPECT_EQ(g_commands, std::vector<int32_t>{LevelCommand::Pause});
            // OnDisable has to take the level off the key listeners. The second Escape is sent in
            // the same state, so a listener still in place would raise the count from 1 to 2.
            m_level->OnDisable();
            InputListenerHub::RaiseEvent2(LevelManager::kEscapeKey);
            EXPECT_EQ(g_commands.size(), 1u) << "no keys after OnDisable";

            // With a session the level played, counted from 1, becomes the player's current level.
            auto* progress = gametest::Create<LevelProgress>();
            progress->Awake();
            auto* session = gametest::Create<GameSession>();
            // The index counts from 0 and the player's level number from 1, so index 2 becomes
            // level 3.
            session->m_levelIndex = 2;
            Singleton<GameSession>::s_instance = session;
            m_level->SetUpLevel();
            EXPECT_EQ(m_level->GetComponent<AudioSource>(), source) << "an existing source is kept";
            EXPECT_EQ(LevelProgress::CurrentLevelNumber(), 3);
            // The singletons outlive the test, so both are cleared before the level is shut down.
            // A later test would otherwise find this session and progress.
            Singleton<GameSession>::s_instance = nullptr;
            Singleton<LevelProgress>::s_instance = nullptr;
            m_level->m_gameMode->Shutdown();
            m_level->OnDisable();
        });
    InputListenerHub::s_event2 = nullptr;
}

// Adding 2 seconds to three timers raises each from 1 to 3, and the total objective time grows by
// 2 for each timer, which makes 6. The added time itself counts once and stays 2. The objectives
// may be of mixed kinds, so those without a time limit have to be passed over.
TEST_F(LevelTest, AddedTimeReachesEveryTimerAndOnlyTheTimedObjectives)
{
    auto* timed = gametest::Create<TimedChallenge>();
    auto* plain = gametest::Create<ContraptionStateChallenge>();
    m_level->m_objectives->Add(timed);
    m_level->m_objectives->Add(plain);
    for (int i = 0; i < 3; ++i)
        m_level->m_objectiveTimers->Add(1.0f);
    m_level->AddTime(2.0f);
    EXPECT_EQ(m_level->get_AddedTime(), 2.0f);
    EXPECT_EQ(m_level->get_ObjectiveTime(), 6.0f) << "once per timer";
    EXPECT_EQ(m_level->m_objectiveTimers->get_Item(2), 3.0f);
    EXPECT_EQ(timed->m_time, 2.0f);
}

TEST_F(LevelTest, ALevelWithFewerThanTwoObjectivesHasNoRatingText)
{
    m_level->m_objectives->Add(gametest::Create<LevelChallenge>());
    EXPECT_EQ(rt::StringToUtf8(m_level->GetProgressStateText()), LevelManager::kNoRatingText);
    m_level->m_objectives->Add(gametest::Create<LevelChallenge>());
    EXPECT_EQ(rt::StringToUtf8(m_level->GetProgressStateText()), LevelManager::kNotCompletedText);
    // The level still has two objectives, so the text can change back only because of the flag:
    // the stock intro comes before the count of objectives.
    m_level->m_stockIntroLevel = true;
    EXPECT_EQ(rt::StringToUtf8(m_level->GetProgressStateText()), LevelManager::kNoRatingText);
}
// A lost focus and the pause button are tried side by side in each state because they must follow
// the same rule. The mode is shut down, so the pause is recorded and does not change the state
// between the two tries.
TEST_F(LevelTest, LosingFocusOrThePauseButtonWhileBuildingOrRunningOpensThePauseMenu)
{
    UseMode<RecordingMode>();
    m_level->m_gameMode->Shutdown();
    // The pause button pauses where a lost focus does, and nowhere else: not in the preview, the results,
    // a paused level (whose pause would turn into a building pause) or the opening.
    const std::pair<int32_t, bool> cases[] = {{1, true}, {6, true}, {2, false}, {9, false}, {8, false},
                                              {LevelState::BuildPaused, false}, {LevelState::PreviewFlight, false}};
    for (auto [state, pauses] : cases)
    {
        m_level->set_GameState(state);
        g_commands.clear();
        m_level->OnApplicationFocus(true);
        EXPECT_TRUE(g_commands.empty()) << "focus gained in state " << state;
        // The argument tells whether the application has the focus, so the pause belongs to false
        // alone. The true call before it must send nothing, even in a state that can pause.
        m_level->OnApplicationFocus(false);
        EXPECT_EQ(g_commands, pauses ? std::vector<int32_t>{LevelCommand::Pause} : std::vector<int32_t>{})
            << "state " << state;
        g_commands.clear();
        m_level->PressPause();
        EXPECT_EQ(g_commands, pauses ? std::vector<int32_t>{LevelCommand::Pause} : std::vector<int32_t>{})
            << "pause button in state " << state;
    }
    // An open panel of the screen host, or its open inner panel, keeps the level as it is; closed,
    // the pause comes again.
    auto* host = gametest::Create<ScreenHost>();
    host->Ctor();
    Singleton<ScreenHost>::s_instance = host;
    auto* panel = gametest::Create<ScreenPanel>();
    panel->Ctor();
    EXPECT_EQ(panel->m_value, -1);
    panel->m_innerPanel = gametest::Create<gametest::Plain>()->get_gameObject();
    host->m_screen = panel->get_gameObject();
    // The host is given a game object and finds the panel component on it. This is checked first,
    // because without a panel the cases below would not test what they name.
    ASSERT_EQ(host->get_Panel(), panel);
    m_level->set_GameState(6);
    // Either open panel is enough to hold the pause back: the outer one alone, or the inner one
    // while the outer is closed. With both closed the pause comes, which shows that merely having
    // a screen host does not block it.
    const struct
    {
        bool panelOpen, innerOpen, pauses;
    } panels[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (const auto& c : panels)
    {
        gametest::NativeOf(panel->get_gameObject())->active = c.panelOpen;
        gametest::NativeOf(panel->m_innerPanel)->active = c.innerOpen;
        g_commands.clear();
        m_level->OnApplicationFocus(false);
        EXPECT_EQ(g_commands.size(), c.pauses ? 1u : 0u) << c.panelOpen << c.innerOpen;
    }
    Singleton<ScreenHost>::s_instance = nullptr;
}

// The way to the file has three stations: the result goes into the store in memory and marks it as
// changed, the next update writes it out, and a new progress object reads it back.
TEST_F(LevelTest, ACompletedLevelsStarsReachTheFileAtTheNextAutosaveAndReadBack)
{
    UseMode<DefaultLevelMode>();
    Checked(
        [&]
        {
            m_level->set_GameState(LevelState::Running);
            m_level->set_TimerValue(7.25f);
            m_level->OnPartReachedGoal(10);
            ASSERT_TRUE(m_level->IsGoalComplete());
            m_level->CompleteLevel();
            ASSERT_EQ(m_level->get_GameState(), LevelState::Completed);
            EXPECT_EQ(m_level->get_CompletionTime(), 7.25f);

            // Five stars are more than a level can have. The value is limited to 3 on its way in,
            // which shows when the file is read back below.
            LevelResult::StoreResult(rt::StringNew("LevelS4"), 5);
            ASSERT_TRUE(GameProgress::s_store->get_IsDirty());
            m_progress->Update();
            EXPECT_FALSE(GameProgress::s_store->get_IsDirty()) << "the autosave wrote the store";

            // The progress object and both statics are dropped before a new one wakes. The value
            // read afterwards then has to come from the file, since the old store in memory is no
            // longer reachable.
            m_progress->OnDestroy();
            GameProgress::s_instance = nullptr;
            GameProgress::s_store = nullptr;
            m_progress = gametest::Create<GameProgress>();
            m_progress->Awake();
            EXPECT_EQ(
                GameProgress::GetInt(rt::StringNew((std::string("LevelS4") + game::kStarsSuffix).c_str()), 0,
                                     1, nullptr),
                3)
                << "clamped to 3";
            EXPECT_TRUE(GameProgress::IsSuffixedValueOne(rt::StringNew("LevelS4")));
        });
}
// Starts at a value the counter never has in the test, so a callback that did not run can be told
// from one that saw a count.
int32_t g_counterSeen = -1;
// Reads the counter from the store when it is called. The noted value therefore shows whether the
// addition was already stored when the callbacks ran.
void OnCounterChanged()
{
    g_counterSeen = GameProgress::GetCounter(StoredCounter::kCounter);
}

// One addition is limited to 200, so 5 plus 250 gives 205 and not 255. The limit is on the amount
// and not on the total. A negative amount changes nothing, so the counter cannot be lowered this
// way.
TEST_F(LevelTest, TheStoredCounterClampsEachAdditionAndNotifiesAfterIt)
{
    auto* handler = rt::NewDelegate<GameAction, &OnCounterChanged>();
    StoredCounter::add_Changed(handler);
    Checked(
        [&]
        {
            GameProgress::SetCounter(StoredCounter::kCounter, 5);
            StoredCounter::Add(250, 1);
            EXPECT_EQ(GameProgress::GetCounter(StoredCounter::kCounter), 205);
            EXPECT_EQ(g_counterSeen, 205) << "the callbacks run after the addition";
            StoredCounter::Add(-7, 1);
            EXPECT_EQ(GameProgress::GetCounter(StoredCounter::kCounter), 205) << "no negative amounts";
        });
    // The list of callbacks is static, so the handler is taken off again. It would otherwise run
    // for every change of the counter in later tests.
    StoredCounter::remove_Changed(handler);
}

// The row count is the index of the last non-zero entry plus 1, and at least 1. The columns lie
// around 0, and an even width has its extra column on the right. For {2, 7, 0} the mask 7 has
// three bits, so the width is 4, the rows are 2 and the columns run from -1 to 2. For {1, 64} the
// seven bits give width 8 and columns -3 to 4.
TEST_F(LevelTest, TheDefaultModeSizesTheGridFromItsCellList)
{
    DefaultLevelMode* mode = UseMode<DefaultLevelMode>();
    struct Case
    {
        std::vector<int32_t> cells;
        int32_t width, rows, first, last;
    } cases[] = {
        // Entries are row masks: the widest mask's bit length + 1 (5 and 7 are three bits wide).
        {{5, 5, 5}, 4, 3, -1, 2},
        {{7, 7, 7}, 4, 3, -1, 2},
        {{0, 3, 0, 0, 2}, 3, 5, -1, 1}, // last non-zero: 4
        {{}, 1, 1, 0, 0},
        {{0, 0}, 1, 1, 0, 0},
        {{1}, 2, 1, 0, 1},
        {{2, 7, 0}, 4, 2, -1, 2},
        {{1, 64}, 8, 2, -3, 4},
    };
    for (const Case& c : cases)
    {
        mode->m_gridMask->Clear();
        for (int32_t cell : c.cells)
            mode->m_gridMask->Add(cell);
        mode->SetUpFirst();
        EXPECT_EQ(m_level->get_GridWidth(), c.width) << c.cells.size();
        EXPECT_EQ(m_level->get_GridRows(), c.rows) << c.cells.size();
        EXPECT_EQ(m_level->get_GridMinColumn(), c.first) << c.cells.size();
        EXPECT_EQ(m_level->get_GridMaxColumn(), c.last) << c.cells.size();
    }
}

// The fifth return only raises a flag. The request for the prompt comes from the mode in a later
// frame, when the level is already in building, so the change to building is finished before the
// next state is asked for.
TEST_F(LevelTest, TheFifthReturnFromARunSetsTheDailyPromptAndTheNextBuildingFrameRequestsIt)
{
    DefaultLevelMode* mode = UseMode<DefaultLevelMode>();
    // The first prompt (third entry) is done already: its hint would hold the level outside building.
    GameProgress::SetInt(rt::StringNew(DefaultLevelMode::kFirstPromptDoneKey), 1, 1);
    // The game data has the daily prompt dialog (made by a plain copy, which the test engine makes as
    // its positioned one).
    gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
        [](Object* original) -> Object* {
            return Object::Instantiate(original, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
        });
    auto* data = gametest::Create<GameData>();
    data->m_dailyPromptPrefab = gametest::Create<GameBehaviour>()->get_gameObject();
    GameBehaviour::s_gameData = data;
    // The prompt is kept in a static, so one left over from elsewhere is dropped before the test
    // and the test's own afterwards.
    DefaultLevelMode::s_dailyPrompt = nullptr;
    Checked(
        [&]
        {
            // Both ways back count: entries 1, 3 and 5 come from the run, 2 and 4 from its pause.
            // The plain setter puts the level back into a run each time without adding an entry of
            // its own.
            for (int32_t entry = 1; entry <= 5; ++entry)
            {
                m_level->set_GameState(entry % 2 == 0 ? LevelState::RunPaused : LevelState::Running);
                m_level->SetGameState(LevelState::Building);
                EXPECT_EQ(mode->m_promptB, entry == 5) << entry;
            }
            // Entries from elsewhere do not count.
            m_level->set_GameState(LevelState::PreviewFlight);
            m_level->SetGameState(LevelState::Building);
            EXPECT_EQ(mode->m_transitionCount, 5);
            EXPECT_EQ(m_level->m_viewStepCount, 6) << "the view steps run on every entry";
            // The first frame in building turns the flag into the request and clears it. If it
            // stayed set, the prompt would be asked for again each time the player came back to
            // building.
            Frame();
            EXPECT_EQ(m_level->get_GameState(), LevelState::DailyPrompt);
            EXPECT_FALSE(mode->m_promptB);
            Frame();
            EXPECT_EQ(m_level->get_GameState(), LevelState::DailyPrompt) << "the prompt is consumed once";
        });
    GameBehaviour::s_gameData = nullptr;
    DefaultLevelMode::s_dailyPrompt = nullptr;
    gametest::PutBackBodies();
}

// The hook is called directly here, so just its own steps are counted and the base table does not
// run. It returns false even when it has done something, because a true would keep the command
// from the base table.
TEST_F(LevelTest, TheModesCommandHookActsBeforeTheBaseTableByState)
{
    DefaultLevelMode* mode = UseMode<DefaultLevelMode>();
    // The same command leads to different steps by state. Pause runs the stop step during a run
    // but gives a notice while building, and Restart runs the retry step only from the completed
    // state. The last two rows hold commands the hook does not know, which must leave all four
    // counters at 0.
    struct Case
    {
        int32_t state, command;
        int32_t stops, retries, restarts, notices;
    } cases[] = {
        {LevelState::Running, LevelCommand::Pause, 1, 0, 0, 0},
        {LevelState::Building, LevelCommand::Pause, 0, 0, 0, 1},
        {LevelState::Completed, LevelCommand::Restart, 0, 1, 0, 0},
        {LevelState::Running, LevelCommand::Restart, 0, 0, 0, 0},
        {LevelState::Building, LevelCommand::NextLevel, 0, 0, 1, 0},
        {LevelState::RunPaused, LevelCommand::ClosePause, 0, 0, 0, 1},
        {LevelState::Building, 0, 0, 0, 0, 0},
        {LevelState::Building, 45, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        m_level->m_stopStepCount = m_level->m_retryStepCount = m_level->m_restartStepCount = 0;
        m_level->m_noticeCount = 0;
        m_level->set_GameState(c.state);
        EXPECT_FALSE(mode->OnCommand(c.command)) << "the base table always runs after the hook";
        EXPECT_EQ(m_level->m_stopStepCount, c.stops) << c.state << "/" << c.command;
        EXPECT_EQ(m_level->m_retryStepCount, c.retries) << c.state << "/" << c.command;
        EXPECT_EQ(m_level->m_restartStepCount, c.restarts) << c.state << "/" << c.command;
        EXPECT_EQ(m_level->m_noticeCount, c.notices) << c.state << "/" << c.command;
    }
    // Command 29 asks for building through the event, and the base table still sees the command.
    m_level->set_GameState(LevelState::Completed);
    EventManager::Send<UICommandEvent>(UICommandEvent{29});
    EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
}

// One key holds the time of the last write and the other the count that is to be reset. The window
// is one day, 86400 seconds, unless the configuration gives another. The comparison is strict: an
// age of exactly 86400 keeps the count and 86401 clears it. With a window of 50, an age of 100
// clears and 40 keeps.
TEST_F(LevelTest, TheDailyKeysGoOnceTheirWindowHasPassed)
{
    struct Case
    {
        int32_t written, now;
        const char* window; // the configuration's value, none when null
        bool kept;
    } cases[] = {
        {1000, 1000 + 86400, nullptr, true}, {1000, 1000 + 86401, nullptr, false},
        {1000, 1100, "50", false},           {1000, 1040, "50", true},
        {0, 1000000, nullptr, true}, // never written: nothing to reset
    };
    Checked(
        [&]
        {
            for (const Case& c : cases)
            {
                // Without sections the default window applies. They are dropped in every round, so
                // that a window set for one case does not reach the next.
                GameConfiguration::s_sections = nullptr;
                if (c.window != nullptr)
                {
                    auto* section =
                        rt::NewObject<ConfigData>(rt::StringNew(GameConfiguration::kDailySection), nullptr);
                    section->Add(rt::StringNew(GameConfiguration::kDailyWindowKey), rt::StringNew(c.window));
                    GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
                    GameConfiguration::s_sections->Add(rt::StringNew(GameConfiguration::kDailySection),
                                                       section);
                }
                GameProgress::SetInt(DefaultLevelMode::GetDailyKeyA(), c.written, 1);
                GameProgress::SetInt(DefaultLevelMode::GetDailyKeyB(), 3, 1);
                // The age is measured against the server's clock, so each case sets that clock. It
                // is cleared after the loop, as it would otherwise stay set for later tests.
                gametest::SyncServerClock(c.now);
                DefaultLevelMode::ResetDailyCounters();
                EXPECT_EQ(GameProgress::GetInt(DefaultLevelMode::GetDailyKeyB(), 0, 1, nullptr),
                          c.kept ? 3 : 0)
                    << c.written << " at " << c.now;
            }
        });
    GameConfiguration::s_sections = nullptr;
    gametest::ClearServerClock();
}

// A part whose button press is counted.
struct PressCountingPart : BasePart
{
    int32_t m_presses;
    // Answers true so that the part counts as one that can be activated. The press would otherwise
    // be held back before it reached the counter.
    bool CanBeActivatedOverride() { return true; }
    // The direction is read straight from the rotation field, so a test can put two parts of one
    // type into different groups by setting that field.
    int32_t GetFacingDirectionOverride() { return m_rotation; }
    void OnPressOverride() { ++m_presses; }
};

// Several tests use the class, and they may run in any order or alone. Each calls this function
// first, and the static flag makes the later calls return before the class is registered a second
// time.
void RegisterPressCountingPart()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // The C++ functions are not virtual themselves. An override takes effect because it is
    // registered under the base method's name with the virtual attribute, so a name that does not
    // match would leave the base behaviour in place and the counter at 0.
    rt::ClassBuilder<PressCountingPart, BasePart>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                                  "PressCountingPart")
        .TORVO_RT_FIELD(PressCountingPart, m_presses)
        .method<&PressCountingPart::CanBeActivatedOverride>("CanBeActivated", V)
        .method<&PressCountingPart::GetFacingDirectionOverride>("GetFacingDirection", V)
        .method<&PressCountingPart::OnPressOverride>("OnPress", V);
}

// The event carries a part type and a direction. Both parts have type 20, so the code {20, 1} has
// to pick by direction: the part with rotation 1 is pressed and the one with rotation 3 is not.
TEST_F(LevelTest, AnActivationCodeReachesTheRunningVehicleAndPressesOnlyWhileRunning)
{
    RegisterPressCountingPart();
    LevelGameMode* mode = UseMode<RecordingMode>();
    auto* running = gametest::Create<Contraption>();
    auto* up = gametest::Create<PressCountingPart>();
    auto* down = gametest::Create<PressCountingPart>();
    up->m_partType = down->m_partType = 20;
    up->m_rotation = 1;
    down->m_rotation = 3;
    running->AddPart(up);
    running->AddPart(down);
    mode->set_ContraptionRunning(running);
    GameBehaviour::s_levelController = m_level;
    m_level->OnEnable();
    Checked(
        [&]
        {
            m_level->set_GameState(LevelState::Running);
            EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{20, 1});
            EXPECT_EQ(up->m_presses, 1);
            EXPECT_EQ(down->m_presses, 0) << "another direction is another group";
            // The same code is sent again in the paused run, and the count must stay at 1. A press
            // that was only put off would also be wrong.
            m_level->set_GameState(LevelState::RunPaused);
            EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{20, 1});
            EXPECT_EQ(up->m_presses, 1) << "parts act only while the level runs";
        });
    m_level->OnDisable();
    GameBehaviour::s_levelController = nullptr;
}

// The reveal index moves on before the entry is shown and wraps at the end of the list. With two
// entries it goes from 0 to 1, back to 0 and to 1 again, so the first command shows the second
// entry.
TEST_F(LevelTest, TheRevealCommandsStepThroughTheListAndTheMarkerIsFocused)
{
    DefaultLevelMode* mode = UseMode<DefaultLevelMode>();
    Checked(
        [&]
        {
            // No entries: the index stays, the replay state still comes, nothing is focused.
            m_level->set_GameState(LevelState::Building);
            // With an empty list there is nothing to step through. Wrapping by the list's length
            // would divide by zero, so the index has to be left alone while the state still
            // changes.
            mode->OnCommand(38);
            EXPECT_EQ(m_level->m_revealIndex, 0);
            EXPECT_EQ(m_level->get_GameState(), LevelState::LayoutIntroReplay);
            EXPECT_EQ(m_level->m_focusedObject, nullptr);

            GameObject* entries[] = {gametest::Create<ResettableObject>()->get_gameObject(),
                                     gametest::Create<ResettableObject>()->get_gameObject()};
            for (GameObject* e : entries)
                m_level->m_revealList->Add(e);
            m_level->m_revealObject = gametest::Create<ResettableObject>()->get_gameObject();
            mode->OnCommand(39);
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            EXPECT_TRUE(m_level->m_revealFlag);
            const int32_t wantIndex[] = {1, 0, 1};
            for (int32_t step : wantIndex)
            {
                // From the second round on, the level is already in the replay state when the
                // command comes. The request must still go through, because it is what moves the
                // focus to the new entry.
                mode->OnCommand(38);
                EXPECT_EQ(m_level->m_revealIndex, step);
                EXPECT_EQ(m_level->m_focusedObject, entries[step]) << "the replay focuses the entry";
                EXPECT_TRUE(m_level->m_revealObject->get_activeSelf());
            }

            // The marker: its flag follows its object, and the layout intro focuses it.
            mode->RefreshStartMarker();
            EXPECT_FALSE(m_level->m_markerFlag);
            m_level->m_markerObject = gametest::Create<ResettableObject>()->get_gameObject();
            m_level->m_markerObject->SetActive(false);
            mode->RefreshStartMarker();
            EXPECT_TRUE(m_level->m_markerFlag);
            EXPECT_TRUE(m_level->m_markerObject->get_activeSelf());
            m_level->SetGameState(LevelState::LayoutIntro);
            EXPECT_EQ(m_level->m_focusedObject, m_level->m_markerObject);
        });
}
// When the level wakes: after the game's start-up it sets itself up at once, unless the level loader is
// building it from level data; before the start-up it brings in its start-up prefab and sets itself up
// in the first frame in which the services and the bundles are ready or the bundle manager is not busy.
TEST_F(LevelTest, WakingSetsUpAtOnceAfterTheStartUpOrWaitsForTheServicesAndBundles)
{
    struct Case
    {
        const char* name;
        bool startupDone, loading, withStartupPrefab, servicesUp, bundlesReady;
        int busyFrames; // frames for which the bundle manager stays busy after waking (-1: it never is)
        int setUpFrame; // the frame that sets the level up (0: the wake-up itself; -1: none)
    };
    // Once the start-up is done, a busy bundle manager is ignored. Before it, the level waits
    // while the manager is busy, so with two busy frames (0 and 1) the set-up comes in frame 2.
    // Services alone do not end the wait, but services together with ready bundles do, even in a
    // frame in which the manager is still busy.
    const Case cases[] = {
        {"start-up done", true, false, false, false, false, -1, 0},
        {"start-up done while busy", true, false, false, false, false, 3, 0},
        {"built from level data", true, true, false, false, false, -1, -1},
        {"no start-up, nothing busy", false, false, false, false, false, -1, 0},
        {"no start-up, busy bundle manager", false, false, true, false, false, 2, 2},
        {"no start-up, services up, bundles busy", false, false, true, true, false, 3, 3},
        {"no start-up, services and bundles ready", false, false, true, true, true, 3, 0},
    };
    // Other tests may rely on the start-up flag, so its value is kept here and put back after the
    // loop.
    const bool startupBefore = GameStartup::s_isDone;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_changes.clear();
        GameStartup::s_isDone = c.startupDone;
        LevelDataLoader::s_isLoading = c.loading;
        OnlineServicesManager::s_isStarted = c.servicesUp;
        GameAssetBundleManager::s_isReady = c.bundlesReady;
        GameAssetBundleManager::s_isBusy = c.busyFrames > 0;
        auto* level = gametest::Create<LevelManager>();
        // The component serves as a mark that can be counted: a copy of the start-up prefab adds
        // one to the number in the scene. The original is counted as well, which is why the number
        // is taken before the level wakes.
        auto* startup = gametest::Create<PageDot>();
        if (c.withStartupPrefab)
            level->m_prefabSet->Add(startup->get_gameObject());
        auto setUps = [&]
        {
            int n = 0;
            for (const GameStateChangedEvent& e : g_changes)
                n += e.state == LevelState::PreviewStart ? 1 : 0;
            return n;
        };
        auto pageDots = [] { return TorvoEngine::Object::FindObjectsOfType<PageDot>()->Length(); };
        const int32_t before = pageDots();
        Checked(
            [&]
            {
                level->Awake();
                // The loading ends after the wake-up. The level built from data must still not set
                // itself up in the frames that follow, since the decision is made while it wakes
                // and whoever builds it does the set-up.
                LevelDataLoader::s_isLoading = false;
                EXPECT_EQ(pageDots() - before, c.withStartupPrefab ? 1 : 0)
                    << "the start-up prefab is brought in only before the start-up";
                // Frame 0 is the moment right after Awake, with no coroutine step. The loop runs
                // past the latest expected frame, so a second set-up would show as a count of 2.
                for (int frame = 0; frame <= 4; ++frame)
                {
                    if (frame > 0)
                    {
                        GameAssetBundleManager::s_isBusy = frame < c.busyFrames;
                        gametest::StepCoroutines();
                    }
                    const bool due = c.setUpFrame >= 0 && frame >= c.setUpFrame;
                    EXPECT_EQ(setUps(), due ? 1 : 0) << "frame " << frame;
                    // The mode object must appear in the same frame as the preview request. Until
                    // then the level has none.
                    EXPECT_EQ(level->get_GameModeData() != nullptr, due) << "frame " << frame;
                }
            });
        // The level built from data never got a mode, so there may be nothing to shut down. The
        // level itself is destroyed afterwards, so that it does not stay in the scene for the next
        // case.
        if (level->m_gameMode != nullptr)
            level->m_gameMode->Shutdown();
        level->OnDisable();
        gametest::Destroy(level);
    }
    GameStartup::s_isDone = startupBefore;
    OnlineServicesManager::s_isStarted = false;
    GameAssetBundleManager::s_isReady = false;
    GameAssetBundleManager::s_isBusy = false;
    InputListenerHub::s_event2 = nullptr;
}

// The cake race's answers to state requests: a resume goes back to building from building or 10, to 20
// from 20, to the run from 21 without the goal, else the result or the run by the goal flag; a return to
// building counts only from a run (6) or its pause (9); the menu's build-again and next-race actions.
TEST_F(LevelTest, TheCakeRaceResolvesResumesCountsReturnsFromARunAndHandlesItsMenuActions)
{
    Checked(
        [&]
        {
            auto* mode = UseMode<CakeRaceMode>();
            // ResolveState gets the state the level is in and the requested one, here 7 for a
            // resume, and answers with the state to go to. The goal flag decides only in the rows
            // from 6, where it leads to 8. From 10 it is set too, and the answer is still
            // building.
            const struct
            {
                int32_t from;
                bool goal;
                int32_t expected;
            } resumes[] = {{1, false, 1}, {10, true, 1}, {20, false, 20}, {21, false, 6}, {6, true, 8}, {6, false, 6}};
            for (const auto& c : resumes)
            {
                m_level->set_Completed(c.goal);
                EXPECT_EQ(mode->ResolveState(c.from, 7), c.expected) << c.from << " " << c.goal;
            }
            m_level->set_Completed(false);
            // The count goes to 1 with the return from 6, stays at 1 for the return from 4, and
            // goes to 2 from the pause 9. The answer is 1 in all three, so the count is the only
            // difference between them.
            EXPECT_EQ(mode->ResolveState(6, 1), 1);
            EXPECT_EQ(mode->m_retryCount, 1);
            EXPECT_EQ(mode->ResolveState(4, 1), 1);
            EXPECT_EQ(mode->m_retryCount, 1);
            EXPECT_EQ(mode->ResolveState(9, 1), 1);
            EXPECT_EQ(mode->m_retryCount, 2);
            // Requests without a rule of their own come back unchanged, here 22 and 23.
            EXPECT_EQ(mode->ResolveState(6, 22), 22);
            EXPECT_EQ(mode->ResolveState(22, 23), 23);
            CakeRaceHub::s_autoStartRace = false;
            EXPECT_TRUE(mode->HandleMenuAction(10));
            EXPECT_EQ(m_level->get_GameState(), 1);
            GameTime::SetPaused(true);
            // The next race is asked for through a static flag that outlasts this level, and the
            // state goes to 0. The clock was paused on purpose just before, because the pause is
            // global too and would carry over into what comes next.
            EXPECT_TRUE(mode->HandleMenuAction(4));
            EXPECT_TRUE(CakeRaceHub::s_autoStartRace);
            EXPECT_EQ(m_level->get_GameState(), 0);
            EXPECT_FALSE(GameTime::get_IsPaused()) << "leaving the race unpauses";
            // False tells the caller that the mode has no answer for this action.
            EXPECT_FALSE(mode->HandleMenuAction(5));
            CakeRaceHub::s_autoStartRace = false;
        });
}

// The race's recording: a pause (9) holds a running recording and marks it for resuming; a return to
// building (from the run or its pause) and the menu's hub and next-race actions end it, written and kept
// as the last recording; without a recording nothing changes.
TEST_F(LevelTest, TheCakeRacePausesItsRecordingWithTheRunAndEndsItOnReturnsAndLeaving)
{
    Checked(
        [&]
        {
            auto* mode = UseMode<CakeRaceMode>();
            ReplayRecording::s_supported = true;
            ReplayRecording::s_hasLastRecording = false;
            ReplayRecording::Start();
            // The pause must hold the recording and not end it. The replay flag remembers that the
            // recording has to be resumed with the run.
            mode->ResolveState(6, 9);
            EXPECT_TRUE(ReplayRecording::get_IsPaused());
            EXPECT_EQ(m_level->get_ReplayFlag(), 1);
            // Returning from the pause ends the paused recording, so the flag goes back to 0. If
            // it stayed set, the mode would later try to resume a recording that no longer exists.
            mode->ResolveState(9, 1);
            EXPECT_FALSE(ReplayRecording::get_IsBusy());
            EXPECT_TRUE(ReplayRecording::s_hasLastRecording);
            EXPECT_EQ(m_level->get_ReplayFlag(), 0);
            ReplayRecording::Start();
            mode->ResolveState(6, 1);
            EXPECT_FALSE(ReplayRecording::get_IsBusy()) << "a return from the run";
            const struct
            {
                int32_t action;
            } leaving[] = {{3}, {4}};
            for (const auto& c : leaving)
            {
                ReplayRecording::Start();
                EXPECT_TRUE(mode->HandleMenuAction(c.action));
                EXPECT_FALSE(ReplayRecording::get_IsBusy()) << "action " << c.action;
            }
            // The mark of the earlier recordings is cleared first. It can then come back only if a
            // return without a recording wrongly kept one.
            ReplayRecording::s_hasLastRecording = false;
            mode->ResolveState(6, 1);
            EXPECT_FALSE(ReplayRecording::s_hasLastRecording) << "no recording, nothing kept";
            ReplayRecording::s_supported = false;
            ReplayRecording::s_hasLastRecording = false;
            CakeRaceHub::s_autoStartRace = false;
        });
}
// Derives from the tether class so that a search for tethers in the running copy finds it, and
// counts its presses in place of the real action.
struct CountingTether : TetheredPart
{
    int32_t m_presses;
    void OnPressOverride() { ++m_presses; }
};
// The same for grapples. It is a class of its own because the two commands look for different
// kinds of parts.
struct CountingGrapple : GrapplePart
{
    int32_t m_presses;
    void OnPressOverride() { ++m_presses; }
};

TEST_F(LevelTest, TheActivationCommandsPressTheTethersThenTheGrappleOrElseTheKeyPart)
{
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
        rt::Image* image = rt::ImageGetOrCreate("GameTests.dll");
        rt::ClassBuilder<CountingTether, TetheredPart>(image, "GameTests", "CountingTether")
            .TORVO_RT_FIELD(CountingTether, m_presses)
            .method<&CountingTether::OnPressOverride>("OnPress", V);
        rt::ClassBuilder<CountingGrapple, GrapplePart>(image, "GameTests", "CountingGrapple")
            .TORVO_RT_FIELD(CountingGrapple, m_presses)
            .method<&CountingGrapple::OnPressOverride>("OnPress", V);
    }
    RegisterPressCountingPart();
    LevelGameMode* mode = UseMode<RecordingMode>();
    Checked(
        [&]
        {
            // Without a running copy both commands do nothing.
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PressTethered});
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PressGrapple});

            auto* running = gametest::Create<Contraption>();
            auto* key = gametest::Create<PressCountingPart>();
            key->m_partType = 10;
            running->AddPart(key);
            // The parts are placed under the running copy as its children, since the commands
            // search there. The key part is also added to the copy's parts, as it is looked up by
            // its type, 10.
            gametest::Place(key, "Key", running);
            CountingTether* tethers[] = {gametest::Create<CountingTether>(),
                                         gametest::Create<CountingTether>()};
            gametest::Place(tethers[0], "TetherA", running);
            gametest::Place(tethers[1], "TetherB", running);
            mode->set_ContraptionRunning(running);

            // The two commands differ in how many parts they press: this one reaches both tethers,
            // while the other takes one grapple and uses the key part only when there is none.
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PressTethered});
            EXPECT_EQ(tethers[0]->m_presses + tethers[1]->m_presses, 2) << "every tether";
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PressGrapple});
            EXPECT_EQ(key->m_presses, 1) << "no grapple: the key part";

            CountingGrapple* grapples[] = {gametest::Create<CountingGrapple>(),
                                           gametest::Create<CountingGrapple>()};
            gametest::Place(grapples[0], "GrappleA", running);
            gametest::Place(grapples[1], "GrappleB", running);
            // With two grapples the sum must be 1. The key part stays at the 1 it got from the
            // earlier fallback, which shows that a grapple replaces it and does not press along
            // with it.
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PressGrapple});
            EXPECT_EQ(grapples[0]->m_presses + grapples[1]->m_presses, 1) << "the first grapple only";
            EXPECT_EQ(key->m_presses, 1);
            EXPECT_EQ(tethers[0]->m_presses, 1) << "command 12 presses no tether";
        });
}

// The run's start, the hint and its close play the audio settings' sounds of each; closing
// the hint over a completed level runs the completion step of the camera's target.
TEST_F(LevelTest, TheRunHintAndCloseCommandsPlayTheirLibrarySoundsAndTheCloseCompletesTheCameraTarget)
{
    auto* audio = gametest::Create<GameAudioManager>();
    Singleton<GameAudioManager>::s_instance = audio;
    auto* data = gametest::Create<GameData>();
    data->m_audioSettings = rt::NewObject<GameAudioSettings>();
    GameAudioSettings* sounds = data->m_audioSettings;
    GameBehaviour::s_gameData = data;
    auto* camera = gametest::Create<TouchCameraInput>();
    LevelCameraLink::s_controller = camera;
    UseMode<RecordingMode>();
    Checked(
        [&]
        {
            // The settings hold none of the sounds yet: nothing plays.
            m_level->set_GameState(LevelState::Building);
            // The start sound is still null, and the run must start without one. A missing sound
            // is passed over and not counted as played.
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Play});
            EXPECT_EQ(audio->get_SpawnedOneShotCount(), 0);

            // Each command plays its own single sound and no other: one sound is given at a time.
            GameObject* GameAudioSettings::*members[] = {&GameAudioSettings::m_startSound,
                                                         &GameAudioSettings::m_hintSound,
                                                         &GameAudioSettings::m_closeSound};
            const struct
            {
                int32_t state;
                int32_t command;
                int32_t sound; // the member it plays, -1 for none
            } cases[] = {{LevelState::Running, LevelCommand::Play, -1},
                         {LevelState::Building, LevelCommand::Play, 0},
                         {LevelState::Running, LevelCommand::ShowHint, 1},
                         {LevelState::Hint, LevelCommand::CloseHint, 2}};
            // Three sounds and four commands make twelve checks. With one sound set, a command
            // that plays a wrong sound shows as an extra one, and a command that misses its own
            // shows as none.
            for (int32_t given = 0; given < 3; ++given)
            {
                for (auto member : members)
                    sounds->*member = nullptr;
                sounds->*members[given] = gametest::Create<AudioSource>()->get_gameObject();
                for (const auto& c : cases)
                {
                    // The count of played sounds only grows over the test, so each command is
                    // measured by the difference it makes.
                    const int32_t before = audio->get_SpawnedOneShotCount();
                    m_level->set_GameState(c.state);
                    EventManager::Send<UICommandEvent>(UICommandEvent{c.command});
                    EXPECT_EQ(audio->get_SpawnedOneShotCount() - before, c.sound == given ? 1 : 0)
                        << "sound " << given << ", command " << c.command;
                }
            }

            // The close over a completed level: without a target, then with one.
            m_level->set_Completed(true);
            // The camera has no target yet, so the close must reach the completed state without
            // one.
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::CloseHint});
            EXPECT_EQ(m_level->get_GameState(), LevelState::Completed);
            auto* target = gametest::Create<LevelCompletionTarget>();
            camera->m_completionTarget = target;
            m_level->set_Completed(false);
            // The target is there but the level is not completed. The close must leave the target
            // alone, because closing a hint in the middle of a level is no completion.
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::CloseHint});
            EXPECT_FALSE(target->get_Completed()) << "an unfinished level";
            m_level->set_Completed(true);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::CloseHint});
            EXPECT_TRUE(target->get_Completed());
        });
    LevelCameraLink::s_controller = nullptr;
    GameBehaviour::s_gameData = nullptr;
    Singleton<GameAudioManager>::s_instance = nullptr;
}
// A part button that counts its presses.
struct CountingPartButton : PartButton
{
    int32_t m_presses;
    // Pressing a button ends in its refresh call, so counting that call shows which buttons a key
    // reached.
    void OnRefreshOverride() { ++m_presses; }
};

// In a debug build's run, '1' to '5' press the HUD panel's gadget buttons: a button with count n
// answers n keys in a row, and one with count 0 goes with the key of the button before it. A panel
// without a list of its own uses the scene's part buttons.
TEST_F(LevelTest, TheNumberKeysPressTheGadgetButtonsByTheirCountsInADebugRun)
{
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        rt::ClassBuilder<CountingPartButton, PartButton>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                                         "CountingPartButton")
            .TORVO_RT_FIELD(CountingPartButton, m_presses)
            .method<&CountingPartButton::OnRefreshOverride>("OnRefresh",
                                                            rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    }
    UseMode<RecordingMode>();
    m_level->m_gameMode->Shutdown();
    auto* menu = gametest::Create<InGameMenu>();
    menu->m_hudPanel = gametest::Create<LevelHudPanel>();
    m_level->m_inGameMenu = menu;
    // The flags decide the counts: an enabled button counts 1 and a disabled one 0. In scene order
    // the counts are 1, 0, 1, 1, so key 1 presses buttons 0 and 1, key 2 presses button 2, key 3
    // presses button 3, and key 4 finds none.
    const bool enabled[] = {true, false, true, true};
    std::vector<CountingPartButton*> buttons;
    for (bool on : enabled)
    {
        buttons.push_back(gametest::Create<CountingPartButton>());
        buttons.back()->m_partsEnabled = on;
    }
    // Returns the presses since the last call and sets the counters back to 0, so each case sees
    // its own presses only.
    auto presses = [&]
    {
        std::vector<int32_t> out;
        for (CountingPartButton* b : buttons)
        {
            out.push_back(b->m_presses);
            b->m_presses = 0;
        }
        return out;
    };
    // Pressed buttons by key; the scene lists the buttons in their creation order, the panel's own
    // list is buttons 3, 1 and 0.
    const struct
    {
        bool ownList;
        bool debug;
        int32_t state;
        int32_t key;
        std::vector<int32_t> pressed;
    } cases[] = {
        {false, true, LevelState::Running, '1', {1, 1, 0, 0}},
        {false, true, LevelState::Running, '2', {0, 0, 1, 0}},
        {false, true, LevelState::Running, '3', {0, 0, 0, 1}},
        {false, true, LevelState::Running, '4', {0, 0, 0, 0}},
        {false, false, LevelState::Running, '1', {0, 0, 0, 0}},
        {false, true, LevelState::Building, '1', {0, 0, 0, 0}},
        {true, true, LevelState::Running, '1', {0, 1, 0, 1}},
        {true, true, LevelState::Running, '2', {1, 0, 0, 0}},
        {true, true, LevelState::Running, '3', {0, 0, 0, 0}},
    };
    Checked(
        [&]
        {
            for (const auto& c : cases)
            {
                // Every case starts with a new list. Left empty, it counts as no list of its own,
                // and the level falls back to the buttons in the scene.
                menu->m_hudPanel->m_gadgetButtons = rt::NewObject<rt::List<PartButton*>>();
                if (c.ownList)
                    for (int index : {3, 1, 0})
                        menu->m_hudPanel->m_gadgetButtons->Add(buttons[static_cast<size_t>(index)]);
                g_debugBuild = c.debug;
                m_level->set_GameState(c.state);
                m_level->OnKeyPressed(c.key);
                EXPECT_EQ(presses(), c.pressed)
                    << "key " << char(c.key) << " in state " << c.state << (c.ownList ? ", own list" : "");
            }
        });
}
} // namespace level_tests
