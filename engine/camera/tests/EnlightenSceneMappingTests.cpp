// The realtime-lighting scene mapping: the renderer lookup, system and atlas queries, terrain chunks,
// groups appended and removed with their indices fixed up, and groups or records that point outside their
// lists.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/camera/EnlightenSceneMapping.h"

namespace
{
SceneHash128 Hash(uint8_t v)
{
    SceneHash128 h;
    h.bytes[0] = v;
    h.bytes[15] = static_cast<uint8_t>(v ^ 0x5A);
    return h;
}

// One scene: `systems` systems of two renderers each (IDs from `firstRenderer`), system i in atlas i / 2,
// input hashes from `hashBase`.
EnlightenSceneMapping MappingScene(int32_t systems, int32_t firstRenderer, uint8_t hashBase)
{
    EnlightenSceneMapping m;
    for (int32_t i = 0; i < systems; ++i)
    {
        EnlightenSystemInformation s;
        s.rendererIndex = 2 * i;
        s.rendererSize = 2;
        s.atlasIndex = i / 2;
        s.inputSystemHash = Hash(static_cast<uint8_t>(hashBase + i));
        s.radiositySystemHash = Hash(static_cast<uint8_t>(hashBase + 100 + i));
        m.m_Systems.push_back(s);
        for (int32_t r = 0; r < 2; ++r)
        {
            EnlightenRendererInformation info;
            info.renderer = firstRenderer + 2 * i + r;
            info.systemId = i;
            m.m_Renderers.push_back(info);
        }
        if (i % 2 == 0)
        {
            EnlightenSystemAtlasInformation atlas;
            atlas.firstSystemId = i;
            atlas.atlasSize = 256;
            m.m_SystemAtlases.push_back(atlas);
        }
    }
    m.RebuildRendererLookup();
    return m;
}
} // namespace

TEST(EnlightenSceneMapping, TheLookupKeepsTheFirstRendererOfEachID)
{
    EnlightenSceneMapping m;
    for (int32_t id : {5, 3, 5})
    {
        EnlightenRendererInformation info;
        info.renderer = id;
        m.m_Renderers.push_back(info);
    }
    m.RebuildRendererLookup();
    const std::vector<std::pair<int32_t, int32_t>> expected = {{3, 1}, {5, 0}};
    EXPECT_EQ(m.GetRendererLookup(), expected);
    EXPECT_EQ(m.FindRenderer(5), &m.m_Renderers[0]);
    EXPECT_EQ(m.FindRenderer(4), nullptr);
}

TEST(EnlightenSceneMapping, SystemAtlasAndHashQueries)
{
    EnlightenSceneMapping m = MappingScene(3, 10, 1);
    EXPECT_EQ(m.GetRendererInputSystemHash(13), Hash(2));
    EXPECT_TRUE(m.GetRendererInputSystemHash(99).IsZero());
    EXPECT_EQ(m.GetSystemRenderers(2), &m.m_Renderers[4]);
    EXPECT_EQ(m.GetSystemRenderers(3), nullptr);
    EXPECT_EQ(m.GetSystemRendererCount(1), 2);
    EXPECT_EQ(m.GetSystemRendererCount(-1), 0);
    EXPECT_EQ(m.FindSystemByHash(Hash(3)), 2);
    EXPECT_EQ(m.FindSystemByHash(Hash(9)), -1);
    EXPECT_EQ(m.GetAtlasForSystemHash(Hash(3)), &m.m_SystemAtlases[1]);
    dynamic_array<SceneHash128> hashes(kMemTempAlloc);
    m.CollectRadiositySystemHashes(hashes);
    ASSERT_EQ(hashes.size(), 3u);
    EXPECT_EQ(hashes[2], Hash(103));
    // A record that points outside its lists is not followed.
    m.m_Renderers[0].systemId = 40;
    m.m_Systems[1].atlasIndex = 7;
    m.m_Systems[2].rendererIndex = 5; // 5 + 2 past the six renderers
    EXPECT_TRUE(m.GetRendererInputSystemHash(10).IsZero());
    EXPECT_EQ(m.GetAtlasForSystemHash(Hash(2)), nullptr);
    EXPECT_EQ(m.GetSystemRenderers(2), nullptr);
}

