// The road of a level through the shipped player: the data builder writes the level road bundle
// (samples/levelroad.txt: a level manager with its part counts, construction spot, preview target, a
// resettable object, two challenges, two scored objects, the game session, data and progress, the
// building screen and the level camera on the tagged main camera),
// the player starts it headless through its one start-up path with a scripted tap from the app shell's
// headless back end, and the level probe prints the level's state changes with their frames: the
// set-up requests the preview (state 2), the tap starts the preview flight (3) in the frame that sees
// the touch, and the end of the camera's preview path gives building (1), the camera at the construction
// spot at its minimum size.
// The same bundle then runs in this program through the player's start-up stages and first-scene load,
// with the shell's game view on the headless back end: drags scripted on the back end place the stock on
// the grid (a short move starts no drag, a drop on the masked cell is refused), command 2 runs a copy of
// the vehicle under the physics world while the camera follows it inside the level's limits, the goal
// completes the level and the next automatic save puts its stars in the store's file, a saved layout
// holding a part type the level does not stock runs its intro to the end (with its trail and placement
// effects through the level's effect pools), and Escape acts by state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "Classes/ScreenManagerIPhone.h"
#include "Classes/TorvoView.h"
#include "Classes/TouchInput.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/core/PersistenceConstants.h"
#include "game/core/ProgressKeys.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/flow/EffectManager.h"
#include "game/flow/GameDataFiles.h"
#include "game/flow/GameSession.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/LevelStates.h"
#include "game/level/PartSelectorPanel.h"
#include "game/level/camera/CameraLevelLink.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/appkit/Backend.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"
#include "tools/player/tests/PlayerTouchShellTestStartup.h"

namespace fs = std::filesystem;

namespace
{
std::string s_Scratch;

// One state change the probe printed.
struct StateChange
{
    int frame, state, previous, touches;
};

std::vector<StateChange> StateChanges(const std::string& output)
{
    static const std::regex line("LevelRoadProbe: frame (\\d+) state (\\d+) from (\\d+), (\\d+) touches");
    std::vector<StateChange> changes;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator();
         ++it)
        changes.push_back(
            {std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
    return changes;
}

// Runs the player on the bundle for `refreshes` display refreshes with the app shell's script.
int RunPlayer(const std::string& name, int refreshes, const std::string& script, std::string& output)
{
    const fs::path root = fs::path(s_Scratch) / (name + "-root");
    fs::create_directories(root);
    const fs::path log = fs::path(s_Scratch) / (name + ".log");
    const std::string command =
        "TORVO_APP_ROOT=" + ShellQuoted(root.string()) + " " + ShellQuoted(TORVO_PLAYER) + " --bundle " +
        ShellQuoted(s_Scratch + "/bundle") + " --frames " + std::to_string(refreshes) +
        (script.empty() ? "" : " --script " + ShellQuoted(script)) + " -batchmode >" +
        ShellQuoted(log.string()) + " 2>&1";
    const int status = std::system(command.c_str());
    output = ReadTextFile(log);
    return status;
}

class BundleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSampleBundle(TORVO_SAMPLES "/levelroad.txt", s_Scratch + "/bundle",
                                      s_Scratch + "/databuilder.log"));
    }
};

