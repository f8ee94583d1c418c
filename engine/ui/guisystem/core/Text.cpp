/*
 * Lays out a string with a font and turns the result into quads, and reports the preferred sizes
 * to the layout system. Settings live in a FontSettings object; the setters compare, store and
 * mark what has to be rebuilt. Two generators are kept apart, one for the drawn mesh and one for
 * measuring, so that measuring does not disturb the drawn layout. A static tracker maps each font
 * to the texts using it and, when a font's texture is rebuilt, tells them to refresh, since their
 * glyph coordinates are then stale. Text therefore has to be tracked while enabled and untracked
 * before its font changes.
 */
#include "engine/ui/guisystem/core/Text.h"

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/layout/LayoutInterfaces.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// The lower bound is tested first, so it wins if lo is greater than hi.
int32_t ClampInt(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

bool IsNullOrEmpty(rt::String* s)
{
    return rt::StringLength(s) == 0;
}
} // namespace

// --- FontSettings ---------------------------------------------------------------------------------------

FontSettings* FontSettings::DefaultSettings()
{
    // Fields not set here, such as the font, keep the values a new object starts with.
    auto* s = rt::NewObject<FontSettings>();
    s->m_FontSize = 14;
    s->m_BestFitMinSize = 10;
    s->m_BestFitMaxSize = 40;
    s->m_RichText = true;
    s->m_LineSpacing = 1.0f;
    return s;
}

void FontSettings::OnAfterDeserialize()
{
    // The font size is clamped first because it bounds the other two, which keeps min <= size <=
    // max. With size 14, a stored minimum of 20 becomes 14 and a stored maximum of 10 becomes 14.
    m_FontSize = ClampInt(m_FontSize, 0, kMaxFontSize);
    m_BestFitMinSize = ClampInt(m_BestFitMinSize, 0, m_FontSize);
    m_BestFitMaxSize = ClampInt(m_BestFitMaxSize, m_FontSize, kMaxFontSize);
}

// --- FontTextureTracker ---------------------------------------------------------------------------------

rt::Dictionary<TE::Font*, rt::List<Text*>*>* FontTextureTracker::Tracked()
{
    if (tracked == nullptr)
        tracked = rt::NewObject<rt::Dictionary<TE::Font*, rt::List<Text*>*>>();
    return tracked;
}

// Gives null for a font without tracked texts; a list is created only by TrackText.
rt::List<Text*>* FontTextureTracker::ListOf(TE::Font* font)
{
    rt::List<Text*>* list = nullptr;
    Tracked()->TryGetValue(font, &list);
    return list;
}

TE::EngineActionOf<TE::Font*>* FontTextureTracker::Handler()
{
    // The delegate is created once and kept, so that the same one is passed when subscribing and
    // when unsubscribing.
    if (s_Handler == nullptr)
        s_Handler = rt::NewDelegate<TE::EngineActionOf<TE::Font*>, &FontTextureTracker::RebuildForFont>();
    return s_Handler;
}

// Safe to call repeatedly for one text, as the list holds it at most once. A text without a live
// font is not tracked.
void FontTextureTracker::TrackText(Text* text)
{
    TE::Font* font = text->get_font();
    if (!IsLive(font))
        return;
    rt::List<Text*>* list = ListOf(font);
    if (list == nullptr)
    {
        // The first font to be tracked subscribes to the engine's rebuild event; UntrackText drops
        // that subscription when the last font goes. Testing the count before adding ensures a
        // single subscription.
        if (Tracked()->get_Count() == 0)
            TE::Font::add_textureRebuilt(Handler());
        list = rt::NewObject<rt::List<Text*>>();
        Tracked()->Add(font, list);
    }
    if (!list->Contains(text))
        list->Add(text);
}

void FontTextureTracker::UntrackText(Text* text)
{
    // The list is found through the text's current font, so this must run while the text still has
    // the font it was tracked under.
    TE::Font* font = text->get_font();
    if (!IsLive(font))
        return;
    rt::List<Text*>* list = ListOf(font);
    if (list == nullptr)
        return;
    list->Remove(text);
    if (list->get_Count() != 0)
        return;
    // Empty lists are removed, so the dictionary's count is the number of fonts in use and can
    // decide when to unsubscribe.
    Tracked()->Remove(font);
    if (Tracked()->get_Count() == 0)
        TE::Font::remove_textureRebuilt(Handler());
}

