#include "engine/gfxdevices/metal/MetalConstantBufferRing.h"

#include <cstdio>
#include <cstring>

#include "engine/gfxdevices/metal/MetalFrames.h"

MetalConstantBufferRing::MetalConstantBufferRing(mtl::Device* device) : m_Device(device)
{
    Acquire();
}

MetalConstantBufferRing::~MetalConstantBufferRing()
{
    for (mtl::Buffer*& buffer : m_Buffers)
    {
        if (buffer != nullptr)
            buffer->release();
        buffer = nullptr;
    }
}

void MetalConstantBufferRing::NextFrame()
{
    m_Index = (m_Index + 1) % kBufferCount;
    Acquire();
    // Every stage starts at its block's start again.
    m_Cursor &= ~(uint64_t(~kSizeMask & ~kCopyPending) << 32);
}

void MetalConstantBufferRing::Acquire()
{
    mtl::Buffer*& buffer = m_Buffers[m_Index];
    const uint32_t frame = GetMetalFrameNumber();
    if (buffer == nullptr || GetMetalCompletedFrameNumber() < m_FrameStamps[m_Index])
    {
        // The GPU may still read this one: a new buffer takes its place; command buffers that use the old
        // one hold it until they complete.
        mtl::Buffer* fresh = m_Device != nullptr ? m_Device->newBufferWithLength(kBufferSize, 0) : nullptr;
        if (fresh != nullptr)
        {
            char label[32];
            std::snprintf(label, sizeof(label), "ConstBuffer_%u", frame);
            fresh->setLabel(label);
            ++m_Created;
        }
        if (buffer != nullptr)
            buffer->release();
        buffer = fresh;
    }
    m_FrameStamps[m_Index] = frame;
    m_Contents = buffer != nullptr ? static_cast<uint8_t*>(buffer->contents()) : nullptr;
    // Offset 0, the size and stage places kept, no copy pending.
    m_Cursor &= ~(uint64_t(kCopyPending) << 32 | 0xffffffffu);
}

void MetalConstantBufferRing::Bind(uint32_t stage, mtl::RenderCommandEncoder* encoder)
{
    if (encoder == nullptr)
        return;
    if ((m_Cursor >> 32 & kCopyPending) != 0)
        MakePendingCopy();
    if (stage == 1)
        encoder->setVertexBuffer(CurrentBuffer(), WriteOffset() + StageOffset(1), 0);
    else
        encoder->setFragmentBuffer(CurrentBuffer(), WriteOffset() + StageOffset(2), 0);
}

void MetalConstantBufferRing::CopyForwardIntoFreshBuffer()
{
    // The source is taken before the new buffer replaces the current one, and the old buffer stays alive
    // through the copy (and through every command buffer that bound it).
    const mtl::Ref<mtl::Buffer> source(CurrentBuffer());
    const uint8_t* from = m_Contents + WriteOffset();
    Acquire();
    if (m_Contents != nullptr)
        std::memcpy(m_Contents, from, DrawSize());
}

void MetalConstantBufferRing::MakePendingCopy()
{
    const uint32_t size = DrawSize();
    const uint32_t from = uint32_t(m_Cursor);
    std::memcpy(m_Contents + from + size, m_Contents + from, size);
    m_Cursor = (m_Cursor & ~(uint64_t(kCopyPending) << 32 | 0xffffffffu)) | uint32_t(from + size);
}
