// Text graphics on the engine: the stored font settings and their repair on load, the font texture
// tracker's subscription, the text's setters and what they mark, its pixels per unit, the anchor pivots,
// the geometry made from the engine's generator (whose last quad is never drawn), and font rebuilds
// reported while the text populates or while the canvas rebuilds its layout; and the shadow, outline and
// position-as-UV1 effects over a graphic's vertex stream.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/text/Font.h"
#include "engine/text/tests/SyntheticFont.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/guisystem/core/MeshEffects.h"
#include "engine/ui/guisystem/core/Text.h"
#include "engine/ui/guisystem/tests/RectObjects.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Delegate.h"

namespace guisystem_text_tests
{
namespace TE = TorvoEngine;
using guisystem::FontSettings;
using guisystem::FontTextureTracker;
using guisystem::Outline;
using guisystem::PositionAsUV1;
using guisystem::Shadow;
using guisystem::Text;
using guisystem::VertexHelper;

// An effect whose vertex-helper form raises.
struct RaisingEffect : guisystem::MeshEffectBase
{
    // Raises at once, before touching the helper, so any clean-up seen afterwards is the caller's
    // work.
    void ModifyVertices(VertexHelper*) { rt::RaiseNullReferenceException(); }
};

void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemTextTests.dll");
    // The runtime name is ModifyMesh although the C++ function is ModifyVertices. It is registered
    // as virtual, and the test of the raising effect relies on ModifyWholeMesh reaching it.
    rt::ClassBuilder<RaisingEffect, guisystem::MeshEffectBase>(image, "GuiSystemTests", "RaisingEffect")
        .method<&RaisingEffect::ModifyVertices>("ModifyMesh", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    rt::ImageSetupAll(image);
}

// A global because the delegate is bound to a plain function, which has no state of its own; the
// setter test zeroes it between steps.
int g_layoutMarks = 0;
void CountLayoutMark()
{
    ++g_layoutMarks;
}

// Counts the handlers on the static font event, which all tests in the process share.
int32_t Subscriptions()
{
    return rt::DelegateGetInvocationCount(TE::Font::textureRebuilt);
}

class Texts : public testing::Test
{
protected:
    void TearDown() override
    {
        // The game objects go first, so no text made here still uses a font when the fonts are
        // destroyed. The tracker test also relies on this, as it starts by requiring that no
        // subscription is left.
        m_made.DestroyAll();
        for (TextRenderingPrivate::Font* font : m_fonts)
            DestroyObject(font);
        TE::Canvas::SendWillRenderCanvases();
    }
    // The synthetic bitmap font (10 pixels, every glyph 10 x 10) with its own size changed to `size`.
    TE::Font* MakeFont(int32_t size = 10)
    {
        // Builds the native font and returns its script object; m_fonts keeps the native pointer
        // so that TearDown can destroy it. The size is written after the glyphs are made, so a
        // font of size 32 still has 10 x 10 glyphs and only the ratio to the text's size changes.
        auto* font = CreateObjectOfClass<TextRenderingPrivate::Font>();
        font->Reset();
        text_test::MakeSyntheticFont(*font);
        font->m_FontSize = size;
        m_fonts.push_back(font);
        return reinterpret_cast<TE::Font*>(Scripting::GetOrCreateScriptingObject(font));
    }
    ::GameObject* MakeCanvas()
    {
        ::GameObject* go = m_made.Make("Canvas", nullptr);
        AddComponent(*go, UI::Canvas::kClassID);
        return go;
    }
    // The renderer is added before the text. The default 200 x 50 box easily holds the short
    // strings used here: three 10 pixel glyphs take 30.
    Text* MakeText(::GameObject* parent, float w = 200, float h = 50)
    {
        ::GameObject* go = m_made.Make("Text", parent);
        AddComponent(*go, UI::CanvasRenderer::kClassID);
        Text* text = guisystem_tests::RectObjects::Script(go)->AddComponent<Text>();
        text->get_CachedRectTransform()->set_sizeDelta(TE::Vector2{w, h});
        return text;
    }
    // Calls OnPopulateMesh directly, without a canvas pass, and copies the vertices out. A caller
    // that passes its own helper can put vertices in beforehand and look at the indices
    // afterwards, as the helper is not cleared here.
    static std::vector<TE::UIVertex> Mesh(Text* text, VertexHelper* vh = nullptr)
    {
        if (vh == nullptr)
            vh = rt::NewObject<VertexHelper>();
        text->OnPopulateMesh(vh);
        std::vector<TE::UIVertex> out(static_cast<size_t>(vh->VertexCount()));
        for (int32_t i = 0; i < vh->VertexCount(); ++i)
            vh->ReadVertex(&out[static_cast<size_t>(i)], i);
        return out;
    }
    rt::Frame m_frame;
    guisystem_tests::RectObjects m_made;
    std::vector<TextRenderingPrivate::Font*> m_fonts;
};

TEST_F(Texts, LoadedFontSizesAreBroughtIntoRange)
{
    FontSettings* defaults = FontSettings::DefaultSettings();
    EXPECT_EQ(defaults->m_FontSize, 14);
    EXPECT_EQ(defaults->m_BestFitMinSize, 10);
    EXPECT_EQ(defaults->m_BestFitMaxSize, 40);
    EXPECT_TRUE(defaults->m_RichText);
    EXPECT_EQ(defaults->m_LineSpacing, 1.0f);
    EXPECT_NE(FontSettings::DefaultSettings(), defaults) << "each call makes a new record";

    // The size is held to 0..300, the minimum to 0..the loaded size, and the maximum is raised to
    // the loaded size if it is below it. For 20, 25, 15 the size stays 20, the minimum drops from
    // 25 to 20 and the maximum rises from 15 to 20.
    const struct
    {
        int32_t size, minSize, maxSize, loadedSize, loadedMin, loadedMax;
    } cases[] = {
        {500, 600, 20, 300, 300, 300},
        {-3, 10, 40, 0, 0, 40},
        {-3, -8, -9, 0, 0, 0},
        {14, 10, 40, 14, 10, 40},
        {20, 25, 15, 20, 20, 20},
    };
    for (const auto& c : cases)
    {
        FontSettings* s = FontSettings::DefaultSettings();
        s->m_FontSize = c.size;
        s->m_BestFitMinSize = c.minSize;
        s->m_BestFitMaxSize = c.maxSize;
        // Called by hand after the raw fields are set, in the place where a load would call it.
        s->OnAfterDeserialize();
        EXPECT_EQ(s->m_FontSize, c.loadedSize) << c.size;
        EXPECT_EQ(s->m_BestFitMinSize, c.loadedMin) << c.size << " " << c.minSize;
        EXPECT_EQ(s->m_BestFitMaxSize, c.loadedMax) << c.size << " " << c.maxSize;
    }
}

TEST_F(Texts, TheTrackerListensWhileAnyFontIsTracked)
{
    // The later checks expect exact counts, so a subscription left by an earlier test has to stop
    // this one here.
    ASSERT_EQ(Subscriptions(), 0);
    TE::Font* a = MakeFont();
    TE::Font* b = MakeFont();
    Text* first = MakeText(MakeCanvas());
    Text* second = MakeText(MakeCanvas());
    first->set_font(a);
    EXPECT_EQ(Subscriptions(), 1) << "an enabled text is tracked once its font is set";
    FontTextureTracker::TrackText(first);
    EXPECT_EQ(FontTextureTracker::tracked->get_Item(a)->get_Count(), 1) << "tracking twice keeps one entry";
    second->set_font(b);
    EXPECT_EQ(Subscriptions(), 1) << "two fonts, one subscription";

    // A text whose font is changed behind the tracker's back stays under the old font.
    second->m_FontData->m_Font = a;
    // The list is looked up by the text's current font, which is now a. second is not in that
    // list, so nothing is removed and its entry under b stays.
    FontTextureTracker::UntrackText(second);
    EXPECT_EQ(FontTextureTracker::tracked->get_Item(b)->get_Count(), 1);
    // Put back so that switching second off at the end finds it under b; otherwise the entry and
    // the subscription would remain.
    second->m_FontData->m_Font = b;

    // A rebuild of a font no text uses touches nothing; one of a tracked font invalidates its texts.
    TE::Canvas::SendWillRenderCanvases();
    // The font made here has no entry in the tracker, so the report must pass without reaching any
    // text.
    TE::Font::InvokeTextureRebuilt_Internal(MakeFont());
    EXPECT_FALSE(first->m_GeometryDirty);
    TE::Font::InvokeTextureRebuilt_Internal(a);
    EXPECT_TRUE(first->m_GeometryDirty) << "outside a rebuild the text marks everything";
    EXPECT_FALSE(second->m_GeometryDirty);

    FontTextureTracker::UntrackText(first);
    // first was the last text of font a, so its key goes too, while b keeps the subscription
    // alive.
    EXPECT_FALSE(FontTextureTracker::tracked->ContainsKey(a)) << "no empty list stays";
    EXPECT_EQ(Subscriptions(), 1);
    // Disabling a text untracks it without a direct call to the tracker.
    second->set_enabled(false);
    EXPECT_EQ(Subscriptions(), 0) << "the last text gone: the tracker stops listening";
    EXPECT_EQ(FontTextureTracker::tracked->get_Count(), 0);
}

TEST_F(Texts, SettersMarkOnlyOnAChange)
{
    Text* text = MakeText(MakeCanvas());
    text->set_font(MakeFont());
    // Counts layout marks apart from m_GeometryDirty, so the test can tell setters that mark the
    // geometry alone from those that mark the layout too.
    text->AddLayoutDirtyListener(rt::NewDelegate<TE::EngineAction, &CountLayoutMark>());
    // The canvas pass clears the dirty state left by the step before. The counter is zeroed after
    // it, so marks made during the pass are not counted either.
    auto settle = [&] {
        TE::Canvas::SendWillRenderCanvases();
        g_layoutMarks = 0;
    };
    settle();
    text->set_text(rt::StringNew("abc"));
    EXPECT_TRUE(text->m_GeometryDirty);
    EXPECT_EQ(g_layoutMarks, 1);
    settle();
    text->set_text(rt::StringNew("abc"));
    EXPECT_FALSE(text->m_GeometryDirty) << "the same text again";
    // Going from "abc" to null is a change, but what is stored is an empty string, so readers of
    // the text never get null from this setter.
    text->set_text(nullptr);
    EXPECT_EQ(rt::StringToUtf8(text->get_text()), "");
    EXPECT_NE(text->get_text(), nullptr) << "null is stored as the empty string";
    EXPECT_TRUE(text->m_GeometryDirty);
    EXPECT_EQ(g_layoutMarks, 0) << "emptying the text marks the geometry only";
    settle();
    text->set_text(rt::StringNew(""));
    EXPECT_FALSE(text->m_GeometryDirty) << "empty on empty does nothing";

    text->set_alignByGeometry(true);
    EXPECT_TRUE(text->m_GeometryDirty);
    EXPECT_EQ(g_layoutMarks, 0) << "alignByGeometry marks the geometry only";
    settle();
    text->set_fontSize(20);
    EXPECT_EQ(g_layoutMarks, 1);
    settle();
    // All three values equal the current ones: 20 was just set, and line spacing 1 and upper left
    // are what the new text started with. One setter that marked without comparing would fail both
    // checks.
    text->set_fontSize(20);
    text->set_lineSpacing(1.0f);
    text->set_alignment(TE::TextAnchor::UpperLeft);
    EXPECT_FALSE(text->m_GeometryDirty);
    EXPECT_EQ(g_layoutMarks, 0);
}

TEST_F(Texts, PixelsPerUnitAndAnchorPivots)
{
    ::GameObject* canvas = MakeCanvas();
    Text* text = MakeText(canvas);
    // A scale of 3 differs from the results expected once a font is set (2 and 1), so each answer
    // shows which rule gave it.
    static_cast<UI::Canvas*>(canvas->QueryComponentDerivedFrom(UI::Canvas::kClassID))->SetScaleFactor(3.0f);
    EXPECT_EQ(text->get_pixelsPerUnit(), 3.0f) << "no font: the canvas scale";
    // 32 / 16 = 2; the canvas scale of 3 plays no part once a bitmap font is set.
    text->set_font(MakeFont(32));
    text->set_fontSize(16);
    EXPECT_EQ(text->get_pixelsPerUnit(), 2.0f) << "a bitmap font: its own size over the asked size";
    // A size of 0 cannot be divided by, so the answer falls back to 1.
    text->set_fontSize(0);
    EXPECT_EQ(text->get_pixelsPerUnit(), 1.0f);
    TE::TextGenerationSettings s = text->MakeGenerationSettings(TE::Vector2{7, 9});
    EXPECT_EQ(s.fontSize, 0) << "a bitmap font takes no size";
    EXPECT_EQ(s.resizeTextMaxSize, 0);
    EXPECT_EQ(s.generationExtents.x, 7.0f);
    EXPECT_TRUE(s.richText);

    // Anchors 0 to 8 run left to right and then top to bottom, so x is (n % 3) / 2 and y is 1 - (n
    // / 3) / 2, with n / 3 in whole numbers. Anchor 5 gives x = 2 / 2 = 1 and y = 1 - 1 / 2 = 0.5.
    // The values 9 and -1 name no anchor and give (0, 0).
    const struct
    {
        int32_t anchor;
        float x, y;
    } pivots[] = {{0, 0, 1}, {1, 0.5f, 1}, {2, 1, 1},    {3, 0, 0.5f}, {4, 0.5f, 0.5f}, {5, 1, 0.5f},
                  {6, 0, 0}, {7, 0.5f, 0}, {8, 1, 0}, {9, 0, 0},    {-1, 0, 0}};
    for (const auto& p : pivots)
    {
        const TE::Vector2 v = Text::AnchorPivot(static_cast<TE::TextAnchor>(p.anchor));
        EXPECT_EQ(v.x, p.x) << p.anchor;
        EXPECT_EQ(v.y, p.y) << p.anchor;
    }
}

TEST_F(Texts, TheGeneratorsLastQuadIsNeverDrawn)
{
    Text* text = MakeText(MakeCanvas());
    auto* vh = rt::NewObject<VertexHelper>();
    // A marker vertex: if the text cleared the helper before looking for its font, the count below
    // would be 0.
    vh->AddVertex(TE::Vector3{1, 2, 3}, TE::Color32{}, TE::Vector2{});
    EXPECT_EQ(Mesh(text, vh).size(), 1u) << "no font: the helper is left as it was";

    // Font size 10 over text size 5 gives 2 pixels per unit, so the drawn positions are the
    // generator's halved, while the texture coordinates stay as they are.
    text->set_font(MakeFont(10));
    text->set_fontSize(5); // two generator pixels a unit
    text->set_text(rt::StringNew("abc"));
    // The same helper is used again. A result of 12 and not 13 shows that the marker vertex is
    // cleared once there is a font.
    const std::vector<TE::UIVertex> mesh = Mesh(text, vh);
    rt::List<TE::UIVertex>* generated = text->get_renderGenerator()->get_verts();
    ASSERT_EQ(generated->get_Count(), 16) << "3 characters give 4 quads: one more than drawn";
    ASSERT_EQ(mesh.size(), 12u);
    for (size_t i = 0; i < mesh.size(); ++i)
    {
        const TE::UIVertex g = generated->get_Item(static_cast<int32_t>(i));
        EXPECT_EQ(mesh[i].position.x, g.position.x / 2.0f) << i;
        EXPECT_EQ(mesh[i].position.y, g.position.y / 2.0f) << i;
        EXPECT_EQ(mesh[i].uv0.x, g.uv0.x) << i;
    }
    // Quad q uses the vertices 4q to 4q + 3 as the triangles (0, 1, 2) and (2, 3, 0) from its
    // first vertex: quad 1 gives 4, 5, 6 and 6, 7, 4.
    const int32_t expectedIndices[] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8};
    ASSERT_EQ(vh->indices->get_Count(), 18) << "two triangles a quad";
    for (int32_t i = 0; i < 18; ++i)
        EXPECT_EQ(vh->indices->get_Item(i), expectedIndices[i]) << i;

