#include "engine/renderloops/ShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RendererScene.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/renderloops/DepthPass.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"

ShadowMapJobHeader::ShadowMapJobHeader(SharedLightData& light, const MinMaxAABB& receiverBounds,
                                       const ShadowCullData& view)
    : m_Light(&light), m_ReceiverBounds(&receiverBounds), m_View(view)
{
    light.AddRef();
    const float inf = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < kMaxShadowCascades; ++i)
    {
        m_WorldToShadow[i].SetZero();
        m_SplitSpheres[i] = Vector4f(0, 0, 0, -inf);
    }
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    m_Fence.Sync();
    m_Light->Release();
}

bool UsesCascadedShadowMaps()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr &&
           settings->GetTierSettings(GetGraphicsCaps().isHighEndDevice != 0 ? 1 : 0).useCascadedShadowMaps;
}

namespace
{
void ShadowMapJobFunc(void* data)
{
    ShadowMapJob(*static_cast<ShadowMapJobHeader*>(data));
}

// Reports the light's casters to whoever watches visible renderers: the scene marks them visible, and
// renderer types with visibility callbacks hear of their casters with the light's matrix.
void ReportShadowCasters(const ShadowedLight& shadowed, const SharedLightData& light)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    VisibleIndexList casters[kCullListCount];
    std::copy(shadowed.casters, shadowed.casters + kCullListCount, casters);
    callbacks.afterCulling.Invoke(casters, shadowed.parameters.lists);
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    for (int32_t type = 0; type < kRendererTypesWithCallbacks; ++type)
    {
        if (callbacks.rendererVisible[type].IsEmpty())
            continue;
        dynamic_array<BaseRenderer*> renderers{kMemTempJobAlloc};
        for (int32_t list = 0; list < kCullListCount; ++list)
        {
            const RendererCullList& cull = shadowed.parameters.lists[list];
            const VisibleIndexList& indices = shadowed.casters[list];
            for (int32_t i = 0; i < indices.count && cull.nodes != nullptr; ++i)
            {
                BaseRenderer* renderer = cull.nodes[indices.indices[i]].renderer;
                if (renderer != nullptr && (renderer->GetRendererType() & 15u) == static_cast<uint32_t>(type))
                    renderers.push_back(renderer);
            }
        }
        if (!renderers.empty())
            callbacks.rendererVisible[type].Invoke(renderers.data(), static_cast<int32_t>(renderers.size()),
                                                   camera, light.m_WorldToLocal);
    }
}

// The larger of the eyes' rectangles per axis.
void GetLightRectSize(const ActiveLight& light, float& width, float& height)
{
    width = light.m_ScreenRects[0][2];
    height = light.m_ScreenRects[0][3];
    if (light.m_HasTwoRects)
    {
        width = std::max(width, light.m_ScreenRects[1][2]);
        height = std::max(height, light.m_ScreenRects[1][3]);
    }
}

ShadowMapDeviceInput GetShadowMapDevice()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ShadowMapDeviceInput device;
    device.openGLES = caps.glLevel > 0;
    device.renderToCubemap = caps.hasRenderTargetCube;
    device.nativeShadowMap = caps.hasNativeShadowMap;
    device.renderTextureFormatMask = caps.renderTextureFormatMask;
    return device;
}
} // namespace

