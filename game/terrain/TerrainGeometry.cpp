/*
 * Turns a terrain's curve and bounds into the polygon, triangles, collider band and edge strip its
 * meshes are made from. The outline joins the curve's ends to the bounds rectangle, and ear
 * clipping then cuts such a polygon into triangles, with a grid of points speeding up its
 * emptiness test. The edge strip pairs each node with an inner offset point and removes the loops
 * that offsetting makes. Snapping an end to a side and the segment intersection test underlie both
 * the outline and the offsets. The work is done on values passed in; the one state kept between
 * calls is the triangulator's flag for having given up.
 */
#include "game/terrain/TerrainGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/scripting/api/math/Mathf.h"

using TorvoEngine::Vector2;
using TorvoEngine::Vector3;

namespace terraingeom
{
// Positive when b points counterclockwise from a, so the sign tells on which side of an edge a
// point lies.
float Cross(Vector2 a, Vector2 b)
{
    return a.x * b.y - a.y * b.x;
}

// The direction turned clockwise and normalised: below a curve that runs left to right.
Vector2 Normal(Vector2 d)
{
    Vector2 n{d.y, -d.x};
    const float m = n.get_magnitude();
    // Coincident nodes give a direction of almost no length; the zero vector then adds nothing to
    // a sum of normals, where a division would give huge or NaN values.
    return m > 1e-5f ? n / m : Vector2{0.0f, 0.0f};
}

Vector2 Normalized(Vector2 d)
{
    const float m = d.get_magnitude();
    return m > 1e-5f ? d / m : Vector2{0.0f, 0.0f};
}

// A box test is enough because q has already been computed as a point on the line through a and b.
// For a = (0, 0) and b = (4, 0) a q.y of 0.000001 would fall outside a box of no height; with the
// slack the box runs from (-0.01, -0.01) to (4.01, 0.01).
bool OutsideWithSlack(Vector2 q, Vector2 a, Vector2 b)
{
    const float s = (std::fabs(a.x - b.x) <= TerrainGeometry::kEpsilon ||
                     std::fabs(a.y - b.y) <= TerrainGeometry::kEpsilon)
                        ? 0.01f
                        : 0.0f;
    return q.x < std::min(a.x, b.x) - s || q.x > std::max(a.x, b.x) + s || q.y < std::min(a.y, b.y) - s ||
           q.y > std::max(a.y, b.y) + s;
}

// The crossing point of the lines p1-p2 and p3-p4 for the denominator d.
Vector2 LinePoint(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4, float d)
{
    // The determinant form of the crossing; the callers must have ruled out d = 0 before the
    // division.
    const float a = p1.x * p2.y - p1.y * p2.x;
    const float b = p3.x * p4.y - p3.y * p4.x;
    return Vector2{(a * (p3.x - p4.x) - (p1.x - p2.x) * b) / d, (a * (p3.y - p4.y) - (p1.y - p2.y) * b) / d};
}
} // namespace terraingeom
using namespace terraingeom;

// The lines are crossed first and the point is then tested against both segments' boxes. q is
// written before that test, so read it only when the answer is true.
bool TerrainGeometry::SegmentIntersection(Vector2& q, Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4)
{
    q = Vector2{0.0f, 0.0f};
    const float d = (p1.x - p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x - p4.x);
    // Parallel segments stop here, including collinear ones that overlap: they count as not
    // meeting.
    if (std::fabs(d) <= kEpsilon)
        return false;
    q = LinePoint(p1, p2, p3, p4, d);
    if (OutsideWithSlack(q, p1, p2) || OutsideWithSlack(q, p3, p4))
        return false;
    return true;
}

bool TerrainGeometry::SegmentsIntersect(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4)
{
    Vector2 q;
    return SegmentIntersection(q, p1, p2, p3, p4);
}

bool TerrainGeometry::RayLineIntersection(Vector2& q, Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4)
{
    q = Vector2{0.0f, 0.0f};
    const float d = (p1.x - p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x - p4.x);
    if (d == 0.0f)
        return false;
    q = LinePoint(p1, p2, p3, p4, d);
    // The dot product measures q from the origin, not from p1, so it means "ahead of p1" when p1
    // is the origin. The offset methods below therefore pass (0, 0) and work relative to their
    // node.
    return Vector2::Dot(q, p2 - p1) >= 0.0f;
}

