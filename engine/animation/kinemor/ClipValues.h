#pragma once
// A clip's sampled floats moved into a value array through the clip's index tables of the animation set
// (euler curves turned into quaternions, object-reference curves into instance IDs), with the mask of the
// values the clip drives; the clip's start, stop and reference values; and transform values moved between
// value arrays and skeleton poses.
#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/kinemor/ValueArray.h"

#include <cstdint>

namespace kinemor
{
// The value-array slots of one skeleton node's channels; -1 where no value drives the channel.
struct SkeletonNodeValues
{
    int32_t m_PositionIndex = -1;
    int32_t m_RotationIndex = -1;
    int32_t m_ScaleIndex = -1;
};

// Euler angles in degrees as the quaternion of rotation order `order` (0 to 5; another order counts as 0),
// with the polynomial sine and cosine.
float4 EulerToQuaternionApprox(const float3& degrees, int32_t order);

// Writes every value of the destination from the clip's sampled floats where the clip animates it, else the
// default; the mask tells which values the clip wrote (the others get `writeDefaults`). An object-reference
// sample that is not a number, negative or past the table selects the default. Bools are left alone.
void WriteClipValues(const ValueArray& defaults, const AnimationSetClip& clip, const float* sampled,
                     uint32_t referenceStride, ValueArray& values, ValueArrayMask& mask, bool writeDefaults);
// The masked values at the clip's start and stop, and in its reference pose (the start values without
// one). Curves past the clip's stored values are skipped.
void ClipStartStopReferenceValues(const ClipMuscleConstant& muscle, const AnimationSetClip& clip,
                                  const ValueArrayMask& mask, ValueArray& start, ValueArray& stop,
                                  ValueArray& reference);

// pose[node] and its ancestors up to `stopNode` from the values where the table has an index, else from
// the default pose of the mapped node (`nodeMap` null: the node itself). Parents that do not precede their
// child end the walk.
void ValuesToSkeletonPose(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                          const SkeletonNodeValues* table, const int32_t* nodeMap, SkeletonPose& pose,
                          int32_t node, int32_t stopNode);
// The other direction: writes the channels of node and its ancestors that the table indexes.
void SkeletonPoseToValues(const Skeleton& skeleton, const SkeletonPose& pose, const SkeletonNodeValues* table,
                          const int32_t* nodeMap, ValueArray& values, int32_t node, int32_t stopNode);
void DefaultPoseToValues(uint32_t nodeCount, const SkeletonPose& pose, const SkeletonNodeValues* table,
                         ValueArray& values);
// Nodes from `firstNode` on whose skip entry is -1 (or all without a skip list) take each channel from
// the values where the table indexes it, else from the default pose.
void SkeletonPoseFromValues(uint32_t nodeCount, const SkeletonPose& defaultPose, const ValueArray& values,
                            const SkeletonNodeValues* table, SkeletonPose& pose, const int32_t* skip,
                            uint32_t firstNode);
} // namespace kinemor
