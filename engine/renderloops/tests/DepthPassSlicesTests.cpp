// Command buffers and depth passes on the OpenGL ES device (software rasteriser). A buffer takes a
// temporary, draws a mesh into it and leaves the device's targets as they were. Depth-pass entries are cut
// into slices handed to the
// device's asynchronous execution; the render-queue rule (2500 reaches the depth texture, 2501 does
// not), shown by the draws the nodes make and by the pixels of the target they draw into.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/camera/RenderNode.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/renderloops/DepthPass.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/tests/DeviceTestStartup.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/scripting/TextAsset.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderSupportCaps.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"

using namespace shader_objects_test;

// Runs the depth pass, the replacement pass and command buffers on a live device and checks them
// from three sides: slice sizes seen by the watched device, counters bumped by the nodes' draw
// callbacks, and white pixels read back. The fixture sets up the device, a shader world and a
// small colour target that stays bound. A test then builds a scene, runs a pass over it, compares
// the counts and drops the scene. The nodes point into a slot array owned by the fixture, so a
// scene has to be dropped before the next one is built. The counters are shared and keep growing,
// so a test resets those it checks before the pass.
TORVO_ENGINE_TEST_STARTUP()
{
    return RenderLoopsDeviceTestStartup();
}

namespace
{
// Side of the square colour target in pixels; a draw over the whole target therefore gives 16 * 16
// = 256 white pixels.
constexpr int32_t kSize = 16;

// An opaque shader whose second pass is its shadow caster.
const char* const kCasterText = R"(Shader "Test/Caster" {
SubShader { Tags { "Queue"="Geometry" "RenderType"="Opaque" }
  Pass { Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Tags { "LightMode"="ShadowCaster" } Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// The vertex stage passes positions through unchanged, so geometry given in clip space from -1 to
// 1 covers the target whatever matrices the pass sets. White output stands out against the black
// that the tests clear to.
const char* const kWhiteGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 1.0, 1.0, 1.0); }
#endif
)";

// Atomic because the callback may run on several job workers at once when a pass is cut into
// slices.
std::atomic<int32_t> g_Draws{0};

// Draws a triangle over the whole target: a node that reached the pass leaves white pixels.
void DrawCovering(const RenderNodeQueue&, uint32_t, const ShaderChannelsRecord& pass, int32_t)
{
    g_Draws.fetch_add(1);
    GfxDevice& device = GetGfxDevice();
    // The corners (-1,-1), (3,-1) and (-1,3) enclose the whole clip square: the long edge is x + y
    // = 2 and just touches the corner (1,1). One triangle thus covers all pixels without a
    // diagonal seam.
    const float positions[9] = {-1.0f, -1.0f, 0.5f, 3.0f, -1.0f, 0.5f, -1.0f, 3.0f, 0.5f};
    const uint16_t indices[3] = {0, 1, 2};
    VertexBuffer* vertices = device.CreateVertexBuffer();
    IndexBuffer* index = device.CreateIndexBuffer();
    device.UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
    device.UpdateBuffer(index, 0, 0, sizeof(indices), indices, 0);
    VertexChannelsLayout layout;
    // Position is the one channel the shader reads: three floats per vertex, which is why the
    // stream's stride below is 12 bytes.
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexStreamSource stream;
    stream.buffer = vertices;
    stream.stride = sizeof(float) * 3;
    DrawRange range;
    range.topology = kPrimitiveTriangles;
    range.indexCount = 3;
    range.vertexCount = 3;
    device.DrawBuffers(index, &stream, 1, &range, 1, device.GetVertexDeclaration(layout), pass);
    // The buffers live for one draw, so the callback keeps nothing between nodes and leaves
    // nothing for TearDown to free.
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(index);
}

