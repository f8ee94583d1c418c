/*
 * Builds the flat mesh that shows an atlas sprite, converting atlas pixels to units. Awake, Reload
 * and RefreshInEditor look the entry up by id and hand it to SetSprite, which works out size and
 * shift, stores them in the cached fields and then runs CreateMesh, SetUVs and, if wanted,
 * FitCollider in that order. SetUVs, GetWorldSize and GetAspectAndUV read the cached fields back,
 * so these must be current first. When slicing applies, SliceSizes moves both vertices and UVs
 * from 4 points to 16.
 */
#include "game/sprites/ScreenRelativeSprite.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/SpriteAtlasData.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// Two triangles over bottom left, top left, top right, bottom right.
constexpr int32_t kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};
constexpr const char* kQuadMeshPrefix = "SpriteQuad_";
constexpr const char* kQuadMeshSeparator = "x";
// A nine-sliced sprite: a 4 x 4 grid of vertices, row by row from the bottom, and its nine cells.
constexpr int32_t kSliceVertices = 16;
// Counts indices, not triangles: nine cells of six indices make 54, which is 18 triangles.
constexpr int32_t kSliceTriangles = 9 * 6;

// The product of the local scales from `transform` up to the root: the object's size in world units
// per local unit (the screens never rotate their sprites a quarter turn).
TE::Vector3 WorldScale(TE::Transform* transform)
{
    TE::Vector3 scale{1.0f, 1.0f, 1.0f};
    // The walk includes the object itself and ends after the root, whose parent tests false. z is
    // not multiplied and stays 1, since the sprites are flat.
    for (TE::Transform* t = transform; TE::Object::op_Implicit(t); t = t->get_parent())
    {
        const TE::Vector3 local = t->get_localScale();
        scale.x *= local.x;
        scale.y *= local.y;
    }
    return scale;
}

// The four grid lines of one axis: the two outer edges and the corners' inner edges.
void SliceLines(float low, float high, float corner, float out[4])
{
    out[0] = low;
    out[1] = low + corner;
    out[2] = high - corner;
    out[3] = high;
}
} // namespace

void SpriteAtlasData::Ctor(rt::String* id, rt::String* name, rt::String* label, TE::Object* reference,
                           int32_t posX, int32_t posY, int32_t frameWidth, int32_t frameHeight,
                           int32_t offsetX, int32_t offsetY, int32_t pivotX, int32_t pivotY, int32_t width,
                           int32_t height, int32_t extra, int32_t border, rt::String* note)
{
    m_id = id;
    m_name = name;
    m_label = label;
    m_reference = reference;
    m_posX = posX;
    m_posY = posY;
    m_frameWidth = frameWidth;
    m_frameHeight = frameHeight;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_pivotX = pivotX;
    m_pivotY = pivotY;
    m_width = width;
    m_height = height;
    m_extra = extra;
    m_border = border;
    m_note = note;
    // The UV rectangle is not among the arguments, so a new entry starts with an empty one.
    m_uvRect = TE::Rect{};
}

void ScreenRelativeSprite::Ctor()
{
    MonoBehaviour::Ctor();
    m_spriteId = rt::StringNew("");
    // Scales of 1 show the sprite at its atlas size; left at 0 they would truncate every size and
    // shift to 0.
    m_scaleX = 1.0f;
    m_scaleY = 1.0f;
    m_fitCollider = true;
}

TE::MeshFilter* ScreenRelativeSprite::Filter()
{
    return get_gameObject()->GetComponent<TE::MeshFilter>();
}

void ScreenRelativeSprite::Awake()
{
    // Outside play the mesh is refreshed through RefreshInEditor instead, which puts up with a
    // missing table where this method raises.
    if (!TE::Application::get_isPlaying())
        return;
    SharedLookupTable* table = SharedLookupTable::get_Instance();
    if (table == nullptr)
        rt::RaiseNullReferenceException("%s", "no atlas table");
    SetSprite(table->TryGet(m_spriteId), false);
}

