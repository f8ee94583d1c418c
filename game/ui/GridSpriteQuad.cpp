/*
 * Builds a four-vertex mesh from m_width and m_height, writes the texture coordinates of a cell
 * rectangle into it and hands it to the object's mesh filter. Sizes flow one way: texture and cell
 * counts give the pixel sizes, scale and inset turn those into m_width and m_height, and BuildMesh
 * turns these into vertices. SetCells writes to the mesh that BuildMesh left in m_mesh, so
 * BuildMesh goes first wherever both run. Awake and OnValidate build only when the filter has no
 * mesh yet, while Rebuild and UpdateSizeFromTexture replace the mesh on each call.
 */
#include "game/ui/GridSpriteQuad.h"

#include <climits>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void GridSpriteQuad::Ctor()
{
    MonoBehaviour::Ctor();
    m_renderer = nullptr;
    m_pixelWidth = 0;
    m_pixelHeight = 0;
    m_scale = 1.0f;
    // Zero marks the quad size as unset; OnValidate fills in a zero side from the texture.
    m_width = 0;
    m_height = 0;
    m_cellX = 0;
    m_cellY = 0;
    // 16 cells from cell (0, 0) on a 16 grid cover the whole texture.
    m_cellsWide = 16;
    m_cellsHigh = 16;
    m_gridSize = 16;
    m_inset = 0;
    m_fitCollider = false;
    m_uvRect = TE::Rect{0.0f, 0.0f, 0.0f, 0.0f};
    m_mesh = nullptr;
    m_meshFilter = nullptr;
    m_gridSizeLogged = false;
}

// Looks the renderer up on first use and again once the cached one fails the engine's check. A
// failed lookup is stored as nullptr, so callers need only a plain null check and the next call
// searches again.
TE::Renderer* GridSpriteQuad::Renderer()
{
    if (m_renderer == nullptr || !TE::Object::op_Implicit(m_renderer))
    {
        m_renderer = get_gameObject()->GetComponent<TE::Renderer>();
        if (!TE::Object::op_Implicit(m_renderer))
            m_renderer = nullptr;
    }
    return m_renderer;
}

// The divisions by the grid size rely on this result being at least 1. m_gridSize keeps its own
// value, which lets SetCells detect the fallback by comparing the two.
int32_t GridSpriteQuad::GridSize()
{
    if (m_gridSize >= 1)
        return m_gridSize;
    if (!m_gridSizeLogged)
    {
        // Set before logging, so repeated reads of a bad grid size give one warning per component.
        m_gridSizeLogged = true;
        const std::string line = "GridSpriteQuad: grid size " + std::to_string(m_gridSize) + " on " +
                                 rt::StringToUtf8(get_gameObject()->get_name()) +
                                 " is below 1; the whole texture is one cell";
        TE::Debug::LogWarning(rt::StringNew(line.c_str()));
    }
    return 1;
}

void GridSpriteQuad::Awake()
{
    TE::MeshFilter* filter = get_gameObject()->GetComponent<TE::MeshFilter>();
    // A filter that already carries a mesh keeps it. m_mesh is then not set here, and while it is
    // null SetCells does nothing.
    if (TE::Object::op_Implicit(filter) && !TE::Object::op_Implicit(filter->get_sharedMesh()))
    {
        m_meshFilter = filter;
        BuildMesh(m_width, m_height);
        SetCells(m_cellX, m_cellY, m_cellsWide, m_cellsHigh);
    }
    // Stores a plain nullptr for a missing filter, because BuildMesh and SetUVs test the cached
    // pointer with a simple comparison.
    m_meshFilter = TE::Object::op_Implicit(filter) ? filter : nullptr;
}

