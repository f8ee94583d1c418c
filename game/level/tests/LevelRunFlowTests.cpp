// The run side of the default mode as the level drives it: a finished run's goal does not carry over
// into the next attempt, the gameplay recording is paused with the game and ended on the way back to
// building (with its metadata handed over first), and the mode's waiting events go out once the camera
// rests on the build view.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/core/Singleton.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/LevelStates.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/GameData.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/SceneLoader.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "platform/runtime/Runtime.h"

namespace level_run_flow_tests
{
using namespace TorvoEngine;

std::vector<int32_t> g_sent;
void OnCommand(UICommandEvent e)
{
    g_sent.push_back(e.command);
}

std::string Utf8(rt::String* s)
{
    return s != nullptr ? rt::StringToUtf8(s) : std::string("<null>");
}

void ResetRecorder()
{
    ReplayRecording::s_supported = false;
    ReplayRecording::s_recording = false;
    ReplayRecording::s_paused = false;
    ReplayRecording::s_metadata = nullptr;
}

class LevelRunFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        // The player plays: the completion's sounds start.
        gametest::ReplaceBody<TorvoEngine::icall::Id::Application_get_isPlaying>([]() -> bool
                                                                                 { return true; });
        ResetRecorder();
        GameTime::s_isPaused = false;
        g_sent.clear();
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        // A level of the keyed list, as the level selection starts it.
        m_session = gametest::Create<GameSession>();
        m_session->m_mode = 4;
        m_session->m_levelKind = 3;
        m_session->m_setALevelName = rt::StringNew("L1");
        m_session->m_currentLevelName = rt::StringNew("L1");
        Singleton<GameSession>::s_instance = m_session;
        m_level = gametest::Create<LevelManager>();
        m_mode = rt::NewObject<DefaultLevelMode>();
        m_level->m_gameMode = m_mode;
        m_mode->Initialize(m_level);
        EventManager::AddListener<UICommandEvent>(EventManager::Handler<UICommandEvent, &OnCommand>(nullptr));
    }
    void TearDown() override
    {
        EventManager::RemoveListener<UICommandEvent>(
            EventManager::Handler<UICommandEvent, &OnCommand>(nullptr));
        m_mode->Shutdown();
        Singleton<GameSession>::s_instance = nullptr;
        GameBehaviour::s_globalController = nullptr;
        GameBehaviour::s_gameData = nullptr;
        m_progress->OnDestroy();
        ResetRecorder();
        GameTime::s_isPaused = false;
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    template <class F> static void Checked(F step)
    {
        try
        {
            step();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
    }
    static std::string Metadata(const char* key)
    {
        return Utf8(ReplayRecording::GetMetadata(rt::StringNew(key)));
    }

    GameProgress* m_progress = nullptr;
    GameSession* m_session = nullptr;
    LevelManager* m_level = nullptr;
    DefaultLevelMode* m_mode = nullptr;
};

TEST_F(LevelRunFlow, ANewRunForgetsTheGoalOfTheLastSoItsPauseResumesTheRunNotTheResult)
{
    Checked(
        [&]
        {
            m_level->set_GameState(LevelState::Running);
            m_level->CompleteLevel();
            ASSERT_EQ(m_level->get_GameState(), LevelState::Completed);
            m_level->SetGameState(LevelState::Building);
            m_level->SetGameState(LevelState::Running);
            EXPECT_FALSE(m_level->get_Completed());
            m_level->SetGameState(LevelState::RunPaused);
            m_level->SetGameState(LevelState::Resume);
            EXPECT_EQ(m_level->get_GameState(), LevelState::Running);

            // The completed run itself still resumes to its result.
            m_level->CompleteLevel();
            m_level->SetGameState(LevelState::Resume);
            EXPECT_EQ(m_level->get_GameState(), LevelState::Completed);
        });
}

// A timed level (its scene sets a limit): the clock runs from the run's first frame, a run that reaches
// the limit without the goal ends in state 8 not completed, a bonus credited during the run moves the end
// and the time display holds the time that was left, the countdown may move only while the vehicle runs,
// and the next start takes the level's own limit again. An untimed level's run never ends by time.
TEST_F(LevelRunFlow, ATimedRunEndsAtItsLimitAndTheNextStartTakesTheLevelsOwnLimitAgain)
{
    Checked(
        [&]
        {
            gametest::ReplaceBody<TorvoEngine::icall::Id::Time_get_deltaTime>([] { return 0.5f; });
            m_level->m_timeLimit = 3.0f;
            m_level->m_levelTimeLimit = 3.0f;
            m_level->SetGameState(LevelState::Building);
            EXPECT_FALSE(m_level->get_IsCountdownActive());
            m_level->SetGameState(LevelState::Running);
            EXPECT_TRUE(m_level->get_IsCountdownActive());
            EXPECT_TRUE(m_level->get_RunTimerStarted());
            for (int i = 0; i < 5; ++i)
                m_level->Update();
            EXPECT_FLOAT_EQ(m_level->get_TimerValue(), 2.5f);
            EXPECT_EQ(m_level->get_GameState(), LevelState::Running);
            m_level->AddTime(2.0f);
            EXPECT_FLOAT_EQ(m_level->get_TimeLimit(), 5.0f);
            EXPECT_FLOAT_EQ(m_level->get_StoredTime(), 0.5f);
            for (int i = 0; i < 4; ++i)
                m_level->Update();
            EXPECT_EQ(m_level->get_GameState(), LevelState::Running);
            m_level->Update();
            EXPECT_EQ(m_level->get_GameState(), LevelState::Completed);
            EXPECT_FALSE(m_level->get_Completed());
            EXPECT_FALSE(m_level->get_IsCountdownActive());
            m_level->SetGameState(LevelState::Building);
            EXPECT_FLOAT_EQ(m_level->get_TimeLimit(), 3.0f);
            EXPECT_FLOAT_EQ(m_level->get_StoredTime(), 3.0f);

            // The same run in a level without a limit: no end by time, no countdown, the clock waits for
            // the vehicle to move off its start.
            m_level->m_timeLimit = 0.0f;
            m_level->m_levelTimeLimit = 0.0f;
            m_level->SetGameState(LevelState::Running);
            EXPECT_FALSE(m_level->get_IsCountdownActive());
            EXPECT_FALSE(m_level->get_RunTimerStarted());
            m_level->set_RunTimerStarted(true);
            for (int i = 0; i < 20; ++i)
                m_level->Update();
            EXPECT_EQ(m_level->get_GameState(), LevelState::Running);
        });
}

// Pressing play while building, through the play button's binding (the level manager's SendUICommand
// with the play command), is one request: the mode takes the command first and starts the recording, the
// run's state is asked for and announced once, {6, 1}, with the recording already on, and a listener of
// the command behind the mode hears it with the run begun. A second press during the run resumes it.
struct PlayPress
{
    static inline LevelManager* level = nullptr;
    static inline std::vector<std::pair<int32_t, int32_t>> changes;
    static inline std::vector<bool> recordingAtChange;
    static inline std::vector<int32_t> stateAtCommand;
    static void OnChange(GameStateChangedEvent e)
    {
        changes.emplace_back(e.state, e.previousState);
        recordingAtChange.push_back(ReplayRecording::get_IsRecording());
    }
    static void OnCommand(UICommandEvent e)
    {
        if (e.command == LevelCommand::Play)
            stateAtCommand.push_back(level->get_GameState());
    }
};

TEST_F(LevelRunFlow, PressingPlayIsOneRequestThatTheModeTakesBeforeTheCommandsOtherListeners)
{
    PlayPress::level = m_level;
    PlayPress::changes.clear();
    PlayPress::recordingAtChange.clear();
    PlayPress::stateAtCommand.clear();
    auto change = EventManager::Handler<GameStateChangedEvent, &PlayPress::OnChange>(nullptr);
    auto command = EventManager::Handler<UICommandEvent, &PlayPress::OnCommand>(nullptr);
    EventManager::AddListener<GameStateChangedEvent>(change);
    EventManager::AddListener<UICommandEvent>(command);
    Checked(
        [&]
        {
            GameProgress::SetFlagN(true);
            ReplayRecording::s_supported = true;
            m_level->set_GameState(LevelState::Building);
            m_level->SendUICommand(LevelCommand::Play);
            EXPECT_EQ(m_level->get_GameState(), LevelState::Running);
            EXPECT_EQ(PlayPress::changes, (std::vector<std::pair<int32_t, int32_t>>{{6, 1}}));
            EXPECT_EQ(PlayPress::recordingAtChange, std::vector<bool>{true});
            EXPECT_EQ(PlayPress::stateAtCommand, std::vector<int32_t>{LevelState::Running});
            EXPECT_TRUE(m_session->m_recordingStarted);

            m_level->SendUICommand(LevelCommand::Play);
            EXPECT_EQ(PlayPress::changes, (std::vector<std::pair<int32_t, int32_t>>{{6, 1}, {6, 6}}));
        });
    EventManager::RemoveListener<UICommandEvent>(command);
    EventManager::RemoveListener<GameStateChangedEvent>(change);
    PlayPress::level = nullptr;
}

// The level's mode leaves the event bus with the level: a scene loaded anew (the level's restart) brings
// a new level and mode, and the commands of the new one never reach the old (which would load the scene a
// second time).
TEST_F(LevelRunFlow, ADestroyedLevelsModeNoLongerTakesTheLevelCommands)
{
    Checked(
        [&]
        {
            m_level->set_GameState(LevelState::Building);
            m_level->OnDestroy();
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Play});
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
        });
}

