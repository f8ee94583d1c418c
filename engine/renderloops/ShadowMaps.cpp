/*
 * Turns the casters found by culling into shadow maps and hands those maps to the shaders that
 * receive shadows. StartShadowMapJob fills a reference-counted header and schedules ShadowMapJob,
 * which builds the draw list and light matrices; RenderShadowMap waits on the header's fence, then
 * draws through RecordShadowMapChunk and DrawShadowCasters. Around these, the forward loop's
 * functions make a map per shadowed light, resolve cascaded ones into screen-space masks, cache
 * them and release them. Headers are shared by reference count, while a pooled map is given back
 * by one holder, a list entry or the cache. Built-in device vectors and the pass state carry
 * values between the steps.
 */
#include "engine/renderloops/ShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <new>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/BillboardParameters.h"
#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RendererScene.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/camera/ShadowCulling.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/renderloops/DepthPass.h"
#include "engine/renderloops/DrawBatcher.h"
#include "engine/renderloops/ForwardLights.h"
#include "engine/renderloops/PerDrawState.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderTags.h"

// The header keeps the address of the receiver bounds, not a copy, and the job dereferences it
// when it computes directional cascades. The caller's box therefore has to stay alive and
// unchanged until the fence has been synced. The light is held by a counted reference that the
// destructor gives back.
ShadowMapJobHeader::ShadowMapJobHeader(SharedLightData& light, const MinMaxAABB& receiverBounds,
                                       const ShadowCullData& view)
    : m_Light(&light), m_ReceiverBounds(&receiverBounds), m_View(view)
{
    light.AddRef();
    const float inf = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < kMaxShadowCascades; ++i)
    {
        m_WorldToShadow[i].SetZero();
        // The w component holds a squared radius, so minus infinity marks a cascade without a
        // sphere: no squared distance is less than it. Cascades that are unused or turn out
        // invalid keep this value and the zero matrix, because CalculateDirectionalCascades
        // overwrites both for valid cascades alone.
        m_SplitSpheres[i] = Vector4f(0, 0, 0, -inf);
    }
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // The job writes into this object and reads the light through it, so the wait has to come
    // before the light's reference is dropped and before the members are destroyed.
    m_Fence.Sync();
    m_Light->Release();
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
        // The loop below walks the complete caster lists once per renderer type, so types without
        // listeners are skipped before any list is built.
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
                // The low four bits of the renderer type select the callback slot. Nodes whose
                // renderer pointer is null are passed over, and a list without a node array is not
                // entered at all because the loop condition tests it.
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
    // The two maxima are taken separately, so the result can mix both eyes: rectangles of 400 x
    // 300 and 380 x 320 give 400 x 320. That covers either eye with one map size.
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

// Returns a header whose job is already scheduled, or null when there is nothing to draw or no
// layout fits. The caller receives one reference and gives it back with Release. On success the
// job may still be running, so fields that ShadowMapJob fills are readable only after syncing
// m_Fence.
ShadowMapJobHeader* StartShadowMapJob(CameraCullingData& data, const ActiveLight& light,
                                      const MinMaxAABB& receiverBounds)
{
    // An empty box has its minimum at plus infinity and its maximum at minus infinity, the state
    // before anything is encapsulated. Without receivers no shadow can be seen, so either empty
    // corner stops the work, as does a light that has no valid slot among the shadowed lights.
    const float inf = std::numeric_limits<float>::infinity();
    const bool minEmpty = receiverBounds.m_Min.x == inf && receiverBounds.m_Min.y == inf &&
                          receiverBounds.m_Min.z == inf;
    const bool maxEmpty = receiverBounds.m_Max.x == -inf && receiverBounds.m_Max.y == -inf &&
                          receiverBounds.m_Max.z == -inf;
    if (minEmpty || maxEmpty || light.m_Light == nullptr || light.m_ShadowedLightIndex < 0 ||
        light.m_ShadowedLightIndex >= data.shadowedLightCount)
        return nullptr;
    ShadowedLight& shadowed = data.shadowedLights[light.m_ShadowedLightIndex];
    // The caster lists of this light are produced under this fence, so it has to be synced before
    // ReportShadowCasters and BuildRenderNodeQueue read them. The report comes before the later
    // exits, which means that listeners hear of the casters even when no map is made in the end.
    shadowed.fence.Sync();
    ReportShadowCasters(shadowed, *light.m_Light);

    void* memory = TORVO_MALLOC(kMemTempJobAlloc, sizeof(ShadowMapJobHeader));
    // The header is built in place in memory from the job allocator, so it is let go through
    // Release and not with delete. The failure exits below use Release too, which also drops the
    // reference taken on the light.
    auto* header = new (memory) ShadowMapJobHeader(*light.m_Light, receiverBounds, data.shadowCullData);
    header->m_ReplacementShader = data.replacementShader;
    header->m_ReplacementTag = data.replacementTag;
    const QualitySettings* qualitySettings = GetQualitySettingsPtr();
    // Without quality settings a default-constructed setting stands in, so the code below reads
    // its values without further null checks.
    const QualitySetting quality = qualitySettings != nullptr ? qualitySettings->GetCurrent() : QualitySetting();
    const ShadowCullData& view = data.shadowCullData;
    header->m_ShadowProjection = quality.shadowProjection;
    header->m_NearPlaneOffset = quality.shadowNearPlaneOffset;
    // The shift runs against the quality level: level 3 gives shift 0 and level 0 gives shift 3.
    // It goes into the size calculation together with the custom resolution.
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
    // The arrays hold one more value than there are cascades because they store boundaries:
    // cascade k lies between element k and element k + 1. The normalized form feeds the cascade
    // matrices, the distances go to the shaders.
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
    // Casters may be listed and still yield no render node. In that case the header is released
    // here, before any job has been scheduled on it, and the light counts as having no map.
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
    // Without a camera the viewport fields keep the values that ShadowMapSizeInput gives them.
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
    // From here on the job owns the fields it writes, so everything it reads has to be set above
    // this line. Width, height, format and the cube flag are complete already and are not touched
    // by ShadowMapJob, which is why RenderShadowMap can request its texture before it syncs.
    ScheduleJob(header->m_Fence, &ShadowMapJobFunc, header);
    return header;
}

namespace
{
// Flattens the node queue into two arrays: one draw entry for each material slot that has a usable
// shadow caster pass, and one caster for each node with at least one entry. A caster refers to its
// entries by the half-open range firstDrawEntry to endDrawEntry. If node 0 yields two entries and
// node 1 yields three, their ranges are 0 to 2 and 2 to 5.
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
            // With a replacement shader the sub-shader is chosen for the pair of replacement and
            // material shader, and a negative index means that this material is not drawn. The
            // shader picked next has to be the one the index belongs to, since the pass lookup and
            // the later ApplyPass combine the two.
            const int32_t subShader = GetReplacementSubShaderIndex(replacement, material->shader, material);
            if (subShader < 0)
                continue;
            Shader* shader = replacement.shader != nullptr ? replacement.shader : material->shader;
            int32_t passIndex = 0;
            if (shader->GetShadowCasterPassForSubShader(subShader, passIndex) == nullptr)
                continue;
            ShadowCasterDrawEntry entry;
            // Without an explicit sub-mesh table, material slot n draws sub-mesh n.
            entry.subMeshIndex = node.subMeshIndices != nullptr ? node.subMeshIndices[slot] : slot;
            entry.subShaderIndex = subShader;
            entry.shader = shader;
            entry.material = material;
            header.m_DrawEntries.push_back(entry);
        }
        const int32_t end = static_cast<int32_t>(header.m_DrawEntries.size());
        // Nodes without a shadow caster pass get no caster, so they influence neither the caster
        // bounds nor the chunk count.
        if (end == first)
            continue;
        ShadowCaster caster;
        // This points into the header's own node queue. The queue must not grow or be rebuilt
        // while the casters exist, also because nodeIndex is a position in it; the chunk copies of
        // the casters rely on both as well.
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
    // If no caster of a directional light touches the camera frustum, the union of all casters is
    // used: something outside the view can still throw its shadow into it. The fallback also
    // avoids passing an invalid box on while casters exist.
    return header.m_LightType == kLightDirectional && inView.IsValid() ? inView : all;
}

