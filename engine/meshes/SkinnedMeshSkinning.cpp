// The skinning of skinned mesh renderers and their render nodes: a skinning task per renderer (bone
// matrices relative to the root's unscaled frame, bones per vertex, the active blend-shape weights), run
// once per frame for every visible renderer in one batch, by the device (GPU skinning, when the player
// setting and the device allow it) or by the CPU deformation, the result in a device vertex buffer of the
// renderer's that replaces the mesh's first stream when the node draws.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/camera/RenderNode.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/VectorKernels.h"
#include "engine/meshes/AnimatorSkinJob.h"
#include "engine/meshes/BlendShapeData.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/meshes/MeshSkinning.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerSettings.h"

namespace
{
constexpr float kActiveWeight = 0.0001f;
// Requests kept on the stack per batch.
constexpr size_t kStackSkinRequests = 24;

// A device vertex buffer shared by the renderer and the nodes that draw it; the last holder deletes it.
class SkinVertexBuffer : public VertexBufferHolder
{
public:
    ~SkinVertexBuffer() override
    {
        if (buffer != nullptr && IsGfxDevice())
            GetGfxDevice().DeleteBuffer(buffer);
    }
    // What the device buffer was last allocated for by GPU skinning (usage 3); 0 after a CPU upload.
    size_t gpuBytes = 0;
};

SkinVertexBuffer* NewSkinVertexBuffer()
{
    void* block = LabeledAllocate(sizeof(SkinVertexBuffer), 16, kMemVertexData, kAllocateOptionNone, __FILE__,
                                  __LINE__);
    SkinVertexBuffer* holder = new (block) SkinVertexBuffer();
    holder->buffer = IsGfxDevice() ? GetGfxDevice().CreateVertexBuffer() : nullptr;
    return holder;
}

// Whether stream 0 holds position (and normal and tangent when present) as 32-bit floats, the layout the
// deformation reads.
bool HasFloatDeformableChannels(const VertexData& data)
{
    const ChannelInfo& position = data.GetChannel(kShaderChannelVertex);
    if (!position.IsValid() || position.stream != 0 || position.format != kChannelFormatFloat ||
        position.dimension < 3)
        return false;
    const ChannelInfo& normal = data.GetChannel(kShaderChannelNormal);
    if (normal.IsValid() &&
        (normal.stream != 0 || normal.format != kChannelFormatFloat || normal.dimension != 3))
        return false;
    const ChannelInfo& tangent = data.GetChannel(kShaderChannelTangent);
    if (tangent.IsValid() &&
        (tangent.stream != 0 || tangent.format != kChannelFormatFloat || tangent.dimension != 4))
        return false;
    return true;
}

// The channel flags with which the device skins this mesh's first stream: the deformed channels packed from
// offset 0 when the stream holds only them, else the whole stream, the deformed channels at their offsets
// and the others carried over; 0 when the device cannot capture the stream's layout.
uint32_t GPUSkinChannelFlags(const VertexData& data)
{
    const VertexStreamInfo& stream = data.m_Streams[0];
    const ChannelInfo& position = data.GetChannel(kShaderChannelVertex);
    const ChannelInfo& normal = data.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = data.GetChannel(kShaderChannelTangent);
    uint32_t flags = kSkinChannelPositions;
    uint32_t packed = 12;
    bool packedFromZero = position.offset == 0;
    if (normal.IsValid())
    {
        flags |= kSkinChannelNormals;
        packedFromZero = packedFromZero && normal.offset == packed;
        packed += 12;
    }
    if (tangent.IsValid())
    {
        flags |= kSkinChannelTangents;
        packedFromZero = packedFromZero && tangent.offset == packed;
        packed += 16;
    }
    const uint32_t deformed = ChannelBit(kShaderChannelVertex) | ChannelBit(kShaderChannelNormal) |
                              ChannelBit(kShaderChannelTangent);
    // A stride is at most 255 bytes, so the offsets fit their 8-bit word counts.
    if (!packedFromZero || stream.stride != packed || (stream.channelMask & ~deformed) != 0)
        flags |= SkinChannelOffsets(position.offset, normal.IsValid() ? normal.offset : 0,
                                    tangent.IsValid() ? tangent.offset : 0);
    return GetSkinStreamSegments(stream.stride, flags).empty() ? 0 : flags;
}

GPUSkinningCounts s_GPUSkinningCounts;

void RunSkinningJob(void* data, unsigned index)
{
    SkinningTask** tasks = static_cast<SkinningTask**>(data);
    DeformSkinnedMeshJob(tasks[index]);
}
} // namespace

