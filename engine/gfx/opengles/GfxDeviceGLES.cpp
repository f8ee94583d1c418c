/*
 * Implements the graphics device on OpenGL ES: it holds the context, the function table, the back
 * buffer and the records that tie engine textures and surfaces to GL names. Pipeline states become
 * cached objects that are applied as differences against the current one, so code that changes GL
 * state behind the cache has to end in InvalidateState or mark the framebuffer state dirty. Target
 * and matrix changes are noted when they are set, and BeforeDrawCall settles what is still due in
 * a fixed order. Whole textures of every shape pass through UploadLevels, which also converts
 * formats the context cannot take. Init has to succeed before the rest is used.
 */
#include "engine/gfx/opengles/GfxDeviceGLES.h"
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
#include "engine/gfx/opengles/BuffersGLES.h"
#include "engine/gfx/opengles/CapsGLES.h"
#include "engine/gfx/opengles/GlslGpuProgramGLES.h"
#include "engine/gfx/opengles/TranslateGLES.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "platform/gles/EAGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace
{
// Hooks of the shell, shared by the whole process. Init asks them for the context and the back
// buffer, so those have to be set before a device is made; the presenting hooks are looked up
// again at every present.
GfxDeviceGLESOptions g_Options;
// The level the device was asked for (read by the layer's level-dependent code through the capabilities).
int32_t g_RequestedLevel = 0;

// Row numbers of the layer's format table, the same kind of number that formatRow holds in the
// surface and texture records. They are not GL enums and cannot be passed to GL directly.
constexpr int32_t kRowRGBA8 = 3;
constexpr int32_t kRowDepth24Stencil8 = 31;

// The key is the raw bytes of the description, so a Desc has to be trivially copyable. Two
// descriptions share a key when every byte agrees: 0.0f and -0.0f in one field, or different
// padding, give two objects, which costs a duplicate but cannot return a wrong match.
template <class Desc> std::vector<uint8_t> KeyBytes(const Desc& desc)
{
    std::vector<uint8_t> bytes(sizeof(Desc));
    std::memcpy(bytes.data(), &desc, sizeof(Desc));
    return bytes;
}

// Uses the level and ignores the first argument. When Init fails, the delete is cheap:
// m_Initialised is still false, so the destructor takes its short path and touches no GL object.
GfxDevice* MakeDeviceGLES(int32_t, uint32_t level)
{
    auto* device = new GfxDeviceGLES();
    if (!device->Init(static_cast<int32_t>(level)))
    {
        delete device;
        return nullptr;
    }
    return device;
}

// Makes a program without a device at hand, on whichever function table is current. It gives null
// while no table is installed, as after the destruction of the device that owned it.
GpuProgram* MakeGlslProgram(int32_t programType, GpuProgramSource source, GpuProgramParameters& parameters)
{
    FunctionTableGLES* table = GetCurrentFunctionTableGLES();
    if (table == nullptr)
        return nullptr;
    return new GlslGpuProgramGLES(*table, programType, source, parameters);
}

// An unchecked downcast: a surface passed to it must have been made as a SurfaceRecordGLES, as
// AllocRenderSurface does.
SurfaceRecordGLES* Record(RenderSurface* surface)
{
    return static_cast<SurfaceRecordGLES*>(surface);
}
const SurfaceRecordGLES* Record(const RenderSurface* surface)
{
    return static_cast<const SurfaceRecordGLES*>(surface);
}
} // namespace

// Source times one plus destination times zero leaves the source as it is, for colour and for
// alpha, so ApplyBlend can switch GL blending off for such a state.
bool BlendStateObjGLES::BlendingOff() const
{
    return glFactors[0] == GL_ONE && glFactors[1] == GL_ZERO && glFactors[2] == GL_ONE &&
           glFactors[3] == GL_ZERO;
}

void SetGfxDeviceGLESOptions(const GfxDeviceGLESOptions& options)
{
    g_Options = options;
}

const GfxDeviceGLESOptions& GetGfxDeviceGLESOptions()
{
    return g_Options;
}

// Hooks the two makers above into the engine. No device exists yet after this; one is made when
// the installed maker is called with a level.
void InstallGfxDeviceGLES()
{
    SetGfxDeviceMakerGLES(&MakeDeviceGLES);
    SetGpuProgramMaker(GpuProgramFamily::kGlsl, &MakeGlslProgram);
    InstallGpuProgramServices();
}

// Looks a description up by its bytes and makes the object on a miss. A new object holds nothing
// but its source state, and `created` tells the caller to fill in the GL values, which therefore
// happens once per description. The objects sit behind unique pointers, so the raw pointers handed
// out stay good when the map grows, and the setters can compare states by address.
template <class Obj, class Desc>
Obj* GfxDeviceGLES::StateSet<Obj, Desc>::Find(const Desc& desc, bool* created)
{
    auto key = KeyBytes(desc);
    auto it = objects.find(key);
    if (it != objects.end())
    {
        *created = false;
        return it->second.get();
    }
    auto object = std::make_unique<Obj>();
    object->sourceState = desc;
    Obj* raw = object.get();
    objects.emplace(std::move(key), std::move(object));
    *created = true;
    return raw;
}

GfxDeviceGLES::GfxDeviceGLES() : m_Surfaces(m_Api, m_LayerState), m_Contexts(m_Surfaces)
{
    // A provisional type; Init replaces it with the one that fits the level.
    m_Renderer = kGfxRendererOpenGLES3x;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    // A device whose Init did not finish made no GL objects and sent no initialise event, so only
    // its context is let go.
    if (!m_Initialised)
    {
        if (m_OwnedContext)
            gles::EAGLContext::SetCurrentContext(nullptr);
        return;
    }
    // GL deletes names in the context that is current on this thread, so the master context has to
    // be current before anything below is released. The shutdown event goes out while all objects
    // still exist.
    AcquireThreadOwnership();
    SendGfxDeviceEvent(GetRenderer(), kPluginGfxDeviceEventShutdown);
    ReleaseDynamicVBO();
    ReleaseDefaultVertexBuffers();
    for (auto& [id, record] : m_Textures)
    {
        uint32_t name = record.glName;
        m_Api.DeleteTexture(name);
        m_Surfaces.EraseTexture(id);
    }
    m_Textures.clear();
    ReleaseComputeResources();
    ReleaseSkinPrograms(false);
    ReleaseBackBuffer();
    m_VertexDeclarationCache.ClearVertexDeclarations();
    m_Contexts.ReleaseAllContexts();
    m_ConstantBuffers.Clear();
    // Comes after the users of its buffers, such as the dynamic vertex buffer released above,
    // whose buffers go back into the pool.
    BufferManagerGLES::Shutdown();
    for (uint32_t& sampler : m_LayerState.fixedSamplers)
        if (sampler != 0)
            m_Api.DeleteSampler(sampler);
    m_Api.Submit(1);
    // Withdraws this device's own table and nothing else: a table that another device has
    // installed since then stays current.
    if (GetCurrentFunctionTableGLES() == &m_Api)
        SetCurrentFunctionTableGLES(nullptr);
    if (m_OwnedContext)
    {
        gles::EAGLContext::SetCurrentContext(nullptr);
        m_OwnedContext.reset();
    }
    // The back buffer's surface records are this device's own.
    DeallocRenderSurface(GetBackBufferColorSurface());
    DeallocRenderSurface(GetBackBufferDepthSurface());
}

// The state belongs to the current context, so the reference should not be kept across
// SetActiveContext. A context state has to exist already, which is why Init activates one before
// it makes the back buffer.
FramebufferStateGLES& GfxDeviceGLES::FB()
{
    return *m_Contexts.CurrentFramebufferState();
}

// The steps build on one another: a context must be current before the function table loads, the
// table settles the level, the context state must exist before the back buffer is set into it, and
// the default state objects must exist before InvalidateState applies them. False comes back in
// one case, when no context could be made current, and then nothing has been created in GL.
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
        // ES 2.0 is asked for at its own level alone; every other level starts from an ES 3
        // context. The device owns this context, so the destructor releases it, unlike one that
        // the shell gave or that was current already.
        m_OwnedContext =
            gles::EAGLContext::Create(level == kContextLevelES20 ? gles::kAPIOpenGLES2 : gles::kAPIOpenGLES3);
        if (m_OwnedContext)
            gles::EAGLContext::SetCurrentContext(m_OwnedContext.get());
        m_MasterContext = m_OwnedContext.get();
    }
    else
        m_MasterContext = gles::EAGLContext::CurrentContext();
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
    // A copy, because Init of the table may change it to what the context really offers. m_Level
    // is read back from it afterwards, while g_RequestedLevel keeps what was asked for.
    ContextLevelGLES contextLevel = static_cast<ContextLevelGLES>(level);
    m_Api.Init(contextLevel);
    // Tables made later (a test's, with capabilities filled by hand) detect nothing unless asked again.
    SetCapsDetectionGLES(nullptr, nullptr);
    m_Level = contextLevel;
    m_Api.SetDeviceState(&m_LayerState);
    SetCurrentFunctionTableGLES(&m_Api);
    // The clamped level may give another device type.
    if (m_Level == kContextLevelES20)
        m_Renderer = kGfxRendererOpenGLES20;
    else if (m_Level >= 2 && m_Level <= 4)
        m_Renderer = kGfxRendererOpenGLES3x;
    // 8. The master context's framebuffer state, with the back buffer the device renders to.
    SetActiveContext(reinterpret_cast<const void*>(1));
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
    // From here on the destructor takes its full path and SetActiveContext resets the state cache.
    // It is set before the event so that plug-ins hear of a complete device.
    m_Initialised = true;
    SendGfxDeviceEvent(GetRenderer(), kPluginGfxDeviceEventInitialize);
    return true;
}

// Takes the framebuffer the shell supplies, or else makes one with its own colour and
// depth-stencil renderbuffers. Both ways end in the same two surface records, so the rest of the
// device treats the back buffer alike and only ReleaseBackBuffer needs to know who owns the GL
// objects.
void GfxDeviceGLES::CreateBackBuffer()
{
    int32_t width = 64, height = 64;
    if (g_Options.backBufferSize != nullptr)
        g_Options.backBufferSize(&width, &height);
    // One bad side resets both: a size of 0 x 300 becomes 64 x 64, so that storage can be
    // allocated in any case.
    if (width <= 0 || height <= 0)
        width = height = 64;
    // The hook receives pointers to the size and may change it, which is why the size members are
    // set after this call and not before.
    m_BackBufferFromShell = g_Options.shellBackBuffer != nullptr &&
                            g_Options.shellBackBuffer(&m_BackBufferFramebuffer, &m_BackBufferColor,
                                                      &m_BackBufferDepth, &width, &height);
    m_BackBufferWidth = width;
    m_BackBufferHeight = height;
    m_BackBufferHoldsPresentedFrame = false;
    if (!m_BackBufferFromShell)
    {
        m_BackBufferFramebuffer = m_Api.GenFramebuffer();
        m_BackBufferColor = m_Api.CreateRenderbuffer(1, kRowRGBA8, width, height);
        m_BackBufferDepth = m_Api.CreateRenderbuffer(1, kRowDepth24Stencil8, width, height);
        m_Api.BindFramebuffer(0, m_BackBufferFramebuffer);
        m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                        m_BackBufferColor);
        // ES 2.0 has no combined attachment point for depth and stencil, so the one packed
        // renderbuffer is attached at both points separately.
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

    // Each record carries the size and the colour flag twice, once in the engine's half and once
    // in the `gl` half that the framebuffer code works with. The two halves have to agree.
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
    FB().SetBackBufferSurfaces(color.gl, depth.gl, m_BackBufferFramebuffer);
    SetBackBufferColorDepthSurface(&color, &depth);
    FB().ActivateSetKind(0);
    FB().BindSet(0);
    // Starts from an empty setup so that no slot keeps a surface of an earlier back buffer; the
    // back buffer's two surfaces are the active targets from now on.
    m_ActiveTargets = RenderTargetSetup();
    m_ActiveTargets.colorCount = 1;
    m_ActiveTargets.color[0] = GetBackBufferColorSurface();
    m_ActiveTargets.depth = GetBackBufferDepthSurface();
    m_Viewport = RectInt{0, 0, width, height};
    m_Scissor = m_Viewport;
    GetFrameStats().SetScreenParams(width, height, 4, 4, 4, 0);
}

