// The persistent manager against writer-made files in a temporary data folder: instance IDs in mapping
// order and the scene block, on-demand loads through references (also across files through the
// externals), file references in reference transfers, unloading and destroyed objects, and missing
// files or path IDs.
#include <gtest/gtest.h>

#include <filesystem>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/files/AsyncReadManager.h"
#include "engine/files/FileOperations.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/Object.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/SerializedFile.h"
#include "engine/objects/UnloadUnusedAssets.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TransferFlags.h"

namespace persistent_test
{
// The plain record most tests store: a number to recognise its content by and a reference to
// another record. PRecursive and PDirect keep the same streamed layout, so a PRecord's bytes can
// be stored under their class IDs; a field added here has to be added there too.
class PRecord : public Object
{
    TORVO_DECLARE_CLASS(PRecord, Object, 1040)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    PRecord(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
    void Reset() override
    {
        m_Value = 0;
        m_Ref = PPtr<PRecord>();
    }
    void AfterLoad(int32_t mode) override { m_AfterLoadMode = mode; }
    int32_t m_Value = 0;
    PPtr<PRecord> m_Ref;
    // The mode AfterLoad was last called with; -1 means it has not been called, which lets a test
    // tell a finished load from an object that was merely produced.
    int32_t m_AfterLoadMode = -1;
};

// The order of these calls is the layout in the file. With file references it is 16 bytes: the
// value at 0, the reference's file ID at 4 and its 64-bit path ID at 8. Tests below read and patch
// bytes at these offsets.
template <class TransferFunction> void PRecord::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Ref);
}

// Follows its reference while it is being read: a recursive load the manager must refuse.
class PRecursive : public Object
{
    TORVO_DECLARE_CLASS(PRecursive, Object, 1041)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    PRecursive(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
    int32_t m_Value = 0;
    PPtr<PRecord> m_Ref;
    // Null both when the load was refused and when it was not tried, so m_Followed is needed
    // beside it to show that the reference was really followed.
    PRecord* m_FoundDuringRead = nullptr;
    bool m_Followed = false;
};

template <class TransferFunction> void PRecursive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Ref);
    // Decided at compile time for each transfer type, so writing a PRecursive does not load
    // anything. The reference is followed after it has been read but while the manager is still
    // inside the owner's read.
    if constexpr (TransferFunction::IsReading())
    {
        m_FoundDuringRead = m_Ref.Dereference();
        m_Followed = true;
    }
}

// Holds its target by address, resolved while it is read.
class PDirect : public Object
{
    TORVO_DECLARE_CLASS(PDirect, Object, 1042)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    PDirect(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
    int32_t m_Value = 0;
    // Converts to a plain pointer. The target therefore has to exist as an object by the end of
    // the owner's read, unlike a PPtr, which keeps an instance ID and can load later.
    DirectRef<PRecord> m_Target;
};

template <class TransferFunction> void PDirect::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Target);
}

// Reads one byte of the file's "resG" companion at a stored offset while it is stream-read.
class PResourceUser : public Object
{
    TORVO_DECLARE_CLASS(PResourceUser, Object, 1043)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    PResourceUser(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
    int32_t m_Offset = 0;
    // Stays -1 when no image was handed over or the offset lies outside it; a byte of the image
    // cannot be mistaken for that.
    int32_t m_FromImage = -1;
    uint64_t m_ImageSize = 0;
};

template <class TransferFunction> void PResourceUser::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Offset);
    // The resource images hang on the cached reader of the streamed read, so this part is compiled
    // for that reader type alone; other transfers move just the offset.
    if constexpr (std::is_same_v<TransferFunction, StreamedBinaryReader>)
    {
        auto* image = static_cast<const ResourceFileImage*>(transfer.GetCachedReader().m_ResourceImages[0]);
        // The cast to unsigned turns a negative offset into a huge one, so this one comparison
        // refuses offsets below zero as well as those past the end.
        if (image != nullptr && (uint64_t)m_Offset < image->size)
        {
            m_FromImage = image->buffer[m_Offset];
            m_ImageSize = image->size;
        }
    }
}

// Makes the four classes known by their class IDs. It has to run before the tests, because an
// object whose class has no registration cannot be produced from a file; the bulk-load test shows
// that case with class ID 1099.
void RegisterPersistentTestClasses()
{
    RegisterClassCallbacks(PResourceUser::kClassID, &PResourceUser::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(PDirect::kClassID, &PDirect::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(PRecord::kClassID, &PRecord::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(PRecursive::kClassID, &PRecursive::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
} // namespace persistent_test

TORVO_IMPLEMENT_CLASS(persistent_test::PRecord, "PRecord")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(persistent_test::PRecord)
TORVO_IMPLEMENT_CLASS(persistent_test::PDirect, "PDirect")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(persistent_test::PDirect)
TORVO_IMPLEMENT_CLASS(persistent_test::PResourceUser, "PResourceUser")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(persistent_test::PResourceUser)
TORVO_IMPLEMENT_CLASS(persistent_test::PRecursive, "PRecursive")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(persistent_test::PRecursive)

using objects_test::LogCapture;
using persistent_test::PDirect;
using persistent_test::PRecord;
using persistent_test::PRecursive;
using persistent_test::PResourceUser;

namespace
{
// Streams one record into a byte array, as it would lie in a file. With TransferFileReferences the
// reference is converted against the manager's current writing file, so SetWritingFile must come
// first if it is to be more than null; without the flag the instance ID itself is stored.
dynamic_array<uint8_t> StreamOut(PRecord& record, TransferInstructionFlags flags)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(flags);
    writer.GetCachedWriter().BeginWriting(&cache);
    record.Transfer(writer);
    // Writing is ended before the array is returned, so that bytes still held by the cached writer
    // are in it.
    writer.GetCachedWriter().EndWriting();
    return bytes;
}

// One row of a file to be written by WriteFile, which makes a temporary PRecord from it.
struct StoredRecord
{
    int64_t pathID;
    int32_t value;
    int32_t refID; // instance ID the record refers to (converted through the writing file), 0 = none
};

// The tests share one data folder and the process-wide persistent manager, whose names, mappings
// and marks of destroyed objects outlive a single test. Each test therefore uses file names of its
// own; reusing a name could meet IDs or an open stream left by an earlier test.
class PersistentManagerTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "persistent_tests_XXXXXX").string();
        // mkdtemp writes the real name into the pattern's own buffer, so the string is copied
        // after the call. If it fails, the folder name is left empty.
        s_Folder = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        GetPersistentManager().SetDataFolder(s_Folder);
    }
    static void TearDownTestSuite()
    {
        // Everything in the folder goes, also files a failed test left unlisted.
        std::error_code error;
        // An empty name means that no folder was made, so there is nothing to remove. The
        // error_code form keeps a failed clean-up from throwing out of the tear-down.
        if (!s_Folder.empty())
            std::filesystem::remove_all(s_Folder, error);
    }

    static void WriteBytes(const std::string& name, const dynamic_array<uint8_t>& bytes)
    {
        FILE* file = std::fopen((s_Folder + "/" + name).c_str(), "wb");
        // A fatal assertion leaves just this helper, not the calling test, which goes on and then
        // fails at its load.
        ASSERT_NE(nullptr, file);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        s_Written.push_back(name);
    }

    // Writes `name` below the data folder holding the records; references are converted against the
    // file itself, and the externals they need are written into the file.
    static void WriteFile(const std::string& name, const std::vector<StoredRecord>& records)
    {
        // The writing file has to be set before any record is streamed: it decides which
        // references are local (file ID 0) and which need an external, and it gathers those
        // externals on the way.
        PersistentManager& manager = GetPersistentManager();
        manager.SetWritingFile(name);
        std::vector<dynamic_array<uint8_t>> data;
        for (const StoredRecord& stored : records)
        {
            // The object is needed just to produce the bytes, so it is deleted at once and the
            // load under test has to make a new one.
            PRecord* record = CreateObjectOfClass<PRecord>();
            record->m_Value = stored.value;
            record->m_Ref.SetInstanceID(stored.refID);
            data.push_back(StreamOut(*record, TransferFileReferences));
            Object::DeleteInstance(record);
        }
        SerializedFileWriter writer(17, false);
        const int32_t key = writer.AddType(PRecord::kClassID, nullptr);
        for (size_t i = 0; i < records.size(); ++i)
            writer.AddObject(records[i].pathID, key, (int16_t)PRecord::kClassID, data[i].data(),
                             data[i].size());
        // By now all records are streamed and the list of externals is complete. It is written in
        // the gathered order, because the file IDs in the records are positions in it, counted
        // from 1. It has to be read before ClearWritingFile.
        for (const ExternalReference& external : manager.GetWrittenExternals())
            writer.AddExternal(external.pathName, external.guid, external.type);
        manager.ClearWritingFile();
        WriteBytes(name, writer.Write());
    }

    // Gives the instance ID for a path ID of a file and maps it on first request. Neither the file
    // nor the object has to exist, so a test can take an ID before it writes the file that refers
    // to it. Asking loads nothing.
    static int32_t Id(const std::string& path, int64_t pathID)
    {
        return GetPersistentManager().PathAndPathIdToInstanceId(path, pathID);
    }

    static std::string s_Folder;
    static std::vector<std::string> s_Written;
};
std::string PersistentManagerTest::s_Folder;
std::vector<std::string> PersistentManagerTest::s_Written;
} // namespace

