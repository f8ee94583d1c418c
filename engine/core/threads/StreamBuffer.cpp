/*
 * Moves bytes through a flat buffer that the threaded mode uses as a ring. There each side
 * advances a private position up to a cached limit; past it, MakeRoomForWrite or MakeRoomForRead
 * wraps if needed, reloads the limit from the other side's published position, and spins or sleeps
 * until it suffices. Only published progress is seen by the other side, so a side must publish
 * finished work before a reservation that may wait. Both sides must reserve the same sizes in the
 * same order, since each decides alone where to wrap.
 */
#include "engine/core/threads/StreamBuffer.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/AtomicOps.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/utilities/Logging.h"

#include <new>

namespace
{
const uint32_t kChunkMarker = 1234;

// Divides instead of masking, so the alignment need not be a power of two: 10 aligned to 4 gives
// 13 / 4 * 4 = 12.
int32_t AlignUp(int32_t value, int32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}
} // namespace

StreamBuffer::StreamBuffer() = default;

StreamBuffer::StreamBuffer(Mode mode, int32_t size)
{
    Create(mode, size);
}

StreamBuffer::~StreamBuffer()
{
    Destroy();
}

void StreamBuffer::Create(Mode mode, int32_t size)
{
    m_Mode = mode;
    if (size > 0)
        m_Buffer = static_cast<uint8_t*>(TORVO_MALLOC_ALIGNED(kMemUtility, (uint64_t)size, 64));
    m_BufferSize = size > 0 ? size : 0;
    ResetPositions();
    // The semaphores live in raw storage; the flag keeps a second Create from constructing them
    // again and tells Destroy to end them.
    if (mode == kModeThreaded && !m_HasSemaphores)
    {
        new (m_WriterSemaphore) Semaphore();
        new (m_ReaderSemaphore) Semaphore();
        m_HasSemaphores = true;
    }
}

void StreamBuffer::CreateReadOnly(const void* data, int32_t size)
{
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<uint8_t*>(const_cast<void*>(data));
    m_BufferSize = size;
    ResetPositions();
    // Must follow ResetPositions, which opens the whole size for writing. Limit 0 sends a write to
    // MakeRoomForWrite, which refuses it.
    m_Writer.limit = 0;
    m_Reader.limit = size;
    m_PublishedWrite = (uint32_t)size;
}

void StreamBuffer::ResetPositions()
{
    m_Reader.position = m_Reader.limit = 0;
    m_Reader.base = 0;
    m_Writer.position = 0;
    m_Writer.base = 0;
    m_Writer.limit = m_BufferSize;
    AtomicStore(&m_PublishedRead, 0u);
    AtomicStore(&m_PublishedWrite, 0u);
    AtomicStore(&m_ReaderWaiting, 0);
    AtomicStore(&m_WriterWaiting, 0);
}

void StreamBuffer::Destroy()
{
    if (m_Buffer != nullptr && m_Mode != kModeReadOnly)
        TORVO_FREE(kMemUtility, m_Buffer);
    if (m_HasSemaphores)
    {
        WriterSemaphore().~Semaphore();
        ReaderSemaphore().~Semaphore();
        m_HasSemaphores = false;
    }
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_BufferSize = 0;
    m_Reader = Side();
    m_Writer = Side();
    m_PublishedRead = m_PublishedWrite = 0;
    m_ReaderWaiting = m_WriterWaiting = 0;
}

// How far the writer may go in its current lap without overrunning unread bytes. With size 64,
// writer base 64 and published read 20, ahead is -44 and the limit is 20.
int32_t StreamBuffer::ComputeWriteLimit() const
{
    const int32_t ahead = (int32_t)(AtomicLoadAcquire(&m_PublishedRead) - m_Writer.base);
    const int64_t limit = (int64_t)ahead + m_BufferSize;
    return (int32_t)(limit < 0 ? 0 : (limit > m_BufferSize ? m_BufferSize : limit));
}

