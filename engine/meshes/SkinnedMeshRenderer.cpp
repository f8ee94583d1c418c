/*
 * Keeps a skinned renderer's mesh, bones, blend-shape weights and bounds in step with the scene,
 * and links the visible renderers into a list. The mesh reference is resolved into a cached
 * pointer that the other methods read, so it is refreshed on load and by SetMesh. Bone matrices
 * come from the renderer's own transforms or, if it has none, from a mapped animator skeleton, and
 * UpdateTransformInfo can build bounds from them. Animator events, mesh changes and deactivation
 * reset that mapping, and MapAnimatorBones builds it again on demand. Teardown waits for the skin
 * job before it frees buffers.
 */
#include "engine/meshes/SkinnedMeshRenderer.h"

#include <cmath>
#include <vector>

#include "engine/camera/QualitySettings.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/meshes/AnimatorSkinJob.h"
#include "engine/meshes/BlendShapeBinding.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/textures/StoredMathFields.h"

TORVO_IMPLEMENT_CLASS(SkinnedMeshRenderer, "SkinnedMeshRenderer")

namespace
{
// Head of a doubly linked list threaded through the renderers themselves, so a renderer must
// unlink before it dies or its neighbours would point at freed memory.
SkinnedMeshRenderer* s_VisibleHead = nullptr;

// The box `local` (in the frame at p with rotation r) seen in world space, and back.
AABB RotateTranslateBox(const AABB& local, const Vector3f& p, const Quaternionf& r)
{
    Matrix4x4f m;
    m.SetTR(p, r);
    AABB out;
    TransformAABB(local, m, out);
    return out;
}

AABB InverseRotateTranslateBox(const AABB& world, const Vector3f& p, const Quaternionf& r)
{
    Matrix4x4f m;
    m.SetTRInverse(p, r);
    AABB out;
    TransformAABB(world, m, out);
    return out;
}

// Recognises a box that never took in a point: its minimum is still plus infinity on all three
// axes, or its maximum minus infinity. Such a box must not be transformed, because infinity times
// a zero matrix element gives NaN.
bool IsEmptyBox(const MinMaxAABB& box)
{
    const Vector3f& mn = box.m_Min;
    const Vector3f& mx = box.m_Max;
    return (std::isinf(mn.x) && mn.x > 0 && std::isinf(mn.y) && mn.y > 0 && std::isinf(mn.z) && mn.z > 0) ||
           (std::isinf(mx.x) && mx.x < 0 && std::isinf(mx.y) && mx.y < 0 && std::isinf(mx.z) && mx.z < 0);
}
} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, CreationRegistration mode)
    : Renderer(label, mode, kRendererMesh)
{
    // The node is what gets linked into a mesh's user list; this pointer leads from the node back
    // to the renderer.
    m_MeshNode.object = this;
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // A job still running could be using the skin buffers, so it has to finish before they are
    // released below.
    if (m_SkinFence.HasJob())
        JobFence::Sync(m_SkinFence);
    // These steps may follow CleanupBeforeDestroy, which has already done them; unlinking from the
    // visible list then returns at once.
    UnlinkVisible();
    m_MeshNode.Unlink();
    ReleaseSkinBuffers();
}

void SkinnedMeshRenderer::Reset()
{
    Renderer::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

template <class TransferFunction> void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the stored data, so moving one changes the layout.
    // The Align calls pad after fields that may end off a boundary, such as the bools.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", kMetaFlagSetting);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kMetaFlagSetting);
    transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors", kMetaFlagSetting);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kMetaFlagHidden);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    TransferStored<StoredAABB>(transfer, m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", kMetaFlagHidden);
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

void SkinnedMeshRenderer::AfterLoad(int32_t awakeMode)
{
    // Created once and kept over repeated loads; without a graphics device it stays null.
    if (m_PoseBuffer == nullptr && IsGfxDevice())
        m_PoseBuffer = GetGfxDevice().CreateGPUSkinPoseBuffer();
    Renderer::AfterLoad(awakeMode);
    // The loaded reference may name a different mesh, so the cached pointer is resolved again
    // before bounds and transform are marked for an update.
    UpdateCachedMesh();
    ReleaseSkinBuffers();
    GameObject* go = GetGameObjectPtr();
    UpdateVisibleList(go != nullptr && go->IsActiveInHierarchy());
    MarkTransformDirty();
    MarkBoundsDirty();
}

