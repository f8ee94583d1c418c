// The level suites' fixtures: a level controller with its progress over the game test classes, the
// script call bodies the level needs (restored after each test), the events it announces recorded;
// LevelBuildTest adds the default mode's grid with a build controller and two stock entries,
// LevelPointerTest the camera's pixel mapping and the mouse over the build screen.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/AudioManager.h"
#include "game/audio/GameAudioSettings.h"
#include "game/audio/GameSoundTable.h"
#include "game/audio/InternetReachability.h"
#include "game/audio/LevelProgress.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/ConfigData.h"
#include "game/flow/EffectManager.h"
#include "game/flow/FeatureAvailability.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/flow/PressButton.h"
#include "game/level/BuildModeController.h"
#include "game/level/CameraPath.h"
#include "game/level/FeatureGroupToggle.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelGridFrame.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/PartSelectorPanel.h"
#include "game/level/PropController.h"
#include "game/level/ScreenHost.h"
#include "game/level/SnapshotCamera.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/level/hud/ConstructionScreen.h"
#include "game/level/hud/LevelHudPanel.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/Dessert.h"
#include "game/liveops/tests/ServerClockTestSetup.h"
#include "game/render/level/LevelReference.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/ReplayRecording.h"
#include "game/services/StoredCounter.h"
#include "game/terrain/LevelDataLoader.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/LevelResult.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/level/PartButton.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/GrapplePart.h"
#include "game/vehicle/parts/PartStubs.h"
#include "game/vehicle/parts/TetheredPart.h"
#include "game/vehicle/tests/StackingTestParts.h"
#include "platform/runtime/ClassBuilder.h"

