/*
 * Connects script fonts, text generation, GUI text and text meshes to native engine calls, and
 * registers those classes with the script runtime. Most members forward to one internal call; the
 * logic worth study is in TextGenerator. Populate compares a request with the last one and either
 * returns the stored result or hands over to PopulateAlways, which cleans the settings, runs the
 * native generator and marks the three lists stale. The list getters refill on first use, so
 * lists, counts and extents all describe whichever Populate or GetPreferred call generated last.
 */
#include "engine/scripting/api/text/Text.h"

#include <algorithm>
#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "platform/runtime/ClassBuilder.h"
#include "engine/scripting/api/core/EventField.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

namespace
{

// Appends the font's name to a warning, giving for example "Best fit is only supported for dynamic
// fonts. Font: 'Title'.". The font is dereferenced without a check, so callers test it first, as
// ValidatedSettings does. The temporary std::string lives until the whole return expression ends,
// which keeps the c_str pointer valid during StringNew.
rt::String* FontWarning(const char* text, Font* font)
{
    return rt::StringNew((std::string(text) + " Font: '" + rt::StringToUtf8(font->get_name()) + "'.").c_str());
}
} // namespace

// --- Font ----------------------------------------------------------------------------------------------

Material* Font::get_material()
{
    return Call<Id::Font_get_material>(this);
}
// Takes one UTF-16 code unit, so a character outside the basic plane, which needs a surrogate
// pair, cannot be asked about in a single call.
bool Font::HasCharacter(char16_t c)
{
    return Call<Id::Font_HasCharacter>(this, static_cast<uint16_t>(c));
}
bool Font::get_dynamic()
{
    return Call<Id::Font_get_dynamic>(this);
}
int32_t Font::get_fontSize()
{
    return Call<Id::Font_get_fontSize>(this);
}
// The event is static: a handler hears about rebuilds of every font and has to compare the font it
// is given. It also stays referenced by the static field until remove_textureRebuilt is called.
void Font::add_textureRebuilt(EngineActionOf<Font*>* handler)
{
    UpdateEvent(textureRebuilt, handler, true);
}
void Font::remove_textureRebuilt(EngineActionOf<Font*>* handler)
{
    UpdateEvent(textureRebuilt, handler, false);
}
// Notifies in two stages: first the static event shared by all fonts, then the callback stored on
// this one font. An exception from a static handler leaves the method before the font's own
// callback is reached.
void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    if (EngineActionOf<Font*>* handler = textureRebuilt)
        handler->Invoke(font);
    // This check comes after the static event, so for a null font the static handlers still run,
    // with null as argument, before the exception is raised. It has to stay ahead of the field
    // read below.
    if (font == nullptr)
        rt::RaiseNullReferenceException();
    // The callback is read only now, so a static handler that replaces or clears it during the
    // event affects which one runs.
    if (FontTextureRebuildCallback* callback = font->m_FontTextureRebuildCallback)
        callback->Invoke();
}

// --- TextGenerationSettings ----------------------------------------------------------------------------

bool TextGenerationSettings::CompareColors(Color a, Color b)
{
    // Channels are compared with tolerance and alpha counts like the rest, so rounding noise in a
    // colour does not force a new generation, while a real fade does.
    return Mathf::Approximately(a.r, b.r) && Mathf::Approximately(a.g, b.g) && Mathf::Approximately(a.b, b.b) &&
           Mathf::Approximately(a.a, b.a);
}
bool TextGenerationSettings::CompareVector2(Vector2 a, Vector2 b)
{
    return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y);
}

// generatorFlagA takes no part: settings that differ only there reuse the previous generation.
bool TextGenerationSettings::Equals(TextGenerationSettings other)
{
    // Floats are compared approximately; integers, flags and enums exactly. A new field that
    // changes the layout must be added to this chain, otherwise Populate would keep returning the
    // old result when only that field changes.
    return CompareColors(color, other.color) && fontSize == other.fontSize &&
           Mathf::Approximately(scaleFactor, other.scaleFactor) && fontStyle == other.fontStyle &&
           Mathf::Approximately(lineSpacing, other.lineSpacing) && richText == other.richText &&
           textAnchor == other.textAnchor && generatorFlagB == other.generatorFlagB &&
           resizeTextForBestFit == other.resizeTextForBestFit && resizeTextMinSize == other.resizeTextMinSize &&
           resizeTextMaxSize == other.resizeTextMaxSize && updateBounds == other.updateBounds &&
           horizontalOverflow == other.horizontalOverflow && verticalOverflow == other.verticalOverflow &&
           CompareVector2(generationExtents, other.generationExtents) && CompareVector2(pivot, other.pivot) &&
           TorvoEngine::Object::CompareObjects(font, other.font);
}

