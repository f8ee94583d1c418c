// Depth and replacement slices side by side on four job workers, each slice with its own device and its
// private copy of the pass context, over one sorted entry list and one scene: run under ThreadSanitizer by
// ./dev tsan.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "engine/camera/RenderNode.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/renderloops/DepthPass.h"
#include "engine/scripting/TextAsset.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderSupportCaps.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"

using namespace shader_objects_test;

// Pushes 2000 nodes through the depth pass and then the replacement pass, eight rounds over, while
// four workers read the same material slots, shared material data and shader state. JobSliceDevice
// turns each slice into a RunSlice job with a null device of its own and returns once all of them
// are done, so the test can read its counters straight after a pass. CountDraw is the draw
// callback of each node, and its total shows whether a node was lost or drawn twice. The job queue
// has to exist before the first pass, and it is destroyed after the world and before the device is
// taken away.
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextAssetClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterShadersClassCallbacks();
    };
    return startup;
}

namespace
{
const char* const kCasterText = R"(Shader "Test/StressCaster" {
SubShader { Tags { "RenderType"="Opaque" }
  Pass { Tags { "LightMode"="ShadowCaster" } Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// Several workers add to it at once, so it is atomic. The test sets it back to 0 before each pass,
// so that each total belongs to one pass.
std::atomic<int32_t> g_Draws{0};

void CountDraw(const RenderNodeQueue&, uint32_t, const ShaderChannelsRecord&, int32_t)
{
    // Relaxed order is enough: nothing else is published through the counter, and the device waits
    // on the slices' fences before the total is read.
    g_Draws.fetch_add(1, std::memory_order_relaxed);
}

// A job takes a single pointer, so the three things a slice needs travel in one record. The record
// has to stay in place until its job has run.
struct SliceJob
{
    GfxDeviceAsyncCommand::Func function;
    GfxDeviceAsyncCommand::Arg* arg;
    void* userData;
};

void RunSlice(void* data)
{
    auto* job = static_cast<SliceJob*>(data);
    job->function(job->arg, job->userData);
}

// Runs every slice as a job, each with a recording device of its own, as a jobified device does.
class JobSliceDevice : public GfxDeviceNull
{
public:
    void ExecuteAsync(int32_t count, GfxDeviceAsyncCommand::Func function, GfxDeviceAsyncCommand::Arg** args,
                      void* userData, JobFence& dependency) override
    {
        // What the slices depend on must be finished before the first of them is scheduled, since
        // a worker may start at once.
        JobFence::Sync(dependency);
        std::vector<std::unique_ptr<GfxDeviceNull>> devices;
        // Jobs and fences get their full size up front, because running jobs hold the addresses of
        // their elements and a growing vector would move them. The device vector may grow: its
        // elements are pointers, and the devices themselves stay put.
        std::vector<SliceJob> jobs((size_t)count);
        std::vector<JobFence> fences((size_t)count);
        for (int32_t i = 0; i < count; ++i)
        {
            devices.push_back(std::make_unique<GfxDeviceNull>());
            devices.back()->Init(0);
            args[i]->device = devices.back().get();
            jobs[(size_t)i] = SliceJob{function, args[i], userData};
            ScheduleJob(fences[(size_t)i], &RunSlice, &jobs[(size_t)i]);
        }
        // The devices, jobs and fences are locals, so returning before the last slice ends would
        // pull them from under a worker.
        for (JobFence& fence : fences)
            JobFence::Sync(fence);
        // Added on the calling thread after the waits, so a plain integer will do.
        slices += count;
    }
    int32_t slices = 0;
};
} // namespace

TEST(DepthPassStress, SlicesOnFourJobWorkersShareOnlyReadOnlyData)
{
    JobSliceDevice device;
    device.Init(0);
    SetGfxDevice(&device);
    InstallGpuProgramServices();
    Tintwork::InstallShaderParser();
    Tintwork::InitializeShaderRuntime();
    Tintwork::InitializeShaderGlobalsOnce();
    Tintwork::ClearShaderSupportCaps();
    CreateJobQueueWithWorkerCount(4);
    {
        ShaderWorld world;
        Shader* shader = world.ReadShader(
            shader_bake::WriteShaderRecord("StressCaster.shader", kCasterText, TwoProgramBlob(kColorGlsl), {}, true));
        ASSERT_NE(nullptr, shader);
        std::vector<SharedMaterialData*> data;
        for (int m = 0; m < 3; ++m)
        {
            Material* material = Material::CreateMaterial(shader, 0);
            world.objects.push_back(material);
            data.push_back(material->AcquireSharedData());
        }
        constexpr int32_t kNodes = 2000;
        std::vector<RenderNodeMaterial> slots;
        // The nodes keep pointers into this vector, so it is filled completely before the first
        // address is taken. The modulo deals the three materials out in turn, so neighbouring
        // nodes differ in material.
        for (int32_t i = 0; i < kNodes; ++i)
            slots.push_back(RenderNodeMaterial{data[(size_t)i % 3], -1});
        GlobalShaderState state;
        const float tint[4] = {1, 0.5f, 0.25f, 1};
        state.properties.SetVector(FastPropertyName("_StressTint"), tint);
        for (int round = 0; round < 8; ++round)
        {
            auto* scene = LabeledNew<SharedRendererScene>(kMemTempJobAlloc);
            scene->m_Nodes.Resize(kNodes);
            for (int32_t i = 0; i < kNodes; ++i)
            {
                RenderNode& node = scene->m_Nodes[(uint32_t)i];
                node.materials = &slots[(size_t)i];
                node.materialCount = 1;
                node.drawOne = &CountDraw;
                // Scatters the mesh values so that they do not follow node order: node 8 gets
                // 63352, node 9 gets 71271 - 65536 = 5735. The factor is odd, so no two of the
                // 2000 nodes share a value.
                node.meshValue = (i * 7919) & 0xFFFF;
                node.rendererData.m_WorldAABB = AABB(Vector3f(0, 0, (float)(i % 50)), Vector3f(1, 1, 1));
            }
            g_Draws = 0;
            device.slices = 0;
            RenderDepthPass(scene, ReplacementSettings{}, 0, RenderPassContext{&state, true},
                            Matrix4x4f(Matrix4x4f::identity));
            // Four slices for four workers show that the pass was really split; the draw count
            // alone would also hold for a single slice.
            EXPECT_EQ(4, device.slices);
            EXPECT_EQ(kNodes, g_Draws.load());
            g_Draws = 0;
            RenderReplacementPass(scene, shader, "", RenderPassContext{&state, true}, Matrix4x4f(Matrix4x4f::identity));
            EXPECT_EQ(kNodes, g_Draws.load());
            // The slots belong to the test's vector and serve the next round too, so the nodes let
            // go of them before the scene is released.
            for (uint32_t i = 0; i < scene->m_Nodes.size(); ++i)
                scene->m_Nodes[i].materials = nullptr;
            scene->Release();
        }
        // Gives back what AcquireSharedData handed out for each material.
        for (SharedMaterialData* d : data)
            d->Release(kMemMaterial);
        world.host.ReleaseAllGrabTextures();
    }
    DestroyJobQueue();
    SetGfxDevice(nullptr);
}
