/*
 * Runs a camera's deferred shading for opaque objects: sort and classify them, fill the G-buffer,
 * add reflections and lights into a light buffer, and bring the lit image to the camera's target.
 * BeginDeferredLoop makes a loop record and starts two chained jobs on it;
 * WaitForDeferredClassification must come before the classification bytes, receiver bounds or
 * forward list are read. Objects without a deferred subshader end up in the caller's forward list.
 * The G-buffer pass also writes a stencil byte per pixel, which the final blit tests.
 * RunDeferredRenderLoop drives the whole sequence, and the materials persist between frames by
 * instance ID.
 */
#include "engine/renderloops/DeferredRenderLoop.h"
#include "engine/renderloops/DeferredLoopShare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>

#include "engine/camera/ActiveLights.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/Light.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/camera/RenderNode.h"
#include "engine/camera/RenderSettings.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/renderloops/Blit.h"
#include "engine/renderloops/DrawBatcher.h"
#include "engine/renderloops/ForwardLights.h"
#include "engine/renderloops/PerDrawState.h"
#include "engine/renderloops/RenderLoopRecord.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderRuntime.h"

namespace deferred_share
{
// Passes are prepared on one thread, as in the forward loop.
constexpr bool kDeferredPassStateMultiThreaded = false;

// The objects the G-buffer pass draws at least before it hands what it recorded to a device that draws
// flushed work at once (at the next batch's end).
constexpr uint32_t kGBufferObjectsPerHandOver = 64;

// The deferred shading material, kept across frames by instance ID (whatever destroys objects at a stop
// may take it; the next frame makes another).
int32_t s_DeferredMaterialID = 0;

// Render-loop holder slots of the G-buffer targets (10 + i).
constexpr int32_t kGBufferBuiltinSlot = 10;
// Targets 0 to 2 come from the pool. Target 3 is the light buffer, which comes from the pool in
// LDR but is the camera's own target in HDR.
constexpr int32_t kGBufferTargetCount = 4;
// The G-buffer targets take slots 10 to 13, so this is the first one after them.
constexpr int32_t kReflectionsBuiltinSlot = 14;
// The deferred reflections material, kept like the shading material.
int32_t s_ReflectionsMaterialID = 0;

// Gives a coarse logarithmic bucket: the sign and the upper seven exponent bits of the float. One
// bucket spans a factor of four, so 2.0 (0x40000000) and 7.9 both give 64, while 8.0 (0x41000000)
// gives 65. Negative values have the top bit set and so land in buckets from 128 up.
uint32_t TopEightBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits >> 24;
}

// Packs both lightmap indices into one sortable word, static in the low half and dynamic in the
// high half. Static 2 with dynamic 5 gives 0x00050002, so the dynamic index dominates the order.
uint32_t LightmapWord(const RenderNode& node)
{
    return static_cast<uint32_t>(node.rendererData.m_LightmapIndex) |
           (static_cast<uint32_t>(node.rendererData.m_LightmapIndexDynamic) << 16);
}

// Index values 0xFFFE and 0xFFFF do not count as a lightmap; one real index, static or dynamic, is
// enough.
bool HasLightmap(const RenderNode& node)
{
    return node.rendererData.m_LightmapIndex < 0xFFFE || node.rendererData.m_LightmapIndexDynamic < 0xFFFE;
}

// An index already stored in the entry wins; otherwise the parsed shader's subshader for this
// render path slot is used. A negative result, also given for a missing or unparsed shader, sends
// the object to the forward list.
int32_t LoopSubShaderIndex(const RenderObjectEntry& entry, int32_t renderPathSlot)
{
    if (entry.subShaderIndex >= 0)
        return entry.subShaderIndex;
    if (entry.shader == nullptr)
        return -1;
    const Tintwork::RuntimeShader* parsed = entry.shader->GetParsedShader();
    return parsed != nullptr ? parsed->renderPathSubShader[renderPathSlot] : -1;
}

// Extends the receivers' box to take in one more world-space box. Growing it again by a box it
// already holds changes nothing.
void GrowBounds(DeferredRenderLoopRecord& loop, const AABB& bounds)
{
    const Vector3f min = bounds.GetCenter() - bounds.GetExtent();
    const Vector3f max = bounds.GetCenter() + bounds.GetExtent();
    loop.m_ReceiverMin =
        Vector3f(std::min(loop.m_ReceiverMin.x, min.x), std::min(loop.m_ReceiverMin.y, min.y),
                 std::min(loop.m_ReceiverMin.z, min.z));
    loop.m_ReceiverMax =
        Vector3f(std::max(loop.m_ReceiverMax.x, max.x), std::max(loop.m_ReceiverMax.y, max.y),
                 std::max(loop.m_ReceiverMax.z, max.z));
}

// The classification bytes, the receiver bounds and the forward list, over the sorted objects.
void ClassifyDeferredObjects(DeferredRenderLoopRecord& loop, dynamic_array<RenderObjectEntry>& forward,
                             float shadowDistance, bool mainLightMixed)
{
    // Reads the objects by index and writes m_Classification at the same index, so m_Objects must
    // be sorted before this runs and must not be reordered afterwards.
    const RenderNodeQueue& nodes = *loop.m_Context->m_Nodes;
    const Matrix4x4f& view = loop.m_Context->m_WorldToCamera;
    // The absolute depth row of the view matrix turns a world box's extent into its half-length
    // along the view direction. With a row of (0, 0, 1) and an extent of (1, 2, 3) the half-length
    // is 3.
    const Vector3f v(std::fabs(view.Get(2, 0)), std::fabs(view.Get(2, 1)), std::fabs(view.Get(2, 2)));
    const size_t n = loop.m_Objects.size();
    // In the worst case every object goes forward, so room for all of them is made once.
    forward.reserve(forward.size() + n);
    loop.m_ForwardReceivers = false;
    loop.m_Classification.clear();
    loop.m_Classification.resize_initialized(n, 0);
    for (size_t i = 0; i < n; ++i)
    {
        const RenderObjectEntry& object = loop.m_Objects[i];
        const RenderNode& node = nodes[object.nodeIndex];
        const Vector3f e = node.rendererData.m_WorldAABB.GetExtent();
        const float halfSize = v.x * e.x + v.y * e.y + v.z * e.z;
        const bool receives = (node.rendererData.m_RendererFlags & kRendererReceiveShadowsBit) != 0;
        bool grew = false;
        // An object counts as outside only when its nearest point is beyond the shadow distance as
        // well. At distance 50, an object at depth 52 with half-length 3 starts at 49 and still
        // counts as inside.
        if (!(object.viewDepth > shadowDistance && object.viewDepth - halfSize > shadowDistance))
        {
            loop.m_Classification[i] |= kDeferredInsideShadowDistance;
            if (receives)
            {
                // The box grows before it is decided where the object goes, so shadow receivers on
                // the forward list are covered by the shadow maps too.
                GrowBounds(loop, node.rendererData.m_WorldAABB);
                grew = true;
            }
        }
        if (LoopSubShaderIndex(object, loop.m_RenderPathSlot) < 0)
        {
            // Remembers that at least one forward object receives shadows; RunDeferredRenderLoop
            // then passes the shadow cache on to the light pass.
            loop.m_ForwardReceivers |= grew;
            forward.push_back(object);
            continue;
        }
        // A lightmapped object under a mixed main light takes its light from the forward passes.
        if (HasLightmap(node) && mainLightMixed)
        {
            if (grew)
            {
                GrowBounds(loop, node.rendererData.m_WorldAABB);
                loop.m_ForwardReceivers = true;
            }
            forward.push_back(object);
            // This object does have a deferred subshader, so without the flag DrawGBufferRange
            // would draw it as well and it would be rendered twice.
            loop.m_Classification[i] |= kDeferredHandedToForward;
        }
    }
}

