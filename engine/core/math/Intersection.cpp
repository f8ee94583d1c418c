/*
 * Geometry queries on spheres, boxes, planes, rays and triangles, and helpers that build, clip and
 * bound frustums. Planes count their positive side as inside, and culling tests reject a volume
 * only when it lies wholly behind one plane. ClipPolygonByPlane is the shared building block: it
 * cuts edges with IntersectSegmentPlane, and both the screen bounds and the light extrusion run
 * their polygons through it. Frustum corners keep one order throughout, with corner i + 4 lying
 * across from corner i. The functions keep no state between calls.
 */
#include "engine/core/math/Intersection.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/Matrix4x4.h"

bool IntersectSphereAABB(const Sphere& sphere, const AABB& box)
{
    // The comparison is strict, so a sphere that merely touches the box does not count, nor does
    // one of radius zero.
    return CalculateSqrDistance(sphere.center, box) < sphere.radius * sphere.radius;
}

bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& matrix, int scaleFlags,
                                    const Sphere& sphere)
{
    const float radius = sphere.radius;
    const Vector3f axes[3] = {matrix.GetAxisX(), matrix.GetAxisY(), matrix.GetAxisZ()};
    // This branch handles axes of differing lengths or directions by measuring along the box's
    // face normals after the transform. The code after it assumes one common scale and moves the
    // sphere into the box's space instead.
    if ((scaleFlags & 2) != 0)
    {
        const Vector3f d = sphere.center - matrix.MultiplyPoint3(box.m_Center);
        // A sphere that contains the transformed box centre needs no further test.
        if (Dot(d, d) < radius * radius)
            return true;

        Vector3f unit[3];
        float lengths[3];
        for (int j = 0; j < 3; ++j)
        {
            lengths[j] = Magnitude(axes[j]);
            unit[j] = lengths[j] > 0.0f ? axes[j] / lengths[j] : axes[j];
        }
        // s is the largest cosine between two axes, taken without sign. Above 1e-4 the box counts
        // as skewed, and its axes can no longer serve as face normals.
        const float s = std::max(std::max(std::fabs(Dot(unit[0], unit[1])), std::fabs(Dot(unit[1], unit[2]))),
                                 std::fabs(Dot(unit[2], unit[0])));
        Vector3f normals[3];
        float half[3];
        const bool orthogonal = !(s > 1e-4f);
        if (!orthogonal)
        {
            Matrix4x4f basis;
            basis.SetBasis(unit[0], unit[1], unit[2]);
            Matrix4x4f inverse;
            inverse.SetIdentity();
            basis.InvertGeneral3D(inverse);
            // The columns of the inverse transpose are each perpendicular to two of the axes,
            // which is what the face normals of a skewed box need.
            inverse.Transpose();
            const Vector3f columns[3] = {inverse.GetAxisX(), inverse.GetAxisY(), inverse.GetAxisZ()};
            for (int j = 0; j < 3; ++j)
            {
                const float length = Magnitude(columns[j]);
                normals[j] = length > 1e-5f ? columns[j] / length : Vector3f(0.0f, 0.0f, 0.0f);
                // Projecting the scaled axis on the normal gives half the thickness of the box
                // between that pair of faces, which is less than the axis length when the box
                // leans.
                half[j] = box.m_Extent[j] * Dot(axes[j], normals[j]);
            }
        }
        else
        {
            for (int j = 0; j < 3; ++j)
            {
                normals[j] = unit[j];
                half[j] = box.m_Extent[j] * lengths[j];
            }
        }
        // For each normal, how far the sphere's centre lies outside that pair of faces; 0 when it
        // is between them. The fabs on half accepts a negative projection.
        Vector3f dist;
        for (int j = 0; j < 3; ++j)
            dist[j] = std::max(0.0f, std::fabs(Dot(d, normals[j])) - std::fabs(half[j]));
        // Skewed normals are not perpendicular, so their distances can't be added as squares. The
        // largest one never exceeds the true distance, so the test may accept a sphere close to an
        // edge but does not reject one that overlaps.
        if (!orthogonal)
            return std::max(std::max(dist.x, dist.y), dist.z) < radius;
        return Dot(dist, dist) < radius * radius;
    }

    float f = 1.0f;
    if (scaleFlags != 0)
    {
        // A zero-length axis leaves the sphere unscaled instead of making it infinite.
        const float length = Magnitude(axes[0]);
        if (length > 0.0f)
            f = 1.0f / length;
    }
    const Vector3f rel = sphere.center - matrix.GetPosition();
    const float f2 = f * f;
    // With axes of length 1 / f, each dot product holds the local coordinate times that length
    // squared, hence f2. At scale 2, an offset of 6 along X gives 12 * 0.25 = 3, and a radius of 1
    // becomes 0.5.
    const Sphere local(Vector3f(f2 * Dot(rel, axes[0]), f2 * Dot(rel, axes[1]), f2 * Dot(rel, axes[2])),
                       f * radius);
    return IntersectSphereAABB(local, box);
}