void GfxDeviceGLES::ReleaseBackBuffer()
{
    // Unbinds first, so that the framebuffer is not the bound one while it is deleted. Objects of
    // the shell are forgotten below without a delete, because the shell owns them.
    m_Api.BindFramebuffer(0, 0);
    if (m_BackBufferFromShell)
    {
        m_BackBufferFramebuffer = m_BackBufferColor = m_BackBufferDepth = 0;
        return;
    }
    if (m_BackBufferFramebuffer != 0)
        m_Api.DeleteFramebuffer(m_BackBufferFramebuffer, 0);
    if (m_BackBufferColor != 0)
        m_Api.DeleteRenderbuffer(m_BackBufferColor);
    if (m_BackBufferDepth != 0)
        m_Api.DeleteRenderbuffer(m_BackBufferDepth);
    m_BackBufferFramebuffer = m_BackBufferColor = m_BackBufferDepth = 0;
}

// ---- state objects ----

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    bool created = false;
    BlendStateObjGLES* object = m_BlendStates.Find(state, &created);
    if (created)
    {
        // The order is colour source, colour destination, alpha source, alpha destination. It is
        // the argument order of glBlendFuncSeparate, and BlendingOff reads the same four slots.
        const uint8_t factors[4] = {state.srcBlend, state.dstBlend, state.srcBlendAlpha, state.dstBlendAlpha};
        for (int32_t i = 0; i < 4; ++i)
            object->glFactors[i] = static_cast<uint16_t>(TranslateBlendFactor(factors[i]));
        object->glOps[0] = static_cast<uint16_t>(TranslateBlendOp(state.blendOp));
        object->glOps[1] = static_cast<uint16_t>(TranslateBlendOp(state.blendOpAlpha));
        // Sorts the operations by what the context must support: bit 1 for 3 and 4, which need
        // min/max blending, and bit 2 for 21 and above, which need advanced blending. Either
        // channel sets the bit, so colour 0 with alpha 4 gives mode 1. ApplyBlend picks its GL
        // call by these bits.
        for (uint8_t op : {state.blendOp, state.blendOpAlpha})
        {
            if (op == 3 || op == 4)
                object->mode |= 1;
            if (op >= 21)
                object->mode |= 2;
        }
    }
    return object;
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    bool created = false;
    DepthStateObjGLES* object = m_DepthStates.Find(state, &created);
    if (created)
        object->glFunc = static_cast<uint16_t>(TranslateCompareFunc(state.depthFunc));
    return object;
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    bool created = false;
    StencilStateObjGLES* object = m_StencilStates.Find(state, &created);
    if (created)
    {
        // Slots 0 to 3 are the front face and 4 to 7 the back, each as function, pass, fail and
        // depth-fail. That is not GL's order: ApplyStencil hands the operations to
        // glStencilOpSeparate as fail, depth-fail, pass, so a change here has to be made there as
        // well.
        object->gl[0] = static_cast<uint16_t>(TranslateCompareFunc(state.stencilFuncFront));
        object->gl[1] = static_cast<uint16_t>(TranslateStencilOp(state.stencilPassOpFront));
        object->gl[2] = static_cast<uint16_t>(TranslateStencilOp(state.stencilFailOpFront));
        object->gl[3] = static_cast<uint16_t>(TranslateStencilOp(state.stencilZFailOpFront));
        object->gl[4] = static_cast<uint16_t>(TranslateCompareFunc(state.stencilFuncBack));
        object->gl[5] = static_cast<uint16_t>(TranslateStencilOp(state.stencilPassOpBack));
        object->gl[6] = static_cast<uint16_t>(TranslateStencilOp(state.stencilFailOpBack));
        object->gl[7] = static_cast<uint16_t>(TranslateStencilOp(state.stencilZFailOpBack));
    }
    return object;
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    // A raster state needs no translated values, as ApplyRaster works from the source state, so
    // `created` goes unread.
    bool created = false;
    return m_RasterStates.Find(state, &created);
}

size_t GfxDeviceGLES::StateObjectCount() const
{
    return m_BlendStates.objects.size() + m_DepthStates.objects.size() + m_StencilStates.objects.size() +
           m_RasterStates.objects.size();
}

// Sends what differs from the current state. With `force` there is no previous state to compare
// with, and the calls go out whatever the cache believes; ResetStateCache depends on that. Factors
// and equations are not kept up to date while blending is off, so switching it on sends both
// again.
void GfxDeviceGLES::ApplyBlend(const BlendStateObjGLES* s, bool force)
{
    const BlendStateObjGLES* previous = force ? nullptr : m_CurrentBlend;
    m_CurrentBlend = s;
    const uint8_t mask = s->sourceState.renderTargetWriteMask;
    // The mask keeps red in bit 3, green in bit 2, blue in bit 1 and alpha in bit 0: a mask of 14
    // writes the colour and leaves the alpha alone. RestoreWriteMasks unpacks it the same way.
    if (previous == nullptr || previous->sourceState.renderTargetWriteMask != mask)
        m_Api.glColorMask((mask >> 3) & 1, (mask >> 2) & 1, (mask >> 1) & 1, mask & 1);
    // A missing previous state counts as off, so the branch below enables blending and sends
    // factors and equations without reading through the null pointer.
    const bool wasOff = previous == nullptr || previous->BlendingOff();
    if (s->BlendingOff())
    {
        if (previous == nullptr || !wasOff)
            m_Api.Disable(kCapBlend);
    }
    else
    {
        if (wasOff)
            m_Api.Enable(kCapBlend);
        if (wasOff || std::memcmp(previous->glFactors, s->glFactors, sizeof(s->glFactors)) != 0)
            m_Api.glBlendFuncSeparate(s->glFactors[0], s->glFactors[1], s->glFactors[2], s->glFactors[3]);
        if (wasOff || previous->glOps[0] != s->glOps[0] || previous->glOps[1] != s->glOps[1])
        {
            int32_t call = 2; // 2 separate, 1 single, 0 none
            // An advanced equation covers colour and alpha together and is not accepted by
            // glBlendEquationSeparate, so it goes out through the single call. Where the context
            // lacks advanced or min/max blending the call is left out, and GL keeps the equation
            // it had.
            if (s->mode & 2)
                call = GetDeviceCapsGLES().hasBlendAdvanced ? 1 : 0;
            if (!GetDeviceCapsGLES().hasBlendMinMax && (s->mode & 1))
                call = 0;
            if (call == 2)
                m_Api.glBlendEquationSeparate(s->glOps[0], s->glOps[1]);
            else if (call == 1)
                m_Api.glBlendEquation(s->glOps[0]);
        }
    }
    if (s->sourceState.alphaToMask)
        m_Api.Enable(kCapSampleAlphaToCoverage);
    else
        m_Api.Disable(kCapSampleAlphaToCoverage);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    if (state == nullptr)
        return;
    const auto* s = static_cast<const BlendStateObjGLES*>(state);
    const RenderSurface* color = GetActiveRenderColorSurface(0);
    // A placeholder surface has no storage to write to, so the state is swapped for the same one
    // with an empty write mask; that copy is a cached object too and is found again on the next
    // call. Otherwise a state that writes no channel is replaced by m_NoColorWrite: its factors
    // cannot matter, and a switch between two such states then costs no GL call.
    if (color != nullptr && Record(color)->gl.IsPlaceholder())
    {
        GfxBlendState masked = s->sourceState;
        masked.renderTargetWriteMask = 0;
        s = static_cast<const BlendStateObjGLES*>(CreateBlendState(masked));
    }
    else if (s->sourceState.renderTargetWriteMask == 0)
        s = m_NoColorWrite;
    // There is one object per description, so an equal address means that GL already has this
    // state.
    if (s == m_CurrentBlend)
        return;
    ApplyBlend(s, false);
}

void GfxDeviceGLES::ApplyDepth(const DepthStateObjGLES* s, bool force)
{
    const DepthStateObjGLES* previous = force ? nullptr : m_CurrentDepth;
    m_CurrentDepth = s;
    const GfxDepthState& d = s->sourceState;
    if (previous == nullptr || previous->sourceState.depthFunc != d.depthFunc)
    {
        // Function 0 stands for no depth test. The enable is needed when the test was off or the
        // earlier state is unknown; going from one function to another, such as 2 to 4, sends
        // glDepthFunc alone.
        if (d.depthFunc != 0)
        {
            if (previous == nullptr || previous->sourceState.depthFunc == 0)
                m_Api.Enable(kCapDepthTest);
            m_Api.glDepthFunc(s->glFunc);
        }
        else
            m_Api.Disable(kCapDepthTest);
    }
    if (previous == nullptr || previous->sourceState.depthWrite != d.depthWrite)
        m_Api.glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (state == nullptr)
        return;
    const auto* s = static_cast<const DepthStateObjGLES*>(state);
    const RenderSurface* depth = GetActiveRenderDepthSurface();
    // A placeholder depth surface is not attached to the framebuffer, so the default state,
    // without test and write, takes the place of the requested one.
    if (depth != nullptr && Record(depth)->gl.IsPlaceholder())
        s = m_DefaultDepth;
    if (s == m_CurrentDepth)
        return;
    ApplyDepth(s, false);
}

// Sends the complete state on every call, so the third argument goes unread: there is no
// comparison that a forced call would have to get around.
void GfxDeviceGLES::ApplyStencil(const StencilStateObjGLES* s, int32_t ref, bool)
{
    m_CurrentStencil = s;
    m_StencilRef = ref;
    const GfxStencilState& d = s->sourceState;
    if (d.stencilEnable)
        m_Api.Enable(kCapStencilTest);
    else
        m_Api.Disable(kCapStencilTest);
    // The argument order of GL differs from the slot order: slot 1 holds the pass operation, which
    // comes last in glStencilOpSeparate. The reference value is part of the function call, so a
    // new reference alone also needs these calls.
    m_Api.glStencilFuncSeparate(GL_FRONT, s->gl[0], ref, d.readMask);
    m_Api.glStencilOpSeparate(GL_FRONT, s->gl[2], s->gl[3], s->gl[1]);
    m_Api.glStencilFuncSeparate(GL_BACK, s->gl[4], ref, d.readMask);
    m_Api.glStencilOpSeparate(GL_BACK, s->gl[6], s->gl[7], s->gl[5]);
    m_Api.glStencilMask(d.writeMask);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    if (state == nullptr)
        return;
    const auto* s = static_cast<const StencilStateObjGLES*>(state);
    // The reference travels apart from the state object, so both have to match before the calls
    // can be skipped. The same state with reference 1 and then 2 is applied twice.
    if (s == m_CurrentStencil && stencilRef == m_StencilRef)
        return;
    ApplyStencil(s, stencilRef, false);
}

void GfxDeviceGLES::ApplyRaster(const RasterStateObjGLES* s, bool force)
{
    const RasterStateObjGLES* previous = force ? nullptr : m_CurrentRaster;
    m_CurrentRaster = s;
    const GfxRasterState& r = s->sourceState;
    if (previous == nullptr || previous->sourceState.cullMode != r.cullMode)
        m_Api.SetCullMode(r.cullMode);
    // glPolygonOffset takes both values in one call, so a change of either sends the pair. The
    // offset stays enabled as long as one of the two is not zero.
    if (previous == nullptr || (float)previous->sourceState.depthBias != (float)r.depthBias ||
        previous->sourceState.slopeScaledDepthBias != r.slopeScaledDepthBias)
    {
        m_Api.glPolygonOffset(r.slopeScaledDepthBias, (float)r.depthBias);
        if (r.depthBias != 0 || r.slopeScaledDepthBias != 0.0f)
            m_Api.Enable(kCapPolygonOffsetFill);
        else
            m_Api.Disable(kCapPolygonOffsetFill);
    }
}

// Null means the last requested state again, which SetForceCullMode uses after it has changed the
// override. m_RequestedRaster holds the state as it was asked for, without the global bias or the
// forced culling, so the overrides do not pile up: a bias of 1 under a global bias of 2 gives 3 on
// every call.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    const auto* s = state != nullptr ? static_cast<const RasterStateObjGLES*>(state) : m_RequestedRaster;
    if (s == nullptr)
        return;
    m_RequestedRaster = s;
    GfxRasterState r = s->sourceState;
    if (GetGlobalDepthBias() != 0.0f || GetGlobalSlopeDepthBias() != 0.0f)
    {
        r.depthBias = static_cast<int32_t>((float)r.depthBias + GetGlobalDepthBias());
        r.slopeScaledDepthBias += GetGlobalSlopeDepthBias();
    }
    if (GetForcedCullMode() != -1)
        r.cullMode = GetForcedCullMode();
    // When the overrides change nothing, the caller's object is kept. Otherwise the combined
    // values get a cached object of their own, so the address comparison below works for them too.
    if (!(r == s->sourceState))
        s = static_cast<const RasterStateObjGLES*>(CreateRasterState(r));
    if (s == m_CurrentRaster)
        return;
    ApplyRaster(s, false);
}

void GfxDeviceGLES::SetForceCullMode(int32_t mode)
{
    if (mode == GetForcedCullMode())
        return;
    StoreForceCullMode(mode);
    // The current raster state was built with the old override, so it is worked out again from the
    // last request.
    SetRasterState(nullptr);
}

