// One frame on the Metal device as the shell drives it, drawn three ways: on the device directly, through a
// serial client and through a threaded client whose render thread replays the command stream. The frame: a
// clear by the pass's load action, an indexed draw, a clear inside the pass (the quad, over a smaller
// viewport), a second indexed draw behind the first one (seen only where the quad reset depth or outside
// the first draw), a read-back of the target, then the present with the shell's final blit onto the
// drawable. Each way gives the stored image (read back and on the drawable) and the stored Metal call log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/gfxdevices/metal/GfxDeviceMetal.h"
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "engine/gfxdevices/metal/MetalFinalBlit.h"
#include "engine/gfxdevices/metal/tests/MetalDeviceTest.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "tools/imagediff/ImageDiff.h"

using namespace mtl;

namespace
{
const char kVertexLibrary[] = "#pragma torvo_function xlatMtlMain vertex\n"
                              "layout(std140, binding = 0) uniform VGlobals { mat4 glstate_matrix_mvp; };\n"
                              "layout(location = 0) in vec4 _glesVertex;\n"
                              "layout(location = 2) in vec4 _glesColor;\n"
                              "out vec4 vColor;\n"
                              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; vColor = _glesColor; }\n"
                              "#pragma torvo_function xlatMtlFragment fragment\n"
                              "precision mediump float;\n"
                              "in vec4 vColor;\n"
                              "layout(location = 0) out vec4 fragColor;\n"
                              "void main() { fragColor = vColor; }\n";
const char kFragmentLibrary[] = "#pragma torvo_function xlatMtlMain fragment\n"
                                "precision mediump float;\n"
                                "in vec4 vColor;\n"
                                "layout(location = 0) out vec4 fragColor;\n"
                                "void main() { fragColor = vColor; }\n";

constexpr int32_t kSize = 64;

// What the shell holds: the off-screen target the engine draws into, its depth and stencil, the drawable
// the present's final blit copies the target onto.
struct Shell
{
    Device* device = nullptr;
    Ref<Texture> target, depth, drawable;
    MetalFinalBlit* blit = nullptr;
};
Shell g_Shell;

Ref<Texture> NewShellTexture(uint32_t format)
{
    Ref<TextureDescriptor> d = Ref<TextureDescriptor>::Adopt(new TextureDescriptor());
    d->setPixelFormat(format);
    d->setWidth(kSize);
    d->setHeight(kSize);
    d->setUsage(kTextureUsageRenderTarget | kTextureUsageShaderRead);
    return Ref<Texture>::Adopt(g_Shell.device->newTextureWithDescriptor(d.Get()));
}

void InstallShellOptions()
{
    GfxDeviceMetalOptions options;
    options.device = [] { return g_Shell.device; };
    options.frameTextures = [](Texture** color, Texture** resolve, Texture** depth, Texture** stencil)
    {
        *color = g_Shell.target.Get();
        *resolve = nullptr;
        *depth = g_Shell.depth.Get();
        *stencil = g_Shell.depth.Get();
        return true;
    };
    options.present = [](CommandBuffer* commandBuffer)
    {
        if (g_Shell.blit->Prepare(g_Shell.drawable.Get()))
            g_Shell.blit->Draw(commandBuffer, g_Shell.target.Get());
    };
    SetGfxDeviceMetalOptions(options);
}

struct ColouredVertex
{
    float position[3];
    uint8_t color[4];
};

void Bind(GfxDevice& device, GpuProgram* vertex, GpuProgram* fragment, GpuProgramParameters& vertexParams,
          GpuProgramParameters& fragmentParams)
{
    GpuProgram* programs[kShaderStageCount] = {vertex, fragment};
    const GpuProgramParameters* parameters[kShaderStageCount] = {&vertexParams, &fragmentParams};
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
        threadable->SetShadersThreadable(programs, parameters);
    else
        device.SetShadersMainThread(programs, parameters);
}

struct FrameRun
{
    imagediff::Image readBack, drawable;
    std::vector<std::string> calls;
};

