/*
 * Checks boxes, planes, frustums, rays and polygon clipping against values small enough to work
 * out by hand. Where several functions answer the same question, such as the box transforms or the
 * frustum culling variants, they run on the same input and must agree. Many cases sit exactly on a
 * boundary, to fix whether touching counts as a hit, and others fix whether an output is written
 * when a call returns false. Corner order, plane order and vertex order are part of what is
 * checked, since other code indexes into those arrays by number.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SerializeRoundTrip.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Polygon2D.h"
#include "engine/core/math/Quaternion.h"

namespace
{
// Compares each component on its own with an absolute tolerance, so callers pass a larger eps for
// values that went through a matrix inverse. A failure is reported at these lines, not at the
// caller's.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float eps = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, eps);
    EXPECT_NEAR(expected.y, actual.y, eps);
    EXPECT_NEAR(expected.z, actual.z, eps);
}

// 90 degrees about z, as (x, y, z, w) with the sine and cosine of the half angle, 45 degrees. It
// takes +x to +y and +y to -x.
const Quaternionf kQuarterTurnZ(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));

// The six inner-facing planes of the cube [-1, 1]^3.
void CubePlanes(Plane out[6])
{
    out[0] = Plane(1, 0, 0, 1);
    out[1] = Plane(-1, 0, 0, 1);
    out[2] = Plane(0, 1, 0, 1);
    out[3] = Plane(0, -1, 0, 1);
    out[4] = Plane(0, 0, 1, 1);
    out[5] = Plane(0, 0, -1, 1);
}
} // namespace

TEST(Boxes, CornerOrdersDiffer)
{
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    Vector3f c[8];
    box.GetCorners(c);
    // Here the index works as bits: bit 0 picks the x side, bit 1 the y side and bit 2 the z side.
    ExpectNear(Vector3f(0, 1, 2), c[0]);
    ExpectNear(Vector3f(2, 1, 2), c[1]);
    ExpectNear(Vector3f(0, 3, 2), c[2]);
    ExpectNear(Vector3f(2, 3, 2), c[3]);
    ExpectNear(Vector3f(2, 3, 4), c[7]);
    MinMaxAABB minMax(box);
    // The min/max form walks around each z face instead, so entries 2 and 3, and 6 and 7, are
    // swapped against the order above. Code that uses corner numbers can't switch between the two
    // types unchanged.
    minMax.GetCorners(c);
    ExpectNear(Vector3f(2, 3, 2), c[2]);
    ExpectNear(Vector3f(0, 3, 2), c[3]);
    ExpectNear(Vector3f(2, 3, 4), c[6]);
    ExpectNear(Vector3f(0, 3, 4), c[7]);
}

TEST(Boxes, TransformsAndEncapsulation)
{
    const AABB box(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 0, 0), kQuarterTurnZ, Vector3f(2, 1, 1));
    AABB out;
    // Scale comes first, then rotation, then translation: the centre (1, 0, 0) goes to (2, 0, 0),
    // then (0, 2, 0), then (10, 2, 0). The extent (1, 2, 3) scales to (2, 2, 3), and the turn
    // swaps its equal x and y.
    TransformAABB(box, m, out);
    ExpectNear(Vector3f(10, 2, 0), out.m_Center);
    ExpectNear(Vector3f(2, 2, 3), out.m_Extent);
    AABB corners;
    TransformAABBByCorners(box, m, corners);
    ExpectNear(out.m_Center, corners.m_Center);
    ExpectNear(out.m_Extent, corners.m_Extent);
    MinMaxAABB minMax;
    // The same result as faces: (10, 2, 0) minus and plus (2, 2, 3).
    TransformMinMaxAABB(MinMaxAABB(box), m, minMax);
    ExpectNear(Vector3f(8, 0, -3), minMax.m_Min);
    ExpectNear(Vector3f(12, 4, 3), minMax.m_Max);

    // Rotated 45 degrees the corner form and the extent form agree on a cube.
    const Quaternionf eighth(0.0f, 0.0f, std::sin(0.3926991f), std::cos(0.3926991f));
    // The half angle 0.3926991 is pi / 8. Each of x and y then reaches cos 45 + sin 45 = sqrt(2),
    // while z keeps its extent of 1.
    m.SetTR(Vector3f(0, 0, 0), eighth);
    const AABB cube(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    TransformAABB(cube, m, out);
    ExpectNear(Vector3f(std::sqrt(2.0f), std::sqrt(2.0f), 1), out.m_Extent);
    TransformAABBByCorners(cube, m, corners);
    ExpectNear(out.m_Extent, corners.m_Extent);

    AABB posed;
    // This overload takes no scale, so the centre moves to (0, 1, 0) + (10, 0, 0) and the x and y
    // extents trade places.
    TransformAABB(box, Vector3f(10, 0, 0), kQuarterTurnZ, posed);
    ExpectNear(Vector3f(10, 1, 0), posed.m_Center);
    ExpectNear(Vector3f(2, 1, 3), posed.m_Extent);
    AABB back;
    // The round trip gives back the same box only because a quarter turn maps axes onto axes. At
    // 45 degrees the enclosing box would grow on the way out and again on the way back.
    InverseTransformAABB(posed, Vector3f(10, 0, 0), kQuarterTurnZ, back);
    ExpectNear(box.m_Center, back.m_Center);
    ExpectNear(box.m_Extent, back.m_Extent);

    AABB grow(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // x spans -1..1 and must reach 3, so it becomes -1..3: centre 1, extent 2.
    grow.Encapsulate(Vector3f(3, 0, 0));
    ExpectNear(Vector3f(1, 0, 0), grow.m_Center);
    ExpectNear(Vector3f(2, 1, 1), grow.m_Extent);
    // The added box spans -6..-4 in y, which joins -1..1 to give -6..1: centre -2.5, extent 3.5.
    // Its x and z ranges are already covered.
    grow.Encapsulate(AABB(Vector3f(0, -5, 0), Vector3f(1, 1, 1)));
    ExpectNear(Vector3f(1, -2.5f, 0), grow.m_Center);
    ExpectNear(Vector3f(2, 3.5f, 1), grow.m_Extent);
    EXPECT_TRUE(AABB::zero.IsEmpty());
}

TEST(Boxes, DistancesContainmentAndOverlap)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const struct
    {
        Vector3f p;
        float sqr;
    } distances[] = {{{0, 0, 0}, 0},
                     {{0.5f, 0.5f, 0.5f}, 0},
                     {{1.5f, 0, 0}, 1},
                     {{-1.5f, 0, 0}, 1},
                     {{1.5f, -2.5f, 0.5f}, 5}};
    // The distance is summed per axis and is 0 inside or on the surface. In the last row x is 1
    // past its face, y is 2 past and z is on it, so 1 + 4 + 0 = 5.
    for (const auto& c : distances)
        EXPECT_FLOAT_EQ(c.sqr, CalculateSqrDistance(c.p, unit));
    // A box with a negative extent (an unset one) keeps its faces where they stand: below -e first.
    EXPECT_FLOAT_EQ(0.25f, CalculateSqrDistance(Vector3f(0.5f, 0, 0), AABB(Vector3f(0, 0, 0), Vector3f(-1, 0.5f, 0.5f))));
    // Comparisons with NaN are false, so the coordinate counts as neither below nor above the box
    // and must add nothing.
    EXPECT_FLOAT_EQ(0.0f, CalculateSqrDistance(Vector3f(std::nanf(""), 0, 0), unit));

    EXPECT_TRUE(IsContainedInAABB(unit, unit));
    // The outer box spans -0.5..0.7 in x, so a shared face still counts as contained. In the next
    // check it starts at -0.4 and leaves part of the unit box out.
    EXPECT_TRUE(IsContainedInAABB(unit, AABB(Vector3f(0.1f, 0, 0), Vector3f(0.6f, 0.5f, 0.5f))));
    EXPECT_FALSE(IsContainedInAABB(unit, AABB(Vector3f(0.2f, 0, 0), Vector3f(0.6f, 0.5f, 0.5f))));

    const struct
    {
        Vector3f offset;
        bool strict, inclusive;
    } overlaps[] = {{{1, 0, 0}, false, true},
                    {{0.99f, 0, 0}, true, true},
                    {{1.01f, 0, 0}, false, false},
                    {{0, 0, -1}, false, true},
                    {{0.5f, 0.5f, 0.5f}, true, true}};
    // Both boxes have half size 0.5, so at an offset of 1 they share just a face. That is an
    // overlap for the inclusive and min/max forms but not for the strict one.
    for (const auto& c : overlaps)
    {
        const AABB other(c.offset, Vector3f(0.5f, 0.5f, 0.5f));
        EXPECT_EQ(c.strict, IntersectAABBAABB(unit, other));
        EXPECT_EQ(c.inclusive, IntersectAABBAABBInclusive(unit, other));
        EXPECT_EQ(c.inclusive, IntersectMinMaxAABB(MinMaxAABB(unit), MinMaxAABB(other)));
    }
    // Filled with 7s so that the checks below prove the call wrote it. In y, 0..2 against -1..1
    // leaves 0..1.
    MinMaxAABB overlap(Vector3f(7, 7, 7), Vector3f(7, 7, 7));
    EXPECT_TRUE(GetIntersectionBox(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2)),
                                   MinMaxAABB(Vector3f(1, -1, 1), Vector3f(3, 1, 5)), overlap));
    ExpectNear(Vector3f(1, 0, 1), overlap.m_Min);
    ExpectNear(Vector3f(2, 1, 2), overlap.m_Max);
    EXPECT_FALSE(GetIntersectionBox(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)),
                                    MinMaxAABB(Vector3f(2, 2, 2), Vector3f(3, 3, 3)), overlap));
    ExpectNear(Vector3f(1, 0, 1), overlap.m_Min); // unwritten

    EXPECT_FALSE(IntersectSphereAABB(Sphere(Vector3f(1.5f, 0, 0), 1.0f), unit)); // exactly touching
    EXPECT_TRUE(IntersectSphereAABB(Sphere(Vector3f(1.5f, 0, 0), 1.001f), unit));
}

// Covers each way the matrix can deform the box, with pairs of radii just above and just below the
// true distance.
TEST(Boxes, TransformedBoxAgainstSphere)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        Vector3f x, y, z;
        // Tells the function what scaling the matrix holds: the rows pass 0 for none, 1 for
        // uniform, and 2 for non-uniform or sheared axes.
        int flags;
        Vector3f center;
        float radius;
        bool expected;
    };
    // With uniform scale 2 the box reaches x = 2, so a sphere at 3 needs a radius above 1. In the
    // sheared rows the top face stays at y = 1, so a sphere at y = 3 needs more than 2.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, {2.5f, 0, 0}, 1.6f, true},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, {2.5f, 0, 0}, 1.4f, false},
        {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, 1, {3, 0, 0}, 1.5f, true}, // uniform scale 2
        {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, 1, {3, 0, 0}, 0.9f, false},
        {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, {0, 1.5f, 0}, 0.6f, true}, // non-uniform, orthogonal
        {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, {0, 1.5f, 0}, 0.4f, false},
        {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, {2.5f, 0, 0}, 0.6f, true},
        {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, {0.1f, 0, 0}, 0.01f, true}, // centre inside
        {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}, 2, {0, 3, 0}, 2.1f, true},     // sheared
        {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}, 2, {0, 3, 0}, 1.9f, false},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, {0.5f, 0, 0}, 0.1f, true}, // collapsed: sphere not scaled to
                                                                        // infinity
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetBasis(c.x, c.y, c.z);
        m.SetPosition(Vector3f(0, 0, 0));
        EXPECT_EQ(c.expected, IntersectTransformedAABBSphere(box, m, c.flags, Sphere(c.center, c.radius)))
            << c.flags << " r " << c.radius;
    }
}

TEST(Planes, NormalizeAndFrustumCulling)
{
    Plane p(0, 3, 4, 10);
    // The normal has length 5, and d must be divided by it too, or the plane would move: 10 / 5 =
    // 2.
    p.Normalize();
    ExpectNear(Vector3f(0, 0.6f, 0.8f), p.normal);
    EXPECT_FLOAT_EQ(2.0f, p.d);
    Plane flat(0, 0, 0, 1);
    // A zero normal has no length to divide by, so the plane has to come back unchanged.
    flat.Normalize();
    EXPECT_EQ(1.0f, flat.d);

    Plane planes[6];
    CubePlanes(planes);
    SoAPlaneGroup soa[2];
    // Each group holds four planes, so six are padded to eight and the padded count is returned.
    // Repeating a real plane can't change an answer, since a box that passes it once passes it
    // again.
    ASSERT_EQ(8, PrepareSoAPlanes(planes, 6, soa));
    EXPECT_EQ(planes[5].d, soa[1].d[3]); // padding repeats the last plane
    EXPECT_EQ(planes[5].normal.z, soa[1].nz[2]);
    struct Case
    {
        AABB box;
        bool visible;
    };
    const Case cases[] = {
        {AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), true},
        {AABB(Vector3f(1, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), true},  // straddles x = 1
        {AABB(Vector3f(3, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), false}, // outside
        {AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), true},           // touches from outside
        {AABB(Vector3f(0, 0, -2.01f), Vector3f(1, 1, 1)), false},
        {AABB(Vector3f(5, 5, 5), Vector3f(10, 10, 10)), true}, // encloses the frustum
    };
    // A box is culled only when it lies wholly behind one plane. The touching box at x = 2 has a
    // centre distance of -2 + 1 = -1, and its extent of 1 brings that to 0, which still counts as
    // visible.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.visible, IntersectAABBFrustum(c.box, planes, 6));
        EXPECT_EQ(c.visible, IntersectAABBSoAPlanes(c.box, soa, 8));
        EXPECT_EQ(c.visible, IntersectAABBPlaneMask(c.box, planes, 0x3F));
    }
    // Masks skip planes: the box outside x = 1 passes when plane 1 is not tested.
    const AABB right(Vector3f(3, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(IntersectAABBPlaneMask(right, planes, 0x3D));
    // 0x02 leaves just plane 1, which alone is enough to reject this box. With an empty mask
    // nothing can reject it.
    EXPECT_FALSE(IntersectAABBPlaneMask(right, planes, 0x02));
    EXPECT_TRUE(IntersectAABBPlaneMask(right, planes, 0));

    EXPECT_TRUE(IntersectSphereSoAPlanes(Sphere(Vector3f(1.9f, 0, 0), 1.0f), soa, 8));
    EXPECT_FALSE(IntersectSphereSoAPlanes(Sphere(Vector3f(2.1f, 0, 0), 1.0f), soa, 8));

    EXPECT_EQ(0.0f, GetMaxNegativePlaneDistance(Vector3f(0, 0, 0), planes, 6));
    // The point is 0.5 behind the x = 1 plane and 2 behind y = 1. The result is the smaller of
    // these as a positive number, not the deeper one, and it is 0 for a point behind no plane.
    EXPECT_FLOAT_EQ(0.5f, GetMaxNegativePlaneDistance(Vector3f(1.5f, 3.0f, 0), planes, 6));
}

TEST(Frustums, CornersSplitsAndSpheres)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 2, -1, 1, 0.5f, 10);
    Matrix4x4f inverse;
    ASSERT_TRUE(ortho.InvertFull(inverse));
    Vector3f c[8];
    // The near face comes first, counter-clockwise from its lower left corner, then the far face
    // in the same order. Corners i and i + 4 therefore share a side edge, and the view looks down
    // -z.
    GetFrustumCorners(inverse, c);
    const Vector3f expected[8] = {{-2, -1, -0.5f}, {2, -1, -0.5f}, {2, 1, -0.5f}, {-2, 1, -0.5f},
                                  {-2, -1, -10},   {2, -1, -10},   {2, 1, -10},   {-2, 1, -10}};
    for (int i = 0; i < 8; ++i)
        ExpectNear(expected[i], c[i], 1e-4f);

    Matrix4x4f perspective;
    perspective.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    ASSERT_TRUE(perspective.InvertFull(inverse));
    // At 90 degrees the half size of a face equals its distance, so the near corners lie at 1 and
    // the far ones at 10.
    GetFrustumCorners(inverse, c);
    ExpectNear(Vector3f(-1, -1, -1), c[0], 1e-4f);
    ExpectNear(Vector3f(10, 10, -10), c[6], 1e-3f);

    Matrix4x4f singular;
    singular.SetZero();
    // A zero matrix gives w = 0 for each corner, and the result must be zeros rather than the
    // outcome of a division by zero.
    GetFrustumCorners(singular, c);
    for (const Vector3f& v : c)
        EXPECT_EQ(Vector3f(0, 0, 0), v);

    // The call above overwrote the corners, so they are rebuilt; inverse still holds the
    // perspective matrix.
    GetFrustumCorners(inverse, c);
    Vector3f slice[8];
    // The two numbers are fractions along each side edge, from near to far. Corner 6 of the slice
    // is halfway between (1, 1, -1) and (10, 10, -10), at (5.5, 5.5, -5.5).
    SplitFrustumCorners(c, 0.0f, 0.5f, slice);
    ExpectNear(c[0], slice[0], 1e-4f);
    ExpectNear((c[2] + c[6]) * 0.5f, slice[6], 1e-3f);

    // A slice whose far face is wide: the sphere through corners 5 and 7 holds 0 and 3.
    const Vector3f wide[8] = {{-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {0.1f, 0.1f, 0}, {-0.1f, 0.1f, 0},
                              {-1, -1, 0.2f},    {1, -1, 0.2f},    {1, 1, 0.2f},    {-1, 1, 0.2f}};
    Vector3f center;
    float radius;
    CalculateBoundingSphere(wide, center, radius);
    ExpectNear(Vector3f(0, 0, 0.2f), center);
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), radius);
    // A cube: neither diagonal sphere holds the other pair; the circumsphere does.
    const Vector3f cube[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // The far diagonal sphere has centre (0, 0, 1) and radius sqrt(2), but corner 0 is sqrt(6)
    // away from that centre, so a larger sphere is needed.
    CalculateBoundingSphere(cube, center, radius);
    ExpectNear(Vector3f(0, 0, 0), center);
    EXPECT_NEAR(std::sqrt(3.0f), radius, 1e-5f);

    Vector3f pyramid[5];
    Matrix4x4f pose;
    pose.SetTranslate(Vector3f(1, 0, 0));
    // The apex comes first, then the base corners, with points 1 and 3 opposite each other. The
    // base lies towards +z, while the frustum corners above lie towards -z.
    GetPyramidPoints(pose, 2.0f, 1.0f, pyramid);
    ExpectNear(Vector3f(1, 0, 0), pyramid[0]);
    ExpectNear(Vector3f(-1, -2, 2), pyramid[1]);
    ExpectNear(Vector3f(3, 2, 2), pyramid[3]);
}

// Fixes when the distance is written as well as when a hit is reported; the two don't always go
// together.
TEST(Rays, PlanesSegmentsAndTriangles)
{
    const Plane ground(0, 1, 0, 0);
    float t = -1.0f;
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, -1, 0)), ground, &t));
    EXPECT_FLOAT_EQ(2.0f, t);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, -1, 0)), ground, &t));
    EXPECT_EQ(0.0f, t); // on the plane: t = 0, not a hit
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, 1, 0)), ground, &t));
    EXPECT_FLOAT_EQ(-2.0f, t); // behind: written, not a hit
    t = 5.0f;
    // A slope of 1e-7 counts as parallel, although an exact division would still give a distance.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(1, 1e-7f, 0)), ground, &t));
    EXPECT_EQ(5.0f, t); // parallel: unwritten

    Vector3f hit;
    // The ends are 1 above and 1 below the ground, so the crossing is the midpoint.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(2, -1, 0), ground, &hit));
    ExpectNear(Vector3f(1, 0, 0), hit);
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, 0.5f, 0), ground, &hit));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(1, 1, 0), ground, &hit));

    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case
    {
        Ray ray;
        bool hit;
        float t;
    };
    const Case cases[] = {
        {Ray(Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, -1)), true, 1.0f},
        {Ray(Vector3f(0.25f, 0.25f, -2), Vector3f(0, 0, 1)), true, 2.0f}, // back face
        {Ray(Vector3f(0, 0.5f, 1), Vector3f(0, 0, -1)), true, 1.0f},      // u = 0 edge
        {Ray(Vector3f(0.5f, 0.5f, 1), Vector3f(0, 0, -1)), true, 1.0f},   // u + v = 1 edge
        {Ray(Vector3f(0.6f, 0.6f, 1), Vector3f(0, 0, -1)), false, 0},
        {Ray(Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, 1)), false, 0},   // behind
        {Ray(Vector3f(0.25f, 0.25f, 0), Vector3f(0, 0, 1)), true, 0.0f}, // starts on it
        {Ray(Vector3f(0, 0, 1), Vector3f(1, 0, 0)), false, 0},           // parallel
    };
    // Both sides of the triangle and its edges count as hits. The miss at (0.6, 0.6) has u + v =
    // 1.2, past the slanted edge. The distance pointer is optional, and its value is checked only
    // on a hit.
    for (const Case& k : cases)
    {
        float distance = -1.0f;
        EXPECT_EQ(k.hit, IntersectRayTriangle(k.ray, a, b, c, &distance));
        EXPECT_EQ(k.hit, IntersectRayTriangle(k.ray, a, b, c));
        if (k.hit)
        {
            EXPECT_FLOAT_EQ(k.t, distance);
        }
    }
    EXPECT_FLOAT_EQ(0.5f, TriangleArea(a, b, c));
}

TEST(Polygons, ClipByPlane)
{
    const Plane keepLeft(-1, 0, 0, 0); // x <= 0 is inside
    const Vector3f square[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    Vector3f out[8];
    Vector3f made[8];
    int outCount = -1;
    int madeCount = 1; // a running count, not reset
    // Each edge emits its end vertex, starting with the edge from vertex 0 to 1, so the output
    // begins at square[1] and ends at square[0]. The edge 1-2 adds the crossing (0, 1, 0), 2-3
    // adds nothing, and 3-0 adds (0, -1, 0) before square[0].
    ASSERT_TRUE(ClipPolygonByPlane(4, square, keepLeft, &outCount, out, &madeCount, made));
    ASSERT_EQ(4, outCount);
    ExpectNear(square[1], out[0]);
    ExpectNear(Vector3f(0, 1, 0), out[1]);
    ExpectNear(Vector3f(0, -1, 0), out[2]);
    ExpectNear(square[0], out[3]);
    // New points are appended after the one already counted, so they land in made[1] and made[2]
    // and made[0] is left alone.
    ASSERT_EQ(3, madeCount);
    ExpectNear(Vector3f(0, 1, 0), made[1]);
    ExpectNear(Vector3f(0, -1, 0), made[2]);

    const Plane keepAll(-1, 0, 0, 5);
    // A caller that doesn't need the new points may pass null for both. The output still starts at
    // vertex 1 even though nothing is cut.
    ASSERT_TRUE(ClipPolygonByPlane(4, square, keepAll, &outCount, out, nullptr, nullptr));
    ASSERT_EQ(4, outCount);
    ExpectNear(square[1], out[0]);
    ExpectNear(square[0], out[3]);

    const Vector3f triangle[3] = {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}};
    EXPECT_FALSE(ClipPolygonByPlane(3, triangle, keepLeft, &outCount, out, nullptr, nullptr));
    EXPECT_EQ(0, outCount);
    // Both points are inside the plane, but two vertices make no polygon, so the call fails and
    // the count is set to 0.
    EXPECT_FALSE(ClipPolygonByPlane(2, square, keepAll, &outCount, out, nullptr, nullptr));
    EXPECT_EQ(0, outCount);

    // Screen bounds: one square kept whole, one half behind the plane.
    const Vector3f polygons[8] = {{-0.5f, -0.5f, 1}, {-0.5f, 0.5f, 1}, {0.5f, 0.5f, 1}, {0.5f, -0.5f, 1},
                                  {-3, -3, 2},       {-3, 3, 2},       {3, 3, 2},       {3, -3, 2}};
    const int counts[2] = {4, 4};
    MinMaxAABB bounds;
    // The polygons are stored end to end and counts gives the length of each, so the second starts
    // at index 4. A count of 1 leaves it out here.
    CalculatePolygonsScreenBounds(polygons, counts, 1, Plane(0, 0, 1, 0), Matrix4x4f::identity, bounds);
    ExpectNear(Vector3f(-0.5f, -0.5f, 1), bounds.m_Min);
    ExpectNear(Vector3f(0.5f, 0.5f, 1), bounds.m_Max);
    // The first result reaches x = 0.5, which would spoil the expected maximum of 0 if it were
    // carried into the next call.
    bounds.Init();
    CalculatePolygonsScreenBounds(polygons, counts, 2, Plane(-1, 0, 0, 0), Matrix4x4f::identity, bounds);
    ExpectNear(Vector3f(-1, -1, 1), bounds.m_Min); // limited to -1..1 in x and y
    ExpectNear(Vector3f(0, 1, 2), bounds.m_Max);   // z is not limited
}

TEST(Polygons, ExtrudeFrustumAlongLight)
{
    const Vector3f cube[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const Vector3f down(0, -1, 0);
    dynamic_array<Vector3f> points;
    ExtrudeFrustumInBoxAlongLight(cube, down, MinMaxAABB(Vector3f(-2, -2, -2), Vector3f(2, 2, 2)), points);
    // Six faces of four points, each with its partner swept back towards the light to y = 2.
    ASSERT_EQ(48u, points.size());
    // Points come in pairs: a face point, then its partner at the same x and z on the top of the
    // box.
    for (size_t i = 0; i < points.size(); i += 2)
    {
        EXPECT_EQ(1.0f, std::fabs(points[i].x));
        ExpectNear(Vector3f(points[i].x, 2, points[i].z), points[i + 1]);
    }

    // A box cutting the cube at y = 0.5: every point lies in the box.
    points.clear();
    // The cube's top face at y = 1 is now wholly outside, so the points at y = 0.5 have to come
    // from the cut itself.
    const MinMaxAABB cut(Vector3f(-2, -2, -2), Vector3f(2, 0.5f, 2));
    ExtrudeFrustumInBoxAlongLight(cube, down, cut, points);
    // Without this an empty result would pass the loop below unnoticed.
    ASSERT_FALSE(points.empty());
    bool sawCapPoint = false;
    for (const Vector3f& p : points)
    {
        EXPECT_TRUE(
            MinMaxAABB(cut.m_Min - Vector3f(1e-4f, 1e-4f, 1e-4f), cut.m_Max + Vector3f(1e-4f, 1e-4f, 1e-4f))
                .IsInside(p));
        sawCapPoint = sawCapPoint || (std::fabs(p.y - 0.5f) < 1e-5f && std::fabs(p.x) == 1.0f);
    }
    EXPECT_TRUE(sawCapPoint);

    points.clear();
    // The cube and the box don't meet, so nothing may be added.
    ExtrudeFrustumInBoxAlongLight(cube, down, MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), points);
    EXPECT_TRUE(points.empty());
}

TEST(Boxes, SerializedAsCenterAndExtent)
{
    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    const std::vector<uint8_t> bytes = roundtrip::Write(box);
    // Six floats of four bytes each: centre and extent, with no padding or extra fields.
    EXPECT_EQ(24u, bytes.size());
    AABB read = AABB::zero;
    roundtrip::Read<StreamedBinaryReader>(bytes, read);
    EXPECT_EQ(box, read);
    TypeTree tree;
    // The type tree describes the fields by name and type, so renaming either one would fail here
    // even if the bytes stayed the same.
    GenerateTypeTree(box, "AABB", tree);
    const TypeTreeIterator center = roundtrip::Child(tree.Root(), "m_Center");
    ASSERT_FALSE(center.IsNull());
    EXPECT_STREQ("Vector3f", center.Type());
    EXPECT_FALSE(roundtrip::Child(tree.Root(), "m_Extent").IsNull());
}

TEST(Polygons, Polygon2DResetsToOneSquarePath)
{
    Polygon2D polygon;
    // Gives the polygon a path of its own first, so the checks show that the reset discards old
    // points instead of adding to them.
    polygon.GetPaths().emplace_back();
    polygon.GetPath(0).push_back(Vector2f(5, 5));
    polygon.Reset();
    ASSERT_EQ(1u, polygon.GetPathCount());
    const Polygon2D::Path& path = polygon.GetPath(0);
    ASSERT_EQ(4u, path.size());
    // Clockwise from the lower left corner. The order is compared as well as the positions, so a
    // reversed winding fails.
    const float expected[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i][0], path[i].x);
        EXPECT_EQ(expected[i][1], path[i].y);
    }
}