void GfxDeviceGLES::ApplyFrontFace()
{
    // Two flips that cancel each other: m_UserBackface holds the odd negative scale passed to
    // SetBackfaceMode, GetUserBackfaceMode the inversion asked for by the user. Clockwise faces
    // are the front when the two agree, counter-clockwise ones when just one is set.
    m_Api.glFrontFace(m_UserBackface == GetUserBackfaceMode() ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetInvertFrontFace(bool invert)
{
    if (invert == GetUserBackfaceMode())
        return;
    StoreUserBackfaceMode(invert);
    ApplyFrontFace();
}

void GfxDeviceGLES::SetBackfaceMode(bool oddNegativeScale)
{
    if (oddNegativeScale == m_UserBackface)
        return;
    m_UserBackface = oddNegativeScale;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    // Kept even where the context has no switch. GetSRGBWrite reports the request only when both
    // capability flags are set, so a caller can read back false after asking for true.
    m_SRGBWriteRequested = enable;
    if (GetDeviceCapsGLES().srgbWriteSwitch)
    {
        if (enable)
            m_Api.Enable(kCapFramebufferSRGB);
        else
            m_Api.Disable(kCapFramebufferSRGB);
    }
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    const DeviceCapsGLES& caps = GetDeviceCapsGLES();
    return caps.srgbWriteSwitch && caps.hasSRGBWriteControl && m_SRGBWriteRequested;
}

// OpenGL ES has no polygon mode that would draw triangles as lines, so the request is dropped and
// GetWireframe answers false.
void GfxDeviceGLES::SetWireframe(bool) {}
bool GfxDeviceGLES::GetWireframe() const
{
    return false;
}
void GfxDeviceGLES::SetInvertProjectionMatrix(bool) {}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    // The rectangle is held in two places: m_Viewport answers GetViewport, and the framebuffer
    // state gets its own copy to hand to GL.
    FB().SetViewport(RectGLES{rect.x, rect.y, rect.width, rect.height});
}
RectInt GfxDeviceGLES::GetViewport() const
{
    return m_Viewport;
}
void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // The first rectangle switches the test on and it stays on until DisableScissor; the flag
    // spares the enable for the rectangles that follow.
    if (!m_ScissorEnabled)
    {
        m_Api.Enable(kCapScissorTest);
        m_ScissorEnabled = true;
    }
    m_Scissor = rect;
    FB().SetScissor(RectGLES{rect.x, rect.y, rect.width, rect.height});
}
void GfxDeviceGLES::DisableScissor()
{
    if (m_ScissorEnabled)
    {
        m_Api.Disable(kCapScissorTest);
        m_ScissorEnabled = false;
    }
}
bool GfxDeviceGLES::IsScissorEnabled() const
{
    return m_ScissorEnabled;
}
RectInt GfxDeviceGLES::GetScissorRect() const
{
    return m_Scissor;
}

// Brings GL and the device's picture of it together when the two may have drifted apart. Each
// state is applied with force, since a comparison with the old current objects would skip calls
// that are needed now. m_DefaultDepth has to exist already.
void GfxDeviceGLES::ResetStateCache()
{
    m_UserBackface = false;
    m_SRGBWriteRequested = false;
    ResetDeviceTextureState(m_Api, m_LayerState, FB().DefaultFramebuffer(), m_Contexts.CurrentVertexArray());
    ApplyDepth(m_DefaultDepth, true);
    ApplyBlend(static_cast<const BlendStateObjGLES*>(CreateBlendState(GfxBlendState())), true);
    ApplyStencil(static_cast<const StencilStateObjGLES*>(CreateStencilState(GfxStencilState())), 0, true);
    // The request is replaced along with the applied state; otherwise a later
    // SetRasterState(nullptr) would bring back the state from before the reset.
    m_RequestedRaster = static_cast<const RasterStateObjGLES*>(CreateRasterState(GfxRasterState()));
    ApplyRaster(m_RequestedRaster, true);
    // The disable goes out whatever the flag said, because the flag may no longer match GL.
    m_ScissorEnabled = false;
    m_Api.Disable(kCapScissorTest);
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    // Sets the world, view and projection bits together, so all built-in matrices are uploaded
    // again before the next draw.
    m_MatrixDirty = 7;
    ResetStateCache();
    // ResetStateCache clears the negative-scale flag without telling GL, so the winding is sent
    // here.
    ApplyFrontFace();
    // The bound framebuffer is in doubt as well; the active target is bound again before its next
    // use.
    FB().MarkDirty();
}

void GfxDeviceGLES::BeforePluginEvent()
{
    // A plug-in draws into whatever is bound, so a pending target change has to reach GL first.
    // The error check after it picks up errors raised before the event, which would otherwise
    // surface in the check that follows the plug-in.
    ApplyPendingFramebufferWork();
    m_Api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "Runtime/GfxDevice/opengles/GfxDeviceGLES", __LINE__);
}

void GfxDeviceGLES::AfterPluginEvent()
{
    m_Api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "Runtime/GfxDevice/opengles/GfxDeviceGLES", __LINE__);
    // The plug-in may have changed any GL state without the cache knowing, so all of it is sent
    // again.
    InvalidateState();
}

int32_t GfxDeviceGLES::GetContextLevel() const
{
    return m_Level;
}

void GfxDeviceGLES::BlendBarrier()
{
    const DeviceCapsGLES& caps = GetDeviceCapsGLES();
    // Where advanced blending is not coherent, draws that overlap need a barrier between them, or
    // the later one may read the destination before the earlier one has written it. A coherent
    // context orders this by itself.
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.glBlendBarrier != nullptr)
        m_Api.glBlendBarrier();
}

// ---- frames and contexts ----

bool GfxDeviceGLES::IsThreadSafe() const
{
    return true;
}

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    // The back buffer is about to be drawn over, so ReadPresentedFrame refuses from here until the
    // next PresentFrame.
    m_BackBufferHoldsPresentedFrame = false;
    // The second argument says that the old contents are not needed, as SetRenderTargets passes it
    // for a load action of 2.
    FB().ActivateSetKind(0, true);
    m_ActiveTargets = RenderTargetSetup();
    m_ActiveTargets.colorCount = 1;
    m_ActiveTargets.color[0] = GetBackBufferColorSurface();
    m_ActiveTargets.depth = GetBackBufferDepthSurface();
    m_Viewport = RectInt{0, 0, m_BackBufferWidth, m_BackBufferHeight};
}

void GfxDeviceGLES::EndFrame()
{
    // Depth has no use after the frame, and dropping it can spare a tile-based GPU from storing
    // it. GL invalidates attachments of the bound framebuffer, so this is skipped when another
    // target is bound.
    if (GetDeviceCapsGLES().hasInvalidateFramebuffer && FB().BoundFramebuffer() == FB().DefaultFramebuffer())
        FB().DiscardBackBufferDepth();
    BufferManagerGLES::Get().EndFrame();
    m_VertexDeclarationCache.FlushPendingVertexDeclarations();
    m_InsideFrame = false;
}

namespace
{
// GL reads rows bottom first; the sinks take them top first.
void FlipRows(uint8_t* pixels, size_t rowBytes, int32_t rows)
{
    std::vector<uint8_t> row(rowBytes);
    // Swaps each row of the upper half with its mirror image through one spare row. With 5 rows, 0
    // and 4 change places, then 1 and 3, and row 2 stays where it is.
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
        if (g_Options.presentedFrame == nullptr)
            return;
        // A sink can decline the pixels, which spares the read back from the GPU: it is then
        // called with null and the size. Without this hook a sink gets the whole frame.
        const PresentedFramePixels pixels = g_Options.presentedFramePixels != nullptr
                                                ? g_Options.presentedFramePixels(g_Options.presentedFrameUser)
                                                : PresentedFramePixels::kWhole;
        if (pixels == PresentedFramePixels::kNone)
        {
            g_Options.presentedFrame(nullptr, m_BackBufferWidth, m_BackBufferHeight,
                                     g_Options.presentedFrameUser);
            return;
        }
        const size_t rowBytes = static_cast<size_t>(m_BackBufferWidth) * 4;
        // The buffer is a member, so its memory is used again from frame to frame. The pointer a
        // sink receives therefore holds this picture until the next one is read, and a sink that
        // needs it longer has to copy it.
        m_FramePixels.resize(rowBytes * static_cast<size_t>(m_BackBufferHeight));
        if (!ReadPixelsOfFramebuffer(m_BackBufferFramebuffer, 0, 0, m_BackBufferWidth, m_BackBufferHeight,
                                     m_FramePixels.data()))
            return;
        FlipRows(m_FramePixels.data(), rowBytes, m_BackBufferHeight);
        g_Options.presentedFrame(m_FramePixels.data(), m_BackBufferWidth, m_BackBufferHeight,
                                 g_Options.presentedFrameUser);
    };
    handToSink();
    if (g_Options.shellPresent != nullptr)
        g_Options.shellPresent();
    // Set after the shell has presented; ReadPresentedFrame works from now until the next
    // BeginFrame.
    m_BackBufferHoldsPresentedFrame = true;
}

bool GfxDeviceGLES::ReadPresentedFrame(int32_t x, int32_t y, int32_t width, int32_t height,
                                       uint8_t* rgbaTopFirst)
{
    // The rectangle is compared as x > width - w, so a huge x cannot overflow a sum; the sizes are
    // known to be positive by then, as the tests run from left to right.
    if (!m_BackBufferHoldsPresentedFrame || rgbaTopFirst == nullptr || width <= 0 || height <= 0 || x < 0 ||
        y < 0 || x > m_BackBufferWidth - width || y > m_BackBufferHeight - height)
        return false;
    // The caller counts rows from the top and GL from the bottom: in a back buffer 100 high, 20
    // rows from y = 10 start at GL row 100 - 10 - 20 = 70. The rows then arrive bottom first and
    // are flipped below.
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
    // A context is current per thread, so a thread has to call this before its GL calls reach the
    // device's objects. Without a master context the current one is left as it is.
    if (m_MasterContext != nullptr)
        gles::EAGLContext::SetCurrentContext(m_MasterContext);
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // Submitted while the context is still current here; afterwards this thread could no longer
    // flush the commands that are queued in it. Another thread may then take the context over.
    m_Api.Submit(0);
    gles::EAGLContext::SetCurrentContext(nullptr);
}

void GfxDeviceGLES::SetActiveContext(const void* savedState)
{
    void* key = const_cast<void*>(savedState);
    // Handle 1 names the master context; before any state exists it is made under the current context.
    if (key == reinterpret_cast<void*>(1) && m_Contexts.Size() == 0)
        key = gles::EAGLContext::CurrentContext();
    // An unknown context is ignored and the present one stays active.
    if (key == nullptr)
        return;
    m_Contexts.ActivateContext(m_Api, key);
    m_Surfaces.GenerateListedMipmaps();
    // The cached state describes the context that was left, so it is built up again for this one.
    // During Init the default states do not exist yet and the reset is left to InvalidateState.
    if (m_Initialised)
        ResetStateCache();
    FB().BindSet(0);
}

void GfxDeviceGLES::ReloadResources()
{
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
    // Has to be switched back before normal work goes on: with the flag set, deletes only forget
    // names, and the objects made from now on would leak.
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
    // Line smoothing is a switch of desktop GL; OpenGL ES does not know the enum and would raise
    // an error.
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

// ---- programs ----

GpuProgram* GfxDeviceGLES::CreateGpuProgram(int32_t programType, const std::string& source,
                                            GpuProgramParameters& outParams)
{
    const GpuProgramTarget target = GetGpuProgramTarget(*this);
    // Types outside the GLSL family go to the base class. A GLSL type that this target cannot run
    // gives null before any GL object is made.
    if (GetGpuProgramFamily(programType, target) != GpuProgramFamily::kGlsl)
        return GfxDevice::CreateGpuProgram(programType, source, outParams);
    if (!IsGpuProgramTypeSupported(programType, target))
        return nullptr;
    auto* program = new GlslGpuProgramGLES(m_Api, programType, source, outParams);
    // Every uniform block the program reads is declared with its size, its contents all zero until set.
    for (const GpuProgramParameters::ConstantBuffer& buffer : outParams.GetConstantBuffers())
        UpdateConstantBuffer(buffer.name.index, buffer.size, nullptr);
    return program;
}

void GfxDeviceGLES::UpdateConstantBuffer(int32_t nameID, int32_t size, const void* data)
{
    if (size <= 0)
        return;
    m_ConstantBuffers.GetOrCreate((uint32_t)nameID, size, data);
}

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                                         const GpuProgramParameters* const params[kShaderStageCount])
{
    // A linked program holds all stages, and it is looked for in the vertex slot alone; the other
    // slots are not read. A program of another class, an unlinked one or one without a valid GL
    // name clears the current program, and the draw methods then return without drawing.
    auto* program = dynamic_cast<GlslGpuProgramGLES*>(programs[kShaderStageVertex]);
    if (program == nullptr || program->Kind() != GlslGpuProgramGLES::kProgramKindLinked ||
        !IsValidNameGLES(program->Program()))
    {
        m_Program = nullptr;
        m_ProgramParams = nullptr;
        return;
    }
    // Uniform values belong to a program, so a new one has none of the current matrices and needs
    // them all. Setting the same program again leaves just the matrices that changed.
    if (program != m_Program)
        m_MatrixDirty = 7;
    m_Program = program;
    m_ProgramParams = params[kShaderStageVertex];
    if (m_ProgramParams != nullptr)
        m_Program->ApplyParameters(*m_ProgramParams, nullptr, this, &m_ConstantBuffers);
}

