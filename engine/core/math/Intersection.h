#pragma once
// Culling and intersection tests over boxes, planes, spheres, rays, segments
// and triangles, convex-polygon clipping, and the frustum constructions of
// the shadow code. All functions are pure and reentrant.
#include <cstddef>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Vector4.h"
#include "engine/core/utilities/DynamicArray.h"

class Matrix4x4f;

// Planes four at a time: per group (normal.x of 4 planes), (normal.y), (normal.z), (d).
struct SoAPlaneGroup
{
    Vector4f nx, ny, nz, d;
};

bool IntersectSphereAABB(const Sphere& sphere, const AABB& box);
// box is local to the matrix given as three axis columns and a translation;
// scaleFlags: 2 non-uniform scale, other non-zero uniform scale, 0 none.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& matrix, int scaleFlags,
                                    const Sphere& sphere);

// False as soon as the box lies entirely on the outer side of one plane.
bool IntersectAABBFrustum(const AABB& box, const Plane* planes, int count);
// The same over the planes whose bit is set in mask (mask 0: true).
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, unsigned int mask);
// Writes ceil(count / 4) groups (the last plane repeated as padding); answers the padded count.
int PrepareSoAPlanes(const Plane* planes, int count, SoAPlaneGroup* out);
bool IntersectAABBSoAPlanes(const AABB& box, const SoAPlaneGroup* planes, int paddedCount);
bool IntersectSphereSoAPlanes(const Sphere& sphere, const SoAPlaneGroup* planes, int paddedCount);
// Among the planes with the point on the outer side, the distance closest to 0, negated; else 0.
float GetMaxNegativePlaneDistance(const Vector3f& point, const Plane* planes, int count);

// t is written whenever the ray is not parallel; the result is t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t);
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f* point);
// Both faces hit; t = 0 counts as a hit.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// One clipping pass of a convex polygon: the points on the inner side go to
// outPoints (room for count + 1), every point created on the plane is also
// appended to newPoints at *newCount. False when nothing remains.
bool ClipPolygonByPlane(int count, const Vector3f* in, const Plane& plane, int* outCount, Vector3f* outPoints,
                        int* newCount, Vector3f* newPoints);

// Frustum corners in NDC order (-1,-1,-1), (1,-1,-1), (1,1,-1), (-1,1,-1), then z = +1.
void GetFrustumCorners(const Matrix4x4f& inverseClip, Vector3f out[8]);
void SplitFrustumCorners(const Vector3f in[8], float a, float b, Vector3f out[8]);
// A sphere holding the slice's corners 0, 3, 5 and 7.
void CalculateBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius);
void CalculateCircumsphere(const Vector3f points[4], Vector3f& center, float& radius);
void GetPyramidPoints(const Matrix4x4f& matrix, float distance, float cotangent, Vector3f out[5]);
// Clips each polygon by the plane, projects the points and extends bounds, then limits x and y to -1..1.
void CalculatePolygonsScreenBounds(const Vector3f* polygons, const int* counts, int polygonCount,
                                   const Plane& plane, const Matrix4x4f& matrix, MinMaxAABB& bounds);
// The camera's region inside the box swept along the light: the clipped points and their partners.
void ExtrudeFrustumInBoxAlongLight(const Vector3f corners[8], const Vector3f& lightDirection,
                                   const MinMaxAABB& box, dynamic_array<Vector3f>& out);
