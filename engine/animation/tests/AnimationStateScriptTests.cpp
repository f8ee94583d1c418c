// The script faces of a legacy state and of a fired event, with the engine's script classes registered:
// the state's one script object, which goes dead with the state, and the event record handed to scripts.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/animation/clips/AnimationClipBindings.h"
#include "engine/animation/clips/AnimationEventDispatch.h"
#include "engine/animation/clips/AnimationState.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/EngineApi.h"

#include "platform/runtime/ClassBuilder.h"

#include <memory>

namespace
{
TEST(AnimationStateScriptTest, OneScriptObjectThatDiesWithTheState)
{
    auto state = std::make_unique<AnimationState>();
    ScriptingObjectPtr wrapper = state->GetScriptWrapper();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(state->GetScriptWrapper(), wrapper);
    auto* script = reinterpret_cast<TorvoEngine::AnimationState*>(wrapper);
    EXPECT_EQ(script->m_NativeAddress, state.get());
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
    EXPECT_EQ(value->m_FiredBy, TorvoEngine::AnimationEvent::kFiredByLegacy);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(value->m_LegacyState), state.GetScriptWrapper());
}

TEST(AnimationStateScriptTest, ScriptPropertiesReachTheState)
{
    AnimationState state;
    state.Init("Take", nullptr, kWrapDefault, false, 0.0);
    auto* script = reinterpret_cast<TorvoEngine::AnimationState*>(state.GetScriptWrapper());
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
        script->set_time(1.0f);
        ADD_FAILURE() << "no exception";
    }
    catch (const rt::ManagedException& e)
    {
        EXPECT_TRUE(e.Is(rt::ClassFromName("System", "NullReferenceException")));
        EXPECT_EQ(e.Message(), "GetRef");
    }
    Scripting::GCHandleFree(held);
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.afterStart = []
    {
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