TEST_F(PersistentManagerTest, InstanceIdsAreEvenInOrderOfFirstMappingAndFileIndexIsCaseBlind)
{
    // No file is written here, because mapping needs just the name and the path ID. New pairs take
    // the next even number: if the first is 100, the second file's object gets 102 and path ID 6
    // gets 104, while the repeated requests between them use up nothing.
    const int32_t first = Id("ids_one.assets", 5);
    EXPECT_GT(first, 0);
    EXPECT_EQ(0, first % 2);
    EXPECT_EQ(first + 2, Id("ids_two.assets", 1));
    EXPECT_EQ(first, Id("ids_one.assets", 5));
    EXPECT_EQ(first, Id("IDS_One.assets", 5));
    EXPECT_EQ(first + 4, Id("ids_one.assets", 6));

    PersistentManager& manager = GetPersistentManager();
    // With false the name is looked up and not added, with true it is added when missing. Both
    // find the entry here despite the different case.
    EXPECT_EQ(manager.InsertPathName("ids_one.assets", false),
              manager.InsertPathName("Ids_ONE.assets", true));
    // The spelling of the first registration is the one kept.
    EXPECT_EQ("ids_one.assets", manager.GetPathName(manager.InsertPathName("IDS_ONE.ASSETS", false)));
    EXPECT_EQ(-1, manager.InsertPathName("never_registered.assets", false));

    // The way back from an ID to its file and path ID. A failed lookup also resets the key's file
    // index to -1, so a key filled by an earlier call does not keep its old file.
    SerializedObjectKey key;
    ASSERT_TRUE(manager.InstanceIdToObjectKey(first + 2, key));
    EXPECT_EQ(manager.InsertPathName("ids_two.assets", false), key.serializedFileIndex);
    EXPECT_EQ(1, key.pathID);
    EXPECT_FALSE(manager.InstanceIdToObjectKey(first + 1000, key));
    EXPECT_EQ(-1, key.serializedFileIndex);

    // Outside a read there is no file to resolve against; path ID 0 is null whatever the file ID.
    EXPECT_EQ(0, manager.FileAndPathIdToInstanceId(0, 5));
    EXPECT_EQ(0, manager.FileAndPathIdToInstanceId(3, 0));
    EXPECT_EQ(0, manager.ObjectKeyToInstanceId(SerializedObjectKey{-1, 5}));
}

// Uses a mapping of its own instead of the manager's, so the IDs start from nothing and can be
// checked as fixed numbers.
TEST(InstanceIdMapping, SceneBlockIsStartPlusTwicePathIdWithoutMapEntries)
{
    InstanceIdMapping mapping;
    // Fifty new keys at two apiece bring the highest ID to 100.
    for (int64_t pathID = 1; pathID <= 50; ++pathID)
        mapping.ObjectKeyToInstanceId(SerializedObjectKey{0, pathID});
    ASSERT_EQ(100, mapping.GetHighestInstanceId());

    // Reserves path IDs up to 10 of file 7. The block starts at the next free ID, 100 + 2 = 102,
    // and ends at 102 + 2 * 10 = 122; path ID 3 is then computed as 102 + 2 * 3 = 108. The highest
    // ID moves to the block's end at once, so later mappings cannot fall into it.
    mapping.ReserveBlock(7, 10);
    EXPECT_EQ(102, mapping.GetRangeStart());
    EXPECT_EQ(122, mapping.GetRangeEnd());
    EXPECT_EQ(122, mapping.GetHighestInstanceId());
    EXPECT_EQ(108, mapping.ObjectKeyToInstanceId(SerializedObjectKey{7, 3}));
    SerializedObjectKey key;
    ASSERT_TRUE(mapping.InstanceIdToObjectKey(108, key));
    EXPECT_EQ(7, key.serializedFileIndex);
    EXPECT_EQ(3, key.pathID);
    // Other files still map normally, after the block.
    EXPECT_EQ(124, mapping.ObjectKeyToInstanceId(SerializedObjectKey{1, 1}));

    // Ending the block makes its IDs unknown again but does not hand them out a second time: the
    // highest was 124, so the same object now maps normally to 126.
    mapping.EndBlock();
    EXPECT_FALSE(mapping.InstanceIdToObjectKey(108, key));
    EXPECT_EQ(126, mapping.ObjectKeyToInstanceId(SerializedObjectKey{7, 3}));
}

TEST_F(PersistentManagerTest, SceneFileLoadGetsOneContiguousBlock)
{
    std::vector<StoredRecord> records;
    for (int64_t pathID = 1; pathID <= 10; ++pathID)
        records.push_back(StoredRecord{pathID, (int32_t)(pathID * 10), 0});
    WriteFile("scene_block.assets", records);

    PersistentManager& manager = GetPersistentManager();
    // Taken before the load, because the expected IDs are all counted from it. The block starts at
    // highest + 2 and path ID 10 ends it at highest + 22.
    const int32_t highest = manager.GetMapping().GetHighestInstanceId();
    ASSERT_TRUE(manager.LoadFileCompletelyThreaded("scene_block.assets", true));
    EXPECT_EQ(highest + 22, manager.GetMapping().GetHighestInstanceId());
    // Read but not yet integrated: only the activation queue knows the object.
    EXPECT_EQ(nullptr, Object::IDToPointer(highest + 8));
    // Path ID 3 lies at highest + 2 + 6, which is highest + 8. Until integration the ordinary ID
    // lookup gives null for it, so code that needs a queued object has to ask the manager.
    EXPECT_NE(nullptr, manager.FindObjectBeingLoaded(highest + 8));
    manager.IntegrateAllThreadedObjects();

    for (int64_t pathID = 1; pathID <= 10; ++pathID)
    {
        PRecord* record = dynamic_cast<PRecord*>(Object::IDToPointer(highest + 2 + 2 * (int32_t)pathID));
        ASSERT_NE(nullptr, record) << pathID;
        EXPECT_EQ(pathID * 10, record->m_Value);
        // Objects of a scene load do not count as persistent, although they come from a file; the
        // list load in the next test gives persistent ones.
        EXPECT_FALSE(record->IsPersistent());
        EXPECT_EQ(kDidLoadFromDisk, record->m_AfterLoadMode);
        Object::DeleteInstance(record);
    }
}