// The GLES device with its asynchronous execution watched: the slice sizes it was handed.
class WatchedDeviceGLES : public GfxDeviceGLES
{
public:
    // Casts the arguments to the depth pass's scratch type, so this device suits only tests whose
    // asynchronous work comes from the depth or replacement pass. Slice sizes are noted before the
    // base class runs the work; the drawn counts are summed afterwards, because the slices fill
    // them in while drawing.
    void ExecuteAsync(int32_t count, GfxDeviceAsyncCommand::Func function, GfxDeviceAsyncCommand::Arg** args,
                      void* userData, JobFence& dependency) override
    {
        std::vector<int32_t> sizes;
        for (int32_t i = 0; i < count; ++i)
            sizes.push_back(static_cast<DepthOrReplacementPassScratch*>(args[i])->count);
        submissions.push_back(sizes);
        GfxDeviceGLES::ExecuteAsync(count, function, args, userData, dependency);
        for (int32_t i = 0; i < count; ++i)
            drawn += static_cast<DepthOrReplacementPassScratch*>(args[i])->drawnCount;
    }
    // One inner list per ExecuteAsync call, holding that call's slice sizes in order. The outer
    // size therefore tells how many submissions were made since the last clear.
    std::vector<std::vector<int32_t>> submissions;
    int32_t drawn = 0;
};

// Owns the device, the shader world, the target and the material slots of the current scene. Tests
// create materials and scenes through its helpers, and TearDown gives back what those helpers
// acquired.
class DepthPassSlices : public ::testing::Test
{
protected:
    // The device becomes the current one before any shader is read, since engine code and the draw
    // callbacks fetch it through GetGfxDevice. A failed ASSERT leaves the function early with
    // later members still null.
    void SetUp() override
    {
        ASSERT_TRUE(m_Device.Init(kContextLevelES30));
        SetGfxDevice(&m_Device);
        InstallGpuProgramServices();
        Tintwork::InstallShaderParser();
        Tintwork::InitializeShaderRuntime();
        Tintwork::InitializeShaderGlobalsOnce();
        Tintwork::ClearShaderSupportCaps();
        m_World = std::make_unique<ShaderWorld>();
        m_Shader = m_World->ReadShader(
            shader_bake::WriteShaderRecord("Caster.shader", kCasterText, TwoProgramBlob(kWhiteGlsl), {}, true));
        ASSERT_NE(nullptr, m_Shader);
        ASSERT_TRUE(m_Shader->IsSupported());
        m_Texture = m_Device.CreateTextureID();
        m_Color = m_Device.CreateRenderColorSurface(m_Texture, kSize, kSize, 1, 1, 2, 0, 0);
        RenderTargetSetup setup;
        setup.color[0] = m_Color;
        setup.colorCount = 1;
        // The target stays bound after SetUp: ClearTarget and WhitePixels work on whatever is
        // bound, so a test that binds another target has to put this one back.
        m_Device.SetRenderTargets(setup);
        m_Device.SetViewport(RectInt{0, 0, kSize, kSize});
        g_Draws = 0;
    }
    // Also runs when SetUp stopped halfway, hence the null checks on the surface and the world.
    // The order matters: references to material data go first, the target is unbound before its
    // surface is destroyed, and the device stays current until the world's objects are gone.
    void TearDown() override
    {
        for (SharedMaterialData* data : m_Data)
            data->Release(kMemMaterial);
        m_Data.clear();
        m_Device.SetRenderTargets(RenderTargetSetup());
        if (m_Color != nullptr)
            m_Device.DestroyRenderSurface(m_Color);
        if (m_World != nullptr)
            m_World->host.ReleaseAllGrabTextures();
        m_World.reset();
        SetGfxDevice(nullptr);
    }

    // The world's object list keeps the material, so callers do not destroy it. A queue of -1
    // means that the material sets no queue of its own.
    Material* MakeMaterial(int32_t queue)
    {
        Material* material = Material::CreateMaterial(m_Shader, 0);
        m_World->objects.push_back(material);
        material->SetRenderQueue(queue);
        return material;
    }

    // A scene of `count` nodes, each with one slot of the material.
    SharedRendererScene* MakeScene(Material* material, int32_t count)
    {
        auto* scene = LabeledNew<SharedRendererScene>(kMemTempJobAlloc);
        SharedMaterialData* data = material->AcquireSharedData();
        // Takes one reference per scene, not per node, although all slots hold the same pointer.
        // TearDown releases it, so the data outlives DropScene.
        m_Data.push_back(data);
        // Refilling the array can move it, which would leave an earlier scene's nodes pointing at
        // freed slots. The queue is copied here, so a later change of the material's queue does
        // not reach the scene.
        m_Slots.assign((size_t)count, RenderNodeMaterial{data, material->GetCustomRenderQueue()});
        scene->m_Nodes.Resize((uint32_t)count);
        for (int32_t i = 0; i < count; ++i)
        {
            RenderNode& node = scene->m_Nodes[(uint32_t)i];
            node.materials = &m_Slots[(size_t)i];
            node.materialCount = 1;
            node.drawOne = &DrawCovering;
            node.meshValue = i;
        }
        return scene;
    }

