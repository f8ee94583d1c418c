// The HUD counters on the test engine's virtual clock: the step bands, one step per 0.02 s of real
// time, the 2 s hold of SetShown; the flying icons (arrival within one unit, the pop to 1.3 set once
// for two arrivals, the 0.01 s launch slack, the end reported once); the hidden coin's pay, states
// and pops, and the found counter's text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/math/Random.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/level/goals/tests/GoalTestSupport.h"
#include "game/level/pickups/HiddenCoin.h"
#include "game/liveops/CoinBoost.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/menus/LevelPackData.h"
#include "game/vehicle/common/CoroutineRunner.h"

namespace counter_tests
{
using namespace goal_tests;
inline std::map<gametest::NativeObject*, Vector3> g_scales;

class Counters : public GoalTest
{
protected:
    void SetUp() override
    {
        GoalTest::SetUp();
        Checked(
            [&]
            {
                gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
                    [](Transform* t, Vector3* v) { g_scales[gametest::NativeOf(t->get_gameObject())] = *v; });
                gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
                    [](Transform* t, Vector3* out)
                    {
                        auto it = g_scales.find(gametest::NativeOf(t->get_gameObject()));
                        *out = it != g_scales.end() ? it->second : Vector3{1, 1, 1};
                    });
                g_scales.clear();
                // Ranges drawn from the engine's generator, upper bound excluded for ints.
                gametest::ReplaceBody<Id::Random_RandomRangeInt>(
                    [](int32_t low, int32_t high) -> int32_t
                    {
                        const int32_t pick =
                            low + static_cast<int32_t>(Random::get_value() * static_cast<float>(high - low));
                        return pick < high ? pick : high - 1;
                    });
                gametest::ReplaceBody<Id::Random_Range>([](float low, float high) -> float
                                                        { return low + Random::get_value() * (high - low); });
                gametest::InstallBuildConfig(R"({"appVersion":"1.4.0"})");
                gametest::Engine().timedWaits = true;
                gametest::Engine().deltaTime = 0.01f;
            });
    }
    void TearDown() override
    {
        Singleton<BuildConfig>::s_instance = nullptr;
        Singleton<CoinBoost>::s_instance = nullptr;
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<CoroutineRunner>::s_instance = nullptr;
        CurrencyCounter::s_instance = nullptr;
        RewardPopEffect::s_prefab = nullptr;
        RewardPopEffect::s_spawned = 0;
        GoalTest::TearDown();
    }
    // A counter with one text mesh, as the HUD has it.
    AnimatedCounter* MakeCounter()
    {
        auto* counter = gametest::Create<AnimatedCounter>();
        auto* text = static_cast<TextMesh*>(gametest::AddSibling(counter, rt::ClassOf<TextMesh>()));
        counter->m_texts = rt::NewArray<TextMesh*>(1);
        (*counter->m_texts)[0] = text;
        return counter;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            gametest::AdvanceFrame();
            for (auto* c : m_updated)
                c->Update();
        }
    }
    std::vector<AnimatedCounter*> m_updated;
};

TEST_F(Counters, TheStepShrinksThroughItsBandsAndNeverOvershoots)
{
    Checked(
        [&]
        {
            const struct
            {
                int32_t distance;
                int32_t low, high; // the step's range, upper bound included
            } bands[] = {{1500, 500, 999}, {1001, 500, 999}, {1000, 50, 99}, {101, 50, 99}, {100, 10, 19},
                         {21, 10, 19},     {20, 1, 4},       {6, 1, 4},      {5, 1, 1},     {1, 1, 1}};
            for (const auto& b : bands)
                for (int draw = 0; draw < 20; ++draw)
                    for (int sign : {1, -1})
                    {
                        const int32_t step = AnimatedCounter::GetStepSize(0, sign * b.distance);
                        EXPECT_GE(step, b.low) << b.distance;
                        EXPECT_LE(step, b.high) << b.distance;
                        EXPECT_LT(step, b.distance + (b.distance == 1 ? 1 : 0)) << "no overshoot";
                    }
        });
}

TEST_F(Counters, CountingStepsEveryTwoHundredthsOfRealTimeAfterTheShownHold)
{
    Checked(
        [&]
        {
            AnimatedCounter* counter = MakeCounter();
            m_updated.push_back(counter);
            counter->Refresh(true);
            counter->AddToTarget(1500);
            counter->SetShown(true);
            Frames(199);
            EXPECT_EQ(counter->m_shownValue, 0) << "held for 2 s after being shown";
            Frames(2);
            EXPECT_EQ(counter->m_steps, 1);
            EXPECT_GE(counter->m_shownValue, 500);
            // Real time runs on while the game is paused.
            gametest::Engine().timeScale = 0.0f;
            Frames(300);
            EXPECT_EQ(counter->m_shownValue, 1500);
            const int32_t steps = counter->m_steps;
            EXPECT_GE(steps, 1 + 1 + 5 + 4) << "at least one step in each band";
            EXPECT_EQ(counter->m_lastStep, 1) << "the last steps are single";
            // Counting down goes through the same bands.
            counter->AddToTarget(-30);
            Frames(30);
            EXPECT_EQ(counter->m_shownValue, 1470);
        });
}

