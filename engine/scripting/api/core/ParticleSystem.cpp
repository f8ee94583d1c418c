#include "engine/scripting/api/core/ParticleSystem.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

void ParticleSystem::Play(bool withChildren)
{
    Internal_Play(this);
    if (withChildren)
        ForEachChildSystem(&Internal_Play);
}

void ParticleSystem::Stop(bool withChildren)
{
    Internal_Stop(this);
    if (withChildren)
        ForEachChildSystem(&Internal_Stop);
}

void ParticleSystem::ForEachChildSystem(void (*action)(ParticleSystem*))
{
    rt::Array<ParticleSystem*>* all = Deref(get_gameObject())->GetComponentsInChildren<ParticleSystem>();
    for (int32_t i = 0; all != nullptr && i < all->Length(); ++i)
        if (all->Data()[i] != this)
            action(all->Data()[i]);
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
void ParticleSystem::Internal_Play(ParticleSystem* self)
{
    Call<Id::ParticleSystem_Internal_Play>(self);
}
void ParticleSystem::Internal_Stop(ParticleSystem* self)
{
    Call<Id::ParticleSystem_Internal_Stop>(self);
}

void RegisterParticleSystemClasses(rt::Image* image)
{
    using P = ParticleSystem;
    constexpr uint32_t PS = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<P, Component>(image, "TorvoEngine", "ParticleSystem",
                                   rt::TypeAttr::Public | rt::TypeAttr::Sealed)
        .method<static_cast<void (P::*)()>(&P::Play)>("Play")
        .method<static_cast<void (P::*)(bool)>(&P::Play)>("Play")
        .method<static_cast<void (P::*)()>(&P::Stop)>("Stop")
        .method<static_cast<void (P::*)(bool)>(&P::Stop)>("Stop")
        .method<&P::get_isPlaying>("get_isPlaying")
        .method<&P::get_time>("get_time")
        .method<&P::set_time>("set_time")
        .method<&P::Internal_Play>("Internal_Play", PS)
        .method<&P::Internal_Stop>("Internal_Stop", PS);
}
} // namespace TorvoEngine
