/*
 * Draws a rectangle of a texture sheet as a four-corner mesh, and adds two small start-up
 * behaviours: one places a child where another camera sees its owner, one spawns prefabs. For the
 * sprite, BuildMesh makes the geometry and SetRect the texture coordinates, always in that order,
 * since SetRect needs the mesh. The rectangle is given in sheet units and the quad has its own
 * size, so the two can differ. Outside play mode Update fills in missing sizes from the texture
 * and builds a missing mesh.
 */
#include "game/level/AtlasQuadSprite.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace atlas_quad
{
// False for null and for destroyed engine objects, so it must be used in place of a pointer test.
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// The two triangles of the quad, facing the camera (corners 0 to 3 run counter-clockwise from the lower
// left seen from behind, so clockwise seen from the camera).
constexpr int32_t kIndices[6] = {0, 1, 2, 0, 2, 3};
// Corner sides (cx, cy) of corners 0 to 3.
constexpr float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
} // namespace atlas_quad

// Turns one side of the rectangle (c is -1 for the low side, 1 for the high one) into a texture
// coordinate. Sheets up to kInsetSheet get both sides pulled inwards. On a sheet of exactly that
// size, start 10 and size 20 give 10.5 and 29.5 divided by the sheet size; on one half as large,
// 10.25 and 29.75.
float AtlasQuadSprite::TexCoord(int32_t start, int32_t size, float c, int32_t sheet)
{
    // A sheet size that was never set would otherwise be a division by zero.
    if (sheet <= 0)
        return 0.0f;
    const float sheetSize = static_cast<float>(sheet);
    // The clamp turns the side -1 into 0, so the low side is start itself and the high side start
    // plus size.
    const float edge = (static_cast<float>(start) + static_cast<float>(size) * std::clamp(c, 0.0f, 1.0f)) / sheetSize;
    if (sheet > kInsetSheet)
        return edge;
    // The integer division rounds down, but gives at least 1 because the sheet is no larger than
    // kInsetSheet here.
    const float texels = static_cast<float>(kInsetSheet / sheet);
    return edge - 0.5f * c / (sheetSize * texels);
}

void AtlasQuadSprite::Start()
{
    auto* filter = GetComponent<TE::MeshFilter>();
    // A mesh already on the filter is kept, and nothing is built over it.
    if (atlas_quad::Alive(filter) && atlas_quad::Alive(filter->get_sharedMesh()))
        return;
    BuildMesh(m_rectX, m_rectY, m_quadWidth, m_quadHeight);
    SetRect(m_rectX, m_rectY, m_rectWidth, m_rectHeight);
}

// Builds the quad where its rectangle lies on the sheet, with the sheet's centre at the object's
// origin. On a sheet 1024 wide, x 256 and width 128 reach from -256 to -128 pixels, times
// kUnitsPerPixel. The new mesh has no texture coordinates until SetRect is called.
void AtlasQuadSprite::BuildMesh(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const float s = kUnitsPerPixel;
    auto* mesh = rt::NewObject<TE::Mesh>();
    mesh->set_name(rt::StringNew(
        (std::string(kMeshPrefix) + std::to_string(width) + kMeshSeparator + std::to_string(height)).c_str()));
    const float x0 = (static_cast<float>(x) - static_cast<float>(m_sheetWidth) * 0.5f) * s;
    const float y0 = (static_cast<float>(y) - static_cast<float>(m_sheetHeight) * 0.5f) * s;
    const float y1 = y0 + static_cast<float>(height) * s;
    const float x2 = x0 + static_cast<float>(width) * s;
    auto* vertices = rt::NewArray<TE::Vector3>(4);
    (*vertices)[0] = TE::Vector3{x0, y0, 0.0f};
    (*vertices)[1] = TE::Vector3{x0, y1, 0.0f};
    (*vertices)[2] = TE::Vector3{x2, y1, 0.0f};
    (*vertices)[3] = TE::Vector3{x2, y0, 0.0f};
    mesh->set_vertices(vertices);
    auto* indices = rt::NewArray<int32_t>(6);
    for (int32_t i = 0; i < 6; ++i)
        (*indices)[i] = atlas_quad::kIndices[i];
    mesh->set_triangles(indices);
    // Without a filter the mesh is still kept in m_mesh, so SetRect can work on it.
    if (auto* filter = GetComponent<TE::MeshFilter>(); atlas_quad::Alive(filter))
        filter->set_sharedMesh(mesh);
    m_mesh = mesh;
    // Normals are computed from the triangles, so vertices and indices must both be set by now.
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
}

