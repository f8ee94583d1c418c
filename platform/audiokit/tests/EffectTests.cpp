// The built-in effects on the capture output: a generator unit plays a signal on a channel, the
// effect sits on the master group, and the mix is read back in blocks and measured.
#include "platform/audiokit/tests/KitFixture.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

using audiokit_test::KitTest;

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// Plays `samples` on every channel, then silence.
struct Signal
{
    std::vector<float> samples;
    std::size_t pos = 0;
};

FMOD_RESULT signalRead(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int outch)
{
    auto* s = static_cast<Signal*>(state->plugindata);
    for (unsigned i = 0; i < length; ++i)
    {
        float v = s->pos < s->samples.size() ? s->samples[s->pos] : 0.0f;
        ++s->pos;
        for (int c = 0; c < outch; ++c)
            out[std::size_t(i) * std::size_t(outch) + std::size_t(c)] = v;
    }
    return FMOD_OK;
}

std::vector<float> sine(double hz, double amplitude, std::size_t frames)
{
    std::vector<float> v(frames);
    for (std::size_t i = 0; i < frames; ++i)
        v[i] = float(amplitude * std::sin(2.0 * kPi * hz * double(i) / kRate));
    return v;
}

std::vector<float> impulse(std::size_t frames)
{
    std::vector<float> v(frames, 0.0f);
    v[0] = 1.0f;
    return v;
}

// Power of frequency `hz` in `v` (a single-bin DFT by Goertzel's recurrence).
double powerAt(const std::vector<float>& v, double hz, std::size_t from = 0, std::size_t count = SIZE_MAX)
{
    count = std::min(count, v.size() - from);
    const double k = 2.0 * std::cos(2.0 * kPi * hz / kRate);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const double s = double(v[from + i]) + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / double(count * count);
}

// Mean power over the whole-hertz bins of [lo, hi] of the first second of `v`.
double bandPower(const std::vector<float>& v, double lo, double hi, double step = 25.0)
{
    double sum = 0;
    int n = 0;
    for (double f = lo; f <= hi; f += step, ++n)
        sum += powerAt(v, f, 0, kRate);
    return sum / n;
}

double db(double power)
{
    return 10.0 * std::log10(std::max(power, 1e-30));
}

class AudioKitEffect : public KitTest
{
protected:
    // An effect of `type` on the master group, with the given parameters.
    FMOD::DSP* effect(FMOD_DSP_TYPE type, std::initializer_list<std::pair<int, float>> params = {})
    {
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(system->createDSPByType(type, &dsp), FMOD_OK);
        if (!dsp)
            return nullptr;
        for (auto [index, value] : params)
            EXPECT_EQ(dsp->setParameter(index, value), FMOD_OK) << "parameter " << index;
        FMOD::ChannelGroup* master = nullptr;
        EXPECT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
        EXPECT_EQ(master->addDSP(dsp, nullptr), FMOD_OK);
        return dsp;
    }

    // Plays `signal` through whatever the master group carries and returns `frames` of the left side.
    std::vector<float> play(std::vector<float> signal, unsigned frames)
    {
        m_signal.samples = std::move(signal);
        m_signal.pos = 0;
        FMOD_DSP_DESCRIPTION d{};
        d.create = audiokit_test::userDataAsState;
        d.read = signalRead;
        d.userdata = &m_signal;
        FMOD::DSP* source = nullptr;
        EXPECT_EQ(system->createDSP(&d, &source), FMOD_OK);
        FMOD::Channel* ch = nullptr;
        EXPECT_EQ(system->playDSP(FMOD_CHANNEL_FREE, source, false, &ch), FMOD_OK);
        std::vector<float> left;
        left.reserve(frames);
        while (left.size() < frames)
        {
            // In blocks, as a device takes them.
            auto block = render(1024);
            for (std::size_t i = 0; i < block.size() && left.size() < frames; i += 2)
                left.push_back(block[i]);
        }
        EXPECT_EQ(source->release(), FMOD_OK);
        return left;
    }

    Signal m_signal;
};

