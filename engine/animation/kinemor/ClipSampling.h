#pragma once
// Sampling the curves of a muscle clip at a time. A `ClipMemory` (one per playing clip) caches, per
// streamed curve, the segment that covers the last time sampled and where in the streamed data the next
// frame starts, so forward playback reads each frame once and going back rescans from the start. A
// `ClipOutput` receives the values of one evaluation in the clip's curve index order.
#include "engine/animation/kinemor/Clip.h"
#include "engine/animation/kinemor/Memory.h"

#include <cstdint>

namespace kinemor
{
// The segment of one streamed curve: its start time and cubic coefficients.
struct SegmentCacheEntry
{
    float time;
    float a, b, c, d;
};

struct ClipMemory
{
    SegmentCacheEntry* m_SegmentCache;
    uint32_t m_CacheCount;
    float m_CachedTime;
    // Byte offset into the streamed data of the first frame not yet applied.
    int32_t m_ReadOffset;
    // Constants copied by each full sample.
    int32_t m_ConstantCount;
};

struct ClipOutput
{
    float* m_Values;
};

// Memory for sampling `clip` into `neededValueCount` values (the streamed and dense curves and the first
// constants); the constant count is clamped to the clip's constants. Null when the allocator fails.
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t neededValueCount, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
// Zeros for every curve of the clip; null when the allocator fails.
ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

// The output of one evaluation, for the span of that evaluation: clips of up to kInlineValues curves sample
// into storage held here (no allocation per evaluation), larger ones into an allocated output. Get() is
// null when the allocator fails.
class ScopedClipOutput
{
public:
    static constexpr uint64_t kInlineValues = 256;

    ScopedClipOutput(const Clip& clip, memory::Allocator& allocator);
    ~ScopedClipOutput();
    ScopedClipOutput(const ScopedClipOutput&) = delete;
    ScopedClipOutput& operator=(const ScopedClipOutput&) = delete;

    ClipOutput* Get() const { return m_Output; }

private:
    memory::Allocator& m_Allocator;
    ClipOutput* m_Output;
    ClipOutput m_Inline;
    float m_InlineValues[kInlineValues];
};

// Writes every needed value at `time` into an output of the same clip.
void SampleClipCurves(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
// The value of curve `index` (of the combined index space) at `time`; 0 for an index past the curves.
float SampleClipCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t index);

// Whether the dense part holds a frame and all its samples; a dense part that does not is not sampled
// (its values stay 0), though its curves keep their places in the index space.
bool IsDenseClipSampleable(const DenseClip& dense);
} // namespace kinemor
