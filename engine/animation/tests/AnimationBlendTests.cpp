// The per-update work of the legacy animation component on a Root -> Arm hierarchy made in code: layer
// weights, quaternion and Euler blending, the final sample of a stopping state, the path beyond 32
// active states and additive states.
#include <gtest/gtest.h>

#include "engine/animation/tests/AnimationTestStartup.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/meshes/CompressedAnimationCurve.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformTree.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
const char* const kTransformOnly[] = {"Transform", nullptr};

// Root with an Animation component and a child Arm; the clips are destroyed with it.
struct Puppet
{
    GameObject* root = CreateGameObject("Root", kTransformOnly);
    GameObject* arm = CreateGameObject("Arm", kTransformOnly);
    Animation* animation = static_cast<Animation*>(AddComponent(*root, Animation::kClassID));
    std::vector<AnimationClip*> clips;

    Puppet() { arm->GetTransform()->SetParent(root->GetTransform()); }
    // The root goes first, so the Animation component that refers to the clips is gone before the
    // clips are destroyed.
    ~Puppet()
    {
        DestroyObject(root);
        for (AnimationClip* clip : clips)
            DestroyObject(clip);
    }
    // Returns an empty legacy clip already in the component's list. Callers add their curves
    // straight to the clip's vectors, which it cannot notice, so they must call NotifyChanged
    // afterwards.
    AnimationClip* Clip(const char* name)
    {
        AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
        clip->SetName(name);
        clip->SetLegacy(true);
        clips.push_back(clip);
        animation->GetClips().push_back(PPtr<AnimationClip>(clip));
        return clip;
    }
    // A clip moving `path` along x from `from` at 0 to `to` at 1.
    AnimationClip* Move(const char* name, float from, float to, const char* path = "Arm")
    {
        AnimationClip* clip = Clip(name);
        Vector3Curve curve;
        curve.path = path;
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(from, 0, 0)));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(to, 0, 0)));
        clip->GetPositionCurves().push_back(curve);
        clip->NotifyChanged();
        return clip;
    }
    // Enables the state directly instead of calling Play, so states started earlier keep running
    // and blend with it. GetState is not checked for null: the name must belong to a clip added
    // before.
    AnimationState* Start(const char* name, float weight, int32_t layer = 0)
    {
        AnimationState* state = animation->GetState(name);
        state->SetEnabled(true);
        state->SetWeight(false, weight);
        state->SetLayer(layer);
        return state;
    }
    float ArmX() const { return arm->GetTransform()->GetLocalPosition().x; }
};
} // namespace

TEST(AnimationBlendTest, LayersTakeTheirShareFirstAndWeightsAreNormalised)
{
    struct Entry
    {
        const char* name;
        float x;
        float weight;
        int32_t layer;
    };
    struct Case
    {
        const char* label;
        std::vector<Entry> states;
        float expected;
    };
    // Worked through: 0.2 alone is scaled to 1; two weights of 0.3 give (0.3 * 1 + 0.3 * 3) / 0.6
    // = 2; a top layer at 0.7 leaves 0.3 for the base, so 0.7 + 0.9 = 1.6; a top layer at 1 leaves
    // nothing. The clips hold a constant position, so the sample time plays no part.
    const Case cases[] = {
        {"a lone partial weight drives fully", {{"A", 1, 0.2f, 0}}, 1.0f},
        {"one layer shares equally", {{"A", 1, 0.3f, 0}, {"B", 3, 0.3f, 0}}, 2.0f},
        {"0.7 over 1", {{"Top", 1, 0.7f, 1}, {"Base", 3, 1.0f, 0}}, 0.7f * 1 + 0.3f * 3},
        {"1 over 1", {{"Top", 1, 1.0f, 1}, {"Base", 3, 1.0f, 0}}, 1.0f},
    };
    for (const Case& c : cases)
    {
        Puppet puppet;
        for (const Entry& e : c.states)
            puppet.Move(e.name, e.x, e.x);
        for (const Entry& e : c.states)
            puppet.Start(e.name, e.weight, e.layer);
        puppet.animation->Sample();
        EXPECT_NEAR(puppet.ArmX(), c.expected, 1e-5f) << c.label;
    }
}

TEST(AnimationBlendTest, AStateThatDoesNotAnimateAPropertyStillEndsItsLayersGroup)
{
    // Sorted A2 (layer 2), Z (layer 1), C (layer 1); only A2 and C move Arm, so C joins A2's group.
    Puppet puppet;
    puppet.Move("A2", 1, 1);
    // The empty path animates the root itself, so Z takes part in the sorting and the layer walk
    // but writes nothing to Arm.
    puppet.Move("Z", 9, 9, "");
    puppet.Move("C", 3, 3);
    puppet.Start("A2", 1.0f, 2);
    puppet.Start("Z", 1.0f, 1);
    puppet.Start("C", 1.0f, 1);
    puppet.animation->Sample();
    EXPECT_EQ(puppet.animation->GetStates()[0]->GetName(), EngineString("A2"));
    EXPECT_EQ(puppet.animation->GetStates()[1]->GetName(), EngineString("Z"));
    // A2 and C share one group with equal weights, so x is (1 + 3) / 2 = 2. If layer 2 had been
    // closed first, its weight of 1 would leave nothing for C and x would be 1.
    EXPECT_NEAR(puppet.ArmX(), 2.0f, 1e-5f);
}

