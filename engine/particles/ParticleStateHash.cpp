/*
 * Reduces simulated particle state to one FNV-1a number for comparing runs. Each function takes
 * the running hash and returns the next, so the order in which values are mixed is part of the
 * result. The two summary functions walk the scene objects, skip persistent ones and chain the
 * state of the rest. Particle systems have their particles sorted first, while legacy emitters are
 * hashed in list order.
 */
#include "engine/particles/ParticleStateHash.h"

#include <algorithm>
#include <vector>

#include "engine/core/utilities/Hash.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/legacy/LegacyParticles.h"

namespace
{
// Hashes the bytes of the value as they lie in memory, so floats count by their bits: 0.0f and
// -0.0f give different hashes.
template <class T> uint64_t Mix(uint64_t hash, const T& value)
{
    return FNV1a64Update(hash, &value, sizeof(value));
}

uint64_t MixGenerator(uint64_t hash, const Rand& random)
{
    uint32_t words[4];
    random.GetState(words);
    return FNV1a64Update(hash, words, sizeof(words));
}
} // namespace

uint64_t HashParticleSystemState(const ParticleSystem& system, uint64_t hash)
{
    const ParticleStore& store = system.GetStore();
    const ParticleSystemRunState& rs = system.GetRunState();
    const ParticleSystemModules& m = system.GetModules();
    const size_t count = store.array_size();
    // The cast fixes the width at eight bytes, so the hash does not depend on the size of size_t.
    hash = Mix(hash, uint64_t(count));
    hash = Mix(hash, rs.time);
    hash = Mix(hash, rs.loopCount);
    hash = Mix(hash, rs.accumulatedTime);
    for (const Rand* random : {&m.initialModule.random, &m.emissionModule.random, &m.shapeModule.random,
                               &m.collisionModule.random, &m.forceModule.random})
        hash = MixGenerator(hash, *random);

    // Sorts indices instead of particles, which leaves the const store untouched. With seeds 9, 4,
    // 7 in slots 0 to 2, the order becomes 1, 2, 0.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b)
              {
                  // Age decides only between particles that share a seed.
                  if (store.randomSeed[a] != store.randomSeed[b])
                      return store.randomSeed[a] < store.randomSeed[b];
                  return store.agePercent[a] < store.agePercent[b];
              });
    // These arrays are present in every store whatever its switches, so they can be read without a
    // check.
    const ParticleStore::FloatArray* arrays[] = {&store.positionX,
                                                 &store.positionY,
                                                 &store.positionZ,
                                                 &store.velocityX,
                                                 &store.velocityY,
                                                 &store.velocityZ,
                                                 &store.animatedVelocityX,
                                                 &store.animatedVelocityY,
                                                 &store.animatedVelocityZ,
                                                 &store.rotationZ,
                                                 &store.sizeX,
                                                 &store.agePercent,
                                                 &store.invStartLifetime};
    for (size_t i : order)
    {
        hash = Mix(hash, store.randomSeed[i]);
        hash = Mix(hash, store.color[i]);
        for (const ParticleStore::FloatArray* array : arrays)
            hash = Mix(hash, (*array)[i]);
        // Optional arrays may be empty while their switch is off, so each is indexed only under
        // its own flag.
        if (store.uses3DRotation)
            hash = Mix(hash, store.rotationX[i]), hash = Mix(hash, store.rotationY[i]);
        if (store.uses3DSize)
            hash = Mix(hash, store.sizeY[i]), hash = Mix(hash, store.sizeZ[i]);
        if (store.usesAngularVelocity)
            hash = Mix(hash, store.angularVelocityZ[i]);
    }
    return hash;
}

ParticleStateSummary SummarizeParticleSystems()
{
    // Waits for the particle jobs first, since the stores read below are what those jobs write.
    ParticleSystem::SyncJobs(false);
    dynamic_array<Object*, alignof(Object*)> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ParticleSystem::kClassID, objects, true);
    ParticleStateSummary summary;
    summary.hash = FNV1a64Begin();
    for (Object* object : objects)
    {
        const auto* system = dynamic_cast<const ParticleSystem*>(object);
        // Persistent objects are assets rather than scene instances, and would make the counts
        // depend on what happens to be loaded.
        if (system == nullptr || system->IsPersistent())
            continue;
        ++summary.systems;
        summary.live += system->GetParticleCount();
        summary.hash = HashParticleSystemState(*system, summary.hash);
    }
    return summary;
}

LegacyParticleStateSummary SummarizeLegacyParticleEmitters()
{
    dynamic_array<Object*, alignof(Object*)> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ParticleEmitter::kClassID, objects, true);
    LegacyParticleStateSummary summary;
    summary.hash = FNV1a64Begin();
    // These generators are static and shared by all emitters, so they are mixed once, ahead of the
    // emitters, and count even when there are none.
    for (const Rand* random : {&ParticleEmitter::GetEmissionRandom(), &EllipsoidParticleEmitter::GetPlacementRandom(),
                               &ParticleAnimator::GetForceRandom()})
        summary.hash = MixGenerator(summary.hash, *random);
    for (Object* object : objects)
    {
        const auto* emitter = dynamic_cast<const ParticleEmitter*>(object);
        if (emitter == nullptr || emitter->IsPersistent())
            continue;
        const LegacyParticleArray& particles = emitter->GetParticles();
        ++summary.emitters;
        summary.live += particles.size();
        // The count goes in before the particles, which marks where one emitter's data ends and
        // the next one's begins in the chain.
        summary.hash = Mix(summary.hash, uint64_t(particles.size()));
        summary.hash = Mix(summary.hash, emitter->GetEmissionRemainder());
        for (const LegacyParticle& p : particles)
        {
            // Gathering the fields into a plain float array keeps any padding of the particle
            // struct out of the hash; the eleven floats go in as 44 contiguous bytes.
            const float values[] = {p.position.x, p.position.y, p.position.z, p.velocity.x, p.velocity.y,
                                    p.velocity.z, p.size,       p.rotation,   p.angularVelocity,
                                    p.energy,     p.startEnergy};
            summary.hash = FNV1a64Update(summary.hash, values, sizeof(values));
            summary.hash = Mix(summary.hash, p.color);
        }
    }
    return summary;
}
