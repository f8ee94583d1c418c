// The level controller and its mode object: every request goes through the mode and is announced,
// the preview moves on by touch, press or wait, the run timer starts once the key part has left its
// start point, Escape and the debug keys by state, the command table, the goal and completion steps,
// the standard mode's resume rules, the grid mask (with grids wider than one mask word), the retry
// copies of resettable objects, the build screen's drops and the layout intro past unstocked parts.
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

bool g_isPlaying = true;
bool g_debugBuild = false;
int g_unloads = 0;
std::map<gametest::NativeObject*, Vector3> g_positions;

// A mode that resolves every request to itself and records it, so the base command table shows.
struct RecordingMode : LevelGameMode
{
    static inline std::vector<std::pair<int32_t, int32_t>>* s_requests = nullptr;
    int32_t ResolveStateOverride(int32_t current, int32_t requested)
    {
        s_requests->push_back({current, requested});
        return requested;
    }
};

std::vector<GameStateChangedEvent> g_changes;
std::vector<int32_t> g_commands;
std::vector<PartStockChangedEvent> g_stock;
std::vector<PartPlacedEvent> g_placed;
void OnChanged(GameStateChangedEvent e)
{
    g_changes.push_back(e);
}
void OnCommand(UICommandEvent e)
{
    g_commands.push_back(e.command);
}
void OnStock(PartStockChangedEvent e)
{
    g_stock.push_back(e);
}
void OnPlaced(PartPlacedEvent e)
{
    g_placed.push_back(e);
}

Vector3 WorldOf(GameObject* g)
{
    Vector3 p = g_positions[gametest::NativeOf(g)];
    auto* parent = static_cast<GameObject*>(rt::GCHandleGetTarget(gametest::NativeOf(g)->parent));
    return parent != nullptr ? p + WorldOf(parent) : p;
}

// Bodies of this suite in place of the ones registered before; the call slots are cleared so that
// the new bodies are used, and Restore puts the earlier bodies back for the suites that follow.
std::vector<std::pair<const char*, const void*>> g_overridden;
template <Id I> void Override(TorvoEngine::icall::FnPtr<I> body)
{
    const char* name = TorvoEngine::icall::Traits<I>::kName;
    g_overridden.push_back({name, rt::LookupInternalCall(name)});
    Register<I>(body);
    TorvoEngine::icall::g_slots[static_cast<int>(I)].store(nullptr);
}
void RestoreBodies()
{
    for (auto it = g_overridden.rbegin(); it != g_overridden.rend(); ++it)
        if (it->second != nullptr)
            rt::RegisterInternalCall(it->first, it->second);
    g_overridden.clear();
    for (auto& slot : TorvoEngine::icall::g_slots)
        slot.store(nullptr);
}

void RegisterLevelBodies()
{
    Override<Id::Application_get_isPlaying>([]() -> bool { return g_isPlaying; });
    Override<Id::Debug_get_isDebugBuild>([]() -> bool { return g_debugBuild; });
    Override<Id::Resources_UnloadUnusedAssets>(
        []() -> AsyncOperation*
        {
            ++g_unloads;
            return nullptr;
        });
    Override<Id::GameObject_SetActive>([](GameObject* g, bool on) { gametest::NativeOf(g)->active = on; });
    Override<Id::Object_DestroyImmediate>([](Object* o, bool) { gametest::Destroy(o); });
    Override<Id::GameObject_FindGameObjectsWithTag>([](rt::String*) -> rt::Array<GameObject*>*
                                                    { return nullptr; });
    Override<Id::Transform_INTERNAL_set_position>(
        [](Transform* t, Vector3* v) { g_positions[gametest::NativeOf(t->get_gameObject())] = *v; });
    Override<Id::Transform_INTERNAL_get_position>([](Transform* t, Vector3* v)
                                                  { *v = WorldOf(t->get_gameObject()); });
    Override<Id::Transform_INTERNAL_set_localPosition>(
        [](Transform* t, Vector3* v) { g_positions[gametest::NativeOf(t->get_gameObject())] = *v; });
    Override<Id::Transform_INTERNAL_set_localRotation>([](Transform*, Quaternion*) {});
    Override<Id::Quaternion_INTERNAL_CALL_AngleAxis>(
        [](float, Vector3*, Quaternion* out) {
            *out = Quaternion{0, 0, 0, 1};
        });
    // The building screen switches its behaviour on and off.
    Override<Id::Behaviour_set_enabled>([](Behaviour*, bool) {});
    // The running copy's root body.
    Override<Id::Rigidbody_set_isKinematic>([](Rigidbody*, int32_t) {});
    Override<Id::Rigidbody_set_useGravity>([](Rigidbody*, int32_t) {});
    Override<Id::Rigidbody_set_interpolation>([](Rigidbody*, RigidbodyInterpolation) {});
    // A clone carries a copy of its source's script component (the test objects have one), part
    // types included.
    Override<Id::Object_Internal_CloneSingle>(
        [](Object* original) -> Object*
        {
            auto* source = rt::As<GameObject>(original);
            if (source == nullptr)
                return nullptr;
            auto* behaviour = source->GetComponent<MonoBehaviour>();
            if (behaviour == nullptr)
                return GameObject::Instantiate(source, Vector3{}, Quaternion{0, 0, 0, 1});
            Component* copy = gametest::CreateComponent(rt::ObjectGetClass(behaviour));
            if (source->GetComponent<Rigidbody>() != nullptr)
                gametest::AddSibling(copy, rt::ClassOf<Rigidbody>());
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
            gametest::NativeOf(copy->get_gameObject())->active = gametest::NativeOf(source)->active;
            return copy->get_gameObject();
        });
}

class LevelTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static bool registered = false;
        if (!registered)
        {
            registered = true;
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
        EventManager::AddListener<GameStateChangedEvent>(
            EventManager::Handler<GameStateChangedEvent, &OnChanged>(nullptr));
        EventManager::AddListener<UICommandEvent>(EventManager::Handler<UICommandEvent, &OnCommand>(nullptr));
        EventManager::AddListener<PartStockChangedEvent>(
            EventManager::Handler<PartStockChangedEvent, &OnStock>(nullptr));
        EventManager::AddListener<PartPlacedEvent>(
            EventManager::Handler<PartPlacedEvent, &OnPlaced>(nullptr));
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        gametest::LogLines().clear();
        m_level = gametest::Create<LevelManager>();
    }
    void TearDown() override
    {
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
        RestoreBodies();
    }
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
        try
        {
            step();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
    }
    void Frame(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            m_level->Update();
    }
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

TEST_F(LevelTest, EveryRequestGoesThroughTheModeAndIsAnnouncedEvenWhenUnchanged)
{
    UseMode<RecordingMode>();
    m_level->SetGameState(LevelState::Building);
    m_level->SetGameState(LevelState::Building);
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
TEST_F(LevelTest, TheCurrentLevelIsNamedByTheRootsSourceReferenceWhileItsObjectLives)
{
    Override<Id::GameObject_FindGameObjectWithTag>(
        [](rt::String* tag) -> GameObject*
        { return rt::StringToUtf8(tag) == LevelManager::kLevelTag ? g_levelRoot : nullptr; });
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

    auto* reference = g_levelRoot->AddComponent<LevelSourceReference>();
    m_level->StoreCurrentLevelName();
    EXPECT_EQ(stored(), "dash(Clone)") << "an unset reference";

    auto* source = rt::NewObject<GameObject>(rt::StringNew("dash"));
    reference->m_source = source;
    m_level->StoreCurrentLevelName();
    EXPECT_EQ(stored(), "dash");

    gametest::Destroy(source);
    m_level->StoreCurrentLevelName();
    EXPECT_EQ(stored(), "dash(Clone)") << "a destroyed source";
    g_levelRoot = nullptr;
}

// The scene editor's drawing of the camera settings: a line from the construction spot to the preview
// target and, around each, a box as wide as the main camera sees at the setting's distance, at 4:3.
GameObject* g_gizmoEye = nullptr;
GameObject* g_gizmoPreview = nullptr;
std::vector<std::pair<Vector3, Vector3>> g_gizmoLines, g_gizmoBoxes;
TEST_F(LevelTest, TheEditorDrawsTheViewSettingsAroundTheSpotAndThePreviewTarget)
{
    g_gizmoEye = gametest::Create<Camera>()->get_gameObject();
    Override<Id::GameObject_FindGameObjectWithTag>(
        [](rt::String* tag) -> GameObject*
        {
            const std::string t = rt::StringToUtf8(tag);
            return t == "MainCamera" ? g_gizmoEye : t == LevelManager::kPreviewTag ? g_gizmoPreview : nullptr;
        });
    Override<Id::Camera_get_fieldOfView>([](Camera*) -> float { return 45.0f; });
    Override<Id::Gizmos_INTERNAL_set_color>([](Color*) {});
    Override<Id::Gizmos_INTERNAL_CALL_DrawLine>([](Vector3* a, Vector3* b)
                                                { g_gizmoLines.emplace_back(*a, *b); });
    Override<Id::Gizmos_INTERNAL_CALL_DrawWireCube>([](Vector3* at, Vector3* size)
                                                    { g_gizmoBoxes.emplace_back(*at, *size); });
    m_level->m_buildViewSetting = Vector3{1.0f, 2.0f, -12.0f};
    m_level->m_previewViewSetting = Vector3{0.0f, -1.0f, 8.0f};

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
    const Vector3 centres[] = {{11.0f, 4.0f, 0.0f}, {40.0f, 4.0f, 0.0f}};
    const float widths[] = {12.0f, 8.0f};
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

TEST_F(LevelTest, AMissingModeIsLoggedOnceAndNeverThrows)
{
    m_level->SetGameState(LevelState::Building);
    m_level->set_GameState(LevelState::PreviewStart);
    Frame(3);
    EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewStart);
    EXPECT_TRUE(g_changes.empty());
    ASSERT_EQ(gametest::LogLines().size(), 1u);
    EXPECT_NE(gametest::LogLines()[0].find("no game mode"), std::string::npos);
}

TEST_F(LevelTest, ThePreviewMovesOnByTouchPressOrAWaitStrictlyAboveItsTime)
{
    UseMode<DefaultLevelMode>();
    gametest::Engine().deltaTime = 0.5f;

    m_level->SetGameState(LevelState::PreviewStart);
    gametest::Engine().touches.push_back(Touch{});
    Frame();
    EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewFlight) << "a touch moves on in the same frame";
    gametest::Engine().touches.clear();

    m_level->SetGameState(LevelState::PreviewStart);
    gametest::Engine().mouseHeld = true;
    Frame();
    EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewStart) << "a held button is no press";
    gametest::Engine().mouseDown = true;
    Frame();
    EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewFlight);
    gametest::Engine().mouseDown = gametest::Engine().mouseHeld = false;

    m_level->SetGameState(LevelState::PreviewStart);
    Frame(10);
    EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewStart) << "exactly 5.0 s is not above the wait";
    Frame();
    EXPECT_EQ(m_level->get_GameState(), LevelState::PreviewFlight);
}

TEST_F(LevelTest, TheRunTimerStartsOnceTheKeyPartIsOneUnitFromItsStart)
{
    LevelGameMode* mode = UseMode<RecordingMode>();
    auto* running = gametest::Create<Contraption>();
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

TEST_F(LevelTest, EscapeActsByState)
{
    UseMode<RecordingMode>();
    struct Case
    {
        int32_t state;
        int32_t command; // 0: none sent
        int32_t stateAfter;
    };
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
        EventManager::AddListener<UICommandEvent>(
            EventManager::Handler<UICommandEvent, &LevelGameMode::OnUICommand>(m_level->m_gameMode));
    }
}

TEST_F(LevelTest, ReturnActsOnlyInDebugBuilds)
{
    UseMode<RecordingMode>();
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
    const Case cases[] = {{6, 6, 5},  {1, 6, 4},   {6, 8, 9},  {1, 8, 10}, {5, 13, 7}, {4, 13, 1},
                          {9, 14, 7}, {10, 14, 1}, {1, 2, 6},  {3, 2, 7},  {6, 15, 6}, {1, 28, 16},
                          {1, 1, 1},  {6, 46, -1}, {6, 0, -1}, {1, 5, -1}, {1, 43, -1}};
    for (const Case& c : cases)
    {
        m_level->set_GameState(c.state);
        m_requests.clear();
        EventManager::Send<UICommandEvent>(UICommandEvent{c.command});
        EXPECT_EQ(m_requests.empty() ? -1 : m_requests.back().second, c.requested)
            << "command " << c.command << " in state " << c.state;
    }
}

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
    build->m_selectedIndex = 0;
    EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Play});
    EXPECT_TRUE(m_requests.empty());

    for (float age : {599.0f, 601.0f})
    {
        mode->m_elapsed = age;
        g_unloads = 0;
        EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::BackToBuilding});
        EXPECT_EQ(g_unloads, age > 600.0f ? 1 : 0) << age;
        EXPECT_EQ(mode->m_elapsed, age > 600.0f ? 0.0f : age);
    }
}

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
    EXPECT_FALSE(m_level->OnPartReachedGoal(10)) << "the level offers no part 42";
    EXPECT_FALSE(m_level->IsGoalComplete()) << "part 36 is offered and still missing";
    EXPECT_TRUE(m_level->OnPartReachedGoal(36));
    EXPECT_TRUE(m_level->OnPartReachedGoal(36)) << "a part already home answers true";
    ASSERT_TRUE(m_level->IsGoalComplete());

    m_level->set_TimerValue(12.5f);
    m_level->CompleteLevel();
    EXPECT_EQ(m_level->get_GameState(), LevelState::Completed);
    EXPECT_EQ(m_level->get_CompletionTime(), 12.5f);
    EXPECT_TRUE(m_level->get_Completed());
    m_level->SetGameState(LevelState::Resume);
    EXPECT_EQ(m_level->get_GameState(), LevelState::Completed) << "a completed level resumes to its result";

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
        m_level->m_gameMode = c.cakeRace ? rt::NewObject<CakeRaceMode>() : nullptr;
        EXPECT_EQ(m_level->GetPartCount(36), c.expected)
            << c.extra << c.stockIntro << c.skipGrants << c.cakeRace;
        EXPECT_EQ(m_level->HasPartType36(), c.allows36) << c.extra << c.stockIntro;
    }
    m_level->m_gameMode = nullptr;
    EXPECT_EQ(m_level->GetPartCount(42), 0);
}

