#include "engine/shaders/ShaderVariantWarmup.h"

#include <cstring>

namespace
{
// The first pass of `passType` in the first sub-shader within the level of detail that has one.
bool FindWarmupPass(const ShaderVariantWarmupShader& shader, int32_t passType, int32_t maximumLOD,
                    int32_t& subShader, int32_t& pass)
{
    for (int32_t s = 0; s < shader.GetSubShaderCount(); ++s)
    {
        if (shader.GetSubShaderLOD(s) > maximumLOD)
            continue;
        for (int32_t p = 0; p < shader.GetPassCount(s); ++p)
        {
            if (shader.GetPassType(s, p) == passType)
            {
                subShader = s;
                pass = p;
                return true;
            }
        }
    }
    return false;
}

bool ListsNothing(const ShaderVariantCollection& collection)
{
    for (const auto& entry : collection.shaders)
    {
        if (entry.shader != nullptr && !entry.variants.empty())
            return false;
    }
    return true;
}
} // namespace

void WarmupShaderVariantCollection(ShaderVariantCollection& collection, ShaderVariantWarmupDevice& device,
                                   int32_t maximumLOD)
{
    if (collection.warmedUp || ListsNothing(collection))
        return;

    if (device.GetDeviceType() != kWarmupDeviceWithoutDynamicVertices)
    {
        void* vertices = device.GetDynamicVertices(kWarmupVertexCount, kWarmupVertexStride);
        // Without vertex room nothing can be drawn; a later call tries again.
        if (vertices == nullptr)
            return;
        std::memset(vertices, 0, kWarmupVertexCount * kWarmupVertexStride);
    }

    device.SaveMatrices();
    device.SetOrthoProjection(kWarmupFarPlane);
    for (const auto& entry : collection.shaders)
    {
        if (entry.shader == nullptr)
            continue;
        for (const auto& variant : entry.variants)
        {
            if (variant.passType > kMaxWarmupPassType)
                continue;
            int32_t subShader, pass;
            if (!FindWarmupPass(*entry.shader, variant.passType, maximumLOD, subShader, pass))
                continue;
            entry.shader->PreparePass(subShader, pass, variant.keywords);
            device.DrawDynamicTriangle(kWarmupChannelMask);
        }
    }
    device.RestoreMatrices();
    collection.warmedUp = true;
}
