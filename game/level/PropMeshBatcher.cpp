/*
 * Draws the props' visuals as one skinned mesh in which each visual and each backing is a rigid
 * piece with its own bone. Build clears the old pieces, finds the props, lets CreateVisuals make
 * and shape their pieces, and has CombineMesh merge them and hand the result to a single renderer.
 * The props are initialised only at the end of that, when their bones, radii and bind poses exist.
 * From then on the props move or scale the visual bones, and FollowProps carries each visual to
 * its prop and each backing to its visual. The disc and cone classes supply the geometry of the
 * pieces.
 */
#include "game/level/PropMeshBatcher.h"

#include <cmath>
#include <string>

#include "engine/scripting/api/core/BaseTypes.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/level/PropController.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace prop_batcher
{
const TE::Vector3 kForward{0.0f, 0.0f, 1.0f};

// Turns an object that the engine no longer counts as existing into null, so callers can test a
// plain pointer.
template <class T> T* Live(T* object)
{
    return TE::Object::op_Implicit(object) ? object : nullptr;
}

// "Pattern_{0}" with the index in place of "{0}".
rt::String* Named(const char* pattern, int32_t index)
{
    std::string name = pattern;
    // Only the first "{0}" is replaced, and a pattern without one is used unchanged. "Pattern_{0}"
    // with index 3 gives "Pattern_3".
    const size_t at = name.find("{0}");
    if (at != std::string::npos)
        name.replace(at, 3, std::to_string(index));
    return rt::StringNew(name.c_str());
}

// The local values are set after the parent because they are relative to it. Whatever pose a
// prefab was saved with is replaced, so a piece starts unrotated and at scale 1, which CombineMesh
// counts on.
void PlaceUnder(TE::Transform* t, TE::Transform* parent, TE::Vector3 localPosition)
{
    t->set_parent(parent);
    t->set_localPosition(localPosition);
    t->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
    t->set_localRotation(TE::Quaternion::get_identity());
}

// The object's mesh filter; an object without one (a prefab of an empty object) gets one with a new mesh.
TE::MeshFilter* EnsureFilter(TE::GameObject* go)
{
    auto* filter = Live(go->GetComponent<TE::MeshFilter>());
    if (filter == nullptr)
    {
        filter = go->AddComponent<TE::MeshFilter>();
        filter->set_sharedMesh(rt::NewObject<TE::Mesh>());
    }
    return filter;
}

// Gives null both for an object that is gone and for one without a mesh filter, so callers need a
// single test.
TE::Mesh* FilterMesh(TE::GameObject* go)
{
    if (Live(go) == nullptr)
        return nullptr;
    auto* filter = Live(go->GetComponent<TE::MeshFilter>());
    return filter != nullptr ? filter->get_mesh() : nullptr;
}

void Apply(TE::Mesh* mesh, rt::Array<TE::Vector3>* vertices, rt::Array<TE::Vector2>* uvs, rt::Array<int32_t>* triangles)
{
    // The order matters: old triangles are cleared before the vertex count changes, new triangles
    // need their vertices in place, and normals are computed from the triangles.
    mesh->Clear();
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    mesh->Optimize();
}
} // namespace prop_batcher

// --- PropDiscVisual ---

void PropDiscVisual::Ctor()
{
    MonoBehaviour::Ctor();
    m_radius = 1.0f;
    m_segments = 100;
    m_margin = 0.3f;
}

void PropDiscVisual::CacheMesh()
{
    // The filter is made if missing, so m_mesh can be taken from it; RebuildBody then rewrites
    // that mesh in place.
    m_filter = prop_batcher::EnsureFilter(get_gameObject());
    m_mesh = m_filter->get_mesh();
}

