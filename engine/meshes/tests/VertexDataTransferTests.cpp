// Vertex data through every transfer kind: the stored bytes, the byte-swapped reader, the type-tree
// reader, the older channel counts and stored layouts that must be refused.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/meshes/tests/ChannelMasks.h"
#include "engine/meshes/VertexDataTransfer.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{

// Runs the value's own Transfer over a growing memory buffer. EndWriting has to come before the
// return, because the cached writer may still hold bytes that have not reached the buffer.
template <class T> dynamic_array<uint8_t> Write(T& value)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&cache);
    value.Transfer(writer);
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

// Returns the count EndReading reports, which callers compare with the record size to show that no
// stored byte was left over. The reader type picks the byte order.
template <class Reader, class T> size_t Read(const dynamic_array<uint8_t>& bytes, T& value)
{
    MemoryCacheReader cache(bytes);
    Reader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    value.Transfer(reader);
    return reader.GetCachedReader().EndReading();
}

// Writes in the byte order of the machine, so records built with it suit the reader that does not
// swap. The caller must have sized the buffer already.
void Put32(dynamic_array<uint8_t>& bytes, size_t at, uint32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}

// Position and UV0 in stream 0, colour in stream 1, three vertices with distinct bytes.
void MakeSample(VertexData& data)
{
    const uint32_t streams[4] = {kPos | kUV0, kColor, 0, 0};
    // A failed ASSERT leaves only this helper; the calling test would carry on with an empty
    // record.
    ASSERT_TRUE(data.Resize(3, kPos | kUV0 | kColor, 0, streams, kDefaultChannelFormats));
    // The fill also covers the gap at bytes 60 to 63 between the streams, so comparisons check
    // that the gap is stored too.
    for (uint32_t i = 0; i < data.m_DataSize; ++i)
        data.m_Data[i] = static_cast<uint8_t>(i * 7 + 1);
}

// Compares the layout before the bytes, since the memcmp relies on both blocks having the same
// size. The second argument is the record that was read back.
void ExpectSameRecord(const VertexData& a, const VertexData& b)
{
    EXPECT_EQ(a.GetChannelMask(), b.GetChannelMask());
    EXPECT_EQ(a.GetVertexCount(), b.GetVertexCount());
    EXPECT_EQ(a.m_DataSize, b.m_DataSize);
    for (int c = 0; c < kShaderChannelCount; ++c)
        EXPECT_EQ(a.m_Channels[c], b.m_Channels[c]) << c;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        EXPECT_EQ(a.m_Streams[s].channelMask, b.m_Streams[s].channelMask);
        EXPECT_EQ(a.m_Streams[s].offset, b.m_Streams[s].offset);
        EXPECT_EQ(a.m_Streams[s].stride, b.m_Streams[s].stride);
    }
    // ASSERT stops here when no block was read, before memcmp would receive a null pointer.
    ASSERT_NE(b.m_Data, nullptr);
    EXPECT_EQ(std::memcmp(a.m_Data, b.m_Data, a.m_DataSize), 0);
    EXPECT_EQ(b.CheckConsistency(), nullptr);
}

// The stored bytes of a record: mask, count, channel array, byte count, bytes.
dynamic_array<uint8_t> StoredRecord(uint32_t mask, uint32_t count, const std::vector<ChannelInfo>& channels,
                                    uint32_t dataSize, uint32_t bytesPresent)
{
    dynamic_array<uint8_t> bytes;
    // The fixed 16 bytes are four 32-bit fields: mask, vertex count, channel count and byte count.
    // The block is padded to a multiple of 4 and stays zero. Because dataSize and bytesPresent are
    // separate, a record can claim more bytes than it has.
    bytes.resize_initialized(16 + 4 * channels.size() + ((bytesPresent + 3) & ~3u), 0);
    Put32(bytes, 0, mask);
    Put32(bytes, 4, count);
    Put32(bytes, 8, static_cast<uint32_t>(channels.size()));
    for (size_t i = 0; i < channels.size(); ++i)
        std::memcpy(bytes.data() + 12 + 4 * i, &channels[i], 4);
    Put32(bytes, 12 + 4 * channels.size(), dataSize);
    return bytes;
}
} // namespace