struct RecordingCase
{
    const char* name;
    bool supported, recording, paused;
    int32_t flag;
    int32_t from, requested;
    bool recordingAfter, pausedAfter;
    int32_t flagAfter;
    bool handedOver;
};

class LevelRunRecording : public LevelRunFlow, public ::testing::WithParamInterface<RecordingCase>
{
};

TEST_P(LevelRunRecording, PausingAndBuildingActOnTheRecorderByItsState)
{
    const RecordingCase& c = GetParam();
    Checked(
        [&]
        {
            GameProgress::SetInt(rt::StringNew((std::string("L1") + game::kStarsSuffix).c_str()), 2, 1);
            m_level->set_TimerValue(12.5f);
            m_level->set_ReplayFlag(c.flag);
            ReplayRecording::s_supported = c.supported;
            ReplayRecording::s_recording = c.recording;
            ReplayRecording::s_paused = c.paused;
            m_level->set_GameState(c.from);
            m_level->SetGameState(c.requested);
            EXPECT_EQ(m_level->get_GameState(), c.requested);
            EXPECT_EQ(ReplayRecording::get_IsRecording(), c.recordingAfter);
            EXPECT_EQ(ReplayRecording::get_IsPaused(), c.pausedAfter);
            EXPECT_EQ(m_level->get_ReplayFlag(), c.flagAfter);
            if (c.handedOver)
            {
                EXPECT_EQ(Metadata(LevelManager::kRecordingLevelKey), "L1");
                EXPECT_EQ(Metadata(LevelManager::kRecordingTimeKey), "12.5");
                EXPECT_EQ(Metadata(LevelManager::kRecordingStarsKey), "2");
            }
            else
                EXPECT_EQ(ReplayRecording::s_metadata, nullptr);
        });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelRunRecording,
    ::testing::Values(
        RecordingCase{"PauseHoldsARunningRecording", true, true, false, 0, 6, 9, false, true, 1, true},
        RecordingCase{"PauseKeepsAFlagAlreadySet", true, true, false, 1, 6, 9, false, true, 1, true},
        RecordingCase{"PauseWithoutARunningRecording", true, false, true, 0, 6, 9, false, true, 0, false},
        RecordingCase{"BuildingEndsAPausedRecording", true, false, true, 1, 9, 1, false, false, 0, true},
        RecordingCase{"BuildingEndsARunningRecording", true, true, false, 1, 6, 1, false, false, 0, true},
        RecordingCase{"WithoutSupportNothingChanges", false, true, false, 1, 6, 9, true, false, 1, false},
        RecordingCase{"ThePauseWhileBuildingLeavesIt", true, true, false, 0, 1, 10, true, false, 0, false}),
    [](const ::testing::TestParamInfo<RecordingCase>& info) { return std::string(info.param.name); });

