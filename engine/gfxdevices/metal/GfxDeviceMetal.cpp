#include "engine/gfxdevices/metal/GfxDeviceMetal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/math/Half.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GenericDynamicVBO.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/gfx/TexturePixelHooks.h"
#include "engine/gfx/VectorKernels.h"
#include "engine/gfx/programs/GpuProgramValueStream.h"
#include "engine/gfxdevices/metal/GpuProgramMetal.h"
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "engine/gfxdevices/metal/MetalConstants.h"
#include "engine/gfxdevices/metal/MetalFormats.h"
#include "engine/gfxdevices/metal/MetalReadback.h"
#include "engine/gfxdevices/metal/MetalTopology.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "engine/shaders/ShaderPropertyLookup.h"
#include "engine/shaders/ShaderRuntime.h"
#include "platform/appkit/Foundation.h"

namespace
{
constexpr uint32_t kMetalPackedDepthStencilFormat = mtl::kPixelFormatDepth32Float_Stencil8;
GfxDeviceMetalOptions g_Options;
mtl::Device* g_MetalDevice = nullptr; // strong while a device lives

GpuProgram* MakeMetalProgram(int32_t programType, GpuProgramSource source, GpuProgramParameters& parameters)
{
    if (g_MetalDevice == nullptr)
        return nullptr;
    return CreateGpuProgramMetal(g_MetalDevice, programType, source.data(), source.size(), &parameters);
}

GfxDevice* MakeDeviceMetal()
{
    return CreateMetalGfxDevice();
}

RenderSurfaceMetal* Surface(RenderSurface* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// Level 0 of slice 0 of one surface's texture into another's, over the smaller of their sizes, in a blit
// encoder of its own on the command buffer.
void BlitSurfaceTexture(mtl::CommandBuffer& buffer, const RenderSurfaceMetal& source,
                        const RenderSurfaceMetal& destination)
{
    if (mtl::BlitCommandEncoder* blit = buffer.blitCommandEncoder())
    {
        const uint32_t w = std::min(source.mainTexture->width(), destination.mainTexture->width());
        const uint32_t h = std::min(source.mainTexture->height(), destination.mainTexture->height());
        blit->copyFromTexture(source.mainTexture.Get(), 0, 0, mtl::Origin{}, mtl::Size{w, h, 1},
                              destination.mainTexture.Get(), 0, 0, mtl::Origin{});
        blit->endEncoding();
    }
}

// Converts one level to the layout its Metal format takes: RGB24 and ARGB32 (and the 16-bit alpha-first
// form) become RGBA; everything else is as stored.
// The block formats the layer stores as they are: ETC2 and EAC always, ASTC with the second GPU family.
bool StoresBlocks(mtl::Device& device, int32_t format)
{
    return (format >= 41 && format <= 47) || (format >= 48 && format <= 59 && MetalSupportsASTC(device));
}

// The pixel edge of a stored block format's square block.
int32_t BlockEdge(int32_t format)
{
    static const int32_t kAstcEdges[6] = {4, 5, 6, 8, 10, 12};
    return format >= 48 && format <= 59 ? kAstcEdges[(format - 48) % 6] : 4;
}

// The colour formats a grab converts between, as RGBA floats: 8-bit RGBA and BGRA, RGBA half and full floats.
bool ReadTexel(uint32_t pixelFormat, const uint8_t* texel, float rgba[4])
{
    switch (pixelFormat)
    {
    case mtl::kPixelFormatRGBA8Unorm:
    case mtl::kPixelFormatRGBA8Unorm_sRGB:
    case mtl::kPixelFormatBGRA8Unorm:
    case mtl::kPixelFormatBGRA8Unorm_sRGB:
    {
        const bool bgra =
            pixelFormat == mtl::kPixelFormatBGRA8Unorm || pixelFormat == mtl::kPixelFormatBGRA8Unorm_sRGB;
        for (int c = 0; c < 4; ++c)
            rgba[c] = float(texel[bgra && c != 3 ? 2 - c : c]) / 255.0f;
        return true;
    }
    case mtl::kPixelFormatRGBA16Float:
        for (int c = 0; c < 4; ++c)
        {
            uint16_t half;
            std::memcpy(&half, texel + c * 2, 2);
            rgba[c] = HalfToFloat(half);
        }
        return true;
    case mtl::kPixelFormatRGBA32Float:
        std::memcpy(rgba, texel, 16);
        return true;
    default:
        return false;
    }
}

bool WriteTexel(uint32_t pixelFormat, const float rgba[4], uint8_t* texel)
{
    switch (pixelFormat)
    {
    case mtl::kPixelFormatRGBA8Unorm:
    case mtl::kPixelFormatRGBA8Unorm_sRGB:
    case mtl::kPixelFormatBGRA8Unorm:
    case mtl::kPixelFormatBGRA8Unorm_sRGB:
    {
        const bool bgra =
            pixelFormat == mtl::kPixelFormatBGRA8Unorm || pixelFormat == mtl::kPixelFormatBGRA8Unorm_sRGB;
        for (int c = 0; c < 4; ++c)
            texel[bgra && c != 3 ? 2 - c : c] = uint8_t(std::clamp(rgba[c], 0.0f, 1.0f) * 255.0f + 0.5f);
        return true;
    }
    case mtl::kPixelFormatRGBA16Float:
        for (int c = 0; c < 4; ++c)
        {
            const uint16_t half = FloatToHalf(rgba[c]);
            std::memcpy(texel + c * 2, &half, 2);
        }
        return true;
    case mtl::kPixelFormatRGBA32Float:
        std::memcpy(texel, rgba, 16);
        return true;
    default:
        return false;
    }
}

uint32_t GrabTexelBytes(uint32_t pixelFormat)
{
    return pixelFormat == mtl::kPixelFormatRGBA16Float   ? 8
           : pixelFormat == mtl::kPixelFormatRGBA32Float ? 16
                                                         : 4;
}

// Copies a rectangle of `source` from (x, y) into `destination` at (0, 0) through the CPU, converting
// each texel; formats outside the list above are left alone.
void GrabConverted(mtl::Texture& source, uint32_t x, uint32_t y, int32_t width, int32_t height,
                   mtl::Texture& destination)
{
    const uint32_t from = source.pixelFormat(), to = destination.pixelFormat();
    float probe[4] = {};
    uint8_t scratch[16] = {};
    if (!ReadTexel(from, scratch, probe) || !WriteTexel(to, probe, scratch))
    {
        LogConsolePrintf("Metal: a grab from pixel format %u into %u is not supported\n", from, to);
        return;
    }
    width = std::min<int32_t>(width, int32_t(destination.width()));
    height = std::min<int32_t>(height, int32_t(destination.height()));
    const size_t texels = size_t(width) * size_t(height);
    std::vector<uint8_t> read(texels * GrabTexelBytes(from)), written(texels * GrabTexelBytes(to));
    mtl::Region region;
    region.origin = mtl::Origin{x, y, 0};
    region.size = mtl::Size{uint32_t(width), uint32_t(height), 1};
    if (!source.getBytes(read.data(), size_t(width) * GrabTexelBytes(from), region, 0))
        return;
    for (size_t i = 0; i < texels; ++i)
    {
        float rgba[4];
        ReadTexel(from, read.data() + i * GrabTexelBytes(from), rgba);
        WriteTexel(to, rgba, written.data() + i * GrabTexelBytes(to));
    }
    region.origin = mtl::Origin{};
    destination.replaceRegion(region, 0, 0, written.data(), size_t(width) * GrabTexelBytes(to), 0);
}

bool ConvertLevel(int32_t format, int32_t uploadAs, const uint8_t* source, int32_t width, int32_t height,
                  std::vector<uint8_t>& out)
{
    const size_t pixels = size_t(width) * size_t(height);
    if (format == uploadAs)
        return false;
    if (format == 3 && uploadAs == 4)
    {
        out.resize(pixels * 4);
        for (size_t i = 0; i < pixels; ++i)
        {
            out[i * 4 + 0] = source[i * 3 + 0];
            out[i * 4 + 1] = source[i * 3 + 1];
            out[i * 4 + 2] = source[i * 3 + 2];
            out[i * 4 + 3] = 255;
        }
        return true;
    }
    if (format == 5 && uploadAs == 4)
    {
        out.resize(pixels * 4);
        for (size_t i = 0; i < pixels; ++i)
        {
            out[i * 4 + 0] = source[i * 4 + 1];
            out[i * 4 + 1] = source[i * 4 + 2];
            out[i * 4 + 2] = source[i * 4 + 3];
            out[i * 4 + 3] = source[i * 4 + 0];
        }
        return true;
    }
    if (format == 2 && uploadAs == 13)
    {
        out.resize(pixels * 2);
        for (size_t i = 0; i < pixels; ++i)
        {
            uint16_t v;
            std::memcpy(&v, source + i * 2, 2);
            v = uint16_t((v << 4) | (v >> 12)); // alpha from the top nibble to the bottom one
            std::memcpy(out.data() + i * 2, &v, 2);
        }
        return true;
    }
    return false;
}

void FlipRows(uint8_t* pixels, size_t rowBytes, int32_t rows)
{
    std::vector<uint8_t> row(rowBytes);
    for (int32_t y = 0; y < rows / 2; ++y)
    {
        uint8_t* a = pixels + rowBytes * size_t(y);
        uint8_t* b = pixels + rowBytes * size_t(rows - 1 - y);
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}
} // namespace

namespace
{
// The real device (the render thread's when there is one, else the current device), when it is Metal's.
GfxDeviceMetal* CurrentMetalDevice()
{
    return IsGfxDevice() ? dynamic_cast<GfxDeviceMetal*>(&GetRealGfxDevice()) : nullptr;
}

template <class T> T* Autoreleased(T* object)
{
    if (object != nullptr)
        object->retain()->autorelease();
    return object;
}

mtl::Texture* AuxiliaryTexture(RenderSurface* surface, bool backBuffer)
{
    auto* s = static_cast<RenderSurfaceMetal*>(surface);
    if (s == nullptr || (s->isBackBuffer != 0) != backBuffer)
        return nullptr;
    return Autoreleased(s->auxTexture.Get());
}

const MetalPluginInterface kMetalPluginInterface = {
    [] { return static_cast<void*>(ak::LoadFramework(ak::kMetalFrameworkPath).get()); },
    [] { return Autoreleased(g_MetalDevice); },
    []() -> mtl::CommandBuffer*
    {
        GfxDeviceMetal* d = CurrentMetalDevice();
        return d != nullptr ? Autoreleased(d->CommandContext().GetCurrentCommandBuffer()) : nullptr;
    },
    []() -> mtl::RenderCommandEncoder*
    {
        GfxDeviceMetal* d = CurrentMetalDevice();
        return d != nullptr ? Autoreleased(d->CommandContext().GetRenderEncoder()) : nullptr;
    },
    []() -> void*
    {
        if (GfxDeviceMetal* d = CurrentMetalDevice())
            d->EndRenderPass();
        return nullptr;
    },
    [](RenderSurface* surface) -> RenderSurface*
    {
        GfxDeviceMetal* d = CurrentMetalDevice();
        return d != nullptr ? d->GetNativeRenderSurface(surface) : nullptr;
    },
    [](RenderSurface* surface) -> mtl::Texture*
    {
        auto* s = static_cast<RenderSurfaceMetal*>(surface);
        return s != nullptr ? Autoreleased(s->mainTexture.Get()) : nullptr;
    },
    [](RenderSurface* surface) { return AuxiliaryTexture(surface, true); },
    [](RenderSurface* surface) { return AuxiliaryTexture(surface, false); },
};
} // namespace

void RegisterMetalPluginInterface()
{
    if (PluginInterfaceRegistry* registry = GetPluginInterfaces())
        registry->RegisterInterface(kMetalPluginInterfaceGUID,
                                    const_cast<MetalPluginInterface*>(&kMetalPluginInterface));
}

void SetGfxDeviceMetalOptions(const GfxDeviceMetalOptions& options)
{
    g_Options = options;
}

const GfxDeviceMetalOptions& GetGfxDeviceMetalOptions()
{
    return g_Options;
}

mtl::Device* GetMetalDeviceObject()
{
    return g_MetalDevice;
}

void InstallGfxDeviceMetal()
{
    SetGfxDeviceMakerMetal(&MakeDeviceMetal);
    SetGpuProgramMaker(GpuProgramFamily::kMetal, &MakeMetalProgram);
}

GfxDevice* CreateMetalGfxDevice()
{
    if (!InitMetalClasses())
        return nullptr;
    // The main display makes its rendering surface first; its screen size is printed before the device is
    // taken, so a machine without a Metal device still shows it.
    if (g_Options.initRendering != nullptr)
        g_Options.initRendering();
    uint32_t screenWidth = 0, screenHeight = 0;
    if (g_Options.screenSize != nullptr)
        g_Options.screenSize(&screenWidth, &screenHeight);
    else if (g_Options.backBufferSize != nullptr)
    {
        int32_t w = 0, h = 0;
        g_Options.backBufferSize(&w, &h);
        screenWidth = static_cast<uint32_t>(std::max(0, w));
        screenHeight = static_cast<uint32_t>(std::max(0, h));
    }
    LogConsolePrintf("Init: screen size %ux%u\n", screenWidth, screenHeight);
    mtl::Device* device = g_Options.device != nullptr ? g_Options.device() : nullptr;
    if (device != nullptr)
        device->retain();
    else
        device = mtl::CreateSystemDefaultDevice();
    if (device == nullptr)
    {
        LogConsolePrintf("Metal: no Metal device\n");
        return nullptr;
    }
    InitMetalCaps(GetGraphicsCaps(), *device);
    auto* gfx = new GfxDeviceMetal(device);
    device->release(); // the device keeps its own reference
    return gfx;
}

// ---- creation and destruction -------------------------------------------------------------------------

GfxDeviceMetal::GfxDeviceMetal(mtl::Device* device)
    : m_Device(device), m_Pipelines(device), m_DepthStencils(device), m_Samplers(device),
      m_Textures(m_TexturePool), m_Passes(&m_BackBufferColor, &m_BackBufferDepth)
{
    m_Device->retain();
    m_Passes.SetSeparateDepthMaker(
        [](void* owner, RenderSurfaceMetal& surface)
        { static_cast<GfxDeviceMetal*>(owner)->CreateSeparateDepthTextures(surface); },
        this);
    if (g_MetalDevice != nullptr)
        g_MetalDevice->release();
    g_MetalDevice = m_Device;
    m_Device->retain();
    m_Renderer = kGfxRendererMetal;
    mtl::AutoreleasePoolPush();
    m_ConstantBuffers = std::make_unique<MetalConstantBufferRing>(m_Device);
    for (RenderSurfaceMetal* s : {&m_BackBufferColor, &m_BackBufferDepth})
    {
        s->samples = 1;
        s->dimension = 2;
        s->flipped = true;
        s->isBackBuffer = 1;
        s->ownsTexture = 0;
    }
    m_BackBufferColor.isColor = 1;
    m_BackBufferDepth.depthFormatKind = 2;
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultAttributeBuffer =
        mtl::Ref<mtl::Buffer>::Adopt(m_Device->newBufferWithBytes(ones, sizeof(ones), 0));
    if (g_Options.commandQueue == nullptr)
        m_OwnQueue = mtl::Ref<mtl::CommandQueue>::Adopt(m_Device->newCommandQueue());
    InvalidateState();
    ResetFrameStats();
    SetGlobalDepthBias(0.0f, 0.0f);
    // The first frame: a command buffer and the back buffer, made current with the clear load action.
    AdvanceMetalFrameNumber();
    AcquireCommandBuffer();
    BindShellOrOwnBackBuffer();
    m_BackBufferColor.loadAction = 1;
    m_BackBufferDepth.loadAction = 1;
    RenderTargetSetup setup;
    setup.color[0] = &m_BackBufferColor;
    setup.depth = &m_BackBufferDepth;
    setup.colorCount = 1;
    SetRenderTargets(setup);
    ResetBackBufferViewport();
    mtl::AutoreleasePoolPop();
    RegisterMetalPluginInterface();
    SendGfxDeviceEvent(kGfxRendererMetal, kPluginGfxDeviceEventInitialize);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    SendGfxDeviceEvent(kGfxRendererMetal, kPluginGfxDeviceEventShutdown);
    mtl::AutoreleasePoolPush();
    // What was recorded goes to the GPU, so nothing it holds is released while it may still be read.
    m_Passes.EndRenderPass(m_CommandContext);
    m_CommandContext.CommitCommandBuffer(true);
    m_ClearResources.reset();
    ReleaseDynamicVBO();
    ReleaseDefaultVertexBuffers();
    m_VertexDeclarationCache.ClearVertexDeclarations();
    m_ConstantBuffers.reset();
    m_Samplers.Release();
    m_BackBufferColor = RenderSurfaceMetal();
    m_BackBufferDepth = RenderSurfaceMetal();
    mtl::AutoreleasePoolPop();
    if (g_MetalDevice == m_Device)
    {
        g_MetalDevice->release();
        g_MetalDevice = nullptr;
    }
    m_Device->release();
}

// ---- frames ---------------------------------------------------------------------------------------------

void GfxDeviceMetal::AcquireCommandBuffer()
{
    mtl::CommandQueue* queue = g_Options.commandQueue != nullptr ? g_Options.commandQueue() : nullptr;
    if (queue == nullptr)
    {
        if (!m_OwnQueue)
            m_OwnQueue = mtl::Ref<mtl::CommandQueue>::Adopt(m_Device->newCommandQueue());
        queue = m_OwnQueue.Get();
    }
    m_CommandContext.AcquireCommandBuffer(queue);
}

void GfxDeviceMetal::MakeOwnBackBuffer(int32_t width, int32_t height)
{
    if (m_OwnBackBuffer && m_BackBufferColor.width == width && m_BackBufferColor.height == height)
        return;
    m_OwnBackBuffer = true;
    m_BackBufferColor.auxTexture.Reset();
    m_BackBufferColor.samples = m_BackBufferDepth.samples = 1;
    m_BackBufferColor.mainTexture = mtl::Ref<mtl::Texture>::Adopt(
        NewTexture(mtl::kTextureType2D, mtl::kPixelFormatBGRA8Unorm, width, height, 1, 1, 1,
                   mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead));
    m_BackBufferDepth.mainTexture =
        mtl::Ref<mtl::Texture>::Adopt(NewTexture(mtl::kTextureType2D, kMetalPackedDepthStencilFormat, width,
                                                 height, 1, 1, 1, mtl::kTextureUsageRenderTarget));
    m_BackBufferDepth.auxTexture = m_BackBufferDepth.mainTexture;
    m_BackBufferColor.width = m_BackBufferDepth.width = width;
    m_BackBufferColor.height = m_BackBufferDepth.height = height;
}

void GfxDeviceMetal::BindShellOrOwnBackBuffer()
{
    mtl::Texture *color = nullptr, *resolve = nullptr, *depth = nullptr, *stencil = nullptr;
    if (g_Options.frameTextures != nullptr && g_Options.frameTextures(&color, &resolve, &depth, &stencil) &&
        color != nullptr)
    {
        m_OwnBackBuffer = false;
        m_BackBufferColor.mainTexture = color;
        // A multisampled frame resolves into the single-sample texture at the end of each pass, and keeps
        // its samples for the next pass of the frame.
        const int32_t samples = resolve != nullptr ? int32_t(std::max(1u, color->sampleCount())) : 1;
        m_BackBufferColor.auxTexture = resolve;
        m_BackBufferColor.samples = m_BackBufferDepth.samples = samples;
        m_BackBufferColor.metalFlags &= uint8_t(~4u);
        m_BackBufferColor.width = m_BackBufferDepth.width = int32_t(color->width());
        m_BackBufferColor.height = m_BackBufferDepth.height = int32_t(color->height());
        m_BackBufferDepth.mainTexture = depth;
        m_BackBufferDepth.auxTexture = stencil;
        return;
    }
    int32_t width = 64, height = 64;
    if (g_Options.backBufferSize != nullptr)
    {
        int32_t w = 0, h = 0;
        g_Options.backBufferSize(&w, &h);
        if (w > 0 && h > 0)
            width = w, height = h;
    }
    MakeOwnBackBuffer(width, height);
}

void GfxDeviceMetal::ResetBackBufferViewport()
{
    // The back buffer's size may have changed with its textures: viewport and scissor cover it again.
    if (m_Passes.InRenderPass() || m_Passes.Setup().color[0] != &m_BackBufferColor)
        return;
    m_Viewport = RectInt{0, 0, m_BackBufferColor.width, m_BackBufferColor.height};
    m_ScissorEnabled = false;
    const MetalRect whole{0, 0, m_BackBufferColor.width, m_BackBufferColor.height};
    m_Passes.SetViewport(m_CommandContext, whole);
    m_Passes.SetScissorRect(m_CommandContext, whole);
}

void GfxDeviceMetal::BeginFrame()
{
    // The frame draws into the back buffer: the presented frame is no longer there to read.
    m_PresentedTexture.Reset();
    if (m_LastFrameSeen != GetMetalFrameNumber())
    {
        if (g_Options.startFrameRendering != nullptr)
            g_Options.startFrameRendering();
        BindShellOrOwnBackBuffer();
        ResetBackBufferViewport();
        m_LastFrameSeen = GetMetalFrameNumber();
    }
    m_InsideFrame = true;
    m_LeaveOutBackBufferDraws =
        g_Options.frameDrawn != nullptr && !g_Options.frameDrawn(g_Options.presentedFrameUser);
    AcquireCommandBuffer();
}

void GfxDeviceMetal::EndFrame()
{
    m_VertexDeclarationCache.FlushPendingVertexDeclarations();
    m_LeaveOutBackBufferDraws = false;
    m_InsideFrame = false;
}

void GfxDeviceMetal::EndRenderPass()
{
    m_Passes.EndRenderPass(m_CommandContext);
}

void GfxDeviceMetal::PresentFrame()
{
    mtl::AutoreleasePoolPush();
    EndRenderPass();
    ++m_PresentedFrames;
    if (g_Options.present != nullptr)
        g_Options.present(m_CommandContext.GetCurrentCommandBuffer());
    // The next frame's command buffer starts without encoder state; the engine's settings stay, as on the
    // other devices.
    InvalidateEncoderState();
    if (g_Options.endFrameRendering != nullptr)
        g_Options.endFrameRendering();
    m_CommandContext.CommitFrame();
    m_PresentedTexture.Reset();
    if (m_BackBufferColor.mainTexture)
        m_PresentedTexture = m_BackBufferColor.samples >= 2 && m_BackBufferColor.auxTexture
                                 ? m_BackBufferColor.auxTexture
                                 : m_BackBufferColor.mainTexture;
    // The sink reads the frame after the commit, which the read waits for.
    if (g_Options.presentedFrame != nullptr && m_PresentedTexture)
    {
        const int32_t w = m_BackBufferColor.width, h = m_BackBufferColor.height;
        const bool wanted = g_Options.presentedFrameWanted == nullptr ||
                            g_Options.presentedFrameWanted(g_Options.presentedFrameUser);
        if (!wanted)
            g_Options.presentedFrame(nullptr, w, h, g_Options.presentedFrameUser);
        else
        {
            m_FramePixels.resize(size_t(w) * size_t(h) * 4);
            if (ReadPresentedFrame(0, 0, w, h, m_FramePixels.data()))
                g_Options.presentedFrame(m_FramePixels.data(), w, h, g_Options.presentedFrameUser);
        }
    }
    StartNextFrame();
    mtl::AutoreleasePoolPop();
}

bool GfxDeviceMetal::ReadPresentedFrame(int32_t x, int32_t y, int32_t width, int32_t height,
                                        uint8_t* rgbaTopFirst)
{
    if (!m_PresentedTexture || rgbaTopFirst == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
        return false;
    // `y` counts from the top; the read counts from the bottom row and checks the region against the
    // texture.
    const int32_t frameHeight = int32_t(m_PresentedTexture->height());
    if (y > frameHeight - height ||
        !ReadMetalRegionRGBA8(*m_PresentedTexture, x, frameHeight - y - height, width, height, rgbaTopFirst))
        return false;
    FlipRows(rgbaTopFirst, size_t(width) * 4, height);
    return true;
}

void GfxDeviceMetal::StartNextFrame()
{
    AdvanceMetalFrameNumber();
    AcquireCommandBuffer();
    m_BackBufferColor.loadAction = 1;
    m_BackBufferDepth.loadAction = 1;
    RenderTargetSetup setup;
    setup.color[0] = &m_BackBufferColor;
    setup.depth = &m_BackBufferDepth;
    setup.colorCount = 1;
    SetRenderTargets(setup);
    m_ConstantBuffers->NextFrame();
}

// ---- state ------------------------------------------------------------------------------------------------

void GfxDeviceMetal::InvalidateState()
{
    GfxDevice::InvalidateState();
    InvalidateEncoderState();
    m_StencilRef = -1;
}

void GfxDeviceMetal::InvalidateEncoderState()
{
    m_RasterStateDirty = true;
    m_DepthStencilDirty = true;
    m_TexturesDirty = true;
    for (int32_t i = 0; i < kMaxVertexStreams; ++i)
    {
        m_BoundVertexBuffers[i] = nullptr;
        m_BoundVertexOffsets[i] = -1;
    }
    m_LastPipelineState = nullptr;
}

DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    return const_cast<DeviceBlendState*>(m_States.CreateBlendState(state));
}

DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    return const_cast<DeviceDepthState*>(m_States.CreateDepthState(state));
}

DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    return const_cast<DeviceStencilState*>(m_States.CreateStencilState(state));
}

DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    return const_cast<DeviceRasterState*>(m_States.CreateRasterState(state));
}

void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state)
{
    m_CurrentBlendState = state;
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (state == m_CurrentRasterState)
        return;
    m_CurrentRasterState = state;
    m_RasterStateDirty = true;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_CurrentDepthState)
        return;
    m_CurrentDepthState = state;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    if (state == m_CurrentStencilState && stencilRef == m_StencilRef)
        return;
    m_CurrentStencilState = state;
    m_StencilRef = stencilRef;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetInvertProjectionMatrix(bool invert)
{
    if (invert == GetInvertProjectionMatrix())
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    m_RasterStateDirty = true;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetInvertFrontFace(bool invert)
{
    if (invert == GetUserBackfaceMode())
        return;
    StoreUserBackfaceMode(invert);
    m_RasterStateDirty = true;
}

void GfxDeviceMetal::SetForceCullMode(int32_t mode)
{
    if (mode == GetForcedCullMode())
        return;
    StoreForceCullMode(mode);
    m_RasterStateDirty = true;
}

void GfxDeviceMetal::SetWireframe(bool wireframe)
{
    if (wireframe == m_Wireframe)
        return;
    m_Wireframe = wireframe;
    m_RasterStateDirty = true;
}

void GfxDeviceMetal::SetBackfaceMode(bool oddNegativeScale)
{
    if (oddNegativeScale == m_BackfaceMode)
        return;
    m_BackfaceMode = oddNegativeScale;
    m_RasterStateDirty = true;
}

void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    m_RasterStateDirty = true;
}

