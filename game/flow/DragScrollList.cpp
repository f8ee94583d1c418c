/*
 * Scrolls a list from pointer events and, while nobody drags, from Update. BeginDrag notes the
 * pointer's world height, each Drag moves the content by the change since then, and EndDrag or a
 * mouse release seen in Update hands control back to the springs and the glide. ScrollListButton
 * sits in front: it passes presses on at once but holds back drags until the pointer has moved too
 * far to count as a tap.
 */
#include "game/flow/DragScrollList.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/ScreenConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void DragScrollList::Ctor()
{
    m_top = 10.0f;
    m_bottom = -10.0f;
    m_width = 10.0f;
    m_topMargin = 0.0f;
    m_bottomMargin = 0.0f;
    m_springRate = 10.0f;
    m_contentHeight = 0.0f;
    m_dragging = false;
    m_velocity = 0.0f;
    MonoBehaviour::Ctor();
}

void DragScrollList::Start()
{
    m_camera = GameBehaviour::get_MainCamera();
    if (m_top < m_bottom)
        m_bottom = m_top;
}

void DragScrollList::OnInputEvent(int32_t phase, TE::Vector3 screenPosition)
{
    if (phase == 0)
        BeginDrag(screenPosition);
    else if (phase == 1)
        m_dragging = false;
    else if (phase == 5)
        Drag(screenPosition);
}

void DragScrollList::BeginDrag(TE::Vector3 screenPosition)
{
    // A second press during a drag would overwrite the reference height, and the content would
    // lose the movement since the last step.
    if (m_dragging)
        return;
    m_dragging = true;
    m_lastPointerY = TE::Deref(m_camera)->ScreenToWorldPoint(screenPosition).y;
}

void DragScrollList::Drag(TE::Vector3 screenPosition)
{
    if (!m_dragging)
        return;
    const float y = TE::Deref(m_camera)->ScreenToWorldPoint(screenPosition).y;
    MoveContent(TE::Vector3{0.0f, y - m_lastPointerY, 0.0f});
    // Overwritten at each step, so holding still before letting go leaves 0 and no glide. The
    // reference height moves on last because the lines above need the old one.
    m_velocity = y - m_lastPointerY;
    m_lastPointerY = y;
}

void DragScrollList::MoveContent(TE::Vector3 delta)
{
    TE::Transform* content = TE::Deref(m_content)->get_transform();
    content->set_localPosition(content->get_localPosition() + delta);
    if (m_extraItems == nullptr)
        return;
    // Extra items get the same shift as the content; one parented below the content would move
    // twice.
    for (int32_t i = 0; i < m_extraItems->Length(); ++i)
    {
        TE::Transform* item = TE::Deref((*m_extraItems)[i])->get_transform();
        item->set_localPosition(item->get_localPosition() + delta);
    }
}

void DragScrollList::Update()
{
    // No spring or glide acts during a drag, which is what lets the content be pulled past its
    // ends.
    if (m_dragging)
    {
        // A release off the list's items ends the drag here.
        if (!TE::Input::GetMouseButtonUp(0))
            return;
        m_dragging = false;
    }
    const float y = TE::Deref(m_content)->get_transform()->get_localPosition().y;
    // With top 10, bottom -10, no margins and a content height of 30, the content may rest
    // anywhere from y 10 to y 20.
    const float top = m_top - m_topMargin;
    const float low = m_topMargin + m_bottomMargin + m_contentHeight + m_bottom;
    const float dt = TE::Time::get_deltaTime();
    // The pull is proportional to the overshoot: 2 units out at rate 10 and a frame of 0.02 s
    // gives a move of 0.4, so it slows as it nears the limit.
    if (y < top)
        MoveContent(TE::Vector3{0.0f, dt * (top - y) * m_springRate, 0.0f});
    else if (y > low)
        MoveContent(TE::Vector3{0.0f, -dt * (y - low) * m_springRate, 0.0f});
    else if (!TE::Mathf::Approximately(m_velocity, 0.0f))
    {
        // The last drag step's difference glides on as a per-second speed.
        MoveContent(TE::Vector3{0.0f, dt * m_velocity, 0.0f});
        // The speed falls by 10 per second and is held at 0 so that it cannot change sign: at 0.02
        // s a frame, 0.3 goes to 0.1 and then to 0.
        const float step = dt * 10.0f;
        m_velocity =
            m_velocity > 0.0f ? std::fmax(m_velocity - step, 0.0f) : std::fmin(m_velocity + step, 0.0f);
    }
}

