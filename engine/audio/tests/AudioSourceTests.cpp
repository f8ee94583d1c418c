// Audio sources on game objects, playing clips through the kit's capture output as the player sets it
// up: starts at the update that processes them, scheduled and paused starts, settings that fan out to
// every channel, one-shots and the messages of refused calls. Every check on sound reads the captured
// samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "engine/audio/AudioCapture.h"
#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFilters.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioPluginEffect.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioStreamSource.h"
#include "engine/audio/tests/AudioCaptureTestSupport.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/WavWriter.h"

using objects_test::LogCapture;

TORVO_ENGINE_TEST_STARTUP()
{
    // The sources' game objects carry transforms.
    return audio_test::CaptureOutputStartup(true);
}

namespace
{
class AudioSourceTest : public audio_test::GameObjectCaptureTest
{
protected:
    int Rate() const { return audio_test::KitRate(Kit()); }
    // The kit mixes whole blocks: rendering whole blocks keeps the DSP clock equal to the frames taken.
    unsigned Block() const
    {
        unsigned int block = 0;
        int buffers = 0;
        Kit()->getDSPBufferSize(&block, &buffers);
        return block;
    }
    std::vector<float> RenderBlocks(unsigned blocks) { return Render(blocks * Block()); }
    std::vector<float> Render(unsigned frames) { return audio_test::CaptureFrames(Kit(), frames); }
    static size_t Onset(const std::vector<float>& out)
    {
        for (size_t i = 0; i < out.size(); i += 2)
        {
            if (std::fabs(out[i]) > 1e-6f || std::fabs(out[i + 1]) > 1e-6f)
                return i / 2;
        }
        return out.size() / 2;
    }

    // A stereo clip of `frames` frames of value `level` at the kit's rate, decoded on load.
    AudioClip* MakeClip(int frames, float level)
    {
        const std::string path = (m_Dir / ("clip" + std::to_string(m_Clips.size()) + ".resource")).string();
        m_Clips.push_back(audio_test::MakeConstantClip(path, frames, level, m_Rate, 0, false));
        return m_Clips.back();
    }