// --- TextGenerator ---------------------------------------------------------------------------------------

void TextGenerator::Ctor(int32_t initialCapacity)
{
    // Four vertices for each character plus one spare quad, which leaves room for the closing four
    // vertices. With the default capacity of 50 that is 51 * 4 = 204 vertices and 51 character
    // records.
    m_Verts = rt::NewObject<rt::List<UIVertex>>((initialCapacity + 1) * 4);
    m_Characters = rt::NewObject<rt::List<UICharInfo>>(initialCapacity + 1);
    // The line list does not scale with initialCapacity; it gets the same starting size for every
    // generator.
    m_Lines = rt::NewObject<rt::List<UILineInfo>>(20);
    Call<Id::TextGenerator_Init>(this);
}

// Releases the native side only. The script-side lists, the last string and the cache flags keep
// their values, so they say nothing about whether the generator has been disposed.
void TextGenerator::Dispose()
{
    Call<Id::TextGenerator_Dispose_cpp>(this);
}

// Runs on the finalizer thread: frees the native generator only. The base finalizer runs after this one
// also when dispose raised.
void TextGenerator::Finalize()
{
    try
    {
        // Goes through the IDisposable interface, which RegisterTextClasses declares for this
        // class, so explicit disposal and finalization share one release path.
        reinterpret_cast<rt::IDisposable*>(this)->Dispose();
    }
    catch (...)
    {
    }
}

// Strips the options that need a dynamic font. The settings arrive by value, so the edits touch a
// local copy and the caller's record stays as it was.
TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings settings)
{
    // A usable dynamic font supports everything, so its settings pass unchanged. The font test
    // comes first so that get_dynamic is not called on a font that fails it.
    if (TorvoEngine::Object::op_Implicit(settings.font) && settings.font->get_dynamic())
        return settings;
    // A font that fails the test also gets here: the overrides are still reset, but no warning is
    // logged because there is no font to name. A static font with fontSize 24, for example, logs
    // one warning and continues with size 0 and Normal style.
    if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
    {
        if (TorvoEngine::Object::op_Implicit(settings.font))
            Debug::LogWarning(FontWarning("Font size and style overrides are only supported for dynamic fonts.",
                                          settings.font),
                              settings.font);
        settings.fontSize = 0;
        settings.fontStyle = FontStyle::Normal;
    }
    // Checked apart from size and style, so a static font that uses both kinds of override logs
    // two warnings. The minimum and maximum sizes stay in the record; only the switch is turned
    // off.
    if (settings.resizeTextForBestFit)
    {
        if (TorvoEngine::Object::op_Implicit(settings.font))
            Debug::LogWarning(FontWarning("Best fit is only supported for dynamic fonts.", settings.font),
                              settings.font);
        settings.resizeTextForBestFit = false;
    }
    return settings;
}

// Generates without looking at the cache. The request is recorded and all three list flags are
// cleared before the native call, so the next get_verts, get_characters or get_lines fetches fresh
// data.
bool TextGenerator::PopulateAlways(rt::String* text, TextGenerationSettings settings)
{
    m_LastString = text;
    m_HasGenerated = true;
    m_CachedVerts = false;
    m_CachedCharacters = false;
    m_CachedLines = false;
    // Stores the settings as requested, not as validated. Populate compares against the caller's
    // record, so storing the cleaned one would make each repeat with a static font and a size
    // override miss the cache, regenerate and log the warning again.
    m_LastSettings = settings;
    TextGenerationSettings s = ValidatedSettings(settings);
    // The arguments are positional and many neighbours share a type, so a swap would still
    // compile. Note that vertical overflow goes before horizontal. Colour travels by address,
    // extents and pivot as separate floats, enums as int32_t.
    m_LastValid = Call<Id::TextGenerator_INTERNAL_CALL_Populate_Internal_cpp>(
        this, text, s.font, &s.color, s.fontSize, s.scaleFactor, s.lineSpacing, static_cast<int32_t>(s.fontStyle),
        s.richText, s.resizeTextForBestFit, s.resizeTextMinSize, s.resizeTextMaxSize,
        static_cast<int32_t>(s.verticalOverflow), static_cast<int32_t>(s.horizontalOverflow), s.updateBounds,
        static_cast<int32_t>(s.textAnchor), s.generationExtents.x, s.generationExtents.y, s.pivot.x, s.pivot.y,
        s.generatorFlagA, s.generatorFlagB);
    return m_LastValid;
}

