/*
 * Turns an object's fade, lightmap placement and probe lighting into shader values, and packs the
 * state that decides whether a pass must be applied again. In the batched path each Start function
 * puts its cache into a known state, and the per-node setters then compare against that cache and
 * skip sends that would change nothing. What does get sent goes through a flush, because queued
 * draws still rely on the earlier values. The direct fade and probe-volume setters take no batcher
 * and write only to the device's built-in values, besides the fade's keywords.
 */
#include "engine/renderloops/PerDrawState.h"

#include <cmath>
#include <cstring>

#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/RenderNode.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/renderloops/DrawBatcher.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/SHConstants.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderKeywords.h"

// Leaves `pass` null, so the caller has to fill it in before comparing keys. A material slot
// beyond the node's materials gives a null material rather than an out-of-range read.
DrawStateKey BuildDrawStateKey(const RenderObjectEntry& entry, const RenderNode& node)
{
    DrawStateKey key;
    if (entry.materialSlot < node.materialCount && node.materials != nullptr)
        key.material =
            static_cast<const SharedMaterialData*>(node.materials[entry.materialSlot].sharedMaterialData);
    key.shader = entry.shader;
    // The mask keeps the index within bits 0 to 14, so even -1 (stored as 0x7FFF) cannot spill
    // into the negative-scale bit or the fade bits above it.
    key.flags = static_cast<uint32_t>(entry.subShaderIndex) & kDrawStateSubShaderMask;
    if ((node.transformType & kTransformOddNegativeScale) != 0)
        key.flags |= kDrawStateOddNegativeScale;
    // Only the sign of the fade enters the key, as 1 or 3 in bits 16 and 17. Two objects fading
    // the same way by different amounts therefore share a key, and the amount has to reach the
    // shader through torvo_LODFade.
    if (node.lodFade > 0.0f)
        key.flags |= 1u << kDrawStateLODFadeShift;
    else if (node.lodFade < 0.0f)
        key.flags |= 3u << kDrawStateLODFadeShift;
    // For example, baked index 2 with realtime index 0xFFFF packs to 0xFFFF0002.
    key.lightmapIndices = static_cast<uint32_t>(node.rendererData.m_LightmapIndex) |
                          (static_cast<uint32_t>(node.rendererData.m_LightmapIndexDynamic) << 16);
    return key;
}

int32_t GetDrawStateLODFadeMode(uint32_t flags)
{
    const uint32_t bits = (flags & kDrawStateLODFadeMask) >> kDrawStateLODFadeShift;
    return bits == 0 ? 0 : (bits == 1 ? 1 : -1);
}

bool DrawStateChanged(const DrawStateKey& a, const DrawStateKey& b)
{
    return a.material != b.material || a.shader != b.shader || a.pass != b.pass || a.flags != b.flags ||
           a.lightmapIndices != b.lightmapIndices;
}

void SetLODFadeKeywords(ShaderKeywordSet& keywords, int32_t mode)
{
    const int32_t s_Percentage = ShaderKeywords::GetKeywordIndex("LOD_FADE_PERCENTAGE");
    const int32_t s_CrossFade = ShaderKeywords::GetKeywordIndex("LOD_FADE_CROSSFADE");
    // Both keywords go off first, so a change of mode never leaves the two enabled together. A
    // negative index means the keyword is not known, and it is skipped.
    if (s_Percentage >= 0)
        keywords.Disable(s_Percentage);
    if (s_CrossFade >= 0)
        keywords.Disable(s_CrossFade);
    if (mode < 0 && s_Percentage >= 0)
        keywords.Enable(s_Percentage);
    else if (mode > 0 && s_CrossFade >= 0)
        keywords.Enable(s_CrossFade);
}

void ComputeLODFadeVector(float fade, float out[4])
{
    const float magnitude = std::fabs(fade);
    // A fade of 0.3 gives floor(4.8) = 4 steps, hence 0.25. A full fade of 1 would give 16 steps
    // and is held at 15/16. The sign is lost here, so -0.3 yields the same vector and only the
    // keyword tells them apart.
    const float steps = std::floor(magnitude * 16.0f);
    out[0] = magnitude;
    out[1] = steps > 15.0f ? 0.9375f : steps / 16.0f;
    out[2] = 0.0f;
    out[3] = 0.0f;
}

