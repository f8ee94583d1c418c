/*
 * Carries out the device interface without a GPU: a request is stored in plain members, added to a
 * counter or ignored. Construction registers two 64x64 back-buffer records with the base class and
 * makes them the active targets. Init then fills the shared graphics caps and sends the initialise
 * event, which the destructor matches with a shutdown event. State creation goes through one
 * find-or-create cache per state kind. Render-target changes fall back to the back buffer, so the
 * first colour slot stays filled.
 */
#include "engine/gfx/GfxDeviceNull.h"

#include <algorithm>

#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/PluginInterfaces.h"

// A linear search by value: equal descriptions get the same pointer. The cache keeps ownership,
// and since the vector holds pointers, its growth doesn't move states handed out earlier.
template <typename Desc, typename State> State* GfxDeviceNull::StateCache<Desc, State>::Find(const Desc& desc)
{
    for (State* state : states)
        if (state->sourceState == desc)
            return state;
    State* state = new State();
    state->sourceState = desc;
    states.push_back(state);
    return state;
}

template <typename Desc, typename State> GfxDeviceNull::StateCache<Desc, State>::~StateCache()
{
    for (State* state : states)
        delete state;
}

GfxDeviceNull::GfxDeviceNull()
{
    m_Renderer = kGfxRendererNull;
    m_Viewport = RectInt{0, 0, 64, 64};
    m_Scissor = m_Viewport;
    m_BackBufferColorRecord.width = m_BackBufferDepthRecord.width = 64;
    m_BackBufferColorRecord.height = m_BackBufferDepthRecord.height = 64;
    m_BackBufferColorRecord.isColor = 1;
    // The records must be registered before the active targets are filled, because the next lines
    // read them back through the base getters.
    SetBackBufferColorDepthSurface(&m_BackBufferColorRecord, &m_BackBufferDepthRecord);
    m_ActiveTargets.colorCount = 1;
    m_ActiveTargets.color[0] = GetBackBufferColorSurface();
    m_ActiveTargets.depth = GetBackBufferDepthSurface();
}

GfxDeviceNull::~GfxDeviceNull()
{
    // A device whose Init never ran sent no initialise event, so it sends no shutdown either. The
    // event goes out before the back-buffer surfaces are released.
    if (m_Initialised)
        SendGfxDeviceEvent(kGfxRendererNull, kPluginGfxDeviceEventShutdown);
    RenderSurface* color = GetBackBufferColorSurface();
    RenderSurface* depth = GetBackBufferDepthSurface();
    DeallocRenderSurface(color);
    DeallocRenderSurface(depth);
}

// The caps are filled before the event goes out, so a receiver that reads them finds this device's
// values. The requested level is ignored: shaderLevel becomes 50 whatever is passed.
bool GfxDeviceNull::Init(int32_t)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.rendererString = "Null Device";
    caps.vendorString = "Torvo";
    caps.driverVersionString = "1.0";
    caps.shaderLevel = 50;
    caps.maxRenderTargets = kMaxColorRenderTargets;
    caps.hasRenderTextures = true;
    m_Initialised = true;
    SendGfxDeviceEvent(kGfxRendererNull, kPluginGfxDeviceEventInitialize);
    return true;
}

void GfxDeviceNull::Clear(uint32_t, const float[4], float, int32_t)
{
    m_Counters.clears++;
}

