#pragma once
// The per-object shader values the render loops send only when they change: lightmap scale and offset,
// LOD cross-fade and the light-probe harmonics; and the draw-state key that decides whether a pass must
// be applied again. Every setter flushes the batcher's queued draws first, then writes the value into
// the device's built-in values and into the batcher's pending properties.
#include <cstdint>

#include "engine/core/math/Vector4.h"

class Shader;
class SharedMaterialData;
struct DrawBatcher;
class GfxDevice;
struct RenderNode;
struct RenderObjectEntry;
struct ShaderKeywordSet;
namespace Tintwork
{
class Pass;
}

enum DrawStateKeyFlags : uint32_t
{
    kDrawStateSubShaderMask = 0x7FFFu,
    kDrawStateOddNegativeScale = 1u << 15,
    kDrawStateLODFadeShift = 16,
    kDrawStateLODFadeMask = 3u << 16,
    kDrawStateReceivesShadows = 1u << 18,
};

struct DrawStateKey
{
    const SharedMaterialData* material = nullptr;
    Shader* shader = nullptr;
    const Tintwork::Pass* pass = nullptr; // filled by the loop
    uint32_t flags = 0;
    uint32_t lightmapIndices = 0; // baked in the low half, realtime in the high half
};

DrawStateKey BuildDrawStateKey(const RenderObjectEntry& entry, const RenderNode& node);
// The key's LOD-fade mode: 0 none, +1 positive fade, -1 negative fade.
int32_t GetDrawStateLODFadeMode(uint32_t flags);
bool DrawStateChanged(const DrawStateKey& a, const DrawStateKey& b);

// -1 "LOD_FADE_PERCENTAGE", +1 "LOD_FADE_CROSSFADE", 0 neither.
void SetLODFadeKeywords(ShaderKeywordSet& keywords, int32_t mode);

// The direct form of the shadow, depth and motion-vector passes, which draw without a batcher: writes
// torvo_LODFade for the fade into the device's built-in values and picks the keyword from its sign
// (negative "LOD_FADE_PERCENTAGE", positive "LOD_FADE_CROSSFADE", zero neither).
void SetLODFadeDirect(GfxDevice& device, ShaderKeywordSet& keywords, float fade);

// torvo_LODFade for a fade: (|f|, q, 0, 0) with q = floor(16|f|) / 16, at most 0.9375.
void ComputeLODFadeVector(float fade, float out[4]);
// Whether a new fade must be sent after `last`: on a change of sign class, for negative values that
// differ by more than 0.000001, for positive values when floor(16 f) changes.
bool LODFadeNeedsSend(float last, float fade);

struct LODFadeCache
{
    float last = 0.0f;
};
void StartLODFade(LODFadeCache& cache, DrawBatcher& batcher);
void SetLODFadeForNode(LODFadeCache& cache, DrawBatcher& batcher, float fade);
// Sends the fade whatever was sent before (a newly applied program has not seen it).
void ResendLODFade(LODFadeCache& cache, DrawBatcher& batcher, float fade);

// torvo_LightmapST and torvo_DynamicLightmapST.
struct LightmapSTCache
{
    bool defaultsSent = false;
};
void StartLightmapST(LightmapSTCache& cache, DrawBatcher& batcher);
void SetLightmapSTForNode(LightmapSTCache& cache, DrawBatcher& batcher, const RenderNode& node);

// The light-probe proxy volume of a draw: torvo_ProbeVolumeMin (the box minimum, 0),
// torvo_ProbeVolumeSizeInv (0.5 / extents, 0; (1, 1, 1, 0) when disabled or for extents of squared length
// 1e-10 or less), torvo_ProbeVolumeParams (enabled, world space, texel size x, 0), the world-to-volume
// matrix torvo_ProbeVolumeWorldToObject and the 3D texture torvo_ProbeVolumeSH. Written into the device's
// built-in values, which go out with the next pass applied.
struct LightProbeProxyVolumeRenderRecord;
struct ProbeVolumeVectors
{
    Vector4f min, sizeInv, params;
};
ProbeVolumeVectors ComputeProbeVolumeVectors(const LightProbeProxyVolumeRenderRecord& record, bool enabled);
void SetProbeVolumeParams(GfxDevice& device, const LightProbeProxyVolumeRenderRecord& record, bool enabled);

// The 27 harmonics values as the seven torvo_SHAr ... torvo_SHC vectors, sent as an object's probe
// lighting (`SetObjectSHConstants`) only when they differ from the last ones sent.
struct SphericalHarmonicsCache
{
    float values[27] = {};
    bool valid = false;
};
void StartSphericalHarmonics(SphericalHarmonicsCache& cache);
void SetSphericalHarmonics(SphericalHarmonicsCache& cache, DrawBatcher& batcher, const float values[27]);

// A built-in vector written into the device's values and the batcher's pending properties (flushing
// queued draws first).
void SetPerDrawVector(DrawBatcher& batcher, const char* name, const float value[4]);