// Does the least work that brings the mesh in line with the entry: nothing when size, shift and
// UVs are unchanged, new UVs when only the atlas rectangle moved, a new mesh otherwise. A null
// entry raises, so an id that the table does not know must be caught by the caller if it is to be
// tolerated.
void ScreenRelativeSprite::SetSprite(SpriteAtlasData* entry, bool force)
{
    if (entry == nullptr)
        rt::RaiseNullReferenceException("%s", "no atlas entry");
    m_spriteId = entry->m_id;
    TE::MeshFilter* filter = Filter();
    // The scaled size is cut to whole pixels: a width of 101 at scale 0.5 gives 50.
    const int32_t width = static_cast<int32_t>(m_scaleX * static_cast<float>(entry->m_width));
    const int32_t height = static_cast<int32_t>(m_scaleY * static_cast<float>(entry->m_height));
    // Integer sums (div 2 truncates toward zero), then scaled as floats and truncated.
    const int32_t sumX = entry->m_posX + entry->m_frameWidth / 2 + entry->m_offsetX - entry->m_pivotX -
                         entry->m_width / 2 + m_extraOffsetX;
    const int32_t sumY = entry->m_posY + entry->m_frameHeight / 2 + entry->m_offsetY - entry->m_pivotY -
                         entry->m_height / 2 + m_extraOffsetY;
    // With posX 10, frameWidth 101, offsetX 0, pivotX 30, width 41 and no extra offset, the sum is
    // 10 + 50 - 30 - 20 = 10, and scale 1.5 makes the shift 15. Negative values are cut toward
    // zero as well: -15 at scale 0.5 gives -7.
    const int32_t shiftX = static_cast<int32_t>(m_scaleX * static_cast<float>(sumX));
    const int32_t shiftY = static_cast<int32_t>(m_scaleY * static_cast<float>(sumY));
    if (filter == nullptr)
        rt::RaiseNullReferenceException("%s", "no mesh filter");
    TE::Mesh* current = filter->get_sharedMesh();
    // Only size and shift are compared. The slice fields and the transform's scale also shape a
    // sliced mesh, so a change to those alone needs force to rebuild it.
    if (TE::Object::op_Implicit(current) && !force && width == m_cachedWidth && height == m_cachedHeight &&
        shiftX == m_cachedShiftX && shiftY == m_cachedShiftY)
    {
        if (!sprites::SameRect(m_cachedUV, entry->m_uvRect))
            SetUVs(entry, current);
        return;
    }
    // The cached sizes have to be stored before SetUVs runs, because it derives its half sizes
    // from them and not from arguments.
    m_cachedShiftX = shiftX;
    m_cachedShiftY = shiftY;
    m_cachedWidth = width;
    m_cachedHeight = height;
    CreateMesh(filter, entry, width, height, shiftX, shiftY);
    // The mesh is read from the filter again, since CreateMesh may have put a new one there.
    SetUVs(entry, filter->get_sharedMesh());
    if (m_fitCollider)
        FitCollider();
}

// Works out how large a sliced corner is, in local units for the vertices and in atlas coordinates
// for the UVs. False means a plain quad and leaves the outputs untouched. CreateMesh and SetUVs
// both ask here, which keeps their point counts equal.
bool ScreenRelativeSprite::SliceSizes(SpriteAtlasData* entry, float halfW, float halfH, float* localX,
                                      float* localY, float* uvX, float* uvY)
{
    if (m_slice <= 0 || entry == nullptr || entry->m_width < 1 || entry->m_height < 1)
        return false;
    const TE::Vector3 scale = WorldScale(get_transform());
    // Dividing by the world scale keeps corners the same size on screen objects of any scale: a
    // slice size of 0.5 under a scale of 2 becomes 0.25 local units. The sign is dropped so a
    // mirrored object still gets positive corners, and a zero scale counts as 1 to avoid dividing
    // by it.
    const float worldX = scale.x != 0.0f ? std::fabs(scale.x) : 1.0f;
    const float worldY = scale.y != 0.0f ? std::fabs(scale.y) : 1.0f;
    const float wantX = m_sliceSize / worldX, wantY = m_sliceSize / worldY;
    // A box smaller than its two corners shows them shrunk to meet in its middle.
    *localX = std::min(wantX, halfW);
    *localY = std::min(wantY, halfH);
    // The corner's share of the sprite, at most half so that opposite corners cannot overlap: 16
    // of 64 pixels is 0.25, while 40 of 64 is held at 0.5. Below, the share is cut by the same
    // factor as the local size. If 0.25 units were wanted and 0.1 fit, 0.4 of the corner's texture
    // is used, so its density does not change.
    const float shareX = std::min(static_cast<float>(m_slice) / static_cast<float>(entry->m_width), 0.5f);
    const float shareY = std::min(static_cast<float>(m_slice) / static_cast<float>(entry->m_height), 0.5f);
    *uvX = shareX * entry->m_uvRect.width * (wantX > 0.0f ? *localX / wantX : 0.0f);
    *uvY = shareY * entry->m_uvRect.height * (wantY > 0.0f ? *localY / wantY : 0.0f);
    return true;
}

