// The Metal device through the engine's device interface: programs read from library source with their
// constants in std140 blocks, values from a draw's value stream landing in the ring, the default attribute
// for a channel the mesh lacks, the frame cycle (the shell's surfaces bound once per frame, the first pass of
// a frame clearing, frame numbers and completions), state setters that reach the encoder only when changed,
// render textures and read-back.
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/gfx/programs/GpuProgramValueStream.h"
#include "engine/gfxdevices/metal/GfxDeviceMetal.h"
#include "engine/gfxdevices/metal/GpuProgramMetal.h"
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "engine/gfxdevices/metal/tests/MetalDeviceTest.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/textures/TextureDecompression.h"
#include "tools/imagediff/ImageDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace mtl;

namespace
{
// A vertex program whose library also holds the fragment function, so that its parameters carry both
// stages' constants; and the fragment program alone.
const char kVertexLibrary[] =
    "#pragma torvo_function xlatMtlMain vertex\n"
    "layout(std140, binding = 0) uniform VGlobals { mat4 glstate_matrix_mvp; vec4 _Offset; };\n"
    "layout(location = 0) in vec4 _glesVertex;\n"
    "layout(location = 2) in vec4 _glesColor;\n"
    "out vec4 vColor;\n"
    "void main() { gl_Position = glstate_matrix_mvp * (_glesVertex + _Offset); vColor = _glesColor; }\n"
    "#pragma torvo_function xlatMtlFragment fragment\n"
    "precision mediump float;\n"
    "layout(std140, binding = 16) uniform FGlobals { float _Scale; vec4 _Color; };\n"
    "in vec4 vColor;\n"
    "layout(location = 0) out vec4 fragColor;\n"
    "void main() { fragColor = vColor * _Color * _Scale; }\n";
const char kFragmentLibrary[] =
    "#pragma torvo_function xlatMtlMain fragment\n"
    "precision mediump float;\n"
    "layout(std140, binding = 16) uniform FGlobals { float _Scale; vec4 _Color; };\n"
    "in vec4 vColor;\n"
    "layout(location = 0) out vec4 fragColor;\n"
    "void main() { fragColor = vColor * _Color * _Scale; }\n";

// The same vertex function with a fragment stage that shows a built-in vector (the main light's colour)
// scaled by a material value.
const char kBuiltinColourLibrary[] =
    "#pragma torvo_function xlatMtlMain vertex\n"
    "layout(std140, binding = 0) uniform VGlobals { mat4 glstate_matrix_mvp; vec4 _Offset; };\n"
    "layout(location = 0) in vec4 _glesVertex;\n"
    "void main() { gl_Position = glstate_matrix_mvp * (_glesVertex + _Offset); }\n"
    "#pragma torvo_function xlatMtlFragment fragment\n"
    "precision mediump float;\n"
    "layout(std140, binding = 16) uniform FGlobals { float _Scale; vec4 _LightColor0; };\n"
    "layout(location = 0) out vec4 fragColor;\n"
    "void main() { fragColor = vec4(_LightColor0.rgb * _Scale, 1.0); }\n";
const char kBuiltinColourFragment[] =
    "#pragma torvo_function xlatMtlMain fragment\n"
    "precision mediump float;\n"
    "layout(std140, binding = 16) uniform FGlobals { float _Scale; vec4 _LightColor0; };\n"
    "layout(location = 0) out vec4 fragColor;\n"
    "void main() { fragColor = vec4(_LightColor0.rgb * _Scale, 1.0); }\n";

struct Vertex
{
    float x, y, z;
    uint8_t rgba[4];
};

// The properties a draw's value stream is written from.
class Values : public ShaderPropertyValueSource
{
public:
    std::map<int32_t, std::vector<float>> values;
    // Kept as four floats, the size a vector property has.
    void Set(const char* name, std::vector<float> v)
    {
        v.resize(4, 0.0f);
        values[FastPropertyName(name).index] = std::move(v);
    }
    const void* LookupProperty(ShaderPropertyKind kind, FastPropertyName name, int32_t& count) const override
    {
        if (kind != kShaderPropFloat && kind != kShaderPropVector)
            return nullptr;
        auto it = values.find(name.index);
        if (it == values.end())
            return nullptr;
        count = 1;
        return it->second.data();
    }
};

std::string GoldenFolder()
{
    return std::string(TORVO_METAL_TEST_DATA);
}

void ExpectMatchesGolden(const imagediff::Image& actual, const std::string& name, int32_t maxTolerance,
                         double meanTolerance)
{
    const std::filesystem::path stored = std::filesystem::path(GoldenFolder()) / name;
    const char* update = std::getenv("TORVO_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1")
    {
        ASSERT_TRUE(imagediff::WritePng(stored.string(), actual));
        return;
    }
    imagediff::Image expected;
    std::string error;
    const bool have = imagediff::ReadPng(stored.string(), expected, &error);
    const imagediff::Difference d = have ? imagediff::Compare(expected, actual) : imagediff::Difference();
    if (have && imagediff::WithinTolerance(d, maxTolerance, meanTolerance))
        return;
    const std::filesystem::path folder = std::filesystem::absolute("metal-golden-failures");
    std::filesystem::create_directories(folder);
    const std::string stem = std::filesystem::path(name).stem().string();
    imagediff::WritePng((folder / (stem + "-actual.png")).string(), actual);
    if (have && d.sameSize)
        imagediff::WritePng((folder / (stem + "-difference.png")).string(), d.image);
    ADD_FAILURE() << (have ? "" : "no stored image (" + error + "); ") << name << ": max difference "
                  << d.maxDifference << ", mean " << d.meanDifference << "; images in " << folder.string();
}

struct Frames
{
    int32_t starts = 0, ends = 0, presents = 0, sunk = 0;
    imagediff::Image last;
};
Frames g_Frames;
} // namespace

class GfxDeviceMetalTest : public test::MetalDeviceTest
{
protected:
    void SetUp() override
    {
        test::MetalDeviceTest::SetUp();
        if (!Opened() || HasFatalFailure())
            return;
        g_Frames = Frames();
        // Parameters are named through the property-name registry.
        m_StartedNames = !ShaderLab::ArePropertyNamesInitialized();
        ShaderLab::InitializePropertyNames();
        GfxDeviceMetalOptions options;
        options.backBufferSize = [](int32_t* w, int32_t* h) { *w = 32, *h = 32; };
        options.startFrameRendering = [] { ++g_Frames.starts; };
        options.endFrameRendering = [] { ++g_Frames.ends; };
        options.present = [](CommandBuffer*) { ++g_Frames.presents; };
        options.presentedFrame = [](const uint8_t* rgba, int32_t w, int32_t h, void*)
        {
            ++g_Frames.sunk;
            g_Frames.last.width = w;
            g_Frames.last.height = h;
            g_Frames.last.rgba.assign(rgba, rgba + size_t(w) * size_t(h) * 4);
        };
        SetGfxDeviceMetalOptions(options);
        InitMetalCaps(GetGraphicsCaps(), *m_Device);
        m_Gfx = std::make_unique<GfxDeviceMetal>(m_Device.Get());
        m_VertexParams = std::make_unique<GpuProgramParameters>();
        m_FragmentParams = std::make_unique<GpuProgramParameters>();
        m_Vertex.reset(CreateGpuProgramMetal(m_Device.Get(), 23, kVertexLibrary, std::strlen(kVertexLibrary),
                                             m_VertexParams.get()));
        m_Fragment.reset(CreateGpuProgramMetal(m_Device.Get(), 24, kFragmentLibrary,
                                               std::strlen(kFragmentLibrary), m_FragmentParams.get()));
        m_VertexParams->MakeReady();
        m_FragmentParams->MakeReady();
        GfxDeviceMetal& d = *m_Gfx;
        GfxRasterState noCull;
        noCull.cullMode = 0;
        d.SetRasterState(d.CreateRasterState(noCull));
        d.SetDepthState(d.CreateDepthState(GfxDepthState{0, 8}));
        d.SetBlendState(d.CreateBlendState(GfxBlendState()));
    }
    void TearDown() override
    {
        for (VertexBuffer* b : m_Buffers)
            m_Gfx->DeleteBuffer(b);
        m_Vertex.reset();
        m_Fragment.reset();
        m_Gfx.reset();
        SetGfxDeviceMetalOptions(GfxDeviceMetalOptions());
        test::MetalDeviceTest::TearDown();
        if (m_StartedNames)
            ShaderLab::CleanupPropertyNames();
    }

