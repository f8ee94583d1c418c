// Keeps an object one unit in front of its parent's world origin plane: every late update its local
// position becomes (0, 0, z - 1), z being the world origin's depth in the parent's space.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct DepthPin : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Transform* m_transform;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    // Nothing without a parent.
    void LateUpdate();

    static void RegisterClass(rt::Image* image);
};
