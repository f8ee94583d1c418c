/*
 * Builds a terrain piece's meshes and materials from a list of nodes: a filled area, a textured
 * edge strip and a collision band. A component owns the nodes, edge styles and bounds; helper
 * parts point back to it and do their work on child objects looked up by name. Start validates
 * nodes, updates bounds, builds materials and then meshes, unless the fill child already holds a
 * mesh. Node and style edits refresh the control textures, which tell the edge material the style
 * of each node, while meshes wait for the next BuildMeshes. Too few nodes or a self-crossing curve
 * makes the builds tear down their output instead.
 */
#include "game/terrain/TerrainMeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "game/terrain/TerrainConstants.h"
#include "game/terrain/TerrainGeometry.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector2;
using TE::Vector3;

namespace terrainbuild
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// The class lookup runs once, on the first call, and the static keeps the result for later calls.
rt::Object* MeshRendererType()
{
    static rt::Class* klass = rt::ClassFromName("TorvoEngine", "MeshRenderer");
    return rt::ClassGetTypeObject(klass);
}

// Asks the engine's own null test instead of comparing the pointer, so it can be used on
// references to engine objects that have been destroyed. Use it for meshes, materials, textures
// and components here; a plain nullptr check is not the same question.
bool Exists(TE::Object* o)
{
    return !TE::Object::RtIsNull(o);
}

// Copies element by element into a runtime array. An empty vector gives an array of length zero,
// not null, and the size must fit in an int32.
template <class T> rt::Array<T>* ToArray(const std::vector<T>& values)
{
    auto* array = rt::NewArray<T>(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = values[i];
    return array;
}

// Gives null when nothing is found at the path, so a caller can end up storing a null texture.
TE::Texture* LoadTexture(const char* path)
{
    // A loaded object of another type is a cast error, as any typed load.
    TE::Object* loaded = TE::Resources::Load(S(path));
    if (loaded == nullptr)
        return nullptr;
    return rt::Cast<TE::Texture>(loaded);
}
} // namespace terrainbuild
using namespace terrainbuild;

// --- records --------------------------------------------------------------------------------------

void TerrainNode::Ctor(float x, float y)
{
    m_x = x;
    m_y = y;
    m_style = 0;
    m_spare = 0.0f;
    m_flag = false;
}

// ValidateNodes uses this to lay the last node of a closed curve over the first, style included.
// m_flag is left as it was.
void TerrainNode::CopyFrom(TerrainNode* other)
{
    m_x = other->m_x;
    m_y = other->m_y;
    m_style = other->m_style;
    m_spare = other->m_spare;
}

// Null, or an object of another type, compares as unequal. Otherwise the position decides.
bool TerrainNode::Equals(rt::Object* other)
{
    auto* node = rt::As<TerrainNode>(other);
    return node != nullptr && get_Position() == node->get_Position();
}

int32_t TerrainNode::GetHashCode()
{
    return TE::Mathf::RoundToInt(m_x * 1000.0f + m_y * 1000.0f + static_cast<float>(m_style) +
                                 m_spare * 1000.0f);
}

bool TerrainNode::op_Equality(TerrainNode* a, TerrainNode* b)
{
    // With a null on either side the pointers are compared, so two nulls are equal and a null
    // never equals a node. This also keeps the position reads below off a null.
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->get_Position() == b->get_Position();
}

// A new style repeats its texture once per unit of length and is one unit wide, until the caller
// changes it. The texture may be null.
void TerrainEdgeStyle::Ctor(TE::Texture* texture)
{
    m_texture = texture;
    m_tileLength = 1.0f;
    m_width = 1.0f;
    m_flag = false;
    m_extra = 0.3f;
}

void TerrainEdgeStyle::CtorCopy(TerrainEdgeStyle* other)
{
    m_texture = other->m_texture;
    m_tileLength = other->m_tileLength;
    m_width = other->m_width;
    m_flag = other->m_flag;
    m_extra = other->m_extra;
}

// --- the companion base ---------------------------------------------------------------------------

TE::Transform* TerrainMeshPart::get_Transform()
{
    return TE::Deref(m_owner)->get_transform();
}

rt::List<TerrainNode*>* TerrainMeshPart::get_Nodes()
{
    return TE::Deref(m_owner)->m_nodes;
}

rt::List<TerrainEdgeStyle*>* TerrainMeshPart::get_Styles()
{
    return TE::Deref(m_owner)->m_styles;
}

// Looks under the owner's transform by name on each call and caches nothing, so a child that was
// deleted or replaced is noticed at once. Gives nullptr when there is no such child.
TE::GameObject* TerrainMeshPart::Child(const char* name)
{
    TE::Transform* child = TE::Deref(get_Transform())->Find(S(name));
    return Exists(child) ? child->get_gameObject() : nullptr;
}

// Makes bare objects with no mesh, renderer or marker. The Destroy methods call this rather than
// EnsureChildren, so that tearing down does not first create meshes just to destroy them.
void TerrainMeshPart::CreateMissingChildren()
{
    for (const char* name : {terrain::kFillChildName, terrain::kEdgeChildName, terrain::kColliderChildName})
    {
        if (Child(name) != nullptr)
            continue;
        auto* object = rt::NewObject<TE::GameObject>(S(name));
        object->get_transform()->set_parent(get_Transform());
    }
}

// Brings the three children to a usable state: fill and edge get a filter with a mesh, a renderer
// and a marker, while the collider child gets a collider with a mesh and a marker. Existing pieces
// are kept, so it can be called repeatedly. Build methods rely on it when they use the mesh
// without a null check.
void TerrainMeshPart::EnsureChildren()
{
    CreateMissingChildren();
    for (const char* name : {terrain::kFillChildName, terrain::kEdgeChildName})
    {
        TE::GameObject* child = Child(name);
        EnsureMeshFilter(child);
        EnsureMeshRenderer(child);
        EnsureMarker(child);
    }
    TE::GameObject* collider = Child(terrain::kColliderChildName);
    EnsureMeshCollider(collider);
    EnsureMarker(collider);
}

