#pragma once
// The particle subsystem's interface to the rest of the engine, published with SetParticlesModule
// (engine/interfaces/ModuleInterfaces.h): the render manager completes the frame's particle jobs through
// it before any render, without depending on the particle module.
class IParticleSystem
{
public:
    IParticleSystem() = default;
    IParticleSystem(const IParticleSystem&) = delete;
    IParticleSystem& operator=(const IParticleSystem&) = delete;
    virtual ~IParticleSystem() = default;

    // Completes the simulation jobs in flight, finishes their systems and waits for the render fence.
    virtual void SyncJobs() = 0;
};
