// The skin-animator bundle (samples/skinanimator.txt) through the player's loop, once with each of 0, 1 and
// 7 job workers: the tube of "Skeletal", whose animator keeps no transform hierarchy, takes its bone
// matrices from the animator's skeleton pose through the installed skin-matrix job and bends exactly like
// the tube of "Jointed", whose animator writes its bone transforms; Skeletal's own bone transforms never
// move. The three runs end on the same hash of the skinned vertices. Then the job on a hand-made record
// over the real animator: world matrices, matrices relative to a root that stands at a pure translation,
// and the identity for a bone index outside the skeleton; the renderer's bone world matrices from the same
// pose.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorSkinMatrices.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/bindings/AnimatorBindings.h"
#include "engine/animation/bindings/RendererAnimationBindings.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "tools/controllerbuilder/ControllerBuilder.h"
#include "tools/muscleclip/MuscleClipBuilder.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/meshes/AnimatorSkinJob.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "tools/databuilder/tests/LegacyAnimationBundle.h"

namespace
{
using legacy_bundle::Clocked;
using legacy_bundle::FindGameObject;

inline std::string s_Scratch;

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSampleBundle(TORVO_SAMPLES "/skinanimator.txt", s_Scratch, s_Scratch + "/databuilder.log"));
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(s_Scratch + "/Data", s_Scratch, nullptr));
        LoadFirstSceneEntry();
    }
    void TearDown() override { StopPlayerStages(); }
};

constexpr char kScratchTemplate[] = "/tmp/torvo-skin-animator-XXXXXX";

// A rig of the bundle: its animator, its Shoulder and Elbow, and its Arm's skinned renderer.
struct Rig
{
    explicit Rig(const char* name) : object(FindGameObject(name))
    {
        if (object == nullptr)
            return;
        animator = object->QueryComponent<Animator>();
        Transform& root = *object->GetTransform();
        for (int32_t i = 0; i < root.GetChildCount(); ++i)
        {
            Transform& child = root.GetChild(i);
            if (std::string(child.GetGameObject().GetName()) == "Shoulder")
            {
                shoulder = &child;
                elbow = child.GetChildCount() == 1 ? &child.GetChild(0) : nullptr;
            }
            else if (std::string(child.GetGameObject().GetName()) == "Arm")
                renderer = child.GetGameObject().QueryComponent<SkinnedMeshRenderer>();
        }
    }
    bool Complete() const
    {
        return animator != nullptr && shoulder != nullptr && elbow != nullptr && renderer != nullptr;
    }

    GameObject* object = nullptr;
    Animator* animator = nullptr;
    Transform* shoulder = nullptr;
    Transform* elbow = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
};

// The skinned positions of the renderer's last skinning (three floats at the start of each vertex).
std::vector<float> SkinnedPositions(const SkinnedMeshRenderer& renderer)
{
    std::vector<float> out;
    const dynamic_array<uint8_t>& bytes = renderer.GetSkinnedVertices();
    const uint32_t stride = renderer.GetSkinnedStride();
    for (size_t at = 0; stride >= 12 && at + stride <= bytes.size(); at += stride)
    {
        float p[3];
        std::memcpy(p, bytes.data() + at, sizeof(p));
        out.insert(out.end(), p, p + 3);
    }
    return out;
}

struct SkinRun
{
    uint64_t hash = 1469598103934665603ull;
    float largestBend = 0.0f;
};

