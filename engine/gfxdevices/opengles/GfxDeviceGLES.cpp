// The OpenGL ES device's lifetime: its installation and options, creation on a context level, the back
// buffer and the release of everything it made. The device's other parts: GfxDeviceStatesGLES.cpp
// (state objects), GfxDeviceFramesGLES.cpp (frames and contexts), GfxDeviceProgramsGLES.cpp,
// GfxDeviceDrawingGLES.cpp (matrices, buffers and draws), GfxDeviceSurfacesGLES.cpp (render surfaces
// and readback) and GfxDeviceTexturesGLES.cpp.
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
#include "engine/gfxdevices/opengles/GfxDeviceSurfacesGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"
#include "platform/gles/EAGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace
{
// One set of host callbacks shared by the whole process. It has to be filled before a device is
// made, since Init asks it for the context and CreateBackBuffer for the size and the shell's
// framebuffer. A callback left null is skipped, and the device then uses its own default.
GfxDeviceGLESOptions g_Options;
// The level the device was asked for (read by the layer's level-dependent code through the capabilities).
int32_t g_RequestedLevel = 0;

GfxDevice* MakeDeviceGLES(int32_t, uint32_t level)
{
    auto* device = new GfxDeviceGLES();
    if (!device->Init(static_cast<int32_t>(level)))
    {
        // Init sets m_Initialised near its successful end, so deleting a failed device takes the
        // destructor's short path and does not release GL objects that were never made.
        delete device;
        return nullptr;
    }
    return device;
}

// Programs can be made only between Init, which sets the current function table, and the
// destructor, which clears it. Outside that span the result is null and callers must expect it.
GpuProgram* MakeGlslProgram(int32_t programType, GpuProgramSource source, GpuProgramParameters& parameters)
{
    FunctionTableGLES* table = GetCurrentFunctionTableGLES();
    if (table == nullptr)
        return nullptr;
    return new GlslGpuProgramGLES(*table, programType, source, parameters);
}

} // namespace

void SetGfxDeviceGLESOptions(const GfxDeviceGLESOptions& options)
{
    // The struct is copied, so the caller's own may go away, but the functions and user pointers
    // in it must stay valid for as long as a device can call them.
    g_Options = options;
}

const GfxDeviceGLESOptions& GetGfxDeviceGLESOptions()
{
    return g_Options;
}

// Registers the makers and creates no device: the context is made or adopted later, when the
// device maker runs Init. Options can therefore still be set after this call.
void InstallGfxDeviceGLES()
{
    SetGfxDeviceMakerGLES(&MakeDeviceGLES);
    SetGpuProgramMaker(GpuProgramFamily::kGlsl, &MakeGlslProgram);
    InstallGpuProgramServices();
}

GfxDeviceGLES::GfxDeviceGLES() : m_Surfaces(m_Api, m_LayerState), m_Contexts(m_Surfaces)
{
    // A provisional type. Init replaces it when the level falls into one of the ranges it tests,
    // and a level outside them keeps this one.
    m_Renderer = kGfxRendererOpenGLES3x;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    if (!m_Initialised)
    {
        if (m_OwnedContext)
            gles::EAGLContext::SetCurrentContext(nullptr);
        return;
    }
    // The GL names below belong to the master context, so it must be current on this thread before
    // they are deleted.
    AcquireThreadOwnership();
    // Plugins hear of the shutdown while the context and the device's resources still exist, so
    // they can release their own.
    SendGfxDeviceEvent(GetRenderer(), kPluginGfxDeviceEventShutdown);
    // This comes well before BufferManagerGLES::Shutdown, so that the buffers it gives back are in
    // the pool when the pool goes.
    ReleaseDynamicVBO();
    ReleaseDefaultVertexBuffers();
    for (auto& [id, record] : m_Textures)
    {
        uint32_t name = record.glName;
        m_Api.DeleteTexture(name);
        m_Surfaces.EraseTexture(id);
    }
    // The map is emptied after the loop, not during it, which keeps the iteration valid.
    m_Textures.clear();
    ReleaseComputeResources();
    ReleaseSkinPrograms(false);
    ReleaseBackBuffer();
    m_VertexDeclarationCache.ClearVertexDeclarations();
    m_Contexts.ReleaseAllContexts();
    m_ConstantBuffers.Clear();
    BufferManagerGLES::Shutdown();
    // A zero entry is a sampler that was never created.
    for (uint32_t& sampler : m_LayerState.fixedSamplers)
        if (sampler != 0)
            m_Api.DeleteSampler(sampler);
    m_Api.Submit(1);
    // Another device may have installed its table since, and that one must stay in place.
    if (GetCurrentFunctionTableGLES() == &m_Api)
        SetCurrentFunctionTableGLES(nullptr);
    // The context goes after the last GL call, and it is made non-current before it is destroyed.
    // A context supplied by the shell is neither owned nor released here.
    if (m_OwnedContext)
    {
        gles::EAGLContext::SetCurrentContext(nullptr);
        m_OwnedContext.reset();
    }
    // The back buffer's surface records are this device's own.
    DeallocRenderSurface(GetBackBufferColorSurface());
    DeallocRenderSurface(GetBackBufferDepthSurface());
}

