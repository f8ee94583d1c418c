/*
 * Builds a flat cap: a straight chord across a wedge that opens upward from the origin, closed
 * over the top by a circular arc. The vertices form two rows of equal length, chord then arc.
 * RebuildMeshBody computes the shape, has FillTriangles and FillRows fill the arrays, and reuses
 * the same triangles for an optional outline mesh. It returns early while the built values still
 * match.
 */
#include "game/vehicle/level/RoundedCapMesh.h"

#include <cmath>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
constexpr float kPi = 3.14159265f;
}

void RoundedCapMesh::Ctor()
{
    DiscMesh::Ctor();
    m_wedgeAngle = 90.0f;
    m_chordDistance = 1.0f;
}

// The first loop joins each chord step to one arc point, the second each arc step to one chord
// point: 2(n - 1) triangles, or 6n - 6 indices. The shift at n / 2 mirrors the pattern about the
// middle, which needs an odd n: for n = 5, chord point 2 fans out to arc points 6, 7 and 8.
void RoundedCapMesh::FillTriangles(rt::Array<int32_t>* triangles, int32_t n)
{
    int32_t k = 0;
    for (int32_t j = 0; j <= n - 2; ++j)
    {
        (*triangles)[k++] = j;
        (*triangles)[k++] = n + j + (j >= n / 2 ? 1 : 0);
        (*triangles)[k++] = j + 1;
    }
    for (int32_t t = 0; t <= n - 2; ++t)
    {
        (*triangles)[k++] = n + t;
        (*triangles)[k++] = n + t + 1;
        (*triangles)[k++] = t < n / 2 ? t + 1 : t;
    }
}

// Both rows run from left to right. n must be at least 2, since the spacing divides by n - 1; the
// last chord point is b itself, free of rounding.
void RoundedCapMesh::FillRows(rt::Array<Vector3>* vertices, int32_t n, Vector3 a, Vector3 b, Vector3 centre,
                              float radius, const float* angles)
{
    const Vector3 along = (b - a).get_normalized();
    const float spacing = (b - a).get_magnitude() / static_cast<float>(n - 1);
    for (int32_t l = 0; l <= n - 2; ++l)
        (*vertices)[l] = a + along * (static_cast<float>(l) * spacing);
    (*vertices)[n - 1] = b;
    for (int32_t j = 0; j < n; ++j)
    {
        // The angles rise from the right end of the arc to the left, so they are read backwards to
        // match the chord's direction.
        const float angle = angles[n - 1 - j];
        (*vertices)[n + j] = centre + Vector3{std::cos(angle), std::sin(angle), 0.0f} * radius;
    }
}

void RoundedCapMesh::RebuildMeshBody()
{
    if (m_outlineMesh == nullptr && Object::op_Implicit(m_outlineObject))
        m_outlineMesh = Deref(m_outlineObject->GetComponent<MeshFilter>())->get_mesh();
    Mesh* mesh = Deref(m_mesh);
    // The vertex count also reveals a changed segment count: 20 segments are raised to 21 and give
    // 42 vertices, which match on the next call.
    if (mesh->get_vertexCount() == 2 * m_segments && m_radius == m_builtRadius && m_wedgeAngle == m_builtWedgeAngle &&
        m_chordDistance == m_builtChordDistance)
        return;
    // An odd count puts a point at the middle of each row.
    if (m_segments % 2 == 0)
        m_segments += 1;
    const int32_t n = m_segments;
    mesh->Clear();
    m_vertices = rt::NewArray<Vector3>(2 * n);
    m_triangles = rt::NewArray<int32_t>(6 * n - 6);
    FillTriangles(m_triangles, n);
    // Half the wedge in radians, so 90 degrees gives pi / 4. The wedge must lie strictly between 0
    // and 180 degrees, because the steps below divide by sin h and cos h.
    const float h = m_wedgeAngle * (kPi / 180.0f) * 0.5f;
    const float r = m_radius, e = m_chordDistance;
    const Vector3 p1 = Vector3{std::cos(h + kPi / 2.0f), std::sin(h + kPi / 2.0f), 0.0f} * r;
    const Vector3 p2 = Vector3{std::cos(kPi / 2.0f - h), std::sin(kPi / 2.0f - h), 0.0f} * r;
    // Dividing by cos h puts the chord at height e: for 90 degrees and e = 1 its ends are (-1, 1)
    // and (1, 1).
    const Vector3 a = p1.get_normalized() * (e / std::cos(h));
    const Vector3 b = p2.get_normalized() * (e / std::cos(h));
    std::vector<float> angles(static_cast<size_t>(n));
    angles[0] = -h;
    angles[static_cast<size_t>(n - 1)] = kPi + h;
    for (int32_t k = 1; k <= n - 2; ++k)
        angles[static_cast<size_t>(k)] = -h + static_cast<float>(k) * (2.0f * h + kPi) / static_cast<float>(n - 1);
    // The circle touching both wedge sides at the radius: centre (0, r / cos h), radius r tan h.
    const Vector3 m = (p1 + p2) / 2.0f;
    // For r = 2 and 90 degrees, d is about 1.414, the centre's y about 2.828 and the arc's radius
    // 2.
    const float d = (p2 - m).get_magnitude();
    m_arcCentre = Vector3{m.x, d / std::tan(kPi / 2.0f - h) + m.y, 0.0f};
    const float radius = d / std::tan(kPi / 2.0f - h) / std::sin(h);
    FillRows(m_vertices, n, a, b, m_arcCentre, radius, angles.data());
    m_uvs = rt::NewArray<Vector2>(2 * n);
    for (int32_t i = 0; i < 2 * n; ++i)
        (*m_uvs)[i] = Vector2{(*m_vertices)[i].x, (*m_vertices)[i].y};
    if (Object::op_Implicit(m_outlineObject))
    {
        const float w = m_outlineWidth;
        // Each chord end moves outward and down by a total of w, about 0.707 w per axis, while the
        // arc keeps its centre and grows by w.
        const Vector3 a2 = a + Vector3{-w, -w, 0.0f} * 0.70710677f;
        const Vector3 b2 = b + Vector3{w, -w, 0.0f} * 0.70710677f;
        auto* outline = rt::NewArray<Vector3>(2 * n);
        m_outlineRadius = radius + w;
        FillRows(outline, n, a2, b2, m_arcCentre, m_outlineRadius, angles.data());
        Mesh* band = Deref(m_outlineMesh);
        band->set_vertices(outline);
        band->set_uv(m_uvs);
        band->set_triangles(m_triangles);
        band->RecalculateNormals();
        band->RecalculateBounds();
        band->Optimize();
    }
    mesh->set_vertices(m_vertices);
    mesh->set_uv(m_uvs);
    mesh->set_triangles(m_triangles);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    mesh->Optimize();
    // These values feed the early return of the next call.
    m_builtRadius = m_radius;
    m_builtWedgeAngle = m_wedgeAngle;
    m_builtChordDistance = m_chordDistance;
}

void RoundedCapMesh::RegisterClass(rt::Image* image)
{
    using S = RoundedCapMesh;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, DiscMesh>(image, game::kGameNamespace, "RoundedCapMesh",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_wedgeAngle, F)
        .TORVO_RT_FIELD(S, m_chordDistance, F)
        .TORVO_RT_FIELD(S, m_arcCentre, F)
        .TORVO_RT_FIELD(S, m_builtWedgeAngle, F)
        .TORVO_RT_FIELD(S, m_builtChordDistance, F)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Refresh)
        .method<&S::RebuildMeshBody>("RebuildMesh", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}
