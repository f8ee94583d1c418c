// The time left: hidden without a time limit or with the extra-time mode flag, else showing the limit
// less the elapsed time; refreshed only while running and only after more than 0.03 s of game time; the
// bonus countdown takes the ticks while it runs.
#include <gtest/gtest.h>

#include <map>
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
#include "game/ui/level/LevelTimerDisplay.h"
#include "game/ui/level/TimeLeftDisplay.h"

namespace time_left_tests
{
namespace TE = TorvoEngine;

// Main text writes in order, one entry per write, so the size tells how often the display was
// refreshed.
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
                // Writes to other meshes, such as the shadow, are dropped; otherwise a refresh
                // that writes both would count twice.
                if (gametest::NativeOf(mesh->get_gameObject())->name == TimeLeftDisplay::kMainTextName)
                    g_texts.push_back(rt::StringToUtf8(text));
            });
        m_level = gametest::Create<LevelManager>();
        m_level->m_gameMode = rt::NewObject<LevelGameMode>();
        m_level->m_timeLimit = 10.0f;
        GameBehaviour::s_levelController = m_level;
        m_display = gametest::Create<TimeLeftDisplay>();
        auto* root = gametest::Create<CountdownBlinker>(); // any object
        // The tree is display, then root, then the two text meshes, under the names the display's
        // own constants give. Awake follows once it is complete, and the first test asserts that
        // both texts were found.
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
        // The display is torn down while its level and the replaced bodies are still in place; the
        // static level pointer is cleared afterwards so the next test starts without it.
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
    // Here the limit is back at 10 s, so the flag alone must be what hides the display.
    m_level->m_modeFlag2 = true;
    m_display->Start();
    EXPECT_FALSE(gametest::NativeOf(m_root)->active);
    m_level->m_modeFlag2 = false;
    m_level->m_timerValue = 4.322f;
    m_display->Start();
    EXPECT_TRUE(gametest::NativeOf(m_root)->active);
    // 10 - 4.322 leaves 5.678 s, shown as seconds and hundredths: the third decimal is cut off,
    // not rounded up to 68. The single entry also proves that the two hidden starts wrote no text.
    EXPECT_EQ(g_texts, std::vector<std::string>{"05:67"});
    // Past the limit: the negative text, flagged reddish.
    m_display->ShowTime(-0.004f);
    // At -0.004 s the digits are all zero, yet the minus sign and the flag are kept. The 150 s
    // below clears the flag again and is capped at "99:99".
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
    // The first running Update comes 0.031 s after the last refresh and writes once. A further
    // 0.02 s is too short, so the count stays at 1; a further 0.031 s exceeds 0.03 and makes it 2.
    for (const Case& c : {Case{0.02f, 1u}, Case{0.031f, 2u}})
    {
        g_texts.clear();
        // Put back in both rounds so that the first running Update is due. Otherwise the second
        // round would start at 0.031 s with the last refresh at that same time, a gap of 0.
        m_display->m_lastRefreshTime = 0.0f;
        gametest::Engine().time = 0.031f;
        m_display->Update(); // not running yet
        EXPECT_TRUE(g_texts.empty());
        EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{6, 1});
        m_display->Update();
        gametest::Engine().time += c.gap;
        m_display->Update();
        EXPECT_EQ(g_texts.size(), c.refreshes) << c.gap;
        // Leaving state 6 stops the display, which the next round needs because it begins by
        // expecting an Update without any text.
        EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{8, 6});
    }
}

TEST_F(TimeLeftTest, WhileTheBonusCountdownRunsItTakesTheTicks)
{
    auto* blinker = gametest::Create<CountdownBlinker>();
    m_display->m_countdownSource = blinker->get_gameObject();
    // SetUp already ran Awake without a countdown source, so it is run again now that one is
    // assigned.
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
    // Only a change is required, not an amount: together with the empty text list it shows that
    // the tick went to the countdown and not to the main text.
    EXPECT_NE(blinker->m_timeLeft, before);
    // TearDown destroys just the display, so the test has to end the blinker it created itself.
    blinker->OnDestroy();
}
} // namespace time_left_tests

