// Mixer assets as a bundle holds them (the mixer, its groups and snapshots, its constant data), played
// through on the kit's capture output: a source whose output is a mixer group is heard at the group's
// snapshot volume, the mixer joins the audio manager's live mixers, a snapshot transition is heard as it
// goes, and a restart of the kit makes the mixer again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/mixer/AudioMixer.h"
#include "engine/audio/mixer/AudioMixerConstantWriter.h"
#include "engine/audio/mixer/AudioMixerGroup.h"
#include "engine/audio/mixer/AudioMixerSnapshot.h"
#include "engine/audio/tests/AudioCaptureTestSupport.h"
#include "engine/audio/tests/TwoGroupMixerTest.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/tests/support/LogCapture.h"

using objects_test::LogCapture;

TORVO_ENGINE_TEST_STARTUP()
{
    return audio_test::CaptureOutputStartup(true);
}

namespace
{
class AudioMixerPlaybackTest : public audio_test::TwoGroupMixerTest
{
protected:
    void SetUp() override
    {
        TwoGroupMixerTest::SetUp();
        MakeMixer();
    }
    // The left sample of the last frame of `blocks` blocks (the group gains ramp over a block).
    float Level(unsigned blocks)
    {
        const std::vector<float> out = audio_test::CaptureFrames(Kit(), blocks * Block());
        return out[out.size() - 2];
    }
    // A looping stereo source of level 0.5 whose output is `group` (none: the manager's groups).
    AudioSource* MakeSource(AudioMixerGroup* group)
    {
        const std::string path = (m_Dir / ("clip" + std::to_string(m_Clips.size()) + ".resource")).string();
        m_Clips.push_back(audio_test::MakeConstantClip(path, m_Rate, 0.5f, m_Rate, 0, false));
        const char* const classes[] = {"Transform", "AudioSource", nullptr};
        GameObject* go = CreateGameObject("source", classes);
        m_Objects.push_back(go);
        AudioSource* source = go->QueryComponent<AudioSource>();
        source->Reset();
        source->SetAudioClip(m_Clips.back());
        source->SetLoop(true);
        source->OutputAudioMixerGroup = group;
        return source;
    }
    bool Live() const
    {
        const std::vector<AudioMixer*>& live = m_Manager->GetLiveMixers();
        return std::find(live.begin(), live.end(), m_Mixer) != live.end();
    }

};
} // namespace

TEST_F(AudioMixerPlaybackTest, ASourceOnAMixerGroupIsHeardThroughTheSnapshotsAndItsTransition)
{
    LogCapture log;
    EXPECT_FALSE(Live()) << "a mixer gets its runtime only when something needs it";
    AudioSource* source = MakeSource(m_Groups[1]);
    source->Play();
    EXPECT_TRUE(Live());
    Frame();
    EXPECT_NEAR(Level(4), 0.5f, 1e-3f) << "the start snapshot holds Music at 0 dB";

    // At once to Quiet: -20 dB.
    ASSERT_TRUE(m_Mixer->TransitionToSnapshot(*m_Snapshots[1], 0.0f));
    Frame();
    EXPECT_NEAR(Level(4), 0.05f, 1e-3f);

    // Back to Full over a second: halfway the level is -10 dB, at the end 0 dB again.
    ASSERT_TRUE(m_Mixer->TransitionToSnapshot(*m_Snapshots[0], 1.0f));
    m_Mixer->Update(0.5f);
    EXPECT_NEAR(Level(4), 0.5f * std::pow(10.0f, -10.0f / 20.0f), 2e-3f);
    m_Mixer->Update(0.5f);
    EXPECT_NEAR(Level(4), 0.5f, 1e-3f);

    // A snapshot of another mixer is refused.
    AudioMixerSnapshot* stranger = CreateObjectOfClass<AudioMixerSnapshot>();
    EXPECT_FALSE(m_Mixer->TransitionToSnapshot(*stranger, 0.0f));
    DestroyObject(stranger);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

TEST_F(AudioMixerPlaybackTest, AKitRestartReleasesTheMixerAndTheSourceMakesItAgain)
{
    AudioSource* mixed = MakeSource(m_Groups[1]);
    AudioSource* plain = MakeSource(nullptr);
    mixed->Play();
    Frame();
    ASSERT_TRUE(m_Mixer->TransitionToSnapshot(*m_Snapshots[1], 0.0f));
    Frame();
    EXPECT_NEAR(Level(4), 0.05f, 1e-3f);

    m_Manager->ReloadFMOD();
    // The restart plays the source on into a new runtime, which starts at the start snapshot again.
    EXPECT_TRUE(Live());
    Frame();
    EXPECT_NEAR(Level(4), 0.5f, 1e-3f);

    // A source without an output plays beside the mixer through the manager's groups.
    plain->Play();
    Frame();
    EXPECT_NEAR(Level(4), 1.0f, 2e-3f);

    // Destroying the mixer takes it out of the live list.
    mixed->Stop(true);
    DestroyObject(m_Mixer);
    m_Mixer = nullptr;
    EXPECT_TRUE(m_Manager->GetLiveMixers().empty());
}

TEST_F(AudioMixerPlaybackTest, AMixerWithoutDataOrWithAMissingOutputSaysSoAndSourcesPlayOn)
{
    LogCapture log;
    // An output group of a mixer that has no such group: the top group goes to the device output.
    AudioMixerGroup* nowhere = CreateObjectOfClass<AudioMixerGroup>();
    AudioMixer* other = CreateObjectOfClass<AudioMixer>();
    nowhere->m_AudioMixer = other;
    m_Mixer->m_OutputGroup = nowhere;
    AudioSource* source = MakeSource(m_Groups[1]);
    source->Play();
    Frame();
    EXPECT_EQ(
        log.CountExact("Invalid AudioMixerGroup output for mixer: Mix, routing directly to device output."),
        1u);
    EXPECT_NEAR(Level(4), 0.5f, 1e-3f);

    // A mixer without constant data makes no runtime: its sources play through the manager's groups.
    AudioMixerGroup* lost = CreateObjectOfClass<AudioMixerGroup>();
    lost->m_AudioMixer = other;
    AudioSource* orphan = MakeSource(lost);
    orphan->Play();
    Frame();
    EXPECT_NEAR(Level(4), 1.0f, 2e-3f);
    // Routing asked the output's mixer to route first, which it could not; so does its update.
    const size_t before = log.CountExact("Mixer is not initialized");
    EXPECT_EQ(before, 1u);
    other->Update(0.1f);
    EXPECT_EQ(log.CountExact("Mixer is not initialized"), before + 1);
    source->Stop(true);
    orphan->Stop(true);
    m_Mixer->m_OutputGroup = nullptr;
    DestroyObject(lost);
    DestroyObject(nowhere);
    DestroyObject(other);
}