void GfxDeviceGLES::SetProgramValues(const uint8_t* stream)
{
    // The values go to the program and parameters that SetShadersThreadable chose last, so the
    // stream must have been written for those parameters.
    if (m_Program != nullptr && m_ProgramParams != nullptr && stream != nullptr)
        m_Program->ApplyParameters(*m_ProgramParams, stream, this, &m_ConstantBuffers);
}

bool GfxDeviceGLES::IsShaderActive(int32_t shaderStage) const
{
    if (m_Program == nullptr)
        return false;
    // HasStage numbers vertex, fragment, geometry, hull and domain from 1 to 5, apart from the
    // engine's stage constants. The draw code uses the same numbers directly: 3 for geometry, 4
    // and 5 for tessellation.
    switch (shaderStage)
    {
    case kShaderStageVertex:
        return m_Program->HasStage(1);
    case kShaderStageFragment:
        return m_Program->HasStage(2);
    case kShaderStageGeometry:
        return m_Program->HasStage(3);
    case kShaderStageHull:
        return m_Program->HasStage(4);
    case kShaderStageDomain:
        return m_Program->HasStage(5);
    default:
        return false;
    }
}

void GfxDeviceGLES::DestroyGpuProgram(ShaderSubProgram*) {}

void GfxDeviceGLES::DestroyGpuProgramVariant(GpuProgram* program)
{
    // The current pointers are cleared before the delete, or the next draw would read a freed
    // program. The parameters go with it, as they describe that program.
    if (program != nullptr && program == m_Program)
    {
        m_Program = nullptr;
        m_ProgramParams = nullptr;
    }
    delete program;
}

// A draw's own sheet (a renderer's property block, the per-object values) goes over the values the pass
// applied: the current program's parameters that the sheet names are written from it and uploaded, the
// rest keep the pass's values.
void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (m_Program == nullptr || m_ProgramParams == nullptr || !m_ProgramParams->IsReady() ||
        properties.GetPropertyCount() == 0)
        return;
    Tintwork::SheetValueSource source(&properties, nullptr, *this);
    // The stream size is in bytes and the buffer in 4-byte units. The division drops a remainder
    // and the extra units make up for it: 10 bytes give 2 + 4 = 6 units, which is 24 bytes. The
    // buffer is a member, so its memory serves draw after draw.
    m_SheetStream.resize(m_ProgramParams->GetStreamSize() / 4 + 4);
    // A result of zero means that nothing was written to the stream, so there is nothing to upload
    // and the pass's values stand.
    if (m_ProgramParams->WriteValueStream(source, reinterpret_cast<uint8_t*>(m_SheetStream.data()),
                                          m_SheetStream.size() * 4) != 0)
        m_Program->ApplyParameters(*m_ProgramParams, reinterpret_cast<const uint8_t*>(m_SheetStream.data()),
                                   this, &m_ConstantBuffers);
}

// ---- matrices and drawing ----

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    // Bit 1 stands for the world matrix, 2 for the view and 4 for the projection.
    // UploadBuiltinMatrices sends the world pair for bit 1, the model-view group for bit 1 or 2,
    // and the full product for any of them.
    m_MatrixDirty |= 1;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    // Marks the world bit along with the view's, so the world matrix and its inverse are sent
    // again too.
    m_MatrixDirty |= 3;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    // The projection enters the full product and nothing else, so the model-view group need not be
    // worked out again.
    m_MatrixDirty |= 4;
}

// Goes straight to GL and not through the Apply methods: the current state objects have not
// changed, so those would find no difference and send nothing.
void GfxDeviceGLES::RestoreWriteMasks()
{
    // A clear of the layer writes with every mask on; the current states get their masks back.
    if (m_CurrentBlend != nullptr)
    {
        const uint8_t mask = m_CurrentBlend->sourceState.renderTargetWriteMask;
        m_Api.glColorMask((mask >> 3) & 1, (mask >> 2) & 1, (mask >> 1) & 1, mask & 1);
    }
    if (m_CurrentDepth != nullptr)
        m_Api.glDepthMask(m_CurrentDepth->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
    if (m_CurrentStencil != nullptr)
        m_Api.glStencilMask(m_CurrentStencil->sourceState.writeMask);
}

void GfxDeviceGLES::ApplyPendingFramebufferWork()
{
    // Costs one test when nothing is due, so it can be called before each use of the target.
    if (!FB().IsDirty())
        return;
    // Pending load actions can include clears, which open the write masks, so the masks are put
    // back right after them.
    FB().ApplyPendingLoadActions();
    RestoreWriteMasks();
}

// Sends the built-in matrices whose inputs have changed, each to the place where the current
// program keeps it. Without a program the dirty bits stay set, so nothing is lost until one is
// there.
void GfxDeviceGLES::UploadBuiltinMatrices()
{
    if (m_Program == nullptr || (m_MatrixDirty & 7) == 0)
        return;
    auto upload = [&](int32_t slot, const Matrix4x4f& m)
    {
        const BuiltinMatrixUniformGLES& entry = m_Program->Builtin(slot);
        // The program does not use this matrix, or the linker removed it.
        if (entry.location < 0)
            return;
        // The index counts from 1, and 0 marks a plain uniform: a value of 2 means the second
        // block in the parameters' list. For a block member `location` is a byte offset into the
        // block, not a uniform location.
        if (entry.constantBuffer > 0)
        {
            // A member of a uniform block: the four columns (at the driver's stride) go into the block's
            // buffer, uploaded with the other changed blocks before the draw.
            if (m_ProgramParams == nullptr ||
                (size_t)entry.constantBuffer > m_ProgramParams->GetConstantBuffers().size())
                return;
            const GpuProgramParameters::ConstantBuffer& block =
                m_ProgramParams->GetConstantBuffers()[(size_t)entry.constantBuffer - 1];
            const int32_t index = m_ConstantBuffers.FindIndex((uint32_t)block.name.index, -1, block.size);
            if (index < 0)
                return;
            // At a stride of 16 the columns lie side by side as in Matrix4x4f, so all 64 bytes go
            // in one copy. A stride of 32 puts the columns at 0, 32, 64 and 96 bytes from the
            // matrix's offset.
            if (entry.columnStride == 16)
                m_ConstantBuffers.SetData(index, entry.location, m.GetPtr(), 64);
            else
                for (int32_t column = 0; column < 4; ++column)
                    m_ConstantBuffers.SetData(index, entry.location + column * entry.columnStride,
                                              m.GetPtr() + column * 4, 16);
            return;
        }
        // Here the shader holds the matrix as an array of four vectors, which glUniformMatrix4fv
        // cannot write.
        if (entry.vectorForm)
            m_Api.glUniform4fv(entry.location, 4, m.GetPtr());
        else
            m_Api.glUniformMatrix4fv(entry.location, 1, GL_FALSE, m.GetPtr());
    };
    const Matrix4x4f& worldView = GetWorldViewMatrix();
    // The product depends on all three matrices, so it is sent whenever this point is reached.
    upload(kBuiltinMVP, GetDeviceProjectionMatrix() * worldView);
    // World or view has changed. A change of projection alone skips this group and with it a
    // matrix inversion.
    if (m_MatrixDirty & 3)
    {
        upload(kBuiltinModelView, worldView);
        Matrix4x4f transposed = worldView;
        transposed.Transpose();
        upload(kBuiltinTransposeModelView, transposed);
        // The inverse transpose keeps normals perpendicular to their surface when the matrix
        // scales unevenly.
        Matrix4x4f inverse;
        worldView.InvertFull(inverse);
        inverse.Transpose();
        upload(kBuiltinInverseTransposeModelView, inverse);
    }
    if (m_MatrixDirty & 1)
    {
        upload(kBuiltinObjectToWorld, GetWorldMatrix());
        Matrix4x4f inverse;
        GetWorldMatrix().InvertFull(inverse);
        upload(kBuiltinWorldToObject, inverse);
    }
    m_MatrixDirty &= ~7u;
}

// The order counts. Framebuffer work comes first because it can bind and clear. The program has to
// be in use before plain matrix uniforms are sent, as glUniform writes to the program in use.
// Matrices that live in uniform blocks change the constant buffers, so those are uploaded after
// them. Barriers come last, right before the draw, when all accesses of the draw have been noted.
void GfxDeviceGLES::BeforeDrawCall()
{
    ApplyPendingFramebufferWork();
    // The second argument tells whether the program has a hull or a domain stage.
    if (m_Program != nullptr)
        m_Api.UseProgram(m_Program->Program(), m_Program->HasStage(4) || m_Program->HasStage(5));
    UploadBuiltinMatrices();
    m_ConstantBuffers.UpdateAndBind();
    BindRandomWriteTargets();
    FlushBarriers();
}

IndexBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    auto* buffer = new IndexBufferGLES();
    RegisterBuffer(buffer);
    return buffer;
}

VertexBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    auto* buffer = new VertexBufferGLES();
    RegisterBuffer(buffer);
    return buffer;
}

