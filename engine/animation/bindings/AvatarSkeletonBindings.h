#pragma once
// The binding of an avatar's skeleton to an animator's scene, made once per avatar: with a present
// hierarchy the transforms of the human skeleton (and the chain above it) with their default pose; with an
// optimised hierarchy the direct children of the animator that carry a skinned mesh and the skeleton nodes
// they follow. A bound transform that is destroyed leaves its slot null.
#include "engine/animation/kinemor/Memory.h"

#include <cstdint>

class Transform;

namespace kinemor
{
struct AvatarConstant;
struct SkeletonPose;
} // namespace kinemor

// A direct child of the animator with a skinned mesh, the skeleton node it stands for (-1 none) and the
// node its mesh's root bone follows.
struct SkinnedRootBinding
{
    Transform* m_Transform = nullptr;
    int32_t m_SkeletonIndex = -1;
    int32_t m_FollowedIndex = -1;
};

struct AvatarSkeletonBindings
{
    // The avatar skeleton's node count (0 in the optimised variant), one transform per node (null: unbound).
    uint32_t m_NodeCount = 0;
    Transform** m_Transforms = nullptr;
    // 3 when some transform was bound.
    uint32_t m_ChangeMask = 0;
    // The animator's game object.
    int32_t m_RootInstanceID = 0;
    uint32_t m_SkinnedRootCount = 0;
    SkinnedRootBinding* m_SkinnedRoots = nullptr;
    // The bound transforms' local positions and rotations at binding time (present hierarchy).
    kinemor::SkeletonPose* m_DefaultPose = nullptr;
};

AvatarSkeletonBindings* CreateAvatarSkeletonBindings(Transform& root, const kinemor::AvatarConstant& avatar,
                                                     kinemor::memory::Allocator& allocator);
AvatarSkeletonBindings* CreateSkinnedRootBindings(Transform& root, const kinemor::AvatarConstant& avatar,
                                                  kinemor::memory::Allocator& allocator);
void DestroyAvatarSkeletonBindings(AvatarSkeletonBindings* bindings, kinemor::memory::Allocator& allocator);
