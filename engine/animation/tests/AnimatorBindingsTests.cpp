// An animator's bindings on a Root -> (Arm -> Hand), (Leg -> Foot), Prop hierarchy made in code: transform
// channels bound by path with the root left to its own write, the constant channels that equal their
// transforms left out, defaults, float curves that re-awake each changed component once, human bones
// that clip curves never bind, and the avatar's skeleton bound to the scene (the human chain, skinned
// children, destroyed bones).
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/animation/animator/AvatarRootSearch.h"
#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/bindings/AnimatorBindings.h"
#include "engine/animation/bindings/AvatarSkeletonBindings.h"
#include "engine/animation/kinemor/ClipValues.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/core/utilities/Hash.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/Component.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformTree.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace animator_bindings_test
{
// A native component of two animatable floats that counts the re-awakes animation gives it.
class FieldsComponent : public Torvo::Component
{
    TORVO_DECLARE_CLASS(FieldsComponent, Torvo::Component, 325)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    FieldsComponent(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    void AfterLoad(int32_t awakeMode) override
    {
        Super::AfterLoad(awakeMode);
        // Only the mode 0x10 is counted, so awakes with other modes, such as those of loading or
        // adding the component, do not disturb the numbers the tests expect.
        if (awakeMode == 0x10)
            ++m_Reawakes;
    }

    float m_A = 0.0f;
    float m_B = 0.0f;
    int m_Reawakes = 0;
};

// The field names written here are what Field() hashes into a binding's attribute. Renaming a
// member without changing those strings would leave its curves unbound.
template <class TransferFunction> void FieldsComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_A);
    TRANSFER(m_B);
}

// Called by the test program's start-up (AnimationBindingTests.cpp).
void RegisterTestClasses();
} // namespace animator_bindings_test

// These macros stand at global scope and name the class with its namespace, which is why the
// namespace is closed above them and opened again below.
TORVO_IMPLEMENT_CLASS(animator_bindings_test::FieldsComponent, "AnimatorBindingsFieldsComponent")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(animator_bindings_test::FieldsComponent)

namespace animator_bindings_test
{
using namespace kinemor;

void RegisterTestClasses()
{
    // The skinned children of the avatar tests.
    RegisterBehaviourClassCallbacks();
    RegisterNamedObjectClassCallbacks();
    RegisterMeshesClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterClassCallbacks(FieldsComponent::kClassID, &FieldsComponent::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}

// The list of component names ends with a null entry, since CreateGameObject is given no count.
const char* const kTransformOnly[] = {"Transform", nullptr};

// Hashes a path as the bindings and the avatar's node IDs store it: relative to the root, parts
// joined by slashes, without the root's own name.
uint32_t Path(const char* path)
{
    return CRC32(path, std::strlen(path));
}

struct Hierarchy
{
    // Members are initialised in the order they are declared, and each child needs its parent at
    // that moment. A parent must therefore stay above its children in this list.
    GameObject* root = CreateGameObject("Root", kTransformOnly);
    GameObject* arm = Child("Arm", root);
    GameObject* hand = Child("Hand", arm);
    GameObject* leg = Child("Leg", root);
    GameObject* foot = Child("Foot", leg);
    GameObject* prop = Child("Prop", root);

    Hierarchy()
    {
        // These values differ from what a new transform holds, so a default that was really read
        // from the scene can be told from a neutral one. The rotation has unit length: 0.36 + 0.64
        // = 1.
        arm->GetTransform()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
        leg->GetTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 5.0f));
        leg->GetTransform()->SetLocalRotation(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
        hand->GetTransform()->SetLocalScale(Vector3f(1.0f, 2.0f, 1.0f));
    }
    static GameObject* Child(const char* name, GameObject* parent)
    {
        GameObject* child = CreateGameObject(name, kTransformOnly);
        child->GetTransform()->SetParent(parent->GetTransform());
        return child;
    }
    // Destroying the root takes the remaining children with it. The destructor touches no other
    // pointer, so a test may destroy a child beforehand.
    ~Hierarchy() { DestroyObject(root); }
    Transform& Root() const { return *root->GetTransform(); }
};

// An animation set written out by hand: float bindings, then the transform bindings (animated ones first,
// then the constant ones with their values), with the value constant the set builder would make.
struct HandSet
{
    HandSet(std::vector<GenericBinding> floatBindings, std::vector<TransformBinding> transformBindings,
            uint32_t animated, std::vector<float> constants)
        : floats(std::move(floatBindings)), transforms(std::move(transformBindings)),
          constantValues(std::move(constants))
    {
        // The counts come from the members, because the constructor's parameters have been moved
        // from by now.
        const uint32_t count = uint32_t(floats.size() + transforms.size());
        constant = CreateValueArrayConstant(kNoValueType, count, heap);
        uint32_t at = 0;
        for (uint32_t i = 0; i < floats.size(); ++i)
            constant->m_ValueArray[at++] = {floats[i].attribute, 0, kFloatValue, i};
        // Counts the channels of each value kind. Indexing it by type - kPositionValue relies on
        // the three transform kinds being consecutive, with position first.
        uint32_t kinds[3] = {};
        for (const TransformBinding& binding : transforms)
        {
            // A binding that is neither position nor scale, Euler angles included, gets a
            // quaternion slot.
            const uint32_t type = binding.bindingType == kTransformBindingPosition ? kPositionValue
                                  : binding.bindingType == kTransformBindingScale  ? kScaleValue
                                                                                   : kQuaternionValue;
            // The last field is the slot within the channel's own kind, not its place in the list:
            // position, position, rotation, scale get 0, 1, 0, 0.
            constant->m_ValueArray[at++] = {binding.path, 0, type, kinds[type - kPositionValue]++};
        }
        set.m_DynamicFullValuesConstant = constant;
        bindings.floatBindingsCount = uint32_t(floats.size());
        // The bindings point into this object's own vectors and at its own set, so a HandSet must
        // stay where it is, and its vectors must not grow, while the bindings are in use.
        bindings.floatBindings = floats.data();
        bindings.transformBindingsCount = uint32_t(transforms.size());
        bindings.transformBindings = transforms.data();
        // The first `animated` transform bindings take their values from curves. Those after them
        // are constant and read from constantCurveValues in order, three floats for each position
        // or scale.
        bindings.animatedTransformCount = animated;
        bindings.constantCurveValueCount = uint32_t(constantValues.size());
        bindings.constantCurveValues = constantValues.data();
        bindings.animationSet = &set;
    }
    ~HandSet() { DestroyValueArrayConstant(constant, heap); }

