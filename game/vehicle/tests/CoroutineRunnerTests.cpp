// The coroutine runner on the game's test engine: the one runner made on demand; the step on which a
// delayed call, a frame delay, a countdown and a transform move act, by frame time, the game's real frame
// time or unscaled time; missing callbacks; a move of no duration; a move without a transform.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scripting/api/input/Time.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/GameTime.h"
#include "game/vehicle/common/CoroutineRunner.h"

namespace coroutine_runner_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// The delegates below are built from plain functions, which cannot capture, so what they saw goes
// into these namespace-scope records. SetUp clears them before each test.
int g_calls = 0;
std::vector<float> g_progress;
float g_unscaled = 0.0f;
void Called()
{
    ++g_calls;
}
void Progress(float value)
{
    g_progress.push_back(value);
}

class CoroutineRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls = 0;
        g_progress.clear();
        // Dropping the static instance makes the next get_Instance create a runner instead of
        // returning one left by an earlier test.
        Singleton<CoroutineRunner>::s_instance = nullptr;
        // The lambda reads g_unscaled at the moment of the call, so a test can change unscaled
        // time long after this line.
        gametest::ReplaceBody<Id::Time_get_unscaledDeltaTime>([] { return g_unscaled; });
    }
    void TearDown() override
    {
        Singleton<CoroutineRunner>::s_instance = nullptr;
        // These values are static and would carry a frame time over into the next test.
        GameTime::s_frameRealDelta = 0.0f;
        g_unscaled = 0.0f;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // The step (1-based) on which the routine ends, stepping at most `limit` times.
    static int StepsToEnd(rt::IEnumerator* routine, int limit = 20)
    {
        // The ending step is counted too: a routine that yields three times and then ends gives 4.
        // The result -1 means it was still running after the limit, which keeps an endless routine
        // from hanging the test.
        for (int step = 1; step <= limit; ++step)
            if (!routine->MoveNext())
                return step;
        return -1;
    }
    static GameAction* Action() { return rt::NewDelegate<GameAction, &Called>(); }
};

TEST_F(CoroutineRunnerTest, TheRunnerIsMadeOnceOnDemand)
{
    CoroutineRunner* first = CoroutineRunner::get_Instance();
    ASSERT_FALSE(TE::Object::RtIsNull(first));
    EXPECT_EQ(rt::StringToUtf8(first->get_gameObject()->get_name()), CoroutineRunner::kObjectName);
    EXPECT_EQ(CoroutineRunner::get_Instance(), first);
}

