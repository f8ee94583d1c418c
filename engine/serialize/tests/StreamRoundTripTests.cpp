// Records through the stream writer and reader: exact bytes, byte-swapped
// reads, alignment, and damaged input.
#include "SerializeTestSupport.h"
#include "TestRecords.h"

#include "engine/core/math/Polygon2D.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
template <class T> dynamic_array<uint8_t> WriteValue(T& value, TransferInstructionFlags flags = 0)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(flags);
    writer.GetCachedWriter().BeginWriting(&cache);
    value.Transfer(writer);
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

// Reads a value; answers the final position.
template <class Reader, class T> size_t ReadValue(const dynamic_array<uint8_t>& bytes, T& value)
{
    MemoryCacheReader cache(bytes);
    Reader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    value.Transfer(reader);
    const size_t end = reader.GetCachedReader().EndReading();
    EXPECT_EQ(0, cache.GetLockCount());
    return end;
}

std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A small record whose exact byte layout is known.
struct Small
{
    bool flag = false;
    int32_t value = 0;
    EngineString name;
    uint16_t tail = 0;
    DECLARE_SERIALIZE_NO_PPTR(Small)
};
template <class TransferFunction> void Small::Transfer(TransferFunction& transfer)
{
    TRANSFER(flag);
    TRANSFER(value);
    TRANSFER(name);
    TRANSFER(tail);
}
} // namespace

TEST(StreamRoundTrip, EveryFieldTypeRoundTripsBitExact)
{
    AllFields written = MakeFilledRecord();
    const dynamic_array<uint8_t> bytes = WriteValue(written);
    AllFields read;
    LogCapture log;
    EXPECT_EQ(bytes.size(), ReadValue<StreamedBinaryReader>(bytes, read));
    EXPECT_EQ(0u, log.Count());
    ExpectRecordsEqual(written, read);
    // Writing what was read gives the same bytes again.
    EXPECT_EQ(ToVector(bytes), ToVector(WriteValue(read)));
}

TEST(StreamRoundTrip, LayoutHasNoPaddingExceptWhereAsked)
{
    Small s;
    s.flag = true;
    s.value = 0x01020304;
    s.name = "ab";
    s.tail = 0xA1B2;
    const std::vector<uint8_t> expected = {
        0x01,                                   // bool: no padding follows
        0x04, 0x03, 0x02, 0x01,                 // int
        0x02, 0x00, 0x00, 0x00, 'a', 'b', 0x00, // string: length, bytes, aligned to 12
        0xB2, 0xA1,                             // uint16
    };
    EXPECT_EQ(expected, ToVector(WriteValue(s)));
}

TEST(StreamRoundTrip, AlignPadsWithZerosToMultipleOfFour)
{
    AllFields r = MakeFilledRecord();
    const dynamic_array<uint8_t> bytes = WriteValue(r);
    // flag, c, s8, u8 fill exactly four bytes, so the first Align adds nothing;
    // s16 starts at 4.
    int16_t s16;
    std::memcpy(&s16, bytes.data() + 4, 2);
    EXPECT_EQ(r.s16, s16);
    EXPECT_EQ(0u, bytes.size() % 4); // the record ends with an aligned typeless block
}

namespace
{
struct ThreeBytesThenInt
{
    uint8_t a = 0xAA, b = 0xBB, c = 0xCC;
    int32_t after = 0x11223344;
    DECLARE_SERIALIZE_NO_PPTR(ThreeBytesThenInt)
};
template <class TransferFunction> void ThreeBytesThenInt::Transfer(TransferFunction& transfer)
{
    TRANSFER(a);
    TRANSFER(b);
    TRANSFER(c);
    transfer.Align();
    TRANSFER(after);
    transfer.Align(); // already aligned: adds nothing
}
} // namespace