void SkinnedMeshRenderer::CleanupBeforeDestroy()
{
    // Wait first: everything after this takes away data the job may be using.
    if (m_SkinFence.HasJob())
        JobFence::Sync(m_SkinFence);
    // The callback was registered with this renderer as its user data, so it has to be removed
    // while the renderer still exists.
    ForgetBoneAnimator();
    UnlinkVisible();
    m_MeshNode.Unlink();
    m_CachedMesh = nullptr;
    if (m_PoseBuffer != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteGPUSkinPoseBuffer(m_PoseBuffer);
    // Cleared whether or not a device was there to delete it, so the handle is not used again.
    m_PoseBuffer = nullptr;
    ReleaseSkinBuffers();
    Renderer::CleanupBeforeDestroy();
}

void SkinnedMeshRenderer::Deactivate(int32_t deactivationMode)
{
    Renderer::Deactivate(deactivationMode);
    UnlinkVisible();
    // The object may be active again under another parent, so the next mapping has to search for
    // the animator afresh.
    ForgetBoneAnimator();
}

void SkinnedMeshRenderer::ForgetBoneAnimator()
{
    // The pointer is needed to remove the callback, so this comes before it is nulled.
    if (m_BoneAnimator != nullptr)
        Object::RemoveEventCallback(m_BoneAnimator, &SkinnedMeshRenderer::BoneAnimatorEvent, this);
    m_BoneAnimator = nullptr;
    m_SkeletonBoneIndices.clear();
    // 0 means not tried yet, 1 mapped, and 2 tried without success.
    m_AnimatorBonesState = 0;
}

void SkinnedMeshRenderer::BoneAnimatorEvent(void* userData, Object*, int32_t eventCode)
{
    SkinnedMeshRenderer& self = *static_cast<SkinnedMeshRenderer*>(userData);
    // The animator pointer and its callback are kept here. The next mapping then finds the same
    // animator and does not register a second time.
    if (eventCode == kAnimatorEvent)
        self.m_AnimatorBonesState = 0; // the bindings changed: map again on the next skinning
    else if (eventCode == kWillDestroyEvent)
    {
        // The animator's event list goes with it.
        self.m_BoneAnimator = nullptr;
        self.m_SkeletonBoneIndices.clear();
        self.m_AnimatorBonesState = 0;
    }
}

// Looks up the skeleton index of each mesh bone by name hash. The outcome is remembered, failure
// included, so repeated calls are cheap until something sets the state back to 0.
bool SkinnedMeshRenderer::MapAnimatorBones()
{
    if (m_AnimatorBonesState != 0)
        return m_AnimatorBonesState == 1;
    // Set to failed in advance, so each early return below leaves that answer behind; only the
    // last step changes it to 1.
    m_AnimatorBonesState = 2;
    Kinemor::KinemorAnimation* animation = Kinemor::GetKinemorAnimation();
    Mesh* mesh = m_CachedMesh;
    if (animation == nullptr || GetAnimatorSkinMatricesFunction() == nullptr || mesh == nullptr ||
        !m_Bones.empty())
        return false;
    // The nearest animator at or above the renderer's object.
    constexpr int32_t kAnimatorClassID = 95;
    Object* animator = nullptr;
    for (Transform* t = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
         t != nullptr && animator == nullptr; t = t->GetParent())
        if (GameObject* owner = t->GetGameObjectPtr())
            animator = owner->QueryComponentDerivedFrom(kAnimatorClassID);
    if (animator != m_BoneAnimator)
    {
        ForgetBoneAnimator();
        // ForgetBoneAnimator has just set the state to 0, so the failed mark must be put back.
        m_AnimatorBonesState = 2;
        m_BoneAnimator = animator;
        if (animator != nullptr)
            Object::AddEventCallback(animator, &SkinnedMeshRenderer::BoneAnimatorEvent, this);
    }
    if (animator == nullptr)
        return false;
    // There is one bone per bind pose, and each needs a name hash; with fewer hashes the lookup
    // would read past their end.
    const size_t bones = mesh->GetSharedData().m_BindPose.size();
    if (bones == 0 || mesh->m_BoneNameHashes.size() < bones)
        return false;
    m_SkeletonBoneIndices.assign(bones, 0);
    // Looked up into a local, so the stored root index changes only when both the bones and the
    // root were found.
    uint16_t root = 0;
    if (!animation->MapBones(animator, mesh->m_BoneNameHashes.data(), int32_t(bones), m_SkeletonBoneIndices.data()) ||
        !animation->MapBones(animator, &mesh->m_RootBoneNameHash, 1, &root))
        return false;
    m_SkeletonRootIndex = root;
    m_AnimatorBonesState = 1;
    return true;
}

void SkinnedMeshRenderer::UpdateSceneRegistration()
{
    GameObject* go = GetGameObjectPtr();
    const bool active = go != nullptr && go->IsActiveInHierarchy();
    if (GetEnabled() && active && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        // Bounds that follow the bones or a root bone are refreshed every frame.
        SetPendingSceneUpdate(true);
        MarkTransformDirty();
    }
    // The enabled or active state may have changed, and the list holds only renderers that are
    // visible, enabled and active.
    UpdateVisibleList(active);
    Renderer::UpdateSceneRegistration();
}

void SkinnedMeshRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    // Must be set before UpdateVisibleList, which reads it to decide on membership.
    m_Visible = true;
    // With either setting the bounds follow bones or a root bone, which may have moved while the
    // renderer was out of view.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        MarkTransformDirty();
    GameObject* go = GetGameObjectPtr();
    UpdateVisibleList(go != nullptr && go->IsActiveInHierarchy());
    m_NeedsSkin = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    m_Visible = false;
    GameObject* go = GetGameObjectPtr();
    UpdateVisibleList(go != nullptr && go->IsActiveInHierarchy());
}