// Three cases: no filter adds one and then a mesh, a filter without a live mesh gets a new mesh,
// and a filter with a mesh is left alone. The second case is what restores the child after Destroy
// has removed its mesh.
void TerrainMeshPart::EnsureMeshFilter(TE::GameObject* object)
{
    auto* filter = object->GetComponent<TE::MeshFilter>();
    if (!Exists(filter))
        filter = object->AddComponent<TE::MeshFilter>();
    else if (Exists(filter->get_sharedMesh()))
        return;
    auto* mesh = rt::NewObject<TE::Mesh>();
    mesh->set_name(object->get_name());
    filter->set_sharedMesh(mesh);
}

// Same three cases as EnsureMeshFilter, but the mesh hangs on the collider itself. The collider
// child gets no mesh filter, so SharedMeshOf is no way to reach this mesh.
void TerrainMeshPart::EnsureMeshCollider(TE::GameObject* object)
{
    auto* collider = object->GetComponent<TE::MeshCollider>();
    if (!Exists(collider))
        collider = object->AddComponent<TE::MeshCollider>();
    else if (Exists(collider->get_sharedMesh()))
        return;
    auto* mesh = rt::NewObject<TE::Mesh>();
    mesh->set_name(object->get_name());
    collider->set_sharedMesh(mesh);
}

void TerrainMeshPart::EnsureMeshRenderer(TE::GameObject* object)
{
    if (!Exists(object->GetComponent(MeshRendererType())))
        object->AddComponent(MeshRendererType());
}

void TerrainMeshPart::EnsureMarker(TE::GameObject* object)
{
    if (!Exists(object->GetComponent<TerrainMeshMarker>()))
        object->AddComponent<TerrainMeshMarker>();
}

// Accepts a null object and gives null for an object without a mesh filter, so the Destroy methods
// can call it on a bare child.
TE::Mesh* TerrainMeshPart::SharedMeshOf(TE::GameObject* object)
{
    if (object == nullptr)
        return nullptr;
    auto* filter = object->GetComponent<TE::MeshFilter>();
    return Exists(filter) ? filter->get_sharedMesh() : nullptr;
}

// Turns a missing or destroyed renderer into a plain nullptr, so callers can test the result with
// a simple pointer comparison.
TE::Renderer* TerrainMeshPart::RendererOf(TE::GameObject* object)
{
    if (object == nullptr)
        return nullptr;
    auto* renderer = rt::As<TE::Renderer>(object->GetComponent(MeshRendererType()));
    return Exists(renderer) ? renderer : nullptr;
}

// Destroys the materials but leaves the renderer's array in place. A caller that keeps the
// renderer in use has to assign new materials afterwards, as both material builders do.
void TerrainMeshPart::DestroySharedMaterials(TE::Renderer* renderer)
{
    if (renderer == nullptr)
        return;
    rt::Array<TE::Material*>* materials = renderer->get_sharedMaterials();
    if (materials == nullptr)
        return;
    for (int32_t i = 0; i < materials->Length(); ++i)
        if (Exists((*materials)[i]))
            TE::Object::DestroyImmediate((*materials)[i], true);
}

// Puts the children at the owner's origin with no rotation or scale of their own. Mesh vertices
// are written in the owner's local space, so any offset on a child would shift its mesh away from
// the nodes.
void TerrainMeshPart::ResetChildTransforms()
{
    for (const char* name : {terrain::kFillChildName, terrain::kEdgeChildName, terrain::kColliderChildName})
    {
        TE::GameObject* child = Child(name);
        if (child == nullptr)
            continue;
        TE::Transform* t = child->get_transform();
        t->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
        t->set_localRotation(TE::Quaternion::get_identity());
        t->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    }
}

// Removes the child objects themselves, whereas the parts' Destroy methods keep the objects and
// remove what they hold. A later EnsureChildren makes new ones.
void TerrainMeshPart::DestroyChildren()
{
    CreateMissingChildren();
    for (const char* name : {terrain::kFillChildName, terrain::kEdgeChildName, terrain::kColliderChildName})
        if (TE::GameObject* child = Child(name))
            TE::Object::DestroyImmediate(child);
}

// --- bounds ---------------------------------------------------------------------------------------

void TerrainBounds::Update()
{
    TerrainMeshBuilder* owner = TE::Deref(m_owner);
    TerrainRect rect = TerrainRect::FromRect(owner->m_bounds);
    rect.Grow(owner->NodePositions());
    owner->m_bounds = rect.ToRect();
}

void TerrainBounds::Clamp(Vector2* p)
{
    TerrainRect::FromRect(TE::Deref(m_owner)->m_bounds).Clamp(*p);
}

Vector2 TerrainBounds::ProjectToSide(int32_t side, Vector2 p)
{
    return TerrainRect::FromRect(TE::Deref(m_owner)->m_bounds).ProjectToSide(side, p);
}

// The curve is rebuilt from the current nodes and bounds on each call, so edits made just before
// are taken into account. The range first to end is handed on to the curve unchanged.
int32_t TerrainBounds::SnapToSide(Vector2* p, int32_t first, int32_t end)
{
    TerrainMeshBuilder* owner = TE::Deref(m_owner);
    const std::vector<Vector2> nodes = owner->NodePositions();
    TerrainCurve curve{nodes, TerrainRect::FromRect(owner->m_bounds), owner->m_closed};
    return curve.SnapToSide(*p, first, end);
}

// The range begins at 1, so the search does not start at the node being snapped. With five nodes
// it passes 1 and 4.
int32_t TerrainBounds::SnapFirstNode(Vector2* p)
{
    return SnapToSide(p, 1, get_Nodes()->get_Count() - 1);
}

// Mirror of SnapFirstNode: the end is pulled in by one more so the last node is not snapped
// against its own stretch. With five nodes it passes 0 and 3.
int32_t TerrainBounds::SnapLastNode(Vector2* p)
{
    return SnapToSide(p, 0, get_Nodes()->get_Count() - 2);
}

// --- fill -----------------------------------------------------------------------------------------

TE::GameObject* TerrainFillMesh::get_GameObject()
{
    return Child(terrain::kFillChildName);
}

// Has a side effect: missing children and components are created before the renderer is returned.
TE::Renderer* TerrainFillMesh::get_Renderer()
{
    EnsureChildren();
    return RendererOf(get_GameObject());
}

// Counts a mesh without vertices as no mesh, since EnsureChildren creates empty ones. Start
// depends on this to tell a built terrain from one that still needs building.
bool TerrainFillMesh::HasMesh()
{
    TE::Mesh* mesh = SharedMeshOf(get_GameObject());
    return Exists(mesh) && mesh->get_vertexCount() > 0;
}

