// Native bodies of TorvoEngine.ParticleSystem and its emission module: play, stop, simulate and emit, the
// play state, time and duration, the start settings and the emission switch and rate; and the legacy
// particle emitter's emission switch. Each body first
// completes the frame's particle jobs.
#include <cmath>

#include "engine/particles/ParticleClasses.h"
#include "engine/particles/ParticleSystemModules.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/core/ParticleSystem.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

::ParticleSystem* System(TE::ParticleSystem* self)
{
    // A finish that the completion runs may destroy objects: the receiver is resolved again after it.
    bindings::Receiver<::ParticleSystem>(self);
    ::ParticleSystem::SyncJobs(true);
    return bindings::Receiver<::ParticleSystem>(self);
}

constexpr const char* kModuleMessage =
    "Do not create your own module instances, get them from a ParticleSystem instance";

// The system of an emission module: a module not handed out by a system has none.
::ParticleSystem* ModuleSystem(TE::ParticleSystem* self)
{
    if (bindings::NativeOf(self) == nullptr) [[unlikely]]
        Scripting::RaiseNullException("%s", kModuleMessage);
    ::ParticleSystem::SyncJobs(true);
    ::ParticleSystem* system = bindings::Argument<::ParticleSystem>(self);
    if (system == nullptr) [[unlikely]]
        Scripting::RaiseNullException("%s", kModuleMessage);
    return system;
}

// The curve holding the one key (0, value) with flat slopes; a value that is not finite leaves it empty.
void SetOneKey(ParticleCurve& curve, float value)
{
    auto& keys = curve.GetKeys();
    keys.clear();
    if (std::isfinite(value))
        keys.push_back(ParticleCurve::Keyframe(0.0f, value, 0.0f, 0.0f));
    curve.InvalidateCache();
}

// A script curve's engine curve (its keys and wrap modes), or the one key 1 without one.
void CopyOrOne(ParticleCurve& curve, const TE::AnimationCurve* script)
{
    if (script != nullptr && script->m_Ptr != nullptr)
        curve = *static_cast<const ParticleCurve*>(script->m_Ptr);
    else
        SetOneKey(curve, 1.0f);
}

// The script's min-max curve as the engine's: the mode picks which of the curves and constants count.
// Modes past the four known ones are taken as random between constants, which is how they convert.
void ConvertScriptMinMaxCurve(const TE::ParticleSystemMinMaxCurve& script, MinMaxCurve& curve)
{
    switch (script.m_Mode)
    {
    case kMinMaxRandomBetweenCurves:
        curve.minMaxState = kMinMaxRandomBetweenCurves;
        CopyOrOne(curve.minCurve, script.m_CurveMin);
        CopyOrOne(curve.maxCurve, script.m_CurveMax);
        curve.scalar = script.m_CurveMultiplier;
        break;
    case kMinMaxOneCurve:
        curve.minMaxState = kMinMaxOneCurve;
        SetOneKey(curve.minCurve, 1.0f);
        CopyOrOne(curve.maxCurve, script.m_CurveMax);
        curve.scalar = script.m_CurveMultiplier;
        break;
    case kMinMaxScalar:
        curve.minMaxState = kMinMaxScalar;
        SetOneKey(curve.minCurve, 1.0f);
        SetOneKey(curve.maxCurve, 1.0f);
        curve.scalar = script.m_ConstantMax;
        break;
    default:
    {
        // Written so that a NaN constant gives way to the other and to the floor.
        float m = script.m_ConstantMax > script.m_ConstantMin ? script.m_ConstantMax : script.m_ConstantMin;
        m = m > 0.001f ? m : 0.001f;
        curve.minMaxState = kMinMaxRandomBetweenScalars;
        SetOneKey(curve.minCurve, script.m_ConstantMin / m);
        SetOneKey(curve.maxCurve, script.m_ConstantMax / m);
        curve.scalar = m;
        break;
    }
    }
    curve.Rebuild();
}
} // namespace

void RegisterParticleBindings()
{
    icall::Register<Id::ParticleSystem_Internal_Play>([](TE::ParticleSystem* self)
                                                      { System(self)->Play(true); });
    icall::Register<Id::ParticleSystem_Internal_Stop>([](TE::ParticleSystem* self) { System(self)->Stop(); });
    icall::Register<Id::ParticleSystem_get_isPlaying>([](TE::ParticleSystem* self) -> bool
                                                      { return System(self)->IsPlaying(); });
    icall::Register<Id::ParticleSystem_get_time>([](TE::ParticleSystem* self) -> float
                                                 { return System(self)->GetTime(); });
    icall::Register<Id::ParticleSystem_set_time>([](TE::ParticleSystem* self, float time)
                                                 { System(self)->SetTime(time); });
    icall::Register<Id::ParticleSystem_get_duration>([](TE::ParticleSystem* self) -> float
                                                     { return System(self)->GetDuration(); });
    icall::Register<Id::ParticleSystem_get_particleCount>(
        [](TE::ParticleSystem* self) -> int32_t
        { return static_cast<int32_t>(System(self)->GetParticleCount()); });
    icall::Register<Id::ParticleSystem_set_startDelay>([](TE::ParticleSystem* self, float delay)
                                                       { System(self)->SetStartDelay(delay); });
    icall::Register<Id::ParticleSystem_set_playOnAwake>([](TE::ParticleSystem* self, bool playOnAwake)
                                                        { System(self)->SetPlayOnAwake(playOnAwake); });
    icall::Register<Id::ParticleSystem_set_startSpeed>([](TE::ParticleSystem* self, float speed)
                                                       { System(self)->SetStartSpeed(speed); });
    icall::Register<Id::ParticleSystem_get_startLifetime>([](TE::ParticleSystem* self) -> float
                                                          { return System(self)->GetStartLifetime(); });
    icall::Register<Id::ParticleSystem_set_startLifetime>([](TE::ParticleSystem* self, float lifetime)
                                                          { System(self)->SetStartLifetime(lifetime); });
    // The answer tells the script's walk over child systems to stop: it never does.
    icall::Register<Id::ParticleSystem_Internal_Simulate>(
        [](TE::ParticleSystem* self, float t, bool restart, bool fixedTimeStep) -> bool
        {
            System(self)->Simulate(t, restart, fixedTimeStep);
            return false;
        });
    icall::Register<Id::ParticleSystem_INTERNAL_CALL_Emit>([](TE::ParticleSystem* self, int32_t count)
                                                           { System(self)->Emit(count); });
    icall::Register<Id::ParticleSystemEmissionModule_SetEnabled>(
        [](TE::ParticleSystem* self, bool enabled)
        {
            ::ParticleSystem* system = ModuleSystem(self);
            system->GetModules().emissionModule.enabled = enabled;
            system->GetRunState().proceduralInvalid = true;
        });
    icall::Register<Id::ParticleSystemEmissionModule_SetRate>(
        [](TE::ParticleSystem* self, TE::ParticleSystemMinMaxCurve* curve)
        {
            ::ParticleSystem* system = ModuleSystem(self);
            if (curve != nullptr)
                ConvertScriptMinMaxCurve(*curve, system->GetModules().emissionModule.rate);
            system->GetRunState().proceduralInvalid = true;
        });
    // The legacy emitter's emission switch.
    icall::Register<Id::ParticleEmitter_set_emit>([](TE::ParticleEmitter* self, bool emit)
                                                  { bindings::Receiver<::ParticleEmitter>(self)->SetEmit(emit); });
}
