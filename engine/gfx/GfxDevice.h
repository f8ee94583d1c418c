#pragma once
// GfxDevice: the one abstract graphics device through which every renderer, texture, mesh, camera,
// render loop, GUI and UI batch draws. Exactly one device is current at a time (GetGfxDevice).
//
// Implementations: the real devices (OpenGL ES, Metal, and the null device that runs headless without
// drawing) derive from GfxThreadableDevice; the recording client derives from GfxDevice directly and
// either forwards each call to a real device or writes it into a stream the render thread replays.
//
// The base class is not a pure interface: it owns the state every device shares (matrices, built-in
// shader parameters, state caches, the immediate-mode record, the dynamic vertex buffer, statistics) and
// implements many operations itself. The virtual operations are declared in their fixed slot order,
// which every back end and the recording client follow.
//
// Several operations are also known by an older name; by slot:
//   operation                         older name
//   BeforePluginEvent                 BeginPluginEvent
//   AfterPluginEvent                  EndPluginEvent
//   GetContextLevel                   GetRendererLevel
//   SetCapsValue                      SetActiveShaderPlatform
//   SetDeviceSetting                  SetAuxiliaryValue
//   SetStencilRefBits                 SetGlobalStencilRefBits
//   SetInvertFrontFace                SetUserBackfaceMode
//   DestroyGpuProgram                 DestroySubProgram
//   DestroyGpuProgramVariant          DestroyGpuProgram
//   EndAllGeometryJobs                EndGeometryJobFrame
//   SyncAsyncJobs                     SyncAsyncTasks
//   BeginDynamicBatching              BeginDynamicBatch
//   EndDynamicBatching                EndDynamicBatch
//   AddBatchingStats                  AddBatchToStats
//   ReleaseSharedMeshData             ReleaseSharedBufferData
//   ReleaseSharedObject               ReleaseSharedRenderData
//   CreateGPUSkinPoseBuffer           CreateSkinPoseBuffer
//   DeleteGPUSkinPoseBuffer           DeleteSkinPoseBuffer
//   ResetUseStateOfActiveTargets      ResetActiveTargetsContentState
//   ResetUseState                     ResetSurfaceContentState
//   AliasRenderSurface                CopyRenderSurfaceDesc
//   SetRenderSurfaceTexture           AliasRenderSurfacePlatform
//   IsRenderTargetSizeSupported       CheckRenderTargetLimit
//   SetSurfaceFlags                   PrepareRenderSurface
//   CreateSparseTexture               CreateNativeTextureBinding
//   UploadSparseTextureTile           UpdateNativeTextureBinding
//   IsThreadSafe                      PresentsAtEndOfFrame
//   PresentFrameWithParams            PresentFrameWithTarget
//   AdvanceDynamicVBOFrame            UpdateDynamicVBOFrame
//   FlushCommands                     Flush
//   InsertCPUFence                    InsertGPUFence
//   GetNextCPUFence                   InsertCPUFence
//   DrawShape                         ImmediateShape
//   SetActiveContext                  RestoreContextState
//   ReloadResources                   ReleaseContextResources
//   FlushCommandStream                GetRecordedCommandBytes
//   GetDefaultRTFormat                GetDefaultRenderTextureFormat
//   GetDefaultHDRRTFormat             GetDefaultHDRRenderTextureFormat
//   GetNativeGfxDevice                GetNativeDevicePointer
//   GetNativeRenderSurface            GetRealRenderSurface
//   SendPluginEvent                   InsertPluginEvent
//   CallPluginEventFunc               InsertPluginEventAndCallback
//   HasActiveRandomWriteTargets       HasRandomWriteTargets
//   SetComputeUniformData             UpdateComputeConstantBuffers
//   UpdateComputeConstantBuffers      UpdateComputeResources
//   UpdateComputeResources            UpdateComputeBufferBindings
//   DestroyComputeProgramResources    UpdateComputeSamplers
//   InvalidateAttachment              SetStereoEye
//   SetStereoTarget                   SetRenderModeValue
//   SendStereoDeviceEvent             NotifyFrameListener
//   IsRenderingToBackBuffer           SupportsThreadedPresent
//   GetFrameCounter                   IsRecordingOnly
//   GetCurrentMemoryUsage             GetRenderThreadNativeHandle
//   SetAsyncCompilation               SetCurrentDisplay
//   ConfigureAsyncUpload              AsyncResourceUploadStep
//   WaitOnAsyncUpload                 SyncAsyncResourceUpload
//   ShouldSyncAsyncJobsAfterRender    HasPendingAsyncTasks
//   CopyStateFrom                     CopyStateFromClient
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/gfx/GfxDeviceStats.h"
#include "engine/gfx/GfxDeviceTypes.h"