TEST_F(AudioKitEffect, SixTypesAreBuiltInAndTheRestUnsupported)
{
    init();
    struct Case
    {
        FMOD_DSP_TYPE type;
        const char* name;
        int parameters;
        std::vector<float> defaults;
    };
    const Case cases[] = {
        {FMOD_DSP_TYPE_LOWPASS, "Lowpass", 2, {5000, 1}},
        {FMOD_DSP_TYPE_HIGHPASS, "Highpass", 2, {5000, 1}},
        {FMOD_DSP_TYPE_ECHO, "Echo", 5, {500, 0.5f, 0, 1, 1}},
        {FMOD_DSP_TYPE_DISTORTION, "Distortion", 1, {0.5f}},
        {FMOD_DSP_TYPE_CHORUS, "Chorus", 8, {0.5f, 0.5f, 0.5f, 0.5f, 40, 0.8f, 0.03f, 0}},
        {FMOD_DSP_TYPE_SFXREVERB,
         "SFX Reverb",
         14,
         {0, -10000, 0, 1, 0.5f, -10000, 0.02f, 0, 0.04f, 100, 100, 5000, 0, 250}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FMOD::DSP* dsp = nullptr;
        ASSERT_EQ(system->createDSPByType(c.type, &dsp), FMOD_OK);
        char name[32] = {};
        ASSERT_EQ(dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr), FMOD_OK);
        EXPECT_STREQ(name, c.name);
        int n = 0;
        ASSERT_EQ(dsp->getNumParameters(&n), FMOD_OK);
        EXPECT_EQ(n, c.parameters);
        for (int i = 0; i < n; ++i)
        {
            float v = -1;
            EXPECT_EQ(dsp->getParameter(i, &v, nullptr, 0), FMOD_OK);
            EXPECT_FLOAT_EQ(v, c.defaults[std::size_t(i)]) << "parameter " << i;
        }
        EXPECT_EQ(dsp->setParameter(n, 0.0f), FMOD_ERR_INVALID_PARAM);
        EXPECT_EQ(dsp->setParameter(0, 1e9f), FMOD_ERR_INVALID_PARAM) << "out of range";
        ASSERT_EQ(dsp->release(), FMOD_OK);
    }
    for (int type : {0, 1, 2, 4, 7, 9, 10, 11, 13, 14, 16, 18, 31})
    {
        FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(this);
        EXPECT_EQ(system->createDSPByType(FMOD_DSP_TYPE(type), &dsp), FMOD_ERR_UNSUPPORTED) << type;
        EXPECT_EQ(dsp, nullptr);
    }
    EXPECT_EQ(system->createDSPByType(FMOD_DSP_TYPE_ECHO, nullptr), FMOD_ERR_INVALID_PARAM);
}

TEST_F(AudioKitEffect, AUnitRunsAloneOutsideTheMix)
{
    init();
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_DISTORTION, &dsp), FMOD_OK);
    ASSERT_EQ(dsp->setParameter(0, 0.5f), FMOD_OK); // k = 2
    const float in[4] = {0.5f, -0.5f, 0.0f, 1.0f};
    float out[4] = {};
    ASSERT_EQ(FMOD::Testing::processDSP(dsp, in, out, 2, 2), FMOD_OK);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[i], 3.0f * in[i] / (1.0f + 2.0f * std::fabs(in[i]))) << i;
    EXPECT_EQ(FMOD::Testing::processDSP(dsp, in, out, 2, 9), FMOD_ERR_INVALID_PARAM);
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    ASSERT_EQ(master->addDSP(dsp, nullptr), FMOD_OK);
    EXPECT_EQ(FMOD::Testing::processDSP(dsp, in, out, 2, 2), FMOD_ERR_INVALID_PARAM) << "the mixer runs it";
    ASSERT_EQ(dsp->release(), FMOD_OK);
}

