/*
 * Places HUD objects and a camera's picture from the screen size in pixels and the orthographic
 * view in world units. ScreenEdgeAnchor remembers the size and zoom it last used and lays out
 * again when they differ, while ScreenStripAnchor recomputes in each late update.
 * CameraScissorRect works on its camera instead, rebuilding the projection in each update. Place,
 * EdgeX, StripX and Clip hold the arithmetic and touch no engine state.
 */
#include "game/ui/level/HudScreenFit.h"

#include <algorithm>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

bool ScreenEdgeAnchor::IsScreenNarrowerThan(float width, float height)
{
    const float aspect = static_cast<float>(TE::Screen::get_width()) / static_cast<float>(TE::Screen::get_height());
    // The 0.01 margin keeps a screen of nearly the asked shape from counting as narrower: for 4 by
    // 3 the limit is about 1.323, so 1024x768 is not narrower and 1000x768 (1.302) is.
    return aspect < width / height - 0.01f;
}

float ScreenEdgeAnchor::EdgeX(int32_t edge, float offset, float screenWidth, float screenHeight,
                              float cameraX, float halfView)
{
    const float half = screenWidth / 2.0f;
    const float inset = screenHeight / kReferenceHeight * offset;
    // f is a share of half the screen width, -1 at the left edge and 1 at the right. On 1024x768
    // with a half view of 10 and the camera at 0, a left offset of 51.2 gives f = -0.9 and x =
    // -12. On the right the offset is added, so -51.2 moves inward, to x = 12.
    const float f = edge == 0 ? (inset - half) / half : (half + inset) / half;
    return cameraX + screenWidth * halfView / screenHeight * f;
}

TE::Vector2 ScreenEdgeAnchor::Place(const Placement& p, const View& v, TE::Vector2 at)
{
    if (v.screenWidth <= 0.0f || v.screenHeight <= 0.0f)
        return at;
    if (p.edge == 0 || p.edge == 1)
    {
        const float x = EdgeX(p.edge, p.offset, v.screenWidth, v.screenHeight, v.cameraX, v.halfHeight);
        at.x = p.edge == 0 ? x + p.halfWidth : x - p.halfWidth;
    }
    if (p.verticalEdge == 1 || p.verticalEdge == 2)
    {
        // A reference pixel is the same share of the view's height as of the screen's.
        const float inset = p.verticalOffset * 2.0f * v.halfHeight / kReferenceHeight + p.halfHeight;
        // A positive offset moves inward at both edges. With a half view of 10, an offset of 76.8
        // is 2 units; a half height of 1 makes the inset 3, so y is -7 at the bottom and 7 at the
        // top for a camera at 0.
        at.y = p.verticalEdge == 1 ? v.cameraY - v.halfHeight + inset : v.cameraY + v.halfHeight - inset;
    }
    return at;
}

