// The switchable props' one mesh: for every prop of the scene the batcher makes a visual (a disc for a
// circular prop, a cone and a small disc for a cone prop), each with a backing object a step behind it,
// and merges their meshes into one skinned mesh whose bones are the visuals' transforms (sub-mesh 0 the
// visuals, 1 the backings), drawn by one renderer with two materials and no shadows. The props animate
// by scaling their bones; every frame the batcher moves each visual onto its prop. A disc visual is
// rebuilt only when its segment count changes.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Material;
struct Mesh;
struct MeshFilter;
struct SkinnedMeshRenderer;
} // namespace TorvoEngine
struct PropController;

// A disc of radius 1 (sizes come from the bone's scale) in the own mesh, and the same disc in the
// backing object's mesh.
struct PropDiscVisual : TorvoEngine::MonoBehaviour
{
    int32_t m_shape;
    TorvoEngine::Transform* m_followed;
    TorvoEngine::GameObject* m_backing;
    float m_radius;
    int32_t m_segments;
    float m_margin;
    TorvoEngine::MeshFilter* m_filter;
    float m_builtRadius;
    TorvoEngine::Mesh* m_mesh;
    TorvoEngine::Mesh* m_backingMesh;
    rt::Array<TorvoEngine::Vector3>* m_vertices;
    rt::Array<TorvoEngine::Vector2>* m_uvs;
    rt::Array<int32_t>* m_triangles;
    rt::Array<TorvoEngine::Vector3>* m_backingVertices;
    rt::Array<TorvoEngine::Vector2>* m_backingUvs;
    rt::Array<int32_t>* m_backingTriangles;

    void Ctor();
    void Awake() { CacheMesh(); }
    // The mesh filter (one with a new mesh when the object has none) and that filter's own mesh.
    void CacheMesh();
    void Rebuild() { rt::Virtual<&PropDiscVisual::RebuildBody>(this); }
    void RebuildBody();
    // The fan of a disc: s + 1 vertices (the centre first), 3 s indices.
    static rt::Array<TorvoEngine::Vector3>* DiscVertices(int32_t segments, float radius);
    static rt::Array<int32_t>* FanTriangles(int32_t segments);
    static rt::Array<TorvoEngine::Vector2>* PlanarUvs(rt::Array<TorvoEngine::Vector3>* vertices);

    static void RegisterClass(rt::Image* image);
};

// A cone visual: a sector of the visual's radius plus its extent, opening along up by the cone angle,
// with its active radius and collider centre (the sector's middle) for the prop.
struct PropConeVisual : PropDiscVisual
{
    float m_coneAngle;
    float m_coneExtent;
    float m_activeRadius;
    TorvoEngine::Vector3 m_colliderCenter;

    void Ctor();
    void RebuildBody();
    // The sector's length.
    float Length() { return m_radius + m_coneExtent; }

    static void RegisterClass(rt::Image* image);
};

struct PropMeshBatcher : TorvoEngine::MonoBehaviour
{
    static inline PropMeshBatcher* s_instance = nullptr;

    TorvoEngine::Material* m_visualMaterial;
    TorvoEngine::Material* m_backingMaterial;
    TorvoEngine::GameObject* m_discPrefab;
    TorvoEngine::GameObject* m_conePrefab;
    TorvoEngine::GameObject* m_backingPrefab;
    TorvoEngine::GameObject* m_root;
    TorvoEngine::GameObject* m_rendererObject;
    TorvoEngine::Transform* m_ownTransform;
    TorvoEngine::SkinnedMeshRenderer* m_renderer;
    rt::List<PropDiscVisual*>* m_visuals;
    rt::List<PropController*>* m_props;
    // The merged mesh of the last build.
    TorvoEngine::Mesh* m_mesh;
    // Full builds since construction.
    int32_t m_builds;

    static constexpr const char* kRootName = "PropVisuals";
    static constexpr const char* kRendererName = "PropMeshRenderer";
    static constexpr const char* kMeshName = "PropMesh";
    static constexpr const char* kDiscPattern = "PropDisc_{0}";
    static constexpr const char* kConePattern = "PropCone_{0}";
    static constexpr const char* kBackingPattern = "PropBacking_{0}";
    static constexpr const char* kConeDiscPattern = "PropConeDisc_{0}";
    // A cone's second disc.
    static constexpr float kConeDiscRadius = 0.5f;
    static constexpr float kConeDiscMargin = 0.5f;
    // How far behind its visual a backing object sits (locally at build, along forward when following).
    static constexpr float kBackingDepth = 0.1f;
    static constexpr float kFollowDepth = 0.5f;

    void Ctor();
    void Awake() { RegisterInstance(); }
    void Start() { BuildOnStart(); }
    void Update() { FollowProps(); }
    void OnDestroy();
    void RegisterInstance();
    void BuildOnStart();
    void Build();
    void CreateVisuals(PropController* prop, int32_t index);
    void CombineMesh();
    void FollowProps();
    // The scene's batcher, or null.
    static PropMeshBatcher* get_Instance();
    TorvoEngine::Mesh* get_Mesh() { return m_mesh; }

    static void RegisterClass(rt::Image* image);

private:
    PropDiscVisual* MakeVisual(TorvoEngine::GameObject* prefab, const char* pattern, int32_t index);
    TorvoEngine::GameObject* MakeBacking(int32_t index);
};