TEST(EnlightenSceneMapping, TerrainChunks)
{
    // A 4 x 2 terrain over systems 0 .. 7, its first system's first renderer is 100.
    EnlightenSceneMapping m = MappingScene(8, 100, 20);
    EnlightenTerrainChunksInformation terrain;
    terrain.firstSystemId = 0;
    terrain.numChunksInX = 4;
    terrain.numChunksInY = 2;
    m.m_TerrainChunks.push_back(terrain);
    int32_t first = -1, x = 0, y = 0;
    ASSERT_TRUE(m.FindTerrainChunks(100, first, x, y));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(x, 4);
    EXPECT_FALSE(m.FindTerrainChunks(101, first, x, y));
    ASSERT_TRUE(m.FindTerrainChunkCounts(Hash(20), x, y));
    EXPECT_EQ(y, 2);
    Vector4f st;
    ASSERT_TRUE(m.GetTerrainChunkScaleOffset(100, Hash(25), st));
    EXPECT_FLOAT_EQ(st.x, 0.25f);
    EXPECT_FLOAT_EQ(st.y, 0.5f);
    EXPECT_FLOAT_EQ(st.z, 0.25f);
    EXPECT_FLOAT_EQ(st.w, 0.5f);
    EXPECT_FALSE(m.GetTerrainChunkScaleOffset(100, Hash(60), st));
}

TEST(EnlightenSceneMapping, DynamicLightmapScaleOffsetInTheSystem)
{
    EnlightenRendererInformation record;
    record.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
    const Vector4f plain = EnlightenSceneMapping::GetRendererDynamicLightmapST(nullptr, record);
    EXPECT_EQ(plain.x, 0.5f);
    const Vector4f own(2, 4, 1, 1);
    const Vector4f taken = EnlightenSceneMapping::GetRendererDynamicLightmapST(&own, record);
    EXPECT_FLOAT_EQ(taken.x, 0.25f);
    EXPECT_FLOAT_EQ(taken.y, 0.0625f);
    EXPECT_FLOAT_EQ(taken.z, 0.1f - 0.5f * 1 / 2);
    EXPECT_FLOAT_EQ(taken.w, 0.2f - 0.25f * 1 / 4);
}

TEST(EnlightenSceneMapping, GroupsAppendAndRemoveWithTheirIndicesFixedUp)
{
    EnlightenSceneMapping m;
    m.ResetGroups(7);
    EXPECT_TRUE(m.m_SceneGroups.empty()) << "no systems, no group";
    m.AppendMapping(1, MappingScene(2, 10, 1)); // systems 0, 1; atlas 0
    EnlightenSceneMapping second = MappingScene(4, 50, 40);
    EnlightenTerrainChunksInformation terrain;
    terrain.firstSystemId = 2;
    terrain.numChunksInX = 2;
    terrain.numChunksInY = 1;
    second.m_TerrainChunks.push_back(terrain);
    m.AppendMapping(2, second); // systems 2 .. 5; atlases 1, 2
    ASSERT_EQ(m.m_SceneGroups.size(), 2u);
    EXPECT_EQ(m.m_SceneGroups[1].firstSystem, 2);
    EXPECT_EQ(m.m_Systems[3].rendererIndex, 6);
    EXPECT_EQ(m.m_Systems[5].atlasIndex, 2);
    EXPECT_EQ(m.m_Renderers[5].systemId, 2);
    EXPECT_EQ(m.m_SystemAtlases[2].firstSystemId, 4);
    EXPECT_EQ(m.m_TerrainChunks[0].firstSystemId, 4);
    EXPECT_EQ(m.FindGroup(2), 1);
    EXPECT_EQ(m.FindGroup(3), -1);

    // Removing the first group: the end of its atlas range and minus its atlas count.
    EnlightenSceneMapping copy = m;
    const int64_t first = copy.RemoveGroup(0);
    EXPECT_EQ(static_cast<int32_t>(first & 0xFFFFFFFF), 1);
    EXPECT_EQ(static_cast<int32_t>(first >> 32), -1);
    ASSERT_EQ(copy.m_Systems.size(), 4u);
    EXPECT_EQ(copy.m_Systems[0].rendererIndex, 0);
    EXPECT_EQ(copy.m_Systems[3].atlasIndex, 1);
    EXPECT_EQ(copy.m_Renderers[0].systemId, 0);
    EXPECT_EQ(copy.m_Renderers[0].renderer, 50);
    EXPECT_EQ(copy.m_SceneGroups[0].firstSystem, 0);
    EXPECT_EQ(copy.m_SystemAtlases[0].firstSystemId, 0);
    EXPECT_EQ(copy.m_TerrainChunks[0].firstSystemId, 2);
    EXPECT_EQ(copy.FindRenderer(50), &copy.m_Renderers[0]);
    EXPECT_EQ(copy.FindRenderer(10), nullptr);

    // Removing the last group: -1 with a zero high part; its terrain goes with it.
    const int64_t last = m.RemoveGroup(1);
    EXPECT_EQ(last, PackRemoveGroupResult(-1, 0));
    EXPECT_EQ(m.m_Systems.size(), 2u);
    EXPECT_EQ(m.m_SystemAtlases.size(), 1u);
    EXPECT_TRUE(m.m_TerrainChunks.empty());
}

