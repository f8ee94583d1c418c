// Serialized forms: the behaviour's enabled switch, and the type-tree-matching reads of the tag
// manager (missing fields, the version-1 layer fields).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/behaviours/BehavioursTestSupport.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TransferFunctions.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

using namespace behaviours_test;

namespace
{
// The lambda gets the value back as a void pointer, so the cast to T is right only because the
// address passed is that of the same value. What is written is decided by the value's own
// Transfer.
template <class T> dynamic_array<uint8_t> Write(T& value)
{
    dynamic_array<uint8_t> bytes;
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* v) { static_cast<T*>(v)->Transfer(w); }, &value);
    return bytes;
}

// The type tree and the bytes both come from the stored struct, while the fields asked for come
// from the manager's own Transfer. Where the two differ, the reader has to match by tree instead
// of by position, which is what the callers test.
template <class Stored> void SafeRead(Stored& stored, const char* className, TagManager& manager)
{
    const dynamic_array<uint8_t> bytes = Write(stored);
    TypeTree tree;
    GenerateTypeTree(stored, className, tree);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    TransferRootSafeRead(manager, "TagManager", reader);
    reader.EndReading();
}

TEST(BehaviourSerialization, EnabledIsAnAlignedUInt8AfterTheComponentFields)
{
    GameObject* gameObject = MakeGameObject("Holder");
    RecordingBehaviour* behaviour = AddBehaviour(*gameObject, "b", 0);
    TypeTree tree;
    GenerateTypeTree(*behaviour, "Behaviour", tree);
    ASSERT_GE(tree.GetNodeCount(), 3u);
    // The switch is the last field transferred and has no children, so its node closes the tree.
    const uint32_t last = tree.GetNodeCount() - 1;
    TypeTreeIterator it(&tree, last);
    EXPECT_STREQ(it.Name(), "m_Enabled");
    EXPECT_STREQ(it.Type(), "UInt8");
    EXPECT_EQ(it->m_ByteSize, 1);
    EXPECT_EQ(it->m_MetaFlag & 0x4101u, 0x4101u); // 0x101 plus the alignment after the field
    EXPECT_STREQ(TypeTreeIterator(&tree, 1).Name(), "m_GameObject");

    // Streamed: the game object reference, then the switch padded to 4 bytes.
    behaviour->SetEnabled(false);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(SerializeObjectToBytes(*behaviour, bytes, 0));
    ASSERT_EQ(bytes.size() % 4, 0u);
    // The switch is one byte followed by three bytes of padding, so it stands at size - 4 and not
    // at the very end.
    EXPECT_EQ(bytes[bytes.size() - 4], 0);
    // Flips the live value first, so that the false found after reading can only have come from
    // the bytes.
    behaviour->SetEnabledInternal(true);
    ASSERT_TRUE(DeserializeObjectFromBytes(*behaviour, bytes, 0));
    EXPECT_FALSE(behaviour->GetEnabled());
    DestroyHierarchy(gameObject);
}

// Stored without "tags": user tags of the file are absent, layers still register.
struct StoredWithoutTags
{
    std::vector<std::string> layers;
    std::vector<SortingLayerEntry> sortingLayers;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Version 2 goes with a single layers list; version 1 below goes with one field per layer.
        transfer.SetVersion(2);
        transfer.Transfer(layers, "layers", 0x800);
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }
};

// Version 1: the layers in 32 separate fields.
struct StoredVersion1
{
    std::vector<std::string> tags;
    std::string layerFields[32];
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(tags, "tags", 0x800);
        for (int32_t i = 0; i < 32; ++i)
        {
            char name[32];
            // The number runs on across the two prefixes: 7 gives "Builtin Layer 7" and 8 gives
            // "User Layer 8", not "User Layer 0".
            snprintf(name, sizeof(name), i < 8 ? "Builtin Layer %d" : "User Layer %d", i);
            transfer.Transfer(layerFields[i], name);
        }
    }
};

TEST(TagManagerSafeRead, MissingTagsFieldRegistersOnlyLayers)
{
    TagManager* manager = CreateObjectOfClass<TagManager>();
    StoredWithoutTags stored;
    // The position in the list is the layer number, so "Ground" at index 10 becomes layer 10.
    stored.layers.assign(32, "");
    stored.layers[10] = "Ground";
    stored.sortingLayers = {SortingLayerEntry{"Back", 3}};
    SafeRead(stored, "TagManager", *manager);
    EXPECT_EQ(manager->StringToLayer("Ground"), 10);
    EXPECT_EQ(manager->StringToTag("Player"), 6);
    // 20000 is the number the first user tag of a file would get, so an empty name shows that none
    // was registered.
    EXPECT_EQ(manager->TagToString(20000), "");
    // No stored entry has the unique ID 0, so the default layer is put in front: "Back" moves to
    // index 1 and gets the value 1 - 0 = 1.
    ASSERT_EQ(manager->GetSortingLayers().size(), 2u);
    EXPECT_EQ(manager->GetSortingLayerValueFromUniqueID(3), 1);
    Object::DeleteInstance(manager);
}

TEST(TagManagerSafeRead, Version1LayerFields)
{
    TagManager* manager = CreateObjectOfClass<TagManager>();
    StoredVersion1 stored;
    stored.tags = {"Enemy"};
    // Layers 0 to 7 are builtin and keep their names, so this one is dropped, while the name at 12
    // is taken.
    stored.layerFields[0] = "Ignored";
    stored.layerFields[12] = "Twelve";
    SafeRead(stored, "TagManager", *manager);
    EXPECT_EQ(manager->StringToTag("Enemy"), 20000);
    EXPECT_EQ(manager->StringToLayer("Twelve"), 12);
    EXPECT_EQ(manager->LayerToString(0), "Default");
    EXPECT_EQ(manager->StringToLayer("Ignored"), -1);
    // Nothing was stored for the sorting layers, which leaves just the default one.
    ASSERT_EQ(manager->GetSortingLayers().size(), 1u);
    Object::DeleteInstance(manager);
}
} // namespace