// Uses the local scale, so scaling by parents is not included. At scale 1 a width of 384 gives 384
// / 768 * 20 = 10 units, the same extent BuildMesh gives the vertices.
TE::Vector2 GridSpriteQuad::GetWorldSize()
{
    const TE::Vector3 scale = get_transform()->get_localScale();
    return TE::Vector2{scale.x * static_cast<float>(m_width) / kReferenceHeight * kWorldUnitsPerReference,
                       scale.y * static_cast<float>(m_height) / kReferenceHeight * kWorldUnitsPerReference};
}

void GridSpriteQuad::ComputePixelSizes()
{
    TE::Renderer* renderer = Renderer();
    TE::Material* material = renderer != nullptr ? renderer->get_sharedMaterial() : nullptr;
    TE::Texture* texture = TE::Object::op_Implicit(material) ? material->get_mainTexture() : nullptr;
    // Without a renderer, material or texture the previous pixel sizes stay in place, zero at
    // first.
    if (!TE::Object::op_Implicit(texture))
        return;
    const int32_t grid = GridSize();
    m_pixelWidth = PixelSize(m_cellsWide, texture->get_width(), grid);
    m_pixelHeight = PixelSize(m_cellsHigh, texture->get_height(), grid);
}

// Multiplies before dividing, so the fraction is dropped only once: 3 cells of a 1000 texture on a
// 16 grid give 3000 / 16 = 187, where dividing first would give 3 * 62 = 186.
int32_t GridSpriteQuad::PixelSize(int32_t cells, int32_t textureSize, int32_t gridSize)
{
    // ComputePixelSizes already passes a grid of at least 1; this keeps other callers of the
    // static method from dividing by zero.
    if (gridSize < 1)
        gridSize = 1;
    // The product of two 32-bit values fits in 64 bits; the result is then clamped, because
    // narrowing it directly could change its value or sign.
    const int64_t size = static_cast<int64_t>(cells) * textureSize / gridSize;
    return size > INT32_MAX ? INT32_MAX : size < INT32_MIN ? INT32_MIN : static_cast<int32_t>(size);
}

// Takes the inset off both sides before scaling and truncates toward zero: 64 pixels with inset 2
// and scale 1.5 give 60 * 1.5 = 90. The subtraction is done in 64 bits so that doubling a large
// inset cannot overflow.
int32_t GridSpriteQuad::QuadSize(int32_t pixels, int32_t inset, float scale)
{
    return static_cast<int32_t>(scale *
                                static_cast<float>(static_cast<int64_t>(pixels) - 2 * int64_t{inset}));
}

// Overwrites m_width and m_height even when they were set by hand, whereas OnValidate fills only
// the zero ones.
void GridSpriteQuad::UpdateSizeFromTexture()
{
    ComputePixelSizes();
    m_width = QuadSize(m_pixelWidth, m_inset, m_scale);
    m_height = QuadSize(m_pixelHeight, m_inset, m_scale);
    Rebuild();
}

// Applies the current fields to a fresh mesh. The order matters: the new mesh has no texture
// coordinates until SetCells runs, and FitCollider reads the bounds of the mesh just built.
void GridSpriteQuad::Rebuild()
{
    BuildMesh(m_width, m_height);
    SetCells(m_cellX, m_cellY, m_cellsWide, m_cellsHigh);
    if (m_fitCollider)
        FitCollider();
}

