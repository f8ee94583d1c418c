// The 2D step over one scene: 500 dynamic unit boxes in rows above 50 static ground boxes, and 20
// kinematic trigger boxes moving sideways through the pile. Each iteration builds the scene, runs 500
// fixed steps and tears it down; only the steps are timed.
//   Step2D_Engine   Physics2DManager::Step through its player-loop slot (Box2D step, trigger pairs,
//                   write-back to Transforms, collision and trigger dispatch)
//   Step2D_BareBox2D the same bodies (the static boxes on one ground body) in a b2World of their own,
//                   b2World::Step only, no listener and no filter
//   Step2D_EngineWorldOnly the engine's world stepped by b2World::Step alone (listener and filter
//                   installed): the share of the bridge's work after the step is Engine minus this
//   Step2D_TriggerPairs the trigger-pair search alone, after each b2World::Step of the engine's world
// Goals: Engine / BareBox2D <= 1.2; TriggerPairs <= 10% of Engine.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2DClasses.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/player/PlayerLoop.h"
#include "engine/player/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"

namespace
{
constexpr int kDynamic = 500;
constexpr int kStatic = 50;
constexpr int kTriggers = 20;
constexpr int kSteps = 500;
constexpr float kDt = 0.02f;

void StartEngine2D()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    PreInitializeEngine();
    EngineCoreStart start;
    start.registerClasses = []
    {
        RegisterObjectModelClassCallbacks();
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterTimeManagerClassCallbacks();
        RegisterPhysics2DClassCallbacks();
    };
    start.registerModules = []
    {
        RegisterPhysics2DModule();
        GetEngineInitCallbacks().initialize.Invoke();
    };
    StartEngineCore(start);
    BuildEngineClassTables();
    TimeManager* time = CreateObjectOfClass<TimeManager>();
    time->Reset();
    time->SetFixedDeltaTime(kDt);
    SetManagerPtrInContext(kTimeManager, time);
    Physics2DSettings* settings = CreateObjectOfClass<Physics2DSettings>();
    settings->Reset();
    SetManagerPtrInContext(kPhysics2DSettings, settings);
    settings->AfterLoad(0);
}

double AwakeBodies(b2World& world)
{
    int n = 0;
    for (b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
        n += b->GetType() == b2_dynamicBody && b->IsAwake() ? 1 : 0;
    return n;
}

struct Placement
{
    float x, y;
};
Placement DynamicAt(int i)
{
    return {-25.0f + 1.1f * static_cast<float>(i % 45), 2.0f + 1.1f * static_cast<float>(i / 45)};
}
Placement StaticAt(int i)
{
    return {-27.5f + 1.1f * static_cast<float>(i), 0.0f};
}
Placement TriggerAt(int i)
{
    return {-30.0f - 3.0f * static_cast<float>(i % 5), 1.5f + 2.5f * static_cast<float>(i / 5)};
}

const char* const kBody[] = {"Transform", "Rigidbody2D", "BoxCollider2D", nullptr};
const char* const kGround[] = {"Transform", "BoxCollider2D", nullptr};

struct EngineScene
{
    std::vector<GameObject*> objects;
    EngineScene()
    {
        for (int i = 0; i < kStatic; ++i)
            Add(kGround, StaticAt(i));
        for (int i = 0; i < kDynamic; ++i)
            Add(kBody, DynamicAt(i));
        for (int i = 0; i < kTriggers; ++i)
        {
            GameObject* go = Add(kBody, TriggerAt(i));
            go->QueryComponent<Rigidbody2D>()->SetIsKinematic(true);
            go->QueryComponent<BoxCollider2D>()->SetIsTrigger(true);
            go->QueryComponent<Rigidbody2D>()->GetBody()->SetLinearVelocity(b2Vec2(6, 0));
        }
    }
    ~EngineScene()
    {
        for (GameObject* go : objects)
            DestroyObject(go);
    }
    GameObject* Add(const char* const* components, Placement at)
    {
        GameObject* go = CreateGameObject("Box", components);
        go->GetTransform()->SetPosition(Vector3f(at.x, at.y, 0));
        objects.push_back(go);
        return go;
    }
};

void Step2D_Engine(benchmark::State& state)
{
    StartEngine2D();
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            EngineScene scene;
            state.ResumeTiming();
            for (int s = 0; s < kSteps; ++s)
                CallPlayerLoopHook(kPhysics2DStepSlot);
            state.PauseTiming();
            state.counters["awake"] = AwakeBodies(*GetPhysics2DWorld()->GetB2World());
        }
        state.ResumeTiming();
    }
}
BENCHMARK(Step2D_Engine)->Unit(benchmark::kMillisecond);