// Selects another part of the sheet for the same quad. The vertices do not move; that takes a
// Rebuild. Without a live mesh even the stored rectangle stays unchanged.
void AtlasQuadSprite::SetRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!atlas_quad::Alive(m_mesh))
        return;
    m_rectX = x;
    m_rectY = y;
    m_rectWidth = width;
    m_rectHeight = height;
    auto* uv = rt::NewArray<TE::Vector2>(4);
    // kCorners has the order of the vertices in BuildMesh; changing one without the other would
    // twist the picture.
    for (int32_t c = 0; c < 4; ++c)
        (*uv)[c] = TE::Vector2{TexCoord(x, width, atlas_quad::kCorners[c][0], m_sheetWidth),
                               TexCoord(y, height, atlas_quad::kCorners[c][1], m_sheetHeight)};
    m_mesh->set_uv(uv);
    // Corners 0 and 2 are opposite, so they span the whole rectangle, including any inset.
    m_uvRect = TE::Rect{(*uv)[0].x, (*uv)[0].y, (*uv)[2].x - (*uv)[0].x, (*uv)[2].y - (*uv)[0].y};
}

void AtlasQuadSprite::Rebuild()
{
    BuildMesh(m_rectX, m_rectY, m_quadWidth, m_quadHeight);
    SetRect(m_rectX, m_rectY, m_rectWidth, m_rectHeight);
}

// Converts the rectangle from sheet units to pixels of the real texture: 100 units on a sheet of
// 512 with a texture of 1024 are 200 pixels. Fractions are cut off. A sheet size of 0 gives 0 and
// still counts as success; on failure the outputs are untouched.
bool AtlasQuadSprite::TextureSizes(int32_t* width, int32_t* height)
{
    auto* renderer = GetComponent<TE::Renderer>();
    if (!atlas_quad::Alive(renderer))
        return false;
    TE::Material* material = renderer->get_sharedMaterial();
    if (!atlas_quad::Alive(material))
        return false;
    TE::Texture* texture = material->get_mainTexture();
    if (!atlas_quad::Alive(texture))
        return false;
    // The 64-bit sizes make the products below 64-bit too, so large values do not overflow before
    // the division.
    const int64_t tw = texture->get_width(), th = texture->get_height();
    *width = m_sheetWidth == 0 ? 0 : static_cast<int32_t>(m_rectWidth * tw / m_sheetWidth);
    *height = m_sheetHeight == 0 ? 0 : static_cast<int32_t>(m_rectHeight * th / m_sheetHeight);
    return true;
}

// Forces the quad to the texture's size, also over a size that was already set, which Update never
// does.
void AtlasQuadSprite::RefreshFromTexture()
{
    int32_t width = 0, height = 0;
    if (!TextureSizes(&width, &height))
        return;
    m_textureWidth = width;
    m_textureHeight = height;
    m_quadWidth = width;
    m_quadHeight = height;
    Rebuild();
}

void AtlasQuadSprite::Update()
{
    if (TE::Application::get_isPlaying())
        return;
    auto* filter = GetComponent<TE::MeshFilter>();
    int32_t width = 0, height = 0;
    if (!atlas_quad::Alive(filter) || !TextureSizes(&width, &height))
        return;
    m_textureWidth = width;
    m_textureHeight = height;
    // Zero means no size chosen yet; any other value is kept, so a quad size set by hand survives.
    if (m_quadWidth == 0)
        m_quadWidth = width;
    if (m_quadHeight == 0)
        m_quadHeight = height;
    if (!atlas_quad::Alive(filter->get_sharedMesh()))
        Rebuild();
}

// Overrides the coordinates on the mesh only. The stored rectangle and m_uvRect do not follow, and
// the next SetRect or Rebuild replaces them. One entry per vertex is needed, in corner order.
void AtlasQuadSprite::SetTextureCoordinates(rt::Array<TE::Vector2>* coordinates)
{
    if (atlas_quad::Alive(m_mesh))
        m_mesh->set_uv(coordinates);
}

// Counts only the object's own scale, not its parents'. A quad 384 wide gives 10 at scale 1 and 20
// at scale 2.
TE::Vector2 AtlasQuadSprite::GetWorldSize()
{
    const TE::Vector3 scale = get_transform()->get_localScale();
    return TE::Vector2{scale.x * static_cast<float>(m_quadWidth) / 768.0f * 20.0f,
                       scale.y * static_cast<float>(m_quadHeight) / 768.0f * 20.0f};
}

// Finds the point that the target camera shows at the same screen position as the source camera
// shows the given one. The depth from the first step carries into the second. Both cameras must be
// live, which Start checks first.
TE::Vector3 CameraSpaceFollower::Project(TE::Vector3 world)
{
    return m_targetCamera->ScreenToWorldPoint(m_sourceCamera->WorldToScreenPoint(world));
}

