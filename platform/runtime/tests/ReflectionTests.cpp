// Method lookup, virtual and interface dispatch, invocation with and without conversion,
// constructors and static constructors.
#include "TestClasses.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/MethodAttributes.h"
#include "platform/runtime/RegistrationList.h"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace rttest;

namespace
{
// Looks only in the test image and, unlike a checked lookup, returns null without a failure. Tests
// below use that to ask whether a class is registered yet.
rt::Class* K(const char* name)
{
    RegisterTestClasses();
    return rt::ClassFromNameInImage(TestImage(), "Game", name);
}

// Accepts null, so it can be used in a failure text or a comparison without first checking that
// there was an exception.
std::string ExcMessage(rt::Object* e)
{
    return e ? rt::ExceptionGetMessageUtf8(e) : std::string("<none>");
}
// Gives the name with its namespace, so an expected text must be written like "System.Exception".
std::string ExcClass(rt::Object* e)
{
    return e ? rt::ClassGetFullName(rt::ObjectGetClass(e)) : std::string("<none>");
}

// Invokes with argument conversion; `expected` is the result's text, or "!" + the exception class.
void ExpectConvertedCall(rt::Method* method, void* target, const std::vector<rt::Object*>& arguments,
                         const std::string& expected)
{
    // The call wants an array of void pointers, so the object pointers are copied into one. The
    // objects themselves are shared with the caller.
    std::vector<void*> args(arguments.begin(), arguments.end());
    rt::Object* exc = nullptr;
    // The final true turns conversion on. Each entry must then be an object or null, not the
    // address of a raw value as in RuntimeInvoke.
    rt::Object* r =
        rt::RuntimeInvokeWithArguments(method, target, args.data(), static_cast<int>(args.size()), &exc, true);
    if (expected[0] == '!')
        EXPECT_EQ(ExcClass(exc), expected.substr(1)) << ExcMessage(exc);
    else
    {
        EXPECT_EQ(exc, nullptr) << ExcMessage(exc);
        // Results are compared as text, which lets one table hold integers, floats and booleans. A
        // null result reads "null".
        EXPECT_EQ(r ? rt::StringToUtf8(rt::ObjectToString(r)) : "null", expected);
    }
}

// Throws a plain C++ exception, not a managed one. The test registers it only if K doesn't find
// it, so a repeated run in the same process doesn't register the class twice.
struct Thrower : rt::Object
{
    static void Std() { throw std::runtime_error("native failure"); }
};
} // namespace

// Each row is one lookup on Derived: the name, a parameter count where -1 accepts any, the flags,
// and then the class that must own the method found, or null.
TEST(RuntimeReflection, MethodLookupByEachFlag)
{
    rt::Class* derived = K("Derived");
    rt::Class* base = K("Base");
    struct Case
    {
        const char* name;
        int paramCount;
        int flags;
        rt::Class* owner; // null: not found
        int params;
        bool isStatic;
    };
    using L = int;
    const L I = rt::MethodLookup::Instance, S = rt::MethodLookup::Static, N = rt::MethodLookup::NoParameters,
            P = rt::MethodLookup::NoParents;
    // The order of declaration decides between overloads. "Mixed" without flags gives the static
    // one with a parameter, since it comes before the instance one; with Static and NoParameters
    // together nothing fits, as the static one has a parameter. "Twice" shows that static methods
    // are found in a parent too, until NoParents stops the search.
    const Case cases[] = {
        {"Run", -1, 0, derived, 1, false}, // the generic definition declared first is skipped
        {"Run", 0, 0, derived, 0, false},  // count 0 skips the overload with a parameter
        {"Run", 1, 0, derived, 1, false},
        {"Run", -1, N, derived, 0, false},
        {"Run", 2, 0, nullptr, 0, false},
        {"run", -1, 0, nullptr, 0, false}, // names are case-sensitive
        {"Only", -1, 0, base, 0, false},   // found in the parent
        {"Only", -1, P, nullptr, 0, false},
        {"Stat", -1, I, nullptr, 0, false},
        {"Stat", -1, S, derived, 0, true},
        {"Mixed", -1, 0, derived, 1, true},
        {"Mixed", -1, I, derived, 0, false},
        {"Mixed", -1, S, derived, 1, true},
        {"Mixed", -1, S | N, nullptr, 0, false},
        {"Mixed", -1, I | N, derived, 0, false},
        {"Twice", -1, S, base, 1, true},
        {"Twice", -1, S | P, nullptr, 0, false},
        {"Missing", -1, 0, nullptr, 0, false},
    };
    for (const Case& c : cases)
    {
        // Names the row in any failure inside the loop, as the checks themselves don't show which
        // lookup failed.
        SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(c.paramCount) + " flags " +
                     std::to_string(c.flags));
        rt::Method* m = rt::ClassGetMethodFromName(derived, c.name, c.paramCount, c.flags);
        if (!c.owner)
        {
            EXPECT_EQ(m, nullptr);
            // Nothing was found, as expected, so there is no method to ask about.
            continue;
        }
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(rt::MethodGetClass(m), c.owner);
        EXPECT_EQ(rt::MethodGetParameterCount(m), c.params);
        EXPECT_EQ(rt::MethodIsInstance(m), !c.isStatic);
        EXPECT_STREQ(rt::MethodGetName(m), c.name);
    }
}