    // The slots belong to the fixture, so the nodes are detached from them before the scene is
    // released; otherwise the scene's cleanup could touch memory it does not own.
    void DropScene(SharedRendererScene* scene)
    {
        for (uint32_t i = 0; i < scene->m_Nodes.size(); ++i)
        {
            scene->m_Nodes[i].materials = nullptr;
            scene->m_Nodes[i].materialCount = 0;
        }
        scene->Release();
    }

    // Reads the bound target as four bytes per pixel and ignores alpha. The result runs from 0 to
    // 256, each fully white pixel adding one.
    int32_t WhitePixels()
    {
        std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
        EXPECT_TRUE(m_Device.ReadbackImage(0, 0, kSize, kSize, pixels.data()));
        int32_t white = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            white += pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255;
        return white;
    }

    // Clears colour alone, to black, so white left by an earlier case is not counted again.
    void ClearTarget()
    {
        const float black[4] = {0, 0, 0, 1};
        m_Device.Clear(kGfxClearColor, black, 1.0f, 0);
    }

    WatchedDeviceGLES m_Device;
    std::unique_ptr<ShaderWorld> m_World;
    Shader* m_Shader = nullptr;
    TextureID m_Texture;
    RenderSurface* m_Color = nullptr;
    std::vector<SharedMaterialData*> m_Data;
    std::vector<RenderNodeMaterial> m_Slots;
};
} // namespace

TEST_F(DepthPassSlices, SlicesFollowTheEntryCountOnFourWorkers)
{
    // The expected slices depend on the number of workers, so the count is fixed and checked
    // before any pass runs.
    CreateJobQueueWithWorkerCount(4);
    ASSERT_EQ(4u, GetJobQueueThreadCount());
    Material* material = MakeMaterial(2000);
    GlobalShaderState state;
    struct Case
    {
        int32_t nodes;
        bool jobs;
        std::vector<int32_t> sizes;
    };
    // With four workers, 300 entries make two slices rather than four of 75, while 1000 make four
    // of 250. For 1003 the division gives 250 with 3 left over, and the last slice takes the rest:
    // 3 * 250 + 253 = 1003. With jobs off the same 1003 stay whole.
    const Case cases[] = {
        {300, true, {150, 150}},
        {1000, true, {250, 250, 250, 250}},
        {1003, true, {250, 250, 250, 253}},
        {1003, false, {1003}},
    };
    for (const Case& c : cases)
    {
        m_Device.submissions.clear();
        m_Device.drawn = 0;
        g_Draws = 0;
        SharedRendererScene* scene = MakeScene(material, c.nodes);
        RenderDepthPass(scene, ReplacementSettings{}, 0, RenderPassContext{&state, c.jobs},
                        Matrix4x4f(Matrix4x4f::identity));
        // One pass makes one submission, however many slices it holds. The two counts below come
        // from different places, the callbacks and the pass's own tally, so a node lost or drawn
        // twice at a slice boundary would show.
        ASSERT_EQ(1u, m_Device.submissions.size()) << c.nodes;
        EXPECT_EQ(c.sizes, m_Device.submissions[0]) << c.nodes;
        EXPECT_EQ(c.nodes, g_Draws.load()) << c.nodes;
        EXPECT_EQ(c.nodes, m_Device.drawn) << c.nodes;
        DropScene(scene);
    }
    DestroyJobQueue();

    // The job flag without workers: one slice.
    m_Device.submissions.clear();
    // With four workers even 300 entries were cut in two, so 600 in a single slice shows that the
    // missing workers decide here, not the entry count.
    SharedRendererScene* scene = MakeScene(material, 600);
    RenderDepthPass(scene, ReplacementSettings{}, 0, RenderPassContext{&state, true}, Matrix4x4f(Matrix4x4f::identity));
    ASSERT_EQ(1u, m_Device.submissions.size());
    EXPECT_EQ((std::vector<int32_t>{600}), m_Device.submissions[0]);
    DropScene(scene);
}

