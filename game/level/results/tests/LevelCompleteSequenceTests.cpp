// The level-complete sequence on the test engine's virtual clock: the stars, coins, challenge states,
// star count and experience of each case, the times at which the stars come on (counted from the end
// of the 0.1 s wait), the wait held while the time scale is 0, the time record, a level without
// challenges and play outside a level; the star reveals, panels and stamp on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "game/audio/ExperienceBar.h"
#include "game/audio/ExperienceSystem.h"
#include "game/audio/SoundEffectPlayer.h"
#include "game/core/EventManager.h"
#include "game/core/ProgressKeys.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelGoals.h"
#include "game/level/LevelStates.h"
#include "game/level/PropStateSwitch.h"
#include "game/level/RewardedVideoRequest.h"
#include "game/level/goals/tests/GoalTestSupport.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/level/results/StarSlot.h"
#include "game/liveops/CoinBoost.h"
#include "game/render/level/LevelReference.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/OfferButton.h"
#include "game/ui/TimeText.h"
#include "game/ui/tests/AchievementSetup.h"

namespace results_tests
{
using namespace goal_tests;

constexpr int32_t kR1 = 10, kR2 = 20, kR3 = 30;
inline std::map<gametest::NativeObject*, Vector3> g_scales;

class LevelCompleteSequence : public GoalTest
{
protected:
    void SetUp() override
    {
        GoalTest::SetUp();
        Checked(
            [&]
            {
                gametest::ReplaceBody<Id::Vector3_INTERNAL_CALL_Slerp>(
                    [](Vector3* a, Vector3* b, float t, Vector3* out) { *out = *a + (*b - *a) * t; });
                gametest::ReplaceBody<Id::Renderer_set_enabled>([](Renderer* r, bool on)
                                                                { g_enabled[gametest::NativeOf(r)] = on; });
                gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
                    [](Transform* t, Vector3* v) { g_scales[gametest::NativeOf(t->get_gameObject())] = *v; });
                gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
                    [](Transform* t, Vector3* out)
                    {
                        auto it = g_scales.find(gametest::NativeOf(t->get_gameObject()));
                        *out = it != g_scales.end() ? it->second : Vector3{1, 1, 1};
                    });
                g_scales.clear();
                gametest::InstallBuildConfig(R"({"appVersion":"1.4.0"})");
                gametest::Engine().timedWaits = true;
                gametest::Engine().deltaTime = 0.01f;
                m_session = gametest::Create<GameSession>();
                m_session->m_mode = 4;
                m_session->m_currentLevelName = rt::StringNew("L1");
                m_session->m_gameData = gametest::Create<GameData>();
                Singleton<GameSession>::s_instance = m_session;
                GameBehaviour::s_levelController = m_level;
                m_savedSections = GameConfiguration::s_sections;
                GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
                auto* rewards = rt::NewObject<ConfigData>(rt::StringNew(LevelCompleteScreen::kRewardSection), nullptr);
                rewards->Add(rt::StringNew(LevelCompleteScreen::kLevelRewardKey), rt::StringNew("10"));
                rewards->Add(rt::StringNew(LevelCompleteScreen::kSecondStarRewardKey), rt::StringNew("20"));
                rewards->Add(rt::StringNew(LevelCompleteScreen::kThirdStarRewardKey), rt::StringNew("30"));
                GameConfiguration::s_sections->set_Item(rt::StringNew(LevelCompleteScreen::kRewardSection), rewards);
                m_screen = gametest::Create<LevelCompleteScreen>();
                m_screen->m_levelManager = m_level;
                for (int32_t i = 0; i < 3; ++i)
                {
                    m_stars[i] = gametest::Create<gametest::Plain>()->get_gameObject();
                    m_slots[i] = gametest::Create<StarSlot>();
                }
                m_screen->m_starOne = m_stars[0];
                m_screen->m_starTwo = m_stars[1];
                m_screen->m_starThree = m_stars[2];
                m_screen->m_slotOne = m_slots[0];
                m_screen->m_slotTwo = m_slots[1];
                m_screen->m_slotThree = m_slots[2];
                for (int32_t i = 0; i < 2; ++i)
                {
                    m_challenges[i] = gametest::Create<gametest::FixedChallenge>();
                    m_challenges[i]->m_number = i + 1;
                    m_level->get_Objectives()->Add(m_challenges[i]);
                }
            });
    }
    void TearDown() override
    {
        GameConfiguration::s_sections = m_savedSections;
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<ExperienceSystem>::s_instance = nullptr;
        Singleton<CoinBoost>::s_instance = nullptr;
        GameBehaviour::s_levelController = nullptr;
        GameBehaviour::s_gameData = nullptr;
        Singleton<BuildConfig>::s_instance = nullptr;
        GoalTest::TearDown();
    }
    // Each case plays a level of its own name, so that the progress of one does not reach the next.
    void UseLevel(const std::string& name)
    {
        m_key = name;
        m_session->m_currentLevelName = rt::StringNew(name.c_str());
        m_screen->m_presented = false;
        m_screen->m_challenges = nullptr;
        m_screen->StopAllCoroutines();
    }
    rt::String* Key() const { return rt::StringNew(m_key.c_str()); }
    int32_t State(int32_t index) const
    {
        return GameProgress::GetInt(
            rt::StringNew((m_key + game::kIndexInfix + std::to_string(index)).c_str()), 0, 1, nullptr);
    }
    int32_t Stars() const
    {
        return GameProgress::GetInt(rt::StringNew((m_key + game::kStarsSuffix).c_str()), 0, 1, nullptr);
    }

    // Runs the sequence from the goal until `seconds` after its wait ended, noting when each star came on
    // (-1: never; 0: at the end of the wait).
    void Run(float seconds)
    {
        m_on[0] = m_on[1] = m_on[2] = -1.0f;
        m_screen->StartSequence();
        for (int frame = 0; frame < 2000; ++frame)
        {
            gametest::AdvanceFrame();
            const float start = m_screen->m_sequenceStart;
            if (start < 0.0f)
                continue;
            const float t = gametest::Engine().time - start;
            for (int32_t i = 0; i < 3; ++i)
                if (m_on[i] < 0.0f && gametest::NativeOf(m_stars[i])->active)
                    m_on[i] = t;
            if (t >= seconds)
                return;
        }
        ADD_FAILURE() << "the wait never ended";
    }

    GameSession* m_session = nullptr;
    LevelCompleteScreen* m_screen = nullptr;
    GameObject* m_stars[3] = {};
    StarSlot* m_slots[3] = {};
    gametest::FixedChallenge* m_challenges[2] = {};
    rt::Dictionary<rt::String*, ConfigData*>* m_savedSections = nullptr;
    float m_on[3] = {-1, -1, -1};
    std::string m_key = "L1";
};

