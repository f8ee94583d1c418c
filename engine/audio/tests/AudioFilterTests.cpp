// The built-in effect filters on game objects, with the kit on its capture output as the player sets it
// up: their ranges, the numbered parameters their kit effects receive, the bypass that follows the
// enabled state, reverb presets, the low-pass cutoff and its distance curve, and sources playing through
// them. Every check on sound reads the captured samples.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFilters.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/tests/AudioCaptureTestSupport.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/WavWriter.h"

TORVO_ENGINE_TEST_STARTUP()
{
    // The sources' game objects carry transforms.
    return audio_test::CaptureOutputStartup(true);
}

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

float Parameter(FMOD::DSP* dsp, int index)
{
    float value = kNaN;
    EXPECT_EQ(dsp->getParameter(index, &value, nullptr, 0), FMOD_OK) << "parameter " << index;
    return value;
}

bool Bypassed(FMOD::DSP* dsp)
{
    bool bypass = false;
    EXPECT_EQ(dsp->getBypass(&bypass), FMOD_OK);
    return bypass;
}

bool Active(FMOD::DSP* dsp)
{
    bool active = false;
    EXPECT_EQ(dsp->getActive(&active), FMOD_OK);
    return active;
}

// The value a fresh filter keeps of `field` set to `value` after its consistency check.
template <class Filter, auto Field> float Checked(float value)
{
    Filter* filter = CreateObjectOfClass<Filter>();
    filter->*Field = value;
    filter->CheckConsistency();
    const float result = filter->*Field;
    Object::DeleteInstance(filter);
    return result;
}

double Rms(const std::vector<float>& samples, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(samples.size() - from));
}

class AudioFilterTest : public audio_test::GameObjectCaptureTest
{
protected:
    std::vector<float> Render(unsigned frames) { return audio_test::CaptureFrames(Kit(), frames); }

    GameObject* MakeObject(std::initializer_list<const char*> components)
    {
        std::vector<const char*> classes{"Transform"};
        classes.insert(classes.end(), components);
        classes.push_back(nullptr);
        m_Objects.push_back(CreateGameObject("filtered", classes.data()));
        return m_Objects.back();
    }

    // A stereo clip at the kit's rate of a cosine of `hz` at `level`.
    AudioClip* MakeToneClip(int frames, float level, double hz)
    {
        std::vector<float> samples(size_t(frames) * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = level * float(std::cos(2.0 * M_PI * hz * double(i / 2) / m_Rate));
        return MakeClip(samples);
    }

    // Starts `clip` looping on the source at `priority`.
    static AudioSource* PlayLooping(AudioSource* source, AudioClip* clip, int32_t priority)
    {
        source->SetPriority(priority);
        source->SetLoop(true);
        source->SetAudioClip(clip);
        source->Play();
        return source;
    }
    // Starts the played channels and mixes a while; the kit reports the voices that changed real or
    // virtual in the update after that.
    void RankVoices()
    {
        Frame();
        Render(2048);
        Frame();
    }

    // A decoded stereo clip at the kit's rate of the interleaved `samples`.
    AudioClip* MakeClip(const std::vector<float>& samples)
    {
        const std::string path = (m_Dir / ("clip" + std::to_string(m_Clips.size()) + ".resource")).string();
        m_Clips.push_back(audio_test::MakeSamplesClip(path, samples, 2, m_Rate));
        return m_Clips.back();
    }

    // A stereo clip of 1 s: one frame at 0.5, then silence.
    AudioClip* MakeImpulseClip()
    {
        std::vector<float> samples(size_t(m_Rate) * 2, 0.0f);
        samples[0] = samples[1] = 0.5f;
        return MakeClip(samples);
    }

    // Stops the source on `go`, the last object made, and destroys it.
    void StopAndDestroyLast(GameObject* go)
    {
        go->QueryComponent<AudioSource>()->Stop(true);
        DestroyObject(go);
        m_Objects.pop_back();
    }

    // The source on `go`, reset (2D).
    static AudioSource* ResetSource(GameObject* go)
    {
        AudioSource* source = go->QueryComponent<AudioSource>();
        source->Reset();
        return source;
    }

    // The source on `go` playing `clip` from the next frame on.
    AudioSource* PlayOn(GameObject* go, AudioClip* clip)
    {
        AudioSource* source = go->QueryComponent<AudioSource>();
        source->SetAudioClip(clip);
        source->Play();
        Frame();
        return source;
    }
};
} // namespace

