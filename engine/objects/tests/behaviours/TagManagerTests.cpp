/*
 * Checks how the tag manager numbers, looks up, reads and writes tags, layers and sorting layers.
 * Most tests fill a StoredTagManager, turn it into bytes and read these into the fixture's
 * manager, then query it by name and by number. Such a read replaces what an earlier one
 * registered, while the builtin names stay. Others register names directly or query the fresh
 * manager, and LogCapture counts the messages a call leaves behind. The script lookup takes no
 * manager argument, so its test first puts the manager in the context slot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/behaviours/BehavioursTestSupport.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

using behaviours_test::LogCapture;

namespace
{
// The stored layout of a tag manager, written field by field as a file would hold it.
struct StoredTagManager
{
    std::vector<std::string> tags;
    std::vector<std::string> layers;
    std::vector<SortingLayerEntry> sortingLayers;

    // The order of these calls is the format: Read hands over bytes without a type tree, so tags,
    // layers and sorting layers must come in the order in which the manager reads them.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tags, "tags", 0x800);
        transfer.Transfer(layers, "layers", 0x800);
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }
};

dynamic_array<uint8_t> Write(StoredTagManager& stored)
{
    dynamic_array<uint8_t> bytes;
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* s) { static_cast<StoredTagManager*>(s)->Transfer(w); },
        &stored);
    return bytes;
}

// Each test runs on a fixture object of its own, so names registered in one test are unknown to
// the next.
class TagManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Manager = CreateObjectOfClass<TagManager>(); }
    void TearDown() override { Object::DeleteInstance(m_Manager); }
    // Takes a copy because Write needs a non-const reference, and the caller can go on changing
    // its own struct for a second read. The return type has to stay void, since ASSERT_TRUE leaves
    // the function with a bare return.
    void Read(StoredTagManager stored)
    {
        const dynamic_array<uint8_t> bytes = Write(stored);
        ASSERT_TRUE(DeserializeObjectFromBytes(*m_Manager, bytes, 0));
    }
    TagManager* m_Manager = nullptr;
};

TEST_F(TagManagerTest, BuiltinTagsAndLayers)
{
    const std::pair<int32_t, const char*> tags[] = {{0, "Untagged"},      {1, "Respawn"},    {2, "Finish"},
                                                    {3, "EditorOnly"},    {5, "MainCamera"}, {6, "Player"},
                                                    {7, "GameController"}};
    for (const auto& [number, name] : tags)
    {
        EXPECT_EQ(m_Manager->StringToTag(name), number) << name;
        EXPECT_EQ(m_Manager->TagToString(number), name);
    }
    // Number 4 is a gap between "EditorOnly" and "MainCamera" and answers with an empty name.
    EXPECT_EQ(m_Manager->TagToString(4), "");
    // An unknown name gives -1 and not 0, because 0 is the valid tag "Untagged".
    EXPECT_EQ(m_Manager->StringToTag("Enemy"), -1);

    // Layers 3, 6 and 7 belong to the builtin range but have no name.
    const char* layers[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(m_Manager->LayerToString(i), layers[i]) << i;
    EXPECT_EQ(m_Manager->StringToLayer("Water"), 4);
    EXPECT_EQ(m_Manager->StringToLayer("Nope"), -1);
    EXPECT_TRUE(m_Manager->HasClassFlag());
}

TEST_F(TagManagerTest, LayerIndexOutOfBoundsReportsError)
{
    // Valid layers are 0 to 31, so 32 and -1 are the nearest values outside on either side. The
    // capture is made anew for each value, so the single entry expected belongs to that one call.
    for (int32_t layer : {32, -1, 100})
    {
        LogCapture log;
        EXPECT_EQ(m_Manager->LayerToString(layer), "");
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Layer index out of bounds");
        EXPECT_EQ(log.Entries()[0].mode & kLogModeError, kLogModeError);
    }
    // Layer 31 is in range but unnamed. It returns the same empty string as a bad index, so only
    // the silent log tells the two apart.
    LogCapture log;
    EXPECT_EQ(m_Manager->LayerToString(31), "");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(TagManagerTest, ReadNumbersUserTagsSkippingEmptyAndWritesThemBack)
{
    StoredTagManager stored;
    // The empty entry uses up no number: "Enemy" gets 20000 and "Pickup" 20001, not 20002.
    stored.tags = {"Enemy", "", "Pickup"};
    stored.layers.assign(32, "");
    Read(stored);
    EXPECT_EQ(m_Manager->StringToTag("Enemy"), 20000);
    EXPECT_EQ(m_Manager->StringToTag("Pickup"), 20001);
    EXPECT_EQ(m_Manager->StringToTag("MainCamera"), 5);

    dynamic_array<uint8_t> written;
    ASSERT_TRUE(SerializeObjectToBytes(*m_Manager, written, 0));
    StoredTagManager expected;
    // The manager writes user tags without the builtin ones and without the gap, but it does write
    // the builtin layer names, so the output differs from what was read.
    expected.tags = {"Enemy", "Pickup"};
    expected.layers = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    // Pads the six names with empty ones to 32 entries, as the list is expected at full length
    // even when the tail is unnamed.
    expected.layers.resize(32);
    expected.sortingLayers = {SortingLayerEntry{"Default", 0}};
    const dynamic_array<uint8_t> expectedBytes = Write(expected);
    // The sizes are compared first because std::equal walks the expected bytes for the length of
    // the written ones.
    ASSERT_EQ(written.size(), expectedBytes.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), expectedBytes.begin()));
}

TEST_F(TagManagerTest, LayersFromFileOnlyEightToThirtyOne)
{
    StoredTagManager stored;
    // The 40 entries reach past the last layer. Names are put around the borders: 0 is builtin, 8
    // and 31 are the first and last taken from a file, and 35 is beyond the range and ignored.
    stored.layers.assign(40, "");
    stored.layers[0] = "Overridden";
    stored.layers[8] = "Ground";
    stored.layers[31] = "Last";
    stored.layers[35] = "Beyond";
    Read(stored);
    EXPECT_EQ(m_Manager->LayerToString(0), "Default");
    EXPECT_EQ(m_Manager->StringToLayer("Ground"), 8);
    EXPECT_EQ(m_Manager->StringToLayer("Last"), 31);
    EXPECT_EQ(m_Manager->StringToLayer("Beyond"), -1);
    EXPECT_EQ(m_Manager->StringToLayer("Overridden"), -1);

    StoredTagManager shortList;
    // Five entries end before index 8, so this file names no user layer and all its names fall on
    // builtin ones.
    shortList.layers = {"A", "B", "C", "D", "E"};
    Read(shortList);
    EXPECT_EQ(m_Manager->StringToLayer("Ground"), -1); // the read reset the manager
    EXPECT_EQ(m_Manager->LayerToString(1), "TransparentFX");
    EXPECT_EQ(m_Manager->StringToLayer("A"), -1);
}

TEST_F(TagManagerTest, DuplicateNamesKeepFirstAndReportInformation)
{
    StoredTagManager stored;
    stored.layers.assign(32, "");
    // "Water" is already builtin layer 4. The name stays with 4, and layer 9 remains unnamed.
    stored.layers[9] = "Water";
    {
        LogCapture log;
        Read(stored);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Default GameObject BitMask: Water already registered");
        // Compares the whole mode and not just one bit, so a duplicate must be reported as plain
        // information with no error flag.
        EXPECT_EQ(log.Entries()[0].mode, static_cast<uint32_t>(kLogModeLog));
        EXPECT_EQ(log.Entries()[0].instanceID, m_Manager->GetInstanceID());
    }
    EXPECT_EQ(m_Manager->LayerToString(9), "");
    EXPECT_EQ(m_Manager->StringToLayer("Water"), 4);

    // The message depends on what is taken. 20005 is free but the name "Player" is in use, which
    // gives the short form; 6 and 4 are taken numbers with new names, which gives the "for name"
    // form.
    struct Case
    {
        bool tag;
        int32_t number;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {true, 20005, "Player", "Default GameObject Tag: Player already registered"},
        {true, 6, "Hero", "Default GameObject Tag for name: Hero already registered"},
        {false, 4, "Lava", "Default GameObject BitMask for name: Lava already registered"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        if (c.tag)
            m_Manager->RegisterTag(c.number, c.name);
        else
            m_Manager->RegisterLayer(c.number, c.name);
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_EQ(log.Entries()[0].message, c.message);
    }
    // Neither direction of the lookup may change after a refused registration, so both name to
    // number and number to name are checked.
    EXPECT_EQ(m_Manager->StringToTag("Player"), 6);
    EXPECT_EQ(m_Manager->TagToString(6), "Player");
    EXPECT_EQ(m_Manager->LayerToString(4), "Water");
}

TEST_F(TagManagerTest, SortingLayersDefaultInsertedAndValues)
{
    StoredTagManager stored;
    // Neither entry has the unique ID 0, so the default layer is inserted at index 0 and the count
    // goes from two to three.
    stored.sortingLayers = {SortingLayerEntry{"Back", 5}, SortingLayerEntry{"Front", 7}};
    Read(stored);
    ASSERT_EQ(m_Manager->GetSortingLayers().size(), 3u);
    EXPECT_EQ(m_Manager->GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 0);

    // Here ID 0 is present at index 1, so nothing is inserted. A value is the index minus that of
    // the default layer: "Back" 0 - 1 = -1, "Main" 0, "Front" 2 - 1 = 1.
    stored.sortingLayers = {SortingLayerEntry{"Back", 5}, SortingLayerEntry{"Main", 0},
                            SortingLayerEntry{"Front", 7}};
    Read(stored);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(5), -1);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(0), 0);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(7), 1);
    // An unknown ID gets 0, the same value as the default layer, so the value alone doesn't show
    // whether an ID exists.
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(99), 0);
    // The entry was stored as "Main", but the layer with ID 0 is named "Default" whatever the file
    // says.
    EXPECT_EQ(m_Manager->GetSortingLayerNameFromUniqueID(0), "Default");
    EXPECT_EQ(m_Manager->GetSortingLayerNameFromUniqueID(7), "Front");
    EXPECT_EQ(m_Manager->GetSortingLayerNameFromUniqueID(99), "<unknown layer>");
    EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromName("Front"), 7u);
    // Names must match in full. A miss returns 0, which is also the default layer's ID.
    EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromName("Fron"), 0u);
    EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromName(""), 0u);
    EXPECT_TRUE(m_Manager->IsSortingLayerUniqueIDValid(0));
    EXPECT_TRUE(m_Manager->IsSortingLayerUniqueIDValid(5));
    EXPECT_FALSE(m_Manager->IsSortingLayerUniqueIDValid(6));
}

TEST_F(TagManagerTest, TypeTreeNamesTheFields)
{
    TypeTree tree;
    GenerateTypeTree(*m_Manager, "TagManager", tree);
    std::string dump;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        // Type and name both go into the dump because the list below mixes field names such as
        // "tags" with the type name "SortingLayerEntry".
        dump += std::string(it.Type()) + " " + it.Name() + "\n";
    }
    for (const char* field : {"tags", "layers", "m_SortingLayers", "SortingLayerEntry", "uniqueID"})
        EXPECT_NE(dump.find(field), std::string::npos) << field << "\n" << dump;
}

TEST_F(TagManagerTest, ScriptLookupByTagName)
{
    SetManagerPtrInContext(kTagManager, m_Manager);
    TagLookupError error;
    std::string message;
    EXPECT_EQ(StringToTagForScript("Player", error, message), 6);
    EXPECT_EQ(error, kTagLookupOk);
    // A null name and an undefined one both return -1; the error code and the message tell them
    // apart.
    EXPECT_EQ(StringToTagForScript(nullptr, error, message), -1);
    EXPECT_EQ(error, kTagLookupNullName);
    EXPECT_EQ(message, "Tag: tag name is null.");
    EXPECT_EQ(StringToTagForScript("Boss", error, message), -1);
    EXPECT_EQ(error, kTagLookupUndefined);
    EXPECT_EQ(message, "Tag: Boss is not defined.");
    SetManagerPtrInContext(kTagManager, nullptr);
}
} // namespace
