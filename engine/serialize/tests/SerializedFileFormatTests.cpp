// Engine object files: writer output read back at every version in both byte
// orders, hand-built fixtures, type trees, script types, externals, object
// lookups, and every way a corrupt header or metadata block is refused.
#include "SerializeTestSupport.h"
#include "TestRecords.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/SwapEndian.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
// In version 10 files an external with this GUID marks built-in scripts. kOtherGuid is the
// counterpart that must not match it.
const uint32_t kBuiltinGuid[4] = {0, 0, 14, 0};
const uint32_t kOtherGuid[4] = {0x11223344, 0x55667788, 0x99aabbcc, 0xddeeff00};

// Root "Base" (type given) with the children given as (name, type, size, meta flags).
struct Field
{
    const char* name;
    const char* type;
    int32_t size;
    uint32_t meta;
};
// A new TypeTree already has its root as node 0, so only the children are added. m_Index numbers
// the nodes in order: the root gets 0, the first field 1, the second 2.
std::unique_ptr<TypeTree> MakeTree(const char* rootType, std::initializer_list<Field> fields)
{
    std::unique_ptr<TypeTree> tree(new TypeTree());
    tree->SetNodeType(0, rootType);
    tree->SetNodeName(0, "Base");
    int32_t index = 0;
    tree->GetNode(0).m_Index = index++;
    for (const Field& field : fields)
    {
        const uint32_t node = tree->AddChildNode(tree->Root()).GetIndex();
        tree->SetNodeName(node, field.name);
        tree->SetNodeType(node, field.type);
        tree->GetNode(node).m_ByteSize = field.size;
        tree->GetNode(node).m_MetaFlag = field.meta;
        tree->GetNode(node).m_Index = index++;
    }
    return tree;
}

// Result is what ReadHeader returned: 0 for an opened file, -1 for a refused one and 1 for a
// version that is too new. The tables in file are meaningful only after 0.
struct Opened
{
    int result;
    std::unique_ptr<SerializedFileFormat> file;
};

// The reader ends with this call, and callers often pass a temporary as bytes. The tests still
// look at the tables afterwards, so whatever the file object keeps from the header must be its own
// copy. A length of -1 sets no explicit limit.
Opened Open(const dynamic_array<uint8_t>& bytes, uint32_t options = 0, uint32_t baseOffset = 0,
            int64_t length = -1)
{
    MemoryCacheReader reader(bytes);
    Opened opened{0, std::unique_ptr<SerializedFileFormat>(new SerializedFileFormat())};
    opened.result = opened.file->ReadHeader(reader, "test.assets", options, baseOffset, length);
    return opened;
}

// Reads a header word, which is big-endian whatever the byte order of the rest. The unconditional
// swap relies on a little-endian host, and memcpy allows any offset.
uint32_t BigEndianAt(const dynamic_array<uint8_t>& bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return SwapEndianBytes32(value);
}
void SetBigEndianAt(dynamic_array<uint8_t>& bytes, size_t at, uint32_t value)
{
    value = SwapEndianBytes32(value);
    std::memcpy(bytes.data() + at, &value, 4);
}

// Appends fields in a chosen byte order; for the hand-built fixtures.
struct Bytes
{
    dynamic_array<uint8_t> data;
    bool big = false;
    template <typename T> Bytes& Put(T value)
    {
        // The value is a copy, so swapping it leaves the caller's variable alone. Like the other
        // helpers, this expects a little-endian host.
        if (big)
            SwapEndianBytes(value);
        const size_t at = data.size();
        data.resize_uninitialized(at + sizeof(T));
        std::memcpy(data.data() + at, &value, sizeof(T));
        return *this;
    }
    // Header words stay big-endian even in little-endian files, so this ignores the big flag.
    Bytes& BigEndian32(uint32_t value)
    {
        value = SwapEndianBytes32(value);
        const size_t at = data.size();
        data.resize_uninitialized(at + 4);
        std::memcpy(data.data() + at, &value, 4);
        return *this;
    }
    // The terminating zero is written too: "3.8.6f1" takes 8 bytes and an empty text takes one.
    // The offsets in the fixtures count on this.
    Bytes& Text(const char* text)
    {
        for (const char* c = text;; ++c)
        {
            data.push_back((uint8_t)*c);
            if (*c == 0)
                break;
        }
        return *this;
    }
    Bytes& Zeros(size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            data.push_back(0);
        return *this;
    }
};

// The three objects differ in both length (9, 4 and 2 bytes) and content, so a wrong start or size
// shows up in the byte comparison.
const uint8_t kObjectA[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const uint8_t kObjectB[] = {0xAA, 0xBB, 0xCC, 0xDD};
const uint8_t kObjectC[] = {0x10, 0x20};

// A file of three objects (classes 1, 4 and a script object), two types with
// trees, two externals, one script type (version 11 and later).
struct SampleFile
{
    // The fields mix common type names with "MyOwnType", which has to be stored among the tree's
    // own strings. Both kinds of string reference are therefore read back.
    std::unique_ptr<TypeTree> gameObjectTree = MakeTree("GameObject", {{"m_IsStatic", "bool", 1, 0x4000},
                                                                       {"m_Layer", "unsigned int", 4, 0},
                                                                       {"m_Custom", "MyOwnType", 4, 0}});
    std::unique_ptr<TypeTree> transformTree = MakeTree(
        "Transform", {{"m_LocalPosition", "Vector3f", 12, 0}, {"m_Special", "SomeOtherType", -1, 0}});
    // Needs more than 32 bits, so it fits only the 64-bit path IDs used from version 14 on. Older
    // versions get 77 instead.
    int64_t bigPathID = 0x123456789LL;

    // Writes the same content at any version, leaving out or replacing what the version cannot
    // hold. AddType returns the key that AddObject needs: the type's index from version 17 on (0,
    // 1, 2 here) and the class ID before that (1 and 4).
    dynamic_array<uint8_t> Write(uint32_t version, bool big, bool typeTrees = true) const
    {
        SerializedFileWriter writer(version, big);
        writer.SetWriteTypeTrees(typeTrees);
        writer.SetUserInformation("made by the test");
        const int32_t type1 = writer.AddType(1, gameObjectTree.get());
        const uint32_t hash[4] = {1, 2, 3, 4};
        // The last argument is the stripped flag. A version 17 object entry has no room for it, so
        // it goes into the type record there, while versions 15 and 16 take it from the AddObject
        // call below.
        const int32_t type4 = writer.AddType(4, transformTree.get(), nullptr, hash, version >= 17);
        writer.AddObject(1, type1, 1, kObjectA, sizeof(kObjectA));
        writer.AddObject(2, type4, 4, kObjectB, sizeof(kObjectB), -1, version >= 15);
        const int64_t third = version >= 14 ? bigPathID : 77;
        // Version 17 keeps the script type index in the type record.
        const int32_t type3 =
            version >= 17 ? writer.AddType(1, gameObjectTree.get(), nullptr, nullptr, false, 0) : type1;
        writer.AddObject(third, type3, 1, kObjectC, sizeof(kObjectC), version >= 11 ? 0 : -1);
        if (version >= 11)
            writer.AddScriptType(2, third);
        writer.AddExternal("sharedassets0.assets", kOtherGuid, 3);
        writer.AddExternal("library/torvo default resources", kBuiltinGuid, 0);
        return writer.Write();
    }
};

class SerializedFileVersions : public ::testing::TestWithParam<std::tuple<uint32_t, bool>>
{
};
} // namespace

