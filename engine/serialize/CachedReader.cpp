/*
 * Streams bytes out of and into block caches, holding one block at a time and moving a cursor
 * through its memory. A reader is bound to a byte range by BeginReadingBlock; reads the current
 * block can't serve are checked against that range and the source length, then continue in the
 * block that holds the position. The first failure is sticky: later reads yield zeros until a new
 * range begins. A writer runs from BeginWriting through its writes to EndWriting, which hands the
 * final length to the cache. Each acquired block has to be released to the same cache it came
 * from.
 */
#include "engine/serialize/CachedReader.h"

#include <string>

#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RunFailure.h"

namespace
{
// Stands in for the range of a block that has no memory (a block past the
// source's end), so cursor arithmetic never starts from null.
const uint8_t s_EmptyBlock[4] = {0, 0, 0, 0};
// Writable twin of s_EmptyBlock for the writer's non-const pointers. It is used as an empty range,
// begin equal to end, so no bytes are stored in it.
uint8_t s_EmptyWriteBlock[4] = {0, 0, 0, 0};
} // namespace

CacheReaderBase::~CacheReaderBase() = default;

// Fallback for caches without one contiguous span. A cache that answers true to IsWholeInMemory
// has to override it, because AcquireBlockAt then reads through this address.
const uint8_t* CacheReaderBase::GetAddressOfMemory() const
{
    ReportLogEntry("GetAddressOfMemory called on CacheReaderBase which does not support it", __LINE__,
                   kLogModeError);
    return nullptr;
}

CacheWriterBase::~CacheWriterBase() = default;

uint8_t* CacheWriterBase::GetAddressOfMemory()
{
    ReportLogEntry("GetAddressOfMemory called on CacheWriterBase which does not support it", __LINE__,
                   kLogModeError);
    return nullptr;
}

CachedReader::CachedReader()
    : m_Cursor(s_EmptyBlock), m_BlockBegin(s_EmptyBlock), m_BlockEnd(s_EmptyBlock),
      m_DeliveredEnd(s_EmptyBlock), m_Cache(nullptr), m_Block(0), m_BlockSize(0), m_BlockStart(0),
      m_MinimumPosition(0), m_MaximumPosition(0), m_OutOfBounds(false), m_HoldingBlock(false)
{
    m_ResourceImages[0] = m_ResourceImages[1] = m_ResourceImages[2] = nullptr;
}

CachedReader::~CachedReader()
{
    // Covers a range that was never ended as well as a block kept by EndReadingKeepBlockChecked.
    // After EndReading the block is kNoBlock, so nothing is released twice.
    if (m_Cache != nullptr && m_Block != kNoBlock && m_BlockSize != 0)
        m_Cache->ReleaseBlock(m_Block);
}

// Replaces the block fields without releasing the old block, so the caller must have released it.
// The cursor is left at the block's first byte, and the caller moves it to the wanted position.
void CachedReader::AcquireBlockAt(size_t block)
{
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    m_Cache->AcquireBlock(block, &begin, &end);
    if (m_BlockSize == kWholeSourceBlockSize)
    {
        // The acquisition of the cache's block 0 stands for the whole source, read from its span.
        begin = m_Cache->GetAddressOfMemory();
        end = begin != nullptr ? begin + m_Cache->GetLength() : nullptr;
    }
    if (begin == nullptr || end < begin)
        begin = end = s_EmptyBlock;
    m_Block = block;
    m_BlockStart = block * m_BlockSize;
    m_BlockBegin = begin;
    m_DeliveredEnd = end;
    // m_BlockEnd is not assigned directly here but left to this call, so the new block's start and
    // delivered end are stored first.
    ClampBlockEnd();
    m_Cursor = begin;
}

void CachedReader::BeginReadingBlock(CacheReaderBase* cache, size_t position, size_t size)
{
    // Has to run before m_Cache is replaced, because the held block belongs to the previous cache.
    ReleaseHeldBlock();
    m_Cache = cache;
    m_BlockSize = cache->IsWholeInMemory() ? kWholeSourceBlockSize : cache->GetBlockSize();
    m_MinimumPosition = position;
    m_MaximumPosition = position + size;
    m_OutOfBounds = false;
    // Handled before the division below, which a block size of zero would break.
    if (m_BlockSize == 0)
    {
        // A cache without blocks can deliver nothing.
        m_Block = 0;
        m_BlockStart = 0;
        m_Cursor = m_BlockBegin = m_BlockEnd = m_DeliveredEnd = s_EmptyBlock;
        Fail();
        return;
    }
    // With 1024-byte blocks, position 2500 falls in block 2, which starts at 2048, so the cursor
    // goes 452 bytes in.
    AcquireBlockAt(position / m_BlockSize);
    m_Cursor = m_BlockBegin + (position - m_BlockStart);
}

