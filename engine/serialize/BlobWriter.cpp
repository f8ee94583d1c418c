/*
 * Lays structures out in the output array through a stack of blocks, each with a start, a size and
 * a write cursor. PushBlock reserves zeroed space at the end of the array, and WriteInPlace and
 * WriteOffsetPtr fill it at the top block's cursor. Blocks refer to the array by position and not
 * by address, so they stay valid when it grows and its memory moves.
 */
#include "engine/serialize/BlobWriter.h"

#include <cstring>

#include "engine/core/utilities/Logging.h"

namespace
{
// Works only for powers of two, as it masks off the low bits: 13 with alignment 8 gives 20 & ~7 =
// 16, while 16 stays 16.
int64_t RoundUp(int64_t value, int64_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

bool TargetUses64BitOffsets(int32_t targetPlatform)
{
    return targetPlatform == kBlobTargetRunningSystem || targetPlatform == 19 || targetPlatform == 24 ||
           targetPlatform == 25;
}
} // namespace

BlobWriter::BlobWriter(dynamic_array<uint8_t>& output, TransferInstructionFlags flags, int32_t targetPlatform)
    : TransferBase(flags, kMemDefault)
    , m_Output(&output)
    , m_TargetPlatform(targetPlatform)
    , m_StartNewBlock(true)
    , m_ReduceCopy(false)
    , m_Use64BitOffsets(TargetUses64BitOffsets(targetPlatform))
    , m_SwapBytes((flags & TransferSwapBytes) != 0)
{
}

void BlobWriter::PushBlock(int64_t size, const void* data, int64_t alignment)
{
    // The gap before an aligned start stays zero: with 20 bytes in the output and alignment 16,
    // the block starts at 32.
    const int64_t start = RoundUp((int64_t)m_Output->size(), alignment);
    m_Blocks.push_back(BlobBlock{start, 0, data, size});
    m_Output->resize_initialized((size_t)(start + size), 0);
    m_StartNewBlock = false;
}

// Needs an open block. The target is predicted from the present output length, so the target's
// block must be the next one pushed, with the same alignment. For example, with 24 bytes of
// output, alignment 16 and the pointer at position 8, the target is 32 and the stored offset 24.
void BlobWriter::WriteOffsetPtr(bool hasTarget, BlobOffsetPtrRecord* record, int64_t alignment)
{
    m_StartNewBlock = hasTarget;
    const int64_t lengthBefore = (int64_t)m_Output->size();
    const int64_t target = RoundUp(lengthBefore, alignment);
    const int64_t width = m_Use64BitOffsets ? 8 : 4;
    AlignCursor((size_t)width);
    BlobBlock& top = m_Blocks.back();
    const int64_t position = top.start + top.cursor;
    WriteOffset(position, hasTarget ? target - position : 0);
    if (record != nullptr)
    {
        if (hasTarget)
            *record = BlobOffsetPtrRecord{position, target, lengthBefore};
        else
            *record = BlobOffsetPtrRecord{0xFFFFF, 0xFFFFF, 0xFFFFF};
    }
    top.cursor += width;
}

void BlobWriter::WriteOffset(int64_t position, int64_t value)
{
    // The address is fetched anew for each write, since PushBlock may have moved the array.
    uint8_t* at = m_Output->data() + position;
    if (m_Use64BitOffsets)
    {
        uint64_t bits = (uint64_t)value;
        if (m_SwapBytes)
            bits = SwapEndianBytes64(bits);
        std::memcpy(at, &bits, 8);
    }
    else
    {
        uint32_t bits = (uint32_t)(int32_t)value;
        if (m_SwapBytes)
            bits = SwapEndianBytes32(bits);
        std::memcpy(at, &bits, 4);
    }
}

void BlobWriter::AlignCursor(size_t alignment)
{
    if (m_Blocks.empty() || alignment <= 1)
        return;
    BlobBlock& top = m_Blocks.back();
    top.cursor = RoundUp(top.cursor, (int64_t)alignment);
}

void BlobWriter::WriteInPlace(const void* bytes, size_t size, size_t alignment)
{
    if (m_Blocks.empty())
    {
        // A bare number at the top level gets a block of its own.
        PushBlock((int64_t)size, nullptr, 16);
        // The block just pushed makes the stack non-empty, so this second call takes the normal
        // path and the recursion ends there.
        WriteInPlace(bytes, size, alignment);
        PopBlock();
        return;
    }
    AlignCursor(alignment);
    BlobBlock& top = m_Blocks.back();
    // The value is dropped whole: with the cursor at 6 in an 8-byte block, a 4-byte number aligns
    // to 8, would end at 12 and is not written.
    if (top.cursor + (int64_t)size > top.size)
    {
        // A transfer function wrote more than its structure holds: keep the blob intact and say so.
        TORVO_ERROR("BlobWriter: a structure wrote past its block");
        return;
    }
    std::memcpy(m_Output->data() + top.start + top.cursor, bytes, size);
    top.cursor += (int64_t)size;
}