// Draws the objects from m_First up to but not including m_End into the G-buffer. Objects are
// queued in a batcher while their state stays equal; a change in state, stencil reference or
// property hash flushes the queue first and then sets up the new pass. Relying on the sorted
// order, neighbours with the same lightmap, mesh and material fall into one batch.
void DrawGBufferRange(GfxDeviceAsyncCommand::Arg* arg, void*)
{
    auto& scratch = *static_cast<DeferredRenderLoopScratch*>(arg);
    DeferredRenderLoopRecord& loop = *scratch.m_Loop;
    GfxDevice& device = *scratch.device;
    const RenderNodeQueue& nodes = *loop.m_Context->m_Nodes;
    DrawBatcher batcher;
    CreateDrawBatcher(batcher, nodes, device, loop.m_DynamicBatching);
    LightmapSTCache lightmapST;
    StartLightmapST(lightmapST, batcher);
    LODFadeCache lodFade;
    StartLODFade(lodFade, batcher);
    SphericalHarmonicsCache harmonics;
    StartSphericalHarmonics(harmonics);
    // Without render settings the ambient coefficients stay zero.
    float ambientSH[27] = {};
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        std::memcpy(ambientSH, settings->GetAmbientProbeInUse().sh, sizeof(ambientSH));

    DrawStateKey previous;
    bool havePrevious = false;
    uint32_t previousReference = 0;
    // Where the device draws flushed work at once, what is drawn goes to it in groups at the batches'
    // ends, so that it fills the G-buffer while the rest is recorded (the same draws either way).
    const bool handOver = GetGraphicsCaps().drawsFlushedWorkEarly;
    uint32_t objectsSinceHandOver = 0;
    for (uint32_t i = scratch.m_First; i < scratch.m_End; ++i)
    {
        const RenderObjectEntry& object = loop.m_Objects[i];
        const int32_t subShader = LoopSubShaderIndex(object, loop.m_RenderPathSlot);
        // The same two conditions under which classification put an object on the forward list, so
        // no object is drawn by both paths.
        if (subShader < 0 || (loop.m_Classification[i] & kDeferredHandedToForward) != 0)
            continue;
        const RenderNode& node = nodes[object.nodeIndex];
        // The material slot recorded in the entry is checked against the node before it is used as
        // an index; an object that fails is skipped.
        if (node.materials == nullptr || object.materialSlot >= node.materialCount)
            continue;
        const auto* material =
            static_cast<const SharedMaterialData*>(node.materials[object.materialSlot].sharedMaterialData);
        Tintwork::RuntimeShader* parsed = object.shader->GetParsedShader();
        // The subshader index may come straight from the entry, so it is checked against the
        // shader that is parsed now.
        if (material == nullptr || parsed == nullptr || subShader >= parsed->GetSubShaderCount())
            continue;
        SetLightmapSTForNode(lightmapST, batcher, node);
        SetLODFadeForNode(lodFade, batcher, node.lodFade);
        SetSphericalHarmonics(harmonics, batcher, ambientSH);
        // The stencil value this object leaves on its pixels. The layer is range-checked before it
        // indexes the table or shifts, and layers without an assigned bit add nothing. The
        // device's own reference bits are merged in so that they survive the write.
        const uint32_t reference =
            GBufferStencilReference(
                !HasLightmap(node), (loop.m_Classification[i] & kDeferredInsideShadowDistance) != 0,
                node.layer >= 0 && node.layer < 32 && loop.m_LayerTable.bitOfLayer[node.layer] >= 0
                    ? 1u << loop.m_LayerTable.bitOfLayer[node.layer]
                    : 0u) |
            static_cast<uint32_t>(device.GetStencilRefBits());
        const Tintwork::SubShader& sub = parsed->GetSubShader(subShader);
        for (int32_t p = 0; p < sub.GetPassCount(); ++p)
        {
            Tintwork::Pass* pass = sub.GetPass(p);
            // Only passes of the loop's light mode are drawn here; a subshader with several such
            // passes queues the object once for each.
            if (pass->state.lightMode != loop.m_LightMode)
                continue;
            RenderObjectEntry keyed = object;
            // The key is built from a copy that carries the resolved subshader, because the entry
            // itself may still hold a negative index.
            keyed.subShaderIndex = static_cast<int16_t>(subShader);
            DrawStateKey key = BuildDrawStateKey(keyed, node);
            // The pass belongs to the comparison: two passes of one object need different state
            // even when everything else about them is equal.
            key.pass = pass;
            // The property hash matters only while nodes are queued, as it is compared with the
            // hash of the current batch. The stencil reference is compared separately because it
            // is not part of the draw state key.
            if (!havePrevious || DrawStateChanged(previous, key) || reference != previousReference ||
                (batcher.HasQueuedNodes() && node.propertyHash != batcher.m_PropertyHash))
            {
                // Queued objects were meant for the old state, so they must be drawn before
                // anything below changes it.
                FlushBatch(batcher);
                // Handing over is tested only here, right after a flush, so a batch is not split
                // for it. The count may therefore run past 64 before the commands go out.
                if (handOver && objectsSinceHandOver >= kGBufferObjectsPerHandOver)
                {
                    device.FlushCommands();
                    objectsSinceHandOver = 0;
                }
                previous = key;
                previousReference = reference;
                havePrevious = true;
                // Keywords for LOD fade and lightmaps are settled before ApplyPass, which is given
                // the pass state that holds them.
                SetLODFadeKeywords(scratch.m_PassState.keywords, GetDrawStateLODFadeMode(key.flags));
                SetupNodeLightmaps(loop.m_Lightmaps, node.rendererData.m_LightmapIndex,
                                   node.rendererData.m_LightmapIndexDynamic, scratch.m_PassState.keywords,
                                   device.GetBuiltinParamValues());
                SetOddNegativeScaleSign(device, (key.flags & kDrawStateOddNegativeScale) != 0);
                ApplyPass(batcher, *material, scratch.m_PassState, *object.shader, p, subShader, false,
                          node.lodFade, nullptr);
                // The program just applied reads the per-draw values afresh.
                lightmapST.defaultsSent = false;
                SetLightmapSTForNode(lightmapST, batcher, node);
                // The fade and the harmonics are sent again for the same reason as the lightmap
                // values: the newly applied program has not received them yet. Restarting the
                // harmonics cache makes the next call send them.
                ResendLODFade(lodFade, batcher, node.lodFade);
                StartSphericalHarmonics(harmonics);
                SetSphericalHarmonics(harmonics, batcher, ambientSH);
                // The reference is set together with the stencil state, so a changed reference
                // alone is enough to come through this branch.
                device.SetStencilState(scratch.m_Stencil, static_cast<int32_t>(reference));
            }
            else if (object.shader->IsBatchingDisabled(node.lodFade))
                FlushBatch(batcher);
            AddNode(batcher, NodeBatchEntry{object.nodeIndex, static_cast<int32_t>(object.subMeshIndex)});
            ++objectsSinceHandOver;
        }
    }
    // The last batch has no later state change to flush it; without this call its objects would be
    // missing from the G-buffer.
    FlushBatch(batcher);
}

