/*
 * Ties an avatar's skeleton to live transforms through a record built in one of two forms: a
 * transform per human skeleton node with a default pose, or a list of the root's direct children
 * with the nodes they follow. Both forms walk the hierarchy, fill the record and then register it
 * for the destruction of each transform it names. From then on a destroyed transform turns its
 * slots null, so readers must expect null entries. The record must be destroyed with the allocator
 * that made it, which also takes back the registrations.
 */
#include "engine/animation/bindings/AvatarSkeletonBindings.h"

#include "engine/animation/bindings/AnimatorBindings.h"
#include "engine/animation/bindings/BindingAllocation.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"

using namespace kinemor;

namespace
{
// A destroyed transform leaves every slot that names it.
void ForgetDestroyedTransform(void* userData, Object* object, int32_t eventCode)
{
    if (eventCode != kWillDestroyEvent)
        return;
    AvatarSkeletonBindings& bindings = *static_cast<AvatarSkeletonBindings*>(userData);
    // Slots are cleared in place and the counts stay, so the indices of the other entries remain
    // valid.
    for (uint32_t i = 0; i < bindings.m_NodeCount; ++i)
        if (bindings.m_Transforms[i] == object)
            bindings.m_Transforms[i] = nullptr;
    for (uint32_t i = 0; i < bindings.m_SkinnedRootCount; ++i)
        if (bindings.m_SkinnedRoots[i].m_Transform == object)
            bindings.m_SkinnedRoots[i].m_Transform = nullptr;
}

void Track(Transform* transform, AvatarSkeletonBindings* bindings)
{
    // Registering the same function and record twice is avoided, so one removal in Untrack is
    // enough.
    if (transform != nullptr && !Object::HasEventCallback(transform, &ForgetDestroyedTransform, bindings))
        Object::AddEventCallback(transform, &ForgetDestroyedTransform, bindings);
}

void Untrack(Transform* transform, AvatarSkeletonBindings* bindings)
{
    if (transform != nullptr)
        Object::RemoveEventCallback(transform, &ForgetDestroyedTransform, bindings);
}

AvatarSkeletonBindings* NewBindings(Transform& root, memory::Allocator& allocator)
{
    bool failed = false;
    AvatarSkeletonBindings* bindings = AllocateArray<AvatarSkeletonBindings>(allocator, 1, failed);
    // A root without a game object is recorded with instance ID 0.
    if (bindings != nullptr)
        bindings->m_RootInstanceID = root.GetGameObjectPtr() != nullptr ? root.GetGameObjectInstanceID() : 0;
    return bindings;
}
} // namespace

AvatarSkeletonBindings* CreateAvatarSkeletonBindings(Transform& root, const AvatarConstant& avatar,
                                                     memory::Allocator& allocator)
{
    AvatarSkeletonBindings* bindings = NewBindings(root, allocator);
    if (bindings == nullptr)
        return nullptr;
    const Skeleton* skeleton = avatar.m_AvatarSkeleton;
    const uint32_t nodeCount = skeleton != nullptr ? skeleton->m_NodeCount : 0;
    uint32_t entryCount = 0;
    AnimatorHierarchyEntry* entries = CollectAnimatorHierarchy(root, &avatar, false, entryCount, allocator);
    bool failed = entries == nullptr;
    bindings->m_Transforms = AllocateArray<Transform*>(allocator, nodeCount, failed);
    // The count follows the array: if its allocation failed the count is 0, and the destroy call
    // in the failure path below walks no slots.
    bindings->m_NodeCount = bindings->m_Transforms != nullptr ? nodeCount : 0;
    uint8_t* marked = AllocateArray<uint8_t>(allocator, nodeCount, failed);
    if (nodeCount != 0)
    {
        // A skeleton without nodes gets no pose. The copy loop below touches the pose only for a
        // node below nodeCount, so it exists there.
        bindings->m_DefaultPose = CreateSkeletonPose(skeleton, allocator);
        failed = failed || bindings->m_DefaultPose == nullptr;
    }
    // The marks and the entries are local and freed here; whatever already hangs on the record
    // goes with it.
    if (failed)
    {
        allocator.Deallocate(marked);
        allocator.Deallocate(entries);
        DestroyAvatarSkeletonBindings(bindings, allocator);
        return nullptr;
    }

    // The human skeleton's nodes and the chain from the first of them up to the skeleton root.
    const uint32_t humanCount = avatar.m_HumanSkeletonIndexCount;
    const int32_t* humanNodes = avatar.m_HumanSkeletonIndexArray;
    if (humanCount != 0 && humanNodes != nullptr)
    {
        // Parents come before their children; anything else ends the walk.
        for (int32_t node = humanNodes[0]; node >= 0 && uint32_t(node) < nodeCount;)
        {
            marked[node] = 1;
            // With first human node 5, parents 5 to 3, 3 to 0 and 0 to -1, the walk marks 5, 3 and
            // 0. The strict decrease guarantees an end even if the parent indices form a loop.
            const int32_t parent = skeleton->Node(node).m_ParentIndex;
            node = parent < node ? parent : -1;
        }
        for (uint32_t i = 0; i < humanCount; ++i)
            if (humanNodes[i] >= 0 && uint32_t(humanNodes[i]) < nodeCount)
                marked[humanNodes[i]] = 1;
    }

    for (uint32_t i = 0; i < entryCount; ++i)
    {
        const int32_t node = entries[i].m_SkeletonIndex;
        // Without human nodes nothing is marked, so every entry is skipped and no transform is
        // bound.
        if (node < 0 || uint32_t(node) >= nodeCount || !marked[node])
            continue;
        Transform* transform = entries[i].m_Transform;
        bindings->m_Transforms[node] = transform;
        bindings->m_ChangeMask = kAnimatorTransformChanged;
        // The default pose takes the local position and rotation the transform has at this moment;
        // scale is not read.
        xform& x = bindings->m_DefaultPose->m_X[uint32_t(node)];
        const Vector3f position = transform->GetLocalPosition();
        const Quaternionf rotation = transform->GetLocalRotation();
        x.t = {position.x, position.y, position.z};
        x.q = {rotation.x, rotation.y, rotation.z, rotation.w};
    }
    // Registration waits until the slots are final: if two entries map to one node the later one
    // wins, and the earlier transform is never registered.
    for (uint32_t i = 0; i < bindings->m_NodeCount; ++i)
        Track(bindings->m_Transforms[i], bindings);
    allocator.Deallocate(marked);
    allocator.Deallocate(entries);
    return bindings;
}