void SkinnedMeshRenderer::UnlinkVisible()
{
    // This check protects the list: a renderer outside it has null links, and going on would set
    // the head to null and drop all the others.
    if (!m_InVisibleList)
        return;
    if (m_VisiblePrev != nullptr)
        m_VisiblePrev->m_VisibleNext = m_VisibleNext;
    else
        s_VisibleHead = m_VisibleNext;
    if (m_VisibleNext != nullptr)
        m_VisibleNext->m_VisiblePrev = m_VisiblePrev;
    m_VisiblePrev = m_VisibleNext = nullptr;
    m_InVisibleList = false;
}

void SkinnedMeshRenderer::UpdateVisibleList(bool active)
{
    // All three conditions must hold. Comparing them with m_InVisibleList makes repeated calls
    // harmless, as a renderer is neither linked twice nor unlinked twice.
    const bool wanted = m_Visible && GetEnabled() && active;
    if (wanted && !m_InVisibleList)
    {
        // Inserts at the front: a list of A, B becomes this, A, B. The old head gets its back link
        // before the head is moved.
        m_VisiblePrev = nullptr;
        m_VisibleNext = s_VisibleHead;
        if (s_VisibleHead != nullptr)
            s_VisibleHead->m_VisiblePrev = this;
        s_VisibleHead = this;
        m_InVisibleList = true;
    }
    else if (!wanted && m_InVisibleList)
        UnlinkVisible();
}

SkinnedMeshRenderer* SkinnedMeshRenderer::GetFirstVisible()
{
    return s_VisibleHead;
}