class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;
class ShaderSubProgram;
class GfxDeviceClient;
struct ImmediateModeRecord;
struct GfxDeviceSharedStateImpl;

// Built-in shader parameter storage: indices 0 to 5 are per-object matrices computed at draw time,
// 6 to 128 vectors, 129 to 147 matrices, 148 to 172 default textures.
constexpr int32_t kBuiltinPerObjectMatrixCount = 6;
constexpr int32_t kBuiltinVectorCount = 123;
constexpr int32_t kBuiltinMatrixCount = 19;
constexpr int32_t kBuiltinTextureCount = 25;
constexpr int32_t kBuiltinVectorFirstIndex = 6;
constexpr int32_t kBuiltinMatrixFirstIndex = 129;
constexpr int32_t kBuiltinTextureFirstIndex = 148;
// Built-in matrix slots the device itself writes.
enum BuiltinDeviceMatrix : int32_t
{
    kBuiltinMatrixProjection = 0, // the device projection
    kBuiltinMatrixView = 1,
    kBuiltinMatrixInverseView = 2,
    kBuiltinMatrixViewProjection = 3
};
// Vector slot of "_ProjectionParams" among the built-in vectors (an index into the vector table, not a
// property-name index, which would add kBuiltinVectorFirstIndex).
constexpr int32_t kBuiltinVectorProjectionParams = 38;

struct BuiltinTextureRecord
{
    TextureID texture;
    int32_t defaultKind = 0;
    int32_t dimension = 2;
    int32_t reserved = 0;
};

struct BuiltinShaderParamValues
{
    Vector4f vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    BuiltinTextureRecord textures[kBuiltinTextureCount];
};

// A shader stage's current program record.
struct ShaderStageSlot
{
    int32_t programIndex = -1;
    const void* program = nullptr;
    uint8_t active = 0;
};

// The dynamic batch that BeginDynamicBatching opens.
struct DynamicBatchState
{
    bool open = false;
    uint64_t startTicks = 0;
    ShaderChannelsRecord channels;
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    VertexDeclaration* declaration = nullptr;
    uint32_t maxVertices = 0;
    uint32_t maxIndices = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t currentIndex = -1;
    DynamicVBOChunk chunk;
};

// The per-mesh channel data that DynamicBatchMesh reads: the vertex layout of the source and its base
// pointer.
struct DynamicBatchSource
{
    const uint8_t* vertices = nullptr;
    uint32_t stride = 0;
    VertexChannelsLayout layout;
    // The layout of the batch's vertices (channels in the batch stride): the mesh's channels the pass
    // reads, then the defaults it lacks. A layout with no channel means the mesh's own.
    VertexChannelsLayout batchLayout;
};

// Transform flags of DynamicBatchMesh.
enum DynamicBatchMeshFlags : uint32_t
{
    kBatchDefaultNormal = 1,
    kBatchDefaultColor = 2,
    kBatchDefaultTexCoord0 = 4,
    kBatchDefaultTangent = 8,
    kBatchNormalsInverseTranspose = 16
};

class GfxDevice
{
public:
    GfxDevice();

