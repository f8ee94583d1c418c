// The explosion over 200 bodies: the level's explosive prop (no vehicle; the level's audio manager, game
// data and effect pool are there, with no sound or effect to play) finds the colliders in its blast with OverlapSphere, the body owning each (the collider's
// object or an ancestor with a rigid body), that body's share (one over its colliders) and pushes it with
// force * share / max(d, 1)^1.5, scaled for bodies under 0.4 of mass; the reference does the same with
// a hand-written loop over the OverlapSphere answer (the collider's attached body, one collider a body).
// Both sides are checked to give every body the same velocity change. Goal: at most 1.3 times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/shaders/Material.h"
#include "game/audio/AudioManager.h"
#include "game/flow/EffectManager.h"
#include "game/level/props/ExplosiveLevelProp.h"
#include "game/ui/GameData.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

constexpr int kBodies = 200;
constexpr float kForce = 40.0f;
constexpr float kRadius = 40.0f;

struct Scene
{
    std::vector<uint32_t> bodies;
    uint32_t prop = 0;
};
Scene* g_scene = nullptr;

ExplosiveLevelProp* Prop()
{
    return gamebench::Held<ExplosiveLevelProp>(g_scene->prop);
}

TE::Rigidbody* Body(int i)
{
    return gamebench::Held<TE::Rigidbody>(g_scene->bodies[i]);
}

void StillBodies()
{
    for (int i = 0; i < kBodies; ++i)
        Body(i)->set_velocity(TE::Vector3{});
}

// The hand-written blast: the same rule over the same query.
void HandWrittenBlast(TE::Vector3 at)
{
    rt::Array<TE::Collider*>* colliders = TE::Physics::OverlapSphere(at, kRadius);
    for (int32_t i = 0; colliders != nullptr && i < colliders->Length(); ++i)
    {
        TE::Rigidbody* body = (*colliders)[i]->get_attachedRigidbody();
        if (body == nullptr)
            continue;
        const TE::Vector3 v = body->get_transform()->get_position() - at;
        const float d = std::max(v.get_magnitude(), 1.0f);
        const float mass = body->get_mass();
        float f = kForce / std::pow(d, 1.5f);
        if (mass < 0.1f)
            f *= mass;
        else if (mass < 0.4f)
            f *= mass / 0.4f;
        body->AddForce(v.get_normalized() * f, TE::ForceMode::Impulse);
    }
}

void BM_GameExplosion(benchmark::State& state)
{
    ExplosiveLevelProp* prop = Prop();
    for (auto _ : state)
    {
        rt::Frame frame;
        prop->m_exploded = false;
        prop->Explode();
    }
    StillBodies();
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_GameExplosion)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenExplosion(benchmark::State& state)
{
    const TE::Vector3 at = Prop()->get_transform()->get_position();
    for (auto _ : state)
    {
        rt::Frame frame;
        HandWrittenBlast(at);
    }
    StillBodies();
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_HandWrittenExplosion)->Unit(benchmark::kMicrosecond);

struct Setup
{
    Setup()
    {
        static Scene scene;
        g_scene = &scene;
        gamebench::EngineStart start;
        start.physics = true;
        start.registerClasses = &gamebench::RegisterRenderClasses;
        gamebench::StartEngine(start);
        rt::Frame frame;
        // A field of 20 x 10 boxes around the prop, from very light to heavy.
        for (int i = 0; i < kBodies; ++i)
        {
            auto* object = rt::NewObject<TE::GameObject>(RT_STR("Body"));
            object->get_transform()->set_position(
                TE::Vector3{static_cast<float>(i % 20) * 1.5f - 14.25f, static_cast<float>(i / 20) * 1.5f + 0.5f, 0.0f});
            object->AddComponent<TE::BoxCollider>();
            auto* body = object->AddComponent<TE::Rigidbody>();
            body->set_mass(0.05f + 0.01f * static_cast<float>(i));
            body->set_useGravity(false);
            scene.bodies.push_back(rt::GCHandleNew(body));
        }
        // The level's services, as every level scene has them (so the explosion finds them at once): the
        // audio manager, the game data (no explosion sound) and the effect pool (the prop has no effect).
        auto* services = rt::NewObject<TE::GameObject>(RT_STR("Services"));
        rt::GCHandleNew(services);
        services->AddComponent<GameAudioManager>();
        services->AddComponent<EffectManager>();
        auto* dataHolder = rt::NewObject<TE::GameObject>(RT_STR("Data"));
        rt::GCHandleNew(dataHolder);
        dataHolder->SetActive(false);
        GameBehaviour::s_gameData = dataHolder->AddComponent<GameData>();
        auto* propObject = rt::NewObject<TE::GameObject>(RT_STR("Prop"));
        propObject->get_transform()->set_position(TE::Vector3{0.25f, 0.0f, 0.0f});
        auto* prop = propObject->AddComponent<ExplosiveLevelProp>();
        prop->m_explosionForce = kForce;
        prop->m_explosionRadius = kRadius;
        scene.prop = rt::GCHandleNew(prop);
        // Both sides give every body the same push.
        prop->Explode();
        std::vector<TE::Vector3> byGame;
        for (int i = 0; i < kBodies; ++i)
            byGame.push_back(Body(i)->get_velocity());
        StillBodies();
        HandWrittenBlast(propObject->get_transform()->get_position());
        int pushed = 0;
        for (int i = 0; i < kBodies; ++i)
        {
            const TE::Vector3 v = Body(i)->get_velocity();
            pushed += v.get_sqrMagnitude() > 0.0f ? 1 : 0;
            if ((v - byGame[i]).get_magnitude() > 1e-4f * std::max(1.0f, v.get_magnitude()))
            {
                std::fprintf(stderr, "game_explosion_bench: body %d differs\n", i);
                std::abort();
            }
        }
        std::printf("explosion: %d of %d bodies pushed, the same by both sides\n", pushed, kBodies);
        if (pushed != kBodies)
            std::abort();
        StillBodies();
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
