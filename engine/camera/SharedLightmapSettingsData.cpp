/*
 * Copies lightmap texture lists into the record's own arrays and makes the record on first need.
 */
#include "engine/camera/SharedLightmapSettingsData.h"

#include <algorithm>

#include "engine/core/memory/LabeledNew.h"

namespace
{
template <class T> void ReplaceList(T*& list, int32_t& count, const T* source, int32_t newCount)
{
    // The old array is freed before the copy, so source must not point into it. Pointer and count
    // are cleared first, so a null source or a count of 0 or less leaves a consistent empty list.
    delete[] list;
    list = nullptr;
    count = 0;
    if (source == nullptr || newCount <= 0)
        return;
    list = new T[static_cast<size_t>(newCount)];
    std::copy(source, source + newCount, list);
    count = newCount;
}
} // namespace

SharedLightmapSettingsData::~SharedLightmapSettingsData()
{
    delete[] m_Lightmaps;
    delete[] m_RealtimeLightmaps;
}

void SharedLightmapSettingsData::SetLightmaps(const LightmapTextures* lightmaps, int32_t count)
{
    ReplaceList(m_Lightmaps, m_LightmapCount, lightmaps, count);
}

void SharedLightmapSettingsData::SetRealtimeLightmaps(const RealtimeLightmapTextures* lightmaps, int32_t count)
{
    ReplaceList(m_RealtimeLightmaps, m_RealtimeLightmapCount, lightmaps, count);
}

SharedLightmapSettingsData* GetOrCreateSharedLightmapData(SharedLightmapSettingsData*& field)
{
    if (field == nullptr)
        field = LabeledNew<SharedLightmapSettingsData>(kMemRenderer);
    return field;
}
