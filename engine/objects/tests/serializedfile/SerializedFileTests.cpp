// Reading single objects from writer-made engine object files: the fast
// stream read when the stored layout equals the live one, the byte-swapped
// read of big-endian files, the type-tree-matching read of an older layout,
// layout mismatch reports, built-in resource hide flags and the table queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RunFailure.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/Object.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/SerializedFile.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/SwapEndian.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace serializedfile_test
{
class SFRecord : public Object
{
    TORVO_DECLARE_CLASS(SFRecord, Object, 1030)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    SFRecord(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
    void Reset() override
    {
        m_A = 0;
        m_B = 2.5f;
        m_Name = EngineString();
        ++m_Resets;
    }
    int32_t m_A = 0;
    float m_B = 0;
    EngineString m_Name;
    int m_Resets = 0;
};

template <class TransferFunction> void SFRecord::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_A);
    TRANSFER(m_B);
    TRANSFER(m_Name);
}

// The layout an older build wrote: no m_B.
struct OldRecord
{
    int32_t m_A = 0;
    EngineString m_Name;
    DECLARE_SERIALIZE(OldRecord)
};
template <class TransferFunction> void OldRecord::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_A);
    TRANSFER(m_Name);
}

void RegisterSerializedFileTestClasses()
{
    RegisterClassCallbacks(SFRecord::kClassID, &SFRecord::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
} // namespace serializedfile_test

TORVO_IMPLEMENT_CLASS(serializedfile_test::SFRecord, "SFRecord")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(serializedfile_test::SFRecord)

using serializedfile_test::OldRecord;
using serializedfile_test::SFRecord;

namespace
{
class Log
{
public:
    Log() { GetGlobalCallbacks().logMessage.Register(&Log::On, this); }
    ~Log() { GetGlobalCallbacks().logMessage.Unregister(&Log::On); }
    std::vector<std::string> messages;

private:
    static void On(void* self, const std::string& message, const std::string&, LogType, bool)
    {
        static_cast<Log*>(self)->messages.push_back(message);
    }
};

struct Deleter
{
    void operator()(Object* object) const { Object::DeleteInstance(object); }
};
std::unique_ptr<SFRecord, Deleter> NewRecord()
{
    return std::unique_ptr<SFRecord, Deleter>(CreateObjectOfClass<SFRecord>());
}

template <class T> dynamic_array<uint8_t> StreamOut(T& value)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&cache);
    value.Transfer(writer);
    writer.GetCachedWriter().EndWriting();
    return bytes;
}

// The big-endian form of an SFRecord: int32, float, then a length-prefixed text aligned to 4.
dynamic_array<uint8_t> BigEndianRecord(int32_t a, float b, const char* name)
{
    dynamic_array<uint8_t> bytes;
    auto put32 = [&](uint32_t v)
    {
        v = SwapEndianBytes32(v);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + 4);
    };
    put32((uint32_t)a);
    uint32_t bits;
    std::memcpy(&bits, &b, 4);
    put32(bits);
    put32((uint32_t)std::strlen(name));
    for (const char* c = name; *c; ++c)
        bytes.push_back((uint8_t)*c);
    while (bytes.size() % 4)
        bytes.push_back(0);
    return bytes;
}

SerializedFile* OpenBytes(const dynamic_array<uint8_t>& bytes, uint32_t options = 0)
{
    // The reader borrows the bytes; the tests keep them alive while the file lives.
    SerializedFile* file = new SerializedFile();
    EXPECT_EQ(0, file->OpenReader(new MemoryCacheReader(bytes), "objects.assets", options));
    return file;
}

struct FileGuard
{
    SerializedFile* file;
    ~FileGuard() { file->Release(); }
};
} // namespace

