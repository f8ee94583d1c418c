// What the native GUI draws for a style: the quads a recording sink receives (rectangle, texture, colour,
// nine-slice borders, clip-texture rectangle) for buttons, labels and images, and the clip texture's
// transform in the device slot.
#include <gtest/gtest.h>

#include "engine/imgui/GUIDrawing.h"
#include "engine/imgui/GUIResources.h"
#include "engine/objects/Object.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/text/TextRenderingModule.h"
#include "engine/text/tests/SyntheticFont.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace imgui_test
{
// Runs GUI drawing and measuring calls against a sink that stores quads and texts instead of
// rendering them, then compares what was stored with hand-worked numbers. The fixture installs its
// event and the sink in shared GUI state, and its pass helper wraps a body in the begin and end
// calls of one event. Styles and contents refer to textures and fonts by instance ID, so the
// fixture creates real objects and deletes them at teardown. A derived fixture adds a text style
// and a helper that returns the quads of one caret or selection draw. Hot control, hover
// permission and the sink pointer outlive a single test, so they must be set before it and put
// back after it.
struct RecordingSink : GUIDrawSink
{
    // A text copy of the quads, so that a whole draw can be compared as one string. Both lists
    // grow together in DrawQuad but are cleared separately: a test that clears one must not index
    // the other as if they still matched.
    std::vector<std::string> lines;
    std::vector<GUIQuad> quads;
    std::vector<GUITextDraw> texts;

    void DrawQuad(const GUIQuad& q) override
    {
        quads.push_back(q);
        std::ostringstream line;
        // The colour channels are cast to int because a byte-sized channel would be streamed as a
        // character. Whole floats print without a decimal point, which is why the expected strings
        // can say "9,19,53,24".
        line << "quad " << q.rect.x << "," << q.rect.y << "," << q.rect.width << "," << q.rect.height
             << " tex " << q.texture << " rgba " << int(q.color.r) << "," << int(q.color.g) << ","
             << int(q.color.b) << "," << int(q.color.a) << " border " << q.left << "," << q.right << ","
             << q.top << "," << q.bottom << " clip " << q.clip.x << "," << q.clip.y << "," << q.clip.width
             << "," << q.clip.height;
        lines.push_back(line.str());
    }
    void DrawText(const GUITextDraw& t) override { texts.push_back(t); }
};

struct GUIDrawingFixture : ::testing::Test
{
    DisplayGUIState state{0};
    NativeEvent event{0};
    ControlIDSequence ids;
    RecordingSink sink;
    // Objects the test must destroy. Whatever a helper creates is appended here, and TearDown
    // deletes it; adding the same object twice would delete it twice.
    std::vector<Object*> objects;

    static void SetUpTestSuite() { InitializeTextRenderingModule(); }
    static void TearDownTestSuite() { CleanupTextRenderingModule(); }

    // The state keeps working on the event member itself, so Pass can change its fields in place
    // before a pass. The hot control is cleared because it is shared: a test that presses a button
    // without releasing it leaves it set.
    void SetUp() override
    {
        state.MakeCurrentEvent(&event);
        GetSharedControlState().hotControl = 0;
        GetSharedControlState().hoverAllowed = true;
        SetGUIDrawSink(&sink);
    }
    void TearDown() override
    {
        // The sink is a member of the fixture, so the shared pointer has to be cleared before the
        // fixture is destroyed, or later drawing would use a dead object.
        SetGUIDrawSink(nullptr);
        GetSharedControlState().hotControl = 0;
        for (Object* object : objects)
            Object::DeleteInstance(object);
    }

    // Returns the instance ID rather than the pointer because that is what styles and contents
    // store. The check is an EXPECT because the fatal ASSERT macros cannot be used in a function
    // that returns a value.
    int32_t Texture(int32_t width, int32_t height)
    {
        Texture2D* texture = CreateObjectOfClass<Texture2D>();
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32));
        objects.push_back(texture);
        return texture->GetInstanceID();
    }

    // The hand-made font: 10 units a character, line spacing 12 at size 10.
    int32_t SyntheticFont()
    {
        auto* font = CreateObjectOfClass<TextRenderingPrivate::Font>();
        font->Reset();
        text_test::MakeSyntheticFont(*font);
        objects.push_back(font);
        return font->GetInstanceID();
    }

    // One pass of `onGUI` for an event of `type` with the pointer at (x, y).
    template <class F> void Pass(int64_t type, float x, float y, F onGUI)
    {
        // Type and pointer position must be in place before the begin calls. The clip stack opens
        // inside the GUI pass and closes before it, so whatever the body pushes has to be popped
        // by the body.
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        state.BeginOnGUI(ids);
        state.clip.Begin(event);
        onGUI();
        state.clip.End(event);
        state.EndOnGUI();
    }
};

