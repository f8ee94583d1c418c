/*
 * Checks a gradient of up to eight colour keys in three roles: its defaults, its packed form for
 * evaluation, and its stored record. Colour and alpha share the key slots but have separate times
 * and counts, so many checks use inputs where the two disagree. The serialization tests fill a
 * gradient with distinct values, write it to bytes through the round-trip helpers and read it back
 * directly, byte-swapped, or matched against a type tree. A last test runs a reference remapper
 * over a gradient and a curve and expects no change.
 */
#include "engine/core/math/Gradient.h"

#include <gtest/gtest.h>

#include <cstring>

#include "SerializeRoundTrip.h"
#include "engine/core/math/AnimationCurve.h"
#include "engine/serialize/PPtrRemapper.h"

namespace
{
// Gives each stored byte a recognisable value. The colour bytes run from 1 to 32 across the eight
// keys, and each time has a different high and low byte, so a shifted field or a missed byte swap
// shows up. The unequal counts 5 and 7 reveal a mix-up of the two.
Gradient MakeDistinct()
{
    Gradient g;
    for (int i = 0; i < 8; ++i)
    {
        g.keys[i] = ColorRGBA32((uint8_t)(4 * i + 1), (uint8_t)(4 * i + 2), (uint8_t)(4 * i + 3),
                                (uint8_t)(4 * i + 4));
        g.colorTimes[i] = (uint16_t)(0x0100 * i + 0x10);
        g.alphaTimes[i] = (uint16_t)(0x0100 * i + 0x20);
    }
    g.numColorKeys = 5;
    g.numAlphaKeys = 7;
    return g;
}

// A stored gradient of an older layout without the alpha-key times.
struct NoAlphaTimes
{
    Gradient g;
    // Uses the same type name as the real gradient, so the tree built from this struct can be read
    // into a Gradient.
    static const char* GetTypeString() { return "GradientNEW"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // These names have to match those of the gradient's own fields, since the tree read pairs
        // stored fields with members by name.
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kTimes[8] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                              "ctime4", "ctime5", "ctime6", "ctime7"};
        for (int i = 0; i < 8; ++i)
        {
            gradient_detail::ColorKeyProxy key{g.keys[i]};
            transfer.Transfer(key, kKeys[i]);
        }
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(g.colorTimes[i], kTimes[i]);
        // The counts follow the colour times directly, where the full record has eight alpha times
        // in between. Reading these bytes by position would therefore misplace them; only the tree
        // tells where they are.
        transfer.Transfer(g.numColorKeys, "m_NumColorKeys");
        transfer.Transfer(g.numAlphaKeys, "m_NumAlphaKeys");
        transfer.Align();
    }
};
} // namespace

TEST(Gradient, DefaultIsTwoWhiteOpaqueKeys)
{
    Gradient g;
    EXPECT_EQ(0xFFFFFFFFu, g.keys[0].AsUInt32());
    EXPECT_EQ(0xFFFFFFFFu, g.keys[1].AsUInt32());
    // The six unused slots must be zero as well, because all eight keys are written to the record
    // whatever the counts say.
    for (int i = 2; i < 8; ++i)
    {
        EXPECT_EQ(0u, g.keys[i].AsUInt32());
        EXPECT_EQ(0, g.colorTimes[i]);
        EXPECT_EQ(0, g.alphaTimes[i]);
    }
    EXPECT_EQ(0, g.colorTimes[0]);
    EXPECT_EQ(65535, g.colorTimes[1]);
    EXPECT_EQ(65535, g.alphaTimes[1]);
    EXPECT_EQ(2, g.numColorKeys);
    EXPECT_EQ(2, g.numAlphaKeys);
}

TEST(Gradient, PackDefault)
{
    PackedGradient p;
    Gradient().Pack(p);
    ASSERT_EQ(2u, p.count);
    EXPECT_EQ(0u, p.times[0]);
    EXPECT_EQ(65535u, p.times[1]);
    EXPECT_EQ(0xFFFFFFFFu, p.colors[0]);
    EXPECT_EQ(0xFFFFFFFFu, p.colors[1]);
    // The reciprocal is 0x1000000 divided by the distance to the previous time, truncated, plus 1:
    // 16777216 / 65535 gives 256, hence 257.
    EXPECT_EQ(257u, p.reciprocals[1]);
}

