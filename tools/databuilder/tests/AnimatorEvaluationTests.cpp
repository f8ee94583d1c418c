// The animator evaluation bundle (samples/animator.txt) in the player: a test director player plays native
// trees of clip, mixer and layer mixer playables whose root evaluates them and writes the values through
// the animator bindings of the loaded "Rig", on a clock the test moves. A clip playable a quarter second
// in puts the Arm at x = 0.5; a mixer of 0.25 and 0.25 over 4 and 8 fills up with the Arm's rest of 2 and
// gives 4; an additive layer of weight 0.5 whose clip rose by 2 lifts a base of 1 to 2; a looping clip of
// MotionT.z = t played from 0.9 on moves 0.3 in 0.3 s, at 1 a second, and by 2.3 over three wraps; a
// humanoid clip with the synthetic humanoid as avatar holds its stop values at normalised time 1, and its
// mirrored pose mirrored again is the plain one.
#include <memory>
#include <vector>

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/bindings/AnimatorBindings.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/director/DirectorManager.h"
#include "engine/animation/kinemor/HumanPoseBlend.h"
#include "engine/animation/kinemor/ValueArray.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/animation/playables/AnimationClipPlayable.h"
#include "engine/animation/playables/AnimationMixerPlayables.h"
#include "engine/animation/tests/HumanTestBlob.h"
#include "tools/databuilder/tests/AnimatorBundle.h"

namespace
{
using legacy_bundle::Clocked;
using legacy_bundle::FindGameObject;


AnimationClip* FindClip(const char* name)
{
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(AnimationClip::kClassID, found, false);
    for (Object* object : found)
        if (std::string(object->GetName()) == name)
            return static_cast<AnimationClip*>(object);
    return nullptr;
}

// The root of a tree: each frame it evaluates the animation playable behind its port 0 and writes the
// result to the hierarchy.
class WritingRoot final : public Playable
{
public:
    WritingRoot() : Playable(1) { SetCallbackIndex(-1); }
    void ProcessFrame(int32_t, const FrameData&, void*, void*) override
    {
        AnimationPlayable* tree = FindAnimationInput(this, 0);
        if (tree == nullptr)
            return;
        PlayableEvaluationOutput result;
        result.m_Output = m_Output;
        tree->Evaluate(*m_Constant, m_Input, result);
        WriteTransformValues(m_Bindings->TransformCurves(), m_Bindings->TransformCurveCount(),
                             *m_Output->m_Values, m_Root);
        WriteRootValues(*m_Bindings, *m_Output->m_Values, *m_Root, false);
        ++m_Writes;
    }

