#pragma once
// The vertex attributes of one mesh: up to eight channels, each with its own component format and
// dimension, over up to four streams. This header holds the record and the layout rules that the
// device layer's batching reads; the mesh code fills and changes the record.
#include <cstddef>
#include <cstdint>

#include "engine/gfx/GfxDeviceTypes.h"

constexpr uint32_t ChannelBit(int channel)
{
    return 1u << channel;
}

// Bytes of one component of a VertexChannelFormat (4, 2, 1, 1, 4); an unknown format counts 0 bytes.
uint32_t GetVertexChannelFormatSize(uint8_t format);

inline uint32_t GetChannelSize(const ChannelInfo& info)
{
    return GetVertexChannelFormatSize(info.format) * info.dimension;
}

struct VertexStreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint8_t stride = 0;
};

// The (format, dimension) of one channel.
struct ChannelFormat
{
    uint8_t format = 0;
    uint8_t dimension = 0;
};


// Position and normal 3 x float, colour 4 x unsigned byte, texture coordinates 2 x float, tangent 4 x float.
extern const ChannelFormat kDefaultChannelFormats[kShaderChannelCount];

// Stream masks for VertexData::UpdateStreams: every channel in stream 0, and the split of skinned and
// blend-shape meshes (position, normal and tangent in stream 0, colour and texture coordinates in stream 1).
extern const uint32_t kSingleStreamMasks[kMaxVertexStreams];
extern const uint32_t kDeformableStreamMasks[kMaxVertexStreams];

struct VertexData
{
    ChannelInfo m_Channels[kShaderChannelCount];
    VertexStreamInfo m_Streams[kMaxVertexStreams];
    uint64_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
    // ComputeDynamicBatchable of the current layout; the layout setters keep it up to date.
    bool m_Batchable = true;
    // Whether m_Data is a block this record allocated and frees; a block set from outside (a caller's
    // array described by InitSingleChannel, or bytes a test points at) is left alone.
    bool m_OwnsData = false;

    VertexData() = default;
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    bool IsBatchableLayout() const { return m_Batchable; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    bool HasChannel(int channel) const { return (m_CurrentChannels & ChannelBit(channel)) != 0; }
    uint32_t GetStride(int stream) const { return m_Streams[stream].stride; }
    // Address of the channel in the first vertex, or null when absent or there is no block.
    uint8_t* GetChannelPointer(int channel) const;
    uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }

    // Frees the block and zeroes every field; the layout counts as batchable.
    void Clear();
    // Recomputes channels, streams, mask, count, vertex size, data size and the batchable flag from the
    // wanted channels ((current & ~remove) | add) and the stream masks; the block is not touched. Channels
    // of the add mask take their format from the table, the others keep theirs.
    void UpdateStreams(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask,
                       const uint32_t streamMasks[kMaxVertexStreams],
                       const ChannelFormat formats[kShaderChannelCount]);
    // The end of the last stream the layout computes, in 64 bits (m_DataSize holds it in 32).
    uint64_t ComputeLayoutDataSize() const;
    // A new zero-filled block of size + 16 bytes, 32-byte aligned (null when the size cannot be held).
    // Unzeroed, only the 16 spare bytes are cleared: for a reader that fills the first size bytes.
    static uint8_t* AllocateData(uint64_t size, bool zeroed = true);
    void DeallocateData();
    // New layout keeping the contents of the channels in both layouts for min(old, new) vertices.
    // Returns false (the record then has no block) when the layout's size is beyond 32 bits.
    bool Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask,
                const uint32_t streamMasks[kMaxVertexStreams], const ChannelFormat formats[kShaderChannelCount]);
    // This record as a copy of the source restricted to the mask.
    void InitCopy(const VertexData& source, uint32_t channelMask);
    // Describes a caller's packed array as a one-channel record in stream 0; the block is not owned.
    void InitSingleChannel(void* data, uint32_t vertexCount, int channel, ChannelFormat format);
    // Copies (and converts) the masked channels of the first count vertices from the source.
    void CopyChannelsFrom(uint32_t vertexCount, uint32_t channelMask, const VertexData& source);
    // Sets the bytes of the masked channels of those vertices to 0xFF for colour and 0 for the others.
    void SetDefaultChannelValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
    // Byte-swaps every Float32 and Float16 component; the other formats keep their byte order.
    void SwapEndianness();
    // The eight (format, dimension) pairs, format in the low byte and dimension in the high byte.
    void GetChannelFormats(uint16_t out[kShaderChannelCount]) const;
    void GetChannelFormats(ChannelFormat out[kShaderChannelCount]) const;
    void GetStreamChannelMasks(uint32_t out[kMaxVertexStreams]) const;
    void Swap(VertexData& other);
    // Adopts a block allocated with AllocateData (freeing the current one).
    void AdoptData(uint8_t* data);

    // Set by a read whose stored channels named a stream above 3, a format above 4 or a dimension above
    // 4 (such channels are dropped); the mesh's load check refuses the data then.
    bool m_StoredLayoutInvalid = false;
    // Null when the record can be used as it stands, else what is wrong with it: a bad stored layout, or
    // a block smaller than the layout computes (counts times strides in 64 bits).
    const char* CheckConsistency() const;

    // The serialized fields (VertexDataTransfer.h defines it for every transfer kind).
    static const char* GetTypeString() { return "VertexData"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // The layout step of every read: maps 0 or 6 stored channels, drops invalid ones, recomputes the
    // streams from the stored placement. Returns false for an unknown stored channel count.
    bool ApplyStoredChannels(const ChannelInfo* stored, uint32_t storedCount);
};

