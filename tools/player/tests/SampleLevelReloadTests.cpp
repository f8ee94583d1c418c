// The sample level "dash" loaded anew: the player's start-up stages on the bundle the data builder writes
// from samples/dash.txt, the level reaching its building state with its pilot only watching (as in a
// window), then R handed to the engine as the window's key handler hands it. The level's scene loads anew;
// the new level binds to the new scene's building screen and services, not to those of the scene it
// replaced, and the new scene's pilot, finding the headless back end, builds the vehicle by touches on the
// part panel, the grid, the play button and the propeller and runs it to the goal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/Sensors.h"
#include "Classes/TouchInput.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/flow/GameSession.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/services/InputLockRegistry.h"
#include "tools/player/SampleLevelPilot.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"
#include "tools/player/tests/PlayerTouchShellTestStartup.h"

namespace TE = TorvoEngine;

namespace
{
std::string s_Scratch;
HeadlessTouchShell* s_Shell = nullptr;
bool s_Ready = false;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSampleBundle(TORVO_SAMPLES "/dash.txt", s_Scratch, s_Scratch + "/databuilder.log"));
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(s_Scratch + "/Data", s_Scratch, nullptr));
        LoadFirstSceneEntry();
        // The shell comes after the first scene woke: that scene's pilot, finding no headless back end,
        // only watches, as in a window; the scene loaded anew gets a pilot that drives.
        s_Shell = StartHeadlessTouchShell(750, 1334);
        ASSERT_TRUE(GameSession::IsInstantiated());
        GameSession::get_Instance()->m_mode = 4;
        s_Ready = true;
    }
    void TearDown() override
    {
        StopHeadlessTouchShell(s_Shell);
        StopPlayerStages();
    }
};

// The player's frames as the shipped player runs them headless: two display refreshes a frame (the back
// end runs the script's steps due at each), the touches the view received published, then one player
// loop of a thirtieth of a second.
class Frames
{
public:
    Frames() { m_time.Time().SetFixedDeltaTime(0.02f); }
    void Run()
    {
        s_Shell->backend->RunScheduledAt(++m_refresh);
        s_Shell->backend->RunScheduledAt(++m_refresh);
        PublishTouches();
        m_time.Advance(2.0 / 60.0);
        PlayerLoop();
    }

private:
    SteppedPlayerTime m_time;
    uint64_t m_refresh = 0;
};

// The one live level manager of the scene (null when there is none or more than one).
LevelManager* TheLevel()
{
    rt::Array<LevelManager*>* found = TE::Object::FindObjectsOfType<LevelManager>();
    return found != nullptr && found->Length() == 1 ? (*found)[0] : nullptr;
}

TEST(SampleLevelReload, RLoadsTheLevelAnewWhichBuildsByTouchesAndRunsToTheGoal)
{
    ASSERT_TRUE(s_Ready) << "the player did not start on the level's bundle";
    Frames frames;
    LevelManager* first = TheLevel();
    ASSERT_NE(first, nullptr);
    for (int32_t i = 0; i < 300 && first->get_GameState() != LevelState::Building; ++i)
        frames.Run();
    ASSERT_EQ(first->get_GameState(), LevelState::Building);
    ASSERT_TRUE(TE::Object::op_Implicit(first->get_BuildModeController()));
    const int32_t firstLevel = first->GetInstanceID();
    const int32_t firstBuild = first->get_BuildModeController()->GetInstanceID();
    const int32_t firstInput = InputLockRegistry::get_Instance()->GetInstanceID();

    testing::internal::CaptureStdout();
    // R while building, as the window's key handler hands it to the engine.
    SetKeyStateFromShell(114, true);
    frames.Run();
    SetKeyStateFromShell(114, false);
    LevelManager* level = nullptr;
    for (int32_t i = 0; i < 30 && level == nullptr; ++i)
    {
        frames.Run();
        level = TheLevel();
        if (level != nullptr && level->GetInstanceID() == firstLevel)
            level = nullptr;
    }
    {
        rt::Array<LevelManager*>* found = TE::Object::FindObjectsOfType<LevelManager>();
        std::string ids;
        for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
            ids += std::to_string((*found)[i]->GetInstanceID()) + " ";
        ASSERT_NE(level, nullptr) << "first " << firstLevel << " found " << ids
                                  << testing::internal::GetCapturedStdout();
    }

    // The new level's building screen and input manager are the new scene's.
    for (int32_t i = 0; i < 300 && level->get_GameState() != LevelState::Building; ++i)
        frames.Run();
    BuildModeController* build = level->get_BuildModeController();
    ASSERT_TRUE(TE::Object::op_Implicit(build)) << testing::internal::GetCapturedStdout();
    EXPECT_NE(build->GetInstanceID(), firstBuild);
    EXPECT_EQ(build->get_gameObject(), TE::GameObject::Find(rt::StringNew("Build Screen")));
    EXPECT_NE(InputLockRegistry::get_Instance()->GetInstanceID(), firstInput);

    // The new scene's pilot builds and runs the level to its goal and its stars.
    std::string out;
    for (int32_t i = 0; i < 3000 && out.find("SampleLevelPilot: done") == std::string::npos &&
                        out.find("SampleLevelPilot: failed") == std::string::npos;
         ++i)
    {
        frames.Run();
        if (i % 100 == 99)
        {
            out += testing::internal::GetCapturedStdout();
            testing::internal::CaptureStdout();
        }
    }
    out += testing::internal::GetCapturedStdout();
    std::printf("%s", out.c_str());
    EXPECT_NE(out.find("SampleLevelPilot: loading the level anew"), std::string::npos) << out;
    EXPECT_NE(out.find("SampleLevelPilot: placed part type 22 at cell (1, 0)"), std::string::npos) << out;
    EXPECT_NE(out.find("SampleLevelPilot: goal reached at step"), std::string::npos) << out;
    EXPECT_NE(out.find("SampleLevelPilot: 3 stars"), std::string::npos) << out;
    EXPECT_EQ(out.find("SampleLevelPilot: failed"), std::string::npos) << out;
    EXPECT_EQ(SampleLevelPilotExitCode(), 0) << out;
}

constexpr char kScratchTemplate[] = "/tmp/torvo-sample-reload-XXXXXX";
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
