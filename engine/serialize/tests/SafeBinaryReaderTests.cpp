// Reads through a stored type tree: renamed, reordered, missing and
// converted fields.
#include "SerializeTestSupport.h"
#include "TestRecords.h"

#include "engine/serialize/MemoryCacher.h"

namespace
{
// Stored form of a reference whose path ID is 32 bits wide; CurrentSettings reads the same field
// into 64 bits.
struct OldRef
{
    int32_t fileID = 0;
    int32_t pathID = 0;
    DECLARE_SERIALIZE_NO_PPTR(OldRef)
};
template <class TransferFunction> void OldRef::Transfer(TransferFunction& transfer)
{
    // The stored names differ from the member names, so they are passed by hand instead of through
    // TRANSFER.
    transfer.Transfer(fileID, "m_FileID");
    transfer.Transfer(pathID, "m_PathID"); // an old 32-bit path ID
}

// The stored layout.
struct StoredSettings
{
    int32_t m_Ambient = 0;
    int32_t asFloat = 0;
    int8_t minusOne = 0;
    // Held as a byte because the test stores 2, a value a bool could not carry.
    uint8_t boolByte = 0;
    uint8_t twoAsUInt8 = 0;
    float floatAsInt = 0;
    // CurrentSettings never asks for this field, so the reader has to get past it to reach the
    // ones behind.
    EngineString dropped;
    std::vector<Inner> items;
    std::vector<int32_t> emptyInts;
    std::vector<std::pair<int32_t, float>> pairs;
    OldRef ref;
    int32_t late = 0;
    DECLARE_SERIALIZE_NO_PPTR(StoredSettings)
};
template <class TransferFunction> void StoredSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Ambient);
    TRANSFER(asFloat);
    TRANSFER(minusOne);
    transfer.TransferWithTypeString(boolByte, "boolByte", "bool"); // a raw byte stored as "bool"
    TRANSFER(twoAsUInt8);
    // The fields so far take 4 + 4 + 1 + 1 + 1 = 11 bytes; one byte of padding puts floatAsInt at
    // offset 12.
    transfer.Align();
    TRANSFER(floatAsInt);
    TRANSFER(dropped);
    TRANSFER(items);
    TRANSFER(emptyInts);
    TRANSFER(pairs);
    TRANSFER(ref);
    TRANSFER(late);
}

// The layout the running code asks for.
struct CurrentSettings
{
    // The starting values differ from what the test expects to read, so a field that was skipped
    // by mistake shows up. Where no read should happen, as with 77 and 55, the starting value is
    // itself the expected result.
    int32_t late = -1;
    int32_t m_AmbientLight = -1;
    float asFloat = -1;
    uint64_t minusOne = 0;
    int32_t boolByte = -1;
    bool twoAsUInt8 = false;
    int32_t floatAsInt = 77;
    int32_t notStored = 55;
    std::vector<Inner> items;
    // Starts filled: reading a stored array of length zero must empty it, not leave it alone.
    std::vector<int32_t> emptyInts = {1, 2, 3};
    std::vector<std::pair<int32_t, float>> pairs;
    int32_t fileID = 0;
    int64_t pathID = 0;
    bool didReadNotStored = true;
    DECLARE_SERIALIZE_NO_PPTR(CurrentSettings)
};
template <class TransferFunction> void CurrentSettings::Transfer(TransferFunction& transfer)
{
    // Stored last but requested first, so fields have to be found by name and not by position.
    TRANSFER(late);
    TRANSFER(m_AmbientLight);
    TRANSFER(asFloat);
    TRANSFER(minusOne);
    TRANSFER(boolByte);
    TRANSFER(twoAsUInt8);
    TRANSFER(floatAsInt);
    TRANSFER(notStored);
    // Must come straight after notStored, because it reports on the latest property only.
    didReadNotStored = transfer.DidReadLastProperty();
    TRANSFER(items);
    TRANSFER(emptyInts);
    TRANSFER(pairs);
    // Opens the stored reference by hand, so that its two children land directly in fileID and
    // pathID. The names inside are looked up under "ref" until the matching EndTransfer.
    transfer.BeginTransfer("ref", "OldRef", nullptr, true);
    transfer.Transfer(fileID, "m_FileID");
    transfer.Transfer(pathID, "m_PathID");
    transfer.EndTransfer();
}

// Values picked to tell conversions apart: -1 shows sign extension, 2 shows whether a bool is
// normalised, and 3.5 has no exact int.
StoredSettings MakeStored()
{
    StoredSettings s;
    s.m_Ambient = 0x0A0B0C0D;
    s.asFloat = -7;
    s.minusOne = -1;
    s.boolByte = 2;
    s.twoAsUInt8 = 2;
    s.floatAsInt = 3.5f;
    s.dropped = "gone";
    // Item i holds i, i / 2 and a string of i letters, so item 3 is {3, 1.5, "ddd"} and item 0 has
    // an empty string. The strings make the elements differ in size, so an element's offset cannot
    // be computed from its index alone.
    for (int i = 0; i < 8; ++i)
        s.items.push_back(Inner{i, (float)i * 0.5f, EngineString(std::string((size_t)i, (char)('a' + i)))});
    s.pairs = {{1, 1.5f}, {2, 2.5f}, {3, 3.5f}};
    s.ref.fileID = 3;
    s.ref.pathID = 123456;
    s.late = 99;
    return s;
}

