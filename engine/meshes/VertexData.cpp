/*
 * Lays out, stores and converts vertex data held as up to four streams of interleaved channels
 * inside one memory block. UpdateStreams is the centre: from channel masks and formats it derives
 * the offsets, strides and total size, and touches no vertex bytes. Resize and InitCopy call it
 * first, then allocate a block for the new layout and carry old vertices over, with
 * CopyVertexChannels converting between layouts where needed. ApplyStoredChannels rebuilds a
 * layout from stored channel descriptions, and CheckConsistency tells whether block and layout
 * agree. An ownership flag separates blocks this class frees from memory it only borrows.
 */
#include "engine/meshes/VertexData.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Logging.h"

namespace
{
// Bytes per component, indexed by channel format; a channel's size is this times its dimension.
constexpr uint8_t kFormatSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};
}

const ChannelFormat kDefaultChannelFormats[kShaderChannelCount] = {
    {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4},
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4},
};

// An unknown format yields 0, which makes a channel of that format take no space instead of
// reading past the table.
uint32_t GetVertexChannelFormatSize(uint8_t format)
{
    return format < kChannelFormatCount ? kFormatSizes[format] : 0;
}

// The view shares the data pointer without owning it, so it goes stale once the source resizes,
// clears or frees its block.
VertexDataView MakeVertexDataView(const VertexData& data)
{
    VertexDataView view;
    for (int i = 0; i < kShaderChannelCount; ++i)
        view.channels[i] = data.m_Channels[i];
    for (int i = 0; i < kMaxVertexStreams; ++i)
        view.streams[i] = data.m_Streams[i];
    view.data = data.m_Data;
    view.dataSize = data.m_DataSize;
    view.vertexCount = data.m_VertexCount;
    return view;
}

// Position, normal and tangent must be plain floats when present; an absent channel, with
// dimension 0, does not count against the mesh.
bool ComputeDynamicBatchable(const VertexData& data)
{
    for (int channel : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent})
    {
        const ChannelInfo& info = data.m_Channels[channel];
        if (info.dimension != 0 && info.format != kChannelFormatFloat)
            return false;
    }
    // The texture coordinates are judged by their sum, not set by set: one set of three 16-bit
    // floats gives 6 bytes and fails, two such sets give 12 and pass.
    uint32_t uvBytes = 0;
    for (int channel = kShaderChannelTexCoord0; channel <= kShaderChannelTexCoord3; ++channel)
        uvBytes += GetChannelSize(data.m_Channels[channel]);
    return uvBytes % 4 == 0;
}

void GetChannelFormats(const VertexData& data, ChannelFormat out[kShaderChannelCount])
{
    for (int i = 0; i < kShaderChannelCount; ++i)
        out[i] = {data.m_Channels[i].format, data.m_Channels[i].dimension};
}

// Packs the channels of both masks into one interleaved vertex in channel order and returns its
// size. Entries of channels in neither mask are reset, so the whole output array is defined.
uint32_t BuildChannelLayout(uint32_t maskA, const ChannelFormat meshFormats[kShaderChannelCount], uint32_t maskB,
                            const ChannelFormat defaultFormats[kShaderChannelCount], ChannelInfo layout[kShaderChannelCount])
{
    uint32_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        layout[channel] = ChannelInfo{};
        const uint32_t bit = ChannelBit(channel);
        if (((maskA | maskB) & bit) == 0)
            continue;
        // The mesh's own format wins when a channel is in both masks; the default only fills in
        // channels the mesh lacks.
        const ChannelFormat& format = (maskA & bit) ? meshFormats[channel] : defaultFormats[channel];
        layout[channel] = ChannelInfo{0, static_cast<uint8_t>(offset), format.format, format.dimension};
        offset += GetVertexChannelFormatSize(format.format) * format.dimension;
    }
    return offset;
}

const uint32_t kSingleStreamMasks[kMaxVertexStreams] = {0xFF, 0, 0, 0};
// Bits 0, 1 and 7 share the first stream and bits 2 to 6 the second. The two masks do not overlap,
// which UpdateStreams relies on.
const uint32_t kDeformableStreamMasks[kMaxVertexStreams] = {0x83, 0x7C, 0, 0};

namespace
{
constexpr uint32_t kSpareBytes = 16;
constexpr int32_t kBlockAlignment = 32;
// Leaves room for the spare bytes, so that size plus spare still fits in 32 bits.
constexpr uint64_t kMaxBlockSize = 0xFFFFFFFFull - kSpareBytes;
} // namespace

