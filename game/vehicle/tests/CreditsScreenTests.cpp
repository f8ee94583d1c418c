// The credits on the game's test engine: label names (10 characters kept, 11 cut to 9); the glide after
// a release (2 units/s: 2/60 in the next 60-Hz frame and 1.85 left, the same decay at 30 Hz over two
// frames); the velocity of one drag sample and of samples within the last 0.1 s; an empty column wraps
// to y 11 and stays there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/vehicle/screens/CreditsScreen.h"

namespace credits_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

TEST(CreditsLabels, NamesKeepTenCharactersAndCutElevenToNine)
{
    const struct
    {
        const char* text;
        const char* name;
    } cases[] = {{"Programmer", "Programmer"},
                 {"Programmers", "Programme"},
                 {"", ""},
                 {"Art", "Art"},
                 {"A much longer line", "A much lo"}};
    for (const auto& c : cases)
        EXPECT_EQ(CreditsSection::LabelName(c.text), c.name) << c.text;
}

TEST(CreditsGlide, AReleaseAtTwoUnitsASecondMovesTwoSixtiethsAndKeepsOnePointEightFive)
{
    TE::Vector3 velocity{0.0f, 2.0f, 0.0f};
    EXPECT_NEAR(CreditsScroller::Glide(velocity, 1.0f / 60.0f), 2.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(velocity.y, 1.85f, 1e-5f);

    // Frame-rate independent: one 30-Hz frame decays as two 60-Hz frames.
    TE::Vector3 slow{0.0f, 2.0f, 0.0f};
    CreditsScroller::Glide(slow, 1.0f / 30.0f);
    EXPECT_NEAR(slow.y, 2.0f * 0.925f * 0.925f, 1e-5f);
}

float g_time = 0.0f;

class Credits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_time = 10.0f;
        gametest::ReplaceBody<Id::Time_get_time>([] { return g_time; });
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
};

TEST_F(Credits, TheVelocityAveragesTheDragOfTheLastTenthOfASecond)
{
    auto* scroller = gametest::Create<CreditsScroller>();
    scroller->AddVelocitySample(TE::Vector3{0.0f, 0.3f, 0.0f});
    EXPECT_EQ(scroller->m_velocity, (TE::Vector3{0.0f, 0.3f, 0.0f})) << "one sample: its delta";
    g_time = 10.05f;
    scroller->AddVelocitySample(TE::Vector3{0.0f, 0.2f, 0.0f});
    EXPECT_NEAR(scroller->m_velocity.y, 0.5f / 0.05f, 1e-3f);
    g_time = 10.2f;
    scroller->AddVelocitySample(TE::Vector3{0.0f, 0.1f, 0.0f});
    EXPECT_EQ(scroller->m_samples->get_Count(), 1) << "older samples leave";
    EXPECT_NEAR(scroller->m_velocity.y, 0.1f, 1e-6f);
}

TEST_F(Credits, AnEmptyColumnEndsAtElevenAndStaysThere)
{
    gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>([](rt::String*) -> TE::GameObject*
                                                                { return nullptr; });
    gametest::ReplaceBody<Id::Input_GetAxis>([](rt::String*) { return 0.0f; });
    auto* scroller = gametest::Create<CreditsScroller>();
    scroller->Start();
    EXPECT_EQ(scroller->m_endY, 11.0f);
    EXPECT_EQ(scroller->get_transform()->get_position().y, 25.0f);
    scroller->JumpToEnd();
    scroller->m_autoScroll = true;
    for (int frame = 0; frame < 3; ++frame)
    {
        scroller->Update();
        EXPECT_EQ(scroller->get_transform()->get_position().y, 11.0f);
    }
}

TEST_F(Credits, AStaticScrollerNeitherStartsNorMoves)
{
    auto* scroller = gametest::Create<CreditsScroller>();
    scroller->m_isStatic = true;
    scroller->get_transform()->set_position(TE::Vector3{1.0f, 2.0f, 3.0f});
    scroller->Start();
    scroller->ResetToStart();
    scroller->JumpToEnd();
    EXPECT_EQ(scroller->get_transform()->get_position(), (TE::Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(scroller->m_endY, -1.0f);
}
} // namespace credits_tests
