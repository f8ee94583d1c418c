#pragma once
// The mixer's own effects as they run on the kit's mixer thread: the fader and meter of a group (its
// embedded fader and its VU fader), the ducking compressor, and the send and receive pair that meet in a
// side-chain buffer. The main thread writes a fader's target gain and flags and reads its power and
// countdown while the mixer runs it: those are relaxed atomics, as is everything of the host's state the
// effects read.
#include <atomic>
#include <cstdint>

enum : uint32_t
{
    kMixerFaderApplyGain = 1,
    kMixerFaderMeter = 2,
    kMixerFaderWatchSuspend = 4,
};

struct MixerFaderState
{
    static constexpr int kMeterChannels = 8;

    // Shared with the main thread.
    std::atomic<float> targetGain{0.0f};
    std::atomic<uint32_t> flags{0};
    std::atomic<float> power{0.0f};
    // Samples until the mixer may be suspended; -1 once it is.
    std::atomic<int32_t> countdown{0};

    // The mixer thread's own.
    float currentGain = 0.0f;
    float rmsCoefficient = 0.0f;
    float peakDecay = 0.0f;
    float heldDecay = 0.0f;
    uint32_t holdLength = 0;
    struct Channel
    {
        float peak = 0.0f;
        float heldPeak = 0.0f;
        float rms = 0.0f;
        float heldRms = 0.0f;
        uint32_t peakHold = 0;
        uint32_t rmsHold = 0;
    } channels[kMeterChannels];
    float maxPeak = 0.0f;
    float maxHeldPeak = 0.0f;
    float maxRms = 0.0f;
    float maxHeldRms = 0.0f;

    // The coefficients for `sampleRate`: RMS reaches 99 % in 0.3 s, a peak decays to 10 % in 1.7 s, a
    // held value decays by 0.5 dB a second after a hold of two seconds.
    void Init(float sampleRate);
    // Gain ramp, meter and suspend watch over `frames` frames of `channels` interleaved channels.
    void Process(const float* in, float* out, unsigned frames, int channelCount);
};

struct MixerDuckState
{
    enum Parameter
    {
        kThreshold,
        kRatio,
        kAttackTime,
        kReleaseTime,
        kMakeUpGain,
        kKnee,
        kSidechainMix,
        kParameterCount
    };
    static const float kDefaults[kParameterCount];

    float envelope = 0.0f;
    float gain = 1.0f;
    std::atomic<float> parameters[kParameterCount];

    MixerDuckState();
    // Stores parameter `index` (0 to 6); other indexes are ignored.
    void SetParameter(int index, float value);
    // Ducks `in` by the level of the side-chain (and, by the side-chain mix, the input itself).
    void Process(const float* in, const float* sideChain, float* out, unsigned frames, int channels,
                 float sampleRate);
};

// Send: out = in, and the target's side-chain buffer gains level x in, the level ramping linearly from
// `currentLevel` to `targetLevel` across the block (and kept as the new current level).
void MixerSendProcess(const float* in, float* out, float* sideChain, unsigned frames, int channels,
                      float& currentLevel, float targetLevel);
// Receive: out = in + side-chain, sample by sample.
void MixerReceiveProcess(const float* in, const float* sideChain, float* out, unsigned frames, int channels);
