// The generator cache over the synthetic font: sharing, keys that make a second generator, the frame at
// which an unused one dies, anchor 9 and automatic alignment, the static-font override warning, the mesh
// a generator builds, the text offset by anchor and the cursor queries.
#include <gtest/gtest.h>

#include <string>

#include "engine/meshes/Mesh.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/text/Font.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/text/TextRenderingModule.h"
#include "engine/text/tests/SyntheticFont.h"

using namespace TextRenderingPrivate;

namespace
{
// Stands in for the player's services so that a test sets the frame number by hand; the cache
// measures a generator's age by it.
class FrameClock : public PlayerServices
{
public:
    int32_t GetFrameCount() override { return m_Frame; }
    int32_t m_Frame = 100;
};

const ColorRGBA32 kWhite(255, 255, 255, 255);

class TextMeshGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPlayerServices(&m_Clock);
        m_Font = CreateObjectOfClass<Font>();
        m_Font->Reset();
        text_test::MakeSyntheticFont(*m_Font);
    }
    // Generators outlive a single test, so they are dropped here, before the font they were made
    // from; leftovers would upset the counts in the next test. The clock is a member of the
    // fixture and has to be uninstalled before it goes away.
    void TearDown() override
    {
        DestroyAllTextMeshGenerators();
        DestroyObject(m_Font);
        SetPlayerServices(nullptr);
    }
    // Only the parameters vary between calls; every other setting is fixed in the body, so two
    // lookups can differ only in what a test passes. Callers hand in temporary strings, so a later
    // hit must come from equal contents and not from the same pointer.
    TextMeshGenerator& Get(const std::u16string& text, int32_t anchor = 0, int32_t alignment = 0,
                           ColorRGBA32 color = kWhite, int32_t fontSize = 0, bool pixelCorrect = false)
    {
        return GetTextMeshGenerator((const uint16_t*)text.data(), (int32_t)text.size(), m_Font, anchor,
                                    alignment, true, pixelCorrect, color, fontSize, 0, 4, 1, 1, 0);
    }
    FrameClock m_Clock;
    Font* m_Font = nullptr;
};

TEST_F(TextMeshGeneratorTest, EqualTextsAndSettingsShareOneGeneratorAndEveryKeyMakesAnother)
{
    TextMeshGenerator& a = Get(u"Score");
    EXPECT_EQ(&Get(u"Score"), &a);
    EXPECT_EQ(GetTextMeshGeneratorCount(), 1u);
    // A prefix of a cached text must miss, so the length counts as well as the characters.
    EXPECT_NE(&Get(u"Scor"), &a);
    EXPECT_NE(&Get(u"Score", 1, 0), &a);
    EXPECT_NE(&Get(u"Score", 0, 1), &a);
    // One step of alpha is enough to miss, as colours are compared exactly.
    EXPECT_NE(&Get(u"Score", 0, 0, ColorRGBA32(255, 255, 255, 254)), &a);
    EXPECT_NE(&Get(u"Score", 0, 0, kWhite, 0, true), &a);
    // The first generator plus the five variations; the repeated lookup of the same text added
    // none.
    EXPECT_EQ(GetTextMeshGeneratorCount(), 6u);
}

// Alignment 3 ("automatic") takes the alignment of the anchor's column: the same generator as asking for
// that alignment.
TEST_F(TextMeshGeneratorTest, AutomaticAlignmentTakesTheAnchorsColumn)
{
    for (int32_t anchor = 0; anchor <= 8; ++anchor)
    {
        TextMeshGenerator& automatic = Get(u"Score", anchor, 3);
        EXPECT_EQ(automatic.m_Alignment, anchor % 3) << anchor;
        EXPECT_EQ(&Get(u"Score", anchor, anchor % 3), &automatic) << anchor;
    }
    // One generator per anchor: had a lookup with the explicit alignment missed, the count would
    // be higher. Anchor 5, for example, gives 5 % 3 = 2 both ways.
    EXPECT_EQ(GetTextMeshGeneratorCount(), 9u);
}

