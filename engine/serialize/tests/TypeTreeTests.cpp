// Type trees generated from transfer functions: node names, types, sizes,
// flags, string references, byte offsets and iteration.
#include "SerializeTestSupport.h"
#include "TestRecords.h"

#include <cstring>

#include "engine/core/utilities/SharedConstantStrings.h"

namespace
{
// The dump, the name list and the iterator walks in the tests below spell out this record's fields
// one by one, so a field added, moved or renamed here must be changed there as well.
struct TreeRecord
{
    int32_t m_Int = 0;
    float m_Float = 0;
    bool m_Flag = false;
    EngineString m_Label;
    std::vector<Inner> m_Items;
    TestRef m_Ref;
    std::pair<int32_t, float> m_Pair;
    std::map<int32_t, EngineString> m_Map;
    dynamic_array<int32_t> m_Ints;

    DECLARE_SERIALIZE(TreeRecord)
};
template <class TransferFunction> void TreeRecord::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Int);
    TRANSFER(m_Float);
    TRANSFER(m_Flag);
    // Aligning straight after the bool puts 0x4000 on the m_Flag node and 0x8000 on the root.
    // Moved one line up or down, it would mark a different field and change the expected dump.
    transfer.Align();
    TRANSFER(m_Label);
    TRANSFER(m_Items);
    TRANSFER(m_Ref);
    TRANSFER(m_Pair);
    TRANSFER(m_Map);
    TRANSFER(m_Ints);
}

struct Empty
{
    DECLARE_SERIALIZE_NO_PPTR(Empty)
};
template <class TransferFunction> void Empty::Transfer(TransferFunction&) {}

// Two single bytes followed by an alignment: the node's size stays 1 + 1 = 2 and is not rounded up
// to 4.
struct Leaf
{
    uint8_t a = 0;
    uint8_t b = 0;
    DECLARE_SERIALIZE_NO_PPTR(Leaf)
};
template <class TransferFunction> void Leaf::Transfer(TransferFunction& transfer)
{
    TRANSFER(a);
    TRANSFER(b);
    transfer.Align();
}

// Sits between Leaf and Outer so that the mark left by Leaf's alignment has to climb more than one
// level to reach the root.
struct Middle
{
    int32_t before = 0;
    Leaf leaf;
    DECLARE_SERIALIZE_NO_PPTR(Middle)
};
template <class TransferFunction> void Middle::Transfer(TransferFunction& transfer)
{
    TRANSFER(before);
    TRANSFER(leaf);
}

// The field after the nested record shows that the alignment mark goes up to ancestors but not
// sideways to later siblings.
struct Outer
{
    Middle middle;
    int32_t after = 0;
    DECLARE_SERIALIZE_NO_PPTR(Outer)
};
template <class TransferFunction> void Outer::Transfer(TransferFunction& transfer)
{
    // The version belongs to the node being transferred, here the root; the nested Middle node
    // keeps the default of 1.
    transfer.SetVersion(3);
    TRANSFER(middle);
    // Called directly instead of through TRANSFER because a meta flag is passed along with the
    // name.
    transfer.Transfer(after, "after", 0x800);
}

// A reference field with flags, a typeless block and a streaming record.
struct Composite
{
    std::vector<TestRef> m_Children;
    dynamic_array<uint8_t> m_Blob;
    StreamingInfo m_StreamData;
    DECLARE_SERIALIZE(Composite)
};
template <class TransferFunction> void Composite::Transfer(TransferFunction& transfer)
{
    // The flags are given once, on the vector; the expected dump shows them again on each node
    // beneath it.
    transfer.Transfer(m_Children, "m_Children", 0x10041);
    // The size goes first and the bytes follow. The two calls together make a single m_Blob node
    // with a size child and a data child.
    uint32_t size = (uint32_t)m_Blob.size();
    transfer.TransferTypeless(&size, "m_Blob");
    transfer.TransferTypelessData(size, m_Blob.data());
    transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
}

