#pragma once
// A renderer whose mesh follows a skeleton of bone transforms and mixes blend shapes. It tracks its mesh
// (in the mesh's users), its bones and root bone, its blend-shape weights and its bounds, which follow the
// bones every frame, a root bone, or stored bounds; visible enabled renderers sit in one process-wide list
// that the per-frame skinning walks. The skinning and drawing are in SkinnedMeshSkinning.
// A renderer without bone transforms under an animator that keeps no transform hierarchy takes its bone
// matrices from that animator's skeleton pose: its mesh's bone name hashes map onto skeleton nodes through
// the animation module (redone after the animator's bindings change, object event 3), and the installed
// bone-matrix hook computes the matrices as a job in the animator's fence.
#include <cstdint>
#include <vector>

#include "engine/core/math/AABB.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/Renderer.h"
#include "engine/objects/PPtr.h"

class Transform;
class GPUSkinPoseBuffer;
class VertexBufferHolder;
struct SkinningTask;

class SkinnedMeshRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(SkinnedMeshRenderer, Renderer, 137)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    SkinnedMeshRenderer(MemoryLabel label, CreationRegistration mode);
    ~SkinnedMeshRenderer() override;

    void Reset() override;
    void AfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;
    void Deactivate(int32_t deactivationMode) override;
    void UpdateSceneRegistration() override;
    void BecameVisible() override;
    void BecameInvisible() override;

    // The mesh to skin, by instance ID (0 for none).
    void SetMesh(int32_t meshInstanceID);
    int32_t GetMeshID() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetMesh() const { return m_Mesh.Dereference(); }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // Bone transforms by instance ID in bind-pose order (0 for a missing bone).
    void SetBones(const std::vector<int32_t>& boneInstanceIDs);
    std::vector<int32_t> GetBones() const;
    int32_t GetBoneCount() const { return static_cast<int32_t>(m_Bones.size()); }
    void SetRootBone(int32_t transformInstanceID);
    int32_t GetRootBoneID() const { return m_RootBone.GetInstanceID(); }
    void SetUpdateWhenOffscreen(bool value);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetQuality(int32_t quality) { m_Quality = quality; }
    int32_t GetQuality() const { return m_Quality; }
    // Bones per vertex: the quality, or the quality level's blend weights when it is 0.
    int32_t GetBonesPerVertex() const;

    float GetBlendShapeWeight(int32_t index) const;
    // Below the channel count the weights grow to it (new entries 0); otherwise an error and no change.
    void SetBlendShapeWeight(int32_t index, float value);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    int32_t GetBlendShapeChannelCount() const { return m_BlendShapeChannelCount; }

    const AABB& GetStoredAABB() const { return m_AABB; }
    void SetStoredAABB(const AABB& box)
    {
        m_AABB = box;
        m_DirtyAABB = false;
        MarkBoundsDirty();
    }
    bool IsAABBDirty() const { return m_DirtyAABB; }
    bool IsVisibleFlagSet() const { return m_Visible; }
    bool NeedsSkin() const { return m_NeedsSkin; }
    void SetNeedsSkin(bool needs) { m_NeedsSkin = needs; }

    // The root bone when it resolves to a live transform, else the renderer's own transform.
    Transform* GetRootTransform() const;
    // World matrices of the first `count` bones (identity for a missing one); false without bones, for a
    // count past them, or when none resolves. Bones mapped onto an animator's skeleton give the pose's
    // world matrices (through the skin-matrix function, called directly).
    bool GetBoneWorldMatrices(Matrix4x4f* out, int32_t count) const;
    // The union of the mesh's per-bone boxes moved by the matrices; false without a mesh, with bone indices
    // at or past `count`, or with fewer per-bone boxes than `count`.
    bool CalculateBoneBasedBounds(const Matrix4x4f* matrices, int32_t count, MinMaxAABB& out) const;

    void OnDidModifyMeshDelete(MessageData&);
    void OnDidModifyMesh(MessageData&) {}

    // The visible enabled renderers of active game objects, most recently added first.
    static SkinnedMeshRenderer* GetFirstVisible();
    SkinnedMeshRenderer* GetNextVisible() const { return m_VisibleNext; }
    bool IsInVisibleList() const { return m_InVisibleList; }

    // ---- skinning and drawing (SkinnedMeshSkinning.cpp) ----
    // A task for the CPU deformation into the renderer's vertex array: bone matrices relative to the root's
    // unscaled frame, the skin for the bones per vertex and the active blend-shape weights. Null without a
    // mesh, for bone indices past the bind poses ("Bone influences do not match bones.") and for a mesh
    // whose deformed channels are not 32-bit floats in its first stream.
    // With `allowGPU` and when the renderer may skin on the GPU (MaySkinOnGPU), without active blend shapes
    // and for a first stream of exactly the deformed channels, the task is a GPU task: its destination is
    // the renderer's device buffer, its skin the mesh's skin buffer, and it goes to SubmitGPUSkin.
    SkinningTask* PrepareSkin(bool allowGPU = false);
    // A GPU pose buffer, the player setting "gpuSkinning" and a device that reports GPU skinning.
    bool MaySkinOnGPU() const;
    // Prepares and skins at once (on the GPU when it may); false when there is nothing to skin.
    bool SkinImmediately();
    // The per-frame batch over the visible list: the GPU tasks handed to the device (the last one runs the
    // device's queue), every CPU task deformed on the job workers, then uploaded.
    // Answers the number of renderers skinned (added to `out` when given).
    static int32_t SkinAllVisible(bool forRendering, std::vector<SkinnedMeshRenderer*>* out);
    // out[i] = base x bone i's world matrix x bind pose i.
    bool CalculateSkinMatrices(const Matrix4x4f& base, Matrix4x4f* out, int32_t count) const;
    // The skinned vertices of the last deformation, and the device buffers that hold them.
    const dynamic_array<uint8_t>& GetSkinnedVertices() const { return m_SkinnedVertices; }
    uint32_t GetSkinnedStride() const { return m_SkinnedStride; }
    VertexBufferHolder* GetSkinBuffer() const { return m_SkinHolder; }
    VertexBufferHolder* GetPreviousSkinBuffer() const { return m_PreviousSkinHolder; }
    // Needs a skin (skins at once when the frame's batch has not) and draws the mesh with the skinned
    // vertices in place of its first stream.
    int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments) override;
    // The previous frame's matrix, and with motion vectors the previous frame's skinned vertices.
    void StorePreviousFrameMatrix() override;

    // The animator whose skeleton gives the bones (null when the bones are transforms or none maps), and
    // the skeleton node of each bone and of the root bone. Maps on first need.
    Object* GetBoneAnimator() const { return m_BoneAnimator; }
    const std::vector<uint16_t>& GetSkeletonBoneIndices() const { return m_SkeletonBoneIndices; }
    bool MapAnimatorBones();

    JobFence m_SkinFence;

