/*
 * Answers two kinds of question about rect transforms: whether a screen point hits an element, and
 * where a point or rectangle lands once snapped to its canvas's pixel steps. The hit test takes
 * the element's world corners and either casts a camera ray at the two triangles they form or,
 * without a camera, tests the point against the quad in x and y. Both snapping functions first
 * have MakeSnapSpace build the matrices, scale and ancestor offset, then pass each point through
 * Snap, which projects it into the canvas, rounds it there and projects it back. A SnapSpace may
 * be used only when MakeSnapSpace returned true, since a refusal can leave it half filled.
 */
#include "engine/ui/canvas/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/ui/canvas/Canvas.h"

namespace UI
{
namespace
{
// A projective result whose w is this small becomes the origin instead of a division by almost zero.
constexpr float kDegenerateW = 1e-7f;

Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& v)
{
    const float x = m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * v.x + m.Get(3, 1) * v.y + m.Get(3, 2) * v.z + m.Get(3, 3);
    if (std::fabs(w) <= kDegenerateW)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(x / w, y / w, z / w);
}

// What snapping needs of the element's canvas: element-to-canvas and back, the canvas rect's position and
// the root's scale factor. False when the point is to be left as it is.
struct SnapSpace
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    Vector2f origin;
    float scale = 1.0f;
    // Sum of the ancestors' rounding, added to a point before toCanvas is applied.
    Vector3f offset;
};

bool MakeSnapSpace(Transform& element, Canvas* canvas, SnapSpace& out)
{
    if (canvas == nullptr || canvas->GetEffectiveRenderMode() == kWorld || canvas->GetGameObjectPtr() == nullptr)
        return false;
    out.scale = canvas->GetScaleFactor();
    auto* rect = canvas->GetGameObject().QueryComponent<RectTransform>();
    // Snap and PixelAdjustAncestorOffset both divide by the scale, so zero has to be refused
    // before either runs.
    if (out.scale == 0.0f || rect == nullptr)
        return false;
    // The right-hand matrix applies first: element to world, then world to canvas.
    out.toCanvas = rect->GetWorldToLocalMatrix() * element.GetLocalToWorldMatrix();
    out.toCanvas.InvertFull(out.fromCanvas);
    const Rectf area = rect->GetRect();
    out.origin = Vector2f(area.x, area.y);
    out.offset = PixelAdjustAncestorOffset(element, rect, out.scale);
    return true;
}

Vector2f Snap(const SnapSpace& space, const Vector2f& point)
{
    Vector3f q = ProjectPoint(space.toCanvas, Vector3f(point.x + space.offset.x, point.y + space.offset.y,
                                                       space.offset.z));
    const float s = space.scale;
    // Rounds to whole steps counted from the canvas rect's corner, halves going up. With s = 2,
    // origin.x = -50 and q.x = 10.3, floor(20.6 + 50 + 0.5) = 71, and (-50 + 71) / 2 gives 10.5.
    // The z of q stays as projected.
    q.x = (space.origin.x + std::floor(s * q.x - space.origin.x + 0.5f)) / s;
    q.y = (space.origin.y + std::floor(s * q.y - space.origin.y + 0.5f)) / s;
    const Vector3f back = ProjectPoint(space.fromCanvas, q);
    return Vector2f(back.x, back.y);
}
} // namespace

float PointToSegmentDistance(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = b - a;
    const float lengthSquared = Dot(d, d);
    if (lengthSquared != 0.0f)
    {
        // t is where p projects onto the segment, 0 at a and 1 at b. For a = (0,0), b = (10,0), p
        // = (13,4), t is 1.3, so the distance is taken to b and is 5. A negative t falls through
        // to the distance to a.
        const float t = Dot(d, p - a) / lengthSquared;
        if (t >= 0.0f)
            return t > 1.0f ? Magnitude(p - b) : Magnitude(p - (a + d * t));
    }
    return Magnitude(p - a);
}

