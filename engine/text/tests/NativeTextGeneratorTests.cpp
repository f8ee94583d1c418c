// The script text generator's native half: record counts, placement by anchor and pivot with y up, the
// reported extents, and best fit over the DejaVu font checked against the layout itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/objects/DestroyObject.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"
#include "engine/text/NativeTextGenerator.h"
#include "engine/text/TextLayout.h"
#include "engine/text/tests/SyntheticFont.h"
#include "engine/textures/Texture2D.h"

using namespace TextRenderingPrivate;

namespace
{
// Objects come from Make, which lists them for TearDown to destroy. The generators are locals of
// the test bodies, so they are gone before the fonts they were filled from.
class NativeTextGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Font = Make<Font>();
        text_test::MakeSyntheticFont(*m_Font);
    }
    void TearDown() override
    {
        for (Object* o : m_Objects)
            DestroyObject(o);
    }
    template <class T> T* Make()
    {
        T* t = CreateObjectOfClass<T>();
        t->Reset();
        m_Objects.push_back(t);
        return t;
    }
    // The texture is assigned before AfterLoad, as the font needs one to place its glyphs in. A
    // helper that returns a value cannot use ASSERT, hence EXPECT_TRUE.
    Font* DejaVu()
    {
        Font* font = Make<Font>();
        EXPECT_TRUE(MakeDefaultDynamicFont(*font, kDefaultFontFacePath));
        font->m_Texture = PPtr<Texture>(Make<Texture2D>());
        font->AfterLoad(3);
        return font;
    }
    // The length is passed explicitly, so the units need no terminator.
    void Populate(NativeTextGenerator& g, const std::u16string& text, Font* font,
                  const TextGenerationSettings& s)
    {
        g.Populate((const uint16_t*)text.data(), (int32_t)text.size(), font, s);
    }
    Font* m_Font = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(NativeTextGeneratorTest, ThreeUnitsGiveSixteenVerticesFourCharactersAndOneLine)
{
    NativeTextGenerator g;
    TextGenerationSettings s;
    s.extentsX = 500;
    s.extentsY = 100;
    Populate(g, u"abc", m_Font, s);
    ASSERT_TRUE(g.Succeeded());
    // The layout closes the text with a line feed of its own: 3 units + 1 give 4 characters, and 4
    // vertices each give 16.
    EXPECT_EQ(g.GetVertexCount(), 16);
    EXPECT_EQ(g.GetCharacterCount(), 4);
    EXPECT_EQ(g.GetLineCount(), 1);
    EXPECT_EQ(g.GetCharacters()[1].charWidth, 10.0f);
}

TEST_F(NativeTextGeneratorTest, WithoutAFontNothingIsReported)
{
    NativeTextGenerator g;
    Populate(g, u"abc", nullptr, TextGenerationSettings());
    EXPECT_FALSE(g.Succeeded());
    EXPECT_EQ(g.GetVertexCount(), 0);
    EXPECT_EQ(g.GetCharacterCount(), 0);
    EXPECT_EQ(g.GetLineCount(), 0);
}

TEST_F(NativeTextGeneratorTest, MiddleCentreWithACentredPivotCentresOneLineOnTheOriginWithYUp)
{
    NativeTextGenerator g;
    TextGenerationSettings s;
    s.textAnchor = 4;
    s.pivotX = s.pivotY = 0.5f;
    s.extentsX = 200;
    s.extentsY = 100;
    Populate(g, u"abc", m_Font, s);
    ASSERT_TRUE(g.Succeeded());
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    // Vertices 0 to 11 are the three letters. The closing line feed's quad, 12 to 15, has no area
    // and would only blur the extremes.
    for (int32_t v = 0; v < 12; ++v)
    {
        const Vector3f& p = g.GetVertices()[(size_t)v].position;
        left = std::min(left, p.x), right = std::max(right, p.x);
        bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    }
    // The three letters are 30 wide, so a centred line runs from -15 to 15.
    EXPECT_EQ((left + right) / 2, 0.0f);
    EXPECT_GT(top, bottom) << "y grows upwards";
    // The block is 9 high on the pixel grid (ascent 8, the descent -2 snapping to -1): its top at 4.5 would
    // centre it; the offset's rounding puts it at 4.
    const float blockTop = g.GetLines()[0].topY;
    EXPECT_LE(std::fabs(blockTop - 4.5f), 1.0f);
    EXPECT_EQ(blockTop, 4.0f);
    EXPECT_EQ(g.GetCharacters()[0].cursorPos.y, blockTop);
}

TEST_F(NativeTextGeneratorTest, UnlimitedWidthWithUpdatedBoundsReportsTheBlockWidth)
{
    NativeTextGenerator g;
    TextGenerationSettings s;
    s.horizontalOverflow = 1;
    s.updateBounds = true;
    s.extentsX = 5;
    s.extentsY = 100;
    Populate(g, u"abcd", m_Font, s);
    // The width is the block's own, 4 x 10, although the extent of 5 is narrower than one glyph.
    // The height stays at the extent, with 0.0001 added.
    EXPECT_EQ(g.GetRectWidth(), 40.0f);
    EXPECT_FLOAT_EQ(g.GetRectHeight(), 100.0001f);
}

TEST_F(NativeTextGeneratorTest, BestFitPicksTheLargestSizeThatFits)
{
    Font* font = DejaVu();
    const std::u16string text = u"The quick brown fox jumps over the lazy dog";
    NativeTextGenerator g;
    TextGenerationSettings s;
    s.fontSize = 16;
    s.resizeTextForBestFit = true;
    s.resizeTextMinSize = 10;
    s.resizeTextMaxSize = 30;
    s.extentsX = 200;
    s.extentsY = 40;
    Populate(g, text, font, s);
    ASSERT_TRUE(g.Succeeded());
    const int32_t chosen = g.GetFontSizeUsedForBestFit();
    EXPECT_GT(chosen, 10);
    EXPECT_LT(chosen, 30);
    // Holds the search to a bisection: log2(20) is 4.3, cut to 4, so at most 6 layouts. Trying the
    // 21 sizes one by one could exceed that.
    EXPECT_LE(g.GetLayoutRuns(), (int32_t)std::log2(30 - 10) + 2);

    // Lays the text out directly, with the extents enlarged by 0.0001 and on the pixel grid, and
    // returns the fits flag. These values must follow the extents set above, or the two answers
    // are no longer comparable.
    auto fits = [&](int32_t size)
    {
        TextLayoutSettings l;
        l.fontSize = size;
        l.width = 200.0001f;
        l.height = 40.0001f;
        l.pixelCorrect = true;
        std::vector<UIVertex> vertices(4 * text.size() + 4);
        TextLayout layout((const uint16_t*)text.data(), (int32_t)text.size(), *font, l, vertices.data(),
                          (int32_t)vertices.size());
        layout.Prepare();
        return layout.Layout();
    };
    // The chosen size fits and the next one does not, which makes it the largest. Since it is
    // below 30, the next size was still open to the search.
    EXPECT_TRUE(fits(chosen));
    EXPECT_FALSE(fits(chosen + 1));

    // Equal bounds: one layout at that size.
    s.resizeTextMinSize = s.resizeTextMaxSize = 10;
    Populate(g, text, font, s);
    // The generator is reused, so a count of 1 also shows that the runs are counted anew for each
    // Populate.
    EXPECT_EQ(g.GetLayoutRuns(), 1);
    EXPECT_EQ(g.GetFontSizeUsedForBestFit(), 10);
}
} // namespace