bool TerrainFillMesh::IsMaterialMissing()
{
    TE::Renderer* renderer = RendererOf(get_GameObject());
    return renderer == nullptr || !Exists(renderer->get_sharedMaterial());
}

// Tiling is the size of one texture repeat and offset is where the texture starts. With offset 1
// and tiling 4, x = 3 gives (3 - 1) / 4 = 0.5. Both tiling values must be non-zero.
Vector2 TerrainFillMesh::GetUV(float x, float y)
{
    TerrainMeshBuilder* owner = TE::Deref(m_owner);
    return Vector2{(x - owner->m_fillOffset.x) / owner->m_fillTiling.x,
                   (y - owner->m_fillOffset.y) / owner->m_fillTiling.y};
}

// Computed from the nodes each time, not read back from the fill mesh. The collider builds its
// band from this same outline, so the collision shape follows the visible fill.
std::vector<Vector2> TerrainFillMesh::BuildOutline()
{
    TerrainMeshBuilder* owner = TE::Deref(m_owner);
    const std::vector<Vector2> nodes = owner->NodePositions();
    TerrainCurve curve{nodes, TerrainRect::FromRect(owner->m_bounds), owner->m_closed};
    return curve.BuildOutline();
}

void TerrainFillMesh::Build()
{
    TerrainMeshBuilder* owner = TE::Deref(m_owner);
    // Fewer than two nodes form no segment, and a curve that crosses itself has no well-defined
    // inside to fill. The flag comes from ValidateNodes, so that has to run after node edits for
    // this test to be current.
    if (get_Nodes()->get_Count() < 2 || owner->m_selfIntersecting)
    {
        Destroy();
        return;
    }
    EnsureChildren();
    ResetChildTransforms();
    const std::vector<Vector2> outline = BuildOutline();
    Triangulator triangulator(outline);
    std::vector<int32_t> indices = triangulator.Triangulate();
    // The flag limits the warning to one per component, because a rebuild may run many times on
    // the same nodes. The indices found so far are still used.
    if (triangulator.get_GaveUp() && !owner->m_fillFaultLogged)
    {
        owner->m_fillFaultLogged = true;
        TE::Debug::LogWarning(S(terrain::kLogFillGaveUp));
    }
    // Reversing the whole list also flips the winding of every triangle: 0,1,2, 0,2,3 becomes
    // 3,2,0, 2,1,0. The facing must agree with the normals set below, which point along negative
    // z.
    std::reverse(indices.begin(), indices.end());
    const int32_t n = static_cast<int32_t>(outline.size());
    auto* vertices = rt::NewArray<Vector3>(n);
    auto* normals = rt::NewArray<Vector3>(n);
    auto* uvs = rt::NewArray<Vector2>(n);
    for (int32_t i = 0; i < n; ++i)
    {
        (*vertices)[i] = Vector3{outline[i].x, outline[i].y, 0.0f};
        (*normals)[i] = Vector3{0.0f, 0.0f, -1.0f};
        (*uvs)[i] = GetUV(outline[i].x, outline[i].y);
    }
    TE::Mesh* mesh = SharedMeshOf(get_GameObject());
    // Clearing first drops the old triangles, which could otherwise refer to vertices beyond a
    // shorter new array. For the same reason the vertices are set before the triangles.
    mesh->Clear();
    mesh->set_vertices(vertices);
    mesh->set_normals(normals);
    mesh->set_uv(uvs);
    mesh->set_triangles(ToArray(indices));
    // An ordinary rebuild keeps the present material. It is made here when there is none, for
    // example after Destroy.
    if (IsMaterialMissing())
        BuildMaterial();
}

// Replaces the material even if one exists. The old one is destroyed first, since nothing here
// would refer to it once the renderer has its new array.
void TerrainFillMesh::BuildMaterial()
{
    EnsureChildren();
    TE::Renderer* renderer = RendererOf(get_GameObject());
    DestroySharedMaterials(renderer);
    auto* material = rt::NewObject<TE::Material>(TE::Shader::Find(S(terrain::kFillShaderName)));
    TerrainMeshBuilder* owner = TE::Deref(m_owner);
    // The default texture is stored in the owner's public field, so it becomes the component's
    // setting and is not loaded again next time.
    if (!Exists(owner->m_fillTexture))
        owner->m_fillTexture = LoadTexture(terrain::kDefaultFillTexturePath);
    material->set_mainTexture(owner->m_fillTexture);
    auto* materials = rt::NewArray<TE::Material*>(1);
    (*materials)[0] = material;
    renderer->set_materials(materials);
}

// Leaves the child object and its components in place and destroys the mesh and materials they
// hold. On a freshly created bare child both lookups give null and nothing happens.
void TerrainFillMesh::Destroy()
{
    CreateMissingChildren();
    TE::GameObject* child = get_GameObject();
    TE::Mesh* mesh = SharedMeshOf(child);
    if (Exists(mesh))
        TE::Object::DestroyImmediate(mesh, true);
    DestroySharedMaterials(RendererOf(child));
}

// --- collider -------------------------------------------------------------------------------------

TE::GameObject* TerrainColliderMesh::get_GameObject()
{
    return Child(terrain::kColliderChildName);
}

// Creates the child and its collider if needed, so reading this can change the scene.
TE::MeshCollider* TerrainColliderMesh::get_Collider()
{
    EnsureChildren();
    return get_GameObject()->GetComponent<TE::MeshCollider>();
}

// Needs owner->m_fillMesh to exist, which BuildMeshes guarantees by calling EnsureParts first. It
// uses the fill's outline calculation but not its mesh, so it does not depend on the fill having
// been built.
void TerrainColliderMesh::Build()
{
    TerrainMeshBuilder* owner = TE::Deref(m_owner);
    if (get_Nodes()->get_Count() < 2 || owner->m_selfIntersecting)
    {
        Destroy();
        return;
    }
    EnsureChildren();
    const TerrainBand band =
        BuildColliderBand(owner->m_fillMesh->BuildOutline(), TerrainSettings::kColliderDepth);
    TE::MeshCollider* collider = get_GameObject()->GetComponent<TE::MeshCollider>();
    // Not null here, because EnsureChildren has just given the collider a mesh if it lacked one.
    TE::Mesh* mesh = collider->get_sharedMesh();
    mesh->Clear();
    mesh->set_vertices(ToArray(band.vertices));
    mesh->set_triangles(ToArray(band.indices));
    // The collider takes the new shape when its mesh is set again.
    collider->set_sharedMesh(mesh);
    ResetChildTransforms();
}