TEST_F(TextMeshGeneratorTest, AnUnusedGeneratorDiesSixFramesAfterItsLastUse)
{
    // The white generator is used at frame 100 and never again, while the red one is asked for in
    // every frame and serves as the survivor.
    TextMeshGenerator* first = &Get(u"12");
    Get(u"12", 0, 0, ColorRGBA32(255, 0, 0, 255));
    for (int32_t frame = 1; frame <= 5; ++frame)
    {
        m_Clock.m_Frame = 100 + frame;
        // The use comes before the collection, so the red generator has age 0 whenever the
        // collector runs.
        Get(u"12", 0, 0, ColorRGBA32(255, 0, 0, 255));
        GarbageCollectTextMeshGenerators();
        EXPECT_EQ(GetTextMeshGeneratorCount(), 2u) << frame;
    }
    // At frame 105 the white generator was 5 frames old and stayed; at 106 its age is 6 and it
    // goes.
    m_Clock.m_Frame = 106;
    Get(u"12", 0, 0, ColorRGBA32(255, 0, 0, 255));
    GarbageCollectTextMeshGenerators();
    ASSERT_EQ(GetTextMeshGeneratorCount(), 1u);
    EXPECT_NE(&Get(u"12", 0, 0, ColorRGBA32(255, 0, 0, 255)), nullptr);
    // The count stays at 1 because the lookup above found the red generator. Had the white one
    // survived instead, the lookup would have made a second.
    EXPECT_EQ(GetTextMeshGeneratorCount(), 1u);
    (void)first;
}

TEST_F(TextMeshGeneratorTest, AnchorNineMatchesAnyAnchorAndIsStoredAsZero)
{
    TextMeshGenerator& lowerRight = Get(u"x", 8, 2);
    // The alignment differs as well, 0 against 2, and the lookup still hits: with anchor 9 the
    // existing generator is taken as it is.
    EXPECT_EQ(&Get(u"x", 9, 0), &lowerRight);
    // No generator for this text exists yet, so one is made, with the requested alignment kept and
    // only the anchor replaced.
    TextMeshGenerator& made = Get(u"y", 9, 1);
    EXPECT_EQ(made.m_Anchor, 0);
    EXPECT_EQ(made.m_Alignment, 1);
    // Automatic alignment takes the anchor's column.
    for (int32_t anchor = 0; anchor < 9; ++anchor)
        EXPECT_EQ(Get(u"z", anchor, 3).m_Alignment, anchor % 3) << anchor;
}

TEST_F(TextMeshGeneratorTest, AStaticFontIgnoresASizeOverrideAndWarnsWhenTheGeneratorIsMade)
{
    objects_test::LogCapture log;
    TextMeshGenerator& plain = Get(u"ab");
    TextMeshGenerator& sized = Get(u"ab", 0, 0, kWhite, 20);
    // The size is dropped before the lookup, so asking for 20 finds the generator made without an
    // override. A hit makes nothing and therefore logs nothing.
    EXPECT_EQ(&sized, &plain);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 0u);
    // This text is new, so the first call makes a generator and warns; the second finds it and
    // stays silent.
    Get(u"cd", 0, 0, kWhite, 20);
    Get(u"cd", 0, 0, kWhite, 20);
    EXPECT_EQ(log.CountExact("Font size and style overrides are only supported for dynamic fonts."), 1u);
}

TEST_F(TextMeshGeneratorTest, TheMeshHoldsPositionColourAndUvOfEveryCharacter)
{
    TextMeshGenerator& g = Get(u"ab\ncd", 0, 0, ColorRGBA32(255, 0, 0, 255));
    Mesh* mesh = g.GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), 61u);
    // Six groups of four vertices: the five characters, line break included, and one more group
    // after the last. The break keeps its group so that character i starts at vertex 4 * i, which
    // puts "c", character 3, at vertex 12.
    EXPECT_EQ(mesh->GetVertexCount(), 24u);
    // 12 bytes of position, 4 of colour and 8 of texture coordinates.
    EXPECT_EQ(mesh->GetSharedData().vertexData.GetStride(0), 24u);
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    // Only the four visible characters are drawn, with two triangles each; the line break and the
    // closing group have vertices but no indices.
    EXPECT_EQ(mesh->GetSharedData().m_SubMeshes[0].indexCount, 4u * 6u);
    std::vector<Vector3f> positions(24);
    ASSERT_TRUE(mesh->ExtractVertices(positions.data()));
    // "c" starts the second line: top 12, bottom 22.
    EXPECT_EQ(positions[12].x, 0.0f);
    EXPECT_EQ(positions[12].y, 12.0f);
    EXPECT_EQ(positions[14].y, 22.0f);
    std::vector<uint8_t> colors(24 * 4);
    ASSERT_TRUE(mesh->ExtractColors32(colors.data()));
    EXPECT_EQ(colors[0], 255);
    EXPECT_EQ(colors[1], 0);
    EXPECT_EQ(colors[3], 255);
    // Two characters of width 10 make 20; the second line starts at 12 and is 10 high, which makes
    // 22.
    EXPECT_EQ(g.m_BoundsWidth, 20.0f);
    EXPECT_EQ(g.m_BoundsHeight, 22.0f);
    EXPECT_EQ(mesh->GetBounds().GetCenter().x, 10.0f);
    EXPECT_EQ(mesh->GetBounds().GetCenter().y, 11.0f);
    EXPECT_EQ(mesh->GetBounds().GetExtent().y, 11.0f);
}

