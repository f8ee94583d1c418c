// Culling groups dropped undisposed while the main thread keeps culling: the script runtime's own
// finalizer thread runs their finalizers (which only queue the groups) while the main thread makes and
// disposes other groups, culls them all on the job workers, and drains the queue once a frame. Every
// group ends destroyed exactly once, on the main thread. This is a stress program (./dev tsan runs the
// stress label under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/camera/CullingGroup.h"
#include "engine/camera/CullingTypes.h"
#include "engine/core/math/Plane.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/Thread.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

MonoManager* s_MonoManager = nullptr;
std::atomic<int> s_Events{0};
std::atomic<bool> s_EventsOnMainThread{true};

void Count(TE::CullingGroupEvent)
{
    ++s_Events;
    if (!CurrentThread::IsMainThread())
        s_EventsOnMainThread = false;
}

constexpr int32_t kCameraID = 4711;
const CullingGroupSphere kSpheres[] = {
    {0, 0, 5, 1},   {0, 0, 50, 1},   {40, 0, 5, 1},  {0, 0, -5, 1},
    {0, 0, 500, 1}, {1, 1, 8, 0.5f}, {-2, 0, 20, 3},
};
const float kBands[] = {10.0f, 100.0f};

// A camera's culling planes for a box view: |x| and |y| up to 10, z from 0 to 1000.
CullingParameters BoxView()
{
    CullingParameters parameters;
    parameters.planes[0] = Plane(Vector3f(1, 0, 0), 10);
    parameters.planes[1] = Plane(Vector3f(-1, 0, 0), 10);
    parameters.planes[2] = Plane(Vector3f(0, 1, 0), 10);
    parameters.planes[3] = Plane(Vector3f(0, -1, 0), 10);
    parameters.planes[4] = Plane(Vector3f(0, 0, 1), 0);
    parameters.planes[5] = Plane(Vector3f(0, 0, -1), 1000);
    parameters.planeCount = 6;
    return parameters;
}

__attribute__((noinline)) void MakeGroups(int undisposed, int disposed)
{
    for (int i = 0; i < undisposed + disposed; ++i)
    {
        TE::CullingGroup* group = rt::NewObject<TE::CullingGroup>();
        auto* native = new ::CullingGroup(reinterpret_cast<ScriptingObjectPtr>(group));
        native->SetBoundingSpheres(kSpheres, 7);
        if (i % 2 == 0)
            native->SetDistanceBands(kBands, 2);
        native->SetTargetCamera(kCameraID);
        group->m_Ptr = native;
        group->m_OnStateChanged = rt::NewDelegate<TE::CullingGroupStateChanged, &Count>();
        if (i >= undisposed)
        {
            CullCullingGroups(GetCullingGroupManagerPtr(), BoxView(), kCameraID, false, JobFence());
            group->Dispose();
        }
    }
}

bool AfterStart()
{
    // The runtime as the player starts it: finalizers on the runtime's own thread.
    SetScriptingRuntimeUsesFinalizerThread(true);
    if (!StartEngineScriptRuntime("Data/Managed"))
        return false;
    s_MonoManager = CreateObjectOfClass<MonoManager>();
    SetManagerPtrInContext(kMonoManager, s_MonoManager);
    s_MonoManager->FillCoreScriptingClasses();
    s_MonoManager->RebuildClassIDMap();
    CreateJobQueue();
    objects_test::LogCapture quiet;
    return GetCommonScriptingClasses().cullingGroupSendEvents.IsValid();
}

void BeforeStop()
{
    DestroyJobQueue();
    UninstallScriptRuntimeHooks();
    SetManagerPtrInContext(kMonoManager, nullptr);
    Object::DeleteInstance(s_MonoManager);
    ShutdownScriptingRuntime();
}
} // namespace

TEST(CullingGroupFinalizerStress, UndisposedGroupsAreDestroyedOnTheMainThreadWhileItCulls)
{
    rt::Frame frame;
    objects_test::LogCapture log;
    CullingGroupManager& manager = GetCullingGroupManager();
    const int32_t before = manager.GetCount();
    int32_t destroyed = 0;
    for (int round = 0; round < 60; ++round)
    {
        MakeGroups(8, 2);
        if (round % 4 == 0)
            rt::CollectGarbage(); // the finalizer thread takes it from here
        CullCullingGroups(GetCullingGroupManagerPtr(), BoxView(), kCameraID, false, JobFence());
        destroyed += DestroyQueuedCullingGroups();
    }
    // The rest: collected and finalized, then drained; what the stack scan still keeps is disposed.
    rt::GCWaitForPendingFinalizers();
    destroyed += DestroyQueuedCullingGroups();
    EXPECT_GT(destroyed, 0);
    while (manager.GetCount() > before)
    {
        ::CullingGroup* left = manager.Get(manager.GetCount() - 1);
        if (auto* owner = reinterpret_cast<TE::CullingGroup*>(left->GetScriptObject()))
            owner->Dispose();
        else
        {
            rt::GCWaitForPendingFinalizers();
            destroyed += DestroyQueuedCullingGroups();
        }
    }
    // One error line for each group its finalizer found undisposed, and each of those destroyed once.
    EXPECT_EQ(log.Count("Culling group was not disposed."), static_cast<size_t>(destroyed));
    EXPECT_GT(s_Events.load(), 0);
    EXPECT_TRUE(s_EventsOnMainThread.load());
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = [] { RegisterLazyScriptCache(); };
    startup.registerClasses = []
    {
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterDelayedCallManagerClassCallbacks();
        RegisterMonoBehaviourClassCallbacks();
        RegisterMonoScriptClassCallbacks();
        RegisterMonoManagerClassCallbacks();
    };
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    return startup;
}