TEST_F(LevelTest, GridMaskAllowsCellsAndWideGridsNeverWrapOntoUsableColumns)
{
    LevelGameMode* mode = UseMode<DefaultLevelMode>();
    // 5 x 3 from column -2, top row first; cell (1, 1) masked.
    mode->m_gridMask->Add(0b11111);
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
    mode->m_gridMask->Add(-1);
    m_level->SetUpGrid(40, 1, 0, 39, 0, 0, 0);
    ASSERT_EQ(gametest::LogLines().size(), 1u);
    EXPECT_NE(gametest::LogLines()[0].find("40 columns"), std::string::npos);
    EXPECT_TRUE(m_level->IsCellAllowed(31, 0));
    for (int32_t x = 32; x < 40; ++x)
        EXPECT_FALSE(m_level->IsCellAllowed(x, 0)) << "column " << x;

    // Cell keys are x + 1000 * y: a grid reaching column 500 either way would share keys across rows.
    const std::pair<int32_t, int32_t> reaches[] = {{-499, -495}, {495, 499}, {-500, -496}, {496, 500}};
    for (auto [first, last] : reaches)
    {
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
        m_level->m_buildModeController = scene;
        m_level->SetUpGrid(5, 3, -2, 2, 4, 2, -1);
        BuildModeController* screen = m_level->get_BuildModeController();
        ASSERT_NE(screen, nullptr);
        EXPECT_NE(screen, prefab) << "the prefab itself is never used";
        EXPECT_EQ(screen == scene, !c.prefab);
        if (c.prefab)
        {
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
    static GameObject* s_strike = nullptr;
    s_strike = gametest::Create<AudioSource>()->get_gameObject();
    s_strike->set_name(rt::StringNew("Strike"));
    Override<Id::Resources_Load>(
        [](rt::String* path, rt::Object*) -> Object*
        {
            const bool strike = rt::StringToUtf8(path) == std::string("strike") + game::kGameObjectAssetSuffix;
            return strike ? s_strike : nullptr;
        });
    auto* data = gametest::Create<GameData>();
    auto* entry = rt::NewObject<SoundTableEntry>();
    entry->m_reference = rt::NewObject<BundleAssetReference>();
    entry->m_reference->m_assetName = rt::StringNew("strike");
    data->get_SoundTable()->m_carrierStrike = entry;
    GameBehaviour::s_gameData = data;
    Checked([&] { m_level->SetUpLevel(); });
    EXPECT_EQ(data->get_SoundTable()->get_CarrierStrikeSound(), s_strike->GetComponent<AudioSource>());
    GameBehaviour::s_gameData = nullptr;
    // The set-up's key listener goes with the test: a later test's key must not reach this level.
    InputListenerHub::s_event2 = nullptr;
}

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
            gametest::NativeOf(crate->get_gameObject())->active = false;
            gametest::NativeOf(barrel->get_gameObject())->active = false;
            GameObject* debris = gametest::Create<ResettableObject>()->get_gameObject();
            m_level->RegisterRuntimeObject(debris);

            m_level->ResetLevelObjects();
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
                EXPECT_TRUE(m_level->m_liveCopies->get_Item(i)->get_activeSelf());
            }
            EXPECT_FALSE(crate->get_gameObject()->get_activeSelf()) << "templates stay inactive";
        });
}

class LevelBuildTest : public LevelTest
{
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        m_mode = UseMode<DefaultLevelMode>();
        for (int32_t bits : {0b11111, 0b10111, 0b11111})
            m_mode->m_gridMask->Add(bits);
        m_build = gametest::Create<BuildModeController>();
        m_level->m_buildModeController = m_build;
        m_vehicle = gametest::Create<Contraption>();
        m_build->m_contraption = m_vehicle;
        m_mode->set_ContraptionProto(m_vehicle);
        m_level->SetUpGrid(5, 3, -2, 2, 0, 0, 0);
        m_driver = m_build->AddEntry(PartTemplate(10), 1);
        m_frame = m_build->AddEntry(PartTemplate(5), 2);
    }
    DefaultLevelMode* m_mode = nullptr;
    BuildModeController* m_build = nullptr;
    Contraption* m_vehicle = nullptr;
    PartStockEntry* m_driver = nullptr;
    PartStockEntry* m_frame = nullptr;
};

TEST_F(LevelBuildTest, DropsPlaceAndCountStockAndTheMaskedCellIsRefused)
{
    ASSERT_TRUE(m_build->DropEntryAt(m_driver, 0, 0));
    ASSERT_TRUE(m_build->DropEntryAt(m_frame, -1, 0));
    EXPECT_EQ(m_driver->get_Remaining(), 0);
    EXPECT_EQ(m_frame->get_Remaining(), 1);
    ASSERT_EQ(g_placed.size(), 2u);
    EXPECT_EQ(g_placed[0].partType, 10);
    EXPECT_EQ(g_placed[1].partType, 5);
    ASSERT_EQ(g_stock.size(), 2u);
    EXPECT_EQ(g_stock[1].partType, 5);
    EXPECT_EQ(g_stock[1].count, 1);
    EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 2);

    EXPECT_FALSE(m_build->DropEntryAt(m_frame, 1, 1)) << "masked cell";
    EXPECT_FALSE(m_build->DropEntryAt(m_driver, 1, 0)) << "nothing left";
    EXPECT_EQ(m_frame->get_Remaining(), 1);
    EXPECT_EQ(g_stock.size(), 2u);
    EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 2);
}

TEST_F(LevelBuildTest, ALayoutWithAnUnstockedPartRunsItsIntroToTheEndWithOneLogLine)
{
    Checked(
        [&]
        {
            auto* layout = rt::NewObject<ContraptionDataset>();
            layout->AddUnit(0, 0, 10, 0, 0, false);
            layout->AddUnit(1, 0, 33, 0, 0, false);
            layout->AddUnit(-1, 0, 5, 0, 0, false);
            m_level->LoadLayout(layout);
            EXPECT_EQ(layout->get_Units()->get_Item(2)->partType, 10) << "the key part goes last";
            m_level->set_GameState(LevelState::LayoutIntro);
            gametest::LogLines().clear();
            gametest::Engine().deltaTime = 0.05f;
            for (int i = 0; i < 400 && m_level->get_GameState() == LevelState::LayoutIntro; ++i)
                Frame();
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            ASSERT_EQ(gametest::LogLines().size(), 1u);
            EXPECT_NE(gametest::LogLines()[0].find("33"), std::string::npos);
            EXPECT_EQ(m_driver->get_Remaining(), 0);
            EXPECT_EQ(m_frame->get_Remaining(), 1);
            EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 2);
        });
}

// A saved layout of a vehicle with powered parts (piston, rope, grapple, explosive), read back from its
// XML in a level whose stock holds only the driver and frames: the stocked parts are built and counted,
// the others are left out and their cells stay empty.
TEST_F(LevelBuildTest, ASavedLayoutNamingPartsTheLevelLacksLoadsWithoutThem)
{
    Checked(
        [&]
        {
            auto* saved = rt::NewObject<ContraptionDataset>();
            saved->AddUnit(0, 0, 10, 0, 0, false);
            saved->AddUnit(1, 0, 38, 0, 1, false);
            saved->AddUnit(2, 0, 30, 0, 0, false);
            saved->AddUnit(-1, 0, 5, 0, 0, false);
            saved->AddUnit(0, 1, 40, 0, 0, false);
            saved->AddUnit(-2, 0, 47, 0, 0, false);
            ContraptionDataset* layout = ContraptionDataset::FromXml(saved->ToXml());
            ASSERT_EQ(layout->get_Units()->get_Count(), 6) << "every named type reads back";
            m_mode->BuildFromDataset(layout);
            EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 2);
            EXPECT_NE(m_vehicle->FindPartAt(0, 0), nullptr);
            EXPECT_NE(m_vehicle->FindPartAt(-1, 0), nullptr);
            for (auto [x, y] : {std::pair{1, 0}, {2, 0}, {0, 1}, {-2, 0}})
                EXPECT_EQ(m_vehicle->FindPartAt(x, y), nullptr) << x << ", " << y;
            EXPECT_EQ(m_driver->get_Remaining(), 0);
            EXPECT_EQ(m_frame->get_Remaining(), 1);
        });
}

TEST_F(LevelBuildTest, GrantedPartsJoinEveryEntryOfTheirType)
{
    Checked(
        [&]
        {
            PartStockEntry* secondFrame = m_build->AddEntry(PartTemplate(5), 1);
            ASSERT_TRUE(m_build->DropEntryAt(secondFrame, 0, 0));
            g_stock.clear();
            m_build->AddToLimit(5, 3);
            EXPECT_EQ(m_frame->m_limit, 5);
            EXPECT_EQ(secondFrame->m_limit, 4);
            EXPECT_EQ(m_driver->m_limit, 1) << "other types keep their limits";
            ASSERT_EQ(g_stock.size(), 2u) << "one announcement per entry";
            EXPECT_EQ(g_stock[0].partType, 5);
            EXPECT_EQ(g_stock[0].count, 5);
            EXPECT_EQ(g_stock[1].partType, 5);
            EXPECT_EQ(g_stock[1].count, 3) << "the second entry has one on the grid";
            m_build->AddToLimit(33, 2);
            EXPECT_EQ(g_stock.size(), 2u) << "an unstocked type changes nothing";
        });
}

TEST_F(LevelTest, ASnapshotHidesTheMenuWhileTheCameraTakesItThenTheLevelResumes)
{
    UseMode<DefaultLevelMode>();
    auto* menu = gametest::Create<InGameMenu>();
    menu->m_toggleObject = gametest::Create<ResettableObject>()->get_gameObject();
    m_level->m_inGameMenu = menu;
    auto* camera = gametest::Create<TouchCameraInput>();
    auto* snapshot =
        static_cast<SnapshotCamera*>(gametest::AddSibling(camera, rt::ClassOf<SnapshotCamera>()));
    camera->m_snapshotCamera = snapshot;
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
TEST_F(LevelBuildTest, ASnapshotResumesToTheStateItWasTakenInAndKeepsTheRunningCopy)
{
    struct Case
    {
        int32_t from;
        bool completed;
        bool withCopy;
    } cases[] = {
        {LevelState::Building, false, false},
        {LevelState::Running, false, true},
        {LevelState::Completed, true, true},
    };
    LevelCameraLink::s_controller = nullptr;
    Checked(
        [&]
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE("from state " + std::to_string(c.from));
                Contraption* copy = c.withCopy ? gametest::Create<Contraption>() : nullptr;
                m_mode->set_ContraptionRunning(copy);
                m_level->set_GameState(c.from);
                m_level->set_Completed(c.completed);
                EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Snapshot});
                EXPECT_EQ(m_level->get_GameState(), LevelState::Snapshot);
                gametest::StepCoroutines();
                EXPECT_EQ(m_level->get_GameState(), c.from);
                EXPECT_EQ(m_mode->get_ContraptionRunning(), copy);
                EXPECT_FALSE(GameTime::s_isPaused);
            }
        });
}

// The item offer hides the in-game menu; its closing brings the menu back, once.
TEST_F(LevelBuildTest, TheItemOfferGivesTheMenuBackWhenItCloses)
{
    auto* host = gametest::Create<ScreenHost>();
    Singleton<ScreenHost>::s_instance = host;
    auto* menu = gametest::Create<InGameMenu>();
    m_level->m_inGameMenu = menu;
    Checked(
        [&]
        {
            GameProgress::SetCounterB(0);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpA});
            ASSERT_TRUE(host->get_IsOfferShown());
            EXPECT_EQ(rt::StringToUtf8(host->m_offerCode), "44");
            EXPECT_FALSE(menu->get_gameObject()->get_activeSelf());
            host->CloseItemOffer();
            EXPECT_FALSE(host->get_IsOfferShown());
            EXPECT_TRUE(menu->get_gameObject()->get_activeSelf());
            menu->get_gameObject()->SetActive(false);
            host->CloseItemOffer();
            EXPECT_FALSE(menu->get_gameObject()->get_activeSelf()) << "a closed offer tells nobody again";
        });
    Singleton<ScreenHost>::s_instance = nullptr;
}
} // namespace level_tests

namespace level_tests
{
std::vector<FeatureStateEventA> g_glueEvents;
std::vector<FeatureStateEventC> g_boostEvents;
void OnGlue(FeatureStateEventA e)
{
    g_glueEvents.push_back(e);
}
void OnBoost(FeatureStateEventC e)
{
    g_boostEvents.push_back(e);
}

TEST_F(LevelBuildTest, PowerUpsTakeAUnitGoingOnGiveItBackGoingOffAndOfferMoreWhenNoneAreLeft)
{
    auto* host = gametest::Create<ScreenHost>();
    Singleton<ScreenHost>::s_instance = host;
    g_glueEvents.clear();
    g_boostEvents.clear();
    EventManager::AddListener<FeatureStateEventA>(
        EventManager::Handler<FeatureStateEventA, &OnGlue>(nullptr));
    EventManager::AddListener<FeatureStateEventC>(
        EventManager::Handler<FeatureStateEventC, &OnBoost>(nullptr));
    Checked(
        [&]
        {
            GameProgress::SetCounterB(0);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpA});
            EXPECT_EQ(rt::StringToUtf8(host->m_offerCode), "44");
            EXPECT_EQ(GameProgress::GetCounterB(), 0);
            EXPECT_TRUE(g_glueEvents.empty());
            EXPECT_FALSE(m_vehicle->HasGlueKind2());

            GameProgress::SetCounterD(2);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpC});
            EXPECT_TRUE(m_vehicle->get_BoostEnabled());
            EXPECT_EQ(GameProgress::GetCounterD(), 1);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpC});
            EXPECT_FALSE(m_vehicle->get_BoostEnabled());
            EXPECT_EQ(GameProgress::GetCounterD(), 2) << "switching off gives the unit back";
            ASSERT_EQ(g_boostEvents.size(), 2u);
            EXPECT_EQ(g_boostEvents[0].count, 1);
            EXPECT_EQ(g_boostEvents[0].state, 1);
            EXPECT_EQ(g_boostEvents[1].count, 2);
            EXPECT_EQ(g_boostEvents[1].state, 0);

            m_level->m_counterSlot3Enabled = false;
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpC});
            EXPECT_FALSE(m_vehicle->get_BoostEnabled()) << "a level that does not offer it";
            EXPECT_EQ(g_boostEvents.size(), 2u);
        });
    EventManager::RemoveListener<FeatureStateEventA>(
        EventManager::Handler<FeatureStateEventA, &OnGlue>(nullptr));
    EventManager::RemoveListener<FeatureStateEventC>(
        EventManager::Handler<FeatureStateEventC, &OnBoost>(nullptr));
    Singleton<ScreenHost>::s_instance = nullptr;
}

TEST_F(LevelBuildTest, SlotKeysDifferOnlyOnStockIntroLevels)
{
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    Checked(
        [&]
        {
            const std::string slot0 = rt::StringToUtf8(m_mode->GetSlotKey(0));
            EXPECT_EQ(rt::StringToUtf8(m_mode->GetSlotKey(1)), slot0);
            m_mode->m_slot = 1;
            const std::string layout1 = rt::StringToUtf8(m_mode->GetLayoutKey());
            m_mode->m_slot = 0;
            EXPECT_EQ(rt::StringToUtf8(m_mode->GetLayoutKey()), layout1);
            m_level->m_stockIntroLevel = true;
            EXPECT_NE(rt::StringToUtf8(m_mode->GetSlotKey(1)), slot0);
            m_mode->m_slot = 1;
            EXPECT_NE(rt::StringToUtf8(m_mode->GetLayoutKey()), layout1);
        });
    Singleton<GameSession>::s_instance = nullptr;
}

TEST_F(LevelBuildTest, GrantedPartsBecomeExtraEntriesOnlyOnStockIntroLevelsAndAreTakenOnce)
{
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    session->m_mode = 4;
    session->m_currentLevelName = rt::StringNew("L7");
    Checked(
        [&]
        {
            // Two frames granted for every level and one for this level, inside the stock's count of 5.
            GameProgress::SetExtraParts(5, 2);
            GameProgress::SetModeExtraParts(session->m_currentLevelName, 5, 1);
            m_frame->m_limit = 5;
            // A plain level keeps its grants for later.
            m_build->TakeGrantedParts(m_frame);
            EXPECT_EQ(m_frame->m_limit, 5);
            EXPECT_EQ(m_build->get_ExtraEntries()->get_Count(), 0);

            m_level->m_stockIntroLevel = true;
            m_build->TakeGrantedParts(m_frame);
            EXPECT_EQ(m_frame->m_limit, 2) << "the grants leave the main entry until the stock intro";
            ASSERT_EQ(m_build->get_ExtraEntries()->get_Count(), 2);
            EXPECT_EQ(m_build->get_ExtraEntries()->get_Item(0)->m_limit, 2);
            EXPECT_EQ(m_build->get_ExtraEntries()->get_Item(1)->m_limit, 1);
            EXPECT_EQ(m_build->get_ExtraEntries()->get_Item(0)->get_PartType(), 5);
            EXPECT_EQ(GameProgress::GetExtraParts(5), 0);
            EXPECT_EQ(GameProgress::GetModeExtraParts(session->m_currentLevelName, 5), 0);
            // Taken once: a second build finds nothing granted.
            m_build->TakeGrantedParts(m_frame);
            EXPECT_EQ(m_build->get_ExtraEntries()->get_Count(), 2);
            // The driver had no grants.
            m_build->TakeGrantedParts(m_driver);
            EXPECT_EQ(m_driver->m_limit, 1);

            // A cake race keeps the grants.
            GameProgress::SetExtraParts(10, 1);
            m_level->m_gameMode = rt::NewObject<CakeRaceMode>();
            m_build->TakeGrantedParts(m_driver);
            EXPECT_EQ(m_driver->m_limit, 1);
            EXPECT_EQ(GameProgress::GetExtraParts(10), 1);
            m_level->m_gameMode = m_mode;
        });
    Singleton<GameSession>::s_instance = nullptr;
}
} // namespace level_tests