// Each value is clamped to its range on the consistency check; a NaN passes unchanged. The echo delay's
// range test is on the signed value, so a stored 2^31 or more becomes the minimum.
TEST_F(AudioFilterTest, TheConsistencyCheckClampsEveryValueToItsRange)
{
    struct Case
    {
        const char* name;
        float (*checked)(float);
        float value;
        float expected;
    } cases[] = {
        {"chorus dry mix", &Checked<AudioChorusFilter, &AudioChorusFilter::m_DryMix>, 1.5f, 1.0f},
        {"chorus wet mix 3", &Checked<AudioChorusFilter, &AudioChorusFilter::m_WetMix3>, -1.0f, 0.0f},
        {"chorus delay", &Checked<AudioChorusFilter, &AudioChorusFilter::m_Delay>, 0.0f, 0.1f},
        {"chorus rate", &Checked<AudioChorusFilter, &AudioChorusFilter::m_Rate>, 25.0f, 20.0f},
        {"chorus depth NaN", &Checked<AudioChorusFilter, &AudioChorusFilter::m_Depth>, kNaN, kNaN},
        {"distortion", &Checked<AudioDistortionFilter, &AudioDistortionFilter::m_DistortionLevel>, 2.0f, 1.0f},
        {"echo decay", &Checked<AudioEchoFilter, &AudioEchoFilter::m_DecayRatio>, -0.5f, 0.0f},
        {"echo wet mix", &Checked<AudioEchoFilter, &AudioEchoFilter::m_WetMix>, 0.25f, 0.25f},
        {"high-pass cutoff", &Checked<AudioHighPassFilter, &AudioHighPassFilter::m_CutoffFrequency>, 5.0f, 10.0f},
        {"high-pass Q", &Checked<AudioHighPassFilter, &AudioHighPassFilter::m_HighpassResonanceQ>, 11.0f, 10.0f},
        {"low-pass Q", &Checked<AudioLowPassFilter, &AudioLowPassFilter::m_LowpassResonanceQ>, 0.5f, 1.0f},
        {"reverb room", &Checked<AudioReverbFilter, &AudioReverbFilter::m_Room>, 100.0f, 0.0f},
        {"reverb decay time", &Checked<AudioReverbFilter, &AudioReverbFilter::m_DecayTime>, 0.0f, 0.1f},
        {"reverb reflections", &Checked<AudioReverbFilter, &AudioReverbFilter::m_ReflectionsLevel>, 1500.0f,
         1000.0f},
        {"reverb reflections delay", &Checked<AudioReverbFilter, &AudioReverbFilter::m_ReflectionsDelay>, 7.0f,
         7.0f},
        {"reverb level", &Checked<AudioReverbFilter, &AudioReverbFilter::m_ReverbLevel>, 2500.0f, 2000.0f},
        {"reverb delay", &Checked<AudioReverbFilter, &AudioReverbFilter::m_ReverbDelay>, 0.5f, 0.1f},
        {"reverb HF reference", &Checked<AudioReverbFilter, &AudioReverbFilter::m_HFReference>, 10.0f, 20.0f},
        {"reverb LF reference", &Checked<AudioReverbFilter, &AudioReverbFilter::m_LFReference>, 20000.0f,
         10000.0f},
        {"reverb room rolloff default", &Checked<AudioReverbFilter, &AudioReverbFilter::m_RoomRolloff>, 10.0f,
         10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float result = c.checked(c.value);
        if (std::isnan(c.expected))
        {
            EXPECT_TRUE(std::isnan(result));
        }
        else
        {
            EXPECT_EQ(result, c.expected);
        }
    }

    struct DelayCase
    {
        uint32_t stored;
        uint32_t expected;
    } delays[] = {{4, 10}, {700, 700}, {6000, 5000}, {0x80000000u, 10}, {0xFFFFFFFFu, 10}};
    for (const DelayCase& c : delays)
    {
        AudioEchoFilter* echo = CreateObjectOfClass<AudioEchoFilter>();
        echo->m_Delay = c.stored;
        echo->CheckConsistency();
        EXPECT_EQ(echo->m_Delay, c.expected) << "stored " << c.stored;
        Object::DeleteInstance(echo);
    }
    EXPECT_EQ(AudioEchoFilter::DelayFromScript(12.9f), 12u);
    EXPECT_EQ(AudioEchoFilter::DelayFromScript(-5.0f), 0u);
    EXPECT_EQ(AudioEchoFilter::DelayFromScript(kNaN), 0u);
    EXPECT_EQ(AudioEchoFilter::DelayFromScript(1e12f), 0xFFFFFFFFu);
}

// An enabled filter on an active object has its kit effect at once, not bypassed, with the filter's
// values as its numbered parameters (the parameters no filter sets keep the kit's defaults).
TEST_F(AudioFilterTest, AnEnabledFilterHandsItsValuesToItsKitEffect)
{
    struct Case
    {
        const char* component;
        std::vector<std::pair<int, float>> parameters;
    } cases[] = {
        {"AudioChorusFilter", {{0, 0.5f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {4, 40.0f}, {5, 0.8f}, {6, 0.03f}}},
        {"AudioDistortionFilter", {{0, 0.5f}}},
        {"AudioEchoFilter", {{0, 500.0f}, {1, 0.5f}, {2, 0.0f}, {3, 1.0f}, {4, 1.0f}}},
        {"AudioHighPassFilter", {{0, 5000.0f}, {1, 1.0f}}},
        {"AudioLowPassFilter", {{1, 1.0f}}},
        {"AudioReverbFilter",
         {{0, 0.0f},
          {1, 0.0f},
          {2, 0.0f},
          {3, 1.0f},
          {4, 0.5f},
          {5, -10000.0f},
          {6, 0.0f},
          {7, 0.0f},
          {8, 0.04f},
          {9, 100.0f},
          {10, 100.0f},
          {11, 5000.0f},
          {12, 0.0f},
          {13, 250.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.component);
        GameObject* go = MakeObject({"AudioSource", c.component});
        auto* filter = go->QueryComponent<AudioFilter>();
        FMOD::DSP* dsp = filter->GetDSP();
        ASSERT_NE(dsp, nullptr);
        EXPECT_FALSE(Bypassed(dsp));
        for (const auto& [index, value] : c.parameters)
            EXPECT_FLOAT_EQ(Parameter(dsp, index), value) << "parameter " << index;
    }
    // The chorus's feedback tap is the kit's own.
    auto* chorus = m_Objects[0]->QueryComponent<AudioFilter>();
    EXPECT_EQ(Parameter(chorus->GetDSP(), 7), 0.0f);
}

// The bypass is the negation of enabled-and-active: a DSP made while the filter is disabled is bypassed;
// enabling clears the bypass and pushes the current values; disabling sets it again, and the DSP stays.
// A DSP made again after its source let it go has the filter's values. While audio is disabled no DSP is
// made.
TEST_F(AudioFilterTest, TheBypassFollowsTheEnabledStateAndDisabledAudioMakesNoEffect)
{
    GameObject* go = MakeObject({"AudioSource", "AudioHighPassFilter"});
    auto* filter = go->QueryComponent<AudioHighPassFilter>();
    filter->SetEnabled(false);
    filter->ReleaseDSP();
    FMOD::DSP* dsp = filter->GetOrCreateDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_TRUE(Bypassed(dsp));
    filter->m_CutoffFrequency = 1234.0f;
    filter->SetEnabled(true);
    EXPECT_FALSE(Bypassed(dsp));
    EXPECT_EQ(Parameter(dsp, 0), 1234.0f);
    filter->SetEnabled(false);
    EXPECT_EQ(filter->GetDSP(), dsp);
    EXPECT_TRUE(Bypassed(dsp));
    // Deactivating the object releases its source's filter effects; the one made again carries the values
    // and is still bypassed.
    go->SetActive(false);
    EXPECT_EQ(filter->GetDSP(), nullptr);
    go->SetActive(true);
    dsp = filter->GetOrCreateDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_TRUE(Bypassed(dsp)) << "still disabled";
    EXPECT_EQ(Parameter(dsp, 0), 1234.0f);

    filter->ReleaseDSP();
    m_Manager->m_DisableAudio = true;
    filter->SetEnabled(true);
    EXPECT_EQ(filter->GetDSP(), nullptr);
    EXPECT_EQ(filter->GetOrCreateDSP(), nullptr);
    m_Manager->m_DisableAudio = false;
}

// A preset other than user rewrites its twelve fields on every update, so a script's room level is undone
// at once while the dry level sticks; the user preset keeps the last values, and so does any number above.
TEST_F(AudioFilterTest, AReverbPresetRewritesItsFieldsOnEveryUpdate)
{
    GameObject* go = MakeObject({"AudioListener", "AudioReverbFilter"});
    auto* reverb = go->QueryComponent<AudioReverbFilter>();
    FMOD::DSP* dsp = reverb->GetDSP();
    ASSERT_NE(dsp, nullptr);
    reverb->SetReverbPreset(1);
    EXPECT_EQ(reverb->m_Room, -1000.0f);
    EXPECT_EQ(reverb->m_RoomHF, -100.0f);
    EXPECT_FLOAT_EQ(reverb->m_DecayTime, 1.49f);
    EXPECT_EQ(reverb->m_ReflectionsLevel, -2602.0f);
    EXPECT_EQ(Parameter(dsp, 1), -1000.0f);
    reverb->m_Room = -5000.0f;
    reverb->m_DryLevel = -300.0f;
    reverb->UpdateParameters();
    EXPECT_EQ(reverb->m_Room, -1000.0f);
    EXPECT_EQ(Parameter(dsp, 1), -1000.0f);
    EXPECT_EQ(reverb->m_DryLevel, -300.0f);
    EXPECT_EQ(Parameter(dsp, 0), -300.0f);

    reverb->SetReverbPreset(AudioReverbFilter::kUserPreset);
    EXPECT_EQ(reverb->m_Room, -1000.0f) << "the last preset's values stay";
    for (const int32_t user : {AudioReverbFilter::kUserPreset, 28, 100})
    {
        reverb->SetReverbPreset(user);
        reverb->m_Room = -5000.0f;
        reverb->UpdateParameters();
        EXPECT_EQ(reverb->m_Room, -5000.0f) << "preset " << user;
        EXPECT_EQ(Parameter(dsp, 1), -5000.0f) << "preset " << user;
    }
    reverb->SetReverbPreset(26);
    EXPECT_FLOAT_EQ(reverb->m_DecayTime, 7.56f);
    EXPECT_EQ(reverb->m_ReverbLevel, 774.0f);
    EXPECT_EQ(reverb->m_Diffusion, 100.0f);
    EXPECT_EQ(reverb->m_RoomRolloff, 10.0f) << "never a preset's";
}

// The low-pass cutoff is stored as a normalised level: v x 21990 + 10 Hz.
TEST_F(AudioFilterTest, TheLowPassCutoffIsANormalisedLevel)
{
    AudioLowPassFilter* filter = CreateObjectOfClass<AudioLowPassFilter>();
    EXPECT_EQ(filter->lowpassLevelCustomCurve.GetKeyCount(), 0) << "constructed empty";
    filter->CheckConsistency();
    ASSERT_EQ(filter->lowpassLevelCustomCurve.GetKeyCount(), 1);
    EXPECT_NEAR(filter->GetCutoffFrequency(), 5007.7f, 0.1f);
    struct Case
    {
        float hz;
        float level;
        float readBack;
    } cases[] = {{22000.0f, 1.0f, 22000.0f}, {5.0f, 0.0f, 10.0f}, {10.0f + 21990.0f * 0.5f, 0.5f, 11005.0f},
                 {1e9f, 1.0f, 22000.0f}};
    for (const Case& c : cases)
    {
        filter->SetCutoffFrequency(c.hz);
        ASSERT_EQ(filter->lowpassLevelCustomCurve.GetKeyCount(), 1) << c.hz;
        EXPECT_FLOAT_EQ(filter->lowpassLevelCustomCurve.GetKey(0).value, c.level) << c.hz;
        EXPECT_FLOAT_EQ(filter->GetCutoffFrequency(), c.readBack) << c.hz;
    }
    // A NaN key is dropped; the filter then reads as its default level.
    filter->SetCutoffFrequency(kNaN);
    EXPECT_EQ(filter->lowpassLevelCustomCurve.GetKeyCount(), 0);
    EXPECT_NEAR(filter->GetCutoffFrequency(), 5007.7f, 0.1f);
    // A curve of nothing but damaged keys gets the default key on its consistency check.
    filter->lowpassLevelCustomCurve.AddKey(Keyframe(0.0f, kNaN, 0.0f, 0.0f));
    filter->lowpassLevelCustomCurve.AddKey(Keyframe(std::numeric_limits<float>::infinity(), 0.5f, 0.0f, 0.0f));
    filter->CheckConsistency();
    ASSERT_EQ(filter->lowpassLevelCustomCurve.GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(filter->lowpassLevelCustomCurve.GetKey(0).value, AudioLowPassFilter::kDefaultLevel);
    EXPECT_EQ(AudioLowPassFilter::LevelToCutoff(-0.5f), 10.0f);
    EXPECT_EQ(AudioLowPassFilter::LevelToCutoff(1.5f), 22000.0f);
    Object::DeleteInstance(filter);
}

// A source plays through the filters of its game object: a low cutoff all but silences a signal at half
// the rate; with BypassEffects, or with the filter disabled, it sounds in full.
TEST_F(AudioFilterTest, ASourcePlaysThroughItsLowPassUnlessEffectsAreBypassed)
{
    // All of its energy sits at half the rate, where a low cutoff leaves almost nothing.
    AudioClip* clip = MakeToneClip(m_Rate, 0.5f, m_Rate / 2.0);
    struct Case
    {
        const char* name;
        bool bypassEffects;
        bool filterEnabled;
        bool filtered;
    } cases[] = {
        {"filtered", false, true, true},
        {"bypassing effects", true, true, false},
        {"filter disabled", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = MakeObject({"AudioSource", "AudioLowPassFilter"});
        auto* filter = go->QueryComponent<AudioLowPassFilter>();
        filter->SetCutoffFrequency(100.0f);
        filter->SetEnabled(c.filterEnabled);
        AudioSource* source = ResetSource(go);
        source->BypassEffects = c.bypassEffects;
        PlayOn(go, clip);
        EXPECT_NEAR(Parameter(filter->GetDSP(), 0), 100.0f, 0.01f)
            << "the cutoff reaches the effect at the distance update";
        const double rms = Rms(Render(4096), 2048);
        if (c.filtered)
        {
            EXPECT_LT(rms, 0.01);
        }
        else
        {
            EXPECT_GT(rms, 0.2);
        }
        StopAndDestroyLast(go);
    }
}

// An echo of 100 ms with decay 0.5 repeats an impulse every 0.1 s of the output at half the level of the
// pulse before, within 1 dB, and nothing between the pulses.
TEST_F(AudioFilterTest, AnEchoFilterRepeatsAnImpulseWithItsDecay)
{
    AudioClip* clip = MakeImpulseClip();
    GameObject* go = MakeObject({"AudioSource", "AudioEchoFilter"});
    auto* echo = go->QueryComponent<AudioEchoFilter>();
    echo->m_Delay = 100;
    echo->m_DecayRatio = 0.5f;
    echo->m_DryMix = 1.0f;
    echo->m_WetMix = 1.0f;
    echo->UpdateParameters();
    AudioSource* source = ResetSource(go);
    PlayOn(go, clip);
    const std::size_t delay = std::size_t(m_Rate) / 10;
    const std::vector<float> out = Render(unsigned(5 * delay + 1024));
    std::size_t first = 0;
    while (first < out.size() / 2 && out[2 * first] == 0.0f)
        ++first;
    ASSERT_LT(first + 4 * delay, out.size() / 2) << "the impulse is heard in time";
    const float pulse = out[2 * first];
    for (int k = 1; k < 5; ++k)
    {
        const float got = out[2 * (first + std::size_t(k) * delay)];
        EXPECT_NEAR(20.0 * std::log10(std::fabs(got / pulse) / std::pow(0.5, k)), 0.0, 1.0) << "pulse " << k;
        double between = 0.0;
        for (std::size_t i = first + std::size_t(k - 1) * delay + 1; i < first + std::size_t(k) * delay; ++i)
            between += std::fabs(out[2 * i]);
        EXPECT_LT(between, 1e-6 * std::fabs(pulse)) << "before pulse " << k;
    }
    source->Stop(true);
}

// Mean power of `out` (the left side of stereo frames) at the frequencies from `from` to `to` in
// steps of `step` Hz, under a Hann window.
double BandPower(const std::vector<float>& out, double rate, double from, double to, double step)
{
    const std::size_t n = out.size() / 2;
    double sum = 0.0;
    int bins = 0;
    for (double hz = from; hz <= to; hz += step, ++bins)
    {
        const double w = 2.0 * M_PI * hz / rate;
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const double x = out[2 * i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n)));
            re += x * std::cos(w * double(i));
            im -= x * std::sin(w * double(i));
        }
        sum += re * re + im * im;
    }
    return sum / bins;
}

// Low-pass and high-pass filters at 1 kHz on seeded noise: 4-8 kHz is more than 20 dB below the band
// under 500 Hz after the low-pass, and the band under 250 Hz as far below 4-8 kHz after the high-pass.
TEST_F(AudioFilterTest, LowAndHighPassAtOneKilohertzOnNoise)
{
    std::vector<float> samples(size_t(m_Rate) * 2);
    uint32_t seed = 12345;
    for (size_t i = 0; i < samples.size(); i += 2)
    {
        seed = seed * 1664525u + 1013904223u;
        samples[i] = samples[i + 1] = 0.4f * (float(seed >> 8) / float(1u << 24) - 0.5f);
    }
    AudioClip* clip = MakeClip(samples);
    for (bool low : {true, false})
    {
        SCOPED_TRACE(low ? "low-pass" : "high-pass");
        GameObject* go = MakeObject({"AudioSource", low ? "AudioLowPassFilter" : "AudioHighPassFilter"});
        if (low)
            go->QueryComponent<AudioLowPassFilter>()->SetCutoffFrequency(1000.0f);
        else
        {
            auto* filter = go->QueryComponent<AudioHighPassFilter>();
            filter->m_CutoffFrequency = 1000.0f;
            filter->UpdateParameters();
        }
        ResetSource(go);
        PlayOn(go, clip);
        Render(4096); // past the filter's settling
        const std::vector<float> out = Render(16384);
        // The high-pass mirrors the low-pass about the cutoff: its stop band lies below 250 Hz.
        const double under = BandPower(out, m_Rate, 50.0, low ? 500.0 : 250.0, 25.0);
        const double high = BandPower(out, m_Rate, 4000.0, 8000.0, 50.0);
        const double db = 10.0 * std::log10(low ? high / under : under / high);
        EXPECT_LT(db, -20.0);
        StopAndDestroyLast(go);
    }
}

// Distortion at level 0 passes a 1 kHz sine through to -60 dB; at 0.8 its third harmonic rises more
// than 20 dB.
TEST_F(AudioFilterTest, DistortionPassesAtZeroAndAddsHarmonics)
{
    AudioClip* clip = MakeToneClip(m_Rate, 0.5f, 1000.0);
    GameObject* plain = MakeObject({"AudioSource"});
    PlayOn(plain, clip);
    Render(1024);
    const std::vector<float> dry = Render(8192);
    ResetSource(plain)->Stop(true);
    const double dryThird = BandPower(dry, m_Rate, 3000.0, 3000.0, 1.0);
    for (float level : {0.0f, 0.8f})
    {
        SCOPED_TRACE(level);
        GameObject* go = MakeObject({"AudioSource", "AudioDistortionFilter"});
        auto* filter = go->QueryComponent<AudioDistortionFilter>();
        filter->m_DistortionLevel = level;
        filter->UpdateParameters();
        ResetSource(go);
        PlayOn(go, clip);
        Render(1024);
        const std::vector<float> out = Render(8192);
        if (level == 0.0f)
        {
            double error = 0.0, power = 0.0;
            for (std::size_t i = 0; i < out.size(); ++i)
            {
                error += double(out[i] - dry[i]) * double(out[i] - dry[i]);
                power += double(dry[i]) * double(dry[i]);
            }
            EXPECT_LT(10.0 * std::log10(error / power + 1e-30), -60.0);
        }
        else
        {
            EXPECT_GT(10.0 * std::log10(BandPower(out, m_Rate, 3000.0, 3000.0, 1.0) / dryThird), 20.0);
        }
        StopAndDestroyLast(go);
    }
}

// A chorus without rate, depth or dry signal gives a copy of the sound delayed by its 40 ms.
TEST_F(AudioFilterTest, AChorusWithoutModulationOrDryIsADelayedCopy)
{
    AudioClip* clip = MakeImpulseClip();
    auto firstHeard = [](const std::vector<float>& out)
    {
        std::size_t i = 0;
        while (i < out.size() / 2 && std::fabs(out[2 * i]) < 1e-6f)
            ++i;
        return i;
    };
    GameObject* plain = MakeObject({"AudioSource"});
    PlayOn(plain, clip);
    const std::size_t dryAt = firstHeard(Render(4096));
    ResetSource(plain)->Stop(true);
    GameObject* go = MakeObject({"AudioSource", "AudioChorusFilter"});
    auto* chorus = go->QueryComponent<AudioChorusFilter>();
    chorus->m_DryMix = 0.0f;
    chorus->m_Rate = 0.0f;
    chorus->m_Depth = 0.0f;
    chorus->UpdateParameters();
    AudioSource* source = ResetSource(go);
    PlayOn(go, clip);
    const std::size_t wetAt = firstHeard(Render(4096));
    ASSERT_LT(dryAt, 4096u);
    EXPECT_EQ(wetAt, dryAt + std::size_t(m_Rate) * 40 / 1000);
    source->Stop(true);
}

// With a rate, the chorus's moving taps put sidebands beside a tone at the tone plus and minus the rate:
// 1 kHz through a 20 Hz chorus has energy at 980 and 1020 Hz that the still chorus (rate 0) has not.
TEST_F(AudioFilterTest, AChorusWithARateShowsSidebands)
{
    AudioClip* clip = MakeToneClip(m_Rate * 2, 0.5f, 1000.0);
    double side[2] = {}, centre[2] = {};
    for (int moving = 0; moving < 2; ++moving)
    {
        SCOPED_TRACE(moving ? "20 Hz" : "still");
        GameObject* go = MakeObject({"AudioSource", "AudioChorusFilter"});
        auto* chorus = go->QueryComponent<AudioChorusFilter>();
        chorus->m_DryMix = 0.0f;
        chorus->m_Rate = moving ? 20.0f : 0.0f;
        chorus->m_Depth = 0.2f;
        chorus->UpdateParameters();
        ResetSource(go);
        PlayOn(go, clip);
        Render(4096); // past the taps' delay
        const std::vector<float> out = Render(32768);
        side[moving] = BandPower(out, m_Rate, 980.0, 980.0, 1.0) + BandPower(out, m_Rate, 1020.0, 1020.0, 1.0);
        centre[moving] = BandPower(out, m_Rate, 1000.0, 1000.0, 1.0);
        StopAndDestroyLast(go);
    }
    EXPECT_GT(10.0 * std::log10(side[1] / centre[1]), -20.0) << "the sidebands are heard";
    EXPECT_GT(10.0 * std::log10(side[1] / side[0]), 30.0) << "the still chorus has none";
}

// RT60 of the left side of `out` by Schroeder's backward integration: the -5 to -35 dB span of the decay
// curve, doubled.
double Rt60(const std::vector<float>& out, double rate)
{
    const std::size_t n = out.size() / 2;
    std::vector<double> edc(n + 1, 0.0);
    for (std::size_t i = n; i-- > 0;)
        edc[i] = edc[i + 1] + double(out[2 * i]) * double(out[2 * i]);
    std::size_t t5 = 0, t35 = 0;
    for (std::size_t i = 0; i < n && edc[0] > 0.0; ++i)
    {
        const double level = 10.0 * std::log10(edc[i] / edc[0]);
        if (!t5 && level <= -5.0)
            t5 = i;
        if (level <= -35.0)
        {
            t35 = i;
            break;
        }
    }
    return t5 && t35 ? 2.0 * double(t35 - t5) / rate : 0.0;
}

// Reverb presets through the filter: "off" gives the dry sound alone, sample for sample as without the
// filter; with the dry level down, the Room and Hangar presets ring on for their decay times (within
// 30 %), the hangar's far longer than the room's.
TEST_F(AudioFilterTest, ReverbPresetsOffIsDryAndRoomAndHangarDecayForTheirTimes)
{
    // Whole blocks are rendered, so that each play starts at a block's start.
    constexpr unsigned kFrames = 48 * 1024;
    AudioClip* tone = MakeToneClip(m_Rate / 2, 0.5f, 440.0);
    GameObject* plain = MakeObject({"AudioSource"});
    PlayOn(plain, tone);
    const std::vector<float> dry = Render(kFrames);
    StopAndDestroyLast(plain);
    {
        GameObject* go = MakeObject({"AudioSource", "AudioReverbFilter"});
        go->QueryComponent<AudioReverbFilter>()->SetReverbPreset(0);
        ResetSource(go);
        PlayOn(go, tone);
        const std::vector<float> off = Render(kFrames);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < off.size(); ++i)
            differ += std::fabs(off[i] - dry[i]) > 1e-6f ? 1 : 0;
        EXPECT_EQ(differ, 0u) << "off is dry";
        StopAndDestroyLast(go);
    }
    const struct
    {
        int32_t preset;
        float decay;
        const char* name;
    } cases[] = {{3, 0.4f, "room"}, {11, 10.05f, "hangar"}};
    double measured[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(cases[k].name);
        // An impulse, then silence for as long as the tail lasts.
        std::vector<float> samples(std::size_t(double(m_Rate) * (cases[k].decay * 1.5 + 0.5)) * 2, 0.0f);
        samples[0] = samples[1] = 0.5f;
        AudioClip* impulse = MakeClip(samples);
        GameObject* go = MakeObject({"AudioSource", "AudioReverbFilter"});
        auto* reverb = go->QueryComponent<AudioReverbFilter>();
        reverb->m_DryLevel = -10000.0f; // the reverberated sound alone
        reverb->SetReverbPreset(cases[k].preset);
        EXPECT_FLOAT_EQ(reverb->m_DecayTime, cases[k].decay);
        ResetSource(go);
        PlayOn(go, impulse);
        measured[k] = Rt60(Render(unsigned(samples.size() / 2 + 1023) / 1024 * 1024), m_Rate);
        EXPECT_NEAR(measured[k], cases[k].decay, 0.3 * cases[k].decay);
        StopAndDestroyLast(go);
    }
    EXPECT_GT(measured[1], 5.0 * measured[0]);
}

// The distance curve moves the cutoff: the source hands its low-pass the curve's value at its distance to
// the listener over MaxDistance, so the far source sounds duller than the near one. The sources are 2D,
// so no rolloff lowers them: a 6 kHz tone under a cutoff of 4.4 kHz keeps about 0.6 of its level, under
// 1.1 kHz a few hundredths.
TEST_F(AudioFilterTest, TheDistanceCurveMovesTheLowPassCutoff)
{
    MakeObject({"AudioListener"});
    AudioClip* clip = MakeToneClip(m_Rate, 0.5f, 6000.0);
    struct Case
    {
        float distance;
        float cutoff;
    } cases[] = {{0.0f, 22000.0f}, {8.0f, 10.0f + 21990.0f * 0.2f}, {9.5f, 10.0f + 21990.0f * 0.05f}};
    std::vector<double> levels;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        GameObject* go = MakeObject({"AudioSource", "AudioLowPassFilter"});
        go->GetTransform()->SetPosition(Vector3f(c.distance, 0.0f, 0.0f));
        auto* filter = go->QueryComponent<AudioLowPassFilter>();
        filter->lowpassLevelCustomCurve.GetKeys().clear();
        filter->lowpassLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f, -1.0f, -1.0f));
        filter->lowpassLevelCustomCurve.AddKey(Keyframe(1.0f, 0.0f, -1.0f, -1.0f));
        filter->lowpassLevelCustomCurve.InvalidateCache();
        AudioSource* source = ResetSource(go);
        source->SetMaxDistance(10.0f);
        PlayOn(go, clip);
        EXPECT_NEAR(Parameter(filter->GetDSP(), 0), c.cutoff, 1.0f);
        EXPECT_EQ(filter->lowpassLevelCustomCurve.GetKeyCount(), 2) << "the curve itself is unchanged";
        levels.push_back(Rms(Render(4096), 2048));
        StopAndDestroyLast(go);
    }
    EXPECT_GT(levels[0], 0.2);
    EXPECT_LT(levels[1], levels[0] * 0.7);
    EXPECT_LT(levels[2], levels[1] * 0.1);
}

