/*
 * Carries sampled curve values into typed value arrays, and moves those arrays to and from
 * skeleton poses. Per-slot offset tables say where each position, rotation, scale, float or
 * integer starts in the samples, and a mask records which slots were given a value. The same
 * tables, filtered by a mask, pick the stored start, stop and reference values. The pose functions
 * share a per-node table of value indices and visit either a chain of ancestors or a range of
 * nodes; a channel without an index takes the default pose when reading and is skipped when
 * writing.
 */
#include "engine/animation/kinemor/ClipValues.h"

#include "engine/animation/kinemor/ClipMotion.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kinemor
{
namespace
{

// A missing table acts as if no slot had a curve: -1 is the "no offset" answer the callers test
// for.
int16_t OffsetAt(const int16_t* offsets, uint32_t i)
{
    return offsets == nullptr ? int16_t(-1) : offsets[i];
}

// The offset must not be negative, and the samples must reach two floats past it. The fourth lane
// is set to 0.
float4 ReadVector(const float* sampled, int32_t offset)
{
    return {sampled[offset], sampled[offset + 1], sampled[offset + 2], 0.0f};
}

// Positions and scales: three floats from the offset, else the default.
void WriteVectors(const OffsetArray<float4>& defaults, const int16_t* offsets, const float* sampled,
                  OffsetArray<float4>& values, OffsetArray<uint8_t>& mask, bool writeDefaults)
{
    // The arrays' counts and places are read once: a store through a byte of the mask could alias any of
    // them and would make the loop load them again per value.
    const uint32_t count = values.count;
    const uint32_t defaultCount = defaults.count;
    const float4* const defaultValues = defaults.data.Get();
    float4* const out = values.data.Get();
    uint8_t* const written = mask.data.Get();
    for (uint32_t i = 0; i < count; ++i)
    {
        // The mask is indexed with the values' count, so it must be at least as long.
        const int16_t offset = OffsetAt(offsets, i);
        if (offset < 0)
        {
            // A slot past the end of the defaults keeps the value it had.
            if (i < defaultCount)
                out[i] = defaultValues[i];
            // The flag becomes 1 or 0: a defaulted slot counts as written just when the caller
            // asks for that.
            written[i] = writeDefaults;
        }
        else
        {
            out[i] = ReadVector(sampled, offset);
            written[i] = 1;
        }
    }
}

// The instance ID that an object-reference sample selects, or false for a sample outside the table.
bool SelectReference(const AnimationSetClip& clip, float sample, uint32_t stride, int32_t& id)
{
    // The negated comparisons also reject a sample that is not a number, before it is converted to
    // an integer.
    if (!(sample >= 0.0f) || !(sample < float(clip.m_ObjectReferenceCount)) || clip.m_ObjectReferences == nullptr)
        return false;
    // The fraction is dropped: with 4 references, a sample of 2.7 selects entry 2.
    const uint32_t index = uint32_t(sample);
    if (index >= clip.m_ObjectReferenceCount)
        return false;
    // The stride is in bytes and the ID is read from the start of each entry, so entries may be
    // larger than the ID. The copy needs no alignment.
    std::memcpy(&id, reinterpret_cast<const char*>(clip.m_ObjectReferences) + size_t(index) * stride, sizeof(id));
    return true;
}

// The value of `curve` in the clip's start, stop or reference values.
struct EdgeValues
{
    // Held by reference, so the constant must outlive this object.
    const ClipMuscleConstant& muscle;

    // Has to succeed before Start, Stop or Reference is called, since they index without a check
    // of their own. With 10 stored curves, a position at curve 8 needs 8, 9 and 10 and is refused;
    // at curve 7 it fits.
    bool Has(int32_t curve, uint32_t count) const
    {
        return curve >= 0 && uint64_t(curve) + count <= muscle.m_ValueArrayDelta.count;
    }
    float Start(int32_t curve) const { return muscle.m_ValueArrayDelta[uint32_t(curve)].m_Start; }
    float Stop(int32_t curve) const { return muscle.m_ValueArrayDelta[uint32_t(curve)].m_Stop; }
    float Reference(int32_t curve) const
    {
        const OffsetArray<float>& pose = muscle.m_ValueArrayReferencePose;
        // A reference pose that is missing or too short falls back to the curve's start value.
        return uint32_t(curve) < pose.count ? pose[uint32_t(curve)] : Start(curve);
    }
};

// Visits `node` and its ancestors below `stopNode`, root-most first. Parent indices come from data: a
// parent that does not precede its child ends the chain, so every walk ends. The chain is kept on the
// stack; a longer one visits its upper part by walking up again for each node, without allocating.
template <class Visit>
void WalkChain(const Skeleton& skeleton, uint32_t poseCount, int32_t node, int32_t stopNode, Visit visit)
{
    // The smaller count keeps each visited index inside both the skeleton and the pose.
    const int32_t count = int32_t(std::min(skeleton.m_NodeCount, poseCount));
    // The stop node itself is not visited, and neither is anything above it.
    auto valid = [&](int32_t n) { return n >= 0 && n != stopNode && n < count; };
    auto next = [&](int32_t n) {
        const int32_t parent = skeleton.Node(n).m_ParentIndex;
        // Requiring the parent's index to be lower makes the walk strictly descend, so cyclic data
        // cannot loop forever.
        return parent < n && valid(parent) ? parent : -1;
    };
    constexpr uint32_t kChainStack = 256;
    int32_t chain[kChainStack];
    uint32_t length = 0;
    int32_t top = valid(node) ? node : -1;
    // Collects from the node upwards; the loop at the end reads the array backwards. A chain 5, 3,
    // 0 is visited as 0, 3, 5.
    while (top != -1 && length < kChainStack)
    {
        chain[length++] = top;
        top = next(top);
    }
    // Here `top` is the first ancestor that did not fit. For a chain of 258 nodes, 256 are stored
    // and the depth is 2: k = 1 steps up once to the root-most node, then k = 0 visits `top`.
    // These must come before the stored nodes to keep the order.
    if (top != -1)
    {
        uint32_t depth = 0;
        for (int32_t n = top; n != -1; n = next(n))
            ++depth;
        for (uint32_t k = depth; k-- > 0;)
        {
            int32_t n = top;
            for (uint32_t step = 0; step < k; ++step)
                n = next(n);
            visit(n);
        }
    }
    for (uint32_t i = length; i-- > 0;)
        visit(chain[i]);
}
} // namespace

// Each component is a sum of two products of half-angle sines and cosines; the order changes
// nothing but the pair of sign rows applied to them. For (90, 0, 0) degrees, `a` is about (0.707,
// 0, 0, 0.707) before the signs, and `b` is zero because each of its terms contains the sine of y.
float4 EulerToQuaternionApprox(const float3& degrees, int32_t order)
{
    // An order outside 0 to 5 counts as 0. That includes the -1 that OffsetAt gives when the clip
    // has no order table.
    if (order < 0 || order > 5)
        order = 0;
    float sx, cx, sy, cy, sz, cz;
    SinCos(degrees.x * kDegreesToRadians * 0.5f, sx, cx);
    SinCos(degrees.y * kDegreesToRadians * 0.5f, sy, cy);
    SinCos(degrees.z * kDegreesToRadians * 0.5f, sz, cz);
    const float4 a = {sx * cy * cz, sx * cy * sz, cx * cy * sz, cx * cy * cz};
    const float4 b = {cx * sy * sz, cx * sy * cz, sx * sy * cz, sx * sy * sz};
    return math::Add(math::Mul(kSignTable[2 * order], a), math::Mul(kSignTable[2 * order + 1], b));
}

// Each slot is filled from its curve if it has one, else from the defaults, and its mask entry is
// set in the same pass. The sampled array must cover the offsets in the clip's tables.
void WriteClipValues(const ValueArray& defaults, const AnimationSetClip& clip, const float* sampled,
                     uint32_t referenceStride, ValueArray& values, ValueArrayMask& mask, bool writeDefaults)
{
    WriteVectors(defaults.m_PositionValues, clip.m_PositionIndex, sampled, values.m_PositionValues,
                 mask.m_PositionValues, writeDefaults);
    WriteVectors(defaults.m_ScaleValues, clip.m_ScaleIndex, sampled, values.m_ScaleValues, mask.m_ScaleValues,
                 writeDefaults);
    for (uint32_t i = 0; i < values.m_QuaternionValues.count; ++i)
    {
        const int16_t quaternion = OffsetAt(clip.m_QuaternionIndex, i);
        const int16_t euler = OffsetAt(clip.m_EulerIndex, i);
        // A quaternion curve wins over an Euler curve for the same slot. Its four floats are
        // copied without normalising.
        if (quaternion >= 0)
        {
            const float* q = sampled + quaternion;
            values.m_QuaternionValues[i] = {q[0], q[1], q[2], q[3]};
        }
        else if (euler >= 0)
            values.m_QuaternionValues[i] =
                EulerToQuaternionApprox(math::Stored(ReadVector(sampled, euler)), OffsetAt(clip.m_EulerOrder, i));
        else
        {
            if (i < defaults.m_QuaternionValues.count)
                values.m_QuaternionValues[i] = defaults.m_QuaternionValues[i];
            mask.m_QuaternionValues[i] = writeDefaults;
            // Skips the line after the branches, which would mark the defaulted slot as written.
            continue;
        }
        mask.m_QuaternionValues[i] = 1;
    }
    for (uint32_t i = 0; i < values.m_FloatValues.count; ++i)
    {
        const int16_t offset = OffsetAt(clip.m_FloatIndex, i);
        if (offset >= 0)
            values.m_FloatValues[i] = sampled[offset];
        else if (i < defaults.m_FloatValues.count)
            values.m_FloatValues[i] = defaults.m_FloatValues[i];
        // The mask is set even where neither a curve nor a default supplied a value.
        mask.m_FloatValues[i] = offset >= 0 ? 1 : writeDefaults;
    }
    for (uint32_t i = 0; i < values.m_IntValues.count; ++i)
    {
        const int16_t offset = OffsetAt(clip.m_IntIndex, i);
        int32_t id = 0;
        // The sample is an index into the reference table, not the integer itself.
        if (offset >= 0 && SelectReference(clip, sampled[offset], referenceStride, id))
        {
            values.m_IntValues[i] = id;
            mask.m_IntValues[i] = 1;
            continue;
        }
        if (i < defaults.m_IntValues.count)
            values.m_IntValues[i] = defaults.m_IntValues[i];
        // A slot whose curve selects no reference takes the default value but still counts as
        // written, whatever writeDefaults says.
        mask.m_IntValues[i] = offset >= 0 ? 1 : writeDefaults;
    }
}

// Fills just the slots that the mask marks and whose curves lie inside the stored values; the rest
// keep their contents. Loops are bounded by the mask and by `start`, so `stop` and `reference`
// must be at least as long as `start`.
void ClipStartStopReferenceValues(const ClipMuscleConstant& muscle, const AnimationSetClip& clip,
                                  const ValueArrayMask& mask, ValueArray& start, ValueArray& stop,
                                  ValueArray& reference)
{
    const EdgeValues edge{muscle};
    // Member pointers let one body serve both positions and scales, naming the same slot array in
    // the mask and in all three outputs.
    auto vectors = [&](const int16_t* offsets, OffsetArray<uint8_t> ValueArrayMask::*maskSlot,
                       OffsetArray<float4> ValueArray::*slot) {
        const OffsetArray<uint8_t>& flags = mask.*maskSlot;
        for (uint32_t i = 0; i < flags.count && i < (start.*slot).count; ++i)
        {
            const int32_t c = OffsetAt(offsets, i);
            // The mask alone is not enough: a slot marked because defaults were written has no
            // curve, its offset is -1, and Has refuses it.
            if (flags[i] == 0 || !edge.Has(c, 3))
                continue;
            (start.*slot)[i] = {edge.Start(c), edge.Start(c + 1), edge.Start(c + 2), 0.0f};
            (stop.*slot)[i] = {edge.Stop(c), edge.Stop(c + 1), edge.Stop(c + 2), 0.0f};
            (reference.*slot)[i] = {edge.Reference(c), edge.Reference(c + 1), edge.Reference(c + 2), 0.0f};
        }
    };
    vectors(clip.m_PositionIndex, &ValueArrayMask::m_PositionValues, &ValueArray::m_PositionValues);
    vectors(clip.m_ScaleIndex, &ValueArrayMask::m_ScaleValues, &ValueArray::m_ScaleValues);
    for (uint32_t i = 0; i < mask.m_QuaternionValues.count && i < start.m_QuaternionValues.count; ++i)
    {
        if (mask.m_QuaternionValues[i] == 0)
            continue;
        const int32_t q = OffsetAt(clip.m_QuaternionIndex, i);
        const int32_t e = OffsetAt(clip.m_EulerIndex, i);
        // The Euler curve is tried also when a quaternion curve exists but its four values do not
        // all fit.
        if (edge.Has(q, 4))
        {
            start.m_QuaternionValues[i] = {edge.Start(q), edge.Start(q + 1), edge.Start(q + 2), edge.Start(q + 3)};
            stop.m_QuaternionValues[i] = {edge.Stop(q), edge.Stop(q + 1), edge.Stop(q + 2), edge.Stop(q + 3)};
            reference.m_QuaternionValues[i] = {edge.Reference(q), edge.Reference(q + 1), edge.Reference(q + 2),
                                               edge.Reference(q + 3)};
        }
        else if (edge.Has(e, 3))
        {
            // The three edges are converted with the order that WriteClipValues uses for this
            // slot, so they agree with its sampled rotations.
            const int32_t order = OffsetAt(clip.m_EulerOrder, i);
            start.m_QuaternionValues[i] =
                EulerToQuaternionApprox({edge.Start(e), edge.Start(e + 1), edge.Start(e + 2)}, order);
            stop.m_QuaternionValues[i] =
                EulerToQuaternionApprox({edge.Stop(e), edge.Stop(e + 1), edge.Stop(e + 2)}, order);
            reference.m_QuaternionValues[i] =
                EulerToQuaternionApprox({edge.Reference(e), edge.Reference(e + 1), edge.Reference(e + 2)}, order);
        }
    }
    for (uint32_t i = 0; i < mask.m_FloatValues.count && i < start.m_FloatValues.count; ++i)
    {
        const int32_t c = OffsetAt(clip.m_FloatIndex, i);
        if (mask.m_FloatValues[i] == 0 || !edge.Has(c, 1))
            continue;
        start.m_FloatValues[i] = edge.Start(c);
        stop.m_FloatValues[i] = edge.Stop(c);
        reference.m_FloatValues[i] = edge.Reference(c);
    }
}

namespace
{
// A negative index marks a channel that the node does not have in the values.
bool InSlot(const OffsetArray<float4>& slot, int32_t index)
{
    return index >= 0 && uint32_t(index) < slot.count;
}

// One node's channels from the values where the table indexes them, else from `fallback`.
xform NodeFromValues(const ValueArray& values, const SkeletonNodeValues& entry, const xform& fallback)
{
    // Starting from the fallback lets each channel be replaced on its own: a node with just a
    // rotation index keeps the fallback's position and scale.
    xform x = fallback;
    if (InSlot(values.m_PositionValues, entry.m_PositionIndex))
        x.t = math::Stored(values.m_PositionValues[uint32_t(entry.m_PositionIndex)]);
    if (InSlot(values.m_QuaternionValues, entry.m_RotationIndex))
        x.q = values.m_QuaternionValues[uint32_t(entry.m_RotationIndex)];
    if (InSlot(values.m_ScaleValues, entry.m_ScaleIndex))
        x.s = math::Stored(values.m_ScaleValues[uint32_t(entry.m_ScaleIndex)]);
    return x;
}

// The inverse of NodeFromValues: channels without a valid index are dropped, and the arrays are
// not grown.
void NodeToValues(const xform& x, const SkeletonNodeValues& entry, ValueArray& values)
{
    if (InSlot(values.m_PositionValues, entry.m_PositionIndex))
        values.m_PositionValues[uint32_t(entry.m_PositionIndex)] = math::Held(x.t);
    if (InSlot(values.m_QuaternionValues, entry.m_RotationIndex))
        values.m_QuaternionValues[uint32_t(entry.m_RotationIndex)] = x.q;
    if (InSlot(values.m_ScaleValues, entry.m_ScaleIndex))
        values.m_ScaleValues[uint32_t(entry.m_ScaleIndex)] = math::Held(x.s);
}
} // namespace

// Updates `node` and its ancestors up to, but not including, `stopNode`; other nodes of the pose
// are left alone.
void ValuesToSkeletonPose(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                          const SkeletonNodeValues* table, const int32_t* nodeMap, SkeletonPose& pose,
                          int32_t node, int32_t stopNode)
{
    WalkChain(skeleton, pose.m_X.count, node, stopNode, [&](int32_t n) {
        // The map leads from a skeleton node to its row in the table and the default pose. If
        // nodeMap[3] is 7, row 7 and default transform 7 are read, and the result goes to pose
        // node 3. A negative entry skips the node.
        const int32_t mapped = nodeMap == nullptr ? n : nodeMap[n];
        if (mapped < 0 || uint32_t(mapped) >= defaultPose.m_X.count)
            return;
        pose.m_X[uint32_t(n)] = NodeFromValues(values, table[mapped], defaultPose.m_X[uint32_t(mapped)]);
    });
}

// Writes back the same chain that ValuesToSkeletonPose reads. There is no default pose to bound
// the mapped index here, so the table must cover every index the map can give.
void SkeletonPoseToValues(const Skeleton& skeleton, const SkeletonPose& pose, const SkeletonNodeValues* table,
                          const int32_t* nodeMap, ValueArray& values, int32_t node, int32_t stopNode)
{
    WalkChain(skeleton, pose.m_X.count, node, stopNode, [&](int32_t n) {
        const int32_t mapped = nodeMap == nullptr ? n : nodeMap[n];
        if (mapped >= 0)
            NodeToValues(pose.m_X[uint32_t(n)], table[mapped], values);
    });
}

// Node i uses row i directly, without a map or parent chain, so the table needs a row for each
// node copied.
void DefaultPoseToValues(uint32_t nodeCount, const SkeletonPose& pose, const SkeletonNodeValues* table,
                         ValueArray& values)
{
    for (uint32_t i = 0; i < nodeCount && i < pose.m_X.count; ++i)
        NodeToValues(pose.m_X[i], table[i], values);
}

void SkeletonPoseFromValues(uint32_t nodeCount, const SkeletonPose& defaultPose, const ValueArray& values,
                            const SkeletonNodeValues* table, SkeletonPose& pose, const int32_t* skip,
                            uint32_t firstNode)
{
    // The range stops at the shortest of the three counts. A firstNode of 1 leaves node 0 as it
    // is.
    for (uint32_t i = firstNode; i < nodeCount && i < pose.m_X.count && i < defaultPose.m_X.count; ++i)
        if (skip == nullptr || skip[i] == -1)
            pose.m_X[i] = NodeFromValues(values, table[i], defaultPose.m_X[i]);
}
} // namespace kinemor