// Solves p = a + u * ac + w * ab for the two weights. If b equals a, k is infinite and u becomes
// NaN, the comparisons fail and the answer is false.
bool TerrainGeometry::PointInTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c)
{
    const Vector2 ac = c - a, ab = b - a, ap = p - a;
    const float acac = Vector2::Dot(ac, ac), acab = Vector2::Dot(ac, ab), acap = Vector2::Dot(ac, ap);
    const float abab = Vector2::Dot(ab, ab), abap = Vector2::Dot(ab, ap);
    const float k = 1.0f / (acac * abab - acab * acab);
    const float u = (abab * acap - acab * abap) * k;
    const float w = (acac * abap - acab * acap) * k;
    return u > 0.0f && w > 0.0f && u + w < 1.0f;
}

// --- ear clipping ---------------------------------------------------------------------------------

float Triangulator::Area() const
{
    // The shoelace sum over the edges, the closing edge first. It is positive for counterclockwise
    // corners: (0, 0), (1, 0), (1, 1), (0, 1) gives 1, and the reverse order -1. Triangulate uses
    // the sign.
    const int32_t n = static_cast<int32_t>(m_points.size());
    float a = 0.0f;
    for (int32_t p = n - 1, q = 0; q < n; p = q++)
        a += m_points[p].x * m_points[q].y - m_points[q].x * m_points[p].y;
    return a * 0.5f;
}

// Expects a, b, c counterclockwise; a clockwise triangle rejects its own interior. Points on an
// edge count as inside, so a vertex touching a candidate ear blocks it.
bool Triangulator::InsideTriangle(Vector2 a, Vector2 b, Vector2 c, Vector2 p)
{
    return Cross(c - b, p - b) >= 0.0f && Cross(a - c, p - c) >= 0.0f && Cross(b - a, p - a) >= 0.0f;
}

// The ear test as a plain scan: u, v and w are positions in slots, and the first n slots are the
// remaining polygon. Triangulate makes the same two tests but asks the grid for the second, so a
// change to either rule belongs in both places.
bool Triangulator::Snip(int32_t u, int32_t v, int32_t w, int32_t n, const std::vector<int32_t>& slots) const
{
    const Vector2 a = m_points[slots[u]], b = m_points[slots[v]], c = m_points[slots[w]];
    // Twice the signed area of the corner. A reflex or flat corner is no ear, and clipping it
    // would add a reversed or empty triangle.
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < TorvoEngine::Mathf::Epsilon)
        return false;
    for (int32_t p = 0; p < n; ++p)
    {
        if (p == u || p == v || p == w)
            continue;
        if (InsideTriangle(a, b, c, m_points[slots[p]]))
            return false;
    }
    return true;
}