TEST(GameLevelRoad, SetUpPreviewsTheLevelATapFliesThePreviewAndItsPathEndsInBuilding)
{
    std::string output;
    ASSERT_EQ(0, RunPlayer("preview", 600, "20:tap 100 100", output)) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    const std::vector<StateChange> changes = StateChanges(output);
    ASSERT_EQ(changes.size(), 3u) << output;
    // The set-up's request, before the first frame.
    EXPECT_EQ(changes[0].state, 2);
    EXPECT_EQ(changes[0].previous, 0);
    EXPECT_EQ(changes[0].frame, 0);
    // The tap moves the preview on in the frame whose input holds the touch.
    EXPECT_EQ(changes[1].state, 3);
    EXPECT_EQ(changes[1].previous, 2);
    EXPECT_EQ(changes[1].touches, 1);
    EXPECT_GT(changes[1].frame, 0);
    // The camera's preview path ends later, in building.
    EXPECT_EQ(changes[2].state, 1);
    EXPECT_EQ(changes[2].previous, 3);
    EXPECT_GT(changes[2].frame, changes[1].frame + 10);
    // The set-up's other steps: the standard mode object, the resettable object kept switched off as the
    // template of every retry, the level's name stored as the current level; building views the
    // construction spot from the camera's depth at the minimum size.
    for (const char* line :
         {"LevelRoadProbe: quit in state 1\n", "LevelRoadProbe: mode DefaultLevelMode\n",
          "LevelRoadProbe: template Crate, active 0\n", "LevelRoadProbe: current level Level\n",
          "LevelRoadProbe: camera at -4.00 0.00 -15.00, size 7.00\n",
          // The building screen's stock: the driver once and the frame twice, with their
          // icons; the game data's third part type is not stocked by the level.
          "LevelRoadProbe: stock type 10, limit 1, used 0, icon 1\n",
          "LevelRoadProbe: stock type 5, limit 2, used 0, icon 1\n",
          // The building screen's grid cells on the 14 usable cells, and from the level's menu the
          // four shift arrows, the two side markers and the part panel showing the stock.
          "LevelRoadProbe: grid cells 14, arrows 4, markers 2, panel entries 2\n",
          // The HUD's counter slots show the stored counts (none yet; without the purchase
          // manager a zero shows as "0"), none highlighted with nothing switched on.
          "LevelRoadProbe: hud slot 1 text '0', highlighted 0\n",
          "LevelRoadProbe: hud slot 4 text '0', highlighted 0\n",
          "LevelRoadProbe: hud slot 5 text '0', highlighted 0\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
}

TEST(GameLevelRoad, WithoutATouchThePreviewWaitsItsFiveSecondsBeforeFlying)
{
    std::string output;
    ASSERT_EQ(0, RunPlayer("wait", 600, "", output)) << output;
    const std::vector<StateChange> changes = StateChanges(output);
    ASSERT_GE(changes.size(), 2u) << output;
    EXPECT_EQ(changes[0].state, 2);
    EXPECT_EQ(changes[1].state, 3);
    EXPECT_EQ(changes[1].touches, 0);
    EXPECT_GT(changes[1].frame, 100) << "the wait ends only after 5 s of level time";
}

// --- the level in this program ------------------------------------------------------------------------

namespace TE = TorvoEngine;
using TE::Vector3;

// The platform and the player's game view: the headless back end delivers touches to the key window's
// view, the player's view hands them to the shell's touch table.
HeadlessTouchShell* s_Shell = nullptr;
bool s_Ready = false;

// The player's time manager on a clock the frames move: each frame advances 0.02 s, one fixed step.
struct SteppedClock : RealTimeClock
{
    double now = 100.0;
    double GetTimeSinceStartup() override { return now; }
};
SteppedClock s_Clock;
uint64_t s_Refresh = 0;

// One display refresh: the back end runs the script's steps due at the refresh (touches reach the view
// at once), the shell publishes the touches the view received, as the player's frame does first, then
// the player's loop runs one frame.
void RunFrames(int n = 1)
{
    for (int i = 0; i < n; ++i)
    {
        s_Shell->backend->RunScheduledAt(++s_Refresh);
        PublishTouches();
        s_Clock.now += 0.02;
        PlayerLoop();
    }
}

void Script(const std::string& steps)
{
    std::string error;
    ASSERT_TRUE(s_Shell->backend->AddScript(steps, &error)) << error << ": " << steps;
}

std::string At(uint64_t refresh, const std::string& command)
{
    return std::to_string(refresh) + ":" + command + ";";
}

std::string Point(double x, double y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %.3f", x, y);
    return text;
}

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

template <class T> T* FindComponent(const char* objectName)
{
    TE::GameObject* object = TE::GameObject::Find(S(objectName));
    return TE::Object::op_Implicit(object) ? object->GetComponent<T>() : nullptr;
}

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const std::string bundle = s_Scratch + "/bundle";
        const std::string data = bundle + "/Data";
        // The shell's touch bindings, added before the runtime starts as the shell's launch adds them.
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(data, bundle, nullptr));

        // The shell around the player: a 750 x 1334 screen seen across (the level is played in landscape).
        s_Shell = StartHeadlessTouchShell(1334, 750);

        auto* time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
        time->SetClock(&s_Clock);
        time->ResetTime(true);
        time->SetMaximumDeltaTime(10.0f);
        time->SetFixedDeltaTime(0.02f);

        TE::Random::InitState(56);
        LoadFirstSceneEntry();
        s_Ready = true;
    }
    void TearDown() override
    {
        if (auto* time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager)))
            time->SetClock(nullptr);
        StopHeadlessTouchShell(s_Shell);
        StopPlayerStages();
    }
};

// The view point over a world point (the view's y grows downwards).
ak::Point ViewPointOf(Vector3 world)
{
    const Vector3 screen = TE::Camera::get_main()->WorldToScreenPoint(world);
    return ak::Point{screen.x, s_Shell->height - screen.y};
}

// What the bus carried while a recorder lived.
struct BusRecord
{
    std::vector<int32_t> dragStarts;
    std::vector<std::pair<int32_t, int32_t>> stock;
    std::vector<int32_t> placed;
    std::vector<int32_t> commands;
};
BusRecord* s_Bus = nullptr;