TEST(EnlightenSceneMapping, AGroupWithoutSystemsRemovesOnlyItself)
{
    EnlightenSceneMapping m;
    AddGroup(4, 0, 0, m.m_SceneGroups); // no systems, at the very start
    m.AppendMapping(5, MappingScene(2, 10, 1));
    ASSERT_EQ(m.m_SceneGroups.size(), 2u);
    EXPECT_EQ(m.RemoveGroup(0), PackRemoveGroupResult(0, 0));
    ASSERT_EQ(m.m_SceneGroups.size(), 1u);
    EXPECT_EQ(m.m_SceneGroups[0].groupId, 5);
    EXPECT_EQ(m.m_Systems.size(), 2u);
    EXPECT_EQ(m.m_Renderers.size(), 4u);
    // A group whose systems lie past the list, and an index outside the groups.
    AddGroup(6, 10, 3, m.m_SceneGroups);
    EXPECT_EQ(m.RemoveGroup(1), PackRemoveGroupResult(-1, 0));
    EXPECT_EQ(m.m_Systems.size(), 2u);
    EXPECT_EQ(m.RemoveGroup(9), PackRemoveGroupResult(-1, 0));
    EXPECT_EQ(m.m_SceneGroups.size(), 1u);
}

// Stored records may hold any index (a bundle's mapping is read as it stands): appending and removing
// groups fix such indices up without overflowing, and the records stay skipped as outside their lists.
TEST(EnlightenSceneMapping, ExtremeStoredIndicesAreFixedUpWithoutOverflow)
{
    EnlightenSceneMapping m;
    m.AppendMapping(1, MappingScene(1, 10, 1));
    EnlightenSceneMapping stored = MappingScene(2, 50, 40);
    stored.m_Renderers[0].systemId = INT32_MAX;
    stored.m_Systems[1].atlasIndex = INT32_MAX;
    stored.m_SystemAtlases[0].firstSystemId = INT32_MAX;
    m.AppendMapping(2, stored);
    EXPECT_EQ(INT32_MIN, m.m_Renderers[2].systemId) << "wrapped, not overflowed";
    m.m_Renderers[3].systemId = INT32_MIN;
    m.m_Systems[2].rendererIndex = INT32_MIN;
    m.RemoveGroup(0);
    EXPECT_EQ(INT32_MAX - 1, m.m_Systems[1].rendererIndex);
    EXPECT_EQ(INT32_MAX, m.m_Systems[1].atlasIndex);
    EXPECT_EQ(INT32_MAX, m.m_Renderers[1].systemId);
    EXPECT_EQ(nullptr, m.GetSystemAtlas(&m.m_Systems[1])) << "an atlas index past the atlases names none";
    // The removed group's own systems with the largest atlas index.
    m.m_Systems[0].atlasIndex = INT32_MAX;
    m.m_Systems[1].atlasIndex = INT32_MAX;
    m.RemoveGroup(0);
    EXPECT_TRUE(m.m_Systems.empty());
}