TEST_F(GUIDrawingFixture, AButtonDrawsItsStateBackgroundNineSlicedIntoTheOverflowOnRepaintOnly)
{
    GUIStyle style;
    style.states[kStyleStateNormal].background = Texture(8, 8);
    style.states[kStyleStateHover].background = Texture(8, 8);
    style.states[kStyleStateActive].background = Texture(8, 8);
    style.border = {3, 4, 5, 6};
    style.overflow = {1, 1, 2, 2};
    // Fractional on purpose, to show that edges are rounded and not sizes. Left 10.4 and right
    // 60.6 become 10 and 61, a width of 51, where rounding 50.2 alone would give 50. The overflow
    // then gives x 10 - 1 = 9 and width 51 + 2 = 53; vertically 21 - 2 = 19 and 20 + 4 = 24.
    const GUIRect rect{10.4f, 20.6f, 50.2f, 20.2f};
    const auto button = [&]
    {
        // Half opacity gives 0.5 x 255 = 127.5, which is expected as 128 in the recorded alpha.
        state.color[3] = 0.5f;
        DoButton(state, rect, GUIContent{}, style);
    };

    for (int64_t type : {kNativeEventLayout, kNativeEventMouseMove})
        Pass(type, 0, 0, button);
    EXPECT_TRUE(sink.lines.empty()) << "only a Repaint draws";

    // Away from the pointer, under it, and pressed (hot) under it.
    Pass(kNativeEventRepaint, 0, 0, button);
    Pass(kNativeEventRepaint, 30, 30, button);
    // The press draws nothing itself but makes the button hot. The next Repaint shows the active
    // background only if the button gets the same control ID in both passes.
    Pass(kNativeEventMouseDown, 30, 30, button);
    Pass(kNativeEventRepaint, 30, 30, button);
    const std::string clip = " clip -10000,-10000,40000,40000";
    const std::string tail = " rgba 255,255,255,128 border 3,4,5,6" + clip;
    const std::vector<std::string> expected = {
        "quad 9,19,53,24 tex " + std::to_string(style.states[0].background) + tail,
        "quad 9,19,53,24 tex " + std::to_string(style.states[1].background) + tail,
        "quad 9,19,53,24 tex " + std::to_string(style.states[2].background) + tail,
    };
    // Comparing the whole list checks the order as well as the count: four passes ran since the
    // last check, and the mouse-down one must not have added a line.
    EXPECT_EQ(sink.lines, expected);
}

TEST_F(GUIDrawingFixture, HoverNeverShowsWhileTheSharedHoverIsNotAllowed)
{
    GUIStyle style;
    style.states[kStyleStateNormal].background = Texture(4, 4);
    style.states[kStyleStateHover].background = Texture(4, 4);
    // Has to come after SetUp, which allows hover again. The pointer at (5, 5) is inside the
    // button and both states have a background, so a wrongly chosen hover state would show up as
    // the other texture ID.
    GetSharedControlState().hoverAllowed = false;
    Pass(kNativeEventRepaint, 5, 5, [&] { DoButton(state, GUIRect{0, 0, 10, 10}, GUIContent{}, style); });
    // Put back before the ASSERT, which leaves the test at once when it fails; TearDown does not
    // restore this flag.
    GetSharedControlState().hoverAllowed = true;
    ASSERT_EQ(sink.quads.size(), 1u);
    EXPECT_EQ(sink.quads[0].texture, style.states[kStyleStateNormal].background);
}

