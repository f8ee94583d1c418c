// The streamed kinds: the exact bytes written for every field kind, reading them back, reading data of
// the other byte order, and damaged counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/math/AnimationCurve.h"
#include "engine/core/math/Gradient.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/serialization/FieldStepsInternal.h"
#include "engine/scripting/serialization/tests/FieldTestSupport.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/SwapEndian.h"

namespace ftest
{
namespace
{
// Expected streams, built from the stored form's rules: little-endian values, 32-bit counts and
// lengths, zero bytes up to a multiple of 4 where the form aligns. `swap` builds the other byte order.
struct Expect
{
    Bytes bytes;
    bool swap = false;
    template <class T> Expect& Value(T v)
    {
        if (swap)
            SwapEndianBytes(v);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(p[i]);
        return *this;
    }
    Expect& Raw(std::initializer_list<uint8_t> raw)
    {
        for (uint8_t b : raw)
            bytes.push_back(b);
        return *this;
    }
    Expect& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    Expect& Text(const char* s)
    {
        const int32_t n = (int32_t)std::strlen(s);
        Value(n);
        for (int32_t i = 0; i < n; ++i)
            bytes.push_back((uint8_t)s[i]);
        return Align();
    }
    Expect& Floats(std::initializer_list<float> values)
    {
        for (float f : values)
            Value(f);
        return *this;
    }
    Expect& NullReference() { return Value(int32_t(0)).Value(int64_t(0)); }
    Expect& DefaultGradient()
    {
        Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        for (int i = 0; i < 24; ++i)
            bytes.push_back(0);
        for (int k = 0; k < 2; ++k)
        {
            Value(uint16_t(0)).Value(uint16_t(65535));
            for (int i = 0; i < 6; ++i)
                Value(uint16_t(0));
        }
        return Raw({2, 2}).Align();
    }
};

template <class E> rt::Array<E>* ArrayOf(std::initializer_list<E> values)
{
    rt::Array<E>* array = rt::NewArray<E>((int32_t)values.size());
    int32_t i = 0;
    for (const E& v : values)
        (*array)[i++] = v;
    return array;
}

// Every field kind with values whose bytes are easy to predict.
AllKinds* MakeAllKinds()
{
    AllKinds* o = NewScript<AllKinds>();
    o->b = true;
    o->c = u'Z';
    o->i8 = -2;
    o->u8 = 200;
    o->i16 = -3;
    o->u16 = 65000;
    o->i32 = -100000;
    o->u32 = 4000000000u;
    o->i64 = -5;
    o->u64 = 1ull << 40;
    o->f = 1.5f;
    o->d = -2.25;
    o->s = Str("abc");
    o->e4 = EnumI4::C;
    o->e1 = EnumU1::B;
    o->v3 = {1, 2, 3};
    o->v2 = {4, 5};
    o->v4 = {6, 7, 8, 9};
    o->rc = {10, 11, 12, 13};
    o->q = {0, 0, 0, 1};
    float* m = &o->m.m00;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r + 4 * c] = (float)(r * 4 + c + 1);
    o->bo = {{1, 2, 3}, {4, 5, 6}};
    o->col = {0.5f, 0.25f, 1.0f, 0.0f};
    o->c32 = {1, 2, 3, 4};
    o->lm = {0x101};
    o->curve = rt::NewObject<AnimationCurveW>();
    AnimationCurve::Keyframe key;
    key.time = 0.5f;
    key.value = 1.0f;
    key.inSlope = 0.0f;
    key.outSlope = 0.0f;
    NativeOf<AnimationCurve>(o->curve).AddKey(key);
    o->grad = nullptr;
    o->ro = rt::NewObject<RectOffsetW>();
    NativeOf<RectOffset>(o->ro) = {1, 2, 3, 4};
    o->tex = nullptr;
    o->nested = nullptr;
    o->ns = {7, 0.5f};
    o->ai = ArrayOf<int32_t>({1, 2, 3});
    o->ab = ArrayOf<uint8_t>({1, 2, 3});
    o->abool = ArrayOf<bool>({true, false});
    o->as16 = ArrayOf<int16_t>({-1});
    o->astr = ArrayOf<rt::String*>({Str("a"), nullptr});
    o->av3 = ArrayOf<Vector3>({{1, 2, 3}});
    o->am = nullptr;
    o->atex = ArrayOf<Texture*>({nullptr});
    RectOffsetW* offset = rt::NewObject<RectOffsetW>();
    NativeOf<RectOffset>(offset) = {5, 6, 7, 8};
    o->aro = ArrayOf<RectOffsetW*>({nullptr, offset});
    o->acurve = nullptr;
    o->agrad = ArrayOf<GradientW*>({nullptr});
    Nested* n = rt::NewObject<Nested>();
    n->a = 9;
    n->s = Str("x");
    o->anested = ArrayOf<Nested*>({nullptr, n});
    o->ans = ArrayOf<NestedStruct>({{1, 2.0f}});
    o->ae1 = ArrayOf<EnumU1>({EnumU1::B, EnumU1::A, EnumU1::B});
    o->li = rt::NewObject<rt::List<int32_t>>(8);
    o->li->Add(5);
    o->li->Add(6);
    o->li->Add(7);
    o->lstr = nullptr;
    o->lnested = nullptr;
    return o;
}

Bytes ExpectedAllKinds(bool swap)
{
    Expect e;
    e.swap = swap;
    e.Raw({1}).Align();
    e.Value(uint16_t(u'Z')).Align();
    e.Value(int8_t(-2)).Align();
    e.Value(uint8_t(200)).Align();
    e.Value(int16_t(-3)).Align();
    e.Value(uint16_t(65000)).Align();
    e.Value(int32_t(-100000)).Value(uint32_t(4000000000u)).Value(int64_t(-5)).Value(uint64_t(1ull << 40));
    e.Value(1.5f).Value(-2.25);
    e.Text("abc");
    e.Value(int32_t(2));
    e.Raw({1}).Align();
    e.Floats({1, 2, 3}).Floats({4, 5}).Floats({6, 7, 8, 9}).Floats({10, 11, 12, 13}).Floats({0, 0, 0, 1});
    for (int i = 1; i <= 16; ++i)
        e.Value((float)i); // row by row
    e.Floats({1, 2, 3, 4, 5, 6}).Floats({0.5f, 0.25f, 1.0f, 0.0f});
    e.Raw({1, 2, 3, 4});
    e.Value(int32_t(0x101));
    // curve: one key, then the wrap modes and rotation order as the curve holds them
    AnimationCurve reference;
    e.Value(int32_t(1)).Floats({0.5f, 1.0f, 0.0f, 0.0f});
    e.Value(int32_t(reference.GetPreInfinityInternal())).Value(int32_t(reference.GetPostInfinityInternal()));
    e.Value(int32_t(reference.GetRotationOrder()));
    e.DefaultGradient();                    // null field: the value a new wrapper holds
    e.Value(1).Value(2).Value(3).Value(4);  // ro
    e.NullReference();                      // tex
    e.Value(int32_t(42)).Value(int32_t(0)); // nested: a new object, its constructor's a, null string
    e.Value(int32_t(7)).Value(0.5f);        // ns
    e.Value(3).Value(1).Value(2).Value(3);  // ai
    e.Value(3).Raw({1, 2, 3}).Align();      // ab
    e.Value(2).Raw({1, 0}).Align();         // abool
    e.Value(1).Value(int16_t(-1)).Align();  // as16
    e.Value(2).Text("a").Text("");          // astr
    e.Value(1).Floats({1, 2, 3});           // av3
    e.Value(0);                             // am: null
    e.Value(1).NullReference();             // atex
    e.Value(2).Value(0).Value(0).Value(0).Value(0).Value(5).Value(6).Value(7).Value(8); // aro
    e.Value(0);                                                                         // acurve: null
    e.Value(1).DefaultGradient();                     // agrad: a null element is the default gradient
    e.Value(2).Value(42).Value(0).Value(9).Text("x"); // anested
    e.Value(1).Value(1).Value(2.0f);                  // ans
    e.Value(3).Raw({1, 0, 1}).Align();                // ae1
    e.Value(3).Value(5).Value(6).Value(7);            // li: the list's count, not its capacity
    e.Value(0);                                       // lstr: null
    e.Value(0);                                       // lnested: null
    return e.bytes;
}
} // namespace