VertexData::~VertexData()
{
    DeallocateData();
}

// Points at the channel's value for vertex 0; later vertices follow at the stride of its stream,
// not at the channel's own size.
uint8_t* VertexData::GetChannelPointer(int channel) const
{
    if (m_Data == nullptr || !HasChannel(channel))
        return nullptr;
    const ChannelInfo& info = m_Channels[channel];
    return m_Data + m_Streams[info.stream].offset + info.offset;
}

void VertexData::Clear()
{
    DeallocateData();
    for (ChannelInfo& channel : m_Channels)
        channel = ChannelInfo{};
    for (VertexStreamInfo& stream : m_Streams)
        stream = VertexStreamInfo{};
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
    m_Batchable = true;
    m_StoredLayoutInvalid = false;
}

// Recomputes the whole layout for the wanted channels. The stream masks must be disjoint, since a
// channel named by two streams would count in both strides but keep only the later position. For 5
// vertices with 40 bytes in stream 0 and 8 in stream 1, stream 0 ends at 200, stream 1 starts at
// 208 and the data size is 248. The block itself is not moved here, so callers must bring it in
// line afterwards.
void VertexData::UpdateStreams(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask,
                               const uint32_t streamMasks[kMaxVertexStreams],
                               const ChannelFormat formats[kShaderChannelCount])
{
    // Adding is applied after removing, so a channel in both masks stays and takes its new format.
    const uint32_t wanted = (m_CurrentChannels & ~removeMask) | addMask;
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    uint64_t position = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        VertexStreamInfo& stream = m_Streams[s];
        stream = VertexStreamInfo{};
        // A wanted channel that no stream mask names is dropped from the layout.
        const uint32_t mask = streamMasks[s] & wanted & 0xFF;
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        uint8_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((mask & ChannelBit(c)) == 0)
                continue;
            ChannelInfo& info = m_Channels[c];
            info.stream = static_cast<uint8_t>(s);
            info.offset = stride;
            // Channels that were already there and are not being added keep their format and
            // dimension; only their stream and offset change.
            if (addMask & ChannelBit(c))
            {
                info.format = formats[c].format;
                info.dimension = formats[c].dimension;
            }
            stride = static_cast<uint8_t>(stride + GetChannelSize(info));
        }
        stream.channelMask = mask;
        stream.stride = stride;
        // Rounds the start of each used stream up to a multiple of 16, for example 200 to 208. The
        // sum is kept in 64 bits so that large counts cannot wrap.
        const uint64_t offset = (position + 15) & ~uint64_t{15};
        stream.offset = offset > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(offset);
        position = offset + uint64_t{stride} * vertexCount;
        m_VertexSize += stride;
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((m_CurrentChannels & ChannelBit(c)) == 0)
            m_Channels[c] = ChannelInfo{};
    }
    // A size beyond 32 bits is held as the largest value; Resize and the readers refuse it.
    m_DataSize = position > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(position);
    m_Batchable = ComputeDynamicBatchable(*this);
}

// Repeats the size sum of UpdateStreams from the strides and vertex count, but without the 32-bit
// cap, so callers can see the true size. No padding is added after the last stream.
uint64_t VertexData::ComputeLayoutDataSize() const
{
    uint64_t end = 0;
    uint64_t position = 0;
    for (const VertexStreamInfo& stream : m_Streams)
    {
        if (stream.channelMask == 0)
            continue;
        const uint64_t offset = (position + 15) & ~uint64_t{15};
        position = offset + uint64_t{stream.stride} * m_VertexCount;
        end = position;
    }
    return end;
}