// An override's own attributes come first; with inherit, those of the method it overrides follow.
TEST(RuntimeReflection, MethodAttributesWithAndWithoutTheOverriddenOnes)
{
    rt::Method* derived = rt::ClassGetMethodFromName(K("Derived"), "GetBody", 0);
    ASSERT_NE(derived, nullptr);
    // Makes sure the lookup gave the override. With Base's own method there would be nothing to
    // inherit, and the counts below would mean something else.
    ASSERT_EQ(rt::MethodGetClass(derived), K("Derived"));
    std::vector<rt::Object*> own, inherited, menus;
    // A null class asks for attributes of every class.
    rt::MethodGetAttributes(derived, nullptr, own, false);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(rt::ObjectGetClass(own[0]), K("SerializeField"));
    rt::MethodGetAttributes(derived, nullptr, inherited, true);
    ASSERT_EQ(inherited.size(), 2u);
    EXPECT_EQ(rt::ObjectGetClass(inherited[0]), K("SerializeField"));
    EXPECT_EQ(rt::ObjectGetClass(inherited[1]), K("MenuAttribute"));
    // The filter applies to the inherited ones as well: the one MenuAttribute comes from Base's
    // GetBody.
    rt::MethodGetAttributes(derived, K("MenuAttribute"), menus, true);
    EXPECT_EQ(menus.size(), 1u);
    // A method that overrides nothing has only its own.
    std::vector<rt::Object*> base;
    rt::MethodGetAttributes(rt::ClassGetMethodFromName(K("Base"), "GetBody", 0), nullptr, base, true);
    EXPECT_EQ(base.size(), 1u);
    std::vector<rt::Object*> none;
    // A null method leaves the list empty and raises nothing.
    rt::MethodGetAttributes(nullptr, nullptr, none, true);
    EXPECT_TRUE(none.empty());
}

// Given a name at namespace scope because it serves as a template argument of ObsoleteWith, where
// C++ doesn't accept a string literal.
constexpr const char* kOldBodyText = "Use NewBody instead";

// The create function an obsolete member's attribute is registered with makes the attribute with its
// text and error flag; a plain one has neither; reflection finds the stored fields by name.
TEST(RuntimeReflection, ObsoleteAttributesCarryTheirTextAndErrorFlag)
{
    RegisterTestClasses();
    // The descriptor holds a function that makes the attribute, not the attribute itself. Text and
    // error flag are fixed as template arguments, so the function needs no parameters.
    const rt::detail::AttributeDesc warning =
        rt::Attr<rt::ObsoleteAttribute>(&rt::ObsoleteWith<kOldBodyText>);
    const rt::detail::AttributeDesc error =
        rt::Attr<rt::ObsoleteAttribute>(&rt::ObsoleteWith<kOldBodyText, true>);
    ASSERT_NE(warning.create, nullptr);
    // The object exists only from this call on. The cast is confirmed by the class check on w
    // below.
    auto* w = static_cast<rt::ObsoleteAttribute*>(warning.create());
    auto* e = static_cast<rt::ObsoleteAttribute*>(error.create());
    rt::Class* k = rt::ClassOf<rt::ObsoleteAttribute>();
    ASSERT_EQ(rt::ObjectGetClass(w), k);
    EXPECT_EQ(rt::StringToUtf8(w->get_Message()), kOldBodyText);
    EXPECT_FALSE(w->get_IsError());
    EXPECT_EQ(rt::StringToUtf8(e->get_Message()), kOldBodyText);
    EXPECT_TRUE(e->get_IsError());
    // Without arguments the message is null, not an empty string, so a reader must check for it.
    auto* plain = rt::NewObject<rt::ObsoleteAttribute>();
    EXPECT_EQ(plain->get_Message(), nullptr);
    EXPECT_FALSE(plain->get_IsError());
    auto* constructed = rt::NewObject<rt::ObsoleteAttribute>(rt::StringNew("Gone"), true);
    EXPECT_EQ(rt::StringToUtf8(constructed->get_Message()), "Gone");
    EXPECT_TRUE(constructed->get_IsError());
    // Code that reads the attribute through reflection depends on these exact names, so renaming a
    // field or getter would break it without a compile error.
    EXPECT_NE(rt::ClassGetFieldFromName(k, "_message"), nullptr);
    EXPECT_NE(rt::ClassGetFieldFromName(k, "_error"), nullptr);
    EXPECT_NE(rt::ClassGetMethodFromName(k, "get_Message", 0), nullptr);
    EXPECT_NE(rt::ClassGetMethodFromName(k, "get_IsError", 0), nullptr);
}

TEST(RuntimeReflection, MethodRecords)
{
    // The parameter types pick Run(Int32) among the overloads, where the name alone gives
    // whichever fitting one comes first.
    const rt::Type* intParam[] = {rt::ClassGetType(rt::ClassOf<int32_t>())};
    rt::Method* runInt = rt::ClassGetMethodFromSignature(K("Derived"), "Run", intParam, 1);
    ASSERT_NE(runInt, nullptr);
    EXPECT_EQ(rt::MethodGetClass(runInt), K("Derived"));
    // With no parameters the type array may be null. The search goes on into the parent and gives
    // the same record as asking Base directly.
    EXPECT_EQ(rt::ClassGetMethodFromSignature(K("Derived"), "Only", nullptr, 0),
              rt::ClassGetMethodFromName(K("Base"), "Only", 0));

    rt::Class* base = K("Base");
    std::vector<rt::Method*> methods;
    rt::ClassGetMethods(base, methods);
    // Methods come in order of registration, the constructor among them, and overloads such as the
    // two Run entries are listed separately.
    const char* names[] = {".ctor", "GetBody", "Only", "Run", "Run", "Twice"};
    // Stops the test on a wrong count, because the loop indexes names and the next line reads
    // methods[5].
    ASSERT_EQ(methods.size(), 6u);
    for (size_t i = 0; i < methods.size(); ++i)
        EXPECT_STREQ(rt::MethodGetName(methods[i]), names[i]);
    rt::Method* twice = methods[5];
    EXPECT_TRUE(rt::MethodGetFlags(twice) & rt::MethodAttr::Static);
    EXPECT_TRUE(rt::MethodHasAttribute(twice, K("SerializeField")));
    EXPECT_EQ(rt::ClassFromType(rt::MethodGetParameterType(twice, 0)), rt::ClassOf<int32_t>());
    // An index past the last parameter gives null.
    EXPECT_EQ(rt::MethodGetParameterType(twice, 1), nullptr);
    EXPECT_EQ(rt::ClassFromType(rt::MethodGetReturnType(twice)), rt::ClassOf<int32_t>());
    // The full text joins class and method with a colon and lists the parameter types but not the
    // result type.
    EXPECT_EQ(rt::MethodGetFullName(twice), "Game.Base:Twice (System.Int32)");
    rt::Method* bump = rt::ClassGetMethodFromName(K("Derived"), "Bump", 1);
    EXPECT_TRUE(rt::TypeIsByRef(rt::MethodGetParameterType(bump, 0)));
    EXPECT_EQ(rt::TypeGetKind(rt::MethodGetReturnType(bump)), 1); // void
    std::vector<rt::Method*> all;
    rt::ClassGetMethods(K("Derived"), all);
    // The generic definition is in the list, although a lookup by name passes over it. Code that
    // walks the list has to skip it itself.
    EXPECT_TRUE(rt::MethodIsGenericDefinition(all[0]));
    EXPECT_FALSE(rt::MethodIsGenericDefinition(all[1]));
}

