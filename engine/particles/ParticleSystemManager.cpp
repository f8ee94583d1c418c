#include "engine/particles/ParticleSystemManager.h"

#include <ctime>

#include "engine/particles/ParticleSystem.h"

namespace
{
uint32_t WallClockSeconds()
{
    return uint32_t(std::time(nullptr));
}

uint32_t (*g_seedClock)() = &WallClockSeconds;
ParticleSystemManager* g_manager = nullptr;
} // namespace

ParticleSystemManager::ParticleSystemManager() : systems(kMemParticles)
{
    systems.reserve(32);
    random.SetSeed(g_seedClock());
}

void ParticleSystemManager::SetSeedClock(uint32_t (*clock)())
{
    g_seedClock = clock != nullptr ? clock : &WallClockSeconds;
}

void ParticleSystemManager::Join(ParticleSystem& system)
{
    if (system.managerIndex >= 0)
        return;
    system.managerIndex = int32_t(systems.size());
    systems.push_back(&system);
}

void ParticleSystemManager::Leave(ParticleSystem& system)
{
    const int32_t index = system.managerIndex;
    if (index < 0 || size_t(index) >= systems.size() || systems[size_t(index)] != &system)
        return;
    ParticleSystem* last = systems.back();
    systems[size_t(index)] = last;
    last->managerIndex = index;
    systems.pop_back();
    system.managerIndex = -1;
}

ParticleSystemManager* GetParticleSystemManagerPtr()
{
    return g_manager;
}

void CreateParticleSystemManager()
{
    if (g_manager == nullptr)
        g_manager = new ParticleSystemManager();
}

void DestroyParticleSystemManager()
{
    delete g_manager;
    g_manager = nullptr;
}
