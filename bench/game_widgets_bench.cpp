// The level's force parts for 500 fixed steps of 50 weightless vehicle parts standing in a force area and
// a running wind fan: through ForceArea::FixedUpdate and WindFan::FixedUpdate (the scripts' fixed
// updates) and the player's physics step, against a hand-written loop that gives the same bodies the
// same two forces (and the parts the same outside air velocity) through the physics kit, then steps the
// same physics. Both sides report the summed height of the bodies, so a drift shows. Goal: at most 1.2
// times. Each measured run starts from fresh bodies (made outside the measure).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/player/PlayerLoop.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/EventManager.h"
#include "game/level/parts/ForceArea.h"
#include "game/level/parts/WindFan.h"
#include "game/ui/GameConfiguration.h"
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

struct Setup
{
    Setup()
    {
        gamebench::EngineStart start;
        start.physics = true;
        gamebench::StartEngine(start);
        SetPlayerServices(&g_clock);
        GameConfiguration::s_isReady = true;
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
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
