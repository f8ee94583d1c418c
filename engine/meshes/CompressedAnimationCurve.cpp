// Rotation curves to and from their packed form.
#include "engine/meshes/CompressedAnimationCurve.h"

#include <cstring>

namespace
{
// Six bits leave at most 64 distinct values, and the slopes of a curve share the one range and
// start of m_Slopes, so a single steep key coarsens the rest.
constexpr int32_t kSlopeBits = 6;
} // namespace

void CompressedAnimationCurve::Compress(const QuaternionCurve& rotation)
{
    const AnimationCurveQuat& curve = rotation.curve;
    const uint32_t count = static_cast<uint32_t>(curve.GetKeyCount());
    dynamic_array<float> times(kMemTempAlloc);
    dynamic_array<float> values(kMemTempAlloc);
    times.resize_uninitialized(count);
    values.resize_uninitialized(size_t{count} * 4);
    // The comparison is exact and covers the whole curve: one differing component in one key
    // selects the longer layout, and so does a NaN slope, which is unequal even to itself. A curve
    // without keys stays on the short layout.
    bool slopesEqual = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        const AnimationCurveQuat::Keyframe& key = curve.GetKey(static_cast<int>(i));
        times[i] = key.time;
        std::memcpy(&values[size_t{i} * 4], &key.value.x, 4 * sizeof(float));
        const float* in = &key.inSlope.x;
        const float* out = &key.outSlope.x;
        for (int k = 0; k < 4; ++k)
            slopesEqual = slopesEqual && in[k] == out[k];
    }
    dynamic_array<float> slopes(kMemTempAlloc);
    slopes.resize_uninitialized(size_t{count} * (slopesEqual ? 4 : 8));
    for (uint32_t i = 0; i < count; ++i)
    {
        const AnimationCurveQuat::Keyframe& key = curve.GetKey(static_cast<int>(i));
        std::memcpy(&slopes[size_t{i} * 4], &key.inSlope.x, 4 * sizeof(float));
        // Out-slopes start after the in-slopes of the whole curve. With 3 keys the in-slopes fill
        // floats 0 to 11, and the out-slope of key 1 goes to (3 + 1) * 4 = 16 up to 19.
        if (!slopesEqual)
            std::memcpy(&slopes[(size_t{count} + i) * 4], &key.outSlope.x, 4 * sizeof(float));
    }
    m_Times.PackKeyTimes(times.data(), count);
    m_Values.PackQuaternions(values.data(), count);
    // Packed as single floats, so the item count is 4 or 8 times the key count. No flag records
    // the layout; Decompress recognises it by that count.
    m_Slopes.PackFloats(slopes.data(), 1, sizeof(float), static_cast<uint32_t>(slopes.size()), kSlopeBits, false);
    m_PreInfinity = curve.GetPreInfinityInternal();
    m_PostInfinity = curve.GetPostInfinityInternal();
    m_Path = rotation.path;
}

bool CompressedAnimationCurve::Decompress(QuaternionCurve& rotation) const
{
    const uint32_t count = m_Values.m_NumItems;
    const uint64_t slopeItems = m_Slopes.m_NumItems;
    // The products are 64-bit so that a huge stored count cannot wrap round and match. With no
    // keys both sides are 0, which passes as an empty curve.
    const bool slopesEqual = slopeItems == uint64_t{count} * 4;
    if (m_Times.m_NumItems != count || (!slopesEqual && slopeItems != uint64_t{count} * 8))
        return false;
    // The rotations take 4 bytes each whatever the other vectors claim, so this bounds what is allocated.
    if (uint64_t{count} * 4 > m_Values.m_Data.size() || !m_Times.CanUnpack(0, count) ||
        !m_Slopes.CanUnpack(0, slopeItems))
        return false;
    dynamic_array<float> times(kMemTempAlloc);
    dynamic_array<float> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    times.resize_uninitialized(count);
    values.resize_uninitialized(size_t{count} * 4);
    slopes.resize_uninitialized(static_cast<size_t>(slopeItems));
    if (!m_Times.UnpackKeyTimes(times.data()) || !m_Values.UnpackQuaternions(values.data()) ||
        (slopeItems != 0 && !m_Slopes.UnpackFloats(slopes.data(), 1, sizeof(float))))
        return false;

    // The keys go into a local curve that is moved to the caller at the end, after the last point
    // where this method can return false.
    AnimationCurveQuat curve;
    dynamic_array<AnimationCurveQuat::Keyframe>& keys = curve.GetKeys();
    keys.resize_initialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        AnimationCurveQuat::Keyframe& key = keys[i];
        key.time = times[i];
        std::memcpy(&key.value.x, &values[size_t{i} * 4], 4 * sizeof(float));
        std::memcpy(&key.inSlope.x, &slopes[size_t{i} * 4], 4 * sizeof(float));
        // With the short layout the out-slope is read from the in-slope's floats, which restores
        // the equality Compress found.
        const size_t outSlope = slopesEqual ? size_t{i} * 4 : (size_t{count} + i) * 4;
        std::memcpy(&key.outSlope.x, &slopes[outSlope], 4 * sizeof(float));
    }
    // Each wrap mode set through the curve, which drops its caches.
    curve.SetPreInfinityInternal(m_PreInfinity);
    curve.SetPostInfinityInternal(m_PostInfinity);
    curve.InvalidateCache();
    rotation.curve = std::move(curve);
    rotation.path = m_Path;
    return true;
}