TEST(Gradient, PackBlendsColourAndAlphaInFixedPoint)
{
    Gradient g;
    // Slot i supplies its r, g, b at colorTimes[i] and its alpha at alphaTimes[i]. Key 1 is thus
    // blue at 65535 but has alpha 128 at 16384, and key 2 only contributes its alpha of 0, since
    // there are two colour keys.
    g.keys[0] = ColorRGBA32(255, 0, 0, 255);
    g.keys[1] = ColorRGBA32(0, 0, 255, 128);
    g.keys[2] = ColorRGBA32(0, 0, 0, 0);
    g.colorTimes[0] = 0;
    g.colorTimes[1] = 65535;
    g.numColorKeys = 2;
    // Alpha times out of order and one shared with a colour time.
    g.alphaTimes[0] = 0;
    g.alphaTimes[1] = 16384;
    g.alphaTimes[2] = 65535;
    g.numAlphaKeys = 3;
    PackedGradient p;
    g.Pack(p);
    ASSERT_EQ(3u, p.count);
    // The packed times are the union of both lists; 0 and 65535 occur in each and appear once.
    const uint32_t times[] = {0, 16384, 65535};
    // At 16384 (an 8-bit fraction of 64): r 255 -> 191, b 0 -> 63, alpha at its key 128.
    const uint32_t colors[] = {0xFF0000FFu, 0x803F00BFu, 0x00FF0000u};
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_EQ(times[j], p.times[j]) << j;
        EXPECT_EQ(colors[j], p.colors[j]) << std::hex << p.colors[j];
    }
    // The distances are 16384 and 49151: 16777216 / 16384 + 1 is 1025, and 16777216 / 49151
    // truncates to 341, plus 1 is 342.
    EXPECT_EQ(1025u, p.reciprocals[1]);
    EXPECT_EQ(342u, p.reciprocals[2]);
}

TEST(Gradient, PackRemovesDuplicatesAndSorts)
{
    Gradient g;
    // The seven times hold a repeat within the colour list, values shared by both lists, and a
    // smallest value that comes last. Four distinct times must remain, in ascending order.
    g.colorTimes[0] = 40000;
    g.colorTimes[1] = 10000;
    g.colorTimes[2] = 40000;
    g.numColorKeys = 3;
    g.alphaTimes[0] = 10000;
    g.alphaTimes[1] = 20000;
    g.alphaTimes[2] = 40000;
    g.alphaTimes[3] = 5;
    g.numAlphaKeys = 4;
    PackedGradient p;
    g.Pack(p);
    ASSERT_EQ(4u, p.count);
    const uint32_t expected[] = {5, 10000, 20000, 40000};
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(expected[j], p.times[j]);
    // The first gap runs from 5 to 10000, which is 9995 and gives 1679.
    EXPECT_EQ(0x1000000u / 9995 + 1, p.reciprocals[1]);
}

TEST(Gradient, StreamRecordIs68BytesInStoredOrder)
{
    Gradient g = MakeDistinct();
    const std::vector<uint8_t> bytes = roundtrip::Write(g);
    // 32 colour bytes, 16 for the colour times, 16 for the alpha times, two one-byte counts and
    // two bytes of padding make 68.
    ASSERT_EQ(68u, bytes.size());
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(i + 1, bytes[(size_t)i]) << i; // colour bytes r, g, b, a as stored
    // Times are stored low byte first: 0x0010 becomes 10 00 and 0x0110 becomes 10 01. The alpha
    // times start at byte 48, after eight two-byte colour times.
    EXPECT_EQ(0x10, bytes[32]);
    EXPECT_EQ(0x00, bytes[33]);
    EXPECT_EQ(0x10, bytes[34]);
    EXPECT_EQ(0x01, bytes[35]);
    EXPECT_EQ(0x20, bytes[48]);
    EXPECT_EQ(5, bytes[64]);
    EXPECT_EQ(7, bytes[65]);
    // The padding must be zero, so that equal gradients give equal bytes.
    EXPECT_EQ(0, bytes[66]);
    EXPECT_EQ(0, bytes[67]);

    Gradient read;
    EXPECT_EQ(68u, roundtrip::Read<StreamedBinaryReader>(bytes, read));
    EXPECT_EQ(0, std::memcmp(&g, &read, sizeof(Gradient)));

    // The other byte order: the times are reversed, the colour bytes are kept.
    Gradient swapped;
    EXPECT_EQ(68u, roundtrip::Read<StreamedBinaryReaderSwapped>(bytes, swapped));
    EXPECT_EQ(g.keys[3].AsUInt32(), swapped.keys[3].AsUInt32());
    // 0x0010 is read as 0x1000, and the last alpha time 0x0720 as 0x2007. The counts are single
    // bytes, so no swap affects them.
    EXPECT_EQ(0x1000, swapped.colorTimes[0]);
    EXPECT_EQ(0x1001, swapped.colorTimes[1]);
    EXPECT_EQ(0x2007, swapped.alphaTimes[7]);
    EXPECT_EQ(5, swapped.numColorKeys);
}

