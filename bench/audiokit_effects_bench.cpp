// The kit's six built-in effects, each over 10 s of stereo noise at 48 kHz in 1024-frame blocks, run
// alone through FMOD::Testing::processDSP, against a plain scalar loop of the same algorithm written
// here. Goal: each kit effect's time over its reference's at most 1.0 (the reverb's at most 1.2).
// Part of audiokit_bench, whose main is in audiokit_bench.cpp.
#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/AudioKitTesting.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// Runs each effect twice over the same noise: once as a kit DSP through kitEffect, once as a plain
// struct through referenceEffect. Both drivers feed kBlocks stereo blocks from blockIn in every
// iteration and write to one reused output buffer. An effect's state, such as its delay lines and
// filter memory, is set up before timing and carries over from block to block and from iteration
// to iteration on both sides. A pair compares fairly only while the parameters given to the kit
// match the constants in its reference.
constexpr int kRate = 48000;
constexpr int kFrames = 1024;
// Integer division drops the remainder: 480,000 / 1024 gives 468 blocks, or 479,232 frames, a
// little under 10 s.
constexpr int kBlocks = kRate * 10 / kFrames; // 10 s
constexpr float kPi = 3.14159265358979f;

// Builds 16 blocks of stereo noise once, from a fixed seed, so that every benchmark and every run
// hears the same samples.
const std::vector<float>& noise()
{
    static const std::vector<float> n = []
    {
        std::vector<float> v(std::size_t(kFrames) * 2 * 16);
        uint32_t x = 89;
        for (float& s : v)
        {
            // A linear congruential step; the unsigned product wraps modulo 2^32, which the
            // generator relies on.
            x = x * 1664525u + 1013904223u;
            // The top 24 bits, 0 to 16,777,215, are centred on zero and scaled, so samples lie
            // from -0.5 to just under 0.5.
            s = float(int32_t(x >> 8) - (1 << 23)) / float(1 << 24);
        }
        return v;
    }();
    return n;
}

// One block of input: the noise, taken in turn from 16 blocks.
const float* blockIn(int b)
{
    return noise().data() + std::size_t(b % 16) * kFrames * 2;
}