// Draws the frame; answers the read-back (rows top first).
imagediff::Image DrawFrame(GfxDevice& device)
{
    GpuProgramParameters vertexParams, fragmentParams;
    GpuProgram* vertex = device.CreateGpuProgram(23, kVertexLibrary, vertexParams);
    GpuProgram* fragment = device.CreateGpuProgram(24, kFragmentLibrary, fragmentParams);
    vertexParams.MakeReady();
    fragmentParams.MakeReady();
    // A near quad of four colours on the left and a far white one on the right, overlapping in the middle.
    const ColouredVertex vertices[8] = {{{-0.8f, -0.8f, -0.5f}, {255, 0, 0, 255}},
                                        {{0.3f, -0.8f, -0.5f}, {0, 255, 0, 255}},
                                        {{0.3f, 0.6f, -0.5f}, {0, 0, 255, 255}},
                                        {{-0.8f, 0.6f, -0.5f}, {255, 255, 0, 255}},
                                        {{-0.2f, -0.5f, 0.5f}, {255, 255, 255, 255}},
                                        {{0.9f, -0.5f, 0.5f}, {255, 255, 255, 255}},
                                        {{0.9f, 0.9f, 0.5f}, {200, 200, 200, 255}},
                                        {{-0.2f, 0.9f, 0.5f}, {200, 200, 200, 255}}};
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    VertexBuffer* vb = device.CreateVertexBuffer();
    IndexBuffer* ib = device.CreateIndexBuffer();
    device.UpdateBuffer(vb, 0, 0, sizeof(vertices), vertices, 0);
    device.UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);

    device.BeginFrame();
    device.SetViewport(RectInt{0, 0, kSize, kSize});
    const float night[4] = {0.05f, 0.1f, 0.3f, 1.0f};
    device.Clear(kGfxClearAll, night, 1.0f, 0);
    device.SetProjectionMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(noCull));
    device.SetDepthState(device.CreateDepthState(GfxDepthState{1, 2}));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()));
    device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);
    Bind(device, vertex, fragment, vertexParams, fragmentParams);
    VertexStreamSource stream;
    stream.buffer = vb;
    stream.stride = sizeof(ColouredVertex);
    DrawRange nearQuad;
    nearQuad.indexCount = 6;
    nearQuad.vertexCount = 4;
    device.DrawBuffers(ib, &stream, 1, &nearQuad, 1, declaration, ShaderChannelsRecord());

    // Inside the pass: orange colour and far depth over the viewport's lower-left quarter.
    device.SetViewport(RectInt{8, 8, 24, 24});
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    device.Clear(kGfxClearColor | kGfxClearDepth, orange, 1.0f, 0);
    device.SetViewport(RectInt{0, 0, kSize, kSize});

    DrawRange farQuad = nearQuad;
    farQuad.firstByte = 12;
    farQuad.baseVertex = 0;
    device.DrawBuffers(ib, &stream, 1, &farQuad, 1, declaration, ShaderChannelsRecord());

    imagediff::Image image;
    image.width = image.height = kSize;
    image.rgba.resize(size_t(kSize) * kSize * 4);
    EXPECT_TRUE(device.ReadbackImage(0, 0, kSize, kSize, image.rgba.data()));
    for (int32_t y = 0; y < kSize / 2; ++y) // bottom row first from the device
        std::swap_ranges(image.rgba.begin() + y * kSize * 4, image.rgba.begin() + (y + 1) * kSize * 4,
                         image.rgba.begin() + (kSize - 1 - y) * kSize * 4);
    device.EndFrame();
    device.PresentFrame();

    device.DeleteBuffer(vb);
    device.DeleteBuffer(ib);
    device.DestroyGpuProgramVariant(vertex);
    device.DestroyGpuProgramVariant(fragment);
    device.FinishRendering();
    return image;
}

imagediff::Image ReadDrawable()
{
    imagediff::Image image;
    image.width = image.height = kSize;
    std::vector<uint8_t> bgra(size_t(kSize) * kSize * 4);
    Region region;
    region.size = Size{kSize, kSize, 1};
    EXPECT_TRUE(g_Shell.drawable->getBytes(bgra.data(), kSize * 4, region, 0));
    image.rgba.resize(bgra.size());
    for (size_t i = 0; i < bgra.size(); i += 4)
    {
        image.rgba[i] = bgra[i + 2];
        image.rgba[i + 1] = bgra[i + 1];
        image.rgba[i + 2] = bgra[i];
        image.rgba[i + 3] = bgra[i + 3];
    }
    return image;
}