void FontTextureTracker::RebuildForFont(TE::Font* font)
{
    rt::List<Text*>* list = ListOf(font);
    if (list == nullptr)
        return;
    // A text may untrack itself while it is told; the count is read again each step.
    for (int32_t i = 0; i < list->get_Count(); ++i)
        list->get_Item(i)->FontTextureChanged();
}

// --- Text: settings -------------------------------------------------------------------------------------

void Text::Ctor()
{
    // The settings object must exist before any property is used, because the setters dereference
    // it without a test.
    m_FontData = FontSettings::DefaultSettings();
    m_Text = rt::StringEmpty();
    MaskAwareGraphic::Ctor();
    set_UsesDirectMeshFill(false);
}

void Text::MarkGeometryAndLayout()
{
    MarkGeometryChanged();
    MarkLayoutChanged();
}

void Text::set_font(TE::Font* value)
{
    if (TE::Object::op_Equality(m_FontData->m_Font, value))
        return;
    // The order matters: untracking looks up the old font and tracking the new one. With the
    // assignment first, the text would stay in the old font's list.
    FontTextureTracker::UntrackText(this);
    m_FontData->m_Font = value;
    FontTextureTracker::TrackText(this);
    // A new font brings its own material and texture as well as other glyph sizes, so everything
    // is marked.
    MarkAllChanged();
}

// Defines a setter that ignores an unchanged value and otherwise stores it and calls the given
// mark method. Marks is chosen per setting: most can alter the preferred size and so mark geometry
// and layout, while alignByGeometry marks geometry only. Values are stored as given; the clamping
// in OnAfterDeserialize does not apply here.
#define TORVO_TEXT_SETTING(Name, Field, Type, Marks)                                                           \
    void Text::set_##Name(Type value)                                                                          \
    {                                                                                                          \
        if (m_FontData->Field == value)                                                                        \
            return;                                                                                            \
        m_FontData->Field = value;                                                                             \
        Marks();                                                                                               \
    }
TORVO_TEXT_SETTING(richText, m_RichText, bool, MarkGeometryAndLayout)
TORVO_TEXT_SETTING(bestFit, m_BestFit, bool, MarkGeometryAndLayout)
TORVO_TEXT_SETTING(bestFitMinSize, m_BestFitMinSize, int32_t, MarkGeometryAndLayout)
TORVO_TEXT_SETTING(bestFitMaxSize, m_BestFitMaxSize, int32_t, MarkGeometryAndLayout)
TORVO_TEXT_SETTING(alignment, m_Alignment, TE::TextAnchor, MarkGeometryAndLayout)
TORVO_TEXT_SETTING(alignByGeometry, m_AlignByGeometry, bool, MarkGeometryChanged)
TORVO_TEXT_SETTING(fontSize, m_FontSize, int32_t, MarkGeometryAndLayout)
TORVO_TEXT_SETTING(horizontalOverflow, m_HorizontalOverflow, TE::HorizontalWrapMode, MarkGeometryAndLayout)
TORVO_TEXT_SETTING(verticalOverflow, m_VerticalOverflow, TE::VerticalWrapMode, MarkGeometryAndLayout)
TORVO_TEXT_SETTING(lineSpacing, m_LineSpacing, float, MarkGeometryAndLayout)
TORVO_TEXT_SETTING(fontStyle, m_FontStyle, TE::FontStyle, MarkGeometryAndLayout)
#undef TORVO_TEXT_SETTING

rt::String* Text::get_text()
{
    // Dispatches through the runtime's virtual slot, so a subclass that overrides the text
    // property is honoured. TextBody and SetTextBody are the implementations registered for those
    // slots.
    return rt::Virtual<&Text::TextBody>(this);
}

void Text::set_text(rt::String* value)
{
    rt::Virtual<&Text::SetTextBody>(this, value);
}

void Text::SetTextBody(rt::String* value)
{
    // Null and empty are treated alike and stored as the empty string, so setting null on an
    // already empty text changes nothing.
    if (IsNullOrEmpty(value))
    {
        if (IsNullOrEmpty(m_Text))
            return;
        m_Text = rt::StringEmpty();
        MarkGeometryChanged();
        return;
    }
    // Compares contents and not references, so an equal string built anew each frame causes no
    // rebuild.
    if (rt::StringEquals(m_Text, value))
        return;
    m_Text = value;
    MarkGeometryAndLayout();
}

