// The extra-time offer: when it may be offered; the shrink in the last 0.3 s; a granted video in the
// run adds the bonus to the limit and starts the countdown, a refused or closed-early one grants nothing;
// whatever became of the button, the pause (and the recording's pause) its video made is undone; in state
// 8 the bonus is kept for the restart, which grants it; an answer after the offer is gone is dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameTime.h"
#include "game/level/AdState.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/RewardedVideoRequest.h"
#include "game/level/tests/AdsTestSupport.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/level/CountdownBlinker.h"
#include "game/ui/level/ExtraTimeOffer.h"
#include "game/ui/level/HudNeighbours.h"
#include <memory>

namespace extra_time_tests
{
namespace TE = TorvoEngine;
using TE::Vector3;

std::vector<int32_t> g_commands;
void OnCommand(UICommandEvent event)
{
    g_commands.push_back(event.command);
}
Vector3 g_scale{1.0f, 1.0f, 1.0f};

class ExtraTimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::ReplaceBody<TE::icall::Id::Transform_INTERNAL_set_localScale>(
            [](TE::Transform*, Vector3* v) { g_scale = *v; });
        ExtraTimeOffer::s_grantOnRestart = ExtraTimeOffer::s_used = ExtraTimeOffer::s_showCountdown = false;
        ExtraTimeOffer::s_recordingPaused = false;
        ExtraTimeOffer::s_bonusSeconds = 2;
        ReplayRecording::s_recording = ReplayRecording::s_paused = false;
        GameTime::s_isPaused = false;
        m_ads = std::make_unique<gametest::TestAds>();
        m_ads->SetVideo(AdState::GetRewardedPlacement(), true);
        m_level = gametest::Create<LevelManager>();
        m_level->m_gameMode = rt::NewObject<LevelGameMode>();
        m_level->m_timeLimit = 10.0f;
        m_level->m_gameState = 6;
        GameBehaviour::s_levelController = m_level;
        m_blinker = gametest::Create<CountdownBlinker>();
        m_blinker->get_gameObject()->SetActive(false);
        m_offer = gametest::Create<ExtraTimeOffer>();
        m_offer->m_countdownObject = m_blinker->get_gameObject();
        m_offer->Awake();
        g_commands.clear();
        EventManager::AddListener<UICommandEvent>(
            rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &OnCommand>());
    }
    void TearDown() override
    {
        if (TE::Object::op_Implicit(m_offer))
            m_offer->OnDestroy();
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<PauseChangedEvent>::m_handler = nullptr;
        m_ads.reset();
        GameBehaviour::s_levelController = nullptr;
        GameTime::s_isPaused = false;
        ReplayRecording::s_recording = ReplayRecording::s_paused = false;
        ExtraTimeOffer::s_grantOnRestart = ExtraTimeOffer::s_used = ExtraTimeOffer::s_showCountdown = false;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    bool Shown() { return gametest::NativeOf(m_offer->get_gameObject())->active; }
    void Finish(int32_t result)
    {
        AdState::SendVideoFinished(AdState::GetRewardedPlacement(), result, rt::StringNew("test"));
    }

    std::unique_ptr<gametest::TestAds> m_ads;
    LevelManager* m_level = nullptr;
    CountdownBlinker* m_blinker = nullptr;
    ExtraTimeOffer* m_offer = nullptr;
};

TEST_F(ExtraTimeTest, ItIsOfferedOnlyForATimedLevelWithAVideoAndAnUnusedBonus)
{
    struct Case
    {
        bool video;
        float limit;
        bool modeFlag;
        bool used;
        bool offered;
    };
    const Case cases[] = {{true, 10.0f, false, false, true}, {false, 10.0f, false, false, false},
                          {true, 0.0f, false, false, false}, {true, 10.0f, true, false, false},
                          {true, 10.0f, false, true, false}};
    for (const Case& c : cases)
    {
        m_ads->SetVideo(AdState::GetRewardedPlacement(), c.video);
        m_level->m_timeLimit = c.limit;
        m_level->m_modeFlag2 = c.modeFlag;
        ExtraTimeOffer::s_used = c.used;
        EXPECT_EQ(ExtraTimeOffer::CanOffer(), c.offered)
            << c.video << " " << c.limit << " " << c.modeFlag << " " << c.used;
        m_offer->get_gameObject()->SetActive(true);
        m_offer->Start();
        EXPECT_EQ(Shown(), c.offered);
    }
}

TEST_F(ExtraTimeTest, TheButtonShrinksAwayInTheLastThreeTenthsOfTheLevelsTime)
{
    m_level->m_timerValue = 9.85f; // 0.15 s left
    m_offer->Update();
    EXPECT_NEAR(g_scale.x, 0.5f, 1e-4f);
    EXPECT_NEAR(g_scale.y, 0.5f, 1e-4f);
    m_level->m_timerValue = 10.0f;
    m_offer->Update();
    EXPECT_EQ(g_scale.x, 0.0f);
    EXPECT_TRUE(m_offer->m_timedOut);
    EXPECT_FALSE(m_offer->m_watchTime);
    // A restart brings it back.
    m_level->m_gameState = 1;
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{1, 8});
    EXPECT_FALSE(m_offer->m_timedOut);
}

