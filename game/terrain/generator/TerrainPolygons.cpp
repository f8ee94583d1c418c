/*
 * Answers the geometric questions of the terrain code, such as whether a line crosses a polygon or
 * a point lies in it, and adds small diagnostic helpers. The two polygon tests share NonEmpty as
 * their guard and walk the edges the same way, starting with the closing edge from the last corner
 * to the first.
 */
#include "game/terrain/TerrainGeometry.h"

#include <cmath>
#include <string>

#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"

namespace TE = TorvoEngine;
using TE::Vector2;

namespace
{

// Both checks run before the callers read the last corner, whose index would be -1 for an empty
// array.
rt::Array<Vector2>& NonEmpty(rt::Array<Vector2>* corners)
{
    if (corners == nullptr)
        rt::RaiseNullReferenceException();
    if (corners->Length() == 0)
        rt::RaiseIndexOutOfRangeException();
    return *corners;
}
} // namespace

bool TerrainGeometry::PolygonCrossesSegment(rt::Array<Vector2>* corners, Vector2 start, Vector2 end)
{
    rt::Array<Vector2>& c = NonEmpty(corners);
    Vector2 previous = c[c.Length() - 1];
    for (const Vector2& corner : c)
    {
        if (SegmentsIntersect(previous, corner, start, end))
            return true;
        previous = corner;
    }
    return false;
}

// For clockwise corners the inside is to the right of each edge, where the cross product is
// negative. With the edge (0, 0) to (0, 1), the point (1, 0) gives -1 and passes, while (-1, 0)
// gives 1 and fails. Corners in the opposite order would turn the answer round.
bool TerrainGeometry::IsInsidePolygon(rt::Array<Vector2>* corners, Vector2 point)
{
    rt::Array<Vector2>& c = NonEmpty(corners);
    Vector2 p = c[c.Length() - 1];
    for (const Vector2& q : c)
    {
        if (Cross(Vector2{q.x - p.x, q.y - p.y}, Vector2{point.x - p.x, point.y - p.y}) > 0.0f)
            return false;
        p = q;
    }
    return true;
}

bool TerrainGeometry::LineIntersection(Vector2* point, Vector2 a, Vector2 b, Vector2 c, Vector2 d)
{
    *point = Vector2{0.0f, 0.0f};
    // A determinant near 0 means parallel lines and would blow up the divisions below. For
    // (0,0)-(2,2) and (0,2)-(2,0) it is -8, u is 0 and v is -4, which gives the point (1, 1).
    const float det = (a.x - b.x) * (c.y - d.y) - (a.y - b.y) * (c.x - d.x);
    if (std::fabs(det) < TerrainGeometry::kEpsilon)
        return false;
    const float u = a.x * b.y - a.y * b.x;
    const float v = c.x * d.y - c.y * d.x;
    *point = Vector2{(u * (c.x - d.x) - (a.x - b.x) * v) / det, (u * (c.y - d.y) - (a.y - b.y) * v) / det};
    return true;
}

Vector2 TerrainGeometry::DirectionFromAngle(float degrees)
{
    const float radians = degrees * TE::Mathf::Deg2Rad;
    return Vector2{TE::Mathf::Cos(radians), TE::Mathf::Sin(radians)};
}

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
    const std::string qualified = trace.substr(at + 3, open - at - 3);
    const size_t dot = qualified.rfind('.');
    return rt::StringNew((dot == std::string::npos ? qualified : qualified.substr(dot + 1)).c_str());
}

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