// ---- the loops' opening ----

namespace
{
// The two jobs of a loop record (a DeferredRenderLoopRecord): its objects sorted in the G-buffer order, then
// classified into its forward list.
void SortDeferredObjectsJob(void* data)
{
    // The last argument turns distance buckets off, so lightmap, mesh and material decide the
    // order before distance does.
    auto& loop = *static_cast<DeferredRenderLoopRecord*>(data);
    SortDeferredObjects(loop.m_Objects, *loop.m_Context->m_Nodes, false);
}

// Must run after the sort, since it appends to the forward list in sorted order and stores its
// bytes by sorted index.
void ClassifyDeferredObjectsJob(void* data)
{
    auto& loop = *static_cast<DeferredRenderLoopRecord*>(data);
    ClassifyDeferredObjects(loop, *loop.m_Forward, loop.m_ShadowDistance, false);
}
} // namespace

// Prepares the material and the loop record, then starts sorting and classification. On failure
// the returned start has no loop and the forward list is untouched. On success the caller owns the
// record, must leave the forward list alone until WaitForDeferredClassification, and must call
// Release on the record at the end.
DeferredLoopStart BeginDeferredLoop(RenderLoopContext& context, int32_t builtinShader, int32_t& materialID,
                                    int32_t renderPathSlot, const dynamic_array<RenderObjectEntry>& opaque,
                                    dynamic_array<RenderObjectEntry>& forward)
{
    DeferredLoopStart start;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr || GetRenderTexturePool() == nullptr || !IsGfxDevice() ||
        context.m_Camera == nullptr)
        return start;
    // The material is looked up again by ID each time, so one destroyed since the last frame shows
    // up as null here instead of as a dangling pointer.
    Material* slot = dynamic_instanceID_cast<Material>(Object::IDToPointer(materialID));
    Material* material =
        PrepareBuiltinShaderMaterial(settings->GetBuiltinShaderSettings(builtinShader), slot, 2, 61);
    // Stored before the material is checked, so the ID follows whatever is in the slot now even
    // when the loop does not start.
    materialID = slot != nullptr ? slot->GetInstanceID() : 0;
    if (material == nullptr)
        return start;
    void* memory = TORVO_MALLOC(kMemTempJobAlloc, sizeof(DeferredRenderLoopRecord));
    auto* loop = new (memory) DeferredRenderLoopRecord(context);
    const BuildSettings* build = GetBuildSettingsPtr();
    // Dynamic batching needs the build setting as well as pass preparation on a single thread.
    loop->m_DynamicBatching =
        build != nullptr && build->enableDynamicBatching && !kDeferredPassStateMultiThreaded;
    loop->m_RenderPathSlot = renderPathSlot;
    // The loop sorts a list of its own; the caller's opaque list is const and keeps its order.
    loop->m_Objects = opaque;
    AssignLightLayerStencilBits(loop->m_LayerTable, GetLayersExcludedByLights());
    QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality levels the distance is 0, so objects lying wholly in front of the camera are
    // classed as beyond the shadows.
    loop->m_ShadowDistance =
        quality != nullptr && !quality->GetLevels().empty() ? quality->GetShadowDistance() : 0.0f;
    // Must be read before the jobs start, because classification appends to this list. The
    // difference in size later tells how many objects were sent forward, and HandEverythingForward
    // cuts the list back to this length.
    start.forwardBefore = forward.size();
    loop->m_Forward = &forward;
    if (JobQueue* jobs = GetJobQueue())
    {
        JobFence sorted;
        jobs->ScheduleJob(sorted, &SortDeferredObjectsJob, loop);
        // Classification depends on the sort's fence, and its own fence is kept in the record.
        // Waiting on that one fence therefore covers both jobs.
        jobs->ScheduleJobDepends(loop->m_ClassifyFence, &ClassifyDeferredObjectsJob, loop, sorted);
    }
    else
    {
        // Without a job queue both steps run here in the same order, so callers see the same
        // results.
        SortDeferredObjectsJob(loop);
        ClassifyDeferredObjectsJob(loop);
    }
    start.material = material;
    start.loop = loop;
    return start;
}

// Until this returns, the jobs may still be writing the record's objects, classification bytes and
// bounds as well as the caller's forward list.
void WaitForDeferredClassification(DeferredRenderLoopRecord& loop)
{
    JobFence::Sync(loop.m_ClassifyFence);
}

// Falls back to drawing all opaque objects forward and returns their number. What classification
// added is removed first, or those objects would be listed twice: with 10 entries before, 3 added
// and 50 objects, the list shrinks from 13 to 10 and then grows to 60.
uint32_t HandEverythingForward(const DeferredLoopStart& start, dynamic_array<RenderObjectEntry>& forward)
{
    WaitForDeferredClassification(*start.loop);
    while (forward.size() > start.forwardBefore)
        forward.pop_back();
    for (const RenderObjectEntry& object : start.loop->m_Objects)
        forward.push_back(object);
    return static_cast<uint32_t>(start.loop->m_Objects.size());
}

// The first call fills in shadowDistance and fadeEnd, which the returned shadow data is computed
// from, so the two calls cannot change places.
Vector4f PrepareShadowFade(CameraCullingData& cullingOutput, const Camera& camera)
{
    float shadowDistance = 0.0f, fadeEnd = 0.0f;
    const Vector4f center = GetShadowFadeCenterAndType(cullingOutput.shadowCullData, shadowDistance, fadeEnd);
    WriteBuiltinVector(GetGfxDevice(), "torvo_ShadowFadeCenterAndType", center);
    return CalculateLightShadowData(camera.GetFar(), 1.0f, shadowDistance, fadeEnd);
}

// ---- reflections ----

