// The layout engine on the synthetic font: a table of texts with every quad, the index lists, the line
// records and the block's bounds worked out by hand; then colours, materials, the character limit and the
// tab and quad-rectangle inputs that stored data can make meaningless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/text/Font.h"
#include "engine/text/TextLayout.h"
#include "engine/text/tests/SyntheticFont.h"

using namespace TextRenderingPrivate;

namespace
{
// One quad as its edges: v0 (l, t), v1 (r, t), v2 (r, b), v3 (l, b).
struct Quad
{
    // Layout y grows downwards, so a glyph's bottom is the larger number: G(8, 0) is {8, 0, 18,
    // 10}.
    float l, t, r, b;
};
// A glyph whose top-left is (x, top); a zero-height quad at (x, y) of width w.
Quad G(float x, float top)
{
    // The synthetic glyph reaches from 8 above the baseline to 2 below it, so on a first line with
    // its baseline at 8 it covers y from 0 to 10.
    return {x, top, x + 10, top + 10};
}
// Characters that draw nothing still take four vertices, which keeps quad i the quad of character
// i. Here y is the baseline: 8 on the first line and 20 on the second. A blank has w = 4; tabs,
// tag characters and line feeds have 0.
Quad Z(float x, float y, float w = 0)
{
    return {x, y, x + w, y};
}
// Serves runs of markup, whose characters collapse to equal empty quads at one pen position.
std::vector<Quad> Repeat(Quad q, int n)
{
    return std::vector<Quad>((size_t)n, q);
}
std::vector<Quad> Join(std::initializer_list<std::vector<Quad>> parts)
{
    std::vector<Quad> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// x is the left edge of the block and turns negative when the text is centred or right aligned
// about x = 0.
struct Bounds
{
    float x, y, width, height;
};

// The results of one run, copied out of the layout.
struct Result
{
    // Copies rather than pointers, since both the layout and the vertex array it fills are locals
    // of LayOut.
    bool fits = false;
    std::vector<UIVertex> vertices;
    // One list for each material slot, the unused ones included, so a test can also check that a
    // slot stayed empty.
    std::vector<std::vector<uint16_t>> indices;
    int32_t materials = 0;
    std::vector<UILineInfo> lines;
    std::vector<Vector2f> cursors;
    std::vector<float> advances;
    Bounds bounds{};
};

// Prepare has to run before Layout, and the getters are read only after both. The array holds 4
// vertices per code unit and 4 more for the closing line feed; a smaller one would cut the text.
Result LayOut(Font& font, const std::u16string& text, const TextLayoutSettings& settings)
{
    std::vector<UIVertex> vertices(4 * text.size() + 4);
    TextLayout layout((const uint16_t*)text.data(), (int32_t)text.size(), font, settings, vertices.data(),
                      (int32_t)vertices.size());
    Result r;
    EXPECT_TRUE(layout.Prepare());
    r.fits = layout.Layout();
    layout.GetBounds(r.bounds.x, r.bounds.y, r.bounds.width, r.bounds.height);
    // Lines dropped by a height limit leave the end of the array unused, so only the reported
    // vertices are taken over.
    r.vertices.assign(vertices.begin(), vertices.begin() + layout.GetVertexCount());
    r.materials = layout.GetMaterialCount();
    for (int32_t m = 0; m < kTextLayoutMaxMaterials; ++m)
    {
        int32_t count = 0;
        // count is an output: GetIndices sets it to the length of the list it returns.
        const uint16_t* list = layout.GetIndices(m, count);
        r.indices.emplace_back(list, list + count);
    }
    r.lines = layout.GetLines();
    r.cursors = layout.GetCursorPositions();
    r.advances = layout.GetAdvances();
    return r;
}

// Each character is two triangles, (1, 2, 0) and (2, 3, 0), on its own four vertices. Character 2
// gives 9, 10, 8, 10, 11, 8. The order is part of the check, not just the set of indices.
std::vector<uint16_t> IndicesOf(const std::vector<int>& characters)
{
    std::vector<uint16_t> out;
    for (int i : characters)
        for (int k : {1, 2, 0, 2, 3, 0})
            out.push_back((uint16_t)(4 * i + k));
    return out;
}

class TextLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Font = CreateObjectOfClass<Font>();
        m_Font->Reset();
        text_test::MakeSyntheticFont(*m_Font);
    }
    void TearDown() override { DestroyObject(m_Font); }
    Font* m_Font = nullptr;
};

