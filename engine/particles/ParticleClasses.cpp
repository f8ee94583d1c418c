#include "engine/particles/ParticleClasses.h"

TORVO_PARTICLE_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterParticlesClassCallbacks()
{
    TORVO_PARTICLE_CLASSES(TORVO_PLACEHOLDER_REGISTER)
    RegisterClassCallbacks(ParticleSystem::kClassID, &ParticleSystem::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}
