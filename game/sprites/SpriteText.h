// Short texts drawn with characters cut from the sprite atlases: SpriteFont maps characters to atlas
// sprites, SpriteText lays a text out as one mesh of quads, one per character, at 768 pixels = 20 units.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector2.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

struct SpriteAtlasData;
struct SharedLookupTable;

struct SpriteFont : TorvoEngine::MonoBehaviour
{
    struct Character : rt::Object
    {
        rt::String* m_text; // its first character is the one it stands for
        rt::String* m_spriteId;
        float m_scaleX, m_scaleY;
        rt::Array<TorvoEngine::Vector2>* m_uvs;
        SpriteAtlasData* m_entry;

        void Ctor();
    };

    rt::Dictionary<char16_t, Character*>* m_characterMap;
    rt::List<Character*>* m_characters;

    void Ctor();
    void Initialize(SharedLookupTable* table);
    Character* GetCharacter(char16_t c);

    static void RegisterClass(rt::Image* image);
};

struct SpriteText : TorvoEngine::MonoBehaviour
{
    SpriteFont* m_font;
    rt::String* m_text;
    int32_t m_verticalAnchor;     // 0 bottom, 1 middle, 2 top at the origin
    int32_t m_horizontalAnchor;   // 0 left, 1 centre, 2 right end at the origin
    int32_t m_characterAlignment; // 0 on the bottom, 1 centred, 2 from the top
    float m_spacing;              // pixels added after every character
    SharedLookupTable* m_editorTable;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void RefreshInEditor();
    void OnValidate() { RefreshInEditor(); }
    rt::String* get_Text() { return m_text; }
    void set_Text(rt::String* value);
    // (width, height) in world units; the width includes the spacing after the last character.
    TorvoEngine::Vector2 Measure();
    void BuildMesh();

    static void RegisterClass(rt::Image* image);

private:
    void Prepare(SharedLookupTable* table);
};
