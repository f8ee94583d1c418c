#pragma once
// The particle messages the component test program's transforms received, in order: the test start-up
// registers a handler for "OnParticleCollision" and "OnParticleTrigger" on the Transform class.
#include <cstdint>
#include <vector>

class GameObject;

struct ParticleMessageRecord
{
    int32_t messageID;
    GameObject* receiver;
    GameObject* argument; // null for "OnParticleTrigger"
};

std::vector<ParticleMessageRecord>& ParticleMessageLog();
