#pragma once
// The records and codes that the graphics device's operations pass: primitive types, renderer codes,
// creation flags, rectangles, texture and buffer handles, state descriptions, render surfaces, vertex
// channel layouts, draw ranges, the dynamic vertex buffer and the shared texture data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/ThreadSharedObject.h"

class GfxDevice;
class VertexDeclaration;

// Primitive topologies.
enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
    kPrimitiveTypeCount = 6
};

// Bits that come with a world matrix.
enum GfxTransformType : uint32_t
{
    kTransformNone = 0,
    kTransformUniformScale = 1,
    kTransformNonUniformScale = 2,
    // The matrix has an odd number of negative scale axes.
    kTransformOddNegativeScale = 4
};

// Renderer codes.
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLESFurther = 17
};

// Flags passed to the device factory.
enum GfxCreateDeviceFlags : uint32_t
{
    kGfxCreateThreaded = 1 << 0,       // a render thread replays the client's commands
    kGfxCreatePassThrough = 1 << 1,    // handed to the real device's creation
    kGfxCreateDirect = 1 << 2,         // the real device alone, no client
    kGfxCreateClientNoWorker = 1 << 3, // a client with no real device behind it
    kGfxCreateJobStyleWorker = 1 << 4, // with kGfxCreateThreaded: the render thread is a job-style worker
    kGfxCreateSecondaryUse = 1 << 5    // skip the process-wide set-up
};

// The threading mode that the command line chooses.
enum GfxThreadingModeValue : int32_t
{
    kGfxThreadingModeDirect = 0,         // "force-gfx-direct"
    kGfxThreadingModeThreaded = 1,       // "force-gfx-mt"
    kGfxThreadingModeSingleThreaded = 2, // "force-gfx-st"
    kGfxThreadingModeAutomatic = 3       // no option
};

// How the current device relates to a recording client.
enum GfxClientMode : int32_t
{
    kGfxClientNone = 0,
    kGfxClientThreaded = 1,
    kGfxClientMainThread = 2
};

// Clear flags of Clear.
enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7
};

// Shader stages.
enum ShaderStage : int32_t
{
    kShaderStageVertex = 0,
    kShaderStageFragment = 1,
    kShaderStageHull = 2,
    kShaderStageDomain = 3,
    kShaderStageGeometry = 4,
    kShaderStageCompute = 5,
    kShaderStageCount = 6
};

// Vertex channels in channel order.
enum ShaderChannel : int32_t
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8
};

// Element formats of a vertex channel: component bytes 4, 2, 1, 1, 4.
enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2,
    kChannelFormatByte = 3,
    kChannelFormatUInt32 = 4,
    kChannelFormatCount = 5
};

struct RectInt
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const RectInt&) const = default;
};

// 32-bit texture handle from CreateTextureID; 0 means none.
struct TextureID
{
    uint32_t m_ID = 0;
    TextureID() = default;
    explicit TextureID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    bool operator==(const TextureID&) const = default;
    bool operator<(const TextureID& o) const { return m_ID < o.m_ID; }
};

// 32-bit compute-buffer handle from CreateComputeBufferID.
struct ComputeBufferID
{
    uint32_t m_ID = 0;
    ComputeBufferID() = default;
    explicit ComputeBufferID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    bool operator==(const ComputeBufferID&) const = default;
};

// One channel of a vertex layout.
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0; // 0: the channel is absent
    bool IsValid() const { return dimension != 0; }
    bool operator==(const ChannelInfo&) const = default;
};

// The eight channels of a vertex layout; the key of the vertex-declaration cache.
struct VertexChannelsLayout
{
    ChannelInfo channels[kShaderChannelCount];
    bool operator==(const VertexChannelsLayout& o) const
    {
        return std::memcmp(channels, o.channels, sizeof(channels)) == 0;
    }
    bool operator<(const VertexChannelsLayout& o) const
    {
        return std::memcmp(channels, o.channels, sizeof(channels)) < 0;
    }
};

// The pass's channel record handed to the draw operations; its second word is the channel mask.
struct ShaderChannelsRecord
{
    int32_t sourceMap = 0;
    uint32_t channelMask = 0;
};

// A range of a draw: topology, first index byte, index count, base vertex, first vertex, vertex count
// and two words the caller leaves 0.
struct DrawRange
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t reserved0 = 0;
    uint32_t reserved1 = 0;
};