void SkinnedMeshRenderer::SetMesh(int32_t meshInstanceID)
{
    m_Mesh.SetInstanceID(meshInstanceID);
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Dereference();
    if (mesh != m_CachedMesh)
    {
        m_CachedMesh = mesh;
        MarkBoundsDirty();
        MarkTransformDirty();
        // The single node can be in one mesh's user list at a time, so it leaves the former list
        // before joining the next.
        m_MeshNode.Unlink();
        if (mesh != nullptr)
            mesh->AddObjectUser(m_MeshNode);
        // A new mesh alone does not discard the stored box; losing the mesh does, and a box
        // already marked stays marked.
        m_DirtyAABB = m_DirtyAABB || mesh == nullptr;
    }
    // Refreshed even when the mesh is the same, because its channels may have changed. The weight
    // getter and setter check against this count.
    m_BlendShapeChannelCount =
        m_CachedMesh != nullptr ? static_cast<int32_t>(m_CachedMesh->GetBlendShapeData().channels.size()) : 0;
    // The skeleton indices were looked up by the former mesh's bone names.
    ForgetBoneAnimator();
}

void SkinnedMeshRenderer::OnDidModifyMeshDelete(MessageData&)
{
    // m_Mesh keeps its instance ID, so a later UpdateCachedMesh can try to resolve it again.
    m_CachedMesh = nullptr;
    m_BlendShapeChannelCount = 0;
    MarkBoundsDirty();
}

void SkinnedMeshRenderer::SetBones(const std::vector<int32_t>& boneInstanceIDs)
{
    m_Bones.clear();
    m_Bones.reserve(boneInstanceIDs.size());
    // IDs are stored unresolved. One that leads to no transform still keeps its place, so the
    // later bones stay at the indices the mesh uses.
    for (int32_t id : boneInstanceIDs)
        m_Bones.push_back(PPtr<Transform>::FromInstanceID(id));
    // Bone transforms of its own replace the animator's skeleton; an empty list keeps it.
    if (!m_Bones.empty())
        ForgetBoneAnimator();
    MarkTransformDirty();
}

std::vector<int32_t> SkinnedMeshRenderer::GetBones() const
{
    std::vector<int32_t> ids;
    ids.reserve(m_Bones.size());
    for (const PPtr<Transform>& bone : m_Bones)
        ids.push_back(bone.GetInstanceID());
    return ids;
}

void SkinnedMeshRenderer::SetRootBone(int32_t transformInstanceID)
{
    m_RootBone.SetInstanceID(transformInstanceID);
    MarkTransformDirty();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool value)
{
    m_UpdateWhenOffscreen = value;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy())
        SetPendingSceneUpdate(true);
    MarkBoundsDirty();
}

int32_t SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // A non-zero quality on the renderer wins over the global setting.
    if (m_Quality != 0)
        return m_Quality;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int32_t q = quality != nullptr ? quality->GetCurrent().blendWeights : 4;
    // Global values other than 1 and 2 become 4: a setting of 3 gives 4, and so do missing
    // settings.
    return q == 1 || q == 2 ? q : 4;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int32_t index) const
{
    // The array may be shorter than the channel count, as weights are stored on first write, or
    // longer after a change of mesh. With five channels and two stored weights, index 3 reads as
    // 0.
    if (index < 0 || index >= static_cast<int32_t>(m_BlendShapeWeights.size()) ||
        index >= m_BlendShapeChannelCount)
        return 0.0f;
    return m_BlendShapeWeights[index];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int32_t index, float value)
{
    if (index < 0 || index >= m_BlendShapeChannelCount)
    {
        ReportLogEntry(Format("Array index (%d) is out of bounds (size=%d)", index, m_BlendShapeChannelCount),
                       __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    // Grows to the full channel count, with zeros in the new entries, so the write below is in
    // range. It does not shrink, so surplus weights stay stored.
    if (static_cast<int32_t>(m_BlendShapeWeights.size()) < m_BlendShapeChannelCount)
        m_BlendShapeWeights.resize_initialized(static_cast<size_t>(m_BlendShapeChannelCount), 0.0f);
    m_BlendShapeWeights[index] = value;
}

Transform* SkinnedMeshRenderer::GetRootTransform() const
{
    // A root bone that no longer exists, or whose ID names something other than a transform, falls
    // through to the renderer's own transform. The result is null only when there is no transform
    // to fall back on.
    if (m_RootBone.GetInstanceID() != 0)
        if (Object* root = Object::IDToPointer(m_RootBone.GetInstanceID()))
            if (Transform* transform = dynamic_instanceID_cast<Transform>(root))
                return transform;
    return GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
}

bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int32_t count) const
{
    // Bones on a mapped animator skeleton: the skin-matrix function's plain world matrices, on this thread.
    if (m_Bones.empty() && m_AnimatorBonesState == 1 && m_BoneAnimator != nullptr)
    {
        const AnimatorSkinMatricesFunction function = GetAnimatorSkinMatricesFunction();
        // The job covers `count` bones, so the mapping must hold at least that many indices.
        if (function == nullptr || count <= 0 || count > static_cast<int32_t>(m_SkeletonBoneIndices.size()))
            return false;
        AnimatorSkinMatricesJobData* job = NewAnimatorSkinJob(count, true, out);
        if (job == nullptr)
            return false;
        function(job);
        return true;
    }
    if (count <= 0 || count > static_cast<int32_t>(m_Bones.size()))
        return false;
    // Stays false only if no bone resolves. A missing bone gets the identity, so `out` is fully
    // written, and a single live bone is enough for success.
    bool any = false;
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* bone = m_Bones[static_cast<size_t>(i)].Dereference();
        if (bone != nullptr)
        {
            out[i] = bone->GetLocalToWorldMatrix();
            any = true;
        }
        else
            out[i] = Matrix4x4f(Matrix4x4f::kIdentity);
    }
    return any;
}

