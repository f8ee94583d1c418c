// The device's frames and contexts: begin, end and present (with the presented frame kept for readback),
// thread ownership, the active context, resources reloaded, and the dynamic vertex buffers per frame.
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/shaders/ShaderPropertyLookup.h"
#include "engine/shaders/ShaderRuntime.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/OwnedBuffer.h"
#include "engine/gfx/GenericDynamicVBO.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/gfx/TexturePixelHooks.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"
#include "platform/gles/EAGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

bool GfxDeviceGLES::IsThreadSafe() const
{
    return true;
}

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    m_BackBufferHoldsPresentedFrame = false;
    FB().ActivateSetKind(0, true);
    m_ActiveTargets = RenderTargetSetup();
    m_ActiveTargets.colorCount = 1;
    m_ActiveTargets.color[0] = GetBackBufferColorSurface();
    m_ActiveTargets.depth = GetBackBufferDepthSurface();
    m_Viewport = RectInt{0, 0, m_BackBufferWidth, m_BackBufferHeight};
    const GfxDeviceGLESOptions& options = GetGfxDeviceGLESOptions();
    m_Api.LeaveOutDrawsInto(options.frameDrawn != nullptr && !options.frameDrawn(options.presentedFrameUser),
                            FB().DefaultFramebuffer());
}

void GfxDeviceGLES::EndFrame()
{
    if (GetDeviceCapsGLES().hasInvalidateFramebuffer && FB().BoundFramebuffer() == FB().DefaultFramebuffer())
        FB().DiscardBackBufferDepth();
    BufferManagerGLES::Get().EndFrame();
    m_VertexDeclarationCache.FlushPendingVertexDeclarations();
    m_Api.LeaveOutDrawsInto(false, 0);
    m_InsideFrame = false;
}