// Used instead of Build when the owner wants no collider. The mesh object stays and is merely
// emptied, unlike Destroy, which removes it.
void TerrainColliderMesh::ClearMesh()
{
    EnsureChildren();
    TE::MeshCollider* collider = get_GameObject()->GetComponent<TE::MeshCollider>();
    if (Exists(collider) && Exists(collider->get_sharedMesh()))
        collider->get_sharedMesh()->Clear();
    ResetChildTransforms();
}

void TerrainColliderMesh::Destroy()
{
    CreateMissingChildren();
    auto* collider = get_GameObject()->GetComponent<TE::MeshCollider>();
    if (Exists(collider) && Exists(collider->get_sharedMesh()))
        TE::Object::DestroyImmediate(collider->get_sharedMesh(), true);
}

// --- edge -----------------------------------------------------------------------------------------

void TerrainEdgeMesh::Ctor(TerrainMeshBuilder* owner)
{
    TerrainMeshPart::Ctor(owner);
    m_controlTextures = rt::NewObject<rt::List<TE::Texture2D*>>();
    m_offsetPoints = rt::NewObject<rt::List<Vector3>>();
}

TE::GameObject* TerrainEdgeMesh::get_GameObject()
{
    return Child(terrain::kEdgeChildName);
}

TE::Renderer* TerrainEdgeMesh::get_Renderer()
{
    EnsureChildren();
    return RendererOf(get_GameObject());
}

bool TerrainEdgeMesh::IsMaterialMissing()
{
    TE::Renderer* renderer = RendererOf(get_GameObject());
    return renderer == nullptr || !Exists(renderer->get_sharedMaterial());
}

// A node's style is an index into the style list, so it must be in range and the list must not be
// empty. Build calls EnsureDefaultStyle before it gets here.
float TerrainEdgeMesh::GetEdgeWidth(int32_t node)
{
    return get_Styles()->get_Item(get_Nodes()->get_Item(node)->m_style)->m_width;
}

// Rounds up, as one material and one control texture serve a fixed group of styles. With groups of
// four, 4 styles give (4 + 3) / 4 = 1 and 5 give 8 / 4 = 2. No styles give 0.
int32_t TerrainEdgeMesh::get_MaterialCount()
{
    const int32_t styles = get_Styles()->get_Count();
    return (styles + TerrainSettings::kStylesPerControlTexture - 1) /
           TerrainSettings::kStylesPerControlTexture;
}

// One texel per node, rounded up to a power of two: 5 nodes give 8, and 8 stay 8. A zero becomes
// 1, so the texture has a texel and SetControlProperties never divides by zero.
int32_t TerrainEdgeMesh::get_ControlTextureWidth()
{
    const int32_t width = TE::Mathf::NextPowerOfTwo(get_Nodes()->get_Count());
    return width == 0 ? 1 : width;
}

// Makes a single-row texture with all texels set to one colour. The four values are style weights,
// not a visible colour: all zero selects no style.
TE::Texture2D* TerrainEdgeMesh::CreateControlTexture(float r, float g, float b, float a)
{
    const int32_t width = get_ControlTextureWidth();
    auto* texture = rt::NewObject<TE::Texture2D>(width, 1, 5, false);
    texture->set_filterMode(1);
    texture->set_wrapMode(1);
    texture->set_anisoLevel(1);
    auto* pixels = rt::NewArray<TE::Color>(width);
    for (int32_t i = 0; i < width; ++i)
        (*pixels)[i] = TE::Color{r, g, b, a};
    texture->SetPixels(0, 0, width, 1, pixels);
    texture->Apply();
    return texture;
}

// Gives the shader the figures to turn a node index into a texture coordinate. For width 8 these
// are 8, 0.125 and 0.0625; the last is half a texel, the distance from a texel's edge to its
// centre. They must be set again whenever the texture is replaced by one of another width.
void TerrainEdgeMesh::SetControlProperties(TE::Object* object, TE::Texture2D* texture)
{
    auto* material = rt::Cast<TE::Material>(object);
    const float width = static_cast<float>(texture->get_width());
    material->SetFloat(S(terrain::kControlWidthProperty), width);
    material->SetFloat(S(terrain::kInverseControlWidthProperty), 1.0f / width);
    material->SetFloat(S(terrain::kHalfTexelProperty), 0.5f / width);
    material->SetTexture(S(terrain::kControlTextureProperty), texture);
}

// Keeps one control texture per group of styles and writes each node's style as a 1 in a single
// channel. With groups of four, a node of style 6 sets channel 2 (6 % 4) in texture 1 (6 / 4).
// Passing force recreates all the textures, which also binds them to the renderer's existing
// materials.
void TerrainEdgeMesh::UpdateControlTextures(bool force)
{
    const int32_t needed = get_MaterialCount();
    // Surplus textures are taken from the end, so the remaining ones keep the index that ties them
    // to their material.
    while (m_controlTextures->get_Count() > needed)
    {
        const int32_t last = m_controlTextures->get_Count() - 1;
        if (Exists(m_controlTextures->get_Item(last)))
            TE::Object::DestroyImmediate(m_controlTextures->get_Item(last), true);
        m_controlTextures->RemoveAt(last);
    }
    // Textures added here already have the right width, so without force the loop below does not
    // bind them to a material. BuildMaterials does that when it creates the materials.
    while (m_controlTextures->get_Count() < needed)
        m_controlTextures->Add(CreateControlTexture(0, 0, 0, 0));
    rt::List<TerrainNode*>* nodes = get_Nodes();
    const int32_t width = get_ControlTextureWidth();
    for (int32_t t = 0; t < m_controlTextures->get_Count(); ++t)
    {
        TE::Texture2D* texture = m_controlTextures->get_Item(t);
        // The width changes when the node count passes a power of two: going from 8 to 9 nodes
        // moves it from 8 to 16. Below that step the texture is reused and just its texels are
        // rewritten.
        if (force || !Exists(texture) || texture->get_width() != width)
        {
            if (Exists(texture))
                TE::Object::DestroyImmediate(texture, true);
            texture = CreateControlTexture(0, 0, 0, 0);
            m_controlTextures->set_Item(t, texture);
            EnsureChildren();
            TE::Renderer* renderer = RendererOf(get_GameObject());
            rt::Array<TE::Material*>* materials =
                renderer != nullptr ? renderer->get_sharedMaterials() : nullptr;
            // There may be fewer materials than textures, for instance after a style was added and
            // before BuildMaterials ran, so the slot is checked before it is used.
            if (materials != nullptr && t < materials->Length() && Exists((*materials)[t]))
                SetControlProperties((*materials)[t], texture);
        }
        const int32_t count = nodes->get_Count();
        // Without nodes there is nothing to write, and a row of zero texels is not sent to the
        // texture.
        if (count == 0)
            return;
        // Depends on a new array being zeroed: nodes whose style belongs to another texture are
        // skipped below and must read as zero in this one.
        auto* pixels = rt::NewArray<TE::Color>(count);
        for (int32_t j = 0; j < count; ++j)
        {
            const int32_t style = nodes->get_Item(j)->m_style;
            // A negative style belongs to no texture and gets no weight. It is tested first
            // because dividing -1 by the group size truncates to 0 and would match texture 0.
            if (style < 0 || style / TerrainSettings::kStylesPerControlTexture != t)
                continue;
            // Treats the colour as four floats in a row starting at r, so the index picks r, g, b
            // or a. The group size must therefore not exceed four.
            float* channels = &(*pixels)[j].r;
            channels[style % TerrainSettings::kStylesPerControlTexture] = 1.0f;
        }
        // The texture is as wide as the node count rounded up, so the row always fits.
        texture->SetPixels(0, 0, count, 1, pixels);
        texture->Apply();
    }
}