// A list of objects of two files, in runs longer than a read batch and interleaved, with a reference
// across files and one to an object later in the same batch, and an ID no file holds: every object is
// read once with its own data, and the progress callbacks see the objects in list order.
TEST_F(PersistentManagerTest, ObjectListAcrossTwoFilesReadsInBatchesInListOrder)
{
    WriteFile("list_b.assets", {{1, 2001, 0}, {2, 2002, 0}, {3, 2003, 0}});
    std::vector<StoredRecord> a;
    for (int64_t pathID = 1; pathID <= 150; ++pathID)
        a.push_back(StoredRecord{pathID, 1000 + (int32_t)pathID, 0});
    // The first record of list_a refers to the second of list_b, and the one with path ID 5 refers
    // to path ID 60 of its own file. The latter is mapped before list_a is written, which is
    // enough for the reference.
    a[0].refID = Id("list_b.assets", 2);
    a[4].refID = Id("list_a.assets", 60);
    WriteFile("list_a.assets", a);

    // The order is 1 to 100 of list_a, then single objects alternating between the files, the
    // unknown ID, 102 to 150 of list_a and a last one of list_b. That gives one long run, several
    // runs of length one and a gap inside the list, 154 IDs in all.
    std::vector<int32_t> ids;
    for (int64_t pathID = 1; pathID <= 100; ++pathID)
        ids.push_back(Id("list_a.assets", pathID));
    ids.push_back(Id("list_b.assets", 1));
    ids.push_back(Id("list_a.assets", 101));
    ids.push_back(Id("list_b.assets", 3));
    ids.push_back(987654321);
    for (int64_t pathID = 102; pathID <= 150; ++pathID)
        ids.push_back(Id("list_a.assets", pathID));
    ids.push_back(Id("list_b.assets", 2));

    std::vector<int32_t> seen;
    LoadProgress progress;
    progress.total = (float)ids.size();
    // The callback is a lambda without captures, so the result vector is passed to it through the
    // untyped pointer given at registration.
    progress.AddCallback([](Object& object, void* out)
                         { static_cast<std::vector<int32_t>*>(out)->push_back(object.GetInstanceID()); },
                         &seen);
    PersistentManager& manager = GetPersistentManager();
    manager.LoadObjectsThreaded(ids.data(), (int32_t)ids.size(), &progress);
    // The unknown ID counts as progress too: current reaches 154 although 153 objects were read.
    // Otherwise a list with a missing object would not reach its total.
    EXPECT_EQ((float)ids.size(), progress.current);
    std::vector<int32_t> expected = ids;
    // The callbacks are expected for the same list without the ID that no file holds, in unchanged
    // order.
    expected.erase(std::find(expected.begin(), expected.end(), 987654321));
    EXPECT_EQ(expected, seen);
    manager.IntegrateAllThreadedObjects();

    for (int64_t pathID = 1; pathID <= 150; ++pathID)
    {
        PRecord* record = dynamic_cast<PRecord*>(Object::IDToPointer(Id("list_a.assets", pathID)));
        ASSERT_NE(nullptr, record) << pathID;
        EXPECT_EQ(1000 + pathID, record->m_Value);
        EXPECT_TRUE(record->IsPersistent());
    }
    for (int64_t pathID = 1; pathID <= 3; ++pathID)
    {
        PRecord* record = dynamic_cast<PRecord*>(Object::IDToPointer(Id("list_b.assets", pathID)));
        ASSERT_NE(nullptr, record) << pathID;
        EXPECT_EQ(2000 + pathID, record->m_Value);
    }
    // Each reference must hold the target's existing instance ID, whether the target is in the
    // other file or later in the same one.
    EXPECT_EQ(Id("list_b.assets", 2),
              dynamic_cast<PRecord*>(Object::IDToPointer(Id("list_a.assets", 1)))->m_Ref.GetInstanceID());
    EXPECT_EQ(Id("list_a.assets", 60),
              dynamic_cast<PRecord*>(Object::IDToPointer(Id("list_a.assets", 5)))->m_Ref.GetInstanceID());
    // The objects are registered in the process-wide table, so they are removed here and do not
    // stay alive into later tests.
    for (int32_t id : expected)
        Object::DeleteInstance(Object::IDToPointer(id));
}

TEST_F(PersistentManagerTest, DereferenceOfUnloadedObjectReadsAndRegistersIt)
{
    // The second record is there to show at the end that destroying one object leaves its
    // neighbour in the file available.
    WriteFile("on_demand.assets", {{4, 44, 0}, {9, 99, 0}});
    const int32_t id = Id("on_demand.assets", 9);
    ASSERT_EQ(nullptr, Object::IDToPointer(id));

    // Captures from here on, so that a message logged during the load or the second dereference
    // fails the test.
    LogCapture log;
    PPtr<PRecord> reference = PPtr<PRecord>::FromInstanceID(id);
    PRecord* record = reference.Dereference();
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(99, record->m_Value);
    EXPECT_EQ(id, record->GetInstanceID());
    EXPECT_TRUE(record->IsPersistent());
    EXPECT_EQ(kDidLoadFromDisk, record->m_AfterLoadMode);
    EXPECT_EQ(record, Object::IDToPointer(id));
    // The stored class is reported for an object that is already loaded as well.
    EXPECT_EQ(PRecord::kClassID, GetPersistentManager().GetClassIdOfObject(id));
    // The second dereference answers the registered object.
    EXPECT_EQ(record, reference.Dereference());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("on_demand.assets"));

    // Deleting the loaded object records it as destroyed: the file never gives it again.
    Object::DeleteInstance(record);
    // Destroying with DeleteInstance differs from unloading: the ID can still be asked for, but
    // the object behind it counts as gone, even though its bytes are still in the file.
    EXPECT_FALSE(GetPersistentManager().IsObjectAvailable(Id("on_demand.assets", 9)));
    EXPECT_EQ(nullptr, PPtr<PRecord>::FromInstanceID(Id("on_demand.assets", 9)).Dereference());
    EXPECT_TRUE(GetPersistentManager().IsObjectAvailable(Id("on_demand.assets", 4)));
}

TEST_F(PersistentManagerTest, ReferenceAcrossTwoFilesResolvesThroughTheExternals)
{
    WriteFile("cross_b.assets", {{3, 33, 0}});
    // The target's ID is taken first, because the record in cross_a has to be written with it.
    // WriteFile turns it into file ID 1 and adds cross_b.assets as the external.
    const int32_t targetID = Id("cross_b.assets", 3);
    WriteFile("cross_a.assets", {{1, 11, targetID}});

    PRecord* owner = PPtr<PRecord>::FromInstanceID(Id("cross_a.assets", 1)).Dereference();
    ASSERT_NE(nullptr, owner);
    EXPECT_EQ(11, owner->m_Value);
    // The pair of file ID and path ID in cross_a resolves to the same instance ID the test
    // obtained by name, so both ways lead to one object.
    EXPECT_EQ(targetID, owner->m_Ref.GetInstanceID());
    // The target's file is registered but opened only when the reference is followed.
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("cross_b.assets"));
    PRecord* target = owner->m_Ref.Dereference();
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(33, target->m_Value);
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("cross_b.assets"));
    Object::DeleteInstance(owner);
    Object::DeleteInstance(target);
}

