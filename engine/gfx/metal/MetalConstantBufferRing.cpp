/*
 * Hands out blocks of constant memory for draws from a ring of shared Metal buffers. A draw runs
 * BeginDraw, Reserve for its stages and Commit, then its data is written and bound; CopyForward
 * starts a further draw from the same constants. These steps share the write offset, the draw size
 * and the stage offsets, so Commit has to come before any write: it may move the block to another
 * buffer.
 */
#include "engine/gfx/metal/MetalConstantBufferRing.h"

#include <cstdio>
#include <cstring>

#include "engine/gfx/metal/MetalFrames.h"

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
    std::memset(m_StageOffsets, 0, sizeof(m_StageOffsets));
}

// Restamps the slot and rewinds the write offset as well. Within one unfinished frame the stamp is
// that frame's own, so a second call finds the buffer busy and replaces it, which Commit and
// CopyForward rely on when a block does not fit.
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
    m_WriteOffset = 0;
}

void MetalConstantBufferRing::BeginDraw()
{
    m_WriteOffset += m_DrawSize;
    m_DrawSize = 0;
    for (uint32_t stage = 0; stage < 6; ++stage)
        m_StageOffsets[stage] = 0;
}

void MetalConstantBufferRing::Reserve(uint32_t stage, uint32_t size)
{
    if (stage >= kStageCount)
        return;
    m_StageOffsets[stage] = m_DrawSize;
    // Rounds up to 256: sizes of 100 and then 300 get offsets 0 and 256 and make a draw of 768
    // bytes.
    m_DrawSize = (m_DrawSize + size + 255u) & ~255u;
}

void MetalConstantBufferRing::Commit()
{
    m_DrawSize = (m_DrawSize + 255u) & ~255u;
    // Widened to 64 bits so that the sum cannot wrap.
    if (uint64_t(m_WriteOffset) + m_DrawSize > kBufferSize)
        Acquire();
}

void MetalConstantBufferRing::Bind(uint32_t stage, mtl::RenderCommandEncoder* encoder) const
{
    if (encoder == nullptr)
        return;
    if (stage == 1)
        encoder->setVertexBuffer(CurrentBuffer(), m_WriteOffset + m_StageOffsets[1], 0);
    else
        encoder->setFragmentBuffer(CurrentBuffer(), m_WriteOffset + m_StageOffsets[2], 0);
}

void MetalConstantBufferRing::CopyForward()
{
    if (m_DrawSize == 0 || m_Contents == nullptr)
        return;
    // The source is taken before a fresh buffer may replace the current one; the old buffer stays alive
    // through the copy (and through every command buffer that bound it).
    const mtl::Ref<mtl::Buffer> source(CurrentBuffer());
    const uint8_t* from = Block();
    uint32_t next = m_WriteOffset + m_DrawSize;
    if (uint64_t(next) + m_DrawSize > kBufferSize)
    {
        Acquire();
        next = 0;
    }
    if (m_Contents == nullptr)
        return;
    std::memmove(m_Contents + next, from, m_DrawSize);
    m_WriteOffset = next;
}