// Reads the sample back at one version and byte order. Each version-dependent expectation has a
// threshold matching the version that began to store the value; below it the reader's default is
// expected.
TEST_P(SerializedFileVersions, WriterOutputReadsBackWithItsTables)
{
    const uint32_t version = std::get<0>(GetParam());
    const bool big = std::get<1>(GetParam());
    SampleFile sample;
    const dynamic_array<uint8_t> bytes = sample.Write(version, big);
    LogCapture log;
    Opened opened = Open(bytes);
    ASSERT_EQ(0, opened.result);
    EXPECT_EQ(0u, log.Count());
    const SerializedFileFormat& file = *opened.file;
    // On a little-endian host only the big-endian files need swapping.
    EXPECT_EQ(big, file.GetSwapBytes());
    EXPECT_TRUE(file.HasTypeTrees());
    // The platform is stored from version 8 on and the engine version from version 7 on. Older
    // files report -2 and an empty text.
    EXPECT_EQ(version >= 8 ? 9 : -2, file.GetTargetPlatform());
    EXPECT_EQ(version >= 7 ? std::string("3.8.6f1") : std::string(), file.GetEngineVersion());
    ASSERT_EQ(3u, file.GetObjects().size());

    const int64_t third = version >= 14 ? sample.bigPathID : 77;
    struct Expect
    {
        int64_t pathID;
        const uint8_t* data;
        size_t size;
        int16_t classID;
        const TypeTree* tree;
    } expects[] = {{1, kObjectA, sizeof(kObjectA), 1, sample.gameObjectTree.get()},
                   {2, kObjectB, sizeof(kObjectB), 4, sample.transformTree.get()},
                   {third, kObjectC, sizeof(kObjectC), 1, sample.gameObjectTree.get()}};
    for (const Expect& expect : expects)
    {
        SCOPED_TRACE(expect.pathID);
        const SerializedObjectInfo* info = file.FindObject(expect.pathID);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(expect.classID, info->classID);
        ASSERT_EQ(expect.size, info->byteSize);
        // Checked before the memcmp below, which would otherwise read past the buffer on a wrong
        // start. The reported byteStart counts from the start of the file, not from its data area.
        ASSERT_LE((size_t)info->byteStart + info->byteSize, bytes.size());
        EXPECT_EQ(0, std::memcmp(bytes.data() + info->byteStart, expect.data, expect.size));
        const TypeTree* tree = file.GetTypeTreeOfObject(expect.pathID);
        ASSERT_NE(nullptr, tree);
        EXPECT_TRUE(IsTypeTreeEqual(*expect.tree, *tree)) << DumpTypeTree(tree->Root());
    }
    // Object 2 uses the second type added, so its type ID is index 1 in version 17 and class ID 4
    // before.
    EXPECT_EQ(version >= 17 ? 1 : 4, file.FindObject(2)->typeID);
    EXPECT_EQ(version >= 15 ? 1 : 0, file.FindObject(2)->isStripped);
    EXPECT_EQ(-1, file.FindObject(1)->scriptTypeIndex);
    EXPECT_EQ(version >= 11 ? 0 : -1, file.FindObject(third)->scriptTypeIndex);
    // Path ID 3 belongs to no object, since the third one is stored under 77 or the large ID.
    EXPECT_FALSE(file.IsAvailable(3));
    EXPECT_EQ(third, file.GetHighestPathID());

    if (version >= 11)
    {
        ASSERT_EQ(1u, file.GetScriptTypes().size());
        EXPECT_EQ(2, file.GetScriptTypes()[0].localFileIndex);
        EXPECT_EQ(third, file.GetScriptTypes()[0].pathID);
    }
    ASSERT_EQ(2u, file.GetExternals().size());
    EXPECT_EQ("sharedassets0.assets", file.GetExternals()[0].pathName);
    EXPECT_EQ("library/torvo default resources", file.GetExternals()[1].pathName);
    if (version >= 5)
    {
        EXPECT_EQ(3, file.GetExternals()[0].type);
        EXPECT_EQ(0, std::memcmp(kOtherGuid, file.GetExternals()[0].guid, sizeof(kOtherGuid)));
    }
    const uint32_t expectedHash[4] = {1, 2, 3, 4};
    const auto& types = file.GetTypes();
    // The type table has the same keys as typeID: the record index from version 17 on, the class
    // ID before. Looking up 4 in a version 17 file would find nothing, because its keys are 0, 1
    // and 2.
    const auto transformType = types.find(version >= 17 ? 1 : 4);
    ASSERT_NE(types.end(), transformType);
    // The type hash is compared only from version 13 on.
    if (version >= 13)
    {
        EXPECT_EQ(0, std::memcmp(expectedHash, transformType->second.oldTypeHash, sizeof(expectedHash)));
    }
    EXPECT_EQ(-1, transformType->second.equalState);
}

// Range leaves out its end, so this runs versions 5 to 17, each in both byte orders: 26 tests. The
// generated names, such as Version17BigEndian, must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(AllVersions, SerializedFileVersions,
                         ::testing::Combine(::testing::Range(5u, 18u), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<uint32_t, bool>>& info)
                         {
                             return "Version" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "BigEndian" : "LittleEndian");
                         });

