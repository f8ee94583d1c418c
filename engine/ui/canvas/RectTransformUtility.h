#pragma once
// Geometric queries of rect transforms for the UI library: whether a screen point lies inside an element's
// rectangle (hit testing), and the snapping of a point or a rectangle to whole pixels of its canvas (pixel
// perfect canvases). They keep no state; null arguments and situations they do not serve (a world canvas,
// a zero scale factor) give the input back, or false and the zero rectangle without a rect transform.
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/objects/transform/RectTransform.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;

// The distance from p to the segment (a, b); a zero-length segment gives the distance to a.
float PointToSegmentDistance(const Vector3f& p, const Vector3f& a, const Vector3f& b);
// 0 when p is inside the quad (even-odd rule on x and y), else the smallest distance to its outline, so a
// point exactly on the outline counts as inside too.
float QuadContainsPoint(const Vector3f corners[4], const Vector2f& p);
// The rounding each ancestor of `element` below `stop` adds at scale s (floor(v s + 0.4999) - v s per
// axis), summed and divided by s.
Vector3f PixelAdjustAncestorOffset(Transform& element, const Transform* stop, float scale);

bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& point, Camera* camera);
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas);
} // namespace UI
