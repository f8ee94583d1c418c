#pragma once
// Level-of-detail data sets: groups of renderers with screen-height thresholds per level, and for each
// camera the current level mask and fade of every group, recomputed at most once per 0.001 s of real
// time. No level-of-detail component exists yet; groups are made from code.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/camera/CullingTypes.h"
#include "engine/core/math/Vector3.h"

struct LODGroupDesc
{
    Vector3f worldReferencePoint = Vector3f(0, 0, 0);
    float size = 1.0f;
    // Relative screen height below which each level stops being drawn, descending; at most 8.
    std::vector<float> screenRelativeHeights;
};

class LODDataSet
{
public:
    // Answers the group's index within the set.
    int32_t AddGroup(const LODGroupDesc& group);
    int32_t GetGroupCount() const { return static_cast<int32_t>(m_Groups.size()); }
    const LODGroupDesc& GetGroup(int32_t index) const { return m_Groups[index]; }

    // This camera's result, recomputed from the parameters when more than 0.001 s passed since the
    // camera's last recomputation.
    LODResult GetCameraResult(int32_t cameraID, const CullingParameters& parameters, double now);
    void RemoveCamera(int32_t cameraID) { m_CameraStates.erase(cameraID); }
    int32_t GetRecomputeCount() const { return m_RecomputeCount; }

private:
    struct CameraState
    {
        std::vector<uint8_t> masks;
        std::vector<float> fades;
        double lastTime = -1.0;
        bool computed = false;
    };
    std::vector<LODGroupDesc> m_Groups;
    std::map<int32_t, CameraState> m_CameraStates;
    int32_t m_RecomputeCount = 0;
};

class LODGroupManager
{
public:
    ~LODGroupManager();
    // The set's index.
    int32_t AddDataSet();
    LODDataSet* GetDataSet(int32_t index);
    int32_t GetDataSetCount() const { return static_cast<int32_t>(m_Sets.size()); }
    void RemoveCamera(int32_t cameraID);
    void Clear();
    // The quality level's bias of the screen-height thresholds and the highest level used.
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int32_t level) { m_MaximumLODLevel = level; }

private:
    std::vector<LODDataSet*> m_Sets;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
};

LODGroupManager& GetLODGroupManager();

// Real time in seconds for the recomputation throttle (the platform's time since start-up once set).
void SetLODRealTimeFunc(double (*function)());
double GetLODRealTime();