// How far the reader may go in its lap. With size 64 and published write 74, base 0 gives 74, cut
// to 64; after the reader wraps, base 64 gives 10.
int32_t StreamBuffer::ComputeReadLimit() const
{
    const int32_t available = (int32_t)(AtomicLoadAcquire(&m_PublishedWrite) - m_Reader.base);
    return available < 0 ? 0 : (available > m_BufferSize ? m_BufferSize : available);
}

bool StreamBuffer::MakeRoomForWrite(int32_t& start, int32_t& end)
{
    if (m_Mode == kModeGrowable)
    {
        // Grows by at least the request: 4 more bytes at position 8190 of 8192 add the whole step
        // of 8192. The block may move, ending pointers from earlier ReserveWrite calls.
        const int32_t grow = end - start > m_GrowStep ? end - start : m_GrowStep;
        m_BufferSize += grow;
        m_Buffer = static_cast<uint8_t*>(TORVO_REALLOC(kMemUtility, m_Buffer, (uint64_t)m_BufferSize));
        m_Writer.limit = m_BufferSize;
        return true;
    }
    if (m_Mode != kModeThreaded || end - start > m_BufferSize)
    {
        // A read-only view takes no writes, and a ring cannot hold more than its size at once.
        TORVO_ERROR("StreamBuffer cannot take this write");
        return false;
    }
    // A reservation is not split across the end; the tail is skipped and counted as used. At 60 of
    // 64, a request for 8 bytes becomes start 0, end 8, and base grows by 64.
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        m_Writer.position = 0;
        m_Writer.base += (uint32_t)m_BufferSize;
    }
    for (;;)
    {
        m_Writer.limit = ComputeWriteLimit();
        if (end <= m_Writer.limit)
            return true;
        bool ready = false;
        for (int32_t spin = 0; spin < m_SpinCount && !ready; ++spin)
        {
            AtomicProcessorYield();
            ready = end <= ComputeWriteLimit();
        }
        if (!ready)
            SleepOn(true, end);
    }
}

bool StreamBuffer::MakeRoomForRead(int32_t& start, int32_t& end)
{
    if (m_Mode != kModeThreaded || end - start > m_BufferSize)
    {
        if (m_Mode != kModeThreaded)
        {
            // One thread (or none) writes: data that is not published now will never come.
            m_Reader.limit = m_Mode == kModeReadOnly ? m_BufferSize : ComputeReadLimit();
            // In the growable mode only bytes covered by PublishWrite count, even on the same
            // thread.
            if (end <= m_Reader.limit)
                return true;
        }
        TORVO_ERROR("StreamBuffer read past the end of its data");
        return false;
    }
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        m_Reader.position = 0;
        m_Reader.base += (uint32_t)m_BufferSize;
    }
    for (;;)
    {
        m_Reader.limit = ComputeReadLimit();
        if (end <= m_Reader.limit)
            return true;
        bool ready = false;
        for (int32_t spin = 0; spin < m_SpinCount && !ready; ++spin)
        {
            // A callback that keeps answering true keeps the reader from sleeping; the limit is
            // still checked on each turn.
            if (m_ReaderSpinCallback != nullptr && m_ReaderSpinCallback())
                spin = 0;
            else
                AtomicProcessorYield();
            ready = end <= ComputeReadLimit();
        }
        if (!ready)
            SleepOn(false, end);
    }
}

// Announces that this side sleeps, looks at the other side's position again now that the flag is up, and
// sleeps on its own semaphore until the other side publishes. The look must come after the flag: a publish
// between this side's last look and the flag finds no flag to clear and signals nothing, so a sleeper that
// did not see it would wait for the publish after it, which may never come.
void StreamBuffer::SleepOn(bool writer, int32_t end)
{
    int32_t* waiting = writer ? &m_WriterWaiting : &m_ReaderWaiting;
    Side& side = writer ? m_Writer : m_Reader;
    Semaphore& semaphore = writer ? WriterSemaphore() : ReaderSemaphore();

    AtomicStore(waiting, 1);
    AtomicFullBarrier();
    const int32_t limit = writer ? ComputeWriteLimit() : ComputeReadLimit();
    // If the exchange fails, the other side has cleared the flag and owes a signal; the wait below
    // must take it, or it would end a later sleep early.
    if (end <= limit && AtomicCompareExchange(waiting, 1, 0))
        return; // the other side moved meanwhile; no signal is owed
    if (writer)
        WakeReader();
    else
        WakeWriter();
    if (side.sleepCallback != nullptr)
        side.sleepCallback(true, side.sleepTime);
    const uint64_t before = GetMonotonicTicks();
    semaphore.WaitForSignal();
    side.sleepTime += (double)MachTicksToNanoseconds(GetMonotonicTicks() - before) * 1e-9;
    if (side.sleepCallback != nullptr)
        side.sleepCallback(false, side.sleepTime);
}