// One case: what earlier runs left (level completed and paid, the challenges held and paid), what this
// run met, the boost and the level's index; then the stars, the new stars, the coins, the reward bits,
// the stored states of the level and the two challenges, and when each star comes on.
struct SequenceCase
{
    const char* name;
    bool completedBefore, levelPaid;
    bool held1, paid1, held2, paid2;
    bool met1, met2;
    bool boost;
    int32_t levelIndex;
    int32_t stars, newStars, coins, rewardFlags;
    int32_t state0, state1, state2;
    float on1, on2, on3; // -1: stays hidden
};

TEST_F(LevelCompleteSequence, TheCasesStoreTheirStarsCoinsAndStatesAndRevealOnTheClock)
{
    const SequenceCase cases[] = {
        // A first completion with both challenges: stars at 2.2, 2.9 and 3.6 s plus each reveal's 0.25 s.
        {"first completion, both met", false, false, false, false, false, false, true, true, false, 0, 3, 3,
         kR1 + kR2 + kR3, 7, 2, 2, 2, 2.45f, 3.15f, 3.85f},
        // Both held and paid, neither met now: star one shown again at 2 s, the others at once, no pay.
        {"replay, none met", true, true, true, true, true, true, false, false, false, 0, 3, 0, 0, 0, 2, 2, 2, 2.0f,
         0.0f, 0.0f},
        // The level held; the first challenge met for the first time: it pays the second-star amount.
        {"first challenge newly met", true, true, false, false, false, false, true, false, false, 0, 2, 1, kR2, 2, 2,
         2, 0, 2.0f, 2.95f, -1},
        // The second challenge paid earlier: the first, met now, is the third star and pays R3.
        {"first met, second paid before", true, true, false, false, true, true, true, false, false, 0, 3, 1, kR3, 4,
         2, 2, 2, 2.0f, 2.95f, 0.0f},
        // The first held and paid, not met now; the second met for the first time takes the first
        // challenge star (the completed one moves first) and pays R3; the held one shows at once.
        {"second newly met, first held", true, true, true, true, false, false, false, true, false, 0, 3, 1, kR3, 4, 2,
         2, 2, 2.0f, 2.95f, 0.0f},
        // The coin boost doubles every amount: one challenge met on a first completion, 2 stars, 60 coins.
        {"boosted first completion, one met", false, false, false, false, false, false, true, false, true, 0, 2, 2,
         2 * (kR1 + kR2), 3, 2, 2, 0, 2.45f, 3.15f, -1},
        // A fifth level plays the same; only its experience sources differ (checked below).
        {"fifth level", false, false, false, false, false, false, false, false, false, 4, 1, 1, kR1, 1, 2, 0, 0,
         2.45f, -1, -1},
    };
    for (const SequenceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Checked(
            [&]
            {
                UseLevel(c.name);
                if (c.completedBefore)
                    GameProgress::SetSuffixedValueOne(Key());
                if (c.completedBefore || c.levelPaid)
                    GameProgress::SetIndexedResult(Key(), 0, true, c.levelPaid);
                if (c.held1)
                    GameProgress::SetIndexedResult(Key(), 1, true, c.paid1);
                if (c.held2)
                    GameProgress::SetIndexedResult(Key(), 2, true, c.paid2);
                m_challenges[0]->m_met = c.met1;
                m_challenges[1]->m_met = c.met2;
                m_session->m_levelIndex = c.levelIndex;
                auto* boost = gametest::Create<CoinBoost>();
                boost->m_active = c.boost;
                Singleton<CoinBoost>::s_instance = boost;
                for (GameObject* star : m_stars)
                    gametest::NativeOf(star)->active = true;
                const int32_t balance = GameProgress::GetBalance();
                Run(6.0f);
                EXPECT_EQ(m_screen->m_runStars, c.stars);
                EXPECT_EQ(m_screen->m_newStars, c.newStars);
                EXPECT_EQ(m_screen->m_coinTotal, c.coins);
                EXPECT_EQ(GameProgress::GetBalance() - balance, c.coins) << "the coins are stored";
                EXPECT_EQ(m_screen->m_rewardFlags, c.rewardFlags);
                EXPECT_EQ(Stars(), c.stars);
                EXPECT_EQ(State(0), c.state0);
                EXPECT_EQ(State(1), c.state1);
                EXPECT_EQ(State(2), c.state2);
                EXPECT_TRUE(GameProgress::IsSuffixedValueOne(Key())) << "the completion flag";
                const float want[3] = {c.on1, c.on2, c.on3};
                for (int32_t i = 0; i < 3; ++i)
                {
                    if (want[i] < 0.0f)
                    {
                        EXPECT_LT(m_on[i], 0.0f) << "star " << i + 1 << " stays hidden";
                    }
                    else
                    {
                        EXPECT_NEAR(m_on[i], want[i], 0.011f) << "star " << i + 1;
                    }
                }
                EXPECT_TRUE(m_screen->m_pressable) << "the lower panel made the slots pressable";
                for (StarSlot* slot : m_slots)
                    slot->m_pulses = 0;
            });
    }
}

