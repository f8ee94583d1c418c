/*
 * Converts transforms on a node tree between local and global space, as rotation-translation-scale
 * records or affine matrices, and manages the pose buffers that hold them. The whole-pose passes
 * run in ascending node index and rely on the order that IsSkeletonValid checks, a parent's index
 * being lower than its child's. The chain functions follow one branch only: the global ones
 * recurse to the top and compose on the way back, the local ones walk upwards. None of these walks
 * repeats the validity check.
 */
#include "engine/animation/kinemor/Skeleton.h"

#include "engine/animation/kinemor/Float4Lanes.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kinemor
{
namespace
{

// Scales near zero give 1, so dividing by a collapsed axis cannot produce infinity: 4 gives 0.25,
// 0 gives 1. Larger scales keep their sign, so -2 gives -0.5.
float Reciprocal(float s)
{
    return std::fabs(s) < 1e-9f ? 1.0f : 1.0f / s;
}

int32_t Parent(const Skeleton* skeleton, int32_t node)
{
    return skeleton->Node(node).m_ParentIndex;
}

// The shortest rotation taking u to v.
float4 Arc(const float4& u, const float4& v)
{
    // Cross product and dot product plus the product of the lengths form the half-angle quaternion
    // before normalising, so no trigonometry is needed and u and v need not be unit vectors. From
    // x to y the sum is (0, 0, 1, 1), a 90 degree turn about z.
    const float4 c = math::Cross(u, v);
    return math::Normalize(
        {c.x, c.y, c.z, math::Dot3(u, v) + std::sqrt(math::Dot3(u, u) * math::Dot3(v, v))});
}

AffineMatrix ToMatrix(const xform& x)
{
    const float4 q = x.q;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    AffineMatrix m;
    // Each column is a rotated unit axis times that axis's scale, so scale acts before rotation as
    // in TransformMul. The formula assumes a unit quaternion.
    m.m_Col[0] = math::Mul(float4{1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f}, x.s.x);
    m.m_Col[1] = math::Mul(float4{2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f}, x.s.y);
    m.m_Col[2] = math::Mul(float4{2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f}, x.s.z);
    m.m_Col[3] = math::Held(x.t);
    return m;
}

// The parent's 3 x 3 part applied to a column.
float4 Apply3x3(const AffineMatrix& m, const float4& v)
{
    return math::Add(math::Add(math::Mul(m.m_Col[0], v.x), math::Mul(m.m_Col[1], v.y)),
                     math::Mul(m.m_Col[2], v.z));
}

AffineMatrix MatrixMul(const AffineMatrix& parent, const AffineMatrix& child)
{
    AffineMatrix m;
    for (int c = 0; c < 3; ++c)
        m.m_Col[c] = Apply3x3(parent, child.m_Col[c]);
    m.m_Col[3] = math::Add(parent.m_Col[3], Apply3x3(parent, child.m_Col[3]));
    m.m_Col[3].w = 0.0f;
    return m;
}

constexpr AffineMatrix kIdentityMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}};

// Makes two allocations, the header and the entry array. A null skeleton or one without nodes
// gives a header with an empty array, so a null result means only that an allocation failed.
template <class Pose, class T>
Pose* CreatePose(const Skeleton* skeleton, memory::Allocator& allocator, const T& identity)
{
    void* header = allocator.Allocate(sizeof(Pose), alignof(Pose));
    if (header == nullptr)
        return nullptr;
    Pose* pose = new (header) Pose();
    const uint32_t count = skeleton == nullptr ? 0 : skeleton->m_NodeCount;
    if (count == 0)
        return pose;
    T* entries = static_cast<T*>(allocator.Allocate(sizeof(T) * count, 16));
    if (entries == nullptr)
    {
        allocator.Deallocate(pose);
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
        new (entries + i) T(identity);
    pose->m_X.count = count;
    pose->m_X.data.Set(entries);
    return pose;
}

template <class Pose> void DestroyPose(Pose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    // The entries go first because the pointer to them lives in the header. No destructors run, so
    // entry types must not own anything.
    if (!pose->m_X.data.IsNull())
        allocator.Deallocate(pose->m_X.data.Get());
    allocator.Deallocate(pose);
}
} // namespace

float4 NodePreRotation(const Skeleton* skeleton, int32_t node)
{
    const int32_t a = skeleton->Node(node).m_AxesIndex;
    return a == -1 ? math::kIdentityQuaternion : skeleton->Axes(a).m_PreRotation;
}

float4 NodePostRotation(const Skeleton* skeleton, int32_t node)
{
    const int32_t a = skeleton->Node(node).m_AxesIndex;
    return a == -1 ? math::kIdentityQuaternion : skeleton->Axes(a).m_PostRotation;
}