TEST(RuntimeReflection, VirtualAndInterfaceDispatch)
{
    rt::Class* base = K("Base");
    rt::Class* derived = K("Derived");
    // NoParents makes sure that each record is the class's own GetBody and not one found in a
    // parent.
    rt::Method* baseGet = rt::ClassGetMethodFromName(base, "GetBody", 0, rt::MethodLookup::NoParents);
    rt::Method* derivedGet = rt::ClassGetMethodFromName(derived, "GetBody", 0, rt::MethodLookup::NoParents);
    ASSERT_NE(baseGet, derivedGet);
    Base* b = rt::New<Base>();
    Derived* d = rt::New<Derived>();
    Sealed* s = rt::New<Sealed>();
    EXPECT_EQ(rt::ObjectGetVirtualMethod(d, baseGet), derivedGet);
    // Sealed has no body of its own for this method, so the nearest override above it, that of
    // Derived, is used.
    EXPECT_EQ(rt::ObjectGetVirtualMethod(s, baseGet), derivedGet);
    EXPECT_EQ(rt::ObjectGetVirtualMethod(b, baseGet), baseGet);
    EXPECT_EQ(b->Get(), 1);
    EXPECT_EQ(d->Get(), 2);
    EXPECT_EQ(s->Get(), 2);
    EXPECT_EQ(rt::UnboxValue<int32_t>(
                  rt::RuntimeInvoke(rt::ObjectGetVirtualMethod(s, baseGet), s, nullptr, nullptr)),
              2);

    // Interface methods map to the class's implementation, also under an explicit name.
    Counter* c = rt::New<Counter>();
    // The counter then yields 0, 1 and 2, and its fourth MoveNext answers false.
    c->limit = 3;
    rt::Method* moveNext = rt::CoreMethodIEnumeratorMoveNext();
    rt::Method* impl = rt::ObjectGetVirtualMethod(c, moveNext);
    ASSERT_NE(impl, nullptr);
    // The implementation is registered under the full interface name. The mapping works all the
    // same, so it can't rest on the short name "MoveNext" alone.
    EXPECT_STREQ(rt::MethodGetName(impl), "System.Collections.IEnumerator.MoveNext");
    // Counter doesn't implement IDisposable, so the lookup gives null. Callers must check for that
    // before they invoke the result.
    EXPECT_EQ(rt::ObjectGetVirtualMethod(c, rt::CoreMethodIDisposableDispose()), nullptr);
    // The cast goes by way of rt::Object and changes only the view. Which body MoveNext runs is
    // decided by the object's class at run time.
    auto* e = static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(c));
    std::vector<int32_t> seen;
    while (e->MoveNext())
        seen.push_back(rt::UnboxValue<int32_t>(e->get_Current()));
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2}));
    e->Reset();
    // The implementation can also be invoked directly. It gives true because Reset has just put
    // the counter back to its start.
    EXPECT_TRUE(rt::UnboxValue<bool>(rt::RuntimeInvoke(impl, c, nullptr, nullptr)));
    // A class's object methods dispatch virtually from Object's.
    rt::Method* toString = rt::ClassGetMethodFromName(rt::ClassOf<rt::Object>(), "ToString", 0);
    // Starts from the record declared in Object and ends at the override in Exception, as a
    // ToString call on any object would.
    rt::Method* excToString = rt::ObjectGetVirtualMethod(rt::NewException<rt::Exception>("x"), toString);
    EXPECT_EQ(rt::MethodGetClass(excToString), rt::ClassOf<rt::Exception>());

    // The typed dispatch calls what the lookup answers: the override of a virtual method, a plain
    // method itself (also on a derived object), an interface method's implementation.
    rt::Method* only = rt::ClassGetMethodFromName(base, "Only", 0);
    EXPECT_EQ(rt::Dispatch<int32_t()>(b, baseGet), 1);
    EXPECT_EQ(rt::Dispatch<int32_t()>(d, baseGet), 2);
    EXPECT_EQ(rt::Dispatch<int32_t()>(s, derivedGet), 2);
    EXPECT_EQ(rt::Dispatch<int32_t()>(d, only), 10);
    // Set back so that the 1 below can come only from this one call.
    c->n = 0;
    EXPECT_TRUE(rt::Dispatch<bool()>(c, moveNext));
    EXPECT_EQ(c->n, 1);
    // A null target raises a managed exception even for a method that isn't overridden, instead of
    // running the body with a null object.
    EXPECT_THROW(rt::Dispatch<int32_t()>(nullptr, only), rt::ManagedException);
}

