// Particle simulation.
//   Step_System50k     ParticleSystem::StepParticles and UpdateBounds over 50,000 particles.
//   Step_HandLoop50k   the same work as one hand-written loop over the same arrays.
//   Frame_100x500/N    BeginUpdateAll and EndUpdateAll over 100 looping systems of about 500 live particles
//                      each (1000 per second living 0.5 s), with N job workers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/ParticleBench.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/objects/DestroyObject.h"

namespace
{
using particle_bench::kDt;
using particle_bench::Start;
constexpr size_t kParticles = 50000;

ParticleSystem& MakeSystem()
{
    ParticleSystem& system = particle_bench::MakeSystem();
    system.GetModules().initialModule.gravityModifier = 1.0f;
    return system;
}

// A system holding 50,000 particles that live long enough that a step kills none, with gravity.
ParticleSystem& FullSystem()
{
    static ParticleSystem* s_System = nullptr;
    if (s_System != nullptr)
        return *s_System;
    Start();
    ParticleSystem& system = MakeSystem();
    SetMinMaxConstants(system.GetModules().initialModule.startLifetime, 1e5f, 1e5f);
    system.GetRunState().canUseProcedural = false; // the bounds of the particles themselves
    system.Emit(int32_t(kParticles));
    system.UpdatePrepare(false, kDt); // the gravity of the frame
    s_System = &system;
    return system;
}

void Step_System50k(benchmark::State& state)
{
    ParticleSystem& system = FullSystem();
    for (auto _ : state)
    {
        system.StepParticles(0, kDt);
        system.UpdateBounds();
        benchmark::DoNotOptimize(system.GetRunState().bounds);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(system.GetParticleCount()));
}

void Step_HandLoop50k(benchmark::State& state)
{
    ParticleSystem& system = FullSystem();
    ParticleStore& s = system.GetStore();
    const Vector3f g = system.GetRunState().gravity * kDt;
    for (auto _ : state)
    {
        size_t count = s.array_size();
        float* px = s.positionX.data();
        float* py = s.positionY.data();
        float* pz = s.positionZ.data();
        float* vx = s.velocityX.data();
        float* vy = s.velocityY.data();
        float* vz = s.velocityZ.data();
        float* ax = s.animatedVelocityX.data();
        float* ay = s.animatedVelocityY.data();
        float* az = s.animatedVelocityZ.data();
        float* age = s.agePercent.data();
        const float* inv = s.invStartLifetime.data();
        for (size_t i = 0; i < count; ++i)
        {
            vx[i] += g.x;
            vy[i] += g.y;
            vz[i] += g.z;
            ax[i] = ay[i] = az[i] = 0.0f;
            age[i] += kDt * 100.0f * inv[i];
            px[i] += vx[i] * kDt;
            py[i] += vy[i] * kDt;
            pz[i] += vz[i] * kDt;
        }
        for (size_t i = 0; i < count;)
        {
            if (age[i] > 100.0f)
                s.KillParticle(i, count);
            else
                ++i;
        }
        s.Resize(count);
        float lo[3] = {px[0], py[0], pz[0]}, hi[3] = {px[0], py[0], pz[0]};
        for (size_t i = 0; i < count; ++i)
        {
            lo[0] = std::min(lo[0], px[i]), hi[0] = std::max(hi[0], px[i]);
            lo[1] = std::min(lo[1], py[i]), hi[1] = std::max(hi[1], py[i]);
            lo[2] = std::min(lo[2], pz[i]), hi[2] = std::max(hi[2], pz[i]);
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.array_size()));
}

void Frame_100x500(benchmark::State& state)
{
    Start();
    DestroyJobQueue();
    CreateJobQueueWithWorkerCount(uint32_t(state.range(0)));
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 100; ++i)
    {
        ParticleSystem& system = MakeSystem();
        system.GetModules().settings.randomSeed = uint32_t(i + 1);
        SetMinMaxConstants(system.GetModules().emissionModule.rate, 1000.0f, 1000.0f);
        SetMinMaxConstants(system.GetModules().initialModule.startLifetime, 0.5f, 0.5f);
        system.Play();
        systems.push_back(&system);
    }
    // Up to the steady state of about 500 live particles each.
    for (int frame = 0; frame < 60; ++frame)
    {
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    for (auto _ : state)
    {
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    size_t live = 0;
    for (ParticleSystem* system : systems)
        live += system->GetParticleCount();
    state.counters["live"] = double(live);
    for (ParticleSystem* system : systems)
        DestroyObject(&system->GetGameObject());
    DestroyJobQueue();
}
} // namespace

BENCHMARK(Step_System50k);
BENCHMARK(Step_HandLoop50k);
BENCHMARK(Frame_100x500)->Arg(1)->Arg(7)->UseRealTime();

BENCHMARK_MAIN();