TerrainEdgeStyle* TerrainEdgeMesh::CreateDefaultStyle()
{
    return rt::NewObject<TerrainEdgeStyle>(LoadTexture(terrain::kDefaultEdgeTexturePath));
}

// Guarantees at least one style, so widths can be read and the material count is not zero. The
// lone texture is filled with 1 in the first channel, which matches style 0, the value a new node
// starts with.
void TerrainEdgeMesh::EnsureDefaultStyle()
{
    if (get_Styles()->get_Count() > 0)
        return;
    get_Styles()->Add(CreateDefaultStyle());
    DestroyControlTextures();
    m_controlTextures->Add(CreateControlTexture(1, 0, 0, 0));
}

void TerrainEdgeMesh::AddStyle()
{
    get_Styles()->Add(CreateDefaultStyle());
    UpdateControlTextures(false);
}

// Closes the gap left in the numbering. Removing style 1 sends its nodes to style 0 and turns 2
// into 1 and 3 into 2, so the other nodes keep their look. The textures are updated last because
// they are written from the new numbers.
void TerrainEdgeMesh::RemoveStyle(int32_t index)
{
    get_Styles()->RemoveAt(index);
    rt::List<TerrainNode*>* nodes = get_Nodes();
    for (int32_t i = 0; i < nodes->get_Count(); ++i)
    {
        TerrainNode* node = nodes->get_Item(i);
        if (node->m_style == index)
            node->m_style = 0;
        else if (node->m_style > index)
            node->m_style -= 1;
    }
    UpdateControlTextures(false);
}

void TerrainEdgeMesh::BuildMaterials()
{
    EnsureChildren();
    TE::Renderer* renderer = RendererOf(get_GameObject());
    DestroySharedMaterials(renderer);
    // Must come before the material count is taken: with an empty style list the count would be 0
    // and the renderer would end up with no material.
    EnsureDefaultStyle();
    const int32_t m = get_MaterialCount();
    auto* materials = rt::NewArray<TE::Material*>(m);
    // The loop below reads one control texture per material, so the two counts have to agree
    // first.
    if (m != m_controlTextures->get_Count())
        UpdateControlTextures(false);
    rt::List<TerrainEdgeStyle*>* styles = get_Styles();
    for (int32_t t = 0; t < m; ++t)
    {
        auto* material = rt::NewObject<TE::Material>(TE::Shader::Find(S(terrain::kEdgeShaderName)));
        SetControlProperties(material, m_controlTextures->get_Item(t));
        // Material t covers styles 4t to 4t + 3, stopping at the end of the list. With 6 styles,
        // material 1 takes styles 4 and 5 as k = 0 and 1. This grouping has to match the one used
        // when the control textures are written.
        for (int32_t k = 0; k < 4 && 4 * t + k < styles->get_Count(); ++k)
        {
            TerrainEdgeStyle* style = styles->get_Item(4 * t + k);
            // The property name ends in the slot within the material, not the style's overall
            // index: style 5 uses the suffix 1. A single character is enough because k stays below
            // 4.
            const char digit[2] = {static_cast<char>('0' + k), 0};
            material->SetTexture(S((std::string(terrain::kStyleTexturePrefix) + digit).c_str()),
                                 style->m_texture);
            // The shader receives repeats per unit, not the length of a repeat: a tile length of 4
            // is passed as 0.25. The tile length must be non-zero.
            material->SetVector(S((std::string(terrain::kStyleParamsPrefix) + digit).c_str()),
                                TE::Vector4{1.0f / style->m_tileLength, style->m_width,
                                            style->m_flag ? 1.0f : 0.0f, style->m_extra});
        }
        (*materials)[t] = material;
    }
    renderer->set_materials(materials);
}

// The list is emptied too, so that no entry is left pointing at a destroyed texture and
// UpdateControlTextures creates new ones.
void TerrainEdgeMesh::DestroyControlTextures()
{
    for (int32_t i = 0; i < m_controlTextures->get_Count(); ++i)
        if (Exists(m_controlTextures->get_Item(i)))
            TE::Object::DestroyImmediate(m_controlTextures->get_Item(i), true);
    m_controlTextures->Clear();
}

// Besides the mesh and materials this drops the control textures, which belong to this part and
// not to the child object.
void TerrainEdgeMesh::Destroy()
{
    CreateMissingChildren();
    DestroyControlTextures();
    TE::GameObject* child = get_GameObject();
    TE::Mesh* mesh = SharedMeshOf(child);
    if (Exists(mesh))
        TE::Object::DestroyImmediate(mesh, true);
    DestroySharedMaterials(RendererOf(child));
}

