/*
 * Keeps file contents in memory behind a file-like object. MemoryFile holds the open mode and the
 * current position and hands the bytes to a reference-counted MemoryFileData, which comes in three
 * kinds: one contiguous block, a sparse list of equal blocks, and a queue of blocks that streams
 * data from a writer to a reader. The first two guard their state with one mutex, which Lock keeps
 * held until Unlock. In the queue, blocks cycle from free to being written to queued and, after
 * Consume, back to free, with a mutex for each list and a semaphore for each side that may wait.
 */
#include "engine/files/MemoryFile.h"

#include "engine/core/memory/LabeledNew.h"

#include <cstring>

namespace
{
uint64_t Min(uint64_t a, uint64_t b)
{
    return a < b ? a : b;
}

void ReleaseData(MemoryFileData* data)
{
    if (data != nullptr)
        data->Release(data->GetLabel());
}
} // namespace

// SingleBlockMemoryFileData

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemoryLabel label, void* bytes, uint64_t size,
                                                     bool takeOwnership)
    : MemoryFileData(label), m_Bytes(nullptr), m_Size(0), m_Capacity(0), m_Owned(true)
{
    // Given bytes become the contents at once, so the size equals the capacity. Without bytes, a
    // size only reserves room: 100 gives a capacity of 100 and a file that is still empty.
    if (bytes != nullptr && size != 0)
    {
        m_Bytes = static_cast<uint8_t*>(bytes);
        m_Size = size;
        m_Capacity = size;
        m_Owned = takeOwnership;
    }
    else if (size != 0)
    {
        m_Bytes = static_cast<uint8_t*>(TORVO_MALLOC(m_Label, size));
        m_Capacity = size;
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Bytes != nullptr)
        TORVO_FREE(m_Label, m_Bytes);
}

// Moves the contents to a new block; the capacity must be at least m_Size. A block the store does
// not own is left to its owner, and from then on the store works on its own copy, hence m_Owned
// becomes true. The bytes after m_Size are uninitialized, so callers zero any gap they expose.
void SingleBlockMemoryFileData::Grow(uint64_t capacity)
{
    uint8_t* bytes = static_cast<uint8_t*>(TORVO_MALLOC(m_Label, capacity));
    if (m_Size != 0)
        std::memcpy(bytes, m_Bytes, (size_t)m_Size);
    if (m_Owned && m_Bytes != nullptr)
        TORVO_FREE(m_Label, m_Bytes);
    m_Bytes = bytes;
    m_Capacity = capacity;
    m_Owned = true;
}

// Gives direct access to the bytes and keeps the mutex until Unlock, so each Lock needs its
// Unlock. An empty file gives a null view but still returns true with the mutex held.
bool SingleBlockMemoryFileData::Lock(uint8_t** view)
{
    m_Mutex.Lock();
    *view = m_Size != 0 ? m_Bytes : nullptr;
    return true;
}

void SingleBlockMemoryFileData::Unlock(uint8_t*)
{
    m_Mutex.Unlock();
}

// Returns the number of bytes copied, cut at the end of the data: with 100 bytes stored, a read of
// 50 at 80 gives 20, and one at 100 or later gives 0.
uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    ScopedMutexLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    const uint64_t n = Min(size, m_Size - position);
    // A zero-size read may come with a null destination (an empty vector's data()).
    if (n == 0)
        return 0;
    std::memcpy(destination, m_Bytes + position, (size_t)n);
    return n;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    ScopedMutexLock lock(m_Mutex);
    if (!m_Owned)
    {
        // Memory the store does not own bounds every write.
        if (position >= m_Capacity)
            return 0;
        size = Min(size, m_Capacity - position);
    }
    if (size == 0)
        return 0;
    const uint64_t end = position + size;
    // At least doubling keeps the copying rare over many small writes. From a capacity of 100, a
    // write ending at 150 grows to 200, and one ending at 500 grows to exactly 500.
    if (end > m_Capacity)
        Grow(end > 2 * m_Capacity ? end : 2 * m_Capacity);
    // A write beyond the end leaves a gap that must read as zeros; it may hold uninitialized
    // memory or old bytes from before a SetSize to a smaller size.
    if (position > m_Size)
        std::memset(m_Bytes + m_Size, 0, (size_t)(position - m_Size));
    std::memcpy(m_Bytes + position, source, (size_t)size);
    if (end > m_Size)
        m_Size = end;
    return size;
}