TEST_F(LevelCompleteSequence, EachExperienceSourcePaysOncePerLevelAndFifthLevelsUseThreeToFive)
{
    Checked(
        [&]
        {
            auto* experience = gametest::Create<ExperienceSystem>();
            Singleton<ExperienceSystem>::s_instance = experience;
            m_challenges[0]->m_met = true;
            m_challenges[1]->m_met = true;
            Run(1.0f);
            for (int32_t s = 0; s < 6; ++s)
                EXPECT_EQ(GameProgress::GetTierGrantCount(s, Key()), s < 3 ? 1 : 0) << "source " << s;
            // A replay grants nothing again.
            UseLevel("L1");
            Run(1.0f);
            for (int32_t s = 0; s < 3; ++s)
                EXPECT_EQ(GameProgress::GetTierGrantCount(s, Key()), 1) << "source " << s;

            // The fifth level of a group, met neither challenge: source 3 only.
            UseLevel("L5");
            m_session->m_levelIndex = 4;
            m_challenges[0]->m_met = false;
            m_challenges[1]->m_met = false;
            Run(1.0f);
            rt::String* five = rt::StringNew("L5");
            for (int32_t s = 0; s < 6; ++s)
                EXPECT_EQ(GameProgress::GetTierGrantCount(s, five), s == 3 ? 1 : 0) << "source " << s;
        });
}