namespace
{
// The object's half extents in world units: its collider's bounds, else its renderer's, else none.
TE::Vector3 HalfExtents(TE::Component* self)
{
    // Only the extents are used, not the bounds' centre, so the object's origin is taken as its
    // middle.
    if (TE::Collider* collider = self->GetComponent<TE::Collider>(); TE::Object::op_Implicit(collider))
        return collider->get_bounds().get_extents();
    if (TE::Renderer* renderer = self->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
        return renderer->get_bounds().get_extents();
    return TE::Vector3{0.0f, 0.0f, 0.0f};
}
} // namespace

void ScreenEdgeAnchor::Layout()
{
    rt::Frame frame;
    const int32_t width = TE::Screen::get_width();
    const int32_t height = TE::Screen::get_height();
    if (width > 0 && height > 0)
    {
        m_screenWidth = width;
        m_screenHeight = height;
    }
    const bool horizontal = m_edge == 0 || m_edge == 1;
    const bool vertical = m_verticalEdge == 1 || m_verticalEdge == 2;
    if ((!horizontal && !vertical) || m_screenWidth <= 0 || m_screenHeight <= 0)
        return;
    View view{static_cast<float>(m_screenWidth), static_cast<float>(m_screenHeight), kDefaultHalfView, 0.0f,
              0.0f};
    if (TE::GameObject* camera = game::FindTagged(game::kMainCameraTag); TE::Object::op_Implicit(camera))
    {
        const TE::Vector3 eye = camera->get_transform()->get_position();
        view.cameraX = eye.x;
        view.cameraY = eye.y;
        m_camera = camera->GetComponent<TE::Camera>();
        if (TE::Object::op_Implicit(m_camera) && m_camera->get_orthographic())
            view.halfHeight = m_camera->get_orthographicSize();
    }
    m_halfView = view.halfHeight;
    TE::Transform* self = get_transform();
    TE::Vector3 at = self->get_position();
    const TE::Vector3 half =
        m_fitBounds ? HalfExtents(this) : TE::Vector3{m_halfExtents.x, m_halfExtents.y, 0.0f};
    const TE::Vector2 placed =
        Place(Placement{m_edge, m_offset, m_verticalEdge, m_verticalOffset, half.x, half.y}, view,
              TE::Vector2{at.x, at.y});
    if (placed.x == at.x && placed.y == at.y)
        return;
    at.x = placed.x;
    at.y = placed.y;
    self->set_position(at);
}

float ScreenStripAnchor::StripX(float offset, float screenWidth, float screenHeight, float ortho, float cameraX)
{
    // With a half view of 10, a screen 768 pixels high spans 20 units. On 1024x768 an offset of
    // 128 lies 384 pixels left of the centre, so x is the camera's minus 10.
    const float unitsPerPixel = 2.0f * ortho / screenHeight;
    return cameraX + (screenHeight / kReferenceHeight * offset - screenWidth * 0.5f) * unitsPerPixel;
}

void ScreenStripAnchor::Layout()
{
    rt::Frame frame;
    TE::Transform* self = get_transform();
    // The original scale is read once, before the first scaling below. Reading it again, even
    // after a re-enable, would take an already scaled value and compound the factor.
    if (!m_started)
    {
        m_started = true;
        m_baseScale = self->get_localScale();
    }
    const int32_t width = TE::Screen::get_width();
    const int32_t height = TE::Screen::get_height();
    TE::Camera* camera = TE::Camera::get_main();
    if (width <= 0 || height <= 0 || !TE::Object::op_Implicit(camera) || !camera->get_orthographic())
        return;
    const float ortho = camera->get_orthographicSize();
    const TE::Vector3 eye = camera->get_transform()->get_position();
    TE::Vector3 at = self->get_position();
    at.x = StripX(m_offset, static_cast<float>(width), static_cast<float>(height), ortho, eye.x);
    at.y = eye.y;
    self->set_position(at);
    // A half view of 5 halves the scale, so the panel covers the same share of the screen as at
    // 10.
    self->set_localScale(m_baseScale * (ortho / kReferenceHalfHeight));
}

void ScreenEdgeAnchor::Update()
{
    // A screen of another size, or a view another component fitted to it after this layout.
    if (TE::Screen::get_width() != m_screenWidth || TE::Screen::get_height() != m_screenHeight ||
        (TE::Object::op_Implicit(m_camera) && m_camera->get_orthographic() &&
         m_camera->get_orthographicSize() != m_halfView))
        Layout();
}

void ScreenEdgeAnchor::LateUpdate()
{
    // After the camera's view was fitted for the frame and the object took its size.
    if (m_fitBounds)
        Layout();
}

void ScreenEdgeAnchor::OnEditorRefresh()
{
    if (TE::Application::get_isPlaying())
        return;
    const float x = get_transform()->get_position().x;
    // Inverts EdgeX for a 1024x768 screen, a half view of 10 and a camera at x 0: an object at -12
    // gives a left offset of 51.2.
    if (m_edge == 0)
        m_offset = x / kReferenceHalfWidth * 512.0f + 512.0f;
    else if (m_edge == 1)
        m_offset = x / kReferenceHalfWidth * 512.0f - 512.0f;
}

void CameraScissorRect::Ctor()
{
    MonoBehaviour::Ctor();
    // Covers the whole viewport until SetRect is called; a zero rectangle would have no area and
    // Apply would skip it.
    m_rect = TE::Rect{0.0f, 0.0f, 1.0f, 1.0f};
}

TE::Rect CameraScissorRect::Clip(TE::Rect r)
{
    if (r.x < 0.0f)
    {
        // The part cut off must leave the width before x is reset: x -0.25 with width 0.5 becomes
        // x 0 with width 0.25.
        r.width += r.x;
        r.x = 0.0f;
    }
    if (r.y < 0.0f)
    {
        r.height += r.y;
        r.y = 0.0f;
    }
    // A rectangle beyond the right edge ends with a negative width (x 1.2 gives at most -0.2),
    // which Apply rejects.
    r.width = std::min(1.0f - r.x, r.width);
    r.height = std::min(1.0f - r.y, r.height);
    return r;
}

void CameraScissorRect::Apply(TE::Camera* camera, TE::Rect rect)
{
    if (!TE::Object::op_Implicit(camera))
        return;
    const TE::Rect r = Clip(rect);
    // Nothing of the screen left: the scaling below would divide by zero or mirror the view.
    if (r.width <= 0.0f || r.height <= 0.0f)
        return;
    // The projection is read for the full viewport after a reset; otherwise the matrix set by the
    // last call would be scaled again.
    camera->set_rect(TE::Rect{0.0f, 0.0f, 1.0f, 1.0f});
    camera->ResetProjectionMatrix();
    const TE::Matrix4x4 projection = camera->get_projectionMatrix();
    camera->set_rect(r);
    TE::Matrix4x4 m1 = TE::Matrix4x4::get_identity();
    m1.e00 = 1.0f / r.width;
    m1.e11 = 1.0f / r.height;
    m1.e03 = 1.0f / r.width - 1.0f;
    m1.e13 = 1.0f / r.height - 1.0f;
    TE::Matrix4x4 m2 = TE::Matrix4x4::get_identity();
    m2.e03 = -2.0f * r.x / r.width;
    m2.e13 = -2.0f * r.y / r.height;
    // Applied right to left: projection, scale, then shift. For the right half of the screen (x
    // 0.5, width 0.5) m1 maps a horizontal coordinate c to 2c + 1 and m2 subtracts 2, so the
    // screen's centre, 0, lands on the rectangle's left edge, -1, and 1 stays 1.
    camera->set_projectionMatrix(m2 * m1 * projection);
}

void CameraScissorRect::Update()
{
    rt::Frame frame;
    // SetRect just stores the rectangle; it takes effect here, on the next update.
    Apply(GetComponent<TE::Camera>(), m_rect);
}

void ScreenEdgeAnchor::RegisterClass(rt::Image* image)
{
    using A = ScreenEdgeAnchor;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, game::kGameNamespace, "ScreenEdgeAnchor",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_edge, Stored)
        .TORVO_RT_FIELD(A, m_offset, Stored)
        .TORVO_RT_FIELD(A, m_screenWidth, P)
        .TORVO_RT_FIELD(A, m_screenHeight, P)
        .TORVO_RT_FIELD(A, m_verticalEdge, Stored)
        .TORVO_RT_FIELD(A, m_verticalOffset, Stored)
        .TORVO_RT_FIELD(A, m_fitBounds, Stored)
        .TORVO_RT_FIELD(A, m_halfExtents, Stored)
        .TORVO_RT_FIELD(A, m_camera, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(A, m_halfView, P)
        .TORVO_RT_METHOD(A, Start)
        .TORVO_RT_METHOD(A, Update)
        .TORVO_RT_METHOD(A, LateUpdate)
        .TORVO_RT_METHOD(A, Layout)
        .TORVO_RT_METHOD(A, OnEditorRefresh)
        .TORVO_RT_METHOD(A, IsScreenNarrowerThan, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void ScreenStripAnchor::RegisterClass(rt::Image* image)
{
    using A = ScreenStripAnchor;
    // Kept out of serialized data, so a loaded panel measures its own scale at its first layout.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, game::kGameNamespace, "ScreenStripAnchor",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_offset, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(A, m_baseScale, P)
        .TORVO_RT_FIELD(A, m_started, P)
        .TORVO_RT_METHOD(A, OnEnable)
        .TORVO_RT_METHOD(A, LateUpdate)
        .TORVO_RT_METHOD(A, Layout);
}

void CameraScissorRect::RegisterClass(rt::Image* image)
{
    using C = CameraScissorRect;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "CameraScissorRect",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_rect, rt::FieldAttr::Public)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Update)
        .TORVO_RT_METHOD(C, SetRect)
        .TORVO_RT_METHOD(C, Apply, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
