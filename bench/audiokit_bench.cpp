// The kit's mix of 32 voices against speexdsp's resampler plus a pan-and-sum loop doing the same
// work. Goal: the kit's time over the reference's at most 1.0, and one 1024-frame block well inside
// 2 % of its 21.3 ms.
// Without a rate change: N mono 48 kHz PCM16 voices (8, 32, 128), panned, mixed to 48 kHz stereo by the
// kit against a plain float loop (int16 to float, two gains, sum). Goal: at most 1.5x.
#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/AudioKitTesting.h"

#include <benchmark/benchmark.h>
#include <speex/speex_resampler.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// Compares the kit's mixer with hand-written loops in two pairs: one with 44.1 kHz voices
// resampled to 48 kHz, one with voices already at the output rate. The rows of a pair use the same
// sines and pan positions, and each row mixes kBlocks blocks per iteration and reports the seconds
// per block, so their counters compare directly. The kit's rows build a system, start their voices
// and hand it to CaptureBlocksAndRelease. The reference rows keep each voice's read position
// across blocks and iterations.
constexpr int kVoices = 32;
constexpr int kInRate = 44100;
constexpr int kOutRate = 48000;
constexpr int kBlock = 1024;
// 480000 / 1024 is 468.75, cut to 468 blocks, so an iteration really mixes 9.984 s.
constexpr int kBlocks = kOutRate * 10 / kBlock; // 10 s

std::vector<short> voiceSamples(int v)
{
    std::vector<short> s(kInRate);
    // The frequency is a whole number of hertz, 200 for voice 0 and 1347 for voice 31, so one
    // second holds whole cycles and loops without a click.
    for (int i = 0; i < kInRate; ++i)
        s[std::size_t(i)] = short(8000.0 * std::sin(2.0 * M_PI * (200.0 + 37.0 * v) * i / kInRate));
    return s;
}