// Byte distance from the start of the object to one of its members, taken from live addresses. It
// gives the tests an expected offset that does not come from the tree; the field must lie inside
// the object, or the result means nothing.
template <class T, class F> uint32_t FieldOffset(const T& object, const F& field)
{
    return (uint32_t)(reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&object));
}

// The class name becomes the type string of the root and is independent of T, which lets a test
// give one record two different root types or two records the same one.
template <class T> TypeTree MakeTree(T& value, const char* className)
{
    TypeTree tree;
    GenerateTypeTree(value, className, tree);
    return tree;
}
} // namespace

TEST(TypeTree, NewTreeHoldsOnlyTheDefaultRoot)
{
    TypeTree tree;
    // Fatal on failure, since the lines below read node 0 and would have nothing to look at in an
    // empty tree.
    ASSERT_EQ(1u, tree.GetNodeCount());
    const TypeTreeNode& root = tree.GetNode(0);
    EXPECT_EQ(1, root.m_Version);
    EXPECT_EQ(0, root.m_Depth);
    EXPECT_EQ(0, root.m_IsArray);
    EXPECT_EQ(0u, root.m_TypeRef);
    EXPECT_EQ(0u, root.m_NameRef);
    // Size and index are both -1 until a tree is generated; a generated class without fields has 0
    // in both, so the two states can be told apart.
    EXPECT_EQ(-1, root.m_ByteSize);
    EXPECT_EQ(-1, root.m_Index);
    EXPECT_EQ(0u, root.m_MetaFlag);
    EXPECT_EQ(0u, tree.GetStringBuffer().size());
    EXPECT_EQ(0u, tree.GetFieldOffsets().size());
}

TEST(TypeTree, RecordLayoutMatchesItsTransferFunction)
{
    TreeRecord record;
    const TypeTree tree = MakeTree(record, "TreeRecord");
    // Each line holds name, type, byte size and meta flags, indented by two spaces per level.
    // Fixed sizes add up: m_Pair is 4 + 4 = 8 and m_Ref is 4 + 8 = 12. A size of -1 spreads
    // upwards: the pair inside m_Map holds a string, so it is -1 although its first member has 4
    // bytes. An array is -1 even when its elements are fixed, as in m_Ints.
    const char* expected = "Base (TreeRecord) -1 0x8000\n"
                           "  m_Int (int) 4 0x0\n"
                           "  m_Float (float) 4 0x0\n"
                           "  m_Flag (bool) 1 0x4000\n"
                           "  m_Label (string) -1 0x8000\n"
                           "    Array (Array) -1 0x4001 array\n"
                           "      size (int) 4 0x1\n"
                           "      data (char) 1 0x1\n"
                           "  m_Items (vector) -1 0x8000\n"
                           "    Array (Array) -1 0x8000 array\n"
                           "      size (int) 4 0x0\n"
                           "      data (Inner) -1 0x8000\n"
                           "        a (int) 4 0x0\n"
                           "        b (float) 4 0x0\n"
                           "        name (string) -1 0x8000\n"
                           "          Array (Array) -1 0x4001 array\n"
                           "            size (int) 4 0x1\n"
                           "            data (char) 1 0x1\n"
                           "  m_Ref (PPtr<Object>) 12 0x0\n"
                           "    m_FileID (int) 4 0x1\n"
                           "    m_PathID (SInt64) 8 0x1\n"
                           "  m_Pair (pair) 8 0x0\n"
                           "    first (int) 4 0x0\n"
                           "    second (float) 4 0x0\n"
                           "  m_Map (map) -1 0x8000\n"
                           "    Array (Array) -1 0x8000 array\n"
                           "      size (int) 4 0x0\n"
                           "      data (pair) -1 0x8000\n"
                           "        first (int) 4 0x0\n"
                           "        second (string) -1 0x8000\n"
                           "          Array (Array) -1 0x4001 array\n"
                           "            size (int) 4 0x1\n"
                           "            data (char) 1 0x1\n"
                           "  m_Ints (vector) -1 0x0\n"
                           "    Array (Array) -1 0x0 array\n"
                           "      size (int) 4 0x0\n"
                           "      data (int) 4 0x0\n";
    EXPECT_EQ(expected, DumpTypeTree(tree.Root()));
    // Field numbers follow creation order.
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
        EXPECT_EQ((int32_t)i, tree.GetNode(i).m_Index);
    // Depth-first: every node's depth is at most its predecessor's + 1.
    for (uint32_t i = 1; i < tree.GetNodeCount(); ++i)
        EXPECT_LE(tree.GetNode(i).m_Depth, tree.GetNode(i - 1).m_Depth + 1);
}

