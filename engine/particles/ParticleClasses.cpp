#include "engine/particles/ParticleClasses.h"

#include "engine/particles/ParticleSystemManager.h"

TORVO_PARTICLE_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterParticlesClassCallbacks()
{
    TORVO_PARTICLE_CLASSES(TORVO_PLACEHOLDER_REGISTER)
    RegisterLegacyParticleClasses();
    RegisterParticleSystemRendererClass();
    RegisterClassCallbacks(ParticleSystem::kClassID, &ParticleSystem::RegisterClassInfoStatic,
                           &CreateParticleSystemManager, &RegisterParticleSystemMessages,
                           &DestroyParticleSystemManager);
}
