// GI worker commands: run at once while the worker is not on its own thread, queued in issue order while
// it is (and run by a worker thread woken once per command), no-ops for GUIDs the worker does not hold,
// the environment change marker set only by a new GUID, and the input-lighting copy read after the run.
#include <gtest/gtest.h>

#include <thread>

#include "engine/gi/WorkerCommands.h"

namespace
{
const Geo::GeoGuid kSystemA{1, 2};
const Geo::GeoGuid kSystemB{1, 3};
const Geo::GeoGuid kProbes{0, 9};
const Geo::GeoGuid kEnvironment{0, 8};

struct Fixture
{
    Enlighten::Worker worker;
    Enlighten::BaseSystem* a = new Enlighten::BaseSystem(kSystemA);
    Enlighten::BaseSystem* b = new Enlighten::BaseSystem(kSystemB);
    Enlighten::BaseProbeSet* probes = new Enlighten::BaseProbeSet(kProbes);
    Fixture()
    {
        // Added out of order: the tables keep themselves sorted.
        worker.AddSystem(b);
        worker.AddSystem(a);
        worker.AddProbeSet(probes);
    }
};
} // namespace

TEST(WorkerCommands, RunAtOnceWithoutTheWorkerThreadAndTheMarkerOnlyForANewGuid)
{
    Fixture f;
    gi::EnqueueSystemEnvironment(f.worker, kSystemA, kEnvironment);
    EXPECT_EQ(f.a->GetEnvironmentGuid(), kEnvironment) << "in effect before the call returns";
    EXPECT_EQ(f.a->GetUpdateFlags(), Enlighten::kSystemEnvironmentChanged);
    f.a->ClearUpdateFlags();
    gi::EnqueueSystemEnvironment(f.worker, kSystemA, kEnvironment);
    EXPECT_EQ(f.a->GetUpdateFlags(), 0u) << "the same GUID again does not mark the system";
    EXPECT_EQ(f.b->GetEnvironmentGuid(), Geo::GeoGuid{});

    // Unknown GUIDs: nothing happens to anyone.
    gi::EnqueueSystemEnvironment(f.worker, Geo::GeoGuid{1, 4}, Geo::GeoGuid{5, 5});
    gi::EnqueueProbeSetEnvironment(f.worker, kSystemA, Geo::GeoGuid{5, 5}); // a system's GUID, not a probe set's
    EXPECT_EQ(f.a->GetEnvironmentGuid(), kEnvironment);
    EXPECT_EQ(f.probes->GetEnvironmentGuid(), Geo::GeoGuid{});
    gi::EnqueueProbeSetEnvironment(f.worker, kProbes, kEnvironment);
    EXPECT_EQ(f.probes->GetEnvironmentGuid(), kEnvironment);

    const float albedo[2] = {0.5f, 0.5f}, emission[2] = {0, 0};
    gi::EnqueueSystemAlbedo(f.worker, kSystemB, albedo, emission);
    EXPECT_EQ(f.b->GetAlbedoData().albedo, albedo);
    EXPECT_EQ(f.b->GetAlbedoData().emission, emission);
    EXPECT_EQ(f.b->GetAlbedoData().reserved0, nullptr);
    EXPECT_TRUE(f.b->GetAlbedoData().useBuffers);
    EXPECT_EQ(f.worker.GetQueuedCommandCount(), 0u);
}

TEST(WorkerCommands, QueuedCommandsRunLaterOnTheWorkerInIssueOrder)
{
    Fixture f;
    f.a->GetInputLighting() = {1, 2, 3};
    f.worker.SetTakesQueuedCommands(true);
    gi::EnqueueSystemEnvironment(f.worker, kSystemA, Geo::GeoGuid{7, 7});
    gi::EnqueueSystemEnvironment(f.worker, kSystemA, kEnvironment); // the later one wins
    gi::EnqueueSystemEnvironment(f.worker, Geo::GeoGuid{9, 9}, kEnvironment);
    float* copy = reinterpret_cast<float*>(1);
    size_t count = 99;
    gi::EnqueueCopyInputLighting(f.worker, kSystemA, &copy, &count);
    EXPECT_EQ(f.a->GetEnvironmentGuid(), Geo::GeoGuid{}) << "nothing runs before the worker does";
    EXPECT_EQ(f.worker.GetQueuedCommandCount(), 4u);

    std::thread workerThread([&] {
        while (f.worker.GetQueuedCommandCount() > 0)
        {
            f.worker.WaitForWake(1.0);
            f.worker.RunQueuedCommands();
        }
    });
    workerThread.join();
    EXPECT_EQ(f.a->GetEnvironmentGuid(), kEnvironment);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(copy[0], 1.0f);
    EXPECT_EQ(copy[2], 3.0f);
    Geo::GeoAlignedFree(copy);

    // A system the worker does not hold gives no copy.
    gi::EnqueueCopyInputLighting(f.worker, Geo::GeoGuid{9, 9}, &copy, &count);
    EXPECT_EQ(f.worker.RunQueuedCommands(), 1);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(WorkerCommands, CommandsNeverRunAreFreedWithTheWorker)
{
    Geo::AnsiAllocator counted;
    Geo::SetAllocator(&counted);
    {
        Fixture f;
        f.worker.SetTakesQueuedCommands(true);
        gi::EnqueueSystemEnvironment(f.worker, kSystemA, kEnvironment);
        gi::EnqueueProbeSetEnvironment(f.worker, kProbes, kEnvironment);
        EXPECT_EQ(counted.GetLiveAllocationCount(), 2);
    }
    EXPECT_EQ(counted.GetLiveAllocationCount(), 0);
    Geo::SetAllocator(nullptr);
}