// Device buffers. Every live buffer is linked into its device's list of its kind.
enum GfxBufferTarget : int32_t
{
    kGfxBufferTargetVertex = 0,
    kGfxBufferTargetIndex = 1
};

class GfxBuffer
{
public:
    explicit GfxBuffer(GfxBufferTarget target) : m_Target(target) {}
    virtual ~GfxBuffer() = default;
    GfxBufferTarget GetTarget() const { return m_Target; }
    size_t GetBufferSize() const { return m_BufferSize; }
    void SetBufferSize(size_t size) { m_BufferSize = size; }
    int32_t GetUsage() const { return m_Usage; }
    void SetUsage(int32_t usage) { m_Usage = usage; }
    // Whether the contents live one frame only: written anew before every frame's draws and never drawn in
    // a later frame (the dynamic vertex buffer's chunks). A device may keep such contents in storage shared
    // by many buffers and recycled every frame.
    bool IsFrameTransient() const { return m_FrameTransient; }
    void SetFrameTransient(bool transient) { m_FrameTransient = transient; }

    // Links into a device's list (ring of buffers of one kind).
    GfxBuffer* m_ListPrev = nullptr;
    GfxBuffer* m_ListNext = nullptr;

private:
    GfxBufferTarget m_Target;
    size_t m_BufferSize = 0;
    int32_t m_Usage = 0;
    bool m_FrameTransient = false;
};

class IndexBuffer : public GfxBuffer
{
public:
    IndexBuffer() : GfxBuffer(kGfxBufferTargetIndex) {}
};

class VertexBuffer : public GfxBuffer
{
public:
    VertexBuffer() : GfxBuffer(kGfxBufferTargetVertex) {}
};

// A vertex stream of a draw: buffer, stride and offset.
struct VertexStreamSource
{
    VertexBuffer* buffer = nullptr;
    uint32_t stride = 0;
    uint32_t offset = 0;
};
constexpr int32_t kMaxVertexStreams = 4;

// State descriptions and the cached state objects made from them. Equal descriptions give the same
// object.
struct GfxBlendState
{
    uint8_t renderTargetWriteMask = 15;
    uint8_t srcBlend = 1; // one
    uint8_t dstBlend = 0; // zero
    uint8_t srcBlendAlpha = 1;
    uint8_t dstBlendAlpha = 0;
    uint8_t blendOp = 0; // add
    uint8_t blendOpAlpha = 0;
    uint8_t alphaToMask = 0;
    bool operator==(const GfxBlendState&) const = default;
};

struct GfxDepthState
{
    uint8_t depthWrite = 1;
    uint8_t depthFunc = 4; // less or equal
    bool operator==(const GfxDepthState&) const = default;
};

struct GfxStencilState
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    uint8_t padding = 0;
    uint8_t stencilFuncFront = 8, stencilPassOpFront = 0, stencilFailOpFront = 0, stencilZFailOpFront = 0;
    uint8_t stencilFuncBack = 8, stencilPassOpBack = 0, stencilFailOpBack = 0, stencilZFailOpBack = 0;
    bool operator==(const GfxStencilState&) const = default;
};

struct GfxRasterState
{
    int32_t cullMode = 2; // back
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
    bool operator==(const GfxRasterState&) const = default;
};

struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// The device's record of one colour or depth surface of a render texture or of the back buffer. Each
// real device extends it with its API's part; GetRenderSurfaceSize gives the whole size.
enum RenderSurfaceFlags : uint32_t
{
    kSurfaceCreateFlagNone = 0,
    kSurfaceCreateMipmap = 1,
    kSurfaceCreateSRGB = 2,
    kSurfaceCreateAutoGenMips = 4,
    kSurfaceCreateRandomWrite = 8,
    kSurfaceCreateSampleOnly = 16,
    kSurfaceCreateNeverUsed = 32,
    kSurfaceCreateFailed = 0x40
};

struct RenderSurface
{
    TextureID textureID;
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 0; // or depth slices
    int32_t format = 0;
    uint32_t flags = 0;
    int32_t dimension = 0;
    uint8_t ownsTexture = 0;
    uint8_t isColor = 0;
    uint8_t isBackBuffer = 0;
    // The load and store actions the next bind uses (binding consumes them).
    uint8_t loadAction : 4 = 0;
    uint8_t storeAction : 4 = 0;
};