TEST_F(CoroutineRunnerTest, ADelayedCallActsOnTheStepItsTimeRunsOut)
{
    const struct
    {
        const char* name;
        float delay, frame, realFrame;
        bool realTime;
        // The first step uses up no time. With a delay of 0.5 and frames of 0.2, three more steps
        // are needed (3 x 0.2 = 0.6), so the action falls on step 4; with 0.4 and 0.25 two more
        // suffice, giving step 3.
        int step;
    } cases[] = {
        {"0.5 s by frames of 0.2", 0.5f, 0.2f, 0.0f, false, 4},
        {"0.5 s by real frames of 0.2, the game standing", 0.5f, 0.0f, 0.2f, true, 4},
        {"exactly two frames", 0.4f, 0.25f, 0.0f, false, 3},
        {"no delay: at once", 0.0f, 0.2f, 0.0f, false, 1},
        {"a negative delay: at once", -1.0f, 0.2f, 0.0f, false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_calls = 0;
        gametest::Engine().deltaTime = c.frame;
        GameTime::s_frameRealDelta = c.realFrame;
        EXPECT_EQ(StepsToEnd(CoroutineRunner::DelayedCall(Action(), c.realTime, c.delay)), c.step);
        EXPECT_EQ(g_calls, 1);
    }
    EXPECT_EQ(StepsToEnd(CoroutineRunner::DelayedCall(nullptr, false, 0.0f)), 1) << "no action: it just ends";
}

TEST_F(CoroutineRunnerTest, AFrameDelayActsAfterItsFrames)
{
    for (int frames : {0, 1, 3})
    {
        g_calls = 0;
        // As with the timed delay, the starting step does not count as a waited frame: 3 frames
        // end on step 4, and 0 frames act on step 1.
        EXPECT_EQ(StepsToEnd(CoroutineRunner::DelayFrames(Action(), frames)), frames + 1);
        EXPECT_EQ(g_calls, 1);
    }
    EXPECT_EQ(StepsToEnd(CoroutineRunner::DelayFrames(nullptr, 2)), 3);
}

TEST_F(CoroutineRunnerTest, ACountdownReportsThePartLeftDownToZero)
{
    gametest::Engine().deltaTime = 0.25f;
    // Four steps report and the fifth ends the routine. Quarters are exact in binary floating
    // point, so the reported values can be compared for equality.
    EXPECT_EQ(StepsToEnd(CoroutineRunner::Countdown(
                  false, rt::NewDelegate<ProgressFloatCallback, &Progress>(), 1.0f)),
              5);
    EXPECT_EQ(g_progress, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f}));

    // Unscaled time counts while the game's frame time stands still.
    g_progress.clear();
    gametest::Engine().deltaTime = 0.0f;
    g_unscaled = 0.5f;
    EXPECT_EQ(StepsToEnd(CoroutineRunner::Countdown(true, rt::NewDelegate<ProgressFloatCallback, &Progress>(),
                                                    1.0f)),
              3);
    EXPECT_EQ(g_progress, (std::vector<float>{0.5f, 0.0f}));

    // The game's frame time is still 0 here, so no time runs out: it is the missing callback that
    // ends the routine.
    EXPECT_EQ(StepsToEnd(CoroutineRunner::Countdown(false, nullptr, 1.0f)), 2)
        << "no callback: ends after one decrement";
}

TEST_F(CoroutineRunnerTest, AMoveWritesTheStartThenEachShareThenTheTargetExactly)
{
    gametest::Engine().deltaTime = 0.25f;
    // The runner component serves here merely as an owner of a transform to move.
    auto* mover = gametest::Create<CoroutineRunner>();
    TE::Transform* transform = mover->get_transform();
    transform->set_position(TE::Vector3{0.0f, 0.0f, 0.0f});
    rt::IEnumerator* move =
        CoroutineRunner::MoveTransform(transform, false, TE::Vector3{4.0f, 8.0f, 0.0f}, 1.0f);
    std::vector<float> xs;
    while (move->MoveNext())
        xs.push_back(transform->get_position().x);
    // The ending step writes the target and returns false, so its position is read after the loop,
    // not inside it.
    xs.push_back(transform->get_position().x);
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(transform->get_position(), (TE::Vector3{4.0f, 8.0f, 0.0f}));

    // No duration: the target at once (elapsed 0 is not below 0).
    rt::IEnumerator* jump =
        CoroutineRunner::MoveTransform(transform, false, TE::Vector3{-1.0f, 2.0f, 3.0f}, 0.0f);
    EXPECT_FALSE(jump->MoveNext());
    EXPECT_EQ(transform->get_position(), (TE::Vector3{-1.0f, 2.0f, 3.0f}));

    // Creation and first step stand in one expression, so the exception may come from either of
    // them.
    EXPECT_THROW(CoroutineRunner::MoveTransform(nullptr, false, TE::Vector3{}, 1.0f)->MoveNext(),
                 rt::ManagedException);
}

TEST_F(CoroutineRunnerTest, ACallStartedOnTheRunnerRunsWithTheEnginesCoroutines)
{
    gametest::Engine().deltaTime = 0.2f;
    CoroutineRunner::get_Instance()->StartDelayedCall(Action(), false, 0.5f);
    // Starting already ran step 1, and these two frames run steps 2 and 3. By then 0.4 of the 0.5
    // seconds have passed, so the action must not have run yet.
    for (int frame = 0; frame < 2; ++frame)
        gametest::StepCoroutines();
    EXPECT_EQ(g_calls, 0);
    gametest::StepCoroutines();
    EXPECT_EQ(g_calls, 1) << "the fourth step, the first one ran when it started";
}
} // namespace coroutine_runner_tests
