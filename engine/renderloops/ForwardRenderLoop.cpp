/*
 * Draws a camera's opaque or transparent objects with their forward passes. RenderForward gathers
 * settings, probes and lights into one heap-allocated loop object, turns the objects into pass
 * entries and light blocks, and has the entries sorted by a job while it renders shadow maps.
 * DrawForwardChunk then walks the sorted entries, applies a pass when the state changes and queues
 * nodes in a batcher between those changes. Entries, objects and light blocks are tied together by
 * object index, so blocks are appended in object order. The sort job and the chunks share the
 * loop, so it is released only after both have finished.
 */
#include "engine/renderloops/ForwardRenderLoop.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/camera/RenderSettings.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/renderloops/DrawBatcher.h"
#include "engine/renderloops/ForwardLights.h"
#include "engine/renderloops/PerDrawState.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/RenderLoopDriver.h"
#include "engine/renderloops/RenderLoopRecord.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/shaders/GrabPass.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderRuntime.h"

// ---- orders ----

namespace
{
// Goes from entry to object to render node by index, without range checks: both indices must be
// valid for the arrays in data.
const RenderNode& NodeOf(const ForwardSortData& data, const RenderPassEntry& e)
{
    return (*data.nodes)[data.objects[e.objectIndex].nodeIndex];
}

// Packs both lightmap indices into one key, the dynamic one in the high half, so that objects with
// the same pair of lightmaps sort next to each other. Static index 3 with dynamic index 1 gives
// 0x00010003.
uint32_t LightmapIndices(const RenderNode& node)
{
    // The cast comes before the shift: a dynamic index of 0xFFFF shifted as a signed int would run
    // into the sign bit.
    return (static_cast<uint32_t>(node.rendererData.m_LightmapIndexDynamic) << 16) |
           node.rendererData.m_LightmapIndex;
}

// Nodes drawn from one combined mesh share its instance ID; the key is that ID (0 for none).
int32_t StaticBatchKey(const RenderNode& node)
{
    return static_cast<int32_t>(node.combinedMeshID);
}

int32_t ShaderID(const RenderObjectEntry& o)
{
    return o.shader != nullptr ? o.shader->GetInstanceID() : 0;
}

uint32_t DistanceBucket(float distance)
{
    uint32_t bits;
    // Copying the bytes reads the float's representation without breaking the aliasing rules, as a
    // pointer cast would.
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

// Returns from the enclosing function when the two values differ and falls through to the next
// criterion when they are equal. Swapping the arguments makes a step descending. Both arguments
// are evaluated more than once, so they must have no side effects, and an else written after a use
// would bind to the macro's own if.
#define FORWARD_COMPARE(x, y)                                                                                \
    if ((x) != (y))                                                                                          \
        return (x) < (y);
} // namespace

// Compares from the most to the least important criterion: explicit sorting and queue first, then
// state that is costly to switch, then distance. OpaqueKeyLess repeats this sequence on gathered
// keys, so a change to one order must be made in the other too.
bool ForwardOpaqueLess(const ForwardSortData& data, const RenderPassEntry& a, const RenderPassEntry& b)
{
    const RenderObjectEntry& oa = data.objects[a.objectIndex];
    const RenderObjectEntry& ob = data.objects[b.objectIndex];
    const RenderNode& na = NodeOf(data, a);
    const RenderNode& nb = NodeOf(data, b);
    FORWARD_COMPARE(na.rendererData.m_SortingKey, nb.rendererData.m_SortingKey);
    FORWARD_COMPARE(oa.queue, ob.queue);
    // Within one sorting key and queue, the first passes of the objects come before any object's
    // later passes. An object's additional-light pass therefore follows the first passes of its
    // neighbours, not just its own.
    const bool firstA = (a.passKey & kPassKeyFirstPass) != 0, firstB = (b.passKey & kPassKeyFirstPass) != 0;
    if (firstA != firstB)
        return firstA;
    // The bucket is coarse on purpose: objects at roughly the same distance fall together and are
    // still grouped by lightmap, batch, shader and material below.
    if (data.distanceBuckets)
    {
        FORWARD_COMPARE(DistanceBucket(oa.sortDistance), DistanceBucket(ob.sortDistance));
    }
    FORWARD_COMPARE(LightmapIndices(na), LightmapIndices(nb));
    FORWARD_COMPARE(StaticBatchKey(nb), StaticBatchKey(na)); // descending
    // Equal pointers mean equal IDs, so the IDs are read only when the shaders differ.
    if (oa.shader != ob.shader)
    {
        FORWARD_COMPARE(ShaderID(oa), ShaderID(ob));
    }
    FORWARD_COMPARE(oa.materialInstanceID, ob.materialInstanceID);
    FORWARD_COMPARE(a.passKey & kPassKeyPassIndexMask, b.passKey & kPassKeyPassIndexMask);
    FORWARD_COMPARE(ob.meshSortKey, oa.meshSortKey);   // descending
    FORWARD_COMPARE(ob.sortDistance, oa.sortDistance); // larger first: the nearer object
    FORWARD_COMPARE(nb.sortIndex, na.sortIndex);       // descending
    // Two entries of one object already differ in their pass index, so this last step only has to
    // separate different objects. It makes the result independent of the input order.
    FORWARD_COMPARE(a.objectIndex, b.objectIndex);
    return false;
}

// Distance stands ahead of the state criteria here, because blended surfaces must be drawn from
// back to front whatever that costs in state changes. TransparentKeyLess has to keep the same
// sequence.
bool ForwardTransparentLess(const ForwardSortData& data, const RenderPassEntry& a, const RenderPassEntry& b)
{
    const RenderObjectEntry& oa = data.objects[a.objectIndex];
    const RenderObjectEntry& ob = data.objects[b.objectIndex];
    const RenderNode& na = NodeOf(data, a);
    const RenderNode& nb = NodeOf(data, b);
    FORWARD_COMPARE(na.rendererData.m_SortingKey, nb.rendererData.m_SortingKey);
    FORWARD_COMPARE(oa.queue, ob.queue);
    FORWARD_COMPARE(oa.sortDistance, ob.sortDistance); // smaller first: the farther object
    FORWARD_COMPARE(na.sortIndex, nb.sortIndex);
    FORWARD_COMPARE(oa.materialSlot, ob.materialSlot);
    // Tested after distance, sort index and material slot, unlike in the opaque order: a later
    // pass of a far object still draws before the first pass of a nearer one.
    const bool firstA = (a.passKey & kPassKeyFirstPass) != 0, firstB = (b.passKey & kPassKeyFirstPass) != 0;
    if (firstA != firstB)
        return firstA;
    FORWARD_COMPARE(LightmapIndices(na), LightmapIndices(nb));
    FORWARD_COMPARE(StaticBatchKey(nb), StaticBatchKey(na));
    FORWARD_COMPARE(ShaderID(oa), ShaderID(ob));
    FORWARD_COMPARE(oa.materialInstanceID, ob.materialInstanceID);
    FORWARD_COMPARE(a.passKey & kPassKeyPassIndexMask, b.passKey & kPassKeyPassIndexMask);
    FORWARD_COMPARE(a.objectIndex, b.objectIndex);
    return false;
}
namespace
{
// What the two orders read of one pass entry, gathered once before the sort: comparing these small
// records in the orders' sequence gives the same total order as ForwardOpaqueLess and
// ForwardTransparentLess, without reaching into the object copy and the (large) render node at every
// comparison.
struct ForwardSortKey
{
    // The fields from here on are copies, so a change to an object or node after the gathering has
    // no effect on the sort.
    uint32_t sortingKey;
    int32_t queue;
    float sortDistance;
    uint32_t distanceBucket;
    uint32_t lightmapIndices;
    int32_t staticBatchKey;
    int32_t shaderID;
    int32_t materialInstanceID;
    uint32_t passIndex;
    uint32_t meshSortKey;
    uint32_t objectIndex;
    uint32_t entry; // position in the input
    uint16_t sortIndex;
    uint16_t materialSlot;
    bool firstPass;
};

// Position is the entry's index in the unsorted array. It travels with the key and tells
// SortForwardPassEntries which entry to fetch afterwards.
ForwardSortKey MakeSortKey(const ForwardSortData& data, const RenderPassEntry& e, uint32_t position)
{
    const RenderObjectEntry& o = data.objects[e.objectIndex];
    const RenderNode& n = NodeOf(data, e);
    ForwardSortKey k;
    k.sortingKey = n.rendererData.m_SortingKey;
    k.queue = o.queue;
    k.sortDistance = o.sortDistance;
    // Computed even when buckets are off; OpaqueKeyLess then skips the field.
    k.distanceBucket = DistanceBucket(o.sortDistance);
    k.lightmapIndices = LightmapIndices(n);
    k.staticBatchKey = StaticBatchKey(n);
    // Distinct shaders have distinct instance IDs, so the IDs order as the opaque order's shader step.
    k.shaderID = ShaderID(o);
    k.materialInstanceID = o.materialInstanceID;
    // Only the pass index is kept. The multi-pass and grab flags in the same word must not
    // influence the order.
    k.passIndex = e.passKey & kPassKeyPassIndexMask;
    k.meshSortKey = o.meshSortKey;
    k.objectIndex = e.objectIndex;
    k.entry = position;
    k.sortIndex = n.sortIndex;
    k.materialSlot = o.materialSlot;
    k.firstPass = (e.passKey & kPassKeyFirstPass) != 0;
    return k;
}

// The fast form of ForwardOpaqueLess: the same steps in the same sequence, with distanceBuckets
// handed in because the keys do not carry that choice.
bool OpaqueKeyLess(bool distanceBuckets, const ForwardSortKey& a, const ForwardSortKey& b)
{
    FORWARD_COMPARE(a.sortingKey, b.sortingKey);
    FORWARD_COMPARE(a.queue, b.queue);
    if (a.firstPass != b.firstPass)
        return a.firstPass;
    if (distanceBuckets)
    {
        FORWARD_COMPARE(a.distanceBucket, b.distanceBucket);
    }
    FORWARD_COMPARE(a.lightmapIndices, b.lightmapIndices);
    // Swapped arguments, here and for the mesh key, the distance and the sort index below, make
    // the step descending.
    FORWARD_COMPARE(b.staticBatchKey, a.staticBatchKey);
    FORWARD_COMPARE(a.shaderID, b.shaderID);
    FORWARD_COMPARE(a.materialInstanceID, b.materialInstanceID);
    FORWARD_COMPARE(a.passIndex, b.passIndex);
    FORWARD_COMPARE(b.meshSortKey, a.meshSortKey);
    FORWARD_COMPARE(b.sortDistance, a.sortDistance);
    FORWARD_COMPARE(b.sortIndex, a.sortIndex);
    FORWARD_COMPARE(a.objectIndex, b.objectIndex);
    return false;
}

// The fast form of ForwardTransparentLess. It needs no setting besides the two keys, so the sort
// can take it as a plain function pointer.
bool TransparentKeyLess(const ForwardSortKey& a, const ForwardSortKey& b)
{
    FORWARD_COMPARE(a.sortingKey, b.sortingKey);
    FORWARD_COMPARE(a.queue, b.queue);
    FORWARD_COMPARE(a.sortDistance, b.sortDistance);
    FORWARD_COMPARE(a.sortIndex, b.sortIndex);
    FORWARD_COMPARE(a.materialSlot, b.materialSlot);
    if (a.firstPass != b.firstPass)
        return a.firstPass;
    FORWARD_COMPARE(a.lightmapIndices, b.lightmapIndices);
    FORWARD_COMPARE(b.staticBatchKey, a.staticBatchKey);
    FORWARD_COMPARE(a.shaderID, b.shaderID);
    FORWARD_COMPARE(a.materialInstanceID, b.materialInstanceID);
    FORWARD_COMPARE(a.passIndex, b.passIndex);
    FORWARD_COMPARE(a.objectIndex, b.objectIndex);
    return false;
}
} // namespace
#undef FORWARD_COMPARE

// Sorts compact keys instead of the entries, then rearranges the entries by the positions in the
// sorted keys. With entries A, B, C and sorted positions 2, 0, 1 the result is C, A, B. std::sort
// is not stable, but the orders leave no ties between entries that differ in object or pass index,
// so the result is repeatable.
void SortForwardPassEntries(const ForwardSortData& data, RenderPassEntry* entries, uint32_t count,
                            bool opaque)
{
    // Nothing to order, and with a count of zero the entries pointer is not touched.
    if (count < 2)
        return;
    dynamic_array<ForwardSortKey> keys(kMemTempJobAlloc);
    keys.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
        keys[i] = MakeSortKey(data, entries[i], i);
    if (opaque)
    {
        const bool buckets = data.distanceBuckets;
        std::sort(keys.begin(), keys.end(),
                  [buckets](const ForwardSortKey& a, const ForwardSortKey& b)
                  { return OpaqueKeyLess(buckets, a, b); });
    }
    else
        std::sort(keys.begin(), keys.end(), &TransparentKeyLess);
    // The rearranged entries go to a second array first: written in place, they would overwrite
    // entries that are still to be fetched.
    dynamic_array<RenderPassEntry> sorted(kMemTempJobAlloc);
    sorted.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
        sorted[i] = entries[keys[i].entry];
    std::copy(sorted.begin(), sorted.end(), entries);
}

// Splits the entries evenly over the threads but puts at least 128 in a chunk, so that small
// passes are not cut into tiny pieces. For four threads, 1000 entries give 1000 / 4 + 1 = 251 per
// chunk, while 300 entries would give 76 and are raised to 128.
uint32_t ComputeForwardChunkSize(uint32_t entryCount, int32_t threads)
{
    // A thread count of zero or less is taken as one, which also keeps the division below defined.
    const uint32_t w = threads < 1 ? 1u : static_cast<uint32_t>(threads);
    // The added one keeps the number of chunks from exceeding the threads when the division has a
    // remainder: 1003 entries on four threads give 251 per chunk and four chunks, where 250 would
    // need a fifth.
    return std::max<uint32_t>(128u, entryCount / w + 1u);
}

uint32_t ComputeForwardChunkCount(uint32_t entryCount, int32_t threads)
{
    const uint32_t size = ComputeForwardChunkSize(entryCount, threads);
    // Rounds up, so a partly filled chunk counts: 300 entries at 128 give (300 + 127) / 128 = 3.
    // No entries still give one chunk, which then has an empty range.
    return std::max<uint32_t>(1u, (entryCount + size - 1u) / size);
}

// Decides whether a pass takes part in drawing an object. AddObjectPasses asks twice with the same
// arguments, once to count the usable passes and once to add them, so the answer must depend on
// nothing but the arguments.
bool IsForwardPassUsable(bool softVegetation, uint32_t passFlags, int32_t lightMode, bool lightmapped,
                         bool rgbm, bool vertexLit, bool hasAdditionalLights)
{
    if ((passFlags & Tintwork::kPassFlagSoftVegetation) != 0 && !softVegetation)
        return false;
    // A vertex-lit object takes passes of the always mode plus exactly one of the three vertex
    // modes, chosen by its lightmap: Vertex without one, VertexLM or VertexLMRGBM with one.
    // Forward passes of the same sub-shader are ignored.
    if (vertexLit)
    {
        switch (lightMode)
        {
        case Tintwork::kLightModeAlways:
            return true;
        case Tintwork::kLightModeVertex:
            return !lightmapped;
        case Tintwork::kLightModeVertexLM:
            return lightmapped && !rgbm;
        case Tintwork::kLightModeVertexLMRGBM:
            return lightmapped && rgbm;
        default:
            return false;
        }
    }
    switch (lightMode)
    {
    case Tintwork::kLightModeAlways:
    case Tintwork::kLightModeForwardBase:
        return true;
    case Tintwork::kLightModeForwardAdd:
        // Without additional per-pixel lights the pass would have nothing to draw. Rejecting it
        // here also keeps it out of the count that decides the multi-pass flag.
        return hasAdditionalLights;
    default:
        return false;
    }
}

bool ForwardDynamicBatchingAllowed(bool buildSetting, bool leftover, bool multiThreaded)
{
    return buildSetting && !leftover && !multiThreaded;
}

// Finds the shadow map of a light and puts its keywords and receiver values into the pass state,
// or clears the shadow keywords when there is none to use. Call it before ApplyPass, which takes
// the pass state as it stands.
void ApplyForwardLightShadow(GlobalShaderState& passState, const ActiveLight* light, bool receives,
                             const ShadowedLightMap* maps, int32_t mapCount, float farClip)
{
    // A null light, such as a missing main light, gets the index -1 and so ends in the clearing
    // branch below.
    const int32_t index = light != nullptr ? light->m_ShadowedLightIndex : -1;
    // The index belongs to the light and says nothing about this pass's map array. That array is
    // empty when no maps were drawn, as in a transparent pass, so the index is checked against the
    // count.
    const ShadowedLightMap* entry =
        receives && maps != nullptr && index >= 0 && index < mapCount ? &maps[index] : nullptr;
    if (entry == nullptr || entry->map == nullptr || entry->header == nullptr)
    {
        // The pass state is reused from draw to draw, so the keywords of the last shadowed light
        // would otherwise stay on for this one.
        ClearShadowKeywords(passState);
        return;
    }
    const ShadowMapJobHeader& header = *entry->header;
    SetShadowKeywords(passState, header.m_LightType, header.m_ShadowType, header.m_ShadowProjection,
                      entry->screenSpace,
                      UseSoftShadowFilter(header.m_QualityShadows, header.m_QualityShadowDistance));
    SetForwardShadowReceiverParams(header, *entry->map, farClip, passState);
}

// ---- the loop ----

namespace
{
// Bits of ForwardShaderRenderLoop::m_Flags. RenderForward sets them before the chunks run, and
// DrawForwardChunk passes the batching bit on to its batcher.
enum ForwardLoopFlags : uint8_t
{
    kForwardAnyShadows = 1,
    kForwardDynamicBatching = 2,
    kForwardAlwaysSet = 4,
    kForwardSoftShadows = 8,
};

// The pass state is never in multi-threaded mode here: the device runs the chunks inline, in order.
constexpr bool kPassStateMultiThreaded = false;

// The data of one RenderForward call, shared by the sort job and the chunks. RenderForward fills
// it; after that the sort job rearranges the pass entries, and the chunks mostly read. Its address
// is handed to the job as a bare pointer, so it must stay in place until the sort fence is synced.
class ForwardShaderRenderLoop : public RenderLoopRecord
{
public:
    using RenderLoopRecord::RenderLoopRecord;

