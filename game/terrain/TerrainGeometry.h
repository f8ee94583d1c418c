// The terrain's 2D geometry: segment and line intersection, point in triangle, the ear-clipping
// triangulator of the fill, the bounds rectangle's sides and snapping, the fill outline, the collider
// band and the edge strip's inner offset curve. Plain functions over points, so the terrain component,
// the level loader and the benchmarks share them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/Runtime.h"

struct TerrainGeometry
{
    using Vector2 = TorvoEngine::Vector2;

    // The smallest positive single-precision value: the tolerance of the intersection tests.
    static constexpr float kEpsilon = 1.401298e-45f;

    // Segments p1-p2 and p3-p4; q is the crossing point (0, 0 when there is none). A horizontal or
    // vertical segment gets 0.01 of slack so that crossings at its ends are not lost to rounding.
    static bool SegmentIntersection(Vector2& q, Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4);
    static bool SegmentsIntersect(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4);
    // Line p1-p2 against line p3-p4, accepted ahead of p1 (q . (p2 - p1) >= 0).
    static bool RayLineIntersection(Vector2& q, Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4);
    // Strictly inside: points on an edge are outside.
    static bool PointInTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c);

    // The generator's polygon and vector helpers. A polygon is an array of corners; its edges join each
    // corner to the one before it (the first to the last).
    // Whether any edge of the polygon, from (last corner, corner 0) on, meets the segment. An empty
    // polygon raises IndexOutOfRangeException.
    static bool PolygonCrossesSegment(rt::Array<TorvoEngine::Vector2>* corners, TorvoEngine::Vector2 start,
                                      TorvoEngine::Vector2 end);
    // Inside a convex polygon whose corners run clockwise: on the inner side of every edge, or on one.
    // An empty polygon raises IndexOutOfRangeException.
    static bool IsInsidePolygon(rt::Array<TorvoEngine::Vector2>* corners, TorvoEngine::Vector2 point);
    // The crossing of line a-b with line c-d; false for parallel lines (the point stays (0, 0)).
    static bool LineIntersection(TorvoEngine::Vector2* point, TorvoEngine::Vector2 a, TorvoEngine::Vector2 b,
                                 TorvoEngine::Vector2 c, TorvoEngine::Vector2 d);
    static float Cross(TorvoEngine::Vector2 a, TorvoEngine::Vector2 b) { return a.x * b.y - a.y * b.x; }
    // (cos, sin) of an angle in degrees.
    static TorvoEngine::Vector2 DirectionFromAngle(float degrees);
    static float LerpUnclamped(float a, float b, float t) { return a * (1.0f - t) + b * t; }
    static TorvoEngine::Vector3 LerpUnclamped(TorvoEngine::Vector3 a, TorvoEngine::Vector3 b, float t)
    {
        return a * (1.0f - t) + b * t;
    }

    // Diagnostics: the label and time since start-up of the last timer start.
    static inline rt::String* s_timerLabel = nullptr;
    static inline float s_timerStart = 0.0f;
    static void StartTimer(rt::String* label);
    // The method name of the innermost script frame of a new stack trace ("" when there is none).
    static rt::String* GetCallerName();
    // The value when the condition holds; otherwise NullReferenceException.
    static rt::Object* Check(rt::Object* value, bool condition);
    static rt::String* get_EmptyText();

    // The generator's build switches, fixed for the shipped game: the outline check on, every drawing,
    // logging and timing aid off.
    static constexpr bool ChecksOutline() { return true; }
    static constexpr bool DrawsControlPoints() { return false; }
    static constexpr bool DrawsGaps() { return false; }
    static constexpr bool DrawsProfile() { return false; }
    static constexpr bool DrawsOutline() { return false; }
    static constexpr bool DrawsColliderBand() { return false; }
    static constexpr bool DrawsEdgeStrip() { return false; }
    static constexpr bool LogsProfile() { return false; }
    static constexpr bool LogsStyleShares() { return false; }
    static constexpr bool LogsTimings() { return false; }
    static constexpr bool KeepsScratchData() { return false; }
};

// Ear clipping of a simple polygon. The slots follow the sign of the area, so both orientations give
// triangles of the same winding. A polygon that is not simple stops after 2 * nv failed attempts with
// the triangles found so far; get_GaveUp tells.
class Triangulator
{
public:
    using Vector2 = TorvoEngine::Vector2;