TEST_F(PersistentManagerTest, StreamedPPtrWithFileReferencesStoresLocalFileAndPathId)
{
    PersistentManager& manager = GetPersistentManager();
    const int32_t own = Id("writing_self.assets", 12);
    // This path ID needs more than 32 bits, so a conversion that cuts it down would be noticed.
    const int32_t other = Id("writing_other.assets", 0x123456789LL);
    PRecord* record = CreateObjectOfClass<PRecord>();
    PRecord* runtime = CreateObjectOfClass<PRecord>();

    struct Case
    {
        int32_t refID;
        int32_t fileID;
        int64_t pathID;
    };
    manager.SetWritingFile("writing_self.assets");
    // In order: an object of the writing file has file ID 0; an object of another file gets the
    // first external; the repeated one must reuse that external; an object that belongs to no file
    // becomes null; a null reference stays null.
    const Case cases[] = {{own, 0, 12},
                          {other, 1, 0x123456789LL},
                          {other, 1, 0x123456789LL},
                          {runtime->GetInstanceID(), 0, 0},
                          {0, 0, 0}};
    for (const Case& c : cases)
    {
        record->m_Value = 5;
        record->m_Ref.SetInstanceID(c.refID);
        const dynamic_array<uint8_t> bytes = StreamOut(*record, TransferFileReferences);
        // Four bytes of value, four of file ID and eight of path ID. The fixed size is checked
        // first, because the copies below read up to byte 16.
        ASSERT_EQ(16u, bytes.size());
        int32_t fileID;
        int64_t pathID;
        // Copied out with memcpy, as a byte array gives no promise of alignment for wider
        // integers.
        std::memcpy(&fileID, bytes.data() + 4, 4);
        std::memcpy(&pathID, bytes.data() + 8, 8);
        EXPECT_EQ(c.fileID, fileID) << c.refID;
        EXPECT_EQ(c.pathID, pathID) << c.refID;
    }
    // One external for two writes of the same target, which is what keeps its file ID at 1.
    ASSERT_EQ(1u, manager.GetWrittenExternals().size());
    EXPECT_EQ("writing_other.assets", manager.GetWrittenExternals()[0].pathName);
    manager.ClearWritingFile();
    // Once the writing file is cleared there is nothing to convert against, so even an object that
    // had a local path ID gives zero for both.
    EXPECT_EQ(0, manager.InstanceIdToFileAndPathId(own).fileID);
    EXPECT_EQ(0, manager.InstanceIdToFileAndPathId(own).pathID);

    // Without file references the instance ID itself is stored and read back.
    record->m_Ref.SetInstanceID(own);
    const dynamic_array<uint8_t> plain = StreamOut(*record, kNoTransferInstructionFlags);
    PRecord* back = CreateObjectOfClass<PRecord>();
    // The flags must be those used for writing. They decide whether the stored number is taken as
    // an instance ID or as a file ID to be resolved.
    StreamedBinaryReader reader(kNoTransferInstructionFlags, kMemSerialization);
    MemoryCacheReader cache(plain);
    // The reader is given the whole array from offset 0, and reading is ended before the result is
    // looked at.
    reader.GetCachedReader().BeginReading(&cache, 0, plain.size());
    back->Transfer(reader);
    reader.GetCachedReader().EndReading();
    EXPECT_EQ(own, back->m_Ref.GetInstanceID());

    Object::DeleteInstance(record);
    Object::DeleteInstance(runtime);
    Object::DeleteInstance(back);
}

TEST_F(PersistentManagerTest, FileReferenceRoundTripThroughWrittenFiles)
{
    // A file referring to itself and to another file; a run-time reference is written as null.
    WriteFile("round_b.assets", {{7, 70, 0}});
    // Both IDs are taken before round_a is written, because its own records refer to them.
    const int32_t self = Id("round_a.assets", 2);
    const int32_t other = Id("round_b.assets", 7);
    PRecord* runtime = CreateObjectOfClass<PRecord>();
    WriteFile("round_a.assets", {{1, 1, self}, {2, 2, other}, {3, 3, runtime->GetInstanceID()}});
    // The object is needed until the file is written, since the writer has to see a real ID
    // without a file behind it; the stored reference is null by then.
    Object::DeleteInstance(runtime);

    PRecord* one = PPtr<PRecord>::FromInstanceID(Id("round_a.assets", 1)).Dereference();
    PRecord* three = PPtr<PRecord>::FromInstanceID(Id("round_a.assets", 3)).Dereference();
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, three);
    EXPECT_EQ(self, one->m_Ref.GetInstanceID());
    EXPECT_EQ(0, three->m_Ref.GetInstanceID());
    // Walks the chain from round_a path ID 1 to path ID 2 in the same file and on to path ID 7 in
    // round_b. Each step loads one more object and uses the ID that was read in the step before.
    PRecord* two = one->m_Ref.Dereference();
    ASSERT_NE(nullptr, two);
    EXPECT_EQ(other, two->m_Ref.GetInstanceID());
    PRecord* seven = two->m_Ref.Dereference();
    ASSERT_NE(nullptr, seven);
    EXPECT_EQ(70, seven->m_Value);
    for (PRecord* record : {one, two, three, seven})
        Object::DeleteInstance(record);
}

TEST_F(PersistentManagerTest, UnloadedFileReopensOnNextDereferenceAndKeepsIds)
{
    WriteFile("unload.assets", {{1, 10, 0}, {2, 20, 0}});
    PersistentManager& manager = GetPersistentManager();
    const int32_t first = Id("unload.assets", 1);
    const int32_t second = Id("unload.assets", 2);
    PRecord* record = PPtr<PRecord>::FromInstanceID(first).Dereference();
    ASSERT_NE(nullptr, record);
    ASSERT_TRUE(manager.IsStreamLoaded("unload.assets"));

    // Closes the file while an object read from it is alive. The object stays registered, and the
    // mapping of the one not loaded yet stays too, so its next dereference opens the file again.
    manager.UnloadStream("unload.assets", true);
    EXPECT_FALSE(manager.IsStreamLoaded("unload.assets"));
    EXPECT_EQ(record, Object::IDToPointer(first));
    PRecord* other = PPtr<PRecord>::FromInstanceID(second).Dereference();
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(20, other->m_Value);
    EXPECT_TRUE(manager.IsStreamLoaded("unload.assets"));
    EXPECT_EQ(second, Id("unload.assets", 2));

    // Forgetting the file's IDs drops its mappings: the old IDs no longer find the file.
    Object::DeleteInstance(record);
    Object::DeleteInstance(other);
    manager.UnloadStream("unload.assets", true);
    EXPECT_TRUE(manager.ForgetFileInstanceIds("unload.assets"));
    EXPECT_FALSE(manager.IsObjectAvailable(second));
    // A name the manager has not seen is answered with false.
    EXPECT_FALSE(manager.ForgetFileInstanceIds("never_registered_either.assets"));
}

