#include "engine/gi/GIMetaPass.h"

#include <algorithm>
#include <cstring>

#include "engine/camera/DeviceMatrices.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderTags.h"

namespace gi
{
namespace
{
// A material's pass to draw: the material and its pass in its shader's active sub-shader.
struct MetaDraw
{
    Material* material = nullptr;
    int32_t pass = -1;
    int32_t subShader = 0;
};

int32_t ActiveSubShaderIndex(Material& material)
{
    Shader* shader = material.GetShader();
    Tintwork::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    return parsed != nullptr && parsed->GetSubShaderCount() > 0 ? parsed->activeSubShader : -1;
}

MetaDraw ResolveMetaDraw(Material* material, Material* fallback, int32_t fallbackPass)
{
    MetaDraw draw;
    if (material != nullptr)
    {
        draw.pass = FindMetaPass(*material);
        if (draw.pass >= 0)
        {
            draw.material = material;
            draw.subShader = ActiveSubShaderIndex(*material);
            return draw;
        }
    }
    if (fallback != nullptr && fallbackPass >= 0)
    {
        draw.material = fallback;
        draw.pass = fallbackPass;
        draw.subShader = ActiveSubShaderIndex(*fallback);
    }
    return draw;
}

void SetGlobalVector(const FastPropertyName& name, float x, float y, float z, float w)
{
    const float value[4] = {x, y, z, w};
    GetGlobalShaderState().properties.SetVector(name, value);
}

// The meta pass over the objects with the device's current wireframe setting.
void DrawMetaPass(int32_t mode, uint32_t flags, const std::vector<MetaPassObject>& objects)
{
    static const FastPropertyName kVertexControl("torvo_MetaVertexControl");
    static const FastPropertyName kFragmentControl("torvo_MetaFragmentControl");
    static const FastPropertyName kOneOverOutputBoost("torvo_OneOverOutputBoost");
    static const FastPropertyName kMaxOutputValue("torvo_MaxOutputValue");
    static const FastPropertyName kUseLinearSpace("torvo_UseLinearSpace");

    Material* fallback = GetDefaultMaterial();
    const int32_t fallbackPass = fallback != nullptr ? FindMetaPass(*fallback) : -1;

    const bool fromUV1 = (flags & kMetaPositionFromUV1) != 0;
    SetGlobalVector(kVertexControl, fromUV1 ? 1.0f : 0.0f, fromUV1 ? 0.0f : 1.0f, 0.0f, 0.0f);
    const bool albedo = (flags & kMetaAlbedo) != 0 || mode == 0;
    const bool emission = (flags & (kMetaRealtimeEmissive | kMetaBakedEmissive)) != 0;
    SetGlobalVector(kFragmentControl, albedo ? 1.0f : 0.0f, emission ? 1.0f : 0.0f, 0.0f, 0.0f);
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const float boost = settings != nullptr ? settings->GetGISettings().m_AlbedoBoost : 1.0f;
    ShaderPropertySheet& globals = GetGlobalShaderState().properties;
    globals.SetFloat(kOneOverOutputBoost, 1.0f / boost);
    globals.SetFloat(kMaxOutputValue, 0.97f);
    globals.SetFloat(kUseLinearSpace, GetActiveColorSpace() == 1 ? 1.0f : 0.0f);

    std::vector<std::pair<Material*, int32_t>> pairs;
    for (const MetaPassObject& object : objects)
    {
        MeshRenderer* renderer = FindMeshRenderer(object.rendererInstanceID);
        if (renderer == nullptr)
            continue;
        pairs.clear();
        for (int32_t i = 0, n = renderer->GetMaterialCount(); i < n; ++i)
        {
            const int32_t id = renderer->GetMaterialID(i);
            pairs.emplace_back(id != 0 ? dynamic_instanceID_cast<Material>(Object::IDToPointer(id)) : nullptr,
                               renderer->GetSubsetIndex(i));
        }
        Mesh* mesh = renderer->GetCachedMesh();
        if (mesh == nullptr || pairs.empty())
            continue;
        SetLightmapSTBuiltins(object.scaleOffset);
        for (const auto& [material, subMesh] : pairs)
        {
            const MetaDraw draw = ResolveMetaDraw(material, fallback, fallbackPass);
            if (draw.material == nullptr)
            {
                LogConsolePrintf("GI: material does not have Meta pass, and could not find default material. "
                                 "Object will not be affecting GI.\n");
                continue;
            }
            if (mode == 1 && !MetaPassDrawsEmission(*draw.material, flags))
                continue;
            const Tintwork::ChannelAssignment* channels =
                draw.material->SetPass(draw.pass, GetGlobalShaderState(), std::max(draw.subShader, 0));
            if (channels == nullptr)
                continue;
            ShaderChannelsRecord record;
            record.channelMask = channels->sourceMask & 0xFFu;
            DrawMesh(record, *mesh, uint32_t(std::max(subMesh, 0)), renderer->GetCachedAdditionalMesh());
        }
    }
}
} // namespace

MeshRenderer* FindMeshRenderer(int32_t instanceID)
{
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    if (object == nullptr || object->GetClassID() != MeshRenderer::kClassID)
        return nullptr;
    return static_cast<MeshRenderer*>(object);
}

int32_t FindMetaPass(Material& material)
{
    Shader* shader = material.GetShader();
    Tintwork::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return -1;
    Tintwork::SubShader& sub = parsed->GetActiveSubShader();
    for (int32_t p = sub.GetPassCount() - 1; p >= 0; --p)
        if (sub.GetPass(p)->state.lightMode == Tintwork::kLightModeMeta)
            return p;
    return -1;
}

void SetLightmapSTBuiltins(const float scaleOffset[4])
{
    if (!IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    for (const char* name : {"torvo_LightmapST", "torvo_DynamicLightmapST"})
    {
        const int32_t index = FindBuiltinShaderParam(kBuiltinVector, name);
        if (index >= 0 && index < kBuiltinVectorCount)
            values.vectors[index] = Vector4f(scaleOffset[0], scaleOffset[1], scaleOffset[2], scaleOffset[3]);
    }
}

bool MetaPassDrawsEmission(const Material& material, uint32_t flags)
{
    const uint32_t lightmapFlags = material.m_LightmapFlags;
    if ((lightmapFlags & 4u) != 0)
        return false;
    return ((flags & kMetaRealtimeEmissive) != 0 && (lightmapFlags & 1u) != 0) ||
           ((flags & kMetaBakedEmissive) != 0 && (lightmapFlags & 2u) != 0);
}

bool RenderMetaPassImage(int32_t mode, int32_t width, int32_t height,
                         const std::vector<MetaPassObject>& objects, uint32_t flags,
                         std::vector<uint8_t>& texels)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    if (width < 1 || height < 1 || !IsGfxDevice() || pool == nullptr)
        return false;
    texels.assign(size_t(width) * size_t(height) * 4, 0);
    // The device's read-back is 8-bit, so the target is too; no depth: the charts do not overlap.
    RenderTexture* target =
        pool->GetTempBuffer(width, height, 0, 0, 0, mode == 1 ? kRenderTextureReadWriteLinear : 0, 0, 1);
    if (target == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    const bool begun = !device.IsInsideFrame();
    if (begun)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        pool->ReleaseTempBuffer(target);
        if (begun)
            device.EndFrame();
        return false;
    }
    const bool sRGBWrite = device.GetSRGBWrite();
    RenderTexture* previous = RenderTexture::GetActive();
    bool read = false;
    if (RenderTexture::SetActive(target))
    {
        device.SetSRGBWrite(target->GetSRGB());
        const float clear[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearAll, clear, 1.0f, 0);
        {
            SavedDeviceMatrices saved(device);
            Matrix4x4f ortho;
            ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
            device.SetProjectionMatrix(ortho);
            device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
            device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
            // Filled, then once more as wireframe: a triangle thinner than a texel still touches the texels
            // its edges cross (a device without wireframe draws it filled again).
            const bool wireframe = device.GetWireframe();
            DrawMetaPass(mode, flags, objects);
            device.SetWireframe(true);
            DrawMetaPass(mode, flags, objects);
            device.SetWireframe(wireframe);
            // Rows read back bottom first (v = 0), unless the device's projection flips them.
            const bool flipped =
                device.GetDeviceProjectionMatrix().Get(1, 1) * device.GetProjectionMatrix().Get(1, 1) < 0.0f;
            read = device.ReadbackImage(0, 0, width, height, texels.data());
            if (read && flipped)
            {
                const size_t rowBytes = size_t(width) * 4;
                std::vector<uint8_t> row(rowBytes);
                for (int32_t y = 0; y < height / 2; ++y)
                {
                    uint8_t* a = texels.data() + size_t(y) * rowBytes;
                    uint8_t* b = texels.data() + size_t(height - 1 - y) * rowBytes;
                    std::memcpy(row.data(), a, rowBytes);
                    std::memcpy(a, b, rowBytes);
                    std::memcpy(b, row.data(), rowBytes);
                }
            }
        }
        device.SetSRGBWrite(sRGBWrite);
        RenderTexture::SetActive(previous);
    }
    pool->ReleaseTempBuffer(target);
    if (begun)
        device.EndFrame();
    device.SetViewport(viewport);
    return read;
}
} // namespace gi
