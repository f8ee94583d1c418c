// Native bodies of TorvoEngine.ParticleSystem: play, stop, the play state, the time and the duration of the
// engine's particle system. Each body first completes the frame's particle jobs.
#include "engine/particles/ParticleClasses.h"
#include "engine/player/bindings/BindingSupport.h"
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
    // Particle systems are not built yet: the particle count, the start settings, Simulate, Emit, the
    // emission module and the legacy emitter's switch have no body here.
}
