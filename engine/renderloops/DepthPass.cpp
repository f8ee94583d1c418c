/*
 * Collects the material slots of scene nodes that belong in a depth or replacement-shader pass,
 * sorts them and draws them in slices on the graphics device. Either pass type goes through the
 * same steps: a collect call stores the replacement settings and view matrix and appends entries,
 * then SortAndSubmit schedules a sort job and hands slices of the entry array to a draw callback.
 * The slices refer to entries by index and read nodes from the shared scene, so the entries and
 * the scene must stay unchanged until the submission has finished. The entry functions at the end
 * create a pass, run it once and release it. RenderDepthTexturesForLoop uses them to fill a
 * camera's depth and depth-normals textures from an already culled object list.
 */
#include "engine/renderloops/DepthPass.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderNode.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/BoundedIntroSort.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/renderloops/DrawBatcher.h"
#include "engine/renderloops/PerDrawState.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderTags.h"

namespace
{
// Divisor for the slice count, not a hard limit on slice size: with few workers a slice holds more
// entries than this.
constexpr int32_t kEntriesPerSlice = 256;
// The last render queue that still enters the depth pass: 2500 is kept, 2501 is dropped.
constexpr int32_t kQueueGeometryLast = 2500;
// Value of the two cast-shadows bits in the renderer flags for a renderer that only casts shadows
// and is itself not seen.
constexpr uint32_t kShadowsOnlyMode = 3;

// ---- drawing ----

const SharedMaterialData* SlotMaterial(const RenderNode& node, int32_t slot)
{
    // A node may have no material array, or fewer materials than the slot asks for; both give
    // null, which the slice functions treat as nothing to draw.
    if (node.materials == nullptr || slot < 0 || slot >= node.materialCount)
        return nullptr;
    return static_cast<const SharedMaterialData*>(node.materials[slot].sharedMaterialData);
}

// Without a remapping table slot n draws sub-mesh n. The table is read without a range check, so
// the slot must already have been accepted by SlotMaterial.
int32_t SlotSubMesh(const RenderNode& node, int32_t slot)
{
    return node.subMeshIndices != nullptr ? node.subMeshIndices[slot] : slot;
}

// The sign of a fade picks the fade keyword.
int32_t FadeSign(float fade)
{
    return fade == 0.0f ? 0 : (fade < 0.0f ? -1 : 1);
}

// Slices run one after another on the device that runs the pass (GfxDevice::ExecuteAsync), which is the
// device the draw batcher and the nodes' draw callbacks draw on.
void DepthSlice(GfxDeviceAsyncCommand::Arg* arg, void* userData)
{
    auto* scratch = static_cast<DepthOrReplacementPassScratch*>(arg);
    auto* pass = static_cast<DepthPass*>(userData);
    GfxDevice& device = *scratch->device;
    const RenderNodeQueue& queue = pass->m_Scene->m_Nodes;
    DrawBatcher batcher;
    CreateDrawBatcher(batcher, queue, device, pass->m_Batching);
    batcher.m_Jobified = true;
    // The entries were collected for this view matrix, and the device may hold another one when
    // the slice starts.
    device.SetViewMatrix(pass->m_ViewMatrix);
    const SharedMaterialData* lastMaterial = nullptr;
    const Shader* lastShader = nullptr;
    int32_t lastPass = -1;
    uint32_t lastFlags = 0;
    float lastFade = 0.0f;
    bool started = false;
    bool applied = false;
    // The range indexes the sorted entry array, so neighbours tend to share sub-shader, depth
    // range and material, which keeps pass changes low.
    for (int32_t i = scratch->start; i < scratch->start + scratch->count; ++i)
    {
        const DepthPassEntry& entry = pass->m_Entries[(size_t)i];
        const RenderNode& node = queue[(uint32_t)entry.nodeIndex];
        const SharedMaterialData* material = SlotMaterial(node, entry.materialSlot);
        int32_t passIndex = 0;
        // The entry stores its sub-shader but not its pass, so the shadow caster pass is looked up
        // again here. A skipped entry leaves the remembered state as it was, and the next entry is
        // compared with the last one that got through.
        if (material == nullptr ||
            entry.shader->GetShadowCasterPassForSubShader(entry.subShaderIndex, passIndex) == nullptr)
            continue;
        // Consecutive entries with the same material, shader, pass, transform flags and fade sign share one
        // applied pass and may draw as one batch.
        bool samePass = started && applied && material == lastMaterial && entry.shader == lastShader &&
                        passIndex == lastPass && node.transformType == lastFlags;
        // A batch's nodes draw with the fade the device holds when it is flushed: another fade flushes first.
        if (!started || entry.lodFade != lastFade)
        {
            FlushBatch(batcher);
            // Only a change of sign needs the pass applied again, because the keyword depends on
            // the sign. Going from 0.25 to 0.5 flushes and sets the new value but keeps the pass;
            // going from 0.5 to -0.5 also applies the pass again.
            samePass = samePass && FadeSign(entry.lodFade) == FadeSign(lastFade);
            SetLODFadeDirect(device, scratch->context.keywords, entry.lodFade);
            lastFade = entry.lodFade;
        }
        if (!samePass)
        {
            // Nodes already gathered belong to the previous pass and must be drawn before
            // ApplyPass replaces it.
            FlushBatch(batcher);
            started = true;
            // A null result means the pass could not be applied: the entry is skipped, and because
            // samePass requires applied, the next entry tries again even with the same material.
            applied = ApplyPass(batcher, *material, scratch->context, *entry.shader, passIndex,
                                entry.subShaderIndex, false, entry.lodFade, nullptr) != nullptr;
            lastMaterial = material;
            lastShader = entry.shader;
            lastPass = passIndex;
            lastFlags = node.transformType;
        }
        if (!applied)
            continue;
        AddNode(batcher, NodeBatchEntry{(uint32_t)entry.nodeIndex, SlotSubMesh(node, entry.materialSlot)});
        ++scratch->drawnCount;
    }
    // The last batch has no following entry to flush it, so without this call its nodes would not
    // be drawn.
    FlushBatch(batcher);
}

// Draws every pass of each entry's chosen sub-shader, one node at a time through DrawNodeNow.
// Unlike DepthSlice it remembers nothing between entries, so fade and backface mode are set anew
// for each one.
void ReplacementSlice(GfxDeviceAsyncCommand::Arg* arg, void* userData)
{
    auto* scratch = static_cast<DepthOrReplacementPassScratch*>(arg);
    auto* pass = static_cast<ReplacementPass*>(userData);
    GfxDevice& device = *scratch->device;
    const RenderNodeQueue& queue = pass->m_Scene->m_Nodes;
    DrawBatcher batcher;
    CreateDrawBatcher(batcher, queue, device, pass->m_Batching);
    batcher.m_Jobified = true;
    device.SetViewMatrix(pass->m_ViewMatrix);
    for (int32_t i = scratch->start; i < scratch->start + scratch->count; ++i)
    {
        const ReplacementPassEntry& entry = pass->m_Entries[(size_t)i];
        const RenderNode& node = queue[(uint32_t)entry.nodeIndex];
        const SharedMaterialData* material = SlotMaterial(node, entry.materialSlot);
        Tintwork::RuntimeShader* parsed = entry.shader->GetParsedShader();
        // Sub-shader 0 is chosen without looking at the shader when no tag is given, so the index
        // is checked against the parsed shader before it is used.
        if (material == nullptr || parsed == nullptr || entry.subShaderIndex >= parsed->GetSubShaderCount())
            continue;
        SetLODFadeDirect(device, scratch->context.keywords, entry.lodFade);
        // A scale with an odd number of negative axes mirrors the mesh and reverses its triangle
        // winding, so the culled side has to be swapped for it.
        device.SetBackfaceMode((node.transformType & kTransformOddNegativeScale) != 0);
        const int32_t passCount = parsed->GetSubShader(entry.subShaderIndex).GetPassCount();
        for (int32_t p = 0; p < passCount; ++p)
        {
            DrawNodeNow(batcher, *material, scratch->context, *entry.shader, p, entry.subShaderIndex,
                        (uint32_t)entry.nodeIndex, SlotSubMesh(node, entry.materialSlot), false);
            // Counts passes drawn, not entries: an entry whose sub-shader has two passes can add
            // 2, while DepthSlice adds 1 per entry.
            if (batcher.m_HasPass)
                ++scratch->drawnCount;
        }
    }
}

// Job body of the sort. It receives the address of the vector itself, so the vector must neither
// be resized nor destroyed until the sort fence has been synced.
template <class Entry> void SortJob(void* data)
{
    auto* entries = static_cast<std::vector<Entry>*>(data);
    if constexpr (std::is_same_v<Entry, DepthPassEntry>)
        SortDepthPassEntries(entries->data(), entries->size());
    else
        SortReplacementPassEntries(entries->data(), entries->size());
}

// Schedules the sort, cuts the slices and hands them to the device.
template <class Pass, class Entry>
void SubmitPass(Pass& pass, std::vector<Entry>& entries, const RenderPassContext& context,
                GfxDeviceAsyncCommand::Func sliceFunction)
{
    // Returning before the sort is scheduled leaves no job behind, and GetGfxDevice is not reached
    // without a device.
    if (entries.empty() || !IsGfxDevice())
        return;
    ScheduleJob(pass.m_SortFence, &SortJob<Entry>, &entries);
    const int32_t entryCount = (int32_t)entries.size();
    // Slices depend only on the number of entries, not on their order, so they can be cut while
    // the sort job is still running.
    const std::vector<PassSlice> slices =
        SplitPassSlices(entryCount, CalculatePassSliceCount(entryCount, GetPassWorkerCount(context)));
    std::vector<GfxDeviceAsyncCommand::Arg*> scratches;
    scratches.reserve(slices.size());
    for (const PassSlice& slice : slices)
    {
        auto* scratch = LabeledNew<DepthOrReplacementPassScratch>(kMemTempJobAlloc);
        // A slice given a caller's state starts from its keywords and properties; without one it
        // keeps the defaults of the scratch object.
        if (context.state != nullptr)
        {
            scratch->context.keywords = context.state->keywords;
            scratch->context.properties = context.state->properties;
        }
        scratch->start = slice.start;
        scratch->count = slice.count;
        scratches.push_back(scratch);
    }
    // The sort's fence goes along with the slices because they read the entries in sorted order.
    GetGfxDevice().ExecuteAsync((int32_t)scratches.size(), sliceFunction, scratches.data(), &pass,
                                pass.m_SortFence);
    // The sort job points into the pass, so it has to be finished before the caller may release
    // that pass.
    JobFence::Sync(pass.m_SortFence);
    // Drops the reference that the creation of each scratch object gave this function.
    for (GfxDeviceAsyncCommand::Arg* scratch : scratches)
        static_cast<DepthOrReplacementPassScratch*>(scratch)->Release();
}

// The build's dynamic batching setting (off without build settings).
bool DynamicBatchingSetting()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->enableDynamicBatching;
}