TEST(Gradient, ReadRepairsTooFewKeysIndependently)
{
    Gradient g = MakeDistinct();
    // Both counts are below the minimum of two. The read raises each to 2, puts the first two
    // times at 0 and 65535, and copies key 0 into key 1, which gives a constant gradient.
    g.numColorKeys = 0;
    g.numAlphaKeys = 1;
    std::vector<uint8_t> bytes = roundtrip::Write(g);
    Gradient read;
    roundtrip::Read<StreamedBinaryReader>(bytes, read);
    EXPECT_EQ(2, read.numColorKeys);
    EXPECT_EQ(2, read.numAlphaKeys);
    EXPECT_EQ(0, read.colorTimes[0]);
    EXPECT_EQ(65535, read.colorTimes[1]);
    EXPECT_EQ(0, read.alphaTimes[0]);
    EXPECT_EQ(65535, read.alphaTimes[1]);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4).AsUInt32(), read.keys[1].AsUInt32()); // r, g, b and a of key 0

    g = MakeDistinct();
    // Only the colour side is short here, so key 1 takes r, g, b from key 0 but keeps its own
    // alpha 8. The stored alpha time 0x0120 stays as read, 0x2001 after the swap.
    g.numColorKeys = 1;
    bytes = roundtrip::Write(g);
    roundtrip::Read<StreamedBinaryReaderSwapped>(bytes, read);
    EXPECT_EQ(2, read.numColorKeys);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 8).AsUInt32(), read.keys[1].AsUInt32()); // alpha of key 1 kept
    EXPECT_EQ(7, read.numAlphaKeys);
    EXPECT_EQ(0x2001, read.alphaTimes[1]);
}

TEST(Gradient, TypeTreeAndMatchingRead)
{
    Gradient g = MakeDistinct();
    TypeTree tree;
    GenerateTypeTree(g, "GradientNEW", tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("GradientNEW", root.Type());
    const TypeTreeIterator key0 = roundtrip::Child(root, "key0");
    ASSERT_FALSE(key0.IsNull());
    EXPECT_STREQ("ColorRGBA", key0.Type());
    // The version is part of the stored type description, so a change to it alters what readers
    // see for existing data.
    EXPECT_EQ(2, key0->m_Version);
    EXPECT_STREQ("unsigned int", roundtrip::Child(key0, "rgba").Type());
    EXPECT_STREQ("UInt16", roundtrip::Child(root, "ctime7").Type());
    EXPECT_STREQ("UInt16", roundtrip::Child(root, "atime0").Type());
    EXPECT_STREQ("UInt8", roundtrip::Child(root, "m_NumColorKeys").Type());
    EXPECT_STREQ("UInt8", roundtrip::Child(root, "m_NumAlphaKeys").Type());

    const std::vector<uint8_t> bytes = roundtrip::Write(g);
    Gradient safe;
    roundtrip::SafeRead(bytes, tree, safe, "GradientNEW");
    EXPECT_EQ(0, std::memcmp(&g, &safe, sizeof(Gradient)));

    // Fields the stored tree lacks keep their values; the counts are still repaired.
    NoAlphaTimes old;
    old.g = MakeDistinct();
    // Zero colour keys force a repair during the tree read, while the seven alpha keys are valid
    // and must come through unchanged.
    old.g.numColorKeys = 0;
    const std::vector<uint8_t> oldBytes = roundtrip::Write(old);
    TypeTree oldTree;
    GenerateTypeTree(old, "GradientNEW", oldTree);
    Gradient fromOld;
    // A value that neither the defaults nor the stored data contain, so finding it afterwards
    // proves that the read left the field alone.
    fromOld.alphaTimes[5] = 1234;
    roundtrip::SafeRead(oldBytes, oldTree, fromOld, "GradientNEW");
    EXPECT_EQ(1234, fromOld.alphaTimes[5]);
    EXPECT_EQ(0x0510, fromOld.colorTimes[5]);
    EXPECT_EQ(2, fromOld.numColorKeys);
    EXPECT_EQ(65535, fromOld.colorTimes[1]);
    EXPECT_EQ(7, fromOld.numAlphaKeys);
}

namespace
{
// Counts the calls and returns an ID that differs from its input, so a remapped reference would
// show both in the counter and in the data.
struct CountingFunctor : GenerateIDFunctor
{
    int calls = 0;
    int32_t GenerateInstanceID(int32_t id, TransferMetaFlags) override
    {
        ++calls;
        return id + 2;
    }
};
} // namespace

TEST(Gradient, ReferenceVisitorsPassOverCurvesAndGradients)
{
    // Neither type holds references: a remapping pass compiles against them and changes nothing.
    CountingFunctor functor;
    // The remapper is given the functor's address, so the functor is declared first and outlives
    // it.
    PPtrRemapper remapper(0, true, &functor);
    Gradient g = MakeDistinct();
    const Gradient before = g;
    g.Transfer(remapper);
    AnimationCurve curve;
    curve.AddKey(Keyframe(1.0f, 2.0f));
    curve.Transfer(remapper);
    EXPECT_EQ(0, functor.calls);
    EXPECT_EQ(0, std::memcmp(&before, &g, sizeof(Gradient)));
    EXPECT_EQ(1, curve.GetKeyCount());
}
