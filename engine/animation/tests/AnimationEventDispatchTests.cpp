// Dispatch of an animation event to the script components of a game object: the argument each method's
// parameter asks for, the error for parameters an event cannot fill, disabled components, inactive game
// objects, and the events of a state's time step; the messages a controller playable sends to the state
// machine behaviours of a state (on stand-ins of the engine's script types the messages name).
#include <gtest/gtest.h>

#include "engine/animation/tests/AnimationTestStartup.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/AnimationEventDispatch.h"
#include "engine/animation/animator/RuntimeAnimatorController.h"
#include "engine/animation/clips/AnimationState.h"
#include "engine/animation/playables/AnimatorControllerPlayable.h"
#include "engine/animation/tests/StateMachineTestGraph.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/core/utilities/Format.h"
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
// Call log the script methods append to and the tests compare as a whole vector, so a missing,
// extra or reordered call fails. It is shared by the tests and nothing resets it between them: a
// test has to clear it before the step it checks.
std::vector<std::string> s_Calls;

// One method per parameter shape an event may meet. Each logs the value it received, so the log
// shows which field of the event the dispatch picked.
struct EventReceiver : bhtest::ScriptMonoBehaviour
{
    void OnNone() { s_Calls.push_back("none"); }
    void OnInt(int32_t value) { s_Calls.push_back("int " + std::to_string(value)); }
    // std::to_string prints a float with six decimals, so 0.5 is logged as "float 0.500000".
    void OnFloat(float value) { s_Calls.push_back("float " + std::to_string(value)); }
    // This method and OnTwo have signatures the dispatch refuses. They log only so that a wrong
    // call would show up in s_Calls.
    void OnDouble(double) { s_Calls.push_back("double"); }
    void OnTwo(int32_t, int32_t) { s_Calls.push_back("two"); }
    void OnString(rt::String* value) { s_Calls.push_back("string " + rt::StringToUtf8(value)); }
};

// Stand-ins of the engine's script types the behaviour messages take, under the names the messages ask
// for, and three behaviours: with the controller argument, without it, and one that ends the controller.
struct StandInAnimator : bhtest::ScriptBehaviour
{
};
// Taken by value in OnStateEnter, so RegisterBehaviourMessageClasses describes it to the script
// runtime field by field. The behaviours here read only m_FullPathHash.
struct StandInStateInfo
{
    int32_t m_NameHash, m_PathHash, m_FullPathHash;
    float m_NormalizedTime, m_Length, m_Speed, m_SpeedMultiplier;
    int32_t m_TagHash, m_Loop;
};
struct StandInControllerPlayable : rt::Object
{
};
struct StandInStateMachineBehaviour : bhtest::ScriptScriptableObject
{
};

// The playable EndingBehaviour detaches from its controller. It points at a local of the
// controller test, which must set it back to null before that local goes; while it is null,
// EndingBehaviour only logs.
AnimatorControllerPlayable* s_Sender = nullptr;

struct ThreeArgumentBehaviour : StandInStateMachineBehaviour
{
    void OnStateEnter(StandInAnimator*, StandInStateInfo info, int32_t layer)
    {
        s_Calls.push_back(Format("enter3 %d %d", info.m_FullPathHash, layer));
    }
    // The state machine message carries a path hash instead of a state record, and no layer: path
    // 300 is logged as "machine 300".
    void OnStateMachineEnter(StandInAnimator*, int32_t path) { s_Calls.push_back(Format("machine %d", path)); }
};
struct FourArgumentBehaviour : StandInStateMachineBehaviour
{
    // The same method name as in ThreeArgumentBehaviour with one more parameter. The log says
    // "with" or "without" to show whether the dispatch filled the controller argument, not just
    // that it made the call.
    void OnStateEnter(StandInAnimator*, StandInStateInfo info, int32_t, StandInControllerPlayable* controller)
    {
        s_Calls.push_back(Format("enter4 %d %s", info.m_FullPathHash, controller != nullptr ? "with" : "without"));
    }
};
struct EndingBehaviour : StandInStateMachineBehaviour
{
    void OnStateEnter(StandInAnimator*, StandInStateInfo, int32_t)
    {
        // Logged before the detach below, so the entry proves the behaviour ran even though the
        // dispatch ends with it.
        s_Calls.push_back("ending");
        if (s_Sender != nullptr)
            s_Sender->SetController(nullptr);
    }
};

