// The built-in effects. Parameters are written by the main thread into atomics with a change serial;
// the mixer takes them over at the start of its next block and recomputes what depends on them there,
// so the sample loops only read plain members. Delay lines are allocated when the unit is made.
#include "platform/audiokit/src/Effects.h"
#include "platform/audiokit/src/Kit.h"
#include "platform/audiokit/src/Memory.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace audiokit
{
namespace
{

constexpr int kMaxParams = 14;
constexpr float kPi = 3.14159265358979f;

// A level in millibels as a gain; -10000 mB and below is silence.
float millibels(float mb)
{
    return mb <= -10000.0f ? 0.0f : std::pow(10.0f, mb / 2000.0f);
}

// The pole of a one-pole low-pass y += (1 - a)(x - y) whose gain at `hz` is `gain` (at most 1; 0 Hz
// passes whole). 0 when no cut is asked.
float onePolePole(float gain, float hz, float rate)
{
    if (gain >= 1.0f)
        return 0.0f;
    gain = std::max(gain, 1e-4f);
    const float c = std::cos(2.0f * kPi * std::min(hz, 0.49f * rate) / rate);
    const float g2 = gain * gain;
    const float p = 1.0f - g2 * c, q = 1.0f - g2;
    const float a = (p - std::sqrt(std::max(0.0f, p * p - q * q))) / q;
    return std::clamp(a, 0.0f, 0.9999f);
}

class Effect
{
public:
    Effect(const FMOD_DSP_PARAMETERDESC* params, int count, int rate, int channels)
        : m_rate(float(rate)), m_channels(std::min(channels, kMaxMixChannels)), m_count(count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_params[i].store(params[i].defaultval, std::memory_order_relaxed);
            m_values[i] = params[i].defaultval;
        }
    }
    virtual ~Effect() = default;

    // False when the effect's memory could not be had.
    virtual bool ready() const { return true; }

    // Main thread.
    void set(int index, float value)
    {
        m_params[index].store(value, std::memory_order_relaxed);
        m_serial.fetch_add(1, std::memory_order_release);
    }
    float get(int index) const { return m_params[index].load(std::memory_order_relaxed); }
    void askClear() { m_clear.store(true, std::memory_order_release); }

    // Mixer thread: `out` starts as a copy of `in`; channels past those the effect was made for pass.
    void run(const float* in, float* out, unsigned frames, int channels)
    {
        if (m_clear.exchange(false, std::memory_order_acquire))
            clear();
        const uint32_t serial = m_serial.load(std::memory_order_acquire);
        if (serial != m_seen)
        {
            m_seen = serial;
            for (int i = 0; i < m_count; ++i)
                m_values[i] = m_params[i].load(std::memory_order_relaxed);
            update();
        }
        const int used = std::min(channels, m_channels);
        if (allFinite(in, std::size_t(frames) * std::size_t(channels)))
            process(in, out, frames, channels, used);
        else
            processCleaned(in, out, frames, channels, used);
        // A state that overflowed anyway (a resonance driven past the float range) starts again silent:
        // a filter, line or tail that holds an infinity or a NaN would pass it on to every later block.
        if (!allFinite(out, std::size_t(frames) * std::size_t(channels)))
        {
            clear();
            for (std::size_t i = 0, n = std::size_t(frames) * std::size_t(channels); i < n; ++i)
                out[i] = std::isfinite(out[i]) ? out[i] : 0.0f;
        }
    }

protected:
    virtual void update() = 0;
    virtual void clear() = 0;
    // Writes `used` of the `channels` interleaved channels of `out`.
    virtual void process(const float* in, float* out, unsigned frames, int channels, int used) = 0;

    float m_rate;
    int m_channels;
    float m_values[kMaxParams] = {};

private:
    // Whether none of the `n` values is an infinity or a NaN: their exponent bits are all set.
    static bool allFinite(const float* v, std::size_t n)
    {
        uint32_t worst = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            uint32_t bits;
            std::memcpy(&bits, v + i, 4);
            worst |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
        }
        return worst == 0;
    }

    // An input that carries an infinity or a NaN (a unit ahead of this one that misbehaved): the state
    // starts again from silence and the bad values are heard as silence, in pieces of a cleaned copy.
    void processCleaned(const float* in, float* out, unsigned frames, int channels, int used)
    {
        clear();
        constexpr std::size_t kRoom = 256 * kMaxMixChannels;
        float clean[kRoom];
        const std::size_t stride = std::size_t(std::max(channels, 1));
        const unsigned piece = unsigned(std::max<std::size_t>(1, kRoom / stride));
        for (unsigned at = 0; at < frames;)
        {
            const unsigned n = std::min(piece, frames - at);
            const std::size_t count = std::size_t(n) * stride;
            const float* from = in + std::size_t(at) * stride;
            for (std::size_t i = 0; i < count; ++i)
                clean[i] = std::isfinite(from[i]) ? from[i] : 0.0f;
            float* to = out + std::size_t(at) * stride;
            std::memcpy(to, clean, sizeof(float) * count);
            process(clean, to, n, channels, used);
            at += n;
        }
    }

    int m_count;
    std::atomic<float> m_params[kMaxParams];
    std::atomic<uint32_t> m_serial{1};
    uint32_t m_seen = 0;
    std::atomic<bool> m_clear{false};
};