TEST(SerializedFileFormat, BigEndianTwinDecodesToTheSameTablesAndSwapsOnlyTheMetadata)
{
    SampleFile sample;
    const dynamic_array<uint8_t> little = sample.Write(17, false);
    const dynamic_array<uint8_t> big = sample.Write(17, true);
    ASSERT_EQ(little.size(), big.size());
    // The four header words are big-endian in both.
    for (size_t at = 0; at < 16; ++at)
        EXPECT_EQ(little[at], big[at]);
    // Byte 16, right after the four header words, is the byte order flag: 0 for little-endian and
    // 1 for big-endian.
    EXPECT_EQ(0, little[16]);
    EXPECT_EQ(1, big[16]);
    Opened a = Open(little);
    Opened b = Open(big);
    ASSERT_EQ(0, a.result);
    ASSERT_EQ(0, b.result);
    ASSERT_EQ(a.file->GetObjects().size(), b.file->GetObjects().size());
    for (size_t i = 0; i < a.file->GetObjects().size(); ++i)
    {
        const SerializedObjectInfo& x = a.file->GetObjects()[i];
        const SerializedObjectInfo& y = b.file->GetObjects()[i];
        EXPECT_EQ(x.pathID, y.pathID);
        EXPECT_EQ(x.byteStart, y.byteStart);
        EXPECT_EQ(x.byteSize, y.byteSize);
        EXPECT_EQ(x.typeID, y.typeID);
        EXPECT_EQ(x.classID, y.classID);
        EXPECT_EQ(x.scriptTypeIndex, y.scriptTypeIndex);
        EXPECT_EQ(x.isStripped, y.isStripped);
    }
    ASSERT_EQ(a.file->GetTypes().size(), b.file->GetTypes().size());
    for (const auto& [key, type] : a.file->GetTypes())
    {
        // The two files must have the same keys, since at() throws on a missing one and so fails
        // the test.
        const SerializedType& other = b.file->GetTypes().at(key);
        EXPECT_EQ(0, std::memcmp(type.oldTypeHash, other.oldTypeHash, sizeof(type.oldTypeHash)));
        ASSERT_TRUE(type.typeTree && other.typeTree);
        EXPECT_EQ(type.typeTree->GetNodeCount(), other.typeTree->GetNodeCount());
        // The raw node memory is compared, so every node field must already be in host order,
        // including the string offsets.
        EXPECT_EQ(0, std::memcmp(type.typeTree->GetNodes().data(), other.typeTree->GetNodes().data(),
                                 type.typeTree->GetNodeCount() * sizeof(TypeTreeNode)));
    }
}

// Sends a generated tree through both stored forms: versions 9 and 11 keep a node list, versions
// 10 and 17 a blob. The result must equal the source tree whichever form carried it.
TEST(SerializedFileFormat, TypeTreeFromTheTreeWriterSurvivesBlobAndNodeListForms)
{
    AllFields record = MakeFilledRecord();
    TypeTree tree;
    GenerateTypeTree(record, "AllFields", tree);
    // Makes sure the generated tree is large enough to be a useful sample before the loops use it.
    ASSERT_GT(tree.GetNodeCount(), 10u);
    for (uint32_t version : {9u, 10u, 11u, 12u, 17u})
        for (bool big : {false, true})
        {
            // The trace number joins both loop values: 91 is version 9 big-endian and 170 is
            // version 17 little-endian.
            SCOPED_TRACE(version * 10 + big);
            SerializedFileWriter writer(version, big);
            writer.SetWriteTypeTrees(true);
            const int32_t type = writer.AddType(1, &tree);
            writer.AddObject(5, type, 1, kObjectA, sizeof(kObjectA));
            Opened opened = Open(writer.Write());
            ASSERT_EQ(0, opened.result);
            const TypeTree* read = opened.file->GetTypeTreeOfObject(5);
            ASSERT_NE(nullptr, read);
            EXPECT_TRUE(IsTypeTreeEqual(tree, *read));
        }
}

TEST(SerializedFileFormat, NodeListStoresSignedAndUnsignedIntegerNamesAsCommonNames)
{
    std::unique_ptr<TypeTree> tree = MakeTree("MyThing", {{"m_A", "SInt32", 4, 0}, {"m_B", "UInt32", 4, 0}});
    SerializedFileWriter writer(11, false);
    writer.SetWriteTypeTrees(true);
    writer.AddType(1, tree.get());
    // Below version 17 the type argument is the class ID, so 1 names the type added just above.
    writer.AddObject(1, 1, 1, kObjectB, sizeof(kObjectB));
    Opened opened = Open(writer.Write());
    ASSERT_EQ(0, opened.result);
    const TypeTree* read = opened.file->GetTypeTreeOfObject(1);
    ASSERT_NE(nullptr, read);
    TypeTreeIterator a = read->Root().FirstChild();
    EXPECT_STREQ("int", a.Type());
    EXPECT_STREQ("unsigned int", a.Next().Type());
    // The top bit of m_TypeRef tells where the name lives. When set, the rest is an offset into
    // the shared table of common strings; when clear, it points into the tree's own strings, as
    // for "MyThing" below.
    EXPECT_NE(0u, a->m_TypeRef & kTypeTreeCommonStringBit);
    EXPECT_STREQ("MyThing", read->Root().Type());
    EXPECT_EQ(0u, read->Root()->m_TypeRef & kTypeTreeCommonStringBit);
}

