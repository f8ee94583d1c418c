/*
 * Draws a string as one mesh, with a textured quad for each character, taking sizes and texture
 * rectangles from atlas entries. The font resolves its character records against the atlas table
 * and indexes them by character; the text then measures the string and lays out its quads from
 * those records. Prepare keeps the needed order: font first, then material, then mesh. Awake and
 * RefreshInEditor differ in where the table comes from and both end in Prepare, while set_Text
 * goes straight to BuildMesh and so relies on a font that is already initialised.
 */
#include "game/sprites/SpriteText.h"

#include <algorithm>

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
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// Factor from atlas pixels to mesh units; spacing is scaled by it as well, so m_spacing is given
// in pixels.
constexpr float k = sprites::kUnitsPerPixel;

// Exact element equality (the vector types' == operators are approximate).
bool Same(int32_t a, int32_t b)
{
    return a == b;
}
bool Same(TE::Vector2 a, TE::Vector2 b)
{
    return a.x == b.x && a.y == b.y;
}
bool Same(TE::Vector3 a, TE::Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

template <class T> bool SameElements(rt::Array<T>* a, rt::Array<T>* b)
{
    // A null array never matches, not even another null, so the caller rebuilds in that case.
    if (a == nullptr || b == nullptr || a->Length() != b->Length())
        return false;
    for (int32_t i = 0; i < a->Length(); ++i)
        if (!Same(a->Data()[i], b->Data()[i]))
            return false;
    return true;
}

// Raises here, with a clear message, when a text uses a character whose sprite id the table
// lacked.
SpriteAtlasData* EntryOf(SpriteFont::Character* c)
{
    if (c->m_entry == nullptr)
        rt::RaiseNullReferenceException("%s", "the character's sprite is not in the atlas table");
    return c->m_entry;
}
} // namespace

void SpriteFont::Character::Ctor()
{
    m_text = rt::StringNew("");
    m_spriteId = rt::StringNew("");
    m_scaleX = 1.0f;
    m_scaleY = 1.0f;
    m_uvs = rt::NewArray<TE::Vector2>(4);
}

void SpriteFont::Ctor()
{
    MonoBehaviour::Ctor();
    m_characterMap = rt::NewObject<rt::Dictionary<char16_t, Character*>>();
    m_characters = rt::NewObject<rt::List<Character*>>();
}

// Rebuilds the map from scratch, so it can be run again with another table. A record without a
// sprite id is skipped and stays out of the map.
void SpriteFont::Initialize(SharedLookupTable* table)
{
    m_characterMap->Clear();
    for (int32_t i = 0; i < m_characters->get_Count(); ++i)
    {
        Character* c = m_characters->get_Item(i);
        if (rt::StringLength(c->m_spriteId) == 0)
            continue;
        if (table == nullptr)
            rt::RaiseNullReferenceException("%s", "no atlas table");
        c->m_entry = table->TryGet(c->m_spriteId);
        // The key is the first UTF-16 unit of the text, so a record with the text AB is found
        // under A.
        if (rt::StringLength(c->m_text) == 0)
            rt::RaiseIndexOutOfRangeException("%s", "a character record without its character");
        m_characterMap->Add(rt::StringChars(c->m_text)[0], c);
        // A record whose id is unknown is still in the map, with a null entry. The error is thus
        // put off until a text really uses that character.
        if (c->m_entry != nullptr)
        {
            const TE::Rect r = c->m_entry->m_uvRect;
            // Corners run from the minimum corner up the left side, across, and down the right,
            // the same order as the quads in BuildMesh.
            c->m_uvs->Data()[0] = TE::Vector2{r.x, r.y};
            c->m_uvs->Data()[1] = TE::Vector2{r.x, r.y + r.height};
            c->m_uvs->Data()[2] = TE::Vector2{r.x + r.width, r.y + r.height};
            c->m_uvs->Data()[3] = TE::Vector2{r.x + r.width, r.y};
        }
    }
}

SpriteFont::Character* SpriteFont::GetCharacter(char16_t c)
{
    return m_characterMap->get_Item(c);
}

void SpriteText::Prepare(SharedLookupTable* table)
{
    if (m_font == nullptr)
        rt::RaiseNullReferenceException("%s", "no sprite font");
    m_font->Initialize(table);
    TE::Renderer* own = get_gameObject()->GetComponent<TE::Renderer>();
    TE::Renderer* fonts = m_font->get_gameObject()->GetComponent<TE::Renderer>();
    // The texture coordinates refer to the atlas, so the text takes over the font object's
    // material. If either object has no renderer, the current material stays.
    if (TE::Object::op_Implicit(own) && TE::Object::op_Implicit(fonts))
        own->set_sharedMaterial(fonts->get_sharedMaterial());
    BuildMesh();
}

