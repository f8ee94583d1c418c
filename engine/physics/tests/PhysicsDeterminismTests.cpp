// A pile of boxes stepped through the simulate slot on the real job queue: the hash of every step's
// index, the raw bits of every body's pose in creation order and the report log is the same for two
// runs in one process and for 0, 1 and 7 job workers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/physics/tests/PhysicsSceneFixture.h"

namespace
{
using namespace physics_test;

int32_t g_PileProcessors = 1;
int32_t PileProcessorCount()
{
    return g_PileProcessors;
}

// Workers = processors - 1; the queue is made and shut down around the run.
struct WorkerCountScope
{
    explicit WorkerCountScope(int32_t workers)
    {
        g_PileProcessors = workers + 1;
        SetProcessorCountQuery(&PileProcessorCount);
        CreateJobQueue();
    }
    ~WorkerCountScope()
    {
        DestroyJobQueue();
        SetProcessorCountQuery(nullptr);
    }
    WorkerCountScope(const WorkerCountScope&) = delete;
    WorkerCountScope& operator=(const WorkerCountScope&) = delete;
};

struct PileRun
{
    uint64_t hash = kFnvStart;
    int found = 0;
    int lost = 0;
};

PileRun RunPile()
{
    PhysicsFixture f;
    // Each run starts on a new scene, as after a level unload that left no actors: the broadphase
    // numbers its pairs afresh, so their order does not depend on the actors of earlier runs.
    GetGlobalCallbacks().sceneUnloaded.Invoke(nullptr);
    GetPxScene()->setSimulationEventCallback(&f.recorder);
    f.Ground();
    std::vector<PxRigidActor*> boxes;
    // Three leaning columns that topple into each other: touches are found, persist and are lost.
    for (int i = 0; i < 18; ++i)
        boxes.push_back(
            f.Add(true, PxVec3(1.3f * (i % 3) + 0.15f * (i / 3), 1.0f + 1.05f * (i / 3), 0.1f * (i % 2)),
                  PxVec3(0.5f, 0.5f, 0.5f), 0));
    static_cast<PxRigidDynamic*>(boxes[0])->setLinearVelocity(PxVec3(6, 0, 0));
    PileRun run;
    for (int step = 0; step < 200; ++step)
    {
        f.Steps(1);
        run.hash = Fnv(run.hash, &step, sizeof step);
        for (PxRigidActor* b : boxes)
        {
            const PxTransform t = b->getGlobalPose();
            run.hash = Fnv(run.hash, &t, sizeof t);
        }
    }
    run.hash = Fnv(run.hash, f.recorder.bytes.data(), f.recorder.bytes.size());
    run.found = f.recorder.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND);
    run.lost = f.recorder.Count(PxPairFlag::eNOTIFY_TOUCH_LOST);
    return run;
}

TEST(PhysicsDeterminism, PileHashIsTheSameForEveryWorkerCountAndRun)
{
    PileRun first, again, one, seven;
    {
        WorkerCountScope jobs(0); // the main thread runs the step while it waits
        EXPECT_EQ(GetJobQueueThreadCount(), 0u);
        first = RunPile();
        again = RunPile();
    }
    {
        WorkerCountScope jobs(1);
        EXPECT_EQ(GetJobQueueThreadCount(), 1u);
        one = RunPile();
    }
    {
        WorkerCountScope jobs(7);
        EXPECT_EQ(GetJobQueueThreadCount(), 7u);
        seven = RunPile();
    }
    // The run has reports of every kind it hashes.
    EXPECT_GT(first.found, 18);
    EXPECT_GT(first.lost, 0);
    EXPECT_EQ(first.hash, again.hash);
    EXPECT_EQ(first.hash, one.hash);
    EXPECT_EQ(first.hash, seven.hash);
}
} // namespace
