/*
 * Turns press, held and click events into either a selection or a take of the button's data, and
 * reports the outcome to the owning grid listener. A press records where it began and clears the
 * drag flag, held events are measured against that point and may set the flag, and the click reads
 * both flags to choose between selecting and releasing. The events therefore have to arrive in
 * that order for a take to be recognised. The registration functions bind the Body methods under
 * the plain virtual names.
 */
#include "game/ui/ItemButton.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "game/core/GameConstants.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void ItemButton::Ctor()
{
    HudWidget::Ctor();
    m_scale = 1.0f;
}

void ItemButton::OnInputBody(int32_t type, rt::Object* data)
{
    auto* event = rt::As<WidgetInputEvent>(data);
    // When the cast gives null, the position falls back to zero instead of being read through a
    // null pointer.
    const TE::Vector3 position = event != nullptr ? event->position : TE::Vector3{};
    // An owner that fails the engine's object test counts as none; the calls below check this
    // local, not the field.
    ItemGridListener* owner = TE::Object::op_Implicit(m_owner) ? m_owner : nullptr;
    switch (type)
    {
    case InputLockRegistry::kEventPress:
        m_pressed = true;
        m_dragged = false;
        m_pressPosition = position;
        if (owner != nullptr)
            owner->OnPress(false);
        break;
    case InputLockRegistry::kEventHeld:
    {
        const float dx = position.x - m_pressPosition.x, dy = position.y - m_pressPosition.y;
        // A take happens at most once per press, since m_dragged closes this branch until the next
        // press. On a screen 1080 pixels high the distance is 27 pixels, so a move of (18, 24),
        // length 30, is far enough. An owner that is already dragging, or that claims this
        // direction as a scroll, prevents the take; without an owner the distance alone decides.
        if (m_pressed && !m_dragged && std::hypot(dx, dy) > TakeDistance() &&
            (owner == nullptr || (!owner->get_IsDragging() && !owner->ScrollsWith(dx, dy))))
        {
            // Set even without an owner, so that the click ending this press does not select the
            // button.
            m_dragged = true;
            if (owner != nullptr)
                owner->OnItemTaken(this, m_data);
        }
        break;
    }
    case InputLockRegistry::kEventClick:
        // A press that the owner turned into scrolling ends in neither branch: it is not a
        // selection, and nothing was taken that could be released.
        if (m_pressed && !m_dragged && (owner == nullptr || !owner->get_IsDragging()))
        {
            Select();
            if (owner != nullptr)
                owner->OnItemSelected(this, m_data);
        }
        else if (m_dragged && owner != nullptr)
            owner->OnItemReleased(this, m_data);
        m_pressed = false;
        break;
    default:
        break;
    }
}

// The height is read on each call, so a changed resolution takes effect at once.
float ItemButton::TakeDistance()
{
    return kTakeShare * static_cast<float>(TE::Screen::get_height());
}

void HudWidget::RegisterClass(rt::Image* image)
{
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<HudWidget, HudElement>(image, game::kGameNamespace, "HudWidget", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(HudWidget, m_selected, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&HudWidget::Ctor>()
        .method<&HudWidget::DeselectBody>("Deselect", V)
        .TORVO_RT_METHOD(HudWidget, get_IsSelected);
}

void ItemButton::RegisterClass(rt::Image* image)
{
    using B = ItemButton;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // Press state and references are run-time data and stay out of serialization; m_scale is the
    // one field registered without this mask.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<B, HudWidget>(image, game::kGameNamespace, "ItemButton", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_data, H)
        .TORVO_RT_FIELD(B, m_icon, H)
        .TORVO_RT_FIELD(B, m_previewObject, H)
        .TORVO_RT_FIELD(B, m_scale, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_owner, H)
        .TORVO_RT_FIELD(B, m_pressPosition, H)
        .TORVO_RT_FIELD(B, m_pressed, H)
        .TORVO_RT_FIELD(B, m_dragged, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, get_Data)
        .TORVO_RT_METHOD(B, SetOwner)
        .TORVO_RT_METHOD(B, Select)
        .method<&B::OnInputBody>("OnInput", V);
}

// The registered defaults do nothing or return false, so a listener overrides just what it needs.
// With the defaults kept, no drag counts as a scroll and a long enough one becomes a take.
void ItemGridListener::RegisterClass(rt::Image* image)
{
    using L = ItemGridListener;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "ItemGridListener",
                                           rt::TypeAttr::Public)
        .constructor<&L::Ctor>()
        .method<&L::OnItemSelectedBody>("OnItemSelected", V)
        .method<&L::OnItemTakenBody>("OnItemTaken", V)
        .method<&L::OnItemReleasedBody>("OnItemReleased", V)
        .method<&L::OnItemDroppedBody>("OnItemDropped", V)
        .method<&L::OnPressBody>("OnPress", V)
        .method<&L::IsDraggingBody>("get_IsDragging", V)
        .method<&L::ScrollsWithBody>("ScrollsWith", V);
}
