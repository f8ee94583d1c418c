// Quality and graphics settings: defaults, repairs, the level chosen by preference, stream round
// trips, type-tree details, and the upgrades of older stored layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/utilities/Preferences.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/objects/GameManager.h"
#include "engine/shaders/ShaderSupportCaps.h"
#include "engine/objects/Object.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
// Ties a manager object to a scope: it is created with the struct and handed to
// Object::DeleteInstance at the end. Do not copy an Owned, because the copy would hold the same
// pointer and delete it a second time. The object starts as created; a test that wants the default
// values calls Reset itself.
template <class T> struct Owned
{
    T* object = CreateObjectOfClass<T>();
    ~Owned() { Object::DeleteInstance(object); }
    T* operator->() { return object; }
};

// Produces the two halves of a stored object in an old layout: the type tree that describes it and
// the bytes themselves. Both come from the same Transfer template of Old, so they agree field by
// field, and ReadMatching needs them as a pair. Old can be a plain struct; it needs Transfer and
// the type-string helpers, not a place in the object system.
template <class Old> dynamic_array<uint8_t> WriteOld(Old& old, TypeTree& tree, const char* className)
{
    GenerateTypeTree(old, className, tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The object is passed along as a void pointer, so the lambda casts it back to Old before it
    // calls the Transfer template with the stream writer.
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<Old*>(o)->Transfer(w); }, &old);
    return bytes;
}

// Reads bytes by way of the tree they were stored with, so the reader can match stored fields to
// the object's fields and see the stored version numbers. This is the path on which the upgrades
// run. Tree and bytes must come from the same WriteOld call, otherwise the offsets would not fit.
template <class T> void ReadMatching(T& object, const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
    object.TransferSafeRead(reader);
    reader.EndReading();
}

// Searches the direct children of parent, not deeper levels, and returns a null iterator when no
// name matches. Callers that go on to dereference the result therefore depend on the field being
// there.
TypeTreeIterator FindChild(TypeTreeIterator parent, const char* name)
{
    // The name is wrapped in a std::string so that the text is compared; comparing two char
    // pointers would compare addresses.
    for (TypeTreeIterator it = parent.FirstChild(); !it.IsNull(); it = it.Next())
        if (std::string(it.Name()) == name)
            return it;
    return TypeTreeIterator();
}
} // namespace

// Pins the defaults by spot checks: the last level is the current one, and levels 5 and 3 are
// sampled. Changing a default quality value means changing the matching number here.
TEST(QualitySettings, ResetGivesSixLevelsWithFantasticCurrent)
{
    Owned<QualitySettings> quality;
    quality->Reset();
    ASSERT_EQ(6u, quality->GetLevels().size());
    EXPECT_EQ(5, quality->GetCurrentIndex());
    const QualitySetting& current = quality->GetCurrent();
    EXPECT_EQ("Fantastic", current.name);
    EXPECT_EQ(4, current.pixelLightCount);
    EXPECT_EQ(4, current.shadowCascades);
    EXPECT_EQ(150.0f, current.shadowDistance);
    // An exact comparison works because 0.33333334f is the float nearest to one third.
    EXPECT_EQ(0.33333334f, current.shadowCascade2Split);
    // Level 3 has soft vegetation on and soft particles off, so the two switches cannot be swapped
    // unnoticed.
    EXPECT_EQ("Good", quality->GetLevels()[3].name);
    EXPECT_EQ(256, quality->GetLevels()[3].particleRaycastBudget);
    EXPECT_TRUE(quality->GetLevels()[3].softVegetation);
    EXPECT_FALSE(quality->GetLevels()[3].softParticles);
}