    const AnimatorEvaluationConstant* m_Constant = nullptr;
    PlayableEvaluationInput m_Input;
    kinemor::EvaluationOutput* m_Output = nullptr;
    const AnimatorBindings* m_Bindings = nullptr;
    Transform* m_Root = nullptr;
    int m_Writes = 0;
};

// A director player of the stage after the script updates.
class TreePlayer final : public DirectorPlayer
{
public:
    TreePlayer() : DirectorPlayer(0, kRegisterLater) {}
    void ApplyUpdateStage() override
    {
        if (GetGraph() != nullptr)
            SetGraphStage(*GetGraph(), 2);
    }
};

// The animation set of the named clips bound to the loaded Rig, and the tree's writing root over it.
struct BoundRig
{
    explicit BoundRig(const std::vector<const char*>& names, bool rootMotion = false, bool human = false)
        : rig(FindGameObject("Rig")),
          arm(rig != nullptr && rig->GetTransform()->GetChildCount() == 1 ? &rig->GetTransform()->GetChild(0)
                                                                          : nullptr)
    {
        for (const char* name : names)
            clips.push_back(FindClip(name));
        for (AnimationClip* clip : clips)
            if (clip == nullptr || arm == nullptr)
                return;
        // Each rig binds with the Arm at its rest from the sample, whatever an earlier test left.
        arm->SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f));
        set = CreateAnimationSetBindings(clips.data(), uint32_t(clips.size()), 1, nullptr, heap);
        bindings = CreateAnimatorBindings(*set, *rig->GetTransform(), nullptr, nullptr, false, heap);
        const kinemor::ValueArrayConstant* values = bindings->m_Workspace->m_ValueArrayConstant;
        output = kinemor::CreateEvaluationOutput(values, rootMotion, human, true, heap);
        constant.m_GenericRootMotion = rootMotion;
        constant.m_Humanoid = human;
        constant.m_ValueArrayConstant = values;
        constant.m_DefaultValues = bindings->m_Workspace->m_DefaultValues;
        constant.m_ClipEntries = set->animationSet->m_ClipConstant;
        constant.m_ClipEntryCount = set->animationSet->m_ClipCount;
        constant.m_ObjectReferenceStride = set->animationSet->m_IntegerRemapStride;
        constant.m_UseUsedCurveCounts = true;
        constant.m_Temporary = &heap;
    }
    ~BoundRig()
    {
        kinemor::DestroyEvaluationOutput(output, heap);
        DestroyAnimatorBindings(bindings, heap);
        DestroyAnimationSetBindings(set, heap);
    }
    bool Ready() const { return bindings != nullptr && output != nullptr; }
    AnimationClip* Clip(size_t i) const { return clips[i]; }
    float ArmX() const { return arm->GetLocalPosition().x; }

    // Plays `tree` under a writing root for one frame `step` seconds long, then stops.
    void PlayOneFrame(AnimationPlayable& tree, double step, const kinemor::AvatarInput* avatar = nullptr)
    {
        WritingRoot root;
        root.m_Input.m_AvatarInput = avatar;
        root.m_Constant = &constant;
        root.m_Output = output;
        root.m_Bindings = bindings;
        root.m_Root = rig->GetTransform();
        ASSERT_TRUE(Connect(&tree, &root, 0, -1));
        BindTree(&tree, constant);
        Clocked clock(10.0);
        TreePlayer player;
        player.Play(&root, nullptr);
        clock.Frame(step);
        EXPECT_EQ(root.m_Writes, 1) << "one evaluation in the frame";
        player.Stop();
        for (int s = 0; s < kDirectorStageCount; ++s)
            DirectorManager::Get().RunStage(s);
        DestroyTree(&tree);
        ASSERT_TRUE(Disconnect(&root, 0));
    }

    kinemor::memory::KinemorAllocator heap{kMemAnimation};
    GameObject* rig;
    Transform* arm;
    std::vector<AnimationClip*> clips;
    AnimationSetBindings* set = nullptr;
    AnimatorBindings* bindings = nullptr;
    kinemor::EvaluationOutput* output = nullptr;
    AnimatorEvaluationConstant constant;
};

TEST(AnimatorEvaluation, ClipPlayableWrites)
{
    BoundRig rig({"Reach"});
    ASSERT_TRUE(rig.Ready()) << "the Rig, its Arm and the clip are loaded";
    EXPECT_NEAR(rig.ArmX(), 2.0f, 1e-6f) << "the Arm at rest";
    AnimationClipPlayable clip;
    clip.SetClip(rig.Clip(0));
    // The frame's prepare walk advances the clip by the frame's step.
    rig.PlayOneFrame(clip, 0.25);
    EXPECT_NEAR(float(clip.GetTime()), 0.25f, 1e-4f);
    EXPECT_NEAR(rig.ArmX(), 0.5f, 1e-4f);
}