    // ---- operations in slot order ----
    virtual ~GfxDevice();
    // Clears the user backface flag, sets the forced cull mode to -1, resets the immediate record.
    virtual void InvalidateState();
    // Both call InvalidateState.
    virtual void BeforePluginEvent();
    virtual void AfterPluginEvent();
    // The API level of the device; 0 in the base.
    virtual int32_t GetContextLevel() const;
    // Stores the value into the capability record (isHighEndDevice).
    virtual void SetCapsValue(int32_t value);
    // Stores the value into the device's auxiliary field.
    virtual void SetDeviceSetting(int32_t value);
    virtual void Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil) = 0;
    // Flips the device projection vertically; nothing when unchanged.
    virtual void SetInvertProjectionMatrix(bool invert);
    virtual void BlendBarrier();
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) = 0;
    // Stores the bits; render code ORs them into every stencil reference.
    virtual void SetStencilRefBits(int32_t bits);
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    // The user backface mode.
    virtual void SetInvertFrontFace(bool invert) = 0;
    virtual void SetForceCullMode(int32_t mode) = 0;
    virtual void SetWireframe(bool wireframe) = 0;
    virtual bool GetWireframe() const = 0;
    // SetWorldMatrix, then SetBackfaceMode with the odd-negative-scale bit of the type.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual const Matrix4x4f& GetWorldViewMatrix() const;
    virtual const Matrix4x4f& GetWorldMatrix() const;
    virtual const Matrix4x4f& GetViewMatrix() const;
    virtual const Matrix4x4f& GetProjectionMatrix() const;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const;
    // Converts a projection in place for the API (depth range and vertical flip).
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesMinusOneToOneDepth,
                                                 bool invertY) const;
    virtual void SetBackfaceMode(bool oddNegativeScale) = 0;
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;
    virtual void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures) = 0;
    virtual void SetTextureParams(TextureID texture, int32_t dimension,
                                  const GfxTextureSamplerParams& params) = 0;
    virtual void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) = 0;
    // SetShaderPropertiesCopied with the same block.
    virtual void SetShaderPropertiesShared(const ShaderPropertySheet& properties);
    // The program factory (GpuProgramFactory below); null when none is installed.
    virtual GpuProgram* CreateGpuProgram(int32_t programType, const std::string& source,
                                         GpuProgramParameters& outParams);
    virtual void SetShadersMainThread(GpuProgram* const programs[kShaderStageCount],
                                      const GpuProgramParameters* const params[kShaderStageCount]) = 0;
    // SetShadersMainThread with the value stream the shader runtime wrote for the vertex program's
    // parameters (`size` bytes; null when there is none). A recording client carries the stream to the
    // render thread with the programs; a device that takes no values sets only the programs.
    virtual void SetShadersAndValuesMainThread(GpuProgram* const programs[kShaderStageCount],
                                               const GpuProgramParameters* const params[kShaderStageCount],
                                               const uint8_t* vertexValues, uint32_t size);
    // Whether draws should write their program value streams for this device (the real devices with
    // program parameters, and a client in front of one).
    virtual bool TakesProgramValues() const { return false; }
    virtual bool IsShaderActive(int32_t shaderStage) const = 0;
    // Deletes a shader sub-program when non-null.
    virtual void DestroyGpuProgram(ShaderSubProgram* subProgram) = 0;
    // Deletes the program through its own destructor when non-null.
    virtual void DestroyGpuProgramVariant(GpuProgram* program);
    virtual void UpdateConstantBuffer(int32_t nameID, int32_t size, const void* data);
    // Buffers: the base makes none.
    virtual IndexBuffer* CreateIndexBuffer();
    virtual VertexBuffer* CreateVertexBuffer();
    virtual void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                              uint32_t flags);
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size);
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten);
    virtual void DeleteBuffer(GfxBuffer* buffer);
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout);
    virtual void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams,
                             int32_t streamCount, const DrawRange* ranges, int32_t rangeCount,
                             VertexDeclaration* declaration, const ShaderChannelsRecord& channels);
    // Geometry jobs: the buffers are mapped with BeginBufferWrite and the jobs run on the workers.
    virtual void ScheduleGeometryJobs(GeometryJobFunc function, GeometryJobInstruction* jobs, int32_t count);
    // One dynamic-buffer chunk for all jobs.
    virtual void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobInstruction* jobs,
                                                int32_t count, int32_t topology, DynamicVBOChunk* outChunk);
    virtual void EndGeometryJob(uint32_t fence);
    virtual void EndAllGeometryJobs();
    // Waits for every recorded task fence, then empties the list.
    virtual void SyncAsyncJobs();
    // Dynamic batching: opens a chunk, appends meshes transformed to world space, draws and counts it.
    virtual void BeginDynamicBatching(const ShaderChannelsRecord& channels, uint32_t channelMask,
                                      uint32_t stride, VertexDeclaration* declaration, uint32_t vertexCount,
                                      uint32_t indexCount, int32_t topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchSource& source,
                                  uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                  uint32_t indexCount, uint32_t transformFlags);
    virtual void EndDynamicBatching(uint32_t transformType);
    // Adds 1 to the frame's batch counter.
    virtual void AddBatchingStats();
    // Drop one reference; delete at zero under labels 14, 19 and 2.
    virtual void ReleaseSharedMeshData(ThreadSharedObject* data);
    virtual void ReleaseSharedTextureData(SharedTextureData* data);
    virtual void ReleaseSharedObject(ThreadSharedObject* data);
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer();
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer);
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int32_t boneCount);
    // Skins `vertexCount` vertices on the GPU: positions (and normals and tangents, as the channel flags
    // say) from the source stream, bone weights and indices from the mesh's skin buffer for that many bones
    // per vertex, bones from the pose buffer; the destination receives the skinned channels. With
    // `lastInBatch` every queued skinning runs.
    virtual void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skin, GPUSkinPoseBuffer* poses,
                           VertexBuffer* destination, int32_t vertexCount, int32_t bonesPerVertex,
                           uint32_t channelFlags, bool lastInBatch);
    virtual void SetRenderTargets(const RenderTargetSetup& setup) = 0;
    // Never null: a failed API step sets kSurfaceCreateFailed on the surface.
    virtual RenderSurface* CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height,
                                                    int32_t samples, int32_t depth, int32_t dimension,
                                                    int32_t format, uint32_t flags);
    virtual RenderSurface* CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height,
                                                    int32_t samples, int32_t dimension, int32_t depthFormat,
                                                    uint32_t flags);
    // Ignores null and back-buffer surfaces; otherwise destroys the surface and nulls the pointer.
    virtual void DestroyRenderSurface(RenderSurface*& surface);
    virtual void ResolveColorSurface(RenderSurface* source, RenderSurface* destination) = 0;
    virtual void CopyRenderSurface(RenderSurface* source, RenderSurface* destination);
    virtual void DiscardContents(RenderSurface*& surface) = 0;
    virtual void ResetUseStateOfActiveTargets();
    virtual void ResetUseState(RenderSurface* surface);
    virtual RenderSurface* GetActiveRenderColorSurface(int32_t index) const = 0;
    virtual RenderSurface* GetActiveRenderDepthSurface() const = 0;
    virtual int32_t GetActiveRenderTargetCount() const = 0;
    virtual int32_t GetCurrentTargetWidth() const;
    virtual int32_t GetCurrentTargetHeight() const;
    virtual RenderSurface* GetBackBufferColorSurface();
    virtual RenderSurface* GetBackBufferDepthSurface();
    // Copies both records into the device's own back-buffer records and marks them as back buffer.
    virtual void SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth);
    virtual int32_t GetRenderSurfaceSize(bool isColor) const = 0;
    virtual RenderSurface* AllocRenderSurface(bool isColor);
    virtual void DeallocRenderSurface(RenderSurface* surface);
    virtual bool CreateColorSurfacePlatform(RenderSurface* surface, int32_t format) = 0;
    virtual bool CreateDepthSurfacePlatform(RenderSurface* surface, int32_t depthFormat) = 0;
    virtual void DestroyRenderSurfacePlatform(RenderSurface* surface) = 0;
    // Copies GetRenderSurfaceSize bytes of the record.
    virtual void AliasRenderSurface(RenderSurface* destination, const RenderSurface* source);
    // The API step of aliasing a surface for a new texture ID.
    virtual void SetRenderSurfaceTexture(RenderSurface* surface, TextureID previousID);
    // True when both values are at most the capability record's render-buffer limit.
    virtual bool IsRenderTargetSizeSupported(int32_t a, int32_t b) const;
    virtual void SetSurfaceFlags(RenderSurface* surface, int32_t a, int32_t b) = 0;
    // Atomically increments the process-wide counter (starting at 10: the first ID is 11).
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture);
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                 int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                 uint32_t flags, int32_t usage, int32_t colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mip,
                                        int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                        int32_t colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize,
                                   int32_t faceDataSize, int32_t size, int32_t format, int32_t mipCount,
                                   uint32_t flags, int32_t colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                                 int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                 uint32_t flags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize,
                                      int32_t elementSize, int32_t width, int32_t height, int32_t depth,
                                      int32_t format, int32_t mipCount, uint32_t flags);
    virtual void CopyTexture(TextureID source, TextureID destination);
    virtual void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip,
                                    TextureID destination, int32_t destinationElement,
                                    int32_t destinationMip);
    virtual void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t x,
                                   int32_t y, int32_t width, int32_t height, TextureID destination,
                                   int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                                   int32_t destinationY);
    // Answers the 64-bit value whose two halves are both 1.
    virtual uint64_t CreateSparseTexture(TextureID texture, int32_t width, int32_t height, int32_t format,
                                         int32_t mipCount);
    virtual void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip,
                                         const uint8_t* data, size_t dataSize);
    // Whether the device presents at the end of a frame.
    virtual bool IsThreadSafe() const = 0;
    // Sets the inside-frame flag.
    virtual void BeginFrame() = 0;
    // Clears it.
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    // PresentFrame; the parameters are ignored.
    virtual void PresentFrameWithParams(const GfxPresentParams* params);
    // Hands the frame value to the dynamic vertex buffer (creating it).
    virtual void AdvanceDynamicVBOFrame(uint16_t value);
    virtual bool IsValidState() = 0;
    // True: the device is usable again.
    virtual bool HandleInvalidState();
    virtual void ResetDynamicResources();
    virtual void FlushCommands();
    virtual void FinishRendering() = 0;
    // GPU and CPU fences: 0 in the base.
    virtual uint32_t InsertCPUFence();
    virtual uint32_t GetNextCPUFence();
    virtual void WaitOnCPUFence(uint32_t fence);
    virtual void AcquireThreadOwnership();
    virtual void ReleaseThreadOwnership();
    // Shape 0 a cube of half-size `size`, 1 a sphere of radius `size`, through the immediate operations.
    virtual void DrawShape(int32_t shape, float x, float y, float z, float size);
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int32_t unit, float x, float y, float z);
    virtual void ImmediateBegin(int32_t primitiveType, const VertexChannelsLayout* channels);
    // Draws the collected vertices through the dynamic vertex buffer and clears the record.
    virtual void ImmediateEnd();
    virtual bool ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) = 0;
    virtual bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) = 0;
    virtual void GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int32_t x, int32_t y,
                                       int32_t width, int32_t height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void AfterDrawCall();
    // Restores a saved context state.
    virtual void SetActiveContext(const void* savedState);
    // Statistics (frame record and saved record).
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveStats();
    virtual void RestoreStats();
    virtual void SynchronizeStats();
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void SetTextureName(TextureID texture, const char* name);
    virtual void SetRenderSurfaceName(RenderSurface* surface, const char* name);
    virtual void SetBufferName(GfxBuffer* buffer, const char* name);
    virtual void SetGpuProgramName(GpuProgram* program, const char* name);
    // Drops API objects and the dynamic buffer after a lost context.
    virtual void ReloadResources() = 0;
    // The size of the recorded command stream; 0 in the base.
    virtual size_t FlushCommandStream();
    virtual int32_t GetDefaultRTFormat() const;
    virtual int32_t GetDefaultHDRRTFormat() const;
    virtual void* GetNativeGfxDevice();
    virtual void* GetNativeTexturePointer(TextureID texture);
    // Its argument; the client answers the real surface behind its own.
    virtual RenderSurface* GetNativeRenderSurface(RenderSurface* surface);
    // Calls each loaded plug-in's render-event function, each between BeforePluginEvent and AfterPluginEvent.
    virtual void SendPluginEvent(int32_t eventID);
    // BeforePluginEvent, the callback with the ID, AfterPluginEvent.
    virtual void CallPluginEventFunc(void (*callback)(int32_t), int32_t eventID);
    // Atomically increments the process-wide counter (starting at 0).
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID id);
    virtual void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size);
    virtual void GetComputeBufferData(ComputeBufferID id, void* destination, size_t size);
    virtual void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value);
    virtual void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                        uint32_t destinationOffset);
    virtual void SetRandomWriteTargetTexture(int32_t index, TextureID texture);
    virtual void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer);
    virtual void ClearRandomWriteTargets();
    virtual bool HasActiveRandomWriteTargets() const;
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size);
    virtual void DestroyComputeProgram(ComputeProgramHandle& program);
    virtual void ResolveComputeProgramResources(ComputeProgramHandle& program, const void* description,
                                                void* constantBuffers, void* parameters, bool preResolved);
    virtual void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, void** outBuffers);
    virtual void DestroyComputeConstantBuffers(int32_t count, void** buffers);
    virtual void CreateComputeBuffer(ComputeBufferID id, int32_t count, int32_t stride, uint32_t flags);
    virtual void DestroyComputeBuffer(ComputeBufferID id);
    virtual void SetComputeUniformData(int32_t count, void** buffers, uint32_t dirtyMask, const void* data,
                                       const int32_t* sizes, const int32_t* bindPoints);
    virtual void UpdateComputeConstantBuffers(const void* textures, int32_t textureCount,
                                              const void* samplers, int32_t samplerCount, const void* buffers,
                                              int32_t bufferCount);
    virtual void UpdateComputeResources(const void* buffers, int32_t bufferCount);
    virtual void DestroyComputeProgramResources(const void* samplers);
    virtual void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z);
    virtual void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                uint32_t offset);
    virtual void DrawNullGeometry(int32_t primitiveType, int32_t vertexCount, int32_t instanceCount);
    virtual void DrawNullGeometryIndirect(int32_t primitiveType, ComputeBufferID arguments, uint32_t offset);
    // The stereo eye.
    virtual void InvalidateAttachment(int32_t eye);
    // The render-mode value (the client forwards only a change).
    virtual void SetStereoTarget(int32_t value);
    // Forwards to the registered frame listener.
    virtual void SendStereoDeviceEvent(int32_t a, int32_t b);
    // Whether presents may run on the render thread; true.
    virtual bool IsRenderingToBackBuffer() const;
    // Whether the device only records; 0.
    virtual int32_t GetFrameCounter() const;
    // The render thread's native handle; null.
    virtual void* GetCurrentMemoryUsage();
    // Selects the display the next frame renders to; false in the base.
    virtual bool SetAsyncCompilation(int32_t displayIndex);
    // One step of the asynchronous texture upload: time slice in milliseconds, buffer size in megabytes.
    virtual void ConfigureAsyncUpload(int32_t timeSliceMs, int32_t bufferSizeMB);
    // Steps the upload until the request's completion counter differs from `rememberedValue`.
    virtual bool WaitOnAsyncUpload(const std::atomic<int32_t>* completionCounter, int32_t rememberedValue,
                                   int32_t timeSliceMs);
    // Whether async tasks are pending after rendering; false.
    virtual bool ShouldSyncAsyncJobsAfterRender() const;
    // Copies matrices, built-in parameters and flags from the client.
    virtual void CopyStateFrom(const GfxDevice& client);
    // Waits for the dependency, then for each argument sets its device, runs the function and calls the
    // argument's completion.
    virtual void ExecuteAsync(int32_t count, GfxDeviceAsyncCommand::Func function,
                              GfxDeviceAsyncCommand::Arg** args, void* userData, JobFence& dependency);
    virtual DynamicVBO* CreateDynamicVBO() = 0;

    // ---- non-virtual helpers over the shared state ----
    int32_t GetRenderer() const { return m_Renderer; }
    void SetRenderer(int32_t renderer) { m_Renderer = renderer; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    int32_t GetForcedCullMode() const { return m_ForceCullMode; }
    int32_t GetDeviceSetting() const { return m_DeviceSetting; }
    int32_t GetStencilRefBits() const { return m_StencilRefBits; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    uint8_t GetTransformFlags() const { return m_TransformFlags; }
    int32_t GetRenderModeValue() const { return m_StateValues[2]; }

    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParams; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParams; }
    const ShaderStageSlot& GetShaderStageSlot(int32_t stage) const { return *m_StageSlots[stage]; }

    GfxDeviceStats& GetFrameStats() { return m_FrameStats; }
    const GfxDeviceStats& GetFrameStats() const { return m_FrameStats; }
    const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }

    // The device's dynamic vertex buffer, created with CreateDynamicVBO on first use (null when that
    // answers null).
    DynamicVBO* GetDynamicVBO();
    // A buffer of default data for a vertex channel the mesh lacks: kind 0 or 1, at least max(n, 1)
    // entries of 8 bytes; `outStride` gets 8.
    VertexBuffer* GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount, uint32_t* outStride);

    // Live buffers of the device, per kind.
    int32_t GetBufferCount(GfxBufferTarget target) const;
    void RegisterBuffer(GfxBuffer* buffer);
    void UnregisterBuffer(GfxBuffer* buffer);

    // Task fences that SyncAsyncJobs waits for.
    void AddAsyncTaskFence(const JobFence& fence);

    // The last vertices that ImmediateEnd drew (tests and the null device read them).
    uint32_t GetImmediateVertexCount() const;

    // The primitive count of `indexCount` indices of a topology (never negative).
    static uint32_t GetPrimitiveCount(uint32_t indexCount, int32_t topology);

