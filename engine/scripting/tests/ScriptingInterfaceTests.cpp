// The scripting layer over real runtime objects: exceptions raised from native code, strings, objects
// and wrappers, handles, arrays, reflection, method lookup flags, invocation, stack traces.
#include <algorithm>
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>

#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/tests/ScriptingTestClasses.h"
#include "engine/scripting/tests/ScriptingTestSupport.h"

using namespace scripting_detail;

namespace
{
// Shorthand for a lookup in the test image. A missing class comes back as null, so a misspelt name
// shows up in the test that uses the result.
ScriptingClassPtr TestClass(const char* ns, const char* name)
{
    return Scripting::ClassFromNameInImage(I(sctest::ScriptingTestImage()), ns, name);
}

// Runs `raise` and answers the thrown managed exception (null when nothing was thrown).
template <class F> rt::Object* Catch(F raise)
{
    // Managed exceptions travel as the C++ type rt::ManagedException. Another C++ exception is not
    // caught here and goes on to fail the test.
    try
    {
        raise();
    }
    catch (const rt::ManagedException& e)
    {
        return e.Get();
    }
    return nullptr;
}

// Joins namespace and class name with a dot, as in "System.FormatException", so that one
// comparison checks both.
std::string ClassOfException(rt::Object* exception)
{
    rt::Class* klass = rt::ObjectGetClass(exception);
    return std::string(rt::ClassGetNamespace(klass)) + "." + rt::ClassGetName(klass);
}
} // namespace

TEST(ScriptingRuntimeStart, KeepsTheNumericLocaleC)
{
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // strtod follows LC_NUMERIC. In a locale with a decimal comma it would stop at the dot and
    // return 2, so starting the runtime must not leave such a locale behind.
    EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
}

TEST(ScriptingExceptions, EachRaiseGivesItsClassAndMessage)
{
    struct Case
    {
        std::function<void()> raise;
        const char* klass;
        const char* message;
    };
    // The raise functions format like printf, so "bad %d" with 1 becomes "bad 1". The last two
    // rows differ in text though they share a class: the ready-made null exception has an empty
    // message, while NullCheck supplies "(null)".
    const Case cases[] = {
        {[] { Scripting::RaiseManagedException("System", "FormatException", "bad %d", 1); },
         "System.FormatException", "bad 1"},
        {[] { Scripting::RaiseIndexOutOfRangeException("index %d", 4); }, "System.IndexOutOfRangeException",
         "index 4"},
        {[] { Scripting::RaiseNullException("null %s", "x"); }, "System.NullReferenceException", "null x"},
        {[] { Scripting::RaiseArgumentException("arg"); }, "System.ArgumentException", "arg"},
        {[] { Scripting::RaiseInvalidOperationException("op"); }, "System.InvalidOperationException", "op"},
        {[] { Scripting::RaiseInvalidCastException("cast"); }, "System.InvalidCastException", "cast"},
        {[] { Scripting::RaiseSecurityException("sec"); }, "System.Security.SecurityException", "sec"},
        {[] { Scripting::RaiseNullExceptionObject(); }, "System.NullReferenceException", ""},
        {[] { Scripting::NullCheck(static_cast<int*>(nullptr)); }, "System.NullReferenceException", "(null)"},
    };
    for (const Case& c : cases)
    {
        rt::Object* exception = Catch(c.raise);
        // Reading the class of a null exception would crash, so the test stops here if nothing was
        // thrown.
        ASSERT_NE(exception, nullptr) << c.klass;
        EXPECT_EQ(ClassOfException(exception), c.klass);
        EXPECT_EQ(rt::ExceptionGetMessageUtf8(exception), c.message) << c.klass;
    }
}

TEST(ScriptingExceptions, ArgumentNullCarriesTheParameterName)
{
    rt::Object* exception = Catch([] { Scripting::RaiseArgumentNullException("target"); });
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ClassOfException(exception), "System.ArgumentNullException");
    // Looks for the parameter name anywhere in the message, so the wording around it is left open.
    EXPECT_NE(rt::ExceptionGetMessageUtf8(exception).find("target"), std::string::npos);
}

TEST(ScriptingExceptions, LongMessagesAreCutToTheBuffer)
{
    // The text has to stay longer than kExceptionMessageBufferSize, or nothing would be cut. The
    // expected size is one less than the buffer because the terminating zero takes the last byte.
    const std::string longText(7000, 'a');
    rt::Object* exception = Catch([&] { Scripting::RaiseArgumentException("%s", longText.c_str()); });
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(rt::ExceptionGetMessageUtf8(exception).size(), Scripting::kExceptionMessageBufferSize - 1);
}