void Mix(SkinRun& run, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        run.hash = (run.hash ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
}

void Play(uint32_t workers, SkinRun& run)
{
    DestroyJobQueue();
    CreateJobQueueWithWorkerCount(workers);
    Rig skeletal("Skeletal");
    Rig jointed("Jointed");
    EXPECT_TRUE(skeletal.Complete());
    EXPECT_TRUE(jointed.Complete());
    if (!skeletal.Complete() || !jointed.Complete())
        return;
    EXPECT_FALSE(skeletal.animator->GetHasTransformHierarchy());
    EXPECT_TRUE(skeletal.renderer->GetBones().empty()) << "the skeletal tube keeps no bone transforms";
    // Fresh state machines on both.
    for (Animator* animator : {skeletal.animator, jointed.animator})
    {
        RuntimeAnimatorController* controller = animator->GetRuntimeAnimatorController();
        animator->SetRuntimeAnimatorController(nullptr);
        animator->SetRuntimeAnimatorController(controller);
    }
    const Quaternionf shoulderRest = skeletal.shoulder->GetLocalRotation();
    const Quaternionf elbowRest = skeletal.elbow->GetLocalRotation();
    std::vector<float> rest;

    Clocked clock(10.0);
    for (int frame = 0; frame < 14; ++frame)
    {
        clock.Frame(0.15);
        ASSERT_TRUE(skeletal.renderer->SkinImmediately()) << "frame " << frame;
        ASSERT_TRUE(jointed.renderer->SkinImmediately()) << "frame " << frame;
        EXPECT_EQ(skeletal.renderer->GetBoneAnimator(), skeletal.animator);
        const std::vector<float> a = SkinnedPositions(*skeletal.renderer);
        const std::vector<float> b = SkinnedPositions(*jointed.renderer);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_FALSE(a.empty());
        if (rest.empty())
        {
            rest = a;
            ASSERT_TRUE(skeletal.renderer->GetMesh() != nullptr);
        }
        float worst = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
        {
            worst = std::max(worst, std::fabs(a[i] - b[i]));
            run.largestBend = std::max(run.largestBend, std::fabs(a[i] - rest[i]));
            Mix(run, std::round(a[i] * 1e4f) / 1e4f);
        }
        EXPECT_LT(worst, 1e-4f) << "frame " << frame << ": the skeletal tube bends like the jointed one";
    }
    EXPECT_GT(run.largestBend, 0.5f) << "the elbow bent the tube";
    EXPECT_EQ(skeletal.shoulder->GetLocalRotation(), shoulderRest) << "an optimised animator writes no bone";
    EXPECT_EQ(skeletal.elbow->GetLocalRotation(), elbowRest);
    EXPECT_NE(jointed.elbow->GetLocalRotation(), elbowRest) << "the jointed animator writes its bones";
    const std::vector<uint16_t> indices = skeletal.renderer->GetSkeletonBoneIndices();
    EXPECT_EQ(indices, (std::vector<uint16_t>{1, 2})) << "Shoulder and Elbow are skeleton nodes 1 and 2";
}

TEST(AnimatorSkinMatrices, TheSkeletalTubeBendsLikeTheJointedOneWithEveryWorkerCount)
{
    std::vector<SkinRun> runs(3);
    const uint32_t workers[3] = {0u, 1u, 7u};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(workers[i]);
        ASSERT_NO_FATAL_FAILURE(Play(workers[i], runs[size_t(i)]));
    }
    std::printf("skinned vertex hash %016llx\n", static_cast<unsigned long long>(runs[0].hash));
    EXPECT_EQ(runs[0].hash, runs[1].hash) << "1 worker";
    EXPECT_EQ(runs[0].hash, runs[2].hash) << "7 workers";
}

// World matrices of the animator's pose for Shoulder (node 1) and a bone index past the skeleton; then the
// same bones relative to the animator's root node, which stands at a pure translation of (-1.1, 0, 0).
TEST(AnimatorSkinMatrices, AHandMadeRecordOnTheAnimatorGivesWorldAndRootRelativeMatrices)
{
    Rig skeletal("Skeletal");
    Rig jointed("Jointed");
    ASSERT_TRUE(skeletal.Complete());
    ASSERT_TRUE(jointed.Complete());
    Clocked clock(10.0);
    for (int frame = 0; frame < 5; ++frame)
        clock.Frame(0.1);
    ASSERT_TRUE(skeletal.animator->IsSkeletonPoseReady()) << "the second pass built the pose";
    AnimatorSkinMatricesFunction hook = GetAnimatorSkinMatricesFunction();
    ASSERT_EQ(hook, &ComputeAnimatorSkinMatrices) << "the player's start-up installed the job";

    const uint16_t bones[3] = {1, 0xFFFF, 2};
    auto compute = [&](bool world, int32_t root)
    {
        std::vector<Matrix4x4f> out(3, Matrix4x4f(Matrix4x4f::kIdentity));
        out[1].m_Data[5] = 9.0f;
        AnimatorSkinMatricesJobData* job = CreateAnimatorSkinMatricesJobData();
        job->m_Animator = skeletal.animator;
        job->m_BoneIndices = bones;
        job->m_RootIndex = root;
        job->m_BoneCount = 3;
        job->m_WorldMatrices = world;
        job->m_Output = out.data();
        hook(job);
        return out;
    };
    const std::vector<Matrix4x4f> world = compute(true, 3);
    // The renderer's own world matrices of its bones come the same way (called directly).
    Matrix4x4f boneWorld[3];
    ASSERT_TRUE(skeletal.renderer->GetBoneWorldMatrices(boneWorld, 2));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(boneWorld[0].m_Data[i], world[0].m_Data[i]) << "element " << i;
        EXPECT_FLOAT_EQ(boneWorld[1].m_Data[i], world[2].m_Data[i]) << "element " << i;
    }
    EXPECT_FALSE(skeletal.renderer->GetBoneWorldMatrices(boneWorld, 3)) << "past the mapped bones";
    const std::vector<Matrix4x4f> relative = compute(false, 0);
    // Jointed writes the same pose into its transforms, 2.2 further along x.
    const Matrix4x4f shoulder = jointed.shoulder->GetLocalToWorldMatrix();
    const Matrix4x4f elbow = jointed.elbow->GetLocalToWorldMatrix();
    for (int i = 0; i < 16; ++i)
    {
        const float shift = i == 12 ? -2.2f : 0.0f;
        EXPECT_NEAR(world[0].m_Data[i], shoulder.m_Data[i] + shift, 1e-4f) << "shoulder element " << i;
        EXPECT_NEAR(world[2].m_Data[i], elbow.m_Data[i] + shift, 1e-4f) << "elbow element " << i;
        const float identity = i % 5 == 0 ? 1.0f : 0.0f;
        EXPECT_EQ(world[1].m_Data[i], identity) << "a bone outside the skeleton gets the identity";
        EXPECT_EQ(relative[1].m_Data[i], identity);
        const float back = i == 12 ? 1.1f : 0.0f;
        EXPECT_NEAR(relative[0].m_Data[i], world[0].m_Data[i] + back, 1e-4f) << "element " << i;
        EXPECT_NEAR(relative[2].m_Data[i], world[2].m_Data[i] + back, 1e-4f) << "element " << i;
    }
}

