// The part goal on the game's test engine: a linked part of the required type completes it once (the
// type reported to the level, both animations played, the particles stopped, the collider off, the prop
// inactive); colliders of no part, type 0 and entries after completion do nothing. A required part that
// is not connected to the entering part completes it too: the assigned-index fallback finds the entering
// part itself in the vehicle's list.
#include "game/level/goals/PartGoalTrigger.h"
#include "game/level/goals/tests/GoalTestSupport.h"

namespace goal_tests
{
namespace
{
int g_partPlays = 0;
int g_partStops = 0;

class PartGoalTest : public GoalTest
{
protected:
    void SetUp() override
    {
        GoalTest::SetUp();
        g_partPlays = g_partStops = 0;
        gametest::ReplaceBody<Id::Animation_PlayDefaultAnimation>([](Animation*, PlayMode) -> bool
                                                                  { return ++g_partPlays > 0; });
        gametest::ReplaceBody<Id::ParticleSystem_Internal_Stop>([](ParticleSystem*) { ++g_partStops; });
        m_part = gametest::Create<PartGoalTrigger>();
        m_part->m_levelManager = m_level;
        m_part->m_requiredPartType = 36;
        m_part->m_animatedObject = gametest::Create<Animation>()->get_gameObject();
        m_part->m_secondAnimatedObject = gametest::Create<Animation>()->get_gameObject();
        m_part->m_particles = gametest::Create<ParticleSystem>();
        m_part->m_prop = gametest::Create<PropController>();
        m_prop = m_part->m_prop;
        m_collider = static_cast<Collider*>(gametest::AddSibling(m_part, rt::ClassOf<BoxCollider>()));
    }
    bool Reported(int32_t type) { return m_level->get_AchievedGoals()->Contains(type); }

    PartGoalTrigger* m_part = nullptr;
    PropController* m_prop = nullptr;
    Collider* m_collider = nullptr;
};

TEST_F(PartGoalTest, ALinkedPartOfTheRequiredTypeCompletesTheGoalOnce)
{
    Checked(
        [&]
        {
            BasePart* driver = Put(0, 0, 10);
            BasePart* box = Put(1, 0, 36);
            Join(driver, box);
            Components();
            m_prop->SetActiveState(true);
            m_part->OnTriggerEnter(ColliderOf(driver));
            EXPECT_TRUE(m_part->m_reached);
            EXPECT_TRUE(Reported(36));
            EXPECT_EQ(g_partPlays, 2) << "both animated objects";
            EXPECT_EQ(g_partStops, 1);
            EXPECT_TRUE(m_part->m_deactivated);
            EXPECT_FALSE(g_enabled[gametest::NativeOf(m_collider)]) << "its collider is off";
            EXPECT_FALSE(m_prop->m_active);
            m_level->get_AchievedGoals()->Clear();
            m_part->OnTriggerEnter(ColliderOf(box));
            EXPECT_FALSE(Reported(36)) << "a second entry after completion does nothing";
            EXPECT_EQ(g_partPlays, 2);
        });
}

TEST_F(PartGoalTest, ScenerySomeOtherTypeOrTypeZeroDoNothing)
{
    Checked(
        [&]
        {
            BasePart* driver = Put(0, 0, 10);
            Components();
            auto* stone = gametest::Create<BoxCollider>();
            m_part->OnTriggerEnter(stone);
            m_part->OnTriggerEnter(ColliderOf(driver));
            EXPECT_FALSE(m_part->m_reached) << "no part of type 36 in the vehicle";
            BasePart* box = Put(1, 0, 36);
            Join(driver, box);
            Components();
            m_part->m_requiredPartType = 0;
            m_part->OnTriggerEnter(ColliderOf(driver));
            EXPECT_FALSE(m_part->m_reached) << "type 0 disables the trigger";
            EXPECT_FALSE(Reported(36));
        });
}

// The fallback looks for a part with the entering part's assigned index: the entering part itself is
// one, so any entering part of the vehicle completes the goal while the vehicle holds the required type
// anywhere, connected or not.
TEST_F(PartGoalTest, AnUnconnectedRequiredPartStillCompletesThroughTheEnteringPartsOwnIndex)
{
    Checked(
        [&]
        {
            BasePart* driver = Put(0, 0, 10);
            BasePart* frame = Put(1, 0, 5);
            Join(driver, frame);
            BasePart* loose = Put(8, 0, 36); // no joint to the others: another component
            Components();
            ASSERT_NE(loose->get_AssignedIndex(), driver->get_AssignedIndex());
            EXPECT_TRUE(m_part->TryReachGoal(driver, ColliderOf(driver), 36));
            EXPECT_TRUE(m_part->m_reached);
            EXPECT_TRUE(Reported(36));
        });
}
} // namespace
} // namespace goal_tests
