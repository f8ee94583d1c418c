// The level's force parts for 500 fixed steps of 50 weightless vehicle parts standing in a force area and
// a running wind fan: through ForceArea::FixedUpdate and WindFan::FixedUpdate (the scripts' fixed
// updates) and the player's physics step, against a hand-written loop that gives the same bodies the
// same two forces (and the parts the same outside air velocity) through the physics kit, then steps the
// same physics. Both sides report the summed height of the bodies, so a drift shows. Goal: at most 1.2
// times. Each measured run starts from fresh bodies (made outside the measure).
// The input manager: InputLockRegistry::Update for 4 held pointers over 200 widgets on 3 modal layers
// (the top layer's widgets in front, the others behind and filtered out by depth), against a
// hand-written loop that casts the same 4 rays through the GUI camera and applies the same depth filter.
// Goal: at most 1.3 times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraClasses.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/level/parts/ForceArea.h"
#include "game/level/parts/WindFan.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/ModalLayer.h"
#include "game/ui/UIElement.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace
{
namespace TE = TorvoEngine;
using TE::Vector3;

constexpr int32_t kSteps = 500;
constexpr int32_t kBodies = 50;
const Vector3 kTarget{0.0f, 8.0f, 0.0f};
constexpr float kStrength = 0.5f;
constexpr float kFanSpeed = 12.0f;

Object* NativeOf(TE::Object* wrapper)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
}

game_test::RunClock g_clock;

// Four fingers held on the glass at fixed pixels of a 750 x 1334 screen; the mouse is never used.
constexpr int32_t kFingers = 4;
TE::Touch g_touches[kFingers];

void BenchScreenSize(int32_t& width, int32_t& height)
{
    width = 750;
    height = 1334;
}

void RegisterBenchTouches()
{
    namespace icall = TE::icall;
    icall::Register<icall::Id::Input_get_touchCount>([]() -> int32_t { return kFingers; });
    icall::Register<icall::Id::Input_INTERNAL_CALL_GetTouch>([](int32_t index, TE::Touch* out)
                                                             { *out = g_touches[index % kFingers]; });
    icall::Register<icall::Id::Input_GetMouseButton>([](int32_t) { return false; });
    icall::Register<icall::Id::Input_GetMouseButtonDown>([](int32_t) { return false; });
    icall::Register<icall::Id::Input_GetMouseButtonUp>([](int32_t) { return false; });
}

struct Setup
{
    Setup()
    {
        gamebench::EngineStart start;
        start.physics = true;
        start.registerClasses = &RegisterCameraClassCallbacks;
        start.afterRuntime = &RegisterBenchTouches;
        gamebench::StartEngine(start);
        SetPlayerServices(&g_clock);
        GameConfiguration::s_isReady = true;
        GetCameraServices().getScreenSize = &BenchScreenSize;
    }
};

struct Scene
{
    TE::GameObject* root = nullptr;
    ForceArea* area = nullptr;
    WindFan* fan = nullptr;
    std::vector<TE::Rigidbody*> bodies;
    std::vector<BasePart*> parts;
};

// The area and the fan over a 10 x 5 block of parts; with `scripted`, their components push.
Scene MakeScene(bool scripted)
{
    Scene scene;
    scene.root = rt::NewObject<TE::GameObject>(RT_STR("Scene"));
    TE::GameObject* areaObject = rt::NewObject<TE::GameObject>(RT_STR("Area"));
    areaObject->get_transform()->set_parent(scene.root->get_transform());
    auto* areaBox = areaObject->AddComponent<TE::BoxCollider>();
    areaBox->set_size(Vector3{40, 4000, 4});
    areaBox->set_isTrigger(true);
    TE::GameObject* fanObject = rt::NewObject<TE::GameObject>(RT_STR("Fan"));
    fanObject->get_transform()->set_parent(scene.root->get_transform());
    fanObject->get_transform()->set_position(Vector3{0, -1, 0});
    auto* fanBox = fanObject->AddComponent<TE::BoxCollider>();
    fanBox->set_size(Vector3{30, 4000, 4});
    fanBox->set_center(Vector3{0, 2000, 0});
    fanBox->set_isTrigger(true);
    if (scripted)
    {
        scene.area = areaObject->AddComponent<ForceArea>();
        scene.area->m_target = kTarget;
        scene.area->m_strength = kStrength;
        scene.fan = fanObject->AddComponent<WindFan>();
        scene.fan->m_maxSpeed = kFanSpeed;
        scene.fan->m_alwaysOn = true;
    }
    for (int32_t i = 0; i < kBodies; ++i)
    {
        TE::GameObject* go = rt::NewObject<TE::GameObject>(RT_STR("Part"));
        go->get_transform()->set_parent(scene.root->get_transform());
        go->get_transform()->set_position(
            Vector3{static_cast<float>(i % 10) * 1.5f - 7.0f, static_cast<float>(i / 10) * 1.5f, 0});
        go->AddComponent<TE::BoxCollider>();
        auto* body = go->AddComponent<TE::Rigidbody>();
        body->set_useGravity(false);
        scene.bodies.push_back(body);
        scene.parts.push_back(go->AddComponent<BasePart>());
    }
    if (scripted)
    {
        // Ready, then running: the fan at full speed at once, the area pushing.
        game_test::StepScriptsAndPhysics(g_clock);
        GetBehaviourManager().Run();
        EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{WindFan::kRunningState, 0});
        scene.fan->m_speed = kFanSpeed;
        scene.fan->m_phase = WindFan::kRunning;
    }
    return scene;
}