    // A decoded mono clip of `frames` frames at the kit's rate, frame i of value `value(i)`.
    template <class Value> AudioClip* MakeMonoClip(int frames, Value value)
    {
        std::vector<float> samples(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            samples[size_t(i)] = value(i);
        const std::string path = (m_Dir / ("clip" + std::to_string(m_Clips.size()) + ".resource")).string();
        m_Clips.push_back(audio_test::MakeSamplesClip(path, samples, 1, m_Rate));
        return m_Clips.back();
    }

    // An active game object with a reset (2D) source playing `clip`.
    AudioSource* MakeSource(AudioClip* clip)
    {
        const char* const classes[] = {"Transform", "AudioSource", nullptr};
        GameObject* go = CreateGameObject("source", classes);
        m_Objects.push_back(go);
        AudioSource* source = go->QueryComponent<AudioSource>();
        source->Reset();
        source->SetAudioClip(clip);
        return source;
    }
};
} // namespace

// Play leaves the channel paused until the next audio update; from that update on the clip sounds at
// once, at the source's volume, and the source counts as playing throughout.
TEST_F(AudioSourceTest, APlayedClipStartsAtTheUpdateThatProcessesIt)
{
    LogCapture log;
    AudioSource* source = MakeSource(MakeClip(4000, 0.5f));
    source->SetVolume(0.5f);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(Onset(RenderBlocks(1)), Block()) << "nothing sounds before the update";
    const uint64_t clock = m_Manager->GetDSPClock();
    Frame();
    const std::vector<float> out = RenderBlocks(2);
    EXPECT_EQ(clock + Onset(out), clock) << "the onset is the clock read in the update";
    EXPECT_NEAR(out[200], 0.25f, 1e-4f);
    EXPECT_NEAR(out[201], 0.25f, 1e-4f);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

// A negative delay starts that many seconds after the clock of the update that processes it; a
// listener pause while it waits moves the start by the paused ticks.
TEST_F(AudioSourceTest, AScheduledStartBeginsAfterItsDelayAndPausedTimeDoesNotCount)
{
    for (const bool pause : {false, true})
    {
        SCOPED_TRACE(pause ? "paused for four blocks" : "not paused");
        AudioSource* source = MakeSource(MakeClip(m_Rate, 0.5f));
        source->Play(-0.5);
        const uint64_t clock = m_Manager->GetDSPClock();
        Frame();
        EXPECT_TRUE(source->HasScheduledStart());
        uint64_t paused = 0;
        if (pause)
        {
            m_Manager->SetListenerPause(true);
            EXPECT_EQ(Onset(RenderBlocks(4)), 4 * Block());
            m_Manager->SetListenerPause(false);
            paused = 4 * Block();
        }
        const uint64_t expected = clock + uint64_t(m_Rate / 2) + paused;
        const uint64_t from = m_Manager->GetDSPClock();
        const std::vector<float> out = RenderBlocks(unsigned((expected - from) / Block() + 1));
        EXPECT_EQ(from + Onset(out), expected);
        source->Stop(true);
        Frame();
    }
}

// Pause silences the source and it no longer counts as playing; Play resumes it where it stood.
TEST_F(AudioSourceTest, PauseAndPlayResume)
{
    AudioSource* source = MakeSource(MakeClip(m_Rate, 0.5f));
    source->Play();
    Frame();
    RenderBlocks(1);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(Onset(RenderBlocks(1)), Block());
    source->Play(-10.0); // the delay is ignored on a paused channel
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(Onset(RenderBlocks(1)), 0u);
    source->Stop(true);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(Onset(RenderBlocks(1)), Block());
}

// The start sample is the clip's frequency times the seconds; a product that is not a number, not
// finite or negative gives 0 instead of an undefined conversion, and a huge one saturates.
// The sound components' shared base: class 180, abstract, under the behaviour, never made by class ID; the
// query for concrete classes derived from it lists the listener and the source only.
TEST(AudioBehaviourClassTest, TheAbstractBaseOfTheListenerAndTheSource)
{
    const ClassInfo* info = Object::FindClassInfo(180);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "AudioBehaviour");
    EXPECT_TRUE(info->isAbstract);
    ASSERT_NE(info->base, nullptr);
    EXPECT_EQ(info->base->classID, 8);
    EXPECT_EQ(Object::FindClassInfo(81)->base, info);
    EXPECT_EQ(Object::FindClassInfo(82)->base, info);
    EXPECT_EQ(Object::CreateByClassId(180, 0, kMemBaseObject, kRegisterNow), nullptr);
    dynamic_array<int32_t> concrete;
    Object::FindAllDerivedClasses(180, concrete, true);
    EXPECT_EQ(std::vector<int32_t>(concrete.begin(), concrete.end()), (std::vector<int32_t>{81, 82}));
    dynamic_array<int32_t> all;
    Object::FindAllDerivedClasses(180, all, false);
    EXPECT_EQ(std::vector<int32_t>(all.begin(), all.end()), (std::vector<int32_t>{81, 82, 180}));
}

TEST(AudioSourceSamplesTest, SecondsBecomeSamplesWithCheckedConversion)
{
    struct Case
    {
        float seconds;
        uint32_t frequency;
        uint32_t samples;
    } cases[] = {
        {2.0f, 44100, 88200},
        {0.5f, 48000, 24000},
        {std::numeric_limits<float>::quiet_NaN(), 44100, 0},
        {std::numeric_limits<float>::infinity(), 44100, 0},
        {-std::numeric_limits<float>::infinity(), 44100, 0},
        {-1.0f, 44100, 0},
        {1e30f, 44100, std::numeric_limits<uint32_t>::max()},
        {3.0f, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioSource::SecondsToSamples(c.seconds, c.frequency), c.samples) << c.seconds;
}

TEST_F(AudioSourceTest, SetTimeBeforePlayIsKeptAndPlayStartsThere)
{
    AudioSource* source = MakeSource(MakeClip(m_Rate, 0.5f));
    source->SetTime(0.25f);
    EXPECT_EQ(source->GetStartSample(), uint32_t(m_Rate / 4));
    EXPECT_FLOAT_EQ(source->GetTime(), 0.25f);
    source->SetTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(source->GetStartSample(), 0u);
    source->SetTime(2.0f);
    source->SetAudioClip(nullptr);
    source->SetTime(2.0f);
    EXPECT_EQ(source->GetStartSample(), 0u) << "without a clip the start is 0";
}

// Settings are stored clamped and written into every channel; refused pitches keep the old one with
// their warnings.
TEST_F(AudioSourceTest, SettersClampAndRefuseWithTheirWarnings)
{
    AudioSource* source = MakeSource(MakeClip(1000, 0.5f));
    struct VolumeCase
    {
        float in, stored;
    } volumes[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 0.25f}};
    for (const VolumeCase& c : volumes)
    {
        source->SetVolume(c.in);
        EXPECT_EQ(source->GetVolume(), c.stored);
    }
    source->SetPriority(300);
    EXPECT_EQ(source->GetPriority(), 256);
    source->SetPriority(-4);
    EXPECT_EQ(source->GetPriority(), 0);

    source->SetPitch(-1.0f);
    EXPECT_EQ(source->GetPitch(), -1.0f) << "a PCM clip plays backwards";
    source->SetPitch(7.0f);
    EXPECT_EQ(source->GetPitch(), 7.0f) << "no range outside the consistency check";
    struct PitchCase
    {
        float pitch;
        const char* warning;
    } refused[] = {
        {std::numeric_limits<float>::infinity(),
         "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"},
    };
    for (const PitchCase& c : refused)
    {
        LogCapture log;
        source->SetPitch(c.pitch);
        EXPECT_EQ(source->GetPitch(), 7.0f);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.warning);
        EXPECT_EQ(log.Entries()[0].instanceID, source->GetInstanceID());
    }
    AudioClip* compressed = MakeClip(1000, 0.5f);
    compressed->m_CompressionFormat = 1;
    compressed->m_LoadType = kAudioClipCompressed;
    source->SetAudioClip(compressed);
    LogCapture log;
    source->SetPitch(-1.0f);
    EXPECT_EQ(source->GetPitch(), 7.0f);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message.rfind("Attempt to set pitch to a negative value", 0), 0u);

    // A clip playing a movie's audio keeps the pitch within 0..3, silently.
    static struct : IMovieAudioSource
    {
    } movie; // outlives the clip, which the fixture destroys
    AudioClip* movieClip = MakeClip(1000, 0.5f);
    ASSERT_TRUE(movieClip->InitStream(nullptr, nullptr, &movie, false, false, 0));
    source->SetAudioClip(movieClip);
    const float moviePitches[][2] = {{5.0f, 3.0f}, {-1.0f, 0.0f}, {2.0f, 2.0f}};
    for (const auto& [in, stored] : moviePitches)
    {
        source->SetPitch(in);
        EXPECT_EQ(source->GetPitch(), stored) << in;
    }
    EXPECT_EQ(log.Entries().size(), 1u);
    source->SetAudioClip(nullptr);
}

