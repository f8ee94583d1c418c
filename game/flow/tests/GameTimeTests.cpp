// The game clock: the time scale is exactly 0 or 1 and every SetPaused is announced; an outside pause
// keeps the player's own; real deltas clamp to [0, 1].
#include <gtest/gtest.h>

#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameTime.h"

namespace
{
// Each test starts from a reset engine, cleared GameTime statics and one new GameTime component,
// with a listener that records every pause event in the fixture's list. The tests then call
// GameTime's static methods or run the component's Update, FixedUpdate, Awake and message handler
// by hand. They compare the engine's time scale, the recorded events and the measured deltas.
struct PauseProbe : rt::Object
{
    // The listener object is made by the runtime, so it reaches the fixture's vector through this
    // static pointer. It must be set whenever the event can fire.
    static inline std::vector<bool>* s_seen = nullptr;
    void OnPause(PauseChangedEvent event) { s_seen->push_back(event.paused); }
};

class GameTimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // These statics outlive a test, so a pause left by one would otherwise be the next one's
        // starting state.
        GameTime::s_isPaused = GameTime::s_pausedByMessage = GameTime::s_pausedBeforeMessage = false;
        GameTime::s_frameRealTime = GameTime::s_fixedRealTime = 0.0f;
        // SetUp runs for every test, but the class needs registering only once, before the
        // listener is created below.
        if (rt::ClassFromName("GameTests", "PauseProbe") == nullptr)
            rt::ClassBuilder<PauseProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "PauseProbe")
                .TORVO_RT_METHOD(PauseProbe, OnPause);
        PauseProbe::s_seen = &m_seen;
        EventManager::AddListener<PauseChangedEvent>(
            EventManager::Handler<PauseChangedEvent, &PauseProbe::OnPause>(rt::New<PauseProbe>()));
        m_time = gametest::Create<GameTime>();
    }
    void TearDown() override
    {
        // The handler goes first, so no event can reach OnPause once the pointer is null.
        EventManager::ListenerHolder<PauseChangedEvent>::m_handler = nullptr;
        PauseProbe::s_seen = nullptr;
        gametest::ResetEngine();
    }
    void Message(const char* text) { m_time->HandlePauseMessage(rt::StringNew(text)); }

    std::vector<bool> m_seen;
    GameTime* m_time = nullptr;
};

TEST_F(GameTimeTest, ResumingSetsTheScaleToOneAndEveryCallIsAnnounced)
{
    // Starting at 0.5 shows that resuming writes 1 and does not keep or restore the earlier scale.
    gametest::Engine().timeScale = 0.5f;
    GameTime::SetPaused(false);
    EXPECT_EQ(gametest::Engine().timeScale, 1.0f);
    GameTime::SetPaused(true);
    // The second pause leaves the scale at 0 but is still announced, hence the two trues in the
    // list.
    GameTime::SetPaused(true);
    EXPECT_EQ(gametest::Engine().timeScale, 0.0f);
    EXPECT_TRUE(GameTime::get_IsPaused());
    EXPECT_EQ(m_seen, (std::vector<bool>{false, true, true}));
}

struct MessageCase
{
    const char* name;
    bool playerPause;
    std::vector<const char*> messages;
    bool paused;
    float scale;
};

class GameTimeMessages : public GameTimeTest, public testing::WithParamInterface<MessageCase>
{
};

TEST_P(GameTimeMessages, KeepThePlayersOwnPause)
{
    const MessageCase& c = GetParam();
    // The player's pause comes before the messages, so the first "pause" message finds a paused
    // game to remember.
    if (c.playerPause)
        GameTime::SetPaused(true);
    for (const char* text : c.messages)
        Message(text);
    EXPECT_EQ(GameTime::get_IsPaused(), c.paused);
    EXPECT_EQ(gametest::Engine().timeScale, c.scale);
}

// In the third row the second "pause" must not overwrite the remembered unpaused state, or one
// "resume" would leave the scale at 0. The fourth shows that matching is case-sensitive. Each name
// becomes part of a test name, so it must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameTimeMessages,
    testing::Values(MessageCase{"PlayerPauseStays", true, {"pause", "resume"}, true, 0.0f},
                    MessageCase{"ResumeAfterOutsidePause", false, {"pause", "resume"}, false, 1.0f},
                    MessageCase{"TwoPausesOneResume", false, {"pause", "pause", "resume"}, false, 1.0f},
                    MessageCase{"OtherTextsIgnored", false, {"Pause", "stop"}, false, 1.0f}),
    [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

TEST_F(GameTimeTest, RealDeltasClampAndFollowTheLastMeasurement)
{
    // SetUp zeroed the last frame time, so the raw delta is 10 - 0 = 10, cut to 1.
    gametest::Engine().realtime = 10.0f; // ten seconds without frames
    m_time->Update();
    EXPECT_EQ(GameTime::get_RealDeltaTime(), 1.0f);
    // 10.25 - 10 = 0.25 shows that the previous Update stored the clock's time and not the clamped
    // delta. The values are exact in binary, so plain equality works.
    gametest::Engine().realtime = 10.25f;
    m_time->Update();
    EXPECT_EQ(GameTime::get_RealDeltaTime(), 0.25f);
    // FixedUpdate has its own last time, still 0 here, so 10.25 is cut to 1. Sharing the frame's
    // time would give 0.
    m_time->FixedUpdate();
    EXPECT_EQ(GameTime::get_RealDeltaTime(), 1.0f);
    gametest::Engine().realtime = 10.0f; // a clock that went back gives 0
    m_time->Update();
    EXPECT_EQ(GameTime::get_RealDeltaTime(), 0.0f);
}

TEST_F(GameTimeTest, AwakeKeepsTheObjectAndRemembersTheInstance)
{
    m_time->Awake();
    EXPECT_EQ(GameTime::s_instance, m_time);
    // Unloading would destroy an object tied to the scene; a native pointer that is still set
    // shows Awake kept it.
    gametest::UnloadScene();
    EXPECT_NE(m_time->m_NativePtr, nullptr);
}
} // namespace

// The step setting is the engine's fixed step, or the second step while its flag is set.
TEST_F(GameTimeTest, TheStepSettingIsTheFixedStepOrTheSecondOneByItsFlag)
{
    gametest::ReplaceBody<TorvoEngine::icall::Id::Time_get_fixedDeltaTime>([]() -> float { return 0.02f; });
    const float fixed = 0.02f;
    EXPECT_FLOAT_EQ(GameTime::get_TimeScaleSetting(), fixed);
    GameTime::s_useSecondStep = true;
    GameTime::s_secondStep = 0.05f;
    EXPECT_FLOAT_EQ(GameTime::get_TimeScaleSetting(), 0.05f);
    // The second step stays non-zero while the flag is off, so the flag alone decides. SetUp does
    // not reset the flag, so it has to be left off here.
    GameTime::s_useSecondStep = false;
    GameTime::s_secondStep = 1.0f / 30.0f;
    EXPECT_FLOAT_EQ(GameTime::get_TimeScaleSetting(), fixed);
    gametest::PutBackBodies();
}