// Fills bits 51 to 58 of the sort key. With one value for every node, the order within a
// sub-shader is decided by depth next.
uint32_t NodeSortBucket(const RenderNode& node)
{
    // The scene core keeps no sort bucket in its nodes yet: every node is in bucket 0.
    (void)node;
    return 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------------

uint64_t MakePassSortKey(int32_t subShader, uint32_t sortBucket, float viewDepth, int32_t materialInstanceID,
                         uint32_t meshSortID, int32_t materialSlot)
{
    // Packs the sort criteria from most to least significant: sub-shader (5 bits from bit 59),
    // bucket (8 from 51), depth (10 from 41), material (5 from 36), mesh (16 from 20), slot (4
    // from 16); the low 16 bits stay 0. Each field is masked so that a large value cannot spill
    // into its neighbour. Masking also lets different values collide: material IDs 2 and 66 both
    // give 1, so equal keys do not prove equal materials, and DepthSlice compares the pointers
    // instead.
    uint32_t depthBits;
    std::memcpy(&depthBits, &viewDepth, 4);
    // The shift by 22 keeps the float's sign, its exponent and one mantissa bit, which makes
    // coarse depth steps: 1.0 gives 254, 1.5 gives 255, 2.0 gives 256. Negative depths have the
    // sign bit set and sort after positive ones, by growing magnitude: -1.0 gives 766 and -2.0
    // gives 768. Within one step, material and mesh decide, which brings batchable entries
    // together.
    return ((uint64_t)((uint32_t)subShader & 0x1Fu) << 59) | ((uint64_t)(sortBucket & 0xFFu) << 51) |
           ((uint64_t)(depthBits >> 22) << 41) |
           ((uint64_t)(((uint32_t)materialInstanceID >> 1) & 0x1Fu) << 36) |
           ((uint64_t)(meshSortID & 0xFFFFu) << 20) | ((uint64_t)((uint32_t)materialSlot & 0xFu) << 16);
}

// Third row of the matrix applied to the point, with no division by w, so the matrix must be
// affine. With a third row of (0, 0, -1, 5) and a point at z = 8 the result is -3; the sign is
// kept and ends up in the sort key.
float PassViewDepth(const Matrix4x4f& m, const Vector3f& p)
{
    return m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
}

int32_t GetReplacementTagID(const char* tag)
{
    // A null or empty tag becomes -1, which GetReplacementSubShaderIndex reads as replacement
    // without tag matching.
    if (tag == nullptr || tag[0] == '\0')
        return -1;
    return Tintwork::GetShaderTagID(tag);
}

// Picks the sub-shader an object is drawn with, or a negative value to leave the object out.
// Without a replacement shader it is the object's own active sub-shader; with one but no tag it is
// sub-shader 0; otherwise it is the replacement sub-shader whose tag value equals the object's.
int32_t GetReplacementSubShaderIndex(const ReplacementSettings& settings, Shader* objectShader,
                                     const SharedMaterialData* material)
{
    if (settings.shader == nullptr)
        return objectShader != nullptr ? objectShader->GetActiveSubShaderIndex() : -1;
    if (settings.tagID == -1)
        return 0;
    int32_t value = -1;
    // A tag set on the material takes precedence over the same tag in its shader, so one material
    // can choose another replacement sub-shader than others using that shader.
    if (material != nullptr)
    {
        for (const auto& [name, tagValue] : material->tags)
            if (name == settings.tagID)
            {
                value = tagValue;
                break;
            }
    }
    if (value == -1 && objectShader != nullptr && objectShader->GetParsedShader() != nullptr)
        value = objectShader->GetParsedShader()->GetTag(settings.tagID, true);
    // An object without the tag in either place has nothing to match and is left out, not drawn
    // with a default sub-shader.
    if (value == -1)
        return -1;
    return settings.shader->FindSubShaderWithTagValue(settings.tagID, value);
}

// Entries with equal keys count as equivalent, so this comparison sets no order between them.
bool DepthPassEntryLess(const DepthPassEntry& a, const DepthPassEntry& b)
{
    return a.key < b.key;
}

// The renderer's sorting value outranks the whole key, so sub-shader and depth only order entries
// within the same sorting layer and order. On equal keys the higher tieBreak comes first.
bool ReplacementPassEntryLess(const ReplacementPassEntry& a, const ReplacementPassEntry& b)
{
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (a.key != b.key)
        return a.key < b.key;
    return a.tieBreak > b.tieBreak;
}

void SortDepthPassEntries(DepthPassEntry* entries, size_t count)
{
    BoundedIntroSort(entries, entries + count, DepthPassEntryLess);
}

void SortReplacementPassEntries(ReplacementPassEntry* entries, size_t count)
{
    BoundedIntroSort(entries, entries + count, ReplacementPassEntryLess);
}

// One slice per started block of 256 entries, limited by the workers and never below 1. With 4
// workers, 600 entries give 600 / 256 + 1 = 3 slices and 256 entries give 2; no entries or no
// workers still give 1.
int32_t CalculatePassSliceCount(int32_t entryCount, int32_t workerCount)
{
    const int32_t bySize = (entryCount > 0 ? entryCount : 0) / kEntriesPerSlice + 1;
    return std::max(1, std::min(workerCount, bySize));
}

// Cuts adjoining ranges that together cover every entry once. The last slice takes the remainder:
// 10 entries in 3 slices give 3, 3 and 4. With fewer entries than slices the size is 0, so the
// last slice holds them all and the others are empty.
std::vector<PassSlice> SplitPassSlices(int32_t entryCount, int32_t sliceCount)
{
    std::vector<PassSlice> slices;
    if (sliceCount < 1)
        sliceCount = 1;
    const int32_t size = entryCount / sliceCount;
    for (int32_t i = 0; i < sliceCount; ++i)
    {
        const int32_t start = i * size;
        slices.push_back(PassSlice{start, i == sliceCount - 1 ? entryCount - start : size});
    }
    return slices;
}

// Without jobs there is one worker and therefore one slice, so no batch is cut at a slice border.
int32_t GetPassWorkerCount(const RenderPassContext& context)
{
    return context.useJobs ? (int32_t)GetJobQueueThreadCount() : 1;
}

// ---------------------------------------------------------------------------------------------------
// DepthPass

DepthPass::DepthPass(SharedRendererScene* scene) : m_Scene(scene)
{
    // The pass keeps reading the scene's nodes until its slices have been drawn, so it holds its
    // own reference.
    if (m_Scene != nullptr)
        m_Scene->AddRef();
}

DepthPass::~DepthPass()
{
    // The sort job works on m_Entries, so it must be done before the members are destroyed.
    JobFence::Sync(m_SortFence);
    if (m_Scene != nullptr)
        m_Scene->Release();
}

// Appends one slot if it can contribute depth: it needs a material with a shader, an opaque-range
// queue, a matching sub-shader and a shadow caster pass in that sub-shader. The node index is not
// checked here, so callers must pass a valid one, and m_Replacement must already be set.
void DepthPass::AddCandidate(int32_t nodeIndex, int32_t slot, float viewDepth)
{
    const RenderNode& node = m_Scene->m_Nodes[(uint32_t)nodeIndex];
    if (node.materials == nullptr || slot < 0 || slot >= node.materialCount)
        return;
    const RenderNodeMaterial& entry = node.materials[slot];
    const auto* material = static_cast<const SharedMaterialData*>(entry.sharedMaterialData);
    if (material == nullptr || material->shader == nullptr)
        return;
    Shader* objectShader = material->shader;
    // A queue of 0 or more on the node's material entry overrides the shader's queue; a negative
    // one means there is no override.
    const int32_t queue =
        entry.customRenderQueue >= 0 ? entry.customRenderQueue : objectShader->GetRenderQueue();
    if (queue > kQueueGeometryLast)
        return;
    const int32_t subShader = GetReplacementSubShaderIndex(m_Replacement, objectShader, material);
    if (subShader < 0)
        return;
    // The sub-shader index refers to the replacement shader when one is set, so the entry must
    // store that same shader; the object's own shader could have different sub-shaders at that
    // index.
    Shader* shader = m_Replacement.shader != nullptr ? m_Replacement.shader : objectShader;
    int32_t passIndex = 0;
    if (shader->GetShadowCasterPassForSubShader(subShader, passIndex) == nullptr)
        return;
    DepthPassEntry e;
    e.key = MakePassSortKey(subShader, NodeSortBucket(node), viewDepth, material->ownerID,
                            (uint32_t)node.meshValue, slot);
    e.nodeIndex = nodeIndex;
    e.subShaderIndex = subShader;
    e.shader = shader;
    e.materialSlot = slot;
    e.lodFade = node.lodFade;
    m_Entries.push_back(e);
}

// Gathers all nodes of the scene. Entries are appended to m_Entries without clearing it, so
// collecting twice on one pass would keep both sets; the entry functions use a new pass each time.
void DepthPass::Collect(const ReplacementSettings& settings, const Matrix4x4f& worldToCamera)
{
    m_Replacement = settings;
    m_ViewMatrix = worldToCamera;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        m_ShadowProjection = quality->GetCurrent().shadowProjection;
    const RenderNodeQueue& nodes = m_Scene->m_Nodes;
    for (uint32_t n = 0; n < nodes.size(); ++n)
    {
        const RenderNode& node = nodes[n];
        if (((node.rendererData.m_RendererFlags >> kRendererCastShadowsShift) & 3u) == kShadowsOnlyMode)
            continue;
        // The centre of the bounds stands for the whole node, so all its slots share one depth and
        // are separated by material and slot further down the key.
        const float depth = PassViewDepth(worldToCamera, node.rendererData.m_WorldAABB.GetCenter());
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
            AddCandidate((int32_t)n, slot, depth);
    }
}

// Takes slots and depths from the caller's list instead of walking the scene. Shadows-only
// renderers are not filtered here, so the list decides what is visible.
void DepthPass::CollectList(const VisibleNodeItem* items, size_t count, const ReplacementSettings& settings,
                            const Matrix4x4f& worldToCamera)
{
    m_Replacement = settings;
    m_ViewMatrix = worldToCamera;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        m_ShadowProjection = quality->GetCurrent().shadowProjection;
    // AddCandidate indexes the nodes directly, so out-of-range indices are dropped first. The sign
    // test has to precede the unsigned cast.
    for (size_t i = 0; i < count; ++i)
        if (items[i].nodeIndex >= 0 && (uint32_t)items[i].nodeIndex < m_Scene->m_Nodes.size())
            AddCandidate(items[i].nodeIndex, items[i].materialSlot, items[i].viewDepth);
}

void DepthPass::SortAndSubmit(const RenderPassContext& context)
{
    SubmitPass(*this, m_Entries, context, &DepthSlice);
}

// ---------------------------------------------------------------------------------------------------
// ReplacementPass

ReplacementPass::ReplacementPass(SharedRendererScene* scene) : m_Scene(scene)
{
    if (m_Scene != nullptr)
        m_Scene->AddRef();
}

ReplacementPass::~ReplacementPass()
{
    JobFence::Sync(m_SortFence);
    if (m_Scene != nullptr)
        m_Scene->Release();
}

// Has no queue limit and asks for no shadow caster pass, unlike the depth version, so transparent
// objects are accepted too as long as a sub-shader is found.
void ReplacementPass::AddCandidate(int32_t nodeIndex, int32_t slot, float viewDepth)
{
    const RenderNode& node = m_Scene->m_Nodes[(uint32_t)nodeIndex];
    if (node.materials == nullptr || slot < 0 || slot >= node.materialCount)
        return;
    const auto* material = static_cast<const SharedMaterialData*>(node.materials[slot].sharedMaterialData);
    if (material == nullptr || material->shader == nullptr)
        return;
    const int32_t subShader = GetReplacementSubShaderIndex(m_Replacement, material->shader, material);
    if (subShader < 0)
        return;
    ReplacementPassEntry e;
    e.key = MakePassSortKey(subShader, NodeSortBucket(node), viewDepth, material->ownerID,
                            (uint32_t)node.meshValue, slot);
    e.nodeIndex = nodeIndex;
    e.subShaderIndex = subShader;
    e.shader = m_Replacement.shader != nullptr ? m_Replacement.shader : material->shader;
    e.materialSlot = slot;
    e.lodFade = node.lodFade;
    // The renderer keeps its sorting layer + 0x8000 and order + 0x8000: already the unsigned order.
    e.sortingValue = node.rendererData.m_SortingKey;
    // Used only when sorting value and key are both equal; the node with the higher sortIndex is
    // then drawn first.
    e.tieBreak = node.sortIndex;
    m_Entries.push_back(e);
}

// Takes every node, shadows-only ones included, since this version does not look at the
// cast-shadows bits.
void ReplacementPass::Collect(const ReplacementSettings& settings, const Matrix4x4f& worldToCamera)
{
    m_Replacement = settings;
    m_ViewMatrix = worldToCamera;
    const RenderNodeQueue& nodes = m_Scene->m_Nodes;
    for (uint32_t n = 0; n < nodes.size(); ++n)
    {
        const float depth = PassViewDepth(worldToCamera, nodes[n].rendererData.m_WorldAABB.GetCenter());
        for (int32_t slot = 0; slot < nodes[n].materialCount; ++slot)
            AddCandidate((int32_t)n, slot, depth);
    }
}

void ReplacementPass::CollectList(const VisibleNodeItem* items, size_t count,
                                  const ReplacementSettings& settings, const Matrix4x4f& worldToCamera)
{
    m_Replacement = settings;
    m_ViewMatrix = worldToCamera;
    for (size_t i = 0; i < count; ++i)
        if (items[i].nodeIndex >= 0 && (uint32_t)items[i].nodeIndex < m_Scene->m_Nodes.size())
            AddCandidate(items[i].nodeIndex, items[i].materialSlot, items[i].viewDepth);
}

void ReplacementPass::SortAndSubmit(const RenderPassContext& context)
{
    SubmitPass(*this, m_Entries, context, &ReplacementSlice);
}

// ---------------------------------------------------------------------------------------------------
// Entry points

void RenderDepthPass(SharedRendererScene* scene, const ReplacementSettings& settings, uint32_t options,
                     const RenderPassContext& context, const Matrix4x4f& worldToCamera)
{
    if (scene == nullptr || scene->m_Nodes.size() == 0)
        return;
    auto* pass = LabeledNew<DepthPass>(kMemTempJobAlloc, scene);
    // Batching needs the build setting, bit 0 of options clear, and a pass that does not use jobs.
    pass->m_Batching = DynamicBatchingSetting() && (options & 1u) == 0 && !context.useJobs;
    pass->Collect(settings, worldToCamera);
    pass->SortAndSubmit(context);
    // Nothing uses the pass after SortAndSubmit, which has synced the sort, so the creating
    // reference can go.
    pass->Release();
}

void RenderDepthPassList(const VisibleNodeItem* items, size_t count, SharedRendererScene* scene,
                         const ReplacementSettings& settings, uint32_t options,
                         const RenderPassContext& context, const Matrix4x4f& worldToCamera)
{
    if (scene == nullptr || count == 0)
        return;
    auto* pass = LabeledNew<DepthPass>(kMemTempJobAlloc, scene);
    pass->m_Batching = DynamicBatchingSetting() && (options & 1u) == 0 && !context.useJobs;
    pass->CollectList(items, count, settings, worldToCamera);
    pass->SortAndSubmit(context);
    pass->Release();
}

void RenderReplacementPass(SharedRendererScene* scene, Shader* replacementShader, const char* tag,
                           const RenderPassContext& context, const Matrix4x4f& worldToCamera)
{
    if (scene == nullptr || scene->m_Nodes.size() == 0)
        return;
    auto* pass = LabeledNew<ReplacementPass>(kMemTempJobAlloc, scene);
    // Replacement passes do not ask for the build's dynamic batching setting; only the use of jobs
    // turns batching off.
    pass->m_Batching = !context.useJobs;
    pass->Collect(ReplacementSettings{replacementShader, GetReplacementTagID(tag)}, worldToCamera);
    pass->SortAndSubmit(context);
    pass->Release();
}

void RenderReplacementPassList(const VisibleNodeItem* items, size_t count, SharedRendererScene* scene,
                               Shader* replacementShader, const char* tag, const RenderPassContext& context,
                               const Matrix4x4f& worldToCamera)
{
    if (scene == nullptr || count == 0)
        return;
    auto* pass = LabeledNew<ReplacementPass>(kMemTempJobAlloc, scene);
    pass->m_Batching = !context.useJobs;
    pass->CollectList(items, count, ReplacementSettings{replacementShader, GetReplacementTagID(tag)},
                      worldToCamera);
    pass->SortAndSubmit(context);
    pass->Release();
}

// Null when there are no graphics settings or no shader is assigned (ID 0);
// RenderDepthTexturesForLoop then skips the depth-normals pass.
Shader* GetDepthNormalsShader()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const int32_t id =
        settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader.ref.GetInstanceID();
    return id != 0 ? dynamic_instanceID_cast<Shader>(Object::IDToPointer(id)) : nullptr;
}

