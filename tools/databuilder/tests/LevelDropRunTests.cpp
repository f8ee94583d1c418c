// Level L1 "drop" (samples/drop.txt) through the player's start-up stages and first-scene load: the
// scene's level manager sets its default mode up from the level's grid rows [7, 7, 7], the building
// screen holds a stock of a driver, a frame and a weak frame. Drags scripted on the headless back end
// reach the player's game view as the platform delivers touches, and the shell's touch table publishes
// them before each frame, as the player's frame does. The built vehicle checks valid (then from its
// cache), runs as a copy through the mode's running state, falls through the gap onto the goal, and the
// completion writes its counters and stars to the progress store; building again brings the vehicle
// back. A glued run keeps the weak joint a plain run breaks, and the goal's step and the bodies' poses
// and velocities at the goal are the same run after run in one player and in every fresh player, with
// its own job queue and with one or four physics workers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Classes/ScreenManagerIPhone.h"
#include "Classes/TorvoView.h"
#include "Classes/TouchInput.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/tests/WorkerCountScope.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/flow/GameSession.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/PartSelectorPanel.h"
#include "game/level/goals/GoalTrigger.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/appkit/Backend.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"
#include "tools/player/tests/PlayerTouchShellTestStartup.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace
{
std::string s_Scratch;

// The joint classes' break forces of the level's game data (a joint holds the sum of its two parts'
// classes): the weak frame's joint to the driver (11) gives way under the weight hanging over the gap,
// the frame's joint to the driver (20) holds it.
constexpr float kWeakClassForce = 1.0f;
constexpr float kStrongClassForce = 10.0f;
constexpr int kStepLimit = 500;

// The platform and the player's game view: the headless back end delivers touches to the key window's
// view, the player's view hands them to the shell's touch table.
HeadlessTouchShell* s_Shell = nullptr;
bool s_Ready = false;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSampleBundle(TORVO_SAMPLES "/drop.txt", s_Scratch, s_Scratch + "/databuilder.log"));
        const std::string data = s_Scratch + "/Data";
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(data, s_Scratch, nullptr));

        // The shell around the player: a 750 x 1334 screen held upright.
        s_Shell = StartHeadlessTouchShell(750, 1334);

        TE::Random::InitState(57);
        LoadFirstSceneEntry();
        // The level scene opened directly: the session plays it as a level (mode 4), as the menu's level
        // choice leaves it (the bundle has no menu or game data); the level's name came from the scene's
        // level object when the level set itself up.
        ASSERT_TRUE(GameSession::IsInstantiated());
        GameSession::get_Instance()->m_mode = 4;
        s_Ready = true;
    }
    void TearDown() override
    {
        StopHeadlessTouchShell(s_Shell);
        StopPlayerStages();
    }
};

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

template <class T> T* FindComponent(const char* objectName)
{
    TE::GameObject* object = TE::GameObject::Find(S(objectName));
    return TE::Object::op_Implicit(object) ? object->GetComponent<T>() : nullptr;
}

// The player's time manager on a clock the test moves: each frame advances 0.02 s, one fixed step.
struct SteppedClock : RealTimeClock
{
    double now = 100.0;
    double GetTimeSinceStartup() override { return now; }
};

// The frames of the test, one display refresh each: the back end runs the script's steps due at the
// refresh (touches reach the view at once), the shell publishes the touches the view received, as the
// player's frame does first, then the player's loop runs one fixed step on.
class Frames
{
public:
    Frames()
    {
        m_time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
        m_time->SetClock(&m_clock);
        m_time->ResetTime(true);
        m_time->SetMaximumDeltaTime(10.0f);
        m_time->SetFixedDeltaTime(0.02f);
    }
    ~Frames() { m_time->SetClock(nullptr); }
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;
    void Run(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            s_Shell->backend->RunScheduledAt(++m_refresh);
            PublishTouches();
            m_clock.now += 0.02;
            PlayerLoop();
        }
    }

    uint64_t Refresh() const { return m_refresh; }

private:
    TimeManager* m_time = nullptr;
    SteppedClock m_clock;
    uint64_t m_refresh = 0;
};

// The view point over a world point (the view's y grows downwards).
ak::Point ViewPointOf(Vector3 world)
{
    const Vector3 screen = TE::Camera::get_main()->WorldToScreenPoint(world);
    return ak::Point{screen.x, s_Shell->height - screen.y};
}