namespace level_tests
{
using namespace TorvoEngine;
using TorvoEngine::icall::Id;
using TorvoEngine::icall::Register;

// The replaced engine bodies are lambdas without captures, so what they answer has to live in
// globals. A test may change these flags midway, because each call reads them anew, and SetUp
// restores the defaults.
inline bool g_isPlaying = true;
inline bool g_debugBuild = false;
inline int g_unloads = 0;
// Positions by native object, so the components of one object share an entry. An entry is the
// offset from the parent, as WorldOf reads it, which for an object without a parent is its world
// position.
inline std::map<gametest::NativeObject*, Vector3> g_positions;

// A mode that resolves every request to itself and records it, so the base command table shows.
struct RecordingMode : LevelGameMode
{
    // The mode is made by the script runtime and takes no arguments, so it reaches the running
    // test's list through this static. SetUp must point it at m_requests before the first request,
    // as it is used without a null check.
    static inline std::vector<std::pair<int32_t, int32_t>>* s_requests = nullptr;
    int32_t ResolveStateOverride(int32_t current, int32_t requested)
    {
        // The pair holds the state left first and the state asked for second.
        s_requests->push_back({current, requested});
        return requested;
    }
};

// What the listeners below received, in order of arrival. SetUp empties the lists before the
// fixture builds anything, so a test body may find entries from the set-up already in them.
inline std::vector<GameStateChangedEvent> g_changes;
inline std::vector<int32_t> g_commands;
inline std::vector<PartStockChangedEvent> g_stock;
inline std::vector<PartPlacedEvent> g_placed;
// The listeners are plain functions so that SetUp and TearDown can each form the same handler from
// the function and a null target.
inline void OnChanged(GameStateChangedEvent e)
{
    g_changes.push_back(e);
}
inline void OnCommand(UICommandEvent e)
{
    g_commands.push_back(e.command);
}
inline void OnStock(PartStockChangedEvent e)
{
    g_stock.push_back(e);
}
inline void OnPlaced(PartPlacedEvent e)
{
    g_placed.push_back(e);
}

// Adds up the offsets along the parent chain and ends at the object whose parent handle has no
// target. A child at (1, 0, 0) under a parent at (10, 2, 0) is at (11, 2, 0). Rotation and scale
// play no part.
inline Vector3 WorldOf(GameObject* g)
{
    // The map's index operator adds a zero vector for a missing key, so an object that was never
    // placed stands at its parent's position, or at the origin without one.
    Vector3 p = g_positions[gametest::NativeOf(g)];
    auto* parent = static_cast<GameObject*>(rt::GCHandleGetTarget(gametest::NativeOf(g)->parent));
    return parent != nullptr ? p + WorldOf(parent) : p;
}

// The suite's bodies go in through gametest::ReplaceBody, in place of the ones registered before, and
// gametest::PutBackBodies puts the earlier ones back for the suites that follow.
inline void RegisterLevelBodies()
{
    gametest::ReplaceBody<Id::Application_get_isPlaying>([]() -> bool { return g_isPlaying; });
    gametest::ReplaceBody<Id::Debug_get_isDebugBuild>([]() -> bool { return g_debugBuild; });
    gametest::ReplaceBody<Id::Resources_UnloadUnusedAssets>(
        []() -> AsyncOperation*
        {
            // Only the count is kept. The caller gets null, so there is no operation to wait on.
            ++g_unloads;
            return nullptr;
        });
    // Writes the object's own flag and nothing else: this body runs no enable or disable callbacks
    // and leaves children alone.
    gametest::ReplaceBody<Id::GameObject_SetActive>([](GameObject* g, bool on)
                                                    { gametest::NativeOf(g)->active = on; });
    gametest::ReplaceBody<Id::Object_DestroyImmediate>([](Object* o, bool) { gametest::Destroy(o); });
    gametest::ReplaceBody<Id::GameObject_FindGameObjectsWithTag>([](rt::String*) -> rt::Array<GameObject*>*
                                                                 { return nullptr; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_position>(
        [](Transform* t, Vector3* v) { g_positions[gametest::NativeOf(t->get_gameObject())] = *v; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_position>([](Transform* t, Vector3* v)
                                                               { *v = WorldOf(t->get_gameObject()); });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
        [](Transform* t, Vector3* v) { g_positions[gametest::NativeOf(t->get_gameObject())] = *v; });
    // Rotations set on a transform are dropped, and every angle and axis gives the identity
    // rotation, so tests on these bodies can check positions but not turns.
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>([](Transform*, Quaternion*) {});
    gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_AngleAxis>(
        [](float, Vector3*, Quaternion* out) {
            *out = Quaternion{0, 0, 0, 1};
        });
    // The building screen switches its behaviour on and off.
    gametest::ReplaceBody<Id::Behaviour_set_enabled>([](Behaviour*, bool) {});
    // The running copy's root body.
    gametest::ReplaceBody<Id::Rigidbody_set_isKinematic>([](Rigidbody*, int32_t) {});
    gametest::ReplaceBody<Id::Rigidbody_set_useGravity>([](Rigidbody*, int32_t) {});
    gametest::ReplaceBody<Id::Rigidbody_set_interpolation>([](Rigidbody*, RigidbodyInterpolation) {});
    // A clone carries a copy of its source's script component (the test objects have one), part
    // types included.
    gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
        [](Object* original) -> Object*
        {
            auto* source = rt::As<GameObject>(original);
            if (source == nullptr)
                return nullptr;
            auto* behaviour = source->GetComponent<MonoBehaviour>();
            // Without a script there is no class to build the copy from, so the source goes
            // through the overload that takes a place, at the origin and unrotated.
            if (behaviour == nullptr)
                return GameObject::Instantiate(source, Vector3{}, Quaternion{0, 0, 0, 1});
            // The copy is built from the script's runtime class, so a derived part keeps its type.
            // Its fields start as new, its position is not carried over, and of the source's other
            // components only a rigidbody is added.
            Component* copy = gametest::CreateComponent(rt::ObjectGetClass(behaviour));
            if (source->GetComponent<Rigidbody>() != nullptr)
                gametest::AddSibling(copy, rt::ClassOf<Rigidbody>());
            // Part fields are copied one by one. A test that relies on another field surviving a
            // clone, including one of a derived part class, needs it added to this list.
            if (auto* part = rt::As<BasePart>(behaviour))
            {
                auto* to = rt::As<BasePart>(copy);
                to->m_partType = part->m_partType;
                to->m_tapAction = part->m_tapAction;
                to->m_customPartIndex = part->m_customPartIndex;
                to->m_gridMinX = part->m_gridMinX;
                to->m_gridMaxX = part->m_gridMaxX;
                to->m_gridMinY = part->m_gridMinY;
                to->m_gridMaxY = part->m_gridMaxY;
            }
            // Stock templates are inactive, so their clones start inactive too until the code
            // under test switches them on.
            gametest::NativeOf(copy->get_gameObject())->active = gametest::NativeOf(source)->active;
            return copy->get_gameObject();
        });
}

// Gives each test new progress and a level controller without a game mode; the test picks one with
// UseMode or lets the level's own set-up make it. Script lifecycle methods such as Awake and
// Update are called by hand.
class LevelTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The derived fixtures inherit this function, so it runs once for each of their suites as
        // well. The flag keeps the class from being registered a second time.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            // The C++ function has a name of its own; the script class knows it as the virtual
            // ResolveState, and that name has to match the base method it replaces.
            rt::ClassBuilder<RecordingMode, LevelGameMode>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                                           "RecordingMode")
                .method<&RecordingMode::ResolveStateOverride>("ResolveState", rt::MethodAttr::Public |
                                                                                  rt::MethodAttr::Virtual);
        }
    }
    void SetUp() override
    {
        gametest::FreshProgressFolder();
        // After the engine reset: other suites register their own bodies for some of these calls.
        RegisterLevelBodies();
        // The keys are addresses. An entry left from an earlier test could match a new object at a
        // reused address and start it somewhere other than zero.
        g_positions.clear();
        g_changes.clear();
        g_commands.clear();
        g_stock.clear();
        g_placed.clear();
        g_isPlaying = true;
        g_debugBuild = false;
        g_unloads = 0;
        gametest::LogLines().clear();
        GameTime::s_isPaused = false;
        m_requests.clear();
        RecordingMode::s_requests = &m_requests;
        // The listeners go in before the progress and the level exist, so events sent while those
        // start up are recorded as well. TearDown must remove the same four.
        EventManager::AddListener<GameStateChangedEvent>(
            EventManager::Handler<GameStateChangedEvent, &OnChanged>(nullptr));
        EventManager::AddListener<UICommandEvent>(EventManager::Handler<UICommandEvent, &OnCommand>(nullptr));
        EventManager::AddListener<PartStockChangedEvent>(
            EventManager::Handler<PartStockChangedEvent, &OnStock>(nullptr));
        EventManager::AddListener<PartPlacedEvent>(
            EventManager::Handler<PartPlacedEvent, &OnPlaced>(nullptr));
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        // Drops the lines logged by the progress waking up, so a test that checks the log sees
        // only what comes after.
        gametest::LogLines().clear();
        m_level = gametest::Create<LevelManager>();
    }
    void TearDown() override
    {
        // Null when the test never picked a mode.
        if (m_level->m_gameMode != nullptr)
            m_level->m_gameMode->Shutdown();
        EventManager::RemoveListener<GameStateChangedEvent>(
            EventManager::Handler<GameStateChangedEvent, &OnChanged>(nullptr));
        EventManager::RemoveListener<UICommandEvent>(
            EventManager::Handler<UICommandEvent, &OnCommand>(nullptr));
        EventManager::RemoveListener<PartStockChangedEvent>(
            EventManager::Handler<PartStockChangedEvent, &OnStock>(nullptr));
        EventManager::RemoveListener<PartPlacedEvent>(
            EventManager::Handler<PartPlacedEvent, &OnPlaced>(nullptr));
        m_progress->OnDestroy();
        gametest::ResetEngine();
        // The bodies go back last, so the mode's Shutdown and the progress's OnDestroy still run
        // against the ones this suite registered.
        gametest::PutBackBodies();
    }
    // The level holds the mode before Initialize runs, so code called from there can already reach
    // it through the level. A mode set earlier is replaced without being shut down; a test that
    // switches modes calls Shutdown on the old one first.
    template <class M> M* UseMode()
    {
        auto* mode = rt::NewObject<M>();
        m_level->m_gameMode = mode;
        mode->Initialize(m_level);
        return mode;
    }
    // Runs a step and reports a script exception by its class and message.
    template <class F> static void Checked(F step)
    {
        // FAIL returns from this function only, and a failed ASSERT inside the step leaves only
        // the step, so the test goes on after Checked in both cases. Exceptions of other types
        // pass through.
        try
        {
            step();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
    }
    // Updates the level controller alone and does not move the engine's clock; a test that depends
    // on time has to advance it itself.
    void Frame(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            m_level->Update();
    }
    // An inactive part to stock or clone from, so that it does not count as an active object of
    // the scene.
    static BasePart* PartTemplate(int32_t type)
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        gametest::NativeOf(part->get_gameObject())->active = false;
        return part;
    }

    GameProgress* m_progress = nullptr;
    LevelManager* m_level = nullptr;
    std::vector<std::pair<int32_t, int32_t>> m_requests;
};