// Feeds one out-of-range level through CheckConsistency per row. The three table columns are
// values that snap to a permitted step; the other fields are the same in all rows and are clamped
// to a plain range.
TEST(QualitySettings, CheckConsistencyClampsEveryField)
{
    const struct
    {
        // Input and expected output stand side by side. Values drop to the next lower permitted
        // step: cascades 3 becomes 2 and 5 becomes 4, anti-aliasing 6 becomes 4 and 1 becomes 0.
        // Below the lowest step they rise to it, as with cascades 0 becoming 1 and blend weights 0
        // becoming 1. The fourth row also holds values that must pass unchanged.
        int32_t cascades, cascadesOut, antiAliasing, antiAliasingOut, blend, blendOut;
    } cases[] = {{3, 2, 3, 2, 3, 2}, {5, 4, 6, 4, 0, 1}, {0, 1, 16, 8, 9, 4}, {2, 2, 1, 0, 4, 4}};
    for (const auto& c : cases)
    {
        Owned<QualitySettings> quality;
        QualitySetting level;
        level.shadowCascades = c.cascades;
        level.antiAliasing = c.antiAliasing;
        level.blendWeights = c.blend;
        level.shadowDistance = -3.0f;
        level.lodBias = -1.0f;
        level.maximumLODLevel = 9;
        level.vSyncCount = -1;
        // Reset is not called, so this level is the sole entry, and index 0 below reads it back.
        quality->GetLevels().push_back(level);
        // Index 7 lies past the single level, so the repair has to bring it back to 0.
        quality->SetCurrentIndex(7);
        quality->CheckConsistency();
        const QualitySetting& fixed = quality->GetLevels()[0];
        EXPECT_EQ(c.cascadesOut, fixed.shadowCascades) << c.cascades;
        EXPECT_EQ(c.antiAliasingOut, fixed.antiAliasing) << c.antiAliasing;
        EXPECT_EQ(c.blendOut, fixed.blendWeights) << c.blend;
        EXPECT_EQ(0.0f, fixed.shadowDistance);
        EXPECT_EQ(0.0f, fixed.lodBias);
        EXPECT_EQ(7, fixed.maximumLODLevel);
        EXPECT_EQ(0, fixed.vSyncCount);
        EXPECT_EQ(0, quality->GetCurrentIndex());
    }

    // With no levels at all there is nothing to clamp. The repair must add a level, so that the
    // current index has an entry to refer to.
    Owned<QualitySettings> empty;
    empty->CheckConsistency();
    ASSERT_EQ(1u, empty->GetLevels().size());
    EXPECT_EQ("Good", empty->GetLevels()[0].name);
}

// The stored preference overrides the manager's index in AfterLoad and is clamped to the six
// levels: 9 gives 5, -1 gives 0 and 2 stays 2. With no preference stored, the index already in the
// manager remains.
TEST(QualitySettings, PreferencePicksTheLevelAtLoad)
{
    const struct
    {
        bool stored;
        int32_t preference, expected;
    } cases[] = {{true, 9, 5}, {true, -1, 0}, {true, 2, 2}, {false, 0, 4}};
    for (const auto& c : cases)
    {
        // Preferences outlive a loop pass, so the row without a stored value has to delete what
        // the row before it wrote.
        if (c.stored)
            SetIntPreference(kGraphicsQualityPreference, c.preference);
        else
            DeletePreference(kGraphicsQualityPreference);
        Owned<QualitySettings> quality;
        quality->Reset();
        // 4 differs from the index 5 that Reset sets and from the results of the three stored
        // rows. The last row can thus reach 4 only if AfterLoad left the index alone.
        quality->SetCurrentIndex(4);
        quality->AfterLoad(0);
        EXPECT_EQ(c.expected, quality->GetCurrentIndex()) << c.preference;
    }
    // Removes the key again, so that no level choice leaks into tests that run later in the same
    // process.
    DeletePreference(kGraphicsQualityPreference);
}