TEST(RuntimeReflection, RepeatedDispatchKeepsEachClassesOwnOverride)
{
    // Calls alternate between classes and methods, as a loop over mixed objects would; each call
    // answers as the first one did, whatever was called in between.
    rt::Class* base = K("Base");
    rt::Method* baseGet = rt::ClassGetMethodFromName(base, "GetBody", 0, rt::MethodLookup::NoParents);
    // Calling through the override's own record must work as well as through Base's; the table
    // below mixes both.
    rt::Method* derivedGet =
        rt::ClassGetMethodFromName(K("Derived"), "GetBody", 0, rt::MethodLookup::NoParents);
    rt::Method* only = rt::ClassGetMethodFromName(base, "Only", 0);
    rt::Object* b = rt::New<Base>();
    rt::Object* d = rt::New<Derived>();
    rt::Object* s = rt::New<Sealed>();
    rt::Object* inherits = rt::New<NoCtor>(); // Base's body, no override of its own
    // The last row: outside its class a method runs as declared (the lookup's rule).
    const struct
    {
        rt::Object* target;
        rt::Method* method;
        int32_t result;
    } calls[] = {
        {b, baseGet, 1},    {d, baseGet, 2}, {s, baseGet, 2}, {inherits, baseGet, 1},
        {s, derivedGet, 2}, {d, only, 10},   {b, only, 10},   {b, derivedGet, 2},
    };
    // The first round may have to look a method up, while later ones can use what an earlier call
    // left behind. The results must not differ.
    for (int round = 0; round < 3; ++round)
        for (const auto& c : calls)
            EXPECT_EQ(rt::Dispatch<int32_t()>(c.target, c.method), c.result)
                << rt::ClassGetName(c.target->m_class) << " round " << round;

    // Interface methods: each class's own implementation; a missing one raises every time.
    Counter* counter = rt::New<Counter>();
    // With a limit of 2 the counter answers true, true, false. The list with its one item answers
    // true, false, false.
    counter->limit = 2;
    rt::List<int32_t>* list = rt::NewList<int32_t>();
    list->Add(7);
    rt::Object* listWalk = list->GetEnumerator();
    rt::Method* moveNext = rt::CoreMethodIEnumeratorMoveNext();
    rt::Method* dispose = rt::CoreMethodIDisposableDispose();
    // Each row is one step: the first value is expected from the counter, the second from the
    // list's enumerator.
    const bool steps[][2] = {{true, true}, {true, false}, {false, false}};
    for (const auto& step : steps)
    {
        EXPECT_EQ(rt::Dispatch<bool()>(counter, moveNext), step[0]);
        EXPECT_EQ(rt::Dispatch<bool()>(listWalk, moveNext), step[1]);
        EXPECT_THROW(rt::Dispatch<void()>(counter, dispose), rt::ManagedException);
        // Dispose already runs in the first step and ends the walk, so the later false answers
        // would come even from a longer list. Calling it again must not raise.
        EXPECT_NO_THROW(rt::Dispatch<void()>(listWalk, dispose));
    }

    // The core interfaces' own calls (which keep each class's entry) answer alike; a missing
    // implementation raises every time.
    counter->n = 0;
    // A new list and enumerator are needed, because listWalk above was disposed.
    rt::List<int32_t>* other = rt::NewList<int32_t>();
    other->Add(3);
    auto* walk = static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(other->GetEnumerator()));
    auto* count = static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(counter));
    for (const auto& step : steps)
    {
        EXPECT_EQ(count->MoveNext(), step[0]);
        EXPECT_EQ(walk->MoveNext(), step[1]);
        // Current may be read only after a MoveNext that answered true; before the first one, and
        // past the end, there is no element.
        if (step[1])
        {
            EXPECT_EQ(*static_cast<int32_t*>(rt::Unbox(walk->get_Current())), 3);
        }
        EXPECT_THROW(static_cast<rt::IDisposable*>(static_cast<rt::Object*>(counter))->Dispose(),
                     rt::ManagedException);
    }
    EXPECT_NE(static_cast<rt::IEnumerable*>(static_cast<rt::Object*>(other))->GetEnumerator(), nullptr);

    // Hash codes, asked of mixed keys as a dictionary does: each class's own override (a boxed value's,
    // a string's, the identity hash of a class without one), the same in every round.
    rt::Object* keys[] = {rt::BoxValue<int32_t>(-7), rt::StringNew("same"), b, rt::BoxValue(1.0f), d,
                          rt::StringNew("same")};
    int32_t first[std::size(keys)] = {};
    // The first answers are kept as the reference for the rounds below. The identity hashes of b
    // and d have no value known in advance, so they can only be checked for staying the same.
    for (size_t i = 0; i < std::size(keys); ++i)
        first[i] = rt::ObjectGetHashCode(keys[i]);
    EXPECT_EQ(first[0], -7);
    EXPECT_EQ(first[3], 0x3F800000);
    // Keys 1 and 5 are two objects with equal text, and equal strings must have equal hashes to be
    // found in a dictionary.
    EXPECT_EQ(first[1], first[5]);
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < std::size(keys); ++i)
            EXPECT_EQ(rt::ObjectGetHashCode(keys[i]), first[i]) << i << " round " << round;
    // A null key hashes to 0 and raises nothing.
    EXPECT_EQ(rt::ObjectGetHashCode(nullptr), 0);
}

TEST(RuntimeReflection, InvokeWithPointerArrays)
{
    rt::Class* derived = K("Derived");
    Derived* d = rt::NewObject<Derived>();
    // The constructor sets baseValue to 42, which the Describe call below shows as "p:42".
    d->Ctor();
    int32_t seven = 7;
    // Without conversion an entry is the address of the raw value, and its type must match the
    // parameter exactly, since nothing in the array tells what it points at. Twice is static, so
    // the target is null.
    void* one[] = {&seven};
    EXPECT_EQ(rt::UnboxValue<int32_t>(rt::RuntimeInvoke(rt::ClassGetMethodFromName(K("Base"), "Twice", 1),
                                                        nullptr, one, nullptr)),
              14);
    int32_t a = 2;
    float b = 1.5f;
    // Entries can point at different types: an int32 and a float here, giving 2 + 1.5 = 3.5.
    void* two[] = {&a, &b};
    EXPECT_EQ(rt::UnboxValue<float>(
                  rt::RuntimeInvoke(rt::ClassGetMethodFromName(derived, "Add", 2), d, two, nullptr)),
              3.5f);
    float x = 4;
    void* vecArgs[] = {&x};
    Vec3 v = rt::UnboxValue<Vec3>(
        rt::RuntimeInvoke(rt::ClassGetMethodFromName(derived, "MakeVec", 1), d, vecArgs, nullptr));
    EXPECT_EQ(v.y, 5.0f);
    // References pass as the object pointers themselves.
    void* refs[] = {rt::StringNew("p"), d};
    EXPECT_EQ(rt::StringToUtf8(static_cast<rt::String*>(
                  rt::RuntimeInvoke(rt::ClassGetMethodFromName(derived, "Describe", 2), d, refs, nullptr))),
              "p:42");
    int32_t counter = 1;
    // For a by-reference parameter the entry is the address of the variable, and the method writes
    // straight into it: 1 becomes 2. The method returns void, so the result is null.
    void* byref[] = {&counter};
    EXPECT_EQ(rt::RuntimeInvoke(rt::ClassGetMethodFromName(derived, "Bump", 1), d, byref, nullptr), nullptr);
    EXPECT_EQ(counter, 2);

    // Methods of value types receive the value's address less the header.
    Vec3 value{3, 4, 0};
    // A boxed value lies 16 bytes into its object, so methods are handed the start of the object.
    // For a bare Vec3 that start is made up by going back 16 bytes; no header is there, so the
    // pointer must not be used as an object.
    void* self = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(&value) - rt::kObjectHeaderSize);
    rt::Class* vec = rt::ClassOf<Vec3>();
    EXPECT_EQ(rt::UnboxValue<float>(
                  rt::RuntimeInvoke(rt::ClassGetMethodFromName(vec, "Length2", 0), self, nullptr, nullptr)),
              25.0f);
    float factor = 2;
    void* scale[] = {&factor};
    rt::RuntimeInvoke(rt::ClassGetMethodFromName(vec, "Scale", 1), self, scale, nullptr);
    // Scale changed the caller's own variable, 3 to 6 and 4 to 8, so the body worked in place and
    // not on a copy.
    EXPECT_EQ(value.x, 6.0f);
    EXPECT_EQ(value.y, 8.0f);
}