// Computes one matrix set per cascade and the layout of the cascades in a shared map. It needs the
// map size, the splits and m_CasterBounds to be ready, and it leaves tile sizes, world-to-shadow
// matrices, split spheres and the casters' masks for the drawing step.
void CalculateDirectionalCascades(ShadowMapJobHeader& header)
{
    const Matrix4x4f& lightToWorld = header.m_Light->m_LocalToWorld;
    // Each axis is normalized by itself, which removes the light's scale. An axis that is too
    // short to normalize falls back to the matching world axis, so a light scaled to zero still
    // gives a usable direction.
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
    // The integer division above can give 0 for a very small map. The calculation gets at least 1
    // here, so a texel size can be derived, while the header keeps the real tile size.
    input.tileWidth = std::max(header.m_TileWidth, 1);
    input.tileHeight = std::max(header.m_TileHeight, 1);
    input.cascadeCount = header.m_CascadeCount;
    input.nearPlaneOffset = header.m_NearPlaneOffset;
    for (int32_t r = 0; r < header.m_CascadeRows; ++r)
        for (int32_t c = 0; c < header.m_CascadeColumns; ++c)
        {
            // Cells are numbered row by row, the same order as r * columns + c in
            // RecordShadowMapChunk. Changing one without the other would draw a cascade into a
            // tile that its matrix does not address. With three cascades in a 2 x 2 grid, the cell
            // at row 1, column 1 is k = 3 and stays empty.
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
            // The radius is stored squared, so a receiver can compare it with a squared distance
            // and needs no root. A sphere of radius 5 is stored with w = 25.
            header.m_SplitSpheres[k] = Vector4f(cull.sphereCenter.x, cull.sphereCenter.y, cull.sphereCenter.z,
                                                cull.sphereRadius * cull.sphereRadius);
        }

    ShadowCascadeCull culls[kMaxShadowCascades];
    bool valid[kMaxShadowCascades] = {};
    for (int32_t k = 0; k < header.m_CascadeCount; ++k)
    {
        // The mask calculation takes the cull volumes as one contiguous array, whereas the header
        // keeps them inside the cascades. They are copied out, passed in, and copied back so that
        // the header holds whatever the call leaves in them.
        culls[k] = header.m_Cascades[k].cull;
        valid[k] = header.m_Cascades[k].valid;
    }
    CalculateCascadeCasterMasks(header.m_Casters.data(), static_cast<int32_t>(header.m_Casters.size()), culls,
                                header.m_CascadeCount, x, y, z, header.m_View, header.m_ShadowProjection);
    for (int32_t k = 0; k < header.m_CascadeCount; ++k)
        header.m_Cascades[k].cull = culls[k];
    // This works on the finished matrices of the whole set, with the flags telling which cascades
    // are valid. It comes last because the loop above assigns the matrices afresh.
    TileShadowCascadeMatrices(valid, header.m_CascadeCount, header.m_WorldToShadow);
}
} // namespace

// Runs under the header's fence and fills what the drawing step needs. The light's values are
// copied into the header first, so drawing uses one consistent set of them. The order matters
// after that: the draw list creates the casters, the bounds are taken from the casters, and the
// directional cascades use the bounds.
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
    // Without casters the matrices keep the constructor's zeros. RenderShadowMap still delivers a
    // map for such a header, one that holds the clear value.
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

// ---- drawing the map ----

ShadowMapJobHeaderScratch::~ShadowMapJobHeaderScratch() = default;

// Decides into how many chunks the casters are split. A point light is divided by cube faces, so
// its counts of 1, 2, 3 and 6 all divide 6 evenly, which the face ranges in RenderShadowMap depend
// on. Other lights are divided by casters, about one chunk per 128: 300 casters on 8 threads give
// 300 / 128 + 1 = 3 chunks, and 2000 casters are held to the 8 threads.
int32_t CalculateShadowMapChunkCount(LightType type, int32_t threads, int32_t casterCount)
{
    threads = std::max(threads, 1);
    if (type == kLightPoint)
    {
        if (threads >= 6 && casterCount >= 769)
            return 6;
        if (threads >= 3 && casterCount >= 385)
            return 3;
        if (threads >= 2 && casterCount >= 257)
            return 2;
        return 1;
    }
    return std::max(1, std::min(threads, casterCount / 128 + 1));
}

// Packs the sort order into 64 bits, most significant first: two-sided at bit 63, material at 40
// to 62, static batch at 39, mesh at 23 to 38, sub-mesh at 15 to 22 and depth at 0 to 14. Sorting
// by it groups equal render states, then equal meshes, and orders by depth inside a group.
// DrawShadowCasters takes the key apart again with shifts by 40 and 63, so the layout must change
// in both places.
uint64_t MakeShadowCasterSortKey(float depth, int32_t subMeshIndex, int32_t meshValue, bool staticBatch,
                                 uint32_t materialKey, bool twoSided)
{
    // A depth that is infinite or not a number sorts as 1, the far end. Otherwise 0.5 becomes 8191
    // (0.5 * 16383, cut off), and with sub-mesh 2 the low part of the key is 8191 + 2 * 32768 =
    // 73727.
    const float clamped = std::isfinite(depth) ? std::clamp(depth, 0.0f, 1.0f) : 1.0f;
    uint64_t key = static_cast<uint64_t>(clamped * 16383.0f) & 0x7FFFu;
    // The masks let large values wrap: sub-mesh 256 sorts like 0. That affects the order alone, as
    // the sub-mesh that is drawn comes from the draw entry and not from the key.
    key |= (static_cast<uint64_t>(subMeshIndex) & 0xFFu) << 15;
    key |= (static_cast<uint64_t>(static_cast<uint32_t>(meshValue)) & 0xFFFFu) << 23;
    key |= static_cast<uint64_t>(staticBatch ? 1 : 0) << 39;
    key |= (static_cast<uint64_t>(materialKey) & 0x7FFFFFu) << 40;
    key |= static_cast<uint64_t>(twoSided ? 1 : 0) << 63;
    return key;
}