void TerrainEdgeMesh::Build()
{
    TerrainMeshBuilder* owner = TE::Deref(m_owner);
    rt::List<TerrainNode*>* nodes = get_Nodes();
    if (nodes->get_Count() < 2 || owner->m_selfIntersecting)
    {
        Destroy();
        return;
    }
    EnsureChildren();
    ResetChildTransforms();
    // Has to precede the width loop, since GetEdgeWidth reads the style list.
    EnsureDefaultStyle();
    const std::vector<Vector2> positions = owner->NodePositions();
    // One width per node, at the same index as its position. BuildEdgeStrip takes the two side by
    // side, so they must have equal length.
    std::vector<float> widths(positions.size());
    for (int32_t i = 0; i < nodes->get_Count(); ++i)
        widths[i] = GetEdgeWidth(i);
    TerrainCurve curve{positions, TerrainRect::FromRect(owner->m_bounds), owner->m_closed};
    const TerrainStrip strip = BuildEdgeStrip(curve, widths);
    m_offsetPoints->Clear();
    // Keeps the odd-numbered vertices, one of each pair along the strip: six vertices give three
    // points, from indices 1, 3 and 5. The list is cleared first so it reflects the latest build.
    for (size_t i = 1; i < strip.vertices.size(); i += 2)
        m_offsetPoints->Add(strip.vertices[i]);
    TE::Mesh* mesh = SharedMeshOf(get_GameObject());
    mesh->Clear();
    mesh->set_vertices(ToArray(strip.vertices));
    mesh->set_uv(ToArray(strip.uvs));
    mesh->set_colors(ToArray(strip.colors));
    mesh->set_triangles(ToArray(strip.indices));
    if (IsMaterialMissing())
        BuildMaterials();
}

// --- the component --------------------------------------------------------------------------------

void TerrainMeshBuilder::Ctor()
{
    MonoBehaviour::Ctor();
    m_nodes = rt::NewObject<rt::List<TerrainNode*>>();
    m_bounds = TE::Rect{0.0f, 0.0f, 0.0f, 0.0f};
    m_fillTexture = nullptr;
    m_fillTiling = Vector2{TerrainSettings::kDefaultFillTilingX, TerrainSettings::kDefaultFillTilingY};
    m_fillOffset = Vector2{TerrainSettings::kDefaultFillOffsetX, TerrainSettings::kDefaultFillOffsetY};
    m_closed = TerrainSettings::kDefaultClosed;
    m_noCollider = TerrainSettings::kDefaultNoCollider;
    m_styles = rt::NewObject<rt::List<TerrainEdgeStyle*>>();
    m_selfIntersecting = false;
    m_fillFaultLogged = false;
}

// The parts are not serialized, so a loaded component can arrive without them. Methods here that
// use a part call this first, and parts that exist are kept along with their state.
void TerrainMeshBuilder::EnsureParts()
{
    if (m_boundsPart == nullptr)
        m_boundsPart = rt::NewObject<TerrainBounds>(this);
    if (m_fillMesh == nullptr)
        m_fillMesh = rt::NewObject<TerrainFillMesh>(this);
    if (m_edgeMesh == nullptr)
        m_edgeMesh = rt::NewObject<TerrainEdgeMesh>(this);
    if (m_colliderMesh == nullptr)
        m_colliderMesh = rt::NewObject<TerrainColliderMesh>(this);
}

void TerrainMeshBuilder::Start()
{
    EnsureParts();
    // A terrain saved with its mesh needs no rebuild, but its control textures are not serialized.
    // The forced update makes them again and binds them to the materials already on the renderer.
    if (m_fillMesh->HasMesh())
    {
        m_edgeMesh->UpdateControlTextures(true);
        return;
    }
    // Validation goes first, so that NaN coordinates are gone before they can reach the bounds or
    // the meshes.
    ValidateNodes();
    UpdateBounds();
    BuildMaterials();
    BuildMeshes();
}

// Returns a snapshot: later changes to the nodes do not show in it, and changes to the vector do
// not reach the nodes.
std::vector<Vector2> TerrainMeshBuilder::NodePositions()
{
    std::vector<Vector2> positions(static_cast<size_t>(m_nodes->get_Count()));
    for (int32_t i = 0; i < m_nodes->get_Count(); ++i)
        positions[i] = m_nodes->get_Item(i)->get_Position();
    return positions;
}

// Repairs the node list in place and refreshes the self-intersection flag that the mesh builds
// check. Call it after moving or editing nodes and before BuildMeshes.
void TerrainMeshBuilder::ValidateNodes()
{
    const int32_t count = m_nodes->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        TerrainNode* node = m_nodes->get_Item(i);
        // NaN would spread through all later geometry, and it compares unequal even to itself, so
        // the end comparison below could not work with it.
        if (std::isnan(node->m_x))
            node->m_x = 0.0f;
        if (std::isnan(node->m_y))
            node->m_y = 0.0f;
    }
    if (count > 2)
    {
        TerrainNode* first = m_nodes->get_Item(0);
        TerrainNode* last = m_nodes->get_Item(count - 1);
        // On an open curve the two ends must not coincide. The last node is moved halfway to its
        // predecessor: from (0, 0) with a predecessor at (4, 2) it goes to (2, 1).
        if (!m_closed && last->get_Position() == first->get_Position())
        {
            const Vector2 mid = (last->get_Position() + m_nodes->get_Item(count - 2)->get_Position()) * 0.5f;
            last->m_x = mid.x;
            last->m_y = mid.y;
        }
        else if (m_closed)
        {
            last->CopyFrom(first);
        }
    }
    if (TerrainSettings::kSelfIntersectionCheck)
    {
        // Reset before the scan because the loop can only set it. With the check turned off in the
        // settings the flag keeps its value.
        m_selfIntersecting = false;
        // Leaves out the final segment of a closed curve, which meets the first one at their
        // shared node and would count as a crossing.
        const int32_t limit = count - (m_closed ? 1 : 0);
        // Tests the segment from node j + 1 to j + 2 against the earlier range 0 to j, leaving out
        // the neighbour it touches. An open curve of five nodes tests segments 2-3 and 3-4; fewer
        // than four nodes test nothing.
        for (int32_t j = 1; j + 2 < limit; ++j)
            if (SegmentCrossesCurve(0, j, m_nodes->get_Item(j + 1)->get_Position(),
                                    m_nodes->get_Item(j + 2)->get_Position()))
                m_selfIntersecting = true;
    }
}