TEST(RuntimeReflection, InvokeReportsExceptionsThroughTheOutSlot)
{
    rt::Class* derived = K("Derived");
    Derived* d = rt::NewObject<Derived>();
    d->baseValue = 5;
    rt::Method* thrower = rt::ClassGetMethodFromName(derived, "Throw", 0);
    rt::Object* exc = nullptr;
    // When the method throws, the result is null and the exception is in the slot. As a void
    // method gives null too, the slot is the one to check.
    EXPECT_EQ(rt::RuntimeInvoke(thrower, d, nullptr, &exc), nullptr);
    EXPECT_EQ(ExcClass(exc), "System.InvalidOperationException");
    EXPECT_EQ(ExcMessage(exc), "Throw called on 5");
    // Without an out-slot the exception reaches the caller.
    EXPECT_THROW(rt::RuntimeInvoke(thrower, d, nullptr, nullptr), rt::ManagedException);
    // A null object for an instance method.
    rt::RuntimeInvoke(thrower, nullptr, nullptr, &exc);
    // A missing target is reported through the same slot as an exception thrown by the method.
    EXPECT_EQ(ExcClass(exc), "System.NullReferenceException");
    // A C++ exception from a native body becomes a managed one.
    if (!K("Thrower"))
        rt::ClassBuilder<Thrower>(TestImage(), "Game", "Thrower").TORVO_RT_METHOD(Thrower, Std);
    rt::RuntimeInvoke(rt::ClassGetMethodFromName(K("Thrower"), "Std", 0), nullptr, nullptr, &exc);
    // The new exception is a plain System.Exception that carries the text of what().
    EXPECT_EQ(ExcClass(exc), "System.Exception");
    EXPECT_EQ(ExcMessage(exc), "native failure");
    // Success clears the slot.
    rt::RuntimeInvoke(rt::ClassGetMethodFromName(derived, "Mixed", 0, rt::MethodLookup::Instance), d, nullptr,
                      &exc);
    // The slot still held the native failure from the call before, so null here shows that it was
    // written and not just left alone.
    EXPECT_EQ(exc, nullptr);
}

