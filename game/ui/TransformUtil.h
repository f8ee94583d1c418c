// Transform hierarchy helpers shared by screens, level objects and vehicle code: the recursive child
// search (a direct child first, then depth-first in child order), find-or-instantiate of a named child,
// and zeroing chosen axes of a world position or rotation.
#pragma once

#include "engine/scripting/api/core/Transform.h"

struct TransformUtil : rt::Object
{
    // Axis bits of the zeroing helpers.
    static constexpr int32_t kAxisX = 1;
    static constexpr int32_t kAxisY = 2;
    static constexpr int32_t kAxisZ = 4;

    // The first transform named `name` below `root`: a direct child found by the engine's child lookup
    // wins over any deeper match; otherwise the children are searched depth-first in index order. Null
    // when nothing matches (or without a root).
    static TorvoEngine::Transform* FindChildRecursive(TorvoEngine::Transform* root, rt::String* name);
    // The child of `parent` named `name`; when there is none, a clone of `prefab` at `position` with
    // `rotation`, named `name` and parented to `parent`. A prefab that is not a game object raises the
    // runtime's invalid-cast error.
    static TorvoEngine::Transform* FindOrCreateChild(TorvoEngine::Transform* parent, rt::String* name,
                                                     TorvoEngine::Object* prefab,
                                                     TorvoEngine::Vector3 position,
                                                     TorvoEngine::Quaternion rotation);
    // The component's world position with the masked axes set to 0.
    static void ZeroPositionAxes(TorvoEngine::Component* component, int32_t mask);
    // The component's world rotation, as Euler angles, with the masked angles set to 0.
    static void ZeroRotationAxes(TorvoEngine::Component* component, int32_t mask);

    static void RegisterClass(rt::Image* image);
};
