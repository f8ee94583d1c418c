#include "engine/particles/ParticleClasses.h"

TORVO_IMPLEMENT_CLASS(ParticleAnimator, "ParticleAnimator")
TORVO_IMPLEMENT_ABSTRACT_CLASS(ParticleEmitter, "ParticleEmitter")
TORVO_IMPLEMENT_CLASS(EllipsoidParticleEmitter, "EllipsoidParticleEmitter")
TORVO_IMPLEMENT_CLASS(ParticleRenderer, "ParticleRenderer")
TORVO_IMPLEMENT_CLASS(ParticleSystem, "ParticleSystem")
TORVO_IMPLEMENT_CLASS(ParticleSystemRenderer, "ParticleSystemRenderer")

void RegisterParticlesClassCallbacks()
{
    RegisterClassCallbacks(ParticleAnimator::kClassID, &ParticleAnimator::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ParticleEmitter::kClassID, &ParticleEmitter::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(EllipsoidParticleEmitter::kClassID, &EllipsoidParticleEmitter::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ParticleRenderer::kClassID, &ParticleRenderer::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ParticleSystem::kClassID, &ParticleSystem::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ParticleSystemRenderer::kClassID, &ParticleSystemRenderer::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