// A listener hands the low-pass on its own object the filter's cutoff at each update.
TEST_F(AudioFilterTest, TheListenersLowPassGetsItsCutoffAtEachUpdate)
{
    GameObject* go = MakeObject({"AudioListener", "AudioLowPassFilter"});
    auto* filter = go->QueryComponent<AudioLowPassFilter>();
    filter->SetCutoffFrequency(2000.0f);
    Frame();
    EXPECT_NEAR(Parameter(filter->GetDSP(), 0), 2000.0f, 0.01f);
}

// A kit restart takes every filter's DSP with the old kit, on a listener's object and on a source's,
// played or not; the DSP made again carries the filter's values, not the kit's defaults.
TEST_F(AudioFilterTest, AKitRestartReleasesEveryFilterEffectAndTheNewOneKeepsTheValues)
{
    GameObject* lone = MakeObject({"AudioSource", "AudioHighPassFilter"});
    GameObject* playing = MakeObject({"AudioSource", "AudioEchoFilter"});
    auto* highPass = lone->QueryComponent<AudioHighPassFilter>();
    auto* echo = playing->QueryComponent<AudioEchoFilter>();
    highPass->m_CutoffFrequency = 1234.0f;
    highPass->UpdateParameters();
    echo->m_Delay = 250;
    echo->UpdateParameters();
    ASSERT_NE(highPass->GetDSP(), nullptr);
    m_Manager->ReloadFMOD();
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(highPass->GetDSP(), nullptr);
    EXPECT_EQ(echo->GetDSP(), nullptr);
    ResetSource(playing);
    PlayOn(playing, MakeToneClip(1000, 0.5f, 440.0));
    ASSERT_NE(echo->GetDSP(), nullptr);
    EXPECT_EQ(Parameter(echo->GetDSP(), 0), 250.0f);
    EXPECT_EQ(Parameter(highPass->GetOrCreateDSP(), 0), 1234.0f);
    EXPECT_FALSE(Bypassed(highPass->GetDSP()));
}