ShadowMapJobHeader* StartShadowMapJob(CameraCullingData& data, const ActiveLight& light,
                                      const MinMaxAABB& receiverBounds)
{
    const float inf = std::numeric_limits<float>::infinity();
    const bool minEmpty = receiverBounds.m_Min.x == inf && receiverBounds.m_Min.y == inf &&
                          receiverBounds.m_Min.z == inf;
    const bool maxEmpty = receiverBounds.m_Max.x == -inf && receiverBounds.m_Max.y == -inf &&
                          receiverBounds.m_Max.z == -inf;
    if (minEmpty || maxEmpty || light.m_Light == nullptr || light.m_ShadowedLightIndex < 0 ||
        light.m_ShadowedLightIndex >= data.shadowedLightCount)
        return nullptr;
    ShadowedLight& shadowed = data.shadowedLights[light.m_ShadowedLightIndex];
    shadowed.fence.Sync();
    ReportShadowCasters(shadowed, *light.m_Light);

    void* memory = TORVO_MALLOC(kMemTempJobAlloc, sizeof(ShadowMapJobHeader));
    auto* header = new (memory) ShadowMapJobHeader(*light.m_Light, receiverBounds, data.shadowCullData);
    header->m_ReplacementShader = data.replacementShader;
    header->m_ReplacementTag = data.replacementTag;
    const QualitySettings* qualitySettings = GetQualitySettingsPtr();
    const QualitySetting quality = qualitySettings != nullptr ? qualitySettings->GetCurrent() : QualitySetting();
    const ShadowCullData& view = data.shadowCullData;
    header->m_ShadowProjection = quality.shadowProjection;
    header->m_NearPlaneOffset = quality.shadowNearPlaneOffset;
    header->m_ResolutionShift = 3 - GetShadowResolutionLevel(*light.m_Light);
    header->m_CustomResolution = 0;

    ShadowCascadeInput split;
    split.type = light.m_Type;
    split.orthographic = view.orthographic;
    split.useCascadedShadowMaps = UsesCascadedShadowMaps();
    split.cascades = quality.shadowCascades;
    split.cascade2Split = quality.shadowCascade2Split;
    split.cascade4Split[0] = quality.shadowCascade4Split.x;
    split.cascade4Split[1] = quality.shadowCascade4Split.y;
    split.cascade4Split[2] = quality.shadowCascade4Split.z;
    split.nearClip = view.nearClip;
    split.shadowDistance = view.shadowDistance;
    const ShadowCascadeSplits splits = CalculateShadowCascadeSplits(split);
    header->m_CascadeCount = splits.count;
    std::copy(splits.normalized, splits.normalized + kMaxShadowCascades + 1, header->m_NormalizedSplits);
    std::copy(splits.distances, splits.distances + kMaxShadowCascades + 1, header->m_SplitDistances);

    header->m_UseCascadedShadowMaps = split.useCascadedShadowMaps;
    header->m_QualityShadows = quality.shadows;
    header->m_QualityShadowDistance = quality.shadowDistance;
    header->m_ShadowProjectionMatrix = view.shadowProjection;
    header->m_CameraToWorld = view.cameraToWorld;

    BuildRenderNodeQueue(data, shadowed.casters, shadowed.parameters.lists, kBuildShadowCasters,
                         header->m_Nodes);
    header->m_NodeCount = static_cast<int32_t>(header->m_Nodes.size());
    if (header->m_NodeCount == 0)
    {
        header->Release();
        return nullptr;
    }

    const GraphicsCaps& caps = GetGraphicsCaps();
    ShadowMapSizeInput size;
    size.type = light.m_Type;
    size.resolutionShift = header->m_ResolutionShift;
    size.customResolution = header->m_CustomResolution;
    if (data.camera != nullptr)
    {
        const Rectf pixels = data.camera->GetPixelRect();
        size.viewportWidth = pixels.width;
        size.viewportHeight = pixels.height;
    }
    GetLightRectSize(light, size.rectWidth, size.rectHeight);
    size.videoMemoryMB = caps.videoMemoryMB;
    size.maxRenderTextureSize = caps.maxRenderBufferSize;
    size.maxCubeMapSize = caps.maxTextureSize;
    // The device keeps no allocated-memory counters: all of its memory counts as free.
    const int32_t budget = CalculateShadowMapBudgetKB(caps.videoMemoryMB, 0);
    ShadowMapLayout layout;
    if (!CalculateShadowMapLayout(GetShadowMapDevice(), light.m_Type, CalculateShadowMapSize(size),
                                  header->m_CascadeCount, budget, layout))
    {
        header->Release();
        return nullptr;
    }
    header->m_Width = layout.width;
    header->m_Height = layout.height;
    header->m_Format = layout.format;
    header->m_Cube = layout.cube;
    ScheduleJob(header->m_Fence, &ShadowMapJobFunc, header);
    return header;
}

