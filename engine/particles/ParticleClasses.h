#pragma once
// The particle components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlaceholderClasses.h"

// X(class, base, class ID, declaration, implementation): see engine/objects/PlaceholderClasses.h.
#define TORVO_PARTICLE_CLASSES(X)                                                                            \
    X(ParticleAnimator, Torvo::Component, 12, PLAIN, CLASS)                                                  \
    X(ParticleEmitter, Torvo::Component, 88, PLAIN, ABSTRACT_CLASS)                                          \
    X(EllipsoidParticleEmitter, ParticleEmitter, 15, PLAIN, CLASS)                                           \
    X(ParticleRenderer, Renderer, 26, PLAIN, CLASS)                                                          \
    X(ParticleSystemRenderer, Renderer, 199, PLAIN, CLASS)

TORVO_PARTICLE_CLASSES(TORVO_PLACEHOLDER_DECLARE)

// A particle system as far as its play state goes: Play starts it at time 0, it plays until its
// duration has passed (always while looping) or until Stop; its time follows the engine's game clock.
// Emission and drawing come with the particle subsystem.
class ParticleSystem : public Torvo::Component
{
    TORVO_DECLARE_CLASS(ParticleSystem, Torvo::Component, 198)

public:
    ParticleSystem(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}

    // The game clock (seconds) the systems read; the player installs its time manager's clock.
    static void SetClock(double (*clock)());
    static double (*GetClock())();

    void Play();
    void Stop();
    bool IsPlaying() const;
    // Seconds since the start, up to the duration when not looping (the duration wraps a looping system).
    float GetTime() const;
    void SetTime(float time);
    float GetDuration() const { return m_Duration; }
    void SetDuration(float duration) { m_Duration = duration > 0.0f ? duration : 0.0f; }
    bool GetLooping() const { return m_Looping; }
    void SetLooping(bool looping) { m_Looping = looping; }

private:
    double Elapsed() const;

    float m_Duration = 5.0f;
    bool m_Looping = false;
    bool m_Playing = false;
    double m_StartTime = 0.0;
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterParticlesClassCallbacks();