// First half: edits in a scalar, a string and the index must survive a write and read in the
// current layout. Second half: the generated type tree must keep its versions, flags and type
// names, since stored data is matched against them.
TEST(QualitySettings, StreamRoundTripAndTypeTreeFlags)
{
    Owned<QualitySettings> written;
    written->Reset();
    written->GetLevels()[2].vSyncCount = 2;
    written->GetLevels()[1].name = "Custom";
    written->SetCurrentIndex(1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*written.object, bytes, 0));
    Owned<QualitySettings> read;
    ASSERT_TRUE(DeserializeObjectFromBytes(*read.object, bytes, 0));
    ASSERT_EQ(6u, read->GetLevels().size());
    EXPECT_EQ(1, read->GetCurrentIndex());
    EXPECT_EQ("Custom", read->GetLevels()[1].name);
    EXPECT_EQ(2, read->GetLevels()[2].vSyncCount);
    // Level 5 was not edited, so this compares a default value, inside a nested vector, before and
    // after the trip.
    EXPECT_EQ(written->GetLevels()[5].shadowCascade4Split.z, read->GetLevels()[5].shadowCascade4Split.z);

    TypeTree tree;
    GenerateTypeTree(*written.object, "QualitySettings", tree);
    EXPECT_EQ(5, tree.Root()->m_Version);
    const TypeTreeIterator levels = FindChild(tree.Root(), "m_QualitySettings");
    // An ASSERT and not an EXPECT, because the next line and the walk to the element go through
    // this iterator.
    ASSERT_FALSE(levels.IsNull());
    // The mask looks at a single bit, so other flags on the node do not matter here. The next
    // check is stricter: the whole flag word must be 0.
    EXPECT_EQ(2048u, levels->m_MetaFlag & 2048u);
    EXPECT_EQ(0u, FindChild(tree.Root(), "m_StrippedMaximumLODLevel")->m_MetaFlag);
    // vector -> Array -> data (QualitySetting)
    const TypeTreeIterator element = levels.FirstChild().FirstChild().Next();
    // Stops the test if the walk ended on another node, as the lookups below would then search the
    // wrong children.
    ASSERT_STREQ("QualitySetting", element.Type());
    EXPECT_EQ(2, element->m_Version);
    // 2049 is 2048 + 1, so exactly two of the low sixteen bits are set. Masking with 0xFFFF
    // ignores higher bits, such as the 0x200000 checked on the split vector below.
    EXPECT_EQ(2049u, FindChild(element, "softVegetation")->m_MetaFlag & 0xFFFFu);
    const TypeTreeIterator split = FindChild(element, "shadowCascade4Split");
    EXPECT_STREQ("Vector3f", split.Type());
    EXPECT_NE(0u, split->m_MetaFlag & 0x200000u);
}

namespace
{
// Writes a manager as layout version 4 stored it. The type string and field names equal those of
// QualitySettings, because the reader matches on them. The levels use today's QualitySetting, so
// the manager's own upgrade is what gets exercised.
struct QualityVersion4
{
    int32_t m_CurrentQuality = 0;
    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_DefaultStandaloneQuality = 3;
    static const char* GetTypeString() { return "QualitySettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
        transfer.Transfer(m_QualitySettings, "m_QualitySettings");
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
        transfer.Transfer(m_DefaultStandaloneQuality, "m_DefaultStandaloneQuality");
    }
};

// In this layout the levels are separate named fields and not a list. Two of them are written; the
// rest must come from the defaults of the object being read.
struct QualityVersion2
{
    QualitySetting m_Simple;
    QualitySetting m_Fantastic;
    static const char* GetTypeString() { return "QualitySettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Simple, "Simple");
        transfer.Transfer(m_Fantastic, "Fantastic");
    }
};

// A level from before vSyncCount: it stores a switch, syncToVBL. Its version 1 makes the reader
// upgrade the element, independently of the manager's version.
struct LevelVersion1
{
    std::string name = "Old";
    bool syncToVBL = true;
    int32_t pixelLightCount = 3;
    static const char* GetTypeString() { return "QualitySetting"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        // Alignment is part of the stored layout. A string has a varying length and a bool is a
        // single byte, so both are followed by padding before the next field.
        transfer.Align();
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(syncToVBL, "syncToVBL");
        transfer.Align();
    }
};

// The root carries version 5, the current one, so the manager's own upgrades stay out of the way
// and the old part is the list element. The list starts with one default LevelVersion1.
struct QualityWithOldLevel
{
    int32_t m_CurrentQuality = 0;
    std::vector<LevelVersion1> m_QualitySettings{LevelVersion1()};
    static const char* GetTypeString() { return "QualitySettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(5);
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
        transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    }
};
} // namespace