struct BusRecorder
{
    BusRecord record;
    static void OnDragStarted(PartDragStartedEvent e) { s_Bus->dragStarts.push_back(e.partType); }
    static void OnStock(PartStockChangedEvent e) { s_Bus->stock.emplace_back(e.partType, e.count); }
    static void OnPlaced(PartPlacedEvent e) { s_Bus->placed.push_back(e.partType); }
    static void OnCommand(UICommandEvent e) { s_Bus->commands.push_back(e.command); }
    BusRecorder()
    {
        s_Bus = &record;
        EventManager::AddListener<PartDragStartedEvent>(
            EventManager::Handler<PartDragStartedEvent, &BusRecorder::OnDragStarted>(nullptr));
        EventManager::AddListener<PartStockChangedEvent>(
            EventManager::Handler<PartStockChangedEvent, &BusRecorder::OnStock>(nullptr));
        EventManager::AddListener<PartPlacedEvent>(
            EventManager::Handler<PartPlacedEvent, &BusRecorder::OnPlaced>(nullptr));
        EventManager::AddListener<UICommandEvent>(
            EventManager::Handler<UICommandEvent, &BusRecorder::OnCommand>(nullptr));
    }
    ~BusRecorder()
    {
        EventManager::RemoveListener<PartDragStartedEvent>(
            EventManager::Handler<PartDragStartedEvent, &BusRecorder::OnDragStarted>(nullptr));
        EventManager::RemoveListener<PartStockChangedEvent>(
            EventManager::Handler<PartStockChangedEvent, &BusRecorder::OnStock>(nullptr));
        EventManager::RemoveListener<PartPlacedEvent>(
            EventManager::Handler<PartPlacedEvent, &BusRecorder::OnPlaced>(nullptr));
        EventManager::RemoveListener<UICommandEvent>(
            EventManager::Handler<UICommandEvent, &BusRecorder::OnCommand>(nullptr));
        s_Bus = nullptr;
    }
    BusRecorder(const BusRecorder&) = delete;
    BusRecorder& operator=(const BusRecorder&) = delete;
};

// The log lines of the engine while a recorder lives.
struct LogRecorder
{
    std::vector<std::string> lines;
    LogRecorder() { GetGlobalCallbacks().logMessage.Register(&LogRecorder::On, this); }
    ~LogRecorder() { GetGlobalCallbacks().logMessage.Unregister(&LogRecorder::On); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;
    size_t Count(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& line : lines)
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    static void On(void* self, const std::string& message, const std::string&, LogType, bool)
    {
        static_cast<LogRecorder*>(self)->lines.push_back(message);
    }
};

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
    l.build = FindComponent<BuildModeController>("Building Screen");
    if (l.level != nullptr)
        l.mode = rt::As<DefaultLevelMode>(l.level->get_GameModeData());
    if (l.mode != nullptr)
        l.vehicle = l.mode->get_ContraptionProto();
    return l;
}

// The view point of a cell of the grid.
ak::Point CellPoint(const Level& l, int32_t x, int32_t y, Vector3 offset)
{
    const Vector3 origin = l.build->get_transform()->get_position();
    return ViewPointOf(Vector3{origin.x + (float)x, origin.y + (float)y, 0.0f} - offset);
}

// The view point over the part panel's item of a stock entry.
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

// A drag of one stock entry from the part panel: the finger goes down over the panel's item of the
// entry, whose press starts the entry's drag, then the finger moves to the cell (the part rides above
// the finger by the screen's drag offset from the panel) in two steps and lifts there.
void DragEntryToCell(const Level& l, int32_t entry, int32_t x, int32_t y,
                     const std::function<void()>& overTheCell = {})
{
    ak::Point item{};
    ASSERT_TRUE(PanelItemPoint(l, entry, &item)) << "the part panel shows entry " << entry;
    const uint64_t k = s_Refresh + 1;
    Script(At(k, "touch 1 " + Point(item.x, item.y)));
    RunFrames();
    ASSERT_TRUE(l.build->IsDragging()) << "the press on the panel's item starts the entry's drag";
    const ak::Point target = CellPoint(l, x, y, l.build->m_dragOffset);
    Script(At(k + 2, "move 1 " + Point((item.x + target.x) / 2, (item.y + target.y) / 2)) +
           At(k + 3, "move 1 " + Point(target.x, target.y)) + At(k + 4, "lift 1"));
    RunFrames(3);
    if (overTheCell)
        overTheCell();
    RunFrames(2);
}

// Building, the vehicle cleared: from the preview with a tap when the level is still previewing, from a
// run that is on or over by the level's back-to-building command.
void ToBuilding(const Level& l)
{
    if (l.level->get_GameState() == LevelState::PreviewStart)
        Script(At(s_Refresh + 1, "tap 400 300"));
    else if (l.level->get_GameState() != LevelState::PreviewFlight &&
             l.level->get_GameState() != LevelState::Building)
        EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::BackToBuilding});
    for (int i = 0; i < 600 && l.level->get_GameState() != LevelState::Building; ++i)
        RunFrames();
    RunFrames();
    ASSERT_EQ(l.level->get_GameState(), LevelState::Building);
    l.build->ClearContraption();
}

class GameLevelRoadPlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_Ready) << "the player did not start on the level road bundle";
        m_level = FindLevel();
        ASSERT_NE(m_level.level, nullptr);
        ASSERT_NE(m_level.build, nullptr);
        ASSERT_NE(m_level.mode, nullptr) << "the level manager made its default mode";
        ASSERT_NE(m_level.vehicle, nullptr) << "the mode holds the scene's vehicle being built";
        Checked([&] { ToBuilding(m_level); });
    }
    Level m_level;
};

// The driver to (0, 0) and a frame to (-1, 0) by drags from the panel.
void BuildByDrags(const Level& l)
{
    DragEntryToCell(l, 0, 0, 0);
    DragEntryToCell(l, 1, -1, 0);
}