FramebufferStateGLES& GfxDeviceGLES::FB()
{
    // There is no null check: a context state must be active first, which Init arranges by calling
    // SetActiveContext before CreateBackBuffer.
    return *m_Contexts.CurrentFramebufferState();
}

// Brings the device up in dependency order: a current context, then the function table and
// capabilities, then the framebuffer state and back buffer, then the state objects. It returns
// false when no context is current after the first step.
bool GfxDeviceGLES::Init(int32_t level)
{
    // 1. and 2.: the master context. The shell gives none here, so the device makes one of the API the level
    // asks for; an existing current context (a test's) is used as it is.
    g_RequestedLevel = level;
    gles::EAGLContext* shellContext =
        g_Options.masterContext != nullptr ? g_Options.masterContext() : nullptr;
    if (shellContext != nullptr)
        m_MasterContext = gles::EAGLContext::SetCurrentContext(shellContext) ? shellContext : nullptr;
    else if (gles::EAGLContext::CurrentContext() == nullptr)
    {
        // Level ES 2.0 gets an ES 2 context and any other level an ES 3 one. Holding it in
        // m_OwnedContext is what tells the destructor to destroy it.
        m_OwnedContext =
            gles::EAGLContext::Create(level == kContextLevelES20 ? gles::kAPIOpenGLES2 : gles::kAPIOpenGLES3);
        if (m_OwnedContext)
            gles::EAGLContext::SetCurrentContext(m_OwnedContext.get());
        m_MasterContext = m_OwnedContext.get();
    }
    else
        m_MasterContext = gles::EAGLContext::CurrentContext();
    // The test asks for the context that is really current, so it catches a failed creation as
    // well as a failed switch.
    if (gles::EAGLContext::CurrentContext() == nullptr)
    {
        LogConsolePrintf("OPENGL LOG: no OpenGL ES context could be made current: %s\n",
                         gles::LastError().c_str());
        m_OwnedContext.reset();
        return false;
    }
    // 4. The device type.
    if (level == kContextLevelES20)
        m_Renderer = kGfxRendererOpenGLES20;
    else if (level >= 2 && level <= 4)
        m_Renderer = kGfxRendererOpenGLES3x;
    else if (level >= 6 && level <= 13)
        m_Renderer = kGfxRendererOpenGLESFurther;
    // 6. The function table, capabilities, translation tables and render-texture formats.
    SetCapsDetectionGLES(&DetectCapsGLES, &DetectRenderTextureFormatsGLES);
    ContextLevelGLES contextLevel = static_cast<ContextLevelGLES>(level);
    m_Api.Init(contextLevel);
    // Tables made later (a test's, with capabilities filled by hand) detect nothing unless asked again.
    SetCapsDetectionGLES(nullptr, nullptr);
    // The level is taken after m_Api.Init, which may have clamped it; later choices, such as how
    // depth is attached, must use m_Level and not the requested level.
    m_Level = contextLevel;
    m_Api.SetDeviceState(&m_LayerState);
    // From here on MakeGlslProgram finds a table and can build programs.
    SetCurrentFunctionTableGLES(&m_Api);
    // The clamped level may give another device type.
    if (m_Level == kContextLevelES20)
        m_Renderer = kGfxRendererOpenGLES20;
    else if (m_Level >= 2 && m_Level <= 4)
        m_Renderer = kGfxRendererOpenGLES3x;
    // 8. The master context's framebuffer state, with the back buffer the device renders to.
    SetActiveContext(reinterpret_cast<const void*>(1));
    // This needs the framebuffer state activated just above, because it calls FB().
    CreateBackBuffer();
    // 9. and 10.
    m_Api.InsertDebugMarker("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    const DeviceCapsGLES& caps = GetDeviceCapsGLES();
    const bool es = m_Level >= 1 && m_Level <= 4;
    LogConsolePrintf(
        "OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
        es ? " ES " : "", caps.majorVersion, caps.minorVersion, RendererSuffix(m_Level),
        static_cast<int32_t>(reinterpret_cast<intptr_t>(gles::EAGLContext::CurrentContext())));
    // 11. and 12.
    m_DefaultDepth = static_cast<const DepthStateObjGLES*>(CreateDepthState(GfxDepthState{0, 0}));
    m_NoColorWrite =
        static_cast<const BlendStateObjGLES*>(CreateBlendState(GfxBlendState{0, 1, 0, 1, 0, 0, 0, 0}));
    InvalidateState();
    // 13. and 14.
    SetGlobalDepthBias(0.0f, 0.0f);
    // A platform that turns the program-binary cache on gets it in the user's cache folder for this driver.
    if (caps.useProgramBinaryCache)
        UseUserProgramBinaryCacheGLES(m_Api);
    // Set this late, the flag makes SetActiveContext skip ResetStateCache during Init. It also
    // switches the destructor to the full release.
    m_Initialised = true;
    SendGfxDeviceEvent(GetRenderer(), kPluginGfxDeviceEventInitialize);
    return true;
}

// Adopts the shell's framebuffer when the shell offers one, and otherwise builds one from two
// renderbuffers. Either way the names and size end up in the same fields and surface records, so
// the rest of the device need not know which it was.
void GfxDeviceGLES::CreateBackBuffer()
{
    int32_t width = 64, height = 64;
    if (g_Options.backBufferSize != nullptr)
        g_Options.backBufferSize(&width, &height);
    // One bad dimension resets both: 0 by 480 becomes 64 by 64.
    if (width <= 0 || height <= 0)
        width = height = 64;
    // The shell may change width and height through the pointers, so the fields are filled after
    // this call. Without the callback the test stops at once and the device makes its own buffer.
    m_BackBufferFromShell = g_Options.shellBackBuffer != nullptr &&
                            g_Options.shellBackBuffer(&m_BackBufferFramebuffer, &m_BackBufferColor,
                                                      &m_BackBufferDepth, &width, &height);
    m_BackBufferWidth = width;
    m_BackBufferHeight = height;
    // A new buffer holds no presented frame, so ReadPresentedFrame refuses until PresentFrame has
    // run.
    m_BackBufferHoldsPresentedFrame = false;
    if (!m_BackBufferFromShell)
    {
        m_BackBufferFramebuffer = m_Api.GenFramebuffer();
        m_BackBufferColor = m_Api.CreateRenderbuffer(1, kRowRGBA8, width, height);
        m_BackBufferDepth = m_Api.CreateRenderbuffer(1, kRowDepth24Stencil8, width, height);
        m_Api.BindFramebuffer(0, m_BackBufferFramebuffer);
        m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                        m_BackBufferColor);
        // Core ES 2 has no combined attachment point, so the one packed renderbuffer is attached
        // twice, as depth and as stencil.
        if (m_Level == kContextLevelES20)
        {
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                            m_BackBufferDepth);
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                            m_BackBufferDepth);
        }
        else
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                            m_BackBufferDepth);
        m_Api.CheckFramebuffer(m_BackBufferFramebuffer, true);
    }

    SurfaceRecordGLES color, depth;
    color.width = depth.width = width;
    color.height = depth.height = height;
    color.samples = depth.samples = 1;
    color.dimension = depth.dimension = 2;
    color.isColor = 1;
    color.gl.width = depth.gl.width = width;
    color.gl.height = depth.gl.height = height;
    color.gl.colorFlag = 1;
    color.gl.renderbuffer = m_BackBufferColor;
    color.gl.formatRow = kRowRGBA8;
    depth.gl.renderbuffer = m_BackBufferDepth;
    depth.gl.formatRow = kRowDepth24Stencil8;
    depth.gl.stencilFlag = 1;
    // The layer gets the GL side of the records and the framebuffer name first, and kind 0, which
    // BeginFrame also activates, is then bound with them.
    FB().SetBackBufferSurfaces(color.gl, depth.gl, m_BackBufferFramebuffer);
    SetBackBufferColorDepthSurface(&color, &depth);
    FB().ActivateSetKind(0);
    FB().BindSet(0);
    m_ActiveTargets = RenderTargetSetup();
    m_ActiveTargets.colorCount = 1;
    // The targets refer to the device's own surface records, not to the local color and depth,
    // which end with this method.
    m_ActiveTargets.color[0] = GetBackBufferColorSurface();
    m_ActiveTargets.depth = GetBackBufferDepthSurface();
    m_Viewport = RectInt{0, 0, width, height};
    m_Scissor = m_Viewport;
    GetFrameStats().SetScreenParams(width, height, 4, 4, 4, 0);
}

void GfxDeviceGLES::ReleaseBackBuffer()
{
    m_Api.BindFramebuffer(0, 0);
    if (m_BackBufferFromShell)
    {
        // The shell owns these objects, so their names are forgotten and not deleted.
        m_BackBufferFramebuffer = m_BackBufferColor = m_BackBufferDepth = 0;
        return;
    }
    // The framebuffer goes before the renderbuffers attached to it. A zero name was never created
    // and is skipped.
    if (m_BackBufferFramebuffer != 0)
        m_Api.DeleteFramebuffer(m_BackBufferFramebuffer, 0);
    if (m_BackBufferColor != 0)
        m_Api.DeleteRenderbuffer(m_BackBufferColor);
    if (m_BackBufferDepth != 0)
        m_Api.DeleteRenderbuffer(m_BackBufferDepth);
    // Zeroed names make a second call harmless: it finds nothing left to delete.
    m_BackBufferFramebuffer = m_BackBufferColor = m_BackBufferDepth = 0;
}