// Fixtures built field by field from the format tables, independent of the writer.
namespace
{
// Builds the metadata first, because its size goes into the header. The running size is 8 for the
// version text, 12 after the platform, 13 after the tree flag, 17 after the type count, then 23
// for each of two type records, which gives 63.
dynamic_array<uint8_t> HandBuiltVersion17(bool big)
{
    Bytes meta;
    meta.big = big;
    meta.Text("3.8.6f1").Put<int32_t>(9).Put<uint8_t>(0).Put<int32_t>(2);
    // A type record without a tree takes 23 bytes: class ID (4), stripped flag (1), script type
    // index (2) and hash (16).
    meta.Put<int32_t>(1)
        .Put<uint8_t>(0)
        .Put<int16_t>(-1)
        .Put<uint32_t>(0)
        .Put<uint32_t>(0)
        .Put<uint32_t>(0)
        .Put<uint32_t>(0);
    meta.Put<int32_t>(4)
        .Put<uint8_t>(0)
        .Put<int16_t>(-1)
        .Put<uint32_t>(0)
        .Put<uint32_t>(0)
        .Put<uint32_t>(0)
        .Put<uint32_t>(7);
    meta.Put<int32_t>(1); // object count, at metadata offset 63
    // EXPECT is used because an ASSERT returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_EQ(67u, meta.data.size());
    meta.Zeros(1); // aligned to 4 from the metadata's first byte
    // The object entry holds the path ID, the start, the size and the type index. The start is
    // relative to the data offset, so 0 means file offset 160. The path ID has bits above the low
    // 32, so cutting it short would lose the object.
    meta.Put<int64_t>(0x100000001LL).Put<uint32_t>(0).Put<uint32_t>(4).Put<int32_t>(1);
    meta.Put<int32_t>(0); // script types
    meta.Put<int32_t>(1)
        .Text("")
        .Put<uint32_t>(1)
        .Put<uint32_t>(2)
        .Put<uint32_t>(3)
        .Put<uint32_t>(4)
        .Put<int32_t>(0);
    meta.Text("sharedassets0.assets").Text("");
    EXPECT_EQ(139u, meta.data.size());

    Bytes file;
    // The words are metadata size, file size, version and data offset. The 20 bytes before the
    // metadata plus its 139 end at 159; one padding byte leads to data offset 160, and four data
    // bytes make 164.
    file.BigEndian32((uint32_t)meta.data.size()).BigEndian32(164).BigEndian32(17).BigEndian32(160);
    file.Put<uint8_t>(big ? 1 : 0).Zeros(3);
    file.data.insert(file.data.end(), meta.data.begin(), meta.data.end());
    file.Zeros(1); // data offset 160
    file.Put<uint8_t>(0xDE).Put<uint8_t>(0xAD).Put<uint8_t>(0xBE).Put<uint8_t>(0xEF);
    EXPECT_EQ(164u, file.data.size());
    return file.data;
}

// The older layout puts the object data before the metadata: header and padding fill bytes 0 to
// 19, the data 20 to 23, the byte order byte is at 24 and the rest of the metadata follows from
// 25.
dynamic_array<uint8_t> HandBuiltVersion8()
{
    Bytes meta;
    meta.Text("3.8.6f1").Put<int32_t>(9).Put<int32_t>(0).Put<int32_t>(0); // no trees, unused word
    // The entry uses 32-bit path IDs and carries both a type ID and a 16-bit class ID. The data
    // offset in the header is 0, so the start of 20 is already the file offset.
    meta.Put<int32_t>(1)
        .Put<int32_t>(-3)
        .Put<uint32_t>(20)
        .Put<uint32_t>(4)
        .Put<int32_t>(241)
        .Put<int16_t>(241)
        .Zeros(2);
    meta.Put<int32_t>(0).Text("");
    Bytes file;
    // The byte order byte counts as part of the metadata here, unlike in version 17. The 49 bytes
    // above become 50, and the file size is 24 + 50 = 74.
    const uint32_t metadataSize = (uint32_t)meta.data.size() + 1;
    file.BigEndian32(metadataSize).BigEndian32(24 + metadataSize).BigEndian32(8).BigEndian32(0).Zeros(4);
    file.Put<uint8_t>(9).Put<uint8_t>(8).Put<uint8_t>(7).Put<uint8_t>(6);
    file.Put<uint8_t>(0);
    file.data.insert(file.data.end(), meta.data.begin(), meta.data.end());
    return file.data;
}
} // namespace

// Each fixture is checked twice: the reader must find the hand-placed values, and the writer must
// produce the same bytes from equal input. Agreement between reader and writer alone would not
// reveal a mistake they share.
TEST(SerializedFileFormat, HandBuiltVersion17FilesInBothByteOrdersMatchTheWriter)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        const dynamic_array<uint8_t> fixture = HandBuiltVersion17(big);
        Opened opened = Open(fixture);
        ASSERT_EQ(0, opened.result);
        const SerializedObjectInfo* info = opened.file->FindObject(0x100000001LL);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(160u, info->byteStart);
        EXPECT_EQ(4u, info->byteSize);
        EXPECT_EQ(1, info->typeID);
        EXPECT_EQ(4, info->classID);
        EXPECT_EQ(7u, opened.file->GetTypes().at(1).oldTypeHash[3]);
        ASSERT_EQ(1u, opened.file->GetExternals().size());
        EXPECT_EQ(2u, opened.file->GetExternals()[0].guid[1]);
        EXPECT_EQ("sharedassets0.assets", opened.file->GetExternals()[0].pathName);

        SerializedFileWriter writer(17, big);
        writer.AddType(1, nullptr);
        const uint32_t hash[4] = {0, 0, 0, 7};
        // This is the second type, so its key is 1, matching the type index written by hand in the
        // fixture's object entry.
        const int32_t key = writer.AddType(4, nullptr, nullptr, hash);
        const uint8_t data[] = {0xDE, 0xAD, 0xBE, 0xEF};
        writer.AddObject(0x100000001LL, key, 4, data, sizeof(data));
        const uint32_t guid[4] = {1, 2, 3, 4};
        writer.AddExternal("sharedassets0.assets", guid, 0);
        const dynamic_array<uint8_t> written = writer.Write();
        ASSERT_EQ(fixture.size(), written.size());
        EXPECT_EQ(0, std::memcmp(fixture.data(), written.data(), fixture.size()));
    }
}

TEST(SerializedFileFormat, HandBuiltVersion8KeepsItsMetadataAtTheEndAndRenumbersClasses)
{
    const dynamic_array<uint8_t> fixture = HandBuiltVersion8();
    Opened opened = Open(fixture);
    ASSERT_EQ(0, opened.result);
    const SerializedObjectInfo* info = opened.file->FindObject(-3);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(20u, info->byteStart);
    EXPECT_EQ(240, info->classID); // 241 is renumbered
    EXPECT_EQ(9, fixture[info->byteStart]);
    EXPECT_FALSE(opened.file->HasTypeTrees());

    // An object that reaches into the metadata block lies outside the data.
    dynamic_array<uint8_t> bad = fixture;
    // Counts back from the end over the user text (1), the external count (4), the padding (2),
    // the class ID (2), the type ID (4) and the size itself (4). In the 74-byte file this is
    // offset 57.
    const size_t sizeField = bad.size() - 1 - 4 - 2 - 2 - 4 - 4; // byte size of the one object
    // Data from 20 with a size of 5 would end at 25, one byte past the metadata's start at 24.
    uint32_t size = 5;
    std::memcpy(bad.data() + sizeField, &size, 4);
    EXPECT_EQ(-1, Open(bad).result);
}

