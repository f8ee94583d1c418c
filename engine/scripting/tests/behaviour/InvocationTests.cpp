/*
 * Checks how native code calls script methods: packing arguments, invoking, reporting a thrown
 * exception and looking methods up. The tests call the script class Calculator, mostly on
 * instances whose base value shows up in the results. A throw is followed on two separate paths,
 * the log that LogSink captures and the domain's unhandled-exception event that CountUnhandled
 * counts. The LogSink has to be created before the call whose log it is to see.
 */
#include <gtest/gtest.h>

#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"
#include "platform/runtime/Runtime.h"

using namespace bhtest;

namespace
{
ScriptingClassPtr CalculatorClass()
{
    return Scripting::ClassFromName("Tests", "Calculator");
}

ScriptingObjectPtr NewCalculator(int32_t base)
{
    // The instance is made by the runtime and filled through its native struct; the cast only
    // changes the type under which the same object is passed on.
    Calculator* c = rt::New<Calculator>();
    c->base = base;
    return reinterpret_cast<ScriptingObjectPtr>(c);
}

// A handler on the domain's unhandled-exception event that counts what reaches it.
int g_unhandled = 0;
// The count is shared by the whole file, so a test sets g_unhandled to 0 before it installs this
// hook.
void CountUnhandled(rt::Object*, void*)
{
    ++g_unhandled;
}
} // namespace

TEST(ScriptingArgumentsTest, ValueKindsPointIntoTheirOwnSlots)
{
    ScriptingArguments args;
    EXPECT_EQ(args.count, 0);
    args.AddBoolean(true);
    args.AddInt(-5);
    args.AddFloat(2.5f);
    args.AddInt64(int64_t(1) << 40);
    args.AddEnum(3);
    int marker = 0;
    args.AddIntPtr(&marker);
    args.AddString("text");
    ASSERT_EQ(args.count, 7);
    // The numbers follow the order of the Add calls above: boolean 0, int 1, float 2, 64-bit int
    // 8, enum 7, pointer 9, string 3. They are not consecutive, so a new kind cannot be checked by
    // its position.
    const int32_t expectedKinds[] = {0, 1, 2, 8, 7, 9, 3};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(args.kinds[i], expectedKinds[i]) << i;
    // Stops before index 6 on purpose: the string is a reference, and its argument is the string
    // object itself instead of the address of a slot.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(args.arguments[i], &args.values[i]) << i;
    EXPECT_EQ(*static_cast<int32_t*>(args.arguments[1]), -5);
    EXPECT_EQ(*static_cast<float*>(args.arguments[2]), 2.5f);
    // One more level of indirection than for the string: the argument is the address of the slot,
    // and the slot holds &marker.
    EXPECT_EQ(*static_cast<void**>(args.arguments[5]), &marker);
    EXPECT_EQ(Scripting::StringToEngineString(static_cast<ScriptingStringPtr>(args.arguments[6])), "text");

    // A copy keeps its by-value arguments in its own slots.
    ScriptingArguments copy = args;
    // Copying the pointers as they are would leave the copy aimed at the slots of `args`, which
    // may be gone by the time the copy is used. The string argument has no slot, so the same
    // pointer is right in both.
    EXPECT_EQ(copy.arguments[1], &copy.values[1]);
    EXPECT_EQ(copy.arguments[6], args.arguments[6]);
}

TEST(ScriptingArgumentsTest, AdjustToMethodDropsSurplusArguments)
{
    ScriptingMethodPair isPositive = Scripting::FindMethod(CalculatorClass(), "IsPositive");
    ASSERT_TRUE(isPositive);
    ScriptingArguments args;
    args.AddInt(1);
    args.AddInt(2);
    args.AddInt(3);
    // IsPositive takes one integer, so three arguments do not match; adjusting cuts the count from
    // 3 to 1 and the first argument stays.
    EXPECT_FALSE(args.MatchesMethod(isPositive.method));
    args.AdjustToMethod(isPositive.method);
    EXPECT_EQ(args.count, 1);
    EXPECT_TRUE(args.MatchesMethod(isPositive.method));
}