namespace
{
void BuildShadowCasterDrawList(ShadowMapJobHeader& header)
{
    ReplacementSettings replacement;
    replacement.shader = header.m_ReplacementShader;
    replacement.tagID = header.m_ReplacementTag;
    for (uint32_t n = 0; n < header.m_Nodes.size(); ++n)
    {
        const RenderNode& node = header.m_Nodes[n];
        const int32_t first = static_cast<int32_t>(header.m_DrawEntries.size());
        for (int32_t slot = 0; slot < node.materialCount && node.materials != nullptr; ++slot)
        {
            const auto* material = static_cast<const SharedMaterialData*>(node.materials[slot].sharedMaterialData);
            if (material == nullptr || material->shader == nullptr)
                continue;
            const int32_t subShader = GetReplacementSubShaderIndex(replacement, material->shader, material);
            if (subShader < 0)
                continue;
            Shader* shader = replacement.shader != nullptr ? replacement.shader : material->shader;
            int32_t passIndex = 0;
            if (shader->GetShadowCasterPassForSubShader(subShader, passIndex) == nullptr)
                continue;
            ShadowCasterDrawEntry entry;
            entry.subMeshIndex = node.subMeshIndices != nullptr ? node.subMeshIndices[slot] : slot;
            entry.subShaderIndex = subShader;
            entry.shader = shader;
            entry.material = material;
            header.m_DrawEntries.push_back(entry);
        }
        const int32_t end = static_cast<int32_t>(header.m_DrawEntries.size());
        if (end == first)
            continue;
        ShadowCaster caster;
        caster.worldBounds = &node.rendererData.m_WorldAABB;
        caster.lodFade = node.lodFade;
        caster.nodeIndex = static_cast<int32_t>(n);
        caster.firstDrawEntry = first;
        caster.endDrawEntry = end;
        header.m_Casters.push_back(caster);
    }
}

// The union of the caster boxes; a directional light's counts only those inside the camera's full
// frustum while any is.
MinMaxAABB CalculateCasterBounds(const ShadowMapJobHeader& header)
{
    MinMaxAABB inView, all;
    for (const ShadowCaster& caster : header.m_Casters)
    {
        const MinMaxAABB box(*caster.worldBounds);
        all.Encapsulate(box);
        if (header.m_LightType == kLightDirectional &&
            IntersectAABBFrustum(*caster.worldBounds, header.m_View.m_FullPlanes, 6))
            inView.Encapsulate(box);
    }
    return header.m_LightType == kLightDirectional && inView.IsValid() ? inView : all;
}

void CalculateDirectionalCascades(ShadowMapJobHeader& header)
{
    const Matrix4x4f& lightToWorld = header.m_Light->m_LocalToWorld;
    const Vector3f x = NormalizeSafe(lightToWorld.GetAxisX(), Vector3f(1, 0, 0));
    const Vector3f y = NormalizeSafe(lightToWorld.GetAxisY(), Vector3f(0, 1, 0));
    const Vector3f z = NormalizeSafe(lightToWorld.GetAxisZ(), Vector3f(0, 0, 1));
    GetShadowCascadeGrid(header.m_CascadeCount, header.m_CascadeColumns, header.m_CascadeRows);
    header.m_TileWidth = header.m_Width / header.m_CascadeColumns;
    header.m_TileHeight = header.m_Height / header.m_CascadeRows;
    header.m_CascadeCounter = 0;
    DirectionalCascadeInput input;
    input.view = &header.m_View;
    input.shadowProjection = header.m_ShadowProjection;
    input.casterBounds = header.m_CasterBounds;
    input.receiverBounds = *header.m_ReceiverBounds;
    input.lightX = x;
    input.lightY = y;
    input.lightZ = z;
    input.tileWidth = std::max(header.m_TileWidth, 1);
    input.tileHeight = std::max(header.m_TileHeight, 1);
    input.cascadeCount = header.m_CascadeCount;
    input.nearPlaneOffset = header.m_NearPlaneOffset;
    for (int32_t r = 0; r < header.m_CascadeRows; ++r)
        for (int32_t c = 0; c < header.m_CascadeColumns; ++c)
        {
            const int32_t k = header.m_CascadeCounter++;
            if (k >= header.m_CascadeCount)
                continue;
            input.splitNear = header.m_NormalizedSplits[k];
            input.splitFar = header.m_NormalizedSplits[k + 1];
            ShadowCascade& cascade = header.m_Cascades[k];
            cascade = CalculateDirectionalCascade(input);
            if (!cascade.valid)
                continue;
            header.m_WorldToShadow[k] = cascade.worldToShadow;
            const ShadowCascadeCull& cull = cascade.cull;
            header.m_SplitSpheres[k] = Vector4f(cull.sphereCenter.x, cull.sphereCenter.y, cull.sphereCenter.z,
                                                cull.sphereRadius * cull.sphereRadius);
        }

    ShadowCascadeCull culls[kMaxShadowCascades];
    bool valid[kMaxShadowCascades] = {};
    for (int32_t k = 0; k < header.m_CascadeCount; ++k)
    {
        culls[k] = header.m_Cascades[k].cull;
        valid[k] = header.m_Cascades[k].valid;
    }
    CalculateCascadeCasterMasks(header.m_Casters.data(), static_cast<int32_t>(header.m_Casters.size()), culls,
                                header.m_CascadeCount, x, y, z, header.m_View, header.m_ShadowProjection);
    for (int32_t k = 0; k < header.m_CascadeCount; ++k)
        header.m_Cascades[k].cull = culls[k];
    TileShadowCascadeMatrices(valid, header.m_CascadeCount, header.m_WorldToShadow);
}
} // namespace

void ShadowMapJob(ShadowMapJobHeader& header)
{
    const SharedLightData& light = *header.m_Light;
    header.m_LightType = light.m_Type;
    header.m_LightRange = light.m_Type == kLightArea ? light.m_AreaRange : light.m_Range;
    header.m_ShadowType = light.m_ShadowType;
    header.m_ShadowBias = light.m_ShadowBias;
    header.m_ShadowNormalBias = light.m_ShadowNormalBias;
    header.m_LightPosition = light.m_LocalToWorld.GetPosition();
    header.m_LightDirection = NormalizeSafe(light.m_LocalToWorld.GetAxisZ(), Vector3f(0, 0, 1));

    BuildShadowCasterDrawList(header);
    header.m_CasterBounds = CalculateCasterBounds(header);
    if (header.m_Casters.empty())
        return;
    switch (header.m_LightType)
    {
    case kLightSpot:
        header.m_Spot = CalculateSpotShadowMatrices(light);
        header.m_WorldToShadow[0] = header.m_Spot.worldToShadow;
        break;
    case kLightPoint:
        header.m_Faces = CalculatePointShadowFaces(light);
        break;
    case kLightDirectional:
        CalculateDirectionalCascades(header);
        break;
    default:
        break;
    }
}