// One probe's values for the reflections pass, written where its programs read them: the device's built-in
// values of the base pass's first probe slot (the cube, its HDR decode, box and position) and the second
// slot's position.
void SetProbeValues(uint32_t texture, const Vector4f& hdr, const Vector4f& boxMin, const Vector4f& boxMax,
                    const Vector4f& position, const Vector4f& second)
{
    GfxDevice& device = GetGfxDevice();
    WriteBuiltinVector(device, "torvo_SpecCube0_HDR", hdr);
    WriteBuiltinVector(device, "torvo_SpecCube0_BoxMin", boxMin);
    WriteBuiltinVector(device, "torvo_SpecCube0_BoxMax", boxMax);
    WriteBuiltinVector(device, "torvo_SpecCube0_ProbePosition", position);
    WriteBuiltinVector(device, "torvo_SpecCube1_ProbePosition", second);
    const int32_t cube = FindBuiltinShaderParam(kBuiltinTexture, "torvo_SpecCube0");
    // The cube is bound only when the parameter lookup gave an index inside the texture table; the
    // vectors above are written either way.
    if (cube >= 0 && cube < kBuiltinTextureCount)
    {
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        values.textures[cube].texture.m_ID = texture;
        values.textures[cube].dimension = Texture::kTextureDimensionCube;
    }
}

uint32_t CubeTextureOf(int32_t instanceID)
{
    TextureBindInfo info;
    FillTextureBindInfo(info, instanceID);
    return info.textureID;
}

// Draws pass `pass` of the material over the whole viewport at the near plane under the unit orthographic
// projection; the device matrices come back afterwards.
void DrawFullViewport(GfxDevice& device, Camera& camera, Material& material, int32_t pass,
                      GlobalShaderState& state)
{
    const Matrix4x4f world = device.GetWorldMatrix(), view = device.GetViewMatrix(),
                     projection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, camera.GetFar());
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    if (material.SetPass(pass, state) != nullptr)
    {
        const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        // The rays are taken just beyond the near plane, by a factor of 1.001, so that they do not
        // fall exactly on it.
        DrawViewportRectangle(device, camera, whole, camera.GetNear() * 1.001f);
    }
    // Restored outside the condition, so the matrices come back even when the pass could not be
    // set.
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

// The reflections of the default reflection and of every enabled probe into a target of their own (null
// when the pool gives none). The probe box mesh is not among the built-in resources yet, so every probe
// is drawn over the whole viewport ("_LightAsQuad" 1), blended by its own coverage over those before it.
RenderTexture* RenderDeferredReflections(RenderLoopContext& context, Camera& camera, Material& material,
                                         RenderTexture* cameraTarget, bool hdr)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t mask = GetGraphicsCaps().renderTextureFormatMask;
    // Format n may be used only when bit n of the mask is set. With mask 0x104 an HDR camera gets
    // format 2 and an LDR one format 8; with neither bit set both fall back to format 0.
    const int32_t format = hdr && ((mask >> 2) & 1u) != 0 ? 2 : (((mask >> 8) & 1u) != 0 ? 8 : 0);
    RenderTexture* target = TakeLoopTarget(0, format, 0, 0, "Deferred Reflections");
    if (target == nullptr)
    {
        TORVO_ERROR(Format("Failed to create RenderTexture with format %d", format).c_str());
        return nullptr;
    }
    context.SetBuiltinRT(kReflectionsBuiltinSlot, target);
    RenderSurface* color = target->GetColorSurface();
    // The camera's depth buffer is bound under the reflections target; only colour is cleared
    // below, so the depth and stencil of the G-buffer pass remain in it.
    RenderSurface* depth =
        cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderTexture* owners[1] = {target};
    RenderTexture::SetActiveSurfaces(1, &color, depth, owners, 0, -1, 0, 0);
    const float none[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearColor, none, 1.0f, 0);
    device.SetInvertFrontFace(false);
    if (context.m_Holder != nullptr)
        RunCameraCommandBuffers(*context.m_Holder, kCameraEventBeforeReflections, context.m_Nodes);
    // Set after the command buffers, so the draws below start from the default stencil state
    // whatever those commands left behind.
    device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);

    GlobalShaderState& state = GetGlobalShaderState();
    static const FastPropertyName kLightAsQuad("_LightAsQuad"), kSrcBlend("_SrcBlend"),
        kDstBlend("_DstBlend");
    state.properties.SetFloat(kLightAsQuad, 1.0f);
    const float inf = std::numeric_limits<float>::infinity();
    ReflectionProbes* probes = GetReflectionProbesPtr();
    {
        const float intensity = probes != nullptr ? probes->GetDefaultReflectionIntensity() : 1.0f;
        // The default reflection has no limits, hence a box from minus to plus infinity that holds
        // any position. It is drawn first, as the base the probes are blended over. Without a
        // probe manager the texture is 0 and the intensity 1.
        SetProbeValues(probes != nullptr ? CubeTextureOf(probes->GetDefaultReflectionID()) : 0u,
                       Vector4f(intensity, 1.0f, 0.0f, 0.0f), Vector4f(-inf, -inf, -inf, 1.0f),
                       Vector4f(inf, inf, inf, 1.0f), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 1));
        material.SetFloat(kSrcBlend, 1.0f);
        material.SetFloat(kDstBlend, 0.0f);
        DrawFullViewport(device, camera, material, 0, state);
    }
    if (probes != nullptr)
    {
        std::vector<ReflectionProbe*> enabled;
        for (ReflectionProbe* probe : probes->GetProbes())
            if (probe != nullptr && probes->IsEnabled(*probe))
                enabled.push_back(probe);
        // Less important first, then the larger box, so the important and small ones end on top; the
        // probes' instance IDs settle the rest.
        std::sort(enabled.begin(), enabled.end(),
                  [](ReflectionProbe* a, ReflectionProbe* b)
                  {
                      if (a->m_Importance != b->m_Importance)
                          return a->m_Importance < b->m_Importance;
                      // Squared lengths give the same order as lengths and need no square root. Of
                      // two probes with equal importance and extents of length 10 and 2, the first
                      // is drawn earlier and the smaller one ends up over it.
                      const float ea = SqrMagnitude(a->GetWorldBounds().GetExtent());
                      const float eb = SqrMagnitude(b->GetWorldBounds().GetExtent());
                      if (ea != eb)
                          return ea > eb;
                      // std::sort does not keep the order of equal elements, so without this last
                      // key equal probes could swap places and overlaps could change.
                      return a->GetInstanceID() < b->GetInstanceID();
                  });
        material.SetFloat(kSrcBlend, 5.0f);
        material.SetFloat(kDstBlend, 10.0f);
        for (ReflectionProbe* probe : enabled)
        {
            const AABB bounds = probe->GetWorldBounds();
            const Vector3f min = bounds.GetCenter() - bounds.GetExtent();
            const Vector3f max = bounds.GetCenter() + bounds.GetExtent();
            const Vector3f where = probe->GetWorldPosition();
            // The box corners are the centre minus and plus the extent: centre (0, 2, 0) with
            // extent (5, 2, 5) gives (-5, 0, -5) and (5, 4, 5). The fourth component of the
            // position tells the shader whether box projection is on.
            SetProbeValues(CubeTextureOf(probe->GetTexture()), Vector4f(probe->m_Intensity, 1.0f, 0.0f, 0.0f),
                           Vector4f(min.x, min.y, min.z, 1.0f), Vector4f(max.x, max.y, max.z, 1.0f),
                           Vector4f(where.x, where.y, where.z, probe->m_BoxProjection ? 1.0f : 0.0f),
                           Vector4f(0, 0, 0, 0.001f));
            // Probes share one material and one set of built-in values, so each must be drawn
            // before the next one's values are written.
            DrawFullViewport(device, camera, material, 0, state);
        }
    }
    device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);
    if (context.m_Holder != nullptr)
        RunCameraCommandBuffers(*context.m_Holder, kCameraEventAfterReflections, context.m_Nodes);
    return target;
}

