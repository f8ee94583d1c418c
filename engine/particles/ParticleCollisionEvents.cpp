/*
 * Builds and orders collision events, then turns them into messages once the simulation is done.
 * SendCollisionMessages compares each event only with the last one answered, so
 * SortCollisionEvents has to run first or an object could be messaged more than once.
 * FinishTriggerPass sends its message before it removes particles.
 */
#include "engine/particles/ParticleCollisionEvents.h"

#include <algorithm>

#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/particles/ParticleSystem.h"

ParticleCollisionEvent MakeParticleCollisionEvent(const Vector3f& intersection, const Vector3f& normal,
                                                  const Vector3f& velocity, int32_t colliderInstanceID,
                                                  int32_t componentInstanceID)
{
    return ParticleCollisionEvent{{intersection.x, intersection.y, intersection.z},
                                  {normal.x, normal.y, normal.z},
                                  {velocity.x, velocity.y, velocity.z},
                                  colliderInstanceID,
                                  componentInstanceID};
}

void SortCollisionEvents(ParticleStore& store)
{
    std::sort(store.collisionEvents.begin(), store.collisionEvents.end(),
              [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b)
              { return a.componentInstanceID < b.componentInstanceID; });
}

void SendCollisionMessages(const ParticleStore& store, ParticleSystem& system)
{
    GameObject* own = system.GetGameObjectPtr();
    if (own == nullptr)
        return;
    // Holds the ID last answered: sorted events with IDs 5, 5, 9 that all resolve give two pairs
    // of messages, not three.
    int32_t last = -1;
    for (const ParticleCollisionEvent& event : store.collisionEvents)
    {
        if (event.componentInstanceID == last)
            continue;
        Object* object = Object::IDToPointer(event.componentInstanceID);
        GameObject* other = nullptr;
        // An event may name a game object directly or one of its components; a component leads to
        // the game object that owns it.
        if (auto* gameObject = dynamic_instanceID_cast<GameObject>(object))
            other = gameObject;
        else if (auto* component = dynamic_instanceID_cast<Torvo::Component>(object))
            other = component->GetGameObjectPtr();
        if (other == nullptr)
            continue;
        last = event.componentInstanceID;
        MessageData toOwn = MessageData::ObjectOfClass(other, GameObject::kClassID);
        own->SendMessage(kOnParticleCollision, toOwn);
        MessageData toOther = MessageData::ObjectOfClass(own, GameObject::kClassID);
        other->SendMessage(kOnParticleCollision, toOther);
    }
}

void FinishTriggerPass(ParticleSystem& system, ParticleStore& store, const ParticleSystemSettings& settings,
                       ParticleSystemRunState& runState)
{
    if (GameObject* own = system.GetGameObjectPtr())
    {
        MessageData none;
        own->SendMessage(kOnParticleTrigger, none);
    }
    // The index stays put after a kill, because the last live particle may have moved into that
    // slot and needs the same test. The count shrinks with each kill, which ends the loop.
    size_t count = store.array_size();
    for (size_t i = 0; i < count;)
    {
        if (store.agePercent[i] >= 100.0f)
            KillParticle(settings, runState, store, i, count);
        else
            ++i;
    }
    // Kills only lower the local count; this cuts the arrays down to the particles that remain.
    store.Resize(count);
}