// One row of the table: the input, the settings that differ between rows, and the full expected
// result.
struct LayoutCase
{
    const char* name;
    std::u16string text;
    // A width of 0 means no wrapping; a height limit is switched off with kNoLimit.
    float width, height;
    // Alignment 0 is left, 1 centred and 2 right.
    int32_t tabSize, alignment;
    bool fits;
    // One quad for each laid out character, the last being the line feed that closes the text or
    // the last line kept.
    std::vector<Quad> quads;
    // The characters that have indices. Blanks, tabs, line feeds and markup have none, so this
    // list is often shorter than quads.
    std::vector<int> indexed;
    // Each record is the first character, the line height and the top of the line.
    std::vector<UILineInfo> lines;
    Bounds bounds;
};

// The largest finite float, so no block can be taller.
constexpr float kNoLimit = 3.402823466e+38f;
// 43 characters long: the quad stands on the first, and the other 42 and the closing line feed are
// the 43 empty quads expected in the table.
const std::u16string kQuadTag = u"<quad size=20 x=0.5 y=0 width=0.5 height=1>";

// Built on the first call. kQuadTag is defined above and thus initialised before anything further
// down in this file can ask for the table.
const std::vector<LayoutCase>& LayoutCases()
{
    // Pen positions follow the advances. In "AV" the pen is at 10 after A and kerning takes it to
    // 8, so the text ends at 18; in "A V" the blank ends at 14 and V still moves back to 12. In
    // "aaaa bbbb" the second word would end at 84, over the width of 60, so it starts a new line
    // at y 12. The block is as high as the last line's top plus 10, here 22, and its width of 44
    // includes the blank. Right aligned, the bounds start at -44 for that reason, though the first
    // glyph is at -40.
    static const std::vector<LayoutCase> cases = {
        {"Empty", u"", 0, kNoLimit, 4, 0, true, {Z(0, 8)}, {}, {{0, 12, 0}}, {0, 0, 0, 10}},
        {"Kerning",
         u"AV",
         0,
         kNoLimit,
         4,
         0,
         true,
         {G(0, 0), G(8, 0), Z(18, 8)},
         {0, 1},
         {{0, 12, 0}},
         {0, 0, 18, 10}},
        {"KerningAcrossABlank",
         u"A V",
         0,
         kNoLimit,
         4,
         0,
         true,
         {G(0, 0), Z(10, 8, 4), G(12, 0), Z(22, 8)},
         {0, 2},
         {{0, 12, 0}},
         {0, 0, 22, 10}},
        // The static font has no bold glyphs: "c" keeps its indices on a quad without area.
        {"BoldTag",
         u"a<b>c</b>",
         0,
         kNoLimit,
         4,
         0,
         true,
         Join({{G(0, 0)}, Repeat(Z(10, 8), 9)}),
         {0, 4},
         {{0, 12, 0}},
         {0, 0, 10, 10}},
        {"UpperCaseTag",
         u"a<B>c</B>",
         0,
         kNoLimit,
         4,
         0,
         true,
         Join({{G(0, 0)}, Repeat(Z(10, 8), 9)}),
         {0, 4},
         {{0, 12, 0}},
         {0, 0, 10, 10}},
        {"UnclosedTag",
         u"a<b>c",
         0,
         kNoLimit,
         4,
         0,
         true,
         {G(0, 0), G(10, 0), G(20, 0), G(30, 0), G(40, 0), Z(50, 8)},
         {0, 1, 2, 3, 4},
         {{0, 12, 0}},
         {0, 0, 50, 10}},
        {"UnknownTag",
         u"<x=1>",
         0,
         kNoLimit,
         4,
         0,
         true,
         {G(0, 0), G(10, 0), G(20, 0), G(30, 0), G(40, 0), Z(50, 8)},
         {0, 1, 2, 3, 4},
         {{0, 12, 0}},
         {0, 0, 50, 10}},
        // Height 20, width 20 x 0.5 / 1; the line takes the quad's size: ascent 16, descent -4, height 24.
        {"Quad",
         kQuadTag,
         0,
         kNoLimit,
         4,
         0,
         true,
         Join({{{0, -4, 10, 16}}, Repeat(Z(10, 16), 43)}),
         {0},
         {{0, 24, 0}},
         {0, 0, 10, 20}},
        {"WrapBeforeTheSecondWord",
         u"aaaa bbbb",
         60,
         kNoLimit,
         4,
         0,
         true,
         {G(0, 0), G(10, 0), G(20, 0), G(30, 0), Z(40, 8, 4), G(0, 12), G(10, 12), G(20, 12), G(30, 12),
          Z(40, 20)},
         {0, 1, 2, 3, 5, 6, 7, 8},
         {{0, 12, 0}, {5, 12, 12}},
         {0, 0, 44, 22}},
        // Right aligned: the first line ends at its last "a", not at the blank behind it.
        {"WrapRightAligned",
         u"aaaa bbbb",
         60,
         kNoLimit,
         4,
         2,
         true,
         {G(-40, 0), G(-30, 0), G(-20, 0), G(-10, 0), Z(0, 8, 4), G(-40, 12), G(-30, 12), G(-20, 12),
          G(-10, 12), Z(0, 20)},
         {0, 1, 2, 3, 5, 6, 7, 8},
         {{0, 12, 0}, {5, 12, 12}},
         {-44, 0, 44, 22}},
        {"OneWordFillsTheLine",
         u"aaaa",
         25,
         kNoLimit,
         4,
         0,
         false,
         {G(0, 0), G(10, 0), G(0, 12), G(10, 12), Z(20, 20)},
         {0, 1, 2, 3},
         {{0, 12, 0}, {2, 12, 12}},
         {0, 0, 20, 22}},
        {"Tabs",
         u"\t\t",
         0,
         kNoLimit,
         4,
         0,
         true,
         {Z(16, 8), Z(32, 8), Z(32, 8)},
         {},
         {{0, 12, 0}},
         {0, 0, 32, 10}},
        // Centred: the line, its closing line feed included, moves so that it is centred on x = 0.
        {"Centred",
         u"aa",
         0,
         kNoLimit,
         4,
         1,
         true,
         {G(-10, 0), G(0, 0), Z(10, 8)},
         {0, 1},
         {{0, 12, 0}},
         {-10, 0, 20, 10}},
        // Tab size 0 (stored data): the tab is a blank.
        {"TabSizeZero",
         u"\ta",
         0,
         kNoLimit,
         0,
         0,
         true,
         {Z(0, 8, 4), G(4, 0), Z(14, 8)},
         {1},
         {{0, 12, 0}},
         {0, 0, 14, 10}},
        {"OneLineHeightLimit",
         u"a\nb\nc",
         0,
         10,
         4,
         0,
         false,
         {G(0, 0), Z(10, 8)},
         {0},
         {{0, 12, 0}},
         {0, 0, 10, 10}},
        // The line that does not fit is the one the end of the text closes: the fits flag stands.
        {"FinalLineOverTheHeightLimit",
         u"a\nb",
         0,
         10,
         4,
         0,
         true,
         {G(0, 0), Z(10, 8)},
         {0},
         {{0, 12, 0}},
         {0, 0, 10, 10}},
    };
    return cases;
}

