/*
 * Scrolls a content transform vertically between two limits, following a finger and then coasting
 * after the release. DragScrollTouch receives a row's input events, turns the pointer into a
 * height through PointerHeight, and drives BeginDrag, DragTo and EndDrag on the area it shares
 * with the other rows. Update runs Step, which either counts how long a drag has gone without a
 * move or carries the coast on. Dragging and coasting both move the content through
 * SetContentOffset, so the same clamp and the same notification apply to both. DragTo leaves the
 * speed in m_velocity, and Step takes it over once the drag has ended.
 */
#include "game/ui/menus/DragScrollArea.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/ApiEnums.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void DragScrollArea::Ctor()
{
    MonoBehaviour::Ctor();
    // With 10, a coasting step takes away a tenth of the speed: 5 becomes 4.5, then 4.05.
    m_damping = 10.0f;
}

TE::Transform* DragScrollArea::Content()
{
    return TE::Object::op_Implicit(m_content) ? m_content : get_transform();
}

float DragScrollArea::get_MaximumOffset()
{
    // With an upper limit of 0 and a lower limit of -10, a length of 25 gives 15, but a length of
    // 4 gives -6 and the upper limit wins. Short content therefore stays put, and the range handed
    // to std::clamp is never reversed, which would be undefined.
    return std::max(m_upperLimit, m_lowerLimit + m_contentLength);
}

float DragScrollArea::ClampOffset(float height)
{
    // NaN fails both comparisons of a clamp and would end up in the transform's position.
    if (std::isnan(height))
        return m_upperLimit;
    return std::clamp(height, m_upperLimit, get_MaximumOffset());
}

float DragScrollArea::get_ContentOffset()
{
    return Content()->get_localPosition().y;
}

void DragScrollArea::SetContentOffset(float height)
{
    TE::Transform* content = Content();
    TE::Vector3 p = content->get_localPosition();
    p.y = ClampOffset(height);
    content->set_localPosition(p);
    // Handlers run even when the clamp left the content where it was. A handler that calls
    // SetContentOffset itself would trigger this event again.
    if (m_onScrolled != nullptr)
        m_onScrolled->Invoke();
}

void DragScrollArea::add_Scrolled(GameAction* handler)
{
    rt::EventAdd(m_onScrolled, handler);
}

void DragScrollArea::remove_Scrolled(GameAction* handler)
{
    rt::EventRemove(m_onScrolled, handler);
}

void DragScrollArea::BeginDrag(float height)
{
    m_dragging = true;
    // A new press stops a coast that is still running.
    m_velocity = 0.0f;
    m_grabHeight = height;
    m_updatesWithoutDrag = 0;
}

void DragScrollArea::DragTo(float height, float deltaTime)
{
    if (!m_dragging || std::isnan(height))
        return;
    // Moves are relative: grabbed at 3.0 and now at 3.4, content at 1.0 goes to 1.4. The grab
    // height advances even when the content is held at an end, so it follows at once when the
    // finger turns back.
    const float delta = height - m_grabHeight;
    m_grabHeight = height;
    m_updatesWithoutDrag = 0;
    const float before = get_ContentOffset();
    SetContentOffset(before + delta);
    // The speed the content moved at, for the coast after the release.
    const float moved = get_ContentOffset() - before;
    // Taken from the clamped movement, not the finger's: 0.4 in 0.1 seconds gives 4, while pushing
    // against an end gives 0 and so no coast.
    m_velocity = deltaTime > 0.0f ? moved / deltaTime : 0.0f;
}

void DragScrollArea::EndDrag()
{
    // The velocity is left alone, because Step coasts with it from the next update.
    m_dragging = false;
}

void DragScrollArea::Step(float deltaTime)
{
    if (m_dragging)
    {
        // DragTo resets the count, so ten updates in a row may pass without a move and the
        // eleventh ends the drag.
        if (++m_updatesWithoutDrag > kDragUpdates)
            EndDrag();
        return;
    }
    // Written as a negated comparison so that a NaN time step also stops the coast.
    if (std::fabs(m_velocity) < kStopSpeed || !(deltaTime > 0.0f))
    {
        m_velocity = 0.0f;
        return;
    }
    // A clamped move leaves the offset exactly equal, which marks the end of the range. A damping
    // of 1 or less would cancel or reverse the speed in one step, so it stops the coast instead.
    const float before = get_ContentOffset();
    SetContentOffset(before + m_velocity * deltaTime);
    // At either end the coast stops.
    if (get_ContentOffset() == before)
        m_velocity = 0.0f;
    else if (m_damping > 1.0f)
        m_velocity -= m_velocity / m_damping;
    else
        m_velocity = 0.0f;
}

