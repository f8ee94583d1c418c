// The level fade-out, the random-interval animation, the game-mode announcement and the one-shot
// trigger's static event.
#include <gtest/gtest.h>

#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/GameSession.h"
#include "game/scenery/LevelBehaviours.h"
#include "game/scenery/SceneryConstants.h"
#include "game/scenery/SpriteSeams.h"
#include "game/scenery/tests/SceneryTestEngine.h"

namespace
{
using TorvoEngine::Object;
using TorvoEngine::Vector3;

TEST(LevelFadeOut, FadesToTheTargetInATenthOfASecondThenGoes)
{
    scenerytest::Reset();
    // Two frames of 0.05 s fill the tenth of a second, so alpha is 0.5 after the first Update and
    // 0 after the second.
    gametest::Engine().deltaTime = 0.05f;
    auto* fade = scenerytest::CreateAt<LevelFadeOut>(Vector3{});
    scenerytest::AddRenderer(fade, true);
    fade->Update();
    const TorvoEngine::Color half = scenerytest::RendererColor(fade);
    EXPECT_FLOAT_EQ(half.a, 0.5f);
    EXPECT_FLOAT_EQ(half.r, 0.0f);
    EXPECT_FALSE(Object::RtIsNull(fade->get_gameObject()));
    fade->Update();
    // Read from the last colour written and not from the renderer, because this same Update
    // destroys the object that carries the renderer.
    EXPECT_FLOAT_EQ(scenerytest::LastColor().a, 0.0f);
    EXPECT_TRUE(Object::RtIsNull(fade->get_gameObject()));
    gametest::ResetEngine();
}

std::vector<std::string> g_played;
void RecordPlay(TorvoEngine::GameObject*, rt::String* name)
{
    g_played.push_back(rt::StringToUtf8(name));
}

TEST(RandomIntervalAnimation, EqualBoundsReplayAtAFixedInterval)
{
    scenerytest::Reset();
    game::scenery::SetPlaySpriteAnimation(&RecordPlay);
    g_played.clear();
    gametest::Engine().deltaTime = 0.25f;
    auto* animation = scenerytest::CreateAt<RandomIntervalAnimation>(Vector3{});
    // Equal bounds leave the random choice only 0.5 s. Two frames of 0.25 s reach it exactly in
    // binary floats, so the play falls on every second frame without rounding drift.
    animation->minimumInterval = animation->maximumInterval = 0.5f;
    animation->Start();
    std::vector<int> frames;
    for (int frame = 1; frame <= 6; ++frame)
    {
        // Comparing the count around each Update ties a play to its frame; one made during Start
        // would not enter the list of frames.
        const size_t before = g_played.size();
        animation->Update();
        if (g_played.size() > before)
            frames.push_back(frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(g_played.front(), game::scenery::kRandomIntervalAnimationName);
    game::scenery::SetPlaySpriteAnimation(nullptr);
    gametest::ResetEngine();
}

std::vector<int32_t> g_modes;
void OnMode(CurrentModeEvent event)
{
    g_modes.push_back(event.mode);
}

TEST(GameModeEventSender, AnnouncesTheSessionModeAndGoes)
{
    scenerytest::Reset();
    // Drops a session left by an earlier test, so that the mode the sender reads is the 3 set
    // below.
    Singleton<GameSession>::s_instance = nullptr;
    auto* session = gametest::Create<GameSession>();
    session->m_mode = 3;
    EventManager::AddListener<CurrentModeEvent>(
        rt::NewDelegate<EventManager::EventHandler<CurrentModeEvent>, &OnMode>());
    g_modes.clear();
    auto* sender = gametest::Create<GameModeEventSender>();
    sender->Start();
    EXPECT_EQ(g_modes, std::vector<int32_t>{3});
    EXPECT_TRUE(Object::RtIsNull(sender->get_gameObject()));
    // The handler and the session pointer are static, so one left here could still be reached from
    // a later test.
    EventManager::ListenerHolder<CurrentModeEvent>::m_handler = nullptr;
    Singleton<GameSession>::s_instance = nullptr;
    gametest::ResetEngine();
}

int g_triggered = 0;
void OnTriggered()
{
    ++g_triggered;
}

TEST(OneShotEventTrigger, InvokesItsEventOnceAndGoes)
{
    scenerytest::Reset();
    OneShotEventTrigger::s_triggered = nullptr;
    auto* never = gametest::Create<OneShotEventTrigger>();
    EXPECT_THROW(never->Trigger(), rt::ManagedException); // never reset nor added to

    g_triggered = 0;
    // After the reset the event has no handlers but can be invoked, unlike the null event that
    // made Trigger throw above.
    OneShotEventTrigger::ResetEvent();
    auto* handler = rt::NewDelegate<GameAction, &OnTriggered>();
    OneShotEventTrigger::add_Triggered(handler);
    // Subscriptions are not merged: the same handler added twice is called twice by a single
    // Trigger, hence the count of 2.
    OneShotEventTrigger::add_Triggered(handler);
    auto* trigger = gametest::Create<OneShotEventTrigger>();
    trigger->Trigger();
    EXPECT_EQ(g_triggered, 2);
    EXPECT_TRUE(Object::RtIsNull(trigger->get_gameObject()));

    OneShotEventTrigger::ResetEvent();
    OneShotEventTrigger::add_Triggered(handler);
    // Removing the only handler does not bring the null event back: the next Trigger throws
    // nothing, calls nobody and still destroys its object.
    OneShotEventTrigger::remove_Triggered(handler);
    auto* emptied = gametest::Create<OneShotEventTrigger>();
    emptied->Trigger();
    EXPECT_EQ(g_triggered, 2);
    EXPECT_TRUE(Object::RtIsNull(emptied->get_gameObject()));
    OneShotEventTrigger::s_triggered = nullptr;
    gametest::ResetEngine();
}
} // namespace
