// The mixer runtime on the kit's capture output, made from synthetic constant blocks: the group tree
// under its parking group and its routing, group gains and effect wet and dry mixes from the snapshot
// values, sends reaching their receiver, mute and solo, and suspending a silent mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "engine/audio/mixer/AudioMixerRuntime.h"
#include "engine/audio/tests/MixerConstantWriter.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "platform/audiokit/AudioKitTesting.h"

namespace
{
class AudioMixerRuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(FMOD::System_Create(&m_System), FMOD_OK);
        ASSERT_EQ(m_System->setOutput(FMOD_OUTPUTTYPE_CAPTURE), FMOD_OK);
        ASSERT_EQ(m_System->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        ASSERT_EQ(m_System->getMasterChannelGroup(&m_Master), FMOD_OK);
    }

    void TearDown() override
    {
        m_Runtime.reset();
        if (m_Sound)
            m_Sound->release();
        m_System->release();
    }

    // The runtime of `mixer`, read back from its written block as an asset would carry it.
    AudioMixerRuntime& Make(const MixerConstant& mixer, bool suspend = false)
    {
        const std::vector<uint8_t> bytes = mixer_test::MixerBlockWriter().Write(mixer);
        MixerConstant constant;
        std::string error;
        EXPECT_TRUE(MixerConstant::Read(bytes.data(), bytes.size(), constant, error)) << error;
        m_Runtime = AudioMixerRuntime::Create(constant, m_System, 0, suspend);
        EXPECT_NE(m_Runtime, nullptr);
        return *m_Runtime;
    }

    // A 200 Hz tone of level 0.5 looping on a channel in `group`.
    FMOD::Channel* PlayInto(FMOD::ChannelGroup* group)
    {
        if (!m_Sound)
        {
            std::vector<float> samples(48000);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = 0.5f * float(std::sin(2.0 * M_PI * 200.0 * double(i) / 48000.0));
            FMOD_CREATESOUNDEXINFO info{};
            info.cbsize = sizeof info;
            info.length = unsigned(samples.size() * sizeof(float));
            info.numchannels = 1;
            info.defaultfrequency = 48000;
            info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
            EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(samples.data()),
                                            FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL | FMOD_2D, &info,
                                            &m_Sound),
                      FMOD_OK);
        }
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &channel), FMOD_OK);
        EXPECT_EQ(channel->setChannelGroup(group), FMOD_OK);
        EXPECT_EQ(channel->setPaused(false), FMOD_OK);
        return channel;
    }

    // One block; the host's clock moves on with it as the audio manager's master unit moves it, so that
    // the plugin glue takes each block as the one after the last (a receive then consumes what the sends
    // of that block gave it).
    void RenderBlock(std::vector<float>& out)
    {
        GetAudioHostState().dspClock.fetch_add(1024);
        FMOD::Testing::captureRender(m_System, out.data(), 1024);
    }

    // RMS of the left side over 8 blocks, after 4 blocks for the gain ramps.
    double Rms()
    {
        std::vector<float> out(1024 * 2);
        for (int b = 0; b < 4; ++b)
            RenderBlock(out);
        double sum = 0.0;
        for (int b = 0; b < 8; ++b)
        {
            RenderBlock(out);
            for (size_t i = 0; i < out.size(); i += 2)
                sum += double(out[i]) * out[i];
        }
        return std::sqrt(sum / (8.0 * 1024.0));
    }

    static float Mix(FMOD::DSPConnection* connection)
    {
        float mix = -1.0f;
        EXPECT_NE(connection, nullptr);
        if (connection)
        {
            EXPECT_EQ(connection->getMix(&mix), FMOD_OK);
        }
        return mix;
    }

    FMOD::System* m_System = nullptr;
    FMOD::ChannelGroup* m_Master = nullptr;
    FMOD::Sound* m_Sound = nullptr;
    std::unique_ptr<AudioMixerRuntime> m_Runtime;
};

FMOD::ChannelGroup* ParentOf(FMOD::ChannelGroup* group)
{
    FMOD::ChannelGroup* parent = nullptr;
    EXPECT_EQ(group->getParentGroup(&parent), FMOD_OK);
    return parent;
}
} // namespace