// Unloading unused assets deletes the loaded objects but keeps their IDs' file mappings: the next
// reference reads each again, with its content and under the same ID, whether the unload released the
// files first (as the unload operation does on the loading thread) or left them open.
TEST_F(PersistentManagerTest, AssetsUnloadedAsUnusedLoadAgainUnderTheirIds)
{
    PersistentManager& manager = GetPersistentManager();
    for (const bool streamsFirst : {true, false})
    {
        SCOPED_TRACE(streamsFirst ? "files released before the objects" : "files left open");
        // Each round needs a file of its own, because its last step destroys the objects and they
        // could not be loaded from that file again.
        const std::string name = streamsFirst ? "unused_released.assets" : "unused_open.assets";
        const int32_t first = Id(name, 1);
        const int32_t second = Id(name, 2);
        // The first record refers to the second.
        WriteFile(name, {{1, 10, second}, {2, 20, 0}});
        PRecord* record = PPtr<PRecord>::FromInstanceID(first).Dereference();
        ASSERT_NE(nullptr, record);
        // Following the reference loads the second record as well, so both are in memory when the
        // unload runs.
        ASSERT_NE(nullptr, record->m_Ref.Dereference());

        // Closes the files before the objects go; the other round leaves them open, so the later
        // loads run both with a reopened file and with an open one.
        if (streamsFirst)
            manager.UnloadUnusedStreams();
        UnloadUnusedAssets(false);
        // Deletion may still be under way when the call returns, so the test waits before it
        // looks. The local pointer does not keep an asset alive and is not used again; from here
        // the test works with IDs.
        WaitForBatchDeleteIdle();
        EXPECT_EQ(nullptr, Object::IDToPointer(first)) << "nothing referred to the assets";
        EXPECT_EQ(nullptr, Object::IDToPointer(second));
        EXPECT_TRUE(manager.IsObjectAvailable(first));
        EXPECT_TRUE(manager.IsObjectAvailable(second));

        // A new object is built from the file. The content and the ID are compared, not the
        // address, since memory may be reused.
        PRecord* again = PPtr<PRecord>::FromInstanceID(first).Dereference();
        ASSERT_NE(nullptr, again);
        EXPECT_EQ(10, again->m_Value);
        EXPECT_EQ(first, again->GetInstanceID());
        EXPECT_TRUE(again->IsPersistent());
        EXPECT_EQ(first, Id(name, 1));
        PRecord* referenced = again->m_Ref.Dereference();
        ASSERT_NE(nullptr, referenced);
        EXPECT_EQ(20, referenced->m_Value);
        EXPECT_EQ(second, referenced->GetInstanceID());

        // Unloading one asset keeps it loadable too; destroying it does not.
        DeleteObjects(&second, 1);
        WaitForBatchDeleteIdle();
        EXPECT_EQ(nullptr, Object::IDToPointer(second));
        referenced = PPtr<PRecord>::FromInstanceID(second).Dereference();
        ASSERT_NE(nullptr, referenced);
        EXPECT_EQ(20, referenced->m_Value);
        Object::DeleteInstance(referenced);
        EXPECT_FALSE(manager.IsObjectAvailable(second));
        EXPECT_EQ(nullptr, PPtr<PRecord>::FromInstanceID(second).Dereference());
        Object::DeleteInstance(again);
    }
}

TEST_F(PersistentManagerTest, MissingFileOrPathIdGivesNullWithoutMessages)
{
    WriteFile("present.assets", {{1, 1, 0}});
    LogCapture log;
    // Two kinds of miss: a file that does not exist, and a path ID that is not in a file that
    // does. Both IDs are mapped normally, so the miss shows up at the load and gives null.
    EXPECT_EQ(nullptr, PPtr<PRecord>::FromInstanceID(Id("absent.assets", 1)).Dereference());
    EXPECT_EQ(nullptr, PPtr<PRecord>::FromInstanceID(Id("present.assets", 5)).Dereference());
    EXPECT_FALSE(GetPersistentManager().IsObjectAvailable(Id("present.assets", 5)));
    EXPECT_EQ(-1, GetPersistentManager().GetClassIdOfObject(Id("absent.assets", 1)));
    EXPECT_TRUE(log.Entries().empty());
    // A file that is not there has no error text, in contrast to one that is there but cannot be
    // read.
    EXPECT_EQ("", GetPersistentManager().GetLoadErrorMessage("absent.assets"));
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("absent.assets"));
}

// A bulk load skips an object whose stored class no factory produces, as it skips one that is not in
// its file: no read, no message, and the other objects of the list load.
TEST_F(PersistentManagerTest, BulkLoadSkipsObjectsOfClassesThatCannotBeProduced)
{
    constexpr int32_t kUnregisteredClassID = 1099;
    // The test means something only while no class is registered under this ID, so that is checked
    // first.
    ASSERT_EQ(nullptr, Object::FindClassInfo(kUnregisteredClassID));
    PRecord* record = CreateObjectOfClass<PRecord>();
    record->m_Value = 7;
    // No writing file is set here. The record's reference is null, so there is nothing to convert.
    const dynamic_array<uint8_t> recordBytes = StreamOut(*record, TransferFileReferences);
    Object::DeleteInstance(record);
    // Any bytes will do, as they must not be read: the object is skipped because of its class.
    const uint8_t otherBytes[4] = {1, 2, 3, 4};
    SerializedFileWriter writer(17, false);
    const int32_t recordKey = writer.AddType(PRecord::kClassID, nullptr);
    const int32_t otherKey = writer.AddType(kUnregisteredClassID, nullptr);
    writer.AddObject(1, recordKey, (int16_t)PRecord::kClassID, recordBytes.data(), recordBytes.size());
    writer.AddObject(2, otherKey, (int16_t)kUnregisteredClassID, otherBytes, sizeof(otherBytes));
    WriteBytes("unproducible.assets", writer.Write());

    PersistentManager& manager = GetPersistentManager();
    // The object that cannot be produced comes first, so the test also shows that it does not end
    // the load for those after it.
    const std::vector<int32_t> ids = {Id("unproducible.assets", 2), Id("unproducible.assets", 1)};
    // To the manager such an object counts as unavailable, just as one that is missing from the
    // file does.
    EXPECT_FALSE(manager.IsObjectAvailable(ids[0]));
    LogCapture log;
    manager.LoadObjectsThreaded(ids);
    manager.IntegrateAllThreadedObjects();
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(ids[0]));
    PRecord* loaded = dynamic_cast<PRecord*>(Object::IDToPointer(ids[1]));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(7, loaded->m_Value);
    Object::DeleteInstance(loaded);
}

TEST_F(PersistentManagerTest, ExternalNamesFromFilesStayBelowTheDataFolder)
{
    // A file whose external list names an absolute path and a parent-folder path: neither is opened,
    // even though both files exist.
    WriteFile("escape_target.assets", {{1, 1, 0}});
    const std::string absolute = s_Folder + "/escape_target.assets";
    // Steps out of the data folder and back in by its own name. For a folder /tmp/abc this is
    // "../abc/escape_target.assets", which leads to the same file as the absolute path.
    const std::string parent = "../" + s_Folder.substr(s_Folder.rfind('/') + 1) + "/escape_target.assets";
    SerializedFileWriter writer(17, false);
    const int32_t key = writer.AddType(PRecord::kClassID, nullptr);
    PRecord* record = CreateObjectOfClass<PRecord>();
    std::vector<dynamic_array<uint8_t>> data;
    // File IDs 1 and 2 select the first and the second external; 0 would mean the file itself.
    for (int32_t fileID = 1; fileID <= 2; ++fileID)
    {
        dynamic_array<uint8_t> bytes = StreamOut(*record, kNoTransferInstructionFlags);
        const int64_t pathID = 1;
        // The reference is patched in by hand, because the normal conversion would register proper
        // names instead of these two. Offset 4 is the file ID and offset 8 the path ID, both aimed
        // at path ID 1 of the target.
        std::memcpy(bytes.data() + 4, &fileID, 4);
        std::memcpy(bytes.data() + 8, &pathID, 8);
        data.push_back(bytes);
    }
    Object::DeleteInstance(record);
    writer.AddObject(1, key, (int16_t)PRecord::kClassID, data[0].data(), data[0].size());
    writer.AddObject(2, key, (int16_t)PRecord::kClassID, data[1].data(), data[1].size());
    // The order has to match the file IDs patched above: the absolute path is 1, the parent path
    // is 2.
    writer.AddExternal(absolute, nullptr, 0);
    writer.AddExternal(parent, nullptr, 0);
    WriteBytes("escape.assets", writer.Write());

    for (int64_t pathID = 1; pathID <= 2; ++pathID)
    {
        PRecord* owner = PPtr<PRecord>::FromInstanceID(Id("escape.assets", pathID)).Dereference();
        ASSERT_NE(nullptr, owner);
        // Reading the owner still gives the reference an ID, so the refusal happens when the
        // target's file is to be opened and not while the owner is read.
        EXPECT_NE(0, owner->m_Ref.GetInstanceID());
        EXPECT_EQ(nullptr, owner->m_Ref.Dereference()) << pathID;
        Object::DeleteInstance(owner);
    }
    // The same file under its plain relative name opens.
    EXPECT_NE(nullptr, GetPersistentManager().GetSerializedFileByPath("escape_target.assets"));
}