// With the HUD's experience bar in the scene the results hold its count while they award and fly the
// awarded items into it: the level's completion pays 3 (three items from star one), the unmet
// challenges nothing (no items, and the bar counts again).
TEST_F(LevelCompleteSequence, TheAwardedExperienceFliesIntoTheHudsExperienceBar)
{
    Checked(
        [&]
        {
            auto* experience = gametest::Create<ExperienceSystem>();
            experience->Ctor();
            Singleton<ExperienceSystem>::s_instance = experience;
            auto* awards = rt::NewObject<ConfigData>(rt::StringNew(ExperienceSystem::kAwardSection), nullptr);
            awards->Add(rt::StringNew("LevelCompleted"), rt::StringNew("3"));
            GameConfiguration::s_sections->set_Item(rt::StringNew(ExperienceSystem::kAwardSection), awards);
            const bool wasReady = GameConfiguration::s_isReady;
            GameConfiguration::s_isReady = true;
            gametest::ReplaceBody<TorvoEngine::icall::Id::Random_GetRandomUnitCircle>(
                [](TorvoEngine::Vector2* out) { *out = TorvoEngine::Vector2{0.6f, 0.8f}; });
            gametest::ReplaceBody<TorvoEngine::icall::Id::Random_Range>([](float low, float) { return low; });
            auto* bar = gametest::Create<ExperienceBar>();
            bar->Ctor();
            auto* flyer = static_cast<FlyingRewardCollector*>(
                gametest::AddSibling(bar, rt::ClassOf<FlyingRewardCollector>()));
            flyer->Ctor();
            flyer->m_rewardPrefab = gametest::Create<gametest::Plain>()->get_gameObject();
            bar->Awake();
            Run(0.5f);
            EXPECT_FALSE(bar->m_collecting) << "the flight took the hold off";
            EXPECT_EQ(flyer->m_launched, 0) << "the items wait for their delay";
            Run(4.5f);
            EXPECT_EQ(flyer->m_launched, 3);
            bar->OnDestroy();
            GameConfiguration::s_isReady = wasReady;
            gametest::PutBackBodies();
        });
}

TEST_F(LevelCompleteSequence, TheWaitHoldsWhileTheTimeScaleIsZero)
{
    Checked(
        [&]
        {
            gametest::Engine().timeScale = 0.0f;
            m_screen->StartSequence();
            for (int i = 0; i < 100; ++i)
                gametest::AdvanceFrame();
            EXPECT_LT(m_screen->m_sequenceStart, 0.0f) << "still waiting";
            EXPECT_EQ(Stars(), 0) << "nothing stored while waiting";
            gametest::Engine().timeScale = 1.0f;
            const float restored = gametest::Engine().time;
            for (int i = 0; i < 20 && m_screen->m_sequenceStart < 0.0f; ++i)
                gametest::AdvanceFrame();
            // 0.1 s of game time after, counted down frame by frame (the test comes before the frame's
            // subtraction, so the float sum may take up to two frames more).
            EXPECT_GE(m_screen->m_sequenceStart - restored, 0.1f - 1e-4f);
            EXPECT_LE(m_screen->m_sequenceStart - restored, 0.12f + 1e-4f);
            EXPECT_EQ(Stars(), 1);
        });
}

TEST_F(LevelCompleteSequence, ALevelWithoutChallengesPaysOnlyItsOwnStar)
{
    Checked(
        [&]
        {
            m_level->get_Objectives()->Clear();
            Run(5.0f);
            EXPECT_EQ(m_screen->m_runStars, 1);
            EXPECT_EQ(m_screen->m_coinTotal, kR1);
            EXPECT_EQ(State(0), 2);
            EXPECT_LT(m_on[1], 0.0f);
            EXPECT_LT(m_on[2], 0.0f);
        });
}

TEST_F(LevelCompleteSequence, OnlyAStrictlyBetterTimeIsARecordAndAScoreBelowOneIsNotReported)
{
    const struct
    {
        float stored; // < 0: none stored
        float time;
        bool record;
        float kept;
    } cases[] = {{-1.0f, 12.5f, true, 12.5f}, {12.5f, 12.5f, false, 12.5f}, {10.0f, 12.5f, false, 10.0f},
                 {20.0f, 12.5f, true, 12.5f}};
    int n = 0;
    for (const auto& c : cases)
    {
        Checked(
            [&]
            {
                UseLevel("record" + std::to_string(n++));
                m_level->m_showTime = true;
                if (c.stored >= 0.0f)
                    GameProgress::SetSuffixedFloat(Key(), c.stored);
                m_level->set_TimerValue(c.time);
                Run(0.1f);
                EXPECT_EQ(m_screen->m_newRecord, c.record) << c.stored;
                EXPECT_FLOAT_EQ(GameProgress::GetSuffixedFloat(Key()), c.kept) << c.stored;
            });
    }
}

