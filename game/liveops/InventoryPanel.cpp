/*
 * Turns a touch or the mouse into one drag at a time over a row of slots, and passes thrown
 * desserts that reach a mouth trigger on to be eaten. Update picks the pointer and calls Press,
 * Drag and Release with screen points, which ToWorld moves into the panel's plane before slots or
 * the band are tested. The slot in m_pressed marks a drag in progress, and m_fingerId says which
 * pointer owns it. AddItem and RemoveItem change the row and then call Layout, so list order is
 * the order on screen.
 */
#include "game/liveops/InventoryPanel.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameConstants.h"
#include "game/liveops/DessertManager.h"
#include "game/liveops/RewardHelpers.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using namespace reward_helpers;

void InventoryPanel::Ctor()
{
    MonoBehaviour::Ctor();
    m_items = rt::NewObject<rt::List<DessertSlot*>>();
    m_spacing = 1.5f;
    m_itemScale = 1.0f;
    m_hitRadius = 0.75f;
    m_bandHeight = 1.0f;
    m_fingerId = -1;
}

void InventoryPanel::Init(DessertManager* owner)
{
    m_owner = owner;
}

void InventoryPanel::AddItem(DessertSlot* slot)
{
    if (!Alive(slot))
        return;
    if (m_items == nullptr)
        m_items = rt::NewObject<rt::List<DessertSlot*>>();
    // A slot listed twice would take two places in the row and end up at the later one.
    if (m_items->Contains(slot))
        return;
    slot->get_transform()->SetParent(get_transform(), false);
    slot->get_transform()->set_localScale(TE::Vector3{m_itemScale, m_itemScale, m_itemScale});
    slot->m_panel = this;
    m_items->Add(slot);
    Layout();
}

void InventoryPanel::RemoveItem(DessertSlot* slot)
{
    // Tested against null, not with Alive, so a slot already destroyed elsewhere can still be
    // taken off the list.
    if (slot == nullptr || m_items == nullptr || !m_items->Contains(slot))
        return;
    if (m_pressed == slot)
        m_pressed = nullptr;
    slot->EndDrag();
    slot->m_panel = nullptr;
    m_items->Remove(slot);
    if (Alive(slot))
        TE::Object::Destroy(slot->get_gameObject());
    Layout();
}

void InventoryPanel::ResetAll()
{
    for (int32_t i = 0; m_items != nullptr && i < m_items->get_Count(); ++i)
        if (DessertSlot* slot = m_items->get_Item(i); Alive(slot))
            slot->EndDrag();
    // The character stops watching a drag that will not be released any more.
    if (m_pressed != nullptr && Alive(m_owner))
        m_owner->StopWatching();
    m_pressed = nullptr;
}

void InventoryPanel::Layout()
{
    // Dead slots (destroyed from outside) leave the row first.
    for (int32_t i = m_items != nullptr ? m_items->get_Count() - 1 : -1; i >= 0; --i)
        if (!Alive(m_items->get_Item(i)))
            m_items->RemoveAt(i);
    for (int32_t i = 0; m_items != nullptr && i < m_items->get_Count(); ++i)
    {
        DessertSlot* slot = m_items->get_Item(i);
        // With a spacing of 1.5 the slots stand at 0, 1.5 and 3; after the middle one is removed,
        // the third moves to 1.5.
        slot->get_transform()->set_localPosition(TE::Vector3{m_spacing * static_cast<float>(i), 0.0f, 0.0f});
    }
}

DessertSlot* InventoryPanel::SlotAt(TE::Vector3 world)
{
    for (int32_t i = 0; m_items != nullptr && i < m_items->get_Count(); ++i)
    {
        DessertSlot* slot = m_items->get_Item(i);
        if (!Alive(slot))
            continue;
        const TE::Vector3 at = slot->get_transform()->get_position();
        const float dx = world.x - at.x;
        const float dy = world.y - at.y;
        // Compared as squares, which needs no root; depth is ignored. The edge counts as a hit,
        // and the first slot in the list wins where two circles meet: with the default spacing of
        // 1.5 and radius of 0.75 on an unscaled panel, a point halfway between the first two takes
        // the first.
        if (dx * dx + dy * dy <= m_hitRadius * m_hitRadius)
            return slot;
    }
    return nullptr;
}

bool InventoryPanel::IsOutside(TE::Vector3 world)
{
    // Only the vertical distance counts, so a release beyond either end of the row is still
    // inside. With a band of 1, a point 0.9 above is inside and one 1.2 above is outside.
    return std::fabs(world.y - get_transform()->get_position().y) > m_bandHeight;
}

TE::Vector3 InventoryPanel::ToWorld(TE::Vector3 screen)
{
    TE::Camera* camera = Alive(m_camera) ? m_camera : TE::Camera::get_main();
    if (!Alive(camera))
        return screen;
    const float z = get_transform()->get_position().z;
    // ScreenToWorldPoint reads z as the distance in front of the camera: a panel at z 0 seen from
    // z -10 needs 10. This supposes a camera looking along the z axis.
    screen.z = z - camera->get_transform()->get_position().z;
    TE::Vector3 world = camera->ScreenToWorldPoint(screen);
    world.z = z;
    return world;
}