protected:
    // Deletes the default vertex buffers through DeleteBuffer. A device whose buffers are its own calls
    // it from its destructor, while its DeleteBuffer is still the one that runs.
    void ReleaseDefaultVertexBuffers();
    // Deletes the dynamic vertex buffer (whose buffers go through DeleteBuffer), for the same reason.
    void ReleaseDynamicVBO();
    // The shared state behind SetInvertFrontFace and SetForceCullMode, which each device stores.
    void StoreUserBackfaceMode(bool invert) { m_UserBackfaceMode = invert; }
    void StoreForceCullMode(int32_t mode) { m_ForceCullMode = mode; }

    bool m_InsideFrame = false;
    bool m_FlagA = false;
    bool m_FlagB = false;
    int32_t m_Renderer = kGfxRendererNull;

private:
    void DestroyBuffersOfList(GfxBufferTarget target);

    BuiltinShaderParamValues m_BuiltinParams;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldViewMatrix;
    Matrix4x4f m_InverseWorldViewScratch;
    mutable uint8_t m_TransformFlags = 0;
    GfxDeviceStats m_FrameStats;
    GfxDeviceStats m_SavedStats;
    int32_t m_ShaderStateValue = -1;
    int32_t m_StateValues[3] = {0, 0, 0};
    VertexBuffer* m_DefaultVertexBuffers[2] = {nullptr, nullptr};
    ShaderStageSlot m_StageSlotRecords[kShaderStageCount];
    ShaderStageSlot* m_StageSlots[kShaderStageCount];
    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    int32_t m_StencilRefBits = 0;
    bool m_InvertProjectionMatrix = false;
    bool m_UserBackfaceMode = false;
    int32_t m_ForceCullMode = -1;
    int32_t m_DeviceSetting = 0;
    RenderSurface* m_BackBufferColor = nullptr;
    RenderSurface* m_BackBufferDepth = nullptr;
    ImmediateModeRecord* m_Immediate = nullptr;
    DynamicVBO* m_DynamicVBO = nullptr;
    GfxBuffer* m_BufferLists[2] = {nullptr, nullptr};
    DynamicBatchState m_DynamicBatch;
    GfxDeviceSharedStateImpl* m_Shared = nullptr;

    friend class GfxThreadableDevice;
};