namespace
{
int32_t SignClass(float value)
{
    return value == 0.0f ? 0 : (value < 0.0f ? -1 : 1);
}

int32_t BuiltinVectorIndex(const char* name)
{
    return FindBuiltinShaderParam(kBuiltinVector, name);
}
} // namespace

bool LODFadeNeedsSend(float last, float fade)
{
    const int32_t lastClass = SignClass(last), newClass = SignClass(fade);
    if (lastClass != newClass)
        return true;
    if (newClass < 0)
        return std::fabs(fade - last) > 0.000001f;
    // Going from 0.26 to 0.30 stays in step 4 and sends nothing, while 0.30 to 0.32 enters step 5
    // and sends.
    if (newClass > 0)
        return std::floor(fade * 16.0f) != std::floor(last * 16.0f);
    return false;
}

void SetLODFadeDirect(GfxDevice& device, ShaderKeywordSet& keywords, float fade)
{
    // The keyword is chosen even when the built-in vector is not found and the function returns
    // early.
    SetLODFadeKeywords(keywords, SignClass(fade));
    const int32_t index = BuiltinVectorIndex("torvo_LODFade");
    if (index < 0)
        return;
    float value[4];
    ComputeLODFadeVector(fade, value);
    Vector4f& slot = device.GetBuiltinParamValues().vectors[index];
    slot.x = value[0];
    slot.y = value[1];
    slot.z = value[2];
    slot.w = value[3];
}

void SetPerDrawVector(DrawBatcher& batcher, const char* name, const float value[4])
{
    // Must come before the writes below, or draws already queued would go out with the new value.
    FlushBatch(batcher);
    const int32_t index = BuiltinVectorIndex(name);
    if (index >= 0)
    {
        Vector4f& slot = batcher.m_Device->GetBuiltinParamValues().vectors[index];
        slot.x = value[0];
        slot.y = value[1];
        slot.z = value[2];
        slot.w = value[3];
    }
    batcher.m_Properties.sheet.SetPendingVector(FastPropertyName(name), value);
}

void StartLODFade(LODFadeCache& cache, DrawBatcher& batcher)
{
    // The zero is really sent, not just cached, so that the first comparison in SetLODFadeForNode
    // is against what the shader holds.
    cache.last = 0.0f;
    const float zero[4] = {0, 0, 0, 0};
    SetPerDrawVector(batcher, "torvo_LODFade", zero);
}

void SetLODFadeForNode(LODFadeCache& cache, DrawBatcher& batcher, float fade)
{
    if (!LODFadeNeedsSend(cache.last, fade))
        return;
    float value[4];
    ComputeLODFadeVector(fade, value);
    SetPerDrawVector(batcher, "torvo_LODFade", value);
    // Updated only on a send, so a run of tiny negative changes adds up against the last sent
    // value until it passes the threshold.
    cache.last = fade;
}

void ResendLODFade(LODFadeCache& cache, DrawBatcher& batcher, float fade)
{
    float value[4];
    ComputeLODFadeVector(fade, value);
    SetPerDrawVector(batcher, "torvo_LODFade", value);
    cache.last = fade;
}

namespace
{
const float kDefaultScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
}

void StartLightmapST(LightmapSTCache& cache, DrawBatcher& batcher)
{
    SetPerDrawVector(batcher, "torvo_LightmapST", kDefaultScaleOffset);
    SetPerDrawVector(batcher, "torvo_DynamicLightmapST", kDefaultScaleOffset);
    cache.defaultsSent = true;
}

void SetLightmapSTForNode(LightmapSTCache& cache, DrawBatcher& batcher, const RenderNode& node)
{
    const BaseRendererData& data = node.rendererData;
    // Indices of 0xFFFE and above mean no lightmap. Both must be so: an object with just one kind
    // of lightmap still sends both vectors.
    const bool noLightmaps = data.m_LightmapIndex >= 0xFFFE && data.m_LightmapIndexDynamic >= 0xFFFE;
    if (noLightmaps || node.combinedMeshID != 0)
    {
        if (cache.defaultsSent)
            return;
        SetPerDrawVector(batcher, "torvo_LightmapST", kDefaultScaleOffset);
        SetPerDrawVector(batcher, "torvo_DynamicLightmapST", kDefaultScaleOffset);
        cache.defaultsSent = true;
        return;
    }
    const float st[4] = {data.m_LightmapTilingOffset.x, data.m_LightmapTilingOffset.y,
                         data.m_LightmapTilingOffset.z, data.m_LightmapTilingOffset.w};
    const float dynamicST[4] = {data.m_LightmapTilingOffsetDynamic.x, data.m_LightmapTilingOffsetDynamic.y,
                                data.m_LightmapTilingOffsetDynamic.z, data.m_LightmapTilingOffsetDynamic.w};
    // Lightmapped objects are not compared with the previous one, so each sends its vectors anew;
    // clearing the flag makes the next object without lightmaps restore the defaults.
    SetPerDrawVector(batcher, "torvo_LightmapST", st);
    SetPerDrawVector(batcher, "torvo_DynamicLightmapST", dynamicST);
    cache.defaultsSent = false;
}