void PanelDrags(const Level& l)
{
    // The grid: five columns -2 to 2 in three rows, the bottom row's column 1 masked.
    EXPECT_EQ(l.level->get_GridMinColumn(), -2);
    EXPECT_EQ(l.level->get_GridRows(), 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = -3; x <= 3; ++x)
            EXPECT_EQ(l.level->IsCellAllowed(x, y), x >= -2 && x <= 2 && !(x == 1 && y == 0)) << x << y;
    ASSERT_TRUE(l.build->m_touchMode) << "the player's building screen works by touch";

    // The building screen's cell objects: one per usable cell, none on the masked one.
    EXPECT_EQ(l.build->m_cells->get_Count(), 14);
    TE::GameObject* masked = nullptr;
    EXPECT_FALSE(l.build->m_cells->TryGetValue(Contraption::CellKey(1, 0), &masked));
    TE::GameObject* target = nullptr;
    ASSERT_TRUE(l.build->m_cells->TryGetValue(Contraption::CellKey(-1, 0), &target));
    const Vector3 local = target->get_transform()->get_localPosition();
    EXPECT_EQ(local.x, -1.0f);
    EXPECT_EQ(local.z, 1.0f);

    BusRecorder bus;
    DragEntryToCell(l, 0, 0, 0);
    // While the frame is over its cell in touch mode, that cell shows larger than the others.
    DragEntryToCell(l, 1, -1, 0,
                    [&]
                    {
                        EXPECT_EQ(l.build->m_highlightedCell, target);
                        EXPECT_NEAR(target->get_transform()->get_localScale().x, 0.33f, 1e-6f);
                        TE::GameObject* other = nullptr;
                        ASSERT_TRUE(l.build->m_cells->TryGetValue(Contraption::CellKey(0, 1), &other));
                        EXPECT_NEAR(other->get_transform()->get_localScale().x, 0.3f, 1e-6f);
                        // The frame's looks follow the finger: over the cell, in front of the camera.
                        TE::GameObject* preview = l.build->m_dragPreview;
                        ASSERT_TRUE(TE::Object::op_Implicit(preview));
                        EXPECT_EQ(rt::StringToUtf8(preview->get_name()), "DragPreview");
                        const Vector3 at = preview->get_transform()->get_position();
                        const Vector3 origin = l.build->get_transform()->get_position();
                        EXPECT_NEAR(at.x, origin.x - 1.0f, 0.02f);
                        EXPECT_NEAR(at.y, origin.y, 0.02f);
                        EXPECT_NEAR(at.z, TE::Camera::get_main()->get_transform()->get_position().z + 2.0f,
                                    1e-4f);
                        EXPECT_EQ(preview->GetComponent<BasePart>(), nullptr) << "only the looks";
                        auto* renderer = preview->GetComponent<TE::Renderer>();
                        ASSERT_TRUE(TE::Object::op_Implicit(renderer));
                        EXPECT_EQ(rt::StringToUtf8(renderer->get_sortingLayerName()), "Dragged");
                    });
    EXPECT_EQ(l.build->m_dragPreview, nullptr) << "the drop ends the preview";
    EXPECT_EQ(l.build->m_highlightedCell, nullptr) << "the drop ends the highlight";
    EXPECT_NEAR(target->get_transform()->get_localScale().x, 0.3f, 1e-6f);
    EXPECT_EQ(bus.record.dragStarts, (std::vector<int32_t>{10, 5}));
    EXPECT_EQ(bus.record.placed, (std::vector<int32_t>{10, 5}));
    // Each drag takes its unit when it starts; the drop places that unit.
    EXPECT_EQ(bus.record.stock, (std::vector<std::pair<int32_t, int32_t>>{{10, 0}, {10, 0}, {5, 1}, {5, 1}}));
    for (auto [x, type] : {std::pair{0, 10}, std::pair{-1, 5}})
    {
        BasePart* part = l.vehicle->FindPartAt(x, 0);
        ASSERT_TRUE(TE::Object::op_Implicit(part)) << x;
        EXPECT_EQ(part->m_partType, type) << x;
    }
    EXPECT_EQ(l.build->FindEntry(10)->get_Remaining(), 0);
    EXPECT_EQ(l.build->FindEntry(5)->get_Remaining(), 1);

    // A press on the driver that moves 15 pixels in touch mode is a tap, not a drag: the driver stays.
    bus.record = {};
    const ak::Point driver = CellPoint(l, 0, 0, Vector3{0, 0, 0});
    const uint64_t k = s_Refresh + 1;
    Script(At(k, "touch 2 " + Point(driver.x, driver.y)) +
           At(k + 1, "move 2 " + Point(driver.x + 9, driver.y + 12)) + At(k + 2, "lift 2"));
    RunFrames(4);
    EXPECT_TRUE(bus.record.dragStarts.empty());
    EXPECT_TRUE(bus.record.stock.empty());
    EXPECT_TRUE(TE::Object::op_Implicit(l.vehicle->FindPartAt(0, 0)));
    EXPECT_EQ(l.vehicle->FindPartAt(0, 0)->m_partType, 10);

    // The second frame dropped on the masked cell is refused: the stock is as before.
    bus.record = {};
    DragEntryToCell(l, 1, 1, 0);
    EXPECT_EQ(bus.record.dragStarts, (std::vector<int32_t>{5}));
    EXPECT_TRUE(bus.record.placed.empty());
    EXPECT_FALSE(TE::Object::op_Implicit(l.vehicle->FindPartAt(1, 0)));
    EXPECT_EQ(l.build->FindEntry(5)->get_Remaining(), 1);
    ASSERT_FALSE(bus.record.stock.empty());
    EXPECT_EQ(bus.record.stock.back(), (std::pair<int32_t, int32_t>{5, 1}));
    EXPECT_EQ(l.vehicle->get_Parts()->get_Count(), 2);
    EXPECT_EQ(s_Shell->backend->ScheduledCount(), 0u);
    EXPECT_EQ(s_Shell->backend->LiveTouchCount(), 0u);
}

