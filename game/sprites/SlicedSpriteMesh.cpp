/*
 * Builds a mesh of columns × rows quads for one atlas sprite, sized from the atlas entry and the
 * sibling sprite's scale. In play mode Start resolves the entry once and keeps it, so that
 * SetColumns can rebuild from it; outside play mode RefreshInEditor looks the entry up on each
 * call and hands it straight to Rebuild. Both paths meet in Rebuild, which works out the size,
 * stops when nothing changed and otherwise calls BuildMesh, which takes each cell's UVs from
 * CellUVRect. The finished mesh sits on the object's mesh filter, and OnDestroy destroys it from
 * there.
 */
#include "game/sprites/SlicedSpriteMesh.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SpriteAtlasData.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
constexpr const char* kSlicedMeshPrefix = "SlicedSprite_";
constexpr const char* kSlicedMeshSeparator = "x";
} // namespace

void SlicedSpriteMesh::Ctor()
{
    MonoBehaviour::Ctor();
    // Three is the smallest count that shows all three thirds of the UV rectangle in a direction.
    m_columns = 5;
    m_rows = 3;
}

// Zero, negative and unchanged counts are ignored. Before Start has stored an entry the new count
// is only recorded, because Rebuild returns on null; Start's own Rebuild then uses it.
void SlicedSpriteMesh::SetColumns(int32_t n)
{
    if (n <= 0 || n == m_columns)
        return;
    m_columns = n;
    Rebuild(m_entry);
}

void SlicedSpriteMesh::Rebuild(SpriteAtlasData* entry)
{
    // Every size and rectangle comes from the entry: without one (an id the table lacks, or a column
    // change before start) the mesh stays as it is.
    if (entry == nullptr)
        return;
    auto* sprite = get_gameObject()->GetComponent<ScreenRelativeSprite>();
    if (sprite == nullptr)
        rt::RaiseNullReferenceException("%s", "no sprite component");
    // A cell is a third of the scaled sprite, cut to whole pixels: a width of 100 at scale 1 gives
    // 33, and 5 columns then make 165 pixels. More columns therefore widen the mesh instead of
    // narrowing the cells.
    const int32_t cw = static_cast<int32_t>(sprite->m_scaleX * static_cast<float>(entry->m_width) / 3.0f);
    const int32_t ch = static_cast<int32_t>(sprite->m_scaleY * static_cast<float>(entry->m_height) / 3.0f);
    const int32_t width = cw * m_columns;
    const int32_t height = ch * m_rows;
    // Validation can call this repeatedly with nothing changed; an equal pixel size and UV
    // rectangle keep the present mesh.
    if (width == m_builtWidth && height == m_builtHeight && sprites::SameRect(entry->m_uvRect, m_builtRect))
        return;
    m_builtWidth = width;
    m_builtHeight = height;
    m_builtRect = entry->m_uvRect;
    BuildMesh(get_gameObject()->GetComponent<TE::MeshFilter>(), cw, ch, entry, 0, 0);
}

// For a rectangle at x 0.2 with width 0.3 and 5 columns, column 0 starts at 0.2, columns 1 to 3 at
// 0.3 and column 4 at 0.4, each 0.1 wide. Rows work the same way.
TE::Rect SlicedSpriteMesh::CellUVRect(int32_t c, int32_t r, SpriteAtlasData* entry)
{
    const TE::Rect uv = entry->m_uvRect;
    TE::Rect cell{uv.x, uv.y, uv.width / 3.0f, uv.height / 3.0f};
    // The last column has to be tested first: its index is above 0 too, so the other test would
    // give it the middle third.
    if (c == m_columns - 1)
        cell.x += 2.0f * uv.width / 3.0f;
    else if (c > 0)
        cell.x += uv.width / 3.0f;
    if (r == m_rows - 1)
        cell.y += 2.0f * uv.height / 3.0f;
    else if (r > 0)
        cell.y += uv.height / 3.0f;
    return cell;
}