// Vertex 0 is the centre and vertices 1 to segments run round the rim from the +x side. With 4
// segments and radius 1 the rim is (1, 0), (0, 1), (-1, 0), (0, -1), up to rounding.
rt::Array<TE::Vector3>* PropDiscVisual::DiscVertices(int32_t segments, float radius)
{
    auto* vertices = rt::NewArray<TE::Vector3>(segments + 1);
    const TE::Vector3 centre{0.0f, 0.0f, 0.0f};
    (*vertices)[0] = centre;
    const float step = 6.2831855f / static_cast<float>(segments);
    for (int32_t j = 0; j < segments; ++j)
    {
        const float a = step * static_cast<float>(j);
        (*vertices)[j + 1] = TE::Vector3{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), 0.0f};
    }
    return vertices;
}

// Each triangle is the centre, the next rim point, then the current one. For 4 segments the loop
// gives (0, 2, 1), (0, 3, 2), (0, 4, 3), and the last triangle (0, 1, 4) joins the end of the rim
// to its start. At least 1 segment is required, since that closing triangle is written without a
// test.
rt::Array<int32_t>* PropDiscVisual::FanTriangles(int32_t segments)
{
    auto* triangles = rt::NewArray<int32_t>(3 * segments);
    int32_t n = 0;
    for (int32_t k = 0; k + 2 <= segments; ++k)
    {
        (*triangles)[n++] = 0;
        (*triangles)[n++] = k + 2;
        (*triangles)[n++] = k + 1;
    }
    (*triangles)[n++] = 0;
    (*triangles)[n++] = 1;
    (*triangles)[n++] = segments;
    return triangles;
}

// Uses x and y directly as texture coordinates, so a unit disc spans -1 to 1 and not 0 to 1, and a
// longer cone spans more.
rt::Array<TE::Vector2>* PropDiscVisual::PlanarUvs(rt::Array<TE::Vector3>* vertices)
{
    auto* uvs = rt::NewArray<TE::Vector2>(vertices->Length());
    for (int32_t i = 0; i < vertices->Length(); ++i)
        (*uvs)[i] = TE::Vector2{(*vertices)[i].x, (*vertices)[i].y};
    return uvs;
}

void PropDiscVisual::RebuildBody()
{
    const int32_t s = m_segments;
    // Discs are built with radius 1 whatever radius was assigned before; their size on screen
    // comes from the bone's scale. Code that reads m_radius after a rebuild gets 1.
    m_radius = 1.0f;
    if (prop_batcher::Live(m_backing) != nullptr)
        m_backingMesh = prop_batcher::FilterMesh(m_backing);
    if (prop_batcher::Live(m_mesh) == nullptr)
        CacheMesh();
    TE::Mesh* mesh = TE::Deref(m_mesh);
    // A disc of the same segment count is not built twice: 100 segments make 101 vertices with the
    // centre. The backing is skipped along with it.
    if (mesh->get_vertexCount() == s + 1 && m_radius == m_builtRadius)
        return;
    m_vertices = DiscVertices(s, m_radius);
    m_uvs = PlanarUvs(m_vertices);
    m_triangles = FanTriangles(s);
    if (prop_batcher::Live(m_backingMesh) != nullptr)
    {
        // The backing has the same unit shape, with no margin in its vertices; FollowProps adds
        // the margin through the scale.
        m_backingVertices = DiscVertices(s, m_radius);
        m_backingUvs = PlanarUvs(m_backingVertices);
        m_backingTriangles = FanTriangles(s);
        prop_batcher::Apply(m_backingMesh, m_backingVertices, m_backingUvs, m_backingTriangles);
    }
    prop_batcher::Apply(mesh, m_vertices, m_uvs, m_triangles);
    m_builtRadius = m_radius;
}