// Returns a block with zeroed spare bytes after the data, or null when the size is over the limit
// or memory runs out. With zeroed false the vertex bytes themselves are uninitialised, and the
// caller has to fill them.
uint8_t* VertexData::AllocateData(uint64_t size, bool zeroed)
{
    if (size > kMaxBlockSize)
        return nullptr;
    if (zeroed)
        return static_cast<uint8_t*>(LabeledAllocateZeroed(1, size + kSpareBytes, kBlockAlignment, kMemVertexData,
                                                           kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    uint8_t* block = static_cast<uint8_t*>(LabeledAllocate(size + kSpareBytes, kBlockAlignment, kMemVertexData,
                                                           kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (block != nullptr)
        std::memset(block + size, 0, kSpareBytes);
    return block;
}

// Frees the block only if it is owned; borrowed memory is merely forgotten. The layout and counts
// are left as they are.
void VertexData::DeallocateData()
{
    if (m_Data != nullptr && m_OwnsData)
        LabeledFree(m_Data, kMemVertexData);
    m_Data = nullptr;
    m_OwnsData = false;
}

// Takes ownership of a block that must come from the same allocator label. The old block is
// released first, so anything needed from it must be copied out before this call.
void VertexData::AdoptData(uint8_t* data)
{
    DeallocateData();
    m_Data = data;
    m_OwnsData = data != nullptr;
}

// Changes the count and channels while keeping the vertices that fit. An unchanged layout is
// reallocated in place; otherwise a new block is filled from the old one. On failure the result is
// false and the data is gone, though the new layout and count remain, so callers must test the
// result.
bool VertexData::Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask,
                        const uint32_t streamMasks[kMaxVertexStreams], const ChannelFormat formats[kShaderChannelCount])
{
    // UpdateStreams overwrites the layout in place, yet the old one is still needed to compare and
    // to find the old vertices in the block.
    ChannelInfo oldChannels[kShaderChannelCount];
    VertexStreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;

    UpdateStreams(vertexCount, addMask, removeMask, streamMasks, formats);
    // An empty mesh keeps its new channel layout but has no block, and that counts as success.
    if (vertexCount == 0)
    {
        DeallocateData();
        return true;
    }
    const uint64_t newSize = ComputeLayoutDataSize();
    if (newSize > kMaxBlockSize)
    {
        TORVO_ERROR("Vertex data is too large to allocate");
        DeallocateData();
        return false;
    }

    // The in-place path is only right if every channel and stream keeps its place, because
    // reallocation preserves bytes and not their meaning.
    bool sameLayout = std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0;
    for (int s = 0; s < kMaxVertexStreams && sameLayout; ++s)
    {
        sameLayout = oldStreams[s].channelMask == m_Streams[s].channelMask &&
                     oldStreams[s].offset == m_Streams[s].offset && oldStreams[s].stride == m_Streams[s].stride;
    }
    // Streams after the first move when the count changes, so an unchanged layout has one stream at most.
    if (m_Data != nullptr && m_OwnsData && sameLayout)
    {
        void* grown = LabeledReallocate(m_Data, newSize + kSpareBytes, kBlockAlignment, kMemVertexData,
                                        kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
        if (grown == nullptr)
        {
            DeallocateData();
            return false;
        }
        m_Data = static_cast<uint8_t*>(grown);
        // Clears the new vertices and the spare bytes together. Growing a 12-byte vertex from 10
        // to 20 clears from byte 120 to 256, which is 240 bytes of data plus 16 spare.
        if (newSize > oldSize)
            std::memset(m_Data + oldSize, 0, static_cast<size_t>(newSize - oldSize) + kSpareBytes);
        else
            std::memset(m_Data + newSize, 0, kSpareBytes);
        return true;
    }

    uint8_t* block = AllocateData(newSize);
    if (block == nullptr)
    {
        DeallocateData();
        return false;
    }
    if (m_Data != nullptr)
    {
        // Only vertices present in both sizes, and channels present in both layouts, can be
        // carried over.
        const uint32_t count = vertexCount < oldCount ? vertexCount : oldCount;
        CopyVertexChannels(count, oldMask & m_CurrentChannels, oldStreams, oldChannels, m_Data, m_Streams,
                           m_Channels, block);
    }
    // This comes after the copy because adopting the new block frees the old one. Data that was
    // borrowed before is owned from here on.
    AdoptData(block);
    return true;
}

// Rebuilds this object with the chosen channels of the source, keeping the source's streams and
// formats. Channels the source lacks are ignored, since its stream masks do not name them. The
// source must be a different object, because Clear runs before it is read.
void VertexData::InitCopy(const VertexData& source, uint32_t channelMask)
{
    Clear();
    uint32_t streamMasks[kMaxVertexStreams];
    ChannelFormat formats[kShaderChannelCount];
    source.GetStreamChannelMasks(streamMasks);
    source.GetChannelFormats(formats);
    UpdateStreams(source.m_VertexCount, channelMask, 0, streamMasks, formats);
    const uint64_t size = ComputeLayoutDataSize();
    uint8_t* block = AllocateData(size);
    if (block == nullptr)
    {
        TORVO_ERROR("Vertex data is too large to allocate");
        Clear();
        return;
    }
    AdoptData(block);
    if (source.m_Data == nullptr)
        return;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyVertexChannels(m_VertexCount, channelMask & m_CurrentChannels, source.m_Streams, source.m_Channels,
                           source.m_Data, m_Streams, m_Channels, m_Data);
}

// Wraps caller memory as one tightly packed channel in stream 0, without copying. The caller must
// keep the memory alive while it is in use here and free it afterwards.
void VertexData::InitSingleChannel(void* data, uint32_t vertexCount, int channel, ChannelFormat format)
{
    Clear();
    const uint32_t stride = GetVertexChannelFormatSize(format.format) * format.dimension;
    m_Channels[channel] = ChannelInfo{0, 0, format.format, format.dimension};
    m_Streams[0] = VertexStreamInfo{ChannelBit(channel), 0, static_cast<uint8_t>(stride)};
    m_CurrentChannels = ChannelBit(channel);
    m_VertexCount = vertexCount;
    m_VertexSize = stride;
    m_DataSize = static_cast<uint32_t>(uint64_t{stride} * vertexCount);
    m_Data = static_cast<uint8_t*>(data);
    m_OwnsData = false;
    m_Batchable = ComputeDynamicBatchable(*this);
}

// Copies into the existing layout and converts formats where they differ. The count is not
// clamped, so it must not exceed the vertices of either side.
void VertexData::CopyChannelsFrom(uint32_t vertexCount, uint32_t channelMask, const VertexData& source)
{
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    const uint32_t mask = channelMask & m_CurrentChannels & source.m_CurrentChannels;
    CopyVertexChannels(vertexCount, mask, source.m_Streams, source.m_Channels, source.m_Data, m_Streams, m_Channels,
                       m_Data);
}

// Fills a range of vertices in the channels that are both asked for and present. The range must
// lie within the vertex count, as it is not checked.
void VertexData::SetDefaultChannelValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    if (m_Data == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & m_CurrentChannels & ChannelBit(c)) == 0)
            continue;
        const ChannelInfo& info = m_Channels[c];
        const VertexStreamInfo& stream = m_Streams[info.stream];
        const uint32_t size = GetChannelSize(info);
        // Colours default to every byte 0xFF, which is opaque white in the one-byte colour format;
        // other channels default to zero.
        const uint8_t value = c == kShaderChannelColor ? 0xFF : 0;
        uint8_t* p = m_Data + stream.offset + info.offset + uint64_t{stream.stride} * firstVertex;
        for (uint32_t v = 0; v < vertexCount; ++v, p += stream.stride)
            std::memset(p, value, size);
    }
}

void VertexData::SwapEndianness()
{
    // A block smaller than its layout (a damaged file, refused later by the load check) is left alone
    // rather than swapped past its end.
    if (m_Data == nullptr || CheckConsistency() != nullptr)
        return;
    for (const VertexStreamInfo& stream : m_Streams)
    {
        if (stream.channelMask == 0)
            continue;
        uint8_t* vertex = m_Data + stream.offset;
        for (uint32_t v = 0; v < m_VertexCount; ++v, vertex += stream.stride)
        {
            // Walks the channels in ascending order by their sizes, which matches the order in
            // which UpdateStreams packs each stream.
            uint8_t* p = vertex;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if ((stream.channelMask & ChannelBit(c)) == 0)
                    continue;
                const ChannelInfo& info = m_Channels[c];
                const uint32_t componentSize = GetVertexChannelFormatSize(info.format);
                // Only the float formats have their bytes reversed; components of other formats
                // are stepped over unchanged.
                if (info.format == kChannelFormatFloat || info.format == kChannelFormatFloat16)
                {
                    for (uint32_t k = 0; k < info.dimension; ++k)
                    {
                        uint8_t* component = p + k * componentSize;
                        for (uint32_t a = 0, b = componentSize - 1; a < b; ++a, --b)
                            std::swap(component[a], component[b]);
                    }
                }
                p += componentSize * info.dimension;
            }
        }
    }
}

