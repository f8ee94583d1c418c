/*
 * Declares a rendering device that remembers requests rather than carrying them out, so their
 * effect can be read back without a GPU. A caller constructs it, calls Init, then drives it
 * through the base interface. Viewport, scissor and similar settings go into private fields for
 * their getters, while frame, clear, draw and texture calls add to the counters. State objects and
 * back-buffer records belong to the device and end with it, whereas render targets set from
 * outside are only pointed at.
 */
#pragma once
// The null device: a real device that draws nothing. It keeps the full base state (matrices, built-in
// parameters, statistics, back-buffer surfaces, render targets, viewport and scissor), is always in a
// valid state, accepts every program type, answers state objects from its own caches, and sends the
// device events 0 and 1 like a real device. Tests derive from it to record the calls a caller makes.
// It is chosen only on request (a test, or the player's --null-gfx).
#include <map>
#include <vector>

#include "engine/gfx/GfxDevice.h"

// A derived recorder that overrides a counting method has to call this class's version as well if
// the counters are to stay right.
class GfxDeviceNull : public GfxThreadableDevice
{
public:
    GfxDeviceNull();
    ~GfxDeviceNull() override;

    void Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil) override;
    // Returned states belong to the device: callers must not delete them, and they stay valid
    // until it is destroyed. Asking again with an equal description gives the same pointer. The
    // same holds for the three methods below.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetInvertFrontFace(bool invert) override;
    void SetForceCullMode(int32_t mode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override;
    void SetBackfaceMode(bool oddNegativeScale) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    RectInt GetScissorRect() const override;
    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, int32_t dimension, const GfxTextureSamplerParams& params) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int32_t programType, const std::string& source,
                                 GpuProgramParameters& outParams) override;
    bool IsShaderActive(int32_t shaderStage) const override;
    void DestroyGpuProgram(ShaderSubProgram* subProgram) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurface* source, RenderSurface* destination) override;
    void DiscardContents(RenderSurface*& surface) override;
    RenderSurface* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurface* GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    int32_t GetRenderSurfaceSize(bool isColor) const override;
    bool CreateColorSurfacePlatform(RenderSurface* surface, int32_t format) override;
    bool CreateDepthSurfacePlatform(RenderSurface* surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    void SetSurfaceFlags(RenderSurface* surface, int32_t a, int32_t b) override;
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t flags, int32_t usage,
                         int32_t colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mip, int32_t x,
                                int32_t y, int32_t width, int32_t height, int32_t format,
                                int32_t colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int32_t faceDataSize,
                           int32_t size, int32_t format, int32_t mipCount, uint32_t flags,
                           int32_t colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, uint32_t flags) override;
    void DeleteTexture(TextureID texture) override;
    bool IsThreadSafe() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    void FinishRendering() override;
    // Returns false, writing nothing, for a null buffer or for a width or height below 1. The
    // position is not used.
    bool ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    void GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
    void BeforeDrawCall() override;
    void ReloadResources() override;
    // The result is null on this device, so it must be checked before use.
    DynamicVBO* CreateDynamicVBO() override;

    void SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                              const GpuProgramParameters* const params[kShaderStageCount]) override;
    // Sends the initialise event with renderer 4; always succeeds.
    bool Init(int32_t rendererLevel) override;

    // What the device was asked to do (tests read these).
    struct Counters
    {
        // Frames are counted by call, not by matched pairs: BeginFrame twice and EndFrame once
        // gives 2 and 1.
        int32_t beginFrames = 0;
        int32_t endFrames = 0;
        int32_t presents = 0;
        int32_t clears = 0;
        int32_t drawCalls = 0;
        // 2D, cube, 3D and sub-data uploads share this count: one full upload and two partial ones
        // give 3.
        int32_t textureUploads = 0;
        int32_t textureDeletes = 0;
    };
    // A live reference, not a snapshot: copy it to compare values before and after a call.
    const Counters& GetCounters() const { return m_Counters; }
    // The size of the uploaded level-0 data of a texture, or -1 when none was uploaded.
    int64_t GetUploadedTextureBytes(TextureID texture) const;

protected:
    Counters m_Counters;

private:
    // Keeps one state object per distinct description. A miss walks the whole list before
    // creating, so its cost grows with the number of states held.
    template <typename Desc, typename State> struct StateCache
    {
        // Owned pointers; entries are not removed before the cache itself is destroyed.
        std::vector<State*> states;
        State* Find(const Desc& desc);
        ~StateCache();
    };

    // Set by Init, and tells the destructor whether a shutdown event is due.
    bool m_Initialised = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    // Starts off, although m_Scissor already holds the 64x64 viewport rectangle.
    bool m_ScissorEnabled = false;
    RectInt m_Viewport;
    RectInt m_Scissor;
    // Holds surface pointers without owning them. DestroyRenderSurfacePlatform replaces or nulls
    // those that match the destroyed surface, so they don't dangle.
    RenderTargetSetup m_ActiveTargets;
    // Stored inside the device while the base class is given their addresses, so they must stay in
    // place for as long as the device is in use.
    RenderSurface m_BackBufferColorRecord;
    RenderSurface m_BackBufferDepthRecord;
    StateCache<GfxBlendState, DeviceBlendState> m_BlendStates;
    StateCache<GfxDepthState, DeviceDepthState> m_DepthStates;
    StateCache<GfxStencilState, DeviceStencilState> m_StencilStates;
    StateCache<GfxRasterState, DeviceRasterState> m_RasterStates;
    // Texture ID to the byte count of its latest full upload. A stored 0 is a real, empty upload
    // and differs from the -1 reported when there is no entry.
    std::map<uint32_t, int64_t> m_UploadedTextures;
    // No stage is active until SetShadersThreadable passes parameters for it.
    bool m_StageActive[kShaderStageCount] = {};
};