TEST_F(AudioSourceTest, ConstructionResetAndConsistency)
{
    AudioSource* fresh = CreateObjectOfClass<AudioSource>();
    EXPECT_EQ(fresh->GetSpatialBlend(), 1.0f) << "a new source is 3D";
    EXPECT_EQ(fresh->rolloffCustomCurve.GetKeyCount(), 0);
    fresh->MinDistance = 10.0f;
    fresh->MaxDistance = 5.0f;
    fresh->m_Pitch = -8.0f;
    fresh->DopplerLevel = 9.0f;
    fresh->CheckConsistency();
    EXPECT_EQ(fresh->MaxDistance, 10.0f + 0.000001f);
    EXPECT_GT(fresh->MaxDistance, 10.0f);
    EXPECT_EQ(fresh->m_Pitch, -3.0f);
    EXPECT_EQ(fresh->DopplerLevel, 5.0f);
    ASSERT_EQ(fresh->rolloffCustomCurve.GetKeyCount(), 2);
    EXPECT_EQ(fresh->rolloffCustomCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(fresh->rolloffCustomCurve.GetKey(1).time, 1.0f);
    EXPECT_EQ(fresh->rolloffCustomCurve.GetKey(1).value, 0.0f);
    fresh->Reset();
    EXPECT_EQ(fresh->GetSpatialBlend(), 0.0f) << "a reset source is 2D";
    EXPECT_EQ(fresh->MaxDistance, 500.0f);
    fresh->SetSpatialBlend(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(fresh->panLevelCustomCurve.GetKeyCount(), 1) << "NaN never empties the curve";
    EXPECT_EQ(fresh->GetSpatialBlend(), 0.0f);
    Object::DeleteInstance(fresh);
}

// A one-shot plays once even on a looping source, at the source volume times its scale; while it plays
// Stop(false) keeps the source in the manager's lists, and its end frees its record.
TEST_F(AudioSourceTest, AOneShotOnALoopingSourceEndsAndFreesItsRecord)
{
    LogCapture log;
    AudioClip* clip = MakeClip(1500, 0.5f);
    AudioSource* source = MakeSource(clip);
    source->SetLoop(true);
    source->SetVolume(0.5f);
    source->PlayOneShot(clip, 0.5f);
    EXPECT_EQ(source->GetOneShotCount(), 1);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop(false);
    EXPECT_TRUE(m_Manager->HasSource(source));
    std::vector<float> out = Render(4000);
    EXPECT_EQ(Onset(out), 0u);
    EXPECT_NEAR(out[100], 0.125f, 1e-4f);
    EXPECT_EQ(std::fabs(out[2 * 1600]), 0.0f) << "a one-shot never loops";
    Frame(); // the end reaches the source in the kit's update
    EXPECT_EQ(source->GetOneShotCount(), 0);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_GE(clip->m_ChannelStarts.load(), 1u);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

// A looping main channel plays on without a gap; a deactivated object stops its source.
TEST_F(AudioSourceTest, ALoopHasNoGapAndDeactivationStops)
{
    AudioSource* source = MakeSource(MakeClip(700, 0.5f));
    source->SetLoop(true);
    source->Play();
    Frame();
    const std::vector<float> out = RenderBlocks(3);
    for (size_t i = 0; i < out.size(); i += 2)
        ASSERT_NEAR(out[i], 0.5f, 1e-4f) << "frame " << i / 2;
    source->GetGameObject().SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(source->GetMainChannel().IsValid());
    EXPECT_EQ(Onset(RenderBlocks(1)), Block());
}

TEST_F(AudioSourceTest, DisabledSourcesAndDisabledAudioDoNotPlay)
{
    AudioClip* clip = MakeClip(1000, 0.5f);
    AudioSource* source = MakeSource(clip);
    source->SetPlayOnAwake(false);
    source->SetEnabled(false);
    LogCapture log;
    source->Play();
    source->PlayOneShot(clip, 1.0f);
    ASSERT_EQ(log.Entries().size(), 2u);
    for (const auto& entry : log.Entries())
    {
        EXPECT_EQ(entry.message, "Can not play a disabled audio source");
        EXPECT_EQ(entry.instanceID, source->GetInstanceID());
    }
    EXPECT_FALSE(source->IsPlaying());
    source->SetEnabled(true);
    m_Manager->m_DisableAudio = true;
    LogCapture quiet;
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(quiet.Entries().empty());
    m_Manager->m_DisableAudio = false;
}

// An enabled listener registers as the active one and hands the kit its place at once; each frame it
// reports the distance moved since the last update as velocity (times the frame's inverse delta time),
// and a disabled listener leaves the manager.
TEST_F(AudioSourceTest, TheListenerHandsTheKitItsPlaceAndVelocity)
{
    LogCapture log;
    const char* const classes[] = {"Transform", "AudioListener", nullptr};
    GameObject* go = CreateGameObject("ears", classes);
    m_Objects.push_back(go);
    AudioListener* listener = go->QueryComponent<AudioListener>();
    EXPECT_EQ(m_Manager->GetActiveListener(), listener);
    FMOD_VECTOR pos{}, vel{}, forward{}, up{};
    Kit()->get3DListenerAttributes(0, &pos, &vel, &forward, &up);
    EXPECT_EQ(vel.x, 0.0f) << "the first update reports no velocity";
    EXPECT_EQ(forward.z, 1.0f);
    EXPECT_EQ(up.y, 1.0f);

    go->GetTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Frame();
    EXPECT_EQ(listener->GetVelocityUpdateMode(), 2) << "no rigid body: every frame";
    Kit()->get3DListenerAttributes(0, &pos, &vel, &forward, &up);
    EXPECT_EQ(pos.x, 1.0f);
    EXPECT_EQ(pos.z, 3.0f);
    const TimeManager* time = GetTimeManagerPtr();
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    EXPECT_FLOAT_EQ(vel.y, 2.0f * inverseDelta);
    Frame();
    Kit()->get3DListenerAttributes(0, &pos, &vel, &forward, &up);
    EXPECT_EQ(vel.y, 0.0f) << "standing still";
    EXPECT_EQ(listener->GetLastPosition().y, 2.0f);

    listener->SetEnabled(false);
    EXPECT_EQ(m_Manager->GetActiveListener(), nullptr);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

// A fully 3D source to the listener's right sounds louder on the right; a listener pause silences it.
TEST_F(AudioSourceTest, A3DSourceToTheRightIsLouderRightAndTheListenerPauseSilencesIt)
{
    const char* const classes[] = {"Transform", "AudioListener", nullptr};
    m_Objects.push_back(CreateGameObject("ears", classes));
    AudioSource* source = MakeSource(MakeClip(m_Rate, 0.5f));
    source->SetSpatialBlend(1.0f);
    source->GetGameObject().GetTransform()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    source->Play();
    Frame();
    std::vector<float> out = RenderBlocks(1);
    EXPECT_GT(std::fabs(out[201]), std::fabs(out[200]) + 1e-3f);
    m_Manager->SetListenerPause(true);
    EXPECT_EQ(Onset(RenderBlocks(1)), Block());
    m_Manager->SetListenerPause(false);
    EXPECT_EQ(Onset(RenderBlocks(1)), 0u);
}

// One-shots have no limit of their own: once the kit's virtual voices are all taken, a further one-shot
// gets no channel (the kit answers "no channel", which is logged), its record is freed at once, and the
// ones playing go on.
// A settings re-apply that only changes the effect virtualisation sets every registered source's effects
// again: a source whose channels are all virtual (here: none is left) has its filter off while effects are
// virtualised and on again once they are not, though its own updates leave the filter alone then.
TEST_F(AudioSourceTest, ChangingEffectVirtualisationSetsEverySourcesEffectsAgain)
{
    const char* const classes[] = {"Transform", "AudioSource", "AudioLowPassFilter", nullptr};
    GameObject* go = CreateGameObject("filtered", classes);
    m_Objects.push_back(go);
    AudioSource* source = go->QueryComponent<AudioSource>();
    FMOD::DSP* dsp = go->QueryComponent<AudioLowPassFilter>()->GetOrCreateDSP();
    ASSERT_NE(dsp, nullptr);
    m_Manager->AddSource(source);
    m_Manager->m_VirtualizeEffects = true;
    m_Manager->AfterLoad(0);
    source->UpdateEffectsActiveState(false);
    bool active = true;
    dsp->getActive(&active);
    ASSERT_FALSE(active);
    for (const bool virtualize : {false, true, false})
    {
        m_Manager->m_VirtualizeEffects = virtualize;
        m_Manager->AfterLoad(0);
        dsp->getActive(&active);
        EXPECT_EQ(active, !virtualize) << virtualize;
    }
    m_Manager->RemoveSource(source);
}

TEST_F(AudioSourceTest, OneShotsBeyondTheKitsVoicesAreRefusedAndLogged)
{
    m_Manager->m_VirtualVoiceCount = 4;
    m_Manager->m_RealVoiceCount = 4;
    m_Manager->AfterLoad(0);
    ASSERT_NE(Kit(), nullptr);
    AudioClip* clip = MakeClip(m_Rate, 0.25f);
    AudioSource* source = MakeSource(clip);
    LogCapture log;
    for (int i = 0; i < 6; ++i)
        source->PlayOneShot(clip, 1.0f);
    EXPECT_EQ(source->GetOneShotCount(), 4);
    EXPECT_EQ(log.Count("Ran out of virtual channels. Sound will not be played."), 2u);
    const std::vector<float> out = RenderBlocks(1);
    EXPECT_NEAR(out[100], 1.0f, 1e-4f) << "four one-shots of 0.25 play together";
    source->Stop(true);
    EXPECT_EQ(source->GetOneShotCount(), 0);
    EXPECT_FALSE(m_Manager->HasSource(source));
}

TEST_F(AudioSourceTest, RolloffFollowsItsModeAndClampsToZeroOne)
{
    AudioSource* source = CreateObjectOfClass<AudioSource>();
    source->Reset();
    struct Case
    {
        int32_t mode;
        float minDistance, maxDistance, rolloffScale, distance, factor;
    } cases[] = {
        {0, 1, 500, 1, 0.5f, 1.0f},     {0, 1, 500, 1, 2, 0.5f},         {0, 1, 500, 1, 10, 0.1f},
        {0, 1, 500, 2, 2, 1.0f / 3.0f}, {0, 0, 500, 1, 5, 0.0f},         {0, 0, 500, 1, 0, 0.0f},
        {1, 1, 11, 1, 6, 0.5f},         {1, 1, 11, 1, 20, 0.0f},         {1, 3, 3, 1, 2, 1.0f},
        {2, 1, 500, 1, 250, 0.5f},      {7, 1, 500, 1, 1000, 1.0f},
    };
    for (const Case& c : cases)
    {
        source->rolloffMode = c.mode;
        source->MinDistance = c.minDistance;
        source->MaxDistance = c.maxDistance;
        m_Manager->m_RolloffScale = c.rolloffScale;
        EXPECT_NEAR(source->EvaluateRolloff(c.distance), c.factor, 1e-5f)
            << "mode " << c.mode << " at " << c.distance;
    }
    m_Manager->m_RolloffScale = 1.0f;
    EXPECT_EQ(source->EvaluateRolloff(std::numeric_limits<float>::quiet_NaN()), 1.0f) << "never NaN";

    struct Mix
    {
        float mix;
        int32_t millibels;
    } mixes[] = {{1.0f, 0}, {0.5f, -602}, {1.1f, 1000}, {0.0f, -10000}, {-1.0f, -10000}};
    for (const Mix& m : mixes)
        EXPECT_EQ(AudioSource::ReverbMixToMillibels(m.mix), m.millibels) << m.mix;
    Object::DeleteInstance(source);
}

// Through the kit: a logarithmic source with minimum distance 1 is 6.02 dB down at distance 2 and 20 dB
// down at distance 10 from the listener.
TEST_F(AudioSourceTest, LogarithmicRolloffIsHeardAtTheListenersDistance)
{
    const char* const classes[] = {"Transform", "AudioListener", nullptr};
    m_Objects.push_back(CreateGameObject("ears", classes));
    AudioSource* source = MakeSource(MakeClip(m_Rate, 0.5f));
    source->SetSpatialBlend(1.0f);
    source->SetLoop(true);
    float levels[3] = {};
    const float distances[3] = {1.0f, 2.0f, 10.0f};
    source->Play();
    for (int i = 0; i < 3; ++i)
    {
        source->GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, distances[i]));
        Frame();
        RenderBlocks(1);
        const std::vector<float> out = RenderBlocks(1);
        levels[i] = std::fabs(out[200]) + std::fabs(out[201]);
    }
    ASSERT_GT(levels[0], 0.0f);
    EXPECT_NEAR(20.0f * std::log10(levels[1] / levels[0]), -6.02f, 0.05f);
    EXPECT_NEAR(20.0f * std::log10(levels[2] / levels[0]), -20.0f, 0.05f);
}

namespace
{
// A spatializer plug-in that passes its input on, can refuse its creation and can replace the source's
// distance attenuation.
struct SpatializerPlugin
{
    bool refuseCreate = false;
    bool replaceAttenuation = false;
    int created = 0;
};
SpatializerPlugin s_Spatializer;

int ReplacedAttenuation(EffectPluginState*, float, float, float* attenuationOut)
{
    *attenuationOut = 0.25f;
    return 0;
}
int SpatializerCreate(EffectPluginState* state)
{
    if (s_Spatializer.refuseCreate)
        return 1;
    ++s_Spatializer.created;
    if (s_Spatializer.replaceAttenuation)
        static_cast<SpatializerData*>(state->spatializerData)->distanceAttenuationCallback = &ReplacedAttenuation;
    return 0;
}
int SpatializerProcess(EffectPluginState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    std::copy(in, in + size_t(length) * unsigned(inChannels), out);
    return 0;
}
EffectPluginDefinition MakeSpatializerDefinition()
{
    EffectPluginDefinition definition{};
    definition.structSize = sizeof(definition);
    definition.parameterStructSize = sizeof(EffectPluginParameter);
    definition.flags = kEffectPluginSpatializer;
    std::strcpy(definition.name, "Test Spatializer");
    definition.create = &SpatializerCreate;
    definition.process = &SpatializerProcess;
    return definition;
}
const EffectPluginDefinition s_SpatializerDefinition = MakeSpatializerDefinition();
int SpatializerProvider(const EffectPluginDefinition** definitions, int capacity)
{
    if (capacity < 1)
        return 0;
    definitions[0] = &s_SpatializerDefinition;
    return 1;
}

class AudioSpatializerTest : public AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        s_Spatializer = SpatializerPlugin();
        AddNativePluginEffectProvider(&SpatializerProvider);
    }
    void TearDown() override
    {
        AudioSourceTest::TearDown();
        RemoveNativePluginEffectProvider(&SpatializerProvider);
        RefreshEffectPlugins();
    }
};
} // namespace

