#pragma once
// The collision events of one update and the "OnParticleCollision" messages made from them after the job:
// one pair of messages per collided object and update, to the system's game object and to the object's.
#include "engine/core/math/Vector3.h"
#include "engine/particles/ParticleStore.h"

#include <cstdint>

class ParticleSystem;

ParticleCollisionEvent MakeParticleCollisionEvent(const Vector3f& intersection, const Vector3f& normal,
                                                  const Vector3f& velocity, int32_t colliderInstanceID,
                                                  int32_t componentInstanceID);
// Ascending by component instance ID, so the events of one object are neighbours.
void SortCollisionEvents(ParticleStore& store);
// For each run of events of one object that still exists and belongs to a game object G: the system's
// game object receives "OnParticleCollision" with G, then G with the system's game object. An ID that does
// not resolve sends nothing (and is looked up again for each of its events).
void SendCollisionMessages(const ParticleStore& store, ParticleSystem& system);