void InventoryPanel::Press(TE::Vector3 screen)
{
    DessertSlot* slot = SlotAt(ToWorld(screen));
    // A refused press leaves m_pressed null, which is how Update knows that the pointer took no
    // slot.
    if (slot == nullptr || (Alive(m_owner) && m_owner->IsBusy()))
        return;
    m_pressed = slot;
    slot->BeginDrag();
    if (Alive(m_owner))
        m_owner->StartWatching();
}

void InventoryPanel::Drag(TE::Vector3 screen)
{
    if (Alive(m_pressed))
        m_pressed->MoveDragCopy(ToWorld(screen));
}

void InventoryPanel::Release(TE::Vector3 screen)
{
    DessertSlot* slot = m_pressed;
    // Cleared before any return, so that a dead slot or owner cannot leave the panel stuck in a
    // drag.
    m_pressed = nullptr;
    if (!Alive(slot))
        return;
    const TE::Vector3 world = ToWorld(screen);
    slot->EndDrag();
    if (!Alive(m_owner))
        return;
    // Let go over the panel: the dessert stays in its slot. Out of it: the dessert is thrown from there.
    if (IsOutside(world))
        m_owner->SpawnThrownDessert(slot, world);
    else
        m_owner->StopWatching();
}

void InventoryPanel::Update()
{
    const int32_t touches = TE::Input::get_touchCount();
    if (touches > 0)
    {
        for (int32_t i = 0; i < touches; ++i)
        {
            const TE::Touch touch = TE::Input::GetTouch(i);
            const TE::Vector2 p = touch.get_position();
            const TE::Vector3 screen{p.x, p.y, 0.0f};
            const TE::TouchPhase phase = touch.get_phase();
            if (phase == TE::TouchPhase::Began && m_pressed == nullptr)
            {
                Press(screen);
                // Only a touch that took a slot is remembered; other fingers then fail the
                // comparison below and are ignored until the drag ends.
                if (m_pressed != nullptr)
                    m_fingerId = touch.get_fingerId();
            }
            else if (m_pressed != nullptr && touch.get_fingerId() == m_fingerId)
            {
                if (phase == TE::TouchPhase::Ended || phase == TE::TouchPhase::Canceled)
                    Release(screen);
                else
                    Drag(screen);
            }
        }
        // The mouse is not read in a frame with touches, so one gesture is not handled twice where
        // touches also drive the mouse.
        return;
    }
    const TE::Vector3 mouse = TE::Input::get_mousePosition();
    if (TE::Input::GetMouseButtonDown(0) && m_pressed == nullptr)
    {
        m_fingerId = -1;
        Press(mouse);
    }
    else if (m_pressed != nullptr && m_fingerId == -1)
    {
        // The second test also ends the drag when the button went up in a frame that did not reach
        // this branch.
        if (TE::Input::GetMouseButtonUp(0) || !TE::Input::GetMouseButton(0))
            Release(mouse);
        else
            Drag(mouse);
    }
}

void InventoryPanel::RegisterClass(rt::Image* image)
{
    using P = InventoryPanel;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "InventoryPanel",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_owner, Priv)
        .TORVO_RT_FIELD(P, m_items, Priv)
        .TORVO_RT_FIELD(P, m_spacing, Pub)
        .TORVO_RT_FIELD(P, m_itemScale, Pub)
        .TORVO_RT_FIELD(P, m_hitRadius, Pub)
        .TORVO_RT_FIELD(P, m_bandHeight, Pub)
        .TORVO_RT_FIELD(P, m_camera, Pub)
        .TORVO_RT_FIELD(P, m_pressed, Priv)
        .TORVO_RT_FIELD(P, m_fingerId, Priv)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Init)
        .TORVO_RT_METHOD(P, AddItem)
        .TORVO_RT_METHOD(P, RemoveItem)
        .TORVO_RT_METHOD(P, ResetAll)
        .TORVO_RT_METHOD(P, Update);
}

// --- the mouth ---

void MouthTrigger::OnTriggerEnter(TE::Collider* other)
{
    if (!Alive(other))
        return;
    // The collider may sit on a child of the dessert, so the object of its rigidbody is tried when
    // its own has no such component.
    ThrownDessert* dessert = other->get_gameObject()->GetComponent<ThrownDessert>();
    if (!Alive(dessert))
        if (TE::Rigidbody* body = other->get_attachedRigidbody(); Alive(body))
            dessert = body->get_gameObject()->GetComponent<ThrownDessert>();
    if (!Alive(dessert))
        return;
    // The dessert is eaten only while the character is free; a busy character leaves it be.
    if (Alive(dessert->m_manager) && !dessert->m_manager->IsBusy())
        ++m_eaten;
    // Called in either case: the busy test above governs the count alone.
    dessert->Eat();
}

void MouthTrigger::RegisterClass(rt::Image* image)
{
    using M = MouthTrigger;
    rt::ClassBuilder<M, TE::MonoBehaviour>(image, game::kGameNamespace, "MouthTrigger", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_eaten, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, OnTriggerEnter);
}
