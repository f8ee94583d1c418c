/*
 * Collects stateless plane geometry and a few small diagnostic helpers. The polygon tests first
 * pass their corners through one shared check, then walk the edges starting from the last corner,
 * so the closing edge is covered without a special case. Crossings are computed from the
 * determinants of the two lines, with a near-zero determinant taken as parallel. The timer is the
 * exception to the stateless rule, as its label and start time are static and shared by all
 * callers.
 */
#include "game/terrain/generator/TerrainGeometry.h"

#include <cmath>
#include <string>

#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"

namespace TE = TorvoEngine;
using TE::Vector2;

namespace
{

// Segment p1-p2 against p3-p4: the crossing of the two lines, accepted within each segment's
// extent (with 0.01 of slack for a horizontal or vertical segment).
bool SegmentsCross(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4)
{
    const float d = (p1.x - p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x - p4.x);
    // Parallel segments are reported as not crossing, even when they lie on top of each other.
    if (std::fabs(d) <= TerrainGeometry::kSmallestFloat)
        return false;
    const float u = p1.x * p2.y - p1.y * p2.x;
    const float v = p3.x * p4.y - p3.y * p4.x;
    // For (0,0)-(2,2) against (0,2)-(2,0), d is -8, u is 0 and v is -4, which gives the crossing
    // (1,1).
    const float qx = (u * (p3.x - p4.x) - (p1.x - p2.x) * v) / d;
    const float qy = (u * (p3.y - p4.y) - (p1.y - p2.y) * v) / d;
    const auto within = [qx, qy](Vector2 a, Vector2 b)
    {
        // A horizontal or vertical segment has a box without thickness, and rounding in the
        // crossing point alone could put it outside.
        const float s = std::fabs(a.x - b.x) <= TerrainGeometry::kSmallestFloat ||
                                std::fabs(a.y - b.y) <= TerrainGeometry::kSmallestFloat
                            ? 0.01f
                            : 0.0f;
        // The point already lies on both lines, so a box test is enough to place it on the
        // segment. Touching an end point counts as crossing.
        return !(qx < std::fmin(a.x, b.x) - s || qx > std::fmax(a.x, b.x) + s ||
                 qy < std::fmin(a.y, b.y) - s || qy > std::fmax(a.y, b.y) + s);
    };
    return within(p1, p2) && within(p3, p4);
}

rt::Array<Vector2>& NonEmpty(rt::Array<Vector2>* corners)
{
    if (corners == nullptr)
        rt::RaiseNullReferenceException();
    if (corners->Length() == 0)
        rt::RaiseIndexOutOfRangeException();
    return *corners;
}
} // namespace

// Tests the outline only: a segment lying wholly inside the polygon crosses no edge and gives
// false.
bool TerrainGeometry::PolygonCrossesSegment(rt::Array<Vector2>* corners, Vector2 start, Vector2 end)
{
    rt::Array<Vector2>& c = NonEmpty(corners);
    Vector2 previous = c[c.Length() - 1];
    for (const Vector2& corner : c)
    {
        if (SegmentsCross(previous, corner, start, end))
            return true;
        previous = corner;
    }
    return false;
}

bool TerrainGeometry::IsInsidePolygon(rt::Array<Vector2>* corners, Vector2 point)
{
    rt::Array<Vector2>& c = NonEmpty(corners);
    Vector2 p = c[c.Length() - 1];
    for (const Vector2& q : c)
    {
        // A single edge with the point on its positive side settles the answer, so the test suits
        // convex polygons whose corners run in the direction that keeps the inside off that side.
        // A point on an edge gives 0 and counts as inside.
        if (Cross(Vector2{q.x - p.x, q.y - p.y}, Vector2{point.x - p.x, point.y - p.y}) > 0.0f)
            return false;
        p = q;
    }
    return true;
}

// Treats both pairs as endless lines, unlike SegmentsCross: (0,0)-(1,0) and (3,1)-(3,2) meet at
// (3,0). Parallel lines return false with the point left at (0,0), which can also be a real
// crossing, so callers must look at the return value.
bool TerrainGeometry::LineIntersection(Vector2* point, Vector2 a, Vector2 b, Vector2 c, Vector2 d)
{
    *point = Vector2{0.0f, 0.0f};
    const float det = (a.x - b.x) * (c.y - d.y) - (a.y - b.y) * (c.x - d.x);
    if (std::fabs(det) < TerrainGeometry::kSmallestFloat)
        return false;
    const float u = a.x * b.y - a.y * b.x;
    const float v = c.x * d.y - c.y * d.x;
    *point = Vector2{(u * (c.x - d.x) - (a.x - b.x) * v) / det, (u * (c.y - d.y) - (a.y - b.y) * v) / det};
    return true;
}

// Gives a unit vector: 0 degrees points along +x and 90 along +y.
Vector2 TerrainGeometry::DirectionFromAngle(float degrees)
{
    const float radians = degrees * TE::Mathf::Deg2Rad;
    return Vector2{TE::Mathf::Cos(radians), TE::Mathf::Sin(radians)};
}

// There is one timer, so a second start replaces the label and time of the first.
void TerrainGeometry::StartTimer(rt::String* label)
{
    s_timerLabel = label;
    s_timerStart = TE::Time::get_realtimeSinceStartup();
}

rt::String* TerrainGeometry::GetCallerName()
{
    // The first trace line reads "  at Namespace.Class.Method () [...] in file:line".
    const std::string trace = rt::StackTraceText(0, true);
    const size_t at = trace.find("at ");
    const size_t open = trace.find(" (", at);
    if (at == std::string::npos || open == std::string::npos)
        return rt::StringNew("");
    // Skips the three characters of "at " and stops before the bracket; the part after the last
    // dot is the method name, so "at Game.Foo.Bar ()" gives "Bar". A trace of another form gives
    // an empty string above.
    const std::string qualified = trace.substr(at + 3, open - at - 3);
    const size_t dot = qualified.rfind('.');
    return rt::StringNew((dot == std::string::npos ? qualified : qualified.substr(dot + 1)).c_str());
}

// Returns the value unchanged so the check can sit inside an expression. Only the condition is
// tested, so a null value passes when the condition holds.
rt::Object* TerrainGeometry::Check(rt::Object* value, bool condition)
{
    if (!condition)
        rt::RaiseNullReferenceException();
    return value;
}

rt::String* TerrainGeometry::get_EmptyText()
{
    return rt::StringNew("");
}