DeviceBlendState* GfxDeviceNull::CreateBlendState(const GfxBlendState& state)
{
    return m_BlendStates.Find(state);
}
DeviceDepthState* GfxDeviceNull::CreateDepthState(const GfxDepthState& state)
{
    return m_DepthStates.Find(state);
}
DeviceStencilState* GfxDeviceNull::CreateStencilState(const GfxStencilState& state)
{
    return m_StencilStates.Find(state);
}
DeviceRasterState* GfxDeviceNull::CreateRasterState(const GfxRasterState& state)
{
    return m_RasterStates.Find(state);
}
void GfxDeviceNull::SetBlendState(const DeviceBlendState*)
{
}
void GfxDeviceNull::SetRasterState(const DeviceRasterState*)
{
}
void GfxDeviceNull::SetDepthState(const DeviceDepthState*)
{
}
void GfxDeviceNull::SetStencilState(const DeviceStencilState*, int32_t)
{
}
void GfxDeviceNull::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
}
bool GfxDeviceNull::GetSRGBWrite()
{
    return m_SRGBWrite;
}
void GfxDeviceNull::SetInvertFrontFace(bool)
{
}
void GfxDeviceNull::SetForceCullMode(int32_t)
{
}
void GfxDeviceNull::SetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
}
bool GfxDeviceNull::GetWireframe() const
{
    return m_Wireframe;
}
void GfxDeviceNull::SetBackfaceMode(bool)
{
}
void GfxDeviceNull::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
}
RectInt GfxDeviceNull::GetViewport() const
{
    return m_Viewport;
}
// Setting a rectangle also switches the scissor on. DisableScissor leaves the rectangle in place,
// so GetScissorRect still returns the last one set.
void GfxDeviceNull::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = true;
}
void GfxDeviceNull::DisableScissor()
{
    m_ScissorEnabled = false;
}
bool GfxDeviceNull::IsScissorEnabled() const
{
    return m_ScissorEnabled;
}
RectInt GfxDeviceNull::GetScissorRect() const
{
    return m_Scissor;
}
void GfxDeviceNull::SetTextures(int32_t, int32_t, const GfxTextureBinding*)
{
}
void GfxDeviceNull::SetTextureParams(TextureID, int32_t, const GfxTextureSamplerParams&)
{
}
void GfxDeviceNull::SetShaderPropertiesCopied(const ShaderPropertySheet&)
{
}

GpuProgram* GfxDeviceNull::CreateGpuProgram(int32_t programType, const std::string& source,
                                            GpuProgramParameters& outParams)
{
    // The program classes decide through their factory; on this device (renderer 4) they accept every
    // program type.
    return GfxDevice::CreateGpuProgram(programType, source, outParams);
}

bool GfxDeviceNull::IsShaderActive(int32_t shaderStage) const
{
    // The range check comes first, so -1 or kShaderStageCount gives false instead of indexing
    // outside the array.
    return shaderStage >= 0 && shaderStage < kShaderStageCount && m_StageActive[shaderStage];
}

void GfxDeviceNull::DestroyGpuProgram(ShaderSubProgram*)
{
}

void GfxDeviceNull::SetRenderTargets(const RenderTargetSetup& setup)
{
    m_ActiveTargets = setup;
    // Without a first colour target the back buffer takes slot 0 and the count becomes 1, which
    // hides later slots even if the setup filled them. Depth is taken as given and may be null.
    if (m_ActiveTargets.colorCount <= 0 || m_ActiveTargets.color[0] == nullptr)
    {
        m_ActiveTargets.colorCount = 1;
        m_ActiveTargets.color[0] = GetBackBufferColorSurface();
    }
}
void GfxDeviceNull::ResolveColorSurface(RenderSurface*, RenderSurface*)
{
}
void GfxDeviceNull::DiscardContents(RenderSurface*&)
{
}
RenderSurface* GfxDeviceNull::GetActiveRenderColorSurface(int32_t index) const
{
    // The stored count comes unclamped from the caller, so the second limit stops a count above
    // kMaxColorRenderTargets from letting the index run past the slots.
    if (index < 0 || index >= std::min(m_ActiveTargets.colorCount, kMaxColorRenderTargets))
        return nullptr;
    return m_ActiveTargets.color[index];
}
RenderSurface* GfxDeviceNull::GetActiveRenderDepthSurface() const
{
    return m_ActiveTargets.depth;
}
int32_t GfxDeviceNull::GetActiveRenderTargetCount() const
{
    return m_ActiveTargets.colorCount;
}
int32_t GfxDeviceNull::GetRenderSurfaceSize(bool) const
{
    return sizeof(RenderSurface);
}
bool GfxDeviceNull::CreateColorSurfacePlatform(RenderSurface*, int32_t)
{
    return true;
}
bool GfxDeviceNull::CreateDepthSurfacePlatform(RenderSurface*, int32_t)
{
    return true;
}
// Drops the active targets' pointers to a surface that is going away. Slot 0 and depth fall back
// to the back buffer and other slots become null, but colorCount stays: with three targets bound,
// destroying the second leaves a count of 3 with null in slot 1.
void GfxDeviceNull::DestroyRenderSurfacePlatform(RenderSurface* surface)
{
    for (int32_t i = 0; i < kMaxColorRenderTargets; ++i)
        if (m_ActiveTargets.color[i] == surface)
            m_ActiveTargets.color[i] = i == 0 ? GetBackBufferColorSurface() : nullptr;
    if (m_ActiveTargets.depth == surface)
        m_ActiveTargets.depth = GetBackBufferDepthSurface();
}
void GfxDeviceNull::SetSurfaceFlags(RenderSurface*, int32_t, int32_t)
{
}