void SpriteText::Awake()
{
    Prepare(SharedLookupTable::get_Instance());
}

void SpriteText::RefreshInEditor()
{
    if (TE::Application::get_isPlaying())
        return;
    // The component is taken from the loaded prefab itself, without instantiating it, and kept for
    // later refreshes.
    if (!TE::Object::op_Implicit(m_editorTable))
    {
        TE::Object* loaded = TE::Resources::Load(rt::StringNew(sprites::kAtlasTablePrefab));
        auto* prefab = rt::Cast<TE::GameObject>(loaded); // another kind of asset: invalid cast
        m_editorTable = prefab != nullptr ? prefab->GetComponent<SharedLookupTable>() : nullptr;
    }
    // The table may still be null here; Initialize then raises at the first record that has a
    // sprite id.
    Prepare(m_editorTable);
}

void SpriteText::set_Text(rt::String* value)
{
    // Skips the rebuild for equal text, so a changed anchor or spacing does not take effect by
    // setting the same text again.
    if (rt::StringEquals(value, m_text))
        return;
    m_text = value;
    BuildMesh();
}

// Adds up the widths and takes the tallest character as the height. An empty text returns zero
// before the font is touched.
TE::Vector2 SpriteText::Measure()
{
    const int32_t n = rt::StringLength(m_text);
    if (m_text == nullptr)
        rt::RaiseNullReferenceException("%s", "no text");
    if (n == 0)
        return TE::Vector2{0.0f, 0.0f};
    float width = 0.0f, height = 0.0f;
    const char16_t* chars = rt::StringChars(m_text);
    for (int32_t i = 0; i < n; ++i)
    {
        SpriteFont::Character* r = m_font->GetCharacter(chars[i]);
        SpriteAtlasData* e = EntryOf(r);
        // Spacing is counted once per character, including the last: widths 10 and 20 at scale 1
        // with spacing 2 give (2 + 10 + 2 + 20) * k = 34k.
        width += m_spacing * k + r->m_scaleX * static_cast<float>(e->m_width) * k;
        height = std::max(height, r->m_scaleY * static_cast<float>(e->m_height) * k);
    }
    return TE::Vector2{width, height};
}