const GPUSkinningCounts& GetGPUSkinningCounts()
{
    return s_GPUSkinningCounts;
}

int32_t ActiveBlendShapeCount(const dynamic_array<float>& weights, int32_t channelCount)
{
    const int32_t m = std::min(static_cast<int32_t>(weights.size()), channelCount);
    for (int32_t i = m - 1; i >= 0; --i)
        if (weights[i] > kActiveWeight)
            return i + 1;
    return 0;
}

bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& base, Matrix4x4f* out, int32_t count) const
{
    if (!GetBoneWorldMatrices(out, count))
        return false;
    // Without a mesh (the particle system asks for the bone matrices of any renderer) no bind pose applies.
    const dynamic_array<Matrix4x4f>* bindPoses =
        m_CachedMesh != nullptr ? &m_CachedMesh->GetSharedData().m_BindPose : nullptr;
    const int32_t posed =
        bindPoses != nullptr ? std::min(count, static_cast<int32_t>(bindPoses->size())) : 0;
    MultiplySkinMatrices4x4(&base, out, bindPoses != nullptr ? bindPoses->data() : nullptr, out, posed);
    for (int32_t i = posed; i < count; ++i)
        out[i] = base * out[i];
    return true;
}

bool SkinnedMeshRenderer::MaySkinOnGPU() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return m_PoseBuffer != nullptr && settings != nullptr && settings->gpuSkinning && IsGfxDevice() &&
           GetGraphicsCaps().hasGPUSkinning;
}

SkinningTask* SkinnedMeshRenderer::PrepareSkin(bool allowGPU)
{
    m_NeedsSkin = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetVertexCount() == 0)
        return nullptr;
    const SharedMeshData& shared = mesh->GetSharedData();
    const VertexData& vertices = shared.vertexData;
    if (vertices.m_Data == nullptr)
        return nullptr;
    int32_t bones = static_cast<int32_t>(shared.m_BindPose.size());
    const int32_t active = ActiveBlendShapeCount(m_BlendShapeWeights, m_BlendShapeChannelCount);
    bool skinning = false;
    bool fromAnimator = false;
    if (bones > 0)
    {
        if (!mesh->ValidateBoneIndices(bones))
        {
            ReportLogEntry("Bone influences do not match bones.", __LINE__, kLogModeError, GetInstanceID());
            return nullptr;
        }
        // Without bone transforms the bones come from an animator's skeleton when they map onto it; else
        // the mesh is not skinned.
        if (shared.m_Skin.empty())
            bones = 0;
        else if (!m_Bones.empty())
            skinning = true;
        else if (MapAnimatorBones())
            skinning = fromAnimator = true;
        else
            bones = 0;
    }
    // The deformation reads positions, normals and tangents as packed 32-bit floats of stream 0.
    if (!HasFloatDeformableChannels(vertices))
    {
        ReportLogEntry(
            Format("Skinned mesh '%s' does not keep its positions, normals and tangents as 32-bit floats "
                   "in its first stream; it is not skinned",
                   mesh->GetName()),
            __LINE__, kLogModeError, GetInstanceID());
        return nullptr;
    }
    const int32_t bonesPerVertex = skinning ? GetBonesPerVertex() : 0;
    // The device skins when allowed, without active blend shapes, and when it can capture the first stream.
    // The mesh's skin buffer comes first: making it uploads what is dirty, which drops the skin forms.
    VertexBuffer* skinBuffer = nullptr;
    if (skinning && allowGPU && active == 0 && MaySkinOnGPU() && GPUSkinChannelFlags(vertices) != 0)
        skinBuffer = mesh->GetSkinBuffer(bonesPerVertex);
    SkinningTask* task = SkinningTask::Allocate(bones, active, bones == 0 && active == 0 ? 1 : 0);
    task->vertexCount = static_cast<int32_t>(vertices.GetVertexCount());
    if (skinning)
    {
        task->bonesPerVertex = bonesPerVertex;
        task->boneWeights = mesh->GetSkinInfluence(task->bonesPerVertex);
        bool ready = task->boneWeights != nullptr;
        if (ready && fromAnimator)
            ready = ScheduleAnimatorSkinMatrices(task, bones);
        else if (ready)
        {
            Matrix4x4f base(Matrix4x4f::kIdentity);
            if (Transform* root = GetRootTransform())
                base.SetTRInverse(root->GetPosition(), root->GetRotation());
            ready = CalculateSkinMatrices(base, task->boneMatrices, bones);
        }
        if (!ready)
        {
            SkinningTask::Free(task);
            return nullptr;
        }
    }
    else
    {
        task->boneMatrices = nullptr;
        task->boneCount = 0;
    }
    if (active > 0)
    {
        std::memcpy(task->blendShapeWeights, m_BlendShapeWeights.data(),
                    sizeof(float) * static_cast<size_t>(active));
        task->blendShapes = &mesh->GetBlendShapeData();
    }
    const VertexStreamInfo& stream = vertices.m_Streams[0];
    task->sourceVertices = vertices.m_Data + stream.offset;
    task->sourceStride = task->destinationStride = stream.stride;
    const ChannelInfo& normal = vertices.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
    task->hasNormals = normal.IsValid();
    task->normalOffset = normal.offset;
    task->hasTangents = tangent.IsValid();
    task->tangentOffset = tangent.offset;
    m_SkinnedStride = stream.stride;
    if (skinBuffer != nullptr &&
        PrepareGPUDestination(static_cast<size_t>(task->vertexCount) * stream.stride))
    {
        task->usesGPU = true;
        task->skinBuffer = skinBuffer;
        return task;
    }
    m_SkinnedVertices.resize_uninitialized(static_cast<size_t>(task->vertexCount) * stream.stride);
    // The skinned stream replaces the mesh's whole first stream: channels there that are not deformed
    // (colours or texture coordinates of a mesh without the deformable split) are carried over as they are.
    const uint32_t deformed = ChannelBit(kShaderChannelVertex) | ChannelBit(kShaderChannelNormal) |
                              ChannelBit(kShaderChannelTangent);
    if ((stream.channelMask & ~deformed) != 0)
        std::memcpy(m_SkinnedVertices.data(), task->sourceVertices, m_SkinnedVertices.size());
    task->destinationVertices = m_SkinnedVertices.data();
    // The job reads the mesh's vertices through its own reference.
    task->meshData = const_cast<SharedMeshData*>(&shared);
    task->meshData->AddRef();
    return task;
}