void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    m_Passes.SetViewport(m_CommandContext, MetalRect{rect.x, rect.y, rect.width, rect.height});
    if (!m_ScissorEnabled)
        m_Passes.SetScissorRect(m_CommandContext, MetalRect{rect.x, rect.y, rect.width, rect.height});
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    m_ScissorEnabled = true;
    m_Passes.SetScissorRect(m_CommandContext, MetalRect{rect.x, rect.y, rect.width, rect.height});
}

void GfxDeviceMetal::DisableScissor()
{
    m_ScissorEnabled = false;
    m_Passes.SetScissorRect(m_CommandContext,
                            MetalRect{m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height});
}

void GfxDeviceMetal::ApplyDepthStencilAndRaster(bool hasDepth)
{
    mtl::RenderCommandEncoder* encoder = m_CommandContext.GetRenderEncoder();
    if (encoder == nullptr)
        return;
    const RenderSurfaceMetal* depth = Surface(m_Passes.Setup().depth);
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        MetalDepthStencilKey key;
        key.depth = m_CurrentDepthState;
        key.stencil = m_CurrentStencilState;
        key.invertProjection = GetInvertProjectionMatrix() ? 1 : 0;
        key.hasDepth = hasDepth ? 1 : 0;
        key.hasStencil = depth != nullptr && depth->auxTexture ? 1 : 0;
        if (hasDepth)
            if (mtl::DepthStencilState* state = m_DepthStencils.Get(key))
                encoder->setDepthStencilState(state);
        encoder->setStencilReferenceValue(uint32_t(m_StencilRef | GetStencilRefBits()));
    }
    if (m_RasterStateDirty && m_CurrentRasterState != nullptr)
    {
        m_RasterStateDirty = false;
        const GfxRasterState& r = m_CurrentRasterState->sourceState;
        const int32_t cull = GetForcedCullMode() != -1 ? GetForcedCullMode() : r.cullMode;
        encoder->setCullMode(uint32_t(std::clamp(cull, 0, 2)));
        // Counter-clockwise faces front unless one of the flips (odd negative scale against the user's
        // inversion, and the flipped projection) turns it round.
        const bool ccw =
            cull != 0 && ((m_BackfaceMode == GetUserBackfaceMode()) == GetInvertProjectionMatrix());
        encoder->setFrontFacingWinding(ccw ? 1u : 0u);
        encoder->setDepthBias(float(r.depthBias) + GetGlobalDepthBias(),
                              r.slopeScaledDepthBias + GetGlobalSlopeDepthBias(), 0.0f);
        encoder->setTriangleFillMode(m_Wireframe ? 1u : 0u);
    }
}