// A delay line of `frames` frames of `channels` samples, from the kit's DSP memory.
struct Line
{
    float* data = nullptr;
    unsigned frames = 0;
    std::size_t size = 0;

    bool make(unsigned f, int channels)
    {
        frames = std::max(f, 2u);
        size = std::size_t(frames) * std::size_t(std::max(channels, 1));
        data = kitArray<float>(size, FMOD_MEMORY_DSPBUFFER, "effect line");
        return data != nullptr;
    }
    void free() { kitArrayFree(data, size, FMOD_MEMORY_DSPBUFFER, "effect line"); }
    void zero()
    {
        if (data)
            std::memset(data, 0, sizeof(float) * size);
    }
};

// ---------------------------------------------------------------- low-pass and high-pass

// An RBJ biquad in transposed direct form II: 0 cutoff (Hz), 1 resonance Q.
class Biquad final : public Effect
{
public:
    Biquad(bool high, const FMOD_DSP_PARAMETERDESC* params, int rate, int channels)
        : Effect(params, 2, rate, channels), m_high(high)
    {
    }

private:
    void update() override
    {
        const float f = std::clamp(m_values[0], 1.0f, 0.49f * m_rate);
        const float w = 2.0f * kPi * f / m_rate;
        const float c = std::cos(w), alpha = std::sin(w) / (2.0f * std::max(m_values[1], 0.01f));
        const float a0 = 1.0f + alpha;
        const float side = m_high ? (1.0f + c) * 0.5f : (1.0f - c) * 0.5f;
        m_b0 = side / a0;
        m_b1 = (m_high ? -2.0f : 2.0f) * side / a0;
        m_b2 = side / a0;
        m_a1 = -2.0f * c / a0;
        m_a2 = (1.0f - alpha) / a0;
    }

    void clear() override
    {
        std::fill(std::begin(m_z1), std::end(m_z1), 0.0f);
        std::fill(std::begin(m_z2), std::end(m_z2), 0.0f);
    }

    void process(const float* in, float* out, unsigned frames, int channels, int used) override
    {
        const float b0 = m_b0, b1 = m_b1, b2 = m_b2, a1 = m_a1, a2 = m_a2;
        const std::size_t stride = std::size_t(channels);
        if (used == 2 && channels == 2)
        {
            // Stereo: the two sides' recurrences side by side.
            float l1 = m_z1[0], l2 = m_z2[0], r1 = m_z1[1], r2 = m_z2[1];
            for (unsigned i = 0; i < frames; ++i)
            {
                const float vl = in[2 * i], vr = in[2 * i + 1];
                const float yl = b0 * vl + l1, yr = b0 * vr + r1;
                l1 = b1 * vl - a1 * yl + l2;
                r1 = b1 * vr - a1 * yr + r2;
                l2 = b2 * vl - a2 * yl;
                r2 = b2 * vr - a2 * yr;
                out[2 * i] = yl;
                out[2 * i + 1] = yr;
            }
            m_z1[0] = l1;
            m_z2[0] = l2;
            m_z1[1] = r1;
            m_z2[1] = r2;
            used = 0;
        }
        for (int c = 0; c < used; ++c)
        {
            float z1 = m_z1[c], z2 = m_z2[c];
            const float* x = in + c;
            float* y = out + c;
            for (unsigned i = 0; i < frames; ++i)
            {
                const float v = x[i * stride];
                const float r = b0 * v + z1;
                z1 = b1 * v - a1 * r + z2;
                z2 = b2 * v - a2 * r;
                y[i * stride] = r;
            }
            m_z1[c] = z1;
            m_z2[c] = z2;
        }
        // A tail decayed below hearing is dropped rather than left to crawl through denormals.
        for (int c = 0; c < kMaxMixChannels; ++c)
        {
            m_z1[c] = std::fabs(m_z1[c]) < 1e-20f ? 0.0f : m_z1[c];
            m_z2[c] = std::fabs(m_z2[c]) < 1e-20f ? 0.0f : m_z2[c];
        }
    }

