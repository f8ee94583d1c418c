#pragma once
// The vertex attributes of one mesh: up to eight channels, each with its own component format and
// dimension, over up to four streams. This header holds the record and the layout rules that the
// device layer's batching reads; the mesh code fills and changes the record.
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

    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    bool IsBatchableLayout() const { return m_Batchable; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
};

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