TEST_F(ExtraTimeTest, AVideoInTheRunPausesTheGameAndItsAnswerDecidesTheBonus)
{
    struct Case
    {
        int32_t result;
        bool granted;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{4, false}})
    {
        SCOPED_TRACE(c.result);
        m_ads->SetVideo(AdState::GetRewardedPlacement(), true); // a video for each watch
        ExtraTimeOffer::s_used = false;
        m_level->m_timeLimit = 10.0f;
        m_blinker->get_gameObject()->SetActive(false);
        m_blinker->m_initialized = false;
        m_offer->get_gameObject()->SetActive(true);
        ReplayRecording::s_recording = true;
        m_offer->WatchVideo();
        EXPECT_TRUE(GameTime::get_IsPaused());
        EXPECT_TRUE(ReplayRecording::get_IsPaused());
        Finish(c.result);
        EXPECT_FALSE(GameTime::get_IsPaused());
        EXPECT_TRUE(ReplayRecording::get_IsRecording());
        EXPECT_FALSE(Shown());
        EXPECT_EQ(ExtraTimeOffer::s_used, c.granted);
        EXPECT_FLOAT_EQ(m_level->m_timeLimit, c.granted ? 12.0f : 10.0f);
        EXPECT_EQ(gametest::NativeOf(m_blinker->get_gameObject())->active, c.granted);
    }
}

TEST_F(ExtraTimeTest, ThePauseOfTheVideoIsUndoneEvenWhenTheButtonWentMeanwhile)
{
    m_offer->get_gameObject()->SetActive(true);
    ReplayRecording::s_recording = true;
    m_offer->WatchVideo();
    m_offer->get_gameObject()->SetActive(false);
    Finish(1);
    EXPECT_FALSE(GameTime::get_IsPaused());
    EXPECT_TRUE(ReplayRecording::get_IsRecording());
    EXPECT_FALSE(ExtraTimeOffer::s_used); // the grant needs the button
    EXPECT_FLOAT_EQ(m_level->m_timeLimit, 10.0f);
    // Another placement's answer, or one after the offer is gone, changes nothing.
    GameTime::SetPaused(true);
    AdState::SendVideoFinished(rt::StringNew("interstitial"), 1, rt::StringNew("test"));
    EXPECT_TRUE(GameTime::get_IsPaused());
    m_offer->OnDestroy();
    gametest::Destroy(m_offer);
    m_offer = nullptr;
    Finish(1);
    EXPECT_TRUE(GameTime::get_IsPaused());
}

TEST_F(ExtraTimeTest, AfterTheTimeRanOutTheBonusIsKeptForTheRestart)
{
    m_level->m_gameState = 8;
    m_ads->SetVideo(AdState::GetRewardedPlacement(), false); // no video can be shown
    m_offer->get_gameObject()->SetActive(true);
    m_offer->WatchVideo();
    EXPECT_TRUE(ExtraTimeOffer::s_used);
    EXPECT_TRUE(ExtraTimeOffer::s_grantOnRestart);
    EXPECT_EQ(g_commands, std::vector<int32_t>{ExtraTimeOffer::kBonusKeptCommand});
    EXPECT_TRUE(Shown()); // state 8 keeps the button
    EXPECT_FLOAT_EQ(m_level->m_timeLimit, 10.0f);
    // The level is loaded anew: its offer wakes while the grant waits (the bonus stays used), and the
    // level's start grants it and asks for the countdown at the run.
    m_offer->OnDestroy();
    gametest::Destroy(m_offer);
    m_offer = gametest::Create<ExtraTimeOffer>();
    m_offer->Awake();
    EXPECT_TRUE(ExtraTimeOffer::s_used);
    GameTime::SetPaused(true);
    m_level->m_gameState = 1;
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{1, 8});
    EXPECT_FALSE(GameTime::get_IsPaused());
    EXPECT_FALSE(ExtraTimeOffer::s_grantOnRestart);
    EXPECT_TRUE(ExtraTimeOffer::s_used);
    EXPECT_TRUE(ExtraTimeOffer::s_showCountdown);
    EXPECT_FLOAT_EQ(m_level->m_timeLimit, 12.0f);
    // A later restart with nothing pending resets the bonus to 2 s and keeps it used: no second offer.
    ExtraTimeOffer::s_bonusSeconds = 5;
    m_ads->SetVideo(AdState::GetRewardedPlacement(), true);
    m_offer->get_gameObject()->SetActive(false);
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{1, 6});
    EXPECT_EQ(ExtraTimeOffer::s_bonusSeconds, 2);
    EXPECT_TRUE(ExtraTimeOffer::s_used);
    EXPECT_FALSE(Shown());
    EXPECT_FLOAT_EQ(m_level->m_timeLimit, 12.0f);
}
} // namespace extra_time_tests

namespace extra_time_tests
{
// The slot-2 screen catches up with every answer to a video in the run, granted or not; a bonus kept in
// state 8 for the restart leaves it as it is.
TEST_F(ExtraTimeTest, AVideosAnswerInTheRunRefreshesTheSlotTwoScreen)
{
    auto* screen = gametest::Create<Section2Screen>();
    m_offer->m_section2Object = screen->get_gameObject();
    struct Case
    {
        int32_t state;
        int32_t result;
        size_t refreshes;
    };
    for (const Case& c : {Case{6, 1, 1}, Case{6, 0, 1}, Case{8, 1, 0}})
    {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.result));
        gametest::Broadcasts().clear();
        ExtraTimeOffer::s_used = false;
        m_level->m_gameState = c.state;
        m_ads->SetVideo(AdState::GetRewardedPlacement(), true);
        m_offer->get_gameObject()->SetActive(true);
        m_offer->WatchVideo();
        Finish(c.result);
        size_t refreshes = 0;
        for (const std::string& line : gametest::Broadcasts())
            if (line.ends_with(std::string(": ") + Section2Screen::kRefreshMessage))
                ++refreshes;
        EXPECT_EQ(refreshes, c.refreshes);
    }
}
} // namespace extra_time_tests