namespace
{
const Vector4f kShadowClearColor(1, 1, 1, 1);

void ClearShadowTarget(GfxDevice& device)
{
    const float white[4] = {kShadowClearColor.x, kShadowClearColor.y, kShadowClearColor.z, kShadowClearColor.w};
    device.Clear(kGfxClearAll, white, 1.0f, 0);
}

Vector4f ReadBuiltinVector(GfxDevice& device, const char* name)
{
    const int32_t index = FindBuiltinShaderParam(kBuiltinVector, name);
    // An unknown name reads as a zero vector, so callers need no error path.
    return index >= 0 && index < kBuiltinVectorCount ? device.GetBuiltinParamValues().vectors[index]
                                                     : Vector4f(0, 0, 0, 0);
}

// A point light's position and 1 / range, the space its caster writes distances in.
Vector4f LightPositionRange(const ShadowMapJobHeader& header)
{
    const Vector3f& p = header.m_LightPosition;
    // A range of 20 gives 0.05, so a distance times w runs from 0 at the light to 1 at its range.
    // A range of zero or less gives 0 and avoids the division.
    return Vector4f(p.x, p.y, p.z, header.m_LightRange > 0.0f ? 1.0f / header.m_LightRange : 0.0f);
}

// The light's depth bias in clip units: twice the light's on a device whose depth runs -1..1.
Vector4f LocalLightShadowBias(const ShadowMapJobHeader& header)
{
    const float scale = GetGraphicsCaps().usesMinusOneToOneDepth ? 2.0f : 1.0f;
    return Vector4f(header.m_ShadowBias * scale, 0, 0, 0);
}

void SetShadowView(GfxDevice& device, const Matrix4x4f& view, const Matrix4x4f& projection, Plane frustum[6])
{
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    // Planes taken from projection * view are in world space, so the casters' world boxes can be
    // tested against them directly. Point lights use them for culling per face; the other light
    // types fill the array without reading it.
    ExtractProjectionPlanes(projection * view, frustum);
}

// One draw to be sorted: the key, and the positions of its caster and its draw entry. Keeping
// indices beside the key makes the sort cheap and leaves the two source arrays in place.
struct ShadowDrawPair
{
    uint64_t key;
    int32_t caster;
    int32_t entry;
};

bool IsParticleLikeType(uint32_t rendererType)
{
    // True for the values 4 to 7 in the low six bits: 5 >> 2 is 1, while 3 >> 2 is 0 and 8 >> 2 is
    // 2. Higher bits are masked off first, so the complete renderer flags can be passed in.
    return ((rendererType & 0x3Fu) >> 2) == 1u;
}
} // namespace

// Draws the casters of one slice into the active target, with the view, projection and viewport
// the caller has set. It collects the matching draw entries, sorts them by key, and walks the
// sorted list with a batcher that is flushed wherever device state has to change. View matrix,
// world matrix, global depth bias and forced cull mode are put back at the end.
void DrawShadowCasters(int32_t slice, const ShadowCullData& view, GlobalShaderState& passState,
                       const ShadowCaster* casters, int32_t casterCount, const ShadowCasterDrawEntry* entries,
                       const RenderNodeQueue& nodes, bool batchingAllowed)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();

    dynamic_array<ShadowDrawPair> pairs{kMemTempJobAlloc};
    for (int32_t c = 0; c < casterCount; ++c)
    {
        const ShadowCaster& caster = casters[c];
        // Bit n of the mask says whether the caster belongs to slice n: a cascade for a
        // directional light, and bit 0 for the others. A caster with mask 5 is drawn in slices 0
        // and 2.
        if ((caster.sliceMask & (1u << slice)) == 0)
            continue;
        const RenderNode& node = nodes[static_cast<uint32_t>(caster.nodeIndex)];
        const Vector4f clip = view.shadowWorldToClip.MultiplyVector4(
            Vector4f(caster.worldBounds->m_Center.x, caster.worldBounds->m_Center.y, caster.worldBounds->m_Center.z, 1));
        // The depth comes from the culling view's shadowWorldToClip and the centre of the box, and
        // serves for sorting alone. A w close to zero would make the quotient useless, so such a
        // caster gets the far value.
        const float depth = std::fabs(clip.w) > 1e-12f ? clip.z / clip.w : 1.0f;
        const bool twoSided = ((node.rendererData.m_RendererFlags >> kRendererCastShadowsShift) & 3u) == 2u;
        for (int32_t e = caster.firstDrawEntry; e < caster.endDrawEntry; ++e)
        {
            const ShadowCasterDrawEntry& entry = entries[e];
            const uint32_t materialKey = entry.material != nullptr ? static_cast<uint32_t>(entry.material->ownerID) : 0u;
            pairs.push_back({MakeShadowCasterSortKey(depth, entry.subMeshIndex, node.meshValue,
                                                     node.combinedMeshID != 0, materialKey, twoSided),
                             c, e});
        }
    }
    std::sort(pairs.begin(), pairs.end(),
              [](const ShadowDrawPair& a, const ShadowDrawPair& b) { return a.key < b.key; });
    device.GetFrameStats().GetDrawCounters().shadowCasters += static_cast<int32_t>(pairs.size());
    // No device state has been changed up to this point, so an empty slice can leave without
    // restoring anything.
    if (pairs.empty())
        return;

    device.SetGlobalDepthBias(1.0f, 1.0f);
    DrawBatcher batcher;
    CreateDrawBatcher(batcher, nodes, device, batchingAllowed);
    // The bias is read back from the device because the caller writes it before each draw, with
    // values that depend on the light and cascade. Its z component is the normal bias, which the
    // second form sets to zero.
    const Vector4f bias = ReadBuiltinVector(device, "torvo_LightShadowBias");
    const Vector4f biasWithoutNormal(bias.x, bias.y, 0.0f, bias.w);
    bool started = false;
    bool previousParticleLike = false;
    bool applied = false;
    float previousSign = 0.0f;
    uint64_t previousState = 0;
    uint32_t previousHash = 0;
    for (const ShadowDrawPair& pair : pairs)
    {
        const ShadowCaster& caster = casters[pair.caster];
        const ShadowCasterDrawEntry& entry = entries[pair.entry];
        const RenderNode& node = nodes[static_cast<uint32_t>(caster.nodeIndex)];
        const bool particleLike = IsParticleLikeType(node.rendererData.m_RendererFlags);
        // Particles, lines and trails face the light: the normal bias would push them off their place.
        if (!started || particleLike != previousParticleLike)
        {
            // The nodes collected so far belong to the bias that is still set, so they have to be
            // drawn before the vector is overwritten. The same rule holds for the flush before the
            // render state change further down.
            FlushBatch(batcher);
            WriteBuiltinVector(device, "torvo_LightShadowBias", particleLike ? biasWithoutNormal : bias);
            previousParticleLike = particleLike;
        }
        const float sign = caster.lodFade > 0.0f ? 1.0f : (caster.lodFade < 0.0f ? -1.0f : 0.0f);
        // The upper 24 bits are the two-sided flag and the material, the parts of the key that
        // need a new pass. Mesh, sub-mesh and depth can change without breaking this state.
        const uint64_t state = pair.key >> 40;
        // The fade is compared by sign here, so casters with fades of 0.3 and 0.6 do not force a
        // new state between them. A different property hash does, because the nodes of a batch
        // share their per-draw properties.
        if (!started || sign != previousSign || state != previousState || node.propertyHash != previousHash)
        {
            FlushBatch(batcher);
            SetLODFadeDirect(device, passState.keywords, caster.lodFade);
            const bool twoSided = (pair.key >> 63) != 0;
            device.SetForceCullMode(twoSided ? 0 : -1);
            if (!started || state != previousState)
            {
                int32_t passIndex = 0;
                // The result is kept for the draws that follow with the same state. If no pass can
                // be applied, their nodes are left out until the state changes and another pass is
                // tried.
                applied = entry.material != nullptr && entry.shader != nullptr &&
                          entry.shader->GetShadowCasterPassForSubShader(entry.subShaderIndex, passIndex) != nullptr &&
                          ApplyPass(batcher, *entry.material, passState, *entry.shader, passIndex,
                                    entry.subShaderIndex, false, caster.lodFade, nullptr) != nullptr;
            }
            started = true;
            previousSign = sign;
            previousState = state;
            previousHash = node.propertyHash;
        }
        else
        {
            // The state is unchanged but the fade value itself may differ, so it is set anew. A
            // shader that does not allow batching at this fade has the pending nodes drawn first,
            // which keeps the next node out of their batch.
            SetLODFadeDirect(device, passState.keywords, caster.lodFade);
            if (entry.shader != nullptr && entry.shader->IsBatchingDisabled(caster.lodFade))
                FlushBatch(batcher);
        }
        if (applied)
            AddNode(batcher, NodeBatchEntry{static_cast<uint32_t>(caster.nodeIndex), std::max(entry.subMeshIndex, 0)});
    }
    // The last group is still pending when the loop ends. It has to be drawn before the matrices,
    // the depth bias and the cull mode go back to their former values.
    FlushBatch(batcher);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(-1);
}

