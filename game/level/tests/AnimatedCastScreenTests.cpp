// The animated cast screen: opening puts the four reactions at their last pose (their completion comes
// at once) and loops the idle; a reaction plays every two seconds of game time while none plays, and one
// that never completes stops the count; Escape closes the screen once, shows the currency display again
// and gives the input lock back; the shown state is one for every screen.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/PressButton.h"
#include "game/level/AnimatedCastScreen.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/AnimatedCounter.h"
#include "game/vehicle/InputListenerHub.h"

namespace animated_cast_screen_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

constexpr const char* kCast = "skeleton cast\nanimation idle 1\nanimation react_1 1\nanimation react_2 1\n"
                              "animation react_3 1\nanimation react_4 1\n";
int32_t g_nextReaction = 0;
std::vector<int32_t> g_events;

struct EventLog : rt::Object
{
    void Ctor() {}
    void OnEvent(UICommandEvent event) { g_events.push_back(event.command); }
};

class AnimatedCastScreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        rt::Image* image = rt::ImageGetOrCreate("Assembly-CSharp.dll");
        rt::ClassBuilder<EventLog>(image, "Tests", "CastEventLog", rt::TypeAttr::Public)
            .constructor<&EventLog::Ctor>()
            .TORVO_RT_METHOD(EventLog, OnEvent);
    }
    void SetUp() override
    {
        gametest::ResetEngine();
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        g_events.clear();
        g_nextReaction = 0;
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        gametest::ReplaceBody<Id::Random_RandomRangeInt>([](int32_t, int32_t) { return g_nextReaction; });
        m_log = rt::NewObject<EventLog>();
        EventManager::AddListener<UICommandEvent>(
            EventManager::Handler<UICommandEvent, &EventLog::OnEvent>(m_log));
        m_input = gametest::Create<InputLockRegistry>();
        m_input->Awake();
        m_screen = gametest::Create<AnimatedCastScreen>();
        m_screen->m_loopCharacter = Character();
        m_screen->m_reactionCharacters = rt::NewArray<SkeletonAnimation*>(4);
        for (int32_t k = 0; k < 4; ++k)
            (*m_screen->m_reactionCharacters)[k] = Character();
        AnimatedCastScreen::s_shown = false;
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        AnimatedCastScreen::s_shown = false;
        gametest::PutBackBodies();
    }
    SkeletonAnimation* Character()
    {
        auto* character = gametest::Create<SkeletonAnimation>();
        character->Ctor();
        character->InitializeWithText(rt::StringNew(kCast));
        character->m_autoUpdate = false;
        return character;
    }
    SkeletonAnimation* Reaction(int32_t k) { return (*m_screen->m_reactionCharacters)[k]; }
    EventLog* m_log = nullptr;
    InputLockRegistry* m_input = nullptr;
    AnimatedCastScreen* m_screen = nullptr;
};

TEST_F(AnimatedCastScreenTest, ReactionsComeEveryTwoSecondsWhileNonePlaysAndEscapeClosesOnce)
{
    m_screen->Open(nullptr);
    EXPECT_TRUE(AnimatedCastScreen::get_IsShown());
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0], AnimatedCastScreen::kShownEvent);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 1);
    EXPECT_EQ(rt::StringToUtf8(m_screen->m_loopCharacter->GetCurrentAnimation(0)), "idle");
    for (int32_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(Reaction(k)->timeScale, FLT_MAX) << k;
        EXPECT_EQ(rt::StringToUtf8(Reaction(k)->GetCurrentAnimation(0)),
                  AnimatedCastScreen::kReactionAnimations[k]);
    }
    // Two seconds and a frame of game time: the third character reacts, at its own speed.
    g_nextReaction = 2;
    const int32_t framesPast =
        static_cast<int32_t>(AnimatedCastScreen::kReactionInterval / TE::Time::get_deltaTime()) + 2;
    for (int32_t frame = 0; frame < framesPast; ++frame)
        gametest::AdvanceFrame();
    EXPECT_TRUE(m_screen->m_reactionPlaying);
    EXPECT_EQ(Reaction(2)->timeScale, 1.0f);
    // It never completes: no further reaction however long the screen stays.
    g_nextReaction = 0;
    for (int32_t frame = 0; frame < 5 * framesPast; ++frame)
        gametest::AdvanceFrame();
    EXPECT_EQ(Reaction(0)->timeScale, FLT_MAX);
    // Its completion lets the count run again.
    Reaction(2)->UpdateState(1.5f);
    EXPECT_FALSE(m_screen->m_reactionPlaying);
    for (int32_t frame = 0; frame < framesPast; ++frame)
        gametest::AdvanceFrame();
    EXPECT_EQ(Reaction(0)->timeScale, 1.0f);

    // Escape closes the screen once; the currency display shows again.
    auto* counter = gametest::Create<CurrencyCounter>();
    counter->Awake();
    counter->m_panel = gametest::Create<PressButton>()->get_transform();
    counter->SetShown(false);
    ASSERT_FALSE(gametest::NativeOf(counter->m_panel->get_gameObject())->active);
    InputListenerHub::RaiseEvent2(AnimatedCastScreen::kEscapeKey);
    EXPECT_FALSE(gametest::NativeOf(m_screen->get_gameObject())->active);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
    EXPECT_TRUE(gametest::NativeOf(counter->m_panel->get_gameObject())->active);
    InputListenerHub::RaiseEvent2(AnimatedCastScreen::kEscapeKey);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
}

TEST_F(AnimatedCastScreenTest, TheShownStateIsOneForEveryScreen)
{
    auto* other = gametest::Create<AnimatedCastScreen>();
    m_screen->EnterShownState();
    EXPECT_TRUE(AnimatedCastScreen::get_IsShown());
    other->EnterShownState();
    AnimatedCastScreen::LeaveShownState();
    EXPECT_FALSE(AnimatedCastScreen::get_IsShown());
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[2], AnimatedCastScreen::kHiddenEvent);
}
} // namespace animated_cast_screen_tests