    // One character generates two quads, 8 vertices, and the last 4 are dropped. Empty text
    // generates the last quad alone, so nothing is left to draw.
    text->set_text(rt::StringNew("a"));
    EXPECT_EQ(Mesh(text, vh).size(), 4u);
    text->set_text(nullptr);
    EXPECT_EQ(Mesh(text, vh).size(), 0u) << "4 generated vertices or fewer draw nothing";
}

TEST_F(Texts, FontRebuildsWhilePopulatingAreIgnoredAndDuringALayoutRebuildApplied)
{
    Text* text = MakeText(MakeCanvas());
    TE::Font* font = MakeFont();
    text->set_font(font);
    text->set_text(rt::StringNew("abc"));
    TE::Canvas::SendWillRenderCanvases();
    // The later checks read this flag to see whether a report upset the generator, so it has to be
    // set before the first report.
    ASSERT_TRUE(text->get_renderGenerator()->m_HasGenerated);

    // Set by hand to imitate a report that arrives while the text is populating, when reacting
    // would start the same work again from inside itself.
    text->m_FontRebuildMuted = true;
    TE::Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_TRUE(text->get_renderGenerator()->m_HasGenerated) << "muted: the report is ignored";
    EXPECT_FALSE(text->m_GeometryDirty);
    text->m_FontRebuildMuted = false;

    auto* registry = guisystem::CanvasRebuildRegistry::Instance();
    // Imitates a layout rebuild in progress. The registry is shared, so the flag is cleared
    // straight after the call, before any check.
    registry->layoutRebuilding = true;
    TE::Font::InvokeTextureRebuilt_Internal(font);
    registry->layoutRebuilding = false;
    EXPECT_FALSE(text->m_GeometryDirty) << "during a rebuild the geometry is made at once";
    EXPECT_TRUE(text->get_renderGenerator()->m_HasGenerated) << "and the generator ran again";
}