namespace
{
// Makes `texture`'s colour surface active over the depth surface of the camera's target texture (the
// back buffer's when the camera renders to the screen).
void ActivateOverCameraDepth(RenderTexture& texture, Camera& camera)
{
    // The texture must exist before its colour surface is requested below.
    if (!texture.EnsureCreated())
        return;
    RenderTexture* target =
        camera.GetCurrentTargetTextureID() != 0
            ? dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(camera.GetCurrentTargetTextureID()))
            : nullptr;
    // A target texture that cannot be created is treated like rendering to the screen and uses the
    // back buffer's depth.
    RenderSurface* depth = target != nullptr && target->EnsureCreated()
                               ? target->GetDepthSurface()
                               : GetGfxDevice().GetBackBufferDepthSurface();
    RenderSurface* color = texture.GetColorSurface();
    RenderTexture* textures[1] = {&texture};
    RenderTexture::SetActiveSurfaces(1, &color, depth, textures, 0, -1, 0, 0);
}

// Keeps the order and the depths of the visible list; the passes sort the items again by their own
// keys.
std::vector<VisibleNodeItem> ToVisibleItems(const RenderObjectEntry* visible, size_t count)
{
    std::vector<VisibleNodeItem> items(count);
    for (size_t i = 0; i < count; ++i)
        items[i] = VisibleNodeItem{(int32_t)visible[i].nodeIndex, (int32_t)visible[i].materialSlot,
                                   visible[i].viewDepth};
    return items;
}
} // namespace

