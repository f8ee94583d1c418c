#pragma once
// Bone matrices of a skinned mesh taken straight from an animator's skeleton pose, for animators that keep
// no transform hierarchy. The renderer makes a job record; the job reads the pose (the animator's own, or a
// temporary one it computes for the call), writes one matrix per bone and frees the record.
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/meshes/AnimatorSkinJob.h"

#include <cstdint>

// What a pose query gives: the global matrix of every skeleton node, the global rotation of the asked root
// node, and the pose to hand back when it was made for the call (else null).
struct AnimatorGlobalPose
{
    const kinemor::SkeletonMatrixPose* m_Pose = nullptr;
    kinemor::SkeletonMatrixPose* m_PoseToRelease = nullptr;
    kinemor::float4 m_RootRotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

// The animator's side of the job.
class IAnimatorPoseSource
{
public:
    virtual AnimatorGlobalPose GetGlobalPose(int32_t rootIndex) = 0;
    virtual void ReleaseGlobalPose(kinemor::SkeletonMatrixPose* pose) = 0;

protected:
    ~IAnimatorPoseSource() = default;
};

constexpr const char* kNoAnimatedPoseError = "no animated pose. thread failure.";

// The job (the bone-matrix hook the animation module installs): reads the pose of the record's pose
// source, else of its animator, writes the record's output, releases what the record holds and frees it.
// A bone whose node is outside the pose, or every bone when the root node is, gets the identity.
void ComputeAnimatorSkinMatrices(AnimatorSkinMatricesJobData* job);