TEST(ScriptingInvocationTest, CallsWithEachArgumentKind)
{
    ScriptingObjectPtr calc = NewCalculator(10);
    {
        ScriptingInvocation add(calc, "Add");
        add.AddInt(1);
        add.AddInt(2);
        // The base of 10 plus 1 plus 2 gives 13, so the result proves that the instance and both
        // arguments arrived.
        EXPECT_EQ(add.InvokeReturningInt(), 13);
    }
    {
        ScriptingInvocation greet(calc, "Greet");
        greet.AddString("you");
        ScriptingObjectPtr exc = nullptr;
        ScriptingObjectPtr result = greet.Invoke(&exc);
        EXPECT_EQ(exc, nullptr);
        EXPECT_EQ(Scripting::StringToEngineString(reinterpret_cast<ScriptingStringPtr>(result)), "hello you");
    }
    {
        // The script method writes a native boolean through the address it is given.
        bool flag = false;
        ScriptingInvocation setFlag(calc, "SetFlag");
        // Passes the address, not the value, so `flag` has to outlive the call.
        setFlag.AddIntPtr(&flag);
        setFlag.InvokeIgnoringException();
        EXPECT_TRUE(flag);
    }
    {
        ScriptingInvocation wide(calc, "Wide");
        wide.AddInt64(int64_t(3) << 33);
        ScriptingObjectPtr exc = nullptr;
        ScriptingObjectPtr result = wide.Invoke(&exc);
        ASSERT_NE(result, nullptr);
        // 3 << 33 is 25769803776, too large for 32 bits, and Wide doubles it to 3 << 34; a cut to
        // 32 bits on the way in or out would show. The value comes back boxed, hence the Unbox.
        EXPECT_EQ(*static_cast<int64_t*>(Scripting::Unbox(result)), int64_t(3) << 34);
    }
    {
        // Static method by assembly, namespace, class and method name.
        ScriptingInvocationNoArgs seven("Assembly-Behaviour.dll", "Tests", "Calculator", "Seven");
        EXPECT_EQ(seven.InvokeReturningInt(), 7);
        ScriptingInvocationNoArgs missing("Assembly-Behaviour.dll", "Tests", "NoSuchClass", "Seven");
        // An unknown class leaves an invocation without a method, which HasMethod reveals before a
        // call is tried.
        EXPECT_FALSE(missing.HasMethod());
    }
}

TEST(ScriptingInvocationTest, CheckArgumentsGuardsInvokeIfArgumentsMatch)
{
    ScriptingObjectPtr calc = NewCalculator(0);
    ScriptingInvocation isPositive(calc, "IsPositive");
    // No argument has been added yet while the method wants one, so the check fails and the
    // guarded call answers null. After AddInt the same invocation object passes, which shows that
    // the check looks at the current arguments each time.
    EXPECT_FALSE(isPositive.CheckArguments());
    EXPECT_EQ(isPositive.InvokeIfArgumentsMatch(), nullptr);
    isPositive.AddInt(4);
    EXPECT_TRUE(isPositive.CheckArguments());
    EXPECT_TRUE(isPositive.InvokeReturningBool());
    ScriptingInvocationNoArgs noArgs(calc, "Boom");
    EXPECT_TRUE(noArgs.CheckArguments());
}