// With virtualize-effects on, a source whose channels are all virtual switches its built-in filters off,
// and on again when one is real; with BypassEffects they stay off.
TEST_F(AudioFilterTest, FiltersOfASourceWithOnlyVirtualChannelsAreSwitchedOff)
{
    m_Manager->m_VirtualizeEffects = true;
    GameObject* go = MakeObject({"AudioSource", "AudioDistortionFilter"});
    auto* filter = go->QueryComponent<AudioDistortionFilter>();
    ResetSource(go);
    AudioSource* source = PlayOn(go, MakeToneClip(m_Rate, 0.5f, 440.0));
    ASSERT_FALSE(source->AreAllChannelsVirtual());
    source->UpdateEffectsActiveState(false);
    EXPECT_TRUE(Active(filter->GetDSP()));
    source->BypassEffects = true;
    source->UpdateEffectsActiveState(true);
    EXPECT_FALSE(Active(filter->GetDSP()));
    source->BypassEffects = false;
    source->Stop(true);
    EXPECT_TRUE(source->AreAllChannelsVirtual()) << "no channel at all";
    source->UpdateEffectsActiveState(false);
    EXPECT_FALSE(Active(filter->GetDSP()));
    m_Manager->m_VirtualizeEffects = false;
    source->UpdateEffectsActiveState(false);
    EXPECT_FALSE(Active(filter->GetDSP())) << "without virtualize-effects only a forced update acts";
    source->UpdateEffectsActiveState(true);
    EXPECT_TRUE(Active(filter->GetDSP()));
}