void RegisterBehaviourMessageClasses()
{
    rt::Image* engine = rt::ImageGetOrCreate("TorvoEngine.dll");
    rt::ClassBuilder<StandInAnimator, bhtest::ScriptBehaviour>(engine, "TorvoEngine", "Animator");
    rt::ClassBuilder<StandInStateInfo>(engine, "TorvoEngine", "AnimatorStateInfo")
        .TORVO_RT_FIELD(StandInStateInfo, m_NameHash)
        .TORVO_RT_FIELD(StandInStateInfo, m_PathHash)
        .TORVO_RT_FIELD(StandInStateInfo, m_FullPathHash)
        .TORVO_RT_FIELD(StandInStateInfo, m_NormalizedTime)
        .TORVO_RT_FIELD(StandInStateInfo, m_Length)
        .TORVO_RT_FIELD(StandInStateInfo, m_Speed)
        .TORVO_RT_FIELD(StandInStateInfo, m_SpeedMultiplier)
        .TORVO_RT_FIELD(StandInStateInfo, m_TagHash)
        .TORVO_RT_FIELD(StandInStateInfo, m_Loop);
    rt::ClassBuilder<StandInControllerPlayable>(engine, "TorvoEngine.Experimental.Director",
                                                "AnimatorControllerPlayable");
    rt::ClassBuilder<StandInStateMachineBehaviour, bhtest::ScriptScriptableObject>(engine, "TorvoEngine",
                                                                                   "StateMachineBehaviour");
    rt::Image* tests = bhtest::BehaviourTestImage();
    // Only this behaviour registers OnStateMachineEnter, so it is the one the controller test puts
    // in the range of state machine 300.
    rt::ClassBuilder<ThreeArgumentBehaviour, StandInStateMachineBehaviour>(tests, "Tests", "ThreeArgumentBehaviour")
        .TORVO_RT_METHOD(ThreeArgumentBehaviour, OnStateEnter)
        .TORVO_RT_METHOD(ThreeArgumentBehaviour, OnStateMachineEnter);
    rt::ClassBuilder<FourArgumentBehaviour, StandInStateMachineBehaviour>(tests, "Tests", "FourArgumentBehaviour")
        .TORVO_RT_METHOD(FourArgumentBehaviour, OnStateEnter);
    rt::ClassBuilder<EndingBehaviour, StandInStateMachineBehaviour>(tests, "Tests", "EndingBehaviour")
        .TORVO_RT_METHOD(EndingBehaviour, OnStateEnter);
}

// The startup at the end of the file takes a single registration function, so this one also
// registers the behaviour message classes. Event names are matched against the methods listed
// here; a method left out would look like a missing one and log no error.
void RegisterEventReceiver()
{
    RegisterBehaviourMessageClasses();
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

// A game object with two components of the same script, so an event that reaches the object is
// logged twice. Members initialise in declaration order: object and script must stay above first
// and second, because Add() uses both.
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
    // The script is destroyed after the object whose components were given it.
    ~Receivers()
    {
        DestroyObject(object);
        DestroyObject(script);
    }
};