// The reflections into the light buffer with the material's second pass (added in HDR, multiplied in
// LDR). Without a reflections target nothing is added.
void AddReflectionsToLightBuffer(Camera& camera, Material& material, RenderTexture* reflections,
                                 RenderTexture& lightBuffer, RenderTexture* cameraTarget, bool hdr)
{
    if (reflections == nullptr || material.GetShader() == nullptr ||
        material.GetShader()->GetParsedShader() == nullptr)
        return;
    const Tintwork::RuntimeShader& parsed = *material.GetShader()->GetParsedShader();
    // The draw below uses pass 1, so the first subshader needs at least two passes; a material
    // without it leaves the light buffer as it is.
    if (parsed.GetSubShaderCount() == 0 || parsed.GetSubShader(0).GetPassCount() <= 1)
        return;
    GfxDevice& device = GetGfxDevice();
    GlobalShaderState& state = GetGlobalShaderState();
    static const FastPropertyName kSrcBlend("_SrcBlend"), kDstBlend("_DstBlend"),
        kReflections("_CameraReflectionsTexture"), kLightAsQuad("_LightAsQuad");
    // These override the blend factors that RenderDeferredReflections left on the same material.
    material.SetFloat(kSrcBlend, hdr ? 1.0f : 2.0f);
    material.SetFloat(kDstBlend, hdr ? 1.0f : 0.0f);
    reflections->SetAsSheetTexture(kReflections, state.properties);
    state.properties.SetFloat(kLightAsQuad, 1.0f);
    RenderSurface* color = lightBuffer.GetColorSurface();
    RenderSurface* depth =
        cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderTexture* owners[1] = {&lightBuffer};
    // From here the light buffer is the colour target and the reflections are only sampled, so the
    // two must be different textures.
    RenderTexture::SetActiveSurfaces(1, &color, depth, owners, 0, -1, 0, 0);
    DrawFullViewport(device, camera, material, 1, state);
}

// ---- depth textures ----

int32_t s_CombineMaterialID = 0;
constexpr int32_t kDepthNormalsBuiltinSlot = 4;

// The camera's depth-normals texture combined from the G-buffer by "Hidden/Internal-CombineDepthNormals"
// (its material made once); null without the shader or a target.
RenderTexture* RenderCombinedDepthNormals(RenderLoopContext& context)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
    Material* material = dynamic_instanceID_cast<Material>(Object::IDToPointer(s_CombineMaterialID));
    // A material built on another shader, or one whose shader can no longer be found, is destroyed
    // instead of reused; a new one is made below when there is a shader.
    if (material != nullptr && (shader == nullptr || material->GetShader() != shader))
    {
        DestroyObject(material);
        material = nullptr;
    }
    if (material == nullptr && shader != nullptr)
        material = Material::CreateMaterial(shader, 61);
    // An ID of 0 means there is no material, and the next call will try to make one again.
    s_CombineMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    if (material == nullptr)
        return nullptr;
    RenderTexture* target = TakeLoopTarget(0, 0, 0, kRenderTextureReadWriteLinear, "Camera DepthNormals");
    if (target == nullptr)
        return nullptr;
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    // What the combine pass discards keeps "far away, facing the camera".
    const float cleared[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    GetGfxDevice().Clear(kGfxClearColor, cleared, 1.0f, 0);
    BlitWithMaterial(nullptr, target, *material, 0);
    context.SetBuiltinRT(kDepthNormalsBuiltinSlot, target);
    static const FastPropertyName kDepthNormals("_CameraDepthNormalsTexture"),
        kLastDepthNormals("_LastCameraDepthNormalsTexture");
    // Both names point at the same texture, so a shader reading the last depth-normals texture
    // gets this result as well.
    target->SetAsSheetTexture(kDepthNormals, GetGlobalShaderState().properties);
    target->SetAsSheetTexture(kLastDepthNormals, GetGlobalShaderState().properties);
    return target;
}

// Null stands for the back buffer. It is returned for ID 0 and also when the ID no longer leads to
// a render texture.
RenderTexture* CameraTarget(const Camera& camera)
{
    const int32_t id = camera.GetCurrentTargetTextureID();
    return id != 0 ? dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(id)) : nullptr;
}

// Binds the camera's target (the back buffer when it has none) for the final pass.
void ActivateCameraTarget(Camera& camera)
{
    RenderTexture* target = CameraTarget(camera);
    if (target != nullptr)
        target->EnsureCreated();
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    // Set after the target is bound, so drawing is confined to the camera's pixel rectangle when
    // the camera covers only part of its target.
    GetGfxDevice().SetViewport(RectToRectInt(camera.GetPixelRect()));
}

// The light buffer into the camera's target through the deferred material's second pass, kept to the
// pixels a deferred object covers (stencil 128); the rest keeps the camera's clear colour.
void BlitDeferredLightBuffer(RenderLoopContext& context, Camera& camera, Material& material,
                             RenderTexture* lightBuffer)
{
    GfxDevice& device = GetGfxDevice();
    device.SetInvertFrontFace(false);
    ActivateCameraTarget(camera);
    const bool wireframe = device.GetWireframe();
    // The blit has to fill its area, so wireframe is switched off for it and the former setting is
    // restored at the end.
    device.SetWireframe(false);
    GlobalShaderState& state = GetGlobalShaderState();
    state.properties.SetFloat(FastPropertyName("_StencilNonBackground"),
                              (float)kDeferredStencilNonBackground);
    // Colour only: the depth and stencil of the G-buffer pass stay for the passes after this one.
    if (camera.GetClearFlags() == 1 || camera.GetClearFlags() == 2)
        camera.Clear(true);
    static const FastPropertyName kLightBuffer("_LightBuffer");
    if (lightBuffer != nullptr)
        lightBuffer->SetAsSheetTexture(kLightBuffer, state.properties);
    if (context.m_Holder != nullptr)
        RunCameraCommandBuffers(*context.m_Holder, kCameraEventBeforeFinalPass, context.m_Nodes);
    // The command buffers may have bound another target, so the camera's is bound again before the
    // blit.
    ActivateCameraTarget(camera);
    // Passes leave the device's stencil state as it is: the pass draws where the G-buffer marked a
    // deferred object (bit 128), and the background keeps the camera's clear.
    GfxStencilState covered;
    // Only bit 128 is compared, because the other stencil bits differ from object to object. A
    // pixel holding 0x88 gives 0x80 under the mask and passes; an untouched pixel holding 0 fails.
    // The zero write mask keeps the stencil as it was.
    covered.stencilEnable = 1;
    covered.readMask = kDeferredStencilNonBackground;
    covered.writeMask = 0;
    covered.stencilFuncFront = covered.stencilFuncBack = 3; // equal
    device.SetStencilState(device.CreateStencilState(covered), (int32_t)kDeferredStencilNonBackground);
    BlitWithMaterial(nullptr, CameraTarget(camera), material, 1, -1, false, true);
    device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);
    if (context.m_Holder != nullptr)
        RunCameraCommandBuffers(*context.m_Holder, kCameraEventAfterFinalPass, context.m_Nodes);
    device.SetWireframe(wireframe);
}
} // namespace deferred_share

