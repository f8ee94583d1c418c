#include "engine/scripting/api/core/ParticleSystem.h"

#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

template <class F> bool ParticleSystem::IterateParticleSystems(bool withChildren, F&& callback)
{
    const bool stopped = callback(this);
    if (!withChildren)
        return stopped;
    return stopped || IterateParticleSystemsRecursive(get_transform(), callback);
}

template <class F> bool ParticleSystem::IterateParticleSystemsRecursive(Transform* transform, F& callback)
{
    const int32_t count = Deref(transform)->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = transform->GetChild(i);
        ParticleSystem* system = Deref(Deref(child)->get_gameObject())->GetComponent<ParticleSystem>();
        if (!Object::op_Implicit(system))
            continue;
        if (callback(system))
            return true;
        IterateParticleSystemsRecursive(child, callback);
    }
    return false;
}

void ParticleSystem::Play(bool withChildren)
{
    IterateParticleSystems(withChildren,
                           [](ParticleSystem* system)
                           {
                               Internal_Play(system);
                               return false;
                           });
}

void ParticleSystem::Stop(bool withChildren)
{
    IterateParticleSystems(withChildren,
                           [](ParticleSystem* system)
                           {
                               Internal_Stop(system);
                               return false;
                           });
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep)
{
    IterateParticleSystems(withChildren, [=](ParticleSystem* system)
                           { return Internal_Simulate(system, t, restart, fixedTimeStep); });
}

void ParticleSystem::Emit(int32_t count)
{
    INTERNAL_CALL_Emit(this, count);
}

bool ParticleSystem::get_isPlaying()
{
    return Call<Id::ParticleSystem_get_isPlaying>(this);
}
float ParticleSystem::get_time()
{
    return Call<Id::ParticleSystem_get_time>(this);
}
void ParticleSystem::set_time(float value)
{
    Call<Id::ParticleSystem_set_time>(this, value);
}
float ParticleSystem::get_duration()
{
    return Call<Id::ParticleSystem_get_duration>(this);
}
int32_t ParticleSystem::get_particleCount()
{
    return Call<Id::ParticleSystem_get_particleCount>(this);
}
void ParticleSystem::set_startDelay(float value)
{
    Call<Id::ParticleSystem_set_startDelay>(this, value);
}
void ParticleSystem::set_playOnAwake(bool value)
{
    Call<Id::ParticleSystem_set_playOnAwake>(this, value);
}
void ParticleSystem::set_startSpeed(float value)
{
    Call<Id::ParticleSystem_set_startSpeed>(this, value);
}
float ParticleSystem::get_startLifetime()
{
    return Call<Id::ParticleSystem_get_startLifetime>(this);
}
void ParticleSystem::set_startLifetime(float value)
{
    Call<Id::ParticleSystem_set_startLifetime>(this, value);
}
void ParticleSystem::Internal_Play(ParticleSystem* self)
{
    Call<Id::ParticleSystem_Internal_Play>(self);
}
void ParticleSystem::Internal_Stop(ParticleSystem* self)
{
    Call<Id::ParticleSystem_Internal_Stop>(self);
}
bool ParticleSystem::Internal_Simulate(ParticleSystem* self, float t, bool restart, bool fixedTimeStep)
{
    return Call<Id::ParticleSystem_Internal_Simulate>(self, t, restart, fixedTimeStep);
}
void ParticleSystem::INTERNAL_CALL_Emit(ParticleSystem* self, int32_t count)
{
    Call<Id::ParticleSystem_INTERNAL_CALL_Emit>(self, count);
}

void ParticleSystemEmissionModule::set_enabled(bool value)
{
    SetEnabled(m_ParticleSystem, value);
}
void ParticleSystemEmissionModule::set_rate(ParticleSystemMinMaxCurve value)
{
    SetRate(m_ParticleSystem, &value);
}
void ParticleSystemEmissionModule::SetEnabled(ParticleSystem* system, bool value)
{
    Call<Id::ParticleSystemEmissionModule_SetEnabled>(system, value);
}
void ParticleSystemEmissionModule::SetRate(ParticleSystem* system, ParticleSystemMinMaxCurve* curve)
{
    Call<Id::ParticleSystemEmissionModule_SetRate>(system, curve);
}