namespace
{
void RunAnimatorSkinMatrices(void* data)
{
    AnimatorSkinMatricesJobData* job = static_cast<AnimatorSkinMatricesJobData*>(data);
    if (AnimatorSkinMatricesFunction function = GetAnimatorSkinMatricesFunction())
        function(job);
    else
        FreeAnimatorSkinMatricesJobData(job);
}
} // namespace

AnimatorSkinMatricesJobData* SkinnedMeshRenderer::NewAnimatorSkinJob(int32_t boneCount, bool worldMatrices,
                                                                     Matrix4x4f* output) const
{
    AnimatorSkinMatricesJobData* job = CreateAnimatorSkinMatricesJobData();
    if (job == nullptr)
        return nullptr;
    job->m_Animator = m_BoneAnimator;
    job->m_BoneIndices = m_SkeletonBoneIndices.data();
    job->m_RootIndex = m_SkeletonRootIndex;
    job->m_BoneCount = boneCount;
    job->m_WorldMatrices = worldMatrices;
    job->m_Output = output;
    return job;
}

bool SkinnedMeshRenderer::ScheduleAnimatorSkinMatrices(SkinningTask* task, int32_t boneCount)
{
    Kinemor::KinemorAnimation* animation = Kinemor::GetKinemorAnimation();
    if (animation == nullptr || GetAnimatorSkinMatricesFunction() == nullptr || m_BoneAnimator == nullptr ||
        static_cast<size_t>(boneCount) > m_SkeletonBoneIndices.size())
        return false;
    AnimatorSkinMatricesJobData* job = NewAnimatorSkinJob(boneCount, false, task->boneMatrices);
    if (job == nullptr)
        return false;
    job->m_MeshData = const_cast<SharedMeshData*>(&m_CachedMesh->GetSharedData());
    job->m_MeshData->AddRef();
    // After whatever already reads the animator's pose; the animator waits for the last one before it
    // changes the pose, and the deformation waits for this one before it reads the matrices.
    if (JobFence* fence = animation->GetJobFence(m_BoneAnimator))
    {
        const JobFence previous = *fence;
        ScheduleJobDepends(task->matricesFence, &RunAnimatorSkinMatrices, job, previous);
        *fence = task->matricesFence;
    }
    else
        ScheduleJob(task->matricesFence, &RunAnimatorSkinMatrices, job);
    return true;
}

