// The stretchable frame: piece positions and edge scales for a narrow, a medium and a very wide box, a
// short piece list, and a missing offset list that lays out nothing.
#include <gtest/gtest.h>

#include <map>

#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/StretchFrame.h"

namespace
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// What the replaced setters last received, keyed by the native object behind the transform's game
// object. They are at namespace scope because the recording lambdas capture nothing.
std::map<gametest::NativeObject*, TE::Vector3> g_positions, g_scales;

class StretchFrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_positions.clear();
        g_scales.clear();
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { g_positions[gametest::NativeOf(t->get_gameObject())] = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
            [](TE::Transform* t, TE::Vector3* v) { g_scales[gametest::NativeOf(t->get_gameObject())] = *v; });
        m_frame = gametest::Create<StretchFrame>();
        m_frame->Ctor();
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // `count` pieces (fresh objects) with offsets of z = 1 each, and both sides.
    void Pieces(int32_t count, bool offsets = true)
    {
        m_frame->m_pieces = rt::NewArray<TE::Transform*>(count);
        // Each piece takes the transform of its own new StretchFrame, so that every piece has a
        // separate native object and therefore a separate key in the maps.
        for (int32_t i = 0; i < count; ++i)
            m_frame->m_pieces->Data()[i] = gametest::Create<StretchFrame>()->get_transform();
        m_frame->m_offsets = nullptr;
        if (offsets)
        {
            // Nine offsets whatever `count` is, so a list of five pieces goes with a longer offset
            // list.
            m_frame->m_offsets = rt::NewArray<TE::Vector3>(9);
            for (int32_t i = 0; i < 9; ++i)
                m_frame->m_offsets->Data()[i] = TE::Vector3{0, 0, 1};
        }
        m_frame->m_sides = rt::NewArray<TE::Transform*>(2);
        for (int32_t i = 0; i < 2; ++i)
            m_frame->m_sides->Data()[i] = gametest::Create<StretchFrame>()->get_transform();
    }
    static gametest::NativeObject* Of(TE::Transform* t) { return gametest::NativeOf(t->get_gameObject()); }
    // at() throws for a piece that was not placed, which fails the test instead of comparing with
    // a zero vector; HasScale asks without throwing.
    TE::Vector3 Position(int32_t i) { return g_positions.at(Of(m_frame->m_pieces->Data()[i])); }
    TE::Vector3 Scale(int32_t i) { return g_scales.at(Of(m_frame->m_pieces->Data()[i])); }
    bool HasScale(int32_t i) { return g_scales.count(Of(m_frame->m_pieces->Data()[i])) != 0; }

    StretchFrame* m_frame = nullptr;
};

TEST_F(StretchFrameTest, PiecesSitOnTheInnerBoxAndEdgesStretch)
{
    // With w the width held to at least 3, hw is (w - 1) / 2: 12 gives 5.5, and 2 gives 1. The
    // extra ex is added to the scales and not to the positions: 5.5 + 0.3 = 5.8 for the top edge,
    // and 0.2 more for the centre. The sides stand 8.2 beyond hw: 5.5 + 8.2 = 13.7. At 250, hw
    // stays at 99 / 2 = 49.5 while ex still reaches 36.
    struct Case
    {
        float width;
        float hw;     // half the inner width
        float topX;   // the top edge's x scale
        float centre; // the centre's x scale
        float sideX;
    } cases[] = {
        {2, 1, 1, 1.2f, 9.2f},            // narrower than 3: as 3
        {12, 5.5f, 5.8f, 6.0f, 13.7f},    // ex = 0.3
        {250, 49.5f, 85.5f, 85.7f, 57.7f}, // the inner width stops at 99, ex = 36
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        g_positions.clear();
        g_scales.clear();
        Pieces(9);
        m_frame->m_width = c.width;
        m_frame->m_height = 2;
        m_frame->Start();
        EXPECT_FLOAT_EQ(Position(0).x, -c.hw);
        EXPECT_FLOAT_EQ(Position(0).y, 1);
        EXPECT_FLOAT_EQ(Position(0).z, 1) << "the offset is added";
        EXPECT_FLOAT_EQ(Position(2).x, c.hw);
        EXPECT_FLOAT_EQ(Position(4).y, -1);
        EXPECT_FLOAT_EQ(Position(1).x, 0);
        EXPECT_FLOAT_EQ(Scale(1).x, c.topX);
        EXPECT_FLOAT_EQ(Scale(1).y, 1);
        EXPECT_FLOAT_EQ(Scale(1).z, 0);
        EXPECT_FLOAT_EQ(Scale(5).x, c.topX);
        // The vertical edge is stretched along its own x too, by half the inner height: (3 - 1) /
        // 2 = 1.
        EXPECT_FLOAT_EQ(Scale(3).x, 1) << "the height's half of 2 -> 3";
        EXPECT_FLOAT_EQ(Scale(8).x, c.centre);
        EXPECT_FLOAT_EQ(Scale(8).y, 1.2f);
        EXPECT_FALSE(HasScale(0)) << "corners keep their scale";
        EXPECT_FLOAT_EQ(g_positions.at(Of(m_frame->m_sides->Data()[0])).x, c.sideX);
        EXPECT_FLOAT_EQ(g_positions.at(Of(m_frame->m_sides->Data()[1])).x, -c.sideX);
        EXPECT_FLOAT_EQ(g_positions.at(Of(m_frame->m_sides->Data()[1])).z, -5);
    }
}

TEST_F(StretchFrameTest, AShortListLaysOutItsPiecesAndNoOffsetsNothing)
{
    // Indices 5 to 8 have no piece here and must be passed over without keeping the two sides from
    // being placed.
    Pieces(5);
    m_frame->m_width = 12;
    m_frame->UpdateLayout();
    EXPECT_EQ(g_positions.size(), 5u + 2u) << "pieces 0 to 4 and the two sides";
    EXPECT_FLOAT_EQ(Position(4).x, 5.5f);
    g_positions.clear();
    g_scales.clear();
    Pieces(9, false);
    m_frame->Layout();
    EXPECT_TRUE(g_positions.empty());
    EXPECT_TRUE(g_scales.empty());
    // With all lists present again, the cleared m_autoLayout alone keeps Layout from placing
    // pieces; the maps need no clearing since they were just found empty.
    Pieces(9);
    m_frame->m_autoLayout = false;
    m_frame->Layout();
    EXPECT_TRUE(g_positions.empty());
}
} // namespace
