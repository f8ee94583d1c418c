#pragma once
// The human run time's own skeleton: nodes with parent links (parents before children), node ids (the path
// ids of the bones' transforms) and joint frames with limits, and the poses over it, one `xform` (or one
// affine matrix) per node. Operations look nodes up, map nodes between skeletons, walk rotation and
// transform chains and turn local poses into global ones and back. Nothing here allocates except the pose
// buffers, through the caller's allocator.
#include "engine/animation/kinemor/HumanPose.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/OffsetPtr.h"

#include <cstdint>

namespace kinemor
{
struct SkeletonNode
{
    int32_t m_ParentIndex = -1; // -1 for a root
    int32_t m_AxesIndex = -1;   // -1 when the node has no joint frame
};

// A joint's frame and limits. The post rotation's x axis is the bone's twist axis.
struct BoneAxes
{
    float4 m_PreRotation = {0.0f, 0.0f, 0.0f, 1.0f};  // joint frame in the parent's space
    float4 m_PostRotation = {0.0f, 0.0f, 0.0f, 1.0f}; // joint frame in the bone's own space
    float4 m_Sign = {1.0f, 1.0f, 1.0f, 1.0f};         // per-axis sign of the muscle angles (x, y, z)
    float4 m_MinLimit = {0.0f, 0.0f, 0.0f, 0.0f};     // per-axis lower limit, radians
    float4 m_MaxLimit = {0.0f, 0.0f, 0.0f, 0.0f};     // per-axis upper limit, radians
    float m_Length = 0.0f;                            // bone length; for the feet the height of foot goals
    int32_t m_Kind = 0;                               // how the joint rotation decomposes: 1, 2, 3 or other
};

struct Skeleton
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<SkeletonNode> m_Nodes;
    OffsetPtr<uint32_t> m_IDs;
    uint32_t m_AxesCount = 0;
    OffsetPtr<BoneAxes> m_Axes;

    const SkeletonNode& Node(int32_t i) const { return m_Nodes.Get()[i]; }
    const BoneAxes& Axes(int32_t i) const { return m_Axes.Get()[i]; }
};

// One transform per node, local (relative to the parent) or global as its owner says.
struct SkeletonPose
{
    OffsetArray<xform> m_X;
};

// A 3 x 4 affine transform as four columns: three of rotation and scale (fourth lane 0), then translation.
struct alignas(16) AffineMatrix
{
    float4 m_Col[4];
};

struct SkeletonMatrixPose
{
    OffsetArray<AffineMatrix> m_X;
};

// The sign constants of the human run time; entries 0 and 1 serve the Euler composition of the muscle space.
inline constexpr float4 kSignTable[12] = {{1, 1, 1, 1},  {-1, 1, -1, 1}, {1, 1, 1, 1},  {1, 1, -1, -1},
                                          {1, -1, 1, 1}, {-1, 1, 1, 1},  {1, 1, 1, 1},  {-1, 1, 1, -1},
                                          {1, -1, 1, 1}, {1, 1, -1, 1},  {1, -1, 1, 1}, {1, 1, 1, -1}};

// The joint frames of a node; the identity for a node without axes.
float4 NodePreRotation(const Skeleton* skeleton, int32_t node);
float4 NodePostRotation(const Skeleton* skeleton, int32_t node);

// Whether every parent and axes index is in range and every parent precedes its child.
bool IsSkeletonValid(const Skeleton* skeleton);

// The first node whose id is `id`; -1 when none.
int32_t FindSkeletonNodeById(const Skeleton* skeleton, uint32_t id);
// out[i] = the node of `to` with the id of node i of `from` (first match), or -1.
void BuildNodeIndexMap(int32_t* out, const Skeleton* from, const Skeleton* to);
// out[0 .. to's count) = -1, then out[map[i]] = i for every mapped node i of `from` (a later i wins).
void InvertNodeIndexMap(int32_t* out, const int32_t* map, const Skeleton* from, const Skeleton* to);

// Global rotations of `node` and its ancestors up to `top` (which composes with its parent's global rotation
// as it already stands). Rotations only.
void ComputeGlobalRotationChain(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                                int32_t node, int32_t top);
// Local rotations from global ones, from `node` up to and including `top`.
void ComputeLocalRotationChain(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                               int32_t node, int32_t top);
// The global rotation of `node` with each ancestor's negative scales reflected into it; not normalised.
float4 GetMirroredGlobalRotation(const Skeleton* skeleton, const SkeletonPose* pose, int32_t node);
// Turns `newRotation` by the shortest arc that brings the bone's twist axis back onto its direction under
// `oldRotation`. A node without a joint frame is left alone.
void KeepBoneDirection(const Skeleton* skeleton, const float4& oldRotation, float4& newRotation,
                       int32_t node);

// Pose buffers: one identity entry per node; empty for a skeleton without nodes. Null on allocation failure.
SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator);
SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton* skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator);
// Copies the transforms both poses have.
void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination);
// destination[indices[i]] = source[i] for i below count; an index outside the destination is skipped.
void SkeletonPoseScatter(const SkeletonPose* source, SkeletonPose* destination, uint32_t count,
                         const int32_t* indices);
void SkeletonPoseToMatrices(const SkeletonPose* source, SkeletonMatrixPose* destination);

// parent * child: t = p.t + rotate(p.q, p.s c.t), q = p.q c.q, s = p.s c.s.
xform TransformMul(const xform& parent, const xform& child);
// child in parent's space: the inverse of TransformMul, with scales below 1e-9 in magnitude taken as 1.
xform TransformInvMul(const xform& parent, const xform& child);

void ComputeGlobalPose(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global);
void ComputeGlobalMatrices(const Skeleton* skeleton, const SkeletonMatrixPose* local,
                           SkeletonMatrixPose* global);
// Makes global[node] valid, computing its ancestors first down from `stopNode`, whose parent must be valid.
void ComputeGlobalChain(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                        int32_t node, int32_t stopNode);
// Local transforms from global ones, from `node` up to and including `stopNode` (or a root).
void ComputeLocalChain(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                       int32_t node, int32_t stopNode);
// Local transforms of every node from a global pose.
void ComputeLocalPose(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local);
} // namespace kinemor
