/*
 * Stacks item objects one after another under its own transform and keeps a scroll panel and a box
 * collider in step as the stack grows. m_next holds the place of the next item: AddItem uses it,
 * then advances it, and Clear returns it to the origin. Awake looks up the panel and the collider;
 * AddItem works without either.
 */
#include "game/level/hud/StackedListContent.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/core/GameConstants.h"
#include "game/ui/screens/DragScrollPanel.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

void StackedListContent::Ctor()
{
    MonoBehaviour::Ctor();
    m_items = rt::NewObject<rt::List<TE::GameObject*>>();
    m_next = Vector3{0.0f, 0.0f, 0.0f};
}

// The panel may sit on this object or on its direct parent, and the own one wins. The collider is
// looked for on this object only.
void StackedListContent::Awake()
{
    m_area = GetComponent<DragScrollPanel>();
    if (!TE::Object::op_Implicit(m_area))
    {
        TE::Transform* parent = get_transform()->get_parent();
        m_area = parent != nullptr ? parent->GetComponent<DragScrollPanel>() : nullptr;
    }
    m_collider = GetComponent<TE::BoxCollider>();
}

void StackedListContent::AddItem(TE::GameObject* item)
{
    TE::Transform* at = item->get_transform();
    // The parent is set first because the local position is relative to it.
    at->set_parent(get_transform());
    at->set_localPosition(m_next);
    m_items->Add(item);
    const bool area = TE::Object::op_Implicit(m_area);
    const bool collider = TE::Object::op_Implicit(m_collider);
    // Uses m_next before it is advanced, so the offset points at the item just added: with items 2
    // high, the third lies at y -4 and gives an offset of 4 - 1 = 3.
    if (area)
        m_area->SetContentOffset(-m_next - Vector3{0.0f, m_itemHeight * 0.5f, 0.0f});
    // Starts from the collider's present box so that the sides the stack does not grow along keep
    // their values.
    Vector3 size = collider ? m_collider->get_size() : Vector3{};
    Vector3 centre = collider ? m_collider->get_center() : Vector3{};
    // Without a panel the items are stacked vertically.
    const int32_t direction = area ? m_area->get_Direction() : DragScrollPanel::kVertical;
    if (direction == DragScrollPanel::kHorizontal)
    {
        m_next.x += m_itemWidth;
        size.x = m_next.x;
        centre.x = (m_itemWidth + m_next.x) * 0.5f;
    }
    if (direction == DragScrollPanel::kVertical)
    {
        m_next.y -= m_itemHeight;
        size.y = m_next.y;
        centre.y = (m_itemHeight + m_next.y) * 0.5f;
    }
    else
        m_next = m_next + Vector3{-m_itemHeight, m_itemWidth, 0.0f};
    // The new item is already counted. Eight items 2 high make 16, which in a view of 10 leaves 6
    // to scroll, or the panel's minimum if that is larger. While the items fit the view, the
    // panel's length is left alone.
    const float length = static_cast<float>(m_items->get_Count()) * m_itemHeight;
    if (area && length > m_viewLength)
        m_area->set_ScrollLength(std::max(length - m_viewLength, m_area->get_MinimumLength()));
    if (collider)
    {
        m_collider->set_size(size);
        m_collider->set_center(centre);
    }
}

// The collider keeps its box until the next AddItem.
void StackedListContent::Clear()
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
    {
        if (TE::GameObject* item = m_items->get_Item(i); TE::Object::op_Implicit(item))
            TE::Object::Destroy(item);
    }
    m_items->Clear();
    m_next = Vector3{0.0f, 0.0f, 0.0f};
    if (TE::Object::op_Implicit(m_area))
        m_area->Reset();
}

// Item height, item width and view length are the public settings; the rest is run-time state and
// is not serialized.
void StackedListContent::RegisterClass(rt::Image* image)
{
    using S = StackedListContent;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "StackedListContent",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_items, H)
        .TORVO_RT_FIELD(S, m_next, H)
        .TORVO_RT_FIELD(S, m_area, H)
        .TORVO_RT_FIELD(S, m_collider, H)
        .TORVO_RT_FIELD(S, m_itemHeight, P)
        .TORVO_RT_FIELD(S, m_itemWidth, P)
        .TORVO_RT_FIELD(S, m_viewLength, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, AddItem)
        .TORVO_RT_METHOD(S, Clear)
        .TORVO_RT_METHOD(S, get_Count);
}
