/*
 * Answers lookups over two lists of records by scanning them in order, so the first matching
 * record wins. The text table is reached through one shared instance, created from a prefab on
 * demand, and keeps a cached list of its tokens. The material table holds no derived state: each
 * query walks the pairs again, and the texture groups are built afresh on every call. A missing
 * list counts as empty in both tables.
 */
#include "game/sprites/SpriteTables.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/rendering/Material.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

// An entry that nobody fills in keeps an empty token, which Find never matches.
void TextSpriteTable::Entry::Ctor()
{
    m_token = rt::StringNew("");
    m_spriteId = rt::StringNew("");
    m_sizeScale = 1.0f;
}

// Loads and instantiates the prefab when there is no usable instance, and takes the table
// component from the new object. If the prefab does not load, s_instance is left as it was and the
// next call tries again.
TextSpriteTable* TextSpriteTable::get_Instance()
{
    if (!TE::Object::op_Implicit(s_instance))
    {
        auto* prefab = TE::Resources::Load<TE::GameObject>(rt::StringNew(sprites::kTextSpriteTablePrefab));
        if (TE::Object::op_Implicit(prefab))
            s_instance = TE::Object::Instantiate<TE::GameObject>(prefab)->GetComponent<TextSpriteTable>();
    }
    // Testing once more turns an unusable reference into a plain nullptr, so callers can compare
    // the result directly.
    return TE::Object::op_Implicit(s_instance) ? s_instance : nullptr;
}

TextSpriteTable::Entry* TextSpriteTable::Find(rt::String* token)
{
    if (m_entries == nullptr || rt::StringLength(token) == 0)
        return nullptr;
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
        if (rt::StringEquals(m_entries->get_Item(i)->m_token, token))
            return m_entries->get_Item(i);
    return nullptr;
}

rt::List<rt::String*>* TextSpriteTable::GetTokens()
{
    // An empty cache does not count as filled, so a table without entries is read again on the
    // next call. Once it holds tokens, later changes to m_entries do not show up here. Callers
    // receive the cached list itself, so changing it changes what later callers see.
    if (m_tokenCache != nullptr && m_tokenCache->get_Count() > 0)
        return m_tokenCache;
    m_tokenCache = rt::NewObject<rt::List<rt::String*>>();
    if (m_entries != nullptr)
        for (int32_t i = 0; i < m_entries->get_Count(); ++i)
            m_tokenCache->Add(m_entries->get_Item(i)->m_token);
    return m_tokenCache;
}

void MaterialSwapTable::TextureGroup::Ctor()
{
    m_firsts = rt::NewObject<rt::List<TE::Material*>>();
}

namespace
{
TE::Texture* MainTextureOf(TE::Material* material)
{
    return TE::Object::op_Implicit(material) ? material->get_mainTexture() : nullptr;
}
} // namespace

// Groups pairs by the main texture of their second material, in order of first appearance. With
// second textures A, B, A the result is two groups: A with the first materials of pairs 0 and 2,
// and B with that of pair 1.
rt::List<MaterialSwapTable::TextureGroup*>* MaterialSwapTable::GetTextureGroups()
{
    auto* groups = rt::NewObject<rt::List<TextureGroup*>>();
    auto* seen = rt::NewObject<rt::List<TE::Texture*>>();
    for (int32_t i = 0; m_pairs != nullptr && i < m_pairs->get_Count(); ++i)
    {
        // A second material that is unset or has no main texture yields null, which acts as a key
        // like any other, so such pairs share one group.
        TE::Texture* texture = MainTextureOf(m_pairs->get_Item(i)->m_second);
        bool known = false;
        for (int32_t k = 0; k < seen->get_Count() && !known; ++k)
            known = TE::Object::op_Equality(seen->get_Item(k), texture);
        if (known)
            continue;
        // Recording the texture here is what stops a later pair from producing the same group
        // again.
        seen->Add(texture);
        groups->Add(BuildTextureGroup(texture));
    }
    return groups;
}