class LevelBuildTest : public LevelTest
{
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        m_mode = UseMode<DefaultLevelMode>();
        // One mask per row, five bits each. The middle one, 0b10111, lacks bit 3, so 14 of the 15
        // bits are set and tests have one gap to work with. The rows go in before SetUpGrid.
        for (int32_t bits : {0b11111, 0b10111, 0b11111})
            m_mode->m_gridMask->Add(bits);
        m_build = gametest::Create<BuildModeController>();
        // Level, build controller and mode must agree on one contraption: the controller reached
        // from the level holds the same object that the mode takes as its prototype.
        m_level->m_buildModeController = m_build;
        m_vehicle = gametest::Create<Contraption>();
        m_build->m_contraption = m_vehicle;
        m_mode->set_ContraptionProto(m_vehicle);
        // Has to fit the mask above: 5 bits to a row, 3 rows, and columns -2 to 2, which are again
        // 5.
        m_level->SetUpGrid(5, 3, -2, 2, 0, 0, 0);
        // Part types 10 and 5. The returned entries are kept so that a test can name a stock entry
        // directly instead of searching for it.
        m_driver = m_build->AddEntry(PartTemplate(10), 1);
        m_frame = m_build->AddEntry(PartTemplate(5), 2);
    }
    DefaultLevelMode* m_mode = nullptr;
    BuildModeController* m_build = nullptr;
    Contraption* m_vehicle = nullptr;
    PartStockEntry* m_driver = nullptr;
    PartStockEntry* m_frame = nullptr;
};