using namespace deferred_share;

// Slot 4 is the render path slot that RunDeferredRenderLoop also gives to BeginDeferredLoop, so
// this answer agrees with the classification.
int32_t DeferredSubShaderIndex(const RenderObjectEntry& entry)
{
    return LoopSubShaderIndex(entry, 4);
}

// Compares key by key, moving on only when two keys are equal. The combined mesh ID, mesh sort key
// and distance sort in descending order, the rest ascending. The original index comes last, so no
// two objects tie and the result is repeatable with an unstable sort. Sorting key and queue must
// stay first, as they outrank any grouping for fewer state changes.
bool DeferredOpaqueLess(const RenderNodeQueue& nodes, bool distanceBuckets, const RenderObjectEntry& a,
                        uint32_t indexA, const RenderObjectEntry& b, uint32_t indexB)
{
    const RenderNode& na = nodes[a.nodeIndex];
    const RenderNode& nb = nodes[b.nodeIndex];
    if (na.rendererData.m_SortingKey != nb.rendererData.m_SortingKey)
        return na.rendererData.m_SortingKey < nb.rendererData.m_SortingKey;
    if (a.queue != b.queue)
        return a.queue < b.queue;
    // Buckets are compared ahead of lightmap and material, so objects are grouped by state only
    // within one coarse distance range. Comparing the exact distance here would leave hardly any
    // groups.
    if (distanceBuckets && TopEightBits(a.sortDistance) != TopEightBits(b.sortDistance))
        return TopEightBits(a.sortDistance) < TopEightBits(b.sortDistance);
    if (LightmapWord(na) != LightmapWord(nb))
        return LightmapWord(na) < LightmapWord(nb);
    if (na.combinedMeshID != nb.combinedMeshID)
        return na.combinedMeshID > nb.combinedMeshID;
    if (a.materialInstanceID != b.materialInstanceID)
        return a.materialInstanceID < b.materialInstanceID;
    if (a.meshSortKey != b.meshSortKey)
        return a.meshSortKey > b.meshSortKey;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    return indexA < indexB;
}

// Sorts indices instead of entries, since the comparison needs the original positions for its
// tie-break. The entries are then copied out in that order: for objects C, A, B the order becomes
// 1, 2, 0 and the result A, B, C.
void SortDeferredObjects(dynamic_array<RenderObjectEntry>& objects, const RenderNodeQueue& nodes,
                         bool distanceBuckets)
{
    dynamic_array<uint32_t> order{kMemTempJobAlloc};
    order.resize_uninitialized(objects.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b)
              { return DeferredOpaqueLess(nodes, distanceBuckets, objects[a], a, objects[b], b); });
    dynamic_array<RenderObjectEntry> sorted{kMemTempJobAlloc};
    sorted.reserve(objects.size());
    for (uint32_t i : order)
        sorted.push_back(objects[i]);
    objects = sorted;
}

// Returns a bit for each layer that at least one light leaves out. Masks 0xFFFFFEFF and 0xFFFFFFF7
// leave 0xFFFFFEF7 in common, whose complement 0x108 marks layers 3 and 8. Without lights no layer
// is excluded.
uint32_t GetLayersExcludedByLights()
{
    const LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr || manager->IsEmpty())
        return 0;
    uint32_t all = 0xFFFFFFFFu;
    for (const Light* light = manager->First(); light != nullptr; light = manager->Next(*light))
        if (light->GetCullingMask() != 0)
            all &= light->GetCullingMask();
    return ~all;
}

// The first four excluded layers, lowest first, get stencil bits 3, 2, 1 and 0. For 0x108, layer 3
// gets bit 3 and layer 8 gets bit 2.
void AssignLightLayerStencilBits(LightLayerStencilTable& table, uint32_t excludedLayers)
{
    table.excludedLayers = excludedLayers;
    table.excludedCount = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        table.bitOfLayer[layer] = -1;
        if (((excludedLayers >> layer) & 1u) == 0)
            continue;
        if (table.excludedCount < 4)
            table.bitOfLayer[layer] = 3 - table.excludedCount;
        // Counts layers beyond the fourth too, although they keep -1. A count above 4 therefore
        // means that some excluded layers have no stencil bit.
        ++table.excludedCount;
    }
}

// Returns the stencil bits of the layers a light must not reach, in the same numbering the
// G-buffer wrote. With layer 3 on bit 3, a mask lacking layer 3 gives 8, the bit that pixels of
// layer 3 objects carry. Layers without a bit cannot be told apart this way and add nothing.
uint32_t GetLightLayerStencilBits(uint32_t cullingMask, const LightLayerStencilTable& table)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t bits = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
        if (((cullingMask >> layer) & 1u) == 0 && table.bitOfLayer[layer] >= 0)
            bits |= 1u << table.bitOfLayer[layer];
    return bits;
}

// Bit 128 is set for all deferred objects, which is how later passes tell them from background.
// The shadow bit is inverted: it marks objects beyond the shadow distance. The mask of 15 keeps
// layer bits out of the flags above them.
uint32_t GBufferStencilReference(bool notLightmapped, bool insideShadowDistance, uint32_t layerBits)
{
    return kDeferredStencilNonBackground | (notLightmapped ? kDeferredStencilNotLightmapped : 0u) |
           (insideShadowDistance ? 0u : kDeferredStencilBeyondShadows) | (layerBits & 15u);
}

