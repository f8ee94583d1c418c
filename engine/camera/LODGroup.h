#pragma once
// A level-of-detail group: the renderers it lists, and per level the instance IDs of the renderers drawn at
// that level. A renderer keeps a pointer to the one group that lists it; the two sides forget each other
// whichever goes first, so neither holds a pointer to a destroyed object.
#include <cstdint>
#include <vector>

class BaseRenderer;

class LODGroup
{
public:
    // dataSet and index: the group's place in the level-of-detail manager.
    LODGroup(int16_t dataSet, int16_t index, int32_t levelCount);
    ~LODGroup();
    LODGroup(const LODGroup&) = delete;
    LODGroup& operator=(const LODGroup&) = delete;

    // Lists the renderer at each level whose bit is set in levelMask. A renderer listed by another group
    // leaves that group first.
    void AddRenderer(BaseRenderer& renderer, uint32_t levelMask);
    // Takes the renderer out of the renderer list (the last entry fills its place) and out of every level.
    void RemoveRenderer(BaseRenderer& renderer);

    int16_t GetDataSet() const { return m_DataSet; }
    int16_t GetIndex() const { return m_Index; }
    int32_t GetLevelCount() const { return static_cast<int32_t>(m_Levels.size()); }
    struct Member
    {
        BaseRenderer* renderer;
        // Kept from the time of adding: a renderer being destroyed no longer answers its own.
        int32_t instanceID;
    };
    const std::vector<Member>& GetRenderers() const { return m_Renderers; }
    const std::vector<int32_t>& GetLevelRenderers(int32_t level) const { return m_Levels[level]; }
    // Bit i set for each level i whose list holds this instance ID.
    uint32_t GetLevelMask(int32_t instanceID) const;

private:
    int16_t m_DataSet;
    int16_t m_Index;
    std::vector<Member> m_Renderers;
    std::vector<std::vector<int32_t>> m_Levels;
};
