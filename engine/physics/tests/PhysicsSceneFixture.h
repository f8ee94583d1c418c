#pragma once
// What the 3D physics scene tests share: a time manager and a physics manager in their slots, a
// recording event callback on the scene, actors made through the kit's own calls, and the real job
// queue.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/threads/JobQueue.h"
#include "engine/objects/GameManager.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"

namespace physics_test
{
using namespace physx;

constexpr int32_t kSimulateSlot = 14;

// Keeps every report of the scene: the event of each contact pair (with its points) and each
// trigger pair's status, in report order, and all of it as bytes for hashing.
struct Recorder : PxSimulationEventCallback
{
    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxRigidActor**, PxU32) override {}
    void onSleep(PxRigidActor**, PxU32) override {}
    void onContact(const PxContactPairHeader&, const PxContactPair* pairs, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
        {
            log.push_back(pairs[i].events);
            maxPoints = std::max(maxPoints, pairs[i].contactCount);
            Append(&pairs[i].events, sizeof pairs[i].events);
            Append(&pairs[i].contactCount, sizeof pairs[i].contactCount);
            for (PxU32 p = 0; p < pairs[i].contactCount; ++p)
                Append(&pairs[i].points[p], sizeof(PxContactPairPoint));
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 n) override
    {
        triggers += n;
        for (PxU32 i = 0; i < n; ++i)
            Append(&pairs[i].status, sizeof pairs[i].status);
    }
    int Count(PxU16 event) const { return static_cast<int>(std::count(log.begin(), log.end(), event)); }
    void Append(const void* data, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }

    std::vector<PxU16> log;
    std::vector<uint8_t> bytes;
    PxU32 maxPoints = 0;
    PxU32 triggers = 0;
};

struct PhysicsFixture
{
    TimeManager* time = CreateObjectOfClass<TimeManager>();
    PhysicsManager* manager = CreateObjectOfClass<PhysicsManager>();
    Object* oldTime = GetManagerFromContext(kTimeManager);
    Object* oldPhysics = GetManagerFromContext(kPhysicsManager);
    Recorder recorder;
    std::vector<PxRigidActor*> actors;
    PxMaterial* material = nullptr;

    PhysicsFixture()
    {
        SetManagerPtrInContext(kTimeManager, time);
        SetManagerPtrInContext(kPhysicsManager, manager);
        GetPxScene()->setSimulationEventCallback(&recorder);
        GetPxPhysics()->getMaterials(&material, 1);
    }
    ~PhysicsFixture()
    {
        for (PxRigidActor* a : actors)
            a->release();
        GetPxScene()->setSimulationEventCallback(nullptr);
        SetManagerPtrInContext(kTimeManager, oldTime);
        SetManagerPtrInContext(kPhysicsManager, oldPhysics);
        Object::DeleteInstance(manager);
        Object::DeleteInstance(time);
    }
    PhysicsFixture(const PhysicsFixture&) = delete;
    PhysicsFixture& operator=(const PhysicsFixture&) = delete;

    // Filter words as the collider base writes them: layer and report flags, actor kind.
    PxRigidActor* Add(bool dynamic, PxVec3 at, PxVec3 halfExtents, uint32_t layer)
    {
        PxPhysics* physics = GetPxPhysics();
        PxRigidActor* actor = dynamic
                                  ? static_cast<PxRigidActor*>(physics->createRigidDynamic(PxTransform(at)))
                                  : physics->createRigidStatic(PxTransform(at));
        PxShape* shape = actor->createShape(PxBoxGeometry(halfExtents), *material);
        shape->setSimulationFilterData(PxFilterData(layer | 0x21C00, 0, dynamic ? 1 : 0, 0));
        if (dynamic)
            PxRigidBodyExt::setMassAndUpdateInertia(*static_cast<PxRigidDynamic*>(actor), 1);
        GetPxScene()->addActor(*actor);
        actors.push_back(actor);
        return actor;
    }
    PxRigidActor* Ground(uint32_t layer = 0)
    {
        return Add(false, PxVec3(0, 0, 0), PxVec3(10, 0.5f, 10), layer);
    }
    PxRigidActor* Box(float y, uint32_t layer = 0)
    {
        return Add(true, PxVec3(0, y, 0), PxVec3(0.5f, 0.5f, 0.5f), layer);
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            CallPlayerLoopHook(kSimulateSlot);
    }
};

// The real job queue for the tests that step.
struct JobQueueScope
{
    JobQueueScope() { CreateJobQueue(); }
    ~JobQueueScope() { DestroyJobQueue(); }
    JobQueueScope(const JobQueueScope&) = delete;
    JobQueueScope& operator=(const JobQueueScope&) = delete;
};

inline uint64_t Fnv(uint64_t h, const void* data, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
constexpr uint64_t kFnvStart = 1469598103934665603ull;
} // namespace physics_test