TEST(FieldStream, AllKindsAreWrittenAsTheStoredForm)
{
    AllKinds* o = MakeAllKinds();
    const Bytes written = WriteFields(o);
    EXPECT_EQ(Hex(written), Hex(ExpectedAllKinds(false)));

    // Writing filled null serializable-class fields and slots, never arrays, lists or wrappers.
    ASSERT_NE(o->nested, nullptr);
    EXPECT_EQ(o->nested->a, 42);
    ASSERT_NE(rt::ArrayGetPointer(o->anested, 0), nullptr);
    EXPECT_EQ(o->grad, nullptr);
    EXPECT_EQ(o->am, nullptr);
    EXPECT_EQ(o->lstr, nullptr);
    EXPECT_EQ(rt::ArrayGetPointer(o->aro, 0), nullptr);
}

TEST(FieldStream, AllKindsReadBack)
{
    AllKinds* source = MakeAllKinds();
    const Bytes written = WriteFields(source);
    AllKinds* o = NewScript<AllKinds>();
    ASSERT_TRUE(ReadFields(written, o));

    EXPECT_EQ(o->b, true);
    EXPECT_EQ(o->c, u'Z');
    EXPECT_EQ(o->i8, -2);
    EXPECT_EQ(o->u8, 200);
    EXPECT_EQ(o->i16, -3);
    EXPECT_EQ(o->u16, 65000);
    EXPECT_EQ(o->i32, -100000);
    EXPECT_EQ(o->u32, 4000000000u);
    EXPECT_EQ(o->i64, -5);
    EXPECT_EQ(o->u64, 1ull << 40);
    EXPECT_EQ(o->f, 1.5f);
    EXPECT_EQ(o->d, -2.25);
    EXPECT_EQ(Utf8(o->s), "abc");
    EXPECT_EQ(o->e4, EnumI4::C);
    EXPECT_EQ(o->e1, EnumU1::B);
    EXPECT_EQ(0, std::memcmp(&o->m, &source->m, sizeof(Matrix4x4)));
    EXPECT_EQ(o->m.m10, 5.0f); // row 1, column 0
    EXPECT_EQ(o->m.m01, 2.0f);
    EXPECT_EQ(0, std::memcmp(&o->bo, &source->bo, sizeof(Bounds)));
    EXPECT_EQ(o->c32.r, 1);
    EXPECT_EQ(o->c32.a, 4);
    EXPECT_EQ(o->lm.m_Mask, 0x101);
    ASSERT_NE(o->curve, nullptr);
    EXPECT_EQ(NativeOf<AnimationCurve>(o->curve).GetKeyCount(), 1);
    ASSERT_NE(o->grad, nullptr);
    EXPECT_EQ(NativeOf<Gradient>(o->grad).numColorKeys, 2);
    ASSERT_NE(o->ro, nullptr);
    EXPECT_EQ(NativeOf<RectOffset>(o->ro).bottom, 4);
    EXPECT_EQ(o->tex, nullptr);
    ASSERT_NE(o->nested, nullptr);
    EXPECT_EQ(o->nested->a, 42);
    EXPECT_EQ(o->ns.x, 7);
    ASSERT_EQ(rt::ArrayGetLength(o->ai), 3);
    EXPECT_EQ((*o->ai)[2], 3);
    ASSERT_EQ(rt::ArrayGetLength(o->astr), 2);
    EXPECT_EQ(Utf8((*o->astr)[0]), "a");
    EXPECT_EQ(Utf8((*o->astr)[1]), ""); // an empty string, not null
    ASSERT_EQ(rt::ArrayGetLength(o->aro), 2);
    EXPECT_EQ(NativeOf<RectOffset>((*o->aro)[1]).left, 5);
    EXPECT_EQ(NativeOf<RectOffset>((*o->aro)[0]).left, 0);
    ASSERT_EQ(rt::ArrayGetLength(o->anested), 2);
    EXPECT_EQ((*o->anested)[1]->a, 9);
    EXPECT_EQ(Utf8((*o->anested)[1]->s), "x");
    ASSERT_EQ(rt::ArrayGetLength(o->ans), 1);
    EXPECT_EQ((*o->ans)[0].y, 2.0f);
    ASSERT_EQ(rt::ArrayGetLength(o->ae1), 3);
    EXPECT_EQ((*o->ae1)[0], EnumU1::B);
    ASSERT_NE(o->li, nullptr);
    EXPECT_EQ(o->li->m_size, 3);
    EXPECT_EQ((*o->li->m_items)[2], 7);
    // Null arrays and lists read with a count of 0 hold empty ones afterwards.
    ASSERT_NE(o->am, nullptr);
    EXPECT_EQ(rt::ArrayGetLength(o->am), 0);
    ASSERT_NE(o->lstr, nullptr);
    EXPECT_EQ(o->lstr->m_size, 0);
    ASSERT_NE(o->lnested, nullptr);

    // Writing the read object gives the same bytes.
    EXPECT_EQ(Hex(WriteFields(o)), Hex(written));
}