    bool m_high;
    float m_b0 = 1.0f, m_b1 = 0.0f, m_b2 = 0.0f, m_a1 = 0.0f, m_a2 = 0.0f;
    float m_z1[kMaxMixChannels] = {}, m_z2[kMaxMixChannels] = {};
};

const FMOD_DSP_PARAMETERDESC kLowPassParams[] = {
    {10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Low-pass cutoff frequency in Hz."},
    {1.0f, 10.0f, 1.0f, "Resonance", "", "Low-pass resonance Q value."},
};
const FMOD_DSP_PARAMETERDESC kHighPassParams[] = {
    {10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "High-pass cutoff frequency in Hz."},
    {1.0f, 10.0f, 1.0f, "Resonance", "", "High-pass resonance Q value."},
};

// ---------------------------------------------------------------- echo

// 0 delay (ms), 1 decay ratio, 2 channels (kept, the effect always works on every channel), 3 dry mix,
// 4 wet mix. Each pass round the line is scaled by the decay, so the k-th echo has decay^k.
class Echo final : public Effect
{
public:
    Echo(const FMOD_DSP_PARAMETERDESC* params, int rate, int channels) : Effect(params, 5, rate, channels)
    {
        m_line.make(unsigned(std::ceil(params[0].max * m_rate / 1000.0f)) + 2, m_channels);
    }
    ~Echo() override { m_line.free(); }
    bool ready() const override { return m_line.data != nullptr; }

private:
    void update() override
    {
        // The delay in whole frames, saturated to what the line holds.
        const double frames = std::floor(double(m_values[0]) * double(m_rate) / 1000.0 + 0.5);
        const double most = double(m_line.frames - 1);
        m_delay = frames <= 1.0 ? 1u : frames >= most ? unsigned(most) : unsigned(frames);
        m_decay = m_values[1];
        m_dry = m_values[3];
        m_wet = m_values[4];
    }

    void clear() override
    {
        m_line.zero();
        m_pos = 0;
    }

    void process(const float* in, float* out, unsigned frames, int channels, int used) override
    {
        const std::size_t stride = std::size_t(channels), width = std::size_t(m_channels);
        const unsigned size = m_line.frames;
        unsigned w = m_pos, r = (m_pos + size - m_delay) % size;
        float* line = m_line.data;
        for (unsigned i = 0; i < frames; ++i)
        {
            const float* x = in + i * stride;
            float* y = out + i * stride;
            float* lw = line + std::size_t(w) * width;
            const float* lr = line + std::size_t(r) * width;
            for (int c = 0; c < used; ++c)
            {
                const float d = lr[c];
                y[c] = m_dry * x[c] + m_wet * d;
                // A dying echo is dropped below hearing before it turns into slow denormals on its
                // passes round the line.
                const float v = m_decay * (x[c] + d);
                lw[c] = std::fabs(v) < 1e-20f ? 0.0f : v;
            }
            if (++w == size)
                w = 0;
            if (++r == size)
                r = 0;
        }
        m_pos = w;
    }

    Line m_line;
    unsigned m_pos = 0, m_delay = 1;
    float m_decay = 0.5f, m_dry = 1.0f, m_wet = 1.0f;
};

const FMOD_DSP_PARAMETERDESC kEchoParams[] = {
    {10.0f, 5000.0f, 500.0f, "Delay", "ms", "Echo delay in ms."},
    {0.0f, 1.0f, 0.5f, "Decay", "%", "Echo decay per delay."},
    {0.0f, 16.0f, 0.0f, "Max channels", "channels", "Channels the echo is kept for (0: all)."},
    {0.0f, 1.0f, 1.0f, "Drymix", "", "Volume of the original signal."},
    {0.0f, 1.0f, 1.0f, "Wetmix", "", "Volume of the echo signal."},
};

// ---------------------------------------------------------------- distortion

// 0 level: the waveshaper (1 + k) x / (1 + k |x|) with k = 2 level / (1 - level); level 0 passes.
class Distortion final : public Effect
{
public:
    Distortion(const FMOD_DSP_PARAMETERDESC* params, int rate, int channels)
        : Effect(params, 1, rate, channels)
    {
    }

private:
    void update() override
    {
        const float level = std::min(m_values[0], 0.999f);
        m_k = 2.0f * level / (1.0f - level);
    }
    void clear() override {}

    void process(const float* in, float* out, unsigned frames, int channels, int used) override
    {
        const float k = m_k, gain = 1.0f + k;
        if (used == channels)
        {
            const std::size_t n = std::size_t(frames) * std::size_t(channels);
            for (std::size_t i = 0; i < n; ++i)
                out[i] = gain * in[i] / (1.0f + k * std::fabs(in[i]));
            return;
        }
        for (unsigned i = 0; i < frames; ++i)
            for (int c = 0; c < used; ++c)
            {
                const float x = in[std::size_t(i) * std::size_t(channels) + std::size_t(c)];
                out[std::size_t(i) * std::size_t(channels) + std::size_t(c)] =
                    gain * x / (1.0f + k * std::fabs(x));
            }
    }

    float m_k = 0.0f;
};

const FMOD_DSP_PARAMETERDESC kDistortionParams[] = {
    {0.0f, 1.0f, 0.5f, "Level", "", "Distortion level."},
};

// ---------------------------------------------------------------- chorus

// 0 dry mix, 1-3 the wet mixes of three taps, 4 delay (ms), 5 rate (Hz), 6 depth, 7 feedback. Tap t
// reads delay x (1 + depth x sin(phase + t pi/2)) back, linearly interpolated; the three phases turn
// together at the rate (a quarter turn apart, so the taps' sidebands do not cancel in their sum).
class Chorus final : public Effect
{
public:
    Chorus(const FMOD_DSP_PARAMETERDESC* params, int rate, int channels) : Effect(params, 8, rate, channels)
    {
        m_line.make(unsigned(std::ceil(2.0f * params[4].max * m_rate / 1000.0f)) + 4, m_channels);
    }
    ~Chorus() override { m_line.free(); }
    bool ready() const override { return m_line.data != nullptr; }

private:
    void update() override
    {
        m_dry = m_values[0];
        for (int t = 0; t < 3; ++t)
            m_wet[t] = m_values[1 + t];
        m_delay = m_values[4] * m_rate / 1000.0f;
        m_step = 2.0 * double(kPi) * double(m_values[5]) / double(m_rate);
        m_depth = m_values[6];
        m_feedback = m_values[7];
    }

    void clear() override
    {
        m_line.zero();
        m_pos = 0;
        m_phase = 0.0;
        std::fill(std::begin(m_last), std::end(m_last), 0.0f);
    }

    void process(const float* in, float* out, unsigned frames, int channels, int used) override
    {
        // The taps' delays at the block's ends, moved on linearly in between (the rate is at most 20 Hz,
        // so a block is a small part of a turn).
        const float most = float(m_line.frames - 2);
        float from[3], to[3];
        const double end = m_phase + m_step * double(frames);
        for (int t = 0; t < 3; ++t)
        {
            const double shift = double(t) * 0.5 * double(kPi);
            from[t] = std::min(most, m_delay * (1.0f + m_depth * float(std::sin(m_phase + shift))));
            to[t] = std::min(most, m_delay * (1.0f + m_depth * float(std::sin(end + shift))));
        }
        m_phase = std::fmod(end, 2.0 * double(kPi));
        if (used == 2)
            run<2>(in, out, frames, channels, 2, from, to);
        else
            run<0>(in, out, frames, channels, used, from, to);
    }

    // `N` channels known when compiled (0: `used` of them).
    template <int N>
    void run(const float* in, float* out, unsigned frames, int channels, int used, const float* from,
             const float* to)
    {
        const int n = N ? N : used;
        const std::size_t stride = std::size_t(channels), width = std::size_t(m_channels);
        const unsigned size = m_line.frames;
        float* line = m_line.data;
        const float dry = m_dry, feedback = m_feedback;
        const float wet[3] = {m_wet[0], m_wet[1], m_wet[2]};
        float last[kMaxMixChannels];
        std::copy(std::begin(m_last), std::end(m_last), last);
        const float inv = 1.0f / float(std::max(frames, 1u));
        float slope[3];
        for (int t = 0; t < 3; ++t)
            slope[t] = (to[t] - from[t]) * inv;
        unsigned w = m_pos;
        for (unsigned i = 0; i < frames; ++i)
        {
            const float* x = in + i * stride;
            float* y = out + i * stride;
            float* lw = line + std::size_t(w) * width;
            for (int c = 0; c < n; ++c)
                lw[c] = x[c] + feedback * last[c];
            float acc[kMaxMixChannels];
            for (int c = 0; c < n; ++c)
                acc[c] = dry * x[c];
            for (int t = 0; t < 3; ++t)
            {
                const float d = from[t] + slope[t] * float(i);
                const unsigned back = unsigned(d);
                const float frac = d - float(back);
                unsigned r0 = w + size - back;
                r0 = r0 >= size ? r0 - size : r0;
                const unsigned r1 = r0 == 0 ? size - 1 : r0 - 1;
                const float* p0 = line + std::size_t(r0) * width;
                const float* p1 = line + std::size_t(r1) * width;
                for (int c = 0; c < n; ++c)
                {
                    const float v = p0[c] + (p1[c] - p0[c]) * frac;
                    acc[c] += wet[t] * v;
                    if (t == 0)
                        last[c] = v;
                }
            }
            for (int c = 0; c < n; ++c)
                y[c] = acc[c];
            if (++w == size)
                w = 0;
        }
        m_pos = w;
        std::copy(last, last + kMaxMixChannels, m_last);
    }

    Line m_line;
    unsigned m_pos = 0;
    double m_phase = 0.0, m_step = 0.0;
    float m_dry = 0.5f, m_wet[3] = {0.5f, 0.5f, 0.5f};
    float m_delay = 0.0f, m_depth = 0.0f, m_feedback = 0.0f;
    float m_last[kMaxMixChannels] = {};
};

const FMOD_DSP_PARAMETERDESC kChorusParams[] = {
    {0.0f, 1.0f, 0.5f, "Dry mix", "", "Volume of the original signal."},
    {0.0f, 1.0f, 0.5f, "Wet mix tap 1", "", "Volume of the first tap."},
    {0.0f, 1.0f, 0.5f, "Wet mix tap 2", "", "Volume of the second tap."},
    {0.0f, 1.0f, 0.5f, "Wet mix tap 3", "", "Volume of the third tap."},
    {0.1f, 100.0f, 40.0f, "Delay", "ms", "Delay of the taps in ms."},
    {0.0f, 20.0f, 0.8f, "Rate", "hz", "Modulation rate in Hz."},
    {0.0f, 1.0f, 0.03f, "Depth", "", "Modulation depth."},
    {0.0f, 1.0f, 0.0f, "Feedback", "", "Share of the first tap fed back into the line."},
};

// ---------------------------------------------------------------- SFX reverb

// 0 dry level (mB), 1 room (mB), 2 room HF (mB), 3 decay time (s), 4 decay HF ratio, 5 reflections
// level (mB), 6 reflections delay (s), 7 reverb level (mB), 8 reverb delay (s), 9 diffusion (%),
// 10 density (%), 11 HF reference (Hz), 12 room LF (mB), 13 LF reference (Hz).
//
// The channels' mean, shaped by the room's HF and LF levels, runs through a pre-delay line: four taps
// at the reflections delay make the early reflections, and from the reverb delay on the late part
// enters two diffusing all-passes and a feedback network of eight lines (Householder mix). Each line
// loses 60 dB over the decay time at low frequencies and over decay time x HF ratio at the HF
// reference, through a one-pole low-pass in its loop. Room is the level of everything reflected; at
// -10000 mB the output is the dry signal alone.
class Reverb final : public Effect
{
public:
    static constexpr int kLines = 8;
    static constexpr int kDiffusers = 2;

    Reverb(const FMOD_DSP_PARAMETERDESC* params, int rate, int channels) : Effect(params, 14, rate, channels)
    {
        const float most = params[6].max + params[8].max + kTapSeconds[3] + 0.01f;
        bool ok = m_pre.make(unsigned(std::ceil(most * m_rate)) + 2, 1);
        for (int i = 0; i < kLines; ++i)
            ok = m_lines[i].make(unsigned(std::ceil(kLineSeconds[i] * m_rate)) + 2, 1) && ok;
        for (int i = 0; i < kDiffusers; ++i)
            ok = m_diffusers[i].make(unsigned(std::ceil(kDiffuserSeconds[i] * m_rate)) + 2, 1) && ok;
        m_ready = ok;
    }
    ~Reverb() override
    {
        m_pre.free();
        for (Line& l : m_lines)
            l.free();
        for (Line& l : m_diffusers)
            l.free();
    }
    bool ready() const override { return m_ready; }

private:
    static constexpr float kLineSeconds[kLines] = {0.0297f, 0.0371f, 0.0411f, 0.0437f,
                                                   0.0533f, 0.0599f, 0.0671f, 0.0731f};
    static constexpr float kDiffuserSeconds[kDiffusers] = {0.0047f, 0.0113f};
    static constexpr float kTapSeconds[4] = {0.0f, 0.0043f, 0.0097f, 0.0153f};
    static constexpr float kTapGains[4] = {0.5f, 0.4f, 0.3f, 0.22f};

    void update() override
    {
        const float* v = m_values;
        m_dry = millibels(v[0]);
        const float room = millibels(v[1]);
        m_early = room * millibels(v[5]);
        // The network's output sums eight lines: scaled so that its level follows the reverb level.
        m_late = room * millibels(v[7]) * 0.25f;
        m_hfPole = onePolePole(millibels(v[2]), v[11], m_rate);
        m_lfPole = onePolePole(0.5f, v[13], m_rate); // the low band that room LF scales
        m_lfCut = 1.0f - millibels(v[12]);
        for (int t = 0; t < 4; ++t)
            m_taps[t] = unsigned(std::lround((v[6] + kTapSeconds[t]) * m_rate));
        m_lateTap = unsigned(std::lround((v[6] + v[8]) * m_rate));
        m_diffusion = 0.65f * std::clamp(v[9], 0.0f, 100.0f) / 100.0f;
        // Lower density shortens the lines, so the echoes of the network come closer together in
        // time but fewer in number before they blur.
        const float scale = 0.5f + 0.5f * std::clamp(v[10], 0.0f, 100.0f) / 100.0f;
        const float decay = std::max(v[3], 0.01f), hfDecay = std::max(v[3] * v[4], 0.01f);
        for (int i = 0; i < kLines; ++i)
        {
            m_length[i] = std::clamp(unsigned(kLineSeconds[i] * scale * m_rate), 1u, m_lines[i].frames - 1);
            const float seconds = float(m_length[i]) / m_rate;
            m_gain[i] = std::pow(10.0f, -3.0f * seconds / decay);
            const float hfGain = std::pow(10.0f, -3.0f * seconds / hfDecay);
            m_pole[i] = onePolePole(hfGain / m_gain[i], v[11], m_rate);
        }
        for (int i = 0; i < kDiffusers; ++i)
            m_diffLength[i] =
                std::clamp(unsigned(kDiffuserSeconds[i] * m_rate), 1u, m_diffusers[i].frames - 1);
    }

    void clear() override
    {
        m_pre.zero();
        for (Line& l : m_lines)
            l.zero();
        for (Line& l : m_diffusers)
            l.zero();
        m_prePos = 0;
        std::fill(std::begin(m_pos), std::end(m_pos), 0u);
        std::fill(std::begin(m_diffPos), std::end(m_diffPos), 0u);
        std::fill(std::begin(m_damp), std::end(m_damp), 0.0f);
        m_hfState = m_lfState = 0.0f;
    }

    static float at(const Line& l, unsigned pos, unsigned back)
    {
        return l.data[pos >= back ? pos - back : pos + l.frames - back];
    }

    void process(const float* in, float* out, unsigned frames, int channels, int used) override
    {
        const std::size_t stride = std::size_t(channels);
        const float inv = 1.0f / float(std::max(used, 1));
        for (unsigned i = 0; i < frames; ++i)
        {
            const float* x = in + i * stride;
            float* y = out + i * stride;
            float mono = 0.0f;
            for (int c = 0; c < used; ++c)
                mono += x[c];
            mono *= inv;
            // Room HF: a low-pass at the HF reference; room LF: the low band scaled down.
            m_hfState += (1.0f - m_hfPole) * (mono - m_hfState);
            m_lfState += (1.0f - m_lfPole) * (m_hfState - m_lfState);
            const float shaped = m_hfState - m_lfCut * m_lfState;
            m_pre.data[m_prePos] = shaped;
            float early = 0.0f;
            for (int t = 0; t < 4; ++t)
                early += kTapGains[t] * at(m_pre, m_prePos, m_taps[t]);
            early *= m_early;
            float late = m_late * at(m_pre, m_prePos, m_lateTap);
            if (++m_prePos == m_pre.frames)
                m_prePos = 0;
            for (int d = 0; d < kDiffusers; ++d)
            {
                Line& l = m_diffusers[d];
                const float delayed = at(l, m_diffPos[d], m_diffLength[d]);
                const float v = late + m_diffusion * delayed;
                l.data[m_diffPos[d]] = v;
                late = delayed - m_diffusion * v;
                if (++m_diffPos[d] == l.frames)
                    m_diffPos[d] = 0;
            }
            float tap[kLines];
            float sum = 0.0f;
            for (int k = 0; k < kLines; ++k)
            {
                const float o = at(m_lines[k], m_pos[k], m_length[k]);
                m_damp[k] += (1.0f - m_pole[k]) * (o - m_damp[k]);
                // As in the echo: a decayed tail is dropped before it turns into denormals.
                m_damp[k] = std::fabs(m_damp[k]) < 1e-20f ? 0.0f : m_damp[k];
                tap[k] = m_damp[k] * m_gain[k];
                sum += tap[k];
            }
            const float mix = sum * (2.0f / float(kLines));
            float left = 0.0f, right = 0.0f;
            for (int k = 0; k < kLines; ++k)
            {
                m_lines[k].data[m_pos[k]] = tap[k] - mix + ((k & 1) ? -late : late);
                if (++m_pos[k] == m_lines[k].frames)
                    m_pos[k] = 0;
                left += (k & 2) ? -tap[k] : tap[k];
                right += (k & 1) ? -tap[k] : tap[k];
            }
            const float centre = 0.5f * (left + right);
            for (int c = 0; c < used; ++c)
            {
                const float wet = used == 1 || c > 1 ? centre : c == 0 ? left : right;
                y[c] = m_dry * x[c] + early + wet;
            }
        }
    }

    Line m_pre;
    Line m_lines[kLines];
    Line m_diffusers[kDiffusers];
    bool m_ready = false;
    unsigned m_prePos = 0;
    unsigned m_pos[kLines] = {};
    unsigned m_length[kLines] = {};
    unsigned m_diffPos[kDiffusers] = {};
    unsigned m_diffLength[kDiffusers] = {};
    unsigned m_taps[4] = {};
    unsigned m_lateTap = 0;
    float m_gain[kLines] = {};
    float m_pole[kLines] = {};
    float m_damp[kLines] = {};
    float m_dry = 1.0f, m_early = 0.0f, m_late = 0.0f, m_diffusion = 0.0f;
    float m_hfPole = 0.0f, m_lfPole = 0.0f, m_lfCut = 0.0f;
    float m_hfState = 0.0f, m_lfState = 0.0f;
};

const FMOD_DSP_PARAMETERDESC kReverbParams[] = {
    {-10000.0f, 0.0f, 0.0f, "Dry Level", "mB", "Dry signal level."},
    {-10000.0f, 0.0f, -10000.0f, "Room", "mB", "Room effect level at mid frequencies."},
    {-10000.0f, 0.0f, 0.0f, "Room HF", "mB", "Relative room effect level at high frequencies."},
    {0.1f, 20.0f, 1.0f, "Decay Time", "s", "Reverberation decay time at low frequencies."},
    {0.1f, 2.0f, 0.5f, "Decay HF Ratio", "", "High-frequency to low-frequency decay time ratio."},
    {-10000.0f, 1000.0f, -10000.0f, "Reflections", "mB", "Early reflections level relative to room."},
    {0.0f, 0.3f, 0.02f, "Reflect Delay", "s", "Delay of the first reflection."},
    {-10000.0f, 2000.0f, 0.0f, "Reverb", "mB", "Late reverberation level relative to room."},
    {0.0f, 0.1f, 0.04f, "Reverb Delay", "s", "Late reverberation delay after the first reflection."},
    {0.0f, 100.0f, 100.0f, "Diffusion", "%", "Echo density in the late reverberation."},
    {0.0f, 100.0f, 100.0f, "Density", "%", "Modal density in the late reverberation."},
    {20.0f, 20000.0f, 5000.0f, "HF Reference", "hz", "Reference high frequency."},
    {-10000.0f, 0.0f, 0.0f, "Room LF", "mB", "Relative room effect level at low frequencies."},
    {20.0f, 10000.0f, 250.0f, "LF Reference", "hz", "Reference low frequency."},
};

// ---------------------------------------------------------------- the unit callbacks

Effect* effectOf(FMOD_DSP_STATE* state)
{
    return static_cast<Effect*>(state->plugindata);
}

FMOD_RESULT effectRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    effectOf(state)->run(in, out, length, inchannels);
    return FMOD_OK;
}