TEST_F(Counters, IconsArriveWithinOneUnitPopTheTargetOnceAndEndTheFlightOnce)
{
    Checked(
        [&]
        {
            AnimatedCounter* counter = MakeCounter();
            auto* collector = static_cast<FlyingRewardCollector*>(
                gametest::AddSibling(counter, rt::ClassOf<FlyingRewardCollector>()));
            auto* target = gametest::Create<gametest::Plain>();
            At(target, 0.0f, 10.0f);
            collector->m_target = target->get_transform();
            collector->m_rewardPrefab = gametest::Create<gametest::Plain>()->get_gameObject();
            collector->Awake();
            counter->Start();
            ASSERT_EQ(counter->m_flyIn, collector);
            counter->Refresh(true);
            // Icons launched together from the same place arrive in the same frame.
            collector->AddReward(Vector3{0, 0, 0}, Vector3{0, 0, 0}, 0.0f);
            collector->AddReward(Vector3{0, 0, 0}, Vector3{0, 0, 0}, 0.01f);
            EXPECT_EQ(collector->m_launched, 2) << "0.01 s late launches at once";
            collector->AddReward(Vector3{0, 0, 0}, Vector3{0, 0, 0}, 0.011f);
            EXPECT_EQ(collector->m_launched, 2) << "0.011 s goes through the delay";
            gametest::AdvanceFrame();
            gametest::AdvanceFrame();
            EXPECT_EQ(collector->m_launched, 3);
            int arrivalsFrame = -1;
            for (int frame = 0; frame < 400 && collector->m_rewards != nullptr; ++frame)
            {
                const int32_t before = collector->m_arrivals;
                gametest::AdvanceFrame();
                collector->Advance(0.01f);
                if (before == 0 && collector->m_arrivals >= 2)
                {
                    arrivalsFrame = frame;
                    const Vector3 s = g_scales[gametest::NativeOf(target->get_gameObject())];
                    EXPECT_FLOAT_EQ(s.x, 1.3f) << "set to 1.3, not multiplied";
                }
            }
            EXPECT_GE(arrivalsFrame, 0) << "they arrived in one frame";
            EXPECT_EQ(collector->m_arrivals, 3);
            EXPECT_EQ(collector->m_rewards, nullptr) << "the flight ended";
            EXPECT_EQ(counter->m_value, 3) << "each arrival moves the count on by one";
            counter->OnDestroy(); // its bus listener goes with it
        });
}

TEST_F(Counters, TheHiddenCoinPaysOnceDoubledByTheBoostAndPopsOneCoinASecond)
{
    Checked(
        [&]
        {
            auto* session = gametest::Create<GameSession>();
            session->m_mode = 4;
            Singleton<GameSession>::s_instance = session;
            auto* runner = gametest::Create<CoroutineRunner>();
            Singleton<CoroutineRunner>::s_instance = runner;
            RewardPopEffect::s_prefab = gametest::Create<gametest::Plain>()->get_gameObject();
            auto* saved = GameConfiguration::s_sections;
            const bool wasReady = GameConfiguration::s_isReady;
            GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
            GameConfiguration::s_isReady = true;
            auto* section = rt::NewObject<ConfigData>(rt::StringNew(HiddenCoinCollectible::kRewardSection), nullptr);
            section->Add(rt::StringNew(HiddenCoinCollectible::kRewardKey), rt::StringNew("0"));
            GameConfiguration::s_sections->set_Item(rt::StringNew(HiddenCoinCollectible::kRewardSection), section);
            auto* boost = gametest::Create<CoinBoost>();
            boost->m_active = true;
            Singleton<CoinBoost>::s_instance = boost;

            auto* coin = gametest::Create<HiddenCoinCollectible>();
            gametest::NativeOf(coin->get_gameObject())->name = "HiddenCoin1";
            rt::String* level = HiddenCoinCollectible::LevelKey();
            rt::String* key = rt::StringNew("HiddenCoin1");
            const int32_t balance = GameProgress::GetBalance();
            // Found with no reward configured: found without reward, counted.
            coin->OnCollectedBody();
            EXPECT_EQ(GameProgress::GetLevelItemState(level, key), 1);
            EXPECT_EQ(GameProgress::GetLevelItemCount(level), 1);
            EXPECT_EQ(coin->m_paid, 0);
            // With a reward of 5 and the boost: 10 coins, state 2, not counted again.
            section->SetValue(rt::StringNew(HiddenCoinCollectible::kRewardKey), rt::StringNew("5"));
            coin->OnCollectedBody();
            EXPECT_EQ(coin->m_paid, 10);
            EXPECT_EQ(GameProgress::GetBalance() - balance, 10);
            EXPECT_EQ(GameProgress::GetLevelItemState(level, key), 2);
            EXPECT_EQ(GameProgress::GetLevelItemCount(level), 1);
            // The pops: the first at once, then one a second of game time.
            const struct
            {
                float at;
                int spawned;
            } pops[] = {{0.0f, 1}, {0.98f, 1}, {1.02f, 2}, {8.98f, 9}, {9.02f, 10}, {12.0f, 10}};
            for (const auto& p : pops)
            {
                while (gametest::Engine().time < p.at)
                    gametest::AdvanceFrame();
                EXPECT_EQ(RewardPopEffect::s_spawned, p.spawned) << p.at;
            }
            // Found again: nothing more is paid.
            coin->OnCollectedBody();
            EXPECT_EQ(coin->m_paid, 0);
            EXPECT_EQ(GameProgress::GetBalance() - balance, 10);
            GameConfiguration::s_sections = saved;
            GameConfiguration::s_isReady = wasReady;
        });
}

