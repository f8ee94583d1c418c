/*
 * Stateless falloff maths: a curve that fades to zero at the range, a four-lane variant, and a
 * bias lookup.
 */
#include "engine/camera/LightFalloff.h"

#include <cstdint>

namespace
{
constexpr float kFadeStart = 0.64000005f;
}

float LightAttenuation(float x)
{
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < kFadeStart)
        return a;
    if (x > 1.0f)
        return 0.0f;
    // At x = 0.82 the fade factor is about 0.5, so 1 / 21.5 drops from about 0.047 to 0.023.
    return a * ((x - kFadeStart) / (-0.35999995f) + 1.0f);
}

void FourLightAttenuation(const float squaredDistances[4], const float squaredRanges[4], float out[4])
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = 1.0f / (1.0f + (25.0f / squaredRanges[lane]) * squaredDistances[lane]);
}

float GetLightRenderModeBias(int32_t renderMode)
{
    static const float kBias[3] = {0.0f, 1000.0f, -1000.0f};
    return renderMode >= 0 && renderMode < 3 ? kBias[renderMode] : 0.0f;
}
