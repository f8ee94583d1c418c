/*
 * Turns the alpha channel of an RGBA block into closed polygons with whole-number coordinates.
 * GenerateOutlineFromPixels drives everything: it fills one OutlineMask from a distance field,
 * copies it, and uses up the copy region by region while the unchanged original tells material
 * from hole. Each region goes through TraceBoundary, RemoveRegion and ReduceStaircase as integer
 * corners, then becomes an OutlinePath of float points. A second loop simplifies, clips and rounds
 * the paths once they are all collected, because automatic detail depends on their combined area
 * and point counts.
 */
#include "engine/textures/SpriteOutline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

namespace
{
// Direction from a previous point to the probe start, indexed by the step's x and y classes.
constexpr int32_t kDirectionTable[9] = {0, 1, 2, 7, -1, 3, 6, 5, 4};
// Neighbour offsets for directions 0 to 7 in steps of 45 degrees, from (-1, 0) through (-1, -1)
// and (0, -1) onwards. kDirectionTable uses the same numbering, so the three tables must change
// together.
constexpr int32_t kOffsetX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int32_t kOffsetY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

struct Corner
{
    int32_t x, y;
};

// Gives the direction one step past the previous point, so a scan that begins there meets the
// previous point last. Coming from the left, xi is 1 and yi is 0, which gives direction 1, (-1,
// -1), while the previous point lies in direction 0. ReduceStaircase reads the same number as a
// heading: +x is 1, the diagonal is 2, +y is 3. Equal points give -1.
int32_t DirectionIndex(int32_t px, int32_t py, int32_t cx, int32_t cy)
{
    const int32_t xi = px > cx ? 7 : (px < cx ? 1 : 4);
    const int32_t yi = py > cy ? 1 : (py < cy ? -1 : 0);
    return kDirectionTable[xi - yi];
}

float Cross(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

// True when segments p1-p2 and q1-q2 cross (touching at shared end points does not count).
bool SegmentsCross(const OutlinePoint& p1, const OutlinePoint& p2, const OutlinePoint& q1, const OutlinePoint& q2)
{
    // d1 and d2 tell on which sides of the line p1-p2 the points q1 and q2 lie; d3 and d4 do the
    // same with the segments exchanged. A product of 0 fails the strict tests, so touching or
    // collinear segments do not cross.
    const float d1 = Cross(p2.x - p1.x, p2.y - p1.y, q1.x - p1.x, q1.y - p1.y);
    const float d2 = Cross(p2.x - p1.x, p2.y - p1.y, q2.x - p1.x, q2.y - p1.y);
    const float d3 = Cross(q2.x - q1.x, q2.y - q1.y, p1.x - q1.x, p1.y - q1.y);
    const float d4 = Cross(q2.x - q1.x, q2.y - q1.y, p2.x - q1.x, p2.y - q1.y);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Walks one boundary from start over the remaining grid.
std::vector<Corner> TraceBoundary(const OutlineMask& remaining, Corner start, float& area)
{
    std::vector<Corner> boundary;
    boundary.push_back(start);
    area = 0;
    // The start comes from FindFirst, so the corner to its left is clear and can stand for the
    // point the walk came from.
    Corner previous{start.x - 1, start.y};
    Corner current = start;
    // Bounds a walk that does not step back onto start. Corners can be visited more than once, so
    // the limit is above the grid size.
    const size_t cap = static_cast<size_t>(remaining.GetWidth()) * remaining.GetHeight() * 2 + 8;
    for (;;)
    {
        const int32_t d = DirectionIndex(previous.x, previous.y, current.x, current.y);
        bool found = false;
        Corner next{0, 0};
        // Starting just past the previous point makes the walk take the outermost set neighbour
        // and follow the edge. The previous point is the eighth candidate, so a line one corner
        // wide can be walked back along.
        for (int32_t k = 0; k < 8 && d >= 0; ++k)
        {
            const int32_t dir = (d + k) & 7;
            const int32_t nx = current.x + kOffsetX[dir], ny = current.y + kOffsetY[dir];
            if (remaining.Get(nx, ny))
            {
                next = Corner{nx, ny};
                found = true;
                break;
            }
        }
        // An isolated corner ends here as a single point with area 0.
        if (!found)
            break;
        // The shoelace term is added before the test for start, so the closing edge counts too.
        // The eight unit steps around 2 x 2 pixels sum to 4.
        area += 0.5f * (static_cast<float>(current.x) * next.y - static_cast<float>(current.y) * next.x);
        if (next.x == start.x && next.y == start.y)
            break;
        boundary.push_back(next);
        if (boundary.size() > cap)
            break;
        previous = current;
        current = next;
    }
    return boundary;
}

// Toggles every corner enclosed by or on the boundary (even-odd), then clears the boundary itself:
// the traced region leaves the grid and its holes appear as new regions.
void RemoveRegion(OutlineMask& remaining, const std::vector<Corner>& boundary)
{
    int32_t minX = boundary[0].x, maxX = minX, minY = boundary[0].y, maxY = minY;
    for (const Corner& c : boundary)
    {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    // A flood from outside the boundary's box with 4-connectivity: an 8-connected closed boundary
    // keeps it out, so whatever it does not reach is enclosed.
    const int32_t bw = maxX - minX + 3, bh = maxY - minY + 3;
    std::vector<uint8_t> cell(static_cast<size_t>(bw) * bh, 0); // 1 boundary, 2 outside
    for (const Corner& c : boundary)
        cell[static_cast<size_t>(c.y - minY + 1) * bw + (c.x - minX + 1)] = 1;
    std::vector<int32_t> stack;
    // Cell 0 lies in the one-cell margin around the box, so it is not a boundary cell, and the
    // margin lets the flood reach every side.
    stack.push_back(0);
    cell[0] = 2;
    while (!stack.empty())
    {
        const int32_t i = stack.back();
        stack.pop_back();
        const int32_t x = i % bw, y = i / bw;
        const int32_t nx[4] = {x - 1, x + 1, x, x};
        const int32_t ny[4] = {y, y, y - 1, y + 1};
        for (int32_t k = 0; k < 4; ++k)
        {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= bw || ny[k] >= bh)
                continue;
            const int32_t j = ny[k] * bw + nx[k];
            if (cell[j] == 0)
            {
                cell[j] = 2;
                stack.push_back(j);
            }
        }
    }
    // Leaving out the margin keeps the coordinates inside the grid, which Toggle and Clear do not
    // check. Cells marked 2 stay untouched because they can belong to other regions within the
    // same box.
    for (int32_t y = 1; y < bh - 1; ++y)
        for (int32_t x = 1; x < bw - 1; ++x)
        {
            const uint8_t v = cell[static_cast<size_t>(y) * bw + x];
            if (v == 0)
                remaining.Toggle(x - 1 + minX, y - 1 + minY);
            else if (v == 1)
                remaining.Clear(x - 1 + minX, y - 1 + minY);
        }
}

// Splits a run at its farthest corner until each dropped corner is within half a pixel of its
// chord, measured along the chord's shorter axis. The cross product divided by the longer side is
// that offset, so the test scales the threshold instead of dividing. For the chord (0, 0) to (4,
// 1) the threshold is 2: corner (2, 0) gives 2 and is dropped, (3, 0) gives 3 and is kept.
void KeepFarthest(const std::vector<Corner>& pts, size_t from, size_t to, std::vector<uint8_t>& keep)
{
    // Points strictly between from and to (cyclic indices), to > from in unrolled form.
    const size_t n = pts.size();
    if (to <= from + 1)
        return;
    const Corner& a = pts[from % n];
    const Corner& b = pts[to % n];
    const float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
    const float threshold = 0.5f * std::max(std::fabs(dx), std::fabs(dy));
    float best = -1;
    size_t bestIndex = from;
    for (size_t i = from + 1; i < to; ++i)
    {
        const Corner& p = pts[i % n];
        const float c = std::fabs(Cross(dx, dy, static_cast<float>(p.x - a.x), static_cast<float>(p.y - a.y)));
        if (c > best)
        {
            best = c;
            bestIndex = i;
        }
    }
    // When both ends share a position, the products and the threshold are all 0, and the strict
    // test keeps nothing.
    if (best > threshold)
    {
        keep[bestIndex % n] = 1;
        // bestIndex is still unrolled, so both halves have from < to even across the wrap-around.
        KeepFarthest(pts, from, bestIndex, keep);
        KeepFarthest(pts, bestIndex, to, keep);
    }
}

// Corners where the run of edge directions breaks, then the points that stand out of the chords.
std::vector<Corner> ReduceStaircase(const std::vector<Corner>& pts)
{
    const size_t n = pts.size();
    std::vector<int32_t> dirs(n);
    for (size_t i = 0; i < n; ++i)
    {
        const Corner& a = pts[i];
        const Corner& b = pts[(i + 1) % n];
        dirs[i] = DirectionIndex(a.x, a.y, b.x, b.y);
    }
    std::vector<uint8_t> keep(n, 0);
    // Index 0 is kept even in the middle of a run, so corners[0] is 0 and the last range below
    // ends at n.
    keep[0] = 1;
    int32_t first = dirs[0];
    int32_t second = -1;
    for (size_t i = 1; i < n; ++i)
    {
        const int32_t d = dirs[i];
        // A run may mix two headings 45 degrees apart, as a sloping pixel edge does. With first 1
        // and second 2, headings 1 and 2 continue the run, while 0 breaks it although it also
        // neighbours 1.
        const bool neighbour = d == first || d == ((first + 1) & 7) || d == ((first + 7) & 7);
        const bool fits = neighbour && (d == first || second < 0 || d == second);
        if (fits)
        {
            if (d != first)
                second = d;
            continue;
        }
        keep[i] = 1;
        first = d;
        second = -1;
    }
    std::vector<size_t> corners;
    for (size_t i = 0; i < n; ++i)
        if (keep[i])
            corners.push_back(i);
    // The caller passes at least three corners, so 0, n / 3 and 2n / 3 are different indices: n =
    // 10 gives 0, 3 and 6.
    if (corners.size() < 3)
    {
        // A closed outline needs three anchors to measure chords against.
        keep[n / 3] = keep[(2 * n) / 3] = 1;
        corners.clear();
        for (size_t i = 0; i < n; ++i)
            if (keep[i])
                corners.push_back(i);
    }
    // The list of corners is fixed before this loop, so points that KeepFarthest adds do not start
    // ranges of their own.
    for (size_t c = 0; c < corners.size(); ++c)
    {
        const size_t from = corners[c];
        const size_t to = c + 1 < corners.size() ? corners[c + 1] : corners[0] + n;
        KeepFarthest(pts, from, to, keep);
    }
    std::vector<Corner> out;
    for (size_t i = 0; i < n; ++i)
        if (keep[i])
            out.push_back(pts[i]);
    return out;
}

// Turns the edge a quarter clockwise, away from the inside of a counter-clockwise path: (0, 0) to
// (4, 0) gives (0, -1). A shorter edge than 1e-5 gives a zero normal, so duplicate points cause no
// division by zero and add nothing to the sums made from it.
void EdgeNormal(const OutlinePoint& a, const OutlinePoint& b, float& nx, float& ny)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-5f)
    {
        nx = ny = 0;
        return;
    }
    nx = dy / length;
    ny = -dx / length;
}

// A point's normal is the unit sum of its two edge normals. At a right angle both parts are about
// 0.71 in size, so an offset of 1 moves each side by 0.71. A sum of 0, as where the path doubles
// back, stays 0.
void ComputeNormals(std::vector<OutlinePoint>& pts)
{
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i)
    {
        float ax, ay, bx, by;
        EdgeNormal(pts[(i + n - 1) % n], pts[i], ax, ay);
        EdgeNormal(pts[i], pts[(i + 1) % n], bx, by);
        float sx = ax + bx, sy = ay + by;
        const float length = std::sqrt(sx * sx + sy * sy);
        if (length > 0)
        {
            sx /= length;
            sy /= length;
        }
        pts[i].normalX = sx;
        pts[i].normalY = sy;
    }
}