// Draws one chunk of a shadow map; the device calls it once for each chunk that RenderShadowMap
// passes to ExecuteAsync. The chunk supplies the casters, the face range and a pass state of its
// own, the header supplies what the chunks share. SRGB writing, front face and billboard state are
// restored at the end, so the next chunk starts from the same state.
void RecordShadowMapChunk(GfxDeviceAsyncCommand::Arg* arg, void* userData)
{
    auto& scratch = *static_cast<ShadowMapJobHeaderScratch*>(arg);
    ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(userData);
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    const bool savedSRGB = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    const bool savedBackface = device.GetUserBackfaceMode();
    if (header.m_LightType == kLightPoint)
        device.SetInvertFrontFace(!savedBackface);
    const ShadowCaster* casters = scratch.m_Casters.data();
    const int32_t casterCount = static_cast<int32_t>(scratch.m_Casters.size());
    // Billboards face the light: a point light's position, else each slice's view.
    BillboardStateScope billboards(scratch.m_PassState.keywords, device.GetBuiltinParamValues());
    Plane frustum[6];
    switch (header.m_LightType)
    {
    case kLightPoint:
        // Each face is cleared by the chunk that owns it, right before it is drawn. That is why
        // RenderShadowMap does its common clear for the other light types alone.
        for (int32_t face = scratch.m_FirstFace; face <= scratch.m_LastFace; ++face)
        {
            RenderTexture::SetActive(scratch.m_ShadowMap, 0, face, 0, 12);
            ClearShadowTarget(device);
            SetShadowView(device, header.m_Faces.view[face], header.m_Faces.projection[face], frustum);
            billboards.Apply(true, header.m_Faces.view[face], header.m_LightPosition);
            // Every face is drawn as slice 0, so the mask is rebuilt from the face's frustum each
            // time. The writes go to the chunk's own copy of the casters, which leaves the
            // header's masks as they were.
            for (ShadowCaster& caster : scratch.m_Casters)
                caster.sliceMask = IntersectAABBFrustum(*caster.worldBounds, frustum, 6) ? 1u : 0u;
            DrawShadowCasters(0, header.m_View, scratch.m_PassState, casters, casterCount,
                              header.m_DrawEntries.data(), header.m_Nodes, scratch.m_BatchingAllowed);
        }
        break;
    case kLightDirectional:
    {
        RenderTexture::SetActive(scratch.m_ShadowMap, 0, -1, 0, 12);
        const GraphicsCaps& caps = GetGraphicsCaps();
        // A larger normal bias goes with the wide soft filter, which reads further from the
        // receiver's own texel. It requires soft shadows on the light, quality settings that allow
        // them, cascaded shadow maps and a capable device; without one of these the factor stays
        // 1.
        const bool softNormalBias = header.m_ShadowType == 2 && caps.shaderLevel >= 30 &&
                                    header.m_UseCascadedShadowMaps && caps.glLevel != 1 &&
                                    header.m_QualityShadows > 1 && header.m_QualityShadowDistance > 0.0f;
        const float normalBias = header.m_ShadowNormalBias * (softNormalBias ? 2.5f : 1.0f);
        for (int32_t r = 0; r < header.m_CascadeRows; ++r)
            for (int32_t c = 0; c < header.m_CascadeColumns; ++c)
            {
                const int32_t k = r * header.m_CascadeColumns + c;
                if (k >= header.m_CascadeCount || !header.m_Cascades[k].valid)
                    continue;
                const ShadowCascade& cascade = header.m_Cascades[k];
                SetShadowView(device, cascade.view, cascade.projection, frustum);
                billboards.Apply(false, cascade.view, cascade.lightToWorld.GetPosition());
                // The device's projection is read back because its depth range can differ from the
                // matrix that was set. For an orthographic projection this element turns a
                // distance along the light into clip depth: with a bias of 0.05 and an element of
                // -0.01, x is -0.05 * -0.01 = 0.0005.
                const float p22 = device.GetDeviceProjectionMatrix().Get(2, 2);
                // The normal bias is scaled by the larger texel side, so it grows with coarser
                // cascades: 0.4 with a texel of 0.05 gives 0.02. The vector has to be written anew
                // for each cascade, since DrawShadowCasters may leave its particle form, with z =
                // 0, in the device.
                WriteBuiltinVector(device, "torvo_LightShadowBias",
                                   Vector4f(-header.m_ShadowBias * p22, 1.0f,
                                            normalBias * std::max(cascade.texelSizeX, cascade.texelSizeY), 0.0f));
                // With tiles of 1024 x 1024 in two columns, cascade 2 lies at row 1, column 0, so
                // its tile starts at (0, 1024).
                const RectInt tile{c * header.m_TileWidth, r * header.m_TileHeight, header.m_TileWidth,
                                   header.m_TileHeight};
                device.SetViewport(tile);
                // A single cascade keeps a one-pixel border of the cleared value: receivers past the map
                // sample it as unshadowed.
                if (header.m_CascadeCount == 1)
                    device.SetScissorRect(RectInt{tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2});
                DrawShadowCasters(k, header.m_View, scratch.m_PassState, casters, casterCount,
                                  header.m_DrawEntries.data(), header.m_Nodes, scratch.m_BatchingAllowed);
                // The scissor must not reach past this tile, where it would clip later drawing.
                // The call is made without a test for whether one was set.
                device.DisableScissor();
            }
        break;
    }
    case kLightSpot:
        RenderTexture::SetActive(scratch.m_ShadowMap, 0, -1, 0, 12);
        SetShadowView(device, header.m_Spot.view, header.m_Spot.projection, frustum);
        billboards.Apply(false, header.m_Spot.view, header.m_LightPosition);
        WriteBuiltinVector(device, "torvo_LightShadowBias", LocalLightShadowBias(header));
        DrawShadowCasters(0, header.m_View, scratch.m_PassState, casters, casterCount, header.m_DrawEntries.data(),
                          header.m_Nodes, scratch.m_BatchingAllowed);
        break;
    default:
        break;
    }
    billboards.Restore();
    device.SetInvertFrontFace(savedBackface);
    device.SetSRGBWrite(savedSRGB);
}