// ---- programs and constants ---------------------------------------------------------------------------

void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                                          const GpuProgramParameters* const params[kShaderStageCount])
{
    m_Passes.BeginRenderPassIfNeeded(m_CommandContext);
    m_ConstantBuffers->BeginDraw();
    for (int32_t slot = 0; slot < kShaderStageCount; ++slot)
    {
        auto* program = dynamic_cast<GpuProgramMetal*>(programs[slot]);
        m_ActivePrograms[slot] = program != nullptr && program->IsSupported() ? program : nullptr;
        m_ActiveParams[slot] = m_ActivePrograms[slot] != nullptr ? params[slot] : nullptr;
    }
    // The vertex program's block, then the fragment stage's.
    const GpuProgramMetal* vertex = m_ActivePrograms[kShaderStageVertex];
    const GpuProgramMetal* fragment = m_ActivePrograms[kShaderStageFragment];
    if (vertex != nullptr && vertex->StageBlockSize(1) > 0)
        m_ConstantBuffers->Reserve(1, uint32_t(vertex->StageBlockSize(1)));
    const int32_t fragmentSize = fragment != nullptr && fragment->StageBlockSize(2) > 0
                                     ? fragment->StageBlockSize(2)
                                 : vertex != nullptr ? vertex->StageBlockSize(2)
                                                     : 0;
    if (fragmentSize > 0)
        m_ConstantBuffers->Reserve(2, uint32_t(fragmentSize));
    m_ConstantBuffers->Commit();
    if (m_ConstantBuffers->DrawSize() > 0)
        std::memset(m_ConstantBuffers->Block(), 0, m_ConstantBuffers->DrawSize());
}

void GfxDeviceMetal::SetProgramValues(const uint8_t* stream)
{
    const GpuProgramMetal* vertex = m_ActivePrograms[kShaderStageVertex];
    const GpuProgramParameters* params = m_ActiveParams[kShaderStageVertex];
    if (vertex == nullptr || params == nullptr || stream == nullptr || !params->IsReady())
        return;
    ApplyStageValues(*vertex, *params, stream);
}

void GfxDeviceMetal::ApplyStageValues(const GpuProgramMetal& program, const GpuProgramParameters& params,
                                      const uint8_t* stream)
{
    const auto& values = params.GetValueParams();
    const auto& buffers = params.GetConstantBuffers();
    const uint8_t* p = stream;
    auto word = [&p]
    {
        uint32_t w;
        std::memcpy(&w, p, 4);
        p += 4;
        return w;
    };
    // Plain values: Metal programs keep none; their records are stepped over.
    for (int32_t list = 0; list <= int32_t(buffers.size()); ++list)
    {
        const int32_t stage = list == 0 ? 0 : program.StageOfConstantBuffer(list);
        const int32_t first = list == 0 ? 0 : buffers[size_t(list) - 1].firstValue;
        uint8_t* block = stage == 1 || stage == 2 ? m_ConstantBuffers->StageData(uint32_t(stage)) : nullptr;
        for (uint32_t header = word(); header != kValueStreamListEnd; header = word())
        {
            const uint32_t count = ValueRecordElementCount(header);
            const size_t index = size_t(first) + ValueRecordPosition(header);
            if (index >= values.size())
                return; // a stream that does not fit the parameters: nothing more is read
            const GpuProgramParameters::ValueParameter& v = values[index];
            const uint32_t floats = v.isMatrix ? 16u : v.dimension == 1 ? 1u : 4u;
            const auto* source = reinterpret_cast<const float*>(p);
            p += size_t(count) * floats * 4;
            if (block == nullptr)
                continue;
            const int32_t elements = std::min<int32_t>(int32_t(count), std::max(1, v.arraySize));
            const int32_t stride = v.isMatrix ? 16 * v.dimension : 16;
            const int32_t blockSize = program.StageBlockSize(stage);
            for (int32_t e = 0; e < elements; ++e)
            {
                const int32_t offset = v.index + e * stride;
                const float* element = source + size_t(e) * floats;
                if (v.isMatrix)
                {
                    // Column after column; a 3x3 matrix keeps three of each column's four floats.
                    for (int32_t c = 0; c < v.dimension && offset + 16 * c + 16 <= blockSize; ++c)
                        WriteMetalConstantValues(block + offset + 16 * c, v.type, element + 4 * c,
                                                 v.dimension == 3 ? 4 : v.dimension);
                }
                else
                {
                    const int32_t n = std::min(v.dimension, 4);
                    if (offset + 4 * n <= blockSize)
                        WriteMetalConstantValues(block + offset, v.type, element, n);
                }
            }
        }
    }
    // Textures: fragment units as they are, vertex units above the vertex base.
    p = ApplyTextureRecords(p,
                            [this](int32_t count, const GpuProgramTextureRecord* records)
                            {
                                for (int32_t i = 0; i < count; ++i)
                                {
                                    GfxTextureBinding b = records[i];
                                    int32_t stage = kShaderStageFragment;
                                    if (b.unit >= kMetalVertexTextureUnitBase)
                                    {
                                        b.unit -= kMetalVertexTextureUnitBase;
                                        stage = kShaderStageVertex;
                                    }
                                    SetTextures(stage, 1, &b);
                                }
                            });
}

namespace
{
// A draw's own sheet over the pass's values: only the parameters the sheet names are written, with the
// sheet's values (built-in names too: the object's harmonics travel in it), and every other parameter
// keeps what the pass wrote. The built-in values of this device are not the ones the engine set when it
// renders through a client, so they are never read here. Textures and buffers the sheet names resolve as
// the usual lookup does.
class DrawSheetValueSource final : public ShaderPropertyValueSource
{
public:
    DrawSheetValueSource(const ShaderPropertySheet& sheet, GfxDevice& device)
        : m_Sheet(sheet), m_Lookup(&sheet, nullptr, device)
    {
    }
    const void* LookupProperty(ShaderPropertyKind kind, FastPropertyName name, int32_t& count) const override
    {
        const int32_t i = m_Sheet.FindProperty(kind, name);
        if (i < 0)
            return nullptr;
        if (kind == kShaderPropFloat || kind == kShaderPropVector || kind == kShaderPropMatrix)
        {
            count = ShaderPropertySheet::DescriptorArraySize(m_Sheet.GetDescriptor(i));
            return m_Sheet.GetValue(i);
        }
        return m_Lookup.LookupProperty(kind, name, count);
    }

private:
    const ShaderPropertySheet& m_Sheet;
    Tintwork::SheetValueSource m_Lookup;
};
} // namespace

void GfxDeviceMetal::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    const GpuProgramParameters* params = m_ActiveParams[kShaderStageVertex];
    if (m_ActivePrograms[kShaderStageVertex] == nullptr || params == nullptr || !params->IsReady())
        return;
    DrawSheetValueSource source(properties, *this);
    m_SheetStream.resize(params->GetStreamSize() / 4 + 4);
    if (params->WriteValueStream(source, reinterpret_cast<uint8_t*>(m_SheetStream.data()),
                                 m_SheetStream.size() * 4) != 0)
        ApplyStageValues(*m_ActivePrograms[kShaderStageVertex], *params,
                         reinterpret_cast<const uint8_t*>(m_SheetStream.data()));
}

bool GfxDeviceMetal::IsShaderActive(int32_t shaderStage) const
{
    return shaderStage >= 0 && shaderStage < kShaderStageCount && m_ActivePrograms[shaderStage] != nullptr;
}

void GfxDeviceMetal::DestroyGpuProgram(ShaderSubProgram*) {}

void GfxDeviceMetal::DestroyGpuProgramVariant(GpuProgram* program)
{
    if (program == nullptr)
        return;
    for (int32_t slot = 0; slot < kShaderStageCount; ++slot)
        if (m_ActivePrograms[slot] == program)
        {
            m_ActivePrograms[slot] = nullptr;
            m_ActiveParams[slot] = nullptr;
        }
    if (auto* metal = dynamic_cast<GpuProgramMetal*>(program))
    {
        m_Pipelines.EvictProgram(metal);
        m_LastPipelineState = nullptr;
    }
    delete program;
}

void GfxDeviceMetal::WriteBuiltinMatrices()
{
    const Matrix4x4f& worldView = GetWorldViewMatrix();
    for (int32_t stage = 1; stage <= 2; ++stage)
    {
        const GpuProgramMetal* program = m_ActivePrograms[kShaderStageVertex];
        if (stage == 2 && m_ActivePrograms[kShaderStageFragment] != nullptr &&
            m_ActivePrograms[kShaderStageFragment]->Layout().BlockOfStage(2) != nullptr)
            program = m_ActivePrograms[kShaderStageFragment];
        const MetalLayoutBlock* block = program != nullptr ? program->Layout().BlockOfStage(stage) : nullptr;
        if (block == nullptr)
            continue;
        const int32_t* offsets = block->builtinOffsets;
        bool any = false;
        for (int32_t i = 0; i < kMetalBuiltinMatrixCount; ++i)
            any = any || offsets[i] >= 0;
        if (!any)
            continue;
        auto put = [&](int32_t slot, const Matrix4x4f& m)
        {
            if (offsets[slot] >= 0 && offsets[slot] + 64 <= block->size)
                m_ConstantBuffers->WriteMatrix(uint32_t(stage), uint32_t(offsets[slot]), m);
        };
        put(0, GetDeviceProjectionMatrix() * worldView);
        put(1, worldView);
        put(2, GetWorldMatrix());
        if (offsets[3] >= 0)
        {
            Matrix4x4f inverse;
            GetWorldMatrix().InvertGeneral3D(inverse);
            put(3, inverse);
        }
        Matrix4x4f transposed;
        TransposeMatrix4x4(&worldView, &transposed);
        put(4, transposed);
        if (offsets[5] >= 0)
        {
            Matrix4x4f inverse;
            worldView.InvertFull(inverse);
            TransposeMatrix4x4(&inverse, &inverse);
            put(5, inverse);
        }
    }
}

