// Culling groups and Material.SetPass in the player as it runs: started through its own start-up on the
// OpenGL ES device (software rasteriser) with the script runtime and its finalizer thread, each frame one
// call of the player loop. A camera's frame delivers its group's changes to the script delegate, a moved
// camera's at the next frame; groups collected undisposed are queued by their finalizers on another
// thread and destroyed by the next frame on the main thread; a pass that needs soft vegetation is refused
// by SetPass while the quality level has it off.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CullingGroup.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/threads/Thread.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/bindings/ScriptPass.h"
#include "engine/player/bindings/tests/CullingGroupSeen.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/Runtime.h"

namespace TE = TorvoEngine;
using namespace forward_frame;

namespace
{
std::string s_Scratch;
std::string s_DataFolder;
MonoManager* s_MonoManager = nullptr;

// The player's runtime start, then its start-up stages on the OpenGL ES device, and the script manager
// whose common classes name the culling group's "SendEvents".
class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(StartEngineScriptRuntime((s_DataFolder + "/Managed").c_str()));
        ASSERT_TRUE(StartPlayerOnGLES(s_DataFolder));
        if (GetMonoManagerPtr() == nullptr)
        {
            s_MonoManager = CreateObjectOfClass<MonoManager>();
            SetManagerPtrInContext(kMonoManager, s_MonoManager);
            s_MonoManager->FillCoreScriptingClasses();
            s_MonoManager->RebuildClassIDMap();
        }
        objects_test::LogCapture quiet;
        ASSERT_TRUE(GetCommonScriptingClasses().cullingGroupSendEvents.IsValid());
    }
    void TearDown() override
    {
        if (s_MonoManager != nullptr)
        {
            SetManagerPtrInContext(kMonoManager, nullptr);
            DestroyObject(s_MonoManager);
        }
        ReleaseSkyboxBuffers();
        PlayerStop(true);
        DestroyGfxDevice();
    }
};

using culling_group_seen::Seen;
std::vector<Seen> g_Seen;
bool g_OnMainThread = true;

void Record(TE::CullingGroupEvent event)
{
    g_OnMainThread = g_OnMainThread && CurrentThread::IsMainThread();
    g_Seen.push_back(Seen{event.m_Index, event.m_PrevState, event.m_ThisState});
}

::Camera* MakeCamera(Vector3f at, std::vector<int32_t>& made)
{
    static const char* const kComponents[] = {"Transform", "Camera", nullptr};
    ::GameObject* go = CreateGameObject("Eye", kComponents);
    made.push_back(go->GetInstanceID());
    go->GetTransform()->SetPosition(at);
    ::Camera* camera = go->QueryComponent<::Camera>();
    camera->SetFieldOfView(60.0f);
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);
    return camera;
}

void DestroyAll(std::vector<int32_t>& made)
{
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (::Object* object = ::Object::IDToPointer(*it))
            DestroyObject(object);
    made.clear();
}

constexpr int V = kCullingGroupVisibleBit;
// Ahead of a camera at z = -10: (0, 0, 0) and (0, 0, -5); (0, 0, 30) ahead beyond the last band;
// (100, 0, 0) aside; (0, 0, -20) behind.
const CullingGroupSphere kSpheres[] = {
    {0, 0, 0, 1}, {0, 0, 30, 1}, {100, 0, 0, 1}, {0, 0, -5, 0.5f}, {0, 0, -20, 1},
};
const float kBands[] = {5.0f, 20.0f};
} // namespace

TEST(CullingGroupsInThePlayer, EachFrameDeliversTheChangesAndAMovedCameraShowsInTheNextFrame)
{
    rt::Frame frame;
    std::vector<int32_t> made;
    ::Camera* camera = MakeCamera(Vector3f(0, 0, -10), made);
    TE::CullingGroup* group = rt::NewObject<TE::CullingGroup>();
    auto* native = new ::CullingGroup(reinterpret_cast<ScriptingObjectPtr>(group));
    group->m_Ptr = native;
    group->m_OnStateChanged = rt::NewDelegate<TE::CullingGroupStateChanged, &Record>();
    native->SetBoundingSpheres(kSpheres, 5);
    native->SetDistanceBands(kBands, 2);
    native->SetReferenceTransform(camera->GetGameObject().GetTransform()->GetInstanceID());
    native->SetTargetCamera(camera->GetInstanceID());

    g_Seen.clear();
    PlayerLoop();
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{0, 0, V | 1}, {3, 0, V | 0}, {1, 0, 2}, {2, 0, 2}, {4, 0, 1}}));
    g_Seen.clear();
    PlayerLoop();
    EXPECT_TRUE(g_Seen.empty());

    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, 20));
    EXPECT_TRUE(g_Seen.empty());
    PlayerLoop();
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{1, 2, V | 1}, {0, V | 1, 1}, {3, V | 0, 2}, {4, 1, 2}}));
    EXPECT_TRUE(g_OnMainThread);

    group->Dispose();
    EXPECT_EQ(group->m_Ptr, nullptr);
    DestroyAll(made);
}

