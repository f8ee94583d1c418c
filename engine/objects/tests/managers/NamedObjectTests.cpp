/*
 * Tests the name field of NamedObject through the concrete TestNamedAsset, since the base class
 * cannot be created itself. The cases cover the class hierarchy, how name texts are stored, and
 * serialization. The last one builds a type tree and a byte stream from one asset, reads them into
 * others both directly and by matching the tree, then reads data that has no name field.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/tests/managers/ManagersTestClasses.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

using managers_test::TestNamedAsset;

namespace
{
// Ties the asset's lifetime to a scope, so it is deleted even when an ASSERT leaves the test
// early. Copying a holder would delete the asset twice.
struct NamedAssetHolder
{
    TestNamedAsset* asset = CreateObjectOfClass<TestNamedAsset>();
    ~NamedAssetHolder() { Object::DeleteInstance(asset); }
};

// What a stored object without "m_Name" looks like.
struct Nameless
{
    int32_t value = 7;
    // Same type name as the real root, so the stored data differs from a named object in its
    // fields and not in its root type.
    static const char* GetTypeString() { return "NamedObject"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_Value");
    }
};

TEST(NamedObjectTest, ClassIsAbstractUnderEditorExtension)
{
    EXPECT_STREQ(Object::ClassIdToName(130), "NamedObject");
    EXPECT_TRUE(IsClassDerivedFrom(130, 18));
    EXPECT_TRUE(IsClassDerivedFrom(1020, 130));
    // Class 130 is registered, yet creating it gives null because it is abstract; 1020 is the
    // concrete class below it.
    EXPECT_EQ(Object::CreateByClassId(130, 0, kMemBaseObject, kRegisterNow), nullptr);
}

TEST(NamedObjectTest, NamesAreSharedCommonOrOwnedHeapTexts)
{
    NamedAssetHolder h;
    EXPECT_STREQ(h.asset->GetName(), "");
    EXPECT_TRUE(h.asset->GetNameString().IsCommon());

    h.asset->SetName("Transform"); // a common string: no heap text
    EXPECT_STREQ(h.asset->GetName(), "Transform");
    EXPECT_TRUE(h.asset->GetNameString().IsCommon());

    h.asset->SetName("Lander body");
    EXPECT_FALSE(h.asset->GetNameString().IsCommon());
    EXPECT_EQ(h.asset->GetNameString().GetRefCount(), 1);
    const char* text = h.asset->GetName();
    std::string same = "Lander body"; // equal bytes at another address
    // Comparing by address would see a new name here; keeping the old pointer shows that the bytes
    // are compared.
    h.asset->SetName(same.c_str());
    EXPECT_EQ(h.asset->GetName(), text); // unchanged: same text pointer
    EXPECT_EQ(h.asset->GetNameString().GetRefCount(), 1);
}

TEST(NamedObjectTest, TypeTreeStreamRoundTripAndMissingName)
{
    NamedAssetHolder source;
    source.asset->SetName("abcde");

    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        source.asset->TransferTypeTree(writer);
    }
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "NamedObject");
    TypeTreeIterator name = root.FirstChild();
    ASSERT_FALSE(name.IsNull());
    EXPECT_STREQ(name.Name(), "m_Name");
    EXPECT_STREQ(name.Type(), "string");
    EXPECT_EQ(name->m_MetaFlag & 0x1u, 0x1u);
    EXPECT_STREQ(name.FirstChild().Name(), "Array");
    // The first child of the array node is stepped over; its sibling describes the element.
    EXPECT_STREQ(name.FirstChild().FirstChild().Next().Type(), "char");

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*source.asset, bytes, kNoTransferInstructionFlags));
    // 4 + 5 = 9 bytes, rounded up to the next multiple of four: 12.
    ASSERT_EQ(bytes.size(), 12u); // length, five bytes, three of alignment
    int32_t length;
    std::memcpy(&length, bytes.data(), 4);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::memcmp(bytes.data() + 4, "abcde", 5), 0);

    NamedAssetHolder copy;
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy.asset, bytes, kNoTransferInstructionFlags));
    EXPECT_STREQ(copy.asset->GetName(), "abcde");
    EXPECT_NE(copy.asset->GetName(), source.asset->GetName()); // its own text

    // A type-tree-matching read from the same bytes, then from stored data without the field.
    NamedAssetHolder matched;
    {
        // The reader holds a pointer to the cache, so the cache is declared first and destroyed
        // last.
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
        matched.asset->TransferSafeRead(reader);
        reader.EndReading();
    }
    EXPECT_STREQ(matched.asset->GetName(), "abcde");

    Nameless nameless;
    TypeTree namelessTree;
    GenerateTypeTree(nameless, "NamedObject", namelessTree);
    dynamic_array<uint8_t> namelessBytes(kMemTempAlloc);
    WriteSerializedBytes(
        namelessBytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<Nameless*>(o)->Transfer(w); },
        &nameless);
    // A distinctive name is needed: with an empty one, a read that cleared the field would look
    // the same as one that left it alone.
    matched.asset->SetName("kept");
    {
        MemoryCacheReader cache(namelessBytes);
        SafeBinaryReader reader(0, kMemDefault, namelessTree.Root(), 0, (int32_t)namelessBytes.size(),
                                &cache);
        matched.asset->TransferSafeRead(reader);
        reader.EndReading();
    }
    EXPECT_STREQ(matched.asset->GetName(), "kept");
}
} // namespace