size_t CachedReader::EndReading()
{
    // The position depends on the block fields, so it is taken before they are reset. The
    // zero-length check reports a cursor that has run outside the range.
    const size_t position = GetPosition();
    CheckPosition(position, 0);
    if (m_Cache != nullptr && m_Block != kNoBlock && m_BlockSize != 0)
        m_Cache->ReleaseBlock(m_Block);
    m_Block = kNoBlock;
    m_BlockStart = kNoBlock * m_BlockSize;
    m_Cursor = m_BlockBegin = m_BlockEnd = m_DeliveredEnd = s_EmptyBlock;
    return position;
}

// Ends the range but leaves the block acquired; the next BeginReadingBlock or the destructor
// releases it. Without a block to keep, it does the same as EndReading.
size_t CachedReader::EndReadingKeepBlockChecked()
{
    if (m_Cache == nullptr || m_Block == kNoBlock || m_BlockSize == 0)
        return EndReading();
    const size_t position = GetPosition();
    CheckPosition(position, 0);
    m_HoldingBlock = true;
    // Accesses before the next range find no bytes.
    m_Cursor = m_BlockEnd = m_BlockBegin;
    return position;
}

void CachedReader::ReleaseHeldBlock()
{
    if (!m_HoldingBlock)
        return;
    m_HoldingBlock = false;
    m_Cache->ReleaseBlock(m_Block);
    m_Block = kNoBlock;
    m_BlockStart = kNoBlock * m_BlockSize;
    m_Cursor = m_BlockBegin = m_BlockEnd = m_DeliveredEnd = s_EmptyBlock;
}

void CachedReader::Fail()
{
    m_OutOfBounds = true;
    // Every later access takes the slow path, which yields zeros: also the reads by position of bytes
    // before the cursor, which the block would still hold.
    m_BlockEnd = m_BlockBegin;
}

// Reads the source name from m_Cache, so it needs a cache; CheckPosition deals with a null one
// before it gets here.
void CachedReader::ReportOutOfBounds() const
{
    const std::string message =
        std::string("The file '") + m_Cache->GetSourceName() +
        "' is corrupted! Remove it and launch torvo again!\n[Position out of bounds!]";
    ReportLogEntry(message, __LINE__, kLogModeFatalErrorDontExtractStacktrace);
    // What the file holds past this point reads as zeros: the run cannot be what its data says.
    NoteRunFailure(std::string("the file '") + m_Cache->GetSourceName() +
                   "' is corrupted (a read past its end)");
}

// Tests that the n bytes from position lie in both the range and the source. In a range from 100
// to 200, 10 bytes at 190 end at 200 and pass, while 20 bytes end at 210 and fail. With n of 0 the
// end position itself is valid. After a failure it returns false without reporting again.
bool CachedReader::CheckPosition(size_t position, size_t n)
{
    if (m_OutOfBounds)
        return false;
    if (m_Cache == nullptr)
    {
        Fail();
        return false;
    }
    // A sum that wraps round would look like a small, valid end, so it is replaced by the largest
    // size_t.
    const bool overflow = position + n < position;
    const size_t last = overflow ? ~size_t(0) : position + n;
    bool ok = true;
    if (m_Cache->GetLength() < last)
    {
        ReportOutOfBounds();
        ok = false;
    }
    if (m_MaximumPosition < last)
    {
        ReportOutOfBounds();
        ok = false;
    }
    if (position < m_MinimumPosition)
    {
        ReportOutOfBounds();
        ok = false;
    }
    if (!ok)
        Fail();
    return ok;
}

// Seeking exactly to the end of the range is allowed. A refused seek leaves the reader in its
// failed state.
void CachedReader::Seek(size_t position)
{
    if (CheckPosition(position, 0))
        MoveTo(position);
}