void GridSpriteQuad::BuildMesh(int32_t width, int32_t height)
{
    auto* mesh = rt::NewObject<TE::Mesh>();
    const std::string name =
        kMeshNamePrefix + std::to_string(width) + kMeshNameSeparator + std::to_string(height);
    mesh->set_name(rt::StringNew(name.c_str()));
    // Half the size in world units, as the quad is centred on its origin: a width of 768 gives hx
    // = 10 and corners at -10 and 10.
    const float hx = static_cast<float>(width) * 10.0f / kReferenceHeight;
    const float hy = static_cast<float>(height) * 10.0f / kReferenceHeight;
    auto* vertices = rt::NewArray<TE::Vector3>(4);
    (*vertices)[0] = TE::Vector3{-hx, -hy, 0.0f};
    (*vertices)[1] = TE::Vector3{-hx, hy, 0.0f};
    (*vertices)[2] = TE::Vector3{hx, hy, 0.0f};
    (*vertices)[3] = TE::Vector3{hx, -hy, 0.0f};
    auto* triangles = rt::NewArray<int32_t>(6);
    for (int32_t i = 0; i < 6; ++i)
        (*triangles)[i] = kTriangles[i];
    // Vertices go in before the triangles that index them; normals and bounds are derived from
    // both, so they come last.
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    // The filter is searched for only when none is cached. If there is none at all, the mesh is
    // still kept in m_mesh, where SetCells and FitCollider can use it.
    if (m_meshFilter == nullptr)
        if (TE::MeshFilter* filter = get_gameObject()->GetComponent<TE::MeshFilter>();
            TE::Object::op_Implicit(filter))
            m_meshFilter = filter;
    if (m_meshFilter != nullptr)
        m_meshFilter->set_sharedMesh(mesh);
    m_mesh = mesh;
}

void GridSpriteQuad::SetCells(int32_t left, int32_t bottom, int32_t cellsWide, int32_t cellsHigh)
{
    // Without a mesh the arguments are not stored either, so the cell fields keep their earlier
    // values.
    if (m_mesh == nullptr || !TE::Object::op_Implicit(m_mesh))
        return;
    // The fields keep the requested cells even if the fallback below replaces the local values, so
    // Rebuild can pass them in again.
    m_cellX = left;
    m_cellY = bottom;
    m_cellsWide = cellsWide;
    m_cellsHigh = cellsHigh;
    // The two differ only when m_gridSize is below 1 and GridSize has fallen back to 1.
    if (GridSize() != m_gridSize)
    {
        // No usable grid: the one cell drawn is the whole texture.
        left = bottom = 0;
        cellsWide = cellsHigh = 1;
    }
    const float k = 1.0f / static_cast<float>(GridSize());
    const float inset = static_cast<float>(m_inset) / 1024.0f;
    // Half a texel of 1024 is 1/2048. With grid 16, inset 0 and left 2, u0 is 0.125 + 0.00049 =
    // 0.12549.
    const float u0 = inset + static_cast<float>(left) * k + 1.0f / 2048.0f;
    const float v0 = inset + static_cast<float>(bottom) * k + 1.0f / 2048.0f;
    // The start edge already contains the half texel and the inset, so both are subtracted twice:
    // once to cancel them and once to draw the far edge in. One cell from left 2 ends at 0.1875 -
    // 0.00049 = 0.18701.
    const float v1 = static_cast<float>(cellsHigh) * k + v0 - 1.0f / 1024.0f - 2.0f * inset;
    const float u1 = static_cast<float>(cellsWide) * k + u0 - 1.0f / 1024.0f - 2.0f * inset;
    // The corner order must match the vertices in BuildMesh: bottom left, top left, top right,
    // bottom right.
    auto* uvs = rt::NewArray<TE::Vector2>(4);
    (*uvs)[0] = TE::Vector2{u0, v0};
    (*uvs)[1] = TE::Vector2{u0, v1};
    (*uvs)[2] = TE::Vector2{u1, v1};
    (*uvs)[3] = TE::Vector2{u1, v0};
    m_uvRect = TE::Rect{u0, v0, u1 - u0, v1 - v0};
    m_mesh->set_uv(uvs);
}

// Writes to whatever mesh the filter holds, even one not built here. The cell fields and m_uvRect
// are left alone, so a later Rebuild goes back to the stored cells.
void GridSpriteQuad::SetUVs(rt::Array<TE::Vector2>* uvs)
{
    TE::MeshFilter* filter =
        m_meshFilter != nullptr ? m_meshFilter : get_gameObject()->GetComponent<TE::MeshFilter>();
    if (!TE::Object::op_Implicit(filter))
        return;
    if (TE::Mesh* mesh = filter->get_sharedMesh(); TE::Object::op_Implicit(mesh))
        mesh->set_uv(uvs);
}

