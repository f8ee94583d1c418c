#pragma once
// Demo.ParticleProbe: a script on a game object with a particle system (and a legacy clip animating its
// start lifetime). At its start it goes through every call of the particle script face once, the emission
// module without a system included, printing what each answers; at its 90th update it prints the start
// lifetime the clip has set since, the play state and the live particles.
#include <map>
#include <string>
#include <vector>
namespace rt
{
struct Image;
}

void RegisterParticleProbe(rt::Image* image);

// The lines the probe printed, in order (without the "ParticleProbe: " prefix).
std::vector<std::string>& GetParticleProbeLog();

// Demo.ParticleMessageProbe: the receiver of the particle messages on the object it is on. What it heard
// since the test last emptied the map, by the name of the object it is on: "OnParticleCollision" messages
// with the names of the other objects they came with, and "OnParticleTrigger" messages.
struct ParticleMessageCounts
{
    int collisions = 0;
    int triggers = 0;
    std::vector<std::string> others;
};
std::map<std::string, ParticleMessageCounts>& GetParticleMessageCounts();