// Packs each channel into 16 bits, the format in the low byte and the dimension in the high byte.
void VertexData::GetChannelFormats(uint16_t out[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = static_cast<uint16_t>(m_Channels[c].format | (m_Channels[c].dimension << 8));
}

void VertexData::GetChannelFormats(ChannelFormat out[kShaderChannelCount]) const
{
    ::GetChannelFormats(*this, out);
}

void VertexData::GetStreamChannelMasks(uint32_t out[kMaxVertexStreams]) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        out[s] = m_Streams[s].channelMask;
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_Batchable, other.m_Batchable);
    // Ownership has to travel with the pointer; otherwise one side would free borrowed memory and
    // the other would leak its block.
    std::swap(m_OwnsData, other.m_OwnsData);
}

// Widens a 16-bit float by rebuilding its bits. Every half value has an exact float, so nothing is
// rounded.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    const uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // Denormal: the magnitude bits placed in a float of exponent -14 (2^-14 * (1 + m/1024)) less 2^-14.
        float magnitude;
        // For mantissa 1 this gives 2^-14 * (1 + 1/1024), and subtracting 2^-14 leaves 2^-24, the
        // smallest half value.
        const uint32_t withImplicit = (113u << 23) | (mantissa << 13);
        std::memcpy(&magnitude, &withImplicit, 4);
        magnitude -= 6.103515625e-05f;
        std::memcpy(&bits, &magnitude, 4);
        bits |= sign;
    }
    float result;
    std::memcpy(&result, &bits, 4);
    return result;
}

