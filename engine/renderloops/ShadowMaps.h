#pragma once
// Shadow maps of shadowed lights. StartShadowMapJob (render thread, while a loop prepares a light)
// decides the map's size and format and schedules ShadowMapJob, which gathers the casters' draw list
// and computes every matrix the map needs; RenderShadowMap later draws the casters into the map.
#include <cstdint>

#include "engine/camera/CullingTypes.h"
#include "engine/camera/RenderNode.h"
#include "engine/camera/ShadowMapSetup.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/gfx/GfxDeviceTypes.h"

class Shader;
class SharedMaterialData;

// One draw of a caster: a sub-mesh with the shadow-caster pass of a shader's sub-shader.
struct ShadowCasterDrawEntry
{
    int32_t subMeshIndex = 0;
    int32_t subShaderIndex = 0;
    Shader* shader = nullptr;
    const SharedMaterialData* material = nullptr;
};

// The shadow map of one light for one camera: made by StartShadowMapJob with one reference, filled by
// ShadowMapJob, read by RenderShadowMap after it waited on the fence. The last reference frees it and
// releases the light.
class ShadowMapJobHeader : public GfxDeviceAsyncCommand::Arg
{
public:
    ShadowMapJobHeader(SharedLightData& light, const MinMaxAABB& receiverBounds, const ShadowCullData& view);
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    SharedLightData* m_Light;
    const MinMaxAABB* m_ReceiverBounds;
    // The camera's replacement shader and tag (-1 for none).
    Shader* m_ReplacementShader = nullptr;
    int32_t m_ReplacementTag = -1;
    int32_t m_ShadowProjection = kShadowProjectionStableFit;
    int32_t m_Width = 0, m_Height = 0;
    bool m_Cube = false;
    int32_t m_ResolutionShift = 0;
    int32_t m_CustomResolution = 0;
    float m_NearPlaneOffset = 0.0f;
    int32_t m_Format = 3;
    Matrix4x4f m_ShadowProjectionMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f m_CameraToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
    MinMaxAABB m_CasterBounds;
    ShadowCullData m_View;
    dynamic_array<ShadowCaster> m_Casters{kMemTempJobAlloc};
    dynamic_array<ShadowCasterDrawEntry> m_DrawEntries{kMemTempJobAlloc};

    // The light's values, copied when the job starts.
    LightType m_LightType = kLightDirectional;
    float m_LightRange = 0.0f;
    int32_t m_ShadowType = 0;
    float m_ShadowBias = 0.0f, m_ShadowNormalBias = 0.0f;
    Vector3f m_LightPosition = Vector3f(0, 0, 0);
    Vector3f m_LightDirection = Vector3f(0, 0, 1);

    RenderNodeQueue m_Nodes;
    int32_t m_NodeCount = 0;
    Matrix4x4f m_WorldToShadow[kMaxShadowCascades];
    JobFence m_Fence;
    ShadowCascade m_Cascades[kMaxShadowCascades];
    // Centre and radius squared; (0, 0, 0, -infinity) until filled.
    Vector4f m_SplitSpheres[kMaxShadowCascades];
    float m_SplitDistances[kMaxShadowCascades + 1] = {};
    float m_NormalizedSplits[kMaxShadowCascades + 1] = {};
    int32_t m_CascadeColumns = 1, m_CascadeRows = 1;
    int32_t m_TileWidth = 0, m_TileHeight = 0;
    int32_t m_CascadeCounter = 0;
    int32_t m_CascadeCount = 1;
    // Point light: the six faces; spot light: one view.
    PointShadowFaces m_Faces;
    SpotShadowMatrices m_Spot;
    bool m_UseCascadedShadowMaps = false;
    int32_t m_QualityShadows = 0;
    float m_QualityShadowDistance = 0.0f;

protected:
    ~ShadowMapJobHeader() override;
};

// The current tier's cascaded shadow maps switch: the graphics settings' tier of the device (its
// high-end flag picks the second tier).
bool UsesCascadedShadowMaps();

// Starts the shadow-map job of a shadowed light (its caster culling started), or null when the light
// gets no map this frame: empty receivers, no casters, no usable format or too little memory.
ShadowMapJobHeader* StartShadowMapJob(CameraCullingData& data, const ActiveLight& light,
                                      const MinMaxAABB& receiverBounds);
// The job body: the draw list, the caster bounds and the light's matrices.
void ShadowMapJob(ShadowMapJobHeader& header);
