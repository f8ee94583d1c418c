// The recording kit: offered only where the device allows it; one recording at a time through pause and
// resume; a stopped one is kept with its metadata and settings and is what a playback shows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gamerecord/GameRecorder.h"

namespace
{
using gamerecord::Recorder;

// The recorder's state outlives a single test, so it is cleared on both sides of each one.
struct GameRecorderTest : testing::Test
{
    void SetUp() override
    {
        Recorder::ResetForTests();
        // The variable belongs to the process: a value inherited from the shell would otherwise
        // decide the outcome of tests that expect it unset.
        unsetenv("TORVO_RECORDING");
    }
    void TearDown() override { Recorder::ResetForTests(); }
};

TEST_F(GameRecorderTest, RecordingIsOfferedOnlyWhereTheDeviceAllowsIt)
{
    const struct
    {
        const char* environment; // null: unset
        // Expected result of the availability check, the start and the video screen alike, since
        // all three depend on the same answer.
        bool available;
    } cases[] = {{nullptr, false}, {"0", false}, {"1", true}, {"yes", false}};
    for (const auto& c : cases)
    {
        if (c.environment != nullptr)
            setenv("TORVO_RECORDING", c.environment, 1);
        else
            unsetenv("TORVO_RECORDING");
        EXPECT_EQ(Recorder::IsAvailable(), c.available) << (c.environment ? c.environment : "unset");
        EXPECT_EQ(Recorder::StartRecording(), c.available);
        EXPECT_EQ(Recorder::ShowVideoScreen(), c.available);
        // Ends the recording that the "1" row started; without this the next allowed start would
        // be refused as already running. In the refused rows it does nothing.
        Recorder::StopRecording();
    }
    // With the variable gone the environment says no, so the true below can come only from the
    // override.
    unsetenv("TORVO_RECORDING");
    Recorder::SetAvailableForTests(true);
    EXPECT_TRUE(Recorder::IsAvailable()) << "a test's say wins";
}

TEST_F(GameRecorderTest, OneRecordingRunsThroughPauseAndIsKeptWithItsMetadataAndSettings)
{
    Recorder::SetAvailableForTests(true);
    EXPECT_FALSE(Recorder::PlayLastRecording()) << "nothing kept yet";
    Recorder::SetMetadata("level", "dash"); // no recording: ignored
    Recorder::SetTargetFrameRate(30);
    Recorder::SetLowMemoryMode(true);
    ASSERT_TRUE(Recorder::StartRecording());
    EXPECT_FALSE(Recorder::StartRecording()) << "one at a time";
    // Resuming needs a paused recording, and this one is running.
    EXPECT_FALSE(Recorder::ResumeRecording());
    Recorder::SetMetadata("level", "dash");
    ASSERT_TRUE(Recorder::PauseRecording());
    EXPECT_FALSE(Recorder::IsRecording());
    EXPECT_TRUE(Recorder::IsPaused());
    EXPECT_FALSE(Recorder::StartRecording()) << "a paused one still counts";
    EXPECT_FALSE(Recorder::PlayLastRecording()) << "not while one waits";
    // Set while paused, so finding it in the kept metadata shows that a pause does not close the
    // entries.
    Recorder::SetMetadata("time", "3.17");
    ASSERT_TRUE(Recorder::ResumeRecording());
    Recorder::StopRecording();
    EXPECT_FALSE(Recorder::IsRecording());
    ASSERT_EQ(Recorder::Recordings().size(), 1u);
    // The reference stays valid to the end of the test because the second stop adds nothing to the
    // list.
    const gamerecord::Recording& kept = Recorder::Recordings().back();
    EXPECT_EQ(kept.metadata, (std::map<std::string, std::string>{{"level", "dash"}, {"time", "3.17"}}));
    EXPECT_EQ(kept.targetFrameRate, 30);
    EXPECT_TRUE(kept.lowMemory);
    EXPECT_TRUE(Recorder::PlayLastRecording());
    EXPECT_EQ(Recorder::Playbacks(), 1);
    Recorder::StopRecording(); // nothing runs: nothing more kept
    EXPECT_EQ(Recorder::Recordings().size(), 1u);
}
} // namespace
