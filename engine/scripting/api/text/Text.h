// The script side of text: fonts and their texture-rebuilt notification, the text generator (a cache in
// front of the native generator that lays text out for the canvas UI and measures preferred sizes), its
// settings record, the records it fills, and the text-mesh component. Every engine query is one internal
// call; the cache rule, the settings comparison and the settings validation are script code here.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/math/Vector4.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

enum class TextAlignment : int32_t
{
    Left = 0,
    Center = 1,
    Right = 2,
};

enum class HorizontalWrapMode : int32_t
{
    Wrap = 0,
    Overflow = 1,
};

enum class VerticalWrapMode : int32_t
{
    Truncate = 0,
    Overflow = 1,
};

// The UI vertex record exchanged with the native generator and the canvas renderer.
struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;
};
static_assert(sizeof(UIVertex) == 60, "UIVertex is the 60-byte record the native generator writes");

struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12);

struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
};
static_assert(sizeof(UILineInfo) == 12);

struct Material;
struct Font;
struct Texture;

struct FontTextureRebuildCallback : rt::TypedDelegate<void()>
{
};

struct Font : Object
{
    FontTextureRebuildCallback* m_FontTextureRebuildCallback;

    static inline EngineActionOf<Font*>* textureRebuilt = nullptr;

    // The font's material (a script class of the renderer family; not reflected from here).
    Material* get_material();
    bool HasCharacter(char16_t c);
    bool get_dynamic();
    int32_t get_fontSize();

    static void add_textureRebuilt(EngineActionOf<Font*>* handler);
    static void remove_textureRebuilt(EngineActionOf<Font*>* handler);
    // Called by the font system on the main thread after a dynamic font's texture was rebuilt.
    static void InvokeTextureRebuilt_Internal(Font* font);
};

// Passed to the native generator field by field: the record holds a reference.
struct TextGenerationSettings
{
    Font* font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    FontStyle fontStyle;
    TextAnchor textAnchor;
    bool generatorFlagB;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    bool updateBounds;
    VerticalWrapMode verticalOverflow;
    HorizontalWrapMode horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generatorFlagA;

    bool Equals(TextGenerationSettings other);

private:
    static bool CompareColors(Color a, Color b);
    static bool CompareVector2(Vector2 a, Vector2 b);
};

struct TextGenerator : rt::Object
{
    static constexpr int32_t kDefaultCapacity = 50;

    void* m_Ptr;
    rt::String* m_LastString;
    TextGenerationSettings m_LastSettings;
    bool m_HasGenerated;
    bool m_LastValid;
    rt::List<UIVertex>* m_Verts;
    rt::List<UICharInfo>* m_Characters;
    rt::List<UILineInfo>* m_Lines;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;

    void Ctor() { Ctor(kDefaultCapacity); }
    void Ctor(int32_t initialCapacity);
    void Finalize();
    void Dispose();

    void Invalidate() { m_HasGenerated = false; }
    bool Populate(rt::String* text, TextGenerationSettings settings);
    float GetPreferredWidth(rt::String* text, TextGenerationSettings settings);
    float GetPreferredHeight(rt::String* text, TextGenerationSettings settings);

    Rect get_rectExtents();
    rt::List<UIVertex>* get_verts();
    rt::List<UICharInfo>* get_characters();
    rt::List<UILineInfo>* get_lines();
    void GetVertices(rt::List<UIVertex>* vertices);
    void GetCharacters(rt::List<UICharInfo>* characters);
    void GetLines(rt::List<UILineInfo>* lines);
    int32_t get_vertexCount();
    int32_t get_characterCount();
    int32_t get_lineCount();
    int32_t get_characterCountVisible();

    // Script-private helpers of Populate.
    TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);
    bool PopulateAlways(rt::String* text, TextGenerationSettings settings);
};

struct TextMesh : Component
{
    rt::String* get_text();
    void set_text(rt::String* value);
    Font* get_font();
    void set_font(Font* value);
    void set_offsetZ(float value);
    void set_alignment(TextAlignment value);
    void set_anchor(TextAnchor value);
    float get_characterSize();
    void set_characterSize(float value);
    float get_lineSpacing();
    void set_lineSpacing(float value);
    Color get_color();
    void set_color(Color value);
};

// The screen-space GUI text of an object: its text, its offset in pixels, alignment and anchor.
struct GUIElement : Behaviour
{
};

struct GUIText : GUIElement
{
    void set_text(rt::String* value);
    void set_pixelOffset(Vector2 value);
    void set_alignment(TextAlignment value);
    void set_anchor(TextAnchor value);
};

// A screen-space texture over the camera's image.
struct GUITexture : GUIElement
{
    Texture* get_texture();
    void set_texture(Texture* value);
};

// A camera's GUI layer: the element under a screen position (null when none).
struct GUILayer : Behaviour
{
    GUIElement* HitTest(Vector3 screenPosition);
};

void RegisterTextClasses(rt::Image* image);
} // namespace TorvoEngine