// Gives each payload field its own value, so a logged 7, 0.5 or "hello" names the field it came
// from. The time stays at its default; a test that needs one sets it.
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
    // Disabling a component does not keep events from it: the cases below still expect two calls,
    // or two errors.
    scene.second->SetEnabled(false);
    AnimationState sender;
    for (const Case& c : cases)
    {
        s_Calls.clear();
        // Made anew for each case, so the count below covers the messages of this method alone.
        objects_test::LogCapture log;
        AnimationEvent event = Event(c.method);
        // The result is true for the refused methods too, so it does not tell whether a method
        // ran.
        EXPECT_TRUE(FireAnimationEvent(event, scene.first, &sender, nullptr, nullptr)) << c.method;
        // The sender passed in must not stay behind in the event once the call returns.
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
        // One error per component, the disabled one included.
        EXPECT_EQ(log.CountExact(error), 2u) << c.method;
        // Fatal on failure, because the next line dereferences the entry.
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
    // The event has both records set and no state sender, and is expected to count as fired by an
    // animator.
    EXPECT_EQ(out.m_FiredBy, TorvoEngine::AnimationEvent::kFiredByAnimator);
    EXPECT_EQ(out.m_AnimatorStateInfo.m_NameHash, 0x7C161A2B);
    EXPECT_EQ(out.m_AnimatorStateInfo.m_Length, 1.5f);
    EXPECT_EQ(out.m_AnimatorClipInfo.m_ClipInstanceID, 42);
    EXPECT_EQ(out.m_AnimatorClipInfo.m_Weight, 0.25f);
    // A legacy event gets zero records.
    event.animatorStateInfo = nullptr;
    event.animatorClipInfo = nullptr;
    // A leftover value, so that the zero expected below proves the record was overwritten. The
    // clip record needs none: it still holds 42 from the first conversion.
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
    // False means the object could not receive the event. The missing method further down returns
    // true, although nothing is called there either.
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
    // The first step below stops short of 0.5 and calls nothing; the second one gets there and
    // fires the event once.
    event.time = 0.5f;
    clip->AddEvent(event);
    AnimationState state;
    state.Init("Take", clip, kWrapOnce, false, 0.0);
    state.SetEnabled(true);
    s_Calls.clear();
    // Only the first component is handed over, yet both are expected to be called, since the event
    // goes to the scripts of its game object.
    state.Update(0.25, scene.first);
    EXPECT_TRUE(s_Calls.empty());
    state.Update(0.5, scene.first);
    EXPECT_EQ(s_Calls, std::vector<std::string>({"int 7", "int 7"}));
    DestroyObject(clip);
}
// A controller whose tables the test fills by hand. The constant is borrowed, not owned, so it has
// to outlive the controller. The getters return references to the members, so entries added after
// construction are seen.
class BehaviourController final : public RuntimeAnimatorController
{
public:
    explicit BehaviourController(const kinemor::ControllerConstant* constant)
        : RuntimeAnimatorController(kMemBaseObject, kRegisterLater), m_Constant(constant)
    {
    }
    const kinemor::ControllerConstant* GetControllerConstant() override { return m_Constant; }
    AnimationSetBindings* GetAnimationSetBindings() override { return nullptr; }
    const dynamic_array<PPtr<AnimationClip>>& GetClipList() const override { return m_Clips; }
    const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const override
    {
        return m_Description;
    }
    bool IsMultiThreaded() const override { return false; }

    const kinemor::ControllerConstant* m_Constant;
    dynamic_array<PPtr<AnimationClip>> m_Clips = dynamic_array<PPtr<AnimationClip>>(kMemDynamicArray);
    dynamic_array<PPtr<MonoBehaviour>> m_Behaviours = dynamic_array<PPtr<MonoBehaviour>>(kMemDynamicArray);
    // Maps a state and layer to a start and count in an index list, whose entries are positions in
    // m_Behaviours. Range {2, 2} over the indices 0, 1, 2, 0, 0 picks 2 and 0: the ending
    // behaviour, then the three-argument one.
    StateMachineBehaviourVectorDescription m_Description;
};