void GfxDeviceMetal::BeforeDrawCall()
{
    m_Passes.BeginRenderPassIfNeeded(m_CommandContext);
    WriteBuiltinMatrices();
    if (mtl::RenderCommandEncoder* encoder = m_CommandContext.GetRenderEncoder())
    {
        if (m_ActivePrograms[kShaderStageVertex] != nullptr)
            m_ConstantBuffers->Bind(1, encoder);
        if (m_ActivePrograms[kShaderStageFragment] != nullptr)
            m_ConstantBuffers->Bind(2, encoder);
    }
    m_ConstantBuffers->CopyForward();
}

// ---- textures -------------------------------------------------------------------------------------------

void GfxDeviceMetal::SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures)
{
    if (shaderStage < 0 || shaderStage >= kShaderStageCount)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const GfxTextureBinding& b = textures[i];
        if (b.unit < 0 || b.unit >= 32)
            continue;
        m_BoundTextures[shaderStage][b.unit] = b.textureID;
        if (m_CommandContext.GetRenderEncoder() != nullptr && !m_TexturesDirty)
            BindTexture(shaderStage, b.unit, TextureID(b.textureID));
    }
}

void GfxDeviceMetal::BindTexture(int32_t stage, int32_t unit, TextureID texture)
{
    mtl::RenderCommandEncoder* encoder = m_CommandContext.GetRenderEncoder();
    const MetalTextureRecord* record = m_Textures.Find(texture);
    if (encoder == nullptr || record == nullptr || record->texture == nullptr)
        return;
    mtl::SamplerState* sampler = m_Samplers.Get(record->samplerKey);
    if (stage == kShaderStageVertex)
    {
        encoder->setVertexTexture(record->texture, uint32_t(unit));
        encoder->setVertexSamplerState(sampler, uint32_t(unit));
    }
    else
    {
        encoder->setFragmentTexture(record->texture, uint32_t(unit));
        encoder->setFragmentSamplerState(sampler, uint32_t(unit));
    }
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, int32_t, const GfxTextureSamplerParams& params)
{
    const bool mips = (params.flags & kSamplerHasMipMaps) != 0;
    const int32_t filter = params.filter == 2 && !mips ? 1 : std::clamp(params.filter, 0, 2);
    // A shadow map compares with the reference (mode 0), reads its depth (1) or keeps its setting (2),
    // as the OpenGL ES device does; the comparison matters only for depth textures.
    const uint32_t shadowMode = (params.flags >> kSamplerShadowModeShift) & 0xFu;
    const int32_t compare = shadowMode == 0 ? 1 : shadowMode == 1 ? 0 : -1;
    m_Textures.SetTextureParams(texture, uint8_t(filter), uint8_t(params.wrapU != 0 ? 1 : 0),
                                uint8_t(std::clamp(params.anisotropy, 1, 16)), mips, compare);
    m_TexturesDirty = true;
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    m_Textures.SetTextureName(texture, name);
}

mtl::Texture* GfxDeviceMetal::NewTexture(uint32_t type, uint32_t pixelFormat, int32_t width, int32_t height,
                                         int32_t depth, int32_t mips, int32_t samples, uint32_t usage)
{
    const MetalClassTable& classes = GetMetalClasses();
    mtl::Ref<mtl::TextureDescriptor> desc = NewMetalObject<mtl::TextureDescriptor>(classes.textureDescriptor);
    desc->setTextureType(type);
    desc->setPixelFormat(pixelFormat);
    desc->setWidth(uint32_t(std::max(1, width)));
    desc->setHeight(uint32_t(std::max(1, height)));
    if (type == mtl::kTextureType3D)
        desc->setDepth(uint32_t(std::max(1, depth)));
    else if (type == mtl::kTextureType2DArray)
        desc->setArrayLength(uint32_t(std::max(1, depth)));
    desc->setMipmapLevelCount(uint32_t(std::max(1, mips)));
    desc->setSampleCount(uint32_t(std::max(1, samples)));
    desc->setUsage(usage);
    return m_Device->newTextureWithDescriptor(desc.Get());
}

bool GfxDeviceMetal::UploadLevels(TextureID texture, uint32_t type, const uint8_t* data, size_t dataSize,
                                  int32_t width, int32_t height, int32_t depth, int32_t slices,
                                  int32_t format, int32_t mipCount, bool srgb)
{
    MetalTextureFormat f = MetalFormatForTextureFormat(format, srgb);
    // Of the block formats the layer stores the ETC2 and EAC ones (41 to 47) and, from the second GPU family
    // on, ASTC (48 to 59) as they are; the others are decoded on the CPU into RGBA32 and made an RGBA8
    // texture, as a device without the format does.
    const TexturePixelHooks& hooks = GetTexturePixelHooks();
    const bool native = StoresBlocks(*m_Device, format);
    const bool decode = IsBlockCompressedTextureFormat(format) && !native;
    if (decode)
    {
        if (hooks.decompress == nullptr || hooks.decompressedSourceBytes == nullptr ||
            hooks.decompressedSourceBytes(format, width, height) == 0)
            f.pixelFormat = 0;
        else
        {
            if (hooks.reportDecompression != nullptr)
                hooks.reportDecompression(format);
            f = MetalFormatForTextureFormat(4, srgb);
        }
    }
    if (f.pixelFormat == 0)
    {
        LogConsolePrintf("Metal: texture format %d is not supported\n", format);
        return false;
    }
    mipCount = std::max(1, mipCount);
    // Levels smaller than one block are not made (a 4 x 4 image has three levels, a 12 x 12 one four); the
    // data still holds them.
    const int32_t sourceMips = mipCount;
    if (native)
    {
        int32_t blockLevels = 1;
        for (int32_t edge = BlockEdge(format); edge > 1; edge >>= 1)
            ++blockLevels;
        mipCount = std::max(1, mipCount - (blockLevels - 1));
    }
    mtl::Ref<mtl::Texture> t = mtl::Ref<mtl::Texture>::Adopt(
        NewTexture(type, f.pixelFormat, width, height, depth, mipCount, 1, mtl::kTextureUsageShaderRead));
    if (!t)
        return false;
    const int32_t bpp = GetTextureFormatBytesPerPixel(f.uploadAs);
    std::vector<uint8_t> converted;
    size_t at = 0;
    for (int32_t slice = 0; slice < slices; ++slice)
        for (int32_t level = 0; level < sourceMips; ++level)
        {
            const int32_t w = std::max(1, width >> level), h = std::max(1, height >> level);
            const int32_t d = type == mtl::kTextureType3D ? std::max(1, depth >> level) : 1;
            const size_t levelSize = size_t(CalculateImageLevelSize(w, h, format)) * size_t(d);
            if (data == nullptr || at + levelSize > dataSize)
                break;
            if (level >= mipCount)
            {
                at += levelSize;
                continue;
            }
            bool decoded = true;
            for (int32_t z = 0; z < d && decoded; ++z)
            {
                const uint8_t* source = data + at + size_t(z) * (levelSize / size_t(d));
                if (decode)
                {
                    converted.resize(size_t(w) * size_t(h) * 4);
                    decoded = hooks.decompress(format, w, h, source, levelSize / size_t(d), converted.data());
                    if (!decoded)
                        break;
                    source = converted.data();
                }
                else if (ConvertLevel(format, f.uploadAs, source, w, h, converted))
                    source = converted.data();
                mtl::Region region;
                region.origin.z = uint32_t(z);
                region.size = mtl::Size{uint32_t(w), uint32_t(h), 1};
                const size_t rowBytes =
                    native ? size_t(CalculateImageLevelSize(w, 1, format)) : size_t(w) * size_t(bpp);
                t->replaceRegion(region, uint32_t(level), uint32_t(slice), source, rowBytes, 0);
            }
            // A level the decoder cannot read ends the upload of this image: the levels before it stay.
            if (!decoded)
                break;
            at += levelSize;
        }
    m_Textures.Register(texture, t.Get());
    m_TexturesDirty = true;
    return true;
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, int32_t, const uint8_t* data, size_t dataSize,
                                     int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                     uint32_t, int32_t, int32_t colorSpace)
{
    UploadLevels(texture, mtl::kTextureType2D, data, dataSize, width, height, 1, 1, format, mipCount,
                 colorSpace == 1);
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize,
                                            int32_t mip, int32_t x, int32_t y, int32_t width, int32_t height,
                                            int32_t format, int32_t colorSpace)
{
    mtl::Texture* t = m_Textures.GetTexture(texture);
    const MetalTextureFormat f = MetalFormatForTextureFormat(format, colorSpace == 1);
    const bool native = StoresBlocks(*m_Device, format);
    const bool decoded = IsBlockCompressedTextureFormat(format) && !native;
    if (t == nullptr || data == nullptr || (f.pixelFormat == 0 && !decoded) ||
        dataSize < size_t(CalculateImageLevelSize(width, height, format)))
        return;
    std::vector<uint8_t> converted;
    const uint8_t* source = data;
    int32_t uploadAs = f.uploadAs;
    if (decoded)
    {
        // These block formats were made RGBA8 textures: the region is decoded the same way.
        const TexturePixelHooks& hooks = GetTexturePixelHooks();
        converted.resize(size_t(std::max(0, width)) * size_t(std::max(0, height)) * 4);
        if (hooks.decompress == nullptr ||
            !hooks.decompress(format, width, height, data, dataSize, converted.data()))
            return;
        source = converted.data();
        uploadAs = 4;
    }
    else if (ConvertLevel(format, f.uploadAs, data, width, height, converted))
        source = converted.data();
    // Row y of the engine's image is row y of the texture, as the whole uploads store them.
    mtl::Region region;
    region.origin = mtl::Origin{uint32_t(std::max(0, x)), uint32_t(std::max(0, y)), 0};
    region.size = mtl::Size{uint32_t(width), uint32_t(height), 1};
    const size_t rowBytes = native ? size_t(CalculateImageLevelSize(width, 1, format))
                                   : size_t(width) * size_t(GetTextureFormatBytesPerPixel(uploadAs));
    t->replaceRegion(region, uint32_t(std::max(0, mip)), 0, source, rowBytes, 0);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int32_t,
                                       int32_t size, int32_t format, int32_t mipCount, uint32_t,
                                       int32_t colorSpace)
{
    UploadLevels(texture, mtl::kTextureTypeCube, data, dataSize, size, size, 1, 6, format, mipCount,
                 colorSpace == 1);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                                     int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                     uint32_t)
{
    UploadLevels(texture, mtl::kTextureType3D, data, dataSize, width, height, depth, 1, format, mipCount,
                 false);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int32_t,
                                          int32_t width, int32_t height, int32_t depth, int32_t format,
                                          int32_t mipCount, uint32_t)
{
    UploadLevels(texture, mtl::kTextureType2DArray, data, dataSize, width, height, depth, depth, format,
                 mipCount, false);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    m_Textures.Unregister(texture);
    for (auto& stage : m_BoundTextures)
        for (uint32_t& id : stage)
            if (id == texture.m_ID)
                id = 0;
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension)
{
    GfxDevice::RegisterNativeTexture(texture, nativeTexture, dimension);
    m_Textures.Register(texture, reinterpret_cast<mtl::Texture*>(nativeTexture));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    GfxDevice::UnregisterNativeTexture(texture);
    m_Textures.Unregister(texture);
}