TEST(SerializedFileRead, EqualStoredLayoutReadsWithTheStreamReader)
{
    auto source = NewRecord();
    source->m_A = 42;
    source->m_B = -1.25f;
    source->m_Name = EngineString("a name");
    TypeTree live;
    SerializedFile::GenerateTypeTree(*source, live, 0);
    const dynamic_array<uint8_t> data = StreamOut(*source);

    SerializedFileWriter writer(16, false);
    writer.SetWriteTypeTrees(true);
    writer.AddType(SFRecord::kClassID, &live);
    writer.AddObject(7, SFRecord::kClassID, (int16_t)SFRecord::kClassID, data.data(), data.size());
    const dynamic_array<uint8_t> bytes = writer.Write();
    FileGuard guard{OpenBytes(bytes)};

    auto target = NewRecord();
    const TypeTree* stored = nullptr;
    bool byTree = true;
    Log log;
    guard.file->ReadObject(7, 1, true, &stored, &byTree, *target);
    EXPECT_FALSE(byTree);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(0, guard.file->GetTypes().at(SFRecord::kClassID).equalState);
    EXPECT_EQ(42, target->m_A);
    EXPECT_EQ(-1.25f, target->m_B);
    EXPECT_STREQ("a name", target->m_Name.c_str());
    EXPECT_TRUE(target->IsPersistent());
    EXPECT_TRUE(log.messages.empty());

    // Once the layout is known equal, a read of that type answers the same through the short path:
    // the persistence as asked, the stored tree, no type-tree read.
    auto second = NewRecord();
    stored = nullptr;
    byTree = true;
    guard.file->ReadObject(7, 0, false, &stored, &byTree, *second);
    EXPECT_FALSE(byTree);
    EXPECT_EQ(guard.file->GetTypes().at(SFRecord::kClassID).typeTree.get(), stored);
    EXPECT_FALSE(second->IsPersistent());
    EXPECT_EQ(42, second->m_A);
    EXPECT_STREQ("a name", second->m_Name.c_str());
    guard.file->ReadObject(7, 1, true, nullptr, nullptr, *second);
    EXPECT_TRUE(second->IsPersistent());
    EXPECT_TRUE(log.messages.empty());

    // An absent path ID reads nothing and leaves the out values.
    stored = nullptr;
    guard.file->ReadObject(8, 1, false, &stored, &byTree, *target);
    EXPECT_FALSE(byTree);
    EXPECT_EQ(nullptr, stored);
    EXPECT_TRUE(target->IsPersistent());
}

// Version 17 keys its types by position: the layout is still compared against the object's class.
TEST(SerializedFileRead, EqualStoredLayoutInAVersion17FileReadsWithTheStreamReader)
{
    auto source = NewRecord();
    source->m_A = 7;
    TypeTree live;
    SerializedFile::GenerateTypeTree(*source, live, 0);
    const dynamic_array<uint8_t> data = StreamOut(*source);

    SerializedFileWriter writer(17, false);
    writer.SetWriteTypeTrees(true);
    const int32_t typeIndex = writer.AddType(SFRecord::kClassID, &live);
    ASSERT_NE(SFRecord::kClassID, typeIndex);
    writer.AddObject(3, typeIndex, (int16_t)SFRecord::kClassID, data.data(), data.size());
    const dynamic_array<uint8_t> bytes = writer.Write();
    FileGuard guard{OpenBytes(bytes)};

    auto target = NewRecord();
    const TypeTree* stored = nullptr;
    bool byTree = true;
    guard.file->ReadObject(3, 1, true, &stored, &byTree, *target);
    EXPECT_FALSE(byTree);
    EXPECT_EQ(0, guard.file->GetTypes().at(typeIndex).equalState);
    EXPECT_EQ(7, target->m_A);
}

TEST(SerializedFileRead, BigEndianFileReadsThroughTheSwappingReader)
{
    const dynamic_array<uint8_t> data = BigEndianRecord(-9, 3.5f, "swapped");
    SerializedFileWriter writer(17, true);
    const int32_t key = writer.AddType(SFRecord::kClassID, nullptr);
    writer.AddObject(1, key, 0, data.data(), data.size());
    const dynamic_array<uint8_t> bytes = writer.Write();
    FileGuard guard{OpenBytes(bytes)};
    auto target = NewRecord();
    Log log;
    guard.file->ReadObject(1, 1, true, nullptr, nullptr, *target);
    EXPECT_EQ(-9, target->m_A);
    EXPECT_EQ(3.5f, target->m_B);
    EXPECT_STREQ("swapped", target->m_Name.c_str());
    EXPECT_TRUE(log.messages.empty());
}

TEST(SerializedFileRead, OlderStoredLayoutReadsWithTheTypeTreeMatchingReader)
{
    OldRecord old;
    old.m_A = 5;
    old.m_Name = EngineString("old");
    TypeTree oldTree;
    GenerateTypeTree(old, "SFRecord", oldTree);
    const dynamic_array<uint8_t> data = StreamOut(old);
    SerializedFileWriter writer(15, false);
    writer.SetWriteTypeTrees(true);
    writer.AddType(SFRecord::kClassID, &oldTree);
    writer.AddObject(3, SFRecord::kClassID, (int16_t)SFRecord::kClassID, data.data(), data.size());
    const dynamic_array<uint8_t> bytes = writer.Write();
    FileGuard guard{OpenBytes(bytes)};

    auto target = NewRecord();
    target->m_B = 99.0f;
    bool byTree = false;
    Log log;
    guard.file->ReadObject(3, 1, true, nullptr, &byTree, *target);
    EXPECT_TRUE(byTree);
    EXPECT_EQ(1, guard.file->GetTypes().at(SFRecord::kClassID).equalState);
    EXPECT_EQ(5, target->m_A);
    EXPECT_EQ(2.5f, target->m_B); // not stored: the value Reset gave
    EXPECT_STREQ("old", target->m_Name.c_str());
    EXPECT_TRUE(log.messages.empty());
}

