#include "engine/gi/GIRuntimeRules.h"

#include <algorithm>

#include "engine/camera/LightFalloff.h"

namespace gi
{
int32_t ComputeGIWorkerThreadCount(bool haveLightmapSettings, int32_t runtimeCPUUsage, int32_t processorCount)
{
    const float usage = haveLightmapSettings ? float(runtimeCPUUsage) : 25.0f;
    const float share = std::clamp(usage / 100.0f, 0.0f, 1.0f);
    int32_t count = int32_t(share * float(processorCount));
    count = std::min(count, processorCount);
    return count < 2 ? 1 : count;
}

void FillLightFalloffTable(float (&table)[kLightFalloffTableSize])
{
    static const float kPositions[13] = {0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f,
                                         0.2857143f,  0.25f,       0.21821789f, 0.18898223f, 0.1611646f,
                                         0.13363062f, 0.10482848f, 0.07142857f};
    table[0] = table[1] = 0.0f;
    for (int i = 0; i < 13; ++i)
        table[i + 2] = LightAttenuation(kPositions[i] * kPositions[i]);
    table[15] = 1.0f;
}
} // namespace gi
