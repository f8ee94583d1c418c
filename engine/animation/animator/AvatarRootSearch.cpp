/*
 * Binds the generic root search to engine transforms and extends path hashes one name at a time.
 */
#include "engine/animation/animator/AvatarRootSearch.h"

#include "engine/objects/transform/Transform.h"

namespace
{
// Transforms in child order; a transform's name is its game object's.
struct TransformHierarchy
{
    using Node = Transform;
    int32_t ChildCount(const Transform& t) const { return t.GetChildCount(); }
    Transform& Child(const Transform& t, int32_t i) const { return t.GetChild(i); }
    const char* Name(const Transform& t) const { return t.GetName(); }
};
} // namespace

uint32_t AppendPathHash(uint32_t parentRegister, const char* name)
{
    // Below the empty path "Hips" is hashed alone; with that register as parent, "Spine" adds
    // "/Spine", giving the register of "Hips/Spine". The search complements it before comparing.
    uint32_t reg = parentRegister;
    if (parentRegister != kEmptyPathRegister)
        reg = CRC32Update(reg, "/", 1);
    return CRC32Update(reg, name, std::strlen(name));
}

Transform* FindAvatarRoot(const AvatarSkeletonView& skeleton, Transform& animatorTransform, bool hasTransformHierarchy)
{
    const TransformHierarchy tree;
    return AvatarRootSearch<TransformHierarchy>(tree, skeleton).FindRoot(animatorTransform, hasTransformHierarchy);
}