// Returns whether the generation was valid. A false result is cached like a true one, so repeating
// a failed request does not retry it.
bool TextGenerator::Populate(rt::String* text, TextGenerationSettings settings)
{
    // m_HasGenerated is tested first because the last string and settings mean nothing before the
    // first generation. Only text and settings are compared: a change outside them, such as a
    // rebuilt font texture, goes unnoticed unless Invalidate is called first.
    if (m_HasGenerated && rt::StringEquals(text, m_LastString) && m_LastSettings.Equals(settings))
        return m_LastValid;
    return PopulateAlways(text, settings);
}

// Measures by really generating with wrapping and truncation off, so the width is that of the
// unwrapped text. This replaces the generator's current result: vertices read afterwards belong to
// the measurement until Populate runs again with the display settings.
float TextGenerator::GetPreferredWidth(rt::String* text, TextGenerationSettings settings)
{
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.updateBounds = true;
    // The returned validity is ignored; the extents are read whatever the outcome. A repeated
    // measurement of the same text and settings hits the cache.
    Populate(text, settings);
    return get_rectExtents().width;
}

// Unlike GetPreferredWidth, this keeps the caller's horizontal mode. With Wrap, the height
// therefore depends on generationExtents.x, so the intended width must be set before calling.
float TextGenerator::GetPreferredHeight(rt::String* text, TextGenerationSettings settings)
{
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.updateBounds = true;
    Populate(text, settings);
    return get_rectExtents().height;
}

Rect TextGenerator::get_rectExtents()
{
    // The native call writes the rectangle through the pointer. The value is fetched on each call
    // and not cached on the script side.
    Rect value{};
    Call<Id::TextGenerator_INTERNAL_get_rectExtents>(this, &value);
    return value;
}

// Copies the vertices out of the native generator on the first read after a generation. Later
// reads return the same list object, which the next refill reuses, so a caller that needs to keep
// the data must copy it.
rt::List<UIVertex>* TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        // Set after the copy, so if the call raises, the flag stays false and the next read tries
        // again.
        m_CachedVerts = true;
    }
    return m_Verts;
}
// Each list has its own flag, so asking for characters does not pay for copying vertices or lines.
rt::List<UICharInfo>* TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}
// Invalidate clears only m_HasGenerated, so this and the other list getters can go on returning
// the earlier data until the next Populate.
rt::List<UILineInfo>* TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}
// Fills a list the caller owns and bypasses the cache: no flag is read or set, and each call
// copies again.
void TextGenerator::GetVertices(rt::List<UIVertex>* vertices)
{
    Call<Id::TextGenerator_GetVerticesInternal>(this, vertices);
}
void TextGenerator::GetCharacters(rt::List<UICharInfo>* characters)
{
    Call<Id::TextGenerator_GetCharactersInternal>(this, characters);
}
void TextGenerator::GetLines(rt::List<UILineInfo>* lines)
{
    Call<Id::TextGenerator_GetLinesInternal>(this, lines);
}
// The three counts come straight from the native generator, so reading them does not fill the
// cached lists.
int32_t TextGenerator::get_vertexCount()
{
    return Call<Id::TextGenerator_get_vertexCount>(this);
}
int32_t TextGenerator::get_characterCount()
{
    return Call<Id::TextGenerator_get_characterCount>(this);
}
int32_t TextGenerator::get_lineCount()
{
    return Call<Id::TextGenerator_get_lineCount>(this);
}

// The characters that have a quad: the generator's last four vertices close the text, so
// (vertexCount - 4) / 4, never more than the string has.
int32_t TextGenerator::get_characterCountVisible()
{
    // Covers both a generator that has not been populated yet and empty text, and keeps the Length
    // call below away from null.
    if (m_LastString == nullptr || m_LastString->Length() == 0)
        return 0;
    // For a five-character string with 24 vertices, (24 - 4) / 4 = 5. If truncation leaves 16
    // vertices, the result is 3. With no vertices the division gives -1, which max raises to 0.
    return std::min(m_LastString->Length(), std::max(0, (get_vertexCount() - 4) / 4));
}