protected:
    void UpdateTransformInfo() override;

private:
    void UpdateCachedMesh();
    void UpdateVisibleList(bool active);
    void UnlinkVisible();
    void UploadSkinnedVertices();
    // A sole-held destination buffer of that size for the device's skinning; false without a device buffer.
    bool PrepareGPUDestination(size_t bytes);
    // Bones into the pose buffer, then the device's skinning from the mesh's first stream and skin buffer
    // into the renderer's buffer; frees the task.
    void SubmitGPUSkin(SkinningTask* task, bool lastInBatch);
    void ReleaseSkinBuffers();
    bool IsSkinned() const;
    // Schedules the hook's job that writes the task's bone matrices from the animator's pose.
    bool ScheduleAnimatorSkinMatrices(SkinningTask* task, int32_t boneCount);
    // A skin-matrix job record for the mapped animator's bones (null when none can be made).
    struct AnimatorSkinMatricesJobData* NewAnimatorSkinJob(int32_t boneCount, bool worldMatrices,
                                                           Matrix4x4f* output) const;
    void ForgetBoneAnimator();
    static void BoneAnimatorEvent(void* userData, Object* animator, int32_t eventCode);

    dynamic_array<uint8_t> m_SkinnedVertices = dynamic_array<uint8_t>(kMemVertexData);
    uint32_t m_SkinnedStride = 0;
    VertexBufferHolder* m_SkinHolder = nullptr;
    VertexBufferHolder* m_PreviousSkinHolder = nullptr;

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    std::vector<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    int32_t m_BlendShapeChannelCount = 0;
    dynamic_array<float> m_BlendShapeWeights = dynamic_array<float>(kMemRenderer);
    AABB m_AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_SkinnedMotionVectors = true;
    bool m_DirtyAABB = true;
    bool m_Visible = false;
    bool m_NeedsSkin = false;
    GPUSkinPoseBuffer* m_PoseBuffer = nullptr;
    MeshUserNode m_MeshNode;
    SkinnedMeshRenderer* m_VisiblePrev = nullptr;
    SkinnedMeshRenderer* m_VisibleNext = nullptr;
    bool m_InVisibleList = false;
    Object* m_BoneAnimator = nullptr;
    std::vector<uint16_t> m_SkeletonBoneIndices;
    uint16_t m_SkeletonRootIndex = 0;
    // 0 not mapped yet, 1 mapped, 2 the mapping failed (tried again after the animator's next change).
    uint8_t m_AnimatorBonesState = 0;
};

// What the device skinned since the process started (SubmitGPUSkin): skinnings and their vertices. The player
// reports them after a run.
struct GPUSkinningCounts
{
    int64_t skinnings = 0;
    int64_t vertices = 0;
};
const GPUSkinningCounts& GetGPUSkinningCounts();

// The active blend shapes: 1 + the last index below both counts with a weight above 0.0001, or 0.
int32_t ActiveBlendShapeCount(const dynamic_array<float>& weights, int32_t channelCount);

void RegisterSkinnedMeshRendererClass();
