// The level's goals panel over a level of two challenges in the keyed level "roll": the slots show the
// goal and the challenges, completed from the mode's progress; the challenges swap only when exactly the
// second one is done; a slot press focuses a challenge for 2 and 3 and the goal for any other number, and
// sends gameplay event 26; the panel-off flag and the cake race hide the panel.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/GameSession.h"
#include "game/level/CounterWidget.h"
#include "game/level/LevelGoals.h"
#include "game/level/LevelGoalsPanel.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/results/StarSlot.h"
#include "game/sprites/SpriteAtlasData.h"
#include "game/sprites/SpriteFrameSelector.h"
#include "platform/runtime/Runtime.h"

namespace level_goals_panel_tests
{
namespace TE = TorvoEngine;

std::vector<int32_t> g_events;
void OnGameplay(GameplayEvent event)
{
    g_events.push_back(event.id);
}

class LevelGoalsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        EventManager::ListenerHolder<GameplayEvent>::m_handler = nullptr;
        g_events.clear();
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        m_session = gametest::Create<GameSession>();
        m_session->m_mode = 4;
        m_session->m_levelKind = 3;
        m_session->m_setALevelName = rt::StringNew("roll");
        Singleton<GameSession>::s_instance = m_session;
        m_level = gametest::Create<LevelManager>();
        GameBehaviour::s_levelController = m_level;
        m_panel = gametest::Create<LevelGoalsPanel>();
        m_panel->Ctor();
        gametest::Place(m_panel, "Goals", nullptr);
        auto* child = gametest::Create<StarSlot>();
        gametest::Place(child, LevelGoalsPanel::kPanelChild, m_panel);
        m_panelChild = child->get_gameObject();
        const char* names[3] = {LevelGoalsPanel::kGoalSlotChild, LevelGoalsPanel::kFirstChallengeSlotChild,
                                LevelGoalsPanel::kSecondChallengeSlotChild};
        for (int i = 0; i < 3; ++i)
        {
            m_slots[i] = gametest::Create<StarSlot>();
            gametest::Place(m_slots[i], names[i], child);
        }
        auto* challenges = rt::NewList<LevelChallenge*>();
        for (int i = 0; i < 2; ++i)
        {
            m_challenges[i] = gametest::Create<LevelChallenge>();
            gametest::Place(m_challenges[i], i == 0 ? "Keep Every Part" : "No Part Lost", nullptr);
            m_challenges[i]->set_Index(i + 1);
            challenges->Add(m_challenges[i]);
        }
        m_goal = rt::NewObject<LevelGoal>();
        m_goalTarget = gametest::Create<StarSlot>()->get_gameObject();
        m_goal->set_FocusTarget(m_goalTarget);
        m_panel->set_Goal(m_goal);
        m_panel->set_Challenges(challenges);
        EventManager::AddListener<GameplayEvent>(EventManager::Handler<GameplayEvent, &OnGameplay>(nullptr));
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<GameplayEvent>::m_handler = nullptr;
        Singleton<GameSession>::s_instance = nullptr;
        GameBehaviour::s_levelController = nullptr;
        m_progress->OnDestroy();
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    rt::String* Mode() { return m_session->m_setALevelName; }
    // A level of its own for each case (the progress is kept per mode text), the challenges in their
    // first order and no slot completed.
    void StartCase(int index)
    {
        m_session->m_setALevelName = rt::StringNew(("roll" + std::to_string(index)).c_str());
        auto* challenges = rt::NewList<LevelChallenge*>();
        challenges->Add(m_challenges[0]);
        challenges->Add(m_challenges[1]);
        m_panel->set_Challenges(challenges);
        for (StarSlot* slot : m_slots)
            slot->m_completed = false;
    }
    std::string Completed()
    {
        std::string marks;
        for (StarSlot* slot : m_slots)
            marks += slot->IsCompleted() ? '1' : '0';
        return marks;
    }
    GameProgress* m_progress = nullptr;
    GameSession* m_session = nullptr;
    LevelManager* m_level = nullptr;
    LevelGoalsPanel* m_panel = nullptr;
    TE::GameObject* m_panelChild = nullptr;
    StarSlot* m_slots[3] = {};
    LevelChallenge* m_challenges[2] = {};
    LevelGoal* m_goal = nullptr;
    TE::GameObject* m_goalTarget = nullptr;
};