// The level timer: the elapsed time while running; the next target in reach (the best tier first), which
// empties with its marker hidden once every target is missed, and stays so; hidden in a level that is
// not timed; a first target of 0 keeps the authored text until the target changes.
namespace level_timer_tests
{
namespace TE = TorvoEngine;

// The latest text by object name. Use count() to ask whether a text was ever written, since
// operator[] would add an empty entry and hide the difference.
std::map<std::string, std::string> g_shown;

class LevelTimerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_shown.clear();
        gametest::ReplaceBody<TE::icall::Id::TextMesh_set_text>(
            [](TE::TextMesh* mesh, rt::String* text)
            { g_shown[gametest::NativeOf(mesh->get_gameObject())->name] = rt::StringToUtf8(text); });
        m_level = gametest::Create<LevelManager>();
        m_level->m_gameMode = rt::NewObject<LevelGameMode>();
        m_level->m_timeLimit = 10.0f;
        m_level->m_levelTimeLimit = 10.0f;
        // Targets are listed best first: 3 s, then the easier 5.5 s.
        m_level->m_targetTimes->Add(3.0f);
        m_level->m_targetTimes->Add(5.5f);
        GameBehaviour::s_levelController = m_level;
        m_display = gametest::Create<LevelTimerDisplay>();
        for (const char* root : {LevelTimerDisplay::kTimerRootName, LevelTimerDisplay::kTargetRootName})
        {
            auto* holder = gametest::Create<CountdownBlinker>(); // any object
            gametest::Place(holder, root, m_display);
            // Compares addresses, not characters; this works because root was copied from that
            // very constant. It decides which pair of text and shadow names goes under the holder.
            const bool timer = root == LevelTimerDisplay::kTimerRootName;
            for (const char* name : {timer ? LevelTimerDisplay::kTimerTextName : LevelTimerDisplay::kTargetTextName,
                                     timer ? LevelTimerDisplay::kTimerShadowName : LevelTimerDisplay::kTargetShadowName})
                gametest::Place(gametest::CreateComponent(rt::ClassOf<TE::TextMesh>()), name, holder);
        }
        auto* marker = gametest::Create<CountdownBlinker>();
        gametest::Place(marker, LevelTimerDisplay::kTargetMarkerName, m_display);
        m_marker = marker->get_gameObject();
        m_display->Awake();
    }
    void TearDown() override
    {
        m_display->OnDestroy();
        GameBehaviour::s_levelController = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // Sets the level's elapsed time directly and runs one Update, so the time may also jump or go
    // backwards between calls.
    void At(float t)
    {
        m_level->m_timerValue = t;
        m_display->Update();
    }
    LevelManager* m_level = nullptr;
    LevelTimerDisplay* m_display = nullptr;
    TE::GameObject* m_marker = nullptr;
};

TEST_F(LevelTimerTest, ItShowsTheElapsedTimeAndTheNextTargetInReachUntilEveryTargetIsMissed)
{
    m_display->Start();
    EXPECT_TRUE(gametest::NativeOf(m_display->get_gameObject())->active);
    // Start already writes the first target, before the level is running.
    EXPECT_EQ(g_shown[LevelTimerDisplay::kTargetTextName], "00:03:00");
    At(1.0f); // not running yet: nothing moves
    EXPECT_EQ(g_shown.count(LevelTimerDisplay::kTimerTextName), 0u);
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{6, 1});
    // The rows run in order on one display, so later rows depend on earlier ones. At exactly 3 s
    // the 3 s target is still in reach; at 3.02 s the 5.5 s one replaces it. 65.437 s is 1 min
    // 5.43 s with the rest cut off, and lies past both targets. Going back to 4 s brings the 5.5 s
    // text back, but the marker stays hidden.
    const struct
    {
        float t;
        const char* timer;
        const char* target;
        bool marker;
    } steps[] = {{2.5f, "00:02:50", "00:03:00", true},  {3.0f, "00:03:00", "00:03:00", true},
                 {3.02f, "00:03:01", "00:05:50", true}, {65.437f, "01:05:43", "", false},
                 {4.0f, "00:04:00", "00:05:50", false}};
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.t);
        At(s.t);
        EXPECT_EQ(g_shown[LevelTimerDisplay::kTimerTextName], s.timer);
        EXPECT_EQ(g_shown[LevelTimerDisplay::kTimerShadowName], s.timer);
        EXPECT_EQ(g_shown[LevelTimerDisplay::kTargetTextName], s.target);
        EXPECT_EQ(g_shown[LevelTimerDisplay::kTargetShadowName], s.target);
        EXPECT_EQ(gametest::NativeOf(m_marker)->active, s.marker);
    }
    // 5000 s would be 83 min 20 s, so the format stops at its largest value instead of letting the
    // minutes pass 59.
    EXPECT_EQ(rt::StringToUtf8(LevelTimerDisplay::FormatTime(5000.0f)), "59:59:99");
}

TEST_F(LevelTimerTest, AnUntimedLevelHidesItAndAFirstTargetOfZeroKeepsTheAuthoredText)
{
    m_level->m_levelTimeLimit = 0.0f;
    // The target is zeroed before Start, because Start is what would write it. The last check
    // therefore asks for no entry at all, which differs from an empty text.
    m_level->m_targetTimes->set_Item(0, 0.0f);
    m_display->Start();
    EXPECT_FALSE(gametest::NativeOf(m_display->get_gameObject())->active);
    EXPECT_EQ(g_shown.count(LevelTimerDisplay::kTargetTextName), 0u);
}
} // namespace level_timer_tests