// The commands drive the recorder: a run started from building records itself when the player allows
// it (ending whatever the recorder held), the pause command holds a running recording and marks it for
// the resume, closing the pause resumes a marked one, and a restart ends any recording.
TEST_F(LevelRunFlow, TheLevelCommandsStartPauseResumeAndEndTheRecording)
{
    struct Case
    {
        const char* name;
        int32_t from, command;
        bool allowed, supported, recording, paused;
        int32_t flag;
        bool recordingAfter, pausedAfter;
        int32_t flagAfter;
        bool started, handedOver;
    } cases[] = {
        {"a run from building records", LevelState::Building, LevelCommand::Play, true, true, false, true, 0,
         true, false, 0, true, false},
        {"not allowed by the player", LevelState::Building, LevelCommand::Play, false, true, false, false, 0,
         false, false, 0, false, false},
        {"no recording support", LevelState::Building, LevelCommand::Play, true, false, false, false, 0, false,
         false, 0, false, false},
        {"a resumed run does not record anew", LevelState::RunPaused, LevelCommand::Play, true, true, false,
         true, 1, false, true, 1, false, false},
        {"the pause holds a running recording", LevelState::Running, LevelCommand::Pause, true, true, true,
         false, 0, false, true, 1, false, true},
        {"closing the pause resumes it", LevelState::RunPaused, LevelCommand::ClosePause, true, true, false,
         true, 1, true, false, 0, false, false},
        {"an unmarked pause stays", LevelState::RunPaused, LevelCommand::ClosePause, true, true, false, true, 0,
         false, true, 0, false, false},
        {"a restart ends a paused recording", LevelState::RunPaused, LevelCommand::Restart, true, true, false,
         true, 1, false, false, 1, false, true},
    };
    // The restart reloads the scene through the scene loader.
    Singleton<SceneLoader>::s_instance = gametest::Create<SceneLoader>();
    for (const Case& c : cases)
        Checked(
            [&]
            {
                SCOPED_TRACE(c.name);
                ResetRecorder();
                m_session->m_recordingStarted = false;
                GameProgress::SetFlagN(c.allowed);
                ReplayRecording::s_supported = c.supported;
                ReplayRecording::s_recording = c.recording;
                ReplayRecording::s_paused = c.paused;
                m_level->set_ReplayFlag(c.flag);
                m_level->set_GameState(c.from);
                EventManager::Send<UICommandEvent>(UICommandEvent{c.command});
                EXPECT_EQ(ReplayRecording::get_IsRecording(), c.recordingAfter);
                EXPECT_EQ(ReplayRecording::get_IsPaused(), c.pausedAfter);
                EXPECT_EQ(m_level->get_ReplayFlag(), c.flagAfter);
                EXPECT_EQ(m_session->m_recordingStarted, c.started);
                EXPECT_EQ(ReplayRecording::s_metadata != nullptr, c.handedOver);
            });
    Singleton<SceneLoader>::s_instance = nullptr;
}

