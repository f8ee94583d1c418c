/*
 * Chooses one detail level per group for each camera from the group's height relative to the view,
 * and caches the choice per camera. GetCameraResult refreshes the cache when it is stale and
 * returns pointers into it. The manager owns the data sets, and GetLODRealTime supplies seconds
 * from an installed function or a steady clock.
 */
#include "engine/camera/LODGroupManager.h"

#include <chrono>
#include <cmath>

namespace
{
double (*g_RealTime)() = nullptr;

double SteadySeconds()
{
    using namespace std::chrono;
    // Set on the first call, so time counts from there.
    static const steady_clock::time_point s_Start = steady_clock::now();
    return duration<double>(steady_clock::now() - s_Start).count();
}
} // namespace

void SetLODRealTimeFunc(double (*function)())
{
    g_RealTime = function;
}

double GetLODRealTime()
{
    return g_RealTime != nullptr ? g_RealTime() : SteadySeconds();
}

int32_t LODDataSet::AddGroup(const LODGroupDesc& group)
{
    m_Groups.push_back(group);
    // A camera's level mask is one byte per group, which leaves room for eight levels.
    if (m_Groups.back().screenRelativeHeights.size() > 8)
        m_Groups.back().screenRelativeHeights.resize(8);
    // Every camera recomputes on its next culling.
    for (auto& entry : m_CameraStates)
        entry.second.computed = false;
    return static_cast<int32_t>(m_Groups.size() - 1);
}

LODResult LODDataSet::GetCameraResult(int32_t cameraID, const CullingParameters& parameters, double now)
{
    CameraState& state = m_CameraStates[cameraID];
    // A result computed at 10.0 is reused at 10.0005, even if the parameters differ, and renewed
    // at 10.002. A camera seen for the first time starts uncomputed.
    if (!state.computed || now - state.lastTime > 0.001)
    {
        state.computed = true;
        state.lastTime = now;
        ++m_RecomputeCount;
        // Sized afresh to cover groups added since; a mask left at 0 means no level is drawn.
        state.masks.assign(m_Groups.size(), 0);
        state.fades.assign(m_Groups.size(), 0.0f);
        const float halfAngle = parameters.lodFieldOfView * 0.5f * 3.14159265f / 180.0f;
        const float tanHalf = std::tan(halfAngle);
        for (size_t g = 0; g < m_Groups.size(); ++g)
        {
            const LODGroupDesc& group = m_Groups[g];
            float relativeHeight;
            // An orthographic view ignores distance: size 5 with ortho size 10 gives 5 / 20 =
            // 0.25.
            if (parameters.orthographic)
                relativeHeight =
                    parameters.lodOrthoSize > 0.0f ? group.size / (2.0f * parameters.lodOrthoSize) : 1.0f;
            else
            {
                const float distance = Magnitude(group.worldReferencePoint - parameters.lodPosition);
                // The view's full height at that distance. With a 60 degree field of view, size 2
                // at distance 10 gives 2 / 11.55 = 0.173; thresholds 0.5, 0.15 and 0.05 then pick
                // level 1, mask 2. A camera on the reference point gives 0 here and counts as full
                // height.
                const float denominator = 2.0f * distance * tanHalf;
                relativeHeight = denominator > 0.0f ? group.size / denominator : 1.0f;
            }
            // The first level whose threshold the group still reaches; none when it is below all.
            for (size_t level = 0; level < group.screenRelativeHeights.size(); ++level)
                if (relativeHeight >= group.screenRelativeHeights[level])
                {
                    state.masks[g] = static_cast<uint8_t>(1u << level);
                    break;
                }
        }
    }
    LODResult result;
    // These point into the cached state, so they hold until this camera is recomputed or removed.
    result.masks = state.masks.empty() ? nullptr : state.masks.data();
    result.fades = state.fades.empty() ? nullptr : state.fades.data();
    result.count = static_cast<int32_t>(state.masks.size());
    return result;
}

LODGroupManager::~LODGroupManager()
{
    Clear();
}

int32_t LODGroupManager::AddDataSet()
{
    // Each set is allocated on its own, so pointers from GetDataSet stay valid while more sets are
    // added, until Clear.
    m_Sets.push_back(new LODDataSet());
    return static_cast<int32_t>(m_Sets.size() - 1);
}

LODDataSet* LODGroupManager::GetDataSet(int32_t index)
{
    return index >= 0 && index < GetDataSetCount() ? m_Sets[index] : nullptr;
}

void LODGroupManager::RemoveCamera(int32_t cameraID)
{
    // Each set caches cameras separately, so the camera has to be dropped from all of them.
    for (LODDataSet* set : m_Sets)
        set->RemoveCamera(cameraID);
}

void LODGroupManager::Clear()
{
    for (LODDataSet* set : m_Sets)
        delete set;
    m_Sets.clear();
}

LODGroupManager& GetLODGroupManager()
{
    static LODGroupManager s_Manager;
    return s_Manager;
}