TEST(TypeTree, ClassWithoutFieldsIsOneBaseNodeOfSizeZero)
{
    Empty empty;
    const TypeTree tree = MakeTree(empty, "Behaviour");
    ASSERT_EQ(1u, tree.GetNodeCount());
    EXPECT_STREQ("Base", tree.Root().Name());
    EXPECT_STREQ("Behaviour", tree.Root().Type());
    // The sum over no fields is 0, not the -1 of variable size, and the root takes the first field
    // number.
    EXPECT_EQ(0, tree.GetNode(0).m_ByteSize);
    EXPECT_EQ(0, tree.GetNode(0).m_Index);
}

// Sizes from the inside out: leaf 1 + 1 = 2, middle 4 + 2 = 6, root 6 + 4 = 10. Only b, the last
// field before the Align call, carries 0x4000; leaf, middle and the root carry 0x8000, while
// before and after stay unmarked.
TEST(TypeTree, AlignMarksLastFieldAndEveryAncestor)
{
    Outer outer;
    const TypeTree tree = MakeTree(outer, "Outer");
    // Alignment leaves the sizes as they add up; 0x8000 tells readers the
    // stride is not fixed.
    EXPECT_EQ("Base (Outer) 10 0x8000\n"
              "  middle (Middle) 6 0x8000\n"
              "    before (int) 4 0x0\n"
              "    leaf (Leaf) 2 0x8000\n"
              "      a (UInt8) 1 0x0\n"
              "      b (UInt8) 1 0x4000\n"
              "  after (int) 4 0x800\n",
              DumpTypeTree(tree.Root()));
    EXPECT_EQ(3, tree.GetNode(0).m_Version);
    EXPECT_EQ(1, tree.GetNode(1).m_Version);
}

TEST(TypeTree, FixedSizesAddUpWithoutAlignment)
{
    // Sizes stay fixed while nothing is aligned: a plain pair of basics.
    std::pair<int32_t, int64_t> pair;
    struct Holder
    {
        std::pair<int32_t, int64_t>* p;
        static const char* GetTypeString() { return "Holder"; }
        static constexpr bool MightContainPPtr() { return false; }
    };
    TypeTree tree;
    // The writer is driven by hand here: BeginTransfer opens the root, Transfer adds a child to
    // it, and the sizes are read only after EndTransfer has closed the root.
    TypeTreeWriter writer(tree);
    writer.BeginTransfer("Base", "Holder", nullptr, 0);
    writer.Transfer(pair, "p");
    writer.EndTransfer();
    // 4 + 8 = 12 is the serialized size. In memory the same pair is commonly padded to 16, so
    // sizeof must not be used as the expected value.
    EXPECT_EQ(12, tree.GetNode(0).m_ByteSize);
    EXPECT_EQ(12, tree.GetNode(1).m_ByteSize);
    (void)sizeof(Holder);
}