float PolygonArea(const OutlinePoint* const* pts, size_t n)
{
    float area = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const OutlinePoint& a = *pts[i];
        const OutlinePoint& b = *pts[(i + 1) % n];
        area += a.x * b.y - a.y * b.x;
    }
    return 0.5f * std::fabs(area);
}

// The tolerance scales with b alone, so the argument order matters. With 10 ulps it is about
// 1.2e-6 against 1, but only ten smallest denormals against 0, which is nearly an exact
// comparison.
bool NearlyEqualUlps(float a, float b, int32_t ulps)
{
    return std::fabs(a - b) <= static_cast<float>(ulps) * std::max(std::fabs(b) * FLT_EPSILON,
                                                                     std::numeric_limits<float>::denorm_min());
}

// Removes points greedily, cheapest first, editing the caller's vector through a reference that
// must stay valid. Run searches the whole path for the lowest value each time, while TryRemove
// renews normals and costs only around the gap.
class Simplifier
{
public:
    explicit Simplifier(std::vector<OutlinePoint>& pts) : m_Points(pts) {}

    void Run(size_t target)
    {
        // The caller has moved the points since their normals were made. All normals must be ready
        // before the first UpdateCost, which reads those of the neighbours.
        ComputeNormals(m_Points);
        for (size_t i = 0; i < m_Points.size(); ++i)
            UpdateCost(i);
        // A removal needs the point itself and two different neighbours on each side, so at least
        // five points; the path never falls below four.
        while (m_Points.size() > target && m_Points.size() >= 5)
        {
            std::vector<uint8_t> tried(m_Points.size(), 0);
            bool removed = false;
            // Goes through the candidates by rising value until one can be removed without a
            // crossing. A refused point keeps cost -1 until a removal close by computes it again.
            for (;;)
            {
                size_t best = SIZE_MAX;
                float bestValue = std::numeric_limits<float>::infinity();
                for (size_t i = 0; i < m_Points.size(); ++i)
                {
                    const OutlinePoint& p = m_Points[i];
                    if (tried[i] || p.cost < 0)
                        continue;
                    // removedArea carries the cost of earlier removals beside this point, so
                    // losses in one place add up: a point of cost 2 next to a removal of 5 ranks
                    // as 7.
                    const float value = p.cost + p.removedArea;
                    if (value < bestValue)
                    {
                        bestValue = value;
                        best = i;
                    }
                }
                if (best == SIZE_MAX)
                    break;
                if (TryRemove(best))
                {
                    removed = true;
                    break;
                }
                tried[best] = 1;
                m_Points[best].cost = -1;
            }
            if (!removed)
                break;
        }
    }

private:
    size_t Prev(size_t i) const { return (i + m_Points.size() - 1) % m_Points.size(); }
    size_t Next(size_t i) const { return (i + 1) % m_Points.size(); }

