/*
 * Lays out plain structs that are copied byte for byte into the command stream and read back at
 * the same offsets. A command's ID goes first, then its struct, then any variable data, whose
 * counts, sizes or presence flags the struct carries. Pointers travel as raw addresses, so what
 * they refer to has to stay alive until replay. The static_asserts assume 8-byte pointers and stop
 * the build when a checked size changes, before the two sides can disagree.
 */
#pragma once
// The fixed payload blocks of the commands, shared by writer and reader so both agree on every width and
// offset. Blocks holding 64-bit fields are written 8-aligned.
#include <cstdint>

#include "engine/gfx/GfxDeviceTypes.h"

class GpuProgram;
class GpuProgramParameters;
class ThreadedDisplayList;

namespace gfxthreaded
{

// 4 + 16 + 4 + 4 bytes; with no 64-bit field, the block may start at any multiple of 4.
struct ClearPayload // 28
{
    uint32_t flags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(ClearPayload) == 28);

struct TextureParamsPayload // 36
{
    uint32_t texture;
    int32_t dimension;
    GfxTextureSamplerParams params;
};
static_assert(sizeof(TextureParamsPayload) == 36);

// Index i means the same stage in both arrays. A null program also means that no value count
// follows for that stage. Twelve 8-byte pointers give the 96 bytes.
struct ShadersPayload // [8] 96
{
    GpuProgram* programs[6];
    const GpuProgramParameters* params[6];
};
static_assert(sizeof(ShadersPayload) == 96);

struct UpdateConstantBufferPayload // [8] 24
{
    int32_t nameID;
    // Fills bytes 4 to 7, so that size sits at offset 8 without hidden padding.
    uint32_t unused;
    uint64_t size;
    // 0 means that no data block follows, whatever size says.
    uint8_t hasData;
    uint8_t pad[7];
};
static_assert(sizeof(UpdateConstantBufferPayload) == 24);

struct UpdateBufferPayload // [8] 32
{
    GfxBuffer* buffer;
    int32_t usage;
    int32_t mode;
    uint64_t size;
    uint32_t flags; // bit 0: keep (the caller's bytes stay valid until replay)
    uint32_t hasData;
};
static_assert(sizeof(UpdateBufferPayload) == 32);

struct BufferWritePayload // [8] 24
{
    GfxBuffer* buffer;
    uint64_t offset;
    uint64_t size;
};
static_assert(sizeof(BufferWritePayload) == 24);

// Followed by streamCount StreamRecords and then rangeCount draw ranges, each array in a block of
// its own.
struct DrawBuffersPayload // [8] 64
{
    IndexBuffer* indexBuffer;
    int32_t streamCount;
    int32_t rangeCount;
    VertexDeclaration* declaration;
    ShaderChannelsRecord channels;
    uint8_t reserved[28]; // the rest of the 36-byte draw record
};
static_assert(sizeof(DrawBuffersPayload) == 64);

struct StreamRecord // [8] 16 each
{
    VertexBuffer* buffer;
    uint32_t stride;
    uint32_t offset;
};
static_assert(sizeof(StreamRecord) == 16);

struct ImmediateBeginPayload // 8
{
    int32_t primitiveType;
    // 1 when a VertexChannelsLayout block comes next, 0 when nothing follows.
    uint32_t layoutFollows;
};

struct ReadbackPayload // [8] 32
{
    int32_t x, y, width, height;
    uint8_t* destination;
    uint8_t* result;
};
static_assert(sizeof(ReadbackPayload) == 32);

struct GrabPayload // [8] 32
{
    RenderSurface* color;
    RenderSurface* depth;
    int32_t x, y, width, height;
};
static_assert(sizeof(GrabPayload) == 32);

struct PresentPayload // 8
{
    uint8_t signal;
    uint8_t hasParams;
    // Fills offsets 2 and 3, so that presentCount starts at 4.
    uint8_t zero[2];
    uint32_t presentCount;
};
static_assert(sizeof(PresentPayload) == 8);

struct UploadTexture2DPayload // 40
{
    uint32_t texture;
    int32_t dimension;
    uint32_t dataSize;
    int32_t width, height, format;
    int32_t mipCount;
    uint32_t flags; // word 7, bit 0: keep
    int32_t usage, colorSpace;
};
static_assert(sizeof(UploadTexture2DPayload) == 40);

struct UploadSubDataPayload // 36
{
    uint32_t texture;
    uint32_t dataSize;
    int32_t mip, x, y, width, height, format;
    int32_t colorSpace;
};
static_assert(sizeof(UploadSubDataPayload) == 36);

struct UploadCubePayload // 32
{
    uint32_t texture;
    uint32_t dataSize;
    int32_t faceDataSize, size, format, mipCount;
    uint32_t flags; // word 6
    int32_t colorSpace;
};
static_assert(sizeof(UploadCubePayload) == 32);

struct Upload3DPayload // 32
{
    uint32_t texture;
    uint32_t dataSize;
    int32_t width, height, depth, format;
    int32_t mipCount;
    uint32_t flags; // word 7
};
static_assert(sizeof(Upload3DPayload) == 32);

struct Upload2DArrayPayload // [8] 48
{
    uint32_t texture;
    // Puts elementSize at offset 8. The fields up to flags end at byte 40, and the two last words
    // bring the block to 48.
    uint32_t unused;
    uint64_t elementSize;
    int32_t width, height;
    uint32_t elementCount;
    int32_t format, mipCount;
    uint32_t flags;
    uint32_t unused2;
    uint32_t unused3;
};
static_assert(sizeof(Upload2DArrayPayload) == 48);

struct SparseTexturePayload // [8] 32
{
    uint32_t texture;
    int32_t width, height, format, mipCount;
    // Five words end at byte 20; this one moves the result pointer to offset 24.
    int32_t unused;
    uint64_t* result;
};
static_assert(sizeof(SparseTexturePayload) == 32);

struct SparseTilePayload // 24
{
    uint32_t texture;
    int32_t tileX, tileY, mip;
    uint32_t dataSize;
    uint32_t hasData;
};
static_assert(sizeof(SparseTilePayload) == 24);

struct CopyRegionPayload // 56
{
    uint32_t source;
    int32_t sourceElement, sourceMip, x, y, width, height;
    uint32_t destination;
    int32_t destinationElement, destinationMip, destinationX, destinationY;
    int32_t unused[2];
};
static_assert(sizeof(CopyRegionPayload) == 56);

struct DynVBOReleasePayload // [8] 40
{
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t topology;
    DynamicVBOChunk chunk; // 24
};
static_assert(sizeof(DynVBOReleasePayload) == 40);

struct DynVBODrawPayload // [8] 80
{
    DynamicVBODrawParams params; // 36
    // Ends at byte 40 after the 36 bytes of params, which gives the declaration pointer its 8-byte
    // alignment. The chunk then covers bytes 48 to 71.
    uint32_t channelMask;
    VertexDeclaration* declaration;
    DynamicVBOChunk chunk; // 24
    uint32_t rangeCount;
    // The pass's requested channels in the record's last word (the source map stays behind: the draw
    // hands the device a channel record without one).
    uint32_t requestedMask;
};
static_assert(sizeof(DynVBODrawPayload) == 80);

struct SkinPayload // [8] 56: the operation's arguments in order
{
    VertexStreamSource source; // 16
    VertexBuffer* skin;
    GPUSkinPoseBuffer* poses;
    VertexBuffer* destination;
    int32_t vertexCount;
    int32_t bonesPerVertex;
    uint32_t channelFlags;
    // Sits at offset 52; the three bytes after it complete the 56.
    uint8_t lastInBatch;
    uint8_t unused[3];
};
static_assert(sizeof(SkinPayload) == 56);

struct SurfaceFlagsPayload // [8] 16
{
    RenderSurface* surface;
    int32_t a;
    int32_t b;
};
static_assert(sizeof(SurfaceFlagsPayload) == 16);

struct NamePayload // [8] 16
{
    void* object;
    uint32_t length; // name length + 1
    uint32_t unused;
};
static_assert(sizeof(NamePayload) == 16);

struct ComputeResolvePayload // [8] 40
{
    void* record;
    const void* description;
    void* constantBuffers;
    void* parameters;
    uint8_t preResolved;
    uint8_t pad[7];
};
static_assert(sizeof(ComputeResolvePayload) == 40);

struct WaitUploadPayload // [8] 16
{
    const void* counter;
    uint64_t unused;
};

} // namespace gfxthreaded
