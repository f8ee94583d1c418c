// The time left: hidden without a time limit or with the extra-time mode flag, else showing the limit
// less the elapsed time; refreshed only while running and only after more than 0.03 s of game time; the
// bonus countdown takes the ticks while it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/ui/level/CountdownBlinker.h"
#include "game/ui/level/TimeLeftDisplay.h"

namespace time_left_tests
{
namespace TE = TorvoEngine;

std::vector<std::string> g_texts;

class TimeLeftTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_texts.clear();
        gametest::ReplaceBody<TE::icall::Id::TextMesh_set_text>(
            [](TE::TextMesh* mesh, rt::String* text)
            {
                if (gametest::NativeOf(mesh->get_gameObject())->name == TimeLeftDisplay::kMainTextName)
                    g_texts.push_back(rt::StringToUtf8(text));
            });
        m_level = gametest::Create<LevelManager>();
        m_level->m_gameMode = rt::NewObject<LevelGameMode>();
        m_level->m_timeLimit = 10.0f;
        GameBehaviour::s_levelController = m_level;
        m_display = gametest::Create<TimeLeftDisplay>();
        auto* root = gametest::Create<CountdownBlinker>(); // any object
        gametest::Place(root, TimeLeftDisplay::kRootName, m_display);
        m_root = root->get_gameObject();
        auto* text = static_cast<TE::TextMesh*>(gametest::CreateComponent(rt::ClassOf<TE::TextMesh>()));
        gametest::Place(text, TimeLeftDisplay::kMainTextName, root);
        auto* shadow = static_cast<TE::TextMesh*>(gametest::CreateComponent(rt::ClassOf<TE::TextMesh>()));
        gametest::Place(shadow, TimeLeftDisplay::kShadowTextName, root);
        m_display->Awake();
    }
    void TearDown() override
    {
        m_display->OnDestroy();
        GameBehaviour::s_levelController = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    LevelManager* m_level = nullptr;
    TimeLeftDisplay* m_display = nullptr;
    TE::GameObject* m_root = nullptr;
};

TEST_F(TimeLeftTest, ALevelWithoutALimitHidesTheDisplayAndATimedOneShowsTheTimeLeft)
{
    ASSERT_NE(m_display->m_mainText, nullptr);
    ASSERT_NE(m_display->m_shadowText, nullptr);
    m_level->m_timeLimit = 0.0f;
    m_display->Start();
    EXPECT_FALSE(gametest::NativeOf(m_root)->active);
    m_level->m_timeLimit = 10.0f;
    m_level->m_modeFlag2 = true;
    m_display->Start();
    EXPECT_FALSE(gametest::NativeOf(m_root)->active);
    m_level->m_modeFlag2 = false;
    m_level->m_timerValue = 4.322f;
    m_display->Start();
    EXPECT_TRUE(gametest::NativeOf(m_root)->active);
    EXPECT_EQ(g_texts, std::vector<std::string>{"05:67"});
    // Past the limit: the negative text, flagged reddish.
    m_display->ShowTime(-0.004f);
    EXPECT_TRUE(m_display->m_isNegative);
    m_display->ShowTime(150.0f);
    EXPECT_FALSE(m_display->m_isNegative);
    EXPECT_EQ(g_texts, (std::vector<std::string>{"05:67", "-00:00", "99:99"}));
}

TEST_F(TimeLeftTest, ItRefreshesOnlyWhileRunningAndOnlyAfterMoreThanThreeHundredthsOfASecond)
{
    m_display->Start();
    struct Case
    {
        float gap;
        size_t refreshes;
    };
    for (const Case& c : {Case{0.02f, 1u}, Case{0.031f, 2u}})
    {
        g_texts.clear();
        m_display->m_lastRefreshTime = 0.0f;
        gametest::Engine().time = 0.031f;
        m_display->Update(); // not running yet
        EXPECT_TRUE(g_texts.empty());
        EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{6, 1});
        m_display->Update();
        gametest::Engine().time += c.gap;
        m_display->Update();
        EXPECT_EQ(g_texts.size(), c.refreshes) << c.gap;
        EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{8, 6});
    }
}

TEST_F(TimeLeftTest, WhileTheBonusCountdownRunsItTakesTheTicks)
{
    auto* blinker = gametest::Create<CountdownBlinker>();
    m_display->m_countdownSource = blinker->get_gameObject();
    m_display->Awake();
    blinker->Show(true); // counting, and active
    m_level->m_countdownActive = true;
    m_display->Start();
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{6, 1});
    g_texts.clear();
    gametest::Engine().time = 1.0f;
    const float before = blinker->m_timeLeft;
    m_display->Update();
    EXPECT_TRUE(g_texts.empty());
    EXPECT_NE(blinker->m_timeLeft, before);
    blinker->OnDestroy();
}
} // namespace time_left_tests