    void UpdateCost(size_t i)
    {
        OutlinePoint& p = m_Points[i];
        const OutlinePoint& a = m_Points[Prev(i)];
        const OutlinePoint& b = m_Points[Next(i)];
        // v is twice the signed area of the triangle prev, point, next; for the counter-clockwise
        // outlines traced here a point bulging outward has v <= 0.
        const float v = Cross(b.x - a.x, b.y - a.y, p.x - a.x, p.y - a.y);
        p.convexity = v <= 0 ? 1 : -1;
        // An early return below leaves the point marked as not removable.
        p.cost = -1;
        p.extension = 0;
        if (p.convexity > 0)
        {
            // Twice the area of the triangle cut off. Neighbours (0, 0) and (4, 0) with the point
            // at (2, -1) give v = -4 and cost 4; a collinear point costs 0.
            p.cost = -v;
            return;
        }
        float t = 0;
        if (!Extension(Prev(i), i, Next(i), t))
            return;
        p.extension = t;
        OutlinePoint a2 = a, b2 = b;
        a2.x += t * a.normalX;
        a2.y += t * a.normalY;
        b2.x += t * b.normalX;
        b2.y += t * b.normalY;
        const OutlinePoint* quad[5] = {&a, &a2, &b2, &b, &p};
        p.cost = PolygonArea(quad, 5);
    }