void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    return m_Textures.GetTexture(texture);
}

// ---- buffers and drawing ------------------------------------------------------------------------------

IndexBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    auto* buffer = new IndexBufferMetal(m_Device);
    RegisterBuffer(buffer);
    return buffer;
}

VertexBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    auto* buffer = new VertexBufferMetal(m_Device);
    RegisterBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size,
                                  const void* data, uint32_t)
{
    if (buffer == nullptr)
        return;
    buffer->SetUsage(usage);
    buffer->SetBufferSize(size);
    const bool index = buffer->GetTarget() == kGfxBufferTargetIndex;
    if (index)
        static_cast<IndexBufferMetal*>(buffer)->UpdateBuffer(usage, mode, size, data);
    else
        static_cast<VertexBufferMetal*>(buffer)->UpdateBuffer(usage, mode, size, data);
    // An update without data (a reallocation) uploads nothing.
    if (data != nullptr)
        GetFrameStats().AddBufferUpload(index, int64_t(size));
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    // A mapped write counts the whole buffer.
    const bool index = buffer->GetTarget() == kGfxBufferTargetIndex;
    GetFrameStats().AddBufferUpload(index, int64_t(buffer->GetBufferSize()));
    if (index)
        return static_cast<IndexBufferMetal*>(buffer)->BeginBufferWrite(offset, size);
    return static_cast<VertexBufferMetal*>(buffer)->BeginBufferWrite(offset, size);
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    if (buffer == nullptr)
        return;
    if (buffer->GetTarget() == kGfxBufferTargetIndex)
        static_cast<IndexBufferMetal*>(buffer)->EndBufferWrite();
    else
        static_cast<VertexBufferMetal*>(buffer)->EndBufferWrite();
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnregisterBuffer(buffer);
    for (int32_t i = 0; i < kMaxVertexStreams; ++i)
    {
        m_BoundVertexBuffers[i] = nullptr;
        m_BoundVertexOffsets[i] = -1;
    }
    if (buffer->GetTarget() == kGfxBufferTargetIndex)
        delete static_cast<IndexBufferMetal*>(buffer);
    else
        delete static_cast<VertexBufferMetal*>(buffer);
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarationCache.GetVertexDeclaration(layout);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return new GenericDynamicVBO(*this, 2, 4194304, 65536);
}

void GfxDeviceMetal::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams,
                                 int32_t streamCount, const DrawRange* ranges, int32_t rangeCount,
                                 VertexDeclaration* declaration, const ShaderChannelsRecord&)
{
    auto* decl = static_cast<VertexDeclarationMetal*>(declaration);
    const GpuProgramMetal* vertex = m_ActivePrograms[kShaderStageVertex];
    if (decl == nullptr || vertex == nullptr || rangeCount <= 0)
        return;
    streamCount = std::clamp(streamCount, 0, kMaxVertexStreams);
    m_Passes.BeginRenderPassIfNeeded(m_CommandContext);
    const RenderTargetSetup& setup = m_Passes.Setup();
    const RenderSurfaceMetal* depth = Surface(setup.depth);
    const bool hasDepth = depth != nullptr && depth->mainTexture && depth->mainTexture->IsDepthOrStencil();

    MetalPipelineKey key;
    key.vertexProgram = vertex;
    key.fragmentProgram = m_ActivePrograms[kShaderStageFragment];
    key.vertexDeclaration = decl;
    key.blend = m_CurrentBlendState;
    const uint32_t mask = vertex->Layout().attributeMask;
    key.attributeMask = uint16_t(mask);
    for (uint32_t a = 0; a < 16; ++a)
        if ((mask & (1u << a)) != 0)
        {
            const uint32_t word = a < uint32_t(kShaderChannelCount) ? decl->ChannelWord(int32_t(a)) : 0u;
            key.attributeChannels[a] = word;
            if ((word >> 24) == 0)
                key.needsDefaultAttribute = 1;
        }
    for (int32_t s = 0; s < streamCount; ++s)
        key.strides[s] = uint8_t(std::min<uint32_t>(streams[s].stride, 255));
    key.colorCount = uint32_t(std::clamp(setup.colorCount, 0, kMaxColorRenderTargets));
    for (uint32_t i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceMetal* c = Surface(setup.color[i]);
        if (c == nullptr || !c->mainTexture)
            continue;
        const mtl::Texture* t = c->samples >= 2 && c->auxTexture && c->SingleSample() ? c->auxTexture.Get()
                                                                                      : c->mainTexture.Get();
        key.colorFormats[i] = t->pixelFormat();
    }
    if (hasDepth)
        key.depthFormat = depth->mainTexture->pixelFormat();
    if (depth != nullptr && depth->auxTexture)
        key.stencilFormat = depth->auxTexture->pixelFormat();
    const RenderSurfaceMetal* color0 = key.colorCount > 0 ? Surface(setup.color[0]) : nullptr;
    key.sampleCount =
        color0 == nullptr || color0->SingleSample() ? 1u : uint32_t(std::max(1, color0->samples));
    key.depthWrite =
        hasDepth && m_CurrentDepthState != nullptr ? m_CurrentDepthState->sourceState.depthWrite : 0;
    key.hasStencil = key.stencilFormat != 0 ? 1 : 0;
    mtl::RenderPipelineState* pipeline = m_Pipelines.Get(key);

    BeforeDrawCall();
    mtl::RenderCommandEncoder* encoder = m_CommandContext.GetRenderEncoder();
    if (pipeline == nullptr || encoder == nullptr)
        return; // a pipeline that failed to build is skipped, reported once when it was built
    if (pipeline != m_LastPipelineState)
    {
        encoder->setRenderPipelineState(pipeline);
        m_LastPipelineState = pipeline;
    }
    ApplyDepthStencilAndRaster(hasDepth);
    if (m_TexturesDirty)
    {
        for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
            for (int32_t unit = 0; unit < 32; ++unit)
                if (m_BoundTextures[stage][unit] != 0)
                    BindTexture(stage, unit, TextureID(m_BoundTextures[stage][unit]));
        m_TexturesDirty = false;
    }
    // A frame left undrawn encodes everything but the draws into the back buffer.
    const bool intoBackBuffer =
        key.colorCount > 0 ? setup.color[0] == &m_BackBufferColor : setup.depth == &m_BackBufferDepth;
    const bool leftOut = m_LeaveOutBackBufferDraws && intoBackBuffer;
    int32_t previousBase = 0;
    for (int32_t r = 0; r < rangeCount; ++r)
    {
        const DrawRange& range = ranges[r];
        if (r == 0 || range.baseVertex != previousBase)
            for (int32_t s = 0; s < streamCount; ++s)
            {
                auto* vb = static_cast<VertexBufferMetal*>(streams[s].buffer);
                mtl::Buffer* buffer = vb != nullptr ? vb->CurrentMetalBuffer() : nullptr;
                const int64_t offset =
                    int64_t(range.baseVertex) * int64_t(streams[s].stride) + streams[s].offset;
                if (buffer != m_BoundVertexBuffers[s] || offset != m_BoundVertexOffsets[s])
                {
                    encoder->setVertexBuffer(buffer, size_t(std::max<int64_t>(0, offset)), uint32_t(s + 1));
                    m_BoundVertexBuffers[s] = buffer;
                    m_BoundVertexOffsets[s] = offset;
                }
            }
        previousBase = range.baseVertex;
        if (key.needsDefaultAttribute)
            encoder->setVertexBuffer(m_DefaultAttributeBuffer.Get(), 0, 5);
        const uint32_t n = indexBuffer != nullptr ? range.indexCount : range.vertexCount;
        const MetalPrimitive primitive = MetalPrimitiveForTopology(uint32_t(range.topology), n);
        if (leftOut)
        {
        }
        else if (indexBuffer != nullptr)
        {
            auto* ib = static_cast<IndexBufferMetal*>(indexBuffer);
            encoder->drawIndexedPrimitives(primitive.type, range.indexCount, mtl::kIndexTypeUInt16,
                                           ib->CurrentMetalBuffer(), range.firstByte);
        }
        else
            encoder->drawPrimitives(primitive.type, range.firstVertex, range.vertexCount);
        GetFrameStats().AddDrawCall(range.vertexCount, primitive.count);
    }
}