// What SetRenderTargets binds.
constexpr int32_t kMaxColorRenderTargets = 8;
// RenderTargetSetup::flags bit that hands the setup to the framebuffers even when it equals the active one.
constexpr uint32_t kRenderTargetForce = 16;
struct RenderTargetSetup
{
    RenderSurface* color[kMaxColorRenderTargets] = {};
    RenderSurface* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    int32_t depthSlice = 0;
    uint32_t flags = 0;
    uint8_t colorLoadAction[kMaxColorRenderTargets] = {};
    uint8_t colorStoreAction[kMaxColorRenderTargets] = {};
    uint8_t depthLoadAction = 0;
    uint8_t depthStoreAction = 0;
};

// A texture bound to a shader stage.
// One texture binding of SetTextures, 12 bytes as the command stream and the value stream carry it: the
// texture unit, the sampler flags and the texture ID.
struct GfxTextureBinding
{
    int32_t unit = 0;
    int32_t sampler = 0;
    uint32_t textureID = 0;
};
static_assert(sizeof(GfxTextureBinding) == 12, "texture bindings are 12 bytes");

// Bits of GfxTextureSamplerParams::flags: the texture has mip maps, it is read as sRGB, and its shadow
// sampling mode (0 compare depths, 1 raw depth, 2 none) in bits 4 to 7.
constexpr uint32_t kSamplerHasMipMaps = 1u << 0;
constexpr uint32_t kSamplerSRGB = 1u << 1;
constexpr uint32_t kSamplerShadowModeShift = 4;

// Sampler settings for SetTextureParams.
struct GfxTextureSamplerParams
{
    int32_t filter = 1;
    int32_t wrapU = 0, wrapV = 0, wrapW = 0;
    int32_t anisotropy = 1;
    float mipBias = 0.0f;
    uint32_t flags = 0;
};

// An image of pixels that the operations read (a non-owning view).
struct ImageView
{
    const uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t format = 0;

    ImageView() = default;
    // Keeps the data pointer only when the data is not null, the sizes are above 0 and the format is
    // one of the engine texture formats 1 to 8, 13 to 21, 23 or 1000.
    ImageView(int32_t width, int32_t height, int32_t rowBytes, int32_t format, const uint8_t* data);
};

// Engine texture format facts that the device layer needs.
bool IsBlockCompressedTextureFormat(int32_t format);
// Bytes of one pixel of an uncompressed format (0 for a block format or an unknown code).
int32_t GetTextureFormatBytesPerPixel(int32_t format);
// Byte size of one image level of that size; block formats count in 4 x 4 blocks.
uint32_t CalculateImageLevelSize(int32_t width, int32_t height, int32_t format);

// The pixel data of one texture, shared with the render thread and released through
// ReleaseSharedTextureData.
class SharedTextureData : public ThreadSharedObject
{
public:
    // initFlags bits 8 to 15 allocate image size x image count bytes (plus one pixel for a format that
    // is not block-compressed); bits 0 to 7 as well fill them with 0xCD.
    SharedTextureData(MemoryLabel label, int32_t width, int32_t height, int32_t format, int32_t imageSize,
                      int32_t imageCount, int32_t mipCount, uint32_t initFlags);

    // The view of image `image` at mip `mip`; fails for an empty buffer, a block-compressed format, an
    // image or mip beyond the counts, or a level that would end past the buffer.
    bool GetImageReference(ImageView* out, int32_t image, int32_t mip) const;
    ImageView GetImageReference(int32_t image, int32_t mip) const;