TE::TextGenerator* Text::get_renderGenerator()
{
    if (m_RenderGenerator == nullptr)
    {
        // The current length is passed as the initial capacity; longer text can still be set
        // later.
        const int32_t length = rt::StringLength(m_Text);
        m_RenderGenerator = length != 0 ? rt::NewObject<TE::TextGenerator>(length)
                                        : rt::NewObject<TE::TextGenerator>();
    }
    return m_RenderGenerator;
}

TE::TextGenerator* Text::get_layoutGenerator()
{
    if (m_LayoutGenerator == nullptr)
        m_LayoutGenerator = rt::NewObject<TE::TextGenerator>();
    return m_LayoutGenerator;
}

// Glyphs are drawn from the font's own texture, so that comes before the assigned material.
// DrawTextureBody is reached only when neither the font's texture nor an assigned material is
// available.
TE::Texture* Text::DrawTextureOverride()
{
    TE::Font* font = get_font();
    if (IsLive(font))
    {
        TE::Material* material = font->get_material();
        if (IsLive(material))
        {
            TE::Texture* main = material->get_mainTexture();
            if (IsLive(main))
                return main;
        }
    }
    if (IsLive(m_AssignedMaterial))
        return m_AssignedMaterial->get_mainTexture();
    return DrawTextureBody();
}

// The factor between generator pixels and local units: sizes and positions from the generator are
// divided by it. A dynamic font is rasterized at the canvas scale, so the scale factor is used.
float Text::get_pixelsPerUnit()
{
    TE::Canvas* canvas = get_OwnerCanvas();
    if (!IsLive(canvas))
        return 1.0f;
    TE::Font* font = get_font();
    if (!IsLive(font) || font->get_dynamic())
        return canvas->get_scaleFactor();
    const int32_t own = font->get_fontSize();
    const int32_t asked = m_FontData->m_FontSize;
    if (asked < 1 || own < 1)
        return 1.0f;
    // A font that is not dynamic has glyphs of one fixed size, so the ratio scales them: own size
    // 32 and asked size 16 give 2, and the generated quads shrink to half.
    return static_cast<float>(own) / static_cast<float>(asked);
}

// Gathers everything the generator needs for one layout. Extents are in local units;
// PreferredWidth passes zero, while drawing passes the whole rect.
TE::TextGenerationSettings Text::MakeGenerationSettings(TE::Vector2 extents)
{
    TE::TextGenerationSettings s{};
    TE::Font* font = get_font();
    // For a font that is not dynamic the three sizes stay 0, and the requested size takes effect
    // through get_pixelsPerUnit instead.
    if (IsLive(font) && font->get_dynamic())
    {
        s.fontSize = m_FontData->m_FontSize;
        s.resizeTextMinSize = m_FontData->m_BestFitMinSize;
        s.resizeTextMaxSize = m_FontData->m_BestFitMaxSize;
    }
    s.textAnchor = m_FontData->m_Alignment;
    s.generatorFlagB = m_FontData->m_AlignByGeometry;
    s.scaleFactor = get_pixelsPerUnit();
    s.color = get_TintColor();
    s.font = font;
    s.pivot = get_CachedRectTransform()->get_pivot();
    s.richText = m_FontData->m_RichText;
    s.lineSpacing = m_FontData->m_LineSpacing;
    s.fontStyle = m_FontData->m_FontStyle;
    s.resizeTextForBestFit = m_FontData->m_BestFit;
    s.updateBounds = false;
    s.horizontalOverflow = m_FontData->m_HorizontalOverflow;
    s.verticalOverflow = m_FontData->m_VerticalOverflow;
    s.generationExtents = extents;
    return s;
}

// Turns an anchor into a point in the unit square with y pointing up. Value 5 gives column 2 and
// row 1, hence (1, 0.5); a value outside 0 to 8 gives (0, 0).
TE::Vector2 Text::AnchorPivot(TE::TextAnchor anchor)
{
    const int32_t a = static_cast<int32_t>(anchor);
    if (a < 0 || a > 8)
        return TE::Vector2{0.0f, 0.0f};
    // The column is the value mod 3 (left, centre, right), the row the value div 3 (upper, middle, lower).
    return TE::Vector2{static_cast<float>(a % 3) * 0.5f, 1.0f - static_cast<float>(a / 3) * 0.5f};
}

