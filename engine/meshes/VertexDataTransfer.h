#pragma once
// The serialized form of VertexData for every transfer kind: the channel mask, the vertex count, the
// eight channels and the block as typeless bytes. Stream offsets and strides are never stored; every
// read recomputes them from the channels, and a stored byte count that the data cannot hold reads as 0.
#include "engine/meshes/VertexData.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/TransferFunctions.h"

// One stored channel.
struct StoredChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;

    static const char* GetTypeString() { return "ChannelInfo"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(stream);
        TRANSFER(offset);
        TRANSFER(format);
        TRANSFER(dimension);
    }
};

template <class TransferFunction> void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels");
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    dynamic_array<StoredChannelInfo> channels(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        channels.resize_initialized(kShaderChannelCount);
        for (int c = 0; c < kShaderChannelCount; ++c)
            channels[c] = {m_Channels[c].stream, m_Channels[c].offset, m_Channels[c].format, m_Channels[c].dimension};
    }
    transfer.Transfer(channels, "m_Channels");
    if constexpr (TransferFunction::IsReading())
    {
        ChannelInfo stored[kShaderChannelCount] = {};
        const uint32_t count = static_cast<uint32_t>(channels.size());
        for (uint32_t c = 0; c < count && c < kShaderChannelCount; ++c)
            stored[c] = {channels[c].stream, channels[c].offset, channels[c].format, channels[c].dimension};
        ApplyStoredChannels(stored, count);
    }

    uint32_t byteSize = m_Data != nullptr ? m_DataSize : 0;
    transfer.TransferTypeless(&byteSize, "m_DataSize", kNoTransferFlags);
    if constexpr (TransferFunction::IsReading())
    {
        if (TransferFunction::IsSafeBinaryReader() && !transfer.DidReadLastProperty())
            return; // the stored data has no block: the old one stays
        DeallocateData();
        m_DataSize = byteSize;
        // The stored count was checked against the bytes left, so the read fills the whole block.
        uint8_t* block = AllocateData(byteSize, false);
        if (block == nullptr)
        {
            m_DataSize = 0;
            transfer.TransferTypelessData(byteSize, nullptr);
            return;
        }
        AdoptData(block);
        transfer.TransferTypelessData(byteSize, m_Data);
    }
    else
        transfer.TransferTypelessData(byteSize, m_Data);
}