    dynamic_array<uint8_t>& GetBuffer() { return m_Data; }
    const dynamic_array<uint8_t>& GetBuffer() const { return m_Data; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    int32_t GetImageSize() const { return m_ImageSize; }
    int32_t GetImageCount() const { return m_ImageCount; }
    int32_t GetMipCount() const { return m_MipCount; }

private:
    dynamic_array<uint8_t> m_Data;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Format;
    int32_t m_ImageSize;
    int32_t m_ImageCount;
    int32_t m_MipCount;
};

// A plain image record (data, image size, width, height, format) read the same way as
// SharedTextureData, without its checks; the conversion job of the texture upload uses it.
struct PlainImageRecord
{
    uint8_t* data = nullptr;
    int32_t imageSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    void Clear() { *this = PlainImageRecord(); }
};
ImageView GetPlainImageReference(const PlainImageRecord& record, int32_t image, int32_t mip);

// A transient chunk of the dynamic vertex buffer: the handle its user keeps between GetChunk, ReleaseChunk
// and DrawChunk. The chunk ID is -1 (0xFFFFFFFF) for a fresh handle; the frame tag is the frame number's low
// 31 bits for a main-thread chunk and has only the sign bit set for one made on the render thread.
struct DynamicVBOChunk
{
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t chunkId = 0xFFFFFFFFu;
    uint32_t frameStamp = 0;
};

// The 36-byte draw description a chunk is drawn with. Its stride, when not 0, is the stride the chunk's
// vertices are drawn with; the rest describes the chunk to a recording device.
struct DynamicVBODrawParams
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t firstIndex = 0;
    int32_t baseVertex = 0;
    uint32_t instanceCount = 1;
    uint32_t reserved = 0;
};
static_assert(sizeof(DynamicVBODrawParams) == 36);

// What the dynamic vertex buffer knows of one chunk ID. A new record is all zero with topology -1.
struct DynamicVBOChunkRecord
{
    uint8_t indexed = 0;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t topology = -1;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
};

struct ShaderChannelsRecord;

// The per-device streaming vertex and index buffer. A user gets a chunk, writes vertices (and 16-bit
// indices) into it, releases it with the counts it wrote and draws it within the same frame. The base keeps
// the handles, the per-frame bookkeeping and the quad emulation; a back end gives the memory
// (AllocateVertices, AllocateIndices, EndWrite), the records (GetChunkInfo) and the draw (DrawInternal).
class DynamicVBO
{
public:
    DynamicVBO();
    virtual ~DynamicVBO();
    // Room for `vertexCount` vertices of `stride` bytes and `indexCount` 16-bit indices; false (both pointers
    // null) when the memory was refused. An invalid handle (fresh, or of an ended frame) gets a new chunk ID.
    // Only the main thread and the render thread take chunks: the chunk arrays grow unlocked.
    virtual bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t topology,
                          DynamicVBOChunk* chunk);
    // Ends the writes with the counts actually written; emulated quads become indexed triangles here.
    virtual void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t vertexCount, uint32_t indexCount);
    // Draws the chunk's vertices, whose channels are `availableMask`, with the declaration for a pass whose
    // channel assignment is `channels` (its channel mask is the requested one: requested channels the chunk
    // lacks read the device's default streams): the whole chunk when `ranges` is null, else each range
    // (first vertex, vertex count, first index byte and index count relative to the chunk).
    virtual void DrawChunk(const DynamicVBOChunk& chunk, const DynamicVBODrawParams& params,
                           const ShaderChannelsRecord& channels, uint32_t availableMask,
                           VertexDeclaration* declaration, const DrawRange* ranges, int32_t rangeCount);
    // The same for a pass that requests exactly the chunk's channels `channelMask`.
    void DrawChunk(const DynamicVBOChunk& chunk, const DynamicVBODrawParams& params, uint32_t channelMask,
                   VertexDeclaration* declaration, const DrawRange* ranges, int32_t rangeCount);
    // The frame with that number has ended: the base resets the render-thread chunk counter.
    virtual void AdvanceFrame(uint16_t endedFrame);
    // The record of a chunk ID; with `create` the record array grows to hold it. Null in the base.
    virtual DynamicVBOChunkRecord* GetChunkInfo(const DynamicVBOChunk& chunk, bool create);

    // A new chunk ID with this frame's tag (or the render thread's negative tag), both pointers null.
    void NewChunkHandle(DynamicVBOChunk& chunk) const;
    // A fresh handle is invalid; every handle of an instance made off the main thread is valid; otherwise a
    // handle is valid when its tag is negative or equals the current frame number's low 31 bits.
    bool IsHandleValid(const DynamicVBOChunk& chunk) const;
    bool LastChunkSucceeded() const { return m_LastChunkSucceeded; }

    bool CreatedAwayFromMainThread() const { return m_CreatedAwayFromMainThread; }
    static uint32_t GetCurrentFrame();
    // The player loop's end-of-frame step: advances the frame number, resets the main-thread chunk counter
    // and answers the number of the frame that ended (the value the device's AdvanceFrame is given).
    static uint32_t EndFrame();

