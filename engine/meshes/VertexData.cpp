#include "engine/meshes/VertexData.h"

namespace
{
constexpr uint8_t kFormatSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};
}

const ChannelFormat kDefaultChannelFormats[kShaderChannelCount] = {
    {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4},
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4},
};

uint32_t GetVertexChannelFormatSize(uint8_t format)
{
    return format < kChannelFormatCount ? kFormatSizes[format] : 0;
}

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

bool ComputeDynamicBatchable(const VertexData& data)
{
    for (int channel : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent})
    {
        const ChannelInfo& info = data.m_Channels[channel];
        if (info.dimension != 0 && info.format != kChannelFormatFloat)
            return false;
    }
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
        const ChannelFormat& format = (maskA & bit) ? meshFormats[channel] : defaultFormats[channel];
        layout[channel] = ChannelInfo{0, static_cast<uint8_t>(offset), format.format, format.dimension};
        offset += GetVertexChannelFormatSize(format.format) * format.dimension;
    }
    return offset;
}