    VertexBuffer* MakeTriangle(const std::vector<Vertex>& vertices)
    {
        VertexBuffer* vb = m_Gfx->CreateVertexBuffer();
        m_Gfx->UpdateBuffer(vb, 0, 0, vertices.size() * sizeof(Vertex), vertices.data(), 0);
        m_Buffers.push_back(vb);
        return vb;
    }
    // Sets both programs and hands the device the value stream of `values`.
    void SetPrograms(const Values& values)
    {
        GpuProgram* programs[kShaderStageCount] = {m_Vertex.get(), m_Fragment.get()};
        const GpuProgramParameters* params[kShaderStageCount] = {m_VertexParams.get(),
                                                                 m_FragmentParams.get()};
        m_Gfx->SetShadersThreadable(programs, params);
        std::vector<uint32_t> stream(m_VertexParams->GetStreamSize() / 4 + 4);
        ASSERT_NE(m_VertexParams->WriteValueStream(values, reinterpret_cast<uint8_t*>(stream.data()),
                                                   stream.size() * 4),
                  0u);
        m_Gfx->SetProgramValues(reinterpret_cast<const uint8_t*>(stream.data()));
    }
    void Draw(VertexBuffer* vb, bool withColor, uint32_t vertexCount = 3)
    {
        VertexChannelsLayout layout;
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        if (withColor)
            layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
        VertexStreamSource stream;
        stream.buffer = vb;
        stream.stride = sizeof(Vertex);
        DrawRange range;
        range.topology = kPrimitiveTriangles;
        range.vertexCount = vertexCount;
        m_Gfx->DrawBuffers(nullptr, &stream, 1, &range, 1, m_Gfx->GetVertexDeclaration(layout),
                           ShaderChannelsRecord());
    }
    imagediff::Image ReadBack()
    {
        imagediff::Image image;
        image.width = image.height = 32;
        image.rgba.resize(32 * 32 * 4);
        EXPECT_TRUE(m_Gfx->ReadbackImage(0, 0, 32, 32, image.rgba.data()));
        // Bottom row first from the device; the image wants the top first.
        for (int32_t y = 0; y < 16; ++y)
            std::swap_ranges(image.rgba.begin() + y * 128, image.rgba.begin() + (y + 1) * 128,
                             image.rgba.begin() + (31 - y) * 128);
        return image;
    }
    static const uint8_t* Pixel(const imagediff::Image& image, int32_t x, int32_t yFromTop)
    {
        return image.rgba.data() + (size_t(yFromTop) * size_t(image.width) + size_t(x)) * 4;
    }

    std::unique_ptr<GfxDeviceMetal> m_Gfx;
    std::unique_ptr<GpuProgramParameters> m_VertexParams, m_FragmentParams;
    std::unique_ptr<GpuProgramMetal> m_Vertex, m_Fragment;
    std::vector<VertexBuffer*> m_Buffers;
    bool m_StartedNames = false;
};

TEST_F(GfxDeviceMetalTest, ProgramLayoutsListBothStagesConstantsInStd140)
{
    ASSERT_TRUE(m_Vertex->IsSupported());
    ASSERT_TRUE(m_Fragment->IsSupported());
    // The vertex program: its own block (the MVP is a built-in, not a parameter), then the fragment's.
    EXPECT_EQ(m_Vertex->Layout().attributeMask, (1u << 0) | (1u << 2));
    const auto& buffers = m_VertexParams->GetConstantBuffers();
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0].size, 80);
    EXPECT_EQ(buffers[1].size, 32);
    EXPECT_EQ(m_Vertex->StageOfConstantBuffer(1), 1);
    EXPECT_EQ(m_Vertex->StageOfConstantBuffer(2), 2);
    EXPECT_EQ(m_Vertex->Layout().BlockOfStage(1)->builtinOffsets[0], 0);
    struct Case
    {
        const char* name;
        int32_t offset, dimension, list;
    };
    const Case cases[] = {{"_Offset", 64, 4, 1}, {"_Scale", 0, 1, 2}, {"_Color", 16, 4, 2}};
    for (const Case& c : cases)
    {
        const auto& values = m_VertexParams->GetValueParams();
        auto it = std::find_if(values.begin(), values.end(),
                               [&](const auto& v) { return v.name == FastPropertyName(c.name); });
        ASSERT_NE(it, values.end()) << c.name;
        EXPECT_EQ(it->index, c.offset) << c.name;
        EXPECT_EQ(it->dimension, c.dimension) << c.name;
        EXPECT_EQ(it->constantBuffer, c.list) << c.name;
    }
    // A block member the reader cannot place makes the program unsupported.
    const char bad[] = "#pragma torvo_function xlatMtlMain vertex\n"
                       "layout(std140, binding = 0) uniform V { dmat2 m; };\n"
                       "void main() { gl_Position = vec4(0.0); }\n";
    std::unique_ptr<GpuProgramMetal> broken(CreateGpuProgramMetal(m_Device.Get(), 23, bad, std::strlen(bad)));
    EXPECT_FALSE(broken->IsSupported());
}

TEST_F(GfxDeviceMetalTest, DrawsWithStreamValuesAndTheDefaultColour)
{
    GfxDeviceMetal& d = *m_Gfx;
    d.BeginFrame();
    const float blue[4] = {0, 0, 1, 1};
    d.Clear(kGfxClearAll, blue, 1.0f, 0);
    // A white triangle in the upper left, tinted red; the same shape without a colour channel (the
    // default attribute's 1, 1, 1, 1), moved to the lower right and tinted green at half scale.
    const uint8_t white[4] = {255, 255, 255, 255};
    VertexBuffer* tri = MakeTriangle({{-1, 0, 0, {white[0], white[1], white[2], white[3]}},
                                      {0, 1, 0, {255, 255, 255, 255}},
                                      {-1, 1, 0, {255, 255, 255, 255}}});
    Values red;
    red.Set("_Color", {1, 0, 0, 1});
    red.Set("_Scale", {1});
    red.Set("_Offset", {0, 0, 0, 0});
    SetPrograms(red);
    Draw(tri, true);
    Values green;
    green.Set("_Color", {0, 1, 0, 1});
    green.Set("_Scale", {0.5f});
    green.Set("_Offset", {1, -1, 0, 0});
    SetPrograms(green);
    Draw(tri, false);
    EXPECT_EQ(d.GetFrameStats().GetDrawCounters().calls, 2);
    EXPECT_EQ(d.PipelineStateCount(), 2u); // with and without the colour channel
    const imagediff::Image image = ReadBack();
    EXPECT_EQ(Pixel(image, 2, 2)[0], 255);
    EXPECT_EQ(Pixel(image, 2, 2)[2], 0);
    EXPECT_NEAR(Pixel(image, 18, 18)[1], 128, 2);
    EXPECT_NEAR(Pixel(image, 20, 17)[1], 128, 2);
    EXPECT_EQ(Pixel(image, 29, 2)[2], 255);
    ExpectMatchesGolden(image, "GfxDeviceMetalDraw.png", 2, 0.1);
    d.EndFrame();
    d.PresentFrame();
}

