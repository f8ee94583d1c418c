// The terrain component: a 2D ground curve in the object's local x/y plane turned into three meshes on
// three child objects (the fill down to the bounds rectangle, the edge strip along the curve, the
// collider band), with its node and edge-style records, shared settings and the companion builders.
#pragma once

#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
// Forward declarations are enough for these types because the header mentions them only through
// pointers. Using one by value, or reaching into its members inline, would need its full header
// here.
struct Texture;
struct Texture2D;
struct Mesh;
struct MeshCollider;
struct Renderer;
} // namespace TorvoEngine
// The builder points at its parts and each part points back at the builder, so one side of that
// cycle has to be declared before it is defined.
struct TerrainMeshBuilder;
struct TerrainCurve;

// The shared constants of the terrain.
struct TerrainSettings
{
    static constexpr bool kSelfIntersectionCheck = false;
    static constexpr float kColliderDepth = 10.0f;
    static constexpr int32_t kStylesPerControlTexture = 4;
    static constexpr float kDefaultFillTilingX = 1.0f, kDefaultFillTilingY = 1.0f;
    static constexpr float kDefaultFillOffsetX = 0.0f, kDefaultFillOffsetY = 0.0f;
    static constexpr bool kDefaultClosed = false, kDefaultNoCollider = false;
    // These are exponents of 2 for the midpoint displacement line, blended by its roughness.
    // Roughness 0 gives 2^-2, so the displacement keeps 0.25 of its size per pass, and roughness 1
    // gives 2^-0.5, about 0.71. Raising either value towards 0 makes fine detail stronger.
    static constexpr float kRoughnessExponentMin = -2.0f, kRoughnessExponentMax = -0.5f;
    // A and B bound the exponent of the sine transition, so a shape of 0.5 gives 1.55. C is the
    // speed-up of the quadratic transition at shape 1: with 4 the curve reaches its plateau after
    // a quarter of the way and stays flat from there.
    static constexpr float kProfileShapeA = 0.6f, kProfileShapeB = 2.5f, kProfileShapeC = 4.0f;
    static constexpr float kWalkLimit = 2.0f;
    static constexpr bool kGeneratorReplaceAll = true;
    static constexpr float kGeneratorStep = 0.5f;
    static constexpr float kGeneratorPositionX = 50.0f, kGeneratorPositionY = 50.0f;
    static constexpr float kGeneratorSizeX = 100.0f, kGeneratorSizeY = 100.0f;
    static constexpr float kGeneratorAngle = 0.0f;
    static constexpr int32_t kMaxNodes = 8192;
};

// One point of the ground curve, held by pointer in the builder's list. Copying that list
// therefore still shares the nodes, and CopyFrom is the way to take over another node's content.
struct TerrainNode : rt::Object
{
    float m_x;
    float m_y;
    int32_t m_style;
    float m_spare;
    bool m_flag;

    void Ctor(float x, float y);
    void CopyFrom(TerrainNode* other);
    // The vector is built afresh on each call, so changing the result does not move the node;
    // write m_x and m_y for that.
    TorvoEngine::Vector2 get_Position() const { return TorvoEngine::Vector2{m_x, m_y}; }
    bool get_Flag() { return m_flag; }
    void set_Flag(bool value) { m_flag = value; }
    // Nodes that compare equal here must also return the same GetHashCode, or hashed collections
    // will miss them. Change the two together.
    bool Equals(rt::Object* other);
    int32_t GetHashCode();
    static bool op_Equality(TerrainNode* a, TerrainNode* b);
    // Defined as the negation of op_Equality, so a change to what equality means belongs there and
    // the two cannot disagree.
    static bool op_Inequality(TerrainNode* a, TerrainNode* b) { return !op_Equality(a, b); }
};

struct TerrainEdgeStyle : rt::Object
{
    TorvoEngine::Texture* m_texture;
    float m_tileLength;
    float m_width;
    bool m_flag;
    float m_extra;

    void Ctor(TorvoEngine::Texture* texture);
    void CtorCopy(TerrainEdgeStyle* other);
};

// The game's marker on every terrain child.
struct TerrainMeshMarker : TorvoEngine::MonoBehaviour
{
    // The qualified name is needed: this Ctor hides the inherited one, and an unqualified call
    // would call itself without end.
    void Ctor() { MonoBehaviour::Ctor(); }
};

// Common base of the bounds, fill, edge and collider parts. A part is bound to one builder through
// Ctor and works on that builder's data and children, while the static helpers take the object
// they act on as an argument and need no owner.
struct TerrainMeshPart : rt::Object
{
    TerrainMeshBuilder* m_owner;

    // Stores the pointer without checking it, so a part created with a null owner is only noticed
    // when the owner is first used.
    void Ctor(TerrainMeshBuilder* owner) { m_owner = owner; }
    TerrainMeshBuilder* get_Owner() { return m_owner; }
    TorvoEngine::Transform* get_Transform();
    rt::List<TerrainNode*>* get_Nodes();
    rt::List<TerrainEdgeStyle*>* get_Styles();

    void CreateMissingChildren();
    void EnsureChildren();
    void ResetChildTransforms();
    void DestroyChildren();
    TorvoEngine::GameObject* Child(const char* name);
    static void EnsureMeshFilter(TorvoEngine::GameObject* object);
    static void EnsureMeshCollider(TorvoEngine::GameObject* object);
    static void EnsureMeshRenderer(TorvoEngine::GameObject* object);
    static void EnsureMarker(TorvoEngine::GameObject* object);
    static TorvoEngine::Mesh* SharedMeshOf(TorvoEngine::GameObject* object);
    static TorvoEngine::Renderer* RendererOf(TorvoEngine::GameObject* object);
    static void DestroySharedMaterials(TorvoEngine::Renderer* renderer);
};

