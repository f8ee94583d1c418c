/*
 * Turns HUD press and move events into a target position, which Update approaches a little each
 * frame while holding the panel inside its bounds. Input writes m_target and leaves the transform
 * alone, and m_velocity carries the motion from one frame to the next. Bounds and offsets are
 * measured from the position Start records, so Start has to run before either is set. An axis mode
 * other than kHorizontal or kVertical leaves the panel free and unclamped.
 */
#include "game/ui/screens/DragScrollPanel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameConstants.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void DragScrollPanel::Ctor()
{
    HudElement::Ctor();
    m_snapPoints = rt::NewList<TE::Vector3>();
    m_tuningA = 1.5f;
    m_tuningB = 2.0f;
}

void DragScrollPanel::Start()
{
    TE::GameObject* holder = TE::GameObject::Find(rt::StringNew(kCameraObjectName));
    m_camera = TE::Object::op_Implicit(holder) ? holder->GetComponent<TE::Camera>() : nullptr;
    const TE::Vector3 local = get_transform()->get_localPosition();
    // The bounds begin as a single point, so a panel with an axis stays put along it until they
    // are widened; a length set before this would be overwritten.
    m_startPosition = m_minimum = m_maximum = m_target = local;
}

TE::Vector3 DragScrollPanel::ScreenToPanelPoint(TE::Vector3 screenPoint)
{
    const TE::Matrix4x4 m = get_transform()->get_localToWorldMatrix();
    const TE::Vector3 local = get_transform()->get_localPosition();
    const float depth = (m * TE::Vector4{local.x, local.y, local.z, 0.0f}).z;
    const TE::Vector3 w = TE::Deref(m_camera)->ScreenToWorldPoint(screenPoint);
    // The zero fourth component applies the matrix's rotation and scale without its translation,
    // which is enough for a drag, as that uses the difference of two such points.
    const TE::Vector4 r = m * TE::Vector4{w.x, w.y, depth, 0.0f};
    return TE::Vector3{r.x, r.y, r.z};
}

// Swaps the cross-axis coordinate for the panel's current one, so motion runs along the axis
// alone; z comes from v in every mode.
TE::Vector3 DragScrollPanel::ApplyAxis(TE::Vector3 v)
{
    const TE::Vector3 local = get_transform()->get_localPosition();
    if (m_axisMode == kVertical)
        return TE::Vector3{local.x, v.y, v.z};
    if (m_axisMode == kHorizontal)
        return TE::Vector3{v.x, local.y, v.z};
    return v;
}

// Limits the coordinate along the axis, then pins the other one. Should the minimum exceed the
// maximum, the minimum wins because it is applied last.
TE::Vector3 DragScrollPanel::ClampToBounds(TE::Vector3 v)
{
    if (m_axisMode == kVertical)
        v.y = std::max(m_minimum.y, std::min(v.y, m_maximum.y));
    else if (m_axisMode == kHorizontal)
        v.x = std::max(m_minimum.x, std::min(v.x, m_maximum.x));
    return ApplyAxis(v);
}

void DragScrollPanel::OnInputBody(int32_t kind, rt::Object* data)
{
    // A payload of another type gives null, and the event is then handled at the zero point.
    auto* event = rt::As<WidgetInputEvent>(data);
    OnPanelInput(kind, event != nullptr ? event->position : TE::Vector3{0.0f, 0.0f, 0.0f});
}

void DragScrollPanel::OnPanelInput(int32_t kind, TE::Vector3 screenPoint)
{
    const TE::Vector3 local = get_transform()->get_localPosition();
    switch (kind)
    {
    case 0:
        m_velocity = TE::Vector3{0.0f, 0.0f, 0.0f};
        m_dragging = true;
        // Keeps the gap between finger and panel so that the panel does not jump on a press: with
        // local y 100 and a press at y 30 the offset is 70, and a move to y 50 sets the target to
        // 120.
        m_grabOffset = ApplyAxis(local - ScreenToPanelPoint(screenPoint));
        break;
    case 1:
        m_dragging = false;
        m_grabOffset = ClampToBounds(local);
        break;
    case 5:
        if (m_dragging)
            m_target = ApplyAxis(ScreenToPanelPoint(screenPoint)) + m_grabOffset;
        break;
    default:
        break;
    }
}

