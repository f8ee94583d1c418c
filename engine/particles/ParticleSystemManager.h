#pragma once
// ParticleSystemManager: the one list of the particle systems that need per-frame work, each knowing its
// slot (ParticleSystem::managerIndex), the fences of the frame's simulation jobs, and the generator that
// hands out random seeds. It is created by the ParticleSystem class's init callback (which also installs
// the frame hooks) and destroyed by its cleanup callback.
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/particles/ParticleRandom.h"

#include <cstdint>

class ParticleSystem;

// The player-loop slots of the frame's two particle hooks.
constexpr int32_t kParticleBeginUpdateSlot = 28;
constexpr int32_t kParticleEndUpdateSlot = 35;

// The time values a particle frame reads: the scaled delta time, the fixed time step and the game time.
struct ParticleFrameTime
{
    float deltaTime = 0.0f;
    float fixedDeltaTime = 0.02f;
    double gameTime = 0.0;
};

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
    // Stored by the renderer's geometry preparation; the next simulation waits for it.
    void SetRenderFence(uint32_t handle) { renderFence = handle; }

    // The wall-clock seconds the generator is seeded from; tests install a fixed clock.
    static void SetSeedClock(uint32_t (*clock)());
    // Where the frame's times come from: the time manager, unless a test installs another source (null
    // restores the time manager).
    static void SetFrameTimeSource(ParticleFrameTime (*source)());
    static ParticleFrameTime GetFrameTime();

    dynamic_array<ParticleSystem*> systems;
    JobFence collisionJobFence;
    JobFence jobFence;
    uint32_t renderFence = 0;
    bool jobsInFlight = false;
    // Set while the finish loop runs: transform notifications wait in pendingScaleChanges until it ends,
    // so a receiver that stops or deactivates a system cannot reorder the list under the loop.
    bool finishing = false;
    dynamic_array<int32_t> pendingScaleChanges;
    Rand random;
};

// The world-collision raycast budget of one frame over the listed systems in list order: high-quality
// systems get their particle count; medium and low ones (low ones one frame in five) share total, first
// evenly, capped at their particle counts, then what is left in list order.
void ShareParticleRaycastBudget(const dynamic_array<ParticleSystem*>& systems, int32_t total);

// The manager, or null outside the class's init and cleanup callbacks.
ParticleSystemManager* GetParticleSystemManagerPtr();
// The class init callback: creates the manager and installs the hooks of slots 28 and 35; the cleanup
// callback removes both and destroys the manager.
void CreateParticleSystemManager();
void DestroyParticleSystemManager();
// The class post-init callback (message IDs exist by then): the handlers of class 198.
void RegisterParticleSystemMessages();