bool TerrainMeshBuilder::SegmentCrossesCurve(int32_t first, int32_t end, Vector2 a, Vector2 b)
{
    const std::vector<Vector2> nodes = NodePositions();
    TerrainCurve curve{nodes, TerrainRect::FromRect(m_bounds), m_closed};
    return curve.SegmentCrossesCurve(first, end, a, b);
}

void TerrainMeshBuilder::UpdateBounds()
{
    EnsureParts();
    m_boundsPart->Update();
}

// The control textures are brought up to date before the edge materials, which take them as input.
void TerrainMeshBuilder::BuildMaterials()
{
    EnsureParts();
    m_fillMesh->BuildMaterial();
    m_edgeMesh->UpdateControlTextures(true);
    m_edgeMesh->BuildMaterials();
}

void TerrainMeshBuilder::BuildMeshes()
{
    EnsureParts();
    m_fillMesh->Build();
    m_edgeMesh->Build();
    // Without a collider the mesh is emptied instead of skipped, so that a collision shape from an
    // earlier build does not linger.
    if (m_noCollider)
        m_colliderMesh->ClearMesh();
    else
        m_colliderMesh->Build();
}

// Valid indices run from 0 to the node count. The new node takes its style from the node before
// it, or from the one it displaces when inserted at the front, so the edge continues unchanged. In
// an empty list it keeps style 0.
void TerrainMeshBuilder::InsertNode(int32_t index, float x, float y)
{
    const int32_t count = m_nodes->get_Count();
    auto* node = rt::NewObject<TerrainNode>(x, y);
    if (index > 0 && index - 1 < count)
        node->m_style = m_nodes->get_Item(index - 1)->m_style;
    else if (index < count)
        node->m_style = m_nodes->get_Item(index)->m_style;
    m_nodes->Insert(index, node);
    EnsureParts();
    m_edgeMesh->UpdateControlTextures(false);
}

// With shiftFollowing the rest of the curve moves back to close the gap. For x values 0, 2, 5, 9,
// removing index 1 gives a delta of 3 and leaves 0, 2, 6.
void TerrainMeshBuilder::RemoveNode(int32_t index, bool shiftFollowing)
{
    const int32_t count = m_nodes->get_Count();
    Vector2 delta{0.0f, 0.0f};
    // Read before the removal, while both nodes are still in the list. The last node has no
    // successor, so delta stays zero and there is nothing to shift.
    if (index < count - 1)
        delta = m_nodes->get_Item(index + 1)->get_Position() - m_nodes->get_Item(index)->get_Position();
    m_nodes->RemoveAt(index);
    if (shiftFollowing)
    {
        for (int32_t i = index; i < m_nodes->get_Count(); ++i)
        {
            TerrainNode* node = m_nodes->get_Item(i);
            node->m_x -= delta.x;
            node->m_y -= delta.y;
        }
    }
    EnsureParts();
    m_edgeMesh->UpdateControlTextures(false);
}

// Replaces the nodes first to last, both included, with new ones of style 0. A null or empty array
// just deletes the range, and last = first - 1 deletes nothing and so inserts.
void TerrainMeshBuilder::ReplaceNodes(rt::Array<Vector2>* points, int32_t first, int32_t last)
{
    const int32_t count = m_nodes->get_Count();
    const int32_t length = points != nullptr ? points->Length() : 0;
    // The left side is the resulting node count: 10 nodes with 2 to 4 replaced by 5 points give 10
    // + 2 + 5 - 4 - 1 = 12. Widening the first term makes the whole sum 64-bit, so it can't
    // overflow. Above the limit the call changes nothing and reports nothing.
    if (static_cast<int64_t>(count) + first + length - last - 1 > TerrainSettings::kMaxNodes)
        return;
    // Runs backwards so that a removal does not shift the indices still to be removed.
    for (int32_t i = last; i >= first; --i)
        m_nodes->RemoveAt(i);
    // Reserves room for all the new nodes at once, so the inserts below need not grow the list.
    m_nodes->set_Capacity(m_nodes->get_Count() + length);
    for (int32_t i = 0; i < length; ++i)
        m_nodes->Insert(first + i, rt::NewObject<TerrainNode>((*points)[i].x, (*points)[i].y));
    EnsureParts();
    m_edgeMesh->UpdateControlTextures(false);
}

// Lines one node up with another on a single axis, leaving the other coordinate and the style
// alone. An index out of range is ignored.
void TerrainMeshBuilder::CopyNodeCoordinate(int32_t target, int32_t source, bool copyY)
{
    const int32_t count = m_nodes->get_Count();
    if (target < 0 || target >= count || source < 0 || source >= count)
        return;
    TerrainNode* to = m_nodes->get_Item(target);
    TerrainNode* from = m_nodes->get_Item(source);
    if (copyY)
        to->m_y = from->m_y;
    else
        to->m_x = from->m_x;
    EnsureParts();
    m_edgeMesh->UpdateControlTextures(false);
}

// Drops the nodes, bounds and generated output but keeps the styles, fill texture and other
// settings, so new nodes can be built with the same look.
void TerrainMeshBuilder::Clear()
{
    m_nodes->Clear();
    m_bounds = TE::Rect{0.0f, 0.0f, 0.0f, 0.0f};
    EnsureParts();
    m_fillMesh->Destroy();
    m_edgeMesh->Destroy();
    m_colliderMesh->Destroy();
}

void TerrainMeshBuilder::DestroyControlTextures()
{
    EnsureParts();
    m_edgeMesh->DestroyControlTextures();
}