TEST_F(GUIDrawingFixture, LabelsDrawOnRepaintAndCullOnlyAboveAndBelow)
{
    GUIStyle style;
    style.states[kStyleStateNormal].background = Texture(4, 4);
    // The visible rectangle runs from -10000 to 30000 on both axes. A label at y -10020 ends at
    // -10010 and one at 30001 starts below the limit, so both are culled. The one at x -20000 ends
    // at -19990, just as far outside, and is still drawn.
    const struct
    {
        GUIRect rect;
        int64_t type;
        size_t quads;
    } cases[] = {
        {{0, 0, 10, 10}, kNativeEventRepaint, 1},      {{0, 0, 10, 10}, kNativeEventMouseDown, 0},
        {{0, -10020, 10, 10}, kNativeEventRepaint, 0}, {{0, 30001, 10, 10}, kNativeEventRepaint, 0},
        {{-20000, 0, 10, 10}, kNativeEventRepaint, 1}, // no horizontal culling
    };
    for (const auto& c : cases)
    {
        sink.quads.clear();
        Pass(c.type, 0, 0, [&] { DoLabel(state, c.rect, GUIContent{}, style); });
        EXPECT_EQ(sink.quads.size(), c.quads) << c.rect.x << "," << c.rect.y << " type " << c.type;
    }
}

TEST_F(GUIDrawingFixture, ImagesArePlacedAndScaledInTheContent)
{
    GUIContent content;
    content.image = Texture(64, 64);
    GUIStyle style;
    style.padding = {2, 2, 2, 2};
    style.alignment = 1;

    // Image only in a 32 x 16 content rectangle: 16 x 16, centred; not clipped, so the visible rectangle.
    style.imagePosition = 2;
    // Padding leaves 32 x 16 at (2, 2). The 64 x 64 image is scaled by the smaller ratio, 16 / 64,
    // to 16 x 16, and centring puts it at x 2 + (32 - 16) / 2 = 10.
    Pass(kNativeEventRepaint, 0, 0, [&] { DoLabel(state, GUIRect{0, 0, 36, 20}, content, style); });
    // The style has no background, so the image is the one quad expected.
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "quad 10,2,16,16 tex " + std::to_string(content.image) +
                                 " rgba 255,255,255,255 border 0,0,0,0 clip -10000,-10000,40000,40000");

    // Left of a missing text: scaled to the content height and placed at the content's corner.
    sink.lines.clear();
    style.imagePosition = 0;
    style.alignment = 0;
    // The size is again 16 x 16 from the content height, but x is now 2, the left padding, since
    // nothing centres it.
    Pass(kNativeEventRepaint, 0, 0, [&] { DoLabel(state, GUIRect{0, 0, 36, 20}, content, style); });
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "quad 2,2,16,16 tex " + std::to_string(content.image) +
                                 " rgba 255,255,255,255 border 0,0,0,0 clip -10000,-10000,40000,40000");
}

TEST_F(GUIDrawingFixture, AnEmptyClipDrawsNothing)
{
    GUIStyle style;
    style.states[kStyleStateNormal].background = Texture(4, 4);
    GUIContent content;
    // With an image as well as a background, the label has two separate quads to suppress, so the
    // check covers both drawing paths.
    content.image = Texture(8, 8);
    style.imagePosition = 2;
    Pass(kNativeEventRepaint, 0, 0,
         [&]
         {
             Vector2f scroll(0, 0);
             // A zero-width scroll view: its visible rectangle is empty.
             state.clip.Push(event, GUIClipRect{0, 0, 0, 50}, scroll, Vector2f(0, 0), false);
             DoLabel(state, GUIRect{0, 0, 20, 20}, content, style);
             // Popped inside the body so that the pass ends with the stack as it began it.
             state.clip.Pop(event);
         });
    EXPECT_TRUE(sink.quads.empty()) << "an infinite clip scale times a zero offset would be NaN";
}