TEST_F(GfxDeviceMetalTest, FramesBindTheShellOnceCommitAndClearFirst)
{
    GfxDeviceMetal& d = *m_Gfx;
    const uint32_t first = GetMetalFrameNumber();
    d.BeginFrame();
    d.BeginFrame(); // the same frame: the shell's surfaces are not asked again
    EXPECT_EQ(g_Frames.starts, 1);
    EXPECT_EQ(d.LastFrameSeen(), first);
    const float red[4] = {1, 0, 0, 1};
    d.Clear(kGfxClearAll, red, 1.0f, 0);
    d.EndFrame();
    d.PresentFrame();
    EXPECT_EQ(GetMetalFrameNumber(), first + 1);
    EXPECT_EQ(g_Frames.presents, 1);
    EXPECT_EQ(g_Frames.ends, 1);
    ASSERT_EQ(g_Frames.sunk, 1);
    EXPECT_EQ(Pixel(g_Frames.last, 16, 16)[0], 255);
    FlushLayerThread();
    EXPECT_GE(GetMetalCompletedFrameNumber(), first);

    // The next frame's first pass, opened by a draw without a clear, clears the back buffer.
    d.BeginFrame();
    EXPECT_EQ(g_Frames.starts, 2);
    VertexBuffer* tri = MakeTriangle({{-1, -1, 0, {255, 255, 255, 255}},
                                      {-0.5f, -1, 0, {255, 255, 255, 255}},
                                      {-1, -0.5f, 0, {255, 255, 255, 255}}});
    Values white;
    white.Set("_Color", {1, 1, 1, 1});
    white.Set("_Scale", {1});
    SetPrograms(white);
    Draw(tri, true);
    d.EndFrame();
    d.PresentFrame();
    ASSERT_EQ(g_Frames.sunk, 2);
    const uint8_t* centre = Pixel(g_Frames.last, 16, 16);
    EXPECT_EQ(centre[0], 0) << "the red of the last frame is left";
    EXPECT_EQ(Pixel(g_Frames.last, 1, 30)[1], 255) << "the triangle in the lower left is missing";
}

TEST_F(GfxDeviceMetalTest, StateReachesTheEncoderOnlyWhenItChanged)
{
    GfxDeviceMetal& d = *m_Gfx;
    d.BeginFrame();
    VertexBuffer* tri = MakeTriangle({{-1, -1, 0, {255, 255, 255, 255}},
                                      {1, -1, 0, {255, 255, 255, 255}},
                                      {-1, 1, 0, {255, 255, 255, 255}}});
    Values white;
    white.Set("_Color", {1, 1, 1, 1});
    white.Set("_Scale", {1});
    SetPrograms(white);
    Draw(tri, true);
    GfxRasterState cullFront;
    cullFront.cullMode = 1;
    const DeviceRasterState* front = d.CreateRasterState(cullFront);
    const DeviceStencilState* stencil = d.CreateStencilState(GfxStencilState());
    d.SetStencilState(stencil, 3);
    struct Case
    {
        const char* name;
        void (*change)(GfxDeviceMetal& d, const DeviceRasterState* front, const DeviceStencilState* stencil);
        std::vector<std::string> sent;    // selectors the next draw sends
        std::vector<std::string> notSent; // and those it does not
    };
    const Case cases[] = {
        {"first stencil reference",
         [](GfxDeviceMetal&, const DeviceRasterState*, const DeviceStencilState*) {},
         {"setStencilReferenceValue:"},
         {"setRenderPipelineState:", "setCullMode:"}},
        {"nothing changed",
         [](GfxDeviceMetal&, const DeviceRasterState*, const DeviceStencilState*) {},
         {},
         {"setRenderPipelineState:", "setCullMode:", "setStencilReferenceValue:", "setTriangleFillMode:"}},
        {"the same stencil state and reference",
         [](GfxDeviceMetal& g, const DeviceRasterState*, const DeviceStencilState* s)
         { g.SetStencilState(s, 3); },
         {},
         {"setStencilReferenceValue:"}},
        {"another reference",
         [](GfxDeviceMetal& g, const DeviceRasterState*, const DeviceStencilState* s)
         { g.SetStencilState(s, 4); },
         {"setStencilReferenceValue:"},
         {"setCullMode:"}},
        {"wireframe",
         [](GfxDeviceMetal& g, const DeviceRasterState*, const DeviceStencilState*) { g.SetWireframe(true); },
         {"setTriangleFillMode:", "setCullMode:"},
         {"setStencilReferenceValue:"}},
        {"a raster state",
         [](GfxDeviceMetal& g, const DeviceRasterState* r, const DeviceStencilState*)
         { g.SetRasterState(r); },
         {"setCullMode:", "setFrontFacingWinding:", "setDepthBias:slopeScale:clamp:"},
         {}},
        {"a blend state (a new pipeline)",
         [](GfxDeviceMetal& g, const DeviceRasterState*, const DeviceStencilState*) {
             g.SetBlendState(g.CreateBlendState(GfxBlendState{7, 1, 0, 1, 0, 0, 0, 0}));
         },
         {"setRenderPipelineState:"},
         {"setCullMode:"}},
        {"invalidated",
         [](GfxDeviceMetal& g, const DeviceRasterState*, const DeviceStencilState*) { g.InvalidateState(); },
         {"setRenderPipelineState:", "setCullMode:", "setStencilReferenceValue:"},
         {}},
    };
    for (const Case& c : cases)
    {
        c.change(d, front, stencil);
        SetCallLogEnabled(true);
        Draw(tri, true);
        SetCallLogEnabled(false);
        const std::vector<std::string> log = TakeCallLog();
        auto sent = [&](const std::string& selector)
        {
            return std::any_of(log.begin(), log.end(),
                               [&](const std::string& line)
                               { return line == "MTLRenderCommandEncoder " + selector; });
        };
        for (const std::string& s : c.sent)
            EXPECT_TRUE(sent(s)) << c.name << ": " << s << " not sent";
        for (const std::string& s : c.notSent)
            EXPECT_FALSE(sent(s)) << c.name << ": " << s << " sent";
    }
    d.EndFrame();
    d.PresentFrame();
}

