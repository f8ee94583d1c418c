#pragma once
// Per-draw shader constants in four 512 KiB shared buffers, one per frame in turn. Each draw takes a block of
// the current buffer in 256-byte steps; a buffer the GPU may still read (stamped with a frame that has not
// completed) is replaced by a new one instead of being waited for, and a command buffer that uses the old
// one keeps it alive until it completes.
#include <cstdint>
#include <cstring>

#include "engine/core/math/Matrix4x4.h"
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
    // is never read, so its place becomes this draw's block: either way the block starts after the base
    // block.
    void BeginDraw()
    {
        const uint64_t cursor = m_Cursor;
        m_Cursor = uint32_t(uint32_t(cursor) + (uint32_t(cursor >> 32) & kSizeMask));
    }
    // Places a stage's constants at the end of the current draw's block (a forward copy still pending is
    // made first, at the size it was taken with).
    void Reserve(uint32_t stage, uint32_t size)
    {
        if (stage >= kStageCount)
            return;
        if ((m_Cursor >> 32 & kCopyPending) != 0) [[unlikely]]
            MakePendingCopy();
        const uint32_t sizeWord = uint32_t(m_Cursor >> 32);
        const uint32_t place = sizeWord & kSizeMask;
        const uint32_t bit = kStagePlaced << stage;
        // A stage at the block's start needs no stored place.
        if (place != 0)
            m_StageOffsets[stage] = place;
        const uint32_t flags = place != 0 ? (sizeWord | bit) & ~kSizeMask : sizeWord & ~kSizeMask & ~bit;
        m_Cursor = uint32_t(m_Cursor) | uint64_t(((place + size + 255u) & kSizeMask) | flags) << 32;
    }
    // Closes the draw's block, in a fresh buffer when it would not fit.
    void Commit()
    {
        // Reserve keeps the size a multiple of 256.
        if (uint64_t(WriteOffset()) + DrawSize() > kBufferSize) [[unlikely]]
            Acquire();
    }
    // Binds a stage's constants: stage 1 as vertex buffer 0, any other as fragment buffer 0.
    void Bind(uint32_t stage, mtl::RenderCommandEncoder* encoder);
    // Continues the next draw in a copy of this draw's block, so the GPU reads this one unchanged. The copy
    // is made when the next draw first writes or binds the block; a next draw that sets its programs again
    // (BeginDraw) needs none.
    void CopyForward()
    {
        uint64_t cursor = m_Cursor;
        const uint32_t size = uint32_t(cursor >> 32) & kSizeMask;
        if (size == 0 || m_Contents == nullptr)
            return;
        if ((cursor >> 32 & kCopyPending) != 0) [[unlikely]]
        {
            MakePendingCopy();
            cursor = m_Cursor;
        }
        const uint32_t next = uint32_t(cursor) + size;
        if (uint64_t(next) + size > kBufferSize) [[unlikely]]
        {
            CopyForwardIntoFreshBuffer();
            return;
        }
        // The base stays this block, the copy's source.
        m_Cursor = cursor | uint64_t(kCopyPending) << 32;
    }

    // The current draw's block and a stage's part of it.
    uint8_t* Block()
    {
        if ((m_Cursor >> 32 & kCopyPending) != 0) [[unlikely]]
            MakePendingCopy();
        return m_Contents + uint32_t(m_Cursor);
    }
    uint8_t* StageData(uint32_t stage) { return Block() + StageOffset(stage); }
    // Writes a matrix at a byte offset of a stage's part of the block. The store is a matrix's (floats),
    // so it cannot change the ring's own fields and a draw's bookkeeping stays in registers around it;
    // an offset off the floats' alignment is written as bytes (buffers start 256-byte aligned, and the
    // block and stage places are whole slices).
    void WriteMatrix(uint32_t stage, uint32_t offset, const Matrix4x4f& m)
    {
        uint8_t* at = StageData(stage) + offset;
        if (offset % alignof(Matrix4x4f) == 0) [[likely]]
            *reinterpret_cast<Matrix4x4f*>(at) = m;
        else
            std::memcpy(at, m.m_Data, sizeof(m.m_Data));
    }
    uint32_t DrawSize() const { return uint32_t(m_Cursor >> 32) & kSizeMask; }
    uint32_t WriteOffset() const
    {
        return uint32_t(m_Cursor) + ((m_Cursor >> 32 & kCopyPending) != 0 ? DrawSize() : 0u);
    }
    uint32_t Index() const { return m_Index; }
    mtl::Buffer* CurrentBuffer() const { return m_Buffers[m_Index]; }
    uint32_t FrameStamp(uint32_t index) const { return m_FrameStamps[index]; }
    // Buffers made so far (the first four and every replacement).
    uint32_t BuffersCreated() const { return m_Created; }

private:
    // The size word's low byte (sizes are whole 256-byte slices): the pending forward copy, then one bit
    // per stage placed past the block's start.
    static constexpr uint32_t kSizeMask = ~255u;
    static constexpr uint32_t kCopyPending = 1u;
    static constexpr uint32_t kStagePlaced = 2u;

    uint32_t StageOffset(uint32_t stage) const
    {
        return stage < kStageCount && (uint32_t(m_Cursor >> 32) & kStagePlaced << stage) != 0
                   ? m_StageOffsets[stage]
                   : 0u;
    }
    void MakePendingCopy();
    void CopyForwardIntoFreshBuffer();

    mtl::Device* m_Device;
    // The current draw in one word: the base block's offset in the buffer (low half) and the size word
    // (high half). The draw's block is the base block, or the next one while its forward copy is pending.
    // A draw changes only this word: one store before its constant writes and one after.
    uint64_t m_Cursor = 0;
    uint8_t* m_Contents = nullptr;
    // Places of the stages whose bit is set in the size word.
    uint32_t m_StageOffsets[kStageCount] = {};
    mtl::Buffer* m_Buffers[kBufferCount] = {};
    uint32_t m_Index = 0;
    uint32_t m_FrameStamps[kBufferCount] = {};
    uint32_t m_Created = 0;
};
