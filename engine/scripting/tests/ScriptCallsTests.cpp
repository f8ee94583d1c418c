// Calls of script methods chosen at run time: the single-argument matching and conversions, the
// argument-count errors, the managed fallback, calls by name, and iterator results.
#include <gtest/gtest.h>

#include "engine/scripting/Coroutine.h"
#include "engine/scripting/ScriptCalls.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/tests/ScriptingTestClasses.h"
#include "engine/scripting/tests/ScriptingTestSupport.h"

using namespace scripting_detail;
using sctest::Calls;

namespace
{
// Sets up what the tests share: an empty call list and a host around a new Mover object. The
// script methods under test add a line of text to the list behind Calls(), so a test invokes a
// method and then compares the list with the lines it expects.
class ScriptCallsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The list outlives a single test, so entries left by an earlier one would upset the exact
        // comparisons below.
        Calls().clear();
        m_Host = sctest::NewHost(O(rt::ObjectNew(Klass("Mover"))));
    }
    void TearDown() override
    {
        // Stopping needs a live host, so it comes before DestroyHost. The YieldNulls test, for
        // one, leaves its coroutine for this line to stop.
        StopAllCoroutines(*m_Host);
        sctest::DestroyHost(m_Host);
    }
    static rt::Class* Klass(const char* name)
    {
        return rt::ClassFromNameInImage(sctest::ScriptingTestImage(), "Tests", name);
    }
    ScriptingMethodPair Method(const char* name) { return FindInstanceMethod(*m_Host, name); }

    sctest::TestHost* m_Host = nullptr;
    // As a member it is built before SetUp and destroyed after TearDown, so it is still in place
    // while the coroutines are stopped.
    sctest::TestDelayedCalls m_Calls;
};
} // namespace

TEST_F(ScriptCallsTest, SingleArgumentsAreMatchedAndConverted)
{
    rt::Object* derived = rt::ObjectNew(Klass("LookDerived"));
    // ObjectNew runs no constructor, so the 9 that TakeLook reports can come from this line alone.
    static_cast<sctest::LookBase*>(derived)->value = 9;
    struct Case
    {
        const char* method;
        ScriptingObjectPtr argument;
        const char* expected;
    };
    // Conversion to int drops the fraction toward zero: 2.7 gives 2 and -2.7 gives -2, not -3.
    // Widening keeps the value, and the six decimals come from how the test methods print it.
    const Case cases[] = {
        {"TakeInt", O(rt::BoxValue(5)), "TakeInt 5"},
        {"TakeInt", O(rt::BoxValue(2.7f)), "TakeInt 2"},
        {"TakeInt", O(rt::BoxValue(-2.7f)), "TakeInt -2"},
        {"TakeInt", O(rt::BoxValue(-2.7)), "TakeInt -2"},
        {"TakeFloat", O(rt::BoxValue(3)), "TakeFloat 3.000000"},
        {"TakeFloat", O(rt::BoxValue(0.5)), "TakeFloat 0.500000"},
        {"TakeDouble", O(rt::BoxValue(1.5f)), "TakeDouble 1.500000"},
        {"TakeDouble", O(rt::BoxValue(4)), "TakeDouble 4.000000"},
        {"TakeString", O(rt::StringNew("hi")), "TakeString hi"},
        {"TakeLook", O(derived), "TakeLook 9"},
        {"Plain", O(rt::BoxValue(1)), "Plain 1"},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        ScriptingObjectPtr exception = nullptr;
        InvokeMethodWithArgument(*m_Host, Method(c.method), c.argument, &exception);
        EXPECT_EQ(exception, nullptr) << c.method;
        // Stops the test on an empty list, because the next line reads element 0.
        ASSERT_EQ(Calls().size(), 1u) << c.method;
        EXPECT_EQ(Calls()[0], c.expected);
    }
}

