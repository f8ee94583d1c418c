#pragma once
// The particle benchmarks' start-up and systems: the object model with the particle classes, frames of
// 1/60 s, and idle systems with a fixed seed that scripts of the benchmark fill.
#include "bench/ObjectModelBench.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/particles/ParticleSystemManager.h"

namespace particle_bench
{
constexpr float kDt = 1.0f / 60.0f;

inline ParticleFrameTime BenchFrame()
{
    ParticleFrameTime frame;
    frame.deltaTime = kDt;
    return frame;
}

inline void Start()
{
    StartBenchObjectModel(
        []
        {
            RegisterTransformClassCallbacks();
            RegisterBehaviourClassCallbacks();
            RegisterMeshesClassCallbacks();
            RegisterParticlesClassCallbacks();
        });
    ParticleSystemManager::SetFrameTimeSource(&BenchFrame);
}

// An idle system with seed 5 and room for 100,000 particles.
inline ParticleSystem& MakeSystem()
{
    static const char* const kSystem[] = {"Transform", "ParticleSystem", nullptr};
    GameObject* go = CreateGameObject("Bench", kSystem);
    ParticleSystem& system = *go->QueryComponent<ParticleSystem>();
    system.Stop();
    ParticleSystem::EndUpdateAll();
    ParticleSystemModules& m = system.GetModules();
    m.settings.autoRandomSeed = false;
    m.settings.randomSeed = 5;
    m.initialModule.maxNumParticles = 100000;
    return system;
}
} // namespace particle_bench
