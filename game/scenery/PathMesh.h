// Scenery built from a closed Bezier path: a filled polygon (ear clipping) and an outline strip of
// constant width, each on a child game object of its own, plus the 2D and 3D geometry they use.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct Material;
struct MeshFilter;
struct Renderer;
struct Transform;
} // namespace TorvoEngine
struct BezierPathComponent;

// The game object made for one mesh, with its filter and renderer; all empty by default.
struct MeshObject
{
    TorvoEngine::GameObject* parent;
    TorvoEngine::MeshFilter* meshFilter;
    TorvoEngine::Renderer* meshRenderer; // a MeshRenderer
};

struct PathGeometry : rt::Object
{
    static inline float s_setting = 0.0f; // kept with the class; nothing reads it
    static float get_Setting() { return s_setting; }
    static void set_Setting(float value) { s_setting = value; }

    static TorvoEngine::Vector3 CubicBezier(TorvoEngine::Vector3 p0, TorvoEngine::Vector3 p1,
                                            TorvoEngine::Vector3 p2, TorvoEngine::Vector3 p3, float t);
    static bool SegmentsIntersect(TorvoEngine::Vector2 a, TorvoEngine::Vector2 b, TorvoEngine::Vector2 c,
                                  TorvoEngine::Vector2 d);
    static bool SegmentsIntersectInset(TorvoEngine::Vector2 a, TorvoEngine::Vector2 b, TorvoEngine::Vector2 c,
                                       TorvoEngine::Vector2 d, float margin);
    static bool SegmentIntersection(TorvoEngine::Vector2* out, TorvoEngine::Vector2 a, TorvoEngine::Vector2 b,
                                    TorvoEngine::Vector2 c, TorvoEngine::Vector2 d);
    static bool SegmentIntersection(TorvoEngine::Vector2* out, float ax, float ay, float bx, float by,
                                    float cx, float cy, float dx, float dy);
    static bool PointInTriangle(int32_t plane, TorvoEngine::Vector3 p, TorvoEngine::Vector3 a,
                                TorvoEngine::Vector3 b, TorvoEngine::Vector3 c);
    static TorvoEngine::Vector3 Perpendicular(TorvoEngine::Vector3 v);
    static TorvoEngine::Vector3 Normal(int32_t plane, TorvoEngine::Vector3 v);
    static TorvoEngine::Vector3 Normal2(int32_t plane, TorvoEngine::Vector3 v);
};

namespace game::scenery
{
// The ear-clipping triangles of a polygon (three indices each) and the steps it took; the work is
// bounded by 10 steps per point.
std::vector<int32_t> EarClip(const std::vector<TorvoEngine::Vector3>& points, int32_t plane, int32_t* steps);
// Strip triangles over points paired across the strip.
std::vector<int32_t> StripTriangles(int32_t pointCount);
// The outline points of a path: n + 1 pairs at half width `w` on either side.
std::vector<TorvoEngine::Vector3> OutlinePoints(BezierPathComponent* path, int32_t plane, float w);
} // namespace game::scenery

struct PathMeshFactory : rt::Object
{
    static MeshObject CreateMeshObject(TorvoEngine::Transform* parent);
    static MeshObject CreateFilledMesh(BezierPathComponent* path, TorvoEngine::Transform* parent,
                                       int32_t plane, bool dryRun);
    static MeshObject Triangulate(rt::Array<TorvoEngine::Vector3>* points, TorvoEngine::Transform* parent,
                                  int32_t plane, bool dryRun);
    static MeshObject CreateStrip(BezierPathComponent* path, TorvoEngine::Transform* parent, int32_t plane,
                                  bool dryRun, float halfWidth);
    static MeshObject StripMesh(rt::Array<TorvoEngine::Vector3>* points, TorvoEngine::Transform* parent,
                                bool dryRun);
};

struct PathMeshBuilder : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Material* fillMaterial;
    TorvoEngine::Material* outlineMaterial; // no outline when empty
    float outlineWidth;                     // half the strip's width
    BezierPathComponent* pathComponent;
    TorvoEngine::GameObject* fillObject;
    TorvoEngine::GameObject* outlineObject;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Build();
    void DestroyMeshes();
};

void RegisterPathMeshClasses(rt::Image* image);