namespace
{
// GL reads rows bottom first; the sinks take them top first.
void FlipRows(uint8_t* pixels, size_t rowBytes, int32_t rows)
{
    std::vector<uint8_t> row(rowBytes);
    for (int32_t y = 0; y < rows / 2; ++y)
    {
        uint8_t* a = pixels + rowBytes * (size_t)y;
        uint8_t* b = pixels + rowBytes * (size_t)(rows - 1 - y);
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}
} // namespace

void GfxDeviceGLES::PresentFrame()
{
    ++m_PresentedFrames;
    // The frame sink reads the back buffer before the shell shows it.
    auto handToSink = [this]
    {
        if (GetGfxDeviceGLESOptions().presentedFrame == nullptr)
            return;
        const PresentedFramePixels pixels = GetGfxDeviceGLESOptions().presentedFramePixels != nullptr
                                                ? GetGfxDeviceGLESOptions().presentedFramePixels(GetGfxDeviceGLESOptions().presentedFrameUser)
                                                : PresentedFramePixels::kWhole;
        if (pixels == PresentedFramePixels::kNone)
        {
            GetGfxDeviceGLESOptions().presentedFrame(nullptr, m_BackBufferWidth, m_BackBufferHeight,
                                     GetGfxDeviceGLESOptions().presentedFrameUser);
            return;
        }
        const size_t rowBytes = static_cast<size_t>(m_BackBufferWidth) * 4;
        m_FramePixels.resize(rowBytes * static_cast<size_t>(m_BackBufferHeight));
        if (!ReadPixelsOfFramebuffer(m_BackBufferFramebuffer, 0, 0, m_BackBufferWidth, m_BackBufferHeight,
                                     m_FramePixels.data()))
            return;
        FlipRows(m_FramePixels.data(), rowBytes, m_BackBufferHeight);
        GetGfxDeviceGLESOptions().presentedFrame(m_FramePixels.data(), m_BackBufferWidth, m_BackBufferHeight,
                                 GetGfxDeviceGLESOptions().presentedFrameUser);
    };
    handToSink();
    if (GetGfxDeviceGLESOptions().shellPresent != nullptr)
        GetGfxDeviceGLESOptions().shellPresent();
    m_BackBufferHoldsPresentedFrame = true;
}

bool GfxDeviceGLES::ReadPresentedFrame(int32_t x, int32_t y, int32_t width, int32_t height,
                                       uint8_t* rgbaTopFirst)
{
    if (!m_BackBufferHoldsPresentedFrame || rgbaTopFirst == nullptr || width <= 0 || height <= 0 || x < 0 ||
        y < 0 || x > m_BackBufferWidth - width || y > m_BackBufferHeight - height)
        return false;
    if (!ReadPixelsOfFramebuffer(m_BackBufferFramebuffer, x, m_BackBufferHeight - y - height, width, height,
                                 rgbaTopFirst))
        return false;
    FlipRows(rgbaTopFirst, static_cast<size_t>(width) * 4, height);
    return true;
}

bool GfxDeviceGLES::IsValidState()
{
    return true;
}

bool GfxDeviceGLES::HandleInvalidState()
{
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FlushCommands()
{
    m_Api.Submit(0);
}

void GfxDeviceGLES::FinishRendering()
{
    m_Api.Submit(1);
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    if (m_MasterContext != nullptr)
        gles::EAGLContext::SetCurrentContext(m_MasterContext);
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    m_Api.Submit(0);
    gles::EAGLContext::SetCurrentContext(nullptr);
}

void GfxDeviceGLES::SetActiveContext(const void* savedState)
{
    void* key = const_cast<void*>(savedState);
    // Handle 1 names the master context; before any state exists it is made under the current context.
    if (key == reinterpret_cast<void*>(1) && m_Contexts.Size() == 0)
        key = gles::EAGLContext::CurrentContext();
    if (key == nullptr)
        return;
    m_Contexts.ActivateContext(m_Api, key);
    m_Surfaces.GenerateListedMipmaps();
    if (m_Initialised)
        ResetStateCache();
    FB().BindSet(0);
}

void GfxDeviceGLES::ReloadResources()
{
    // A reload runs in the context the device renders with from now on: a shell that lost its context made a
    // new one current before asking (a context the device made itself stays its own).
    if (m_OwnedContext == nullptr)
        if (gles::EAGLContext* current = gles::EAGLContext::CurrentContext())
            m_MasterContext = current;
    // The objects made in the context the device had are forgotten, not deleted: in the context current now
    // their names may belong to objects made since. What is needed again is made on its next use.
    m_Api.SetForgetNames(true);
    // The uniform blocks are declared again by the next programs applied.
    m_ConstantBuffers.Forget();
    // The dynamic vertex buffer first, so that its buffers are in the pool when the pool is emptied.
    ReleaseDynamicVBO();
    BufferManagerGLES::Get().ForgetAll();
    ReleaseSkinPrograms(true);
    // The framebuffers before the engine's reload: a render texture released with its framebuffers still
    // cached would have them stripped, which binds names that may no longer be the device's.
    m_Contexts.ForgetAllFramebuffers();
    // Textures unloaded and uploaded again, shaders, render textures released (made again on their next use).
    CallGfxResourceReloadHook();
    m_Api.SetForgetNames(false);
    InvalidateState();
}

void GfxDeviceGLES::OnDeviceCreated() {}

void* GfxDeviceGLES::GetDefaultFramebuffer()
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(FB().DefaultFramebuffer()));
}

void GfxDeviceGLES::SetLineSmoothing(bool enable)
{
    if (!IsLevelDesktopCore(m_Level))
        return;
    if (enable)
        m_Api.Enable(kCapLineSmooth);
    else
        m_Api.Disable(kCapLineSmooth);
}

void GfxDeviceGLES::AdvanceDynamicVBOFrame(uint16_t value)
{
    GfxDevice::AdvanceDynamicVBOFrame(value);
    // The ended frame's chunks are gone with their records: the shared buffers that held them are recycled.
    BufferManagerGLES::Get().EndStreamFrame();
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // Chunks share large buffers only where the caps allow it; the caps set-up of this back end clears the
    // flag, so every chunk gets a buffer of its own (mode 1).
    if (GetGraphicsCaps().hasDynamicVBOSubAllocation)
        return new GenericDynamicVBO(*this, 2, 1048576, 65536);
    return new GenericDynamicVBO(*this, 1, 0, 0);
}

void* GfxDeviceGLES::GetCurrentMemoryUsage()
{
    return nullptr;
}