// The timed loop of the kit's rows: kBlocks blocks rendered through the capture output per iteration,
// then the system released.
void CaptureBlocksAndRelease(benchmark::State& state, FMOD::System* system)
{
    std::vector<float> out(std::size_t(kBlock) * 2);
    for (auto _ : state)
    {
        for (int b = 0; b < kBlocks; ++b)
            FMOD::Testing::captureRender(system, out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    // The library forms iterations x blocks / time, and kInvert turns that rate into seconds per
    // block: 468 blocks in 46.8 ms read as 0.0001.
    state.counters["s_per_block"] = benchmark::Counter(
        double(kBlocks), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Outside the timed loop. The caller must not use its pointer after this.
    system->release();
}

void BM_KitMix(benchmark::State& state)
{
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    // The output type is chosen before init, which starts the output.
    system->setOutput(FMOD_OUTPUTTYPE_CAPTURE);
    system->init(64, FMOD_INIT_NORMAL, nullptr);
    FMOD::ChannelGroup* outer[2] = {};
    system->createChannelGroup("a", &outer[0]);
    system->createChannelGroup("b", &outer[1]);
    std::vector<FMOD::Sound*> sounds;
    for (int v = 0; v < kVoices; ++v)
    {
        auto samples = voiceSamples(v);
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof info;
        info.numchannels = 1;
        info.defaultfrequency = kInRate;
        info.format = FMOD_SOUND_FORMAT_PCM16;
        // In bytes: 44100 samples x 2 = 88200. Raw data has no header, so rate, format and channel
        // count must come from this struct too.
        info.length = unsigned(samples.size() * 2);
        FMOD::Sound* s = nullptr;
        // samples dies at the end of this pass, so the code relies on FMOD_OPENMEMORY making the
        // sound keep its own copy.
        system->createSound(reinterpret_cast<const char*>(samples.data()),
                            FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL, &info, &s);
        sounds.push_back(s);
        FMOD::ChannelGroup* inner = nullptr;
        system->createChannelGroup("voice", &inner);
        // Each voice sits in a group of its own inside one of two outer groups, even voices in a
        // and odd ones in b, so the mix passes two levels of groups.
        outer[v % 2]->addGroup(inner);
        FMOD::Channel* ch = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, s, true, &ch);
        ch->setPan(-1.0f + 2.0f * float(v) / float(kVoices - 1));
        ch->setVolume(0.5f);
        ch->setChannelGroup(inner);
        ch->setPaused(false);
    }
    CaptureBlocksAndRelease(state, system);
}
BENCHMARK(BM_KitMix)->Unit(benchmark::kMillisecond);

void BM_ReferenceSpeexPanSum(benchmark::State& state)
{
    std::vector<std::vector<float>> inputs;
    std::vector<SpeexResamplerState*> resamplers;
    for (int v = 0; v < kVoices; ++v)
    {
        auto s = voiceSamples(v);
        std::vector<float> f(s.size());
        for (std::size_t i = 0; i < s.size(); ++i)
            f[i] = float(s[i]) / 32768.0f;
        inputs.push_back(std::move(f));
        int err = 0;
        // One resampler per voice, as each keeps the filter history of its own signal. The 0 is
        // the quality, speexdsp's lowest and cheapest.
        resamplers.push_back(speex_resampler_init(1, kInRate, kOutRate, 0, &err));
    }
    std::vector<std::size_t> at(kVoices, 0);
    std::vector<float> voice(kBlock), out(std::size_t(kBlock) * 2);
    std::vector<float> gl(kVoices), gr(kVoices);
    for (int v = 0; v < kVoices; ++v)
    {
        float pan = -1.0f + 2.0f * float(v) / float(kVoices - 1);
        // Maps the pan to an angle from 0 to pi/2, so the squares of the two gains add up to a
        // constant: pan -1 gives cos 1 and sin 0, pan 0 gives about 0.707 for both.
        float angle = (pan + 1.0f) * 0.785398163f;
        gl[std::size_t(v)] = 0.5f * 0.25f * std::cos(angle); // volume x two group gains
        gr[std::size_t(v)] = 0.5f * 0.25f * std::sin(angle);
    }
    for (auto _ : state)
    {
        for (int b = 0; b < kBlocks; ++b)
        {
            // The voices are added into the block, so it must start from silence.
            std::memset(out.data(), 0, out.size() * sizeof(float));
            for (int v = 0; v < kVoices; ++v)
            {
                spx_uint32_t produced = 0;
                // inLen and outLen go in as what is available and come back as what was used and
                // written. A block needs about 941 input samples, so near the end of the second
                // the input runs out first; the position then returns to 0 and the loop fills the
                // rest of the block.
                while (produced < spx_uint32_t(kBlock))
                {
                    std::size_t& pos = at[std::size_t(v)];
                    spx_uint32_t inLen = spx_uint32_t(inputs[std::size_t(v)].size() - pos);
                    spx_uint32_t outLen = spx_uint32_t(kBlock) - produced;
                    speex_resampler_process_float(resamplers[std::size_t(v)], 0,
                                                  inputs[std::size_t(v)].data() + pos, &inLen,
                                                  voice.data() + produced, &outLen);
                    pos += inLen;
                    if (pos >= inputs[std::size_t(v)].size())
                        pos = 0;
                    produced += outLen;
                }
                const float l = gl[std::size_t(v)], r = gr[std::size_t(v)];
                for (int i = 0; i < kBlock; ++i)
                {
                    out[std::size_t(2 * i)] += voice[std::size_t(i)] * l;
                    out[std::size_t(2 * i + 1)] += voice[std::size_t(i)] * r;
                }
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["s_per_block"] = benchmark::Counter(
        double(kBlocks), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (auto* r : resamplers)
        speex_resampler_destroy(r);
}
BENCHMARK(BM_ReferenceSpeexPanSum)->Unit(benchmark::kMillisecond);

std::vector<short> voiceSamplesAt(int v, int rate)
{
    std::vector<short> s(static_cast<std::size_t>(rate));
    for (int i = 0; i < rate; ++i)
        s[std::size_t(i)] = short(8000.0 * std::sin(2.0 * M_PI * (200.0 + 37.0 * v) * i / rate));
    return s;
}

// voices must be at least 2, since one voice would divide zero by zero. With 8 voices, voice 1
// gets -1 + 2/7, about -0.714.
float voicePan(int v, int voices)
{
    return -1.0f + 2.0f * float(v) / float(voices - 1);
}

void BM_KitMixNoRateChange(benchmark::State& state)
{
    const int voices = int(state.range(0));
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_CAPTURE);
    system->init(voices + 16, FMOD_INIT_NORMAL, nullptr);
    std::vector<FMOD::Sound*> sounds;
    for (int v = 0; v < voices; ++v)
    {
        auto samples = voiceSamplesAt(v, kOutRate);
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof info;
        info.numchannels = 1;
        info.defaultfrequency = kOutRate;
        info.format = FMOD_SOUND_FORMAT_PCM16;
        info.length = unsigned(samples.size() * 2);
        FMOD::Sound* s = nullptr;
        system->createSound(reinterpret_cast<const char*>(samples.data()),
                            FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL, &info, &s);
        sounds.push_back(s);
        FMOD::Channel* ch = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, s, true, &ch);
        ch->setPan(voicePan(v, voices));
        ch->setVolume(0.5f);
        ch->setPaused(false);
    }
    CaptureBlocksAndRelease(state, system);
}
BENCHMARK(BM_KitMixNoRateChange)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

// The reference: each voice's PCM16 samples turned into floats, times its left and right gains, added
// into the stereo block.
void BM_ReferencePlainMix(benchmark::State& state)
{
    const int voices = int(state.range(0));
    std::vector<std::vector<short>> inputs;
    std::vector<float> gl(static_cast<std::size_t>(voices)), gr(static_cast<std::size_t>(voices));
    for (int v = 0; v < voices; ++v)
    {
        inputs.push_back(voiceSamplesAt(v, kOutRate));
        // The same pan law as in the speex reference, but with the volume 0.5 as the only other
        // factor.
        const float angle = (voicePan(v, voices) + 1.0f) * 0.785398163f;
        gl[std::size_t(v)] = 0.5f * std::cos(angle);
        gr[std::size_t(v)] = 0.5f * std::sin(angle);
    }
    std::vector<std::size_t> at(static_cast<std::size_t>(voices), 0);
    std::vector<float> out(std::size_t(kBlock) * 2);
    for (auto _ : state)
    {
        for (int b = 0; b < kBlocks; ++b)
        {
            std::memset(out.data(), 0, out.size() * sizeof(float));
            for (int v = 0; v < voices; ++v)
            {
                const std::vector<short>& in = inputs[std::size_t(v)];
                std::size_t& pos = at[std::size_t(v)];
                const float l = gl[std::size_t(v)], r = gr[std::size_t(v)];
                for (int i = 0; i < kBlock; ++i)
                {
                    const float x = float(in[pos]) * (1.0f / 32768.0f);
                    out[std::size_t(2 * i)] += x * l;
                    out[std::size_t(2 * i + 1)] += x * r;
                    // 48000 is not a multiple of 1024 (46.875 blocks), so the wrap can fall inside
                    // a block and is tested after every sample.
                    if (++pos == in.size())
                        pos = 0;
                }
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["s_per_block"] = benchmark::Counter(
        double(kBlocks), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReferencePlainMix)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