FMOD_RESULT effectSetParameter(FMOD_DSP_STATE* state, int index, float value)
{
    effectOf(state)->set(index, value);
    return FMOD_OK;
}

FMOD_RESULT effectGetParameter(FMOD_DSP_STATE* state, int index, float* value, char* valuestr)
{
    const float v = effectOf(state)->get(index);
    *value = v;
    if (valuestr)
        std::snprintf(valuestr, 16, "%.2f", double(v));
    return FMOD_OK;
}

FMOD_RESULT effectReset(FMOD_DSP_STATE* state)
{
    effectOf(state)->askClear();
    return FMOD_OK;
}

FMOD_RESULT effectRelease(FMOD_DSP_STATE* state)
{
    kitDelete(effectOf(state), FMOD_MEMORY_NORMAL, "effect");
    state->plugindata = nullptr;
    return FMOD_OK;
}

template <class E, bool... High> Effect* make(const FMOD_DSP_PARAMETERDESC* params, int rate, int channels)
{
    return kitNew<E>(FMOD_MEMORY_NORMAL, "effect", High..., params, rate, channels);
}

struct BuiltIn
{
    FMOD_DSP_TYPE type;
    const char* name;
    const FMOD_DSP_PARAMETERDESC* params;
    int count;
    Effect* (*make)(const FMOD_DSP_PARAMETERDESC* params, int rate, int channels);
};

