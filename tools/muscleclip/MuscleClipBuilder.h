#pragma once
// Builds the muscle clip of an animation clip from curves: streamed curves from Hermite keys (each pair of
// keys one cubic segment, all keys of one time in one frame), dense curves sampled at a common rate, and
// constants, each with the binding that names what it animates. The blob's byte size comes from a dry run
// of the same allocations into a counting allocator, in the order a reader makes them, so a reader that
// reserves that size fills exactly one block.
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipMuscleConstant.h"

#include <cstdint>
#include <vector>

struct HermiteKey
{
    float time;
    float value;
    float inSlope;
    float outSlope;
};

class MuscleClipBuilder
{
public:
    // Keys in increasing time; a curve of one key holds its value.
    void AddStreamedCurve(const std::vector<HermiteKey>& keys, const GenericBinding& binding);
    // One sample per frame of the dense part (every dense curve has the same frame count).
    void AddDenseCurve(const std::vector<float>& samples, const GenericBinding& binding);
    void AddConstantCurve(float value, const GenericBinding& binding);
    void SetDenseTiming(float sampleRate, float beginTime);
    void SetTiming(float startTime, float stopTime, bool loopTime);

    // The muscle clip in `allocator`, or null when it fails.
    ClipMuscleConstant* Build(kinemor::memory::Allocator& allocator) const;
    // The bytes a chained block (16-byte aligned) must hold for Build to fill it alone.
    uint32_t DryRunSize() const;
    // Replaces the clip's muscle clip and bindings with the built ones (streamed, dense, then constant
    // curves, in the order they were added; the 3 or 4 curves of a transform channel added in a row under
    // one binding give that one binding), with the dry run's size recorded.
    bool BuildInto(AnimationClip& clip) const;

    uint32_t CurveCount() const;

private:
    struct Streamed
    {
        std::vector<HermiteKey> keys;
        GenericBinding binding;
    };
    struct Dense
    {
        std::vector<float> samples;
        GenericBinding binding;
    };
    struct Constant
    {
        float value;
        GenericBinding binding;
    };

    std::vector<uint32_t> StreamedWords() const;

    std::vector<Streamed> m_Streamed;
    std::vector<Dense> m_Dense;
    std::vector<Constant> m_Constants;
    float m_SampleRate = 30.0f;
    float m_BeginTime = 0.0f;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    bool m_LoopTime = false;
};