TEST(ScriptingExceptions, NullCheckAnswersNonNullPointers)
{
    int value = 3;
    // Returns the pointer it was given, so a check can be written inside a larger expression.
    EXPECT_EQ(Scripting::NullCheck(&value), &value);
}

TEST(ScriptingStrings, ConvertBothWays)
{
    // A null string and an empty one both convert to "", so the engine side cannot tell them
    // apart.
    EXPECT_EQ(Scripting::StringToEngineString(nullptr), "");
    EXPECT_EQ(Scripting::StringToEngineString(Scripting::StringNew("")), "");
    ScriptingStringPtr s = Scripting::StringNew("h\xC3\xA9llo \xE2\x82\xAC");
    // The length counts UTF-16 units, not bytes: these seven characters take ten bytes in UTF-8,
    // two for the accented letter and three for the euro sign.
    EXPECT_EQ(Scripting::StringLength(s), 7);
    EXPECT_EQ(Scripting::StringToEngineString(s), "h\xC3\xA9llo \xE2\x82\xAC");
    // The length given decides where the string ends, not the terminating zero: 3 of "abcdef"
    // gives "abc".
    ScriptingStringPtr part = Scripting::StringNewWithLength("abcdef", 3);
    EXPECT_EQ(Scripting::StringToEngineString(part), "abc");
    // Surrogates: a pair gives one four-byte character, a lone one its own three-byte form.
    const char16_t pair[] = {0xD83D, 0xDE00};
    // The pair D83D DE00 stands for the code point 1F600, which lies above FFFF and so needs four
    // bytes.
    EXPECT_EQ(
        Scripting::StringToEngineString(reinterpret_cast<ScriptingStringPtr>(rt::StringNewUtf16(pair, 2))),
        "\xF0\x9F\x98\x80");
    // The lone unit is kept instead of being replaced or dropped. The bytes are not valid UTF-8,
    // so a strict decoder would refuse them.
    const char16_t lone[] = {u'a', 0xDC00};
    EXPECT_EQ(
        Scripting::StringToEngineString(reinterpret_cast<ScriptingStringPtr>(rt::StringNewUtf16(lone, 2))),
        "a\xED\xB0\x80");
}

TEST(ScriptingObjects, NewObjectHasZeroedFieldsAndConstructorRunsOnRequest)
{
    ScriptingClassPtr klass = TestClass("Tests", "LookBase");
    ASSERT_NE(klass, nullptr);
    ScriptingObjectPtr object = Scripting::ObjectNew(klass);
    ASSERT_NE(object, nullptr);
    auto* look = reinterpret_cast<sctest::LookBase*>(object);
    // Allocation and construction are separate steps: the field is 0 after ObjectNew and 7 once
    // the constructor has run. Tests that skip the second step therefore see "thrown by script 0",
    // the others "thrown by script 7".
    EXPECT_EQ(look->value, 0);
    Scripting::ObjectRunConstructor(object);
    EXPECT_EQ(look->value, 7);
    EXPECT_EQ(Scripting::ObjectGetClass(object), klass);
    EXPECT_EQ(Scripting::ObjectGetClass(nullptr), nullptr);
}

TEST(ScriptingObjects, WrapperConnectsOnceAndReadsTheNativePointer)
{
    ScriptingClassPtr wrapperClass = TestClass("TorvoEngine", "Object");
    sctest::TestHost* host = sctest::NewHost(nullptr);
    ScriptingObjectPtr exception = nullptr;
    // One call creates the wrapper, ties it to the host and runs its constructor. The checks below
    // follow the link in both directions, from wrapper to host and from host to wrapper.
    ScriptingObjectPtr wrapper = Scripting::ObjectNewWithNativeAndConstruct(wrapperClass, host, &exception);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(wrapper), host);
    EXPECT_EQ(host->GetCachedScriptObject(), wrapper);
    EXPECT_EQ(Scripting::GetInstanceIdFromScriptingObject(wrapper), host->GetInstanceID());

    // A second wrapper does not replace the first.
    ScriptingObjectPtr second = Scripting::ObjectNew(wrapperClass);
    // The result is the wrapper in force, not the one passed in. A caller has to carry on with the
    // result, since the second wrapper stays without a native pointer and reports the ID 0.
    EXPECT_EQ(Scripting::ConnectScriptingWrapper(second, host), wrapper);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(second), nullptr);
    EXPECT_EQ(Scripting::GetInstanceIdFromScriptingObject(second), 0);
    EXPECT_EQ(Scripting::GetInstanceIdFromScriptingObject(nullptr), 0);

    // Destroying the engine object clears the wrapper's pointer.
    sctest::DestroyHost(host);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(wrapper), nullptr);
    EXPECT_EQ(Scripting::GetInstanceIdFromScriptingObject(wrapper), 0);
}

