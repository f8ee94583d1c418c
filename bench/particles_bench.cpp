// Particle simulation.
//   Step_System50k     ParticleSystem::StepParticles and UpdateBounds over 50,000 particles.
//   Step_HandLoop50k   the same work as one hand-written loop over the same arrays.
//   Step_Store/N       StepParticles and UpdateBounds over N particles (1k, 10k, 50k).
//   Step_Vectors/N     the reference: the same formulas over N particles in one std::vector per attribute
//                      (gravity, animated velocity cleared, ageing, moving, the kill test, the box of the
//                      positions grown by the size margin).
//   Frame_100x500/N    BeginUpdateAll and EndUpdateAll over 100 looping systems of about 500 live particles
//                      each (1000 per second living 0.5 s), with N job workers.
//   Frame_1x1000/N     the same over one looping system of about 1,000 live particles (2000 per second).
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

// A system holding n particles that a step never kills, with gravity. It is destroyed by the caller when
// its run ends: its particles would otherwise join every later frame row's update.
ParticleSystem& FullSystem(size_t n)
{
    Start();
    ParticleSystem& system = MakeSystem();
    SetMinMaxConstants(system.GetModules().initialModule.startLifetime, 1e5f, 1e5f);
    system.GetRunState().canUseProcedural = false;
    system.Emit(int32_t(n));
    system.UpdatePrepare(false, kDt);
    return system;
}

void Step_Store(benchmark::State& state)
{
    ParticleSystem& system = FullSystem(size_t(state.range(0)));
    for (auto _ : state)
    {
        system.StepParticles(0, kDt);
        system.UpdateBounds();
        benchmark::DoNotOptimize(system.GetRunState().bounds);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(system.GetParticleCount()));
    DestroyObject(&system.GetGameObject());
}

// The reference: the step's formulas as plain loops over one std::vector per attribute, starting from the
// same particles.
void Step_Vectors(benchmark::State& state)
{
    ParticleSystem& system = FullSystem(size_t(state.range(0)));
    const ParticleStore& s = system.GetStore();
    const auto copy = [](const ParticleStore::FloatArray& a)
    { return std::vector<float>(a.begin(), a.end()); };
    std::vector<float> px = copy(s.positionX), py = copy(s.positionY), pz = copy(s.positionZ);
    std::vector<float> vx = copy(s.velocityX), vy = copy(s.velocityY), vz = copy(s.velocityZ);
    std::vector<float> ax = copy(s.animatedVelocityX), ay = copy(s.animatedVelocityY),
                       az = copy(s.animatedVelocityZ);
    std::vector<float> age = copy(s.agePercent), inv = copy(s.invStartLifetime);
    std::vector<float>* all[] = {&px, &py, &pz, &vx, &vy, &vz, &ax, &ay, &az, &age, &inv};
    const Vector3f g = system.GetRunState().gravity * kDt;
    const float margin = 0.71f * system.GetModules().initialModule.startSize.GetValueRange().max;
    DestroyObject(&system.GetGameObject());
    for (auto _ : state)
    {
        size_t count = px.size();
        for (size_t i = 0; i < count; ++i)
        {
            vx[i] += g.x;
            vy[i] += g.y;
            vz[i] += g.z;
            ax[i] = ay[i] = az[i] = 0.0f;
            age[i] += kDt * 100.0f * inv[i];
            px[i] += (vx[i] + ax[i]) * kDt;
            py[i] += (vy[i] + ay[i]) * kDt;
            pz[i] += (vz[i] + az[i]) * kDt;
        }
        for (size_t i = 0; i < count;)
        {
            if (age[i] > 100.0f)
            {
                --count;
                for (std::vector<float>* a : all)
                    (*a)[i] = (*a)[count];
            }
            else
                ++i;
        }
        for (std::vector<float>* a : all)
            a->resize(count);
        float lo[3] = {px[0], py[0], pz[0]}, hi[3] = {px[0], py[0], pz[0]};
        for (size_t i = 0; i < count; ++i)
        {
            lo[0] = std::min(lo[0], px[i]), hi[0] = std::max(hi[0], px[i]);
            lo[1] = std::min(lo[1], py[i]), hi[1] = std::max(hi[1], py[i]);
            lo[2] = std::min(lo[2], pz[i]), hi[2] = std::max(hi[2], pz[i]);
        }
        float box[6] = {lo[0] - margin, lo[1] - margin, lo[2] - margin,
                        hi[0] + margin, hi[1] + margin, hi[2] + margin};
        benchmark::DoNotOptimize(box);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}

void Step_System50k(benchmark::State& state)
{
    ParticleSystem& system = FullSystem(kParticles);
    for (auto _ : state)
    {
        system.StepParticles(0, kDt);
        system.UpdateBounds();
        benchmark::DoNotOptimize(system.GetRunState().bounds);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(system.GetParticleCount()));
    DestroyObject(&system.GetGameObject());
}

void Step_HandLoop50k(benchmark::State& state)
{
    ParticleSystem& system = FullSystem(kParticles);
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
    DestroyObject(&system.GetGameObject());
}

// Frames of `systems` looping systems emitting `rate` particles a second that live 0.5 s, with the job
// workers of the benchmark's argument.
void RunFrames(benchmark::State& state, int systemCount, float rate)
{
    Start();
    DestroyJobQueue();
    CreateJobQueueWithWorkerCount(uint32_t(state.range(0)));
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < systemCount; ++i)
    {
        ParticleSystem& system = MakeSystem();
        system.GetModules().settings.randomSeed = uint32_t(i + 1);
        SetMinMaxConstants(system.GetModules().emissionModule.rate, rate, rate);
        SetMinMaxConstants(system.GetModules().initialModule.startLifetime, 0.5f, 0.5f);
        system.Play();
        systems.push_back(&system);
    }
    // Up to the steady state of rate x 0.5 live particles each.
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

void Frame_100x500(benchmark::State& state)
{
    RunFrames(state, 100, 1000.0f);
}

void Frame_1x1000(benchmark::State& state)
{
    RunFrames(state, 1, 2000.0f);
}
} // namespace

BENCHMARK(Step_System50k);
BENCHMARK(Step_HandLoop50k);
BENCHMARK(Step_Store)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(Step_Vectors)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(Frame_100x500)->Arg(1)->Arg(7)->UseRealTime();
BENCHMARK(Frame_1x1000)->Arg(0)->Arg(1)->Arg(7)->UseRealTime();

BENCHMARK_MAIN();