// Before a second pass has built the pose (just bound), the job reads a temporary pose: the skeleton's
// rest pose under the animator's root as it stands now (its transform change refreshed it), released
// after the call.
TEST(AnimatorSkinMatrices, WithoutABuiltPoseTheJobReadsTheRestPoseUnderTheRoot)
{
    Rig skeletal("Skeletal");
    ASSERT_TRUE(skeletal.Complete());
    skeletal.animator->ClearBindings();
    ASSERT_NE(skeletal.animator->GetAvatarConstant(), nullptr) << "the skeleton made from the hierarchy";
    ASSERT_FALSE(skeletal.animator->IsSkeletonPoseReady());
    Transform& root = *skeletal.object->GetTransform();
    root.SetPosition(Vector3f(0.5f, 2.0f, 1.0f));
    SendPendingTransformChanges(root);

    const uint16_t bones[2] = {1, 2};
    Matrix4x4f out[2];
    AnimatorSkinMatricesJobData* job = CreateAnimatorSkinMatricesJobData();
    job->m_Animator = skeletal.animator;
    job->m_BoneIndices = bones;
    job->m_BoneCount = 2;
    job->m_WorldMatrices = true;
    job->m_Output = out;
    ComputeAnimatorSkinMatrices(job);
    EXPECT_NEAR(out[0].m_Data[12], 0.5f, 1e-5f) << "the shoulder rests at the root";
    EXPECT_NEAR(out[0].m_Data[13], 2.0f, 1e-5f);
    EXPECT_NEAR(out[0].m_Data[14], 1.0f, 1e-5f);
    EXPECT_NEAR(out[1].m_Data[12], 0.5f, 1e-5f) << "the elbow 1.5 above it";
    EXPECT_NEAR(out[1].m_Data[13], 3.5f, 1e-5f);
    EXPECT_NEAR(out[1].m_Data[14], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(out[1].m_Data[0], 1.0f) << "the rest rotation";
}

// An animator whose clip animates a renderer's material colour (its own property sheet) keeps that
// renderer in its material list, once however often it binds; deactivating the animator's object drops
// the sheet the animation wrote.
TEST(AnimatorSkinMatrices, DeactivationDropsThePropertySheetsOfAnimatedMaterials)
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    const GenericBinding colour = CreateGenericBinding("Arm", MeshRenderer::kClassID, 0, "material._Color.r", false);
    ASSERT_EQ(colour.customType, RendererMaterialAnimationBinding::kCustomType);
    MuscleClipBuilder clipBuilder;
    clipBuilder.AddStreamedCurve({{0.0f, 0.25f, 0.0f, 0.0f}, {1.0f, 0.75f, 0.0f, 0.0f}}, colour);
    clipBuilder.SetTiming(0.0f, 1.0f, true);
    ASSERT_TRUE(clipBuilder.BuildInto(*clip));
    AnimatorController* controller = CreateObjectOfClass<AnimatorController>();
    ControllerBuilder build;
    ControllerLayerDesc layer{"Base Layer", false, 1.0f, {}, {}, {}};
    layer.states.push_back(ControllerStateDesc{"Tint", 0, -1, {}, 1.0f, true});
    build.layers.push_back(layer);
    build.clipLengths = {1.0f};
    ASSERT_TRUE(build.BuildInto(*controller, {clip}));

    const char* const transformOnly[] = {"Transform", nullptr};
    const char* const drawn[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
    GameObject* painter = CreateGameObject("Painter", transformOnly);
    GameObject* arm = CreateGameObject("Arm", drawn);
    arm->GetTransform()->SetParent(painter->GetTransform());
    auto* renderer = arm->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    auto* animator = static_cast<Animator*>(AddComponent(*painter, Animator::kClassID));
    animator->SetRuntimeAnimatorController(controller);
    ASSERT_TRUE(animator->EnsureBound());
    animator->Rebind();
    EXPECT_EQ(animator->GetMaterialRenderers(), std::vector<int32_t>{renderer->GetInstanceID()});
    Clocked clock(10.0);
    clock.Frame(0.1);
    EXPECT_NE(renderer->GetCustomProperties(), nullptr) << "the curve wrote the renderer's own sheet";

    painter->SetActive(false);
    EXPECT_EQ(renderer->GetCustomProperties(), nullptr) << "deactivation dropped it";
    EXPECT_TRUE(animator->GetMaterialRenderers().empty());
    DestroyGameObjectHierarchy(*painter);
    DestroyObject(controller);
    DestroyObject(clip);
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<Environment, &s_Scratch, kScratchTemplate>();
}