TEST(VertexDataTransfer, StreamBytesAreTheStoredLayoutAndReadBackIdentical)
{
    VertexData data;
    MakeSample(data);
    const dynamic_array<uint8_t> bytes = Write(data);
    // 4 + 4 + (4 + 8 x 4) + 4 + 76 bytes of block (already a multiple of 4).
    ASSERT_EQ(bytes.size(), 124u);
    uint32_t word;
    // Offset 8 is the length of the channel array, which follows the mask and the vertex count.
    std::memcpy(&word, bytes.data() + 8, 4);
    EXPECT_EQ(word, 8u);
    const uint8_t colour[4] = {1, 0, kChannelFormatColor, 4};
    // A channel is stored as four single bytes: stream, offset, format and dimension. Colour opens
    // stream 1, so its offset is 0.
    EXPECT_EQ(std::memcmp(bytes.data() + 12 + 4 * kShaderChannelColor, colour, 4), 0);
    // The eight channels take bytes 12 to 43, which puts the byte count of the block at 44.
    std::memcpy(&word, bytes.data() + 44, 4);
    EXPECT_EQ(word, 76u);

    VertexData read;
    EXPECT_EQ(Read<StreamedBinaryReader>(bytes, read), bytes.size());
    ExpectSameRecord(data, read);

    // The other byte order: every 32-bit field is swapped, the channel bytes and block are not.
    dynamic_array<uint8_t> swapped = bytes;
    // Mask, vertex count, array length and byte count are the only multi-byte fields, so reversing
    // these four is enough to imitate the other byte order.
    for (size_t at : {0, 4, 8, 44})
        std::reverse(swapped.data() + at, swapped.data() + at + 4);
    VertexData readSwapped;
    EXPECT_EQ(Read<StreamedBinaryReaderSwapped>(swapped, readSwapped), bytes.size());
    ExpectSameRecord(data, readSwapped);

    // No block writes a count of 0.
    VertexData empty;
    empty.UpdateStreams(0, kPos, 0, kSingleStreamMasks, kDefaultChannelFormats);
    // The channels are still stored in full, so the size is 4 + 4 + 36 + 4 = 48 with nothing after
    // the zero byte count.
    EXPECT_EQ(Write(empty).size(), 48u);
}

TEST(VertexDataTransfer, TypeTreeNamesTheFieldsAndTheSafeReaderReadsThem)
{
    VertexData data;
    MakeSample(data);
    TypeTree tree;
    GenerateTypeTree(data, "VertexData", tree);
    std::vector<std::string> fields;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + ":" + it.Type());
    const std::vector<std::string> expected = {"m_CurrentChannels:unsigned int", "m_VertexCount:unsigned int",
                                               "m_Channels:vector", "m_DataSize:TypelessData"};
    EXPECT_EQ(fields, expected);
    // Steps past the mask and the count to m_Channels, goes down to its first child, and takes the
    // second child there, which describes one element of the array.
    TypeTreeIterator element = tree.Root().FirstChild().Next().Next().FirstChild().FirstChild().Next();
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "ChannelInfo");
    EXPECT_STREQ(element.FirstChild().Name(), "stream");
    EXPECT_STREQ(element.FirstChild().Type(), "UInt8");

    const dynamic_array<uint8_t> bytes = Write(data);
    MemoryCacheReader cache(bytes);
    VertexData read;
    // The reader finds fields through the type tree and not by fixed order, so it needs the tree
    // as well as the bytes, and the tree must outlive it.
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    TransferRootSafeRead(read, "VertexData", reader);
    EXPECT_EQ(reader.EndReading(), bytes.size());
    ExpectSameRecord(data, read);
}

TEST(VertexDataTransfer, OlderChannelCountsMapToTheCurrentChannels)
{
    // No stored channels: the mask keeps bits 0-4 and moves the old tangent bit 5 to 7, default formats.
    {
        // The mask has bits 0, 5 and 6. Bit 0 stays position, bit 5 becomes the tangent and bit 6
        // is dropped. Two vertices of 12 + 16 = 28 bytes account for the 56 stored bytes.
        const dynamic_array<uint8_t> bytes = StoredRecord(0x21 | 0x40, 2, {}, 56, 56);
        VertexData read;
        EXPECT_EQ(Read<StreamedBinaryReader>(bytes, read), bytes.size());
        EXPECT_EQ(read.GetChannelMask(), kPos | kTangent);
        EXPECT_EQ(read.m_Streams[0].stride, 28u);
        EXPECT_EQ(read.m_Channels[kShaderChannelTangent], (ChannelInfo{0, 12, kChannelFormatFloat, 4}));
        EXPECT_EQ(read.CheckConsistency(), nullptr);
    }
    // Six stored channels: the sixth is the tangent and a byte colour gets four components; stored
    // offsets are recomputed.
    {
        // The offset of 99 is deliberately useless, to show that stored offsets are ignored.
        // Colour is stored with dimension 1 and must come back with 4.
        const std::vector<ChannelInfo> six = {{0, 99, kChannelFormatFloat, 3}, {},
                                              {0, 0, kChannelFormatColor, 1},  {0, 0, kChannelFormatFloat, 2},
                                              {},                              {0, 0, kChannelFormatFloat, 4}};
        // Mask 0x2D has bits 0, 2, 3 and 5, matching the four channels filled in above.
        const dynamic_array<uint8_t> bytes = StoredRecord(0x2D, 1, six, 36, 36);
        VertexData read;
        EXPECT_EQ(Read<StreamedBinaryReader>(bytes, read), bytes.size());
        EXPECT_EQ(read.GetChannelMask(), kPos | kColor | kUV0 | kTangent);
        EXPECT_EQ(read.m_Channels[kShaderChannelVertex].offset, 0u);
        EXPECT_EQ(read.m_Channels[kShaderChannelColor], (ChannelInfo{0, 12, kChannelFormatColor, 4}));
        EXPECT_EQ(read.m_Channels[kShaderChannelTangent], (ChannelInfo{0, 24, kChannelFormatFloat, 4}));
        // 12 + 4 + 8 + 16 = 40, with the tangent following the UVs at 24.
        EXPECT_EQ(read.m_Streams[0].stride, 40u);
        // 36 stored bytes are fewer than the 40 the layout needs.
        EXPECT_STREQ(read.CheckConsistency(), "the vertex data is smaller than its layout");
    }
}