// The results report the score to the leaderboard of the level's entry in the session's level list:
// the entry's id, else the empty text (no id, or no entry at the level index).
TEST_F(LevelCompleteSequence, TheLeaderboardIsTheOneOfTheLevelsEntry)
{
    const struct
    {
        const char* id; // null: the entry names no leaderboard
        int32_t index;
        const char* board;
    } cases[] = {
        {"board_dash", 0, "board_dash"}, {nullptr, 0, ""}, {"board_dash", 1, ""}, {"board_dash", -1, ""}};
    Checked(
        [&]
        {
            for (const auto& c : cases)
            {
                auto* entry = rt::NewObject<LevelReference>(rt::StringNew("Levels/dash.asset"));
                entry->m_leaderboardId = c.id != nullptr ? rt::StringNew(c.id) : nullptr;
                m_session->m_levels = rt::NewObject<rt::List<LevelReference*>>();
                m_session->m_levels->Add(entry);
                m_session->m_levelIndex = c.index;
                EXPECT_EQ(rt::StringToUtf8(m_session->GetLeaderboardId()), c.board) << c.index;
            }
        });
}

TEST(LevelCompleteTimeText, MinutesSecondsAndHundredthsOfTwoDigitsCappedBelowAnHour)
{
    const std::pair<float, const char*> cases[] = {
        {0.0f, "00:00:00"},    {0.004f, "00:00:00"},  {7.25f, "00:07:25"},  {3.17f, "00:03:17"},
        {0.29f, "00:00:29"},   {59.999f, "00:59:99"}, {60.0f, "01:00:00"},  {124.56f, "02:04:56"},
        {3599.5f, "59:59:50"}, {3600.0f, "59:59:99"}, {1.0e9f, "59:59:99"}, {-3.0f, "00:00:00"},
        {std::numeric_limits<float>::quiet_NaN(), "00:00:00"}};
    for (auto [seconds, text] : cases)
        EXPECT_EQ(TimeText::FormatUtf8(seconds), text) << seconds;
}

// The results' offer shows only when every condition holds; each case breaks one.
TEST_F(LevelCompleteSequence, TheOfferIsAvailableOnlyWhenEveryConditionHolds)
{
    struct Case
    {
        bool videoReady;
        int32_t offers;
        bool timeShown, blocked, coolingDown, available;
    } const cases[] = {
        {true, 1, false, false, false, true},  {false, 1, false, false, false, false},
        {true, 0, false, false, false, false}, {true, 1, true, false, false, false},
        {true, 1, false, true, false, false},  {true, 1, false, false, true, false},
    };
    Checked(
        [&]
        {
            auto* placements = rt::NewObject<rt::List<rt::String*>>();
            PropStateSwitch::s_availablePlacements = placements;
            for (const Case& c : cases)
            {
                placements->Clear();
                if (c.videoReady)
                    placements->Add(rt::StringNew(RewardedVideoRequest::kRewardPlacement));
                m_level->m_offerCount = c.offers;
                m_level->m_showTime = c.timeShown;
                OfferButton::s_blocked = c.blocked;
                LevelManager::s_nextOfferTime = c.coolingDown ? 1.0e9f : 0.0f;
                EXPECT_EQ(OfferButton::IsOfferAvailable(), c.available)
                    << c.videoReady << c.offers << c.timeShown << c.blocked << c.coolingDown;
            }
            PropStateSwitch::s_availablePlacements = nullptr;
            OfferButton::s_blocked = false;
            LevelManager::s_nextOfferTime = 0.0f;
        });
}

// A slot's reward child: shown or hidden, its pips on exactly up to the amount (a hidden one keeps
// them), and a move up puts it under the slot's parent, where a later call still finds it.
TEST_F(LevelCompleteSequence, ASlotsRewardShowsItsPipsUpToTheAmountAndMovesUpToTheSlotsParent)
{
    struct Case
    {
        bool show;
        int32_t amount;
        bool moveUp;
        bool active;
        const char* pips; // pips 1 to 5 active
        bool underParent;
    } const cases[] = {
        {true, 3, false, true, "11100", false}, {true, 0, false, true, "00000", false},
        {true, 9, false, true, "11111", false}, {false, 2, false, false, "11111", false},
        {true, 1, true, true, "10000", true},   {true, 5, false, true, "11111", true},
    };
    Checked(
        [&]
        {
            auto* parent = gametest::Create<gametest::Plain>();
            gametest::Place(m_slots[0], "Slot", parent);
            auto* reward = gametest::Create<gametest::Plain>();
            gametest::Place(reward, StarSlot::kRewardChild, m_slots[0]);
            gametest::NativeObject* pips[5];
            for (int32_t i = 0; i < 5; ++i)
            {
                auto* pip = gametest::Create<gametest::Plain>();
                gametest::Place(pip, std::to_string(i + 1).c_str(), reward);
                pips[i] = gametest::NativeOf(pip->get_gameObject());
                pips[i]->active = true;
            }
            for (const Case& c : cases)
            {
                m_slots[0]->ShowReward(c.show, c.amount, c.moveUp);
                std::string on;
                for (gametest::NativeObject* pip : pips)
                    on += pip->active ? '1' : '0';
                EXPECT_EQ(gametest::NativeOf(reward->get_gameObject())->active, c.active) << c.amount;
                EXPECT_EQ(on, c.pips) << c.amount;
                EXPECT_EQ(reward->get_transform()->get_parent() == parent->get_transform(), c.underParent)
                    << c.amount;
                EXPECT_EQ(m_slots[0]->m_rewardAmount, c.amount);
            }
        });
}