namespace
{
inline bool BoxOutsidePlane(const AABB& box, const Plane& p)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const float dist = Dot(p.normal, c) + p.d;
    // The box's reach along the normal, from its centre to the corner furthest on the positive
    // side. If even that corner has a negative distance, the whole box is outside.
    const float projected =
        std::fabs(p.normal.x) * e.x + std::fabs(p.normal.y) * e.y + std::fabs(p.normal.z) * e.z;
    return dist + projected < 0.0f;
}
} // namespace

bool IntersectAABBFrustum(const AABB& box, const Plane* planes, int count)
{
    // A box outside the frustum but not wholly behind a single plane still passes, as can happen
    // near frustum corners. With a count of 0 the result is true.
    for (int i = 0; i < count; ++i)
    {
        if (BoxOutsidePlane(box, planes[i]))
            return false;
    }
    return true;
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, unsigned int mask)
{
    unsigned int bit = 1;
    // The loop ends after the highest set bit, so planes must reach at least that index. The limit
    // of 32 is needed for a mask with the top bit set: bit then shifts out to 0, which would stay
    // below mask forever.
    for (int i = 0; i < 32 && bit <= mask; ++i, bit <<= 1)
    {
        if ((mask & bit) != 0 && BoxOutsidePlane(box, planes[i]))
            return false;
    }
    return true;
}

int PrepareSoAPlanes(const Plane* planes, int count, SoAPlaneGroup* out)
{
    if (count <= 0)
        return 0;
    // Rounds up to a multiple of four, so 6 planes give 8 lanes in two groups, and out needs room
    // for padded / 4 groups. The spare lanes repeat the last plane, which can't change the outcome
    // of a test.
    const int padded = (count + 3) & ~3;
    for (int k = 0; k < padded; ++k)
    {
        const Plane& p = planes[std::min(k, count - 1)];
        SoAPlaneGroup& g = out[k / 4];
        const int lane = k % 4;
        g.nx[lane] = p.normal.x;
        g.ny[lane] = p.normal.y;
        g.nz[lane] = p.normal.z;
        g.d[lane] = p.d;
    }
    return padded;
}

bool IntersectAABBSoAPlanes(const AABB& box, const SoAPlaneGroup* planes, int paddedCount)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int g = 0; g < paddedCount / 4; ++g)
    {
        const SoAPlaneGroup& p = planes[g];
        // The four lanes are gathered without branching and the early exit comes once per group.
        // The result equals that of IntersectAABBFrustum on the unpadded planes.
        bool anyNegative = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float dist = p.nx[lane] * c.x + p.ny[lane] * c.y + p.nz[lane] * c.z + p.d[lane];
            const float projected =
                std::fabs(p.nx[lane]) * e.x + std::fabs(p.ny[lane]) * e.y + std::fabs(p.nz[lane]) * e.z;
            anyNegative |= dist + projected < 0.0f;
        }
        if (anyNegative)
            return false;
    }
    return true;
}