TEST(VertexDataTransfer, MalformedStoredRecordsAreRefusedWithoutReadingOutside)
{
    struct Case
    {
        const char* name;
        dynamic_array<uint8_t> bytes;
        const char* error; // of CheckConsistency, null when the record is sound
        const char* log;   // a logged message, or null
    };
    const ChannelInfo pos{0, 0, kChannelFormatFloat, 3};
    std::vector<Case> cases;
    // Three is not a channel count the reader knows. It logs that, and the record it leaves must
    // still pass the consistency check.
    cases.push_back({"unknown channel count", StoredRecord(1, 1, {pos, pos, pos}, 12, 12), nullptr,
                     "Unknown shader channel count"});
    cases.push_back({"stream 4", StoredRecord(1, 1, {{4, 0, 0, 3}, {}, {}, {}, {}, {}, {}, {}}, 12, 12),
                     "a vertex channel names a stream, format or dimension out of range", nullptr});
    cases.push_back({"format 5", StoredRecord(1, 1, {{0, 0, 5, 3}, {}, {}, {}, {}, {}, {}, {}}, 12, 12),
                     "a vertex channel names a stream, format or dimension out of range", nullptr});
    // Five floats would need 20 bytes and 20 are stored, so the dimension is the only thing left
    // to complain about.
    cases.push_back({"dimension 5", StoredRecord(1, 1, {{0, 0, 0, 5}, {}, {}, {}, {}, {}, {}, {}}, 20, 20),
                     "a vertex channel names a stream, format or dimension out of range", nullptr});
    // Four positions need 48 bytes but only 12 are stored.
    cases.push_back({"small data size", StoredRecord(1, 4, {pos, {}, {}, {}, {}, {}, {}, {}}, 12, 12),
                     "the vertex data is smaller than its layout", nullptr});
    // A count of 2^30 vertices wraps a 32-bit size product; the 64-bit check still sees it.
    cases.push_back({"huge vertex count", StoredRecord(1, 0x40000000u, {{0, 0, 0, 4}, {}, {}, {}, {}, {}, {}, {}}, 0, 0),
                     "the vertex data is smaller than its layout", nullptr});
    // A byte count beyond the stored bytes reads as no block.
    cases.push_back({"byte count past the end", StoredRecord(1, 1, {pos, {}, {}, {}, {}, {}, {}, {}}, 0x7FFFFFF0u, 12),
                     "the vertex data is smaller than its layout", nullptr});
    for (Case& c : cases)
    {
        // A fresh capture for each case, opened before the read, keeps messages of earlier cases
        // out of the count.
        objects_test::LogCapture log;
        VertexData read;
        // Reading a bad record is expected to return normally; the damage is reported by
        // CheckConsistency or the log, so the byte count is not looked at.
        Read<StreamedBinaryReader>(c.bytes, read);
        if (c.error == nullptr)
        {
            EXPECT_EQ(read.CheckConsistency(), nullptr) << c.name;
        }
        else
        {
            EXPECT_STREQ(read.CheckConsistency(), c.error) << c.name;
        }
        if (c.log != nullptr)
        {
            EXPECT_EQ(log.CountExact(c.log), 1u) << c.name;
        }
        // Whatever the record claims, the block kept cannot be larger than the record itself. For
        // the claim of 0x7FFFFFF0 bytes this shows that the stored count was not taken over.
        EXPECT_LE(read.m_DataSize, c.bytes.size()) << c.name;
    }
}