TEST_F(GfxDeviceMetalTest, RenderTexturesTexturesAndReadBack)
{
    GfxDeviceMetal& d = *m_Gfx;
    d.BeginFrame();
    // A 16 x 16 target cleared green, read back; then the back buffer again, still blue where cleared.
    const float blue[4] = {0, 0, 1, 1};
    d.Clear(kGfxClearAll, blue, 1.0f, 0);
    const TextureID id = d.CreateTextureID();
    RenderSurface* color = d.CreateRenderColorSurface(id, 16, 16, 1, 1, 2, 0, 0);
    RenderSurface* depth = d.CreateRenderDepthSurface(TextureID(), 16, 16, 1, 2, 2, 0);
    ASSERT_EQ(color->flags & kSurfaceCreateFailed, 0u);
    ASSERT_EQ(depth->flags & kSurfaceCreateFailed, 0u);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    d.SetRenderTargets(setup);
    EXPECT_EQ(d.GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(d.GetCurrentTargetWidth(), 16);
    const float green[4] = {0, 1, 0, 1};
    d.Clear(kGfxClearAll, green, 1.0f, 0);
    std::vector<uint8_t> pixels(16 * 16 * 4);
    ASSERT_TRUE(d.ReadbackImage(0, 0, 16, 16, pixels.data()));
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_NE(d.GetMetalTexture(id), nullptr) << "the render texture is not sampled by its ID";
    // A region outside the target reads nothing.
    EXPECT_FALSE(d.ReadbackImage(8, 8, 16, 16, pixels.data()));

    RenderTargetSetup back;
    back.color[0] = d.GetBackBufferColorSurface();
    back.depth = d.GetBackBufferDepthSurface();
    back.colorCount = 1;
    d.SetRenderTargets(back);
    std::vector<uint8_t> backPixels(32 * 32 * 4);
    ASSERT_TRUE(d.ReadbackImage(0, 0, 32, 32, backPixels.data()));
    EXPECT_EQ(backPixels[2], 255);
    d.DestroyRenderSurface(color);
    d.DestroyRenderSurface(depth);
    EXPECT_EQ(d.GetMetalTexture(id), nullptr);

    // A 2 x 2 RGB24 texture uploads as RGBA; deleting it forgets it.
    const TextureID texture = d.CreateTextureID();
    const uint8_t rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    d.UploadTexture2D(texture, 2, rgb, sizeof(rgb), 2, 2, 3, 1, 0, 0, 0);
    Texture* t = d.GetMetalTexture(texture);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelFormat(), uint32_t(kPixelFormatRGBA8Unorm));
    uint8_t texel[16] = {};
    Region region;
    region.size = Size{2, 2, 1};
    ASSERT_TRUE(t->getBytes(texel, 8, region, 0));
    EXPECT_EQ(texel[4 + 1], 255);
    EXPECT_EQ(texel[4 + 3], 255);
    d.DeleteTexture(texture);
    EXPECT_EQ(d.GetMetalTexture(texture), nullptr);
    d.EndFrame();
    d.PresentFrame();
}

TEST_F(GfxDeviceMetalTest, PlugInsFindTheMetalFunctionsByTheirIdentifier)
{
    InitializePluginInterfaces();
    RegisterMetalPluginInterface();
    const auto* table = static_cast<const MetalPluginInterface*>(
        GetPluginInterfaces()->GetInterface(kMetalPluginInterfaceGUID));
    ASSERT_NE(table, nullptr);
    SetGfxDevice(m_Gfx.get());
    EXPECT_EQ(table->GetMetalDevice(), m_Device.Get());
    EXPECT_NE(table->GetMetalBundle(), nullptr);
    m_Gfx->BeginFrame();
    EXPECT_EQ(table->GetCurrentCommandBuffer(), m_Gfx->CommandContext().GetCurrentCommandBuffer());
    const float black[4] = {0, 0, 0, 1};
    m_Gfx->Clear(kGfxClearAll, black, 1.0f, 0);
    ASSERT_NE(table->GetCurrentCommandEncoder(), nullptr);
    EXPECT_EQ(table->EndCurrentCommandEncoder(), nullptr);
    EXPECT_EQ(table->GetCurrentCommandEncoder(), nullptr) << "the pass is still open";
    RenderSurface* back = m_Gfx->GetBackBufferColorSurface();
    RenderSurface* depth = m_Gfx->GetBackBufferDepthSurface();
    EXPECT_EQ(table->GetTextureFromRenderSurface(back),
              static_cast<RenderSurfaceMetal*>(back)->mainTexture.Get());
    // The depth record's stencil texture is its auxiliary one: answered for the back buffer only.
    EXPECT_NE(table->GetResolvedBackBufferTexture(depth), nullptr);
    EXPECT_EQ(table->GetAuxiliaryTextureFromRenderSurface(depth), nullptr);
    m_Gfx->EndFrame();
    m_Gfx->PresentFrame();
    SetGfxDevice(nullptr);
    CleanupPluginInterfaces();
}

// A draw's own sheet (the per-object values after the pass) writes only what it names. A built-in value
// the pass wrote (here the main light's colour) stays: the device's own built-in values are not those the
// engine set when it renders through the client, and once were read for every built-in name of the
// program, so lit objects drew black. A built-in the sheet itself names takes the sheet's value.
TEST_F(GfxDeviceMetalTest, ADrawsSheetWritesOnlyWhatItNamesAndKeepsThePassBuiltins)
{
    GfxDeviceMetal& d = *m_Gfx;
    auto params = std::make_unique<GpuProgramParameters>();
    std::unique_ptr<GpuProgramMetal> program(CreateGpuProgramMetal(
        m_Device.Get(), 23, kBuiltinColourLibrary, std::strlen(kBuiltinColourLibrary), params.get()));
    auto fragmentParams = std::make_unique<GpuProgramParameters>();
    const char* fragmentSource = kBuiltinColourFragment;
    std::unique_ptr<GpuProgramMetal> fragment(CreateGpuProgramMetal(
        m_Device.Get(), 24, fragmentSource, std::strlen(fragmentSource), fragmentParams.get()));
    params->MakeReady();
    fragmentParams->MakeReady();
    ASSERT_TRUE(program->IsSupported());
    ASSERT_TRUE(fragment->IsSupported());
    const int32_t lightColour = FindBuiltinShaderParam(kBuiltinVector, "_LightColor0");
    ASSERT_GE(lightColour, 0);
    // What this device holds for the built-in: not what the pass wrote.
    d.GetBuiltinParamValues().vectors[lightColour] = Vector4f(1, 0, 0, 1);
    const uint8_t white[4] = {255, 255, 255, 255};
    VertexBuffer* tri = MakeTriangle({{-1, -1, 0, {white[0], white[1], white[2], white[3]}},
                                      {3, -1, 0, {255, 255, 255, 255}},
                                      {-1, 3, 0, {255, 255, 255, 255}}});
    struct Case
    {
        const char* name;
        bool sheetNamesTheLight;
        uint8_t expected[3];
    };
    const Case cases[] = {{"the sheet names the scale only", false, {0, 128, 0}},
                          {"the sheet names the light too", true, {0, 0, 128}}};
    for (const Case& c : cases)
    {
        d.BeginFrame();
        const float black[4] = {0, 0, 0, 1};
        d.Clear(kGfxClearAll, black, 1.0f, 0);
        GpuProgram* programs[kShaderStageCount] = {program.get(), fragment.get()};
        const GpuProgramParameters* stageParams[kShaderStageCount] = {params.get(), fragmentParams.get()};
        d.SetShadersThreadable(programs, stageParams);
        Values pass;
        pass.Set("_LightColor0", {0, 1, 0, 1});
        pass.Set("_Scale", {1});
        pass.Set("_Offset", {0, 0, 0, 0});
        std::vector<uint32_t> stream(params->GetStreamSize() / 4 + 4);
        ASSERT_NE(
            params->WriteValueStream(pass, reinterpret_cast<uint8_t*>(stream.data()), stream.size() * 4), 0u);
        d.SetProgramValues(reinterpret_cast<const uint8_t*>(stream.data()));
        ShaderPropertySheet sheet;
        sheet.SetFloat(FastPropertyName("_Scale"), 0.5f);
        if (c.sheetNamesTheLight)
        {
            const float blue[4] = {0, 0, 1, 1};
            sheet.SetVector(FastPropertyName("_LightColor0"), blue);
        }
        d.SetShaderPropertiesCopied(sheet);
        VertexChannelsLayout layout;
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        VertexStreamSource source;
        source.buffer = tri;
        source.stride = sizeof(Vertex);
        DrawRange range;
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 3;
        d.DrawBuffers(nullptr, &source, 1, &range, 1, d.GetVertexDeclaration(layout), ShaderChannelsRecord());
        const imagediff::Image image = ReadBack();
        for (int32_t channel = 0; channel < 3; ++channel)
        {
            EXPECT_NEAR(Pixel(image, 16, 16)[channel], c.expected[channel], 2)
                << c.name << ", channel " << channel;
        }
        d.EndFrame();
        d.PresentFrame();
    }
}