struct TerrainBounds : TerrainMeshPart
{
    void Update();
    void Clamp(TorvoEngine::Vector2* p);
    TorvoEngine::Vector2 ProjectToSide(int32_t side, TorvoEngine::Vector2 p);
    int32_t SnapToSide(TorvoEngine::Vector2* p, int32_t first, int32_t end);
    int32_t SnapFirstNode(TorvoEngine::Vector2* p);
    int32_t SnapLastNode(TorvoEngine::Vector2* p);
};

struct TerrainFillMesh : TerrainMeshPart
{
    void Build();
    std::vector<TorvoEngine::Vector2> BuildOutline();
    void BuildMaterial();
    void Destroy();
    bool HasMesh();
    bool IsMaterialMissing();
    TorvoEngine::Vector2 GetUV(float x, float y);
    TorvoEngine::Renderer* get_Renderer();
    TorvoEngine::GameObject* get_GameObject();
};

struct TerrainEdgeMesh : TerrainMeshPart
{
    rt::List<TorvoEngine::Texture2D*>* m_controlTextures;
    rt::List<TorvoEngine::Vector3>* m_offsetPoints;

    void Ctor(TerrainMeshBuilder* owner);
    void Build();
    float GetEdgeWidth(int32_t node);
    void BuildMaterials();
    void EnsureDefaultStyle();
    void UpdateControlTextures(bool force);
    // The non-forcing form of UpdateControlTextures; it adds no logic of its own.
    void RefreshControlTextures() { UpdateControlTextures(false); }
    int32_t get_MaterialCount();
    int32_t get_ControlTextureWidth();
    TorvoEngine::Texture2D* CreateControlTexture(float r, float g, float b, float a);
    TerrainEdgeStyle* CreateDefaultStyle();
    void AddStyle();
    void RemoveStyle(int32_t index);
    bool IsMaterialMissing();
    void DestroyControlTextures();
    void Destroy();
    TorvoEngine::Renderer* get_Renderer();
    TorvoEngine::GameObject* get_GameObject();
    // Hands out the part's own list rather than a copy, so whatever a caller adds or removes
    // changes the edge mesh's state.
    rt::List<TorvoEngine::Texture2D*>* get_ControlTextures() { return m_controlTextures; }

private:
    void SetControlProperties(TorvoEngine::Object* material, TorvoEngine::Texture2D* texture);
};

struct TerrainColliderMesh : TerrainMeshPart
{
    void Build();
    void ClearMesh();
    void Destroy();
    TorvoEngine::MeshCollider* get_Collider();
    TorvoEngine::GameObject* get_GameObject();
};

struct TerrainMeshBuilder : TorvoEngine::MonoBehaviour
{
    rt::List<TerrainNode*>* m_nodes;
    TorvoEngine::Rect m_bounds;
    TorvoEngine::Texture* m_fillTexture;
    TorvoEngine::Vector2 m_fillTiling;
    TorvoEngine::Vector2 m_fillOffset;
    bool m_closed;
    bool m_noCollider;
    rt::List<TerrainEdgeStyle*>* m_styles;
    // The four companions stay separate objects tied to this component. The getters below return
    // these pointers as they are, so code that may run before Start has to call EnsureParts first.
    TerrainFillMesh* m_fillMesh;
    TerrainEdgeMesh* m_edgeMesh;
    TerrainColliderMesh* m_colliderMesh;
    TerrainBounds* m_boundsPart;
    // A stored result: get_IsSelfIntersecting only reads it and tests nothing, so it is as recent
    // as the last write to this field.
    bool m_selfIntersecting;
    bool m_fillFaultLogged; // the partial-fill warning is logged once per terrain

    void Ctor();
    void Start();
    // Creates the companion objects when they are missing (Start does; the level loader may come first).
    void EnsureParts();
    void ValidateNodes();
    void UpdateBounds();
    void BuildMaterials();
    void BuildMeshes();
    void InsertNode(int32_t index, float x, float y);
    void RemoveNode(int32_t index, bool shiftFollowing);
    void ReplaceNodes(rt::Array<TorvoEngine::Vector2>* points, int32_t first, int32_t last);
    void CopyNodeCoordinate(int32_t target, int32_t source, bool copyY);
    void Clear();
    bool SegmentCrossesCurve(int32_t first, int32_t end, TorvoEngine::Vector2 a, TorvoEngine::Vector2 b);
    void DestroyControlTextures();

    // A curve needs at least one segment, so a single node still counts as no curve and two nodes
    // are the minimum. The null test comes first so that the count is not read through a missing
    // list.
    bool get_HasCurve() { return m_nodes != nullptr && m_nodes->get_Count() > 1; }
    TerrainFillMesh* get_FillMesh() { return m_fillMesh; }
    TerrainEdgeMesh* get_EdgeMesh() { return m_edgeMesh; }
    TerrainColliderMesh* get_ColliderMesh() { return m_colliderMesh; }
    TerrainBounds* get_Bounds() { return m_boundsPart; }
    bool get_IsSelfIntersecting() { return m_selfIntersecting; }
    // Only reports the limit; code that adds nodes has to compare against it itself.
    static int32_t get_MaxNodes() { return TerrainSettings::kMaxNodes; }

    // The node positions, copied for the geometry functions.
    std::vector<TorvoEngine::Vector2> NodePositions();

    static void RegisterClass(rt::Image* image);
};