// The fixture already derives from Test, so only the parameter interface is added.
class TextLayoutTable : public TextLayoutTest, public ::testing::WithParamInterface<LayoutCase>
{
};

// The expected coordinates are whole numbers, which floats hold exactly, so they are compared
// without a tolerance.
TEST_P(TextLayoutTable, QuadsIndicesLinesAndBounds)
{
    const LayoutCase& c = GetParam();
    TextLayoutSettings settings;
    settings.width = c.width;
    settings.height = c.height;
    settings.tabSize = c.tabSize;
    settings.alignment = c.alignment;
    // Takes up the messages that the bold tags cause on a static font; the table does not check
    // them.
    objects_test::LogCapture log;
    const Result r = LayOut(*m_Font, c.text, settings);

    EXPECT_EQ(r.fits, c.fits);
    // Fatal, because the loop below indexes the vertices by the expected count and would read past
    // a shorter result.
    ASSERT_EQ(r.vertices.size(), 4 * c.quads.size());
    for (size_t i = 0; i < c.quads.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Quad& q = c.quads[i];
        const float expected[4][2] = {{q.l, q.t}, {q.r, q.t}, {q.r, q.b}, {q.l, q.b}};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(r.vertices[4 * i + k].position.x, expected[k][0]) << "vertex " << k;
            EXPECT_EQ(r.vertices[4 * i + k].position.y, expected[k][1]) << "vertex " << k;
            EXPECT_EQ(r.vertices[4 * i + k].position.z, 0.0f);
        }
    }
    // Holds for the empty text and the tabs too: material 0 is counted even when its index list is
    // empty.
    EXPECT_EQ(r.materials, 1);
    EXPECT_EQ(r.indices[0], IndicesOf(c.indexed));
    ASSERT_EQ(r.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i)
    {
        EXPECT_EQ(r.lines[i].startCharIdx, c.lines[i].startCharIdx) << i;
        EXPECT_EQ(r.lines[i].height, c.lines[i].height) << i;
        EXPECT_EQ(r.lines[i].topY, c.lines[i].topY) << i;
    }
    EXPECT_EQ(r.bounds.x, c.bounds.x);
    EXPECT_EQ(r.bounds.y, c.bounds.y);
    EXPECT_EQ(r.bounds.width, c.bounds.width);
    EXPECT_EQ(r.bounds.height, c.bounds.height);
    // Cursors are kept for the closing line feed as well, one to each quad.
    EXPECT_EQ(r.cursors.size(), c.quads.size());
}