// A real device that can run on the render thread.
class GfxThreadableDevice : public GfxDevice
{
public:
    // Called on the real device, under the client's thread ownership, right after the render thread made it.
    virtual void OnDeviceCreated();
    virtual void SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                                      const GpuProgramParameters* const params[kShaderStageCount]) = 0;
    // The parameter values of the vertex program SetShadersThreadable made current, for the next draws:
    // the value stream of engine/gfx/programs/GpuProgramValueStream.h. The null device ignores them.
    virtual void SetProgramValues(const uint8_t* stream);
    // Makes the device ready for the API level; false when it cannot run.
    virtual bool Init(int32_t rendererLevel) = 0;
    virtual void* GetDefaultFramebuffer();
    virtual void SetLineSmoothing(bool enable);

    // Both real devices only log that the threadable path is to be used.
    void SetShadersMainThread(GpuProgram* const programs[kShaderStageCount],
                              const GpuProgramParameters* const params[kShaderStageCount]) override;
};

// ---- services other parts of the device layer install ----

// The program factory that the base CreateGpuProgram answers with. The null device (renderer 4) answers
// through it too and accepts every program type, so the factory gives it a program for each of them.
typedef GpuProgram* (*GpuProgramFactory)(GfxDevice& device, int32_t programType, const std::string& source,
                                         GpuProgramParameters& outParams);
