/*
 * Turns an animator's skeleton pose into one matrix per bone for a skinned mesh.
 * ComputeAnimatorSkinMatrices gets a pose from its source, passes it to WriteMatrices, then hands
 * back any temporary pose and frees the job. The output is either the node's global matrix, or
 * that matrix taken relative to the root node and combined with the mesh's bind pose if there is a
 * mesh. Bones that cannot be computed get the identity, so no entry is left unwritten.
 */
#include "engine/animation/animator/AnimatorSkinMatrices.h"

#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/Object.h"
#include "engine/core/utilities/Logging.h"
#include "engine/meshes/SharedMeshData.h"

#include <new>

namespace
{
// The upper three rows of a column-major 4 x 4 matrix, as an affine matrix.
kinemor::AffineMatrix FromMatrix(const Matrix4x4f& m)
{
    kinemor::AffineMatrix a;
    for (int c = 0; c < 4; ++c)
        a.m_Col[c] = {m.m_Data[c * 4 + 0], m.m_Data[c * 4 + 1], m.m_Data[c * 4 + 2], 0.0f};
    return a;
}

// a × b, both affine (bottom row 0, 0, 0, 1).
kinemor::AffineMatrix Multiply(const kinemor::AffineMatrix& a, const kinemor::AffineMatrix& b)
{
    kinemor::AffineMatrix r;
    for (int c = 0; c < 4; ++c)
    {
        const kinemor::float4& col = b.m_Col[c];
        kinemor::float4 v = kinemor::math::Add(
            kinemor::math::Add(kinemor::math::Mul(a.m_Col[0], col.x), kinemor::math::Mul(a.m_Col[1], col.y)),
            kinemor::math::Mul(a.m_Col[2], col.z));
        // Only the fourth column has an implied 1 in its bottom row, so only it picks up the
        // translation of a; w is then cleared because Store supplies the bottom row itself.
        if (c == 3)
            v = kinemor::math::Add(v, a.m_Col[3]);
        v.w = 0.0f;
        r.m_Col[c] = v;
    }
    return r;
}

void Store(const kinemor::AffineMatrix& a, Matrix4x4f& out)
{
    for (int c = 0; c < 4; ++c)
    {
        out.m_Data[c * 4 + 0] = a.m_Col[c].x;
        out.m_Data[c * 4 + 1] = a.m_Col[c].y;
        out.m_Data[c * 4 + 2] = a.m_Col[c].z;
        out.m_Data[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
    }
}

// The rotation and translation that undo the root node's placement (its scale is kept).
kinemor::AffineMatrix InverseRoot(const kinemor::AffineMatrix& root, const kinemor::float4& rotation)
{
    // The conjugate inverts a rotation only at unit length, hence the normalising. The first three
    // columns are the turned axes and the fourth is the turned, negated position: with no rotation
    // and the root at (5, 0, 0) it is (-5, 0, 0), which brings a node at (7, 0, 0) to (2, 0, 0).
    const kinemor::float4 inverse = kinemor::math::QuatConj(kinemor::math::Normalize(rotation));
    kinemor::AffineMatrix r;
    r.m_Col[0] = kinemor::math::Rotate(inverse, {1.0f, 0.0f, 0.0f, 0.0f});
    r.m_Col[1] = kinemor::math::Rotate(inverse, {0.0f, 1.0f, 0.0f, 0.0f});
    r.m_Col[2] = kinemor::math::Rotate(inverse, {0.0f, 0.0f, 1.0f, 0.0f});
    r.m_Col[3] = kinemor::math::Rotate(inverse, kinemor::math::Neg(root.m_Col[3]));
    for (kinemor::float4& c : r.m_Col)
        c.w = 0.0f;
    return r;
}

void FillIdentity(Matrix4x4f* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = Matrix4x4f(Matrix4x4f::kIdentity);
}

void WriteMatrices(const AnimatorSkinMatricesJobData& job, const AnimatorGlobalPose& pose)
{
    const kinemor::SkeletonMatrixPose& matrices = *pose.m_Pose;
    const uint32_t nodes = matrices.m_X.count;
    // A negative index is ruled out before the cast, which would turn -1 into a huge unsigned
    // number. A missing root matters only for root-relative output.
    const bool rootInPose = job.m_RootIndex >= 0 && uint32_t(job.m_RootIndex) < nodes;
    if (!job.m_WorldMatrices && !rootInPose)
    {
        FillIdentity(job.m_Output, job.m_BoneCount);
        return;
    }
    kinemor::AffineMatrix inverseRoot;
    if (!job.m_WorldMatrices)
        inverseRoot = InverseRoot(matrices.m_X[uint32_t(job.m_RootIndex)], pose.m_RootRotation);
    const SharedMeshData* mesh = job.m_MeshData;
    for (int32_t i = 0; i < job.m_BoneCount; ++i)
    {
        // Without an index table, bone i reads node i.
        const uint32_t node = job.m_BoneIndices != nullptr ? job.m_BoneIndices[i] : uint32_t(i);
        const bool bindPoseMissing =
            mesh != nullptr && !job.m_WorldMatrices && size_t(i) >= mesh->m_BindPose.size();
        if (node >= nodes || bindPoseMissing)
        {
            job.m_Output[i] = Matrix4x4f(Matrix4x4f::kIdentity);
            continue;
        }
        kinemor::AffineMatrix m = matrices.m_X[node];
        if (!job.m_WorldMatrices)
        {
            // The finished product reads from the right: the bind pose acts on a vertex first,
            // then the node's matrix, then the inverse root.
            m = Multiply(inverseRoot, m);
            if (mesh != nullptr)
                m = Multiply(m, FromMatrix(mesh->m_BindPose[size_t(i)]));
        }
        Store(m, job.m_Output[i]);
    }
}
} // namespace

void ComputeAnimatorSkinMatrices(AnimatorSkinMatricesJobData* job)
{
    if (job == nullptr)
        return;
    IAnimatorPoseSource* source = job->m_PoseSource;
    if (source == nullptr)
        source = dynamic_cast<IAnimatorPoseSource*>(job->m_Animator);
    AnimatorGlobalPose pose;
    if (source != nullptr)
        pose = source->GetGlobalPose(job->m_RootIndex);
    // Also reached without a source, since a default pose has a null m_Pose.
    if (pose.m_Pose == nullptr)
    {
        ReportLogEntry(kNoAnimatedPoseError, __LINE__, kLogModeError);
        FillIdentity(job->m_Output, job->m_BoneCount);
    }
    else
        WriteMatrices(*job, pose);
    // Released only after the matrices were read from it. A non-null pointer here can only have
    // come from a source, so source is not null.
    if (pose.m_PoseToRelease != nullptr)
        source->ReleaseGlobalPose(pose.m_PoseToRelease);
    FreeAnimatorSkinMatricesJobData(job);
}
