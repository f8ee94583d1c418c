#pragma once
// Block caches and the cursor-in-block streams over them.
//
// A cache (CacheReaderBase / CacheWriterBase) hands out fixed-size blocks of a
// file or of memory. CachedReader and CachedWriter keep a cursor inside the
// current block, so almost every access of a basic value is one bounds test
// and one copy; accesses that cross a block end take the slow path.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/serialize/SwapEndian.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase();
    // Copies bytes straight from the source, bypassing the blocks.
    virtual void ReadDirect(void* destination, size_t position, size_t size) = 0;
    // Makes block number `block` available and answers its byte range.
    virtual void AcquireBlock(size_t block, const uint8_t** begin, const uint8_t** end) = 0;
    virtual void ReleaseBlock(size_t block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual const char* GetSourceName() const = 0;
    virtual size_t GetLength() const = 0;
    // The whole source in memory; sources without one report an error and answer null.
    virtual const uint8_t* GetAddressOfMemory() const;
    // True when the whole source lies in memory, GetLength() bytes at GetAddressOfMemory(), for as long
    // as a block of it is acquired: a reader may then read every range from that one span, holding
    // block 0 while it does.
    virtual bool IsWholeInMemory() const { return false; }
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase();
    // Ends writing at the final size; answers success.
    virtual bool FinishWriting(size_t size) = 0;
    // Reserved; every writer answers 0.
    virtual int32_t GetReservedValue() const { return 0; }
    virtual void AcquireBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void ReleaseBlock(size_t block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual const char* GetSourceName() const = 0;
    virtual size_t GetLength() const = 0;
    virtual uint8_t* GetAddressOfMemory();
};

class CachedReader
{
public:
    static constexpr size_t kNoBlock = ~size_t(0);
    // The block size the reader works with over a cache whose source is whole in memory: one block,
    // number 0, spans the source, so no range ever crosses a block end.
    static constexpr size_t kWholeSourceBlockSize = ~size_t(0);

    CachedReader();
    ~CachedReader();
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Reads of [position, position + size) of the cache's source.
    void BeginReading(CacheReaderBase* cache, size_t position, size_t size)
    {
        // A cache keeps its block size (and whether it is whole in memory) for its lifetime, so a
        // held block's number still applies.
        if (m_HoldingBlock && cache == m_Cache && position - m_BlockStart < m_BlockSize)
        {
            m_HoldingBlock = false;
            m_MinimumPosition = position;
            m_MaximumPosition = position + size;
            m_OutOfBounds = false;
            ClampBlockEnd();
            m_Cursor = m_BlockBegin + (position - m_BlockStart);
            return;
        }
        BeginReadingBlock(cache, position, size);
    }
    // Tests the final position, releases the block and answers the position.
    size_t EndReading();
    // The same, but the current block stays acquired: a following BeginReading on the same cache
    // whose start lies in that block uses it without asking the cache again (a reader that goes
    // through many small neighbouring ranges). Any other BeginReading, ReleaseHeldBlock or the
    // destructor gives it back.
    size_t EndReadingKeepBlock()
    {
        const size_t position = GetPosition();
        // Inside the range and inside the bytes the cache delivered (a cache delivers no bytes past
        // its length): nothing to report.
        if (m_Cache != nullptr && m_Block != kNoBlock && !m_OutOfBounds && position >= m_MinimumPosition &&
            position <= m_MaximumPosition && m_Cursor <= m_DeliveredEnd)
        {
            m_HoldingBlock = true;
            // Accesses before the next range find no bytes.
            m_Cursor = m_BlockEnd = m_BlockBegin;
            return position;
        }
        return EndReadingKeepBlockChecked();
    }
    // For a reader going through many neighbouring ranges of one cache (a run of objects): true when
    // the range being read ended exactly at its end with nothing to report. The range stays open:
    // ContinueReading begins the next one at once, EndReadingKeepBlock or EndReading closes it.
    bool IsAtCleanEnd() const
    {
        return GetPosition() == m_MaximumPosition && !m_OutOfBounds && m_Cursor <= m_DeliveredEnd;
    }
    // After IsAtCleanEnd answered true, with nothing read since: begins [position, position + size) in
    // the current block, as BeginReading would over a kept block; false (nothing changed) when the
    // range does not start in that block.
    bool ContinueReading(size_t position, size_t size)
    {
        if (position - m_BlockStart >= m_BlockSize)
            return false;
        m_MinimumPosition = position;
        m_MaximumPosition = position + size;
        ClampBlockEnd();
        m_Cursor = m_BlockBegin + (position - m_BlockStart);
        return true;
    }
    void ReleaseHeldBlock();

    // Copies n bytes at the cursor; reads outside the range report once and yield zeros.
    void Read(void* destination, size_t n)
    {
        if (m_Cursor <= m_BlockEnd && n <= (size_t)(m_BlockEnd - m_Cursor))
        {
            std::memcpy(destination, m_Cursor, n);
            m_Cursor += n;
        }
        else
            ReadLarge(destination, n);
    }
    template <typename T> void Read(T& value)
    {
        const uint8_t* const cursor = m_Cursor;
        if (cursor + sizeof(T) <= m_BlockEnd)
        {
            m_Cursor = cursor + sizeof(T);
            if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
            {
                // Copied through a local and stored as a T: a store of a number cannot change the
                // reader's pointers, so consecutive reads keep the cursor and the block end in
                // registers (a byte copy straight into the value could alias them and forces both to
                // be reloaded).
                T read;
                std::memcpy(&read, cursor, sizeof(T));
                value = read;
            }
            else
                std::memcpy(&value, cursor, sizeof(T));
        }
        else
            ReadSlow(&value, sizeof(T));
    }
    // Reads and reverses the bytes of the value (8-byte values as a whole).
    template <typename T> void ReadSwapped(T& value)
    {
        Read(value);
        SwapEndianBytes(value);
    }

    void ReadUInt8(uint8_t* v) { Read(*v); }
    void ReadUInt16(uint16_t* v) { Read(*v); }
    void ReadInt32(int32_t* v) { Read(*v); }
    void ReadUInt32(uint32_t* v) { Read(*v); }
    void ReadFloat(float* v) { Read(*v); }
    void ReadInt64(int64_t* v) { Read(*v); }
    void ReadUInt16Swapped(uint16_t* v) { ReadSwapped(*v); }
    void ReadInt32Swapped(int32_t* v) { ReadSwapped(*v); }
    void ReadUInt32Swapped(uint32_t* v) { ReadSwapped(*v); }
    void ReadFloatSwapped(float* v) { ReadSwapped(*v); }
    void ReadInt64Swapped(int64_t* v) { ReadSwapped(*v); }

    // Positioned reads: n bytes at an absolute position; the cursor ends after them.
    void ReadAt(void* destination, size_t n, size_t position);
    template <typename T> void ReadAt(T* value, size_t position) { ReadAt(value, sizeof(T), position); }
    void ReadUInt8At(uint8_t* v, size_t position) { ReadAt(v, position); }
    void ReadUInt16At(uint16_t* v, size_t position) { ReadAt(v, position); }
    void ReadInt32At(int32_t* v, size_t position) { ReadAt(v, position); }
    void ReadUInt32At(uint32_t* v, size_t position) { ReadAt(v, position); }
    void ReadFloatAt(float* v, size_t position) { ReadAt(v, position); }
    void ReadInt64At(int64_t* v, size_t position) { ReadAt(v, position); }

    // The next n bytes when all of them lie in the current block, the cursor moved past them; null
    // (cursor unmoved) otherwise. The block never reaches past the range, so bytes handed out here are
    // inside it.
    const uint8_t* TakeInBlock(size_t n)
    {
        if (m_Cursor <= m_BlockEnd && n <= (size_t)(m_BlockEnd - m_Cursor))
        {
            const uint8_t* bytes = m_Cursor;
            m_Cursor += n;
            return bytes;
        }
        return nullptr;
    }

    // TakeInBlock followed by Align: the cursor ends on the next multiple of 4 after the n bytes.
    const uint8_t* TakeInBlockAligned(size_t n)
    {
        if (m_Cursor <= m_BlockEnd && n <= (size_t)(m_BlockEnd - m_Cursor))
        {
            const uint8_t* bytes = m_Cursor;
            const size_t offset = (size_t)(bytes + n - m_BlockBegin);
            m_Cursor = m_BlockBegin + ((offset + 3) & ~size_t(3));
            return bytes;
        }
        return nullptr;
    }

    void Skip(size_t n);
    // Moves the cursor to the next multiple of 4 (absolute: block sizes are multiples of 4).
    void Align()
    {
        const size_t offset = (size_t)(m_Cursor - m_BlockBegin);
        m_Cursor += ((offset + 3) & ~size_t(3)) - offset;
    }
    // Moves the cursor to an absolute position.
    void SetPosition(size_t position) { Seek(position); }
    size_t GetPosition() const { return m_BlockStart + (size_t)(m_Cursor - m_BlockBegin); }

    // True once an access fell outside the range; every later access yields zeros silently.
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    size_t GetMinimumPosition() const { return m_MinimumPosition; }
    size_t GetMaximumPosition() const { return m_MaximumPosition; }
    // Bytes left before the end of the range (0 when past it).
    size_t GetRemaining() const
    {
        const size_t position = GetPosition();
        return position < m_MaximumPosition ? m_MaximumPosition - position : 0;
    }
    // The position test for an access of n bytes at p; reports and fails the
    // reader when it does not fit. Callers use it before trusting a stored count.
    bool CheckPosition(size_t position, size_t n);

    CacheReaderBase* GetCacher() const { return m_Cache; }

    // The resource images of the file being read (set by the serialized file).
    void* m_ResourceImages[3];

private:
    void ReadSlow(void* destination, size_t n);
    void ReadLarge(void* destination, size_t n);
    void Seek(size_t position);
    // Seek without the range test, for positions already tested.
    void MoveTo(size_t position);
    void BeginReadingBlock(CacheReaderBase* cache, size_t position, size_t size);
    size_t EndReadingKeepBlockChecked();
    void AcquireBlockAt(size_t block);
    // Ends the block's range at the reader's range end (the block never reaches past the range:
    // reads beyond it take the slow path, which reports them).
    void ClampBlockEnd()
    {
        const size_t blockStart = m_BlockStart;
        const uint8_t* end = m_DeliveredEnd;
        if (m_MaximumPosition < blockStart)
            end = m_BlockBegin;
        else if ((size_t)(end - m_BlockBegin) > m_MaximumPosition - blockStart)
            end = m_BlockBegin + (m_MaximumPosition - blockStart);
        m_BlockEnd = end;
    }
    void Fail();
    void ReportOutOfBounds() const;

    const uint8_t* m_Cursor;
    const uint8_t* m_BlockBegin;
    const uint8_t* m_BlockEnd;
    const uint8_t* m_DeliveredEnd; // the block's end as the cache delivered it
    CacheReaderBase* m_Cache;
    size_t m_Block;
    size_t m_BlockSize;
    size_t m_BlockStart; // m_Block * m_BlockSize, the position of the block's first byte
    size_t m_MinimumPosition;
    size_t m_MaximumPosition;
    bool m_OutOfBounds;
    bool m_HoldingBlock; // the block of the last range is still acquired, no range is being read
};

class CachedWriter
{
public:
    static constexpr size_t kNoBlock = ~size_t(0);

    CachedWriter();
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    void BeginWriting(CacheWriterBase* cache);
    // Releases the block and answers the cache's FinishWriting(GetPosition()).
    bool EndWriting();

    void Write(const void* source, size_t n)
    {
        if (n < (size_t)(m_BlockEnd - m_Cursor))
        {
            std::memcpy(m_Cursor, source, n);
            m_Cursor += n;
        }
        else
            WriteLarge(source, n);
    }
    template <typename T> void Write(const T& value)
    {
        if (m_Cursor + sizeof(T) < m_BlockEnd)
        {
            std::memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            WriteLarge(&value, sizeof(T));
    }
    void WriteUInt8(uint8_t v) { Write(v); }
    void WriteUInt16(uint16_t v) { Write(v); }
    void WriteInt32(int32_t v) { Write(v); }
    void WriteUInt32(uint32_t v) { Write(v); }
    void WriteFloat(float v) { Write(v); }
    void WriteInt64(int64_t v) { Write(v); }

    // Writes zero bytes up to the next multiple of 4.
    void Align();
    size_t GetPosition() const { return m_Block * m_BlockSize + (size_t)(m_Cursor - m_BlockBegin); }
    CacheWriterBase* GetCacheBase() const { return m_Cache; }

private:
    void WriteLarge(const void* source, size_t n);
    void WriteSlow(const void* source, size_t n);

    uint8_t* m_Cursor;
    uint8_t* m_BlockBegin;
    uint8_t* m_BlockEnd;
    size_t m_Block;
    CacheWriterBase* m_Cache;
    size_t m_BlockSize;
};
