/*
 * Checks how object references are stored, resolved and remapped, and how game objects and
 * components pass through the same transfer code. Small structures with a Transfer method are run
 * through different transfer objects: writers that yield bytes or a type tree, readers that fill a
 * structure, and a remapper that hands instance IDs to a functor. Write and Read pair up for the
 * plain stream format, while the type-tree-matching reader also needs the tree generated from the
 * stored layout. With TransferFileReferences the fake persistent manager translates between
 * instance IDs and (file ID, path ID) pairs; without it the instance ID itself is stored. The
 * tests delete the objects they create by hand, after the last check that needs them.
 */
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/tests/ObjectsTestSupport.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TransferFunctions.h"

using namespace objects_test;

namespace
{
// A structure holding one reference of each kind.
struct Holder
{
    // Compared by instance ID in the tests, so it can name an object that has not been loaded yet.
    PPtr<TestAsset> asset;
    // Yields a pointer through Get(), so reading it has to find the object at once; an ID that
    // leads nowhere becomes null.
    DirectRef<TestComponent> component;
    DECLARE_SERIALIZE(Holder)
};
// The order of the two calls fixes the byte layout: asset takes bytes 0 to 11 and component bytes
// 12 to 23. The tests patch single bytes by these offsets, so reordering the fields breaks them.
template <class TransferFunction> void Holder::Transfer(TransferFunction& transfer)
{
    // The meta flag given here reaches the remapper's functor, where one test checks it; the
    // component field passes none and is seen with 0.
    transfer.Transfer(asset, "asset", kMetaFlagOwningReference);
    transfer.Transfer(component, "component");
}

// Runs the value's own Transfer against a stream writer, with no type tree or header around it, so
// the result holds just the fields' bytes. The flags decide how references are written and must
// match those given to Read.
template <class T> dynamic_array<uint8_t> Write(T& value, uint32_t flags)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(flags);
    writer.GetCachedWriter().BeginWriting(&cache);
    value.Transfer(writer);
    // The writer works through a cache, so writing is ended, and its success checked, before the
    // buffer is handed out.
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

// Reader comes first among the template parameters because callers name it explicitly, to choose
// the plain or the byte-swapped reader, while T is deduced.
template <class Reader, class T> void Read(const dynamic_array<uint8_t>& bytes, T& value, uint32_t flags)
{
    MemoryCacheReader cache(bytes);
    Reader reader(flags);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    value.Transfer(reader);
    // EndReading has to report the full size: a Transfer that consumes too few or too many bytes
    // fails here, even when the values happen to look right.
    EXPECT_EQ(reader.GetCachedReader().EndReading(), bytes.size());
}

// Gives the bytes a type that EXPECT_EQ can compare with a literal std::vector.
std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// "depth name (type) size meta" per node, in pre-order.
std::vector<std::string> Describe(const TypeTree& tree)
{
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        // The iterator is built from the node index, so walking the indices upwards gives the
        // tree's stored order without following child links.
        TypeTreeIterator it(&tree, i);
        char line[256];
        // Output longer than 255 characters would be cut off, not overflow the buffer.
        snprintf(line, sizeof(line), "%d %s (%s) %d 0x%x", it->m_Depth, it.Name(), it.Type(), it->m_ByteSize,
                 it->m_MetaFlag);
        lines.push_back(line);
    }
    return lines;
}

// A reference recorder for the remapper.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // Records the visit before looking for a replacement, so unmapped IDs show up in the list too.
    // An ID without an entry is returned as it came, which leaves such a reference unchanged in a
    // remapper that writes back.
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        seen.emplace_back(instanceID, metaFlags);
        auto it = replacements.find(instanceID);
        return it != replacements.end() ? it->second : instanceID;
    }
    // In visiting order, which follows the order of the Transfer calls; a second pass appends
    // unless the list is cleared.
    std::vector<std::pair<int32_t, uint32_t>> seen;
    std::map<int32_t, int32_t> replacements;
};
} // namespace