// --- GUIText ---------------------------------------------------------------------------------------------
void GUIText::set_text(rt::String* value)
{
    Call<Id::GUIText_set_text>(this, value);
}
void GUIText::set_pixelOffset(Vector2 value)
{
    // The call takes the vector by address; value is this method's own copy, so the pointer is
    // good only for the duration of the call.
    Call<Id::GUIText_INTERNAL_CALL_Internal_SetPixelOffset>(this, &value);
}
void GUIText::set_alignment(TextAlignment value)
{
    Call<Id::GUIText_set_alignment>(this, static_cast<int32_t>(value));
}
void GUIText::set_anchor(TextAnchor value)
{
    Call<Id::GUIText_set_anchor>(this, static_cast<int32_t>(value));
}

// --- GUITexture and GUILayer --------------------------------------------------------------------------
Texture* GUITexture::get_texture()
{
    return Call<Id::GUITexture_get_texture>(this);
}
void GUITexture::set_texture(Texture* value)
{
    Call<Id::GUITexture_set_texture>(this, value);
}
// The position is passed by address and the found element comes back as a reference, not as a new
// object.
GUIElement* GUILayer::HitTest(Vector3 screenPosition)
{
    return Call<Id::GUILayer_INTERNAL_CALL_HitTest>(this, &screenPosition);
}

// --- TextMesh --------------------------------------------------------------------------------------------

rt::String* TextMesh::get_text()
{
    return Call<Id::TextMesh_get_text>(this);
}
void TextMesh::set_text(rt::String* value)
{
    Call<Id::TextMesh_set_text>(this, value);
}
Font* TextMesh::get_font()
{
    return Call<Id::TextMesh_get_font>(this);
}
void TextMesh::set_font(Font* value)
{
    Call<Id::TextMesh_set_font>(this, value);
}
void TextMesh::set_offsetZ(float value)
{
    Call<Id::TextMesh_set_offsetZ>(this, value);
}
// Enums cross the native boundary as int32_t, so the numbers given to TextAlignment and TextAnchor
// in the header are part of the contract with the engine and must not be renumbered.
void TextMesh::set_alignment(TextAlignment value)
{
    Call<Id::TextMesh_set_alignment>(this, static_cast<int32_t>(value));
}
void TextMesh::set_anchor(TextAnchor value)
{
    Call<Id::TextMesh_set_anchor>(this, static_cast<int32_t>(value));
}
float TextMesh::get_characterSize()
{
    return Call<Id::TextMesh_get_characterSize>(this);
}
void TextMesh::set_characterSize(float value)
{
    Call<Id::TextMesh_set_characterSize>(this, value);
}
float TextMesh::get_lineSpacing()
{
    return Call<Id::TextMesh_get_lineSpacing>(this);
}
void TextMesh::set_lineSpacing(float value)
{
    Call<Id::TextMesh_set_lineSpacing>(this, value);
}
Color TextMesh::get_color()
{
    // Colours are read through an output pointer and written through an input pointer, unlike the
    // plain float properties above, which pass by value.
    Color value{};
    Call<Id::TextMesh_INTERNAL_get_color>(this, &value);
    return value;
}
void TextMesh::set_color(Color value)
{
    Call<Id::TextMesh_INTERNAL_set_color>(this, &value);
}

// --- registration ----------------------------------------------------------------------------------------