// One quad (4 vertices, 6 indices) at (0, 0)..(10, 10), every vertex of alpha 128.
VertexHelper* QuadHelper()
{
    // The corners run from (0, 0) through (0, 10) and (10, 10) to (10, 0). As a triangle stream
    // the quad becomes six records, the vertices 0, 1, 2, 2, 3, 0, and the tests of the effects
    // count in that order.
    auto* vh = rt::NewObject<VertexHelper>();
    const TE::Color32 c{255, 255, 255, 128};
    vh->AddVertex(TE::Vector3{0, 0, 0}, c, TE::Vector2{0, 0});
    vh->AddVertex(TE::Vector3{0, 10, 0}, c, TE::Vector2{0, 1});
    vh->AddVertex(TE::Vector3{10, 10, 0}, c, TE::Vector2{1, 1});
    vh->AddVertex(TE::Vector3{10, 0, 0}, c, TE::Vector2{1, 0});
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
    return vh;
}

TEST_F(Texts, ShadowsAndOutlinesDrawShiftedCopiesFirst)
{
    Text* text = MakeText(MakeCanvas());
    text->set_font(MakeFont());
    Shadow* shadow = text->get_gameObject()->AddComponent<Shadow>();
    EXPECT_EQ(shadow->get_shadowOffset().x, 1.0f);
    EXPECT_EQ(shadow->get_shadowColor().a, 0.5f);
    TE::Canvas::SendWillRenderCanvases();
    // Each axis is held to -600..600, so (700, -1000) is stored as (600, -600).
    shadow->set_shadowOffset(TE::Vector2{700, -1000});
    EXPECT_EQ(shadow->get_shadowOffset().x, 600.0f);
    EXPECT_EQ(shadow->get_shadowOffset().y, -600.0f);
    EXPECT_TRUE(text->m_GeometryDirty);
    TE::Canvas::SendWillRenderCanvases();
    // The offset is clamped before it is compared: (601, -601) becomes (600, -600), which is
    // already stored.
    shadow->set_shadowOffset(TE::Vector2{601, -601});
    EXPECT_FALSE(text->m_GeometryDirty) << "the same clamped offset is no change";
    shadow->set_enabled(false);
    EXPECT_TRUE(text->m_GeometryDirty) << "switching an effect off marks the graphic";
    TE::Canvas::SendWillRenderCanvases();
    shadow->set_enabled(true);
    EXPECT_TRUE(text->m_GeometryDirty) << "and so does switching it on";
    shadow->set_shadowOffset(TE::Vector2{2, -3});

    VertexHelper* vh = QuadHelper();
    // The four vertices are first spread into the six records of the triangle stream, hence 6 + 6
    // = 12 and not 4 + 4.
    shadow->ModifyVertices(vh);
    ASSERT_EQ(vh->VertexCount(), 12) << "6 stream records shifted, then the 6 sources";
    TE::UIVertex copy{}, source{};
    // The copies fill records 0 to 5 and the sources 6 to 11 in the same order, so record 1
    // belongs with record 7.
    vh->ReadVertex(&copy, 1);
    vh->ReadVertex(&source, 7);
    EXPECT_EQ(copy.position.x, source.position.x + 2);
    EXPECT_EQ(copy.position.y, source.position.y - 3);
    EXPECT_EQ(copy.color.a, 63) << "127 * 128 / 255, truncated";
    EXPECT_EQ(copy.color.r, 0);
    EXPECT_EQ(source.color.a, 128);
    shadow->set_multiplyByVertexAlpha(false);
    // A new quad is needed because the old helper already holds the shadow. With the
    // multiplication off, the vertex alpha of 128 is ignored and the shadow's own 127 remains.
    vh = QuadHelper();
    shadow->ModifyVertices(vh);
    vh->ReadVertex(&copy, 0);
    EXPECT_EQ(copy.color.a, 127);

    Outline* outline = MakeText(MakeCanvas())->get_gameObject()->AddComponent<Outline>();
    outline->set_shadowOffset(TE::Vector2{1, 2});
    vh = QuadHelper();
    outline->ModifyVertices(vh);
    // Four shifted copies and the sources make 5 x 6 = 30 records.
    ASSERT_EQ(vh->VertexCount(), 30);
    // The order matters: the y sign flips from pass to pass, the x sign after two passes.
    const float shifts[4][2] = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
    for (int32_t pass = 0; pass < 4; ++pass)
    {
        vh->ReadVertex(&copy, pass * 6 + 2); // the stream's third record is the quad's (10, 10)
        EXPECT_EQ(copy.position.x, 10 + shifts[pass][0]) << pass;
        EXPECT_EQ(copy.position.y, 10 + shifts[pass][1]) << pass;
    }
    // Four passes of 6 records come first, so the sources start at 24 and their third record is
    // 26.
    vh->ReadVertex(&source, 26);
    EXPECT_EQ(source.position.x, 10.0f) << "the sources come last";
    EXPECT_EQ(source.color.a, 128);

    outline->set_enabled(false);
    vh = QuadHelper();
    outline->ModifyVertices(vh);
    // Four, not six: the vertices are not even spread into a stream.
    EXPECT_EQ(vh->VertexCount(), 4) << "a disabled effect leaves the helper as it is";
}

