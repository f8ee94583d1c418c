#pragma once
// GfxDeviceMetal: the graphics device that renders through the Metal layer. It records each frame into one
// command buffer of the display's queue: render passes open lazily on the current targets, each draw takes a
// 256-byte-aligned block of the constant ring for its programs' constants and built-in matrices, blending,
// vertex layout and target formats pick a cached pipeline state, depth and stencil a cached depth-stencil
// state, and culling, winding, bias and fill are set on the encoder. Present commits the buffer with a
// completion handler that publishes the frame number, which the rotating buffers wait for instead of the
// CPU ever waiting for the GPU (only read-back waits).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/gfxdevices/metal/MetalBuffers.h"
#include "engine/gfxdevices/metal/MetalConstantBufferRing.h"
#include "engine/gfxdevices/metal/MetalFrames.h"
#include "engine/gfxdevices/metal/MetalRenderPasses.h"
#include "engine/gfxdevices/metal/MetalSamplers.h"
#include "engine/gfxdevices/metal/MetalStates.h"
#include "engine/gfxdevices/metal/MetalTextures.h"
#include "engine/gfxdevices/metal/VertexDeclarationMetal.h"
#include "platform/metal/Metal.h"

class GpuProgramMetal;
struct MetalClearResources;

// What the process gives the device. The shell's frame steps come first: at the first BeginFrame of each
// frame `frameTextures` answers the textures of the display's colour (its drawable, or its off-screen
// target, or the multisample texture that resolves into one of them: then `resolve` is that one), depth
// and stencil buffers, and at present `present` schedules the drawables on the frame's
// command buffer. Without them (or when `frameTextures` answers false) the device renders into a back buffer
// of its own of `backBufferSize` (null or 0: 64 x 64), and `presentedFrame` is handed each presented frame
// (rows top first, RGBA8), as the OpenGL ES device does.
struct GfxDeviceMetalOptions
{
    // The shell's Metal device (null, or a provider answering null: the system's default device).
    mtl::Device* (*device)() = nullptr;
    // Asked once at creation, before the device is taken: the shell's main display sets up its rendering
    // surface, and then answers its screen size for the creation's "Init: screen size" line (null: the
    // back-buffer size below).
    void (*initRendering)() = nullptr;
    void (*screenSize)(uint32_t* width, uint32_t* height) = nullptr;
    void (*startFrameRendering)() = nullptr;
    void (*endFrameRendering)() = nullptr;
    bool (*frameTextures)(mtl::Texture** color, mtl::Texture** resolve, mtl::Texture** depth,
                          mtl::Texture** stencil) = nullptr;
    void (*present)(mtl::CommandBuffer* commandBuffer) = nullptr;
    // The display's command queue (null: one of the device's own).
    mtl::CommandQueue* (*commandQueue)() = nullptr;
    void (*backBufferSize)(int32_t* width, int32_t* height) = nullptr;
    void (*presentedFrame)(const uint8_t* rgba, int32_t width, int32_t height, void* user) = nullptr;
    void* presentedFrameUser = nullptr;
    // Asked before each hand-over: false hands a null pointer with the size (no read-back).
    bool (*presentedFrameWanted)(void* user) = nullptr;
    // Asked at each BeginFrame (null: every frame drawn): false leaves out the frame's draws into the back
    // buffer until its EndFrame, a frame whose picture nobody takes. Their state, pipelines and counters are
    // set as for any draw, and draws into render textures stay.
    bool (*frameDrawn)(void* user) = nullptr;
};
void SetGfxDeviceMetalOptions(const GfxDeviceMetalOptions& options);
const GfxDeviceMetalOptions& GetGfxDeviceMetalOptions();

// The Metal functions native plug-ins find in the interface registry, in this order: the Metal framework
// bundle, the Metal device, the frame's command buffer, the open render encoder, ending the open pass (and
// answering null), the real surface behind a surface record, a surface's main texture, a back-buffer
// surface's auxiliary texture, and a non-back-buffer surface's auxiliary texture (null where the condition
// fails). Objects are answered autoreleased; null without a Metal device.
struct MetalPluginInterface
{
    void* (*GetMetalBundle)();
    mtl::Device* (*GetMetalDevice)();
    mtl::CommandBuffer* (*GetCurrentCommandBuffer)();
    mtl::RenderCommandEncoder* (*GetCurrentCommandEncoder)();
    void* (*EndCurrentCommandEncoder)();
    RenderSurface* (*GetNativeRenderSurface)(RenderSurface* surface);
    mtl::Texture* (*GetTextureFromRenderSurface)(RenderSurface* surface);
    mtl::Texture* (*GetResolvedBackBufferTexture)(RenderSurface* surface);
    mtl::Texture* (*GetAuxiliaryTextureFromRenderSurface)(RenderSurface* surface);
};
constexpr PluginInterfaceGUID kMetalPluginInterfaceGUID = {0x992c8eaea95811e5ull, 0x9a62c4b5b9876117ull};
// Registers the table (the first registration stays); each Metal device does so when it is made.
void RegisterMetalPluginInterface();

