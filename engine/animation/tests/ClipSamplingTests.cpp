// Sampling a muscle clip's streamed, dense and constant curves, forward and back, and data that lies about
// its sizes.
#include <gtest/gtest.h>

#include "engine/animation/kinemor/ClipSampling.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using namespace kinemor;

uint32_t Bits(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

// A streamed frame at `time` with keys {curve, a, b, c, d}.
void AddFrame(std::vector<uint32_t>& words, float time, const std::vector<std::vector<float>>& keys)
{
    words.push_back(Bits(time));
    words.push_back(static_cast<uint32_t>(keys.size()));
    for (const std::vector<float>& key : keys)
    {
        words.push_back(static_cast<uint32_t>(key[0]));
        for (int i = 1; i < 5; ++i)
            words.push_back(Bits(key[i]));
    }
}

struct ClipData
{
    std::vector<uint32_t> streamed;
    uint32_t streamedCurves = 0;
    int32_t frames = 0;
    uint32_t denseCurves = 0;
    float rate = 1.0f;
    float begin = 0.0f;
    std::vector<float> samples;
    std::vector<float> constants;
};

template <class T>
void Place(OffsetArray<T>& array, memory::Allocator& allocator, const std::vector<T>& values)
{
    T* elements = AllocateBlobElements<T>(&allocator, values.size(), 4);
    if (elements != nullptr)
        std::copy(values.begin(), values.end(), elements);
    array.count = static_cast<uint32_t>(values.size());
    array.data.Set(elements);
}

// The clip, its memory for every curve and an output, released together.
struct SampledClip
{
    memory::ChainedAllocator blob{1024};
    memory::KinemorAllocator heap{kMemAnimation};
    Clip* clip;
    ClipMemory* memory;
    ClipOutput* output;

    explicit SampledClip(const ClipData& data, int64_t neededValues = -1)
    {
        clip = AllocateBlobElements<Clip>(&blob, 1, 8);
        Place(clip->m_StreamedClip.data, blob, data.streamed);
        clip->m_StreamedClip.curveCount = data.streamedCurves;
        clip->m_DenseClip.m_FrameCount = data.frames;
        clip->m_DenseClip.m_CurveCount = data.denseCurves;
        clip->m_DenseClip.m_SampleRate = data.rate;
        clip->m_DenseClip.m_BeginTime = data.begin;
        Place(clip->m_DenseClip.m_SampleArray, blob, data.samples);
        Place(clip->m_ConstantClip.data, blob, data.constants);
        const uint32_t count = static_cast<uint32_t>(ClipTotalCurveCount(*clip));
        memory =
            CreateClipMemory(*clip, neededValues < 0 ? count : static_cast<uint32_t>(neededValues), heap);
        output = CreateClipOutput(*clip, heap);
    }
    ~SampledClip()
    {
        DestroyClipMemory(memory, heap);
        DestroyClipOutput(output, heap);
    }
    std::vector<float> Sample(float time)
    {
        SampleClipCurves(*clip, time, *memory, *output);
        return std::vector<float>(output->m_Values, output->m_Values + ClipTotalCurveCount(*clip));
    }
};

// Streamed curve 0 is x = 2t from 0 s and 3 from 1 s; streamed curve 1 is 5; two dense frames at 1 Hz (0
// and 2); one constant 7.
ClipData Mixed()
{
    ClipData data;
    AddFrame(data.streamed, 0.0f, {{0, 0, 0, 2, 0}, {1, 0, 0, 0, 5}});
    AddFrame(data.streamed, 1.0f, {{0, 0, 0, 0, 3}});
    data.streamedCurves = 2;
    data.frames = 2;
    data.denseCurves = 1;
    data.samples = {0.0f, 2.0f};
    data.constants = {7.0f};
    return data;
}

TEST(ClipSamplingTest, StreamedDenseAndConstantCurvesAtATime)
{
    struct Case
    {
        float time;
        std::vector<float> values;
    };
    const Case cases[] = {
        {0.25f, {0.5f, 5.0f, 0.5f, 7.0f}},
        {0.75f, {1.5f, 5.0f, 1.5f, 7.0f}},
        // A time equal to a frame's time applies that frame's keys.
        {1.0f, {3.0f, 5.0f, 2.0f, 7.0f}},
        // Past the last dense frame its values hold.
        {4.0f, {3.0f, 5.0f, 2.0f, 7.0f}},
        // One frame before the dense begin time extrapolates; further back holds frame 0.
        {-0.5f, {0.0f, 0.0f, -1.0f, 7.0f}},
        {-3.0f, {0.0f, 0.0f, 0.0f, 7.0f}},
    };
    for (const Case& test : cases)
    {
        SampledClip fresh(Mixed());
        EXPECT_EQ(fresh.Sample(test.time), test.values) << test.time;
        for (uint32_t i = 0; i < 4; ++i)
        {
            SampledClip single(Mixed());
            EXPECT_EQ(SampleClipCurve(*single.clip, test.time, *single.memory, i), test.values[i]) << i;
        }
    }
    SampledClip clip(Mixed());
    EXPECT_EQ(SampleClipCurve(*clip.clip, 0.25f, *clip.memory, 4), 0.0f);
}

TEST(ClipSamplingTest, SeekingBackRescansAndTheSameTimeReadsNothing)
{
    SampledClip clip(Mixed());
    const std::vector<float> at025 = clip.Sample(0.25f);
    EXPECT_EQ(clip.memory->m_ReadOffset, 48);
    clip.Sample(1.5f);
    EXPECT_EQ(clip.memory->m_ReadOffset, 76);
    EXPECT_EQ(clip.memory->m_CachedTime, 1.5f);
    // The same time again leaves the cache where it is, even when the cached entry is changed behind it.
    clip.memory->m_SegmentCache[1].d = 9.0f;
    EXPECT_EQ(clip.Sample(1.5f)[1], 9.0f);
    EXPECT_EQ(clip.Sample(0.25f), at025);
    EXPECT_EQ(clip.memory->m_ReadOffset, 48);

    // Times that never order (NaN) neither crash nor move the dense lookup out of its frames.
    const std::vector<float> nan = clip.Sample(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan[3], 7.0f);
    EXPECT_EQ(clip.Sample(std::numeric_limits<float>::infinity())[2], 2.0f);
    EXPECT_EQ(clip.Sample(1e30f)[2], 2.0f);
    EXPECT_EQ(clip.Sample(-1e30f)[2], 0.0f);
}

TEST(ClipSamplingTest, PartsAClipLacksAreSkipped)
{
    ClipData oneFrame;
    oneFrame.frames = 1;
    oneFrame.denseCurves = 2;
    oneFrame.samples = {4.0f, 6.0f};
    SampledClip dense(oneFrame);
    EXPECT_EQ(dense.memory->m_CacheCount, 0u);
    EXPECT_EQ(dense.Sample(-0.5f), (std::vector<float>{4.0f, 6.0f}));
    EXPECT_EQ(dense.Sample(10.0f), (std::vector<float>{4.0f, 6.0f}));

    // A memory that needs no constants copies none: the output keeps its zeros there.
    SampledClip noConstants(Mixed(), 3);
    EXPECT_EQ(noConstants.memory->m_ConstantCount, 0);
    EXPECT_EQ(noConstants.Sample(0.25f)[3], 0.0f);

    ClipData empty;
    SampledClip nothing(empty);
    EXPECT_EQ(nothing.output->m_Values, nullptr);
    nothing.Sample(1.0f);

    memory::KinemorAllocator heap(kMemAnimation);
    DestroyClipMemory(nullptr, heap);
    DestroyClipOutput(nullptr, heap);
}

struct LyingCase
{
    const char* name;
    ClipData data;
    int64_t neededValues;
    std::vector<float> values; // at 0.5 s
    int32_t constantCount;
};

ClipData WithStreamed(std::vector<uint32_t> words, uint32_t curves)
{
    ClipData data;
    data.streamed = std::move(words);
    data.streamedCurves = curves;
    return data;
}

ClipData WithDense(int32_t frames, uint32_t curves, std::vector<float> samples)
{
    ClipData data;
    data.frames = frames;
    data.denseCurves = curves;
    data.samples = std::move(samples);
    return data;
}

TEST(ClipSamplingTest, LyingDataStaysInsideItsArrays)
{
    std::vector<uint32_t> overrun;
    AddFrame(overrun, 0.0f, {{0, 0, 0, 0, 1}});
    AddFrame(overrun, 0.25f, {{1, 0, 0, 0, 2}});
    overrun[8] = 100; // the second frame claims 100 keys
    std::vector<uint32_t> foreign;
    AddFrame(foreign, 0.0f, {{7, 0, 0, 0, 9}, {1, 0, 0, 0, 2}});
    std::vector<uint32_t> cutHead = {Bits(0.0f)};
    ClipData constants;
    constants.constants = {1.0f, 2.0f};
    const LyingCase cases[] = {
        {"overrunning frame ends the scan", WithStreamed(overrun, 2), -1, {1.0f, 0.0f}, 0},
        {"key of a curve past the streamed ones", WithStreamed(foreign, 2), -1, {0.0f, 2.0f}, 0},
        {"frame head cut short", WithStreamed(cutHead, 1), -1, {0.0f}, 0},
        {"dense without frames", WithDense(0, 2, {1.0f, 2.0f}), -1, {0.0f, 0.0f}, 0},
        {"dense with too few samples", WithDense(3, 2, {1.0f, 2.0f}), -1, {0.0f, 0.0f}, 0},
        {"more values needed than the clip has", constants, 10, {1.0f, 2.0f}, 2},
        {"fewer values needed than streamed and dense", Mixed(), 1, {1.0f, 5.0f, 1.0f, 0.0f}, 0},
    };
    for (const LyingCase& test : cases)
    {
        SampledClip clip(test.data, test.neededValues);
        EXPECT_EQ(clip.memory->m_ConstantCount, test.constantCount) << test.name;
        EXPECT_EQ(clip.Sample(0.5f), test.values) << test.name;
        EXPECT_EQ(SampleClipCurve(*clip.clip, 0.5f, *clip.memory, 0), test.values[0]) << test.name;
    }
}
} // namespace