namespace
{
// The clear quad's programs: the position through the model-view-projection built-in, the colour carried
// from the immediate vertices' colour channel to colour 0.
const char kClearSource[] = R"(#version 310 es
#pragma torvo_function mtlClearVertexShader vertex
layout(std140, binding = 0) uniform mtlClearShaderUniform { mat4 glstate_matrix_mvp; };
layout(location = 0) in vec4 _vertex;
layout(location = 2) in vec4 _color;
out mediump vec4 vColor;
void main() { gl_Position = glstate_matrix_mvp * vec4(_vertex.xyz, 1.0); vColor = _color; }
#pragma torvo_function mtlClearFragmentShader fragment
in mediump vec4 vColor;
layout(location = 0) out mediump vec4 colour;
void main() { colour = vColor; }
)";
} // namespace

struct MetalClearResources
{
    std::unique_ptr<GpuProgramMetal> vertexProgram, fragmentProgram;
    GpuProgramParameters vertexParams, fragmentParams;
};

void GfxDeviceMetal::Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil)
{
    // Outside a pass the clear is the load action of the pass it begins (what is not cleared keeps its
    // pending action); inside one, a quad is drawn.
    if (!m_Passes.InRenderPass())
    {
        m_Passes.BeginRenderPass(m_CommandContext, clearFlags & 7u, color, depth, uint32_t(stencil));
        InvalidateEncoderState();
        return;
    }
    if ((clearFlags & 7u) == 0)
        return;
    CreateClearResources();
    ClearWithShader(clearFlags, color);
}

bool GfxDeviceMetal::CreateClearResources()
{
    if (m_ClearResources)
        return m_ClearResources->vertexProgram != nullptr;
    m_ClearResources = std::make_unique<MetalClearResources>();
    MetalClearResources& r = *m_ClearResources;
    const size_t length = sizeof(kClearSource) - 1;
    auto vertex = std::make_unique<GpuProgramMetal>(m_Device);
    if (vertex->CreateFromSource(1, kClearSource, length, "mtlClearVertexShader") &&
        vertex->ReadLayout(kClearSource, length, "mtlClearVertexShader"))
    {
        vertex->SetName("Hidden/InternalClearMetal");
        vertex->FillParameters(r.vertexParams);
        r.vertexParams.MakeReady();
        r.vertexProgram = std::move(vertex);
    }
    auto fragment = std::make_unique<GpuProgramMetal>(m_Device);
    if (fragment->CreateFromSource(2, kClearSource, length, "mtlClearFragmentShader"))
    {
        fragment->SetName("Hidden/InternalClearMetal");
        r.fragmentParams.MakeReady();
        r.fragmentProgram = std::move(fragment);
    }
    return r.vertexProgram != nullptr;
}

void GfxDeviceMetal::ClearWithShader(uint32_t clearFlags, const float color[4])
{
    MetalClearResources& r = *m_ClearResources;
    // What the draws had set: states, programs and their constants (the block is laid out again by the
    // same programs afterwards, so its bytes go back where they were).
    const DeviceBlendState* blend = m_CurrentBlendState;
    const DeviceDepthState* depthState = m_CurrentDepthState;
    const DeviceStencilState* stencilState = m_CurrentStencilState;
    const DeviceRasterState* raster = m_CurrentRasterState;
    const int32_t stencilRef = m_StencilRef;
    const int32_t forcedCull = GetForcedCullMode();
    const bool wireframe = m_Wireframe;
    GpuProgram* programs[kShaderStageCount] = {};
    const GpuProgramParameters* params[kShaderStageCount] = {};
    for (int32_t slot = 0; slot < kShaderStageCount; ++slot)
    {
        programs[slot] = m_ActivePrograms[slot];
        params[slot] = m_ActiveParams[slot];
    }
    const std::vector<uint8_t> constants(m_ConstantBuffers->Block(),
                                         m_ConstantBuffers->Block() + m_ConstantBuffers->DrawSize());
    const Matrix4x4f world = GetWorldMatrix(), view = GetViewMatrix(), projection = GetProjectionMatrix();

    GpuProgram* clearPrograms[kShaderStageCount] = {r.vertexProgram.get(), r.fragmentProgram.get()};
    const GpuProgramParameters* clearParams[kShaderStageCount] = {&r.vertexParams, &r.fragmentParams};
    SetShadersThreadable(clearPrograms, clearParams);
    GfxBlendState b;
    b.renderTargetWriteMask = (clearFlags & kGfxClearColor) != 0 ? 15 : 0;
    SetBlendState(CreateBlendState(b));
    SetDepthState(CreateDepthState(GfxDepthState{uint8_t((clearFlags & kGfxClearDepth) != 0 ? 1 : 0), 8}));
    GfxStencilState st;
    if ((clearFlags & kGfxClearStencil) != 0)
    {
        st.stencilEnable = 1;
        st.stencilPassOpFront = st.stencilPassOpBack = 1; // zero
    }
    SetStencilState(CreateStencilState(st), 0);
    GfxRasterState noCull;
    noCull.cullMode = 0;
    SetRasterState(CreateRasterState(noCull));
    SetForceCullMode(-1);
    SetWireframe(false);
    LoadOrthoProjection(*this, -1.0f, 100.0f);
    ImmediateBegin(kPrimitiveQuads, nullptr);
    ImmediateColor(color[0], color[1], color[2], color[3]);
    ImmediateVertex(0, 0, -100);
    ImmediateVertex(0, 1, -100);
    ImmediateVertex(1, 1, -100);
    ImmediateVertex(1, 0, -100);
    ImmediateEnd();
    ++m_ShaderClears;

    SetWireframe(wireframe);
    SetForceCullMode(forcedCull);
    SetShadersThreadable(programs, params);
    if (m_ConstantBuffers->DrawSize() == constants.size() && !constants.empty())
        std::memcpy(m_ConstantBuffers->Block(), constants.data(), constants.size());
    SetBlendState(blend);
    SetDepthState(depthState);
    SetStencilState(stencilState, stencilRef);
    SetRasterState(raster);
    SetProjectionMatrix(projection);
    SetViewMatrix(view);
    SetWorldMatrix(world);
    InvalidateEncoderState();
}

// ---- render targets -------------------------------------------------------------------------------------

void GfxDeviceMetal::SetRenderTargets(const RenderTargetSetup& requested)
{
    RenderTargetSetup setup = requested;
    if (setup.colorCount <= 0 && setup.color[0] == nullptr)
        setup.colorCount = 0;
    // Each surface's pending actions go into the setup and are consumed.
    for (int32_t i = 0; i < setup.colorCount && i < kMaxColorRenderTargets; ++i)
        if (RenderSurface* s = setup.color[i])
        {
            setup.colorLoadAction[i] = s->loadAction;
            setup.colorStoreAction[i] = s->storeAction;
            s->loadAction = 0;
            s->storeAction = 0;
        }
    if (RenderSurface* d = setup.depth)
    {
        setup.depthLoadAction = d->loadAction;
        setup.depthStoreAction = d->storeAction;
        d->loadAction = 0;
        d->storeAction = 0;
    }
    if (m_Passes.SetRenderTargets(m_CommandContext, setup))
    {
        GetFrameStats().AddRenderTargetChange();
        m_Viewport =
            RectInt{0, 0, setup.colorCount > 0 && setup.color[0] != nullptr ? setup.color[0]->width : 0,
                    setup.colorCount > 0 && setup.color[0] != nullptr ? setup.color[0]->height : 0};
        m_ScissorEnabled = false;
        InvalidateEncoderState();
    }
    else
        m_Passes.TakePendingActions(setup);
}

RenderSurface* GfxDeviceMetal::GetActiveRenderColorSurface(int32_t index) const
{
    const RenderTargetSetup& setup = m_Passes.Setup();
    return index >= 0 && index < setup.colorCount ? setup.color[index] : nullptr;
}

RenderSurface* GfxDeviceMetal::GetActiveRenderDepthSurface() const
{
    return m_Passes.Setup().depth;
}

int32_t GfxDeviceMetal::GetActiveRenderTargetCount() const
{
    return m_Passes.Setup().colorCount;
}

void GfxDeviceMetal::SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth)
{
    if (color != nullptr && color != &m_BackBufferColor)
        AliasRenderSurface(&m_BackBufferColor, color);
    if (depth != nullptr && depth != &m_BackBufferDepth)
        AliasRenderSurface(&m_BackBufferDepth, depth);
    m_BackBufferColor.isBackBuffer = m_BackBufferDepth.isBackBuffer = 1;
    m_OwnBackBuffer = false;
}

int32_t GfxDeviceMetal::GetRenderSurfaceSize(bool) const
{
    return int32_t(sizeof(RenderSurfaceMetal));
}

RenderSurface* GfxDeviceMetal::AllocRenderSurface(bool isColor)
{
    auto* surface = new RenderSurfaceMetal();
    surface->ownsTexture = 1;
    surface->isColor = isColor ? 1 : 0;
    return surface;
}

void GfxDeviceMetal::DeallocRenderSurface(RenderSurface* surface)
{
    delete static_cast<RenderSurfaceMetal*>(surface);
}

void GfxDeviceMetal::AliasRenderSurface(RenderSurface* destination, const RenderSurface* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    *static_cast<RenderSurfaceMetal*>(destination) = *static_cast<const RenderSurfaceMetal*>(source);
}

