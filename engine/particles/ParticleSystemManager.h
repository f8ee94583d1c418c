#pragma once
// ParticleSystemManager: the one list of the particle systems that need per-frame work, each knowing its
// slot (ParticleSystem::managerIndex), and the generator that hands out random seeds. It is created by the
// ParticleSystem class's init callback and destroyed by its cleanup callback.
#include "engine/core/utilities/DynamicArray.h"
#include "engine/particles/ParticleRandom.h"

#include <cstdint>

class ParticleSystem;

class ParticleSystemManager
{
public:
    ParticleSystemManager();

    // Appends a system that is not listed yet and sets its managerIndex.
    void Join(ParticleSystem& system);
    // Moves the last listed system into the leaving one's slot; the leaving one's index becomes -1.
    void Leave(ParticleSystem& system);
    // The next output of the manager's generator (restarts with autoRandomSeed, Reset).
    uint32_t NextRandomSeed() { return random.Get(); }

    // The wall-clock seconds the generator is seeded from; tests install a fixed clock.
    static void SetSeedClock(uint32_t (*clock)());

    dynamic_array<ParticleSystem*> systems;
    bool jobsInFlight = false;
    Rand random;
};

// The manager, or null outside the class's init and cleanup callbacks.
ParticleSystemManager* GetParticleSystemManagerPtr();
void CreateParticleSystemManager();
void DestroyParticleSystemManager();