void Finish(benchmark::State& state, Scene& scene)
{
    float height = 0.0f;
    for (TE::Rigidbody* body : scene.bodies)
        height += body->get_position().y;
    state.counters["height"] = height;
    if (Object* native = NativeOf(scene.root))
        DestroyObject(native);
    game_test::StepScriptsAndPhysics(g_clock);
}

void BM_ForcePartsThroughTheGame(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        EventManager::ListenerHolder<GameStateChangedEvent>::m_handler = nullptr;
        Scene scene = MakeScene(true);
        state.ResumeTiming();
        for (int32_t step = 0; step < kSteps; ++step)
            game_test::StepScriptsAndPhysics(g_clock);
        state.PauseTiming();
        Finish(state, scene);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ForcePartsThroughTheGame)->Unit(benchmark::kMillisecond);

// The same two forces by hand: the area's pull towards its target and the fan's push up its axis (both
// curves absent: full strength along and across), and the parts' outside air velocity.
void BM_SameForcesByHand(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Scene scene = MakeScene(false);
        state.ResumeTiming();
        const Vector3 pull = (kTarget - Vector3{0, 0, 0}) * kStrength;
        const Vector3 air = pull.get_normalized() * (4.0f * kStrength);
        const Vector3 push = Vector3{0, 1, 0} * kFanSpeed;
        for (int32_t step = 0; step < kSteps; ++step)
        {
            g_clock.Advance();
            for (int32_t i = 0; i < kBodies; ++i)
            {
                scene.bodies[static_cast<size_t>(i)]->AddForce(pull, TE::ForceMode::Force);
                scene.parts[static_cast<size_t>(i)]->set_EnvironmentVelocity(air);
            }
            for (TE::Rigidbody* body : scene.bodies)
                body->AddForce(push, TE::ForceMode::Force);
            GetFixedBehaviourManager().Run();
            CallPlayerLoopHook(game_test::kSimulateSlot);
            GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
        }
        state.PauseTiming();
        Finish(state, scene);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SameForcesByHand)->Unit(benchmark::kMillisecond);
// ---- the input manager

constexpr int32_t kWidgets = 200;
constexpr int32_t kLayers = 3;
constexpr int32_t kFrames = 1000;

struct WidgetScene
{
    TE::GameObject* root = nullptr;
    TE::Camera* camera = nullptr;
    InputLockRegistry* registry = nullptr;
};