// The level scene lists two scored objects; the set-up scored the one of a positive score (25 points at
// a score of 2) and passed over the other.
TEST_F(GameLevelRoadPlayer, TheSetUpScoredTheScenesScoredObjects)
{
    ASSERT_EQ(m_level.level->get_ScoredObjects()->get_Count(), 2) << "the level scene's scored objects";
    rt::List<int32_t>* scores = m_level.level->get_Scores();
    ASSERT_EQ(scores->get_Count(), 1);
    EXPECT_EQ(scores->get_Item(0), 25);
    EXPECT_EQ(m_level.level->get_BestScore(), 25);
    EXPECT_FLOAT_EQ(m_level.level->get_ScoreThreshold(), 50.0f);
}

TEST_F(GameLevelRoadPlayer, PanelDragsPlaceTheStockAShortMoveIsNoDragAndTheMaskedCellRefusesADrop)
{
    Checked([&] { PanelDrags(m_level); });
}

// The camera's view rectangle inside the level's limits, with a margin for rounding.
bool ViewInsideLimits(const LevelCameraLimits& limits, std::string* why)
{
    TE::Camera* camera = TE::Camera::get_main();
    const Vector3 p = camera->get_transform()->get_position();
    const float halfHeight = camera->get_orthographicSize();
    const float halfWidth = halfHeight * camera->get_aspect();
    constexpr float e = 1e-3f;
    const bool inside =
        p.x - halfWidth >= limits.left - e && p.x + halfWidth <= limits.left + limits.width + e &&
        p.y + halfHeight <= limits.top + e && p.y - halfHeight >= limits.top - limits.height - e;
    if (!inside && why != nullptr)
    {
        char text[160];
        std::snprintf(text, sizeof text, "camera at %.3f %.3f, half size %.3f x %.3f", p.x, p.y, halfWidth,
                      halfHeight);
        *why = text;
    }
    return inside;
}

fs::path FindProgressFile()
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(s_Scratch + "/test-root"))
        if (entry.path().filename() == game::kProgressFileName)
            return entry.path();
    return {};
}

