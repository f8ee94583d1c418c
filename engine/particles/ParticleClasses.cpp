/*
 * Registers the callbacks of the legacy particle classes and both renderers through helpers, then
 * those of ParticleSystem, passing its manager's create and destroy functions too.
 */
#include "engine/particles/ParticleClasses.h"

#include "engine/particles/ParticleSystemManager.h"

void RegisterParticlesClassCallbacks()
{
    RegisterLegacyParticleClasses();
    RegisterLegacyParticleRendererClass();
    RegisterParticleSystemRendererClass();
    RegisterClassCallbacks(ParticleSystem::kClassID, &ParticleSystem::RegisterClassInfoStatic,
                           &CreateParticleSystemManager, &RegisterParticleSystemMessages,
                           &DestroyParticleSystemManager);
}