// Puts three foreign bytes before the file and one after it. The base offset of 3 is odd on
// purpose of the check: alignment and offsets must count from the file's first byte, not from the
// stream's.
TEST(SerializedFileFormat, FileInsideALargerStreamIsReadFromItsBaseOffset)
{
    SampleFile sample;
    const dynamic_array<uint8_t> bytes = sample.Write(16, true);
    dynamic_array<uint8_t> stream;
    for (int i = 0; i < 3; ++i)
        stream.push_back(0xEE);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    stream.push_back(0xEE);
    Opened opened = Open(stream, 0, 3, (int64_t)bytes.size());
    ASSERT_EQ(0, opened.result);
    const SerializedObjectInfo* info = opened.file->FindObject(2);
    ASSERT_NE(nullptr, info);
    // The base offset has to be added by hand, because byteStart stays relative to the file even
    // when the file lies inside a larger stream.
    EXPECT_EQ(0, std::memcmp(stream.data() + 3 + info->byteStart, kObjectB, sizeof(kObjectB)));
    // A readable length shorter than the file refuses it.
    EXPECT_EQ(-1, Open(stream, 0, 3, (int64_t)bytes.size() - 1).result);
}

TEST(SerializedFileFormat, EngineVersionIsCheckedOnlyForFilesWithoutTypeTrees)
{
    // The cases show the rule: a plain version text must match exactly, while a text with a line
    // break is judged by the number after it. "anything" with 2 opens, yet the matching "3.8.6f1"
    // with 3 does not. Type trees or the built-in resources option turn the check off.
    struct Case
    {
        const char* engineVersion;
        bool typeTrees;
        uint32_t options;
        int result;
        bool message;
    } cases[] = {
        {"3.8.6f1", false, 0, 0, false},
        {"3.8.7f1", false, 0, -1, true},
        {"anything\n2", false, 0, 0, false},
        {"3.8.6f1\n3", false, 0, -1, true},
        {"3.8.7f1", true, 0, 0, false},
        {"3.8.7f1", false, kSerializedFileBuiltinResourcesOption, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.engineVersion);
        SampleFile sample;
        SerializedFileWriter writer(15, false);
        writer.SetEngineVersion(c.engineVersion);
        writer.SetWriteTypeTrees(c.typeTrees);
        writer.AddType(1, sample.gameObjectTree.get());
        writer.AddObject(1, 1, 1, kObjectA, sizeof(kObjectA));
        LogCapture log;
        EXPECT_EQ(c.result, Open(writer.Write(), c.options).result);
        // The actual version is reported unshortened, so for the case with a line break the
        // message contains that break as well.
        const std::string expected =
            std::string("Invalid serialized file version. File: \"test.assets\". Expected "
                        "version: 3.8.6f1. Actual version: ") +
            c.engineVersion + ".";
        ASSERT_EQ(c.message ? 1u : 0u, log.Count());
        if (c.message)
        {
            EXPECT_EQ(expected, log.Entries()[0].message);
        }
    }
}

// The reader locates m_Script by adding up the sizes of the fields before it in the type tree,
// then reads a file index and a path ID from the object's bytes. Known built-in scripts change the
// object's class; the others enter the script type table.
TEST(SerializedFileFormat, ScriptObjectsOfOldFilesGetTheirScriptFromTheirData)
{
    // Version 10: script types come from the object's m_Script field.
    std::unique_ptr<TypeTree> tree =
        MakeTree("MonoBehaviour", {{"m_Enabled", "bool", 1, 0x4000}, {"m_Script", "PPtr<MonoScript>", 8, 0}});
    // m_Enabled takes one byte, and its 0x4000 flag aligns what follows to 4. The file index
    // therefore lies at 4 and the path ID at 8, which fills the 12 bytes.
    uint8_t data[12] = {1, 0, 0, 0};
    const int32_t fileIndex = 1;
    const int32_t pathID = 12000;
    std::memcpy(data + 4, &fileIndex, 4);
    std::memcpy(data + 8, &pathID, 4);
    // The same file index 1 with path ID 5: it points into the same external but is not a built-in
    // script that gets a new class.
    uint8_t other[12] = {1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0};
    SerializedFileWriter writer(10, false);
    writer.SetWriteTypeTrees(true);
    writer.AddType(114, tree.get());
    writer.AddObject(1, 114, 114, data, sizeof(data));
    writer.AddObject(2, 114, 114, other, sizeof(other));
    writer.AddObject(3, 114, 114, other, sizeof(other));
    // File index 1 means the first external, so this entry is the one both references lead to.
    writer.AddExternal("whatever", kBuiltinGuid, 7);
    Opened opened = Open(writer.Write());
    ASSERT_EQ(0, opened.result);
    // Path ID 12000 in an external with the built-in GUID becomes class 218.
    EXPECT_EQ(218, opened.file->FindObject(1)->classID);
    // An object turned into a built-in class no longer refers to a script type.
    EXPECT_EQ(-1, opened.file->FindObject(1)->scriptTypeIndex);
    EXPECT_EQ(114, opened.file->FindObject(2)->classID);
    EXPECT_EQ(1, opened.file->FindObject(2)->scriptTypeIndex);
    EXPECT_EQ(1, opened.file->FindObject(3)->scriptTypeIndex); // the same pair is not added twice
    ASSERT_EQ(2u, opened.file->GetScriptTypes().size());
    EXPECT_EQ(5, opened.file->GetScriptTypes()[1].pathID);

    struct Case
    {
        std::unique_ptr<TypeTree> tree;
        size_t size;
    };
    // Each case stops the search in its own way: a string of no fixed size before m_Script leaves
    // its offset unknown, the second tree has no m_Script at all, and the third object is too
    // short.
    Case failing[3];
    failing[0].tree =
        MakeTree("MonoBehaviour", {{"m_Name", "string", -1, 0}, {"m_Script", "PPtr<MonoScript>", 8, 0}});
    failing[0].size = 12;
    failing[1].tree = MakeTree("MonoBehaviour", {{"m_Enabled", "bool", 1, 0}});
    failing[1].size = 12;
    // The reference would lie past the object's own bytes.
    failing[2].tree =
        MakeTree("MonoBehaviour", {{"m_Enabled", "bool", 1, 0x4000}, {"m_Script", "PPtr<MonoScript>", 8, 0}});
    // m_Script would cover bytes 4 to 11, but the object ends after 8.
    failing[2].size = 8;
    for (Case& c : failing)
    {
        SerializedFileWriter bad(10, false);
        bad.SetWriteTypeTrees(true);
        bad.AddType(114, c.tree.get());
        bad.AddObject(1, 114, 114, data, c.size);
        LogCapture log;
        EXPECT_EQ(-1, Open(bad.Write()).result);
        // One report for the whole file is expected, and the open fails instead of leaving out the
        // object.
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ("Script extraction failure", log.Entries()[0].message);
    }
}

