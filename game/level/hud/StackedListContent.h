// The content of a scroll area that stacks added objects one after another: each goes where the last
// one ended, the area's content moves to show it, and the area's collider and scroll length grow with
// the list.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct BoxCollider;
}
struct DragScrollPanel;

struct StackedListContent : TorvoEngine::MonoBehaviour
{
    rt::List<TorvoEngine::GameObject*>* m_items;
    TorvoEngine::Vector3 m_next;
    DragScrollPanel* m_area;
    TorvoEngine::BoxCollider* m_collider;
    float m_itemHeight;
    float m_itemWidth;
    float m_viewLength;

    void Ctor();
    // The scroll area of the object (or of its parent) and the object's box collider.
    void Awake();
    void AddItem(TorvoEngine::GameObject* item);
    void Clear();
    int32_t get_Count() { return m_items->get_Count(); }

    static void RegisterClass(rt::Image* image);
};