// A new pass (a clear inside a pass, a change of target) starts an encoder without any of the draws'
// state, but the engine's own settings stay: a camera that inverts the front face for its mirrored views
// and then clears still culls the other faces.
TEST_F(GfxDeviceMetalTest, ANewPassKeepsTheFrontFaceInversionAndTheForcedCullMode)
{
    GfxDeviceMetal& d = *m_Gfx;
    GfxRasterState cullBack;
    cullBack.cullMode = 2;
    d.SetRasterState(d.CreateRasterState(cullBack));
    Values white;
    white.Set("_Color", {1, 1, 1, 1});
    white.Set("_Scale", {1});
    // One triangle of each winding over the centre.
    VertexBuffer* windings[2] = {MakeTriangle({{-1, -1, 0, {255, 255, 255, 255}},
                                               {3, -1, 0, {255, 255, 255, 255}},
                                               {-1, 3, 0, {255, 255, 255, 255}}}),
                                 MakeTriangle({{-1, -1, 0, {255, 255, 255, 255}},
                                               {-1, 3, 0, {255, 255, 255, 255}},
                                               {3, -1, 0, {255, 255, 255, 255}}})};
    const RenderSurface* back = d.GetBackBufferColorSurface();
    const float black[4] = {0, 0, 0, 1};
    // Whether the centre is drawn by each winding, after `newPass` started a pass.
    auto drawn = [&](VertexBuffer* triangle, void (*newPass)(GfxDeviceMetal&))
    {
        d.BeginFrame();
        d.Clear(kGfxClearAll, black, 1.0f, 0);
        newPass(d);
        SetPrograms(white);
        Draw(triangle, true);
        const bool lit = Pixel(ReadBack(), 16, 16)[0] > 128;
        d.EndFrame();
        d.PresentFrame();
        return lit;
    };
    struct Case
    {
        const char* name;
        void (*newPass)(GfxDeviceMetal& d);
    };
    const Case cases[] = {
        {"a clear inside the pass",
         [](GfxDeviceMetal& g)
         {
             const float grey[4] = {0, 0, 0, 1};
             g.Clear(kGfxClearColor, grey, 1.0f, 0);
         }},
        {"a pass on a render texture, then the back buffer again",
         [](GfxDeviceMetal& g)
         {
             RenderSurface* color = g.CreateRenderColorSurface(g.CreateTextureID(), 8, 8, 1, 1, 2, 0, 0);
             RenderTargetSetup setup;
             setup.color[0] = color;
             setup.colorCount = 1;
             g.SetRenderTargets(setup);
             const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
             g.Clear(kGfxClearColor, grey, 1.0f, 0);
             RenderTargetSetup backBuffer;
             backBuffer.color[0] = g.GetBackBufferColorSurface();
             backBuffer.depth = g.GetBackBufferDepthSurface();
             backBuffer.colorCount = 1;
             g.SetRenderTargets(backBuffer);
             g.DestroyRenderSurface(color);
         }},
    };
    ASSERT_NE(back, nullptr);
    const auto nothing = [](GfxDeviceMetal&) {};
    const bool normal[2] = {drawn(windings[0], nothing), drawn(windings[1], nothing)};
    ASSERT_NE(normal[0], normal[1]) << "back faces are not culled";
    for (const Case& c : cases)
    {
        d.SetInvertFrontFace(true);
        for (int32_t w = 0; w < 2; ++w)
        {
            EXPECT_EQ(drawn(windings[w], c.newPass), !normal[w]) << c.name << ", winding " << w;
            EXPECT_TRUE(d.GetUserBackfaceMode()) << c.name;
        }
        d.SetInvertFrontFace(false);
        d.SetForceCullMode(0);
        for (int32_t w = 0; w < 2; ++w)
        {
            EXPECT_TRUE(drawn(windings[w], c.newPass)) << c.name << ", culling forced off, winding " << w;
            EXPECT_EQ(d.GetForcedCullMode(), 0) << c.name;
        }
        d.SetForceCullMode(-1);
    }
}

