// One object reference in each transfer kind, and its resolve.
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/scripting/ObjectReferenceTransfer.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/PPtrRemapper.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
// A reference field of its own node.
struct Ref
{
    // Instance ID of the referenced object; 0 means no reference.
    int32_t id = 0;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Adds the two children, "m_FileID" and "m_PathID", to the node that the holder opened for
        // this field.
        ObjectReference::Transfer(id, transfer);
    }
};
struct Holder
{
    // Nested as a field so that the reference is written under a node of its own, as it would be
    // in a real object.
    Ref ref;
    static const char* GetTypeString() { return "Holder"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ref, "ref");
    }
};
// A stored form that lacks "m_PathID".
struct FileIDOnly
{
    struct Node
    {
        int32_t fileID = 0;
        static const char* GetTypeString() { return "PPtr<Object>"; }
        static constexpr bool MightContainPPtr() { return true; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            // Uses the same name and type as the first half of a full reference, so a reader finds
            // the file ID and misses just the path ID.
            transfer.Transfer(fileID, "m_FileID", kMetaFlagHidden);
        }
    } ref;
    static const char* GetTypeString() { return "Holder"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ref, "ref");
    }
};

// Files as seen from the file being read or written; does not itself treat path ID 0 as null.
class Files : public PersistentObjectProvider
{
public:
    // Installs itself as the global provider for its own lifetime, so a test needs one local Files
    // and nothing to undo. Two at once would not work, since the first destructor clears the
    // provider for both.
    Files() { SetPersistentObjectProvider(this); }
    ~Files() override { SetPersistentObjectProvider(nullptr); }
    LocalFileAndPathId InstanceIdToFileAndPathId(int32_t instanceID) override
    {
        auto it = byID.find(instanceID);
        // An ID that is not listed gives a default-made pair.
        return it != byID.end() ? it->second : LocalFileAndPathId{};
    }
    int32_t FileAndPathIdToInstanceId(int32_t fileID, int64_t pathID) override
    {
        // Recorded before any search, so a test can prove that no lookup took place.
        lookups.emplace_back(fileID, pathID);
        for (const auto& entry : byID)
            if (entry.second.fileID == fileID && entry.second.pathID == pathID)
                return entry.first;
        // With 999 for an unlisted object of file 0 or 1, a null reference passed on by mistake
        // would turn into a visible wrong ID instead of 0.
        return fileID == 0 || fileID == 1 ? 999 : 0; // unknown objects of listed files get a new ID
    }
    Object* ReadObjectById(int32_t instanceID) override
    {
        // Loads nothing; the list shows which IDs were asked for.
        reads.push_back(instanceID);
        return nullptr;
    }
    std::map<int32_t, LocalFileAndPathId> byID;
    std::vector<std::pair<int32_t, int64_t>> lookups;
    std::vector<int32_t> reads;
};

// Calls the value's Transfer directly, without a root name. The buffer is handed back after
// EndWriting, which finishes the cached output.
template <class T> dynamic_array<uint8_t> Write(T& value, uint32_t flags)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(flags);
    writer.GetCachedWriter().BeginWriting(&cache);
    value.Transfer(writer);
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

template <class Reader, class T> void Read(const dynamic_array<uint8_t>& bytes, T& value, uint32_t flags)
{
    MemoryCacheReader cache(bytes);
    Reader reader(flags);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    value.Transfer(reader);
    // The end position must equal the size, so a transfer that reads too little or too much fails
    // even when the value is right.
    EXPECT_EQ(reader.GetCachedReader().EndReading(), bytes.size());
}

dynamic_array<uint8_t> Bytes(std::initializer_list<uint8_t> values)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (uint8_t v : values)
        bytes.push_back(v);
    return bytes;
}
} // namespace