TEST(RuntimeReflection, InvokeWithArgumentConversion)
{
    rt::Class* derived = K("Derived");
    Derived* d = rt::NewObject<Derived>();
    // Runs the constructor's body so that the object starts with its usual field values.
    d->Ctor();
    auto m = [&](const char* name, int count) { return rt::ClassGetMethodFromName(derived, name, count); };
    struct Case
    {
        const char* method;
        std::vector<rt::Object*> args;
        std::string expected; // result text, or "!" + exception class
    };
    // Fractions round to the nearest whole number, and halves to the even one: 2.5 gives 2, so the
    // sum is 3, and 3.5 gives 4, so the sum is 6. The range is checked after that, so 254.6 fits a
    // byte as 255, while -1, 3e10 for an int32 and the largest uint64 for an int64 overflow. True
    // counts as 1, a boxed enum as its number. A null becomes zero for a value parameter and stays
    // null for a reference.
    const Case cases[] = {
        {"Add", {rt::BoxValue(2.5), rt::BoxValue<int32_t>(1)}, "3"}, // 2.5 rounds to even
        {"Add", {rt::BoxValue(3.5f), rt::BoxValue<int64_t>(2)}, "6"},
        {"Add", {rt::BoxValue<uint8_t>(200), rt::BoxValue(true)}, "201"},
        {"Add", {rt::BoxValue(3e10), rt::BoxValue(0.0f)}, "!System.OverflowException"},
        {"Add", {nullptr, nullptr}, "0"}, // null gives the default value
        {"IsOn", {rt::BoxValue<int32_t>(5)}, "True"},
        {"IsOn", {rt::BoxValue(0.0)}, "False"},
        {"Byte", {rt::BoxValue<int32_t>(-1)}, "!System.OverflowException"},
        {"Byte", {rt::BoxValue(254.6f)}, "255"},
        {"Long", {rt::BoxValue<uint64_t>(UINT64_MAX)}, "!System.OverflowException"},
        {"Long", {rt::BoxValue(Mode::Blink)}, "7"},
        {"Dbl", {rt::BoxValue(0.5f)}, "0.5"},
        {"Dbl", {rt::StringNew("1.5")}, "!System.ArgumentException"}, // no parsing
        {"Describe", {rt::BoxValue<int32_t>(1), nullptr}, "!System.ArgumentException"},
        {"Describe", {rt::StringNew("x"), nullptr}, "x:null"},
        {"Add", {rt::BoxValue<int32_t>(1)}, "!System.Reflection.TargetParameterCountException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method + std::string(" -> ") + c.expected);
        // Looked up with any count on purpose: the last row passes one argument to Add, which
        // takes two, and a lookup by count would not find the method.
        rt::Method* method = m(c.method, -1);
        ASSERT_NE(method, nullptr);
        ExpectConvertedCall(method, d, c.args, c.expected);
    }
    // An enum parameter from a number, and a by-reference parameter written back into the box.
    void* modeArg[] = {rt::BoxValue<int32_t>(1)};
    // The Int32 box becomes a Mode, although the box is of another class.
    rt::RuntimeInvokeWithArguments(m("SetMode", 1), d, modeArg, 1, nullptr, true);
    EXPECT_EQ(d->mode, Mode::On);
    rt::Object* boxed = rt::BoxValue<int32_t>(41);
    void* bumpArg[] = {boxed};
    rt::RuntimeInvokeWithArguments(m("Bump", 1), d, bumpArg, 1, nullptr, true);
    // The method worked on the box itself, so 41 became 42 there. With a by-reference parameter
    // the caller's box changes, and it shouldn't be one that is shared.
    EXPECT_EQ(rt::UnboxValue<int32_t>(boxed), 42);
}

namespace
{
// Takes 64 bytes, so a few of them passed by value make a large argument block even though the
// list is short.
struct Eight
{
    double a, b, c, d, e, f, g, h;
};

// Argument lists longer than the ones converted in place on the stack.
struct LongLists : rt::Object
{
    // Puts each argument into its own decimal place, so a lost, swapped or badly converted one
    // shows at its position. The int64 at the end makes the widths uneven.
    static int64_t Nine(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                        int64_t i)
    {
        // 10LL makes the whole sum 64 bits wide.
        return (((((((a * 10LL + b) * 10 + c) * 10 + d) * 10 + e) * 10 + f) * 10 + g) * 10 + h) * 10 + i;
    }
    // Reads a different field from most arguments and weights them by powers of ten, which shows
    // both mixed-up arguments and values copied from a wrong offset.
    static double Wide(Eight a, Eight b, Eight c, Eight d, Eight e)
    {
        return a.a + b.b * 10 + c.h * 100 + d.d * 1000 + e.g * 10000;
    }
};

rt::Class* LongListsClass()
{
    // A static initialised by a lambda runs once in the process, so repeated tests don't register
    // the two classes again.
    static rt::Class* klass = []
    {
        rt::ClassBuilder<Eight>(TestImage(), "Game", "ReflectionEight")
            .TORVO_RT_FIELD(Eight, a)
            .TORVO_RT_FIELD(Eight, b)
            .TORVO_RT_FIELD(Eight, c)
            .TORVO_RT_FIELD(Eight, d)
            .TORVO_RT_FIELD(Eight, e)
            .TORVO_RT_FIELD(Eight, f)
            .TORVO_RT_FIELD(Eight, g)
            .TORVO_RT_FIELD(Eight, h);
        rt::ClassBuilder<LongLists>(TestImage(), "Game", "ReflectionLongLists")
            .TORVO_RT_METHOD(LongLists, Nine)
            .TORVO_RT_METHOD(LongLists, Wide);
        // Sets up the newly registered classes before ClassOf is asked for one of them.
        rt::ImageSetupAll(TestImage());
        return rt::ClassOf<LongLists>();
    }();
    return klass;
}
} // namespace

// Long lists and large values convert as short ones do, and a null still passes zeroes.
TEST(RuntimeReflection, InvokeWithArgumentConversionOfLongLists)
{
    rt::Class* klass = LongListsClass();
    // Fills all eight fields with one number, so whichever field Wide reads gives it back. The box
    // copies the value, so the local may go out of scope.
    auto eight = [](double x)
    {
        const Eight e{x, x, x, x, x, x, x, x};
        return rt::Box(rt::ClassOf<Eight>(), &e);
    };
    struct Case
    {
        const char* method;
        std::vector<rt::Object*> args;
        std::string expected;
    };
    // In "Nine" the digits are the arguments in order, and each null leaves a 0: 1, 0, 3, 0, 5, 0,
    // 7, 0, 0 reads 103050700. "Wide" adds 1 + 20 + 300 + 4000 + 50000 = 54321; with the second
    // and fourth null, 50301 is left. The last row shows that a number isn't converted into a
    // struct.
    const Case cases[] = {
        {"Nine",
         {rt::BoxValue<int32_t>(1), rt::BoxValue(2.0), rt::BoxValue<int64_t>(3), rt::BoxValue<uint8_t>(4),
          rt::BoxValue(5.0f), rt::BoxValue<int16_t>(6), rt::BoxValue<int32_t>(7), rt::BoxValue<int32_t>(8),
          rt::BoxValue<int32_t>(9)},
         "123456789"},
        {"Nine",
         {rt::BoxValue<int32_t>(1), nullptr, rt::BoxValue<int32_t>(3), nullptr, rt::BoxValue<int32_t>(5), nullptr,
          rt::BoxValue<int32_t>(7), nullptr, nullptr},
         "103050700"},
        {"Wide", {eight(1), eight(2), eight(3), eight(4), eight(5)}, "54321"},
        {"Wide", {eight(1), nullptr, eight(3), nullptr, eight(5)}, "50301"},
        {"Wide", {eight(1), rt::BoxValue(2.0), eight(3), eight(4), eight(5)}, "!System.ArgumentException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method + std::string(" -> ") + c.expected);
        // Here every row has a full list, so the count can take part in the lookup.
        rt::Method* method = rt::ClassGetMethodFromName(klass, c.method, static_cast<int>(c.args.size()));
        ASSERT_NE(method, nullptr);
        ExpectConvertedCall(method, nullptr, c.args, c.expected);
    }
}

TEST(RuntimeReflection, ConstructorsAndStaticConstructors)
{
    RegisterTestClasses();
    Base* b = rt::New<Base>();
    EXPECT_EQ(b->baseValue, 0); // ObjectNew runs no constructor
    rt::ObjectRunConstructor(b, nullptr);
    EXPECT_EQ(b->baseValue, 42);
    NoCtor* n = rt::New<NoCtor>();
    // The slot starts with a made-up address that is never followed. Finding null afterwards shows
    // that the successful call wrote to it.
    rt::Object* exc = reinterpret_cast<rt::Object*>(1);
    rt::ObjectRunConstructor(n, &exc);
    EXPECT_EQ(exc, nullptr);
    EXPECT_EQ(n->baseValue, 42); // the base's constructor stands in for a missing one

    EXPECT_LE(WithStatic::s_initCount, 1); // 0 unless an earlier repetition made one
    // Two objects are made to show that the static constructor runs for the class and not for each
    // object.
    rt::New<WithStatic>();
    rt::New<WithStatic>();
    EXPECT_EQ(WithStatic::s_initCount, 1);
    // The value is set by the static constructor, so it proves that the body ran, not only that it
    // was counted.
    EXPECT_EQ(WithStatic::s_value, 99);
}

namespace
{
struct InstanceThrower : rt::Object
{
    int32_t calls;
    void Std()
    {
        // Counted before the throw, so the tests can tell that the body really ran, and how often,
        // though it never returns normally.
        ++calls;
        throw std::runtime_error("native instance failure");
    }
};
// Gives the test a valid non-null entry to put into a PreparedCall, so that it can see the entry
// being cleared.
void NeverCalled(void*) {}
} // namespace

// A prepared call exists only where it is the same call as RuntimeInvoke without arguments: a
// parameterless void instance method of a reference class.
TEST(RuntimeReflection, PreparedCallsOnlyForParameterlessVoidInstanceMethods)
{
    rt::Class* derived = K("Derived");
    struct Case
    {
        rt::Method* method;
        bool prepared;
        const char* what;
    };
    // Each refused row breaks one condition: a parameter, no object, a result, or a value type as
    // the target. The null method is refused quietly as well, so a failed lookup can be passed
    // straight in.
    const Case cases[] = {
        {rt::ClassGetMethodFromName(derived, "Run", 0), true, "void Run()"},
        {rt::ClassGetMethodFromName(derived, "Throw", 0), true, "void Throw()"},
        {rt::ClassGetMethodFromName(derived, "Run", 1), false, "a parameter"},
        {rt::ClassGetMethodFromName(derived, "Stat", 0), false, "static"},
        {rt::ClassGetMethodFromName(K("Base"), "Only", 0), false, "a result"},
        {rt::ClassGetMethodFromName(rt::ClassOf<Vec3>(), "Length2", 0), false, "a value type"},
        {nullptr, false, "no method"},
    };
    for (const Case& c : cases)
    {
        rt::PreparedCall call;
        call.entry = &NeverCalled; // cleared when refused
        // The result, the call's own truth value and its method must agree, so a caller may test
        // any of them later.
        EXPECT_EQ(rt::PrepareCall(c.method, &call), c.prepared) << c.what;
        EXPECT_EQ(static_cast<bool>(call), c.prepared) << c.what;
        EXPECT_EQ(call.method, c.prepared ? c.method : nullptr) << c.what;
    }
}

// The exceptions of a prepared call are those RuntimeInvoke reports, and its frame is gone afterwards.
TEST(RuntimeReflection, PreparedCallReportsExceptionsLikeInvoke)
{
    rt::Class* derived = K("Derived");
    Derived* d = rt::NewObject<Derived>();
    d->baseValue = 7;
    rt::PreparedCall call;
    ASSERT_TRUE(rt::PrepareCall(rt::ClassGetMethodFromName(derived, "Throw", 0), &call));
    // Taken before the call. Each call below must come back to this depth, whether it ends
    // normally or by an exception, or later stack traces would show methods that have already
    // ended.
    const int depth = rt::ScriptFrameDepth();
    rt::Object* exc = nullptr;
    rt::InvokePreparedCall(call, d, &exc);
    EXPECT_EQ(ExcClass(exc), "System.InvalidOperationException");
    EXPECT_EQ(ExcMessage(exc), "Throw called on 7");
    // The method's name in the trace shows that its frame was in place when the exception was
    // thrown.
    EXPECT_NE(rt::ExceptionGetStackTraceUtf8(exc).find("Throw"), std::string::npos)
        << rt::ExceptionGetStackTraceUtf8(exc);
    EXPECT_EQ(rt::ScriptFrameDepth(), depth);
    // Without an out-slot the exception reaches the caller.
    EXPECT_THROW(rt::InvokePreparedCall(call, d, nullptr), rt::ManagedException);
    EXPECT_EQ(rt::ScriptFrameDepth(), depth);

    // A C++ exception from a native body becomes a managed one.
    if (!K("InstanceThrower"))
        rt::ClassBuilder<InstanceThrower>(TestImage(), "Game", "InstanceThrower")
            .TORVO_RT_FIELD(InstanceThrower, calls)
            .TORVO_RT_METHOD(InstanceThrower, Std);
    InstanceThrower* t = rt::NewObject<InstanceThrower>();
    // The same PreparedCall is filled again: preparing replaces the earlier method, so one
    // variable can serve several calls in turn.
    ASSERT_TRUE(rt::PrepareCall(rt::ClassGetMethodFromName(K("InstanceThrower"), "Std", 0), &call));
    rt::InvokePreparedCall(call, t, &exc);
    // The body ran once, so the failure below comes from it and not from a refused call.
    EXPECT_EQ(t->calls, 1);
    EXPECT_EQ(ExcClass(exc), "System.Exception");
    EXPECT_EQ(ExcMessage(exc), "native instance failure");

    // Success clears the slot.
    ASSERT_TRUE(rt::PrepareCall(rt::ClassGetMethodFromName(derived, "Run", 0), &call));
    rt::InvokePreparedCall(call, d, &exc);
    EXPECT_EQ(exc, nullptr);

    // The form that answers the exception: the same exceptions, the frame gone, null after success.
    ASSERT_TRUE(rt::PrepareCall(rt::ClassGetMethodFromName(derived, "Throw", 0), &call));
    // Returns the exception instead of filling a slot. Nothing reaches the caller as a C++ throw,
    // so the result must be checked.
    exc = rt::InvokePreparedCallCatching(call, d);
    EXPECT_EQ(ExcClass(exc), "System.InvalidOperationException");
    EXPECT_EQ(ExcMessage(exc), "Throw called on 7");
    EXPECT_NE(rt::ExceptionGetStackTraceUtf8(exc).find("Throw"), std::string::npos);
    EXPECT_EQ(rt::ScriptFrameDepth(), depth);
    ASSERT_TRUE(rt::PrepareCall(rt::ClassGetMethodFromName(K("InstanceThrower"), "Std", 0), &call));
    exc = rt::InvokePreparedCallCatching(call, t);
    // The count goes on from 1, as it is the same object as before.
    EXPECT_EQ(t->calls, 2);
    EXPECT_EQ(ExcClass(exc), "System.Exception");
    EXPECT_EQ(ExcMessage(exc), "native instance failure");
    ASSERT_TRUE(rt::PrepareCall(rt::ClassGetMethodFromName(derived, "Run", 0), &call));
    EXPECT_EQ(rt::InvokePreparedCallCatching(call, d), nullptr);
    EXPECT_EQ(rt::ScriptFrameDepth(), depth);
}

namespace
{
// One class shape registered twice: with the names written out (0) and with the registration macros (1).
template <int N> struct Named : rt::Object
{
    // Two 4-byte fields, placed at 16 and 20 behind the header. N isn't used in the body; it only
    // makes two separate C++ types with the same shape, each with its own class and its own
    // static.
    int32_t m_count;
    float m_speed;
    static int32_t s_total;
    int32_t Count() { return m_count; }
    static int32_t Twice(int32_t x) { return 2 * x; }
    int32_t Add(int32_t x) { return m_count + x; }
    int32_t Add(int32_t x, int32_t y) { return m_count + x + y; }
};
template <int N> int32_t Named<N>::s_total = 0;

// Turns a class's fields and methods into lines of text, so two classes compare with one check and
// a mismatch is readable. The class name is left out, as it is the one thing that differs.
std::vector<std::string> Members(rt::Class* klass)
{
    std::vector<std::string> out;
    std::vector<rt::Field*> fields;
    rt::ClassGetFields(klass, fields);
    for (rt::Field* f : fields)
        out.push_back(std::string(rt::FieldGetName(f)) + " @" + std::to_string(rt::FieldGetOffset(f)) + " flags " +
                      std::to_string(rt::FieldGetFlags(f)) + (rt::FieldIsStatic(f) ? " static" : ""));
    std::vector<rt::Method*> methods;
    rt::ClassGetMethods(klass, methods);
    for (rt::Method* m : methods)
        out.push_back(std::string(rt::MethodGetName(m)) + "/" + std::to_string(rt::MethodGetParameterCount(m)) +
                      " flags " + std::to_string(rt::MethodGetFlags(m)));
    return out;
}
} // namespace

// The macros register what the long forms do: the same names, offsets, flags and methods.
TEST(RuntimeReflection, RegistrationMacrosWriteEachNameOnce)
{
    using L = Named<0>;
    using O = Named<1>;
    constexpr uint32_t kPrivate = rt::FieldAttr::Private;
    // Twice is given its flags in full, with Public repeated next to Static. For Add, the function
    // type picks the overload; it stands in parentheses because the comma between its parameters
    // would otherwise split the macro argument.
    rt::ClassBuilder<L>(TestImage(), "Game", "RegisteredLongForm")
        .TORVO_RT_FIELD(L, m_count)
        .TORVO_RT_FIELD(L, m_speed, kPrivate)
        .TORVO_RT_STATIC_FIELD(L, s_total)
        .TORVO_RT_METHOD(L, Count)
        .TORVO_RT_METHOD(L, Twice, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_OVERLOAD(L, Add, (int32_t (L::*)(int32_t)))
        .TORVO_RT_OVERLOAD(L, Add, (int32_t (L::*)(int32_t, int32_t)), rt::MethodAttr::Public);
    rt::ClassBuilder<O>(TestImage(), "Game", "RegisteredByMacros")
        .TORVO_RT_FIELD(O, m_count)
        .TORVO_RT_FIELD(O, m_speed, kPrivate)
        .TORVO_RT_STATIC_FIELD(O, s_total)
        .TORVO_RT_METHOD(O, Count)
        .TORVO_RT_METHOD(O, Twice, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_OVERLOAD(O, Add, (int32_t (O::*)(int32_t)))
        .TORVO_RT_OVERLOAD(O, Add, (int32_t (O::*)(int32_t, int32_t)), rt::MethodAttr::Public);
    // Both classes are registered by now; they are set up together before the lookups below.
    rt::ImageSetupAll(TestImage());
    rt::Class* longForm = rt::ClassOf<L>();
    rt::Class* macros = rt::ClassOf<O>();
    ASSERT_NE(longForm, nullptr);
    ASSERT_NE(macros, nullptr);
    const std::vector<std::string> members = Members(macros);
    EXPECT_EQ(members, Members(longForm));
    // Three fields and four methods. Without this count, two empty lists would pass as equal.
    EXPECT_EQ(members.size(), 7u);
    rt::Method* twice = rt::ClassGetMethodFromName(macros, "Twice", 1);
    ASSERT_NE(twice, nullptr);
    EXPECT_NE(rt::MethodGetFlags(twice) & rt::MethodAttr::Static, 0u);

    // The registration listing shows both classes with the same member lines, in registration order.
    const std::string listing = rt::DescribeRegisteredClasses();
    // Cuts one class's member lines out of the listing. It starts on the line after the header and
    // ends before the next class, keeping the final newline; for the last class it runs to the
    // end.
    auto block = [&](const std::string& name)
    {
        // The " flags " after the name keeps a longer name with the same beginning from matching.
        const size_t at = listing.find(" Game." + name + " flags ");
        // A class that isn't listed gives an empty text, which then fails the comparison below.
        if (at == std::string::npos)
            return std::string();
        const size_t begin = listing.find('\n', at) + 1;
        const size_t end = listing.find("\nclass ", begin);
        return listing.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
    };
    const std::string longBlock = block("RegisteredLongForm");
    // The flags are hexadecimal here: a public method shows 6, and Twice, public and static, shows
    // 16, which is 0x6 | 0x10. The static field shows @0, as it has no place within an object.
    EXPECT_EQ(longBlock, "  field m_count flags 6 System.Int32 @16\n"
                         "  field m_speed flags 1 System.Single @20\n"
                         "  field s_total flags 16 System.Int32 @0\n"
                         "  method Count flags 6 System.Int32 ()\n"
                         "  method Twice flags 16 System.Int32 (System.Int32)\n"
                         "  method Add flags 6 System.Int32 (System.Int32)\n"
                         "  method Add flags 6 System.Int32 (System.Int32, System.Int32)\n");
    EXPECT_EQ(block("RegisteredByMacros"), longBlock);
}