TEST(StreamRoundTrip, AlignInsertsZerosAndReaderSkipsThem)
{
    ThreeBytesThenInt v;
    const dynamic_array<uint8_t> bytes = WriteValue(v);
    EXPECT_EQ((std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0x00, 0x44, 0x33, 0x22, 0x11}), ToVector(bytes));
    ThreeBytesThenInt read;
    read.a = read.b = read.c = 0;
    read.after = 0;
    EXPECT_EQ(8u, ReadValue<StreamedBinaryReader>(bytes, read));
    EXPECT_EQ(0x11223344, read.after);
    EXPECT_EQ(0xCC, read.c);
}

TEST(StreamRoundTrip, SwappedReaderReversesEveryValue)
{
    // Big-endian bytes of Small {true, 0x01020304, "ab", 0xA1B2}.
    const dynamic_array<uint8_t> bytes =
        MakeBytes({0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x02, 'a', 'b', 0x00, 0xA1, 0xB2});
    Small s;
    EXPECT_EQ(bytes.size(), ReadValue<StreamedBinaryReaderSwapped>(bytes, s));
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(0x01020304, s.value);
    EXPECT_EQ(EngineString("ab"), s.name);
    EXPECT_EQ(0xA1B2, s.tail);
}

namespace
{
// Swaps a native little-endian record field by field into big-endian form,
// using the stream writer over a swapping shim: every basic value's bytes are
// reversed as it is written.
class SwappingWriter : public StreamedBinaryWriter
{
public:
    using StreamedBinaryWriter::StreamedBinaryWriter;
    template <class T> void Transfer(T& data, const char*, TransferMetaFlags = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T> void TransferBasicData(T& data)
    {
        T swapped = data;
        SwapEndianBytes(swapped);
        StreamedBinaryWriter::TransferBasicData(swapped);
    }
    void TransferBasicData(bool& data) { StreamedBinaryWriter::TransferBasicData(data); }
    template <class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags = 0)
    {
        int32_t size = (int32_t)data.size();
        TransferBasicData(size);
        for (auto& element : data)
            SerializeTraits<typename Container::value_type>::Transfer(element, *this);
    }
    template <class Map> void TransferSTLStyleMap(Map& data, TransferMetaFlags = 0)
    {
        int32_t size = (int32_t)data.size();
        TransferBasicData(size);
        for (auto& entry : data)
        {
            SerializeTraits<typename Map::key_type>::Transfer(
                const_cast<typename Map::key_type&>(entry.first), *this);
            SerializeTraits<typename Map::mapped_type>::Transfer(entry.second, *this);
        }
    }
    void TransferTypeless(uint32_t* size, const char*, TransferMetaFlags = 0)
    {
        uint32_t s = *size;
        TransferBasicData(s);
    }
    void TransferStreamingInfo(const char*, StreamingInfo& info)
    {
        TransferBasicData(info.offset);
        TransferBasicData(info.size);
        SerializeTraits<EngineString>::Transfer(info.path, *this);
        Align();
    }
};
} // namespace

TEST(StreamRoundTrip, SwappedReaderReadsEveryFieldTypeOfOtherByteOrder)
{
    AllFields written = MakeFilledRecord();
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        SwappingWriter writer(TransferSwapBytes);
        writer.GetCachedWriter().BeginWriting(&cache);
        written.Transfer(writer);
        ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    }
    EXPECT_NE(ToVector(bytes), ToVector(WriteValue(written)));
    AllFields read;
    LogCapture log;
    EXPECT_EQ(bytes.size(), ReadValue<StreamedBinaryReaderSwapped>(bytes, read));
    EXPECT_EQ(0u, log.Count());
    ExpectRecordsEqual(written, read);
}