// Flags passed to a field are merged into its descendants: the file and path ids, 0x1 elsewhere,
// become 0x10041 under m_Children. The alignment mark is not handed down: a string's Array has
// 0x4001 while its size and data have just 0x1. m_Blob and m_StreamData come after the flagged
// field and start again without its flags.
TEST(TypeTree, MetaFlagsAreInheritedByChildren)
{
    Composite composite;
    const TypeTree tree = MakeTree(composite, "Composite");
    EXPECT_EQ("Base (Composite) -1 0x8000\n"
              "  m_Children (vector) -1 0x10041\n"
              "    Array (Array) -1 0x10041 array\n"
              "      size (int) 4 0x10041\n"
              "      data (PPtr<Object>) 12 0x10041\n"
              "        m_FileID (int) 4 0x10041\n"
              "        m_PathID (SInt64) 8 0x10041\n"
              "  m_Blob (TypelessData) -1 0x4000 array\n"
              "    size (int) 4 0x0\n"
              "    data (UInt8) 1 0x0\n"
              "  m_StreamData (StreamingInfo) -1 0x8000\n"
              "    offset (unsigned int) 4 0x0\n"
              "    size (unsigned int) 4 0x0\n"
              "    path (string) -1 0x8000\n"
              "      Array (Array) -1 0x4001 array\n"
              "        size (int) 4 0x1\n"
              "        data (char) 1 0x1\n",
              DumpTypeTree(tree.Root()));
}

TEST(TypeTree, CommonStringsUseTheSharedTableAndNewStringsAreStoredOnce)
{
    TypeTree tree;
    // The result is an offset plus a marker bit. With the bit set it counts from the start of the
    // shared table, without it from the start of this tree's own buffer, which is why the buffer
    // stays empty here.
    const uint32_t base = tree.AddString("Base");
    EXPECT_EQ(55u | kTypeTreeCommonStringBit, base);
    EXPECT_EQ(0u, tree.GetStringBuffer().size());
    // A pointer into the table itself is taken as found.
    EXPECT_EQ(49u | kTypeTreeCommonStringBit, tree.AddString(CommonStringBuffer + 49));
    EXPECT_EQ(1042u | kTypeTreeCommonStringBit, tree.AddString(""));

    // Own strings are stored back to back with their terminators: "m_Custom" takes 8 + 1 = 9
    // bytes, so "m_Other" starts at 9, and its 7 + 1 bytes bring the buffer to 17.
    const uint32_t first = tree.AddString("m_Custom");
    const uint32_t second = tree.AddString("m_Other");
    EXPECT_EQ(0u, first);
    EXPECT_EQ(9u, second);
    // Asking again must find the stored copy; a second copy would return a new offset and push the
    // buffer past 17 bytes.
    EXPECT_EQ(first, tree.AddString("m_Custom"));
    EXPECT_EQ(second, tree.AddString("m_Other"));
    EXPECT_EQ(17u, tree.GetStringBuffer().size());
    // GetString takes either kind of reference and picks the table or the buffer by the marker
    // bit.
    EXPECT_STREQ("m_Other", tree.GetString(second));
    EXPECT_STREQ("Base", tree.GetString(base));

    // The same answers without the start-up index (scan of the table).
    const bool hadIndex = GetCommonStringIndex() != nullptr;
    // When the index was absent, the calls above were answered without it and those below use it,
    // so equal offsets show that both ways of lookup agree.
    if (!hadIndex)
        CreateCommonStringIndex();
    TypeTree indexed;
    EXPECT_EQ(base, indexed.AddString("Base"));
    EXPECT_EQ(840u | kTypeTreeCommonStringBit, indexed.AddString("string"));
    // The index is shared by the whole process, so it is taken down only if this test built it;
    // other tests find the state they had before.
    if (!hadIndex)
        DestroyCommonStringIndex();
}

