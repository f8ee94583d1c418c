// Culling groups through the engine camera's own culling: spheres inside and outside the frustum and in
// distance bands measured from the camera's transform, the events a script delegate receives with their
// previous and current states (the visible ones first), the changes a moved camera brings at its next
// culling, the camera that is not the target, a delegate that disposes its group mid-delivery, the bodies'
// refusals, and a group collected undisposed: its finalizer only queues it, the main thread destroys it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CullingGroup.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/bindings/tests/CullingGroupSeen.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/Runtime.h"

namespace culling_group_tests
{
namespace TE = TorvoEngine;

const char* const kNotDisposed =
    "Culling group was not disposed. You have to call Dispose explicitly from the main "
    "thread. This will likely result in a crash.";

using culling_group_seen::Seen;

std::vector<Seen> g_Seen;
TE::CullingGroup* g_DisposeOnEvent = nullptr;
bool g_EventOnMainThread = true;

void Record(TE::CullingGroupEvent event)
{
    g_EventOnMainThread = g_EventOnMainThread && CurrentThread::IsMainThread();
    g_Seen.push_back(Seen{event.m_Index, event.m_PrevState, event.m_ThisState});
    if (g_DisposeOnEvent != nullptr)
    {
        TE::CullingGroup* group = g_DisposeOnEvent;
        g_DisposeOnEvent = nullptr;
        group->Dispose();
    }
}

void ScreenSize(int32_t& width, int32_t& height)
{
    width = 640;
    height = 480;
}

// A camera at (0, 0, -10) looking along +z, 60 degrees, near 0.3, far 1000, on a 640 x 480 screen.
class CullingGroupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_OldScreenSize = GetCameraServices().getScreenSize;
        GetCameraServices().getScreenSize = &ScreenSize;
        g_Seen.clear();
        g_DisposeOnEvent = nullptr;
        g_EventOnMainThread = true;
        m_Groups = GetCullingGroupManager().GetCount();
    }
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObject(object);
        GetCameraServices().getScreenSize = m_OldScreenSize;
        EXPECT_EQ(GetCullingGroupManager().GetCount(), m_Groups) << "a test left a group behind";
    }
    ::Camera* MakeCamera(const char* name, Vector3f at)
    {
        static const char* const kComponents[] = {"Transform", "Camera", nullptr};
        ::GameObject* go = CreateGameObject(name, kComponents);
        m_Made.push_back(go->GetInstanceID());
        go->GetTransform()->SetPosition(at);
        ::Camera* camera = go->QueryComponent<::Camera>();
        camera->SetFieldOfView(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(1000.0f);
        return camera;
    }
    // A script group with the recording delegate and its native group, as a script's constructor leaves it.
    TE::CullingGroup* MakeGroup()
    {
        TE::CullingGroup* group = rt::NewObject<TE::CullingGroup>();
        group->m_Ptr = new ::CullingGroup(reinterpret_cast<ScriptingObjectPtr>(group));
        group->m_OnStateChanged = rt::NewDelegate<TE::CullingGroupStateChanged, &Record>();
        return group;
    }
    static ::CullingGroup& Native(TE::CullingGroup* group)
    {
        return *static_cast<::CullingGroup*>(group->m_Ptr);
    }

    rt::Frame m_Frame;
    std::vector<int32_t> m_Made;
    int32_t m_Groups = 0;
    void (*m_OldScreenSize)(int32_t&, int32_t&) = nullptr;
};

constexpr int V = kCullingGroupVisibleBit;

// A (0, 0, 0) ahead; B (0, 0, 30) ahead but past the last band; C (100, 0, 0) off to the side; D (0, 0, -5)
// just ahead of the camera; E (0, 0, -20) behind it. Bands at 5 and 20 from the camera's transform.
const CullingGroupSphere kSpheres[] = {
    {0, 0, 0, 1}, {0, 0, 30, 1}, {100, 0, 0, 1}, {0, 0, -5, 0.5f}, {0, 0, -20, 1},
};
const float kBands[] = {5.0f, 20.0f};