    explicit Triangulator(std::vector<Vector2> points) : m_points(std::move(points)) {}
    Triangulator(const Vector2* points, int32_t count) : m_points(points, points + count) {}

    std::vector<int32_t> Triangulate();
    float Area() const;
    bool Snip(int32_t u, int32_t v, int32_t w, int32_t n, const std::vector<int32_t>& slots) const;
    static bool InsideTriangle(Vector2 a, Vector2 b, Vector2 c, Vector2 p);
    bool get_GaveUp() const { return m_gaveUp; }

private:
    std::vector<Vector2> m_points;
    bool m_gaveUp = false;
};

// The bounds rectangle with its sides: 0 bottom (right to left), 1 left (upward), 2 top (left to
// right), 3 right (downward).
struct TerrainRect
{
    float xMin = 0.0f, yMin = 0.0f, xMax = 0.0f, yMax = 0.0f;

    static TerrainRect FromRect(TorvoEngine::Rect r)
    {
        return TerrainRect{r.x, r.y, r.x + r.width, r.y + r.height};
    }
    TorvoEngine::Rect ToRect() const { return TorvoEngine::Rect{xMin, yMin, xMax - xMin, yMax - yMin}; }

    // Grows the rectangle to contain every point; it never shrinks.
    void Grow(const std::vector<TorvoEngine::Vector2>& points);
    void Clamp(TorvoEngine::Vector2& p) const;
    // (xMax, yMin), (xMin, yMin), (xMin, yMax), (xMax, yMax) and the first again.
    void GetOutline(TorvoEngine::Vector2 out[5]) const;
    TorvoEngine::Vector2 ProjectToSide(int32_t side, TorvoEngine::Vector2 p) const;
};

// A curve (the terrain's nodes) in its bounds, with the queries the fill, edge and collider builders
// share.
struct TerrainCurve
{
    using Vector2 = TorvoEngine::Vector2;

    const std::vector<Vector2>& nodes;
    TerrainRect bounds;
    bool closed = false;

    // Whether a-b crosses a curve segment (node k, node k+1) for k = first .. end-1.
    bool SegmentCrossesCurve(int32_t first, int32_t end, Vector2 a, Vector2 b) const;
    // Moves p onto the nearest side reachable without crossing the curve (or, when every side is
    // blocked, the nearest by distance) and returns that side.
    int32_t SnapToSide(Vector2& p, int32_t first, int32_t end) const;
    int32_t SnapFirstNode(Vector2& p) const;
    int32_t SnapLastNode(Vector2& p) const;
    // The fill's polygon: for an open curve the snapped last end, the corners walked round to the
    // first end's side, the snapped first end and the nodes; for a closed curve its nodes. A last point
    // equal to the first is dropped.
    std::vector<Vector2> BuildOutline() const;
    // The inner points of the edge strip, one per node, with loops cut; widths[i] is node i's width.
    std::vector<Vector2> ComputeOffsetCurve(const std::vector<float>& widths) const;
    Vector2 GetInnerOffset(int32_t i, float width) const;
    Vector2 GetFirstOffset(float width) const;
    Vector2 GetLastOffset(float width) const;
};

// The closed collider band around an outline: 2n vertices at -depth/2 and +depth/2 and 6n indices,
// taken modulo 2n so the last quad joins the last point to the first.
struct TerrainBand
{
    std::vector<TorvoEngine::Vector3> vertices;
    std::vector<int32_t> indices;
};
TerrainBand BuildColliderBand(const std::vector<TorvoEngine::Vector2>& outline, float depth);

// The edge strip of a curve: two vertices per node (the node, its inner offset), UVs of the length
// along the curve and the node index, colours alternating curve / inner, and two triangles per segment.
struct TerrainStrip
{
    std::vector<TorvoEngine::Vector3> vertices;
    std::vector<TorvoEngine::Vector2> uvs;
    std::vector<TorvoEngine::Color> colors;
    std::vector<int32_t> indices;
};
TerrainStrip BuildEdgeStrip(const TerrainCurve& curve, const std::vector<float>& widths);