TEST(ScriptingObjects, BoxAndUnboxShareTheValuePosition)
{
    int32_t value = 42;
    ScriptingObjectPtr boxed = Scripting::Box(C(rt::ClassOf<int32_t>()), &value);
    ASSERT_NE(boxed, nullptr);
    // Unbox gives an address inside the boxed object, just past the header, and not a copy. The
    // pointer is therefore useful for as long as the box itself exists.
    EXPECT_EQ(Scripting::Unbox(boxed), reinterpret_cast<char*>(boxed) + Scripting::kObjectHeaderSize);
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::Unbox(boxed)), 42);
}

TEST(ScriptingObjects, VirtualMethodIsTheOverride)
{
    ScriptingClassPtr base = TestClass("Tests", "LookBase");
    ScriptingClassPtr derived = TestClass("Tests", "LookDerived");
    // Asking for 0 parameters picks the right Ping, because LookBase also declares one that takes
    // an int.
    ScriptingMethodPair declared = Scripting::ClassGetMethodFromName(base, "Ping", 0);
    ASSERT_TRUE(declared);
    // The lookup above names the base method; the object's own class then decides which version
    // would run. For a LookDerived object that is the override, hence the derived owner.
    ScriptingMethodPair used = Scripting::ObjectGetVirtualMethod(Scripting::ObjectNew(derived), declared);
    ASSERT_TRUE(used);
    EXPECT_EQ(Scripting::MethodGetClass(used.method), derived);
}

TEST(ScriptingHandles, KeepTheObjectUntilFreed)
{
    ScriptingObjectPtr object = Scripting::ObjectNew(TestClass("Tests", "LookBase"));
    uint32_t handle = Scripting::GCHandleNew(object);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(Scripting::GCHandleGetTarget(handle), object);
    Scripting::GCHandleFree(handle);
    // Freeing ends the mapping from number to object, so the old number gives null.
    EXPECT_EQ(Scripting::GCHandleGetTarget(handle), nullptr);
    // Zero is never handed out for an object, so looking it up answers null as well.
    EXPECT_EQ(Scripting::GCHandleGetTarget(0), nullptr);
}

TEST(ScriptingArrays, ElementAddressesFollowTheHeader)
{
    ScriptingArrayPtr ints = Scripting::ArrayNew(C(rt::ClassOf<int32_t>()), 4);
    // The loop below writes four elements, so a shorter array must end the test before it.
    ASSERT_EQ(Scripting::ArrayGetLength(ints), 4);
    EXPECT_EQ(Scripting::ArrayGetLength(nullptr), 0);
    // The last argument is the element size in bytes and must fit the element class, 4 for an int.
    // Element 3 then lies 12 bytes past the first one, and reading it through the typed array
    // gives the 30 written here.
    for (int32_t i = 0; i < 4; ++i)
        *static_cast<int32_t*>(Scripting::ArrayElementAddress(ints, i, 4)) = i * 10;
    EXPECT_EQ(reinterpret_cast<rt::Array<int32_t>*>(ints)->Data()[3], 30);

    ScriptingClassPtr look = TestClass("Tests", "LookBase");
    ScriptingArrayPtr refs = Scripting::ArrayNew(look, 2);
    ScriptingObjectPtr object = Scripting::ObjectNew(look);
    Scripting::ArraySetPointer(refs, 1, object);
    EXPECT_EQ(Scripting::ArrayGetPointer(refs, 1), object);
    // The element address is that of the slot itself, so reading through it gives the stored
    // reference.
    EXPECT_EQ(*Scripting::ArrayPointerElementAddress(refs, 1), object);
    // Slots of a new array start out null.
    EXPECT_EQ(Scripting::ArrayGetPointer(refs, 0), nullptr);
    // The class of the array is the very one ArrayClassOf gives for its element class, so array
    // classes can be compared by pointer.
    EXPECT_EQ(Scripting::ObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(refs)),
              Scripting::ArrayClassOf(look));
}

