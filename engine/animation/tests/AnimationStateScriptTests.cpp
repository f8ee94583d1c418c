// The script faces of a legacy state and of a fired event, with the engine's script classes registered:
// the state's one script object, which goes dead with the state, and the event record handed to scripts;
// the module's table of script classes, whose reported entries are looked up only when asked for.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/animation/clips/AnimationClipBindings.h"
#include "engine/animation/clips/AnimationEventDispatch.h"
#include "engine/animation/clips/AnimationScriptClasses.h"
#include "engine/animation/clips/AnimationState.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/EngineApi.h"

#include "platform/runtime/ClassBuilder.h"

#include <memory>

namespace
{
// The wrapper is made once and then reused: asking the state again yields the same pointer. Its
// link back to native code is m_NativeAddress, which holds the state's address until the state
// dies and is null afterwards.
TEST(AnimationStateScriptTest, OneScriptObjectThatDiesWithTheState)
{
    auto state = std::make_unique<AnimationState>();
    ScriptingObjectPtr wrapper = state->GetScriptWrapper();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(state->GetScriptWrapper(), wrapper);
    auto* script = reinterpret_cast<TorvoEngine::AnimationState*>(wrapper);
    EXPECT_EQ(script->m_NativeAddress, state.get());
    // The handle keeps the wrapper from being collected once the state is gone, so the read of
    // m_NativeAddress after the reset still looks at a live script object. It has to be taken
    // before the reset.
    const uint32_t held = Scripting::GCHandleNew(wrapper);
    state.reset();
    EXPECT_EQ(script->m_NativeAddress, nullptr);
    Scripting::GCHandleFree(held);
}

TEST(AnimationStateScriptTest, TheScriptEventCarriesTheFieldsAndTheSender)
{
    AnimationState state;
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "Step";
    event.stringParameter = "left";
    event.floatParameter = 1.5f;
    event.intParameter = 3;
    event.messageOptions = 1;
    auto* value = rt::NewObject<TorvoEngine::AnimationEvent>();
    // The first conversion runs without a sender and leaves the fired-by field 0 and the legacy
    // state null. The same record is then filled again with a sender, so the second call has to
    // replace what the first one wrote.
    MakeScriptAnimationEvent(event, *value);
    EXPECT_EQ(value->m_FiredBy, 0);
    EXPECT_EQ(value->m_LegacyState, nullptr);
    event.stateSender = &state;
    MakeScriptAnimationEvent(event, *value);
    EXPECT_EQ(value->m_Time, 0.25f);
    EXPECT_EQ(rt::StringToUtf8(value->m_FunctionName), "Step");
    EXPECT_EQ(rt::StringToUtf8(value->m_StringParameter), "left");
    EXPECT_EQ(value->m_FloatParameter, 1.5f);
    EXPECT_EQ(value->m_IntParameter, 3);
    EXPECT_EQ(value->m_MessageOptions, 1);
    EXPECT_EQ(value->m_ObjectReferenceParameter, nullptr);
    // A set stateSender marks the event as fired by the legacy system and puts the sender's own
    // wrapper into the record, the same object that GetScriptWrapper returns.
    EXPECT_EQ(value->m_FiredBy, TorvoEngine::AnimationEvent::kFiredByLegacy);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(value->m_LegacyState), state.GetScriptWrapper());
}

TEST(AnimationStateScriptTest, ScriptPropertiesReachTheState)
{
    AnimationState state;
    state.Init("Take", nullptr, kWrapDefault, false, 0.0);
    auto* script = reinterpret_cast<TorvoEngine::AnimationState*>(state.GetScriptWrapper());
    // Script time is a float while the state keeps a double. 1.5 is exact in both, so the way back
    // through get_time can be compared without a tolerance.
    script->set_time(1.5f);
    EXPECT_DOUBLE_EQ(state.GetTime(), 1.5);
    EXPECT_EQ(script->get_time(), 1.5f);
    EXPECT_EQ(state.GetEventIndexMode(), AnimationState::kEventIndexSearch);
    script->set_speed(-2.0f);
    EXPECT_EQ(state.GetSpeed(), -2.0f);
    EXPECT_EQ(state.GetEffectiveSpeed(), -2.0f);
    script->set_weight(0.25f);
    EXPECT_EQ(state.GetWeight(), 0.25f);
    script->set_enabled(true);
    EXPECT_TRUE(state.GetEnabled());
    // The state was initialised with a null clip, so its length reads as 0 and its script clip as
    // null, with no exception.
    EXPECT_EQ(script->get_length(), 0.0f);
    EXPECT_EQ(script->get_clip(), nullptr);
}

TEST(AnimationStateScriptTest, ADeadStateRaisesGetRef)
{
    auto state = std::make_unique<AnimationState>();
    auto* script = reinterpret_cast<TorvoEngine::AnimationState*>(state->GetScriptWrapper());
    const uint32_t held = Scripting::GCHandleNew(reinterpret_cast<ScriptingObjectPtr>(script));
    state.reset();
    try
    {
        // The wrapper outlives its state here, so the property call finds a null native address
        // and raises. ADD_FAILURE is reached if the call returns normally.
        script->set_time(1.0f);
        ADD_FAILURE() << "no exception";
    }
    catch (const rt::ManagedException& e)
    {
        EXPECT_TRUE(e.Is(rt::ClassFromName("System", "NullReferenceException")));
        EXPECT_EQ(e.Message(), "GetRef");
    }
    // Both the caught exception and ADD_FAILURE fall through to this point, so the handle is
    // released on either path.
    Scripting::GCHandleFree(held);
}