TEST_F(DepthPassSlices, Queue2500ReachesTheDepthTextureAnd2501DoesNot)
{
    GlobalShaderState state;
    struct Case
    {
        int32_t queue;
        int32_t draws;
    };
    // The first two cases sit on either side of the limit. The third gives the material no queue,
    // and its node still has to be drawn.
    for (const Case& c : {Case{2500, 1}, Case{2501, 0}, Case{-1, 1}})
    {
        // Without this clear, the 256 white pixels from queue 2500 would still be there when queue
        // 2501 is expected to leave none.
        ClearTarget();
        g_Draws = 0;
        m_Device.submissions.clear();
        SharedRendererScene* scene = MakeScene(MakeMaterial(c.queue), 1);
        RenderDepthPass(scene, ReplacementSettings{}, 0, RenderPassContext{&state, false},
                        Matrix4x4f(Matrix4x4f::identity));
        EXPECT_EQ(c.draws, g_Draws.load()) << "queue " << c.queue;
        // One draw fills the target, so the expected pixel count is 256 for a drawn node and 0 for
        // a skipped one.
        EXPECT_EQ(c.draws * kSize * kSize, WhitePixels()) << "queue " << c.queue;
        DropScene(scene);
    }
}

namespace
{
// Plain globals, unlike g_Draws: the test that uses them runs its pass with jobs off, so they are
// not written from several threads.
std::vector<uint32_t> g_BatchSizes;
bool g_AnyDynamicBatch = false;

// Draws nothing; it records the length of each run in call order. The flag is sticky: one dynamic
// batch anywhere in the pass leaves it true.
void DrawManyNoting(const RenderNodeQueue&, const NodeBatch& batch, const ShaderChannelsRecord&)
{
    g_BatchSizes.push_back(batch.count);
    g_AnyDynamicBatch = g_AnyDynamicBatch || batch.dynamicBatching;
}
} // namespace