// In version 16 the external's path name decides, with exact case. The externals carry kOtherGuid,
// so a match cannot come from the GUID as it does in version 10.
TEST(SerializedFileFormat, BuiltinScriptReferencesBecomeClass218InNewFiles)
{
    const uint8_t data[4] = {};
    for (const char* path : {"library/torvo default resources", "Library/torvo default resources"})
    {
        SerializedFileWriter writer(16, false);
        writer.AddType(1, nullptr);
        // Script type index 0 leads to the pair (1, 12000) added below, and file index 1 leads to
        // the only external. No type record is given, so the type argument is -1.
        writer.AddObject(1, -1, 114, data, sizeof(data), 0);
        writer.AddObject(2, 243, 243, data, sizeof(data));
        writer.AddScriptType(1, 12000);
        writer.AddExternal(path, kOtherGuid, 0);
        Opened opened = Open(writer.Write());
        ASSERT_EQ(0, opened.result);
        const bool exact = path[0] == 'l';
        EXPECT_EQ(exact ? 218 : 114, opened.file->FindObject(1)->classID);
        // Class 243 is renumbered to 273 for both spellings, independent of any script reference.
        EXPECT_EQ(273, opened.file->FindObject(2)->classID);
    }
}

TEST(SerializedFileFormat, NodeListTreesAreLimitedInDepthAndChildren)
{
    // Builds a tree in which each node has one child. The root is not counted, so depth 49 gives
    // 50 nodes on levels 0 to 49.
    auto chain = [](int depth)
    {
        std::unique_ptr<TypeTree> tree(new TypeTree());
        uint32_t node = 0;
        for (int i = 0; i < depth; ++i)
        {
            node = tree->AddChildNode(TypeTreeIterator(tree.get(), node)).GetIndex();
            tree->SetNodeName(node, "x");
        }
        return tree;
    };
    // The two depths lie on either side of the limit: 50 levels open, 51 are refused with the
    // report.
    for (int depth : {49, 50})
    {
        std::unique_ptr<TypeTree> tree = chain(depth);
        SerializedFileWriter writer(9, false);
        writer.SetWriteTypeTrees(true);
        writer.AddType(1, tree.get());
        LogCapture log;
        const bool fits = depth < 50; // depths 0 to 49: fifty levels
        EXPECT_EQ(fits ? 0 : -1, Open(writer.Write()).result);
        EXPECT_EQ(fits ? 0u : 1u, log.CountContaining("Fatal error while reading file. Header is invalid!"));
    }
    std::unique_ptr<TypeTree> wide(new TypeTree());
    // All children hang directly under the root, so the depth stays at 1 and only the number of
    // children can cause the refusal.
    for (int i = 0; i < 5001; ++i)
        wide->AddChildNode(wide->Root());
    SerializedFileWriter writer(11, true);
    writer.SetWriteTypeTrees(true);
    writer.AddType(1, wide.get());
    LogCapture log;
    EXPECT_EQ(-1, Open(writer.Write()).result);
    EXPECT_EQ(1u, log.CountContaining("Fatal error while reading file. Header is invalid!"));
}

namespace
{
// Offsets inside a version-17 little-endian file with one type (tree with one
// own string) and one object, found by writing it.
struct Corruptible
{
    std::unique_ptr<TypeTree> tree = MakeTree("MyOwnType", {{"m_Value", "int", 4, 0}});
    // The arguments go into the type record, where version 17 keeps class and script type index.
    // The class passed to AddObject stays 1, and the reader still reports the class of the type
    // record.
    dynamic_array<uint8_t> Write(int32_t classID = 1, int16_t scriptIndex = -1, bool script = false) const
    {
        SerializedFileWriter writer(17, false);
        writer.SetWriteTypeTrees(true);
        const int32_t key = writer.AddType(classID, tree.get(), nullptr, nullptr, false, scriptIndex);
        writer.AddObject(1, key, 1, kObjectB, sizeof(kObjectB));
        if (script)
            writer.AddScriptType(0, 1);
        return writer.Write();
    }
};
// The metadata begins after four header words (16 bytes), the byte order byte and three padding
// bytes. The offsets below build on this: type count at 33, first class ID at 37, tree at 60.
const size_t kMeta = 20;
const size_t kTypeCountAt = kMeta + 8 + 4 + 1; // after "3.8.6f1", platform, tree flag
const size_t kClassAt = kTypeCountAt + 4;      // first type record
const size_t kTreeAt = kClassAt + 7 + 16;      // node count, string size, nodes
} // namespace

