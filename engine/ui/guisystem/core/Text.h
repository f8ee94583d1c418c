// guisystem.FontSettings: the stored font and typesetting options of a text graphic.
// guisystem.FontTextureTracker: the texts shown under each font; while any is tracked it listens to the
// engine's font-texture-rebuilt event and hands each rebuild to the texts of that font.
// guisystem.Text: the graphic that draws a string with a font. It builds the engine's generation settings
// from its options, lays the string out with a cached render generator and turns the glyph quads into
// local-unit geometry with the anchor point on a whole pixel; a second generator answers the layout's
// preferred-size queries.
#pragma once

#include "engine/scripting/api/text/Text.h"
#include "engine/ui/guisystem/core/MaskAwareGraphic.h"

namespace guisystem
{
struct Text;

struct FontSettings : rt::Object
{
    TorvoEngine::Font* m_Font;
    int32_t m_FontSize;
    TorvoEngine::FontStyle m_FontStyle;
    bool m_BestFit;
    int32_t m_BestFitMinSize;
    int32_t m_BestFitMaxSize;
    TorvoEngine::TextAnchor m_Alignment;
    bool m_AlignByGeometry;
    bool m_RichText;
    TorvoEngine::HorizontalWrapMode m_HorizontalOverflow;
    TorvoEngine::VerticalWrapMode m_VerticalOverflow;
    float m_LineSpacing;

    static constexpr int32_t kMaxFontSize = 300;

    static FontSettings* DefaultSettings();

    TorvoEngine::Font* get_font() { return m_Font; }
    void set_font(TorvoEngine::Font* value) { m_Font = value; }
    int32_t get_fontSize() { return m_FontSize; }
    void set_fontSize(int32_t value) { m_FontSize = value; }
    TorvoEngine::FontStyle get_fontStyle() { return m_FontStyle; }
    void set_fontStyle(TorvoEngine::FontStyle value) { m_FontStyle = value; }
    bool get_bestFit() { return m_BestFit; }
    void set_bestFit(bool value) { m_BestFit = value; }
    int32_t get_bestFitMinSize() { return m_BestFitMinSize; }
    void set_bestFitMinSize(int32_t value) { m_BestFitMinSize = value; }
    int32_t get_bestFitMaxSize() { return m_BestFitMaxSize; }
    void set_bestFitMaxSize(int32_t value) { m_BestFitMaxSize = value; }
    TorvoEngine::TextAnchor get_alignment() { return m_Alignment; }
    void set_alignment(TorvoEngine::TextAnchor value) { m_Alignment = value; }
    bool get_alignByGeometry() { return m_AlignByGeometry; }
    void set_alignByGeometry(bool value) { m_AlignByGeometry = value; }
    bool get_richText() { return m_RichText; }
    void set_richText(bool value) { m_RichText = value; }
    TorvoEngine::HorizontalWrapMode get_horizontalOverflow() { return m_HorizontalOverflow; }
    void set_horizontalOverflow(TorvoEngine::HorizontalWrapMode value) { m_HorizontalOverflow = value; }
    TorvoEngine::VerticalWrapMode get_verticalOverflow() { return m_VerticalOverflow; }
    void set_verticalOverflow(TorvoEngine::VerticalWrapMode value) { m_VerticalOverflow = value; }
    float get_lineSpacing() { return m_LineSpacing; }
    void set_lineSpacing(float value) { m_LineSpacing = value; }

    // ISerializationCallbackReceiver: loaded sizes are brought back into range.
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
};

struct FontTextureTracker : rt::Object
{
    static inline rt::Dictionary<TorvoEngine::Font*, rt::List<Text*>*>* tracked = nullptr;
    // The one handler object, so that removing it finds what was added.
    static inline TorvoEngine::EngineActionOf<TorvoEngine::Font*>* s_Handler = nullptr;