void GridSpriteQuad::OnValidate()
{
    if (TE::Application::get_isPlaying())
        return;
    ComputePixelSizes();
    // Only a side that is zero is filled, so a size entered by hand survives. The pixel size is
    // taken whole here, without the inset.
    if (m_width == 0)
        m_width = static_cast<int32_t>(m_scale * static_cast<float>(m_pixelWidth));
    if (m_height == 0)
        m_height = static_cast<int32_t>(m_scale * static_cast<float>(m_pixelHeight));
    TE::MeshFilter* filter = get_gameObject()->GetComponent<TE::MeshFilter>();
    if (TE::Object::op_Implicit(filter) && !TE::Object::op_Implicit(filter->get_sharedMesh()))
    {
        m_meshFilter = filter;
        BuildMesh(m_width, m_height);
        SetCells(m_cellX, m_cellY, m_cellsWide, m_cellsHigh);
    }
}

// Matches the box to the mesh bounds in x and y. Extents are half sizes, hence the doubling; the
// box keeps its own depth because the quad is flat.
void GridSpriteQuad::FitCollider()
{
    TE::BoxCollider* box = get_gameObject()->GetComponent<TE::BoxCollider>();
    if (!TE::Object::op_Implicit(box) || m_mesh == nullptr)
        return;
    const TE::Bounds bounds = m_mesh->get_bounds();
    const TE::Vector3 size = box->get_size();
    box->set_center(bounds.get_center());
    box->set_size(TE::Vector3{2.0f * bounds.get_extents().x, 2.0f * bounds.get_extents().y, size.z});
}

void GridSpriteQuad::RegisterClass(rt::Image* image)
{
    using Q = GridSpriteQuad;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // For state worked out at run time, such as cached components and pixel sizes; the settings
    // are registered as Pub.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<Q, TE::MonoBehaviour>(image, game::kGameNamespace, "GridSpriteQuad",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(Q, m_renderer, H)
        .TORVO_RT_FIELD(Q, m_pixelWidth, H)
        .TORVO_RT_FIELD(Q, m_pixelHeight, H)
        .TORVO_RT_FIELD(Q, m_scale, Pub)
        .TORVO_RT_FIELD(Q, m_width, Pub)
        .TORVO_RT_FIELD(Q, m_height, Pub)
        .TORVO_RT_FIELD(Q, m_cellX, Pub)
        .TORVO_RT_FIELD(Q, m_cellY, Pub)
        .TORVO_RT_FIELD(Q, m_cellsWide, Pub)
        .TORVO_RT_FIELD(Q, m_cellsHigh, Pub)
        .TORVO_RT_FIELD(Q, m_gridSize, Pub)
        .TORVO_RT_FIELD(Q, m_inset, Pub)
        .TORVO_RT_FIELD(Q, m_fitCollider, Pub)
        .TORVO_RT_FIELD(Q, m_uvRect, H)
        .TORVO_RT_FIELD(Q, m_mesh, H)
        .TORVO_RT_FIELD(Q, m_meshFilter, H)
        .TORVO_RT_FIELD(Q, m_gridSizeLogged, H)
        .constructor<&Q::Ctor>()
        .TORVO_RT_METHOD(Q, Awake)
        .TORVO_RT_METHOD(Q, GetWorldSize)
        .TORVO_RT_METHOD(Q, get_Mesh)
        .TORVO_RT_METHOD(Q, UpdateSizeFromTexture)
        .TORVO_RT_METHOD(Q, Rebuild)
        .TORVO_RT_METHOD(Q, SetCells)
        .TORVO_RT_METHOD(Q, SetUVs)
        .TORVO_RT_METHOD(Q, OnValidate);
}