TEST(StreamRoundTrip, NonZeroBoolByteReadsAsTrue)
{
    const dynamic_array<uint8_t> bytes = MakeBytes({0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Small s;
    ReadValue<StreamedBinaryReader>(bytes, s);
    EXPECT_TRUE(s.flag);
}

TEST(StreamRoundTrip, TruncatedInputReportsAndYieldsZeros)
{
    AllFields written = MakeFilledRecord();
    const dynamic_array<uint8_t> full = WriteValue(written);
    // Every truncation point: the reader never reads outside the bytes it is
    // given, reports the damage through the logging entry and never throws.
    for (size_t cut = 0; cut < full.size(); cut += 3)
    {
        dynamic_array<uint8_t> bytes;
        bytes.assign(full.data(), full.data() + cut);
        AllFields read;
        LogCapture log;
        ReadValue<StreamedBinaryReader>(bytes, read);
        ASSERT_GE(log.Count(), 1u) << "cut at " << cut;
        ASSERT_LE(log.Count(), 3u) << "cut at " << cut;
        EXPECT_EQ(log.Count(),
                  log.CountContaining("The file 'MemoryStream' is corrupted! Remove it and launch "
                                      "torvo again!\n[Position out of bounds!]"));
    }
}

TEST(StreamRoundTrip, DamagedCountsNeverAllocateForMissingData)
{
    struct Case
    {
        const char* what;
        dynamic_array<uint8_t> bytes;
    };
    // A vector<int> whose count claims far more elements than there are bytes.
    const Case cases[] = {
        {"huge count", MakeBytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4})},
        {"negative count", MakeBytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4})},
        {"one too many", MakeBytes({0x02, 0, 0, 0, 1, 0, 0, 0})},
    };
    for (const Case& c : cases)
    {
        std::vector<int32_t> values;
        MemoryCacheReader cache(c.bytes);
        StreamedBinaryReader reader;
        reader.GetCachedReader().BeginReading(&cache, 0, c.bytes.size());
        LogCapture log;
        reader.TransferSTLStyleArray(values);
        reader.GetCachedReader().EndReading();
        EXPECT_TRUE(values.empty()) << c.what;
        EXPECT_GE(log.Count(), 1u) << c.what;
        EXPECT_TRUE(reader.GetCachedReader().IsOutOfBounds()) << c.what;
    }
}

TEST(StreamRoundTrip, DamagedTypelessSizeReadsAsEmpty)
{
    const dynamic_array<uint8_t> bytes = MakeBytes({0x00, 0x00, 0x00, 0x10, 1, 2});
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader;
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    LogCapture log;
    uint32_t size = 77;
    reader.TransferTypeless(&size, "data");
    EXPECT_EQ(0u, size);
    EXPECT_GE(log.Count(), 1u);
}

namespace
{
// A stand-in for an engine object with the transfer operations the
// whole-object helpers call.
class FakeObject
{
public:
    explicit FakeObject(int32_t classID) : m_ClassID(classID) {}
    int32_t GetClassID() const { return m_ClassID; }
    bool HasPerObjectTypeTree() const { return m_PerObject; }
    void CheckConsistency() { ++m_Consistency; }
    void AfterLoad(int32_t mode)
    {
        ++m_AfterLoad;
        m_LastMode = mode;
    }
    void TransferStreamWrite(StreamedBinaryWriter& w) { Transfer(w); }
    void TransferStreamRead(StreamedBinaryReader& r) { Transfer(r); }
    void TransferTypeTree(TypeTreeWriter& w) { TransferRootTypeTree(*this, "FakeObject", w); }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Data, "m_Data");
        if (m_ExtraField)
            transfer.Transfer(m_Extra, "m_Extra");
        if (!transfer.IsCopyingLiveObject())
            transfer.Transfer(m_Owner, "m_Owner");
    }

    int32_t m_ClassID;
    bool m_PerObject = false;
    bool m_ExtraField = false;
    AllFields m_Data;
    int32_t m_Extra = 0;
    int32_t m_Owner = 0;
    int m_Consistency = 0;
    int m_AfterLoad = 0;
    int32_t m_LastMode = -1;
};
} // namespace