// Makes a new mesh around the shifted centre and puts it on the filter; UVs are left to SetUVs.
// When the mesh is not editable the filter keeps what it has.
void ScreenRelativeSprite::CreateMesh(TE::MeshFilter* filter, SpriteAtlasData* entry, int32_t width,
                                      int32_t height, int32_t shiftX, int32_t shiftY)
{
    if (!IsMeshEditable())
        return;
    auto* mesh = rt::NewObject<TE::Mesh>();
    // A 64 by 32 pixel sprite is named SpriteQuad_64x32.
    rt::String* name = rt::StringConcat(rt::StringNew(kQuadMeshPrefix), rt::Int32ToString(width));
    name = rt::StringConcat(rt::StringConcat(name, rt::StringNew(kQuadMeshSeparator)),
                            rt::Int32ToString(height));
    mesh->set_name(name);
    if (!TE::Application::get_isPlaying())
        mesh->set_hideFlags(static_cast<TE::HideFlags>(sprites::kEditorHideFlags));
    // Pixels become units at 20 per 768, and these are halves: a width of 384 gives 5, so the quad
    // is 10 units wide.
    const float halfW = static_cast<float>(width * 10) / 768.0f;
    const float halfH = static_cast<float>(height * 10) / 768.0f;
    // The centre uses the same 20 units per 768 pixels with the sign turned, so a positive shift
    // moves the quad left or down: 96 pixels give -2.5.
    const float cx = static_cast<float>(shiftX * -2 * 10) / 768.0f;
    const float cy = static_cast<float>(shiftY * -2 * 10) / 768.0f;
    float cornerX = 0.0f, cornerY = 0.0f, uvX = 0.0f, uvY = 0.0f;
    rt::Array<TE::Vector3>* vertices = nullptr;
    rt::Array<int32_t>* triangles = nullptr;
    if (SliceSizes(entry, halfW, halfH, &cornerX, &cornerY, &uvX, &uvY))
    {
        float xs[4], ys[4];
        SliceLines(cx - halfW, cx + halfW, cornerX, xs);
        SliceLines(cy - halfH, cy + halfH, cornerY, ys);
        vertices = rt::NewArray<TE::Vector3>(kSliceVertices);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 4; ++c)
                vertices->Data()[r * 4 + c] = TE::Vector3{xs[c], ys[r], 0.0f};
        triangles = rt::NewArray<int32_t>(kSliceTriangles);
        int32_t* t = triangles->Data();
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c)
            {
                // The quad's corners in its order: bottom left, top left, top right, bottom right.
                const int32_t corners[4] = {r * 4 + c, (r + 1) * 4 + c, (r + 1) * 4 + c + 1, r * 4 + c + 1};
                // The first cell has corners 0, 4, 5, 1 and so writes 0, 4, 5, 5, 1, 0, the same
                // winding as the plain quad.
                for (int32_t i = 0; i < 6; ++i)
                    *t++ = corners[kQuadTriangles[i]];
            }
    }
    else
    {
        vertices = rt::NewArray<TE::Vector3>(4);
        vertices->Data()[0] = TE::Vector3{cx - halfW, cy - halfH, 0.0f};
        vertices->Data()[1] = TE::Vector3{cx - halfW, cy + halfH, 0.0f};
        vertices->Data()[2] = TE::Vector3{cx + halfW, cy + halfH, 0.0f};
        vertices->Data()[3] = TE::Vector3{cx + halfW, cy - halfH, 0.0f};
        triangles = rt::NewArray<int32_t>(6);
        for (int32_t i = 0; i < 6; ++i)
            triangles->Data()[i] = kQuadTriangles[i];
    }
    // The triangles index into the vertices, so the vertices go in first. Normals and bounds are
    // derived from both and come last; FitCollider depends on these bounds.
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    filter->set_sharedMesh(mesh);
    filter->get_sharedMesh()->RecalculateNormals();
    filter->get_sharedMesh()->RecalculateBounds();
}