// With virtualize-effects on and more sources than real voices, the kit's report that a channel turned
// virtual switches the least important source's filter off, and its report that the channel is real
// again (a voice came free) switches it back on; the others keep theirs on throughout.
TEST_F(AudioFilterTest, TheKitsVirtualVoiceReportsSwitchASourcesFiltersOffAndOn)
{
    m_Manager->m_RealVoiceCount = 2;
    m_Manager->m_VirtualizeEffects = true;
    m_Manager->AfterLoad(0);
    ASSERT_NE(Kit(), nullptr);
    AudioClip* clip = MakeToneClip(m_Rate, 0.25f, 440.0);
    std::vector<AudioSource*> sources;
    for (const int32_t priority : {0, 10, 200})
    {
        GameObject* go = MakeObject({"AudioSource", "AudioHighPassFilter"});
        sources.push_back(PlayLooping(ResetSource(go), clip, priority));
    }
    RankVoices();
    auto active = [](AudioSource* source)
    { return Active(source->GetGameObject().QueryComponent<AudioHighPassFilter>()->GetDSP()); };
    EXPECT_TRUE(active(sources[0]));
    EXPECT_TRUE(active(sources[1]));
    EXPECT_TRUE(sources[2]->AreAllChannelsVirtual());
    EXPECT_FALSE(active(sources[2])) << "only virtual channels";

    sources[0]->Stop(true);
    Render(2048);
    Frame();
    EXPECT_FALSE(sources[2]->AreAllChannelsVirtual());
    EXPECT_TRUE(active(sources[2])) << "real again";
    EXPECT_TRUE(active(sources[1]));
}