void CameraSpaceFollower::Start()
{
    TE::GameObject* target = TE::GameObject::Find(rt::StringNew(kTargetCameraName));
    if (!atlas_quad::Alive(target))
    {
        // Without the target camera's object the follower has no purpose, so its whole game object
        // goes.
        TE::Object::Destroy(get_gameObject());
        return;
    }
    TE::GameObject* source = TE::GameObject::Find(rt::StringNew(kSourceCameraName));
    m_sourceCamera = atlas_quad::Alive(source) ? source->GetComponent<TE::Camera>() : nullptr;
    m_targetCamera = target->GetComponent<TE::Camera>();
    m_ownTransform = get_transform();
    m_child = m_ownTransform->Find(rt::StringNew(kChildName));
    if (!atlas_quad::Alive(m_child))
        return;
    // The search can reach the child's renderer when the owner has none of its own; enabling the
    // child's afterwards makes sure it ends up visible.
    if (auto* own = get_gameObject()->GetComponentInChildren<TE::Renderer>(); atlas_quad::Alive(own))
        own->set_enabled(false);
    if (auto* shown = m_child->get_gameObject()->GetComponentInChildren<TE::Renderer>(); atlas_quad::Alive(shown))
        shown->set_enabled(true);
    // Checked after the renderers are switched, so with a camera missing the child is visible at
    // its original place and scale.
    if (!atlas_quad::Alive(m_sourceCamera) || !atlas_quad::Alive(m_targetCamera))
        return;
    const TE::Vector3 owner = m_ownTransform->get_position();
    const TE::Vector3 at = Project(owner);
    m_child->set_position(at);
    // Projects a point one unit to the right to measure how long a unit becomes in the target
    // camera's world. A distance of 2.5 gives the child a scale of 0.25 on each axis.
    const TE::Vector3 unit = Project(TE::Vector3{owner.x + 1.0f, owner.y, owner.z});
    const float dx = unit.x - at.x, dy = unit.y - at.y, dz = unit.z - at.z;
    const float scale = 0.1f * std::sqrt(dx * dx + dy * dy + dz * dz);
    m_child->set_localScale(TE::Vector3{scale, scale, scale});
}

// Makes one copy of each live prefab in the list, all at the same spot; null or destroyed entries
// are skipped.
void ChildPrefabSpawner::Start()
{
    if (m_prefabs == nullptr)
        return;
    TE::Transform* own = get_transform();
    for (int32_t i = 0; i < m_prefabs->get_Count(); ++i)
    {
        TE::GameObject* prefab = m_prefabs->get_Item(i);
        if (!atlas_quad::Alive(prefab))
            continue;
        auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
        if (!atlas_quad::Alive(copy))
            continue;
        // Gives the copy the prefab's exact name, without the suffix that instantiating adds, so
        // it can be found by that name.
        copy->set_name(prefab->get_name());
        copy->get_transform()->set_parent(own);
        const TE::Vector3 at = own->get_position();
        // A world position, so the parent's rotation and scale do not affect the offset along z.
        copy->get_transform()->set_position(TE::Vector3{at.x, at.y, at.z - kDepthOffset});
    }
}

// TexCoord and TextureSizes are not registered, so they can be reached from C++ only.
void AtlasQuadSprite::RegisterClass(rt::Image* image)
{
    using A = AtlasQuadSprite;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, game::kGameNamespace, "AtlasQuadSprite",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_textureWidth, Pub)
        .TORVO_RT_FIELD(A, m_textureHeight, Pub)
        .TORVO_RT_FIELD(A, m_quadWidth, Pub)
        .TORVO_RT_FIELD(A, m_quadHeight, Pub)
        .TORVO_RT_FIELD(A, m_rectX, Pub)
        .TORVO_RT_FIELD(A, m_rectY, Pub)
        .TORVO_RT_FIELD(A, m_rectWidth, Pub)
        .TORVO_RT_FIELD(A, m_rectHeight, Pub)
        .TORVO_RT_FIELD(A, m_sheetWidth, Pub)
        .TORVO_RT_FIELD(A, m_sheetHeight, Pub)
        .TORVO_RT_FIELD(A, m_uvRect, Pub)
        .TORVO_RT_FIELD(A, m_mesh, rt::FieldAttr::Private)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, Start)
        .TORVO_RT_METHOD(A, Update)
        .TORVO_RT_METHOD(A, BuildMesh)
        .TORVO_RT_METHOD(A, SetRect)
        .TORVO_RT_METHOD(A, Rebuild)
        .TORVO_RT_METHOD(A, RefreshFromTexture)
        .TORVO_RT_METHOD(A, SetTextureCoordinates)
        .TORVO_RT_METHOD(A, GetWorldSize)
        .TORVO_RT_METHOD(A, GetMesh);
}

void CameraSpaceFollower::RegisterClass(rt::Image* image)
{
    using C = CameraSpaceFollower;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "CameraSpaceFollower",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_sourceCamera, P)
        .TORVO_RT_FIELD(C, m_targetCamera, P)
        .TORVO_RT_FIELD(C, m_ownTransform, P)
        .TORVO_RT_FIELD(C, m_child, P)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Start);
}

// The list is public and nothing here fills it; Start treats a missing one as nothing to spawn.
void ChildPrefabSpawner::RegisterClass(rt::Image* image)
{
    using S = ChildPrefabSpawner;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "ChildPrefabSpawner",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_prefabs, rt::FieldAttr::Public)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start);
}