TEST_F(ScriptCallsTest, UnmatchedArgumentsGoToTheManagedFallback)
{
    // A boolean for an int converts there; a string for a class parameter fails there.
    ScriptingObjectPtr exception = nullptr;
    InvokeMethodWithArgument(*m_Host, Method("TakeInt"), O(rt::BoxValue(true)), &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TakeInt 1"}));

    Calls().clear();
    InvokeMethodWithArgument(*m_Host, Method("TakeLook"), O(rt::StringNew("x")), &exception);
    EXPECT_NE(exception, nullptr);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ScriptCallsTest, ArgumentCountMismatchesAreReported)
{
    sctest::LogRecorder log;
    ScriptingObjectPtr exception = nullptr;
    EXPECT_EQ(InvokeMethodWithArgument(*m_Host, Method("TakeTwo"), O(rt::BoxValue(1)), &exception), nullptr);
    EXPECT_TRUE(
        log.Contains("Failed to call function TakeTwo of class Mover\nCalling function TakeTwo with 1 "
                     "parameter but the function requires 2."));
    // A null argument counts as no argument, so TakeInt is not called with null but refused with
    // the "no parameters" wording.
    EXPECT_EQ(InvokeMethodWithArgument(*m_Host, Method("TakeInt"), nullptr, &exception), nullptr);
    EXPECT_TRUE(
        log.Contains("Failed to call function TakeInt of class Mover\nCalling function TakeInt with no "
                     "parameters but the function requires 1."));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ScriptCallsTest, CallMethodByNameFindsParameterlessMethods)
{
    sctest::TestHost* lookHost = sctest::NewHost(O(rt::ObjectNew(Klass("LookDerived"))));
    EXPECT_TRUE(CallMethodByName(*lookHost, "BaseOnly"));
    EXPECT_TRUE(CallMethodByName(*lookHost, "StaticOnly"));
    EXPECT_TRUE(CallMethodByName(*lookHost, "Ping"));
    EXPECT_FALSE(CallMethodByName(*lookHost, "Missing"));
    EXPECT_FALSE(CallMethodByName(*lookHost, "Twice")); // has a parameter
    // The order matches the calls above, and the two failed lookups added nothing. Ping ran the
    // derived version, while BaseOnly was reached through the parent class.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Base.BaseOnly", "Base.StaticOnly", "Derived.Ping"}));

    sctest::LogRecorder log;
    // True means that a method was found and called, even though it threw. The exception ends up
    // in the log instead of reaching the caller; its 0 is the field value of an object whose
    // constructor has not run.
    EXPECT_TRUE(CallMethodByName(*lookHost, "Throw"));
    EXPECT_EQ(log.Count("thrown by script 0"), 1);
    for (const sctest::LogRecord& entry : log.m_Entries)
        EXPECT_EQ(entry.type, kLogTypeException);
    sctest::DestroyHost(lookHost);

    sctest::TestHost* empty = sctest::NewHost(nullptr);
    // Without a script object there is no class to search, so both calls answer false instead of
    // failing.
    EXPECT_FALSE(CallMethodByName(*empty, "BaseOnly"));
    EXPECT_FALSE(FindInstanceMethod(*empty, "BaseOnly"));
    sctest::DestroyHost(empty);
}

TEST_F(ScriptCallsTest, IteratorResultsBecomeCoroutinesAndExceptionsAreLogged)
{
    Coroutine* coroutine = InvokeMethodOrCoroutine(*m_Host, Method("YieldNulls"), O(rt::BoxValue(1)));
    ASSERT_NE(coroutine, nullptr);
    EXPECT_STREQ(coroutine->GetMethodName(), "YieldNulls");
    // Null here means that the result was no iterator. It does not say whether the method ran.
    EXPECT_EQ(InvokeMethodOrCoroutine(*m_Host, Method("Plain"), O(rt::BoxValue(2))), nullptr);

    sctest::TestHost* lookHost = sctest::NewHost(O(rt::ObjectNew(Klass("LookBase"))));
    sctest::LogRecorder log;
    // A throwing method also gives null, so the log is what tells it from a plain result.
    EXPECT_EQ(InvokeMethodOrCoroutine(*lookHost, FindInstanceMethod(*lookHost, "Throw"), nullptr), nullptr);
    ASSERT_EQ(log.m_Entries.size(), 1u);
    EXPECT_NE(log.m_Entries[0].message.find("thrown by script 0"), std::string::npos);
    sctest::DestroyHost(lookHost);
}