// The depth pass draws through the draw batcher: consecutive nodes with the same pass that may be batched
// go to their renderer's batch draw as one run, and a change of fade ends the run (the device holds one
// fade per draw); a node that may not be batched draws alone.
TEST_F(DepthPassSlices, RunsOfLikeNodesDrawAsOneBatchUntilTheFadeChanges)
{
    // Nodes 0 and 1 share one fade and nodes 2 to 5 another. Node 5 is kept out of batching below,
    // so the runs are {0, 1} and {2, 3, 4}, with node 5 alone.
    const float fades[6] = {0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f};
    GlobalShaderState state;
    SharedRendererScene* scene = MakeScene(MakeMaterial(-1), 6);
    for (uint32_t i = 0; i < 6; ++i)
    {
        scene->m_Nodes[i].lodFade = fades[i];
        // Flag value 1 allows batching. Node 5 has the same material and fade as its neighbour, so
        // the cleared flag is the only setting that can keep it out of their run.
        scene->m_Nodes[i].nodeFlags = i == 5 ? 0 : 1;
        scene->m_Nodes[i].drawMany = &DrawManyNoting;
    }
    g_BatchSizes.clear();
    g_AnyDynamicBatch = false;
    g_Draws = 0;
    m_Device.drawn = 0;
    RenderDepthPass(scene, ReplacementSettings{}, 0, RenderPassContext{&state, false},
                    Matrix4x4f(Matrix4x4f::identity));
    EXPECT_EQ(g_BatchSizes, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(g_Draws.load(), 1) << "the node that may not be batched";
    // This counts nodes, not draw calls: 2 + 3 + 1 = 6, although the pass made just three calls.
    EXPECT_EQ(m_Device.drawn, 6);
    EXPECT_FALSE(g_AnyDynamicBatch) << "no build settings: the build's dynamic batching is off";
    DropScene(scene);
}

namespace
{
// Indexed by node, then by the x and y components of the fade vector.
float g_FadeSeen[3][2];

// Notes the torvo_LODFade value the device holds when the node draws.
void DrawNotingFade(const RenderNodeQueue&, uint32_t nodeIndex, const ShaderChannelsRecord&, int32_t)
{
    // Reads the device's values at the moment of the draw, so a fade set too late, or left over
    // from the previous node, shows up as a wrong value.
    const Vector4f& fade =
        GetGfxDevice().GetBuiltinParamValues().vectors[FindBuiltinShaderParam(kBuiltinVector, "torvo_LODFade")];
    g_FadeSeen[nodeIndex][0] = fade.x;
    g_FadeSeen[nodeIndex][1] = fade.y;
}
} // namespace

// Each node draws with its own fade, also when the nodes could draw as one batch.
TEST_F(DepthPassSlices, EachNodeDrawsWithItsOwnLODFade)
{
    const float fades[3] = {0.0f, -0.3f, 0.51f};
    // The first number is the fade without its sign and the second a coarser step at or below it:
    // -0.3 gives 0.3 and 0.25, 0.51 gives 0.51 and 0.5.
    const float expected[3][2] = {{0.0f, 0.0f}, {0.3f, 0.25f}, {0.51f, 0.5f}};
    GlobalShaderState state;
    for (bool replacement : {false, true})
    {
        SCOPED_TRACE(replacement ? "replacement pass" : "depth pass");
        SharedRendererScene* scene = MakeScene(MakeMaterial(-1), 3);
        for (uint32_t i = 0; i < 3; ++i)
        {
            scene->m_Nodes[i].lodFade = fades[i];
            scene->m_Nodes[i].drawOne = &DrawNotingFade;
        }
        // All bits set make each float a NaN, which equals nothing. A node whose callback did not
        // run then fails the comparison, even node 0, whose expected values are zero.
        std::memset(g_FadeSeen, 0xFF, sizeof(g_FadeSeen));
        if (replacement)
            RenderReplacementPass(scene, m_Shader, "", RenderPassContext{&state, false},
                                  Matrix4x4f(Matrix4x4f::identity));
        else
            RenderDepthPass(scene, ReplacementSettings{}, 0, RenderPassContext{&state, false},
                            Matrix4x4f(Matrix4x4f::identity));
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(expected[i][0], g_FadeSeen[i][0]) << "node " << i;
            EXPECT_FLOAT_EQ(expected[i][1], g_FadeSeen[i][1]) << "node " << i;
        }
        DropScene(scene);
    }
}

namespace
{
// Copied into the mesh as raw bytes, so the member order and the 24-byte size (12 + 4 + 8) have to
// match the vertex layout that ResizeVertices makes for the same channel mask.
struct MeshVertex
{
    float position[3];
    uint8_t color[4];
    float uv[2];
};

// A quad over the whole target, one triangle sub-mesh.
Mesh* MakeCoveringQuad()
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    // Sizes the vertex storage first; the memcpy below writes 4 * 24 = 96 bytes into it without a
    // check.
    mesh->ResizeVertices(4, 0x0D);
    SharedMeshData& data = mesh->GetWritableSharedData();
    const MeshVertex vertices[4] = {{{-1, -1, 0.5f}, {255, 255, 255, 255}, {0, 0}},
                                    {{1, -1, 0.5f}, {255, 255, 255, 255}, {1, 0}},
                                    {{1, 1, 0.5f}, {255, 255, 255, 255}, {1, 1}},
                                    {{-1, 1, 0.5f}, {255, 255, 255, 255}, {0, 1}}};
    std::memcpy(data.vertexData.m_Data, vertices, sizeof(vertices));
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // The index buffer holds bytes, so the six 16-bit indices become 12 entries. Both lists are
    // emptied first so that sub-mesh 0 is the one added here.
    data.m_IndexBuffer.clear();
    data.m_SubMeshes.clear();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices);
    for (size_t i = 0; i < sizeof(indices); ++i)
        data.m_IndexBuffer.push_back(bytes[i]);
    SubMesh sub;
    sub.topology = kPrimitiveTriangles;
    sub.indexCount = 6;
    data.m_SubMeshes.push_back(sub);
    // Has to follow the push of the sub-mesh and its indices, since the vertex range is worked out
    // from them; here the indices use vertices 0 to 3.
    mesh->RecalculateSubMeshVertexRange(0);
    mesh->SetChannelsDirty(0x0D, true);
    return mesh;
}
} // namespace