protected:
    virtual void* AllocateVertices(uint32_t size, DynamicVBOChunk& chunk);
    virtual void* AllocateIndices(uint32_t size, DynamicVBOChunk& chunk);
    virtual void DrawInternal(const DynamicVBOChunk& chunk, const ShaderChannelsRecord& channels,
                              uint32_t availableMask, VertexDeclaration* declaration, const DrawRange* ranges,
                              int32_t rangeCount, uint32_t stride);
    virtual void EndWrite(const DynamicVBOChunk& chunk, uint32_t vertexCount, uint32_t indexCount);

private:
    dynamic_array<uint16_t> m_QuadScratch;
    bool m_LastChunkSucceeded = false;
    bool m_CreatedAwayFromMainThread;
};

// Geometry jobs: each record names up to two buffers with offset and size, its fence and its data.
struct GeometryJobData
{
    void* vertexData = nullptr; // mapped by the scheduler
    void* indexData = nullptr;
    void* userData = nullptr;
    uint32_t vertexStride = 0;
};
typedef void (*GeometryJobFunc)(GeometryJobData* data);
struct GeometryJobInstruction
{
    GfxBuffer* vertexBuffer = nullptr;
    size_t vertexOffset = 0;
    size_t vertexSize = 0;
    GfxBuffer* indexBuffer = nullptr;
    size_t indexOffset = 0;
    size_t indexSize = 0;
    uint32_t fence = 0; // low 24 bits index the device's job table
    GeometryJobData data;
    // Dynamic-buffer jobs: the counts they write.
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};

// Commands run by ExecuteAsync.
struct GfxDeviceAsyncCommand
{
    class Arg : public ThreadSharedObject
    {
    public:
        GfxDevice* device = nullptr;
        // Called after the function ran for this argument.
        virtual void OnComplete() {}

    protected:
        ~Arg() override = default;
    };
    typedef void (*Func)(Arg* arg, void* userData);
};

// A GPU skinning pose buffer.
class GPUSkinPoseBuffer
{
public:
    virtual ~GPUSkinPoseBuffer() = default;
};
// Channel flags of SkinOnGPU: positions captured, normals present, tangents present.
constexpr uint32_t kSkinChannelPositions = 1u;
constexpr uint32_t kSkinChannelNormals = 2u;
constexpr uint32_t kSkinChannelTangents = 128u;
// With the skin in a buffer of its own, the source stream may hold more than the deformed channels: the
// destination then gets the whole stride, the deformed channels at their offsets and every other 4-byte
// word copied as it is. The position's, normal's and tangent's byte offsets (multiples of 4, below 1024)
// ride in bits 8-15, 16-23 and 24-31 as word counts. Without this flag the deformed channels lie packed
// from offset 0 and the destination holds only them.
constexpr uint32_t kSkinChannelWholeStream = 4u;
constexpr uint32_t SkinChannelOffsets(uint32_t position, uint32_t normal, uint32_t tangent)
{
    return kSkinChannelWholeStream | ((position / 4) & 0xFFu) << 8 | ((normal / 4) & 0xFFu) << 16 |
           ((tangent / 4) & 0xFFu) << 24;
}
// A run of 4-byte words of a skinned stream as the device captures it: a deformed channel, or up to four
// words copied as they are.
struct SkinStreamSegment
{
    enum Kind : uint8_t
    {
        kPosition,
        kNormal,
        kTangent,
        kCopied
    };
    Kind kind;
    uint32_t offset;
    uint32_t words;
};
// Copied runs that fit beside the deformed channels and the skin.
constexpr int32_t kSkinCopiedSlots = 11;
// The captured segments in stream order: the deformed channels packed from 0 without
// kSkinChannelWholeStream, else the whole stride. Empty when the layout cannot be captured (a stride or
// offset not on a word, channels that overlap or pass the stride, more copied runs than kSkinCopiedSlots).
std::vector<SkinStreamSegment> GetSkinStreamSegments(uint32_t stride, uint32_t flags);

// An API compute program handle.
struct ComputeProgramHandle
{
    void* object = nullptr;
    bool IsValid() const { return object != nullptr; }
};

// A presentation target (null presents the main display).
struct GfxPresentParams
{
    void* target = nullptr;
};