namespace level_tests
{
// The mode's build view comes from the level's stored build view: its x, y offset from the construction
// spot, and its camera distance as the size the camera's build point shows.
TEST_F(LevelTest, TheModesBuildViewIsTheLevelsStoredOffsetWithItsDistanceAsTheSize)
{
    struct Case
    {
        Vector3 stored, expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, -7.0f}, {0.0f, 0.0f, 7.0f}},   // the level's default
        {{1.5f, -2.0f, -9.0f}, {1.5f, -2.0f, 9.0f}}, // moved and wider
        {{0.0f, 3.0f, 10.0f}, {0.0f, 3.0f, 10.0f}},  // a distance written as a size
    };
    EXPECT_EQ(gametest::Create<LevelManager>()->m_buildViewSetting, (Vector3{0.0f, 0.0f, -7.0f}));
    for (const Case& c : cases)
    {
        m_level->m_buildViewSetting = c.stored;
        Checked(
            [&]
            {
                m_level->SetUpLevel();
                EXPECT_EQ(m_level->get_BuildViewOffset(), c.expected) << c.stored.z;
                m_level->m_gameMode->Shutdown();
                m_level->OnDisable();
            });
    }
    InputListenerHub::s_event2 = nullptr;
}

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
            ASSERT_EQ(m_level->m_templates->get_Count(), 1);
            EXPECT_EQ(m_level->m_templates->get_Item(0), crate->get_gameObject());
            EXPECT_FALSE(crate->get_gameObject()->get_activeSelf());
            // The level got an audio source of its own, once.
            AudioSource* source = m_level->GetComponent<AudioSource>();
            EXPECT_NE(source, nullptr);

            m_level->m_gameMode->Shutdown();
            m_level->set_GameState(LevelState::Building);
            InputListenerHub::RaiseEvent2(LevelManager::kEscapeKey);
            EXPECT_EQ(g_commands, std::vector<int32_t>{LevelCommand::Pause});
            m_level->OnDisable();
            InputListenerHub::RaiseEvent2(LevelManager::kEscapeKey);
            EXPECT_EQ(g_commands.size(), 1u) << "no keys after OnDisable";

            // With a session the level played, counted from 1, becomes the player's current level.
            auto* progress = gametest::Create<LevelProgress>();
            progress->Awake();
            auto* session = gametest::Create<GameSession>();
            session->m_levelIndex = 2;
            Singleton<GameSession>::s_instance = session;
            m_level->SetUpLevel();
            EXPECT_EQ(m_level->GetComponent<AudioSource>(), source) << "an existing source is kept";
            EXPECT_EQ(LevelProgress::CurrentLevelNumber(), 3);
            Singleton<GameSession>::s_instance = nullptr;
            Singleton<LevelProgress>::s_instance = nullptr;
            m_level->m_gameMode->Shutdown();
            m_level->OnDisable();
        });
    InputListenerHub::s_event2 = nullptr;
}
} // namespace level_tests

namespace level_tests
{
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
    m_level->m_stockIntroLevel = true;
    EXPECT_EQ(rt::StringToUtf8(m_level->GetProgressStateText()), LevelManager::kNoRatingText);
}
} // namespace level_tests

namespace level_tests
{
std::vector<std::pair<int32_t, bool>> g_features;
struct FeatureWatcher : rt::Object
{
    void OnChanged(int32_t id, bool available) { g_features.push_back({id, available}); }
};

TEST_F(LevelTest, FeaturesAnswerAtOnceThenOncePerFrameOnChangeUntilUnregistered)
{
    UseMode<RecordingMode>();
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        rt::ClassBuilder<FeatureWatcher>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "FeatureWatcher")
            .method<&FeatureWatcher::OnChanged>("OnChanged");
    }
    auto* registry = gametest::Create<FeatureAvailability>();
    g_features.clear();
    Checked(
        [&]
        {
            registry->Awake();
            auto* watcher = rt::NewObject<FeatureWatcher>();
            auto* handler = rt::NewDelegate<FeatureChangedHandler, &FeatureWatcher::OnChanged>(watcher);
            m_level->set_GameState(LevelState::Building);
            registry->Register(handler, 4);
            EXPECT_EQ(g_features, (std::vector<std::pair<int32_t, bool>>{{4, false}})) << "answered at once";

            m_level->set_GameState(LevelState::RunPaused);
            m_level->set_GameState(LevelState::Building);
            registry->Update();
            EXPECT_EQ(g_features.size(), 1u) << "a flip and back within one frame is seen by nobody";

            m_level->set_GameState(LevelState::RunPaused);
            registry->Update();
            registry->Update();
            EXPECT_EQ(g_features, (std::vector<std::pair<int32_t, bool>>{{4, false}, {4, true}}));

            registry->Unregister(handler, 4);
            m_level->set_GameState(LevelState::Building);
            registry->Update();
            EXPECT_EQ(g_features.size(), 2u);
            EXPECT_TRUE(registry->Evaluate(3));
            EXPECT_FALSE(registry->Evaluate(6));
        });
    auto* watcher = rt::NewObject<FeatureWatcher>();
    EXPECT_THROW(
        registry->Register(rt::NewDelegate<FeatureChangedHandler, &FeatureWatcher::OnChanged>(watcher), 0),
        rt::ManagedException);
    registry->OnDestroy();
    Singleton<FeatureAvailability>::s_instance = nullptr;
}

// Feature 3 is always available and feature 4 only while the run is paused (see the test above).
TEST_F(LevelTest, AGroupToggleShowsItsObjectOnlyWhileEveryConditionHolds)
{
    UseMode<RecordingMode>();
    auto* registry = gametest::Create<FeatureAvailability>();
    Checked(
        [&]
        {
            registry->Awake();
            m_level->set_GameState(LevelState::Building);
            struct Case
            {
                std::vector<std::pair<int32_t, bool>> conditions;
                bool whileBuilding, whilePaused;
            };
            const Case cases[] = {
                {{{3, false}, {4, false}}, false, true},
                {{{3, false}, {4, true}}, true, false},
                {{{3, true}, {4, false}}, false, false},
                {{}, true, true},
            };
            for (const Case& c : cases)
            {
                auto* toggle = gametest::Create<FeatureGroupToggle>();
                toggle->m_setActive = true;
                toggle->m_features =
                    rt::NewArray<FeatureCondition*>(static_cast<int32_t>(c.conditions.size()));
                for (size_t i = 0; i < c.conditions.size(); ++i)
                    (*toggle->m_features)[static_cast<int32_t>(i)] =
                        FeatureCondition::Make(c.conditions[i].first, c.conditions[i].second);
                m_level->set_GameState(LevelState::Building);
                registry->Update();
                // Applied at the start whatever it showed before.
                gametest::NativeOf(toggle->get_gameObject())->active = !c.whileBuilding;
                toggle->Start();
                EXPECT_EQ(toggle->get_gameObject()->get_activeSelf(), c.whileBuilding) << c.conditions.size();
                m_level->set_GameState(LevelState::RunPaused);
                registry->Update();
                EXPECT_EQ(toggle->get_gameObject()->get_activeSelf(), c.whilePaused) << c.conditions.size();
                // Unregistered, it no longer follows the registry.
                toggle->OnDestroy();
                m_level->set_GameState(LevelState::Building);
                registry->Update();
                EXPECT_EQ(toggle->get_gameObject()->get_activeSelf(), c.whilePaused) << c.conditions.size();
            }
        });
    registry->OnDestroy();
    Singleton<FeatureAvailability>::s_instance = nullptr;
}

// Feature 2 needs a running copy with a running action and parts of more than one kind reporting
// theirs; feature 27 a recording client that is supported (as the checks were built) and idle.
TEST_F(LevelTest, TheRunningKindsAndTheIdleRecorderFeaturesFollowTheirSources)
{
    UseMode<RecordingMode>();
    auto* registry = gametest::Create<FeatureAvailability>();
    struct Case
    {
        const char* name;
        bool running;
        int32_t actions;
        std::vector<std::pair<int32_t, int32_t>> counts; // (key, count at index 0)
        bool supported, recording, paused;
        bool runningKinds, idleRecorder;
    } cases[] = {
        {"no running copy", false, 1, {{1, 1}, {2, 1}}, false, false, false, false, false},
        {"two kinds in action", true, 1, {{1, 1}, {2, 1}}, true, false, false, true, true},
        {"no running action", true, 0, {{1, 1}, {2, 1}}, true, true, false, false, false},
        {"one kind only", true, 2, {{1, 2}}, true, false, true, false, false},
        {"a kind whose action ended", true, 1, {{1, 1}, {2, 0}}, false, false, false, false, false},
    };
    Checked(
        [&]
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                ReplayRecording::s_supported = c.supported;
                ReplayRecording::s_recording = c.recording;
                ReplayRecording::s_paused = c.paused;
                registry->Awake();
                registry->OnDestroy();
                Contraption* running = nullptr;
                if (c.running)
                {
                    running = gametest::Create<Contraption>();
                    running->m_runningActionCount = c.actions;
                    for (auto [key, count] : c.counts)
                        running->AddActiveCount(key, 0, count == 0 ? 1 : count);
                    for (auto [key, count] : c.counts)
                        if (count == 0)
                            running->AddActiveCount(key, 0, -1);
                }
                m_level->get_GameModeData()->set_ContraptionRunning(running);
                EXPECT_EQ(registry->Evaluate(2), c.runningKinds);
                EXPECT_EQ(registry->Evaluate(27), c.idleRecorder);
                EXPECT_EQ(registry->Evaluate(25), c.supported);
            }
        });
    ReplayRecording::s_supported = ReplayRecording::s_recording = ReplayRecording::s_paused = false;
    m_level->get_GameModeData()->set_ContraptionRunning(nullptr);
    Singleton<FeatureAvailability>::s_instance = nullptr;
}

TEST_F(LevelTest, TheConnectivityFeatureFollowsTheReachabilityCheckersFlag)
{
    UseMode<RecordingMode>();
    auto* registry = gametest::Create<FeatureAvailability>();
    Checked(
        [&]
        {
            registry->Awake();
            EXPECT_FALSE(registry->Evaluate(38)) << "no checker";
            auto* checker = gametest::Create<InternetReachability>();
            InternetReachability::s_instance = checker;
            for (bool reachable : {false, true, false})
            {
                checker->m_isConnected = reachable;
                EXPECT_EQ(registry->Evaluate(38), reachable);
            }
            checker->m_isConnected = true;
            gametest::Destroy(checker);
            EXPECT_FALSE(registry->Evaluate(38)) << "a destroyed checker";
        });
    InternetReachability::s_instance = nullptr;
    registry->OnDestroy();
    Singleton<FeatureAvailability>::s_instance = nullptr;
}
} // namespace level_tests

namespace level_tests
{
bool g_rightDown = false;
bool g_rightHeld = false;

// 50 pixels to the world unit: pixel (50 x, 50 y) is the world point (x, y).
constexpr float kPixelsPerUnit = 50.0f;

class LevelPointerTest : public LevelBuildTest
{
protected:
    void SetUp() override
    {
        LevelBuildTest::SetUp();
        Override<Id::Camera_get_farClipPlane>([](Camera*) -> float { return 100.0f; });
        Override<Id::Camera_INTERNAL_CALL_ScreenToWorldPoint>(
            [](Camera*, Vector3* screen, Vector3* out) {
                *out = Vector3{screen->x / kPixelsPerUnit, screen->y / kPixelsPerUnit, screen->z};
            });
        Override<Id::Transform_INTERNAL_set_localScale>([](Transform*, Vector3*) {});
        Override<Id::Time_get_time>([]() -> float { return gametest::Engine().gameTime; });
        Override<Id::Screen_get_width>([]() -> int32_t { return 1000; });
        // The right button too: down while g_rightDown, held while g_rightHeld.
        Override<Id::Input_GetMouseButtonDown>(
            [](int32_t button) -> bool { return button == 0 ? gametest::Engine().mouseDown : g_rightDown; });
        Override<Id::Input_GetMouseButton>(
            [](int32_t button) -> bool { return button == 0 ? gametest::Engine().mouseHeld : g_rightHeld; });
        m_camera = gametest::Create<GameBehaviour>();
        GameBehaviour::s_currentCamera = reinterpret_cast<Camera*>(m_camera);
        m_input = gametest::Create<InputLockRegistry>();
        Singleton<InputLockRegistry>::s_instance = m_input;
        m_level->set_GameState(LevelState::Building);
        g_rightDown = g_rightHeld = false;
    }
    void TearDown() override
    {
        GameBehaviour::s_currentCamera = nullptr;
        Singleton<InputLockRegistry>::s_instance = nullptr;
        LevelBuildTest::TearDown();
    }
    // One frame with the mouse at the cell's centre plus a pixel offset.
    void MouseFrame(float cellX, float cellY, float dxPixels, bool down, bool held, bool up)
    {
        auto& engine = gametest::Engine();
        engine.mousePosition = Vector3{cellX * kPixelsPerUnit + dxPixels, cellY * kPixelsPerUnit, 0};
        engine.mouseDown = down;
        engine.mouseHeld = held;
        engine.mouseUp = up;
        m_input->Update();
        m_build->Update();
    }
    GameBehaviour* m_camera = nullptr;
    InputLockRegistry* m_input = nullptr;
};

TEST_F(LevelPointerTest, AFifteenPixelMoveDragsOnlyBelowTheTouchThreshold)
{
    struct Case
    {
        bool touchMode;
        bool editor;
        bool drags;
    };
    for (const Case c : {Case{true, false, false}, Case{false, false, true}, Case{false, true, true}})
    {
        Checked(
            [&]
            {
                m_build->ClearContraption();
                m_build->m_touchMode = c.touchMode;
                m_build->m_editor = c.editor;
                ASSERT_TRUE(m_build->DropEntryAt(m_frame, 0, 0));
                MouseFrame(0, 0, 0, true, true, false);
                MouseFrame(0, 0, 15, false, true, false);
                EXPECT_EQ(m_build->IsDragging(), c.drags)
                    << "touch " << c.touchMode << " editor " << c.editor;
                EXPECT_EQ(m_vehicle->FindPartAt(0, 0) == nullptr, c.drags);
                MouseFrame(0, 0, 15, false, false, true);
                m_build->EndDrag();
            });
    }
}

TEST_F(LevelPointerTest, AGridPartDroppedOnACellMovesAndOutsideTheGridGoesBackToStock)
{
    Checked(
        [&]
        {
            m_build->m_touchMode = false;
            m_build->m_editor = true;
            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 0, 0));
            ASSERT_EQ(m_frame->get_Remaining(), 1);
            MouseFrame(0, 0, 0, true, true, false);
            MouseFrame(-1, 0, 0, false, true, false);
            ASSERT_TRUE(m_build->IsDragging());
            MouseFrame(-1, 0, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());
            EXPECT_NE(m_vehicle->FindPartAt(-1, 0), nullptr) << "moved";
            EXPECT_EQ(m_vehicle->FindPartAt(0, 0), nullptr);
            EXPECT_EQ(m_frame->get_Remaining(), 1) << "a move keeps the stock";

            MouseFrame(-1, 0, 0, true, true, false);
            MouseFrame(1, 1, 0, false, true, false);
            MouseFrame(1, 1, 0, false, false, true) /* the masked cell */;
            EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 0);
            EXPECT_EQ(m_frame->get_Remaining(), 2) << "a refused drop gives the part back to the stock";
        });
}