// A clear that begins a pass is its load action and draws nothing; a clear inside a pass draws the quad,
// which writes the colour only under bit 0, the far plane's depth only under bit 1 and stencil 0 only under
// bit 2 (the asked stencil value is not written), and leaves the draws' states and constants as they were.
TEST_F(GfxDeviceMetalTest, AClearInsideAPassDrawsAQuadThatWritesOnlyWhatItsFlagsAsk)
{
    GfxDeviceMetal& d = *m_Gfx;
    const uint8_t w = 255;
    VertexBuffer* lowerLeft = MakeTriangle({{-1, -1, 0, {w, w, w, w}}, {0, -1, 0, {w, w, w, w}}, {-1, 0, 0, {w, w, w, w}}});
    VertexBuffer* screen =
        MakeTriangle({{-1, -1, 0.5f, {w, w, w, w}}, {3, -1, 0.5f, {w, w, w, w}}, {-1, 3, 0.5f, {w, w, w, w}}});
    Values red, white, blue;
    red.Set("_Color", {1, 0, 0, 1});
    red.Set("_Scale", {1});
    white.Set("_Color", {1, 1, 1, 1});
    white.Set("_Scale", {1});
    blue.Set("_Color", {0, 0, 1, 1});
    blue.Set("_Scale", {1});
    const DeviceDepthState* writeLess = d.CreateDepthState(GfxDepthState{1, 2});
    GfxStencilState equal;
    equal.stencilEnable = 1;
    equal.stencilFuncFront = equal.stencilFuncBack = 3;
    const DeviceStencilState* stencilEqual = d.CreateStencilState(equal);
    const DeviceStencilState* noStencil = d.CreateStencilState(GfxStencilState());

    d.BeginFrame();
    const float black[4] = {0, 0, 0, 1};
    d.Clear(kGfxClearAll, black, 1.0f, 5);
    EXPECT_EQ(d.ShaderClearCount(), 0);
    EXPECT_EQ(d.GetFrameStats().GetDrawCounters().calls, 0);
    d.SetDepthState(writeLess);
    d.SetStencilState(noStencil, 0);
    SetPrograms(red);
    Draw(lowerLeft, true);

    const float green[4] = {0, 1, 0, 1};
    d.Clear(kGfxClearColor, green, 1.0f, 0);
    EXPECT_EQ(d.ShaderClearCount(), 1);
    imagediff::Image image = ReadBack();
    EXPECT_EQ(Pixel(image, 4, 28)[1], 255) << "the colour was not cleared";
    EXPECT_EQ(Pixel(image, 4, 28)[0], 0);
    // The red triangle's depth is kept: a farther draw is hidden there only.
    SetPrograms(white);
    Draw(screen, true);
    image = ReadBack();
    EXPECT_EQ(Pixel(image, 4, 28)[0], 0) << "a colour-only clear wrote depth";
    EXPECT_EQ(Pixel(image, 28, 4)[0], 255);

    // Depth and stencil: the colour stays, depth goes back to the far plane, stencil 5 becomes 0 (the
    // read-back ended the pass; setting programs opens the next one).
    d.SetStencilState(stencilEqual, 5);
    SetPrograms(blue);
    d.Clear(kGfxClearDepth | kGfxClearStencil, black, 1.0f, 5);
    EXPECT_EQ(d.ShaderClearCount(), 2);
    image = ReadBack();
    EXPECT_EQ(Pixel(image, 4, 28)[1], 255) << "a clear without bit 0 wrote the colour";
    EXPECT_EQ(Pixel(image, 28, 4)[2], 255);
    SetPrograms(blue);
    Draw(screen, true);
    image = ReadBack();
    EXPECT_EQ(Pixel(image, 4, 28)[2], 0) << "the stencil kept the asked value instead of 0";
    d.SetStencilState(stencilEqual, 0);
    SetPrograms(red);
    Draw(screen, true);
    image = ReadBack();
    EXPECT_EQ(Pixel(image, 4, 28)[0], 255) << "depth or stencil was not reset under the quad";
    EXPECT_EQ(Pixel(image, 4, 28)[1], 0);
    EXPECT_EQ(Pixel(image, 28, 4)[0], 255);
    EXPECT_EQ(Pixel(image, 28, 4)[1], 0);

    // A draw after a clear keeps its constants: the same programs draw again without new values.
    d.SetStencilState(noStencil, 0);
    d.SetDepthState(d.CreateDepthState(GfxDepthState{0, 8}));
    SetPrograms(blue);
    d.Clear(kGfxClearColor, black, 1.0f, 0);
    Draw(screen, true);
    image = ReadBack();
    EXPECT_EQ(Pixel(image, 16, 16)[2], 255) << "the draw after the clear lost its constants";
    d.EndFrame();
    d.PresentFrame();
}

// The depth and shadow-map formats draw into their depth surface only: their colour surface is made
// without a texture instead of failing (a failed surface fails the render texture, and a direct device
// then draws no shadow map).
TEST_F(GfxDeviceMetalTest, DepthAndShadowMapFormatsMakeAColourSurfaceWithoutATexture)
{
    GfxDeviceMetal& d = *m_Gfx;
    d.BeginFrame();
    for (const int32_t format : {1, 3})
    {
        const TextureID depthID = d.CreateTextureID();
        RenderSurface* color = d.CreateRenderColorSurface(TextureID(), 16, 16, 1, 1, 2, format, 0);
        RenderSurface* depth = d.CreateRenderDepthSurface(depthID, 16, 16, 1, 2, 1, 0);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(color->flags & kSurfaceCreateFailed, 0u) << "format " << format;
        EXPECT_EQ(depth->flags & kSurfaceCreateFailed, 0u) << "format " << format;
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        d.SetRenderTargets(setup);
        const float black[4] = {0, 0, 0, 1};
        d.Clear(kGfxClearDepth, black, 0.25f, 0);
        EXPECT_NE(d.GetMetalTexture(depthID), nullptr) << "format " << format << ": the depth is not sampled";
        RenderTargetSetup back;
        back.color[0] = d.GetBackBufferColorSurface();
        back.depth = d.GetBackBufferDepthSurface();
        back.colorCount = 1;
        d.SetRenderTargets(back);
        d.DestroyRenderSurface(color);
        d.DestroyRenderSurface(depth);
    }
    // A format the device has no storage for still fails.
    RenderSurface* unknown = d.CreateRenderColorSurface(d.CreateTextureID(), 16, 16, 1, 1, 2, 1000, 0);
    ASSERT_NE(unknown, nullptr);
    EXPECT_NE(unknown->flags & kSurfaceCreateFailed, 0u);
    d.DestroyRenderSurface(unknown);
    d.EndFrame();
    d.PresentFrame();
}

// The device keeps the last presented frame for a read after the present (the player's last frame when
// the sink took no pixels), rows top first, until the next frame begins; nothing before the first present,
// nothing outside the frame.
TEST_F(GfxDeviceMetalTest, TheLastPresentedFrameIsKeptForAReadAfterThePresent)
{
    GfxDeviceMetal& d = *m_Gfx;
    std::vector<uint8_t> pixels(32 * 32 * 4);
    EXPECT_FALSE(d.ReadPresentedFrame(0, 0, 32, 32, pixels.data()));
    d.BeginFrame();
    const float red[4] = {1, 0, 0, 1};
    d.Clear(kGfxClearAll, red, 1.0f, 0);
    // A green triangle in the top left corner.
    VertexBuffer* tri = MakeTriangle({{-1, 1, 0, {0, 255, 0, 255}},
                                      {-1, 0.5f, 0, {0, 255, 0, 255}},
                                      {-0.5f, 1, 0, {0, 255, 0, 255}}});
    Values white;
    white.Set("_Color", {1, 1, 1, 1});
    white.Set("_Scale", {1});
    SetPrograms(white);
    Draw(tri, true);
    d.EndFrame();
    d.PresentFrame();
    ASSERT_TRUE(d.ReadPresentedFrame(0, 0, 32, 32, pixels.data()));
    EXPECT_EQ(pixels[1], 255) << "row 0 is not the top row";
    EXPECT_EQ(pixels[(31 * 32 + 31) * 4], 255) << "the lower right is not red";
    uint8_t corner[4 * 4] = {};
    ASSERT_TRUE(d.ReadPresentedFrame(0, 0, 2, 2, corner));
    EXPECT_EQ(corner[1], 255);
    EXPECT_FALSE(d.ReadPresentedFrame(16, 16, 32, 32, pixels.data()));
    EXPECT_FALSE(d.ReadPresentedFrame(-1, 0, 2, 2, corner));
    // The next frame draws into the back buffer again: from its start until its present there is no
    // presented frame to read.
    d.BeginFrame();
    EXPECT_FALSE(d.ReadPresentedFrame(31, 31, 1, 1, corner));
    const float blue[4] = {0, 0, 1, 1};
    d.Clear(kGfxClearAll, blue, 1.0f, 0);
    d.EndFrame();
    d.PresentFrame();
    ASSERT_TRUE(d.ReadPresentedFrame(31, 31, 1, 1, corner));
    EXPECT_EQ(corner[2], 255);
}