TEST(ScriptingClasses, ReflectionAnswers)
{
    ScriptingClassPtr base = TestClass("Tests", "LookBase");
    ScriptingClassPtr derived = TestClass("Tests", "LookDerived");
    ScriptingClassPtr accum = TestClass("Tests", "Accum");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(Scripting::ClassFromName("Tests", "LookDerived"), derived);
    // A null image is not a request to search everywhere. The line above finds the same name
    // without an image, yet this one gives null.
    EXPECT_EQ(Scripting::ClassFromNameInImage(nullptr, "Tests", "LookDerived"), nullptr);
    EXPECT_EQ(Scripting::ClassFromName("Tests", "Missing"), nullptr);
    EXPECT_STREQ(Scripting::ClassGetName(derived), "LookDerived");
    EXPECT_STREQ(Scripting::ClassGetNamespace(derived), "Tests");
    EXPECT_EQ(Scripting::ClassGetParent(derived), base);
    EXPECT_EQ(Scripting::ClassGetDeclaringType(derived), nullptr);
    EXPECT_TRUE(Scripting::ClassIsSubclassOf(derived, base));
    EXPECT_FALSE(Scripting::ClassIsSubclassOf(base, derived));
    EXPECT_TRUE(Scripting::ClassHasParent(derived, base));
    EXPECT_TRUE(Scripting::ClassIsValueType(accum));
    EXPECT_FALSE(Scripting::ClassIsValueType(base));
    // For a value type this is the size of the bare value without an object header. For a class,
    // as with LookBase below, it is the 8 bytes of a reference, and ClassGetInstanceSize gives the
    // size of the object.
    EXPECT_EQ(Scripting::ClassGetValueSize(accum), 4);
    EXPECT_EQ(Scripting::ClassGetValueSize(C(rt::ClassOf<double>())), 8);
    EXPECT_EQ(Scripting::ClassGetValueSize(base), 8);
    EXPECT_EQ(Scripting::ClassGetInstanceSize(base), static_cast<int32_t>(sizeof(sctest::LookBase)));
    EXPECT_STREQ(Scripting::ClassGetImageName(base), "ScriptingTests.dll");
    EXPECT_EQ(Scripting::ClassGetImage(base), I(sctest::ScriptingTestImage()));
    // Going from class to type and back gives the same pointer, and so does the way through the
    // type object below.
    EXPECT_EQ(Scripting::ClassFromType(Scripting::ClassGetType(base)), base);
    ScriptingObjectPtr typeObject = Scripting::ClassGetTypeObject(base);
    EXPECT_NE(typeObject, nullptr);
    EXPECT_EQ(Scripting::ClassFromTypeObject(typeObject), base);
    EXPECT_EQ(Scripting::ClassGetTypeObject(nullptr), nullptr);
    EXPECT_EQ(Scripting::ClassFromTypeObject(nullptr), nullptr);
    EXPECT_EQ(Scripting::TypeGetKind(Scripting::ClassGetType(base)), Scripting::kTypeClass);
    EXPECT_EQ(Scripting::TypeGetKind(Scripting::ClassGetType(accum)), Scripting::kTypeValueType);
    // The caller owns the returned text and has to give it back through FreeRuntimeText.
    char* typeName = Scripting::TypeGetName(Scripting::ClassGetType(derived));
    EXPECT_STREQ(typeName, "Tests.LookDerived");
    Scripting::FreeRuntimeText(typeName);

    std::vector<ScriptingMethodPair> methods;
    Scripting::ClassGetMethods(derived, methods);
    // Inherited methods are left out: LookBase alone has at least four, counting both forms of
    // Ping, BaseOnly and StaticOnly. The count and the index of Alpha depend on what LookDerived
    // declares, so a method added there changes these lines.
    ASSERT_EQ(methods.size(), 3u);
    EXPECT_STREQ(Scripting::MethodGetName(methods[1].method), "Alpha");
    EXPECT_EQ(methods[1].flags, 0);

    std::vector<ScriptingFieldPtr> fields;
    Scripting::ClassGetFields(base, fields);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_STREQ(Scripting::FieldGetName(fields[0]), "value");
    // The offset counts from the start of the object, header included, which is why the single
    // field of the class does not sit at 0.
    EXPECT_EQ(Scripting::FieldGetOffset(fields[0]), 16);
    EXPECT_TRUE(Scripting::FieldIsPublic(fields[0]));
    EXPECT_EQ(Scripting::FieldGetParent(fields[0]), base);
    EXPECT_EQ(Scripting::TypeGetKind(Scripting::FieldGetType(fields[0])), Scripting::kTypeI4);
    // The search by name goes on into the parent class and ends at the same field pointer.
    EXPECT_EQ(Scripting::ClassGetFieldFromName(derived, "value"), fields[0]);
    // A field that is not public is still found by name; callers that care have to ask
    // FieldIsPublic.
    EXPECT_FALSE(Scripting::FieldIsPublic(
        Scripting::ClassGetFieldFromName(TestClass("TorvoEngine", "Object"), "m_CachedPtr")));
}