void StreamBuffer::WakeReader()
{
    // Clearing the flag by compare-and-swap limits an announced sleep to one signal.
    if (m_Mode == kModeThreaded && AtomicCompareExchange(&m_ReaderWaiting, 1, 0))
        ReaderSemaphore().Signal();
}

void StreamBuffer::WakeWriter()
{
    if (m_Mode == kModeThreaded && AtomicCompareExchange(&m_WriterWaiting, 1, 0))
        WriterSemaphore().Signal();
}

void StreamBuffer::PublishWrite()
{
    // The first barrier puts the bytes before the position that exposes them, the second puts the
    // position before the look at the flag. SleepOn orders flag and position the other way round,
    // so one of the two notices the other.
    AtomicFullBarrier();
    AtomicStore(&m_PublishedWrite, m_Writer.base + (uint32_t)m_Writer.position);
    AtomicFullBarrier();
    WakeReader();
}

// Lets the writer reuse the bytes, so in the threaded mode pointers from ReserveRead are good only
// until this call.
void StreamBuffer::PublishRead()
{
    AtomicFullBarrier();
    AtomicStore(&m_PublishedRead, m_Reader.base + (uint32_t)m_Reader.position);
    AtomicFullBarrier();
    WakeWriter();
}

// Writes the size, then each chunk padded to the alignment (at least 4) and followed by a marker:
// 10 bytes in chunks of 4 take 4 + 3 * (4 + 4) = 28. Publishing after each chunk lets data larger
// than the ring pass through while the reader drains it.
void StreamBuffer::WriteChunked(const void* data, int32_t size, int32_t alignment, int32_t chunkSize)
{
    const uint8_t* source = static_cast<const uint8_t*>(data);
    const int32_t align = alignment < 5 ? 4 : alignment;
    if (chunkSize <= 0)
        chunkSize = size;
    WriteValue<uint32_t>((uint32_t)size);
    for (int32_t offset = 0; offset < size;)
    {
        const int32_t chunk = size - offset < chunkSize ? size - offset : chunkSize;
        if (alignment >= 5)
            m_Writer.position = AlignUp(m_Writer.position, align);
        if (void* destination = ReserveWrite(AlignUp(chunk, align)))
            std::memcpy(destination, source + offset, (size_t)chunk);
        WriteValue<uint32_t>(kChunkMarker);
        PublishWrite();
        offset += chunk;
    }
    // With size 0 the loop does not run, and this publishes the size word.
    PublishWrite();
}

// The size, alignment and chunk size must equal the writer's: the stored size and the markers are
// stepped over, not compared. A null destination skips the data.
void StreamBuffer::ReadChunked(void* destination, int32_t size, int32_t alignment, int32_t chunkSize)
{
    uint8_t* target = static_cast<uint8_t*>(destination);
    const int32_t align = alignment < 5 ? 4 : alignment;
    if (chunkSize <= 0)
        chunkSize = size;
    ReadValue<uint32_t>();
    for (int32_t offset = 0; offset < size;)
    {
        const int32_t chunk = size - offset < chunkSize ? size - offset : chunkSize;
        if (alignment >= 5)
            m_Reader.position = AlignUp(m_Reader.position, align);
        const void* source = ReserveRead(AlignUp(chunk, align));
        if (target != nullptr && source != nullptr)
            std::memcpy(target + offset, source, (size_t)chunk);
        ReadValue<uint32_t>();
        PublishRead();
        offset += chunk;
    }
    if (size == 0)
        PublishRead();
}
