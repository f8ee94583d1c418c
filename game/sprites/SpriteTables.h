// Two prefab tables of the atlas sprites: the tokens that texts may contain with the sprites that replace
// them inline, and pairs of materials with queries over them.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Material;
struct Texture;
} // namespace TorvoEngine

namespace sprites
{
inline constexpr const char* kTextSpriteTablePrefab = "GUI/TextSpriteTable";
}

struct TextSpriteTable : TorvoEngine::MonoBehaviour
{
    struct Entry : rt::Object
    {
        rt::String* m_token;
        rt::String* m_spriteId;
        float m_sizeScale;
        TorvoEngine::Material* m_material;
        rt::String* m_tag; // the replacement tag the game's text code writes

        void Ctor();
    };

    static inline TextSpriteTable* s_instance = nullptr;
    rt::List<Entry*>* m_entries;
    rt::List<rt::String*>* m_tokenCache;

    void Ctor() { MonoBehaviour::Ctor(); }
    static TextSpriteTable* get_Instance();
    static void set_Instance(TextSpriteTable* value) { s_instance = value; }
    Entry* Find(rt::String* token);
    rt::List<rt::String*>* GetTokens();

    static void RegisterClass(rt::Image* image);
};

struct MaterialSwapTable : TorvoEngine::MonoBehaviour
{
    struct Pair : rt::Object
    {
        TorvoEngine::Material* m_first;
        TorvoEngine::Material* m_second;
    };
    struct TextureGroup : rt::Object
    {
        TorvoEngine::Texture* m_texture;
        rt::List<TorvoEngine::Material*>* m_firsts;

        void Ctor();
    };

    rt::List<Pair*>* m_pairs;

    void Ctor() { MonoBehaviour::Ctor(); }
    rt::List<TextureGroup*>* GetTextureGroups();
    TextureGroup* BuildTextureGroup(TorvoEngine::Texture* texture);
    TorvoEngine::Material* FindSecond(TorvoEngine::Material* material);
    bool ContainsFirst(TorvoEngine::Material* material);
    bool ContainsSecond(TorvoEngine::Material* material);

    static void RegisterClass(rt::Image* image);
};