// Fills the requested textures and returns how many passes ran, from 0 to 2. The camera's depth
// texture mode chooses the passes, and both bits may be set at once.
int32_t RenderDepthTexturesForLoop(RenderLoopContext& context, RenderTexture* depthTexture,
                                   RenderTexture* depthNormalsTexture, const RenderObjectEntry* visible,
                                   size_t visibleCount, bool colorTarget, uint32_t options, bool otherSetup,
                                   const RenderPassContext& passContext)
{
    Camera* camera = context.m_Camera;
    if (camera == nullptr || visible == nullptr || visibleCount == 0 || !IsGfxDevice())
        return 0;
    const uint32_t setupFlags = otherSetup ? 36u : 4u;
    const uint32_t mode = camera->GetDepthTextureMode();
    const std::vector<VisibleNodeItem> items = ToVisibleItems(visible, visibleCount);
    int32_t passes = 0;
    const bool depthSupported = ((GetGraphicsCaps().renderTextureFormatMask >> 1) & 1u) != 0;
    // Bit 0 of options and the format support test concern only the depth texture; the
    // depth-normals pass below can run without it.
    if ((options & 1u) == 0 && depthTexture != nullptr && depthSupported && (mode & kDepthTextureDepth) != 0)
    {
        if (colorTarget)
            RenderTexture::SetActive(depthTexture);
        else
            ActivateOverCameraDepth(*depthTexture, *camera);
        // Options are passed as 0 because bit 0, which means no batching there, is known to be
        // clear at this point.
        RenderDepthPassList(items.data(), items.size(), context.m_Scene, context.m_Replacement, 0,
                            passContext, context.m_WorldToCamera);
        // The pass has changed the active target and the device's view matrix, so the camera is
        // set up again before anything else is drawn.
        camera->SetupRender(camera->GetCameraMatrices(), setupFlags);
        ++passes;
    }
    if (depthNormalsTexture != nullptr && (mode & kDepthTextureDepthNormals) != 0)
    {
        if (Shader* shader = GetDepthNormalsShader())
        {
            ActivateOverCameraDepth(*depthNormalsTexture, *camera);
            // The context's own replacement settings are not used here: each object is matched by
            // its RenderType tag to a sub-shader of the depth-normals shader, and objects without
            // a match stay out of the texture.
            RenderReplacementPassList(items.data(), items.size(), context.m_Scene, shader, "RenderType",
                                      passContext, context.m_WorldToCamera);
            camera->SetupRender(camera->GetCameraMatrices(), setupFlags);
            ++passes;
        }
    }
    return passes;
}

// Puts the device's wireframe flag back to m_Saved when the scope ends, on early returns as well.
// The device test matters because the scope may end when no device exists.
DeviceFlagScope::~DeviceFlagScope()
{
    if (IsGfxDevice())
        GetGfxDevice().SetWireframe(m_Saved);
}