// Outside data can hold any byte where a bool is stored; the field and the array elements read 0 or 1,
// by the streamed and the type-tree reader alike.
TEST(FieldStream, StoredBoolBytesOtherThanOneReadAsTrue)
{
    Bytes bytes = ExpectedAllKinds(false);
    bytes[0] = 91; // b
    // abool: count 2, elements 1 and 0, then as16's count 1 and -1.
    const std::string hex = Hex(bytes);
    const size_t at = hex.find("02 00 00 00 01 00 00 00 01 00 00 00 FF FF");
    ASSERT_NE(at, std::string::npos);
    const size_t element = at / 3 + 4;
    bytes[element] = 0x5B;
    bytes[element + 1] = 0xFF;

    const auto byteOf = [](const bool& value) { return *reinterpret_cast<const uint8_t*>(&value); };
    AllKinds* streamed = NewScript<AllKinds>();
    ASSERT_TRUE(ReadFields(bytes, streamed));
    EXPECT_EQ(byteOf(streamed->b), 1);
    ASSERT_EQ(rt::ArrayGetLength(streamed->abool), 2);
    EXPECT_EQ(byteOf((*streamed->abool)[0]), 1);
    EXPECT_EQ(byteOf((*streamed->abool)[1]), 1);

    TypeTree tree;
    GenerateFieldTree(streamed, rt::ClassOf<AllKinds>(), tree);
    AllKinds* safe = NewScript<AllKinds>();
    SafeReadFields(tree, bytes, safe);
    EXPECT_EQ(byteOf(safe->b), 1);
    ASSERT_EQ(rt::ArrayGetLength(safe->abool), 2);
    EXPECT_EQ(byteOf((*safe->abool)[0]), 1);
    EXPECT_EQ(byteOf((*safe->abool)[1]), 1);
    EXPECT_EQ(safe->i32, -100000); // the fields after them are where they were
}

