#pragma once
// GfxDeviceGLES: the graphics device that renders through OpenGL ES (and desktop core profiles) on top of
// the OpenGL ES layer: function table, framebuffer state per context, buffer pool. It owns the master
// context when the shell has none to give (headless runs make a surfaceless one), detects the capabilities,
// keeps deduplicated state objects, builds GLSL programs, draws from draw buffers through vertex
// declarations, renders into render textures and a back buffer of its own framebuffer, uploads textures
// and reads pixels back.
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/DeviceStateGLES.h"
#include "engine/gfxdevices/opengles/DrawBuffersGLES.h"
#include "engine/gfxdevices/opengles/FramebuffersGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gles
{
class EAGLContext;
}
class GlslGpuProgramGLES;

// The device's render-surface record: the engine's part, then the OpenGL ES layer's.
struct SurfaceRecordGLES : RenderSurface
{
    RenderSurfaceGLES gl;
};

// What the device keeps per texture ID beside the GL name the surface map holds.
struct TextureRecordGLES
{
    uint32_t glName = 0;
    int32_t dimension = 2;
    int32_t format = 0;
    int32_t formatRow = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t mipCount = 1;
    // The barrier counter value of the last shader write through an image binding.
    uint64_t lastWrite = 0;
};

// What the device keeps per compute buffer ID: its storage and, for append and counter buffers, a 4-byte
// counter. Both come from the buffer pool and go back to it.
struct ComputeBufferGLES
{
    DataBufferGLES* storage = nullptr;
    DataBufferGLES* counter = nullptr;
    uint64_t count = 0;
    uint64_t stride = 0;
    uint32_t flags = 0;
    // Barrier counter value of the last shader or upload write.
    uint64_t lastWrite = 0;
    // The counter's atomic-counter binding and byte offset in the shared counter buffer at its last use,
    // the slot of the shared buffer it lives in now (-1 none) and when it was last used.
    int32_t counterBinding = -1;
    int32_t counterOffset = 0;
    int32_t counterSlot = -1;
    uint64_t counterWrite = 0;
};

struct BlendStateObjGLES : DeviceBlendState
{
    uint16_t glFactors[4] = {};
    uint16_t glOps[2] = {};
    uint8_t mode = 0; // bit 0 min/max, bit 1 advanced
    bool BlendingOff() const;
};
struct DepthStateObjGLES : DeviceDepthState
{
    uint16_t glFunc = 0;
};
struct StencilStateObjGLES : DeviceStencilState
{
    uint16_t gl[8] = {}; // front func, pass, fail, zfail; back the same
};
struct RasterStateObjGLES : DeviceRasterState
{
};

// How much of a presented frame the frame sink is handed: no pixels (a null pointer, with the frame's size),
// or the whole frame read back. Reading back waits for the rasteriser to finish the frame, so a sink asks
// for pixels only on the frames it keeps.
enum class PresentedFramePixels
{
    kNone,
    kWhole
};

// What the process gives the device: its master context, the back buffer's size (null or 0: 64 x 64) and a
// frame sink that PresentFrame hands the presented back buffer to (rows top first, RGBA8).
struct GfxDeviceGLESOptions
{
    // The shell's master context, made current by Init (null, or a provider answering null: the current
    // context, else one the device makes and owns).
    gles::EAGLContext* (*masterContext)() = nullptr;
    void (*backBufferSize)(int32_t* width, int32_t* height) = nullptr;
    void (*presentedFrame)(const uint8_t* rgba, int32_t width, int32_t height, void* user) = nullptr;
    void* presentedFrameUser = nullptr;
    // Asked before each hand-over; null: the whole frame every time.
    PresentedFramePixels (*presentedFramePixels)(void* user) = nullptr;
    // Asked as each frame begins: false leaves out the frame's draws into the back buffer (a run that looks
    // at a few frames only; render textures are drawn, the draws counted and their state set as usual).
    // Null: every frame is drawn.
    bool (*frameDrawn)(void* user) = nullptr;
    // The shell's main display surface: when it answers true, the back buffer is that framebuffer with its
    // colour and depth renderbuffers (owned by the shell) instead of the device's own.
    bool (*shellBackBuffer)(uint32_t* framebuffer, uint32_t* color, uint32_t* depth, int32_t* width,
                            int32_t* height) = nullptr;
    // Called at the end of PresentFrame: the shell shows its surface.
    void (*shellPresent)() = nullptr;
};
void SetGfxDeviceGLESOptions(const GfxDeviceGLESOptions& options);
const GfxDeviceGLESOptions& GetGfxDeviceGLESOptions();
// Plugs the OpenGL ES device into the real-device factory for renderer codes 8, 11 and 17 and installs its
// program maker and capability detection.
void InstallGfxDeviceGLES();