void SetGpuProgramFactory(GpuProgramFactory factory);
GpuProgramFactory GetGpuProgramFactory();
// Deletes a program through its own destructor (DestroyGpuProgramVariant); the program classes install it.
typedef void (*GpuProgramDeleter)(GpuProgram* program);
void SetGpuProgramDeleter(GpuProgramDeleter deleter);

// The vertex-declaration lookup of the real devices' caches (null: GetVertexDeclaration answers null).
typedef VertexDeclaration* (*VertexDeclarationLookup)(GfxDevice& device, const VertexChannelsLayout& layout);
void SetVertexDeclarationLookup(VertexDeclarationLookup lookup);

// The asynchronous texture upload manager's step and wait.
struct AsyncUploadHooks
{
    void (*step)(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB) = nullptr;
    bool (*wait)(GfxDevice& device, const std::atomic<int32_t>* completionCounter, int32_t rememberedValue,
                 int32_t timeSliceMs) = nullptr;
};
void SetAsyncUploadHooks(const AsyncUploadHooks& hooks);

// The engine's reload of what it keeps on the device (textures, shaders, render textures), which a device
// asks for from its ReloadResources; the player's start-up sets it. Calling does nothing while none is set.
void SetGfxResourceReloadHook(void (*hook)());
void CallGfxResourceReloadHook();

