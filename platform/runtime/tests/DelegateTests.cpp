// Delegates: the combine and remove table, equality, invocation order, events and creation
// from reflection.
#include "TestClasses.h"

#include <gtest/gtest.h>

using namespace rttest;

namespace
{
Listener* MakeListener(char letter)
{
    Listener* l = rt::New<Listener>();
    l->letter = static_cast<char16_t>(letter);
    return l;
}

struct Fixture
{
    Listener* a;
    Listener* b;
    Listener* c;
    Listener* d;
    IntHandler* Of(char which)
    {
        Listener* l = which == 'a' ? a : which == 'b' ? b : which == 'c' ? c : d;
        return rt::NewDelegate<IntHandler, &Listener::OnEvent>(l);
    }
    // A chain from letters: "ab" is a combined with b.
    IntHandler* Chain(const std::string& letters)
    {
        IntHandler* h = nullptr;
        for (char ch : letters)
            h = rt::Combine(h, Of(ch));
        return h;
    }
};

std::string Trace(IntHandler* h)
{
    std::string log;
    Listener::s_log = &log;
    if (h)
        h->Invoke(1);
    else
        log = "null";
    Listener::s_log = nullptr;
    return log;
}
} // namespace

TEST(RuntimeDelegates, CombineAndRemoveTable)
{
    RegisterTestClasses();
    Fixture f{MakeListener('a'), MakeListener('b'), MakeListener('c'), MakeListener('d')};
    struct Case
    {
        const char* source;
        const char* op; // "+" combine, "-" remove
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"", "+", "a", "a1"},        {"a", "+", "", "a1"},
        {"a", "+", "b", "a1b1"},     {"ab", "+", "cd", "a1b1c1d1"},
        {"ab", "-", "b", "a1"},      {"aba", "-", "a", "a1b1"}, // the most recent equal entry goes
        {"abab", "-", "ab", "a1b1"},                            // a run is removed as a whole, the last one
        {"abcd", "-", "bc", "a1d1"}, {"abcd", "-", "ca", "a1b1c1d1"}, // not a contiguous run: unchanged
        {"ab", "-", "c", "a1b1"},    {"a", "-", "a", "null"},         // removing the last gives null
        {"", "-", "a", "null"},      {"ab", "-", "", "a1b1"},
        {"aa", "-", "a", "a1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.source) + c.op + c.value);
        IntHandler* source = f.Chain(c.source);
        IntHandler* value = f.Chain(c.value);
        IntHandler* result = c.op[0] == '+' ? rt::Combine(source, value) : rt::Remove(source, value);
        EXPECT_EQ(Trace(result), c.expected);
        EXPECT_EQ(Trace(source), Trace(f.Chain(c.source))); // the source chain is unchanged
    }
    // Removing something absent answers the very same chain.
    IntHandler* ab = f.Chain("ab");
    EXPECT_EQ(rt::Remove(ab, f.Of('c')), ab);
}

TEST(RuntimeDelegates, EqualityOnTargetAndMethod)
{
    RegisterTestClasses();
    Listener* a = MakeListener('a');
    Listener* b = MakeListener('b');
    auto* x = rt::NewDelegate<IntHandler, &Listener::OnEvent>(a);
    auto* y = rt::NewDelegate<IntHandler, &Listener::OnEvent>(a);
    auto* z = rt::NewDelegate<IntHandler, &Listener::OnEvent>(b);
    auto* w = rt::NewDelegate<IntHandler, &Listener::OnEventThrow>(a);
    EXPECT_NE(x, y);
    EXPECT_TRUE(rt::DelegateEquals(x, y));
    EXPECT_TRUE(rt::ObjectEquals(x, y));
    EXPECT_EQ(rt::ObjectGetHashCode(x), rt::ObjectGetHashCode(y));
    EXPECT_FALSE(rt::DelegateEquals(x, z));
    EXPECT_FALSE(rt::DelegateEquals(x, w));
    EXPECT_TRUE(rt::DelegateEquals(rt::Combine(x, z), rt::Combine(y, z)));
    EXPECT_FALSE(rt::DelegateEquals(rt::Combine(x, z), rt::Combine(z, x)));
    // Another delegate type with the same signature is never equal.
    auto* other = rt::NewDelegate<OtherHandler, &Listener::OnEvent>(a);
    EXPECT_FALSE(rt::DelegateEquals(x, other));
    EXPECT_EQ(rt::DelegateGetInvocationCount(rt::Combine(x, z)), 2);
    EXPECT_EQ(rt::DelegateGetInvocationEntry(x, 0), x);
    EXPECT_EQ(rt::DelegateGetMethod(x), rt::MethodOf<&Listener::OnEvent>());
}