namespace
{
// Reads one component as a float. The bytes go through memcpy because a component may sit at an
// address not aligned for its type.
float ReadComponent(const uint8_t* p, uint8_t format)
{
    switch (format)
    {
    case kChannelFormatFloat: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case kChannelFormatFloat16: {
        uint16_t h;
        std::memcpy(&h, p, 2);
        return HalfToFloat(h);
    }
    case kChannelFormatColor: return static_cast<float>(*p) / 255.0f;
    // Scales a signed byte by about 1/127, so 127 reads as about 1 and -128 lands slightly below
    // -1.
    default: return static_cast<float>(static_cast<int8_t>(*p)) * 0.007874016f;
    }
}

// Writes one component from a float, clamping to 0..1 for colours and -1..1 for signed bytes.
// There is no 16-bit float branch, so ConversionSupported must turn that target away first.
void WriteComponent(uint8_t* p, uint8_t format, float v)
{
    if (format == kChannelFormatFloat)
        std::memcpy(p, &v, 4);
    else if (format == kChannelFormatColor)
        *p = v < 0.0f ? 0 : v > 1.0f ? 255 : static_cast<uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
    else
    {
        if (v < -1.0f)
            v = -1.0f;
        if (v > 1.0f)
        {
            *p = 127;
            return;
        }
        // floor(v x 127 + 0.5); stepping a negative value down by 0.99999994 before truncating would
        // round -63 - 0.99999994 to -64 in floats, so the floor is taken directly.
        *p = static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>(std::floor(v * 127.0f + 0.5f))));
    }
}

// Accepts only pairs with float on one side. Equal formats also return false, since
// CopyVertexChannels handles them as plain byte copies beforehand.
bool ConversionSupported(uint8_t from, uint8_t to)
{
    if (to == kChannelFormatFloat)
        return from == kChannelFormatFloat16 || from == kChannelFormatColor || from == kChannelFormatByte;
    if (from == kChannelFormatFloat)
        return to == kChannelFormatColor || to == kChannelFormatByte;
    return false;
}
} // namespace

namespace
{
// One element size known at compile time: the memcpy becomes a few moves and the loop a handful of
// instructions per vertex.
template <size_t N>
void CopyStridedFixed(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, uint32_t count)
{
    for (uint32_t v = 0; v < count; ++v, dst += dstStride, src += srcStride)
        std::memcpy(dst, src, N);
}
} // namespace

// Copies one element per vertex between two strided buffers, which must not overlap because memcpy
// is used. Common element sizes get a fixed-size loop; others take the general one.
void CopyStridedElements(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, uint32_t elementBytes,
                         uint32_t count)
{
    if (count == 0 || elementBytes == 0)
        return;
    // Both sides tightly packed: the elements are one contiguous run of bytes.
    if (dstStride == elementBytes && srcStride == elementBytes)
    {
        std::memcpy(dst, src, size_t{count} * elementBytes);
        return;
    }
    switch (elementBytes)
    {
    case 4: CopyStridedFixed<4>(dst, dstStride, src, srcStride, count); return;
    case 8: CopyStridedFixed<8>(dst, dstStride, src, srcStride, count); return;
    case 12: CopyStridedFixed<12>(dst, dstStride, src, srcStride, count); return;
    case 16: CopyStridedFixed<16>(dst, dstStride, src, srcStride, count); return;
    default:
        for (uint32_t v = 0; v < count; ++v, dst += dstStride, src += srcStride)
            std::memcpy(dst, src, elementBytes);
    }
}

