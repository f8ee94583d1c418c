/*
 * Turns a Bezier path into meshes on new child game objects. The fill samples the closed curve
 * into a ring of points and cuts it into triangles by ear clipping; the outline joins pairs of
 * points on either side of the curve into a strip. Both end in one shared step that fills a mesh
 * and hands it to the mesh filter. The builder makes the fill first and hangs the outline below
 * it, so destroying the fill takes the outline along. A plane number picks the axes the normals
 * are built in.
 */
#include "game/scenery/PathMesh.h"

#include <cmath>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/core/GenericRecords.h"
#include "game/scenery/BezierPath.h"
#include "game/scenery/SceneryConstants.h"
#include "platform/runtime/ClassBuilder.h"

using TorvoEngine::Vector2;
using TorvoEngine::Vector3;
namespace TE = TorvoEngine;

Vector3 PathGeometry::CubicBezier(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t)
{
    // Past the ends the curve stays on p0 or p3. The four weights sum to 1: at t = 0.5 they are
    // 0.125, 0.375, 0.375 and 0.125.
    t = TE::Mathf::Clamp01(t);
    const float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

namespace
{
// r along AB and s along CD of the crossing point; false for (nearly) parallel segments.
bool CrossingParameters(Vector2 a, Vector2 b, Vector2 c, Vector2 d, float* r, float* s)
{
    // Cross product of AB and CD, zero when they are parallel; collinear segments that overlap
    // therefore count as not crossing. For (0,0)-(2,0) and (1,-1)-(1,1) it is 4, and r and s both
    // come out as 0.5.
    const float den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
    if (TE::Mathf::Approximately(den, 0.0f))
        return false;
    *r = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / den;
    *s = ((b.y - a.y) * (c.x - a.x) - (b.x - a.x) * (c.y - a.y)) / den;
    // The bounds are inclusive, so segments that merely touch at an end do cross.
    return *r >= 0.0f && *r <= 1.0f && *s >= 0.0f && *s <= 1.0f;
}

// Pulls both ends inwards along the segment: with margin 1 a length of 10 becomes 8. The direction
// is taken before either end moves.
void Shorten(Vector2& from, Vector2& to, float margin)
{
    const Vector2 dir = (to - from).get_normalized();
    from = from + dir * margin;
    to = to - dir * margin;
}

// The two coordinates of the plane: 0 x and y, 1 x and z, 2 y and z.
bool PlaneCoordinates(int32_t plane, Vector3 v, float* u, float* w)
{
    switch (plane)
    {
    case 0:
        *u = v.x, *w = v.y;
        return true;
    case 1:
        *u = v.x, *w = v.z;
        return true;
    case 2:
        *u = v.y, *w = v.z;
        return true;
    default:
        return false;
    }
}
} // namespace

bool PathGeometry::SegmentsIntersect(Vector2 a, Vector2 b, Vector2 c, Vector2 d)
{
    float r, s;
    return CrossingParameters(a, b, c, d, &r, &s);
}

// The inset keeps segments that share an end point, such as neighbours in an outline, from
// counting as crossing there. The ends are by-value copies, so the caller's points stay as they
// were.
bool PathGeometry::SegmentsIntersectInset(Vector2 a, Vector2 b, Vector2 c, Vector2 d, float margin)
{
    Shorten(a, b, margin);
    Shorten(c, d, margin);
    return SegmentsIntersect(a, b, c, d);
}

// On false, `out` holds (0, 0), which is also a possible crossing point, so callers must go by the
// return value.
bool PathGeometry::SegmentIntersection(Vector2* out, Vector2 a, Vector2 b, Vector2 c, Vector2 d)
{
    *out = Vector2{0.0f, 0.0f};
    float r, s;
    if (!CrossingParameters(a, b, c, d, &r, &s))
        return false;
    *out = a + (b - a) * r;
    return true;
}

bool PathGeometry::SegmentIntersection(Vector2* out, float ax, float ay, float bx, float by, float cx,
                                       float cy, float dx, float dy)
{
    return SegmentIntersection(out, Vector2{ax, ay}, Vector2{bx, by}, Vector2{cx, cy}, Vector2{dx, dy});
}

// Barycentric test without a division: s and t are compared with d, twice the signed area. For
// (0,0), (4,0), (0,4) and the point (1,1), s = 4, t = 4 and d = 16, so the point is inside. An
// unknown plane gives false.
bool PathGeometry::PointInTriangle(int32_t plane, Vector3 p3, Vector3 a3, Vector3 b3, Vector3 c3)
{
    Vector2 p, a, b, c;
    if (!PlaneCoordinates(plane, p3, &p.x, &p.y) || !PlaneCoordinates(plane, a3, &a.x, &a.y) ||
        !PlaneCoordinates(plane, b3, &b.x, &b.y) || !PlaneCoordinates(plane, c3, &c.x, &c.y))
        return false;
    const float s = a.y * c.x - a.x * c.y + (c.y - a.y) * p.x + (a.x - c.x) * p.y;
    const float t = a.x * b.y - a.y * b.x + (a.y - b.y) * p.x + (b.x - a.x) * p.y;
    if ((s < 0.0f) != (t < 0.0f))
        return false;
    const float d = -b.y * c.x + a.y * (c.x - b.x) + a.x * (b.y - c.y) + b.x * c.y;
    // Either winding works, because a negative d flips all the comparisons. They are strict, so
    // points on an edge or corner are outside, and a triangle without area contains nothing.
    if (d < 0.0f)
        return s < 0.0f && t < 0.0f && s + t > d;
    return s > 0.0f && t > 0.0f && s + t < d;
}

// A quarter turn in the x/z plane with y dropped: (1,0,0) gives (0,0,1). This is the same result
// as Normal for plane 1.
Vector3 PathGeometry::Perpendicular(Vector3 v)
{
    return Vector3::Normalize(Vector3{-v.z, 0.0f, v.x});
}

// Unit vector at right angles to v within the plane. In plane 0 it points to the left of the
// direction of travel: (1,0,0) gives (0,1,0). EarClip and OutlinePoints both depend on this side.
Vector3 PathGeometry::Normal(int32_t plane, Vector3 v)
{
    switch (plane)
    {
    case 0:
        return Vector3::Normalize(Vector3{-v.y, v.x, 0.0f});
    case 1:
        return Vector3::Normalize(Vector3::Cross(v, Vector3::get_up()));
    case 2:
        return Vector3::Normalize(Vector3::Cross(v, Vector3::get_right()));
    default:
        return Vector3::get_zero();
    }
}

// The opposite side to Normal in each of the three planes; in plane 0, (1,0,0) gives (0,-1,0).
Vector3 PathGeometry::Normal2(int32_t plane, Vector3 v)
{
    switch (plane)
    {
    case 0:
        return Vector3::Normalize(Vector3::Cross(v, Vector3::get_forward()));
    case 1:
        return Vector3::Normalize(Vector3::Cross(v, Vector3::get_down()));
    case 2:
        return Vector3::Normalize(Vector3::Cross(v, Vector3::get_left()));
    default:
        return Vector3::get_zero();
    }
}

namespace game::scenery
{
// Slides a window of three neighbouring points h, m, l round the ring and cuts off m wherever the
// three form an ear. A clockwise unit square 0 to 3 gives (0,1,2), then (0,2,3). A full run yields
// n - 2 triangles; an outline that offers no more ears stops when the budget runs out, with the
// triangles found so far.
std::vector<int32_t> EarClip(const std::vector<Vector3>& p, int32_t plane, int32_t* steps)
{
    std::vector<int32_t> triangles;
    const int32_t n = static_cast<int32_t>(p.size());
    *steps = 0;
    if (n < 3)
        return triangles;
    std::vector<bool> alive(static_cast<size_t>(n), true);
    int32_t remaining = n;
    int32_t h = 0, m = 1, l = 2;
    for (int32_t budget = 10 * n; budget > 0;)
    {
        // The containment test always looks at x and y, whatever the plane.
        bool blocked = false;
        // Points that were already cut off are tested too. The corners themselves are skipped by
        // index.
        for (int32_t k = 0; k < n && !blocked; ++k)
            if (k != h && k != m && k != l && PathGeometry::PointInTriangle(0, p[k], p[h], p[m], p[l]))
                blocked = true;
        if (!blocked)
        {
            const Vector3 d1 = p[m] - p[h];
            const Vector3 d2 = p[l] - p[m];
            const Vector3 nrm = PathGeometry::Normal(plane, d1 + d2);
            // d1 + d2 is the chord from h to l, and the angle exceeds 90 degrees when m lies on
            // the normal's side of it. For (0,0), (1,1), (2,0) in plane 0 the angle is 135, an
            // ear, so outlines must run clockwise in x and y. Three points in line give 90 and are
            // not cut.
            if (Vector3::Angle(-d1, nrm) > 90.0f)
            {
                triangles.insert(triangles.end(), {h, m, l});
                // Two points left means this was the last triangle. Leaving here skips the step
                // count, so a single triangle reports 0 steps and the square reports 1.
                if (--remaining < 3)
                    break;
                alive[static_cast<size_t>(m)] = false;
                // The shift below moves m into h, so this makes the next window start at the old h
                // again instead of at the point just cut off.
                m = h;
            }
        }
        int32_t o = l;
        // Finds the next point after l that is still in the ring, wrapping past the end. Leaving
        // out m matters after a cut, when m stands for h.
        for (int32_t s = 1; s <= n; ++s)
        {
            const int32_t k = (l + s) % n;
            if (alive[static_cast<size_t>(k)] && k != l && k != m)
            {
                o = k;
                break;
            }
        }
        --budget;
        ++*steps;
        h = m;
        m = l;
        l = o;
    }
    return triangles;
}

// Gives pointCount - 2 triangles, or none below three points. Odd triangles swap their last two
// indices so that all wind the same way: four points give (0,2,1) and (1,2,3).
std::vector<int32_t> StripTriangles(int32_t pointCount)
{
    std::vector<int32_t> triangles;
    for (int32_t i = 0; i + 2 < pointCount; ++i)
        if (i % 2 == 0)
            triangles.insert(triangles.end(), {i, i + 2, i + 1});
        else
            triangles.insert(triangles.end(), {i, i + 1, i + 2});
    return triangles;
}

// Even indices hold the side the normal points to, odd ones the other side, which is the pairing
// StripTriangles expects. Eight segments give 18 points and so 16 triangles. The step is 1 /
// segments, so at least one segment is needed; Build gets here only after a fill was made, which
// requires the same.
std::vector<Vector3> OutlinePoints(BezierPathComponent* component, int32_t plane, float w)
{
    std::vector<Vector3> out;
    BezierPath* path = TE::Deref(TE::Deref(component)->path);
    const int32_t n = component->segments;
    const bool loop = component->loop;
    const float fn = static_cast<float>(n);
    Vector3 p0 = path->Evaluate(false, 0.0f);
    Vector3 p1 = path->Evaluate(loop, 1.0f / fn);
    Vector3 nrm = PathGeometry::Normal(plane, p1 - p0);
    out.push_back(p0 + nrm * w);
    out.push_back(p0 - nrm * w);
    for (int32_t i = 1; i <= n; ++i)
    {
        // The last pair of a loop repeats the first one exactly, so the strip closes without a
        // gap.
        if (i == n && loop)
        {
            const Vector3 first = out[0], second = out[1];
            out.push_back(first);
            out.push_back(second);
            continue;
        }
        const Vector3 e = path->Evaluate(loop, static_cast<float>(i + 1) / fn);
        // The sum runs from the previous sample to the next one, so each inner pair is set across
        // the average direction of its two neighbouring segments.
        nrm = PathGeometry::Normal(plane, (p1 - p0) + (e - p1));
        out.push_back(p1 + nrm * w);
        out.push_back(p1 - nrm * w);
        p0 = p1;
        p1 = e;
    }
    return out;
}
} // namespace game::scenery

namespace
{
// The class is looked up by name on the first call and kept for later ones.
rt::Object* MeshRendererType()
{
    static rt::Class* klass = rt::ClassFromName("TorvoEngine", "MeshRenderer");
    return rt::ClassGetTypeObject(klass);
}

// Fills the mesh of the mesh object: positions as given, UVs from (x, y), the triangles, then the
// normals and the optimisation; named after the parent's object.
void AssignMesh(const MeshObject& object, TE::Transform* parent, rt::Array<Vector3>* points,
                const std::vector<int32_t>& triangles)
{
    auto* mesh = rt::NewObject<TE::Mesh>();
    mesh->set_name(TE::Deref(parent)->get_gameObject()->get_name());
    const int32_t n = points->Length();
    auto* uvs = rt::NewArray<Vector2>(n);
    // One UV unit is one local unit, so the texture keeps its scale whatever the size of the
    // shape.
    for (int32_t i = 0; i < n; ++i)
        (*uvs)[i] = Vector2{(*points)[i].x, (*points)[i].y};
    auto* indices = rt::NewArray<int32_t>(static_cast<int32_t>(triangles.size()));
    for (size_t i = 0; i < triangles.size(); ++i)
        (*indices)[static_cast<int32_t>(i)] = triangles[i];
    mesh->set_vertices(points);
    mesh->set_uv(uvs);
    mesh->set_triangles(indices);
    // Normals derive from the vertices and triangles, so both must be set by now.
    mesh->RecalculateNormals();
    mesh->Optimize();
    TE::Deref(object.meshFilter)->set_sharedMesh(mesh);
}

std::vector<Vector3> ToVector(rt::Array<Vector3>* points)
{
    std::vector<Vector3> out;
    for (int32_t i = 0; i < TE::Deref(points)->Length(); ++i)
        out.push_back((*points)[i]);
    return out;
}

rt::Array<Vector3>* ToArray(const std::vector<Vector3>& points)
{
    auto* out = rt::NewArray<Vector3>(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        (*out)[static_cast<int32_t>(i)] = points[i];
    return out;
}
} // namespace

// The `parent` field of the result is the new object itself, not the transform passed in.
MeshObject PathMeshFactory::CreateMeshObject(TE::Transform* parent)
{
    auto* object = rt::NewObject<TE::GameObject>(rt::StringNew(game::scenery::kPathMeshObjectName));
    TE::Transform* transform = object->get_transform();
    transform->set_parent(parent);
    // Set after the parent, so that zero means the parent's origin.
    transform->set_localPosition(Vector3::get_zero());
    MeshObject out{};
    out.parent = object;
    out.meshFilter = GetOrAddComponent<TE::MeshFilter>(object);
    auto* renderer = rt::Cast<TE::Renderer>(object->GetComponent(MeshRendererType()));
    if (TE::Object::op_Equality(renderer, nullptr))
        renderer = rt::Cast<TE::Renderer>(object->AddComponent(MeshRendererType()));
    out.meshRenderer = renderer;
    return out;
}

// A missing component, an empty path or no segments returns an empty MeshObject before any game
// object is made. A dry run, in contrast, still creates the object with its filter and renderer
// and leaves out the mesh.
MeshObject PathMeshFactory::CreateFilledMesh(BezierPathComponent* component, TE::Transform* parent,
                                             int32_t plane, bool dryRun)
{
    if (!TE::Object::op_Implicit(component) || component->path == nullptr ||
        component->path->get_Count() == 0)
        return MeshObject{};
    const int32_t n = component->segments;
    if (n <= 0)
        return MeshObject{};
    // The closed curve sampled n times, ending at node 0, whatever the component's own loop flag.
    auto* points = rt::NewArray<Vector3>(n);
    // Starts at 1 because on a closed curve t = 0 and t = 1 are the same point, which would
    // otherwise appear twice in the ring. Four segments sample 0.25, 0.5, 0.75 and 1.
    for (int32_t i = 1; i <= n; ++i)
        (*points)[i - 1] = component->path->Evaluate(true, static_cast<float>(i) / static_cast<float>(n));
    return Triangulate(points, parent, plane, dryRun);
}

MeshObject PathMeshFactory::Triangulate(rt::Array<Vector3>* points, TE::Transform* parent, int32_t plane,
                                        bool dryRun)
{
    MeshObject object = CreateMeshObject(parent);
    int32_t steps = 0;
    // Clipping runs on a dry run too; its triangles are then dropped, and the step count is not
    // used here.
    const std::vector<int32_t> triangles = game::scenery::EarClip(ToVector(points), plane, &steps);
    if (!dryRun)
        AssignMesh(object, parent, points, triangles);
    return object;
}

MeshObject PathMeshFactory::CreateStrip(BezierPathComponent* component, TE::Transform* parent, int32_t plane,
                                        bool dryRun, float halfWidth)
{
    return StripMesh(ToArray(game::scenery::OutlinePoints(component, plane, halfWidth)), parent, dryRun);
}

// The points must alternate between the two sides, as OutlinePoints lays them out.
MeshObject PathMeshFactory::StripMesh(rt::Array<Vector3>* points, TE::Transform* parent, bool dryRun)
{
    MeshObject object = CreateMeshObject(parent);
    if (!dryRun)
        AssignMesh(object, parent, points, game::scenery::StripTriangles(TE::Deref(points)->Length()));
    return object;
}

// Can be called repeatedly: an earlier fill is destroyed before the new one is made. Without a
// path component it returns first and leaves existing meshes in place. Both materials are
// optional, but without an outline material no outline is built.
void PathMeshBuilder::Build()
{
    pathComponent = get_gameObject()->GetComponent<BezierPathComponent>();
    if (!TE::Object::op_Implicit(pathComponent))
        return;
    if (TE::Object::op_Implicit(fillObject))
        DestroyMeshes();
    fillObject = PathMeshFactory::CreateFilledMesh(pathComponent, get_transform(), 0, false).parent;
    if (TE::Object::op_Implicit(fillMaterial) && TE::Object::op_Implicit(fillObject))
        TE::Deref(fillObject->GetComponent<TE::Renderer>())->set_sharedMaterial(fillMaterial);
    if (!TE::Object::op_Implicit(outlineMaterial) || !TE::Object::op_Implicit(fillObject))
        return;
    // The outline sits a quarter unit behind the fill, on a copy of the path.
    auto* holder = rt::NewObject<TE::GameObject>(rt::StringNew(game::scenery::kPathOutlineHolderName));
    TE::Transform* holderTransform = holder->get_transform();
    // The holder hangs under the fill, and the strip under the holder, which is why DestroyMeshes
    // needs to name just the fill. The local position and scale set next replace whatever the
    // parenting left.
    holderTransform->SetParent(fillObject->get_transform(), true);
    holderTransform->set_localPosition(Vector3::get_forward() * 0.25f);
    holderTransform->set_localScale(Vector3::get_one());
    auto* copy = holder->AddComponent<BezierPathComponent>();
    copy->segments = pathComponent->segments;
    copy->loop = pathComponent->loop;
    copy->path = rt::NewObject<BezierPath>();
    BezierPath* source = TE::Deref(pathComponent->path);
    // The copy gets nodes of its own instead of sharing the source path. The handle modes are set
    // on the returned node because AddNode does not take them.
    for (int32_t i = 0; i < source->get_Count(); ++i)
    {
        BezierPathNode* node = source->GetNode(i);
        BezierPathNode* added = copy->path->AddNode(node->position, node->outTangent, node->inTangent);
        added->handleMode0 = node->handleMode0;
        added->handleMode1 = node->handleMode1;
    }
    outlineObject = PathMeshFactory::CreateStrip(copy, holderTransform, 0, false, outlineWidth).parent;
    TE::Deref(outlineObject->GetComponent<TE::Renderer>())->set_sharedMaterial(outlineMaterial);
}

// Destroys at once, not at the end of the frame, so Build can make the replacement straight away;
// the outline goes too, as a descendant of the fill.
void PathMeshBuilder::DestroyMeshes()
{
    TE::Object::DestroyImmediate(fillObject);
}

void RegisterPathMeshClasses(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<MeshObject>(image, ns, "MeshObject", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(MeshObject, parent, P)
        .TORVO_RT_FIELD(MeshObject, meshFilter, P)
        .TORVO_RT_FIELD(MeshObject, meshRenderer, P);
    {
        using G = PathGeometry;
        using Cross2 = bool (*)(Vector2*, Vector2, Vector2, Vector2, Vector2);
        using Cross8 = bool (*)(Vector2*, float, float, float, float, float, float, float, float);
        // Abstract and sealed together mark a static class. The two function pointer types above
        // pick the overload, since the bare name SegmentIntersection would be ambiguous.
        rt::ClassBuilder<G>(image, ns, "PathGeometry",
                            rt::TypeAttr::Public | rt::TypeAttr::Abstract | rt::TypeAttr::Sealed)
            .TORVO_RT_STATIC_FIELD(G, s_setting, rt::FieldAttr::Private)
            .TORVO_RT_METHOD(G, get_Setting, S)
            .TORVO_RT_METHOD(G, set_Setting, S)
            .TORVO_RT_METHOD(G, CubicBezier, S)
            .TORVO_RT_METHOD(G, SegmentsIntersect, S)
            .TORVO_RT_METHOD(G, SegmentsIntersectInset, S)
            .TORVO_RT_OVERLOAD(G, SegmentIntersection, (Cross2), S)
            .TORVO_RT_OVERLOAD(G, SegmentIntersection, (Cross8), S)
            .TORVO_RT_METHOD(G, PointInTriangle, S)
            .TORVO_RT_METHOD(G, Perpendicular, S)
            .TORVO_RT_METHOD(G, Normal, S)
            .TORVO_RT_METHOD(G, Normal2, S);
    }
    {
        using F = PathMeshFactory;
        rt::ClassBuilder<F>(image, ns, "PathMeshFactory",
                            rt::TypeAttr::Public | rt::TypeAttr::Abstract | rt::TypeAttr::Sealed)
            .TORVO_RT_METHOD(F, CreateMeshObject, S)
            .TORVO_RT_METHOD(F, CreateFilledMesh, S)
            .TORVO_RT_METHOD(F, Triangulate, S)
            .TORVO_RT_METHOD(F, CreateStrip, S)
            .TORVO_RT_METHOD(F, StripMesh, S);
    }
    using B = PathMeshBuilder;
    // The three object references are declared private to the runtime, although they are public
    // members in C++.
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, ns, "PathMeshBuilder",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, fillMaterial, P)
        .TORVO_RT_FIELD(B, outlineMaterial, P)
        .TORVO_RT_FIELD(B, outlineWidth, P)
        .TORVO_RT_FIELD(B, pathComponent, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, fillObject, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, outlineObject, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Build)
        .TORVO_RT_METHOD(B, DestroyMeshes);
}
