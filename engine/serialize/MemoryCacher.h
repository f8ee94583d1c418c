#pragma once
// Block caches over memory.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/serialize/CachedReader.h"

constexpr size_t kMemoryCacheBlockSize = 256;

// Reads a growable byte array in 256-byte blocks.
class MemoryCacheReader : public CacheReaderBase
{
public:
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data) : m_Data(data), m_LockCount(0) {}
    ~MemoryCacheReader() override;

    void ReadDirect(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t block, const uint8_t** begin, const uint8_t** end) override;
    void ReleaseBlock(size_t block) override;
    size_t GetBlockSize() const override { return kMemoryCacheBlockSize; }
    const char* GetSourceName() const override { return "MemoryStream"; }
    size_t GetLength() const override { return m_Data.size(); }
    const uint8_t* GetAddressOfMemory() const override { return m_Data.data(); }
    bool IsWholeInMemory() const override { return true; }

    // Blocks acquired and not yet released.
    int32_t GetLockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>& m_Data;
    int32_t m_LockCount;
};

// Writes into a growable byte array in 256-byte blocks.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(data), m_AcquireCount(0) {}
    ~MemoryCacheWriter() override;

    // Sets the array's size (and capacity) to exactly the final size.
    bool FinishWriting(size_t size) override;
    void AcquireBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t block) override;
    size_t GetBlockSize() const override { return kMemoryCacheBlockSize; }
    const char* GetSourceName() const override { return "MemoryStream"; }
    size_t GetLength() const override { return m_Data.size(); }
    uint8_t* GetAddressOfMemory() override { return m_Data.data(); }

    int32_t GetAcquireCount() const { return m_AcquireCount; }

private:
    dynamic_array<uint8_t>& m_Data;
    int32_t m_AcquireCount;
};

// Reads a list of separately allocated blocks of one size.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t* const* blocks, size_t length, size_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
    {
    }
    ~MemoryCacherReadBlocks() override;

    void ReadDirect(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t block, const uint8_t** begin, const uint8_t** end) override;
    void ReleaseBlock(size_t) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    const char* GetSourceName() const override { return "none"; }
    size_t GetLength() const override { return m_Length; }
    const uint8_t* GetAddressOfMemory() const override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

private:
    uint8_t* const* m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};

// Writes into separately allocated 256-byte blocks (no reallocation while
// writing); read back with MemoryCacherReadBlocks over GetBlocks().
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;

    bool FinishWriting(size_t size) override;
    void AcquireBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t) override {}
    size_t GetBlockSize() const override { return kMemoryCacheBlockSize; }
    const char* GetSourceName() const override { return "none"; }
    size_t GetLength() const override { return m_Length; }

    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    // Frees every block; the writer can be used again.
    void Reset();

private:
    dynamic_array<uint8_t*> m_Blocks;
    MemoryLabel m_Label;
    size_t m_Length;
};