inline bool g_rightDown = false;
inline bool g_rightHeld = false;

// 50 pixels to the world unit: pixel (50 x, 50 y) is the world point (x, y).
inline constexpr float kPixelsPerUnit = 50.0f;

// Adds to the build fixture what pointer input needs: a linear pixel mapping, a current camera,
// the input registry and the building state. The bodies replaced here come on top of the base set,
// and the base TearDown puts them back too.
class LevelPointerTest : public LevelBuildTest
{
protected:
    void SetUp() override
    {
        LevelBuildTest::SetUp();
        gametest::ReplaceBody<Id::Camera_get_farClipPlane>([](Camera*) -> float { return 100.0f; });
        // The depth passes through unscaled, so a screen point (100, 50, 7) becomes the world
        // point (2, 1, 7). The camera argument is ignored.
        gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_ScreenToWorldPoint>(
            [](Camera*, Vector3* screen, Vector3* out) {
                *out = Vector3{screen->x / kPixelsPerUnit, screen->y / kPixelsPerUnit, screen->z};
            });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](Transform*, Vector3*) {});
        gametest::ReplaceBody<Id::Time_get_time>([]() -> float { return gametest::Engine().gameTime; });
        // At 50 pixels to the unit the screen is 20 world units wide.
        gametest::ReplaceBody<Id::Screen_get_width>([]() -> int32_t { return 1000; });
        // The right button too: down while g_rightDown, held while g_rightHeld.
        gametest::ReplaceBody<Id::Input_GetMouseButtonDown>(
            [](int32_t button) -> bool { return button == 0 ? gametest::Engine().mouseDown : g_rightDown; });
        // Button 0 follows the engine's mouse state; every other number, not just the right
        // button's, answers with the right button's flag.
        gametest::ReplaceBody<Id::Input_GetMouseButton>(
            [](int32_t button) -> bool { return button == 0 ? gametest::Engine().mouseHeld : g_rightHeld; });
        m_camera = gametest::Create<GameBehaviour>();
        GameBehaviour::s_currentCamera = reinterpret_cast<Camera*>(m_camera);
        m_input = gametest::Create<InputLockRegistry>();
        Singleton<InputLockRegistry>::s_instance = m_input;
        // Comes after the camera and the input registry are in place, so whatever the state change
        // sets off finds both.
        m_level->set_GameState(LevelState::Building);
        g_rightDown = g_rightHeld = false;
    }
    void TearDown() override
    {
        // These statics would outlive the test's objects, so they are cleared before the base
        // resets the engine. The mode's Shutdown, called from the base, therefore runs without a
        // current camera or registry.
        GameBehaviour::s_currentCamera = nullptr;
        Singleton<InputLockRegistry>::s_instance = nullptr;
        LevelBuildTest::TearDown();
    }
    // One frame with the mouse at the cell's centre plus a pixel offset.
    void MouseFrame(float cellX, float cellY, float dxPixels, bool down, bool held, bool up)
    {
        auto& engine = gametest::Engine();
        // Cell centres lie on whole world coordinates. Cell (1, 2) with an offset of 10 gives
        // pixel (60, 100), which the mapping turns into (1.2, 2).
        engine.mousePosition = Vector3{cellX * kPixelsPerUnit + dxPixels, cellY * kPixelsPerUnit, 0};
        // The three flags are independent and stay set until the next call, so a drag is spelled
        // out by the test: a frame with down and held, frames with held, then one with up.
        engine.mouseDown = down;
        engine.mouseHeld = held;
        engine.mouseUp = up;
        // The registry updates before the build controller, so the controller works from this
        // frame's input. The level's own Update is not run here; Frame does that.
        m_input->Update();
        m_build->Update();
    }
    GameBehaviour* m_camera = nullptr;
    InputLockRegistry* m_input = nullptr;
};
} // namespace level_tests
