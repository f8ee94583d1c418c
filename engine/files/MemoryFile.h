#pragma once
// Memory files: MemoryFile is an open file (IFile) over a reference-counted MemoryFileData store. Three
// stores exist: MultiBlocksMemoryFileData (fixed-size blocks allocated as written; the default),
// SingleBlockMemoryFileData (one contiguous buffer, possibly the caller's memory) and
// RingBufferMemoryFileData (a stream from one writer thread to one reader thread over a few recycled blocks).
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/Semaphore.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/files/FileSystemHandler.h"
#include "engine/core/utilities/ThreadSharedObject.h"

#include <atomic>
#include <cstdint>

class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemoryLabel label) : m_Label(label) {}

    // Locks the store and yields one contiguous view of all its bytes (null for an empty store); the store
    // stays locked until Unlock. False when the store cannot give a view.
    virtual bool Lock(uint8_t** view) = 0;
    virtual void Unlock(uint8_t* view) = 0;
    // Bytes copied.
    virtual uint64_t Read(uint64_t position, uint64_t size, void* destination) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* source) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t Size() = 0;

    MemoryLabel GetLabel() const { return m_Label; }

protected:
    MemoryLabel m_Label;
};

class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With bytes and a size: refers to the caller's bytes without copying; with takeOwnership the store
    // owns them from then on (they must come from the label's allocator), otherwise it cannot grow past
    // them. Without bytes: an empty buffer with room for size bytes.
    SingleBlockMemoryFileData(MemoryLabel label, void* bytes, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool Lock(uint8_t** view) override;
    void Unlock(uint8_t* view) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t Size() override;

private:
    void Grow(uint64_t capacity);

    uint8_t* m_Bytes;
    uint64_t m_Size;
    uint64_t m_Capacity;
    bool m_Owned;
    Mutex m_Mutex;
};

class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint64_t kDefaultBlockSize = 8192;

    MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    // A store larger than one block gives a contiguous copy (freed by Unlock).
    bool Lock(uint8_t** view) override;
    void Unlock(uint8_t* view) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t Size() override;

    uint64_t GetBlockSize() const { return m_BlockSize; }
    // Block slots in the list (written or not).
    size_t GetBlockCount();

private:
    uint8_t* AllocateBlock();

    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks; // null: a block never written
    uint64_t m_Size;
    Mutex m_Mutex;
};

class RingBufferMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint64_t kBlockSize = 32768;

    explicit RingBufferMemoryFileData(MemoryLabel label);
    ~RingBufferMemoryFileData() override;

    bool Lock(uint8_t** view) override;
    void Unlock(uint8_t* view) override;
    // Blocks until the bytes are there or reader waits are cancelled; answers the bytes copied.
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    // Appends (the position is ignored); blocks while bounded and no block is free, until a block is consumed
    // or writer waits are cancelled.
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    // Everything written and handed over, consumed bytes included.
    uint64_t Size() override;

    void SetBlockLimit(uint64_t count);
    void SetUnbounded(bool unbounded);
    // False cancels both waits (a blocked reader or writer returns with what it has); true re-arms them.
    void SetWaitsEnabled(bool enabled);
    // Hands back every block that ends at or before the stream position for reuse.
    void Consume(uint64_t streamPosition);
    // Hands over the partly filled block and refuses further writes.
    void EndWrite();

    uint64_t GetAllocatedBlockCount();

private:
    uint8_t* AcquireBlock();
    void QueueWriteBlock(uint64_t bytes);

    uint64_t m_AllocatedBlocks;
    uint64_t m_BlockSize;
    uint64_t m_BlockLimit;
    uint64_t m_WriteFill;
    uint8_t* m_WriteBlock;
    uint64_t m_BaseOffset;
    uint64_t m_QueuedBytes;
    dynamic_array<uint8_t*> m_QueuedBlocks;
    Mutex m_QueuedMutex;
    dynamic_array<uint8_t*> m_FreeBlocks;
    Mutex m_FreeMutex;
    std::atomic<bool> m_Unbounded;
    std::atomic<bool> m_WriteEnded;
    std::atomic<bool> m_WriterWaitsCancelledForGood;
    std::atomic<bool> m_WriterWaitsCancelled;
    Semaphore m_FreeBlockSemaphore;
    std::atomic<bool> m_ReaderWaitsCancelledForGood;
    std::atomic<bool> m_ReaderWaitsCancelled;
    Semaphore m_DataSemaphore;
};

class MemoryFile : public IFile
{
public:
    // Takes a reference to the data; with null, a new multi-block store (8192-byte blocks) under the label.
    MemoryFile(MemoryLabel label, MemoryFileData* data, FileOpenMode mode);
    ~MemoryFile() override;

    bool IsOpen() override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(uint64_t size, const void* data, uint64_t* count) override;
    // End counts the offset back from the size. A position past the size fails and keeps the position.
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool Truncate(uint64_t length) override;
    uint64_t Size() override;

    MemoryFileData* GetData() const { return m_Data; }
    FileOpenMode GetMode() const { return m_Mode; }

private:
    MemoryFileData* m_Data;
    FileOpenMode m_Mode;
    [[maybe_unused]] MemoryLabel m_Label;
    uint64_t m_Position;
};

// An entry that reads (or writes) the caller's bytes through a single-block store; closing the entry
// destroys the file and the store.
FileSystemEntry CreateMemoryEntry(MemoryLabel label, FileOpenMode mode, void* bytes, uint64_t size,
                                  bool takeOwnership);