bool SkinnedMeshRenderer::PrepareGPUDestination(size_t bytes)
{
    // A node of an earlier frame may still draw the current buffer: a new one is made then.
    if (m_SkinHolder == nullptr || !m_SkinHolder->IsSoleHolder())
    {
        if (m_SkinHolder != nullptr)
            m_SkinHolder->Release(kMemVertexData);
        m_SkinHolder = NewSkinVertexBuffer();
    }
    if (m_SkinHolder->buffer == nullptr)
        return false;
    SkinVertexBuffer* holder = static_cast<SkinVertexBuffer*>(m_SkinHolder);
    if (holder->gpuBytes != bytes)
    {
        GetGfxDevice().UpdateBuffer(holder->buffer, 3, 0, bytes, nullptr, 0);
        holder->gpuBytes = bytes;
    }
    return true;
}

void SkinnedMeshRenderer::SubmitGPUSkin(SkinningTask* task, bool lastInBatch)
{
    GfxDevice& device = GetGfxDevice();
    if (task->matricesFence.HasJob())
        JobFence::Sync(task->matricesFence);
    device.UpdateSkinPoseBuffer(m_PoseBuffer, task->boneMatrices, task->boneCount);
    MeshBuffers buffers;
    if (m_CachedMesh != nullptr && m_SkinHolder != nullptr &&
        m_CachedMesh->GetMeshBuffers(buffers,
                                     m_CachedMesh->GetSharedData().vertexData.m_Streams[0].channelMask) &&
        buffers.streamCount > 0)
    {
        const uint32_t flags = GPUSkinChannelFlags(m_CachedMesh->GetSharedData().vertexData);
        device.SkinOnGPU(buffers.streams[0], task->skinBuffer, m_PoseBuffer, m_SkinHolder->buffer,
                         task->vertexCount, task->bonesPerVertex, flags, lastInBatch);
        // Skinning runs on the main thread.
        s_GPUSkinningCounts.skinnings += 1;
        s_GPUSkinningCounts.vertices += task->vertexCount;
    }
    else if (lastInBatch)
    {
        // The batch's queued jobs still run.
        device.SkinOnGPU(VertexStreamSource(), nullptr, nullptr, nullptr, 0, 0, 0, true);
    }
    SkinningTask::Free(task);
}

void SkinnedMeshRenderer::UploadSkinnedVertices()
{
    if (!IsGfxDevice() || m_SkinnedVertices.empty())
        return;
    // A node of an earlier frame may still draw the current buffer: a new one is made then.
    if (m_SkinHolder == nullptr || !m_SkinHolder->IsSoleHolder())
    {
        if (m_SkinHolder != nullptr)
            m_SkinHolder->Release(kMemVertexData);
        m_SkinHolder = NewSkinVertexBuffer();
    }
    if (m_SkinHolder->buffer == nullptr)
        return;
    GetGfxDevice().UpdateBuffer(m_SkinHolder->buffer, 1, 0, m_SkinnedVertices.size(),
                                m_SkinnedVertices.data(), 0);
    static_cast<SkinVertexBuffer*>(m_SkinHolder)->gpuBytes = 0;
}

bool SkinnedMeshRenderer::SkinImmediately()
{
    SkinningTask* task = PrepareSkin(true);
    if (task == nullptr)
        return false;
    if (task->usesGPU)
    {
        SubmitGPUSkin(task, true);
        return true;
    }
    DeformSkinnedMeshJob(task);
    UploadSkinnedVertices();
    return true;
}

