// Block caches and the cursor-in-block streams: block boundaries, large
// reads, the end of the data and out-of-range accesses.
#include "SerializeTestSupport.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "engine/serialize/CachedReader.h"
#include "engine/serialize/FileCacherRead.h"
#include "engine/serialize/MemoryCacher.h"

namespace
{
// The part of the message that follows the source's name; a test puts the opening words and the
// name in front.
const char* const kCorrupt = "' is corrupted! Remove it and launch torvo again!\n[Position out of bounds!]";

// A pattern where every byte differs from its neighbours.
uint8_t PatternByte(size_t i)
{
    // Mixing in the higher bits of the index keeps 256-byte blocks from repeating, so data from
    // the wrong block shows up. Byte 0 is 7, while byte 256 is 6.
    return (uint8_t)((i * 131u + 7u) ^ (i >> 8));
}

dynamic_array<uint8_t> Pattern(size_t n)
{
    dynamic_array<uint8_t> bytes;
    bytes.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = PatternByte(i);
    return bytes;
}

// A file with the pattern, removed when the fixture ends.
class PatternFile
{
public:
    explicit PatternFile(size_t n)
    {
        char name[] = "/tmp/serialize-cache-XXXXXX";
        // mkstemp writes the final name over the X characters, so the path can be copied only
        // after this call.
        const int fd = mkstemp(name);
        m_Path = name;
        const dynamic_array<uint8_t> bytes = Pattern(n);
        EXPECT_EQ((ssize_t)n, write(fd, bytes.data(), n));
        close(fd);
    }
    // The tests declare the file before the cache that reads it, so the cache is destroyed first.
    ~PatternFile() { std::remove(m_Path.c_str()); }
    const char* Path() const { return m_Path.c_str(); }

private:
    std::string m_Path;
};

// Builds the value a little-endian read gives by starting with the highest byte. At position 0 the
// bytes 07 8A 0D 90 become 0x900D8A07.
uint32_t PatternWord(size_t position)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | PatternByte(position + (size_t)i);
    return v;
}
} // namespace

TEST(CachedWriter, WritingExactlyToBlockEndMovesToNextBlock)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    CachedWriter writer;
    writer.BeginWriting(&cache);
    EXPECT_EQ(1, cache.GetAcquireCount());
    const dynamic_array<uint8_t> data = Pattern(256);
    // Stops 4 bytes short of the 256-byte block, so the next 32-bit value fills it exactly.
    writer.Write(data.data(), 252);
    EXPECT_EQ(1, cache.GetAcquireCount());
    writer.WriteUInt32(0xAABBCCDD); // ends exactly at the block end
    // The writer takes the next block as soon as the current one is full, before any byte is
    // written to it.
    EXPECT_EQ(2, cache.GetAcquireCount());
    EXPECT_EQ(256u, writer.GetPosition());
    writer.WriteUInt8(0x5A);
    EXPECT_EQ(257u, writer.GetPosition());
    EXPECT_TRUE(writer.EndWriting());
    // Memory is acquired in whole blocks, and ending the writing trims both size and capacity to
    // the 257 bytes written.
    ASSERT_EQ(257u, bytes.size());
    EXPECT_EQ(257u, bytes.capacity());
    EXPECT_EQ(0, std::memcmp(bytes.data(), data.data(), 252));
    uint32_t word;
    std::memcpy(&word, bytes.data() + 252, 4);
    EXPECT_EQ(0xAABBCCDDu, word);
    EXPECT_EQ(0x5A, bytes[256]);
}

