// Camera frames: command buffers at a camera's events: a buffer at the forward-opaque event drawing through
// pool temporaries into the camera target, and the events of several cameras in render order.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/Light.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/renderloops/Blit.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

namespace
{
const char* const kBlitText = R"(Shader "Test/Blit" {
Properties { _MainTex ("Base", 2D) = "white" {} }
SubShader { Pass { Cull Off ZWrite Off ZTest Always
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// Samples the source over the 64 x 64 camera target, whatever the source's size.
const char* const kBlitGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, gl_FragCoord.xy / 64.0); }
#endif
)";

// The device's targets seen by plug-in events around the buffer, and the buffer's temporaries.
struct TargetSnapshot
{
    RenderSurface* color = nullptr;
    RenderSurface* depth = nullptr;
};

TargetSnapshot s_Before, s_After;

RenderingCommandBuffer* s_Shared = nullptr;

std::vector<int32_t> s_Temporaries;

void SnapshotTargets(int32_t eventID)
{
    GfxDevice& device = GetGfxDevice();
    TargetSnapshot& snapshot = eventID == 0 ? s_Before : s_After;
    snapshot.color = device.GetActiveRenderColorSurface(0);
    snapshot.depth = device.GetActiveRenderDepthSurface();
    if (eventID == 1 && s_Shared != nullptr)
        for (const RenderingCommandBuffer::Temporary& temporary : s_Shared->GetTemporaries())
            s_Temporaries.push_back(temporary.texture != nullptr ? temporary.texture->GetInstanceID() : 0);
}

const FreeTempBuffer* FindFree(int32_t instanceID)
{
    for (const FreeTempBuffer& entry : GetRenderTexturePool()->GetFreeList())
        if (entry.texture.GetInstanceID() == instanceID)
            return &entry;
    return nullptr;
}
} // namespace

// A buffer at camera event 10 takes a named temporary and a half-camera-width one, makes the second the
// target, clears it, draws a mesh into it, blits it over the camera target and sets globals; the
// forward objects then draw over the blit. The device's targets are the same before and after the
// buffer; at the camera's release both temporaries go back to the pool, and they die 16 frames later.
TEST(RenderLoopShareFrame, ABufferAtTheOpaqueEventDrawsThroughTemporariesIntoTheCameraTarget)
{
    FrameObjects scene;
    RenderTexture* target = MakeTarget(scene, 64);
    Camera* camera = MakeCameraOnTarget(scene, *target, 0.0f, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f));
    ASSERT_NE(nullptr, camera);
    Material* opaque = MakeVertexColorMaterial(false, scene.objects);
    Material* blit = MakeGlslShaderMaterial(kBlitText, kBlitGlsl, scene.objects);
    ASSERT_NE(nullptr, opaque);
    ASSERT_NE(nullptr, blit);
    const uint8_t green[4] = {40, 200, 60, 255};
    const uint8_t blue[4] = {40, 60, 220, 255};
    AddQuadRenderer(*MakeQuadMesh(1.5f, 1.5f, green, scene.objects), *opaque, Vector3f(2.5f, 2.5f, 0.0f),
                    false, 0, scene.objects);
    Mesh* drawn = MakeQuadMesh(2.0f, 2.0f, blue, scene.objects);

    const int32_t named = FastPropertyName("_ShareTempA").index;
    const int32_t half = FastPropertyName("_ShareTempB").index;
    const int32_t value = FastPropertyName("_ShareValue").index;
    const int32_t tint = FastPropertyName("_ShareTint").index;
    RenderingCommandBuffer before("before"), shared("share"), after("after");
    CommandBufferWriter(before).IssuePluginEvent(&SnapshotTargets, 0);
    CommandBufferWriter(after).IssuePluginEvent(&SnapshotTargets, 1);
    {
        CommandBufferWriter w(shared);
        w.GetTemporaryRT(named, 16, 16);
        w.GetTemporaryRT(half, -2, -1);
        w.SetRenderTarget(TemporaryTarget(half));
        const float red[4] = {0.8f, 0.2f, 0.2f, 1.0f};
        w.ClearRenderTarget(kGfxClearAll, red, 1.0f, 0);
        Matrix4x4f matrix(Matrix4x4f::kIdentity);
        matrix.SetTranslate(Vector3f(-1.0f, -1.0f, 0.0f));
        w.DrawMesh(matrix, drawn->GetInstanceID(), opaque->GetInstanceID(), 0, -1);
        w.Blit(TemporaryTarget(half), BuiltinTarget(kBuiltinTargetCameraTarget), blit->GetInstanceID());
        w.SetGlobalFloat(value, 0.75f);
        const float tintValue[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        w.SetGlobalVector(tint, tintValue);
    }
    shared.SetRenderNodeCount(1);
    CameraBuffersGuard guard{camera};
    s_Shared = &shared;
    s_Temporaries.clear();
    camera->AddCommandBuffer(kCameraEventBeforeForwardOpaque, &before);
    camera->AddCommandBuffer(kCameraEventBeforeForwardOpaque, &shared);
    camera->AddCommandBuffer(kCameraEventBeforeForwardOpaque, &after);
    EXPECT_EQ(3, camera->GetCommandBufferCount(kCameraEventBeforeForwardOpaque));
    EXPECT_EQ(2, shared.GetRefCount());

    RenderTexturePool& pool = *GetRenderTexturePool();
    PlayerLoop();
    EXPECT_NE(nullptr, s_Before.color);
    EXPECT_EQ(s_Before.color, s_After.color) << "the buffer puts the colour target back";
    EXPECT_EQ(s_Before.depth, s_After.depth) << "the buffer puts the depth target back";
    ASSERT_EQ(2u, s_Temporaries.size());
    auto* halfTexture = dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(s_Temporaries[1]));
    ASSERT_NE(nullptr, halfTexture);
    EXPECT_EQ(32, halfTexture->GetDataWidth()) << "width -2 is half the camera's";
    EXPECT_EQ(64, halfTexture->GetDataHeight());
    EXPECT_TRUE(shared.GetTemporaries().empty()) << "released at the end of the camera's render";
    int32_t givenBack = -1;
    for (int32_t id : s_Temporaries)
    {
        EXPECT_FALSE(pool.IsTaken(id));
        const FreeTempBuffer* free = FindFree(id);
        ASSERT_NE(nullptr, free);
        givenBack = free->releaseFrame;
    }
    float read = 0.0f;
    EXPECT_TRUE(GetGlobalShaderState().properties.GetFloat(FastPropertyName("_ShareValue"), read));
    EXPECT_EQ(0.75f, read);

    const imagediff::Image image = Read(*target, 64);
    Compare(image, "RenderLoopShareFrame.png", 2, 0.1);
    auto pixel = [&](int32_t x, int32_t y) { return &image.rgba[((size_t)y * 64 + x) * 4]; };
    EXPECT_NEAR(204, pixel(2, 2)[0], 2) << "the temporary's clear, blitted";
    EXPECT_NEAR(51, pixel(2, 2)[1], 2);
    // The quads' lower edges are shaded to 0.8 of their colour.
    EXPECT_GE(pixel(24, 40)[2], 174) << "the mesh drawn into the temporary, blitted";
    EXPECT_LE(pixel(24, 40)[0], 42);
    EXPECT_GE(pixel(48, 10)[1], 158) << "the forward object over the blit";
    EXPECT_LE(pixel(48, 10)[0], 42);

    // Without the buffers the temporaries age in the pool: alive 15 frames after they were given back,
    // destroyed on the 16th.
    camera->RemoveAllCommandBuffers();
    EXPECT_EQ(0, camera->GetCommandBufferCount(kCameraEventBeforeForwardOpaque));
    EXPECT_EQ(1, shared.GetRefCount());
    s_Shared = nullptr;
    while (pool.GetFrameCounter() < givenBack + 16)
    {
        for (int32_t id : s_Temporaries)
            ASSERT_NE(nullptr, Object::IDToPointer(id)) << "frame " << pool.GetFrameCounter();
        PlayerLoop();
    }
    EXPECT_EQ(givenBack + 16, pool.GetFrameCounter());
    for (int32_t id : s_Temporaries)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

