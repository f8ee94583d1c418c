/*
 * Joins per-scene lists of renderers, systems, atlases and terrain records into flat lists that
 * refer to each other by index, and answers searches over them. Appending shifts the incoming
 * indices by the sizes the lists had before; removing cuts out ranges and shifts the indices
 * behind them back. Renderer searches go through a sorted lookup, so code that edits m_Renderers
 * directly must call RebuildRendererLookup before FindRenderer, while AppendMapping and
 * RemoveGroup do so themselves. The record pointers handed out point into the lists and must not
 * be kept across a change to them.
 */
#include "engine/camera/EnlightenSceneMapping.h"

#include <algorithm>
#include <climits>

#include "engine/objects/Object.h"

namespace
{
// The scene renderers' component class, the base of every renderer kind (above this module).
constexpr int32_t kRendererClassID = 25;

// Index fix-ups of stored records: a record from a bundle may hold any value, so the fix-up wraps instead
// of overflowing; a record left pointing outside its lists is skipped by the checks on use.
void Shift(int32_t& index, int64_t by)
{
    // Unsigned addition is modulo 2^32, so a negative shift works too: 5 shifted by -3 is 5 +
    // 4294967293, which wraps to 2.
    index = static_cast<int32_t>(static_cast<uint32_t>(index) + static_cast<uint32_t>(by));
}
} // namespace

int32_t FindGroup(const dynamic_array<EnlightenSceneMappingGroup>& groups, int32_t groupId)
{
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].groupId == groupId)
            return static_cast<int32_t>(i);
    return -1;
}

void AddGroup(int32_t groupId, int32_t firstSystem, int32_t systemCount,
              dynamic_array<EnlightenSceneMappingGroup>& groups)
{
    EnlightenSceneMappingGroup group;
    group.groupId = groupId;
    group.firstSystem = firstSystem;
    group.systemCount = systemCount;
    groups.push_back(group);
}