float DragScrollList::GetTopBound(float* topMargin)
{
    *topMargin = m_topMargin;
    return m_top - m_topMargin;
}

float DragScrollList::GetLowerExtent(float* bottomMargin, float* contentHeight)
{
    *bottomMargin = m_bottomMargin;
    *contentHeight = m_contentHeight;
    // Update's lower limit is this sum plus m_bottom, so a new margin has to go into both.
    return m_topMargin + m_bottomMargin + m_contentHeight;
}

void DragScrollList::OnDrawGizmos()
{
    const TE::Vector3 p = get_transform()->get_position();
    const float half = m_width * 0.5f;
    const TE::Vector3 topLeft{p.x - half, p.y + m_top, p.z}, topRight{p.x + half, p.y + m_top, p.z};
    const TE::Vector3 lowLeft{p.x - half, p.y + m_bottom, p.z}, lowRight{p.x + half, p.y + m_bottom, p.z};
    TE::Gizmos::set_color(TE::Color{1.0f, 1.0f, 1.0f, 1.0f});
    TE::Gizmos::DrawLine(lowLeft, topLeft);
    TE::Gizmos::DrawLine(lowRight, topRight);
    TE::Gizmos::DrawLine(topLeft, topRight);
    TE::Gizmos::DrawLine(lowLeft, lowRight);
}

void ScrollListButton::Ctor()
{
    m_tapTolerance = 0.2f;
    m_pressY = -1.0f;
    MonoBehaviour::Ctor();
}

void ScrollListButton::OnInputEvent(int32_t phase, TE::Vector3 screenPosition)
{
    if (phase == 0)
    {
        // The list takes its reference height now, so the first Drag past the tap band also makes
        // up the distance covered inside it.
        TE::Deref(m_list)->BeginDrag(screenPosition);
        m_pressY = screenPosition.y;
    }
    else if (phase == 5)
    {
        // Once the pointer left the tap band, every later hold drags.
        if (std::fabs(m_pressY - screenPosition.y) > m_tapTolerance)
        {
            // With -1 stored, a pointer at screen height 300 is 301 away, so coming back to the
            // press point neither stops the drag nor counts as a click on release.
            m_pressY = -1.0f;
            TE::Deref(m_list)->Drag(screenPosition);
        }
    }
    else if (phase == 1)
    {
        // The drag ends before the click message goes out, so a receiver finds the list already
        // released.
        TE::Deref(m_list)->EndDrag();
        if (std::fabs(m_pressY - screenPosition.y) <= m_tapTolerance)
            get_gameObject()->SendMessage(rt::StringNew(game::kScrollItemClickMessage),
                                          TE::SendMessageOptions::DontRequireReceiver);
    }
}

// Registers the button class as well as the list.
void DragScrollList::RegisterClass(rt::Image* image)
{
    using L = DragScrollList;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "DragScrollList",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_content, P)
        .TORVO_RT_FIELD(L, m_extraItems, P)
        .TORVO_RT_FIELD(L, m_top, P)
        .TORVO_RT_FIELD(L, m_bottom, P)
        .TORVO_RT_FIELD(L, m_width, P)
        .TORVO_RT_FIELD(L, m_topMargin, P)
        .TORVO_RT_FIELD(L, m_bottomMargin, P)
        .TORVO_RT_FIELD(L, m_springRate, P)
        .TORVO_RT_FIELD(L, m_contentHeight, P)
        .TORVO_RT_FIELD(L, m_camera, P)
        .TORVO_RT_FIELD(L, m_dragging, P)
        .TORVO_RT_FIELD(L, m_lastPointerY, P)
        .TORVO_RT_FIELD(L, m_velocity, P)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, Update)
        .TORVO_RT_METHOD(L, OnInputEvent)
        .TORVO_RT_METHOD(L, BeginDrag)
        .TORVO_RT_METHOD(L, Drag)
        .TORVO_RT_METHOD(L, EndDrag)
        .TORVO_RT_METHOD(L, MoveContent)
        .TORVO_RT_METHOD(L, AddContentHeight)
        .TORVO_RT_METHOD(L, SetBottomMargin)
        .TORVO_RT_METHOD(L, GetBottom)
        .TORVO_RT_METHOD(L, OnDrawGizmos);
    using B = ScrollListButton;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "ScrollListButton",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_tapTolerance, P)
        .TORVO_RT_FIELD(B, m_pressY, P)
        .TORVO_RT_FIELD(B, m_list, P)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, SetScrollList)
        .TORVO_RT_METHOD(B, OnInputEvent);
}
