/*
 * Processes blocks of interleaved samples for the mixer's faders, ducking and sends. State kept
 * between blocks, such as the current gain, the envelope and the send level, lets ramps and
 * followers continue across block borders. Settings from outside are loaded once at the start of a
 * block, so they hold for its whole length. A send adds into a side-chain buffer that a receive or
 * the ducking detector reads, and neither send nor receive clears it.
 */
#include "engine/audio/mixer/AudioMixerEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The meter and the suspend watch need these coefficients; the gain ramp works without them.
void MixerFaderState::Init(float sampleRate)
{
    // At 48000 Hz the exponent is 1/14400, so after 14400 frames 1 % of the distance to a steady
    // input is left.
    rmsCoefficient = 1.0f - std::pow(0.01f, 1.0f / (0.3f * sampleRate));
    peakDecay = std::pow(0.1f, 1.0f / (1.7f * sampleRate));
    heldDecay = std::pow(10.0f, -0.5f / sampleRate);
    holdLength = static_cast<uint32_t>(2.0f * sampleRate);
}

namespace
{
// A held value takes a new maximum and keeps it for the hold length, then decays each frame.
void Hold(float value, float& held, uint32_t& counter, uint32_t holdLength, float decay)
{
    // An equal value does not restart the hold.
    if (value > held)
    {
        held = value;
        counter = holdLength;
    }
    else if (counter > 0)
        --counter;
    else
        held *= decay;
}
} // namespace

// Gain comes first, so the meter and the suspend watch measure the signal after the fader.
void MixerFaderState::Process(const float* in, float* out, unsigned frames, int channelCount)
{
    const uint32_t mode = flags.load(std::memory_order_relaxed);
    const float target = targetGain.load(std::memory_order_relaxed);
    const size_t samples = size_t(frames) * size_t(std::max(channelCount, 0));
    if ((mode & kMixerFaderApplyGain) != 0 && std::fabs(target - 1.0f) >= 0.001f)
    {
        const float step = frames > 0 ? (target - currentGain) / float(frames) : 0.0f;
        float gain = currentGain;
        for (unsigned f = 0; f < frames; ++f)
        {
            // Stepping before multiplying makes the last frame reach the target: from 0 to 0.5
            // over four frames the gains are 0.125, 0.25, 0.375 and 0.5.
            gain += step;
            for (int c = 0; c < channelCount; ++c)
                out[size_t(f) * channelCount + c] = in[size_t(f) * channelCount + c] * gain;
        }
        // Takes the exact target, so rounding in the ramp does not carry over into the next block.
        currentGain = frames > 0 ? target : currentGain;
    }
    else if (out != in)
        std::memcpy(out, in, samples * sizeof(float));

    const int metered = std::min(channelCount, kMeterChannels);
    if ((mode & kMixerFaderMeter) != 0)
    {
        for (unsigned f = 0; f < frames; ++f)
        {
            for (int c = 0; c < metered; ++c)
            {
                const float x = out[size_t(f) * channelCount + c];
                Channel& ch = channels[c];
                // This is a mean square with no root taken: a steady 0.5 settles at 0.25. The tiny
                // addend keeps a fading value out of the denormal range, where arithmetic can be
                // slow.
                ch.rms += (x * x - ch.rms) * rmsCoefficient + 1e-16f;
                ch.peak = std::fabs(x) > ch.peak ? std::fabs(x) : ch.peak * peakDecay + 1e-16f;
                Hold(ch.peak, ch.heldPeak, ch.peakHold, holdLength, heldDecay);
                Hold(ch.rms, ch.heldRms, ch.rmsHold, holdLength, heldDecay);
            }
        }
        maxPeak = maxHeldPeak = maxRms = maxHeldRms = 0.0f;
        for (int c = 0; c < metered; ++c)
        {
            maxPeak = std::max(maxPeak, channels[c].peak);
            maxHeldPeak = std::max(maxHeldPeak, channels[c].heldPeak);
            maxRms = std::max(maxRms, channels[c].rms);
            maxHeldRms = std::max(maxHeldRms, channels[c].heldRms);
        }
    }
    if ((mode & kMixerFaderWatchSuspend) != 0)
    {
        float p = power.load(std::memory_order_relaxed);
        for (unsigned f = 0; f < frames; ++f)
        {
            float loudest = 0.0f;
            for (int c = 0; c < channelCount; ++c)
                loudest = std::max(loudest, std::fabs(out[size_t(f) * channelCount + c]));
            // Follows the squared loudest channel, including channels beyond the metered eight. A
            // steady 0.1 settles at 0.01.
            p += (loudest * loudest - p) * rmsCoefficient + 1e-16f;
        }
        power.store(p, std::memory_order_relaxed);
        const int32_t left = countdown.load(std::memory_order_relaxed);
        // Counts frames down to 0 and stops there; 48000 becomes 46976 after a block of 1024. A
        // negative value is left alone.
        if (left > 0)
            countdown.store(std::max(0, left - int32_t(std::min<unsigned>(frames, INT32_MAX))),
                            std::memory_order_relaxed);
    }
}