std::filesystem::path DataFile(const std::string& name)
{
    return std::filesystem::path(TORVO_METAL_TEST_DATA) / name;
}

bool Updating()
{
    const char* update = std::getenv("TORVO_UPDATE_GOLDENS");
    return update != nullptr && std::string(update) == "1";
}

void ExpectMatchesStoredImage(const imagediff::Image& actual, const std::string& name, const std::string& what)
{
    const std::filesystem::path stored = DataFile(name);
    if (Updating())
    {
        ASSERT_TRUE(imagediff::WritePng(stored.string(), actual));
        return;
    }
    imagediff::Image expected;
    std::string error;
    const bool have = imagediff::ReadPng(stored.string(), expected, &error);
    const imagediff::Difference d = have ? imagediff::Compare(expected, actual) : imagediff::Difference();
    if (have && imagediff::WithinTolerance(d, 2, 0.1))
        return;
    const std::filesystem::path folder = std::filesystem::absolute("metal-golden-failures");
    std::filesystem::create_directories(folder);
    const std::string stem = std::filesystem::path(name).stem().string() + "-" + what;
    imagediff::WritePng((folder / (stem + "-actual.png")).string(), actual);
    if (have && d.sameSize)
        imagediff::WritePng((folder / (stem + "-difference.png")).string(), d.image);
    ADD_FAILURE() << what << ": " << (have ? "" : "no stored image (" + error + "); ") << name
                  << ": max difference " << d.maxDifference << ", mean " << d.meanDifference << "; images in "
                  << folder.string();
}

// One call a line; the frame numbers in labels ("ConstBuffer_3") become '#', since the runs before this one
// in the process moved them on.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::string line : lines)
    {
        const size_t quote = line.find('\'');
        for (size_t i = quote; quote != std::string::npos && i < line.size(); ++i)
            if (line[i] >= '0' && line[i] <= '9')
                line[i] = '#';
        text += line + "\n";
    }
    return text;
}

void ExpectMatchesStoredLog(const std::vector<std::string>& calls, const std::string& name,
                            const std::string& what)
{
    const std::filesystem::path stored = DataFile(name);
    if (Updating())
    {
        std::ofstream(stored) << Joined(calls);
        return;
    }
    std::ifstream in(stored);
    ASSERT_TRUE(in.good()) << "no stored call log " << stored.string();
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(Joined(calls), text.str()) << what << ": the Metal calls differ from " << name;
}
} // namespace

class MetalDeviceFrame : public test::MetalDeviceTest
{
protected:
    void SetUp() override
    {
        test::MetalDeviceTest::SetUp();
        if (!Opened() || HasFatalFailure())
            return;
        m_StartedNames = !ShaderLab::ArePropertyNamesInitialized();
        ShaderLab::InitializePropertyNames();
        ResetGfxDeviceGlobalsForTests();
        InstallGfxDeviceMetal();
        g_Shell.device = m_Device.Get();
        g_Shell.target = NewShellTexture(kPixelFormatRGBA8Unorm);
        g_Shell.depth = NewShellTexture(kPixelFormatDepth32Float_Stencil8);
        g_Shell.drawable = NewShellTexture(kPixelFormatBGRA8Unorm);
        InstallShellOptions();
    }
    void TearDown() override
    {
        if (Opened())
        {
            SetGfxDeviceMetalOptions(GfxDeviceMetalOptions());
            g_Shell = Shell();
            ResetGfxDeviceGlobalsForTests();
        }
        test::MetalDeviceTest::TearDown();
        if (m_StartedNames)
            ShaderLab::CleanupPropertyNames();
    }