    memory::KinemorAllocator heap{kMemAnimation};
    std::vector<GenericBinding> floats;
    std::vector<TransformBinding> transforms;
    std::vector<float> constantValues;
    ValueArrayConstant* constant = nullptr;
    AnimationSet set;
    AnimationSetBindings bindings;
};

GenericBinding Field(const char* path, const char* attribute, int32_t classID = FieldsComponent::kClassID)
{
    GenericBinding binding;
    binding.path = Path(path);
    binding.attribute = CRC32(attribute, std::strlen(attribute));
    binding.classID = uint16_t(classID);
    return binding;
}

Vector3f V(const float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

TEST(AnimatorBindingsTest, ChannelsBindByPathAndTheRootIsWrittenOnlyByItsOwnWrite)
{
    Hierarchy scene;
    // The slots per kind follow from this order: positions are root 0, Arm 1, Nowhere 2; rotations
    // are Hand 0 and Leg 1; the scale of Hand is 0. The value checks below index by these numbers.
    HandSet hand({},
                 {{0, kTransformBindingPosition},
                  {Path("Arm"), kTransformBindingPosition},
                  {Path("Nowhere"), kTransformBindingPosition},
                  {Path("Arm/Hand"), kTransformBindingRotation},
                  {Path("Leg"), kTransformBindingEuler},
                  {Path("Arm/Hand"), kTransformBindingScale}},
                 6, {});
    AnimatorBindings* b =
        CreateAnimatorBindings(hand.bindings, scene.Root(), nullptr, nullptr, false, hand.heap);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->TransformCurveCount(), 6u);
    // The path that matches nothing keeps its curve with a null target. Dropping it would shift
    // the curves after it away from their value slots. The root does get a target, although its
    // value is written separately.
    const Object* targets[] = {
        scene.root->GetTransform(), scene.arm->GetTransform(), nullptr,
        scene.hand->GetTransform(), scene.leg->GetTransform(), scene.hand->GetTransform()};
    for (uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(b->TransformCurves()[i].targetObject, targets[i]) << i;
        EXPECT_EQ(b->TransformCurves()[i].targetType, hand.transforms[i].bindingType) << i;
    }
    EXPECT_EQ(b->m_ChangeMask, 11u);
    // An index of -1 means that the root has no channel of that kind; the position channel uses
    // slot 0.
    EXPECT_EQ(b->m_RootPositionIndex, 0);
    EXPECT_EQ(b->m_RootRotationIndex, -1);
    EXPECT_EQ(b->m_RootScaleIndex, -1);
    // With the flag set, the root's position does not count as a channel. WriteRootValues below
    // treats the flag alike: called with true, it leaves the position untouched.
    EXPECT_TRUE(HasRootChannels(*b, false));
    EXPECT_FALSE(HasRootChannels(*b, true));

    // Defaults are what the transforms hold; an unbound channel keeps the neutral value.
    const ValueArray& defaults = *b->m_Workspace->m_DefaultValues;
    ExpectNear(V(defaults.m_PositionValues[1]), Vector3f(1.0f, 2.0f, 3.0f));
    ExpectNear(V(defaults.m_PositionValues[2]), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(defaults.m_QuaternionValues[1].y, 0.6f, 1e-6f);
    ExpectNear(V(defaults.m_ScaleValues[0]), Vector3f(1.0f, 2.0f, 1.0f));

    // This array has the layout of the workspace's constant, so its slots match those of the bound
    // curves.
    ValueArray* values = CreateValueArray(b->m_Workspace->m_ValueArrayConstant, hand.heap);
    values->m_PositionValues[0] = {9.0f, 9.0f, 9.0f, 0.0f};
    values->m_PositionValues[1] = {4.0f, 5.0f, 6.0f, 0.0f};
    values->m_QuaternionValues[1] = {0.0f, 0.0f, 0.6f, 0.8f};
    values->m_ScaleValues[0] = {3.0f, 3.0f, 3.0f, 0.0f};
    // Given the root transform, this write skips the root's channel: slot 0 holds 9, 9, 9, yet the
    // root stays at 0 until WriteRootValues is called without the flag.
    WriteTransformValues(b->TransformCurves(), b->TransformCurveCount(), *values, &scene.Root());
    ExpectNear(scene.Root().GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    ExpectNear(scene.arm->GetTransform()->GetLocalPosition(), Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_NEAR(scene.leg->GetTransform()->GetLocalRotation().z, 0.6f, 1e-6f);
    ExpectNear(scene.hand->GetTransform()->GetLocalScale(), Vector3f(3.0f, 3.0f, 3.0f));
    WriteRootValues(*b, *values, scene.Root(), true);
    ExpectNear(scene.Root().GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    WriteRootValues(*b, *values, scene.Root(), false);
    ExpectNear(scene.Root().GetLocalPosition(), Vector3f(9.0f, 9.0f, 9.0f));
    // Nobody listens to these transforms: the writes leave no pending change for a later dispatch.
    for (GameObject* o : {scene.root, scene.arm, scene.hand, scene.leg})
        EXPECT_EQ(o->GetTransform()->GetTree()->m_PendingChanges[o->GetTransform()->GetTreeIndex()], 0);

    // A destroyed target leaves its curve without target but of its kind, so the later channels of that
    // kind still find their own values: with the Hand gone, Leg's euler channel is still the second
    // rotation.
    DestroyObject(scene.hand);
    scene.hand = nullptr;
    EXPECT_EQ(b->TransformCurves()[3].targetObject, nullptr);
    EXPECT_EQ(b->TransformCurves()[3].targetType, kBindTransformRotation);
    // Slot 0 belongs to the destroyed Hand and its z is 0. If the write stopped counting that dead
    // curve, Leg would take this value instead of its own z of 0.8 in slot 1.
    values->m_QuaternionValues[0] = {0.6f, 0.0f, 0.0f, 0.8f};
    values->m_QuaternionValues[1] = {0.0f, 0.0f, 0.8f, 0.6f};
    WriteTransformValues(b->TransformCurves(), b->TransformCurveCount(), *values, &scene.Root());
    EXPECT_NEAR(scene.leg->GetTransform()->GetLocalRotation().z, 0.8f, 1e-6f);
    // The value array was laid out by a constant that the bindings hold, so it is destroyed before
    // them, and both go back to the heap they came from.
    DestroyValueArray(values, hand.heap);
    DestroyAnimatorBindings(b, hand.heap);
}

TEST(AnimatorBindingsTest, ConstantChannelsEqualToTheirTransformsAreLeftOut)
{
    struct Case
    {
        const char* name;
        bool optimize;
        const char* secondPath;
        float legOffset;
        float handOffset;
        uint32_t kept;
        bool optimized;
    };
    // One float, Arm's animated position, then Leg's constant position and the constant scale of the second
    // path. The constants are the transforms' values plus the offsets.
    const Case cases[] = {
        {"both equal", true, "Arm/Hand", 0.0f, 0.0f, 1, true},
        {"within the tolerance", true, "Arm/Hand", 5e-6f, -5e-6f, 1, true},
        {"the first differs", true, "Arm/Hand", 2e-5f, 0.0f, 2, false},
        {"the last differs", true, "Arm/Hand", 0.0f, 2e-5f, 3, false},
        {"a channel without target is skipped", true, "Nowhere", 0.0f, 1.0f, 1, true},
        {"not asked for", false, "Arm/Hand", 0.0f, 0.0f, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Hierarchy scene;
        // No component is added to Arm here, so this float binding finds no field to write, but it
        // still takes up a value slot.
        HandSet hand({Field("Arm", "m_A")},
                     {{Path("Arm"), kTransformBindingPosition},
                      {Path("Leg"), kTransformBindingPosition},
                      {Path(c.secondPath), kTransformBindingScale}},
                     1, {0.0f, 0.0f, 5.0f + c.legOffset, 1.0f, 2.0f + c.handOffset, 1.0f});
        AnimatorBindings* b =
            CreateAnimatorBindings(hand.bindings, scene.Root(), nullptr, nullptr, c.optimize, hand.heap);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->TransformCurveCount(), c.kept);
        EXPECT_EQ(b->m_ConstantOptimized, c.optimized);
        // The value slots of the channels left out are gone too.
        EXPECT_EQ(b->m_Workspace->m_ValueArrayConstant->m_ValueArray.count, 1 + c.kept);
        EXPECT_EQ(b->m_Workspace->m_DefaultValues->m_FloatValues.count, 1u);
        DestroyAnimatorBindings(b, hand.heap);
    }
}

TEST(AnimatorBindingsTest, ChangedFieldsReawakeEachComponentOncePerRun)
{
    Hierarchy scene;
    std::string error;
    FieldsComponent* arm =
        static_cast<FieldsComponent*>(AddComponent(*scene.arm, FieldsComponent::kClassID, nullptr, &error));
    ASSERT_NE(arm, nullptr) << error;
    FieldsComponent* leg = static_cast<FieldsComponent*>(AddComponent(*scene.leg, FieldsComponent::kClassID));
    arm->m_A = 0.5f;
    // The two channels of Arm stand next to each other, which lets one re-awake serve both. The
    // animator's own Speed and the path that matches nothing have no component field behind them
    // and come last.
    HandSet hand({Field("Arm", "m_A"), Field("Arm", "m_B"), Field("Leg", "m_A"),
                  Field("", "Speed", kAnimatorClassID), Field("Nowhere", "m_A")},
                 {}, 0, {});
    AnimatorBindings* b =
        CreateAnimatorBindings(hand.bindings, scene.Root(), nullptr, nullptr, false, hand.heap);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_ChangeMask, 0u);
    // The default of a float channel is read from the component, which is why m_A was set before
    // the bindings were made.
    EXPECT_EQ(b->m_Workspace->m_DefaultValues->m_FloatValues[0], 0.5f);

    ValueArray* values = CreateValueArray(b->m_Workspace->m_ValueArrayConstant, hand.heap);
    struct Step
    {
        const char* name;
        float a, b, c;
        int armReawakes, legReawakes;
    };
    // The re-awake counts add up over the steps. Writing equal values again wakes nothing, so the
    // second step repeats 1 and 1, and the third changes one field of Arm and raises Arm's count
    // alone.
    const Step steps[] = {
        {"two on one component, then one on another", 1.0f, 2.0f, 3.0f, 1, 1},
        {"nothing changed", 1.0f, 2.0f, 3.0f, 1, 1},
        {"one field of the first", 7.0f, 2.0f, 3.0f, 2, 1},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        values->m_FloatValues[0] = s.a;
        values->m_FloatValues[1] = s.b;
        values->m_FloatValues[2] = s.c;
        WriteFloatValues(*b, *values);
        EXPECT_EQ(arm->m_A, s.a);
        EXPECT_EQ(arm->m_B, s.b);
        EXPECT_EQ(leg->m_A, s.c);
        EXPECT_EQ(arm->m_Reawakes, s.armReawakes);
        EXPECT_EQ(leg->m_Reawakes, s.legReawakes);
    }
    DestroyValueArray(values, hand.heap);
    DestroyAnimatorBindings(b, hand.heap);
}

// An avatar whose skeleton is Root, Arm, Arm/Hand, Leg, Leg/Foot, Tail (no transform), and whose human
// skeleton is Arm/Hand (the hips bone) and Leg/Foot (a node that is no bone).
struct TestAvatar
{
    TestAvatar()
    {
        const char* paths[] = {"", "Arm", "Arm/Hand", "Leg", "Leg/Foot", "Tail"};
        // Each entry is the index of the parent node, and parents come before their children: Hand
        // (2) hangs on Arm (1), Foot (4) on Leg (3), and the root has -1.
        const int32_t parents[] = {-1, 0, 1, 0, 3, 0};
        for (uint32_t i = 0; i < 6; ++i)
        {
            nodes[i].m_ParentIndex = parents[i];
            ids[i] = Path(paths[i]);
        }
        // These hashes cover the bare names, whereas the node IDs above cover whole paths. The two
        // lists share their indices but cannot stand in for each other.
        const char* names[] = {"Root", "Arm", "Hand", "Leg", "Foot", "Tail"};
        for (uint32_t i = 0; i < 6; ++i)
            nameIDs[i] = CRC32(names[i], std::strlen(names[i]));
        skeleton.m_NodeCount = 6;
        skeleton.m_Nodes.Set(nodes);
        skeleton.m_IDs.Set(ids);
        humanNodes[0].m_ParentIndex = -1;
        humanNodes[1].m_ParentIndex = -1;
        humanIDs[0] = Path("Arm/Hand");
        humanIDs[1] = Path("Leg/Foot");
        humanSkeleton.m_NodeCount = 2;
        humanSkeleton.m_Nodes.Set(humanNodes);
        humanSkeleton.m_IDs.Set(humanIDs);
        // -1 marks a human bone with no node. Just the hips are mapped, to human node 0, which is
        // Arm/Hand. Leg/Foot is in the human skeleton too, but as no bone, which lets a test tell
        // the two apart.
        std::fill(std::begin(human.m_HumanBoneIndex), std::end(human.m_HumanBoneIndex), -1);
        human.m_HumanBoneIndex[kHips] = 0;
        human.m_Skeleton.Set(&humanSkeleton);
        // The constant is built over the arrays and skeletons inside this object, so the avatar
        // must not be moved, and it must outlive the bindings made from it.
        constant = CreateAvatarConstant(&skeleton, nullptr, nullptr, &human, nullptr, -1, xform(), heap);
        constant->m_SkeletonNameIDCount = 6;
        constant->m_SkeletonNameIDArray = nameIDs;
    }
    ~TestAvatar() { DestroyAvatarConstant(constant, heap); }

    memory::KinemorAllocator heap{kMemAnimation};
    SkeletonNode nodes[6];
    uint32_t ids[6] = {};
    uint32_t nameIDs[6] = {};
    Skeleton skeleton;
    SkeletonNode humanNodes[2];
    uint32_t humanIDs[2] = {};
    Skeleton humanSkeleton;
    HumanConstant human{};
    AvatarConstant* constant = nullptr;
};

TEST(AnimatorBindingsTest, HumanBonesAreNeverBoundFromTransformCurves)
{
    Hierarchy scene;
    TestAvatar avatar;
    HandSet hand({},
                 {{Path("Arm"), kTransformBindingPosition},
                  {Path("Leg/Foot"), kTransformBindingPosition},
                  {Path("Arm/Hand"), kTransformBindingRotation}},
                 3, {});
    AnimatorBindings* b =
        CreateAnimatorBindings(hand.bindings, scene.Root(), avatar.constant, nullptr, false, hand.heap);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->TransformCurves()[0].targetObject, scene.arm->GetTransform());
    EXPECT_EQ(b->TransformCurves()[1].targetObject, scene.foot->GetTransform());
    // Arm/Hand is the hips bone, so its curve gets no target even though the transform exists.
    // Leg/Foot is a human node without a bone and binds as usual.
    EXPECT_EQ(b->TransformCurves()[2].targetObject, nullptr);
    // The skeleton node value table still names the slots of every channel found by path.
    const SkeletonNodeValues* table = b->m_Workspace->m_SkeletonNodeValues;
    ASSERT_EQ(b->m_Workspace->m_SkeletonNodeCount, 6u);
    // The table has one row per skeleton node, holding the value slot of each kind: Arm uses
    // position 0, Foot position 1, Hand rotation 0. Leg has no channel, so it shows -1.
    EXPECT_EQ(table[1].m_PositionIndex, 0);
    EXPECT_EQ(table[4].m_PositionIndex, 1);
    EXPECT_EQ(table[2].m_RotationIndex, 0);
    EXPECT_EQ(table[3].m_PositionIndex, -1);
    DestroyAnimatorBindings(b, hand.heap);
}

TEST(AnimatorBindingsTest, AnOptimisedHierarchyBindsThroughTheSkeleton)
{
    // Only the exposed Hand and Foot exist, as children of the root; the avatar's pose stands for the rest.
    GameObject* root = CreateGameObject("Root", kTransformOnly);
    GameObject* handObject = Hierarchy::Child("Hand", root);
    GameObject* footObject = Hierarchy::Child("Foot", root);
    FieldsComponent* foot =
        static_cast<FieldsComponent*>(AddComponent(*footObject, FieldsComponent::kClassID));
    ASSERT_NE(foot, nullptr);
    foot->m_A = 0.25f;
    TestAvatar avatar;
    SkeletonPose* pose = CreateSkeletonPose(&avatar.skeleton, avatar.heap);
    // Leg has no transform in this scene, so the default for its scale channel has to come from
    // this pose. The 2, 2, 2 is looked for again in the default values below.
    pose->m_X[3].s = {2.0f, 2.0f, 2.0f};
    avatar.constant->m_DefaultPose = pose;

    HandSet hand({Field("Leg/Foot", "m_A")},
                 {{Path("Arm"), kTransformBindingScale}, {Path("Leg"), kTransformBindingScale}}, 2, {});
    // The order of this list fixes the indices in m_HasScale: 0 is Hand and 1 is Foot.
    Transform* exposed[] = {handObject->GetTransform(), footObject->GetTransform()};
    AnimatorBindings* b = CreateAnimatorBindingsOptimized(
        hand.bindings, *root->GetTransform(), avatar.constant, nullptr, exposed, 2, false, hand.heap);
    ASSERT_NE(b, nullptr);
    // Arm and Leg exist in the skeleton alone, so no transform curve has a scene object to write
    // to. Their scale slots remain and are reached through the skeleton node value table, where
    // Leg (node 3) has slot 1.
    EXPECT_EQ(b->TransformCurveCount(), 0u);
    EXPECT_EQ(b->m_ChangeMask, 0u);
    EXPECT_EQ(b->m_RootScaleIndex, -1);
    // Hand lies below the scaled Arm but is a bone the human pose drives; Foot lies below the scaled Leg.
    ASSERT_EQ(b->m_HasScaleCount, 2u);
    EXPECT_EQ(b->m_HasScale[0], 0);
    EXPECT_EQ(b->m_HasScale[1], 1);
    // The float curve of Leg/Foot binds on the exposed Foot.
    EXPECT_EQ(b->m_Curves.arrays[kAnimatorFloatCurves][0].targetObject, foot);
    const ValueArray& defaults = *b->m_Workspace->m_DefaultValues;
    EXPECT_EQ(defaults.m_FloatValues[0], 0.25f);
    EXPECT_EQ(b->m_Workspace->m_SkeletonNodeValues[3].m_ScaleIndex, 1);
    ExpectNear(V(defaults.m_ScaleValues[1]), Vector3f(2.0f, 2.0f, 2.0f));
    // The avatar's default pose is still set to `pose`, so the bindings are taken down before the
    // pose is destroyed.
    DestroyAnimatorBindings(b, hand.heap);
    DestroySkeletonPose(pose, avatar.heap);
    DestroyObject(root);
}

TEST(AnimatorBindingsTest, AControllerGivesItsDefaultsAndItsLayersRootMotionBytes)
{
    Hierarchy scene;
    TestAvatar avatar;
    // Node 1 is Arm. It is the node whose weight in each layer's mask decides that layer's root
    // motion byte.
    avatar.constant->m_RootMotionBoneIndex = 1;

    // One float parameter, driven by the set's first float curve, with the default 3.
    memory::KinemorAllocator& heap = avatar.heap;
    ValueArrayConstant* parameters = CreateValueArrayConstant(kNoValueType, 1, heap);
    parameters->m_ValueArray[0] = {CRC32("Speed", 5), 0, kFloatValue, 0};
    ValueArray* parameterDefaults = CreateValueArray(parameters, heap);
    parameterDefaults->m_FloatValues[0] = 3.0f;
    // Layers: no mask, a mask that lets Arm through, one that weighs it 0, one that does not name it.
    SkeletonMaskElement through[] = {{Path("Leg"), 0.0f}, {Path("Arm"), 1.0f}};
    SkeletonMaskElement blocked[] = {{Path("Arm"), 0.0f}};
    SkeletonMaskElement other[] = {{Path("Leg"), 1.0f}};
    SkeletonMask masks[3];
    // The counts must match the element arrays, as a mask keeps only a pointer and a count.
    const std::pair<SkeletonMaskElement*, uint32_t> elements[] = {{through, 2}, {blocked, 1}, {other, 1}};
    for (int i = 0; i < 3; ++i)
    {
        masks[i].m_Data.count = elements[i].second;
        masks[i].m_Data.data.Set(elements[i].first);
    }
    LayerConstant layers[4];
    // Layer 0 keeps no mask at all; layers 1 to 3 take masks 0 to 2.
    for (int i = 1; i < 4; ++i)
        layers[i].m_SkeletonMask.Set(&masks[i - 1]);
    OffsetPtr<LayerConstant> layerPointers[4];
    for (int i = 0; i < 4; ++i)
        layerPointers[i].Set(&layers[i]);
    ControllerConstant controller;
    controller.m_LayerArray.count = 4;
    controller.m_LayerArray.data.Set(layerPointers);
    controller.m_Values.Set(parameters);
    controller.m_DefaultValues.Set(parameterDefaults);

    HandSet hand({Field("", "Speed", kAnimatorClassID)}, {}, 0, {});
    // Entry 0 says which float curve of the set drives parameter 0, here curve 0.
    int32_t drivenBy[] = {0};
    hand.set.m_AdditionalCount = 1;
    hand.set.m_AdditionalIndexArray = drivenBy;
    AnimatorBindings* b =
        CreateAnimatorBindings(hand.bindings, scene.Root(), avatar.constant, &controller, false, heap);
    ASSERT_NE(b, nullptr);
    // The default is the controller's 3. An Animator parameter has no component field from which a
    // default could be read.
    EXPECT_EQ(b->m_Workspace->m_DefaultValues->m_FloatValues[0], 3.0f);
    EXPECT_EQ(b->m_Workspace->m_Controller, &controller);
    ASSERT_EQ(b->m_Workspace->m_LayerCount, 4u);
    // No mask lets the layer through. The first mask weighs Arm 1, so its byte is 1 even though it
    // lists Leg with 0 before it. A weight of 0 gives 0, and so does a mask that does not name Arm
    // at all.
    const uint8_t expected[] = {1, 1, 0, 0};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(b->m_Workspace->m_RootMotionLayerMask[i], expected[i]) << i;
    // The workspace points at the controller, and the controller at the parameters and their
    // defaults, so the bindings are destroyed first.
    DestroyAnimatorBindings(b, heap);
    DestroyValueArray(parameterDefaults, heap);
    DestroyValueArrayConstant(parameters, heap);
}

TEST(AnimatorBindingsTest, APoseIsWrittenFromItsFirstIndexOnWithoutScale)
{
    Hierarchy scene;
    TestAvatar avatar;
    SkeletonPose* pose = CreateSkeletonPose(&avatar.skeleton, avatar.heap);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Each node gets its own x (10, 11, 12), so the value found on Arm tells which node it was
        // written from. The scale of 5 would show at once if the write applied scale.
        pose->m_X[i].t = {float(i) + 10.0f, 0.0f, 0.0f};
        pose->m_X[i].q = {0.0f, 0.6f, 0.0f, 0.8f};
        pose->m_X[i].s = {5.0f, 5.0f, 5.0f};
    }
    // A null entry is skipped.
    Transform* transforms[] = {&scene.Root(), scene.arm->GetTransform(), nullptr};
    // Writing starts at index 1: the root keeps its position of 0, Arm takes node 1's x of 11
    // together with its rotation, and index 2 has no transform.
    WritePoseToTransforms(transforms, 3, *pose, 1);
    ExpectNear(scene.Root().GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    ExpectNear(scene.arm->GetTransform()->GetLocalPosition(), Vector3f(11.0f, 0.0f, 0.0f));
    EXPECT_NEAR(scene.arm->GetTransform()->GetLocalRotation().y, 0.6f, 1e-6f);
    ExpectNear(scene.arm->GetTransform()->GetLocalScale(), Vector3f(1.0f, 1.0f, 1.0f));
    DestroySkeletonPose(pose, avatar.heap);
}

TEST(AvatarSkeletonBindingsTest, TheHumanSkeletonAndTheChainAboveItAreBound)
{
    Hierarchy scene;
    TestAvatar avatar;
    AvatarSkeletonBindings* b = CreateAvatarSkeletonBindings(scene.Root(), *avatar.constant, avatar.heap);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->m_NodeCount, 6u);
    EXPECT_EQ(b->m_ChangeMask, 3u);
    EXPECT_EQ(b->m_RootInstanceID, scene.root->GetInstanceID());
    // Arm/Hand is the first human node: it and its ancestors; Leg/Foot as a human node; Leg and Tail not.
    const Transform* expected[] = {&scene.Root(), scene.arm->GetTransform(),  scene.hand->GetTransform(),
                                   nullptr,       scene.foot->GetTransform(), nullptr};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(b->m_Transforms[i], expected[i]) << i;
    // The default pose takes its translations from the scene: y = 2 is Arm's local position as
    // Hierarchy set it.
    EXPECT_NEAR(b->m_DefaultPose->m_X[1].t.y, 2.0f, 1e-6f);
    // Scale stays as the pose was made.
    EXPECT_EQ(b->m_DefaultPose->m_X[2].s.y, 1.0f);

    // Destroying a bound bone clears its own entry and leaves the others, so the indices still
    // match the skeleton's nodes.
    DestroyObject(scene.foot);
    scene.foot = nullptr;
    EXPECT_EQ(b->m_Transforms[4], nullptr);
    EXPECT_EQ(b->m_Transforms[2], scene.hand->GetTransform());
    DestroyAvatarSkeletonBindings(b, avatar.heap);
}

TEST(AvatarSkeletonBindingsTest, AnAvatarWithoutHumanBindsNothing)
{
    Hierarchy scene;
    TestAvatar avatar;
    // This constant shares the avatar's skeleton but has no human part, so there is no human node
    // to start binding from. All six entries stay null and the change mask is 0.
    AvatarConstant* plain =
        CreateAvatarConstant(&avatar.skeleton, nullptr, nullptr, nullptr, nullptr, -1, xform(), avatar.heap);
    AvatarSkeletonBindings* b = CreateAvatarSkeletonBindings(scene.Root(), *plain, avatar.heap);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_ChangeMask, 0u);
    for (uint32_t i = 0; i < b->m_NodeCount; ++i)
        EXPECT_EQ(b->m_Transforms[i], nullptr);
    DestroyAvatarSkeletonBindings(b, avatar.heap);
    DestroyAvatarConstant(plain, avatar.heap);
}

TEST(AvatarSkeletonBindingsTest, SkinnedChildrenFollowTheirMeshesRootBone)
{
    Hierarchy scene;
    TestAvatar avatar;
    // Arm and Leg are named in the avatar's name list (nodes 1 and 3); Prop has neither a node nor a skinned
    // mesh; Skin has no node, but its mesh's root bone is Arm/Hand (node 2).
    GameObject* skinned = Hierarchy::Child("Skin", scene.root);
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    // The mesh names its root bone by the hash of the whole path, so it is matched against the
    // node IDs and not against the bare name hashes.
    mesh->m_RootBoneNameHash = Path("Arm/Hand");
    SkinnedMeshRenderer* renderer =
        static_cast<SkinnedMeshRenderer*>(AddComponent(*skinned, SkinnedMeshRenderer::kClassID));
    ASSERT_NE(renderer, nullptr);
    renderer->SetMesh(mesh->GetInstanceID());

    AvatarSkeletonBindings* b = CreateSkinnedRootBindings(scene.Root(), *avatar.constant, avatar.heap);
    ASSERT_NE(b, nullptr);
    // This way of making the bindings fills the skinned roots alone and binds no skeleton nodes.
    // Prop is left out, which brings the four children of the root down to 3 entries.
    EXPECT_EQ(b->m_NodeCount, 0u);
    ASSERT_EQ(b->m_SkinnedRootCount, 3u);
    EXPECT_EQ(b->m_SkinnedRoots[0].m_Transform, scene.arm->GetTransform());
    EXPECT_EQ(b->m_SkinnedRoots[0].m_SkeletonIndex, 1);
    // A child that is itself named in the avatar follows its own node, so both indices are 1 for
    // Arm. Skin has no node and gets -1, but follows node 2 through its mesh.
    EXPECT_EQ(b->m_SkinnedRoots[0].m_FollowedIndex, 1);
    EXPECT_EQ(b->m_SkinnedRoots[1].m_Transform, scene.leg->GetTransform());
    EXPECT_EQ(b->m_SkinnedRoots[2].m_Transform, skinned->GetTransform());
    EXPECT_EQ(b->m_SkinnedRoots[2].m_SkeletonIndex, -1);
    EXPECT_EQ(b->m_SkinnedRoots[2].m_FollowedIndex, 2);

    DestroyObject(skinned);
    // The entry of a destroyed child stays in the list with a null transform, so whoever walks the
    // list has to check for null.
    EXPECT_EQ(b->m_SkinnedRoots[2].m_Transform, nullptr);
    DestroyAvatarSkeletonBindings(b, avatar.heap);
    // The mesh is an object of its own outside the hierarchy, so destroying the root would not
    // take it along.
    DestroyObject(mesh);
}
} // namespace animator_bindings_test
