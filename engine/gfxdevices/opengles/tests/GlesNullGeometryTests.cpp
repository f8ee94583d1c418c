// Draws without geometry on the OpenGL ES device: the program makes its vertices from the vertex and instance
// index; the indirect draw reads its counts from a compute buffer at a byte offset, on contexts that have
// compute buffers and indirect draws, and draws nothing elsewhere or from arguments it cannot read.
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/gfxdevices/opengles/tests/GlesSceneSupport.h"
#include "engine/shaders/GpuProgramParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Instance 0: a red triangle in the left half; instance 1: the same triangle, blue, in the right half.
const char* const kNullGeometrySource = R"(#version 300 es
#ifdef VERTEX
out vec4 v_color;
void main()
{
    vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(0.0, -1.0), vec2(-1.0, 1.0));
    vec2 p = corners[gl_VertexID];
    p.x += float(gl_InstanceID);
    gl_Position = vec4(p, 0.0, 1.0);
    v_color = gl_InstanceID == 0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_color;
out vec4 o;
void main() { o = v_color; }
#endif
)";

constexpr int32_t kTargetSize = 16;

// A device at `level` drawing into a cleared kTargetSize x kTargetSize render texture with the program above.
class NullGeometryScene
{
public:
    explicit NullGeometryScene(int32_t level)
    {
        gles_test::UseSoftwareRasterizer();
        m_Caps = GetGraphicsCaps();
        m_Ok = m_Device.Init(level);
        if (!m_Ok)
            return;
        SetGfxDevice(&m_Device);
        m_Color = gles_test::ActivatePlainColorTarget(m_Device, m_Device.CreateTextureID(), kTargetSize);
        const float black[4] = {0, 0, 0, 1};
        m_Device.Clear(1, black, 1.0f, 0);
        m_Program = m_Device.CreateGpuProgram(4, kNullGeometrySource, m_Params);
        m_Ok = m_Program != nullptr && m_Program->IsSupported();
        if (!m_Ok)
            return;
        GpuProgram* programs[kShaderStageCount] = {m_Program};
        const GpuProgramParameters* params[kShaderStageCount] = {&m_Params};
        m_Device.SetShadersThreadable(programs, params);
    }
    ~NullGeometryScene()
    {
        if (m_Program != nullptr)
            m_Device.DestroyGpuProgramVariant(m_Program);
        m_Device.SetRenderTargets(RenderTargetSetup());
        if (m_Color != nullptr)
            m_Device.DestroyRenderSurface(m_Color);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_Caps;
    }
    bool Ok() const { return m_Ok; }
    GfxDeviceGLES& Device() { return m_Device; }
    imagediff::Image Read()
    {
        imagediff::Image image;
        image.width = image.height = kTargetSize;
        image.rgba.resize((size_t)kTargetSize * kTargetSize * 4);
        EXPECT_TRUE(m_Device.ReadbackImage(0, 0, kTargetSize, kTargetSize, image.rgba.data()));
        return image;
    }

private:
    GraphicsCaps m_Caps;
    GfxDeviceGLES m_Device;
    bool m_Ok = false;
    RenderSurface* m_Color = nullptr;
    GpuProgram* m_Program = nullptr;
    GpuProgramParameters m_Params;
};

bool AllBlack(const imagediff::Image& image)
{
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        if (image.rgba[i] != 0 || image.rgba[i + 1] != 0 || image.rgba[i + 2] != 0)
            return false;
    return true;
}

// Arguments after 16 bytes that are no draw: 3 vertices, 2 instances, first vertex 0, first instance 0.
const uint32_t kArguments[8] = {99, 99, 99, 99, 3, 2, 0, 0};

TEST(GlesNullGeometry, TheIndirectDrawReadsItsCountsFromTheComputeBufferAtTheOffset)
{
    NullGeometryScene scene(kContextLevelES31);
    ASSERT_TRUE(scene.Ok());
    if (!GetDeviceCapsGLES().supportsComputeShaders || !GetDeviceCapsGLES().hasDrawIndirect)
        GTEST_SKIP() << "not on this machine: an OpenGL ES 3.1 context with indirect draws";
    GfxDeviceGLES& d = scene.Device();
    const ComputeBufferID arguments = d.CreateComputeBufferID();
    d.CreateComputeBuffer(arguments, 8, 4, 0);
    d.SetComputeBufferData(arguments, kArguments, sizeof(kArguments));
    uint32_t stored[8] = {};
    d.GetComputeBufferData(arguments, stored, sizeof(stored));
    EXPECT_EQ(std::memcmp(stored, kArguments, sizeof(stored)), 0);

    d.DrawNullGeometryIndirect(kPrimitiveTriangles, arguments, 16);
    gles_test::CompareWithGolden(scene.Read(), "GlesNullGeometryIndirect.png", 2, 0.1);
    d.DestroyComputeBuffer(arguments);
}

TEST(GlesNullGeometry, TheDirectDrawMatchesTheIndirectOne)
{
    NullGeometryScene scene(kContextLevelES30);
    ASSERT_TRUE(scene.Ok());
    scene.Device().DrawNullGeometry(kPrimitiveTriangles, 3, 2);
    gles_test::CompareWithGolden(scene.Read(), "GlesNullGeometryIndirect.png", 2, 0.1);
}

TEST(GlesNullGeometry, IndirectArgumentsTheDeviceCannotReadDrawNothing)
{
    const struct
    {
        const char* what;
        int32_t level;
        bool create;       // make the buffer (an ES 3.0 context has no compute buffers: it stays unknown)
        uint32_t capacity; // in 32-bit values
        uint32_t offset;
    } cases[] = {
        {"no compute buffers on ES 3.0", kContextLevelES30, true, 8, 16},
        {"an ID that names no buffer", kContextLevelES31, false, 8, 0},
        {"arguments past the buffer's end", kContextLevelES31, true, 8, 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        NullGeometryScene scene(c.level);
        ASSERT_TRUE(scene.Ok());
        GfxDeviceGLES& d = scene.Device();
        const ComputeBufferID arguments = d.CreateComputeBufferID();
        if (c.create)
        {
            d.CreateComputeBuffer(arguments, (int32_t)c.capacity, 4, 0);
            d.SetComputeBufferData(arguments, kArguments + 4, 16);
        }
        d.DrawNullGeometryIndirect(kPrimitiveTriangles, arguments, c.offset);
        EXPECT_TRUE(AllBlack(scene.Read()));
        d.DestroyComputeBuffer(arguments);
    }
}
} // namespace