// Each case changes one value in a file known to open and expects a refusal, or 1 for the version
// that is too new. A case without a message must fail silently, so an unexpected report is an
// error as well.
TEST(SerializedFileFormat, CorruptHeadersAndMetadataFailWithoutReadingOutside)
{
    Corruptible corruptible;
    const dynamic_array<uint8_t> good = corruptible.Write();
    ASSERT_EQ(0, Open(good).result);
    // Confirms that the offset constants still point at the tree. If the layout moved, the cases
    // below would damage other bytes and could fail for the wrong reason.
    uint32_t nodeCount, stringSize;
    std::memcpy(&nodeCount, good.data() + kTreeAt, 4);
    std::memcpy(&stringSize, good.data() + kTreeAt + 4, 4);
    ASSERT_EQ(2u, nodeCount);
    ASSERT_EQ(18u, stringSize); // "MyOwnType" and "m_Value"

    struct Case
    {
        const char* name;
        std::function<void(dynamic_array<uint8_t>&)> change;
        int result;
        const char* message;
    };
    // The offset and value are captured by copy, because the returned function runs long after
    // this call has ended.
    auto put32 = [](size_t at, uint32_t value)
    { return [at, value](dynamic_array<uint8_t>& b) { std::memcpy(b.data() + at, &value, 4); }; };
    // Nodes start at 68 and take 24 bytes each, so the strings start at 116 and end with the zero
    // at 133, which the last case overwrites. Node count 0x0AAAAAAB times 24 is 4294967304, which
    // 32 bits would wrap to 8, so the size must be computed wider. A metadata size of 40 ends at
    // offset 60, just before the tree.
    const Case cases[] = {
        {"metadata size marks invalid", [](dynamic_array<uint8_t>& b) { SetBigEndianAt(b, 0, 0xFFFFFFFFu); },
         -1, nullptr},
        {"version 1", [](dynamic_array<uint8_t>& b) { SetBigEndianAt(b, 8, 1); }, -1, nullptr},
        {"version 18", [](dynamic_array<uint8_t>& b) { SetBigEndianAt(b, 8, 18); }, 1, nullptr},
        {"data offset past file",
         [](dynamic_array<uint8_t>& b) { SetBigEndianAt(b, 12, (uint32_t)b.size() + 1); }, -1, nullptr},
        {"file size past stream",
         [](dynamic_array<uint8_t>& b) { SetBigEndianAt(b, 4, (uint32_t)b.size() + 1); }, -1, nullptr},
        {"file size 0", [](dynamic_array<uint8_t>& b) { SetBigEndianAt(b, 4, 0); }, -1, nullptr},
        {"metadata past file", [](dynamic_array<uint8_t>& b) { SetBigEndianAt(b, 0, (uint32_t)b.size()); },
         -1, nullptr},
        {"metadata size huge", [](dynamic_array<uint8_t>& b) { SetBigEndianAt(b, 0, 0xFFFFFFF0u); }, -1,
         nullptr},
        {"byte order 2", [](dynamic_array<uint8_t>& b) { b[16] = 2; }, -1, nullptr},
        {"metadata cut short", [](dynamic_array<uint8_t>& b) { SetBigEndianAt(b, 0, 40); }, -1, nullptr},
        {"platform", put32(kMeta + 8, 5), -1,
         "The file can not be loaded because it was created for another build target that is not compatible "
         "with this "
         "platform.\nPlease make sure to build AssetBundles using the build target platform that it is used "
         "by.\nFile's "
         "Build target is: 5\n"},
        {"class ID of 32 bits", put32(kClassAt, 70000), -1,
         "Invalid serialized file version. File: \"test.assets\" uses new 32-bit ClassIDs and cannot be "
         "loaded with "
         "this version anymore."},
        {"negative class ID", put32(kClassAt, 0xFFFFFFFFu), -1,
         "Invalid serialized file version. File: \"test.assets\" uses new 32-bit ClassIDs and cannot be "
         "loaded with "
         "this version anymore."},
        {"negative type count", put32(kTypeCountAt, 0xFFFFFFFFu), -1, nullptr},
        {"huge type count", put32(kTypeCountAt, 0x7FFFFFFFu), -1, nullptr},
        {"node count overflowing 32 bits", put32(kTreeAt, 0x0AAAAAABu), -1, nullptr},
        {"string size huge", put32(kTreeAt + 4, 0xFFFFFFF0u), -1, nullptr},
        {"no nodes", put32(kTreeAt, 0), -1, nullptr},
        {"own string offset past buffer", put32(kTreeAt + 8 + 4, 1000), -1, nullptr},
        {"common string offset past table", put32(kTreeAt + 8 + 4, 0x80000000u | 1043), -1, nullptr},
        {"child at depth 0", [](dynamic_array<uint8_t>& b) { b[kTreeAt + 8 + 24 + 2] = 0; }, -1, nullptr},
        {"depth jump", [](dynamic_array<uint8_t>& b) { b[kTreeAt + 8 + 24 + 2] = 3; }, -1, nullptr},
        {"unterminated strings", [](dynamic_array<uint8_t>& b) { b[kTreeAt + 8 + 48 + 17] = 'x'; }, -1,
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh copy, so changes do not add up.
        dynamic_array<uint8_t> bytes = good;
        c.change(bytes);
        LogCapture log;
        EXPECT_EQ(c.result, Open(bytes).result);
        if (c.message)
        {
            ASSERT_EQ(1u, log.Count());
            EXPECT_EQ(c.message, log.Entries()[0].message);
        }
        else
            EXPECT_EQ(0u, log.Count());
    }
}

// The values surround the point where a signed 16-bit number turns negative: 32768 would come back
// as -32768 if the class ID passed through one. Larger values are refused, as the 70000 case above
// shows.
TEST(SerializedFileFormat, Version17ClassIDsKeepTheirFullWidthUpTo65535)
{
    Corruptible corruptible;
    for (int32_t classID : {1, 32767, 32768, 40000, 65535})
    {
        SCOPED_TRACE(classID);
        const Opened opened = Open(corruptible.Write(classID));
        ASSERT_EQ(0, opened.result);
        const SerializedObjectInfo* object = opened.file->FindObject(1);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(classID, object->classID);
    }
}

TEST(SerializedFileFormat, ObjectTableValuesFromTheFileAreChecked)
{
    Corruptible corruptible;
    // A version-17 type ID past the type count, and a script type index out of range.
    SerializedFileWriter writer(17, false);
    writer.AddType(1, nullptr);
    // The only type has index 0, so type index 1 is the first one out of range.
    writer.AddObject(1, 1, 1, kObjectB, sizeof(kObjectB));
    EXPECT_EQ(-1, Open(writer.Write()).result);
    // Script type index 0 is valid only once the file has a script type. The two calls differ in
    // nothing else.
    EXPECT_EQ(-1, Open(corruptible.Write(114, 0)).result);
    EXPECT_EQ(0, Open(corruptible.Write(114, 0, true)).result);
    // Script type indices of a version-16 table without script types: -1 (none) is the only one that reads,
    // whichever entry holds the other, and whatever order the entries are stored in.
    struct Case
    {
        const char* name;
        int16_t first, second;
        bool opens;
    };
    const Case cases[] = {
        {"none", -1, -1, true},
        {"past the script types", -1, 3, false},
        {"the first past", 0, -1, false},
        {"below -1", -1, -2, false},
        {"lowest value", -32768, -1, false},
    };
    for (const Case& c : cases)
        for (bool descending : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << (descending ? ", stored descending" : ""));
            SerializedFileWriter old(16, false);
            old.AddType(1, nullptr);
            // The first index goes to the entry stored first, and descending only swaps the path
            // IDs. With it set, the file stores path ID 2 before 1, so a check that relied on
            // sorted entries would be noticed.
            old.AddObject(descending ? 2 : 1, 1, 1, kObjectB, sizeof(kObjectB), c.first);
            old.AddObject(descending ? 1 : 2, 1, 1, kObjectB, sizeof(kObjectB), c.second);
            const Opened opened = Open(old.Write());
            EXPECT_EQ(c.opens ? 0 : -1, opened.result);
            if (c.opens)
            {
                ASSERT_EQ(2u, opened.file->GetObjects().size());
                // The objects come out sorted by path ID, whichever order the file stored them in.
                EXPECT_EQ(1, opened.file->GetObjects()[0].pathID);
                EXPECT_EQ(2, opened.file->GetObjects()[1].pathID);
            }
        }
}