// The same device, shader world and target.
class CommandBufferGLES : public DepthPassSlices
{
};

TEST_F(CommandBufferGLES, DrawMeshIntoATemporaryPutsTheTargetsBack)
{
    // The pool has to exist before a buffer asks for a temporary, and it is destroyed after the
    // last case has released its own.
    CreateRenderTexturePool();
    Mesh* mesh = MakeCoveringQuad();
    Material* material = MakeMaterial(-1);
    const int32_t temp = ShaderLab::GetPropertyIndex("_CommandBufferTarget");
    struct Case
    {
        int16_t pass;
        int32_t white;
        const char* error;
    };
    // The shader has two passes, 0 and 1, so pass 3 is out of range: it logs one error and draws
    // nothing, and the target keeps the black of the buffer's own clear. Pass -1 is accepted and
    // covers the target just as pass 0 does.
    for (const Case& c : {Case{0, kSize * kSize, nullptr}, Case{-1, kSize * kSize, nullptr},
                          Case{3, 0, "RenderingCommandBuffer: invalid pass index 3 in DrawMesh"}})
    {
        RenderingCommandBuffer buffer("draw");
        CommandBufferWriter writer(buffer);
        writer.GetTemporaryRT(temp, kSize, kSize, 0, 0, 0);
        writer.SetRenderTarget(TemporaryTarget(temp));
        const float black[4] = {0, 0, 0, 1};
        writer.ClearRenderTarget(kGfxClearAll, black, 1.0f, 0);
        writer.DrawMesh(Matrix4x4f(Matrix4x4f::identity), mesh->GetInstanceID(), material->GetInstanceID(), 0, c.pass);

        // Taken before Prepare and compared after Execute, because the buffer switches to its
        // temporary in between and has to restore what was bound.
        RenderSurface* before = m_Device.GetActiveRenderColorSurface(0);
        RenderNodeQueue queue;
        GlobalShaderState state;
        // Capturing starts before Prepare, so the error is counted whether Prepare or Execute
        // reports it.
        objects_test::LogCapture log;
        buffer.Prepare(state, queue);
        // Prepare adds one node for the DrawMesh command, even when its pass index is invalid.
        ASSERT_EQ(1u, queue.size());
        buffer.Execute(state, queue);
        EXPECT_EQ(before, m_Device.GetActiveRenderColorSurface(0)) << "pass " << c.pass;
        if (c.error != nullptr)
        {
            EXPECT_EQ(1u, log.CountExact(c.error));
        }

        // The buffer holds on to its temporary after Execute, which lets the test read the pixels
        // before ReleaseTemporaries.
        ASSERT_EQ(1u, buffer.GetTemporaries().size());
        RenderTexture* texture = buffer.GetTemporaries()[0].texture;
        ASSERT_NE(nullptr, texture);
        RenderTargetSetup setup;
        setup.color[0] = texture->GetColorSurface();
        setup.colorCount = 1;
        // WhitePixels reads the bound target, so the temporary has to be bound first.
        m_Device.SetRenderTargets(setup);
        EXPECT_EQ(c.white, WhitePixels()) << "pass " << c.pass;
        RenderTargetSetup back;
        back.color[0] = m_Color;
        back.colorCount = 1;
        // Rebinds the fixture's target before the temporary is released and destroyed, so the
        // device does not keep a dead surface bound and the next case starts from the same state.
        m_Device.SetRenderTargets(back);
        buffer.ReleaseTemporaries();
        queue.Clear();
        DestroyObject(texture);
    }
    DestroyObject(mesh);
    DestroyRenderTexturePool();
}

