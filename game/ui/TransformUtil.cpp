/*
 * Searches and edits the transform hierarchy through static helpers that keep no state of their
 * own. The child search calls itself for each subtree, while find-or-create looks only through the
 * engine's own lookup before it clones. Both axis helpers read a world value, pass it through the
 * same mask function and write it back.
 */
#include "game/ui/TransformUtil.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace transform_util
{
// Bits combine, so mask 5 (X and Z) turns (2, 3, 4) into (0, 3, 0); a mask of 0 changes nothing.
TE::Vector3 Masked(TE::Vector3 v, int32_t mask)
{
    if ((mask & TransformUtil::kAxisX) != 0)
        v.x = 0.0f;
    if ((mask & TransformUtil::kAxisY) != 0)
        v.y = 0.0f;
    if ((mask & TransformUtil::kAxisZ) != 0)
        v.z = 0.0f;
    return v;
}
} // namespace transform_util

TE::Transform* TransformUtil::FindChildRecursive(TE::Transform* root, rt::String* name)
{
    if (!TE::Object::op_Implicit(root))
        return nullptr;
    TE::Transform* direct = root->FindChild(name);
    if (TE::Object::op_Implicit(direct))
        return direct;
    // Each child's whole subtree is finished before the next child is tried, so a deep match under
    // child 0 beats a shallower one under child 1.
    for (int32_t i = 0; i < root->get_childCount(); ++i)
    {
        TE::Transform* found = FindChildRecursive(root->GetChild(i), name);
        if (TE::Object::op_Implicit(found))
            return found;
    }
    return nullptr;
}

// An existing child is returned as it stands: position and rotation apply only to a new clone.
TE::Transform* TransformUtil::FindOrCreateChild(TE::Transform* parent, rt::String* name, TE::Object* prefab,
                                                TE::Vector3 position, TE::Quaternion rotation)
{
    TE::Transform* existing = TE::Deref(parent)->FindChild(name);
    if (TE::Object::op_Implicit(existing))
        return existing;
    auto* clone = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab, position, rotation));
    // The name given here is the one looked up above, which lets a later call find this clone
    // instead of making another.
    TE::Deref(clone)->set_name(name);
    TE::Transform* transform = clone->get_transform();
    transform->set_parent(parent);
    return transform;
}

void TransformUtil::ZeroPositionAxes(TE::Component* component, int32_t mask)
{
    TE::Transform* transform = TE::Deref(component)->get_transform();
    transform->set_position(transform_util::Masked(transform->get_position(), mask));
}

// The mask works on angles, not on quaternion components, hence the trip through Euler angles and
// back. With X and Z masked, angles (10, 90, 5) become (0, 90, 0), which leaves only the turn
// about Y.
void TransformUtil::ZeroRotationAxes(TE::Component* component, int32_t mask)
{
    TE::Transform* transform = TE::Deref(component)->get_transform();
    transform->set_rotation(
        TE::Quaternion::Euler(transform_util::Masked(transform->get_rotation().get_eulerAngles(), mask)));
}

void TransformUtil::RegisterClass(rt::Image* image)
{
    using T = TransformUtil;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<T>(image, game::kGameNamespace, "TransformUtil", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(T, FindChildRecursive, S)
        .TORVO_RT_METHOD(T, FindOrCreateChild, S)
        .TORVO_RT_METHOD(T, ZeroPositionAxes, S)
        .TORVO_RT_METHOD(T, ZeroRotationAxes, S);
}
