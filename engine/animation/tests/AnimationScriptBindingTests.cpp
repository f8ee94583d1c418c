// Binding clip curves to the fields of a script component: floats and bools inside its instance, object
// references by class, and what happens when the component's instance goes away.
#include <gtest/gtest.h>

#include "engine/animation/tests/AnimationTestStartup.h"

#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"

#include "platform/runtime/ClassBuilder.h"

namespace
{
struct AnimatedScript : bhtest::ScriptMonoBehaviour
{
    float speed;
    bool on;
    bhtest::ScriptBehaviour* behaviour;
    bhtest::ScriptMonoBehaviour* peer;
};

void RegisterAnimatedScript()
{
    rt::ClassBuilder<AnimatedScript, bhtest::ScriptMonoBehaviour>(bhtest::BehaviourTestImage(), "Tests",
                                                                  "AnimatedScript")
        .TORVO_RT_FIELD(AnimatedScript, speed)
        .TORVO_RT_FIELD(AnimatedScript, on)
        .TORVO_RT_FIELD(AnimatedScript, behaviour)
        .TORVO_RT_FIELD(AnimatedScript, peer);
}

const char* const kTransformOnly[] = {"Transform", nullptr};

struct ScriptedObject
{
    GameObject* root = CreateGameObject("Root", kTransformOnly);
    GameObject* child = CreateGameObject("Child", kTransformOnly);
    MonoScript* script = MonoScript::CreateForClass(Scripting::ClassFromName("Tests", "AnimatedScript"));
    MonoBehaviour* behaviour = CreateObjectOfClass<MonoBehaviour>();

    ScriptedObject()
    {
        child->GetTransform()->SetParent(root->GetTransform());
        behaviour->Reset();
        child->AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
    }
    ~ScriptedObject()
    {
        DestroyObject(root);
        DestroyObject(script);
    }
    AnimatedScript& Instance() const { return *reinterpret_cast<AnimatedScript*>(behaviour->GetInstance()); }
    GenericBinding Binding(const char* attribute, bool pptr = false) const
    {
        return CreateGenericBinding("Child", kScriptComponentClassID, script->GetInstanceID(), attribute,
                                    pptr);
    }
};

TEST(AnimationScriptBindingTest, ScriptFieldsBindInsideTheInstance)
{
    ScriptedObject scene;
    ASSERT_NE(scene.behaviour->GetInstance(), nullptr);
    BoundCurve speed, on;
    ASSERT_EQ(BindCurve(scene.Binding("speed"), *scene.child, speed), kBoundFloatValue);
    ASSERT_EQ(BindCurve(scene.Binding("on"), *scene.child, on), kBoundBoolValue);
    EXPECT_EQ(speed.targetObject, scene.behaviour);
    EXPECT_TRUE(SetCurveFloatValue(speed, 1.5f));
    EXPECT_EQ(scene.Instance().speed, 1.5f);
    EXPECT_TRUE(SetCurveFloatValue(on, -1.0f));
    EXPECT_TRUE(scene.Instance().on);
    EXPECT_EQ(GetCurveFloatValue(on), 1.0f);

    // A reference to a behaviour binds with the behaviour's class; one to another script component does
    // not bind at all.
    BoundCurve reference;
    EXPECT_EQ(BindCurve(scene.Binding("behaviour", true), *scene.child, reference), 8);
    EXPECT_EQ(reference.targetType, kBindScriptObjectReference);
    EXPECT_EQ(GetCurveIntValue(reference), 0);
    EXPECT_EQ(BindCurve(scene.Binding("peer", true), *scene.child, reference), kBindingMissed);
    // The script component's own fields are not the script's.
    EXPECT_EQ(BindCurve(scene.Binding("m_Enabled"), *scene.child, reference), kBindingMissed);

    // No such script on the game object, or no script asset.
    EXPECT_EQ(BindCurve(scene.Binding("speed"), *scene.root, reference), kBindingMissed);
    GenericBinding noScript = scene.Binding("speed");
    noScript.script = PPtr<Object>();
    EXPECT_EQ(BindCurve(noScript, *scene.child, reference), kBindingMissed);
}

TEST(AnimationScriptBindingTest, AFieldIsWrittenOnlyWhileItsInstanceIsHeld)
{
    ScriptedObject scene;
    BoundCurve speed;
    ASSERT_EQ(BindCurve(scene.Binding("speed"), *scene.child, speed), kBoundFloatValue);
    // The component drops its instance (its script changes): the curve must not write into the old one.
    objects_test::LogCapture log;
    scene.behaviour->SetScript(PPtr<MonoScript>());
    EXPECT_EQ(log.Count("The referenced script on this Behaviour is missing!"), 1u);
    EXPECT_EQ(scene.behaviour->GetInstance(), nullptr);
    EXPECT_FALSE(SetCurveFloatValue(speed, 3.0f));
    EXPECT_EQ(GetCurveFloatValue(speed), 0.0f);
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return animation_test::ScriptRuntimeStartup<&RegisterAnimatedScript>();
}