TEST_F(AudioKitEffect, LowAndHighPassAtOneKilohertzOnNoise)
{
    init();
    std::mt19937 random(89);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> noise(kRate);
    for (float& x : noise)
        x = uniform(random);
    const double inLow = bandPower(noise, 25, 500), inHigh = bandPower(noise, 4000, 8000);

    FMOD::DSP* lp = effect(FMOD_DSP_TYPE_LOWPASS, {{0, 1000.0f}, {1, 1.0f}});
    auto out = play(noise, kRate);
    const double lpDrop =
        (db(bandPower(out, 25, 500)) - db(inLow)) - (db(bandPower(out, 4000, 8000)) - db(inHigh));
    EXPECT_GT(lpDrop, 20.0) << "4-8 kHz against below 500 Hz";
    EXPECT_NEAR(db(bandPower(out, 25, 500)) - db(inLow), 0.0, 1.5) << "the pass band";
    ASSERT_EQ(lp->release(), FMOD_OK);

    effect(FMOD_DSP_TYPE_HIGHPASS, {{0, 1000.0f}, {1, 1.0f}});
    out = play(noise, kRate);
    const double hpDrop =
        (db(bandPower(out, 4000, 8000)) - db(inHigh)) - (db(bandPower(out, 25, 250)) - db(inLow));
    EXPECT_GT(hpDrop, 20.0) << "below 250 Hz against 4-8 kHz";
    EXPECT_NEAR(db(bandPower(out, 4000, 8000)) - db(inHigh), 0.0, 1.5) << "the pass band";
}

TEST_F(AudioKitEffect, EchoRepeatsAnImpulseWithDecay)
{
    init();
    FMOD::DSP* echo = effect(FMOD_DSP_TYPE_ECHO, {{0, 100.0f}, {1, 0.5f}});
    auto out = play(impulse(1), 5 * 4800 + 100);
    for (int k = 0; k < 5; ++k)
    {
        const float want = std::pow(0.5f, float(k));
        const float got = out[std::size_t(4800 * k)];
        EXPECT_NEAR(20.0 * std::log10(std::fabs(got) / want), 0.0, 1.0) << "pulse " << k;
        EXPECT_FLOAT_EQ(out[std::size_t(4800 * k) + 1], 0.0f) << "after pulse " << k;
    }
    double between = 0;
    for (std::size_t i = 1; i < 4800; ++i)
        between += std::fabs(out[i]);
    EXPECT_EQ(between, 0.0);

    // A reset empties the line: nothing of the old echoes is heard.
    ASSERT_EQ(echo->reset(), FMOD_OK);
    out = play({}, 4 * 4800);
    for (float x : out)
        ASSERT_EQ(x, 0.0f);

    // Dry and wet mixes scale the two paths; the delay can change while it plays.
    ASSERT_EQ(echo->setParameter(3, 0.0f), FMOD_OK);
    ASSERT_EQ(echo->setParameter(4, 0.5f), FMOD_OK);
    ASSERT_EQ(echo->setParameter(0, 10.0f), FMOD_OK);
    out = play(impulse(1), 1000);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[480], 0.25f);
    EXPECT_FLOAT_EQ(out[960], 0.125f);

    // A dying echo reaches zero without passing through denormals (slow on every pass round the line).
    ASSERT_EQ(echo->setParameter(3, 1.0f), FMOD_OK);
    ASSERT_EQ(echo->setParameter(4, 1.0f), FMOD_OK);
    out = play(impulse(1), 3 * kRate / 2); // 0.5^k would turn subnormal after 127 passes
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NE(std::fpclassify(out[i]), FP_SUBNORMAL) << i;
    EXPECT_EQ(out[480 * 99], 0.0f) << "0.5^99 is far below hearing";
}

TEST_F(AudioKitEffect, DistortionPassesAtZeroAndAddsHarmonics)
{
    init();
    const auto in = sine(1000.0, 0.5, kRate / 2);
    FMOD::DSP* dist = effect(FMOD_DSP_TYPE_DISTORTION, {{0, 0.0f}});
    auto clean = play(in, kRate / 2);
    double err = 0, ref = 0;
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        err += double(clean[i] - in[i]) * double(clean[i] - in[i]);
        ref += double(in[i]) * double(in[i]);
    }
    EXPECT_LT(db(err / ref), -60.0);
    ASSERT_EQ(dist->setParameter(0, 0.8f), FMOD_OK);
    auto dirty = play(in, kRate / 2);
    const double cleanThird = db(powerAt(clean, 3000.0)) - db(powerAt(clean, 1000.0));
    const double dirtyThird = db(powerAt(dirty, 3000.0)) - db(powerAt(dirty, 1000.0));
    EXPECT_GT(dirtyThird - cleanThird, 20.0);
    EXPECT_GT(dirtyThird, -30.0);
    for (float x : dirty)
        ASSERT_LE(std::fabs(x), 1.0f);
}

