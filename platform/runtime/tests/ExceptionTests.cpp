// Managed exceptions: raising from native frames, messages, inner exceptions, stack traces,
// the unhandled-exception event, and the null semantics of references.
#include "TestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rttest
{
int g_lineA = 0, g_lineB = 0, g_lineC = 0;

struct Deep : rt::Object
{
    static void Level3()
    {
        rt::Frame frame;
        g_lineC = __LINE__ + 1;
        rt::Raise(rt::NewException<rt::ArgumentException>(
            "bad value 7", rt::NewException<rt::InvalidOperationException>("root cause")));
    }
    static void Level2()
    {
        rt::Frame frame;
        g_lineB = __LINE__ - 1;
        Level3();
    }
    static void Level1()
    {
        rt::Frame frame;
        g_lineA = __LINE__ - 1;
        Level2();
    }
};

struct Catcher : rt::Object
{
    rt::Object* lastException;
    rt::Object* lastSender;
    void OnUnhandled(rt::Object* sender, rt::UnhandledExceptionEventArgs* e)
    {
        lastSender = sender;
        lastException = e->get_ExceptionObject();
    }
};

// An engine-style wrapper: a reference whose native pointer is 0 counts as null.
struct Wrapper : rt::Object
{
    void* m_NativePtr;
    static bool RtIsNull(const Wrapper* w) { return !w || !w->m_NativePtr; }
};
} // namespace rttest

using namespace rttest;

namespace
{
void RegisterExceptionClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterTestClasses();
    rt::ClassBuilder<Deep>(TestImage(), "Game", "Deep").TORVO_RT_METHOD(Deep, Level1);
    rt::ClassBuilder<Catcher>(TestImage(), "Game", "Catcher")
        .TORVO_RT_FIELD(Catcher, lastException)
        .TORVO_RT_FIELD(Catcher, lastSender)
        .TORVO_RT_METHOD(Catcher, OnUnhandled);
    rt::ClassBuilder<Wrapper>(TestImage(), "Game", "Wrapper").TORVO_RT_FIELD(Wrapper, m_NativePtr);
}

size_t Find(const std::string& text, const std::string& what, size_t from = 0)
{
    size_t at = text.find(what, from);
    EXPECT_NE(at, std::string::npos) << "'" << what << "' not in:\n" << text;
    return at;
}
} // namespace

TEST(RuntimeExceptions, ThrownThreeNativeFramesDeepWithMessageInnerAndTrace)
{
    RegisterExceptionClasses();
    rt::Method* level1 = rt::ClassGetMethodFromName(rt::ClassOf<Deep>(), "Level1", 0);
    rt::Object* exc = nullptr;
    EXPECT_EQ(rt::RuntimeInvoke(level1, nullptr, nullptr, &exc), nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(rt::ClassGetFullName(rt::ObjectGetClass(exc)), "System.ArgumentException");
    EXPECT_EQ(rt::ExceptionGetMessageUtf8(exc), "bad value 7");
    rt::Object* inner = rt::ExceptionGetInnerException(exc);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(rt::ExceptionGetMessageUtf8(inner), "root cause");

    const std::string trace = rt::ExceptionGetStackTraceUtf8(exc);
    const std::string file = "ExceptionTests.cpp:";
    size_t c = Find(trace, "rttest.Deep.Level3 () [0x00000] in ");
    size_t cLine = Find(trace, file + std::to_string(g_lineC), c);
    size_t b = Find(trace, "rttest.Deep.Level2 ()", cLine);
    size_t bLine = Find(trace, file + std::to_string(g_lineB), b);
    // The outermost script frame is named from the method's metadata.
    size_t a = Find(trace, "Game.Deep.Level1 ()", bLine);
    Find(trace, file + std::to_string(g_lineA), a);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 2); // three frames

    const std::string text = rt::ExceptionToStringUtf8(exc);
    EXPECT_EQ(
        text.rfind("System.ArgumentException: bad value 7 ---> System.InvalidOperationException: root cause",
                   0),
        0u);
    Find(text, "--- End of inner exception stack trace ---");

    // Through the managed accessors too.
    auto* e = static_cast<rt::Exception*>(exc);
    EXPECT_EQ(rt::StringToUtf8(e->get_Message()), "bad value 7");
    EXPECT_EQ(e->get_InnerException(), inner);
    rt::Method* getMessage = rt::ClassGetMethodFromName(rt::ObjectGetClass(exc), "get_Message", 0);
    EXPECT_EQ(
        rt::StringToUtf8(static_cast<rt::String*>(rt::RuntimeInvoke(getMessage, exc, nullptr, nullptr))),
        "bad value 7");
}