std::vector<std::pair<int32_t, int32_t>> g_stock;
void RecordStock(PartStockChangedEvent event)
{
    g_stock.emplace_back(event.partType, event.count);
}

// Runs a step and reports a script exception by its class and message.
template <class F> void Checked(F step)
{
    try
    {
        step();
    }
    catch (const rt::ManagedException& e)
    {
        FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
    }
}

struct Level
{
    LevelManager* level = nullptr;
    BuildModeController* build = nullptr;
    DefaultLevelMode* mode = nullptr;
    Contraption* vehicle = nullptr;
};

Level FindLevel()
{
    Level l;
    l.level = FindComponent<LevelManager>("Level");
    l.build = FindComponent<BuildModeController>("Build Screen");
    if (l.level != nullptr)
        l.mode = rt::As<DefaultLevelMode>(l.level->get_GameModeData());
    if (l.mode != nullptr)
        l.vehicle = l.mode->get_ContraptionProto();
    return l;
}

// A drag of one stock entry, scripted on the back end in view points: the finger goes down over the
// part panel's item of the entry (the panel's pressable children, one per entry in the stock's order),
// whose press starts the entry's drag, then the finger moves to the cell (the part rides above the finger
// by the screen's drag offset) in two steps and lifts there.
void Script(const std::string& steps)
{
    std::string error;
    ASSERT_TRUE(s_Shell->backend->AddScript(steps, &error)) << error << ": " << steps;
}

std::string Point(const ak::Point& p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %.3f", p.x, p.y);
    return text;
}

bool PanelItemPoint(const Level& l, int32_t entry, ak::Point* point)
{
    PartSelectorPanel* panel = l.build->m_panel;
    if (!TE::Object::op_Implicit(panel))
        return false;
    TE::GameObject* item = panel->GetItem(l.build->m_entries->get_Item(entry));
    if (!TE::Object::op_Implicit(item) || !item->get_activeInHierarchy())
        return false;
    *point = ViewPointOf(item->get_transform()->get_position());
    return true;
}

void DragEntryToCell(Frames& frames, const Level& l, int32_t entry, int32_t x, int32_t y)
{
    const Vector3 origin = l.build->get_transform()->get_position();
    const Vector3 cell{origin.x + (float)x, origin.y + (float)y, 0.0f};
    ak::Point panel{};
    ASSERT_TRUE(PanelItemPoint(l, entry, &panel)) << "the part panel shows entry " << entry;
    const uint64_t k = frames.Refresh() + 1;
    Script(std::to_string(k) + ":touch 1 " + Point(panel));
    frames.Run();
    ASSERT_TRUE(l.build->IsDragging()) << "the press on the panel's item starts the entry's drag";
    const Vector3 below = cell - l.build->m_dragOffset;
    const ak::Point target = ViewPointOf(below);
    const ak::Point middle{(panel.x + target.x) / 2, (panel.y + target.y) / 2};
    Script(std::to_string(k + 2) + ":move 1 " + Point(middle) + ";" + std::to_string(k + 3) + ":move 1 " +
           Point(target) + ";" + std::to_string(k + 4) + ":lift 1");
    frames.Run(5);
    EXPECT_EQ(s_Shell->backend->ScheduledCount(), 0u);
    EXPECT_EQ(s_Shell->backend->LiveTouchCount(), 0u);
}

struct RunResult
{
    int goalStep = -1;
    uint64_t hash = FNV1a64Begin();
    int32_t stateAtGoal = -1;
    int32_t bodies = 0;
    int32_t weakJoints = 0; // the weak frame's joints at the start of the run
    bool weakJointBroke = false;
    bool allJointsUnbreakable = false;
    bool runningWasCopy = false;
    bool builtHidden = false;
    int32_t units = -1;
    std::set<std::pair<int32_t, int32_t>> savedCells;
    bool copyGone = false;
    bool builtBack = false;
    bool builtStillBefore = false; // the vehicle being built sat unrotated in its cells before the run
    bool builtStillAfter = false;  // and again once building came back
    int32_t partsOnGround = 0;     // parts of the copy touching the ground 50 steps after the goal
};

