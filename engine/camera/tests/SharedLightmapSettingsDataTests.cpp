// The lightmap settings' shared record: made once per field with its creation values, lists replaced by
// copies, and freed by the last holder; a render node's lightmap keywords and textures set up from it.
#include <gtest/gtest.h>

#include <string>

#include "engine/camera/RenderNode.h"
#include "engine/camera/SharedLightmapSettingsData.h"
#include "engine/camera/tests/BuiltinNamesScope.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/ShaderKeywords.h"

namespace
{
TEST(SharedLightmapSettingsData, MadeOnceWithItsCreationValuesAndFreedByTheLastHolder)
{
    SharedLightmapSettingsData* field = nullptr;
    SharedLightmapSettingsData* data = GetOrCreateSharedLightmapData(field);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(field, data);
    EXPECT_EQ(GetOrCreateSharedLightmapData(field), data);
    EXPECT_EQ(data->GetRefCount(), 1); // the settings' own reference only
    EXPECT_EQ(data->GetState(), 1);
    EXPECT_EQ(data->GetLightmapsMode(), 1);
    EXPECT_EQ(data->GetLightmaps(), nullptr);
    EXPECT_EQ(data->GetLightmapCount(), 0);
    EXPECT_EQ(data->GetRealtimeLightmaps(), nullptr);
    EXPECT_EQ(data->GetRealtimeLightmapCount(), 0);

    // A render loop's reference keeps the record after the settings let go.
    data->AddRef();
    data->Release();
    EXPECT_EQ(data->GetRefCount(), 1);
    data->Release(); // never filled: only the record is freed
}

TEST(SharedLightmapSettingsData, ListsAreCopiedAndEmptiedByNullOrNegativeCounts)
{
    SharedLightmapSettingsData* field = nullptr;
    SharedLightmapSettingsData* data = GetOrCreateSharedLightmapData(field);
    SharedLightmapSettingsData::LightmapTextures baked[] = {{10, 11}, {20, 21}};
    data->SetLightmaps(baked, 2);
    baked[0].lightmap = 99;
    ASSERT_EQ(data->GetLightmapCount(), 2);
    EXPECT_EQ(data->GetLightmaps()[0].lightmap, 10u);
    EXPECT_EQ(data->GetLightmaps()[1].indirectLightmap, 21u);
    const SharedLightmapSettingsData::RealtimeLightmapTextures realtime[] = {{{1, 2, 3}}};
    data->SetRealtimeLightmaps(realtime, 1);
    EXPECT_EQ(data->GetRealtimeLightmaps()[0].textures[2], 3u);

    data->SetLightmaps(baked, -4);
    EXPECT_EQ(data->GetLightmapCount(), 0);
    EXPECT_EQ(data->GetLightmaps(), nullptr);
    data->SetRealtimeLightmaps(nullptr, 3);
    EXPECT_EQ(data->GetRealtimeLightmapCount(), 0);
    data->SetLightmaps(baked, 1);
    data->Release(); // frees the remaining list with the record
}

// The keywords and built-in textures of a node's lightmaps, by mode and index: no lightmap sets the two
// OFF keywords and no directional one; an index past the slots binds texture 0; the realtime triple's
// second and third textures follow the mode.
TEST(SetupNodeLightmaps, KeywordsAndTexturesFollowTheIndicesAndTheMode)
{
    const BuiltinNamesScope names;
    SharedLightmapSettingsData* field = nullptr;
    SharedLightmapSettingsData* data = GetOrCreateSharedLightmapData(field);
    const SharedLightmapSettingsData::LightmapTextures baked[] = {{10, 11}, {20, 21}};
    data->SetLightmaps(baked, 2);
    const SharedLightmapSettingsData::RealtimeLightmapTextures realtime[] = {{{30, 31, 32}}};
    data->SetRealtimeLightmaps(realtime, 1);
    struct Case
    {
        const char* name;
        int32_t mode;
        uint16_t staticIndex, dynamicIndex;
        const char* keywords; // the lightmap keywords on afterwards, in byte order
        uint32_t lightmap, indirect, dynamic, directionality, normal; // 7 untouched
    };
    const Case cases[] = {
        {"none", 1, 0xFFFF, 0xFFFF, "DYNAMICLIGHTMAP_OFF LIGHTMAP_OFF", 7, 7, 7, 7, 7},
        {"none (0xFFFE)", 2, 0xFFFE, 0xFFFF, "DYNAMICLIGHTMAP_OFF LIGHTMAP_OFF", 7, 7, 7, 7, 7},
        {"baked slot 1, combined", 1, 1, 0xFFFF, "DIRLIGHTMAP_COMBINED DYNAMICLIGHTMAP_OFF LIGHTMAP_ON", 20, 21, 7,
         7, 7},
        {"baked past the slots", 0, 5, 0xFFFF, "DYNAMICLIGHTMAP_OFF LIGHTMAP_ON", 0, 0, 7, 7, 7},
        {"realtime only, separate", 2, 0xFFFF, 0, "DIRLIGHTMAP_SEPARATE DYNAMICLIGHTMAP_ON LIGHTMAP_OFF", 7, 7, 30,
         31, 32},
        {"realtime, mode 0", 0, 0xFFFF, 0, "DYNAMICLIGHTMAP_ON LIGHTMAP_OFF", 7, 7, 30, 7, 7},
        {"both, combined", 1, 0, 0, "DIRLIGHTMAP_COMBINED DYNAMICLIGHTMAP_ON LIGHTMAP_ON", 10, 11, 30, 31, 7},
        {"realtime past the triples", 2, 0xFFFF, 3, "DIRLIGHTMAP_SEPARATE DYNAMICLIGHTMAP_ON LIGHTMAP_OFF", 7, 7, 0,
         0, 0},
    };
    const char* const kTextures[] = {"torvo_Lightmap", "torvo_LightmapInd", "torvo_DynamicLightmap",
                                     "torvo_DynamicDirectionality", "torvo_DynamicNormal"};
    for (const Case& c : cases)
    {
        data->SetLightmapsMode(c.mode);
        // A state left by an earlier node: every lightmap keyword on, every texture 7.
        ShaderKeywordSet keywords = ShaderKeywords::ParseKeywordSet(
            "LIGHTMAP_ON LIGHTMAP_OFF DIRLIGHTMAP_COMBINED DIRLIGHTMAP_SEPARATE DYNAMICLIGHTMAP_ON "
            "DYNAMICLIGHTMAP_OFF LOD_FADE_CROSSFADE");
        auto* values = new BuiltinShaderParamValues();
        for (const char* name : kTextures)
            values->textures[FindBuiltinShaderParam(kBuiltinTexture, name)].texture.m_ID = 7;
        SetupNodeLightmaps(data, c.staticIndex, c.dynamicIndex, keywords, *values);
        EXPECT_EQ(ShaderKeywords::ToString(keywords), std::string(c.keywords) + " LOD_FADE_CROSSFADE") << c.name;
        const uint32_t want[] = {c.lightmap, c.indirect, c.dynamic, c.directionality, c.normal};
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(values->textures[FindBuiltinShaderParam(kBuiltinTexture, kTextures[t])].texture.m_ID, want[t])
                << c.name << ": " << kTextures[t];
        delete values;
    }
    // Without a snapshot a lightmapped node binds nothing but still picks its lightmapped programs.
    ShaderKeywordSet keywords;
    BuiltinShaderParamValues* values = new BuiltinShaderParamValues();
    SetupNodeLightmaps(nullptr, 0, 0xFFFF, keywords, *values);
    EXPECT_EQ(ShaderKeywords::ToString(keywords), "DIRLIGHTMAP_COMBINED DYNAMICLIGHTMAP_OFF LIGHTMAP_ON");
    EXPECT_EQ(values->textures[FindBuiltinShaderParam(kBuiltinTexture, "torvo_Lightmap")].texture.m_ID, 0u);
    delete values;
    data->Release();
}
} // namespace