TEST(CachedWriter, ValuesStraddlingBlocksAndLargeWritesAreExact)
{
    // From 253 and 255 the 8-byte value crosses the block end at 256, while from 0 and 1 it stays
    // inside the first block. Start 0 also covers a write of no bytes.
    for (size_t start : {0u, 1u, 253u, 255u})
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter cache(bytes);
        CachedWriter writer;
        writer.BeginWriting(&cache);
        const dynamic_array<uint8_t> data = Pattern(start + 1000);
        writer.Write(data.data(), start);
        writer.WriteInt64(0x0102030405060708LL); // straddles a block end for some starts
        writer.Write(data.data() + start, 1000); // longer than a block
        const size_t end = writer.GetPosition();
        EXPECT_TRUE(writer.EndWriting());
        ASSERT_EQ(start + 8 + 1000, end);
        ASSERT_EQ(end, bytes.size());
        int64_t v;
        std::memcpy(&v, bytes.data() + start, 8);
        EXPECT_EQ(0x0102030405060708LL, v) << start;
        EXPECT_EQ(0, std::memcmp(bytes.data() + start + 8, data.data() + start, 1000)) << start;
    }
}

TEST(CachedWriter, AlignWritesZerosFromTheBlockBegin)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    CachedWriter writer;
    writer.BeginWriting(&cache);
    writer.WriteUInt8(0xFF);
    // Three zeros bring the position from 1 to 4. The second call finds it aligned and writes
    // nothing.
    writer.Align();
    EXPECT_EQ(4u, writer.GetPosition());
    writer.Align();
    EXPECT_EQ(4u, writer.GetPosition());
    EXPECT_TRUE(writer.EndWriting());
    EXPECT_EQ(std::vector<uint8_t>({0xFF, 0, 0, 0}), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

TEST(BlockMemoryCache, WrittenBlocksReadBack)
{
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    CachedWriter writer;
    writer.BeginWriting(&cache);
    const dynamic_array<uint8_t> data = Pattern(1000);
    writer.Write(data.data(), data.size());
    EXPECT_TRUE(writer.EndWriting());
    EXPECT_EQ(1000u, cache.GetLength());
    // Three full blocks of 256 bytes hold 768, and the remaining 232 need a fourth.
    EXPECT_EQ(4u, cache.GetBlockCount());

    MemoryCacherReadBlocks blocks(cache.GetBlocks(), cache.GetLength(), kMemoryCacheBlockSize);
    CachedReader reader;
    reader.BeginReading(&blocks, 0, blocks.GetLength());
    dynamic_array<uint8_t> out;
    out.resize_uninitialized(1000);
    reader.Read(out.data(), 10);
    reader.Read(out.data() + 10, 990); // crosses blocks, partly by direct reads
    EXPECT_EQ(1000u, reader.EndReading());
    EXPECT_EQ(0, std::memcmp(out.data(), data.data(), 1000));
    // The reader hands out the writer's first block itself, so both work on the same memory.
    EXPECT_EQ(cache.GetBlocks()[0], blocks.GetAddressOfMemory());
}

TEST(CachedReader, ValueStraddlingTwoFileBlocksIsAssembled)
{
    PatternFile file(3 * kFileCacherBlockSize);
    FileCacherRead cache(file.Path(), kFileCacherBlockSize);
    ASSERT_EQ(3 * kFileCacherBlockSize, cache.GetLength());
    CachedReader reader;
    // Two bytes before a block end, so each of the two blocks supplies half of the value.
    const size_t position = kFileCacherBlockSize - 2;
    reader.BeginReading(&cache, position, 16);
    uint32_t v = 0;
    reader.ReadUInt32(&v);
    EXPECT_EQ(PatternWord(position), v);
    EXPECT_EQ(position + 4, reader.GetPosition());
    // EndReading answers where the cursor stopped, not the end of the 16-byte range.
    EXPECT_EQ(position + 4, reader.EndReading());
}

TEST(CachedReader, LargeUnalignedReadUsesBlocksForHeadAndTailAndDirectReadForTheMiddle)
{
    const size_t bs = kFileCacherBlockSize;
    PatternFile file(5 * bs);
    FileCacherRead cache(file.Path(), bs);
    CachedReader reader;
    // Starting at 100, the read takes the rest of block 0, all of blocks 1 and 2, and the first
    // 100 bytes of block 3.
    const size_t position = 100;
    reader.BeginReading(&cache, 0, cache.GetLength());
    reader.Skip(position);
    dynamic_array<uint8_t> out;
    out.resize_uninitialized(3 * bs);
    reader.Read(out.data(), out.size());
    EXPECT_EQ(position + 3 * bs, reader.GetPosition());
    // The two whole blocks in the middle are fetched together in a single direct read.
    EXPECT_EQ(1u, cache.GetDirectReadCount());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(PatternByte(position + i), out[i]) << i;
    // The next value after the large read is read from the right block.
    uint32_t v = 0;
    reader.ReadUInt32(&v);
    EXPECT_EQ(PatternWord(position + 3 * bs), v);
    reader.EndReading();
}

TEST(CachedReader, FileCacheReadsAheadOneBlock)
{
    const size_t bs = kFileCacherBlockSize;
    PatternFile file(4 * bs + 10);
    FileCacherRead cache(file.Path(), bs);
    CachedReader reader;
    reader.BeginReading(&cache, 0, cache.GetLength());
    dynamic_array<uint8_t> out;
    out.resize_uninitialized(cache.GetLength());
    // Small steps keep the reads going through the blocks. The last step is cut to the bytes left,
    // so the reader does not run past the end.
    for (size_t i = 0; i < out.size(); i += 16)
        reader.Read(out.data() + i, out.size() - i < 16 ? out.size() - i : 16);
    EXPECT_EQ(cache.GetLength(), reader.EndReading());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(PatternByte(i), out[i]) << i;
    // Five blocks, each issued once (the read-ahead is the next block's read).
    EXPECT_EQ(5u, cache.GetBlockReadCount());
    EXPECT_EQ(0u, cache.GetDirectReadCount());
}

TEST(CachedReader, ReadPastObjectEndInFirstBlockIsCaughtOnce)
{
    const dynamic_array<uint8_t> bytes = Pattern(64);
    MemoryCacheReader cache(bytes);
    CachedReader reader;
    // The range covers bytes 8 to 13, so after one 4-byte value only bytes 12 and 13 remain.
    reader.BeginReading(&cache, 8, 6); // an object of 6 bytes inside a larger source
    uint32_t first = 0;
    reader.ReadUInt32(&first);
    EXPECT_EQ(PatternWord(8), first);
    LogCapture log;
    uint32_t second = 0xFFFFFFFF;
    reader.ReadUInt32(&second); // 2 bytes left in the object: caught though the source has more
    // A value that does not fit is zeroed as a whole; the two bytes still available are not handed
    // out.
    EXPECT_EQ(0u, second);
    EXPECT_TRUE(reader.IsOutOfBounds());
    const size_t reported = log.Count();
    // The number of messages may be 1 to 3, but each of them has to be the corruption message with
    // the source's name.
    EXPECT_GE(reported, 1u);
    EXPECT_LE(reported, 3u);
    EXPECT_EQ(reported, log.CountContaining((std::string("The file 'MemoryStream") + kCorrupt).c_str()));
    // Later accesses yield zeros without more messages.
    uint8_t later = 0xFF;
    reader.ReadUInt8(&later);
    EXPECT_EQ(0, later);
    uint64_t far = 1;
    // Position 40 lies inside the 64-byte source but outside the object's range, so it counts as
    // out of bounds too.
    reader.ReadAt(&far, 40);
    EXPECT_EQ(0u, far);
    EXPECT_EQ(reported, log.Count());
    // The first value moved the cursor from 8 to 12, and the failed reads left it there.
    EXPECT_EQ(12u, reader.EndReading());
    EXPECT_EQ(reported, log.Count());
}

TEST(CachedReader, ReadPastSourceEndReportsEachFailedTest)
{
    const dynamic_array<uint8_t> bytes = Pattern(10);
    MemoryCacheReader cache(bytes);
    CachedReader reader;
    reader.BeginReading(&cache, 0, 10);
    // Leaves 2 bytes for a 4-byte read, with the range and the source ending at the same place.
    reader.Skip(8);
    LogCapture log;
    uint32_t v = 0xFFFFFFFF;
    reader.ReadUInt32(&v);
    EXPECT_EQ(0u, v);
    // The source is too short and the range ends too early: two messages.
    EXPECT_EQ(2u, log.Count());
    // A failed read does not give the block back; that happens in EndReading.
    EXPECT_EQ(0, cache.GetLockCount() - 1); // the reader still holds its one block
    reader.EndReading();
    EXPECT_EQ(0, cache.GetLockCount());
}

TEST(CachedReader, LargeReadPastEndIsZeroFilledWithoutTouchingTheSource)
{
    const dynamic_array<uint8_t> bytes = Pattern(300);
    MemoryCacheReader cache(bytes);
    CachedReader reader;
    reader.BeginReading(&cache, 0, 300);
    reader.Skip(10);
    dynamic_array<uint8_t> out;
    // The filler 0xEE proves that the zeros come from the reader. All 600 bytes must be cleared,
    // including the 290 for which the source had data.
    out.resize_initialized(600, 0xEE);
    LogCapture log;
    reader.Read(out.data(), out.size());
    EXPECT_GE(log.Count(), 1u);
    for (uint8_t b : out)
        ASSERT_EQ(0, b);
}

TEST(CachedReader, PositionedReadsInAndOutsideTheCurrentBlock)
{
    const dynamic_array<uint8_t> bytes = Pattern(1024);
    MemoryCacheReader cache(bytes);
    CachedReader reader;
    reader.BeginReading(&cache, 0, bytes.size());
    // Position 254 crosses the block end at 256, 600 and 3 jump forwards and back to other blocks,
    // and 1020 ends exactly at the end of the data.
    const size_t positions[] = {0, 100, 254, 600, 3, 1020};
    for (size_t p : positions)
    {
        uint32_t v = 0;
        reader.ReadUInt32At(&v, p);
        EXPECT_EQ(PatternWord(p), v) << p;
        // A positioned read also moves the cursor, leaving it just behind the value.
        EXPECT_EQ(p + 4, reader.GetPosition());
    }
    LogCapture log;
    uint32_t v = 1;
    // Only 2 of the 4 bytes exist here, so the result is zero and not a partial value.
    reader.ReadUInt32At(&v, 1022);
    EXPECT_EQ(0u, v);
    EXPECT_GE(log.Count(), 1u);
}

TEST(CachedReader, AlignCountsFromAbsolutePositions)
{
    const dynamic_array<uint8_t> bytes = Pattern(600);
    MemoryCacheReader cache(bytes);
    CachedReader reader;
    // The range starts at the odd position 257. Alignment goes to 260, a multiple of 4 in the
    // source; counted from the range's start, 257 would already be aligned.
    reader.BeginReading(&cache, 257, 100);
    reader.Align();
    EXPECT_EQ(260u, reader.GetPosition());
    reader.Align();
    EXPECT_EQ(260u, reader.GetPosition());
    reader.Skip(1);
    reader.Align();
    // One byte after 260 the next multiple of 4 is 264.
    EXPECT_EQ(264u, reader.GetPosition());
    reader.EndReading();
}

TEST(CachedReader, ReadingBeforeTheRangeIsReported)
{
    const dynamic_array<uint8_t> bytes = Pattern(600);
    MemoryCacheReader cache(bytes);
    CachedReader reader;
    reader.BeginReading(&cache, 300, 100);
    {
        LogCapture log;
        uint32_t v = 1;
        // Position 10 lies in the first 256-byte block, while the range from 300 lies in the
        // second.
        reader.ReadUInt32At(&v, 10);
        EXPECT_EQ(0u, v);
        EXPECT_EQ(1u, log.Count());
    }
    reader.EndReading();

    // Bytes before the range in the block the cursor is in (the previous object's) are outside too.
    reader.BeginReading(&cache, 300, 100);
    uint32_t v = 0;
    // This read puts the cursor into the block from 256 to 511, which also holds position 296.
    // Block bounds alone would let the next positioned read through, so the start of the range has
    // to be checked as well.
    reader.ReadUInt32(&v);
    EXPECT_EQ(PatternWord(300), v);
    LogCapture log;
    v = 1;
    reader.ReadUInt32At(&v, 296);
    EXPECT_EQ(0u, v);
    EXPECT_EQ(1u, log.Count());
    EXPECT_TRUE(reader.IsOutOfBounds());
}

TEST(CacheSources, FileCacheReportsMissingMemoryAndShortDirectReads)
{
    PatternFile file(100);
    FileCacherRead cache(file.Path(), kFileCacherBlockSize);
    LogCapture log;
    EXPECT_EQ(nullptr, cache.GetAddressOfMemory());
    EXPECT_EQ(1u,
              log.CountContaining("GetAddressOfMemory called on CacheReaderBase which does not support it"));
    dynamic_array<uint8_t> out;
    out.resize_initialized(50, 0xEE);
    // Of the 50 bytes asked for at 80, the 100-byte file has 20. Those are delivered, and the
    // other 30 are zeroed over the 0xEE filler.
    cache.ReadDirect(out.data(), 80, 50);
    EXPECT_EQ(1u, log.CountContaining("m_FileSize - position < size"));
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(PatternByte(80 + i), out[i]);
    for (size_t i = 20; i < 50; ++i)
        EXPECT_EQ(0, out[i]); // nothing past the file is left uninitialised
}

TEST(CacheSources, MissingFileHasNoBytes)
{
    // Opening a missing file raises no failure here: the source simply has length 0, and the error
    // shows at the first read.
    FileCacherRead cache("/nonexistent/serialize/file", kFileCacherBlockSize);
    EXPECT_EQ(0u, cache.GetLength());
    CachedReader reader;
    reader.BeginReading(&cache, 0, 16);
    // Capturing starts after BeginReading, so the message counted comes from the read.
    LogCapture log;
    int32_t v = 5;
    reader.ReadInt32(&v);
    EXPECT_EQ(0, v);
    EXPECT_GE(log.CountContaining("The file '/nonexistent/serialize/file' is corrupted!"), 1u);
}

TEST(CacheSources, MemoryWriterAndReaderBlocks)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter writer(bytes);
    EXPECT_EQ(0, writer.GetReservedValue());
    EXPECT_STREQ("MemoryStream", writer.GetSourceName());
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // Block 2 is requested without blocks 0 and 1, and the buffer grows to hold all three: 3 * 256
    // = 768 bytes, with the block starting at 512.
    writer.AcquireBlock(2, &begin, &end);
    EXPECT_EQ(768u, bytes.size());
    EXPECT_EQ(256, end - begin);
    EXPECT_EQ(bytes.data() + 512, begin);
    EXPECT_TRUE(writer.FinishWriting(700));
    EXPECT_EQ(700u, bytes.size());
    EXPECT_EQ(700u, bytes.capacity());

    MemoryCacheReader reader(bytes);
    const uint8_t* rb = nullptr;
    const uint8_t* re = nullptr;
    reader.AcquireBlock(2, &rb, &re);
    EXPECT_EQ(bytes.data() + 512, rb);
    // The last block ends with the data, so it has 188 bytes instead of 256.
    EXPECT_EQ(700 - 512, re - rb);
    reader.AcquireBlock(3, &rb, &re);
    EXPECT_EQ(nullptr, rb);
    // Block 3 lies past the data and yields null, yet it counts as acquired and has to be released
    // like block 2.
    EXPECT_EQ(2, reader.GetLockCount());
    reader.ReleaseBlock(2);
    reader.ReleaseBlock(3);
    EXPECT_EQ(0, reader.GetLockCount());
}