TEST(FieldStream, BigEndianDataIsRead)
{
    AllKinds* o = NewScript<AllKinds>();
    ASSERT_TRUE(ReadFieldsSwapped(ExpectedAllKinds(true), o));
    EXPECT_EQ(o->c, u'Z');
    EXPECT_EQ(o->i16, -3);
    EXPECT_EQ(o->i32, -100000);
    EXPECT_EQ(o->u64, 1ull << 40);
    EXPECT_EQ(o->d, -2.25);
    EXPECT_EQ(Utf8(o->s), "abc");
    EXPECT_EQ(o->v4.w, 9.0f);
    EXPECT_EQ(o->m.m10, 5.0f);
    EXPECT_EQ(o->c32.r, 1); // colour bytes keep their stored order
    EXPECT_EQ(o->c32.a, 4);
    EXPECT_EQ(NativeOf<RectOffset>(o->ro).top, 3);
    EXPECT_EQ(NativeOf<AnimationCurve>(o->curve).GetKeyCount(), 1);
    ASSERT_EQ(rt::ArrayGetLength(o->as16), 1);
    EXPECT_EQ((*o->as16)[0], -1);
    ASSERT_EQ(rt::ArrayGetLength(o->ai), 3);
    EXPECT_EQ((*o->ai)[1], 2);
    EXPECT_EQ(Utf8((*o->anested)[1]->s), "x");
    EXPECT_EQ(o->li->m_size, 3);
    EXPECT_EQ((*o->li->m_items)[0], 5);
}