void RunAndComplete(const Level& l)
{
    BuildByDrags(l);
    ASSERT_EQ(l.vehicle->get_Parts()->get_Count(), 2);
    auto* limits = rt::As<LevelCameraLimits>(l.level->get_CameraLimits());
    ASSERT_NE(limits, nullptr) << "the scene's limits record";
    EXPECT_EQ(limits->width, 30.0f);
    EXPECT_EQ(limits->height, 14.0f);

    // The play command: the mode runs a copy of the vehicle being built and hides the vehicle.
    EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Play});
    RunFrames();
    ASSERT_EQ(l.level->get_GameState(), LevelState::Running);
    Contraption* running = l.level->get_ContraptionRunning();
    ASSERT_TRUE(TE::Object::op_Implicit(running));
    EXPECT_NE(running, l.vehicle);
    EXPECT_FALSE(l.vehicle->get_gameObject()->get_activeSelf());
    BasePart* key = running->FindPartOfType10();
    ASSERT_TRUE(TE::Object::op_Implicit(key));
    auto* body = key->get_gameObject()->GetComponent<TE::Rigidbody>();
    ASSERT_TRUE(TE::Object::op_Implicit(body));
    EXPECT_FALSE(body->get_isKinematic()) << "the copy's parts are simulated";
    const Vector3 start = key->get_transform()->get_position();
    const Vector3 cameraStart = TE::Camera::get_main()->get_transform()->get_position();

    // 120 frames: the copy falls onto the slope under the physics world and slides down it to the right;
    // the camera follows it, its view always inside the level's limits.
    int outside = 0;
    std::string why;
    for (int frame = 0; frame < 120; ++frame)
    {
        RunFrames();
        if (!ViewInsideLimits(*limits, &why))
            ++outside;
    }
    EXPECT_EQ(outside, 0) << why;
    const Vector3 rest = key->get_transform()->get_position();
    EXPECT_LT(rest.y, start.y - 1.0f) << "the copy fell under gravity";
    EXPECT_GT(rest.x, start.x + 1.0f) << "and slid down the slope";
    const Vector3 camera = TE::Camera::get_main()->get_transform()->get_position();
    EXPECT_GT(camera.x, cameraStart.x + 1.0f) << "the camera follows the key part";
    // The level is exactly as high as the camera's view: the limits hold the camera at y 0.
    EXPECT_NEAR(camera.y, 0.0f, 1e-3f);
    EXPECT_EQ(camera.z, -15.0f);
    EXPECT_GT(l.level->get_TimerValue(), 0.0f) << "the run timer started once the key part moved a unit";

    // The goal: the key part home completes the level, its time the run's timer.
    EXPECT_FALSE(l.level->IsGoalComplete());
    l.level->OnPartReachedGoal(10);
    EXPECT_TRUE(l.level->IsGoalComplete());
    const float timer = l.level->get_TimerValue();
    l.level->CompleteLevel();
    EXPECT_EQ(l.level->get_GameState(), LevelState::Completed);
    EXPECT_EQ(l.level->get_CompletionTime(), timer);

    // The completion screen stores the run's stars under the level's name once its 0.1 s wait is over:
    // one for the goal and one for each of the level's two challenges, which the run met by losing no
    // part; the next frame's automatic save writes them to the store's file.
    const std::string level = rt::StringToUtf8(GameSession::get_Instance()->GetCurrentLevelName());
    EXPECT_EQ(level, "road") << "the level object's name";
    const std::string starsKey = level + game::kStarsSuffix;
    int32_t stars = 0;
    for (int frame = 0; frame < 30 && stars == 0; ++frame)
    {
        RunFrames(1);
        stars = GameProgress::GetInt(S(starsKey.c_str()), 0, GameProgress::kLocal, nullptr);
    }
    rt::List<LevelChallenge*>* challenges = l.level->get_Objectives();
    ASSERT_EQ(challenges->get_Count(), 2) << "the level scene's challenges";
    EXPECT_EQ(challenges->get_Item(0)->m_number, 1) << "numbered by name when they woke";
    EXPECT_EQ(challenges->get_Item(1)->m_number, 2);
    EXPECT_FALSE(running->get_PartsDetached());
    EXPECT_EQ(stars, 3);
    RunFrames();
    const fs::path file = FindProgressFile();
    ASSERT_FALSE(file.empty()) << "no automatic save";
    auto* store = rt::NewObject<SecureKeyValueStore>(rt::StringNew(file.c_str()), true,
                                                     rt::StringNew(game::kProgressDefaultPassPhrase));
    store->Load();
    EXPECT_EQ(store->GetInt(S(starsKey.c_str()), 0), stars);
    std::printf("GameLevelRoadPlayer: %s = %d, completion time %.3f\n", starsKey.c_str(), stars, timer);

    // Back to building: the copy goes, the vehicle being built is back.
    TE::GameObject* copy = running->get_gameObject();
    EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::BackToBuilding});
    RunFrames();
    EXPECT_EQ(l.level->get_GameState(), LevelState::Building);
    EXPECT_TRUE(TE::Object::RtIsNull(copy));
    EXPECT_TRUE(l.vehicle->get_gameObject()->get_activeSelf());
}

TEST_F(GameLevelRoadPlayer, ThePlayCommandRunsACopyTheCameraFollowsInsideTheLimitsAndTheGoalStoresTheStars)
{
    Checked([&] { RunAndComplete(m_level); });
}

// Escape pressed for one frame on the player's input manager, as the platform's key events set it.
void PressEscape()
{
    GetInputManagerPtr()->SetKeyState(LevelManager::kEscapeKey, true);
    RunFrames();
    GetInputManagerPtr()->SetKeyState(LevelManager::kEscapeKey, false);
}

void EscapeTable(const Level& l)
{
    // The state the level is in, the command Escape sends there (0: none) and the state the level is in
    // after that frame (the mode's answer to the command).
    struct Row
    {
        int32_t state, command, after;
    };
    const Row rows[] = {
        {LevelState::Building, LevelCommand::Pause, LevelState::BuildPaused},
        {LevelState::PreviewStart, 0, LevelState::PreviewStart},
        {LevelState::BuildOverlay, 0, LevelState::Building},
        {LevelState::Running, LevelCommand::Pause, LevelState::RunPaused},
        {LevelState::RunPaused, LevelCommand::ClosePause, LevelState::Running},
        {LevelState::BuildPaused, LevelCommand::ClosePause, LevelState::Building},
        {LevelState::Hint, LevelCommand::CloseHint, LevelState::Building},
    };
    // A level not completed yet (an earlier test's completion stays on the level: resuming a run would
    // then give the completed state).
    l.level->set_Completed(false);
    for (const Row& row : rows)
    {
        // The state as the level holds it, without its entry actions (the hint over building, the
        // preview's wait just begun): only the key's answer counts.
        l.level->set_GameState(row.state);
        l.level->set_StateBeforeOverlay(LevelState::Building);
        l.level->m_previewWaitTimer = 0.0f;
        BusRecorder bus;
        PressEscape();
        if (row.command == 0)
            EXPECT_TRUE(bus.record.commands.empty()) << "state " << row.state;
        else
        {
            ASSERT_FALSE(bus.record.commands.empty()) << "state " << row.state;
            EXPECT_EQ(bus.record.commands.front(), row.command) << "state " << row.state;
        }
        EXPECT_EQ(l.level->get_GameState(), row.after) << "state " << row.state;
        l.level->SetGameState(LevelState::Building);
        RunFrames();
    }
    // The camera's overview zoom that state 4 started has ended; its handle goes with its finaliser.
    RunFrames(2);
    rt::GCWaitForPendingFinalizers();
}