// Shrinking keeps the capacity and the old bytes, which is why growing must zero the range it
// exposes. Growing past memory the store does not own moves the contents to an owned block; Write
// never does that.
void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    ScopedMutexLock lock(m_Mutex);
    if (size > m_Capacity)
        Grow(size);
    if (size > m_Size)
        std::memset(m_Bytes + m_Size, 0, (size_t)(size - m_Size));
    m_Size = size;
}

uint64_t SingleBlockMemoryFileData::Size()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Size;
}

// MultiBlocksMemoryFileData

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize != 0 ? blockSize : kDefaultBlockSize), m_Blocks(label),
      m_Size(0)
{
    // Room for pointers only; the blocks themselves are allocated when they are first written or
    // locked.
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] != nullptr)
            TORVO_FREE(m_Label, m_Blocks[i]);
    }
}

uint8_t* MultiBlocksMemoryFileData::AllocateBlock()
{
    uint8_t* block = static_cast<uint8_t*>(TORVO_MALLOC(m_Label, m_BlockSize));
    // Zeroed because a write may fill only part of the block, and the rest has to read as zeros
    // like a block that was never allocated.
    std::memset(block, 0, (size_t)m_BlockSize);
    return block;
}

size_t MultiBlocksMemoryFileData::GetBlockCount()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Blocks.size();
}

// Offers the contents as one contiguous run and keeps the mutex until Unlock. If everything lies
// in the first block, the view is that block; otherwise it is a temporary copy, and changes made
// to the copy do not reach the blocks.
bool MultiBlocksMemoryFileData::Lock(uint8_t** view)
{
    m_Mutex.Lock();
    if (m_Size == 0)
    {
        *view = nullptr;
        return true;
    }
    if (m_Size <= m_BlockSize && !m_Blocks.empty())
    {
        // After SetSize the first block may be null although the file has a size; it is allocated
        // so that the view is real memory.
        if (m_Blocks[0] == nullptr)
            m_Blocks[0] = AllocateBlock();
        *view = m_Blocks[0];
        return true;
    }
    uint8_t* copy = static_cast<uint8_t*>(TORVO_MALLOC(m_Label, m_Size));
    // Read takes m_Mutex again on the same thread, so this depends on a mutex that its holder may
    // lock repeatedly.
    Read(0, m_Size, copy);
    *view = copy;
    return true;
}

