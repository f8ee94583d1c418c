// Invocation through each method's own typed invoker: methods that share a signature, overloads,
// static and instance methods, value results of every size, and methods that throw.
#include "TestClasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

using namespace rttest;

namespace
{
// Larger than any buffer a result could be staged in on the stack.
struct Big
{
    Vec3 a, b, c, d, e, f;
};

// The methods differ in result type, in arithmetic and in whether they touch total, so a call
// routed to the wrong body shows in the result or in total.
struct Calls : rt::Object
{
    int32_t total;

    // Two methods with one signature, an overload of the first, a static twin of the first.
    int32_t Add(int32_t v) { return total += v; }
    int32_t Sub(int32_t v) { return total -= v; }
    // Registered under the name Add. The tenfold weight sets it apart from the one-parameter Add:
    // starting from total 1, arguments 3 and 3 give 1 + 33 = 34, where Add(3) would give 4.
    int32_t Add2(int32_t a, int32_t b) { return total += a * 10 + b; }
    static int32_t AddStatic(int32_t v) { return v * 100; }

    bool Odd(int32_t v) { return (v & 1) != 0; }
    // The cast must come before the shift, as shifting a 32-bit value by 40 is undefined. 3 << 40
    // is 3298534883328, whose low 32 bits are all zero, so a result cut to 32 bits would read 0.
    int64_t Wide(int32_t v) { return int64_t(v) << 40; }
    double Half(int32_t v) { return v / 2.0; }
    Mode Pick(int32_t v) { return static_cast<Mode>(v); }
    Vec3 Triple(int32_t v) { return Vec3{float(v), float(v + 1), float(v + 2)}; }
    Big Fill(int32_t v)
    {
        const float x = float(v);
        // Only the first and the last float depend on v, so a result copied short shows in
        // Describe(): v = 9 gives a.x = 9 and f.z = 20, printed as Big 9..20.
        return Big{{x, 0, 0}, {}, {}, {}, {}, {0, 0, x + 11}};
    }
    rt::String* Name(int32_t v) { return rt::StringNew(std::to_string(v).c_str()); }

    int32_t Fail(int32_t v) { rt::RaiseArgumentOutOfRangeException("v", "bad %d", v); }
    Vec3 FailVec(int32_t v)
    {
        total = v; // the body ran before it threw
        rt::RaiseInvalidOperationException("no vector");
    }
    // Throws a plain C++ exception, not a managed one; the invoker has to turn it into a
    // System.Exception that keeps the text.
    static Big FailBig(int32_t) { throw std::runtime_error("native big failure"); }
};

// The static's initializer runs once, however many tests ask, so Big and Calls are registered a
// single time. ClassOf<Calls>() is read only after ImageSetupAll.
rt::Class* CallsClass()
{
    static rt::Class* klass = []
    {
        rt::ClassBuilder<Big>(TestImage(), "Game", "InvokerBig")
            .TORVO_RT_FIELD(Big, a)
            .TORVO_RT_FIELD(Big, b)
            .TORVO_RT_FIELD(Big, c)
            .TORVO_RT_FIELD(Big, d)
            .TORVO_RT_FIELD(Big, e)
            .TORVO_RT_FIELD(Big, f);
        // Add2 takes the name Add here, which leaves two methods with that name; a lookup has to
        // give the parameter count to tell them apart.
        rt::ClassBuilder<Calls>(TestImage(), "Game", "InvokerCalls")
            .TORVO_RT_FIELD(Calls, total)
            .TORVO_RT_METHOD(Calls, Add)
            .TORVO_RT_METHOD(Calls, Sub)
            .method<&Calls::Add2>("Add")
            .TORVO_RT_METHOD(Calls, AddStatic)
            .TORVO_RT_METHOD(Calls, Odd)
            .TORVO_RT_METHOD(Calls, Wide)
            .TORVO_RT_METHOD(Calls, Half)
            .TORVO_RT_METHOD(Calls, Pick)
            .TORVO_RT_METHOD(Calls, Triple)
            .TORVO_RT_METHOD(Calls, Fill)
            .TORVO_RT_METHOD(Calls, Name)
            .TORVO_RT_METHOD(Calls, Fail)
            .TORVO_RT_METHOD(Calls, FailVec)
            .TORVO_RT_METHOD(Calls, FailBig);
        rt::ImageSetupAll(TestImage());
        return rt::ClassOf<Calls>();
    }();
    return klass;
}

// Puts the type before the value, so a result boxed as the wrong class fails the comparison even
// when the number is right. The class must match exactly, and one not listed here answers with its
// full name.
std::string Describe(rt::Object* result)
{
    if (!result)
        return "null";
    rt::Class* k = rt::ObjectGetClass(result);
    if (k == rt::ClassOf<int32_t>())
        return "int " + std::to_string(rt::UnboxValue<int32_t>(result));
    if (k == rt::ClassOf<bool>())
        return rt::UnboxValue<bool>(result) ? "bool true" : "bool false";
    if (k == rt::ClassOf<int64_t>())
        return "long " + std::to_string(rt::UnboxValue<int64_t>(result));
    if (k == rt::ClassOf<double>())
        return "double " + std::to_string(rt::UnboxValue<double>(result));
    if (k == rt::ClassOf<Mode>())
        return "Mode " + std::to_string(static_cast<int32_t>(rt::UnboxValue<Mode>(result)));
    if (k == rt::ClassOf<Vec3>())
    {
        const Vec3 v = rt::UnboxValue<Vec3>(result);
        return "Vec3 " + std::to_string(int(v.x)) + "," + std::to_string(int(v.y)) + "," +
               std::to_string(int(v.z));
    }
    if (k == rt::ClassOf<Big>())
    {
        const Big b = rt::UnboxValue<Big>(result);
        return "Big " + std::to_string(int(b.a.x)) + ".." + std::to_string(int(b.f.z));
    }
    if (k == rt::ClassOf<rt::String>())
        return "string " + rt::StringToUtf8(static_cast<rt::String*>(result));
    return rt::ClassGetFullName(k);
}

// Null gives the empty string, the same value the cases use for no exception, so one comparison
// covers both outcomes.
std::string DescribeException(rt::Object* e)
{
    if (!e)
        return "";
    return rt::ClassGetFullName(rt::ObjectGetClass(e)) + ": " + rt::ExceptionGetMessageUtf8(e);
}
} // namespace