const float MixerDuckState::kDefaults[kParameterCount] = {-10.0f, 2.0f, 0.1f, 0.3f, 0.0f, 10.0f, 1.0f};

MixerDuckState::MixerDuckState()
{
    for (int k = 0; k < kParameterCount; ++k)
        parameters[k].store(kDefaults[k], std::memory_order_relaxed);
}

void MixerDuckState::SetParameter(int index, float value)
{
    if (index >= 0 && index < kParameterCount)
        parameters[index].store(value, std::memory_order_relaxed);
}

void MixerDuckState::Process(const float* in, const float* sideChain, float* out, unsigned frames, int channels,
                             float sampleRate)
{
    float p[kParameterCount];
    for (int k = 0; k < kParameterCount; ++k)
        p[k] = parameters[k].load(std::memory_order_relaxed);
    auto coefficient = [&](float seconds)
    {
        // The envelope advances once per interleaved sample, hence the channel factor: 0.1 s of
        // stereo at 48000 Hz is 9600 steps. A time of zero gives 1, so the envelope follows at
        // once.
        const float product = float(channels) * seconds * sampleRate;
        return product > 0.0f ? 1.0f - std::pow(0.00999999f, 1.0f / product) : 1.0f;
    };
    const float attack = coefficient(p[kAttackTime]);
    const float release = coefficient(p[kReleaseTime]);
    // The reciprocal of the threshold's power: -10 dB gives 10, so u below is 1 when the envelope
    // sits at the threshold.
    const float threshold = std::pow(10.0f, -p[kThreshold] / 10.0f);
    const float knee = std::pow(10.0f, -p[kKnee] / 10.0f);
    const float makeUp = std::pow(10.0f, p[kMakeUpGain] / 20.0f);
    // The half turns a power ratio into an amplitude gain. A ratio of 2 gives -0.25.
    const float exponent = (1.0f / p[kRatio] - 1.0f) * 0.5f;
    const size_t samples = size_t(frames) * size_t(std::max(channels, 0));
    for (size_t i = 0; i < samples; ++i)
    {
        const float x = in[i];
        const float y = sideChain != nullptr ? sideChain[i] : 0.0f;
        const float mixed = x + (y - x) * p[kSidechainMix];
        const float v = mixed * mixed + 1e-11f;
        envelope += (v - envelope) * (envelope < v ? attack : release) + 1e-16f;
        const float u = envelope * threshold;
        float g = makeUp;
        if (u >= knee)
        {
            if (u < 1.0f / knee)
            {
                // Within the knee w runs from 0 to twice the knee width, so the curve meets both
                // neighbours: with a 10 dB knee and ratio 2, u = 10 gives 10^-0.25 here and in the
                // branch below.
                const float w = 10.0f * std::log10(u) + p[kKnee];
                g = makeUp * std::pow(10.0f, w * exponent * 0.025f / std::max(p[kKnee], 1.0f) * w);
            }
            else
                g = makeUp * std::pow(u, exponent);
        }
        gain = g;
        out[i] = x * g;
    }
}

// The level ramps on even without a side-chain buffer.
void MixerSendProcess(const float* in, float* out, float* sideChain, unsigned frames, int channels,
                      float& currentLevel, float targetLevel)
{
    const float step = frames > 0 ? (targetLevel - currentLevel) / float(frames) : 0.0f;
    float level = currentLevel;
    for (unsigned f = 0; f < frames; ++f)
    {
        level += step;
        for (int c = 0; c < channels; ++c)
        {
            const size_t i = size_t(f) * channels + c;
            if (sideChain != nullptr)
                sideChain[i] += level * in[i];
            out[i] = in[i];
        }
    }
    if (frames > 0)
        currentLevel = targetLevel;
}

void MixerReceiveProcess(const float* in, const float* sideChain, float* out, unsigned frames, int channels)
{
    const size_t samples = size_t(frames) * size_t(std::max(channels, 0));
    for (size_t i = 0; i < samples; ++i)
        out[i] = in[i] + (sideChain != nullptr ? sideChain[i] : 0.0f);
}
