// A procedural disc prop: a full disc of the radius in the own mesh, with an optional outline object
// whose mesh gets a wider disc. Shapes built on it (the rounded cap) replace the rebuild.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
struct Mesh;
}

struct DiscMesh : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_outlineObject;
    float m_radius;
    int32_t m_segments;
    float m_outlineWidth;
    float m_outlineRadius;
    float m_builtRadius;
    TorvoEngine::Mesh* m_mesh;
    TorvoEngine::Mesh* m_outlineMesh;
    rt::Array<TorvoEngine::Vector3>* m_vertices;
    rt::Array<TorvoEngine::Vector2>* m_uvs;
    rt::Array<int32_t>* m_triangles;

    void Ctor();
    // Takes the own mesh from the mesh filter.
    void Awake();
    void RebuildMesh() { rt::Virtual<&DiscMesh::RebuildMeshBody>(this); }
    // A fan of m_segments triangles round the centre (and a wider one for the outline).
    void RebuildMeshBody();

    static void RegisterClass(rt::Image* image);
};