void DragScrollPanel::Update()
{
    TE::Transform* t = get_transform();
    // The smoothing time follows the frame time: 0.02 s per frame gives 0.07 s. The infinite limit
    // leaves the speed uncapped.
    const TE::Vector3 next =
        TE::Vector3::SmoothDamp(t->get_localPosition(), m_target, &m_velocity, TE::Time::get_smoothDeltaTime() * 3.5f,
                                std::numeric_limits<float>::infinity(), TE::Time::get_deltaTime());
    // The clamp acts on the position, not on m_target, so a target dragged past an edge holds the
    // panel there until the target comes back inside.
    t->set_localPosition(ClampToBounds(next));
}

TE::Vector3 DragScrollPanel::SnapToNearest(TE::Vector3 point)
{
    const int32_t count = m_snapPoints->get_Count();
    if (count == 0)
        return point;
    TE::Vector3 best{0.0f, 0.0f, 0.0f};
    float bound = m_snapPoints->get_Item(count - 1).y;
    for (int32_t i = 0; i < count; ++i)
    {
        const TE::Vector3 p = m_snapPoints->get_Item(i);
        const float distance = std::fabs(point.y - p.y);
        // The strict comparison keeps the earlier of two equally near points. With points at y
        // 100, 200 and 300 and a query at 180, the distances 80, 20 and 120 pick 200.
        if (distance < bound)
        {
            best = p;
            bound = distance;
        }
    }
    return ClampToBounds(best);
}

void DragScrollPanel::ResetPosition()
{
    get_transform()->set_localPosition(m_startPosition);
    // Closes the bounds on the start, so after a disable they must be set again before the panel
    // can scroll.
    m_minimum = m_maximum = m_startPosition;
    m_target = TE::Vector3{0.0f, 0.0f, 0.0f};
}

void DragScrollPanel::set_ScrollLength(float length)
{
    m_scrollLength = length;
    // Measuring from the start each time keeps repeated calls from adding up. With the start at 0,
    // a length of 200 allows y from 0 to 200, or x from -200 to 0.
    m_minimum = m_maximum = m_startPosition;
    if (m_axisMode == kVertical)
        m_maximum.y += length;
    else if (m_axisMode == kHorizontal)
        m_minimum.x -= length;
}

void DragScrollPanel::SetContentOffset(TE::Vector3 offset)
{
    m_velocity = TE::Vector3{0.0f, 0.0f, 0.0f};
    m_target = m_startPosition + offset;
    get_transform()->set_localPosition(ClampToBounds(m_target));
}

void DragScrollPanel::Reset()
{
    // Goes first because it closes the bounds that the length then opens.
    ResetPosition();
    set_ScrollLength(m_minimumLength);
}

void DragScrollPanel::RegisterClass(rt::Image* image)
{
    using D = DragScrollPanel;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<D, HudElement>(image, game::kGameNamespace, "DragScrollPanel",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_grabOffset, P)
        .TORVO_RT_FIELD(D, m_velocity, P)
        .TORVO_RT_FIELD(D, m_startPosition, P)
        .TORVO_RT_FIELD(D, m_target, P)
        .TORVO_RT_FIELD(D, m_dragging, P)
        .TORVO_RT_FIELD(D, m_camera, P)
        .TORVO_RT_FIELD(D, m_snapPoints, P)
        .TORVO_RT_FIELD(D, m_axisMode, F)
        .TORVO_RT_FIELD(D, m_tuningA, F)
        .TORVO_RT_FIELD(D, m_tuningB, F)
        .TORVO_RT_FIELD(D, m_minimum, F)
        .TORVO_RT_FIELD(D, m_maximum, F)
        .TORVO_RT_FIELD(D, m_minimumLength, F)
        .TORVO_RT_FIELD(D, m_scrollLength, P)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Start)
        .TORVO_RT_METHOD(D, Update)
        .TORVO_RT_METHOD(D, OnDisable)
        .method<&D::OnInputBody>("OnInput", V)
        .TORVO_RT_METHOD(D, OnPanelInput)
        .TORVO_RT_METHOD(D, AddSnapPoint)
        .TORVO_RT_METHOD(D, SnapToNearest)
        .TORVO_RT_METHOD(D, ResetPosition)
        .TORVO_RT_METHOD(D, ScreenToPanelPoint)
        .TORVO_RT_METHOD(D, ApplyAxis)
        .TORVO_RT_METHOD(D, ClampToBounds)
        .TORVO_RT_METHOD(D, SetBounds)
        .TORVO_RT_METHOD(D, get_Direction)
        .TORVO_RT_METHOD(D, get_MinimumLength)
        .TORVO_RT_METHOD(D, get_ScrollLength)
        .TORVO_RT_METHOD(D, set_ScrollLength)
        .TORVO_RT_METHOD(D, SetContentOffset)
        .TORVO_RT_METHOD(D, Reset);
}