// A part dragged out of the construction screen's parts bar is picked up as a panel press picks it up:
// one unit of the building controller's stock in hand, dropped on a cell it is placed; a part type the
// controller does not stock, or an entry with nothing left, picks up nothing.
TEST_F(LevelPointerTest, APartTakenFromTheBarIsDraggedToTheGridAsFromThePanel)
{
    Checked(
        [&]
        {
            m_build->Awake();
            m_build->m_touchMode = false;
            auto* screen = gametest::Create<ConstructionScreen>();
            auto* entry = rt::NewObject<PartEntry>(PartTemplate(5), 2);
            screen->m_partEntries->Add(entry);
            screen->TakePart(entry);
            ASSERT_TRUE(m_build->IsDragging());
            EXPECT_EQ(m_frame->get_Remaining(), 1);
            EXPECT_EQ(entry->m_usedCount, 1);
            m_build->m_dragOffset = Vector3{0, 0, 0};
            MouseFrame(-1, 0, 0, false, true, false);
            MouseFrame(-1, 0, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());
            EXPECT_NE(m_vehicle->FindPartAt(-1, 0), nullptr);
            EXPECT_EQ(m_frame->get_Remaining(), 1) << "the placed part keeps the unit taken";

            auto* unstocked = rt::NewObject<PartEntry>(PartTemplate(39), 1);
            screen->m_partEntries->Add(unstocked);
            screen->TakePart(unstocked);
            EXPECT_FALSE(m_build->IsDragging()) << "not in the controller's stock";
            m_driver->m_usedCount = 1;
            auto* spent = rt::NewObject<PartEntry>(PartTemplate(10), 1);
            screen->m_extraEntries->Add(spent);
            screen->TakePart(spent);
            EXPECT_FALSE(m_build->IsDragging()) << "nothing left in the controller's stock";
            EXPECT_EQ(spent->m_usedCount, 1) << "the bar's entry counts what the stock has used";
            m_driver->m_usedCount = 0;
        });
}

// A level may stock two parts of one type (a frame and a wing): the bar's entry takes the stock of its
// own part, and a unit the controller got back (a drag ended off the grid) can be taken again.
TEST_F(LevelPointerTest, ABarEntryTakesTheStockOfItsOwnPartAndAUnitGivenBackAgain)
{
    Checked(
        [&]
        {
            m_build->Awake();
            m_build->m_touchMode = false;
            BasePart* wing = PartTemplate(5);
            PartStockEntry* wings = m_build->AddEntry(wing, 1);
            auto* screen = gametest::Create<ConstructionScreen>();
            auto* entry = rt::NewObject<PartEntry>(wing, 1);
            screen->m_partEntries->Add(entry);
            screen->TakePart(entry);
            ASSERT_TRUE(m_build->IsDragging());
            EXPECT_EQ(wings->get_Remaining(), 0);
            EXPECT_EQ(m_frame->get_Remaining(), 2);
            m_build->CancelDrag();
            EXPECT_EQ(wings->get_Remaining(), 1);
            screen->TakePart(entry);
            EXPECT_TRUE(m_build->IsDragging()) << "the unit given back is taken again";
            EXPECT_EQ(entry->m_usedCount, 1);
            m_build->CancelDrag();
        });
}

TEST_F(LevelPointerTest, APanelDragCancelledKeepsTheStockAndMoveCommandsShiftTheVehicle)
{
    Checked(
        [&]
        {
            m_build->Awake();
            m_build->SelectFromPanel(m_driver);
            EXPECT_TRUE(m_build->IsDragging());
            EXPECT_EQ(m_driver->get_Remaining(), 0);
            m_build->CancelDrag();
            EXPECT_EQ(m_driver->get_Remaining(), 1);
            // Pausing drops the part in hand and gives its unit back; resuming does nothing.
            m_build->SelectFromPanel(m_driver);
            EventManager::Send<PauseChangedEvent>(PauseChangedEvent{false});
            EXPECT_TRUE(m_build->IsDragging());
            EventManager::Send<PauseChangedEvent>(PauseChangedEvent{true});
            EXPECT_FALSE(m_build->IsDragging());
            EXPECT_EQ(m_driver->get_Remaining(), 1);

            // A panel drag dropped on a cell: the unit taken at the press is the placed part's, and
            // every announced count is one the stock really had.
            m_build->m_touchMode = false;
            g_stock.clear();
            m_build->SelectFromPanel(m_frame);
            m_build->m_dragOffset = Vector3{0, 0, 0};
            MouseFrame(-1, 0, 0, false, true, false);
            MouseFrame(-1, 0, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());
            EXPECT_NE(m_vehicle->FindPartAt(-1, 0), nullptr);
            EXPECT_EQ(m_frame->get_Remaining(), 1);
            std::vector<int32_t> counts;
            for (const PartStockChangedEvent& e : g_stock)
                counts.push_back(e.count);
            EXPECT_EQ(counts, (std::vector<int32_t>{1, 1}));
            m_build->ClearContraption();
            m_build->ResetStock();

            ASSERT_TRUE(m_build->DropEntryAt(m_driver, 0, 0));
            EventManager::Send<UICommandEvent>(UICommandEvent{23});
            EXPECT_NE(m_vehicle->FindPartAt(1, 0), nullptr);
            for (int32_t ignored : {21, 26})
                EventManager::Send<UICommandEvent>(UICommandEvent{ignored});
            EXPECT_NE(m_vehicle->FindPartAt(1, 0), nullptr);
            m_build->OnDestroy();
        });
}
} // namespace level_tests

namespace level_tests
{
std::vector<HintEvent> g_hints;
void OnHint(HintEvent e)
{
    g_hints.push_back(e);
}

TEST_F(LevelPointerTest, TheIdleHintWaitsSevenAndAHalfSecondsPerHintShownAndFiresOnce)
{
    EventManager::AddListener<HintEvent>(EventManager::Handler<HintEvent, &OnHint>(nullptr));
    struct Case
    {
        int32_t shown;
        float quietSeconds;
        bool fires;
    };
    const Case cases[] = {{0, 0.01f, true}, {2, 14.9f, false}, {2, 15.1f, true}, {3, 1000.0f, false}};
    for (const Case& c : cases)
    {
        Checked(
            [&]
            {
                g_hints.clear();
                GameProgress::SetInt(rt::StringNew(BuildModeController::kIdleHintCountKey), c.shown, 1);
                m_build->m_idleHintDone = false;
                gametest::Engine().gameTime = 100.0f;
                m_build->MarkChanged();
                gametest::Engine().gameTime = 100.0f + c.quietSeconds;
                m_build->CheckIdleHint();
                m_build->CheckIdleHint();
                ASSERT_EQ(g_hints.size(), c.fires ? 1u : 0u) << c.shown << " after " << c.quietSeconds;
                if (c.fires)
                {
                    EXPECT_EQ(g_hints[0].hintId, BuildModeController::kIdleHintId);
                }
            });
    }
    // A part put down by tap-to-place is an edit too: the quiet time starts again from it.
    Checked(
        [&]
        {
            g_hints.clear();
            GameProgress::SetInt(rt::StringNew(BuildModeController::kIdleHintCountKey), 2, 1);
            m_build->m_idleHintDone = false;
            gametest::Engine().gameTime = 100.0f;
            m_build->MarkChanged();
            gametest::Engine().gameTime = 110.0f;
            ASSERT_TRUE(m_build->PlaceFromEntry(0, 0, m_frame));
            gametest::Engine().gameTime = 116.0f;
            m_build->CheckIdleHint();
            EXPECT_TRUE(g_hints.empty()) << "six quiet seconds after the placement";
        });
    EventManager::RemoveListener<HintEvent>(EventManager::Handler<HintEvent, &OnHint>(nullptr));
}
} // namespace level_tests

namespace level_tests
{
TEST(LevelIntroCurves, EasingAndSplineHitTheirEndsAndKnownMidpoints)
{
    struct Ease
    {
        float t, expected;
    };
    for (const Ease e :
         {Ease{0.0f, 0.0f}, Ease{0.35f, 0.5f}, Ease{0.7f, 1.0f}, Ease{0.175f, 0.125f}, Ease{0.525f, 0.875f}})
        EXPECT_NEAR(LevelManager::EaseInOutQuad(e.t, 0.0f, 1.0f, 0.7f), e.expected, 1e-5f) << e.t;

    auto* points = rt::NewObject<rt::List<Vector3>>();
    for (float x : {0.0f, 1.0f, 3.0f})
        points->Add(Vector3{x, 0, 0});
    EXPECT_NEAR(LevelManager::CatmullRom(points, 0.0f).x, 0.0f, 1e-5f);
    EXPECT_NEAR(LevelManager::CatmullRom(points, 0.5f).x, 1.0f, 1e-5f);
    EXPECT_NEAR(LevelManager::CatmullRom(points, 1.0f).x, 3.0f, 1e-5f);
    // Between points 0 and 1 at f = 0.5 with the first point doubled: 0.5 (0 (-1/8 + 1/2 - 1/2) +
    // 0 (3/8 - 5/4 + 2) + 1 (-3/8 + 1 + 1/2) + 3 (1/8 - 1/4)) = 0.375.
    EXPECT_NEAR(LevelManager::CatmullRom(points, 0.25f).x, 0.375f, 1e-5f);
}
} // namespace level_tests

namespace level_tests
{
TEST_F(LevelBuildTest, PlayMakesARunningCopyAndBuildingAgainShowsTheVehicleBeingBuilt)
{
    Checked(
        [&]
        {
            gametest::AddSibling(m_vehicle, rt::ClassOf<Rigidbody>());
            m_level->set_GameState(LevelState::Building);
            ASSERT_TRUE(m_build->DropEntryAt(m_driver, 0, 0));
            g_positions[gametest::NativeOf(m_vehicle->get_gameObject())] = {4, 2, 0};
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Play});
            EXPECT_EQ(m_level->get_GameState(), LevelState::Running);
            Contraption* running = m_level->get_ContraptionRunning();
            ASSERT_NE(running, nullptr);
            EXPECT_NE(running, m_vehicle);
            GameObject* runningObject = running->get_gameObject();
            EXPECT_FALSE(m_vehicle->get_gameObject()->get_activeSelf())
                << "the vehicle being built is hidden";
            EXPECT_TRUE(running->get_gameObject()->get_activeSelf());
            EXPECT_FALSE(m_level->get_RunTimerStarted());
            EXPECT_EQ(m_level->get_TimerValue(), 0.0f);

            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::BackToBuilding});
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            EXPECT_EQ(m_level->get_ContraptionRunning(), nullptr);
            EXPECT_TRUE(Object::RtIsNull(runningObject)) << "the running copy is destroyed";
            EXPECT_TRUE(m_vehicle->get_gameObject()->get_activeSelf());
        });
}
} // namespace level_tests

namespace level_tests
{
TEST_F(LevelTest, LosingFocusWhileBuildingOrRunningOpensThePauseMenu)
{
    UseMode<RecordingMode>();
    m_level->m_gameMode->Shutdown();
    const std::pair<int32_t, bool> cases[] = {{1, true}, {6, true}, {2, false}, {9, false}, {8, false}};
    for (auto [state, pauses] : cases)
    {
        m_level->set_GameState(state);
        g_commands.clear();
        m_level->OnApplicationFocus(true);
        EXPECT_TRUE(g_commands.empty()) << "focus gained in state " << state;
        m_level->OnApplicationFocus(false);
        EXPECT_EQ(g_commands, pauses ? std::vector<int32_t>{LevelCommand::Pause} : std::vector<int32_t>{})
            << "state " << state;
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
    ASSERT_EQ(host->get_Panel(), panel);
    m_level->set_GameState(6);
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
} // namespace level_tests

namespace level_tests
{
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

            LevelResult::StoreResult(rt::StringNew("LevelS4"), 5);
            ASSERT_TRUE(GameProgress::s_store->get_IsDirty());
            m_progress->Update();
            EXPECT_FALSE(GameProgress::s_store->get_IsDirty()) << "the autosave wrote the store";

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
} // namespace level_tests

namespace level_tests
{
TEST_F(LevelBuildTest, TheStockIntroWaitsThenHandsEachGrantOverAtOneAndAQuarterSeconds)
{
    Checked(
        [&]
        {
            m_level->m_stockIntroLevel = true;
            auto* grant = rt::NewObject<PartStockEntry>();
            grant->m_part = m_frame->m_part;
            grant->m_limit = 3;
            m_build->m_extraEntries->Add(grant);
            m_level->OnPreviewFinished();
            ASSERT_EQ(m_level->get_GameState(), LevelState::StockIntro);
            ASSERT_EQ(m_level->get_DemoEntries()->get_Count(), 1);

            gametest::Engine().deltaTime = 0.05f;
            auto framesUntilHandedOver = [&]
            {
                int frames = 0;
                while (m_frame->m_limit == 2 && frames < 200)
                {
                    Frame();
                    ++frames;
                }
                return frames;
            };
            // 0.6 s of wait (13 frames: the wait ends above 0.6), then 1.25 s for the entry.
            const int frames = framesUntilHandedOver();
            EXPECT_GE(frames, 12 + 25);
            EXPECT_LE(frames, 13 + 26);
            EXPECT_EQ(m_frame->m_limit, 5);
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building) << "the last grant ends the intro";

            m_level->m_stockIntroLevel = false;
            m_level->OnPreviewFinished();
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
        });
}

TEST(LevelCameraPath, FliesItsPointsOverTheDurationFasterWhilePressedAndThenStays)
{
    gametest::ResetEngine();
    auto* path = gametest::Create<CameraPath>();
    for (float x : {0.0f, 10.0f, 20.0f})
    {
        auto* p = rt::NewObject<CameraPathPoint>();
        p->m_x = x;
        p->m_size = 5.0f + x / 10.0f;
        path->m_points->Add(p);
    }
    path->m_duration = 2.0f;
    gametest::Engine().deltaTime = 0.5f;
    Vector3 position{};
    float size = 0.0f;
    path->Advance(&position, &size, false);
    EXPECT_FLOAT_EQ(position.x, 5.0f);
    EXPECT_FLOAT_EQ(size, 5.5f);
    // Pressed, the same frame time counts three times: 0.5 + 1.5 reaches the end of 2 s.
    path->Advance(&position, &size, true);
    EXPECT_TRUE(path->get_IsFinished());
    EXPECT_FLOAT_EQ(position.x, 5.0f) << "the end leaves the camera where it is";
    path->Advance(&position, &size, false);
    EXPECT_FLOAT_EQ(position.x, 5.0f);
    gametest::ResetEngine();
}
} // namespace level_tests

namespace level_tests
{
class LevelDessertTest : public LevelTest
{
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        Override<Id::Transform_INTERNAL_get_rotation>(
            [](Transform*, Quaternion* q) {
                *q = Quaternion{0, 0, 0, 1};
            });
        m_data = gametest::Create<GameData>();
        GameBehaviour::s_gameData = m_data;
        for (const char* name : {"cake", "pie:big"})
        {
            auto* prefab = gametest::Create<Dessert>();
            prefab->m_dessertName = rt::StringNew(name);
            gametest::Place(prefab, (std::string("Prefab-") + name).c_str(), nullptr);
            m_data->m_dessertPrefabs->Add(prefab->get_gameObject());
        }
        m_spots = gametest::Create<GameBehaviour>();
        for (const char* name : {"spotA", "spotB"})
        {
            auto* spot = gametest::Create<GameBehaviour>();
            gametest::Place(spot, name, m_spots);
            m_spotA = m_spotA != nullptr ? m_spotA : spot;
        }
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        LevelTest::TearDown();
    }
    void Save(const char* text) { GameProgress::SetString(m_level->GetDessertKey(), rt::StringNew(text), 1); }
    std::string Saved()
    {
        return rt::StringToUtf8(
            GameProgress::GetString(m_level->GetDessertKey(), rt::StringNew(""), 1, nullptr));
    }
    GameData* m_data = nullptr;
    GameBehaviour* m_spots = nullptr;
    GameBehaviour* m_spotA = nullptr;
};

TEST_F(LevelDessertTest, SavedDessertsComeBackOnlyFromAWholeText)
{
    struct Case
    {
        const char* text;
        bool loads;
        int clones;
    };
    const Case cases[] = {{"spotA:cake;spotB:cake", true, 2},
                          {"spotA:cake;spotBcake", false, 0},
                          {"spotA:pie:big", true, 1},
                          {"spotA:cake;spotC:cake", false, 0},
                          {"spotA:tart", false, 0},
                          {":cake", false, 0},
                          {"", false, 0}};
    for (const Case& c : cases)
    {
        Checked(
            [&]
            {
                Save(c.text);
                gametest::Engine().clones = 0;
                EXPECT_EQ(m_level->LoadDesserts(m_spots->get_transform()), c.loads) << c.text;
                EXPECT_EQ(gametest::Engine().clones, c.clones) << c.text;
                EXPECT_EQ(m_level->get_SavedPositions()->get_Count(), c.clones) << c.text;
                EXPECT_EQ(Saved(), c.text) << "loading never rewrites the text";
            });
    }
}

TEST_F(LevelDessertTest, CollectingASavedDessertRewritesTheTextWithoutIt)
{
    Checked(
        [&]
        {
            m_level->OnEnable();
            Save("spotA:cake;spotB:cake");
            ASSERT_TRUE(m_level->LoadDesserts(m_spots->get_transform()));
            auto* collected = gametest::Create<Dessert>();
            collected->m_dessertName = rt::StringNew("cake");
            collected->set_Spot(m_spotA->get_transform());
            const int32_t before = GameProgress::GetItemsInStock();
            EventManager::Send<DessertCollectedEvent>(DessertCollectedEvent{collected});
            EXPECT_EQ(Saved(), "spotB:cake");
            EXPECT_EQ(m_level->m_dessertsCollected, 1);
            EXPECT_EQ(GameProgress::GetItemsInStock(), before + 1);

            Save("spotA:cake");
            ASSERT_TRUE(m_level->LoadDesserts(m_spots->get_transform()));
            EventManager::Send<DessertCollectedEvent>(DessertCollectedEvent{collected});
            EXPECT_EQ(Saved(), "") << "the last one leaves an empty text";
            m_level->OnDisable();
        });
}
} // namespace level_tests