// Completed: the slot's own renderer goes off and its mark's comes on; the goal's icon is a copy of
// its prefab under the slot at the goal's place and uniform scale, one at a time.
TEST_F(LevelCompleteSequence, ACompletedSlotShowsItsMarkAndTheGoalsIconStandsAtItsPlace)
{
    static std::map<gametest::NativeObject*, Vector3> local;
    Checked(
        [&]
        {
            local.clear();
            gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
                [](Transform* t, Vector3* v) { local[gametest::NativeOf(t->get_gameObject())] = *v; });
            StarSlot* slot = m_slots[1];
            auto* own = static_cast<Renderer*>(
                gametest::AddSibling(slot, rt::ClassFromName("TorvoEngine", "MeshRenderer")));
            auto* mark = gametest::Create<gametest::Plain>();
            gametest::Place(mark, StarSlot::kCompletedChild, slot);
            gametest::NativeOf(mark->get_gameObject())->active = false;
            auto* markRenderer = static_cast<Renderer*>(
                gametest::AddSibling(mark, rt::ClassFromName("TorvoEngine", "MeshRenderer")));
            g_enabled[gametest::NativeOf(markRenderer)] = false;
            slot->SetCompleted();
            EXPECT_TRUE(slot->IsCompleted());
            EXPECT_FALSE(g_enabled[gametest::NativeOf(own)]);
            EXPECT_TRUE(g_enabled[gametest::NativeOf(markRenderer)]);
            EXPECT_TRUE(gametest::NativeOf(mark->get_gameObject())->active);

            auto* goal = rt::NewObject<GoalDescription>();
            goal->Ctor();
            goal->m_iconPrefab = gametest::Create<gametest::Plain>()->get_gameObject();
            goal->m_localPosition = Vector3{0.5f, -0.25f, -0.1f};
            goal->m_scale = 0.6f;
            slot->ShowGoal(goal);
            GameObject* first = slot->m_icon;
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->get_transform()->get_parent(), slot->get_transform());
            EXPECT_FLOAT_EQ(local[gametest::NativeOf(first)].y, -0.25f);
            const Vector3 scale = g_scales[gametest::NativeOf(first)];
            EXPECT_FLOAT_EQ(scale.x, 0.6f);
            EXPECT_FLOAT_EQ(scale.z, 0.6f);
            slot->ShowGoal(goal);
            EXPECT_NE(slot->m_icon, first);
            EXPECT_FALSE(Object::op_Implicit(first)) << "the earlier icon is gone";
            slot->ShowGoal(nullptr);
            EXPECT_EQ(rt::StringToUtf8(slot->m_text), "");
        });
}