TEST_F(LevelRunFlow, LeavingFromTheResultEndsTheRecordingBeforeTheResultStep)
{
    Checked(
        [&]
        {
            ReplayRecording::s_supported = true;
            ReplayRecording::s_recording = true;
            m_level->set_ReplayFlag(1);
            m_level->set_GameState(LevelState::Completed);
            m_mode->OnCommand(LevelCommand::LeaveToReturnScene);
            EXPECT_FALSE(ReplayRecording::get_IsBusy());
            EXPECT_EQ(m_level->get_ReplayFlag(), 0);
            EXPECT_EQ(m_level->m_resultStepCount, 1);
            EXPECT_EQ(Metadata(LevelManager::kRecordingLevelKey), "L1");
            // The recorder is process-wide: the recording this test ended is not left to later tests.
            ReplayRecording::s_supported = ReplayRecording::s_hasLastRecording = false;
        });
}

TEST_F(LevelRunFlow, WaitingEventsWaitForTheCameraToRestOnTheBuildViewThenGoOutOneAFrame)
{
    Checked(
        [&]
        {
            // Without the layout reveal, event 9 leaves the level in building.
            GameProgress::SetBool(rt::StringNew(DefaultLevelMode::kRevealAllowedKey), false, 1);
            // A camera still flying its preview (not in its build view mode) holds both events back.
            auto* camera = gametest::Create<TouchCameraInput>();
            GameBehaviour::s_globalController = camera;
            m_level->set_GameState(LevelState::Building);
            m_mode->m_pendingEventA = true;
            m_mode->m_pendingEventB = true;
            m_level->Update();
            EXPECT_TRUE(g_sent.empty());
            EXPECT_TRUE(m_mode->m_pendingEventA && m_mode->m_pendingEventB);

            // Without a camera there is nothing to wait for: the first event, then the second.
            gametest::Destroy(camera);
            GameBehaviour::s_globalController = nullptr;
            m_level->set_GameState(LevelState::Running);
            m_level->Update();
            EXPECT_TRUE(g_sent.empty()) << "only while building";
            m_level->set_GameState(LevelState::Building);
            m_level->Update();
            EXPECT_EQ(g_sent, std::vector<int32_t>{LevelCommand::SceneCommand9});
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            m_level->Update();
            EXPECT_EQ(g_sent,
                      (std::vector<int32_t>{LevelCommand::SceneCommand9, DefaultLevelMode::kRevealCommand}));
            EXPECT_FALSE(m_mode->m_pendingEventA || m_mode->m_pendingEventB);
        });
}