void PropDiscVisual::RegisterClass(rt::Image* image)
{
    using V = PropDiscVisual;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private;
    // RebuildBody is registered as the virtual method Rebuild, the name under which the cone class
    // registers its own version.
    rt::ClassBuilder<V, TE::MonoBehaviour>(image, game::kGameNamespace, "PropDiscVisual",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(V, m_shape, Pub)
        .TORVO_RT_FIELD(V, m_followed, Pub)
        .TORVO_RT_FIELD(V, m_backing, Pub)
        .TORVO_RT_FIELD(V, m_radius, Pub)
        .TORVO_RT_FIELD(V, m_segments, Pub)
        .TORVO_RT_FIELD(V, m_margin, Pub)
        .TORVO_RT_FIELD(V, m_filter, Priv)
        .TORVO_RT_FIELD(V, m_builtRadius, Priv)
        .TORVO_RT_FIELD(V, m_mesh, Priv)
        .TORVO_RT_FIELD(V, m_backingMesh, Priv)
        .TORVO_RT_FIELD(V, m_vertices, Priv)
        .TORVO_RT_FIELD(V, m_uvs, Priv)
        .TORVO_RT_FIELD(V, m_triangles, Priv)
        .TORVO_RT_FIELD(V, m_backingVertices, Priv)
        .TORVO_RT_FIELD(V, m_backingUvs, Priv)
        .TORVO_RT_FIELD(V, m_backingTriangles, Priv)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, Awake)
        .TORVO_RT_METHOD(V, CacheMesh)
        .method<&V::RebuildBody>("Rebuild", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}

// --- PropConeVisual ---

void PropConeVisual::Ctor()
{
    PropDiscVisual::Ctor();
    m_coneAngle = 45.0f;
    m_coneExtent = 0.5f;
}

// Has no early exit as the disc has, so a new angle or length takes effect on every rebuild, even
// if the vertex count stays the same.
void PropConeVisual::RebuildBody()
{
    // At least one segment, as the angle step below divides by s.
    const int32_t s = m_segments > 0 ? m_segments : 1;
    if (prop_batcher::Live(m_backing) != nullptr)
        m_backingMesh = prop_batcher::FilterMesh(m_backing);
    if (prop_batcher::Live(m_mesh) == nullptr)
        CacheMesh();
    const float length = Length();
    // The sector: its apex at the centre, s + 1 points on its arc, centred on up.
    auto* vertices = rt::NewArray<TE::Vector3>(s + 2);
    (*vertices)[0] = TE::Vector3{0.0f, 0.0f, 0.0f};
    // Half the opening angle in radians. For 45 degrees the arc runs from 67.5 to 112.5 degrees,
    // which centres it on 90, the +y direction.
    const float half = m_coneAngle * 0.5f * 0.017453292f;
    for (int32_t j = 0; j <= s; ++j)
    {
        const float a = 1.5707964f - half + 2.0f * half * static_cast<float>(j) / static_cast<float>(s);
        (*vertices)[j + 1] = TE::Vector3{length * std::cos(a), length * std::sin(a), 0.0f};
    }
    // One triangle per segment and no closing one, as the sector is open. For s = 2 they are (0,
    // 2, 1) and (0, 3, 2) over four vertices.
    auto* triangles = rt::NewArray<int32_t>(3 * s);
    for (int32_t k = 0; k < s; ++k)
    {
        (*triangles)[3 * k] = 0;
        (*triangles)[3 * k + 1] = k + 2;
        (*triangles)[3 * k + 2] = k + 1;
    }
    m_vertices = vertices;
    m_uvs = PlanarUvs(vertices);
    m_triangles = triangles;
    if (prop_batcher::Live(m_backingMesh) != nullptr)
    {
        // The backing uses the very same arrays as the front, so changing an element through one
        // set of fields changes the other.
        m_backingVertices = vertices;
        m_backingUvs = m_uvs;
        m_backingTriangles = triangles;
        prop_batcher::Apply(m_backingMesh, vertices, m_uvs, triangles);
    }
    prop_batcher::Apply(TE::Deref(m_mesh), vertices, m_uvs, triangles);
    m_builtRadius = m_radius;
    // The sphere the prop's first collider makes: at the sector's middle, reaching its ends.
    m_colliderCenter = TE::Vector3{0.0f, length * 0.5f, 0.0f};
    // For a length of 4 and a margin of 0.3 the centre is at y = 2 and the radius is 2.3, so along
    // its axis the sphere reaches from -0.3 to 4.3.
    m_activeRadius = length * 0.5f + m_margin;
}

void PropConeVisual::RegisterClass(rt::Image* image)
{
    using V = PropConeVisual;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<V, PropDiscVisual>(image, game::kGameNamespace, "PropConeVisual",
                                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(V, m_coneAngle, Pub)
        .TORVO_RT_FIELD(V, m_coneExtent, Pub)
        .TORVO_RT_FIELD(V, m_activeRadius, Pub)
        .TORVO_RT_FIELD(V, m_colliderCenter, Pub)
        .constructor<&V::Ctor>()
        .method<&V::RebuildBody>("Rebuild", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}

// --- PropMeshBatcher ---

void PropMeshBatcher::Ctor()
{
    MonoBehaviour::Ctor();
}

void PropMeshBatcher::RegisterInstance()
{
    // The first batcher stays. A later one destroys its own object, and a repeated call by the
    // registered one changes nothing. Going through get_Instance lets a new batcher replace one
    // that is gone.
    if (get_Instance() == nullptr)
        s_instance = this;
    else if (s_instance != this)
        TE::Object::Destroy(get_gameObject());
}

void PropMeshBatcher::OnDestroy()
{
    // Only the registered batcher clears the pointer; a duplicate being destroyed must not
    // unregister the first.
    if (s_instance == this)
        s_instance = nullptr;
}

PropMeshBatcher* PropMeshBatcher::get_Instance()
{
    return prop_batcher::Live(s_instance);
}

void PropMeshBatcher::BuildOnStart()
{
    m_ownTransform = get_transform();
    Build();
}

void PropMeshBatcher::Build()
{
    // Lets Build run before BuildOnStart has stored the transform.
    if (m_ownTransform == nullptr)
        m_ownTransform = get_transform();
    if (prop_batcher::Live(m_root) == nullptr)
    {
        m_root = rt::NewObject<TE::GameObject>(rt::StringNew(kRootName));
        prop_batcher::PlaceUnder(m_root->get_transform(), m_ownTransform, TE::Vector3{0.0f, 0.0f, 0.0f});
    }
    TE::Transform* root = m_root->get_transform();
    // The walk by index counts on Destroy leaving the children listed until later; if they left
    // the list at once, every second one would be passed over.
    for (int32_t i = 0; i < root->get_childCount(); ++i)
        TE::Object::Destroy(root->GetChild(i)->get_gameObject());
    m_visuals = rt::NewObject<rt::List<PropDiscVisual*>>();
    m_props = rt::NewObject<rt::List<PropController*>>();
    // With no props found the lists stay empty and the build still completes, with a mesh that has
    // no pieces.
    if (rt::Array<PropController*>* found = TE::Object::FindObjectsOfType<PropController>())
        for (int32_t i = 0; i < found->Length(); ++i)
            m_props->Add((*found)[i]);
    for (int32_t i = 0; i < m_props->get_Count(); ++i)
        CreateVisuals(m_props->get_Item(i), i);
    // This object hangs under the batcher and not under the root, so the clearing above spares it
    // and later builds use the same renderer.
    if (prop_batcher::Live(m_rendererObject) == nullptr)
    {
        m_rendererObject = rt::NewObject<TE::GameObject>(rt::StringNew(kRendererName));
        prop_batcher::PlaceUnder(m_rendererObject->get_transform(), m_ownTransform,
                                 TE::Vector3{0.0f, 0.0f, 0.0f});
        m_renderer = m_rendererObject->AddComponent<TE::SkinnedMeshRenderer>();
        // The bones carry the pieces away from where the mesh was built, so the renderer has to
        // keep updating even when it seems to be out of view.
        m_renderer->set_updateWhenOffscreen(true);
    }
    CombineMesh();
    ++m_builds;
}

PropDiscVisual* PropMeshBatcher::MakeVisual(TE::GameObject* prefab, const char* pattern, int32_t index)
{
    auto* go = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
    go->set_name(prop_batcher::Named(pattern, index));
    prop_batcher::PlaceUnder(go->get_transform(), m_root->get_transform(), TE::Vector3{0.0f, 0.0f, 0.0f});
    // The prefab must carry a PropDiscVisual or a class derived from it, because the callers use
    // the result without a test.
    return TE::Deref(go->GetComponent<PropDiscVisual>());
}

TE::GameObject* PropMeshBatcher::MakeBacking(int32_t index)
{
    auto* go = rt::Cast<TE::GameObject>(TE::Object::Instantiate(m_backingPrefab));
    go->set_name(prop_batcher::Named(kBackingPattern, index));
    // The filter must exist before the visual's rebuild, which looks up the backing's mesh through
    // it.
    prop_batcher::EnsureFilter(go);
    prop_batcher::PlaceUnder(go->get_transform(), m_root->get_transform(), TE::Vector3{0.0f, 0.0f, kBackingDepth});
    return go;
}

void PropMeshBatcher::CreateVisuals(PropController* prop, int32_t index)
{
    const bool cone = prop->m_shape == PropController::kCone;
    PropDiscVisual* v = MakeVisual(cone ? m_conePrefab : m_discPrefab, cone ? kConePattern : kDiscPattern, index);
    // The backing and the settings below are given before Rebuild, which reads them to shape both
    // meshes.
    v->m_backing = MakeBacking(index);
    v->m_radius = prop->m_size;
    v->m_margin = prop->m_margin;
    v->m_followed = prop->get_transform();
    v->m_segments = prop->m_segments;
    prop->m_mainBone = v->get_transform();
    v->m_shape = prop->m_shape;
    if (cone)
    {
        // A cone prop's visual must be a cone visual: anything else ends the build.
        auto* coneVisual = rt::Cast<PropConeVisual>(v);
        coneVisual->m_coneAngle = prop->m_coneAngle;
        coneVisual->m_coneExtent = prop->m_coneExtent;
        PropDiscVisual* w = MakeVisual(m_discPrefab, kConeDiscPattern, index);
        w->m_backing = MakeBacking(index);
        w->m_radius = kConeDiscRadius;
        w->m_margin = kConeDiscMargin;
        w->m_followed = prop->get_transform();
        w->m_segments = prop->m_segments;
        prop->m_secondBone = w->get_transform();
        // Marks the second disc as a circle, so FollowProps gives its backing the margin in place
        // of a plain copy of the scale.
        w->m_shape = 0;
        w->Rebuild();
        prop->m_activeRadius = w->m_radius + w->m_margin;
        // The disc goes into the list before its cone, and list order becomes bone order: a cone
        // as the first prop takes bones 0 and 1, and the next prop starts at 2.
        m_visuals->Add(w);
        v->Rebuild();
        // Copied only after the cone's Rebuild, which is what computes them; Initialise later
        // builds collider A from both.
        prop->m_activeRadius = coneVisual->m_activeRadius;
        prop->m_colliderCenter = coneVisual->m_colliderCenter;
    }
    else
    {
        v->Rebuild();
        prop->m_activeRadius = prop->m_size + prop->m_margin;
    }
    m_visuals->Add(v);
}

void PropMeshBatcher::CombineMesh()
{
    const int32_t n = m_visuals->get_Count();
    // Room for the visuals first and their backings after them. With 3 visuals, bones 0 to 2 are
    // visuals and 3 to 5 are backings.
    auto* bones = rt::NewArray<TE::Transform*>(2 * n);
    auto* vertices = rt::NewObject<rt::List<TE::Vector3>>();
    auto* uvs = rt::NewObject<rt::List<TE::Vector2>>();
    auto* weights = rt::NewObject<rt::List<TE::BoneWeight>>();
    auto* bindPoses = rt::NewObject<rt::List<TE::Matrix4x4>>();
    auto* front = rt::NewObject<rt::List<int32_t>>();
    auto* back = rt::NewObject<rt::List<int32_t>>();
    const TE::Matrix4x4 batcherToWorld = m_ownTransform->get_localToWorldMatrix();
    int32_t offset = 0;
    auto add = [&](TE::Transform* bone, TE::Mesh* mesh, int32_t boneIndex, rt::List<int32_t>* triangles)
    {
        (*bones)[boneIndex] = bone;
        // Takes a point from the batcher's space to the bone's space as they stand now. The
        // skinning applies the bone's later movement on top, so the bone must still have its build
        // pose here.
        bindPoses->Add(bone->get_worldToLocalMatrix() * batcherToWorld);
        const TE::Vector3 at = bone->get_localPosition();
        rt::Array<TE::Vector3>* own = mesh->get_vertices();
        rt::Array<TE::Vector2>* ownUvs = mesh->get_uv();
        for (int32_t j = 0; j < own->Length(); ++j)
        {
            // Adding the bone's local position is enough to reach the batcher's space, since the
            // root has no offset and the bones are not yet rotated or scaled.
            vertices->Add(at + (*own)[j]);
            // Vertices without a texture coordinate get (0, 0), which keeps both lists the same
            // length.
            uvs->Add(ownUvs != nullptr && j < ownUvs->Length() ? (*ownUvs)[j] : TE::Vector2{0.0f, 0.0f});
            TE::BoneWeight w{};
            w.set_boneIndex0(boneIndex);
            // Full weight on one bone makes a piece move rigidly, with no blending between pieces.
            w.set_weight0(1.0f);
            weights->Add(w);
        }
        rt::Array<int32_t>* indices = mesh->get_triangles();
        for (int32_t t = 0; t < indices->Length(); ++t)
            triangles->Add((*indices)[t] + offset);
        // Raised only after the triangles are added, since they need the number of vertices before
        // this piece. After a first disc of 101 vertices, index 0 of the second piece becomes 101.
        offset += own->Length();
    };
    for (int32_t k = 0; k < n; ++k)
    {
        PropDiscVisual* v = m_visuals->get_Item(k);
        add(v->get_transform(), TE::Deref(v->m_mesh), k, front);
    }
    int32_t b = n;
    for (int32_t k = 0; k < n; ++k)
    {
        PropDiscVisual* v = m_visuals->get_Item(k);
        // A visual without a backing takes no bone index, so the backings present are numbered
        // without gaps.
        if (prop_batcher::Live(v->m_backing) == nullptr)
            continue;
        add(v->m_backing->get_transform(), TE::Deref(prop_batcher::FilterMesh(v->m_backing)), b, back);
        ++b;
    }
    auto* mesh = rt::NewObject<TE::Mesh>();
    mesh->set_name(rt::StringNew(kMeshName));
    mesh->set_vertices(vertices->ToArray());
    // Both submeshes index the same vertices. Submesh 0 holds the visuals and 1 the backings, and
    // the two materials below must keep that order.
    mesh->set_subMeshCount(2);
    mesh->SetTriangles(front, 0);
    mesh->SetTriangles(back, 1);
    mesh->set_uv(uvs->ToArray());
    mesh->set_boneWeights(weights->ToArray());
    mesh->set_bindposes(bindPoses->ToArray());
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    mesh->Optimize();
    auto* materials = rt::NewArray<TE::Material*>(2);
    (*materials)[0] = m_visualMaterial;
    (*materials)[1] = m_backingMaterial;
    m_renderer->set_sharedMaterials(materials);
    m_renderer->set_bones(bones);
    m_renderer->set_sharedMesh(mesh);
    m_mesh = mesh;
    m_renderer->set_shadowCastingMode(TE::Rendering::ShadowCastingMode::Off);
    m_renderer->set_receiveShadows(false);
    for (int32_t i = 0; i < m_props->get_Count(); ++i)
    {
        PropController* prop = m_props->get_Item(i);
        // Scaling waits until the bind poses are taken: a scale already present then would be
        // cancelled out by the inverse matrix and not be seen.
        if (prop->m_shape == PropController::kCone)
            TE::Deref(prop->m_secondBone)->set_localScale(TE::Vector3{0.5f, 0.5f, 1.0f});
        else
            TE::Deref(prop->m_mainBone)->set_localScale(TE::Vector3{prop->m_size, prop->m_size, 1.0f});
        // Comes after scaling and needs the bone and radius from CreateVisuals; it moves the bones
        // of an off prop out of sight.
        prop->Initialise();
    }
}

void PropMeshBatcher::FollowProps()
{
    // There is nothing to move before the first build.
    if (m_visuals == nullptr)
        return;
    for (int32_t k = 0; k < m_visuals->get_Count(); ++k)
    {
        PropDiscVisual* v = m_visuals->get_Item(k);
        TE::Transform* t = v->get_transform();
        if (prop_batcher::Live(v->m_followed) != nullptr)
        {
            const TE::Vector3 followed = v->m_followed->get_position();
            // The bone keeps its own z, because the prop hides a visual by z; taking over the
            // prop's z would bring a hidden one back.
            t->set_position(TE::Vector3{followed.x, followed.y, t->get_position().z});
            // Only the turn about z is followed, so the visual stays flat in the xy plane however
            // the prop is tilted.
            t->set_rotation(TE::Quaternion::AngleAxis(v->m_followed->get_eulerAngles().z, prop_batcher::kForward));
        }
        // A visual without its backing object ends the frame's follow step.
        TE::Transform* backing = TE::Deref(v->m_backing)->get_transform();
        // Placed relative to the visual, so a backing disappears and returns together with it.
        backing->set_position(t->get_position() + prop_batcher::kForward * kFollowDepth);
        backing->set_rotation(TE::Quaternion::AngleAxis(t->get_eulerAngles().z, prop_batcher::kForward));
        const TE::Vector3 scale = t->get_localScale();
        // A cone's backing copies the scale. A disc's grows by the margin: scale 2 with margin 0.3
        // gives 2.3, the same as the active radius CreateVisuals gives a circle of that size.
        backing->set_localScale(v->m_shape == 1 ? scale
                                                : TE::Vector3{scale.x + v->m_margin, scale.y + v->m_margin, 1.0f});
    }
}


void PropMeshBatcher::RegisterClass(rt::Image* image)
{
    // The disc class goes first, as the cone class is registered with it as base.
    PropDiscVisual::RegisterClass(image);
    PropConeVisual::RegisterClass(image);
    using B = PropMeshBatcher;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "PropMeshBatcher", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(B, s_instance, Priv)
        .TORVO_RT_FIELD(B, m_visualMaterial, Pub)
        .TORVO_RT_FIELD(B, m_backingMaterial, Pub)
        .TORVO_RT_FIELD(B, m_discPrefab, Pub)
        .TORVO_RT_FIELD(B, m_conePrefab, Pub)
        .TORVO_RT_FIELD(B, m_backingPrefab, Pub)
        .TORVO_RT_FIELD(B, m_root, Priv)
        .TORVO_RT_FIELD(B, m_rendererObject, Priv)
        .TORVO_RT_FIELD(B, m_ownTransform, Priv)
        .TORVO_RT_FIELD(B, m_renderer, Priv)
        .TORVO_RT_FIELD(B, m_visuals, Priv)
        .TORVO_RT_FIELD(B, m_props, Priv)
        .TORVO_RT_FIELD(B, m_mesh, Priv)
        .TORVO_RT_FIELD(B, m_builds, Priv | rt::FieldAttr::NotSerialized)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, RegisterInstance)
        .TORVO_RT_METHOD(B, BuildOnStart)
        .TORVO_RT_METHOD(B, Build)
        .TORVO_RT_METHOD(B, CombineMesh)
        .TORVO_RT_METHOD(B, FollowProps)
        .TORVO_RT_METHOD(B, get_Instance, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(B, get_Mesh);
}