TEST_F(CullingGroupTest, TheCamerasCullingReportsVisibilityAndBandsAndAMovedCameraAtItsNextCulling)
{
    ::Camera* camera = MakeCamera("Eye", Vector3f(0, 0, -10));
    TE::CullingGroup* group = MakeGroup();
    ::CullingGroup& native = Native(group);
    native.SetBoundingSpheres(kSpheres, 5);
    native.SetDistanceBands(kBands, 2);
    native.SetReferenceTransform(camera->GetGameObject().GetTransform()->GetInstanceID());
    native.SetTargetCamera(camera->GetInstanceID());
    EXPECT_EQ(GetCullingGroupMode(native), kCullingGroupModeVisibilityAndDistance);

    RenderManager::CullAndRender(*camera);
    // The spheres that are visible with a changed state first, then the other changed ones.
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{0, 0, V | 1}, {3, 0, V | 0}, {1, 0, 2}, {2, 0, 2}, {4, 0, 1}}));
    EXPECT_TRUE(g_EventOnMainThread);
    EXPECT_TRUE(native.IsVisible(0));
    EXPECT_FALSE(native.IsVisible(1)); // inside the frustum, but beyond the last band
    EXPECT_EQ(native.GetDistanceBand(2), 2);

    // Nothing changed: nothing is reported.
    g_Seen.clear();
    RenderManager::CullAndRender(*camera);
    EXPECT_TRUE(g_Seen.empty());

    // The camera moves past A to z = 20; its states follow at the camera's next culling, not before.
    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, 20));
    EXPECT_TRUE(native.IsVisible(0));
    EXPECT_TRUE(g_Seen.empty());
    RenderManager::CullAndRender(*camera);
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{1, 2, V | 1}, {0, V | 1, 1}, {3, V | 0, 2}, {4, 1, 2}}));

    // Keeping what lies beyond the last band: C stays hidden (outside the frustum), nothing else changes.
    g_Seen.clear();
    native.SetKeepBeyondLastBand(true);
    RenderManager::CullAndRender(*camera);
    EXPECT_TRUE(g_Seen.empty());
    group->Dispose();
    EXPECT_EQ(group->m_Ptr, nullptr);
}

TEST_F(CullingGroupTest, OnlyTheTargetCameraDeliversAndAGroupWithoutBandsReportsVisibilityAlone)
{
    ::Camera* target = MakeCamera("Target", Vector3f(0, 0, -10));
    ::Camera* other = MakeCamera("Other", Vector3f(0, 0, -10));
    TE::CullingGroup* group = MakeGroup();
    ::CullingGroup& native = Native(group);
    native.SetBoundingSpheres(kSpheres, 5);
    native.SetReferencePoint(Vector3f(0, 0, 0)); // no bands: distance plays no part
    native.SetTargetCamera(target->GetInstanceID());
    EXPECT_EQ(GetCullingGroupMode(native), kCullingGroupModeVisibility);

    RenderManager::CullAndRender(*other);
    EXPECT_TRUE(g_Seen.empty());
    RenderManager::CullAndRender(*target);
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{0, 0, V}, {1, 0, V}, {3, 0, V}}));

    // Only the first three spheres count from now on; the rest keep their states and report nothing.
    g_Seen.clear();
    native.SetBoundingSphereCount(3);
    target->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, 50));
    RenderManager::CullAndRender(*target);
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{0, V, 0}, {1, V, 0}}));
    group->Dispose();
}

TEST_F(CullingGroupTest, ADelegateThatDisposesItsGroupEndsTheDeliveryWithoutTouchingTheGroupAgain)
{
    ::Camera* camera = MakeCamera("Eye", Vector3f(0, 0, -10));
    TE::CullingGroup* group = MakeGroup();
    TE::CullingGroup* bystander = MakeGroup();
    for (TE::CullingGroup* g : {group, bystander})
    {
        Native(g).SetBoundingSpheres(kSpheres, 5);
        Native(g).SetDistanceBands(kBands, 2);
        Native(g).SetReferenceTransform(camera->GetGameObject().GetTransform()->GetInstanceID());
        Native(g).SetTargetCamera(camera->GetInstanceID());
    }
    g_DisposeOnEvent = group;
    RenderManager::CullAndRender(*camera);
    EXPECT_EQ(group->m_Ptr, nullptr);
    // The disposing group's first report (the two visible spheres) runs to its end: the events are the
    // culling's own copy. Its second report does not come; the other group gets all five of its events.
    EXPECT_EQ(
        g_Seen,
        (std::vector<Seen>{
            {0, 0, V | 1}, {3, 0, V | 0}, {0, 0, V | 1}, {3, 0, V | 0}, {1, 0, 2}, {2, 0, 2}, {4, 0, 1}}));
    bystander->Dispose();
}

