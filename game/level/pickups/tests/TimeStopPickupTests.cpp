// The time-stop pickup on the game's test engine: the time scale over the frames after a collect as a
// table of the real clock's frame time (0.1: 1, 0.7, 0.4, 0.1, then paused; 1: 1, then paused), a second
// collect or one in state 8 doing nothing, the reward wait ending with the item gone and time running
// again, and a reset bringing a collected item back.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelManager.h"
#include "game/level/pickups/TimeStopPickup.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/vehicle/common/CoroutineRunner.h"

namespace time_stop_tests
{
namespace TE = TorvoEngine;

class TimeStop : public testing::Test
{
protected:
    void SetUp() override
    {
        store.Open(); // a fresh engine and progress store
        Fresh();
    }
    // The clock running and a new item.
    void Fresh()
    {
        if (CoroutineRunner::IsInstantiated())
            CoroutineRunner::get_Instance()->StopAllCoroutines();
        gametest::Engine().timeScale = 1.0f;
        GameTime::s_isPaused = false;
        GameTime::s_inFixedStep = false;
        GameBehaviour::s_levelController = nullptr;
        item = gametest::Create<TimeStopPickup>();
        item->Start();
    }
    void TearDown() override
    {
        store.Close();
        GameTime::s_isPaused = false;
        GameTime::s_frameRealDelta = 0.0f;
        gametest::Engine().timeScale = 1.0f;
    }
    // The time scale after each of `frames` frames (the collect's frame first), "p" once paused.
    std::vector<float> ScalesOver(int frames)
    {
        std::vector<float> scales;
        item->Collect();
        for (int i = 0; i < frames; ++i)
        {
            scales.push_back(GameTime::get_IsPaused() ? -1.0f : gametest::Engine().timeScale);
            gametest::StepCoroutines();
        }
        return scales;
    }
    gametest::LiveOpsProgress store;
    TimeStopPickup* item = nullptr;
};

TEST_F(TimeStop, TheTimeScaleFallsOverFramesOfTheRealClockThenTheGamePauses)
{
    struct Case
    {
        float realDelta;
        std::vector<float> scales; // -1: paused (time scale 0)
    } cases[] = {
        {0.1f, {1.0f, 0.7f, 0.4f, 0.1f, -1.0f}},
        {1.0f, {1.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        Fresh();
        GameTime::s_frameRealDelta = c.realDelta;
        const std::vector<float> got = ScalesOver(static_cast<int>(c.scales.size()));
        ASSERT_EQ(got.size(), c.scales.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR(got[i], c.scales[i], 1e-5f) << "real delta " << c.realDelta << " frame " << i;
        }
        EXPECT_TRUE(GameTime::get_IsPaused());
        EXPECT_EQ(gametest::Engine().timeScale, 0.0f);
    }
}

TEST_F(TimeStop, ASecondCollectOrOneInStateEightDoesNothing)
{
    auto* level = gametest::Create<LevelManager>();
    level->m_gameState = 8;
    GameBehaviour::s_levelController = level;
    GameTime::s_frameRealDelta = 0.1f;
    item->Collect();
    EXPECT_FALSE(item->m_collected);
    level->m_gameState = 6;
    item->Collect();
    EXPECT_TRUE(item->m_collected);
    gametest::StepCoroutines();
    const float after = gametest::Engine().timeScale;
    item->Collect(); // starts no second routine
    gametest::StepCoroutines();
    EXPECT_NEAR(gametest::Engine().timeScale, after - 0.3f, 1e-5f);
    GameBehaviour::s_levelController = nullptr;
}

TEST_F(TimeStop, TheRewardWaitEndsWithTheItemGoneAndTimeRunningAgain)
{
    GameTime::s_frameRealDelta = 0.1f;
    TE::GameObject* object = item->get_gameObject();
    item->Collect();
    for (int i = 0; i < 6 && TE::Object::op_Implicit(object); ++i)
        gametest::StepCoroutines();
    EXPECT_FALSE(TE::Object::op_Implicit(object)) << "gone after 1/3 s of the real clock";
    item->OnDestroy(); // as the engine calls it
    for (int i = 0; i < 6; ++i)
        gametest::StepCoroutines();
    EXPECT_FALSE(GameTime::get_IsPaused());
    EXPECT_EQ(gametest::Engine().timeScale, 1.0f);
}

TEST_F(TimeStop, TheFirstCollectEverSetsItsProgressFlag)
{
    rt::String* key = rt::StringNew(TimeStopPickup::kFirstPickupKey);
    EXPECT_FALSE(GameProgress::GetBool(key, false, GameProgress::kLocal, nullptr));
    item->Collect();
    EXPECT_TRUE(GameProgress::GetBool(key, false, GameProgress::kLocal, nullptr));
}

TEST_F(TimeStop, AResetBringsACollectedItemBack)
{
    gametest::NativeOf(item->get_gameObject())->position = TE::Vector3{3, 4, 0};
    item->Start();
    item->Collect();
    gametest::NativeOf(item->get_gameObject())->position = TE::Vector3{9, 9, 0};
    item->ResetPickup();
    EXPECT_FALSE(item->m_collected);
    EXPECT_EQ(gametest::NativeOf(item->get_gameObject())->position.x, 3.0f);
    item->Collect();
    EXPECT_TRUE(item->m_collected) << "collectable again";
}
} // namespace time_stop_tests