// The same 12 bytes carry two meanings: a file ID and path ID when file references are on, the
// bare instance ID and a zero when they are off.
TEST(ObjectReferenceTransfer, StreamFormsWithAndWithoutFileReferences)
{
    Files files;
    // Eight different bytes in the path ID, so a cut or swapped value can't pass.
    files.byID[-40] = LocalFileAndPathId{2, 0x0102030405060708LL};

    // With file references: (file ID, path ID) through the persistent manager; null is twelve zero bytes.
    Holder holder;
    holder.ref.id = -40;
    dynamic_array<uint8_t> bytes = Write(holder, TransferFileReferences);
    ASSERT_EQ(bytes.size(), 12u);
    int32_t fileID = 0;
    int64_t pathID = 0;
    // The path ID starts at offset 4 straight after the file ID, with no padding; copying avoids a
    // misaligned 8-byte read.
    std::memcpy(&fileID, bytes.data(), 4);
    std::memcpy(&pathID, bytes.data() + 4, 8);
    EXPECT_EQ(fileID, 2);
    EXPECT_EQ(pathID, 0x0102030405060708LL);
    Holder back;
    Read<StreamedBinaryReader>(bytes, back, TransferFileReferences);
    EXPECT_EQ(back.ref.id, -40);

    Holder null;
    const dynamic_array<uint8_t> nullBytes = Write(null, TransferFileReferences);
    ASSERT_EQ(nullBytes.size(), 12u);
    for (uint8_t b : nullBytes)
        EXPECT_EQ(b, 0);

    // Without: the instance ID and an 8-byte 0, read back as the same ID.
    holder.ref.id = -52;
    // -52 is not listed in files, so getting it back shows that the provider was not needed in
    // this mode.
    bytes = Write(holder, 0);
    std::memcpy(&fileID, bytes.data(), 4);
    std::memcpy(&pathID, bytes.data() + 4, 8);
    EXPECT_EQ(fileID, -52);
    EXPECT_EQ(pathID, 0);
    Read<StreamedBinaryReader>(bytes, back, 0);
    EXPECT_EQ(back.ref.id, -52);
}

// Two ways to reach null: path ID 0, settled before the provider is asked, and a file ID for which
// the provider answers 0.
TEST(ObjectReferenceTransfer, PathIDZeroIsNullWhateverTheFileIDAndUnlistedFilesAreNull)
{
    Files files;
    Holder back;
    // Starts at a nonzero ID, so that a reader that leaves the field alone would fail.
    back.ref.id = 5;
    // File ID 1, path ID 0.
    Read<StreamedBinaryReader>(Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), back, TransferFileReferences);
    EXPECT_EQ(back.ref.id, 0);
    // Files would have answered 999 for file 1 and path 0, so the null rule has to be applied by
    // the transfer itself.
    EXPECT_TRUE(files.lookups.empty());
    // File ID 7 is not in the holding file's list.
    Read<StreamedBinaryReader>(Bytes({7, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}), back, TransferFileReferences);
    EXPECT_EQ(back.ref.id, 0);
}

// The first input is file ID 1 and path ID 0x0A0B with the high byte first, listed as -60. The
// second has no file references: 0xFFFFFFC4 is -60 as a signed 32-bit value.
TEST(ObjectReferenceTransfer, SwappedStreamReadsBothValuesBigEndian)
{
    Files files;
    files.byID[-60] = LocalFileAndPathId{1, 0x0A0B};
    Holder back;
    Read<StreamedBinaryReaderSwapped>(Bytes({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x0A, 0x0B}), back,
                                      TransferFileReferences | TransferSwapBytes);
    EXPECT_EQ(back.ref.id, -60);
    Read<StreamedBinaryReaderSwapped>(Bytes({0xFF, 0xFF, 0xFF, 0xC4, 0, 0, 0, 0, 0, 0, 0, 0}), back,
                                      TransferSwapBytes);
    EXPECT_EQ(back.ref.id, -60);
}