void StartSphericalHarmonics(SphericalHarmonicsCache& cache)
{
    // The old values stay in place but are ignored, which forces the next set to send.
    cache.valid = false;
}

void SetSphericalHarmonics(SphericalHarmonicsCache& cache, DrawBatcher& batcher, const float values[27])
{
    // The size comes from the cache's array (27 floats) because `values` is only a pointer here.
    // The comparison is bitwise, so 0.0 and -0.0 count as different and cost one extra send.
    if (cache.valid && std::memcmp(cache.values, values, sizeof(cache.values)) == 0)
        return;
    std::memcpy(cache.values, values, sizeof(cache.values));
    cache.valid = true;
    SetObjectSHConstants(batcher, values);
}

// Half the reciprocal of the half size is one over the full size, so (position - min) * sizeInv
// runs from 0 to 1 across the box. With centre 10 and half size 2, min is 8 and sizeInv 0.25, and
// position 12 maps to 1.
ProbeVolumeVectors ComputeProbeVolumeVectors(const LightProbeProxyVolumeRenderRecord& record, bool enabled)
{
    const Vector3f& c = record.sampleBoxCenter;
    const Vector3f& e = record.sampleBoxHalfSize;
    ProbeVolumeVectors out;
    out.min = Vector4f(c.x - e.x, c.y - e.y, c.z - e.z, 0.0f);
    // A disabled volume, or one of no size, still gives finite values.
    if (!enabled || Dot(e, e) <= 1e-10f)
        out.sizeInv = Vector4f(1.0f, 1.0f, 1.0f, 0.0f);
    else
        out.sizeInv = Vector4f(0.5f / e.x, 0.5f / e.y, 0.5f / e.z, 0.0f);
    out.params = Vector4f(enabled ? 1.0f : 0.0f, record.localSpace ? 0.0f : 1.0f, record.texelSizeX, 0.0f);
    return out;
}

// The matrix and texture are written even when the volume is disabled; the zero in the first
// component of the params vector is what marks it as off. The parameter indices are looked up
// once, on the first call, and kept.
void SetProbeVolumeParams(GfxDevice& device, const LightProbeProxyVolumeRenderRecord& record, bool enabled)
{
    static const int32_t kMin = FindBuiltinShaderParam(kBuiltinVector, "torvo_ProbeVolumeMin");
    static const int32_t kSizeInv = FindBuiltinShaderParam(kBuiltinVector, "torvo_ProbeVolumeSizeInv");
    static const int32_t kParams = FindBuiltinShaderParam(kBuiltinVector, "torvo_ProbeVolumeParams");
    static const int32_t kWorldToObject = FindBuiltinShaderParam(kBuiltinMatrix, "torvo_ProbeVolumeWorldToObject");
    static const int32_t kTexture = FindBuiltinShaderParam(kBuiltinTexture, "torvo_ProbeVolumeSH");
    const ProbeVolumeVectors vectors = ComputeProbeVolumeVectors(record, enabled);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (const auto& [index, value] : {std::pair{kMin, vectors.min}, std::pair{kSizeInv, vectors.sizeInv},
                                       std::pair{kParams, vectors.params}})
        if (index >= 0 && index < kBuiltinVectorCount)
            values.vectors[index] = value;
    if (kWorldToObject >= 0 && kWorldToObject < kBuiltinMatrixCount)
        values.matrices[kWorldToObject] = record.worldToVolume;
    if (kTexture >= 0 && kTexture < kBuiltinTextureCount)
    {
        values.textures[kTexture].texture.m_ID = static_cast<uint32_t>(record.textureID);
        values.textures[kTexture].dimension = Texture::kTextureDimension3D;
    }
}
