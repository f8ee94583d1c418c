#pragma once
// Per-draw shader constants in four 512 KiB shared buffers, one per frame in turn. Each draw takes a block of
// the current buffer in 256-byte steps; a buffer the GPU may still read (stamped with a frame that has not
// completed) is replaced by a new one instead of being waited for, and a command buffer that uses the old
// one keeps it alive until it completes.
#include <cstdint>

#include "platform/metal/Metal.h"

class MetalConstantBufferRing
{
public:
    static constexpr uint32_t kBufferCount = 4;
    static constexpr uint32_t kBufferSize = 524288;
    static constexpr uint32_t kStageCount = 7;

    // Acquires the first buffer.
    explicit MetalConstantBufferRing(mtl::Device* device);
    MetalConstantBufferRing(const MetalConstantBufferRing&) = delete;
    MetalConstantBufferRing& operator=(const MetalConstantBufferRing&) = delete;
    ~MetalConstantBufferRing();

    // The next buffer in turn for a new frame.
    void NextFrame();
    // The buffer at the current index, replaced first when it is missing or still in flight.
    void Acquire();
    // Moves past the previous draw's block. A forward copy that was never made (nothing wrote or bound it)
    // is never read, so its place becomes this draw's block.
    void BeginDraw()
    {
        m_WriteOffset += m_CopyPending ? 0u : m_DrawSize;
        m_CopyPending = false;
        m_DrawSize = 0;
        for (uint32_t stage = 0; stage < 6; ++stage)
            m_StageOffsets[stage] = 0;
    }
    // Places a stage's constants at the end of the current draw's block.
    void Reserve(uint32_t stage, uint32_t size)
    {
        if (stage >= kStageCount)
            return;
        m_StageOffsets[stage] = m_DrawSize;
        m_DrawSize = (m_DrawSize + size + 255u) & ~255u;
    }
    // Closes the draw's block, in a fresh buffer when it would not fit.
    void Commit()
    {
        // Reserve keeps the size a multiple of 256.
        if (uint64_t(m_WriteOffset) + m_DrawSize > kBufferSize) [[unlikely]]
            Acquire();
    }
    // Binds a stage's constants: stage 1 as vertex buffer 0, any other as fragment buffer 0.
    void Bind(uint32_t stage, mtl::RenderCommandEncoder* encoder);
    // Continues the next draw in a copy of this draw's block, so the GPU reads this one unchanged. The copy
    // is made when the next draw first writes or binds the block; a next draw that sets its programs again
    // (BeginDraw) needs none.
    void CopyForward()
    {
        if (m_DrawSize == 0 || m_Contents == nullptr)
            return;
        if (m_CopyPending)
            MakePendingCopy();
        const uint32_t next = m_WriteOffset + m_DrawSize;
        if (uint64_t(next) + m_DrawSize > kBufferSize) [[unlikely]]
        {
            CopyForwardIntoFreshBuffer();
            return;
        }
        m_CopyFrom = m_WriteOffset;
        m_WriteOffset = next;
        m_CopyPending = true;
    }

    // The current draw's block and a stage's part of it.
    uint8_t* Block()
    {
        if (m_CopyPending) [[unlikely]]
            MakePendingCopy();
        return m_Contents + m_WriteOffset;
    }
    uint8_t* StageData(uint32_t stage) { return Block() + m_StageOffsets[stage]; }
    uint32_t DrawSize() const { return m_DrawSize; }
    uint32_t WriteOffset() const { return m_WriteOffset; }
    uint32_t Index() const { return m_Index; }
    mtl::Buffer* CurrentBuffer() const { return m_Buffers[m_Index]; }
    uint32_t FrameStamp(uint32_t index) const { return m_FrameStamps[index]; }
    // Buffers made so far (the first four and every replacement).
    uint32_t BuffersCreated() const { return m_Created; }

private:
    void MakePendingCopy();
    void CopyForwardIntoFreshBuffer();

    mtl::Device* m_Device;
    uint32_t m_StageOffsets[kStageCount] = {};
    uint32_t m_DrawSize = 0;
    mtl::Buffer* m_Buffers[kBufferCount] = {};
    uint8_t* m_Contents = nullptr;
    uint32_t m_Index = 0;
    uint32_t m_FrameStamps[kBufferCount] = {};
    uint32_t m_WriteOffset = 0;
    uint32_t m_Created = 0;
    // CopyForward moved to the copy's place; the bytes follow at the first write or bind.
    bool m_CopyPending = false;
    uint32_t m_CopyFrom = 0;
};