// Finds the kind of buffer by trying the two classes in turn; a buffer of neither kind is ignored,
// and BeginBufferWrite returns null for one.
void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size,
                                 const void* data, uint32_t)
{
    if (auto* index = AsBufferGLES<IndexBufferGLES>(buffer))
        index->Update(usage, mode, size, data);
    else if (auto* vertex = AsBufferGLES<VertexBufferGLES>(buffer))
        vertex->Update(usage, mode, size, data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (auto* index = AsBufferGLES<IndexBufferGLES>(buffer))
        return index->BeginWrite(offset, size);
    if (auto* vertex = AsBufferGLES<VertexBufferGLES>(buffer))
        return vertex->BeginWrite(offset, size);
    return nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (auto* index = AsBufferGLES<IndexBufferGLES>(buffer))
        index->EndWrite(bytesWritten);
    else if (auto* vertex = AsBufferGLES<VertexBufferGLES>(buffer))
        vertex->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // A queued skin job must not outlive a buffer it reads or writes.
    std::erase_if(m_SkinJobs, [&](const SkinJobGLES& job)
                  { return job.source.buffer == buffer || job.skin == buffer || job.destination == buffer; });
    // Taken off the register while the object still exists, so the register holds no pointer to
    // freed memory.
    UnregisterBuffer(buffer);
    delete buffer;
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarationCache.GetVertexDeclaration(layout);
}

// Draws each range with the current program. Where the context can add a base vertex in the draw
// call, the attributes are set once for all ranges; elsewhere the base vertex goes into the
// attribute offsets, which are set again whenever it changes. Without a declaration of this back
// end, a program or any range, nothing is drawn and no pending work is applied.
void GfxDeviceGLES::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams,
                                int32_t streamCount, const DrawRange* ranges, int32_t rangeCount,
                                VertexDeclaration* declaration, const ShaderChannelsRecord&)
{
    // The exact class first: the full cast only for a class derived from it.
    const auto* decl = declaration != nullptr && typeid(*declaration) == typeid(VertexDeclarationGLES)
                           ? static_cast<const VertexDeclarationGLES*>(declaration)
                           : dynamic_cast<const VertexDeclarationGLES*>(declaration);
    if (decl == nullptr || m_Program == nullptr || ranges == nullptr || rangeCount <= 0)
        return;
    // One attribute setup serves several ranges, so it is given the largest vertex count among
    // them.
    uint32_t maxVertices = 0;
    for (int32_t i = 0; i < rangeCount; ++i)
        maxVertices = std::max(maxVertices, ranges[i].vertexCount);
    const bool baseVertexDraws = GetDeviceCapsGLES().hasDrawBaseVertex;
    const ChannelAssignsGLES& inputs = m_Program->Channels();
    auto* indices = AsBufferGLES<IndexBufferGLES>(indexBuffer);
    // Contents that live one frame sit at an offset in a shared buffer. With every attribute read from the
    // first stream, its offset's whole vertices move into the draw's first or base vertex and only the
    // remainder into the attributes: chunk after chunk then leaves the attribute state as it was.
    uint64_t streamOffsets[kMaxVertexStreams] = {};
    int32_t vertexShift = 0;
    for (int32_t s = 0; s < streamCount && s < kMaxVertexStreams; ++s)
        if (const auto* vertex = AsBufferGLES<VertexBufferGLES>(streams[s].buffer))
            streamOffsets[s] = vertex->GLOffset();
    if (streamOffsets[0] != 0 && streams[0].stride != 0 && ReadsOnlyFirstStreamGLES(inputs, *decl))
    {
        // With a stride of 24 and an offset of 100, `whole` is 4: the draw starts 4 vertices later
        // and 100 - 96 = 4 bytes remain for the attributes. The next chunk of the same layout
        // often leaves the same remainder.
        const uint64_t whole = streamOffsets[0] / streams[0].stride;
        // The limit keeps the shift within 32 bits with room for a range's own base vertex. A
        // larger offset stays whole in the attributes, which gives the same vertices at the price
        // of a new attribute setup.
        if (whole <= 0x3FFFFFFFu)
        {
            vertexShift = static_cast<int32_t>(whole);
            streamOffsets[0] -= whole * streams[0].stride;
        }
    }
    const uint64_t indexOffset = indices != nullptr ? indices->GLOffset() : 0;
    if (indices != nullptr && indices->GLName() == 0)
        return; // nothing written to the index buffer: there are no indices to draw
    // Otherwise the setup waits for the loop, since it then depends on each range's base vertex.
    if (baseVertexDraws)
        ApplyVertexDeclarationGLES(m_Api, *this, inputs, *decl, streams, streamCount, 0, maxVertices,
                                   streamOffsets);
    BeforeDrawCall();
    bool bound = false;
    int32_t boundBase = 0;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DrawRange& range = ranges[i];
        // An indexed draw takes the shift through its base vertex; a draw without indices takes it
        // through the first vertex, further down. Adding it in both places would shift twice.
        int32_t baseVertex = range.baseVertex + (indices != nullptr ? vertexShift : 0);
        if (!baseVertexDraws)
        {
            // Neighbouring ranges with the same base vertex share a setup: bases of 0, 0 and 100
            // need two. `bound` is needed because the first range may have base 0, the starting
            // value of boundBase.
            if (!bound || boundBase != baseVertex)
            {
                ApplyVertexDeclarationGLES(m_Api, *this, inputs, *decl, streams, streamCount, baseVertex,
                                           maxVertices, streamOffsets);
                bound = true;
                boundBase = baseVertex;
            }
            // Already contained in the attribute offsets, so the draw call must not add it again.
            baseVertex = 0;
        }
        // GL refuses a draw whose primitives do not fit the geometry shader's input. The message
        // appears once per device so that it does not flood the log, and the draw is still issued.
        if (m_Program->HasStage(3) && m_Program->GeometryInputTopology() != range.topology &&
            !m_LoggedTopology)
        {
            m_LoggedTopology = true;
            ReportLogEntry(
                "The given primitive topology does not match with the topology expected by the geometry "
                "shader",
                __LINE__, kLogModeError);
        }
        const bool points = GetDeviceCapsGLES().hasES3OrCore && range.topology == kPrimitivePoints;
        if (points)
            m_Api.Enable(kCapProgramPointSize);
        // The instance count arrives in reserved0; 0 stands for a draw without instancing and
        // counts as 1.
        const int32_t instances = static_cast<int32_t>(std::max(range.reserved0, 1u));
        uint32_t counted;
        if (indices != nullptr)
        {
            m_Api.BindElementArrayBuffer(indices->GLName());
            // The index data may start inside a shared buffer, so the buffer's own offset is added
            // to the range's first byte.
            m_Api.DrawIndexed(range.topology, range.firstByte + indexOffset, (int32_t)range.indexCount,
                              baseVertex, instances);
            counted = range.indexCount;
        }
        else
        {
            m_Api.DrawArrays(range.topology, (int32_t)range.firstVertex + vertexShift,
                             (int32_t)range.vertexCount, instances);
            counted = range.vertexCount;
        }
        if (points)
            m_Api.Disable(kCapProgramPointSize);
        // Widened before the multiplication, as vertices times instances can exceed 32 bits.
        GetFrameStats().AddDrawCall((int64_t)range.vertexCount * instances,
                                    (int64_t)GetPrimitiveCount(counted, range.topology) * instances);
        // A call counts as one batch however many ranges it has, while draw calls are counted
        // range by range.
        if (i == 0)
            GetFrameStats().AddBatch();
    }
    m_ConstantBuffers.MarkUsedThisFrame();
    if (indices != nullptr)
        indices->MarkUsedThisFrame();
    for (int32_t s = 0; s < streamCount; ++s)
        if (auto* vertex = AsBufferGLES<VertexBufferGLES>(streams[s].buffer))
            vertex->MarkUsedThisFrame();
}

void GfxDeviceGLES::DrawNullGeometry(int32_t primitiveType, int32_t vertexCount, int32_t instanceCount)
{
    if (m_Program == nullptr || vertexCount <= 0)
        return;
    const int32_t instances = std::max(instanceCount, 1);
    // Without instancing the copies cannot be drawn in one call. The draw is dropped as a whole,
    // so that one copy does not pass for many.
    if (instances > 1 && !GetGraphicsCaps().hasInstancing)
        return;
    DisableVertexAttributes();
    BeforeDrawCall();
    m_Api.DrawArrays(primitiveType, 0, vertexCount, instances);
    GetFrameStats().AddDrawCall((int64_t)vertexCount * instances,
                                (int64_t)GetPrimitiveCount((uint32_t)vertexCount, primitiveType) * instances);
    GetFrameStats().AddBatch();
    m_ConstantBuffers.MarkUsedThisFrame();
}

// No vertex buffer feeds a draw without geometry: every attribute array is off, so none reads an earlier
// draw's buffer.
void GfxDeviceGLES::DisableVertexAttributes()
{
    // Bounded by the context's limit, beyond which GL raises an error, and by the number of slots
    // the layer handles.
    const int32_t attributes = std::min(GetDeviceCapsGLES().maxVertexAttribs, kMaxVertexAttribsGLES);
    for (int32_t slot = 0; slot < attributes; ++slot)
        m_Api.DisableVertexAttribute((uint32_t)slot);
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil)
{
    // Three flag bits are passed on and higher ones are cut off.
    FB().Clear(clearFlags & 7u, color, depth, stencil);
    RestoreWriteMasks();
}

// ---- render surfaces ----

int32_t GfxDeviceGLES::GetRenderSurfaceSize(bool) const
{
    // The size of the whole record with its GL half, not of the engine's base type: a copy of a
    // surface made by this size keeps its GL names.
    return sizeof(SurfaceRecordGLES);
}

RenderSurface* GfxDeviceGLES::AllocRenderSurface(bool isColor)
{
    // Zeroed memory from the engine's allocator with the record constructed in place. It has to go
    // back to that allocator, so a plain delete would not match.
    void* memory = TORVO_CALLOC(kMemGfxDevice, 1, sizeof(SurfaceRecordGLES));
    auto* surface = new (memory) SurfaceRecordGLES();
    surface->ownsTexture = 1;
    surface->isColor = isColor ? 1 : 0;
    surface->gl.colorFlag = isColor ? 1 : 0;
    return surface;
}

bool GfxDeviceGLES::CreateColorSurfacePlatform(RenderSurface* surface, int32_t format)
{
    RenderSurfaceGLES& gl = Record(surface)->gl;
    gl.textureID = surface->textureID.m_ID;
    gl.width = surface->width;
    gl.height = surface->height;
    gl.dimension = surface->dimension == 0 ? 2 : surface->dimension;
    // Asking for 8 samples where the context allows 4 gives 4, and 0 gives 1. The inner maximum
    // keeps the upper bound at 1 or more, as std::clamp requires a lower bound that is not above
    // the upper.
    gl.samples = std::clamp(surface->samples, 1, std::max(GetDeviceCapsGLES().maxSamples, 1));
    gl.colorFlag = 1;
    // A negative row means that the context cannot render to the format, and row 0 that the format
    // has no colour part. The two are handled apart below: the first fails, the second succeeds
    // without any storage.
    const int32_t row =
        m_Api.Translate().formats.RenderTextureFormatRow(format, (surface->flags & kSurfaceCreateSRGB) != 0);
    if (row < 0)
    {
        ReportLogEntry("GLES: render texture format not supported", __LINE__, kLogModeError);
        return false;
    }
    gl.formatRow = row;
    if (row == 0)
    {
        // The depth-only formats have no colour: a placeholder that is never attached (a renderbuffer of
        // no format would leave every framebuffer it joins incomplete).
        gl.flags |= kSurfaceFlagPlaceholder;
        return true;
    }
    if (surface->flags & kSurfaceCreateMipmap)
        gl.flags |= kSurfaceFlagMipmap;
    if (surface->flags & kSurfaceCreateAutoGenMips)
        gl.flags |= kSurfaceFlagAutoGenMips;
    const int32_t depth =
        surface->dimension == 3 || surface->dimension == 5 ? std::max(surface->samples, 1) : 1;
    // A multisampled surface with a texture gets both kinds of storage: draws land in the
    // renderbuffer, and ResolveColorSurface brings them into the texture. Without a texture the
    // renderbuffer is all there is.
    if (gl.samples > 1 || !surface->textureID.IsValid())
        gl.renderbuffer = m_Api.CreateRenderbuffer(gl.samples, row, gl.width, gl.height);
    if (surface->textureID.IsValid())
    {
        int32_t mips = 1;
        // Counts a level for each halving of the longer edge down to 1: 256 x 64 takes 8 halvings
        // and so has 9 levels.
        if (surface->flags & kSurfaceCreateMipmap)
            for (int32_t edge = std::max(gl.width, gl.height); edge > 1; edge >>= 1)
                ++mips;
        // The record is made on first use. Writing the format and size into it lets later copies
        // and grabs check against this texture like any uploaded one.
        TextureRecordGLES& record = TextureRecord(surface->textureID, gl.dimension);
        m_Api.AllocateTexture(record.glName, gl.dimension, row, mips, gl.width, gl.height, depth);
        record.formatRow = row;
        record.width = gl.width;
        record.height = gl.height;
        record.depth = depth;
        record.mipCount = mips;
        // The sampler defaults go to this surface's texture: the allocation restores the binding it found,
        // and parameters set on that would change whichever texture was bound last.
        m_Api.BindTextureForUnit(m_LayerState, record.glName, gl.dimension, 0, 4);
        m_Api.SetTextureParams(gl.dimension, 1, 1, 1, mips > 1, 1, 0.0f, 0);
    }
    return true;
}

bool GfxDeviceGLES::CreateDepthSurfacePlatform(RenderSurface* surface, int32_t depthFormat)
{
    RenderSurfaceGLES& gl = Record(surface)->gl;
    gl.textureID = surface->textureID.m_ID;
    gl.width = surface->width;
    gl.height = surface->height;
    gl.dimension = surface->dimension == 0 ? 2 : surface->dimension;
    gl.samples = std::clamp(surface->samples, 1, std::max(GetDeviceCapsGLES().maxSamples, 1));
    gl.colorFlag = 0;
    if (depthFormat == 0)
    {
        // No depth: a placeholder that is never attached.
        gl.flags |= kSurfaceFlagPlaceholder;
        return true;
    }
    const int32_t row = m_Api.Translate().formats.DepthFormatRow(depthFormat);
    gl.formatRow = row;
    gl.stencilFlag = depthFormat == 2 ? 1 : 0;
    // A depth texture needs support in the context and a single sample. In all other cases the
    // surface gets a renderbuffer, which cannot be sampled.
    if (surface->textureID.IsValid() && GetDeviceCapsGLES().hasDepthTextures && gl.samples <= 1)
    {
        TextureRecordGLES& record = TextureRecord(surface->textureID, gl.dimension);
        m_Api.AllocateTexture(record.glName, gl.dimension, row, 1, gl.width, gl.height, 1);
        record.formatRow = row;
        record.width = gl.width;
        record.height = gl.height;
    }
    else
    {
        // The GL half drops the texture ID so that the framebuffer code attaches the renderbuffer
        // and does not look for a texture.
        gl.textureID = 0;
        gl.renderbuffer = m_Api.CreateRenderbuffer(gl.samples, row, gl.width, gl.height);
    }
    return true;
}