// The level end's sequence on each completion: the goals' achievement when every goal of kind 4
// passes (none counts as all), then the indicator highlighted a second later on the coroutine runner.
TEST_F(LevelCompleteSequence, TheLevelEndReportsItsGoalsAchievementAndHighlightsTheIndicatorLater)
{
    struct Case
    {
        std::vector<std::pair<int32_t, bool>> goals; // kind, passes
        int32_t reports;
    } const cases[] = {
        {{}, 1},
        {{{0, false}}, 1},
        {{{4, true}, {4, true}}, 1},
        {{{4, true}, {4, false}, {2, true}}, 0},
    };
    Checked(
        [&]
        {
            gametest::AchievementSetup achievements = gametest::InstallAchievements();
            achievements.Define(LevelEndScreen::kGoalsAchievement, 1.0);
            auto* indicator = gametest::Create<SoundEffectPlayer>();
            indicator->Awake();
            auto* end = gametest::Create<LevelEndScreen>();
            end->OnEnable();
            int32_t reports = 0;
            for (const Case& c : cases)
            {
                auto* goals = rt::NewObject<rt::List<LevelGoal*>>();
                for (auto [kind, passes] : c.goals)
                {
                    auto* goal = rt::NewObject<LevelGoal>();
                    goal->Ctor(goals->get_Count(), kind);
                    goal->m_satisfied = passes;
                    goals->Add(goal);
                }
                end->SetGoals(goals);
                indicator->SetHighlight(false);
                EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{LevelState::Completed, 6});
                reports += c.reports;
                EXPECT_EQ(achievements.Reports(LevelEndScreen::kGoalsAchievement), reports) << c.goals.size();
                for (int i = 0; i < 90; ++i) // 0.01 s a frame
                    gametest::AdvanceFrame();
                EXPECT_FALSE(indicator->get_Highlight()) << "not before its second";
                for (int i = 0; i < 15; ++i)
                    gametest::AdvanceFrame();
                EXPECT_TRUE(indicator->get_Highlight()) << c.goals.size();
            }
            EXPECT_EQ(end->m_sequences, 4);
            end->OnDisable();
            // The completed state's own screen appears after the state's event: it runs as it is shown,
            // once; shown in another state it waits for the event.
            m_level->m_gameState = LevelState::Running;
            end->OnEnable();
            EXPECT_EQ(end->m_sequences, 4);
            end->OnDisable();
            m_level->m_gameState = LevelState::Completed;
            end->OnEnable();
            EXPECT_EQ(end->m_sequences, 5);
            end->OnDisable();
            gametest::RemoveAchievements();
        });
}

TEST_F(LevelCompleteSequence, BuildingAgainDuringTheWaitStoresTheResultsFirst)
{
    Checked(
        [&]
        {
            m_challenges[0]->m_met = true;
            m_screen->StartSequence();
            gametest::AdvanceFrame();
            EXPECT_EQ(Stars(), 0) << "still waiting";
            m_screen->OnStateEvent(GameStateChangedEvent{LevelState::Building, LevelState::Completed});
            EXPECT_EQ(Stars(), 2) << "stored on leaving";
            EXPECT_EQ(State(1), 2);
            for (int i = 0; i < 400; ++i)
                gametest::AdvanceFrame();
            EXPECT_LT(m_on[0], 0.0f);
            EXPECT_FALSE(gametest::NativeOf(m_stars[0])->active) << "the results' visuals are gone";
        });
}

// A screen that the completion itself shows (enabled while the completed state's event goes out, too
// late to hear it) starts its sequence once when enabled in that state; enabled in another state it
// waits for the completion; hidden after storing, the next completion presents again.
TEST_F(LevelCompleteSequence, AScreenEnabledOnTheCompletedLevelPresentsOnce)
{
    Checked(
        [&]
        {
            m_challenges[0]->m_met = true;
            m_level->m_gameState = LevelState::Building;
            m_screen->OnEnable();
            for (int i = 0; i < 30; ++i)
                gametest::AdvanceFrame();
            EXPECT_FALSE(m_screen->m_presented) << "not completed: nothing to present";
            m_screen->OnDisable();
            m_level->m_gameState = LevelState::Completed;
            m_screen->OnEnable();
            EXPECT_TRUE(m_screen->m_presented);
            Run(0.5f);
            EXPECT_EQ(Stars(), 2);
            m_screen->OnDisable();
            EXPECT_FALSE(m_screen->m_presented) << "stored and hidden: the next completion presents anew";
            UseLevel("L2");
            m_screen->OnEnable();
            Run(0.5f);
            EXPECT_EQ(Stars(), 2) << "the second completion's results";
            m_screen->OnDisable();
        });
}