// Creates one DSP, sets its parameters before the timed loop and drives it directly with
// processDSP; no channel is played. The pairs in params are parameter index and value, and an
// index left out keeps the kit's default.
void kitEffect(benchmark::State& state, FMOD_DSP_TYPE type,
               std::initializer_list<std::pair<int, float>> params)
{
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    FMOD::DSP* dsp = nullptr;
    if (system->createDSPByType(type, &dsp) != FMOD_OK)
    {
        state.SkipWithError("createDSPByType failed");
        system->release();
        return;
    }
    for (auto [index, value] : params)
        dsp->setParameter(index, value);
    std::vector<float> out(std::size_t(kFrames) * 2);
    for (auto _ : state)
    {
        for (int b = 0; b < kBlocks; ++b)
            FMOD::Testing::processDSP(dsp, blockIn(b), out.data(), kFrames, 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The DSP goes before the system that created it.
    dsp->release();
    system->release();
}

// Takes the reference by value, so its construction, including large delay lines, stays outside
// the timed loop. process must read and write exactly kFrames interleaved stereo frames.
template <class Reference> void referenceEffect(benchmark::State& state, Reference reference)
{
    std::vector<float> out(std::size_t(kFrames) * 2);
    for (auto _ : state)
    {
        for (int b = 0; b < kBlocks; ++b)
            reference.process(blockIn(b), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// ---- the references: the same algorithms, written plainly

struct RefBiquad
{
    float b0, b1, b2, a1, a2;
    float z1[2] = {}, z2[2] = {};
    // Computes second-order low-pass or high-pass coefficients, already divided by a0 so that
    // process needs no division. At 1000 Hz and q = 2, w is about 0.1309 and alpha about 0.0326,
    // giving b0 of about 0.0041 for the low pass. q must not be zero.
    RefBiquad(bool high, float hz, float q)
    {
        const float w = 2.0f * kPi * hz / kRate, c = std::cos(w), alpha = std::sin(w) / (2.0f * q);
        const float a0 = 1.0f + alpha, side = high ? (1.0f + c) * 0.5f : (1.0f - c) * 0.5f;
        b0 = side / a0;
        b1 = (high ? -2.0f : 2.0f) * side / a0;
        b2 = side / a0;
        a1 = -2.0f * c / a0;
        a2 = (1.0f - alpha) / a0;
    }
    void process(const float* in, float* out)
    {
        for (int i = 0; i < kFrames; ++i)
            for (int c = 0; c < 2; ++c)
            {
                const float x = in[2 * i + c];
                const float y = b0 * x + z1[c];
                // Transposed direct form II: z1 takes the old z2, so it must be updated before z2
                // is overwritten. Each channel has its own pair.
                z1[c] = b1 * x - a1 * y + z2[c];
                z2[c] = b2 * x - a2 * y;
                out[2 * i + c] = y;
            }
    }
};

struct RefEcho
{
    std::vector<float> line;
    // In frames, not floats: 100 ms becomes 4800. It must not exceed the line's 240,002 frames, or
    // the unsigned subtraction in process would wrap.
    std::size_t pos = 0, delay;
    float decay = 0.5f, dry = 1.0f, wet = 1.0f;
    explicit RefEcho(float ms)
        : line(std::size_t(kRate) * 5 * 2 + 4), delay(std::size_t(ms * kRate / 1000.0f))
    {
    }
    void process(const float* in, float* out)
    {
        const std::size_t size = line.size() / 2;
        for (int i = 0; i < kFrames; ++i)
        {
            // Adding size before subtracting keeps the unsigned index from going below zero when
            // pos is smaller than delay.
            const std::size_t r = (pos + size - delay) % size;
            for (int c = 0; c < 2; ++c)
            {
                const float x = in[2 * i + c], d = line[2 * r + std::size_t(c)];
                out[2 * i + c] = dry * x + wet * d;
                // Input and echo are both scaled by decay on the way in, so with 0.5 a single
                // impulse comes back at 0.5, then 0.25, then 0.125.
                line[2 * pos + std::size_t(c)] = decay * (x + d);
            }
            pos = (pos + 1) % size;
        }
    }
};

struct RefDistortion
{
    float k;
    // Level 0.8 gives k = 8; a level of 1 would divide by zero.
    explicit RefDistortion(float level) : k(2.0f * level / (1.0f - level)) {}
    void process(const float* in, float* out)
    {
        // The curve has no memory, so both channels run through one flat loop. With k = 8 an input
        // of 0.5 becomes 4.5 / 5 = 0.9, while 1 stays 1.
        for (int i = 0; i < 2 * kFrames; ++i)
            out[i] = (1.0f + k) * in[i] / (1.0f + k * std::fabs(in[i]));
    }
};

struct RefChorus
{
    // 9608 frames. The longest delay used is 1920 * 1.03, about 1978 frames, so the read positions
    // stay inside the line.
    std::vector<float> line = std::vector<float>(std::size_t(kRate) / 5 * 2 + 16);
    std::size_t pos = 0;
    double phase = 0.0;
    float dry = 0.5f, wet = 0.5f, delay = 40.0f * kRate / 1000.0f, depth = 0.03f, feedback = 0.0f;
    float last[2] = {};
    double step = 2.0 * M_PI * 0.8 / kRate;
    void process(const float* in, float* out)
    {
        const std::size_t size = line.size() / 2;
        float from[3], to[3];
        // Three taps share one sine, a quarter turn apart. The sine is evaluated only at the
        // block's two ends and the delay is ramped linearly between them, which saves a sine per
        // sample.
        for (int t = 0; t < 3; ++t)
        {
            from[t] = delay * (1.0f + depth * float(std::sin(phase + t * M_PI / 2)));
            to[t] = delay * (1.0f + depth * float(std::sin(phase + step * kFrames + t * M_PI / 2)));
        }
        // Advanced after both ends are computed, so the next block's from equals this block's to
        // and the delay does not jump. The wrap keeps phase small over long runs.
        phase = std::fmod(phase + step * kFrames, 2.0 * M_PI);
        for (int i = 0; i < kFrames; ++i)
        {
            for (int c = 0; c < 2; ++c)
                line[2 * pos + std::size_t(c)] = in[2 * i + c] + feedback * last[c];
            float acc[2] = {};
            for (int t = 0; t < 3; ++t)
            {
                const float d = from[t] + (to[t] - from[t]) * float(i) / kFrames;
                // The delay splits into whole frames and a fraction. A delay of 1920.25 blends
                // 0.75 of the sample 1920 frames back with 0.25 of the one before it.
                const std::size_t back = std::size_t(d);
                const float frac = d - float(back);
                const std::size_t r0 = (pos + size - back) % size, r1 = (r0 + size - 1) % size;
                for (int c = 0; c < 2; ++c)
                {
                    const float v = line[2 * r0 + std::size_t(c)] +
                                    (line[2 * r1 + std::size_t(c)] - line[2 * r0 + std::size_t(c)]) * frac;
                    // wet applies to each tap separately, so the three together can add up to 1.5
                    // times a full-scale input.
                    acc[c] += wet * v;
                    if (t == 0)
                        last[c] = v; // fed back into the line
                }
            }
            for (int c = 0; c < 2; ++c)
                out[2 * i + c] = dry * in[2 * i + c] + acc[c];
            pos = (pos + 1) % size;
        }
    }
};

// The SFX reverb's network at the generic preset, without the kit's parameter handling.
struct RefReverb
{
    static constexpr int kLines = 8;
    std::vector<float> pre = std::vector<float>(std::size_t(kRate) / 2);
    std::vector<float> lines[kLines], diffusers[2];
    // Every line has its own write position, because each wraps at a different length.
    std::size_t prePos = 0, pos[kLines] = {}, diffPos[2] = {}, taps[4], lateTap;
    float gain[kLines], pole[kLines], damp[kLines] = {};
    float early, late, hfPole, lfPole, lfCut = 0.0f, diffusion = 0.65f, hf = 0.0f, lf = 0.0f;
    RefReverb()
    {
        const float seconds[kLines] = {0.0297f, 0.0371f, 0.0411f, 0.0437f,
                                       0.0533f, 0.0599f, 0.0671f, 0.0731f};
        // Levels are in hundredths of a decibel, so dividing by 2000 gives an amplitude: -1000
        // becomes 10^-0.5, about 0.316. These are the room, early and late values that
        // BM_KitReverb passes.
        const float room = std::pow(10.0f, -1000.0f / 2000.0f);
        early = room * std::pow(10.0f, -2602.0f / 2000.0f);
        late = room * std::pow(10.0f, 200.0f / 2000.0f) * 0.25f;
        hfPole = 0.3f;
        lfPole = 0.97f;
        const float t[4] = {0.0f, 0.0043f, 0.0097f, 0.0153f};
        for (int k = 0; k < 4; ++k)
            taps[k] = std::size_t(t[k] * kRate);
        lateTap = std::size_t(0.011f * kRate);
        for (int i = 0; i < kLines; ++i)
        {
            lines[i].assign(std::size_t(seconds[i] * kRate), 0.0f);
            // Makes a signal fall by 60 dB in 1.49 s whichever line it travels: a longer line is
            // passed less often and so loses more per pass. The 0.0297 s line gets about 0.871.
            gain[i] = std::pow(10.0f, -3.0f * seconds[i] / 1.49f);
            pole[i] = 0.2f;
        }
        diffusers[0].assign(std::size_t(0.0047f * kRate), 0.0f);
        diffusers[1].assign(std::size_t(0.0113f * kRate), 0.0f);
    }
    // Reads the sample n frames before position p; n must not exceed the line's length. With n = 0
    // it returns the slot at p itself.
    static float back(const std::vector<float>& l, std::size_t p, std::size_t n)
    {
        return l[(p + l.size() - n) % l.size()];
    }
    void process(const float* in, float* out)
    {
        const float g[4] = {0.5f, 0.4f, 0.3f, 0.22f};
        for (int i = 0; i < kFrames; ++i)
        {
            const float mono = 0.5f * (in[2 * i] + in[2 * i + 1]);
            hf += (1.0f - hfPole) * (mono - hf);
            lf += (1.0f - lfPole) * (hf - lf);
            // Written before the taps are read, since the first early tap has a delay of 0 and
            // needs the current sample. lfCut is 0, so lf is tracked but takes nothing away.
            pre[prePos] = hf - lfCut * lf;
            float e = 0.0f;
            for (int k = 0; k < 4; ++k)
                e += g[k] * back(pre, prePos, taps[k]);
            e *= early;
            float l = late * back(pre, prePos, lateTap);
            prePos = (prePos + 1) % pre.size();
            for (int d = 0; d < 2; ++d)
            {
                const float delayed = diffusers[d][diffPos[d]];
                // A Schroeder all-pass: the same coefficient feeds back here and forward two lines
                // below, which spreads echoes in time and leaves the level of each frequency
                // unchanged.
                const float v = l + diffusion * delayed;
                diffusers[d][diffPos[d]] = v;
                l = delayed - diffusion * v;
                diffPos[d] = (diffPos[d] + 1) % diffusers[d].size();
            }
            float tap[kLines], sum = 0.0f;
            for (int k = 0; k < kLines; ++k)
            {
                // The slot at pos holds the oldest sample, so a line's delay is its full length.
                // The one-pole filter dulls the high frequencies a little more on every pass.
                damp[k] += (1.0f - pole[k]) * (lines[k][pos[k]] - damp[k]);
                tap[k] = damp[k] * gain[k];
                sum += tap[k];
            }
            // 0.25 is 2 / kLines. Subtracting that share of the sum from each tap is a Householder
            // reflection, which preserves energy, so only the gains and damping make the tail
            // decay. A different line count needs a different factor.
            const float mix = sum * 0.25f;
            float left = 0.0f, right = 0.0f;
            for (int k = 0; k < kLines; ++k)
            {
                // Needs the sum of all taps, hence the second loop after every line has been read.
                lines[k][pos[k]] = tap[k] - mix + ((k & 1) ? -l : l);
                pos[k] = (pos[k] + 1) % lines[k].size();
                // Different sign patterns for left and right make two dissimilar tails from the
                // same eight taps.
                left += (k & 2) ? -tap[k] : tap[k];
                right += (k & 1) ? -tap[k] : tap[k];
            }
            out[2 * i] = in[2 * i] + e + left;
            out[2 * i + 1] = in[2 * i + 1] + e + right;
        }
    }
};

void BM_KitLowPass(benchmark::State& s)
{
    kitEffect(s, FMOD_DSP_TYPE_LOWPASS, {{0, 1000.0f}, {1, 2.0f}});
}
void BM_ReferenceLowPass(benchmark::State& s)
{
    referenceEffect(s, RefBiquad(false, 1000.0f, 2.0f));
}
void BM_KitHighPass(benchmark::State& s)
{
    kitEffect(s, FMOD_DSP_TYPE_HIGHPASS, {{0, 1000.0f}, {1, 2.0f}});
}
void BM_ReferenceHighPass(benchmark::State& s)
{
    referenceEffect(s, RefBiquad(true, 1000.0f, 2.0f));
}
void BM_KitEcho(benchmark::State& s)
{
    // Only the delay is set here; RefEcho's decay, dry and wet stand in for the values the kit
    // keeps by default.
    kitEffect(s, FMOD_DSP_TYPE_ECHO, {{0, 100.0f}});
}
void BM_ReferenceEcho(benchmark::State& s)
{
    referenceEffect(s, RefEcho(100.0f));
}
void BM_KitDistortion(benchmark::State& s)
{
    kitEffect(s, FMOD_DSP_TYPE_DISTORTION, {{0, 0.8f}});
}
void BM_ReferenceDistortion(benchmark::State& s)
{
    referenceEffect(s, RefDistortion(0.8f));
}
void BM_KitChorus(benchmark::State& s)
{
    // No parameters are passed, so the kit's defaults are measured against the values written into
    // RefChorus.
    kitEffect(s, FMOD_DSP_TYPE_CHORUS, {});
}
void BM_ReferenceChorus(benchmark::State& s)
{
    referenceEffect(s, RefChorus());
}
void BM_KitReverb(benchmark::State& s)
{
    // The generic preset's row.
    kitEffect(s, FMOD_DSP_TYPE_SFXREVERB,
              {{1, -1000}, {2, -100}, {3, 1.49f}, {4, 0.83f}, {5, -2602}, {7, 200}, {8, 0.011f}});
}
void BM_ReferenceReverb(benchmark::State& s)
{
    referenceEffect(s, RefReverb());
}

BENCHMARK(BM_KitLowPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceLowPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitHighPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceHighPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitEcho)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceEcho)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitDistortion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceDistortion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitChorus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceChorus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitReverb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceReverb)->Unit(benchmark::kMillisecond);

} // namespace