TEST(TypeTree, RecordTreeStoresEachNewNameOnce)
{
    TreeRecord record;
    const TypeTree tree = MakeTree(record, "TreeRecord");
    // Only the names outside the common table are in the buffer, once each.
    const dynamic_array<char>& buffer = tree.GetStringBuffer();
    std::vector<std::string> names;
    // The buffer is a run of terminated strings, so each step skips the text and its terminator.
    // The loop relies on the last string being terminated too.
    for (size_t offset = 0; offset < buffer.size(); offset += std::strlen(buffer.data() + offset) + 1)
        names.push_back(buffer.data() + offset);
    // The order is that of first use while the tree is built: the root's type, then each field,
    // with "Inner" and its members right after "m_Items". Names such as "int", "Array", "size" and
    // "data" are missing because the shared table has them.
    const std::vector<std::string> expected = {
        "TreeRecord", "m_Int", "m_Float", "m_Flag",   "m_Label",  "m_Items", "Inner", "a",
        "b",          "name",  "m_Ref",   "m_FileID", "m_PathID", "m_Pair",  "m_Map", "m_Ints"};
    EXPECT_EQ(expected, names);
    // The root's name and the common type names carry bit 31.
    EXPECT_EQ(55u | kTypeTreeCommonStringBit, tree.GetNode(0).m_NameRef);
    // Offset 0 without the marker bit is a real reference here: "TreeRecord" is the first string
    // in the buffer. The untouched root of a new tree has the same value with no string behind it.
    EXPECT_EQ(0u, tree.GetNode(0).m_TypeRef);
}

TEST(TypeTree, ByteOffsetsAreRecordedOnlyInsideTheRanges)
{
    TreeRecord record;
    const TypeTree tree = MakeTree(record, "TreeRecord");
    const TypeTreeIterator root = tree.Root();
    // The root stands for the object itself, so its offset is 0 and not the "no offset" value.
    EXPECT_EQ(0u, root.GetByteOffset());
    TypeTreeIterator field = root.FirstChild();
    EXPECT_STREQ("m_Int", field.Name());
    EXPECT_EQ(FieldOffset(record, record.m_Int), field.GetByteOffset());
    field = field.Next();
    EXPECT_EQ(FieldOffset(record, record.m_Float), field.GetByteOffset());
    // The array and its elements are not fields of the object.
    TypeTreeIterator items = field.Next().Next().Next();
    // Three steps on from m_Float: over m_Flag and m_Label to m_Items.
    EXPECT_STREQ("m_Items", items.Name());
    // The vector is a member and has an offset, but what it holds is kept in storage of its own
    // outside the object.
    EXPECT_EQ(FieldOffset(record, record.m_Items), items.GetByteOffset());
    EXPECT_EQ(kTypeTreeNoByteOffset, items.FirstChild().GetByteOffset());
    EXPECT_EQ(kTypeTreeNoByteOffset, items.FirstChild().FirstChild().Next().GetByteOffset());
    // Past the offsets array's end.
    EXPECT_EQ(kTypeTreeNoByteOffset, TypeTreeIterator(&tree, 100000).GetByteOffset());

    // A second range (a script instance's fields) records offsets OR 0x80000000.
    struct ScriptFields
    {
        int32_t x = 0;
        int32_t y = 0;
    } script;
    TypeTree second;
    TypeTreeWriter writer(second);
    // Both ranges are set before the transfer starts, because a field's offset comes from
    // comparing its address with them while its node is made.
    writer.SetObjectRange(&record, sizeof(record));
    writer.SetSecondRange(&script, sizeof(script));
    writer.BeginTransfer("Base", "MonoBehaviour", &record, 0);
    writer.Transfer(record.m_Int, "m_Int");
    writer.Transfer(script.y, "y");
    // A local variable lies in neither range, so its node is created as usual but gets no offset.
    int32_t outside = 0;
    writer.Transfer(outside, "outside");
    writer.EndTransfer();
    // Node 0 is the root, so the three transferred fields are nodes 1 to 3. Node 2 is y, 4 bytes
    // into the script fields, hence 4 with the top bit set.
    EXPECT_EQ(FieldOffset(record, record.m_Int), second.GetByteOffset(1));
    EXPECT_EQ(4u | 0x80000000u, second.GetByteOffset(2));
    EXPECT_EQ(kTypeTreeNoByteOffset, second.GetByteOffset(3));
}