TEST_F(AudioKitEffect, ChorusDelaysAndModulates)
{
    init();
    // Without modulation and dry signal the three taps are one copy 40 ms late.
    FMOD::DSP* chorus = effect(FMOD_DSP_TYPE_CHORUS, {{0, 0.0f}, {4, 40.0f}, {5, 0.0f}, {6, 0.0f}});
    std::mt19937 random(12);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> noise(4096);
    for (float& x : noise)
        x = uniform(random);
    auto out = play(noise, 1920 + 4096);
    for (std::size_t i = 0; i < 1920; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    for (std::size_t i = 0; i < noise.size(); ++i)
        ASSERT_NEAR(out[1920 + i], 1.5f * noise[i], 1e-6f) << i;

    // A rate moves the taps: a tone gains sidebands at the rate's distance, which a still chorus has not.
    const auto tone = sine(1000.0, 0.5, 2 * kRate);
    ASSERT_EQ(chorus->setParameter(6, 0.01f), FMOD_OK);
    ASSERT_EQ(chorus->setParameter(5, 0.0f), FMOD_OK);
    out = play(tone, 2 * kRate);
    std::vector<float> still(out.begin() + kRate, out.end());
    ASSERT_EQ(chorus->setParameter(5, 10.0f), FMOD_OK);
    out = play(tone, 2 * kRate);
    std::vector<float> moving(out.begin() + kRate, out.end());
    for (double side : {990.0, 1010.0})
    {
        EXPECT_LT(db(powerAt(still, side)) - db(powerAt(still, 1000.0)), -60.0) << side;
        EXPECT_GT(db(powerAt(moving, side)) - db(powerAt(moving, 1000.0)), -20.0) << side;
    }
}

// The reverb preset rows the filters send: room, room HF, decay time, decay HF ratio, reflections
// level, reverb level, reverb delay, diffusion, density.
struct Preset
{
    const char* name;
    float room, roomHF, decay, hfRatio, reflections, reverb, reverbDelay, diffusion, density;
};
const Preset kOff{"off", -10000, -10000, 1, 1, -2602, 200, 0.011f, 0, 0};
const Preset kRoom{"room", -1000, -454, 0.4f, 0.83f, -1646, 53, 0.003f, 100, 100};
const Preset kHangar{"hangar", -1000, -1000, 10.05f, 0.23f, -602, 198, 0.03f, 100, 100};

// RT60 by Schroeder's backward integration: the -5 to -35 dB span of the decay curve, extrapolated.
double rt60(const std::vector<float>& ir)
{
    std::vector<double> edc(ir.size() + 1, 0.0);
    for (std::size_t i = ir.size(); i-- > 0;)
        edc[i] = edc[i + 1] + double(ir[i]) * double(ir[i]);
    const double total = edc[0];
    std::size_t t5 = 0, t35 = 0;
    for (std::size_t i = 0; i < ir.size(); ++i)
    {
        const double level = 10.0 * std::log10(edc[i] / total);
        if (!t5 && level <= -5.0)
            t5 = i;
        if (level <= -35.0)
        {
            t35 = i;
            break;
        }
    }
    if (!t5 || !t35)
        return 0.0;
    return 2.0 * double(t35 - t5) / kRate;
}

TEST_F(AudioKitEffect, ReverbPresets)
{
    init();
    FMOD::DSP* reverb = effect(FMOD_DSP_TYPE_SFXREVERB);
    auto apply = [&](const Preset& p)
    {
        const float values[14] = {0, p.room,   p.roomHF,      p.decay,     p.hfRatio, p.reflections,
                                  0, p.reverb, p.reverbDelay, p.diffusion, p.density, 5000,
                                  0, 250};
        for (int i = 0; i < 14; ++i)
            ASSERT_EQ(reverb->setParameter(i, values[i]), FMOD_OK) << p.name << " " << i;
        ASSERT_EQ(reverb->reset(), FMOD_OK);
    };

    // Off: the dry signal alone.
    apply(kOff);
    const auto in = sine(440.0, 0.5, 9600);
    auto out = play(in, 9600 + 4800);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], i < in.size() ? in[i] : 0.0f, 1e-6f) << i; // the channel's centre pan is 1 - 1e-8

    // Dry level 0 with the room silent leaves nothing; the default unit is dry too.
    ASSERT_EQ(reverb->setParameter(0, -10000.0f), FMOD_OK);
    out = play(in, 4800);
    for (float x : out)
        ASSERT_EQ(x, 0.0f);

    double measured[2] = {};
    const Preset* presets[2] = {&kRoom, &kHangar};
    for (int k = 0; k < 2; ++k)
    {
        const Preset& p = *presets[k];
        apply(p);
        ASSERT_EQ(reverb->setParameter(0, -10000.0f), FMOD_OK); // only the reverberated sound
        out = play(impulse(1), unsigned((p.decay * 1.5f + 0.5f) * kRate));
        measured[k] = rt60(out);
        EXPECT_NEAR(measured[k], p.decay, 0.3 * p.decay) << p.name;
    }
    EXPECT_GT(measured[1], 5.0 * measured[0]);
}