TEST(SerializedFileRead, StreamReadOfTheWrongSizeReportsTheMismatch)
{
    auto source = NewRecord();
    source->m_Name = EngineString("x");
    dynamic_array<uint8_t> data = StreamOut(*source);
    const size_t consumed = data.size();
    for (int i = 0; i < 4; ++i)
        data.push_back(0);
    SerializedFileWriter writer(17, false);
    const int32_t key = writer.AddType(SFRecord::kClassID, nullptr);
    writer.AddObject(1, key, 0, data.data(), data.size());
    const dynamic_array<uint8_t> bytes = writer.Write();
    FileGuard guard{OpenBytes(bytes, kSerializedFileBuiltinResourcesOption)};
    auto target = NewRecord();
    Log log;
    guard.file->ReadObject(1, 1, true, nullptr, nullptr, *target);
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Mismatched serialization in the builtin class 'SFRecord'. (Read " + std::to_string(consumed) +
                  " bytes but expected " + std::to_string(data.size()) + " bytes)",
              log.messages[0]);
    EXPECT_STREQ("x", target->m_Name.c_str());
    // Built-in resource files give every object all six hide flags.
    EXPECT_EQ(0x3Fu, target->GetHideFlags());
}

TEST(SerializedFileRead, TableQueries)
{
    const uint8_t data[4] = {};
    SerializedFileWriter writer(16, false);
    writer.AddType(1, nullptr);
    writer.AddObject(1, 1, 1, data, sizeof(data));
    writer.AddObject(2, 4, 4, data, sizeof(data));
    writer.AddObject(3, 400, 400, data, sizeof(data));
    writer.AddObject(4, -1, 114, data, sizeof(data), 0);
    writer.AddObject(5, SFRecord::kClassID, (int16_t)SFRecord::kClassID, data, sizeof(data));
    writer.AddScriptType(1, 55);
    const uint32_t guid[4] = {9, 9, 9, 9};
    writer.AddExternal("sharedassets0.assets", guid, 0);
    const dynamic_array<uint8_t> bytes = writer.Write();
    FileGuard guard{OpenBytes(bytes)};
    const std::bitset<kSerializedFileClassIDSetSize> set = guard.file->GetClassIDSet();
    EXPECT_TRUE(set.test(1));
    EXPECT_TRUE(set.test(4));
    EXPECT_TRUE(set.test(114));
    EXPECT_EQ(3u, set.count()); // 400 and 1030 are left out

    int32_t classID = 0;
    ScriptTypeReference script{};
    MemoryLabel label = kMemDefault;
    ASSERT_TRUE(guard.file->GetObjectInfo(4, &classID, &script, &label));
    EXPECT_EQ(114, classID);
    EXPECT_EQ(1, script.localFileIndex);
    EXPECT_EQ(55, script.pathID);
    EXPECT_EQ(kMemBaseObject, label);
    ASSERT_TRUE(guard.file->GetObjectInfo(1, &classID, &script, &label));
    EXPECT_EQ(-1, script.localFileIndex);
    EXPECT_EQ(0, script.pathID);
    EXPECT_FALSE(guard.file->GetObjectInfo(6, &classID, &script, &label));
    EXPECT_EQ(4, guard.file->GetClassID(2));
    EXPECT_EQ(5, guard.file->GetHighestPathID());

    dynamic_array<int64_t> loadable;
    guard.file->GetLoadablePathIDs(loadable);
    // Game objects (class 1) and the test class have factories; classes 4, 114 and 400 are not
    // registered in this start-up.
    ASSERT_EQ(2u, loadable.size());
    EXPECT_EQ(1, loadable[0]);
    EXPECT_EQ(5, loadable[1]);
}

