// A muscle clip of 200 streamed curves played for 10 s at 60 frames a second, against a hand-written
// Hermite loop over the same keys that keeps its current segment per curve (goal: 1.2 times its time or
// less); and 10,000 float and bool writes through bound curves against direct stores (goal: 1.5 times).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/kinemor/ClipSampling.h"

namespace
{
using namespace kinemor;

constexpr int kCurves = 200;
// 30 keys a second over 10 s, with both ends keyed, make 30 * 10 + 1 = 301 keys and so 300
// segments.
constexpr float kKeyRate = 30.0f;
constexpr int kKeys = 301; // 10 s of keys
constexpr float kPlayRate = 60.0f;
// 10 s at 60 frames a second. The last frame plays at 599 / 60 = 9.983 s, still inside the segment
// that ends at the last key, so no sample runs past the keys.
constexpr int kFrames = 600;
constexpr int kWrites = 10000;

// All curves share one list of times; values[c][i] and slopes[c][i] belong to times[i].
struct Keys
{
    std::vector<float> times;
    std::vector<float> values[kCurves];
    std::vector<float> slopes[kCurves];
};

const Keys& TheKeys()
{
    // Built on the first call and then shared, so the streamed clip and the hand-written loop read
    // the same numbers.
    static const Keys keys = []
    {
        Keys k;
        for (int i = 0; i < kKeys; ++i)
            k.times.push_back(static_cast<float>(i) / kKeyRate);
        for (int c = 0; c < kCurves; ++c)
            for (int i = 0; i < kKeys; ++i)
            {
                const float t = k.times[i];
                k.values[c].push_back(std::sin(t * (1.0f + 0.01f * c)));
                // The slope is the exact derivative of the value: sin(w * t) gives w * cos(w * t),
                // with w = 1 + 0.01 * c running from 1 to 2.99 over the curves.
                k.slopes[c].push_back((1.0f + 0.01f * c) * std::cos(t * (1.0f + 0.01f * c)));
            }
        return k;
    }();
    return keys;
}

uint32_t Bits(float value)
{
    uint32_t word;
    // Copies the bit pattern, since a cast to an integer would convert the number and reading it
    // through another pointer type is undefined.
    std::memcpy(&word, &value, 4);
    return word;
}

// The same keys as streamed frames: one frame per key time with a cubic segment for every curve.
struct StreamedClipData
{
    memory::ChainedAllocator blob{1 << 20};
    Clip* clip = nullptr;