// A byte array in blocks of a chosen size, not offered as one span: reads go block by block.
class SmallBlockReader : public CacheReaderBase
{
public:
    SmallBlockReader(const Bytes& data, size_t blockSize) : m_Data(data), m_BlockSize(blockSize) {}
    void ReadDirect(void* destination, size_t position, size_t size) override
    {
        std::memcpy(destination, m_Data.data() + position, size);
    }
    void AcquireBlock(size_t block, const uint8_t** begin, const uint8_t** end) override
    {
        const size_t start = block * m_BlockSize < m_Data.size() ? block * m_BlockSize : m_Data.size();
        const size_t stop = start + m_BlockSize < m_Data.size() ? start + m_BlockSize : m_Data.size();
        *begin = m_Data.data() + start;
        *end = m_Data.data() + stop;
    }
    void ReleaseBlock(size_t) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    const char* GetSourceName() const override { return "SmallBlocks"; }
    size_t GetLength() const override { return m_Data.size(); }

private:
    const Bytes& m_Data;
    size_t m_BlockSize;
};

Twenty* MakeTwenty()
{
    Twenty* o = NewScript<Twenty>();
    int32_t* ints[] = {&o->i0, &o->i1, &o->i2, &o->i3, &o->i4, &o->i5, &o->i6, &o->i7};
    for (int32_t i = 0; i < 8; ++i)
        *ints[i] = 100 + i;
    float* floats[] = {&o->f0, &o->f1, &o->f2, &o->f3, &o->f4, &o->f5};
    for (int32_t i = 0; i < 6; ++i)
        *floats[i] = 0.5f + (float)i;
    o->p0 = {1.0f, 2.0f, 3.0f};
    o->p1 = {4.0f, 5.0f, 6.0f};
    o->b0 = true;
    o->b1 = true;
    o->l0 = -7;
    o->d0 = 8.25;
    return o;
}

// Neighbouring fixed-size fields and neighbouring bools read alike whether their bytes lie in one block
// or are split across block ends, and data that ends inside them leaves exactly the fields it does not
// hold whole at zero.
TEST(FieldStream, NeighbouringValuesReadAcrossBlockEndsAndShortData)
{
    objects_test::LogCapture log;
    Twenty* source = MakeTwenty();
    const Bytes bytes = WriteFields(source);
    ASSERT_EQ(bytes.size(), 104u);
    FieldTransferPlanCache cache;

    // Each field: where it lies in the object, its size, and where its stored bytes end.
    struct Field
    {
        const char* name;
        size_t offset;
        size_t size;
        size_t end;
    };
    std::vector<Field> fields;
    const auto add = [&](const char* name, const void* member, size_t size, size_t end)
    {
        fields.push_back(
            {name, (size_t)(static_cast<const uint8_t*>(member) - reinterpret_cast<const uint8_t*>(source)),
             size, end});
    };
    const int32_t* ints[] = {&source->i0, &source->i1, &source->i2, &source->i3,
                             &source->i4, &source->i5, &source->i6, &source->i7};
    for (size_t i = 0; i < 8; ++i)
        add("i", ints[i], 4, 4 * (i + 1));
    const float* floats[] = {&source->f0, &source->f1, &source->f2, &source->f3, &source->f4, &source->f5};
    for (size_t i = 0; i < 6; ++i)
        add("f", floats[i], 4, 36 + 4 * i);
    add("p0", &source->p0, 12, 68);
    add("p1", &source->p1, 12, 80);
    add("b0", &source->b0, 1, 81);
    add("b1", &source->b1, 1, 85);
    add("l0", &source->l0, 8, 96);
    add("d0", &source->d0, 8, 104);

    struct Case
    {
        size_t blockSize; // 0: the whole data as one span
        size_t length;    // the bytes the read is given
    };
    const Case cases[] = {
        {0, 104}, {4, 104}, {8, 104}, {12, 104}, {20, 104}, {64, 104}, {256, 104}, {0, 0},
        {0, 2},   {0, 30},  {0, 56},  {0, 62},   {0, 79},   {0, 80},   {0, 100},   {0, 81},
        {0, 84},  {0, 85},  {8, 30},  {8, 79},   {8, 85},   {12, 62},  {64, 79},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("block size " + std::to_string(c.blockSize) + ", length " + std::to_string(c.length));
        Bytes data = bytes;
        data.resize_uninitialized(c.length);
        MemoryCacheReader whole(data);
        SmallBlockReader blocks(data, c.blockSize);
        CacheReaderBase* reader = c.blockSize == 0 ? static_cast<CacheReaderBase*>(&whole) : &blocks;
        for (FieldTransferPlanCache* plans : {static_cast<FieldTransferPlanCache*>(nullptr), &cache})
        {
            Twenty* read = NewScript<Twenty>();
            StreamedBinaryReader stream;
            stream.GetCachedReader().BeginReading(reader, 0, data.size());
            TransferScriptFields(stream, scripting_detail::O(read),
                                 scripting_detail::C(rt::ClassOf<Twenty>()), plans);
            EXPECT_EQ(stream.GetCachedReader().IsOutOfBounds(), c.length < bytes.size());
            stream.GetCachedReader().EndReading();
            const uint8_t zero[16] = {};
            for (const Field& field : fields)
            {
                SCOPED_TRACE(std::string(field.name) + " ending at " + std::to_string(field.end));
                const uint8_t* value = reinterpret_cast<const uint8_t*>(read) + field.offset;
                const uint8_t* expected =
                    field.end <= c.length ? reinterpret_cast<const uint8_t*>(source) + field.offset : zero;
                EXPECT_EQ(std::memcmp(value, expected, field.size), 0);
            }
        }
    }

    // Neighbouring bools read any stored byte other than 0 as 1, each past its own padding.
    Bytes damaged = bytes;
    damaged[80] = 0x5B;
    damaged[84] = 0xFF;
    Twenty* read = NewScript<Twenty>();
    ASSERT_TRUE(ReadFields(damaged, read, 0, &cache));
    EXPECT_EQ(*reinterpret_cast<const uint8_t*>(&read->b0), 1);
    EXPECT_EQ(*reinterpret_cast<const uint8_t*>(&read->b1), 1);
    EXPECT_EQ(read->l0, -7);
    EXPECT_EQ(read->d0, 8.25);
}

