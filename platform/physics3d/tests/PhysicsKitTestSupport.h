/*
 * Gives each test a fresh foundation, physics object and material, and releases them after it in
 * the order their dependencies need. MakeScene comes before Ground, Box and Step, since those use
 * the scene member. Filter words set on shapes pass through ReportingShader, which turns them into
 * pair flags; what a step then reports lands in the recorder, where the test reads it. Errors
 * gather in a list of codes that a test can clear and count.
 */
#pragma once
// The physics kit test fixture and the helpers its suites share: a process-wide allocator (Bullet keeps
// using the first foundation's allocator), recorders of errors and simulation events, a thread dispatcher,
// the reporting filter shader, the query filter and overlap collector, and the FNV hash of state bits.
#include "platform/physics3d/PxPhysicsAPI.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace physics_kit_test
{
using namespace physx;

struct TestAllocator : PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // std::aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes become
        // 32.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* ptr) override
    {
        // Stands for an engine whose memory manager has shut down: nothing may free through it any more.
        if (closed)
        {
            std::fputs("a block was freed through a closed allocator\n", stderr);
            // _Exit ends the process without running static destructors, which might free through
            // this allocator again.
            std::_Exit(3);
        }
        std::free(ptr);
    }
    bool closed = false;
};
// Lives for the process: Bullet keeps using the first foundation's allocator.
inline TestAllocator g_Allocator;

struct RecordingErrors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        // Copied into a string, as the pointer need not outlive the call; entry i belongs to
        // codes[i].
        messages.push_back(message);
    }
    std::vector<PxErrorCode::Enum> codes;
    std::vector<std::string> messages;
};

// Runs every task on a thread of its own, joined at once: tasks really leave the calling thread.
struct ThreadDispatcher : PxCpuDispatcher
{
    void submitTask(PxBaseTask& task) override
    {
        std::thread worker(
            [&task]
            {
                task.run();
                // Released only after run has ended, since the release lets whatever waits on the
                // task go ahead.
                task.release();
            });
        worker.join();
    }
    PxU32 getWorkerCount() const override { return 1; }
};

struct DoneTask : PxLightCpuTask
{
    bool done = false;
    void run() override { done = true; }
    const char* getName() const override { return "done"; }
};

struct Recorder : PxSimulationEventCallback
{
    void onConstraintBreak(PxConstraintInfo* infos, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
            broken.push_back(infos[i]);
    }
    void onWake(PxRigidActor**, PxU32) override {}
    void onSleep(PxRigidActor**, PxU32) override {}
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
        {
            // The event word must be exactly touch found. The second actor is checked for null and
            // type before the cast, so velocities are kept only when it is dynamic.
            if (pairs[i].events == PxPairFlag::eNOTIFY_TOUCH_FOUND && header.actors[1] != nullptr &&
                header.actors[1]->getType() == PxActorType::eRIGID_DYNAMIC)
            {
                foundBefore[0] = header.preSolverVelocity[0];
                foundBefore[1] = header.preSolverVelocity[1];
                foundAfter = static_cast<PxRigidDynamic*>(header.actors[1])->getLinearVelocity();
            }
            events.push_back(pairs[i].events);
            flags.push_back(pairs[i].flags);
            maxPoints = std::max(maxPoints, pairs[i].contactCount);
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
            triggers.push_back(pairs[i]);
    }
    // Counts words equal to event, so a word with further bits set is not counted.
    int Count(PxU16 event) const
    {
        int c = 0;
        for (PxU16 e : events)
            c += (e == event);
        return c;
    }
    std::vector<PxU16> events, flags;
    std::vector<PxTriggerPair> triggers;
    std::vector<PxConstraintInfo> broken;
    PxU32 maxPoints = 0;
    // At the last touch found: both actors' velocities before the solver, and the second's after it.
    PxVec3 foundBefore[2], foundAfter;
};

constexpr PxU32 kReportWord = 0x21C00; // found, persists, lost, points

