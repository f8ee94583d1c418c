// The curve keys of the legacy animation component and its reading of material curve attributes.
#include <gtest/gtest.h>

#include "engine/animation/legacy/LegacyCurveBinding.h"

#include <cstdint>

TEST(LegacyCurveKeyTest, HashesPathAndAttributeAndNeverAnswersBelowTwo)
{
    EXPECT_EQ(ElfHash(""), 0u);
    // Each step shifts by four bits and adds the character: 0x41, then 0x410 + 0x72 = 0x482, then
    // 0x4820 + 0x6D = 0x488D.
    EXPECT_EQ(ElfHash("Arm"), 0x488Du);
    // Long enough for the high bits to fold back.
    EXPECT_EQ(ElfHash("abcdefghijklmnop"), 0xBB9A310u);

    struct Case
    {
        const char* path;
        const char* attribute;
        uint32_t hash;
    };
    const Case cases[] = {
        {"Arm", "m_LocalPosition", 0x5D9F6E7u},
        {"", "", 4u},
        // H(path) XOR 4 XOR H(attribute) of 0 and 1 become 2.
        {"\x04", "", 2u},
        {"", "\x05", 2u},
    };
    for (const Case& c : cases)
    {
        CurveKey key;
        key.path = c.path;
        key.attribute = c.attribute;
        // The hash is stored in the key, so it has to be computed after path and attribute are
        // set.
        key.ComputeHash();
        EXPECT_EQ(key.hash, c.hash) << c.path << "/" << c.attribute;
    }

    // The class ID takes no part in the hash but in equality.
    CurveKey a;
    a.path = "Arm";
    a.classID = 4;
    a.attribute = "m_LocalPosition";
    a.ComputeHash();
    CurveKey b = a;
    b.classID = 23;
    b.ComputeHash();
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_FALSE(a == b);
    // No new hash is needed after this change, as the class ID is not part of it.
    b.classID = 4;
    EXPECT_TRUE(a == b);
}

TEST(LegacyCurveKeyTest, MaterialAttributesNameSlotPropertyKindAndComponent)
{
    // For rows with binds false the remaining fields are placeholders that the loop does not
    // compare.
    struct Case
    {
        const char* attribute;
        bool binds;
        int32_t index, kind, component;
        const char* name;
    };
    // Components count from 0 in the order r g b a, x y z w and sx sy ox oy. A prefix such as
    // "[1]." picks the material slot, and without one the slot is 0. A suffix may be longer than a
    // letter, as "green" gives component 1, but "rgb" is refused.
    const Case cases[] = {
        {"_Glossiness", true, 0, kBindMaterialFloat, 0, "_Glossiness"},
        {"_Color.a", true, 0, kBindMaterialColorComponent, 3, "_Color"},
        {"[1]._Color.a", true, 1, kBindMaterialColorComponent, 3, "_Color"},
        {"[2]._Cutoff", true, 2, kBindMaterialFloat, 0, "_Cutoff"},
        {"[1]", false, 0, 0, 0, ""},
        {"_Color.r", true, 0, kBindMaterialColorComponent, 0, "_Color"},
        {"_Color.rgb", false, 0, 0, 0, ""},
        {"_Color.green", true, 0, kBindMaterialColorComponent, 1, "_Color"},
        {"_Dir.x", true, 0, kBindMaterialColorComponent, 0, "_Dir"},
        {"_Dir.z", true, 0, kBindMaterialColorComponent, 2, "_Dir"},
        {"_Color.b", true, 0, kBindMaterialColorComponent, 2, "_Color"},
        {"_Dir.w", true, 0, kBindMaterialColorComponent, 3, "_Dir"},
        {"_MainTex.sx", true, 0, kBindMaterialScaleOffsetComponent, 0, "_MainTex"},
        {"_MainTex.sy", true, 0, kBindMaterialScaleOffsetComponent, 1, "_MainTex"},
        {"_MainTex.ox", true, 0, kBindMaterialScaleOffsetComponent, 2, "_MainTex"},
        {"_MainTex.oy", true, 0, kBindMaterialScaleOffsetComponent, 3, "_MainTex"},
        {"_MainTex.q", false, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        MaterialBinding binding;
        ASSERT_EQ(ParseMaterialAttribute(c.attribute, binding), c.binds) << c.attribute;
        if (!c.binds)
            continue;
        EXPECT_EQ(binding.materialIndex, c.index) << c.attribute;
        EXPECT_EQ(binding.kind, c.kind) << c.attribute;
        EXPECT_EQ(binding.component, c.component) << c.attribute;
        EXPECT_EQ(binding.propertyName, EngineString(c.name)) << c.attribute;
    }
}

TEST(LegacyCurveKeyTest, NameIDsBeyondTwentyFourBitsStayUnbound)
{
    int32_t word = 0;
    ASSERT_TRUE(PackMaterialBindType(kBindMaterialColorComponent, 3, 0x123, word));
    // The word holds the component from bit 28, the name ID in bits 4 to 27 and the kind in the
    // lowest four: 3, 0x123 and 0xB.
    EXPECT_EQ(static_cast<uint32_t>(word), 0x3000123Bu);
    // The largest ID that fits fills all 24 bits and leaves the component at 0.
    ASSERT_TRUE(PackMaterialBindType(kBindMaterialFloat, 0, (1 << 24) - 1, word));
    EXPECT_EQ(static_cast<uint32_t>(word), 0x0FFFFFFAu);
    // These would alias smaller IDs (or the component bits) in the word.
    word = 7;
    // Shifted by four, 1 << 24 would land on bit 28 and read as component 1.
    EXPECT_FALSE(PackMaterialBindType(kBindMaterialFloat, 0, 1 << 24, word));
    // The high bits would be shifted out of the word, leaving the same bits as ID 5.
    EXPECT_FALSE(PackMaterialBindType(kBindMaterialFloat, 0, 0x40000005, word));
    EXPECT_FALSE(PackMaterialBindType(kBindMaterialFloat, 0, -1, word));
    // A refused call leaves the output as it was.
    EXPECT_EQ(word, 7);
}