// The row's name becomes part of the test's name, so names have to be unique and made of letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(Synthetic, TextLayoutTable, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextLayoutTest, CursorPositionsAndAdvancesFollowTheLineTopAndTheTabStops)
{
    const Result r = LayOut(*m_Font, u"a\t\tb", TextLayoutSettings());
    ASSERT_EQ(r.cursors.size(), 5u);
    // Tab stops are 16 apart. The first tab leads from 10 to 16, an advance of 6; the second
    // starts on a stop and goes a full 16 to 32. The closing line feed stands at 42 and advances
    // by 0.
    const float xs[] = {0, 10, 16, 32, 42};
    const float advances[] = {10, 6, 16, 10, 0};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(r.cursors[i].x, xs[i]) << i;
        EXPECT_EQ(r.cursors[i].y, 0.0f) << i;
        EXPECT_EQ(r.advances[i], advances[i]) << i;
    }
    // A quad's cursor is its baseline; its uv is the tag's rectangle.
    const Result q = LayOut(*m_Font, kQuadTag, TextLayoutSettings());
    EXPECT_EQ(q.cursors[0].y, 16.0f);
    EXPECT_EQ(q.advances[0], 10.0f);
    // The tag's rectangle runs from 0.5 to 1 in u and from 0 to 1 in v. The top vertices get v =
    // 1, since v grows upwards while layout y grows downwards.
    const float uv[4][2] = {{0.5f, 1}, {1, 1}, {1, 0}, {0.5f, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(q.vertices[k].uv0.x, uv[k][0]);
        EXPECT_EQ(q.vertices[k].uv0.y, uv[k][1]);
    }
}

TEST_F(TextLayoutTest, StaticFontLogsTheStyleOverrideOfABoldTag)
{
    objects_test::LogCapture log;
    LayOut(*m_Font, u"a<B>c</B>", TextLayoutSettings());
    // At least once, as the number of repeats is not part of the contract.
    EXPECT_GE(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1u);
    // A second capture, so that the messages of the first run are not counted. An unclosed tag is
    // plain text and asks for no style.
    objects_test::LogCapture plain;
    LayOut(*m_Font, u"a<b>c", TextLayoutSettings());
    EXPECT_EQ(plain.Count("Font size and style overrides"), 0u);
}