// The groups form the mixer's tree under "MuteGroup" (silent) until routed; then a tone in "Music" is
// heard at its group's -6 dB (about 0.501) through the low-pass at full wet level with its dry path shut.
TEST_F(AudioMixerRuntimeTest, GroupsAreParkedThenRoutedAndHeardAtTheirSnapshotGains)
{
    AudioMixerRuntime& mixer = Make(mixer_test::SmallMixer());
    FMOD::ChannelGroup *top = mixer.GroupChannelGroup(0), *music = mixer.GroupChannelGroup(1);
    EXPECT_EQ(ParentOf(top), mixer.MuteGroup());
    EXPECT_EQ(ParentOf(music), top);
    EXPECT_EQ(ParentOf(mixer.GroupChannelGroup(2)), top);
    bool muted = false;
    ASSERT_EQ(mixer.MuteGroup()->getMute(&muted), FMOD_OK);
    EXPECT_TRUE(muted);

    FMOD::Channel* plain = PlayInto(m_Master);
    const double dry = Rms();
    plain->stop();
    PlayInto(music);
    EXPECT_EQ(Rms(), 0.0) << "parked";
    mixer.RouteOutput(m_Master);
    EXPECT_EQ(ParentOf(top), m_Master);
    EXPECT_NEAR(Rms() / dry, std::pow(10.0, -6.0 / 20.0), 0.01);

    const AudioMixerRuntime::Effect& lowPass = mixer.EffectAt(0);
    ASSERT_NE(lowPass.dsp, nullptr);
    EXPECT_EQ(Mix(lowPass.wet), 1.0f);
    EXPECT_EQ(Mix(lowPass.dry), 0.0f);
    float cutoff = 0.0f;
    ASSERT_EQ(lowPass.dsp->getParameter(0, &cutoff, nullptr, 0), FMOD_OK);
    EXPECT_EQ(cutoff, 5000.0f);
}

// Moving to snapshot 1 reaches the kit: the group's fader gain, the low-pass's wet level of -3 dB with its dry
// path at the rest, its cutoff switched at the first frame (its own transition type 4), and the send from
// "Effects" to the receive on the top group opening.
TEST_F(AudioMixerRuntimeTest, SnapshotValuesReachGroupsConnectionsParametersAndSends)
{
    AudioMixerRuntime& mixer = Make(mixer_test::SmallMixer());
    mixer.RouteOutput(m_Master);
    PlayInto(mixer.GroupChannelGroup(2));
    const double direct = Rms();
    ASSERT_GT(direct, 0.1);
    const AudioMixerRuntime::Effect& send = mixer.EffectAt(2);
    ASSERT_NE(send.dsp, nullptr);
    bool bypassed = false;
    ASSERT_EQ(send.dsp->getBypass(&bypassed), FMOD_OK);
    EXPECT_TRUE(bypassed) << "a send at -80 dB is bypassed";

    mixer.Values().TransitionTo(1, 2.0f);
    mixer.UpdateValues(0.5f, 0.0f);
    float cutoff = 0.0f;
    ASSERT_EQ(mixer.EffectAt(0).dsp->getParameter(0, &cutoff, nullptr, 0), FMOD_OK);
    EXPECT_EQ(cutoff, 1000.0f) << "switched at the start";
    mixer.UpdateValues(2.0f, 0.0f);
    // Levels become gains through the fast exponential (within 0.6 % of 10^(dB / 20)).
    EXPECT_EQ(mixer.VUState(1).targetGain.load(), MixerDecibelsToGain(-20.0f)) << "-20 dB on the group's fader";
    EXPECT_NEAR(mixer.VUState(1).targetGain.load(), 0.1f, 0.0006f);
    const float wet = MixerDecibelsToGain(-3.0f);
    EXPECT_NEAR(wet, std::pow(10.0f, -3.0f / 20.0f), 0.005f);
    EXPECT_NEAR(Mix(mixer.EffectAt(0).wet), wet, 1e-5f);
    EXPECT_NEAR(Mix(mixer.EffectAt(0).dry), 1.0f - wet, 1e-5f);
    ASSERT_EQ(send.dsp->getBypass(&bypassed), FMOD_OK);
    EXPECT_FALSE(bypassed);
    // Heard through the top group's fader at its -10 dB of snapshot 1, and once more through the receive,
    // which runs after that fader (the fader was added to the group last, so it processes first).
    EXPECT_NEAR(Rms() / direct, std::pow(10.0, -10.0 / 20.0) + 1.0, 0.01);
}