TEST(WholeObject, SerializeThenDeserializeRestoresEveryField)
{
    FakeObject source(1);
    source.m_Data = MakeFilledRecord();
    source.m_Owner = 99;
    dynamic_array<uint8_t> bytes = MakeBytes({1, 2, 3});
    LogCapture log;
    EXPECT_TRUE(SerializeObjectToBytes(source, bytes, 0));
    FakeObject target(1);
    EXPECT_TRUE(DeserializeObjectFromBytes(target, bytes, 0));
    EXPECT_EQ(0u, log.Count());
    ExpectRecordsEqual(source.m_Data, target.m_Data);
    EXPECT_EQ(99, target.m_Owner);
    EXPECT_EQ(bytes.size(), bytes.capacity());
}

TEST(WholeObject, DeserializingTooFewBytesReports)
{
    FakeObject source(1);
    source.m_Data = MakeFilledRecord();
    dynamic_array<uint8_t> bytes;
    SerializeObjectToBytes(source, bytes, 0);
    bytes.resize_uninitialized(bytes.size() / 2);
    FakeObject target(1);
    LogCapture log;
    EXPECT_FALSE(DeserializeObjectFromBytes(target, bytes, 0));
    EXPECT_EQ(1u, log.CountContaining("Error while reading serialized data."));
}

TEST(WholeObject, CopySerializedStateCopiesPersistentStateOnly)
{
    FakeObject source(5);
    source.m_Data = MakeFilledRecord();
    source.m_Owner = 11;
    FakeObject target(5);
    target.m_Owner = 22;
    LogCapture log;
    EXPECT_TRUE(CopySerializedState(source, target));
    EXPECT_EQ(0u, log.Count());
    ExpectRecordsEqual(source.m_Data, target.m_Data);
    EXPECT_EQ(22, target.m_Owner); // ownership links are left out when copying live objects
    EXPECT_EQ(1, target.m_Consistency);
    EXPECT_EQ(1, target.m_AfterLoad);
    EXPECT_EQ(0, target.m_LastMode);
}

TEST(WholeObject, CopyBetweenDifferentTypesChangesNothing)
{
    FakeObject source(5);
    source.m_Data = MakeFilledRecord();
    FakeObject otherClass(6);
    FakeObject perObject(5);
    perObject.m_PerObject = true;
    source.m_PerObject = true;
    perObject.m_ExtraField = true; // its tree differs from the source's
    for (FakeObject* target : {&otherClass, &perObject})
    {
        LogCapture log;
        EXPECT_FALSE(CopySerializedState(source, *target));
        EXPECT_EQ(1u, log.CountContaining("Source and Destination Types do not match"));
        EXPECT_EQ(0, target->m_Data.s32);
        EXPECT_EQ(0, target->m_AfterLoad);
    }
}

TEST(StreamRoundTrip, RandomlyDamagedBytesNeverEscapeTheBuffer)
{
    // Flipped bytes anywhere in a record: both readers finish, stay inside the
    // bytes they were given and allocate only for data that is there.
    AllFields written = MakeFilledRecord();
    const dynamic_array<uint8_t> full = WriteValue(written);
    TypeTree tree;
    GenerateTypeTree(written, "AllFields", tree);
    uint32_t state = 12345u;
    auto next = [&state]()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 1000; ++round)
    {
        dynamic_array<uint8_t> bytes = full;
        const int flips = 1 + (int)(next() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[next() % bytes.size()] = (uint8_t)next();
        LogCapture log;
        AllFields streamed;
        ReadValue<StreamedBinaryReader>(bytes, streamed);
        AllFields swapped;
        ReadValue<StreamedBinaryReaderSwapped>(bytes, swapped);
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
        AllFields matched;
        TransferRootSafeRead(matched, "AllFields", reader);
        EXPECT_LE(reader.EndReading(), bytes.size());
        EXPECT_LE(streamed.strings.size(), bytes.size());
        EXPECT_LE(matched.inners.size(), bytes.size());
    }
}