    // The distance t both neighbours slide along their normals so that the edge between them passes
    // through the concave point.
    bool Extension(size_t ia, size_t ip, size_t ib, float& t) const
    {
        const OutlinePoint& a = m_Points[ia];
        const OutlinePoint& p = m_Points[ip];
        const OutlinePoint& b = m_Points[ib];
        const float dot = a.normalX * b.normalX + a.normalY * b.normalY;
        // Refuses normals that are perpendicular, parallel or more than 90 degrees apart. A zero
        // normal gives a dot of 0 and is refused too.
        if (dot < 0 || NearlyEqualUlps(dot, 0.0f, 10) || NearlyEqualUlps(dot, 1.0f, 10))
            return false;
        // cross((b - a) + t (nb - na), (p - a) - t na) = 0
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float ex = b.normalX - a.normalX, ey = b.normalY - a.normalY;
        const float fx = p.x - a.x, fy = p.y - a.y;
        // Coefficients of the equation above for t squared, t and 1. The first is na x nb because
        // na x na vanishes, and qc, the value at t = 0, equals v in UpdateCost.
        const float qa = Cross(a.normalX, a.normalY, b.normalX, b.normalY);
        const float qb = Cross(ex, ey, fx, fy) - Cross(dx, dy, a.normalX, a.normalY);
        const float qc = Cross(dx, dy, fx, fy);
        // With qa near 0 the equation is linear, and the quadratic formula would divide by almost
        // nothing.
        if (std::fabs(qa) <= 1e-5f)
        {
            if (std::fabs(qb) <= 1e-5f)
                return false;
            t = -qc / qb;
        }
        else
        {
            const float disc = qb * qb - 4 * qa * qc;
            if (disc < 0)
                return false;
            const float root = std::sqrt(disc);
            const float t1 = (-qb - root) / (2 * qa), t2 = (-qb + root) / (2 * qa);
            // A negative qa swaps the order of t1 and t2, so they are sorted first. The smaller
            // positive root is the shorter slide; if neither is positive, the return test refuses
            // it.
            const float lo = std::min(t1, t2), hi = std::max(t1, t2);
            t = lo > 0 ? lo : hi;
        }
        return t > 0 && std::isfinite(t);
    }