// Covers two effects of the version 4 upgrade: the six levels get their standard names back, and
// the current index is replaced.
TEST(QualitySettings, VersionFourNamesSixLevelsAndTakesTheMobileDefault)
{
    QualityVersion4 old;
    for (int i = 0; i != 6; ++i)
    {
        old.m_QualitySettings.push_back(GetDefaultQualityLevel(i));
        // All six share one name, so "Fastest" and "Fantastic" below can come from the upgrade
        // alone and not from the stream.
        old.m_QualitySettings.back().name = "Level";
    }
    old.m_CurrentQuality = 5;
    TypeTree tree;
    const dynamic_array<uint8_t> bytes = WriteOld(old, tree, "QualitySettings");
    Owned<QualitySettings> read;
    ReadMatching(*read.object, tree, bytes);
    // 2 is neither the stored current index 5 nor the stored standalone default 3, so neither
    // stored number was simply taken over.
    EXPECT_EQ(2, read->GetCurrentIndex());
    ASSERT_EQ(6u, read->GetLevels().size());
    EXPECT_EQ("Fastest", read->GetLevels()[0].name);
    EXPECT_EQ("Fantastic", read->GetLevels()[5].name);
}

// The field "Simple" must land in level 2 and "Fantastic" in level 5 of the default list, leaving
// the other levels as they were.
TEST(QualitySettings, VersionTwoSeparateLevelFieldsOverwriteTheDefaults)
{
    QualityVersion2 old;
    old.m_Simple = GetDefaultQualityLevel(2);
    // Each stored level has one field edited, so that the checks can tell a level read from the
    // stream from an untouched default.
    old.m_Simple.pixelLightCount = 7;
    old.m_Fantastic = GetDefaultQualityLevel(5);
    old.m_Fantastic.lodBias = 9.0f;
    TypeTree tree;
    const dynamic_array<uint8_t> bytes = WriteOld(old, tree, "QualitySettings");
    Owned<QualitySettings> read;
    ReadMatching(*read.object, tree, bytes);
    ASSERT_EQ(6u, read->GetLevels().size());
    EXPECT_EQ(7, read->GetLevels()[2].pixelLightCount);
    EXPECT_EQ(9.0f, read->GetLevels()[5].lodBias);
    EXPECT_EQ(2, read->GetLevels()[3].pixelLightCount); // untouched default "Good"
    // Holds for the whole list, the two levels read from the stream as well as the four filled in
    // from the defaults.
    for (const QualitySetting& level : read->GetLevels())
        EXPECT_EQ(0, level.shadowProjection) << level.name;
}

// The stored element has no vSyncCount, just syncToVBL set to true, which must arrive as a count
// of 1. Name and light count are checked too, to show that the fields around the switch were read
// in step.
TEST(QualitySettings, LevelVersionOneSyncSwitchBecomesVSyncCount)
{
    QualityWithOldLevel old;
    TypeTree tree;
    const dynamic_array<uint8_t> bytes = WriteOld(old, tree, "QualitySettings");
    Owned<QualitySettings> read;
    ReadMatching(*read.object, tree, bytes);
    ASSERT_EQ(1u, read->GetLevels().size());
    EXPECT_EQ("Old", read->GetLevels()[0].name);
    EXPECT_EQ(3, read->GetLevels()[0].pixelLightCount);
    EXPECT_EQ(1, read->GetLevels()[0].vSyncCount);
}