// Does no range check, so callers test the position first. The block size must not be zero.
void CachedReader::MoveTo(size_t position)
{
    const size_t block = position / m_BlockSize;
    if (block != m_Block)
    {
        // The old block goes back before the next is acquired, so the reader never holds two.
        if (m_Block != kNoBlock)
            m_Cache->ReleaseBlock(m_Block);
        AcquireBlockAt(block);
    }
    m_Cursor = m_BlockBegin + (position - block * m_BlockSize);
}

// Copies from at most two blocks, so n must not exceed the block size. With 1024-byte blocks, 8
// bytes at position 1020 are read as 4 from block 0 and 4 from block 1.
void CachedReader::ReadSlow(void* destination, size_t n)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t position = GetPosition();
    if (!CheckPosition(position, n))
    {
        std::memset(out, 0, n);
        return;
    }
    // Both positions below lie inside the range just tested.
    MoveTo(position);
    // The cursor can lie beyond the end of a short block, where a plain subtraction would wrap to
    // a huge count.
    size_t available = m_Cursor < m_BlockEnd ? (size_t)(m_BlockEnd - m_Cursor) : 0;
    const size_t first = n < available ? n : available;
    std::memcpy(out, m_Cursor, first);
    m_Cursor += first;
    if (first == n)
        return;
    // If the block ended early, this position is still in the same block, nothing is available
    // there and the test below turns the read into a failure.
    MoveTo(position + first);
    available = m_Cursor < m_BlockEnd ? (size_t)(m_BlockEnd - m_Cursor) : 0;
    const size_t rest = n - first;
    if (m_OutOfBounds || available < rest)
    {
        // The source delivered a shorter block than its length promised.
        std::memset(out + first, 0, rest);
        if (!m_OutOfBounds)
        {
            ReportOutOfBounds();
            Fail();
        }
        return;
    }
    std::memcpy(out + first, m_Cursor, rest);
    m_Cursor += rest;
}