// Moves each bone's cached box by that bone's matrix and encloses the results. The box therefore
// lies in whatever space the matrices lead to: world space for world matrices, root space for
// matrices relative to the root.
bool SkinnedMeshRenderer::CalculateBoneBasedBounds(const Matrix4x4f* matrices, int32_t count,
                                                   MinMaxAABB& out) const
{
    out = MinMaxAABB();
    // Checks that the mesh's skin fits `count` bones before the matrices are indexed by bone.
    if (m_CachedMesh == nullptr || !m_CachedMesh->ValidateBoneIndices(count))
        return false;
    const dynamic_array<MinMaxAABB>& boxes = m_CachedMesh->GetCachedBonesBounds();
    if (static_cast<int32_t>(boxes.size()) < count)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        // A bone with an empty box adds nothing. If all are empty the answer is still true and
        // `out` stays empty.
        if (IsEmptyBox(boxes[i]))
            continue;
        AABB moved;
        TransformAABB(AABB(boxes[i]), matrices[i], moved);
        out.Encapsulate(MinMaxAABB(moved));
    }
    return true;
}

bool SkinnedMeshRenderer::IsSkinned() const
{
    // Having no mesh counts as skinned, so UpdateTransformInfo then takes the skinned path and,
    // with no bind poses, ends at a zero box if the stored one is dirty.
    return m_CachedMesh == nullptr || !m_CachedMesh->GetSharedData().m_Skin.empty();
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform* root = GetRootTransform();
    const Vector3f p = root != nullptr ? root->GetPosition() : Vector3f(0, 0, 0);
    const Quaternionf r = root != nullptr ? root->GetRotation() : Quaternionf::identity;
    const int32_t t = root != nullptr ? root->GetTransformType() : 0;
    const bool skinned = IsSkinned();
    const Matrix4x4f rootMatrix =
        root != nullptr ? root->GetLocalToWorldMatrix() : Matrix4x4f(Matrix4x4f::kIdentity);
    if (skinned)
    {
        // Position and rotation only: the root's scale is left out of the matrix and is put into
        // the local box further down instead.
        m_Data.m_WorldMatrix.SetTR(p, r);
        m_Data.m_TransformType = t & 4;
    }
    else
    {
        m_Data.m_WorldMatrix = rootMatrix;
        m_Data.m_TransformType = t;
    }
    if (GetBonesPerVertex() != 1)
        m_Data.m_TransformType |= 2;

    const int32_t bindPoses =
        m_CachedMesh != nullptr ? static_cast<int32_t>(m_CachedMesh->GetSharedData().m_BindPose.size()) : 0;
    std::vector<Matrix4x4f> bones;
    // Bounds from the current bone pose, rebuilt on each call. If the matrices or boxes are not
    // available, control falls through to the stored box.
    if (m_UpdateWhenOffscreen && skinned && bindPoses > 0)
    {
        bones.resize(static_cast<size_t>(bindPoses));
        MinMaxAABB box;
        if (GetBoneWorldMatrices(bones.data(), bindPoses) &&
            CalculateBoneBasedBounds(bones.data(), bindPoses, box))
        {
            m_Data.m_WorldAABB = AABB(box);
            // Brought back with the same position and rotation as the world matrix above, so the
            // two boxes agree. m_AABB is left alone.
            m_Data.m_LocalAABB = InverseRotateTranslateBox(m_Data.m_WorldAABB, p, r);
            return;
        }
    }
    // The stored box is in the root's space and is recomputed only while marked dirty.
    if (m_DirtyAABB)
    {
        if (!skinned && m_CachedMesh != nullptr)
        {
            m_AABB = m_CachedMesh->GetBounds();
            m_DirtyAABB = false;
        }
        else
        {
            bool done = false;
            if (bindPoses > 0)
            {
                bones.resize(static_cast<size_t>(bindPoses));
                if (GetBoneWorldMatrices(bones.data(), bindPoses))
                {
                    const Matrix4x4f worldToRoot =
                        root != nullptr ? root->GetWorldToLocalMatrix() : Matrix4x4f(Matrix4x4f::kIdentity);
                    // World matrices become relative to the root, so the box stays right when the
                    // root moves. With an unrotated, unscaled root at x = 10, a bone at x = 12
                    // ends up at x = 2.
                    for (Matrix4x4f& m : bones)
                        m = worldToRoot * m;
                    MinMaxAABB box;
                    // The validity test turns away the empty box that results when no bone
                    // encloses a vertex.
                    if (CalculateBoneBasedBounds(bones.data(), bindPoses, box) && box.IsValid())
                    {
                        m_AABB = AABB(box);
                        m_DirtyAABB = false;
                        done = true;
                    }
                }
            }
            // A zero box stands in for now; m_DirtyAABB stays set, so the next call tries again.
            if (!done)
                m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        }
    }
    m_Data.m_LocalAABB = m_AABB;
    // A non-zero transform type needs the full matrix; type 0 gets by with position and rotation.
    if (t != 0)
    {
        TransformAABB(m_Data.m_LocalAABB, rootMatrix, m_Data.m_WorldAABB);
        if (skinned)
        {
            Matrix4x4f unscaled;
            unscaled.SetTRInverse(p, r);
            AABB local;
            // Undoing only position and rotation leaves the scale in: a box with half-size 1 under
            // a root scaled by 2 gets half-size 2. That matches the scale-free world matrix.
            TransformAABB(m_AABB, unscaled * rootMatrix, local);
            m_Data.m_LocalAABB = local;
        }
    }
    else
        m_Data.m_WorldAABB = RotateTranslateBox(m_Data.m_LocalAABB, p, r);
}

void RegisterSkinnedMeshRendererClass()
{
    RegisterClassCallbacks(
        SkinnedMeshRenderer::kClassID, &SkinnedMeshRenderer::RegisterClassInfoStatic,
        []
        {
            // Stored data that calls the mesh field m_LodMesh is read into m_Mesh.
            RegisterRenamedField("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
            RegisterRenamedField("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
            RegisterMessageCallback(
                SkinnedMeshRenderer::kClassID, kOnDidModifyMeshDelete,
                &MemberMessageHandler<SkinnedMeshRenderer, &SkinnedMeshRenderer::OnDidModifyMeshDelete>,
                Mesh::kClassID);
            RegisterMessageCallback(
                SkinnedMeshRenderer::kClassID, kOnDidModifyMesh,
                &MemberMessageHandler<SkinnedMeshRenderer, &SkinnedMeshRenderer::OnDidModifyMesh>, 0);
            // Paired with UnregisterBlendShapeBinding, which is passed as the last callback.
            RegisterBlendShapeBinding();
        },
        nullptr, &UnregisterBlendShapeBinding);
}