MaterialSwapTable::TextureGroup* MaterialSwapTable::BuildTextureGroup(TE::Texture* texture)
{
    auto* group = rt::NewObject<TextureGroup>();
    group->m_texture = texture;
    // The match is made on the second material's texture, but the first material is collected. A
    // texture that no pair uses gives a group with an empty list.
    for (int32_t i = 0; m_pairs != nullptr && i < m_pairs->get_Count(); ++i)
        if (TE::Object::op_Equality(MainTextureOf(m_pairs->get_Item(i)->m_second), texture))
            group->m_firsts->Add(m_pairs->get_Item(i)->m_first);
    return group;
}

// Accepts either side of a pair, so passing an already swapped material returns that same
// material. Order matters when a material is in several pairs: with (A, B) then (B, C), looking up
// B returns B from the first pair, not C. Null means no pair matched.
TE::Material* MaterialSwapTable::FindSecond(TE::Material* material)
{
    for (int32_t i = 0; m_pairs != nullptr && i < m_pairs->get_Count(); ++i)
    {
        Pair* p = m_pairs->get_Item(i);
        if (TE::Object::op_Equality(p->m_first, material) || TE::Object::op_Equality(p->m_second, material))
            return p->m_second;
    }
    return nullptr;
}

// Together with ContainsSecond this tells which side a material is on, which FindSecond does not
// reveal.
bool MaterialSwapTable::ContainsFirst(TE::Material* material)
{
    for (int32_t i = 0; m_pairs != nullptr && i < m_pairs->get_Count(); ++i)
        if (TE::Object::op_Equality(m_pairs->get_Item(i)->m_first, material))
            return true;
    return false;
}

bool MaterialSwapTable::ContainsSecond(TE::Material* material)
{
    for (int32_t i = 0; m_pairs != nullptr && i < m_pairs->get_Count(); ++i)
        if (TE::Object::op_Equality(m_pairs->get_Item(i)->m_second, material))
            return true;
    return false;
}

void TextSpriteTable::RegisterClass(rt::Image* image)
{
    using T = TextSpriteTable;
    using E = Entry;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "TextSpriteTable",
                                           rt::TypeAttr::Public)
        .staticField("instance", &T::s_instance, rt::FieldAttr::Private)
        .field("entries", &T::m_entries, P)
        .field("tokenCache", &T::m_tokenCache, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, get_Instance, S)
        .TORVO_RT_METHOD(T, set_Instance, S)
        .TORVO_RT_METHOD(T, Find)
        .TORVO_RT_METHOD(T, GetTokens);
    rt::ClassBuilder<E>(image, game::kGameNamespace, "Entry",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .nestedIn<T>()
        .field("token", &E::m_token, P)
        .field("spriteId", &E::m_spriteId, P)
        .field("sizeScale", &E::m_sizeScale, P)
        .field("material", &E::m_material, P)
        .field("tag", &E::m_tag, P)
        .constructor<&E::Ctor>();
}

void MaterialSwapTable::RegisterClass(rt::Image* image)
{
    using M = MaterialSwapTable;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<M, TE::MonoBehaviour>(image, game::kGameNamespace, "MaterialSwapTable",
                                           rt::TypeAttr::Public)
        .field("pairs", &M::m_pairs, P)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, GetTextureGroups)
        .TORVO_RT_METHOD(M, BuildTextureGroup)
        .TORVO_RT_METHOD(M, FindSecond)
        .TORVO_RT_METHOD(M, ContainsFirst)
        .TORVO_RT_METHOD(M, ContainsSecond);
    rt::ClassBuilder<Pair>(image, game::kGameNamespace, "Pair",
                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .nestedIn<M>()
        .field("first", &Pair::m_first, P)
        .field("second", &Pair::m_second, P);
    // Unlike Pair and Entry, the group is not marked serialisable: it is a query result, not
    // stored table data.
    rt::ClassBuilder<TextureGroup>(image, game::kGameNamespace, "TextureGroup", rt::TypeAttr::Public)
        .nestedIn<M>()
        .field("texture", &TextureGroup::m_texture, P)
        .field("firsts", &TextureGroup::m_firsts, P)
        .constructor<&TextureGroup::Ctor>();
}