void Text::FontTextureChanged()
{
    // The tracker's list can still hold a text that has been destroyed; it is dropped here at the
    // next rebuild.
    if (WasDestroyed())
    {
        FontTextureTracker::UntrackText(this);
        return;
    }
    // Populating may itself cause the font texture to be rebuilt and call back into this text. It
    // is already generating its mesh then, so the nested notice is ignored.
    if (m_FontRebuildMuted)
        return;
    // The cached layout holds old glyph coordinates. Unless it is invalidated, populating with the
    // same text and settings could reuse them.
    get_renderGenerator()->Invalidate();
    if (!IsOperational())
        return;
    // During a rebuild pass the mesh is applied at once, since it is needed in that very pass;
    // outside one, marking leaves the work to the next pass.
    if (CanvasRebuildRegistry::IsGraphicRebuilding() || CanvasRebuildRegistry::IsLayoutRebuilding())
        ApplyGeometry();
    else
        MarkAllChanged();
}

// --- Text: lifecycle and sizes --------------------------------------------------------------------------

void Text::OnEnableOverride()
{
    MaskAwareGraphic::OnEnableOverride();
    // The text was not tracked while disabled, so a font texture rebuild may have gone unnoticed
    // and the cached layout cannot be relied on.
    get_renderGenerator()->Invalidate();
    FontTextureTracker::TrackText(this);
}

void Text::OnDisableOverride()
{
    FontTextureTracker::UntrackText(this);
    MaskAwareGraphic::OnDisableOverride();
}

// Generators are disposed explicitly and then cleared. Either getter would create a new one if it
// were called afterwards.
void Text::OnDestroyOverride()
{
    if (m_RenderGenerator != nullptr)
        m_RenderGenerator->Dispose();
    if (m_LayoutGenerator != nullptr)
        m_LayoutGenerator->Dispose();
    m_RenderGenerator = nullptr;
    m_LayoutGenerator = nullptr;
}

void Text::ApplyGeometryOverride()
{
    // Without a live font there are no glyphs to generate, so the mesh is left as it is.
    if (IsLive(get_font()))
        ApplyGeometryBody();
}

void Text::Reset()
{
    // Goes through the setter so that the tracker moves the text to the built-in font.
    set_font(TE::Resources::GetBuiltinResource<TE::Font>(rt::StringNew(kDefaultFontResource)));
}

// Measures with zero extents, so the element's current width does not influence the result. The
// generator answers in its scaled pixels, and the division brings that back to local units: 120 at
// a factor of 2 is 60.
float Text::PreferredWidth()
{
    const TE::TextGenerationSettings settings = MakeGenerationSettings(TE::Vector2{0.0f, 0.0f});
    return get_layoutGenerator()->GetPreferredWidth(m_Text, settings) / get_pixelsPerUnit();
}

float Text::PreferredHeight()
{
    // Height depends on where lines wrap, so the current width is passed in; the width must be
    // settled before this value is meaningful.
    const TE::Rect rect = get_CachedRectTransform()->get_rect();
    const TE::TextGenerationSettings settings = MakeGenerationSettings(TE::Vector2{rect.width, 0.0f});
    return get_layoutGenerator()->GetPreferredHeight(m_Text, settings) / get_pixelsPerUnit();
}

// --- Text: geometry -------------------------------------------------------------------------------------