bool GfxDeviceMetal::CreateColorSurfacePlatform(RenderSurface* surface, int32_t format)
{
    RenderSurfaceMetal* s = Surface(surface);
    // The depth and shadow-map formats (1 and 3) draw into their depth surface only: their colour surface
    // has no texture and no attachment.
    if (format == 1 || format == 3)
        return true;
    const bool srgb = (s->flags & kSurfaceCreateSRGB) != 0;
    const uint32_t pixelFormat = MetalFormatForRenderTextureFormat(format, srgb);
    if (pixelFormat == 0)
        return false;
    if ((s->flags & kSurfaceCreateMipmap) != 0)
        s->flags |= kMetalSurfaceMipmapped;
    if ((s->flags & kSurfaceCreateAutoGenMips) != 0)
        s->flags |= kMetalSurfaceAutoMipmaps;
    const uint32_t type = s->dimension == 4   ? mtl::kTextureTypeCube
                          : s->dimension == 3 ? mtl::kTextureType3D
                          : s->dimension == 5 ? mtl::kTextureType2DArray
                                              : mtl::kTextureType2D;
    const int32_t slices = s->dimension == 3 || s->dimension == 5 ? std::max(1, s->samples) : 1;
    int32_t mips = 1;
    if ((s->flags & kSurfaceCreateMipmap) != 0)
        for (int32_t v = std::max(s->width, s->height); v > 1; v >>= 1)
            ++mips;
    const uint32_t usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
    const int32_t samples = type == mtl::kTextureType2D ? std::max(1, s->samples) : 1;
    if (samples > 1)
    {
        s->mainTexture = mtl::Ref<mtl::Texture>::Adopt(NewTexture(mtl::kTextureType2DMultisample, pixelFormat,
                                                                  s->width, s->height, 1, 1, samples, usage));
        s->auxTexture = mtl::Ref<mtl::Texture>::Adopt(
            NewTexture(mtl::kTextureType2D, pixelFormat, s->width, s->height, 1, mips, 1, usage));
    }
    else
        s->mainTexture = mtl::Ref<mtl::Texture>::Adopt(
            NewTexture(type, pixelFormat, s->width, s->height, slices, mips, 1, usage));
    if (!s->mainTexture)
        return false;
    // The texture ID samples the single-sample texture.
    if (s->textureID.IsValid())
        m_Textures.Register(s->textureID, samples > 1 ? s->auxTexture.Get() : s->mainTexture.Get());
    return true;
}

bool GfxDeviceMetal::CreateDepthSurfacePlatform(RenderSurface* surface, int32_t depthFormat)
{
    RenderSurfaceMetal* s = Surface(surface);
    s->depthFormatKind = depthFormat;
    if (depthFormat == 0)
        return true; // a surface without depth storage
    const int32_t samples = std::max(1, s->samples);
    const uint32_t type = samples > 1 ? mtl::kTextureType2DMultisample : mtl::kTextureType2D;
    const uint32_t usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
    // Depth with stencil is one packed texture, which serves as both attachments: the layer's GL makes no
    // complete target of separate depth and stencil textures.
    s->mainTexture = mtl::Ref<mtl::Texture>::Adopt(
        NewTexture(type, depthFormat == 2 ? kMetalPackedDepthStencilFormat : kMetalDepthPixelFormat, s->width,
                   s->height, 1, 1, samples, usage));
    if (depthFormat == 2)
        s->auxTexture = s->mainTexture;
    if (!s->mainTexture)
        return false;
    if (s->textureID.IsValid() && samples == 1)
        m_Textures.Register(s->textureID, s->mainTexture.Get());
    s->sampleDepthTexture.Reset();
    s->sampleStencilTexture.Reset();
    if (samples > 1 && s->SingleSample())
        CreateSeparateDepthTextures(*s);
    return true;
}

void GfxDeviceMetal::CreateSeparateDepthTextures(RenderSurfaceMetal& surface)
{
    const int32_t kind = surface.depthFormatKind != 0 ? surface.depthFormatKind : 2;
    const uint32_t usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
    // Depth with stencil is one packed texture here too: it serves as both separate attachments.
    surface.sampleDepthTexture = mtl::Ref<mtl::Texture>::Adopt(
        NewTexture(mtl::kTextureType2D, kind == 2 ? kMetalPackedDepthStencilFormat : kMetalDepthPixelFormat,
                   surface.width, surface.height, 1, 1, 1, usage));
    if (kind == 2)
        surface.sampleStencilTexture = surface.sampleDepthTexture;
}

void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurface* surface)
{
    RenderSurfaceMetal* s = Surface(surface);
    // A surface that is current goes: the back buffer becomes current again.
    const RenderTargetSetup& setup = m_Passes.Setup();
    bool current = setup.depth == surface;
    for (int32_t i = 0; i < setup.colorCount; ++i)
        current = current || setup.color[i] == surface;
    if (current)
        m_Passes.EndRenderPass(m_CommandContext);
    if (s->textureID.IsValid() && s->ownsTexture)
        m_Textures.Unregister(s->textureID);
    s->mainTexture.Reset();
    s->auxTexture.Reset();
    s->sampleDepthTexture.Reset();
    s->sampleStencilTexture.Reset();
}

void GfxDeviceMetal::SetSurfaceFlags(RenderSurface* surface, int32_t a, int32_t)
{
    if (surface != nullptr)
        Surface(surface)->metalFlags = uint8_t(a);
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurface* source, RenderSurface* destination)
{
    RenderSurfaceMetal* s = Surface(source);
    RenderSurfaceMetal* d = Surface(destination);
    if (s == nullptr || d == nullptr || !s->mainTexture || !d->mainTexture)
        return;
    // A multisampled source resolves in a pass of its own; a single-sampled one is copied.
    EndRenderPass();
    mtl::CommandBuffer* buffer = m_CommandContext.GetCurrentCommandBuffer();
    if (buffer == nullptr)
        return;
    if (s->mainTexture->sampleCount() > 1)
    {
        mtl::Ref<mtl::RenderPassDescriptor> pass =
            mtl::Ref<mtl::RenderPassDescriptor>::Adopt(new mtl::RenderPassDescriptor());
        mtl::RenderPassColorAttachmentDescriptor* a = pass->colorAttachment(0);
        a->setTexture(s->mainTexture.Get());
        a->setLoadAction(mtl::kLoadActionLoad);
        a->setResolveTexture(d->mainTexture.Get());
        a->setStoreAction(mtl::kStoreActionMultisampleResolve);
        if (mtl::RenderCommandEncoder* e = buffer->renderCommandEncoderWithDescriptor(pass.Get()))
            e->endEncoding();
        return;
    }
    BlitSurfaceTexture(*buffer, *s, *d);
}

// Copies the depth of the bound targets into `destination`'s texture (a depth render texture), in a blit
// encoder of its own; the source surface is not read.
void GfxDeviceMetal::CopyRenderSurface(RenderSurface*, RenderSurface* destination)
{
    RenderSurfaceMetal* s = Surface(GetActiveRenderDepthSurface());
    RenderSurfaceMetal* d = Surface(destination);
    if (s == nullptr || d == nullptr || !s->mainTexture || !d->mainTexture)
        return;
    EndRenderPass();
    mtl::CommandBuffer* buffer = m_CommandContext.GetCurrentCommandBuffer();
    if (buffer == nullptr)
        return;
    BlitSurfaceTexture(*buffer, *s, *d);
}

void GfxDeviceMetal::DiscardContents(RenderSurface*& surface)
{
    if (surface != nullptr)
        surface->loadAction = 2;
}

// ---- read-back ------------------------------------------------------------------------------------------

bool GfxDeviceMetal::ReadSurface(RenderSurfaceMetal& surface, int32_t x, int32_t y, int32_t width,
                                 int32_t height, uint8_t* rgba32)
{
    mtl::Texture* texture =
        surface.samples >= 2 && surface.auxTexture ? surface.auxTexture.Get() : surface.mainTexture.Get();
    if (texture == nullptr || rgba32 == nullptr)
        return false;
    // What was recorded reaches the GPU first; a fresh command buffer continues the frame, whose pass
    // then loads what is there.
    const RenderTargetSetup setup = m_Passes.Setup();
    EndRenderPass();
    m_CommandContext.CommitCommandBuffer(false);
    AcquireCommandBuffer();
    RenderTargetSetup again = setup;
    for (int32_t i = 0; i < again.colorCount; ++i)
        again.colorLoadAction[i] = 0;
    again.depthLoadAction = 0;
    m_Passes.SetRenderTargets(m_CommandContext, again);
    InvalidateEncoderState();
    return ReadMetalRegionRGBA8(*texture, x, y, width, height, rgba32);
}

bool GfxDeviceMetal::ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    RenderSurfaceMetal* color = Surface(GetActiveRenderColorSurface(0));
    return color != nullptr && ReadSurface(*color, x, y, width, height, rgba32);
}

bool GfxDeviceMetal::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    return ReadSurface(m_BackBufferColor, x, y, width, height, rgba32);
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurface* color, RenderSurface*, int32_t x, int32_t y,
                                           int32_t width, int32_t height)
{
    RenderSurfaceMetal* d = Surface(color);
    RenderSurfaceMetal* s = Surface(GetActiveRenderColorSurface(0));
    if (d == nullptr || s == nullptr || !d->mainTexture || !s->mainTexture || width <= 0 || height <= 0)
        return;
    const RenderTargetSetup setup = m_Passes.Setup();
    EndRenderPass();
    mtl::CommandBuffer* buffer = m_CommandContext.GetCurrentCommandBuffer();
    mtl::Texture* source = s->samples >= 2 && s->auxTexture ? s->auxTexture.Get() : s->mainTexture.Get();
    // The rectangle counts from the bottom row; flipped (top-first) textures take it from the top.
    const int32_t sy = s->flipped ? int32_t(source->height()) - y - height : y;
    if (source->pixelFormat() != d->mainTexture->pixelFormat())
    {
        // A texture copy joins equal formats only: the rectangle is read back, converted and written.
        m_CommandContext.CommitCommandBuffer(false);
        AcquireCommandBuffer();
        GrabConverted(*source, uint32_t(std::max(0, x)), uint32_t(std::max(0, sy)), width, height,
                      *d->mainTexture);
    }
    else if (buffer != nullptr)
        if (mtl::BlitCommandEncoder* blit = buffer->blitCommandEncoder())
        {
            blit->copyFromTexture(
                source, 0, 0, mtl::Origin{uint32_t(std::max(0, x)), uint32_t(std::max(0, sy)), 0},
                mtl::Size{uint32_t(width), uint32_t(height), 1}, d->mainTexture.Get(), 0, 0, mtl::Origin{});
            blit->endEncoding();
        }
    RenderTargetSetup again = setup;
    for (int32_t i = 0; i < again.colorCount; ++i)
        again.colorLoadAction[i] = 0;
    again.depthLoadAction = 0;
    m_Passes.SetRenderTargets(m_CommandContext, again);
    InvalidateEncoderState();
}