// Draws the map of a started job and returns it, or null when there is no pool, no device or no
// texture. The caller gets the map and hands it back to the pool; the caller's reference to the
// header stays with the caller in both cases.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, GlobalShaderState& passState)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    if (pool == nullptr || !IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderTexture* map = pool->GetTempBuffer(header.m_Width, header.m_Height, 1, header.m_Format,
                                             header.m_Cube ? kTempBufferCube : 0u, kRenderTextureReadWriteLinear,
                                             0, 1);
    if (map == nullptr)
        return nullptr;
    map->SetName("Shadowmap");
    // Everything below reads results of the job, starting with the shadow type on the next line
    // and the light type in the switch. The lines above use only fields that were complete before
    // the job was scheduled.
    header.m_Fence.Sync();
    const bool bilinear = header.m_Format == 3 && (header.m_UseCascadedShadowMaps || header.m_ShadowType == 2);
    map->SetFilterMode(bilinear ? 1 : 0);
    if (!map->EnsureCreated())
    {
        pool->ReleaseTempBuffer(map);
        return nullptr;
    }
    // The sampler settings (filter and depth comparison) go to the device's texture once it exists.
    map->ApplySettings();

    // The w component tells shaders how to read _WorldSpaceLightPos0: 0 for a direction, 1 for a
    // position. The depth bias is written here for point lights, while the spot and directional
    // branches write theirs when the chunk is drawn.
    switch (header.m_LightType)
    {
    case kLightDirectional:
        WriteBuiltinVector(device, "_WorldSpaceLightPos0",
                           Vector4f(header.m_LightDirection.x, header.m_LightDirection.y, header.m_LightDirection.z, 0));
        break;
    case kLightPoint:
    {
        const Vector3f& p = header.m_LightPosition;
        WriteBuiltinVector(device, "_LightPositionRange", LightPositionRange(header));
        WriteBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(p.x, p.y, p.z, 1));
        WriteBuiltinVector(device, "torvo_LightShadowBias", LocalLightShadowBias(header));
        break;
    }
    case kLightSpot:
        WriteBuiltinVector(device, "_WorldSpaceLightPos0",
                           Vector4f(header.m_LightPosition.x, header.m_LightPosition.y, header.m_LightPosition.z, 1));
        break;
    default:
        break;
    }
    // The clear belongs here and not in the chunks, because several chunks of one light draw into
    // the same target and a clear in a later chunk would erase the earlier ones.
    if (header.m_LightType != kLightPoint)
    {
        RenderTexture::SetActive(map, 0, -1, 0, 12);
        ClearShadowTarget(device);
    }
    const int32_t lightID = header.m_Light != nullptr ? header.m_Light->m_InstanceID : 0;
    // Event 0 runs before the casters are drawn and event 1 after them. The second call names the
    // map as target, because the chunks may have left another cube face active.
    ExecuteLightCommandBuffers(lightID, 0, passState);

    // The pass state is never in multi-threaded mode: the device runs the chunks inline, in order.
    const int32_t threads = 1;
    const int32_t casterCount = static_cast<int32_t>(header.m_Casters.size());
    const int32_t chunkCount = CalculateShadowMapChunkCount(header.m_LightType, threads, casterCount);
    const BuildSettings* build = GetBuildSettingsPtr();
    const bool batching = build != nullptr && build->enableDynamicBatching;
    dynamic_array<GfxDeviceAsyncCommand::Arg*> chunks{kMemTempJobAlloc};
    const int32_t perChunk = chunkCount > 0 ? casterCount / chunkCount : 0;
    for (int32_t j = 0; j < chunkCount; ++j)
    {
        void* memory = TORVO_MALLOC(kMemTempJobAlloc, sizeof(ShadowMapJobHeaderScratch));
        auto* chunk = new (memory) ShadowMapJobHeaderScratch();
        chunk->m_ShadowMap = map;
        // Each chunk works on copies of the keywords and properties, so the fade and billboard
        // keywords that drawing changes do not reach the caller's pass state.
        chunk->m_PassState.keywords = passState.keywords;
        chunk->m_PassState.properties = passState.properties;
        chunk->m_BatchingAllowed = batching;
        if (header.m_LightType == kLightPoint)
        {
            // The chunk count divides 6, so the ranges cover the cube without gaps: three chunks
            // take faces 0 to 1, 2 to 3 and 4 to 5. Each of them gets the full caster list, since
            // a caster can be visible in several faces.
            const int32_t faces = 6 / chunkCount;
            chunk->m_FirstFace = j * faces;
            chunk->m_LastFace = j * faces + faces - 1;
            chunk->m_Casters = header.m_Casters;
        }
        else
        {
            const int32_t first = j * perChunk;
            // The last chunk takes the remainder of the division: ten casters in three chunks are
            // split 3, 3 and 4.
            const int32_t end = j + 1 == chunkCount ? casterCount : first + perChunk;
            chunk->m_Casters.assign(header.m_Casters.data() + first, header.m_Casters.data() + end);
        }
        chunks.push_back(chunk);
    }
    JobFence none;
    device.ExecuteAsync(chunkCount, &RecordShadowMapChunk, chunks.data(), &header, none);
    ExecuteLightCommandBuffers(lightID, 1, passState, map);
    // The chunks are finished here because they ran inline, so their memory can go. With deferred
    // execution this release would have to wait for them.
    for (GfxDeviceAsyncCommand::Arg* chunk : chunks)
        static_cast<ShadowMapJobHeaderScratch*>(chunk)->Release();
    return map;
}

// ---- what receivers read ----