namespace
{
__attribute__((noinline)) void MakeUndisposedGroups(int count, int32_t cameraID)
{
    for (int i = 0; i < count; ++i)
    {
        TE::CullingGroup* group = rt::NewObject<TE::CullingGroup>();
        auto* native = new ::CullingGroup(reinterpret_cast<ScriptingObjectPtr>(group));
        native->SetBoundingSpheres(kSpheres, 5);
        native->SetTargetCamera(cameraID);
        group->m_Ptr = native;
    }
}
} // namespace

TEST(CullingGroupsInThePlayer, GroupsCollectedUndisposedAreDestroyedByTheNextFrameOnTheMainThread)
{
    std::vector<int32_t> made;
    ::Camera* camera = MakeCamera(Vector3f(0, 0, -10), made);
    const int32_t before = GetCullingGroupManager().GetCount();
    MakeUndisposedGroups(64, camera->GetInstanceID());
    PlayerLoop();
    objects_test::LogCapture log;
    // Collected and finalized away from the main thread: by the runtime's finalizer thread or this helper.
    std::thread collector(
        []
        {
            rt::Thread* attached = rt::ThreadAttach(rt::DomainGet());
            rt::GCWaitForPendingFinalizers();
            rt::ThreadDetach(attached);
        });
    collector.join();
    const int32_t queued = GetQueuedCullingGroupDisposalCount();
    ASSERT_GT(queued, 0);
    EXPECT_EQ(
        log.CountExact("Culling group was not disposed. You have to call Dispose explicitly from the main "
                       "thread. This will likely result in a crash."),
        static_cast<size_t>(queued));
    EXPECT_EQ(GetCullingGroupManager().GetCount(), before + 64) << "nothing is destroyed off the main thread";

    PlayerLoop();
    EXPECT_EQ(GetQueuedCullingGroupDisposalCount(), 0);
    // (The finalizer thread may have queued more meanwhile; the frame destroyed those too.)
    EXPECT_LE(GetCullingGroupManager().GetCount(), before + 64 - queued);

    // What the conservative stack scan kept alive is disposed as scripts would; a group whose script
    // object was collected since goes through its finalizer and the main thread's drain.
    while (GetCullingGroupManager().GetCount() > before)
    {
        ::CullingGroup* left = GetCullingGroupManager().Get(GetCullingGroupManager().GetCount() - 1);
        if (auto* owner = reinterpret_cast<TE::CullingGroup*>(left->GetScriptObject()))
            owner->Dispose();
        else
        {
            rt::GCWaitForPendingFinalizers();
            DestroyQueuedCullingGroups();
        }
    }
    DestroyAll(made);
}

namespace
{
const char* const kSoftVegetationText = R"(Shader "Test/Soft Vegetation" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader {
  Pass { Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Tags { "RequireOptions"="SoftVegetation" } Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
} // namespace

TEST(CullingGroupsInThePlayer, SetPassRefusesAPassTheQualityLevelSwitchesOff)
{
    rt::Frame frame;
    std::vector<Object*> owned;
    ::Material* material = MakeVertexColorShaderMaterial(kSoftVegetationText, owned);
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->GetPassCount(), 2);
    QualitySettings* quality = GetQualitySettingsPtr();
    ASSERT_NE(quality, nullptr);
    QualitySetting& level = quality->GetLevels()[static_cast<size_t>(quality->GetCurrentIndex())];
    const bool wasOn = level.softVegetation;
    auto* script = bindings::Result<TE::Material>(material);

    struct Case
    {
        bool softVegetation;
        int32_t pass;
        bool applied;
    };
    const Case cases[] = {{false, 0, true}, {false, 1, false}, {true, 1, true}, {true, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "soft vegetation " << c.softVegetation << ", pass " << c.pass);
        level.softVegetation = c.softVegetation;
        EXPECT_EQ(material->ShouldRenderPass(c.pass), c.applied);
        bindings::CurrentScriptPass() = bindings::ScriptPassState{};
        bindings::CurrentScriptPass().shaderID = 77;
        objects_test::LogCapture log;
        EXPECT_EQ(script->SetPass(c.pass), c.applied);
        EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().message;
        // A refused pass leaves what immediate drawing reads as it was.
        EXPECT_EQ(bindings::CurrentScriptPass().shaderID,
                  c.applied ? material->GetShader()->GetInstanceID() : 77);
    }
    level.softVegetation = wasOn;
    bindings::CurrentScriptPass() = bindings::ScriptPassState{};
    for (Object* object : owned)
        DestroyObject(object);
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        if (MakeGlesPlayerScratch("torvo-cullinggroups", &s_Scratch, &s_DataFolder))
            ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = [] { RemoveGlesPlayerScratch(s_Scratch); };
    return startup;
}
