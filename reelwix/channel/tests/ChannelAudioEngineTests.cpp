// The channel's sounds over the SDK audio output and its capture: the three sample sounds loaded from a
// test bundle's "reelwixdata/audio/", what plays, replacement and unloading, path normalisation, and the
// refusals (unknown identifier, unreadable file, a file of no known type, a track the output lacks).
#include "reelwix/channel/ChannelAudioEngine.h"

#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/audio/AudioClip.h"
#include "Vortel/modules/audio/AudioOutput.h"
#include "Vortel/modules/io/BundleInputStream.h"
#include "Vortel/modules/io/IOException.h"
#include "Vortel/modules/io/StorageRoots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

using reelwix::ChannelVortelAudioEngine;

class ChannelAudioEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedBundle = io::getBundleRoot();
        m_bundle = std::filesystem::path(::testing::TempDir()) / ("channel_audio_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_bundle / "reelwixdata/audio");
        const std::filesystem::path samples = TORVO_CHANNEL_SAMPLES;
        for (auto [from, to] : {std::pair{"click.ogg", "channel_toggle_button.ogg"},
                                std::pair{"open.ogg", "channel_swipe.ogg"},
                                std::pair{"close.ogg", "reelwix_transition.ogg"}})
            std::filesystem::copy_file(samples / from, m_bundle / "reelwixdata/audio" / to);
        std::ofstream(m_bundle / "reelwixdata/audio/notes.bin") << "not a sound at all";
        io::setBundleRoot(m_bundle.string());
        m_output.setEnabled(true);
    }
    void TearDown() override
    {
        io::setBundleRoot(m_savedBundle);
        std::filesystem::remove_all(m_bundle);
    }
    // What the output mixes for one plain playback of a bundle file.
    std::vector<int16_t> reference(const std::string& file, int frames)
    {
        audio::AudioOutput out;
        out.setEnabled(true);
        lang::Ptr<io::InputStream> stream(new io::BundleInputStream(file));
        lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(stream, 19));
        out.play(clip, false, 0, 0, 1, 1, 0, 0, 0);
        audio::AudioCapture capture(out);
        capture.pull(frames);
        return capture.samples();
    }
    static bool silent(const std::vector<int16_t>& samples)
    {
        for (int16_t s : samples)
            if (s != 0)
                return false;
        return true;
    }

    std::string m_savedBundle;
    std::filesystem::path m_bundle;
    audio::AudioOutput m_output;
    audio::AudioCapture m_capture{m_output};
    roadtest::LogRecorder m_log;
};

TEST_F(ChannelAudioEngineTest, LoadedSoundsReachTheOutputAsTheirClipsSamples)
{
    lang::Ptr<ChannelVortelAudioEngine> engine(new ChannelVortelAudioEngine(&m_output));
    engine->playAudio("channel_swipe");
    EXPECT_TRUE(m_log.has("ChannelVortelAudioEngine", "Error when playing audioClip with id: channel_swipe"));
    m_capture.pull(1024);
    EXPECT_TRUE(silent(m_capture.samples()));

    for (const char* id : {reelwix::kSoundToggleButton, reelwix::kSoundSwipe, reelwix::kSoundTransition})
        engine->loadAudio(std::string(reelwix::kAudioFolder) + id + ".ogg", id);
    m_capture.clear();
    engine->playAudio("channel_swipe");
    m_capture.pull(2048);
    EXPECT_FALSE(silent(m_capture.samples()));
    EXPECT_EQ(m_capture.samples(), reference("reelwixdata/audio/channel_swipe.ogg", 2048));

    // A second file under the same identifier replaces the clip.
    m_capture.clear();
    m_capture.pull(44100);
    m_capture.clear();
    engine->loadAudio("reelwixdata\\audio\\./sub/../channel_toggle_button.ogg", "channel_swipe");
    engine->playAudio("channel_swipe");
    m_capture.pull(2048);
    EXPECT_EQ(m_capture.samples(), reference("reelwixdata/audio/channel_toggle_button.ogg", 2048));
}

TEST_F(ChannelAudioEngineTest, UnloadingStopsTheSoundAndForgetsTheIdentifier)
{
    lang::Ptr<ChannelVortelAudioEngine> engine(new ChannelVortelAudioEngine(&m_output));
    engine->loadAudio("reelwixdata/audio/reelwix_transition.ogg", "reelwix_transition");
    engine->playAudio("reelwix_transition");
    m_capture.pull(512);
    EXPECT_FALSE(silent(m_capture.samples()));
    engine->unloadAudio("reelwix_transition");
    engine->unloadAudio("never_loaded");
    m_capture.clear();
    m_capture.pull(1024);
    EXPECT_TRUE(silent(m_capture.samples()));
    engine->playAudio("reelwix_transition");
    EXPECT_TRUE(m_log.has("ChannelVortelAudioEngine", "Error when playing audioClip with id: reelwix_transition"));
}

TEST_F(ChannelAudioEngineTest, RefusalsLogAndPlayNothing)
{
    lang::Ptr<ChannelVortelAudioEngine> engine(new ChannelVortelAudioEngine(&m_output));
    engine->loadAudio("reelwixdata/audio/channel_swipe.ogg", "swipe");
    // A file that is not there: the stream's exception, and the identifier no longer names the old clip.
    EXPECT_THROW(engine->loadAudio("reelwixdata/audio/missing.ogg", "swipe"), io::IOException);
    EXPECT_FALSE(engine->hasAudio("swipe"));
    // A file of no known type keeps no clip (raw bytes would play as noise).
    engine->loadAudio("reelwixdata/audio/notes.bin", "notes");
    EXPECT_FALSE(engine->hasAudio("notes"));
    engine->playAudio("notes");
    EXPECT_TRUE(m_log.has("ChannelVortelAudioEngine", "Error when playing audioClip with id: notes"));

    // A track the output does not have is refused here, before the output would raise.
    engine->loadAudio("reelwixdata/audio/channel_swipe.ogg", "swipe");
    for (int track : {-1, 8, 1000})
        EXPECT_NO_THROW(engine->playAudioOnTrack("swipe", track)) << track;
    EXPECT_TRUE(m_log.has("ChannelVortelAudioEngine", "Track 8 out of bounds! Range [0-7]"));
    m_capture.pull(1024);
    EXPECT_TRUE(silent(m_capture.samples()));

    // Without an output nothing plays and nothing fails.
    lang::Ptr<ChannelVortelAudioEngine> quiet(new ChannelVortelAudioEngine(nullptr));
    quiet->loadAudio("reelwixdata/audio/channel_swipe.ogg", "swipe");
    quiet->playAudio("swipe");
    quiet->unloadAudio("swipe");
}

} // namespace