TEST_F(TextLayoutTest, ColourTagsQuotedOrNotAndUnreadableOnesAreWhite)
{
    struct
    {
        std::u16string text;
        // The position of the "a" behind the tag: "<color=#ff0000>" has 15 characters, and the
        // quotes add two.
        int index;
        ColorRGBA32 color;
    } cases[] = {
        {u"<color=#ff0000>a</color>", 15, ColorRGBA32(255, 0, 0, 255)},
        {u"<color='#ff0000'>a</color>", 17, ColorRGBA32(255, 0, 0, 255)},
        {u"<color=\"#00ff00\">a</color>", 17, ColorRGBA32(0, 255, 0, 255)},
        {u"<color=zz>a</color>", 10, ColorRGBA32(255, 255, 255, 255)},
    };
    TextLayoutSettings settings;
    // Blue as the base colour, so that the white of an unreadable tag cannot be mistaken for the
    // colour the text had anyway.
    settings.color = ColorRGBA32(0, 0, 255, 255).AsUInt32();
    for (const auto& c : cases)
    {
        const Result r = LayOut(*m_Font, c.text, settings);
        ASSERT_GT(r.vertices.size(), (size_t)(4 * c.index + 3));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(r.vertices[4 * c.index + k].color, c.color) << c.index;
        // The characters of the tags have no indices, so the "a" is the only one drawn.
        EXPECT_EQ(r.indices[0], IndicesOf({c.index}));
    }
}

TEST_F(TextLayoutTest, MaterialTagsSortIndicesAndOutOfRangeIndicesWarn)
{
    const Result r = LayOut(*m_Font, u"a<material=2>b</material>", TextLayoutSettings());
    // The count is the highest index used plus one, so material 1 is counted with an empty list.
    // The tag takes characters 1 to 12, which puts the "b" at 13.
    EXPECT_EQ(r.materials, 3);
    EXPECT_EQ(r.indices[0], IndicesOf({0}));
    EXPECT_TRUE(r.indices[1].empty());
    EXPECT_EQ(r.indices[2], IndicesOf({13}));

    objects_test::LogCapture log;
    const Result bad = LayOut(*m_Font, u"<material=9>b</material>", TextLayoutSettings());
    EXPECT_EQ(log.CountExact("Only 8 materials are allowed per TextMesh."), 1u);
    // An index out of range is dropped with a warning and the text stays on material 0, so the "b"
    // is still drawn.
    EXPECT_EQ(bad.materials, 1);
    EXPECT_EQ(bad.indices[0], IndicesOf({12}));
}

TEST_F(TextLayoutTest, TwentyThousandCharactersLogOnceAndLayOutTheLimit)
{
    const std::u16string text(20000, u'a');
    objects_test::LogCapture log;
    const Result r = LayOut(*m_Font, text, TextLayoutSettings());
    EXPECT_EQ(log.CountExact("String too long for TextMeshGenerator. Cutting off characters."), 1u);
    // The limit applies to the text alone; the closing line feed's quad comes on top of it but
    // adds no indices.
    EXPECT_EQ(r.vertices.size(), 4u * (kTextLayoutMaxCharacters + 1));
    ASSERT_EQ(r.indices[0].size(), 6u * kTextLayoutMaxCharacters);
    // The last two triangle corners checked here, offsets 0 and 2 of the last character, would
    // come out wrong if the limit let a vertex number outgrow 16 bits.
    EXPECT_EQ(r.indices[0].back(), 4 * (kTextLayoutMaxCharacters - 1));
    EXPECT_EQ(r.indices[0][r.indices[0].size() - 3], 4 * (kTextLayoutMaxCharacters - 1) + 2);
    EXPECT_EQ(r.bounds.width, 10.0f * kTextLayoutMaxCharacters);
    EXPECT_EQ(r.lines.size(), 1u);
}