TEST_F(TextMeshGeneratorTest, TheTextOffsetPlacesTheBlockByTheAnchor)
{
    const TextRect rect{10, 20, 100, 50};
    // Bounds height 10: one line.
    const float expected[9][2] = {{10, 20},  {60, 20}, {110, 20}, {10, 40}, {60, 40},
                                  {110, 40}, {10, 60}, {60, 60},  {110, 60}};
    for (int32_t anchor = 0; anchor < 9; ++anchor)
    {
        // For anchor 4, x is 10 + 100 / 2 = 60 and y is 20 + (50 - 10) / 2 = 40. The text's height
        // is subtracted but its width is not.
        const Vector2f offset = Get(u"a", anchor).GetTextOffset(rect);
        EXPECT_EQ(offset.x, expected[anchor][0]) << anchor;
        EXPECT_EQ(offset.y, expected[anchor][1]) << anchor;
    }
    // Pixel correct rounds each coordinate.
    const Vector2f rounded = Get(u"a", 4, 0, kWhite, 0, true).GetTextOffset(TextRect{0, 0, 11, 11});
    // Halves go up: x is 11 / 2 = 5.5 and becomes 6, y is (11 - 10) / 2 = 0.5 and becomes 1.
    EXPECT_EQ(rounded.x, 6.0f);
    EXPECT_EQ(rounded.y, 1.0f);
}

TEST_F(TextMeshGeneratorTest, CursorQueriesClampTheIndexAndFindTheCharacterUnderAPoint)
{
    TextMeshGenerator& g = Get(u"abc\nde");
    const TextRect rect{100, 200, 0, 0};
    const Vector2f first = g.GetCursorPosition(rect, -3);
    EXPECT_EQ(first.x, 100.0f);
    EXPECT_EQ(first.y, 200.0f);
    // The index is clamped to the text length, 6, which is the place after "e": two characters
    // along the second line.
    const Vector2f end = g.GetCursorPosition(rect, 99);
    EXPECT_EQ(end.x, 120.0f);
    EXPECT_EQ(end.y, 212.0f);
    // Characters: a 0-10, b 10-20, c 20-30 on the first line (y 0), d and e on the second (y 12).
    EXPECT_EQ(g.GetCursorIndex(rect, Vector2f(100 + 12, 205)), 1);
    // The middle of "b" lies at 15: a point at 12 gives the index before it, a point at 16 the one
    // after.
    EXPECT_EQ(g.GetCursorIndex(rect, Vector2f(100 + 16, 205)), 2);
    // The line break counts as index 3, so the second line begins at 4. A point beyond the end of
    // that line gives 6, the end of the text.
    EXPECT_EQ(g.GetCursorIndex(rect, Vector2f(100 + 1, 216)), 4);
    EXPECT_EQ(g.GetCursorIndex(rect, Vector2f(100 + 40, 216)), 6);
}

TEST_F(TextMeshGeneratorTest, DestroyAllEmptiesTheCache)
{
    Get(u"a");
    Get(u"b");
    // The fixture's teardown calls this again, so it also has to work on an empty cache.
    DestroyAllTextMeshGenerators();
    EXPECT_EQ(GetTextMeshGeneratorCount(), 0u);
}
} // namespace