int32_t SkinnedMeshRenderer::SkinAllVisible(bool forRendering, std::vector<SkinnedMeshRenderer*>* out)
{
    if (!forRendering)
        return 0; // no cloth is driven by skinned renderers here
    SkinningTask* stackTasks[kStackSkinRequests];
    SkinnedMeshRenderer* stackRenderers[kStackSkinRequests];
    std::vector<SkinningTask*> heapTasks;
    std::vector<SkinnedMeshRenderer*> heapRenderers;
    size_t visible = 0;
    for (SkinnedMeshRenderer* r = GetFirstVisible(); r != nullptr; r = r->GetNextVisible())
        ++visible;
    SkinningTask** tasks = stackTasks;
    SkinnedMeshRenderer** renderers = stackRenderers;
    if (visible > kStackSkinRequests)
    {
        heapTasks.resize(visible);
        heapRenderers.resize(visible);
        tasks = heapTasks.data();
        renderers = heapRenderers.data();
    }
    // GPU tasks at the front in list order, CPU tasks from the back.
    int32_t gpuCount = 0;
    int32_t cpuFirst = static_cast<int32_t>(visible);
    for (SkinnedMeshRenderer* r = GetFirstVisible(); r != nullptr; r = r->GetNextVisible())
    {
        if (SkinningTask* task = r->PrepareSkin(true))
        {
            const int32_t at = task->usesGPU ? gpuCount++ : --cpuFirst;
            tasks[at] = task;
            renderers[at] = r;
        }
    }
    const int32_t cpuCount = static_cast<int32_t>(visible) - cpuFirst;
    if (gpuCount + cpuCount == 0)
        return 0;
    // One batch: the device runs every GPU task when the last one arrives; every CPU deformation runs on
    // the job workers, then the uploads on this thread.
    for (int32_t i = 0; i < gpuCount; ++i)
    {
        renderers[i]->SubmitGPUSkin(tasks[i], i == gpuCount - 1);
        if (out != nullptr)
            out->push_back(renderers[i]);
    }
    if (cpuCount == 0)
        return gpuCount;
    SkinningTask** cpuTasks = tasks + cpuFirst;
    if (JobQueue* queue = GetJobQueue())
    {
        JobFence fence;
        queue->ScheduleJobForEach(fence, &RunSkinningJob, cpuTasks, cpuCount);
        JobFence::Sync(fence);
    }
    else
    {
        for (int32_t i = 0; i < cpuCount; ++i)
            DeformSkinnedMeshJob(cpuTasks[i]);
    }
    // Back in list order.
    for (int32_t i = static_cast<int32_t>(visible) - 1; i >= cpuFirst; --i)
    {
        renderers[i]->UploadSkinnedVertices();
        if (out != nullptr)
            out->push_back(renderers[i]);
    }
    return gpuCount + cpuCount;
}

void SkinnedMeshRenderer::ReleaseSkinBuffers()
{
    for (VertexBufferHolder** holder : {&m_SkinHolder, &m_PreviousSkinHolder})
    {
        if (*holder != nullptr)
            (*holder)->Release(kMemVertexData);
        *holder = nullptr;
    }
}

void SkinnedMeshRenderer::StorePreviousFrameMatrix()
{
    Renderer::StorePreviousFrameMatrix();
    if (m_SkinnedMotionVectors)
        std::swap(m_SkinHolder, m_PreviousSkinHolder);
}

int32_t SkinnedMeshRenderer::AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || arguments.pageBlock == nullptr)
        return -1;
    if ((mesh->GetMeshFlags() & (kMeshVertexDataDirty | kMeshIndexDataDirty)) != 0 && IsGfxDevice())
        mesh->CreateMesh();
    if ((m_NeedsSkin || m_SkinHolder == nullptr || m_SkinHolder->buffer == nullptr) && !SkinImmediately())
        return -1;
    if (m_SkinHolder == nullptr || m_SkinHolder->buffer == nullptr)
        return -1;
    const int32_t index = Renderer::AddAsRenderNode(nodes, arguments);
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    node.meshValue = static_cast<int32_t>(mesh->GetMeshID());
    MeshRenderData* data = new (arguments.pageBlock->Allocate(sizeof(MeshRenderData))) MeshRenderData();
    data->Init(*mesh, nullptr, GetInstanceID(), m_SkinHolder, m_PreviousSkinHolder);
    node.nodeData = data;
    node.rendererKind = static_cast<uint16_t>((node.rendererKind & ~0x3Fu) | kRendererKindMesh);
    node.drawOne = &DrawRenderNodeSubMesh;
    node.drawMotionVectors = nullptr;
    node.drawMany = nullptr;
    node.release = &ReleaseRenderNodeData;
    node.nodeFlags = m_SkinnedMotionVectors ? (1 << 9) : 0;
    return index;
}