// Serialized bytes together with the type tree that describes them; the reader needs both.
struct Stored
{
    dynamic_array<uint8_t> bytes;
    TypeTree tree;
};

// Writes the value and builds its tree from the same object, so the two agree. className should
// match the name later given to Read; the field rename is registered for "RenderSettings" only.
template <class T> Stored Store(T& value, const char* className)
{
    Stored stored;
    MemoryCacheWriter cache(stored.bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&cache);
    value.Transfer(writer);
    // Writing has to be finished before the bytes are used, and a failure here would make later
    // read results meaningless.
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    GenerateTypeTree(value, className, stored.tree);
    return stored;
}

// Conversions and renames are registered globally, so they are set up before each test and cleared
// after it to keep them out of other tests.
class SafeBinaryReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDefaultSafeBinaryConversions();
        RegisterRenamedField("RenderSettings", "m_Ambient", "m_AmbientLight");
    }
    void TearDown() override
    {
        ClearSafeBinaryConversions();
        ClearRenamedFields();
    }

    // Reads the stored bytes from offset 0 to their end, guided by the stored tree, and returns
    // what EndReading reports. Fields that are not read keep the values the caller put in.
    template <class T> size_t Read(const Stored& stored, T& value, const char* className, uint32_t flags = 0)
    {
        // Declared before the reader, which holds its address, and therefore destroyed after it.
        MemoryCacheReader cache(stored.bytes);
        SafeBinaryReader reader(flags, kMemDefault, stored.tree.Root(), 0, (int32_t)stored.bytes.size(),
                                &cache);
        TransferRootSafeRead(value, className, reader);
        return reader.EndReading();
    }
};
} // namespace

TEST_F(SafeBinaryReaderTest, FindsRenamedReorderedAndConvertedFields)
{
    StoredSettings stored = MakeStored();
    const Stored data = Store(stored, "RenderSettings");
    CurrentSettings current;
    LogCapture log;
    Read(data, current, "RenderSettings");
    // Neither the missing notStored nor the float that cannot become an int may log anything.
    EXPECT_EQ(0u, log.Count());
    EXPECT_EQ(99, current.late);                        // asked for first, stored last
    EXPECT_EQ(0x0A0B0C0D, current.m_AmbientLight);      // stored under its former name
    EXPECT_EQ(-7.0f, current.asFloat);                  // "int" read as "float"
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, current.minusOne); // "SInt8" -1 sign-extended
    EXPECT_EQ(2, current.boolByte);                     // a stored bool byte is not normalised
    EXPECT_TRUE(current.twoAsUInt8);                    // "UInt8" 2 read as bool
    EXPECT_EQ(77, current.floatAsInt);                  // no conversion from float: unchanged
    EXPECT_EQ(55, current.notStored);
    EXPECT_FALSE(current.didReadNotStored);
    ASSERT_EQ(stored.items.size(), current.items.size());
    EXPECT_EQ(stored.items, current.items); // elements with aligned strings, walked one by one
    EXPECT_TRUE(current.emptyInts.empty());
    EXPECT_EQ(stored.pairs, current.pairs); // fixed-size elements addressed directly
    EXPECT_EQ(3, current.fileID);
    EXPECT_EQ(123456, current.pathID); // an old "int" path ID widened
}

TEST_F(SafeBinaryReaderTest, SameLayoutReadsLikeTheStreamReader)
{
    AllFields written = MakeFilledRecord();
    const Stored data = Store(written, "AllFields");
    AllFields read;
    LogCapture log;
    // Only an upper bound: the reader must not end beyond the stored bytes.
    EXPECT_LE(Read(data, read, "AllFields"), data.bytes.size());
    EXPECT_EQ(0u, log.Count());
    ExpectRecordsEqual(written, read);
}