// Splits a long read into a head up to the next block boundary, whole blocks copied straight to
// the destination, and a tail. With 1024-byte blocks, 3000 bytes at position 1000 become 24, 2048
// and 928.
void CachedReader::ReadLarge(void* destination, size_t n)
{
    // Up to one block spans two blocks at most, which ReadSlow can handle. A zero block size also
    // leaves here, before the modulo below.
    if (m_BlockSize == 0 || n <= m_BlockSize)
    {
        ReadSlow(destination, n);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t position = GetPosition();
    if (!CheckPosition(position, n))
    {
        std::memset(out, 0, n);
        return;
    }
    size_t remaining = n;
    const size_t inBlock = position % m_BlockSize;
    if (inBlock != 0)
    {
        const size_t head = m_BlockSize - inBlock < remaining ? m_BlockSize - inBlock : remaining;
        ReadSlow(out, head);
        out += head;
        remaining -= head;
        position += head;
    }
    if (remaining >= m_BlockSize)
    {
        const size_t length = m_Cache->GetLength();
        const size_t limit = length < position + remaining ? length : position + remaining;
        const size_t bytes = limit > position ? ((limit - position) / m_BlockSize) * m_BlockSize : 0;
        if (bytes != 0)
        {
            m_Cache->ReadDirect(out, position, bytes);
            out += bytes;
            remaining -= bytes;
            position += bytes;
            m_Cursor += bytes; // past the block end: the next access seeks
        }
    }
    while (remaining != 0)
    {
        // Chunks are capped at the block size, the most that ReadSlow accepts.
        const size_t chunk = remaining < m_BlockSize ? remaining : m_BlockSize;
        ReadSlow(out, chunk);
        out += chunk;
        remaining -= chunk;
    }
}

// Leaves the cursor behind the bytes read, so a following sequential read continues from there.
void CachedReader::ReadAt(void* destination, size_t n, size_t position)
{
    const size_t blockStart = m_BlockStart;
    // The order of the tests matters: position is known to be at or after blockStart before the
    // subtraction, and n is compared with what is left instead of being added, so nothing wraps.
    // In a full 1024-byte block starting at 1024, position 1100 is offset 76 and leaves 948 bytes.
    // The minimum is tested separately because a block can also hold bytes from before the range.
    if (m_Block != kNoBlock && position >= blockStart && position >= m_MinimumPosition &&
        position - blockStart <= (size_t)(m_BlockEnd - m_BlockBegin) &&
        n <= (size_t)(m_BlockEnd - m_BlockBegin) - (position - blockStart))
    {
        m_Cursor = m_BlockBegin + (position - blockStart);
        std::memcpy(destination, m_Cursor, n);
        m_Cursor += n;
        return;
    }
    // Checks all n bytes before moving; Seek alone would test only the start.
    if (m_OutOfBounds || !CheckPosition(position, n))
    {
        std::memset(destination, 0, n);
        return;
    }
    Seek(position);
    Read(destination, n);
}

void CachedReader::Skip(size_t n)
{
    // A skip may land exactly on the block end without changing blocks; the next read moves on.
    // The first test keeps a cursor already past the end from wrapping the subtraction.
    if (m_Cursor <= m_BlockEnd && n <= (size_t)(m_BlockEnd - m_Cursor))
    {
        m_Cursor += n;
        return;
    }
    Seek(GetPosition() + n);
}

CachedWriter::CachedWriter()
    : m_Cursor(s_EmptyWriteBlock), m_BlockBegin(s_EmptyWriteBlock), m_BlockEnd(s_EmptyWriteBlock), m_Block(0),
      m_Cache(nullptr), m_BlockSize(0)
{
}

// Writing starts at block 0, and the cache has to stay alive until EndWriting, which lets go of
// it.
void CachedWriter::BeginWriting(CacheWriterBase* cache)
{
    m_Cache = cache;
    m_BlockSize = cache->GetBlockSize();
    m_Block = 0;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    cache->AcquireBlock(0, &begin, &end);
    if (begin == nullptr)
        begin = end = s_EmptyWriteBlock;
    m_BlockBegin = begin;
    m_BlockEnd = end;
    m_Cursor = begin;
}

bool CachedWriter::EndWriting()
{
    if (m_Cache == nullptr)
        return false;
    // Taken first, because the steps below reset the block and cursor it is derived from.
    const size_t position = GetPosition();
    m_Cache->ReleaseBlock(m_Block);
    m_Block = kNoBlock;
    // The last block is released before the cache is told the final length. Its result is the
    // caller's only sign from this method of whether the output was completed.
    const bool ok = m_Cache->FinishWriting(position);
    m_Cursor = m_BlockBegin = m_BlockEnd = s_EmptyWriteBlock;
    m_Block = 0;
    m_Cache = nullptr;
    return ok;
}

// Feeds WriteSlow pieces it can accept: 2500 bytes with 1024-byte blocks go out as 1024, 1024 and
// 452.
void CachedWriter::WriteLarge(const void* source, size_t n)
{
    if (m_Cache == nullptr)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (n != 0)
    {
        const size_t chunk = n < m_BlockSize ? n : m_BlockSize;
        // A zero block size would never reduce n, so the loop has to stop here.
        if (chunk == 0)
            return;
        WriteSlow(in, chunk);
        in += chunk;
        n -= chunk;
    }
}

// Crosses at most one block boundary and ignores a request larger than a block. With 1024-byte
// blocks and the cursor at 1020, 8 bytes are split into 4 for this block and 4 for the next.
void CachedWriter::WriteSlow(const void* source, size_t n)
{
    if (m_BlockSize < n)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t available = (size_t)(m_BlockEnd - m_Cursor);
    const size_t first = n < available ? n : available;
    std::memcpy(m_Cursor, in, first);
    m_Cursor += first;
    // Space left in the block means that all n bytes fitted, so there is no rest to write.
    if (m_Cursor < m_BlockEnd)
        return;
    // The write reached the block end: move to the next block at once.
    m_Cache->ReleaseBlock(m_Block);
    ++m_Block;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Cache->AcquireBlock(m_Block, &begin, &end);
    if (begin == nullptr)
        begin = end = s_EmptyWriteBlock;
    m_BlockBegin = begin;
    m_BlockEnd = end;
    m_Cursor = begin;
    const size_t rest = n - first;
    // The rest is zero when the write ended exactly at the boundary; the next block is then
    // already open for the following write.
    if (rest != 0 && rest <= (size_t)(m_BlockEnd - m_Cursor))
    {
        std::memcpy(m_Cursor, in + first, rest);
        m_Cursor += rest;
    }
}

void CachedWriter::Align()
{
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    const size_t offset = (size_t)(m_Cursor - m_BlockBegin);
    // Pads to a multiple of four: offset 13 needs 3 bytes, offset 16 none. The offset counts from
    // the block's start, so it matches the position in the whole output when the block size is
    // itself a multiple of four.
    const size_t padding = ((offset + 3) & ~size_t(3)) - offset;
    if (padding != 0)
        Write(kZeros, padding);
}