void EnlightenSceneMapping::RebuildRendererLookup()
{
    m_Lookup.clear();
    m_Lookup.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_Lookup.emplace_back(m_Renderers[i].renderer, static_cast<int32_t>(i));
    // Entries were added in index order and the sort is stable, so among equal IDs the lowest
    // index comes first and is the one std::unique keeps: (7, 0), (3, 1), (7, 2) becomes (3, 1),
    // (7, 0).
    std::stable_sort(m_Lookup.begin(), m_Lookup.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_Lookup.erase(std::unique(m_Lookup.begin(), m_Lookup.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   m_Lookup.end());
}

const EnlightenRendererInformation* EnlightenSceneMapping::FindRenderer(int32_t rendererInstanceID) const
{
    auto it = std::lower_bound(m_Lookup.begin(), m_Lookup.end(), rendererInstanceID,
                               [](const auto& entry, int32_t id) { return entry.first < id; });
    if (it == m_Lookup.end() || it->first != rendererInstanceID)
        return nullptr;
    // The renderer list is public and may have shrunk since the lookup was built, so the stored
    // index is checked again.
    if (it->second < 0 || static_cast<size_t>(it->second) >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[it->second];
}

SceneHash128 EnlightenSceneMapping::GetRendererInputSystemHash(int32_t rendererInstanceID) const
{
    const EnlightenRendererInformation* record = FindRenderer(rendererInstanceID);
    // An unknown renderer and a record with a system index out of range both give a default hash,
    // for which IsZero is true.
    if (record == nullptr || !IsSystem(record->systemId))
        return SceneHash128();
    return m_Systems[record->systemId].inputSystemHash;
}

bool EnlightenSceneMapping::RendererRange(const EnlightenSystemInformation& system, int32_t& first,
                                          int32_t& count) const
{
    first = system.rendererIndex;
    count = system.rendererSize;
    // The sum is formed in 64 bits because two large stored values would overflow int32_t. An
    // empty range starting exactly at the end of the list passes, which is why GetSystemRenderers
    // tests the start once more.
    return first >= 0 && count >= 0 &&
           static_cast<int64_t>(first) + count <= static_cast<int64_t>(m_Renderers.size());
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetSystemRenderers(int32_t systemIndex) const
{
    if (!IsSystem(systemIndex))
        return nullptr;
    int32_t first = 0, count = 0;
    if (!RendererRange(m_Systems[systemIndex], first, count) ||
        static_cast<size_t>(first) >= m_Renderers.size())
        return nullptr;
    // A system with no renderers can still get a pointer here, to a record that is not its own, so
    // callers must look at the count as well.
    return &m_Renderers[first];
}

int32_t EnlightenSceneMapping::GetSystemRendererCount(int32_t systemIndex) const
{
    // This is the stored size without a range check; it may bound a loop only when
    // GetSystemRenderers returned a pointer for the same index.
    return IsSystem(systemIndex) ? m_Systems[systemIndex].rendererSize : 0;
}

int32_t EnlightenSceneMapping::FindSystemByHash(const SceneHash128& inputSystemHash) const
{
    // A linear search in which the first of several systems with equal hashes wins.
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return static_cast<int32_t>(i);
    return -1;
}

const EnlightenSystemInformation*
EnlightenSceneMapping::GetSystemByHash(const SceneHash128& inputSystemHash) const
{
    const int32_t index = FindSystemByHash(inputSystemHash);
    return index >= 0 ? &m_Systems[index] : nullptr;
}

const EnlightenSystemAtlasInformation*
EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 ||
        static_cast<size_t>(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[system->atlasIndex];
}

const EnlightenSystemAtlasInformation*
EnlightenSceneMapping::GetAtlasForSystemHash(const SceneHash128& inputSystemHash) const
{
    // An unknown hash gives a null system, which GetSystemAtlas answers with null, so nothing
    // needs testing in between.
    return GetSystemAtlas(GetSystemByHash(inputSystemHash));
}

void EnlightenSceneMapping::CollectRadiositySystemHashes(dynamic_array<SceneHash128>& out) const
{
    out.clear();
    // One hash per system, duplicates kept, so out[i] belongs to m_Systems[i].
    for (const EnlightenSystemInformation& system : m_Systems)
        out.push_back(system.radiositySystemHash);
}

void EnlightenSceneMapping::CollectProbeSetHashes(dynamic_array<SceneHash128>& out) const
{
    out.assign(m_Probesets.begin(), m_Probesets.end());
}

bool EnlightenSceneMapping::FindTerrainChunks(int32_t rendererInstanceID, int32_t& firstSystem,
                                              int32_t& chunksX, int32_t& chunksY) const
{
    // A terrain is recognised by the first renderer of its first system. The outputs are written
    // only on a match and otherwise keep the caller's values.
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetSystemRenderers(terrain.firstSystemId);
        if (first != nullptr && GetSystemRendererCount(terrain.firstSystemId) > 0 &&
            first->renderer == rendererInstanceID)
        {
            firstSystem = terrain.firstSystemId;
            chunksX = terrain.numChunksInX;
            chunksY = terrain.numChunksInY;
            return true;
        }
    }
    return false;
}

bool EnlightenSceneMapping::FindTerrainChunkCounts(const SceneHash128& inputSystemHash, int32_t& chunksX,
                                                   int32_t& chunksY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        // Only the first system's hash is compared, so a later chunk's own hash does not lead to
        // its terrain here; GetTerrainChunkScaleOffset walks the chunks.
        if (IsSystem(terrain.firstSystemId) &&
            m_Systems[terrain.firstSystemId].inputSystemHash == inputSystemHash)
        {
            chunksX = terrain.numChunksInX;
            chunksY = terrain.numChunksInY;
            return true;
        }
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(int32_t rendererInstanceID,
                                                       const SceneHash128& inputSystemHash,
                                                       Vector4f& out) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetSystemRenderers(terrain.firstSystemId);
        if (first == nullptr || GetSystemRendererCount(terrain.firstSystemId) == 0 ||
            first->renderer != rendererInstanceID)
            continue;
        const int32_t x = terrain.numChunksInX, y = terrain.numChunksInY;
        if (x <= 0 || y <= 0)
            continue;
        for (int32_t j = 0; j < x * y; ++j)
        {
            // A terrain's chunks are consecutive systems, row by row. The index is checked in 64
            // bits before it is narrowed, and once one chunk lies past the list the following ones
            // do too, so the walk ends.
            const int64_t system = static_cast<int64_t>(terrain.firstSystemId) + j;
            if (system > INT32_MAX || !IsSystem(static_cast<int32_t>(system)))
                break;
            if (m_Systems[static_cast<size_t>(system)].inputSystemHash == inputSystemHash)
            {
                // j % x is the column and j / x the row: with 4 by 2 chunks, j = 6 is column 2,
                // row 1, giving scale (0.25, 0.5) and offset (0.5, 0.5).
                out = Vector4f(1.0f / x, 1.0f / y, static_cast<float>(j % x) / x,
                               static_cast<float>(j / x) / y);
                return true;
            }
        }
    }
    return false;
}

Vector4f EnlightenSceneMapping::GetRendererDynamicLightmapST(const Vector4f* rendererScaleOffset,
                                                             const EnlightenRendererInformation& record)
{
    const Vector4f& st = record.dynamicLightmapSTInSystem;
    if (rendererScaleOffset == nullptr)
        return st;
    const Vector4f& r = *rendererScaleOffset;
    // A zero scale cannot be divided out, so the record's value is returned unchanged.
    if (r.x == 0.0f || r.y == 0.0f)
        return st;
    // The result, applied after r, equals st. In x, with st scale 0.5 and offset 0.25, and r scale
    // 0.5 and offset 0.1, it is scale 1 and offset 0.25 - 0.5 * 0.1 / 0.5 = 0.15; coordinate 1
    // goes to 0.6 and then 0.75, the same as 0.5 + 0.25.
    return Vector4f(st.x / r.x, st.y / r.y, st.z - st.x * r.z / r.x, st.w - st.y * r.w / r.y);
}

void EnlightenSceneMapping::ResetGroups(int32_t groupId)
{
    m_SceneGroups.clear();
    // A mapping without systems ends up with no group at all, unlike AppendMapping, which adds a
    // group even for an empty one.
    if (!m_Systems.empty())
        AddGroup(groupId, 0, static_cast<int32_t>(m_Systems.size()), m_SceneGroups);
}

void EnlightenSceneMapping::AppendMapping(int32_t groupId, const EnlightenSceneMapping& other)
{
    // The sizes must be read before anything is added: they are the positions where the other
    // mapping's records will start. With 3 systems already here, its system 0 becomes system 3.
    const int32_t systems = static_cast<int32_t>(m_Systems.size());
    const int32_t renderers = static_cast<int32_t>(m_Renderers.size());
    const int32_t atlases = static_cast<int32_t>(m_SystemAtlases.size());
    AddGroup(groupId, systems, static_cast<int32_t>(other.m_Systems.size()), m_SceneGroups);
    // The loops take each record by value, so the shifts leave the other mapping unchanged.
    for (EnlightenRendererInformation r : other.m_Renderers)
    {
        Shift(r.systemId, systems);
        m_Renderers.push_back(r);
    }
    for (EnlightenSystemInformation s : other.m_Systems)
    {
        Shift(s.rendererIndex, renderers);
        Shift(s.atlasIndex, atlases);
        m_Systems.push_back(s);
    }
    for (EnlightenSystemAtlasInformation a : other.m_SystemAtlases)
    {
        Shift(a.firstSystemId, systems);
        m_SystemAtlases.push_back(a);
    }
    for (EnlightenTerrainChunksInformation t : other.m_TerrainChunks)
    {
        Shift(t.firstSystemId, systems);
        m_TerrainChunks.push_back(t);
    }
    RebuildRendererLookup();
}

int64_t EnlightenSceneMapping::RemoveGroup(int32_t groupIndex)
{
    const int64_t lastGroupResult = PackRemoveGroupResult(-1, 0);
    if (groupIndex < 0 || static_cast<size_t>(groupIndex) >= m_SceneGroups.size())
        return lastGroupResult;
    // Taken before the erasures below, which change the group count.
    const bool wasLast = static_cast<size_t>(groupIndex) + 1 == m_SceneGroups.size();
    const int32_t s = m_SceneGroups[groupIndex].firstSystem;
    const int32_t n = m_SceneGroups[groupIndex].systemCount;
    // A group without systems, or whose systems lie outside the list, has nothing else to remove: only
    // the group goes (no system before its first one is read).
    if (n <= 0 || s < 0 || static_cast<int64_t>(s) + n > static_cast<int64_t>(m_Systems.size()))
    {
        m_SceneGroups.erase(m_SceneGroups.begin() + groupIndex);
        RebuildRendererLookup();
        return wasLast ? lastGroupResult : PackRemoveGroupResult(0, 0);
    }

    // Renderer range, clamped to the renderers.
    const int32_t rendererCount = static_cast<int32_t>(m_Renderers.size());
    // Only the first system's start and the last system's end are used, so the group's renderers
    // must form one run in system order. Using r0 as the lower bound for r1 keeps the range from
    // being reversed.
    int32_t r0 = std::clamp(m_Systems[s].rendererIndex, 0, rendererCount);
    const EnlightenSystemInformation& lastSystem = m_Systems[s + n - 1];
    int32_t r1 = static_cast<int32_t>(std::clamp<int64_t>(
        static_cast<int64_t>(lastSystem.rendererIndex) + lastSystem.rendererSize, r0, rendererCount));
    // Atlas range over the group's systems, clamped to the atlases.
    const int32_t atlasCount = static_cast<int32_t>(m_SystemAtlases.size());
    // Atlas indices 2, 3, 3 give a0 = 2 and, one past the highest, a1 = 4. If all systems store
    // -1, both end as 0 and the range is empty.
    int32_t a0 = atlasCount, a1 = -1;
    for (int32_t i = s; i < s + n; ++i)
    {
        a0 = std::min(a0, m_Systems[i].atlasIndex);
        a1 = std::max(a1, m_Systems[i].atlasIndex);
    }
    a0 = std::clamp(a0, 0, atlasCount);
    a1 = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(a1) + 1, a0, atlasCount));

    // The bounds are plain numbers by now, so the lists can be erased in turn; lastSystem refers
    // into m_Systems and must not be read once that is erased.
    m_Renderers.erase(m_Renderers.begin() + r0, m_Renderers.begin() + r1);
    m_Systems.erase(m_Systems.begin() + s, m_Systems.begin() + s + n);
    m_SceneGroups.erase(m_SceneGroups.begin() + groupIndex);
    m_SystemAtlases.erase(m_SystemAtlases.begin() + a0, m_SystemAtlases.begin() + a1);

    // Records from r0 on stood behind the removed ones, and their systems moved down by n. This
    // relies on groups lying in the same order in each list, as AppendMapping lays them out.
    for (size_t i = static_cast<size_t>(r0); i < m_Renderers.size(); ++i)
        Shift(m_Renderers[i].systemId, -n);
    for (size_t i = static_cast<size_t>(s); i < m_Systems.size(); ++i)
    {
        Shift(m_Systems[i].rendererIndex, -(r1 - r0));
        Shift(m_Systems[i].atlasIndex, -(a1 - a0));
    }
    for (size_t i = static_cast<size_t>(groupIndex); i < m_SceneGroups.size(); ++i)
        Shift(m_SceneGroups[i].firstSystem, -n);
    for (size_t i = static_cast<size_t>(a0); i < m_SystemAtlases.size(); ++i)
        Shift(m_SystemAtlases[i].firstSystemId, -n);
    for (size_t i = 0; i < m_TerrainChunks.size();)
    {
        EnlightenTerrainChunksInformation& t = m_TerrainChunks[i];
        if (t.firstSystemId >= s && t.firstSystemId < s + n)
        {
            // A terrain goes when its first system was in the group. The index is not advanced,
            // because the next record has moved into this place.
            m_TerrainChunks.erase(m_TerrainChunks.begin() + i);
            continue;
        }
        // Terrains that start before the group keep their index, since their systems did not move.
        if (t.firstSystemId >= s + n)
            Shift(t.firstSystemId, -n);
        ++i;
    }
    RebuildRendererLookup();
    // Removing atlases 2 and 3 answers 4 low and -2 high: atlas indices from 4 on have to move by
    // -2.
    return wasLast ? lastGroupResult : PackRemoveGroupResult(a1, -(a1 - a0));
}

void EnlightenSceneMapping::CollectSceneRenderers(std::vector<Object*>& out)
{
    out.clear();
    dynamic_array<Object*, alignof(Object*)> found(kMemTempAlloc);
    Object::FindObjectsOfType(kRendererClassID, found, false);
    for (Object* object : found)
        if (object != nullptr && !object->IsPersistent())
            out.push_back(object);
}