TEST(FieldStream, StringsAndShortValues)
{
    struct Case
    {
        const char16_t* text;
        int32_t length;
        const char* bytes;
    };
    const Case cases[] = {
        {u"abc", 3, "03 00 00 00 61 62 63 00"},
        {u"", 0, "00 00 00 00"},
        {u"abcd", 4, "04 00 00 00 61 62 63 64"},
        {u"ab\0cd", 5, "02 00 00 00 61 62 00 00"}, // cut at the zero character
        {u"\xDC00", 1, "03 00 00 00 ED B0 80 00"}, // a lone surrogate keeps its three-byte form
    };
    for (const Case& c : cases)
    {
        Nested* n = rt::NewObject<Nested>();
        n->a = 1;
        n->s = rt::StringNewUtf16(c.text, c.length);
        const Bytes bytes = WriteFields(n);
        EXPECT_EQ(Hex(bytes), std::string("01 00 00 00 ") + c.bytes);
    }
    Nested* n = rt::NewObject<Nested>();
    EXPECT_EQ(Hex(WriteFields(n)), "2A 00 00 00 00 00 00 00"); // null string: length 0

    // Stored text after a zero byte is consumed but dropped; the next field starts after the padding.
    Nested* read = rt::NewObject<Nested>();
    ASSERT_TRUE(ReadFields(MakeBytes({7, 0, 0, 0, 5, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 0, 0, 0}), read));
    EXPECT_EQ(read->a, 7);
    EXPECT_EQ(Utf8(read->s), "ab");
}

TEST(FieldStream, ArraysKeepTheirObjectWhenTheCountMatches)
{
    AllKinds* o = NewScript<AllKinds>();
    o->ab = ArrayOf<uint8_t>({9, 9, 9});
    rt::Array<uint8_t>* same = o->ab;
    o->li = rt::NewObject<rt::List<int32_t>>(8);
    for (int32_t v : {1, 2, 3})
        o->li->Add(v);
    rt::Array<int32_t>* items = o->li->m_items;
    AllKinds* source = MakeAllKinds();
    ASSERT_TRUE(ReadFields(WriteFields(source), o));
    EXPECT_EQ(o->ab, same);
    EXPECT_EQ((*o->ab)[0], 1);
    EXPECT_EQ(o->li->m_items, items); // capacity 8 kept
    EXPECT_EQ(o->li->m_size, 3);

    AllKinds* other = NewScript<AllKinds>();
    other->ab = ArrayOf<uint8_t>({9, 9});
    rt::Array<uint8_t>* shorter = other->ab;
    ASSERT_TRUE(ReadFields(WriteFields(source), other));
    EXPECT_NE(other->ab, shorter);
    EXPECT_EQ(rt::ArrayGetLength(other->ab), 3);
}

