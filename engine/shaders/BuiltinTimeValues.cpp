/*
 * Fills the device's built-in vector table with the time, delta-time and colour-space values that
 * shaders read. The clock, the deltas and the colour space come from the shader host if there is
 * one; each derived vector is then stored by name through a helper that looks up its slot. A
 * missing host selects the non-linear colour constants.
 */
#include "engine/shaders/BuiltinTimeValues.h"

#include <cmath>

#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/ShaderHost.h"

namespace Tintwork
{
namespace
{
void Write(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    const int32_t index = FindBuiltinShaderParam(kBuiltinVector, name);
    // An unknown name is dropped without a report, so a misspelt one leaves its vector at the old
    // value.
    if (index < 0 || index >= kBuiltinVectorCount)
        return;
    Vector4f& v = device.GetBuiltinParamValues().vectors[index];
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
}

float ClampDelta(float dt)
{
    // Written as a negated test so that NaN also ends up at 0.005. The lower bound keeps the
    // reciprocals finite, between 5 and 200.
    if (!(dt >= 0.005f))
        return 0.005f;
    return dt > 0.2f ? 0.2f : dt;
}
} // namespace

void SetBuiltinTimeAndColorSpaceValues(float time, GfxDevice& device)
{
    ShaderHost* host = GetShaderHost();
    double now = 0.0;
    float dt = 0.0f, sdt = 0.0f;
    if (host != nullptr)
        host->GetTime(now, dt, sdt);
    const float t = time >= 0.0f ? time : (float)now;
    dt = ClampDelta(dt);
    sdt = ClampDelta(sdt);
    const float pi = 3.1415927f;
    Write(device, "_Time", t * 0.05f, t, 2.0f * t, 3.0f * t);
    Write(device, "_SinTime", std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    Write(device, "_CosTime", std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // Each multiple is wrapped on its own: for t = 2 the second value is 4 - pi, about 0.86, not
    // twice the first.
    Write(device, "_PiTime", std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi),
          std::fmod(4.0f * t, pi));
    Write(device, "torvo_DeltaTime", dt, 1.0f / dt, sdt, 1.0f / sdt);
    const bool linear = host != nullptr && host->IsLinearColorSpace();
    if (linear)
    {
        Write(device, "torvo_ColorSpaceGrey", 0.21404114f, 0.21404114f, 0.21404114f, 0.5f);
        Write(device, "torvo_ColorSpaceDouble", 4.5947938f, 4.5947938f, 4.5947938f, 2.0f);
        Write(device, "torvo_ColorSpaceLuminance", 0.039681915f, 0.45802179f, 0.0060965396f, 1.0f);
        Write(device, "torvo_ColorSpaceDielectricSpec", 0.039999984f, 0.039999984f, 0.039999984f,
              1.0f - 0.039999984f);
    }
    else
    {
        Write(device, "torvo_ColorSpaceGrey", 0.5f, 0.5f, 0.5f, 0.5f);
        Write(device, "torvo_ColorSpaceDouble", 2.0f, 2.0f, 2.0f, 2.0f);
        Write(device, "torvo_ColorSpaceLuminance", 0.22f, 0.707f, 0.071f, 0.0f);
        Write(device, "torvo_ColorSpaceDielectricSpec", 0.2209163f, 0.2209163f, 0.2209163f,
              1.0f - 0.2209163f);
    }
}
} // namespace Tintwork