void DragScrollArea::Update()
{
    // Unscaled time keeps the list moving while the game's time scale is zero.
    Step(TE::Time::get_unscaledDeltaTime());
}

float DragScrollArea::PointerHeight(TE::Vector3 screenPoint)
{
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    // NaN stands for "no height"; OnTouchAt and DragTo both ignore it.
    if (!TE::Object::op_Implicit(camera))
        return std::nanf("");
    // At the content's depth, so a perspective view moves the list as far as the finger.
    screenPoint.z = camera->WorldToScreenPoint(Content()->get_position()).z;
    // The offset is a local position, so the height must be in the parent's space: under a parent
    // scaled by 2, a world move of 1 is 0.5 here. Without a parent, world and local heights are
    // the same.
    const TE::Vector3 world = camera->ScreenToWorldPoint(screenPoint);
    TE::Transform* parent = Content()->get_parent();
    return TE::Object::op_Implicit(parent) ? parent->InverseTransformPoint(world).y : world.y;
}

void DragScrollTouch::OnInputBody(int32_t kind, rt::Object* data)
{
    if (!TE::Object::op_Implicit(m_scrollArea))
        return;
    auto* event = rt::As<WidgetInputEvent>(data);
    if (event == nullptr)
        return;
    OnTouchAt(kind, m_scrollArea->PointerHeight(event->position), TE::Time::get_unscaledDeltaTime());
}

void DragScrollTouch::OnTouchAt(int32_t kind, float height, float deltaTime)
{
    if (!TE::Object::op_Implicit(m_scrollArea) || std::isnan(height))
        return;
    switch (kind)
    {
    case InputLockRegistry::kEventPress:
        m_pressed = true;
        m_pressHeight = height;
        m_travel = 0.0f;
        m_scrollArea->BeginDrag(height);
        break;
    case InputLockRegistry::kEventHeld:
        if (!m_pressed)
            return;
        // Keeps the farthest distance, not the last one: a finger that goes 0.5 away and comes
        // back still counts as a drag, not a tap.
        m_travel = std::max(m_travel, std::fabs(height - m_pressHeight));
        m_scrollArea->DragTo(height, deltaTime);
        break;
    case InputLockRegistry::kEventClick:
        // A release whose press did not start on this row is ignored.
        if (!m_pressed)
            return;
        m_pressed = false;
        // The drag ends before the row hears of its tap, so a handler finds the area no longer
        // dragging.
        m_scrollArea->EndDrag();
        // A press that hardly moved is a tap on the row.
        if (m_travel < kTapTravel)
            get_gameObject()->SendMessage(rt::StringNew(kPressMessage), nullptr,
                                          TE::SendMessageOptions::DontRequireReceiver);
        break;
    default:
        break;
    }
}

void DragScrollArea::RegisterClass(rt::Image* image)
{
    using A = DragScrollArea;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, game::kGameNamespace, "DragScrollArea",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_content, F)
        .TORVO_RT_FIELD(A, m_upperLimit, F)
        .TORVO_RT_FIELD(A, m_lowerLimit, F)
        .TORVO_RT_FIELD(A, m_contentLength, F)
        .TORVO_RT_FIELD(A, m_damping, F)
        .TORVO_RT_FIELD(A, m_velocity, P)
        .TORVO_RT_FIELD(A, m_dragging, P)
        .TORVO_RT_FIELD(A, m_grabHeight, P)
        .TORVO_RT_FIELD(A, m_updatesWithoutDrag, P)
        .TORVO_RT_FIELD(A, m_onScrolled, P)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, Update)
        .TORVO_RT_METHOD(A, get_ContentLength)
        .TORVO_RT_METHOD(A, AddContentLength)
        .TORVO_RT_METHOD(A, RemoveContentLength)
        .TORVO_RT_METHOD(A, get_UpperLimit)
        .TORVO_RT_METHOD(A, get_LowerLimit)
        .TORVO_RT_METHOD(A, SetContentOffset)
        .TORVO_RT_METHOD(A, get_ContentOffset);
    // Registers the touch component too, so one call covers both classes.
    DragScrollTouch::RegisterClass(image);
}

void DragScrollTouch::RegisterClass(rt::Image* image)
{
    using T = DragScrollTouch;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<T, HudElement>(image, game::kGameNamespace, "DragScrollTouch",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_scrollArea, F)
        .TORVO_RT_FIELD(T, m_pressed, P)
        .TORVO_RT_FIELD(T, m_pressHeight, P)
        .TORVO_RT_FIELD(T, m_travel, P)
        .constructor<&T::Ctor>()
        .method<&T::OnInputBody>("OnInput", V)
        .TORVO_RT_METHOD(T, get_ScrollArea)
        .TORVO_RT_METHOD(T, set_ScrollArea);
}