// Keeps the active setup free of destroyed surfaces. Colour 0 and depth fall back to the back
// buffer and the other slots become empty; colour 0 must not be null, because IsActiveSetup reads
// through it.
void GfxDeviceGLES::ForgetSurface(RenderSurface* surface)
{
    for (int32_t i = 0; i < kMaxColorRenderTargets; ++i)
        if (m_ActiveTargets.color[i] == surface)
            m_ActiveTargets.color[i] = i == 0 ? GetBackBufferColorSurface() : nullptr;
    if (m_ActiveTargets.depth == surface)
        m_ActiveTargets.depth = GetBackBufferDepthSurface();
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurface* surface)
{
    if (surface == nullptr || surface->isBackBuffer)
        return;
    RenderSurfaceGLES& gl = Record(surface)->gl;
    // Noted before ForgetSurface takes the surface out of the active setup, after which the
    // question could no longer be answered.
    const bool wasActive = m_ActiveTargets.color[0] == surface || m_ActiveTargets.depth == surface;
    bool shared = false;
    // An entry counts the extra records on one storage, and as long as it exists another record
    // still needs the GL objects. With two aliases of a surface the count is 2: the first two
    // destructions, in any order, only count down, and the third finds no entry and releases the
    // storage.
    if (auto alias = m_SurfaceAliases.find(StorageKey(gl)); alias != m_SurfaceAliases.end())
    {
        shared = true;
        if (--alias->second == 0)
            m_SurfaceAliases.erase(alias);
        // The framebuffers of this record's texture ID go, with no GL object of the storage the other
        // aliases hold.
        gl.renderbuffer = 0;
        gl.stencilRenderbuffer = 0;
        m_Surfaces.EraseTexture(gl.textureID);
    }
    // The framebuffers let go of the surface before its GL objects are deleted below; a cached
    // framebuffer would otherwise keep a name that GL may give out again.
    FB().OnSurfaceDestroyed(gl, &m_Contexts);
    if (gl.textureID != 0)
        m_Textures.erase(gl.textureID);
    if (!shared)
        ReleaseSurfaceObjects(m_Api, m_Surfaces, gl);
    ForgetSurface(surface);
    if (wasActive)
    {
        // The framebuffers already dropped the surface, so the remaining setup is handed over again.
        RenderTargetSetup remaining = m_ActiveTargets;
        // The setup was read back from m_ActiveTargets, so without this flag IsActiveSetup could
        // find it unchanged and skip the bind.
        remaining.flags |= kRenderTargetForce;
        SetRenderTargets(remaining);
    }
}

void GfxDeviceGLES::DestroyRenderSurface(RenderSurface*& surface)
{
    GfxDevice::DestroyRenderSurface(surface);
}

void GfxDeviceGLES::SetSurfaceFlags(RenderSurface*, int32_t, int32_t) {}

// Names the GL object that holds the pixels, the texture first if there is one. GL numbers
// textures and renderbuffers separately, so texture 5 and renderbuffer 5 can both exist; bit 32
// keeps their keys apart. 0 means that the surface has no storage.
uint64_t GfxDeviceGLES::StorageKey(const RenderSurfaceGLES& gl) const
{
    if (const uint32_t texture = m_Surfaces.FindTexture(gl.textureID); texture != 0)
        return texture;
    return gl.renderbuffer != 0 ? (uint64_t{1} << 32) | gl.renderbuffer : 0;
}

void GfxDeviceGLES::SetRenderSurfaceTexture(RenderSurface* surface, TextureID previousID)
{
    if (surface == nullptr || surface->isBackBuffer)
        return;
    // The record is a copy of the surface it aliases, and its engine side already names the new texture
    // ID: the GL side still names the texture it was copied from (or `previousID`).
    RenderSurfaceGLES& gl = Record(surface)->gl;
    const uint64_t key = StorageKey(gl);
    if (key == 0)
        return;
    const uint32_t from = gl.textureID != 0 ? gl.textureID : previousID.m_ID;
    const uint32_t to = surface->textureID.m_ID;
    int32_t dimension = 2;
    const uint32_t texture = m_Surfaces.FindTexture(from, &dimension);
    // A texture alias needs an ID of its own: two records under one ID could not tell whose is removed.
    if (texture != 0 && (to == 0 || to == from))
        return;
    // Counted before the next return: a surface with nothing but a renderbuffer is shared as well,
    // though it has no texture ID to register.
    ++m_SurfaceAliases[key];
    if (texture == 0)
        return;
    // Both IDs now lead to one GL texture. Each has its own entry, so the end of one record does
    // not take the other's away.
    m_Surfaces.InsertTexture(to, texture, dimension);
    if (auto record = m_Textures.find(from); record != m_Textures.end())
        m_Textures[to] = record->second;
    gl.textureID = to;
}

bool GfxDeviceGLES::IsActiveSetup(const RenderTargetSetup& setup)
{
    const RenderTargetSetup& a = m_ActiveTargets;
    if (setup.colorCount != a.colorCount || setup.depth != a.depth || setup.mipLevel != a.mipLevel ||
        setup.cubemapFace != a.cubemapFace || setup.depthSlice != a.depthSlice || setup.flags != a.flags ||
        setup.depthLoadAction != a.depthLoadAction || setup.depthStoreAction != a.depthStoreAction)
        return false;
    for (int32_t i = 0; i < kMaxColorRenderTargets; ++i)
        if (setup.color[i] != a.color[i] || setup.colorLoadAction[i] != a.colorLoadAction[i] ||
            setup.colorStoreAction[i] != a.colorStoreAction[i])
            return false;
    // A load action of 2 (contents not needed) is consumed by the bind it asks for, and the framebuffers
    // may have fallen back to the back buffer after a lost context: neither is a setup that is still in place.
    if (setup.depthLoadAction == 2)
        return false;
    for (int32_t i = 0; i < kMaxColorRenderTargets; ++i)
        if (setup.colorLoadAction[i] == 2)
            return false;
    // Compares with what the framebuffer state really holds, not just with the device's own note
    // of it.
    const RenderSurface* color0 = a.color[0];
    const RenderSurfaceGLES* bound = FB().ActiveSet().color[0];
    return color0->isBackBuffer ? bound == FB().BackBufferSet().color[0] : bound == &Record(color0)->gl;
}

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& requested)
{
    RenderTargetSetup setup = requested;
    // No colour target means the back buffer. After this, colour 0 is not null, and the code below
    // reads it without a check.
    if (setup.colorCount <= 0 || setup.color[0] == nullptr)
    {
        setup.colorCount = 1;
        setup.color[0] = GetBackBufferColorSurface();
    }
    // The back buffer's depth is filled in for the back buffer's colour alone; an offscreen colour
    // without depth stays without.
    if (setup.depth == nullptr)
        setup.depth = setup.color[0]->isBackBuffer ? GetBackBufferDepthSurface() : nullptr;
    const RenderSurface* sized = setup.color[0];
    const RectInt full{0, 0, sized->width, sized->height};
    if ((setup.flags & kRenderTargetForce) == 0 && IsActiveSetup(setup))
    {
        // The framebuffers hold this setup already; only the full-target viewport and scissor a
        // hand-over sets are set again.
        m_Viewport = full;
        FB().SetViewport(RectGLES{full.x, full.y, full.width, full.height});
        FB().SetScissor(RectGLES{full.x, full.y, full.width, full.height});
        return;
    }
    GetFrameStats().AddRenderTargetChange();
    m_ActiveTargets = setup;
    // The flag concerns one call. If it were stored, the flags would differ from those of the next
    // ordinary request and IsActiveSetup would miss a setup that is in place.
    m_ActiveTargets.flags &= ~kRenderTargetForce;
    RenderSurface* color0 = m_ActiveTargets.color[0];
    if (color0->isBackBuffer)
    {
        FB().ActivateSetKind(0, setup.colorLoadAction[0] == 2);
    }
    else
    {
        // The set points to the GL halves inside the surface records and does not copy them, so a
        // record has to stay alive while it is attached. DestroyRenderSurfacePlatform has the
        // framebuffers drop it for that reason.
        AttachmentSetGLES set;
        set.colorCount = std::clamp(m_ActiveTargets.colorCount, 1, kMaxColorAttachmentsGLES);
        for (int32_t i = 0; i < set.colorCount; ++i)
            if (RenderSurface* c = m_ActiveTargets.color[i])
            {
                set.color[i] = &Record(c)->gl;
                // The request is written into the surface's own record, where the coming bind
                // finds it. Other load actions leave the record as it was.
                if (setup.colorLoadAction[i] == 2)
                    set.color[i]->loadAction = 2;
            }
        // The back buffer's depth belongs to its own framebuffer and is not attached next to an
        // offscreen colour.
        if (m_ActiveTargets.depth != nullptr && !m_ActiveTargets.depth->isBackBuffer)
        {
            set.depth = &Record(m_ActiveTargets.depth)->gl;
            if (setup.depthLoadAction == 2)
                set.depth->loadAction = 2;
        }
        set.mipLevel = setup.mipLevel;
        set.cubeFace = setup.cubemapFace;
        FB().ActivateSet(set);
    }
    m_Viewport = full;
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurface* source, RenderSurface* destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    if (!source->isColor || !destination->isColor)
    {
        ReportLogEntry("RenderTexture: Resolving non-color surfaces.", 0, "", 0, kLogModeWarning, 0, 0);
        return;
    }
    // The samples live in the source's renderbuffer and land in the destination's texture.
    const TextureRecordGLES* target = FindTextureRecord(destination->textureID);
    if (target == nullptr || target->glName == 0 || Record(source)->gl.renderbuffer == 0)
    {
        ReportLogEntry("RenderTexture: Resolving NULL buffers.", 0, "", 0, kLogModeWarning, 0, 0);
        return;
    }
    const uint32_t from = FB().GetOrCreateFramebufferForColor(&Record(source)->gl);
    const uint32_t to = FB().GetOrCreateFramebufferForColor(&Record(destination)->gl);
    // The smaller of the two sizes keeps the copy inside both surfaces: 256 x 256 into 128 x 200
    // covers 128 x 200.
    m_Api.CopyFramebuffer(from, 1, to, std::min(source->width, destination->width),
                          std::min(source->height, destination->height), 0);
    FB().MarkDirty();
}

// Ignores its first argument: the depth comes from the framebuffer of the active target, which is
// why pending target work is applied before the blit. A colour destination is left alone.
void GfxDeviceGLES::CopyRenderSurface(RenderSurface*, RenderSurface* destination)
{
    if (destination == nullptr || destination->isColor)
        return;
    ApplyPendingFramebufferWork();
    const uint32_t to = FB().GetOrCreateFramebufferForDepth(&Record(destination)->gl);
    m_Api.CopyFramebuffer(FB().BoundFramebuffer(), 1, to, destination->width, destination->height,
                          kBlitMaskDepthGLES);
    // The blit left other framebuffers bound: the active target is bound again before the next use.
    FB().MarkDirty();
}

// An argument of 0 drops the contents of colour 0, any other value those of the depth. Pending
// work goes first, so that the invalidation meets the active target and not the one bound before
// it.
void GfxDeviceGLES::InvalidateAttachment(int32_t depth)
{
    ApplyPendingFramebufferWork();
    bool color[kMaxColorAttachmentsGLES] = {};
    color[0] = depth == 0;
    FB().InvalidateAttachments(color, depth != 0);
}

void GfxDeviceGLES::DiscardContents(RenderSurface*& surface)
{
    if (surface != nullptr)
        FB().MarkContentsNotNeeded(Record(surface)->gl);
}

RenderSurface* GfxDeviceGLES::GetActiveRenderColorSurface(int32_t index) const
{
    // The count comes from the caller's setup and may be larger than the array, so it is capped
    // before the index is compared with it.
    if (index < 0 || index >= std::min(m_ActiveTargets.colorCount, kMaxColorRenderTargets))
        return nullptr;
    return m_ActiveTargets.color[index];
}

RenderSurface* GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return m_ActiveTargets.depth;
}

int32_t GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return m_ActiveTargets.colorCount;
}

bool GfxDeviceGLES::ReadPixelsOfFramebuffer(uint32_t framebuffer, int32_t x, int32_t y, int32_t width,
                                            int32_t height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    // GL reads no pixels of a multisampled framebuffer (a shell's anti-aliased back buffer): its samples
    // resolve into a single-sample framebuffer first, over the same rectangle as a resolving blit requires,
    // and the pixels are read from there.
    GLint samples = 0;
    if (m_Level >= kContextLevelES30)
    {
        // GL_SAMPLES describes the framebuffer bound for drawing, so this one is bound before the
        // query. ES 2.0 is left out, as it has no glBlitFramebuffer to resolve with.
        m_Api.BindFramebuffer(0, framebuffer);
        m_Api.glGetIntegerv(GL_SAMPLES, &samples);
    }
    uint32_t resolved = 0, resolvedColor = 0;
    if (samples > 1)
    {
        // The blit keeps the coordinates, so the buffer reaches from the origin to the far corner:
        // reading 10 x 10 pixels at (5, 5) takes a buffer of 15 x 15.
        resolvedColor = m_Api.CreateRenderbuffer(1, kRowRGBA8, x + width, y + height);
        resolved = m_Api.GenFramebuffer();
        m_Api.BindFramebuffer(0, resolved);
        m_Api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                        resolvedColor);
        m_Api.BindFramebuffer(1, framebuffer);
        m_Api.glBlitFramebuffer(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                                GL_NEAREST);
    }
    // From here on both cases read the same rectangle, either from the resolved copy or from the
    // framebuffer itself.
    m_Api.BindFramebuffer(1, samples > 1 ? resolved : framebuffer);
    // Rows are written without padding, whatever alignment was in force before.
    m_Api.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    if (samples > 1)
    {
        m_Api.DeleteFramebuffer(resolved, 0);
        m_Api.DeleteRenderbuffer(resolvedColor);
    }
    // The binds above went past the framebuffer state, so the active target has to be bound again
    // before the next draw.
    FB().MarkDirty();
    return true;
}

