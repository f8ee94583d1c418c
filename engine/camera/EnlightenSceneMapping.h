#pragma once
// The realtime-lighting scene mapping the lighting settings keep: which renderers belong to which
// lighting system, how systems pack into atlases, which systems make up a terrain, and the probe sets. With
// several scenes loaded the mapping is the concatenation of per-scene groups, appended and removed with
// their indices fixed up. Every stored index is checked before it is used: records that point outside
// their lists are skipped rather than read.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/math/Vector4.h"
#include "engine/core/utilities/DynamicArray.h"

class Object;

// A 128-bit hash of the lighting data (16 bytes).
struct SceneHash128
{
    uint8_t bytes[16] = {};
    bool operator==(const SceneHash128& o) const { return std::memcmp(bytes, o.bytes, 16) == 0; }
    bool IsZero() const { return *this == SceneHash128(); }
};

struct EnlightenRendererInformation
{
    int32_t renderer = 0; // instance ID
    Vector4f dynamicLightmapSTInSystem{1, 1, 0, 0};
    int32_t systemId = 0;
    SceneHash128 instanceHash;
};

struct EnlightenSystemInformation
{
    int32_t rendererIndex = 0;
    int32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    SceneHash128 inputSystemHash;
    SceneHash128 radiositySystemHash;
};

struct EnlightenSceneMappingGroup
{
    uint8_t reserved[16] = {};
    int32_t groupId = 0;
    int32_t firstSystem = 0;
    int32_t systemCount = 0;
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    SceneHash128 atlasHash;
    int32_t firstSystemId = 0;
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;
};

// The first group with that ID in a group list, or -1.
int32_t FindGroup(const dynamic_array<EnlightenSceneMappingGroup>& groups, int32_t groupId);
void AddGroup(int32_t groupId, int32_t firstSystem, int32_t systemCount,
              dynamic_array<EnlightenSceneMappingGroup>& groups);

class EnlightenSceneMapping
{
public:
    dynamic_array<EnlightenRendererInformation> m_Renderers =
        dynamic_array<EnlightenRendererInformation>(kMemDynamicArray);
    dynamic_array<EnlightenSystemInformation> m_Systems =
        dynamic_array<EnlightenSystemInformation>(kMemDynamicArray);
    dynamic_array<SceneHash128> m_Probesets = dynamic_array<SceneHash128>(kMemDynamicArray);
    dynamic_array<EnlightenSceneMappingGroup> m_SceneGroups =
        dynamic_array<EnlightenSceneMappingGroup>(kMemDynamicArray);
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases =
        dynamic_array<EnlightenSystemAtlasInformation>(kMemDynamicArray);
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks =
        dynamic_array<EnlightenTerrainChunksInformation>(kMemDynamicArray);

    // (renderer instance ID, renderer index), sorted by ID, each ID once (its first renderer).
    void RebuildRendererLookup();
    const std::vector<std::pair<int32_t, int32_t>>& GetRendererLookup() const { return m_Lookup; }

    const EnlightenRendererInformation* FindRenderer(int32_t rendererInstanceID) const;
    SceneHash128 GetRendererInputSystemHash(int32_t rendererInstanceID) const;
    const EnlightenRendererInformation* GetSystemRenderers(int32_t systemIndex) const;
    int32_t GetSystemRendererCount(int32_t systemIndex) const;
    int32_t FindSystemByHash(const SceneHash128& inputSystemHash) const;
    const EnlightenSystemInformation* GetSystemByHash(const SceneHash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetAtlasForSystemHash(const SceneHash128& inputSystemHash) const;
    void CollectRadiositySystemHashes(dynamic_array<SceneHash128>& out) const;
    void CollectProbeSetHashes(dynamic_array<SceneHash128>& out) const;
    int32_t FindGroup(int32_t groupId) const { return ::FindGroup(m_SceneGroups, groupId); }

    bool FindTerrainChunks(int32_t rendererInstanceID, int32_t& firstSystem, int32_t& chunksX,
                           int32_t& chunksY) const;
    bool FindTerrainChunkCounts(const SceneHash128& inputSystemHash, int32_t& chunksX,
                                int32_t& chunksY) const;
    bool GetTerrainChunkScaleOffset(int32_t rendererInstanceID, const SceneHash128& inputSystemHash,
                                    Vector4f& out) const;
    // The record's scale-offset in its system; with a renderer that answers its own lightmap scale-offset,
    // that one taken out.
    static Vector4f GetRendererDynamicLightmapST(const Vector4f* rendererScaleOffset,
                                                 const EnlightenRendererInformation& record);

    void ResetGroups(int32_t groupId);
    void AppendMapping(int32_t groupId, const EnlightenSceneMapping& other);
    // Removes a group's renderers, systems and atlases with every later index fixed up. The result: -1 in
    // the low word (and 0 high) when it was the last group, else the end of its atlas range low and minus
    // its atlas count high; a group index outside the groups changes nothing and answers the last-group
    // form.
    int64_t RemoveGroup(int32_t groupIndex);
    // Every live renderer (of any renderer class) whose persistent bit is clear: the loaded scenes'
    // renderers, whose lightmap indices follow the groups' changes.
    static void CollectSceneRenderers(std::vector<Object*>& out);

private:
    bool IsSystem(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < m_Systems.size(); }
    // The system's renderer range when it lies inside the renderers.
    bool RendererRange(const EnlightenSystemInformation& system, int32_t& first, int32_t& count) const;

    std::vector<std::pair<int32_t, int32_t>> m_Lookup;
};

// Packs RemoveGroup's two words.
constexpr int64_t PackRemoveGroupResult(int32_t low, int32_t high)
{
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                static_cast<uint32_t>(low));
}