    // The skipped edges either disappear with the removal, move with it, or share an end with a
    // new edge.
    bool Crosses(const OutlinePoint& p, const OutlinePoint& q, size_t skipFrom, size_t skipTo) const
    {
        // Tests p-q against every edge of the path except those touching the points skipFrom..skipTo.
        const size_t n = m_Points.size();
        for (size_t i = 0; i < n; ++i)
        {
            const size_t j = Next(i);
            bool skip = false;
            // The exit test follows the comparison, so skipTo is included. From 8 to 1 in a path
            // of ten this visits 8, 9, 0 and 1.
            for (size_t k = skipFrom;; k = Next(k))
            {
                if (i == k || j == k)
                    skip = true;
                if (k == skipTo)
                    break;
            }
            if (!skip && SegmentsCross(p, q, m_Points[i], m_Points[j]))
                return true;
        }
        return false;
    }

    // All crossing tests come before the first change, so a false result leaves the path as it was
    // and the indices in Run stay valid.
    bool TryRemove(size_t i)
    {
        const size_t ia = Prev(i), ib = Next(i);
        OutlinePoint& p = m_Points[i];
        const float cost = p.cost;
        if (p.convexity > 0)
        {
            if (Crosses(m_Points[ia], m_Points[ib], ia, ib))
                return false;
        }
        else
        {
            OutlinePoint a2 = m_Points[ia], b2 = m_Points[ib];
            a2.x += p.extension * a2.normalX;
            a2.y += p.extension * a2.normalY;
            b2.x += p.extension * b2.normalX;
            b2.y += p.extension * b2.normalY;
            // Sliding both neighbours changes three edges, up to the points one further out, so
            // all three are tested.
            const size_t iaa = Prev(ia), ibb = Next(ib);
            if (Crosses(m_Points[iaa], a2, iaa, ibb) || Crosses(a2, b2, iaa, ibb) || Crosses(b2, m_Points[ibb], iaa, ibb))
                return false;
            m_Points[ia].x = a2.x;
            m_Points[ia].y = a2.y;
            m_Points[ib].x = b2.x;
            m_Points[ib].y = b2.y;
        }
        // Must precede the erase, which shifts the indices behind i.
        m_Points[ia].removedArea += cost;
        m_Points[ib].removedArea += cost;
        m_Points.erase(m_Points.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_Points.size() < 3)
            return true;
        // The neighbours now sit at i - 1 and i (mod the new size).
        const size_t n = m_Points.size();
        // Removing index 9 of 10 leaves n = 9 and gives na = 8 and nb = 0; removing index 0 gives
        // the same pair.
        const size_t na = (i + n - 1) % n, nb = i % n;
        // Moved neighbours also turn the edges beyond them, so four normals change.
        for (size_t k : {Prev(na), na, nb, Next(nb)})
        {
            const size_t kp = Prev(k), kn = Next(k);
            float ax, ay, bx, by;
            EdgeNormal(m_Points[kp], m_Points[k], ax, ay);
            EdgeNormal(m_Points[k], m_Points[kn], bx, by);
            float sx = ax + bx, sy = ay + by;
            const float length = std::sqrt(sx * sx + sy * sy);
            m_Points[k].normalX = length > 0 ? sx / length : 0;
            m_Points[k].normalY = length > 0 ? sy / length : 0;
        }
        // Costs read the normals of adjacent points, so they change one point further out than the
        // normals and need all four finished. Indices that repeat on a short path are merely
        // computed twice.
        for (size_t k : {Prev(Prev(na)), Prev(na), na, nb, Next(nb), Next(Next(nb))})
            UpdateCost(k);
        return true;
    }