// Describes the classes to the runtime. Public fields hold the settings and node data, while those
// marked NS are left out of serialization and must be rebuilt or recomputed after loading, as
// EnsureParts and Start do.
void TerrainMeshBuilder::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t NS = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    const char* ns = game::kGameNamespace;
    // The quoted names are what the runtime knows these fields by, and they differ from the C++
    // member names. Renaming a member is harmless, but changing a string changes the field's name
    // for anything that refers to it.
    rt::ClassBuilder<TerrainNode>(image, ns, "TerrainNode", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("x", &TerrainNode::m_x, Pub)
        .field("y", &TerrainNode::m_y, Pub)
        .field("style", &TerrainNode::m_style, Pub)
        .field("spare", &TerrainNode::m_spare, Pub)
        .TORVO_RT_FIELD(TerrainNode, m_flag, NS)
        .constructor<&TerrainNode::Ctor>()
        .TORVO_RT_METHOD(TerrainNode, CopyFrom)
        .TORVO_RT_METHOD(TerrainNode, get_Flag)
        .TORVO_RT_METHOD(TerrainNode, set_Flag)
        .TORVO_RT_METHOD(TerrainNode, Equals)
        .TORVO_RT_METHOD(TerrainNode, GetHashCode)
        .TORVO_RT_METHOD(TerrainNode, op_Equality)
        .TORVO_RT_METHOD(TerrainNode, op_Inequality);
    rt::ClassBuilder<TerrainEdgeStyle>(image, ns, "TerrainEdgeStyle",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("texture", &TerrainEdgeStyle::m_texture, Pub)
        .field("tileLength", &TerrainEdgeStyle::m_tileLength, Pub)
        .field("width", &TerrainEdgeStyle::m_width, Pub)
        .field("flag", &TerrainEdgeStyle::m_flag, Pub)
        .field("extra", &TerrainEdgeStyle::m_extra, Pub)
        .constructor<&TerrainEdgeStyle::Ctor>()
        .constructor<&TerrainEdgeStyle::CtorCopy>();
    rt::ClassBuilder<TerrainMeshMarker, TE::MonoBehaviour>(image, ns, "TerrainMeshMarker",
                                                           rt::TypeAttr::Public)
        .constructor<&TerrainMeshMarker::Ctor>();
    // Registered ahead of the four parts that name it as their base.
    rt::ClassBuilder<TerrainMeshPart>(image, ns, "TerrainMeshPart",
                                      rt::TypeAttr::Public | rt::TypeAttr::Abstract)
        .TORVO_RT_FIELD(TerrainMeshPart, m_owner, P)
        .constructor<&TerrainMeshPart::Ctor>()
        .TORVO_RT_METHOD(TerrainMeshPart, get_Owner)
        .TORVO_RT_METHOD(TerrainMeshPart, CreateMissingChildren)
        .TORVO_RT_METHOD(TerrainMeshPart, EnsureChildren)
        .TORVO_RT_METHOD(TerrainMeshPart, ResetChildTransforms)
        .TORVO_RT_METHOD(TerrainMeshPart, DestroyChildren);
    rt::ClassBuilder<TerrainBounds, TerrainMeshPart>(image, ns, "TerrainBounds", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(TerrainBounds, Update);
    rt::ClassBuilder<TerrainFillMesh, TerrainMeshPart>(image, ns, "TerrainFillMesh", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(TerrainFillMesh, Build)
        .TORVO_RT_METHOD(TerrainFillMesh, BuildMaterial)
        .TORVO_RT_METHOD(TerrainFillMesh, Destroy)
        .TORVO_RT_METHOD(TerrainFillMesh, HasMesh);
    // Registers its own constructor because it must also create its two lists, which the base
    // constructor knows nothing about.
    rt::ClassBuilder<TerrainEdgeMesh, TerrainMeshPart>(image, ns, "TerrainEdgeMesh", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(TerrainEdgeMesh, m_controlTextures, NS)
        .TORVO_RT_FIELD(TerrainEdgeMesh, m_offsetPoints, NS)
        .constructor<&TerrainEdgeMesh::Ctor>()
        .TORVO_RT_METHOD(TerrainEdgeMesh, Build)
        .TORVO_RT_METHOD(TerrainEdgeMesh, BuildMaterials)
        .TORVO_RT_METHOD(TerrainEdgeMesh, UpdateControlTextures)
        .TORVO_RT_METHOD(TerrainEdgeMesh, RefreshControlTextures)
        .TORVO_RT_METHOD(TerrainEdgeMesh, AddStyle)
        .TORVO_RT_METHOD(TerrainEdgeMesh, RemoveStyle)
        .TORVO_RT_METHOD(TerrainEdgeMesh, DestroyControlTextures)
        .TORVO_RT_METHOD(TerrainEdgeMesh, Destroy);
    rt::ClassBuilder<TerrainColliderMesh, TerrainMeshPart>(image, ns, "TerrainColliderMesh",
                                                           rt::TypeAttr::Public)
        .TORVO_RT_METHOD(TerrainColliderMesh, Build)
        .TORVO_RT_METHOD(TerrainColliderMesh, ClearMesh)
        .TORVO_RT_METHOD(TerrainColliderMesh, Destroy);
    using B = TerrainMeshBuilder;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, ns, "TerrainMeshBuilder",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_nodes, Pub)
        .TORVO_RT_FIELD(B, m_bounds, Pub)
        .TORVO_RT_FIELD(B, m_fillTexture, Pub)
        .TORVO_RT_FIELD(B, m_fillTiling, Pub)
        .TORVO_RT_FIELD(B, m_fillOffset, Pub)
        .TORVO_RT_FIELD(B, m_closed, Pub)
        .TORVO_RT_FIELD(B, m_noCollider, Pub)
        .TORVO_RT_FIELD(B, m_styles, Pub)
        .TORVO_RT_FIELD(B, m_fillMesh, NS)
        .TORVO_RT_FIELD(B, m_edgeMesh, NS)
        .TORVO_RT_FIELD(B, m_colliderMesh, NS)
        .TORVO_RT_FIELD(B, m_boundsPart, NS)
        .TORVO_RT_FIELD(B, m_selfIntersecting, NS)
        .TORVO_RT_FIELD(B, m_fillFaultLogged, NS)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, ValidateNodes)
        .TORVO_RT_METHOD(B, UpdateBounds)
        .TORVO_RT_METHOD(B, BuildMaterials)
        .TORVO_RT_METHOD(B, BuildMeshes)
        .TORVO_RT_METHOD(B, InsertNode)
        .TORVO_RT_METHOD(B, RemoveNode)
        .TORVO_RT_METHOD(B, ReplaceNodes)
        .TORVO_RT_METHOD(B, CopyNodeCoordinate)
        .TORVO_RT_METHOD(B, Clear)
        .TORVO_RT_METHOD(B, SegmentCrossesCurve)
        .TORVO_RT_METHOD(B, DestroyControlTextures)
        .TORVO_RT_METHOD(B, get_HasCurve)
        .TORVO_RT_METHOD(B, get_IsSelfIntersecting)
        .TORVO_RT_METHOD(B, get_MaxNodes);
}