// Lays the cells out around the origin with row 0 at the bottom and puts a new mesh on the filter.
// Cell sizes and shifts are in reference pixels; a positive shift moves the mesh left or down, and
// Rebuild passes 0 for both.
void SlicedSpriteMesh::BuildMesh(TE::MeshFilter* filter, int32_t cw, int32_t ch, SpriteAtlasData* entry,
                                 int32_t shiftX, int32_t shiftY)
{
    if (filter == nullptr)
        rt::RaiseNullReferenceException("%s", "no mesh filter");
    const int32_t cells = m_columns * m_rows;
    // Neighbouring cells do not share corners, since the same point needs a different UV in each
    // of them: 5 × 3 cells take 60 vertices and 90 indices.
    auto* vertices = rt::NewArray<TE::Vector3>(4 * cells);
    auto* uvs = rt::NewArray<TE::Vector2>(4 * cells);
    auto* indices = rt::NewArray<int32_t>(6 * cells);
    auto* mesh = rt::NewObject<TE::Mesh>();
    rt::String* name = rt::StringConcat(rt::StringNew(kSlicedMeshPrefix), rt::Int32ToString(cw * m_columns));
    name = rt::StringConcat(rt::StringConcat(name, rt::StringNew(kSlicedMeshSeparator)),
                            rt::Int32ToString(ch * m_rows));
    mesh->set_name(name);
    if (!TE::Application::get_isPlaying())
        mesh->set_hideFlags(static_cast<TE::HideFlags>(sprites::kEditorHideFlags));
    // From reference pixels to world units: a 33-pixel cell is 660 / 768 = 0.859 units wide.
    const float CW = static_cast<float>(cw * 2 * 10) / 768.0f;
    const float CH = static_cast<float>(ch * 2 * 10) / 768.0f;
    const float SX = static_cast<float>(shiftX * -2 * 10) / 768.0f;
    const float SY = static_cast<float>(shiftY * -2 * 10) / 768.0f;
    for (int32_t r = 0; r < m_rows; ++r)
    {
        for (int32_t c = 0; c < m_columns; ++c)
        {
            const int32_t k = r * m_columns + c;
            const int32_t i = 4 * k;
            // Taking off half the count centres the grid: with 5 columns, column 0 runs from -2.5
            // to -1.5 cell widths and column 4 from 1.5 to 2.5.
            const float x0 = SX + CW * (static_cast<float>(c) - static_cast<float>(m_columns) * 0.5f);
            const float y0 = SY + CH * (static_cast<float>(r) - static_cast<float>(m_rows) * 0.5f);
            // Corners go lower left, upper left, upper right, lower right. The UVs below must keep
            // this order, and the two triangles meet along the diagonal from corner 0 to corner 2.
            TE::Vector3* v = vertices->Data() + i;
            v[0] = TE::Vector3{x0, y0, 0.0f};
            v[1] = TE::Vector3{x0, y0 + CH, 0.0f};
            v[2] = TE::Vector3{x0 + CW, y0 + CH, 0.0f};
            v[3] = TE::Vector3{x0 + CW, y0, 0.0f};
            int32_t* t = indices->Data() + 6 * k;
            t[0] = i, t[1] = i + 1, t[2] = i + 2, t[3] = i + 2, t[4] = i + 3, t[5] = i;
            const TE::Rect cell = CellUVRect(c, r, entry);
            TE::Vector2* u = uvs->Data() + i;
            u[0] = TE::Vector2{cell.x, cell.y};
            u[1] = TE::Vector2{cell.x, cell.y + cell.height};
            u[2] = TE::Vector2{cell.x + cell.width, cell.y + cell.height};
            u[3] = TE::Vector2{cell.x + cell.width, cell.y};
        }
    }
    mesh->set_vertices(vertices);
    mesh->set_triangles(indices);
    mesh->set_uv(uvs);
    filter->set_sharedMesh(mesh);
    // Normals and bounds are worked out from the vertices and triangles, so both calls come after
    // those are set.
    filter->get_sharedMesh()->RecalculateNormals();
    filter->get_sharedMesh()->RecalculateBounds();
}

// A missing prefab or sibling component raises here, whereas an id the table lacks leaves m_entry
// null and builds nothing.
void SlicedSpriteMesh::Start()
{
    if (!TE::Application::get_isPlaying())
        return;
    SharedLookupTable* table = ScreenRelativeSprite::LoadTablePrefab();
    auto* sprite = get_gameObject()->GetComponent<ScreenRelativeSprite>();
    if (table == nullptr || sprite == nullptr)
        rt::RaiseNullReferenceException("%s",
                                        table == nullptr ? "no atlas table prefab" : "no sprite component");
    m_entry = table->TryGet(sprite->m_spriteId);
    Rebuild(m_entry);
}

// BuildMesh makes its meshes for this object alone, so the filter's mesh goes with the component.
void SlicedSpriteMesh::OnDestroy()
{
    auto* filter = get_gameObject()->GetComponent<TE::MeshFilter>();
    if (!TE::Object::op_Implicit(filter))
        return;
    TE::Mesh* mesh = filter->get_sharedMesh();
    if (TE::Application::get_isPlaying())
        TE::Object::Destroy(mesh);
    else if (TE::Object::op_Implicit(mesh))
        TE::Object::DestroyImmediate(mesh);
}

// Runs on validation, when the object may be only half set up, so a missing piece ends the call
// quietly instead of raising as Start does.
void SlicedSpriteMesh::RefreshInEditor()
{
    if (TE::Application::get_isPlaying())
        return;
    auto* renderer = get_gameObject()->GetComponent<TE::Renderer>();
    if (!TE::Object::op_Implicit(renderer))
        return;
    TE::Material* material = renderer->get_sharedMaterial();
    if (!TE::Object::op_Implicit(material) || !TE::Object::op_Implicit(material->get_mainTexture()))
        return;
    // A table once found is kept for later calls; while the prefab is missing m_table stays null
    // and the next call tries again.
    if (!TE::Object::op_Implicit(m_table))
    {
        auto* prefab =
            rt::Cast<TE::GameObject>(TE::Resources::Load(rt::StringNew(sprites::kAtlasTablePrefab)));
        m_table = prefab != nullptr ? prefab->GetComponent<SharedLookupTable>() : nullptr;
    }
    auto* sprite = get_gameObject()->GetComponent<ScreenRelativeSprite>();
    if (m_table == nullptr || sprite == nullptr)
        return;
    if (SpriteAtlasData* entry = m_table->TryGet(sprite->m_spriteId))
        Rebuild(entry);
}

void SlicedSpriteMesh::RegisterClass(rt::Image* image)
{
    using S = SlicedSpriteMesh;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // Marks working state, which is not serialized: the last built size and rectangle, the cached
    // table and the resolved entry.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "SlicedSpriteMesh",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_columns, P)
        .TORVO_RT_FIELD(S, m_rows, P)
        .TORVO_RT_FIELD(S, m_builtWidth, H)
        .TORVO_RT_FIELD(S, m_builtHeight, H)
        .TORVO_RT_FIELD(S, m_builtRect, H)
        .TORVO_RT_FIELD(S, m_table, H)
        .TORVO_RT_FIELD(S, m_entry, H)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, get_Columns)
        .TORVO_RT_METHOD(S, SetColumns)
        .TORVO_RT_METHOD(S, Rebuild)
        .TORVO_RT_METHOD(S, RefreshInEditor)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, OnValidate)
        .TORVO_RT_METHOD(S, CellUVRect);
}