#include "engine/gfxdevices/opengles/ComputeGLES.h"
#include "engine/gfxdevices/opengles/SkinningGLES.h"

// A generated skinning program: its program and vertex shader names and where its bones bind.
struct SkinProgramGLES
{
    uint32_t program = 0;
    uint32_t vertexShader = 0;
    int32_t boneLocation = -1;
};
// A queued skin job.
struct SkinJobGLES
{
    SkinProgramGLES program;
    VertexStreamSource source;
    // The mesh's skin (weights, then bone indices, per vertex); null: the skin follows the deformed
    // channels in the source stream.
    VertexBuffer* skin = nullptr;
    VertexBuffer* destination = nullptr;
    TransformFeedbackSkinPoseBuffer* poses = nullptr;
    int32_t vertexCount = 0;
    int32_t bonesPerVertex = 0;
    uint32_t flags = 0;
};

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // GfxDevice
    void InvalidateState() override;
    void BeforePluginEvent() override;
    void AfterPluginEvent() override;
    int32_t GetContextLevel() const override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void BlendBarrier() override;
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
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void SetBackfaceMode(bool oddNegativeScale) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    RectInt GetScissorRect() const override;
    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, int32_t dimension,
                          const GfxTextureSamplerParams& params) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int32_t programType, const std::string& source,
                                 GpuProgramParameters& outParams) override;
    bool IsShaderActive(int32_t shaderStage) const override;
    void DestroyGpuProgram(ShaderSubProgram* subProgram) override;
    void DestroyGpuProgramVariant(GpuProgram* program) override;
    void UpdateConstantBuffer(int32_t nameID, int32_t size, const void* data) override;
    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                      uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    // Procedural geometry: the bound program makes its vertices from the vertex index alone.
    void DrawNullGeometry(int32_t primitiveType, int32_t vertexCount, int32_t instanceCount) override;
    // The same with the draw's vertex count, instance count, first vertex and first instance read by the GPU
    // from a compute buffer at a byte offset (contexts with indirect draws).
    void DrawNullGeometryIndirect(int32_t primitiveType, ComputeBufferID arguments, uint32_t offset) override;
    // Compute buffers exist only on contexts with compute shaders; elsewhere, and for an ID that names no
    // buffer, these do nothing.
    void CreateComputeBuffer(ComputeBufferID id, int32_t count, int32_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID id, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                uint32_t destinationOffset) override;
    // Random-write targets 0 to 7 that draws write (bound by BeforeDrawCall).
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() const override;
    // Compute programs from GLSL source (the bytes of the text); none without compute shaders or when the
    // source does not compile or link.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    // `description` is a ComputeProgramDescGLES, `constantBuffers` a ComputeConstantLayoutsGLES.
    void ResolveComputeProgramResources(ComputeProgramHandle& program, const void* description,
                                        void* constantBuffers, void* parameters, bool update) override;
    // Each entry of `outBuffers` receives a compute-buffer ID (as a pointer-sized integer), 0 without
    // compute shaders.
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, void** outBuffers) override;
    void DestroyComputeConstantBuffers(int32_t count, void** buffers) override;
    using GfxDevice::SetComputeUniformData;
    using GfxDevice::UpdateComputeConstantBuffers;
    using GfxDevice::UpdateComputeResources;
    void SetComputeUniformData(ComputeProgramHandle program, const ComputeUniformParamGLES& param, size_t bytes,
                               const void* data);
    void UpdateComputeConstantBuffers(int32_t count, void* const* buffers, uint32_t dirtyMask, const void* data,
                                      const uint32_t* sizes, const uint32_t* offsets, const int32_t* bindings);
    void UpdateComputeResources(const ComputeResourcesGLES& resources);
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        uint32_t offset) override;
    // Pose buffers exist on contexts with transform feedback (null elsewhere: callers skin on the CPU).
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int32_t boneCount) override;
    // Queues a skin job: the source stream holds per vertex the position, the normal and the tangent (as the
    // channel flags say); the skin buffer holds per vertex the weights (2 or 4 floats; none for one bone)
    // and bone indices (1, 2 or 4 32-bit integers), the mesh's skin form for that many bones. The
    // destination receives the captured channels interleaved. With `runNow` every queued job runs, in
    // order, in one rasterizer-discard section.
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skin, GPUSkinPoseBuffer* poses,
                   VertexBuffer* destination, int32_t vertexCount, int32_t bonesPerVertex,
                   uint32_t channelFlags, bool runNow) override;
    // The same with the skin following the deformed channels of each vertex in the source stream.
    void SkinOnGPU(const VertexStreamSource& source, GPUSkinPoseBuffer* poses, VertexBuffer* destination,
                   int32_t vertexCount, int32_t bonesPerVertex, uint32_t channelFlags, bool runNow)
    {
        SkinOnGPU(source, nullptr, poses, destination, vertexCount, bonesPerVertex, channelFlags, runNow);
    }
    size_t QueuedSkinJobCount() const { return m_SkinJobs.size(); }
    size_t SkinProgramCount() const { return m_SkinPrograms.size(); }
    // What the barrier scheme holds: for tests and the skinning jobs.
    uint64_t BarrierCounter() const { return m_BarrierCounter; }
    uint32_t PendingBarrierBits() const { return m_PendingBarrierBits; }
    int32_t MaxRandomWriteIndex() const { return m_MaxRandomWriteIndex; }
    // The texture and buffer IDs at a random-write index (0 where none).
    std::pair<uint32_t, uint32_t> RandomWriteTarget(int32_t index) const
    {
        if (index < 0 || index >= kRandomWriteTargetsGLES)
            return {0u, 0u};
        return {m_RandomWriteTextures[index], m_RandomWriteBuffers[index]};
    }
    const ComputeBufferGLES* FindComputeBuffer(ComputeBufferID id) const;
    // The shared counter buffer's owner of a slot (0 none).
    uint32_t CounterSlotOwner(int32_t slot) const
    {
        return slot >= 0 && slot < kCounterSlotsGLES ? m_CounterSlotOwners[slot] : 0;
    }
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelsRecord& channels) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void DestroyRenderSurface(RenderSurface*& surface) override;
    void ResolveColorSurface(RenderSurface* source, RenderSurface* destination) override;
    // Blits the depth of the bound framebuffer into the destination depth surface (contexts with blits).
    void CopyRenderSurface(RenderSurface* source, RenderSurface* destination) override;
    // Drops the contents of the bound framebuffer's depth attachment (non-zero) or colour attachment 0.
    void InvalidateAttachment(int32_t depth) override;
    void DiscardContents(RenderSurface*& surface) override;
    RenderSurface* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurface* GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    int32_t GetRenderSurfaceSize(bool isColor) const override;
    // The render-texture formats of plain and HDR targets: half floats when the context renders to them.
    int32_t GetDefaultRTFormat() const override;
    int32_t GetDefaultHDRRTFormat() const override;
    RenderSurface* AllocRenderSurface(bool isColor) override;
    bool CreateColorSurfacePlatform(RenderSurface* surface, int32_t format) override;
    bool CreateDepthSurfacePlatform(RenderSurface* surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    void SetSurfaceFlags(RenderSurface* surface, int32_t a, int32_t b) override;
    void SetRenderSurfaceTexture(RenderSurface* surface, TextureID previousID) override;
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
    // Textures made outside the device: the ID names the GL texture, which stays its maker's.
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    // GPU copies between textures of the same block size (contexts with image copies).
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination,
                            int32_t destinationElement, int32_t destinationMip) override;
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t x, int32_t y,
                           int32_t width, int32_t height, TextureID destination, int32_t destinationElement,
                           int32_t destinationMip, int32_t destinationX, int32_t destinationY) override;
    // Debug labels of the GL objects (contexts with debug labels).
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurface* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    bool IsThreadSafe() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FlushCommands() override;
    void FinishRendering() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    bool ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    void GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;
    void BeforeDrawCall() override;
    void SetActiveContext(const void* savedState) override;
    void ReloadResources() override;
    DynamicVBO* CreateDynamicVBO() override;
    void AdvanceDynamicVBOFrame(uint16_t value) override;
    void* GetCurrentMemoryUsage() override;

    // GfxThreadableDevice
    void OnDeviceCreated() override;
    void SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                              const GpuProgramParameters* const params[kShaderStageCount]) override;
    bool Init(int32_t rendererLevel) override;
    void* GetDefaultFramebuffer() override;
    void SetLineSmoothing(bool enable) override;

    // The prepared value stream of the current program (the parameter buffer of PrepareValues).
    void SetProgramValues(const uint8_t* stream) override;
    bool TakesProgramValues() const override { return true; }

    FunctionTableGLES& Api() { return m_Api; }
    const TextureRecordGLES* FindTextureRecord(TextureID texture) const;
    uint32_t BackBufferFramebuffer() const { return m_BackBufferFramebuffer; }
    // The shell rebuilt its surface: the back buffer is read again.
    void ReloadBackBuffer()
    {
        ReleaseBackBuffer();
        CreateBackBuffer();
    }
    int32_t BackBufferWidth() const { return m_BackBufferWidth; }
    int32_t BackBufferHeight() const { return m_BackBufferHeight; }
    // Rows bottom first, as GL reads them.
    bool ReadPixelsOfFramebuffer(uint32_t framebuffer, int32_t x, int32_t y, int32_t width, int32_t height,
                                 uint8_t* rgba32);
    size_t StateObjectCount() const;
    // The uniform-block buffers of the programs (declared at program creation, written by ApplyParameters,
    // uploaded when changed and bound before each draw).
    const ConstantBufferSetGLES& ConstantBuffers() const { return m_ConstantBuffers; }
    int32_t PresentedFrameCount() const { return m_PresentedFrames; }
    // Reads a rectangle of the last presented frame (rows top first, y counted from the top) while the back
    // buffer still holds it, that is until the next frame begins or the back buffer is rebuilt; false
    // otherwise, or for a rectangle outside the frame.
    bool ReadPresentedFrame(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgbaTopFirst);

