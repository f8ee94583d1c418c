// Binding clip curves to a Root -> (Arm -> Hand), Leg hierarchy made in code, with a native component of
// a float, a byte that holds a boolean and a field that animation must not touch.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/clips/MuscleNames.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/Component.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"

#include <cstring>

namespace animation_test
{
// A native component with animatable fields. Its class ID is the last slot of the native field tables.
class AnimatedComponent : public Torvo::Component
{
    // The tests pass the literal 326 to CreateGenericBinding instead of kClassID, so the ID here
    // and those literals have to change together; otherwise BindCurve looks for a different
    // component class and misses.
    TORVO_DECLARE_CLASS(AnimatedComponent, Torvo::Component, 326)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AnimatedComponent(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}

    struct Settings
    {
        float m_Gain = 0.0f;
        DECLARE_SERIALIZE_NO_PPTR(Settings)
    };

    float m_Speed = 0.0f;
    uint8_t m_Enabled = 0;
    float m_Locked = 0.0f;
    Settings m_Settings;
};

// The name written here becomes the last part of the dotted path, so the field binds as
// m_Settings.m_Gain and not as m_Gain.
template <class TransferFunction> void AnimatedComponent::Settings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Gain);
}

// The names passed in this function are the attribute names that curves bind to. Renaming a field
// here breaks the strings in the tests even though the code still compiles.
template <class TransferFunction> void AnimatedComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Speed);
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaFlagTreatAsBoolean);
    transfer.Align();
    // m_Locked has the same type as m_Speed and differs only in this flag, so a missed binding on
    // it can be put down to the flag.
    transfer.Transfer(m_Locked, "m_Locked", kMetaFlagDoNotAnimate);
    // Not animatable itself, but its fields are.
    transfer.Transfer(m_Settings, "m_Settings", kMetaFlagDoNotAnimate);
}
} // namespace animation_test

TORVO_IMPLEMENT_CLASS(animation_test::AnimatedComponent, "AnimatedComponent")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(animation_test::AnimatedComponent)

namespace
{
using animation_test::AnimatedComponent;

const char* const kTransformOnly[] = {"Transform", nullptr};

// Default member initialisers run in declaration order, which this struct depends on: root exists
// before arm and leg are parented to it, arm before hand, and hand before the component is added
// to it.
struct Hierarchy
{
    GameObject* root = CreateGameObject("Root", kTransformOnly);
    GameObject* arm = Child("Arm", root);
    GameObject* hand = Child("Hand", arm);
    GameObject* leg = Child("Leg", root);
    AnimatedComponent* component =
        static_cast<AnimatedComponent*>(AddComponent(*hand, AnimatedComponent::kClassID));