// Lays the atlas rectangle over the points CreateMesh made, in the same order. The rectangle is
// cached even when the mesh is not editable, so GetAspectAndUV can still report it.
void ScreenRelativeSprite::SetUVs(SpriteAtlasData* entry, TE::Mesh* mesh)
{
    m_cachedUV = entry->m_uvRect;
    const float x = m_cachedUV.x, y = m_cachedUV.y, w = m_cachedUV.width, h = m_cachedUV.height;
    float insetX = 0.0f, insetY = 0.0f;
    if (entry->m_border >= 1)
    {
        // The border is in atlas pixels and is turned into a part of the UV rectangle: border 2 on
        // a 64 pixel wide sprite with a UV width of 0.25 gives about 0.0078, taken off both sides.
        insetX = static_cast<float>(entry->m_border) * w / static_cast<float>(entry->m_width);
        insetY = static_cast<float>(entry->m_border) * h / static_cast<float>(entry->m_height);
    }
    rt::Array<TE::Vector2>* uvs = nullptr;
    float cornerX = 0.0f, cornerY = 0.0f, uvX = 0.0f, uvY = 0.0f;
    // This conversion must match the one in CreateMesh, or the corners' texture share would be
    // worked out for a different box than the vertices.
    const float halfW = static_cast<float>(m_cachedWidth * 10) / 768.0f;
    const float halfH = static_cast<float>(m_cachedHeight * 10) / 768.0f;
    if (SliceSizes(entry, halfW, halfH, &cornerX, &cornerY, &uvX, &uvY))
    {
        float us[4], vs[4];
        SliceLines(x + insetX, x + w - insetX, uvX, us);
        SliceLines(y + insetY, y + h - insetY, uvY, vs);
        uvs = rt::NewArray<TE::Vector2>(kSliceVertices);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 4; ++c)
                uvs->Data()[r * 4 + c] = TE::Vector2{us[c], vs[r]};
    }
    else
    {
        uvs = rt::NewArray<TE::Vector2>(4);
        uvs->Data()[0] = TE::Vector2{x + insetX, y + insetY};
        uvs->Data()[1] = TE::Vector2{x + insetX, y + h - insetY};
        uvs->Data()[2] = TE::Vector2{x + w - insetX, y + h - insetY};
        uvs->Data()[3] = TE::Vector2{x + w - insetX, y + insetY};
    }
    // The null check sits inside because a sprite whose mesh is not editable may reach this point
    // with no mesh at all.
    if (IsMeshEditable())
    {
        if (mesh == nullptr)
            rt::RaiseNullReferenceException("%s", "no mesh");
        mesh->set_uv(uvs);
    }
}

void ScreenRelativeSprite::FitCollider()
{
    auto* box = get_gameObject()->GetComponent<TE::BoxCollider>();
    if (!TE::Object::op_Implicit(box))
        return;
    TE::Mesh* mesh = Filter()->get_sharedMesh();
    if (!TE::Object::op_Implicit(mesh))
        rt::RaiseNullReferenceException("%s", "no mesh to fit the collider to");
    // The vertices all lie at z 0, so the mesh bounds have no depth to offer; the collider keeps
    // its own. Extents are half sizes, hence the doubling: extents of 0.5 and 0.25 give a box of 1
    // by 0.5.
    const float keptZ = box->get_size().z;
    const TE::Bounds bounds = mesh->get_bounds();
    box->set_center(bounds.get_center());
    const TE::Vector3 extents = bounds.get_extents();
    box->set_size(TE::Vector3{2.0f * extents.x, 2.0f * extents.y, keptZ});
}