TEST(ScriptingClasses, UnsupportedEnumMessageNamesTypeFieldAndClass)
{
    ScriptingFieldPtr field = Scripting::ClassGetFieldFromName(TestClass("Tests", "LookBase"), "value");
    // The function puts names together without checking that the field is an enum, so a plain int
    // serves for the test. The field type is written with its namespace, the class without.
    EXPECT_EQ(Scripting::FormatUnsupportedEnumMessage(field),
              "Unsupported enum type 'System.Int32' used for field 'value' in class 'LookBase'");
}

TEST(ScriptingMethodLookup, FlagsAndParents)
{
    ScriptingClassPtr base = TestClass("Tests", "LookBase");
    ScriptingClassPtr derived = TestClass("Tests", "LookDerived");
    struct Case
    {
        ScriptingClassPtr klass;
        const char* name;
        int parameterCount;
        int flags;
        ScriptingClassPtr owner; // null: not found
        int foundParameterCount;
    };
    // A count of -1 accepts any number of parameters. For Ping that yields the first one declared,
    // which takes one parameter; a count of 0 or the no-parameters flag passes over it to the
    // other. The static and instance flags drop methods of the wrong kind, so StaticOnly is found
    // with one and missed with the other.
    const Case cases[] = {
        {derived, "BaseOnly", -1, 0, base, 0},                                    // found in the parent
        {derived, "BaseOnly", -1, Scripting::kMethodLookupNoParents, nullptr, 0}, // not with flag 8
        {base, "Ping", -1, 0, base, 1},                                           // the first declared
        {base, "Ping", 0, 0, base, 0},                                            // skips the overload
        {base, "Ping", -1, Scripting::kMethodLookupNoParameters, base, 0},
        {base, "Ping", 2, 0, nullptr, 0},
        {base, "StaticOnly", -1, Scripting::kMethodLookupInstance, nullptr, 0},
        {base, "StaticOnly", -1, Scripting::kMethodLookupStatic, base, 0},
        {base, "BaseOnly", -1, Scripting::kMethodLookupStatic, nullptr, 0},
        {derived, "Ping", 0, 0, derived, 0},
        {derived, "ping", -1, 0, nullptr, 0}, // case-sensitive
    };
    for (const Case& c : cases)
    {
        ScriptingMethodPair found =
            Scripting::ClassGetMethodFromName(c.klass, c.name, c.parameterCount, c.flags);
        // Names the row in a failure message, which would otherwise show the line of the loop and
        // not the case.
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        if (c.owner == nullptr)
        {
            // A row without an owner ends here, because there is no method whose class or
            // parameters could be asked for.
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(Scripting::MethodGetClass(found.method), c.owner);
        EXPECT_EQ(Scripting::MethodGetParameterCount(found.method), c.foundParameterCount);
    }
    EXPECT_FALSE(Scripting::ClassGetMethodFromName(nullptr, "Ping", -1));
    ScriptingMethodPair ping = Scripting::ClassGetMethodFromName(base, "Ping", 1);
    EXPECT_TRUE(Scripting::MethodIsInstance(ping.method));
    EXPECT_EQ(Scripting::TypeGetKind(Scripting::MethodGetParameterType(ping.method, 0)), Scripting::kTypeI4);
    // An index past the last parameter gives null, so a caller can test the result instead of
    // counting first.
    EXPECT_EQ(Scripting::MethodGetParameterType(ping.method, 1), nullptr);
    EXPECT_FALSE(
        Scripting::MethodIsInstance(Scripting::ClassGetMethodFromName(base, "StaticOnly", 0).method));
}

TEST(ScriptingInvoke, CallsPassArgumentsAndCatchExceptions)
{
    ScriptingClassPtr base = TestClass("Tests", "LookBase");
    ScriptingObjectPtr object = Scripting::ObjectNew(base);
    Scripting::ObjectRunConstructor(object);

    int32_t argument = 21;
    // The array holds the address of each argument, so an int is passed as a pointer to it and not
    // as a boxed object. The int result does come back boxed: 21 doubled is read as 42 through
    // Unbox.
    void* args[] = {&argument};
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = Scripting::RuntimeInvoke(
        Scripting::ClassGetMethodFromName(base, "Twice", 1).method, object, args, &exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::Unbox(result)), 42);

    // A method without parameters takes a null argument array. The message ends in 7 because the
    // constructor ran on this object, unlike in the stack trace tests.
    result = Scripting::RuntimeInvoke(Scripting::ClassGetMethodFromName(base, "Throw", 0).method, object,
                                      nullptr, &exception);
    EXPECT_EQ(result, nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(rt::ExceptionGetMessageUtf8(O(exception)), "thrown by script 7");

    // Converted arguments: a boxed double for an int parameter.
    double boxedValue = 4.0;
    // Here the elements are objects, not raw addresses as in the call above. The boxed 4.0 becomes
    // the int 4, and Twice returns 8.
    void* converted[] = {rt::Box(rt::ClassOf<double>(), &boxedValue)};
    result = Scripting::RuntimeInvokeWithArguments(Scripting::ClassGetMethodFromName(base, "Twice", 1).method,
                                                   object, converted, 1, &exception, true);
    // The variable still held the exception from Throw before this call, so null shows that a
    // successful call clears it.
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::Unbox(result)), 8);
}

