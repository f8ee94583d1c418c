// Shader property names: registration numbers, built-in kinds and alternative names, early
// registrations resolved at start-up in order, the hash lookup, the script call and the transfer.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/TerrainTreePropertyNames.h"

// The early objects and the recorded integers carry what was seen before start-up into tests that
// run after it. From there the tests follow a name through its life: text becomes an index, the
// index gives back a canonical name, and a hash finds the index without registering anything.
// Registered names belong to the whole process, so a test that needs a new name picks one of its
// own, and most user numbers are compared with each other, not with constants.
extern FastPropertyName g_EarlyFirst;
extern FastPropertyName g_EarlySecond;
extern FastPropertyName g_EarlyBuiltin;
// Holds an index as read while names were still queued, so the tests can check the unresolved
// value after the objects have resolved.
extern int32_t g_EarlyFirstBeforeStartup;
extern int32_t g_EarlyTemporaryBeforeStartup;

TEST(FastPropertyName, EarlyRegistrationsResolveAtStartupInQueueOrder)
{
    // -1 is the index of a name that is not resolved yet.
    EXPECT_EQ(-1, g_EarlyFirstBeforeStartup);
    EXPECT_TRUE(ShaderLab::ArePropertyNamesInitialized());
    // User numbers start at 0 and follow the queue, so these absolute values hold only while these
    // two names are the first to be registered.
    EXPECT_EQ(0, g_EarlyFirst.index);
    EXPECT_EQ(1, g_EarlySecond.index);
    // A built-in takes no user number: its index is the kind bits combined with a slot, here the
    // slot 70 that "_Time" has in the table below.
    EXPECT_EQ((int32_t)(kShaderPropBuiltinVector | 70), g_EarlyBuiltin.index);
    EXPECT_STREQ("early_Second", g_EarlySecond.GetName());
}

// A name asked for by value before start-up is queued as a copy of its text: it is registered after the
// objects queued before it, under the text it had when asked.
TEST(FastPropertyName, AnEarlyNameAskedForByValueKeepsItsText)
{
    EXPECT_EQ(-1, g_EarlyTemporaryBeforeStartup);
    // The number 2 continues the user numbers 0 and 1 of the early objects, and the hash of the
    // original text finds it.
    EXPECT_EQ(2, ShaderLab::FindPropertyByHash(ShaderLab::HashPropertyName("early_Temporary")));
    EXPECT_EQ(-1, ShaderLab::FindPropertyByHash(ShaderLab::HashPropertyName("xxxxxxxxxxxxxxx")));
}

TEST(FastPropertyName, IndicesByKind)
{
    const struct
    {
        const char* name;
        uint32_t index;
        // What GetName gives back; for an alternative name it differs from the text asked for, so
        // "_World2Shadow1" reads back as "torvo_WorldToShadow1".
        const char* canonical;
    } cases[] = {
        {"_Time", kShaderPropBuiltinVector | 70, "_Time"},
        {"white", kShaderPropBuiltinTexture | 0, "white"},
        {"torvo_ProbeVolumeSH", kShaderPropBuiltinTexture | 24, "torvo_ProbeVolumeSH"},
        {"_World2Shadow1", kShaderPropBuiltinMatrix | 7, "torvo_WorldToShadow1"},
        {"_LightMatrix0", kShaderPropBuiltinMatrix | 15, "torvo_WorldToLight"},
        {"glstate_light2_spotDirection", kShaderPropBuiltinVector | 18, "torvo_SpotDirection2"},
        {"torvo_CameraWorldClipPlanes", kShaderPropBuiltinVector | 88, "torvo_CameraWorldClipPlanes0"},
        {"torvo_StereoEyeIndex", kShaderPropBuiltinVector | 122, "torvo_StereoEyeIndex"},
    };
    for (const auto& c : cases)
    {
        FastPropertyName property(c.name);
        EXPECT_EQ((int32_t)c.index, property.index) << c.name;
        EXPECT_STREQ(c.canonical, property.GetName()) << c.name;
        EXPECT_TRUE(property.IsBuiltin()) << c.name;
    }
}