TEST_F(GameLevelRoadPlayer, EscapeActsByTheLevelsState)
{
    Checked([&] { EscapeTable(m_level); });
}

void UnstockedLayoutIntro(const Level& l)
{
    // A layout saved for the level: the driver, a wheel (a type the level does not stock) and a frame.
    auto* saved = rt::NewObject<ContraptionDataset>();
    saved->AddUnit(0, 0, 10, 0, 0, false);
    saved->AddUnit(1, 1, 2, 0, 0, false);
    saved->AddUnit(-1, 0, 5, 0, 0, false);
    GameDataFiles::SaveLayout(l.mode->GetLayoutKey(), saved);
    ContraptionDataset* layout = Contraption::LoadLayoutFile(l.mode->GetLayoutKey());
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->get_Units()->get_Count(), 3) << "the saved file holds all three units";

    // Its intro: input off while the parts fly in one by one, the wheel left out with one log line,
    // then building with input on.
    LogRecorder log;
    BusRecorder bus;
    l.level->LoadLayout(layout);
    l.level->SetGameState(LevelState::LayoutIntro);
    ASSERT_EQ(l.level->get_GameState(), LevelState::LayoutIntro);
    int frames = 0;
    for (; frames < 1000 && l.level->get_GameState() == LevelState::LayoutIntro; ++frames)
        RunFrames();
    EXPECT_EQ(l.level->get_GameState(), LevelState::Building)
        << "the intro ended after " << frames << " frames";
    EXPECT_EQ(log.Count("part type 2 is not in the level's stock"), 1u);
    EXPECT_EQ(l.vehicle->get_Parts()->get_Count(), 2);
    for (auto [x, type] : {std::pair{0, 10}, std::pair{-1, 5}})
    {
        BasePart* part = l.vehicle->FindPartAt(x, 0);
        ASSERT_TRUE(TE::Object::op_Implicit(part)) << x;
        EXPECT_EQ(part->m_partType, type) << x;
    }
    EXPECT_FALSE(TE::Object::op_Implicit(l.vehicle->FindPartAt(1, 1)));
    EXPECT_EQ(l.build->FindEntry(10)->get_Remaining(), 0);
    EXPECT_EQ(l.build->FindEntry(5)->get_Remaining(), 1);
    EXPECT_EQ(InputLockRegistry::get_Instance()->m_inputEnabled, 1) << "input is back on";

    // Its looks, through the level's effect pools (their instances under the pools' object, reused
    // once they have played): the placement effect in front of the last placed part's cell, the
    // figure's trail; no copy of a part is left flying.
    auto* effects = TE::Object::FindObjectOfType<EffectManager>();
    ASSERT_TRUE(TE::Object::op_Implicit(effects));
    std::vector<TE::Vector3> placements;
    int trails = 0;
    TE::Transform* pools = effects->get_transform();
    for (int32_t i = 0; i < pools->get_childCount(); ++i)
    {
        TE::Transform* instance = pools->GetChild(i);
        const std::string name = rt::StringToUtf8(instance->get_gameObject()->get_name());
        if (name.rfind("Intro Placement", 0) == 0)
            placements.push_back(instance->get_position());
        else if (name.rfind("Intro Trail", 0) == 0)
            ++trails;
    }
    const TE::Vector3 driverCell = l.build->CellToWorld(0, 0) + TE::Vector3{0.0f, 0.0f, -1.0f};
    EXPECT_TRUE(std::any_of(placements.begin(), placements.end(),
                            [&](TE::Vector3 p) { return TE::Vector3::Distance(p, driverCell) < 1e-4f; }))
        << placements.size() << " placement effects";
    EXPECT_GE(trails, 1);
    EXPECT_FALSE(TE::Object::op_Implicit(l.level->m_movingCopy));
}

TEST_F(GameLevelRoadPlayer, ASavedLayoutWithAnUnstockedPartTypeRunsItsIntroToTheEnd)
{
    Checked([&] { UnstockedLayoutIntro(m_level); });
}

// Whether an arrow of the HUD shows as on: its renderer and its collider enabled.
int ArrowState(TE::GameObject* arrow)
{
    if (!TE::Object::op_Implicit(arrow))
        return -1;
    const bool renderer = arrow->GetComponent<TE::Renderer>()->get_enabled();
    const bool collider = arrow->GetComponent<TE::Collider>()->get_enabled();
    return renderer == collider ? (renderer ? 1 : 0) : -2;
}

std::vector<int> Arrows(const Level& l)
{
    return {ArrowState(l.build->m_arrowLeft), ArrowState(l.build->m_arrowRight),
            ArrowState(l.build->m_arrowUp), ArrowState(l.build->m_arrowDown)};
}