TEST(RuntimeExceptions, TraceStopsAtTheInvokeThatCatches)
{
    RegisterExceptionClasses();
    rt::Frame outer; // a frame of the engine-side caller below the invoke
    rt::Object* exc = nullptr;
    rt::RuntimeInvoke(rt::ClassGetMethodFromName(rt::ClassOf<Deep>(), "Level1", 0), nullptr, nullptr, &exc);
    const std::string trace = rt::ExceptionGetStackTraceUtf8(exc);
    EXPECT_EQ(trace.find("TraceStopsAtTheInvokeThatCatches"), std::string::npos) << trace;
    EXPECT_EQ(rt::ScriptFrameDepth(), 1);
    EXPECT_NE(rt::StackTraceText().find("TraceStopsAtTheInvokeThatCatches"), std::string::npos);
}

TEST(RuntimeExceptions, MessagesAndClasses)
{
    RegisterExceptionClasses();
    auto raised = [](auto&& body) -> rt::Object*
    {
        try
        {
            body();
        }
        catch (const rt::ManagedException& e)
        {
            return e.Get();
        }
        return nullptr;
    };
    // Messages are cut at 5,119 bytes.
    std::string longText(6000, 'x');
    rt::Object* e = raised(
        [&] { rt::RaiseManagedException("System", "InvalidOperationException", "%s", longText.c_str()); });
    EXPECT_EQ(rt::ExceptionGetMessageUtf8(e).size(), 5119u);

    e = raised([] { rt::NullCheck<rt::Object>(nullptr); });
    EXPECT_EQ(rt::ClassGetFullName(rt::ObjectGetClass(e)), "System.NullReferenceException");
    EXPECT_EQ(rt::ExceptionGetMessageUtf8(e), "(null)");
    rt::Object* obj = rt::New<Base>();
    EXPECT_EQ(rt::NullCheck(obj), obj);

    e = raised([] { rt::RaiseArgumentNullException("target"); });
    EXPECT_EQ(rt::ClassGetFullName(rt::ObjectGetClass(e)), "System.ArgumentNullException");
    EXPECT_EQ(rt::StringToUtf8(static_cast<rt::ArgumentException*>(e)->get_ParamName()), "target");
    EXPECT_EQ(rt::ExceptionGetMessageUtf8(e), "Value cannot be null.\nParameter name: target");

    struct Case
    {
        const char* ns;
        const char* name;
        const char* message;
    };
    const Case defaults[] = {
        {"System", "IndexOutOfRangeException", "Index was outside the bounds of the array."},
        {"System", "InvalidCastException", "Specified cast is not valid."},
        {"System", "MissingMethodException", "Attempted to access a missing method."},
        {"System.Collections.Generic", "KeyNotFoundException",
         "The given key was not present in the dictionary."},
        {"System", "OverflowException", "Arithmetic operation resulted in an overflow."},
        {"System", "Exception", "Exception of type 'System.Exception' was thrown."},
        {"System.Security", "SecurityException", "Security error."},
        {"System.Runtime.InteropServices", "MarshalDirectiveException", "Marshaling directives are invalid."},
        {"System", "FormatException", "Invalid format."},
        {"System", "NotSupportedException", "Specified method is not supported."},
    };
    for (const Case& c : defaults)
    {
        rt::Class* k = rt::ClassFromNameInImage(rt::GetCorlib(), c.ns, c.name);
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_TRUE(rt::ClassIsSubclassOf(k, rt::ClassOf<rt::Exception>()));
        EXPECT_EQ(rt::ExceptionGetMessageUtf8(rt::ExceptionNew(k, nullptr)), c.message);
    }
    // An empty message stays empty.
    EXPECT_EQ(rt::ExceptionGetMessageUtf8(
                  rt::ExceptionNew(rt::ClassOf<rt::NullReferenceException>(), rt::StringEmpty())),
              "");

    // The engine's exception comes from the engine image.
    e = rt::ExceptionFromName(rt::ImageLoaded("TorvoEngine.dll"), "TorvoEngine", "TorvoException", "code %d",
                              3);
    EXPECT_EQ(rt::ClassGetFullName(rt::ObjectGetClass(e)), "TorvoEngine.TorvoException");
    EXPECT_EQ(rt::ExceptionGetMessageUtf8(e), "code 3");
    // An unknown class still gives an exception naming it.
    e = rt::ExceptionFromName(nullptr, "Nowhere", "Nothing", "lost");
    EXPECT_EQ(rt::ExceptionGetMessageUtf8(e), "Nowhere.Nothing: lost");

    e = raised([] { rt::RaiseInvalidCastException(rt::ClassOf<rt::String>(), rt::ClassOf<Base>()); });
    EXPECT_EQ(rt::ExceptionGetMessageUtf8(e),
              "Unable to cast object of type 'System.String' to type 'Game.Base'.");
    e = raised([] { rt::Cast<Base>(rt::StringNew("s")); });
    EXPECT_EQ(rt::ClassGetFullName(rt::ObjectGetClass(e)), "System.InvalidCastException");
    EXPECT_EQ(rt::Cast<Base>(nullptr), nullptr);
    EXPECT_EQ(rt::As<Base>(rt::StringNew("s")), nullptr);

    // The C++ exception keeps its object while copied.
    rt::ManagedException copy(rt::NewException<rt::FormatException>("kept"));
    rt::ManagedException second = copy;
    EXPECT_TRUE(second.Is(rt::ClassOf<rt::SystemException>()));
    EXPECT_EQ(second.Message(), "kept");
    EXPECT_EQ(second.Get(), copy.Get());
}