TEST_F(LevelRunFlow, TheResultPanelShowsTheGoalIconOfThePartTheLevelOffersWithItsObjectives)
{
    Checked(
        [&]
        {
            auto* data = gametest::Create<GameData>();
            GameBehaviour::s_gameData = data;
            data->m_goalIcon = gametest::Create<GameBehaviour>()->get_gameObject();
            data->m_goalIconPart36 = gametest::Create<GameBehaviour>()->get_gameObject();
            data->m_goalIconPart42 = gametest::Create<GameBehaviour>()->get_gameObject();
            auto* menu = gametest::Create<InGameMenu>();
            m_level->m_inGameMenu = menu;
            auto* objectives = rt::NewObject<rt::List<LevelChallenge*>>();
            m_level->set_Objectives(objectives);
            struct Case
            {
                int32_t offered; // part type the level offers, 0 for none
                int32_t from, requested;
                GameObject* icon;
            };
            const Case cases[] = {
                {0, LevelState::Running, LevelState::Completed, data->m_goalIcon},
                {36, LevelState::Building, LevelState::BuildOverlay, data->m_goalIconPart36},
                {42, LevelState::Running, LevelState::Completed, data->m_goalIconPart42},
                {42, LevelState::Building, LevelState::BuildOverlay, data->m_goalIconPart42},
            };
            for (const Case& c : cases)
            {
                menu->SetResultGoal(nullptr, nullptr);
                m_level->m_partCounts->Clear();
                if (c.offered != 0)
                {
                    auto* count = rt::NewObject<PartCount>();
                    count->m_partType = c.offered;
                    count->m_count = 1;
                    m_level->m_partCounts->Add(count);
                }
                m_level->set_GameState(c.from);
                m_level->SetGameState(c.requested);
                EXPECT_EQ(menu->m_resultGoalIcon, c.icon) << c.offered << " in state " << c.requested;
                EXPECT_EQ(menu->m_resultObjectives, objectives);
            }
            // Other states leave the panel as it is.
            menu->SetResultGoal(nullptr, nullptr);
            m_level->set_GameState(LevelState::Building);
            m_level->SetGameState(LevelState::Running);
            EXPECT_EQ(menu->m_resultGoalIcon, nullptr);
            GameBehaviour::s_gameData = nullptr;
        });
}
} // namespace level_run_flow_tests