// The panels slide in their parent's space: the lower panel of a screen that moves with its camera starts
// 5 below its place and ends on it wherever the screen has moved meanwhile (its world position is never
// written).
TEST_F(LevelCompleteSequence, ThePanelsSlideInTheirParentsSpace)
{
    static std::map<gametest::NativeObject*, Vector3> local;
    local.clear();
    Checked(
        [&]
        {
            gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
                [](Transform* t, Vector3* out)
                {
                    auto it = local.find(gametest::NativeOf(t->get_gameObject()));
                    *out = it != local.end() ? it->second : Vector3{};
                });
            gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
                [](Transform* t, Vector3* v) { local[gametest::NativeOf(t->get_gameObject())] = *v; });
            GameObject* panel = gametest::Create<gametest::Plain>()->get_gameObject();
            local[gametest::NativeOf(panel)] = Vector3{1.0f, -3.5f, -0.6f};
            gametest::NativeOf(panel)->position = Vector3{40.0f, 7.0f, 3.0f}; // wherever the camera took it
            m_screen->m_lowerPanel = panel;
            // The parked widget: out of view from the screen's wake until the lower panel is in.
            GameObject* parked = gametest::Create<gametest::Plain>()->get_gameObject();
            local[gametest::NativeOf(parked)] = Vector3{2.0f, 1.5f, -0.2f};
            m_screen->m_parkedWidget = parked;
            m_screen->Awake();
            EXPECT_FLOAT_EQ(local[gametest::NativeOf(parked)].y, 1001.5f) << "parked 1000 up";
            m_challenges[0]->m_met = true;
            m_screen->StartSequence();
            gametest::AdvanceFrame();
            const Vector3 start = local[gametest::NativeOf(panel)];
            EXPECT_FLOAT_EQ(start.x, 1.0f);
            EXPECT_FLOAT_EQ(start.y, -8.5f) << "5 below its place";
            Run(8.0f);
            const Vector3 end = local[gametest::NativeOf(panel)];
            EXPECT_FLOAT_EQ(end.y, -3.5f) << "on its place";
            EXPECT_FLOAT_EQ(end.z, -0.6f);
            EXPECT_TRUE(m_screen->m_pressable);
            const Vector3 back = local[gametest::NativeOf(parked)];
            EXPECT_FLOAT_EQ(back.x, 2.0f);
            EXPECT_FLOAT_EQ(back.y, 1.5f) << "back at its place with the lower panel";
            EXPECT_FLOAT_EQ(back.z, -0.2f);
            EXPECT_FLOAT_EQ(gametest::NativeOf(panel)->position.x, 40.0f) << "the world position is the parent's affair";
        });
}

TEST_F(LevelCompleteSequence, OutsideLevelPlayNothingIsShownOrStored)
{
    Checked(
        [&]
        {
            m_session->m_mode = 10;
            gametest::LogLines().clear();
            m_screen->StartSequence();
            for (int i = 0; i < 600; ++i)
                gametest::AdvanceFrame();
            EXPECT_LT(m_screen->m_sequenceStart, 0.0f);
            EXPECT_EQ(GameProgress::GetTotalStars(), 0);
            bool logged = false;
            for (const std::string& line : gametest::LogLines())
                logged = logged || line.find("not in level play") != std::string::npos;
            EXPECT_TRUE(logged);
        });
}

TEST_F(LevelCompleteSequence, ARevealSwitchesTheStarOnPulsesItsSlotAndEndsItsShake)
{
    Checked(
        [&]
        {
            auto* shaken = gametest::Create<gametest::Plain>();
            gametest::NativeOf(shaken->get_gameObject())->name = LevelCompleteScreen::kShakeObjectName;
            gametest::NativeOf(shaken->get_gameObject())->position = {1.0f, 2.0f, 3.0f};
            m_screen->m_sequenceStart = 0.0f;
            gametest::NativeOf(m_stars[0])->active = false;
            m_screen->StartCoroutine(
                m_screen->RevealNewStar(m_slots[0], m_stars[0], nullptr, rt::StringNew("StarOne"), 2.2f));
            struct Mark
            {
                float at;
                bool active;
                int32_t pulses;
                bool shaking;
            };
            // Active at 2.45 s, the pulse at 3.05 s, the shake over at 3.25 s.
            const Mark marks[] = {{2.43f, false, 0, false}, {2.46f, true, 0, false}, {3.0f, true, 0, true},
                                  {3.06f, true, 1, true},   {3.27f, true, 1, false}};
            for (const Mark& m : marks)
            {
                while (gametest::Engine().time < m.at)
                    gametest::AdvanceFrame();
                EXPECT_EQ(gametest::NativeOf(m_stars[0])->active, m.active) << m.at;
                EXPECT_EQ(m_slots[0]->m_pulses, m.pulses) << m.at;
                EXPECT_EQ(m_screen->m_shaking, m.shaking) << m.at;
            }
            gametest::AdvanceFrame();
            const Vector3 back = gametest::NativeOf(shaken->get_gameObject())->position;
            EXPECT_EQ(back.x, 1.0f);
            EXPECT_EQ(back.y, 2.0f) << "the shake puts the object back";

            // Shown without animating: on at once, no pulse.
            gametest::NativeOf(m_stars[1])->active = false;
            m_screen->StartCoroutine(m_screen->ShowStar(m_slots[1], m_stars[1], false, nullptr, nullptr, 5.0f));
            EXPECT_TRUE(gametest::NativeOf(m_stars[1])->active);
            EXPECT_EQ(m_slots[1]->m_pulses, 0);
        });
}
} // namespace results_tests