// Whether every part of the vehicle being built sits unrotated in its own cell: parts being built have no
// bodies of their own, so nothing moves them until the copy's assembly gives the copy's parts theirs.
bool PartsSitInTheirCells(const Level& l)
{
    const Vector3 origin = l.vehicle->get_transform()->get_position();
    rt::List<BasePart*>* parts = l.vehicle->get_Parts();
    bool still = parts->get_Count() > 0;
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        const Vector3 p = part->get_transform()->get_position();
        const TE::Quaternion q = part->get_transform()->get_rotation();
        still = still && p.x == origin.x + (float)part->m_coordX && p.y == origin.y + (float)part->m_coordY &&
                q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
    }
    return still;
}

// One run from the building state: the running state, steps until the goal (hashing every body's pose
// and velocity bits at the goal's step), 50 steps more, then building again.
RunResult RunToGoal(Frames& frames, const Level& l, bool glue)
{
    RunResult r;
    r.builtStillBefore = PartsSitInTheirCells(l);
    if (glue)
        l.build->UseGlue();
    // Assembly and the level draw random numbers: every run starts from the same seed.
    TE::Random::InitState(57);
    l.level->SetGameState(LevelState::Running);
    Contraption* running = l.level->get_ContraptionRunning();
    if (!TE::Object::op_Implicit(running))
        return r;
    r.runningWasCopy = running != l.vehicle;
    r.builtHidden = !l.vehicle->get_gameObject()->get_activeSelf();
    int32_t units = 0;
    ContraptionDataset* saved = Contraption::LoadLayoutFile(l.mode->GetLayoutKey());
    rt::List<ContraptionDatasetUnit*>* list = saved->get_Units();
    units = list->get_Count();
    for (int32_t i = 0; i < list->get_Count(); ++i)
        r.savedCells.insert({list->get_Item(i)->x, list->get_Item(i)->y});
    r.units = units;

    // The weak frame's joint of the copy.
    std::vector<TE::Component*> weakJoints;
    for (int32_t i = 0; i < running->m_jointConnections->get_Count(); ++i)
    {
        JointConnectionStruct* j = running->m_jointConnections->get_Item(i);
        if ((TE::Deref(j->partA)->m_jointStrength == 0 || TE::Deref(j->partB)->m_jointStrength == 0) &&
            TE::Object::op_Implicit(j->joint))
            weakJoints.push_back(j->joint);
    }
    r.allJointsUnbreakable = running->m_jointConnections->get_Count() > 0;
    for (int32_t i = 0; i < running->m_jointConnections->get_Count(); ++i)
    {
        auto* joint = rt::As<TE::Joint>(running->m_jointConnections->get_Item(i)->joint);
        r.allJointsUnbreakable =
            r.allJointsUnbreakable && TE::Object::op_Implicit(joint) && std::isinf(joint->get_breakForce());
    }
    GoalTrigger* goal = FindComponent<GoalTrigger>("Goal");
    for (int step = 0; step < kStepLimit && r.goalStep < 0; ++step)
    {
        frames.Run();
        if (TE::Object::op_Implicit(goal) && goal->get_Reached())
        {
            r.goalStep = step;
            r.stateAtGoal = l.level->get_GameState();
            rt::Array<TE::Rigidbody*>* bodies = running->GetComponentsInChildren<TE::Rigidbody>();
            for (int32_t b = 0; bodies != nullptr && b < bodies->Length(); ++b)
            {
                TE::Rigidbody* body = (*bodies)[b];
                const Vector3 p = body->get_position();
                const TE::Quaternion q = body->get_rotation();
                const Vector3 v = body->get_velocity();
                r.hash = FNV1a64Update(r.hash, &p, sizeof p);
                r.hash = FNV1a64Update(r.hash, &q, sizeof q);
                r.hash = FNV1a64Update(r.hash, &v, sizeof v);
                ++r.bodies;
            }
            r.hash = FNV1a64Update(r.hash, &r.goalStep, sizeof r.goalStep);
        }
    }
    frames.Run(50);
    for (int32_t i = 0; i < running->get_Parts()->get_Count(); ++i)
        r.partsOnGround += running->get_Parts()->get_Item(i)->m_touchingGround ? 1 : 0;
    r.weakJoints = static_cast<int32_t>(weakJoints.size());
    for (TE::Component* joint : weakJoints)
        r.weakJointBroke = r.weakJointBroke || !TE::Object::op_Implicit(joint);

    TE::GameObject* copy = running->get_gameObject();
    l.level->SetGameState(LevelState::Building);
    frames.Run();
    r.copyGone = TE::Object::RtIsNull(copy) && l.level->get_ContraptionRunning() == nullptr;
    r.builtBack = l.vehicle->get_gameObject()->get_activeSelf();
    r.builtStillAfter = PartsSitInTheirCells(l);
    return r;
}

