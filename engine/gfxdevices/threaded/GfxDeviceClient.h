#pragma once
// GfxDeviceClient: the device the engine draws with on the main thread when a client was created. It
// answers getters from its own mirrors and either writes each operation into the command stream that the
// render thread's GfxDeviceWorker replays (threaded, or while a display list records) or calls the real
// device at once (serial, or while the main thread owns the real device).
//
// Operations fall in three classes: S records while m_Serialize is set; T records while a render thread
// exists or a display list records; TS records while either switch is set. Otherwise each calls the real
// device at once.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/threads/StreamBuffer.h"
#include "engine/core/utilities/VersionedHandlePool.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/threaded/ThreadedDisplayList.h"
#include "engine/gfxdevices/threaded/ThreadedWrappers.h"

class GfxDeviceWorker;

// One recording context: context 0 carries the main stream, context 1 the stream of a display list being
// recorded.
struct RecordingContext
{
    RecordingContext();
    ~RecordingContext();
    RecordingContext(const RecordingContext&) = delete;
    RecordingContext& operator=(const RecordingContext&) = delete;

    StreamBuffer* stream = nullptr;
    DisplayListRecordingState state;
};

// Creates the device for the renderer: with flag bit 2 the real device alone; otherwise a client, threaded
// with bit 0 (a render thread replays its stream) or serial. Null when the real device was not made.
GfxDevice* CreateClientDevice(int32_t renderer, uint32_t flags);
// Makes CreateClientDevice the device factory's client maker (the player does this at start-up).
void InstallGfxDeviceClient();
// Called on the thread that draws (the main thread) each time the client records a BeginFrame for the
// worker, before it is recorded (null: nothing). The real device begins that frame later, on the render
// thread: what the process decides here about the frame (whether it is drawn) is fixed by the order of the
// frames, not by how far the main thread has gone on by then.
void SetGfxDeviceClientFrameRecorded(void (*recorded)());
// Calls that function (the client's BeginFrame does).
void NotifyGfxDeviceClientFrameRecorded();

class GfxDeviceClient : public GfxDevice
{
public:
    GfxDeviceClient(bool threaded, uint32_t flags);
    ~GfxDeviceClient() override;