namespace level_tests
{
TEST_F(LevelPointerTest, ALongSwipeOpensTheOverlayAndTheRightButtonTakesAPartBack)
{
    Checked(
        [&]
        {
            m_build->m_touchMode = false;
            m_build->m_editor = true;
            g_commands.clear();
            // 450 of 1000 pixels over empty cells: above the 0.4 share.
            MouseFrame(-9, 9, 0, true, true, false);
            MouseFrame(0, 9, 0, false, false, true);
            EXPECT_EQ(g_commands, std::vector<int32_t>{LevelCommand::OpenOverlay});
            EXPECT_EQ(m_level->get_GameState(), LevelState::BuildOverlay);
            m_level->set_GameState(LevelState::Building);
            g_commands.clear();
            MouseFrame(-2, 9, 0, true, true, false);
            MouseFrame(0, 9, 0, false, false, true);
            EXPECT_TRUE(g_commands.empty()) << "100 of 1000 pixels is no swipe";
            // A press that starts a drag from the panel and drops far away is a drop, not a swipe.
            MouseFrame(-9, 9, 0, true, true, false);
            m_build->SelectFromPanel(m_frame);
            MouseFrame(-4, 9, 0, false, true, false);
            MouseFrame(0, 9, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());
            EXPECT_TRUE(g_commands.empty()) << "a drag's release opened the overlay";
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            m_build->ClearContraption();
            m_build->ResetStock();

            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 0, 0));
            ASSERT_EQ(m_frame->get_Remaining(), 1);
            g_rightDown = g_rightHeld = true;
            MouseFrame(0, 0, 0, false, false, false);
            EXPECT_TRUE(m_input->GetActiveTarget()->rightDown);
            g_rightDown = g_rightHeld = false;
            EXPECT_EQ(m_vehicle->FindPartAt(0, 0), nullptr);
            EXPECT_EQ(m_frame->get_Remaining(), 2);
        });
}
} // namespace level_tests

namespace level_tests
{
// A tap on a part that takes the chosen entry's part puts it into that cell at the release; a part
// that does not take it is left alone.
TEST_F(LevelPointerTest, ATapReleasedOnAHolderStacksTheChosenPartIntoIt)
{
    gametest::RegisterStackingTestParts();
    Checked(
        [&]
        {
            auto template_ = [](auto* part, int32_t type)
            {
                part->m_partType = type;
                gametest::NativeOf(part->get_gameObject())->active = false;
                return static_cast<BasePart*>(part);
            };
            PartStockEntry* holders =
                m_build->AddEntry(template_(gametest::Create<gametest::HolderPart>(), 7), 1);
            PartStockEntry* stacked =
                m_build->AddEntry(template_(gametest::Create<gametest::StackedPart>(), 8), 2);
            ASSERT_TRUE(m_build->DropEntryAt(holders, 0, 0));
            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 1, 0));
            m_build->m_touchMode = true;
            m_build->m_editor = false;
            m_build->HighlightPanelEntry(stacked);
            MouseFrame(1, 0, 0, true, true, false);
            MouseFrame(1, 0, 0, false, false, true);
            EXPECT_EQ(stacked->get_Remaining(), 2) << "a frame takes no stacked part";
            MouseFrame(0, 0, 0, true, true, false);
            EXPECT_EQ(stacked->get_Remaining(), 2) << "nothing at the press";
            MouseFrame(0, 0, 0, false, false, true);
            EXPECT_EQ(stacked->get_Remaining(), 1);
            BasePart* holder = m_vehicle->FindPartAt(0, 0);
            ASSERT_NE(holder, nullptr);
            EXPECT_EQ(holder->m_partType, 7);
            ASSERT_NE(holder->get_LinkedPart(), nullptr);
            EXPECT_EQ(holder->get_LinkedPart()->m_partType, 8);
        });
}

TEST_F(LevelPointerTest, TapsOnEmptyCellsPlaceTheChosenEntryWhileStockLasts)
{
    Checked(
        [&]
        {
            m_build->m_touchMode = true;
            m_build->m_editor = false;
            m_build->HighlightPanelEntry(m_frame);
            MouseFrame(-2, 0, 0, true, true, false);
            MouseFrame(-2, 0, 0, false, false, true);
            MouseFrame(2, 0, 0, true, true, false);
            MouseFrame(2, 0, 0, false, false, true);
            MouseFrame(1, 0, 0, true, true, false);
            EXPECT_NE(m_vehicle->FindPartAt(-2, 0), nullptr);
            EXPECT_NE(m_vehicle->FindPartAt(2, 0), nullptr);
            EXPECT_EQ(m_vehicle->FindPartAt(1, 0), nullptr) << "the stock is used up";
            EXPECT_EQ(m_frame->get_Remaining(), 0);
        });
}
} // namespace level_tests

namespace level_tests
{
int32_t g_counterSeen = -1;
void OnCounterChanged()
{
    g_counterSeen = GameProgress::GetCounter(StoredCounter::kCounter);
}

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
    StoredCounter::remove_Changed(handler);
}
} // namespace level_tests

namespace level_tests
{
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
    DefaultLevelMode::s_dailyPrompt = nullptr;
    Checked(
        [&]
        {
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

TEST_F(LevelTest, TheModesCommandHookActsBeforeTheBaseTableByState)
{
    DefaultLevelMode* mode = UseMode<DefaultLevelMode>();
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

TEST_F(LevelBuildTest, ARefundCountsTheHolderThenItsStackedPartOnEveryEntryOfTheType)
{
    Checked(
        [&]
        {
            PartStockEntry* second = m_build->AddEntry(PartTemplate(5), 3);
            auto* holder = PartTemplate(5);
            auto* stacked = PartTemplate(10);
            holder->m_linkedPart = stacked;
            g_stock.clear();
            m_build->RefundPart(holder);
            EXPECT_EQ(m_frame->m_usedCount, -1) << "counts are not clamped";
            EXPECT_EQ(second->m_usedCount, -1);
            EXPECT_EQ(m_driver->m_usedCount, -1);
            const std::vector<std::pair<int32_t, int32_t>> want = {{5, 3}, {5, 4}, {10, 2}};
            std::vector<std::pair<int32_t, int32_t>> seen;
            for (const PartStockChangedEvent& e : g_stock)
                seen.push_back({e.partType, e.count});
            EXPECT_EQ(seen, want) << "holder's entries first, then the stacked part's";
            EXPECT_TRUE(Object::RtIsNull(holder->get_gameObject()));
            EXPECT_TRUE(Object::RtIsNull(stacked->get_gameObject()));
            m_build->RefundPart(nullptr);
            EXPECT_EQ(g_stock.size(), want.size());
        });
}
} // namespace level_tests

namespace level_tests
{
TEST_F(LevelBuildTest, ChangingTheSlotSavesTheVehicleBeingBuiltWithEveryPart)
{
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    m_level->m_stockIntroLevel = true;
    Checked(
        [&]
        {
            m_level->set_GameState(LevelState::Building);
            ASSERT_TRUE(m_build->DropEntryAt(m_driver, 0, 0));
            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 1, 0));
            rt::String* layout = m_mode->GetLayoutKey();
            m_mode->LoadSlot(1);
            ContraptionDataset* saved = Contraption::LoadLayoutFile(layout);
            ASSERT_EQ(saved->get_Units()->get_Count(), 2) << "the slot left keeps its vehicle";
            EXPECT_EQ(saved->get_Units()->get_Item(0)->partType, 10);
            EXPECT_EQ(saved->get_Units()->get_Item(1)->x, 1);
            EXPECT_TRUE(m_mode->HasSavedLayout(0));
        });
    Singleton<GameSession>::s_instance = nullptr;
}
} // namespace level_tests

namespace level_tests
{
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
} // namespace level_tests

namespace level_tests
{
// A part whose button press is counted.
struct PressCountingPart : BasePart
{
    int32_t m_presses;
    bool CanBeActivatedOverride() { return true; }
    int32_t GetFacingDirectionOverride() { return m_rotation; }
    void OnPressOverride() { ++m_presses; }
};

void RegisterPressCountingPart()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<PressCountingPart, BasePart>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                                  "PressCountingPart")
        .field("m_presses", &PressCountingPart::m_presses)
        .method<&PressCountingPart::CanBeActivatedOverride>("CanBeActivated", V)
        .method<&PressCountingPart::GetFacingDirectionOverride>("GetFacingDirection", V)
        .method<&PressCountingPart::OnPressOverride>("OnPress", V);
}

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
            m_level->set_GameState(LevelState::RunPaused);
            EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{20, 1});
            EXPECT_EQ(up->m_presses, 1) << "parts act only while the level runs";
        });
    m_level->OnDisable();
    GameBehaviour::s_levelController = nullptr;
}
} // namespace level_tests