TEST(RuntimeInvoker, EachMethodCallsItsOwnBodyAndAnswersItsOwnResult)
{
    rt::Class* klass = CallsClass();
    struct Case
    {
        const char* name;
        int paramCount;
        bool instance;
        int32_t argument;
        const char* result;    // Describe() of the answer
        int32_t totalAfter;    // the object's total after the call (it starts at 1)
        const char* exception; // empty: none
    };
    const Case cases[] = {
        {"Add", 1, true, 5, "int 6", 6, ""},
        {"Sub", 1, true, 5, "int -4", -4, ""}, // same signature as Add, its own body
        {"Add", 2, true, 3, "int 34", 34, ""}, // the overload with two parameters (3, 3)
        {"AddStatic", 1, false, 5, "int 500", 1, ""},
        {"Odd", 1, true, 3, "bool true", 1, ""},
        {"Odd", 1, true, 4, "bool false", 1, ""},
        {"Wide", 1, true, 3, "long 3298534883328", 1, ""},
        {"Half", 1, true, 3, "double 1.500000", 1, ""},
        {"Pick", 1, true, 7, "Mode 7", 1, ""},
        {"Triple", 1, true, 4, "Vec3 4,5,6", 1, ""},
        {"Fill", 1, true, 9, "Big 9..20", 1, ""},
        {"Name", 1, true, 12, "string 12", 1, ""},
        {"Fail", 1, true, 2, "null", 1, "System.ArgumentOutOfRangeException: bad 2\nParameter name: v"},
        {"FailVec", 1, true, 8, "null", 8, "System.InvalidOperationException: no vector"},
        {"FailBig", 1, false, 1, "null", 1, "System.Exception: native big failure"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + "/" + std::to_string(c.paramCount) + " with " +
                     std::to_string(c.argument));
        rt::Method* m = rt::ClassGetMethodFromName(klass, c.name, c.paramCount);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ((rt::MethodGetFlags(m) & rt::MethodAttr::Static) != 0, !c.instance);
        Calls* target = rt::New<Calls>();
        target->total = 1;
        int32_t arg = c.argument;
        // Arguments are passed as pointers to their values. Both entries point at the same
        // variable, so the two-parameter Add receives 3 and 3; the other methods have a single
        // parameter and need only the first entry.
        void* args[] = {&arg, &arg};
        const int depth = rt::ScriptFrameDepth();
        rt::Object* exc = nullptr;
        // Static methods get a null target. Their cases still check target->total, which must stay
        // 1.
        rt::Object* result = rt::RuntimeInvoke(m, c.instance ? target : nullptr, args, &exc);
        EXPECT_EQ(Describe(result), c.result);
        EXPECT_EQ(target->total, c.totalAfter);
        EXPECT_EQ(DescribeException(exc), c.exception);
        EXPECT_EQ(rt::ScriptFrameDepth(), depth); // the invoke frame is gone, thrown or not
        // Without a slot the same exception reaches the caller.
        if (*c.exception)
        {
            // The body runs a second time here, after the checks on total. FailBig's
            // std::runtime_error must also arrive as a ManagedException.
            EXPECT_THROW(rt::RuntimeInvoke(m, c.instance ? target : nullptr, args, nullptr),
                         rt::ManagedException);
        }
    }
}

// Every call answers a box of its own: writing into one result leaves the next call's alone.
TEST(RuntimeInvoker, ValueResultsAreFreshBoxes)
{
    rt::Class* klass = CallsClass();
    Calls* target = rt::New<Calls>();
    for (const char* name : {"Triple", "Odd", "Fill"})
    {
        SCOPED_TRACE(name);
        rt::Method* m = rt::ClassGetMethodFromName(klass, name, 1);
        ASSERT_NE(m, nullptr);
        int32_t arg = 3;
        void* args[] = {&arg};
        rt::Object* first = rt::RuntimeInvoke(m, target, args, nullptr);
        // Taken as text before the box is overwritten. None of the three methods reads or changes
        // total, so the same argument must describe the same way again.
        const std::string expected = Describe(first);
        // The size comes from the result's own class, so the fill covers the value's bytes and
        // does not run past the box.
        const size_t size = static_cast<size_t>(rt::ClassGetValueSize(rt::ObjectGetClass(first), nullptr));
        std::memset(rt::Unbox(first), 0x5A, size);
        rt::Object* second = rt::RuntimeInvoke(m, target, args, nullptr);
        EXPECT_NE(first, second);
        EXPECT_EQ(Describe(second), expected);
    }
}
