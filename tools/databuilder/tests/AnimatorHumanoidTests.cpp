// A humanoid animator through the player's loop (on the animator bundle's start-up), once with each of 0, 1
// and 7 job workers: a synthetic T-pose body of 24 bone objects whose avatar carries the human
// description, and a controller of three layers whose second alone asks for an inverse-kinematics pass.
// Its base clip bends the spine by a muscle curve: the second pass retargets the human pose onto the bone
// transforms. Each frame "OnAnimatorIK" reaches the object's Demo.IKProbe once, with layer index 1; a left
// hand goal set inside that call is solved in the same frame. The three runs give the same transforms.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/animator/Avatar.h"
#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/MuscleNames.h"
#include "engine/animation/kinemor/HumanTraits.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/animation/tests/HumanTestBlob.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "tools/controllerbuilder/ControllerBuilder.h"
#include "tools/databuilder/tests/AnimatorBundle.h"
#include "tools/muscleclip/MuscleClipBuilder.h"
#include "tools/player/LegacyProbe.h"

namespace
{
using legacy_bundle::Clocked;

uint32_t PathHash(const std::string& path)
{
    return CRC32(path.data(), path.size());
}

// The body: one game object per human bone under "Humanoid", named after the bone and placed at its
// T-pose offset; the avatar's skeleton (the test blob's) takes the objects' path hashes as its IDs.
struct HumanRig
{
    explicit HumanRig(std::vector<uint32_t> ikLayers)
    {
        const char* const transformOnly[] = {"Transform", nullptr};
        root = CreateGameObject("Humanoid", transformOnly);
        std::vector<std::string> paths(kinemor::kHumanBoneCount);
        uint32_t* ids = blob.skeleton()->m_IDs.Get();
        ids[0] = PathHash("");
        for (int b = 0; b < kinemor::kHumanBoneCount; ++b)
        {
            const kinemor::testing::TPoseBone& bone = kinemor::testing::kTPoseBones[b];
            const char* name = kinemor::BoneName(b);
            bones.push_back(CreateGameObject(name, transformOnly));
            Transform* parent = bone.parentBone < 0 ? root->GetTransform() : bones[size_t(bone.parentBone)]->GetTransform();
            bones.back()->GetTransform()->SetParent(parent);
            bones.back()->GetTransform()->SetLocalPosition(Vector3f(bone.offset.x, bone.offset.y, bone.offset.z));
            paths[size_t(b)] = bone.parentBone < 0 ? name : paths[size_t(bone.parentBone)] + "/" + name;
            ids[b + 1] = PathHash(paths[size_t(b)]);
        }
        constant = kinemor::CreateAvatarConstant(blob.skeleton(), blob.defaultPose(), blob.defaultPose(), blob.human,
                                                 nullptr, -1, kinemor::xform(), heap);
        avatar = CreateObjectOfClass<Avatar>();
        avatar->SetAvatarConstant(constant);

        // The base layer's clip bends the spine forward over a second, looping.
        clip = CreateObjectOfClass<AnimationClip>();
        GenericBinding spine;
        spine.classID = kAnimatorClassID;
        spine.customType = kMuscleBindingType;
        spine.attribute = uint32_t(FindMuscleName(PathHash("Spine Front-Back")));
        MuscleClipBuilder clipBuilder;
        clipBuilder.AddStreamedCurve({{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}, spine);
        clipBuilder.SetTiming(0.0f, 1.0f, true);
        built = clipBuilder.BuildInto(*clip);

        controller = CreateObjectOfClass<AnimatorController>();
        ControllerBuilder build;
        const char* const names[] = {"Base Layer", "Reach", "Top"};
        for (int l = 0; l < 3; ++l)
        {
            ControllerLayerDesc layer{names[l], false, l == 0 ? 1.0f : 0.0f, {}, {}, {}};
            layer.states.push_back(ControllerStateDesc{"Bend", l == 0 ? 0 : -1, -1, {}, 1.0f, true});
            layer.ik = std::find(ikLayers.begin(), ikLayers.end(), uint32_t(l)) != ikLayers.end();
            build.layers.push_back(layer);
        }
        build.clipLengths = {1.0f};
        built = built && build.BuildInto(*controller, {clip});

        script = MonoScript::CreateForClass(Scripting::ClassFromName("Demo", "IKProbe"));
        probe = CreateObjectOfClass<MonoBehaviour>();
        probe->Reset();
        root->AddComponentInternal(probe);
        probe->SetScript(PPtr<MonoScript>(script));
        animator = static_cast<Animator*>(AddComponent(*root, Animator::kClassID));
        animator->SetAvatar(avatar);
        animator->SetRuntimeAnimatorController(controller);
    }
    ~HumanRig()
    {
        DestroyGameObjectHierarchy(*root);
        DestroyObject(script);
        DestroyObject(controller);
        DestroyObject(clip);
        DestroyObject(avatar);
        kinemor::DestroyAvatarConstant(constant, heap);
    }
    HumanRig(const HumanRig&) = delete;
    HumanRig& operator=(const HumanRig&) = delete;

    Transform& Bone(kinemor::HumanBone bone) { return *bones[size_t(bone)]->GetTransform(); }

    kinemor::testing::HumanTestBlob blob;
    kinemor::memory::KinemorAllocator heap{kMemAnimation};
    kinemor::AvatarConstant* constant = nullptr;
    GameObject* root = nullptr;
    std::vector<GameObject*> bones;
    Avatar* avatar = nullptr;
    AnimationClip* clip = nullptr;
    AnimatorController* controller = nullptr;
    MonoScript* script = nullptr;
    MonoBehaviour* probe = nullptr;
    Animator* animator = nullptr;
    bool built = false;
};

float Distance(const Vector3f& a, const Vector3f& b)
{
    return Magnitude(a - b);
}

// The left hand's goal of the running test, set from inside "OnAnimatorIK".
Animator* s_Reaching = nullptr;
Vector3f s_HandGoal;
bool s_GoalTaken = false;

void ReachForTheGoal(int32_t layer)
{
    if (s_Reaching != nullptr && layer == 1)
        s_GoalTaken = s_Reaching->SetIKGoal(2, s_HandGoal, 1.0f);
}

struct HumanRun
{
    uint64_t hash = 1469598103934665603ull;
    float spineTurn = 0.0f;
    float handMiss = 1.0f;
};

void Mix(HumanRun& run, float value)
{
    const float rounded = std::round(value * 1e4f) / 1e4f;
    uint32_t bits;
    std::memcpy(&bits, &rounded, 4);
    for (int i = 0; i < 4; ++i)
        run.hash = (run.hash ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
}

void Play(uint32_t workers, HumanRun& run)
{
    DestroyJobQueue();
    CreateJobQueueWithWorkerCount(workers);
    HumanRig rig(std::vector<uint32_t>{1});
    ASSERT_TRUE(rig.built);
    ASSERT_TRUE(rig.animator->EnsureBound());
    EXPECT_TRUE(rig.animator->IsHumanoid()) << "the avatar carries a human description";
    EXPECT_EQ(rig.animator->GetLayerCount(), 3);
    const Quaternionf spineRest = rig.Bone(kinemor::kSpine).GetLocalRotation();
    EXPECT_FALSE(rig.animator->SetIKGoal(2, Vector3f::zero, 1.0f)) << "goals are set inside the IK pass only";

    Clocked clock(10.0);
    GetIKProbeLayers().clear();
    for (int frame = 0; frame < 5; ++frame)
    {
        clock.Frame(0.1);
        EXPECT_EQ(GetIKProbeLayers(), std::vector<int32_t>{1}) << "frame " << frame << ": one call, layer 1";
        GetIKProbeLayers().clear();
        for (GameObject* bone : rig.bones)
        {
            const Quaternionf q = bone->GetTransform()->GetLocalRotation();
            const Vector3f t = bone->GetTransform()->GetLocalPosition();
            for (float v : {q.x, q.y, q.z, q.w, t.x, t.y, t.z})
                Mix(run, v);
        }
    }
    const Quaternionf spine = rig.Bone(kinemor::kSpine).GetLocalRotation();
    run.spineTurn = 2.0f * std::acos(std::min(1.0f, std::fabs(Dot(spine, spineRest))));
    EXPECT_TRUE(rig.animator->GetAvatarSkeletonPose() != nullptr);

    // A goal a little in from the hand, toward the shoulder and forward: the elbow bends to reach it.
    const Vector3f hand = rig.Bone(kinemor::kLeftHand).GetPosition();
    s_Reaching = rig.animator;
    s_HandGoal = hand + Vector3f(0.12f, -0.1f, 0.1f);
    s_GoalTaken = false;
    GetIKProbeHook() = &ReachForTheGoal;
    clock.Frame(0.1);
    GetIKProbeHook() = nullptr;
    s_Reaching = nullptr;
    EXPECT_TRUE(s_GoalTaken);
    run.handMiss = Distance(rig.Bone(kinemor::kLeftHand).GetPosition(), s_HandGoal);
    EXPECT_GT(Distance(hand, s_HandGoal), 0.15f);
    GetIKProbeLayers().clear();
}

TEST(AnimatorHumanoid, TheHumanPoseReachesTheBonesAndOnlyTheIKLayerGetsOnAnimatorIK)
{
    HumanRun runs[3];
    const uint32_t workers[3] = {0u, 1u, 7u};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(workers[i]);
        ASSERT_NO_FATAL_FAILURE(Play(workers[i], runs[i]));
        EXPECT_GT(runs[i].spineTurn, 0.2f) << "the muscle curve bent the spine";
        EXPECT_LT(runs[i].handMiss, 0.01f) << "the hand reached the goal set in OnAnimatorIK";
    }
    EXPECT_EQ(runs[0].hash, runs[1].hash) << "1 worker";
    EXPECT_EQ(runs[0].hash, runs[2].hash) << "7 workers";
}

// Without a transform hierarchy the humanoid writes no bone: the skeleton pose that skinned meshes read
// carries the retargeted human pose (the spine bent forward), with 0, 1 and 7 workers alike.
TEST(AnimatorHumanoid, AnOptimisedHumanoidBendsItsSkeletonPoseAndLeavesTheBones)
{
    for (uint32_t workers : {0u, 1u, 7u})
    {
        SCOPED_TRACE(workers);
        DestroyJobQueue();
        CreateJobQueueWithWorkerCount(workers);
        HumanRig rig(std::vector<uint32_t>{});
        ASSERT_TRUE(rig.built);
        rig.animator->SetHasTransformHierarchy(false);
        rig.animator->ClearBindings();
        ASSERT_TRUE(rig.animator->EnsureBound());
        ASSERT_TRUE(rig.animator->IsHumanoid());
        const Quaternionf spineRest = rig.Bone(kinemor::kSpine).GetLocalRotation();
        Clocked clock(10.0);
        for (int frame = 0; frame < 5; ++frame)
            clock.Frame(0.1);
        EXPECT_EQ(rig.Bone(kinemor::kSpine).GetLocalRotation(), spineRest) << "no bone is written";
        ASSERT_TRUE(rig.animator->IsSkeletonPoseReady());
        const AnimatorGlobalPose pose = rig.animator->GetGlobalPose(0);
        ASSERT_NE(pose.m_Pose, nullptr);
        EXPECT_EQ(pose.m_PoseToRelease, nullptr) << "the pass's own pose";
        const kinemor::AffineMatrix& spine = pose.m_Pose->m_X[uint32_t(kinemor::kSpine + 1)];
        const kinemor::AffineMatrix& chest = pose.m_Pose->m_X[uint32_t(kinemor::kChest + 1)];
        const Vector3f up(chest.m_Col[3].x - spine.m_Col[3].x, chest.m_Col[3].y - spine.m_Col[3].y,
                          chest.m_Col[3].z - spine.m_Col[3].z);
        const float lean = std::atan2(std::sqrt(up.x * up.x + up.z * up.z), up.y);
        EXPECT_GT(lean, 0.1f) << "the spine leans by the muscle curve (upright at rest)";
        EXPECT_NEAR(Magnitude(up), 0.15f, 1e-3f) << "the bone keeps its length";
    }
}

// Without an IK layer no "OnAnimatorIK" goes out; an avatar without a human description is no humanoid.
TEST(AnimatorHumanoid, NoIKLayerSendsNoOnAnimatorIKAndAnAvatarWithoutAHumanIsGeneric)
{
    {
        HumanRig rig(std::vector<uint32_t>{});
        ASSERT_TRUE(rig.built);
        ASSERT_TRUE(rig.animator->EnsureBound());
        EXPECT_TRUE(rig.animator->IsHumanoid());
        Clocked clock(10.0);
        GetIKProbeLayers().clear();
        for (int frame = 0; frame < 3; ++frame)
            clock.Frame(0.1);
        EXPECT_TRUE(GetIKProbeLayers().empty());
    }
    HumanRig rig(std::vector<uint32_t>{1});
    ASSERT_TRUE(rig.built);
    rig.constant->m_Human = nullptr;
    rig.avatar->SetAvatarConstant(rig.constant);
    rig.animator->ClearBindings();
    ASSERT_TRUE(rig.animator->EnsureBound());
    EXPECT_FALSE(rig.animator->IsHumanoid());
    const Quaternionf spineRest = rig.Bone(kinemor::kSpine).GetLocalRotation();
    Clocked clock(10.0);
    GetIKProbeLayers().clear();
    for (int frame = 0; frame < 3; ++frame)
        clock.Frame(0.1);
    EXPECT_TRUE(GetIKProbeLayers().empty());
    EXPECT_EQ(rig.Bone(kinemor::kSpine).GetLocalRotation(), spineRest) << "no human pose to write";
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<animator_bundle::Environment, &animator_bundle::s_Scratch,
                                   animator_bundle::kScratchTemplate>();
}