namespace level_tests
{
TEST_F(LevelTest, TheRevealCommandsStepThroughTheListAndTheMarkerIsFocused)
{
    DefaultLevelMode* mode = UseMode<DefaultLevelMode>();
    Checked(
        [&]
        {
            // No entries: the index stays, the replay state still comes, nothing is focused.
            m_level->set_GameState(LevelState::Building);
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
} // namespace level_tests

namespace level_tests
{
// The HUD's boxes for the pointer's ray: the ray from the main camera goes straight along z through the
// pixel (x, y) at the world point (x, y) / 50, and hits the box of a collider under it.
struct HudBox
{
    Collider* collider;
    Vector3 size;
};
std::vector<HudBox> g_boxes;
std::map<gametest::NativeObject*, Vector3> g_boxSizes;
GameObject* g_eye = nullptr;

// The level's HUD on the test engine: the part panel of the building screen (items two units apart from
// (10, 5)) and the play button at (10, -3), whose binding sends the level's command 2.
class LevelHudTest : public LevelPointerTest
{
protected:
    void SetUp() override
    {
        LevelPointerTest::SetUp();
        g_boxes.clear();
        g_boxSizes.clear();
        auto* eye = gametest::Create<Camera>();
        g_eye = eye->get_gameObject();
        GameBehaviour::s_mainCamera = nullptr;
        Override<Id::GameObject_FindGameObjectWithTag>(
            [](rt::String* tag) -> GameObject*
            { return rt::StringToUtf8(tag) == "MainCamera" ? g_eye : nullptr; });
        Override<Id::GameObject_get_layer>([](GameObject*) -> int32_t { return 0; });
        Override<Id::GameObject_set_layer>([](GameObject*, int32_t) {});
        Override<Id::Collider_set_enabled>([](Collider*, int32_t) {});
        Override<Id::BoxCollider_INTERNAL_set_size>(
            [](BoxCollider* box, Vector3* size)
            {
                g_boxSizes[gametest::NativeOf(box->get_gameObject())] = *size;
                g_boxes.push_back(HudBox{box, *size});
            });
        Override<Id::Camera_INTERNAL_CALL_ScreenPointToRay>(
            [](Camera*, Vector3* screen, Ray* out)
            {
                *out = Ray{Vector3{screen->x / kPixelsPerUnit, screen->y / kPixelsPerUnit, -20.0f},
                           Vector3{0.0f, 0.0f, 1.0f}};
            });
        Override<Id::Physics_INTERNAL_CALL_Internal_Raycast>(
            [](Vector3* origin, Vector3* direction, RaycastHit* hit, float, int32_t mask,
               QueryTriggerInteraction) -> int32_t
            {
                if (mask != 1 || direction->z != 1.0f)
                    return 0;
                for (const HudBox& box : g_boxes)
                {
                    // The test engine destroys an object without its components.
                    if (!Object::op_Implicit(box.collider) ||
                        !Object::op_Implicit(box.collider->get_gameObject()))
                        continue;
                    const Vector3 at = WorldOf(box.collider->get_gameObject());
                    if (std::fabs(origin->x - at.x) <= box.size.x / 2 &&
                        std::fabs(origin->y - at.y) <= box.size.y / 2)
                    {
                        hit->m_Collider = box.collider;
                        hit->m_Distance = at.z - origin->z;
                        return 1;
                    }
                }
                return 0;
            });
        m_build->m_touchMode = false;
        m_build->m_editor = false;
        m_panel = gametest::Create<PartSelectorPanel>();
        g_positions[gametest::NativeOf(m_panel->get_gameObject())] = Vector3{10, 5, 0};
        m_build->m_panel = m_panel;
        m_panel->SetController(m_build);
        m_panel->SetEntries(m_build->m_entries);
    }
    void TearDown() override
    {
        GameBehaviour::s_mainCamera = nullptr;
        g_eye = nullptr;
        LevelPointerTest::TearDown();
    }
    // A press button with a box at the world point whose binding sends the level's command.
    PressButton* PlayButton(Vector3 at, int32_t command)
    {
        auto* button = gametest::Create<PressButton>();
        g_positions[gametest::NativeOf(button->get_gameObject())] = at;
        button->get_gameObject()->AddComponent<BoxCollider>()->set_size(Vector3{2, 1, 1});
        auto* binding = rt::NewObject<MethodReference>();
        binding->m_target = m_level->get_gameObject();
        binding->m_componentTypeName = rt::StringNew("LevelManager");
        binding->m_methodName = rt::StringNew("SendUICommand");
        binding->m_argumentValues = rt::NewObject<rt::List<MethodArgument*>>();
        auto* argument = rt::NewObject<MethodArgument>();
        argument->m_intValue = command;
        binding->m_argumentValues->Add(argument);
        button->m_action = binding;
        return button;
    }
    PartSelectorPanel* m_panel = nullptr;
};

TEST_F(LevelHudTest, APressOnAPanelItemStartsThatEntrysDragWhichDropsOnTheCell)
{
    Checked(
        [&]
        {
            // The items stand apart in the stock's order, whatever columns the entries carry (a scene's
            // entries keep theirs at 0).
            for (PartStockEntry* entry : *m_build->m_entries)
                entry->m_column = entry->m_row = 0;
            m_panel->SetEntries(m_build->m_entries);
            ASSERT_EQ(m_panel->m_items->get_Count(), 2);
            EXPECT_EQ(WorldOf(m_panel->m_items->get_Item(0)), (Vector3{10, 5, 0}));
            EXPECT_EQ(WorldOf(m_panel->m_items->get_Item(1)), (Vector3{12, 5, 0}));
            EXPECT_EQ(m_panel->GetItem(m_frame), m_panel->m_items->get_Item(1));
            EXPECT_EQ(g_boxSizes[gametest::NativeOf(m_panel->GetItem(m_frame))].x,
                      PartSelectorPanel::kItemSize);
            // Outside building the press starts nothing.
            m_level->set_GameState(LevelState::Running);
            MouseFrame(12, 5, 0, true, true, false);
            MouseFrame(12, 5, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());

            m_level->set_GameState(LevelState::Building);
            MouseFrame(12, 5, 0, true, true, false); // the frame's item, the second
            ASSERT_TRUE(m_build->IsDragging());
            EXPECT_EQ(m_build->m_selectedIndex, 1);
            EXPECT_EQ(m_frame->get_Remaining(), 1) << "the drag holds one unit";
            EXPECT_EQ(m_driver->get_Remaining(), 1);
            EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 0) << "a press on the HUD is no press on the grid";
            MouseFrame(5, 2, 0, false, true, false);
            MouseFrame(-1, 0, 0, false, true, false);
            MouseFrame(-1, 0, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());
            BasePart* placed = m_vehicle->FindPartAt(-1, 0);
            ASSERT_NE(placed, nullptr);
            EXPECT_EQ(placed->m_partType, 5);
            EXPECT_EQ(m_frame->get_Remaining(), 1);

            // Between the items there is nothing to press.
            MouseFrame(11, 5, 0, true, true, false);
            MouseFrame(11, 5, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());
            EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 1);
        });
}

// A part whose visual child did not load (a damaged hierarchy answers a child count but no child) still
// gets its item, without looks.
TEST_F(LevelHudTest, APartWhoseVisualChildIsMissingGetsAnItemWithoutLooks)
{
    Override<Id::Transform_get_childCount>([](Transform*) -> int32_t { return 1; });
    Override<Id::Transform_GetChild>([](Transform*, int32_t) -> Transform* { return nullptr; });
    const int32_t clones = gametest::Engine().clones;
    Checked(
        [&]
        {
            m_panel->SetEntries(m_build->m_entries);
            EXPECT_EQ(m_panel->m_items->get_Count(), 2);
            EXPECT_NE(m_panel->GetItem(m_frame), nullptr);
        });
    EXPECT_EQ(gametest::Engine().clones, clones) << "no looks copied";
}

TEST_F(LevelHudTest, ATapOnThePlayButtonTurnsBuildingIntoTheRun)
{
    Checked(
        [&]
        {
            gametest::AddSibling(m_vehicle, rt::ClassOf<Rigidbody>());
            m_level->set_GameState(LevelState::Building);
            ASSERT_TRUE(m_build->DropEntryAt(m_driver, 0, 0));
            PlayButton(Vector3{10, -3, 0}, LevelCommand::Play);
            MouseFrame(10.5f, -3, 0, true, true, false);
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building) << "the press alone starts nothing";
            MouseFrame(10.5f, -3, 0, false, true, false);
            MouseFrame(10.5f, -3, 0, false, false, true);
            EXPECT_EQ(m_level->get_GameState(), LevelState::Running);
            EXPECT_NE(m_level->get_ContraptionRunning(), nullptr);
            EXPECT_EQ(g_commands, std::vector<int32_t>{LevelCommand::Play}) << "one activation";
        });
}
} // namespace level_tests

namespace level_tests
{
// A building screen that wakes before the level has made its mode object still finds its panel and
// hands it the entries and itself.
TEST_F(LevelHudTest, ABuildingScreenWakingBeforeTheLevelsModeStillSetsItsPanelUp)
{
    Checked(
        [&]
        {
            auto* other = gametest::Create<PartSelectorPanel>();
            m_build->m_panel = other;
            LevelGameMode* mode = m_level->m_gameMode;
            m_level->m_gameMode = nullptr;
            m_build->Awake();
            m_level->m_gameMode = mode;
            EXPECT_EQ(other->m_controller, m_build);
            EXPECT_EQ(other->m_entries, m_build->m_entries);
            EXPECT_EQ(other->m_items->get_Count(), 2);
        });
}

// The intros' looks: the layout intro's pointer figure with its trail, the part copies flying from
// the panel to their cells (and in the stock intro into the panel), the effect of each placement.
// The game's main camera stands at z -10; the engine has no main camera of its own, so HUD points are
// world points. Effects finish before the next frame, so a pool's playing effects are those of the
// last frame.
class LevelIntroTest : public LevelHudTest
{
protected:
    void SetUp() override
    {
        LevelHudTest::SetUp();
        Override<Id::Vector3_INTERNAL_CALL_Slerp>([](Vector3* a, Vector3* b, float t, Vector3* out)
                                                  { *out = *a + (*b - *a) * t; });
        g_positions[gametest::NativeOf(g_eye)] = Vector3{0, 0, -10};
        m_data = gametest::Create<GameData>();
        GameBehaviour::s_gameData = m_data;
        m_effects = gametest::Create<EffectManager>();
        GameBehaviour::s_effectManager = m_effects;
        m_trail = gametest::Create<ParticleSystem>();
        m_placement = gametest::Create<ParticleSystem>();
        m_data->m_introTrailEffect = m_trail->get_gameObject();
        m_data->m_introPlacementEffect = m_placement->get_gameObject();
        m_figure = rt::NewObject<GameObject>(rt::StringNew(LevelManager::kIntroFigureName));
        gametest::Engine().particleDuration = 0.04f;
        gametest::Engine().deltaTime = 0.05f;
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        GameBehaviour::s_effectManager = nullptr;
        LevelHudTest::TearDown();
    }
    void IntroFrame()
    {
        gametest::Engine().gameTime += gametest::Engine().deltaTime;
        m_effects->Update();
        Frame();
    }
    int32_t Playing(ParticleSystem* prefab) { return m_effects->GetPool(prefab)->m_active->get_Count(); }
    // A visual child under the part, which the intros' copies show.
    static void GiveVisual(PartStockEntry* entry)
    {
        gametest::Place(gametest::Create<ResettableObject>(), "Visual", entry->m_part);
    }

    GameData* m_data = nullptr;
    EffectManager* m_effects = nullptr;
    ParticleSystem* m_trail = nullptr;
    ParticleSystem* m_placement = nullptr;
    GameObject* m_figure = nullptr;
};

TEST_F(LevelIntroTest, TheFigureLeavesATrailEveryEighthOfASecondOfBothFlights)
{
    Checked(
        [&]
        {
            m_level->LoadLayout(rt::NewObject<ContraptionDataset>());
            m_level->set_GameState(LevelState::LayoutIntro);
            std::vector<std::pair<int32_t, float>> trails;
            for (int i = 0; i < 200 && m_level->get_GameState() == LevelState::LayoutIntro; ++i)
            {
                IntroFrame();
                if (Playing(m_trail) > 0)
                    trails.push_back({m_level->m_introPhase, m_level->m_introTimer});
                if (m_level->m_introPhase == 1)
                {
                    EXPECT_EQ(WorldOf(m_figure), (Vector3{2.5f, -0.5f, 0.0f}))
                        << "the flight in ends at the grid's top right corner";
                }
            }
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            // (phase, intro time) of each trail: none while the figure waits at the grid, and the 0.05 s
            // counted after the last trail of the flight in carry over to the flight out.
            const std::pair<int32_t, float> expected[] = {{0, 0.15f}, {0, 0.30f}, {0, 0.45f}, {0, 0.60f},
                                                          {2, 0.10f}, {2, 0.25f}, {2, 0.40f}, {2, 0.55f}};
            ASSERT_EQ(trails.size(), std::size(expected));
            for (size_t i = 0; i < trails.size(); ++i)
            {
                EXPECT_EQ(trails[i].first, expected[i].first) << "trail " << i;
                EXPECT_NEAR(trails[i].second, expected[i].second, 1e-4f) << "trail " << i;
            }
        });
}

TEST_F(LevelIntroTest, ALayoutPartFliesFromItsPanelItemToItsCellAlongTheEasedCurve)
{
    Checked(
        [&]
        {
            GiveVisual(m_driver);
            auto* layout = rt::NewObject<ContraptionDataset>();
            layout->AddUnit(2, 2, 10, 0, 0, false);
            m_level->LoadLayout(layout);
            m_level->set_GameState(LevelState::LayoutIntro);
            for (int i = 0; i < 100 && m_level->m_layoutEntry == nullptr; ++i)
                IntroFrame();
            ASSERT_NE(m_level->m_layoutEntry, nullptr);
            GameObject* copy = m_level->m_movingCopy;
            ASSERT_TRUE(Object::op_Implicit(copy));
            // From the driver's item (10, 5) to cell (2, 2) through (5.2, 2.6), one unit before the
            // camera; the eased parameter is 0.125, 0.5 and 0.875 at 0.05, 0.1 and 0.15 s.
            const Vector3 expected[] = {
                {9.1f, 4.5265625f, -9.0f}, {5.2f, 2.6f, -9.0f}, {2.5375f, 2.065625f, -9.0f}};
            for (const Vector3& at : expected)
            {
                IntroFrame();
                const Vector3 p = WorldOf(copy);
                EXPECT_NEAR(p.x, at.x, 1e-4f) << m_level->m_introTimer;
                EXPECT_NEAR(p.y, at.y, 1e-4f) << m_level->m_introTimer;
                EXPECT_NEAR(p.z, at.z, 1e-4f) << m_level->m_introTimer;
            }
            // The part goes on once the flight's 0.2 s are over.
            for (int i = 0; i < 3 && m_level->m_layoutEntry != nullptr; ++i)
                IntroFrame();
            EXPECT_TRUE(Object::RtIsNull(copy)) << "the copy gives way to the placed part";
            EXPECT_EQ(m_level->m_movingCopy, nullptr);
            ASSERT_NE(m_vehicle->FindPartAt(2, 2), nullptr);
        });
}

TEST_F(LevelIntroTest, EachPlacedUnitGetsOnePlacementEffectInFrontOfItsCell)
{
    Checked(
        [&]
        {
            auto* layout = rt::NewObject<ContraptionDataset>();
            layout->AddUnit(2, 2, 10, 0, 0, false);
            layout->AddUnit(0, 0, 33, 0, 0, false);
            layout->AddUnit(-1, 0, 5, 0, 0, false);
            m_level->LoadLayout(layout);
            m_level->set_GameState(LevelState::LayoutIntro);
            std::vector<int32_t> placedBefore;
            for (int i = 0; i < 400 && m_level->get_GameState() == LevelState::LayoutIntro; ++i)
            {
                const int32_t parts = m_vehicle->get_Parts()->get_Count();
                IntroFrame();
                if (Playing(m_placement) > 0)
                {
                    placedBefore.push_back(parts);
                    EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), parts + 1) << "with its placement";
                    if (placedBefore.size() == 1)
                    {
                        EXPECT_EQ(gametest::Engine().lastClonePosition, (Vector3{-1.0f, 0.0f, -1.0f}))
                            << "the frame goes first: the driver is placed last";
                    }
                }
            }
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            EXPECT_EQ(placedBefore, (std::vector<int32_t>{0, 1})) << "the unstocked unit has none";
        });
}

TEST_F(LevelIntroTest, TheStockIntroPresentsAGrantInFrontOfTheCameraAndFliesItIntoItsPanelItem)
{
    Checked(
        [&]
        {
            GiveVisual(m_frame);
            m_data->m_stockIntroPresenter = gametest::Create<ResettableObject>()->get_gameObject();
            m_level->m_stockIntroLevel = true;
            auto* grant = rt::NewObject<PartStockEntry>();
            grant->m_part = m_frame->m_part;
            grant->m_limit = 3;
            m_build->m_extraEntries->Add(grant);
            m_level->OnPreviewFinished();
            ASSERT_EQ(m_level->get_GameState(), LevelState::StockIntro);
            IntroFrame();
            GameObject* root = m_level->m_demoRoot;
            ASSERT_TRUE(Object::op_Implicit(root));
            EXPECT_EQ(WorldOf(root), (Vector3{0, 0, -8})) << "two units before the camera";
            EXPECT_EQ(root->get_transform()->get_childCount(), 1) << "the presenter";
            for (int i = 0; i < 30 && m_level->get_DemoIndex() == -1; ++i)
                IntroFrame();
            ASSERT_EQ(m_level->get_DemoIndex(), 0);
            // In front of the camera until 0.75 s, then on the curve to the frame's item (12, 5): half
            // way through its 0.5 s (parameter 0.5 of C, C, (7.2, 4), (12, 5)) at (3.3, 1.9375).
            GameObject* copy = nullptr;
            bool sawMiddle = false;
            while (m_frame->m_limit == 2 && m_level->get_DemoTimer() < 2.0f)
            {
                IntroFrame();
                if (m_frame->m_limit != 2)
                    break;
                copy = m_level->m_movingCopy;
                ASSERT_TRUE(Object::op_Implicit(copy));
                const float t = m_level->get_DemoTimer();
                const Vector3 at = WorldOf(copy);
                if (t <= LevelManager::kDemoFlightStart)
                {
                    EXPECT_EQ(at, (Vector3{0, 0, -9})) << t;
                }
                else if (std::fabs(t - 1.0f) < 1e-3f)
                {
                    sawMiddle = true;
                    EXPECT_NEAR(at.x, 3.3f, 1e-3f);
                    EXPECT_NEAR(at.y, 1.9375f, 1e-3f);
                    EXPECT_NEAR(at.z, -9.0f, 1e-3f);
                }
            }
            EXPECT_TRUE(sawMiddle);
            EXPECT_EQ(m_frame->m_limit, 5) << "handed over at 1.25 s";
            EXPECT_TRUE(Object::RtIsNull(copy)) << "the copy goes with the hand-over";
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            EXPECT_TRUE(Object::RtIsNull(root)) << "the last grant ends the intro";
            EXPECT_EQ(m_level->m_demoRoot, nullptr);
        });
}
} // namespace level_tests

