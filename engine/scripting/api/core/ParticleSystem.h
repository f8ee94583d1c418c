// The script face of particle systems: play, stop, the play state and the time. Every member is one
// internal call; the bodies belong to the particle systems.
// Particle systems are not built yet: duration, particle count, the start settings, Simulate, Emit, the
// emission module with its min-max curve and the legacy emitter's switch are not here.
#pragma once

#include "engine/scripting/api/core/GameObject.h"

namespace TorvoEngine
{
struct ParticleSystem : Component
{
    // Plays the system (its child systems with it).
    void Play() { Play(true); }
    void Play(bool withChildren);
    void Stop() { Stop(true); }
    void Stop(bool withChildren);
    bool get_isPlaying();
    float get_time();
    void set_time(float value);
    static void Internal_Play(ParticleSystem* self);
    static void Internal_Stop(ParticleSystem* self);

private:
    // The systems on the children of this system's game object.
    void ForEachChildSystem(void (*action)(ParticleSystem*));
};

void RegisterParticleSystemClasses(rt::Image* image);
} // namespace TorvoEngine