TEST_F(LevelGoalsPanelTest, SetupMarksTheGoalAndTheDoneChallengesCompletedAndSwapsOnlyForTheSecond)
{
    struct Case
    {
        bool goalDone, firstDone, secondDone;
        const char* completed; // goal slot, first and second challenge slot
        const char* firstShown;
    };
    const Case cases[] = {
        {false, false, false, "000", "Keep Every Part"},
        {true, true, false, "110", "Keep Every Part"},
        // Exactly the second done: it moves to the first slot.
        {false, false, true, "010", "No Part Lost"},
        {true, true, true, "111", "Keep Every Part"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        StartCase(index++);
        if (c.goalDone)
            GameProgress::SetSuffixedValueOne(Mode());
        if (c.firstDone)
            GameProgress::SetIndexedCountOne(Mode(), 1);
        if (c.secondDone)
            GameProgress::SetIndexedCountOne(Mode(), 2);
        m_panel->Setup();
        EXPECT_EQ(Completed(), c.completed) << c.completed;
        EXPECT_EQ(rt::StringToUtf8(m_slots[1]->m_text), c.firstShown) << c.completed;
        EXPECT_EQ(m_panel->m_goalSlot, m_slots[0]);
        // Nothing repeated yet: every slot shows its reward mark of 1.
        for (StarSlot* slot : m_slots)
        {
            EXPECT_TRUE(slot->m_rewardShown);
            EXPECT_EQ(slot->m_rewardAmount, 1);
        }
    }
}

TEST_F(LevelGoalsPanelTest, ASlotPressFocusesAChallengeForTwoAndThreeAndTheGoalForAnyOtherNumber)
{
    struct Case
    {
        const char* text;
        int target; // 0 the goal's target, 1 and 2 the challenges
    };
    const Case cases[] = {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 0}, {"0", 0}, {"-2", 0}};
    for (const Case& c : cases)
    {
        m_level->m_focusedObject = nullptr;
        m_panel->FocusSlot(rt::StringNew(c.text));
        TE::GameObject* expected = c.target == 0 ? m_goalTarget : m_challenges[c.target - 1]->get_gameObject();
        EXPECT_EQ(m_level->m_focusedObject, expected) << c.text;
    }
    EXPECT_EQ(g_events, std::vector<int32_t>(6, LevelGoalsPanel::kFocusEvent));
    // A text that is no number is the runtime's format error, and focuses nothing.
    m_level->m_focusedObject = nullptr;
    EXPECT_THROW(m_panel->FocusSlot(rt::StringNew("two")), rt::ManagedException);
    EXPECT_EQ(m_level->m_focusedObject, nullptr);
    EXPECT_EQ(g_events.size(), 6u);
}

TEST_F(LevelGoalsPanelTest, ThePanelOffFlagAndTheCakeRaceHideThePanelAndStopItsRefresh)
{
    // A level with the flag: the panel child goes and no slot is looked up.
    m_level->m_goalsPanelOff = true;
    m_panel->Setup();
    EXPECT_FALSE(m_panelChild->get_activeSelf());
    EXPECT_EQ(m_panel->m_goalSlot, nullptr);
    m_panel->RefreshChallenges();
    EXPECT_EQ(m_panel->m_firstChallengeSlot, nullptr);

    // A normal level: the hide for the mode changes nothing, the refresh reads the level's challenges.
    m_panelChild->SetActive(true);
    m_level->m_goalsPanelOff = false;
    auto* objectives = rt::NewList<LevelChallenge*>();
    objectives->Add(m_challenges[1]);
    m_level->set_Objectives(objectives);
    rt::List<LevelChallenge*>* handedIn = m_panel->get_Challenges();
    m_panel->HideForMode();
    EXPECT_TRUE(m_panelChild->get_activeSelf());
    EXPECT_EQ(m_panel->get_Challenges(), handedIn);
    m_panel->RefreshChallenges();
    EXPECT_EQ(m_panel->get_Challenges(), objectives);
    EXPECT_EQ(rt::StringToUtf8(m_slots[1]->m_text), "No Part Lost");

    // The cake race: hidden, and the refresh changes nothing.
    m_level->m_gameMode = rt::NewObject<CakeRaceMode>();
    m_panel->set_Challenges(nullptr);
    m_panel->HideForMode();
    EXPECT_FALSE(m_panelChild->get_activeSelf());
    EXPECT_EQ(m_panel->get_Challenges()->get_Count(), 0);
}
} // namespace level_goals_panel_tests

namespace counter_widget_tests
{
namespace TE = TorvoEngine;

// A HUD counter: its text on its own text mesh and each extra one, its icon's plain or highlighted
// atlas sprite, its lock object shown while locked.
TEST(CounterWidgetTest, TheTextReachesEveryMeshTheHighlightPicksTheIconsSpriteAndTheLockFollows)
{
    static std::map<TE::TextMesh*, std::string> shown;
    shown.clear();
    gametest::ResetEngine();
    gametest::RecordTexts(shown);
    auto* widget = gametest::Create<CounterWidget>();
    auto* own = static_cast<TE::TextMesh*>(gametest::AddSibling(widget, rt::ClassOf<TE::TextMesh>()));
    auto* extra = gametest::Create<TE::TextMesh>();
    widget->m_extraTexts = rt::NewObject<rt::List<TE::TextMesh*>>();
    widget->m_extraTexts->Add(extra);
    widget->SetText(rt::StringNew("12"));
    EXPECT_EQ(shown[own], "12");
    EXPECT_EQ(shown[extra], "12");

    auto* icon = gametest::Create<SpriteFrameSelector>();
    icon->m_entries = rt::NewObject<rt::List<SpriteAtlasData*>>();
    for (const char* id : {CounterWidget::kPlainSprite, CounterWidget::kHighlightedSprite})
    {
        auto* entry = rt::NewObject<SpriteAtlasData>();
        entry->m_id = rt::StringNew(id);
        icon->m_entries->Add(entry);
    }
    icon->m_initialised = true;
    widget->m_icon = icon;
    for (bool on : {true, false, true})
    {
        widget->SetHighlighted(on);
        EXPECT_EQ(rt::StringToUtf8(icon->get_CurrentName()),
                  on ? CounterWidget::kHighlightedSprite : CounterWidget::kPlainSprite);
    }

    widget->m_lockObject = gametest::Create<GameBehaviour>()->get_gameObject();
    for (bool unlocked : {false, true})
    {
        widget->SetUnlocked(unlocked);
        EXPECT_EQ(gametest::NativeOf(widget->m_lockObject)->active, !unlocked);
    }
    gametest::PutBackBodies();
}
} // namespace counter_widget_tests