TEST(RuntimeDelegates, TypesMustMatch)
{
    RegisterTestClasses();
    Listener* a = MakeListener('a');
    auto* x = rt::NewDelegate<IntHandler, &Listener::OnEvent>(a);
    auto* other = rt::NewDelegate<OtherHandler, &Listener::OnEvent>(a);
    EXPECT_THROW(rt::DelegateCombine(x, other), rt::ManagedException);
    // A chain of another delegate type cast to this one is an invalid cast.
    try
    {
        rt::Cast<IntHandler>(other);
        ADD_FAILURE();
    }
    catch (const rt::ManagedException& e)
    {
        EXPECT_TRUE(e.Is(rt::ClassOf<rt::InvalidCastException>()));
    }
    EXPECT_THROW((rt::NewDelegate<IntHandler, &Listener::OnEvent>(nullptr)), rt::ManagedException);
}

TEST(RuntimeDelegates, InvocationOrderSnapshotsAndExceptions)
{
    RegisterTestClasses();
    Fixture f{MakeListener('a'), MakeListener('b'), MakeListener('c'), MakeListener('d')};
    IntHandler* chain = rt::Combine(f.Chain("ab"), rt::NewDelegate<IntHandler, &Listener::OnStatic>());
    std::string log;
    Listener::s_log = &log;
    chain->Invoke(7);
    EXPECT_EQ(log, "a7b7S7");

    // Events: the field changes, a running invocation keeps its chain.
    Listener::s_event = nullptr;
    rt::EventAdd(Listener::s_event, f.Of('a'));
    rt::EventAdd(Listener::s_event, f.Of('b'));
    IntHandler* snapshot = Listener::s_event;
    rt::EventRemove(Listener::s_event, f.Of('a'));
    log.clear();
    snapshot->Invoke(2);
    Listener::s_event->Invoke(3);
    EXPECT_EQ(log, "a2b2b3");
    rt::EventRemove(Listener::s_event, f.Of('b'));
    EXPECT_EQ(Listener::s_event, nullptr);

    // An exception stops the later entries.
    IntHandler* failing = rt::Combine(
        rt::Combine(f.Of('a'), rt::NewDelegate<IntHandler, &Listener::OnEventThrow>(f.b)), f.Of('c'));
    log.clear();
    EXPECT_THROW(failing->Invoke(4), rt::ManagedException);
    EXPECT_EQ(log, "a4");
    Listener::s_log = nullptr;

    // Invoking through reflection, as the engine does.
    rt::Method* invoke = rt::DelegateGetInvokeMethod(rt::ClassOf<IntHandler>());
    ASSERT_NE(invoke, nullptr);
    log.clear();
    Listener::s_log = &log;
    int32_t arg = 5;
    void* args[] = {&arg};
    rt::Object* exc = nullptr;
    rt::RuntimeInvoke(invoke, chain, args, &exc);
    EXPECT_EQ(exc, nullptr);
    EXPECT_EQ(log, "a5b5S5");
    Listener::s_log = nullptr;
}

TEST(RuntimeDelegates, CreatedFromMethodRecords)
{
    RegisterTestClasses();
    Listener* a = MakeListener('a');
    rt::Method* onEvent = rt::ClassGetMethodFromName(rt::ClassOf<Listener>(), "OnEvent", 1);
    rt::Method* onStatic = rt::ClassGetMethodFromName(rt::ClassOf<Listener>(), "OnStatic", 1);
    auto* d = static_cast<IntHandler*>(rt::DelegateCreate(rt::ClassOf<IntHandler>(), a, onEvent));
    EXPECT_TRUE(rt::DelegateEquals(d, rt::NewDelegate<IntHandler, &Listener::OnEvent>(a)));
    auto* s = static_cast<IntHandler*>(rt::DelegateCreate(rt::ClassOf<IntHandler>(), nullptr, onStatic));
    EXPECT_EQ(Trace(rt::Combine(d, s)), "a1S1");
    EXPECT_THROW(rt::DelegateCreate(rt::ClassOf<IntHandler>(), nullptr, onEvent), rt::ManagedException);
    rt::Method* echo = rt::ClassGetMethodFromName(rt::ClassOf<Listener>(), "Echo", 1);
    EXPECT_THROW(rt::DelegateCreate(rt::ClassOf<IntHandler>(), a, echo),
                 rt::ManagedException); // wrong signature
    auto* f = static_cast<StringFunc*>(rt::DelegateCreate(rt::ClassOf<StringFunc>(), a, echo));
    rt::String* text = rt::StringNew("back");
    EXPECT_EQ(f->Invoke(text), text);

    // A virtual method binds the target's override.
    rt::Method* getBody =
        rt::ClassGetMethodFromName(rt::ClassOf<Base>(), "GetBody", 0, rt::MethodLookup::NoParents);
    struct IntFunc : rt::TypedDelegate<int32_t()>
    {
    };
    if (!rt::ClassFromNameInImage(TestImage(), "Game", "IntFunc"))
        rt::RegisterDelegate<IntFunc>(TestImage(), "Game", "IntFunc");
    auto* g = static_cast<IntFunc*>(rt::DelegateCreate(rt::ClassOf<IntFunc>(), rt::New<Derived>(), getBody));
    EXPECT_EQ(g->Invoke(), 2);
    auto* h = rt::NewDelegate<IntFunc, &Base::GetBody>(rt::New<Sealed>());
    EXPECT_EQ(h->Invoke(), 2);
}
