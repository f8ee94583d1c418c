// The script face of particle systems: play, stop, simulate and emit (a system alone or with the systems
// below it), the play state, time and duration, the start settings, the emission module with its min-max
// curve, and the legacy emitter's switch. Every member is one internal call or a walk over such calls;
// the bodies belong to the particle systems.
#pragma once

#include "engine/scripting/api/core/GameObject.h"

namespace TorvoEngine
{
struct AnimationCurve;
struct ParticleSystem;

// A module setting as a curve or a constant: mode 0 constant (m_ConstantMax), 1 curve, 2 random between
// two curves, 3 random between two constants.
struct ParticleSystemMinMaxCurve
{
    int32_t m_Mode;
    float m_CurveMultiplier;
    AnimationCurve* m_CurveMin;
    AnimationCurve* m_CurveMax;
    float m_ConstantMin;
    float m_ConstantMax;

    // The constant mode with that value.
    void Ctor(float constant)
    {
        *this = ParticleSystemMinMaxCurve{0, 0.0f, nullptr, nullptr, 0.0f, constant};
    }
    // The record holds a reference, so it cannot be copied into native memory: both directions raise.
    static void MarshalToNative(ParticleSystemMinMaxCurve&) { rt::RaiseReferenceFieldMarshalException("MinMaxCurve", "m_CurveMin"); }
    static void MarshalFromNative(ParticleSystemMinMaxCurve&) { rt::RaiseReferenceFieldMarshalException("MinMaxCurve", "m_CurveMin"); }
};

// The emission settings of one system, as the system's `emission` hands them out.
struct ParticleSystemEmissionModule
{
    ParticleSystem* m_ParticleSystem;

    void set_enabled(bool value);
    void set_rate(ParticleSystemMinMaxCurve value);
    static void SetEnabled(ParticleSystem* system, bool value);
    static void SetRate(ParticleSystem* system, ParticleSystemMinMaxCurve* curve);
    // The record holds a reference, so it cannot be copied into native memory: both directions raise.
    static void MarshalToNative(ParticleSystemEmissionModule&) { rt::RaiseReferenceFieldMarshalException("EmissionModule", "m_ParticleSystem"); }
    static void MarshalFromNative(ParticleSystemEmissionModule&) { rt::RaiseReferenceFieldMarshalException("EmissionModule", "m_ParticleSystem"); }
};

struct ParticleSystem : Component
{
    using MinMaxCurve = ParticleSystemMinMaxCurve;
    using EmissionModule = ParticleSystemEmissionModule;

    // Plays the system (its child systems with it).
    void Play() { Play(true); }
    void Play(bool withChildren);
    void Stop() { Stop(true); }
    void Stop(bool withChildren);
    void Simulate(float t, bool withChildren, bool restart) { Simulate(t, withChildren, restart, true); }
    void Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep);
    void Emit(int32_t count);
    bool get_isPlaying();
    float get_time();
    void set_time(float value);
    float get_duration();
    int32_t get_particleCount();
    void set_startDelay(float value);
    void set_playOnAwake(bool value);
    void set_startSpeed(float value);
    float get_startLifetime();
    void set_startLifetime(float value);
    EmissionModule get_emission() { return EmissionModule{this}; }
    static void Internal_Play(ParticleSystem* self);
    static void Internal_Stop(ParticleSystem* self);
    static bool Internal_Simulate(ParticleSystem* self, float t, bool restart, bool fixedTimeStep);
    static void INTERNAL_CALL_Emit(ParticleSystem* self, int32_t count);

private:
    // This system, then with children every system below it, depth first, each before its own children;
    // a child without a particle system is passed over together with everything below it. A callback
    // that answers true ends the walk.
    template <class F> bool IterateParticleSystems(bool withChildren, F&& callback);
    template <class F> static bool IterateParticleSystemsRecursive(Transform* transform, F& callback);
};

// The legacy emitter: only its emit switch.
struct ParticleEmitter : Component
{
    void set_emit(bool value);
};

void RegisterParticleSystemClasses(rt::Image* image);
} // namespace TorvoEngine