// A stored count larger than the bytes left fails the reader and reads as empty; nothing is allocated
// for it and the following fields read zeros.
TEST(FieldStream, DamagedCountsFailTheReaderWithoutAllocating)
{
    objects_test::LogCapture log;
    AllKinds* source = MakeAllKinds();
    Bytes bytes = WriteFields(source);
    Bytes expected = ExpectedAllKinds(false);
    ASSERT_EQ(bytes.size(), expected.size());

    // Find the "ai" count (3, then 1, 2, 3) and make it huge.
    size_t at = 0;
    for (size_t i = 0; i + 16 <= bytes.size(); ++i)
    {
        const int32_t run[4] = {3, 1, 2, 3};
        if (std::memcmp(&bytes[i], run, 16) == 0)
        {
            at = i;
            break;
        }
    }
    ASSERT_NE(at, 0u);
    for (int32_t huge : {0x7FFFFFFF, -1, 0x10000000})
    {
        Bytes damaged = bytes;
        std::memcpy(&damaged[at], &huge, 4);
        AllKinds* o = NewScript<AllKinds>();
        o->ab = ArrayOf<uint8_t>({4, 4, 4});
        EXPECT_FALSE(ReadFields(damaged, o));
        ASSERT_NE(o->ai, nullptr);
        EXPECT_EQ(rt::ArrayGetLength(o->ai), 0);
        EXPECT_EQ(rt::ArrayGetLength(o->ab), 0); // later fields read zeros
        EXPECT_EQ(o->i32, -100000);              // earlier fields are kept
    }

    // A string length beyond the data.
    Nested* n = rt::NewObject<Nested>();
    EXPECT_FALSE(ReadFields(MakeBytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}), n));
    EXPECT_EQ(n->a, 1);
    EXPECT_EQ(Utf8(n->s), "");
    EXPECT_GE(log.Count("is corrupted"), 4u);
}

TEST(FieldStream, StoredReferencesOfTheWrongClassReadAsNull)
{
    int32_t textureID = 0;
    int32_t fontID = 0;
    Texture* texture = NewTexture(&textureID);
    NewFont(&fontID);
    AllKinds* o = NewScript<AllKinds>();
    o->tex = texture;
    o->atex = ArrayOf<Texture*>({texture});
    const Bytes bytes = WriteFields(o);

    AllKinds* same = NewScript<AllKinds>();
    ASSERT_TRUE(ReadFields(bytes, same));
    EXPECT_EQ(same->tex, texture);
    EXPECT_EQ((*same->atex)[0], texture);

    // The same stream with the font's instance ID where the texture's was: a font is no texture.
    Bytes swapped = bytes;
    for (size_t i = 0; i + 4 <= swapped.size(); i += 4)
        if (std::memcmp(&swapped[i], &textureID, 4) == 0)
            std::memcpy(&swapped[i], &fontID, 4);
    AllKinds* wrong = NewScript<AllKinds>();
    wrong->tex = texture;
    ASSERT_TRUE(ReadFields(swapped, wrong));
    EXPECT_EQ(wrong->tex, nullptr);
    ASSERT_EQ(rt::ArrayGetLength(wrong->atex), 1);
    EXPECT_EQ((*wrong->atex)[0], nullptr);
}
} // namespace ftest

namespace ftest
{
// The fuzz target's starting corpus, a reader-selecting byte then writer output, equals the kept one
// (TORVO_SCRIPTFIELDS_CORPUS naming a folder writes it there instead).
TEST(FieldCorpus, KeptCorpusIsWhatTheWritersMake)
{
    auto save = [&](const char* name, uint8_t mode, const Bytes& bytes)
    {
        std::vector<uint8_t> entry(1, mode);
        entry.insert(entry.end(), bytes.begin(), bytes.end());
        KeepCorpusEntry("TORVO_SCRIPTFIELDS_CORPUS", KeptCorpusFolder(__FILE__, 4, "scriptfields"), name,
                        entry);
    };
    const Bytes all = WriteFields(MakeAllKinds());
    save("allkinds_stream", 0, all);
    save("allkinds_swapped", 1, ExpectedAllKinds(true));
    save("allkinds_tree", 2, all);
    save("allkinds_empty", 0, WriteFields(NewScript<AllKinds>()));
    save("cycle_stream", 0x10, WriteFields(NewScript<CycleRoot>()));
    save("cycle_tree", 0x12, WriteFields(NewScript<CycleRoot>()));
}
} // namespace ftest