// A multisampled render texture drawn over several passes (a camera's frame with a shadow map or a depth
// texture in between) keeps what the earlier passes drew: each pass loads the samples the last one stored.
TEST_F(GfxDeviceMetalTest, AMultisampledRenderTextureKeepsItsSamplesBetweenPasses)
{
    GfxDeviceMetal& d = *m_Gfx;
    ASSERT_TRUE(m_Device->supportsTextureSampleCount(2));
    d.BeginFrame();
    const TextureID id = d.CreateTextureID();
    RenderSurface* color = d.CreateRenderColorSurface(id, 16, 16, 2, 1, 2, 0, 0);
    ASSERT_EQ(color->flags & kSurfaceCreateFailed, 0u);
    RenderTargetSetup target;
    target.color[0] = color;
    target.colorCount = 1;
    RenderTargetSetup back;
    back.color[0] = d.GetBackBufferColorSurface();
    back.depth = d.GetBackBufferDepthSurface();
    back.colorCount = 1;
    d.SetRenderTargets(target);
    const float red[4] = {1, 0, 0, 1};
    d.Clear(kGfxClearColor, red, 1.0f, 0);
    d.SetRenderTargets(back);
    const float black[4] = {0, 0, 0, 1};
    d.Clear(kGfxClearAll, black, 1.0f, 0);
    // The second pass on the texture draws a green triangle into its lower left corner only.
    d.SetRenderTargets(target);
    VertexBuffer* tri = MakeTriangle({{-1, -1, 0, {0, 255, 0, 255}},
                                      {-0.5f, -1, 0, {0, 255, 0, 255}},
                                      {-1, -0.5f, 0, {0, 255, 0, 255}}});
    Values white;
    white.Set("_Color", {1, 1, 1, 1});
    white.Set("_Scale", {1});
    SetPrograms(white);
    Draw(tri, true);
    std::vector<uint8_t> pixels(16 * 16 * 4);
    ASSERT_TRUE(d.ReadbackImage(0, 0, 16, 16, pixels.data()));
    const uint8_t* lowerLeft = pixels.data();
    const uint8_t* upperRight = pixels.data() + (15 * 16 + 15) * 4;
    EXPECT_EQ(lowerLeft[1], 255) << "the second pass's triangle is missing";
    EXPECT_EQ(upperRight[0], 255) << "the first pass's red is lost";
    EXPECT_EQ(upperRight[1], 0);
    EXPECT_EQ(upperRight[2], 0) << "the first pass's red is lost";
    d.SetRenderTargets(back);
    d.DestroyRenderSurface(color);
    d.EndFrame();
    d.PresentFrame();
}

// Buffer uploads are counted by buffer kind: an update with data counts its size, a mapped write the whole
// buffer, an update without data nothing.
TEST_F(GfxDeviceMetalTest, BufferUploadsAreCountedByKind)
{
    GfxDeviceMetal& d = *m_Gfx;
    d.GetFrameStats().ResetFrameStats();
    VertexBuffer* vertices = d.CreateVertexBuffer();
    IndexBuffer* indices = d.CreateIndexBuffer();
    const std::vector<uint8_t> bytes(96, 7);
    d.UpdateBuffer(vertices, 0, 0, 96, bytes.data(), 0);
    d.UpdateBuffer(vertices, 0, 0, 64, nullptr, 0);
    d.UpdateBuffer(indices, 0, 0, 24, bytes.data(), 0);
    void* mapped = d.BeginBufferWrite(vertices, 0, 16);
    ASSERT_NE(mapped, nullptr);
    d.EndBufferWrite(vertices, 16);
    const GfxDrawCounters& counts = d.GetFrameStats().GetDrawCounters();
    EXPECT_EQ(counts.vertexBufferUploads, 2);
    EXPECT_EQ(counts.vertexBufferUploadBytes, 96 + 64) << "the mapped write counts the whole 64-byte buffer";
    EXPECT_EQ(counts.indexBufferUploads, 1);
    EXPECT_EQ(counts.indexBufferUploadBytes, 24);
    d.DeleteBuffer(vertices);
    d.DeleteBuffer(indices);
}

// Creation asks the shell's main display to set up its rendering, prints the screen size and only then takes
// the Metal device: without one it answers null after the line, with one it answers the device.
// Block formats the layer does not store (DXT, and ASTC before the second GPU family) become RGBA8 textures
// of their decoded pixels (the warning printed once per upload), whole and by region; ETC2, EAC and, with the
// second family, ASTC keep their blocks, without the levels smaller than a block.
TEST_F(GfxDeviceMetalTest, BlockCompressedTexturesAreDecodedIntoRGBA8)
{
    InstallTexturePixelHooks();
    struct Case
    {
        const char* name;
        int32_t format;
        const char* warning;
    };
    const Case cases[] = {
        {"ASTC 4x4 on the first GPU family", 48, "is not supported, decompressing texture"},
        {"DXT5", 12, "WARNING: DXT texture format is not supported, decompressing texture"},
        {"DXT1", 10, "WARNING: DXT texture format is not supported, decompressing texture"},
    };
    ConsoleHook previous = GetConsoleHook();
    GetTestHooks().refuseFeatureSets = true;
    for (const Case& c : cases)
    {
        // Two 4x4 blocks side by side: an 8x4 image.
        std::vector<uint8_t> blocks(GetDecompressionSourceBytes(c.format, 8, 4));
        ASSERT_FALSE(blocks.empty()) << c.name;
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i] = uint8_t(i * 37 + 11);
        std::vector<uint8_t> expected(8 * 4 * 4);
        ASSERT_TRUE(DecompressToRGBA32(c.format, 8, 4, blocks.data(), blocks.size(), 8, 4, expected.data()))
            << c.name;
        const TextureID id = m_Gfx->CreateTextureID();
        test::CapturedConsole().clear();
        SetConsoleHook(&test::CaptureConsole);
        m_Gfx->UploadTexture2D(id, 2, blocks.data(), blocks.size(), 8, 4, c.format, 1, 0, 0, 0);
        SetConsoleHook(previous);
        EXPECT_NE(test::CapturedConsole().find(c.warning), std::string::npos)
            << c.name << ": " << test::CapturedConsole();
        auto* texture = static_cast<Texture*>(m_Gfx->GetNativeTexturePointer(id));
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->pixelFormat(), uint32_t(kPixelFormatRGBA8Unorm)) << c.name;
        std::vector<uint8_t> pixels(expected.size());
        Region whole;
        whole.size = Size{8, 4, 1};
        ASSERT_TRUE(texture->getBytes(pixels.data(), 8 * 4, whole, 0)) << c.name;
        EXPECT_EQ(pixels, expected) << c.name;
        // The right-hand block rewritten with the left one's bytes.
        const size_t blockBytes = blocks.size() / 2;
        m_Gfx->UploadTextureSubData2D(id, blocks.data(), blockBytes, 0, 4, 0, 4, 4, c.format, 0);
        ASSERT_TRUE(texture->getBytes(pixels.data(), 8 * 4, whole, 0)) << c.name;
        for (int32_t y = 0; y < 4; ++y)
            EXPECT_TRUE(std::equal(pixels.begin() + y * 32 + 16, pixels.begin() + y * 32 + 32,
                                   expected.begin() + y * 32))
                << c.name << ": row " << y;
        m_Gfx->DeleteTexture(id);
    }
    GetTestHooks().refuseFeatureSets = false;
    // 16 x 16 with five levels: ETC2 RGB keeps 16, 8 and 4; ASTC 8x8 keeps 16 and 8.
    const struct
    {
        const char* name;
        int32_t format;
        uint32_t pixelFormat, levels;
    } stored[] = {
        {"ETC2 RGB", 45, kPixelFormatETC2_RGB8, 3},
        {"ASTC 8x8", 51, 212, 2},
    };
    for (const auto& c : stored)
    {
        std::vector<uint8_t> blocks;
        for (int32_t level = 0; level < 5; ++level)
        {
            const int32_t edge = std::max(1, 16 >> level);
            blocks.resize(blocks.size() + CalculateImageLevelSize(edge, edge, c.format), 0x5A);
        }
        const TextureID id = m_Gfx->CreateTextureID();
        test::CapturedConsole().clear();
        SetConsoleHook(&test::CaptureConsole);
        m_Gfx->UploadTexture2D(id, 2, blocks.data(), blocks.size(), 16, 16, c.format, 5, 0, 0, 0);
        SetConsoleHook(previous);
        auto* texture = static_cast<Texture*>(m_Gfx->GetNativeTexturePointer(id));
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->pixelFormat(), c.pixelFormat) << c.name;
        EXPECT_EQ(texture->mipmapLevelCount(), c.levels) << c.name;
        EXPECT_EQ(test::CapturedConsole().find("decompressing"), std::string::npos)
            << c.name << ": " << test::CapturedConsole();
        EXPECT_EQ(test::CapturedConsole().find("Metal: "), std::string::npos)
            << c.name << ": " << test::CapturedConsole();
        m_Gfx->DeleteTexture(id);
    }
}

