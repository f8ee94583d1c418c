/*
 * These tests pin down how StreamedResource compares, describes itself and is stored. The helpers
 * push a value through its Transfer method into a memory buffer and back, with the reader type
 * choosing native or swapped byte order. The last test reads data written from a smaller struct,
 * guided by that struct's type tree, to show that fields absent from the data keep their values.
 */
#include "engine/files/StreamedResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
// Serializes into a new byte array. The writer reaches the array through the cache, so the bytes
// are complete only after EndWriting, which also reports whether writing succeeded.
dynamic_array<uint8_t> Write(StreamedResource& value)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cache);
    value.Transfer(writer);
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

// Reads into an existing value and returns the end position reported by the reader. Callers
// compare it with the buffer size to prove that nothing was left over or read twice.
template <class Reader> size_t Read(const dynamic_array<uint8_t>& bytes, StreamedResource& value)
{
    MemoryCacheReader cache(bytes);
    Reader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    value.Transfer(reader);
    return reader.GetCachedReader().EndReading();
}

StreamedResource Make(const char* source, uint64_t offset, uint64_t size)
{
    StreamedResource r;
    r.m_Source = source;
    r.m_Offset = offset;
    r.m_Size = size;
    return r;
}

TEST(StreamedResourceTest, EqualityComparesAllThreeFields)
{
    const StreamedResource a = Make("sharedassets0.resource", 16, 4096);
    EXPECT_EQ(a, Make("sharedassets0.resource", 16, 4096));
    // Each inequality changes exactly one field, so a comparison that ignored that field would
    // fail on its own line.
    EXPECT_NE(a, Make("sharedassets1.resource", 16, 4096));
    EXPECT_NE(a, Make("sharedassets0.resource", 17, 4096));
    EXPECT_NE(a, Make("sharedassets0.resource", 16, 4095));
}

TEST(StreamedResourceTest, TypeTreeNamesTheThreeFields)
{
    StreamedResource r;
    TypeTree tree;
    GenerateTypeTree(r, "StreamedResource", tree);
    // The iterator walks siblings in transfer order, so this checks the order of the fields as
    // well as their names and types.
    TypeTreeIterator source = tree.Root().FirstChild();
    EXPECT_STREQ(source.Name(), "m_Source");
    EXPECT_STREQ(source.Type(), "string");
    EXPECT_STREQ(source.FirstChild().Name(), "Array");
    TypeTreeIterator offset = source.Next();
    EXPECT_STREQ(offset.Name(), "m_Offset");
    EXPECT_STREQ(offset.Type(), "UInt64");
    EXPECT_EQ(offset->m_ByteSize, 8);
    EXPECT_STREQ(offset.Next().Name(), "m_Size");
    EXPECT_STREQ(offset.Next().Type(), "UInt64");
}

TEST(StreamedResourceTest, StreamLayoutRoundTripAndSwappedRead)
{
    StreamedResource r = Make("abc", 0x0102030405060708ull, 0x10);
    const dynamic_array<uint8_t> bytes = Write(r);
    ASSERT_EQ(bytes.size(), 4u + 3u + 1u + 16u); // length, text, one byte of alignment, two 8-byte values
    uint64_t offset;
    // The offset value starts at byte 8: a 4-byte length, 3 characters and 1 byte of padding come
    // before it.
    std::memcpy(&offset, bytes.data() + 8, 8);
    EXPECT_EQ(offset, 0x0102030405060708ull);

    StreamedResource read;
    EXPECT_EQ(Read<StreamedBinaryReader>(bytes, read), bytes.size());
    EXPECT_EQ(read, r);

    // The same value in the other byte order: each 8-byte value fully reversed.
    dynamic_array<uint8_t> big;
    // Built by hand rather than by a writer: length 3 with its high byte first, the text, a
    // padding byte, then the offset as 1 to 8 and the size ending in 0x10, again 24 bytes in all.
    for (uint8_t b : std::initializer_list<uint8_t>{0, 0, 0, 3, 'a', 'b', 'c', 0, 1, 2, 3, 4,
                                                    5, 6, 7, 8, 0,   0,   0,   0, 0, 0, 0, 0x10})
        big.push_back(b);
    StreamedResource swapped;
    EXPECT_EQ(Read<StreamedBinaryReaderSwapped>(big, swapped), big.size());
    EXPECT_EQ(swapped, r);
}

// Stored data with only the size field.
struct SizeOnly
{
    // A value that differs from the size of 0 in the resource read later, so the test can tell
    // that it really came from the data.
    uint64_t m_Size = 77;
    static const char* GetTypeString() { return "StreamedResource"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer) { transfer.Transfer(m_Size, "m_Size"); }
};

TEST(StreamedResourceTest, TypeTreeMatchingReadKeepsFieldsNotStored)
{
    SizeOnly stored;
    TypeTree tree;
    // The tree describes only m_Size, and it is what the reader later relies on to know which
    // fields the bytes contain.
    GenerateTypeTree(stored, "StreamedResource", tree);
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().BeginWriting(&cache);
        stored.Transfer(writer);
        ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    }
    // The source and offset are set to recognisable values that must survive; the size of 0 must
    // be overwritten.
    StreamedResource r = Make("kept", 5, 0);
    {
        MemoryCacheReader cache(bytes);
        // Takes the tree of the stored data, not of StreamedResource, and the full range of 8
        // bytes that the single field occupies.
        SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
        TransferRootSafeRead(r, "StreamedResource", reader);
        reader.EndReading();
    }
    EXPECT_EQ(r, Make("kept", 5, 77));
}
} // namespace