namespace level_tests
{
// Wide parts: a press on any cell a part covers takes that part; a part going on clears the rest of
// its footprint and, when it is one cell wide, the wide parts beside and below it.
TEST_F(LevelPointerTest, AWidePartIsTakenFromAnyCellItCoversAndClearsItsFootprint)
{
    Checked(
        [&]
        {
            m_build->m_touchMode = false;
            m_build->m_editor = true;
            BasePart* wide = PartTemplate(40);
            wide->m_gridMinX = -1;
            wide->m_gridMaxX = 1;
            PartStockEntry* wideEntry = m_build->AddEntry(wide, 1);
            ASSERT_TRUE(m_build->DropEntryAt(m_frame, -1, 0));
            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 1, 0));
            ASSERT_EQ(m_frame->get_Remaining(), 0);
            ASSERT_TRUE(m_build->DropEntryAt(wideEntry, 0, 0));
            EXPECT_EQ(m_vehicle->FindPartAt(-1, 0), nullptr);
            EXPECT_EQ(m_vehicle->FindPartAt(1, 0), nullptr);
            EXPECT_EQ(m_frame->get_Remaining(), 2) << "the covered cells' parts went back to the stock";
            EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 1);

            // Pressed on its right-hand cell, the wide part is dragged from its own cell.
            MouseFrame(1, 0, 0, true, true, false);
            MouseFrame(-2, 2, 0, false, true, false);
            ASSERT_TRUE(m_build->IsDragging());
            EXPECT_EQ(m_vehicle->FindPartAt(0, 0), nullptr);
            EXPECT_EQ(m_build->m_originX, 0);
            MouseFrame(-2, 2, 0, false, false, true);
            EXPECT_EQ(m_vehicle->FindPartAt(-2, 2)->m_partType, 40);
        });
}

TEST_F(LevelBuildTest, AOneCellPartClearsWidePartsBesideAndBelowItButAWideLinkPartStaysUnderALink)
{
    struct Case
    {
        int32_t wideType;
        int32_t wideX, wideY;
        int32_t newType;
        int32_t newX, newY;
        bool cleared;
    };
    const Case cases[] = {
        {32, -1, 0, 5, 0, 0, true}, {45, 1, 0, 5, 0, 0, true},    {45, 0, 0, 5, 2, 1, false},
        {45, 0, 0, 5, 0, 1, true},  {45, -1, 0, 30, 0, 0, false}, {32, -1, 0, 30, 0, 0, true},
        {32, 0, 1, 5, 0, 0, false}, {32, -2, 0, 5, 0, 0, false},
    };
    PartStockEntry* entries[50] = {};
    for (int32_t type : {32, 45, 30})
        entries[type] = m_build->AddEntry(PartTemplate(type), 1);
    entries[5] = m_frame;
    for (const Case& c : cases)
    {
        Checked(
            [&]
            {
                m_build->ClearContraption();
                ASSERT_TRUE(m_build->DropEntryAt(entries[c.wideType], c.wideX, c.wideY));
                ASSERT_TRUE(m_build->DropEntryAt(entries[c.newType], c.newX, c.newY));
                BasePart* there = m_vehicle->FindPartAt(c.wideX, c.wideY);
                EXPECT_EQ(there == nullptr, c.cleared)
                    << "wide " << c.wideType << " at (" << c.wideX << ", " << c.wideY << "), type "
                    << c.newType << " at (" << c.newX << ", " << c.newY << ")";
                EXPECT_EQ(entries[c.wideType]->get_Remaining(), c.cleared ? 1 : 0);
            });
    }
}

// A part taken from the grid goes back to its cell when its type is confirmed while the pick-up is
// pending; any confirmation ends the pick-up.
TEST_F(LevelPointerTest, AConfirmedTypePutsThePickedUpPartBackOnlyOnceAndOnlyForItsType)
{
    struct Case
    {
        int32_t confirmed;
        bool pickUp;
        bool placedBack;
    };
    // The building screen listens from its wake-up to its destruction.
    m_build->Awake();
    for (const Case c :
         {Case{5, true, true}, Case{10, true, false}, Case{0, true, false}, Case{5, false, false}})
    {
        Checked(
            [&]
            {
                m_build->ClearContraption();
                m_build->m_touchMode = false;
                m_build->m_editor = true;
                m_build->m_pendingPlace = false;
                ASSERT_TRUE(m_build->DropEntryAt(m_frame, 0, 0));
                if (c.pickUp)
                {
                    // Taken from (0, 0) and dropped on the masked cell: back to the stock.
                    MouseFrame(0, 0, 0, true, true, false);
                    MouseFrame(1, 1, 0, false, true, false);
                    ASSERT_TRUE(m_build->IsDragging());
                    MouseFrame(1, 1, 0, false, false, true);
                    ASSERT_EQ(m_vehicle->FindPartAt(0, 0), nullptr);
                }
                ASSERT_EQ(m_frame->get_Remaining(), c.pickUp ? 2 : 1);
                g_placed.clear();
                const PartVariantSelectedEvent event{c.confirmed, 0};
                EventManager::Send<PartVariantSelectedEvent>(event);
                EXPECT_EQ(g_placed.size(), c.placedBack ? 1u : 0u) << "confirmed " << c.confirmed;
                if (c.pickUp)
                {
                    EXPECT_EQ(m_vehicle->FindPartAt(0, 0) != nullptr, c.placedBack);
                    EXPECT_EQ(m_frame->get_Remaining(), c.placedBack ? 1 : 2);
                }
                EventManager::Send<PartVariantSelectedEvent>(event);
                EXPECT_EQ(g_placed.size(), c.placedBack ? 1u : 0u) << "a second confirmation placed again";
            });
    }
    m_build->OnDestroy();
}

// The building screen's edits sound through the game's audio manager: a tap that turns a part, a
// pick-up from the grid, a drop on a cell and a refused drop.
// A part picked up from the grid is dropped as the game data's variant it was (the entry's own part
// when the data has no such variant); GetPart counts the variants of a custom set from 1.
TEST_F(LevelPointerTest, APartMovedOnTheGridKeepsItsVariant)
{
    auto* data = gametest::Create<GameData>();
    BasePart* plain = PartTemplate(5);
    data->m_partPrefabs->Add(plain);
    auto* set = rt::NewObject<CustomPartSet>();
    set->m_partType = 5;
    for (int32_t n : {1, 2})
    {
        BasePart* variant = PartTemplate(5);
        variant->m_customPartIndex = n;
        set->m_variants->Add(variant);
    }
    data->m_customPartSets->Add(set);
    GameBehaviour::s_gameData = data;
    EXPECT_EQ(data->GetPart(5, 0), plain);
    EXPECT_EQ(data->GetPart(5, -1), plain);
    EXPECT_EQ(data->GetPart(5, 2), set->m_variants->get_Item(1));
    EXPECT_EQ(data->GetPart(5, 3), nullptr) << "past the set's two variants";
    EXPECT_EQ(data->GetPart(33, 1), nullptr) << "a type without a set";
    struct Case
    {
        int32_t picked;  // the variant of the part on the grid
        int32_t dropped; // the variant of the part placed by the drop
    } cases[] = {{2, 2}, {1, 1}, {0, 0}, {3, 0}};
    for (const Case& c : cases)
        Checked(
            [&]
            {
                SCOPED_TRACE(c.picked);
                m_build->ClearContraption();
                m_build->m_touchMode = false;
                m_build->m_editor = true;
                ASSERT_TRUE(m_build->DropEntryAt(m_frame, 0, 0));
                m_vehicle->FindPartAt(0, 0)->m_customPartIndex = c.picked;
                g_placed.clear();
                MouseFrame(0, 0, 0, true, true, false);
                MouseFrame(-1, 0, 0, false, true, false);
                ASSERT_TRUE(m_build->IsDragging());
                MouseFrame(-1, 0, 0, false, false, true);
                BasePart* moved = m_vehicle->FindPartAt(-1, 0);
                ASSERT_NE(moved, nullptr);
                EXPECT_EQ(moved->m_customPartIndex, c.dropped);
                ASSERT_EQ(g_placed.size(), 1u);
                EXPECT_EQ(g_placed[0].variantIndex, c.picked) << "the entry remembers the picked variant";
            });
    GameBehaviour::s_gameData = nullptr;
}

TEST_F(LevelPointerTest, TurningPickingUpDroppingAndARefusedDropEachPlayTheirSound)
{
    auto clip = []
    {
        static gametest::NativeObject natives[4];
        static int next = 0;
        auto* c = static_cast<AudioClip*>(rt::ObjectNew(rt::ClassOf<AudioClip>()));
        c->m_NativePtr = &natives[next++ % 4];
        return c;
    };
    auto* data = gametest::Create<GameData>();
    data->m_rotateSound = clip();
    data->m_pickUpSound = clip();
    data->m_dropSound = clip();
    data->m_refusalSound = clip();
    GameBehaviour::s_gameData = data;
    auto* audio = gametest::Create<AudioManager>();
    Singleton<AudioManager>::s_instance = audio;
    Checked(
        [&]
        {
            m_build->m_touchMode = false;
            m_build->m_editor = true;
            m_frame->m_part->m_tapAction = 1;
            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 0, 0));
            MouseFrame(0, 0, 0, true, true, false);
            MouseFrame(0, 0, 0, false, false, true);
            MouseFrame(0, 0, 0, true, true, false);
            MouseFrame(-1, 0, 0, false, true, false);
            MouseFrame(-1, 0, 0, false, false, true);
            MouseFrame(-1, 0, 0, true, true, false);
            MouseFrame(1, 1, 0, false, true, false);
            MouseFrame(1, 1, 0, false, false, true);
        });
    const std::vector<Object*> expected{data->m_dropSound, data->m_rotateSound, data->m_pickUpSound,
                                        data->m_dropSound, data->m_pickUpSound, data->m_refusalSound};
    std::vector<Object*> played;
    for (int32_t i = 0; audio->m_played != nullptr && i < audio->m_played->get_Count(); ++i)
        played.push_back(audio->m_played->get_Item(i));
    EXPECT_EQ(played, expected);
    Singleton<AudioManager>::s_instance = nullptr;
    GameBehaviour::s_gameData = nullptr;
}

// The running vehicle's parts get the level's feature when they name it.
TEST_F(LevelTest, APartNamingTheLevelFeatureGetsItSetUpWhenTheLevelStarts)
{
    Checked(
        [&]
        {
            BasePart* named = PartTemplate(5);
            named->m_features = rt::NewList<rt::String*>();
            named->m_features->Add(rt::StringNew(BasePart::kLevelFeatureKeyword));
            named->m_features->Add(rt::StringNew("Other"));
            BasePart* plain = PartTemplate(5);
            plain->m_features = rt::NewList<rt::String*>();
            plain->m_features->Add(rt::StringNew("Other"));
            // Outside a level nothing is added.
            GameBehaviour::s_levelController = nullptr;
            named->OnLevelStarted();
            EXPECT_EQ(named->GetComponent<LevelFeature>(), nullptr);
            GameBehaviour::s_levelController = m_level;
            named->OnLevelStarted();
            plain->OnLevelStarted();
            GameBehaviour::s_levelController = nullptr;
            LevelFeature* feature = named->GetComponent<LevelFeature>();
            ASSERT_NE(feature, nullptr);
            EXPECT_TRUE(feature->get_Initialized());
            EXPECT_EQ(plain->GetComponent<LevelFeature>(), nullptr);
        });
}
} // namespace level_tests

namespace level_tests
{
std::map<std::string, GameObject*> g_resources;

// The theme objects of the scene pick the theme sound; the flag of theme levels picks the third.
TEST_F(LevelTest, TheFirstThemeObjectOrTheThemeFlagPicksTheLoopingThemeSound)
{
    Override<Id::Resources_Load>(
        [](rt::String* path, rt::Object*) -> Object*
        {
            auto it = g_resources.find(rt::StringToUtf8(path));
            return it != g_resources.end() ? it->second : nullptr;
        });
    // The loop object is new under the level each time.
    Override<Id::Transform_Find>([](Transform*, rt::String*) -> Transform* { return nullptr; });
    Override<Id::Object_Internal_CloneSingleWithParent>(
        [](Object* original, Transform* parent, bool) -> Object*
        {
            auto* clone = rt::As<GameObject>(
                Object::Internal_InstantiateSingle(original, Vector3{}, Quaternion{0, 0, 0, 1}));
            gametest::NativeOf(clone)->parent =
                parent != nullptr ? rt::GCHandleNew(parent->get_gameObject()) : 0;
            return clone;
        });
    Override<Id::Transform_SetParent>([](Transform*, Transform*, bool) {});
    auto* audio = gametest::Create<AudioManager>();
    Singleton<AudioManager>::s_instance = audio;
    auto* data = gametest::Create<GameData>();
    GameBehaviour::s_gameData = data;
    data->m_themeSounds = rt::NewList<BundleAssetReference*>();
    g_resources.clear();
    for (int i = 0; i < 7; ++i)
    {
        const std::string name = "Theme sound " + std::to_string(i + 1);
        auto* prefab = gametest::Create<GameBehaviour>();
        prefab->get_gameObject()->set_name(rt::StringNew(name.c_str()));
        // The fifth has no audio source.
        if (i != 4)
            gametest::AddSibling(prefab, rt::ClassOf<AudioSource>());
        g_resources[name + ".prefab"] = prefab->get_gameObject();
        auto* reference = rt::NewObject<BundleAssetReference>();
        reference->set_AssetName(rt::StringNew(name.c_str()));
        data->m_themeSounds->Add(reference);
    }
    struct Case
    {
        std::vector<const char*> objects;
        bool themeLevel;
        const char* sound; // null: none
    };
    const Case cases[] = {
        {{}, false, nullptr},
        {{"Theme2", "Theme1"}, true, "Loop_Theme sound 1"},
        {{"Theme4", "Theme2"}, false, "Loop_Theme sound 2"},
        {{"Theme4"}, true, "Loop_Theme sound 3"},
        {{"Theme6", "Theme4"}, false, "Loop_Theme sound 4"},
        {{"Theme5"}, false, nullptr},
        {{"Theme8"}, false, "Loop_Theme sound 7"},
    };
    for (const Case& c : cases)
    {
        Checked(
            [&]
            {
                std::vector<GameObject*> objects;
                for (const char* name : c.objects)
                {
                    auto* object = gametest::Create<GameBehaviour>()->get_gameObject();
                    object->set_name(rt::StringNew(name));
                    objects.push_back(object);
                }
                m_level->m_themeLevel = c.themeLevel;
                m_level->m_themeSound = nullptr;
                m_level->StartThemeSound();
                if (c.sound == nullptr)
                    EXPECT_EQ(m_level->m_themeSound, nullptr) << c.objects.size();
                else
                {
                    ASSERT_NE(m_level->m_themeSound, nullptr) << c.sound;
                    EXPECT_EQ(rt::StringToUtf8(m_level->m_themeSound->get_name()), c.sound);
                    EXPECT_TRUE(m_level->m_themeSound->get_activeSelf()) << "started";
                }
                for (GameObject* object : objects)
                    gametest::Destroy(object);
            });
    }
    Singleton<AudioManager>::s_instance = nullptr;
    GameBehaviour::s_gameData = nullptr;
}
} // namespace level_tests