// Reads the active target in GL's direction: y counts from the bottom and the rows arrive bottom
// first, unlike in ReadPresentedFrame, which turns both around.
bool GfxDeviceGLES::ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    const int32_t targetWidth = GetCurrentTargetWidth();
    const int32_t targetHeight = GetCurrentTargetHeight();
    if (rgba32 == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x > targetWidth - width ||
        y > targetHeight - height)
        return false;
    // A clear that is still pending has to reach the target before its pixels are read.
    ApplyPendingFramebufferWork();
    return ReadPixelsOfFramebuffer(FB().BoundFramebuffer(), x, y, width, height, rgba32);
}

// Reads the back buffer whichever target is active, with rows bottom first as in ReadbackImage. It
// does not ask whether the buffer holds a presented frame.
bool GfxDeviceGLES::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x > m_BackBufferWidth - width ||
        y > m_BackBufferHeight - height)
        return false;
    return ReadPixelsOfFramebuffer(m_BackBufferFramebuffer, x, y, width, height, rgba32);
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurface* color, RenderSurface*, int32_t x, int32_t y,
                                          int32_t width, int32_t height)
{
    if (color == nullptr || !color->textureID.IsValid())
        return;
    const TextureRecordGLES* record = FindTextureRecord(color->textureID);
    if (record == nullptr)
        return;
    // The copy reads from the active target, so that target has to be bound and its pending clears
    // done.
    ApplyPendingFramebufferWork();
    m_Api.BindFramebuffer(1, FB().BoundFramebuffer());
    m_Api.BindTextureForUnit(m_LayerState, record->glName, 2, 0, 4);
    // Fills mip 0 from its corner. The size is cut to the texture's, because GL refuses a copy
    // that reaches past the level.
    m_Api.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, std::min(width, record->width),
                              std::min(height, record->height));
}

// ---- textures ----

const TextureRecordGLES* GfxDeviceGLES::FindTextureRecord(TextureID texture) const
{
    const auto it = m_Textures.find(texture.m_ID);
    return it != m_Textures.end() ? &it->second : nullptr;
}

// Finds the record of a texture ID or makes one with a GL name, and registers that name with the
// surfaces. The result always has a GL texture of the wanted dimension behind it, but not
// necessarily storage.
TextureRecordGLES& GfxDeviceGLES::TextureRecord(TextureID texture, int32_t dimension)
{
    TextureRecordGLES& record = m_Textures[texture.m_ID];
    // A GL texture keeps the target it was first bound to, so another dimension needs another
    // name. The old texture is deleted and the record starts empty, which also forgets its size
    // and format.
    if (record.glName == 0 || record.dimension != dimension)
    {
        if (record.glName != 0)
            m_Api.DeleteTexture(record.glName);
        record = TextureRecordGLES();
        record.glName = m_Api.GenTexture();
        record.dimension = dimension;
        m_Surfaces.InsertTexture(texture.m_ID, record.glName, dimension);
    }
    return record;
}

namespace
{
bool IsTextureFormatSupportedGLES(int32_t format)
{
    // The range is tested first, as the format is used as an index into the table.
    return format >= 0 && format < kTextureFormatFlagCount && GetDeviceCapsGLES().textureFormats[format] != 0;
}

// The format a texture is stored in when the context cannot take the incoming one as it stands: unsupported
// block formats are decoded to RGBA32, a few pixel layouts are converted to ones the format table has.
int32_t TextureFallbackFormatGLES(int32_t format)
{
    const DeviceCapsGLES& caps = GetDeviceCapsGLES();
    // A supported block format stays compressed; the others take four bytes per pixel once
    // decoded.
    if (IsBlockCompressedTextureFormat(format))
        return IsTextureFormatSupportedGLES(format) ? format : 4;
    // Gives the preferred choice without promising support: UploadLevels tests the result once
    // more. Format 6, for example, stays 6 where it can, becomes 20 where that is available, and 4
    // otherwise.
    switch (format)
    {
    case 1:
        return caps.swizzleMode != 2 && !IsLevelES(caps.level) ? 4 : 1;
    case 2:
        return 13;
    case 5:
        return 4;
    case 8:
        return 3;
    case 6:
        if (IsTextureFormatSupportedGLES(6))
            return 6;
        return IsTextureFormatSupportedGLES(20) ? 20 : 4;
    case 14:
        return IsTextureFormatSupportedGLES(14) ? 14 : 4;
    default:
        return format;
    }
}

// Writes one width x height x slices level of `format` as `fallback` through the pixel hooks; false when the
// hooks are missing or refuse it.
bool TranslateTextureLevelGLES(int32_t format, int32_t fallback, const uint8_t* source, int32_t width,
                               int32_t height, int32_t slices, uint8_t* destination)
{
    const TexturePixelHooks& hooks = GetTexturePixelHooks();
    const uint32_t sourceSlice = CalculateImageLevelSize(width, height, format);
    const uint32_t destinationSlice = CalculateImageLevelSize(width, height, fallback);
    // The slices lie one behind the other in both buffers, but each side steps by its own slice
    // size, since the two formats need different space. When a later slice fails, the destination
    // already holds the earlier ones.
    for (int32_t slice = 0; slice < slices; ++slice)
    {
        const uint8_t* from = source + (size_t)sourceSlice * (size_t)slice;
        uint8_t* to = destination + (size_t)destinationSlice * (size_t)slice;
        const bool done =
            IsBlockCompressedTextureFormat(format)
                ? hooks.decompress != nullptr &&
                      hooks.decompress(format, width, height, from, sourceSlice, to)
                : hooks.convert != nullptr && hooks.convert(format, from, fallback, to, width, height);
        if (!done)
            return false;
    }
    return true;
}

// The slices one level of a face holds: a volume's depth halves with each level; a 2D array uploads each
// layer as a face of its own, one slice at a time.
int32_t LevelSlicesGLES(int32_t dimension, int32_t depth, int32_t level)
{
    // A volume 5 deep has 5, 2, 1 and 1 slices in its first four levels; the maximum keeps the
    // last ones from becoming 0.
    if (dimension == 3)
        return std::max(depth >> level, 1);
    return dimension == 5 ? 1 : depth;
}

// True when the installed pixel code decodes or converts the format at all.
bool IsTranslatableFormatGLES(int32_t format)
{
    const TexturePixelHooks& hooks = GetTexturePixelHooks();
    if (!IsBlockCompressedTextureFormat(format))
        return hooks.convert != nullptr;
    // A probe with a 16 x 16 image: a size of 0 says that the decoder does not know the format.
    return hooks.decompress != nullptr && hooks.decompressedSourceBytes != nullptr &&
           hooks.decompressedSourceBytes(format, 16, 16) != 0;
}

// True when every level of the chain can go through TranslateTextureLevelGLES: the format is translatable
// and, for decoding, the decoder takes every level's size from no more bytes than the level holds.
bool CanTranslateTextureGLES(int32_t format, int32_t width, int32_t height, int32_t mipCount)
{
    const TexturePixelHooks& hooks = GetTexturePixelHooks();
    if (!IsTranslatableFormatGLES(format))
        return false;
    if (!IsBlockCompressedTextureFormat(format))
        return true;
    // Every level is asked, not just the first, because a decoder may want more bytes for a small
    // level than that level holds, and it would then read into the data behind it.
    for (int32_t level = 0; level < mipCount; ++level)
    {
        const int32_t w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        const uint64_t needed = hooks.decompressedSourceBytes(format, w, h);
        if (needed == 0 || needed > CalculateImageLevelSize(w, h, format))
            return false;
    }
    return true;
}
} // namespace