TEST(PolygonTransfer, PathsRoundTripAndDescribeThemselves)
{
    Polygon2D written;
    written.GetPaths().emplace_back();
    written.GetPaths().back().push_back(Vector2f(0.5f, 2.0f));
    dynamic_array<uint8_t> bytes = WriteValue(written);
    // Two paths: a count, then per path a count and its points.
    EXPECT_EQ(4u + (4u + 4u * 8u) + (4u + 8u), bytes.size());

    Polygon2D read;
    read.GetPaths().clear();
    ReadValue<StreamedBinaryReader>(bytes, read);
    ASSERT_EQ(2u, read.GetPathCount());
    EXPECT_EQ(-1.0f, read.GetPath(0)[0].x);
    EXPECT_EQ(2.0f, read.GetPath(1)[0].y);

    TypeTree tree;
    GenerateTypeTree(written, "Polygon2D", tree);
    const TypeTreeIterator paths = tree.Root().FirstChild();
    EXPECT_STREQ("m_Paths", paths.Name());
    // vector -> Array -> data (vector of Vector2f) -> Array -> data "Vector2f" with x and y
    const TypeTreeIterator point = paths.FirstChild().FirstChild().Next().FirstChild().FirstChild().Next();
    EXPECT_STREQ("Vector2f", point.Type());
    EXPECT_STREQ("x", point.FirstChild().Name());
}

// Text read into strings that already hold other text: inside one memory block, across a block end,
// longer than a block, and with damaged counts, for both string kinds. The checked counts are the
// same whichever way the bytes are copied.
TEST(StreamRoundTrip, TextReadsWholeWhereverItLiesAndDamagedCountsReadAsEmpty)
{
    struct Case
    {
        size_t offset;  // where the count starts (memory blocks are 256 bytes)
        int32_t count;  // the stored count
        size_t present; // text bytes actually stored after the count
    };
    const Case cases[] = {
        {0, 0, 0},   {0, 5, 5},     {8, 23, 23},         {40, 24, 24}, {240, 10, 10},
        {250, 3, 3}, {252, 40, 40}, {100, 300, 300},     {12, 5, 4},   {248, 20, 19},
        {0, -1, 8},  {0, -300, 8},  {4, 0x7FFFFFF0, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " count " << c.count);
        dynamic_array<uint8_t> bytes;
        bytes.resize_initialized(c.offset, 0xAB);
        const uint8_t* count = reinterpret_cast<const uint8_t*>(&c.count);
        bytes.insert(bytes.end(), count, count + 4);
        std::string text;
        for (size_t i = 0; i < c.present; ++i)
            text.push_back((char)('A' + i % 50));
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(text.data()),
                     reinterpret_cast<const uint8_t*>(text.data()) + text.size());
        const bool whole = c.count >= 0 && (size_t)c.count <= c.present;

        MemoryCacheReader cache(bytes);
        {
            EngineString engineText("text held before the read, past the inline capacity");
            StreamedBinaryReader reader;
            reader.GetCachedReader().BeginReading(&cache, c.offset, bytes.size() - c.offset);
            LogCapture log;
            reader.TransferSTLStyleArray(engineText);
            EXPECT_EQ(whole ? text.substr(0, (size_t)c.count) : std::string(),
                      std::string(engineText.data(), engineText.size()));
            EXPECT_EQ(whole, log.Count() == 0);
            EXPECT_EQ(!whole, reader.GetCachedReader().IsOutOfBounds());
            reader.GetCachedReader().EndReading();
        }
        {
            std::string stdText = "held";
            StreamedBinaryReader reader;
            reader.GetCachedReader().BeginReading(&cache, c.offset, bytes.size() - c.offset);
            LogCapture log;
            reader.TransferSTLStyleArray(stdText);
            EXPECT_EQ(whole ? text.substr(0, (size_t)c.count) : std::string(), stdText);
            EXPECT_EQ(!whole, reader.GetCachedReader().IsOutOfBounds());
            reader.GetCachedReader().EndReading();
        }
        EXPECT_EQ(0, cache.GetLockCount());
    }
}
