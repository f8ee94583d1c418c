// A forward frame on the OpenGL ES device (software rasteriser) through the player's own start-up: an
// orthographic camera culls three opaque unlit meshes and 20 overlapping alpha-blended quads on two
// sorting layers, and the render-loop driver draws them into a 256 x 256 target, compared with a stored
// PNG. The overlap follows layer, then order; 0, 1 and 7 workers give the same image and draw count;
// dynamic batching lowers the draw count and leaves the pixels as they are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/opengles/GfxDeviceGLES.h"
#include "engine/gfx/opengles/tests/GlesDeviceTest.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/player/BuildSettings.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/Material.h"
#include "tools/imagediff/ImageDiff.h"

using namespace forward_frame;

namespace
{
std::string s_Scratch;
std::string s_DataFolder;
constexpr int32_t kSize = 256;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(StartPlayer(s_DataFolder)); }
    void TearDown() override { PlayerStop(true); }
};

struct Frame
{
    imagediff::Image image;
    FrameCounts counts;
};

class ForwardFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        SetGfxDevice(m_Device.get());
        ResolveStaticVertexFormats();
        m_Target.Create(*m_Device, kSize);
        InstallSortingLayers();

        Material* opaque = MakeVertexColorMaterial(false, m_Objects);
        Material* blended = MakeVertexColorMaterial(true, m_Objects);
        ASSERT_NE(nullptr, opaque);
        ASSERT_NE(nullptr, blended);
        EXPECT_EQ(3000, blended->GetRenderQueue());
        m_Camera = MakeOrthographicCamera(5.0f, m_Objects);
        ASSERT_NE(nullptr, m_Camera);

        const uint8_t opaqueColors[3][4] = {{40, 200, 60, 255}, {230, 210, 40, 255}, {40, 190, 220, 255}};
        for (int32_t i = 0; i < 3; ++i)
            AddQuadRenderer(*MakeQuadMesh(1.2f, 1.0f, opaqueColors[i], m_Objects), *opaque,
                            Vector3f(-3.2f + 3.2f * (float)i, -3.5f, 2.0f), false, 0, m_Objects);
        // 18 quads in an overlapping grid, alternating layers, with varied orders.
        for (int32_t i = 0; i < 18; ++i)
        {
            const uint8_t rgba[4] = {(uint8_t)(60 + (i * 37) % 190), (uint8_t)(50 + (i * 71) % 200),
                                     (uint8_t)(40 + (i * 53) % 210), 150};
            AddQuadRenderer(*MakeQuadMesh(1.1f, 0.9f, rgba, m_Objects), *blended,
                            Vector3f(-3.6f + 1.8f * (float)(i % 5), 0.2f + 1.25f * (float)(i / 5), 0.0f),
                            i % 2 == 1, (i * 7) % 5 - 2, m_Objects);
        }
        // The probe pair: both on "Front", overlapping at (0, -1.6).
        const uint8_t red[4] = {255, 0, 0, 200}, blue[4] = {0, 0, 255, 200};
        m_Red = AddQuadRenderer(*MakeQuadMesh(0.7f, 0.5f, red, m_Objects), *blended,
                                Vector3f(-0.4f, -1.6f, 0.0f), true, 3, m_Objects);
        AddQuadRenderer(*MakeQuadMesh(0.7f, 0.5f, blue, m_Objects), *blended, Vector3f(0.4f, -1.6f, 0.0f),
                        true, 4, m_Objects);
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        m_Objects.clear();
        UseWorkers(0);
        if (m_Device != nullptr)
            m_Target.Destroy(*m_Device);
        SetGfxDevice(nullptr);
        m_Device.reset();
        GetGraphicsCaps() = m_Caps;
    }

    Frame Render()
    {
        Frame frame;
        frame.counts = RenderCameraFrame(*m_Camera, *m_Device, m_Target);
        EXPECT_EQ(3u, frame.counts.opaque);
        EXPECT_EQ(20u, frame.counts.transparent);
        frame.image.width = frame.image.height = kSize;
        frame.image.rgba = m_Target.Read(*m_Device);
        return frame;
    }

    // The pixel at a world point (the camera sees -5..5 on both axes).
    static const uint8_t* Probe(const imagediff::Image& image, float x, float y)
    {
        const int32_t px = (int32_t)((x + 5.0f) * kSize / 10.0f);
        const int32_t py = (int32_t)((5.0f - y) * kSize / 10.0f);
        return &image.rgba[((size_t)py * kSize + (size_t)px) * 4];
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    GraphicsCaps m_Caps;
    OffscreenTarget m_Target;
    std::vector<Object*> m_Objects;
    Camera* m_Camera = nullptr;
    MeshRenderer* m_Red = nullptr;
};