    static void TrackText(Text* text);
    static void UntrackText(Text* text);
    static void RebuildForFont(TorvoEngine::Font* font);

private:
    static rt::Dictionary<TorvoEngine::Font*, rt::List<Text*>*>* Tracked();
    // The font's list, or null when none of its texts is tracked.
    static rt::List<Text*>* ListOf(TorvoEngine::Font* font);
    static TorvoEngine::EngineActionOf<TorvoEngine::Font*>* Handler();
};

struct Text : MaskAwareGraphic
{
    FontSettings* m_FontData;
    rt::String* m_Text;
    TorvoEngine::TextGenerator* m_RenderGenerator;
    TorvoEngine::TextGenerator* m_LayoutGenerator;
    bool m_FontRebuildMuted;

    static constexpr const char* kComponentMenu = "UI/Text";
    static constexpr int32_t kComponentMenuOrder = 10;
    // The engine's built-in font resource a new text starts with.
    static constexpr const char* kDefaultFontResource = "Arial.ttf";

    void Ctor();

    // Over the font settings: a change marks the geometry, and but for alignByGeometry the layout.
    TorvoEngine::Font* get_font() { return m_FontData->m_Font; }
    void set_font(TorvoEngine::Font* value);
    bool get_richText() { return m_FontData->m_RichText; }
    void set_richText(bool value);
    bool get_bestFit() { return m_FontData->m_BestFit; }
    void set_bestFit(bool value);
    int32_t get_bestFitMinSize() { return m_FontData->m_BestFitMinSize; }
    void set_bestFitMinSize(int32_t value);
    int32_t get_bestFitMaxSize() { return m_FontData->m_BestFitMaxSize; }
    void set_bestFitMaxSize(int32_t value);
    TorvoEngine::TextAnchor get_alignment() { return m_FontData->m_Alignment; }
    void set_alignment(TorvoEngine::TextAnchor value);
    bool get_alignByGeometry() { return m_FontData->m_AlignByGeometry; }
    void set_alignByGeometry(bool value);
    int32_t get_fontSize() { return m_FontData->m_FontSize; }
    void set_fontSize(int32_t value);
    TorvoEngine::HorizontalWrapMode get_horizontalOverflow() { return m_FontData->m_HorizontalOverflow; }
    void set_horizontalOverflow(TorvoEngine::HorizontalWrapMode value);
    TorvoEngine::VerticalWrapMode get_verticalOverflow() { return m_FontData->m_VerticalOverflow; }
    void set_verticalOverflow(TorvoEngine::VerticalWrapMode value);
    float get_lineSpacing() { return m_FontData->m_LineSpacing; }
    void set_lineSpacing(float value);
    TorvoEngine::FontStyle get_fontStyle() { return m_FontData->m_FontStyle; }
    void set_fontStyle(TorvoEngine::FontStyle value);

    // Virtual: each calls the override of the object's class.
    rt::String* get_text();
    void set_text(rt::String* value);
    rt::String* TextBody() { return m_Text; }
    void SetTextBody(rt::String* value);

    TorvoEngine::TextGenerator* get_renderGenerator();
    TorvoEngine::TextGenerator* get_layoutGenerator();
    float get_pixelsPerUnit();
    TorvoEngine::TextGenerationSettings MakeGenerationSettings(TorvoEngine::Vector2 extents);
    static TorvoEngine::Vector2 AnchorPivot(TorvoEngine::TextAnchor anchor);
    void FontTextureChanged();

    // The overrides of the graphic base.
    TorvoEngine::Texture* DrawTextureOverride();
    void ApplyGeometryOverride();
    void PopulateVerticesOverride(VertexHelper* vh);
    void OnEnableOverride();
    void OnDisableOverride();
    // The generators' native records go with the component rather than waiting for a finalizer that
    // may never run before the process ends.
    void OnDestroyOverride();
    void Reset();

    // ILayoutSizeProvider.
    void ComputeSizes() {}
    float ZeroSize() { return 0.0f; }
    float NoFlexibleSize() { return -1.0f; }
    int32_t LayoutPriority() { return 0; }
    float PreferredWidth();
    float PreferredHeight();

private:
    void MarkGeometryAndLayout();
};

void RegisterTextClasses(rt::Image* image);
} // namespace guisystem