TEST(AnimatorEvaluation, MixerAndLayers)
{
    BoundRig rig({"Four", "Eight", "One", "Rise"});
    ASSERT_TRUE(rig.Ready());
    {
        AnimationClipPlayable four, eight;
        four.SetClip(rig.Clip(0));
        eight.SetClip(rig.Clip(1));
        AnimationMixerPlayable mixer;
        ASSERT_TRUE(Connect(&four, &mixer, 0, -1));
        ASSERT_TRUE(Connect(&eight, &mixer, 0, -1));
        SetInputWeight(&mixer, 0, 0.25f);
        SetInputWeight(&mixer, 1, 0.25f);
        rig.PlayOneFrame(mixer, 0.5);
        EXPECT_NEAR(rig.ArmX(), 4.0f, 1e-4f) << "0.25 x 4 + 0.25 x 8 + 0.5 x the rest of 2";
    }
    {
        AnimationClipPlayable base, rise;
        base.SetClip(rig.Clip(2));
        rise.SetClip(rig.Clip(3));
        // The additive clip has risen from 0 to 2 at its end.
        rise.SetTime(1.0);
        rise.SetPlayState(0);
        AnimationLayerMixerPlayable layers;
        ASSERT_TRUE(Connect(&base, &layers, 0, -1));
        ASSERT_TRUE(Connect(&rise, &layers, 0, -1));
        layers.GetLayerInfo(1)->m_Additive = 1;
        SetInputWeight(&layers, 1, 0.5f);
        rig.PlayOneFrame(layers, 0.5);
        EXPECT_NEAR(rig.ArmX(), 2.0f, 1e-4f) << "1 + 0.5 x 2";
    }
}
TEST(AnimatorEvaluation, GenericRootMotion)
{
    BoundRig rig({"Travel"}, true);
    ASSERT_TRUE(rig.Ready());
    ASSERT_NE(rig.output->m_MotionOutput, nullptr);
    kinemor::AvatarInput avatar;
    // Velocities stay per second.
    avatar.m_LinearVelocityBlending = 1;
    struct Case
    {
        const char* name;
        double from;
        double step;
        float dz;
    };
    const Case cases[] = {
        {"over the loop's seam", 0.9, 0.3, 0.3f},
        {"three wraps in one step add two whole cycles", 0.9, 2.3, 2.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClipPlayable travel;
        travel.SetClip(rig.Clip(0));
        travel.SetTime(c.from);
        rig.PlayOneFrame(travel, c.step, &avatar);
        const kinemor::MotionOutput& motion = *rig.output->m_MotionOutput;
        EXPECT_NEAR(motion.m_DeltaTime, float(c.step), 1e-4f);
        EXPECT_NEAR(motion.m_Velocity.z * motion.m_DeltaTime, c.dz, 1e-3f);
        EXPECT_NEAR(motion.m_Velocity.z, c.dz / float(c.step), 1e-3f);
    }
}
TEST(AnimatorEvaluation, HumanoidClip)
{
    BoundRig rig({"Pose"}, false, true);
    ASSERT_TRUE(rig.Ready());
    ASSERT_NE(rig.output->m_HumanPose, nullptr);
    // The synthetic humanoid stands for the animator's avatar.
    kinemor::testing::HumanTestBlob blob;
    kinemor::AvatarConstant avatar;
    avatar.m_Human = blob.human;
    rig.constant.m_Avatar = &avatar;
    const kinemor::HumanPose& pose = *rig.output->m_HumanPose;

    // At normalised time 1 the pose holds the stop values.
    {
        AnimationClipPlayable clip;
        clip.SetClip(rig.Clip(0));
        clip.SetTime(1.0);
        clip.SetPlayState(0);
        rig.PlayOneFrame(clip, 0.1);
        EXPECT_NEAR(pose.m_DoFArray[0], 0.6f, 1e-4f);
        EXPECT_NEAR(pose.m_DoFArray[1], 0.1f, 1e-4f);
    }
    // Mirrored, then mirrored again, the pose is the plain one.
    alignas(16) unsigned char plainStorage[sizeof(kinemor::HumanPose)];
    kinemor::HumanPose& plain = *kinemor::InitHumanPose(plainStorage);
    for (bool mirror : {false, true})
    {
        AnimationClipPlayable clip;
        clip.SetClip(rig.Clip(0));
        clip.SetMirror(mirror);
        clip.SetTime(0.5);
        clip.SetPlayState(0);
        rig.PlayOneFrame(clip, 0.1);
        if (!mirror)
        {
            kinemor::CopyHumanPose(&plain, &pose, 0);
            continue;
        }
        alignas(16) unsigned char twiceStorage[sizeof(kinemor::HumanPose)];
        kinemor::HumanPose& twice = *kinemor::InitHumanPose(twiceStorage);
        kinemor::CopyHumanPose(&twice, &pose, 0);
        kinemor::MirrorHumanPose(&twice);
        for (int i = 0; i < kinemor::kMuscleCount; ++i)
            EXPECT_NEAR(twice.m_DoFArray[i], plain.m_DoFArray[i], 1e-4f) << "degree of freedom " << i;
        EXPECT_NEAR(twice.m_RootX.t.x, plain.m_RootX.t.x, 1e-4f);
    }
    rig.constant.m_Avatar = nullptr;
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<animator_bundle::Environment, &animator_bundle::s_Scratch,
                                   animator_bundle::kScratchTemplate>();
}