TEST_F(PersistentManagerTest, DereferenceDuringAReadIsRefusedAndTheReadGoesOn)
{
    WriteFile("recursion_target.assets", {{1, 5, 0}});
    const int32_t target = Id("recursion_target.assets", 1);
    // The recursive class has the record's layout; only its class ID differs.
    PRecord* source = CreateObjectOfClass<PRecord>();
    source->m_Value = 77;
    source->m_Ref.SetInstanceID(target);
    // The bytes are streamed as if they belonged to recursion.assets, so the target becomes its
    // first external. The externals have to be added before the writing file is cleared.
    GetPersistentManager().SetWritingFile("recursion.assets");
    const dynamic_array<uint8_t> data = StreamOut(*source, TransferFileReferences);
    SerializedFileWriter writer(17, false);
    const int32_t key = writer.AddType(PRecursive::kClassID, nullptr);
    writer.AddObject(1, key, (int16_t)PRecursive::kClassID, data.data(), data.size());
    for (const ExternalReference& external : GetPersistentManager().GetWrittenExternals())
        writer.AddExternal(external.pathName, external.guid, external.type);
    GetPersistentManager().ClearWritingFile();
    Object::DeleteInstance(source);
    WriteBytes("recursion.assets", writer.Write());

    LogCapture log;
    Object* object = Object::FindOrLoadByInstanceId(Id("recursion.assets", 1));
    PRecursive* owner = dynamic_cast<PRecursive*>(object);
    ASSERT_NE(nullptr, owner);
    // Shows that the dereference was really tried, since the null on the next line would look the
    // same without it.
    EXPECT_TRUE(owner->m_Followed);
    EXPECT_EQ(nullptr, owner->m_FoundDuringRead);
    // The refusal affects the inner load alone; the outer object is still read and registered.
    EXPECT_EQ(77, owner->m_Value);
    EXPECT_EQ(1u,
              log.CountExact("Recursive Serialization is not supported. You can't dereference a PPtr while "
                             "loading. (Constructors of C# classes may not load objects either. See "
                             "stacktrace.)"));
    // After the read the reference loads normally.
    PRecord* loaded = owner->m_Ref.Dereference();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(5, loaded->m_Value);
    Object::DeleteInstance(owner);
    Object::DeleteInstance(loaded);
}

TEST_F(PersistentManagerTest, LoadErrorMessagesAndUnusedStreams)
{
    WriteFile("too_new_base.assets", {{1, 1, 0}});
    FILE* file = std::fopen((s_Folder + "/too_new_base.assets").c_str(), "rb");
    ASSERT_NE(nullptr, file);
    dynamic_array<uint8_t> bytes;
    // An int and not a byte, so that EOF stays different from a stored byte of 255.
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back((uint8_t)c);
    std::fclose(file);
    // The four bytes from offset 8 are the version with the highest byte first: 0, 0, 0, 18 reads
    // as 18, one more than the 17 used for the other files here. The rest of the file is left as
    // it was.
    bytes[8] = 0;
    bytes[9] = 0;
    bytes[10] = 0;
    bytes[11] = 18; // the big-endian header version
    WriteBytes("too_new.assets", bytes);
    // Sixty-four zero bytes: a file that exists but whose header makes no sense, for the case with
    // no more exact reason to report.
    dynamic_array<uint8_t> garbage;
    for (int i = 0; i < 64; ++i)
        garbage.push_back(0);
    WriteBytes("garbage.assets", garbage);

    PersistentManager& manager = GetPersistentManager();
    LogCapture log;
    // The two files get different texts, the first naming the cause and the second a general one.
    EXPECT_EQ("Failed to load 'too_new.assets' because its serialized file version is higher than what this "
              "version of Torvo supports.",
              manager.GetLoadErrorMessage("too_new.assets"));
    EXPECT_EQ("Unknown error occurred while loading 'garbage.assets'.",
              manager.GetLoadErrorMessage("garbage.assets"));
    EXPECT_EQ(nullptr, PPtr<PRecord>::FromInstanceID(Id("too_new.assets", 1)).Dereference());
    // A file that is there but cannot be read is logged once, however often references reach into it.
    EXPECT_EQ(nullptr, PPtr<PRecord>::FromInstanceID(Id("garbage.assets", 1)).Dereference());
    EXPECT_EQ(nullptr, PPtr<PRecord>::FromInstanceID(Id("garbage.assets", 2)).Dereference());
    EXPECT_EQ(1u,
              log.CountExact("The file 'garbage.assets' could not be read (it is damaged or not an engine "
                             "object file); the objects it holds are not loaded."));
    EXPECT_EQ(
        1u, log.CountExact("The file 'too_new.assets' could not be read (its serialized file version is "
                           "newer than this version of Torvo reads); the objects it holds are not loaded."));

    // External streams and files with destroyed objects are kept by the unused-stream pass.
    WriteFile("kept_external.assets", {{1, 1, 0}});
    WriteFile("kept_destroyed.assets", {{1, 1, 0}, {2, 2, 0}});
    WriteFile("released.assets", {{1, 1, 0}});
    // The stream is known under the first name and read from the second. A second request for the
    // same name returns false, logs a line and leaves the first stream in place.
    ASSERT_TRUE(
        manager.LoadExternalStream("archive:/kept_external.assets", s_Folder + "/kept_external.assets", 0));
    EXPECT_TRUE(manager.HasExternalStream("archive:/kept_external.assets"));
    EXPECT_FALSE(
        manager.LoadExternalStream("archive:/kept_external.assets", s_Folder + "/kept_external.assets", 0));
    EXPECT_EQ(1u, log.CountExact("Tryng to load a stream which is already loaded."));
    // Loads path ID 1 and destroys it, so that this file carries a destroyed object when the pass
    // runs. It has to stay open, and the object has to stay gone afterwards.
    Object::DeleteInstance(PPtr<PRecord>::FromInstanceID(Id("kept_destroyed.assets", 1)).Dereference());
    // Keeps one object of the third file alive, to show that a live object does not hold its file
    // open and survives the closing.
    PRecord* live = PPtr<PRecord>::FromInstanceID(Id("released.assets", 1)).Dereference();
    ASSERT_NE(nullptr, live);

    // At least one and not an exact number, because files opened by earlier tests may still be
    // open in the shared manager.
    EXPECT_GE(manager.UnloadUnusedStreams(), 1);
    EXPECT_TRUE(manager.IsStreamLoaded("archive:/kept_external.assets"));
    EXPECT_TRUE(manager.IsStreamLoaded("kept_destroyed.assets"));
    EXPECT_FALSE(manager.IsStreamLoaded("released.assets"));
    EXPECT_EQ(live, Object::IDToPointer(Id("released.assets", 1)));
    EXPECT_EQ(nullptr, PPtr<PRecord>::FromInstanceID(Id("kept_destroyed.assets", 1)).Dereference());

    // Closing by name works on an external stream too and also removes its registration, which the
    // pass above does not do.
    manager.UnloadStream("archive:/kept_external.assets", true);
    EXPECT_FALSE(manager.HasExternalStream("archive:/kept_external.assets"));
    Object::DeleteInstance(live);
}

