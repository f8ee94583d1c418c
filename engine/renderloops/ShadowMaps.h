#pragma once
// Shadow maps of shadowed lights. StartShadowMapJob (render thread, while a loop prepares a light)
// decides the map's size and format and schedules ShadowMapJob, which gathers the casters' draw list
// and computes every matrix the map needs; RenderShadowMap later draws the casters into the map.
#include <cstdint>
#include <map>

#include "engine/camera/CullingTypes.h"
#include "engine/camera/RenderNode.h"
#include "engine/camera/ShadowMapSetup.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/shaders/Material.h"

class Camera;
class Shader;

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

// Starts the shadow-map job of a shadowed light (its caster culling started), or null when the light
// gets no map this frame: empty receivers, no casters, no usable format or too little memory.
ShadowMapJobHeader* StartShadowMapJob(CameraCullingData& data, const ActiveLight& light,
                                      const MinMaxAABB& receiverBounds);
// The job body: the draw list, the caster bounds and the light's matrices.
void ShadowMapJob(ShadowMapJobHeader& header);

// ---- drawing the map ----

class RenderTexture;

// One recording chunk of a shadow map: its casters (directional and spot) or its cube faces (point).
class ShadowMapJobHeaderScratch : public GfxDeviceAsyncCommand::Arg
{
public:
    ShadowMapJobHeaderScratch() = default;
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    RenderTexture* m_ShadowMap = nullptr;
    GlobalShaderState m_PassState;
    dynamic_array<ShadowCaster> m_Casters{kMemTempJobAlloc};
    bool m_BatchingAllowed = false;
    int32_t m_FirstFace = 0, m_LastFace = 5;

protected:
    ~ShadowMapJobHeaderScratch() override;
};

// Keyword positions of the shadow keywords.
enum ShadowKeywordBits : int32_t
{
    kKeywordShadowsDepth = 5,
    kKeywordShadowsScreen = 6,
    kKeywordShadowsCube = 7,
    kKeywordShadowsSoft = 8,
    kKeywordShadowsSplitSpheres = 9,
    kKeywordShadowsSingleCascade = 10,
};

// How many recording chunks a map of `casterCount` casters takes on `threads` threads.
int32_t CalculateShadowMapChunkCount(LightType type, int32_t threads, int32_t casterCount);

// The order casters draw in within a slice: state (material, two-sided, static batch, mesh, sub-mesh)
// and front to back.
uint64_t MakeShadowCasterSortKey(float depth, int32_t subMeshIndex, int32_t meshValue, bool staticBatch,
                                 uint32_t materialKey, bool twoSided);

// Draws the job's casters into a temporary "Shadowmap" texture, or null when it cannot be created, with
// the light's command buffers of event 0 after the map's clear and of event 1 after the casters (the map
// active). The caller gives the texture back to the pool when the light is drawn.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, GlobalShaderState& passState);
// The per-chunk callback the device runs.
void RecordShadowMapChunk(GfxDeviceAsyncCommand::Arg* scratch, void* header);
// The casters of one slice, sorted by state then depth, with their shadow-caster passes.
void DrawShadowCasters(int32_t slice, const ShadowCullData& view, GlobalShaderState& passState,
                       const ShadowCaster* casters, int32_t casterCount, const ShadowCasterDrawEntry* entries,
                       const RenderNodeQueue& nodes, bool batchingAllowed);

// ---- what receivers read ----

// The cascade matrices 1 to 3 (the caller sets torvo_WorldToShadow0), splits, spheres and scales.
void SetCascadeShaderParams(const Matrix4x4f worldToShadow[kMaxShadowCascades], int32_t cascadeCount,
                            const float splitDistances[kMaxShadowCascades + 1],
                            const Vector4f splitSpheres[kMaxShadowCascades], GlobalShaderState& passState);
void SetShadowKeywords(GlobalShaderState& passState, LightType type, int32_t shadowType, int32_t shadowProjection,
                       bool screenSpace, bool softAllowed);
void ClearShadowKeywords(GlobalShaderState& passState);
bool UseSoftShadowFilter(int32_t qualityShadows, float qualityShadowDistance);
// _LightShadowData: (1 - strength, far / D, 5 / D, -(e - 0.2 D) x 5 / D), the fade running from 0 at
// e - 0.2 D to 1 at the fade end e; (1 - strength, +infinity, 0, 1) without a fade end.
Vector4f CalculateLightShadowData(float farClip, float shadowStrength, float shadowDistance, float fadeEnd);
// torvo_ShadowFadeCenterAndType: the shadow culling sphere's centre and type 1, else the camera
// position and type 0; the shadow distance and the fade end.
Vector4f GetShadowFadeCenterAndType(const ShadowCullData& view, float& shadowDistance, float& fadeEnd);

// ---- the forward loop's shadowed lights ----