// Spatialize asks for the spatializer named in the audio settings: without a name nothing is made and
// nothing is said; a name without such a plug-in, or a plug-in that fails to start, is a warning naming
// the source, and the source plays on with the kit's own panning.
TEST_F(AudioSpatializerTest, AMissingOrFailingSpatializerIsAWarningAndTheSourcePlaysOn)
{
    struct Case
    {
        const char* name;
        const char* plugin;
        bool refuseCreate;
        const char* warning;
    } cases[] = {
        {"no plug-in named", "", false, nullptr},
        {"no such plug-in", "Absent Spatializer", false,
         "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio "
         "project settings, but the associated plugin was not found or initialized properly. Please make sure "
         "that the selected spatializer is compatible with the target."},
        {"a plug-in that fails", "Test Spatializer", true,
         "Audio source failed to initialize audio spatializer. Please check that the project audio settings and "
         "make sure that the selected spatializer is compatible with the target."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Manager->m_SpatializerPlugin = EngineString(std::string_view(c.plugin));
        s_Spatializer.refuseCreate = c.refuseCreate;
        AudioSource* source = MakeSource(MakeClip(m_Rate, 0.5f));
        source->SetVolume(0.5f);
        source->Play();
        LogCapture log;
        source->SetSpatialize(true);
        EXPECT_FALSE(source->HasSpatializer());
        EXPECT_EQ(source->GetSpatializerData(), nullptr);
        if (c.warning == nullptr)
            EXPECT_TRUE(log.Entries().empty());
        else
        {
            ASSERT_FALSE(log.Entries().empty());
            EXPECT_EQ(log.Entries()[0].message, c.warning);
            EXPECT_EQ(log.Entries()[0].instanceID, source->GetInstanceID());
        }
        Frame();
        const std::vector<float> out = RenderBlocks(1);
        EXPECT_NEAR(out[200], 0.25f, 1e-4f) << "plays as a 2D source";
        source->Stop(true);
    }
}

// With the named plug-in the source makes its effect on the dry group and fills its block each 3D update:
// blend, spread, pan and reverb mix, its own matrix and the listener's. The kit then pans fully in 3D
// with a spread of 180 and leaves the rolloff to the source, whose volume follows the plug-in's
// attenuation by the spatial blend. Spatialize off releases the effect.
TEST_F(AudioSpatializerTest, TheSpatializerGetsItsBlockAndTheSourceRollsItselfOff)
{
    m_Manager->m_SpatializerPlugin = EngineString(std::string_view("Test Spatializer"));
    s_Spatializer.replaceAttenuation = true;
    const char* const ears[] = {"Transform", "AudioListener", nullptr};
    GameObject* listenerObject = CreateGameObject("ears", ears);
    m_Objects.push_back(listenerObject);
    listenerObject->GetTransform()->SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    Frame();
    AudioSource* source = MakeSource(MakeClip(m_Rate, 0.5f));
    source->GetGameObject().GetTransform()->SetPosition(Vector3f(3.0f, 1.0f, 0.0f));
    source->SetSpatialBlend(0.5f);
    source->Pan2D = -0.25f;
    source->SetSpatialize(true);
    source->Play();
    ASSERT_TRUE(source->HasSpatializer());
    EXPECT_EQ(s_Spatializer.created, 1);
    Frame();
    SpatializerData* data = source->GetSpatializerData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->spatialBlend, 0.5f);
    EXPECT_EQ(data->spread, 0.0f);
    EXPECT_EQ(data->stereoPan, -0.25f);
    EXPECT_EQ(data->reverbZoneMix, 1.0f);
    EXPECT_EQ(data->sourceMatrix[12], 3.0f) << "the source's local-to-world translation";
    EXPECT_EQ(data->listenerMatrix[13], -1.0f) << "the listener's world-to-local translation";

    SoundChannelInstance* instance = source->GetMainChannel().Get();
    ASSERT_NE(instance, nullptr);
    float level = 0.0f;
    ASSERT_EQ(instance->GetFMODChannel()->get3DPanLevel(&level), FMOD_OK);
    EXPECT_EQ(level, 1.0f);
    float spread = 0.0f;
    ASSERT_EQ(instance->GetFMODChannel()->get3DSpread(&spread), FMOD_OK);
    EXPECT_EQ(spread, 180.0f);
    EXPECT_EQ(source->ComputeDistanceAttenuation(), 0.25f) << "the plug-in's attenuation";
    EXPECT_FLOAT_EQ(instance->m_SourceVolume, 1.0f * ((0.25f - 1.0f) * 0.5f + 1.0f));

    source->SetSpatialize(false);
    EXPECT_FALSE(source->HasSpatializer());
    EXPECT_EQ(source->GetSpatializerData(), nullptr);
    EXPECT_EQ(instance->m_SourceVolume, 1.0f);
}