// Forty looping sources on the kit's 32 real voices: the eight of least priority (the highest numbers) go
// virtual, and the kit's virtual-voice callbacks (type 1) switch their effects off while the other 32 keep
// theirs on.
TEST_F(AudioFilterTest, FortySourcesOnThirtyTwoRealVoicesLeaveEightVirtual)
{
    m_Manager->m_VirtualizeEffects = true;
    m_Manager->AfterLoad(0);
    ASSERT_NE(Kit(), nullptr);
    ASSERT_EQ(m_Manager->m_RealVoiceCount, 32);
    AudioClip* clip = MakeToneClip(m_Rate, 0.02f, 440.0);
    std::vector<AudioSource*> sources;
    for (int32_t i = 0; i < 40; ++i)
    {
        GameObject* go = MakeObject({"AudioSource", "AudioLowPassFilter"});
        sources.push_back(PlayLooping(ResetSource(go), clip, i * 5));
    }
    RankVoices();
    int virtualSources = 0;
    for (int32_t i = 0; i < 40; ++i)
    {
        const bool isVirtual = sources[size_t(i)]->AreAllChannelsVirtual();
        virtualSources += isVirtual ? 1 : 0;
        EXPECT_EQ(isVirtual, i >= 32) << "priority " << i * 5;
        EXPECT_EQ(Active(sources[size_t(i)]->GetGameObject().QueryComponent<AudioLowPassFilter>()->GetDSP()),
                  !isVirtual)
            << "priority " << i * 5;
    }
    EXPECT_EQ(virtualSources, 8);
}