// An infinity or a NaN reaching an effect (from a unit ahead of it) is heard as silence and the effect
// starts again from silence: nothing it keeps (filter state, delay lines, tails) holds the bad value, so
// the sound after it is heard as it would be without it.
TEST_F(AudioKitEffect, EveryEffectStartsAgainAfterANonFiniteInput)
{
    init();
    const struct
    {
        FMOD_DSP_TYPE type;
        const char* name;
        std::initializer_list<std::pair<int, float>> params;
    } cases[] = {
        {FMOD_DSP_TYPE_LOWPASS, "low-pass", {{0, 2000.0f}, {1, 5.0f}}},
        {FMOD_DSP_TYPE_HIGHPASS, "high-pass", {{0, 200.0f}, {1, 5.0f}}},
        {FMOD_DSP_TYPE_ECHO, "echo", {{0, 20.0f}, {1, 0.7f}}},
        {FMOD_DSP_TYPE_DISTORTION, "distortion", {{0, 0.5f}}},
        {FMOD_DSP_TYPE_CHORUS, "chorus", {{7, 0.5f}}},
        {FMOD_DSP_TYPE_SFXREVERB, "reverb", {{1, 0.0f}, {5, 0.0f}}},
    };
    // A few bad values in the first block, then silence, then a tone from the third block on.
    std::vector<float> damaged(2048, 0.0f);
    damaged[300] = INFINITY;
    damaged[301] = 0.5f;
    damaged[700] = NAN;
    damaged[900] = -INFINITY;
    const auto tone = sine(440.0, 0.5, 8192);
    damaged.insert(damaged.end(), tone.begin(), tone.end());
    std::vector<float> reference(2048, 0.0f);
    reference[301] = 0.5f;
    reference.insert(reference.end(), tone.begin(), tone.end());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> heard[2];
        const std::vector<float>* inputs[2] = {&reference, &damaged};
        for (int k = 0; k < 2; ++k)
        {
            FMOD::DSP* dsp = effect(c.type, c.params);
            ASSERT_NE(dsp, nullptr);
            heard[k] = play(*inputs[k], unsigned(damaged.size()));
            ASSERT_EQ(dsp->release(), FMOD_OK);
        }
        std::size_t bad = 0;
        for (float x : heard[1])
            bad += std::isfinite(x) ? 0 : 1;
        EXPECT_EQ(bad, 0u) << "samples that are not numbers";
        const double clean = db(powerAt(heard[0], 440.0, 4096, 4096));
        const double after = db(powerAt(heard[1], 440.0, 4096, 4096));
        EXPECT_GT(clean, -20.0) << "the tone comes through the effect";
        EXPECT_NEAR(after, clean, 1.0) << "the tone after the bad values";
    }
    // Outside the mix as well.
    FMOD::DSP* lp = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lp), FMOD_OK);
    const float in[8] = {0.25f, 0.25f, INFINITY, NAN, 0.25f, 0.25f, 0.25f, 0.25f};
    float out[8] = {};
    ASSERT_EQ(FMOD::Testing::processDSP(lp, in, out, 4, 2), FMOD_OK);
    const float next[8] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    ASSERT_EQ(FMOD::Testing::processDSP(lp, next, out, 4, 2), FMOD_OK);
    for (float x : out)
        EXPECT_TRUE(std::isfinite(x));
    ASSERT_EQ(lp->release(), FMOD_OK);
}

} // namespace
