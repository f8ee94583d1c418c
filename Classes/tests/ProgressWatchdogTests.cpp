// The idle watchdog of pilot-driven runs: a new pilot step is progress, the same step again (numbers aside)
// is not, a run without pilot lines is never ended, and the reason names the last step.
#include "Classes/ProgressWatchdog.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint64_t kWindow = 600;

TEST(ProgressWatchdog, StepsAreThePilotsLinesWithTheirNumbersTakenOut)
{
    struct Case
    {
        const char* line;
        const char* step;
    };
    const Case cases[] = {
        {"GamePilot: the story's continue shown in its frame 412, pressed",
         "GamePilot: the story's continue shown in its frame #, pressed"},
        {"SampleLevelPilot: placed part type 10 at cell (-1, 0)", "SampleLevelPilot: placed part type # at cell (-#, #)"},
        {"StartupSequence: waiting", ""},
        {"Pilot: no name", ""},
        {"The Pilot: spaced", ""},
        {"GamePilot:no space", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressWatchdog::StepOf(c.line), c.step) << c.line;
}

TEST(ProgressWatchdog, ASameStepAgainIsNoProgressAndTheReasonNamesTheLastStep)
{
    ProgressWatchdog watchdog(kWindow);
    watchdog.OnLine("GamePilot: title shown", 10);
    EXPECT_FALSE(watchdog.Stalled(10 + kWindow - 1, nullptr));
    // The livelock: the same press, frame after frame, each with its own frame number.
    for (uint64_t refresh = 100; refresh < 10 + kWindow; refresh += 20)
        watchdog.OnLine("GamePilot: the story's continue shown in its frame " + std::to_string(refresh) +
                            ", pressed",
                        refresh);
    watchdog.OnLine("GamePilot: the story's continue shown in its frame 609, pressed", 609);
    std::string reason;
    EXPECT_FALSE(watchdog.Stalled(100 + kWindow - 1, &reason));
    ASSERT_TRUE(watchdog.Stalled(100 + kWindow, &reason));
    EXPECT_NE(reason.find("\"GamePilot: the story's continue shown in its frame 609, pressed\""), std::string::npos)
        << reason;
    EXPECT_NE(reason.find("10 s"), std::string::npos) << reason;
    // Said once.
    EXPECT_FALSE(watchdog.Stalled(100 + 2 * kWindow, &reason));
}

TEST(ProgressWatchdog, NewStepsKeepALongRunGoingAndARunWithoutPilotsIsNeverEnded)
{
    ProgressWatchdog watchdog(kWindow);
    EXPECT_FALSE(watchdog.Stalled(100 * kWindow, nullptr));
    watchdog.OnLine("LevelSelectScreen: 6 levels", 5);
    EXPECT_FALSE(watchdog.Stalled(200 * kWindow, nullptr));
    uint64_t refresh = 200 * kWindow;
    for (const char* level : {"dash", "lift", "break", "gates", "roll"})
    {
        watchdog.OnLine(std::string("SampleLevelPilot: level '") + level + "' loaded", refresh);
        refresh += kWindow - 1;
        EXPECT_FALSE(watchdog.Stalled(refresh, nullptr)) << level;
    }
    EXPECT_TRUE(watchdog.Stalled(refresh + 1, nullptr));

    // A run known to have pilots is watched from its start: a start-up that never reaches them fails.
    ProgressWatchdog early(kWindow);
    early.ArmAt(0);
    std::string reason;
    EXPECT_FALSE(early.Stalled(kWindow - 1, &reason));
    ASSERT_TRUE(early.Stalled(kWindow, &reason));
    EXPECT_NE(reason.find("no pilot step came"), std::string::npos) << reason;
}

// The player asks whether the window is due before it judges, so that what it still holds (buffered
// output, real time) can count first: Due neither reports nor ends the watch, and a late step resets it.
TEST(ProgressWatchdog, DueAsksWithoutReportingAndALateStepStillCounts)
{
    ProgressWatchdog watchdog(kWindow);
    watchdog.ArmAt(5);
    EXPECT_EQ(watchdog.LastProgress(), 5u);
    EXPECT_FALSE(watchdog.Due(5 + kWindow - 1));
    EXPECT_TRUE(watchdog.Due(5 + kWindow));
    EXPECT_TRUE(watchdog.Due(5 + kWindow));
    // The buffered line reaches the watchdog only as the output is flushed, at the refresh of the flush.
    watchdog.OnLine("WheelPilot: spin 3 price 0", 5 + kWindow);
    EXPECT_EQ(watchdog.LastProgress(), 5 + kWindow);
    EXPECT_FALSE(watchdog.Due(5 + kWindow));
    EXPECT_FALSE(watchdog.Stalled(5 + kWindow, nullptr));
    EXPECT_TRUE(watchdog.Due(5 + 2 * kWindow));
    EXPECT_TRUE(watchdog.Stalled(5 + 2 * kWindow, nullptr));
    EXPECT_FALSE(watchdog.Due(5 + 3 * kWindow));
}
} // namespace

// A run without pilot lines is watched by its game flow: a step it stays in for the window (a scene that
// never finishes loading, a start-up that waits for ever) is a stall naming it; a new step is progress;
// while the game waits on a person ("") nothing is watched; pilot lines take over the watch.
TEST(ProgressWatchdog, ThePilotLessGameFlowStallsInAStepAndWaitsForAPersonUnwatched)
{
    ProgressWatchdog watchdog(kWindow);
    watchdog.OnFlowStep("the start-up sequence", 30);
    watchdog.OnFlowStep("the start-up sequence", 300);
    EXPECT_FALSE(watchdog.Due(30 + kWindow - 1));
    watchdog.OnFlowStep("loading the scene \"Home\" (load 1)", 400);
    EXPECT_FALSE(watchdog.Stalled(30 + kWindow, nullptr));
    // The title shown: the game waits for a person, however long.
    watchdog.OnFlowStep("", 500);
    EXPECT_FALSE(watchdog.Due(500 + 100 * kWindow));
    EXPECT_FALSE(watchdog.Stalled(500 + 100 * kWindow, nullptr));
    // A load that never ends.
    const uint64_t at = 500 + 100 * kWindow;
    watchdog.OnFlowStep("loading the scene \"Level\" (load 2)", at);
    for (uint64_t refresh = at; refresh < at + kWindow; refresh += 30)
        watchdog.OnFlowStep("loading the scene \"Level\" (load 2)", refresh);
    EXPECT_FALSE(watchdog.Stalled(at + kWindow - 1, nullptr));
    EXPECT_TRUE(watchdog.Due(at + kWindow));
    std::string reason;
    ASSERT_TRUE(watchdog.Stalled(at + kWindow, &reason));
    EXPECT_NE(reason.find("no progress of the game flow for 10 s"), std::string::npos) << reason;
    EXPECT_NE(reason.find("the last step: loading the scene \"Level\" (load 2)"), std::string::npos) << reason;

    // Once a pilot speaks, its steps are watched and the flow's are not.
    ProgressWatchdog piloted(kWindow);
    piloted.OnFlowStep("the start-up sequence", 0);
    piloted.OnLine("GamePilot: title shown", 100);
    piloted.OnFlowStep("the start-up sequence", 200);
    piloted.OnFlowStep("", 300);
    EXPECT_FALSE(piloted.Stalled(100 + kWindow - 1, nullptr));
    ASSERT_TRUE(piloted.Stalled(100 + kWindow, &reason));
    EXPECT_NE(reason.find("\"GamePilot: title shown\""), std::string::npos) << reason;
}