TEST(ObjectReferenceTransfer, TypeTreeSafeReadAndRemapping)
{
    Files files;
    // File ID 0 is a valid half of a reference as long as the path ID isn't 0; this pair must
    // survive the round trip.
    files.byID[-70] = LocalFileAndPathId{0, 9};
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        Holder h;
        writer.Transfer(h, "Base");
    }
    // Nodes are in depth-first order: root, "ref", file ID, path ID, hence the indexes 2 and 3
    // below.
    ASSERT_EQ(tree.GetNodeCount(), 4u);
    TypeTreeIterator fileNode(&tree, 2);
    TypeTreeIterator pathNode(&tree, 3);
    EXPECT_STREQ(TypeTreeIterator(&tree, 1).Type(), "PPtr<Object>");
    EXPECT_STREQ(fileNode.Name(), "m_FileID");
    EXPECT_STREQ(fileNode.Type(), "int");
    EXPECT_EQ(fileNode->m_ByteSize, 4);
    EXPECT_EQ(fileNode->m_MetaFlag, 1u);
    EXPECT_STREQ(pathNode.Name(), "m_PathID");
    EXPECT_STREQ(pathNode.Type(), "SInt64");
    EXPECT_EQ(pathNode->m_ByteSize, 8);
    EXPECT_EQ(pathNode->m_MetaFlag, 1u);

    Holder holder;
    holder.ref.id = -70;
    const dynamic_array<uint8_t> bytes = Write(holder, TransferFileReferences);
    Holder back;
    {
        MemoryCacheReader cache(bytes);
        // This reader is given the stored tree and finds the children by name, which is what makes
        // the shorter tree below readable.
        SafeBinaryReader reader(TransferFileReferences, kMemDefault, tree.Root(), 0,
                                static_cast<int32_t>(bytes.size()), &cache);
        reader.Transfer(back, "Base");
        reader.EndReading();
    }
    EXPECT_EQ(back.ref.id, -70);

    // A stored tree without "m_PathID": the path ID stays 0, so the reference is null.
    TypeTree shortTree;
    {
        TypeTreeWriter writer(shortTree);
        FileIDOnly f;
        writer.Transfer(f, "Base");
    }
    // File ID 1 and nothing else. If path ID 0 were passed on to the provider, the result would be
    // 999.
    const dynamic_array<uint8_t> shortBytes = Bytes({1, 0, 0, 0});
    back.ref.id = 3;
    {
        MemoryCacheReader cache(shortBytes);
        SafeBinaryReader reader(TransferFileReferences, kMemDefault, shortTree.Root(), 0, 4, &cache);
        reader.Transfer(back, "Base");
        reader.EndReading();
    }
    EXPECT_EQ(back.ref.id, 0);

    // Remapping hands the ID over and stores the answer only in write-back mode.
    class Remap : public GenerateIDFunctor
    {
    public:
        // Answers with a different ID, so that storing it can be told apart from merely asking.
        int32_t GenerateInstanceID(int32_t id, TransferMetaFlags) override { return id - 1; }
    } functor;
    holder.ref.id = -70;
    // The second argument chooses write-back: with false -70 stays in place, with true it becomes
    // -71.
    PPtrRemapper peek(0, false, &functor);
    holder.Transfer(peek);
    EXPECT_EQ(holder.ref.id, -70);
    PPtrRemapper writeBack(0, true, &functor);
    holder.Transfer(writeBack);
    EXPECT_EQ(holder.ref.id, -71);
}

// A live object is found by its ID, a deleted one gives null, and the provider is asked to load
// for a positive ID but not for one made at run time.
TEST(ObjectReferenceTransfer, DereferenceLiveObjectsAndNeverLoadRunTimeIDs)
{
    Files files;
    EXPECT_EQ(ObjectReference::Dereference(0), nullptr);
    ::GameObject* go = CreateObjectOfClass<::GameObject>();
    EXPECT_EQ(ObjectReference::Dereference(go->GetInstanceID()), go);
    EXPECT_EQ(ObjectReference::DereferenceOfClass(go->GetInstanceID(), kClassGameObject), go);
    // The object is live but of another class, so the typed form gives null rather than a wrongly
    // typed pointer.
    EXPECT_EQ(ObjectReference::DereferenceOfClass(go->GetInstanceID(), kClassTransform), nullptr);
    // Copied first, because the object can't be asked for its ID once deleted.
    const int32_t id = go->GetInstanceID();
    Object::DeleteInstance(go);
    EXPECT_EQ(ObjectReference::Dereference(id), nullptr);
    EXPECT_TRUE(files.reads.empty());
    // A positive ID is asked of the files.
    EXPECT_EQ(ObjectReference::Dereference(4242), nullptr);
    // Null came back because Files loads nothing; the recorded ID proves that the provider was
    // asked, and exactly once.
    EXPECT_EQ(files.reads, std::vector<int32_t>{4242});
}