namespace
{
// The transparent sub-shader comes first on purpose: an opaque object has to get index 1, which a
// fallback to the first sub-shader would not give.
const char* const kReplaceText = R"(Shader "Test/Replace" {
SubShader { Tags { "RenderType"="Transparent" }
  Pass { Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
SubShader { Tags { "RenderType"="Opaque" }
  Pass { Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// Its RenderType value matches neither sub-shader of the replacement shader, so its objects have
// nothing to be drawn with when the tag decides.
const char* const kOtherText = R"(Shader "Test/Other" {
SubShader { Tags { "RenderType"="Other" }
  Pass { Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
} // namespace

class ReplacementPassGLES : public DepthPassSlices
{
};

TEST_F(ReplacementPassGLES, TheTagChoosesTheSubShaderAndAMaterialOverrideWins)
{
    Shader* replace = m_World->ReadShader(
        shader_bake::WriteShaderRecord("Replace.shader", kReplaceText, TwoProgramBlob(kWhiteGlsl), {}, true));
    Shader* other = m_World->ReadShader(
        shader_bake::WriteShaderRecord("Other.shader", kOtherText, TwoProgramBlob(kWhiteGlsl), {}, true));
    ASSERT_NE(nullptr, replace);
    ASSERT_NE(nullptr, other);
    Material* opaque = MakeMaterial(-1);
    Material* overridden = MakeMaterial(-1);
    overridden->SetTag("RenderType", "Transparent");
    // Created directly because MakeMaterial uses the fixture's shader; adding it to the world's
    // objects gives it the same owner as the others.
    Material* unmatched = Material::CreateMaterial(other, 0);
    m_World->objects.push_back(unmatched);

    const int32_t tag = GetReplacementTagID("RenderType");
    struct Case
    {
        const char* name;
        ReplacementSettings settings;
        Material* material;
        int32_t subShader;
    };
    // The same materials recur with different settings. The unmatched one gets 0 when no tag is
    // asked for (-1) but -1 when the tag counts, and the override turns the opaque result 1 into
    // 0.
    const Case cases[] = {
        {"no replacement: the shader's active sub-shader", {nullptr, tag}, opaque, 0},
        {"replacement without a tag: sub-shader 0", {replace, -1}, unmatched, 0},
        {"the object's tag picks the matching sub-shader", {replace, tag}, opaque, 1},
        {"the material's own tag wins over its shader's", {replace, tag}, overridden, 0},
        {"no sub-shader with the value: not drawn", {replace, tag}, unmatched, -1},
    };
    for (const Case& c : cases)
    {
        // This reference serves the one lookup and is released in the same step, unlike the
        // scene's references, which TearDown releases.
        SharedMaterialData* data = c.material->AcquireSharedData();
        EXPECT_EQ(c.subShader, GetReplacementSubShaderIndex(c.settings, c.material->GetShader(), data)) << c.name;
        data->Release(kMemMaterial);
    }

    // Three nodes, one per material: the unmatched one is skipped, the others draw their one pass.
    auto* scene = LabeledNew<SharedRendererScene>(kMemTempJobAlloc);
    Material* materials[3] = {opaque, overridden, unmatched};
    // MakeScene gives all its nodes one material, so the slots are filled by hand here. Node
    // pointers are taken in a second loop, since push_back may move the array while it grows.
    m_Slots.clear();
    for (Material* material : materials)
    {
        SharedMaterialData* data = material->AcquireSharedData();
        m_Data.push_back(data);
        m_Slots.push_back(RenderNodeMaterial{data, -1});
    }
    scene->m_Nodes.Resize(3);
    for (uint32_t i = 0; i < 3; ++i)
    {
        scene->m_Nodes[i].materials = &m_Slots[i];
        scene->m_Nodes[i].materialCount = 1;
        scene->m_Nodes[i].drawOne = &DrawCovering;
    }
    GlobalShaderState state;
    g_Draws = 0;
    RenderReplacementPass(scene, replace, "RenderType", RenderPassContext{&state, false},
                          Matrix4x4f(Matrix4x4f::identity));
    // The opaque node draws with sub-shader 1 and the overridden one with sub-shader 0; the
    // unmatched one is left out, which makes two draws from three nodes.
    EXPECT_EQ(2, g_Draws.load());
    g_Draws = 0;
    RenderReplacementPass(scene, replace, "", RenderPassContext{&state, false}, Matrix4x4f(Matrix4x4f::identity));
    EXPECT_EQ(3, g_Draws.load());
    DropScene(scene);
}
