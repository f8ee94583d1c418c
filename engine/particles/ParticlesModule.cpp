/*
 * Ties the particle system's lifetime to the engine's start-up and clean-up callbacks, with
 * g_Module as the single instance and also the flag that tells both callbacks whether it exists.
 */
#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/legacy/LegacyParticles.h"
#include "engine/interfaces/ModuleInterfaces.h"

namespace
{
class ParticlesModule final : public IParticleSystem
{
public:
    void SyncJobs() override { ParticleSystem::SyncJobs(true); }
};

ParticlesModule* g_Module = nullptr;

void InitializeParticlesGraphics() {}
} // namespace

void InitializeParticlesModule()
{
    if (g_Module != nullptr)
        return;
    g_Module = LabeledNew<ParticlesModule>(kMemParticles);
    SetParticlesModule(g_Module);
    InstallLegacyParticleUpdate();
}

void CleanupParticlesModule()
{
    if (g_Module == nullptr)
        return;
    RemoveLegacyParticleUpdate();
    // The module is unpublished before it is freed, so the published pointer does not outlive the
    // object.
    SetParticlesModule(nullptr);
    LabeledDelete(g_Module, kMemParticles);
    g_Module = nullptr;
}

void RegisterParticlesModule()
{
    EngineInitCallbacks& callbacks = GetEngineInitCallbacks();
    // One test stands for the three callbacks because they are registered together here.
    if (callbacks.initialize.IsRegistered(&InitializeParticlesModule))
        return;
    callbacks.initialize.Register(&InitializeParticlesModule);
    callbacks.initializeGraphics.Register(&InitializeParticlesGraphics);
    callbacks.cleanup.Register(&CleanupParticlesModule);
}