// Levels that are not numbers (a damaged target) give no gain: the faders and wet levels get 0, never a
// value that would turn every sample through them into a non-number.
TEST_F(AudioMixerRuntimeTest, LevelsThatAreNotNumbersGiveNoGain)
{
    AudioMixerRuntime& mixer = Make(mixer_test::SmallMixer());
    mixer.RouteOutput(m_Master);
    const std::vector<float> targets(mixer.Values().Current().size(), std::numeric_limits<float>::quiet_NaN());
    mixer.Values().TransitionToTargets(targets, 0.0f);
    mixer.UpdateValues(0.1f, 0.0f);
    EXPECT_EQ(mixer.VUState(1).targetGain.load(), 0.0f);
    EXPECT_EQ(Mix(mixer.EffectAt(0).wet), 0.0f);
    PlayInto(mixer.GroupChannelGroup(2));
    EXPECT_EQ(Rms(), 0.0);
}

// A soloed group mutes every group that is neither it nor below it, its ancestors included: sources of a
// muted group play into "MuteGroup"; without a solo, a muted group mutes the groups below it.
TEST_F(AudioMixerRuntimeTest, MuteAndSoloChooseTheGroupSourcesPlayInto)
{
    const struct
    {
        int solo, mute;
        bool muted[3];
    } cases[] = {
        {-1, -1, {false, false, false}},
        {2, -1, {true, true, false}},
        {-1, 0, {true, true, true}},
        {-1, 1, {false, true, false}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "solo " << c.solo << ", mute " << c.mute);
        MixerConstant constant = mixer_test::SmallMixer();
        if (c.solo >= 0)
            constant.groups[size_t(c.solo)].solo = true;
        if (c.mute >= 0)
            constant.groups[size_t(c.mute)].mute = true;
        AudioMixerRuntime& mixer = Make(constant);
        mixer.ApplyMuteSolo();
        for (size_t g = 0; g < 3; ++g)
        {
            EXPECT_EQ(mixer.GroupMuted(g), c.muted[g]) << "group " << g;
            EXPECT_EQ(mixer.GetGroupChannelGroup(constant.groupGUIDs[g]),
                      c.muted[g] ? mixer.MuteGroup() : mixer.GroupChannelGroup(g));
        }
        EXPECT_EQ(mixer.GetGroupChannelGroup({7, 7, 7, 7}), nullptr);
        m_Runtime.reset();
    }
}

// With suspending enabled, a mixer with nothing playing in it suspends at its first update (its top
// group's unit goes inactive); a channel playing into a group below resumes it, for a second at least.
TEST_F(AudioMixerRuntimeTest, ASilentMixerSuspendsAndAPlayingOneResumes)
{
    AudioMixerRuntime& mixer = Make(mixer_test::SmallMixer(), true);
    mixer.RouteOutput(m_Master);
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(mixer.GroupChannelGroup(0)->getDSPHead(&head), FMOD_OK);
    bool active = true;
    mixer.Update(0.02f, -80.0f, true);
    ASSERT_EQ(head->getActive(&active), FMOD_OK);
    EXPECT_FALSE(active) << "suspended";
    EXPECT_EQ(mixer.VUState(0).countdown.load(), -1);

    FMOD::Channel* channel = PlayInto(mixer.GroupChannelGroup(1));
    mixer.Update(0.02f, -80.0f, true);
    ASSERT_EQ(head->getActive(&active), FMOD_OK);
    EXPECT_TRUE(active) << "resumed";
    EXPECT_GT(Rms(), 0.0);
    mixer.Update(0.02f, -80.0f, true);
    EXPECT_EQ(mixer.VUState(0).countdown.load() > 0, true) << "a second to go before it may suspend again";
    channel->stop();
}

// An effect record whose type names no kit effect (past the kit's last effect number, short of the plugin
// numbers) is left out with an error; the rest of the mixer is made, and the tone in "Music" passes its group
// at -6 dB with no low-pass in the way.
TEST_F(AudioMixerRuntimeTest, AnEffectTypeNoKitEffectHasIsLeftOutWithAnError)
{
    FMOD::Channel* plain = PlayInto(m_Master);
    const double dry = Rms();
    plain->stop();
    for (const int32_t type : {int32_t(FMOD_DSP_TYPE_MAX), 744, 999})
    {
        SCOPED_TRACE(type);
        MixerConstant constant = mixer_test::SmallMixer();
        constant.effects[0].type = type;
        objects_test::LogCapture log;
        AudioMixerRuntime& mixer = Make(constant);
        EXPECT_EQ(log.Count("Could not initialise internal audio effect"), 1u);
        EXPECT_EQ(mixer.EffectAt(0).dsp, nullptr);
        mixer.RouteOutput(m_Master);
        FMOD::Channel* channel = PlayInto(mixer.GroupChannelGroup(1));
        EXPECT_NEAR(Rms() / dry, std::pow(10.0, -6.0 / 20.0), 0.01);
        channel->stop();
        m_Runtime.reset();
    }
}
