/*
 * Stores and reads back serialized bytes in fixed-size blocks, kept either in one contiguous array
 * or in a list of separately allocated blocks. Writers grow their storage as blocks are acquired
 * and learn the true byte count only in FinishWriting, since the last block may be partly filled.
 * Readers hand out pointers into storage they do not own, so it must outlive them. Reading past
 * the end gives zeros or a null block rather than an error.
 */
#include "engine/serialize/MemoryCacher.h"

#include <cstring>

#include "engine/core/memory/MemoryManager.h"

MemoryCacheReader::~MemoryCacheReader() = default;

void MemoryCacheReader::ReadDirect(void* destination, size_t position, size_t size)
{
    const size_t length = m_Data.size();
    // Subtracting avoids the wrap-around that position + size could suffer. With length 10,
    // position 8 and size 4, two bytes are copied and two are zeroed.
    if (position >= length || size > length - position)
    {
        // Never copy from outside the array; what is missing reads as zeros.
        const size_t available = position < length ? length - position : 0;
        if (available != 0)
            std::memcpy(destination, m_Data.data() + position, available);
        std::memset(static_cast<uint8_t*>(destination) + available, 0, size - available);
        return;
    }
    if (size != 0)
        std::memcpy(destination, m_Data.data() + position, size);
}

void MemoryCacheReader::AcquireBlock(size_t block, const uint8_t** begin, const uint8_t** end)
{
    // Counted even when the block turns out to be null, so each acquire needs its release.
    ++m_LockCount;
    const size_t start = block * kMemoryCacheBlockSize;
    const size_t length = m_Data.size();
    if (start >= length)
    {
        *begin = nullptr;
        *end = nullptr;
        return;
    }
    const size_t size = length - start < kMemoryCacheBlockSize ? length - start : kMemoryCacheBlockSize;
    *begin = m_Data.data() + start;
    *end = *begin + size;
}

void MemoryCacheReader::ReleaseBlock(size_t)
{
    --m_LockCount;
}

MemoryCacheWriter::~MemoryCacheWriter() = default;

void MemoryCacheWriter::AcquireBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    ++m_AcquireCount;
    const size_t need = (block + 1) * kMemoryCacheBlockSize;
    if (m_Data.size() < need)
    {
        // Growing may move the array, so pointers from earlier AcquireBlock calls must not be used
        // afterwards. At capacity 512, block 2 needs 768 and reserves 1024.
        if (m_Data.capacity() < need)
        {
            const size_t doubled = m_Data.capacity() * 2;
            m_Data.reserve(need > doubled ? need : doubled);
        }
        m_Data.resize_uninitialized(need);
    }
    *begin = m_Data.data() + block * kMemoryCacheBlockSize;
    *end = *begin + kMemoryCacheBlockSize;
}

void MemoryCacheWriter::ReleaseBlock(size_t) {}

bool MemoryCacheWriter::FinishWriting(size_t size)
{
    if (size > m_Data.size())
        return false;
    if (m_Data.capacity() != size)
    {
        // Shrinking the size alone would keep the spare capacity, so the bytes move to a new array
        // under the same label.
        dynamic_array<uint8_t> exact(m_Data.get_label());
        exact.assign(m_Data.data(), m_Data.data() + size);
        m_Data.swap(exact);
    }
    else
        m_Data.resize_uninitialized(size);
    return true;
}

// The blocks belong to someone else and are not freed here.
MemoryCacherReadBlocks::~MemoryCacherReadBlocks() = default;

void MemoryCacherReadBlocks::AcquireBlock(size_t block, const uint8_t** begin, const uint8_t** end)
{
    const size_t start = block * m_BlockSize;
    if (m_Blocks == nullptr || start >= m_Length)
    {
        *begin = nullptr;
        *end = nullptr;
        return;
    }
    const size_t size = m_Length - start < m_BlockSize ? m_Length - start : m_BlockSize;
    *begin = m_Blocks[block];
    *end = *begin + size;
}

void MemoryCacherReadBlocks::ReadDirect(void* destination, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    // One pass per block touched. With 256-byte blocks and length 600, reading 200 bytes at 500
    // copies 12 from block 1, then 88 from block 2, and zeroes the last 100.
    while (size != 0)
    {
        if (position >= m_Length || m_BlockSize == 0)
        {
            std::memset(out, 0, size);
            return;
        }
        const size_t block = position / m_BlockSize;
        const size_t offset = position - block * m_BlockSize;
        size_t chunk = m_BlockSize - offset;
        if (chunk > size)
            chunk = size;
        if (chunk > m_Length - position)
            chunk = m_Length - position;
        std::memcpy(out, m_Blocks[block] + offset, chunk);
        out += chunk;
        position += chunk;
        size -= chunk;
    }
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label)
    : m_Blocks(label), m_Label(label), m_Length(0)
{
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    Reset();
}

// Pointers taken from GetBlocks() or AcquireBlock are dead after this.
void BlockMemoryCacheWriter::Reset()
{
    for (uint8_t* block : m_Blocks)
        LabeledFree(block, m_Label);
    m_Blocks.clear();
    m_Length = 0;
}

void BlockMemoryCacheWriter::AcquireBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // Asking for a block beyond the end also allocates the ones before it, so the list has no
    // gaps.
    while (m_Blocks.size() <= block)
    {
        void* memory = LabeledAllocate(kMemoryCacheBlockSize, 16, m_Label, 0, "", __LINE__);
        m_Blocks.push_back(static_cast<uint8_t*>(memory));
    }
    *begin = m_Blocks[block];
    *end = *begin + kMemoryCacheBlockSize;
}

bool BlockMemoryCacheWriter::FinishWriting(size_t size)
{
    if (size > m_Blocks.size() * kMemoryCacheBlockSize)
        return false;
    m_Length = size;
    return true;
}
