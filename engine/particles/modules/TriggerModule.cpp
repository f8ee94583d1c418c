/*
 * Tests particles against up to six collider slots and acts on those inside, outside, entering or
 * leaving, by listing their indices as events or by ending their life. GatherColliders turns the
 * slots into the 3D and 2D lists of the run state, and Update works from those lists, so it sees
 * the slots as they stood at the last gather. Update sweeps a sphere per particle over the last
 * step, merges 3D and 2D hits into one flag, and compares that with the bit kept from the previous
 * test to tell entering from leaving.
 */
#include <algorithm>
#include <vector>

#include "engine/objects/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/modules/CollisionModule.h"
#include "engine/physics/IRaycast.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/interfaces/ModuleInterfaces.h"

namespace
{
// The class of the 3D colliders; a Collider derives from the component base alone, so the component found
// under that class is the collider itself.
constexpr int32_t kColliderClassID = 56;
} // namespace

void TriggerModule::GatherColliders(ParticleSystemRunState& runState) const
{
    runState.triggerColliders.clear();
    runState.triggerColliders2D.clear();
    int32_t ids[6];
    for (int i = 0; i < 6; ++i)
    {
        ids[i] = collisionShapes[i].GetInstanceID();
        // Only objects in memory: a trigger never loads one.
        Object* object = Object::IDToPointer(ids[i]);
        GameObject* gameObject = nullptr;
        // A slot may hold a component or a game object. Either way the search below starts from
        // the game object, so a slot naming some other component still finds the collider beside
        // it.
        if (auto* component = dynamic_instanceID_cast<Torvo::Component>(object))
            gameObject = component->GetGameObjectPtr();
        else
            gameObject = dynamic_instanceID_cast<GameObject>(object);
        if (gameObject == nullptr)
            continue;
        if (Torvo::Component* collider = gameObject->QueryComponentDerivedFrom(kColliderClassID))
            runState.triggerColliders.push_back(reinterpret_cast<Collider*>(collider));
    }
    // The 2D module gets the raw IDs of all six slots, including those skipped above. Without that
    // module the 2D list stays empty.
    if (IPhysics2D* physics2D = GetPhysics2DModule())
        physics2D->CollectColliders(ids, 6, runState.triggerColliders2D);
}

