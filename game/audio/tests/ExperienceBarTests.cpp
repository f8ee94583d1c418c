// The HUD's experience bar over an experience system of a 100-point level: the fill's share (a sliver at
// least, a full bar for a threshold of 0 only with experience to show), the count toward its target in
// the counters' bands on real time behind the count gate, the held count while collecting, the waiting
// level-up's states, the icon arrivals and their callback, and the UI codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/audio/ExperienceBar.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/GameSession.h"
#include "game/ui/AnimatedCounter.h"
#include "platform/runtime/ClassBuilder.h"

namespace experience_bar_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

std::vector<bool> g_done;
std::map<void*, TE::Vector3> g_scales;

struct IconsProbe : rt::Object
{
    void Ctor() {}
    void Done(bool shown) { g_done.push_back(shown); }
};

class ExperienceBarTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        rt::Image* image = rt::ImageGetOrCreate("Assembly-CSharp.dll");
        rt::ClassBuilder<IconsProbe>(image, "Tests", "ExperienceIconsProbe", rt::TypeAttr::Public)
            .constructor<&IconsProbe::Ctor>()
            .TORVO_RT_METHOD(IconsProbe, Done);
    }
    void SetUp() override
    {
        gametest::ResetEngine();
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        EventManager::ListenerHolder<RankProgressEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<FlowModeChangedEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<PlayerProfileChangedEvent>::m_handler = nullptr;
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        gametest::ReplaceBody<Id::Random_RandomRangeInt>([](int32_t low, int32_t) { return low; });
        g_done.clear();
        g_scales.clear();
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
            [](TE::Transform* t, TE::Vector3* v) { g_scales[gametest::NativeOf(t)] = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
            [](TE::Transform* t, TE::Vector3* v)
            {
                auto it = g_scales.find(gametest::NativeOf(t));
                *v = it != g_scales.end() ? it->second : TE::Vector3{1.0f, 1.0f, 1.0f};
            });
        m_system = gametest::Create<ExperienceSystem>();
        m_system->Ctor();
        m_system->m_levelThresholds = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
        m_system->m_levelThresholds->Add(2, 100);
        m_system->m_levelThresholds->Add(3, 1000);
        Singleton<ExperienceSystem>::s_instance = m_system;
        m_bar = gametest::Create<ExperienceBar>();
        m_bar->Ctor();
        m_fill = gametest::Create<ExperienceCountGate>()->get_transform();
        m_fill->set_localScale(TE::Vector3{10.0f, 1.0f, 1.0f});
        m_bar->m_fill = m_fill;
        m_claim = gametest::Create<ExperienceCountGate>()->get_gameObject();
        m_claim->SetActive(true);
        m_bar->m_claimButton = m_claim;
        m_gate = static_cast<ExperienceCountGate*>(
            gametest::AddSibling(m_bar, rt::ClassOf<ExperienceCountGate>()));
        m_gate->Ctor();
        m_bar->Awake();
    }
    void TearDown() override
    {
        m_bar->OnDestroy();
        EventManager::ListenerHolder<RankProgressEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<FlowModeChangedEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<PlayerProfileChangedEvent>::m_handler = nullptr;
        Singleton<ExperienceSystem>::s_instance = nullptr;
        Singleton<GameSession>::s_instance = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    static void SendProgress(int32_t shown, int32_t threshold, int32_t overflow)
    {
        auto* event = rt::NewObject<RankProgressEvent>();
        event->rank = 1;
        event->points = shown;
        event->pointsNeeded = threshold;
        event->overflow = overflow;
        EventManager::Send<RankProgressEvent>(event);
    }
    // Frames of the virtual clock until the shown experience stops changing (at most `frames`); the
    // steps taken, in order.
    std::vector<int32_t> CountFrames(int32_t frames)
    {
        std::vector<int32_t> steps;
        for (int32_t i = 0; i < frames; ++i)
        {
            const int32_t before = m_bar->m_shownExperience;
            gametest::AdvanceFrame();
            m_bar->Update();
            if (m_bar->m_shownExperience != before)
                steps.push_back(m_bar->m_shownExperience - before);
        }
        return steps;
    }
    float FillScale() { return m_fill->get_localScale().x; }

    std::filesystem::path m_dir;
    ExperienceSystem* m_system = nullptr;
    ExperienceBar* m_bar = nullptr;
    TE::Transform* m_fill = nullptr;
    TE::GameObject* m_claim = nullptr;
    ExperienceCountGate* m_gate = nullptr;
};

// The share of the fill: a sliver at least and full at most; a threshold of 0 (no division, so no NaN
// past the clamp) fills the bar only when there is experience to show.
TEST(ExperienceBarFill, TheShareIsClampedAndAZeroThresholdIsFullOnlyWithExperience)
{
    struct Case
    {
        int32_t shown, threshold;
        float fraction;
    };
    const Case cases[] = {{0, 100, 0.001f}, {50, 100, 0.5f},   {150, 100, 1.0f}, {1, 100000, 0.001f},
                          {0, 0, 0.001f},   {5, 0, 1.0f},      {-5, 0, 0.001f},  {5, -10, 1.0f},
                          {100, 100, 1.0f}, {-20, 100, 0.001f}};
    for (const Case& c : cases)
        EXPECT_EQ(ExperienceBar::FillFraction(c.shown, c.threshold), c.fraction)
            << c.shown << "/" << c.threshold;
}