// The found counter's total: a level that counts collectibles shows the count of its entry in the game
// data's level table, found by the session's mode identifier; without an entry, or in a level that counts
// no collectibles, the unknown total.
TEST_F(Counters, TheFoundCountersTotalIsTheLevelTablesEntryOfTheMode)
{
    Checked(
        [&]
        {
            auto* session = gametest::Create<GameSession>();
            session->m_mode = 4;
            session->m_levelKind = 3;
            session->m_setALevelName = rt::StringNew("cave-3");
            Singleton<GameSession>::s_instance = session;
            auto* data = gametest::Create<GameData>();
            auto* table = gametest::Create<LevelTable>();
            table->m_levels->Add(LevelPackEntry::Make("cave-2", 4, "Packs/Cave_Pack.asset"));
            table->m_levels->Add(LevelPackEntry::Make("cave-3", 7, "Packs/Cave_Pack.asset"));
            data->m_levelTable = table;
            GameBehaviour::s_gameData = data;
            GameBehaviour::s_levelController = m_level;
            const struct
            {
                int32_t target;
                const char* level;
                const char* total;
            } cases[] = {{2, "cave-3", "7"}, {2, "cave-2", "4"}, {2, "cave-9", "?"}, {0, "cave-3", "?"}};
            for (const auto& c : cases)
            {
                m_level->m_collectibleTarget = c.target;
                session->m_setALevelName = rt::StringNew(c.level);
                EXPECT_EQ(rt::StringToUtf8(FoundCounter::Total()), c.total) << c.level << " " << c.target;
            }
            GameBehaviour::s_levelController = nullptr;
            GameBehaviour::s_gameData = nullptr;
        });
}

TEST(FoundCounterText, ThePadShowsBelowTen)
{
    const struct
    {
        int32_t found;
        const char* total;
        const char* text;
    } cases[] = {{0, "10", "00/10"}, {9, "10", "09/10"}, {10, "10", "10/10"}, {3, "?", "03/?"}};
    for (const auto& c : cases)
        EXPECT_EQ(rt::StringToUtf8(FoundCounter::Text(c.found, rt::StringNew(c.total))), c.text) << c.found;
}
} // namespace counter_tests

namespace counter_tests
{
// The sound throttle of the flying icons: the ends (real time) of the sounds of one kind, newest last.
// From the newest end the first sound that has ended is dropped; a new one may start unless more than
// four started after it are still playing (all of them when none has ended).
TEST(FlyingRewardSounds, NoSoundStartsWhileMoreThanFourOfItsKindStillPlay)
{
    struct Case
    {
        std::vector<float> ends;
        bool room;
        std::vector<float> left;
    };
    const float now = 10.0f;
    const std::vector<Case> cases = {
        {{}, true, {}},
        {{11, 11, 11, 11}, true, {11, 11, 11, 11}},
        {{11, 11, 11, 11, 11}, false, {11, 11, 11, 11, 11}},
        {{9, 11, 11, 11, 11, 11}, false, {11, 11, 11, 11, 11}}, // five live ones after the ended one
        {{11, 9, 11, 11, 11, 11}, true, {11, 11, 11, 11, 11}},  // four after it; the older live one unseen
        {{9, 9, 11}, true, {9, 11}},                            // only the newest ended one is dropped
        {{11, 11, 11, 11, 11, 10}, true, {11, 11, 11, 11, 11}}, // a sound ending now has ended
    };
    for (const Case& c : cases)
    {
        auto* ends = rt::NewObject<rt::List<float>>();
        for (float e : c.ends)
            ends->Add(e);
        EXPECT_EQ(FlyingRewardCollector::RoomForSound(ends, now), c.room) << c.ends.size();
        std::vector<float> left;
        for (int32_t i = 0; i < ends->get_Count(); ++i)
            left.push_back(ends->get_Item(i));
        EXPECT_EQ(left, c.left) << c.ends.size();
    }
}
} // namespace counter_tests