// A state's behaviours get the message's method with or without the controller argument, in the order of
// the state's range; a state without behaviours gets nothing; an unknown message is a warning per
// behaviour; a behaviour that ends the controller stops the rest of the dispatch.
TEST(AnimationEventDispatchTest, AControllerSendsAStatesMessagesToItsBehaviours)
{
    kinemor::testing::MachineBuilder build;
    kinemor::ControllerConstant* constant = kinemor::testing::BuildThreeStateController(build);
    BehaviourController controller(constant);
    std::vector<MonoScript*> scripts;
    std::vector<MonoBehaviour*> behaviours;
    // The order of the names fixes the positions the index list uses: 0 for three arguments, 1 for
    // four, 2 for the ending one.
    for (const char* name : {"ThreeArgumentBehaviour", "FourArgumentBehaviour", "EndingBehaviour"})
    {
        scripts.push_back(MonoScript::CreateForClass(Scripting::ClassFromName("Tests", name)));
        MonoBehaviour* behaviour = CreateObjectOfClass<MonoBehaviour>();
        behaviour->Reset();
        behaviour->SetScript(PPtr<MonoScript>(scripts.back()));
        behaviours.push_back(behaviour);
        controller.m_Behaviours.push_back(PPtr<MonoBehaviour>(behaviour));
    }
    // State 100 of layer 0: the three-argument and four-argument ones; state 200: the ending one, then
    // the three-argument one; state machine 300: the three-argument one.
    for (uint32_t index : {0u, 1u, 2u, 0u, 0u})
        controller.m_Description.m_StateMachineBehaviourIndices.push_back(index);
    controller.m_Description.m_StateMachineBehaviourRanges[StateKey{100, 0}] = StateRange{0, 2};
    controller.m_Description.m_StateMachineBehaviourRanges[StateKey{200, 0}] = StateRange{2, 2};
    controller.m_Description.m_StateMachineBehaviourRanges[StateKey{300, 0}] = StateRange{4, 1};

    AnimatorControllerPlayable playable;
    playable.SetController(&controller);
    ASSERT_TRUE(playable.IsSenderValid());
    playable.InitStateMachineBehaviours(nullptr);
    // One entry per behaviour of the controller, not per index: the five indices share three
    // behaviours.
    ASSERT_EQ(playable.BehaviourList().size(), 3u);
    s_Sender = &playable;
    TorvoEngine::AnimatorStateInfo info = {};
    info.m_FullPathHash = 100;

    s_Calls.clear();
    EXPECT_TRUE(playable.SendStateMessage(info, 0, kinemor::kOnStateEnter));
    EXPECT_EQ(s_Calls, std::vector<std::string>({"enter3 100 0", "enter4 100 with"}));

    s_Calls.clear();
    // No range has the key 999, so the send returns false and calls nothing.
    info.m_FullPathHash = 999;
    EXPECT_FALSE(playable.SendStateMessage(info, 0, kinemor::kOnStateEnter)) << "a state without behaviours";
    EXPECT_TRUE(s_Calls.empty());

    {
        objects_test::LogCapture log;
        info.m_FullPathHash = 100;
        // State 100 has two behaviours, but none has a method for this message, so the result is
        // false and each one logs a warning.
        EXPECT_FALSE(playable.SendStateMessage(info, 0, 3));
        EXPECT_EQ(log.CountExact("Unknow Message ID: 3"), 2u) << "once per behaviour of the range";
        EXPECT_TRUE(s_Calls.empty());
    }

    // No clear is needed before this send, as the log was just found empty.
    playable.SendStateMachineMessage(300, 0, kinemor::kOnStateMachineEnter);
    EXPECT_EQ(s_Calls, std::vector<std::string>({"machine 300"}));

    s_Calls.clear();
    info.m_FullPathHash = 200;
    // The ending behaviour comes first in this range and detaches the controller during its own
    // call. If the dispatch went on, "enter3 200 0" would follow. The result is still true, since
    // one behaviour was called.
    EXPECT_TRUE(playable.SendStateMessage(info, 0, kinemor::kOnStateEnter));
    EXPECT_EQ(s_Calls, std::vector<std::string>({"ending"})) << "the dispatch stops with the controller";
    s_Sender = nullptr;

    // The ending behaviour left the playable without a controller, so it is attached again for the
    // release and detached once more afterwards.
    playable.SetController(&controller);
    playable.ReleaseStateMachineBehaviours();
    playable.SetController(nullptr);
    // The test made these behaviours and scripts and destroys them itself, the behaviours before
    // the scripts they use.
    for (MonoBehaviour* behaviour : behaviours)
        DestroyObject(behaviour);
    for (MonoScript* script : scripts)
        DestroyObject(script);
}
} // namespace

// The tests look up their script classes by name, so they depend on this startup having registered
// them.
TORVO_ENGINE_TEST_STARTUP()
{
    return animation_test::ScriptRuntimeStartup<&RegisterEventReceiver>();
}