// A grab between equal formats is a texture copy; into another format (an 8-bit target into a half-float
// render texture, and back) the rectangle is read, converted and written.
TEST_F(GfxDeviceMetalTest, GrabsIntoAnotherFormatAreConvertedOnTheCPU)
{
    GfxDeviceMetal& d = *m_Gfx;
    d.BeginFrame();
    struct Case
    {
        const char* name;
        int32_t sourceFormat, destinationFormat;
    };
    constexpr int32_t kARGB32 = 0, kARGBHalf = 2;
    const Case cases[] = {
        {"same format", kARGB32, kARGB32},
        {"8-bit into half floats", kARGB32, kARGBHalf},
        {"half floats into 8-bit", kARGBHalf, kARGB32},
    };
    for (const Case& c : cases)
    {
        RenderSurface* source =
            d.CreateRenderColorSurface(d.CreateTextureID(), 8, 8, 1, 1, 2, c.sourceFormat, 0);
        const TextureID id = d.CreateTextureID();
        RenderSurface* destination = d.CreateRenderColorSurface(id, 4, 4, 1, 1, 2, c.destinationFormat, 0);
        RenderTargetSetup setup;
        setup.color[0] = source;
        setup.colorCount = 1;
        d.SetRenderTargets(setup);
        const float red[4] = {1, 0, 0, 1};
        d.Clear(kGfxClearColor, red, 1.0f, 0);
        d.GrabIntoRenderTexture(destination, nullptr, 2, 2, 4, 4);
        // A read-back commits what was recorded, the copy of equal formats too (a half-float target itself
        // is not read as bytes).
        uint8_t probe[4];
        d.ReadbackImage(0, 0, 1, 1, probe);
        Texture* t = d.GetMetalTexture(id);
        ASSERT_NE(t, nullptr) << c.name;
        Region whole;
        whole.size = Size{4, 4, 1};
        if (c.destinationFormat == kARGBHalf)
        {
            std::vector<uint16_t> halves(4 * 4 * 4);
            ASSERT_TRUE(t->getBytes(halves.data(), 4 * 8, whole, 0)) << c.name;
            for (size_t i = 0; i < halves.size(); i += 4)
                EXPECT_EQ(std::vector<uint16_t>(halves.begin() + i, halves.begin() + i + 4),
                          (std::vector<uint16_t>{0x3C00, 0, 0, 0x3C00}))
                    << c.name;
        }
        else
        {
            std::vector<uint8_t> bytes(4 * 4 * 4);
            ASSERT_TRUE(t->getBytes(bytes.data(), 4 * 4, whole, 0)) << c.name;
            // The 8-bit render textures store BGRA.
            for (size_t i = 0; i < bytes.size(); i += 4)
                EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + i, bytes.begin() + i + 4),
                          (std::vector<uint8_t>{0, 0, 255, 255}))
                    << c.name;
        }
        RenderTargetSetup back;
        back.color[0] = d.GetBackBufferColorSurface();
        back.depth = d.GetBackBufferDepthSurface();
        back.colorCount = 1;
        d.SetRenderTargets(back);
        d.DestroyRenderSurface(source);
        d.DestroyRenderSurface(destination);
    }
}

class MetalDeviceCreation : public test::MetalDeviceTest
{
};

TEST_F(MetalDeviceCreation, InitialisesTheDisplayAndPrintsTheScreenSizeBeforeTakingTheDevice)
{
    struct Case
    {
        const char* name;
        bool nilDevice;
        bool shellScreenSize;
        const char* line;
    };
    const Case cases[] = {
        {"a device and the shell's screen size", false, true, "Init: screen size 320x180\n"},
        {"no device", true, true, "Init: screen size 320x180\n"},
        {"no shell screen size: the back-buffer size", false, false, "Init: screen size 48x40\n"},
    };
    static int32_t s_Inits = 0;
    static bool s_InitBeforeDevice = false;
    ConsoleHook previous = GetConsoleHook();
    for (const Case& c : cases)
    {
        s_Inits = 0;
        s_InitBeforeDevice = false;
        GfxDeviceMetalOptions options;
        options.initRendering = [] { ++s_Inits; };
        options.device = []() -> Device*
        {
            s_InitBeforeDevice = s_Inits == 1;
            return nullptr;
        };
        if (c.shellScreenSize)
            options.screenSize = [](uint32_t* w, uint32_t* h) { *w = 320, *h = 180; };
        options.backBufferSize = [](int32_t* w, int32_t* h) { *w = 48, *h = 40; };
        SetGfxDeviceMetalOptions(options);
        GetTestHooks().forceNilDevice = c.nilDevice;
        test::CapturedConsole().clear();
        SetConsoleHook(&test::CaptureConsole);
        std::unique_ptr<GfxDevice> gfx(CreateMetalGfxDevice());
        SetConsoleHook(previous);
        GetTestHooks().forceNilDevice = false;
        EXPECT_EQ(s_Inits, 1) << c.name;
        EXPECT_TRUE(s_InitBeforeDevice) << c.name;
        EXPECT_EQ(gfx == nullptr, c.nilDevice) << c.name;
        EXPECT_NE(test::CapturedConsole().find(c.line), std::string::npos)
            << c.name << ": " << test::CapturedConsole();
        gfx.reset();
        SetGfxDeviceMetalOptions(GfxDeviceMetalOptions());
    }
}