// The wrapper of a state is of the table's "AnimationState" class; the silent entries are the classes
// of those names or null without a word; a reported entry missing from the image (the image has no
// SkeletonBone) logs once, when it is first asked for, and again only after the
// runtime's tear-down and set-up rebuilt the table.
TEST(AnimationScriptClassesTest, SilentEntriesAtOnceReportedOnesWhenAsked)
{
    // The capture starts before the state and its wrapper exist, so the later count of 0 entries
    // covers making them as well as the silent lookups.
    objects_test::LogCapture log;
    AnimationState state;
    ScriptingObjectPtr wrapper = state.GetScriptWrapper();
    ASSERT_NE(wrapper, nullptr);
    ASSERT_TRUE(HasAnimationScriptClasses());
    const ScriptingClassPtr stateClass = GetAnimationScriptClass(kScriptAnimationState);
    EXPECT_NE(stateClass, nullptr);
    EXPECT_EQ(Scripting::ObjectGetClass(wrapper), stateClass);
    struct Silent
    {
        AnimationScriptClass entry;
        const char* nameSpace;
        const char* name;
    };
    const char* director = "TorvoEngine.Experimental.Director";
    const Silent silent[] = {
        {kScriptAnimationState, "TorvoEngine", "AnimationState"},
        {kScriptAnimator, "TorvoEngine", "Animator"},
        {kScriptAnimatorClipInfo, "TorvoEngine", "AnimatorClipInfo"},
        {kScriptAnimationClipPlayable, director, "AnimationClipPlayable"},
        {kScriptAnimationLayerMixerPlayable, director, "AnimationLayerMixerPlayable"},
        {kScriptAnimationMixerPlayable, director, "AnimationMixerPlayable"},
        {kScriptAnimationPlayable, director, "AnimationPlayable"},
        {kScriptAnimatorControllerPlayable, director, "AnimatorControllerPlayable"},
    };
    // Each entry is compared with a fresh lookup by name, and null equals null here, so a class
    // the image lacks still passes. The two checks after the loop therefore demand that two of the
    // entries are really found.
    for (const Silent& c : silent)
        EXPECT_EQ(GetAnimationScriptClass(c.entry),
                  Scripting::ClassFromNameNested("TorvoEngine.dll", c.nameSpace, c.name))
            << c.name;
    EXPECT_NE(GetAnimationScriptClass(kScriptAnimatorClipInfo), nullptr);
    EXPECT_NE(GetAnimationScriptClass(kScriptAnimationPlayable), nullptr);
    EXPECT_EQ(log.Entries().size(), 0u) << "wrapping states and the silent lookups log nothing";

    const char* missing = "Unable to find type [TorvoEngine.dll]TorvoEngine.SkeletonBone";
    EXPECT_EQ(GetAnimationScriptClass(kScriptSkeletonBone), nullptr);
    EXPECT_EQ(log.Count(missing), 1u);
    // The failed lookup is remembered: the second request returns null again, and the message
    // count stays at 1.
    EXPECT_EQ(GetAnimationScriptClass(kScriptSkeletonBone), nullptr);
    EXPECT_EQ(log.Count(missing), 1u) << "looked up once";
    EXPECT_NE(GetAnimationScriptClass(kScriptCustomAnimationPlayable), nullptr);
    EXPECT_EQ(log.Count("TorvoEngine.Experimental.Director.CustomAnimationPlayable"), 0u);
    EXPECT_EQ(GetAnimationScriptClass(kScriptAnimationEvent),
              Scripting::ClassFromNameNested("TorvoEngine.dll", "TorvoEngine", "AnimationEvent"));
    EXPECT_NE(GetAnimationScriptClass(kScriptAnimationEvent), nullptr);
    // The count value is one past the last entry. Asking for it gives null and logs nothing, so
    // the whole log still holds the single SkeletonBone message.
    EXPECT_EQ(GetAnimationScriptClass(kAnimationScriptClassCount), nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);

    // Clearing drops the table and filling builds it anew, which also forgets that SkeletonBone
    // was already looked up. The class pointers themselves stay the same, as the comparison with
    // stateClass shows.
    RunScriptingClassCacheClearCallbacks();
    EXPECT_FALSE(HasAnimationScriptClasses());
    RunScriptingClassCacheFillCallbacks();
    ASSERT_TRUE(HasAnimationScriptClasses());
    EXPECT_EQ(GetAnimationScriptClass(kScriptAnimationState), stateClass);
    EXPECT_EQ(GetAnimationScriptClass(kScriptSkeletonBone), nullptr);
    EXPECT_EQ(log.Count(missing), 2u) << "the rebuilt table looks the entry up again";
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.afterStart = []
    {
        // The engine's script classes are installed before the runtime starts, and the clip
        // bindings are registered once it is running. Keep this order when adding further
        // registrations.
        TorvoEngine::InstallEngineScriptingApi();
        rt::RuntimeOptions options;
        options.finalizerThread = false;
        rt::RuntimeInit(options);
        RegisterAnimationClipBindings();
        return true;
    };
    startup.beforeStop = [] { rt::RuntimeShutdown(); };
    return startup;
}