    // Links the client to the real device the worker made.
    void AttachRealDevice(GfxDevice* device);
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialize; }
    StreamBuffer* GetMainStream() const { return m_Contexts[0].stream; }
    StreamBuffer* GetCurrentStream() const { return m_CurrentStream; }
    uint32_t GetCreationFlags() const { return m_CreationFlags; }

    // Display lists (after the interface's last slot).
    bool BeginRecording();
    // Ends the recording; the list is played once now. Answers false and gives null when the recording held
    // an operation that cannot be repeated (its operations still ran once).
    // The list is played with `sheet` (values from a sheet recorded in the list come from it).
    bool EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* sheet = nullptr);
    bool IsRecording() const { return m_RecordingDepth > 0; }
    DisplayListRecordingState& GetRecordingState() { return m_CurrentContext->state; }
    void SetStageFlags(const bool stageActive[kShaderStageCount]);
    // Writes a display-list call (10116 and its values) into the current stream.
    void WriteDisplayListCall(ThreadedDisplayList* list, const ShaderPropertySheet* sheet = nullptr);
    // Starts the next fence from another value (tests of the wrap).
    void SetLastCPUFenceForTests(uint32_t fence) { m_LastCPUFence = fence; }

    // The buffer-data form: by address (keep), chunked (large, not recording) or copied in one block.
    void WriteBufferData(const void* data, uint64_t size, bool keep);

    // ---- GfxDevice ----
    void InvalidateState() override;
    void BeforePluginEvent() override {}
    void AfterPluginEvent() override {}
    int32_t GetContextLevel() const override;
    void SetDeviceSetting(int32_t value) override;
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
    void SetStencilRefBits(int32_t bits) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertFrontFace(bool invert) override;
    void SetForceCullMode(int32_t mode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetBackfaceMode(bool oddNegativeScale) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, int32_t dimension,
                          const GfxTextureSamplerParams& params) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int32_t programType, const std::string& source,
                                 GpuProgramParameters& outParams) override;
    void SetShadersMainThread(GpuProgram* const programs[kShaderStageCount],
                              const GpuProgramParameters* const params[kShaderStageCount]) override;
    void SetShadersAndValuesMainThread(GpuProgram* const programs[kShaderStageCount],
                                       const GpuProgramParameters* const params[kShaderStageCount],
                                       const uint8_t* vertexValues, uint32_t size) override;
    bool TakesProgramValues() const override;
    bool IsShaderActive(int32_t shaderStage) const override;
    void DestroyGpuProgram(ShaderSubProgram* subProgram) override;
    void DestroyGpuProgramVariant(GpuProgram* program) override;
    void UpdateConstantBuffer(int32_t nameID, int32_t size, const void* data) override;
    IndexBuffer* CreateIndexBuffer() override;
    // Geometry jobs: while recording, the caller's jobs get handles of the client's pool and run on the
    // render thread; the dynamic-buffer jobs fill the client's dynamic vertex buffer on the job threads
    // and keep a pool handle each too. Otherwise the real device schedules and ends them.
    void ScheduleGeometryJobs(GeometryJobFunc function, GeometryJobInstruction* jobs, int32_t count) override;
    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobInstruction* jobs, int32_t count,
                                        int32_t topology, DynamicVBOChunk* outChunk) override;
    void EndGeometryJob(uint32_t handle) override;
    void EndAllGeometryJobs() override;
    bool IsGeometryJobLive(uint32_t handle) const { return m_GeometryJobHandles.IsValid(handle); }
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
    void BeginDynamicBatching(const ShaderChannelsRecord& channels, uint32_t channelMask, uint32_t stride,
                              VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                              int32_t topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchSource& source, uint32_t firstVertex,
                          uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                          uint32_t transformFlags) override;
    void EndDynamicBatching(uint32_t transformType) override;
    void AddBatchingStats() override;
    void ReleaseSharedMeshData(ThreadSharedObject* data) override;
    void ReleaseSharedTextureData(SharedTextureData* data) override;
    void ReleaseSharedObject(ThreadSharedObject* data) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int32_t boneCount) override;
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skin, GPUSkinPoseBuffer* poses,
                   VertexBuffer* destination, int32_t vertexCount, int32_t bonesPerVertex,
                   uint32_t channelFlags, bool lastInBatch) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurface* source, RenderSurface* destination) override;
    void CopyRenderSurface(RenderSurface* source, RenderSurface* destination) override;
    void DiscardContents(RenderSurface*& surface) override;
    void ResetUseStateOfActiveTargets() override;
    void ResetUseState(RenderSurface* surface) override;
    RenderSurface* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurface* GetActiveRenderDepthSurface() const override { return m_BoundDepth; }
    int32_t GetActiveRenderTargetCount() const override { return m_BoundCount; }
    int32_t GetCurrentTargetWidth() const override;
    int32_t GetCurrentTargetHeight() const override;
    RenderSurface* GetBackBufferColorSurface() override { return m_BackBufferColor; }
    RenderSurface* GetBackBufferDepthSurface() override { return m_BackBufferDepth; }
    void SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth) override;
    int32_t GetRenderSurfaceSize(bool) const override { return (int32_t)sizeof(ClientRenderSurface); }
    RenderSurface* AllocRenderSurface(bool isColor) override;
    void DeallocRenderSurface(RenderSurface* surface) override;
    bool CreateColorSurfacePlatform(RenderSurface* surface, int32_t format) override;
    bool CreateDepthSurfacePlatform(RenderSurface* surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    void AliasRenderSurface(RenderSurface* destination, const RenderSurface* source) override;
    void SetRenderSurfaceTexture(RenderSurface* surface, TextureID previousID) override;
    bool IsRenderTargetSizeSupported(int32_t a, int32_t b) const override;
    void SetSurfaceFlags(RenderSurface* surface, int32_t a, int32_t b) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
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
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int32_t elementSize,
                              int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                              uint32_t flags) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination,
                            int32_t destinationElement, int32_t destinationMip) override;
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t x, int32_t y,
                           int32_t width, int32_t height, TextureID destination, int32_t destinationElement,
                           int32_t destinationMip, int32_t destinationX, int32_t destinationY) override;
    uint64_t CreateSparseTexture(TextureID texture, int32_t width, int32_t height, int32_t format,
                                 int32_t mipCount) override;
    void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip,
                                 const uint8_t* data, size_t dataSize) override;
    bool IsThreadSafe() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void PresentFrameWithParams(const GfxPresentParams* params) override;
    void AdvanceDynamicVBOFrame(uint16_t value) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void ResetDynamicResources() override;
    void FlushCommands() override;
    void FinishRendering() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateBegin(int32_t primitiveType, const VertexChannelsLayout* channels) override;
    void ImmediateEnd() override;
    bool ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    void GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;
    void BeforeDrawCall() override;
    void SetActiveContext(const void* savedState) override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveStats() override;
    void RestoreStats() override;
    void SynchronizeStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurface* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void ReloadResources() override {}
    size_t FlushCommandStream() override;
    int32_t GetDefaultRTFormat() const override;
    int32_t GetDefaultHDRRTFormat() const override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    RenderSurface* GetNativeRenderSurface(RenderSurface* surface) override { return GetRealSurface(surface); }
    void SendPluginEvent(int32_t eventID) override;
    void CallPluginEventFunc(void (*callback)(int32_t), int32_t eventID) override;
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID id, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() const override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle& program, const void* description,
                                        void* constantBuffers, void* parameters, bool preResolved) override;
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, void** outBuffers) override;
    void DestroyComputeConstantBuffers(int32_t count, void** buffers) override;
    void CreateComputeBuffer(ComputeBufferID id, int32_t count, int32_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        uint32_t offset) override;
    void DrawNullGeometry(int32_t primitiveType, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(int32_t primitiveType, ComputeBufferID arguments, uint32_t offset) override;
    void InvalidateAttachment(int32_t eye) override;
    void SetStereoTarget(int32_t value) override;
    void SendStereoDeviceEvent(int32_t a, int32_t b) override;
    bool IsRenderingToBackBuffer() const override;
    int32_t GetFrameCounter() const override { return m_FrameCounter; }
    // The client's own frame record as it stood when the last frame was presented: what the main thread's
    // render loops count (passes applied, shadow casters), where the real device counts the draws.
    const GfxDrawCounters& GetPresentedFrameCounters() const { return m_PresentedFrameCounters; }
    bool SetAsyncCompilation(int32_t displayIndex) override;
    void ConfigureAsyncUpload(int32_t timeSliceMs, int32_t bufferSizeMB) override;
    bool WaitOnAsyncUpload(const std::atomic<int32_t>* completionCounter, int32_t rememberedValue,
                           int32_t timeSliceMs) override;
    void CopyStateFrom(const GfxDevice& other) override;
    DynamicVBO* CreateDynamicVBO() override;

private:
    friend class ThreadedDynamicVBO;
    bool RecordsS() const { return m_Serialize; }
    bool RecordsT() const { return m_Threaded || m_RecordingDepth > 0; }
    bool RecordsTS() const { return m_Threaded || m_Serialize; }
    StreamBuffer& Out() { return *m_CurrentStream; }
    void Command(uint32_t id);
    // The colour and depth surface creations: recorded, or done on the real device's copy of the surface.
    bool CreateSurfacePlatform(uint32_t command, RenderSurface* surface, int32_t format,
                               bool (GfxDevice::*create)(RenderSurface*, int32_t));
    void Publish();
    void PublishAndWait();
    // A blocking operation while a list records would never end: refused with an error.
    bool RefuseWhileRecording(const char* operation);
    void Discard() { m_CurrentContext->state.discardRecording = true; }
    void WriteName(uint32_t id, void* object, const char* name);
    template <typename T> void Write(const T& value, bool align8 = false);
    void WriteAddress(const void* address);
    void WriteBlock(const void* data, int32_t size, bool align8 = false);
    void MarkBoundTargets(int32_t mark);

    uint32_t m_CreationFlags = 0;
    GfxDevice* m_RealDevice = nullptr;
    bool m_Threaded = false;
    bool m_Serialize = false;
    GfxDeviceWorker* m_Worker = nullptr;
    int32_t m_RecordingDepth = 0;
    RecordingContext m_Contexts[2];
    RecordingContext* m_CurrentContext = nullptr;
    StreamBuffer* m_CurrentStream = nullptr;
    ClientRenderSurface* m_BackBufferColor = nullptr;
    ClientRenderSurface* m_BackBufferDepth = nullptr;
    int32_t m_FrameCounter = 0;

    std::map<std::vector<uint8_t>, std::unique_ptr<ClientBlendState>> m_BlendStates;
    std::map<std::vector<uint8_t>, std::unique_ptr<ClientDepthState>> m_DepthStates;
    std::map<std::vector<uint8_t>, std::unique_ptr<ClientStencilState>> m_StencilStates;
    std::map<std::vector<uint8_t>, std::unique_ptr<ClientRasterState>> m_RasterStates;

    RenderSurface* m_BoundColor[kMaxColorRenderTargets] = {};
    RenderSurface* m_BoundDepth = nullptr;
    int32_t m_BoundCount = 1;
    int32_t m_ScissorState = -1;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    int32_t m_StereoTarget = 0;
    bool m_StatsWindowOpen = false;
    bool m_SuppressViewProjection = false;

    bool m_PresentPending = false;
    int32_t m_PresentCount = 0;
    GfxDrawCounters m_PresentedFrameCounters;
    int32_t m_OwnershipCount = 0;
    uint32_t m_LastCPUFence = 0;
    bool m_RandomWriteTargetsActive = false;

    VersionedHandlePool m_GeometryJobHandles{kMemGfxDevice};
    // Dynamic-buffer jobs: pool index to the fence of the client's own job bookkeeping.
    std::unordered_map<uint32_t, uint32_t> m_DynamicJobFences;
};