// Tries every shorter stream, from empty to one byte missing, and then whole files whose header
// claims less metadata than they have. Each must be refused with -1 rather than read as a smaller
// file.
TEST(SerializedFileFormat, EveryTruncationAndEveryShortenedMetadataFailsCleanly)
{
    SampleFile sample;
    for (uint32_t version : {8u, 11u, 17u})
        for (bool big : {false, true})
        {
            const dynamic_array<uint8_t> bytes = sample.Write(version, big);
            for (size_t length = 0; length < bytes.size(); ++length)
            {
                dynamic_array<uint8_t> cut;
                cut.assign(bytes.data(), bytes.data() + length);
                ASSERT_EQ(-1, Open(cut).result) << length;
            }
            // Version 8 keeps its metadata at the end of the file, where the size also determines
            // the start, so shortening it would not simply cut off the tail.
            if (version >= 9)
            {
                const uint32_t metadataSize = BigEndianAt(bytes, 0);
                // Cuts inside the trailing texts (last external path, user
                // information) end those texts early and still read.
                for (uint32_t size = 0; size + 49 < metadataSize; ++size)
                {
                    dynamic_array<uint8_t> shortened = bytes;
                    SetBigEndianAt(shortened, 0, size);
                    ASSERT_EQ(-1, Open(shortened).result) << size;
                }
            }
        }
}

TEST(SerializedFileFormat, EmptyFileHasNoHighestPathID)
{
    SerializedFileWriter writer(17, false);
    Opened opened = Open(writer.Write());
    ASSERT_EQ(0, opened.result);
    // A result of 0 does not mean that object 0 exists, as the null lookups below confirm.
    EXPECT_EQ(0, opened.file->GetHighestPathID());
    EXPECT_EQ(nullptr, opened.file->FindObject(0));
    EXPECT_EQ(nullptr, opened.file->GetTypeTreeOfObject(0));
    // The header words are metadata size 0, file size 20, version 18 and data offset 0, followed
    // by three of the four bytes that complete the header.
    dynamic_array<uint8_t> tiny = MakeBytes({0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 18, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(-1, Open(tiny).result); // 19 bytes: below the header
    tiny.push_back(0);
    EXPECT_EQ(1, Open(tiny).result); // 20 bytes, version 18: too new
}

// A source whole in memory is decoded where it lies, any other from a copy of its metadata: both give the
// same tables at every version, in both byte orders, and the memory source holds no block afterwards.
TEST(SerializedFileFormat, MemorySourceAndBlockSourceDecodeToTheSameTables)
{
    SampleFile sample;
    for (uint32_t version = 5; version <= 17; ++version)
        for (bool big : {false, true})
        {
            SCOPED_TRACE(version * 10 + big);
            dynamic_array<uint8_t> bytes = sample.Write(version, big);
            MemoryCacheReader memory(bytes);
            SerializedFileFormat fromMemory;
            ASSERT_EQ(0, fromMemory.ReadHeader(memory, "test.assets", 0, 0, -1));
            // The reader may lock the memory while decoding but must have released it when
            // ReadHeader returns.
            EXPECT_EQ(0, memory.GetLockCount());
            // The whole file is given as one block, so the content is the same and only the kind
            // of source differs.
            uint8_t* const blocks[] = {bytes.data()};
            MemoryCacherReadBlocks blocked(blocks, bytes.size(), bytes.size());
            SerializedFileFormat fromBlocks;
            ASSERT_EQ(0, fromBlocks.ReadHeader(blocked, "test.assets", 0, 0, -1));
            // The counts must agree before the loop, which uses one index for both lists.
            ASSERT_EQ(fromBlocks.GetObjects().size(), fromMemory.GetObjects().size());
            for (size_t i = 0; i < fromBlocks.GetObjects().size(); ++i)
            {
                const SerializedObjectInfo& a = fromBlocks.GetObjects()[i];
                const SerializedObjectInfo& b = fromMemory.GetObjects()[i];
                EXPECT_EQ(a.pathID, b.pathID);
                EXPECT_EQ(a.byteStart, b.byteStart);
                EXPECT_EQ(a.byteSize, b.byteSize);
                EXPECT_EQ(a.typeID, b.typeID);
                EXPECT_EQ(a.classID, b.classID);
                EXPECT_EQ(a.scriptTypeIndex, b.scriptTypeIndex);
                EXPECT_EQ(a.isStripped, b.isStripped);
            }
            EXPECT_EQ(fromBlocks.GetTypes().size(), fromMemory.GetTypes().size());
            EXPECT_EQ(fromBlocks.GetExternals().size(), fromMemory.GetExternals().size());
            EXPECT_EQ(fromBlocks.GetEngineVersion(), fromMemory.GetEngineVersion());
        }
}
