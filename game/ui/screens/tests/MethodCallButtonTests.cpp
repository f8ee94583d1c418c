// The method call button: resolution by names (re-resolved when a name changes, an unknown name
// logged once and the button then inert), the call with or without the argument, a destroyed target,
// and the click on release whether or not a method is resolved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "game/audio/AudioManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/screens/MethodCallButton.h"
#include "platform/runtime/ClassBuilder.h"

namespace method_button_tests
{
namespace TE = TorvoEngine;
// These tests name a CallTarget method to a MethodCallButton by strings, press the button, and
// read the calls that arrived from g_calls. The runtime finds a method by name only once its class
// is registered, so SetUp registers CallTarget on its first run, then makes a new target and
// button for each test. Bind hands the button its object, component name and method name. What the
// button reports goes to the engine's log, which Warnings searches.
std::vector<std::string> g_calls;

// The component the buttons call.
struct CallTarget : TE::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void Ping() { g_calls.push_back("Ping"); }
    void Take(rt::Object* value)
    {
        // A null argument is written out as "null", so a call with no value differs from no call
        // at all. The cast is unchecked and holds because the tests pass only strings or null.
        g_calls.push_back("Take " + (value != nullptr ? rt::StringToUtf8(static_cast<rt::String*>(value)) : "null"));
    }
};

class MethodCallButtonTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // SetUp runs before every test, but the class is registered only in the first run; the
        // static flag carries that across fixtures.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            rt::ClassBuilder<CallTarget, TE::MonoBehaviour>(rt::ImageGetOrCreate("MethodButtonTests.dll"),
                                                            "MethodButtonTests", "CallTarget", rt::TypeAttr::Public)
                .constructor<&CallTarget::Ctor>()
                .TORVO_RT_METHOD(CallTarget, Ping)
                .TORVO_RT_METHOD(CallTarget, Take);
        }
        g_calls.clear();
        // Warnings counts over the whole log, so a line left by an earlier test would spoil the
        // exact count.
        gametest::LogLines().clear();
        m_target = gametest::Create<CallTarget>();
        m_button = gametest::Create<MethodCallButton>();
        m_button->Ctor();
    }
    void TearDown() override
    {
        // The singletons are statics that outlive the fixture. They are dropped for every test,
        // though only the click test sets them, so that none points at an object of an engine
        // already reset.
        GameAudioManager::s_instance = nullptr;
        Singleton<InputLockRegistry>::s_instance = nullptr;
        gametest::ResetEngine();
    }
    void Bind(const char* component, const char* method)
    {
        m_button->set_TargetObject(m_target->get_gameObject());
        m_button->set_ComponentName(rt::StringNew(component));
        m_button->set_MethodName(rt::StringNew(method));
    }
    int Warnings()
    {
        int count = 0;
        for (const std::string& line : gametest::LogLines())
            count += line.find("no method") != std::string::npos ? 1 : 0;
        return count;
    }

    CallTarget* m_target = nullptr;
    MethodCallButton* m_button = nullptr;
};

TEST_F(MethodCallButtonTest, ANameChangeResolvesAgainAndAnUnknownNameIsLoggedOnceAndDoesNothing)
{
    Bind("MethodButtonTests.CallTarget", "Ping");
    ASSERT_TRUE(m_button->IsResolved());
    m_button->Invoke();
    // The button was resolved a moment ago, so this shows that a new name discards the old method
    // instead of keeping it callable.
    m_button->set_MethodName(rt::StringNew("NoSuchMethod"));
    EXPECT_FALSE(m_button->IsResolved());
    m_button->Invoke();
    m_button->set_Argument(rt::StringNew("again"));
    // Now both names are unknown, and the button is resolved against them once more. The count of
    // one below covers the whole test, so this second failure must add no line.
    m_button->set_ComponentName(rt::StringNew("NoSuchComponent"));
    m_button->Invoke();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Ping"}));
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(MethodCallButtonTest, TheArgumentGoesOnlyToAMethodThatTakesOne)
{
    struct Case
    {
        const char* method;
        const char* argument;
        const char* call;
    } cases[] = {{"Ping", "ignored", "Ping"}, {"Take", "seven", "Take seven"}, {"Take", nullptr, "Take null"}};
    // One button serves all rows, so each row also replaces the method and argument of the row
    // before: the third must turn "seven" back into null.
    for (const Case& c : cases)
    {
        g_calls.clear();
        Bind("MethodButtonTests.CallTarget", c.method);
        m_button->set_Argument(c.argument != nullptr ? rt::StringNew(c.argument) : nullptr);
        m_button->Invoke();
        EXPECT_EQ(g_calls, (std::vector<std::string>{c.call})) << c.method;
    }
}

TEST_F(MethodCallButtonTest, ATargetDestroyedBeforeTheCallCancelsIt)
{
    Bind("MethodButtonTests.CallTarget", "Ping");
    // The method is resolved before its object goes, so the button has to look at the target at
    // the moment of the call, not only when it is bound.
    gametest::Destroy(m_target->get_gameObject());
    m_button->Invoke();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(MethodCallButtonTest, AReleaseClicksEvenWithoutAResolvedMethod)
{
    auto* audio = gametest::Create<GameAudioManager>();
    audio->Ctor();
    GameAudioManager::s_instance = audio;
    auto* input = gametest::Create<InputLockRegistry>();
    Singleton<InputLockRegistry>::s_instance = input;
    // Nothing is bound yet: the release adds one entry to the played list and calls nothing.
    m_button->OnInput(1, nullptr);
    ASSERT_NE(audio->m_played, nullptr);
    EXPECT_EQ(audio->m_played->get_Count(), 1);
    EXPECT_TRUE(g_calls.empty());
    Bind("MethodButtonTests.CallTarget", "Ping");
    m_button->OnInput(1, nullptr);
    EXPECT_EQ(audio->m_played->get_Count(), 2);
    // The log was not cleared between the two releases, so a single "Ping" also shows that the
    // first one made no call.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Ping"})) << "the release activates the button";
}
} // namespace method_button_tests