TEST_F(Texts, PositionAsUV1WritesEvenWhenDisabledAndEffectsNeedNoGraphic)
{
    ::GameObject* bare = m_made.Make("Bare", MakeCanvas());
    // Added to an object without a graphic, so the effect has to cope with get_graphic() being
    // null.
    auto* uv1 = guisystem_tests::RectObjects::Script(bare)->AddComponent<PositionAsUV1>();
    EXPECT_EQ(uv1->get_graphic(), nullptr);
    uv1->set_enabled(false); // no graphic: nothing to mark, no error
    uv1->OnDidApplyAnimationPropertiesOverride();
    VertexHelper* vh = QuadHelper();
    // The effect is still disabled here and yet writes, unlike the outline, which leaves the
    // helper alone in that state.
    uv1->ModifyVertices(vh);
    TE::UIVertex v{};
    // Vertex 2 is the corner (10, 10), so its position and its second texture coordinate must
    // match.
    vh->ReadVertex(&v, 2);
    EXPECT_EQ(v.uv1.x, 10.0f);
    EXPECT_EQ(v.uv1.y, 10.0f);

    // The whole-mesh form goes through the vertex helper and back.
    Shadow* shadow = guisystem_tests::RectObjects::Script(bare)->AddComponent<Shadow>();
    TE::Mesh* mesh = rt::NewObject<TE::Mesh>();
    // The mesh starts with the quad's 4 vertices; the 12 below show that the shadow's result was
    // written back to it.
    QuadHelper()->FillMesh(mesh);
    shadow->ModifyWholeMesh(mesh);
    EXPECT_EQ(mesh->get_vertexCount(), 12);

    // A raising effect still hands the helper's lists back to the pool.
    auto* raising = guisystem_tests::RectObjects::Script(bare)->AddComponent<RaisingEffect>();
    using Vector3Lists = guisystem::PooledLists<TE::Vector3>;
    // All three are taken before any goes back, so they are different lists and the pool ends with
    // at least three free. With an empty pool the helper would create new lists, and returning
    // them would raise the count even though nothing was lost.
    rt::List<TE::Vector3>* spare[3] = {Vector3Lists::Take(), Vector3Lists::Take(), Vector3Lists::Take()};
    for (rt::List<TE::Vector3>* list : spare) // the helper's two lists of positions come from these
        Vector3Lists::Recycle(list);
    const int32_t freeBefore = Vector3Lists::Pool().freeItems->get_Count();
    // rfind with position 0 matches at the start alone, so the exception's type is checked and the
    // text after it is left open.
    EXPECT_EQ(apitest::Raised([&] { raising->ModifyWholeMesh(mesh); }).rfind("NullReferenceException", 0), 0u);
    EXPECT_EQ(Vector3Lists::Pool().freeItems->get_Count(), freeBefore);
    // The fixture does not track this mesh, so the test destroys it itself.
    TE::Object::DestroyImmediate(mesh);
}
// The script text generator's results lists: filled with the records the generator holds whether or not
// its last run succeeded, a longer items array kept, the size set and the version moved on; a null list
// and a disposed generator raise.
TEST_F(Texts, TheGeneratorsResultsListsTakeItsRecordsAndKeepALongerItemsArray)
{
    namespace icall = TE::icall;
    using icall::Id;
    // A wrapper stand-in: the object header, then the native generator's address.
    alignas(16) uint8_t wrapper[32] = {};
    // The calls below use the buffer as if it were a script object, so it has to outlive the
    // generator that Init creates and Dispose frees.
    auto* generator = reinterpret_cast<TE::TextGenerator*>(wrapper);
    icall::Call<Id::TextGenerator_Init>(generator);
    TE::Font* font = MakeFont();
    TE::Color white{1, 1, 1, 1};
    // Only the text and the font vary between runs; the result tells whether the run succeeded.
    const auto populate = [&](const char* text, TE::Font* withFont)
    {
        return icall::Call<Id::TextGenerator_INTERNAL_CALL_Populate_Internal_cpp>(
            generator, rt::StringNew(text), withFont, &white, 0, 1.0f, 1.0f, 0, true, false, 10, 40, 0, 0,
            false, 0, 100.0f, 50.0f, 0.5f, 0.5f, false, false);
    };
    ASSERT_TRUE(populate("ab\nc", font));
    auto* lines = rt::NewObject<rt::List<TE::UILineInfo>>();
    icall::Call<Id::TextGenerator_GetLinesInternal>(generator, reinterpret_cast<rt::Object*>(lines));
    ASSERT_EQ(lines->get_Count(), 2);
    // The line break counts as a character: a is 0, b is 1, the break is 2, so the second line
    // starts at 3.
    EXPECT_EQ(lines->get_Item(1).startCharIdx, 3);
    // Kept to compare after the second fill, which has fewer lines and must reuse this array.
    auto* items = lines->m_items;
    const int32_t version = lines->m_version;

    ASSERT_TRUE(populate("", font));
    icall::Call<Id::TextGenerator_GetLinesInternal>(generator, reinterpret_cast<rt::Object*>(lines));
    // Empty text still has one line. That is fewer than the two already held, so the array is long
    // enough and the size alone shrinks.
    EXPECT_EQ(lines->get_Count(), 1);
    EXPECT_EQ(lines->m_items, items) << "a longer items array stays";
    // One fill moves the version on by exactly one, which is how a loop over the list can notice
    // that it changed.
    EXPECT_EQ(lines->m_version, version + 1);

    // A failed run: the counts read 0, the lists still get the records the generator holds.
    auto* vertices = rt::NewObject<rt::List<TE::UIVertex>>();
    // Without a font the run fails, but the generator's records are not emptied: the count reads 0
    // while the list below receives 4 vertices, the one quad that an empty text gives.
    EXPECT_FALSE(populate("abc", nullptr));
    EXPECT_EQ(icall::Call<Id::TextGenerator_get_vertexCount>(generator), 0);
    icall::Call<Id::TextGenerator_GetVerticesInternal>(generator, reinterpret_cast<rt::Object*>(vertices));
    EXPECT_EQ(vertices->get_Count(), 4);

    // A null list must raise an error that names the problem, before anything is written.
    EXPECT_EQ(apitest::Raised([&] { icall::Call<Id::TextGenerator_GetCharactersInternal>(generator, nullptr); }),
              "ArgumentException: The results list cannot be null");
    // Kept for the end because the wrapper has no generator after it; a later call must then raise
    // instead of using freed memory.
    icall::Call<Id::TextGenerator_Dispose_cpp>(generator);
    EXPECT_EQ(apitest::Raised([&] { icall::Call<Id::TextGenerator_get_lineCount>(generator); }),
              "NullReferenceException: GetRef");
}
} // namespace guisystem_text_tests