TEST(FastPropertyName, UserNamesGetStableConsecutiveNumbers)
{
    // Two names nothing registers before them: start-up already registers "_MainTex" among others.
    const int32_t first = ShaderLab::GetPropertyIndex("_TestFirstUserName");
    EXPECT_EQ(first, ShaderLab::GetPropertyIndex("_TestFirstUserName"));
    const int32_t second = ShaderLab::GetPropertyIndex("torvo_ObjectToWorld");
    // Holds only if nothing registers a name between the two calls. The built-in look of this name
    // does not matter: it gets an ordinary number.
    EXPECT_EQ(first + 1, second);
    EXPECT_EQ(0u, (uint32_t)second & kShaderPropKindMask);
    EXPECT_STREQ("torvo_ObjectToWorld", ShaderLab::GetPropertyName(second));
}

TEST(FastPropertyName, UnknownIndicesReadAsNonInit)
{
    // Slots 122 of the vectors and 24 of the textures are valid in the table above, so 123 and 25
    // test the slot just after them; 100000 is a user number far beyond those given out.
    for (int32_t index : {-1, 100000, (int32_t)(kShaderPropBuiltinVector | 123), (int32_t)(kShaderPropBuiltinMatrix | 19),
                          (int32_t)(kShaderPropBuiltinTexture | 25)})
        EXPECT_STREQ("<noninit>", ShaderLab::GetPropertyName(index)) << index;
}

TEST(FastPropertyName, FindByHashAnswersRegisteredOrBuiltinIndex)
{
    const int32_t user = ShaderLab::GetPropertyIndex("_HashMe");
    EXPECT_EQ(user, ShaderLab::FindPropertyByHash(ShaderLab::HashPropertyName("_HashMe")));
    FastPropertyName white("white");
    EXPECT_EQ(white.index, ShaderLab::FindPropertyByHash(ShaderLab::HashPropertyName("white")));
    // The lookup does not register the name it misses, unlike GetPropertyIndex.
    EXPECT_EQ(-1, ShaderLab::FindPropertyByHash(ShaderLab::HashPropertyName("_NeverRegistered")));
    // A hash leaves its top four bits clear.
    EXPECT_EQ(0u, ShaderLab::HashPropertyName("x") & 0xF0000000u);
}

TEST(FastPropertyName, ScriptPropertyToID)
{
    EXPECT_EQ(-1, ShaderPropertyToID(nullptr, 0));
    // UTF-16 units without a terminator, hence the explicit length of 7. The last unit, 0x00E9,
    // becomes the two UTF-8 bytes C3 A9.
    const uint16_t text[] = {'_', 'C', 'o', 'l', 'o', 'r', 0x00E9};
    const int32_t index = ShaderPropertyToID(text, 7);
    EXPECT_STREQ("_Color\xC3\xA9", ShaderLab::GetPropertyName(index));
    EXPECT_EQ(index, ShaderPropertyToID(text, 7));
}

TEST(FastPropertyName, TransferWritesNameAndReadingRegistersIt)
{
    FastPropertyName written("_Serialized");
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer;
        writer.GetCachedWriter().BeginWriting(&cache);
        written.Transfer(writer);
        ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    }
    ASSERT_EQ(4u + 11u + 1u, bytes.size()); // length, bytes, alignment to 4
    FastPropertyName read;
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    read.Transfer(reader);
    reader.GetCachedReader().EndReading();
    // The stream carries the text, not the number; the indices agree because the same text
    // resolves to the same index.
    EXPECT_EQ(written.index, read.index);
}

// The terrain and tree names, queued by static initialisers before start-up, all resolve; a name given
// more than once resolves to one index.
TEST(TerrainTreePropertyNamesTest, EveryNameResolvesOnce)
{
    int32_t count = 0;
    const FastPropertyName* names = TerrainTreePropertyNames(count);
    const char* const* texts = TerrainTreePropertyNameTexts();
    // Stops the test here if the count differs, since the fixed positions up to 46 below rely on
    // it.
    ASSERT_EQ(count, 47);
    for (int32_t i = 0; i < count; ++i)
    {
        EXPECT_TRUE(names[i].IsValid()) << texts[i];
        EXPECT_EQ(names[i].index, ShaderLab::GetPropertyIndex(texts[i])) << texts[i];
    }
    EXPECT_EQ(names[0].index, names[2].index) << "_MainTex";
    EXPECT_EQ(names[0].index, names[35].index) << "_MainTex";
    EXPECT_EQ(names[37].index, names[39].index) << "_WindQuality";
    EXPECT_STREQ(texts[46], "_TreeBillboardDistances");
}
