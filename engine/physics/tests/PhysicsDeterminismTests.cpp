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
#include "engine/physics/tests/PhysicsWorldFixture.h"
#include "engine/physics/tests/VehicleScene.h"
#include "engine/core/threads/tests/WorkerCountScope.h"

namespace
{
using namespace physics_test;

using threads_test::WorkerCountScope;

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

// Components this time: rigid bodies with box, sphere and capsule colliders tumbling onto a ground
// through a trigger zone, every game object recording its messages. The hash covers every step's
// poses and the whole message log (step, receiver, message, other side, contact data).
uint64_t RunComponentPile(int& messages)
{
    MessageWorld w(false);
    GetGlobalCallbacks().sceneUnloaded.Invoke(nullptr);
    GetPxScene()->setSimulationEventCallback(w.manager);
    w.Ground();
    GameObject* zone = w.Make("Zone", {"Transform", "BoxCollider", "PhysicsRecorder"}, Vector3f(0, 3, 0));
    Get<BoxCollider>(zone)->SetIsTrigger(true);
    Get<BoxCollider>(zone)->SetSize(Vector3f(6, 1, 6));
    Get<PhysicsRecorder>(zone)->SetMask(0x200);
    std::vector<GameObject*> bodies;
    const char* const kinds[] = {"BoxCollider", "SphereCollider", "CapsuleCollider"};
    for (int i = 0; i < 15; ++i)
    {
        GameObject* go =
            w.Make("Body", {"Transform", "Rigidbody", kinds[i % 3], "PhysicsRecorder"},
                   Vector3f(0.9f * (i % 3) - 0.9f + 0.1f * (i / 3), 5.0f + 1.1f * (i / 3), 0.2f * (i % 2)));
        Get<PhysicsRecorder>(go)->SetMask(i % 2 == 0 ? 3u : 2u);
        bodies.push_back(go);
    }
    Get<Rigidbody>(bodies[0])->SetVelocity(Vector3f(4, 0, 0));
    uint64_t hash = kFnvStart;
    for (int step = 0; step < 150; ++step)
    {
        w.Steps(1);
        for (GameObject* go : bodies)
        {
            const Vector3f p = go->GetTransform()->GetPosition();
            const Quaternionf q = go->GetTransform()->GetRotation();
            hash = Fnv(hash, &p, sizeof p);
            hash = Fnv(hash, &q, sizeof q);
        }
    }
    for (const RecordedPhysicsMessage& m : PhysicsRecorder::Log())
    {
        hash = Fnv(hash, &m.step, sizeof m.step);
        hash = Fnv(hash, m.receiver.data(), m.receiver.size());
        hash = Fnv(hash, m.message.data(), m.message.size());
        hash = Fnv(hash, m.other.data(), m.other.size());
        hash = Fnv(hash, &m.relativeVelocity, sizeof m.relativeVelocity);
        hash = Fnv(hash, &m.impulse, sizeof m.impulse);
        hash = Fnv(hash, &m.firstNormal, sizeof m.firstNormal);
        hash = Fnv(hash, &m.points, sizeof m.points);
    }
    messages = static_cast<int>(PhysicsRecorder::Log().size());
    return hash;
}

TEST(PhysicsDeterminism, ComponentSceneWithMessagesHashesTheSameForEveryWorkerCount)
{
    uint64_t none = 0, again = 0, one = 0, seven = 0;
    int messages = 0, messagesSeven = 0;
    {
        WorkerCountScope jobs(0);
        none = RunComponentPile(messages);
        again = RunComponentPile(messages);
    }
    {
        WorkerCountScope jobs(1);
        one = RunComponentPile(messages);
    }
    {
        WorkerCountScope jobs(7);
        seven = RunComponentPile(messagesSeven);
    }
    EXPECT_GT(messages, 100);
    EXPECT_EQ(messages, messagesSeven);
    EXPECT_EQ(none, again);
    EXPECT_EQ(none, one);
    EXPECT_EQ(none, seven);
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
// The four-wheel vehicle on motor-driven hinges, one wheel breaking off on the way: every body's pose
// each step and the joint-break messages.
uint64_t RunVehicle(int& breaks)
{
    MessageWorld w(false);
    GetGlobalCallbacks().sceneUnloaded.Invoke(nullptr);
    GetPxScene()->setSimulationEventCallback(w.manager);
    Vehicle v = BuildVehicle(w);
    Get<Torvo::HingeJoint>(v.wheels[3])->SetBreakForce(60);
    std::vector<GameObject*> bodies = v.wheels;
    bodies.push_back(v.chassis);
    uint64_t hash = kFnvStart;
    for (int step = 0; step < 300; ++step)
    {
        w.Steps(1);
        for (GameObject* go : bodies)
        {
            const Vector3f p = go->GetTransform()->GetPosition();
            const Quaternionf q = go->GetTransform()->GetRotation();
            hash = Fnv(hash, &p, sizeof p);
            hash = Fnv(hash, &q, sizeof q);
        }
    }
    breaks = 0;
    for (const RecordedPhysicsMessage& m : PhysicsRecorder::Log())
        if (m.message == "OnJointBreak")
        {
            ++breaks;
            hash = Fnv(hash, &m.step, sizeof m.step);
            hash = Fnv(hash, &m.value, sizeof m.value);
        }
    return hash;
}

TEST(PhysicsDeterminism, JointedVehicleHashesTheSameForEveryWorkerCount)
{
    uint64_t none = 0, again = 0, one = 0, seven = 0;
    int breaks = 0, breaksSeven = 0;
    {
        WorkerCountScope jobs(0);
        none = RunVehicle(breaks);
        again = RunVehicle(breaks);
    }
    {
        WorkerCountScope jobs(1);
        one = RunVehicle(breaks);
    }
    {
        WorkerCountScope jobs(7);
        seven = RunVehicle(breaksSeven);
    }
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(breaksSeven, 1);
    EXPECT_EQ(none, again);
    EXPECT_EQ(none, one);
    EXPECT_EQ(none, seven);
}
} // namespace
