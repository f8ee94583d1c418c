// The small visual behaviours on the game's test engine: a spinner made 10 s after start-up turns 900
// degrees on its first update and then by the real time between updates; debris launched at (1, 0, 0)
// moves 1/60 right and 9.81/3600 down every 60-Hz frame without gaining speed, and is gone after its
// lifetime.
#include <gtest/gtest.h>

#include <vector>

#include "game/vehicle/common/SmallVisuals.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace visuals_tests
{
using namespace part_test;

std::vector<float> g_turns; // radians about the given axis, in order

class SmallVisuals : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        ReplaceBody<Id::Transform_INTERNAL_CALL_RotateAroundInternal>(
            [](Transform*, Vector3* axis, float angle)
            {
                EXPECT_EQ(axis->z, -1.0f);
                g_turns.push_back(angle);
            });
        ReplaceBody<Id::Time_get_realtimeSinceStartup>([]() -> float { return gametest::Engine().realtime; });
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        g_turns.clear();
    }
};

TEST_F(SmallVisuals, ASpinnerTurnsByTheRealTimeSinceItsLastUpdate)
{
    auto* spinner = gametest::Create<RealtimeSpinner>();
    spinner->Ctor();
    gametest::Engine().realtime = 10.0f;
    spinner->Update();
    gametest::Engine().realtime = 10.5f;
    spinner->Update();
    ASSERT_EQ(g_turns.size(), 2u);
    EXPECT_NEAR(g_turns[0], 900.0f * 3.14159265f / 180.0f, 1e-4f);
    EXPECT_NEAR(g_turns[1], 45.0f * 3.14159265f / 180.0f, 1e-5f);
}

TEST_F(SmallVisuals, DebrisFliesStraightWithAGravityStepAndIsGoneAfterItsLifetime)
{
    auto* debris = gametest::Create<FlyingDebris>();
    debris->Update();
    EXPECT_EQ(debris->get_transform()->get_position(), (Vector3{0, 0, 0})) << "idle until launched";
    debris->Launch(1.0f, 0.0f, 0.0f, 30.0f, 0.09f);
    gametest::Engine().deltaTime = 1.0f / 60.0f;
    for (int frame = 1; frame <= 5; ++frame)
    {
        debris->Update();
        const Vector3 p = debris->get_transform()->get_position();
        EXPECT_NEAR(p.x, frame / 60.0f, 1e-6f) << frame;
        EXPECT_NEAR(p.y, -frame * 9.81f / 3600.0f, 1e-6f) << frame;
        EXPECT_EQ(debris->m_velocity, (Vector3{1, 0, 0})) << frame;
    }
    EXPECT_TRUE(Object::op_Implicit(debris->get_gameObject()));
    debris->Update();
    EXPECT_TRUE(Object::RtIsNull(debris->get_gameObject())) << "the sixth frame uses up 0.09 s";
}
} // namespace visuals_tests