    std::vector<OutlinePoint>& m_Points;
};

// One half-plane of the clip: keep points with sign * (coordinate - limit) >= 0.
void ClipAgainst(std::vector<OutlinePoint>& pts, int32_t axis, float limit, float sign)
{
    if (pts.empty())
        return;
    std::vector<OutlinePoint> out;
    const size_t n = pts.size();
    auto value = [&](const OutlinePoint& p) { return sign * ((axis == 0 ? p.x : p.y) - limit); };
    for (size_t i = 0; i < n; ++i)
    {
        const OutlinePoint& a = pts[i];
        const OutlinePoint& b = pts[(i + 1) % n];
        const float va = value(a), vb = value(b);
        if (va >= 0)
            out.push_back(a);
        if ((va >= 0) != (vb >= 0))
        {
            // The signs differ, so the divisor is not 0. With limit 10 and sign -1, going from x =
            // 8 to 12 gives va = 2, vb = -2 and t = 0.5.
            const float t = va / (va - vb);
            OutlinePoint c = a;
            c.x = a.x + t * (b.x - a.x);
            c.y = a.y + t * (b.y - a.y);
            // Set exactly, so that rounding in the interpolation cannot leave the point beyond the
            // limit.
            if (axis == 0)
                c.x = limit;
            else
                c.y = limit;
            out.push_back(c);
        }
    }
    pts.swap(out);
}

float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    // A segment without length counts as the point a.
    float t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0.0f;
    t = std::min(std::max(t, 0.0f), 1.0f);
    const float cx = a.x + t * dx - p.x, cy = a.y + t * dy - p.y;
    return std::sqrt(cx * cx + cy * cy);
}

// Drops points lying on the segment between their neighbours (across the wrap-around too).
void DropStraightPoints(std::vector<Vector2f>& pts)
{
    bool changed = true;
    // A removal can straighten a point already passed, so passes repeat until one changes nothing.
    // The list can shrink to two points.
    while (changed && pts.size() >= 3)
    {
        changed = false;
        for (size_t i = 0; i < pts.size() && pts.size() >= 3; ++i)
        {
            const size_t n = pts.size();
            if (DistanceToSegment(pts[i], pts[(i + n - 1) % n], pts[(i + 1) % n]) <= 1e-4f)
            {
                pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                // The next point has moved into slot i. At 0 the unsigned index wraps round and
                // ++i brings it back to 0.
                --i;
            }
        }
    }
}
} // namespace

// There is one more corner than pixels along each axis: 3 x 2 pixels give 4 x 3 corners, 12 bits,
// rounded up to one word.
OutlineMask::OutlineMask(int32_t width, int32_t height) : m_Width(width + 1), m_Height(height + 1)
{
    const uint64_t bits = static_cast<uint64_t>(m_Width) * static_cast<uint64_t>(m_Height);
    m_Bits.assign(static_cast<size_t>((bits + 31) / 32), 0u);
}

bool OutlineMask::Get(int32_t x, int32_t y) const
{
    // TraceBoundary probes past the border, where corners read as clear. Set, Clear and Toggle
    // have no such test and need coordinates in range.
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return false;
    const size_t i = Index(x, y);
    return (m_Bits[i >> 5] >> (i & 31)) & 1u;
}

void OutlineMask::Set(int32_t x, int32_t y)
{
    const size_t i = Index(x, y);
    m_Bits[i >> 5] |= 1u << (i & 31);
}

void OutlineMask::Clear(int32_t x, int32_t y)
{
    const size_t i = Index(x, y);
    m_Bits[i >> 5] &= ~(1u << (i & 31));
}

void OutlineMask::Toggle(int32_t x, int32_t y)
{
    const size_t i = Index(x, y);
    m_Bits[i >> 5] ^= 1u << (i & 31);
}

