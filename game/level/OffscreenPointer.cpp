/*
 * Draws a short line that points from the anchor camera toward a followed object outside the view.
 * Start finds both ends and prepares the line; Update then places the line just short of the point
 * where ClipToView lets the way to the object leave the view, and fades it by how far the object
 * lies beyond that point. Update does nothing unless the target, the anchor and the line are all
 * alive.
 */
#include "game/level/OffscreenPointer.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

void OffscreenPointer::Start()
{
    m_line = GetComponent<TE::LineRenderer>();
    if (!TE::Object::op_Implicit(m_line))
        m_line = get_gameObject()->AddComponent<TE::LineRenderer>();
    m_line->SetVertexCount(2);
    m_line->set_material(m_material);
    if (!TE::Object::op_Implicit(GameBehaviour::get_LevelController()))
        return;
    rt::Frame frame;
    if (TE::GameObject* followed = TE::GameObject::FindWithTag(rt::StringNew(kFollowedTag));
        TE::Object::op_Implicit(followed))
        m_target = followed->get_transform();
    TE::GameObject* anchor = TE::GameObject::FindWithTag(rt::StringNew(kAnchorTag));
    m_anchor = TE::Deref(anchor)->GetComponent<TE::Camera>();
}

Vector3 OffscreenPointer::ClipToView(Vector3 from, Vector3 to)
{
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (!TE::Object::op_Implicit(camera))
        return to;
    // This depth reaches the plane z = 0 for a camera looking along positive z: at z -10 it is 10,
    // so the corners lie in the plane in which Update works.
    const float depth = -camera->get_transform()->get_position().z;
    const Vector3 low = camera->ViewportToWorldPoint(Vector3{0.0f, 0.0f, depth});
    const Vector3 high = camera->ViewportToWorldPoint(Vector3{1.0f, 1.0f, depth});
    const float minX = std::min(low.x, high.x), maxX = std::max(low.x, high.x);
    const float minY = std::min(low.y, high.y), maxY = std::max(low.y, high.y);
    if (to.x >= minX && to.x <= maxX && to.y >= minY && to.y <= maxY)
        return to;
    // The part of the segment inside the view, by its parameters along each axis.
    const Vector3 d = to - from;
    // From (0, 0) to (32, 9) in a view reaching 16 and 9 units either side of the origin, x allows
    // -0.5 to 0.5 and y allows -1 to 1; leave becomes 0.5 and the result is (16, 4.5).
    float enter = 0.0f, leave = 1.0f;
    bool misses = false;
    for (const auto& [start, delta, lo, hi] :
         {std::tuple{from.x, d.x, minX, maxX}, std::tuple{from.y, d.y, minY, maxY}})
    {
        // Without movement along this axis there is nothing to divide by: the segment lies between
        // the bounds all along or misses the view.
        if (delta == 0.0f)
        {
            misses = misses || start < lo || start > hi;
            continue;
        }
        float a = (lo - start) / delta, b = (hi - start) / delta;
        // A negative delta meets the upper bound first, so the two are swapped to keep a as the
        // entry.
        if (a > b)
            std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    // A segment that never crosses the view gives the view's point nearest to its end instead.
    if (misses || enter > leave)
        return Vector3{std::clamp(to.x, minX, maxX), std::clamp(to.y, minY, maxY), 0.0f};
    return from + d * leave;
}

void OffscreenPointer::Update()
{
    if (!TE::Object::op_Implicit(m_target) || !TE::Object::op_Implicit(m_anchor) ||
        !TE::Object::op_Implicit(m_line))
        return;
    Vector3 a = m_anchor->get_transform()->get_position();
    Vector3 b = m_target->get_position();
    a.z = 0.0f;
    b.z = 0.0f;
    const Vector3 n = (b - a).get_normalized();
    const Vector3 from = a - n;
    const Vector3 to = b + n * 0.5f;
    const Vector3 c = ClipToView(from, to);
    const float d = (to - c).get_magnitude();
    // With c at (16, 0) and the target straight to the right, the line runs from x 14 to x 15.
    m_line->SetPosition(0, c - n * 2.0f);
    m_line->SetPosition(1, c - n);
    const float change = kFadeRate * TE::Time::get_deltaTime();
    // d is 0 while the end point is in view, because ClipToView then returns it unchanged. The
    // change is scaled by the frame time, so the fade's pace does not depend on the frame rate.
    m_alpha = std::clamp(d < kNearDistance ? m_alpha - change : m_alpha + change, 0.0f, 1.0f);
    const TE::Color white{1.0f, 1.0f, 1.0f, m_alpha};
    m_line->SetColors(white, white);
}

void OffscreenPointer::RegisterClass(rt::Image* image)
{
    using O = OffscreenPointer;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t Kept = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<O, GameBehaviour>(image, game::kGameNamespace, "OffscreenPointer",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(O, m_material, P)
        .TORVO_RT_FIELD(O, m_line, Kept)
        .TORVO_RT_FIELD(O, m_target, Kept)
        .TORVO_RT_FIELD(O, m_alpha, Kept)
        .TORVO_RT_FIELD(O, m_anchor, Kept)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, Start)
        .TORVO_RT_METHOD(O, Update)
        .TORVO_RT_METHOD(O, ClipToView, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
