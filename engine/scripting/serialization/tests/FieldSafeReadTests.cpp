// Type-tree generation for script fields, and reading by stored type tree, also into a changed class.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/serialization/FieldStepsInternal.h"
#include "engine/scripting/serialization/tests/FieldTestSupport.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SwapEndian.h"
#include "engine/serialize/TransferFlags.h"

namespace ftest
{
namespace
{
// The node at a path of names below the root ("a/Array/data").
TypeTreeIterator Find(const TypeTree& tree, const std::string& path)
{
    // Each pass cuts one name off the path and descends one level. "s/Array/data" is cut at
    // positions 1 and 7, giving s, Array and data.
    TypeTreeIterator node = tree.Root();
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t end = path.find('/', start);
        const std::string name =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        TypeTreeIterator child = node.FirstChild();
        while (!child.IsNull() && name != child.Name())
            child = child.Next();
        // A missing name ends the search with the null iterator, so callers must test IsNull
        // before using the node.
        if (child.IsNull())
            return child;
        node = child;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return node;
}

// The value cannot be -1, because -1 is itself an expected size in the table, used for nodes of
// variable length. INT32_MIN marks the rows whose size is not compared.
constexpr int32_t kAnySize = INT32_MIN;
struct NodeExpect
{
    const char* path;
    const char* type;
    int32_t byteSize;
    uint32_t metaFlagsSet; // bits that must be set
};

// E has to be named by the caller when the list mixes a pointer with nullptr, since the compiler
// cannot deduce one element type from such a list.
template <class E> rt::Array<E>* ManagedArrayOf(std::initializer_list<E> values)
{
    rt::Array<E>* array = rt::NewArray<E>((int32_t)values.size());
    int32_t i = 0;
    for (const E& v : values)
        (*array)[i++] = v;
    return array;
}

Bytes WriteWithTree(rt::Object* object, TypeTree& tree)
{
    // Tree and bytes come from the same object, so the tree describes exactly what is returned.
    // Generating with an object may change it: a null serializable-class field is filled with a
    // new instance.
    GenerateFieldTree(object, rt::ObjectGetClass(object), tree);
    return WriteFields(object);
}
} // namespace

TEST(FieldTypeTree, NodesOfEveryFieldKind)
{
    TypeTree tree;
    AllKinds* o = NewScript<AllKinds>();
    GenerateFieldTree(o, rt::ClassOf<AllKinds>(), tree);
    // A node with only fixed members has the sum of their sizes: tex is 4 + 8 = 12 and bo is two
    // vectors of 12, so 24. Once a string or array lies inside, the size is -1, as for nested,
    // which holds a string.
    const NodeExpect expected[] = {
        {"b", "UInt8", 1, 0x800 | 0x100 | 0x4000},
        {"c", "UInt16", 2, 0x800 | 0x2000000 | 0x4000},
        {"i8", "SInt8", 1, 0x4000},
        {"i16", "SInt16", 2, 0x4000},
        {"i32", "int", 4, 0x800},
        {"u32", "unsigned int", 4, 0x800},
        {"i64", "SInt64", 8, 0},
        {"u64", "UInt64", 8, 0},
        {"d", "double", 8, 0},
        {"s", "string", -1, 0},
        {"s/Array", "Array", -1, 0x1},
        {"s/Array/data", "char", 1, 0x1},
        {"e4", "int", 4, 0},
        {"e1", "UInt8", 1, 0x4000},
        {"v3", "Vector3f", 12, 0x200000},
        {"v3/z", "float", 4, 0},
        {"v2", "Vector2f", 8, 0x200000},
        {"q", "Quaternionf", 16, 0x200000},
        {"rc", "Rectf", 16, 0},
        {"rc/height", "float", 4, 0},
        {"m", "Matrix4x4f", 64, 0},
        {"m/e12", "float", 4, 0},
        {"bo", "AABB", 24, 0},
        {"bo/m_Extent", "Vector3f", 12, 0},
        {"col", "ColorRGBA", 16, 0},
        {"c32", "ColorRGBA", 4, 0},
        {"c32/rgba", "unsigned int", 4, 0x1},
        {"lm", "BitField", 4, 0},
        {"lm/m_Bits", "unsigned int", 4, 0x400001},
        {"curve", "AnimationCurve", -1, 0},
        {"grad", "GradientNEW", kAnySize, 0},
        {"grad/m_NumAlphaKeys", "UInt8", 1, 0},
        {"ro", "RectOffset", 16, 0},
        {"ro/m_Bottom", "int", 4, 0},
        {"tex", "PPtr<$Texture>", 12, 0},
        {"tex/m_FileID", "int", 4, 0},
        {"tex/m_PathID", "SInt64", 8, 0},
        {"nested", "Nested", -1, 0},
        {"nested/a", "int", 4, 0},
        {"ns", "NestedStruct", 8, 0},
        {"ai", "vector", -1, 0},
        {"ai/Array/size", "int", 4, 0},
        {"ai/Array/data", "int", 4, 0},
        {"ab", "vector", -1, 0x4000},
        {"ab/Array", "Array", -1, 0x4000},
        {"as16/Array/data", "SInt16", 2, 0},
        {"abool/Array/data", "UInt8", 1, 0x100},
        {"astr/Array/data", "string", -1, 0},
        {"astr/Array/data/Array/data", "char", 1, 0},
        {"atex/Array/data", "PPtr<$Texture>", 12, 0},
        {"anested", "Nested", -1, 0},
        {"anested/Array/data", "Generic Mono", -1, 0},
        {"anested/Array/data/s", "string", -1, 0},
        {"lstr", "vector", -1, 0},
        {"lstr/Array/data", "string", -1, 0},
    };
    for (const NodeExpect& e : expected)
    {
        // Every row fails at the same source lines, so the trace adds the path that tells which
        // row it was.
        SCOPED_TRACE(e.path);
        const TypeTreeIterator node = Find(tree, e.path);
        // This must be an ASSERT: the checks below dereference the node, which a missing path
        // would leave null.
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(node.Type(), e.type);
        if (e.byteSize != kAnySize)
        {
            EXPECT_EQ(node->m_ByteSize, e.byteSize);
        }
        EXPECT_EQ(node->m_MetaFlag & e.metaFlagsSet, e.metaFlagsSet);
    }
    // The table only proves that bits are set, and a row with 0 proves nothing about flags. Bits
    // that must be clear, such as the alignment bit of ai, therefore need their own checks here.
    EXPECT_EQ(Find(tree, "i8")->m_MetaFlag & 0x4000, 0x4000u);
    EXPECT_EQ(Find(tree, "ai")->m_MetaFlag & 0x4000, 0u);
    EXPECT_EQ(Find(tree, "as16/Array")->m_MetaFlag & 0x4000, 0u); // short arrays align once, after the vector
    EXPECT_EQ(Find(tree, "as16")->m_MetaFlag & 0x4000, 0x4000u);
    EXPECT_EQ(Find(tree, "rc")->m_Version, 2);
    EXPECT_EQ(Find(tree, "c32")->m_Version, 2);
    EXPECT_EQ(Find(tree, "lm")->m_Version, 2);
    // The generation filled the null serializable-class field.
    ASSERT_NE(o->nested, nullptr);
    EXPECT_EQ(o->nested->a, 42);
}

TEST(FieldSafeRead, EveryKindReadsBackByTree)
{
    AllKinds* source = NewScript<AllKinds>();
    source->i32 = 12;
    source->s = Str("text");
    source->v3 = {1, 2, 3};
    source->c32 = {1, 2, 3, 4};
    source->lm = {0x21};
    // The loop treats the matrix as 16 consecutive floats, with element i holding i. The later
    // check expects m21 to be 6, which is 1 * 4 + 2, so columns lie one after the other in memory.
    float* m = &source->m.m00;
    for (int i = 0; i < 16; ++i)
        m[i] = (float)i;
    source->ai = ManagedArrayOf<int32_t>({4, 5});
    source->astr = ManagedArrayOf<rt::String*>({Str("p"), nullptr});
    source->ab = ManagedArrayOf<uint8_t>({1, 2, 3});
    source->ro = rt::NewObject<RectOffsetW>();
    NativeOf<RectOffset>(source->ro) = {1, 2, 3, 4};
    Nested* n = rt::NewObject<Nested>();
    n->a = 3;
    source->anested = ManagedArrayOf<Nested*>({n, nullptr});
    // The 2 adds no elements: after the single Add the list is expected to read back with m_size
    // 1.
    source->li = rt::NewObject<rt::List<int32_t>>(2);
    source->li->Add(8);
    int32_t textureID = 0;
    source->tex = NewTexture(&textureID);
    source->atex = ManagedArrayOf<Texture*>({source->tex});
    TypeTree tree;
    const Bytes bytes = WriteWithTree(source, tree);

    AllKinds* o = NewScript<AllKinds>();
    SafeReadFields(tree, bytes, o);
    // Writing both objects again and comparing the bytes covers all serialized fields at once,
    // including those left at their defaults above. References are compared by pointer on the next
    // line.
    EXPECT_EQ(Hex(WriteFields(o)), Hex(WriteFields(source)));
    EXPECT_EQ(o->tex, source->tex);
    EXPECT_EQ(o->m.m21, 6.0f);

    // The same layout stored in the other byte order.
    Bytes swappedBytes;
    {
        // Re-encode every value of the stored tree in the other byte order by walking the leaf nodes.
        swappedBytes = bytes;
        // The walker follows the stored tree and reverses values in place, since data refers to
        // swappedBytes. position is the offset of the next unread byte and must advance exactly as
        // the writer did, padding included.
        struct Walker
        {
            Bytes& data;
            size_t position = 0;
            void Node(const TypeTreeIterator& node)
            {
                if (node->m_IsArray)
                {
                    int32_t count = 0;
                    // The count has to be read before Swap reverses it and moves on. Read
                    // afterwards, a count of 2 would appear as 0x02000000.
                    std::memcpy(&count, &data[position], 4);
                    Swap(4);
                    // The first child of an array node describes the size, the second the element.
                    // The same element node is walked once per stored element, because the tree
                    // holds it only once.
                    const TypeTreeIterator element = node.FirstChild().Next();
                    for (int32_t i = 0; i < count; ++i)
                        Node(element);
                }
                else if (node.FirstChild().IsNull())
                    Swap((size_t)node->m_ByteSize);
                else
                    for (TypeTreeIterator c = node.FirstChild(); !c.IsNull(); c = c.Next())
                        Node(c);
                // The padding comes after the node's whole content. The ab array with three bytes
                // takes 4 + 3 = 7, rounded up to 8. Rounding again for the enclosing vector node
                // changes nothing, as the offset is already aligned.
                if (node->m_MetaFlag & 0x4000)
                    position = (position + 3) & ~size_t(3);
            }
            void Swap(size_t size)
            {
                // Single bytes, such as characters, have no byte order and are only stepped over.
                if (size == 2 || size == 4 || size == 8)
                    std::reverse(&data[position], &data[position] + size);
                position += size;
            }
        } walker{swappedBytes};
        for (TypeTreeIterator c = tree.Root().FirstChild(); !c.IsNull(); c = c.Next())
            walker.Node(c);
        // Ending exactly at the buffer's size shows that tree and bytes agree. A walk that had
        // drifted would have reversed the wrong bytes and made the checks below meaningless.
        ASSERT_EQ(walker.position, bytes.size());
    }
    // The packed colour word keeps its stored byte order: store its bytes unswapped.
    AllKinds* swapped = NewScript<AllKinds>();
    SafeReadFields(tree, swappedBytes, swapped, TransferSwapBytes);
    EXPECT_EQ(swapped->i32, 12);
    EXPECT_EQ(Utf8(swapped->s), "text");
    EXPECT_EQ(swapped->v3.z, 3.0f);
    EXPECT_EQ(swapped->m.m21, 6.0f);
    EXPECT_EQ(swapped->lm.m_Mask, 0x21);
    // The source colour 1, 2, 3, 4 was reversed as one four-byte leaf to 4, 3, 2, 1, so r is 4 and
    // a is 1 even though the reader swaps other values.
    EXPECT_EQ(swapped->c32.r, 4); // the walker reversed the word: the reader keeps what is stored
    EXPECT_EQ(swapped->c32.a, 1);
    ASSERT_EQ(rt::ArrayGetLength(swapped->ai), 2);
    EXPECT_EQ((*swapped->ai)[1], 5);
    EXPECT_EQ(NativeOf<RectOffset>(swapped->ro).top, 3);
    EXPECT_EQ(swapped->li->m_size, 1);
    EXPECT_EQ((*swapped->li->m_items)[0], 8);
}

TEST(FieldSafeRead, ChangedClassReadsMatchingFields)
{
    objects_test::LogCapture log;
    LayoutV1* v1 = NewScript<LayoutV1>();
    v1->count = 7;
    v1->ratio = 2.5f;
    v1->gone = 1;
    v1->label = Str("hi");
    v1->oldName = 11;
    v1->single = 5;
    v1->values = ManagedArrayOf<int32_t>({1, 2, 3});
    v1->pos = {1, 2, 3};
    v1->flag = true;
    v1->small = -4;
    v1->floats = ManagedArrayOf<float>({1.5f, 2.5f, 3.5f});
    Nested* n = rt::NewObject<Nested>();
    n->a = 8;
    v1->items = ManagedArrayOf<Nested*>({n, nullptr});
    v1->typed = 3;
    TypeTree tree;
    const Bytes bytes = WriteWithTree(v1, tree);

    RegisterRenamedField("LayoutV2", "oldName", "newName");
    LayoutV2* v2 = NewScript<LayoutV2>();
    // These presets differ from both the stored values and the defaults, so the checks can tell a
    // field that was kept from one that was overwritten.
    v2->ratio = 99;
    v2->label = Str("old");
    v2->items = ManagedArrayOf<Nested*>({nullptr, nullptr});
    SafeReadFields(tree, bytes, v2);
    // The registration is not tied to one object or read, so it is undone right after the read,
    // before an ASSERT can leave the test early.
    ClearRenamedFields();

    EXPECT_EQ(v2->count, 7.0f); // "int" to "float"
    EXPECT_EQ(v2->ratio, 99);   // no conversion from "float" to an integer: kept
    EXPECT_EQ(Utf8(v2->label), "hi");
    EXPECT_EQ(v2->newName, 11);     // read under its former name
    ASSERT_NE(v2->single, nullptr); // a single value where an array is now: an empty array
    EXPECT_EQ(rt::ArrayGetLength(v2->single), 0);
    ASSERT_NE(v2->values, nullptr); // an array read into a list
    EXPECT_EQ(v2->values->m_size, 3);
    EXPECT_EQ((*v2->values->m_items)[2], 3);
    EXPECT_EQ(v2->added, 77); // absent: the constructor's value
    EXPECT_EQ(v2->pos.y, 2.0f);
    EXPECT_EQ(v2->flag, 1);                       // "UInt8" to "int"
    EXPECT_EQ(v2->small, -4);                     // "SInt16" to "int"
    ASSERT_EQ(rt::ArrayGetLength(v2->floats), 3); // float elements into int elements: zeros
    // The length comes from the stored array, but the elements are not converted: 1.5 gives 0, not
    // 1.
    EXPECT_EQ((*v2->floats)[0], 0);
    EXPECT_EQ((*v2->floats)[2], 0);
    ASSERT_EQ(rt::ArrayGetLength(v2->items), 2);
    EXPECT_EQ((*v2->items)[0]->a, 8);
    ASSERT_NE((*v2->items)[1], nullptr); // null slots receive new objects
    // The second item of v1 was null, yet it arrives as an object with the default 42, neither
    // null nor a copy of the first item's 8.
    EXPECT_EQ((*v2->items)[1]->a, 42);
    EXPECT_EQ(Utf8(v2->typed), "");     // nothing converts into "string": empty, not null
    ASSERT_NE(v2->absentList, nullptr); // an absent list field becomes an empty list
    EXPECT_EQ(v2->absentList->m_size, 0);
    EXPECT_EQ(v2->absentArray, nullptr); // an absent array field stays null
    ASSERT_NE(v2->absentNested, nullptr);
    EXPECT_EQ(v2->absentNested->a, 42);
}

TEST(FieldSafeRead, DamagedArraySizeDoesNotAllocate)
{
    objects_test::LogCapture log;
    LayoutV1* v1 = NewScript<LayoutV1>();
    v1->values = ManagedArrayOf<int32_t>({1, 2, 3});
    // One character occupies 8 bytes: a count of 4, the character and 3 bytes of padding. That is
    // the 8 in the offset below, which comes to 28; a label of more than four characters would
    // move it.
    v1->label = Str("x");
    TypeTree tree;
    Bytes bytes = WriteWithTree(v1, tree);
    // The "values" count follows count, ratio, gone, label (4 + 4 + 4 + 8), oldName and single.
    const size_t at = 4 + 4 + 4 + 8 + 4 + 4;
    int32_t stored = 0;
    std::memcpy(&stored, &bytes[at], 4);
    // Confirms that the offset really points at the count of three. Otherwise the overwrite would
    // damage some other field and the test would prove nothing about array sizes.
    ASSERT_EQ(stored, 3);
    // The value is still positive as a signed 32-bit number, so a check for negative counts alone
    // would not catch it. As four-byte elements it would ask for almost 8 GiB.
    const int32_t huge = 0x7FFFFFF0;
    std::memcpy(&bytes[at], &huge, 4);
    LayoutV1* read = NewScript<LayoutV1>();
    SafeReadFields(tree, bytes, read);
    ASSERT_NE(read->values, nullptr);
    // The impossible count gives an empty array, not null and not a partly filled one. The label,
    // stored ahead of the damaged count, still reads normally.
    EXPECT_EQ(rt::ArrayGetLength(read->values), 0);
    EXPECT_EQ(Utf8(read->label), "x");
}
} // namespace ftest