void TriggerModule::Update(const ParticleSystemSettings& settings, ParticleSystemRunState& runState,
                           ParticleStore& store, size_t first, float dt) const
{
    // Inside and outside lists start afresh even when the call returns early; lists 2 and 3
    // (enter, exit) are appended to.
    store.triggerEvents[0].clear();
    store.triggerEvents[1].clear();
    const size_t count = store.array_size();
    if (first >= count ||
        (inside == kTriggerIgnore && outside == kTriggerIgnore && enter == kTriggerIgnore && exit == kTriggerIgnore))
        return;
    // Enter-kill needs no history: whatever is inside dies, whether it has just entered or not.
    const bool keepsBits = enter == kTriggerCallback || exit == kTriggerKill || exit == kTriggerCallback;
    store.SetUsesTriggerBits(keepsBits);
    const bool hasBits = store.triggerBits.words != nullptr;
    // A particle without a stored bit counts as having been outside.
    const auto bit = [&](size_t i) { return hasBits && i < store.triggerBits.bitCount && store.triggerBits.Get(i); };
    std::vector<Collider*>& colliders = runState.triggerColliders;
    std::vector<Collider2D*>& colliders2D = runState.triggerColliders2D;
    IRaycast* raycast = colliders.empty() ? nullptr : GetRaycastModule();
    IPhysics2D* physics2D = colliders2D.empty() ? nullptr : GetPhysics2DModule();
    if (colliders.empty() && colliders2D.empty())
    {
        // Nothing left to be inside of: every particle inside at the last test has left.
        for (size_t i = 0; i < count; ++i)
        {
            if (!bit(i))
                continue;
            if (exit == kTriggerCallback)
                store.triggerEvents[3].push_back(uint32_t(i));
            if (exit == kTriggerKill)
                store.agePercent[i] = 100.0f;
        }
        // Clearing the bits keeps the same exits from being reported again on the next call.
        if (hasBits)
            std::fill(store.triggerBits.words, store.triggerBits.words + store.triggerBits.wordCount, 0u);
        return;
    }

    const size_t n = count - first;
    std::vector<SphereTouchQuery> records(n);
    for (size_t k = 0; k < n; ++k)
    {
        const size_t i = first + k;
        Vector3f end(store.positionX[i], store.positionY[i], store.positionZ[i]);
        const Vector3f v(store.velocityX[i] + store.animatedVelocityX[i], store.velocityY[i] + store.animatedVelocityY[i],
                         store.velocityZ[i] + store.animatedVelocityZ[i]);
        // The start is rebuilt from the velocity, so a fast particle can't jump over a thin
        // collider: at x = 5 with velocity 10 and dt 0.02 the sweep runs from 4.8 to 5.
        Vector3f start = end - v * dt;
        if (settings.moveWithTransform)
        {
            // Positions are local when the system moves with its transform, while the queries take
            // world space.
            start = runState.localToWorld.MultiplyPoint3(start);
            end = runState.localToWorld.MultiplyPoint3(end);
        }
        float size = store.sizeX[i];
        // The largest axis decides: sizes 1, 3 and 2 with radiusScale 1 give a radius of 1.5.
        if (store.uses3DSize)
            size = std::max({size, store.sizeY[i], store.sizeZ[i]});
        SphereTouchQuery& record = records[k];
        record.userWord = uint32_t(i);
        record.from = start;
        record.to = end;
        record.radius = size * 0.5f * radiusScale;
        record.touched = false;
    }
    if (raycast != nullptr)
        raycast->BatchSphereTouch(records.data(), records.size(), colliders.data(), colliders.size());
    if (physics2D != nullptr)
    {
        std::vector<ParticleRecord2D> records2D(n);
        for (size_t k = 0; k < n; ++k)
        {
            // This index is the place in records, not in the store, because the results are merged
            // back by k.
            records2D[k].index = int32_t(k);
            records2D[k].previousPosition = records[k].from;
            records2D[k].position = records[k].to;
            records2D[k].radius = records[k].radius;
            records2D[k].collided = 0;
        }
        physics2D->TestParticlesAgainstColliders(records2D, colliders2D);
        // A hit in either physics world counts as inside.
        for (size_t k = 0; k < n; ++k)
            records[k].touched = records[k].touched || records2D[k].collided != 0;
    }

    const auto walk = [&](auto&& f)
    {
        for (size_t k = 0; k < n; ++k)
            f(first + k, records[k].touched);
    };
    if (inside == kTriggerCallback)
        walk([&](size_t i, bool in) { if (in) store.triggerEvents[0].push_back(uint32_t(i)); });
    if (outside == kTriggerCallback)
        walk([&](size_t i, bool in) { if (!in) store.triggerEvents[1].push_back(uint32_t(i)); });
    if (enter == kTriggerCallback)
        walk([&](size_t i, bool in) { if (in && !bit(i)) store.triggerEvents[2].push_back(uint32_t(i)); });
    if (exit == kTriggerCallback)
        walk([&](size_t i, bool in) { if (!in && bit(i)) store.triggerEvents[3].push_back(uint32_t(i)); });
    if (exit == kTriggerKill)
        walk([&](size_t i, bool in) { if (!in && bit(i)) store.agePercent[i] = 100.0f; });
    // Must follow the enter and exit passes, which still read the previous bits. Particles before
    // first keep theirs.
    if (keepsBits && hasBits)
        walk([&](size_t i, bool in) { if (i < store.triggerBits.bitCount) store.triggerBits.Set(i, in); });
    if (inside == kTriggerKill || enter == kTriggerKill)
        walk([&](size_t i, bool in) { if (in) store.agePercent[i] = 100.0f; });
    if (outside == kTriggerKill)
        walk([&](size_t i, bool in) { if (!in) store.agePercent[i] = 100.0f; });
}