bool IntersectSphereSoAPlanes(const Sphere& sphere, const SoAPlaneGroup* planes, int paddedCount)
{
    const Vector3f& c = sphere.center;
    for (int g = 0; g < paddedCount / 4; ++g)
    {
        const SoAPlaneGroup& p = planes[g];
        bool anyNegative = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float dist = p.nx[lane] * c.x + p.ny[lane] * c.y + p.nz[lane] * c.z + p.d[lane];
            // The sphere is outside when its centre lies more than one radius behind the plane;
            // touching it still passes.
            anyNegative |= dist < -sphere.radius;
        }
        if (anyNegative)
            return false;
    }
    return true;
}

float GetMaxNegativePlaneDistance(const Vector3f& point, const Plane* planes, int count)
{
    bool found = false;
    float best = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float dist = planes[i].GetDistanceToPoint(point);
        // Keeps the negative distance closest to zero. The found flag lets the first one in, as no
        // negative value exceeds the initial 0. Distances of -3, -1 and 2 give a result of 1.
        if (dist < 0.0f && (!found || dist > best))
        {
            best = dist;
            found = true;
        }
    }
    return found ? -best : 0.0f;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t)
{
    const float n = Dot(plane.normal, ray.direction);
    // A ray almost parallel to the plane has no usable hit, and *t is left unwritten.
    if (std::fabs(n) <= 1e-6f)
        return false;
    const float distance = (-Dot(plane.normal, ray.origin) - plane.d) / n;
    // t is stored even when the hit lies behind the origin and the result is false. It counts in
    // lengths of ray.direction, so it is a true distance only for a unit direction.
    if (t != nullptr)
        *t = distance;
    return distance > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f* point)
{
    const Vector3f ab = b - a;
    const float n = Dot(plane.normal, ab);
    // n also shrinks with the length of the segment, so a very short one is treated as parallel
    // too.
    if (std::fabs(n) <= 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, a) - plane.d) / n;
    // Both end points belong to the segment, so a plane passing exactly through a or b counts as a
    // hit.
    if (t < 0.0f || t > 1.0f)
        return false;
    if (point != nullptr)
        *point = a + ab * t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    // The Möller-Trumbore method: u and v are the hit's weights for b and c, and a gets the rest,
    // so the hit is inside when u, v and 1 - u - v are all non-negative. Each weight is checked as
    // soon as it is known, to skip the remaining work.
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    // Only the size of det is tested, so triangles are hit from either side. A value near zero
    // means the ray runs along the triangle's plane or the triangle has almost no area.
    if (std::fabs(det) < 1e-6f)
        return false;
    const float invDet = 1.0f / det;
    const Vector3f s = ray.origin - a;
    const float u = Dot(s, p) * invDet;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.direction, q) * invDet;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float distance = Dot(e2, q) * invDet;
    if (distance < 0.0f)
        return false;
    if (t != nullptr)
        *t = distance;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return IntersectRayTriangle(ray, a, b, c, nullptr);
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // The cross product's length is the area of the parallelogram on the two edges, twice that of
    // the triangle.
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