TEST_F(GUIDrawingFixture, TheClipRectangleReachesTheDeviceTransformAndTheTextureHasAZeroRing)
{
    EXPECT_TRUE(SetGUIClipTextureRect(GUIClipRect{10, 20, 100, 50}));
    // A rectangle without width has no finite scale, so the call reports false and the caller has
    // to skip the draw.
    EXPECT_FALSE(SetGUIClipTextureRect(GUIClipRect{10, 20, 0, 50}));
    Texture2D* clip = GetGUIClipTexture();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip, GetGUIClipTexture()) << "made once";
    EXPECT_STREQ(clip->GetName(), kGUIClipTextureName);
    EXPECT_EQ(clip->GetDataWidth(), 16);
    EXPECT_EQ(clip->GetHideFlags(), kGUIResourceHideFlags);
    EXPECT_EQ(clip->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(clip->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(clip->GetTextureFormat(), kTexFormatAlpha8);
    ImageView view;
    ASSERT_TRUE(clip->GetWritableImageView(0, 0, &view));
    const uint8_t* pixels = ViewData(view);
    // The outermost texels on all four sides are 0 and the samples inside, from 1 to 14, are 255.
    // The pairs (1, 1) and (14, 14) pin the ring to a thickness of one texel.
    const struct
    {
        int x, y;
        uint8_t value;
    } samples[] = {{0, 0, 0},   {8, 0, 0},   {15, 8, 0},    {8, 15, 0},
                   {0, 7, 0},   {1, 1, 255}, {14, 14, 255}, {7, 9, 255}};
    // Alpha8 stores one byte a texel and the texture is 16 wide, so a row is 16 bytes and (7, 9)
    // is read at 9 x 16 + 7 = 151.
    for (const auto& p : samples)
        EXPECT_EQ(pixels[p.y * 16 + p.x], p.value) << p.x << ", " << p.y;
    // The lookup gives an index, so zero is a valid hit and the test is for not negative.
    EXPECT_GE(GetGlobalShaderState().properties.FindProperty(kShaderPropTexture,
                                                             FastPropertyName(kGUIClipTextureProperty)),
              0)
        << "the shaders find it as a global texture";
    // The player's object clean-up at quit takes the texture; a test program has none, so the test does.
    objects.push_back(clip);
}

// The style's last font fallback: the built-in font, or a plain log line and none when it cannot be
// loaded, asked again at the next call.
TEST_F(GUIDrawingFixture, AMissingBuiltinFontIsLoggedAndAskedForAgain)
{
    // Static because the resolver is a plain function pointer, so its lambda cannot capture
    // locals. Statics also keep their values when the test is repeated in one process, hence the
    // explicit reset below.
    static int asked = 0;
    static TextRenderingPrivate::Font* answer = nullptr;
    asked = 0;
    const TextRenderingPrivate::BuiltinFontResolver previous = TextRenderingPrivate::SetBuiltinFontResolver(
        [](const char* name) -> TextRenderingPrivate::Font*
        {
            EXPECT_STREQ(name, "Arial.ttf");
            ++asked;
            return answer;
        });
    {
        // Each call gets a capture of its own, so the message logged for the failure is not
        // counted against the successful call.
        objects_test::LogCapture log;
        EXPECT_EQ(GetGUIBuiltinFont(), nullptr);
        EXPECT_EQ(log.CountExact("Couldn't load default font or font material!"), 1u);
    }
    // The helper returns an ID, while the resolver must hand out a pointer, so the ID is resolved
    // here. The fixture still owns the font.
    answer = static_cast<TextRenderingPrivate::Font*>(Object::IDToPointer(SyntheticFont()));
    {
        objects_test::LogCapture log;
        EXPECT_EQ(GetGUIBuiltinFont(), answer);
        EXPECT_TRUE(log.Entries().empty());
    }
    EXPECT_EQ(asked, 2) << "a failed load is not remembered";
    // The previous resolver must be back before TearDown deletes the font that this one returns.
    TextRenderingPrivate::SetBuiltinFontResolver(previous);
    answer = nullptr;
}

TEST_F(GUIDrawingFixture, MeasuringWithoutAFontUsesTheImageAndPadding)
{
    GUIStyle style;
    style.padding = {1, 2, 3, 4};
    GUIContent content;
    content.image = Texture(20, 10);
    // Padding is left, right, top, bottom: 20 + 1 + 2 = 23 wide and 10 + 3 + 4 = 17 high.
    const Vector2f size = CalcSize(state, style, content);
    EXPECT_EQ(size.x, 23.0f);
    EXPECT_EQ(size.y, 17.0f);
    // An image cannot wrap, so the narrowest and widest widths are the same, and the height below
    // stays 17 even when 100 units of width are offered.
    const GUIMinMaxWidth widths = CalcMinMaxWidth(state, style, content);
    EXPECT_EQ(widths.minWidth, 23.0f);
    EXPECT_EQ(widths.maxWidth, 23.0f);
    EXPECT_EQ(CalcHeight(state, style, content, 100.0f), 17.0f);
}
TEST_F(GUIDrawingFixture, TextsDrawTheirGeneratorInTheStateColourAndClipWhenTheyDoNotFit)
{
    GUIStyle style;
    style.font = SyntheticFont();
    style.padding = {2, 2, 2, 2};
    style.states[kStyleStateNormal].textColor[0] = 1.0f;
    GUIContent content;
    content.text = u"ABCDE";

    Pass(kNativeEventRepaint, 0, 0, [&] { DoLabel(state, GUIRect{0, 0, 100, 20}, content, style); });
    ASSERT_EQ(sink.texts.size(), 1u);
    // A reference into the sink's vector. The next pass appends to that vector and may move its
    // elements, so everything about this text has to be checked before then.
    const GUITextDraw& fits = sink.texts[0];
    ASSERT_NE(fits.generator, nullptr);
    // Five characters of 10 units make 50, which fits the 96-unit content width, so the visible
    // rectangle stays in force as the clip.
    EXPECT_EQ(fits.generator->m_BoundsWidth, 50.0f);
    EXPECT_EQ(fits.rect.x, 2.0f);
    EXPECT_EQ(fits.rect.width, 50.0f);
    EXPECT_EQ(fits.generator->m_Color, ColorRGBA32(255, 0, 0, 255)) << "the normal state's text colour";
    EXPECT_EQ(fits.clip.width, 40000.0f) << "a text that fits is not cut";

    // 50 units of text in a 30-unit content rectangle, shifted by the content and clip offsets.
    style.textClipping = 1;
    style.contentOffset[0] = 3;
    style.clipOffset[0] = -1;
    Pass(kNativeEventRepaint, 0, 0, [&] { DoLabel(state, GUIRect{0, 0, 34, 20}, content, style); });
    ASSERT_EQ(sink.texts.size(), 2u);
    // The cut is the content rectangle moved by both offsets: x = 2 + 3 - 1 = 4, y = 2, width 34 -
    // 4 = 30 and height 20 - 4 = 16.
    const GUIClipRect& cut = sink.texts[1].clip;
    EXPECT_EQ(cut.x, 4.0f);
    EXPECT_EQ(cut.y, 2.0f);
    EXPECT_EQ(cut.width, 30.0f);
    EXPECT_EQ(cut.height, 16.0f);
    EXPECT_EQ(GetGUIClipTextureRect().width, 40000.0f) << "the visible rectangle is set back after the cut";
}

TEST_F(GUIDrawingFixture, MeasuringTextUsesTheStyleFontLineHeightAndWrapLimit)
{
    GUIStyle style;
    style.font = SyntheticFont();
    style.padding = {1, 2, 3, 4};
    // Size 0 means the font's own size of 10, giving 12. Line height grows by 1.2 a unit, so 20
    // gives 24; size 1000 gives 600, the height of size 500, which shows the size is capped there.
    const struct
    {
        int32_t fontSize;
        float lineHeight;
    } heights[] = {{0, 12.0f}, {20, 24.0f}, {1000, 600.0f}};
    for (const auto& h : heights)
    {
        style.fontSize = h.fontSize;
        EXPECT_EQ(GetStyleLineHeight(style), h.lineHeight) << "font size " << h.fontSize;
    }
    style.fontSize = 0;

    EXPECT_EQ(CalcSize(state, style, GUIContent{}).y, 12.0f + 7.0f) << "an empty content is one line high";
    GUIContent imageOnly;
    // Any non-zero ID makes the content count as not empty. No texture is created for it, because
    // the text-only style set next leaves the image out of the measurement.
    imageOnly.image = 12345;
    style.imagePosition = 3;
    EXPECT_EQ(CalcSize(state, style, imageOnly).y, 7.0f)
        << "a text-only style leaves the image out, but the content is not empty: no line";
    style.imagePosition = 0;
    GUIContent twenty;
    twenty.text = u"ABCDEFGHIJKLMNOPQRST";
    const Vector2f size = CalcSize(state, style, twenty);
    EXPECT_EQ(size.x, 200.0f + 3.0f);
    style.wordWrap = true;
    const GUIMinMaxWidth widths = CalcMinMaxWidth(state, style, twenty);
    // The text is one 200-unit word, yet the minimum is held to 32 plus the side paddings; the
    // maximum remains the whole unwrapped line.
    EXPECT_EQ(widths.minWidth, 32.0f + 3.0f);
    EXPECT_EQ(widths.maxWidth, 200.0f + 3.0f);
    // Less the padding of 3, the widths are 50 and 200. The first holds five of the twenty
    // characters, so the word has to be broken over several lines; the second holds them all on
    // one.
    EXPECT_GT(CalcHeight(state, style, twenty, 53.0f), CalcHeight(state, style, twenty, 203.0f))
        << "a wrapping text is higher at a narrower width";
}
// Styles from bundles may carry anything: whatever a bad style holds, a pass draws and measures without a
// non-finite rectangle reaching the device, and the next pass with a sound style draws as usual.
TEST_F(GUIDrawingFixture, BadStylesDrawNothingNonFiniteAndLeaveTheNextPassClean)
{
    // Made once and shared by all cases, so a failure in one case comes from its spoiled field and
    // not from a different resource.
    const int32_t background = Texture(8, 8);
    const int32_t font = SyntheticFont();
    struct Case
    {
        const char* name;
        void (*spoil)(GUIStyle&);
    };
    const Case cases[] = {
        {"negative borders", [](GUIStyle& s) { s.border = {-3, -4, -5, -6}; }},
        {"negative padding and overflow",
         [](GUIStyle& s)
         {
             s.padding = {-20, -20, -20, -20};
             s.overflow = {-30, -30, -30, -30};
         }},
        {"NaN fixed width", [](GUIStyle& s) { s.fixedWidth = NAN; }},
        {"NaN fixed height", [](GUIStyle& s) { s.fixedHeight = NAN; }},
        {"infinite fixed sizes",
         [](GUIStyle& s)
         {
             s.fixedWidth = INFINITY;
             s.fixedHeight = -INFINITY;
         }},
        {"NaN offsets",
         [](GUIStyle& s)
         {
             s.contentOffset[0] = NAN;
             s.clipOffset[1] = NAN;
         }},
        {"no font", [](GUIStyle& s) { s.font = 0; }},
        {"a font ID nothing has", [](GUIStyle& s) { s.font = 987654; }},
        {"a texture ID nothing has", [](GUIStyle& s) { s.states[kStyleStateNormal].background = 987655; }},
        {"a huge font size", [](GUIStyle& s) { s.fontSize = 2000000000; }},
    };
    GUIContent content;
    content.text = u"ABC";
    const auto finite = [](const GUIRect& r)
    { return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new style for each case keeps one case's damage out of the next. The spoiling runs
        // after the good font and background are set, so it can overwrite them.
        GUIStyle style;
        style.font = font;
        style.states[kStyleStateNormal].background = background;
        style.wordWrap = true;
        c.spoil(style);
        sink.quads.clear();
        sink.texts.clear();
        Pass(kNativeEventRepaint, 0, 0,
             [&]
             {
                 DoButton(state, GUIRect{10, 10, 60, 20}, content, style);
                 DoLabel(state, GUIRect{10, 40, 60, 20}, content, style);
                 // The measured values are ignored: a bad style may give any size, and the point
                 // is that the calls return.
                 CalcSize(state, style, content);
                 CalcHeight(state, style, content, 30.0f);
                 CalcMinMaxWidth(state, style, content);
             });
        // Drawing nothing is acceptable for a bad style, so an empty list passes; a quad that does
        // arrive must have four finite numbers.
        for (const GUIQuad& q : sink.quads)
            EXPECT_TRUE(finite(q.rect)) << "quad " << q.rect.x << "," << q.rect.y << "," << q.rect.width << ","
                                        << q.rect.height;
        for (const GUITextDraw& t : sink.texts)
            EXPECT_TRUE(finite(t.rect)) << "text " << t.rect.x << "," << t.rect.y;

        // Uses the same state and clip stack as the spoiled pass, so a leftover entry or broken
        // transform would show here. With no text or image, the one expected quad is the
        // background at the label's own rectangle.
        GUIStyle sound;
        sound.states[kStyleStateNormal].background = background;
        sink.quads.clear();
        Pass(kNativeEventRepaint, 0, 0, [&] { DoLabel(state, GUIRect{1, 2, 30, 40}, GUIContent{}, sound); });
        ASSERT_EQ(sink.quads.size(), 1u);
        EXPECT_EQ(sink.quads[0].rect.x, 1.0f);
        EXPECT_EQ(sink.quads[0].rect.width, 30.0f);
        EXPECT_EQ(state.clip.GetEntries().size(), 0u) << "every pass ends its clip stack";
    }
}

struct GUITextCursorFixture : GUIDrawingFixture
{
    GUIStyle style;
    GUIContent content;

    // The base SetUp must be called by hand, since googletest runs just the most derived override;
    // without it there is no current event and no sink.
    void SetUp() override
    {
        GUIDrawingFixture::SetUp();
        style.font = SyntheticFont();
        style.padding = {2, 2, 2, 2};
        content.text = u"ABCDE";
    }

    // Clears the quads first and returns a copy, so a result stays valid after later calls. The
    // two indices may come in either order, and both the same means a caret.
    std::vector<GUIQuad> Selection(const GUIRect& rect, int32_t first, int32_t last, bool focus = true,
                                   bool composition = false)
    {
        sink.quads.clear();
        // Filled by position: after three flags come focus, composition, the two indices, the
        // cursor colour and the selection colour. A new or reordered member changes the meaning of
        // this list without a compile error where types convert.
        GUITextSelectionDraw selection{false, false, false,        focus,          composition,
                                       first, last,  {1, 1, 1, 1}, {0, 0, 1, 0.5f}};
        Pass(kNativeEventRepaint, 0, 0,
             [&] { DrawWithTextSelection(state, style, rect, content, selection); });
        return sink.quads;
    }
};

TEST_F(GUITextCursorFixture, PositionsAndIndicesMeetAndCountWhatFits)
{
    const GUIRect rect{0, 0, 100, 20};
    Pass(kNativeEventRepaint, 0, 0,
         [&]
         {
             style.contentOffset[0] = 3;
             style.clipOffset[0] = -5;
             // Runs to 5 inclusive because the position after the last character is valid too.
             // Padding 2, offset 3 and clip offset -5 cancel out, so index 3 lies at x 30, and
             // feeding that point back must return 3.
             for (int32_t index = 0; index <= 5; ++index)
             {
                 const Vector2f p = GetCursorPixelPosition(state, style, rect, content, index);
                 EXPECT_EQ(p.x, 2.0f + 10.0f * float(index) - 2.0f) << index;
                 EXPECT_EQ(GetCursorStringIndex(state, style, rect, content, p), index);
             }
         });
    // Three characters take 30 of the 34 units and a fourth would need 40.
    EXPECT_EQ(GetNumCharactersThatFitWithinWidth(style, content.text, 34.0f), 3);

    // Without text to hit, the answer is index 0, even at a point well inside the field.
    GUIStyle imageOnly = style;
    imageOnly.wordWrap = true;
    imageOnly.imagePosition = 2;
    Pass(kNativeEventRepaint, 0, 0,
         [&] { EXPECT_EQ(GetCursorStringIndex(state, imageOnly, rect, content, Vector2f(30, 5)), 0); });
}

TEST_F(GUITextCursorFixture, CaretsAndSelectionsAreQuadsOfTheWhiteTexture)
{
    // A caret at the end of a text that fills the field exactly is drawn one unit inside it.
    const std::vector<GUIQuad> end = Selection(GUIRect{0, 0, 52, 20}, 5, 5);
    ASSERT_EQ(end.size(), 1u);
    // The text starts at 2 and is 50 wide, so its end is at 52, the field's right edge, where a
    // one-unit caret would fall outside; it is pulled back to 51.
    EXPECT_EQ(end[0].rect.x, 51.0f);
    EXPECT_EQ(end[0].rect.width, 1.0f);
    EXPECT_EQ(end[0].rect.height, 12.0f) << "one line of the font";
    EXPECT_EQ(end[0].color, ColorRGBA32(255, 255, 255, 255));

    // A selection within one line is one unit wider than the distance between its ends.
    const std::vector<GUIQuad> within = Selection(GUIRect{0, 0, 100, 20}, 3, 1);
    ASSERT_EQ(within.size(), 1u);
    // The indices were given as 3 then 1 and are put in order: the ends lie at 12 and 32, so the
    // quad starts at 12 and is 20 + 1 wide.
    EXPECT_EQ(within[0].rect.x, 12.0f);
    EXPECT_EQ(within[0].rect.width, 21.0f);
    EXPECT_EQ(within[0].color, ColorRGBA32(0, 0, 255, 128));

    EXPECT_TRUE(Selection(GUIRect{0, 0, 100, 20}, 1, 3, false).empty()) << "no caret without keyboard focus";

    // A clipping field narrower than its padding has an empty content area, so an empty clip: no caret.
    style.textClipping = 1;
    EXPECT_TRUE(Selection(GUIRect{0, 0, 3, 20}, 1, 1).empty()) << "the previous clip transform would show it";
    // The style is a member used by the calls that follow, so clipping is switched off again.
    style.textClipping = 0;

    // A composition on one line: its underline, then the caret at its end.
    const std::vector<GUIQuad> composing = Selection(GUIRect{0, 0, 100, 20}, 1, 3, true, true);
    // The order is part of the check, since the quads are told apart by index. The underline is
    // max(0.03 x 12, 1) = 1 high, and the caret stands at 2 + 3 x 10 = 32.
    ASSERT_EQ(composing.size(), 2u);
    EXPECT_EQ(composing[0].rect.width, 21.0f);
    EXPECT_EQ(composing[0].rect.height, 1.0f) << "max(0.03 h, 1)";
    EXPECT_EQ(composing[1].rect.x, 32.0f);
    EXPECT_EQ(composing[1].rect.width, 1.0f);
}

// The underline of composed text takes the colour the text is drawn in: the state's text colour times the
// GUI colour and the content colour; the caret after it takes the cursor colour times the GUI colour only.
TEST_F(GUITextCursorFixture, TheCompositionUnderlineIsTintedByTheGUIAndContentColours)
{
    // No state has a background, so the normal state is drawn.
    style.states[kStyleStateNormal].textColor[0] = 1.0f;
    style.states[kStyleStateNormal].textColor[1] = 1.0f;
    style.states[kStyleStateNormal].textColor[2] = 1.0f;
    style.states[kStyleStateNormal].textColor[3] = 1.0f;
    // Built here rather than through the Selection helper because the tints have to be set inside
    // the pass, just before the draw.
    GUITextSelectionDraw selection{false, false, false, true, true, 1, 3, {1, 1, 1, 1}, {0, 0, 1, 0.5f}};
    sink.quads.clear();
    Pass(kNativeEventRepaint, 0, 0,
         [&]
         {
             // Each tint changes channels the other leaves at 1, so a missing factor is visible.
             // White text gives (0, 0.5, 1, 0.5), or 0, 128, 255, 128; the white cursor takes this
             // tint alone and gives 255, 128, 255, 255.
             const float gui[4] = {1.0f, 0.5f, 1.0f, 1.0f};
             const float contentColour[4] = {0.0f, 1.0f, 1.0f, 0.5f};
             std::copy(std::begin(gui), std::end(gui), state.color);
             std::copy(std::begin(contentColour), std::end(contentColour), state.contentColor);
             DrawWithTextSelection(state, style, GUIRect{0, 0, 100, 20}, content, selection);
         });
    ASSERT_EQ(sink.quads.size(), 2u);
    EXPECT_EQ(sink.quads[0].color, ColorRGBA32(0, 128, 255, 128)) << "the underline";
    EXPECT_EQ(sink.quads[1].color, ColorRGBA32(255, 128, 255, 255)) << "the caret";
}
} // namespace imgui_test