// The camera at z = -20 (orthographic, size 10), three layers of widgets over the same 10 x 7 grid (the
// last layer pushed is in front), the registry and the fingers on four widgets of the grid.
WidgetScene MakeWidgetScene()
{
    WidgetScene scene;
    scene.root = rt::NewObject<TE::GameObject>(RT_STR("Widgets"));
    TE::GameObject* eye = rt::NewObject<TE::GameObject>(RT_STR("Main Camera"));
    eye->get_transform()->set_parent(scene.root->get_transform());
    eye->set_tag(RT_STR("MainCamera"));
    eye->get_transform()->set_position(Vector3{0, 0, -20});
    scene.camera = eye->AddComponent<TE::Camera>();
    scene.camera->set_orthographic(true);
    scene.camera->set_orthographicSize(10.0f);
    GameBehaviour::s_mainCamera = nullptr;
    GameBehaviour::s_currentCamera = nullptr;
    TE::GameObject* input = rt::NewObject<TE::GameObject>(RT_STR("Input"));
    input->get_transform()->set_parent(scene.root->get_transform());
    scene.registry = input->AddComponent<InputLockRegistry>();
    for (int32_t layer = 0; layer < kLayers; ++layer)
    {
        TE::GameObject* layerObject = rt::NewObject<TE::GameObject>(RT_STR("Layer"));
        layerObject->get_transform()->set_parent(scene.root->get_transform());
        const int32_t first = layer * kWidgets / kLayers, last = (layer + 1) * kWidgets / kLayers;
        for (int32_t i = first; i < last; ++i)
        {
            const int32_t cell = i - first;
            TE::GameObject* widget = rt::NewObject<TE::GameObject>(RT_STR("Widget"));
            widget->get_transform()->set_parent(layerObject->get_transform());
            widget->get_transform()->set_localPosition(Vector3{
                static_cast<float>(cell % 10) * 1.4f - 6.3f, static_cast<float>(cell / 10) * 1.4f - 4.2f, 0});
            widget->AddComponent<TE::BoxCollider>();
            widget->AddComponent<UIElement>();
        }
        layerObject->AddComponent<ModalLayer>(); // enabled: pushed in front of the layers before it
    }
    // Each finger over a widget cell (pixels: 66.7 a unit on this screen, the centre at 375, 667).
    const float cells[kFingers][2] = {{-6.3f, -4.2f}, {0.7f, 0.0f}, {2.1f, 2.8f}, {4.9f, -2.8f}};
    for (int32_t f = 0; f < kFingers; ++f)
    {
        g_touches[f] = TE::Touch{};
        g_touches[f].m_FingerId = f;
        g_touches[f].m_Position = TE::Vector2{375.0f + cells[f][0] * 66.7f, 667.0f + cells[f][1] * 66.7f};
        g_touches[f].m_Phase = TE::TouchPhase::Stationary;
    }
    game_test::StepScriptsAndPhysics(g_clock);
    return scene;
}

void FinishWidgets(benchmark::State& state, WidgetScene& scene, int32_t hits)
{
    state.counters["hits"] = static_cast<double>(hits);
    if (Object* native = NativeOf(scene.root))
        DestroyObject(native);
    InputLockRegistry::s_instance = nullptr;
    GameBehaviour::s_mainCamera = nullptr;
    GameBehaviour::s_currentCamera = nullptr;
    game_test::StepScriptsAndPhysics(g_clock);
}

void BM_InputManagerFrames(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        WidgetScene scene = MakeWidgetScene();
        state.ResumeTiming();
        for (int32_t frame = 0; frame < kFrames; ++frame)
            scene.registry->Update();
        state.PauseTiming();
        int32_t hits = 0;
        for (int32_t f = 0; f < kFingers; ++f)
            hits += TE::Object::op_Implicit(scene.registry->m_targets->get_Item(f)->hitObject) ? 1 : 0;
        FinishWidgets(state, scene, hits);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InputManagerFrames)->Unit(benchmark::kMillisecond);

// The same per-frame work by hand: each finger's ray through the camera, the widget hit, the depth filter.
void BM_SameRaysByHand(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        WidgetScene scene = MakeWidgetScene();
        const float maxZ = scene.registry->m_maxWidgetZ;
        const int32_t mask = 1 << scene.camera->get_gameObject()->get_layer();
        TE::GameObject* hitObjects[kFingers] = {};
        state.ResumeTiming();
        for (int32_t frame = 0; frame < kFrames; ++frame)
            for (int32_t f = 0; f < kFingers; ++f)
            {
                hitObjects[f] = nullptr;
                const TE::Vector2 at = g_touches[f].m_Position;
                TE::RaycastHit hit{};
                if (!TE::Physics::Raycast(scene.camera->ScreenPointToRay(Vector3{at.x, at.y, 0}), hit,
                                          InputLockRegistry::kRayLength, mask))
                    continue;
                TE::Collider* collider = hit.get_collider();
                UIElement* widget = collider->GetComponent<UIElement>();
                if (TE::Object::op_Implicit(widget) && widget->get_transform()->get_position().z <= maxZ)
                    hitObjects[f] = widget->get_gameObject();
            }
        state.PauseTiming();
        int32_t hits = 0;
        for (TE::GameObject* o : hitObjects)
            hits += o != nullptr ? 1 : 0;
        FinishWidgets(state, scene, hits);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SameRaysByHand)->Unit(benchmark::kMillisecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
