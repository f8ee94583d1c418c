// The motion of an item that hangs from a pivot, as far as the tap collectible sets it up: its value, the
// offset of the item from the hanging point, the anchor in the pivot's space and the pivot.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"

struct HangingMotion : TorvoEngine::MonoBehaviour
{
    float m_value;
    TorvoEngine::Vector3 m_offset;
    TorvoEngine::Vector3 m_anchor;
    TorvoEngine::Transform* m_pivot;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_value = 0.0f;
        m_offset = TorvoEngine::Vector3{};
        m_anchor = TorvoEngine::Vector3{};
        m_pivot = nullptr;
    }
    static void RegisterClass(rt::Image* image);
};
