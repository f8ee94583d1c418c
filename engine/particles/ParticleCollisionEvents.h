#pragma once
// The messages of one update, sent after the job: "OnParticleCollision" from the collision events (one pair
// per collided object and update, to the system's game object and to the object's), and "OnParticleTrigger"
// with the removal of the particles the trigger pass killed.
#include "engine/core/math/Vector3.h"
#include "engine/particles/ParticleStore.h"

#include <cstdint>

class ParticleSystem;
struct ParticleSystemRunState;
struct ParticleSystemSettings;

ParticleCollisionEvent MakeParticleCollisionEvent(const Vector3f& intersection, const Vector3f& normal,
                                                  const Vector3f& velocity, int32_t colliderInstanceID,
                                                  int32_t componentInstanceID);
// Ascending by component instance ID, so the events of one object are neighbours.
void SortCollisionEvents(ParticleStore& store);
// For each run of events of one object that still exists and belongs to a game object G: the system's
// game object receives "OnParticleCollision" with G, then G with the system's game object. An ID that does
// not resolve sends nothing (and is looked up again for each of its events).
void SendCollisionMessages(const ParticleStore& store, ParticleSystem& system);

// Sends "OnParticleTrigger" to the system's game object, then removes every particle whose agePercent is
// at least 100 (requesting its death sub-emitters): a script answering the message may still change them.
void FinishTriggerPass(ParticleSystem& system, ParticleStore& store, const ParticleSystemSettings& settings,
                       ParticleSystemRunState& runState);
