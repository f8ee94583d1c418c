#pragma once
// The skinned-mesh side of bone matrices that come from an animator's skeleton pose (an animator that
// keeps no transform hierarchy): the job record the renderer fills, and the process-wide bone-matrix hook
// the animation module installs at start-up and clears at shut-down. The renderer tests for the hook
// before it builds a record; the hook's function consumes and frees the record.
#include "engine/core/math/Matrix4x4.h"

#include <cstdint>

class IAnimatorPoseSource;
class Object;
class SharedMeshData;

struct AnimatorSkinMatricesJobData
{
    // The animator whose pose is read (an `Animator`, class 95).
    Object* m_Animator = nullptr;
    // Reads the pose in place of the animator's own when set (a hand-made source).
    IAnimatorPoseSource* m_PoseSource = nullptr;
    // The skeleton node of each bone; 0xFFFF marks a bone the mapping did not find.
    const uint16_t* m_BoneIndices = nullptr;
    int32_t m_RootIndex = 0;
    int32_t m_BoneCount = 0;
    // Holds the bind poses (one per bone); may be null. The record owns one reference.
    SharedMeshData* m_MeshData = nullptr;
    bool m_WorldMatrices = false;
    Matrix4x4f* m_Output = nullptr;
};

using AnimatorSkinMatricesFunction = void (*)(AnimatorSkinMatricesJobData* job);

// Null until the animation module starts (and again after it stops).
AnimatorSkinMatricesFunction GetAnimatorSkinMatricesFunction();
void SetAnimatorSkinMatricesFunction(AnimatorSkinMatricesFunction function);

// Allocates a zeroed record under the job label, for the renderer to fill.
AnimatorSkinMatricesJobData* CreateAnimatorSkinMatricesJobData();
// Frees a record the hook did not consume (after dropping its mesh reference).
void FreeAnimatorSkinMatricesJobData(AnimatorSkinMatricesJobData* job);
