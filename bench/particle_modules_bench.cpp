// Particle modules.
//   Modules_System20k     ParticleSystem::StepParticles over 20,000 particles with the velocity, force,
//                         rotation and clamp velocity modules on (constant settings).
//   Modules_HandLoop20k   the same formulas as one hand-written loop over the same arrays.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/ParticleBench.h"

namespace
{
using particle_bench::kDt;
constexpr size_t kParticles = 20000;
constexpr float kVelocity[3] = {0.5f, 1.0f, 0.0f};
constexpr float kForce[3] = {0.0f, 2.0f, -1.0f};
constexpr float kSpin = 0.7853982f;
constexpr float kLimit = 4.0f;
constexpr float kDampen = 0.5f;

// A system of 20,000 long-lived particles with the four modules on and constant settings.
ParticleSystem& ModuleSystem()
{
    static ParticleSystem* s_System = nullptr;
    if (s_System != nullptr)
        return *s_System;
    particle_bench::Start();
    ParticleSystem& system = particle_bench::MakeSystem();
    ParticleSystemModules& m = system.GetModules();
    SetMinMaxConstants(m.initialModule.startLifetime, 1e5f, 1e5f);
    m.velocityModule.enabled = true;
    m.forceModule.enabled = true;
    m.rotationModule.enabled = true;
    m.clampVelocityModule.enabled = true;
    MinMaxCurve* velocity[3] = {&m.velocityModule.x, &m.velocityModule.y, &m.velocityModule.z};
    MinMaxCurve* force[3] = {&m.forceModule.x, &m.forceModule.y, &m.forceModule.z};
    for (int a = 0; a < 3; ++a)
    {
        SetMinMaxConstants(*velocity[a], kVelocity[a], kVelocity[a]);
        SetMinMaxConstants(*force[a], kForce[a], kForce[a]);
    }
    SetMinMaxConstants(m.clampVelocityModule.magnitude, kLimit, kLimit);
    m.clampVelocityModule.dampen = kDampen;
    system.GetRunState().canUseProcedural = false;
    system.Emit(int32_t(kParticles));
    system.UpdatePrepare(false, kDt);
    s_System = &system;
    return system;
}

void Modules_System20k(benchmark::State& state)
{
    ParticleSystem& system = ModuleSystem();
    for (auto _ : state)
    {
        system.StepParticles(0, kDt);
        benchmark::DoNotOptimize(system.GetStore().positionX.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(system.GetParticleCount()));
}

void Modules_HandLoop20k(benchmark::State& state)
{
    ParticleSystem& system = ModuleSystem();
    ParticleStore& s = system.GetStore();
    const float direction = system.GetModules().initialModule.randomizeRotationDirection;
    const float damp = 1.0f - std::pow(1.0f - kDampen, kDt * 30.0f);
    for (auto _ : state)
    {
        size_t count = s.array_size();
        for (size_t i = 0; i < count; ++i)
        {
            // The initial module's reset, the rotation, velocity and force modules.
            const float sign =
                direction < ParticleRandom01(s.randomSeed[i], kRotationSignSalt) ? 1.0f : -1.0f;
            s.angularVelocityZ[i] = sign * kSpin;
            s.animatedVelocityX[i] = kVelocity[0];
            s.animatedVelocityY[i] = kVelocity[1];
            s.animatedVelocityZ[i] = kVelocity[2];
            s.velocityX[i] += kForce[0] * kDt;
            s.velocityY[i] += kForce[1] * kDt;
            s.velocityZ[i] += kForce[2] * kDt;
            // The clamp by length.
            const float vx = s.velocityX[i] + s.animatedVelocityX[i];
            const float vy = s.velocityY[i] + s.animatedVelocityY[i];
            const float vz = s.velocityZ[i] + s.animatedVelocityZ[i];
            const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
            const float scale = speed > 1e-5f ? 1.0f / speed : 0.0f;
            const float clamped = speed > kLimit ? kLimit * damp + (1.0f - damp) * speed : speed;
            s.velocityX[i] = vx * scale * clamped - s.animatedVelocityX[i];
            s.velocityY[i] = vy * scale * clamped - s.animatedVelocityY[i];
            s.velocityZ[i] = vz * scale * clamped - s.animatedVelocityZ[i];
            // Integration.
            s.agePercent[i] += kDt * 100.0f * s.invStartLifetime[i];
            s.positionX[i] += (s.velocityX[i] + s.animatedVelocityX[i]) * kDt;
            s.positionY[i] += (s.velocityY[i] + s.animatedVelocityY[i]) * kDt;
            s.positionZ[i] += (s.velocityZ[i] + s.animatedVelocityZ[i]) * kDt;
            s.rotationZ[i] += s.angularVelocityZ[i] * kDt;
        }
        for (size_t i = 0; i < count;)
        {
            if (s.agePercent[i] > 100.0f)
                s.KillParticle(i, count);
            else
                ++i;
        }
        s.Resize(count);
        benchmark::DoNotOptimize(s.positionX.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.array_size()));
}
} // namespace

BENCHMARK(Modules_System20k);
BENCHMARK(Modules_HandLoop20k);

BENCHMARK_MAIN();