float QuadContainsPoint(const Vector3f corners[4], const Vector2f& p)
{
    bool inside = false;
    const int edges[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};
    for (const auto& edge : edges)
    {
        const Vector3f& a = corners[edge[0]];
        const Vector3f& b = corners[edge[1]];
        // Counts the edges crossed to the right of p. As the two y tests must differ, a horizontal
        // edge is skipped and the division never sees a zero height, and a corner shared by two
        // edges is not counted twice.
        if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    const Vector3f point(p.x, p.y, 0.0f);
    float best = PointToSegmentDistance(point, corners[0], corners[1]);
    for (int i = 1; i < 4; ++i)
        best = std::min(best, PointToSegmentDistance(point, corners[i], corners[(i + 1) % 4]));
    return best;
}

Vector3f PixelAdjustAncestorOffset(Transform& element, const Transform* stop, float scale)
{
    float x = 0.0f, y = 0.0f;
    // Starts at the parent, so the element's own position adds nothing; if stop is not an
    // ancestor, the walk runs up to the root.
    for (Transform* ancestor = element.GetParent(); ancestor != nullptr && ancestor != stop;
         ancestor = ancestor->GetParent())
    {
        const Vector3f local = ancestor->GetLocalPosition();
        // With 10.3 at scale 2, floor(20.6 + 0.4999) - 20.6 = 0.4, which the final division turns
        // into 0.2. An exact half rounds down here, unlike in Snap.
        x += std::floor(local.x * scale + 0.4999f) - local.x * scale;
        y += std::floor(local.y * scale + 0.4999f) - local.y * scale;
    }
    return Vector3f(x / scale, y / scale, 0.0f);
}

namespace
{
// QuadContainsPoint(corners, p) == 0, without the edge distances for a point plainly outside: such a point
// lies farther from every edge than the distances' rounding (a margin of 1e-5 of the corners' size), so
// their minimum could not be 0. A corner that is no finite number takes the full test.
bool QuadHoldsPoint(const Vector3f corners[4], const Vector2f& p)
{
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < 4; ++i)
    {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    bool finite = true;
    for (int i = 0; i < 4; ++i)
        finite = finite && std::isfinite(corners[i].x) && std::isfinite(corners[i].y);
    if (finite)
    {
        const float size =
            std::max(std::max(std::fabs(minX), std::fabs(maxX)), std::max(std::fabs(minY), std::fabs(maxY)));
        // Corners reaching 1000 give a margin of 0.01; the tiny constant keeps it above zero when
        // every corner is at the origin.
        const float margin = 1e-5f * size + 1e-30f;
        if (p.x < minX - margin || p.x > maxX + margin || p.y < minY - margin || p.y > maxY + margin)
            return false;
    }
    return QuadContainsPoint(corners, p) == 0.0f;
}
} // namespace

bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& point, Camera* camera)
{
    if (rect == nullptr)
        return false;
    Vector3f corners[4];
    rect->GetWorldCorners(corners);
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(Vector3f(point.x, point.y, 0.0f));
        // The two triangles share the diagonal from corner 0 to corner 2 and together cover the
        // quad.
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    // Without a camera the corners' world x and y are compared directly with the screen point.
    return QuadHoldsPoint(corners, point);
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    SnapSpace space;
    if (element == nullptr || !MakeSnapSpace(*element, canvas, space))
        return point;
    return Snap(space, point);
}

Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas)
{
    if (rect == nullptr)
        return Rectf();
    const Rectf r = rect->GetRect();
    SnapSpace space;
    if (!MakeSnapSpace(*rect, canvas, space))
        return r;
    // Snaps the middle of each side; left and right supply only x, bottom and top only y. Size
    // comes from the snapped sides rather than being rounded itself: at scale 1, with origin 0, no
    // offset and the element aligned with its canvas, x = 0.4 and width = 10.2 put the sides at 0
    // and 11, so the width becomes 11.
    const Vector2f left = Snap(space, Vector2f(r.x, r.y + r.height / 2.0f));
    const Vector2f bottom = Snap(space, Vector2f(r.x + r.width / 2.0f, r.y));
    const Vector2f right = Snap(space, Vector2f(r.x + r.width, r.y + r.height / 2.0f));
    const Vector2f top = Snap(space, Vector2f(r.x + r.width / 2.0f, r.y + r.height));
    Rectf out;
    out.x = left.x;
    out.y = bottom.y;
    out.width = right.x - left.x;
    out.height = top.y - bottom.y;
    return out;
}
} // namespace UI
