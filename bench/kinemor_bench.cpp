// A humanoid of 54 bones: HumanPoseToSkeletonPose of a muscle pose, then ComputeGlobalPose, against the
// same chain with glm (each bone's three muscle angles as axis rotations, local matrices, parent times
// child); goal: at or ahead of glm. A mixer step: ValueArrayAccumulate of 8 inputs of 300 values (100
// positions, 100 rotations, 100 floats), then ValueArrayCompleteWithDefaults, against a hand-written loop
// of the same sums; goal: 1.2 times its time or less.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <vector>

#include "engine/animation/kinemor/HumanRetarget.h"
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/kinemor/ValueArrayBlend.h"
#include "engine/animation/tests/HumanTestBlob.h"

namespace
{
using namespace kinemor;

// Times the library's pose and value-blending calls next to plain versions of the same work, so
// that the results can be read in pairs. In the pose pair the library side reads one fixed muscle
// pose and the glm side fixed angles for each node, both on a skeleton from the same kind of test
// blob. The mixer pair builds equal inputs through Mixer, then feeds them either to the library or
// to scalar loops. Setup stays outside the timed loops, and each iteration ends by handing one
// result to DoNotOptimize, so that the compiler must produce it.
HumanPose MusclePose()
{
    HumanPose pose;
    // The sine keeps the muscles within 0.3 either way and makes them differ: j = 0 gives 0, j = 1
    // about 0.19.
    for (int j = 0; j < kMuscleCount; ++j)
        pose.m_DoFArray[j] = 0.3f * std::sin(0.7f * static_cast<float>(j));
    for (int j = 0; j < kHandDoFCount; ++j)
        pose.m_LeftHandPose.m_DoFArray[j] = pose.m_RightHandPose.m_DoFArray[j] = 0.2f;
    pose.m_RootX.t = {0.0f, 1.0f, 0.0f};
    return pose;
}

void BM_HumanPoseToGlobalPose(benchmark::State& state)
{
    kinemor::testing::HumanTestBlob blob(true);
    SkeletonPose* local = CreateSkeletonPose(blob.skeleton(), blob.allocator());
    SkeletonPose* global = CreateSkeletonPose(blob.skeleton(), blob.allocator());
    const HumanPose pose = MusclePose();
    HumanPose out;
    for (auto _ : state)
    {
        HumanPoseToSkeletonPose(blob.human, &pose, nullptr, xform(), &out, local, global);
        // Reads the local pose that the call above has just written, so the two calls can't change
        // places.
        ComputeGlobalPose(blob.skeleton(), local, global);
        benchmark::DoNotOptimize(global->m_X[40].t.x);
    }
}
BENCHMARK(BM_HumanPoseToGlobalPose);

// The same work in glm: each node's rotation from three limited muscle angles, its local matrix, and the
// product with its parent's global matrix.
void BM_HumanPoseToGlobalPoseGlm(benchmark::State& state)
{
    kinemor::testing::HumanTestBlob blob(true);
    const Skeleton* skeleton = blob.skeleton();
    const uint32_t n = skeleton->m_NodeCount;
    std::vector<int32_t> parents(n);
    std::vector<glm::vec3> offsets(n);
    std::vector<glm::vec3> angles(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        parents[i] = skeleton->Node(static_cast<int32_t>(i)).m_ParentIndex;
        const float3 t = blob.defaultPose()->m_X[i].t;
        offsets[i] = glm::vec3(t.x, t.y, t.z);
        // Only the x angle varies by node. The angles are worked out once here, so the timed loop
        // doesn't pay for it.
        angles[i] = glm::vec3(0.3f * std::sin(0.7f * i), 0.2f, -0.1f);
    }
    std::vector<glm::mat4> globals(n);
    for (auto _ : state)
    {
        // Parents must have lower indices than their children: the loop goes upwards once, and a
        // parent met later would supply its matrix from the previous iteration.
        for (uint32_t i = 0; i < n; ++i)
        {
            const glm::vec3 a = angles[i];
            // With glm's column vectors the rightmost factor acts first, so the turn is about x,
            // then y, then z.
            const glm::quat q = glm::normalize(glm::angleAxis(a.z, glm::vec3(0, 0, 1)) *
                                               glm::angleAxis(a.y, glm::vec3(0, 1, 0)) *
                                               glm::angleAxis(a.x, glm::vec3(1, 0, 0)));
            const glm::mat4 localMatrix = glm::translate(glm::mat4(1.0f), offsets[i]) * glm::mat4_cast(q);
            // A negative parent index marks a root, whose local matrix is already its global one.
            globals[i] =
                parents[i] < 0 ? localMatrix : globals[static_cast<uint32_t>(parents[i])] * localMatrix;
        }
        // Column 3 of a glm matrix is its translation, so this is the x position of node 40, the
        // value the library's loop reads too. The skeleton needs at least 41 nodes.
        benchmark::DoNotOptimize(globals[40][3][0]);
    }
}
BENCHMARK(BM_HumanPoseToGlobalPoseGlm);

constexpr uint32_t kPerType = 100;
constexpr int kInputs = 8;

struct Mixer
{
    // Supplies the storage of the arrays below. Mixer frees none of them itself, so treat them as
    // living no longer than this object.
    memory::ChainedAllocator allocator{1024 * 1024};
    ValueArrayConstant* constant = nullptr;
    std::vector<ValueArray*> inputs;
    ValueArrayMask* inputMask = nullptr;
    ValueArray* defaults = nullptr;
    ValueArray* output = nullptr;
    ValueArrayMask* outputMask = nullptr;
    ValueArrayWeight* weights = nullptr;