// The path ID lookup built at open finds every object of consecutive and of scattered tables (negative,
// extreme and colliding IDs, objects written out of order) and nothing for the IDs between them.
TEST(SerializedFileRead, PathIDLookupFindsEveryObjectAndNothingElse)
{
    std::vector<int64_t> scattered = {
        INT64_MIN,        -(int64_t(1) << 40), -5,       0, 2, 3, int64_t(1) << 32,
        int64_t(2) << 32, int64_t(3) << 32,    INT64_MAX};
    for (int64_t i = 0; i < 3000; ++i)
        scattered.push_back(1000 + i * 7919);
    std::vector<int64_t> consecutive;
    for (int64_t i = -3; i < 2000; ++i)
        consecutive.push_back(i);
    const struct
    {
        const char* what;
        std::vector<int64_t> ids;
    } cases[] = {{"consecutive", consecutive}, {"scattered", scattered}, {"one object", {42}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SerializedFileWriter writer(16, false);
        writer.AddType(SFRecord::kClassID, nullptr);
        std::vector<dynamic_array<uint8_t>> payloads;
        payloads.reserve(c.ids.size());
        auto source = NewRecord();
        // Written from the last to the first: the table is sorted when read.
        for (size_t i = c.ids.size(); i-- > 0;)
        {
            source->m_A = (int32_t)i;
            payloads.push_back(StreamOut(*source));
            writer.AddObject(c.ids[i], SFRecord::kClassID, (int16_t)SFRecord::kClassID,
                             payloads.back().data(), payloads.back().size());
        }
        const dynamic_array<uint8_t> bytes = writer.Write();
        FileGuard guard{OpenBytes(bytes)};
        auto target = NewRecord();
        std::set<int64_t> present(c.ids.begin(), c.ids.end());
        size_t misses = 0;
        for (size_t i = 0; i < c.ids.size(); ++i)
        {
            target->m_A = -1;
            guard.file->ReadObject(c.ids[i], 1, false, nullptr, nullptr, *target);
            misses += target->m_A == (int32_t)i ? 0 : 1;
            EXPECT_EQ(SFRecord::kClassID, guard.file->GetClassID(c.ids[i]));
            std::vector<int64_t> neighbours;
            if (c.ids[i] != INT64_MIN)
                neighbours.push_back(c.ids[i] - 1);
            if (c.ids[i] != INT64_MAX)
                neighbours.push_back(c.ids[i] + 1);
            for (const int64_t near : neighbours)
            {
                if (present.count(near) != 0)
                    continue;
                target->m_A = -1;
                guard.file->ReadObject(near, 1, false, nullptr, nullptr, *target);
                EXPECT_EQ(-1, target->m_A) << near;
                EXPECT_EQ(-1, guard.file->GetClassID(near)) << near;
                EXPECT_FALSE(guard.file->GetObjectInfo(near, nullptr, nullptr, nullptr)) << near;
            }
        }
        EXPECT_EQ(0u, misses);
    }
}

TEST(SerializedFileRead, TypeTreeNodesAreFoundByDottedPaths)
{
    TypeTree tree;
    const uint32_t a = tree.AddChildNode(tree.Root()).GetIndex();
    tree.SetNodeName(a, "m_Curve");
    const uint32_t b = tree.AddChildNode(TypeTreeIterator(&tree, a)).GetIndex();
    tree.SetNodeName(b, "m_Value");
    const uint32_t c = tree.AddChildNode(tree.Root()).GetIndex();
    tree.SetNodeName(c, "m_Curve2");
    EXPECT_EQ(b, SerializedFile::FindTypeTreeNode(tree.Root(), "m_Curve.m_Value").GetIndex());
    EXPECT_EQ(c, SerializedFile::FindTypeTreeNode(tree.Root(), "m_Curve2").GetIndex());
    EXPECT_TRUE(SerializedFile::FindTypeTreeNode(tree.Root(), "m_Curv").IsNull());
    EXPECT_TRUE(SerializedFile::FindTypeTreeNode(tree.Root(), "m_Curve.m_Other").IsNull());

    TypeTree other(tree);
    EXPECT_TRUE(SerializedFile::EqualTypeTrees(tree, other));
    other.GetNode(b).m_Index = 77; // not compared
    other.GetNode(b).m_MetaFlag |= 0x1;
    EXPECT_TRUE(SerializedFile::EqualTypeTrees(tree, other));
    other.GetNode(b).m_MetaFlag |= 0x4000;
    EXPECT_FALSE(SerializedFile::EqualTypeTrees(tree, other));
}

TEST(SerializedFileRead, OpensAFileOnDiskThroughTheFileCache)
{
    const uint8_t data[4] = {1, 2, 3, 4};
    SerializedFileWriter writer(17, false);
    const int32_t key = writer.AddType(1, nullptr);
    writer.AddObject(10, key, 1, data, sizeof(data));
    const dynamic_array<uint8_t> bytes = writer.Write();
    const std::string path = ::testing::TempDir() + "serializedfile_open_test.assets";
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), out));
    std::fclose(out);

    SerializedFile* file = new SerializedFile();
    EXPECT_EQ(0, file->Open(path.c_str(), 7168, 0));
    EXPECT_TRUE(file->IsAvailable(10));
    EXPECT_EQ(kSerializedFileAlwaysOption, file->GetOptions());
    file->AddRef();
    file->Release();
    EXPECT_EQ(1, file->GetRefCount());
    file->Release();
    std::remove(path.c_str());

    SerializedFile* missing = new SerializedFile();
    EXPECT_EQ(-1, missing->Open((path + ".absent").c_str(), 7168, 0));
    missing->Release();
}