// Moves the masked channels from one layout to another, channel by channel. Equal formats are
// copied as bytes, differing ones are converted component by component through float. A channel
// with dimension 0 on either side is skipped and its destination bytes stay untouched.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexStreamInfo* sourceStreams,
                        const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                        const VertexStreamInfo* destStreams, const ChannelInfo* destChannels, uint8_t* destData)
{
    // Bits rise with the channel index, so the loop can stop once the bit is larger than the mask.
    for (int c = 0; c < kShaderChannelCount && ChannelBit(c) <= channelMask; ++c)
    {
        if ((channelMask & ChannelBit(c)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = destChannels[c];
        if (from.dimension == 0 || to.dimension == 0)
            continue;
        // Masking with 3 keeps the stream index inside the four-entry stream array.
        const VertexStreamInfo& fromStream = sourceStreams[from.stream & 3];
        const VertexStreamInfo& toStream = destStreams[to.stream & 3];
        const uint8_t* src = sourceData + fromStream.offset + from.offset;
        uint8_t* dst = destData + toStream.offset + to.offset;
        const uint32_t srcBytes = GetChannelSize(from);
        const uint32_t dstBytes = GetChannelSize(to);
        if (from.format == to.format)
        {
            const uint32_t copy = srcBytes < dstBytes ? srcBytes : dstBytes;
            // The destination is no wider than the source, so extra source components are dropped:
            // four floats into two copies 8 of 16 bytes per vertex.
            if (dstBytes == copy)
            {
                CopyStridedElements(dst, toStream.stride, src, fromStream.stride, copy, vertexCount);
                continue;
            }
            // A wider destination: each element is copied and its extra components cleared.
            for (uint32_t v = 0; v < vertexCount; ++v, src += fromStream.stride, dst += toStream.stride)
            {
                std::memcpy(dst, src, copy);
                if (dstBytes > copy)
                    std::memset(dst + copy, 0, dstBytes - copy);
            }
            continue;
        }
        // An unsupported pair is logged and leaves that destination channel as it was; the
        // remaining channels are still copied.
        if (!ConversionSupported(from.format, to.format))
        {
            TORVO_ERROR("Unsupported conversion of vertex formats");
            continue;
        }
        const uint32_t fromSize = GetVertexChannelFormatSize(from.format);
        const uint32_t toSize = GetVertexChannelFormatSize(to.format);
        const uint32_t shared = from.dimension < to.dimension ? from.dimension : to.dimension;
        for (uint32_t v = 0; v < vertexCount; ++v, src += fromStream.stride, dst += toStream.stride)
        {
            for (uint32_t k = 0; k < shared; ++k)
                WriteComponent(dst + k * toSize, to.format, ReadComponent(src + k * fromSize, from.format));
            // Components the source lacks become 0, except the fourth of a position, which becomes
            // 1 so that it still acts as a point in homogeneous coordinates.
            for (uint32_t k = shared; k < to.dimension; ++k)
                WriteComponent(dst + k * toSize, to.format, k == 3 && c == kShaderChannelVertex ? 1.0f : 0.0f);
        }
    }
}

// Sums the masked channels in order. Three floats, three floats and two floats give offsets 0, 12
// and 24 and a size of 32. Offsets may be null, and entries of unmasked channels are not written.
uint32_t CalculateInterleavedVertexSize(uint32_t channelMask, const ChannelFormat formats[kShaderChannelCount],
                                        uint32_t* offsets)
{
    uint32_t size = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & ChannelBit(c)) == 0)
            continue;
        if (offsets != nullptr)
            offsets[c] = size;
        size += GetVertexChannelFormatSize(formats[c].format) * formats[c].dimension;
    }
    return size;
}

uint32_t BuildSingleStreamChannels(uint32_t channelMask, const ChannelFormat formats[kShaderChannelCount],
                                   ChannelInfo out[kShaderChannelCount])
{
    // With an empty second mask the second format table is never read, so passing the same one is
    // harmless.
    return BuildSingleStreamChannelsMerged(channelMask, formats, 0, formats, out);
}

