// Particle modules.
//   Modules_System20k     ParticleSystem::StepParticles over 20,000 particles with the velocity, force,
//                         rotation and clamp velocity modules on (constant settings).
//   Modules_HandLoop20k   the same formulas as one hand-written loop over the same arrays.
//   Collision_Planes10k   ParticleSystem::StepParticles over 10,000 particles bouncing inside a box of six
//                         collision planes (bounce 1, no damping or lifetime loss).
//   Collision_HandLoop10k the same step and plane response as one hand-written loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/ParticleBench.h"
#include "engine/core/math/Quaternion.h"

namespace
{
using particle_bench::kDt;
constexpr size_t kParticles = 20000;
constexpr float kVelocity[3] = {0.5f, 1.0f, 0.0f};
constexpr float kForce[3] = {0.0f, 2.0f, -1.0f};
// Read by the hand loop alone. ModuleSystem switches the rotation module on without setting its
// curve, so the two rows do the same work only while this equals the module's own default.
constexpr float kSpin = 0.7853982f;
constexpr float kLimit = 4.0f;
constexpr float kDampen = 0.5f;

// A system of 20,000 long-lived particles with the four modules on and constant settings.
ParticleSystem& ModuleSystem()
{
    // Built on the first call and then shared by both module benchmarks. Velocities, positions and
    // ages therefore carry on from one run to the next instead of starting afresh.
    static ParticleSystem* s_System = nullptr;
    if (s_System != nullptr)
        return *s_System;
    particle_bench::Start();
    ParticleSystem& system = particle_bench::MakeSystem();
    ParticleSystemModules& m = system.GetModules();
    // An equal minimum and maximum make the lifetime constant. A step ages a particle by about kDt
    // * 100 / 1e5 percent, so it takes some 1e5 / kDt steps to pass 100, which keeps the particle
    // count steady while measuring.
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
    // The benchmarks call StepParticles directly, so this one call, made after the modules are set
    // and the particles emitted, is the only preparation the steps get.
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
    // Acts as the share of particles that spin backwards. At 0.25, a particle whose random value
    // is above 0.25 gets +1 and the others -1. The value comes from the particle's seed and a
    // fixed salt, so the sign does not flicker between steps.
    const float direction = system.GetModules().initialModule.randomizeRotationDirection;
    // Makes the damping independent of the step length, with kDampen as the share removed in 1/30
    // s. A step of 1/30 s gives 0.5. A step of 1/60 s gives 1 - sqrt(0.5), about 0.293, and two of
    // those leave 0.707 * 0.707 = 0.5 of the excess, the same as one long step.
    const float damp = 1.0f - std::pow(1.0f - kDampen, kDt * 30.0f);
    for (auto _ : state)
    {
        size_t count = s.array_size();
        for (size_t i = 0; i < count; ++i)
        {
            // The initial module's reset, the rotation, velocity and force modules.
            const float sign =
                direction < ParticleRandom01(s.randomSeed[i], kRotationSignSalt) ? 1.0f : -1.0f;
            // Spin and animated velocity are assigned, not added, because they are rebuilt each
            // step. Only the force below accumulates in the stored velocity.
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
            // The limit applies to the sum of stored and animated velocity, so the force has to be
            // added before this point.
            const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
            // A particle nearly at rest gets scale 0 instead of a division by zero.
            const float scale = speed > 1e-5f ? 1.0f / speed : 0.0f;
            // Excess speed is eased towards the limit, not cut off. With damp 0.5, a speed of 6
            // becomes 4 * 0.5 + 0.5 * 6 = 5.
            const float clamped = speed > kLimit ? kLimit * damp + (1.0f - damp) * speed : speed;
            // The animated part is taken out again because integration adds it back. Left in, it
            // would be counted twice and would build up in the stored velocity with every step.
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
        // KillParticle has to lower count, and i stays where it is after a kill so that whatever
        // then occupies the slot is tested too.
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
constexpr size_t kCollisionParticles = 10000;

// 10,000 long-lived particles from the emitter at the centre of a box of six planes of half size 1, each
// facing in; the planes are built once.
ParticleSystem& CollisionSystem()
{
    // Separate from the module system but cached in the same way, so both collision benchmarks
    // continue with the same bouncing particles.
    static ParticleSystem* s_System = nullptr;
    if (s_System != nullptr)
        return *s_System;
    particle_bench::Start();
    ParticleSystem& system = particle_bench::MakeSystem();
    ParticleSystemModules& m = system.GetModules();
    SetMinMaxConstants(m.initialModule.startLifetime, 1e5f, 1e5f);
    // Size 0 gives a collision radius of 0, so the particles collide as points.
    SetMinMaxConstants(m.initialModule.startSize, 0.0f, 0.0f);
    CollisionModule& collision = m.collisionModule;
    collision.enabled = true;
    // A quarter turn in radians.
    const float h = 0.5f * 3.14159265f;
    // A wall faces along its local +Y axis. The floor at y = -1 needs no turn, the ceiling takes a
    // half turn about X, and the wall at x = -1 turns by -h about Z, which carries +Y onto +X,
    // into the box.
    const struct
    {
        Vector3f position;
        Vector3f angles;
    } walls[6] = {{{0, -1, 0}, {0, 0, 0}},  {{0, 1, 0}, {2 * h, 0, 0}}, {{-1, 0, 0}, {0, 0, -h}},
                  {{1, 0, 0}, {0, 0, h}},   {{0, 0, -1}, {h, 0, 0}},    {{0, 0, 1}, {-h, 0, 0}}};
    static const char* const kPlane[] = {"Transform", nullptr};
    for (int i = 0; i < 6; ++i)
    {
        Transform& plane = *CreateGameObject("Plane", kPlane)->QueryComponent<Transform>();
        plane.SetPosition(walls[i].position);
        plane.SetRotation(EulerToQuaternion(walls[i].angles));
        collision.planes[i] = &plane;
    }
    system.GetRunState().canUseProcedural = false;
    system.Emit(int32_t(kCollisionParticles));
    system.UpdatePrepare(false, particle_bench::kDt);
    s_System = &system;
    return system;
}

// The six planes face the box's centre (the origin lies in front of each).
bool BoxIsClosed(const ParticleSystem& system)
{
    const std::vector<CollisionPlane>& planes = system.GetRunState().collisionPlanes;
    // The signed distance of the origin from a plane is p.distance itself. An inward wall at half
    // size 1 gives about 1 and an outward one about -1, so 0.5 tells them apart with room for
    // rounding.
    return planes.size() == 6 &&
           std::all_of(planes.begin(), planes.end(), [](const CollisionPlane& p) { return p.distance > 0.5f; });
}

void Collision_Planes10k(benchmark::State& state)
{
    ParticleSystem& system = CollisionSystem();
    // Raised before the loop, the error keeps the timed loop from running at all.
    if (!BoxIsClosed(system))
        state.SkipWithError("the six planes do not close the box");
    for (auto _ : state)
    {
        system.StepParticles(0, kDt);
        benchmark::DoNotOptimize(system.GetStore().positionX.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(system.GetParticleCount()));
}

void Collision_HandLoop10k(benchmark::State& state)
{
    ParticleSystem& system = CollisionSystem();
    ParticleStore& s = system.GetStore();
    // A copy taken once, outside the timed loop.
    const std::vector<CollisionPlane> planes = system.GetRunState().collisionPlanes;
    Rand random(5);
    for (auto _ : state)
    {
        size_t count = s.array_size();
        for (size_t i = 0; i < count; ++i)
        {
            s.animatedVelocityX[i] = s.animatedVelocityY[i] = s.animatedVelocityZ[i] = 0.0f;
            s.agePercent[i] += kDt * 100.0f * s.invStartLifetime[i];
            s.positionX[i] += s.velocityX[i] * kDt;
            s.positionY[i] += s.velocityY[i] * kDt;
            s.positionZ[i] += s.velocityZ[i] * kDt;
        }
        // Dead particles are removed before the collision pass, which then visits only survivors.
        for (size_t i = 0; i < count;)
        {
            if (s.agePercent[i] > 100.0f)
                s.KillParticle(i, count);
            else
                ++i;
        }
        s.Resize(count);
        // The first plane each particle is at or behind, and the response of bounce 1 without damping.
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f x(s.positionX[i], s.positionY[i], s.positionZ[i]);
            const Vector3f v(s.velocityX[i], s.velocityY[i], s.velocityZ[i]);
            const float r = s.sizeX[i] * 0.5f;
            for (const CollisionPlane& plane : planes)
            {
                const Vector3f n(plane.normal[0], plane.normal[1], plane.normal[2]);
                // d is the signed distance from the plane, positive on the inner side. g is the
                // speed along the normal, negative when moving towards the wall.
                const float d = plane.distance + Dot(n, x);
                const float g = Dot(n, v);
                if (d > r)
                    continue;
                // Below the threshold the particle counts as touching and keeps its position and
                // velocity. The test also keeps g, the divisor below, away from zero.
                if (std::fabs(g) >= kCollisionContactThreshold)
                {
                    // The response uses none of these three values. DoNotOptimize keeps the draws
                    // in the measured cost of a hit.
                    for (int draw = 0; draw < 3; ++draw)
                        benchmark::DoNotOptimize(random.Get());
                    // Goes back along the velocity to the contact point, then mirrors the
                    // overshoot and the velocity in the plane. For the floor with r = 0, y = -1.1
                    // and vy = -2: d = -0.1 and g = -2, so c.y = -1, u.y = -0.1, p.y = -0.9 and
                    // w.y = 2.
                    const Vector3f c = x + v * (-(d - r) / g);
                    const Vector3f u = x - c;
                    const Vector3f p = c + u - n * (2.0f * Dot(u, n));
                    const Vector3f w = v - n * (2.0f * Dot(v, n));
                    s.positionX[i] = p.x, s.positionY[i] = p.y, s.positionZ[i] = p.z;
                    s.velocityX[i] = w.x, s.velocityY[i] = w.y, s.velocityZ[i] = w.z;
                }
                // Ends the search at the first plane reached, even when the contact was too slow
                // for a response. A particle in a corner thus answers to one wall per step, the
                // earliest in the list.
                break;
            }
        }
        benchmark::DoNotOptimize(s.positionX.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.array_size()));
}
} // namespace

BENCHMARK(Modules_System20k);
BENCHMARK(Modules_HandLoop20k);
BENCHMARK(Collision_Planes10k);
BENCHMARK(Collision_HandLoop10k);

BENCHMARK_MAIN();