namespace terraingeom
{
// The points of the polygon binned in a uniform grid, so that the emptiness test of a candidate ear
// visits only the points near its triangle; clipped points leave the grid.
class PointGrid
{
public:
    // Needs at least one point, and keeps a reference to the vector, which must outlive the grid
    // unchanged.
    explicit PointGrid(const std::vector<Vector2>& points) : m_points(points), m_alive(points.size(), 1)
    {
        const int32_t n = static_cast<int32_t>(points.size());
        m_minX = m_maxX = points[0].x;
        m_minY = m_maxY = points[0].y;
        for (const Vector2& p : points)
        {
            m_minX = std::min(m_minX, p.x);
            m_maxX = std::max(m_maxX, p.x);
            m_minY = std::min(m_minY, p.y);
            m_maxY = std::max(m_maxY, p.y);
        }
        // A point that is not finite puts every point in one cell: the test then sees them all.
        m_finite = std::isfinite(m_maxX - m_minX) && std::isfinite(m_maxY - m_minY);
        // Points on one horizontal or vertical line have no extent on one axis; the tiny minimum
        // keeps the cell size above zero.
        const float w = m_finite ? std::max(m_maxX - m_minX, 1e-20f) : 1.0f;
        const float h = m_finite ? std::max(m_maxY - m_minY, 1e-20f) : 1.0f;
        // Aims at about two points per cell. For 200 points over 100 x 100 that is 100 cells with
        // a side of 10, so 11 columns and 11 rows.
        const float cells = std::max(1.0f, float(n) / 2.0f);
        const float side = std::sqrt(w * h / cells);
        const bool usable = m_finite && std::isfinite(side) && side > 0.0f;
        // The quotient is capped as a float before the cast, since converting a float too large
        // for int32_t is undefined. The clamp then bounds the memory for long, thin point sets.
        m_cols = usable ? std::clamp(int32_t(std::min(w / side, 2048.0f)) + 1, 1, 1024) : 1;
        m_rows = usable ? std::clamp(int32_t(std::min(h / side, 2048.0f)) + 1, 1, 1024) : 1;
        m_cellW = w / float(m_cols);
        m_cellH = h / float(m_rows);
        // A counting sort by cell. Counts go one entry too far to the right, so the running sum
        // leaves each cell's first item at its own index and its end at the next: counts 2, 0, 1
        // become 0, 2, 2, 3.
        m_start.assign(size_t(m_cols * m_rows + 1), 0);
        std::vector<int32_t> cellOf(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
        {
            cellOf[i] = Row(points[i].y) * m_cols + Col(points[i].x);
            ++m_start[size_t(cellOf[i]) + 1];
        }
        for (size_t c = 1; c < m_start.size(); ++c)
            m_start[c] += m_start[c - 1];
        m_items.resize(size_t(n));
        // A copy of the starts serves as write cursors, because m_start itself must survive for
        // the lookups.
        std::vector<int32_t> fill(m_start.begin(), m_start.end() - 1);
        for (int32_t i = 0; i < n; ++i)
            m_items[size_t(fill[size_t(cellOf[i])]++)] = i;
    }

    // Takes an index into the points, not a ring position. The item stays in its cell and
    // AnyInside skips it.
    void Remove(int32_t i) { m_alive[size_t(i)] = 0; }

    // Whether a live point other than a, b and c lies in the triangle (edges included).
    bool AnyInside(int32_t ia, int32_t ib, int32_t ic) const
    {
        const Vector2 a = m_points[ia], b = m_points[ib], c = m_points[ic];
        const float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
        const float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
        // A margin far beyond rounding: points outside it cannot pass the inclusive test.
        const float pad = 1e-4f * std::max({x1 - x0, y1 - y0, std::fabs(x0), std::fabs(x1), std::fabs(y0),
                                            std::fabs(y1), 1e-30f});
        // Col and Row grow with their argument and clamp to the grid, so a point between the
        // padded limits has its cell between these cells, even where the triangle's box reaches
        // past the grid.
        const int32_t c0 = Col(x0 - pad), c1 = Col(x1 + pad), r0 = Row(y0 - pad), r1 = Row(y1 + pad);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t col = c0; col <= c1; ++col)
            {
                const int32_t cell = r * m_cols + col;
                for (int32_t k = m_start[size_t(cell)]; k < m_start[size_t(cell) + 1]; ++k)
                {
                    const int32_t p = m_items[size_t(k)];
                    // The corners are excluded by index, not by place: another live point at the
                    // same coordinates as a corner still counts and blocks the ear.
                    if (!m_alive[size_t(p)] || p == ia || p == ib || p == ic)
                        continue;
                    if (Triangulator::InsideTriangle(a, b, c, m_points[size_t(p)]))
                        return true;
                }
            }
        return false;
    }

private:
    int32_t Col(float x) const
    {
        const float f = (x - m_minX) / m_cellW;
        // The negated comparison also sends NaN to cell 0, and the upper limit is tested before
        // the cast so that a large f is not converted.
        return !(f > 0.0f) || m_cols == 1 ? 0 : f >= float(m_cols - 1) ? m_cols - 1 : int32_t(f);
    }
    int32_t Row(float y) const
    {
        const float f = (y - m_minY) / m_cellH;
        return !(f > 0.0f) || m_rows == 1 ? 0 : f >= float(m_rows - 1) ? m_rows - 1 : int32_t(f);
    }