TEST_F(SafeBinaryReaderTest, ElementsCanBeReadOutOfOrderAndRepeatedly)
{
    StoredSettings stored = MakeStored();
    const Stored data = Store(stored, "RenderSettings");
    MemoryCacheReader cache(data.bytes);
    SafeBinaryReader reader(0, kMemDefault, data.tree.Root(), 0, (int32_t)data.bytes.size(), &cache);
    // Drives the reader by hand along the path root, items, Array. The Begin calls that open a
    // level must be closed in reverse order before a field of an outer level can be read.
    ASSERT_EQ(SafeBinaryReader::kMatchesType, reader.BeginTransfer("Base", "RenderSettings", nullptr, true));
    ASSERT_EQ(SafeBinaryReader::kMatchesType, reader.BeginTransfer("items", "vector", nullptr, false));
    int32_t size = 0;
    ASSERT_EQ(SafeBinaryReader::kMatchesType, reader.BeginArrayTransfer("Array", "Array", size));
    EXPECT_EQ(8, size);
    // Element k is the k-th "data" request; reading 4, then 5 walks forward from the cache.
    for (int k : {0, 1, 2, 3, 4, 5, 6, 7})
    {
        Inner inner;
        reader.Transfer(inner, "data");
        EXPECT_EQ(stored.items[(size_t)k], inner) << k;
    }
    reader.EndArrayTransfer();
    reader.EndTransfer();
    int32_t late = 0;
    // Back at root level, the lookup by name passes over emptyInts, pairs and ref.
    reader.Transfer(late, "late");
    EXPECT_EQ(99, late);
    reader.EndTransfer();
    // late is the last field stored, so after it the reader should stand exactly at the end.
    EXPECT_EQ(data.bytes.size(), reader.EndReading());
}

TEST_F(SafeBinaryReaderTest, RootWithAnotherNameIsReportedAndReadAnyway)
{
    StoredSettings stored = MakeStored();
    Stored data = Store(stored, "RenderSettings");
    // Node 0 is the root. Its name changes while the type name stays "RenderSettings", and the
    // fields below must still be found.
    data.tree.SetNodeName(0, "Renamed");
    CurrentSettings current;
    LogCapture log;
    Read(data, current, "RenderSettings");
    EXPECT_EQ(1u, log.CountContaining("name != m_OldBaseType.Name ()"));
    EXPECT_EQ(99, current.late);
}

TEST_F(SafeBinaryReaderTest, SwappedBytesAreReversed)
{
    Stored data;
    // Tree of {int value; vector<SInt16> shorts} and its big-endian bytes.
    {
        // The values passed here are empty because only the layout is wanted; the bytes are
        // written by hand below.
        TypeTreeWriter writer(data.tree);
        writer.BeginTransfer("Base", "Swapped", nullptr, 0);
        int32_t value = 0;
        std::vector<int16_t> shorts;
        writer.Transfer(value, "value");
        writer.Transfer(shorts, "shorts");
        writer.EndTransfer();
    }
    // The int 0x01020304, the element count 2, then 0xFFFE and 0x0005, which are -2 and 5 as
    // signed 16-bit values. The count needs swapping as well as the elements: unswapped it would
    // be 0x02000000.
    data.bytes = MakeBytes({0x01, 0x02, 0x03, 0x04, 0, 0, 0, 2, 0xFF, 0xFE, 0x00, 0x05});
    MemoryCacheReader cache(data.bytes);
    SafeBinaryReader reader(TransferSwapBytes, kMemDefault, data.tree.Root(), 0, (int32_t)data.bytes.size(),
                            &cache);
    int32_t value = 0;
    std::vector<int16_t> shorts;
    reader.BeginTransfer("Base", "Swapped", nullptr, true);
    reader.Transfer(value, "value");
    reader.Transfer(shorts, "shorts");
    reader.EndTransfer();
    EXPECT_EQ(0x01020304, value);
    EXPECT_EQ((std::vector<int16_t>{-2, 5}), shorts);
}

TEST_F(SafeBinaryReaderTest, TruncatedOrDamagedBytesAreReportedNotTrusted)
{
    StoredSettings stored = MakeStored();
    const Stored full = Store(stored, "RenderSettings");
    // Cuts at 0, 5, 10, 15 and so on, which falls on every position within a 4-byte word. The tree
    // stays whole, so it promises more data than there is, and at least one message must follow.
    for (size_t cut = 0; cut < full.bytes.size(); cut += 5)
    {
        Stored data;
        data.tree = full.tree;
        data.bytes.assign(full.bytes.data(), full.bytes.data() + cut);
        CurrentSettings current;
        LogCapture log;
        Read(data, current, "RenderSettings");
        EXPECT_GE(log.Count(), 1u) << cut;
    }
    // A damaged element count is read as an empty array.
    Stored data;
    data.tree = full.tree;
    data.bytes = full.bytes;
    // 4 + 4 + 1 + 1 + 1, aligned to 12; floatAsInt to 16; "gone" with its length to 24.
    const size_t itemsCountOffset = 24;
    int32_t storedCount;
    std::memcpy(&storedCount, data.bytes.data() + itemsCountOffset, 4);
    // Proves that the offset really hits the count of the 8 items before it is overwritten; a
    // change to the fields ahead of items would move it.
    ASSERT_EQ(8, storedCount);
    // The largest int32, far more elements than the remaining bytes could hold.
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(data.bytes.data() + itemsCountOffset, &huge, 4);
    CurrentSettings current;
    LogCapture log;
    Read(data, current, "RenderSettings");
    EXPECT_GE(log.Count(), 1u);
    EXPECT_TRUE(current.items.empty());
}