TEST(TypeTree, IteratorWalksThePreOrderArray)
{
    TreeRecord record;
    const TypeTree tree = MakeTree(record, "TreeRecord");
    const TypeTreeIterator root = tree.Root();
    // The root has neither parent nor sibling; both steps give a null iterator, which is what ends
    // the loop below.
    EXPECT_TRUE(root.Father().IsNull());
    EXPECT_TRUE(root.Next().IsNull());

    std::vector<std::string> children;
    // Next goes to the following sibling and skips whatever lies beneath the current node, so the
    // nested nodes of m_Label, m_Items and the others do not show up in the list.
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        children.push_back(it.Name());
    EXPECT_EQ((std::vector<std::string>{"m_Int", "m_Float", "m_Flag", "m_Label", "m_Items", "m_Ref", "m_Pair",
                                        "m_Map", "m_Ints"}),
              children);

    // Last moves along the siblings to the final one, and called on that one it stays where it is.
    const TypeTreeIterator last = root.FirstChild().Last();
    EXPECT_STREQ("m_Ints", last.Name());
    EXPECT_EQ(last, last.Last());
    // Down from m_Ints to Array, down to size, then across to data. This is the final node of the
    // whole tree, so FirstChild and Next must also stop at the end of the node array.
    const TypeTreeIterator data = last.FirstChild().FirstChild().Next();
    EXPECT_STREQ("data", data.Name());
    EXPECT_TRUE(data.FirstChild().IsNull());
    EXPECT_TRUE(data.Next().IsNull());
    EXPECT_EQ(last.FirstChild(), data.Father());
    // Up again by the same path: data, Array, m_Ints, root.
    EXPECT_EQ(root, data.Father().Father().Father());

    // A leaf followed by a shallower node: Next is the end.
    const TypeTreeIterator labelChar =
        root.FirstChild().Next().Next().Next().FirstChild().FirstChild().Next();
    // The node stored right after this one is m_Items at depth 1, while this leaf is at depth 3.
    // Next therefore has to look at depths and must not simply take the following entry.
    EXPECT_STREQ("data", labelChar.Name());
    EXPECT_TRUE(labelChar.Next().IsNull());
}

TEST(TypeTree, EqualityComparesStructureNotOffsets)
{
    TreeRecord a;
    TreeRecord b;
    const TypeTree ta = MakeTree(a, "TreeRecord");
    const TypeTree tb = MakeTree(b, "TreeRecord");
    EXPECT_TRUE(IsTypeTreeEqual(ta, tb));
    // The fields are the same and only the root's type string differs, which is enough to make the
    // trees unequal.
    const TypeTree other = MakeTree(a, "OtherName");
    EXPECT_FALSE(IsTypeTreeEqual(ta, other));
    Outer outer;
    // The reverse case: the root's type string is the same and the fields differ.
    EXPECT_FALSE(IsTypeTreeEqual(ta, MakeTree(outer, "TreeRecord")));
    // Subtrees compare on their own.
    EXPECT_TRUE(IsTypeTreeEqual(ta.Root().FirstChild().Next().Next().Next(),
                                tb.Root().FirstChild().Next().Next().Next()));
}

// The offsets are checked one by one, so swapping two fields or widening one fails here even if
// the total size happens to stay the same.
TEST(TypeTree, NodeLayoutIsTheStoredLayout)
{
    EXPECT_EQ(0u, offsetof(TypeTreeNode, m_Version));
    EXPECT_EQ(2u, offsetof(TypeTreeNode, m_Depth));
    EXPECT_EQ(3u, offsetof(TypeTreeNode, m_IsArray));
    EXPECT_EQ(4u, offsetof(TypeTreeNode, m_TypeRef));
    EXPECT_EQ(8u, offsetof(TypeTreeNode, m_NameRef));
    EXPECT_EQ(12u, offsetof(TypeTreeNode, m_ByteSize));
    EXPECT_EQ(16u, offsetof(TypeTreeNode, m_Index));
    EXPECT_EQ(20u, offsetof(TypeTreeNode, m_MetaFlag));
}
