// The level's challenges on the game's test engine: the shared list numbers the awake challenges in
// the culture-aware order of their names as they wake and go, and the vehicle-state challenge is met
// only during a run in which the running vehicle has lost no part.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/level/LevelObjects.h"
#include "game/level/goals/tests/GoalTestSupport.h"

namespace goal_tests
{
class LevelChallenges : public GoalTest
{
protected:
    void SetUp() override
    {
        GoalTest::SetUp();
        LevelChallenge::GetAll()->Clear();
    }
    void TearDown() override
    {
        LevelChallenge::GetAll()->Clear();
        GameBehaviour::s_levelController = nullptr;
        GoalTest::TearDown();
    }
    // The names in the list's order.
    static std::string Order()
    {
        std::string order;
        rt::List<LevelChallenge*>* all = LevelChallenge::GetAll();
        for (int32_t i = 0; i < all->get_Count(); ++i)
            order += (i > 0 ? " " : "") + rt::StringToUtf8(all->get_Item(i)->get_gameObject()->get_name());
        return order;
    }
};

TEST_F(LevelChallenges, TheListNumbersTheChallengesByNameAsTheyWakeAndGo)
{
    Checked(
        [&]
        {
            std::map<std::string, LevelChallenge*> challenges;
            for (const char* name : {"A", "B", "C", "b"})
            {
                challenges[name] = gametest::Create<ContraptionStateChallenge>();
                gametest::Place(challenges[name], name, nullptr);
            }
            // Each step wakes or destroys one challenge; then the list's order and the numbers of A, B,
            // C and b (0: never woken). A destroyed challenge keeps its last number; lower case sorts
            // beside its upper case, not after every upper-case name.
            struct Step
            {
                bool wake;
                const char* name;
                const char* order;
                int32_t a, b, c, lowerB;
            };
            const Step steps[] = {
                {true, "B", "B", 0, 1, 0, 0},     {true, "A", "A B", 1, 2, 0, 0},
                {true, "C", "A B C", 1, 2, 3, 0}, {false, "B", "A C", 1, 2, 2, 0},
                {true, "b", "A b C", 1, 2, 3, 2},
            };
            for (const Step& step : steps)
            {
                LevelChallenge* challenge = challenges[step.name];
                if (step.wake)
                    challenge->Awake();
                else
                {
                    challenge->OnDestroy();
                    gametest::Destroy(challenge);
                }
                EXPECT_EQ(Order(), step.order) << step.name;
                EXPECT_EQ(challenges["A"]->m_number, step.a) << step.name;
                EXPECT_EQ(challenges["B"]->m_number, step.b) << step.name;
                EXPECT_EQ(challenges["C"]->m_number, step.c) << step.name;
                EXPECT_EQ(challenges["b"]->m_number, step.lowerB) << step.name;
            }
        });
}

TEST_F(LevelChallenges, TheVehicleStateChallengeIsMetOnlyWhileTheRunningVehicleKeepsItsParts)
{
    Checked(
        [&]
        {
            LevelChallenge* challenge = gametest::Create<ContraptionStateChallenge>();
            EXPECT_EQ(challenge->GetKind(), 2);
            struct Case
            {
                const char* what;
                bool levelController, running, partsDetached;
                bool met;
            };
            const Case cases[] = {
                {"no level controller", false, true, false, false},
                {"before the run", true, false, false, false},
                {"during the run", true, true, false, true},
                {"after a part came off", true, true, true, false},
            };
            for (const Case& c : cases)
            {
                GameBehaviour::s_levelController = c.levelController ? m_level : nullptr;
                m_mode->m_contraptionRunning = c.running ? m_running : nullptr;
                m_running->m_partsDetached = c.partsDetached;
                EXPECT_EQ(static_cast<ContraptionStateChallenge*>(challenge)->IsMet(), c.met) << c.what;
                EXPECT_EQ(challenge->IsCompleted(), c.met) << c.what << ", as the results screen asks";
            }
        });
}
} // namespace goal_tests
