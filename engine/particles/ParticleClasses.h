#pragma once
// The particle components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/meshes/RendererClasses.h"

class ParticleAnimator : public Torvo::Component
{
    TORVO_DECLARE_CLASS(ParticleAnimator, Torvo::Component, 12)

public:
    ParticleAnimator(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};

class ParticleEmitter : public Torvo::Component
{
    TORVO_DECLARE_CLASS(ParticleEmitter, Torvo::Component, 88)

public:
    ParticleEmitter(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};

class EllipsoidParticleEmitter : public ParticleEmitter
{
    TORVO_DECLARE_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15)

public:
    EllipsoidParticleEmitter(MemoryLabel label, CreationRegistration mode) : ParticleEmitter(label, mode) {}
};

class ParticleRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(ParticleRenderer, Renderer, 26)

public:
    ParticleRenderer(MemoryLabel label, CreationRegistration mode) : Renderer(label, mode) {}
};

class ParticleSystem : public Torvo::Component
{
    TORVO_DECLARE_CLASS(ParticleSystem, Torvo::Component, 198)

public:
    ParticleSystem(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};

class ParticleSystemRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(ParticleSystemRenderer, Renderer, 199)

public:
    ParticleSystemRenderer(MemoryLabel label, CreationRegistration mode) : Renderer(label, mode) {}
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterParticlesClassCallbacks();