void SpriteText::BuildMesh()
{
    if (m_text == nullptr)
        rt::RaiseNullReferenceException("%s", "no text");
    const int32_t n = rt::StringLength(m_text);
    // The anchors need the full size before the first quad is placed. Measuring also checks every
    // character's entry, so a missing one raises before the mesh filter is touched.
    const TE::Vector2 size = Measure();
    auto* vertices = rt::NewArray<TE::Vector3>(4 * n);
    auto* uvs = rt::NewArray<TE::Vector2>(4 * n);
    auto* triangles = rt::NewArray<int32_t>(6 * n);
    // The anchor moves the whole block relative to the object's origin. For a width of 34k, anchor
    // 0 starts at 0, 1 at -17k and 2 at -34k; other values act like 0.
    const float ax = m_horizontalAnchor == 2 ? -size.x : (m_horizontalAnchor == 1 ? -0.5f * size.x : 0.0f);
    const float ay = m_verticalAnchor == 2 ? -size.y : (m_verticalAnchor == 1 ? -0.5f * size.y : 0.0f);
    const char16_t* chars = rt::StringChars(m_text);
    float cursor = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        SpriteFont::Character* r = m_font->GetCharacter(chars[i]);
        SpriteAtlasData* e = EntryOf(r);
        const float cw = r->m_scaleX * static_cast<float>(e->m_width) * k;
        const float ch = r->m_scaleY * static_cast<float>(e->m_height) * k;
        const float x = ax + cursor;
        const float y = ay + (m_characterAlignment == 1 ? (size.y - ch) * 0.5f
                                                        : (m_characterAlignment == 2 ? size.y - ch : 0.0f));
        TE::Vector3* v = vertices->Data() + 4 * i;
        v[0] = TE::Vector3{x, y, 0.0f};
        v[1] = TE::Vector3{x, y + ch, 0.0f};
        v[2] = TE::Vector3{x + cw, y + ch, 0.0f};
        v[3] = TE::Vector3{x + cw, y, 0.0f};
        int32_t* t = triangles->Data() + 6 * i;
        // Quads share no vertices, so indices advance by 4 per character: the second one uses 4,
        // 5, 6 and 6, 7, 4. Both triangles must keep the same winding to face the same way.
        const int32_t b = 4 * i;
        t[0] = b, t[1] = b + 1, t[2] = b + 2, t[3] = b + 2, t[4] = b + 3, t[5] = b;
        const TE::Rect uv = e->m_uvRect;
        float ix = 0.0f, iy = 0.0f;
        if (e->m_border > 0)
        {
            // Converts the border from pixels to texture units and trims it from all four sides. A
            // border of 2 on a sprite 64 pixels wide that covers 0.25 of the texture gives 2 *
            // 0.25 / 64 = 0.0078125. The quad keeps its full size, so the remaining area is
            // stretched over it.
            ix = static_cast<float>(e->m_border) * uv.width / static_cast<float>(e->m_width);
            iy = static_cast<float>(e->m_border) * uv.height / static_cast<float>(e->m_height);
        }
        TE::Vector2* u = uvs->Data() + 4 * i;
        u[0] = TE::Vector2{uv.x + ix, uv.y + iy};
        u[1] = TE::Vector2{uv.x + ix, uv.y + uv.height - iy};
        u[2] = TE::Vector2{uv.x + uv.width - ix, uv.y + uv.height - iy};
        u[3] = TE::Vector2{uv.x + uv.width - ix, uv.y + iy};
        // Advances by the same amount that Measure adds per character; the two must stay in step
        // or the anchoring drifts.
        cursor += m_spacing * k + cw;
    }
    TE::MeshFilter* filter = get_gameObject()->GetComponent<TE::MeshFilter>();
    if (filter == nullptr)
        rt::RaiseNullReferenceException("%s", "no mesh filter");
    TE::Mesh* current = filter->get_sharedMesh();
    // Keeps the existing mesh when nothing differs, so repeated refreshes do not replace it with
    // an identical one.
    if (TE::Object::op_Implicit(current) && SameElements(current->get_vertices(), vertices) &&
        SameElements(current->get_triangles(), triangles) && SameElements(current->get_uv(), uvs))
        return;
    // Builds a new mesh instead of writing into the current one, which other filters may share.
    auto* mesh = rt::NewObject<TE::Mesh>();
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    mesh->set_uv(uvs);
    filter->set_sharedMesh(mesh);
    // Normals and bounds are derived from the geometry, so they come after the vertices and
    // triangles are set.
    filter->get_sharedMesh()->RecalculateNormals();
    filter->get_sharedMesh()->RecalculateBounds();
}

void SpriteFont::RegisterClass(rt::Image* image)
{
    using F = SpriteFont;
    using C = Character;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // The map, entries and corner coordinates are not serialised; Initialize has to fill them
    // again after loading.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, game::kGameNamespace, "SpriteFont", rt::TypeAttr::Public)
        .field("characterMap", &F::m_characterMap, H)
        .field("characters", &F::m_characters, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Initialize)
        .TORVO_RT_METHOD(F, GetCharacter);
    rt::ClassBuilder<C>(image, game::kGameNamespace, "Character",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .nestedIn<F>()
        .field("text", &C::m_text, P)
        .field("spriteId", &C::m_spriteId, P)
        .field("scaleX", &C::m_scaleX, P)
        .field("scaleY", &C::m_scaleY, P)
        .field("uvs", &C::m_uvs, H)
        .field("entry", &C::m_entry, H)
        .constructor<&C::Ctor>();
}

void SpriteText::RegisterClass(rt::Image* image)
{
    using T = SpriteText;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "SpriteText", rt::TypeAttr::Public)
        .field("font", &T::m_font, P)
        .field("text", &T::m_text, P)
        .field("verticalAnchor", &T::m_verticalAnchor, P)
        .field("horizontalAnchor", &T::m_horizontalAnchor, P)
        .field("characterAlignment", &T::m_characterAlignment, P)
        .field("spacing", &T::m_spacing, P)
        .field("editorTable", &T::m_editorTable, H)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Awake)
        .TORVO_RT_METHOD(T, OnValidate)
        .TORVO_RT_METHOD(T, RefreshInEditor)
        .TORVO_RT_METHOD(T, get_Text)
        .TORVO_RT_METHOD(T, set_Text)
        .TORVO_RT_METHOD(T, Measure)
        .TORVO_RT_METHOD(T, BuildMesh);
}