namespace level_tests
{
// Theme levels make the grid frame at set-up from its resources; it is what lets the level offer the
// fourth power-up. The frame's outline spans the larger side of the grid and sits on the grid's centre,
// half a cell to the right on grids of even width.
TEST_F(LevelTest, ThemeLevelsFrameTheirGridAndOnlyAFramedThemeLevelOffersTheFourthPowerUp)
{
    Override<Id::Resources_Load>(
        [](rt::String* path, rt::Object*) -> Object*
        {
            auto it = g_resources.find(rt::StringToUtf8(path));
            return it != g_resources.end() ? it->second : nullptr;
        });
    // A resource's copy is the resource object itself, with its components.
    Override<Id::Object_Internal_CloneSingle>([](Object* original) -> Object* { return original; });
    struct Case
    {
        const char* name;
        bool themeLevel, frame, frameComponent, view, viewCamera, outline;
        int32_t width, rows; // the grid the mode makes of the level's rows
        bool framed, done;
        float size;    // the outline's size (0: no outline)
        Vector3 at;    // the outline's position
    };
    const Vector3 spot{10.0f, 2.0f, 0.0f};
    GameObject* spotObject = gametest::Create<ConstructionSpot>()->get_gameObject();
    const Case cases[] = {
        {"not a theme level", false, true, true, true, true, true, 5, 3, false, false, 0.0f, {}},
        {"no frame prefab", true, false, true, true, true, true, 5, 3, false, false, 0.0f, {}},
        {"a prefab without the frame", true, true, false, true, true, true, 5, 3, false, false, 0.0f, {}},
        {"no view", true, true, true, false, true, true, 5, 3, true, true, 0.0f, {}},
        {"a view without its camera", true, true, true, true, false, true, 5, 3, true, false, 0.0f, {}},
        {"an odd grid", true, true, true, true, true, true, 5, 3, true, true, 3.5f, {10.0f, 3.0f, 0.0f}},
        {"an even grid", true, true, true, true, true, true, 4, 7, true, true, 4.5f, {10.5f, 5.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_resources.clear();
        auto* frameObject = gametest::Create<GameBehaviour>()->get_gameObject();
        LevelGridFrame* frame = nullptr;
        if (c.frameComponent)
            frame = rt::Cast<LevelGridFrame>(gametest::AddSibling(
                frameObject->GetComponent<GameBehaviour>(), rt::ClassOf<LevelGridFrame>()));
        if (c.frame)
            g_resources[LevelGridFrame::kFrameResource] = frameObject;
        g_resources[LevelGridFrame::kBackdropResource] = gametest::Create<GameBehaviour>()->get_gameObject();
        auto* view = gametest::Create<GameBehaviour>();
        if (c.viewCamera)
            gametest::AddSibling(view, rt::ClassOf<Camera>());
        if (c.view)
            g_resources[LevelGridFrame::kViewResource] = view->get_gameObject();
        auto* outline = gametest::Create<GridFrameOutline>();
        if (c.outline)
            g_resources[LevelGridFrame::kOutlineResource] = outline->get_gameObject();
        m_level->m_themeLevel = c.themeLevel;
        m_level->m_gridFrame = nullptr;
        // Rows of one cell in the column that makes the grid that wide.
        m_level->m_gridCells->Clear();
        for (int32_t row = 0; row < c.rows; ++row)
            m_level->m_gridCells->Add(1 << (c.width - 2));
        spotObject->get_transform()->set_position(spot);
        Checked(
            [&]
            {
                m_level->SetUpLevel();
                EXPECT_EQ(m_level->get_GridFrame() != nullptr, c.framed);
                EXPECT_EQ(m_level->get_GameModeData()->IsPowerUpPermitted(3), c.framed);
                if (c.framed)
                {
                    EXPECT_EQ(m_level->get_GridFrame(), frame);
                    EXPECT_EQ(frame->m_done, c.done);
                }
                if (c.size > 0.0f)
                {
                    EXPECT_FLOAT_EQ(outline->m_size, c.size);
                    EXPECT_FALSE(outline->m_autoSize);
                    EXPECT_EQ(rt::StringToUtf8(outline->get_gameObject()->get_name()),
                              LevelGridFrame::kOutlineName);
                    EXPECT_EQ(outline->get_transform()->get_position(), c.at);
                }
                else
                    EXPECT_TRUE(outline->m_autoSize) << "untouched";
                m_level->m_gameMode->Shutdown();
                m_level->OnDisable();
            });
    }
    g_resources.clear();
    m_level->m_themeLevel = false;
    InputListenerHub::s_event2 = nullptr;
}
} // namespace level_tests

namespace level_tests
{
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
    const Case cases[] = {
        {"start-up done", true, false, false, false, false, -1, 0},
        {"start-up done while busy", true, false, false, false, false, 3, 0},
        {"built from level data", true, true, false, false, false, -1, -1},
        {"no start-up, nothing busy", false, false, false, false, false, -1, 0},
        {"no start-up, busy bundle manager", false, false, true, false, false, 2, 2},
        {"no start-up, services up, bundles busy", false, false, true, true, false, 3, 3},
        {"no start-up, services and bundles ready", false, false, true, true, true, 3, 0},
    };
    const bool startupBefore = GameStartup::s_isDone;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_changes.clear();
        GameStartup::s_isDone = c.startupDone;
        LevelDataLoader::s_isLoading = c.loading;
        OnlineServicesManager::s_isStarted = c.servicesUp;
        AssetBundleManager::s_isReady = c.bundlesReady;
        AssetBundleManager::s_isBusy = c.busyFrames > 0;
        auto* level = gametest::Create<LevelManager>();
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
                LevelDataLoader::s_isLoading = false;
                EXPECT_EQ(pageDots() - before, c.withStartupPrefab ? 1 : 0)
                    << "the start-up prefab is brought in only before the start-up";
                for (int frame = 0; frame <= 4; ++frame)
                {
                    if (frame > 0)
                    {
                        AssetBundleManager::s_isBusy = frame < c.busyFrames;
                        gametest::StepCoroutines();
                    }
                    const bool due = c.setUpFrame >= 0 && frame >= c.setUpFrame;
                    EXPECT_EQ(setUps(), due ? 1 : 0) << "frame " << frame;
                    EXPECT_EQ(level->get_GameModeData() != nullptr, due) << "frame " << frame;
                }
            });
        if (level->m_gameMode != nullptr)
            level->m_gameMode->Shutdown();
        level->OnDisable();
        gametest::Destroy(level);
    }
    GameStartup::s_isDone = startupBefore;
    OnlineServicesManager::s_isStarted = false;
    AssetBundleManager::s_isReady = false;
    AssetBundleManager::s_isBusy = false;
    InputListenerHub::s_event2 = nullptr;
}
} // namespace level_tests

namespace level_tests
{
// The cake race's answers to state requests: a resume goes back to building from building or 10, to 20
// from 20, to the run from 21 without the goal, else the result or the run by the goal flag; a return to
// building counts only from a run (6) or its pause (9); the menu's build-again and next-race actions.
TEST_F(LevelTest, TheCakeRaceResolvesResumesCountsReturnsFromARunAndHandlesItsMenuActions)
{
    Checked(
        [&]
        {
            auto* mode = UseMode<CakeRaceMode>();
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
            EXPECT_EQ(mode->ResolveState(6, 1), 1);
            EXPECT_EQ(mode->m_retryCount, 1);
            EXPECT_EQ(mode->ResolveState(4, 1), 1);
            EXPECT_EQ(mode->m_retryCount, 1);
            EXPECT_EQ(mode->ResolveState(9, 1), 1);
            EXPECT_EQ(mode->m_retryCount, 2);
            EXPECT_EQ(mode->ResolveState(6, 22), 22);
            EXPECT_EQ(mode->ResolveState(22, 23), 23);
            CakeRaceHub::s_autoStartRace = false;
            EXPECT_TRUE(mode->HandleMenuAction(10));
            EXPECT_EQ(m_level->get_GameState(), 1);
            GameTime::SetPaused(true);
            EXPECT_TRUE(mode->HandleMenuAction(4));
            EXPECT_TRUE(CakeRaceHub::s_autoStartRace);
            EXPECT_EQ(m_level->get_GameState(), 0);
            EXPECT_FALSE(GameTime::get_IsPaused()) << "leaving the race unpauses";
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
            mode->ResolveState(6, 9);
            EXPECT_TRUE(ReplayRecording::get_IsPaused());
            EXPECT_EQ(m_level->get_ReplayFlag(), 1);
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
            ReplayRecording::s_hasLastRecording = false;
            mode->ResolveState(6, 1);
            EXPECT_FALSE(ReplayRecording::s_hasLastRecording) << "no recording, nothing kept";
            ReplayRecording::s_supported = false;
            ReplayRecording::s_hasLastRecording = false;
            CakeRaceHub::s_autoStartRace = false;
        });
}
} // namespace level_tests

namespace level_tests
{
// A restart of a theme level keeps where its flagged objects stood, and the reloaded level's first
// set-up puts its flagged objects there in the same order; an ordinary level's restart keeps nothing.
TEST_F(LevelTest, ARestartOfAThemeLevelKeepsTheFlaggedPositionsForTheNextSetUp)
{
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    gametest::Create<InputLockRegistry>();
    gametest::Create<SceneLoader>()->Awake();
    auto keepAt = [](Vector3 at, bool keep)
    {
        auto* object = gametest::Create<KeepPositionObject>();
        object->m_keep = keep;
        object->get_transform()->set_position(at);
        return object;
    };
    KeepPositionObject* first = keepAt(Vector3{1, 2, 0}, true);
    keepAt(Vector3{9, 9, 0}, false);
    KeepPositionObject* second = keepAt(Vector3{3, 4, 0}, true);
    Checked(
        [&]
        {
            KeepPositionObject::s_keptPositions = nullptr;
            UseMode<RecordingMode>();
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Restart});
            EXPECT_EQ(KeepPositionObject::s_keptPositions, nullptr) << "an ordinary level keeps nothing";

            m_level->m_themeLevel = true;
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Restart});
            ASSERT_NE(KeepPositionObject::s_keptPositions, nullptr);
            EXPECT_EQ(KeepPositionObject::s_keptPositions->get_Count(), 2) << "the flagged ones";
            m_level->m_gameMode->Shutdown();

            // The reloaded level: its flagged objects start at their scene places.
            first->get_transform()->set_position(Vector3{0, 0, 0});
            second->get_transform()->set_position(Vector3{0, 0, 0});
            UseMode<DefaultLevelMode>()->SetUpFirst();
            EXPECT_EQ(first->get_transform()->get_position().x, 1.0f);
            EXPECT_EQ(second->get_transform()->get_position().y, 4.0f);
            EXPECT_EQ(KeepPositionObject::s_keptPositions, nullptr) << "a set-up uses the list once";
        });
    Singleton<GameSession>::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
    InputLockRegistry::s_instance = nullptr;
}

// Parts that count their presses, of the two kinds the activation commands look for.
struct CountingTether : TetheredPart
{
    int32_t m_presses;
    void OnPressOverride() { ++m_presses; }
};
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
            .field("m_presses", &CountingTether::m_presses)
            .method<&CountingTether::OnPressOverride>("OnPress", V);
        rt::ClassBuilder<CountingGrapple, GrapplePart>(image, "GameTests", "CountingGrapple")
            .field("m_presses", &CountingGrapple::m_presses)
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
            gametest::Place(key, "Key", running);
            CountingTether* tethers[] = {gametest::Create<CountingTether>(),
                                         gametest::Create<CountingTether>()};
            gametest::Place(tethers[0], "TetherA", running);
            gametest::Place(tethers[1], "TetherB", running);
            mode->set_ContraptionRunning(running);

            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PressTethered});
            EXPECT_EQ(tethers[0]->m_presses + tethers[1]->m_presses, 2) << "every tether";
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PressGrapple});
            EXPECT_EQ(key->m_presses, 1) << "no grapple: the key part";

            CountingGrapple* grapples[] = {gametest::Create<CountingGrapple>(),
                                           gametest::Create<CountingGrapple>()};
            gametest::Place(grapples[0], "GrappleA", running);
            gametest::Place(grapples[1], "GrappleB", running);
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
    auto* audio = gametest::Create<AudioManager>();
    Singleton<AudioManager>::s_instance = audio;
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
            for (int32_t given = 0; given < 3; ++given)
            {
                for (auto member : members)
                    sounds->*member = nullptr;
                sounds->*members[given] = gametest::Create<AudioSource>()->get_gameObject();
                for (const auto& c : cases)
                {
                    const int32_t before = audio->get_SpawnedOneShotCount();
                    m_level->set_GameState(c.state);
                    EventManager::Send<UICommandEvent>(UICommandEvent{c.command});
                    EXPECT_EQ(audio->get_SpawnedOneShotCount() - before, c.sound == given ? 1 : 0)
                        << "sound " << given << ", command " << c.command;
                }
            }

            // The close over a completed level: without a target, then with one.
            m_level->set_Completed(true);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::CloseHint});
            EXPECT_EQ(m_level->get_GameState(), LevelState::Completed);
            auto* target = gametest::Create<LevelCompletionTarget>();
            camera->m_completionTarget = target;
            m_level->set_Completed(false);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::CloseHint});
            EXPECT_FALSE(target->get_Completed()) << "an unfinished level";
            m_level->set_Completed(true);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::CloseHint});
            EXPECT_TRUE(target->get_Completed());
        });
    LevelCameraLink::s_controller = nullptr;
    GameBehaviour::s_gameData = nullptr;
    Singleton<AudioManager>::s_instance = nullptr;
}
} // namespace level_tests

namespace level_tests
{
// A saved area belongs to its scene: building there switches on the props standing inside it (edges
// included) and forgets the scene, so the next building phase switches nothing; another scene's area
// switches nothing.
TEST_F(LevelTest, BuildingInTheSavedSceneSwitchesOnThePropsInsideTheAreaOnce)
{
    DefaultLevelMode* mode = UseMode<DefaultLevelMode>();
    auto propAt = [](Vector3 at)
    {
        auto* prop = gametest::Create<PropController>();
        prop->get_transform()->set_position(at);
        prop->SetActiveState(false);
        return prop;
    };
    Checked(
        [&]
        {
            gametest::Engine().activeScene = "Level_1";
            PropController* inside = propAt(Vector3{2, 3, 0});
            PropController* corner = propAt(Vector3{4, 5, 0});
            PropController* outside = propAt(Vector3{4.5f, 3, 0});
            DefaultLevelMode::SaveArea(1, 1, 3, 4);
            gametest::Engine().activeScene = "Level_2";
            mode->ResolveState(LevelState::Running, LevelState::Building);
            EXPECT_FALSE(inside->get_IsActive()) << "another scene";

            gametest::Engine().activeScene = "Level_1";
            mode->ResolveState(LevelState::Running, LevelState::Building);
            EXPECT_TRUE(inside->get_IsActive());
            EXPECT_TRUE(corner->get_IsActive());
            EXPECT_FALSE(outside->get_IsActive());
            inside->SetActiveState(false);
            mode->ResolveState(LevelState::Running, LevelState::Building);
            EXPECT_FALSE(inside->get_IsActive()) << "the area is used once";
        });
    gametest::Engine().activeScene = "Start";
}
} // namespace level_tests

namespace level_tests
{
// A part button that counts its presses.
struct CountingPartButton : PartButton
{
    int32_t m_presses;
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
            .field("m_presses", &CountingPartButton::m_presses)
            .method<&CountingPartButton::OnRefreshOverride>("OnRefresh",
                                                            rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    }
    UseMode<RecordingMode>();
    m_level->m_gameMode->Shutdown();
    auto* menu = gametest::Create<InGameMenu>();
    menu->m_hudPanel = gametest::Create<LevelHudPanel>();
    m_level->m_inGameMenu = menu;
    const bool enabled[] = {true, false, true, true};
    std::vector<CountingPartButton*> buttons;
    for (bool on : enabled)
    {
        buttons.push_back(gametest::Create<CountingPartButton>());
        buttons.back()->m_partsEnabled = on;
    }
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
