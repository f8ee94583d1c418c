/*
 * Builds a flat disc mesh in the XY plane and, when an outline object is set, a second, wider disc
 * for it. Awake fetches the disc's own mesh and has to run before a rebuild, which uses that mesh
 * without looking it up. Both discs go through the same fill routine and share the segment count.
 */
#include "game/level/DiscMesh.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
// The centre, then `segments` points round the circle; one triangle per segment.
void FillDisc(Mesh* mesh, float radius, int32_t segments, rt::Array<Vector3>** vertices, rt::Array<Vector2>** uvs,
              rt::Array<int32_t>** triangles)
{
    *vertices = rt::NewArray<Vector3>(segments + 1);
    *uvs = rt::NewArray<Vector2>(segments + 1);
    *triangles = rt::NewArray<int32_t>(segments * 3);
    // Element 0 of the vertices and uvs is not written and stays at the zero origin. The modulo
    // closes the circle: with 4 segments the last triangle is 0, 1, 4. The uvs equal the
    // positions, so they span -radius to radius rather than 0 to 1.
    for (int32_t i = 0; i < segments; ++i)
    {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(segments);
        (**vertices)[i + 1] = Vector3{radius * std::cos(a), radius * std::sin(a), 0.0f};
        (**uvs)[i + 1] = Vector2{(**vertices)[i + 1].x, (**vertices)[i + 1].y};
        (**triangles)[i * 3] = 0;
        (**triangles)[i * 3 + 1] = 1 + (i + 1) % segments;
        (**triangles)[i * 3 + 2] = 1 + i;
    }
    // Old triangles are cleared first because they could index past a smaller vertex array.
    // Normals and bounds come last, as they are computed from the new geometry.
    mesh->Clear();
    mesh->set_vertices(*vertices);
    mesh->set_uv(*uvs);
    mesh->set_triangles(*triangles);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
}
} // namespace

void DiscMesh::Ctor()
{
    m_radius = 1.0f;
    m_segments = 100;
    m_outlineWidth = 0.3f;
}

void DiscMesh::Awake()
{
    if (MeshFilter* filter = GetComponent<MeshFilter>(); Object::op_Implicit(filter))
        m_mesh = filter->get_mesh();
}

void DiscMesh::RebuildMeshBody()
{
    // Fewer than three segments enclose no area; the previous mesh and m_builtRadius then stay as
    // they were.
    if (m_segments < 3)
        return;
    FillDisc(Deref(m_mesh), m_radius, m_segments, &m_vertices, &m_uvs, &m_triangles);
    if (Object::op_Implicit(m_outlineObject))
    {
        if (m_outlineMesh == nullptr)
            m_outlineMesh = Deref(m_outlineObject->GetComponent<MeshFilter>())->get_mesh();
        // The outline is a full disc, not a ring: radius 1 and width 0.3 give a disc of radius
        // 1.3.
        m_outlineRadius = m_radius + m_outlineWidth;
        rt::Array<Vector3>* v = nullptr;
        rt::Array<Vector2>* uv = nullptr;
        rt::Array<int32_t>* t = nullptr;
        FillDisc(m_outlineMesh, m_outlineRadius, m_segments, &v, &uv, &t);
    }
    // Holds the radius of the last completed build, so it differs from m_radius after a change
    // without a rebuild.
    m_builtRadius = m_radius;
}

void DiscMesh::RegisterClass(rt::Image* image)
{
    using S = DiscMesh;
    // The rebuild method is registered as RebuildMesh, so lookups by name must use that and not
    // the C++ name.
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, MonoBehaviour>(image, game::kGameNamespace, "DiscMesh",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_outlineObject, F)
        .TORVO_RT_FIELD(S, m_radius, F)
        .TORVO_RT_FIELD(S, m_segments, F)
        .TORVO_RT_FIELD(S, m_outlineWidth, F)
        .TORVO_RT_FIELD(S, m_outlineRadius, F)
        .TORVO_RT_FIELD(S, m_builtRadius, F)
        .TORVO_RT_FIELD(S, m_mesh, F)
        .TORVO_RT_FIELD(S, m_outlineMesh, F)
        .TORVO_RT_FIELD(S, m_vertices, F)
        .TORVO_RT_FIELD(S, m_uvs, F)
        .TORVO_RT_FIELD(S, m_triangles, F)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .method<&S::RebuildMeshBody>("RebuildMesh", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}