void SetCascadeShaderParams(const Matrix4x4f worldToShadow[kMaxShadowCascades], int32_t cascadeCount,
                            const float splitDistances[kMaxShadowCascades + 1],
                            const Vector4f splitSpheres[kMaxShadowCascades], GlobalShaderState& passState)
{
    GfxDevice& device = GetGfxDevice();
    static const char* const kMatrices[] = {"torvo_WorldToShadow1", "torvo_WorldToShadow2", "torvo_WorldToShadow3"};
    // Matrix 0 is left out on purpose of this loop: both callers write torvo_WorldToShadow0
    // themselves, since lights without cascades need it too.
    for (int32_t i = 1; i < kMaxShadowCascades; ++i)
        WriteBuiltinMatrix(device, kMatrices[i - 1], worldToShadow[i]);
    // Near and far come from the same boundary list, shifted by one. Boundaries of 0.3, 10, 25, 50
    // and 100 give near values 0.3, 10, 25, 50 and far values 10, 25, 50, 100.
    WriteBuiltinVector(device, "_LightSplitsNear",
                       Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    WriteBuiltinVector(device, "_LightSplitsFar",
                       Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    static const char* const kSpheres[] = {"torvo_ShadowSplitSpheres0", "torvo_ShadowSplitSpheres1",
                                           "torvo_ShadowSplitSpheres2", "torvo_ShadowSplitSpheres3"};
    for (int32_t i = 0; i < kMaxShadowCascades; ++i)
        WriteBuiltinVector(device, kSpheres[i], splitSpheres[i]);
    WriteBuiltinVector(device, "torvo_ShadowSplitSqRadii",
                       Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    float lengths[kMaxShadowCascades];
    // The length measures how strongly a cascade's matrix scales the world. The small addend keeps
    // the division below finite for unused cascades, whose matrices are zero. If cascade 0 has
    // length 0.1 and cascade 1 has 0.05, the scale of cascade 1 is about 2.
    for (int32_t i = 0; i < kMaxShadowCascades; ++i)
        lengths[i] = Magnitude(Vector3f(worldToShadow[i].Get(0, 0), worldToShadow[i].Get(1, 0),
                                        worldToShadow[i].Get(2, 0))) + 1e-6f;
    WriteBuiltinVector(device, "torvo_ShadowCascadeScales",
                       Vector4f(1.0f, lengths[0] / lengths[1], lengths[0] / lengths[2], lengths[0] / lengths[3]));
    if (cascadeCount < 2)
        passState.keywords.Enable(kKeywordShadowsSingleCascade);
    else
        passState.keywords.Disable(kKeywordShadowsSingleCascade);
}

// Selects the shader variant by which receivers sample a light's shadow. Both states of each
// keyword are written, so nothing from the previous light is left over.
void SetShadowKeywords(GlobalShaderState& passState, LightType type, int32_t shadowType, int32_t shadowProjection,
                       bool screenSpace, bool softAllowed)
{
    ShaderKeywordSet& keywords = passState.keywords;
    if (shadowType == 2 && softAllowed)
        keywords.Enable(kKeywordShadowsSoft);
    else
        keywords.Disable(kKeywordShadowsSoft);
    if (type == kLightDirectional && shadowType != 0 && shadowProjection == kShadowProjectionStableFit)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        keywords.Disable(kKeywordShadowsSplitSpheres);
    // The three sampling keywords exclude one another. Clearing them first and then enabling one
    // keeps exactly one set: screen for a resolved mask, otherwise cube for point lights and depth
    // for the rest.
    keywords.Disable(kKeywordShadowsDepth);
    keywords.Disable(kKeywordShadowsScreen);
    keywords.Disable(kKeywordShadowsCube);
    keywords.Enable(screenSpace ? kKeywordShadowsScreen
                                : (type == kLightPoint ? kKeywordShadowsCube : kKeywordShadowsDepth));
}

void ClearShadowKeywords(GlobalShaderState& passState)
{
    // This depends on the keyword values being consecutive from kKeywordShadowsDepth to
    // kKeywordShadowsSingleCascade. A shadow keyword numbered outside that range would stay
    // enabled.
    for (int32_t k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
        passState.keywords.Disable(k);
}

bool UseSoftShadowFilter(int32_t qualityShadows, float qualityShadowDistance)
{
    return qualityShadows > 1 && GetGraphicsCaps().glLevel != 1 && qualityShadowDistance > 0.0f;
}

// Packs strength and distance fade for the receivers. The last fifth of the shadow distance is the
// fade zone, expressed as d * z + w, which rises from 0 to 1. For a shadow distance and fade end
// of 100, the fade starts at 80, z is 0.05 and w is -4, so at d = 90 the result is 0.5. A strength
// of 0.8 is stored as 0.2.
Vector4f CalculateLightShadowData(float farClip, float shadowStrength, float shadowDistance, float fadeEnd)
{
    // Without a usable distance, z = 0 and w = 1 make the fade term 1 at every distance. The check
    // also keeps the divisions below from having a zero divisor. Local lights take this path by
    // passing a fade end of 0.
    if (fadeEnd <= 0.0f || shadowDistance <= 0.0f)
        return Vector4f(1.0f - shadowStrength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
    const float fadeStart = fadeEnd - 0.2f * shadowDistance;
    const float z = 1.0f / (fadeEnd - fadeStart);
    return Vector4f(1.0f - shadowStrength, farClip / shadowDistance, z, -fadeStart * z);
}

// Gives the point from which shadow fading is measured, and through the two reference parameters
// the distances that CalculateLightShadowData expects. With a culling sphere the fade is centred
// on it and ends at its radius, marked by w = 1; otherwise the camera position and the shadow
// distance are used, with w = 0.
Vector4f GetShadowFadeCenterAndType(const ShadowCullData& view, float& shadowDistance, float& fadeEnd)
{
    shadowDistance = view.shadowDistance;
    fadeEnd = shadowDistance;
    Vector3f center = view.cameraPosition;
    float radius = fadeEnd;
    float type = 0.0f;
    if (GetShadowCullingSphere(view, center, radius))
    {
        fadeEnd = radius;
        type = 1.0f;
    }
    else
        center = view.cameraPosition;
    return Vector4f(center.x, center.y, center.z, type);
}

// ---- the forward loop's shadowed lights ----

namespace
{
// The cache key of shadowed light i of the culling: its light's instance ID, 0 without one.
int32_t ShadowedLightKey(const CameraCullingData& data, int32_t i)
{
    // The index can point outside the list of active lights, so it is checked before use. A result
    // of 0 means no key, and ShadowMapCache::Insert refuses it.
    const int32_t active = data.shadowedLights[i].activeLightIndex;
    if (active < 0 || active >= data.activeLights.GetTotalCount())
        return 0;
    const SharedLightData* light = data.activeLights.lights[(size_t)active].m_Light;
    return light != nullptr ? light->m_InstanceID : 0;
}
} // namespace

const ShadowMapCache::Record* ShadowMapCache::Find(int32_t lightKey) const
{
    const auto found = m_Records.find(lightKey);
    return found != m_Records.end() ? &found->second : nullptr;
}

// Takes a header and map over into the cache. On success the cache holds its own reference to the
// header and becomes the one that returns the map to the pool; on false nothing has changed and
// the map stays with the caller. Key 0 and a key already present are refused, so a stored map is
// not replaced and lost.
bool ShadowMapCache::Insert(int32_t lightKey, ShadowMapJobHeader& header, RenderTexture& map, bool screenSpace)
{
    if (lightKey == 0 || m_Records.count(lightKey) != 0)
        return false;
    header.AddRef();
    m_Records[lightKey] = Record{&header, &map, screenSpace};
    return true;
}

// Returns the maps to the pool and drops the header references taken by Insert. Lists that still
// hold cached entries keep their headers alive by their own references, but their maps go back to
// the pool here, so those entries must no longer be drawn with.
void ShadowMapCache::Clear()
{
    RenderTexturePool* pool = GetRenderTexturePool();
    for (auto& [key, record] : m_Records)
    {
        if (pool != nullptr)
            pool->ReleaseTempBuffer(record.map);
        record.header->Release();
    }
    m_Records.clear();
}

// Fills out with one entry per shadowed light and returns how many have a map. Entry i belongs to
// shadowed light i; lights that are skipped or fail keep an empty entry, so the indices stay
// aligned for CacheShadowedLightMaps. The old contents of out are dropped without being released,
// so ReleaseShadowedLightMaps has to run before a list is used again.
int32_t RenderShadowedLightMaps(CameraCullingData& data, const MinMaxAABB& receivers, GlobalShaderState& passState,
                                dynamic_array<ShadowedLightMap>& out, const ShadowMapCache* cache)
{
    out.clear();
    out.resize_initialized(static_cast<size_t>(std::max(data.shadowedLightCount, 0)));
    int32_t made = 0;
    for (int32_t i = 0; i < data.shadowedLightCount; ++i)
    {
        const int32_t active = data.shadowedLights[i].activeLightIndex;
        if (active < 0 || active >= data.activeLights.GetTotalCount())
            continue;
        if (const ShadowMapCache::Record* record =
                cache != nullptr ? cache->Find(ShadowedLightKey(data, i)) : nullptr)
        {
            // The extra reference lets ReleaseShadowedLightMaps release the header of every entry
            // alike. The cached flag makes it leave the map alone, which stays with the cache.
            record->header->AddRef();
            out[(size_t)i].header = record->header;
            out[(size_t)i].map = record->map;
            out[(size_t)i].screenSpace = record->screenSpace;
            out[(size_t)i].cached = true;
            ++made;
            continue;
        }
        ShadowMapJobHeader* header = StartShadowMapJob(data, data.activeLights.lights[(size_t)active], receivers);
        if (header == nullptr)
            continue;
        // The map is drawn right after its job is started, so each light waits for its own job
        // before the next one begins.
        RenderTexture* map = RenderShadowMap(*header, passState);
        if (map == nullptr)
        {
            header->Release();
            continue;
        }
        out[(size_t)i].header = header;
        out[(size_t)i].map = map;
        ++made;
    }
    return made;
}

// Hands freshly made maps to the cache so that a later pass can find them by light. It has to
// follow ResolveCascadedShadowMasks, because a cached entry counts as final there and would not be
// resolved any more.
void CacheShadowedLightMaps(CameraCullingData& data, dynamic_array<ShadowedLightMap>& maps, bool stereo,
                            ShadowMapCache* cache)
{
    if (cache == nullptr || stereo)
        return;
    for (size_t i = 0; i < maps.size() && static_cast<int32_t>(i) < data.shadowedLightCount; ++i)
    {
        ShadowedLightMap& entry = maps[i];
        if (entry.cached || entry.header == nullptr || entry.map == nullptr)
            continue;
        // The flag is set only if the cache accepted the map. When two entries share a light's
        // key, the second is refused and remains responsible for returning its own map.
        if (cache->Insert(ShadowedLightKey(data, static_cast<int32_t>(i)), *entry.header, *entry.map,
                          entry.screenSpace))
            entry.cached = true;
    }
}

// Replaces the map of each directional light that has at least two cascades with a screen-space
// mask. Entries with a single cascade, other light types and cached entries keep the map they
// have.
void ResolveCascadedShadowMasks(Camera& camera, bool stereo, dynamic_array<ShadowedLightMap>& maps)
{
    for (ShadowedLightMap& entry : maps)
    {
        // A cached map is final already (a mask where the light needs one).
        if (entry.cached || entry.header == nullptr || entry.map == nullptr ||
            entry.header->m_LightType != kLightDirectional || entry.header->m_CascadeCount < 2)
            continue;
        const ShadowMapJobHeader& header = *entry.header;
        // The collector reads the cascades' values from the device; its keywords stay its own.
        GlobalShaderState state;
        state.keywords = GetGlobalShaderState().keywords;
        state.properties = GetGlobalShaderState().properties;
        SetCascadeShaderParams(header.m_WorldToShadow, header.m_CascadeCount, header.m_SplitDistances,
                               header.m_SplitSpheres, state);
        WriteBuiltinMatrix(GetGfxDevice(), "torvo_WorldToShadow0", header.m_WorldToShadow[0]);
        RenderTexture* shadowMap = entry.map;
        // The call takes care of the old shadow map: outside stereo it goes back to the pool
        // inside, in stereo it is kept in the entry for later release. If no mask is made the
        // entry's map becomes null, but the header stays and is still released with the list.
        entry.map = RenderScreenSpaceShadowMask(camera, stereo, shadowMap, header.m_ShadowType,
                                                header.m_ShadowProjection, state,
                                                header.m_Light != nullptr ? header.m_Light->m_InstanceID : 0);
        entry.screenSpace = entry.map != nullptr;
        entry.keptShadowMap = stereo ? shadowMap : nullptr;
    }
}

// Gives up what the entries hold: maps that are not in the cache, kept stereo maps, and the header
// references. Resetting each entry and clearing the list makes a second call harmless.
void ReleaseShadowedLightMaps(dynamic_array<ShadowedLightMap>& maps)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    for (ShadowedLightMap& entry : maps)
    {
        if (entry.map != nullptr && pool != nullptr && !entry.cached)
            pool->ReleaseTempBuffer(entry.map);
        if (entry.keptShadowMap != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(entry.keptShadowMap);
        if (entry.header != nullptr)
            entry.header->Release();
        entry = ShadowedLightMap();
    }
    maps.clear();
}

// Prepares the device and pass state for drawing receivers of one light's map. It has to run again
// whenever the light changes, since the built-in vectors and the texture property are shared by
// all lights. It reads the job's results, so the map must have been rendered before.
void SetForwardShadowReceiverParams(const ShadowMapJobHeader& header, RenderTexture& map, float farClip,
                                    GlobalShaderState& passState)
{
    static const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
    GfxDevice& device = GetGfxDevice();
    map.SetAsSheetTexture(kShadowMapTexture, passState.properties);
    WriteBuiltinMatrix(device, "torvo_WorldToShadow0", header.m_WorldToShadow[0]);
    // A point light's receivers measure their distance in the light's range, as its caster did: another
    // point light's map may have been drawn since.
    if (header.m_LightType == kLightPoint)
        WriteBuiltinVector(device, "_LightPositionRange", LightPositionRange(header));
    float shadowDistance = 0.0f, fadeEnd = 0.0f;
    const Vector4f fade = GetShadowFadeCenterAndType(header.m_View, shadowDistance, fadeEnd);
    WriteBuiltinVector(device, "torvo_ShadowFadeCenterAndType", fade);
    const float strength = header.m_Light->m_ShadowStrength;
    // Only directional lights fade out with the shadow distance. The others pass a fade end of 0,
    // which selects the constant fade term in CalculateLightShadowData and keeps just the
    // strength.
    WriteBuiltinVector(device, "_LightShadowData",
                       header.m_LightType == kLightDirectional
                           ? CalculateLightShadowData(farClip, strength, shadowDistance, fadeEnd)
                           : CalculateLightShadowData(farClip, strength, shadowDistance, 0.0f));
    if (header.m_LightType == kLightDirectional)
        SetCascadeShaderParams(header.m_WorldToShadow, header.m_CascadeCount, header.m_SplitDistances,
                               header.m_SplitSpheres, passState);
}

// ---- the screen-space mask ----

namespace
{
// The collector material, by instance ID: it resolves to null once destroyed (at shutdown).
int32_t s_CollectorMaterialID = 0;

// The material follows the graphics settings' shader: when another is set (or none), the old material
// is destroyed and one is made for the new shader.
Material* GetScreenSpaceShadowCollector()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const int32_t shaderID =
        settings != nullptr
            ? settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader.ref.GetInstanceID()
            : 0;
    Shader* shader = shaderID != 0 ? dynamic_instanceID_cast<Shader>(Object::IDToPointer(shaderID)) : nullptr;
    // An ID is kept and not a pointer, so a material destroyed elsewhere is noticed here and made
    // again.
    if (Material* cached = dynamic_instanceID_cast<Material>(Object::IDToPointer(s_CollectorMaterialID)))
    {
        if (shader != nullptr && cached->GetShader() == shader)
            return cached;
        DestroyObject(cached);
    }
    // The ID is reset before the early exit, so that after the old material is destroyed no stale
    // ID remains if the new shader turns out to be missing or without a pass.
    s_CollectorMaterialID = 0;
    if (shader == nullptr || shader->GetParsedShader() == nullptr ||
        shader->GetParsedShader()->GetSubShaderCount() == 0 ||
        shader->GetParsedShader()->GetSubShader(0).GetPassCount() == 0)
        return nullptr;
    // A built-in material: the engine's stop destroys it with the others (kept loaded by its hide flags,
    // the object cleanup would leave it).
    Material* material = CreateBuiltinMaterial(shader);
    s_CollectorMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
} // namespace

namespace
{
std::map<int32_t, std::unique_ptr<CommandBufferLists>>& LightCommandBuffers()
{
    // The lists live in a function-local static, created on first use and keyed by the light's
    // instance ID. A light without buffers has no entry, which keeps the lookup in
    // ExecuteLightCommandBuffers short for most lights.
    static std::map<int32_t, std::unique_ptr<CommandBufferLists>> s_Lists;
    return s_Lists;
}
} // namespace

void AddLightCommandBuffer(int32_t lightInstanceID, int32_t lightEvent, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr || lightEvent < 0 || lightEvent >= kLightEventCount)
        return;
    std::unique_ptr<CommandBufferLists>& lists = LightCommandBuffers()[lightInstanceID];
    // Indexing the map has just created an empty slot for a new light. It is filled at once,
    // because the other functions dereference what they find without a null check.
    if (lists == nullptr)
    {
        lists = std::make_unique<CommandBufferLists>();
        lists->Create(kLightEventCount);
    }
    lists->Add(lightEvent, buffer);
}

void RemoveLightCommandBuffers(int32_t lightInstanceID, int32_t lightEvent)
{
    auto& all = LightCommandBuffers();
    const auto found = all.find(lightInstanceID);
    if (found == all.end())
        return;
    // A negative event removes the light's whole entry, and the lists are destroyed with it. The
    // function returns at once since the iterator is no longer valid.
    if (lightEvent < 0)
    {
        all.erase(found);
        return;
    }
    found->second->Clear(lightEvent);
}

int32_t GetLightCommandBufferCount(int32_t lightInstanceID, int32_t lightEvent)
{
    const auto& all = LightCommandBuffers();
    const auto found = all.find(lightInstanceID);
    if (found == all.end() || lightEvent < 0 || lightEvent >= kLightEventCount)
        return 0;
    return (int32_t)found->second->GetList(lightEvent).size();
}

// Runs a light's buffers for one event. Events 0 and 1 surround the drawing of the shadow map,
// events 2 and 3 the making of the screen-space mask. A light without buffers for the event
// changes nothing, not even the active target.
void ExecuteLightCommandBuffers(int32_t lightInstanceID, int32_t lightEvent, GlobalShaderState& passState,
                                RenderTexture* target)
{
    auto& all = LightCommandBuffers();
    const auto found = all.find(lightInstanceID);
    if (found == all.end() || lightEvent < 0 || lightEvent >= kLightEventCount ||
        found->second->GetList(lightEvent).empty())
        return;
    if (target != nullptr)
        RenderTexture::SetActive(target, 0, -1, 0, 0);
    // Prepare fills the queue that Execute then draws from, so the two calls share it and have to
    // stay in this order.
    RenderNodeQueue queue;
    found->second->Prepare(lightEvent, passState, queue);
    found->second->Execute(lightEvent, passState, queue);
}

void ReleaseLightCommandBufferTemporaries()
{
    for (auto& entry : LightCommandBuffers())
        entry.second->ReleaseTemporaries();
}

// Draws the full-screen pass that turns a cascaded shadow map into a mask the size of the view,
// and returns the mask for the caller to give back to the pool. Outside stereo the shadow map
// passed in is consumed, on the failure paths as well, so the caller must not use it afterwards.
// In stereo it stays with the caller.
RenderTexture* RenderScreenSpaceShadowMask(Camera& camera, bool stereo, RenderTexture* shadowMap,
                                           int32_t shadowType, int32_t shadowProjection,
                                           GlobalShaderState& passState, int32_t lightInstanceID)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    Material* collector = GetScreenSpaceShadowCollector();
    if (collector == nullptr || pool == nullptr || !IsGfxDevice())
    {
        if (collector == nullptr)
            ReportLogEntryOnce("Screenspace cascaded shadow map support is disabled in graphics settings",
                               kLogModeWarning, 0);
        if (!stereo && pool != nullptr && shadowMap != nullptr)
            pool->ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    ShaderKeywordSet& keywords = passState.keywords;
    for (int32_t k = kKeywordShadowsDepth; k <= kKeywordShadowsSplitSpheres; ++k)
        keywords.Disable(k);
    // The collector itself reads the cascaded map, so it runs with the depth keyword, and with
    // split spheres if the projection needs them. The soft and screen keywords are cleared here
    // and set for the receivers after the draw.
    if (shadowType != 0 && shadowProjection == kShadowProjectionStableFit)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    keywords.Enable(kKeywordShadowsDepth);

    RenderTexture* mask = pool->GetTempBuffer(-1, -1, 0, 0, 0, kRenderTextureReadWriteLinear, 0, 1);
    if (mask == nullptr)
    {
        if (!stereo && shadowMap != nullptr)
            pool->ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    // Receivers read the mask at their own pixels. A new texture from the pool keeps the anisotropy of a
    // reset texture, which a quality level that forces anisotropic filtering raises: the software
    // rasteriser then blurs the mask's edges in the first frame only, as a reused one has none.
    if (mask->GetSettings().m_Aniso != 0)
    {
        mask->GetSettings().m_Aniso = 0;
        mask->ApplySettings();
    }
    RenderTexture::SetActive(mask, 0, -1, 0, 0);
    const float clear[4] = {1, 0, 1, 0};
    device.Clear(kGfxClearColor, clear, 1.0f, 0);
    LoadOrthoProjection(device, -1.0f, 100.0f);
    static const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
    collector->SetTexture(kShadowMapTexture, shadowMap != nullptr ? shadowMap->GetInstanceID() : 0);
    // A material made from the shader keeps no saved entry for the map, which the call above only
    // changes: the pass's own sheet carries it to the collector.
    if (shadowMap != nullptr)
        shadowMap->SetAsSheetTexture(kShadowMapTexture, passState.properties);
    // Event 2 runs while the mask is active and cleared but before the collector draws, so its
    // buffers can still affect the properties the pass reads.
    ExecuteLightCommandBuffers(lightInstanceID, 2, passState);

    // The soft filter's sub-shader ("ShadowmapFilter" = "PCF_5x5") where soft shadows can be filtered.
    int32_t subShader = 0;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (quality != nullptr && quality->GetCurrent().shadows > 1 && caps.glLevel != 1 && shadowType == 2 &&
        quality->GetCurrent().shadowDistance > 0.0f && caps.shaderLevel >= 30)
    {
        const int32_t found = collector->GetShader()->FindSubShaderWithTagValue(
            Tintwork::GetShaderTagID("ShadowmapFilter"), Tintwork::GetShaderTagID("PCF_5x5"));
        // A negative result means that the shader has no such sub-shader; the first one is used
        // then.
        subShader = std::max(found, 0);
    }
    // If the pass cannot be applied no quad is drawn and the mask keeps its clear colour. The
    // function still goes on to release the shadow map and set the keywords.
    if (const Tintwork::ChannelAssignment* applied = collector->SetPass(0, passState, subShader))
    {
        (void)applied;
        // The far plane's corners in camera space (z forward), carried in the normals: the collector
        // scales them by the depth it reads.
        Matrix4x4f flip;
        // The camera looks along negative z in its own space; flipping z makes depth positive. A
        // far corner at (500, 300, 1000) times a depth fraction of 0.25 is (125, 75, 250), the
        // position of that pixel's surface, with no matrix inversion per pixel.
        flip.SetScale(Vector3f(1, 1, -1));
        const Matrix4x4f worldToCamera = flip * camera.GetWorldToCameraMatrix();
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device.ImmediateBegin(kPrimitiveQuads, nullptr);
        for (const auto& corner : corners)
        {
            const Vector3f world = camera.ViewportToWorldPoint(Vector3f(corner[0], corner[1], camera.GetFar()));
            const Vector3f far = worldToCamera.MultiplyPoint3(world);
            device.ImmediateTexCoord(0, corner[0], corner[1], 0.0f);
            device.ImmediateNormal(far.x, far.y, far.z);
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    // The quad above samples the shadow map, so it can go back to the pool only after that draw
    // has been issued.
    if (!stereo && shadowMap != nullptr)
        pool->ReleaseTempBuffer(shadowMap);

    // From here the pass state describes receivers that read the mask: the screen keyword replaces
    // depth and cube. Event 3 runs afterwards, so its buffers see this state.
    if (shadowType == 2)
        keywords.Enable(kKeywordShadowsSoft);
    else
        keywords.Disable(kKeywordShadowsSoft);
    if (shadowProjection == kShadowProjectionStableFit && shadowType != 0)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        keywords.Disable(kKeywordShadowsSplitSpheres);
    keywords.Disable(kKeywordShadowsDepth);
    keywords.Disable(kKeywordShadowsCube);
    keywords.Enable(kKeywordShadowsScreen);
    ExecuteLightCommandBuffers(lightInstanceID, 3, passState);
    return mask;
}