    StreamedClipData()
    {
        const Keys& k = TheKeys();
        std::vector<uint32_t> words;
        // A frame needs the key after it to close its segment, so the last key starts none. Each
        // frame takes 2 + 200 * 5 = 1002 words: time, curve count, then index and four
        // coefficients per curve.
        for (int i = 0; i + 1 < kKeys; ++i)
        {
            const float dt = k.times[i + 1] - k.times[i];
            words.push_back(Bits(k.times[i]));
            words.push_back(kCurves);
            for (int c = 0; c < kCurves; ++c)
            {
                const float p0 = k.values[c][i], p1 = k.values[c][i + 1];
                const float m0 = k.slopes[c][i], m1 = k.slopes[c][i + 1];
                // Turns the Hermite segment into a * u^3 + b * u^2 + m0 * u + p0, where u is
                // seconds since the segment's key. With p0 = 0, p1 = 1, flat slopes and dt = 1, a
                // is -2 and b is 3, which gives 1 at u = 1.
                const float a = (2 * p0 + dt * m0 - 2 * p1 + dt * m1) / (dt * dt * dt);
                const float b = (-3 * p0 - 2 * dt * m0 + 3 * p1 - dt * m1) / (dt * dt);
                words.push_back(static_cast<uint32_t>(c));
                words.push_back(Bits(a));
                words.push_back(Bits(b));
                words.push_back(Bits(m0));
                words.push_back(Bits(p0));
            }
        }
        clip = AllocateBlobElements<Clip>(&blob, 1, 8);
        // The words are copied into the same blob as the clip, because the vector dies with this
        // constructor while the clip goes on pointing at them.
        uint32_t* data = AllocateBlobElements<uint32_t>(&blob, words.size(), 4);
        std::memcpy(data, words.data(), words.size() * 4);
        // The count is in 32-bit words, not in frames or bytes.
        clip->m_StreamedClip.data.count = static_cast<uint32_t>(words.size());
        clip->m_StreamedClip.data.data.Set(data);
        clip->m_StreamedClip.curveCount = kCurves;
    }
};

void BM_MuscleClipStreamedPlayback(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the clip is encoded once, outside the timed loop.
    static StreamedClipData data;
    memory::KinemorAllocator heap(kMemAnimation);
    // Lives across all iterations, so the first frame of each later iteration steps back from
    // 9.983 s to 0 with the memory the last one left.
    ClipMemory* memory = CreateClipMemory(*data.clip, kCurves, heap);
    ClipOutput* output = CreateClipOutput(*data.clip, heap);
    for (auto _ : state)
    {
        for (int f = 0; f < kFrames; ++f)
        {
            SampleClipCurves(*data.clip, static_cast<float>(f) / kPlayRate, *memory, *output);
            benchmark::DoNotOptimize(output->m_Values);
        }
        benchmark::ClobberMemory();
    }
    DestroyClipMemory(memory, heap);
    DestroyClipOutput(output, heap);
    // 600 * 200 = 120,000 curve samples an iteration, counted the same way in the hand-written
    // loop so that the item rates compare.
    state.SetItemsProcessed(state.iterations() * kFrames * kCurves);
}
BENCHMARK(BM_MuscleClipStreamedPlayback);

void BM_HandWrittenHermitePlayback(benchmark::State& state)
{
    const Keys& k = TheKeys();
    std::vector<float> values(kCurves);
    std::vector<int> segment(kCurves);
    for (auto _ : state)
    {
        // Segments only move forward below, so each playback has to start again from the first
        // one.
        std::fill(segment.begin(), segment.end(), 0);
        for (int f = 0; f < kFrames; ++f)
        {
            const float t = static_cast<float>(f) / kPlayRate;
            for (int c = 0; c < kCurves; ++c)
            {
                int& i = segment[c];
                // A time equal to a key's moves on to the segment that key starts. The bound stops
                // i at 299, which keeps i + 1 on the last key.
                while (i + 2 < kKeys && k.times[i + 1] <= t)
                    ++i;
                const float dt = k.times[i + 1] - k.times[i];
                const float s = (t - k.times[i]) / dt;
                const float s2 = s * s, s3 = s2 * s;
                // The slopes are per second while s runs from 0 to 1 over the segment, hence the
                // factor dt on both slope terms.
                values[c] = (2 * s3 - 3 * s2 + 1) * k.values[c][i] + (s3 - 2 * s2 + s) * dt * k.slopes[c][i] +
                            (-2 * s3 + 3 * s2) * k.values[c][i + 1] + (s3 - s2) * dt * k.slopes[c][i + 1];
            }
            benchmark::DoNotOptimize(values.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kCurves);
}
BENCHMARK(BM_HandWrittenHermitePlayback);

// Fields as a component would hold them, bound as the binder binds them.
struct Fields
{
    float speeds[16] = {};
    uint8_t flags[16] = {};
};

void BM_BoundCurveWrites(benchmark::State& state)
{
    Fields fields;
    // Curves 0-15 point at the floats and 16-31 at the flags, so fields must outlive them.
    BoundCurve curves[32];
    for (int i = 0; i < 16; ++i)
    {
        curves[i].targetPtr = &fields.speeds[i];
        curves[i].targetType = kBindFloat;
        curves[16 + i].targetPtr = &fields.flags[i];
        curves[16 + i].targetType = kBindBool;
    }
    for (auto _ : state)
    {
        for (int w = 0; w < kWrites; ++w)
            SetCurveFloatValue(curves[w & 31], static_cast<float>(w & 7));
        benchmark::DoNotOptimize(&fields);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_BoundCurveWrites);

void BM_DirectStores(benchmark::State& state)
{
    Fields fields;
    for (auto _ : state)
    {
        for (int w = 0; w < kWrites; ++w)
        {
            const float value = static_cast<float>(w & 7);
            const int slot = w & 31;
            // The same split as the bound curves: floats in slots 0-15, flags above. A flag is set
            // when the value lies more than 0.001 from zero.
            if (slot < 16)
                fields.speeds[slot] = value;
            else
                fields.flags[slot - 16] = value > 0.001f || value < -0.001f;
            // Later passes store the same values again; making the fields visible after each write
            // keeps the compiler from dropping or merging those stores.
            benchmark::DoNotOptimize(&fields);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_DirectStores);
} // namespace

BENCHMARK_MAIN();