namespace
{
class NamingBridge : public ScriptingBridge
{
public:
    std::string GetBehaviourScriptClassName(Object*) override { return name; }
    std::string name;
};
} // namespace

TEST(SerializedFileRead, ScriptBehaviourMismatchNamesTheScriptWhenTheBridgeKnowsIt)
{
    // The table says class 114 (a script behaviour); the bytes are a record with 4 bytes too many.
    auto source = NewRecord();
    dynamic_array<uint8_t> data = StreamOut(*source);
    const size_t consumed = data.size();
    for (int i = 0; i < 4; ++i)
        data.push_back(0);
    SerializedFileWriter writer(17, false);
    const int32_t key = writer.AddType(114, nullptr);
    writer.AddObject(1, key, 114, data.data(), data.size());
    const dynamic_array<uint8_t> bytes = writer.Write();
    FileGuard guard{OpenBytes(bytes)};
    NamingBridge bridge;
    SetScriptingBridge(&bridge);
    for (const char* scriptName : {"", "PlayerController"})
    {
        bridge.name = scriptName;
        auto target = NewRecord();
        Log log;
        guard.file->ReadObject(1, 1, true, nullptr, nullptr, *target);
        ASSERT_EQ(1u, log.messages.size());
        const std::string shown =
            *scriptName ? "probably PlayerController?" : "script unknown or not yet loaded";
        EXPECT_EQ(
            "A script behaviour (" + shown + ") has a different serialization layout when loading. (Read " +
                std::to_string(consumed) + " bytes but expected " + std::to_string(data.size()) +
                " bytes)\nDid you #ifdef TORVO_EDITOR a section of your serialized properties in any of "
                "your scripts?",
            log.messages[0]);
        // A damaged file fails the run, naming the file.
        EXPECT_TRUE(HasRunFailure());
        EXPECT_NE(GetRunFailure().find("is corrupted (an object of class"), std::string::npos) << GetRunFailure();
        ClearRunFailure();
    }
    SetScriptingBridge(nullptr);
}

namespace
{
// The name of object i of the mixed files below: lengths from empty to longer than a memory block.
std::string MixedName(int i)
{
    return std::string((size_t)(i * 37 % 300), (char)('a' + i % 26));
}
} // namespace

// Objects read one after another share the stream reader's block; reads in any order, type-tree reads
// in between and text longer than a block must all see their own bytes, and the reader never holds
// more than the one block it keeps.
TEST(SerializedFileRead, ObjectsReadInAnyOrderBetweenTypeTreeReadsSeeTheirOwnBytes)
{
    const int kObjects = 40;
    auto source = NewRecord();
    TypeTree live;
    SerializedFile::GenerateTypeTree(*source, live, 0);
    OldRecord old;
    TypeTree oldTree;
    GenerateTypeTree(old, "SFRecord", oldTree);

    SerializedFileWriter writer(17, false);
    writer.SetWriteTypeTrees(true);
    const int32_t liveKey = writer.AddType(SFRecord::kClassID, &live);
    const int32_t oldKey = writer.AddType(SFRecord::kClassID, &oldTree);
    for (int i = 0; i < kObjects; ++i)
    {
        dynamic_array<uint8_t> data;
        if (i % 5 == 4)
        {
            old.m_A = 1000 + i;
            old.m_Name = EngineString(MixedName(i).c_str());
            data = StreamOut(old);
        }
        else
        {
            source->m_A = i;
            source->m_B = (float)i * 0.5f;
            source->m_Name = EngineString(MixedName(i).c_str());
            data = StreamOut(*source);
        }
        writer.AddObject(i + 1, i % 5 == 4 ? oldKey : liveKey, (int16_t)SFRecord::kClassID, data.data(),
                         data.size());
    }
    const dynamic_array<uint8_t> bytes = writer.Write();
    MemoryCacheReader* cache = new MemoryCacheReader(bytes);
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(0, file->OpenReader(cache, "objects.assets", 0));
    FileGuard guard{file};

    std::vector<int> order;
    for (int i = 0; i < kObjects; ++i)
        order.push_back(i);
    for (int i = kObjects - 1; i >= 0; --i)
        order.push_back(i);
    for (int i = 0; i < kObjects; ++i)
        order.push_back(i * 17 % kObjects);
    Log log;
    auto target = NewRecord();
    for (const int i : order)
    {
        SCOPED_TRACE(i);
        target->m_A = -1;
        target->m_Name = EngineString("a previous name, longer than the inline text of a string");
        bool byTree = false;
        file->ReadObject(i + 1, 1, true, nullptr, &byTree, *target);
        EXPECT_EQ(i % 5 == 4, byTree);
        EXPECT_EQ(i % 5 == 4 ? 1000 + i : i, target->m_A);
        if (i % 5 != 4)
        {
            EXPECT_EQ((float)i * 0.5f, target->m_B);
        }
        EXPECT_EQ(MixedName(i), std::string(target->m_Name.c_str()));
        EXPECT_LE(cache->GetLockCount(), 1);
    }
    EXPECT_TRUE(log.messages.empty());
}