// Ask for reports by filter word like the engine's shader does; word2 bit 4 suppresses.
inline PxFilterFlags ReportingShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1,
                              PxFilterData d1, PxPairFlags& flags, const void*, PxU32)
{
    if ((d0.word2 | d1.word2) & 16)
        return PxFilterFlag::eSUPPRESS;
    // Bits 8 to 23 of both word0 values together become the pair flags, so one side asking is
    // enough: 0x21C00 shifted by 8 gives 0x21C. The flags added below must follow this assignment,
    // which would wipe them otherwise.
    flags = static_cast<PxPairFlags>(((d0.word0 | d1.word0) >> 8) & 0xFFFF);
    if (PxFilterObjectIsTrigger(a0) || PxFilterObjectIsTrigger(a1))
        flags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        flags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

class PhysicsKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, g_Allocator, errors);
        ASSERT_NE(foundation, nullptr);
        foundation->setErrorLevel(~PxU32(PxErrorCode::eDEBUG_WARNING | PxErrorCode::ePERF_WARNING));
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        liveBefore = testhooks::liveObjectCount();
    }
    void TearDown() override
    {
        // The scene goes before the actors that were in it, and the foundation goes last. The
        // final count fails a test that leaves a counted object unreleased.
        if (scene != nullptr)
            scene->release();
        for (PxRigidActor* actor : actors)
            actor->release();
        material->release();
        physics->release();
        foundation->release();
        EXPECT_EQ(testhooks::liveObjectCount(), 0u);
    }
    // Only the latest scene is kept for TearDown, so a test that makes several releases each one
    // itself and sets scene to null.
    PxScene* MakeScene(PxCpuDispatcher* cpu = nullptr)
    {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = &ReportingShader;
        desc.cpuDispatcher = cpu != nullptr ? cpu : &dispatcher;
        desc.simulationEventCallback = &recorder;
        scene = physics->createScene(desc);
        return scene;
    }
    PxRigidStatic* Ground(PxU32 word0 = kReportWord)
    {
        // The half height of 0.5 puts the top at 0.5, so a box from Box() rests with its centre at
        // 1.0.
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
        PxShape* shape = ground->createShape(PxBoxGeometry(PxVec3(10, 0.5f, 10)), *material);
        shape->setSimulationFilterData(PxFilterData(word0, 0, 0, 0));
        scene->addActor(*ground);
        actors.push_back(ground);
        return ground;
    }
    PxRigidDynamic* Box(PxVec3 at, PxU32 word0 = 0, PxU32 word2 = 1)
    {
        PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(at));
        PxShape* shape = box->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material);
        shape->setSimulationFilterData(PxFilterData(word0, 0, word2, 0));
        // Needs the shape in place, as the inertia is computed from the body's shapes.
        PxRigidBodyExt::setMassAndUpdateInertia(*box, 1);
        scene->addActor(*box);
        actors.push_back(box);
        return box;
    }
    void Step(int steps, PxReal dt = 0.02f)
    {
        for (int i = 0; i < steps; ++i)
        {
            DoneTask done;
            // done holds one reference from this call and simulate takes another while it works;
            // removeReference gives up the first, so run comes once the simulation has finished.
            // done lives on the stack, so the step has to be over before the loop body ends.
            done.setContinuation(*scene->getTaskManager(), nullptr);
            scene->simulate(dt, &done);
            done.removeReference();
            ASSERT_TRUE(scene->fetchResults(true));
            ASSERT_TRUE(done.done);
        }
    }

    // The foundation and the scene are given the addresses of these three members, which therefore
    // must outlive TearDown.
    RecordingErrors errors;
    ThreadDispatcher dispatcher;
    Recorder recorder;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxMaterial* material = nullptr;
    PxScene* scene = nullptr;
    std::vector<PxRigidActor*> actors; // released after the scene
    PxU32 liveBefore = 0;
};


// Folds the bytes into h, so a call can go on from the result of the last one, and the order of
// calls matters.
inline uint64_t Fnv(uint64_t h, const void* data, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// A filter for the query tests: accepts every shape as the given kind, drops hits at distance 0 or less.
struct AcceptAll : PxQueryFilterCallback
{
    explicit AcceptAll(PxQueryHitType::Enum t) : type(t) {}
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*,
                                   PxHitFlags&) override
    {
        ++calls;
        return type;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        // The cast fits hits that carry a distance, as from rays and sweeps, so an overlap query
        // should ask for the prefilter only.
        return static_cast<const PxLocationHit&>(hit).distance > 0 ? type : PxQueryHitType::eNONE;
    }
    PxQueryHitType::Enum type;
    int calls = 0;
};

struct Collect : PxOverlapCallback
{
    Collect() : PxOverlapCallback(buffer, 4) {}
    // The query hands over its hits in batches of up to 4, the buffer's size. Returning true lets
    // it go on; false would end it.
    bool processTouches(const PxOverlapHit* hits, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
            shapes.push_back(hits[i].shape);
        return true;
    }
    PxOverlapHit buffer[4];
    std::vector<const PxShape*> shapes;
};
} // namespace physics_kit_test