void Text::PopulateVerticesOverride(VertexHelper* vh)
{
    if (!IsLive(get_font()))
        return;
    // Stays set until the end so that a font texture rebuild triggered by Populate does not
    // re-enter through FontTextureChanged. An exit added between here and the reset must clear it
    // too, or the text would ignore all later rebuilds.
    m_FontRebuildMuted = true;
    TE::RectTransform* rectTransform = get_CachedRectTransform();
    const TE::Rect rect = rectTransform->get_rect();
    const TE::TextGenerationSettings settings = MakeGenerationSettings(TE::Vector2{rect.width, rect.height});
    TE::TextGenerator* generator = get_renderGenerator();
    generator->Populate(get_text(), settings);

    const TE::Vector2 pivot = AnchorPivot(m_FontData->m_Alignment);
    // The point of the rect that the alignment refers to, such as its centre for a centred text.
    // Snapping it to the pixel grid gives one offset for all vertices, which keeps the glyphs
    // sharp without changing their spacing.
    const TE::Vector2 reference{TE::Mathf::Lerp(rect.x, rect.x + rect.width, pivot.x),
                                TE::Mathf::Lerp(rect.y, rect.y + rect.height, pivot.y)};
    const TE::Vector2 snapped = SnapPointToPixels(reference);
    const TE::Vector2 offset{snapped.x - reference.x, snapped.y - reference.y};
    // Compares squared lengths, so offsets shorter than about 0.00001 units count as no shift.
    const bool shifted = offset.x * offset.x + offset.y * offset.y >= 9.9999994e-11f;

    rt::List<TE::UIVertex>* verts = generator->get_verts();
    const float unitsPerPixel = 1.0f / get_pixelsPerUnit();
    const int32_t count = verts->get_Count();
    // Cleared even when no quads follow, so an emptied text loses its old glyphs. Of 12 vertices,
    // (12 - 4) / 4 = 2 quads are drawn; with 4 or fewer nothing is.
    vh->Clear();
    // The generator closes every layout with one extra quad that is never drawn.
    if (count > 4)
        vh->AppendQuads(verts->m_items->Data(), (count - 4) / 4, unitsPerPixel, offset, shifted);
    m_FontRebuildMuted = false;
}

// --- registration ---------------------------------------------------------------------------------------

void RegisterTextClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t Stored = FieldAttr::Private;

    using F = FontSettings;
    // The settings are stored under these field names, so renaming a field affects data saved with
    // the old name. The receiver interface is what brings OnAfterDeserialize, and with it the
    // clamping, into loading.
    ClassBuilder<F>(image, kNamespace, "FontSettings", TypeAttr::Public | TypeAttr::Serializable)
        .implements<TE::ISerializationCallbackReceiver>()
        .TORVO_RT_FIELD(F, m_Font, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, m_FontSize, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, m_FontStyle, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, m_BestFit, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, m_BestFitMinSize, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, m_BestFitMaxSize, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, m_Alignment, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, m_AlignByGeometry, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, m_RichText, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, m_HorizontalOverflow, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, m_VerticalOverflow, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(F, m_LineSpacing, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_METHOD(F, DefaultSettings, S)
        .TORVO_RT_METHOD(F, get_font)
        .TORVO_RT_METHOD(F, set_font)
        .TORVO_RT_METHOD(F, get_fontSize)
        .TORVO_RT_METHOD(F, set_fontSize)
        .TORVO_RT_METHOD(F, get_fontStyle)
        .TORVO_RT_METHOD(F, set_fontStyle)
        .TORVO_RT_METHOD(F, get_bestFit)
        .TORVO_RT_METHOD(F, set_bestFit)
        .TORVO_RT_METHOD(F, get_bestFitMinSize)
        .TORVO_RT_METHOD(F, set_bestFitMinSize)
        .TORVO_RT_METHOD(F, get_bestFitMaxSize)
        .TORVO_RT_METHOD(F, set_bestFitMaxSize)
        .TORVO_RT_METHOD(F, get_alignment)
        .TORVO_RT_METHOD(F, set_alignment)
        .TORVO_RT_METHOD(F, get_alignByGeometry)
        .TORVO_RT_METHOD(F, set_alignByGeometry)
        .TORVO_RT_METHOD(F, get_richText)
        .TORVO_RT_METHOD(F, set_richText)
        .TORVO_RT_METHOD(F, get_horizontalOverflow)
        .TORVO_RT_METHOD(F, set_horizontalOverflow)
        .TORVO_RT_METHOD(F, get_verticalOverflow)
        .TORVO_RT_METHOD(F, set_verticalOverflow)
        .TORVO_RT_METHOD(F, get_lineSpacing)
        .TORVO_RT_METHOD(F, set_lineSpacing)
        .TORVO_RT_METHOD(F, OnBeforeSerialize, V)
        .TORVO_RT_METHOD(F, OnAfterDeserialize, V);

    using K = FontTextureTracker;
    // Registered as a static class, with its two static fields known to the runtime like the
    // fields of any other class.
    ClassBuilder<K>(image, kNamespace, "FontTextureTracker",
                    TypeAttr::Public | TypeAttr::Abstract | TypeAttr::Sealed)
        .TORVO_RT_STATIC_FIELD(K, tracked, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(K, s_Handler, FieldAttr::Private)
        .TORVO_RT_METHOD(K, TrackText, S)
        .TORVO_RT_METHOD(K, UntrackText, S)
        .TORVO_RT_METHOD(K, RebuildForFont, S);

    using T = Text;
    // Several methods are registered under a runtime name that differs from their C++ name, and
    // some serve two slots: ComputeSizes, ZeroSize and NoFlexibleSize each answer for both the
    // horizontal and the vertical axis. Only the preferred sizes have separate methods. The
    // generators and the mute flag are run-time state and are not serialized.
    ClassBuilder<T, MaskAwareGraphic>(image, kNamespace, "Text", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(T::kComponentMenu), T::kComponentMenuOrder);
            }))
        .implements<ILayoutSizeProvider>()
        .TORVO_RT_FIELD(T, m_FontData, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(T, m_Text, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(T, m_RenderGenerator, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_LayoutGenerator, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_FontRebuildMuted, FieldAttr::Private | FieldAttr::NotSerialized)
        .constructor<&T::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(T, get_font)
        .TORVO_RT_METHOD(T, set_font)
        .TORVO_RT_METHOD(T, get_richText)
        .TORVO_RT_METHOD(T, set_richText)
        .TORVO_RT_METHOD(T, get_bestFit)
        .TORVO_RT_METHOD(T, set_bestFit)
        .TORVO_RT_METHOD(T, get_bestFitMinSize)
        .TORVO_RT_METHOD(T, set_bestFitMinSize)
        .TORVO_RT_METHOD(T, get_bestFitMaxSize)
        .TORVO_RT_METHOD(T, set_bestFitMaxSize)
        .TORVO_RT_METHOD(T, get_alignment)
        .TORVO_RT_METHOD(T, set_alignment)
        .TORVO_RT_METHOD(T, get_alignByGeometry)
        .TORVO_RT_METHOD(T, set_alignByGeometry)
        .TORVO_RT_METHOD(T, get_fontSize)
        .TORVO_RT_METHOD(T, set_fontSize)
        .TORVO_RT_METHOD(T, get_horizontalOverflow)
        .TORVO_RT_METHOD(T, set_horizontalOverflow)
        .TORVO_RT_METHOD(T, get_verticalOverflow)
        .TORVO_RT_METHOD(T, set_verticalOverflow)
        .TORVO_RT_METHOD(T, get_lineSpacing)
        .TORVO_RT_METHOD(T, set_lineSpacing)
        .TORVO_RT_METHOD(T, get_fontStyle)
        .TORVO_RT_METHOD(T, set_fontStyle)
        .method<&T::TextBody>("get_text", V)
        .method<&T::SetTextBody>("set_text", V)
        .TORVO_RT_METHOD(T, get_renderGenerator)
        .TORVO_RT_METHOD(T, get_layoutGenerator)
        .TORVO_RT_METHOD(T, get_pixelsPerUnit)
        .TORVO_RT_METHOD(T, MakeGenerationSettings)
        .TORVO_RT_METHOD(T, AnchorPivot, S)
        .TORVO_RT_METHOD(T, FontTextureChanged)
        .method<&T::DrawTextureOverride>("get_DrawTexture", V)
        .method<&T::ApplyGeometryOverride>("ApplyGeometry", MethodAttr::Family | MethodAttr::Virtual)
        .method<&T::PopulateVerticesOverride>("OnPopulateMesh", MethodAttr::Family | MethodAttr::Virtual)
        .method<&T::OnEnableOverride>("OnEnable", V)
        .method<&T::OnDisableOverride>("OnDisable", V)
        .method<&T::OnDestroyOverride>("OnDestroy", V)
        .TORVO_RT_METHOD(T, Reset, MethodAttr::Family)
        .method<&T::ComputeSizes>("ComputeHorizontalSizes", V)
        .method<&T::ComputeSizes>("ComputeVerticalSizes", V)
        .method<&T::ZeroSize>("get_MinWidth", V)
        .method<&T::PreferredWidth>("get_PreferredWidth", V)
        .method<&T::NoFlexibleSize>("get_FlexibleWidth", V)
        .method<&T::ZeroSize>("get_MinHeight", V)
        .method<&T::PreferredHeight>("get_PreferredHeight", V)
        .method<&T::NoFlexibleSize>("get_FlexibleHeight", V)
        .method<&T::LayoutPriority>("get_LayoutPriority", V);
}
} // namespace guisystem