TEST_F(PersistentManagerTest, ManagerFileProviderLoadsWholeFilesThroughTheManager)
{
    // Manager files are loaded through this interface. The test checks that the persistent manager
    // stands behind it: the IDs must equal those asked for directly.
    ManagerFileProvider* provider = GetManagerFileProvider();
    ASSERT_NE(nullptr, provider);
    WriteFile("managers_like.assets", {{1, 100, 0}, {2, 200, 0}});
    const int32_t first = provider->GetInstanceIDFromPathAndFileID("managers_like.assets", 1);
    EXPECT_EQ(first, Id("managers_like.assets", 1));

    // Loads the whole file and integrates it within the call, so the objects can be found by ID
    // right away, without the separate integrate step of the threaded loads.
    ASSERT_TRUE(provider->LoadFileCompletely("managers_like.assets"));
    PRecord* one = dynamic_cast<PRecord*>(Object::IDToPointer(first));
    PRecord* two = dynamic_cast<PRecord*>(Object::IDToPointer(Id("managers_like.assets", 2)));
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, two);
    EXPECT_EQ(100, one->m_Value);
    EXPECT_EQ(200, two->m_Value);
    EXPECT_TRUE(one->IsPersistent());
    EXPECT_EQ(kDidLoadFromDisk, two->m_AfterLoadMode);
    // A second whole-file load reads nothing again: the live objects stay.
    ASSERT_TRUE(provider->LoadFileCompletely("managers_like.assets"));
    EXPECT_EQ(one, Object::IDToPointer(first));
    // Here a missing file is reported by the return value, where a dereference would just give
    // null.
    EXPECT_FALSE(provider->LoadFileCompletely("no_such_managers.assets"));
    Object::DeleteInstance(one);
    Object::DeleteInstance(two);
}

TEST_F(PersistentManagerTest, DirectReferenceReadPreparesItsTargetWhichIsThenReadAndRegistered)
{
    WriteFile("direct_target.assets", {{4, 40, 0}});
    const int32_t target = Id("direct_target.assets", 4);
    // A PRecord serves as the source because its bytes have the layout of PDirect: value first,
    // then the reference. They are stored below under PDirect's class ID.
    PRecord* source = CreateObjectOfClass<PRecord>();
    source->m_Value = 9;
    source->m_Ref.SetInstanceID(target);
    GetPersistentManager().SetWritingFile("direct.assets");
    const dynamic_array<uint8_t> data = StreamOut(*source, TransferFileReferences);
    SerializedFileWriter writer(17, false);
    const int32_t key = writer.AddType(PDirect::kClassID, nullptr);
    writer.AddObject(1, key, (int16_t)PDirect::kClassID, data.data(), data.size());
    for (const ExternalReference& external : GetPersistentManager().GetWrittenExternals())
        writer.AddExternal(external.pathName, external.guid, external.type);
    GetPersistentManager().ClearWritingFile();
    Object::DeleteInstance(source);
    WriteBytes("direct.assets", writer.Write());

    LogCapture log;
    // Loads the owner alone by ID; the target is not asked for anywhere in this test.
    PDirect* owner = dynamic_cast<PDirect*>(Object::FindOrLoadByInstanceId(Id("direct.assets", 1)));
    ASSERT_NE(nullptr, owner);
    PRecord* resolved = owner->m_Target;
    ASSERT_NE(nullptr, resolved);
    // The target was produced during the owner's read, read afterwards and registered with it.
    EXPECT_EQ(resolved, Object::IDToPointer(target));
    EXPECT_EQ(40, resolved->m_Value);
    EXPECT_EQ(kDidLoadFromDisk, resolved->m_AfterLoadMode);
    // An empty log shows that resolving a direct reference during the read does not count as the
    // recursive load that is refused for a PPtr.
    EXPECT_TRUE(log.Entries().empty());
    Object::DeleteInstance(owner);
    Object::DeleteInstance(resolved);
}

TEST_F(PersistentManagerTest, ReloadFromDiskAndFileQueries)
{
    WriteFile("reload.assets", {{2, 20, 0}, {5, 50, 0}});
    PersistentManager& manager = GetPersistentManager();
    PRecord* record = PPtr<PRecord>::FromInstanceID(Id("reload.assets", 5)).Dereference();
    ASSERT_NE(nullptr, record);
    // Both fields are spoiled on purpose. The reload must fill the same object again and call
    // AfterLoad again for them to come back.
    record->m_Value = -1;
    record->m_AfterLoadMode = -1;
    EXPECT_TRUE(manager.ReloadFromDisk(*record));
    EXPECT_EQ(50, record->m_Value);
    EXPECT_EQ(kDidLoadFromDisk, record->m_AfterLoadMode);

    // Lists just what is in memory: path ID 5 was loaded and path ID 2 was not.
    std::set<int32_t> loaded;
    manager.CollectLoadedInstanceIds("reload.assets", loaded);
    EXPECT_EQ(std::set<int32_t>{record->GetInstanceID()}, loaded);
    std::vector<int64_t> pathIDs;
    std::vector<int32_t> classIDs;
    // Lists what the file stores, loaded or not, as two parallel arrays of path IDs and class IDs.
    manager.GetLoadableObjects("reload.assets", pathIDs, classIDs);
    EXPECT_EQ((std::vector<int64_t>{2, 5}), pathIDs);
    EXPECT_EQ((std::vector<int32_t>{PRecord::kClassID, PRecord::kClassID}), classIDs);
    EXPECT_EQ(PRecord::kClassID, manager.GetClassIdOfObject("reload.assets", 2));
    // Path ID 3 lies between stored ones but is not in the file, so its class is -1.
    EXPECT_EQ(-1, manager.GetClassIdOfObject("reload.assets", 3));

    LogCapture log;
    // An object without a file behind it is refused with the first message. To reach the second it
    // needs an ID that maps to a file but not to a stored object, which the ID of path ID 9
    // provides.
    PRecord* runtime = CreateObjectOfClass<PRecord>();
    EXPECT_FALSE(manager.ReloadFromDisk(*runtime));
    EXPECT_EQ(1u, log.CountExact("Trying to reload asset from disk that is not stored on disk"));
    const int32_t runtimeID = runtime->GetInstanceID();
    const int32_t missingID = Id("reload.assets", 9);
    runtime->SetInstanceID(missingID);
    EXPECT_FALSE(manager.ReloadFromDisk(*runtime));
    EXPECT_EQ(1u, log.CountExact("Trying to reload asset but can't find object on disk"));
    EXPECT_EQ(missingID, log.Find("can't find object")->instanceID);
    // The created object gets its own ID back before it is deleted, so that it is not removed
    // under an ID of reload.assets.
    runtime->SetInstanceID(runtimeID);
    Object::DeleteInstance(runtime);
    Object::DeleteInstance(record);
}