// One buffer at each of the 23 camera events: a forward camera with a depth texture and no skybox runs
// the depth-texture, forward, image-effect and final events, in render order; the deferred, skybox and
// depth-normals events (no depth-normals shader is set) stay silent.
TEST(RenderLoopShareFrame, CameraEventsRunInRenderOrder)
{
    FrameObjects scene;
    RenderTexture* target = MakeTarget(scene, 64);
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    ASSERT_NE(nullptr, camera);
    camera->SetTargetTextureID(target->GetInstanceID());
    camera->SetDepthTextureMode(kDepthTextureDepth);
    Material* opaque = MakeVertexColorMaterial(false, scene.objects);
    ASSERT_NE(nullptr, opaque);
    const uint8_t grey[4] = {128, 128, 128, 255};
    AddQuadRenderer(*MakeQuadMesh(1.0f, 1.0f, grey, scene.objects), *opaque, Vector3f(0, 0, 0), false, 0,
                    scene.objects);
    std::vector<std::unique_ptr<RenderingCommandBuffer>> buffers;
    CameraBuffersGuard guard{camera};
    for (int32_t event = 0; event < kCameraEventCount; ++event)
    {
        buffers.push_back(std::make_unique<RenderingCommandBuffer>("event"));
        CommandBufferWriter(*buffers.back()).IssuePluginEvent(&RecordEvent, event);
        camera->AddCommandBuffer(event, buffers.back().get());
    }
    camera->AddCommandBuffer(kCameraEventCount, buffers.back().get());
    EXPECT_EQ(0, camera->GetCommandBufferCount(kCameraEventCount)) << "no 24th event";
    s_Events.clear();
    PlayerLoop();
    EXPECT_EQ((std::vector<int32_t>{0, 1, 10, 11, 12, 13, 16, 17, 18, 19, 20}), s_Events);
    camera->RemoveAllCommandBuffers();
    for (const auto& buffer : buffers)
        EXPECT_EQ(1, buffer->GetRefCount());
}
