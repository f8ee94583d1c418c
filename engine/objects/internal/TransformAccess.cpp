/*
 * Gives game-object code a plain-function view of transforms: components are downcast and the call
 * goes on to Transform. Hierarchy walks only read, while MergeInto rewires parent, children and
 * scene membership by hand and rebuilds the survivor's tree at the end. GameObject::GetTransform
 * is defined here as well, where Transform is a complete type and the downcast compiles.
 */
#include "engine/objects/internal/TransformAccess.h"

#include "engine/objects/GameObject.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/StructureVersion.h"
#include "engine/objects/transform/Transform.h"

namespace
{
Transform& AsTransform(Torvo::Component& component)
{
    // Unchecked downcast: nothing here tests the class ID, so the caller answers for it.
    return static_cast<Transform&>(component);
}
} // namespace

namespace transform_access
{
Torvo::Component* GetParent(Torvo::Component& transform)
{
    return AsTransform(transform).GetParent();
}

int32_t GetChildCount(Torvo::Component& transform)
{
    return AsTransform(transform).GetChildCount();
}

Torvo::Component* GetChild(Torvo::Component& transform, int32_t index)
{
    Transform& t = AsTransform(transform);
    // With three children, indices 0 to 2 pass; -1 and 3 give null.
    if (index < 0 || index >= t.GetChildCount())
        return nullptr;
    return t.GetChildrenInternal()[index].Get();
}

void MergeInto(Torvo::Component& fromComponent, Torvo::Component& intoComponent, bool withPose)
{
    Transform& from = AsTransform(fromComponent);
    Transform& into = AsTransform(intoComponent);
    // Merging a transform into itself would end by clearing its own child list.
    if (&from == &into)
        return;
    StructureVersion::NoteChanged();
    // The pose is read before either tree is destroyed and applied last.
    const Vector3f position = from.GetLocalPosition();
    const Quaternionf rotation = from.GetLocalRotation();
    const Vector3f scale = from.GetLocalScale();
    from.DestroyTree();
    into.DestroyTree();

    // The survivor takes over the other's scene membership.
    Scene* scene = from.GetOwningScene();
    if (scene != nullptr && into.GetOwningScene() != scene)
    {
        PlayerServices& player = GetPlayerServices();
        player.RemoveRootTransform(from);
        player.RemoveRootTransform(into);
        player.AddRootTransform(scene, into);
    }

    if (Transform* father = from.GetParent())
    {
        Transform::TransformComList& siblings = father->GetChildrenInternal();
        for (size_t i = 0; i < siblings.size(); ++i)
        {
            if (siblings[i].Get() != &from)
                continue;
            // A survivor without a parent takes the same slot, so sibling order is kept; one that
            // has a parent stays there and the slot goes.
            if (into.GetParent() == nullptr)
            {
                siblings[i] = &into;
                into.SetParentInternal(father);
            }
            else
            {
                siblings.erase(siblings.begin() + i);
            }
            break;
        }
        from.SetParentInternal(nullptr);
    }

    Transform::TransformComList& children = from.GetChildrenInternal();
    Transform::TransformComList& intoChildren = into.GetChildrenInternal();
    for (size_t i = 0; i < children.size(); ++i)
    {
        Transform* child = children[i].Get();
        // Without the second test `into` could become its own parent.
        if (child == nullptr || child == &into || child->GetParent() == &into)
            continue;
        bool already = false;
        for (size_t j = 0; j < intoChildren.size() && !already; ++j)
            already = intoChildren[j].Get() == child;
        if (already)
            continue;
        child->SetParentInternal(&into);
        intoChildren.push_back(child);
    }
    // Emptied so that no child stays listed under both transforms.
    children.clear();
    into.RebuildTree();

    if (withPose)
    {
        into.SetLocalPositionWithoutNotification(position);
        into.SetLocalRotationWithoutNotification(rotation);
        into.SetLocalScaleWithoutNotification(scale);
    }
}
} // namespace transform_access

Transform* GameObject::GetTransform() const
{
    return static_cast<Transform*>(GetTransformComponent());
}
