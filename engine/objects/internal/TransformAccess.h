#pragma once
// The few transform operations that game objects need (hierarchy walks and the merge of a duplicate
// transform), behind plain functions so that game-object code does not depend on the transform
// headers. A component passed here is of class 4 or 224.
#include <cstdint>

namespace Torvo
{
class Component;
}

namespace transform_access
{
// The parent transform, or null.
Torvo::Component* GetParent(Torvo::Component& transform);
int32_t GetChildCount(Torvo::Component& transform);
Torvo::Component* GetChild(Torvo::Component& transform, int32_t index);
// Moves the hierarchy of `from` onto `into` (its place under the parent, its children, its scene) and,
// with the pose, its local position, rotation and scale.
void MergeInto(Torvo::Component& from, Torvo::Component& into, bool withPose);
} // namespace transform_access