AvatarSkeletonBindings* CreateSkinnedRootBindings(Transform& root, const AvatarConstant& avatar,
                                                  memory::Allocator& allocator)
{
    AvatarSkeletonBindings* bindings = NewBindings(root, allocator);
    if (bindings == nullptr)
        return nullptr;
    uint32_t entryCount = 0;
    AnimatorHierarchyEntry* entries = CollectAnimatorHierarchy(root, &avatar, true, entryCount, allocator);
    bool failed = entries == nullptr;
    // Sized for every entry as an upper bound, since at most one record is kept per transform.
    SkinnedRootBinding* kept = AllocateArray<SkinnedRootBinding>(allocator, entryCount, failed);
    if (failed)
    {
        // The block is not attached to the record yet, so destroying the record would not free it.
        allocator.Deallocate(kept);
        allocator.Deallocate(entries);
        DestroyAvatarSkeletonBindings(bindings, allocator);
        return nullptr;
    }

    uint32_t count = 0;
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        Transform* child = entries[i].m_Transform;
        // Deeper descendants are dropped, and so is the root itself, which is the first entry.
        if (child->GetParent() != &root)
            continue;
        SkinnedRootBinding entry{child, -1, -1};
        if (entries[i].m_SkeletonIndex >= 0)
            entry.m_SkeletonIndex = entry.m_FollowedIndex = entries[i].m_SkeletonIndex;
        GameObject* gameObject = child->GetGameObjectPtr();
        const SkinnedMeshRenderer* renderer =
            gameObject != nullptr ? static_cast<const SkinnedMeshRenderer*>(
                                        gameObject->QueryComponentDerivedFrom(SkinnedMeshRenderer::kClassID))
                                  : nullptr;
        const Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
        if (mesh != nullptr)
        {
            // The mesh's root bone overrides the node to follow but not the child's own index. A
            // child at 4 whose root bone is node 9 is kept as 4 and 9; one with no index of its
            // own as -1 and 9; one with neither is dropped.
            const int32_t followed = FindSkeletonNodeById(avatar.m_AvatarSkeleton, mesh->m_RootBoneNameHash);
            if (followed != -1)
                entry.m_FollowedIndex = followed;
        }
        if (entry.m_FollowedIndex != -1)
            kept[count++] = entry;
    }
    // The kept entries move to the front of the block, which the record keeps.
    bindings->m_SkinnedRoots = count != 0 ? kept : nullptr;
    bindings->m_SkinnedRootCount = count;
    if (count == 0)
        allocator.Deallocate(kept);
    for (uint32_t i = 0; i < count; ++i)
        Track(kept[i].m_Transform, bindings);
    allocator.Deallocate(entries);
    return bindings;
}

void DestroyAvatarSkeletonBindings(AvatarSkeletonBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // The callbacks hold a raw pointer to the record, so they must be removed before it is freed.
    // Transforms destroyed earlier are already null here and are passed over.
    for (uint32_t i = 0; i < bindings->m_NodeCount; ++i)
        Untrack(bindings->m_Transforms[i], bindings);
    for (uint32_t i = 0; i < bindings->m_SkinnedRootCount; ++i)
        Untrack(bindings->m_SkinnedRoots[i].m_Transform, bindings);
    allocator.Deallocate(bindings->m_Transforms);
    allocator.Deallocate(bindings->m_SkinnedRoots);
    DestroySkeletonPose(bindings->m_DefaultPose, allocator);
    // The memory comes from the allocator and not from new, so the destructor is run by hand
    // before the block is returned.
    bindings->~AvatarSkeletonBindings();
    allocator.Deallocate(bindings);
}