TEST(PPtr, DereferenceThroughTheInstanceIdMap)
{
    FakePersistentManager files;
    TestAsset* asset = CreateObjectOfClass<TestAsset>();
    PPtr<TestAsset> ref(asset);
    EXPECT_EQ(ref.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(static_cast<TestAsset*>(ref), asset);
    EXPECT_EQ(ref->GetInstanceID(), asset->GetInstanceID());
    EXPECT_TRUE(PPtr<TestAsset>() == PPtr<TestAsset>::FromInstanceID(0));
    // Ordering is tested in both directions because the sign of a new object's ID is not assumed;
    // it just has to differ from the null reference's ID.
    EXPECT_TRUE(PPtr<TestAsset>() < ref || ref < PPtr<TestAsset>());

    // Typed: an object of another class gives null; a base class accepts it.
    PPtr<TestComponent> wrongType = PPtr<TestComponent>::FromInstanceID(asset->GetInstanceID());
    EXPECT_EQ(wrongType.Dereference(), nullptr);
    PPtr<EditorExtension> baseType = PPtr<EditorExtension>::FromInstanceID(asset->GetInstanceID());
    EXPECT_EQ(baseType.Dereference(), asset);

    // Null, and a run-time object that is gone: null without asking the files.
    EXPECT_EQ(PPtr<TestAsset>().Dereference(), nullptr);
    // The ID is saved first, since the object can no longer be asked for it once deleted.
    const int32_t goneID = asset->GetInstanceID();
    Object::DeleteInstance(asset);
    EXPECT_EQ(PPtr<TestAsset>::FromInstanceID(goneID).Dereference(), nullptr);
    // Covers the lookups above as well: neither the wrong-type reference nor the null one led to a
    // read.
    EXPECT_TRUE(files.m_Reads.empty());

    // A positive ID is loaded on demand, then found.
    files.m_Readable[800] = kTestAssetID;
    TestAsset* loaded = PPtr<TestAsset>::FromInstanceID(800).Dereference();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(PPtr<TestAsset>::FromInstanceID(800).Dereference(), loaded);
    // One entry after two dereferences shows that the second found the object already in memory.
    EXPECT_EQ(files.m_Reads, std::vector<int32_t>{800});
    Object::DeleteInstance(loaded);
}

TEST(PPtr, WithoutFileReferencesTheInstanceIdIsStoredAndPathIdIsZero)
{
    TestAsset* asset = CreateObjectOfClass<TestAsset>();
    TestComponent* component = CreateObjectOfClass<TestComponent>();
    Holder holder;
    holder.asset = asset;
    holder.component = component;
    const dynamic_array<uint8_t> bytes = Write(holder, 0);
    ASSERT_EQ(bytes.size(), 24u); // (4 + 8) per reference, no padding
    int32_t storedID = 0;
    // Starts at -1 so that the 0 expected below must have come from the bytes.
    int64_t storedPath = -1;
    // Copied with memcpy because the 8-byte path ID starts at offset 4, where a direct 64-bit
    // access could be misaligned.
    memcpy(&storedID, bytes.data(), 4);
    memcpy(&storedPath, bytes.data() + 4, 8);
    EXPECT_EQ(storedID, asset->GetInstanceID());
    EXPECT_EQ(storedPath, 0);

    Holder back;
    Read<StreamedBinaryReader>(bytes, back, 0);
    EXPECT_EQ(back.asset.GetInstanceID(), asset->GetInstanceID());
    // The stored instance ID is turned back into a pointer, so the component must still be alive
    // at this point; both objects are deleted afterwards.
    EXPECT_EQ(back.component.Get(), component);
    Object::DeleteInstance(asset);
    Object::DeleteInstance(component);
}

TEST(PPtr, FileReferencesGoThroughThePersistentManager)
{
    FakePersistentManager files;
    files.m_Readable[900] = kTestAssetID;
    // Instance 900 is path ID 2 in file 1, which gives the first twelve expected bytes: 1 as four
    // bytes, then 2 as eight, low byte first.
    files.Map(900, 1, 2);
    TestComponent* runTime = CreateObjectOfClass<TestComponent>();
    Holder holder;
    holder.asset = PPtr<TestAsset>::FromInstanceID(900);
    holder.component = runTime; // belongs to no file

    const dynamic_array<uint8_t> bytes = Write(holder, TransferFileReferences);
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,  // (1, 2)
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // (0, 0)
    EXPECT_EQ(ToVector(bytes), expected);

    Holder back;
    // Preset to a live object, so the null checked below proves that reading overwrote the field.
    back.component = runTime;
    Read<StreamedBinaryReader>(bytes, back, TransferFileReferences);
    EXPECT_EQ(back.asset.GetInstanceID(), 900);
    EXPECT_EQ(back.component.Get(), nullptr); // a run-time object reads back as null

    // A file ID outside the file's list reads as null.
    dynamic_array<uint8_t> unknown = bytes;
    // Byte 0 is the low byte of the first file ID, turning (1, 2) into (9, 2), a pair the table
    // does not hold. The asset still held 900 from the previous read, so 0 shows it was replaced.
    unknown[0] = 9;
    Read<StreamedBinaryReader>(unknown, back, TransferFileReferences);
    EXPECT_EQ(back.asset.GetInstanceID(), 0);

    // The byte-swapped reader: file ID 1 and path ID 2 in the other byte order.
    dynamic_array<uint8_t> swapped(kMemTempAlloc);
    // The first reference has its bytes reversed within each 4-byte and 8-byte field, not across
    // the whole reference. The second is all zero and reads the same in either order.
    for (uint8_t b : {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        swapped.push_back(b);
    Holder fromSwapped;
    Read<StreamedBinaryReaderSwapped>(swapped, fromSwapped, TransferFileReferences);
    EXPECT_EQ(fromSwapped.asset.GetInstanceID(), 900);

    // Read for the persistent manager: the direct reference resolves through its locked lookup.
    files.m_Readable[902] = kTestComponentID;
    files.Map(902, 0, 5);
    dynamic_array<uint8_t> locked = bytes;
    // Offset 12 is the second reference's file ID and offset 16 its path ID, so (0, 0) becomes (0,
    // 5), mapped to 902 above. File ID 0 alone does not make a reference null; the path ID counts
    // too.
    locked[12] = 0;
    locked[16] = 5;
    Holder lockedBack;
    Read<StreamedBinaryReader>(locked, lockedBack, TransferFileReferences | TransferLockedReferenceLookup);
    // The asset reference in the same bytes adds no lookup: it keeps the ID 900 and is not
    // resolved while reading.
    EXPECT_EQ(files.m_ThreadedLookups, std::vector<int32_t>{902});
    ASSERT_NE(lockedBack.component.Get(), nullptr);
    EXPECT_EQ(lockedBack.component->GetInstanceID(), 902);

    Object::DeleteInstance(lockedBack.component.Get());
    Object::DeleteInstance(Object::IDToPointer(900));
    Object::DeleteInstance(runTime);
}

namespace
{
// Old data: a reference whose path ID was a 32-bit "int".
struct OldReference
{
    // Takes 4 + 4 = 8 bytes in the stream, against the 4 + 8 = 12 of a current reference, so
    // reading it without its type tree would misplace the path ID.
    int32_t fileID = 0;
    int32_t pathID = 0;
    DECLARE_SERIALIZE_NO_PPTR(OldReference)
};
template <class TransferFunction> void OldReference::Transfer(TransferFunction& transfer)
{
    // The field names match those a current reference writes into its type tree, which lets the
    // reader pair old and new fields.
    transfer.Transfer(fileID, "m_FileID");
    transfer.Transfer(pathID, "m_PathID");
}
struct OldHolder
{
    OldReference asset;
    DECLARE_SERIALIZE_NO_PPTR(OldHolder)
};
template <class TransferFunction> void OldHolder::Transfer(TransferFunction& transfer)
{
    // The type string makes the stored tree describe this field as a reference, although a plain
    // structure writes it.
    transfer.TransferWithTypeString(asset, "asset", "PPtr<TestAsset>");
}
struct EmptyReference
{
    DECLARE_SERIALIZE_NO_PPTR(EmptyReference)
};
// Transfers nothing, so the tree gets a reference node with no children and the stream gets no
// bytes for it.
template <class TransferFunction> void EmptyReference::Transfer(TransferFunction&) {}
struct EmptyHolder
{
    EmptyReference asset;
    DECLARE_SERIALIZE_NO_PPTR(EmptyHolder)
};
template <class TransferFunction> void EmptyHolder::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(asset, "asset", "PPtr<TestAsset>");
}
struct NewHolder
{
    PPtr<TestAsset> asset;
    DECLARE_SERIALIZE(NewHolder)
};
template <class TransferFunction> void NewHolder::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(asset, "asset");
}
} // namespace

TEST(PPtr, TypeTreeMatchingReaderWidensAnOldPathId)
{
    FakePersistentManager files;
    files.Map(910, 3, 123456);
    // The path ID changes from a 32-bit to a 64-bit integer, which needs a registered conversion.
    // The table is shared state, so the test clears it again at its end.
    RegisterDefaultSafeBinaryConversions();
    OldHolder old;
    old.asset.fileID = 3;
    old.asset.pathID = 123456;
    // Written with flags 0, as the two integers are plain numbers here; they gain their meaning as
    // file and path ID when read with TransferFileReferences.
    const dynamic_array<uint8_t> bytes = Write(old, 0);
    TypeTree tree;
    GenerateTypeTree(old, "Holder", tree);

    NewHolder current;
    {
        MemoryCacheReader cache(bytes);
        // The reader is given the stored layout's tree, not one for NewHolder, and matches the
        // current fields against it. File 3 and path 123456 then map to instance 910.
        SafeBinaryReader reader(TransferFileReferences, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(),
                                &cache);
        TransferRootSafeRead(current, "Holder", reader);
        reader.EndReading();
    }
    EXPECT_EQ(current.asset.GetInstanceID(), 910);

    // A stored reference without its two fields: with file references it reads as null, without them
    // the instance ID stays.
    EmptyHolder emptyStored;
    const dynamic_array<uint8_t> noBytes = Write(emptyStored, 0);
    TypeTree emptyTree;
    GenerateTypeTree(emptyStored, "Holder", emptyTree);
    for (uint32_t flags : {uint32_t(TransferFileReferences), 0u})
    {
        NewHolder kept;
        // A value other than 0 is needed to tell "set to null" apart from "left alone".
        kept.asset = PPtr<TestAsset>::FromInstanceID(-500);
        MemoryCacheReader cache(noBytes);
        SafeBinaryReader reader(flags, kMemDefault, emptyTree.Root(), 0, (int32_t)noBytes.size(), &cache);
        TransferRootSafeRead(kept, "Holder", reader);
        reader.EndReading();
        EXPECT_EQ(kept.asset.GetInstanceID(), flags != 0 ? 0 : -500) << flags;
    }
    ClearSafeBinaryConversions();
}

TEST(PPtr, RemapperVisitsAndWritesBack)
{
    TestAsset* asset = CreateObjectOfClass<TestAsset>();
    TestAsset* replacement = CreateObjectOfClass<TestAsset>();
    TestComponent* component = CreateObjectOfClass<TestComponent>();
    Holder holder;
    holder.asset = asset;
    holder.component = component;

    RecordingFunctor functor;
    functor.replacements[asset->GetInstanceID()] = replacement->GetInstanceID();
    functor.replacements[component->GetInstanceID()] = -999999; // nothing lives there
    {
        // With false as the second argument the functor is still called for each reference, but
        // what it returns is dropped.
        PPtrRemapper visitOnly(0, false, &functor);
        holder.Transfer(visitOnly);
    }
    EXPECT_EQ(holder.asset.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(holder.component.Get(), component);
    ASSERT_EQ(functor.seen.size(), 2u);
    EXPECT_EQ(functor.seen[0].second, kMetaFlagOwningReference); // the field's meta flags
    EXPECT_EQ(functor.seen[1].second, 0u);

    // With true the returned IDs are stored. The asset takes the replacement's ID as it is, while
    // the direct reference has to find an object under -999999 and ends up null.
    PPtrRemapper writeBack(0, true, &functor);
    holder.Transfer(writeBack);
    EXPECT_EQ(holder.asset.GetInstanceID(), replacement->GetInstanceID());
    EXPECT_EQ(holder.component.Get(), nullptr);

    Object::DeleteInstance(asset);
    Object::DeleteInstance(replacement);
    // Deleted through the local pointer, because the holder no longer refers to it after the
    // second pass.
    Object::DeleteInstance(component);
}

TEST(PPtr, GameObjectComponentListIsVisitedWithTheListsMetaFlags)
{
    GameObject* go = MakeGameObject("Remapped");
    TestComponent* test = AddNewComponent<TestComponent>(*go);
    RecordingFunctor functor;
    PPtrRemapper visit(0, false, &functor);
    go->TransferRemapPPtrs(visit);
    // The transform comes first because MakeGameObject adds it before the test component is
    // attached.
    ASSERT_EQ(functor.seen.size(), 2u);
    EXPECT_EQ(functor.seen[0], std::make_pair(go->GetTransformComponent()->GetInstanceID(), 0x10041u));
    EXPECT_EQ(functor.seen[1], std::make_pair(test->GetInstanceID(), 0x10041u));

    // The same functor serves both visits, so the entries of the first must go before counting the
    // second.
    functor.seen.clear();
    test->TransferRemapPPtrs(visit);
    ASSERT_EQ(functor.seen.size(), 1u);
    // Seen from the component, the one reference is the way back to its game object.
    EXPECT_EQ(functor.seen[0], std::make_pair(go->GetInstanceID(), 0x10041u));
    DestroyHierarchy(go);
}

TEST(ObjectTransfer, TypeTreesOfGameObjectAndComponent)
{
    GameObject* go = MakeGameObject("Tree");
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        // Tells the writer where the object lies in memory, so that field addresses can be turned
        // into offsets; the check on node 9 below depends on it.
        writer.SetObjectRange(go, sizeof(GameObject));
        go->TransferTypeTree(writer);
    }
    const std::vector<std::string> lines = Describe(tree);
    // Sizes add up from the leaves: a reference is 4 + 8 = 12 bytes and a component pair 4 + 12 =
    // 16. Anything holding an array has no fixed size and shows -1, up to the root.
    const std::vector<std::string> expected = {
        "0 Base (GameObject) -1 0x8000",
        "1 m_Component (vector) -1 0x10041",
        "2 Array (Array) -1 0x10041",
        "3 size (int) 4 0x10041",
        "3 data (pair) 16 0x10041",
        "4 first (int) 4 0x10041",
        "4 second (PPtr<Component>) 12 0x10041",
        "5 m_FileID (int) 4 0x10041",
        "5 m_PathID (SInt64) 8 0x10041",
        "1 m_Layer (unsigned int) 4 0x0",
        "1 m_Name (string) -1 0x8000",
        "2 Array (Array) -1 0x4001",
        "3 size (int) 4 0x1",
        "3 data (char) 1 0x1",
        "1 m_Tag (UInt16) 2 0x0",
        "1 m_IsActive (bool) 1 0x0",
    };
    EXPECT_EQ(lines, expected);
    // The current version; a later test lowers it to 3 to imitate older data.
    EXPECT_EQ(tree.GetNode(0).m_Version, 4);
    // Fields inside the object have their offsets recorded.
    EXPECT_NE(TypeTreeIterator(&tree, 9).GetByteOffset(), kTypeTreeNoByteOffset);

    TestComponent* component = AddNewComponent<TestComponent>(*go);
    TypeTree componentTree;
    {
        TypeTreeWriter writer(componentTree);
        component->TransferTypeTree(writer);
    }
    // The test component adds no fields of its own, so the root is named after the base class and
    // its 12 bytes are those of the single reference.
    EXPECT_EQ(Describe(componentTree), (std::vector<std::string>{
                                           "0 Base (Component) 12 0x0",
                                           "1 m_GameObject (PPtr<GameObject>) 12 0x10041",
                                           "2 m_FileID (int) 4 0x10041",
                                           "2 m_PathID (SInt64) 8 0x10041",
                                       }));
    DestroyHierarchy(go);
}

TEST(ObjectTransfer, GameObjectRoundTripsThroughTheStreamWriterAndReader)
{
    GameObject* source = MakeGameObject("Round Trip Name That Is Long Enough");
    TestComponent* test = AddNewComponent<TestComponent>(*source);
    source->SetLayer(9);
    source->SetTag(12);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Flags 0 store instance IDs, so the target's component list will point at the source's own
    // live components.
    ASSERT_TRUE(SerializeObjectToBytes(*source, bytes, 0));

    GameObject* target = CreateObjectOfClass<GameObject>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*target, bytes, 0));
    EXPECT_STREQ(target->GetName(), source->GetName());
    EXPECT_EQ(target->GetLayer(), 9u);
    EXPECT_EQ(target->GetTag(), 12);
    EXPECT_TRUE(target->IsSelfActive());
    ASSERT_EQ(target->GetComponentCount(), 2);
    EXPECT_EQ(target->GetComponentPtrAtIndex(0), source->GetTransformComponent());
    EXPECT_EQ(target->GetComponentPtrAtIndex(1), test);
    EXPECT_EQ(target->GetComponentClassIDAtIndex(1), kTestComponentID);

    // Written again, the bytes are the same.
    dynamic_array<uint8_t> again(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*target, again, 0));
    EXPECT_EQ(ToVector(again), ToVector(bytes));
    // The listed components belong to the source, so the list is emptied before the target is
    // deleted; they are still needed below.
    target->GetComponentContainerInternal().clear();
    Object::DeleteInstance(target);

    // Copying live state leaves the target's own component list and game object alone.
    GameObject* other = MakeGameObject("Other");
    ASSERT_TRUE(CopySerializedState(*source, *other));
    EXPECT_STREQ(other->GetName(), source->GetName());
    // One component, its own transform: the source's two entries were not copied, although the
    // name was.
    ASSERT_EQ(other->GetComponentCount(), 1);
    EXPECT_NE(other->GetComponentPtrAtIndex(0), source->GetTransformComponent());
    TestComponent* loose = AddNewComponent<TestComponent>(*other);
    // The casts have the pair copied as plain components, whose one transferred field is the game
    // object reference. That makes the check below meaningful: this very field must stay as it
    // was.
    ASSERT_TRUE(
        CopySerializedState(*static_cast<Torvo::Component*>(test), *static_cast<Torvo::Component*>(loose)));
    EXPECT_EQ(loose->GetGameObjectPtr(), other);

    DestroyHierarchy(source);
    DestroyHierarchy(other);
}