bool ClipPolygonByPlane(int count, const Vector3f* in, const Plane& plane, int* outCount, Vector3f* outPoints,
                        int* newCount, Vector3f* newPoints)
{
    *outCount = 0;
    if (count <= 2)
        return false;
    int emitted = 0;
    auto addNew = [&](const Vector3f& p)
    {
        // newCount is appended to and not reset, so the caller must set it before the call. Both
        // pointers are needed for the points to be recorded.
        if (newPoints != nullptr && newCount != nullptr)
            newPoints[(*newCount)++] = p;
    };
    // One Sutherland-Hodgman pass: each edge emits its crossing with the plane, if there is one,
    // and its end point if that is inside. A triangle with one corner cut off becomes four points,
    // two of them new. An edge adds at most two points, so 2 * count entries are enough for
    // outPoints.
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& from = in[i];
        const Vector3f& to = in[(i + 1) % count];
        const bool fromInside = plane.GetDistanceToPoint(from) >= 0.0f;
        const bool toInside = plane.GetDistanceToPoint(to) >= 0.0f;
        Vector3f hit;
        if (fromInside && toInside)
            outPoints[emitted++] = to;
        else if (fromInside)
        {
            if (IntersectSegmentPlane(from, to, plane, &hit))
            {
                outPoints[emitted++] = hit;
                addNew(hit);
            }
        }
        else if (toInside)
        {
            if (IntersectSegmentPlane(from, to, plane, &hit))
            {
                outPoints[emitted++] = hit;
                addNew(hit);
            }
            outPoints[emitted++] = to;
        }
    }
    *outCount = emitted;
    return emitted != 0;
}

void GetFrustumCorners(const Matrix4x4f& inverseClip, Vector3f out[8])
{
    // The corners of the clip cube, the z = -1 face first and the z = 1 face in the same order.
    // Other functions here rely on that numbering.
    static const Vector3f kCorners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        inverseClip.PerspectiveMultiplyPoint3(kCorners[i], out[i]);
}

void SplitFrustumCorners(const Vector3f in[8], float a, float b, Vector3f out[8])
{
    // The local copy lets in and out be the same array; writing directly would overwrite corners
    // still to be read.
    Vector3f result[8];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f span = in[i + 4] - in[i];
        // a and b are fractions of the way from corner i to corner i + 4. With a = 0.25 and b =
        // 0.5 the result is the second quarter of the frustum.
        result[i] = in[i] + span * a;
        result[i + 4] = in[i] + span * b;
    }
    std::copy(result, result + 8, out);
}

void CalculateBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius)
{
    // Looks only at corners 0, 3, 5 and 7. It first tries the sphere whose diameter joins 5 and 7,
    // then the one joining 0 and 3, and takes the first that holds the other two corners. If
    // neither does, the sphere through all four is used.
    Vector3f c = (corners[5] + corners[7]) * 0.5f;
    float r2 = SqrMagnitude(corners[5] - c);
    if (SqrMagnitude(corners[0] - c) <= r2 && SqrMagnitude(corners[3] - c) <= r2)
    {
        center = c;
        radius = std::sqrt(r2);
        return;
    }
    c = (corners[0] + corners[3]) * 0.5f;
    r2 = SqrMagnitude(corners[0] - c);
    if (SqrMagnitude(corners[5] - c) <= r2 && SqrMagnitude(corners[7] - c) <= r2)
    {
        center = c;
        radius = std::sqrt(r2);
        return;
    }
    const Vector3f points[4] = {corners[0], corners[3], corners[5], corners[7]};
    CalculateCircumsphere(points, center, radius);
}

void CalculateCircumsphere(const Vector3f p[4], Vector3f& center, float& radius)
{
    // One determinant row per point.
    auto det = [&](auto&& row)
    {
        Matrix4x4f m;
        for (int r = 0; r < 4; ++r)
        {
            float v[4];
            row(p[r], v);
            for (int c = 0; c < 4; ++c)
                m.Get(r, c) = v[c];
        }
        return Determinant4x4(m);
    };
    auto sq = [](const Vector3f& q) { return q.x * q.x + q.y * q.y + q.z * q.z; };
    // The sphere equation is written as a determinant and solved by its minors: a has the plain
    // coordinates, dx, dy and dz have one coordinate replaced by the squared length, and c has the
    // squared length in front. The points must not lie in one plane, because a is then 0 and is
    // divided by below.
    const float a = det([](const Vector3f& q, float* v) { v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = 1.0f; });
    const float dx =
        det([&](const Vector3f& q, float* v) { v[0] = sq(q), v[1] = q.y, v[2] = q.z, v[3] = 1.0f; });
    const float dy =
        det([&](const Vector3f& q, float* v) { v[0] = q.x, v[1] = sq(q), v[2] = q.z, v[3] = 1.0f; });
    const float dz =
        det([&](const Vector3f& q, float* v) { v[0] = q.x, v[1] = q.y, v[2] = sq(q), v[3] = 1.0f; });
    const float c =
        det([&](const Vector3f& q, float* v) { v[0] = sq(q), v[1] = q.x, v[2] = q.y, v[3] = q.z; });
    center = Vector3f((float)((double)dx * 0.5 / (double)a), (float)((double)dy * 0.5 / (double)a),
                      (float)((double)dz * 0.5 / (double)a));
    // Follows from completing the square: the squared radius is the centre's squared length minus
    // c / a.
    radius = std::sqrt(Dot(center, center) - (float)((double)c / (double)a));
}

