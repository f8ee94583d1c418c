// Dispatch of an animation event to the script components of a game object: the argument each method's
// parameter asks for, the error for parameters an event cannot fill, disabled components, inactive game
// objects, and the events of a state's time step.
#include <gtest/gtest.h>

#include "engine/animation/tests/AnimationTestStartup.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/AnimationEventDispatch.h"
#include "engine/animation/clips/AnimationState.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/animation/Animator.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"

#include "platform/runtime/ClassBuilder.h"

#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Calls;

struct EventReceiver : bhtest::ScriptMonoBehaviour
{
    void OnNone() { s_Calls.push_back("none"); }
    void OnInt(int32_t value) { s_Calls.push_back("int " + std::to_string(value)); }
    void OnFloat(float value) { s_Calls.push_back("float " + std::to_string(value)); }
    void OnDouble(double) { s_Calls.push_back("double"); }
    void OnTwo(int32_t, int32_t) { s_Calls.push_back("two"); }
    void OnString(rt::String* value) { s_Calls.push_back("string " + rt::StringToUtf8(value)); }
};

void RegisterEventReceiver()
{
    rt::ClassBuilder<EventReceiver, bhtest::ScriptMonoBehaviour>(bhtest::BehaviourTestImage(), "Tests",
                                                                 "EventReceiver")
        .TORVO_RT_METHOD(EventReceiver, OnNone)
        .TORVO_RT_METHOD(EventReceiver, OnInt)
        .TORVO_RT_METHOD(EventReceiver, OnFloat)
        .TORVO_RT_METHOD(EventReceiver, OnDouble)
        .TORVO_RT_METHOD(EventReceiver, OnTwo)
        .TORVO_RT_METHOD(EventReceiver, OnString);
}

const char* const kTransformOnly[] = {"Transform", nullptr};

struct Receivers
{
    GameObject* object = CreateGameObject("Target", kTransformOnly);
    MonoScript* script = MonoScript::CreateForClass(Scripting::ClassFromName("Tests", "EventReceiver"));
    MonoBehaviour* first = Add();
    MonoBehaviour* second = Add();

    MonoBehaviour* Add()
    {
        MonoBehaviour* behaviour = CreateObjectOfClass<MonoBehaviour>();
        behaviour->Reset();
        object->AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        return behaviour;
    }
    ~Receivers()
    {
        DestroyObject(object);
        DestroyObject(script);
    }
};

AnimationEvent Event(const char* name)
{
    AnimationEvent event;
    event.functionName = name;
    event.intParameter = 7;
    event.floatParameter = 0.5f;
    event.stringParameter = "hello";
    return event;
}

TEST(AnimationEventDispatchTest, EachParameterGetsItsArgument)
{
    struct Case
    {
        const char* method;
        const char* call; // null: not called, the error logged
    };
    const Case cases[] = {
        {"OnNone", "none"},
        {"OnInt", "int 7"},
        {"OnFloat", "float 0.500000"},
        {"OnString", "string hello"},
        {"OnDouble", nullptr},
        {"OnTwo", nullptr},
    };
    Receivers scene;
    scene.second->SetEnabled(false);
    AnimationState sender;
    for (const Case& c : cases)
    {
        s_Calls.clear();
        objects_test::LogCapture log;
        AnimationEvent event = Event(c.method);
        EXPECT_TRUE(FireAnimationEvent(event, scene.first, &sender, nullptr, nullptr)) << c.method;
        EXPECT_EQ(event.stateSender, nullptr) << c.method;
        if (c.call != nullptr)
        {
            // Both components, the disabled one included.
            EXPECT_EQ(s_Calls, std::vector<std::string>({c.call, c.call})) << c.method;
            continue;
        }
        EXPECT_TRUE(s_Calls.empty()) << c.method;
        const std::string error = std::string("Failed to call AnimationEvent ") + c.method +
                                  " of class EventReceiver.\nThe function must have either 0 or 1 parameters "
                                  "and the parameter can only be: string, float, int, enum, Object and "
                                  "AnimationEvent.";
        EXPECT_EQ(log.CountExact(error), 2u) << c.method;
        ASSERT_NE(log.Find(error), nullptr);
        EXPECT_EQ(log.Find(error)->mode, 1u);
    }
}

// While an animator fires an event, the script event carries the state and clip records of the firing clip.
TEST(AnimationEventDispatchTest, AnAnimatorEventCarriesItsStateAndClipRecords)
{
    TorvoEngine::AnimatorStateInfo state = {};
    state.m_NameHash = 0x7C161A2B;
    state.m_Length = 1.5f;
    const TorvoEngine::AnimatorClipInfo clip = {42, 0.25f};
    AnimationEvent event = Event("OnNone");
    event.animatorStateInfo = &state;
    event.animatorClipInfo = &clip;
    TorvoEngine::AnimationEvent out = {};
    MakeScriptAnimationEvent(event, out);
    EXPECT_EQ(out.m_FiredBy, TorvoEngine::AnimationEvent::kFiredByAnimator);
    EXPECT_EQ(out.m_AnimatorStateInfo.m_NameHash, 0x7C161A2B);
    EXPECT_EQ(out.m_AnimatorStateInfo.m_Length, 1.5f);
    EXPECT_EQ(out.m_AnimatorClipInfo.m_ClipInstanceID, 42);
    EXPECT_EQ(out.m_AnimatorClipInfo.m_Weight, 0.25f);
    // A legacy event gets zero records.
    event.animatorStateInfo = nullptr;
    event.animatorClipInfo = nullptr;
    out.m_AnimatorStateInfo.m_NameHash = 5;
    MakeScriptAnimationEvent(event, out);
    EXPECT_EQ(out.m_AnimatorStateInfo.m_NameHash, 0);
    EXPECT_EQ(out.m_AnimatorClipInfo.m_ClipInstanceID, 0);
}

TEST(AnimationEventDispatchTest, AnInactiveGameObjectGetsNothing)
{
    Receivers scene;
    scene.object->SetActive(false);
    s_Calls.clear();
    AnimationEvent event = Event("OnNone");
    EXPECT_FALSE(FireAnimationEvent(event, scene.first, nullptr, nullptr, nullptr));
    EXPECT_TRUE(s_Calls.empty());
    // A name no script has: nothing is called, nothing is logged.
    scene.object->SetActive(true);
    objects_test::LogCapture log;
    AnimationEvent missing = Event("Missing");
    EXPECT_TRUE(FireAnimationEvent(missing, scene.first, nullptr, nullptr, nullptr));
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_TRUE(log.Entries().empty());
}

TEST(AnimationEventDispatchTest, AStateStepFiresToTheComponentsScripts)
{
    Receivers scene;
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    ASSERT_NE(clip, nullptr);
    AnimationEvent event = Event("OnInt");
    event.time = 0.5f;
    clip->AddEvent(event);
    AnimationState state;
    state.Init("Take", clip, kWrapOnce, false, 0.0);
    state.SetEnabled(true);
    s_Calls.clear();
    state.Update(0.25, scene.first);
    EXPECT_TRUE(s_Calls.empty());
    state.Update(0.5, scene.first);
    EXPECT_EQ(s_Calls, std::vector<std::string>({"int 7", "int 7"}));
    DestroyObject(clip);
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return animation_test::ScriptRuntimeStartup<&RegisterEventReceiver>();
}