namespace
{
uint64_t s_CaptureClock = 0;
uint64_t CaptureClock()
{
    return s_CaptureClock;
}

uint32_t ReadLE(const std::vector<uint8_t>& bytes, size_t at, int size)
{
    uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= uint32_t(bytes[at + i]) << (8 * i);
    return v;
}
} // namespace

// The capture recorder renders the mix after each audio update up to the clock it follows and writes it
// as 16-bit WAV at the output rate: a clip started in one update sounds from the sample of the kit's
// clock read in that update, at its level.
TEST_F(AudioSourceTest, TheCaptureFileHoldsTheMixAtTheClocksPace)
{
    const std::string path = (m_Dir / "mix.wav").string();
    s_CaptureClock = 0;
    StartAudioCapture(path, &CaptureClock);
    const uint64_t frameNanoseconds = 1000000000ull / 30;
    Frame(); // the capture starts at this update's clock
    for (int i = 0; i < 3; ++i)
    {
        s_CaptureClock += frameNanoseconds;
        Frame();
    }
    AudioSource* source = MakeSource(MakeClip(m_Rate, 0.5f));
    source->SetVolume(0.5f);
    source->Play();
    // The update after Play starts the clip at the kit's clock it reads; nothing mixes before it.
    const uint64_t startFrame = m_Manager->GetDSPClock();
    for (int i = 0; i < 3; ++i)
    {
        s_CaptureClock += frameNanoseconds;
        Frame();
    }
    std::string summary;
    ASSERT_TRUE(FinishAudioCapture(summary)) << summary;
    const uint64_t frames = (6 * frameNanoseconds) * uint64_t(m_Rate) / 1000000000ull;
    EXPECT_EQ(summary, "Audio captured: " + std::to_string(frames) + " frames at " + std::to_string(m_Rate) +
                           " Hz, 2 channels, to " + path);

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(wav.size(), 44 + frames * 4);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(ReadLE(wav, 20, 2), 1u) << "PCM";
    EXPECT_EQ(ReadLE(wav, 22, 2), 2u);
    EXPECT_EQ(ReadLE(wav, 24, 4), uint32_t(m_Rate));
    EXPECT_EQ(ReadLE(wav, 34, 2), 16u);
    auto sample = [&](uint64_t frame, int channel)
    { return int16_t(ReadLE(wav, 44 + size_t(frame) * 4 + size_t(channel) * 2, 2)); };
    uint64_t onset = frames;
    for (uint64_t f = 0; f < frames; ++f)
    {
        if (sample(f, 0) != 0 || sample(f, 1) != 0)
        {
            onset = f;
            break;
        }
    }
    EXPECT_EQ(onset, startFrame) << "the onset is the clock of the update that started it";
    EXPECT_NEAR(sample(onset + 100, 0), std::lround(0.25 * 32767.0), 4);
}