// An object stored shorter than its transfer reads, right behind a whole one in the same block: the
// kept block must end at the short object's range, so the missing bytes are reported and read as
// zeros instead of being taken from whatever follows.
TEST(SerializedFileRead, ShortObjectBehindAWholeOneInTheSameBlockIsReported)
{
    auto source = NewRecord();
    source->m_A = 7;
    source->m_B = 1.5f;
    source->m_Name = EngineString("whole");
    const dynamic_array<uint8_t> whole = StreamOut(*source);
    source->m_A = 8;
    source->m_B = 3.5f;
    source->m_Name = EngineString("follower");
    const dynamic_array<uint8_t> follower = StreamOut(*source);

    SerializedFileWriter writer(17, false);
    const int32_t key = writer.AddType(SFRecord::kClassID, nullptr);
    writer.AddObject(1, key, (int16_t)SFRecord::kClassID, whole.data(), whole.size());
    writer.AddObject(2, key, (int16_t)SFRecord::kClassID, whole.data(), 4); // m_A only
    writer.AddObject(3, key, (int16_t)SFRecord::kClassID, follower.data(), follower.size());
    const dynamic_array<uint8_t> bytes = writer.Write();
    FileGuard guard{OpenBytes(bytes)};

    // The object behind the short one first: its range reaches past the short object's.
    auto target = NewRecord();
    guard.file->ReadObject(3, 1, true, nullptr, nullptr, *target);
    EXPECT_EQ(3.5f, target->m_B);
    {
        Log log;
        guard.file->ReadObject(2, 1, true, nullptr, nullptr, *target);
        EXPECT_EQ(7, target->m_A);
        EXPECT_EQ(0.0f, target->m_B);
        EXPECT_TRUE(target->m_Name.empty());
        ASSERT_FALSE(log.messages.empty());
        EXPECT_NE(std::string::npos, log.messages[0].find("is corrupted!"));
    }
    // The objects around it read whole again.
    Log after;
    guard.file->ReadObject(1, 1, true, nullptr, nullptr, *target);
    EXPECT_EQ(7, target->m_A);
    EXPECT_EQ(1.5f, target->m_B);
    EXPECT_STREQ("whole", target->m_Name.c_str());
    guard.file->ReadObject(3, 1, true, nullptr, nullptr, *target);
    EXPECT_EQ(8, target->m_A);
    EXPECT_STREQ("follower", target->m_Name.c_str());
    EXPECT_TRUE(after.messages.empty());
}

namespace
{
// What one read left in its target record, and the messages it logged.
struct ReadOutcome
{
    int32_t a = 0;
    float b = 0;
    std::string name;
    bool persistent = false;
    const TypeTree* stored = nullptr;
    bool byTree = false;
    std::vector<std::string> messages;
};
} // namespace