// Places both sets in stream 0, with formatsA winning for shared channels. Unlike
// BuildChannelLayout, it leaves entries of absent channels as the caller had them, so the caller
// should initialise the array.
uint32_t BuildSingleStreamChannelsMerged(uint32_t maskA, const ChannelFormat formatsA[kShaderChannelCount],
                                         uint32_t maskB, const ChannelFormat formatsB[kShaderChannelCount],
                                         ChannelInfo out[kShaderChannelCount])
{
    uint32_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t bit = ChannelBit(c);
        if (((maskA | maskB) & bit) == 0)
            continue;
        const ChannelFormat& format = (maskA & bit) ? formatsA[c] : formatsB[c];
        out[c] = ChannelInfo{0, static_cast<uint8_t>(offset), format.format, format.dimension};
        offset += GetVertexChannelFormatSize(format.format) * format.dimension;
    }
    return offset;
}

// Returns null when layout and block agree, otherwise a message for the first mismatch found.
const char* VertexData::CheckConsistency() const
{
    if (m_StoredLayoutInvalid)
        return "a vertex channel names a stream, format or dimension out of range";
    // The layout size is computed in 64 bits, so a data size capped at the 32-bit maximum also
    // fails here when the true size is larger.
    if (uint64_t{m_DataSize} < ComputeLayoutDataSize())
        return "the vertex data is smaller than its layout";
    if (m_DataSize != 0 && m_Data == nullptr)
        return "the vertex data is missing";
    return nullptr;
}

// Accepts three stored forms: no channel entries, just a mask; six entries; or the full current
// set. They are brought to the current channel order, checked, and laid out again by
// UpdateStreams, which recomputes offsets and strides and ignores the stored offsets. The vertex
// count must already be set. The result is false only for an unknown entry count; entries out of
// range are recorded for CheckConsistency instead.
bool VertexData::ApplyStoredChannels(const ChannelInfo* stored, uint32_t storedCount)
{
    ChannelInfo channels[kShaderChannelCount] = {};
    bool known = true;
    m_StoredLayoutInvalid = false;
    // The older mask has its sixth channel at bit 5, which moves to bit 7 while the low five bits
    // stay: 0x23 becomes 0x83.
    if (storedCount == 0)
        m_CurrentChannels = (m_CurrentChannels & 0x1F) | ((m_CurrentChannels & 0x20) << 2);
    else if (storedCount == 6)
    {
        for (int c = 0; c < 5; ++c)
            channels[c] = stored[c];
        // The sixth entry is the tangent, so the later texture coordinate slots stay empty.
        channels[kShaderChannelTangent] = stored[5];
        // A colour-format entry is taken as four one-byte components, whatever dimension was
        // stored with it.
        if (channels[kShaderChannelColor].format == kChannelFormatColor)
            channels[kShaderChannelColor].dimension = 4;
    }
    else if (storedCount == kShaderChannelCount)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
            channels[c] = stored[c];
    }
    else
    {
        TORVO_ERROR("Unknown shader channel count");
        m_CurrentChannels = 0;
        known = false;
    }

    uint32_t streamMasks[kMaxVertexStreams] = {};
    ChannelFormat formats[kShaderChannelCount] = {};
    uint32_t present = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = channels[c];
        if (info.dimension == 0)
            continue;
        // The stream index is used on streamMasks just below, so a bad entry must be skipped
        // before that; the flag makes CheckConsistency reject the data.
        if (info.stream >= kMaxVertexStreams || info.format >= kChannelFormatCount || info.dimension > 4)
        {
            m_StoredLayoutInvalid = true;
            continue;
        }
        streamMasks[info.stream] |= ChannelBit(c);
        formats[c] = {info.format, info.dimension};
        present |= ChannelBit(c);
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
        m_Channels[c] = channels[c];
    // Passing ~present as the remove mask drops channels left over from an earlier layout, so only
    // the accepted entries survive.
    if (present != 0)
        UpdateStreams(m_VertexCount, present, ~present, streamMasks, formats);
    else
    {
        // Without usable entries the mask alone decides: its channels go into one stream with
        // default formats. After an unknown entry count the mask is 0 and the layout ends up
        // empty.
        const uint32_t wanted = m_CurrentChannels;
        UpdateStreams(m_VertexCount, wanted, ~wanted, kSingleStreamMasks, kDefaultChannelFormats);
    }
    return known;
}