// The level is set up (the player starts once for the whole program); each test builds its vehicle by
// drags.
class LevelDropRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_Ready) << "the player did not start on the level's bundle";
        m_level = FindLevel();
        ASSERT_NE(m_level.level, nullptr);
        ASSERT_NE(m_level.build, nullptr);
        ASSERT_NE(m_level.mode, nullptr) << "the level manager made its default mode";
        ASSERT_NE(m_level.vehicle, nullptr) << "the mode holds the scene's vehicle being built";
        ASSERT_EQ(m_level.build->m_contraption, m_level.vehicle);
        ASSERT_EQ(Contraption::GetBreakForce(0), kWeakClassForce) << "the level's game data gives the forces";
        ASSERT_EQ(Contraption::GetBreakForce(1), kStrongClassForce);
    }
    Level m_level;
};

// The building state (requested: the level's camera is a plain one, with no preview flight whose end
// would bring the level to building), then the driver dragged to (0, 0), the frame to (-1, 0) and the
// weak frame to (1, 0), the stock events recorded.
void BuildByDrags(Frames& frames, const Level& l)
{
    if (l.level->get_GameState() != LevelState::Building)
        l.level->SetGameState(LevelState::Building);
    frames.Run();
    ASSERT_EQ(l.level->get_GameState(), LevelState::Building);
    ASSERT_TRUE(l.build->m_touchMode) << "the player's building screen works by touch";
    // The tests of this program share one player: a vehicle an earlier test built is still there, its
    // stock used up, so the building screen's clear command empties it first, as a person starting over
    // would, and the drags start from the empty vehicle and full stock of a fresh player.
    if (l.vehicle->get_Parts()->get_Count() > 0)
    {
        EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::ClearVehicle});
        frames.Run();
    }
    ASSERT_EQ(l.vehicle->get_Parts()->get_Count(), 0);
    for (int32_t i = 0; i < l.build->m_entries->get_Count(); ++i)
        ASSERT_GT(l.build->m_entries->get_Item(i)->get_Remaining(), 0) << i;
    g_stock.clear();
    EventManager::AddListener<PartStockChangedEvent>(
        EventManager::Handler<PartStockChangedEvent, &RecordStock>(nullptr));
    DragEntryToCell(frames, l, 0, 0, 0);
    DragEntryToCell(frames, l, 1, -1, 0);
    DragEntryToCell(frames, l, 2, 1, 0);
    EventManager::RemoveListener<PartStockChangedEvent>(
        EventManager::Handler<PartStockChangedEvent, &RecordStock>(nullptr));
    ASSERT_EQ(l.vehicle->get_Parts()->get_Count(), 3);
}

int32_t StoredInt(const std::string& key)
{
    return GameProgress::GetInt(S(key.c_str()), 0, GameProgress::kLocal, nullptr);
}

void BuildAndRun(const Level& m_level);

TEST_F(LevelDropRun, DragsBuildTheVehicleWhichRunsToTheGoalAndComesBack)
{
    Checked([&] { BuildAndRun(m_level); });
}