void GfxDeviceNull::UploadTexture2D(TextureID texture, int32_t, const uint8_t*, size_t dataSize, int32_t, int32_t,
                                    int32_t, int32_t, uint32_t, int32_t, int32_t)
{
    m_Counters.textureUploads++;
    // A new upload replaces the size: 4096 bytes and then 1024 for the same ID leaves 1024.
    m_UploadedTextures[texture.m_ID] = static_cast<int64_t>(dataSize);
}
void GfxDeviceNull::UploadTextureSubData2D(TextureID, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t,
                                           int32_t, int32_t, int32_t)
{
    // Adds to the upload count but not to the recorded size, so a texture that received only
    // sub-data still reports -1.
    m_Counters.textureUploads++;
}
void GfxDeviceNull::UploadTextureCube(TextureID texture, const uint8_t*, size_t dataSize, int32_t, int32_t, int32_t,
                                      int32_t, uint32_t, int32_t)
{
    m_Counters.textureUploads++;
    m_UploadedTextures[texture.m_ID] = static_cast<int64_t>(dataSize);
}
void GfxDeviceNull::UploadTexture3D(TextureID texture, const uint8_t*, size_t dataSize, int32_t, int32_t, int32_t,
                                    int32_t, int32_t, uint32_t)
{
    m_Counters.textureUploads++;
    m_UploadedTextures[texture.m_ID] = static_cast<int64_t>(dataSize);
}
void GfxDeviceNull::DeleteTexture(TextureID texture)
{
    // Counted even for an ID with no recorded upload; the erase then does nothing.
    m_Counters.textureDeletes++;
    m_UploadedTextures.erase(texture.m_ID);
}

int64_t GfxDeviceNull::GetUploadedTextureBytes(TextureID texture) const
{
    const auto it = m_UploadedTextures.find(texture.m_ID);
    return it != m_UploadedTextures.end() ? it->second : -1;
}

bool GfxDeviceNull::IsThreadSafe() const
{
    return true;
}
void GfxDeviceNull::BeginFrame()
{
    m_InsideFrame = true;
    m_Counters.beginFrames++;
}
void GfxDeviceNull::EndFrame()
{
    m_InsideFrame = false;
    m_Counters.endFrames++;
}
void GfxDeviceNull::PresentFrame()
{
    m_Counters.presents++;
}
bool GfxDeviceNull::IsValidState()
{
    return true;
}
void GfxDeviceNull::FinishRendering()
{
}
bool GfxDeviceNull::ReadbackImage(int32_t, int32_t, int32_t width, int32_t height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    // Writes four zero bytes per pixel, so the buffer must hold width * height * 4 bytes: 24 for a
    // 2x3 area. Widening to size_t before multiplying avoids int32_t overflow on large areas.
    std::fill(rgba32, rgba32 + static_cast<size_t>(width) * static_cast<size_t>(height) * 4, uint8_t(0));
    return true;
}
bool GfxDeviceNull::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    // This is a virtual call, so a derived device that overrides ReadbackImage changes screenshots
    // too.
    return ReadbackImage(x, y, width, height, rgba32);
}
void GfxDeviceNull::GrabIntoRenderTexture(RenderSurface*, RenderSurface*, int32_t, int32_t, int32_t, int32_t)
{
}
void GfxDeviceNull::BeforeDrawCall()
{
    m_Counters.drawCalls++;
}
void GfxDeviceNull::ReloadResources()
{
}
DynamicVBO* GfxDeviceNull::CreateDynamicVBO()
{
    // No dynamic vertex buffer exists in this engine yet: callers take their failed-chunk path.
    return nullptr;
}
void GfxDeviceNull::SetShadersThreadable(GpuProgram* const[kShaderStageCount],
                                         const GpuProgramParameters* const params[kShaderStageCount])
{
    // A stage is active by its parameters, not its program. Every stage is rewritten on each call,
    // so passing null parameters turns a stage off again.
    for (int32_t i = 0; i < kShaderStageCount; ++i)
        m_StageActive[i] = params[i] != nullptr;
}

GfxThreadableDevice* CreateNullGfxDevice()
{
    // Init is left to the caller; until it runs, the caps are not filled and no initialise event
    // is sent.
    return new GfxDeviceNull();
}
