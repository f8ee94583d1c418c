#pragma once
// Two fixed rules of the GI runtime manager: how many "EnlightenWorker" threads the GI kit gets, and the
// light falloff table handed to the kit with every point and spot light.
#include <cstdint>

namespace gi
{
// runtimeCPUUsage is the lightmap settings' percentage (25 without settings): share of the processors,
// clamped to 0..100 %, truncated, at most processorCount, and 1 whenever it comes out below 2.
int32_t ComputeGIWorkerThreadCount(bool haveLightmapSettings, int32_t runtimeCPUUsage, int32_t processorCount);

constexpr int kLightFalloffTableSize = 16;
// Entries 0 and 1 are 0, 2 to 14 the engine's light attenuation at x^2 for thirteen fixed x, 15 is 1.
void FillLightFalloffTable(float (&table)[kLightFalloffTableSize]);
} // namespace gi