// A filter added at run time joins at once: to a playing source's chain, and to the listener's, through
// which every source plays. (The low-pass's zero at half the rate silences the tone there.)
TEST_F(AudioFilterTest, AFilterAddedAtRunTimeJoinsTheChainAtOnce)
{
    AudioClip* clip = MakeToneClip(m_Rate, 0.5f, m_Rate / 2.0);
    for (const bool onListener : {false, true})
    {
        SCOPED_TRACE(onListener ? "on the listener" : "on the source");
        GameObject* ears = MakeObject({"AudioListener"});
        GameObject* go = MakeObject({"AudioSource"});
        ResetSource(go)->SetLoop(true);
        PlayOn(go, clip);
        EXPECT_GT(Rms(Render(4096), 2048), 0.2) << "unfiltered";
        ASSERT_NE(AddComponentByName(onListener ? *ears : *go, "AudioLowPassFilter", nullptr), nullptr);
        Frame();
        EXPECT_LT(Rms(Render(4096), 2048), 0.01) << "filtered";
        go->QueryComponent<AudioSource>()->Stop(true);
        for (GameObject* made : {go, ears})
        {
            DestroyObject(made);
            m_Objects.pop_back();
        }
    }
}
// Filters run in reverse component order. A faint constant level through an echo (dry and wet in full,
// half decay) triples before a full distortion drives it towards 1; through the distortion first it is
// near 1 already and the echo triples that. With an echo and then a distortion on the object, the
// distortion runs first: the louder result.
TEST_F(AudioFilterTest, FiltersRunInReverseComponentOrder)
{
    AudioClip* clip = MakeToneClip(m_Rate, 0.001f, 0.0);
    double levels[2] = {};
    const char* orders[2][2] = {{"AudioEchoFilter", "AudioDistortionFilter"},
                                {"AudioDistortionFilter", "AudioEchoFilter"}};
    for (int o = 0; o < 2; ++o)
    {
        GameObject* go = MakeObject({"AudioSource", orders[o][0], orders[o][1]});
        auto* distortion = go->QueryComponent<AudioDistortionFilter>();
        distortion->m_DistortionLevel = 1.0f;
        distortion->UpdateParameters();
        auto* echo = go->QueryComponent<AudioEchoFilter>();
        echo->m_Delay = 10;
        echo->UpdateParameters();
        ResetSource(go)->SetLoop(true);
        PlayOn(go, clip);
        levels[o] = Rms(Render(unsigned(m_Rate)), size_t(m_Rate));
        go->QueryComponent<AudioSource>()->Stop(true);
        DestroyObject(go);
        m_Objects.pop_back();
    }
    EXPECT_GT(levels[0], 1.2) << "the distortion ran first, the echo tripled its output";
    EXPECT_LT(levels[1], 1.0) << "the echo ran first, the distortion limited its output";
}