void GetPyramidPoints(const Matrix4x4f& matrix, float distance, float cotangent, Vector3f out[5])
{
    const Vector3f T = matrix.GetPosition();
    const Vector3f X = matrix.GetAxisX(), Y = matrix.GetAxisY(), Z = matrix.GetAxisZ();
    // Half the side of the base, so cotangent must not be 0. A distance of 10 and a cotangent of 2
    // give 5. The axes are used at their own length, so any scale in the matrix also scales the
    // pyramid.
    const float h = distance / cotangent;
    out[0] = T;
    out[1] = T - h * X - h * Y + distance * Z;
    out[2] = T + h * X - h * Y + distance * Z;
    out[3] = T + h * X + h * Y + distance * Z;
    out[4] = T - h * X + h * Y + distance * Z;
}

void CalculatePolygonsScreenBounds(const Vector3f* polygons, const int* counts, int polygonCount,
                                   const Plane& plane, const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    dynamic_array<Vector3f> clipped(kMemDefault);
    const Vector3f* points = polygons;
    for (int i = 0; i < polygonCount; ++i)
    {
        const int count = counts[i];
        // Room for the two points an edge can emit at most.
        clipped.resize_uninitialized((size_t)std::max(count, 0) * 2 + 2);
        int clippedCount = 0;
        // Clipping comes before projecting, so that points behind the plane don't reach the
        // perspective divide. Polygons with fewer than three points yield nothing.
        ClipPolygonByPlane(count, points, plane, &clippedCount, clipped.data(), nullptr, nullptr);
        for (int k = 0; k < clippedCount; ++k)
        {
            Vector3f projected;
            matrix.PerspectiveMultiplyPoint3(clipped[(size_t)k], projected);
            bounds.Encapsulate(projected);
        }
        // The polygons lie back to back, so the step uses the input count, whatever clipping left
        // over.
        points += std::max(count, 0);
    }
    // bounds is only grown above, so its incoming value takes part in the result. x and y are then
    // cut to the -1..1 screen range, while z is left as it is.
    bounds.m_Min.x = std::max(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::max(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::min(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::min(bounds.m_Max.y, 1.0f);
}

namespace
{
// Scratch polygons of the extrusion: the six faces, one cap per box plane and the points made on the way.
constexpr int kMaxPolygons = 16;
constexpr int kMaxPolygonPoints = 64;
struct ScratchPolygon
{
    int count;
    Vector3f points[kMaxPolygonPoints];
};
} // namespace

void ExtrudeFrustumInBoxAlongLight(const Vector3f c[8], const Vector3f& L, const MinMaxAABB& box,
                                   dynamic_array<Vector3f>& out)
{
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                     {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    // Two buffers: each plane reads from polygons and writes to next, and the swap makes the
    // output the input for the following plane.
    dynamic_array<ScratchPolygon> polygons(kMemDefault);
    polygons.resize_uninitialized(kMaxPolygons);
    dynamic_array<ScratchPolygon> next(kMemDefault);
    next.resize_uninitialized(kMaxPolygons);
    int polygonCount = 6;
    for (int f = 0; f < 6; ++f)
    {
        polygons[(size_t)f].count = 4;
        for (int k = 0; k < 4; ++k)
            polygons[(size_t)f].points[k] = c[kFaces[f][k]];
    }

    // The normals point into the box, so a positive distance is inside. For the first plane the
    // distance is y - m_Min.y.
    const Plane boxPlanes[6] = {Plane(0, 1, 0, -box.m_Min.y), Plane(0, -1, 0, box.m_Max.y),
                                Plane(1, 0, 0, -box.m_Min.x), Plane(-1, 0, 0, box.m_Max.x),
                                Plane(0, 0, 1, -box.m_Min.z), Plane(0, 0, -1, box.m_Max.z)};
    Vector3f clipped[kMaxPolygonPoints * 2];
    ScratchPolygon created;
    for (int p = 0; p < 6; ++p)
    {
        int nextCount = 0;
        created.count = 0;
        Vector3f madeHere[kMaxPolygonPoints * 2];
        for (int i = 0; i < polygonCount; ++i)
        {
            int clippedCount = 0;
            int made = 0;
            ClipPolygonByPlane(polygons[(size_t)i].count, polygons[(size_t)i].points, boxPlanes[p],
                               &clippedCount, clipped, &made, madeHere);
            for (int k = 0; k < made && created.count < kMaxPolygonPoints; ++k)
                created.points[created.count++] = madeHere[k];
            // A polygon that lies wholly outside this plane disappears here and is not seen by
            // later planes.
            if (clippedCount == 0 || nextCount == kMaxPolygons)
                continue;
            ScratchPolygon& target = next[(size_t)nextCount++];
            target.count = std::min(clippedCount, kMaxPolygonPoints);
            std::copy(clipped, clipped + target.count, target.points);
        }
        // The points made on this plane become an extra polygon, so that later planes also cut the
        // opening it left. After the last plane nothing more is cut, and the clipped faces already
        // contain those points.
        if (p < 5 && created.count > 0 && nextCount < kMaxPolygons)
            next[(size_t)nextCount++] = created;
        polygons.swap(next);
        polygonCount = nextCount;
    }

    size_t total = 0;
    for (int i = 0; i < polygonCount; ++i)
        total += (size_t)polygons[(size_t)i].count;
    if (polygonCount == 0)
        return;
    // Each point adds itself and at most one partner, and points already in out are kept.
    out.reserve(out.size() + total * 2);
    for (int i = 0; i < polygonCount; ++i)
    {
        for (int k = 0; k < polygons[(size_t)i].count; ++k)
        {
            const Vector3f r = polygons[(size_t)i].points[k];
            out.push_back(r);
            // The ray r - s * L through the box, slab by slab (z, y, x).
            float entry = 0.0f;
            float exit = 1e30f;
            bool partner = true;
            for (int axis = 2; axis >= 0 && partner; --axis)
            {
                const float dir = -L[axis];
                // The ray runs parallel to this pair of faces, so it can't cross them; it misses
                // the box if it starts outside them, and otherwise they set no limit.
                if (std::fabs(dir) <= 1e-10f)
                {
                    if (r[axis] < box.m_Min[axis] || r[axis] > box.m_Max[axis])
                        partner = false;
                    continue;
                }
                float t1 = (box.m_Min[axis] - r[axis]) / dir;
                float t2 = (box.m_Max[axis] - r[axis]) / dir;
                if (t1 > t2)
                    std::swap(t1, t2);
                // The ray is inside the box from the latest entry to the earliest exit. For z from
                // 0 to 10, r.z = 4 and L = (0, 0, -1), t1 is -4 and t2 is 6, so the partner point
                // lies at z = 10.
                entry = std::max(entry, t1);
                exit = std::min(exit, t2);
                if (entry > exit)
                    partner = false;
            }
            if (!partner)
                continue;
            if (exit >= 0.0f)
                out.push_back(r - exit * L);
            else if (entry >= 0.0f)
                out.push_back(r - entry * L);
        }
    }
}
