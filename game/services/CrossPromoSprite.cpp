/*
 * Turns atlas frames into sprites that can be placed, drawn and pressed. AddAtlasSprites fills the
 * drawer's table through FromFrame, Copy makes a further use of a sprite, and BuildMesh places
 * one. HitTest reads the corner BuildMesh stores, so a sprite has to be placed before presses are
 * tested against it.
 */
#include "game/services/CrossPromoSprite.h"

#include <string>

#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "game/core/GameConstants.h"
#include "game/services/CrossPromoContent.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

// Until the first BuildMesh, m_x and m_y hold the frame's own position rather than a place in the
// drawer.
CrossPromoSprite* CrossPromoSprite::FromFrame(PromoFrame f, TE::Material* material)
{
    auto* s = rt::NewObject<CrossPromoSprite>();
    s->m_material = material;
    s->m_uMin = f.uMin, s->m_vMin = f.vMin, s->m_uMax = f.uMax, s->m_vMax = f.vMax;
    s->m_x = f.x, s->m_y = f.y, s->m_width = f.width, s->m_height = f.height;
    s->m_pivotX = f.pivotX, s->m_pivotY = f.pivotY;
    return s;
}

// The mesh is left out on purpose: BuildMesh destroys the mesh its sprite holds, so two sprites
// sharing one would destroy each other's quad. The corner is copied as it stands, so the copy of a
// placed sprite starts at the same place until it gets its own.
CrossPromoSprite* CrossPromoSprite::Copy()
{
    auto* s = rt::NewObject<CrossPromoSprite>();
    s->m_material = m_material;
    s->m_uMin = m_uMin, s->m_vMin = m_vMin, s->m_uMax = m_uMax, s->m_vMax = m_vMax;
    s->m_x = m_x, s->m_y = m_y, s->m_width = m_width, s->m_height = m_height;
    s->m_pivotX = m_pivotX, s->m_pivotY = m_pivotY;
    return s;
}

TE::Mesh* CrossPromoSprite::BuildMesh(float x, float y, float z)
{
    // With x = 100, y = 50, a pivot of (20, 10) and a size of 40 by 30, the quad runs from (80,
    // 40) to (120, 70).
    const float left = x - m_pivotX;
    const float top = y - m_pivotY;
    // Overwrites the previous corner, so HitTest answers for the last placement alone.
    m_x = left;
    m_y = top;
    auto* vertices = rt::NewArray<TE::Vector3>(4);
    vertices->Data()[0] = TE::Vector3{left, top, z};
    vertices->Data()[1] = TE::Vector3{left + m_width, top, z};
    vertices->Data()[2] = TE::Vector3{left + m_width, top + m_height, z};
    vertices->Data()[3] = TE::Vector3{left, top + m_height, z};
    auto* uvs = rt::NewArray<TE::Vector2>(4);
    // The uv order must follow the vertex order: top left, top right, bottom right, bottom left. A
    // vMin of 0.25 becomes 0.75.
    uvs->Data()[0] = TE::Vector2{m_uMin, 1.0f - m_vMin};
    uvs->Data()[1] = TE::Vector2{m_uMax, 1.0f - m_vMin};
    uvs->Data()[2] = TE::Vector2{m_uMax, 1.0f - m_vMax};
    uvs->Data()[3] = TE::Vector2{m_uMin, 1.0f - m_vMax};
    auto* triangles = rt::NewArray<int32_t>(6);
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const int32_t order[6] = {0, 1, 2, 2, 3, 0};
    for (int32_t i = 0; i < 6; ++i)
        triangles->Data()[i] = order[i];
    // A sprite placed again replaces its quad: the last placement's mesh would otherwise live on unowned.
    if (TE::Object::op_Implicit(m_mesh))
        TE::Object::DestroyImmediate(m_mesh);
    auto* mesh = rt::NewObject<TE::Mesh>();
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    mesh->UploadMeshData(true);
    m_mesh = mesh;
    return mesh;
}

// The point is in the units given to BuildMesh. Leaving out the right and bottom edges means that
// two sprites side by side never both take a press on their common edge: a sprite from 80 to 120
// takes 119.9 but not 120.
bool CrossPromoSprite::HitTest(float px, float py)
{
    return m_x <= px && px < m_x + m_width && m_y <= py && py < m_y + m_height;
}

void CrossPromoSprite::AddAtlasSprites(Table* table, PromoAtlas* atlas,
                                       rt::Dictionary<rt::String*, int32_t>* uses)
{
    rt::List<rt::String*>* names = atlas->get_Frames()->KeysToList(); // in the description's order
    for (int32_t k = 0; k < names->get_Count(); ++k)
    {
        rt::String* name = names->get_Item(k);
        int32_t n = 0;
        // Without a count table, or for a name missing from it, the frame gets one sprite; n is
        // set again here because the failed lookup was handed it to write to.
        if (uses == nullptr || !uses->TryGetValue(name, &n))
            n = 1;
        const PromoFrame frame = atlas->GetFrame(name);
        // A count of 3 gives the bare name, then the name with suffix 1 and with suffix 2. A count
        // of 0 or less adds nothing.
        for (int32_t i = 0; i < n; ++i)
        {
            rt::String* spriteName =
                i == 0
                    ? name
                    : rt::StringConcat(
                          name,
                          rt::StringNew((std::string(promo::kSpriteSeparator) + std::to_string(i)).c_str()));
            // Tested for each suffixed name, not once per frame, so names still free are added
            // even if the bare one is taken.
            if (!table->ContainsKey(spriteName))
                table->Add(spriteName, FromFrame(frame, atlas->get_Material()));
        }
    }
}

// FromFrame and AddAtlasSprites carry the static flag because they have no instance; a new field
// or method needs its own line here to be registered.
void CrossPromoSprite::RegisterClass(rt::Image* image)
{
    using S = CrossPromoSprite;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "CrossPromoSprite", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_material, P)
        .TORVO_RT_FIELD(S, m_uMin, P)
        .TORVO_RT_FIELD(S, m_vMin, P)
        .TORVO_RT_FIELD(S, m_uMax, P)
        .TORVO_RT_FIELD(S, m_vMax, P)
        .TORVO_RT_FIELD(S, m_x, P)
        .TORVO_RT_FIELD(S, m_y, P)
        .TORVO_RT_FIELD(S, m_width, P)
        .TORVO_RT_FIELD(S, m_height, P)
        .TORVO_RT_FIELD(S, m_pivotX, P)
        .TORVO_RT_FIELD(S, m_pivotY, P)
        .TORVO_RT_FIELD(S, m_mesh, P)
        .TORVO_RT_METHOD(S, BuildMesh)
        .TORVO_RT_METHOD(S, HitTest)
        .TORVO_RT_METHOD(S, Copy)
        .TORVO_RT_METHOD(S, FromFrame, St)
        .TORVO_RT_METHOD(S, AddAtlasSprites, St);
}
