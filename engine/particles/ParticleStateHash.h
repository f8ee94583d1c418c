#pragma once
// The state hash of particle systems: one number that changes with any simulated value, so runs with
// different job worker counts can be compared.
#include <cstdint>

class ParticleSystem;

// FNV-1a-64 over the particle count, the loop time, the loop count, the accumulated time, the words of
// the modules' generators, and each particle's arrays as bits, the particles taken in (seed, age) order
// so that the order kills left them in does not count. Continues from hash.
uint64_t HashParticleSystemState(const ParticleSystem& system, uint64_t hash);

// The particle systems of the loaded scenes (not those of assets) in instance ID order: their count, the
// live particles of all of them and the hash of their states chained in that order.
struct ParticleStateSummary
{
    int32_t systems = 0;
    uint64_t live = 0;
    uint64_t hash = 0;
};
ParticleStateSummary SummarizeParticleSystems();

// The legacy emitters of the loaded scenes in instance ID order: their count, their live particles and
// FNV-1a-64 over the three shared generators, then per emitter its particle count, its carried emission
// fraction and each particle's values as bits in list order (the update order fixes that order).
struct LegacyParticleStateSummary
{
    int32_t emitters = 0;
    uint64_t live = 0;
    uint64_t hash = 0;
};
LegacyParticleStateSummary SummarizeLegacyParticleEmitters();