// A type without an entry of its own falls back to the deferred settings. Addresses are compared,
// not contents, so 7, 9, 100 and -1 must return the deferred entry itself; a write through such a
// type would change it.
TEST(GraphicsSettings, BuiltinShaderSettingsByType)
{
    Owned<GraphicsSettings> graphics;
    BuiltinShaderSettings* deferred = &graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferred);
    for (int32_t type : {7, 9, 100, -1})
        EXPECT_EQ(deferred, &graphics->GetBuiltinShaderSettings(type)) << type;
    EXPECT_NE(deferred, &graphics->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors));
    EXPECT_NE(&graphics->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred),
              &graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows));
    // Moves one shader mode and one tier switch away from their defaults, so that Reset has
    // something to undo.
    graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode = 0;
    graphics->GetTierSettingsForEdit(2).useCascadedShadowMaps = true;
    graphics->Reset();
    EXPECT_EQ(1, graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode);
    EXPECT_FALSE(graphics->GetTierSettings(2).useCascadedShadowMaps);
}

// The device's tier index picks the tier entry whose cascaded shadow maps switch counts, and the
// shaders' hardware tier: the third entry is reached by a tier-2 device.
TEST(GraphicsSettings, TheDevicesTierIndexPicksTheTierEntry)
{
    Owned<GraphicsSettings> graphics;
    Object* savedManager = GetManagerFromContext(kGraphicsSettings);
    // UsesCascadedShadowMaps takes no argument and finds the settings through the context, so the
    // test's object has to be installed there first.
    SetManagerPtrInContext(kGraphicsSettings, graphics.object);
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t savedTier = caps.activeTier;
    const int32_t savedHighEnd = caps.isHighEndDevice;
    // Switches on one entry at a time and asks with every tier. With entry 1 on, tier 1 must
    // answer true and tiers 0 and 2 false; an index shifted by one would fail on some of the nine
    // pairs.
    for (int32_t on = 0; on < 3; ++on)
    {
        for (int32_t tier = 0; tier < 3; ++tier)
            graphics->GetTierSettingsForEdit(tier).useCascadedShadowMaps = tier == on;
        for (int32_t tier = 0; tier < 3; ++tier)
        {
            caps.activeTier = tier;
            // Held at 1 throughout, so that the tier is the one thing that varies.
            caps.isHighEndDevice = 1;
            EXPECT_EQ(UsesCascadedShadowMaps(), tier == on) << "tier " << tier << ", entry " << on;
            EXPECT_EQ(Tintwork::MakeShaderSupportCaps(0).hardwareTier, tier);
        }
    }
    caps.activeTier = savedTier;
    caps.isHighEndDevice = savedHighEnd;
    // The old manager goes back before graphics is destroyed at the end of the scope; otherwise
    // the context would keep a pointer to a deleted object.
    SetManagerPtrInContext(kGraphicsSettings, savedManager);
}