    dynamic_array<uint32_t> m_LightBlockOffsets = dynamic_array<uint32_t>(kMemTempJobAlloc);
    // One light block per object, and the blocks' light references; used only when the camera has lights.
    dynamic_array<ObjectLightBlock> m_LightBlocks{kMemTempJobAlloc};
    // All blocks share this array and refer to it by a start index instead of a pointer, so it can
    // grow while blocks are being added.
    dynamic_array<const ActiveLight*> m_BlockLights{kMemTempJobAlloc};
    // Null means that the pass draws without lights. The light lists, the blocks and the block
    // lights may be used only when this is set.
    const ActiveLights* m_ActiveLights = nullptr;
    const PerRendererLightLists* m_LightLists = nullptr;
    int32_t m_PixelLightCount = 0;
    // The additional lights' textures without cookie (looked up on the main thread).
    ForwardLightTextures m_LightTextures;
    // The shadowed lights' maps of this pass, one entry per shadowed light.
    dynamic_array<ShadowedLightMap> m_ShadowMaps{kMemTempJobAlloc};
    // Handed to the shadow receiver values; replaced by the camera's far distance before shadow
    // maps are drawn.
    float m_FarClip = 1000.0f;
    // One entry for each usable pass of each object. Until the sort fence is synced the elements
    // belong to the sort job.
    dynamic_array<RenderPassEntry> m_PassEntries{kMemTempJobAlloc};
    // Filled while the pass entries are built, then given to ApplyPass for entries that carry the
    // grab flag.
    Tintwork::PreparedGrabMap m_Grabs;
    // Stays zero when there are no render settings.
    float m_AmbientSH[27] = {};
    // The probes the frame's render nodes found their cells in (copied on the main thread).
    LightProbeContext m_Probes;
    // The reflection probes of the camera's culling, each node's two blended from them.
    ReflectionProbeCullingData m_ReflectionProbes;
    // The frame's light-probe proxy volumes, by the nodes' volume index (copied on the main thread).
    std::vector<LightProbeProxyVolumeRenderRecord> m_ProbeVolumes;
    LightProbeProxyVolumeRenderRecord m_DefaultProbeVolume;
    uint8_t m_Flags = 0;
    bool m_Opaque = true;
    bool m_DistanceBuckets = false;
};

// One contiguous range of the sorted entries, from m_First up to but not including m_End, with a
// pass state of its own that the drawing changes freely.
class ForwardShaderRenderLoopScratch : public RenderLoopChunk<ForwardShaderRenderLoop>
{
public:
    using RenderLoopChunk::RenderLoopChunk;