const BuiltIn kBuiltIns[] = {
    {FMOD_DSP_TYPE_LOWPASS, "Lowpass", kLowPassParams, 2, make<Biquad, false>},
    {FMOD_DSP_TYPE_HIGHPASS, "Highpass", kHighPassParams, 2, make<Biquad, true>},
    {FMOD_DSP_TYPE_ECHO, "Echo", kEchoParams, 5, make<Echo>},
    {FMOD_DSP_TYPE_DISTORTION, "Distortion", kDistortionParams, 1, make<Distortion>},
    {FMOD_DSP_TYPE_CHORUS, "Chorus", kChorusParams, 8, make<Chorus>},
    {FMOD_DSP_TYPE_SFXREVERB, "SFX Reverb", kReverbParams, 14, make<Reverb>},
};

} // namespace

FMOD_RESULT makeBuiltInEffect(FMOD_DSP_TYPE type, int rate, int channels, FMOD_DSP_DESCRIPTION* desc,
                              void** plugindata)
{
    const BuiltIn* b = nullptr;
    for (const BuiltIn& x : kBuiltIns)
        if (x.type == type)
            b = &x;
    if (!b)
        return FMOD_ERR_UNSUPPORTED;
    Effect* e = b->make(b->params, rate, channels);
    if (!e || !e->ready())
    {
        kitDelete(e, FMOD_MEMORY_NORMAL, "effect");
        return FMOD_ERR_MEMORY;
    }
    *desc = FMOD_DSP_DESCRIPTION{};
    std::snprintf(desc->name, sizeof desc->name, "%s", b->name);
    desc->version = 0x00010000;
    desc->channels = 0;
    desc->read = effectRead;
    desc->release = effectRelease;
    desc->reset = effectReset;
    desc->setparameter = effectSetParameter;
    desc->getparameter = effectGetParameter;
    desc->numparameters = b->count;
    desc->paramdesc = const_cast<FMOD_DSP_PARAMETERDESC*>(b->params);
    *plugindata = e;
    return FMOD_OK;
}

} // namespace audiokit