TEST(GraphicsSettings, RoundTripAndTypeTree)
{
    Owned<GraphicsSettings> written;
    written->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode = 0;
    // The references are built from bare instance IDs. The test compares the IDs after the trip
    // and does not look the objects up, so none have to exist.
    written->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader.ref = PPtr<Object>::FromInstanceID(1234);
    written->GetPreloadedShaders().push_back(VariantCollectionObjectRef{PPtr<Object>::FromInstanceID(77)});
    written->SetSpritesDefaultMaterial(PPtr<Object>::FromInstanceID(55));
    written->GetTierSettingsForEdit(1).useCascadedShadowMaps = true;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*written.object, bytes, 0));
    Owned<GraphicsSettings> read;
    ASSERT_TRUE(DeserializeObjectFromBytes(*read.object, bytes, 0));
    EXPECT_EQ(0, read->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode);
    EXPECT_EQ(1234, read->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader.ref.GetInstanceID());
    ASSERT_EQ(1u, read->GetPreloadedShaders().size());
    EXPECT_EQ(77, read->GetPreloadedShaders()[0].ref.GetInstanceID());
    EXPECT_EQ(55, read->GetSpritesDefaultMaterial().GetInstanceID());
    EXPECT_TRUE(read->GetTierSettings(1).useCascadedShadowMaps);
    // Entry 1 was switched on and entry 2 was not, which shows that the tiers do not get mixed up
    // on the way.
    EXPECT_FALSE(read->GetTierSettings(2).useCascadedShadowMaps);

    TypeTree tree;
    GenerateTypeTree(*written.object, "GraphicsSettings", tree);
    EXPECT_EQ(7, tree.Root()->m_Version);
    const TypeTreeIterator deferred = FindChild(tree.Root(), "m_Deferred");
    EXPECT_STREQ("BuiltinShaderSettings", deferred.Type());
    // The references are held in memory as PPtr<Object>, yet the tree must name the specific
    // class, here and for the material and variant collections below.
    EXPECT_STREQ("PPtr<Shader>", FindChild(deferred, "m_Shader").Type());
    EXPECT_STREQ("PPtr<Material>", FindChild(tree.Root(), "m_SpritesDefaultMaterial").Type());
    const TypeTreeIterator preloaded = FindChild(tree.Root(), "m_PreloadedShaders");
    EXPECT_STREQ("PPtr<ShaderVariantCollection>", preloaded.FirstChild().FirstChild().Next().Type());
    // Field names count tiers from 1 while the accessors count from 0, so this is the entry that
    // GetTierSettings(2) returns.
    EXPECT_STREQ("PlatformShaderSettings", FindChild(tree.Root(), "m_ShaderSettings_Tier3").Type());
}

namespace
{
// A stored graphics manager of an older layout: two tiers and a deferred shader mode only.
struct OldTierSettings
{
    // True in both stored tiers, so that they stand apart from the third tier, which the test
    // expects to be false.
    bool useCascadedShadowMaps = true;
    static const char* GetTypeString() { return "PlatformShaderSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
        transfer.Align();
    }
};
struct GraphicsWithoutTier3
{
    OldTierSettings m_ShaderSettings_Tier1;
    OldTierSettings m_ShaderSettings_Tier2;
    static const char* GetTypeString() { return "GraphicsSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        // Version 7 is the current one, so no upgrade takes part. What the test sees is purely how
        // absent fields are treated.
        transfer.SetVersion(7);
        transfer.Transfer(m_ShaderSettings_Tier1, "m_ShaderSettings_Tier1");
        transfer.Transfer(m_ShaderSettings_Tier2, "m_ShaderSettings_Tier2");
    }
};
} // namespace

// A field the stored layout lacks keeps the value the manager already holds.
TEST(GraphicsSettings, MatchingReadKeepsTheFieldsTheStoredLayoutLacks)
{
    GraphicsWithoutTier3 old;
    TypeTree tree;
    const dynamic_array<uint8_t> bytes = WriteOld(old, tree, "GraphicsSettings");
    Owned<GraphicsSettings> read;
    // Set before the read on a field that GraphicsWithoutTier3 does not write. If the reader
    // cleared unmatched fields, this ID would be lost.
    read->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader.ref = PPtr<Object>::FromInstanceID(4321);
    ReadMatching(*read.object, tree, bytes);
    EXPECT_TRUE(read->GetTierSettings(0).useCascadedShadowMaps);
    EXPECT_TRUE(read->GetTierSettings(1).useCascadedShadowMaps);
    EXPECT_FALSE(read->GetTierSettings(2).useCascadedShadowMaps);
    EXPECT_EQ(1, read->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Mode);
    EXPECT_EQ(4321, read->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader.ref.GetInstanceID());
}