void BuildAndRun(const Level& m_level)
{
    // The grid from the level's rows: masks three bits wide, so four columns from -1.
    EXPECT_EQ(m_level.level->get_GridWidth(), 4);
    EXPECT_EQ(m_level.level->get_GridRows(), 3);
    EXPECT_EQ(m_level.level->get_GridMinColumn(), -1);
    for (int32_t x : {-1, 0, 1})
        EXPECT_TRUE(m_level.level->IsCellAllowed(x, 0)) << x;
    EXPECT_FALSE(m_level.level->IsCellAllowed(2, 0));

    Frames frames;
    BuildByDrags(frames, m_level);
    if (::testing::Test::HasFatalFailure())
        return;
    // Each drag takes its entry's unit when the panel's press starts it, and the drop places that unit.
    // The stock of a type is announced by its first entry (the weak frame's drag announces the frame's).
    const std::vector<std::pair<int32_t, int32_t>> stock{{10, 0}, {10, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 0}};
    EXPECT_EQ(g_stock, stock);
    Contraption* vehicle = m_level.vehicle;
    for (auto [x, y, type] : {std::tuple{0, 0, 10}, std::tuple{-1, 0, 5}, std::tuple{1, 0, 5}})
    {
        BasePart* part = vehicle->FindPartAt(x, y);
        ASSERT_TRUE(TE::Object::op_Implicit(part)) << x;
        EXPECT_EQ(part->m_partType, type) << x;
    }
    EXPECT_EQ(vehicle->FindPartAt(1, 0)->m_jointStrength, 0) << "the weak frame went right";
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_level.build->m_entries->get_Item(i)->get_Remaining(), 0) << i;

    // Validity, then the cached answer.
    EXPECT_TRUE(vehicle->CheckValidity());
    EXPECT_FALSE(vehicle->m_validityDirty);
    vehicle->m_isValid = false; // a recomputation would set it again
    EXPECT_FALSE(vehicle->CheckValidity()) << "the second call answers from the cache";
    vehicle->m_isValid = true;

    // The store outlives the runs of earlier tests in this player: the run's counts are what it adds.
    const int32_t intactBefore = StoredInt(LevelCompleteScreen::kIntactCounter);
    const RunResult run = RunToGoal(frames, m_level, false);
    EXPECT_TRUE(run.runningWasCopy);
    EXPECT_TRUE(run.builtHidden);
    EXPECT_EQ(run.units, 3) << "one unit per part";
    EXPECT_EQ(run.savedCells, (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {-1, 0}, {1, 0}}));
    ASSERT_GE(run.goalStep, 0) << "no goal within " << kStepLimit << " steps";
    EXPECT_EQ(run.stateAtGoal, LevelState::Completed);
    EXPECT_EQ(run.weakJoints, 1);
    EXPECT_TRUE(run.weakJointBroke) << "the weak frame's joint gives way";
    EXPECT_TRUE(run.copyGone);
    EXPECT_TRUE(run.builtBack);
    EXPECT_TRUE(run.builtStillBefore) << "the vehicle being built sits in its cells";
    EXPECT_TRUE(run.builtStillAfter) << "building again finds the vehicle in its cells";
    EXPECT_GT(run.partsOnGround, 0) << "the parts' contacts with the ground reach them";
    for (int32_t i = 0; i < vehicle->get_Parts()->get_Count(); ++i)
        EXPECT_TRUE(vehicle->get_Parts()->get_Item(i)->get_gameObject()->get_activeSelf()) << i;

    // The completion's stars in the store; a joint broke, so the intact-run counter stays where it was
    // (at 0 in a fresh player).
    const std::string name = rt::StringToUtf8(GameSession::get_Instance()->GetCurrentLevelName());
    EXPECT_EQ(name, "drop");
    EXPECT_GE(StoredInt(name + game::kStarsSuffix), 1);
    EXPECT_EQ(StoredInt(LevelCompleteScreen::kIntactCounter), intactBefore);
}

void GlueRuns(const Level& l);

// Glue taken from the building screen makes every joint of the next run unbreakable: the weak frame's
// joint that broke in the plain run holds, and the intact run counts in the store.
TEST_F(LevelDropRun, AGluedRunKeepsTheWeakJointThatBrokeInThePlainRun)
{
    Checked([&] { GlueRuns(m_level); });
}