    const std::vector<Vector2>& m_points;
    std::vector<uint8_t> m_alive;
    float m_minX, m_maxX, m_minY, m_maxY, m_cellW = 1.0f, m_cellH = 1.0f;
    int32_t m_cols = 1, m_rows = 1;
    bool m_finite = true;
    std::vector<int32_t> m_start;
    std::vector<int32_t> m_items;
};
} // namespace terraingeom

// The slots in a ring: after a clip the next candidate starts at the clipped vertex's successor, and
// otherwise at the old middle vertex, exactly as walking the compacted slot array with wrap-around.
std::vector<int32_t> Triangulator::Triangulate()
{
    std::vector<int32_t> result;
    m_gaveUp = false;
    const int32_t n = static_cast<int32_t>(m_points.size());
    if (n < 3)
        return result;
    result.reserve(static_cast<size_t>(n - 2) * 3);
    std::vector<int32_t> slots(static_cast<size_t>(n)), next(static_cast<size_t>(n));
    const bool ccw = Area() > 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        // Clockwise input is walked backwards, since the area test and InsideTriangle both expect
        // counterclockwise corners. The slots still hold the original point indices, so the
        // triangles address the caller's points.
        slots[i] = ccw ? i : n - 1 - i;
        next[i] = i + 1 < n ? i + 1 : 0;
    }
    terraingeom::PointGrid grid(m_points);
    int32_t nv = n;
    // Two rounds of attempts over the remaining vertices. Without this limit a polygon with no ear
    // left would loop forever.
    int32_t counter = 2 * nv;
    // Starting at the last position makes vertex 0 the first candidate. The unit square 0, 1, 2, 3
    // yields 3, 0, 1 and then 1, 2, 3.
    int32_t v = n - 1; // a ring position
    while (nv > 2)
    {
        if (counter <= 0)
        {
            m_gaveUp = true;
            return result;
        }
        --counter;
        const int32_t u = v;
        v = next[u];
        const int32_t w = next[v];
        const Vector2 a = m_points[slots[u]], b = m_points[slots[v]], c = m_points[slots[w]];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < TorvoEngine::Mathf::Epsilon)
            continue;
        if (grid.AnyInside(slots[u], slots[v], slots[w]))
            continue;
        result.push_back(slots[u]);
        result.push_back(slots[v]);
        result.push_back(slots[w]);
        grid.Remove(slots[v]);
        // Unlinking v from the ring replaces shifting the slot array. It must follow the uses of
        // slots[v] above, while v still names the clipped vertex.
        next[u] = w;
        v = w;
        --nv;
        // A successful clip can turn neighbouring corners into ears, so the remaining vertices get
        // a fresh allowance.
        counter = 2 * nv;
    }
    return result;
}

// --- bounds ---------------------------------------------------------------------------------------

void TerrainRect::Grow(const std::vector<Vector2>& points)
{
    // Growth starts from the current sides, so a rectangle left at its defaults keeps the origin
    // inside. A NaN coordinate fails the comparisons and changes nothing.
    for (const Vector2& p : points)
    {
        if (p.x < xMin)
            xMin = p.x;
        if (p.x > xMax)
            xMax = p.x;
        if (p.y < yMin)
            yMin = p.y;
        if (p.y > yMax)
            yMax = p.y;
    }
}

void TerrainRect::Clamp(Vector2& p) const
{
    // std::clamp requires its lower limit not to exceed the upper one; an inverted rectangle
    // collapses to its minimum here.
    p.x = std::clamp(p.x, xMin, std::max(xMin, xMax));
    p.y = std::clamp(p.y, yMin, std::max(yMin, yMax));
}

// Side i runs from out[i] to out[i + 1]; the repeated fifth corner lets side 3 be read the same
// way. BuildOutline depends on this order.
void TerrainRect::GetOutline(Vector2 out[5]) const
{
    out[0] = Vector2{xMax, yMin};
    out[1] = Vector2{xMin, yMin};
    out[2] = Vector2{xMin, yMax};
    out[3] = Vector2{xMax, yMax};
    out[4] = out[0];
}