TEST(ScriptingInvocationTest, ThrowingMethodIsLoggedOnceAndAnswersNull)
{
    LogSink sink;
    g_unhandled = 0;
    // The hook belongs to the runtime domain that the tests share, so it is removed again at the
    // end of this test.
    rt::AddUnhandledExceptionHook(&CountUnhandled, nullptr);

    ScriptingObjectPtr calc = NewCalculator(42);
    ScriptingInvocationNoArgs boom(calc, "Boom");
    boom.contextInstanceID = 1234;
    ScriptingObjectPtr exc = nullptr;
    // The return value is null, and the exception is available twice: in the caller's slot and in
    // the invocation's own field.
    EXPECT_EQ(boom.Invoke(&exc), nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(boom.exception, exc);
    ASSERT_EQ(sink.m_Exceptions.size(), 1u);
    const LogSink::Entry& e = sink.m_Exceptions[0];
    EXPECT_NE(e.message.find("boom 42"), std::string::npos) << e.message;
    EXPECT_EQ(e.mode, 0x20104u);
    EXPECT_EQ(e.line, -1);
    EXPECT_EQ(e.instanceID, 1234);
    EXPECT_NE(e.stackTrace.find("Boom"), std::string::npos) << e.stackTrace;
    // The same exception also reaches the general log callback, once, so both lists of the sink
    // hold a single record of it.
    EXPECT_EQ(sink.Count("boom 42"), 1);
    // Caught by the invocation: the domain's unhandled-exception event does not run, so the frame
    // goes on.
    EXPECT_EQ(g_unhandled, 0);

    // A later call overwrites the exception field; a clean call clears the caller's slot.
    ScriptingInvocationNoArgs seven(CalculatorClass(), "Seven");
    EXPECT_EQ(seven.InvokeReturningInt(), 7);

    // Escaping every invocation: the event runs.
    Scripting::RaiseUnhandledExceptionEvent(exc);
    // Raising the event by hand also shows that the hook works, so the 0 checked earlier means
    // that the event stayed silent and not that the hook was missing.
    EXPECT_EQ(g_unhandled, 1);
    rt::RemoveUnhandledExceptionHook(&CountUnhandled, nullptr);
}

TEST(ScriptingInvocationTest, LoggingOffAndNoContext)
{
    LogSink sink;
    ScriptingObjectPtr calc = NewCalculator(1);
    {
        ScriptingInvocationNoArgs quiet(calc, "Boom");
        // Turns off only the report; the exception still comes back through the slot, and the
        // caller can log it later.
        quiet.logException = false;
        ScriptingObjectPtr exc = nullptr;
        EXPECT_EQ(quiet.Invoke(&exc), nullptr);
        EXPECT_NE(exc, nullptr);
        EXPECT_TRUE(sink.m_Exceptions.empty());
        EXPECT_EQ(sink.Count("boom"), 0);
        // The caller reports it itself with a prefix.
        Scripting::LogInvocationException(exc, 77, "While testing: ");
        ASSERT_EQ(sink.m_Exceptions.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the message begins with the prefix.
        EXPECT_EQ(sink.m_Exceptions[0].message.rfind("While testing: ", 0), 0u);
        EXPECT_EQ(sink.m_Exceptions[0].instanceID, 77);
    }
    {
        ScriptingInvocationNoArgs boom(calc, "Boom");
        boom.InvokeIgnoringException();
        ASSERT_EQ(sink.m_Exceptions.size(), 2u);
        // No context was set on this invocation, so the logged instance ID is 0.
        EXPECT_EQ(sink.m_Exceptions[1].instanceID, 0);
        EXPECT_EQ(sink.m_Exceptions[1].mode, 0x20104u);
    }
    {
        // False both for a false answer and for a throw.
        ScriptingInvocation negative(calc, "IsPositive");
        negative.AddInt(-1);
        EXPECT_FALSE(negative.InvokeReturningBool());
        ScriptingInvocationNoArgs throws(calc, "BoomBool");
        EXPECT_FALSE(throws.InvokeReturningBool());
    }
}

TEST(ScriptingMethodLookupTest, SearchesAndStops)
{
    ScriptingClassPtr child = Scripting::ClassFromName("Tests", "CalculatorChild");
    ScriptingClassPtr calc = CalculatorClass();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(Scripting::FindMethod(child, "Add"));
    // A null class gives an empty result, so a failed class lookup can be passed straight on.
    EXPECT_FALSE(Scripting::FindMethod(nullptr, "Add"));
    EXPECT_FALSE(Scripting::FindMethod(child, "Nothing"));
    EXPECT_TRUE(Scripting::FindMethodWithFlags(child, "Add", 0));
    // Add is declared in Calculator, the parent; without the climb to parents the child has no
    // such method.
    EXPECT_FALSE(Scripting::FindMethodWithFlags(child, "Add", Scripting::kMethodLookupNoParents));
    EXPECT_TRUE(Scripting::FindMethodWithFlags(calc, "Seven", Scripting::kMethodLookupNoParameters));
    EXPECT_FALSE(Scripting::FindMethodWithFlags(calc, "Add", Scripting::kMethodLookupNoParameters));
    // The ancestor itself is not searched.
    EXPECT_FALSE(Scripting::FindMethodBelow("Add", child, calc));
    EXPECT_TRUE(Scripting::FindMethodBelow("Add", child, nullptr));
    EXPECT_EQ(Scripting::SkipMarkedClasses(child, calc), child);
}
