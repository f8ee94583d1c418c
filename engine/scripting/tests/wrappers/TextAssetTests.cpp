/*
 * Checks how a text asset holds, stores and reloads its contents, treating them as bytes that may
 * include NUL and not only as text. The tests create the asset through a small owner that deletes
 * it, then look at it from three sides: its accessors, the exact byte layout of a stream round
 * trip, and the type tree it describes itself with. A second struct writes the layout of older
 * data, which lacks the path name, and the asset is then read from that by matching fields against
 * the stored tree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/scripting/TextAsset.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
// Owns the asset for one test. The destructor does the deleting because a failed ASSERT returns
// from the test early and would skip a delete at its end.
struct TextAssetHolder
{
    TextAsset* object = CreateObjectOfClass<TextAsset>();
    ~TextAssetHolder() { Object::DeleteInstance(object); }
    TextAsset* operator->() { return object; }
};

// A stored text asset of older data: name and contents, no path name.
struct OldTextAsset
{
    std::string m_Name;
    std::string m_Script;
    // Serves two purposes in one body: it describes the old layout to the type tree generator and
    // writes the old bytes. Both therefore agree on field order and flags.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", kMetaFlagHidden);
        transfer.Transfer(m_Script, "m_Script", 0x4000001u);
    }
};

// Copies instead of casting the pointer, so the offset need not be aligned. The value is read in
// the machine's own byte order, and the caller must leave four bytes after the offset.
uint32_t ReadU32(const dynamic_array<uint8_t>& bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

TEST(TextAssetTest, RegisteredAfterNamedObject)
{
    // 49 is the class ID of TextAsset and 130 that of its base, as the checks below pin down.
    const ClassInfo* info = Object::FindClassInfo(49);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(Object::ClassIdToName(49), "TextAsset");
    EXPECT_FALSE(info->isAbstract);
    EXPECT_EQ(Object::GetBaseClassId(49), 130);
    TextAssetHolder asset;
    EXPECT_EQ(asset->GetClassID(), 49);
    EXPECT_TRUE(asset->GetScript().empty());
    EXPECT_TRUE(asset->GetPathName().empty());
    EXPECT_EQ(asset->GetScriptClassName(), "");
}

TEST(TextAssetTest, TextStopsAtNulBytesKeepsAll)
{
    TextAssetHolder asset;
    const char data[] = {'a', 'b', '\0', 'c', 'd'};
    // The length is passed along because the data has a NUL in the middle. The text view ends
    // there with "ab", while the stored script keeps all five bytes.
    asset->SetScriptBytes(data, sizeof(data));
    EXPECT_STREQ(asset->GetScriptText(), "ab");
    ASSERT_EQ(asset->GetScript().size(), 5u);
    EXPECT_EQ(std::memcmp(asset->GetScript().data(), data, 5), 0);

    asset->SetScriptText("plain");
    EXPECT_EQ(std::string(asset->GetScript().c_str()), "plain");
    EXPECT_TRUE(asset->SetScript("other"));
    EXPECT_EQ(asset->GetScript().size(), 5u);
}

TEST(TextAssetTest, StreamRoundTripKeepsBytesAndPadsEachString)
{
    TextAssetHolder source;
    source->SetName("levels");
    const char data[] = {'x', '\0', 'y', 'z', 'w', 'v', 'u'}; // 7 bytes
    source->SetScriptBytes(data, sizeof(data));
    source->SetPathName("Assets/levels.txt");

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*source.object, bytes, 0));
    // m_Name "levels" (4 + 6 + 2 padding), then m_Script (4 + 7 + 1 padding), then the path (4 + 17 + 3).
    ASSERT_EQ(bytes.size(), 12u + 12u + 24u);
    // The name takes up bytes 0 to 11, so the script's length stands at 12 and its data at 16.
    // Seven bytes end at 23, one byte of padding follows, and the path's length comes at 24.
    EXPECT_EQ(ReadU32(bytes, 12), 7u);
    EXPECT_EQ(std::memcmp(bytes.data() + 16, data, 7), 0);
    EXPECT_EQ(ReadU32(bytes, 24), 17u);

    TextAssetHolder copy;
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy.object, bytes, 0));
    EXPECT_STREQ(copy->GetName(), "levels");
    ASSERT_EQ(copy->GetScript().size(), 7u);
    EXPECT_EQ(std::memcmp(copy->GetScript().data(), data, 7), 0);
    EXPECT_EQ(std::string(copy->GetPathName().c_str()), "Assets/levels.txt");
}

TEST(TextAssetTest, TypeTreeNamesTypesAndFlags)
{
    TextAssetHolder asset;
    TypeTree tree;
    TypeTreeWriter writer(tree);
    asset->TransferTypeTree(writer);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "TextAsset");
    TypeTreeIterator name = tree.Root().FirstChild();
    ASSERT_FALSE(name.IsNull());
    EXPECT_STREQ(name.Name(), "m_Name");
    TypeTreeIterator script = name.Next();
    ASSERT_FALSE(script.IsNull());
    EXPECT_STREQ(script.Name(), "m_Script");
    EXPECT_STREQ(script.Type(), "string");
    // The two alignment bits are masked out, so the comparison covers only the flags given for the
    // field itself.
    EXPECT_EQ(script->m_MetaFlag & ~(kMetaFlagAlignBytes | kMetaFlagAnyChildUsesAlignBytes), 0x4000001u);
    EXPECT_STREQ(script.FirstChild().Type(), "Array");
    // The first child of an array node is its size, the next one its element.
    EXPECT_STREQ(script.FirstChild().FirstChild().Next().Name(), "data");
    EXPECT_STREQ(script.FirstChild().FirstChild().Next().Type(), "char");
    TypeTreeIterator path = script.Next();
    ASSERT_FALSE(path.IsNull());
    EXPECT_STREQ(path.Name(), "m_PathName");
    EXPECT_EQ(path->m_MetaFlag & ~(kMetaFlagAlignBytes | kMetaFlagAnyChildUsesAlignBytes), 1u);
    EXPECT_TRUE(path.Next().IsNull());
}

TEST(TextAssetTest, OlderDataWithoutPathNameLoadsWithEmptyPath)
{
    OldTextAsset old;
    old.m_Name = "old";
    // The explicit length keeps the part after the NUL; built from the literal alone, the string
    // would end at "ab".
    old.m_Script = std::string("ab\0c", 4);
    TypeTree tree;
    GenerateTypeTree(old, "TextAsset", tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* v) { static_cast<OldTextAsset*>(v)->Transfer(w); },
        &old));

    TextAssetHolder asset;
    MemoryCacheReader cache(bytes);
    // The reader is given the old tree, not the asset's present layout. The stored fields are
    // matched to it, and m_PathName, which the tree does not have, stays empty.
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    asset->TransferSafeRead(reader);
    reader.EndReading();
    EXPECT_STREQ(asset->GetName(), "old");
    ASSERT_EQ(asset->GetScript().size(), 4u);
    EXPECT_EQ(std::memcmp(asset->GetScript().data(), "ab\0c", 4), 0);
    EXPECT_TRUE(asset->GetPathName().empty());
}
} // namespace