void MultiBlocksMemoryFileData::Unlock(uint8_t* view)
{
    // Any view other than the first block is the copy that Lock made, and it is freed here. The
    // test has to run before the mutex is released, while m_Blocks cannot change.
    if (view != nullptr && (m_Blocks.empty() || view != m_Blocks[0]))
        TORVO_FREE(m_Label, view);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    ScopedMutexLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    size = Min(size, m_Size - position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t at = position + done;
        const uint64_t index = at / m_BlockSize;
        const uint64_t offset = at % m_BlockSize;
        const uint64_t chunk = Min(m_BlockSize - offset, size - done);
        // A null block is a part that was never written and reads as zeros without using memory.
        const uint8_t* block = index < m_Blocks.size() ? m_Blocks[index] : nullptr;
        if (block != nullptr)
            std::memcpy(out + done, block + offset, (size_t)chunk);
        else
            std::memset(out + done, 0, (size_t)chunk);
        done += chunk;
    }
    return done;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    ScopedMutexLock lock(m_Mutex);
    if (size == 0)
        return 0;
    // Counts the slots up to the one holding the end position. With blocks of 4096, a write ending
    // at 5000 needs 2; one ending exactly at 4096 also gets 2, and the second stays null and costs
    // only a pointer.
    const uint64_t needed = (position + size) / m_BlockSize + 1;
    while (m_Blocks.size() < needed)
        m_Blocks.push_back(nullptr);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t at = position + done;
        const uint64_t index = at / m_BlockSize;
        const uint64_t offset = at % m_BlockSize;
        const uint64_t chunk = Min(m_BlockSize - offset, size - done);
        // Blocks skipped by a write far past the end stay null, so the gap takes no block memory.
        if (m_Blocks[index] == nullptr)
            m_Blocks[index] = AllocateBlock();
        std::memcpy(m_Blocks[index] + offset, in + done, (size_t)chunk);
        done += chunk;
    }
    if (position + done > m_Size)
        m_Size = position + done;
    return done;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    ScopedMutexLock lock(m_Mutex);
    // Rounds up to whole blocks: with blocks of 4096, a size of 5000 keeps 2 and a size of 4096
    // keeps 1.
    const uint64_t keep = (size + m_BlockSize - 1) / m_BlockSize;
    for (size_t i = (size_t)keep; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] != nullptr)
            TORVO_FREE(m_Label, m_Blocks[i]);
    }
    if (m_Blocks.size() > keep)
        m_Blocks.resize_uninitialized((size_t)keep);
    // Growing adds null slots only, so even a large size allocates no blocks.
    while (m_Blocks.size() < keep)
        m_Blocks.push_back(nullptr);
    // Bytes past a smaller end read as zeros when the file grows again.
    if (size < m_Size && keep != 0)
    {
        // For a size of 5000 and blocks of 4096 the tail is 904, so bytes 904 to 4095 of the last
        // block are zeroed. A tail of 0 means that the last block is full.
        const uint64_t tail = size % m_BlockSize;
        uint8_t* last = m_Blocks[(size_t)keep - 1];
        if (tail != 0 && last != nullptr)
            std::memset(last + tail, 0, (size_t)(m_BlockSize - tail));
    }
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::Size()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Size;
}

// RingBufferMemoryFileData

RingBufferMemoryFileData::RingBufferMemoryFileData(MemoryLabel label)
    : MemoryFileData(label), m_AllocatedBlocks(0), m_BlockSize(kBlockSize), m_BlockLimit(4), m_WriteFill(0),
      m_WriteBlock(nullptr), m_BaseOffset(0), m_QueuedBytes(0), m_QueuedBlocks(label), m_FreeBlocks(label),
      m_Unbounded(true), m_WriteEnded(false), m_WriterWaitsCancelledForGood(false),
      m_WriterWaitsCancelled(false), m_ReaderWaitsCancelledForGood(false), m_ReaderWaitsCancelled(false)
{
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    m_WriterWaitsCancelledForGood = true;
    m_WriterWaitsCancelled = true;
    m_ReaderWaitsCancelledForGood = true;
    m_ReaderWaitsCancelled = true;
    m_FreeBlockSemaphore.Signal();
    m_DataSemaphore.Signal();
    if (m_WriteBlock != nullptr)
        TORVO_FREE(m_Label, m_WriteBlock);
    // A block sits in one place at a time, being written, queued or free, so these three steps
    // free each block once.
    for (size_t i = 0; i < m_QueuedBlocks.size(); ++i)
        TORVO_FREE(m_Label, m_QueuedBlocks[i]);
    for (size_t i = 0; i < m_FreeBlocks.size(); ++i)
        TORVO_FREE(m_Label, m_FreeBlocks[i]);
}

bool RingBufferMemoryFileData::Lock(uint8_t** view)
{
    *view = nullptr;
    // The data lies in separate blocks that come and go, so there is no contiguous view. No mutex
    // is taken either, which is why Unlock does nothing.
    return false;
}

void RingBufferMemoryFileData::Unlock(uint8_t*) {}

void RingBufferMemoryFileData::SetSize(uint64_t) {}