TEST(AnimationBlendTest, RotationsFlipOppositeSamplesAndEulerCurvesAreDegrees)
{
    Puppet puppet;
    const Quaternionf q = NormalizeSafe(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    for (const char* name : {"Plus", "Minus"})
    {
        AnimationClip* clip = puppet.Clip(name);
        // q and -q are the same rotation, but summed as they are with equal weights they cancel to
        // zero. The blend has to flip one of them first, which gives q or -q; hence the absolute
        // value of the dot product below.
        const float s = name[0] == 'P' ? 1.0f : -1.0f;
        QuaternionCurve curve;
        curve.path = "Arm";
        curve.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(s * q.x, s * q.y, s * q.z, s * q.w)));
        clip->GetRotationCurves().push_back(curve);
        clip->NotifyChanged();
    }
    puppet.Start("Plus", 1.0f);
    puppet.Start("Minus", 1.0f);
    puppet.animation->Sample();
    const Quaternionf r = puppet.arm->GetTransform()->GetLocalRotation();
    const float dot = r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);

    Puppet euler;
    AnimationClip* clip = euler.Clip("Turn");
    Vector3Curve curve;
    curve.path = "Arm";
    curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 90, 0)));
    clip->GetEulerCurves().push_back(curve);
    clip->NotifyChanged();
    euler.Start("Turn", 1.0f);
    euler.animation->Sample();
    const Quaternionf turned = euler.arm->GetTransform()->GetLocalRotation();
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    // A turn of 90 degrees about y has a half-angle of 45 degrees, so y and w are both sqrt(0.5).
    // Their common sign is free, so only magnitudes are compared.
    EXPECT_NEAR(std::fabs(turned.y), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(turned.w), std::sqrt(0.5f), 1e-5f);
}

TEST(AnimationBlendTest, AStateStoppingInATickIsSampledOnceAtItsStopTime)
{
    Puppet puppet;
    puppet.Move("Slide", 0, 2);
    puppet.animation->GetState("Slide")->SetWrapMode(kWrapOnce);
    puppet.animation->Play("Slide", Animation::kStopSameLayer);
    puppet.animation->Tick(0.0);
    puppet.animation->Tick(0.25);
    // The keys have flat tangents: 2 (3u² − 2u³) at u = 0.25.
    EXPECT_NEAR(puppet.ArmX(), 0.3125f, 1e-5f);
    puppet.animation->Tick(1.5);
    // The tick carries the state from 0.25 past its end at 1. The state stops in it, yet x has to
    // reach the end value 2 rather than stay at 0.3125.
    EXPECT_NEAR(puppet.ArmX(), 2.0f, 1e-5f);
    EXPECT_FALSE(puppet.animation->IsPlaying("Slide"));
    // Nothing plays: the next tick writes nothing, and neither does a sample.
    puppet.arm->GetTransform()->SetLocalPosition(Vector3f(7, 0, 0));
    puppet.animation->Tick(2.0);
    puppet.animation->Sample();
    EXPECT_EQ(puppet.ArmX(), 7.0f);
}

// Bones nobody listens to are not sent a change notice, yet keep no pending change: a later dispatch above
// them (here the root's own move) must not report the animation's writes again.
TEST(AnimationBlendTest, AnimatedBonesWithoutAListenerKeepNoPendingChange)
{
    Puppet puppet;
    puppet.Move("Slide", 0, 2);
    puppet.animation->Play("Slide", Animation::kStopSameLayer);
    puppet.animation->Tick(0.0);
    puppet.animation->Tick(0.25);
    Transform* arm = puppet.arm->GetTransform();
    const TransformTree* tree = arm->GetTree();
    ASSERT_NE(tree, nullptr);
    // Shows that the animation did write to the arm; without it, the zero pending changes below
    // would prove nothing.
    EXPECT_NEAR(puppet.ArmX(), 0.3125f, 1e-5f);
    EXPECT_EQ(tree->m_PendingChanges[arm->GetTreeIndex()], 0);
    EXPECT_EQ(tree->m_PendingChanges[puppet.root->GetTransform()->GetTreeIndex()], 0);
}

TEST(AnimationBlendTest, BeyondThirtyTwoActiveStatesTheBlendMatchesTheCachedOne)
{
    for (int count : {32, 33})
    {
        Puppet puppet;
        for (int i = 0; i < count; ++i)
        {
            // Counting from 100 keeps the names the same length, so they sort in numeric order.
            // With equal weights the result is the mean of 0 to count - 1: 15.5 for 32 states and
            // 16 for 33.
            const std::string name = "S" + std::to_string(100 + i);
            puppet.Move(name.c_str(), static_cast<float>(i), static_cast<float>(i));
        }
        for (int i = 0; i < count; ++i)
            puppet.Start(("S" + std::to_string(100 + i)).c_str(), 1.0f);
        puppet.animation->Sample();
        EXPECT_NEAR(puppet.ArmX(), (count - 1) / 2.0f, 1e-4f) << count;
    }
}

TEST(AnimationBlendTest, AdditiveStatesAddTheirClampedDifferenceFromTheFirstKey)
{
    Puppet puppet;
    puppet.Move("Base", 1, 1);
    puppet.Move("Add", 0, 2);
    puppet.Move("Flat", 5, 5);
    puppet.Start("Base", 1.0f);
    // The weight of 3 is clamped to 1. Halfway through, Add is at 1, which is 1 above its first
    // key, so Base at 1 gives 2; unclamped it would be 4. Flat stays at its first key and adds 5 -
    // 5 = 0.
    AnimationState* add = puppet.Start("Add", 3.0f);
    add->SetBlendMode(1);
    add->SetTime(0.5);
    AnimationState* flat = puppet.Start("Flat", 1.0f);
    flat->SetBlendMode(1);
    puppet.animation->Sample();
    EXPECT_NEAR(puppet.ArmX(), 2.0f, 1e-5f);
}

TORVO_ENGINE_TEST_STARTUP()
{
    return animation_test::LegacyComponentStartup();
}