bool IsSkeletonValid(const Skeleton* skeleton)
{
    if (skeleton == nullptr)
        return false;
    if (skeleton->m_NodeCount == 0)
        return true;
    if (skeleton->m_Nodes.IsNull() || skeleton->m_IDs.IsNull())
        return false;
    if (skeleton->m_AxesCount != 0 && skeleton->m_Axes.IsNull())
        return false;
    for (uint32_t i = 0; i < skeleton->m_NodeCount; ++i)
    {
        const SkeletonNode& node = skeleton->Node(static_cast<int32_t>(i));
        // A parent below i rules out cycles and lets one ascending pass meet parents first. Node 0
        // can therefore only be a root.
        if (node.m_ParentIndex < -1 || node.m_ParentIndex >= static_cast<int32_t>(i))
            return false;
        if (node.m_AxesIndex < -1 || node.m_AxesIndex >= static_cast<int32_t>(skeleton->m_AxesCount))
            return false;
    }
    return true;
}

int32_t FindSkeletonNodeById(const Skeleton* skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton->m_NodeCount; ++i)
        if (skeleton->m_IDs.Get()[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}

void BuildNodeIndexMap(int32_t* out, const Skeleton* from, const Skeleton* to)
{
    // Each lookup scans `to` from its start, so the cost grows with the product of both node
    // counts. `out` needs one entry per node of `from`.
    for (uint32_t i = 0; i < from->m_NodeCount; ++i)
        out[i] = FindSkeletonNodeById(to, from->m_IDs.Get()[i]);
}

void InvertNodeIndexMap(int32_t* out, const int32_t* map, const Skeleton* from, const Skeleton* to)
{
    std::fill(out, out + to->m_NodeCount, -1);
    for (uint32_t i = 0; i < from->m_NodeCount; ++i)
        if (map[i] != -1 && static_cast<uint32_t>(map[i]) < to->m_NodeCount)
            out[map[i]] = static_cast<int32_t>(i);
}

void ComputeGlobalRotationChain(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                                int32_t node, int32_t top)
{
    const int32_t parent = Parent(skeleton, node);
    if (parent == -1)
    {
        global->m_X[node].q = local->m_X[node].q;
        return;
    }
    // Recursing first makes the parent's global rotation fresh before it is used below. If `top`
    // is not on the path, the walk ends at the root instead.
    if (node != top)
        ComputeGlobalRotationChain(skeleton, local, global, parent, top);
    global->m_X[node].q = math::Normalize(math::QuatMul(global->m_X[parent].q, local->m_X[node].q));
}

void ComputeLocalRotationChain(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                               int32_t node, int32_t top)
{
    for (;;)
    {
        const int32_t parent = Parent(skeleton, node);
        if (parent == -1)
        {
            local->m_X[node].q = global->m_X[node].q;
            return;
        }
        // Walking upwards reads a parent's global rotation before that parent's own entry is
        // written, so one pose may serve as both `global` and `local`.
        local->m_X[node].q =
            math::Normalize(math::QuatMul(math::QuatConj(global->m_X[parent].q), global->m_X[node].q));
        if (node == top)
            return;
        node = parent;
    }
}

float4 GetMirroredGlobalRotation(const Skeleton* skeleton, const SkeletonPose* pose, int32_t node)
{
    float4 c = pose->m_X[node].q;
    for (int32_t b = Parent(skeleton, node); b != -1; b = Parent(skeleton, b))
    {
        const float3 s = pose->m_X[b].s;
        // Mirroring one axis keeps that component and negates the other two: a negative x scale
        // alone turns (x, y, z, w) into (x, -y, -z, w). Two negative scales act as a half turn
        // about the third axis, and three cancel out. Negative zero counts as negative.
        const bool nx = std::signbit(s.x), ny = std::signbit(s.y), nz = std::signbit(s.z);
        if (ny != nz)
            c.x = -c.x;
        if (nx != nz)
            c.y = -c.y;
        if (nx != ny)
            c.z = -c.z;
        c = math::QuatMul(pose->m_X[b].q, c);
    }
    return c;
}

void KeepBoneDirection(const Skeleton* skeleton, const float4& oldRotation, float4& newRotation, int32_t node)
{
    const int32_t a = skeleton->Node(node).m_AxesIndex;
    if (a == -1)
        return;
    const float4 post = skeleton->Axes(a).m_PostRotation;
    const float4 xAxis = {1.0f, 0.0f, 0.0f, 0.0f};
    // The post rotation leads from the joint frame to the bone, so rotating x gives the twist axis
    // under each rotation. The arc runs from `after` to `before` and multiplies on the left, so it
    // acts last: if the old axis is x and the new one y, it is a quarter turn bringing y back to
    // x.
    const float4 before = math::Rotate(math::Normalize(math::QuatMul(oldRotation, post)), xAxis);
    const float4 after = math::Rotate(math::Normalize(math::QuatMul(newRotation, post)), xAxis);
    newRotation = math::Normalize(math::QuatMul(Arc(after, before), newRotation));
}

SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator)
{
    return CreatePose<SkeletonPose>(skeleton, allocator, xform());
}

SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton* skeleton, memory::Allocator& allocator)
{
    return CreatePose<SkeletonMatrixPose>(skeleton, allocator, kIdentityMatrix);
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    DestroyPose(pose, allocator);
}

void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator)
{
    DestroyPose(pose, allocator);
}

void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination)
{
    const uint32_t n = std::min(source->m_X.count, destination->m_X.count);
    std::copy(source->m_X.begin(), source->m_X.begin() + n, destination->m_X.begin());
}

void SkeletonPoseScatter(const SkeletonPose* source, SkeletonPose* destination, uint32_t count,
                         const int32_t* indices)
{
    count = std::min(count, source->m_X.count);
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] >= 0 && static_cast<uint32_t>(indices[i]) < destination->m_X.count)
            destination->m_X[static_cast<uint32_t>(indices[i])] = source->m_X[i];
}

void SkeletonPoseToMatrices(const SkeletonPose* source, SkeletonMatrixPose* destination)
{
    const uint32_t n = std::min(source->m_X.count, destination->m_X.count);
    // No parent is consulted, so a local pose gives local matrices and a global pose gives global
    // ones.
    for (uint32_t i = 0; i < n; ++i)
        destination->m_X[i] = ToMatrix(source->m_X[i]);
}

xform TransformMul(const xform& parent, const xform& child)
{
    xform r;
    lanes::TransformMul(parent, child, r);
    return r;
}

xform TransformInvMul(const xform& parent, const xform& child)
{
    const float4 r = {Reciprocal(parent.s.x), Reciprocal(parent.s.y), Reciprocal(parent.s.z), 0.0f};
    const float4 inverse = math::QuatConj(parent.q);
    xform x;
    // Undoes TransformMul in reverse: subtract the translation, rotate back, divide by the scale.
    // Without rotation, a parent at 10 with scale 2 and a child at 14 give 2, and 10 + 2 * 2 leads
    // back to 14. The conjugate is the inverse only for a unit rotation.
    x.t = math::Stored(
        math::Mul(math::Rotate(inverse, math::Sub(math::Held(child.t), math::Held(parent.t))), r));
    x.q = math::QuatMul(inverse, child.q);
    x.s = math::Stored(math::Mul(math::Held(child.s), r));
    return x;
}

void ComputeGlobalPose(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global)
{
    // Nodes past the shortest of the three counts are left untouched.
    const uint32_t n = std::min({skeleton->m_NodeCount, local->m_X.count, global->m_X.count});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t parent = Parent(skeleton, static_cast<int32_t>(i));
        if (parent == -1)
            global->m_X[i] = local->m_X[i];
        else
            lanes::TransformMul(global->m_X[parent], local->m_X[i], global->m_X[i]);
    }
}

void ComputeGlobalMatrices(const Skeleton* skeleton, const SkeletonMatrixPose* local,
                           SkeletonMatrixPose* global)
{
    const uint32_t n = std::min({skeleton->m_NodeCount, local->m_X.count, global->m_X.count});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t parent = Parent(skeleton, static_cast<int32_t>(i));
        // Matrices keep the shear that a nonuniform parent scale causes on a rotated child. One
        // rotation and scale per node cannot express it, so results can differ from
        // ComputeGlobalPose.
        global->m_X[i] = parent == -1 ? local->m_X[i] : MatrixMul(global->m_X[parent], local->m_X[i]);
    }
}

void ComputeGlobalChain(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                        int32_t node, int32_t stopNode)
{
    const int32_t parent = Parent(skeleton, node);
    if (parent == -1)
    {
        global->m_X[node] = local->m_X[node];
        return;
    }
    // For a chain 0, 1, 2, 3 with node 3 and stopNode 2, node 2 is rebuilt from the stored global
    // of 1, then node 3 from node 2.
    if (node != stopNode)
        ComputeGlobalChain(skeleton, local, global, parent, stopNode);
    global->m_X[node] = TransformMul(global->m_X[parent], local->m_X[node]);
}

void ComputeLocalChain(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                       int32_t node, int32_t stopNode)
{
    for (;;)
    {
        const int32_t parent = Parent(skeleton, node);
        if (parent == -1)
        {
            local->m_X[node] = global->m_X[node];
            return;
        }
        local->m_X[node] = TransformInvMul(global->m_X[parent], global->m_X[node]);
        if (node == stopNode)
            return;
        node = parent;
    }
}

void ComputeLocalPose(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local)
{
    const uint32_t n = std::min({skeleton->m_NodeCount, local->m_X.count, global->m_X.count});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t parent = Parent(skeleton, static_cast<int32_t>(i));
        // Needs two separate poses: in ascending order a parent's global transform would be
        // overwritten by its local one before its children read it.
        local->m_X[i] = parent == -1 ? global->m_X[i] : TransformInvMul(global->m_X[parent], global->m_X[i]);
    }
}
} // namespace kinemor