uint64_t RingBufferMemoryFileData::Size()
{
    ScopedMutexLock lock(m_QueuedMutex);
    // Counts from the start of the stream, including bytes already consumed. Bytes in the block
    // still being written are left out until that block is queued.
    return m_BaseOffset + m_QueuedBytes;
}

void RingBufferMemoryFileData::SetBlockLimit(uint64_t count)
{
    ScopedMutexLock lock(m_FreeMutex);
    // Has an effect only after SetUnbounded(false), as a new queue starts unbounded. Lowering the
    // limit frees nothing; it only stops further allocation.
    m_BlockLimit = count;
}

void RingBufferMemoryFileData::SetUnbounded(bool unbounded)
{
    m_Unbounded = unbounded;
}

uint64_t RingBufferMemoryFileData::GetAllocatedBlockCount()
{
    ScopedMutexLock lock(m_FreeMutex);
    return m_AllocatedBlocks;
}

void RingBufferMemoryFileData::SetWaitsEnabled(bool enabled)
{
    if (!enabled)
    {
        // The flags are set before the signals, so a thread woken by a signal finds its wait
        // cancelled and returns instead of waiting again.
        m_ReaderWaitsCancelled = true;
        m_WriterWaitsCancelled = true;
        m_FreeBlockSemaphore.Signal();
        m_DataSemaphore.Signal();
        return;
    }
    m_FreeBlockSemaphore.Reset();
    m_DataSemaphore.Reset();
    // Waits cancelled for good stay cancelled, whatever is enabled here.
    if (!m_ReaderWaitsCancelledForGood)
        m_ReaderWaitsCancelled = false;
    if (!m_WriterWaitsCancelledForGood)
        m_WriterWaitsCancelled = false;
}

// Reuses a free block first, then allocates while the limit permits, and otherwise waits for
// Consume to return one. Null comes back only when no block can be had and waiting is cancelled.
uint8_t* RingBufferMemoryFileData::AcquireBlock()
{
    for (;;)
    {
        m_FreeMutex.Lock();
        if (!m_FreeBlocks.empty())
        {
            uint8_t* block = m_FreeBlocks.back();
            m_FreeBlocks.pop_back();
            m_FreeMutex.Unlock();
            return block;
        }
        if (m_Unbounded || m_AllocatedBlocks < m_BlockLimit)
        {
            // The block is counted while the mutex is held and allocated after it is released, so
            // two callers cannot both pass the limit with the last allowed block.
            ++m_AllocatedBlocks;
            m_FreeMutex.Unlock();
            return static_cast<uint8_t*>(TORVO_MALLOC(m_Label, m_BlockSize));
        }
        // The mutex has to be free during the wait, because Consume needs it to hand blocks back.
        m_FreeMutex.Unlock();
        if (m_WriterWaitsCancelled)
            return nullptr;
        m_FreeBlockSemaphore.WaitForSignal();
    }
}

// Passes the current block to the reader. Only the last block of a stream may be partly filled,
// since Read finds blocks by dividing the offset by the block size.
void RingBufferMemoryFileData::QueueWriteBlock(uint64_t bytes)
{
    {
        ScopedMutexLock lock(m_QueuedMutex);
        m_QueuedBlocks.push_back(m_WriteBlock);
        m_QueuedBytes += bytes;
    }
    m_WriteBlock = nullptr;
    m_WriteFill = 0;
    if (!m_ReaderWaitsCancelled)
        m_DataSemaphore.Signal();
}

// Always appends; the position argument is ignored. The current block and its fill level are not
// guarded by a mutex, so only one thread may write. The result is smaller than size only when
// waiting for a block was cancelled.
uint64_t RingBufferMemoryFileData::Write(uint64_t, uint64_t size, const void* source)
{
    if (m_WriteEnded || size == 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < size)
    {
        if (m_WriteBlock == nullptr)
        {
            m_WriteBlock = AcquireBlock();
            m_WriteFill = 0;
            if (m_WriteBlock == nullptr)
                break;
        }
        const uint64_t room = Min(m_BlockSize - m_WriteFill, size - done);
        std::memcpy(m_WriteBlock + m_WriteFill, in + done, (size_t)room);
        m_WriteFill += room;
        done += room;
        // The reader sees a block only once it is full; EndWrite delivers the last partial one.
        if (m_WriteFill == m_BlockSize)
            QueueWriteBlock(m_BlockSize);
    }
    return done;
}