void ParticleEmitter::set_emit(bool value)
{
    Call<Id::ParticleEmitter_set_emit>(this, value);
}

void RegisterParticleSystemClasses(rt::Image* image)
{
    using P = ParticleSystem;
    constexpr uint32_t PS = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t Private = rt::MethodAttr::Private | rt::MethodAttr::Static;
    rt::ClassBuilder<P, Component>(image, "TorvoEngine", "ParticleSystem",
                                   rt::TypeAttr::Public | rt::TypeAttr::Sealed)
        .TORVO_RT_OVERLOAD(P, Play, (void (P::*)()))
        .TORVO_RT_OVERLOAD(P, Play, (void (P::*)(bool)))
        .TORVO_RT_OVERLOAD(P, Stop, (void (P::*)()))
        .TORVO_RT_OVERLOAD(P, Stop, (void (P::*)(bool)))
        .TORVO_RT_OVERLOAD(P, Simulate, (void (P::*)(float, bool, bool)))
        .TORVO_RT_OVERLOAD(P, Simulate, (void (P::*)(float, bool, bool, bool)))
        .TORVO_RT_METHOD(P, Emit)
        .TORVO_RT_METHOD(P, get_isPlaying)
        .TORVO_RT_METHOD(P, get_time)
        .TORVO_RT_METHOD(P, set_time)
        .TORVO_RT_METHOD(P, get_duration)
        .TORVO_RT_METHOD(P, get_particleCount)
        .TORVO_RT_METHOD(P, set_startDelay)
        .TORVO_RT_METHOD(P, set_playOnAwake)
        .TORVO_RT_METHOD(P, set_startSpeed)
        .TORVO_RT_METHOD(P, get_startLifetime)
        .TORVO_RT_METHOD(P, set_startLifetime)
        .TORVO_RT_METHOD(P, get_emission)
        .TORVO_RT_METHOD(P, Internal_Play, PS)
        .TORVO_RT_METHOD(P, Internal_Stop, PS)
        .TORVO_RT_METHOD(P, Internal_Simulate, Private)
        .TORVO_RT_METHOD(P, INTERNAL_CALL_Emit, Private);
    using C = ParticleSystemMinMaxCurve;
    rt::ClassBuilder<C>(image, "TorvoEngine", "MinMaxCurve",
                        rt::TypeAttr::NestedPublic | rt::TypeAttr::Sealed)
        .nestedIn<P>()
        .TORVO_RT_FIELD(C, m_Mode, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_CurveMultiplier, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_CurveMin, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_CurveMax, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_ConstantMin, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_ConstantMax, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, MarshalToNative, rt::MethodAttr::Private | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(C, MarshalFromNative, rt::MethodAttr::Private | rt::MethodAttr::Static);
    using E = ParticleSystemEmissionModule;
    rt::ClassBuilder<E>(image, "TorvoEngine", "EmissionModule",
                        rt::TypeAttr::NestedPublic | rt::TypeAttr::Sealed)
        .nestedIn<P>()
        .TORVO_RT_FIELD(E, m_ParticleSystem, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(E, set_enabled)
        .TORVO_RT_METHOD(E, set_rate)
        .TORVO_RT_METHOD(E, SetEnabled, Private)
        .TORVO_RT_METHOD(E, SetRate, Private)
        .TORVO_RT_METHOD(E, MarshalToNative, rt::MethodAttr::Private | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(E, MarshalFromNative, rt::MethodAttr::Private | rt::MethodAttr::Static);
    rt::ClassBuilder<ParticleEmitter, Component>(image, "TorvoEngine", "ParticleEmitter",
                                                 rt::TypeAttr::Public)
        .TORVO_RT_METHOD(ParticleEmitter, set_emit);
}
} // namespace TorvoEngine