// Changes one coordinate only, so a point outside the rectangle can land on the side's extension
// beyond a corner.
Vector2 TerrainRect::ProjectToSide(int32_t side, Vector2 p) const
{
    switch (side)
    {
    case 0:
        return Vector2{p.x, yMin};
    case 1:
        return Vector2{xMin, p.y};
    case 2:
        return Vector2{p.x, yMax};
    case 3:
        return Vector2{xMax, p.y};
    default:
        return Vector2{0.0f, 0.0f};
    }
}

// --- curve ----------------------------------------------------------------------------------------

bool TerrainCurve::SegmentCrossesCurve(int32_t first, int32_t end, Vector2 a, Vector2 b) const
{
    const int32_t count = static_cast<int32_t>(nodes.size());
    for (int32_t k = std::max(first, 0); k < end && k + 1 < count; ++k)
        if (TerrainGeometry::SegmentsIntersect(nodes[k], nodes[k + 1], a, b))
            return true;
    return false;
}

int32_t TerrainCurve::SnapToSide(Vector2& p, int32_t first, int32_t end) const
{
    // In the order of the side numbers, so an index here is also a side. In bounds of 0 to 10, the
    // point (1, 4) has distances 4, 1, 6 and 9 and moves to (0, 4) on side 1 if the curve is not
    // in the way.
    const float distances[4] = {std::fabs(bounds.yMin - p.y), std::fabs(bounds.xMin - p.x),
                                std::fabs(bounds.yMax - p.y), std::fabs(bounds.xMax - p.x)};
    int32_t best = -1;
    float d = FLT_MAX;
    if (distances[0] < FLT_MAX && !SegmentCrossesCurve(first, end, p, bounds.ProjectToSide(0, p)))
    {
        best = 0;
        d = distances[0];
    }
    for (int32_t side = 1; side < 4; ++side)
    {
        // The distance is compared first, which saves the walk along the curve for sides that
        // could not win. On equal distances the lower side number stays.
        if (d > distances[side] && !SegmentCrossesCurve(first, end, p, bounds.ProjectToSide(side, p)))
        {
            best = side;
            d = distances[side];
        }
    }
    if (best < 0)
    {
        best = 0;
        for (int32_t side = 1; side < 4; ++side)
            if (distances[side] < distances[best])
                best = side;
    }
    p = bounds.ProjectToSide(best, p);
    return best;
}

// Skips segment 0, which starts at the node itself and would report a crossing with any path
// leaving it. SnapLastNode leaves out the last segment for the same reason.
int32_t TerrainCurve::SnapFirstNode(Vector2& p) const
{
    return SnapToSide(p, 1, static_cast<int32_t>(nodes.size()) - 1);
}

int32_t TerrainCurve::SnapLastNode(Vector2& p) const
{
    return SnapToSide(p, 0, static_cast<int32_t>(nodes.size()) - 2);
}

std::vector<Vector2> TerrainCurve::BuildOutline() const
{
    std::vector<Vector2> result;
    if (nodes.empty())
        return result;
    result.reserve(nodes.size() + 3);
    Vector2 corners[5];
    bounds.GetOutline(corners);
    Vector2 q = nodes.front();
    const int32_t endSide = SnapFirstNode(q);
    Vector2 p = nodes.back();
    const int32_t startSide = SnapLastNode(p);
    if (!closed)
    {
        // An end already on its side is in the node list, so adding the snapped point would repeat
        // it.
        if (p != nodes.back())
            result.push_back(p);
        int32_t i = startSide;
        // With both ends on one side, corners are needed only if the last end is at least as near
        // to that side's end corner as the first; otherwise the first end lies straight ahead.
        if (Vector2::SqrMagnitude(p - corners[i + 1]) <= Vector2::SqrMagnitude(q - corners[i + 1]) ||
            startSide != endSide)
        {
            // Corners are added before the test, so equal sides go all the way round through four
            // corners. From side 3 to side 1 the walk adds (xMax, yMin), wraps to 0, adds (xMin,
            // yMin) and stops.
            do
            {
                ++i;
                result.push_back(corners[i]);
                i %= 4;
            } while (i != endSide);
        }
        if (q != nodes.front())
            result.push_back(q);
    }
    result.insert(result.end(), nodes.begin(), nodes.end());
    if (result.size() > 1 && result.back() == result.front())
        result.pop_back();
    return result;
}