// Copies from the queue and waits for more data until size bytes are there. It returns less only
// when the position has already been consumed or when reader waits are cancelled. Reading does not
// release blocks; Consume does.
uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    if (size == 0)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    for (;;)
    {
        const uint8_t* block = nullptr;
        uint64_t offset = 0;
        uint64_t queuedBytes = 0;
        {
            ScopedMutexLock lock(m_QueuedMutex);
            if (position + done < m_BaseOffset)
                return done;
            // Turns the stream position into one within the queue. If blocks held 100 bytes, a
            // base of 200 and a position of 350 would give offset 150, so block 1, byte 50.
            offset = position + done - m_BaseOffset;
            const uint64_t index = offset / m_BlockSize;
            if (index < m_QueuedBlocks.size())
                block = m_QueuedBlocks[(size_t)index];
            queuedBytes = m_QueuedBytes;
        }
        // The second test matters for a partly filled last block, whose remaining bytes are not
        // data.
        if (block != nullptr && offset < queuedBytes)
        {
            const uint64_t inBlock = offset % m_BlockSize;
            const uint64_t n = Min(Min(m_BlockSize - inBlock, queuedBytes - offset), size - done);
            // The copy runs outside the mutex, so Consume must not be called for a range that is
            // still being read: its blocks go back to the writer and are overwritten.
            std::memcpy(out + done, block + inBlock, (size_t)n);
            done += n;
            if (done == size)
                return done;
            continue;
        }
        // Tested only after the queue has been searched, so data already queued is still delivered
        // once waits are cancelled.
        if (m_ReaderWaitsCancelled)
            return done;
        m_DataSemaphore.WaitForSignal();
    }
}

// Tells the queue that everything before streamPosition is finished with. Only whole blocks are
// released: a position in the middle of the third queued block frees the first two and moves the
// base up by two block sizes.
void RingBufferMemoryFileData::Consume(uint64_t streamPosition)
{
    dynamic_array<uint8_t*> consumed(m_Label);
    {
        ScopedMutexLock lock(m_QueuedMutex);
        if (streamPosition < m_BaseOffset + m_BlockSize)
            return;
        size_t count = 0;
        while (count < m_QueuedBlocks.size() && m_BaseOffset + m_BlockSize <= streamPosition)
        {
            consumed.push_back(m_QueuedBlocks[count]);
            ++count;
            m_BaseOffset += m_BlockSize;
            // A partly filled last block holds fewer bytes than a block; the minimum keeps the
            // unsigned count from wrapping below zero.
            m_QueuedBytes -= Min(m_BlockSize, m_QueuedBytes);
        }
        m_QueuedBlocks.erase(m_QueuedBlocks.begin(), m_QueuedBlocks.begin() + count);
    }
    if (consumed.empty())
        return;
    {
        // The blocks were first moved to a local list, so the queue's mutex and the free list's
        // are never held together and cannot deadlock.
        ScopedMutexLock lock(m_FreeMutex);
        for (size_t i = 0; i < consumed.size(); ++i)
            m_FreeBlocks.push_back(consumed[i]);
    }
    // One signal covers several blocks, as the writer takes from the free list without waiting for
    // as long as it has any.
    if (!m_WriterWaitsCancelled)
        m_FreeBlockSemaphore.Signal();
}

// Queues the partly filled block so that the reader can get the last bytes; afterwards Write
// returns 0. It belongs on the writer's thread, since it touches the block being written.
void RingBufferMemoryFileData::EndWrite()
{
    if (m_WriteBlock != nullptr)
    {
        if (m_WriteFill != 0)
            QueueWriteBlock(m_WriteFill);
        else
        {
            ScopedMutexLock lock(m_FreeMutex);
            m_FreeBlocks.push_back(m_WriteBlock);
            m_WriteBlock = nullptr;
        }
    }
    m_WriteEnded = true;
    if (!m_ReaderWaitsCancelled)
        m_DataSemaphore.Signal();
}