// The rectangle is x, y, width, height in viewport units: {0.25, 0.5, 0.5, 0.25} runs from (0.25,
// 0.5) to (0.75, 0.75). The caller must already have set matrices that map this 0 to 1 range to
// the viewport.
void DrawViewportRectangle(GfxDevice& device, Camera& camera, const float rect[4], float distance)
{
    const float corners[4][2] = {{rect[0], rect[1]},
                                 {rect[0], rect[1] + rect[3]},
                                 {rect[0] + rect[2], rect[1] + rect[3]},
                                 {rect[0] + rect[2], rect[1]}};
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (const auto& corner : corners)
    {
        const Vector3f ray = camera.ViewportToCameraPoint(Vector3f(corner[0], corner[1], distance));
        // The normal carries the corner's camera-space point, which is interpolated across the
        // rectangle to give each pixel its view ray. It is set before the vertex because immediate
        // mode attaches the current normal to the vertex that follows.
        device.ImmediateNormal(ray.x, ray.y, ray.z);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

// Runs the whole loop for one camera and reports what it made. If no loop can be started, the
// forward list is left as it was; if a G-buffer target is missing, all opaque objects are put on
// it. In both cases it returns before the ran flag is set. The order of the steps matters
// throughout: G-buffer, then depth, then reflections and lights, then the final image.
DeferredLoopOutputs RunDeferredRenderLoop(RenderLoopContext& context,
                                          const dynamic_array<RenderObjectEntry>& opaque,
                                          dynamic_array<RenderObjectEntry>& forward,
                                          CameraCullingData& cullingOutput)
{
    DeferredLoopOutputs out;
    const DeferredLoopStart start =
        BeginDeferredLoop(context, kBuiltinShaderDeferred, s_DeferredMaterialID, 4, opaque, forward);
    if (start.loop == nullptr)
        return out;
    // Needs no null check, nor does the camera below: BeginDeferredLoop gives no loop when either
    // is missing.
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    Material* material = start.material;
    DeferredRenderLoopRecord* loop = start.loop;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.m_Camera;
    const bool hdr = camera.IsUsingHDR();
    const Vector4f fade = PrepareShadowFade(cullingOutput, camera);

    // The ambient colour of the render settings for the deferred passes.
    if (const RenderSettings* renderSettings = GetRenderSettingsPtr())
        renderSettings->SetAmbientShaderGlobals(device);

    // RenderGBufferPass: four camera-sized targets (the light buffer is the camera's own target in HDR)
    // over the camera target's depth.
    device.SetInvertFrontFace(false);
    // The test passes everywhere and replaces the value, so where objects overlap a pixel ends up
    // with the reference of the one drawn there last, matching its colour. The write mask limits
    // which bits are changed.
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 255;
    stencil.writeMask = kDeferredStencilWriteMask;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 8;     // always
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = 2; // replace
    const DeviceStencilState* stencilState = device.CreateStencilState(stencil);
    const uint32_t mask = GetGraphicsCaps().renderTextureFormatMask;
    const bool wideFormat = ((mask >> 8) & 1u) != 0;
    RenderTexture* targets[kGBufferTargetCount] = {};
    RenderSurface* colors[kGBufferTargetCount] = {};
    RenderTexture* cameraTarget = CameraTarget(camera);
    if (cameraTarget != nullptr)
        cameraTarget->EnsureCreated();
    for (int32_t i = 0; i < kGBufferTargetCount; ++i)
    {
        if (i == 3 && hdr)
        {
            targets[i] = cameraTarget;
            colors[i] = cameraTarget != nullptr ? cameraTarget->GetColorSurface()
                                                : device.GetBackBufferColorSurface();
            continue;
        }
        // Targets 2 and 3 use format 8 where the device's mask has that bit and format 0
        // otherwise; targets 0 and 1 stay with format 0.
        const int32_t format = i >= 2 && wideFormat ? 8 : 0;
        const int32_t readWrite = i >= 2 ? kRenderTextureReadWriteLinear : 0;
        RenderTexture* texture = TakeLoopTarget(0, format, 0, readWrite, "Deferred GBuffer");
        // Leaving the loop here keeps this target and those after it null, which the check below
        // looks for.
        if (texture == nullptr)
            break;
        targets[i] = texture;
        colors[i] = texture->GetColorSurface();
        context.SetBuiltinRT(kGBufferBuiltinSlot + i, texture);
    }
    // The objects are sorted and classified from here on (the command buffers below may add render nodes).
    WaitForDeferredClassification(*loop);
    // The list's growth since the start is the number of objects classification sent forward; it
    // means something only after the wait above.
    out.forwardObjects = static_cast<uint32_t>(forward.size() - start.forwardBefore);
    // Without a target (no camera size known) every opaque object goes forward.
    if (targets[0] == nullptr || targets[1] == nullptr || targets[2] == nullptr || targets[3] == nullptr)
    {
        out.forwardObjects = HandEverythingForward(start, forward);
        loop->Release();
        return out;
    }
    out.ran = true;
    RenderSurface* depth =
        cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    const bool keepDepth = camera.GetClearFlags() == 4;
    const uint32_t surfaceFlags = 4u | (keepDepth ? 0u : 8u) | (hdr ? 1u : 0u);
    // In HDR the light buffer is the camera's own target, so it gets the camera's clear instead of
    // the black one. Only the first three targets are bound for the black clear, and all four are
    // bound afterwards for drawing. In LDR all four belong to the loop and are cleared together.
    if (hdr)
    {
        ActivateCameraTarget(camera);
        camera.Clear(false);
    }
    RenderTexture::SetActiveSurfaces(hdr ? 3 : 4, colors, depth, targets, 0, -1, 0, surfaceFlags);
    if (!hdr)
        device.SetViewport(RectInt{0, 0, targets[0]->GetDataWidth(), targets[0]->GetDataHeight()});
    const float black[4] = {0, 0, 0, 0};
    device.Clear(keepDepth ? kGfxClearColor : kGfxClearAll, black, 1.0f, 0);
    if (hdr)
        RenderTexture::SetActiveSurfaces(4, colors, depth, targets, 0, -1, 0, surfaceFlags);
    device.SetViewMatrix(context.m_WorldToCamera);
    if (context.m_Holder != nullptr)
    {
        RunCameraCommandBuffers(*context.m_Holder, kCameraEventBeforeGBuffer, context.m_Nodes);
        // Set again because the command buffers may have changed the view matrix.
        device.SetViewMatrix(context.m_WorldToCamera);
    }

    const int32_t threads =
        kDeferredPassStateMultiThreaded ? static_cast<int32_t>(GetJobQueueThreadCount()) : 1;
    const uint32_t count = static_cast<uint32_t>(loop->m_Objects.size());
    // Ranges hold at least 128 objects so that small ones are not worth a thread each. With one
    // thread and 500 objects the size is 501, so a single range covers them all.
    const uint32_t chunk = std::max<uint32_t>(count / static_cast<uint32_t>(std::max(threads, 1)) + 1, 128u);
    dynamic_array<GfxDeviceAsyncCommand::Arg*> scratches{kMemTempJobAlloc};
    const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    const Vector4f lightmapDecode = lightmapSettings != nullptr ? lightmapSettings->GetLightmapDecodeValues()
                                                                : Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    // The test for an empty list makes one range even with no objects, running from 0 to 0, so
    // that the device call below has something to execute.
    for (uint32_t first = 0; first < count || scratches.empty(); first += chunk)
    {
        void* scratchMemory = TORVO_MALLOC(kMemTempJobAlloc, sizeof(DeferredRenderLoopScratch));
        auto* scratch = new (scratchMemory) DeferredRenderLoopScratch(*loop);
        // Each range works on its own keywords and properties, because DrawGBufferRange changes
        // the keywords as it goes and the global state must stay as it is for the passes after it.
        scratch->m_PassState.keywords = GetGlobalShaderState().keywords;
        scratch->m_PassState.properties = GetGlobalShaderState().properties;
        // Written after the global properties were copied in, which would otherwise overwrite the
        // decode values.
        SetLightmapDecodeValues(lightmapDecode, LightmapSettings::GetRealtimeLightmapDecodeValues(),
                                scratch->m_PassState.properties);
        scratch->m_Stencil = stencilState;
        scratch->m_First = std::min(first, count);
        scratch->m_End = std::min(first + chunk, count);
        scratches.push_back(scratch);
        if (first + chunk >= count)
            break;
    }
    JobFence none;
    device.ExecuteAsync(static_cast<int32_t>(scratches.size()), &DrawGBufferRange, scratches.data(), nullptr,
                        none);
    for (GfxDeviceAsyncCommand::Arg* scratch : scratches)
        static_cast<DeferredRenderLoopScratch*>(scratch)->Release();
    device.SetViewMatrix(context.m_WorldToCamera);
    if (context.m_Holder != nullptr)
        RunCameraCommandBuffers(*context.m_Holder, kCameraEventAfterGBuffer, context.m_Nodes);
    // Later draws keep the stencil the G-buffer wrote, but no longer write it.
    device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);
    // Uses the tests of classification, so this is the number of objects assigned to the deferred
    // path, whether or not a material was found when drawing.
    for (uint32_t i = 0; i < count; ++i)
        if (DeferredSubShaderIndex(loop->m_Objects[i]) >= 0 &&
            (loop->m_Classification[i] & kDeferredHandedToForward) == 0)
            ++out.deferredObjects;
    // The shadowed lights' maps over the receivers' box grown by a margin.
    ShadowedLightList shadowed;
    // Takes the receivers' bounds from the record, so it depends on the classification having
    // finished.
    BuildShadowedLightList(shadowed, cullingOutput, *loop);
    // The lights' draws are worked out while the device still draws the G-buffer: the depth copy and the
    // first light wait for it.
    PreparedDeferredLights preparedLights;
    PrepareDeferredLights(preparedLights, shadowed, loop->m_LayerTable);

    // The depth the later passes and the shaders read: the leftovers' depth joins the depth buffer, which
    // is then copied into a texture on the devices that sample a copy.
    bool wholeList = false;
    if (WantsForwardObjectsDepth(camera, cullingOutput, wholeList))
    {
        // Has to come before the depth copy, or the copied texture would lack the forward objects.
        RenderForwardObjectsDepth(context, forward, *targets[0], depth, wholeList);
        if (hdr)
            ActivateCameraTarget(camera);
    }
    // Starts out as the first G-buffer target and not copied; CopyDeferredDepth is handed this
    // value, and what it holds afterwards is reported to the caller.
    DeferredDepth depthOut{targets[0], false};
    CopyDeferredDepth(context, cameraTarget != nullptr ? cameraTarget->GetDepthFormat() : 2, depthOut);
    out.depthTarget = depthOut.target;
    out.depthCopied = depthOut.copied;
    SetDeferredDepthTexture(depthOut, cameraTarget);

    // The G-buffer for the passes after this one.
    GlobalShaderState& state = GetGlobalShaderState();
    static const FastPropertyName kGBufferNames[kGBufferTargetCount] = {
        FastPropertyName("_CameraGBufferTexture0"), FastPropertyName("_CameraGBufferTexture1"),
        FastPropertyName("_CameraGBufferTexture2"), FastPropertyName("_CameraGBufferTexture3")};
    // Published before the reflections, the lights and the depth-normals pass, whose shaders read
    // the G-buffer by these names.
    for (int32_t i = 0; i < kGBufferTargetCount; ++i)
        if (targets[i] != nullptr)
            targets[i]->SetAsSheetTexture(kGBufferNames[i], state.properties);

    // Deferred reflections when the graphics settings have them on, added into the light buffer.
    const BuiltinShaderSettings& reflectionsEntry =
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections);
    Material* reflectionsSlot =
        dynamic_instanceID_cast<Material>(Object::IDToPointer(s_ReflectionsMaterialID));
    // Prepared even when reflections are off, so the stored ID stays in step with the slot; the
    // mode is tested afterwards.
    Material* reflectionsMaterial = PrepareBuiltinShaderMaterial(reflectionsEntry, reflectionsSlot, 1, 61);
    s_ReflectionsMaterialID = reflectionsSlot != nullptr ? reflectionsSlot->GetInstanceID() : 0;
    if (reflectionsEntry.m_Mode != 0 && reflectionsMaterial != nullptr)
    {
        RenderTexture* reflections =
            RenderDeferredReflections(context, camera, *reflectionsMaterial, cameraTarget, hdr);
        // A null reflections target needs no check here, since the function returns at once for
        // it.
        AddReflectionsToLightBuffer(camera, *reflectionsMaterial, reflections, *targets[3], cameraTarget,
                                    hdr);
        device.SetViewMatrix(context.m_WorldToCamera);
    }

    // Every light of the camera into the light buffer.
    RenderTexture* lightBuffer = targets[3];
    RenderDeferredLights(context, camera, *material, shadowed, lightBuffer, cameraTarget, hdr,
                         loop->m_LayerTable, fade, false,
                         loop->m_ForwardReceivers ? context.m_ShadowCache : nullptr, &preparedLights);

    // The lit image: in HDR the light buffer is the camera's target already, and only the final pass's
    // command buffers run.
    if (hdr)
    {
        if (context.m_Holder != nullptr)
        {
            RunCameraCommandBuffers(*context.m_Holder, kCameraEventBeforeFinalPass, context.m_Nodes);
            RunCameraCommandBuffers(*context.m_Holder, kCameraEventAfterFinalPass, context.m_Nodes);
        }
    }
    else
        BlitDeferredLightBuffer(context, camera, *material, targets[3]);

    // The depth-normals texture the camera asked for, from the G-buffer.
    if ((camera.GetDepthTextureMode() & kDepthTextureDepthNormals) != 0)
        out.depthNormals = RenderCombinedDepthNormals(context);

    // Leaves the camera's target, view matrix and winding as the passes after this loop expect
    // them, whatever the command buffers or full-viewport draws set in between.
    ActivateCameraTarget(camera);
    device.SetViewMatrix(context.m_WorldToCamera);
    device.SetInvertFrontFace(false);
    SetOddNegativeScaleSign(device, false);
    ReleaseShadowedLightList(shadowed);
    loop->Release();
    return out;
}