TEST_F(TextLayoutTest, ATooSmallVertexArrayCutsTheTextWithoutWritingPastIt)
{
    const std::u16string text = u"abcdef";
    // Room for three characters, the closing line feed and two spare vertices. The spare ones make
    // no whole quad, so the limit is 18 / 4 = 4 quads less the closing one, and 16 vertices are
    // used.
    std::vector<UIVertex> vertices(4 * 3 + 4 + 2);
    TextLayout layout((const uint16_t*)text.data(), (int32_t)text.size(), *m_Font, TextLayoutSettings(),
                      vertices.data(), (int32_t)vertices.size());
    layout.Prepare();
    layout.Layout();
    EXPECT_EQ(layout.GetCharacterLimit(), 3);
    EXPECT_EQ(layout.GetVertexCount(), 16);
}

TEST_F(TextLayoutTest, PixelCorrectSnapsTheLineAdvance)
{
    // A line spacing of 1.3 puts the second line 15.6 below the first, 16 on the pixel grid. Snapping
    // truncates v + 0.5, so negative halves move up: the descent -2 snaps to -1 and a glyph top of -8 to -7.
    TextLayoutSettings settings;
    settings.lineSpacing = 1.3f;
    const Result loose = LayOut(*m_Font, u"a\nb", settings);
    settings.pixelCorrect = true;
    const Result snapped = LayOut(*m_Font, u"a\nb", settings);
    ASSERT_EQ(loose.lines.size(), 2u);
    ASSERT_EQ(snapped.lines.size(), 2u);
    // Compared with a tolerance, since 12 x 1.3 is not exact in floats.
    EXPECT_FLOAT_EQ(loose.lines[1].topY, 15.6f);
    EXPECT_EQ(snapped.lines[1].topY, 16.0f);
    // The second line's top at 16, the ascent 8 and the snapped descent 1 make 25.
    EXPECT_EQ(snapped.bounds.height, 25.0f);
    // Vertex 8 is the first of character 2, the "b". Its baseline is 16 + 8 = 24 and its top snaps
    // to 7 above that.
    EXPECT_EQ(snapped.vertices[8].position.y, 17.0f);
}

// Overflow changes what is kept, not what is reported: with the same text and height the table's
// limited row keeps one line, and the flag is false in both.
TEST_F(TextLayoutTest, VerticalOverflowKeepsEveryLineAndClearsTheFitsFlag)
{
    TextLayoutSettings settings;
    settings.height = 10;
    settings.allowVerticalOverflow = true;
    const Result r = LayOut(*m_Font, u"a\nb\nc", settings);
    EXPECT_FALSE(r.fits);
    ASSERT_EQ(r.lines.size(), 3u);
    const float tops[] = {0, 12, 24};
    for (size_t i = 0; i < 3; ++i)
    {
        // Each line is a letter and a line feed, so the lines start at 0, 2 and 4.
        EXPECT_EQ(r.lines[i].startCharIdx, (int32_t)(2 * i)) << i;
        EXPECT_EQ(r.lines[i].topY, tops[i]) << i;
    }
    EXPECT_EQ(r.vertices.size(), 4u * 6);
    EXPECT_EQ(r.indices[0], IndicesOf({0, 2, 4}));
    // The last line's top at 24 plus its 10 makes 34. The limit is inclusive, so a height of
    // exactly 34 fits.
    EXPECT_EQ(r.bounds.height, 34.0f);
    // Within the height the flag stands.
    settings.height = 34;
    EXPECT_TRUE(LayOut(*m_Font, u"a\nb\nc", settings).fits);
}

TEST_F(TextLayoutTest, AQuadRectangleWithoutHeightIsTheWholeTexture)
{
    // The markup reader keeps the default rectangle for a zero height; the layout does too for formats
    // that reach it otherwise.
    const Result r = LayOut(*m_Font, u"<quad size=10 width=2 height=0>", TextLayoutSettings());
    ASSERT_GE(r.vertices.size(), 4u);
    // The whole texture has the ratio 1 to 1, so a size of 10 gives a width of 10. Using the tag's
    // own numbers would divide 2 by 0.
    EXPECT_EQ(r.vertices[1].position.x, 10.0f);
    // Vertex 1 is the top right corner, so (1, 1) is the far corner of the whole texture; the
    // tag's width of 2 would have given 2.
    EXPECT_EQ(r.vertices[1].uv0.x, 1.0f);
    EXPECT_EQ(r.vertices[1].uv0.y, 1.0f);
}
} // namespace