void GlueRuns(const Level& l)
{
    Frames frames;
    BuildByDrags(frames, l);
    if (::testing::Test::HasFatalFailure())
        return;
    const int32_t intactBefore = StoredInt(LevelCompleteScreen::kIntactCounter);
    const RunResult plain = RunToGoal(frames, l, false);
    ASSERT_GE(plain.goalStep, 0);
    EXPECT_TRUE(plain.weakJointBroke);
    EXPECT_EQ(StoredInt(LevelCompleteScreen::kIntactCounter), intactBefore) << "the plain run broke a joint";
    const RunResult glued = RunToGoal(frames, l, true);
    EXPECT_EQ(glued.weakJoints, 1);
    EXPECT_FALSE(glued.weakJointBroke) << "the glued weak joint holds";
    EXPECT_TRUE(glued.allJointsUnbreakable);
    EXPECT_TRUE(glued.copyGone);
    EXPECT_TRUE(glued.builtBack);
    if (glued.goalStep >= 0)
    {
        EXPECT_EQ(StoredInt(LevelCompleteScreen::kIntactCounter), intactBefore + 1)
            << "the glued run reached the goal intact";
    }
}

void RunsAlike(const Level& l);

// Runs in one player start from the same vehicle being built, so a second plain run and runs with one
// and four physics workers reach the goal at the same step with the same bodies as the first.
TEST_F(LevelDropRun, RunsInOnePlayerReachTheGoalAlikeWithAnyWorkerCount)
{
    Checked([&] { RunsAlike(m_level); });
}

void RunsAlike(const Level& l)
{
    Frames frames;
    BuildByDrags(frames, l);
    if (::testing::Test::HasFatalFailure())
        return;
    const RunResult first = RunToGoal(frames, l, false);
    ASSERT_GE(first.goalStep, 0);
    EXPECT_EQ(first.bodies, 4);
    const RunResult second = RunToGoal(frames, l, false);
    EXPECT_TRUE(second.builtStillBefore);
    EXPECT_EQ(second.goalStep, first.goalStep) << "the second run";
    EXPECT_EQ(second.hash, first.hash) << "the second run";
    for (int32_t workers : {1, 4})
    {
        DestroyJobQueue();
        RunResult run;
        {
            threads_test::WorkerCountScope jobs(workers);
            run = RunToGoal(frames, l, false);
        }
        CreateJobQueue();
        EXPECT_EQ(run.goalStep, first.goalStep) << workers << " workers";
        EXPECT_EQ(run.hash, first.hash) << workers << " workers";
    }
}

// The goal's step and the hash of every body's pose and velocity bits at the goal, for the first run of
// a fresh player: the same with the player's own job queue and with one and four physics workers.
constexpr int kGoalStep = 60;
constexpr uint64_t kGoalHash = 0x9f9478354e4848b1ull;

class LevelDropRunWorkers : public LevelDropRun, public ::testing::WithParamInterface<int32_t>
{
};

void FirstRunHashes(const Level& l, int32_t workers);

TEST_P(LevelDropRunWorkers, TheGoalStepAndBodiesHashTheSame)
{
    Checked([&] { FirstRunHashes(m_level, GetParam()); });
}

void FirstRunHashes(const Level& l, int32_t workers)
{
    std::unique_ptr<threads_test::WorkerCountScope> jobs;
    if (workers > 0)
    {
        DestroyJobQueue();
        jobs = std::make_unique<threads_test::WorkerCountScope>(workers);
    }
    Frames frames;
    BuildByDrags(frames, l);
    if (::testing::Test::HasFatalFailure())
        return;
    const RunResult run = RunToGoal(frames, l, false);
    std::printf("LevelDropRun: %d workers: goal step %d, hash %016llx over %d bodies\n", workers,
                run.goalStep, (unsigned long long)run.hash, run.bodies);
    EXPECT_EQ(run.bodies, 4) << "the root and three parts";
    EXPECT_EQ(run.goalStep, kGoalStep);
    EXPECT_EQ(run.hash, kGoalHash);
    if (jobs)
    {
        jobs.reset();
        CreateJobQueue();
    }
}

// 0: the job queue the player's start-up made.
INSTANTIATE_TEST_SUITE_P(Workers, LevelDropRunWorkers, ::testing::Values(0, 1, 4));
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        gles_test::UseSoftwareRasterizer();
        setenv("LP_NUM_THREADS", "2", 0);
        char scratch[] = "/tmp/torvo-level-drop-XXXXXX";
        if (mkdtemp(scratch) == nullptr)
            return;
        s_Scratch = scratch;
        setenv("TORVO_APP_ROOT", scratch, 1);
        ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = []
    {
        GetStaticCallbackList().RunDestroy();
        if (!s_Scratch.empty())
            std::filesystem::remove_all(s_Scratch);
    };
    return startup;
}
