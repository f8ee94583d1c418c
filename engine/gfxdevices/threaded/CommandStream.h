#pragma once
// The render-thread command stream: command IDs, the block rules that the writer (GfxDeviceClient) and
// the reader (GfxDeviceWorker) share, and the CPU fence arithmetic.
//
// A command is a 32-bit ID in a 4-byte block of its own followed by its payload blocks. Every block
// starts at a multiple of 4; a block marked 8-aligned first skips to the next multiple of 8 (a 4-byte
// gap both sides skip). A block that would pass the ring's end moves to offset 0 on both sides; one that
// ends exactly at the end stays.
#include <cstdint>
#include <cstring>

#include "engine/core/threads/StreamBuffer.h"

namespace gfxthreaded
{

// The main ring of a threaded client and the chunking rule for data larger than its half.
constexpr int32_t kRingSize = 8388608;
constexpr int32_t kChunkSize = 4096;
constexpr uint32_t kChunkMarker = 1234;
constexpr int32_t kPlaybackLevels = 4;
constexpr uint64_t kWorkerTempAllocatorSize = 262144;
constexpr const char* kWorkerThreadName = "TorvoGfxDeviceWorker";

enum GfxCommand : uint32_t
{
    kGfxCmd_InvalidateState = 10001,
    kGfxCmd_SetDeviceSetting = 10003,
    kGfxCmd_Clear = 10004,
    kGfxCmd_SetInvertFrontFace = 10005,
    kGfxCmd_SetForceCullMode = 10006,
    kGfxCmd_SetInvertProjectionMatrix = 10007,
    kGfxCmd_BlendBarrier = 10008,
    kGfxCmd_CreateBlendState = 10009,
    kGfxCmd_CreateDepthState = 10010,
    kGfxCmd_CreateStencilState = 10011,
    kGfxCmd_CreateRasterState = 10012,
    kGfxCmd_SetBlendState = 10013,
    kGfxCmd_SetDepthState = 10014,
    kGfxCmd_SetStencilState = 10015,
    kGfxCmd_SetRasterState = 10016,
    kGfxCmd_SetSRGBWrite = 10017,
    kGfxCmd_SetWorldMatrix = 10018,
    kGfxCmd_SetViewMatrix = 10019,
    kGfxCmd_SetProjectionMatrix = 10020,
    kGfxCmd_UpdateViewProjectionMatrix = 10021,
    kGfxCmd_SetBackfaceMode = 10026,
    kGfxCmd_SetViewport = 10027,
    kGfxCmd_SetScissorRect = 10030,
    kGfxCmd_DisableScissor = 10031,
    kGfxCmd_SetTextures = 10032,
    kGfxCmd_SetTextureParams = 10033,
    kGfxCmd_SetShaderPropertiesCopied = 10034,
    kGfxCmd_SetShaderPropertiesShared = 10035,
    kGfxCmd_SetShaders = 10036,
    kGfxCmd_DestroyGpuProgram = 10037,
    kGfxCmd_UpdateConstantBuffer = 10038,
    kGfxCmd_EndAllGeometryJobs = 10040,
    kGfxCmd_EndGeometryJob = 10041,
    kGfxCmd_ScheduleGeometryJobs = 10042,
    kGfxCmd_ScheduleDynamicVBOGeometryJobs = 10043,
    kGfxCmd_BeginDynamicBatching = 10045,
    kGfxCmd_DynamicBatchMesh = 10046,
    kGfxCmd_EndDynamicBatching = 10047,
    kGfxCmd_AddBatchingStats = 10048,
    kGfxCmd_ReleaseSharedMeshData = 10049,
    kGfxCmd_ReleaseSharedTextureData = 10050,
    kGfxCmd_ReleaseSharedObject = 10051,
    kGfxCmd_CreateGPUSkinPoseBuffer = 10052,
    kGfxCmd_DeleteGPUSkinPoseBuffer = 10053,
    kGfxCmd_UpdateSkinPoseBuffer = 10054,
    kGfxCmd_SkinOnGPU = 10055,
    kGfxCmd_CreateColorSurfacePlatform = 10056,
    kGfxCmd_CreateDepthSurfacePlatform = 10057,
    kGfxCmd_SetRenderSurfaceTexture = 10058,
    kGfxCmd_DestroyRenderSurfacePlatform = 10059,
    kGfxCmd_DiscardContents = 10060,
    kGfxCmd_SetRenderTargets = 10061,
    kGfxCmd_ResolveColorSurface = 10062,
    kGfxCmd_CopyRenderSurface = 10063,
    kGfxCmd_SetSurfaceFlags = 10064,
    kGfxCmd_RegisterNativeTexture = 10065,
    kGfxCmd_UnregisterNativeTexture = 10066,
    kGfxCmd_UploadTexture2D = 10067,
    kGfxCmd_UploadTextureSubData2D = 10068,
    kGfxCmd_UploadTextureCube = 10069,
    kGfxCmd_UploadTexture3D = 10070,
    kGfxCmd_UploadTexture2DArray = 10071,
    kGfxCmd_DeleteTexture = 10072,
    kGfxCmd_CreateSparseTexture = 10073,
    kGfxCmd_UploadSparseTextureTile = 10074,
    kGfxCmd_CopyTexture = 10075,
    kGfxCmd_CopyTextureElement = 10076,
    kGfxCmd_CopyTextureRegion = 10077,
    kGfxCmd_BeginFrame = 10078,
    kGfxCmd_EndFrame = 10079,
    kGfxCmd_PresentFrame = 10080,
    kGfxCmd_FlushCommands = 10082,
    kGfxCmd_FinishRendering = 10083,
    kGfxCmd_InsertCPUFence = 10084,
    kGfxCmd_ImmediateVertex = 10085,
    kGfxCmd_ImmediateNormal = 10086,
    kGfxCmd_ImmediateColor = 10087,
    kGfxCmd_ImmediateTexCoordAll = 10088,
    kGfxCmd_ImmediateTexCoord = 10089,
    kGfxCmd_ImmediateBegin = 10090,
    kGfxCmd_ImmediateEnd = 10091,
    kGfxCmd_ReadbackImage = 10092,
    kGfxCmd_CaptureScreenshot = 10093,
    kGfxCmd_GrabIntoRenderTexture = 10094,
    kGfxCmd_SetActiveContext = 10095,
    kGfxCmd_ResetFrameStats = 10096,
    kGfxCmd_BeginFrameStats = 10097,
    kGfxCmd_EndFrameStats = 10098,
    kGfxCmd_SaveStats = 10099,
    kGfxCmd_RestoreStats = 10100,
    kGfxCmd_SynchronizeStats = 10101,
    kGfxCmd_SetGlobalDepthBias = 10102,
    kGfxCmd_SetWireframe = 10104,
    kGfxCmd_Quit = 10105,
    kGfxCmd_CreateIndexBuffer = 10106,
    kGfxCmd_CreateVertexBuffer = 10107,
    kGfxCmd_DeleteBuffer = 10108,
    kGfxCmd_UpdateBuffer = 10109,
    kGfxCmd_BufferWrite = 10110,
    kGfxCmd_DrawBuffers = 10112,
    kGfxCmd_DynVBOReleaseChunk = 10113,
    kGfxCmd_DynVBODrawChunk = 10114,
    kGfxCmd_AdvanceDynamicVBOFrame = 10115,
    kGfxCmd_DisplayListCall = 10116,
    kGfxCmd_DisplayListEnd = 10117,
    kGfxCmd_AllocRenderSurface = 10124,
    kGfxCmd_AliasRenderSurface = 10125,
    kGfxCmd_DeallocRenderSurface = 10126,
    kGfxCmd_AcquireThreadOwnership = 10127,
    kGfxCmd_ReleaseThreadOwnership = 10128,
    kGfxCmd_SendPluginEvent = 10138,
    kGfxCmd_CallPluginEventFunc = 10139,
    kGfxCmd_SetComputeBufferData = 10140,
    kGfxCmd_GetComputeBufferData = 10141,
    kGfxCmd_SetComputeBufferCounterValue = 10142,
    kGfxCmd_CopyComputeBufferCount = 10143,
    kGfxCmd_SetRandomWriteTargetTexture = 10144,
    kGfxCmd_SetRandomWriteTargetBuffer = 10145,
    kGfxCmd_ClearRandomWriteTargets = 10146,
    kGfxCmd_CreateComputeProgram = 10147,
    kGfxCmd_DestroyComputeProgram = 10148,
    kGfxCmd_ResolveComputeProgramResources = 10149,
    kGfxCmd_CreateComputeConstantBuffers = 10150,
    kGfxCmd_DestroyComputeConstantBuffers = 10151,
    kGfxCmd_CreateComputeBuffer = 10152,
    kGfxCmd_DestroyComputeBuffer = 10153,
    kGfxCmd_UpdateComputeConstantBuffers = 10154,
    kGfxCmd_DestroyComputeProgramResources = 10155,
    kGfxCmd_UpdateComputeResources = 10156,
    kGfxCmd_DispatchComputeProgram = 10157,
    kGfxCmd_DispatchComputeProgramIndirect = 10158,
    kGfxCmd_DrawNullGeometry = 10159,
    kGfxCmd_DrawNullGeometryIndirect = 10160,
    kGfxCmd_DestroyGpuProgramVariant = 10162,
    kGfxCmd_InvalidateAttachment = 10163,
    kGfxCmd_SetStereoTarget = 10164,
    kGfxCmd_SendStereoDeviceEvent = 10165,
    kGfxCmd_CreateGpuProgram = 10168,
    kGfxCmd_SetTextureName = 10169,
    kGfxCmd_SetRenderSurfaceName = 10170,
    kGfxCmd_SetBufferName = 10171,
    kGfxCmd_SetGpuProgramName = 10172,
    kGfxCmd_SetAsyncCompilation = 10173,
    kGfxCmd_ConfigureAsyncUpload = 10174,
    kGfxCmd_WaitOnAsyncUpload = 10175,
    kGfxCmd_SetBackBufferColorDepthSurface = 10176,
};

constexpr uint32_t kGfxCmdFirst = 10001;
constexpr uint32_t kGfxCmdLast = 10176;

// True for the IDs a reader executes; every other value is reported as not handled.
bool IsHandledGfxCommand(uint32_t id);
// The number of handled IDs (146).
int32_t CountHandledGfxCommands();

// Fixed tables that bound counts read from a stream.
constexpr int32_t kMaxDrawStreams = 8;
constexpr int32_t kMaxComputeListEntries = 16;

inline int32_t AlignStreamSize(int32_t size)
{
    return (size + 3) & ~3;
}

// ---- the one reservation rule of both sides ----

// Writer: a block of `size` bytes (rounded up to 4), 8-aligned when asked.
inline void* ReserveStreamWrite(StreamBuffer& stream, int32_t size, bool align8)
{
    if (align8 && (stream.GetWritePosition() & 7) != 0)
        stream.ReserveWrite(4); // the gap; it never passes the end, the capacity is a multiple of 8
    return stream.ReserveWrite(AlignStreamSize(size));
}

// Reader: the same block, or null when the stream has no more data (a read-only view at its end).
inline const void* ReserveStreamRead(StreamBuffer& stream, int32_t size, bool align8)
{
    if (align8 && (stream.GetReadPosition() & 7) != 0 && stream.ReserveRead(4) == nullptr)
        return nullptr;
    return stream.ReserveRead(AlignStreamSize(size));
}

template <typename T> inline void WriteStreamValue(StreamBuffer& stream, const T& value, bool align8 = false)
{
    if (void* p = ReserveStreamWrite(stream, (int32_t)sizeof(T), align8))
        std::memcpy(p, &value, sizeof(T));
}

inline void WriteStreamCommand(StreamBuffer& stream, uint32_t id)
{
    WriteStreamValue<uint32_t>(stream, id);
}

// ---- CPU fences: 1, 2, ... and after 0xFFFFFFFF again 1 (0 is never a fence) ----
inline uint32_t NextCPUFence(uint32_t fence)
{
    const uint32_t next = fence + 1;
    return next == 0 ? 1 : next;
}
// A fence has passed when the signed difference (fence minus passed) is 0 or less.
inline bool CPUFencePassed(uint32_t fence, uint32_t passed)
{
    return (int32_t)(fence - passed) <= 0;
}

} // namespace gfxthreaded