void RegisterTextClasses(rt::Image* image)
{
    using namespace rt;
    // Declares each type to the script runtime under the names scripts look up. A rename in C++
    // that goes through the field and method macros also changes the script-visible name.
    const char* ns = "TorvoEngine";
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t P = MethodAttr::Private;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    // Enum names are spelled out by hand here, so a new enumerator in the header needs its own
    // line to be visible to scripts.
    ClassBuilder<FontStyle>(image, ns, "FontStyle")
        .value("Normal", FontStyle::Normal)
        .value("Bold", FontStyle::Bold)
        .value("Italic", FontStyle::Italic)
        .value("BoldAndItalic", FontStyle::BoldAndItalic);
    ClassBuilder<TextAnchor>(image, ns, "TextAnchor")
        .value("UpperLeft", TextAnchor::UpperLeft)
        .value("UpperCenter", TextAnchor::UpperCenter)
        .value("UpperRight", TextAnchor::UpperRight)
        .value("MiddleLeft", TextAnchor::MiddleLeft)
        .value("MiddleCenter", TextAnchor::MiddleCenter)
        .value("MiddleRight", TextAnchor::MiddleRight)
        .value("LowerLeft", TextAnchor::LowerLeft)
        .value("LowerCenter", TextAnchor::LowerCenter)
        .value("LowerRight", TextAnchor::LowerRight);
    ClassBuilder<TextAlignment>(image, ns, "TextAlignment")
        .value("Left", TextAlignment::Left)
        .value("Center", TextAlignment::Center)
        .value("Right", TextAlignment::Right);
    ClassBuilder<HorizontalWrapMode>(image, ns, "HorizontalWrapMode")
        .value("Wrap", HorizontalWrapMode::Wrap)
        .value("Overflow", HorizontalWrapMode::Overflow);
    ClassBuilder<VerticalWrapMode>(image, ns, "VerticalWrapMode")
        .value("Truncate", VerticalWrapMode::Truncate)
        .value("Overflow", VerticalWrapMode::Overflow);

    ClassBuilder<UIVertex>(image, ns, "UIVertex")
        .TORVO_RT_FIELD(UIVertex, position)
        .TORVO_RT_FIELD(UIVertex, normal)
        .TORVO_RT_FIELD(UIVertex, color)
        .TORVO_RT_FIELD(UIVertex, uv0)
        .TORVO_RT_FIELD(UIVertex, uv1)
        .TORVO_RT_FIELD(UIVertex, tangent);
    ClassBuilder<UICharInfo>(image, ns, "UICharInfo")
        .TORVO_RT_FIELD(UICharInfo, cursorPos)
        .TORVO_RT_FIELD(UICharInfo, charWidth);
    ClassBuilder<UILineInfo>(image, ns, "UILineInfo")
        .TORVO_RT_FIELD(UILineInfo, startCharIdx)
        .TORVO_RT_FIELD(UILineInfo, height)
        .TORVO_RT_FIELD(UILineInfo, topY);

    // The event field itself is private; scripts reach it through the static add and remove
    // methods. InvokeTextureRebuilt_Internal is private static, which keeps it out of the public
    // script API.
    ClassBuilder<Font, Object>(image, ns, "Font", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(Font, m_FontTextureRebuildCallback, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(Font, textureRebuilt, FieldAttr::Private)
        .TORVO_RT_METHOD(Font, HasCharacter)
        .TORVO_RT_METHOD(Font, get_dynamic)
        .TORVO_RT_METHOD(Font, get_fontSize)
        .TORVO_RT_METHOD(Font, add_textureRebuilt, S)
        .TORVO_RT_METHOD(Font, remove_textureRebuilt, S)
        .TORVO_RT_METHOD(Font, InvokeTextureRebuilt_Internal, PS);
    {
        ClassBuilder<FontTextureRebuildCallback, MulticastDelegate> b(image, ns, "FontTextureRebuildCallback",
                                                                      TypeAttr::Public | TypeAttr::Sealed);
        // The delegate is nested in Font, so scripts see it as a member type of Font and not as a
        // type of the namespace.
        b.delegateClass().nestedIn<Font>().TORVO_RT_METHOD(FontTextureRebuildCallback, Invoke,
            MethodAttr::Public | MethodAttr::Virtual);
    }

    using G = TextGenerationSettings;
    // Only Equals is exposed; the two compare helpers stay on the C++ side. generatorFlagA is
    // registered although Equals ignores it, because it is still passed to the native generator.
    ClassBuilder<G>(image, ns, "TextGenerationSettings")
        .TORVO_RT_FIELD(G, font)
        .TORVO_RT_FIELD(G, color)
        .TORVO_RT_FIELD(G, fontSize)
        .TORVO_RT_FIELD(G, lineSpacing)
        .TORVO_RT_FIELD(G, richText)
        .TORVO_RT_FIELD(G, scaleFactor)
        .TORVO_RT_FIELD(G, fontStyle)
        .TORVO_RT_FIELD(G, textAnchor)
        .TORVO_RT_FIELD(G, generatorFlagB)
        .TORVO_RT_FIELD(G, resizeTextForBestFit)
        .TORVO_RT_FIELD(G, resizeTextMinSize)
        .TORVO_RT_FIELD(G, resizeTextMaxSize)
        .TORVO_RT_FIELD(G, updateBounds)
        .TORVO_RT_FIELD(G, verticalOverflow)
        .TORVO_RT_FIELD(G, horizontalOverflow)
        .TORVO_RT_FIELD(G, generationExtents)
        .TORVO_RT_FIELD(G, pivot)
        .TORVO_RT_FIELD(G, generatorFlagA)
        .TORVO_RT_METHOD(G, Equals);

    using T = TextGenerator;
    // The casts pick one overload each, since the address of the overloaded Ctor is ambiguous by
    // itself. The version without arguments forwards with kDefaultCapacity. ValidatedSettings and
    // PopulateAlways are public in C++ but private to scripts.
    ClassBuilder<T>(image, ns, "TextGenerator", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(T, m_Ptr, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_LastString, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_LastSettings, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_HasGenerated, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_LastValid, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_Verts, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_Characters, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_Lines, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_CachedVerts, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_CachedCharacters, FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_CachedLines, FieldAttr::Private)
        .constructor<static_cast<void (T::*)()>(&T::Ctor)>()
        .constructor<static_cast<void (T::*)(int32_t)>(&T::Ctor)>()
        .implements<IDisposable>()
        .finalizer<&T::Finalize>()
        .TORVO_RT_METHOD(T, Dispose, MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final)
        .TORVO_RT_METHOD(T, Invalidate)
        .TORVO_RT_METHOD(T, Populate)
        .TORVO_RT_METHOD(T, GetPreferredWidth)
        .TORVO_RT_METHOD(T, GetPreferredHeight)
        .TORVO_RT_METHOD(T, get_rectExtents)
        .TORVO_RT_METHOD(T, get_verts)
        .TORVO_RT_METHOD(T, get_characters)
        .TORVO_RT_METHOD(T, get_lines)
        .TORVO_RT_METHOD(T, GetVertices)
        .TORVO_RT_METHOD(T, GetCharacters)
        .TORVO_RT_METHOD(T, GetLines)
        .TORVO_RT_METHOD(T, get_vertexCount)
        .TORVO_RT_METHOD(T, get_characterCount)
        .TORVO_RT_METHOD(T, get_lineCount)
        .TORVO_RT_METHOD(T, get_characterCountVisible)
        .TORVO_RT_METHOD(T, ValidatedSettings, P)
        .TORVO_RT_METHOD(T, PopulateAlways, P);

    // The common base of GUIText and GUITexture and the return type of HitTest. It is the one
    // class in this group that is not sealed.
    ClassBuilder<GUIElement, Behaviour>(image, ns, "GUIElement", TypeAttr::Public);
    ClassBuilder<GUIText, GUIElement>(image, ns, "GUIText", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(GUIText, set_text)
        .TORVO_RT_METHOD(GUIText, set_pixelOffset)
        .TORVO_RT_METHOD(GUIText, set_alignment)
        .TORVO_RT_METHOD(GUIText, set_anchor);
    ClassBuilder<GUITexture, GUIElement>(image, ns, "GUITexture", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(GUITexture, get_texture)
        .TORVO_RT_METHOD(GUITexture, set_texture);
    ClassBuilder<GUILayer, Behaviour>(image, ns, "GUILayer", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(GUILayer, HitTest);

    using M = TextMesh;
    // Only the accessors listed here exist for scripts: offsetZ, alignment and anchor can be set
    // but have no getter.
    ClassBuilder<M, Component>(image, ns, "TextMesh", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(M, get_text)
        .TORVO_RT_METHOD(M, set_text)
        .TORVO_RT_METHOD(M, get_font)
        .TORVO_RT_METHOD(M, set_font)
        .TORVO_RT_METHOD(M, set_offsetZ)
        .TORVO_RT_METHOD(M, set_alignment)
        .TORVO_RT_METHOD(M, set_anchor)
        .TORVO_RT_METHOD(M, get_characterSize)
        .TORVO_RT_METHOD(M, set_characterSize)
        .TORVO_RT_METHOD(M, get_lineSpacing)
        .TORVO_RT_METHOD(M, set_lineSpacing)
        .TORVO_RT_METHOD(M, get_color)
        .TORVO_RT_METHOD(M, set_color);
}
} // namespace TorvoEngine