    Mixer()
    {
        constant = CreateValueArrayConstant(kNoValueType, 3 * kPerType, allocator);
        // The 300 entries lie in three blocks of 100. The first number runs on across the blocks
        // while the last restarts in each: i = 5 gives 5, 105 and 205 in first place, and 5 in
        // last place each time.
        for (uint32_t i = 0; i < kPerType; ++i)
        {
            constant->m_ValueArray[i] = {i, 0, kPositionValue, i};
            constant->m_ValueArray[kPerType + i] = {kPerType + i, 0, kQuaternionValue, i};
            constant->m_ValueArray[2 * kPerType + i] = {2 * kPerType + i, 0, kFloatValue, i};
        }
        for (int k = 0; k < kInputs; ++k)
        {
            ValueArray* v = CreateValueArray(constant, allocator);
            for (uint32_t i = 0; i < kPerType; ++i)
            {
                v->m_PositionValues[i] = {0.1f * k, 0.2f, 0.3f * i, 0.0f};
                // The raw components are longer than 1 (about 1.02 at k = 0, i = 0), so they are
                // scaled to a unit rotation.
                v->m_QuaternionValues[i] = math::Normalize({0.1f * k, 0.01f * i, 0.2f, 1.0f});
                v->m_FloatValues[i] = 0.5f * k;
            }
            inputs.push_back(v);
        }
        inputMask = CreateValueArrayMask(constant, allocator);
        SetValueArrayMask(inputMask, true);
        defaults = CreateValueArray(constant, allocator);
        output = CreateValueArray(constant, allocator);
        outputMask = CreateValueArrayMask(constant, allocator);
        weights = CreateValueArrayWeight(constant, allocator);
    }
};

void BM_MixerStep(benchmark::State& state)
{
    Mixer m;
    for (auto _ : state)
    {
        ClearValueArrayMask(m.outputMask);
        for (int k = 0; k < kInputs; ++k)
            ValueArrayAccumulate(m.output, m.weights, m.outputMask, m.inputs[k], m.inputMask, 0.1f);
        // Must follow the last accumulate, because the defaults' share depends on the total
        // weight: eight inputs at 0.1 make 0.8, which leaves 0.2.
        ValueArrayCompleteWithDefaults(m.output, m.outputMask, m.weights, m.defaults);
        benchmark::DoNotOptimize(m.output->m_QuaternionValues[7].w);
    }
}
BENCHMARK(BM_MixerStep);

// The same sums over plain arrays: weighted positions, sign-fixed rotations and floats, then the default
// fill and the normalisation.
void BM_MixerStepHandWritten(benchmark::State& state)
{
    Mixer m;
    std::vector<float4> positions(kPerType), rotations(kPerType);
    std::vector<float> floats(kPerType), weights(3 * kPerType);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kPerType; ++i)
        {
            float4 p = {0, 0, 0, 0}, q = {0, 0, 0, 0};
            float f = 0.0f, w = 0.0f;
            for (int k = 0; k < kInputs; ++k)
            {
                const float4 ip = m.inputs[k]->m_PositionValues[i], iq = m.inputs[k]->m_QuaternionValues[i];
                p = {p.x + 0.1f * ip.x, p.y + 0.1f * ip.y, p.z + 0.1f * ip.z, p.w + 0.1f * ip.w};
                // q and -q are the same rotation, so an input pointing away from the running sum
                // is subtracted; added as it is, it would partly cancel the sum. For the first
                // input the sum is zero, the dot product is 0 and the weight stays positive.
                const float s = (iq.x * q.x + iq.y * q.y + iq.z * q.z + iq.w * q.w) < 0.0f ? -0.1f : 0.1f;
                q = {q.x + s * iq.x, q.y + s * iq.y, q.z + s * iq.z, q.w + s * iq.w};
                f += m.inputs[k]->m_FloatValues[i] * 0.1f;
                w += 0.1f;
            }
            const float rest = 1.0f - w;
            const float4 d = m.defaults->m_QuaternionValues[i];
            const float s = (d.x * q.x + d.y * q.y + d.z * q.z + d.w * q.w) < 0.0f ? -rest : rest;
            q = {q.x + s * d.x, q.y + s * d.y, q.z + s * d.z, q.w + s * d.w};
            const float r = math::ReciprocalSqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            positions[i] = p;
            rotations[i] = {q.x * r, q.y * r, q.z * r, q.w * r};
            // The inputs hold 0, 0.5 and so on up to 3.5, which add up to 14, so f is about 1.4
            // before a fifth of the default is added.
            floats[i] = f + rest * m.defaults->m_FloatValues[i];
            weights[i] = w;
        }
        benchmark::DoNotOptimize(rotations[7].w);
    }
}
BENCHMARK(BM_MixerStepHandWritten);
} // namespace

BENCHMARK_MAIN();