// Copies the masked channels of count vertices between two layouts, converting formats where they
// differ. An unsupported pair reports "Unsupported conversion of vertex formats" and skips that channel.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexStreamInfo* sourceStreams,
                        const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                        const VertexStreamInfo* destStreams, const ChannelInfo* destChannels, uint8_t* destData);

// Copies count elements of elementBytes from src to dst, each side stepping by its own stride (the
// buffers do not overlap). Tightly packed sides take one memcpy.
void CopyStridedElements(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, uint32_t elementBytes,
                         uint32_t count);

// Size of one vertex holding the masked channels interleaved in channel order; writes each masked
// channel's offset when offsets is given.
uint32_t CalculateInterleavedVertexSize(uint32_t channelMask, const ChannelFormat formats[kShaderChannelCount],
                                        uint32_t* offsets = nullptr);
// Stream 0, running offset, format and dimension for each masked channel (others untouched); the stride.
uint32_t BuildSingleStreamChannels(uint32_t channelMask, const ChannelFormat formats[kShaderChannelCount],
                                   ChannelInfo out[kShaderChannelCount]);
// As BuildSingleStreamChannels over a | b, a channel of a taking a's format, else b's.
uint32_t BuildSingleStreamChannelsMerged(uint32_t maskA, const ChannelFormat formatsA[kShaderChannelCount],
                                         uint32_t maskB, const ChannelFormat formatsB[kShaderChannelCount],
                                         ChannelInfo out[kShaderChannelCount]);

// IEEE half to single, exact (denormals included).
float HalfToFloat(uint16_t half);

// The copy of a mesh's vertex layout and bytes that the device reads when it merges the mesh into a
// dynamic batch.
struct VertexDataView
{
    ChannelInfo channels[kShaderChannelCount];
    VertexStreamInfo streams[kMaxVertexStreams];
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    uint32_t vertexCount = 0;
};

VertexDataView MakeVertexDataView(const VertexData& data);

// A layout can join a dynamic batch when position, normal and tangent are absent or 32-bit floats and the
// texture coordinates together take a multiple of 4 bytes a vertex (the colour channel is not looked at).
bool ComputeDynamicBatchable(const VertexData& data);

void GetChannelFormats(const VertexData& data, ChannelFormat out[kShaderChannelCount]);

// Lays out the channels of a | b in channel order in one stream without gaps: channels of a take the
// mesh's format and dimension, the others the defaults. Returns the stride (0 for an empty mask).
uint32_t BuildChannelLayout(uint32_t maskA, const ChannelFormat meshFormats[kShaderChannelCount], uint32_t maskB,
                            const ChannelFormat defaultFormats[kShaderChannelCount], ChannelInfo layout[kShaderChannelCount]);