// Uses the cached pixel size and this object's own scale only; parents' scales are not included,
// unlike in WorldScale. A cached width of 384 at scale 1 gives 10, the same as the mesh's width.
TE::Vector2 ScreenRelativeSprite::GetWorldSize()
{
    const TE::Vector3 scale = get_transform()->get_localScale();
    return TE::Vector2{scale.x * static_cast<float>(m_cachedWidth) / 768.0f * 20.0f,
                       scale.y * static_cast<float>(m_cachedHeight) / 768.0f * 20.0f};
}

TE::Renderer* ScreenRelativeSprite::get_Renderer()
{
    // The lookup is repeated as long as the kept renderer tests false, so one added later is still
    // found.
    if (!TE::Object::op_Implicit(m_cachedRenderer))
        m_cachedRenderer = get_gameObject()->GetComponent<TE::Renderer>();
    return m_cachedRenderer;
}

TE::Mesh* ScreenRelativeSprite::get_Mesh()
{
    return Filter()->get_sharedMesh();
}

// Returns the component on the prefab itself, without making a copy, so callers read the loaded
// asset directly.
SharedLookupTable* ScreenRelativeSprite::LoadTablePrefab()
{
    auto* prefab = TE::Resources::Load<TE::GameObject>(rt::StringNew(sprites::kAtlasTablePrefab));
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    return prefab->GetComponent<SharedLookupTable>();
}

// Answers from the best source there is: the cached values if a mesh exists, else the table entry,
// else a square with the full texture. The cached size already contains the sprite's scales,
// whereas the entry's is the bare atlas size; 128 by 64 gives 2 from the entry.
void ScreenRelativeSprite::GetAspectAndUV(float* aspect, TE::Rect* uv)
{
    TE::MeshFilter* filter = Filter();
    if (TE::Object::op_Implicit(filter) && TE::Object::op_Implicit(filter->get_sharedMesh()))
    {
        *aspect = static_cast<float>(m_cachedWidth) / static_cast<float>(m_cachedHeight);
        *uv = m_cachedUV;
        return;
    }
    SharedLookupTable* table = LoadTablePrefab();
    SpriteAtlasData* entry = table != nullptr ? table->TryGet(m_spriteId) : nullptr;
    if (entry != nullptr)
    {
        *aspect = entry->m_height < 1
                      ? 1.0f
                      : static_cast<float>(entry->m_width) / static_cast<float>(entry->m_height);
        *uv = entry->m_uvRect;
        return;
    }
    *aspect = 1.0f;
    *uv = TE::Rect{0.0f, 0.0f, 1.0f, 1.0f};
}

void ScreenRelativeSprite::Reload()
{
    TE::MeshFilter* filter = Filter();
    if (filter == nullptr)
        rt::RaiseNullReferenceException("%s", "no mesh filter");
    if (TE::Object::op_Implicit(filter->get_sharedMesh()))
        TE::Object::DestroyImmediate(filter->get_sharedMesh());
    // With no mesh on the filter SetSprite cannot take its shortcut, so the mesh is rebuilt even
    // though force is false and the size may be unchanged.
    filter->set_sharedMesh(nullptr);
    SharedLookupTable* table = LoadTablePrefab();
    if (table == nullptr)
        rt::RaiseNullReferenceException("%s", "no atlas table prefab");
    SetSprite(table->TryGet(m_spriteId), false);
}

void ScreenRelativeSprite::OnDestroy()
{
    TE::MeshFilter* filter = Filter();
    if (!TE::Object::op_Implicit(filter))
        return;
    TE::Mesh* mesh = filter->get_sharedMesh();
    // Play mode uses the ordinary Destroy; outside it the mesh is removed at once, and only if
    // there is one.
    if (TE::Application::get_isPlaying())
        TE::Object::Destroy(mesh);
    else if (TE::Object::op_Implicit(mesh))
        TE::Object::DestroyImmediate(mesh);
}