void Step2D_BareBox2D(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            b2World world(b2Vec2(0.0f, -9.81f));
            b2PolygonShape box;
            box.SetAsBox(0.5f, 0.5f);
            auto add = [&](b2BodyType type, Placement at, bool sensor)
            {
                b2BodyDef def;
                def.type = type;
                def.position.Set(at.x, at.y);
                def.angularDamping = 0.05f;
                b2Body* body = world.CreateBody(&def);
                b2FixtureDef fixture;
                fixture.shape = &box;
                fixture.density = 1.0f;
                fixture.friction = 0.4f;
                fixture.isSensor = sensor;
                body->CreateFixture(&fixture);
                return body;
            };
            // The static boxes share one ground body, as colliders without a rigid body do in the engine.
            b2BodyDef groundDef;
            b2Body* ground = world.CreateBody(&groundDef);
            for (int i = 0; i < kStatic; ++i)
            {
                b2PolygonShape part;
                part.SetAsBox(0.5f, 0.5f, b2Vec2(StaticAt(i).x, StaticAt(i).y), 0.0f);
                b2FixtureDef fixture;
                fixture.shape = &part;
                fixture.friction = 0.4f;
                ground->CreateFixture(&fixture);
            }
            for (int i = 0; i < kDynamic; ++i)
                add(b2_dynamicBody, DynamicAt(i), false);
            for (int i = 0; i < kTriggers; ++i)
                add(b2_kinematicBody, TriggerAt(i), true)->SetLinearVelocity(b2Vec2(6, 0));
            state.ResumeTiming();
            for (int s = 0; s < kSteps; ++s)
                world.Step(kDt, 8, 3);
            state.PauseTiming();
            state.counters["awake"] = AwakeBodies(world);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(Step2D_BareBox2D)->Unit(benchmark::kMillisecond);

// The engine's world stepped by Box2D alone (listener and filter still installed): what the scene itself
// costs Box2D, apart from the bridge's work after the step.
void Step2D_EngineWorldOnly(benchmark::State& state)
{
    StartEngine2D();
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            EngineScene scene;
            b2World* world = GetPhysics2DWorld()->GetB2World();
            state.ResumeTiming();
            for (int s = 0; s < kSteps; ++s)
                world->Step(kDt, 8, 3);
            state.PauseTiming();
            GetPhysics2DWorld()->GetListener().DispatchCallbacks();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(Step2D_EngineWorldOnly)->Unit(benchmark::kMillisecond);

void Step2D_TriggerPairs(benchmark::State& state)
{
    StartEngine2D();
    for (auto _ : state)
    {
        EngineScene scene;
        Physics2DWorld* holder = GetPhysics2DWorld();
        double seconds = 0;
        for (int s = 0; s < kSteps; ++s)
        {
            holder->GetB2World()->Step(kDt, 8, 3);
            const auto t0 = std::chrono::steady_clock::now();
            holder->GetSensorPairs().Update(*holder->GetB2World(), holder->GetListener());
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        holder->GetSensorPairs().Clear();
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(Step2D_TriggerPairs)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