// Plugs the Metal device into the real-device factory for renderer code 16 and installs the Metal program
// maker. The Metal framework must be installed (mtl::InstallMetalFramework) before a device is made.
void InstallGfxDeviceMetal();
// The Metal device object of the device layer (null before a device was made).
mtl::Device* GetMetalDeviceObject();

// Makes the device: the class table, the shell's Metal device (else the system's default one) and the
// capabilities; null (nothing made) when there is no Metal device.
GfxDevice* CreateMetalGfxDevice();

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    explicit GfxDeviceMetal(mtl::Device* device);
    ~GfxDeviceMetal() override;

    // GfxDevice
    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertFrontFace(bool invert) override;
    void SetForceCullMode(int32_t mode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetBackfaceMode(bool oddNegativeScale) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_ScissorRect; }
    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, int32_t dimension,
                          const GfxTextureSamplerParams& params) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(int32_t shaderStage) const override;
    void DestroyGpuProgram(ShaderSubProgram* subProgram) override;
    void DestroyGpuProgramVariant(GpuProgram* program) override;
    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                      uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelsRecord& channels) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurface* source, RenderSurface* destination) override;
    void CopyRenderSurface(RenderSurface* source, RenderSurface* destination) override;
    void DiscardContents(RenderSurface*& surface) override;
    RenderSurface* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurface* GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    RenderSurface* GetBackBufferColorSurface() override { return &m_BackBufferColor; }
    RenderSurface* GetBackBufferDepthSurface() override { return &m_BackBufferDepth; }
    void SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth) override;
    int32_t GetRenderSurfaceSize(bool isColor) const override;
    RenderSurface* AllocRenderSurface(bool isColor) override;
    void DeallocRenderSurface(RenderSurface* surface) override;
    bool CreateColorSurfacePlatform(RenderSurface* surface, int32_t format) override;
    bool CreateDepthSurfacePlatform(RenderSurface* surface, int32_t depthFormat) override;
    // The separate single-sample depth (and stencil) textures of a multisampled depth surface rendered under
    // its single-sample flag.
    void CreateSeparateDepthTextures(RenderSurfaceMetal& surface);
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    void AliasRenderSurface(RenderSurface* destination, const RenderSurface* source) override;
    void SetSurfaceFlags(RenderSurface* surface, int32_t a, int32_t b) override;
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t flags,
                         int32_t usage, int32_t colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mip,
                                int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                int32_t colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int32_t faceDataSize,
                           int32_t size, int32_t format, int32_t mipCount, uint32_t flags,
                           int32_t colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                         uint32_t flags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int32_t elementSize,
                              int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                              uint32_t flags) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    bool IsThreadSafe() const override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    bool ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    void GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;
    void BeforeDrawCall() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void ReloadResources() override {}
    void* GetNativeGfxDevice() override { return m_Device; }
    void* GetCurrentMemoryUsage() override { return nullptr; }
    bool SetAsyncCompilation(int32_t) override { return false; }
    DynamicVBO* CreateDynamicVBO() override;

    // GfxThreadableDevice
    void OnDeviceCreated() override {}
    void SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                              const GpuProgramParameters* const params[kShaderStageCount]) override;
    bool Init(int32_t) override { return true; }
    void* GetDefaultFramebuffer() override { return nullptr; }

    // The prepared value stream of the current vertex program: its constant-buffer lists land in their
    // stages' parts of the draw's block, its textures go to SetTextures.
    void SetProgramValues(const uint8_t* stream) override;
    bool TakesProgramValues() const override { return true; }
    // Ends the open pass (with the mipmaps its target asks for) and goes back to the back buffer.
    void EndRenderPass();
    // Starts the next frame: the frame number, a new command buffer, the back buffer with the clear load
    // action made current, the ring's next buffer.
    void StartNextFrame();

    MetalCommandContext& CommandContext() { return m_CommandContext; }
    const MetalConstantBufferRing& ConstantRing() const { return *m_ConstantBuffers; }
    const MetalRenderPassState& Passes() const { return m_Passes; }
    size_t PipelineStateCount() const { return m_Pipelines.Count(); }
    // Clears inside an open pass drawn with the clear programs so far.
    int32_t ShaderClearCount() const { return m_ShaderClears; }
    size_t DepthStencilStateCount() const { return m_DepthStencils.Count(); }
    mtl::Texture* GetMetalTexture(TextureID texture) const { return m_Textures.GetTexture(texture); }
    uint32_t LastFrameSeen() const { return m_LastFrameSeen; }
    int32_t PresentedFrameCount() const { return m_PresentedFrames; }
    int32_t BackBufferWidth() const { return m_BackBufferColor.width; }
    int32_t BackBufferHeight() const { return m_BackBufferColor.height; }
    // Reads a rectangle (rows top first, `y` from the top) of the last presented frame, which the device
    // keeps until the next frame begins. False before a presentation, after the next frame began, or for a
    // rectangle outside the frame.
    bool ReadPresentedFrame(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgbaTopFirst);