bool OutlineMask::FindFirst(int32_t& x, int32_t& y) const
{
    for (size_t w = 0; w < m_Bits.size(); ++w)
    {
        if (m_Bits[w] == 0)
            continue;
        // Zero words are skipped above because __builtin_ctz is undefined for 0. In a grid 5 wide,
        // bit 6 gives x = 1 and y = 1.
        const size_t i = w * 32 + static_cast<size_t>(__builtin_ctz(m_Bits[w]));
        x = static_cast<int32_t>(i % m_Width);
        y = static_cast<int32_t>(i / m_Width);
        return true;
    }
    return false;
}

bool GenerateOutlineFromPixels(const uint8_t* rgba, size_t byteCount, int32_t width, int32_t height,
                               const OutlineSettings& settings, std::vector<std::vector<Vector2f>>& paths)
{
    paths.clear();
    const uint64_t pixelCount = width >= 1 && height >= 1 ? static_cast<uint64_t>(width) * height : 0;
    // Dividing the byte count avoids a product that could overflow, and a width or height below 1
    // has already made pixelCount 0.
    if (rgba == nullptr || pixelCount == 0 || pixelCount > (uint64_t(1) << 40) || byteCount / 4 < pixelCount)
    {
        ReportLogEntry(Format("Sprite outline generation failed - the pixel region %d x %d does not fit %zu bytes.",
                              width, height, byteCount),
                       __LINE__, kLogModeError);
        return false;
    }
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);

    // Opaque pixels grown by the city-block distance.
    std::vector<int32_t> distance(w * h);
    // City-block distances inside the region reach at most width + height - 2, so this value marks
    // a pixel not reached yet.
    const int32_t far = width + height;
    for (size_t i = 0; i < w * h; ++i)
        distance[i] = rgba[i * 4 + 3] > settings.alphaTolerance ? 0 : far;
    // This sweep carries distances from above and the left, the next one from below and the right.
    // A row of five with only the middle opaque starts as 6 6 0 6 6, becomes 6 6 0 1 2 and ends as
    // 2 1 0 1 2.
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
        {
            int32_t& d = distance[y * w + x];
            if (y > 0)
                d = std::min(d, distance[(y - 1) * w + x] + 1);
            if (x > 0)
                d = std::min(d, distance[y * w + x - 1] + 1);
        }
    for (size_t y = h; y-- > 0;)
        for (size_t x = w; x-- > 0;)
        {
            int32_t& d = distance[y * w + x];
            if (y + 1 < h)
                d = std::min(d, distance[(y + 1) * w + x] + 1);
            if (x + 1 < w)
                d = std::min(d, distance[y * w + x + 1] + 1);
        }

    // Each pixel sets its four corners, so a hole shows up smaller than it is: 4 x 4 pixels leave
    // 3 x 3 clear corners, and a gap one pixel wide closes.
    OutlineMask reference(width, height);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
            if (distance[y * w + x] <= static_cast<int64_t>(settings.extrude))
            {
                const int32_t xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
                reference.Set(xi, yi);
                reference.Set(xi + 1, yi);
                reference.Set(xi, yi + 1);
                reference.Set(xi + 1, yi + 1);
            }
    distance = std::vector<int32_t>();
    OutlineMask remaining = reference;

    const bool automatic = settings.detail < 0;
    std::vector<OutlinePath> traced;
    Corner start{0, 0};
    while (remaining.FindFirst(start.x, start.y))
    {
        // A corner set in remaining but clear in reference was toggled on when the region around
        // it was removed, so it belongs to a hole.
        const char kind = reference.Get(start.x, start.y) ? '+' : '-';
        float area = 0;
        std::vector<Corner> boundary = TraceBoundary(remaining, start, area);
        // Must run before every continue below: a region that is skipped has to leave the grid
        // too, or FindFirst would return the same start again.
        RemoveRegion(remaining, boundary);
        // A region of 1 x 3 pixels has area 3 and is dropped; 2 x 2 pixels have area 4 and stay.
        if (std::fabs(area) < 4.0f)
            continue;
        // Every path is worked on counter-clockwise, so that its normals point away from its inside:
        // outward for an outer boundary, into the material for a hole (a hole traced on the corners
        // inside it grows back to its pixels). Holes are handed out the other way round.
        if (area < 0)
            std::reverse(boundary.begin(), boundary.end());
        // Automatic detail also drops holes below a quarter of the region, which is 1024 for 64 x
        // 64 pixels.
        if (kind == '-' && (!settings.holeDetection ||
                            (automatic && std::fabs(area) < static_cast<float>(pixelCount) / 4.0f)))
            continue;
        if (boundary.size() < 3)
            continue;
        OutlinePath path;
        path.kind = kind;
        path.area = std::fabs(area);
        path.width = width;
        path.height = height;
        for (const Corner& c : ReduceStaircase(boundary))
        {
            OutlinePoint p;
            p.x = static_cast<float>(c.x);
            p.y = static_cast<float>(c.y);
            path.points.push_back(p);
        }
        if (path.points.size() < 3)
            continue;
        ComputeNormals(path.points);
        path.minX = path.minY = std::numeric_limits<float>::infinity();
        path.maxX = path.maxY = -std::numeric_limits<float>::infinity();
        for (OutlinePoint& p : path.points)
        {
            p.x += p.normalX * settings.outwardOffset;
            p.y += p.normalY * settings.outwardOffset;
            path.minX = std::min(path.minX, p.x);
            path.minY = std::min(path.minY, p.y);
            path.maxX = std::max(path.maxX, p.x);
            path.maxY = std::max(path.maxY, p.y);
        }
        // The offset can push points outside the region: an edge at -0.7 gets the bound 0, and
        // outer outlines are cut there later.
        path.minX = std::min(std::max(path.minX, 0.0f), static_cast<float>(width));
        path.maxX = std::min(std::max(path.maxX, 0.0f), static_cast<float>(width));
        path.minY = std::min(std::max(path.minY, 0.0f), static_cast<float>(height));
        path.maxY = std::min(std::max(path.maxY, 0.0f), static_cast<float>(height));
        path.referencePoints = path.points;
        traced.push_back(std::move(path));
    }

    float detail = settings.detail;
    if (automatic)
    {
        float total = 0, spans = 0;
        for (const OutlinePath& p : traced)
        {
            total += p.kind == '+' ? p.area : -p.area;
            // An outer outline counts its points less two, the number of triangles it divides
            // into; a hole adds a flat 2.
            spans += p.kind == '+' ? static_cast<float>(p.points.size()) - 2.0f : 2.0f;
        }
        // More area per span means lower detail: 614.4 gives 0.75, and 2458 or more gives 0. The
        // test on spans avoids dividing by zero when nothing was traced.
        detail = spans > 0 ? std::min(std::max(1.0f - 0.00040690103f * total / spans, 0.0f), 1.0f) : 0.0f;
    }
    detail = std::min(std::max(detail, 0.0f), 1.0f);

    for (OutlinePath& path : traced)
    {
        if (settings.simplifyMethod == 1 && path.points.size() > 4)
        {
            path.points = path.referencePoints;
            // Detail is the share removed, so 40 points at 0.75 aim for 10, while 12 points would
            // aim for 3 and are held at 5.
            const size_t target =
                std::max<size_t>(5, static_cast<size_t>(static_cast<float>(path.points.size()) * (1.0f - detail)));
            Simplifier(path.points).Run(target);
        }
        // Outer outlines stay inside their clamped bounds.
        if (path.kind == '+')
        {
            // Clipping follows simplification because sliding neighbours can leave the bounds.
            ClipAgainst(path.points, 0, path.minX, 1.0f);
            ClipAgainst(path.points, 0, path.maxX, -1.0f);
            ClipAgainst(path.points, 1, path.minY, 1.0f);
            ClipAgainst(path.points, 1, path.maxY, -1.0f);
        }
        std::vector<Vector2f> out;
        out.reserve(path.points.size());
        // Halves round up: 2.5 becomes 3 and -0.5 becomes 0.
        for (const OutlinePoint& p : path.points)
            out.emplace_back(std::floor(p.x + 0.5f), std::floor(p.y + 0.5f));
        // Must follow the rounding, which can make points coincide or line up.
        DropStraightPoints(out);
        if (path.kind == '-')
            std::reverse(out.begin(), out.end());
        // An outline that has collapsed is left out, so the result can be true with no paths.
        if (out.size() >= 3)
            paths.push_back(std::move(out));
    }
    return true;
}