void CompareWithGolden(const imagediff::Image& actual, const std::string& name)
{
    gles_test::ExpectMatchesGolden(actual, TORVO_RENDERLOOPS_TEST_DATA, name, 8, 0.5, "renderloops-golden-failures");
}
} // namespace

TEST_F(ForwardFrame, ForwardFrameUnlit)
{
    BuildSettings* build = GetBuildSettingsPtr();
    ASSERT_NE(nullptr, build);
    build->enableDynamicBatching = false;
    Frame reference;
    for (int32_t workers : {0, 1, 7})
    {
        SCOPED_TRACE(workers);
        UseWorkers(workers);
        const Frame frame = Render();
        if (workers == 0)
        {
            reference = frame;
            CompareWithGolden(frame.image, "ForwardFrameUnlit.png");
            // One draw per renderer; one pass for the opaque run and one for the blended run.
            EXPECT_EQ(23, frame.counts.draws);
            EXPECT_EQ(2, frame.counts.setPassCalls);
            continue;
        }
        EXPECT_EQ(reference.counts.draws, frame.counts.draws);
        EXPECT_EQ(reference.counts.setPassCalls, frame.counts.setPassCalls);
        EXPECT_TRUE(frame.image.rgba == reference.image.rgba);
    }
    UseWorkers(0);

    // The blue quad has the higher order on the same layer: it lies over the red one; swapping the
    // orders puts the red one on top.
    const uint8_t* overlap = Probe(reference.image, 0.0f, -1.6f);
    EXPECT_GT(overlap[2], overlap[0]);
    m_Red->SetSortingOrder(5);
    const Frame swapped = Render();
    const uint8_t* flipped = Probe(swapped.image, 0.0f, -1.6f);
    EXPECT_GT(flipped[0], flipped[2]);
    // The layer comes before the order: on "Default" the red quad stays below however high its order.
    m_Red->SetSortingLayerID(0);
    m_Red->SetSortingOrder(100);
    const Frame lowerLayer = Render();
    const uint8_t* below = Probe(lowerLayer.image, 0.0f, -1.6f);
    EXPECT_GT(below[2], below[0]);
    m_Red->SetSortingLayerID(kFrontLayerID);
    m_Red->SetSortingOrder(3);

    build->enableDynamicBatching = true;
    const Frame batched = Render();
    build->enableDynamicBatching = false;
    EXPECT_LT(batched.counts.draws, reference.counts.draws);
    const imagediff::Difference d = imagediff::Compare(reference.image, batched.image);
    EXPECT_TRUE(imagediff::WithinTolerance(d, 8, 0.5)) << d.maxDifference << " " << d.meanDifference;
}

namespace
{
const char* const kTwoPassText = R"(Shader "Test/Two Passes" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "Queue"="Transparent" }
  Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Cull Off ZWrite Off Blend One One
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

const char* const kGrabText = R"(Shader "Test/Grab" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "Queue"="Transparent" }
  GrabPass { }
  Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
} // namespace

// A two-pass object draws once per pass; a grab pass copies the target once and draws nothing itself.
TEST_F(ForwardFrame, MultiPassAndGrabPassObjects)
{
    GetBuildSettingsPtr()->enableDynamicBatching = false;
    const Frame before = Render();
    Material* twoPasses = MakeVertexColorShaderMaterial(kTwoPassText, m_Objects);
    Material* grab = MakeVertexColorShaderMaterial(kGrabText, m_Objects);
    ASSERT_NE(nullptr, twoPasses);
    ASSERT_NE(nullptr, grab);
    const uint8_t grey[4] = {120, 120, 120, 200};
    AddQuadRenderer(*MakeQuadMesh(0.5f, 0.5f, grey, m_Objects), *twoPasses, Vector3f(3.5f, -1.6f, 0.0f), true,
                    0, m_Objects);
    AddQuadRenderer(*MakeQuadMesh(0.5f, 0.5f, grey, m_Objects), *grab, Vector3f(-3.5f, -1.6f, 0.0f), true, 0,
                    m_Objects);
    const FrameCounts counts = RenderCameraFrame(*m_Camera, *m_Device, m_Target);
    EXPECT_EQ(22u, counts.transparent);
    EXPECT_EQ(before.counts.draws + 3, counts.draws);
    EXPECT_EQ(1, counts.grabCopies);
    EXPECT_EQ(0, before.counts.grabCopies);
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        if (forward_frame::MakeGlesPlayerScratch("torvo-forward", &s_Scratch, &s_DataFolder))
            ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = [] { forward_frame::RemoveGlesPlayerScratch(s_Scratch); };
    return startup;
}