namespace
{
// The kit's pan law for a mono clip: at pan p the left gain is cos((p + 1) pi / 4), the right sin.
float PanGain(float pan, bool right)
{
    const float angle = (pan + 1.0f) * float(M_PI) / 4.0f;
    return right ? std::sin(angle) : std::cos(angle);
}

float Rms(const std::vector<float>& out, int channel)
{
    double sum = 0.0;
    for (size_t i = size_t(channel); i < out.size(); i += 2)
        sum += double(out[i]) * double(out[i]);
    return float(std::sqrt(sum / double(out.size() / 2)));
}

float Decibels(float ratio)
{
    return 20.0f * std::log10(ratio);
}
} // namespace

// A 2D mono sine of amplitude 0.5 at volume 0.5 is heard on each side at the pan law's centre gain: over
// whole periods its RMS is 0.5 / sqrt 2 x 0.5 x cos(pi / 4), within 0.1 dB, and pan 1 puts it all right
// (once the kit's first block has ramped the gains there).
TEST_F(AudioSourceTest, AMonoSineAtHalfVolumeIsHeardAtThePanLawsGain)
{
    const double hz = m_Rate / 48.0; // 48 frames a period
    AudioClip* clip =
        MakeMonoClip(m_Rate, [&](int i) { return 0.5f * float(std::sin(2.0 * M_PI * hz * i / m_Rate)); });
    for (const float pan : {0.0f, 1.0f})
    {
        SCOPED_TRACE(pan);
        AudioSource* source = MakeSource(clip);
        source->SetVolume(0.5f);
        source->Pan2D = pan;
        source->Play();
        Frame();
        RenderBlocks(1); // the kit ramps a channel's gains over its first block
        const std::vector<float> out = Render(48 * 100);
        const float sine = 0.5f / std::sqrt(2.0f) * 0.5f;
        for (const int channel : {0, 1})
        {
            const float expected = sine * PanGain(pan, channel == 1);
            if (expected < 1e-6f)
                EXPECT_LT(Rms(out, channel), 1e-6f) << "channel " << channel;
            else
                EXPECT_NEAR(Decibels(Rms(out, channel) / expected), 0.0f, 0.1f) << "channel " << channel;
        }
        source->Stop(true);
        Frame();
    }
}