// Needs a neighbour on both sides of i. The width is measured along the bisector of the two
// normals; where the curve doubles straight back they cancel and the point stays on the node.
Vector2 TerrainCurve::GetInnerOffset(int32_t i, float width) const
{
    const Vector2 nIn = Normal(nodes[i] - nodes[i - 1]);
    const Vector2 nOut = Normal(nodes[i + 1] - nodes[i]);
    Vector2 point = nodes[i] + Normalized(nIn + nOut) * width;
    bounds.Clamp(point);
    return point;
}

Vector2 TerrainCurve::GetFirstOffset(float width) const
{
    const Vector2 node = nodes[0];
    Vector2 p = node;
    SnapFirstNode(p);
    // An end already on the boundary gets no width, so the strip starts there in a point.
    if (p == node)
        return node;
    const Vector2 dir = nodes[1] - node;
    const Vector2 w = Normal(dir) * width;
    Vector2 q;
    // Slides from the node towards its side until it meets the first segment's line moved inward
    // by width. In bounds of 0 to 10, node (5, 2) with next node (9, 2) and width 1 gives (5, 1).
    // If the lines are parallel or meet behind the node, the offset is the node itself.
    if (!TerrainGeometry::RayLineIntersection(q, Vector2{0.0f, 0.0f}, p - node, w, w + dir))
        q = Vector2{0.0f, 0.0f};
    Vector2 result = node + q;
    bounds.Clamp(result);
    return result;
}

Vector2 TerrainCurve::GetLastOffset(float width) const
{
    const int32_t last = static_cast<int32_t>(nodes.size()) - 1;
    const Vector2 node = nodes[last];
    Vector2 p = node;
    SnapLastNode(p);
    if (p == node)
        return node;
    // Points into the node, along the curve, so the normal falls on the same side as for the other
    // nodes.
    const Vector2 dir = node - nodes[last - 1];
    const Vector2 w = Normal(dir) * width;
    Vector2 q;
    if (!TerrainGeometry::RayLineIntersection(q, Vector2{0.0f, 0.0f}, p - node, w, w + dir))
        q = Vector2{0.0f, 0.0f};
    Vector2 result = node + q;
    bounds.Clamp(result);
    return result;
}

// Needs one width per node.
std::vector<Vector2> TerrainCurve::ComputeOffsetCurve(const std::vector<float>& widths) const
{
    const int32_t count = static_cast<int32_t>(nodes.size());
    std::vector<Vector2> points;
    if (count < 2)
        return points;
    points.reserve(static_cast<size_t>(count));
    points.push_back(GetFirstOffset(widths[0]));
    for (int32_t i = 1; i < count - 1; ++i)
        points.push_back(GetInnerOffset(i, widths[i]));
    points.push_back(GetLastOffset(widths[count - 1]));
    // Where the offset curve crosses itself, the points between the crossing segments all move to
    // the crossing: if segments 1 and 4 meet, points 2, 3 and 4 become that point. None are
    // removed, because BuildEdgeStrip pairs them with nodes by index. Neighbouring segments share
    // a point and are not compared.
    for (int32_t j = 0; j + 1 < count - 1; ++j)
    {
        for (int32_t k = j + 2; k < count - 1; ++k)
        {
            Vector2 hit;
            if (TerrainGeometry::SegmentIntersection(hit, points[j], points[j + 1], points[k], points[k + 1]))
            {
                for (int32_t m = j + 1; m <= k; ++m)
                    points[m] = hit;
                break;
            }
        }
    }
    return points;
}