TEST(ObjectTransfer, OldGameObjectsOfAFileAreActive)
{
    // A game object stored with version 3 whose active flag is off.
    GameObject* stored = MakeGameObject("Old", false);
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        stored->TransferTypeTree(writer);
    }
    // Just the version in the tree is changed. The bytes still say inactive, so any difference in
    // the result comes from how the reader treats version 3.
    tree.GetNode(0).m_Version = 3;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored, bytes, 0));

    for (bool persistent : {true, false})
    {
        GameObject* read = CreateObjectOfClass<GameObject>();
        // Set before reading, because the outcome depends on it: a persistent object is made
        // active whatever was stored, while another keeps the stored false.
        Object::SetIsPersistent(read, persistent);
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemBaseObject, tree.Root(), 0, (int32_t)bytes.size(), &cache);
        read->TransferSafeRead(reader);
        reader.EndReading();
        // The loop variable doubles as the expected value: true gives active, false gives
        // inactive.
        EXPECT_EQ(read->IsSelfActive(), persistent);
        EXPECT_STREQ(read->GetName(), "Old");
        // The list read from the bytes names the stored object's components, which the next pass
        // and the final DestroyHierarchy still need.
        read->GetComponentContainerInternal().clear();
        Object::SetIsPersistent(read, false);
        Object::DeleteInstance(read);
    }
    DestroyHierarchy(stored);
}