// MemoryFile

MemoryFile::MemoryFile(MemoryLabel label, MemoryFileData* data, FileOpenMode mode)
    : m_Data(data), m_Mode(mode), m_Label(label), m_Position(0)
{
    // Data passed in is shared: the file takes its own reference and the caller keeps its own.
    // Without data the file starts empty on a sparse block store.
    if (m_Data != nullptr)
        m_Data->AddRef();
    else
        m_Data =
            LabeledNew<MultiBlocksMemoryFileData>(label, label, MultiBlocksMemoryFileData::kDefaultBlockSize);
}

MemoryFile::~MemoryFile()
{
    ReleaseData(m_Data);
}

bool MemoryFile::Close()
{
    ReleaseData(m_Data);
    // The null stops the destructor from releasing the data twice and makes later reads, writes
    // and seeks fail.
    m_Data = nullptr;
    return true;
}

// Also moves the current position, so a following Read continues after these bytes. A file opened
// for writing or appending refuses and leaves count untouched.
bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    if (m_Data == nullptr || m_Mode == kFileOpenWrite || m_Mode == kFileOpenAppend)
        return false;
    if (count != nullptr)
        *count = 0;
    // The end of the data is a success with a count of 0, unlike a refused read. For the block
    // queue this also avoids waiting when nothing is queued at the position.
    if (position >= m_Data->Size())
        return true;
    const uint64_t n = m_Data->Read(position, size, buffer);
    m_Position = position + n;
    if (count != nullptr)
        *count = n;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* count)
{
    return ReadAt(m_Position, size, buffer, count);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count)
{
    if (m_Data == nullptr || m_Mode == kFileOpenRead)
        return false;
    const uint64_t n = m_Data->Write(position, size, data);
    m_Position = position + n;
    if (count != nullptr)
        *count = n;
    // True even when the store took fewer bytes, for example at the end of memory it does not own;
    // callers that care must compare count with size.
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* count)
{
    return WriteAt(m_Position, size, data, count);
}

bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    const uint64_t size = m_Data->Size();
    uint64_t position;
    // A negative offset works through unsigned wrap-around: position 50 with offset -10 gives 40.
    // Going below the start, as with position 5 and offset -10, wraps to a huge number that the
    // check below refuses.
    if (origin == kFileOriginCurrent)
        position = m_Position + (uint64_t)offset;
    else if (origin == kFileOriginEnd)
        position = size - (uint64_t)offset;
    else
        position = (uint64_t)offset;
    // The end itself is a valid position, where the next write appends.
    if (position > size)
        return false;
    m_Position = position;
    return true;
}

bool MemoryFile::Truncate(uint64_t length)
{
    if (m_Data == nullptr || m_Mode == kFileOpenRead)
        return false;
    // The current position stays where it is, even when it now lies past the end.
    m_Data->SetSize(length);
    return true;
}

uint64_t MemoryFile::Size()
{
    return m_Data != nullptr ? m_Data->Size() : 0;
}

// Makes an entry over a memory block. With takeOwnership false the bytes must outlive the entry,
// and writes stop at size; null bytes with a size give an empty file with that much room reserved.
FileSystemEntry CreateMemoryEntry(MemoryLabel label, FileOpenMode mode, void* bytes, uint64_t size,
                                  bool takeOwnership)
{
    SingleBlockMemoryFileData* data =
        LabeledNew<SingleBlockMemoryFileData>(label, label, bytes, size, takeOwnership);
    MemoryFile* file = LabeledNew<MemoryFile>(label, label, data, mode);
    // The file added its own reference in its constructor, so the one from creation is given up
    // here and the data lives exactly as long as the file holds it.
    data->Release(label);
    return WrapFileInEntry(label, file, true);
}