// Each missing piece ends the refresh quietly and leaves the sprite as it was, where Reload raises
// for a missing filter or table.
void ScreenRelativeSprite::RefreshInEditor()
{
    if (TE::Application::get_isPlaying())
        return;
    TE::MeshFilter* filter = get_transform()->GetComponent<TE::MeshFilter>();
    if (!TE::Object::op_Implicit(filter))
        return;
    TE::Renderer* renderer = get_Renderer();
    if (!TE::Object::op_Implicit(renderer))
        return;
    TE::Material* material = renderer->get_sharedMaterial();
    if (!TE::Object::op_Implicit(material) || !TE::Object::op_Implicit(material->get_mainTexture()))
        return;
    // The table is kept between refreshes so that the prefab is loaded only when none is held.
    if (!TE::Object::op_Implicit(m_editorTable))
        m_editorTable = LoadTablePrefab();
    if (m_editorTable == nullptr)
        return;
    // An unknown id is filtered out here because SetSprite would raise on it.
    if (SpriteAtlasData* entry = m_editorTable->TryGet(m_spriteId))
        SetSprite(entry, false);
}

void SpriteAtlasData::RegisterClass(rt::Image* image)
{
    using D = SpriteAtlasData;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<D>(image, game::kGameNamespace, "SpriteAtlasData",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("id", &D::m_id, P)
        .field("name", &D::m_name, P)
        .field("label", &D::m_label, P)
        .field("reference", &D::m_reference, P)
        .field("posX", &D::m_posX, P)
        .field("posY", &D::m_posY, P)
        .field("frameWidth", &D::m_frameWidth, P)
        .field("frameHeight", &D::m_frameHeight, P)
        .field("offsetX", &D::m_offsetX, P)
        .field("offsetY", &D::m_offsetY, P)
        .field("pivotX", &D::m_pivotX, P)
        .field("pivotY", &D::m_pivotY, P)
        .field("width", &D::m_width, P)
        .field("height", &D::m_height, P)
        .field("extra", &D::m_extra, P)
        .field("border", &D::m_border, P)
        .field("note", &D::m_note, P)
        .field("uvRect", &D::m_uvRect, P)
        .constructor<&D::Ctor>();
}

void ScreenRelativeSprite::RegisterClass(rt::Image* image)
{
    using S = ScreenRelativeSprite;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // H keeps the renderer and the editor table out of the saved data; the cached size, shift and
    // UV fields are registered as plain public ones.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "ScreenRelativeSprite",
                                           rt::TypeAttr::Public)
        .field("cachedRenderer", &S::m_cachedRenderer, H)
        .field("spriteId", &S::m_spriteId, P)
        .field("scaleX", &S::m_scaleX, P)
        .field("scaleY", &S::m_scaleY, P)
        .field("extraOffsetX", &S::m_extraOffsetX, P)
        .field("extraOffsetY", &S::m_extraOffsetY, P)
        .field("fitCollider", &S::m_fitCollider, P)
        .field("slice", &S::m_slice, P)
        .field("sliceSize", &S::m_sliceSize, P)
        .field("cachedWidth", &S::m_cachedWidth, P)
        .field("cachedHeight", &S::m_cachedHeight, P)
        .field("cachedShiftX", &S::m_cachedShiftX, P)
        .field("cachedShiftY", &S::m_cachedShiftY, P)
        .field("cachedUV", &S::m_cachedUV, P)
        .field("editorTable", &S::m_editorTable, H)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, OnValidate)
        .TORVO_RT_METHOD(S, SetSprite)
        .TORVO_RT_METHOD(S, GetWorldSize)
        .TORVO_RT_METHOD(S, get_SpriteId)
        .TORVO_RT_METHOD(S, get_Renderer)
        .TORVO_RT_METHOD(S, get_Mesh)
        .TORVO_RT_METHOD(S, GetAspectAndUV)
        .TORVO_RT_METHOD(S, Reload)
        .TORVO_RT_METHOD(S, RefreshInEditor)
        .method<&S::IsMeshEditableBody>("IsMeshEditable", V);
    // PassiveSprite registers its override under the base method's name, which is how the virtual
    // call in IsMeshEditable reaches it.
    rt::ClassBuilder<PassiveSprite, S>(image, game::kGameNamespace, "PassiveSprite", rt::TypeAttr::Public)
        .constructor<&PassiveSprite::Ctor>()
        .method<&PassiveSprite::IsMeshEditableOverride>("IsMeshEditable", V);
}

bool ScreenRelativeSprite::IsMeshEditable()
{
    // Calling the body directly would bypass a derived class's answer.
    return rt::Virtual<&ScreenRelativeSprite::IsMeshEditableBody>(this);
}
