#pragma once
// The digests by which the GI runtime notices environment and light changes, and the light collection.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/gi/GILightUpdates.h"

class Light;
class Material;
class RenderSettings;

namespace gi
{
// A chained SpookyHash V2 digest from (0, 0).
struct Digest
{
    uint64_t h1 = 0;
    uint64_t h2 = 0;
    void Append(const void* bytes, size_t count);
};

constexpr int32_t kEnvironmentHashConstant = 0xc02c18a;
// The engine's lights carry no bounce intensity of their own: every light bounces at 1.
constexpr float kGIBounceIntensity = 1.0f;

// int32(v * 1000 + 0.5), truncated toward zero, with v * 1000 + 0.5 clamped to the int32 range first
// (NaN gives 0).
int32_t QuantiseGIValue(float v);

Digest ComputeMaterialHash(Material* material);
Digest ComputeSkyboxHash(RenderSettings& settings);
// (0, 0) means no realtime environment.
Digest ComputeEnvironmentHash();
Digest ComputeLightHash(Light& light);
Matrix4x4f GetGILightMatrix(Light& light);
// The enabled, active, non-asset lights whose GI mode (2 for area lights, else the light's lightmapping
// mode) has no bit outside the mask, or all of them with includeAll.
void CollectGILights(uint32_t mask, std::vector<Light*>& out, bool includeAll);
GILightSource MakeGILightSource(Light& light);
} // namespace gi