    // 0 direct, 1 serial, 2 threaded.
    FrameRun DrawWith(int32_t mode)
    {
        FrameRun run;
        // The shell's final blit is made at the first present of each run.
        MetalFinalBlit blit(m_Device.Get());
        g_Shell.blit = &blit;
        GfxDevice* device =
            mode == 0 ? CreateRealGfxDevice(kGfxRendererMetal)
                      : CreateClientDevice(kGfxRendererMetal, mode == 2 ? uint32_t(kGfxCreateThreaded) : 0u);
        EXPECT_NE(device, nullptr);
        if (device == nullptr)
            return run;
        auto* client = dynamic_cast<GfxDeviceClient*>(device);
        EXPECT_EQ(client != nullptr, mode != 0);
        EXPECT_NE(dynamic_cast<GfxDeviceMetal*>(client != nullptr ? client->GetRealDevice() : device), nullptr);
        SetGfxDevice(device);
        device->FinishRendering(); // the render thread is idle before the log starts
        FlushLayerThread();
        SetCallLogEnabled(true);
        TakeCallLog();
        run.readBack = DrawFrame(*device);
        FlushLayerThread();
        SetCallLogEnabled(false);
        run.calls = TakeCallLog();
        run.drawable = ReadDrawable();
        SetGfxDevice(nullptr);
        delete device;
        FlushLayerThread();
        g_Shell.blit = nullptr;
        return run;
    }

    bool m_StartedNames = false;
};

TEST_F(MetalDeviceFrame, DirectSerialAndThreadedGiveTheStoredImageAndCallLog)
{
    const char* const names[3] = {"direct", "serial", "threaded"};
    for (int32_t mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(names[mode]);
        const FrameRun run = DrawWith(mode);
        ASSERT_EQ(run.readBack.rgba.size(), size_t(kSize) * kSize * 4);
        ExpectMatchesStoredImage(run.readBack, "MetalDeviceFrame.png", std::string(names[mode]) + "-readback");
        ExpectMatchesStoredImage(run.drawable, "MetalDeviceFrame.png", std::string(names[mode]) + "-drawable");
        ExpectMatchesStoredLog(run.calls, "MetalDeviceFrame.calls.txt", names[mode]);
        if (Updating())
            break;
    }
}

// A frame whose picture nobody takes (the player's TORVO_DRAWN_FRAMES=stored): with frameDrawn answering
// false the device leaves out the draws into the back buffer, the clear inside the pass among them, and
// keeps the pass's clear by its load action; every way asks once per BeginFrame, and behind the render
// thread the client tells the process on the main thread when it records that BeginFrame.
namespace
{
int32_t g_FramesAsked = 0;
int32_t g_FramesRecorded = 0;
std::thread::id g_RecordedOn;
} // namespace

TEST_F(MetalDeviceFrame, AFrameLeftUndrawnKeepsOnlyThePassClear)
{
    const char* const names[3] = {"direct", "serial", "threaded"};
    GfxDeviceMetalOptions options = GetGfxDeviceMetalOptions();
    options.frameDrawn = [](void*)
    {
        ++g_FramesAsked;
        return false;
    };
    SetGfxDeviceMetalOptions(options);
    SetGfxDeviceClientFrameRecorded(
        []
        {
            ++g_FramesRecorded;
            g_RecordedOn = std::this_thread::get_id();
        });
    for (int32_t mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(names[mode]);
        g_FramesAsked = g_FramesRecorded = 0;
        g_RecordedOn = std::thread::id();
        const FrameRun run = DrawWith(mode);
        ASSERT_EQ(run.readBack.rgba.size(), size_t(kSize) * kSize * 4);
        EXPECT_EQ(g_FramesAsked, 1);
        EXPECT_EQ(g_FramesRecorded, mode == 2 ? 1 : 0);
        if (mode == 2)
        {
            EXPECT_EQ(g_RecordedOn, std::this_thread::get_id());
        }
        // The night blue of the pass's clear everywhere: neither quad, nor the orange clear inside the pass.
        int32_t others = 0;
        for (size_t i = 0; i < run.readBack.rgba.size(); i += 4)
            if (std::abs(run.readBack.rgba[i] - 13) > 1 || std::abs(run.readBack.rgba[i + 1] - 26) > 1 ||
                std::abs(run.readBack.rgba[i + 2] - 77) > 1)
                ++others;
        EXPECT_EQ(others, 0);
    }
    SetGfxDeviceClientFrameRecorded(nullptr);
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.engineCore = false;
    startup.beforeStart = []
    {
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    };
    return startup;
}