private:
    template <class Obj, class Desc> struct StateSet
    {
        std::map<std::vector<uint8_t>, std::unique_ptr<Obj>> objects;
        Obj* Find(const Desc& desc, bool* created);
    };

    FramebufferStateGLES& FB();
    void ResetStateCache();
    void ApplyBlend(const BlendStateObjGLES* state, bool force);
    void ApplyDepth(const DepthStateObjGLES* state, bool force);
    void ApplyStencil(const StencilStateObjGLES* state, int32_t ref, bool force);
    void ApplyRaster(const RasterStateObjGLES* state, bool force);
    void ApplyFrontFace();
    void RestoreWriteMasks();
    void ApplyPendingFramebufferWork();
    void UploadBuiltinMatrices();
    void CreateBackBuffer();
    void ReleaseBackBuffer();
    TextureRecordGLES& TextureRecord(TextureID texture, int32_t dimension);
    bool UploadLevels(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                      int32_t width, int32_t height, int32_t depth, int32_t faces, int32_t format,
                      int32_t mipCount, int32_t colorSpace);
    void ForgetSurface(RenderSurface* surface);
    // Whether `setup` (with its back-buffer defaults filled in) is the one the framebuffers hold now.
    bool IsActiveSetup(const RenderTargetSetup& setup);
    // What identifies a surface's storage across its aliases: its GL texture, else its renderbuffer; 0 for
    // a placeholder.
    uint64_t StorageKey(const RenderSurfaceGLES& gl) const;
    bool CheckCopyPair(const TextureRecordGLES* source, const TextureRecordGLES* destination);
    void DisableVertexAttributes();
    void ReleaseComputeBuffer(ComputeBufferGLES& record);
    // The barrier scheme of compute writes (see ComputeGLES.cpp).
    void DeferBarrier(int32_t kind, uint64_t lastWrite);
    void FlushBarriers();
    void ImmediateBarrier(int32_t kind, uint64_t lastWrite);
    void BindComputeBuffer(uint32_t id, uint32_t storageBinding, uint64_t counterBinding, bool markUsed,
                           bool written);
    void BindImageTexture(TextureID texture, uint32_t unit);
    void BindRandomWriteTargets();
    void ReleaseComputeResources();
    const SkinProgramGLES* SkinProgram(int32_t bonesPerVertex, uint32_t flags, int32_t capacity, int32_t kind,
                                       uint32_t stride);
    void RunSkinJobs();
    // Deletes the skinning programs; with `contextLost` their names are only forgotten.
    void ReleaseSkinPrograms(bool contextLost);

    std::unique_ptr<gles::EAGLContext> m_OwnedContext;
    gles::EAGLContext* m_MasterContext = nullptr;
    FunctionTableGLES m_Api;
    DeviceStateGLES m_LayerState;
    SurfaceDeviceGLES m_Surfaces;
    ContextMapGLES m_Contexts;
    VertexDeclarationCacheGLES m_VertexDeclarationCache;
    bool m_Initialised = false;
    bool m_BackBufferFromShell = false;
    int32_t m_Level = 0;

    StateSet<BlendStateObjGLES, GfxBlendState> m_BlendStates;
    StateSet<DepthStateObjGLES, GfxDepthState> m_DepthStates;
    StateSet<StencilStateObjGLES, GfxStencilState> m_StencilStates;
    StateSet<RasterStateObjGLES, GfxRasterState> m_RasterStates;
    const BlendStateObjGLES* m_CurrentBlend = nullptr;
    const DepthStateObjGLES* m_CurrentDepth = nullptr;
    const StencilStateObjGLES* m_CurrentStencil = nullptr;
    const RasterStateObjGLES* m_CurrentRaster = nullptr;
    const RasterStateObjGLES* m_RequestedRaster = nullptr;
    const DepthStateObjGLES* m_DefaultDepth = nullptr;
    const BlendStateObjGLES* m_NoColorWrite = nullptr;
    int32_t m_StencilRef = 0;
    bool m_UserBackface = false;
    bool m_SRGBWriteRequested = false;
    bool m_ScissorEnabled = false;
    RectInt m_Viewport;
    RectInt m_Scissor;
    uint32_t m_MatrixDirty = 7;

    ConstantBufferSetGLES m_ConstantBuffers;
    GlslGpuProgramGLES* m_Program = nullptr;
    const GpuProgramParameters* m_ProgramParams = nullptr;
    std::vector<uint32_t> m_SheetStream; // the value stream of the last draw sheet, kept for its capacity

    RenderTargetSetup m_ActiveTargets;
    std::map<uint32_t, TextureRecordGLES> m_Textures;
    // Aliases beyond the first record per surface storage (see StorageKey): the storage goes with the last.
    // Only the thread that owns the context touches it.
    std::unordered_map<uint64_t, int32_t> m_SurfaceAliases;
    std::map<uint32_t, ComputeBufferGLES> m_ComputeBuffers;
    std::map<uint32_t, DataBufferGLES*> m_ComputeConstantBuffers;
    DataBufferGLES* m_CounterBuffer = nullptr;
    uint32_t m_CounterSlotOwners[kCounterSlotsGLES] = {};
    uint64_t m_BarrierTimes[kBarrierKindCountGLES] = {};
    uint64_t m_BarrierCounter = 1;
    uint32_t m_PendingBarrierBits = 0;
    uint32_t m_AllowedBarrierBits = kDrawBarrierMaskGLES;
    uint32_t m_RandomWriteTextures[kRandomWriteTargetsGLES] = {};
    uint32_t m_RandomWriteBuffers[kRandomWriteTargetsGLES] = {};
    int32_t m_MaxRandomWriteIndex = -1;
    // Keyed by the program key and, for whole-stream programs, the channel offsets and the stride.
    std::map<std::pair<uint64_t, uint64_t>, SkinProgramGLES> m_SkinPrograms;
    uint32_t m_SkinFragmentShader = 0;
    std::vector<SkinJobGLES> m_SkinJobs;

    uint32_t m_BackBufferFramebuffer = 0;
    uint32_t m_BackBufferColor = 0;
    uint32_t m_BackBufferDepth = 0;
    int32_t m_BackBufferWidth = 64;
    int32_t m_BackBufferHeight = 64;
    std::vector<uint8_t> m_FramePixels;
    bool m_LoggedTopology = false;
    int32_t m_PresentedFrames = 0;
    bool m_BackBufferHoldsPresentedFrame = false;
};