TEST(RuntimeExceptions, UnhandledExceptionEventReachesManagedAndNativeHandlers)
{
    RegisterExceptionClasses();
    Catcher* catcher = rt::New<Catcher>();
    uint32_t keep = rt::GCHandleNew(catcher);
    auto* handler = rt::NewDelegate<rt::UnhandledExceptionEventHandler, &Catcher::OnUnhandled>(catcher);
    // Subscribe the way script code does, through the domain object's event.
    rt::Object* domain = rt::DomainGetObject(rt::DomainGet());
    rt::Method* add = rt::ClassGetMethodFromName(rt::ObjectGetClass(domain), "add_UnhandledException", 1);
    void* args[] = {handler};
    rt::Object* exc = nullptr;
    rt::RuntimeInvoke(add, domain, args, &exc);
    ASSERT_EQ(exc, nullptr);
    rt::Method* current = rt::ClassGetMethodFromName(rt::ObjectGetClass(domain), "get_CurrentDomain", 0);
    EXPECT_EQ(rt::RuntimeInvoke(current, nullptr, nullptr, nullptr), domain);

    static rt::Object* hooked = nullptr;
    auto hook = [](rt::Object* e, void*) { hooked = e; };
    rt::AddUnhandledExceptionHook(hook, nullptr);
    rt::Object* e = rt::NewException<rt::Exception>("nobody caught me");
    rt::RaiseUnhandledException(e);
    EXPECT_EQ(hooked, e);
    EXPECT_EQ(catcher->lastException, e);
    EXPECT_EQ(catcher->lastSender, domain);

    rt::RemoveUnhandledExceptionHook(hook, nullptr);
    rt::RuntimeInvoke(rt::ClassGetMethodFromName(rt::ObjectGetClass(domain), "remove_UnhandledException", 1),
                      domain, args, nullptr);
    catcher->lastException = nullptr;
    hooked = nullptr;
    rt::RaiseUnhandledException(e);
    EXPECT_EQ(hooked, nullptr);
    EXPECT_EQ(catcher->lastException, nullptr);
    rt::GCHandleFree(keep);
}

TEST(RuntimeExceptions, NullSemanticsOfReferences)
{
    RegisterExceptionClasses();
    rt::Ref<Base> none{};
    EXPECT_THROW(none->baseValue = 1, rt::ManagedException);
    rt::Ref<Base> some = rt::New<Base>();
    some->baseValue = 3;
    EXPECT_EQ(some.Get()->baseValue, 3);
    EXPECT_TRUE(some == some);
    EXPECT_FALSE(some == nullptr);

    // A wrapper whose native pointer is 0 equals null from either side; two such wrappers are
    // still different objects.
    rt::Ref<Wrapper> live = rt::New<Wrapper>();
    live->m_NativePtr = &g_lineA;
    rt::Ref<Wrapper> gone1 = rt::New<Wrapper>();
    rt::Ref<Wrapper> gone2 = rt::New<Wrapper>();
    rt::Ref<Wrapper> null = nullptr;
    EXPECT_TRUE(gone1 == nullptr);
    EXPECT_TRUE(gone1 == null);
    EXPECT_TRUE(null == gone1);
    EXPECT_FALSE(gone1 == gone2);
    EXPECT_FALSE(live == nullptr);
    EXPECT_FALSE(live == null);
    EXPECT_TRUE(static_cast<bool>(live));
    EXPECT_FALSE(static_cast<bool>(gone1));
    EXPECT_TRUE(null == null);
}