// Loaded native plug-ins' render-event functions that SendPluginEvent calls.
typedef void (*PluginRenderEventFunc)(int32_t eventID);
typedef int32_t (*PluginRenderEventEnumerator)(PluginRenderEventFunc* out, int32_t capacity);
void SetPluginRenderEventEnumerator(PluginRenderEventEnumerator enumerator);

// The frame listener that SendStereoDeviceEvent forwards to.
typedef void (*GfxFrameListener)(int32_t a, int32_t b);
void SetGfxFrameListener(GfxFrameListener listener);

// ---- the current device ----

GfxDevice& GetGfxDevice();
GfxDevice& GetUncheckedGfxDevice();
// The render thread's real device when there is one, else the current device.
GfxDevice& GetRealGfxDevice();
bool IsGfxDevice();
void SetGfxDevice(GfxDevice* device);
// Publishes the real device and records the calling thread as its owner.
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwnership();
// True when there is no real device or the caller is its owner thread.
bool IsRealGfxDeviceThread();
void DestroyRealGfxDevice();
// Destroys the current device, clears the pointer, then releases the built-in parameter registry, the
// texture-ID map and the shader-side caches.
void DestroyGfxDevice();

// ---- creation and threading choice ----

// The client mode (GfxClientMode) the creation settled on: 1 only while a render thread replays the
// client's commands.
int32_t GetGfxThreadingMode();
// The threading mode the command line asked for (GfxThreadingMode; automatic without options).
int32_t GetGfxThreadingOption();
void SetGfxThreadingMode(int32_t mode);
// Reads "force-gfx-direct", "force-gfx-st" and "force-gfx-mt" (the first present in that order wins).
void ParseGfxThreadingOptions();
// The client mode (GfxClientMode).
int32_t GetGfxClientMode();
void SetGfxClientMode(int32_t mode);