// On a PCM clip, pitch 2 reads two frames of the clip for each frame of the mix, and pitch -1 plays the
// clip backwards from its last frame.
TEST_F(AudioSourceTest, PitchTwoAndMinusOnePlayAPcmClipFasterAndBackwards)
{
    const int frames = m_Rate;
    auto ramp = [frames](int i) { return 0.5f * float(i) / float(frames); };
    AudioClip* clip = MakeMonoClip(frames, ramp);
    struct Case
    {
        float pitch;
        int (*frameAt)(int k, int frames);
    } cases[] = {
        {2.0f, [](int k, int) { return 2 * k; }},
        {-1.0f, [](int k, int frames) { return frames - 1 - k; }},
    };
    const float centre = PanGain(0.0f, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pitch);
        AudioSource* source = MakeSource(clip);
        source->SetPitch(c.pitch);
        EXPECT_EQ(source->GetPitch(), c.pitch);
        source->Play();
        Frame();
        const std::vector<float> out = Render(4096);
        for (const int k : {1, 100, 1000, 4000})
            EXPECT_NEAR(out[size_t(2 * k)], ramp(c.frameAt(k, frames)) * centre, 1e-5f) << "frame " << k;
        source->Stop(true);
        Frame();
    }
}

// Through the kit, each case against the same source heard 1 unit in front of the listener: a linear
// rolloff from 1 to 11 is 6.02 dB down at 6 units; a source 5 units to the right is louder right, and a
// spread of 360 degrees hears it the same on both sides; the spatial blend scales the rolloff; the
// listener's volume 0 and the source's mute give exact zeros.
TEST_F(AudioSourceTest, RolloffSpreadListenerVolumeAndMuteThroughTheKit)
{
    const char* const classes[] = {"Transform", "AudioListener", nullptr};
    m_Objects.push_back(CreateGameObject("ears", classes));
    AudioClip* clip = MakeClip(m_Rate, 0.5f);
    auto heard = [&](auto setUp, Vector3f position)
    {
        AudioSource* source = MakeSource(clip);
        source->SetSpatialBlend(1.0f);
        source->SetLoop(true);
        setUp(source);
        source->GetGameObject().GetTransform()->SetPosition(position);
        source->Play();
        Frame();
        RenderBlocks(1);
        const std::vector<float> out = RenderBlocks(1);
        source->Stop(true);
        Frame();
        m_Manager->SetMasterVolume(1.0f);
        return std::pair<float, float>(std::fabs(out[200]), std::fabs(out[201]));
    };
    auto nothing = [](AudioSource*) {};
    auto linear = [](AudioSource* source)
    {
        source->rolloffMode = 1;
        source->SetMinDistance(1.0f);
        source->SetMaxDistance(11.0f);
    };
    const auto front = heard(nothing, Vector3f(0.0f, 0.0f, 1.0f));
    ASSERT_GT(front.first, 0.0f);
    const auto nearLinear = heard(linear, Vector3f(0.0f, 0.0f, 1.0f));
    const auto farLinear = heard(linear, Vector3f(0.0f, 0.0f, 6.0f));
    ASSERT_GT(nearLinear.first, 0.0f);
    EXPECT_NEAR(Decibels((farLinear.first + farLinear.second) / (nearLinear.first + nearLinear.second)),
                -6.02f, 0.05f);

    const auto right = heard(nothing, Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_GT(right.second, right.first + 1e-3f) << "R > L";
    const auto spread = heard(
        [](AudioSource* source)
        {
            source->spreadCustomCurve.GetKeys().clear();
            source->spreadCustomCurve.AddKey(Keyframe(0.0f, 1.0f, 0.0f, 0.0f));
            source->spreadCustomCurve.InvalidateCache();
        },
        Vector3f(5.0f, 0.0f, 0.0f));
    ASSERT_GT(spread.first, 0.0f);
    EXPECT_NEAR(Decibels(spread.second / spread.first), 0.0f, 0.1f) << "L = R";

    // The spatial blend blends the rolloff too: 10 units away (a rolloff of 0.1) a 2D source is heard as
    // 1 unit away, and a half 3D one at 0.5 + 0.5 x 0.1 of that.
    const struct
    {
        float blend, factor;
    } blends[] = {{0.0f, 1.0f}, {0.5f, 0.55f}, {1.0f, 0.1f}};
    for (const auto& b : blends)
    {
        auto blend = [&](AudioSource* source) { source->SetSpatialBlend(b.blend); };
        const auto near = heard(blend, Vector3f(0.0f, 0.0f, 1.0f));
        const auto far = heard(blend, Vector3f(0.0f, 0.0f, 10.0f));
        EXPECT_NEAR(Decibels((far.first + far.second) / (near.first + near.second)), Decibels(b.factor),
                    0.05f)
            << "spatial blend " << b.blend;
    }

    const auto silent = heard([&](AudioSource*) { m_Manager->SetMasterVolume(0.0f); }, Vector3f(0, 0, 1));
    EXPECT_EQ(silent.first, 0.0f);
    EXPECT_EQ(silent.second, 0.0f);
    const auto muted = heard([](AudioSource* source) { source->SetMute(true); }, Vector3f(0, 0, 1));
    EXPECT_EQ(muted.first, 0.0f);
    EXPECT_EQ(muted.second, 0.0f);
}

// A clip's resource path as the data files store it is relative: the kit opens it below the data folder,
// and a path that climbs out of the folder opens nothing (the clip stays silent and the failure is logged).
TEST_F(AudioSourceTest, AClipsRelativeResourcePathIsOpenedBelowTheDataFolder)
{
    const bool ownManager = GetPersistentManagerPtr() == nullptr;
    InitPersistentManager();
    PersistentManager* persistent = GetPersistentManagerPtr();
    ASSERT_NE(persistent, nullptr);
    const std::string dataFolder = persistent->GetDataFolder();
    std::filesystem::create_directories(m_Dir / "Data");
    persistent->SetDataFolder((m_Dir / "Data").string());
    struct Case
    {
        const char* written; // below the test's folder
        const char* stored;  // the clip's resource path
        bool heard;
    } cases[] = {
        {"Data/sharedassets0.resource", "sharedassets0.resource", true},
        {"outside.resource", "../outside.resource", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        LogCapture log;
        AudioClip* clip =
            audio_test::MakeConstantClip((m_Dir / c.written).string(), 2048, 0.5f, m_Rate, 0, false);
        m_Clips.push_back(clip);
        clip->m_Resource.m_Source = c.stored;
        AudioSource* source = MakeSource(clip);
        source->Play();
        Frame();
        const std::vector<float> out = RenderBlocks(1);
        EXPECT_EQ(std::fabs(out[200]) > 0.1f, c.heard);
        EXPECT_EQ(log.Count(std::string("Cannot create FMOD::Sound instance for resource ") + c.stored) > 0,
                  !c.heard);
        source->Stop(true);
        Frame();
    }
    persistent->SetDataFolder(dataFolder);
    if (ownManager)
        CleanupPersistentManager();
}

// One-shots come back from a restart too: one still sounding plays on from where it was at its volume
// scale, one that had ended stays silent, and a source's main channel is not started by its one-shots.
TEST_F(AudioSourceTest, AKitRestartPlaysTheOneShotsThatWereSoundingOnFromWhereTheyWere)
{
    const int frames = m_Rate * 4;
    std::vector<float> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        samples[size_t(i) * 2] = samples[size_t(i) * 2 + 1] = float(i) / float(frames);
    m_Clips.push_back(audio_test::MakeSamplesClip((m_Dir / "ramp.resource").string(), samples, 2, m_Rate));
    AudioClip* ramp = m_Clips.back();
    AudioClip* blip = MakeClip(int(Block()), 0.125f);
    AudioSource* source = MakeSource(MakeClip(frames, 0.25f));
    source->PlayOneShot(ramp, 0.5f);
    source->PlayOneShot(blip, 1.0f);
    Frame();
    RenderBlocks(8);
    Frame();
    const std::vector<float> before = RenderBlocks(2);
    // The ramp at half volume: the last frame heard tells its place.
    const float lastHeard = before[before.size() - 2] / 0.5f * float(frames);
    ASSERT_GT(lastHeard, float(8 * Block()));

    m_Manager->ReloadFMOD();
    ASSERT_NE(Kit(), nullptr);
    Frame();
    const std::vector<float> out = RenderBlocks(2);
    const size_t at = Block();
    EXPECT_GT(out[at * 2], 0.0f) << "the one-shot is silent after the restart";
    EXPECT_EQ(out[at * 2], out[at * 2 + 1]);
    // Only the ramp sounds (the ended blip would add 0.125, the never played main clip 0.25), at half volume,
    // from where the old kit left it.
    EXPECT_NEAR(out[at * 2] / 0.5f * float(frames), lastHeard + 1.0f + float(at), 0.005f * float(m_Rate));
    EXPECT_NEAR(out[at * 2 + 2] - out[at * 2], 0.5f / float(frames), 1e-5f) << "the half-volume slope";
}

// A restart of the kit (a device or settings change) brings back what was sounding: a playing source plays
// on from where it was, one its script paused stays paused at its place, a stopped one stays silent.
TEST_F(AudioSourceTest, AKitRestartPlaysTheSourcesThatWerePlayingOnFromWhereTheyWere)
{
    // A stereo ramp: frame i sounds i / frames on both sides, so a sample read tells the position heard.
    const int frames = m_Rate * 4;
    std::vector<float> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        samples[size_t(i) * 2] = samples[size_t(i) * 2 + 1] = float(i) / float(frames);
    m_Clips.push_back(audio_test::MakeSamplesClip((m_Dir / "ramp.resource").string(), samples, 2, m_Rate));
    AudioSource* playing = MakeSource(m_Clips.back());
    AudioSource* paused = MakeSource(MakeClip(frames, 0.25f));
    AudioSource* stopped = MakeSource(MakeClip(frames, 0.125f));
    for (AudioSource* source : {playing, paused, stopped})
        source->Play();
    Frame();
    RenderBlocks(8);
    paused->Pause();
    stopped->Stop(true);
    Frame();
    RenderBlocks(2);
    const float before = playing->GetTime();
    const float pausedAt = paused->GetTime();
    ASSERT_GT(before, 0.0f);

    m_Manager->ReloadFMOD();
    ASSERT_NE(Kit(), nullptr);
    EXPECT_TRUE(playing->IsPlaying());
    EXPECT_FALSE(paused->IsPlaying());
    EXPECT_FALSE(stopped->IsPlaying());
    Frame();
    const std::vector<float> out = RenderBlocks(2);
    // Only the ramp sounds, from where the old kit left it (the position is read in whole milliseconds).
    const size_t at = Block();
    const float heard = out[at * 2] * float(frames) / float(m_Rate);
    EXPECT_GT(heard, 0.0f) << "the playing source is silent after the restart";
    EXPECT_EQ(out[at * 2], out[at * 2 + 1]);
    EXPECT_NEAR(heard, before + float(at) / float(m_Rate), 0.005f);

    // The paused source goes on from its place when played again; the stopped one stays where Stop left it.
    paused->Play();
    Frame();
    const std::vector<float> resumed = RenderBlocks(2);
    EXPECT_NEAR(resumed[at * 2] - out[at * 2], 0.25f + float(2 * Block()) / float(frames), 1e-3f);
    EXPECT_NEAR(paused->GetTime(), pausedAt + float(2 * Block()) / float(m_Rate), 0.005f);
}