private:
    // A new encoder (a pass begun again by a clear, a target change, a read or a grab) has none of the
    // state the draws set: everything is applied again at the next draw. The engine's own settings (the
    // user's front-face inversion, the forced cull mode, the stencil reference) stay as they were set.
    void InvalidateEncoderState();
    // The clear programs "Hidden/InternalClearMetal" (made once, kept for the device's life); whether the
    // vertex program exists.
    bool CreateClearResources();
    // A clear inside an open pass: a quad over the viewport in the clear colour (when bit 0 is set), at the
    // far plane's depth (written when bit 1 is set), setting stencil to 0 (when bit 2 is set). Every state,
    // program and constant the draws had set is theirs again afterwards.
    void ClearWithShader(uint32_t clearFlags, const float color[4]);
    void AcquireCommandBuffer();
    void BindShellOrOwnBackBuffer();
    void MakeOwnBackBuffer(int32_t width, int32_t height);
    void ResetBackBufferViewport();
    void ApplyDepthStencilAndRaster(bool hasDepth);
    void WriteBuiltinMatrices();
    void ApplyStageValues(const GpuProgramMetal& program, const GpuProgramParameters& params,
                          const uint8_t* stream);
    void BindTexture(int32_t stage, int32_t unit, TextureID texture);
    mtl::Texture* NewTexture(uint32_t type, uint32_t pixelFormat, int32_t width, int32_t height,
                             int32_t depth, int32_t mips, int32_t samples, uint32_t usage);
    bool UploadLevels(TextureID texture, uint32_t type, const uint8_t* data, size_t dataSize, int32_t width,
                      int32_t height, int32_t depth, int32_t slices, int32_t format, int32_t mipCount,
                      bool srgb);
    bool ReadSurface(RenderSurfaceMetal& surface, int32_t x, int32_t y, int32_t width, int32_t height,
                     uint8_t* rgba32);

    mtl::Device* m_Device;
    MetalCommandContext m_CommandContext;
    mtl::Ref<mtl::CommandQueue> m_OwnQueue;
    std::unique_ptr<MetalConstantBufferRing> m_ConstantBuffers;
    GpuProgramMetal* m_ActivePrograms[kShaderStageCount] = {};
    const GpuProgramParameters* m_ActiveParams[kShaderStageCount] = {};
    MetalStateInterner m_States;
    MetalPipelineCache m_Pipelines;
    MetalDepthStencilCache m_DepthStencils;
    MetalSamplerCache m_Samplers;
    const DeviceBlendState* m_CurrentBlendState = nullptr;
    const DeviceRasterState* m_CurrentRasterState = nullptr;
    const DeviceDepthState* m_CurrentDepthState = nullptr;
    const DeviceStencilState* m_CurrentStencilState = nullptr;
    bool m_RasterStateDirty = true;
    bool m_DepthStencilDirty = true;
    int32_t m_StencilRef = -1;
    mtl::Buffer* m_BoundVertexBuffers[kMaxVertexStreams] = {};
    int64_t m_BoundVertexOffsets[kMaxVertexStreams] = {-1, -1, -1, -1};
    uint32_t m_BoundTextures[kShaderStageCount][32] = {};
    bool m_TexturesDirty = true;
    mtl::RenderPipelineState* m_LastPipelineState = nullptr;
    VertexDeclarationCacheMetal m_VertexDeclarationCache;
    mtl::Ref<mtl::Buffer> m_DefaultAttributeBuffer;
    uint32_t m_DefaultChannel = kMetalDefaultChannel;
    uint32_t m_LastFrameSeen = ~0u;
    RectInt m_Viewport, m_ScissorRect;
    bool m_ScissorEnabled = false;
    bool m_BackfaceMode = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    MetalTextureRecordPool m_TexturePool;
    MetalTextureStore m_Textures;
    RenderSurfaceMetal m_BackBufferColor, m_BackBufferDepth;
    bool m_OwnBackBuffer = false;
    MetalRenderPassState m_Passes;
    std::vector<uint8_t> m_FramePixels;
    // The texture the last presented frame was read from (the resolved one of a multisampled frame).
    mtl::Ref<mtl::Texture> m_PresentedTexture;
    std::vector<uint32_t> m_SheetStream;
    int32_t m_PresentedFrames = 0;
    std::unique_ptr<MetalClearResources> m_ClearResources;
    int32_t m_ShaderClears = 0;
    bool m_LeaveOutBackBufferDraws = false; // GfxDeviceMetalOptions::frameDrawn answered false
};