void ShiftArrowsAndMarkers(const Level& l)
{
    // The level's menu brought the HUD, in front of where the camera stood at the set-up (the scene's
    // camera at (0, 2)); the building screen took its markers and arrows.
    TE::GameObject* hud = TE::GameObject::Find(S("HUD"));
    ASSERT_TRUE(TE::Object::op_Implicit(hud));
    const Vector3 hudAt = hud->get_transform()->get_position();
    EXPECT_EQ(hudAt.x, 0.0f);
    EXPECT_EQ(hudAt.y, 2.0f);
    EXPECT_EQ(hudAt.z, 0.0f);
    ASSERT_TRUE(TE::Object::op_Implicit(l.build->m_arrowRoot));
    ASSERT_TRUE(TE::Object::op_Implicit(l.build->m_leftMarker));
    ASSERT_TRUE(TE::Object::op_Implicit(l.build->m_rightMarker));
    // Left, right, up, down: nothing to shift on an empty grid.
    EXPECT_EQ(Arrows(l), (std::vector<int>{0, 0, 0, 0}));
    BuildByDrags(l);
    // The driver at (0, 0) and the frame at (-1, 0) on the bottom row of columns -2 to 2.
    EXPECT_EQ(Arrows(l), (std::vector<int>{1, 1, 1, 0}));
    // Command 22 shifts the vehicle a cell left: it is at the left edge then.
    EventManager::Send<UICommandEvent>(UICommandEvent{22});
    RunFrames();
    EXPECT_TRUE(TE::Object::op_Implicit(l.vehicle->FindPartAt(-2, 0)));
    EXPECT_TRUE(TE::Object::op_Implicit(l.vehicle->FindPartAt(-1, 0)));
    EXPECT_EQ(Arrows(l), (std::vector<int>{0, 1, 1, 0}));
    // Up, then the top row: the up arrow goes off.
    EventManager::Send<UICommandEvent>(UICommandEvent{24});
    EventManager::Send<UICommandEvent>(UICommandEvent{24});
    RunFrames();
    EXPECT_TRUE(TE::Object::op_Implicit(l.vehicle->FindPartAt(-2, 2)));
    EXPECT_EQ(Arrows(l), (std::vector<int>{0, 1, 0, 1}));

    // The markers stand beside the grid's edges, half way up, at their own depth.
    const Vector3 origin = l.build->get_transform()->get_position();
    const Vector3 left = l.build->m_leftMarker->get_transform()->get_position();
    const Vector3 right = l.build->m_rightMarker->get_transform()->get_position();
    EXPECT_NEAR(left.x, origin.x + (float)l.level->get_GridMinColumn() - 1.0f - 1.2f, 1e-3f);
    EXPECT_NEAR(right.x, origin.x + (float)l.level->get_GridMaxColumn() + 1.0f + 1.2f, 1e-3f);
    EXPECT_NEAR(left.y, origin.y + 1.0f, 1e-3f);
    EXPECT_NEAR(right.y, origin.y + 1.0f, 1e-3f);
    EXPECT_NEAR(left.z, -2.0f, 1e-6f);
}

TEST_F(GameLevelRoadPlayer, TheShiftArrowsFollowTheVehicleInTheGridAndTheMarkersTheGridsEdges)
{
    Checked([&] { ShiftArrowsAndMarkers(m_level); });
}

void RebuildTheStock(const Level& l)
{
    BuildByDrags(l);
    rt::List<PartStockEntry*>* before = l.build->m_entries;
    // Nothing granted: the stock stays as it is.
    l.build->RebuildStock();
    EXPECT_EQ(l.build->m_entries, before);
    // A frame granted to the player: the new stock counts the parts on the vehicle and keeps the grant
    // apart for the stock intro; the panel's entries are the new ones.
    GameProgress::SetExtraParts(5, 1);
    l.build->RebuildStock();
    ASSERT_NE(l.build->m_entries, before);
    ASSERT_EQ(l.build->m_entries->get_Count(), 2);
    PartStockEntry* driver = l.build->FindEntry(10);
    PartStockEntry* frame = l.build->FindEntry(5);
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(driver->m_usedCount, 1);
    EXPECT_EQ(driver->m_limit, 1);
    EXPECT_EQ(frame->m_usedCount, 1);
    EXPECT_EQ(frame->m_limit, 1) << "the level's two frames less the one granted";
    ASSERT_EQ(l.build->get_ExtraEntries()->get_Count(), 1);
    EXPECT_EQ(l.build->get_ExtraEntries()->get_Item(0)->m_limit, 1);
    EXPECT_EQ(GameProgress::GetExtraParts(5), 0);
    ASSERT_TRUE(TE::Object::op_Implicit(l.build->m_panel));
    EXPECT_EQ(l.build->m_panel->m_entries, l.build->m_entries);
    // The granted frame joins the stock, as the stock intro hands it over.
    l.build->AddToLimit(5, 1);
    EXPECT_EQ(frame->get_Remaining(), 1);
}

TEST_F(GameLevelRoadPlayer, RebuildingTheStockCountsTheVehiclesPartsAndKeepsAGrantApart)
{
    Checked([&] { RebuildTheStock(m_level); });
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        char scratch[] = "/tmp/torvo-level-road-XXXXXX";
        if (mkdtemp(scratch) == nullptr)
            return;
        gles_test::UseSoftwareRasterizer();
        setenv("LP_NUM_THREADS", "2", 0);
        s_Scratch = scratch;
        setenv("TORVO_APP_ROOT", (s_Scratch + "/test-root").c_str(), 1);
        ::testing::AddGlobalTestEnvironment(new BundleEnvironment());
        ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = []
    {
        GetStaticCallbackList().RunDestroy();
        if (!s_Scratch.empty())
            fs::remove_all(s_Scratch);
    };
    return startup;
}