// A block kept after a range serves the next range that starts in it without a new acquisition,
// ends at that range's own end, and goes back to the cache on a range elsewhere, on release and
// when the reader is destroyed.
TEST(CachedReader, KeptBlockServesTheNextRangeInItWithThatRangesBounds)
{
    const dynamic_array<uint8_t> bytes = Pattern(600);
    MemoryCacheReader cache(bytes);
    {
        // The reader lives in an inner scope, so the lock count can be checked after its
        // destructor has run.
        CachedReader reader;
        reader.BeginReading(&cache, 100, 40);
        reader.Skip(36);
        uint32_t v = 0;
        // Reads bytes 136 to 139 and so uses up the range exactly.
        reader.ReadUInt32(&v);
        EXPECT_EQ(PatternWord(136), v);
        EXPECT_EQ(140u, reader.EndReadingKeepBlock());
        // The range has ended but its block is still locked, ready for the next range.
        EXPECT_EQ(1, cache.GetLockCount());

        // An earlier range in the same block: the kept block must stop at 28, not at 140.
        reader.BeginReading(&cache, 20, 8);
        EXPECT_EQ(1, cache.GetLockCount());
        reader.ReadUInt32(&v);
        EXPECT_EQ(PatternWord(20), v);
        reader.ReadUInt32(&v);
        EXPECT_EQ(PatternWord(24), v);
        {
            LogCapture log;
            // The cursor stands at 28, the end of this range. The kept block has more bytes, so
            // only renewed bounds can make this read fail.
            reader.ReadUInt32(&v);
            EXPECT_EQ(0u, v);
            EXPECT_EQ(1u, log.Count());
            EXPECT_TRUE(reader.IsOutOfBounds());
        }
        EXPECT_EQ(28u, reader.EndReadingKeepBlock());

        // The next range starts fresh: no failure carried over, and it runs on into the next block.
        reader.BeginReading(&cache, 250, 12);
        EXPECT_FALSE(reader.IsOutOfBounds());
        reader.Skip(2);
        // Reads bytes 252 to 255, up to the exact end of the first block, so the following value
        // has to come from the second.
        reader.ReadUInt32(&v);
        EXPECT_EQ(PatternWord(252), v);
        reader.ReadUInt32(&v);
        EXPECT_EQ(PatternWord(256), v);
        // Two of the 12 bytes were skipped and 8 read, so the cursor stops at 260, short of the
        // range's end at 262.
        EXPECT_EQ(260u, reader.EndReadingKeepBlock());
        EXPECT_EQ(1, cache.GetLockCount()); // the second block, the first went back

        // A range in another block gives the kept one back first.
        reader.BeginReading(&cache, 520, 4);
        // A count of 1 shows that the block from 256 was returned when the one from 512 was taken.
        EXPECT_EQ(1, cache.GetLockCount());
        reader.ReadUInt32(&v);
        EXPECT_EQ(PatternWord(520), v);
        reader.EndReadingKeepBlock();
        reader.ReleaseHeldBlock();
        EXPECT_EQ(0, cache.GetLockCount());
        reader.ReleaseHeldBlock(); // nothing kept: nothing released twice
        EXPECT_EQ(0, cache.GetLockCount());

        reader.BeginReading(&cache, 0, 4);
        // Leaves a block kept on purpose, so that the reader's destructor has one to give back.
        reader.EndReadingKeepBlock();
        EXPECT_EQ(1, cache.GetLockCount());
    }
    EXPECT_EQ(0, cache.GetLockCount());
}

// A kept block belongs to its cache: a range of another cache acquires from that one.
TEST(CachedReader, KeptBlockIsNotUsedForAnotherCache)
{
    const dynamic_array<uint8_t> first = Pattern(64);
    dynamic_array<uint8_t> second = Pattern(64);
    // Every byte is inverted, so a value taken from the first cache's kept block cannot pass for
    // one from the second.
    for (uint8_t& b : second)
        b = (uint8_t)~b;
    MemoryCacheReader a(first);
    MemoryCacheReader b(second);
    CachedReader reader;
    reader.BeginReading(&a, 0, 8);
    reader.EndReadingKeepBlock();
    reader.BeginReading(&b, 4, 4);
    // Starting a range on the second cache already returns the block to the first one, before
    // anything is read.
    EXPECT_EQ(0, a.GetLockCount());
    EXPECT_EQ(1, b.GetLockCount());
    uint32_t v = 0;
    reader.ReadUInt32(&v);
    // Inverting each byte inverts the whole word, so the expected value is the complement of the
    // pattern.
    EXPECT_EQ(~PatternWord(4), v);
    reader.EndReading();
    EXPECT_EQ(0, b.GetLockCount());
}
