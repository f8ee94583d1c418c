// The internal-call registry and the per-call-site slots of the script side.
#include "TestClasses.h"

#include <gtest/gtest.h>

namespace
{
// The three bodies share one signature but add 1, 100 or 1000, so a result tells which one ran: an
// argument of 5 gives 6, 105 or 1005. Distinct code also keeps their addresses apart, which the
// lookup checks compare.
int32_t BodyExact(int32_t v)
{
    return v + 1;
}
int32_t BodyPrefix(int32_t v)
{
    return v + 100;
}
int32_t BodyLater(int32_t v)
{
    return v + 1000;
}
void GetPosition(rttest::Base* self, rttest::Vec3* out)
{
    *out = rttest::Vec3{static_cast<float>(rt::NullCheck(self)->baseValue), 0, 0};
}

// A script-side wrapper: value results come back through the address of a local.
rttest::Vec3 ScriptGetPosition(rttest::Base* self)
{
    // constinit makes the compiler reject a slot that would need run-time initialization. Being
    // static, the one slot serves every call of this wrapper.
    static constinit rt::InternalCall<void(rttest::Base*, rttest::Vec3*)> s_call{
        "Tests.Transform::INTERNAL_get_position(Tests.Vector3&)"};
    rttest::Vec3 v{};
    s_call(self, &v);
    return v;
}

rt::InternalCall<int32_t(int32_t)>& LaterSlot()
{
    static constinit rt::InternalCall<int32_t(int32_t)> s_call{"Tests.Missing::Later(System.Int32)"};
    return s_call;
}

// No test here registers this name, not even without its parameter list, so the call must fail
// each time.
int32_t CallNever(int32_t v)
{
    static constinit rt::InternalCall<int32_t(int32_t)> s_call{"Tests.Missing::Never(System.Int32)"};
    return s_call(v);
}

// Folds the exception's class and text into one string: the message for a MissingMethodException,
// otherwise a marker that matches no expected name. An exception that is not a ManagedException
// passes through to the test.
template <class F> std::string MissingMessage(F&& call)
{
    try
    {
        call();
    }
    catch (const rt::ManagedException& e)
    {
        if (!e.Is(rt::ClassFromName("System", "MissingMethodException")))
            return "wrong class";
        return e.Message();
    }
    return "no exception";
}
} // namespace

TEST(RuntimeInternalCalls, ExactNameThenTheNameBeforeTheParameterList)
{
    rt::RegisterInternalCall("Tests.A::Exact(System.Int32)", reinterpret_cast<const void*>(&BodyExact));
    rt::RegisterInternalCall("Tests.A::Exact", reinterpret_cast<const void*>(&BodyPrefix));
    rt::RegisterInternalCall("Tests.A::Short", reinterpret_cast<const void*>(&BodyPrefix));
    struct Case
    {
        const char* lookup;
        const void* expected;
    };
    // With no entry for Exact(System.Single), the lookup falls back to the text before the
    // parenthesis, Tests.A::Exact, and finds BodyPrefix. The fallback needs that whole name to
    // match: Tests.A::Sho and Tests.A::ShortX() find nothing although Tests.A::Short is
    // registered.
    const Case cases[] = {
        {"Tests.A::Exact(System.Int32)", reinterpret_cast<const void*>(&BodyExact)},
        {"Tests.A::Exact(System.Single)", reinterpret_cast<const void*>(&BodyPrefix)},
        {"Tests.A::Exact", reinterpret_cast<const void*>(&BodyPrefix)},
        {"Tests.A::Short(System.String,System.Single)", reinterpret_cast<const void*>(&BodyPrefix)},
        {"Tests.A::Short()", reinterpret_cast<const void*>(&BodyPrefix)},
        {"Tests.A::Sho", nullptr},
        {"Tests.A::ShortX()", nullptr},
        {"Tests.B::Exact(System.Int32)", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::LookupInternalCall(c.lookup), c.expected) << c.lookup;
    EXPECT_EQ(rt::LookupInternalCall(nullptr), nullptr);

    // A later registration replaces the earlier one.
    rt::RegisterInternalCall("Tests.A::Exact(System.Int32)", reinterpret_cast<const void*>(&BodyLater));
    EXPECT_EQ(rt::LookupInternalCall("Tests.A::Exact(System.Int32)"),
              reinterpret_cast<const void*>(&BodyLater));
}

TEST(RuntimeInternalCalls, SlotRaisesMissingMethodUntilRegisteredThenCallsTheBody)
{
    rttest::RegisterTestClasses();
    // Unresolved: MissingMethodException carrying the name, again on every call.
    EXPECT_EQ(MissingMessage([] { CallNever(1); }), "Tests.Missing::Never(System.Int32)");
    EXPECT_EQ(MissingMessage([] { CallNever(2); }), "Tests.Missing::Never(System.Int32)");
    if (!LaterSlot().IsResolved()) // resolved by an earlier repetition of this test
    {
        EXPECT_EQ(MissingMessage([] { LaterSlot()(1); }), "Tests.Missing::Later(System.Int32)");
        EXPECT_FALSE(LaterSlot().IsResolved());
    }
    // Registered without a parameter list while the slot's name has one, so the slot resolves
    // through the shorter name. 5 + 1000 gives 1005.
    rt::RegisterInternalCall("Tests.Missing::Later", reinterpret_cast<const void*>(&BodyLater));
    EXPECT_EQ(LaterSlot()(5), 1005);
    EXPECT_TRUE(LaterSlot().IsResolved());

    rt::RegisterInternalCall("Tests.Transform::INTERNAL_get_position(Tests.Vector3&)",
                             reinterpret_cast<const void*>(&GetPosition));
    rttest::Base* b = rt::New<rttest::Base>();
    b->baseValue = 9;
    // This call shows that the slot is resolved, so the exception expected for null next comes
    // from NullCheck in GetPosition and not from a missing method, which would also be a
    // ManagedException.
    EXPECT_EQ(ScriptGetPosition(b).x, 9.0f);
    // The native body raises for a null `this`; the script side does not test it.
    EXPECT_THROW(ScriptGetPosition(nullptr), rt::ManagedException);
    EXPECT_GE(rt::InternalCallCount(), 2);
}