// Awake: the bar length is the fill's x scale, state 1 hides the claim button. A full refresh shows the
// system's experience; an event of 250 more (threshold 1000 at level 2) is counted in the bands, 0.02 s
// of real time apart, never past the target; a closed gate holds the count.
TEST_F(ExperienceBarTest, TheCountRunsInBandsOnRealTimeBehindTheGate)
{
    EXPECT_EQ(m_bar->m_barLength, 10.0f);
    EXPECT_EQ(m_bar->m_state, 1);
    EXPECT_FALSE(gametest::NativeOf(m_claim)->active);
    m_system->set_Level(2);
    m_system->set_Experience(20);
    m_bar->Refresh(true);
    EXPECT_EQ(m_bar->m_shownExperience, 20);
    EXPECT_FLOAT_EQ(FillScale(), 0.02f * 10.0f);

    SendProgress(270, 1000, -1);
    EXPECT_EQ(m_bar->m_targetExperience, 270);
    m_gate->m_open = false;
    EXPECT_TRUE(CountFrames(30).empty()) << "the gate holds the count";
    m_gate->m_open = true;
    const std::vector<int32_t> steps = CountFrames(600);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(m_bar->m_shownExperience, 270) << "reached, not passed";
    EXPECT_EQ(steps.front(), 50) << "over 100 away: 50-99";
    EXPECT_EQ(steps.back(), 1);
    int32_t shown = 20;
    for (int32_t step : steps)
    {
        EXPECT_EQ(step, AnimatedCounter::GetStepSize(shown, 270)) << "from " << shown;
        shown += step;
    }
    EXPECT_FLOAT_EQ(FillScale(), 0.27f * 10.0f);
}

// While collecting the experience events move only the latest value; the icons' arrivals bring the
// target up, and the last one calls back once (the registry's entry not shown) and refreshes.
TEST_F(ExperienceBarTest, CollectingHoldsTheTargetUntilTheIconsArrive)
{
    m_system->set_Level(2);
    m_system->set_Experience(100);
    m_bar->Refresh(true);
    m_bar->BeginCollect();
    SendProgress(130, 1000, -1);
    EXPECT_EQ(m_bar->m_targetExperience, 100);
    EXPECT_EQ(m_bar->m_latestExperience, 130);
    auto* probe = rt::NewObject<IconsProbe>();
    m_bar->m_iconsRemaining = 3;
    m_bar->m_onIconsDone = rt::NewDelegate<IconsDoneHandler, &IconsProbe::Done>(probe);
    m_system->set_Experience(130);
    m_bar->OnIconArrived(1);
    m_bar->OnIconArrived(1);
    EXPECT_EQ(m_bar->m_targetExperience, 102);
    EXPECT_TRUE(g_done.empty());
    m_bar->OnIconArrived(5); // more than remain: the count stops at 0
    EXPECT_EQ(m_bar->m_iconsRemaining, 0);
    EXPECT_EQ(g_done, std::vector<bool>{false});
    EXPECT_EQ(m_bar->m_shownExperience, 130) << "the last arrival refreshes fully";
    m_bar->OnIconArrived(1);
    EXPECT_EQ(g_done.size(), 1u) << "the callback went with the flight";
}

// A waiting level-up: a full refresh fills the bar and shows the claim button, still (state 3) while
// the registry's entry is not shown; the animate switch moves between 2 and 3; UI code 46 with no
// level-up waiting goes back to counting, code 45 resets.
TEST_F(ExperienceBarTest, AWaitingLevelUpShowsTheClaimButtonAndItsStates)
{
    m_system->set_Experience(100);
    m_system->set_PendingOverflow(30);
    m_bar->Refresh(true);
    EXPECT_EQ(FillScale(), 10.0f);
    EXPECT_EQ(m_bar->m_state, 3);
    EXPECT_TRUE(gametest::NativeOf(m_claim)->active);
    m_bar->set_AnimateLevelUp(true);
    EXPECT_EQ(m_bar->m_state, 2);
    m_bar->set_AnimateLevelUp(false);
    EXPECT_EQ(m_bar->m_state, 3);
    m_bar->ResumeLevelUpAnimation();
    EXPECT_EQ(m_bar->m_state, 2);
    m_bar->PauseLevelUpAnimation();
    EXPECT_EQ(m_bar->m_state, 3);

    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    session->m_mode = 2;
    EventManager::Send<UICommandEvent>(UICommandEvent{ExperienceBar::kShowCode});
    EXPECT_EQ(m_bar->m_state, 3) << "a level-up still waits, the entry not shown";
    m_bar->OnClaimLevelUp();
    EXPECT_EQ(m_system->get_Level(), 2);
    EXPECT_FALSE(m_system->get_HasPendingLevelUp());
    EventManager::Send<UICommandEvent>(UICommandEvent{ExperienceBar::kShowCode});
    EXPECT_EQ(m_bar->m_state, 1);
    EXPECT_FALSE(gametest::NativeOf(m_claim)->active);
}
} // namespace experience_bar_tests
