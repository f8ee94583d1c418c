// Native bodies of TorvoEngine.ParticleSystem: play, stop, the play state, the time and the duration of the
// engine's particle system, whose time follows the time manager's game clock.
#include "engine/particles/ParticleClasses.h"
#include "engine/player/TimeManager.h"
#include "engine/player/bindings/BindingSupport.h"
#include "engine/scripting/api/core/ParticleSystem.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

double GameClock()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

::ParticleSystem* System(TE::ParticleSystem* self)
{
    return bindings::Receiver<::ParticleSystem>(self);
}
} // namespace

void RegisterParticleBindings()
{
    ::ParticleSystem::SetClock(&GameClock);
    icall::Register<Id::ParticleSystem_Internal_Play>([](TE::ParticleSystem* self) { System(self)->Play(); });
    icall::Register<Id::ParticleSystem_Internal_Stop>([](TE::ParticleSystem* self) { System(self)->Stop(); });
    icall::Register<Id::ParticleSystem_get_isPlaying>([](TE::ParticleSystem* self) -> bool
                                                      { return System(self)->IsPlaying(); });
    icall::Register<Id::ParticleSystem_get_time>([](TE::ParticleSystem* self) -> float
                                                 { return System(self)->GetTime(); });
    icall::Register<Id::ParticleSystem_set_time>([](TE::ParticleSystem* self, float time)
                                                 { System(self)->SetTime(time); });
    icall::Register<Id::ParticleSystem_get_duration>([](TE::ParticleSystem* self) -> float
                                                     { return System(self)->GetDuration(); });
    // Particle systems are not built yet: the particle count, the start settings, Simulate, Emit, the
    // emission module and the legacy emitter's switch have no body here.
}