// A batch of reads (ReadObjects) leaves every object, answer and message exactly as reading the same
// entries one by one: objects of the live layout, of an older layout read by type tree, a damaged one
// (shorter than its fields) and one with bytes left over among them, absent path IDs and entries
// without an object; with consecutive path IDs and with scattered ones, from memory and from a file on
// disk read in blocks smaller than the objects.
TEST(SerializedFileRead, BatchedReadsMatchSingleReadsAndADamagedObjectFailsAlone)
{
    enum Kind
    {
        kLive,
        kOld,
        kShort,
        kLong
    };
    struct Case
    {
        const char* name;
        int64_t pathStep; // 1: consecutive path IDs
        size_t blockSize; // 0: the file's bytes in memory, else a file on disk read in blocks this size
        std::vector<Kind> kinds;
    };
    const Case cases[] = {
        {"consecutive", 1, 0, {kLive, kLive, kShort, kLive, kOld, kLive, kLong, kLive, kLive}},
        {"scattered", 7, 0, {kLive, kOld, kLive, kShort, kLive, kLive}},
        {"damaged first and last", 1, 0, {kShort, kLive, kLive, kShort}},
        {"small blocks on disk",
         1,
         48,
         {kLive, kLive, kLive, kShort, kLive, kOld, kLive, kLong, kLive, kLive}},
    };
    const std::string path = ::testing::TempDir() + "serializedfile_batch_test.assets";
    auto source = NewRecord();
    TypeTree live;
    SerializedFile::GenerateTypeTree(*source, live, 0);
    OldRecord old;
    TypeTree oldTree;
    GenerateTypeTree(old, "SFRecord", oldTree);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedFileWriter writer(17, false);
        writer.SetWriteTypeTrees(true);
        const int32_t liveKey = writer.AddType(SFRecord::kClassID, &live);
        const int32_t oldKey = writer.AddType(SFRecord::kClassID, &oldTree);
        std::vector<int64_t> pathIDs;
        for (size_t i = 0; i < c.kinds.size(); ++i)
        {
            dynamic_array<uint8_t> data;
            if (c.kinds[i] == kOld)
            {
                old.m_A = 500 + (int32_t)i;
                old.m_Name = EngineString(MixedName((int)i).c_str());
                data = StreamOut(old);
            }
            else
            {
                source->m_A = (int32_t)i;
                source->m_B = (float)i + 0.25f;
                source->m_Name = EngineString(MixedName((int)i + 3).c_str());
                data = StreamOut(*source);
            }
            size_t size = data.size();
            if (c.kinds[i] == kShort)
                size = 6; // m_A and half of m_B
            if (c.kinds[i] == kLong)
                for (int k = 0; k < 8; ++k)
                    data.push_back(0);
            if (c.kinds[i] == kLong)
                size = data.size();
            pathIDs.push_back(1 + (int64_t)i * c.pathStep);
            writer.AddObject(pathIDs.back(), c.kinds[i] == kOld ? oldKey : liveKey,
                             (int16_t)SFRecord::kClassID, data.data(), size);
        }
        const dynamic_array<uint8_t> bytes = writer.Write();
        if (c.blockSize != 0)
        {
            FILE* out = std::fopen(path.c_str(), "wb");
            ASSERT_NE(nullptr, out);
            ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), out));
            std::fclose(out);
        }

        // The entries: every object, twice in a row for the second one, every object again backwards
        // (each range starts before the last one), then an absent path ID and an entry without an
        // object. objectOf: the object each entry reads.
        std::vector<size_t> objectOf;
        for (size_t i = 0; i < pathIDs.size(); ++i)
            objectOf.push_back(i);
        objectOf.insert(objectOf.begin() + 1, 1);
        for (size_t i = pathIDs.size(); i-- > 0;)
            objectOf.push_back(i);
        std::vector<int64_t> requested;
        for (size_t object : objectOf)
            requested.push_back(pathIDs[object]);
        requested.push_back(pathIDs.back() + 1000);
        requested.push_back(pathIDs[0]);
        const size_t noObject = requested.size() - 1;

        // How the entries are read: one by one, as one batch, or in chunks of three taken one by one and
        // as a batch by turns (a batch going on from where single reads left the reader, and back).
        enum class Mode
        {
            kSingle,
            kBatched,
            kMixed
        };
        auto readAll = [&](Mode mode)
        {
            SerializedFile* file = c.blockSize == 0 ? OpenBytes(bytes) : new SerializedFile();
            if (c.blockSize != 0) {
                EXPECT_EQ(0, file->Open(path.c_str(), c.blockSize, 0));
            }
            FileGuard guard{file};
            std::vector<std::unique_ptr<SFRecord, Deleter>> targets;
            std::vector<SerializedObjectRead> reads(requested.size());
            for (size_t i = 0; i < requested.size(); ++i)
            {
                targets.push_back(NewRecord());
                targets.back()->m_Name = EngineString("unread");
                reads[i].pathID = requested[i];
                reads[i].object = i == noObject ? nullptr : targets.back().get();
                reads[i].persistent = i % 2 == 0;
                reads[i].readByTypeTree = true;
            }
            std::vector<ReadOutcome> outcomes(requested.size());
            const auto* memory = dynamic_cast<const MemoryCacheReader*>(file->GetReader());
            const size_t chunk = mode == Mode::kMixed ? 3 : reads.size();
            for (size_t first = 0; first < reads.size(); first += chunk)
            {
                const size_t end = std::min(reads.size(), first + chunk);
                Log log;
                if (mode == Mode::kBatched || (mode == Mode::kMixed && first / chunk % 2 == 1))
                    file->ReadObjects(reads.data() + first, end - first, 1);
                else
                    for (size_t i = first; i < end; ++i)
                        if (reads[i].object != nullptr)
                            file->ReadObject(reads[i].pathID, 1, reads[i].persistent,
                                             &reads[i].storedTypeTree, &reads[i].readByTypeTree,
                                             *reads[i].object);
                outcomes[0].messages.insert(outcomes[0].messages.end(), log.messages.begin(),
                                            log.messages.end());
                if (memory != nullptr)
                {
                    EXPECT_LE(memory->GetLockCount(), 1);
                }
            }
            for (size_t i = 0; i < requested.size(); ++i)
            {
                ReadOutcome& outcome = outcomes[i];
                outcome.a = targets[i]->m_A;
                outcome.b = targets[i]->m_B;
                outcome.name = targets[i]->m_Name.c_str();
                outcome.persistent = targets[i]->IsPersistent();
                outcome.stored = reads[i].storedTypeTree;
                outcome.byTree = reads[i].readByTypeTree;
            }
            return outcomes;
        };
        const std::vector<ReadOutcome> single = readAll(Mode::kSingle);
        const std::vector<ReadOutcome> batch = readAll(Mode::kBatched);
        for (const std::vector<ReadOutcome>& other : {batch, readAll(Mode::kMixed)})
        {
            ASSERT_EQ(single.size(), other.size());
            EXPECT_EQ(single[0].messages, other[0].messages);
            for (size_t i = 0; i < single.size(); ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_EQ(single[i].a, other[i].a);
                EXPECT_EQ(single[i].b, other[i].b);
                EXPECT_EQ(single[i].name, other[i].name);
                EXPECT_EQ(single[i].persistent, other[i].persistent);
                EXPECT_EQ(single[i].stored != nullptr, other[i].stored != nullptr);
                EXPECT_EQ(single[i].byTree, other[i].byTree);
            }
        }

        // What the reads did, beyond agreeing: the good objects whole, the damaged one reported.
        size_t corrupted = 0, mismatched = 0;
        for (const std::string& message : batch[0].messages)
        {
            corrupted += message.find("is corrupted!") != std::string::npos ? 1 : 0;
            mismatched +=
                message.find("Mismatched serialization in the builtin class 'SFRecord'") != std::string::npos
                    ? 1
                    : 0;
        }
        size_t shorts = 0, longs = 0;
        for (size_t object : objectOf)
        {
            shorts += c.kinds[object] == kShort ? 1 : 0;
            longs += c.kinds[object] == kLong ? 1 : 0;
        }
        // A short object is reported out of bounds, then as a mismatch of its consumed bytes.
        EXPECT_GE(corrupted, shorts);
        EXPECT_EQ(longs + shorts, mismatched);
        for (size_t i = 0; i < objectOf.size(); ++i)
        {
            const size_t object = objectOf[i];
            SCOPED_TRACE(object);
            const Kind kind = c.kinds[object];
            if (kind == kShort)
            {
                EXPECT_EQ((int32_t)object, batch[i].a);
                EXPECT_EQ(0.0f, batch[i].b);
                EXPECT_EQ("", batch[i].name);
                continue;
            }
            EXPECT_EQ(kind == kOld ? 500 + (int32_t)object : (int32_t)object, batch[i].a);
            EXPECT_EQ(kind == kOld ? std::string(MixedName((int)object)) : MixedName((int)object + 3),
                      batch[i].name);
            EXPECT_EQ(kind == kOld, batch[i].byTree);
            EXPECT_EQ(i % 2 == 0, batch[i].persistent);
            EXPECT_NE(nullptr, batch[i].stored);
        }
        // The absent path ID and the entry without an object leave their records unread.
        EXPECT_EQ("unread", batch[requested.size() - 2].name);
        EXPECT_FALSE(batch[requested.size() - 2].byTree);
        EXPECT_EQ(nullptr, batch[requested.size() - 2].stored);
        EXPECT_EQ("unread", batch[noObject].name);
    }
    std::remove(path.c_str());
}