    static GameObject* Child(const char* name, GameObject* parent)
    {
        GameObject* child = CreateGameObject(name, kTransformOnly);
        child->GetTransform()->SetParent(parent->GetTransform());
        return child;
    }
    ~Hierarchy() { DestroyObject(root); }
};

TEST(AnimationBindingTest, TextBindingsHashPathsAndFindAnimatorValues)
{
    const GenericBinding hand = CreateGenericBinding("Arm/Hand", 326, 0, "m_Speed", false);
    EXPECT_EQ(hand.path, 0xAA0D4AE4u);
    EXPECT_EQ(hand.attribute, CRC32("m_Speed", 7));
    EXPECT_EQ(hand.classID, 326);
    EXPECT_EQ(hand.customType, 0);
    // For animator curves a known muscle name gives an index instead of a hash: RootT.y becomes
    // attribute 8. The custom type also happens to be 8, but that number names the kind of binding
    // and not the value.
    const GenericBinding muscle = CreateGenericBinding("", kAnimatorClassID, 0, "RootT.y", false);
    EXPECT_EQ(muscle.attribute, 8u);
    EXPECT_EQ(muscle.customType, 8);
    // Object-reference curves and unknown names stay plain.
    EXPECT_EQ(CreateGenericBinding("", kAnimatorClassID, 0, "RootT.y", true).customType, 0);
    EXPECT_EQ(CreateGenericBinding("", kAnimatorClassID, 0, "Speed", false).customType, 0);
}

TEST(AnimationBindingTest, NativeFieldsBindByTheirDottedPaths)
{
    ASSERT_NE(GetAnimationBindingCache(), nullptr);
    Hierarchy scene;
    struct Case
    {
        const char* attribute;
        bool pptr;
        int32_t result;
        int32_t type;
    };
    const Case cases[] = {
        {"m_Speed", false, kBoundFloatValue, kBindFloat},
        {"m_Enabled", false, kBoundBoolValue, kBindBool},
        {"m_Settings.m_Gain", false, kBoundFloatValue, kBindFloat},
        {"m_Gain", false, kBindingMissed, kUnboundCurve},
        // Flagged do-not-animate.
        {"m_Locked", false, kBindingMissed, kUnboundCurve},
        // A float field is not an object reference.
        {"m_Speed", true, kBindingMissed, kUnboundCurve},
        {"m_Nothing", false, kBindingMissed, kUnboundCurve},
    };
    for (const Case& test : cases)
    {
        BoundCurve bound;
        const GenericBinding binding = CreateGenericBinding("Arm/Hand", 326, 0, test.attribute, test.pptr);
        EXPECT_EQ(BindCurve(binding, *scene.hand, bound), test.result) << test.attribute;
        EXPECT_EQ(bound.targetType, test.type) << test.attribute;
        if (test.result != kBindingMissed)
        {
            EXPECT_EQ(bound.targetObject, scene.component);
        }
    }
    // No such component on the game object.
    BoundCurve bound;
    // BindCurve searches the game object it is given, so the same attribute that binds on the hand
    // misses on the leg, which has only a Transform.
    EXPECT_EQ(BindCurve(CreateGenericBinding("Leg", 326, 0, "m_Speed", false), *scene.leg, bound), -1);
    // Animator curves need no target here.
    EXPECT_EQ(BindCurve(CreateGenericBinding("", kAnimatorClassID, 0, "Speed", false), *scene.root, bound),
              kBoundFloatValue);
}

TEST(AnimationBindingTest, WritesReportChangesAndThresholdBooleans)
{
    Hierarchy scene;
    BoundCurve speed, enabled;
    ASSERT_EQ(BindCurve(CreateGenericBinding("Arm/Hand", 326, 0, "m_Speed", false), *scene.hand, speed),
              kBoundFloatValue);
    ASSERT_EQ(BindCurve(CreateGenericBinding("Arm/Hand", 326, 0, "m_Enabled", false), *scene.hand, enabled),
              kBoundBoolValue);
    EXPECT_TRUE(SetCurveFloatValue(speed, 2.5f));
    EXPECT_EQ(scene.component->m_Speed, 2.5f);
    EXPECT_FALSE(SetCurveFloatValue(speed, 2.5f));
    EXPECT_EQ(GetCurveFloatValue(speed), 2.5f);

    struct Case
    {
        float value;
        uint8_t byte;
        bool changed;
    };
    // The cases share one component and must run in this order, because the expected change
    // depends on the byte left by the case before. From 0, 0.0005 stays 0; -1 becomes 1, so the
    // sign is ignored; 2 leaves 1 as it is; 0.001 goes back to 0, so a magnitude of exactly 0.001
    // still counts as false.
    const Case cases[] = {{0.0005f, 0, false}, {-1.0f, 1, true}, {2.0f, 1, false}, {0.001f, 0, true}};
    for (const Case& test : cases)
    {
        EXPECT_EQ(SetCurveFloatValue(enabled, test.value), test.changed) << test.value;
        EXPECT_EQ(scene.component->m_Enabled, test.byte) << test.value;
        // Reading gives 1 or 0 from the byte, not the float that was written: after writing -1 the
        // curve reads 1.
        EXPECT_EQ(GetCurveFloatValue(enabled), test.byte ? 1.0f : 0.0f);
    }
}

TEST(AnimationBindingTest, ActiveFlagBindsBelowTheRootOnly)
{
    Hierarchy scene;
    BoundCurve bound;
    EXPECT_EQ(
        BindCurve(CreateGenericBinding("", kGameObjectClassID, 0, "m_IsActive", false), *scene.root, bound),
        kBindingMissed);
    EXPECT_EQ(
        BindCurve(CreateGenericBinding("Leg", kGameObjectClassID, 0, "m_Name", false), *scene.leg, bound),
        kBindingMissed);
    ASSERT_EQ(
        BindCurve(CreateGenericBinding("Leg", kGameObjectClassID, 0, "m_IsActive", false), *scene.leg, bound),
        kBoundBoolValue);
    EXPECT_EQ(bound.targetType, kBindGameObjectActive);
    // For this target the return value does not tell whether the object changed; the test looks at
    // IsSelfActive and at the value read back for that. The threshold matches the boolean fields:
    // 0.0005 is false and -0.5 below is true.
    EXPECT_FALSE(SetCurveFloatValue(bound, 0.0005f));
    EXPECT_FALSE(scene.leg->IsSelfActive());
    EXPECT_EQ(GetCurveFloatValue(bound), 0.0f);
    SetCurveFloatValue(bound, -0.5f);
    EXPECT_TRUE(scene.leg->IsSelfActive());
}

// A custom binding that accepts "custom.value" on transforms and keeps its value itself.
struct RecordingBinding : IAnimationBinding
{
    mutable float value = 0.0f;
    float GetFloatValue(const BoundCurve&) const override { return value; }
    void SetFloatValue(const BoundCurve&, float v) const override { value = v; }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    // Accepting a name replaces the attribute with 77, the key that BindValue later checks; a
    // rejected name leaves the binding untouched. The custom type is not set here but comes from
    // the slot under which the object was registered.
    bool GenerateBinding(const char* attribute, bool, GenericBinding& binding) const override
    {
        if (std::strcmp(attribute, "custom.value") != 0)
            return false;
        binding.attribute = 77;
        return true;
    }
    int32_t BindValue(Object&, const GenericBinding& binding, BoundCurve&) const override
    {
        return binding.attribute == 77 ? kBoundFloatValue : kBindingMissed;
    }
};

TEST(AnimationBindingTest, CustomTypesFromFilesStayInsideTheirTables)
{
    Hierarchy scene;
    // Static because registration takes a pointer and the test never withdraws it, so the object
    // has to outlive the test body.
    static RecordingBinding custom;
    RegisterIAnimationBinding(kTransformClassID, 27, &custom);
    // Refused: there is no slot 29.
    RegisterIAnimationBinding(kTransformClassID, 29, &custom);
    const GenericBinding binding = CreateGenericBinding("Arm", kTransformClassID, 0, "custom.value", false);
    EXPECT_EQ(binding.customType, 27);
    EXPECT_EQ(binding.attribute, 77u);
    BoundCurve bound;
    ASSERT_EQ(BindCurve(binding, *scene.arm, bound), kBoundFloatValue);
    EXPECT_EQ(bound.targetType, 27);
    // False although the value changes: SetFloatValue of a custom binding returns nothing, so a
    // change can't be reported through it. The next line checks that the write arrived.
    EXPECT_FALSE(SetCurveFloatValue(bound, 4.0f));
    EXPECT_EQ(GetCurveFloatValue(bound), 4.0f);

    struct Case
    {
        uint8_t customType;
        uint32_t attribute;
    };
    // A custom type past the table, an empty slot, and a muscle value past the 155 names.
    const Case lying[] = {{29, 77}, {200, 77}, {28, 77}, {8, 155}, {8, 0xFFFFFFFF}};
    for (const Case& test : lying)
    {
        GenericBinding stored = binding;
        stored.customType = test.customType;
        stored.attribute = test.attribute;
        // On the first pass bound still holds type 27 from the successful bind above, so finding
        // kUnboundCurve after the miss shows that BindCurve clears old state. Muscle indices run
        // from 0 to 154, which makes 155 the first one out of range.
        EXPECT_EQ(BindCurve(stored, *scene.arm, bound), kBindingMissed) << int(test.customType);
        EXPECT_EQ(bound.targetType, kUnboundCurve);
    }
}

TEST(AnimationBindingTest, DestroyingATargetZeroesExactlyItsCurves)
{
    Hierarchy scene;
    AnimatedComponent* other =
        static_cast<AnimatedComponent*>(AddComponent(*scene.leg, AnimatedComponent::kClassID));
    BoundCurve curves[2];
    ASSERT_EQ(BindCurve(CreateGenericBinding("Arm/Hand", 326, 0, "m_Speed", false), *scene.hand, curves[0]),
              kBoundFloatValue);
    ASSERT_EQ(BindCurve(CreateGenericBinding("Leg", 326, 0, "m_Speed", false), *scene.leg, curves[1]),
              kBoundFloatValue);
    // The owner only points at the curves array and does not copy it, so the array has to stay in
    // place while it is tracked.
    BoundCurveArrays owner;
    owner.arrays[1] = curves;
    owner.counts[1] = 2;
    TrackBoundTargets(curves, 2, &owner);
    TrackBoundTargets(curves, 2, &owner);
    DestroyObject(scene.component);
    EXPECT_EQ(curves[0].targetType, kUnboundCurve);
    EXPECT_EQ(curves[0].targetObject, nullptr);
    EXPECT_TRUE(SetCurveFloatValue(curves[1], 3.0f));
    EXPECT_EQ(other->m_Speed, 3.0f);
    // Needed before the function ends: locals die in reverse order, so curves and owner are gone
    // when the Hierarchy destructor destroys the leg and its component. If still tracked, that
    // destruction would write to dead stack memory.
    UntrackBoundTargets(curves, 2, &owner);
}
} // namespace

namespace animator_bindings_test
{
void RegisterTestClasses();
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterTransformClassCallbacks();
        RegisterAnimationClassCallbacks();
        RegisterClassCallbacks(AnimatedComponent::kClassID, &AnimatedComponent::RegisterClassInfoStatic,
                               nullptr, nullptr, nullptr);
        animator_bindings_test::RegisterTestClasses();
    };
    return startup;
}