// Checks the data size, then the format, then the decoding of each level, all before storage is
// allocated, so a refusal does not disturb levels uploaded earlier to a texture of this dimension.
// The data is ordered by face and within a face by level, from mip 0 down, and `at` walks through
// it in that order.
bool GfxDeviceGLES::UploadLevels(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                 int32_t width, int32_t height, int32_t depth, int32_t faces, int32_t format,
                                 int32_t mipCount, int32_t colorSpace)
{
    if (!texture.IsValid() || width <= 0 || height <= 0 || depth <= 0)
        return false;
    mipCount = std::max(mipCount, 1);
    // Every level's size first: data shorter than the whole chain is refused.
    uint64_t total = 0;
    // Summed in 64 bits, so that large sizes cannot wrap into a small total that passes the test.
    // At 4 bytes a pixel a 4 x 4 image with three levels needs 64 + 16 + 4 = 84 bytes for each
    // face.
    for (int32_t level = 0; level < mipCount; ++level)
        total += (uint64_t)CalculateImageLevelSize(std::max(width >> level, 1), std::max(height >> level, 1),
                                                   format) *
                 (uint64_t)LevelSlicesGLES(dimension, depth, level) * (uint64_t)faces;
    if (data == nullptr || dataSize < total || total == 0)
    {
        ReportLogEntry("GLES: texture data is shorter than its levels need; upload refused", __LINE__,
                       kLogModeError);
        return false;
    }
    const int32_t fallback =
        format >= 0 && format < kTextureFormatFlagCount ? TextureFallbackFormatGLES(format) : format;
    const bool translate = fallback != format;
    if (!IsTextureFormatSupportedGLES(fallback) || (translate && !IsTranslatableFormatGLES(format)))
    {
        ReportLogEntry(
            "GLES: texture format is not supported by this context and cannot be decoded or converted "
            "here; texture left empty",
            __LINE__, kLogModeWarning);
        // Makes sure that the ID has a GL texture of the right dimension to bind, although no
        // pixels are uploaded.
        TextureRecord(texture, dimension);
        return false;
    }
    // Decided for the whole chain in advance, since stopping halfway would leave some of the
    // levels replaced and others not.
    if (translate && !CanTranslateTextureGLES(format, width, height, mipCount))
    {
        ReportLogEntry("GLES: texture data has a size its format cannot be decoded from; upload refused",
                       __LINE__, kLogModeError);
        return false;
    }
    if (translate && IsBlockCompressedTextureFormat(format) &&
        GetTexturePixelHooks().reportDecompression != nullptr)
        GetTexturePixelHooks().reportDecompression(format);

    // One buffer for the translated levels, sized for mip 0 (with every slice of a volume).
    std::optional<OwnedBuffer> translated;
    if (translate)
        translated.emplace((size_t)CalculateImageLevelSize(width, height, fallback) *
                           (size_t)LevelSlicesGLES(dimension, depth, 0));
    const int32_t row = m_Api.Translate().formats.TextureFormatRow(fallback, colorSpace == 1);
    TextureRecordGLES& record = TextureRecord(texture, dimension);
    record.format = fallback;
    record.formatRow = row;
    record.width = width;
    record.height = height;
    // A cube map records its six faces as depth, so CopyTexture, which passes this depth on, takes
    // all of them.
    record.depth = dimension == 4 ? 6 : depth;
    record.mipCount = m_Api.AllocateTexture(record.glName, dimension, row, mipCount, width, height, depth);
    const uint8_t* at = data;
    for (int32_t face = 0; face < faces; ++face)
        for (int32_t level = 0; level < mipCount; ++level)
        {
            const int32_t w = std::max(width >> level, 1), h = std::max(height >> level, 1);
            const int32_t d = LevelSlicesGLES(dimension, depth, level);
            const uint32_t bytes = CalculateImageLevelSize(w, h, format) * (uint32_t)d;
            // The allocation may grant fewer levels than the data has. Those left over are not
            // uploaded, but their bytes are still stepped over below, because the next face begins
            // after them.
            if (level < record.mipCount)
            {
                const uint8_t* upload = at;
                if (translate)
                {
                    uint8_t* buffer = static_cast<uint8_t*>(translated->m_Data);
                    if (!TranslateTextureLevelGLES(format, fallback, at, w, h, d, buffer))
                    {
                        ReportLogEntry(
                            "GLES: a texture level could not be decoded or converted; level left empty",
                            __LINE__, kLogModeError);
                        // The `continue` skips the step at the end of the loop, so it is taken
                        // here; the following levels would otherwise be read from the wrong place.
                        at += bytes;
                        continue;
                    }
                    upload = buffer;
                }
                // The size of what is sent, which for a translated level is not the size of the
                // source: `at` moves by the incoming format's bytes.
                const uint32_t uploadBytes =
                    translate ? CalculateImageLevelSize(w, h, fallback) * (uint32_t)d : bytes;
                m_Api.UploadTextureLevel(record.glName, dimension, face, row, level, w, h, d,
                                         (int32_t)uploadBytes, upload);
            }
            at += bytes;
        }
    m_Api.BindTextureForUnit(m_LayerState, record.glName, dimension, 0, 4);
    m_Api.SetTextureParams(dimension, 1, 0, 1, record.mipCount > 1, 1, 0.0f, 0);
    // An alpha-only format kept in the red channel (GL_R8 where the context has texture swizzles) would
    // sample as opaque red; the swizzle hands its red to alpha and zeroes the colour, as GL_ALPHA reads.
    const FormatDescGLES& desc = m_Api.Translate().formats.FormatRow(row);
    if (desc.internalFormat == GL_R8 && desc.swizzle == kAlphaFromRedSwizzle)
        m_Api.SetTextureSwizzle(dimension, kAlphaFromRedSwizzle);
    return true;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data,
                                    size_t dataSize, int32_t width, int32_t height, int32_t format,
                                    int32_t mipCount, uint32_t, int32_t, int32_t colorSpace)
{
    UploadLevels(texture, dimension == 0 ? 2 : dimension, data, dataSize, width, height, 1, 1, format,
                 mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize,
                                           int32_t mip, int32_t x, int32_t y, int32_t width, int32_t height,
                                           int32_t format, int32_t)
{
    const TextureRecordGLES* record = FindTextureRecord(texture);
    // The region has to lie inside the chosen mip: a texture 64 wide is 16 wide at mip 2, so x = 8
    // with a width of 8 just fits. The maximum covers the small mips, where the shift gives 0.
    if (record == nullptr || data == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        x + width > std::max(record->width >> mip, 1) || y + height > std::max(record->height >> mip, 1))
        return;
    if (dataSize < CalculateImageLevelSize(width, height, format))
    {
        ReportLogEntry("GLES: texture data is shorter than its region needs; upload refused", __LINE__,
                       kLogModeError);
        return;
    }
    // Compared with the format the texture is stored in, which may be a fallback. A region in
    // another format is converted only if a full upload of that format would have ended in the
    // same stored one.
    if (format == record->format)
    {
        m_Api.UploadTextureRegion(record->glName, record->dimension, record->formatRow, mip, x, y, 0, width,
                                  height, 1, (int32_t)CalculateImageLevelSize(width, height, format), data);
        return;
    }
    // The texture is stored in its fallback format: the region goes through the same translation.
    if (TextureFallbackFormatGLES(format) != record->format ||
        !CanTranslateTextureGLES(format, width, height, 1))
    {
        ReportLogEntry(
            "GLES: texture region format cannot be converted to the texture's format; upload refused",
            __LINE__, kLogModeError);
        return;
    }
    const uint32_t bytes = CalculateImageLevelSize(width, height, record->format);
    OwnedBuffer translated(bytes);
    uint8_t* buffer = static_cast<uint8_t*>(translated.m_Data);
    if (!TranslateTextureLevelGLES(format, record->format, data, width, height, 1, buffer))
    {
        ReportLogEntry("GLES: texture region could not be decoded or converted; upload refused", __LINE__,
                       kLogModeError);
        return;
    }
    m_Api.UploadTextureRegion(record->glName, record->dimension, record->formatRow, mip, x, y, 0, width,
                              height, 1, (int32_t)bytes, buffer);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int32_t,
                                      int32_t size, int32_t format, int32_t mipCount, uint32_t,
                                      int32_t colorSpace)
{
    // Six faces, each with its whole mip chain before the next one begins.
    UploadLevels(texture, 4, data, dataSize, size, size, 1, 6, format, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                                    int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t)
{
    UploadLevels(texture, 3, data, dataSize, width, height, depth, 1, format, mipCount, 0);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int32_t,
                                         int32_t width, int32_t height, int32_t depth, int32_t format,
                                         int32_t mipCount, uint32_t)
{
    // Each layer's levels follow one another; the layers are the faces of the upload.
    UploadLevels(texture, 5, data, dataSize, width, height, depth, depth, format, mipCount, 0);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension)
{
    if (!texture.IsValid())
        return;
    TextureRecordGLES& record = m_Textures[texture.m_ID];
    record.glName = (uint32_t)nativeTexture;
    record.dimension = dimension;
    m_Surfaces.InsertTexture(texture.m_ID, record.glName, dimension);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // The GL texture is its maker's: only the ID is forgotten.
    if (m_Textures.erase(texture.m_ID) != 0)
        m_Surfaces.EraseTexture(texture.m_ID);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordGLES* record = FindTextureRecord(texture);
    return record != nullptr ? reinterpret_cast<void*>((uintptr_t)record->glName) : nullptr;
}

bool GfxDeviceGLES::CheckCopyPair(const TextureRecordGLES* source, const TextureRecordGLES* destination)
{
    if (source == nullptr || source->glName == 0)
    {
        ReportLogEntry("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture "
                       "that is not created yet?",
                       __LINE__, kLogModeError);
        return false;
    }
    if (destination == nullptr || destination->glName == 0)
    {
        ReportLogEntry("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a "
                       "RenderTexture that is not created yet?",
                       __LINE__, kLogModeError);
        return false;
    }
    const FormatTableGLES& formats = m_Api.Translate().formats;
    const FormatDescGLES& from = formats.FormatRow(source->formatRow);
    const FormatDescGLES& to = formats.FormatRow(destination->formatRow);
    // Differing formats are fine as long as a block takes the same number of bytes, because the
    // copy moves raw bits: RGBA8 and R32F both have 4 bytes, RGBA8 and RGBA16F do not match.
    if (from.blockBytes != to.blockBytes)
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal "
                      "formats: src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                      (int)from.internalFormat, (int)from.blockBytes, (int)to.internalFormat, (int)to.blockBytes);
        ReportLogEntry(message, __LINE__, kLogModeError);
        return false;
    }
    return true;
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const TextureRecordGLES* from = FindTextureRecord(source);
    const TextureRecordGLES* to = FindTextureRecord(destination);
    if (!CheckCopyPair(from, to))
        return;
    // The extent, with its depth, is the source's. For a cube map the depth is 6, as UploadLevels
    // records it.
    m_Api.CopyTextureImage(from->glName, from->dimension, 0, 0, 0, 0, 0, to->glName, to->dimension, 0, 0, 0, 0, 0,
                           1, 1, from->width, from->height, from->depth);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip,
                                       TextureID destination, int32_t destinationElement, int32_t destinationMip)
{
    const TextureRecordGLES* from = FindTextureRecord(source);
    const TextureRecordGLES* to = FindTextureRecord(destination);
    if (!CheckCopyPair(from, to))
        return;
    // The extent is that of the source mip: from a 100 x 50 texture, mip 2 copies 25 x 12.
    m_Api.CopyTextureImage(from->glName, from->dimension, sourceElement, sourceMip, 0, 0, 0, to->glName,
                           to->dimension, destinationElement, 0, destinationMip, 0, 0, 1, 1,
                           std::max(from->width >> sourceMip, 1), std::max(from->height >> sourceMip, 1), 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t x,
                                      int32_t y, int32_t width, int32_t height, TextureID destination,
                                      int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                                      int32_t destinationY)
{
    const TextureRecordGLES* from = FindTextureRecord(source);
    const TextureRecordGLES* to = FindTextureRecord(destination);
    if (!CheckCopyPair(from, to))
        return;
    m_Api.CopyTextureImage(from->glName, from->dimension, sourceElement, sourceMip, x, y, 0, to->glName,
                           to->dimension, destinationElement, 0, destinationMip, destinationX, destinationY, 1, 1,
                           width, height, 1);
}

// Label kinds of the OpenGL ES layer's table; a label length of 0 passes a zero-terminated name.
namespace
{
constexpr int32_t kLabelBufferGLES = 0;
constexpr int32_t kLabelProgramGLES = 2;
constexpr int32_t kLabelTextureGLES = 8;
constexpr int32_t kLabelRenderbufferGLES = 9;
} // namespace

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecordGLES* record = FindTextureRecord(texture);
    if (record != nullptr && record->glName != 0 && name != nullptr)
        m_Api.SetObjectLabel(kLabelTextureGLES, record->glName, 0, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurface* surface, const char* name)
{
    if (surface == nullptr || name == nullptr)
        return;
    // A placeholder has no GL object that could carry a label.
    const RenderSurfaceGLES& gl = Record(surface)->gl;
    if (gl.IsPlaceholder())
        return;
    // The texture takes the name if there is one, even when the surface also has a multisampled
    // renderbuffer.
    if (surface->textureID.IsValid())
        SetTextureName(surface->textureID, name);
    else if (gl.renderbuffer != 0)
        m_Api.SetObjectLabel(kLabelRenderbufferGLES, gl.renderbuffer, 0, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    uint32_t glName = 0;
    if (auto* index = AsBufferGLES<IndexBufferGLES>(buffer))
        glName = index->GLName();
    else if (auto* vertex = AsBufferGLES<VertexBufferGLES>(buffer))
        glName = vertex->GLName();
    if (glName != 0 && name != nullptr)
        m_Api.SetObjectLabel(kLabelBufferGLES, glName, 0, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // A program of another class gives null here and simply gets no label.
    auto* glsl = dynamic_cast<GlslGpuProgramGLES*>(program);
    if (glsl != nullptr && glsl->Program() != 0 && name != nullptr)
        m_Api.SetObjectLabel(kLabelProgramGLES, glsl->Program(), 0, name);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    const auto it = m_Textures.find(texture.m_ID);
    if (it == m_Textures.end())
        return;
    uint32_t name = it->second.glName;
    m_Api.DeleteTexture(name);
    // The surfaces' entry goes with the GL name, so no later lookup returns a deleted texture. The
    // record is erased last, as `it` points to it.
    m_Surfaces.EraseTexture(texture.m_ID);
    m_Textures.erase(it);
}

void GfxDeviceGLES::SetTextures(int32_t, int32_t count, const GfxTextureBinding* textures)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const GfxTextureBinding& binding = textures[i];
        // A bad unit skips this binding and the rest of the list still applies.
        if (binding.unit < 0 || binding.unit >= kMaxTextureUnitsGLES)
            continue;
        const TextureRecordGLES* record = FindTextureRecord(TextureID(binding.textureID));
        // A texture a shader wrote through an image needs the texture-fetch barrier before the draw reads it.
        if (record != nullptr)
            DeferBarrier(kBarrierTextureFetch, record->lastWrite);
        // An ID without a record binds name 0, so the unit does not go on showing the texture of
        // an earlier draw.
        if (record != nullptr)
            m_Api.BindTextureForUnit(m_LayerState, record->glName, record->dimension, (uint32_t)binding.unit,
                                     4);
        else
            m_Api.BindTextureForUnit(m_LayerState, 0, 2, (uint32_t)binding.unit, 4);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int32_t dimension,
                                     const GfxTextureSamplerParams& params)
{
    if (dimension < 2 || dimension > 5)
        return;
    // Makes the record if there is none: parameters may arrive before the pixels, and they then
    // wait on the GL texture that the upload will fill. If the dimension differs from the
    // record's, the old texture is replaced.
    TextureRecordGLES& record = TextureRecord(texture, dimension);
    // The caller's flags say whether the texture has mip maps, whether it is read as sRGB and how a
    // shadow map compares (0 against the reference, 1 not at all, 2 left as it is).
    const bool mips = (params.flags & kSamplerHasMipMaps) != 0;
    const int32_t compareMode = static_cast<int32_t>((params.flags >> kSamplerShadowModeShift) & 0xFu);
    // The sense turns around: 0 is passed when the texture is read as sRGB and 1 when its values
    // are taken as they are.
    const int32_t sRGBDecode = (params.flags & kSamplerSRGB) != 0 ? 0 : 1;
    // Parameters act on the bound texture, so this one is bound first, through the layer's state,
    // so that its record of the bindings stays right.
    m_Api.BindTextureForUnit(m_LayerState, record.glName, dimension, 0, 4);
    // Filter 2 needs mip levels. GL treats a texture with a mip filter but without its levels as
    // incomplete and samples it as black, so the filter drops to 1.
    const int32_t filter = params.filter == 2 && !mips ? 1 : params.filter;
    m_Api.SetTextureParams(dimension, filter, params.wrapU,
                           std::min(params.anisotropy, GetDeviceCapsGLES().maxAnisotropy), mips, compareMode,
                           params.mipBias, sRGBDecode);
}