TerrainBand BuildColliderBand(const std::vector<Vector2>& outline, float depth)
{
    TerrainBand band;
    const int32_t n = static_cast<int32_t>(outline.size());
    if (n == 0)
        return band;
    band.vertices.resize(static_cast<size_t>(2 * n));
    band.indices.resize(static_cast<size_t>(6 * n));
    for (int32_t g = 0; g < n; ++g)
    {
        band.vertices[2 * g] = Vector3{outline[g].x, outline[g].y, -depth / 2.0f};
        band.vertices[2 * g + 1] = Vector3{outline[g].x, outline[g].y, depth / 2.0f};
    }
    const int32_t m = 2 * n;
    for (int32_t g = 0; g < n; ++g)
    {
        const int32_t i = 2 * g;
        int32_t* t = &band.indices[6 * g];
        // For three points m is 6, and the last quad gets 4, 5, 0 and 0, 5, 1, which closes the
        // band.
        t[0] = i % m;
        t[1] = (i + 1) % m;
        t[2] = (i + 2) % m;
        t[3] = (i + 2) % m;
        t[4] = (i + 1) % m;
        t[5] = (i + 3) % m;
    }
    return band;
}

TerrainStrip BuildEdgeStrip(const TerrainCurve& curve, const std::vector<float>& widths)
{
    TerrainStrip strip;
    const std::vector<Vector2>& nodes = curve.nodes;
    const int32_t n = static_cast<int32_t>(nodes.size());
    if (n < 2)
        return strip;
    const std::vector<Vector2> offsets = curve.ComputeOffsetCurve(widths);
    strip.vertices.resize(static_cast<size_t>(2 * n));
    strip.uvs.resize(static_cast<size_t>(2 * n));
    strip.colors.resize(static_cast<size_t>(2 * n));
    strip.indices.resize(static_cast<size_t>(6 * n - 6));
    const TorvoEngine::Color onCurve{1.0f, 0.0f, 0.0f, 0.0f}, inner{0.0f, 0.0f, 0.0f, 0.0f};
    strip.vertices[0] = Vector3{nodes[0].x, nodes[0].y, 0.0f};
    strip.vertices[1] = Vector3{offsets[0].x, offsets[0].y, 0.0f};
    strip.uvs[0] = strip.uvs[1] = Vector2{0.0f, 0.0f};
    strip.colors[0] = onCurve;
    strip.colors[1] = inner;
    float length = 0.0f;
    for (int32_t b = 1; b < n; ++b)
    {
        length += Vector2::Distance(nodes[b], nodes[b - 1]);
        strip.vertices[2 * b] = Vector3{nodes[b].x, nodes[b].y, -0.01f};
        strip.vertices[2 * b + 1] = Vector3{offsets[b].x, offsets[b].y, 0.0f};
        // Both vertices of a pair take the length along the nodes, not along the offset curve.
        // Nodes (0, 0), (3, 4), (3, 10) give 0, 5 and 11.
        strip.uvs[2 * b] = strip.uvs[2 * b + 1] = Vector2{length, static_cast<float>(b)};
        strip.colors[2 * b] = onCurve;
        strip.colors[2 * b + 1] = inner;
        const int32_t i = 2 * b - 2;
        int32_t* t = &strip.indices[6 * (b - 1)];
        auto xy = [&](int32_t k) { return Vector2{strip.vertices[k].x, strip.vertices[k].y}; };
        // Vertices i and i + 2 are the segment's nodes, i + 1 and i + 3 their offsets. If i + 3
        // lies inside the triangle of the other three, the quad is concave there and the usual
        // diagonal would make the triangles overlap, so it is split from i to i + 3. Both splits
        // keep the same winding.
        if (TerrainGeometry::PointInTriangle(xy(i + 3), xy(i), xy(i + 2), xy(i + 1)))
        {
            const int32_t tri[6] = {i, i + 3, i + 1, i, i + 2, i + 3};
            std::copy(tri, tri + 6, t);
        }
        else
        {
            const int32_t tri[6] = {i, i + 2, i + 1, i + 1, i + 2, i + 3};
            std::copy(tri, tri + 6, t);
        }
    }
    return strip;
}