// What the device creation reads from outside the device layer.
struct GfxDeviceCreationEnvironment
{
    // The code of the shell's API choice (2, 3, 4 map to 8, 11, 16; anything else to 4).
    int32_t (*getApiChoice)() = nullptr;
    // Step 1: sets the player settings' graphics-jobs flag ("force-gfx-jobs").
    void (*setGraphicsJobs)(bool enable) = nullptr;
    // Step 2: the player's start-up hook.
    void (*playerStartupHook)() = nullptr;
    // Step 8: the shader-side set-up and the reset of the active render target.
    void (*shaderSetup)() = nullptr;
    void (*resetActiveRenderTarget)() = nullptr;
    // Releases the shader-side caches when the device is destroyed.
    void (*shaderCleanup)() = nullptr;
    // The real device for a renderer code; null: the built-in factory.
    GfxDevice* (*createRealDevice)(int32_t renderer, uint32_t flags) = nullptr;
    // The recording client (null: no client class exists and the direct device is made).
    GfxDevice* (*createClient)(bool threaded, uint32_t flags) = nullptr;
};
void SetGfxDeviceCreationEnvironment(const GfxDeviceCreationEnvironment& environment);
const GfxDeviceCreationEnvironment& GetGfxDeviceCreationEnvironment();

// The shell's API choice mapped to a renderer code.
int32_t GetRendererFromApiChoice(int32_t apiChoice);

// The threading decision of CreateGfxDevice, computed without creating anything.
struct GfxCreationChoice
{
    int32_t renderer = kGfxRendererNull;
    bool threaded = false;
    uint32_t factoryFlags = 0; // the flags the device factory is called with
    bool direct = false;
};
GfxCreationChoice ChooseGfxCreation(uint32_t flags, int32_t processorCount, bool batchOrAutomated,
                                    int32_t threadingMode, int32_t renderer);

// The start-up entry; null on failure.
GfxDevice* CreateGfxDevice(uint32_t flags);
// The device factory: with kGfxCreateDirect the real device, otherwise a client.
GfxDevice* CreateClientOrRealGfxDevice(int32_t renderer, uint32_t flags);
// The maker of the recording client (engine/gfxdevices/threaded installs it with InstallGfxDeviceClient): with
// kGfxCreateDirect the real device; otherwise a client, threaded with kGfxCreateThreaded. Null when the real
// device could not be made. Without one the factory's client branch answers null.
typedef GfxDevice* (*GfxClientDeviceMaker)(int32_t renderer, uint32_t flags);
void SetGfxClientDeviceMaker(GfxClientDeviceMaker maker);
// The real-device factory.
GfxDevice* CreateRealGfxDevice(int32_t renderer);

// The maker of the OpenGL ES device for renderer codes 8, 11 and 17 (with the context level the code gives);
// the OpenGL ES back end installs it. Without one those codes answer the null device.
typedef GfxDevice* (*GfxDeviceMakerGLES)(int32_t renderer, uint32_t level);
void SetGfxDeviceMakerGLES(GfxDeviceMakerGLES maker);
// The maker of the Metal device for renderer code 16; the Metal back end installs it. Without one that code
// answers no device.
typedef GfxDevice* (*GfxDeviceMakerMetal)();
void SetGfxDeviceMakerMetal(GfxDeviceMakerMetal maker);

// The null device: renderer 4, full base state, always valid, accepts every program type, sends
// device events 0 and 1 like a real device. Selected only on request (tests, the player's --null-gfx).
GfxThreadableDevice* CreateNullGfxDevice();
// Makes the real-device factory answer the null device for every renderer (the player's --null-gfx).
void SetForceNullGfxDevice(bool force);
bool IsForceNullGfxDevice();

// The texture-ID map of registered native textures.
intptr_t FindNativeTexture(TextureID texture);

// Forgets the process-wide device state (tests).
void ResetGfxDeviceGlobalsForTests();

// An orthographic projection of the unit square (0 to 1 in x and y) from `nearPlane` to `farPlane` and an
// identity view on the device, which resets the world matrix too.
void LoadOrthoProjection(GfxDevice& device, float nearPlane, float farPlane);