TEST_F(PersistentManagerTest, CompanionResourceImagesAreLoadedWholeAndHandedToStreamedReads)
{
    PResourceUser* user = CreateObjectOfClass<PResourceUser>();
    user->m_Offset = 3;
    dynamic_array<uint8_t> data;
    {
        // The scope ends the writer and its cache before the bytes are used and frees the name for
        // the file writer below.
        MemoryCacheWriter cache(data);
        StreamedBinaryWriter writer;
        writer.GetCachedWriter().BeginWriting(&cache);
        user->TransferStreamWrite(writer);
        writer.GetCachedWriter().EndWriting();
    }
    Object::DeleteInstance(user);
    SerializedFileWriter writer(17, false);
    const int32_t key = writer.AddType(PResourceUser::kClassID, nullptr);
    writer.AddObject(1, key, (int16_t)PResourceUser::kClassID, data.data(), data.size());
    WriteBytes("with_images.assets", writer.Write());
    dynamic_array<uint8_t> image;
    // The stored offset is 3, so the read must pick the fourth byte, 13, from an image of 5 bytes.
    for (uint8_t byte : {10, 11, 12, 13, 14})
        image.push_back(byte);
    // A companion is found by its name: the file's own name with an ending added. "resG" becomes
    // image 0, which PResourceUser reads, and "res" becomes image 1.
    WriteBytes("with_images.assets.resG", image);
    dynamic_array<uint8_t> other;
    other.push_back(99);
    WriteBytes("with_images.assets.res", other);

    auto* loaded = dynamic_instanceID_cast<PResourceUser>(
        PPtr<Object>::FromInstanceID(Id("with_images.assets", 1)).Dereference());
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(13, loaded->m_FromImage);
    EXPECT_EQ(5u, loaded->m_ImageSize);
    PersistentManager& manager = GetPersistentManager();
    // The manager is locked for as long as the file pointer and its images are used, since they
    // belong to the manager and not to the test.
    manager.Lock();
    SerializedFile* file = manager.GetSerializedFileByPath("with_images.assets");
    ASSERT_NE(nullptr, file);
    ASSERT_NE(nullptr, file->GetResourceImage(1));
    EXPECT_EQ(1u, file->GetResourceImage(1)->size);
    EXPECT_EQ(99, file->GetResourceImage(1)->buffer[0]);
    // There is no third companion beside this file, so its slot is null.
    EXPECT_EQ(nullptr, file->GetResourceImage(2));
    manager.Unlock();

    // A file without companions reads with no images.
    EXPECT_EQ(nullptr, ResourceFileImage::Load(s_Folder + "/no_such_file.resG"));
}

TEST_F(PersistentManagerTest, CompanionFilesOfFourGigabytesOrMoreAreRefusedWithALogLine)
{
    // Sparse files: only their length is asked for, nothing of them is read or allocated.
    const std::string path = s_Folder + "/huge.assets.resG";
    // The first size is exactly the limit, 2^32. The second is 5 GiB; cut to 32 bits the two would
    // be 0 and 1 GiB and look harmless, so a test on a shortened length would let them through.
    for (uint64_t size : {uint64_t(1) << 32, uint64_t(5) << 30})
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        // Sets the length of the empty file without writing data to it.
        ASSERT_EQ(0, ftruncate(fileno(file), (off_t)size));
        std::fclose(file);
        // A new capture for each size, so each must log its own line.
        LogCapture log;
        EXPECT_EQ(nullptr, ResourceFileImage::Load(path)) << size;
        EXPECT_EQ(1u, log.Count("files of 4 GB or more are not loaded")) << size;
    }
    std::remove(path.c_str());
}

TEST_F(PersistentManagerTest, FilesOfTheFileSystemAreReadThroughTheAsyncReadManager)
{
    // A file only the memory handler knows: found and read through the file system's handlers.
    FileSystem::Create();
    // Set up in this order and taken down in reverse at the end: the read manager is created once
    // the file system exists and released while it still does.
    CreateAsyncReadManager();
    GetFileSystem()->GetMemoryFileSystem();
    PRecord* record = CreateObjectOfClass<PRecord>();
    record->m_Value = 4711;
    const dynamic_array<uint8_t> data = StreamOut(*record, TransferFileReferences);
    Object::DeleteInstance(record);
    SerializedFileWriter writer(17, false);
    const int32_t key = writer.AddType(PRecord::kClassID, nullptr);
    writer.AddObject(3, key, (int16_t)PRecord::kClassID, data.data(), data.size());
    const dynamic_array<uint8_t> bytes = writer.Write();
    ASSERT_TRUE(WriteWholeFile(bytes.data(), bytes.size(), "mem:/pm_memory.assets"));

    // The count is taken before the load. If it has grown afterwards, the file was opened through
    // the read manager and not directly.
    const uint32_t opened = GetAsyncReadManager().GetFileOpenAttemptsForTests();
    auto* loaded = dynamic_instanceID_cast<PRecord>(
        PPtr<Object>::FromInstanceID(Id("mem:/pm_memory.assets", 3)).Dereference());
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(4711, loaded->m_Value);
    EXPECT_GT(GetAsyncReadManager().GetFileOpenAttemptsForTests(), opened);

    // A reference from a memory file to another one: the external name is a mounted name, so it
    // resolves although it is not below the data folder.
    {
        PRecord* target = CreateObjectOfClass<PRecord>();
        target->m_Value = 815;
        const dynamic_array<uint8_t> targetData = StreamOut(*target, TransferFileReferences);
        Object::DeleteInstance(target);
        SerializedFileWriter targetWriter(17, false);
        targetWriter.AddObject(1, targetWriter.AddType(PRecord::kClassID, nullptr),
                               (int16_t)PRecord::kClassID, targetData.data(), targetData.size());
        const dynamic_array<uint8_t> targetBytes = targetWriter.Write();
        ASSERT_TRUE(WriteWholeFile(targetBytes.data(), targetBytes.size(), "mem:/pm_other.assets"));

        // The referrer's record by hand: value 0, then the reference (file ID 1, path ID 1) to its
        // only external, a name the manager has never seen.
        dynamic_array<uint8_t> referrerData;
        // Byte 4 is the lowest byte of the file ID and byte 8 the lowest of the path ID, so
        // setting these two to 1 gives both the value 1 with the low byte first.
        for (int i = 0; i < 16; ++i)
            referrerData.push_back(i == 4 || i == 8 ? 1 : 0);
        SerializedFileWriter referrerWriter(17, false);
        referrerWriter.AddObject(1, referrerWriter.AddType(PRecord::kClassID, nullptr),
                                 (int16_t)PRecord::kClassID, referrerData.data(), referrerData.size());
        const uint32_t guid[4] = {0, 0, 0, 0};
        referrerWriter.AddExternal("mem:/pm_other.assets", guid, 0);
        // A lookup that does not add the name. It proves that the name is still unknown here, so
        // the later load has to learn it from the referrer's external.
        EXPECT_EQ(-1, GetPersistentManager().InsertPathName("mem:/pm_other.assets", false));
        const dynamic_array<uint8_t> referrerBytes = referrerWriter.Write();
        ASSERT_TRUE(WriteWholeFile(referrerBytes.data(), referrerBytes.size(), "mem:/pm_referrer.assets"));
        auto* read = dynamic_instanceID_cast<PRecord>(
            PPtr<Object>::FromInstanceID(Id("mem:/pm_referrer.assets", 1)).Dereference());
        ASSERT_NE(nullptr, read);
        auto* other = dynamic_instanceID_cast<PRecord>(read->m_Ref.Dereference());
        ASSERT_NE(nullptr, other);
        EXPECT_EQ(815, other->m_Value);
        GetPersistentManager().UnloadStream("mem:/pm_referrer.assets", true);
        GetPersistentManager().UnloadStream("mem:/pm_other.assets", true);
    }

    // The streams read from files that the file system provides, so they are closed before the
    // read manager and the file system go away.
    GetPersistentManager().UnloadStream("mem:/pm_memory.assets", true);
    ReleaseAsyncReadManager();
    FileSystem::Destroy();
}
