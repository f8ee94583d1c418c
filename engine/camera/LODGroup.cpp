/*
 * Keeps a group's renderer list, its per-level ID lists and each renderer's back pointer in
 * agreement. AddRenderer and RemoveRenderer update the group's lists first and then tell the
 * renderer, and the destructor tells those still listed. Levels store instance IDs, not pointers,
 * and GetLevelMask turns them back into bits.
 */
#include "engine/camera/LODGroup.h"

#include <algorithm>

#include "engine/camera/BaseRenderer.h"

LODGroup::LODGroup(int16_t dataSet, int16_t index, int32_t levelCount)
    : m_DataSet(dataSet), m_Index(index), m_Levels(static_cast<size_t>(std::clamp(levelCount, 0, 8)))
{
}

LODGroup::~LODGroup()
{
    // The renderers outlive the group: each forgets it.
    for (const Member& member : m_Renderers)
        member.renderer->LODGroupReleased();
}

void LODGroup::AddRenderer(BaseRenderer& renderer, uint32_t levelMask)
{
    if (LODGroup* previous = renderer.GetLODGroup(); previous != nullptr && previous != this)
        previous->RemoveRenderer(renderer);
    const int32_t instanceID = renderer.GetRendererInstanceID();
    // Adding a renderer again makes no second entry but adds levels: mask 1 and later mask 2 leave
    // it at levels 0 and 1.
    if (std::none_of(m_Renderers.begin(), m_Renderers.end(),
                     [&](const Member& member) { return member.renderer == &renderer; }))
        m_Renderers.push_back(Member{&renderer, instanceID});
    for (size_t level = 0; level < m_Levels.size(); ++level)
    {
        std::vector<int32_t>& ids = m_Levels[level];
        const bool listed = std::find(ids.begin(), ids.end(), instanceID) != ids.end();
        if ((levelMask & (1u << level)) != 0 && !listed)
            ids.push_back(instanceID);
    }
    // The renderer gets its full mask, including levels from earlier calls. Bits beyond the level
    // count are dropped.
    renderer.LODGroupAssigned(this, GetLevelMask(instanceID));
}

void LODGroup::RemoveRenderer(BaseRenderer& renderer)
{
    auto found = std::find_if(m_Renderers.begin(), m_Renderers.end(),
                              [&](const Member& member) { return member.renderer == &renderer; });
    if (found == m_Renderers.end())
        return;
    // Read before the last entry overwrites this one, since the levels are cleaned by ID.
    const int32_t instanceID = found->instanceID;
    *found = m_Renderers.back();
    m_Renderers.pop_back();
    for (std::vector<int32_t>& ids : m_Levels)
        std::erase(ids, instanceID);
    renderer.LODGroupReleased();
}

uint32_t LODGroup::GetLevelMask(int32_t instanceID) const
{
    // An ID listed at levels 0 and 2 gives 1 + 4 = 5; an unknown ID gives 0.
    uint32_t mask = 0;
    for (size_t level = 0; level < m_Levels.size(); ++level)
        if (std::find(m_Levels[level].begin(), m_Levels[level].end(), instanceID) != m_Levels[level].end())
            mask |= 1u << level;
    return mask;
}