TEST(ScriptingInvoke, ValueTypeMethodsTakeTheValueAddress)
{
    ScriptingClassPtr accumClass = TestClass("Tests", "Accum");
    sctest::Accum accum{5};
    int32_t argument = 3;
    void* args[] = {&argument};
    ScriptingObjectPtr exception = nullptr;
    // The target is the address of the local value, with no object header and no box. The method
    // therefore changes the caller's own variable, from 5 to 8.
    Scripting::RuntimeInvoke(Scripting::ClassGetMethodFromName(accumClass, "Add", 1).method, &accum, args,
                             &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(accum.total, 8);
}

TEST(ScriptingInternalCalls, ExactNameFirstThenTheNameBeforeTheParameters)
{
    // The two addresses serve as distinguishable markers and are not called. Static storage keeps
    // them valid for registrations that outlast the test.
    static int s_marker[2];
    Scripting::RegisterInternalCall("TorvoEngine.Tests::Call", &s_marker[0]);
    // The full name is not registered yet, so the part before the parenthesis decides. This lookup
    // has to come before the second registration, which would answer it directly.
    EXPECT_EQ(Scripting::LookupInternalCall("TorvoEngine.Tests::Call(System.Int32)"), &s_marker[0]);
    Scripting::RegisterInternalCall("TorvoEngine.Tests::Call(System.Int32)", &s_marker[1]);
    EXPECT_EQ(Scripting::LookupInternalCall("TorvoEngine.Tests::Call(System.Int32)"), &s_marker[1]);
    // The exact entry covers its own parameter list alone. The Single form still falls back to the
    // short name and gives the first marker.
    EXPECT_EQ(Scripting::LookupInternalCall("TorvoEngine.Tests::Call(System.Single)"), &s_marker[0]);
    EXPECT_EQ(Scripting::LookupInternalCall("TorvoEngine.Tests::Other"), nullptr);
}

TEST(ScriptingThreads, AttachAndDetach)
{
    EXPECT_NE(Scripting::ThreadCurrent(), nullptr);
    ScriptingThreadPtr seen = nullptr;
    ScriptingThreadPtr attached = nullptr;
    std::thread worker(
        [&]
        {
            // Has to be read before attaching, since the point is that a new thread is unknown to
            // the runtime until then.
            seen = Scripting::ThreadCurrent();
            attached = Scripting::ThreadAttach(Scripting::DomainGet());
            // The thread detaches itself before it ends, while its handle still belongs to a
            // running thread.
            Scripting::ThreadDetach(attached);
        });
    // The two pointers are written by the worker, so they may be read once join has returned.
    worker.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_NE(attached, nullptr);
}

TEST(ScriptingStackTraces, ExceptionInfoAndLogging)
{
    ScriptingClassPtr base = TestClass("Tests", "LookBase");
    ScriptingObjectPtr object = Scripting::ObjectNew(base);
    ScriptingObjectPtr exception = nullptr;
    Scripting::RuntimeInvoke(Scripting::ClassGetMethodFromName(base, "Throw", 0).method, object, nullptr,
                             &exception);
    ASSERT_NE(exception, nullptr);

    ScriptingExceptionInfo info;
    Scripting::ExtractExceptionInfo(exception, info);
    // The text is the class name without its namespace, then a colon and the exception's own
    // message.
    EXPECT_EQ(info.message, "InvalidOperationException: thrown by script 0");
    EXPECT_NE(info.stackTrace.find("Throw"), std::string::npos);
    // File and line of the innermost script frame: the frame marker of LookBase::Throw.
    EXPECT_NE(info.file.find("ScriptingTestClasses.cpp"), std::string::npos) << info.file;
    // This is the position of the frame marker in the test classes' source. Moving lines above it
    // there changes the number expected here.
    EXPECT_EQ(info.line, 31);

    // An exception never thrown has no frames to name.
    ScriptingExceptionInfo unthrown;
    // The exception object is created but not thrown, so it carries no frames. The file then gets
    // the placeholder text and the line is -1, which callers can use as "position unknown".
    Scripting::ExtractExceptionInfo(
        reinterpret_cast<ScriptingObjectPtr>(rt::ExceptionNew(rt::ClassFromName("System", "InvalidOperationException"),
                                                              rt::StringNew("never thrown"), nullptr)),
        unthrown);
    EXPECT_EQ(unthrown.file, "<file not available on this runtime>");
    EXPECT_EQ(unthrown.line, -1);

    sctest::LogRecorder log;
    // The prefix goes in front of the message, and the trace is passed in its own part of the log
    // entry. The recorder was set up just before, so the single entry comes from this call.
    Scripting::LogException(exception, 0, "Prefix: ");
    ASSERT_EQ(log.m_Entries.size(), 1u);
    EXPECT_EQ(log.m_Entries[0].message, "Prefix: InvalidOperationException: thrown by script 0");
    EXPECT_EQ(log.m_Entries[0].type, kLogTypeException);
    EXPECT_NE(log.m_Entries[0].stackTrace.find("Throw"), std::string::npos);
}

TEST(ScriptingStackTraces, ProviderHonoursTheModeFlagsAndUnattachedThreads)
{
    std::string processed, raw, file = "Engine.cpp";
    int32_t line = 12;
    Scripting::LogStackTraceProvider("m", processed, raw, 0, file, &line, kLogModeNoStackTrace, 0);
    EXPECT_TRUE(raw.empty());

    // Inside a script frame the trace names it, with the entry's file and line appended unless the
    // entry comes from script.
    {
        rt::Frame frame;
        Scripting::LogStackTraceProvider("m", processed, raw, 0, file, &line, kLogModeLog, 0);
    }
    EXPECT_NE(raw.find("[Engine.cpp line 12]"), std::string::npos);
    {
        // The same call with the from-script flag added. The trace is still there, but without the
        // engine file and line that the previous block had at its end.
        rt::Frame frame;
        Scripting::LogStackTraceProvider("m", processed, raw, 0, file, &line,
                                         kLogModeLog | kLogModeFromScript, 0);
    }
    EXPECT_FALSE(raw.empty());
    EXPECT_EQ(raw.find("[Engine.cpp line 12]"), std::string::npos);

    std::string workerRaw;
    // This thread does not attach itself to the runtime, so it has no script frames to describe.
    // The provider leaves the text empty instead of failing, which lets any engine thread write to
    // the log.
    std::thread worker(
        [&]
        {
            std::string p;
            Scripting::LogStackTraceProvider("m", p, workerRaw, 0, file, &line, kLogModeLog, 0);
        });
    // The worker uses the local variables by reference, so it must finish before they are read or
    // go out of scope.
    worker.join();
    EXPECT_TRUE(workerRaw.empty());
}

TEST(ScriptingStackTraces, PostprocessingSetsTheProjectFolderOnceAndStripsIt)
{
    // The folder is set on first use and then remembered. Without the reset an earlier test could
    // have used it up already, and the counter would not rise here.
    Scripting::ResetStackTraceState();
    // The counter is static and may hold calls from other tests, so the check at the end compares
    // the difference.
    const int32_t callsBefore = sctest::StackTraceUtility::s_setFolderCalls;
    std::string out;
    Scripting::PostprocessStackTrace("  at A.B () in /torvo-runtime/build/Game/A.cpp:3", out);
    EXPECT_EQ(out, "  at A.B () in Game/A.cpp:3");
    // The folder "/torvo-runtime/build/" has 21 characters with its final slash. The slash belongs
    // to what is stripped, so the remaining path starts at "Game" and is relative.
    EXPECT_EQ(rt::StringLength(sctest::StackTraceUtility::s_projectFolder), 21);
    Scripting::PostprocessStackTrace("x", out);
    // Two calls have been made since the reset and the count rose by one, so the second reused the
    // folder.
    EXPECT_EQ(sctest::StackTraceUtility::s_setFolderCalls, callsBefore + 1);
}

TEST(ScriptingStackTraces, AFailingExtractionIsReportedAndLeavesTheRecord)
{
    ScriptingClassPtr base = TestClass("Tests", "LookBase");
    ScriptingObjectPtr exception = nullptr;
    Scripting::RuntimeInvoke(Scripting::ClassGetMethodFromName(base, "Throw", 0).method,
                             Scripting::ObjectNew(base), nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    sctest::LogRecorder log;
    // The switch is static and would make later extractions throw too. No ASSERT stands between
    // setting and clearing it, since one that failed would return early and leave it on.
    sctest::StackTraceUtility::s_throwOnExtract = true;
    ScriptingExceptionInfo info;
    // A value that extraction would not produce by itself here, so finding it unchanged shows that
    // the record was not touched. A record half filled by a failed extraction would mislead the
    // caller.
    info.line = 99;
    Scripting::ExtractExceptionInfo(exception, info);
    sctest::StackTraceUtility::s_throwOnExtract = false;
    // The class named is that of the second exception, the one raised during extraction, and not
    // the InvalidOperationException being described.
    EXPECT_TRUE(log.Contains("Couldn't extract exception string from exception (another exception of class "
                             "'NotSupportedException' was thrown while processing the stack trace)"));
    EXPECT_EQ(info.line, 99);
    EXPECT_TRUE(info.message.empty());
}

namespace
{
std::vector<ScriptingObjectPtr> g_reached;
// Objects arrive as a block with a count, so they are appended. Overwriting the vector would lose
// earlier blocks if the search reports in several steps.
void CollectReached(ScriptingObjectPtr* objects, int count, void*)
{
    g_reached.insert(g_reached.end(), objects, objects + count);
}
} // namespace

TEST(ScriptingLiveness, ReportsReachableObjectsOfTheFilterClass)
{
    ScriptingClassPtr base = TestClass("Tests", "LookBase");
    ScriptingArrayPtr root = Scripting::ArrayNew(TestClass("TorvoEngine", "Object"), 0);
    // The holder refers to three objects, of which two pass the LookBase filter: the LookBase
    // itself and the LookDerived, since subclasses count. The empty array in the last slot is
    // reachable but of another class, so two results are expected and not three.
    ScriptingArrayPtr holder = Scripting::ArrayNew(C(rt::ClassOf<rt::Object>()), 3);
    ScriptingObjectPtr a = Scripting::ObjectNew(base);
    ScriptingObjectPtr b = Scripting::ObjectNew(TestClass("Tests", "LookDerived"));
    Scripting::ArraySetPointer(holder, 0, a);
    Scripting::ArraySetPointer(holder, 1, b);
    Scripting::ArraySetPointer(holder, 2, reinterpret_cast<ScriptingObjectPtr>(root));

    g_reached.clear();
    // The state ties the three calls together: it is made here with the filter and the callback,
    // used for the search from the holder, and given up by LivenessEnd. It must not be used after
    // that.
    Scripting::LivenessState* state =
        Scripting::LivenessBegin(base, 1, &CollectReached, nullptr, nullptr, nullptr);
    ASSERT_NE(state, nullptr);
    Scripting::LivenessFromRoot(reinterpret_cast<ScriptingObjectPtr>(holder), state);
    Scripting::LivenessEnd(state);
    ASSERT_EQ(g_reached.size(), 2u);
    // The order of the reports is left open, so the objects are searched for and not compared by
    // index.
    EXPECT_NE(std::find(g_reached.begin(), g_reached.end(), a), g_reached.end());
    EXPECT_NE(std::find(g_reached.begin(), g_reached.end(), b), g_reached.end());
    // Empties the global list so that it keeps no pointers to objects the runtime may later
    // collect.
    g_reached.clear();
}