// The map of one shadowed light for one camera render (null entries for lights without one).
struct ShadowedLightMap
{
    ShadowMapJobHeader* header = nullptr;
    // What receivers sample: the shadow map, or the screen-space mask made from a cascaded one.
    RenderTexture* map = nullptr;
    bool screenSpace = false;
    // A stereo camera's cascaded map, kept beside its mask for the other eye.
    RenderTexture* keptShadowMap = nullptr;
    // The map belongs to the camera's shadow-map cache (the entry holds only a header reference).
    bool cached = false;
};

// A camera's shadow maps of one render, by light (its instance ID): the passes after the one that made
// a light's map read it from here instead of drawing it again (the deferred lights keep theirs for the
// forward pass of the objects left to it). The cache owns the textures and one header reference each;
// Clear gives them back, at the end of the render.
class ShadowMapCache
{
public:
    struct Record
    {
        ShadowMapJobHeader* header = nullptr;
        RenderTexture* map = nullptr;
        bool screenSpace = false;
    };
    ShadowMapCache() = default;
    ShadowMapCache(const ShadowMapCache&) = delete;
    ShadowMapCache& operator=(const ShadowMapCache&) = delete;
    ~ShadowMapCache() { Clear(); }

    const Record* Find(int32_t lightKey) const;
    // Takes the map and a header reference of its own; a light that has a record keeps it (false, and the
    // caller keeps its map).
    bool Insert(int32_t lightKey, ShadowMapJobHeader& header, RenderTexture& map, bool screenSpace);
    void Clear();
    size_t GetCount() const { return m_Records.size(); }

private:
    std::map<int32_t, Record> m_Records;
};

// Draws the maps of the camera's shadowed lights over the receivers' box; entry i is shadowed light
// i's. A light with a map in `cache` takes that one (marked cached) instead. Answers how many maps were
// made or taken. The device's target is left on the last map drawn.
int32_t RenderShadowedLightMaps(CameraCullingData& data, const MinMaxAABB& receivers, GlobalShaderState& passState,
                                dynamic_array<ShadowedLightMap>& out, const ShadowMapCache* cache = nullptr);
// Hands the maps drawn for this render to the cache (a stereo camera keeps its own: each eye's masks
// differ); those entries are cached from then on.
void CacheShadowedLightMaps(CameraCullingData& data, dynamic_array<ShadowedLightMap>& maps, bool stereo,
                            ShadowMapCache* cache);
// Turns the cascaded maps of directional lights into screen-space masks (the camera's target is left
// on the last mask); a light whose mask cannot be made loses its shadows for this camera.
void ResolveCascadedShadowMasks(Camera& camera, bool stereo, dynamic_array<ShadowedLightMap>& maps);
// Gives the maps back to the pool (not the cached ones) and drops their headers.
void ReleaseShadowedLightMaps(dynamic_array<ShadowedLightMap>& maps);
// What a receiver of the light reads: the map as "_ShadowMapTexture", torvo_WorldToShadow0, the shadow
// data and fade values, and a directional light's cascade values.
void SetForwardShadowReceiverParams(const ShadowMapJobHeader& header, RenderTexture& map, float farClip,
                                    GlobalShaderState& passState);

// ---- the screen-space mask ----

// Resolves a directional light's (cascaded) shadow map into a screen-sized "Screenspace ShadowMap"
// mask with the graphics settings' screen-space shadow shader, reading the camera's depth; receivers
// then sample the mask ("SHADOWS_SCREEN"). The light's cascade values must be on the device. Without
// the shader it warns once and answers null. The shadow map goes back to the pool, unless the camera
// renders stereo (the other eye needs it too); the caller gives the mask back after the light.
// The light's (instance ID, 0 for none) command buffers of light events 2 and 3 run before and after the
// collection, with the mask active. (RenderShadowMap runs events 0 and 1 around the casters.)
RenderTexture* RenderScreenSpaceShadowMask(Camera& camera, bool stereo, RenderTexture* shadowMap,
                                           int32_t shadowType, int32_t shadowProjection,
                                           GlobalShaderState& passState, int32_t lightInstanceID = 0);

// ---- the lights' command buffers ----

// Light events (kLightEventCount of RenderingCommandBuffer.h): 0 before the shadow map, 1 after it, 2
// before the screen-space mask, 3 after it.
class RenderingCommandBuffer;
// The buffers a light runs at its events, by the light's instance ID; each list keeps a reference of its
// own, dropped when the light is destroyed or its list is removed.
void AddLightCommandBuffer(int32_t lightInstanceID, int32_t lightEvent, RenderingCommandBuffer* buffer);
// One event's buffers (-1: every event's).
void RemoveLightCommandBuffers(int32_t lightInstanceID, int32_t lightEvent);
int32_t GetLightCommandBufferCount(int32_t lightInstanceID, int32_t lightEvent);
// Prepares and runs the light's buffers of the event (with an empty node queue), with `target` made
// active first when one is given and there are buffers to run.
void ExecuteLightCommandBuffers(int32_t lightInstanceID, int32_t lightEvent, GlobalShaderState& passState,
                                RenderTexture* target = nullptr);
// Gives back the temporaries every light's buffers took and the material data they kept: a camera calls
// it when it has finished, so what its lights' buffers took lives to the camera's end and no longer.
void ReleaseLightCommandBufferTemporaries();