    int32_t m_QueueBegin = 0;
    int32_t m_QueueEnd = 0;
    bool m_LastChunk = false;
};

// Compares bytes, so equal values with different bit patterns, such as 0 and -0, count as a
// difference. That costs one more pass setup but cannot leave old probes bound.
bool ProbeBlendsDiffer(const ReflectionProbeBlend& a, const ReflectionProbeBlend& b)
{
    return std::memcmp(&a, &b, sizeof(ReflectionProbeBlend)) != 0;
}

// A node's two reflection probes as the base pass reads them: slot 0 with the blend factor in its box
// minimum's w, slot 1 with 1 there; each box's maximum has w = 1 and the position the box-projection value.
// All are built-in values of the device.
void SetReflectionProbeParams(const ReflectionProbeBlend& blend, GfxDevice& device)
{
    // Places of the built-in values in the device's tables. They are looked up by name on the
    // first call and kept in the static array, so later calls do no name search.
    struct SlotParams
    {
        int32_t cube, hdr, boxMin, boxMax, position;
    };
    static const SlotParams kParams[2] = {
        {FindBuiltinShaderParam(kBuiltinTexture, "torvo_SpecCube0"),
         FindBuiltinShaderParam(kBuiltinVector, "torvo_SpecCube0_HDR"),
         FindBuiltinShaderParam(kBuiltinVector, "torvo_SpecCube0_BoxMin"),
         FindBuiltinShaderParam(kBuiltinVector, "torvo_SpecCube0_BoxMax"),
         FindBuiltinShaderParam(kBuiltinVector, "torvo_SpecCube0_ProbePosition")},
        {FindBuiltinShaderParam(kBuiltinTexture, "torvo_SpecCube1"),
         FindBuiltinShaderParam(kBuiltinVector, "torvo_SpecCube1_HDR"),
         FindBuiltinShaderParam(kBuiltinVector, "torvo_SpecCube1_BoxMin"),
         FindBuiltinShaderParam(kBuiltinVector, "torvo_SpecCube1_BoxMax"),
         FindBuiltinShaderParam(kBuiltinVector, "torvo_SpecCube1_ProbePosition")},
    };
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    auto write = [&values](int32_t index, const Vector4f& value)
    {
        // An index outside the table writes nothing, so a name without a slot in the table is
        // skipped.
        if (index >= 0 && index < kBuiltinVectorCount)
            values.vectors[index] = value;
    };
    for (int32_t s = 0; s < 2; ++s)
    {
        const ReflectionProbeSlot& slot = blend.slots[s];
        // Turns centre and extents into corners: centre (0, 1, 0) with extents (5, 2, 5) gives the
        // minimum (-5, -1, -5) and the maximum (5, 3, 5).
        const Vector3f min = slot.boxCenter - slot.boxExtents;
        const Vector3f max = slot.boxCenter + slot.boxExtents;
        write(kParams[s].hdr, slot.hdr);
        write(kParams[s].boxMin, Vector4f(min.x, min.y, min.z, s == 0 ? blend.blend : 1.0f));
        write(kParams[s].boxMax, Vector4f(max.x, max.y, max.z, 1.0f));
        write(kParams[s].position,
              Vector4f(slot.position.x, slot.position.y, slot.position.z, slot.boxProjection));
        if (kParams[s].cube >= 0 && kParams[s].cube < kBuiltinTextureCount)
        {
            values.textures[kParams[s].cube].texture.m_ID = static_cast<uint32_t>(slot.textureID);
            values.textures[kParams[s].cube].dimension = Texture::kTextureDimensionCube;
        }
    }
}

// Sorts the loop's entries in place. RenderForward schedules it as a job or, without a job queue
// or without entries, calls it directly. While it runs, the objects and the node queue it reads
// must not change.
void SortJob(void* data)
{
    ForwardShaderRenderLoop& loop = *static_cast<ForwardShaderRenderLoop*>(data);
    ForwardSortData sort;
    sort.objects = loop.m_Objects.data();
    sort.nodes = loop.m_Context->m_Nodes;
    sort.distanceBuckets = loop.m_DistanceBuckets;
    SortForwardPassEntries(sort, loop.m_PassEntries.data(), static_cast<uint32_t>(loop.m_PassEntries.size()),
                           loop.m_Opaque);
}

// Answers null when the node has no material list or the object's slot lies past its end.
// DrawForwardChunk skips such an entry.
const SharedMaterialData* MaterialOf(const RenderNode& node, const RenderObjectEntry& object)
{
    if (node.materials == nullptr || object.materialSlot >= node.materialCount)
        return nullptr;
    return static_cast<const SharedMaterialData*>(node.materials[object.materialSlot].sharedMaterialData);
}

// The object is fetched further ahead than the node because the node's index is read from the
// object: by the time an entry is four places away, its object was requested four iterations
// earlier.
constexpr uint32_t kPrefetchObjectAhead = 8;
constexpr uint32_t kPrefetchNodeAhead = 4;

// Walks the chunk's entries and queues nodes as long as they can share one applied pass. On a
// change it flushes the queue, sets the new state, applies the pass and goes on. Additional-light
// entries take a path of their own, with one draw per light. Nothing is known about the device
// state at the start, so the first drawn entry sets everything.
void DrawForwardChunk(GfxDeviceAsyncCommand::Arg* arg, void*)
{
    auto& chunk = *static_cast<ForwardShaderRenderLoopScratch*>(arg);
    ForwardShaderRenderLoop& loop = *chunk.m_Loop;
    GfxDevice& device = *chunk.device;
    const RenderNodeQueue& nodes = *loop.m_Context->m_Nodes;

    DrawBatcher batcher;
    CreateDrawBatcher(batcher, nodes, device, (loop.m_Flags & kForwardDynamicBatching) != 0);
    LightmapSTCache lightmapST;
    StartLightmapST(lightmapST, batcher);
    LODFadeCache lodFade;
    StartLODFade(lodFade, batcher);
    SphericalHarmonicsCache harmonics;
    StartSphericalHarmonics(harmonics);

    DrawStateKey previous;
    bool havePrevious = false;
    // The shader and pass last applied, whose program holds the per-draw values the caches sent.
    const Shader* appliedShader = nullptr;
    const Tintwork::Pass* appliedPass = nullptr;
    // An additional-light entry leaves its light, shadow and pass settings behind, so the entry
    // after it must set up its state again even if its key looks the same.
    bool previousWasForwardAdd = false;
    // Points into the loop's block array, which must not grow while the chunks draw.
    const ObjectLightBlock* previousBlock = nullptr;
    const ActiveLight* const* previousBlockLights = nullptr;
    ReflectionProbeBlend previousProbes;
    bool haveProbes = false;
    // The proxy volume last sent (0xFFFF none: the default record, disabled, sent with the first pass).
    uint32_t previousVolume = 0x10000;
    for (uint32_t i = chunk.m_First; i < chunk.m_End; ++i)
    {
        // The sorted entries visit the objects and their (large) nodes in no memory order: both are
        // fetched ahead, the object eight entries and the node four entries before their turn.
        if (i + kPrefetchObjectAhead < chunk.m_End)
            __builtin_prefetch(&loop.m_Objects[loop.m_PassEntries[i + kPrefetchObjectAhead].objectIndex]);
        // Reading the object here to find the node relies on its earlier prefetch.
        if (i + kPrefetchNodeAhead < chunk.m_End)
        {
            const RenderNode& ahead =
                nodes[loop.m_Objects[loop.m_PassEntries[i + kPrefetchNodeAhead].objectIndex].nodeIndex];
            // The lines of the fields read below: the renderer record's start, the material list and
            // count, the transform type.
            __builtin_prefetch(&ahead.rendererData);
            __builtin_prefetch(&ahead.materialCount);
            __builtin_prefetch(&ahead.materials);
            __builtin_prefetch(&ahead.transformType);
        }
        const RenderPassEntry& entry = loop.m_PassEntries[i];
        const RenderObjectEntry& object = loop.m_Objects[entry.objectIndex];
        const RenderNode& node = nodes[object.nodeIndex];
        const SharedMaterialData* material = MaterialOf(node, object);
        // The skip happens before any of the previous values change, so the next entry is still
        // compared with the last one that was drawn.
        if (material == nullptr || object.shader == nullptr)
            continue;
        const int32_t lightMode =
            static_cast<int32_t>((entry.passKey & kPassKeyLightModeMask) >> kPassKeyLightModeShift);
        DrawStateKey key = BuildDrawStateKey(object, node);
        // BuildDrawStateKey is not given the pass, so it is filled in before the key is compared.
        key.pass = entry.pass;
        const bool forwardAdd = lightMode == Tintwork::kLightModeForwardAdd;
        const bool lit = loop.m_ActiveLights != nullptr;
        const bool receives = (node.rendererData.m_RendererFlags & kRendererReceiveShadowsBit) != 0;
        const ObjectLightBlock* block = lit ? &loop.m_LightBlocks[entry.objectIndex] : nullptr;
        const ActiveLight* const* blockLights = lit ? loop.m_BlockLights.data() + block->firstLight : nullptr;
        // The contents of the blocks are compared, not their addresses: two objects lit by the
        // same lights in the same way can stay in one batch although each has its own block.
        const bool blockChanged = lit && previousBlock != nullptr &&
                                  LightBlocksDiffer(*previousBlock, previousBlockLights, *block, blockLights);
        // The base pass reads the node's reflection probes; other probes than the last node's take a
        // pass of their own.
        ReflectionProbeBlend probes;
        // Stays false for passes other than the base pass. Only base passes have their probes
        // compared and sent here.
        bool probesChanged = false;
        // So does its proxy volume, when it has one of this frame's.
        const uint32_t volume = node.lightProbeProxyVolumeIndex < loop.m_ProbeVolumes.size()
                                    ? node.lightProbeProxyVolumeIndex
                                    : 0xFFFFu;
        if (lightMode == Tintwork::kLightModeForwardBase)
        {
            GetNodeReflectionProbes(loop.m_ReflectionProbes, node, loop.m_ReflectionProbes.defaults, probes);
            probesChanged = !haveProbes || ProbeBlendsDiffer(probes, previousProbes) || volume != previousVolume;
        }
        bool applyPass = false;
        // Any of these makes the node unfit for the queued batch. The property hash matters only
        // while nodes are queued, since an empty queue can take any properties. When none applies,
        // the pass stays as it is; a shader that disables batching then still gets a flush,
        // without a new pass setup.
        if (forwardAdd || previousWasForwardAdd || !havePrevious || DrawStateChanged(previous, key) ||
            blockChanged || probesChanged ||
            (batcher.HasQueuedNodes() && node.propertyHash != batcher.m_PropertyHash))
        {
            // The queued nodes must go out before the keywords, lightmaps and sign below change,
            // or they would be drawn with the state of this node.
            FlushBatch(batcher);
            previous = key;
            havePrevious = true;
            SetLODFadeKeywords(chunk.m_PassState.keywords, GetDrawStateLODFadeMode(key.flags));
            SetupNodeLightmaps(loop.m_Lightmaps, node.rendererData.m_LightmapIndex,
                               node.rendererData.m_LightmapIndexDynamic, chunk.m_PassState.keywords,
                               device.GetBuiltinParamValues());
            SetOddNegativeScaleSign(device, (key.flags & kDrawStateOddNegativeScale) != 0);
            applyPass = true;
        }
        else if (object.shader->IsBatchingDisabled(node.lodFade))
            FlushBatch(batcher);
        previousWasForwardAdd = forwardAdd;
        previousBlock = block;
        previousBlockLights = blockLights;

        SetLightmapSTForNode(lightmapST, batcher, node);
        SetLODFadeForNode(lodFade, batcher, node.lodFade);
        // The base pass takes the object's block harmonics; every other pass the ambient ones.
        const float* harmonicsValues =
            lit && lightMode == Tintwork::kLightModeForwardBase ? block->sh : loop.m_AmbientSH;
        // Without lights there are no blocks; a probe-lit object's base pass still takes its probes.
        float probeSH[27];
        // The result lies in an array local to this iteration, so the pointer to it must not be
        // kept for the next entry.
        if (!lit && lightMode == Tintwork::kLightModeForwardBase &&
            GetNodeProbeLighting(node, loop.m_Probes, probeSH))
            harmonicsValues = probeSH;
        SetSphericalHarmonics(harmonics, batcher, harmonicsValues);

        const bool multiPass = (entry.passKey & kPassKeyMultiPass) != 0;
        const int32_t passIndex = static_cast<int32_t>(entry.passKey & kPassKeyPassIndexMask);
        // ApplyPass gets the grab map only for passes whose texture was prepared while the entries
        // were built.
        Tintwork::PreparedGrabMap* grabs = (entry.passKey & kPassKeyGrab) != 0 ? &loop.m_Grabs : nullptr;
        if (forwardAdd)
        {
            // Usable only with additional per-pixel lights: one draw per light, the last one faded.
            if (!lit)
                continue;
            // The block's per-pixel lights come first in its part of the light array, so k indexes
            // them directly. With three lights and a pixelFade of 0.25 the fades are 1, 1 and
            // 0.25.
            for (int32_t k = 0; k < block->pixelLightCount; ++k)
            {
                const float fade = k == block->pixelLightCount - 1 ? block->pixelFade : 1.0f;
                const ActiveLight& light = *blockLights[k];
                SetForwardAddLight(light, chunk.m_PassState, device, loop.m_LightTextures, fade);
                // A local light draws only inside its screen rectangle.
                if (light.m_Type != kLightDirectional)
                    SetLightScissor(light, 0, device);
                ApplyForwardLightShadow(chunk.m_PassState, &light, receives, loop.m_ShadowMaps.data(),
                                        static_cast<int32_t>(loop.m_ShadowMaps.size()), loop.m_FarClip);
                ApplyPass(batcher, *material, chunk.m_PassState, *object.shader, passIndex,
                          object.subShaderIndex, multiPass, node.lodFade, grabs);
                // Forgets the applied program, so the next ordinary pass counts as a new one and
                // sends its lightmap, LOD fade and harmonics values again.
                appliedShader = nullptr;
                // The same node is queued again for each light and flushed at once, because the
                // next light changes the pass state and the scissor.
                AddNode(batcher, NodeBatchEntry{object.nodeIndex, static_cast<int32_t>(object.subMeshIndex)});
                FlushBatch(batcher);
                // Only after the flush: the scissor has to be in force while the node is drawn,
                // and must be off again before a directional light or the next entry.
                if (light.m_Type != kLightDirectional)
                    RestoreScissor(device);
            }
            continue;
        }
        // When the pass was not applied again, this node joins the queue under the pass already
        // set.
        if (applyPass)
        {
            if (lightMode == Tintwork::kLightModeForwardBase)
            {
                SetReflectionProbeParams(probes, device);
                // Remembered only when actually sent, so passes in between that read no probes do
                // not disturb the comparison with the next base pass.
                previousProbes = probes;
                haveProbes = true;
                // The volume is sent only when it differs from the last one. A node without a
                // volume following one with a volume sends the default record and so switches the
                // old one off.
                if (volume != previousVolume)
                    SetProbeVolumeParams(device,
                                         volume != 0xFFFFu ? loop.m_ProbeVolumes[volume] : loop.m_DefaultProbeVolume,
                                         volume != 0xFFFFu);
                previousVolume = volume;
            }
            if (lit && lightMode == Tintwork::kLightModeForwardBase)
            {
                SetForwardBaseLights(*block, blockLights, chunk.m_PassState, device);
                // A block without a main light passes null here, which clears the shadow keywords.
                ApplyForwardLightShadow(chunk.m_PassState, block->mainLight, receives,
                                        loop.m_ShadowMaps.data(),
                                        static_cast<int32_t>(loop.m_ShadowMaps.size()), loop.m_FarClip);
            }
            else if (lit &&
                     (lightMode == Tintwork::kLightModeVertex || lightMode == Tintwork::kLightModeVertexLM ||
                      lightMode == Tintwork::kLightModeVertexLMRGBM))
            {
                // Vertex lights are in view space: the world matrix is the identity for them.
                device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
                SetVertexLights(block->vertexLightCount, blockLights, chunk.m_PassState, device);
            }
            else if (lit && lightMode == Tintwork::kLightModeAlways)
                SetVertexLights(0, blockLights, chunk.m_PassState, device);
            ApplyPass(batcher, *material, chunk.m_PassState, *object.shader, passIndex, object.subShaderIndex,
                      multiPass, node.lodFade, grabs);
            // Another program reads the per-draw values afresh: the caches forget what they sent, and this
            // node's values go out again with its first draw.
            if (key.shader != appliedShader || key.pass != appliedPass)
            {
                appliedShader = key.shader;
                appliedPass = key.pass;
                lightmapST.defaultsSent = false;
                SetLightmapSTForNode(lightmapST, batcher, node);
                ResendLODFade(lodFade, batcher, node.lodFade);
                StartSphericalHarmonics(harmonics);
                SetSphericalHarmonics(harmonics, batcher, harmonicsValues);
            }
        }
        // Queued last, after the pass and the per-draw values are in place. The node is drawn by a
        // later flush.
        AddNode(batcher, NodeBatchEntry{object.nodeIndex, static_cast<int32_t>(object.subMeshIndex)});
    }
    // The last batch has no following entry that would flush it.
    FlushBatch(batcher);
}

// Adds the pass entries of one object; answers false when its shader has no usable sub-shader.
bool AddObjectPasses(ForwardShaderRenderLoop& loop, uint32_t objectIndex, bool vertexLitOnly,
                     bool softVegetation, bool rgbm, const Tintwork::GrabCamera& grabCamera,
                     GfxDevice& device)
{
    RenderObjectEntry& object = loop.m_Objects[objectIndex];
    const RenderNode& node = (*loop.m_Context->m_Nodes)[object.nodeIndex];
    Tintwork::RuntimeShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return false;
    // The two highest index values, 0xFFFE and 0xFFFF, do not count as a lightmap.
    const bool lightmapped = node.rendererData.m_LightmapIndex < 0xFFFE;
    bool vertexLit = false;
    // An object may arrive with its sub-shader already chosen. It is then used as given and
    // treated as not vertex-lit.
    int32_t subShader = object.subShaderIndex;
    if (subShader < 0)
    {
        // Slot 2 of the table is the forward sub-shader, slots 1 and 0 the vertex-lit ones with
        // and without a lightmap. An object falls back to vertex lighting when the camera asks for
        // it or the shader has no forward sub-shader.
        subShader = vertexLitOnly ? -1 : parsed->renderPathSubShader[2];
        if (subShader < 0)
        {
            subShader = parsed->renderPathSubShader[lightmapped ? 1 : 0];
            vertexLit = true;
        }
        if (subShader < 0)
            return false;
        // Written to the loop's own object list, because DrawForwardChunk needs the choice for
        // ApplyPass.
        object.subShaderIndex = static_cast<int16_t>(subShader);
    }
    if (subShader >= parsed->GetSubShaderCount())
        return false;
    const Tintwork::SubShader& sub = parsed->GetSubShader(subShader);
    bool hasAdditionalLights = false;
    if (loop.m_ActiveLights != nullptr)
    {
        ForwardObjectFlags flags;
        flags.vertexLit = vertexLit;
        flags.pixelLightCount = loop.m_PixelLightCount;
        flags.ambientSH = loop.m_AmbientSH;
        flags.probes = &loop.m_Probes;
        flags.hasLightProbeTetrahedra = loop.m_Probes.HasTetrahedra();
        flags.hasLightProbes = loop.m_Probes.HasProbes();
        flags.hasAddPass = false;
        // Looks at all passes before the block is built, since BuildObjectLightBlock needs to know
        // whether additional lights can be drawn at all.
        for (int32_t p = 0; p < sub.GetPassCount(); ++p)
            flags.hasAddPass |= sub.GetPass(p)->state.lightMode == Tintwork::kLightModeForwardAdd;
        const PerRendererLightLists& lists = *loop.m_LightLists;
        const LightListEntry* list = nullptr;
        int32_t count = 0;
        bool dropOffscreen = false;
        // The lights of a node run from its own offset to the next node's, so both must exist. A
        // node beyond the offsets gets an empty list.
        if (object.nodeIndex + 1 < lists.m_LightOffsets.size())
        {
            // An offset also carries the off-screen flag in one of its bits, so the bit is masked
            // off both ends. If node 1 has offset 3 with the bit set and node 2 has offset 5, node
            // 1 has the two entries 3 and 4 and drops its off-screen lights.
            const uint32_t begin = lists.m_LightOffsets[object.nodeIndex] & ~kLightListOffscreenBit;
            const uint32_t end = lists.m_LightOffsets[object.nodeIndex + 1] & ~kLightListOffscreenBit;
            list = lists.m_LightEntries.data() + begin;
            count = static_cast<int32_t>(end - begin);
            dropOffscreen = (lists.m_LightOffsets[object.nodeIndex] & kLightListOffscreenBit) != 0;
        }
        // Appends this object's block, which must land at objectIndex. It also has to come before
        // the passes are counted, because the number of per-pixel lights decides whether
        // additional-light passes are usable.
        BuildObjectLightBlock(loop.m_LightBlocks, loop.m_BlockLights, list, count, *loop.m_ActiveLights, node,
                              dropOffscreen, flags);
        hasAdditionalLights = loop.m_LightBlocks.back().pixelLightCount > 0;
    }
    int32_t usable = 0;
    // Counted ahead of the entries because the multi-pass flag must already be on the first one.
    // Two are enough to know, so the count stops there.
    for (int32_t p = 0; p < sub.GetPassCount() && usable < 2; ++p)
    {
        const Tintwork::Pass& pass = *sub.GetPass(p);
        if (IsForwardPassUsable(softVegetation, pass.flags, pass.state.lightMode, lightmapped, rgbm,
                                vertexLit, hasAdditionalLights))
            ++usable;
    }
    bool first = true;
    for (int32_t p = 0; p < sub.GetPassCount(); ++p)
    {
        Tintwork::Pass* pass = sub.GetPass(p);
        if (!IsForwardPassUsable(softVegetation, pass->flags, pass->state.lightMode, lightmapped, rgbm,
                                 vertexLit, hasAdditionalLights))
            continue;
        RenderPassEntry entry;
        entry.pass = pass;
        entry.objectIndex = objectIndex;
        // Packs the pass index into the low eight bits and the light mode into eight bits from
        // kPassKeyLightModeShift up. The flags are added to the bits outside these.
        entry.passKey = (static_cast<uint32_t>(p) & 0xFFu) |
                        ((static_cast<uint32_t>(pass->state.lightMode) & 0xFFu) << kPassKeyLightModeShift);
        // Marks the first usable pass, which need not be pass 0: if pass 0 is rejected and pass 1
        // accepted, pass 1 gets the flag.
        if (first)
            entry.passKey |= kPassKeyFirstPass;
        if (usable >= 2)
            entry.passKey |= kPassKeyMultiPass;
        // Preparation is tried for grab passes only. If it answers false, the entry is still
        // added, without the flag, and is drawn with no grab map.
        if (pass->kind == Tintwork::kPassGrab &&
            Tintwork::PrepareGrabPass(loop.m_Grabs, pass->grabTextureName, grabCamera,
                                      &GetGlobalShaderState().properties, device))
            entry.passKey |= kPassKeyGrab;
        first = false;
        loop.m_PassEntries.push_back(entry);
    }
    // Also true when no pass was usable: the object then adds no entries but, with lights, does
    // have its block.
    return true;
}
} // namespace

// Runs one opaque or transparent pass from start to finish. The order matters: entries and blocks
// are built first, shadow maps come before the camera is cleared, command buffers run before and
// after the objects, and the shadow maps and the loop are released at the end. The returned counts
// stay at their defaults when there is no graphics device.
ForwardPassStats RenderForward(RenderLoopContext& context, const dynamic_array<RenderObjectEntry>& objects,
                               CameraCullingData& cullingOutput, bool opaque, bool leftover, bool clearCamera,
                               uint32_t cameraSetupFlags)
{
    (void)cameraSetupFlags;
    ForwardPassStats stats;
    if (!IsGfxDevice())
        return stats;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.m_Camera;

    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings soft vegetation passes are allowed.
    const bool softVegetation = quality == nullptr || quality->GetCurrent().softVegetation;
    const bool rgbm = false;

    // Allocated by hand for the loop's own Release to free. Any return added between here and the
    // end would have to release the loop as well.
    void* memory = TORVO_MALLOC(kMemTempJobAlloc, sizeof(ForwardShaderRenderLoop));
    auto* loop = new (memory) ForwardShaderRenderLoop(context);
    loop->m_Opaque = opaque;
    // AddObjectPasses writes the chosen sub-shaders into this list, which the caller's constant
    // one does not allow.
    loop->m_Objects = objects;
    loop->m_LightBlockOffsets.reserve(objects.size());
    loop->m_PassEntries.reserve(objects.size());
    // Without lights every object's harmonics are the ambient ones: the render settings' probe in use.
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        std::memcpy(loop->m_AmbientSH, settings->GetAmbientProbeInUse().sh, sizeof(loop->m_AmbientSH));
    loop->m_Probes = GetFrameLightProbeContext();
    CopyReflectionProbeCullingData(loop->m_ReflectionProbes, cullingOutput.reflectionProbes);
    if (const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManagerPtr();
        volumes != nullptr && volumes->IsEnabled())
        loop->m_ProbeVolumes = volumes->GetRenderRecords();
    loop->m_DefaultProbeVolume = DefaultProxyVolumeRenderRecord();

    // The camera's lights, with the per-renderer lists of its shared scene once their jobs are done.
    SharedRendererScene* scene = cullingOutput.sharedScene;
    // The light lists are indexed by node index, so they apply only when the nodes being drawn are
    // the shared scene's own queue. Otherwise, or without lights, the pass stays unlit.
    if (scene != nullptr && context.m_Nodes == &scene->m_Nodes && scene->m_Lights.GetTotalCount() > 0)
    {
        // Waits for the jobs that fill the lists before anything reads them.
        scene->m_LightLists.fence.Sync();
        loop->m_ActiveLights = &scene->m_Lights;
        loop->m_LightLists = &scene->m_LightLists;
        loop->m_PixelLightCount = quality != nullptr ? quality->GetCurrent().pixelLightCount : 4;
        loop->m_LightTextures = GetForwardLightTextures();
        loop->m_LightBlocks.reserve(objects.size());
    }
    const bool vertexLitOnly = context.m_CullingParameters.renderingPath == 0;
    Tintwork::GrabCamera grabCamera;
    const Rectf pixels = camera.GetPixelRect();
    grabCamera.x = pixels.x;
    grabCamera.y = pixels.y;
    grabCamera.width = pixels.width;
    grabCamera.height = pixels.height;
    grabCamera.hdr = camera.IsUsingHDR();
    for (uint32_t n = 0; n < static_cast<uint32_t>(loop->m_Objects.size()); ++n)
    {
        // Every object keeps a light block (an empty one when it draws nothing or there are no lights).
        loop->m_LightBlockOffsets.push_back(0);
        AddObjectPasses(*loop, n, vertexLitOnly, softVegetation, rgbm, grabCamera, device);
        // An object that AddObjectPasses gave up on has no block yet, so an empty one takes its
        // place. After object n there must be n + 1 blocks, or the lights of all later objects
        // would be shifted.
        if (loop->m_ActiveLights != nullptr && loop->m_LightBlocks.size() <= n)
            loop->m_LightBlocks.push_back(ObjectLightBlock());
    }

    // The device removes hidden surfaces itself, so opaque objects need no distance buckets; the
    // transparent order never buckets.
    loop->m_DistanceBuckets = false;
    JobFence sortFence;
    // The sort runs beside the shadow maps below. Until the fence is synced, this thread must not
    // touch the order or contents of the entries.
    if (JobQueue* jobs = GetJobQueue(); jobs != nullptr && !loop->m_PassEntries.empty())
        jobs->ScheduleJob(sortFence, &SortJob, loop);
    else
        SortJob(loop);

    // The shadowed lights' maps, over the box of the objects that receive shadows; then the camera's
    // target again.
    if (opaque && loop->m_ActiveLights != nullptr && cullingOutput.shadowedLightCount > 0)
    {
        // Grows around the objects of this pass that receive shadows. With none it stays invalid,
        // and no maps are drawn.
        MinMaxAABB receivers;
        for (const RenderObjectEntry& object : loop->m_Objects)
        {
            const RenderNode& node = (*context.m_Nodes)[object.nodeIndex];
            if ((node.rendererData.m_RendererFlags & kRendererReceiveShadowsBit) != 0)
                receivers.Encapsulate(MinMaxAABB(node.rendererData.m_WorldAABB));
        }
        loop->m_FarClip = camera.GetFar();
        // Maps an earlier pass of this render made (the deferred lights') come from the camera's cache; those
        // drawn here go into it.
        if (receivers.IsValid() && RenderShadowedLightMaps(cullingOutput, receivers, GetGlobalShaderState(),
                                                           loop->m_ShadowMaps, context.m_ShadowCache) > 0)
        {
            // Cascaded maps are received through screen-space masks, drawn over the camera's view.
            camera.SetupRender(camera.GetCameraMatrices(), kRenderSetTargetAndViewport | kRenderNoTargetCopy);
            ResolveCascadedShadowMasks(camera, cullingOutput.parameters.stereo, loop->m_ShadowMaps);
            camera.SetupRender(camera.GetCameraMatrices(), kRenderSetTargetAndViewport | kRenderNoTargetCopy);
            CacheShadowedLightMaps(cullingOutput, loop->m_ShadowMaps, cullingOutput.parameters.stereo,
                                   context.m_ShadowCache);
        }
    }

    // ExecuteForward: the render settings' ambient colours for every pass of the objects, then the view.
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetAmbientShaderGlobals(device);
    device.SetViewMatrix(context.m_WorldToCamera);
    // After the shadow maps, because those draw to targets of their own, and before the command
    // buffers, whose output it would wipe.
    if (clearCamera)
        camera.Clear(false);
    // The camera's command buffers before the objects. Their preparation adds render nodes to the queue
    // the sort reads, so the sort finishes first.
    const int32_t beforeEvent = opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha;
    // The wait for the sort is needed only when there are buffers to run; otherwise the sort may
    // go on until the draws need it.
    if (context.m_Holder != nullptr && HasCameraCommandBuffers(*context.m_Holder, beforeEvent))
    {
        JobFence::Sync(sortFence);
        RunCameraCommandBuffers(*context.m_Holder, beforeEvent, context.m_Nodes);
        // The command buffers may leave another view matrix behind.
        device.SetViewMatrix(context.m_WorldToCamera);
    }

    const BuildSettings* build = GetBuildSettingsPtr();
    const bool batchingSetting = build != nullptr && build->enableDynamicBatching;
    loop->m_Flags = kForwardAlwaysSet;
    if (ForwardDynamicBatchingAllowed(batchingSetting, leftover, kPassStateMultiThreaded))
        loop->m_Flags |= kForwardDynamicBatching;

    // ScheduleForwardChunks.
    const int32_t threads = kPassStateMultiThreaded ? static_cast<int32_t>(GetJobQueueThreadCount()) : 1;
    // Sorting only rearranges the entries, so their number can be read before the fence is synced.
    const uint32_t count = static_cast<uint32_t>(loop->m_PassEntries.size());
    const uint32_t size = ComputeForwardChunkSize(count, threads);
    // With one thread the chunk size is above the entry count, so a single chunk takes everything.
    // It exists even for an empty pass and then draws nothing.
    const uint32_t chunkCount = ComputeForwardChunkCount(count, threads);
    dynamic_array<GfxDeviceAsyncCommand::Arg*> chunks{kMemTempJobAlloc};
    chunks.reserve(chunkCount);
    const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    const Vector4f lightmapDecode = lightmapSettings != nullptr ? lightmapSettings->GetLightmapDecodeValues()
                                                                : Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    for (uint32_t c = 0; c < chunkCount; ++c)
    {
        void* chunkMemory = TORVO_MALLOC(kMemTempJobAlloc, sizeof(ForwardShaderRenderLoopScratch));
        auto* chunk = new (chunkMemory) ForwardShaderRenderLoopScratch(*loop);
        // Taken after the command buffers have run, so that global keywords and properties they
        // set reach the objects' passes.
        chunk->m_PassState.keywords = GetGlobalShaderState().keywords;
        chunk->m_PassState.properties = GetGlobalShaderState().properties;
        SetLightmapDecodeValues(lightmapDecode, LightmapSettings::GetRealtimeLightmapDecodeValues(),
                                chunk->m_PassState.properties);
        // Clamping cuts the last range to what is left: 300 entries at 128 per chunk give 0 to
        // 128, 128 to 256 and 256 to 300.
        chunk->m_First = std::min(count, c * size);
        chunk->m_End = std::min(count, (c + 1) * size);
        chunk->m_QueueBegin = opaque ? 0 : kFirstTransparentQueue;
        chunk->m_QueueEnd = opaque ? kFirstTransparentQueue : 5000;
        chunk->m_LastChunk = c + 1 == chunkCount;
        chunks.push_back(chunk);
    }
    // Gets the sort fence as well, since the chunks depend on the sorted entries.
    device.ExecuteAsync(static_cast<int32_t>(chunkCount), &DrawForwardChunk, chunks.data(), nullptr,
                        sortFence);
    // The sort job holds a bare pointer to the loop, so it must be finished before the chunks and
    // the loop are released.
    JobFence::Sync(sortFence);
    for (GfxDeviceAsyncCommand::Arg* chunk : chunks)
        static_cast<ForwardShaderRenderLoopScratch*>(chunk)->Release();
    device.SetViewMatrix(context.m_WorldToCamera);
    if (context.m_Holder != nullptr)
        RunCameraCommandBuffers(*context.m_Holder,
                                opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha,
                                context.m_Nodes);

    // The draws and the command buffers after them come first, as both may still read the maps.
    ReleaseShadowedLightMaps(loop->m_ShadowMaps);
    stats.passEntries = count;
    stats.chunks = chunkCount;
    // Read before the release below, after which the loop must not be used.
    stats.dynamicBatching = (loop->m_Flags & kForwardDynamicBatching) != 0;
    loop->Release();
    return stats;
}
