/*
 * Evaluates curves held in three stores that share one index space: streamed cubic segments first,
 * then dense frames at a fixed rate, then constants. Both samplers bring the segment cache in the
 * ClipMemory to the requested time before they read a streamed curve, so cached time, read offset
 * and segments must change together and belong to one clip. The full sampler fills an output in
 * index order, while the single-curve one finds the store by subtracting the counts before it.
 * Memory and outputs go back to the allocator that made them.
 */
#include "engine/animation/kinemor/ClipSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kinemor
{
namespace
{
constexpr size_t kFrameHeadBytes = sizeof(StreamedFrameHead);
constexpr size_t kKeyBytes = sizeof(StreamedKey);

// Horner form of a*u^3 + b*u^2 + c*u + d, with u counted from the segment's own start. With start
// 0.5, a = b = 0, c = 2 and d = 1, time 1.5 gives u = 1 and the value 3.
float Evaluate(const SegmentCacheEntry& entry, float time)
{
    const float u = time - entry.time;
    return entry.d + u * (entry.c + u * (entry.b + u * entry.a));
}

// The curves that both the clip and the memory know of.
uint32_t CachedCurveCount(const Clip& clip, const ClipMemory& memory)
{
    return std::min(clip.m_StreamedClip.curveCount, memory.m_CacheCount);
}

// Applies the frames up to `time`. A frame whose keys run past the data ends the scan; keys of curves the
// clip does not have are skipped.
void SeekStreamedCache(const Clip& clip, float time, ClipMemory& memory)
{
    // Reading several curves one by one at the same time scans the stream once.
    if (time == memory.m_CachedTime)
        return;
    // Applied segments overwrite earlier ones, so going back means replaying from the first frame.
    if (time < memory.m_CachedTime)
    {
        memory.m_CachedTime = -std::numeric_limits<float>::infinity();
        memory.m_ReadOffset = 0;
    }
    const uint8_t* data = reinterpret_cast<const uint8_t*>(clip.m_StreamedClip.data.begin());
    // The read offset is 32-bit: data past that is never reached.
    const size_t size = std::min<size_t>(size_t(clip.m_StreamedClip.data.count) * 4,
                                         std::numeric_limits<int32_t>::max() & ~3);
    const uint32_t curves = CachedCurveCount(clip, memory);
    size_t offset = static_cast<size_t>(std::max(memory.m_ReadOffset, 0));
    // Testing offset <= size first keeps the unsigned subtraction from wrapping.
    while (data != nullptr && offset <= size && size - offset >= kFrameHeadBytes)
    {
        StreamedFrameHead head;
        // Copying the record out avoids any alignment demand on the data.
        std::memcpy(&head, data + offset, kFrameHeadBytes);
        // The negated comparison also stops on a NaN time. The frame stays unread, and a later
        // call resumes at it.
        if (!(head.time <= time))
            break;
        // Computed in 64 bits so that a huge key count cannot wrap and pass the size check below.
        const uint64_t frameBytes = kFrameHeadBytes + uint64_t(head.keyCount) * kKeyBytes;
        if (frameBytes > size - offset)
            break;
        const uint8_t* keys = data + offset + kFrameHeadBytes;
        for (uint32_t k = 0; k < head.keyCount; ++k)
        {
            StreamedKey key;
            std::memcpy(&key, keys + size_t(k) * kKeyBytes, kKeyBytes);
            if (key.curveIndex >= curves)
                continue;
            // The frame's time becomes the segment's start; curves without a key in this frame
            // keep their running segment.
            memory.m_SegmentCache[key.curveIndex] = {head.time, key.coefficients[0], key.coefficients[1],
                                                     key.coefficients[2], key.coefficients[3]};
        }
        offset += static_cast<size_t>(frameBytes);
    }
    // Fits in 32 bits because the size was capped above.
    memory.m_ReadOffset = static_cast<int32_t>(std::min(offset, size));
    memory.m_CachedTime = time;
}

// The two frames around `time` and the fraction between them. Below the begin time both parts of the
// position are negative, so the fraction extrapolates from frames 0 and 1 for one frame back.
struct DenseFrames
{
    size_t frame0;
    size_t frame1;
    float fraction;
};

// Needs at least one frame, which IsDenseClipSampleable checks. With begin time 0 and rate 10,
// time 0.25 gives position 2.5: frames 2 and 3, fraction 0.5.
DenseFrames FindDenseFrames(const DenseClip& dense, float time)
{
    const float position = (time - dense.m_BeginTime) * dense.m_SampleRate;
    float whole = std::trunc(position);
    float fraction = position - whole;
    if (std::isnan(position))
    {
        // A position that is not a number reads as frame 0.
        whole = 0.0f;
        fraction = 0.0f;
    }
    else if (std::isinf(position))
        fraction = 0.0f;
    // The conversion to an integer saturates: out-of-range and infinite positions are clamped first.
    const float last = static_cast<float>(dense.m_FrameCount - 1);
    // The range reaches one step past each end, so that positions outside the clip can still be
    // told from the first and last frames.
    const int64_t index = static_cast<int64_t>(std::clamp(whole, -1.0f, last + 1.0f));
    const int64_t lastFrame = dense.m_FrameCount - 1;
    DenseFrames frames;
    frames.frame0 = static_cast<size_t>(std::clamp<int64_t>(index, 0, lastFrame));
    // Position -0.5 truncates to index 0 and pairs frames 0 and 1; -1.5 gives index -1, so both
    // are frame 0 and its value holds. Past the end both are the last frame.
    frames.frame1 = index + 1 <= 0 ? 0 : static_cast<size_t>(std::min<int64_t>(index + 1, lastFrame));
    frames.fraction = fraction;
    return frames;
}

// Samples are stored frame by frame, with all curves of a frame side by side.
float DenseValue(const DenseClip& dense, const DenseFrames& frames, uint32_t curve)
{
    const float* samples = dense.m_SampleArray.begin();
    const float y0 = samples[frames.frame0 * dense.m_CurveCount + curve];
    const float y1 = samples[frames.frame1 * dense.m_CurveCount + curve];
    return y0 + frames.fraction * (y1 - y0);
}
} // namespace

bool IsDenseClipSampleable(const DenseClip& dense)
{
    if (dense.m_CurveCount == 0 || dense.m_FrameCount < 1)
        return false;
    // The 64-bit product cannot wrap, so a short sample array is reliably refused.
    return uint64_t(dense.m_FrameCount) * dense.m_CurveCount <= dense.m_SampleArray.count;
}

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t neededValueCount, memory::Allocator& allocator)
{
    ClipMemory* memory = static_cast<ClipMemory*>(allocator.Allocate(sizeof(ClipMemory), 8));
    if (memory == nullptr)
        return nullptr;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    memory->m_SegmentCache = nullptr;
    if (streamed != 0)
    {
        const size_t bytes = size_t(streamed) * sizeof(SegmentCacheEntry);
        memory->m_SegmentCache = static_cast<SegmentCacheEntry*>(allocator.Allocate(bytes, 4));
        if (memory->m_SegmentCache == nullptr)
        {
            // The struct is released here because the caller gets null and could not free it.
            allocator.Deallocate(memory);
            return nullptr;
        }
        std::memset(memory->m_SegmentCache, 0, bytes);
    }
    memory->m_CacheCount = streamed;
    // Minus infinity lies before every finite time, so the first sample scans from the start of
    // the stream.
    memory->m_CachedTime = -std::numeric_limits<float>::infinity();
    memory->m_ReadOffset = 0;
    // With 20 needed values, 8 streamed and 7 dense curves, 5 constants remain. Signed arithmetic
    // lets a smaller need go negative and clamp to 0.
    const int64_t constants =
        int64_t(neededValueCount) - int64_t(streamed) - int64_t(clip.m_DenseClip.m_CurveCount);
    memory->m_ConstantCount =
        static_cast<int32_t>(std::clamp<int64_t>(constants, 0, clip.m_ConstantClip.data.count));
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The cache pointer lives inside the struct, so it is released first.
    allocator.Deallocate(memory->m_SegmentCache);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator)
{
    ClipOutput* output = static_cast<ClipOutput*>(allocator.Allocate(sizeof(ClipOutput), 8));
    if (output == nullptr)
        return nullptr;
    output->m_Values = nullptr;
    const uint64_t count = ClipTotalCurveCount(clip);
    if (count != 0)
    {
        // The division guards the byte count against overflow where size_t is 32 bits wide.
        output->m_Values = count <= SIZE_MAX / sizeof(float)
                               ? static_cast<float*>(allocator.Allocate(size_t(count) * sizeof(float), 4))
                               : nullptr;
        if (output->m_Values == nullptr)
        {
            allocator.Deallocate(output);
            return nullptr;
        }
        std::fill_n(output->m_Values, size_t(count), 0.0f);
    }
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

ScopedClipOutput::ScopedClipOutput(const Clip& clip, memory::Allocator& allocator)
    : m_Allocator(allocator), m_Output(nullptr), m_Inline{nullptr}
{
    const uint64_t count = ClipTotalCurveCount(clip);
    // The array is left uninitialised by the constructor, and just the part the clip uses is
    // cleared below.
    if (count > kInlineValues)
    {
        m_Output = CreateClipOutput(clip, allocator);
        return;
    }
    // The zeros CreateClipOutput gives.
    if (count != 0)
    {
        m_Inline.m_Values = m_InlineValues;
        std::fill_n(m_InlineValues, size_t(count), 0.0f);
    }
    m_Output = &m_Inline;
}

ScopedClipOutput::~ScopedClipOutput()
{
    // The inline output is part of this object and must not reach the allocator.
    if (m_Output != &m_Inline)
        DestroyClipOutput(m_Output, m_Allocator);
}

// The output needs room for all the clip's curves. Entries that no store supplies are not written,
// so they keep the zeros a new output starts with.
void SampleClipCurves(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    float* values = output.m_Values;
    if (streamed > 0)
    {
        SeekStreamedCache(clip, time, memory);
        const uint32_t cached = CachedCurveCount(clip, memory);
        const SegmentCacheEntry* cache = memory.m_SegmentCache;
        uint32_t i = 0;
        for (; i + 4 <= cached; i += 4)
        {
            values[i] = Evaluate(cache[i], time);
            values[i + 1] = Evaluate(cache[i + 1], time);
            values[i + 2] = Evaluate(cache[i + 2], time);
            values[i + 3] = Evaluate(cache[i + 3], time);
        }
        for (; i < cached; ++i)
            values[i] = Evaluate(cache[i], time);
    }
    const DenseClip& dense = clip.m_DenseClip;
    if (IsDenseClipSampleable(dense))
    {
        const DenseFrames frames = FindDenseFrames(dense, time);
        for (uint32_t curve = 0; curve < dense.m_CurveCount; ++curve)
            values[size_t(streamed) + curve] = DenseValue(dense, frames, curve);
    }
    if (memory.m_ConstantCount > 0)
    {
        const size_t count = std::min<size_t>(size_t(memory.m_ConstantCount), clip.m_ConstantClip.data.count);
        // Constants start after the dense curves' places even when the dense part was not sampled.
        std::copy_n(clip.m_ConstantClip.data.begin(), count, values + size_t(streamed) + dense.m_CurveCount);
    }
}

// With 8 streamed and 7 dense curves, index 17 becomes dense index 9, which is past the 7, and
// then constant 2.
float SampleClipCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t index)
{
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    const DenseClip& dense = clip.m_DenseClip;
    if (index < streamed)
    {
        SeekStreamedCache(clip, time, memory);
        return index < CachedCurveCount(clip, memory) ? Evaluate(memory.m_SegmentCache[index], time) : 0.0f;
    }
    const uint64_t denseIndex = uint64_t(index) - streamed;
    if (denseIndex < dense.m_CurveCount)
    {
        if (!IsDenseClipSampleable(dense))
            return 0.0f;
        return DenseValue(dense, FindDenseFrames(dense, time), static_cast<uint32_t>(denseIndex));
    }
    const uint64_t constantIndex = denseIndex - dense.m_CurveCount;
    // Bounded by the clip's own constants, not by the memory's m_ConstantCount, so constants
    // beyond those a full sample copies can be read too.
    return constantIndex < clip.m_ConstantClip.data.count ? clip.m_ConstantClip.data[uint32_t(constantIndex)]
                                                          : 0.0f;
}
} // namespace kinemor