// The bodies' answers to what scripts may hand them.
TEST_F(CullingGroupTest, DisposeAndTheFinalizerCallRefuseNothingAndChangeOnlyWhatTheyOwn)
{
    struct Case
    {
        const char* name;
        bool withNative;
        bool finalizer;
        size_t logged;
        int32_t queued;
    };
    const Case cases[] = {
        {"dispose without a native group", false, false, 0, 0},
        {"dispose", true, false, 0, 0},
        {"finalizer without a native group", false, true, 1, 0},
        {"finalizer", true, true, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TE::CullingGroup* group = rt::NewObject<TE::CullingGroup>();
        const int32_t before = GetCullingGroupManager().GetCount();
        if (c.withNative)
            group->m_Ptr = new ::CullingGroup(reinterpret_cast<ScriptingObjectPtr>(group));
        objects_test::LogCapture log;
        if (c.finalizer)
            group->FinalizerFailure();
        else
            group->Dispose();
        EXPECT_EQ(group->m_Ptr, nullptr);
        EXPECT_EQ(log.CountExact(kNotDisposed), c.logged);
        EXPECT_EQ(GetQueuedCullingGroupDisposalCount(), c.queued);
        // A queued group stays registered until the main thread's drain destroys it.
        EXPECT_EQ(GetCullingGroupManager().GetCount(), before + c.queued);
        EXPECT_EQ(DestroyQueuedCullingGroups(), c.queued);
        EXPECT_EQ(GetCullingGroupManager().GetCount(), before);
        group->Dispose(); // once more: nothing left
    }
    // A null receiver (a call on a collected object's field) does nothing.
    TE::icall::Call<TE::icall::Id::CullingGroup_Dispose>(static_cast<TE::CullingGroup*>(nullptr));
}

__attribute__((noinline)) void MakeUndisposedGroups(int count, ::Camera& camera)
{
    for (int i = 0; i < count; ++i)
    {
        TE::CullingGroup* group = rt::NewObject<TE::CullingGroup>();
        auto* native = new ::CullingGroup(reinterpret_cast<ScriptingObjectPtr>(group));
        native->SetBoundingSpheres(kSpheres, 5);
        native->SetTargetCamera(camera.GetInstanceID());
        group->m_Ptr = native;
    }
}

TEST_F(CullingGroupTest, ACollectedUndisposedGroupIsQueuedByItsFinalizerAndDestroyedByTheMainThread)
{
    ::Camera* camera = MakeCamera("Eye", Vector3f(0, 0, -10));
    const int32_t before = GetCullingGroupManager().GetCount();
    MakeUndisposedGroups(64, *camera);
    ASSERT_EQ(GetCullingGroupManager().GetCount(), before + 64);
    objects_test::LogCapture log;
    rt::CollectGarbage();
    // The finalizers run on a thread of their own, as on the runtime's finalizer thread.
    std::thread finalizer(
        []
        {
            rt::Thread* attached = rt::ThreadAttach(rt::DomainGet());
            rt::GCRunFinalizers();
            rt::ThreadDetach(attached);
        });
    finalizer.join();
    const int32_t queued = GetQueuedCullingGroupDisposalCount();
    ASSERT_GT(queued, 0);
    EXPECT_EQ(log.CountExact(kNotDisposed), static_cast<size_t>(queued));
    // Nothing was destroyed on the finalizer's thread: every group is still in the manager's list, and the
    // camera still culls them all (their script objects are gone, so nobody is told).
    EXPECT_EQ(GetCullingGroupManager().GetCount(), before + 64);
    RenderManager::CullAndRender(*camera);

    // The main thread's step of the next frame (the player loop's main-thread callbacks) destroys them.
    EXPECT_EQ(DestroyQueuedCullingGroups(), queued);
    EXPECT_EQ(GetQueuedCullingGroupDisposalCount(), 0);
    EXPECT_EQ(GetCullingGroupManager().GetCount(), before + 64 - queued);

    // The ones the conservative stack scan kept alive are disposed.
    while (GetCullingGroupManager().GetCount() > before)
    {
        ::CullingGroup* left = GetCullingGroupManager().Get(GetCullingGroupManager().GetCount() - 1);
        if (auto* owner = reinterpret_cast<TE::CullingGroup*>(left->GetScriptObject()))
            owner->Dispose();
        else
        {
            // Collected since: its finalizer queues it.
            rt::GCRunFinalizers();
            DestroyQueuedCullingGroups();
        }
    }
}
} // namespace culling_group_tests
